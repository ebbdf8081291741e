// TfrBand: printing a band onto the prepared page being formed, placing, measuring and
// stretching its views, band columns.
#include "reports/FR_Band.h"

#include <algorithm>

#include "framework/base/Text.h"
#include "reports/FR_DBSet.h"
#include "reports/FR_DSet.h"
#include "reports/FR_EMFPages.h"
#include "reports/FR_Engine.h"
#include "reports/FR_Globals.h"
#include "reports/FR_Memo.h"
#include "reports/FR_Page.h"
#include "reports/FR_Report.h"
#include "reports/FR_Views.h"

namespace {

bool ReportTerminated() { return CurReport && CurReport->Terminated; }

// Bands that keep their template position and never move the page on.
bool FixedPlace(int type) { return type == btPageFooter || type == btOverlay || type == btNone; }

}  // namespace

// ---- Life --------------------------------------------------------------------------------------------

TfrBand::TfrBand(int ABandType, TfrPage* APage) : BandType(ABandType), Page(APage) {}

TfrBand::~TfrBand() {
  // The chain is freed from its head; each band frees the one after it.
  delete NextOfType;
  if (OwnsSource) delete Source;
  if (OwnsCrossSource) delete CrossSource;
}

// For a group header the text is only kept as its condition. For other bands a trimmed name
// without ';' is resolved against the current report's owner, and the band owns the result only
// when resolving created it.
void TfrBand::BindDataSource(const AnsiString& Text) {
  if (BandType == btGroupHeader) {
    Condition = Text;
    return;
  }
  const AnsiString name = Trim(Text);
  TComponent* owner = CurReport ? CurReport->Owner() : nullptr;
  if (!name.empty() && name.find(';') == AnsiString::npos) {
    bool created = false;
    Source = frResolveDataSource(name, owner, created);
    OwnsSource = created;
  }
  // A master data band of a simple report left without a source falls back to the report's
  // dataset, initialised here; OwnsSource is not set for it.
  if (BandType == btMasterData && !Source && CurReport && CurReport->ReportType == rtSimple &&
      CurReport->Dataset()) {
    Source = CurReport->Dataset();
    Source->Init();
  }
}

// Each source gets Exit before an owned one is deleted; both pointers and flags are then cleared,
// so a later call or the destructor deletes nothing twice.
void TfrBand::ReleaseDataSources() {
  if (Source) {
    Source->Exit();
    if (OwnsSource) delete Source;
  }
  if (CrossSource) {
    CrossSource->Exit();
    if (OwnsCrossSource) delete CrossSource;
  }
  Source = CrossSource = nullptr;
  OwnsSource = OwnsCrossSource = false;
}

// A btNone band has no band view, so it counts as present only when it holds objects.
bool TfrBand::Present() const { return BandView != nullptr || (BandType == btNone && !Objects.empty()); }

bool TfrBand::IsDataBand() const {
  return BandType == btMasterData || BandType == btDetailData || BandType == btSubDetailData;
}

// Views listed here whose ParentBand is another band are cross views (subreports excluded); their
// presence sends measuring and placing down the cross path.
bool TfrBand::HasCrossViews() const {
  for (const TfrView* v : Objects)
    if (v->ParentBand != this && v->TypeCode != gtSubReport) return true;
  return false;
}

bool TfrBand::OwnView(const TfrView* View) const { return View->ParentBand == this; }

// Climbs to the nearest band with a source or a group header, going through DataOwner, else
// ChildOf, else, for a data band, the previous band of its type; a band with no way up is the
// answer itself, and the 64-step guard returns the band reached if the links loop.
TfrBand* TfrBand::LineBand() {
  TfrBand* b = this;
  for (int guard = 0; guard < 64; ++guard) {
    if (b->Source || b->BandType == btGroupHeader) return b;
    TfrBand* up = b->DataOwner ? b->DataOwner : b->ChildOf;
    if (!up && b->IsDataBand()) up = b->PrevOfType;
    if (!up) return b;
    b = up;
  }
  return b;
}

// ---- Printing ----------------------------------------------------------------------------------------

