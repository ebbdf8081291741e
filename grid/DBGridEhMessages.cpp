// The grid's window messages: scrolling by the vertical bar (by record numbers when the data set
// tells them), the horizontal bar, the cursor over the borders, titles and indicator, cell hints,
// timers, size, focus, the flat border, the wheel, cancelled mouse modes, the deferred layout,
// font and colour changes, and a column's own pop-up menu.
#include <algorithm>

#include "controls/ToolCtrlsEh.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/Menus.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEh.h"

// ---- Scroll bars --------------------------------------------------------------------------------------
void TCustomDBGridEh::WMVScroll(TMessage& Message) {
  // Scrolling by the bar needs an open data set; with none the message is dropped and the base
  // grid never sees it.
  if (!FDataLink->Active()) return;
  if (VirtualRecordsMode()) {
    ScrollVertDirect(LoWord(Message.WParam));
    return;
  }
  TDataSet* ds = FDataLink->DataSet();
  const int code = LoWord(Message.WParam);
  TScrollInfo si;
  si.fMask = SIF_ALL;
  // The bar's range was set by UpdateVertScrollBar, so nTrackPos is read in the same units: a
  // record number when the sum list is sequenced, or a step from 0 to 4 otherwise.
  FVertScrollBar->GetScrollInfo(si);
  switch (code) {
    case SB_LINEUP:
      // This moves to the record just above the first buffered row, so the view scrolls by one
      // line. With the active record at buffer row 3, the move is -4.
      FDataLink->MoveBy(-FDataLink->ActiveRecord() - 1);
      break;
    case SB_LINEDOWN:
      // This moves to the record just below the last buffered row. With 10 buffered records and
      // the active one at row 3, the move is +7, one past row 9.
      FDataLink->MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord());
      break;
    case SB_PAGEUP:
      FDataLink->MoveBy(-VisibleDataRowCount());
      break;
    case SB_PAGEDOWN:
      FDataLink->MoveBy(VisibleDataRowCount());
      break;
    case SB_THUMBPOSITION: {
      // If thumb tracking already moved the data set while dragging, the closing SB_THUMBPOSITION
      // only clears the flag. Moving again would jump a second time.
      if (FThumbTracked) {
        FThumbTracked = false;
        break;
      }
      const int pos = si.nTrackPos;
      // Sequenced positions run from 1 to the record count. The two ends use First and Last, and
      // any position between them goes to SetRecNo.
      if (FSumList->IsSequenced()) {
        if (pos <= 1)
          ds->First();
        else if (pos >= FSumList->GetRecordCount())
          ds->Last();
        else
          FSumList->SetRecNo(pos);
      } else {
        // Without record numbers the bar has five steps: 0 at the start, 4 at the end and 2
        // between. Positions 1 and 3 page, and 2 leaves the record where it is.
        switch (pos) {
          case 0:
            ds->First();
            break;
          case 1:
            FDataLink->MoveBy(-VisibleDataRowCount());
            break;
          case 3:
            FDataLink->MoveBy(VisibleDataRowCount());
            break;
          case 4:
            ds->Last();
            break;
          default:
            break;
        }
      }
      break;
    }
    case SB_THUMBTRACK:
      // Live tracking needs record numbers. It moves by the gap between the thumb and the current
      // record: a thumb at 50 with the record at 20 moves by 30.
      if (FVertScrollBar->Tracking() && FSumList->IsSequenced()) {
        FDataLink->MoveBy(si.nTrackPos - FSumList->GetRecNo());
        FThumbTracked = true;
      }
      break;
    // SB_TOP and SB_BOTTOM also come from Ctrl with an arrow, rewritten in WndProc.
    case SB_TOP:
      ds->First();
      break;
    case SB_BOTTOM:
      ds->Last();
      break;
    default:
      break;
  }
}

void TCustomDBGridEh::WMHScroll(TMessage& Message) {
  // The message is copied, so the caller's message stays unchanged.
  TMessage m = Message;
  // With tracking on, each drag step reaches the base grid as a final thumb position, keeping the
  // thumb's position in the high word.
  if (FHorzScrollBar->Tracking() && LoWord(m.WParam) == SB_THUMBTRACK)
    m.WParam = MakeWParam(SB_THUMBPOSITION, HiWord(m.WParam));
  TCustomGrid::Dispatch(m);
  // The external bar is brought in line with the column the base grid scrolled to.
  UpdateHorzScrollBar();
}

