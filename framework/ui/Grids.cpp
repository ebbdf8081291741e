// The grid control: properties, painting, the current cell and scrolling, scroll bars and the
// in-place editor's hosting, over the widget-free TGridGeometry. Keys and the mouse are in
// GridInput.cpp, the editor in InplaceEdit.cpp, the draw and string grids in StringGrid.cpp.
#include "framework/ui/Grids.h"

#include <algorithm>

#include "framework/ui/Forms.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"

namespace {

// True when either line option of an axis is on. It decides whether fixed cells get 3-D edges.
bool LinesOn(TGridOptions o, TGridOption fixedLine, TGridOption line) {
  return o.Contains(fixedLine) || o.Contains(line);
}

}  // namespace

// ---- TCustomGrid: construction and properties ---------------------------------------------------------

TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  // csCaptureMouse keeps MouseMove and MouseUp coming while a drag leaves the window, which the
  // sizing, moving and selecting states rely on.
  FControlStyle = {csCaptureMouse, csOpaque, csDoubleClicks, csClickEvents};
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
  SetBounds(0, 0, 320, 120);
}

TCustomGrid::~TCustomGrid() {
  // The editor is a child: the windowed control's destructor frees it; forget it first so that
  // nothing reaches it while it goes.
  if (FInplaceEdit) FInplaceEdit->FGrid = nullptr;
  FInplaceEdit = nullptr;
  // Destroys the window while the grid's own members are still intact.
  DestroyHandle();
}

// Pushes the live client size into the geometry before any pixel query. The method is const, yet
// it updates FGeometry. Every caller that needs rectangles, the top-left limit or hit tests goes
// through here first.
const TGridGeometry& TCustomGrid::Geo() const {
  FGeometry.SetClientSize(ClientWidth(), ClientHeight());
  return FGeometry;
}

void TCustomGrid::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // The window styles are fixed at creation. This is why SetScrollBars and SetBorderStyle recreate
  // the window.
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
  if (FBorderStyle == bsSingle) {
    if (Ctl3D())
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      Params.Style |= WS_BORDER;
  }
  Params.WindowClassStyle |= CS_DBLCLKS;
}

void TCustomGrid::CreateWnd() { TCustomControl::CreateWnd(); }

void TCustomGrid::ChangeCount(int cols, int rows) {
  int oldCols = ColCount(), oldRows = RowCount();
  // Unchanged counts cost nothing. Otherwise the geometry checks each count and pulls the current
  // cell, the selection and the top-left back inside.
  if (cols == oldCols && rows == oldRows) return;
  Geo();
  if (cols != oldCols) FGeometry.SetColCount(cols);
  if (rows != oldRows) FGeometry.SetRowCount(rows);
  // The descendant hook gets the old counts, so it can resize its own data.
  SizeChanged(oldCols, oldRows);
  UpdateScrollRange();
  Invalidate();
  if (FEditorMode) InvalidateEditor();
}

void TCustomGrid::SetColCount(int value) { ChangeCount(value, RowCount()); }
void TCustomGrid::SetRowCount(int value) { ChangeCount(ColCount(), value); }

void TCustomGrid::SetFixedCols(int value) {
  if (value == FixedCols()) return;
  Geo();
  // The geometry moves the current cell and the top-left out of the newly fixed cells.
  FGeometry.SetFixedCols(value);
  UpdateScrollRange();
  Invalidate();
  if (FEditorMode) InvalidateEditor();
}

void TCustomGrid::SetFixedRows(int value) {
  if (value == FixedRows()) return;
  Geo();
  FGeometry.SetFixedRows(value);
  UpdateScrollRange();
  Invalidate();
  if (FEditorMode) InvalidateEditor();
}

void TCustomGrid::SetDefaultColWidth(int value) {
  // Every column takes the new default, so the whole width change runs.
  FGeometry.SetDefaultColWidth(value);
  ColWidthsChanged();
}

void TCustomGrid::SetDefaultRowHeight(int value) {
  FGeometry.SetDefaultRowHeight(value);
  RowHeightsChanged();
}

void TCustomGrid::SetColWidths(int index, int value) {
  // Does nothing when the index is valid and the width, after the -1 floor, is already set.
  // Example: -5 on a column at -1. An index outside the grid goes on to the geometry, which
  // raises.
  if (index >= 0 && index < ColCount() && ColWidths(index) == std::max(-1, value)) return;
  FGeometry.SetColWidths(index, value);
  ColWidthsChanged();
}

