// The grid's mouse: what a press means where it falls (a frozen column's border, a title button,
// the indicator, a data cell, the footers), the drags that follow (title tracking turning into a
// column move, selecting records or cells, sizing a frozen column) and the release with its
// click events, in the order the grid's users rely on.
#include <algorithm>
#include <cstdlib>

#include "framework/ui/Forms.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEh.h"

namespace {
constexpr int TitleMoveThreshold = 3;  // pixels a title press may move and stay a click
}

// ---- Title buttons ----------------------------------------------------------------------------------
void TCustomDBGridEh::TitleClick(TColumnEh* Column) {
  if (OnTitleClick) OnTitleClick(Column);
}

void TCustomDBGridEh::TitleBtnClick(int ACol, TColumnEh* Column) {
  if (OnTitleBtnClick) OnTitleBtnClick(this, ACol, Column);
}

void TCustomDBGridEh::CheckTitleButton(int ACol, bool& Enabled) {
  if (ACol < 0 || ACol >= FColumns->Count()) {
    Enabled = false;
    return;
  }
  if (OnCheckButton) OnCheckButton(this, ACol, FColumns->Items(ACol), Enabled);
}

void TCustomDBGridEh::UpdateTitlePressed(int X, int Y) {
  bool inside = false;
  if (FPressedCol >= 0 && PtInRect(ClientRect(), TPoint{X, Y})) {
    const TGridCoord cell = MouseCoord(X, Y);
    inside = cell.X == FPressedCol && cell.Y == 0;
    if (inside && FUseMultiTitle) {
      const int dataCol = RawToDataColumn(FPressedCol);
      if (dataCol >= 0 && dataCol < static_cast<int>(FLeafFieldArr.size()) && FLeafFieldArr[dataCol]) {
        const TRect r = CellRect(FPressedCol, 0);
        inside = Y >= r.Bottom - FLeafFieldArr[dataCol]->Height + 1;
      }
    }
  }
  if (inside != FTitlePressedLook) {
    FTitlePressedLook = inside;
    InvalidateRow(0);
  }
}

void TCustomDBGridEh::CancelTitleTracking() {
  if (!FPressTracked) return;
  if (FGridMouseState == dgsRecordMovingEh) EndRecordMove(-1, -1, false);
  StopScrollTimer();
  UpdateTitlePressed(-1, -1);
  SetMouseCapture(false);
  FPressTracked = false;
  FPressedCol = -1;
  FGridMouseState = dgsNormalEh;
  FIndicatorSelecting = false;
  FDataSelecting = false;
}

// ---- Sizing frozen columns -----------------------------------------------------------------------
// The right borders of the frozen data columns, in the title rows, within a band of at least 7
// pixels around the line.
void TCustomDBGridEh::OwnSizingHitTest(int X, int Y, TDBGridMouseStateEh& State, int& Index, int& Pos, int& Ofs) {
  State = dgsNormalEh;
  Index = -1;
  const TGridOptions o = TCustomGrid::Options();
  // Nothing is hit without goColSizing or without frozen columns, and nothing below the fixed
  // rows.
  if (!o.Contains(goColSizing) || FFrozenCols <= 0) return;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  if (Y >= info.Vert.FixedBoundary) return;
  const int lw = info.Horz.EffectiveLineWidth;
  const int band = std::max(lw, 7);
  int x = 0;
  for (int c = 0; c < FixedCols(); ++c) {
    x += std::max(0, ColWidths(c)) + (ColWidths(c) >= 0 ? lw : 0);
    if (c < FIndicatorOffset) continue;
    if (x > info.Horz.FixedBoundary && x != ClientWidth()) break;
    const int line = x - lw + lw / 2;
    if (X >= line - band / 2 && X <= line + band / 2) {
      State = dgsColSizingEh;
      Index = c;
      Pos = x - lw;
      Ofs = Pos - X;
      return;
    }
  }
}

