// CalculatorEh: the four-function calculator that number edits drop down. TCalculatorEh is the
// control: a display and 23 flat buttons in the layout below, each button selecting a key of
// the calculator's state machine (TCalcEngineEh); TPopupCalculatorEh is its drop-down window,
// which never takes the focus (the number edit forwards it the keys) and closes on Enter with
// nothing pending (taking the value), Escape, or the focus leaving.
//
//   [ display                                   ]
//   [7] [8] [9] [/] [sqrt] [C ]
//   [4] [5] [6] [*] [ %  ] [  ]   (Cancel lies under C; its key does nothing)
//   [1] [2] [3] [-] [1/x ] [<-]
//   [0] [+/-][.] [+] [   Ok    ]  (Ok shows "=" while an operation is pending)
#pragma once

#include <memory>

#include "controls/CalcEngineEh.h"
#include "controls/DropDownsEh.h"
#include "controls/EditButtonsEh.h"
#include "framework/ui/ExtCtrls.h"
#include "framework/ui/StdCtrls.h"

class TCalculatorEh : public TCustomControl {
 public:
  explicit TCalculatorEh(TComponent* AOwner);
  ~TCalculatorEh() override;

  // One key of the calculator: digits, '.', ',', Backspace, 'C', Escape, 'I', 'R', 'S', '+',
  // '-', '*', '/', '%', '=', Enter ('A', the hidden Cancel's key, does nothing).
  virtual void CalcKey(char Key);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  // The frame's height from the window's styles.
  int BorderHeight();

  // 0 in the error state, else the display as a number.
  double DisplayValue() const { return FEngine.DisplayValue(); }
  const TCalcEngineEh& Engine() const { return FEngine; }
  TLabel* TextBox() const { return FTextBox; }
  TPanel* Panel1() const { return FPanel; }
  // The button of a tag (1..23; 23 is the Ok button, spEqual).
  TSpeedButtonEh* Button(int Tag) const { return FButtons.at(Tag - 1); }
  TSpeedButtonEh* spEqual() const { return FButtons.back(); }

  // The key a button's tag selects (#0 for none).
  static char KeyOfTag(int Tag);

  // The layout is designed for a text height of kDesignTextHeight pixels (its font, MS Sans
  // Serif of height -11, at 96 pixels per inch). Whenever the text height of "0" in the
  // calculator's font at this screen's density differs from the height the layout stands at, the
  // panel, the buttons and the client size are scaled by the ratio, and the buttons take the
  // font: at creation (the platform's face for that font may be taller or shorter than the
  // design's) and after every change of the font.
  static constexpr int kDesignTextHeight = 13;
  // The text height the layout stands at now.
  int LayoutTextHeight() const { return FTextHeight; }

 protected:
  void CreateParams(TCreateParams& Params) override;
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  void Paint() override;
  void Dispatch(TMessage& Message) override;
  void SpeedButtonClick(TObject* Sender);
  void ShowState();

  TCalcEngineEh FEngine;

 private:
  TBorderStyle FBorderStyle = bsNone;
  TPanel* FPanel;
  TLabel* FTextBox;
  std::vector<TSpeedButtonEh*> FButtons;
  void ScaleToFont();
  int FClientWidth = 184;  // the client size the layout stands at
  int FClientHeight = 127;
  int FTextHeight = kDesignTextHeight;
};

// The drop-down calculator of a number edit.
class TPopupCalculatorEh : public TCalculatorEh, public ICalcPopupValueEh {
 public:
  explicit TPopupCalculatorEh(TComponent* AOwner);
  // It never takes the focus: the edit keeps it and forwards the keys.
  bool CanFocus() const override { return false; }
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  void CalcKey(char Key) override;

  bool IsOkState() override { return FEngine.OkState(); }
  bool GetPopupFlat() override { return FFlat; }
  // A double of the display value, or in the error state an error value (-1).
  void GetPopupValue(Variant& Value) override;
  void SetPopupFlat(bool Flat) override { SetFlat(Flat); }
  void SetPopupValue(const Variant& Value) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void Dispatch(TMessage& Message) override;
  virtual void DrawBorder(HDC DC);

 private:
  void CloseUp(bool Accept);
  bool FFlat = false;
  int FBorderWidth = 2;
};