// ---- Cursor ----------------------------------------------------------------------------------------------------
void TCustomDBGridEh::WMSetCursor(TMessage& Message) {
  // Hits outside the client area keep the base grid's cursor.
  if (LoWord(Message.LParam) != HTCLIENT) {
    TCustomGrid::Dispatch(Message);
    return;
  }
  TPoint p;
  GetCursorPos(p);
  p = ScreenToClient(p);
  TDBGridMouseStateEh own = dgsNormalEh;
  int index = -1, pos = 0, ofs = 0;
  // OwnSizingHitTest reports whether the point lies on a column border that the grid sizes itself.
  OwnSizingHitTest(p.X, p.Y, own, index, pos, ofs);
  TCursor cursor = crDefault;
  // The split cursor shows over such a border and also stays for as long as a sizing drag runs,
  // even if the mouse leaves the border.
  if (own == dgsColSizingEh || FGridMouseState == dgsColSizingEh) {
    cursor = crHSplit;
  } else if (GridState() == gsNormal) {
    const TGridCoord cell = MouseCoord(p.X, p.Y);
    // Over the indicator, in a data row of a non-empty data set, with record selection allowed,
    // the cursor shows that a click selects records.
    if (FOptions.Contains(dgMultiSelect) && cell.X >= 0 && cell.X < FIndicatorOffset && cell.Y >= FTitleOffset &&
        FDataLink->Active() && !FDataLink->DataSet()->IsEmpty() && FAllowedSelections.Contains(gstRecordBookmarks)) {
      cursor = crRightCursorEh;
    } else if (FOptions.Contains(dgTitles) && !FOptions.Contains(dgRowSelect) && cell.Y == 0 &&
               cell.X >= FIndicatorOffset && FAllowedSelections.Contains(gstColumns) &&
               FOptions.Contains(dgMultiSelect)) {
      // The lower band of a title cell selects columns: 7 pixels, or the whole cell if it is
      // shorter. For a title 20 pixels high, points from 13 pixels above its bottom edge qualify.
      const TRect r = CellRect(cell.X, 0);
      if (p.Y >= r.Bottom - std::min(7, r.Height())) cursor = crDownCursorEh;
    }
  }
  // If the screen has no cursor for the chosen index, the base grid sets the cursor as usual.
  if (cursor != crDefault && Screen->Cursors(cursor)) {
    ::SetCursor(Screen->Cursors(cursor));
    Message.Result = 1;
    return;
  }
  TCustomGrid::Dispatch(Message);
}

