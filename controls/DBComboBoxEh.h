// TCustomDBComboBoxEh and TDBComboBoxEh: a data-aware edit with a drop-down list. Items holds
// the texts shown; KeyItems, when not empty, the value stored in the field for each item ("key
// mode": the field keeps a code while the user sees a name, and the user can only choose among
// the items). Without KeyItems the text is free and the list completes what is typed.
//
//   key mode       = KeyItems.Count > 0
//   item count     = Items.Count, or min(Items.Count, KeyItems.Count) in key mode
//   item index     = -1 (none) or below the item count; in key mode Value is KeyItems[index]
//                    (Null for none) and the text Items[index] ("" for none)
//
// Up and Down step through the items; in key mode Home and End choose the first and the last.
// The list drops down from the button (Alt+Down), from a click on the text in key mode, or from
// typing with DropDownBox.AutoDrop; the arrows, Page Up and Page Down (and Home and End in key
// mode, or with Ctrl) move in it; it closes on Enter (taking the row), Escape, a click on the
// button or a row, the focus leaving, a press elsewhere.
#pragma once

#include <functional>
#include <memory>

#include "controls/DBEditEh.h"

// The settings of an edit's drop-down list.
class TDropDownBoxEh : public TPersistent {
 public:
  // Copies all five settings.
  void Assign(TPersistent* Source) override;
  TDropDownAlign Align() const { return FAlign; }
  void SetAlign(TDropDownAlign Value) { FAlign = Value; }
  // Typing a printable character opens the list.
  bool AutoDrop() const { return FAutoDrop; }
  void SetAutoDrop(bool Value) { FAutoDrop = Value; }
  int Rows() const { return FRows; }
  void SetRows(int Value) { FRows = Value; }
  // The list shows a size grip.
  bool Sizable() const { return FSizable; }
  void SetSizable(bool Value) { FSizable = Value; }
  // -1: as wide as the widest item; 0 (or below 1): the control's width; else that width. Never
  // narrower than the control.
  int Width() const { return FWidth; }
  void SetWidth(int Value) { FWidth = Value; }

 private:
  TDropDownAlign FAlign = daLeft;
  bool FAutoDrop = false;
  int FRows = 7;
  bool FSizable = false;
  int FWidth = 0;
};

// The width of a drop-down list: BoxWidth as TDropDownBoxEh::Width says; for -1 the widest text
// + 5 (+ the image width + 4 when ImageWidth > 0) as the client width, plus Frame (the list's
// border and scroll bar). Never below ControlWidth.
int DropDownListWidthEh(int BoxWidth, int ControlWidth, int WidestText, int ImageWidth, int Frame);

// The list of stored values of a combo box.
class TStringListEh : public TStringList {};

using TAcceptEventEh = std::function<void(TObject* Sender, bool& Accept)>;
using TNotInListEventEh =
    std::function<void(TObject* Sender, const AnsiString& NewText, bool& RecheckInList)>;
using TPopupListboxClassEh = std::function<TPopupListboxEh*(TComponent* Owner)>;

class TCustomDBComboBoxEh : public TCustomDBEditEh {
 public:
  explicit TCustomDBComboBoxEh(TComponent* AOwner);
  ~TCustomDBComboBoxEh() override;

  TStrings* Items() const { return FItems.get(); }
  void SetItems(TStrings* Value) { FItems->Assign(Value); }
  TStrings* KeyItems() const { return FKeyItems.get(); }
  void SetKeyItems(TStrings* Value) { FKeyItems->Assign(Value); }
  TDropDownBoxEh* DropDownBox() const { return FDropDownBox.get(); }
  void SetDropDownBox(TDropDownBoxEh* Value) { FDropDownBox->Assign(Value); }
  int ItemIndex() const { return FItemIndex; }
  // As the user would choose it: the data set goes into edit state and the field is written at
  // once; a failure shows the field's value again and goes on.
  void SetItemIndex(int Value);
  bool KeyBased() const { return FKeyBased; }
  int ItemCount() const { return FItemCount; }
  // Whether the list is open.
  bool ListVisible() const { return FListVisible; }
  // The drop-down list (made on first use).
  TPopupListboxEh* PopupListbox();
  // In key mode Value := Null, else Text := "".
  void Clear();
  // Makes the drop-down list (empty: a TPopupListboxEh).
  TPopupListboxClassEh PopupListboxClass;

