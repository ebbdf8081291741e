// The parts of a grid and of its columns that its footers, running totals, selection and filter
// row are built in: each is here with what the columns, the data link and the layout read of it,
// and grows with the footers, the totals, the selection model and the filter row.
#pragma once

#include <memory>

#include "framework/base/Classes.h"
#include "framework/ui/Graphics.h"
#include "grid/DBGridEhFooters.h"
#include "grid/DBGridEhSelection.h"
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