// Left pixel of raw column Index: fixed columns count from 0, scrollable ones from the fixed
// boundary starting at LeftCol, so a scrollable column left of LeftCol gets the fixed boundary
// itself. Widths plus lines that sum below zero add nothing.
int TCustomDBGridEh::ColumnLeftOffset(int Index) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  const int lw = info.Horz.EffectiveLineWidth;
  int x = 0;
  int from = 0;
  if (Index >= FixedCols()) {
    x = info.Horz.FixedBoundary;
    from = LeftCol();
  }
  for (int c = from; c < Index; ++c) x += std::max(0, ColWidths(c) + lw);
  return x;
}

// Out-of-range indexes are ignored and widths are kept at 1 pixel or more.
void TCustomDBGridEh::ApplyTracedWidth(int Index, int Width) {
  if (Index < 0 || Index >= ColCount()) return;
  SetColWidths(Index, std::max(1, Width));
}

// Takes the base hit test and adjusts it for this grid.
void TCustomDBGridEh::CalcSizingState(int X, int Y, TGridSizingHit& Hit, const TGridDrawInfo& DrawInfo) {
  TCustomGrid::CalcSizingState(X, Y, Hit, DrawInfo);
  // A first scrollable column that reaches past the right edge has its border out of sight: the
  // grid's right edge stands for it (in the rows where columns are sized).
  const TGridAxisDrawInfo& h = DrawInfo.Horz;
  if (Hit.State == gsNormal && FOptions.Contains(dgColumnResize) && Y >= 0 && Y < DrawInfo.Vert.FixedBoundary &&
      LeftCol() < ColCount() && X >= h.GridExtent - 4 && X < h.GridExtent) {
    const int line = h.FixedBoundary + ColWidths(LeftCol());
    if (line >= h.GridExtent) Hit = TGridSizingHit{gsColSizing, LeftCol(), line, line - X};
  }
  if (Hit.State == gsColSizing) {
    // A border beyond the scrollable columns sizes the last of them.
    if (Hit.Index >= ColCount()) Hit.Index = ColCount() - 1;
  } else if (Hit.State == gsRowSizing) {
    // Row sizing is kept only over the indicator columns (their widths plus lines); elsewhere the
    // hit returns to its default.
    int indicator = 0;
    for (int c = 0; c < FIndicatorOffset; ++c) indicator += ColWidths(c) + DrawInfo.Horz.EffectiveLineWidth;
    if (X >= indicator) Hit = TGridSizingHit{};
  }
}

