// TfrReport: preparing a report. The template is kept in a memory stream, formed into prepared
// pages in one pass (or two: the first only counts the pages for TOTALPAGES), and loaded back
// afterwards.
#include "framework/base/DateTime.h"
#include "framework/base/Services.h"
#include "reports/FR_Band.h"
#include "reports/FR_Engine.h"
#include "reports/FR_Globals.h"
#include "reports/FR_Page.h"
#include "reports/FR_Report.h"
#include "reports/FR_TextMeasure.h"
#include "reports/FR_Views.h"

bool TfrReport::PrepareReport(const AnsiString& AName) {
  if (!AName.empty()) ReportName = AName;
  SetPrinterTo(PrinterName);
  frDateValue = Date();
  frTimeValue = Time();
  // Views placed by their band alignment take their place once.
  for (int i = 0; i < FPages->Count(); ++i) {
    TfrPage* page = FPages->Pages(i);
    CurPage = page;
    for (int k = 0; k < page->ObjectCount(); ++k)
      if (TfrView* v = page->Objects(k); v->BandAlign != baNone) v->Draw(frMeasureCanvas());
  }
  CurPage = nullptr;
  CurBand = nullptr;
  CurView = nullptr;
  CurReport = MasterReport = this;
  const bool twoPasses = TwoPass != 0;
  BindParser();
  // A counter of one print does not go on in the next.
  frVariables().Clear();

  TMemoryStream saved;
  SaveToStream(saved);

  frDocMode = dmPrinting;
  frErrorFlag = false;
  frErrorText.clear();
  frCancelled = false;
  if (OnBeginDoc) OnBeginDoc();
  RunPasses(twoPasses);
  if (OnEndDoc) OnEndDoc();

  const bool error = frErrorFlag;
  const AnsiString errorText = frErrorText;
  // The template is read again: nothing points into the one the preparation used.
  frHookViews.clear();
  CurView = nullptr;
  CurBand = nullptr;
  CurPage = nullptr;
  frCollectingBand = nullptr;
  saved.SetPosition(0);
  LoadFromStream(saved);
  frDocMode = dmPrinting;
  frErrorFlag = error;
  frErrorText = errorText;

  FinalPass = false;
  const bool cancelled = frCancelled;
  if (error) {
    ShowMessageBox(errorText, "Error", MB_ICONERROR);
    FEMFPages->Clear();
  } else if (cancelled) {
    FEMFPages->Clear();
  }
  CurBand = nullptr;
  return !cancelled && !error && FEMFPages->Count() > 0;
}

void TfrReport::RunPasses(bool TwoPasses) {
  Terminated = false;
  frPageNo = 0;
  frAppend = false;
  FEMFPages->Clear();
  if (!TwoPasses) {
    frTotalPages = 0;
    FinalPass = true;
    DoPrepareReport();
    return;
  }
  FinalPass = false;
  DoPrepareReport();
  if (Terminated || frErrorFlag || frCancelled) {
    FEMFPages->Clear();
    // The final pass that would have freed the bands does not come.
    for (int i = 0; i < FPages->Count(); ++i)
      if (TfrPage* page = FPages->Pages(i); page->Initialised) page->EndPreparation();
    return;
  }
  frTotalPages = FEMFPages->Count();
  Terminated = false;
  frPageNo = 0;
  frAppend = false;
  FEMFPages->Clear();
  FinalPass = true;
  DoPrepareReport();
}

void TfrReport::DoPrepareReport() {
  CanRebuild = true;
  CurReport = this;
  FDictionary->ClearCache();
  BindParser();
  frErrorFlag = false;
  const bool multiple = FDataset && ReportType == rtMultiple;
  const bool finalOfTwo = TwoPass && FinalPass;
  const int count = FPages->Count();
  try {
    if (multiple) {
      FDataset->Init();
      FDataset->First();
    }
    if (!finalOfTwo) {
      frHookViews.clear();
      frCancelled = false;
      for (int i = 0; i < count; ++i) FPages->Pages(i)->ServesSubReport = false;
      // The pages sub-reports form are known before any page builds its bands.
      for (int i = 0; i < count; ++i) {
        TfrPage* page = FPages->Pages(i);
        for (int k = 0; k < page->ObjectCount(); ++k)
          if (auto* sub = dynamic_cast<TfrSubReportView*>(page->Objects(k)))
            if (sub->SubReportPage >= 0 && sub->SubReportPage < count && sub->SubReportPage != i)
              FPages->Pages(sub->SubReportPage)->ServesSubReport = true;
      }
      for (int i = 0; i < count && !frCancelled && !Terminated; ++i)
        if (TfrPage* page = FPages->Pages(i); page->Type == ptDialog) {
          CurPage = page;
          page->BeginPreparation();
        }
      if (!frCancelled && !Terminated) {
        for (int i = 0; i < count; ++i)
          if (TfrPage* page = FPages->Pages(i); page->Type == ptReport) {
            CurPage = page;
            page->BeginPreparation();
          }
        for (int i = 0; i < count && !frErrorFlag; ++i)
          if (TfrPage* page = FPages->Pages(i); page->Type == ptReport) {
            CurPage = page;
            page->CollectAggregates();
          }
      }
    }
    TfrReport* master = MasterReport ? MasterReport : this;
    if (!frCancelled && !frErrorFlag && !Terminated) {
      do {
        InternalOnProgress(frPageNo + 1);
        for (int i = 0; i < count; ++i) {
          TfrPage* page = FPages->Pages(i);
          CurPage = page;
          page->PageNumber = i + 1;
          if (page->Type == ptReport && page->Visible && page->Initialised && !page->ServesSubReport)
            page->BuildPage();
          // The next template page continues on this sheet, or starts a sheet of its own.
          const bool last = i == count - 1;
          frPageNo = FEMFPages->Count();
          if ((last && frCompositeAppend && (!multiple || FDataset->Eof())) ||
              (!last && FPages->Pages(i + 1)->PrintToPrevPage)) {
            frAppend = true;
            --frPageNo;
          } else {
            frAppend = false;
            InternalOnProgress(frPageNo + 1);
          }
          if (master->Terminated) break;
        }
        InternalOnProgress(frPageNo + 1);
        if (multiple) FDataset->Next();
      } while (!Terminated && multiple && !FDataset->Eof());
    }
  } catch (const std::exception& e) {
    if (!frErrorFlag) frBuildCalcError(e);
  }
  if (!(TwoPass && !FinalPass)) {
    for (int i = 0; i < count; ++i)
      if (TfrPage* page = FPages->Pages(i); page->Type == ptReport) page->EndPreparation();
    for (int i = 0; i < count; ++i)
      if (TfrPage* page = FPages->Pages(i); page->Type == ptDialog) page->EndPreparation();
  }
  if (multiple) FDataset->Exit();
}

void TfrReport::InternalOnProgress(int Percent) {
  if (OnProgress) OnProgress(Percent);
}

void TfrReport::DoBeginColumn(TfrBand* Band) {
  if (OnBeginColumn) OnBeginColumn(Band);
}

void TfrReport::DoPrintColumn(int ColNo, int& Width) {
  if (OnPrintColumn) OnPrintColumn(ColNo, Width);
}
