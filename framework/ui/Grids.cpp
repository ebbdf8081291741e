// The grid control: painting, keys, mouse tracking, scroll bars and the in-place editor's
// hosting, over the widget-free TGridGeometry.
#include "framework/ui/Grids.h"

#include <algorithm>

#include "framework/base/Format.h"

#include "framework/ui/Forms.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"

namespace {

constexpr std::uintptr_t kScrollTimer = 1;
constexpr UINT kScrollInterval = 60;

bool LinesOn(TGridOptions o, TGridOption fixedLine, TGridOption line) { return o.Contains(fixedLine) || o.Contains(line); }

}  // namespace

// ---- TCustomGrid: construction and properties ---------------------------------------------------------

TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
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
  DestroyHandle();
}

const TGridGeometry& TCustomGrid::Geo() const {
  FGeometry.SetClientSize(ClientWidth(), ClientHeight());
  return FGeometry;
}

void TCustomGrid::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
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
  if (cols == oldCols && rows == oldRows) return;
  Geo();
  if (cols != oldCols) FGeometry.SetColCount(cols);
  if (rows != oldRows) FGeometry.SetRowCount(rows);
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
  FGeometry.SetDefaultColWidth(value);
  ColWidthsChanged();
}

void TCustomGrid::SetDefaultRowHeight(int value) {
  FGeometry.SetDefaultRowHeight(value);
  RowHeightsChanged();
}

