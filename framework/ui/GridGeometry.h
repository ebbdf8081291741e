// The cell matrix of a grid without a window: column widths and row heights, the fixed cells,
// the scroll position (the top-left scrollable cell), the current cell and the selection, and
// the pixel geometry that follows from them (cell rectangles, the cell under a point, the
// largest top-left that still fills the last page). It also runs the mouse-tracking states of
// the grid control (sizing a column or row, moving one); the control feeds it positions and
// acts on its answers. Nothing here paints or knows a widget.
//
// Axes. Columns are laid out along the horizontal axis and rows along the vertical one; both
// work the same way. A cell of extent w (width or height) is followed by its grid line, so it
// takes w + L pixels, L being the axis's effective line width (GridLineWidth while a line
// option of that axis is on, else 0). Extents -1 and 0 are legal and hide a cell: with 1-pixel
// lines a -1 cell takes no room at all, a 0 cell only its line. The fixed cells (FixedCols,
// FixedRows) stay at the left and top; the scrollable ones start at LeftCol and TopRow.
//
// Mouse-tracking states:
//
//          press on a title border (goColSizing) ---> gsColSizing --+
//          press on a fixed-column border (goRowSizing) -> gsRowSizing --+
//   gsNormal --- press on a fixed-row cell (goColMoving) --> gsColMoving --+--> release --> gsNormal
//          press on a fixed-column cell (goRowMoving) --> gsRowMoving --+       (size or move applied)
//          press on a scrollable cell (goRangeSelect) --> gsSelecting --+
//   any state --- CancelTracking (Escape, lost capture) --> gsNormal, nothing applied
#pragma once

#include <vector>

#include "framework/base/Set.h"
#include "framework/base/System.h"
#include "framework/base/Types.h"

// Raised for an operation the matrix cannot take (a fixed count reaching the cell count, an
// index out of range).
BR_DECLARE_EXCEPTION(EInvalidGridOperation, Exception)

// A cell by column (X) and row (Y); -1 for "none".
struct TGridCoord {
  int X = 0;
  int Y = 0;
  constexpr bool operator==(const TGridCoord&) const = default;
};

// A block of cells, corners included: Left..Right columns, Top..Bottom rows.
struct TGridRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  constexpr TGridCoord TopLeft() const { return {Left, Top}; }
  constexpr TGridCoord BottomRight() const { return {Right, Bottom}; }
  constexpr bool Contains(int col, int row) const {
    return col >= Left && col <= Right && row >= Top && row <= Bottom;
  }
  constexpr bool operator==(const TGridRect&) const = default;
};

// The block between two corners given in any order.
constexpr TGridRect GridRect(TGridCoord a, TGridCoord b) {
  return {a.X < b.X ? a.X : b.X, a.Y < b.Y ? a.Y : b.Y, a.X < b.X ? b.X : a.X, a.Y < b.Y ? b.Y : a.Y};
}

enum TGridOption {
  goFixedVertLine,
  goFixedHorzLine,
  goVertLine,
  goHorzLine,
  goRangeSelect,
  goDrawFocusSelected,
  goRowSizing,
  goColSizing,
  goRowMoving,
  goColMoving,
  goEditing,
  goTabs,
  goRowSelect,
  goAlwaysShowEditor,
  goThumbTracking
};
using TGridOptions = Set<TGridOption>;

enum TGridDrawStateItem { gdSelected, gdFocused, gdFixed };
using TGridDrawState = Set<TGridDrawStateItem>;

enum TGridState { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };

enum TGridScrollDirection { sdLeft, sdRight, sdUp, sdDown };
using TGridScrollDirections = Set<TGridScrollDirection>;

// The extents of the cells along one axis: a count, a default extent and the cells that
// differ from it. Kept sparse so that a grid of many rows costs nothing until a row is sized.
class TGridAxis {
 public:
  int Count() const { return FCount; }
  void SetCount(int value);
  int DefaultExtent() const { return FDefault; }
  // Every cell goes back to the new default.
  void SetDefaultExtent(int value);
  int Extent(int index) const {
    return index < static_cast<int>(FExtents.size()) ? FExtents[index] : FDefault;
  }
  void SetExtent(int index, int value);
  // Moves the extent of cell from to position to, shifting those between.
  void Move(int from, int to);

 private:
  int FCount = 0;
  int FDefault = 0;
  std::vector<int> FExtents;  // the first cells' extents; the rest have the default
};

