// TCustomDBCheckBoxEh and TDBCheckBoxEh: a data-aware check box with three states that paints
// itself (a flat or 3-D box, the caption right or left of it, hot and pressed looks). A Boolean
// field maps directly; any other field through the texts ValueChecked and ValueUnchecked, each of
// which may list several ";"-separated alternatives (matched without regard to case; the first
// is the one written). Bound to nothing it keeps its own value (True, False or Null).
//
//   reading: data-independent True / False / other -> checked / unchecked / grayed;
//            a null field -> grayed; a Boolean field by its value; other fields by their text
//            (neither list -> grayed)
//   a click: unchecked -> checked (grayed with AllowGrayed), checked -> unchecked,
//            grayed -> checked
//
// Every read of the field sets the state through SetState, so OnClick runs on each data change
// (a record scroll) unless clicks are disabled.
#pragma once

#include <memory>

#include "controls/DBEditEh.h"
#include "framework/ui/StdCtrls.h"

class TCustomDBCheckBoxEh : public TButtonControl {
 public:
  explicit TCustomDBCheckBoxEh(TComponent* AOwner);
  ~TCustomDBCheckBoxEh() override;

  // Which side the caption is on (taRightJustify: right of the box).
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  bool AlwaysShowBorder() const { return FAlwaysShowBorder; }
  void SetAlwaysShowBorder(bool Value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  TCheckBoxState State() const { return FState; }
  // As the user would set it: the data set goes into edit state and the field is written at
  // once (not from inside OnUpdateData); a failure shows the field's state again and goes on.
  void SetState(TCheckBoxState Value);
  bool Checked() const { return FState == cbChecked; }
  const AnsiString& ValueChecked() const { return FValueChecked; }
  void SetValueChecked(const AnsiString& Value);
  const AnsiString& ValueUnchecked() const { return FValueUnchecked; }
  void SetValueUnchecked(const AnsiString& Value);
  AnsiString DataField() const { return FDataLink->FieldName(); }
  void SetDataField(const AnsiString& Value) { FDataLink->SetFieldName(Value); }
  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* Value);
  bool ReadOnly() const { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }
  TField* Field() const { return FDataLink->Field(); }
  TFieldDataLinkEh* DataLink() const { return FDataLink.get(); }
  // The state was changed since it was last read.
  bool Modified() const { return FModified; }
  // State is stored with a form only for a data-independent box that is not unchecked.
  bool IsStateStored() { return IsDataIndependent() && FState != cbUnchecked; }

  // An action the box does not take itself goes to its data link (a data-set action works on the
  // box's data source).
  bool ExecuteAction(TBasicAction* Action) override;
  bool UpdateAction(TBasicAction* Action) override;

  TUpdateDataEventEh OnUpdateData;

 protected:
  // ---- Added virtual operations ---------------------------------------------------------------
  virtual void Paint();
  virtual bool IsDataIndependent() { return FDataLink->DataIndependent(); }
  virtual void DrawCaption(TRect Rect, bool Focused);
  virtual void DrawCheckBox(TRect Rect, TCheckBoxState AState, bool Focused, bool Hot, bool Pressed);
  virtual void DrawCheckBoxAndCaption(TRect Rect, TCheckBoxState AState, bool Focused, bool Hot,
                                      bool Pressed);
  // Stores a changed state, clicks (unless clicks are disabled) and repaints.
  virtual void SetStateImpl(TCheckBoxState Value);
  virtual void UpdateLinkData();
  virtual void Toggle();
  virtual void UpdateData();

  // ---- Overrides ------------------------------------------------------------------------------
  bool GetChecked() const override { return Checked(); }
  void SetChecked(bool Value) override { SetState(Value ? cbChecked : cbUnchecked); }
  void PaintWindow(HDC DC) override;
  void Dispatch(TMessage& Message) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoExit() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // The state the field (or the own value) gives.
  TCheckBoxState GetFieldState();
  // Whether Text equals one of the ";"-separated alternatives of List, case ignored.
  static bool ValueMatch(const AnsiString& List, const AnsiString& Text);

 private:
  void DataChange();
  TAlignment FAlignment = taRightJustify;
  bool FAllowGrayed = false;
  bool FAlwaysShowBorder = false;
  std::unique_ptr<TFieldDataLinkEh> FDataLink;
  bool FFlat = false;
  bool FModified = false;
  bool FMouseOver = false;
  TCheckBoxState FState = cbUnchecked;
  AnsiString FValueChecked = "True";
  AnsiString FValueUnchecked = "False";
  std::unique_ptr<TControlCanvas> FCanvas;
  bool FInUpdateData = false;
  bool FSpacePressed = false;
  bool FMousePressed = false;
};

// The check box forms place.
class TDBCheckBoxEh : public TCustomDBCheckBoxEh {
 public:
  using TCustomDBCheckBoxEh::TCustomDBCheckBoxEh;
};