void TCustomGrid::SetColWidths(int index, int value) {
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
  FGeometry.SetOptions(value);
  if (old == Options()) return;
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

bool TCustomGrid::BeginColumnDrag(int&, int&, TPoint) { return true; }
bool TCustomGrid::EndColumnDrag(int&, int&, TPoint) { return true; }
bool TCustomGrid::BeginRowDrag(int&, int&, TPoint) { return true; }
bool TCustomGrid::EndRowDrag(int&, int&, TPoint) { return true; }
bool TCustomGrid::CanGridAcceptKey(Word, TShiftState) { return true; }

TInplaceEdit* TCustomGrid::CreateEditor() { return new TInplaceEdit(this); }

bool TCustomGrid::CanEditShow() {
  TGridOptions o = Options();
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
  return Focused() || (FInplaceEdit && FInplaceEdit->HandleAllocated() && FInplaceEdit->Focused());
}

// ---- Invalidation ------------------------------------------------------------------------------------------

void TCustomGrid::InvalidateRect(const TGridRect& ARect) {
  if (!HandleAllocated()) return;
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
  TRect r = FGeometry.State() == gsRowSizing ? Rect(0, pos - 2, ClientWidth(), pos + 3)
                                             : Rect(pos - 2, 0, pos + 3, ClientHeight());
  ::InvalidateRect(Handle(), &r, false);
}

// ---- Painting ------------------------------------------------------------------------------------------------

void TCustomGrid::Paint() {
  TCanvas* c = Canvas();
  c->SetFont(Font());
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TRect clip = c->ClipRect();
  PaintLines(info);
  const TGridAxisDrawInfo& h = info.Horz;
  const TGridAxisDrawInfo& v = info.Vert;
  PaintCells(info, 0, 0, 0, 0, h.FixedBoundary, v.FixedBoundary, FFixedColor, {gdFixed}, clip);
  PaintCells(info, h.FirstGridCell, 0, h.FixedBoundary, 0, h.GridBoundary, v.FixedBoundary, FFixedColor, {gdFixed},
             clip);
  PaintCells(info, 0, v.FirstGridCell, 0, v.FixedBoundary, h.FixedBoundary, v.GridBoundary, FFixedColor, {gdFixed},
             clip);
  PaintCells(info, h.FirstGridCell, v.FirstGridCell, h.FixedBoundary, v.FixedBoundary, h.GridBoundary,
             v.GridBoundary, Color(), {}, clip);
  // What no cell covers.
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  int cw = ClientWidth(), ch = ClientHeight();
  if (h.GridBoundary < cw) c->FillRect(Rect(h.GridBoundary, 0, cw, v.GridBoundary));
  if (v.GridBoundary < ch) c->FillRect(Rect(0, v.GridBoundary, cw, ch));
  DrawTrackingMarks(info);
}

void TCustomGrid::PaintLines(const TGridDrawInfo& info) {
  const TGridAxisDrawInfo& h = info.Horz;
  const TGridAxisDrawInfo& v = info.Vert;
  if (h.EffectiveLineWidth <= 0 && v.EffectiveLineWidth <= 0) return;
  TCanvas* c = Canvas();
  TGridOptions o = Options();
  TColor fixedLine = clBlack;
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
      if (a.Span(i) > 0) fn(pos + std::max(0, a.GetExtent(i)), true);
      pos += a.Span(i);
    }
    pos = a.FixedBoundary;
    for (int i = a.FirstGridCell; i < a.GridCellCount && pos < a.GridBoundary; ++i) {
      if (a.Span(i) > 0) fn(pos + std::max(0, a.GetExtent(i)), false);
      pos += a.Span(i);
    }
  };
  int hl = h.EffectiveLineWidth, vl = v.EffectiveLineWidth;
  if (hl > 0) {
    walk(h, [&](int x, bool fixedCol) {
      // Within the fixed rows the line is a fixed line; below, a data line unless the column is fixed.
      fill(Rect(x, 0, x + hl, v.FixedBoundary),
           o.Contains(goFixedVertLine) ? fixedLine : FFixedColor);
      if (fixedCol)
        fill(Rect(x, v.FixedBoundary, x + hl, v.GridBoundary), o.Contains(goFixedVertLine) ? fixedLine : FFixedColor);
      else
        fill(Rect(x, v.FixedBoundary, x + hl, v.GridBoundary), o.Contains(goVertLine) ? dataLine : Color());
    });
  }
  if (vl > 0) {
    walk(v, [&](int y, bool fixedRow) {
      fill(Rect(0, y, h.FixedBoundary, y + vl), o.Contains(goFixedHorzLine) ? fixedLine : FFixedColor);
      if (fixedRow)
        fill(Rect(h.FixedBoundary, y, h.GridBoundary, y + vl), o.Contains(goFixedHorzLine) ? fixedLine : FFixedColor);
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
  bool editorShown = FEditorMode && FInplaceEdit && FInplaceEdit->Visible() &&
                     !FComponentState.Contains(csDesigning);
  bool fixedArea = state.Contains(gdFixed);
  int y = y0;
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
          if (!fixedArea && col >= FixedCols() && row >= FixedRows() && sel.Contains(col, row)) s << gdSelected;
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
            DrawCell(col, row, where, s);
            if (FDefaultDrawing && fixedArea && Ctl3D() && LinesOn(o, goFixedVertLine, goFixedHorzLine)) {
              TRect edge = where;
              DrawEdge(c->Handle(), edge, BDR_RAISEDINNER, BF_BOTTOMRIGHT);
              edge = where;
              DrawEdge(c->Handle(), edge, BDR_RAISEDINNER, BF_TOPLEFT);
            }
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
    for (int i = 0; i < (state == gsColSizing ? ClientHeight() : ClientWidth()); i += 2)
      c->FillRect(state == gsColSizing ? Rect(pos, i, pos + 1, i + 1) : Rect(i, pos, i + 1, pos + 1));
  } else if (state == gsColMoving || state == gsRowMoving) {
    int target = FGeometry.MovePos(), from = FGeometry.MoveIndex();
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
  ACol = std::clamp(ACol, FixedCols(), ColCount() - 1);
  ARow = std::clamp(ARow, FixedRows(), RowCount() - 1);
  TGridCoord old = FGeometry.Current();
  bool moved = ACol != old.X || ARow != old.Y;
  if (moved && (!IsSelectableColumn(ACol) || !SelectCell(ACol, ARow))) return;
  TGridRect oldSel = Selection();
  if (moved && FEditorMode && !Options().Contains(goAlwaysShowEditor)) HideEditor();
  FGeometry.SetCurrent(ACol, ARow, MoveAnchor);
  InvalidateRect(oldSel);
  InvalidateRect(Selection());
  InvalidateCell(old.X, old.Y);
  InvalidateCell(ACol, ARow);
  if (Show) {
    TGridCoord tl = FGeometry.TopLeftShowing(ACol, ARow);
    MoveTopLeft(tl.X, tl.Y);
  }
  if (moved) {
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
  if (FGeometry.SetTopLeft(ALeft, ATop)) TopLeftMoved(old);
}

void TCustomGrid::TopLeftMoved(TGridCoord old) {
  TGridCoord now = FGeometry.TopLeft();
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
    FGeometry.SetTopLeft(LeftCol(), TopRow());
    TScrollInfo si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) {
      si.nMax = ColCount() - FixedCols() - 1;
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
  if (FGeometry.SetTopLeft(old.X, old.Y)) TopLeftMoved(old);
}

void TCustomGrid::UpdateScrollPos() {
  if (!HandleAllocated() || FScrollBars == ssNone) return;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) SetScrollPos(Handle(), SB_HORZ, LeftCol() - FixedCols(), true);
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) SetScrollPos(Handle(), SB_VERT, TopRow() - FixedRows(), true);
}

void TCustomGrid::ModifyScrollBar(int bar, int code, int pos) {
  Geo();
  bool horz = bar == SB_HORZ;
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
  UpdateScrollPos();
}

void TCustomGrid::WMHScroll(TMessage& Message) {
  TScrollInfo si;
  si.fMask = SIF_TRACKPOS;
  GetScrollInfo(Handle(), SB_HORZ, si);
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
  UpdateScrollRange();
  UpdateEdit();
  TCustomControl::Resize();
}

// ---- Moving columns and rows -----------------------------------------------------------------------------

void TCustomGrid::MoveColumn(int FromIndex, int ToIndex) {
  if (FromIndex == ToIndex) return;
  bool editing = FEditorMode;
  if (editing) HideEditor();
  FGeometry.MoveColumn(FromIndex, ToIndex);
  ColumnMoved(FromIndex, ToIndex);
  Invalidate();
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

// ---- Editor hosting ----------------------------------------------------------------------------------------

void TCustomGrid::SetEditorMode(bool value) {
  if (value == FEditorMode) return;
  if (value) {
    ShowEditor();
    if (FEditorMode && FInplaceEdit) FInplaceEdit->Deselect();
  } else if (!Options().Contains(goAlwaysShowEditor)) {
    HideEditor();
  }
}

void TCustomGrid::ShowEditor() {
  FEditorMode = true;
  if (!CanEditShow()) {
    FEditorMode = false;
    return;
  }
  UpdateEdit();
}

void TCustomGrid::HideEditor() {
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
  InvalidateCell(Col(), Row());
}

void TCustomGrid::ShowEditorChar(char Ch) {
  ShowEditor();
  if (!FEditorMode || !FInplaceEdit || !FInplaceEdit->Visible()) return;
  FInplaceEdit->SelectAll();
  FInplaceEdit->Perform(WM_CHAR, static_cast<unsigned char>(Ch), 0);
}

void TCustomGrid::InvalidateEditor() {
  FEditCell = {-1, -1};
  UpdateEdit();
}

void TCustomGrid::UpdateText() {
  if (!FInplaceEdit || FEditCell.X < 0 || FInplaceEdit->Updating()) return;
  SetEditText(FEditCell.X, FEditCell.Y, FInplaceEdit->Text());
}

void TCustomGrid::UpdateEdit() {
  if (!FEditorMode) return;
  if (!CanEditShow()) {
    if (FInplaceEdit && FInplaceEdit->Visible()) {
      UpdateText();
      FInplaceEdit->HideEdit();
    }
    return;
  }
  if (!FInplaceEdit) {
    FInplaceEdit = CreateEditor();
    FInplaceEdit->SetGrid(this);
    FInplaceEdit->SetParent(this);
  }
  TGridCoord cur = FGeometry.Current();
  bool newCell = !(cur == FEditCell);
  if (newCell) {
    FEditCell = cur;
    FInplaceEdit->UpdateContents();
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
  if (newCell) FInplaceEdit->SelectAll();
}

// ---- Keys ----------------------------------------------------------------------------------------------------

int TCustomGrid::StepColumn(int col, int direction) const {
  for (int c = col + direction; c >= FixedCols() && c < ColCount(); c += direction)
    if (ColWidths(c) > 0 && const_cast<TCustomGrid*>(this)->IsSelectableColumn(c)) return c;
  return col;
}

bool TCustomGrid::TabStep(bool forward, TGridCoord& cell) {
  int cols = ColCount(), fixed = FixedCols();
  int c = cell.X, r = cell.Y;
  int span = (cols - fixed) * (RowCount() - FixedRows());
  for (int i = 0; i < span; ++i) {
    c += forward ? 1 : -1;
    if (c >= cols) {
      c = fixed;
      if (++r >= RowCount()) return false;
    } else if (c < fixed) {
      c = cols - 1;
      if (--r < FixedRows()) return false;
    }
    if (c == cell.X && r == cell.Y) return false;
    if (TabStops(c) && ColWidths(c) > 0 && IsSelectableColumn(c)) {
      cell = {c, r};
      return true;
    }
  }
  return false;
}

void TCustomGrid::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  if (Key == 0 || !CanGridAcceptKey(Key, Shift)) return;
  Geo();
  TGridOptions o = Options();
  bool rowSelect = o.Contains(goRowSelect);
  bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
  TGridCoord cur = FGeometry.Current();
  TGridCoord tl = FGeometry.TopLeft();
  TGridCoord target = cur, newTL = tl;
  bool select = shift && o.Contains(goRangeSelect);
  TGridDrawInfo info;
  CalcDrawInfo(info);
  int page = std::max(1, info.Vert.LastFullVisibleCell - tl.Y + 1);
  if (ctrl) {
    switch (Key) {
      case VK_UP:
        newTL.Y--;
        break;
      case VK_DOWN:
        newTL.Y++;
        break;
      case VK_LEFT:
        if (rowSelect)
          newTL.X--;
        else
          target.X = tl.X;
        break;
      case VK_RIGHT:
        if (rowSelect)
          newTL.X++;
        else
          target.X = std::max(tl.X, info.Horz.LastFullVisibleCell);
        break;
      case VK_PRIOR:
        target.Y = tl.Y;
        break;
      case VK_NEXT:
        target.Y = std::max(tl.Y, info.Vert.LastFullVisibleCell);
        break;
      case VK_HOME:
        target = {FixedCols(), FixedRows()};
        break;
      case VK_END:
        target = {ColCount() - 1, RowCount() - 1};
        break;
      default:
        return;
    }
  } else {
    switch (Key) {
      case VK_UP:
        target.Y--;
        break;
      case VK_DOWN:
        target.Y++;
        break;
      case VK_LEFT:
        if (rowSelect)
          newTL.X--;
        else
          target.X = StepColumn(cur.X, -1);
        break;
      case VK_RIGHT:
        if (rowSelect)
          newTL.X++;
        else
          target.X = StepColumn(cur.X, 1);
        break;
      case VK_NEXT:
        target.Y += page;
        newTL.Y += page;
        break;
      case VK_PRIOR:
        target.Y -= page;
        newTL.Y -= page;
        break;
      case VK_HOME:
        if (rowSelect)
          target.Y = FixedRows();
        else
          target.X = StepColumn(FixedCols() - 1, 1);
        break;
      case VK_END:
        if (rowSelect)
          target.Y = RowCount() - 1;
        else
          target.X = StepColumn(ColCount(), -1);
        break;
      case VK_TAB:
        if (!o.Contains(goTabs) || Shift.Contains(ssAlt)) return;
        if (!TabStep(!shift, target)) {
          Key = 0;
          return;
        }
        select = false;
        break;
      case VK_F2:
        if (!o.Contains(goEditing)) return;
        SetEditorMode(true);
        if (FEditorMode && FInplaceEdit) FInplaceEdit->Deselect();
        Key = 0;
        return;
      case VK_ESCAPE:
        if (!FEditorMode) return;
        // Back to the text the cell had when the editor opened.
        if (FInplaceEdit && FInplaceEdit->Text() != FEditOriginal) {
          FInplaceEdit->Reset();
          if (FInplaceEdit->Text() != FEditOriginal) {
            ++FInplaceEdit->FUpdating;
            FInplaceEdit->SetText(FEditOriginal);
            --FInplaceEdit->FUpdating;
          }
          UpdateText();
        }
        if (!o.Contains(goAlwaysShowEditor)) HideEditor();
        Key = 0;
        return;
      default:
        return;
    }
  }
  Key = 0;
  if (!(newTL == tl)) MoveTopLeft(newTL.X, newTL.Y);
  target.X = std::clamp(target.X, FixedCols(), ColCount() - 1);
  target.Y = std::clamp(target.Y, FixedRows(), RowCount() - 1);
  if (!(target == cur)) MoveColRow(target.X, target.Y, !select, true);
}

void TCustomGrid::KeyPress(char& Key) {
  TCustomControl::KeyPress(Key);
  if (Key == 0 || !Options().Contains(goEditing)) return;
  if (Key == '\r') {
    if (!FEditorMode) {
      ShowEditor();
      if (FEditorMode && FInplaceEdit) FInplaceEdit->SelectAll();
    } else if (!Options().Contains(goAlwaysShowEditor)) {
      HideEditor();
    } else if (FInplaceEdit) {
      UpdateText();
      FInplaceEdit->SelectAll();
    }
    Key = 0;
  } else if (Key == 27) {
    Key = 0;
  } else if (static_cast<unsigned char>(Key) >= 32 && !FEditorMode) {
    ShowEditorChar(Key);
    Key = 0;
  }
}

// ---- Mouse -------------------------------------------------------------------------------------------------------

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!FComponentState.Contains(csDesigning) && CanFocus() && !Focused()) {
    SetFocus();
    if (!IsActiveControl()) return;  // something refused the focus
  }
  if (Button == mbLeft) {
    Geo();
    TGridDrawInfo info;
    CalcDrawInfo(info);
    TGridSizingHit hit;
    CalcSizingState(X, Y, hit, info);
    FMousePos = FPressPos = {X, Y};
    if (hit.State == gsColSizing || hit.State == gsRowSizing) {
      if (FEditorMode) HideEditor();
      FGeometry.BeginSizing(hit);
      InvalidateSizingLine(hit.Pos);
    } else {
      TGridCoord cell = FGeometry.MouseCoord(X, Y);
      TGridOptions o = Options();
      if (cell.X >= 0) {
        if (o.Contains(goColMoving) && cell.Y < FixedRows() && cell.X >= FixedCols()) {
          int origin = cell.X, dest = cell.X;
          if (BeginColumnDrag(origin, dest, {X, Y})) {
            if (FEditorMode) HideEditor();
            FGeometry.BeginMoving(gsColMoving, origin);
            FGeometry.SetMovePos(dest);
            SetTimer(Handle(), kScrollTimer, kScrollInterval);
            FTimerOn = true;
          }
        } else if (o.Contains(goRowMoving) && cell.X < FixedCols() && cell.Y >= FixedRows()) {
          int origin = cell.Y, dest = cell.Y;
          if (BeginRowDrag(origin, dest, {X, Y})) {
            if (FEditorMode) HideEditor();
            FGeometry.BeginMoving(gsRowMoving, origin);
            FGeometry.SetMovePos(dest);
            SetTimer(Handle(), kScrollTimer, kScrollInterval);
            FTimerOn = true;
          }
        } else if (cell.X >= FixedCols() && cell.Y >= FixedRows()) {
          bool wasCurrent = cell == FGeometry.Current();
          bool extend = Shift.Contains(ssShift) && o.Contains(goRangeSelect);
          MoveColRow(cell.X, cell.Y, !extend, true);
          if (o.Contains(goEditing) && wasCurrent && !extend) {
            ShowEditor();
          } else if (o.Contains(goRangeSelect) && !o.Contains(goRowSelect)) {
            FGeometry.BeginSelecting();
            SetTimer(Handle(), kScrollTimer, kScrollInterval);
            FTimerOn = true;
          }
        }
      }
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomGrid::ExtendToPoint(int X, int Y) {
  TGridCoord cell = Geo().MouseCoord(X, Y);
  if (cell.X < FixedCols() || cell.Y < FixedRows()) return;
  TGridCoord cur = FGeometry.Current();
  if (!(cell == cur)) MoveColRow(cell.X, cell.Y, false, true);
}

void TCustomGrid::MouseMove(TShiftState Shift, int X, int Y) {
  FMousePos = {X, Y};
  switch (FGeometry.State()) {
    case gsColSizing:
    case gsRowSizing: {
      int pos = FGeometry.TrackSizing(X, Y);
      if (pos != FGeometry.SizingPos()) {
        InvalidateSizingLine(FGeometry.SizingPos());
        FGeometry.SetSizingPos(pos);
        InvalidateSizingLine(pos);
      }
      break;
    }
    case gsColMoving:
    case gsRowMoving: {
      int target = Geo().TrackMoving(X, Y);
      if (target != FGeometry.MovePos()) {
        FGeometry.SetMovePos(target);
        Invalidate();
      }
      break;
    }
    case gsSelecting:
      ExtendToPoint(X, Y);
      break;
    default:
      break;
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGridState state = FGeometry.State();
  if (FTimerOn) {
    KillTimer(Handle(), kScrollTimer);
    FTimerOn = false;
  }
  switch (state) {
    case gsColSizing:
    case gsRowSizing: {
      InvalidateSizingLine(FGeometry.SizingPos());
      int index = -1, extent = 0;
      if (Geo().State() != gsNormal && FGeometry.EndSizing(X, Y, index, extent)) {
        if (state == gsColSizing)
          SetColWidths(index, extent);
        else
          SetRowHeights(index, extent);
      }
      break;
    }
    case gsColMoving:
    case gsRowMoving: {
      int from = -1, to = -1;
      Geo();
      bool changed = FGeometry.EndMoving(X, Y, from, to);
      Invalidate();
      if (changed) {
        if (state == gsColMoving) {
          if (EndColumnDrag(from, to, {X, Y})) MoveColumn(from, to);
        } else {
          if (EndRowDrag(from, to, {X, Y})) MoveRow(from, to);
        }
      }
      break;
    }
    case gsSelecting:
      ExtendToPoint(X, Y);
      FGeometry.CancelTracking();
      break;
    default:
      break;
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCustomGrid::TimedScroll(TGridScrollDirections Direction) {
  Geo();
  TGridCoord tl = FGeometry.TopLeft();
  TGridCoord to = tl;
  if (Direction.Contains(sdLeft)) to.X--;
  if (Direction.Contains(sdRight)) to.X++;
  if (Direction.Contains(sdUp)) to.Y--;
  if (Direction.Contains(sdDown)) to.Y++;
  MoveTopLeft(to.X, to.Y);
  TGridDrawInfo info;
  CalcDrawInfo(info);
  switch (FGeometry.State()) {
    case gsSelecting: {
      TGridCoord cur = FGeometry.Current();
      if (Direction.Contains(sdLeft)) cur.X = LeftCol();
      if (Direction.Contains(sdRight)) cur.X = info.Horz.LastFullVisibleCell;
      if (Direction.Contains(sdUp)) cur.Y = TopRow();
      if (Direction.Contains(sdDown)) cur.Y = info.Vert.LastFullVisibleCell;
      MoveColRow(cur.X, cur.Y, false, false);
      break;
    }
    case gsColMoving:
    case gsRowMoving:
      FGeometry.SetMovePos(FGeometry.TrackMoving(FMousePos.X, FMousePos.Y));
      Invalidate();
      break;
    default:
      break;
  }
}

void TCustomGrid::WMTimer(TMessage& Message) {
  TGridState state = FGeometry.State();
  if (Message.WParam != kScrollTimer ||
      (state != gsSelecting && state != gsColMoving && state != gsRowMoving)) {
    TCustomControl::Dispatch(Message);
    return;
  }
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TGridScrollDirections dirs;
  bool horz = state != gsRowMoving, vert = state != gsColMoving;
  if (horz && FMousePos.X < info.Horz.FixedBoundary) dirs << sdLeft;
  if (horz && FMousePos.X >= info.Horz.GridBoundary && FMousePos.X >= info.Horz.FullVisBoundary - 1 &&
      info.Horz.LastFullVisibleCell < ColCount() - 1)
    dirs << sdRight;
  if (vert && FMousePos.Y < info.Vert.FixedBoundary) dirs << sdUp;
  if (vert && FMousePos.Y >= info.Vert.GridBoundary && info.Vert.LastFullVisibleCell < RowCount() - 1) dirs << sdDown;
  if (!dirs.Empty()) TimedScroll(dirs);
}

void TCustomGrid::CancelMode() {
  if (FTimerOn && HandleAllocated()) KillTimer(Handle(), kScrollTimer);
  FTimerOn = false;
  if (FGeometry.State() != gsNormal) {
    FGeometry.CancelTracking();
    Invalidate();
  }
}

void TCustomGrid::DoExit() {
  TCustomControl::DoExit();
  if (Options().Contains(goAlwaysShowEditor)) return;
  // A focused editor is hidden once the focus has left it (WM_KILLFOCUS): hiding it now would
  // move the focus while the form is moving it.
  if (FInplaceEdit && FInplaceEdit->HandleAllocated() && FInplaceEdit->Focused()) {
    UpdateText();
    FEditorMode = false;
  } else {
    HideEditor();
  }
}

void TCustomGrid::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE: {
      unsigned code = DLGC_WANTARROWS;
      if (Options().Contains(goTabs)) code |= DLGC_WANTTAB;
      if (Options().Contains(goEditing)) code |= DLGC_WANTCHARS;
      Message.Result = code;
      return;
    }
    case WM_HSCROLL:
      if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) WMHScroll(Message);
      return;
    case WM_VSCROLL:
      if (FScrollBars == ssVertical || FScrollBars == ssBoth) WMVScroll(Message);
      return;
    case WM_TIMER:
      WMTimer(Message);
      return;
    case WM_CREATE:
      // The window stands in its place now: the bars can be worked out.
      TCustomControl::Dispatch(Message);
      UpdateScrollRange();
      return;
    case WM_SETFOCUS:
      TCustomControl::Dispatch(Message);
      if (FEditorMode) UpdateEdit();
      InvalidateRect(Selection());
      InvalidateCell(Col(), Row());
      return;
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(Message);
      InvalidateRect(Selection());
      InvalidateCell(Col(), Row());
      return;
    case WM_CANCELMODE:
      CancelMode();
      break;
    case CM_CANCELMODE:
      if (LParamToPtr<TControl>(Message.LParam) != this) CancelMode();
      break;
    case WM_CAPTURECHANGED:
      // Lost while the button is still held (a modal box took the mouse): the tracking ends.
      // A release lets the capture go first, with the button up: that is no loss.
      if (FGeometry.State() != gsNormal && GetCaptureControl() != this && GetKeyState(VK_LBUTTON) < 0)
        CancelMode();
      break;
    case WM_SETCURSOR:
      if (LoWord(Message.LParam) == HTCLIENT) {
        TGridState state = FGeometry.State();
        if (state == gsNormal) {
          TPoint p;
          GetCursorPos(p);
          p = ScreenToClient(p);
          TGridDrawInfo info;
          CalcDrawInfo(info);
          TGridSizingHit hit;
          CalcSizingState(p.X, p.Y, hit, info);
          state = hit.State;
        }
        if (state == gsColSizing || state == gsRowSizing) {
          ::SetCursor(LoadCursor(nullptr, state == gsColSizing ? IDC_SIZEWE : IDC_SIZENS));
          Message.Result = 1;
          return;
        }
      }
      break;
    case CM_FONTCHANGED:
    case CM_COLORCHANGED:
      TCustomControl::Dispatch(Message);
      Invalidate();
      if (FEditorMode) InvalidateEditor();
      return;
  }
  TCustomControl::Dispatch(Message);
}

// ---- TInplaceEdit --------------------------------------------------------------------------------------------

TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
  FGrid = dynamic_cast<TCustomGrid*>(AOwner);
  SetAutoSize(false);
  SetParentCtl3D(false);
  SetCtl3D(false);
  SetTabStop(false);
  SetBorderStyle(bsNone);
  SetVisible(false);
  SetAutoSelect(false);
}

TInplaceEdit::~TInplaceEdit() {
  if (FGrid && FGrid->FInplaceEdit == this) FGrid->FInplaceEdit = nullptr;
}

void TInplaceEdit::CreateParams(TCreateParams& Params) {
  TCustomMaskEdit::CreateParams(Params);
  Params.Style &= ~static_cast<unsigned>(WS_BORDER);
  Params.ExStyle &= ~static_cast<unsigned>(WS_EX_CLIENTEDGE);
  if (FWordWrap) Params.Style = (Params.Style | ES_MULTILINE) & ~static_cast<unsigned>(ES_AUTOHSCROLL);
}

void TInplaceEdit::DestroyWnd() {
  // The window goes (a change of style makes it again): keep its text and modified state.
  if (HandleAllocated()) {
    FModifiedKept = Modified();
    FText = EditText();
  }
  TCustomMaskEdit::DestroyWnd();
}

void TInplaceEdit::SetWordWrap(bool value) {
  if (value == FWordWrap) return;
  FWordWrap = value;
  RecreateWnd();
}

void TInplaceEdit::UpdateContents() {
  if (!FGrid) return;
  ++FUpdating;
  try {
    int col = FGrid->Col(), row = FGrid->Row();
    SetText("");
    SetEditMask(FGrid->GetEditMask(col, row));
    SetMaxLength(FGrid->GetEditLimit());
    SetText(FGrid->GetEditText(col, row));
  } catch (...) {
    --FUpdating;
    throw;
  }
  --FUpdating;
}

void TInplaceEdit::BoundsChanged() {
  if (!HandleAllocated()) return;
  TRect r = Rect(2, 0, std::max(2, Width() - 2), Height());
  Perform(EM_SETRECTNP, 0, PtrToLParam(&r));
}

void TInplaceEdit::UpdateLoc(const TRect& r) {
  bool moved = !(BoundsRect() == r);
  SetBounds(r.Left, r.Top, r.Width(), r.Height());
  if (moved) BoundsChanged();
}

void TInplaceEdit::Move(const TRect& r) {
  UpdateLoc(r);
  if (!Visible()) {
    Show();
    BoundsChanged();
  }
  if (FGrid && FGrid->Focused() && CanFocus()) SetFocus();
  Invalidate();
}

void TInplaceEdit::HideEdit() {
  if (!Visible()) return;
  if (HandleAllocated() && Focused() && FGrid && FGrid->CanFocus()) FGrid->SetFocus();
  SetVisible(false);
}

void TInplaceEdit::Deselect() {
  int end = static_cast<int>(EditText().size());
  SetSelStart(end);
}

void TInplaceEdit::SendToGridKeyDown(Word& Key, TShiftState Shift) {
  if (FGrid) FGrid->KeyDown(Key, Shift);
  Key = 0;
}

bool TInplaceEdit::EditCanModify() { return FGrid ? FGrid->CanEditModify() : true; }

void TInplaceEdit::KeyDown(Word& Key, TShiftState Shift) {
  bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift), alt = Shift.Contains(ssAlt);
  auto atStart = [&] { return SelLength() == 0 && SelStart() == 0; };
  auto atEnd = [&] { return SelLength() == 0 && SelStart() >= static_cast<int>(EditText().size()); };
  // In a wrapping editor Up and Down move between lines until the first or the last one.
  auto onFirstLine = [&] { return EditText().find('\n') == AnsiString::npos || EditText().rfind('\n', SelStart()) == AnsiString::npos || SelStart() == 0; };
  auto onLastLine = [&] { return EditText().find('\n', SelStart()) == AnsiString::npos; };
  switch (Key) {
    case VK_UP:
      if (!FWordWrap || onFirstLine()) SendToGridKeyDown(Key, Shift);
      break;
    case VK_DOWN:
      if (!FWordWrap || onLastLine()) SendToGridKeyDown(Key, Shift);
      break;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_ESCAPE:
      SendToGridKeyDown(Key, Shift);
      break;
    case VK_INSERT:
      if (Shift.Empty())
        SendToGridKeyDown(Key, Shift);
      else if (shift && !ctrl && !EditCanModify())
        Key = 0;
      break;
    case VK_LEFT:
    case VK_HOME:
      if (ctrl || (atStart() && !shift)) SendToGridKeyDown(Key, Shift);
      break;
    case VK_RIGHT:
    case VK_END:
      if (ctrl || (atEnd() && !shift)) SendToGridKeyDown(Key, Shift);
      break;
    case VK_BACK:
      if (!ReadOnly() && !EditCanModify()) Key = 0;
      break;
    case VK_DELETE:
      if (ctrl)
        SendToGridKeyDown(Key, Shift);
      else if (!ReadOnly() && !EditCanModify())
        Key = 0;
      break;
    case VK_F2:
      Deselect();
      Key = 0;
      break;
    case VK_TAB:
      if (!alt) SendToGridKeyDown(Key, Shift);
      break;
    default:
      if (ctrl && !shift && (Key == 'X' || Key == 'V') && !EditCanModify()) Key = 0;
      break;
  }
  if (Key != 0) TCustomMaskEdit::KeyDown(Key, Shift);
}

void TInplaceEdit::KeyPress(char& Key) {
  switch (Key) {
    case '\t':
      Key = 0;
      return;
    case '\r':
    case '\n':
      if (FGrid) FGrid->KeyPress(Key);
      Key = 0;
      return;
    case 27:
      Key = 0;
      return;
  }
  auto u = static_cast<unsigned char>(Key);
  if (u >= 32 || Key == 8) {
    if (FGrid && !FGrid->CanEditAcceptKey(Key)) {
      Key = 0;
      MessageBeep(0);
      return;
    }
    if (!IsMasked() && !ReadOnly() && !EditCanModify()) {
      Key = 0;
      return;
    }
  }
  TCustomMaskEdit::KeyPress(Key);
}

void TInplaceEdit::KeyUp(Word& Key, TShiftState Shift) {
  if (FGrid && (Key == VK_TAB || Key == VK_ESCAPE)) {
    FGrid->KeyUp(Key, Shift);
    return;
  }
  TCustomMaskEdit::KeyUp(Key, Shift);
}

void TInplaceEdit::DblClick() {
  if (FGrid) FGrid->DblClick();
}

void TInplaceEdit::Change() {
  TCustomMaskEdit::Change();
  if (!Updating() && FGrid && FGrid->FInplaceEdit == this) FGrid->UpdateText();
}

void TInplaceEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE: {
      TCustomMaskEdit::Dispatch(Message);
      Message.Result |= DLGC_WANTARROWS;
      if (FGrid && FGrid->Options().Contains(goTabs)) Message.Result |= DLGC_WANTTAB;
      return;
    }
    case CM_WANTSPECIALKEY: {
      // Enter and Escape end or cancel the cell's edit before the form's buttons see them.
      Word key = LoWord(Message.WParam);
      Message.Result = key == VK_RETURN || key == VK_ESCAPE ? 1 : 0;
      return;
    }
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
      if (!ReadOnly() && !EditCanModify()) return;
      break;
    case WM_KILLFOCUS:
      TCustomMaskEdit::Dispatch(Message);
      // The grid left editor mode while the focus was still here (its exit): hide now.
      if (FGrid && !FGrid->FEditorMode && Visible() && !FComponentState.Contains(csDestroying)) {
        SetVisible(false);
        FGrid->InvalidateCell(FGrid->Col(), FGrid->Row());
      }
      return;
    case WM_SIZE:
      TCustomMaskEdit::Dispatch(Message);
      BoundsChanged();
      return;
    case WM_CREATE:
      TCustomMaskEdit::Dispatch(Message);
      if (FModifiedKept) SetModified(true);
      FModifiedKept = false;
      BoundsChanged();
      return;
  }
  TCustomMaskEdit::Dispatch(Message);
}