void TCustomGrid::SetRowHeights(int index, int value) {
  if (index >= 0 && index < RowCount() && RowHeights(index) == std::max(-1, value)) return;
  FGeometry.SetRowHeights(index, value);
  RowHeightsChanged();
}

void TCustomGrid::SetGridLineWidth(int value) {
  if (value == GridLineWidth()) return;
  FGeometry.SetGridLineWidth(value);
  UpdateScrollRange();
  Invalidate();
  UpdateEdit();
}

void TCustomGrid::SetOptions(TGridOptions value) {
  TGridOptions old = Options();
  // The geometry is given the options first, so the comparison and the checks below read the set
  // it holds.
  FGeometry.SetOptions(value);
  if (old == Options()) return;
  // The editor closes when editing is turned off or whole rows are selected. It opens when
  // goAlwaysShowEditor is turned on.
  if (!Options().Contains(goEditing) || Options().Contains(goRowSelect)) {
    HideEditor();
  } else if (Options().Contains(goAlwaysShowEditor) && !FEditorMode) {
    ShowEditor();
  }
  UpdateScrollRange();
  Invalidate();
  UpdateEdit();
}

void TCustomGrid::SetScrollBars(TScrollStyle value) {
  if (value == FScrollBars) return;
  FScrollBars = value;
  RecreateWnd();
}

void TCustomGrid::SetBorderStyle(TBorderStyle value) {
  if (value == FBorderStyle) return;
  FBorderStyle = value;
  RecreateWnd();
}

void TCustomGrid::SetFixedColor(TColor value) {
  if (value == FFixedColor) return;
  FFixedColor = value;
  Invalidate();
}

void TCustomGrid::SetDefaultDrawing(bool value) {
  if (value == FDefaultDrawing) return;
  FDefaultDrawing = value;
  Invalidate();
}

void TCustomGrid::SetCol(int value) { MoveColRow(value, Row(), true, true); }
void TCustomGrid::SetRow(int value) { MoveColRow(Col(), value, true, true); }
void TCustomGrid::SetLeftCol(int value) { MoveTopLeft(value, TopRow()); }
void TCustomGrid::SetTopRow(int value) { MoveTopLeft(LeftCol(), value); }

void TCustomGrid::SetSelection(const TGridRect& value) {
  TGridRect old = Selection();
  FGeometry.SetSelection(value);
  // Both the old and the new blocks are repainted, since either may have changed.
  InvalidateRect(old);
  InvalidateRect(Selection());
}

void TCustomGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) const {
  TGridCoord c = MouseCoord(X, Y);
  ACol = c.X;
  ARow = c.Y;
}

// ---- Hooks: defaults --------------------------------------------------------------------------------------

bool TCustomGrid::SelectCell(int, int) { return true; }
// The default hooks accept every column, cell and key, and do nothing on a move.
bool TCustomGrid::IsSelectableColumn(int) { return true; }
void TCustomGrid::ColumnMoved(int, int) {}
void TCustomGrid::RowMoved(int, int) {}

void TCustomGrid::ColWidthsChanged() {
  UpdateScrollRange();
  Invalidate();
  UpdateEdit();
}

void TCustomGrid::RowHeightsChanged() {
  UpdateScrollRange();
  Invalidate();
  UpdateEdit();
}

