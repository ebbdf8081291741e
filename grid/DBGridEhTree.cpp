// The direct-access mode: one grid row per record of a data set that offers access to every
// record, scrolled by record number; and the tree rows of such a data set in tree mode, with the
// lines and buttons left of the first visible column's text and the press that expands or
// collapses a node.
#include <algorithm>

#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEh.h"

namespace {
// Width in pixels of one tree level. TreeIndent multiplies the node level by it, and DrawTreeArea
// gives each level one column of this width with its vertical line in the middle (x + 9).
// TreeMouseDown takes the last such column of the indent as the button.
constexpr int LevelWidth = 18;
}

// ---- Rows and scrolling ------------------------------------------------------------------------------
void TCustomDBGridEh::UpdateRowCountDirect() {
  // An empty data set still gets one data row, so the grid never consists of fixed rows alone. For
  // example, FTitleOffset 1 with 0 records gives RowCount 2.
  const int records = std::max(1, FDirectAccessDataSet->RecordCount());
  // The fixed rows are set ahead of the row count only while the grid already has more rows than
  // FTitleOffset. Otherwise the check after SetRowCount sets them once the rows exist.
  if (FixedRows() != FTitleOffset && RowCount() > FTitleOffset) SetFixedRows(FTitleOffset);
  SetRowCount(FTitleOffset + records);
  if (FixedRows() != FTitleOffset) SetFixedRows(FTitleOffset);
  UpdateVertScrollBarDirect();
}

// Keeps the scroll bar in record units. Its range is 1 to the data row count, its position is
// TopRow − FixedRows + 1, and its page is the number of fully visible rows from TopRow. For
// example, FixedRows 1, RowCount 101, TopRow 5 and last full visible row 24 give nMax 100, nPos 5
// and nPage 20.
void TCustomDBGridEh::UpdateVertScrollBarDirect() {
  if (!HandleAllocated()) return;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TScrollInfo si;
  si.fMask = SIF_ALL;
  // With sbAlwaysShowEh the bar stays on screen, disabled, when there is nothing to scroll.
  if (FVertScrollBar->VisibleMode() == sbAlwaysShowEh) si.fMask |= SIF_DISABLENOSCROLL;
  si.nMin = 1;
  si.nMax = RowCount() - FixedRows();
  si.nPage = static_cast<UINT>(std::max(1, info.Vert.LastFullVisibleCell - TopRow() + 1));
  si.nPos = TopRow() - FixedRows() + 1;
  TScrollBar* ext = FVertScrollBar->ExtScrollBar();
  if (ext) {
    ext->SetPageSize(0);
    ext->SetParams(si.nPos, si.nMin, si.nMax);
    ext->SetPageSize(static_cast<int>(si.nPage));
  }
  // When the grid's own bar is hidden or an external bar is used, the window's bar gets the range
  // 1..1, so it has nothing to scroll.
  if (!FVertScrollBar->Visible() || ext) si.nMax = si.nMin;
  ::SetScrollInfo(Handle(), SB_VERT, si, true);
}

// Clamps to FixedRows .. max(FixedRows, MaxTopLeft().Y), so a short data set whose largest top row
// lies below FixedRows stays on the first data row. The scroll bar is refreshed even when the top
// row is unchanged.
void TCustomDBGridEh::SetTopRowClamped(int ARow) {
  const int maxTop = MaxTopLeft().Y;
  ARow = std::clamp(ARow, FixedRows(), std::max(FixedRows(), maxTop));
  if (ARow != TopRow()) {
    const int old = TopRow();
    SetTopRow(ARow);
    if (FOptionsEh.Contains(dghRowHighlight)) {
      InvalidateRow(old);
      InvalidateRow(ARow);
    }
  }
  UpdateVertScrollBarDirect();
}