// ---- TCustomDrawGrid ---------------------------------------------------------------------------------------

void TCustomDrawGrid::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) {
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

bool TCustomDrawGrid::SelectCell(int ACol, int ARow) {
  bool can = true;
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, can);
  return can;
}

void TCustomDrawGrid::ColumnMoved(int FromIndex, int ToIndex) {
  if (OnColumnMoved) OnColumnMoved(this, FromIndex, ToIndex);
}

void TCustomDrawGrid::RowMoved(int FromIndex, int ToIndex) {
  if (OnRowMoved) OnRowMoved(this, FromIndex, ToIndex);
}

AnsiString TCustomDrawGrid::GetEditMask(int ACol, int ARow) {
  AnsiString v;
  if (OnGetEditMask) OnGetEditMask(this, ACol, ARow, v);
  return v;
}

AnsiString TCustomDrawGrid::GetEditText(int ACol, int ARow) {
  AnsiString v;
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, v);
  return v;
}

void TCustomDrawGrid::SetEditText(int ACol, int ARow, const AnsiString& Value) {
  if (OnSetEditText) OnSetEditText(this, ACol, ARow, Value);
}

void TCustomDrawGrid::TopLeftChanged() { TCustomGrid::TopLeftChanged(); }

// ---- TStringGrid ------------------------------------------------------------------------------------------------

