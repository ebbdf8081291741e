// The calculator's state machine: the keys of a four-function calculator, its display text and
// the rule that tells the Ok button from "=". TCalculatorEh (the control) and its drop-down
// TPopupCalculatorEh drive it and show Display() and OkCaption(); it needs no window.
//
//            digit, '.', Backspace             operator with csValid: compute, then
//   csFirst ---------------------------> csValid --------------------------------> csFirst
//      ^   <----------------------------------  (every operator key: Operator := key,
//      |        'R', 'S', operator               Operand := the display value)
//      |
//      +-- 'C'/Escape (from any state) <-- csError <-- division by 0, 1/0, sqrt of a negative,
//                                                      a result that is not finite
// In csError every key but 'C' is ignored.
#pragma once

#include <functional>

#include "framework/base/Variant.h"

enum TCalcStateEh { csFirst, csValid, csError };

// What the number edit asks of an open calculator drop-down.
class ICalcPopupValueEh {
 public:
  virtual ~ICalcPopupValueEh() = default;
  // True while the calculator shows "Ok" (no operation pending: Enter accepts the display).
  virtual bool IsOkState() = 0;
  virtual bool GetPopupFlat() = 0;
  virtual void GetPopupValue(Variant& Value) = 0;
  virtual void SetPopupFlat(bool Flat) = 0;
  virtual void SetPopupValue(const Variant& Value) = 0;
};

class TCalcEngineEh {
 public:
  TCalcEngineEh() = default;

  // One key (upper-cased first): digits, the decimal separator ('.' or ','), Backspace (8),
  // 'C' or Escape (27), 'I' (sign), 'R' (1/x), 'S' (square root), '+', '-', '*', '/', '%',
  // '=' and Enter (13). Other keys do nothing.
  void CalcKey(char Key);
  // Back to csFirst, display "0", no operator, operand 0.
  void Clear();

  TCalcStateEh Status() const { return FStatus; }
  double Operand() const { return FOperand; }
  // The pending operator; '=' when none.
  char Operator() const { return FOperator; }
  // The display text ("Error" in csError).
  const AnsiString& Display() const { return FDisplay; }
  // 0 in csError, else the display text as a number.
  double DisplayValue() const;
  // Shows Value (15 significant digits); a value that is not finite shows "Error".
  void SetDisplay(double Value);

  // "=" while an operation is pending (csValid and Operator one of + - * /), else "Ok".
  bool OkState() const { return FOkState; }
  const char* OkCaption() const { return FOkState ? "Ok" : "="; }

  // Copy gives the display text. Paste shows a number from text (ignored in csError; a text
  // that is not a number raises EConvertError and changes nothing) and the state becomes
  // csValid, so that the pasted number takes part in a pending operation.
  AnsiString CopyText() const { return FDisplay; }
  void PasteText(const AnsiString& Text);
  // The wheel: one up adds 1, one down subtracts 1; nothing in csError.
  void Wheel(bool Up);

  // The value a drop-down hands back: a double of DisplayValue, or in csError a varError -1.
  Variant PopupValue() const;
  // Clear, then show Value as a double (Null or Empty show 0).
  void SetPopupValue(const Variant& Value);

  // Runs after every change of the display or of the Ok/= state.
  std::function<void()> OnChange;

 private:
  void CheckFirst();
  void Error();
  void UpdateOkButton();
  void Changed();
  TCalcStateEh FStatus = csFirst;
  double FOperand = 0;
  char FOperator = '=';
  AnsiString FDisplay = "0";
  bool FOkState = true;
};