// Maps a scroll code to a new top row and leaves the range check to SetTopRowClamped. Thumb
// positions are 1-based, so nTrackPos 1 gives FixedRows. SB_BOTTOM asks for the last row and
// relies on the clamp to reach the largest top row. Thumb tracking moves the grid only while
// Tracking is set, and unknown codes change nothing.
void TCustomDBGridEh::ScrollVertDirect(int Code) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  const int page = std::max(1, info.Vert.LastFullVisibleCell - TopRow() + 1);
  TScrollInfo si;
  si.fMask = SIF_ALL;
  FVertScrollBar->GetScrollInfo(si);
  int top = TopRow();
  switch (Code) {
    case SB_LINEUP:
      --top;
      break;
    case SB_LINEDOWN:
      ++top;
      break;
    case SB_PAGEUP:
      top -= page;
      break;
    case SB_PAGEDOWN:
      top += page;
      break;
    case SB_THUMBTRACK:
      if (!FVertScrollBar->Tracking()) return;
      top = FixedRows() + si.nTrackPos - 1;
      break;
    case SB_THUMBPOSITION:
      top = FixedRows() + si.nTrackPos - 1;
      break;
    case SB_TOP:
      top = FixedRows();
      break;
    case SB_BOTTOM:
      top = RowCount() - 1;
      break;
    default:
      return;
  }
  SetTopRowClamped(top);
}

// Asks the data set for enough records to fill every fully visible row, plus one more when the
// last grid row is visible. For example, FTitleOffset 1, LastFullVisibleCell 20 and RowCount 21
// give needed 21; with 15 records loaded, 6 are fetched.
void TCustomDBGridEh::FetchForVisibleRows() {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  int needed = info.Vert.LastFullVisibleCell - FTitleOffset + 1;
  if (info.Vert.LastFullVisibleCell >= RowCount() - 1) ++needed;
  const int have = FDirectAccessDataSet->RecordCount();
  if (needed > have) FDirectAccessDataSet->FetchRecords(needed - have);
}

// ---- Tree rows ------------------------------------------------------------------------------------------
int TCustomDBGridEh::TreeIndent() {
  // Reads the data set's current node, so the row's record must be active first, as TreeMouseDown
  // arranges. Level 3 gives 54 pixels. The result is 0 outside tree mode or for a negative level.
  if (!FDirectAccessDataSet || !FDirectAccessDataSet->TreeMode()) return 0;
  return std::max(0, FDirectAccessDataSet->NodeLevel() * LevelWidth);
}