int TStringGridStrings::Count() const { return FIsRow ? FGrid->ColCount() : FGrid->RowCount(); }

AnsiString TStringGridStrings::Get(int index) const {
  if (index < 0 || index >= Count()) Error("List index out of bounds (%d)", index);
  return FIsRow ? FGrid->Cells(index, FIndex) : FGrid->Cells(FIndex, index);
}

void TStringGridStrings::Put(int index, const AnsiString& s) {
  if (index < 0 || index >= Count()) Error("List index out of bounds (%d)", index);
  if (FIsRow)
    FGrid->SetCells(index, FIndex, s);
  else
    FGrid->SetCells(FIndex, index, s);
}

TObject* TStringGridStrings::GetObject(int index) const {
  if (index < 0 || index >= Count()) Error("List index out of bounds (%d)", index);
  return FIsRow ? FGrid->Objects(index, FIndex) : FGrid->Objects(FIndex, index);
}

void TStringGridStrings::PutObject(int index, TObject* object) {
  if (index < 0 || index >= Count()) Error("List index out of bounds (%d)", index);
  if (FIsRow)
    FGrid->SetObjects(index, FIndex, object);
  else
    FGrid->SetObjects(FIndex, index, object);
}

void TStringGridStrings::Insert(int index, const AnsiString& s) { Put(index, s); }

