// The grid paints its whole client area: the lines of each area (fixed corner, titles, fixed and
// frozen columns, data, footers in the fixed look), the cells area by area through DrawCell, the
// empty strip right of and below the cells, the frame around the current row, and over all of it
// the marks of a mouse action in progress (a sizing line, a move's drop line). Qt keeps the window
// double-buffered, so the whole paint reaches the screen at once.
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/ui/Forms.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEh.h"

namespace {
// Maps an index to one edge of a rectangle: 0 is Left, 1 is Top, 2 is Right and anything else is
// Bottom. PaintAxisLines uses it so one loop serves both axes: for vertical lines (index 0) it
// starts from Left, spans Top (1) to Bottom (3) and stops at Right (2).
int BoundAt(const TRect& r, int i) {
  switch (i) {
    case 0:
      return r.Left;
    case 1:
      return r.Top;
    case 2:
      return r.Right;
    default:
      return r.Bottom;
  }
}
}  // namespace

// Each RGB channel grows by its own value divided by Divisor, truncated, and is capped at 255.
// With Divisor 4, a channel of 200 becomes 200 + 50 = 250, while 240 becomes 240 + 60 = 300 and is
// capped to 255. System colours are resolved to RGB first, so the arithmetic works on real channel
// values.
TColor TCustomDBGridEh::LightenColor(TColor AColor, double Divisor) {
  const TColor rgb = ColorToRGB(AColor);
  auto part = [Divisor](int c) {
    const int v = c + static_cast<int>(std::trunc(c / Divisor));
    return v > 255 ? 255 : v;
  };
  return RGB(part(GetRValue(rgb)), part(GetGValue(rgb)), part(GetBValue(rgb)));
}

// The frame around the current row is wanted only at run time, with whole-row selection and
// default drawing on, and only while the grid holds focus. Paint also requires the style to ask
// for it.
bool TCustomDBGridEh::ShowRowFocusFrame() {
  return !ComponentState().Contains(csDesigning) && FOptions.Contains(dgRowSelect) && DefaultDrawing() &&
         Focused();
}

// With a parent form, the answer is whether the form's active control is this grid. Without one,
// it walks up from the window holding keyboard focus through its parents, so focus in any child
// window of the grid also counts.
bool TCustomDBGridEh::IsGridActiveControl() {
  if (TCustomForm* form = GetParentForm(this)) return form->ActiveControl() == this;
  if (!HandleAllocated()) return false;
  for (HWND w = GetFocus(); w; w = GetParent(w))
    if (w == WindowHandle()) return true;
  return false;
}

void TCustomDBGridEh::ChangeGridOrientation(bool /*RightToLeftOrientation*/) {
  // Right-to-left reading is not offered on this system: the canvas keeps its mapping.
}

// Draws a one-pixel sunken edge over the whole window, including the non-client area, because it
// draws through the window DC. It does this only for a flat, single-bordered, 3D-style grid that
// has a handle. The DC is released whenever it was obtained.
void TCustomDBGridEh::PaintFlatBorder() {
  if (!FFlat || BorderStyle() != bsSingle || !Ctl3D() || !HandleAllocated()) return;
  HDC dc = GetWindowDC(Handle());
  if (!dc) return;
  TRect r = Rect(0, 0, Width(), Height());
  DrawEdge(dc, r, BDR_SUNKENOUTER, BF_RECT);
  ReleaseDC(Handle(), dc);
}

