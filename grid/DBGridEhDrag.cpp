// Moving records by dragging their indicator cell: the drag's start over the indicator, the drop
// line that follows the mouse (scrolling the records at the edges), and the move itself, handed to
// OnMoveRecords, to the direct-access data set or to the data service.
#include <algorithm>

#include "framework/ui/WinApi.h"
#include "grid/DBGridEh.h"

namespace {
constexpr int LevelWidth = 18;
constexpr int MoveScrollInterval = 60;
}  // namespace

// A drag starts only from the indicator column, over a data row of a non-empty, modifiable data
// set. QueryOnly stops after these checks, before any state changes.
bool TCustomDBGridEh::StartRecordMove(int X, int Y, bool QueryOnly) {
  if (!FDataLink->Active() || !FOptionsEh.Contains(dghRecordMoving)) return false;
  const TGridCoord cell = MouseCoord(X, Y);
  // With footers, the last data row sits two rows above the end of the grid minus the footers:
  // RowCount 20 with 2 footer rows gives 16.
  const int bottom = FFooterRowCount > 0 ? RowCount() - FFooterRowCount - 2 : RowCount() - 1;
  if (cell.X < 0 || cell.X >= FIndicatorOffset || cell.Y < FTitleOffset || cell.Y > bottom) return false;
  TDataSet* ds = FDataLink->DataSet();
  if (ds->IsEmpty() || !ds->CanModify()) return false;
  // The record under the row is made current just long enough to read its bookmark and selection
  // state.
  SetActiveRecordForRow(cell.Y);
  const TBookmarkStr bookmark = ds->Bookmark();
  const bool selected = FBookmarks->CurrentRowSelected();
  RestoreActiveRecord();
  const int position = VirtualRecordsMode() ? cell.Y - FTitleOffset : -1;
  if (FBookmarks->Count() > 1) {
    // With several records selected only a selected one moves them, and only without Shift, Ctrl
    // or Alt (those change the selection).
    const bool modifiers = GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
    if (!selected || modifiers) return false;
  }
  if (QueryOnly) return true;
  int origin = cell.Y, destination = cell.Y;
  if (!BeginRowDrag(origin, destination, TPoint{X, Y})) return false;
  FMoveSourceRow = FMoveTargetRow = cell.Y;
  FMoveSourcePos = FMoveTargetPos = position;
  FMoveBookmark = bookmark;
  FMoveLevel = -1;
  FGridMouseState = dgsRecordMovingEh;
  const TRect r = CellRect(0, cell.Y);
  FMoveLineY = r.Top;
  FMoveLineX = 0;
  FTimerMousePos = {X, Y};
  Invalidate();
  StartScrollTimer(MoveScrollInterval);
  FPressTracked = true;
  return true;
}

// Returns the x where the drop line starts, and in tree mode the level the records would take.
// With left 100, rowLevel 2 and an upward move, Level starts at 2 and x at 136. X 180 lies past
// that, so Level becomes min(80 / 18, 3) = 3 and x becomes 154. Outside virtual tree mode it
// returns 0 with Level -1.
int TCustomDBGridEh::CalcMoveTarget(int TargetRow, int X, int& Level) {
  Level = -1;
  if (!VirtualRecordsMode() || !FDirectAccessDataSet->TreeMode()) return 0;
  const int left = CellRect(FIndicatorOffset, TargetRow).Left;
  SetActiveRecordForRow(TargetRow);
  const int rowLevel = FDirectAccessDataSet->NodeLevel();
  RestoreActiveRecord();
  int nextLevel = 1;
  // For the last row, the next row's level defaults to 1.
  if (TargetRow + 1 < RowCount()) {
    SetActiveRecordForRow(TargetRow + 1);
    nextLevel = std::max(1, FDirectAccessDataSet->NodeLevel());
    RestoreActiveRecord();
  }
  Level = TargetRow > FMoveSourceRow ? nextLevel : std::max(1, rowLevel);
  int start = left + Level * LevelWidth;
  if (X > start) {
    Level = std::min((X - left) / LevelWidth, rowLevel + 1);
    start = left + Level * LevelWidth;
  }
  return start;
}