bool TfrBand::Print() {
  TfrReport* report = CurReport;
  CurView = BandView;
  CurBand = this;
  // A height measured ahead by a parent's TotalHeight is kept for this one print; otherwise the
  // measurement is dropped. The flag is cleared either way.
  if (!FMeasuredAhead) {
    FMeasured = false;
    MeasuredHeight = -1;
  }
  FMeasuredAhead = false;
  PendingNewPages = PendingNewColumns = 0;
  if (report && report->OnBeginBand) report->OnBeginBand(this);
  bool result = false;

  // A row of band columns another band left open is closed first.
  if (TfrBand* last = Page->LastPrintedBand; last && last != this && last->ColumnNo > 1) {
    Page->XOffset = last->SavedXOffset;
    // Printing resumes below the row: a row top of 100 and row height of 40 give CurrentY 140.
    Page->CurrentY = last->FRowTop + last->FRowHeight;
    last->ColumnNo = 1;
  }

  // The script is skipped only for the print that set SkipScript; a calc error goes to
  // frBuildCalcError and printing continues. CurBand is set back afterwards.
  if (!SkipScript && Script.Count() > 0) {
    KeepScriptY = false;
    CurView = BandView;
    try {
      frInterpretator().DoScript(Script);
    } catch (const std::exception& e) {
      frBuildCalcError(e);
    }
    CurBand = this;
  }
  SkipScript = false;
  if (ReportTerminated()) return false;

  // Breaks the script asked for.
  if (PendingNewPages > 0 || PendingNewColumns > 0) {
    // The script's counts and Y are copied before the breaks are made, so the loops work from the
    // values the script left.
    const bool keepY = KeepScriptY;
    const int y = ScriptY;
    const int pages = PendingNewPages, columns = PendingNewColumns;
    for (int i = 0; i < pages; ++i) {
      // Each page break is made as a column break from the last column: 3 columns give ColumnNo 2;
      // Columns of 0 or 1 give 0.
      Page->ColumnNo = std::max(Page->Columns, 1) - 1;
      Page->StartNewColumn(this);
    }
    for (int i = 0; i < columns; ++i) Page->StartNewColumn(this);
    if (keepY) Page->CurrentY = y;
    CurBand = this;
    CurView = BandView;
  }

  if (Visible) {
    if (BandType == btColumnHeader) Page->ColumnTopY = Page->CurrentY;
    if (BandType == btPageFooter) Top = Page->PageBottom;
    if (Present()) {
      // Until measured, the band's height is its template Height.
      if (!FMeasured) MeasuredHeight = Height;
      if (!FixedPlace(BandType) && BandType != btColumnFooter) {
        const int need = TotalHeight();
        // A Breaked band splits itself across pages and skips this fit test; in RecordMode a band
        // that does not fit returns true without printing.
        if (!Breaked && Page->CurrentY + need > Page->PageBottom) {
          if (Page->RecordMode) return true;
          // At the top of a fresh page or column it would not fit anywhere: it prints here.
          if (!Page->AtFreshTop()) {
            result = true;
            Page->StartNewColumn(this);
            CurBand = this;
            CurView = BandView;
          }
        }
      }
      Finished = true;
      // A data band with a source, followed by bands of its type without one, places them as one
      // block up to the next band that has a source; the child band and FormNewPage are not
      // handled on this path.
      if (IsDataBand() && Source && NextOfType && !NextOfType->Source) {
        for (TfrBand* b = this; b && (b == this || !b->Source); b = b->NextOfType) {
          CurBand = b;
          b->Place();
        }
        CurBand = this;
      } else {
        Place();
        if (ChildBand) ChildBand->Print();
        CurBand = this;
        if (!IsDataBand() && BandType != btGroupHeader && FormNewPage && Visible) Page->StartNewPage();
      }
      // Finished is set before placing, so a placement that clears it also makes Print return
      // true.
      if (!Finished) result = true;
    }
  } else {
    // A hidden data band still accumulates, so its records count in the totals.
    if (ChildBand && PrintChildIfInvisible) ChildBand->Print();
    CurBand = this;
    if (IsDataBand()) Accumulate();
  }
  for (TfrBand* c = ChildBand; c; c = c->ChildBand) c->FMeasuredAhead = false;

  // Aggregates reset after the band unless KeepValues; a page footer resets them only from the
  // last prepared page on, e.g. at page index 2 of 3.
  if (!KeepValues &&
      (BandType != btPageFooter || !report || CurPreparedPage >= report->EMFPages().Count() - 1))
    ResetAggregates();
  CurBand = this;
  if (report && report->OnEndBand) report->OnEndBand(this);
  return result;
}

int TfrBand::OwnHeight() {
  if (!Stretched) return Height;
  if (!FMeasured) MeasureHeight();
  return MeasuredHeight;
}

