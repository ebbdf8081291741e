// TfrReport: showing prepared pages, printing them and exporting them.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "framework/base/Format.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Printers.h"
#include "reports/FR_Engine.h"
#include "reports/FR_Locale.h"
#include "reports/FR_PageList.h"
#include "reports/FR_Prntr.h"
#include "reports/FR_Report.h"
#include "reports/FR_View.h"

namespace {

int R(double v) { return static_cast<int>(std::lround(v)); }

// The embedded panel that holds the report's pages now, if any.
TfrPreview* PanelHolding(TfrReport* report) {
  auto* panel = dynamic_cast<TfrPreview*>(report->Preview());
  return panel && panel->HoldsPagesOf(report) ? panel : nullptr;
}

// Takes the pages back from an embedded panel for the time of an operation.
class TPagesBack {
 public:
  explicit TPagesBack(TfrReport* report) : FPanel(PanelHolding(report)) {
    if (FPanel) FPanel->ReturnPages();
  }
  ~TPagesBack() {
    if (FPanel) FPanel->TakePagesAgain();
  }
  TPagesBack(const TPagesBack&) = delete;
  TPagesBack& operator=(const TPagesBack&) = delete;

 private:
  TfrPreview* FPanel;
};

}  // namespace

// ---- Page lists ----------------------------------------------------------------------------------

TfrPageList::TfrPageList(std::string_view Text, int PageCount) {
  AnsiString s;
  for (char c : Text)
    if (c != ' ' && c != '\t') s += c;
  if (s.empty()) return;
  FAll = false;
  if (s.back() == '-') s += IntToStr(PageCount);
  std::size_t pos = 0;
  auto number = [](std::string_view digits, int& value) {
    if (digits.empty() || digits.size() > 9) return false;
    for (char c : digits)
      if (c < '0' || c > '9') return false;
    value = std::stoi(std::string(digits));
    return true;
  };
  while (pos <= s.size()) {
    std::size_t comma = s.find(',', pos);
    if (comma == AnsiString::npos) comma = s.size();
    const std::string_view item(s.data() + pos, comma - pos);
    pos = comma + 1;
    const std::size_t dash = item.find('-');
    int first = 0, last = 0;
    if (dash == std::string_view::npos) {
      if (number(item, first)) FRanges.emplace_back(first, first);
    } else if (number(item.substr(0, dash), first) && number(item.substr(dash + 1), last) && first <= last) {
      FRanges.emplace_back(first, last);
    }
  }
}

bool TfrPageList::Contains(int Page) const {
  if (FAll) return true;
  for (const auto& [first, last] : FRanges)
    if (Page >= first && Page <= last) return true;
  return false;
}

// ---- Show -----------------------------------------------------------------------------------------

void TfrReport::ShowReport(const AnsiString& AName) {
  if (PrepareReport(AName)) ShowPreparedReport();
}

void TfrReport::ShowPreparedReport() {
  CurReport = MasterReport = this;
  CurBand = nullptr;
  if (FEMFPages->Count() == 0) return;
  AnsiString caption = frLoadStr(frRes_Preview);
  if (!Title.empty()) caption += " - " + Title;
  auto* panel = dynamic_cast<TfrPreview*>(FPreview);
  if (panel && !ComponentState().Contains(csDesigning)) {
    panel->ShowPages(this);
  } else {
    auto* form = new TfrPreviewForm(this);
    // An MDI child in normal state; the program has no MDI frame, so it still shows as a window
    // of its own.
    if (MDIPreview) form->SetFormStyle(fsMDIChild);
    form->SetCaption(caption);
    form->ShowPages(this);
  }
  Application->ProcessMessages();
}

// ---- Print ----------------------------------------------------------------------------------------