// ---- Press ------------------------------------------------------------------------------------------------
void TCustomDBGridEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A right press captures the mouse itself; later steps test MouseCapture before tracking.
  if (Button == mbRight) SetMouseCapture(true);
  // Only a press on a checkbox or image cell below sets this again; MouseUp compares it with the
  // release cell.
  FCheckDownCell = {-1, -1};
  // Read by MouseMove for the title move threshold and as the point where a column move starts.
  FMouseDownPos = {X, Y};
  // Without focus nothing else runs, not even OnMouseDown.
  if (!AcquireFocus()) return;
  if (FFilterEditMode && FFilterEdit) {
    const TRect r = FFilterEdit->BoundsRect();
    if (!PtInRect(r, TPoint{X, Y})) HideFilterEdit();
  }
  const TGridCoord cell = MouseCoord(X, Y);
  TGridDrawInfo info;
  CalcDrawInfo(info);

  // A left double click ends here after one action: optimizing the hit column's width, stepping a
  // check or image value, or DblClick. A frozen-border hit from OwnSizingHitTest replaces the base
  // hit.
  if (Shift.Contains(ssDouble) && Button == mbLeft) {
    TGridSizingHit hit;
    CalcSizingState(X, Y, hit, info);
    TDBGridMouseStateEh own = dgsNormalEh;
    int index = -1, pos = 0, ofs = 0;
    OwnSizingHitTest(X, Y, own, index, pos, ofs);
    if (own == dgsColSizingEh) {
      hit.State = gsColSizing;
      hit.Index = index;
    }
    // A hit index is raw, so it is turned into a data column before use.
    const int dataCol = RawToDataColumn(cell.X);
    if (hit.State == gsColSizing && FOptionsEh.Contains(dghDblClickOptimizeColWidth)) {
      const int d = RawToDataColumn(hit.Index);
      if (d >= 0 && d < FColumns->Count()) OptimizeColsWidth(FColumns->Items(d));
    } else if (cell.X >= FIndicatorOffset && cell.Y >= FTitleOffset && dataCol < FColumns->Count() &&
               !(FFooterRowCount > 0 && cell.Y >= RowCount() - FFooterRowCount - 1) && dataCol >= 0 &&
               (FColumns->Items(dataCol)->GetColumnType() == cckCheckBox ||
                FColumns->Items(dataCol)->GetColumnType() == cckImages) &&
               FColumns->Items(dataCol)->DblClickNextVal()) {
      // Only data cells qualify, not titles or footers, and only when the column steps its value
      // on double click; Shift is passed on.
      StepCheckValue(Shift.Contains(ssShift));
    } else {
      DblClick();
    }
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
    return;
  }

  if (Button == mbLeft) {
    TDBGridMouseStateEh own = dgsNormalEh;
    // A frozen border press fills FSizingIndex, FSizingPos and FSizingOfs, which MouseMove and
    // MouseUp use until release.
    OwnSizingHitTest(X, Y, own, FSizingIndex, FSizingPos, FSizingOfs);
    if (own != dgsNormalEh) {
      FGridMouseState = own;
      Invalidate();
      return;
    }
    TGridSizingHit hit;
    CalcSizingState(X, Y, hit, info);
    if (hit.State != gsNormal) {
      // Pending edits are posted before the base grid sizes; FTracedPlatformSizing makes MouseMove
      // apply widths live.
      FDataLink->UpdateRecord();
      FTracedPlatformSizing = FOptionsEh.Contains(dghTraceColSizing) && hit.State == gsColSizing;
      TCustomGrid::MouseDown(Button, Shift, X, Y);
      return;
    }
  }
  // Presses outside every cell only raise OnMouseDown.
  if (cell.X < 0 || cell.Y < 0) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
    return;
  }
  const int dataCol = RawToDataColumn(cell.X);
  const bool dataColumn = dataCol >= 0 && dataCol < FColumns->Count();
  const bool titleRow = FOptions.Contains(dgTitles) && cell.Y == 0;
  // With merged titles only the leaf's own part of a title is its button.
  bool ownTitlePart = true;
  // Same test as UpdateTitlePressed: only the bottom strip as tall as the leaf counts as the
  // button.
  if (titleRow && FUseMultiTitle && dataColumn && dataCol < static_cast<int>(FLeafFieldArr.size()) &&
      FLeafFieldArr[dataCol]) {
    const TRect r = CellRect(cell.X, 0);
    ownTitlePart = Y >= r.Bottom - FLeafFieldArr[dataCol]->Height + 1;
  }

  // Over the bottom of a title, where the down cursor shows: columns are selected.
  if (titleRow && dataColumn && Button == mbLeft && CanSelectType(gstColumns) && !FOptions.Contains(dgRowSelect) &&
      !ComponentState().Contains(csDesigning)) {
    // Strip is the lower 7 pixels, or the whole cell if shorter: bottom 40, height 20 gives Y from
    // 33. Shift extends, Ctrl inverts, a plain press selects one column; a 60 ms scroll timer
    // follows the drag.
    const TRect r = CellRect(cell.X, 0);
    if (Y >= r.Bottom - std::min(7, r.Height())) {
      TColumnEh* column = FColumns->Items(dataCol);
      InvalidateCol(cell.X);
      FGridMouseState = dgsColSelectingEh;
      StartScrollTimer(60);
      if (Shift.Contains(ssShift))
        FSelection->Columns()->SelectShift(column);
      else if (Shift.Contains(ssCtrl))
        FSelection->Columns()->InvertColumn(column);
      else
        FSelection->Columns()->Select(column, false);
      Invalidate();
      return;
    }
  }
  if (titleRow && dataColumn && !ComponentState().Contains(csDesigning) && ownTitlePart) {
    TMouseButton button = Button;
    // A right press is treated as left so it can be dragged into a column move; FRightTitlePress
    // remembers it.
    if (Button == mbRight && FOptions.Contains(dgColumnResize)) {
      button = mbLeft;
      FRightTitlePress = true;
    }
    if (button == mbLeft) {
      bool enabled = FColumns->Items(dataCol)->Title()->TitleButton();
      // Starts from the column's own TitleButton flag; the handler may change it.
      CheckTitleButton(dataCol, enabled);
      if (enabled) {
        // A left press without capture ends here; a right press took capture above.
        if (!MouseCapture() && Button == mbLeft) return;
        if (Button == mbRight) SetMouseCapture(true);
        FPressTracked = true;
        // FPressedCol keeps the raw column; MouseMove and MouseUp test it.
        FPressedCol = cell.X;
        UpdateTitlePressed(X, Y);
        return;
      }
    }
    // A right press on a title that is not an enabled button drops its flag and capture.
    if (FRightTitlePress) {
      FRightTitlePress = false;
      SetMouseCapture(false);
    }
  }
  // The filter row's presses never start a column move: they open its editor (message level).
  const bool filterRow = FSTFilter && FSTFilter->Visible() && IsFilterRow(cell.Y);
  // Other presses in the fixed rows go to the base grid for sizing or moving; in the indicator
  // corner with multi-select they first toggle select-all: no selection selects all, any selection
  // is cleared.
  if (cell.Y < FTitleOffset && !filterRow && FOptions.Contains(dgColumnResize) && !FFilterEditMode) {
    if (cell.X < FIndicatorOffset && FOptions.Contains(dgMultiSelect) && FDataLink->Active() &&
        FAllowedSelections.Contains(gstAll) && FSelection) {
      if (SelectionType() == gstNon)
        FSelection->SetSelectionType(gstAll);
      else
        FSelection->Clear();
      SelectionChanged();
    }
    FDataLink->UpdateRecord();
    // Right presses reach the base grid only as a redirected title press, and always as left.
    if (Button == mbLeft || FRightTitlePress) TCustomGrid::MouseDown(mbLeft, Shift, X, Y);
    return;
  }
  // Footers are the rows from RowCount - FFooterRowCount - 1 on: 20 rows with 2 footers gives rows
  // 17 to 19.
  const bool footer = FFooterRowCount > 0 && cell.Y >= RowCount() - FFooterRowCount - 1;
  if (footer || !FDataLink->Active()) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
    return;
  }
  if (cell.Y < FTitleOffset) {
    // The filter row takes its presses through its own message.
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
    return;
  }
  // Record move, tree and row check handlers are tried in this order; the first that takes the
  // press ends it.
  if (Button == mbLeft && StartRecordMove(X, Y, false)) return;
  if (Button == mbLeft && TreeMouseDown(X, Y, false)) return;
  if (Button == mbLeft && RowCheckMouseDown(X, Y)) return;

  // The guard calls EndUpdate on every early return; at the end EndUpdate is called directly and G
  // cleared so it runs once.
  BeginUpdate();
  struct TEndUpdate {
    TCustomDBGridEh* G;
    ~TEndUpdate() {
      if (G) G->EndUpdate();
    }
  } endUpdate{this};
  FDataLink->UpdateRecord();
  HideEditor();
  // Kept before the record moves: it is the Shift anchor and the same-cell test for showing the
  // editor.
  const TGridCoord oldCell{Col(), Row()};
  const bool multi = FOptions.Contains(dgMultiSelect);
  const bool shiftSelect = Shift.Contains(ssShift) && multi;
  const bool rowSelect = FOptions.Contains(dgRowSelect);
  // With Shift and multi-select the record moves here only for a data column without row select;
  // otherwise the bookmark block below steps it.
  if (cell.Y != Row() && !(shiftSelect && !(dataColumn && !rowSelect))) FDataLink->MoveBy(cell.Y - Row());
  if (dataColumn) MoveCol(cell.X, 0, false);
  // A left press without capture stops after moving to the cell.
  if (!MouseCapture() && Button == mbLeft) return;

  const bool rectangles = FAllowedSelections.Contains(gstRectangle) && multi;
  // A press inside an existing selection waits: a following move starts a drag, a release without
  // one resolves it in MouseUp.
  if (FSelectionDragArmed && !Shift.Contains(ssShift) && Button == mbLeft && dataColumn &&
      IsDataCellSelected(dataCol)) {
    FSelectionDragPending = true;
    return;
  }
  if (!(multi && rowSelect)) {
    FPressTracked = true;
    FDataSelecting = true;
    // A right press on an already selected data cell keeps the selection.
    if (!Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && FOptionsEh.Contains(dghClearSelection) &&
        !(Button != mbLeft && dataColumn && IsDataCellSelected(dataCol)))
      ClearSelection();
    if (dataColumn && rectangles && CanSelectType(gstRectangle) && Button == mbLeft &&
        !FDataLink->DataSet()->IsEmpty()) {
      // A Shift press over another selection type first anchors the rectangle at the old column,
      // then extends it to the pressed cell.
      if (Shift.Contains(ssShift) && SelectionType() != gstRectangle && oldCell.X >= FIndicatorOffset)
        FSelection->Rect()->Select(RawToDataColumn(oldCell.X), FDataLink->DataSet()->Bookmark(), false);
      FSelection->Rect()->Select(dataCol, FDataLink->DataSet()->Bookmark(), Shift.Contains(ssShift));
      FGridMouseState = dgsRectSelectingEh;
    }
  }
  // Record bookmarks are used unless the press starts a rectangle on a data column.
  if (multi && FAllowedSelections.Contains(gstRecordBookmarks) && !(dataColumn && !rowSelect && rectangles)) {
    if (Shift.Contains(ssShift) && cell.Y != oldCell.Y) {
      // The records from the anchor to the pressed one are selected, stepping from the row
      // that was current (a press that already moved the record steps back first).
      FKeepSelection = true;
      // The range is stepped from the old row; a press that already moved the record first moves
      // back.
      if (Row() != oldCell.Y) FDataLink->MoveBy(oldCell.Y - Row());
      MoveBy(true, cell.Y - oldCell.Y, true, false);
    } else if (Button == mbLeft && (Shift.Contains(ssCtrl) || !FOptionsEh.Contains(dghClearSelection))) {
      // Ctrl, or a grid that keeps selections, toggles the current record.
      FBookmarks->SetCurrentRowSelected(!FBookmarks->CurrentRowSelected());
    } else if (Button == mbLeft) {
      ClearSelection();
      FBookmarks->SetCurrentRowSelected(true);
    }
    if (rowSelect || !rectangles || !dataColumn) {
      if (!MouseCapture()) return;
      FIndicatorSelecting = true;
      FPressTracked = true;
      // Dragging rows starts from the current record's state after the toggle above, with its
      // bookmark as anchor.
      FDragSelectMode = !FBookmarks->CurrentRowSelected();
      FSelectionAnchor = FDataLink->DataSet()->Bookmark();
      FKeepSelection = Shift.Contains(ssCtrl) || !FOptionsEh.Contains(dghClearSelection);
      FGridMouseState = dgsRowSelectingEh;
    }
  }
  if (Button == mbLeft) {
    if (AlwaysShowEditor() && !FFilterEditMode) ShowEditor();
    if (dataColumn) {
      TColumnEh* column = FColumns->Items(dataCol);
      const TRect r = CellRect(cell.X, cell.Y);
      // The strip where the cell's edit buttons stand once its editor shows (whether or not
      // they are painted in the cell).
      const int bw = column->EditButtonsWidth();
      const TRect buttons = Rect(r.Right - bw, r.Top, r.Right, r.Bottom);
      // The strip is the cell's right part as wide as its edit buttons; zero width never hits.
      const bool onButton = bw > 0 && RectContainsPointEh(TPoint{X, Y}, buttons);
      // Shows the editor on a button press, or on a second press on the same cell unless editing
      // starts only by F2.
      if (onButton || (cell == oldCell && !FOptionsEh.Contains(dghAutoEditF2Only))) ShowEditor();
      if (EditorIsShowing() && onButton) {
        // The press is passed to the inplace editor at its own coordinates so its button reacts to
        // the same click.
        const TPoint p = InplaceEditor()->ScreenToClient(ClientToScreen(TPoint{X, Y}));
        InplaceEditor()->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(p));
      }
      if (column->GetColumnType() == cckCheckBox || column->GetColumnType() == cckImages) FCheckDownCell = cell;
    }
  } else if (EditorIsShowing()) {
    // A non-left press only repaints a showing editor.
    InvalidateEditor();
  }
  EndUpdate();
  endUpdate.G = nullptr;
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

