// The small classes that tie the grid to its columns: TDBGridColumnsEh, the collection that turns
// a change of one column into the right grid update; TColumnsEhList, a list of columns that owns
// none of them; TBookmarkListEh, the grid's selected record bookmarks; and the grid's window for
// cell tool tips.
#pragma once

#include <vector>

#include "controls/BMListEh.h"
#include "framework/base/Classes.h"
#include "framework/ui/Forms.h"
#include "grid/DBGridEhColumns.h"

// ---- TDBGridColumnsEh ----------------------------------------------------------------------------
class TDBGridColumnsEh : public TCollection {
 public:
  TDBGridColumnsEh(TCustomDBGridEh* Grid, TCollectionItemClass ColumnClass);
  TCustomDBGridEh* Grid() const { return FGrid; }
  TColumnEh* Items(int Index) const { return static_cast<TColumnEh*>(TCollection::Items(Index)); }
  TColumnEh* operator[](int Index) const { return Items(Index); }
  TColumnEh* Add() { return static_cast<TColumnEh*>(TCollection::Add()); }
  // A column the grid makes from a field (not Stored).
  TColumnEh* AddDefaultColumn();
  // The user defined the columns: there is one and the first is Stored.
  bool IsCustomized() const;
  // Every column forgets its cached field and lookup data set.
  void ResetCachedState();

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TCustomDBGridEh* FGrid;
};

// ---- TColumnsEhList --------------------------------------------------------------------------------
class TColumnsEhList : public TObject {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TColumnEh* Items(int Index) const;
  void SetItem(int Index, TColumnEh* Column);
  TColumnEh* operator[](int Index) const { return Items(Index); }
  int Add(TColumnEh* Column);
  // The index the column had, -1 when absent.
  int Remove(TColumnEh* Column);
  int IndexOf(const TColumnEh* Column) const;
  void Exchange(int I, int J);
  void Insert(int Index, TColumnEh* Column);
  void Delete(int Index);
  void Clear() { FItems.clear(); }
  // Grows the list with empty entries up to Value.
  void SetCount(int Value);

 private:
  std::vector<TColumnEh*> FItems;
};

// ---- TBookmarkListEh -------------------------------------------------------------------------------
class TBookmarkListEh : public TBMListEh {
 public:
  explicit TBookmarkListEh(TCustomDBGridEh* Grid);
  ~TBookmarkListEh() override;
  TCustomDBGridEh* Grid() const { return FGrid; }
  // Marks or unmarks the current record; a selection of another kind gives way to the bookmarks.
  void SetCurrentRowSelected(bool Value) override;
  void Clear() override;
  // The grid cells of the selected records visible now (title rows counted): all columns, from
  // the first to the last such row; four -1 when none shows or the link is inactive.
  TGridRect SelectedRowsRect();

 protected:
  TDataSet* GetDataSet() override;
  void Invalidate() override;
  void SelectionChanged() override;

 private:
  TCustomDBGridEh* FGrid;
};

namespace DBGridEh {
// The grid's window for cell tool tips: the tip shows in the font of the cell (the hint data).
class TToolTipsWindow : public THintWindow {
 public:
  using THintWindow::THintWindow;
  TRect CalcHintRect(int MaxWidth, const AnsiString& Hint, void* Data) override;
};
}  // namespace DBGridEh
