// The filter row's editor: a combo box the grid places over a filter cell. The operator types a
// filter expression or picks a value, or one of the special items (empty, not empty, all, clear
// the filter, the two sort orders) that carry their codes with them.
#pragma once

#include "controls/DBComboBoxEh.h"
#include "framework/ui/StdCtrls.h"
#include "grid/DBGridEhShares.h"

// The codes of the drop-down's special items.
enum TFilterSpecialItemEh {
  fsiValueEh = 0,
  fsiEmptyEh = 1,        // "(Пустые)"
  fsiNotEmptyEh = 2,     // "(Не пустые)"
  fsiAllEh = 3,          // "(Все)"
  fsiClearFilterEh = 4,  // "(Очистить фильтр)"
  fsiSeparatorEh = 5,    // "-"
  fsiSortDescEh = 6,     // "(Сортировка по убыванию)"
  fsiSortAscEh = 7       // "(Сортировка по возрастанию)"
};
// The text of a special item (code 1 .. 7).
AnsiString FilterSpecialItemText(int Code);

// The editor: the data-aware combo box bound to nothing, its text the cell's expression.
class TInplaceFilterEditEh : public TCustomDBComboBoxEh {
 public:
  explicit TInplaceFilterEditEh(TComponent* AOwner);
  ~TInplaceFilterEditEh() override;
  TCustomDBGridEh* Grid() const { return FGrid; }
  void SetGrid(TCustomDBGridEh* Grid) { FGrid = Grid; }
  // The drop-down's button shows (a column filter with a list).
  bool EditButtonVisible() const;
  void SetEditButtonVisible(bool Value);
  // Items with their codes (0 for a value).
  void AddItem(const AnsiString& Text, int Code);
  void InsertItem(int Index, const AnsiString& Text, int Code);
  int ItemCode(int Index) const;
  // The item chosen in the drop-down that closed last (-1 for none).
  int ChosenIndex() const { return FChosenIndex; }
  // The drop-down's rows and width (the column filter remembers them).
  int DropDownCount() const { return DropDownBox()->Rows(); }
  void SetDropDownCount(int Value) { DropDownBox()->SetRows(Value); }
  int DropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(int Value);
  // Opens and closes the list as the user would (the grid fills it on opening).
  void OpenList();
  void CloseList(int ChosenIndex);
  // Value, then the text shown for it.
  void SetValueText(const Variant& Value, const AnsiString& AText);
  void CloseUp(bool Accept) override;
  // Puts the caret between the two characters nearest to X (client coordinates), as a click
  // there would.
  void PlaceCaretAt(int X);
  // Loads the text for a cell (not a change of the user's).
  void LoadText(const AnsiString& AText);
  // Loads a cell filtered through a lookup list: the list's texts and keys become the items and
  // key items, and Key the value, so that the editor shows the text the key stands for.
  void LoadKey(TStrings* Texts, TStrings* Keys, const Variant& Key);
  // The editor shows a key through its key items (LoadKey).
  bool ShowsKey() const { return KeyItems()->Count() > 0; }
  // Back to the free expression text, the shown text, the caret and the selection kept: the
  // first thing the user does in a cell loaded by LoadKey (typing, a press, the list opening).
  void LeaveKeyMode();

 protected:
  // The combo box's text area, one pixel lower at its top.
  TRect GetEditRect() override;
  void InternalSetValue(const Variant& AValue) override { TCustomDBComboBoxEh::InternalSetValue(AValue); }
  void UpdateLinkData() override { TCustomDBComboBoxEh::UpdateLinkData(); }
  void SetValueImpl(const Variant& Value) override { TCustomDBComboBoxEh::SetValueImpl(Value); }
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void DropDown() override;
  // Input that changes the text or opens the list leaves the key mode first.
  void WndProc(TMessage& Message) override;
  // Tab moves between the filter cells when the grid's Tab moves between cells.
  void Dispatch(TMessage& Message) override;
  // A change of the text and leaving the editor may apply the filter (the style's apply set).
  void Change() override;
  void DoExit() override;

 private:
  TCustomDBGridEh* FGrid = nullptr;
  bool FListOpen = false;
  bool FLoading = false;  // the grid loads the editor for a cell: no change to apply
  int FChosenIndex = -1;
  int FDropDownWidth = 100;
};