// Pixel layout of one axis for the current client extent, as painting and hit-testing use it.
struct TGridAxisDrawInfo {
  int EffectiveLineWidth = 0;
  int FixedBoundary = 0;        // pixel after the fixed cells and their lines
  int GridBoundary = 0;         // pixel after the last drawn cell (at most GridExtent)
  int GridExtent = 0;           // the client width or height
  int LastFullVisibleCell = 0;  // last cell whose extent fits whole (its line may be cut)
  int FullVisBoundary = 0;      // pixel after that cell's line
  int FixedCellCount = 0;
  int FirstGridCell = 0;  // LeftCol or TopRow
  int GridCellCount = 0;
  const TGridAxis* Axis = nullptr;
  int GetExtent(int index) const { return Axis->Extent(index); }
  // Pixels a cell takes with its line (never negative).
  int Span(int index) const {
    int s = Axis->Extent(index) + EffectiveLineWidth;
    return s > 0 ? s : 0;
  }
};

struct TGridDrawInfo {
  TGridAxisDrawInfo Horz;
  TGridAxisDrawInfo Vert;
};

// A sizing hit: which state a press would start, on which cell's border, where the border
// line is and how far the mouse is from it.
struct TGridSizingHit {
  TGridState State = gsNormal;
  int Index = -1;
  int Pos = 0;  // the border's pixel
  int Ofs = 0;  // Pos - mouse position
};

class TGridGeometry {
 public:
  TGridGeometry();

  // ---- Matrix ------------------------------------------------------------------------------
  int ColCount() const { return FCols.Count(); }
  int RowCount() const { return FRows.Count(); }
  // Both at least 1 and above the fixed count (EInvalidGridOperation otherwise). Shrinking
  // pulls the current cell, the selection and the top-left back inside.
  void SetColCount(int value);
  void SetRowCount(int value);
  int FixedCols() const { return FFixedCols; }
  int FixedRows() const { return FFixedRows; }
  // At least 0 and below the column (row) count; "Fixed column count must be less than column
  // count" otherwise. The current cell and the top-left move out of the fixed cells.
  void SetFixedCols(int value);
  void SetFixedRows(int value);
  int DefaultColWidth() const { return FCols.DefaultExtent(); }
  int DefaultRowHeight() const { return FRows.DefaultExtent(); }
  // Every column (row) takes the new default.
  void SetDefaultColWidth(int value) { FCols.SetDefaultExtent(value); }
  void SetDefaultRowHeight(int value) { FRows.SetDefaultExtent(value); }
  int ColWidths(int index) const { return FCols.Extent(index); }
  int RowHeights(int index) const { return FRows.Extent(index); }
  // Widths below -1 become -1. An index outside the matrix raises.
  void SetColWidths(int index, int value);
  void SetRowHeights(int index, int value);
  bool TabStops(int index) const;
  void SetTabStops(int index, bool value);
  int GridLineWidth() const { return FGridLineWidth; }
  void SetGridLineWidth(int value) { FGridLineWidth = value < 0 ? 0 : value; }
  TGridOptions Options() const { return FOptions; }
  void SetOptions(TGridOptions value);
  const TGridAxis& ColAxis() const { return FCols; }
  const TGridAxis& RowAxis() const { return FRows; }

  // ---- View --------------------------------------------------------------------------------
  int ClientWidth() const { return FClientWidth; }
  int ClientHeight() const { return FClientHeight; }
  void SetClientSize(int width, int height);
  // The first scrollable column and row shown.
  TGridCoord TopLeft() const { return FTopLeft; }
  int LeftCol() const { return FTopLeft.X; }
  int TopRow() const { return FTopLeft.Y; }
  // Clamped to the scrollable cells and to the largest top-left; true when it moved.
  bool SetTopLeft(int col, int row);
  // The largest top-left that still fills the last page.
  TGridCoord MaxTopLeft() const;
  // Scrollable columns (rows) fully visible from the top-left (at least 1).
  int VisibleColCount() const;
  int VisibleRowCount() const;
  // The top-left that shows (col, row) whole, starting from the current one.
  TGridCoord TopLeftShowing(int col, int row) const;

  // ---- Current cell and selection -----------------------------------------------------------
  TGridCoord Current() const { return FCurrent; }
  TGridCoord Anchor() const { return FAnchor; }
  // Sets the current cell (clamped to the matrix); with moveAnchor the selection collapses to it.
  void SetCurrent(int col, int row, bool moveAnchor);
  void SetAnchor(int col, int row);
  // The block between the anchor and the current cell; with goRowSelect whole rows of the
  // scrollable columns.
  TGridRect Selection() const;
  // Makes the block the selection (anchor at its top-left, current cell at its bottom-right).
  void SetSelection(const TGridRect& r);

