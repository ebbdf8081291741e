/*
 * Holds the layout of a grid: per-axis cell extents, a fixed header band, a scrolled top-left
 * cell, the current cell and its selection anchor, plus mouse sizing and moving state. Pixel
 * questions go through a TGridDrawInfo. CalcFixedInfo fills in each axis's fixed part, and
 * CalcAxis adds what fits in a given extent. The static helpers (CellStart, CellAt, MaxFirstCell,
 * FirstShowing) then read only that snapshot. Count setters re-clamp the view afterwards. Sizing
 * and moving are Begin, Track and End sequences that share FState, and End hands the result back
 * to the caller instead of applying it.
 */
#include "framework/ui/GridGeometry.h"

#include <algorithm>

#include "framework/base/Format.h"

// ---- TGridAxis -----------------------------------------------------------------------------------

void TGridAxis::SetCount(int value) {
  // FExtents only stores a prefix of customised extents, so shrinking the count must drop entries
  // past the new end; growing needs no change because missing entries read as the default.
  FCount = value;
  if (static_cast<int>(FExtents.size()) > value) FExtents.resize(value);
}

// Discards every per-cell extent, so all cells fall back to the new default.
void TGridAxis::SetDefaultExtent(int value) {
  FDefault = value;
  FExtents.clear();
}

void TGridAxis::SetExtent(int index, int value) {
  if (index >= static_cast<int>(FExtents.size())) {
    // Past the stored prefix, a default value is already implied, so nothing is stored. Otherwise
    // the gap is padded with the default so the stored vector stays a dense prefix.
    if (value == FDefault) return;
    FExtents.resize(index + 1, FDefault);
  }
  FExtents[index] = value;
}

void TGridAxis::Move(int from, int to) {
  if (from == to) return;
  int last = std::max(from, to);
  // Both indices must be materialised before erase/insert, else the default-valued tail would be
  // indexed out of range.
  if (static_cast<int>(FExtents.size()) <= last) FExtents.resize(last + 1, FDefault);
  int moved = FExtents[from];
  FExtents.erase(FExtents.begin() + from);
  FExtents.insert(FExtents.begin() + to, moved);
}

// ---- TGridGeometry: matrix ------------------------------------------------------------------------