void TfrReport::PrintPreparedReport(const AnsiString& PageList, int Copies, bool Collate, int WhichPages) {
  CurReport = MasterReport = this;
  Terminated = false;
  PrintPageList = PageList;
  PrintCopies = Copies;
  PrintCollate = Collate;
  PrintWhichPages = WhichPages;
  TPagesBack back(this);
  RunWithProgress(frLoadStr(frRes_PrintingPage), [&] { DoPrintReport(PageList, Copies, WhichPages, Collate); });
}

void TfrReport::DoPrintReport(const AnsiString& PageList, int Copies, int WhichPages, bool Collate) {
  TfrEMFPages& pages = *FEMFPages;
  if (pages.Count() == 0) return;
  TfrPrinter& prn = frPrinter();
  prn.AttachPrinter();
  const TfrPageList list(PageList, pages.Count());
  if (Copies < 1) Copies = 1;
  TPrinter* printer = Printer();
  // Copies. Collated ones are the engine's: the chosen pages go out as whole sets one after
  // another, so that a job cut into documents where the paper changes still gives the sets in
  // order. Uncollated ones are the printer's when it makes copies: each document asks for Copies
  // of each of its pages, page by page, and documents follow one another in page order; a
  // printer that makes no copies (the PDF printer) gets each page Copies times in a row.
  const bool printerCopies = !Collate && Copies > 1 && printer->Capabilities().Contains(pcCopies);
  const int sets = Collate ? Copies : 1;
  const int repeats = Collate || printerCopies ? 1 : Copies;
  std::vector<int> order;
  for (int copy = 0; copy < sets; ++copy)
    for (int i = 0; i < pages.Count(); ++i) {
      const int n = i + 1;
      if (!list.Contains(n)) continue;
      if ((WhichPages == 1 && n % 2 == 0) || (WhichPages == 2 && n % 2 == 1)) continue;
      for (int r = 0; r < repeats; ++r) order.push_back(i);
    }
  if (order.empty()) return;
  // The paper source the printer has now is the operator's: pages asking for the default bin come
  // from it, and the printer has it again when the job is over (a later print through it, such as
  // a grid's, does not inherit the tray of the job's last document).
  const int ownSource = printer->Bin();
  struct TSourceBack {
    TPrinter* P;
    int Source;
    ~TSourceBack() {
      try {
        if (!P->Printing()) P->SetBin(Source);
      } catch (const EPrinter&) {
        // A source that cannot be given back is not worth an error once the job is over.
      }
    }
  } sourceBack{printer, ownSource};
  const TfrEMFPage& first = pages[order.front()];
  prn.SetUpSheet(first.PaperSize, first.Width, first.Height, first.Orientation, first.Bin, ownSource);
  printer->SetTitle(Title.empty() ? frLoadStr(frRes_Untitled) : Title);
  if (OnPrintReport) OnPrintReport();
  const auto beginDocument = [&] {
    printer->SetCopies(printerCopies ? Copies : 1);
    printer->SetCollate(Collate);
    printer->BeginDoc();
  };
  // A printer that writes one file keeps every page in it, each on its own paper. A print-system
  // printer takes paper, orientation and source per job: where they change the document ends and
  // the next begins on the printer set up for its first page.
  const bool oneFile = printer->PrintsToFile();
  beginDocument();
  // A failure anywhere inside the document (a page that cannot be drawn, a paper the printer
  // refuses) ends the job before the error goes on to the operator: the printer is free for the
  // next print, and a PDF begun is thrown away with an earlier file of its name left as it was.
  struct TAbortUnlessEnded {
    TPrinter* P;
    ~TAbortUnlessEnded() {
      try {
        if (P->Printing()) P->Abort();
      } catch (const std::exception&) {
        // The failure that ended the document is the one the operator is told.
      }
    }
  } abortUnlessEnded{printer};
  const TfrEMFPage* sheet = &first;
  bool firstSheet = true;
  for (const int index : order) {
    const TfrEMFPage& rec = pages[index];
    if (!firstSheet) {
      const auto bin = [](int b) { return (b & 0xFFFF) == frDefaultBin ? frDefaultBin : b; };
      const bool otherPaper = rec.PaperSize != sheet->PaperSize || rec.Width != sheet->Width ||
                              rec.Height != sheet->Height || bin(rec.Bin) != bin(sheet->Bin) ||
                              rec.Orientation != sheet->Orientation;
      if (otherPaper && !oneFile) {
        printer->EndDoc();
        prn.SetUpSheet(rec.PaperSize, rec.Width, rec.Height, rec.Orientation, rec.Bin, ownSource);
        beginDocument();
      } else {
        if (otherPaper) prn.ChangePaperInJob(rec.PaperSize, rec.Width, rec.Height, rec.Orientation, rec.Bin);
        printer->NewPage();
      }
    }
    firstSheet = false;
    sheet = &rec;
    PrintPage(index);
    InternalOnProgress(index + 1);
    Application->ProcessMessages();
    if (Terminated) {
      printer->Abort();
      return;
    }
  }
  printer->EndDoc();
}

