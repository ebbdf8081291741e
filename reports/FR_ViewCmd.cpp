// The preview window's commands: open, save, print, page set-up, help and exit.
#include <cmath>

#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "framework/ui/Dialogs.h"
#include "framework/ui/Help.h"
#include "framework/ui/Printers.h"
#include "framework/ui/WinApi.h"
#include "reports/FR_Locale.h"
#include "reports/FR_PrDlg.h"
#include "reports/FR_Prntr.h"
#include "reports/FR_Utils.h"
#include "reports/FR_View.h"

namespace {

// The report file entry is filter 1; SaveBtnClick appends the export filters after it, so dialog
// index i + 2 stands for export filter i.
AnsiString ReportFileFilter() { return frLoadStr(frRes_ReportFile) + " (*.frp)|*.frp"; }

// Page units and hundredths of a millimetre at 18 units to 5 mm, rounded both ways so that a
// dialog confirmed without changes gives the margins back as they were.
int UnitsToHundredths(int units) { return static_cast<int>(std::lround(units * 500.0 / 18.0)); }
// Worked example: 36 units give 36 * 500 / 18 = 1000 hundredths (10 mm), and 1000 * 18 / 500 gives
// 36 back.
int HundredthsToUnits(int hundredths) { return static_cast<int>(std::lround(hundredths * 18.0 / 500.0)); }

}  // namespace

void TfrPreviewForm::LoadBtnClick() {
  if (!FReport || !FPages) return;
  OpenDialog->SetFilter(ReportFileFilter());
  OpenDialog->SetFilterIndex(1);
  if (!OpenDialog->Execute()) return;
  // The file is read into fresh pages; a file that cannot be shown leaves these pages on show.
  if (!FReport->LoadPreparedReport(OpenDialog->FileName())) return;
  // The old pages are freed before the report's newly read pages are taken, and the view restarts
  // at page 1 with a fresh layout.
  FPages.reset();
  TakePages(FReport);
  FCurPage = 1;
  Layout();
  UpdatePageLabel();
  ScrollToCurrentPage();
  PBox->Repaint();
}

void TfrPreviewForm::SaveBtnClick() {
  if (!FReport || !FPages) return;
  AnsiString filter = ReportFileFilter();
  int index = 1;
  const auto& filters = frExportFilters();
  for (std::size_t i = 0; i < filters.size(); ++i) {
    filter += "|" + filters[i].Description + "|" + filters[i].Mask;
    // Only the first export filter marked Default is preselected; for example a default at
    // filters[1] gives index 3.
    if (filters[i].Default && index == 1) index = static_cast<int>(i) + 2;
  }
  SaveDialog->SetFilter(filter);
  SaveDialog->SetFilterIndex(index);
  if (!SaveDialog->Execute()) return;
  const int chosen = SaveDialog->FilterIndex();
  TfrReport* report = FReport;
  // Index 1, or any index past the export filters, saves in the engine's own format with the
  // extension forced to .frp.
  if (chosen <= 1 || chosen - 2 >= static_cast<int>(filters.size())) {
    const AnsiString name = ChangeFileExt(SaveDialog->FileName(), ".frp");
    // The report needs its pages back to save them; if saving throws, the pages are taken again
    // before the exception goes on, so the window keeps them.
    ReturnPages();
    try {
      report->SavePreparedReport(name);
    } catch (...) {
      TakePages(report);
      throw;
    }
    TakePages(report);
    return;
  }
  const TfrExportFilterInfo& info = filters[static_cast<std::size_t>(chosen - 2)];
  // The extension is the mask without its first character, so a mask like *.ext gives .ext.
  const AnsiString name = ChangeFileExt(SaveDialog->FileName(), info.Mask.substr(info.Mask.empty() ? 0 : 1));
  ReturnPages();
  try {
    report->ExportTo(info.Filter, name);
  } catch (...) {
    TakePages(report);
    ResetView(false);
    throw;
  }
  TakePages(report);
  ResetView(false);
}