void TCustomDBGridEh::TrackRecordMove(int X, int Y) {
  FTimerMousePos = {X, Y};
  const TRect area = DataBoxRect();
  // X is clamped into the client area so that a pointer beside the grid still maps to a row.
  TGridCoord cell = MouseCoord(std::clamp(X, 0, std::max(0, ClientWidth() - 1)), Y);
  int target = cell.Y;
  const int bottom = FFooterRowCount > 0 ? RowCount() - FFooterRowCount - 2 : RowCount() - 1;
  if (!VirtualRecordsMode()) {
    if (Y < area.Top) {
      // Above the data area, the current record moves one before the first buffered record, for
      // example MoveBy(-4) from ActiveRecord 3, which scrolls the rows by one. Below it,
      // MoveBy(RecordCount - ActiveRecord) lands one past the last buffered record.
      if (FDataLink->MoveBy(-FDataLink->ActiveRecord() - 1) != 0) Update();
      target = FTitleOffset;
    } else if (Y >= area.Bottom) {
      if (FDataLink->MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord()) != 0) Update();
      target = std::min(bottom, FTitleOffset + FDataLink->RecordCount() - 1);
    }
  } else {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    if (Y < area.Top) {
      // Virtual mode scrolls by moving the top row instead. Going down, it targets the last fully
      // visible row after recalculating.
      SetTopRowClamped(TopRow() - 1);
      target = TopRow();
    } else if (Y >= area.Bottom) {
      SetTopRowClamped(TopRow() + 1);
      CalcDrawInfo(info);
      target = info.Vert.LastFullVisibleCell;
    }
  }
  // A target outside the data rows leaves the line where it was.
  if (target < FTitleOffset || target > bottom) return;
  int level = -1;
  const int lineX = CalcMoveTarget(target, X, level);
  const int position = VirtualRecordsMode() ? target - FTitleOffset : -1;
  if (target == FMoveTargetRow && lineX == FMoveLineX && level == FMoveLevel) return;
  // The move is only checked here, and a refused target keeps the previous line.
  if (!MoveRecords(target - FTitleOffset, level, true)) return;
  FMoveTargetRow = target;
  FMoveTargetPos = position;
  FMoveLevel = level;
  FMoveLineX = lineX;
  const TRect r = CellRect(0, target);
  // When moving downward the line sits under the target row; otherwise it sits above it.
  FMoveLineY = target > FMoveSourceRow ? r.Bottom : r.Top;
  Invalidate();
}

void TCustomDBGridEh::EndRecordMove(int /*X*/, int /*Y*/, bool Accept) {
  StopScrollTimer();
  FGridMouseState = dgsNormalEh;
  FPressTracked = false;
  FMoveLineY = -1;
  Invalidate();
  int origin = FMoveSourceRow, destination = FMoveTargetRow;
  // Dropping where the drag began moves nothing. The drag state is cleared before the move, so the
  // line is gone even if the move raises.
  const bool moved = FMoveTargetRow != FMoveSourceRow || FMoveTargetPos != FMoveSourcePos;
  if (Accept && moved && EndRowDrag(origin, destination, FTimerMousePos))
    MoveRecords(FMoveTargetRow - FTitleOffset, FMoveLevel, false);
  FMoveSourceRow = FMoveTargetRow = -1;
}

void TCustomDBGridEh::DrawMoveLine(int XFrom, int XTo) {
  (void)XTo;
  FMoveLineX = XFrom;
  Invalidate();
}

bool TCustomDBGridEh::MoveRecords(int Target, int Position, bool CheckOnly) {
  TStringList list;
  // With several records selected, all of them move; otherwise only the record bookmarked at drag
  // start moves.
  if (FBookmarks->Count() > 1) {
    for (int i = 0; i < FBookmarks->Count(); ++i) list.Add(FBookmarks->Items(i));
  } else {
    list.Add(FMoveBookmark);
  }
  return DoMoveRecords(&list, Target, CheckOnly, Position);
}

bool TCustomDBGridEh::DoMoveRecords(TStrings* BookmarkList, int Target, bool CheckOnly, int Position) {
  if (OnMoveRecords) {
    OnMoveRecords(this, BookmarkList, Target, Position, CheckOnly);
    // With a handler the result is always true, so the check during tracking never refuses a
    // target.
    return true;
  }
  return DefaultMoveRecords(BookmarkList, Target, CheckOnly, Position);
}

bool TCustomDBGridEh::DefaultMoveRecords(TStrings* BookmarkList, int Target, bool CheckOnly, int Position) {
  TDataSet* ds = FDataLink->DataSet();
  if (!ds) return false;
  if (VirtualRecordsMode()) {
    std::vector<int> records;
    const TBookmarkStr saved = ds->Bookmark();
    for (int i = 0; i < BookmarkList->Count(); ++i) {
      // Stale bookmarks are skipped. The current record is restored before the sorted indexes go
      // to the direct-access data set.
      if (!ds->BookmarkValid(BookmarkList->Strings(i))) continue;
      ds->GotoBookmark(BookmarkList->Strings(i));
      records.push_back(FDirectAccessDataSet->CurrentRecordIndex());
    }
    if (ds->BookmarkValid(saved)) ds->GotoBookmark(saved);
    std::sort(records.begin(), records.end());
    const bool result = FDirectAccessDataSet->MoveRecords(records, Target, Position, CheckOnly);
    if (!CheckOnly && result) {
      UpdateRowCountDirect();
      Invalidate();
    }
    return result;
  }
  TDBGridEhDataService* service = DBGridEhDataService();
  if (!service) return false;
  if (CheckOnly) return service->ApplyMoveRecords(this, BookmarkList, Target, Position, true);
  // The data set's position stays in view: the same record current, the same rows around it.
  const int recNo = ds->RecNo();
  const int active = FDataLink->ActiveRecord();
  const bool result = service->ApplyMoveRecords(this, BookmarkList, Target, Position, false);
  if (recNo > 0 && ds->IsSequenced()) {
    ds->SetRecNo(recNo);
    // Stepping back to the first buffered record and forward again puts the restored record at its
    // old buffer row.
    FDataLink->MoveBy(-active);
    FDataLink->MoveBy(active);
  }
  return result;
}
