// The band loop: forming a template page into prepared pages. It walks the data sets of up to
// three master/detail levels, prints headers, records, group headers and footers, page and
// column headers and footers, and starts new columns and pages.
//
// Headers wait in a queue until a record under them prints, so that a header never stands alone
// at the end of a page's data: a master record whose details print nothing is dropped with the
// headers held back for it (unless its band prints even an empty subset).
//
//   BeginPreparation -> CollectAggregates -> BuildPage (each formation) -> EndPreparation
//
//   BuildPage   page script; a new sheet (overlay, "None") or the rest of the previous one;
//               report title; page header, column header; DoLoop(1); column footer and report
//               summary (Closing); the last sheet's page footer; OnEndPage
//   DoLoop(n)   per data band of level n, per record: queue the band; DoLoop(n + 1); print the
//               queue, or drop the record when its subset printed nothing; Next; on a group
//               change: Prior, queue the ending footers and print them, Next, queue the new
//               group headers; count the record. At the end: the footer, or (nothing printed)
//               the level's held-back bands leave the queue.
//   a band that does not fit (and is not at the top of a fresh page or column):
//               StartNewColumn: the next page column (column footer, column header), or after
//               the last one StartNewPage: column footer, page footers, a new sheet, overlay,
//               page header, column header; then the repeated group headers and header.
#include <algorithm>

#include "framework/base/Text.h"
#include "reports/FR_Band.h"
#include "reports/FR_DSet.h"
#include "reports/FR_EMFPages.h"
#include "reports/FR_Engine.h"
#include "reports/FR_Globals.h"
#include "reports/FR_Memo.h"
#include "reports/FR_Page.h"
#include "reports/FR_Report.h"
#include "reports/FR_Views.h"

namespace {

bool LoopTerminated() {
  TfrReport* r = MasterReport ? MasterReport : CurReport;
  return r && r->Terminated;
}

void RaiseEndPage(int pageNo) {
  TfrReport* report = CurReport;
  if (report && report->OnEndPage) report->OnEndPage(pageNo);
  if (MasterReport && MasterReport != report && MasterReport->OnEndPage) MasterReport->OnEndPage(pageNo);
}

const int kDataTypes[4] = {-1, btMasterData, btDetailData, btSubDetailData};

}  // namespace

// ---- Output ------------------------------------------------------------------------------------------

void TfrPage::OutputBand(TfrBand* Band) {
  if (!Band) return;
  if (RecordMode) {
    Actions.push_back({Band, 0});
    // The group test of the recording needs the value the header stands for now; printing it
    // later (when replayed) is too late for that.
    if (Band->BandType == btGroupHeader && CurReport) Band->GroupValue = CurReport->Calc(Band->Condition);
    return;
  }
  Band->Print();
}

void TfrPage::PrintHeaderBand(TfrBand* Band) {
  const bool fresh = AtFreshTop();
  OutputBand(Band);
  if (fresh) FreshY = CurrentY;
}

void TfrPage::QueueBand(TfrBand* Band) {
  if (Band) FQueue.push_back(Band);
}

void TfrPage::PrintQueue() {
  std::vector<TfrBand*> queue;
  queue.swap(FQueue);
  for (TfrBand* b : queue)
    if (b->Present()) OutputBand(b);
}

// ---- Forming a page ----------------------------------------------------------------------------------