void TCustomGrid::TopLeftChanged() {
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

void TCustomGrid::SizeChanged(int, int) {}

void TCustomGrid::CalcDrawInfo(TGridDrawInfo& DrawInfo) { Geo().CalcDrawInfo(DrawInfo); }

void TCustomGrid::CalcSizingState(int X, int Y, TGridSizingHit& Hit, const TGridDrawInfo& DrawInfo) {
  Hit = Geo().HitSizing(X, Y, DrawInfo);
}

// By default the drag hooks accept and keep the indices they are given.
bool TCustomGrid::BeginColumnDrag(int&, int&, TPoint) { return true; }
bool TCustomGrid::EndColumnDrag(int&, int&, TPoint) { return true; }
bool TCustomGrid::BeginRowDrag(int&, int&, TPoint) { return true; }
bool TCustomGrid::EndRowDrag(int&, int&, TPoint) { return true; }
bool TCustomGrid::CanGridAcceptKey(Word, TShiftState) { return true; }

TInplaceEdit* TCustomGrid::CreateEditor() { return new TInplaceEdit(this); }

bool TCustomGrid::CanEditShow() {
  TGridOptions o = Options();
  // The editor needs editing on, no row select, editor mode requested, run time and a window. It
  // also needs the grid or its editor to hold the focus, unless goAlwaysShowEditor is on.
  return o.Contains(goEditing) && !o.Contains(goRowSelect) && FEditorMode &&
         !FComponentState.Contains(csDesigning) && HandleAllocated() &&
         (o.Contains(goAlwaysShowEditor) || IsActiveControl());
}

bool TCustomGrid::CanEditAcceptKey(char) { return true; }
bool TCustomGrid::CanEditModify() { return Options().Contains(goEditing); }
int TCustomGrid::GetEditLimit() { return 0; }
AnsiString TCustomGrid::GetEditMask(int, int) { return {}; }
AnsiString TCustomGrid::GetEditText(int, int) { return {}; }
void TCustomGrid::SetEditText(int, int, const AnsiString&) {}

bool TCustomGrid::IsActiveControl() const {
  if (!HandleAllocated()) return false;
  // The editor's focus counts as the grid's own.
  return Focused() || (FInplaceEdit && FInplaceEdit->HandleAllocated() && FInplaceEdit->Focused());
}

// ---- Invalidation
// ------------------------------------------------------------------------------------------

void TCustomGrid::InvalidateRect(const TGridRect& ARect) {
  if (!HandleAllocated()) return;
  // Only the visible part of the block is repainted. A block scrolled out entirely gives an empty
  // rectangle and nothing happens.
  TRect r = Geo().BoxRect(ARect);
  if (IsRectEmpty(r)) return;
  // Take the lines after the cells too: the focus frame and 3-D edges touch them.
  r.Right += GridLineWidth();
  r.Bottom += GridLineWidth();
  ::InvalidateRect(Handle(), &r, false);
}

void TCustomGrid::InvalidateCell(int ACol, int ARow) { InvalidateRect({ACol, ARow, ACol, ARow}); }
void TCustomGrid::InvalidateRow(int ARow) { InvalidateRect({0, ARow, ColCount() - 1, ARow}); }
void TCustomGrid::InvalidateCol(int ACol) { InvalidateRect({ACol, 0, ACol, RowCount() - 1}); }

void TCustomGrid::InvalidateSizingLine(int pos) {
  if (!HandleAllocated()) return;
  // A 5-pixel strip from pos-2 to pos+3 around the 1-pixel dotted line.
  TRect r = FGeometry.State() == gsRowSizing ? Rect(0, pos - 2, ClientWidth(), pos + 3)
                                             : Rect(pos - 2, 0, pos + 3, ClientHeight());
  ::InvalidateRect(Handle(), &r, false);
}

// ---- Painting
// ------------------------------------------------------------------------------------------------

void TCustomGrid::Paint() {
  // Lines are painted first and cells on top; a cell's rectangle stops at its extent, so the two
  // never overlap. The four PaintCells calls cover the fixed corner, the fixed rows over the
  // scrollable columns, the fixed columns beside the scrollable rows, and the data cells.
  TCanvas* c = Canvas();
  c->SetFont(Font());
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TRect clip = c->ClipRect();
  PaintLines(info);
  const TGridAxisDrawInfo& h = info.Horz;
  const TGridAxisDrawInfo& v = info.Vert;
  PaintCells(info, 0, 0, 0, 0, h.FixedBoundary, v.FixedBoundary, FFixedColor, {gdFixed}, clip);
  PaintCells(info, h.FirstGridCell, 0, h.FixedBoundary, 0, h.GridBoundary, v.FixedBoundary, FFixedColor,
             {gdFixed}, clip);
  PaintCells(info, 0, v.FirstGridCell, 0, v.FixedBoundary, h.FixedBoundary, v.GridBoundary, FFixedColor,
             {gdFixed}, clip);
  PaintCells(info, h.FirstGridCell, v.FirstGridCell, h.FixedBoundary, v.FixedBoundary, h.GridBoundary,
             v.GridBoundary, Color(), {}, clip);
  // What no cell covers.
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  int cw = ClientWidth(), ch = ClientHeight();
  // Fills the client area right of and below the last drawn cell, so nothing is left unpainted in
  // an opaque control.
  if (h.GridBoundary < cw) c->FillRect(Rect(h.GridBoundary, 0, cw, v.GridBoundary));
  if (v.GridBoundary < ch) c->FillRect(Rect(0, v.GridBoundary, cw, ch));
  // Drawn last, so the marks stay on top of the cells.
  DrawTrackingMarks(info);
}

void TCustomGrid::PaintLines(const TGridDrawInfo& info) {
  const TGridAxisDrawInfo& h = info.Horz;
  const TGridAxisDrawInfo& v = info.Vert;
  if (h.EffectiveLineWidth <= 0 && v.EffectiveLineWidth <= 0) return;
  TCanvas* c = Canvas();
  TGridOptions o = Options();
  TColor fixedLine = clBlack;
  // Data lines are silver, or gray on a silver background so that they stay visible.
  TColor dataLine = ColorToRGB(Color()) == clSilver ? clGray : clSilver;
  c->Brush()->SetStyle(bsSolid);
  auto fill = [&](const TRect& r, TColor color) {
    if (IsRectEmpty(r)) return;
    c->Brush()->SetColor(color);
    c->FillRect(r);
  };
  // The lines after the cells of one axis: fn(line start, cell index, fixed cell?).
  auto walk = [](const TGridAxisDrawInfo& a, auto fn) {
    int pos = 0;
    for (int i = 0; i < a.FixedCellCount; ++i) {
      // A line begins right after the cell's extent; max(0) keeps a -1 cell from starting its line
      // early. Example: width 64 with 1-pixel lines puts the line at x 64 and the next cell at 65.
      if (a.Span(i) > 0) fn(pos + std::max(0, a.GetExtent(i)), true);
      pos += a.Span(i);
    }
    pos = a.FixedBoundary;
    // Scrollable cells are walked from the first shown one until the drawn area ends.
    for (int i = a.FirstGridCell; i < a.GridCellCount && pos < a.GridBoundary; ++i) {
      if (a.Span(i) > 0) fn(pos + std::max(0, a.GetExtent(i)), false);
      pos += a.Span(i);
    }
  };
  int hl = h.EffectiveLineWidth, vl = v.EffectiveLineWidth;
  if (hl > 0) {
    walk(h, [&](int x, bool fixedCol) {
      // Within the fixed rows the line is a fixed line; below, a data line unless the column is fixed.
      fill(Rect(x, 0, x + hl, v.FixedBoundary), o.Contains(goFixedVertLine) ? fixedLine : FFixedColor);
      if (fixedCol)
        fill(Rect(x, v.FixedBoundary, x + hl, v.GridBoundary),
             o.Contains(goFixedVertLine) ? fixedLine : FFixedColor);
      else
        fill(Rect(x, v.FixedBoundary, x + hl, v.GridBoundary), o.Contains(goVertLine) ? dataLine : Color());
    });
  }
  if (vl > 0) {
    walk(v, [&](int y, bool fixedRow) {
      fill(Rect(0, y, h.FixedBoundary, y + vl), o.Contains(goFixedHorzLine) ? fixedLine : FFixedColor);
      if (fixedRow)
        fill(Rect(h.FixedBoundary, y, h.GridBoundary, y + vl),
             o.Contains(goFixedHorzLine) ? fixedLine : FFixedColor);
      else
        fill(Rect(h.FixedBoundary, y, h.GridBoundary, y + vl), o.Contains(goHorzLine) ? dataLine : Color());
    });
  }
}

void TCustomGrid::PaintCells(const TGridDrawInfo& info, int col0, int row0, int x0, int y0, int x1, int y1,
                             TColor color, TGridDrawState state, const TRect& clip) {
  if (x0 >= x1 || y0 >= y1) return;
  TCanvas* c = Canvas();
  const TGridAxisDrawInfo& h = info.Horz;
  const TGridAxisDrawInfo& v = info.Vert;
  TGridOptions o = Options();
  bool active = IsActiveControl();
  TGridCoord cur = FGeometry.Current();
  TGridRect sel = Selection();
  bool editorShown =
      FEditorMode && FInplaceEdit && FInplaceEdit->Visible() && !FComponentState.Contains(csDesigning);
  bool fixedArea = state.Contains(gdFixed);
  int y = y0;
  // Rows of extent 0 or less are skipped, but y still advances by their span. Rows outside the
  // clip rectangle are skipped in the same way.
  for (int row = row0; row < v.GridCellCount && y < y1; ++row) {
    int rh = v.GetExtent(row);
    if (rh > 0 && y + rh > clip.Top && y < clip.Bottom) {
      int x = x0;
      for (int col = col0; col < h.GridCellCount && x < x1; ++col) {
        int cw = h.GetExtent(col);
        if (cw > 0 && x + cw > clip.Left && x < clip.Right) {
          TRect where = Rect(x, y, x + cw, y + rh);
          TGridDrawState s = state;
          bool focusedCell = col == cur.X && row == cur.Y;
          if (focusedCell && active) s << gdFocused;
          // Selection only marks data cells painted in the data region.
          if (!fixedArea && col >= FixedCols() && row >= FixedRows() && sel.Contains(col, row))
            s << gdSelected;
          // The focused cell is left unpainted under a shown editor, which covers it.
          if (!(focusedCell && editorShown)) {
            if (FDefaultDrawing) {
              c->Brush()->SetStyle(bsSolid);
              c->Font()->SetColor(Font()->Color());
              if (s.Contains(gdSelected) &&
                  (!s.Contains(gdFocused) || o.Contains(goDrawFocusSelected) || o.Contains(goRowSelect))) {
                c->Brush()->SetColor(clHighlight);
                c->Font()->SetColor(clHighlightText);
              } else {
                c->Brush()->SetColor(fixedArea ? FFixedColor : color);
              }
              c->FillRect(where);
            }
            // The descendant's drawing runs after the background, whether or not default drawing
            // is on.
            DrawCell(col, row, where, s);
            if (FDefaultDrawing && fixedArea && Ctl3D() && LinesOn(o, goFixedVertLine, goFixedHorzLine)) {
              TRect edge = where;
              DrawEdge(c->Handle(), edge, BDR_RAISEDINNER, BF_BOTTOMRIGHT);
              edge = where;
              DrawEdge(c->Handle(), edge, BDR_RAISEDINNER, BF_TOPLEFT);
            }
            // DrawFocusRect combines with what is painted, so the brush and font are reset to the
            // cell's own colours first.
            if (FDefaultDrawing && s.Contains(gdFocused) && !fixedArea && !o.Contains(goRowSelect)) {
              c->Brush()->SetColor(color);
              c->Font()->SetColor(Font()->Color());
              c->DrawFocusRect(where);
            }
          }
        }
        x += h.Span(col);
      }
    }
    y += v.Span(row);
  }
}

// The sizing line and the drop mark of a move, drawn over the cells while the mouse tracks.
void TCustomGrid::DrawTrackingMarks(const TGridDrawInfo& info) {
  TCanvas* c = Canvas();
  TGridState state = FGeometry.State();
  if (state == gsColSizing || state == gsRowSizing) {
    int pos = FGeometry.SizingPos();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBlack);
    // Every second pixel is painted, which gives a dotted line across the client area.
    for (int i = 0; i < (state == gsColSizing ? ClientHeight() : ClientWidth()); i += 2)
      c->FillRect(state == gsColSizing ? Rect(pos, i, pos + 1, i + 1) : Rect(i, pos, i + 1, pos + 1));
  } else if (state == gsColMoving || state == gsRowMoving) {
    int target = FGeometry.MovePos(), from = FGeometry.MoveIndex();
    // No mark is drawn when there is no drop cell or the cell would stay put. CellStart gives -1
    // for a drop cell scrolled out of view.
    if (target < 0 || target == from) return;
    const TGridAxisDrawInfo& a = state == gsColMoving ? info.Horz : info.Vert;
    int start = TGridGeometry::CellStart(a, target);
    if (start < 0) return;
    // The mark stands on the side of the target cell the moved one will take.
    int pos = target > from ? start + std::max(0, a.GetExtent(target)) : start;
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clHighlight);
    c->FillRect(state == gsColMoving ? Rect(pos - 1, 0, pos + 2, info.Vert.GridBoundary)
                                     : Rect(0, pos - 1, info.Horz.GridBoundary, pos + 2));
  }
}