// Paints the tree area of the active record, one LevelWidth column per level; records of level 0
// or below get nothing. The columns for levels 1 .. level−1 get a full-height line where that
// ancestor level has a next sibling. The last column holds the record's own branch.
void TCustomDBGridEh::DrawTreeArea(TCanvas* ACanvas, TRect ARect) {
  if (!FDirectAccessDataSet || !FDirectAccessDataSet->TreeMode()) return;
  const int level = FDirectAccessDataSet->NodeLevel();
  if (level <= 0) return;
  ACanvas->FillRect(ARect);
  TPen* pen = ACanvas->Pen();
  pen->SetStyle(psSolid);
  pen->SetWidth(1);
  const int midY = (ARect.Top + ARect.Bottom) / 2;
  int x = ARect.Left;
  auto vertical = [&](int bx, int top, int bottom) {
    pen->SetColor(clGray);
    ACanvas->MoveTo(bx + LevelWidth / 2, top);
    ACanvas->LineTo(bx + LevelWidth / 2, bottom);
  };
  // Ancestors: a line down where the ancestor has a sibling after it.
  for (int l = 1; l < level; ++l) {
    if (FDirectAccessDataSet->NodeHasNextSibling(l)) vertical(x, ARect.Top, ARect.Bottom);
    x += LevelWidth;
  }
  // The record's own box: its branch, and its button when it has children.
  const bool last = !FDirectAccessDataSet->NodeHasNextSibling(level);
  // A last child's line stops just past the middle, so it ends at its branch. Otherwise the line
  // runs on to the next sibling below.
  vertical(x, ARect.Top, last ? midY + 1 : ARect.Bottom);
  pen->SetColor(clGray);
  ACanvas->MoveTo(x + LevelWidth / 2, midY);
  ACanvas->LineTo(x + LevelWidth, midY);
  if (FDirectAccessDataSet->NodeHasChildren()) {
    // A 9×9 box centred on the branch line. The horizontal stroke alone is the minus; the vertical
    // stroke through the box centre, added when collapsed, makes it a plus.
    const TRect box = Bounds(x + LevelWidth / 2 - 4, midY - 4, 9, 9);
    ACanvas->Brush()->SetColor(clWindow);
    ACanvas->FillRect(box);
    ACanvas->Brush()->SetColor(clGray);
    ACanvas->FrameRect(box);
    pen->SetColor(clBlack);
    ACanvas->MoveTo(box.Left + 2, midY);
    ACanvas->LineTo(box.Right - 2, midY);
    if (!FDirectAccessDataSet->NodeExpanded()) {
      ACanvas->MoveTo(box.Left + 4, box.Top + 2);
      ACanvas->LineTo(box.Left + 4, box.Bottom - 2);
    }
  }
  if (FOptions.Contains(dgRowLines)) {
    // The data rows' lines do not cross the tree; a silver line closes the area on the right.
    ACanvas->Brush()->SetColor(Color());
    ACanvas->FillRect(Rect(ARect.Left, ARect.Bottom - 1, ARect.Right, ARect.Bottom));
    pen->SetColor(clSilver);
    ACanvas->MoveTo(ARect.Right - 1, ARect.Top);
    ACanvas->LineTo(ARect.Right - 1, ARect.Bottom - 2);
  }
}

// Returns whether X lies in the indent of the first visible column's cell, and QueryOnly stops
// there. To read the node's state, the row's record is made active and then restored. A press on a
// node without children, or left of its last level column, is consumed without change. Otherwise
// the node is toggled.
bool TCustomDBGridEh::TreeMouseDown(int X, int Y, bool QueryOnly) {
  if (!VirtualRecordsMode() || !FDirectAccessDataSet->TreeMode() || FVisibleColumns->Count() == 0) return false;
  const TGridCoord cell = MouseCoord(X, Y);
  if (cell.Y < FTitleOffset || cell.X < FIndicatorOffset) return false;
  if (RawToDataColumn(cell.X) != FVisibleColumns->Items(0)->Index()) return false;
  const TRect r = CellRect(cell.X, cell.Y);
  const int index = cell.Y - FTitleOffset;
  SetActiveRecordForRow(index + FTitleOffset);
  const int indent = TreeIndent();
  const bool expanded = FDirectAccessDataSet->NodeExpanded();
  const bool children = FDirectAccessDataSet->NodeHasChildren();
  RestoreActiveRecord();
  const bool hit = X >= r.Left && X < r.Left + indent;
  if (!hit || QueryOnly) return hit;
  // At level 2 the indent is 36, so only X from r.Left + 18 to r.Left + 35 toggles.
  if (!children || X < r.Left + indent - LevelWidth) return true;
  TDataSet* ds = FDataLink->DataSet();
  const int top = TopRow();
  // Controls stay disabled and FInLayout set during the toggle. An exception restores both before
  // it is rethrown.
  ds->DisableControls();
  FInLayout = true;
  try {
    const int go = FDirectAccessDataSet->SetNodeExpanded(index, !expanded);
    // SetNodeExpanded returns a record number; the data set moves there only when it is positive
    // and differs from the current one.
    if (go > 0 && go != ds->RecNo()) ds->SetRecNo(go);
  } catch (...) {
    FInLayout = false;
    ds->EnableControls();
    throw;
  }
  ds->EnableControls();
  // Expanding or collapsing changes the number of rows. The earlier top row is restored through
  // the clamp, so the view stays put where it can.
  UpdateRowCountDirect();
  SetTopRowClamped(top);
  FInLayout = false;
  Invalidate();
  return true;
}