void TStringGridStrings::Delete(int index) {
  Put(index, {});
  PutObject(index, nullptr);
}

void TStringGridStrings::Clear() {
  for (int i = 0; i < Count(); ++i) Delete(i);
}

TStringGrid::TStringGrid(TComponent* AOwner) : TDrawGrid(AOwner) {}

TStringGrid::~TStringGrid() = default;

AnsiString TStringGrid::Cells(int ACol, int ARow) const {
  auto it = FCells.find({ARow, ACol});
  return it == FCells.end() ? AnsiString() : it->second.Text;
}

void TStringGrid::SetCells(int ACol, int ARow, const AnsiString& value) {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount())
    throw EInvalidGridOperation(Format("Grid index out of range (%d, %d)", ACol, ARow));
  auto key = std::make_pair(ARow, ACol);
  auto it = FCells.find(key);
  if (it == FCells.end()) {
    if (value.empty()) return;
    it = FCells.emplace(key, TCell{}).first;
  }
  if (it->second.Text == value) return;
  it->second.Text = value;
  if (value.empty() && !it->second.Object) FCells.erase(it);
  InvalidateCell(ACol, ARow);
  // The editor shows the cell's text: a change by the program reaches it.
  if (FEditorMode && ACol == Col() && ARow == Row() && FInplaceEdit && !FInplaceEdit->Updating()) {
    AnsiString shown = FInplaceEdit->Text();
    if (shown != value) InvalidateEditor();
  }
}