// ---- Current cell, scrolling ------------------------------------------------------------------------------

void TCustomGrid::MoveColRow(int ACol, int ARow, bool MoveAnchor, bool Show) {
  Geo();
  // The target is clamped into the scrollable cells before anything is compared.
  ACol = std::clamp(ACol, FixedCols(), ColCount() - 1);
  ARow = std::clamp(ARow, FixedRows(), RowCount() - 1);
  TGridCoord old = FGeometry.Current();
  bool moved = ACol != old.X || ARow != old.Y;
  // A move to another cell must be accepted by both hooks; a refusal leaves everything as it was.
  // Staying on the same cell skips the checks, so the anchor can still collapse.
  if (moved && (!IsSelectableColumn(ACol) || !SelectCell(ACol, ARow))) return;
  TGridRect oldSel = Selection();
  // The editor closes before the current cell changes, so its text is written to the cell it was
  // editing.
  if (moved && FEditorMode && !Options().Contains(goAlwaysShowEditor)) HideEditor();
  FGeometry.SetCurrent(ACol, ARow, MoveAnchor);
  InvalidateRect(oldSel);
  InvalidateRect(Selection());
  InvalidateCell(old.X, old.Y);
  InvalidateCell(ACol, ARow);
  if (Show) {
    // Scrolls just enough to show the cell whole.
    TGridCoord tl = FGeometry.TopLeftShowing(ACol, ARow);
    MoveTopLeft(tl.X, tl.Y);
  }
  if (moved) {
    // With the editor always shown, it follows the current cell and loads the new cell's text.
    if (Options().Contains(goAlwaysShowEditor) && Options().Contains(goEditing)) {
      FEditorMode = true;
      UpdateEdit();
    }
  }
}