// ---- Move ---------------------------------------------------------------------------------------------------
void TCustomDBGridEh::ExtendSelectionToRow(int ARow) {
  // Last data row above the footers: 20 rows with 2 footers gives 16. Rows out of range or already
  // current are ignored.
  const int bottom = FFooterRowCount > 0 ? RowCount() - FFooterRowCount - 2 : RowCount() - 1;
  if (ARow < FTitleOffset || ARow > bottom || ARow == Row()) return;
  const int distance = ARow - Row();
  // Indicator drags with multi-select move with selection; other drags just move the record.
  if (FIndicatorSelecting && FOptions.Contains(dgMultiSelect))
    MoveBy(true, distance, true, false);
  else
    FDataLink->MoveBy(distance);
}

void TCustomDBGridEh::MouseMove(TShiftState Shift, int X, int Y) {
  // Read by the scroll timer while the button is held.
  FTimerMousePos = {X, Y};
  // The first move after a deferred press inside a selection starts a drag instead of selecting.
  if (FSelectionDragPending) {
    FSelectionDragPending = false;
    BeginDrag(true);
    return;
  }
  if (FPressTracked && FPressedCol >= 0) {
    UpdateTitlePressed(X, Y);
    // Only horizontal distance counts: a press at X 100 becomes a column move at 104. Tracking is
    // cleared and the base grid gets the original press, then this move.
    if (std::abs(X - FMouseDownPos.X) > TitleMoveThreshold && FOptions.Contains(dgColumnResize)) {
      // The press becomes a column move: the platform's press handling starts it where it began.
      const TPoint start = FMouseDownPos;
      const bool right = FRightTitlePress;
      FPressTracked = false;
      FPressedCol = -1;
      FTitlePressedLook = false;
      InvalidateRow(0);
      FRightTitlePress = right;
      TCustomGrid::MouseDown(mbLeft, Shift, start.X, start.Y);
      TCustomGrid::MouseMove(Shift, X, Y);
    }
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
    return;
  }
  if (FIndicatorSelecting || FDataSelecting || FGridMouseState == dgsRectSelectingEh) {
    // Clamped so a drag outside the grid still maps to an edge cell; the scroll timer carries it
    // further.
    const int cx = std::clamp(X, 0, std::max(0, ClientWidth() - 1));
    const int cy = std::clamp(Y, 0, std::max(0, ClientHeight() - 1));
    const TRect area = DataBoxRect();
    const TGridCoord cell = MouseCoord(cx, cy);
    if (cy >= area.Top && cy < area.Bottom && cell.Y >= 0) ExtendSelectionToRow(cell.Y);
    if (FDataSelecting && cx >= area.Left && cx < area.Right && cell.X >= FIndicatorOffset && cell.X != Col())
      MoveCol(cell.X, 0, FGridMouseState == dgsRectSelectingEh);
    // The rectangle grows to the current record and selected column.
    if (FGridMouseState == dgsRectSelectingEh && SelectedIndex() >= 0) {
      FSelection->Rect()->Select(SelectedIndex(), FDataLink->DataSet()->Bookmark(), true);
      Invalidate();
    }
    FTimerShift = Shift;
    if (!PtInRect(area, TPoint{X, Y}))
      StartScrollTimer(FScrollTimerOn ? FScrollTimerInterval : 60);
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
    return;
  }
  if (FGridMouseState == dgsColSelectingEh) {
    const TRect area = DataBoxRect();
    const TGridCoord cell = MouseCoord(std::clamp(X, 0, std::max(0, ClientWidth() - 1)), 0);
    const int dataCol = RawToDataColumn(cell.X);
    // Column selection extends only while over the data box and a real column.
    if (X >= area.Left && X < area.Right && dataCol >= 0 && dataCol < FColumns->Count()) {
      FSelection->Columns()->SelectShift(FColumns->Items(dataCol));
      Invalidate();
    }
    FTimerShift = Shift;
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
    return;
  }
  if (FGridMouseState == dgsColSizingEh) {
    // FSizingOfs keeps the offset from the press, so the line does not jump to the pointer.
    const int pos = FSizingOfs + X;
    if (!FOptionsEh.Contains(dghTraceColSizing)) {
      if (pos != FSizingPos) {
        // Without live tracing only 3-pixel strips around the old and new line positions repaint.
        const TRect oldLine = Rect(FSizingPos - 1, 0, FSizingPos + 2, ClientHeight());
        FSizingPos = pos;
        const TRect newLine = Rect(FSizingPos - 1, 0, FSizingPos + 2, ClientHeight());
        ::InvalidateRect(Handle(), &oldLine, false);
        ::InvalidateRect(Handle(), &newLine, false);
      }
    } else {
      FSizingPos = pos;
      const int width = std::max(1, FSizingPos - ColumnLeftOffset(FSizingIndex));
      if (!FAutoFitColWidths || ComponentState().Contains(csDesigning)) {
        ApplyTracedWidth(FSizingIndex, width);
      } else {
        const int k = ColCount() - FSizingIndex;
        if (FSizingPos < ClientWidth() - k * (1 + GridLineWidth())) ApplyTracedWidth(FSizingIndex, width);
      }
    }
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
    return;
  }
  if (FTracedPlatformSizing && GridState() == gsColSizing) {
    // Traced sizing: the width follows the mouse at once.
    const int index = Geometry().SizingIndex();
    // The width is the pointer's distance from the column's left edge, at least 1.
    const int width = std::max(1, X - ColumnLeftOffset(index));
    ApplyTracedWidth(index, width);
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
    return;
  }
  if (FGridMouseState == dgsRecordMovingEh) {
    TrackRecordMove(X, Y);
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
    return;
  }
  TCustomGrid::MouseMove(Shift, X, Y);
}

