// TCustomDBNumberEditEh and TDBNumberEditEh: a data-aware edit for numbers. It keeps a value
// (Null or a double), shows it by DisplayFormat (or as currency) while unfocused and in a simpler
// edit format with digit grouping while focused, takes only characters that keep the text a
// number within DecimalPlaces, clamps to MinValue..MaxValue, steps by Increment (Up and Down,
// the wheel, an up-down button) and drops down a calculator (CalculatorEh.h).
//
// What the user does (typing, stepping, the calculator, a paste) is clamped and rounded; Value written
// from code is kept as given (the settings dialog writes 0 into an edit whose minimum is 1).
// DisplayFormat, currency, MinValue and MaxValue follow the field until set explicitly.
#pragma once

#include <memory>

#include "controls/CalculatorEh.h"
#include "controls/DBEditEh.h"
#include "controls/NumberTextEh.h"

class TCustomDBNumberEditEh : public TCustomDBEditEh {
 public:
  explicit TCustomDBNumberEditEh(TComponent* AOwner);
  ~TCustomDBNumberEditEh() override;

  // The explicit value, else the field's (a float field's currency flag).
  bool Currency() const;
  void SetCurrency(bool Value);
  unsigned DecimalPlaces() const { return FDecimalPlaces; }
  void SetDecimalPlaces(unsigned Value);
  // The explicit format, else the field's DisplayFormat (numeric and date-time fields).
  AnsiString DisplayFormat() const;
  void SetDisplayFormat(const AnsiString& Value);
  double Increment() const { return FIncrement; }
  void SetIncrement(double Value) { FIncrement = Value; }
  // The explicit bounds, else the field's (integer and float fields), else 0.
  double MinValue() const;
  void SetMinValue(double Value);
  double MaxValue() const;
  void SetMaxValue(double Value);
  // The format of the focused text (derived on every read of the field).
  const AnsiString& EditFormat() const { return FEditFormat; }
  // The rules the value is kept by.
  TNumberRulesEh Rules() const;
  bool IsDisplayFormatStored() const { return FExplicit.DisplayFormat; }
  bool IsCurrencyStored() const { return FExplicit.Currency; }
  bool IsMinValueStored() const { return FExplicit.MinValue; }
  bool IsMaxValueStored() const { return FExplicit.MaxValue; }
  bool IsValueStored();

  // The calculator (made on first use).
  virtual TPopupCalculatorEh* PopupCalculator();
  bool CalculatorDroppedDown() const { return FCalculatorDroppedDown; }
  void CloseUp(bool Accept) override;
  // The display text of the value: "" for Null.
  virtual AnsiString GetValueDisplayText();
  // Puts digit grouping into the focused text, keeping the caret where it was among the digits.
  virtual void ReformatText(const AnsiString& S);

  TCloseUpEventEh OnCloseUp;
  TNotifyEvent OnDropDown;

 protected:
  TEditButtonEh* CreateEditButton() override;
  TAlignment DefaultAlignment() const override;
  Variant GetVariantValue() override { return FValue; }
  bool IsValidChar(char Key) override;
  void EditButtonClick(bool IsDownButton) override;
  void DataChanged() override;
  void DropDown() override;
  void InternalSetText(const AnsiString& AText) override;
  void InternalSetValue(const Variant& AValue) override;
  void UpdateLinkData() override;
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void Change() override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;

  // One step up or down as the user does it.
  void IncrementValue(bool Up);
  // The value from the edit text (on every change the user makes).
  void UpdateValueFromText();
  // A paste, however it came: put in over the selection as a number (blanks and thousand
  // separators dropped, ',' and '.' the decimal separator) and shown as the value it gives; a
  // text that is no number is refused with the conversion message and changes nothing.
  void PasteNumber();

 private:
  // Sets the window's text without reading a value from it.
  void SetTextGuarded(const AnsiString& Text);
  struct TExplicit {
    bool DisplayFormat = false, Currency = false, MaxValue = false, MinValue = false;
  } FExplicit;
  bool FCalculatorDroppedDown = false;
  bool FCurrency = false;
  unsigned FDecimalPlaces = 2;
  TPopupCalculatorEh* FCalculator = nullptr;
  AnsiString FDisplayFormat;
  AnsiString FEditFormat;
  double FIncrement = 1.0;
  bool FInSetText = false;
  double FMinValue = 0;
  double FMaxValue = 0;
  Variant FValue;
};

// The number edit the register cards place.
class TDBNumberEditEh : public TCustomDBNumberEditEh {
 public:
  using TCustomDBNumberEditEh::TCustomDBNumberEditEh;
};