  void CloseUp(bool Accept) override;

  TCloseUpEventEh OnCloseUp;
  // Before a choice is taken; may refuse it.
  TAcceptEventEh OnClosingUp;
  TNotifyEvent OnDropDown;
  TListGetImageIndexEventEh OnGetItemImageIndex;
  // Asked for the items when Items is empty.
  TNotifyEvent OnGetItemsList;
  // When the text written is not among the items (the text is written as typed).
  TNotInListEventEh OnNotInList;

 protected:
  // ---- Added virtual operations ---------------------------------------------------------------
  // Chooses the first item equal to Text (its first Length(Text) characters when Partial),
  // case ignored; the typed part stays and the rest is selected. True when the index changed.
  virtual bool LocateText(const AnsiString& Text, bool Partial);
  // Typing in key mode (or the completion of free text): S is the typed text or Backspace.
  virtual bool ProcessSearchText(const AnsiString& S);
  virtual void RequestItems();
  virtual void InternalSetItemIndex(int Index);

  // ---- Overrides ------------------------------------------------------------------------------
  TEditButtonEh* CreateEditButton() override;
  TAlignment DefaultAlignment() const override;
  // A key-mode copy painted for a grid's row shows the item of that row's key.
  AnsiString GetDisplayText() override;
  Variant GetVariantValue() override;
  bool IsValidChar(char Key) override;
  void EditButtonClick(bool IsDownButton) override;
  void DataChanged() override;
  void DropDown() override;
  void ButtonControlMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) override;
  void InternalSetText(const AnsiString& AText) override;
  void InternalSetValue(const Variant& AValue) override;
  void UpdateLinkData() override;
  void ResetMaxLength() override;
  void UpdateEditReadOnly() override;
  int DefaultImageIndex() override { return FItemImageIndex; }
  void UpdateImageIndex() override;
  void UpdateData() override;
  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void Change() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;

  // Steps to the previous (Up) or next item as the user does; true when the index changed.
  bool StepItem(bool Up);
  // Chooses the first (or the last) item as the user does; true when the index changed.
  bool StepToEnd(bool First);
  // The item index of a text among the first ItemCount items (-1 when none).
  int IndexOfText(const AnsiString& Text) const;
  // A change the user made: the field gets it when the edit writes.
  void UserChanged();

 private:
  void ItemsChanged(bool KeyItemsChanged);
  // Index chosen as by a step of the user (nothing for -1 or the current index).
  bool ChooseStep(int Index);
  void SelectInList();
  // Mouse messages on the text of a key-mode combo; true when taken.
  bool KeyModeMouse(TMessage& Message);
  // Completes free text after a typed character (Backspace: finds the item the rest names).
  void CompleteTypedText(char Typed);

  std::unique_ptr<TDropDownBoxEh> FDropDownBox;
  int FItemIndex = -1;
  std::unique_ptr<TStringList> FItems;
  std::unique_ptr<TStringListEh> FKeyItems;
  bool FListVisible = false;
  TPopupListboxEh* FPopupListbox = nullptr;
  int FItemCount = 0;
  bool FKeyBased = false;
  Variant FVarValue;
  int FItemImageIndex = -1;
  AnsiString FTextBeforeChar;
  unsigned FCharsTyped = 0;  // counts the characters typed, so a completion knows it is the last
};

// The combo box the register cards place.
class TDBComboBoxEh : public TCustomDBComboBoxEh {
 public:
  using TCustomDBComboBoxEh::TCustomDBComboBoxEh;
};
