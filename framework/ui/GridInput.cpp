// The grid's keys and mouse: moving the current cell, opening the editor, and the mouse-tracking
// states (sizing, moving, selecting) with the timer that scrolls while the mouse is outside.
#include <algorithm>

#include "framework/ui/Forms.h"
#include "framework/ui/Grids.h"
#include "framework/ui/WinApi.h"

namespace {

// Identifier of the grid's only timer. SetTimer and KillTimer use it on the grid's own handle, and
// WMTimer passes any other timer id on to the base dispatch.
constexpr std::uintptr_t kScrollTimer = 1;
// Milliseconds between ticks. Each tick scrolls at most one cell per direction, so holding the
// mouse past an edge scrolls about 16 cells a second.
constexpr UINT kScrollInterval = 60;

}  // namespace

// ---- Keys
// ----------------------------------------------------------------------------------------------------

int TCustomGrid::StepColumn(int col, int direction) const {
  // Starts at the neighbour of col and walks in direction (+1 or -1) through the scrollable
  // columns only. It returns the first column with a positive width that IsSelectableColumn
  // accepts. Example: FixedCols 1, ColCount 5, col 2, direction 1, column 3 of width 0 gives 4.
  // The const_cast is there because the hook is not const.
  for (int c = col + direction; c >= FixedCols() && c < ColCount(); c += direction)
    if (ColWidths(c) > 0 && const_cast<TCustomGrid*>(this)->IsSelectableColumn(c)) return c;
  // No such column: the caller's column comes back unchanged, so the key leaves the current cell
  // where it is.
  return col;
}

// Walks cell by cell in reading order. Forward, it wraps from the last column to the first
// scrollable column of the next row; backward, from the first scrollable column to the last column
// of the previous row. The walk stops after span steps, which is the number of scrollable cells.
bool TCustomGrid::TabStep(bool forward, TGridCoord& cell) {
  int cols = ColCount(), fixed = FixedCols();
  int c = cell.X, r = cell.Y;
  // Bounds the loop to one pass over the scrollable cells. Example: 5 columns with 1 fixed and 4
  // rows with 1 fixed give 12 steps.
  int span = (cols - fixed) * (RowCount() - FixedRows());
  for (int i = 0; i < span; ++i) {
    c += forward ? 1 : -1;
    if (c >= cols) {
      c = fixed;
      // Past the last row: there is nothing after this cell, so Tab leaves the grid's cell where
      // it is.
      if (++r >= RowCount()) return false;
    } else if (c < fixed) {
      c = cols - 1;
      if (--r < FixedRows()) return false;
    }
    // The walk came back to where it began, which means no other cell qualifies.
    if (c == cell.X && r == cell.Y) return false;
    // A candidate column must be a tab stop, must be visible (positive width) and must be accepted
    // by the selectable-column hook.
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
  // Brings the geometry's client size up to date before any position is read from it.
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
  // Rows from TopRow to the last fully visible row, at least 1. Example: TopRow 5 and
  // LastFullVisibleCell 14 give a page of 10.
  int page = std::max(1, info.Vert.LastFullVisibleCell - tl.Y + 1);
  // With Ctrl, the arrows scroll the view and the other keys jump within the visible page or to
  // the grid's corners.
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
        // Any other Ctrl key is left unhandled, and Key keeps its value for later handlers.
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
        // With goRowSelect a whole row is selected, so the horizontal arrows scroll the view
        // instead of moving the current column.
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
        // PgDn moves the current cell and the top-left by the same page, so the cell keeps its
        // place on screen. The clamps below and SetTopLeft pull both back into range near the end.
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
        // Tab is ignored unless goTabs is on, and Alt+Tab is never taken. Shift makes the step go
        // backward.
        if (!o.Contains(goTabs) || Shift.Contains(ssAlt)) return;
        if (!TabStep(!shift, target)) {
          // At either end of the grid the key is still consumed, and the current cell stays.
          Key = 0;
          return;
        }
        // Shift here only reverses the Tab. The selection collapses onto the new cell instead of
        // growing.
        select = false;
        break;
      case VK_F2:
        if (!o.Contains(goEditing)) return;
        SetEditorMode(true);
        // F2 opens the editor with its text not selected, unlike Enter, which selects all of it.
        if (FEditorMode && FInplaceEdit) FInplaceEdit->Deselect();
        Key = 0;
        return;
      case VK_ESCAPE:
        if (!FEditorMode) return;
        // Back to the text the cell had when the editor opened.
        if (FInplaceEdit && FInplaceEdit->Text() != FEditOriginal) {
          FInplaceEdit->Reset();
          if (FInplaceEdit->Text() != FEditOriginal) {
            // Raising FUpdating makes UpdateText return at once, so the cell is not written while
            // the text is being set. The single write follows after.
            ++FInplaceEdit->FUpdating;
            FInplaceEdit->SetText(FEditOriginal);
            --FInplaceEdit->FUpdating;
          }
          UpdateText();
        }
        // With goAlwaysShowEditor the editor stays open, showing the restored text.
        if (!o.Contains(goAlwaysShowEditor)) HideEditor();
        Key = 0;
        return;
      default:
        return;
    }
  }
  // Every key that reaches this point is consumed.
  Key = 0;
  // The view moves first, so that MoveColRow's TopLeftShowing starts from the new top-left. After
  // a page key the target is then already in view.
  if (!(newTL == tl)) MoveTopLeft(newTL.X, newTL.Y);
  target.X = std::clamp(target.X, FixedCols(), ColCount() - 1);
  target.Y = std::clamp(target.Y, FixedRows(), RowCount() - 1);
  // The anchor moves with the cell unless Shift with goRangeSelect is extending the selection from
  // it.
  if (!(target == cur)) MoveColRow(target.X, target.Y, !select, true);
}