TGridGeometry::TGridGeometry() {
  // Starts as 5×5 cells with no fixed cells, so the fixed-less-than-count rule already holds.
  FCols.SetDefaultExtent(64);
  FRows.SetDefaultExtent(24);
  FCols.SetCount(5);
  FRows.SetCount(5);
  FOptions = {goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
}

void TGridGeometry::CheckIndex(const TGridAxis& axis, int index) const {
  if (index < 0 || index >= axis.Count())
    throw EInvalidGridOperation(Format("Grid index out of range (%d of %d)", index, axis.Count()));
}

void TGridGeometry::SetColCount(int value) {
  // Counts below one are raised to one before the fixed-count check, so the check still runs on
  // the adjusted value.
  if (value < 1) value = 1;
  if (value <= FFixedCols) throw EInvalidGridOperation("Fixed column count must be less than column count");
  FCols.SetCount(value);
  // Tab stops are stored lazily like extents and must not outlive the columns they describe.
  if (static_cast<int>(FTabStops.size()) > value) FTabStops.resize(value);
  // Shrinking can leave the current cell, anchor or top-left past the end.
  ClampView();
}

void TGridGeometry::SetRowCount(int value) {
  if (value < 1) value = 1;
  if (value <= FFixedRows) throw EInvalidGridOperation("Fixed row count must be less than row count");
  FRows.SetCount(value);
  ClampView();
}

void TGridGeometry::SetFixedCols(int value) {
  if (value < 0) throw EInvalidGridOperation("Grid index out of range");
  if (value >= ColCount()) throw EInvalidGridOperation("Fixed column count must be less than column count");
  FFixedCols = value;
  ClampView();
}

void TGridGeometry::SetFixedRows(int value) {
  if (value < 0) throw EInvalidGridOperation("Grid index out of range");
  if (value >= RowCount()) throw EInvalidGridOperation("Fixed row count must be less than row count");
  FFixedRows = value;
  ClampView();
}

void TGridGeometry::SetColWidths(int index, int value) {
  CheckIndex(FCols, index);
  // Widths below -1 are stored as -1.
  FCols.SetExtent(index, std::max(-1, value));
}

void TGridGeometry::SetRowHeights(int index, int value) {
  CheckIndex(FRows, index);
  FRows.SetExtent(index, std::max(-1, value));
}

bool TGridGeometry::TabStops(int index) const {
  // Columns without a stored entry, including out-of-range indices, count as tab stops.
  return index < 0 || index >= static_cast<int>(FTabStops.size()) || FTabStops[index];
}

void TGridGeometry::SetTabStops(int index, bool value) {
  CheckIndex(FCols, index);
  if (index >= static_cast<int>(FTabStops.size())) {
    // Storing true past the prefix is redundant; padding uses true so untouched columns keep their
    // implied value.
    if (value) return;
    FTabStops.resize(index + 1, true);
  }
  FTabStops[index] = value;
}

void TGridGeometry::SetOptions(TGridOptions value) {
  FOptions = value;
  // With goRowSelect set, goAlwaysShowEditor is dropped whatever the caller passed.
  if (FOptions.Contains(goRowSelect)) FOptions >> goAlwaysShowEditor;
}

void TGridGeometry::SetClientSize(int width, int height) {
  FClientWidth = std::max(0, width);
  FClientHeight = std::max(0, height);
}

// Keeps the current cell, the anchor and the top-left inside the scrollable cells.
void TGridGeometry::ClampView() {
  // std::clamp needs low ≤ high. That holds because the setters keep the fixed counts below the
  // counts.
  auto clampCell = [&](TGridCoord& c) {
    c.X = std::clamp(c.X, FFixedCols, ColCount() - 1);
    c.Y = std::clamp(c.Y, FFixedRows, RowCount() - 1);
  };
  clampCell(FCurrent);
  clampCell(FAnchor);
  clampCell(FTopLeft);
  // MaxTopLeft reads FTopLeft through CalcFixedInfo, so it runs after the top-left has been
  // clamped.
  TGridCoord maxTL = MaxTopLeft();
  FTopLeft.X = std::min(FTopLeft.X, maxTL.X);
  FTopLeft.Y = std::min(FTopLeft.Y, maxTL.Y);
}

// ---- View ---------------------------------------------------------------------------------------------

void TGridGeometry::CalcFixedInfo(TGridDrawInfo& info) const {
  auto fixedAxis = [](TGridAxisDrawInfo& a, const TGridAxis& axis, int lineWidth, int fixed, int first) {
    a.Axis = &axis;
    a.EffectiveLineWidth = lineWidth;
    a.FixedCellCount = fixed;
    a.FirstGridCell = first;
    a.GridCellCount = axis.Count();
    a.FixedBoundary = 0;
    for (int i = 0; i < fixed; ++i) a.FixedBoundary += a.Span(i);
  };
  // Vertical lines separate columns, so they set the line width of the horizontal axis, and
  // horizontal lines set it for rows.
  bool vert = FOptions.Contains(goFixedVertLine) || FOptions.Contains(goVertLine);
  bool horz = FOptions.Contains(goFixedHorzLine) || FOptions.Contains(goHorzLine);
  fixedAxis(info.Horz, FCols, vert ? FGridLineWidth : 0, FFixedCols, FTopLeft.X);
  fixedAxis(info.Vert, FRows, horz ? FGridLineWidth : 0, FFixedRows, FTopLeft.Y);
}

void TGridGeometry::CalcAxis(TGridAxisDrawInfo& a, int extent) {
  a.GridExtent = extent;
  // When the fixed cells alone overflow the extent, nothing of the scrollable part is drawn and
  // LastFullVisibleCell stays at the first scrollable cell.
  a.GridBoundary = std::min(a.FixedBoundary, extent);
  a.FullVisBoundary = a.GridBoundary;
  a.LastFullVisibleCell = a.FirstGridCell;
  if (a.FixedBoundary >= extent) return;
  int pos = a.FixedBoundary;
  for (int i = a.FirstGridCell; i < a.GridCellCount; ++i) {
    pos += a.Span(i);
    // A cell counts as fully visible when only its line is cut.
    if (pos > extent + a.EffectiveLineWidth) {
      // Example: extent 100, line width 1, fixed boundary 20, spans of 30. pos goes 50, 80, 110;
      // 110 > 101, so the third cell is cut, GridBoundary becomes 100, and the second cell stays
      // the last fully visible one.
      a.GridBoundary = extent;
      return;
    }
    a.GridBoundary = std::min(pos, extent);
    a.LastFullVisibleCell = i;
    a.FullVisBoundary = pos;
  }
}

void TGridGeometry::CalcDrawInfoXY(TGridDrawInfo& info, int width, int height) const {
  CalcFixedInfo(info);
  CalcAxis(info.Horz, width);
  CalcAxis(info.Vert, height);
}

// The smallest first cell from which the cells up to the last one still fit in the extent.
int TGridGeometry::MaxFirstCell(const TGridAxisDrawInfo& a) {
  int result = a.GridCellCount - 1;
  int room = a.GridExtent + a.EffectiveLineWidth - a.FixedBoundary;
  for (int i = a.GridCellCount - 1; i >= a.FixedCellCount; --i) {
    room -= a.Span(i);
    if (room < 0) break;
    result = i;
  }
  // Never returns a fixed cell, even when the last cell alone does not fit.
  return std::max(result, a.FixedCellCount);
}

TGridCoord TGridGeometry::MaxTopLeft() const {
  TGridDrawInfo info;
  CalcFixedInfo(info);
  // MaxFirstCell needs only the extent and the fixed part, so CalcAxis is skipped here.
  info.Horz.GridExtent = FClientWidth;
  info.Vert.GridExtent = FClientHeight;
  return {MaxFirstCell(info.Horz), MaxFirstCell(info.Vert)};
}

bool TGridGeometry::SetTopLeft(int col, int row) {
  TGridCoord maxTL = MaxTopLeft();
  // The std::max keeps clamp's upper bound no lower than the fixed count when the maximum top-left
  // falls inside the fixed cells.
  TGridCoord tl{std::clamp(col, FFixedCols, std::max(FFixedCols, maxTL.X)),
                std::clamp(row, FFixedRows, std::max(FFixedRows, maxTL.Y))};
  if (tl == FTopLeft) return false;
  FTopLeft = tl;
  return true;
}

int TGridGeometry::VisibleColCount() const {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  // Reports at least one cell even when no scrollable cell fits fully.
  return std::max(1, info.Horz.LastFullVisibleCell - info.Horz.FirstGridCell + 1);
}

int TGridGeometry::VisibleRowCount() const {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  return std::max(1, info.Vert.LastFullVisibleCell - info.Vert.FirstGridCell + 1);
}

// The first cell that keeps index fully visible: index itself when it lies before the current
// first cell, the current first cell when index already shows, else the smallest first cell
// from which index still fits.
int TGridGeometry::FirstShowing(const TGridAxisDrawInfo& a, int index) {
  // Fixed cells never scroll, so the first cell is left alone.
  if (index < a.FixedCellCount) return a.FirstGridCell;
  if (index <= a.FirstGridCell) return index;
  if (index <= a.LastFullVisibleCell && a.LastFullVisibleCell >= a.FirstGridCell) {
    // LastFullVisibleCell defaults to the first cell even when that does not fit; check it.
    if (a.FullVisBoundary <= a.GridExtent + a.EffectiveLineWidth) return a.FirstGridCell;
  }
  int room = a.GridExtent + a.EffectiveLineWidth - a.FixedBoundary;
  int first = index;
  room -= a.Span(index);
  // Only walks back to the current first cell, so this branch only ever scrolls forward. Example:
  // first cell 3, room 81, spans 30, index 9 gives room 51, 21, -9, so the result is 8.
  for (int i = index - 1; i >= std::max(a.FirstGridCell, a.FixedCellCount); --i) {
    room -= a.Span(i);
    if (room < 0) break;
    first = i;
  }
  return first;
}

TGridCoord TGridGeometry::TopLeftShowing(int col, int row) const {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  return {FirstShowing(info.Horz, col), FirstShowing(info.Vert, row)};
}

// ---- Current cell and selection ----------------------------------------------------------------------

void TGridGeometry::SetCurrent(int col, int row, bool moveAnchor) {
  // Clamping keeps the current cell out of the fixed cells and inside the counts.
  FCurrent = {std::clamp(col, FFixedCols, ColCount() - 1), std::clamp(row, FFixedRows, RowCount() - 1)};
  // Without goRangeSelect the selection is always the single current cell.
  if (moveAnchor || !FOptions.Contains(goRangeSelect)) FAnchor = FCurrent;
}

void TGridGeometry::SetAnchor(int col, int row) {
  FAnchor = {std::clamp(col, FFixedCols, ColCount() - 1), std::clamp(row, FFixedRows, RowCount() - 1)};
}

TGridRect TGridGeometry::Selection() const {
  TGridRect r = GridRect(FAnchor, FCurrent);
  // Row selection widens the range to every scrollable column, whatever the anchor column is.
  if (FOptions.Contains(goRowSelect)) {
    r.Left = FFixedCols;
    r.Right = ColCount() - 1;
  }
  return r;
}

void TGridGeometry::SetSelection(const TGridRect& r) {
  SetAnchor(r.Left, r.Top);
  FCurrent = {std::clamp(r.Right, FFixedCols, ColCount() - 1),
              std::clamp(r.Bottom, FFixedRows, RowCount() - 1)};
}

// ---- Pixels ---------------------------------------------------------------------------------------------

int TGridGeometry::CellStart(const TGridAxisDrawInfo& a, int index) {
  // Returns -1 for cells scrolled out of view or starting at or past the extent, so callers can
  // tell a hidden cell from one at pixel 0.
  if (index < 0 || index >= a.GridCellCount) return -1;
  int pos = 0;
  if (index < a.FixedCellCount) {
    for (int i = 0; i < index; ++i) pos += a.Span(i);
    return pos < a.GridExtent ? pos : -1;
  }
  // Scrollable cells before the top-left are scrolled away and have no position.
  if (index < a.FirstGridCell) return -1;
  pos = a.FixedBoundary;
  for (int i = a.FirstGridCell; i < index; ++i) {
    pos += a.Span(i);
    if (pos >= a.GridExtent) return -1;
  }
  return pos < a.GridExtent ? pos : -1;
}

int TGridGeometry::CellAt(const TGridAxisDrawInfo& a, int pos) {
  if (pos < 0 || pos >= a.GridExtent) return -1;
  int edge = 0;
  if (pos < a.FixedBoundary) {
    for (int i = 0; i < a.FixedCellCount; ++i) {
      edge += a.Span(i);
      if (pos < edge) return i;
    }
    return -1;
  }
  edge = a.FixedBoundary;
  for (int i = a.FirstGridCell; i < a.GridCellCount; ++i) {
    edge += a.Span(i);
    if (pos < edge) return i;
    // Stops once the drawn part ends, so pixels past the last drawn cell give -1 rather than a
    // cell beyond the extent.
    if (edge >= a.GridExtent) break;
  }
  return -1;
}

TRect TGridGeometry::CellRect(int col, int row) const { return BoxRect({col, row, col, row}); }

TRect TGridGeometry::BoxRect(const TGridRect& r) const {
  // A reversed range gives an empty rectangle.
  if (r.Left > r.Right || r.Top > r.Bottom) return {};
  TGridDrawInfo info;
  CalcDrawInfo(info);
  // The visible part of a run of cells on one axis: [start, end), or false when none shows.
  auto span = [](const TGridAxisDrawInfo& a, int first, int last, int& start, int& end) {
    if (first < 0 || last >= a.GridCellCount || a.GridBoundary <= 0) return false;
    // The cell under the last drawn pixel, which may be only partly visible.
    int lastDrawn = CellAt(a, a.GridBoundary - 1);
    // A range starting in the scrolled-away part is trimmed to the first scrollable cell shown,
    // while a fixed start is kept.
    int lo = first < a.FixedCellCount ? first : std::max(first, a.FirstGridCell);
    // A range that ends before the scrolled part is capped at the last fixed cell. A lo beyond
    // that cap then yields no rectangle.
    int hi = last >= a.FirstGridCell ? std::min(last, lastDrawn) : std::min(last, a.FixedCellCount - 1);
    if (lastDrawn < 0 || lo > hi || (lo >= a.FixedCellCount && lo > lastDrawn)) return false;
    start = CellStart(a, lo);
    int s = CellStart(a, hi);
    if (start < 0 || s < 0) return false;
    // The end uses the cell's extent rather than its span, so the trailing grid line is left out,
    // and it is clipped to the visible extent.
    end = std::min(s + std::max(0, a.GetExtent(hi)), a.GridExtent);
    return true;
  };
  int l, rr, t, b;
  if (!span(info.Horz, r.Left, r.Right, l, rr) || !span(info.Vert, r.Top, r.Bottom, t, b)) return {};
  return Rect(l, t, rr, b);
}

TGridCoord TGridGeometry::MouseCoord(int x, int y) const {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TGridCoord c{CellAt(info.Horz, x), CellAt(info.Vert, y)};
  if (c.X < 0 || c.Y < 0) return {-1, -1};
  return c;
}

// ---- Mouse tracking -----------------------------------------------------------------------------------

TGridSizingHit TGridGeometry::HitSizing(int x, int y, const TGridDrawInfo& info) const {
  TGridSizingHit hit;
  // A border is grabbed within its line, widened to 7 pixels around thin lines.
  auto scan = [](const TGridAxisDrawInfo& a, int pos, TGridSizingHit& h, TGridState state) {
    // Half the grab window is never under 3, so a line of width 1 gives a window of pixels line-3
    // to line+3.
    int half = std::max(3, a.EffectiveLineWidth / 2);
    auto test = [&](int i, int cellStart) {
      int extent = a.GetExtent(i);
      if (extent <= 0) return false;
      int line = cellStart + extent;  // first pixel of the cell's line
      int centre = line + a.EffectiveLineWidth / 2;
      if (pos < centre - half || pos > centre + half) return false;
      h = {state, i, line, line - pos};
      return true;
    };
    int start = 0;
    for (int i = 0; i < a.FixedCellCount; ++i) {
      if (test(i, start)) return;
      start += a.Span(i);
    }
    start = a.FixedBoundary;
    for (int i = a.FirstGridCell; i < a.GridCellCount && start < a.GridExtent; ++i) {
      if (test(i, start)) return;
      start += a.Span(i);
    }
  };
  // Columns are sized only from the fixed-row band and rows only from the fixed-column band; a
  // column hit wins over a row hit.
  if (FOptions.Contains(goColSizing) && y >= 0 && y < info.Vert.FixedBoundary)
    scan(info.Horz, x, hit, gsColSizing);
  if (hit.State == gsNormal && FOptions.Contains(goRowSizing) && x >= 0 && x < info.Horz.FixedBoundary)
    scan(info.Vert, y, hit, gsRowSizing);
  return hit;
}

void TGridGeometry::BeginSizing(const TGridSizingHit& hit) {
  if (hit.State != gsColSizing && hit.State != gsRowSizing) return;
  const TGridAxis& axis = hit.State == gsColSizing ? FCols : FRows;
  FSizing = hit;
  FSizingLine = hit.Pos;
  // The line position minus the extent is the cell's start, which anchors both tracking and the
  // final extent.
  FSizingStart = hit.Pos - axis.Extent(hit.Index);
  FState = hit.State;
}

int TGridGeometry::TrackSizing(int x, int y) const {
  int pos = (FState == gsColSizing ? x : y) + FSizing.Ofs;
  // The line can't be dragged to or before the cell start, so the resulting extent is at least 1.
  return std::max(pos, FSizingStart + 1);
}

bool TGridGeometry::EndSizing(int x, int y, int& index, int& extent) {
  if (FState != gsColSizing && FState != gsRowSizing) return false;
  const TGridAxis& axis = FState == gsColSizing ? FCols : FRows;
  index = FSizing.Index;
  extent = TrackSizing(x, y) - FSizingStart;
  FState = gsNormal;
  // Returns false when the extent is unchanged. The caller applies the new extent; this method
  // only ends the drag.
  return index >= 0 && index < axis.Count() && extent != axis.Extent(index);
}

void TGridGeometry::BeginMoving(TGridState state, int index) {
  if (state != gsColMoving && state != gsRowMoving) return;
  FState = state;
  FMoveIndex = index;
  FMovePos = index;
}

int TGridGeometry::TrackMoving(int x, int y) const {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  const TGridAxisDrawInfo& a = FState == gsColMoving ? info.Horz : info.Vert;
  int pos = FState == gsColMoving ? x : y;
  // Dragging into the fixed band aims at the cell just before the first scrollable cell shown,
  // never at a fixed cell.
  if (pos < a.FixedBoundary) return std::max(a.FirstGridCell - 1, a.FixedCellCount);
  int cell = CellAt(a, pos);
  // A pointer past the drawn cells targets the last fully visible cell, or the one after it when
  // the pointer is past the extent, capped at the final cell.
  if (cell >= a.FixedCellCount) return cell;
  // Beyond the last drawn cell: the last cell shown (or the next one when the page is full).
  return std::min(a.LastFullVisibleCell + (pos >= a.GridExtent ? 1 : 0), a.GridCellCount - 1);
}

bool TGridGeometry::EndMoving(int x, int y, int& from, int& to) {
  if (FState != gsColMoving && FState != gsRowMoving) return false;
  from = FMoveIndex;
  to = TrackMoving(x, y);
  FState = gsNormal;
  FMoveIndex = FMovePos = -1;
  return from >= 0 && to >= 0 && from != to;
}

void TGridGeometry::CancelTracking() {
  FState = gsNormal;
  FMoveIndex = FMovePos = -1;
}

void TGridGeometry::MoveColumn(int from, int to) {
  CheckIndex(FCols, from);
  CheckIndex(FCols, to);
  if (from == to) return;
  FCols.Move(from, to);
  int last = std::max(from, to);
  // Tab stops are padded with true to match their lazy default before the entry is moved along
  // with the column.
  if (static_cast<int>(FTabStops.size()) <= last) FTabStops.resize(last + 1, true);
  bool stop = FTabStops[from];
  FTabStops.erase(FTabStops.begin() + from);
  FTabStops.insert(FTabStops.begin() + to, stop);
  // Keeps the current cell and anchor on the same logical columns. Example: moving 2 to 5 sends 2
  // to 5 and shifts 3–5 down to 2–4; the top-left is not adjusted.
  auto follow = [&](int& c) {
    if (c == from)
      c = to;
    else if (from < to && c > from && c <= to)
      --c;
    else if (from > to && c >= to && c < from)
      ++c;
  };
  follow(FCurrent.X);
  follow(FAnchor.X);
}

void TGridGeometry::MoveRow(int from, int to) {
  CheckIndex(FRows, from);
  CheckIndex(FRows, to);
  if (from == to) return;
  FRows.Move(from, to);
  // Same index shift as for columns; rows carry no tab stops.
  auto follow = [&](int& r) {
    if (r == from)
      r = to;
    else if (from < to && r > from && r <= to)
      --r;
    else if (from > to && r >= to && r < from)
      ++r;
  };
  follow(FCurrent.Y);
  follow(FAnchor.Y);
}