// ---- Release -------------------------------------------------------------------------------------------
void TCustomDBGridEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Read before anything resets it: after the base MouseUp, sizing releases raise no click events.
  const TGridState baseState = GridState();
  const bool baseSizing = baseState == gsColSizing || baseState == gsRowSizing;
  if (FGridMouseState == dgsColSizingEh) {
    if (!FOptionsEh.Contains(dghTraceColSizing)) {
      // In traced mode the width was already applied while moving.
      const int width = FSizingPos - ColumnLeftOffset(FSizingIndex);
      FGridMouseState = dgsNormalEh;
      Invalidate();
      // Sizing a column to a pixel or less leaves it as it was.
      if (width > 1) SetColWidths(FSizingIndex, width);
    }
    FGridMouseState = dgsNormalEh;
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
    return;
  }
  if (FGridMouseState == dgsRecordMovingEh) {
    EndRecordMove(X, Y, true);
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
    return;
  }
  if (FSelectionDragPending) {
    FSelectionDragPending = false;
    // A deferred press released without a drag: Ctrl with row select toggles the record, otherwise
    // the selection may be cleared.
    if (Shift.Contains(ssCtrl) && FOptions.Contains(dgRowSelect))
      FBookmarks->SetCurrentRowSelected(!FBookmarks->CurrentRowSelected());
    else if (FOptionsEh.Contains(dghClearSelection))
      ClearSelection();
  } else if (FTracedPlatformSizing && baseState == gsColSizing) {
    FTracedPlatformSizing = false;
    // Traced base sizing ends through CancelMode without the base MouseUp.
    CancelMode();
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
    return;
  }
  FTracedPlatformSizing = false;
  const TDBGridMouseStateEh state = FGridMouseState;
  FGridMouseState = dgsNormalEh;

  const bool wasRightTitle = FRightTitlePress;
  TMouseButton button = Button;
  if (FPressTracked && FPressedCol >= 0) {
    const int pressed = FPressedCol;
    const TGridCoord cell = MouseCoord(X, Y);
    // A title click counts only when released on the pressed cell, within the leaf's strip under
    // merged titles.
    bool counted = PtInRect(ClientRect(), TPoint{X, Y}) && cell.Y == 0 && cell.X == pressed;
    const int dataCol = RawToDataColumn(pressed);
    if (counted && FUseMultiTitle && dataCol >= 0 && dataCol < static_cast<int>(FLeafFieldArr.size()) &&
        FLeafFieldArr[dataCol]) {
      const TRect r = CellRect(pressed, 0);
      counted = Y >= r.Bottom - FLeafFieldArr[dataCol]->Height + 1;
    }
    FPressTracked = false;
    FPressedCol = -1;
    if (FTitlePressedLook) {
      FTitlePressedLook = false;
      InvalidateRow(0);
    }
    if (counted && dataCol >= 0 && dataCol < FColumns->Count()) {
      TColumnEh* column = FColumns->Items(dataCol);
      TitleBtnClick(dataCol, column);
      FSortWithCtrl = Shift.Contains(ssCtrl);
      if (FOptionsEh.Contains(dghAutoSortMarking)) {
        // Ctrl adds to a multi-column sort; notification then waits in FSortMarkingPending, else
        // it is sent now.
        column->Title()->CycleSortMarker(FOptionsEh.Contains(dghMultiSortMarking) && FSortWithCtrl);
        if (!FSortWithCtrl)
          SortMarkingChanged();
        else
          FSortMarkingPending = true;
      }
    }
    if (wasRightTitle) {
      FRightTitlePress = false;
      SetMouseCapture(false);
      // A right title press is released as left so TitleClick below still fires.
      button = mbLeft;
    }
  }
  if (FIndicatorSelecting || FDataSelecting || state != dgsNormalEh) {
    Invalidate();
    if (state != dgsNormalEh || FScrollTimerOn) StopScrollTimer();
  }
  FIndicatorSelecting = false;
  FDataSelecting = false;
  FPressTracked = false;
  // A right press that became a column move gets a left release so the base grid ends the move.
  if (wasRightTitle && baseState == gsColMoving) {
    FRightTitlePress = false;
    SetMouseCapture(false);
    button = mbLeft;
  }

  TCustomGrid::MouseUp(button, Shift, X, Y);

  if (baseSizing) return;
  // Releases inside the editor raise no click events.
  if (EditorIsShowing() && PtInRect(InplaceEditor()->BoundsRect(), TPoint{X, Y})) return;
  const TGridCoord cell = MouseCoord(X, Y);
  const int dataCol = RawToDataColumn(cell.X);
  // Click events need a left (or redirected) release on a column cell.
  if (button != mbLeft || cell.X < FIndicatorOffset || dataCol >= FColumns->Count() || cell.Y < 0) return;
  TColumnEh* column = FColumns->Items(dataCol);
  const int dataBottom = FFooterRowCount > 0 ? RowCount() - FFooterRowCount - 2 : RowCount() - 1;
  if (FOptions.Contains(dgTitles) && cell.Y == 0) {
    TitleClick(column);
  } else if (cell.Y >= FTitleOffset && cell.Y <= dataBottom) {
    CellClick(column);
    // A single click steps a check or image value only when pressed and released on the same cell,
    // the column does not step on double click, and it can be modified.
    if (cell == FCheckDownCell && !column->DblClickNextVal() && !Shift.Contains(ssDouble) &&
        (column->GetColumnType() == cckCheckBox || column->GetColumnType() == cckImages) &&
        column->CanModify(false))
      StepCheckValue(Shift.Contains(ssShift));
  }
  FCheckDownCell = {-1, -1};
}

// ---- Scrolling while the mouse is held ------------------------------------------------------------
void TCustomDBGridEh::TimedScroll(TGridScrollDirections Direction) {
  if (FDataLink->Active()) {
    if (Direction.Contains(sdUp)) {
      // Steps to just before the first buffered record: active record 3 gives MoveBy(-4).
      FDataLink->MoveBy(-FDataLink->ActiveRecord() - 1);
      Direction >> sdUp;
    }
    if (Direction.Contains(sdDown)) {
      // Steps just past the last buffered record: 10 records, active 3 gives MoveBy(7).
      FDataLink->MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord());
      Direction >> sdDown;
    }
  }
  // Vertical flags were removed, so the base grid only scrolls horizontally.
  if (Direction.Contains(sdLeft) || Direction.Contains(sdRight)) TCustomGrid::TimedScroll(Direction);
}