// ---- Hints ------------------------------------------------------------------------------------------------
bool TCustomDBGridEh::CellHintInfo(int ACol, int ARow, TPoint MousePos, AnsiString& Text, TRect& CellRectOut,
                                   TFont* Font, TAlignment& Alignment, bool& WordWrap) {
  int dataCol = 0, dataRow = 0;
  // Negative coordinates lie outside every cell.
  if (ACol < 0 || ARow < 0) return false;
  const TCellAreaEh area = GetCellType(ACol, ARow, dataCol, dataRow);
  // Only data columns give hints; the indicator and other column kinds do not.
  if (area.ColKind != cakDataColEh || dataCol < 0 || dataCol >= FColumns->Count()) return false;
  TColumnEh* column = FColumns->Items(dataCol);
  TRect r = CellRect(ACol, ARow);
  CellRectOut = r;
  WordWrap = false;
  const bool lowestTitle = FOptions.Contains(dgTitles) && ARow == 0;
  if (lowestTitle) {
    if (!column->Title()->ToolTips()) return false;
    Font->Assign(column->Title()->Font());
    Alignment = column->Title()->Alignment();
    Text = column->Title()->Caption();
    // In a multi-line title, the hint shows the leaf node's text, and the rectangle shrinks to the
    // leaf's band at the bottom. A cell with its bottom at 40 and a leaf 18 high starts at 23.
    if (FUseMultiTitle && dataCol < static_cast<int>(FLeafFieldArr.size()) && FLeafFieldArr[dataCol]) {
      Text = FLeafFieldArr[dataCol]->Text;
      r.Top = r.Bottom - FLeafFieldArr[dataCol]->Height + 1;
    }
    // Title hints wrap whenever the title can hold more than one line.
    WordWrap = FUseMultiTitle || FTitleHeight != 0 || FTitleLines != 0;
  } else if (area.RowKind == carDataEh && FDataLink->Active() && column->ToolTips()) {
    // Rows below the loaded records have no record to show.
    if (dataRow >= RowRecordCount()) return false;
    // DisplayText is read between switching to this row's record and restoring the active one, so
    // it matches what the row draws.
    SetActiveRecordForRow(ARow);
    Text = column->DisplayText();
    RestoreActiveRecord();
    Font->Assign(column->Font());
    Alignment = column->Alignment();
    WordWrap = column->WordWrap() && FAllowWordWrap;
    // The edit button and the image are taken off the text area, so the hint test below measures
    // only the text part.
    if (column->AlwaysShowEditButton()) r.Right -= column->EditButtonsWidth();
    if (column->ImageList() && column->ShowImageAndText()) r.Left += column->ImageList()->Width() + 5;
  } else if (area.RowKind == carFooterEh && FDataLink->Active() && column->ToolTips()) {
    Text = FooterValueText(dataRow - 1, dataCol);
    Font->Assign(FFooterFont.get());
    TColumnFooterEh* footer = column->UsedFooter(dataRow - 1);
    Alignment = footer ? footer->Alignment() : taLeftJustify;
  } else {
    return false;
  }
  // A mouse outside the text part of the cell, for example over the button, gives no hint.
  if (MousePos.X < r.Left || MousePos.X >= r.Right) return false;
  CellRectOut = r;
  TCanvas* c = Canvas();
  c->Font()->Assign(Font);
  int width = 0, height = 0;
  // The hint is shown only when the text, measured in the hint's font on the grid's canvas, does
  // not fit the rectangle.
  return TextDoesNotFit(c, DT_NOPREFIX, 2, width, height, WordWrap, r, Text, 2);
}

void TCustomDBGridEh::CMHintShow(TMessage& Message) {
  TCustomGrid::Dispatch(Message);
  // A nonzero result cancels the hint; if the base grid already cancelled it, nothing more is
  // done.
  if (Message.Result != 0) return;
  auto* info = LParamToPtr<THintInfo>(Message.LParam);
  if (!info) return;
  const TPoint p = info->CursorPos;
  const TGridCoord cell = MouseCoord(p.X, p.Y);
  const int dataCol = RawToDataColumn(cell.X);
  // A title's own Hint string comes before the text hint, and only its short part is shown.
  if (FOptions.Contains(dgTitles) && cell.Y == 0 && dataCol >= 0 && dataCol < FColumns->Count() &&
      !FColumns->Items(dataCol)->Title()->Hint().empty()) {
    info->HintStr = GetShortHint(FColumns->Items(dataCol)->Title()->Hint());
    // The cursor rectangle is the title cell, so the hint is asked for again once the mouse leaves
    // it.
    info->CursorRect = CellRect(cell.X, cell.Y);
    return;
  }
  // While the mouse is captured or Ctrl is held, no cell hint shows.
  if (MouseCapture() || GetKeyState(VK_CONTROL) < 0) {
    Message.Result = 1;
    return;
  }
  AnsiString text;
  TRect r;
  TFont font;
  TAlignment alignment = taLeftJustify;
  bool wrap = false;
  if (!CellHintInfo(cell.X, cell.Y, p, text, r, &font, alignment, wrap)) {
    Message.Result = 1;
    // The cancelled hint is still bound to the cell, so it is checked again only after the mouse
    // moves to another cell.
    info->CursorRect = cell.X >= 0 ? CellRect(cell.X, cell.Y) : info->CursorRect;
    return;
  }
  info->HintStr = text;
  info->CursorRect = r;
  // The hint window sits one pixel left of and two pixels above the text area, so its text covers
  // the cell's own text.
  TPoint at = ClientToScreen(TPoint{r.Left - 1, r.Top - 2});
  if (alignment == taRightJustify) {
    Canvas()->Font()->Assign(&font);
    // For right-aligned text, the hint is moved left so that its text ends where the cell's text
    // ends, 6 pixels in from the right edge.
    at.X = ClientToScreen(TPoint{r.Right - Canvas()->TextWidth(text) - 6, 0}).X;
  }
  info->HintPos = at;
  // Wrapped hints are kept to the cell's width; other hints may reach the client width.
  info->HintMaxWidth = wrap ? r.Width() : ClientWidth();
}

