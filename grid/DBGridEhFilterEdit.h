// The filter row's editor: a combo box the grid places over a filter cell. The operator types a
// filter expression or picks a value, or one of the special items (empty, not empty, all, clear
// the filter, the two sort orders) that carry their codes with them.
#pragma once

#include "framework/ui/StdCtrls.h"
#include "grid/DBGridEhShares.h"

// The codes of the drop-down's special items.
enum TFilterSpecialItemEh {
  fsiValueEh = 0,
  fsiEmptyEh = 1,         // "(Пустые)"
  fsiNotEmptyEh = 2,      // "(Не пустые)"
  fsiAllEh = 3,           // "(Все)"
  fsiClearFilterEh = 4,   // "(Очистить фильтр)"
  fsiSeparatorEh = 5,     // "-"
  fsiSortDescEh = 6,      // "(Сортировка по убыванию)"
  fsiSortAscEh = 7        // "(Сортировка по возрастанию)"
};
// The text of a special item (code 1 .. 7).
AnsiString FilterSpecialItemText(int Code);

class TInplaceFilterEditEh : public TCustomComboBox {
 public:
  explicit TInplaceFilterEditEh(TComponent* AOwner);
  TCustomDBGridEh* Grid() const { return FGrid; }
  void SetGrid(TCustomDBGridEh* Grid) { FGrid = Grid; }
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value) { FFlat = Value; }
  // The drop-down's button shows (a column filter with a list).
  bool EditButtonVisible() const { return FEditButtonVisible; }
  void SetEditButtonVisible(bool Value) { FEditButtonVisible = Value; }
  // Items with their codes (0 for a value).
  void AddItem(const AnsiString& Text, int Code);
  void InsertItem(int Index, const AnsiString& Text, int Code);
  int ItemCode(int Index) const;
  // The item chosen in the drop-down that closed last (-1 for none).
  int ChosenIndex() const { return FChosenIndex; }
  // What the drop-down showed last (for the column filter to remember).
  int DropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(int Value) { FDropDownWidth = Value; }
  // Opens and closes the list as the user would (the grid fills it on opening).
  void OpenList();
  void CloseList(int ChosenIndex);

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void DropDown() override;
  void CloseUp() override;
  void Select() override;

 private:
  TCustomDBGridEh* FGrid = nullptr;
  bool FFlat = false;
  bool FEditButtonVisible = false;
  bool FListOpen = false;
  int FChosenIndex = -1;
  int FDropDownWidth = 100;
};