void TfrPage::BuildPage() {
  TfrReport* report = CurReport;
  if (!report) return;
  if (!report->PrintIfEmpty) {
    TfrBand* master = Bands(btMasterData);
    // A page without a master band, or whose band walks nothing, is not empty.
    if (master && master->Present() && master->Source) {
      bool empty = false;
      try {
        master->Source->First();
        empty = master->Source->Eof();
      } catch (const std::exception&) {
        empty = false;
      }
      if (empty) {
        if (frAppend) ++CurPreparedPage;
        return;
      }
    }
  }
  Closing = false;
  const bool manual = static_cast<bool>(report->OnManualBuild);
  if (!RecordMode) {
    CurView = nullptr;
    try {
      if (Script.Count() > 0) frInterpretator().DoScript(Script);
    } catch (const std::exception& e) {
      frBuildCalcError(e);
    }
    if (LoopTerminated()) return;
    if (frAppend && frSavedY == frSavedBottom) {
      frAppend = false;
      frFooterDone = false;
      CurPreparedPage = report->EMFPages().Count();
    }
    FFooterOnSheet = frAppend && frFooterDone;
    PageBottom = FFooterOnSheet ? frSavedBottom : BottomEdge();
    ColumnNo = 0;
    XOffset = LeftEdge();
    LastPrintedBand = nullptr;
    if (!frAppend) {
      CurPreparedPage = report->EMFPages().Count();
      report->EMFPages().Add(this);
      CurrentY = TopEdge();
      FreshY = CurrentY;
      OutputBand(Bands(btOverlay));
      OutputBand(Bands(btNone));
    } else {
      CurrentY = frSavedY;
      FreshY = -1;
    }
    if (!manual) {
      const int before = CurPreparedPage;
      OutputBand(Bands(btReportTitle));
      if (CurPreparedPage == before) {
        TfrBand* header = Bands(btPageHeader);
        if (header && header->Present() && (header->Flags & flBandOnFirstPage)) PrintHeaderBand(header);
        PrintHeaderBand(Bands(btColumnHeader));
      }
    }
  }
  if (!manual) {
    FDepth = 0;
    for (int level = 1; level <= 3; ++level)
      if (TfrBand* d = Bands(kDataTypes[level]); d && d->Present()) FDepth = level;
    FQueue.clear();
    DoLoop(1);
    FQueue.clear();
  }
  if (!RecordMode) {
    if (!manual) {
      Closing = true;
      OutputBand(Bands(btColumnFooter));
      TfrBand* columnFooter = Bands(btColumnFooter);
      const int h = columnFooter->Height;
      columnFooter->Height = 0;
      OutputBand(Bands(btReportSummary));
      columnFooter->Height = h;
      Closing = false;
    } else {
      report->OnManualBuild(this);
    }
    frSavedY = CurrentY;
    frSavedBottom = PageBottom;
    if (ColumnNo > 0) frSavedY = BottomEdge();
    ColumnNo = 0;
    XOffset = LeftEdge();
    frFooterDone = false;
    const int before = CurPreparedPage;
    if (!manual) {
      TfrBand* footer = Bands(btPageFooter);
      if ((CurPreparedPage == 0 && (footer->Flags & flBandOnFirstPage)) ||
          (footer->Flags & flBandOnLastPage)) {
        frFooterDone = footer->Present();
        if (frFooterDone) {
          const Word flags = footer->Flags;
          footer->Flags |= flBandOnFirstPage;
          FinishPageFooters();
          footer->Flags = flags;
        }
      }
    }
    // The last sheet's end, unless finishing its footer told it already.
    if (CurPreparedPage < report->EMFPages().Count()) RaiseEndPage(CurPreparedPage);
    CurPreparedPage = before + 1;
  }
  LastPrintedBand = nullptr;
}

// ---- The data loop ---------------------------------------------------------------------------------

void TfrPage::DoLoop(int Level) {
  TfrBand* head = Bands(kDataTypes[Level]);
  if (!head || !head->Present()) return;
  for (TfrBand* b = head; b; b = b->NextOfType) {
    TfrDataset* ds = b->Source;
    if (!ds) continue;
    const std::size_t mark = FQueue.size();
    ds->First();
    if (!RecordMode) {
      b->LineNo = 1;
      b->LineThroughNo = 1;
      for (TfrView* v : b->Objects)
        if (auto* memo = dynamic_cast<TfrMemoView*>(v)) memo->LastText.clear();
    } else {
      Actions.push_back({b, 1});
    }
    for (TfrBand* g = b->OutermostGroup; g; g = g->InnerGroup) g->LineNo = g->LineThroughNo = 0;
    if (ds->Eof()) continue;

    for (TfrBand* g = b->OutermostGroup; g; g = g->InnerGroup) {
      ++g->LineNo;
      ++g->LineThroughNo;
      QueueBand(g);
    }
    QueueBand(b->Header);
    if (b->Footer) b->Footer->ResetAggregates();

    while (!ds->Eof() && !LoopTerminated()) {
      QueueBand(b);
      if (b->PrintIfSubsetEmpty) PrintQueue();
      bool counts = true;
      if (Level < FDepth) {
        DoLoop(Level + 1);
        if (!FQueue.empty()) {
          // The subset printed nothing.
          if (!b->PrintIfSubsetEmpty) {
            if (FQueue.back() == b) FQueue.pop_back();
            counts = false;
          } else {
            PrintQueue();
          }
        }
      } else {
        PrintQueue();
      }
      if (LoopTerminated()) break;
      ds->Next();

      if (b->OutermostGroup) {
        TfrBand* changed = nullptr;
        if (ds->Eof()) {
          changed = b->OutermostGroup;
        } else {
          for (TfrBand* g = b->OutermostGroup; g; g = g->InnerGroup) {
            CurBand = g;
            if (g->GroupValue.IsEmpty() || CurReport->Calc(g->Condition) != g->GroupValue) {
              changed = g;
              break;
            }
          }
        }
        if (changed) {
          const bool eof = ds->Eof();
          // The footers see the last record of the group that ends.
          if (!eof) ds->Prior();
          for (TfrBand* g = b->InnermostGroup; g && g != changed; g = g->OuterGroup) {
            QueueBand(g->Footer);
            g->LineNo = 0;
            if (g->Footer) g->Footer->LineNo = 0;
          }
          QueueBand(changed->Footer);
          PrintQueue();
          if (!eof) {
            ds->Next();
            if (changed->FormNewPage && changed->Visible) StartNewPage();
            for (TfrBand* g = changed; g; g = g->InnerGroup) {
              ++g->LineNo;
              ++g->LineThroughNo;
              QueueBand(g);
            }
            b->LineNo = 0;
          }
        }
      }

      if (RecordMode) {
        Actions.push_back({b, 2});
      } else if (counts) {
        ++RecordNo;
        ++b->LineThroughNo;
        ++b->LineNo;
        if (!ds->Eof() && b->FormNewPage && b->Visible) StartNewPage();
      }
    }
    // Bands still held back had nothing printed under them: they leave the queue, and the level
    // printed no record, so its footer is not printed either.
    if (!FQueue.empty())
      FQueue.resize(std::min(FQueue.size(), mark));
    else
      OutputBand(b->Footer);
  }
}