void TCustomDBGridEh::CMHintShowPause(TMessage& Message) {
  TCustomGrid::Dispatch(Message);
  // LParam points at the pause before a hint shows. Setting it to zero shows the hint at once.
  auto* pause = LParamToPtr<int>(Message.LParam);
  if (!pause) return;
  TPoint p;
  GetCursorPos(p);
  p = ScreenToClient(p);
  const TGridCoord cell = MouseCoord(p.X, p.Y);
  int dataCol = 0, dataRow = 0;
  // As in CellHintInfo, only cells of data columns are considered.
  if (cell.X < 0 || cell.Y < 0) return;
  const TCellAreaEh area = GetCellType(cell.X, cell.Y, dataCol, dataRow);
  if (area.ColKind != cakDataColEh || dataCol < 0 || dataCol >= FColumns->Count()) return;
  TColumnEh* column = FColumns->Items(dataCol);
  bool now = false;
  if (area.RowKind == carFooterEh) {
    // A footer cell takes tooltips either from its column or from the default footer values.
    now = column->ToolTips() || FColumnDefValues->Footer()->ToolTips();
  } else if (area.RowKind == carDataEh) {
    now = column->ToolTips();
  } else if (cell.Y == 0 && FOptions.Contains(dgTitles)) {
    // A title with its own Hint string keeps the normal pause.
    now = column->Title()->ToolTips() && column->Title()->Hint().empty();
  }
  if (now) *pause = 0;
}

// ---- Size, focus, border --------------------------------------------------------------------------------
void TCustomDBGridEh::WMSize(TMessage& Message) {
  TCustomGrid::Dispatch(Message);
  // While an update lock is held, the layout is posted for later instead of run now.
  if (FUpdateLock > 0) {
    PostDeferredLayout();
    return;
  }
  // Auto-fitted widths depend on the client width, so a resize lays out the whole grid. Otherwise
  // only the rows and the bars follow the new height.
  if (FAutoFitColWidths && !ComponentState().Contains(csDesigning)) {
    LayoutChanged();
  } else {
    UpdateRowCount();
    UpdateScrollAndFooter();
  }
}

void TCustomDBGridEh::WMNCPaint(TMessage& Message) {
  TCustomGrid::Dispatch(Message);
  // The flat border is drawn after the base grid's non-client painting, so it covers that
  // painting.
  PaintFlatBorder();
}

void TCustomDBGridEh::CancelGridMode() {
  // Each mouse mode the grid runs itself ends here: sizing repaints, record moving ends without a
  // drop, the scroll timer stops, and selecting by indicator or by data is cleared.
  if (FGridMouseState == dgsColSizingEh) Invalidate();
  if (FGridMouseState == dgsRecordMovingEh) EndRecordMove(-1, -1, false);
  StopScrollTimer();
  FGridMouseState = dgsNormalEh;
  FIndicatorSelecting = false;
  FDataSelecting = false;
  if (FPressTracked) CancelTitleTracking();
}

// ---- The wheel -----------------------------------------------------------------------------------------
bool TCustomDBGridEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  // In virtual records mode, Shift moves the current record and a plain wheel scrolls the top row.
  // Ctrl makes either step a page.
  if (VirtualRecordsMode()) {
    bool handled = false;
    if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, handled);
    if (handled) return true;
    if (Shift.Contains(ssShift))
      FDataLink->MoveBy(Shift.Contains(ssCtrl) ? VisibleDataRowCount() : 1);
    else
      SetTopRowClamped(TopRow() + (Shift.Contains(ssCtrl) ? VisibleDataRowCount() : 1));
    return true;
  }
  if (OnMouseWheelDown) {
    bool handled = false;
    OnMouseWheelDown(this, Shift, MousePos, handled);
    if (handled) return true;
  }
  // Otherwise each notch moves one record down. The wheel counts as handled even with no open data
  // set.
  if (FDataLink->Active()) FDataLink->MoveBy(1);
  return true;
}

