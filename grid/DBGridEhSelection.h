// The grid's selection: one kind at a time, records (their bookmarks, the grid's SelectedRows),
// a rectangle of cells, columns, or everything (gstNon: nothing). It decides which cells paint
// as selected, what the clipboard operations copy, cut and delete, and what the standard edit
// actions may do.
//
//            SelectedRows changes ---> gstRecordBookmarks --+
//   gstNon   Rect.Select (two cells) -> gstRectangle -------+-- Clear --> gstNon
//            Columns.Select/Invert --> gstColumns ----------+   (a list emptied: UpdateState)
//            SelectAll --------------> gstAll --------------+
//
// Selecting one kind clears any other first. Columns keep the order of their Index; a shift
// extension of the column selection from its anchor remembers what it added or removed, so that
// turning back undoes only its own work.
#pragma once

#include <memory>

#include "framework/ui/GridGeometry.h"
#include "grid/DBGridEhCollection.h"

class TDBGridEhSelectionCols : public TColumnsEhList {
 public:
  explicit TDBGridEhSelectionCols(TCustomDBGridEh* Grid);
  TCustomDBGridEh* Grid() const { return FGrid; }
  // Inserts before the first column with a greater Index (appends otherwise).
  int Add(TColumnEh* Column);
  // Repaints each selected column, empties the list, forgets the anchor, signals the change.
  void Clear();
  // Adds the column when absent, removes it when present (clearing other kinds first).
  void InvertColumn(TColumnEh* Column);
  // Selects the column; without AddSel the others go.
  void Select(TColumnEh* Column, bool AddSel);
  // Extends from the anchor to Column (Select(Column, true) without an anchor).
  void SelectShift(TColumnEh* Column);
  // Drops columns no longer in the grid and sorts the rest by Index.
  void Refresh();
  TGridRect SelectionToGridRect();
  TColumnEh* Anchor() const { return FAnchor; }

 private:
  void SetState(TColumnEh* Column, bool Selected);
  void UpdateKind();
  TCustomDBGridEh* FGrid;
  TColumnEh* FAnchor = nullptr;
  TColumnEh* FShiftCol = nullptr;
  // The columns the running shift extension changed (added when the anchor is selected,
  // removed otherwise).
  TColumnsEhList FShiftSelectedCols;
};

// One corner of a rectangle: a data column (-1 none) and a record's bookmark (empty none).
struct TDBGridEhSelectionRectCorner {
  int Col = -1;
  TBookmarkStr Row;
};

class TDBGridEhSelectionRect : public TObject {
 public:
  explicit TDBGridEhSelectionRect(TCustomDBGridEh* Grid);
  // Both corners none; repaints and signals the change.
  void Clear();
  // The anchor moves to the cell unless Extend (and an anchor is set); the other corner always.
  // One cell is no rectangle: the kind becomes gstNon.
  void Select(int DataCol, const TBookmarkStr& Bookmark, bool Extend);
  // The cell lies inside (edges included). EInvalidGridOperation without an active data set.
  bool CellSelected(int DataCol, const TBookmarkStr& Bookmark);
  // The upper and lower corner's bookmark in data-set order, the left and right data column.
  // EInvalidGridOperation without an active data set.
  TBookmarkStr TopRow();
  TBookmarkStr BottomRow();
  int LeftCol();
  int RightCol();
  // The part of the rectangle among the records now in the grid's buffer (grid cells), or four -1.
  TGridRect SelectionToGridRect();
  const TDBGridEhSelectionRectCorner& AnchorCorner() const { return FAnchor; }
  const TDBGridEhSelectionRectCorner& ShiftCorner() const { return FShiftCell; }

 private:
  TDataSet* CheckDataSet(const char* Message) const;
  // The buffer row showing the bookmark's record, -1 when none.
  int BoxRecordRow(const TBookmarkStr& Bookmark);
  TCustomDBGridEh* FGrid;
  TDBGridEhSelectionRectCorner FAnchor, FShiftCell;
};

class TDBGridEhSelection : public TPersistent {
 public:
  explicit TDBGridEhSelection(TCustomDBGridEh* Grid);
  ~TDBGridEhSelection() override;
  TCustomDBGridEh* Grid() const { return FGrid; }
  TDBGridEhSelectionType SelectionType() const { return FSelectionType; }
  // Stores a new kind and lets the grid repaint (what each kind holds is left alone).
  virtual void SetSelectionType(TDBGridEhSelectionType Value);
  TBookmarkListEh* Rows() const;
  TDBGridEhSelectionCols* Columns() const { return FColumns.get(); }
  TDBGridEhSelectionRect* Rect() const { return FRect.get(); }

  // Empties what the kind held and becomes gstNon; shows the editor under dgAlwaysShowEditor.
  virtual void Clear();
  // Everything, unless so already (then nothing happens, not even the change event).
  void SelectAll();
  // An empty records or columns selection becomes gstNon.
  void UpdateState();
  // The grid's rows or columns changed: drop vanished columns, then UpdateState.
  virtual void Refresh();
  // The data link opened or closed: the bookmarks go and the selection is cleared.
  void LinkActive(bool Value);
  // Raises the grid's OnSelectionChanged.
  void SelectionChanged();
  // Whether the cell of a data column on the record of Bookmark lies in the selection.
  bool DataCellSelected(int DataCol, const TBookmarkStr& Bookmark);
  // The same on the current record.
  virtual bool DataCellSelected(int DataCol);
  bool IsBookmarkSelected(const TBookmarkStr& Bookmark);
  TGridRect SelectionToGridRect();

 protected:
  TDBGridEhSelectionType FSelectionType = gstNon;

 private:
  TCustomDBGridEh* FGrid;
  std::unique_ptr<TDBGridEhSelectionCols> FColumns;
  std::unique_ptr<TDBGridEhSelectionRect> FRect;
};
