// The parts of a grid and of its columns that its footers, running totals, selection and filter
// row are built in: each is here with what the columns, the data link and the layout read of it,
// and grows with the footers, the totals, the selection model and the filter row.
#pragma once

#include <memory>

#include "framework/base/Classes.h"
#include "framework/ui/Graphics.h"
#include "grid/DBGridEhShares.h"

// One footer cell of a column: what it shows and how.
class TColumnFooterEh : public TCollectionItem {
 public:
  explicit TColumnFooterEh(TCollection* Collection);
  // A column's single footer (outside any collection).
  explicit TColumnFooterEh(TColumnEh* Column);
  ~TColumnFooterEh() override;
  TColumnEh* Column() const { return FColumn; }
  TFooterValueType ValueType() const { return FValueType; }
  void SetValueType(TFooterValueType Value) { FValueType = Value; }
  const AnsiString& FieldName() const { return FFieldName; }
  void SetFieldName(const AnsiString& Value) { FFieldName = Value; }
  TFont* Font() const { return FFont.get(); }
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value) { FAlignment = Value; }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value) { FWordWrap = Value; }
  // The column's field changed: the footer binds its total again.
  virtual void EnsureSumValue() {}

 private:
  TColumnEh* FColumn = nullptr;
  TFooterValueType FValueType = fvtNon;
  AnsiString FFieldName;
  std::unique_ptr<TFont> FFont;
  TColor FColor = clWindow;
  TAlignment FAlignment = taLeftJustify;
  bool FWordWrap = false;
};

// A column's footers, one per footer row.
class TColumnFootersEh : public TCollection {
 public:
  explicit TColumnFootersEh(TColumnEh* Column);
  TColumnEh* Column() const { return FColumn; }
  TColumnFooterEh* Items(int Index) const { return static_cast<TColumnFooterEh*>(TCollection::Items(Index)); }

 private:
  TColumnEh* FColumn;
};

// A column's cell of the filter row.
class TSTColumnFilterEh : public TPersistent {
 public:
  explicit TSTColumnFilterEh(TColumnEh* Column) : FColumn(Column) {}
  TColumnEh* Column() const { return FColumn; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }

 private:
  TColumnEh* FColumn;
  bool FVisible = true;
};

// The grid's filter row.
class TSTDBGridEhFilter : public TPersistent {
 public:
  explicit TSTDBGridEhFilter(TCustomDBGridEh* Grid) : FGrid(Grid) {}
  TCustomDBGridEh* Grid() const { return FGrid; }
  // Shown under the titles (the grid's TitleOffset counts it at its next layout).
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);

 private:
  TCustomDBGridEh* FGrid;
  bool FVisible = false;
};

// The grid's running totals for its footers.
class TDBGridEhSumList : public TComponent {
 public:
  explicit TDBGridEhSumList(TComponent* AOwner) : TComponent(AOwner) {}
  bool Active() const { return FActive; }
  void SetActive(bool Value) { FActive = Value; }
  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* Value) { FDataSet = Value; }
  TNotifyEvent OnRecalcAll;
  TNotifyEvent OnAfterRecalcAll;
  TNotifyEvent SumListChanged;

 private:
  bool FActive = false;
  TDataSet* FDataSet = nullptr;
};

// The grid's selection: nothing (gstNon), record bookmarks, a rectangle, columns or all.
class TDBGridEhSelection : public TPersistent {
 public:
  explicit TDBGridEhSelection(TCustomDBGridEh* Grid) : FGrid(Grid) {}
  TCustomDBGridEh* Grid() const { return FGrid; }
  TDBGridEhSelectionType SelectionType() const { return FSelectionType; }
  // Drops what the selection held and takes the new kind.
  virtual void SetSelectionType(TDBGridEhSelectionType Value) { FSelectionType = Value; }
  // Empties the selection (kind gstNon).
  virtual void Clear();
  // Re-reads the selection after the grid's rows or columns changed.
  virtual void Refresh() {}
  // Whether the cell of a data column on the current record lies in the selection.
  virtual bool DataCellSelected(int /*DataCol*/) { return false; }

 protected:
  TDBGridEhSelectionType FSelectionType = gstNon;

 private:
  TCustomDBGridEh* FGrid;
};