// With a child chain, visible bands are summed, e.g. 20 plus a stretched child measured at 45
// gives 65; children measured here are marked FMeasuredAhead so their own Print keeps that height.
int TfrBand::TotalHeight() {
  if (IsDataBand() && Source && NextOfType && !NextOfType->Source) {
    int h = 0;
    for (TfrBand* b = this; b && (b == this || !b->Source); b = b->NextOfType) {
      CurBand = b;
      h += b->OwnHeight();
    }
    CurBand = this;
    return h;
  }
  if (!ChildBand) return OwnHeight();
  int h = 0;
  for (TfrBand* b = this; b; b = b->ChildBand) {
    if (!b->Visible) continue;
    CurBand = b;
    h += b->OwnHeight();
    if (b != this) b->FMeasuredAhead = b->FMeasured;
  }
  CurBand = this;
  return h;
}

int TfrBand::MeasureHeight() {
  CurBand = this;
  // A page footer is always measured by its own views, even when cross views exist.
  const int h = HasCrossViews() && BandType != btPageFooter ? MeasureCross() : MeasureViews(false);
  MeasuredHeight = h;
  FMeasured = true;
  return h;
}

// The result is the larger of Height and each stretchable view's bottom: Height 20 and a memo at
// Top 5 with content 30 give 35. Views of other bands count only in CrossMode, which also resets
// their PreparePass.
int TfrBand::MeasureViews(bool CrossMode) {
  int result = Height;
  for (TfrView* v : Objects) {
    if (!CrossMode && !OwnView(v)) continue;
    auto* st = dynamic_cast<TfrStretcheable*>(v);
    if (!st) continue;
    try {
      result = std::max(result, st->ContentHeight() + v->Top);
    } catch (const std::exception& e) {
      frBuildCalcError(e);
    }
    if (CrossMode) st->PreparePass = 0;
    if (ReportTerminated()) break;
  }
  return result;
}

// The column footer's height is reserved: PageBottom 1000, footer 50, top 900 and height 60 need a
// break. TestOnly only answers; at a fresh top, in RecordMode or for fixed bands nothing breaks
// and false is returned.
bool TfrBand::NeedsBreak(int ATop, int AHeight, bool TestOnly) {
  if (BandType == btColumnFooter) return false;
  TfrBand* footer = Page->Bands(btColumnFooter);
  const int footerHeight = footer ? footer->Height : 0;
  if (ATop + AHeight + footerHeight <= Page->PageBottom) return false;
  if (TestOnly) return true;
  if (Page->AtFreshTop() || Page->RecordMode || FixedPlace(BandType)) return false;
  Page->StartNewColumn(this);
  CurBand = this;
  CurView = BandView;
  return true;
}

// Stretching changes view heights only for one placement; Place restores them from this copy.
void TfrBand::SaveViewHeights() {
  FSavedHeights.resize(Objects.size());
  for (std::size_t i = 0; i < Objects.size(); ++i) FSavedHeights[i] = Objects[i]->Height;
}

void TfrBand::RestoreViewHeights() {
  for (std::size_t i = 0; i < Objects.size() && i < FSavedHeights.size(); ++i)
    Objects[i]->Height = FSavedHeights[i];
}

// Only own stretchable views flagged flStretched with height at least 1 reach the band's bottom: H
// 80 and Top 10 give height 70.
void TfrBand::StretchViews(int H) {
  for (TfrView* v : Objects)
    if (OwnView(v) && dynamic_cast<TfrStretcheable*>(v) && (v->Flags & flStretched) && v->Height >= 1)
      v->Height = H - v->Top;
}

// Top is changed only for this placement and restored at the end.
void TfrBand::Place() {
  const int savedTop = Top;
  const bool fixed = FixedPlace(BandType);
  if (!fixed) Top = Page->CurrentY;
  FSubReportsMoved = false;
  SaveViewHeights();
  int placed = Height;
  if (Stretched) {
    if (!FMeasured && !fixed) MeasureHeight();
    int h = FMeasured ? MeasuredHeight : Height;
    MeasuredHeight = h;
    if (h > Height) StretchViews(h);
    MaxHeight = h;
    // The break check uses the measured height; Top is read again because a break moves CurrentY.
    if (!Breaked && !fixed) NeedsBreak(Page->CurrentY, h, false);
    Top = Page->CurrentY;
    placed = h;
    // A split band advances the page position itself, so h becomes 0 here.
    if (Breaked) {
      SplitAcrossPages();
      h = 0;
    } else {
      PrintViews();
      if (HasCrossViews()) PrintCrossRow();
    }
    RestoreViewHeights();
    // When subreports have moved the page position, it is not advanced again.
    if (!FSubReportsMoved) Page->CurrentY += h;
  } else {
    if (!fixed) {
      if (!Breaked) NeedsBreak(Page->CurrentY, Height, false);
      Top = Page->CurrentY;
    }
    MeasuredHeight = Height;
    if (Breaked) {
      MaxHeight = Height;
      SplitAcrossPages();
    } else {
      PrintViews();
      if (HasCrossViews()) PrintCrossRow();
      if (!fixed && !FSubReportsMoved) Page->CurrentY += Height;
    }
    RestoreViewHeights();
  }

  // Band columns: the next record prints beside this one until the row is full.
  if (Page->LastPrintedBand != this) ColumnNo = 1;
  Page->LastPrintedBand = this;
  if (BandView && BandView->Columns >= 2 && BandView->NewColumnAfter == 1 && !Breaked) {
    if (ColumnNo == 1) {
      SavedXOffset = Page->XOffset;
      FRowTop = Top;
      FRowHeight = 0;
    }
    FRowHeight = std::max(FRowHeight, placed);
    ++ColumnNo;
    if (ColumnNo <= BandView->Columns) {
      Page->XOffset = (BandView->ColumnWidth + BandView->ColumnGap) * (ColumnNo - 1) + SavedXOffset;
      Page->CurrentY = FRowTop;
    } else {
      Page->XOffset = SavedXOffset;
      Page->CurrentY = FRowTop + FRowHeight;
      ColumnNo = 1;
    }
  }
  Top = savedTop;
  // Clearing FMeasured makes the next print measure again.
  FMeasured = false;
  if (IsDataBand()) Accumulate();
}