// Painting goes in layers, each over the last: lines first, then cells area by area, then the
// empty strips, then the row focus frame, and the mouse-action overlays last.
void TCustomDBGridEh::Paint() {
  if (FInLayout) return;
  TCanvas* c = Canvas();
  c->SetFont(Font());
  const bool themed = ThemedFixedLook();
  // Fixed areas use button-shadow lines for a flat or themed look and black lines otherwise.
  const TColor fixedLine = FFlat || themed ? clBtnShadow : clBlack;
  ChangeGridOrientation(false);
  const TRect clip = c->ClipRect();
  TGridDrawInfo info;
  // Every boundary used below comes from this one calculation. In virtual records mode, the
  // visible rows are fetched before any cell is drawn.
  CalcDrawInfo(info);
  if (VirtualRecordsMode()) FetchForVisibleRows();
  const TGridAxisDrawInfo& h = info.Horz;
  const TGridAxisDrawInfo& v = info.Vert;
  const TGridOptions o = TCustomGrid::Options();
  // Footers take the fixed look when 3D footers are on or their colour is the button face.
  // footerLine is then the footers' height, which is cut off the frozen-column area and painted
  // with fixed lines.
  const bool footersFixed =
      FFooterRowCount > 0 && (FOptionsEh.Contains(dghFooter3D) || FFooterColor == clBtnFace);
  const int footerLine = footersFixed ? FFooterExtent : 0;

  if (h.EffectiveLineWidth > 0 || v.EffectiveLineWidth > 0) {
    // Data lines are gray on a silver background, so they stay visible, and silver on any other
    // background.
    const TColor dataLine = ColorToRGB(Color()) == clSilver ? clGray : clSilver;
    const bool fixedHorz = o.Contains(goFixedHorzLine), fixedVert = o.Contains(goFixedVertLine);
    const bool dataHorz = o.Contains(goHorzLine), dataVert = o.Contains(goVertLine);
    // Corner, titles, fixed columns.
    PaintGridLines(fixedHorz, fixedVert, 0, 0, Rect(0, 0, h.FixedBoundary, v.FixedBoundary), fixedLine,
                   FixedColor(), true, true, info);
    PaintGridLines(fixedHorz, fixedVert, h.FirstGridCell, 0,
                   Rect(h.FixedBoundary, 0, h.GridBoundary, v.FixedBoundary), fixedLine, FixedColor(), true, true,
                   info);
    PaintGridLines(fixedHorz, fixedVert, 0, v.FirstGridCell,
                   Rect(0, v.FixedBoundary, h.FixedBoundary, v.GridBoundary), fixedLine, FixedColor(), true, true,
                   info);
    // Frozen columns in the data's lines and colour.
    if (FFrozenCols > 0 && !FOptionsEh.Contains(dghFrozen3D))
      PaintGridLines(fixedHorz, fixedVert, FixedCols() - FFrozenCols, v.FirstGridCell,
                     Rect(h.FixedBoundary - FFrozenExtent, v.FixedBoundary, h.FixedBoundary - 1,
                          v.GridBoundary - footerLine),
                     dataLine, Color(), true, false, info);
    PaintGridLines(dataHorz, dataVert, h.FirstGridCell, v.FirstGridCell,
                   Rect(h.FixedBoundary, v.FixedBoundary, h.GridBoundary, v.GridBoundary), dataLine, Color(), true,
                   true, info);
    if (footersFixed) {
      // Footer rows are the last FFooterRowCount rows. With RowCount 20 and 2 footers, they start
      // at row 18.
      PaintGridLines(dataHorz, dataVert, h.FirstGridCell, RowCount() - FFooterRowCount,
                     Rect(h.FixedBoundary, v.GridBoundary - footerLine, h.GridBoundary, v.GridBoundary), fixedLine,
                     FixedColor(), true, true, info);
      if (dataHorz) {
        // The separator above the footers also spans the frozen columns.
        const int y = v.GridBoundary - footerLine - 1;
        c->Pen()->SetColor(fixedLine);
        c->Pen()->SetWidth(GridLineWidth());
        c->MoveTo(h.FixedBoundary - FFrozenExtent, y);
        c->LineTo(h.GridBoundary, y);
      }
    }
  }

  // The four cell areas mirror the line areas: corner, titles over scrolled columns, fixed columns
  // over scrolled rows, then data. Only the first three add gdFixed to each cell's state.
  PaintCellArea(info, 0, 0, 0, 0, h.FixedBoundary, v.FixedBoundary, FixedColor(), {gdFixed}, clip);
  PaintCellArea(info, h.FirstGridCell, 0, h.FixedBoundary, 0, h.GridBoundary, v.FixedBoundary, FixedColor(),
                {gdFixed}, clip);
  PaintCellArea(info, 0, v.FirstGridCell, 0, v.FixedBoundary, h.FixedBoundary, v.GridBoundary, FixedColor(),
                {gdFixed}, clip);
  PaintCellArea(info, h.FirstGridCell, v.FirstGridCell, h.FixedBoundary, v.FixedBoundary, h.GridBoundary,
                v.GridBoundary, Color(), {}, clip);

  // Fills the background right of the last column and below the last row, so no pixels are left
  // unpainted where no cell was drawn. The right strip ends at GridBoundary, and the lower strip
  // spans the full width.
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  if (h.GridBoundary < h.GridExtent) c->FillRect(Rect(h.GridBoundary, 0, h.GridExtent, v.GridBoundary));
  if (v.GridBoundary < v.GridExtent) c->FillRect(Rect(0, v.GridBoundary, h.GridExtent, v.GridExtent));

  // After the cells are painted, every node of the multi-title header tree has its Drawn flag
  // reset, so the next paint starts with no node marked.
  if (FOptions.Contains(dgTitles) && FUseMultiTitle)
    THeadTreeNode::ForAllNodes(FHeadTree.get(), [](void*, THeadTreeNode* n) { n->Drawn = false; }, nullptr);

  if (ShowRowFocusFrame() && FStyle && FStyle->RowFocusFrame()) {
    c->Font()->SetColor(clWindowText);
    c->Brush()->SetColor(clWindow);
    const TGridRect sel = TCustomGrid::Selection();
    // The frame spans the selection, with its left column moved back by the frozen column count
    // and kept at 0 or more. A selection from column 3 with 1 frozen column starts at 2. An empty
    // box draws nothing.
    TRect frame = Geo().BoxRect({std::max(0, sel.Left - FFrozenCols), sel.Top, sel.Right, sel.Bottom});
    if (!IsRectEmpty(frame)) c->DrawFocusRect(frame);
  }
  PaintOverlays(info);
}