// ---- New pages and columns -----------------------------------------------------------------------

void TfrPage::StartNewPage() {
  TfrReport* report = CurReport;
  if (!report) return;
  report->InternalOnProgress(report->EMFPages().Count() + 1);
  if (!Closing) OutputBand(Bands(btColumnFooter));
  FinishPageFooters();
  PageBottom = BottomEdge();
  if (LastPrintedBand) LastPrintedBand->ColumnNo = 1;
  LastPrintedBand = nullptr;
  CurPreparedPage = report->EMFPages().Count();
  report->EMFPages().Add(this);
  frAppend = false;
  FFooterOnSheet = false;
  OutputBand(Bands(btOverlay));
  CurrentY = TopEdge();
  FreshY = CurrentY;
  PrintHeaderBand(Bands(btPageHeader));
  PrintHeaderBand(Bands(btColumnHeader));
}

void TfrPage::FinishPageFooters() {
  ColumnNo = 0;
  XOffset = LeftEdge();
  TfrReport* report = CurReport;
  if (!report) return;
  const int count = report->EMFPages().Count();
  TfrBand* footer = Bands(btPageFooter);
  if (CurPreparedPage == 0 && !(footer->Flags & flBandOnFirstPage)) {
    CurPreparedPage = count;
    return;
  }
  for (; CurPreparedPage < count; ++CurPreparedPage) {
    if (!FFooterOnSheet) {
      RaiseEndPage(CurPreparedPage);
      OutputBand(footer);
    }
    FFooterOnSheet = false;  // sheets after the continued one are this page's own
  }
  CurPreparedPage = count;
}

void TfrPage::StartNewColumn(TfrBand* Band) {
  if (ColumnNo < Columns - 1) {
    if (LastPrintedBand && LastPrintedBand->ColumnNo > 1) {
      XOffset = LastPrintedBand->SavedXOffset;
      LastPrintedBand->ColumnNo = 1;
    }
    LastPrintedBand = nullptr;
    if (!Closing) OutputBand(Bands(btColumnFooter));
    ++ColumnNo;
    XOffset += ColumnWidth() + ColumnGap;
    CurrentY = ColumnTopY;
    FreshY = CurrentY;
    PrintHeaderBand(Bands(btColumnHeader));
  } else {
    StartNewPage();
  }
  if (!Band || Closing) return;
  // The group headers the band prints under (outer first, up to the band itself) print again
  // when they ask to, and so does the header of a data band.
  TfrBand* data = Band->IsDataBand() ? Band : Band->DataOwner ? Band->DataOwner : Band->GroupData;
  if (data)
    for (TfrBand* g = data->OutermostGroup; g && g != Band; g = g->InnerGroup)
      if (g->Flags & flBandRepeatHeader) {
        g->KeepValues = true;
        PrintHeaderBand(g);
        g->KeepValues = false;
      }
  if (Band->IsDataBand() && Band->Header && (Band->Header->Flags & flBandRepeatHeader)) {
    Band->Header->KeepValues = true;
    PrintHeaderBand(Band->Header);
    Band->Header->KeepValues = false;
  }
  CurBand = Band;
}

void TfrPage::PrintBandNamed(std::string_view AName) {
  for (int t = 0; t < frBandTypeCount; ++t)
    for (TfrBand* b = Bands(t); b; b = b->NextOfType)
      if (b->BandView && AnsiSameText(b->BandView->Name, AName)) {
        OutputBand(b);
        return;
      }
}

// ---- Sub-report pages: recorded actions ----------------------------------------------------------

bool TfrPage::ReplayActions() {
  while (ReplayPos < static_cast<int>(Actions.size())) {
    if (LoopTerminated()) return false;
    const TfrBandAction action = Actions[static_cast<std::size_t>(ReplayPos)];
    TfrBand* b = action.Band;
    switch (action.Kind) {
      case 0:
        if (PendingBand) {
          TfrBand* pending = PendingBand;
          PendingBand = nullptr;
          pending->ContinueSubReports(true);
          if (PendingBand) return true;
          ++ReplayPos;
          break;
        }
        if (b->Print()) {
          // A band whose sub-reports go on is done here; one that did not fit is tried again.
          if (PendingBand) ++ReplayPos;
          return true;
        }
        ++ReplayPos;
        break;
      case 1:
        if (b->Source) b->Source->First();
        b->LineNo = 1;
        ++ReplayPos;
        break;
      default:
        if (b->Source) b->Source->Next();
        ++RecordNo;
        ++b->LineNo;
        ++b->LineThroughNo;
        ++ReplayPos;
        break;
    }
  }
  return false;
}

void TfrPage::ClearActions() {
  Actions.clear();
  ReplayPos = 0;
  PendingBand = nullptr;
}
