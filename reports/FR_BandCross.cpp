// Cross-tabs: a horizontal band that holds views of the vertical cross bands draws, for each
// record of the cross data band's data set, a column of those views beside the last, between
// the cross header's column and the cross footer's. A column that passes the page's right edge
// goes on the next sheet.
#include <algorithm>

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

bool ReportTerminated() { return CurReport && CurReport->Terminated; }

}  // namespace

// Points CurBand and CurView at the band before running its script, so the script reads that
// band's values. A calculation error is reported through frBuildCalcError and not rethrown. The
// globals still point at the script's band afterwards, so callers set CurBand again.
void TfrBand::RunBandScript(TfrBand* Band) {
  if (Band->Script.Count() == 0) return;
  CurBand = Band;
  CurView = Band->BandView;
  try {
    frInterpretator().DoScript(Band->Script);
  } catch (const std::exception& e) {
    frBuildCalcError(e);
  }
}

// The cross data band's own Source wins; this band's CrossSource is only the fallback. A nullptr
// result means no data column is drawn or measured.
TfrDataset* TfrBand::CrossWalkSource() const {
  TfrBand* data = Page->Bands(btCrossData);
  if (data && data->Source) return data->Source;
  return CrossSource;
}

// Walks the cross data set from its first record and measures this band's views in cross mode once
// per column. It returns the tallest result, never less than Height. The walk leaves the data set
// at its end. Without a present cross data band or a data set, Height is returned unmeasured.
int TfrBand::MeasureCross() {
  Page->CrossColumnNo = 1;
  if (CurReport) CurReport->DoBeginColumn(this);
  TfrBand* data = Page->Bands(btCrossData);
  TfrDataset* ds = CrossWalkSource();
  if (!data || !data->Present() || !ds) return Height;
  int result = Height;
  ds->First();
  while (!ds->Eof()) {
    int width = data->Width;
    if (CurReport) CurReport->DoPrintColumn(Page->CrossColumnNo, width);
    CurBand = this;
    result = std::max(result, MeasureViews(true));
    ++Page->CrossColumnNo;
    ds->Next();
    if (ReportTerminated()) break;
  }
  return result;
}

// Lays out one row: the header cell at its own Left, one data cell per record to the right of the
// previous one, then the footer cell. x is the next free horizontal position. FitCrossColumn may
// move x onto a later prepared page, so CurPreparedPage is set back at the end to the page where
// the row began.
void TfrBand::PrintCrossRow() {
  Page->CrossColumnNo = 1;
  frCrossDrawing = true;
  if (CurReport) CurReport->DoBeginColumn(this);
  FCrossStartPage = CurPreparedPage;
  TfrBand* header = Page->Bands(btCrossHeader);
  TfrBand* data = Page->Bands(btCrossData);
  TfrBand* footer = Page->Bands(btCrossFooter);
  int x = 0;
  bool started = false;
  if (header && header->Present()) {
    RunBandScript(header);
    PrintCrossCell(header, header->Left);
    x = header->Left + header->Width;
    started = true;
  }
  if (data && data->Present() && !ReportTerminated()) {
    // Without a header, the first column starts at the data band's Left; with one, it starts right
    // after the header's width.
    if (!started) x = data->Left;
    started = true;
    int seen = 0;
    if (TfrDataset* ds = CrossWalkSource()) {
      const int width = data->Width;
      ds->First();
      while (!ds->Eof()) {
        CurView = data->BandView;
        int w = width;
        // DoPrintColumn may change this column's width. data->Width carries it for the script and
        // the cells and is restored after the loop. Example: Width 80 changed to 120 for column 3
        // makes x advance by 120.
        if (CurReport) CurReport->DoPrintColumn(Page->CrossColumnNo, w);
        data->Width = w;
        RunBandScript(data);
        FitCrossColumn(w, x);
        PrintCrossCell(data, x);
        CurBand = data;
        // The cross data band adds to its own totals with CurBand pointing at it. When this band
        // is a data band, it also adds to the entries of the current column, whose keys start with
        // the column number.
        data->AccumulateEntries(false);
        CurBand = this;
        if (IsDataBand()) AccumulateEntries(true);
        x += w;
        ++seen;
        ++Page->CrossColumnNo;
        ds->Next();
        if (ReportTerminated()) break;
      }
      data->Width = width;
    }
    data->CrossColumnsSeen = std::max(data->CrossColumnsSeen, seen);
  }
  if (footer && footer->Present() && !ReportTerminated()) {
    if (!started) x = footer->Left;
    RunBandScript(footer);
    FitCrossColumn(footer->Width, x);
    PrintCrossCell(footer, x);
    // Resetting after each footer cell makes the cross footer's totals cover one row.
    footer->ResetAggregates();
  }
  CurPreparedPage = FCrossStartPage;
  frCrossDrawing = false;
  CurBand = this;
}

// Only views that sit on both the cross band and this band are handled, which are the cells where
// they meet. On the first pass they only run their scripts; later they are written at offset X and
// this band's Top. LineNo is copied in so LINE# in a cell shows the row's number.
void TfrBand::PrintCrossCell(TfrBand* Cross, int X) {
  CurBand = Cross;
  Cross->LineNo = LineNo;
  Cross->LineThroughNo = LineThroughNo;
  // The totals of a cross data band's cells are those the row's data band keeps per column.
  if (Cross->BandType == btCrossData && IsDataBand()) Cross->AggregateBand = this;
  for (TfrView* v : Cross->Objects) {
    if (std::find(Objects.begin(), Objects.end(), v) == Objects.end()) continue;
    if (frIsFirstPass()) {
      RunViewScript(v);
    } else {
      CurBand = Cross;
      DrawView(v, X, Top);
    }
    v->ParentBand = Cross;
    if (ReportTerminated()) break;
  }
  CurBand = this;
}

// Returns at once when the column fits. Example: RightEdge 500, X 450, W 80 gives 530, which is
// past the edge, so X becomes LeftEdge on the next prepared page. A page added here gets the
// overlay and the page header. The header appears only when the row did not begin on prepared page
// 0, or when flBandOnFirstPage is set.
void TfrBand::FitCrossColumn(int W, int& X) {
  if (Page->RightEdge() >= X + W) return;
  X = Page->LeftEdge();
  ++CurPreparedPage;
  if (CurReport && CurPreparedPage >= CurReport->EMFPages().Count()) {
    CurReport->EMFPages().Add(Page);
    TfrBand* savedLast = Page->LastPrintedBand;
    if (TfrBand* overlay = Page->Bands(btOverlay); overlay && overlay->Present()) overlay->Print();
    TfrBand* pageHeader = Page->Bands(btPageHeader);
    if (pageHeader && pageHeader->Present() &&
        (FCrossStartPage != 0 || (pageHeader->Flags & flBandOnFirstPage))) {
      // The page header is printed at the top edge, and CurrentY is put back so the row's vertical
      // position does not move.
      const int y = Page->CurrentY;
      Page->CurrentY = Page->TopEdge();
      pageHeader->Print();
      Page->CurrentY = y;
    }
    // Restoring LastPrintedBand keeps the overlay and header from counting as the last band
    // printed.
    Page->LastPrintedBand = savedLast;
    CurReport->InternalOnProgress(CurPreparedPage + 1);
  }
  CurBand = this;
  TfrBand* header = Page->Bands(btCrossHeader);
  if (header && header->Present() && (header->Flags & flBandRepeatHeader)) {
    PrintCrossCell(header, X);
    X += header->Width;
  }
}
