// Incremental search (typing jumps to the first record whose text in the current column begins
// with what was typed) and the auto-scroll that moves the records and columns while the mouse is
// held outside the data area, with the two window timers behind them.
#include <algorithm>

#include "controls/PlatformEh.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEh.h"

namespace {
// Both timers run on the grid's window; WMTimer tells them apart by WParam.
constexpr std::uintptr_t ScrollTimerId = 1;
constexpr std::uintptr_t SearchTimerId = 2;
// A computed interval of 0 would make a timer fire on every pass of the event loop and starve the
// painting; the window system itself never fired faster than this.
constexpr int MinTimerInterval = 10;
}  // namespace

// ---- Timers -------------------------------------------------------------------------------------------------
void TCustomDBGridEh::StartScrollTimer(int Interval) {
  // Restarting a running timer with the same interval does nothing. Otherwise any old timer is
  // killed and a new one is set. Without a handle, only the state is kept. A computed 200 - 15 *
  // 20 = -100 becomes 10.
  Interval = std::max(MinTimerInterval, Interval);
  if (FScrollTimerOn && FScrollTimerInterval == Interval) return;
  if (HandleAllocated()) {
    if (FScrollTimerOn) KillTimer(Handle(), ScrollTimerId);
    SetTimer(Handle(), ScrollTimerId, static_cast<UINT>(Interval));
  }
  FScrollTimerOn = true;
  FScrollTimerInterval = Interval;
}

void TCustomDBGridEh::StopScrollTimer() {
  if (!FScrollTimerOn) return;
  if (HandleAllocated()) KillTimer(Handle(), ScrollTimerId);
  FScrollTimerOn = false;
  // The interval is reset to -1, so the next start never matches it and always sets a timer.
  FScrollTimerInterval = -1;
}

void TCustomDBGridEh::StartSearchTimer(int TimeOut) {
  // A TimeOut of -1 or below means no timeout, so the timer is stopped. Otherwise SetTimer with
  // the same id replaces any running search timer, and each keystroke restarts the countdown.
  if (TimeOut <= -1) {
    StopSearchTimer();
    return;
  }
  if (HandleAllocated()) SetTimer(Handle(), SearchTimerId, static_cast<UINT>(std::max(MinTimerInterval, TimeOut)));
  FSearchTimerOn = true;
}

void TCustomDBGridEh::StopSearchTimer() {
  if (!FSearchTimerOn) return;
  if (HandleAllocated()) KillTimer(Handle(), SearchTimerId);
  FSearchTimerOn = false;
}

// ---- Incremental search -------------------------------------------------------------------------------
void TCustomDBGridEh::DoIncSearch(const AnsiString& Text, int TimeOut, int Mode) {
  if (!FDataLink->Active()) return;
  // Text is appended to the search text. Mode 0 accepts the current record or searches forward
  // from the first, Mode 1 searches forward from the next record, and Mode 2 searches backward
  // from the previous one.
  const AnsiString oldText = FIncSearchText;
  AnsiString newText = FIncSearchText + Text;
  bool found = false;
  TColumnEh* column = CurrentColumn();
  if (!newText.empty() && column) {
    const AnsiString wanted = NlsUpperCaseEh(newText);
    auto matches = [&]() {
      const AnsiString shown = column->DisplayText();
      if (shown.size() < newText.size()) return false;
      // The match compares prefixes case-insensitively, and on a match the text takes the record's
      // own casing: typed "sm" against "Smith" becomes "Sm".
      if (NlsUpperCaseEh(shown.substr(0, newText.size())) != wanted) return false;
      newText = shown.substr(0, newText.size());
      return true;
    };
    if (Mode == 0 && matches()) {
      found = true;
    } else {
      TDataSet* ds = FDataLink->DataSet();
      // Controls are disabled while records are walked, and the bookmark is restored if nothing
      // matches, so a failed search leaves the record unchanged.
      ds->DisableControls();
      try {
        SaveBookmark();
        if (Mode == 1)
          ds->Next();
        else if (Mode == 2)
          ds->Prior();
        else
          ds->First();
        const bool backward = Mode == 2;
        // Moving off the end (or the start) leaves nothing to compare.
        const bool moved = Mode == 0 || !(backward ? ds->Bof() : ds->Eof());
        while (moved && !(backward ? ds->Bof() : ds->Eof())) {
          if (matches()) {
            found = true;
            break;
          }
          backward ? ds->Prior() : ds->Next();
        }
        if (!found) RestoreBookmark();
      } catch (...) {
        // FSearchMoving is true exactly while EnableControls runs, on both the normal and the
        // exception path.
        FSearchMoving = true;
        ds->EnableControls();
        FSearchMoving = false;
        throw;
      }
      FSearchMoving = true;
      try {
        ds->EnableControls();
      } catch (...) {
        FSearchMoving = false;
        throw;
      }
      FSearchMoving = false;
    }
  }
  HideEditor();
  FInIncSearch = true;
  // A failed search keeps the old text, so the typed characters are dropped, yet the timer still
  // restarts.
  FIncSearchText = found ? newText : oldText;
  InvalidateRow(Row());
  if (FOptions.Contains(dgIndicator)) InvalidateCell(0, Row());
  FIncSearchTimeOut = TimeOut;
  StartSearchTimer(TimeOut);
}

void TCustomDBGridEh::StopIncSearch() {
  StopSearchTimer();
  const bool was = FInIncSearch;
  FInIncSearch = false;
  FIncSearchText.clear();
  FIncSearchTimeOut = -1;
  // The row is repainted and the editor brought back only when a search was actually running and
  // the grid has a handle.
  if (was && HandleAllocated()) {
    InvalidateRow(Row());
    if (AlwaysShowEditor()) ShowEditor();
  }
}

