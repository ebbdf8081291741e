// TfrReport: preparing a report. The template is kept in a memory stream, formed into prepared
// pages in one pass (or two: the first only counts the pages for TOTALPAGES), and loaded back
// afterwards.
#include "framework/base/DateTime.h"
#include "framework/base/Services.h"
#include "framework/ui/Forms.h"
#include "reports/FR_Locale.h"
#include "reports/FR_progr.h"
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
  const bool twoPasses = NeedsTwoPasses();
  BindParser();
  // A counter of one print does not go on in the next.
  frVariables().Clear();

  TMemoryStream saved;
  SaveToStream(saved);
  // A composite keeps each of its reports' templates, and tells each that its document begins.
  auto* composite = dynamic_cast<TfrCompositeReport*>(this);
  std::vector<std::unique_ptr<TMemoryStream>> listed;
  if (composite)
    for (int i = 0; i < composite->Reports.Count(); ++i) {
      TfrReport* r = composite->Reports[i];
      listed.push_back(std::make_unique<TMemoryStream>());
      r->SaveToStream(*listed.back());
      if (r->OnBeginDoc) r->OnBeginDoc();
    }
  // The passes run with the pass count decided here (a composite's own template may not ask).
  const Word savedTwoPass = TwoPass;
  TwoPass = twoPasses ? 1 : 0;

  frDocMode = dmPrinting;
  frErrorFlag = false;
  frErrorText.clear();
  frCancelled = false;
  if (OnBeginDoc) OnBeginDoc();
  const bool completed =
      RunWithProgress(frLoadStr(twoPasses ? frRes_FirstPass : frRes_ProcessingPage), [&] { RunPasses(twoPasses); });
  if (OnEndDoc) OnEndDoc();
  TwoPass = savedTwoPass;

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
  if (composite)
    for (int i = 0; i < composite->Reports.Count() && i < static_cast<int>(listed.size()); ++i) {
      TfrReport* r = composite->Reports[i];
      if (r->OnEndDoc) r->OnEndDoc();
      listed[static_cast<std::size_t>(i)]->SetPosition(0);
      r->LoadFromStream(*listed[static_cast<std::size_t>(i)]);
      r->FinalPass = false;
    }
  CurReport = this;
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
  return completed && !cancelled && !error && FEMFPages->Count() > 0;
}

bool TfrReport::RunWithProgress(const AnsiString& Label, const std::function<void()>& Work) {
  if (!ShowProgress || OnProgress) {
    Work();
    return true;
  }
  TfrProgressForm form(nullptr);
  AnsiString caption = frLoadStr(frRes_PreparingReport);
  if (!Title.empty()) caption += " - " + Title;
  form.SetCaption(caption);
  FProgressLabel = Label;
  form.Label1->SetCaption(Label + "  1");
  form.OnWork = [&](TObject*) { Work(); };
  FProgress = &form;
  TModalResult result;
  try {
    result = form.RunModal(this);
  } catch (...) {
    FProgress = nullptr;
    throw;
  }
  FProgress = nullptr;
  return result != mrCancel;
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
  FProgressLabel = frLoadStr(frRes_FirstPass);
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
  FProgressLabel = frLoadStr(frRes_ProcessingPage);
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
  if (OnProgress) {
    OnProgress(Percent);
    return;
  }
  // A report of a composite shows its steps in the composite's window.
  if (!FProgress && MasterReport && MasterReport != this && MasterReport->FProgress) {
    MasterReport->InternalOnProgress(Percent);
    return;
  }
  if (!ShowProgress || !FProgress) return;
  AnsiString text = FProgressLabel + "  " + IntToStr(Percent);
  if ((TwoPass && FinalPass) || FExporting) text += " " + frLoadStr(frRes_From) + " " + IntToStr(frTotalPages);
  FProgress->Label1->SetCaption(text);
  Application->ProcessMessages();
}

// ---- TfrCompositeReport ------------------------------------------------------------------------

void TfrCompositeReport::DoPrepareReport() {
  CanRebuild = true;
  frPageNo = 0;
  TfrDataset* dataset = Dataset();
  if (dataset) {
    dataset->Init();
    dataset->First();
  }
  bool append = false;
  do {
    for (int i = 0; i < Reports.Count(); ++i) {
      TfrReport* r = Reports[i];
      // Each run starts from the report's template as it was: a run leaves its views as the
      // band loop left them.
      TMemoryStream saved;
      r->SaveToStream(saved);
      // The next report continues on the last sheet when its first page asks and the paper
      // stays the same.
      append = false;
      if (i + 1 < Reports.Count()) {
        TfrReport* next = Reports[i + 1];
        if (next->Pages().Count() > 0 && next->Pages()[0]->PrintToPrevPage) {
          append = true;
          const TfrPage* first = next->Pages()[0];
          int size, width, height;
          TPrinterOrientation orientation;
          if (EMFPages().Count() > 0) {
            const TfrEMFPage& last = EMFPages()[EMFPages().Count() - 1];
            size = last.PaperSize;
            width = last.Width;
            height = last.Height;
            orientation = last.Orientation;
          } else if (r->Pages().Count() > 0) {
            const TfrPage* last = r->Pages()[r->Pages().Count() - 1];
            size = last->Size;
            width = last->Width;
            height = last->Height;
            orientation = last->Orientation;
          } else {
            size = first->Size;
            width = first->Width;
            height = first->Height;
            orientation = first->Orientation;
          }
          if (size != first->Size || orientation != first->Orientation ||
              (size == frCustomPaper && (width != first->Width || height != first->Height)))
            append = false;
        }
      }
      frCompositeAppend = append;
      // The listed report forms its pages into the composite's prepared pages, in this pass.
      r->FEMFPages.swap(FEMFPages);
      r->FinalPass = FinalPass;
      r->Terminated = false;
      try {
        r->DoPrepareReport();
      } catch (...) {
        r->FEMFPages.swap(FEMFPages);
        throw;
      }
      r->FEMFPages.swap(FEMFPages);
      // A report that keeps its bands for its own final pass is read again after it.
      if (!(r->TwoPass && !FinalPass)) {
        const bool error = frErrorFlag;
        const AnsiString errorText = frErrorText;
        saved.SetPosition(0);
        r->LoadFromStream(saved);
        frErrorFlag = error;
        frErrorText = errorText;
        frDocMode = dmPrinting;
      }
      CurReport = this;
      BindParser();
      if (r->Terminated) Terminated = true;
      frAppend = append;
      append = false;
      frCompositeAppend = false;
      if (Terminated || frErrorFlag) break;
    }
    if (dataset) dataset->Next();
  } while (dataset && !Terminated && !frErrorFlag && !dataset->Eof());
  if (dataset) dataset->Exit();
}

void TfrReport::DoBeginColumn(TfrBand* Band) {
  if (OnBeginColumn) OnBeginColumn(Band);
}

void TfrReport::DoPrintColumn(int ColNo, int& Width) {
  if (OnPrintColumn) OnPrintColumn(ColNo, Width);
}