void TCustomGrid::KeyPress(char& Key) {
  TCustomControl::KeyPress(Key);
  if (Key == 0 || !Options().Contains(goEditing)) return;
  // Enter opens the editor with its text selected. With goAlwaysShowEditor, Enter writes the text
  // to the cell and selects it again instead of closing the editor.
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

// ---- Mouse
// -------------------------------------------------------------------------------------------------------

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A press gives the grid the focus, but not at design time.
  if (!FComponentState.Contains(csDesigning) && CanFocus() && !Focused()) {
    SetFocus();
    if (!IsActiveControl()) return;  // something refused the focus
  }
  if (Button == mbLeft) {
    Geo();
    TGridDrawInfo info;
    CalcDrawInfo(info);
    TGridSizingHit hit;
    // Borders are tested before cells, so a press on a sizing border starts sizing rather than a
    // selection or a move.
    CalcSizingState(X, Y, hit, info);
    FMousePos = FPressPos = {X, Y};
    if (hit.State == gsColSizing || hit.State == gsRowSizing) {
      if (FEditorMode) HideEditor();
      FGeometry.BeginSizing(hit);
      // Draws the dotted line at its starting place at once.
      InvalidateSizingLine(hit.Pos);
    } else {
      TGridCoord cell = FGeometry.MouseCoord(X, Y);
      TGridOptions o = Options();
      if (cell.X >= 0) {
        // A column moves when it is pressed in the fixed rows over a scrollable column. The row
        // case below mirrors this with the fixed columns.
        if (o.Contains(goColMoving) && cell.Y < FixedRows() && cell.X >= FixedCols()) {
          int origin = cell.X, dest = cell.X;
          // The hook may change the origin and the first drop position, or refuse the drag. The
          // timer lets the view scroll while the mouse is held past an edge.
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
          // Read before MoveColRow changes the current cell. A second click on the current cell
          // opens the editor.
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
  // The base handler runs last, so the mouse-down event sees the tracking state already set.
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

// Points over the fixed cells or outside all cells are ignored (MouseCoord's -1 is below any fixed
// count). Otherwise the current cell follows the mouse while the anchor stays, and the selection
// spans both.
void TCustomGrid::ExtendToPoint(int X, int Y) {
  TGridCoord cell = Geo().MouseCoord(X, Y);
  if (cell.X < FixedCols() || cell.Y < FixedRows()) return;
  TGridCoord cur = FGeometry.Current();
  if (!(cell == cur)) MoveColRow(cell.X, cell.Y, false, true);
}

void TCustomGrid::MouseMove(TShiftState Shift, int X, int Y) {
  // Kept for the scroll timer, which has no mouse position of its own.
  FMousePos = {X, Y};
  switch (FGeometry.State()) {
    case gsColSizing:
    case gsRowSizing: {
      int pos = FGeometry.TrackSizing(X, Y);
      // Only when the line moves are its old and new strips repainted, which avoids a repaint for
      // every pixel.
      if (pos != FGeometry.SizingPos()) {
        InvalidateSizingLine(FGeometry.SizingPos());
        FGeometry.SetSizingPos(pos);
        InvalidateSizingLine(pos);
      }
      break;
    }
    case gsColMoving:
    case gsRowMoving: {
      // Geo() refreshes the client size that TrackMoving's pixel layout depends on.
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
  // Read before anything below can end the tracking.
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
      // The geometry is first synced with the current client size. The new extent then goes
      // through SetColWidths or SetRowHeights, so the change hooks, scroll range and editor all
      // follow.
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
      // Repaints in every case, to erase the drop mark.
      Invalidate();
      if (changed) {
        if (state == gsColMoving) {
          // The end hook may adjust the indices or veto the move.
          if (EndColumnDrag(from, to, {X, Y})) MoveColumn(from, to);
        } else {
          if (EndRowDrag(from, to, {X, Y})) MoveRow(from, to);
        }
      }
      break;
    }
    case gsSelecting:
      ExtendToPoint(X, Y);
      // The selection was already extended while the mouse moved, so leaving the state is all that
      // remains.
      FGeometry.CancelTracking();
      break;
    default:
      break;
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

// Scrolls one cell in each given direction. While selecting, the current cell then jumps to the
// edge that was just exposed; for example, scrolling down makes it the last fully visible row.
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
      // Show is false because the view has already been scrolled, and the anchor stays to keep the
      // selection growing.
      MoveColRow(cur.X, cur.Y, false, false);
      break;
    }
    case gsColMoving:
    case gsRowMoving:
      // The cells under the unmoved mouse have changed, so the drop position is worked out again
      // from the last position the mouse reported.
      FGeometry.SetMovePos(FGeometry.TrackMoving(FMousePos.X, FMousePos.Y));
      Invalidate();
      break;
    default:
      break;
  }
}

void TCustomGrid::WMTimer(TMessage& Message) {
  TGridState state = FGeometry.State();
  // Other timers, and ticks that arrive outside the tracking states, go to the base dispatch.
  if (Message.WParam != kScrollTimer ||
      (state != gsSelecting && state != gsColMoving && state != gsRowMoving)) {
    TCustomControl::Dispatch(Message);
    return;
  }
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TGridScrollDirections dirs;
  // Moving a column scrolls only horizontally and moving a row only vertically. Selecting scrolls
  // both ways.
  bool horz = state != gsRowMoving, vert = state != gsColMoving;
  // Under mouse capture X can be negative, and anything left of the fixed boundary counts as the
  // left edge.
  if (horz && FMousePos.X < info.Horz.FixedBoundary) dirs << sdLeft;
  // Scrolling right needs the mouse past the drawn cells and columns left beyond the last fully
  // visible one, so a fully shown grid never scrolls.
  if (horz && FMousePos.X >= info.Horz.GridBoundary && FMousePos.X >= info.Horz.FullVisBoundary - 1 &&
      info.Horz.LastFullVisibleCell < ColCount() - 1)
    dirs << sdRight;
  if (vert && FMousePos.Y < info.Vert.FixedBoundary) dirs << sdUp;
  if (vert && FMousePos.Y >= info.Vert.GridBoundary && info.Vert.LastFullVisibleCell < RowCount() - 1)
    dirs << sdDown;
  if (!dirs.Empty()) TimedScroll(dirs);
}

void TCustomGrid::CancelMode() {
  // The timer can only be killed while a handle exists, but the flag is cleared in either case.
  if (FTimerOn && HandleAllocated()) KillTimer(Handle(), kScrollTimer);
  FTimerOn = false;
  if (FGeometry.State() != gsNormal) {
    // Nothing is applied. The repaint erases any sizing line or drop mark.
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
    // Writes the edited text to the cell now, while the editor still holds it.
    UpdateText();
    FEditorMode = false;
  } else {
    HideEditor();
  }
}

TPoint TCustomGrid::CurrentCellScreenPoint() const {
  const TRect cell = CellRect(Col(), Row());
  // A cell scrolled out of view gives an empty rectangle, so the control's centre is used instead.
  // Example: a cell at 50,20 to 114,38 gives the point (82, 29) before conversion to the screen.
  if (cell.Width() <= 0 || cell.Height() <= 0) return ClientToScreen({Width() / 2, Height() / 2});
  return ClientToScreen({(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2});
}

void TCustomGrid::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CONTEXTMENU:
      // Asked from the keyboard (Shift+F10, the Menu key): the menu opens at the current cell.
      if (SmallPointToPoint(Message.LParam).X == -1 && SmallPointToPoint(Message.LParam).Y == -1) {
        const TPoint at = CurrentCellScreenPoint();
        Message.LParam = MakeLParam(at.X, at.Y);
      }
      break;
    case WM_GETDLGCODE: {
      // Arrows are always kept by the grid. Tab and characters are kept only when the grid uses
      // them, and otherwise the dialog gets them.
      unsigned code = DLGC_WANTARROWS;
      if (Options().Contains(goTabs)) code |= DLGC_WANTTAB;
      if (Options().Contains(goEditing)) code |= DLGC_WANTCHARS;
      Message.Result = code;
      return;
    }
    case WM_HSCROLL:
      if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) {
        WMHScroll(Message);
        return;
      }
      break;
    case WM_VSCROLL:
      // A bar the grid does not own (a descendant drives it) is left to the descendant.
      if (FScrollBars == ssVertical || FScrollBars == ssBoth) {
        WMVScroll(Message);
        return;
      }
      break;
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
      // A cancel sent on behalf of the grid itself is ignored.
      if (LParamToPtr<TControl>(Message.LParam) != this) CancelMode();
      break;
    case WM_CAPTURECHANGED:
      // Lost while the button is still held (a modal box took the mouse): the tracking ends.
      // A release lets the capture go first, with the button up: that is no loss.
      if (FGeometry.State() != gsNormal && GetCaptureControl() != this && GetKeyState(VK_LBUTTON) < 0)
        CancelMode();
      break;
    case WM_SETCURSOR:
      // Only cursor requests over the client area are handled. While sizing, the sizing cursor
      // stays; otherwise the point under the cursor is tested for a border. Result 1 stops the
      // default cursor from replacing it.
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
      // The editor is rebuilt so that it takes the new font and colour.
      if (FEditorMode) InvalidateEditor();
      return;
  }
  TCustomControl::Dispatch(Message);
}