TObject* TStringGrid::Objects(int ACol, int ARow) const {
  auto it = FCells.find({ARow, ACol});
  return it == FCells.end() ? nullptr : it->second.Object;
}

void TStringGrid::SetObjects(int ACol, int ARow, TObject* value) {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount())
    throw EInvalidGridOperation(Format("Grid index out of range (%d, %d)", ACol, ARow));
  auto key = std::make_pair(ARow, ACol);
  auto it = FCells.find(key);
  if (it == FCells.end()) {
    if (!value) return;
    it = FCells.emplace(key, TCell{}).first;
  }
  it->second.Object = value;
  if (!value && it->second.Text.empty()) FCells.erase(it);
}

TStrings* TStringGrid::Cols(int index) {
  if (index < 0 || index >= ColCount()) throw EInvalidGridOperation(Format("Grid index out of range (%d)", index));
  auto& list = FColLists[index];
  if (!list) list = std::make_unique<TStringGridStrings>(this, false, index);
  return list.get();
}

TStrings* TStringGrid::Rows(int index) {
  if (index < 0 || index >= RowCount()) throw EInvalidGridOperation(Format("Grid index out of range (%d)", index));
  auto& list = FRowLists[index];
  if (!list) list = std::make_unique<TStringGridStrings>(this, true, index);
  return list.get();
}