// ---- Views -------------------------------------------------------------------------------------------

TStream* frPreparedStream() {
  // No stream is given without a report or for a page index out of range; the stream is sought to
  // its end so views append.
  if (!CurReport) return nullptr;
  TfrEMFPages& pages = CurReport->EMFPages();
  if (CurPreparedPage < 0 || CurPreparedPage >= pages.Count()) return nullptr;
  TStream* s = pages[CurPreparedPage].Stream.get();
  if (s) s->Seek(0, soFromEnd);
  return s;
}

void TfrBand::PrintViews() {
  CurBand = this;
  const int entryY = Page->CurrentY;
  const int entryPage = CurPreparedPage;
  for (std::size_t i = 0; i < Objects.size(); ++i) {
    TfrView* v = Objects[i];
    // At the first visible own subreport the remaining objects are left to the subreports; if
    // still on the entry page, CurrentY is kept at least at the band's bottom.
    if (v->TypeCode == gtSubReport) {
      if (!v->IsVisible() || !OwnView(v)) continue;
      FirstSubReport = static_cast<int>(i);
      StartSubReports();
      ContinueSubReports(false);
      if (CurPreparedPage == entryPage) Page->CurrentY = std::max(Page->CurrentY, entryY + Height);
      break;
    }
    if (OwnView(v)) PrintView(v);
    if (ReportTerminated()) break;
  }
}

void TfrBand::PrintView(TfrView* View) {
  CurView = View;
  CurBand = this;
  auto* st = dynamic_cast<TfrStretcheable*>(View);
  // On the first pass only scripts run; a memo already measured has run its script, so its
  // PreparePass is reset and it is skipped.
  if (frIsFirstPass() && !Breaked) {
    // Only the script runs; a memo measured already has run it.
    if (st && st->PreparePass != 0) {
      st->PreparePass = 0;
      return;
    }
    RunViewScript(View);
    return;
  }
  DrawView(View, Page->XOffset - Page->LeftEdge(), Top);
}

void TfrBand::DrawView(TfrView* View, int DX, int DY) {
  CurView = View;
  auto* st = dynamic_cast<TfrStretcheable*>(View);
  // Decided before writing, so a failed write that clears PreparePass does not change whether
  // hooks run.
  const bool hook = dynamic_cast<TfrMemoView*>(View) != nullptr && st->PreparePass < 2;
  // The view is shifted only while it is written; the shift is undone even when writing fails, as
  // the error is caught.
  View->Left += DX;
  View->Top += DY;
  try {
    if (TStream* s = frPreparedStream()) View->WriteToPreparedPage(*s);
  } catch (const std::exception& e) {
    frBuildCalcError(e);
    if (st) st->PreparePass = 0;
  }
  View->Left -= DX;
  View->Top -= DY;
  if (hook) CallHooks(View);
}

void TfrBand::RunViewScript(TfrView* View) {
  CurView = View;
  try {
    if (View->Script.Count() > 0) frInterpretator().DoScript(View->Script);
  } catch (const std::exception& e) {
    frBuildCalcError(e);
  }
}

void TfrBand::CallHooks(TfrView* View) {
  // Every hook view is told of each memo drawn, in the order of frHookViews.
  for (TfrView* h : frHookViews) h->OnHook(View);
}