  // ---- Pixels ------------------------------------------------------------------------------
  void CalcDrawInfo(TGridDrawInfo& info) const { CalcDrawInfoXY(info, FClientWidth, FClientHeight); }
  void CalcDrawInfoXY(TGridDrawInfo& info, int width, int height) const;
  // Fills the fixed part of both axes (line widths, fixed boundaries, counts, first cells).
  void CalcFixedInfo(TGridDrawInfo& info) const;
  // Completes one axis for its extent: boundaries and the last fully visible cell.
  static void CalcAxis(TGridAxisDrawInfo& axis, int extent);
  // The client rectangle of a cell (its lines excluded, cut at the client edge); an empty
  // rectangle (all 0) for a cell scrolled out of view.
  TRect CellRect(int col, int row) const;
  // The rectangle covering a block of cells (the visible part; empty when none shows).
  TRect BoxRect(const TGridRect& r) const;
  // The cell under a client point, including its trailing line; (-1, -1) outside the cells.
  TGridCoord MouseCoord(int x, int y) const;
  // Left (top) pixel of a visible cell on an axis, or -1.
  static int CellStart(const TGridAxisDrawInfo& axis, int index);
  // The cell at a pixel of an axis, or -1.
  static int CellAt(const TGridAxisDrawInfo& axis, int pos);

  // ---- Mouse tracking ------------------------------------------------------------------------
  TGridState State() const { return FState; }
  // Which sizing a press at (x, y) would start: column borders inside the fixed rows with
  // goColSizing, row borders inside the fixed columns with goRowSizing; hidden cells (extent
  // 0 or less) are never sized. State gsNormal when none.
  TGridSizingHit HitSizing(int x, int y, const TGridDrawInfo& info) const;
  // Starts sizing at a hit (from HitSizing or a subclass's own rule).
  void BeginSizing(const TGridSizingHit& hit);
  // The border's new pixel for the mouse at (x, y) while sizing (the cell keeps at least 1).
  int TrackSizing(int x, int y) const;
  int SizingIndex() const { return FSizing.Index; }
  int SizingPos() const { return FSizingLine; }
  void SetSizingPos(int pos) { FSizingLine = pos; }
  // Ends sizing with the mouse at (x, y): the cell and its new extent; false when the extent
  // stays as it was.
  bool EndSizing(int x, int y, int& index, int& extent);
  // Starts moving column (gsColMoving) or row (gsRowMoving) index.
  void BeginMoving(TGridState state, int index);
  int MoveIndex() const { return FMoveIndex; }
  // Where the moved cell would go for the mouse at (x, y): the scrollable cell under it, the
  // first or last scrollable cell beyond the edges.
  int TrackMoving(int x, int y) const;
  int MovePos() const { return FMovePos; }
  void SetMovePos(int pos) { FMovePos = pos; }
  // Ends moving: false when the cell would stay where it is.
  bool EndMoving(int x, int y, int& from, int& to);
  void BeginSelecting() { FState = gsSelecting; }
  // Back to gsNormal without applying anything.
  void CancelTracking();

  // Moves the extent (and tab stop) of a column or row, as moving it by the mouse or by code
  // does; the current cell follows the moved cell.
  void MoveColumn(int from, int to);
  void MoveRow(int from, int to);

 private:
  void CheckIndex(const TGridAxis& axis, int index) const;
  void ClampView();
  static int MaxFirstCell(const TGridAxisDrawInfo& axis);
  static int FirstShowing(const TGridAxisDrawInfo& axis, int index);

  TGridAxis FCols;
  TGridAxis FRows;
  std::vector<bool> FTabStops;  // the first columns' tab stops; the rest are on
  int FFixedCols = 1;
  int FFixedRows = 1;
  int FGridLineWidth = 1;
  TGridOptions FOptions;
  int FClientWidth = 0;
  int FClientHeight = 0;
  TGridCoord FTopLeft{1, 1};
  TGridCoord FCurrent{1, 1};
  TGridCoord FAnchor{1, 1};
  TGridState FState = gsNormal;
  TGridSizingHit FSizing;
  int FSizingStart = 0;  // pixel where the sized cell begins
  int FSizingLine = 0;
  int FMoveIndex = -1;
  int FMovePos = -1;
};