void TfrReport::PrintPage(int Index) {
  TfrEMFPages& pages = *FEMFPages;
  TfrEMFPage& rec = pages[Index];
  TPrinter* printer = Printer();
  const double kx = printer->XDpi() / frPageUnitsPerInch, ky = printer->YDpi() / frPageUnitsPerInch;
  const TPoint offset = printer->PrintableOffset();
  const TfrPageMetrics& m = rec.PrnInfo;
  TRect r;
  if (rec.StretchToPrintable) {
    // Views stand where they stand on the sheet: the canvas starts at the printable area.
    r = Rect(-offset.X, -offset.Y, R(m.PaperWidth * kx) - offset.X, R(m.PaperHeight * ky) - offset.Y);
  } else {
    const int left = R((m.OffsetX + rec.Margins.Left) * kx) - offset.X;
    const int top = R((m.OffsetY + rec.Margins.Top) * ky) - offset.Y;
    r = Rect(left, top, left + R((m.PrintableWidth - rec.Margins.Left - rec.Margins.Right) * kx),
             top + R((m.PrintableHeight - rec.Margins.Top - rec.Margins.Bottom) * ky));
  }
  rec.Visible = true;
  pages.Draw(Index, printer->Canvas(), r);
  // Drawn once more without the visible flag: the page's objects are released.
  rec.Visible = false;
  pages.Draw(Index, printer->Canvas(), r);
}

// ---- Export ---------------------------------------------------------------------------------------

void TfrReport::ExportTo(TfrExportFilter* Filter, const AnsiString& AFileName) {
  if (!Filter) return;
  ExportTarget = Filter;
  Filter->FileName = AFileName;
  struct TClear {
    TfrReport* R;
    ~TClear() {
      R->ExportTarget = nullptr;
      R->FExporting = false;
    }
  } clear{this};
  TPagesBack back(this);
  bool go = true;
  Filter->OnBeginExport(AFileName, go);
  if (!go) return;
  if (Filter->ShowModal() != mrOk) return;
  {
    TFileStream stream(AFileName, fmCreate);
    Filter->Stream = &stream;
    Filter->OnBeginDoc();
    CurReport = MasterReport = this;
    frTotalPages = FEMFPages->Count();
    Terminated = false;
    FExporting = true;
    try {
      RunWithProgress(frLoadStr(frRes_ProcessingPage), [&] {
        for (int i = 0; i < FEMFPages->Count() && !Terminated; ++i) {
          Filter->OnBeginPage();
          FEMFPages->ExportData(i);
          InternalOnProgress(i + 1);
          Filter->OnEndPage();
        }
      });
    } catch (...) {
      Filter->Stream = nullptr;
      throw;
    }
    FExporting = false;
    Filter->OnEndDoc();
    Filter->Stream = nullptr;
  }
  Filter->OnEndExport(AFileName);
}