void TCustomGrid::FocusCell(int ACol, int ARow, bool MoveAnchor) { MoveColRow(ACol, ARow, MoveAnchor, true); }

void TCustomGrid::MoveTopLeft(int ALeft, int ATop) {
  Geo();
  TGridCoord old = FGeometry.TopLeft();
  // SetTopLeft clamps the position and reports whether it moved. The follow-up work runs only on a
  // real change.
  if (FGeometry.SetTopLeft(ALeft, ATop)) TopLeftMoved(old);
}

void TCustomGrid::TopLeftMoved(TGridCoord old) {
  TGridCoord now = FGeometry.TopLeft();
  // Repaints the cells, moves the bars, fires the event, then places the editor at its cell's new
  // position.
  ScrollData(now.X - old.X, now.Y - old.Y);
  UpdateScrollPos();
  TopLeftChanged();
  UpdateEdit();
}

void TCustomGrid::ScrollData(int DX, int DY) {
  (void)DX;
  (void)DY;
  // The cells only: the window's scroll bars repaint themselves when their position changes.
  if (!HandleAllocated()) return;
  TRect r = ClientRect();
  ::InvalidateRect(Handle(), &r, false);
}

void TCustomGrid::UpdateScrollRange() {
  // The guard flag stops re-entry: changing a bar can resize the client area and call back here.
  if (!HandleAllocated() || FUpdatingScroll || FScrollBars == ssNone) return;
  struct TGuard {
    bool& Flag;
    explicit TGuard(bool& f) : Flag(f) { Flag = true; }
    ~TGuard() { Flag = false; }
  } guard(FUpdatingScroll);
  // A bar that appears or goes changes the client size and so the page: settle in a few passes.
  for (int pass = 0; pass < 3; ++pass) {
    int w = ClientWidth(), h = ClientHeight();
    Geo();
    TGridCoord maxTL = FGeometry.MaxTopLeft();
    // Clamps the top-left to the limit for this client size before its position is put on a bar.
    FGeometry.SetTopLeft(LeftCol(), TopRow());
    TScrollInfo si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) {
      si.nMax = ColCount() - FixedCols() - 1;
      // The page is the number of cells from the largest top-left to the end, so the thumb stops
      // where the view does. Example: 100 rows, 1 fixed, largest top row 80 give nMax 98 and nPage
      // 20. The top thumb position, 98 - 20 + 1 = 79, is TopRow 80 minus the fixed row.
      si.nPage = static_cast<UINT>(ColCount() - maxTL.X);
      si.nPos = LeftCol() - FixedCols();
      SetScrollInfo(Handle(), SB_HORZ, si, true);
    }
    if (FScrollBars == ssVertical || FScrollBars == ssBoth) {
      si.nMax = RowCount() - FixedRows() - 1;
      si.nPage = static_cast<UINT>(RowCount() - maxTL.Y);
      si.nPos = TopRow() - FixedRows();
      SetScrollInfo(Handle(), SB_VERT, si, true);
    }
    if (ClientWidth() == w && ClientHeight() == h) break;
  }
  Geo();
  TGridCoord old = FGeometry.TopLeft();
  // A final clamp for the size that settled. Any resulting move goes through the usual
  // notification.
  if (FGeometry.SetTopLeft(old.X, old.Y)) TopLeftMoved(old);
}