// Bounds with zero width or height draw nothing. An axis whose lines are off is still painted in
// the background colour. The horizontal pass goes first whenever horizontal lines are off, so
// background bands never cut across line-coloured lines where the two cross.
void TCustomDBGridEh::PaintGridLines(bool DrawHorz, bool DrawVert, int FirstCol, int FirstRow, TRect Bounds,
                                     TColor LineColor, TColor BackColor, bool HorzStop, bool VertStop,
                                     const TGridDrawInfo& Info) {
  if (Bounds.Left == Bounds.Right || Bounds.Top == Bounds.Bottom) return;
  if (!DrawHorz) {
    PaintAxisLines(Info.Vert, FirstRow, 1, DrawHorz, HorzStop, Bounds, LineColor, BackColor, Info.Horz);
    PaintAxisLines(Info.Horz, FirstCol, 0, DrawVert, VertStop, Bounds, LineColor, BackColor, Info.Vert);
  } else {
    PaintAxisLines(Info.Horz, FirstCol, 0, DrawVert, VertStop, Bounds, LineColor, BackColor, Info.Vert);
    PaintAxisLines(Info.Vert, FirstRow, 1, DrawHorz, HorzStop, Bounds, LineColor, BackColor, Info.Horz);
  }
}

// Each line follows its cell. The first line's centre is the start edge plus the first cell's
// extent plus lw/2, and each later line adds the next cell's extent plus lw. With Left 0, lw 2 and
// cells 64 and 80 wide, the bands are 64..66 and 146..148, which leaves exactly 80 pixels for the
// second cell.
void TCustomDBGridEh::PaintAxisLines(const TGridAxisDrawInfo& Axis, int FirstCell, int AxisIndex, bool UseLineColor,
                                     bool IncludeStop, TRect Bounds, TColor LineColor, TColor BackColor,
                                     const TGridAxisDrawInfo& /*LastAxis*/) {
  const int lw = Axis.EffectiveLineWidth;
  // Nothing is drawn without a line width, or when FirstCell is past the axis's last cell.
  if (lw <= 0 || FirstCell >= Axis.GridCellCount) return;
  TCanvas* c = Canvas();
  const TColor color = UseLineColor ? LineColor : BackColor;
  // One filled band per line: the same pixels a pen of the line's width draws, mitred ends and all.
  std::vector<TRect> bands;
  int cell = FirstCell;
  int line = BoundAt(Bounds, AxisIndex) + Axis.GetExtent(cell) + lw / 2;
  // start and stop are the edges across the line; stopCoord is the far edge along the axis.
  const int start = BoundAt(Bounds, 1 - AxisIndex), stop = BoundAt(Bounds, 3 - AxisIndex);
  const int stopCoord = BoundAt(Bounds, 2 + AxisIndex);
  const int half = lw / 2;
  // The loop stops past the far edge, past the last fully visible cell, or at the last cell.
  // Without IncludeStop, a line lying exactly on the far edge is also left out.
  while ((IncludeStop || line != stopCoord) && line <= stopCoord && cell <= Axis.LastFullVisibleCell &&
         cell < Axis.GridCellCount) {
    const int from = line - half;
    if (AxisIndex == 0)
      bands.push_back(Rect(from, start, from + lw, stop));
    else
      bands.push_back(Rect(start, from, stop, from + lw));
    ++cell;
    if (cell >= Axis.GridCellCount) break;
    line += Axis.GetExtent(cell) + lw;
  }
  // The bands are gathered first, so the brush is set once and only when there is something to
  // fill.
  if (bands.empty()) return;
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(color);
  for (const TRect& r : bands) c->FillRect(r);
}