bool TCustomDBGridEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  // This mirrors the wheel-down handler with the steps negated.
  if (VirtualRecordsMode()) {
    bool handled = false;
    if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, handled);
    if (handled) return true;
    if (Shift.Contains(ssShift))
      FDataLink->MoveBy(Shift.Contains(ssCtrl) ? -VisibleDataRowCount() : -1);
    else
      SetTopRowClamped(TopRow() - (Shift.Contains(ssCtrl) ? VisibleDataRowCount() : 1));
    return true;
  }
  if (OnMouseWheelUp) {
    bool handled = false;
    OnMouseWheelUp(this, Shift, MousePos, handled);
    if (handled) return true;
  }
  if (FDataLink->Active()) FDataLink->MoveBy(-1);
  return true;
}

// ---- The window procedure and the message table ---------------------------------------------------
void TCustomDBGridEh::WndProc(TMessage& Message) {
  // Ctrl with a scroll arrow jumps to the first or last record (or column).
  if ((Message.Msg == WM_VSCROLL || Message.Msg == WM_HSCROLL) && GetKeyState(VK_CONTROL) < 0) {
    // Ctrl turns a line step into a jump to the end, which WMVScroll turns into First or Last.
    const int code = LoWord(Message.WParam);
    if (code == SB_LINEUP) Message.WParam = MakeWParam(SB_TOP, HiWord(Message.WParam));
    if (code == SB_LINEDOWN) Message.WParam = MakeWParam(SB_BOTTOM, HiWord(Message.WParam));
  }
  const TDragMode mode = DragMode();
  const bool automatic = mode == dmAutomatic && !ComponentState().Contains(csDesigning);
  // With automatic dragging, the press runs with dragging set to manual so the base grid does not
  // start a drag itself. The mode and the armed flag are restored on an exception too.
  if (automatic && (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK)) {
    // The grid's own press runs first; a press on a cell may then become a drag.
    FSelectionDragArmed = FOptions.Contains(dgMultiSelect);
    SetDragMode(dmManual);
    try {
      TCustomGrid::WndProc(Message);
    } catch (...) {
      SetDragMode(mode);
      FSelectionDragArmed = false;
      throw;
    }
    SetDragMode(mode);
    FSelectionDragArmed = false;
    const TPoint p = SmallPointToPoint(Message.LParam);
    const TGridCoord cell = MouseCoord(p.X, p.Y);
    // The drag starts only for a press on a non-fixed cell while no other mouse work of the grid
    // is running. With false it waits for the mouse to move.
    if (Message.Msg == WM_LBUTTONDOWN && cell.X >= FixedCols() && cell.Y >= FixedRows() && !FSelectionDragPending &&
        FGridMouseState == dgsNormalEh && GridState() == gsNormal && !FIndicatorSelecting && !FDataSelecting)
      BeginDrag(false);
    return;
  }
  TCustomGrid::WndProc(Message);
}

void TCustomDBGridEh::DefaultHandler(TMessage& Message) {
  TCustomGrid::DefaultHandler(Message);
  // Only a right-button release that the base handling left unhandled opens a column's menu.
  if (Message.Msg != WM_RBUTTONUP || Message.Result != 0) return;
  const TPoint p = SmallPointToPoint(Message.LParam);
  const TGridCoord cell = MouseCoord(p.X, p.Y);
  const int dataCol = RawToDataColumn(cell.X);
  // Rows above the data rows, and anything outside a data column, keep the default behaviour.
  if (cell.Y < FTitleOffset || dataCol < 0 || dataCol >= FColumns->Count()) return;
  TPopupMenu* menu = FColumns->Items(dataCol)->PopupMenu();
  if (!menu || !menu->AutoPopup()) return;
  // Mouse modes are cancelled before the menu takes the mouse. The menu is told that the grid
  // opened it.
  CancelMode();
  menu->SetPopupComponent(this);
  const TPoint screen = ClientToScreen(p);
  menu->Popup(screen.X, screen.Y);
  Message.Result = 1;
}