void TCustomGrid::UpdateScrollPos() {
  if (!HandleAllocated() || FScrollBars == ssNone) return;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
    SetScrollPos(Handle(), SB_HORZ, LeftCol() - FixedCols(), true);
  if (FScrollBars == ssVertical || FScrollBars == ssBoth)
    SetScrollPos(Handle(), SB_VERT, TopRow() - FixedRows(), true);
}

void TCustomGrid::ModifyScrollBar(int bar, int code, int pos) {
  Geo();
  bool horz = bar == SB_HORZ;
  // Bar positions count from the first scrollable cell: position 0 is FixedCols or FixedRows.
  int first = horz ? LeftCol() : TopRow();
  int fixed = horz ? FixedCols() : FixedRows();
  int page = horz ? VisibleColCount() : VisibleRowCount();
  TGridCoord maxTL = FGeometry.MaxTopLeft();
  int last = horz ? maxTL.X : maxTL.Y;
  int target = first;
  switch (code) {
    case SB_LINEUP:
      target = first - 1;
      break;
    case SB_LINEDOWN:
      target = first + 1;
      break;
    case SB_PAGEUP:
      target = first - page;
      break;
    case SB_PAGEDOWN:
      target = first + page;
      break;
    case SB_THUMBTRACK:
      // Dragging the thumb scrolls live only with goThumbTracking; otherwise the view moves when
      // the thumb is released.
      if (!Options().Contains(goThumbTracking)) return;
      target = fixed + pos;
      break;
    case SB_THUMBPOSITION:
      target = fixed + pos;
      break;
    case SB_TOP:
      target = fixed;
      break;
    case SB_BOTTOM:
      target = last;
      break;
    default:
      return;
  }
  if (horz)
    MoveTopLeft(target, TopRow());
  else
    MoveTopLeft(LeftCol(), target);
  // Sets the bar again even when nothing moved, so the thumb snaps to the clamped position.
  UpdateScrollPos();
}