// ---- Auto-scroll --------------------------------------------------------------------------------------
TGridRect TCustomDBGridEh::DataBox() {
  // With RowCount 20 and 2 footer rows, the data box ends at row 16; without footers, it ends at
  // row 19.
  const int bottom = FFooterRowCount > 0 ? RowCount() - FFooterRowCount - 2 : RowCount() - 1;
  return TGridRect{FIndicatorOffset, FTitleOffset, ColCount() - 1, bottom};
}

TRect TCustomDBGridEh::DataBoxRect() {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  const TGridRect box = DataBox();
  int bottom = info.Vert.FixedBoundary;
  // The bottom grows row by row from TopRow and stops before the first row that would cross the
  // grid extent.
  for (int r = TopRow(); r <= box.Bottom && r < RowCount(); ++r) {
    const int next = bottom + info.Vert.Span(r);
    if (next > info.Vert.GridExtent) break;
    bottom = next;
  }
  return Rect(info.Horz.FixedBoundary, info.Vert.FixedBoundary, info.Horz.GridBoundary, bottom);
}

void TCustomDBGridEh::TimerScroll() {
  const TRect area = DataBoxRect();
  const TPoint p = FTimerMousePos;
  if (FGridMouseState == dgsColSelectingEh) {
    // Over the titles: columns scroll in at the edges and join the selection.
    TGridDrawInfo info;
    CalcDrawInfo(info);
    int interval = 200;
    if (p.X < area.Left) {
      if (LeftCol() > FixedCols()) SetLeftCol(LeftCol() - 1);
      const int d = RawToDataColumn(LeftCol());
      if (d >= 0 && d < FColumns->Count()) FSelection->Columns()->SelectShift(FColumns->Items(d));
      // The closer the mouse is to the edge, the slower the columns move: each pixel outside takes
      // 10 ms off 200, so 5 pixels gives 150 ms.
      interval = 200 - 10 * (area.Left - p.X);
    } else if (p.X >= area.Right) {
      if (info.Horz.LastFullVisibleCell < ColCount() - 1) SetLeftCol(LeftCol() + 1);
      // The draw info is recomputed after scrolling, so the newly revealed last column joins the
      // selection.
      CalcDrawInfo(info);
      const int d = RawToDataColumn(info.Horz.LastFullVisibleCell);
      if (d >= 0 && d < FColumns->Count()) FSelection->Columns()->SelectShift(FColumns->Items(d));
      interval = 200 - 10 * (p.X - area.Right);
    }
    Invalidate();
    StartScrollTimer(interval);
    return;
  }
  int dy = 0, dx = 0, distance = 0;
  if (p.Y < area.Top) {
    dy = -1;
    distance = area.Top - p.Y;
  } else if (p.Y >= area.Bottom) {
    dy = 1;
    // The distance is the larger overshoot of the two axes; a mouse on area.Bottom already counts
    // as 1 pixel below.
    distance = p.Y - area.Bottom + 1;
  }
  if (p.X < area.Left) {
    dx = -1;
    distance = std::max(distance, area.Left - p.X);
  } else if (p.X >= area.Right) {
    dx = 1;
    distance = std::max(distance, p.X - area.Right);
  }
  if (dx == 0 && dy == 0) {
    StopScrollTimer();
    return;
  }
  // One record per six pixels outside, at most 8: 30 pixels gives 5, and under 6 gives none,
  // though the timer keeps running.
  const int step = std::min(distance / 6, 8);
  if (dy != 0 && FGridMouseState != dgsRowSelectingEh && step > 0) FDataLink->MoveBy(step * dy);
  if (dx != 0) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    if (dx < 0 && LeftCol() > FixedCols())
      SetLeftCol(LeftCol() - 1);
    else if (dx > 0 && info.Horz.LastFullVisibleCell < ColCount() - 1)
      SetLeftCol(LeftCol() + 1);
    // The current column steps one way with the scroll, kept within the data columns.
    if (FDataSelecting) MoveCol(std::clamp(Col() + dx, FIndicatorOffset, ColCount() - 1), dx, false);
  }
  // Row selecting moves through MoveBy with selection instead of moving the data link directly.
  if (FGridMouseState == dgsRowSelectingEh && dy != 0 && step > 0) MoveBy(true, step * dy, true, false);
  if (FGridMouseState == dgsRectSelectingEh && SelectedIndex() >= 0) {
    FSelection->Rect()->Select(SelectedIndex(), FDataLink->DataSet()->Bookmark(), true);
    Invalidate();
  }
  Update();
  if (FUpdateLock == 0) UpdateVertScrollBar();
  // Each pixel outside takes 15 ms off 200, so 10 pixels gives 50 ms.
  StartScrollTimer(200 - 15 * distance);
}

void TCustomDBGridEh::WMTimer(TMessage& Message) {
  // The search timer ends incremental search. The scroll timer drives scrolling while selecting,
  // or tracks a record move. Any other timer goes to the base grid.
  if (Message.WParam == SearchTimerId) {
    StopIncSearch();
    return;
  }
  if (Message.WParam == ScrollTimerId) {
    if (FIndicatorSelecting || FDataSelecting || FGridMouseState == dgsRectSelectingEh ||
        FGridMouseState == dgsColSelectingEh) {
      TimerScroll();
      return;
    }
    if (FGridMouseState == dgsRecordMovingEh) {
      TrackRecordMove(FTimerMousePos.X, FTimerMousePos.Y);
      return;
    }
  }
  TCustomGrid::Dispatch(Message);
}
