// The parts of a grid and of its columns that its footers, running totals, selection and filter
// row are built in: each is here with what the columns, the data link and the layout read of it,
// and grows with the footers, the totals, the selection model and the filter row.
#pragma once

#include <memory>

#include "framework/base/Classes.h"
#include "framework/ui/Graphics.h"
#include "grid/DBGridEhFooters.h"
#include "grid/DBGridEhShares.h"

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