void TCustomGrid::WMHScroll(TMessage& Message) {
  TScrollInfo si;
  si.fMask = SIF_TRACKPOS;
  GetScrollInfo(Handle(), SB_HORZ, si);
  // The 32-bit track position is taken from the bar, as in the vertical case.
  ModifyScrollBar(SB_HORZ, LoWord(Message.WParam), si.nTrackPos);
}

void TCustomGrid::WMVScroll(TMessage& Message) {
  // The thumb position travels in the message's 16 bits; the bar keeps it whole.
  TScrollInfo si;
  si.fMask = SIF_TRACKPOS;
  GetScrollInfo(Handle(), SB_VERT, si);
  ModifyScrollBar(SB_VERT, LoWord(Message.WParam), si.nTrackPos);
}

bool TCustomGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  // The grid scrolls three rows only when the base handler does not take the wheel. It always
  // reports the wheel as handled.
  if (TCustomControl::DoMouseWheelDown(Shift, MousePos)) return true;
  MoveTopLeft(LeftCol(), TopRow() + 3);
  return true;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (TCustomControl::DoMouseWheelUp(Shift, MousePos)) return true;
  MoveTopLeft(LeftCol(), TopRow() - 3);
  return true;
}

void TCustomGrid::Resize() {
  Geo();
  // The ranges and the editor's place are recomputed for the new size before the resize event.
  UpdateScrollRange();
  UpdateEdit();
  TCustomControl::Resize();
}

// ---- Moving columns and rows -----------------------------------------------------------------------------

void TCustomGrid::MoveColumn(int FromIndex, int ToIndex) {
  if (FromIndex == ToIndex) return;
  bool editing = FEditorMode;
  // The editor is closed first, so its text goes to the cell at the old index before the cells
  // move.
  if (editing) HideEditor();
  FGeometry.MoveColumn(FromIndex, ToIndex);
  // The hook lets a descendant move its own data to match.
  ColumnMoved(FromIndex, ToIndex);
  Invalidate();
  // The editor is reopened only when it has to stay visible.
  if (editing && Options().Contains(goAlwaysShowEditor)) ShowEditor();
}