void TStringGrid::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) {
  if (DefaultDrawing()) {
    TCanvas* c = Canvas();
    c->Brush()->SetStyle(bsClear);
    c->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, Cells(ACol, ARow));
    c->Brush()->SetStyle(bsSolid);
  }
  TDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

AnsiString TStringGrid::GetEditText(int ACol, int ARow) {
  AnsiString v = Cells(ACol, ARow);
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, v);
  return v;
}

void TStringGrid::SetEditText(int ACol, int ARow, const AnsiString& Value) {
  auto key = std::make_pair(ARow, ACol);
  auto it = FCells.find(key);
  if (it == FCells.end() && !Value.empty()) it = FCells.emplace(key, TCell{}).first;
  if (it != FCells.end()) {
    it->second.Text = Value;
    if (Value.empty() && !it->second.Object) FCells.erase(it);
  }
  TDrawGrid::SetEditText(ACol, ARow, Value);
}

void TStringGrid::ColumnMoved(int FromIndex, int ToIndex) {
  // Renumber the cells of the columns between the two places.
  std::map<std::pair<int, int>, TCell> moved;
  for (auto& [key, cell] : FCells) {
    int c = key.second;
    if (c == FromIndex)
      c = ToIndex;
    else if (FromIndex < ToIndex && c > FromIndex && c <= ToIndex)
      --c;
    else if (FromIndex > ToIndex && c >= ToIndex && c < FromIndex)
      ++c;
    moved.emplace(std::make_pair(key.first, c), std::move(cell));
  }
  FCells = std::move(moved);
  TDrawGrid::ColumnMoved(FromIndex, ToIndex);
}