void TCustomDBGridEh::PaintCellArea(const TGridDrawInfo& Info, int FirstCol, int FirstRow, int StartX, int StartY,
                                    int StopX, int StopY, TColor Color, TGridDrawState IncludeState,
                                    const TRect& Clip) {
  // Rows run from FirstRow at StartY and columns from FirstCol at StartX, each advancing by Span,
  // until the area's far edge or the axis's cell count is reached. Cells with zero width or
  // height, or lying wholly outside Clip, are not drawn.
  if (StartX >= StopX || StartY >= StopY) return;
  (void)Color;
  const TGridAxisDrawInfo& h = Info.Horz;
  const TGridAxisDrawInfo& v = Info.Vert;
  const bool active = IsGridActiveControl() || IsActiveControl();
  const TGridCoord cur{Col(), Row()};
  const TGridRect sel = TCustomGrid::Selection();
  // At run time, with editing allowed and the editor showing, the current cell is not drawn at
  // all, since the editor stands over it.
  const bool editorShown = EditorMode() && EditorIsShowing() && !ComponentState().Contains(csDesigning) &&
                           TCustomGrid::Options().Contains(goEditing);
  int y = StartY;
  for (int row = FirstRow; row < v.GridCellCount && y < StopY; ++row) {
    const int rh = v.GetExtent(row);
    int x = StartX;
    for (int col = FirstCol; col < h.GridCellCount && x < StopX; ++col) {
      const int cw = h.GetExtent(col);
      const TRect where = Rect(x, y, x + cw, y + rh);
      if (cw > 0 && rh > 0 && where.Right > Clip.Left && where.Left < Clip.Right && where.Bottom > Clip.Top &&
          where.Top < Clip.Bottom) {
        TGridDrawState state = IncludeState;
        const bool focusedCell = col == cur.X && row == cur.Y;
        // gdFocused needs an active grid, but gdSelected depends only on the selection.
        if (active && focusedCell) state << gdFocused;
        if (sel.Contains(col, row)) state << gdSelected;
        if (!(focusedCell && editorShown)) DrawCell(col, row, where, state);
      }
      x += h.Span(col);
    }
    y += v.Span(row);
  }
}

void TCustomDBGridEh::PaintOverlays(const TGridDrawInfo& Info) {
  TCanvas* c = Canvas();
  // The grid's own sizing of a frozen column: a dotted line across the grid.
  if (FGridMouseState == dgsColSizingEh && !FOptionsEh.Contains(dghTraceColSizing)) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBlack);
    // The line is dotted: one pixel at FSizingPos on every second row down the client height. It
    // appears only while dghTraceColSizing is off.
    for (int i = 0; i < ClientHeight(); i += 2) c->FillRect(Rect(FSizingPos, i, FSizingPos + 1, i + 1));
  }
  // The drop line of a record move: dotted, five pixels thick, across from where it starts.
  if (FGridMouseState == dgsRecordMovingEh && FMoveLineY >= 0) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBlack);
    // Every second pixel column, from FMoveLineX to the right edge, gets a run from two pixels
    // above FMoveLineY to two below.
    for (int x = FMoveLineX; x < ClientWidth(); x += 2)
      c->FillRect(Rect(x, FMoveLineY - 2, x + 1, FMoveLineY + 3));
  }
  // The remaining marks of the mouse action come from DrawTrackingMarks, drawn after these.
  DrawTrackingMarks(Info);
}