void TCustomGrid::MoveRow(int FromIndex, int ToIndex) {
  if (FromIndex == ToIndex) return;
  bool editing = FEditorMode;
  if (editing) HideEditor();
  FGeometry.MoveRow(FromIndex, ToIndex);
  RowMoved(FromIndex, ToIndex);
  Invalidate();
  if (editing && Options().Contains(goAlwaysShowEditor)) ShowEditor();
}

// ---- Editor hosting
// ----------------------------------------------------------------------------------------

void TCustomGrid::SetEditorMode(bool value) {
  if (value == FEditorMode) return;
  if (value) {
    ShowEditor();
    // Opened through the property, the editor shows its text not selected.
    if (FEditorMode && FInplaceEdit) FInplaceEdit->Deselect();
  } else if (!Options().Contains(goAlwaysShowEditor)) {
    HideEditor();
  }
}

void TCustomGrid::ShowEditor() {
  // CanEditShow requires FEditorMode, so the mode is set first and taken back if the editor may
  // not show.
  FEditorMode = true;
  if (!CanEditShow()) {
    FEditorMode = false;
    return;
  }
  UpdateEdit();
}

void TCustomGrid::HideEditor() {
  // With no visible editor, only the mode is cleared and no text is written.
  if (!FInplaceEdit || !FInplaceEdit->Visible()) {
    FEditorMode = false;
    return;
  }
  // Leaving the editor validates it (a masked edit refuses half-filled text): before anything
  // changes, so that a refusal keeps the editor open on its cell.
  FInplaceEdit->ValidateEdit();
  FEditorMode = false;
  UpdateText();
  // Shown again, the editor reads its cell afresh.
  FEditCell = {-1, -1};
  FInplaceEdit->HideEdit();
  // The cell is repainted now that the editor no longer covers it.
  InvalidateCell(Col(), Row());
}

void TCustomGrid::ShowEditorChar(char Ch) {
  ShowEditor();
  if (!FEditorMode || !FInplaceEdit || !FInplaceEdit->Visible()) return;
  // Selecting all makes the forwarded character replace the text.
  FInplaceEdit->SelectAll();
  FInplaceEdit->Perform(WM_CHAR, static_cast<unsigned char>(Ch), 0);
}

void TCustomGrid::InvalidateEditor() {
  // Forgets the loaded cell, so UpdateEdit reads the contents again.
  FEditCell = {-1, -1};
  UpdateEdit();
}

void TCustomGrid::UpdateText() {
  // Skips when no cell is loaded or the editor is in the middle of an update.
  if (!FInplaceEdit || FEditCell.X < 0 || FInplaceEdit->Updating()) return;
  SetEditText(FEditCell.X, FEditCell.Y, FInplaceEdit->Text());
}

void TCustomGrid::UpdateEdit() {
  if (!FEditorMode) return;
  // The editor may not show: its text is saved and it is hidden, but editor mode stays on, so it
  // can come back.
  if (!CanEditShow()) {
    if (FInplaceEdit && FInplaceEdit->Visible()) {
      UpdateText();
      FInplaceEdit->HideEdit();
    }
    return;
  }
  if (!FInplaceEdit) {
    // The editor is created when it is first shown and owned as a child window.
    FInplaceEdit = CreateEditor();
    FInplaceEdit->SetGrid(this);
    FInplaceEdit->SetParent(this);
  }
  TGridCoord cur = FGeometry.Current();
  bool newCell = !(cur == FEditCell);
  if (newCell) {
    FEditCell = cur;
    FInplaceEdit->UpdateContents();
    // The loaded text is kept, so Escape can return to it.
    FEditOriginal = FInplaceEdit->Text();
  }
  TRect r = CellRect(cur.X, cur.Y);
  if (IsRectEmpty(r)) {
    // Scrolled out of view: the editor waits outside the client area, keeping the focus.
    TRect park = FInplaceEdit->BoundsRect();
    FInplaceEdit->UpdateLoc(Bounds(-park.Width() - 100, -park.Height() - 100, park.Width(), park.Height()));
  } else {
    FInplaceEdit->Move(r);
  }
  // A newly loaded cell starts with all its text selected.
  if (newCell) FInplaceEdit->SelectAll();
}