bool TCustomDBGridEh::FilterRowPress(TMessage& Message) {
  // Presses go to the filter row only when it is visible and the grid is running, not being
  // designed.
  if (!FSTFilter || !FSTFilter->Visible() || ComponentState().Contains(csDesigning)) return false;
  const TPoint p = SmallPointToPoint(Message.LParam);
  const TGridCoord cell = MouseCoord(p.X, p.Y);
  if (cell.Y < 0 || !IsFilterRow(cell.Y)) return false;
  const int dataCol = RawToDataColumn(cell.X);
  if (dataCol < 0 || dataCol >= FColumns->Count() || !IsFilterCellShown(dataCol)) return false;
  // If focus cannot be taken, the press is still consumed, so the base grid does not act on it.
  if (!AcquireFocus()) return true;
  // The filter editor works only while nothing is selected: the press ends a selection.
  if (SelectionType() != gstNon) {
    FSelection->Clear();
    SelectionChanged();
  }
  ShowFilterEdit(dataCol);
  // Only a left press places the caret, at the click's x position converted into the editor's
  // coordinates.
  if (Message.Msg == WM_LBUTTONDOWN && FFilterEdit && FFilterEdit->Visible())
    FFilterEdit->PlaceCaretAt(FFilterEdit->ScreenToClient(ClientToScreen(p)).X);
  return true;
}