void TStringGrid::RowMoved(int FromIndex, int ToIndex) {
  std::map<std::pair<int, int>, TCell> moved;
  for (auto& [key, cell] : FCells) {
    int r = key.first;
    if (r == FromIndex)
      r = ToIndex;
    else if (FromIndex < ToIndex && r > FromIndex && r <= ToIndex)
      --r;
    else if (FromIndex > ToIndex && r >= ToIndex && r < FromIndex)
      ++r;
    moved.emplace(std::make_pair(r, key.second), std::move(cell));
  }
  FCells = std::move(moved);
  TDrawGrid::RowMoved(FromIndex, ToIndex);
}

void TStringGrid::SizeChanged(int OldColCount, int OldRowCount) {
  // Cells that fell outside the matrix are forgotten, so that growing again shows them empty.
  if (ColCount() < OldColCount || RowCount() < OldRowCount) {
    for (auto it = FCells.begin(); it != FCells.end();) {
      if (it->first.first >= RowCount() || it->first.second >= ColCount())
        it = FCells.erase(it);
      else
        ++it;
    }
    for (auto it = FColLists.begin(); it != FColLists.end();)
      it = it->first >= ColCount() ? FColLists.erase(it) : std::next(it);
    for (auto it = FRowLists.begin(); it != FRowLists.end();)
      it = it->first >= RowCount() ? FRowLists.erase(it) : std::next(it);
  }
  TDrawGrid::SizeChanged(OldColCount, OldRowCount);
}