void TfrPreviewForm::PrintBtnClick() {
  if (!FReport || !FPages) return;
  // With no printer installed the button does nothing.
  if (Printer()->Printers()->Count() == 0) return;
  TfrReport* report = FReport;
  TfrPrintForm dialog(nullptr);
  dialog.E1->SetText(IntToStr(report->DefaultCopies));
  dialog.CollateCB->SetCheckedState(report->DefaultCollate);
  // When the report asks for no dialog, the dialog's initial state (the report's default copies
  // and collate) is printed without showing it.
  if (report->ShowPrintDialog && dialog.ShowModal() != mrOk) return;
  AnsiString pages;
  // The page text is the current page number, the typed range, or empty, by the chosen radio
  // button.
  if (dialog.RB2->Checked())
    pages = IntToStr(FCurPage);
  else if (dialog.RB3->Checked())
    pages = dialog.E2->Text();
  const int copies = StrToInt(dialog.E1->Text());
  const bool collate = dialog.CollateCB->Checked();
  // A selection index of -1 becomes 0.
  const int which = std::max(0, dialog.CB2->ItemIndex());
  ReturnPages();
  try {
    report->PrintPreparedReport(pages, copies, collate, which);
  } catch (...) {
    TakePages(report);
    ResetView(false);
    throw;
  }
  TakePages(report);
  ResetView(false);
}

void TfrPreviewForm::PageSetupBtnClick() {
  // The dialog starts from the margins of the first prepared page, converted to hundredths of a
  // millimetre.
  if (!FReport || !FPages || FPages->Count() == 0) return;
  const TfrEMFPage& first = (*FPages)[0];
  TPageSetupDialog dialog(ScrollBox1);
  dialog.SetMargins(TRect{UnitsToHundredths(first.Margins.Left), UnitsToHundredths(first.Margins.Top),
                          UnitsToHundredths(first.Margins.Right), UnitsToHundredths(first.Margins.Bottom)});
  if (!dialog.Execute()) return;
  // The platform's printer holds what was chosen; the engine's printer reads it.
  TfrPrinter& prn = frPrinter();
  prn.AttachPrinter();
  // Pages read from a file have no template to form again.
  if (!FReport->CanRebuild) return;
  const TRect m = dialog.Margins();
  TfrPages& pages = FReport->Pages();
  for (int i = 0; i < pages.Count(); ++i) {
    TfrPage* page = pages[i];
    // Only report pages of the template get the new margins and the paper the printer now holds.
    if (page->Type != ptReport) continue;
    page->LeftMargin = HundredthsToUnits(m.Left);
    page->TopMargin = HundredthsToUnits(m.Top);
    page->RightMargin = HundredthsToUnits(m.Right);
    page->BottomMargin = HundredthsToUnits(m.Bottom);
    page->SetPaper(prn.PaperCode, prn.PaperW, prn.PaperH, prn.PaperBin, prn.PaperOrientation);
  }
  // The shown pages are freed before the report is prepared again; ResetView(true) then resets the
  // position, as page sizes may have changed.
  FPages.reset();
  FReport->PrepareReport();
  TakePages(FReport);
  ResetView(true);
}

void TfrPreviewForm::HelpBtnClick() {
  FHelpMode = true;
  Screen->SetCursor(crHelp);
  // Capturing the mouse sends the next press to the form, which hands it to HelpPress.
  SetCaptureControl(this);
}

void TfrPreviewForm::HelpPress(TPoint ClientPoint) {
  FHelpMode = false;
  SetCaptureControl(nullptr);
  Screen->SetCursor(crDefault);
  TControl* control = ChildControlAt(this, ClientPoint);
  // A press on no control or on the help button itself just leaves help mode; otherwise the
  // control's Tag selects the help shown.
  if (!control || control == HelpBtn) return;
  ShowHelpPopup(control->Tag(), control, ClientToScreen(ClientPoint));
}

void TfrPreviewForm::ExitBtnClick() {
  // An embedded preview's window is hidden: there is nothing to close.
  if (FEmbedded) return;
  // A modal preview ends through its modal result so ShowPages can return; any other window is
  // closed.
  if (FReport && FReport->ModalPreview && FormState().Contains(fsModal))
    SetModalResult(mrOk);
  else
    Close();
}