void TCustomDBGridEh::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CONTEXTMENU: {
      // Asked from the keyboard: the current column's own menu first, as a right click on its
      // cell has it; else the grid's, both at the current cell.
      const TPoint p = SmallPointToPoint(Message.LParam);
      const int dataCol = RawToDataColumn(Col());
      // A keyboard request arrives with both coordinates at -1. A mouse request, or one already
      // handled, goes to the base handling.
      if (p.X != -1 || p.Y != -1 || Message.Result != 0 || dataCol < 0 || dataCol >= FColumns->Count()) break;
      TPopupMenu* menu = FColumns->Items(dataCol)->PopupMenu();
      if (!menu || !menu->AutoPopup()) break;
      CancelMode();
      menu->SetPopupComponent(this);
      const TPoint at = CurrentCellScreenPoint();
      menu->Popup(at.X, at.Y);
      Message.Result = 1;
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // A press on the filter row is taken before the base grid sees it.
      if (FilterRowPress(Message)) return;
      break;
    case WM_LBUTTONDBLCLK: {
      // The grid reports a double click itself from its press handling (which leaves out the
      // double click that fits a column's width), so the base control's report is skipped.
      const bool clickEvents = FControlStyle.Contains(csClickEvents);
      // The flag is restored only if it was set before, on an exception as well.
      FControlStyle >> csClickEvents;
      try {
        TCustomGrid::Dispatch(Message);
      } catch (...) {
        if (clickEvents) FControlStyle << csClickEvents;
        throw;
      }
      if (clickEvents) FControlStyle << csClickEvents;
      return;
    }
    case WM_CREATE:
      TCustomGrid::Dispatch(Message);
      // WindowCreated runs after the base creation, once the handle exists.
      WindowCreated();
      return;
    case CM_DEFERLAYOUTEH:
      // A posted layout request runs only when no layout lock is held; otherwise it is dropped.
      if (FLayoutLock == 0) LayoutChanged();
      return;
    case WM_VSCROLL:
      WMVScroll(Message);
      return;
    case WM_HSCROLL:
      WMHScroll(Message);
      return;
    case WM_SETCURSOR:
      WMSetCursor(Message);
      return;
    case WM_TIMER:
      WMTimer(Message);
      return;
    case WM_SIZE:
      WMSize(Message);
      return;
    case WM_CHAR:
      WMChar(Message);
      return;
    case WM_NCPAINT:
      WMNCPaint(Message);
      return;
    case WM_ERASEBKGND:
      // The background is reported as erased without erasing it, which leaves all drawing to the
      // paint pass.
      Message.Result = 1;
      return;
    case CM_HINTSHOW:
      CMHintShow(Message);
      return;
    case CM_HINTSHOWPAUSE:
      CMHintShowPause(Message);
      return;
    case CM_WANTSPECIALKEY:
      // While the shown record is being edited or inserted Escape is the grid's: it drops the
      // record (its own key handling) instead of reaching the form's cancel button, which would
      // close the form under the unposted record.
      if (LoWord(Message.WParam) == VK_ESCAPE && FDataLink->Active() &&
          (FDataLink->DataSet()->State() == dsEdit || FDataLink->DataSet()->State() == dsInsert)) {
        Message.Result = 1;
        return;
      }
      break;
    case WM_GETDLGCODE:
      TCustomGrid::Dispatch(Message);
      // With incremental search, the grid asks for character keys even inside a dialog.
      if (FOptionsEh.Contains(dghPreferIncSearch) || FOptionsEh.Contains(dghIncSearch))
        Message.Result |= DLGC_WANTCHARS;
      return;
    case WM_CANCELMODE:
      CancelGridMode();
      // The filter editor is cancelled too, and the base grid still receives the message
      // afterwards.
      if (FFilterEditMode && FFilterEdit) FFilterEdit->Perform(WM_CANCELMODE);
      break;
    case CM_CANCELMODE:
      // A cancel sent by this grid itself does not end its own modes.
      if (LParamToPtr<TControl>(Message.LParam) != this) CancelGridMode();
      break;
    case WM_CAPTURECHANGED:
      // Modes end only when another control took the capture while the left button is still down.
      if (GetCaptureControl() != this && (FPressTracked || FGridMouseState != dgsNormalEh) &&
          GetKeyState(VK_LBUTTON) < 0)
        CancelGridMode();
      break;
    case WM_SETFOCUS:
      TCustomGrid::Dispatch(Message);
      // With row select, the whole row is repainted because its focus look spans the row. An open
      // filter editor takes the focus back.
      if (FOptions.Contains(dgRowSelect)) InvalidateRow(Row());
      if (FFilterEditMode && FFilterEdit && FFilterEdit->HandleAllocated()) FFilterEdit->SetFocus();
      InvalidateCell(Col(), Row());
      return;
    case WM_KILLFOCUS:
      // A pending sort marking is applied before focus leaves.
      if (FSortMarkingPending) {
        FSortMarkingPending = false;
        SortMarkingChanged();
      }
      TCustomGrid::Dispatch(Message);
      if (FOptions.Contains(dgRowSelect)) InvalidateRow(Row());
      InvalidateCell(Col(), Row());
      return;
    case CM_SYSCOLORCHANGE:
      // The painted edit-button faces carry the old colours.
      TCustomGrid::Dispatch(Message);
      ClearButtonsBitmapCache();
      return;
    case CM_FONTCHANGED:
      TCustomGrid::Dispatch(Message);
      // Cached per-column state is reset before the layout, since the layout measures row and
      // title heights from the fonts.
      for (int i = 0; i < FColumns->Count(); ++i) FColumns->Items(i)->ResetCachedState();
      LayoutChanged();
      return;
    case CM_PARENTFONTCHANGED:
      TCustomGrid::Dispatch(Message);
      if (ParentFont()) {
        // The flag stays raised while the title and footer fonts copy the grid's font. It is
        // lowered on an exception as well.
        FChangingOwnFonts = true;
        try {
          FTitleFont->Assign(Font());
          FFooterFont->Assign(Font());
        } catch (...) {
          FChangingOwnFonts = false;
          throw;
        }
        FChangingOwnFonts = false;
        LayoutChanged();
      }
      return;
    case CM_PARENTCOLORCHANGED:
      TCustomGrid::Dispatch(Message);
      if (ParentColor()) {
        // The footer colour follows the parent's colour.
        FFooterColor = Color();
        Invalidate();
      }
      return;
    case CM_MOUSEWHEEL:
      // While the filter is being edited, the wheel goes to the filter editor instead of the grid.
      if (FFilterEditMode && FFilterEdit && FFilterEdit->HandleAllocated()) {
        FFilterEdit->Perform(Message.Msg, Message.WParam, Message.LParam);
        return;
      }
      break;
    default:
      break;
  }
  TCustomGrid::Dispatch(Message);
}
