// The report's print job on the program's printer (PDF files read back with pdftotext), its page
// lists, the progress window around preparation and printing, loading templates and prepared
// reports, the form description's property, composites and export.
#include "framework/base/tests/ErrorText.h"
#include "reports/FR_PageList.h"
#include "reports/FR_PrDlg.h"
#include "reports/FR_View.h"
#include "reports/FR_progr.h"
#include "framework/ui/tests/PrintSchedulerTest.h"
#include "reports/tests/FrPrepareSupport.h"
#include "reports/tests/FrUiSupport.h"

namespace {

using namespace frtest;

std::vector<int> Selected(const char* text, int pages) {
  const TfrPageList list(text, pages);
  std::vector<int> r;
  for (int p = 1; p <= pages; ++p)
    if (list.Contains(p)) r.push_back(p);
  return r;
}

TEST(PageLists, NumbersAndRangesSelectPagesAndAnythingElseNothing) {
  using V = std::vector<int>;
  EXPECT_EQ(Selected("1,3,5-7", 8), (V{1, 3, 5, 6, 7}));
  EXPECT_EQ(Selected("2-", 5), (V{2, 3, 4, 5}));
  EXPECT_EQ(Selected(" 2 - 3 , 5", 5), (V{2, 3, 5}));
  EXPECT_EQ(Selected("", 3), (V{1, 2, 3}));
  EXPECT_EQ(Selected("a,3", 5), (V{3}));
  EXPECT_EQ(Selected("5-3", 5), V{});
  EXPECT_EQ(Selected("1--3", 5), V{});
  EXPECT_EQ(Selected("2-,4", 5), (V{4})) << "an open range only at the end runs to the last page";
  EXPECT_EQ(Selected("99999999999,1-99999999999", 3), V{}) << "no overflow";
  EXPECT_EQ(Selected("1-999999999", 2), (V{1, 2}));
  EXPECT_FALSE(TfrPageList("a", 3).All());
}

// A print job on a scripted printer of the print system, written as PDF.
class PrintJob : public PdfPrintTest {
 protected:
  std::vector<AnsiString> PrintedPages() {
    std::vector<AnsiString> r;
    for (const AnsiString& page : PdfPages(pdf)) {
      const std::size_t at = page.find("Page ");
      r.push_back(at == AnsiString::npos ? AnsiString("?") : Trim(page.substr(at, 7)));
    }
    return r;
  }
};

TEST_F(PrintJob, PageListsAndOddOrEvenChooseThePagesPrinted) {
  PagedReport r(7);
  ASSERT_TRUE(r.Report->PrepareReport());
  ASSERT_EQ(r.Report->EMFPages().Count(), 7);
  r.Report->PrintPreparedReport("1,3,5-7", 1, true, 0);
  EXPECT_EQ(PrintedPages(), (std::vector<AnsiString>{"Page 1", "Page 3", "Page 5", "Page 6", "Page 7"}));
  EXPECT_EQ(frPrinter().PrinterName(), "Hall") << "the engine took the program's printer";

  PagedReport five(5);
  ASSERT_TRUE(five.Report->PrepareReport());
  five.Report->PrintPreparedReport("2-", 1, true, 0);
  EXPECT_EQ(PrintedPages(), (std::vector<AnsiString>{"Page 2", "Page 3", "Page 4", "Page 5"}));
  five.Report->PrintPreparedReport("2-", 1, true, 2);
  EXPECT_EQ(PrintedPages(), (std::vector<AnsiString>{"Page 2", "Page 4"}));
  five.Report->PrintPreparedReport("", 1, true, 1);
  EXPECT_EQ(PrintedPages(), (std::vector<AnsiString>{"Page 1", "Page 3", "Page 5"}));
  five.Report->PrintPreparedReport("a,3", 1, true, 0);
  EXPECT_EQ(PrintedPages(), (std::vector<AnsiString>{"Page 3"}));
  EXPECT_EQ(five.Report->PrintPageList, "a,3");
}

TEST_F(PrintJob, CollatedCopiesRepeatTheWholeSetAndNothingSelectedPrintsNothing) {
  PagedReport r(3);
  ASSERT_TRUE(r.Report->PrepareReport());
  r.Report->PrintPreparedReport("", 2, true, 0);
  EXPECT_EQ(PrintedPages(),
            (std::vector<AnsiString>{"Page 1", "Page 2", "Page 3", "Page 1", "Page 2", "Page 3"}));
  EXPECT_EQ(printer.Copies(), 1) << "collated copies are the engine's";
  r.Report->PrintPreparedReport("", 0, false, 0);
  EXPECT_EQ(PrintedPages().size(), 3u) << "copies below 1 count as 1";
  // The PDF printer makes no copies of its own: uncollated ones come page by page from the engine.
  printer.SetPrinterIndex(printer.PdfPrinterIndex());
  r.Report->PrintPreparedReport("2-", 2, false, 0);
  EXPECT_EQ(PrintedPages(), (std::vector<AnsiString>{"Page 2", "Page 2", "Page 3", "Page 3"}));

  // No job at all: a backwards range, pages that do not exist, no prepared pages.
  DeleteFile(pdf);
  r.Report->PrintPreparedReport("5-3", 1, true, 0);
  r.Report->PrintPreparedReport("9", 1, true, 0);
  EXPECT_FALSE(FileExists(pdf));
  r.Report->EMFPages().Clear();
  r.Report->PrintPreparedReport("", 1, true, 0);
  EXPECT_FALSE(FileExists(pdf));
}

TEST_F(PrintJob, AnotherPaperGoesOnInTheSameDocument) {
  TfrTemplateBuilder b;
  b.Page().Margins(40, 40, 40, 40);
  b.Band(btReportTitle, 40, 30);
  b.Memo(60, 40, 300, 30, "Page [PAGE#] portrait").Font.SetName("Arial");
  b.Page(9, poLandscape).Margins(40, 40, 40, 40);
  b.Band(btReportTitle, 40, 30);
  b.Memo(60, 40, 300, 30, "Page [PAGE#] landscape").Font.SetName("Arial");
  b.Page(11).Margins(40, 40, 40, 40);
  b.Band(btReportTitle, 40, 30);
  b.Memo(60, 40, 300, 30, "Page [PAGE#] A5").Font.SetName("Arial");
  TComponent owner(nullptr);
  TfrReport* report = LoadedReport(b, &owner);
  ASSERT_TRUE(report->PrepareReport());
  ASSERT_EQ(report->EMFPages().Count(), 3);
  report->PrintPreparedReport("", 1, true, 0);
  EXPECT_EQ(PrintedPages(), (std::vector<AnsiString>{"Page 1", "Page 2", "Page 3"})) << "one file holds all";
  const AnsiString info = CommandOutput("pdfinfo -f 1 -l 3 '" + pdf + "'", pdf);
  EXPECT_NE(info.find("Page    1 size:  595 x 842"), AnsiString::npos) << info;
  EXPECT_NE(info.find("Page    2 size:  842 x 595"), AnsiString::npos) << info;
  EXPECT_NE(info.find("Page    3 size:  420 x 595"), AnsiString::npos) << info;
}

TEST_F(PrintJob, TerminatedAbortsTheJobAndNoFileStays) {
  PagedReport r(4);
  ASSERT_TRUE(r.Report->PrepareReport());
  r.Report->OnProgress = [&](int n) {
    if (n == 2) r.Report->Terminated = true;
  };
  int printing = 0;
  r.Report->OnPrintReport = [&] { ++printing; };
  r.Report->Title = "Отчёт"_a;
  r.Report->PrintPreparedReport("", 1, true, 0);
  EXPECT_EQ(printing, 1);
  EXPECT_EQ(printer.Title(), "Отчёт"_a);
  EXPECT_FALSE(printer.Printing());
  EXPECT_FALSE(FileExists(pdf)) << "an aborted PDF is thrown away";
}

// A memo of a test add-in class whose drawing on the printer fails at the given sheet of a job
// (1 the first; 0 never).
class TfrFailingMemo : public TfrMemoView {
 public:
  void Draw(TCanvas* Canvas) override {
    if (ToPrinter && FailAt > 0 && ++Drawn == FailAt) throw Exception("Страница не нарисована"_a);
    TfrMemoView::Draw(Canvas);
  }
  static int FailAt, Drawn;
};
int TfrFailingMemo::FailAt = 0;
int TfrFailingMemo::Drawn = 0;

TEST_F(PrintJob, APageThatCannotBeDrawnEndsTheJobAndTheNextPrintGoesOut) {
  frRegisterObject("TfrFailingMemo", [] { return new TfrFailingMemo; });
  struct TUnregister {
    ~TUnregister() { frRegisterObject("TfrFailingMemo", nullptr); }
  } unregister;
  TfrTemplateBuilder b;
  b.Page().Margins(40, 40, 40, 40);
  TfrBandView& data = b.Band(btMasterData, 60, 30, "3");
  data.Flags |= flBandNewPageAfter;
  auto* memo = new TfrFailingMemo;
  memo->TypeCode = gtAddIn;
  memo->Name = "Failing";
  memo->SetBounds(60, 60, 400, 30);
  memo->Memo.Add("Page [PAGE#]");
  b.CurrentPage().Add(memo);
  TComponent owner(nullptr);
  TfrReport* report = LoadedReport(b, &owner);
  ASSERT_TRUE(report->PrepareReport());
  ASSERT_EQ(report->EMFPages().Count(), 3);

  // The PDF printer, over an earlier file of the name chosen.
  printer.SetPrinterIndex(printer.PdfPrinterIndex());
  ASSERT_TRUE(ReplaceFileContents(pdf, "an earlier file"));
  const auto others = [&] {
    std::vector<AnsiString> names;
    EXPECT_TRUE(FileSystem().ListDirectory(dir.Path(), names));
    return names;
  };
  TfrFailingMemo::FailAt = 2;
  TfrFailingMemo::Drawn = 0;
  EXPECT_EQ(ErrorText([&] { report->PrintPreparedReport("", 1, true, 0); }), "Страница не нарисована"_a)
      << "the error reaches the operator";
  EXPECT_FALSE(printer.Printing()) << "the job is ended";
  EXPECT_TRUE(printer.Aborted());
  AnsiString kept;
  ASSERT_TRUE(ReadFileContents(pdf, kept));
  EXPECT_EQ(kept, "an earlier file") << "the earlier file stays as it was";
  EXPECT_EQ(others(), std::vector<AnsiString>{"job.pdf"}) << "no working file stays beside it";

  // The next print goes out whole.
  TfrFailingMemo::FailAt = 0;
  EXPECT_EQ(ErrorText([&] { report->PrintPreparedReport("", 1, true, 0); }), "(no error)");
  EXPECT_EQ(others(), std::vector<AnsiString>{"job.pdf"});
  EXPECT_EQ(PrintedPages(), (std::vector<AnsiString>{"Page 1", "Page 2", "Page 3"}));
}

TEST_F(PrintJob, TheEnginesPrinterReadsTheProgramsPrinters) {
  TfrPrinter& p = frPrinter();
  EXPECT_FALSE(p.Attached());
  ASSERT_EQ(p.PrinterNames.Count(), 1);
  p.AttachPrinter();
  ASSERT_EQ(p.PrinterNames.Count(), 4);
  EXPECT_EQ(p.PrinterNames.Get(2), PdfPrinterName());
  EXPECT_EQ(p.PrinterNames.Get(3), "Virtual printer");
  EXPECT_EQ(p.VirtualPrinterIndex, 3);
  EXPECT_EQ(p.PrinterName(), "Hall") << "the program's current printer";
  EXPECT_EQ(p.PaperCode, 9);
  EXPECT_NEAR(p.PaperW, 2100, 1);
  EXPECT_NEAR(p.PaperH, 2970, 1);
  EXPECT_EQ(p.BinCodes.front(), frDefaultBin);
  EXPECT_EQ(p.BinNameList.Get(0), "Default");
  EXPECT_FALSE(p.PaperCodes.empty());
  TfrPageMetrics m;
  p.GetPageMetrics(m);
  EXPECT_NEAR(m.PaperWidth, 758, 1);
  EXPECT_NEAR(m.PaperHeight, 1071, 1);
  EXPECT_EQ(m.OffsetX, 0) << "the PDF printer prints to the edges";
  EXPECT_EQ(m.PrintableWidth, m.PaperWidth);
  EXPECT_EQ(m.PaperWidthPx, printer.PaperPixels().cx);

  // Paper asked for reaches the program's printer; the virtual printer keeps its own border.
  p.RequestPaper(9, 0, 0, poLandscape, frDefaultBin, false);
  EXPECT_EQ(printer.Orientation(), poLandscape);
  p.GetPageMetrics(m);
  EXPECT_GT(m.PaperWidth, m.PaperHeight);
  p.SelectPrinter(p.VirtualPrinterIndex);
  p.GetPageMetrics(m);
  EXPECT_EQ(m, (TfrPageMetrics{0, 0, 0, 0, 0, 0, 1071, 758, 18, 18, 1035, 722}));
  EXPECT_FALSE(p.ShowDriverProperties()) << "the virtual printer has no driver";

  // The properties of a real printer: confirmed they are read back, cancelled nothing changes.
  ASSERT_TRUE(p.SelectPrinterNamed("Office"));
  EXPECT_EQ(printer.PrinterIndex(), 0);
  TScriptedPrintDialogs dialogs;
  dialogs.OnPrinterSetup = [&](TPrinterSetupDialog&) {
    printer.SetPaper(11);
    return true;
  };
  EXPECT_TRUE(p.ShowDriverProperties());
  EXPECT_EQ(p.PaperCode, 11);
  dialogs.OnPrinterSetup = nullptr;
  EXPECT_FALSE(p.ShowDriverProperties());
  printer.SetPaper(9);
  EXPECT_EQ(p.PaperCode, 11) << "until read again";
  p.Refresh();
  EXPECT_EQ(p.PaperCode, 9);
  EXPECT_FALSE(p.SelectPrinterNamed("Nowhere"));
  p.DetachPrinter();
  EXPECT_EQ(p.PrinterNames.Count(), 1);
  EXPECT_TRUE(p.IsVirtual());
}

// ---- The engine's printer from start-up ------------------------------------------------------

TEST_F(PrintJob, TheEnginesPrinterListsTheSystemsPrintersFromItsStart) {
  TScriptedPrintSystem system{{"Office", "Hall"}, "Hall"};
  TPrinter machine;
  SetPrinter(&machine);
  TfrPrinter fresh;  // as the engine makes it when it starts
  ASSERT_GE(fresh.PrinterNames.Count(), 3);
  EXPECT_EQ(fresh.PrinterNames.Get(0), "Office");
  EXPECT_EQ(fresh.PrinterNames.Get(1), "Hall");
  EXPECT_EQ(fresh.PrinterNames.Get(fresh.PrinterNames.Count() - 1), "Virtual printer");
  EXPECT_EQ(fresh.PrinterName(), "Hall") << "the system's default is selected";
  EXPECT_FALSE(fresh.IsVirtual());
  SetPrinter(&printer);
}

TEST_F(PrintJob, ATemplateNamingAnInstalledPrinterIsLaidOutOnItWithoutAPrintFirst) {
  TScriptedPrintSystem system{{"Office"}, "Office"};
  TPrinter machine;
  SetPrinter(&machine);
  TfrPrinter& p = frPrinter();
  p.AttachPrinter();  // the engine printer's state from start-up on this machine
  // Templates written while "Office", then the virtual printer, is selected name that printer.
  auto written = [&](const AnsiString& printerName) {
    EXPECT_TRUE(p.SelectPrinterNamed(printerName));
    TfrReport r(nullptr);
    r.Pages().Add();
    TMemoryStream s;
    r.SaveToStream(s);
    return std::string(static_cast<const char*>(s.Memory()), static_cast<std::size_t>(s.Size()));
  };
  auto prepared = [&](const std::string& bytes, const AnsiString& selectedBefore) {
    p.SelectPrinterNamed(selectedBefore);
    TfrReport r(nullptr);
    TStringStream s(bytes);
    r.LoadFromStream(s);
    EXPECT_TRUE(r.PrepareReport());
    return r.EMFPages().Count() ? r.EMFPages()[0].PrnInfo : TfrPageMetrics();
  };
  const std::string office = written("Office"), virtualOne = written("Virtual printer");
  EXPECT_GT(prepared(office, "Virtual printer").PaperWidthPx, 0) << "laid out on Office";
  EXPECT_EQ(p.PrinterName(), "Office");
  EXPECT_EQ(prepared(virtualOne, "Office").OffsetX, 18) << "laid out on the virtual printer";
  EXPECT_TRUE(p.IsVirtual());
  SetPrinter(&printer);
}

// The printers of a private CUPS scheduler (no scripted print system).
class PrinterTrays : public PrintSchedulerTest<EngineTest> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Application->Initialize();
    previous = SetPrinter(&printer);
  }
  void TearDown() override {
    SetPrinter(nullptr);
    frPrinter().DetachPrinter();
    PrintSchedulerTest<EngineTest>::TearDown();
  }
  // The queue's trays as the engine's printer codes them.
  static constexpr int upper = DMBIN_USER, lower = DMBIN_USER + 1;
  // A report prepared with one template page per bin asked for; each prepared page reads "Page
  // N". The template names the virtual printer; onOffice lays it out on "Office", the printer
  // the program has, instead.
  TfrReport* TrayReport(std::initializer_list<int> bins, bool onOffice = false) {
    TfrPrinter& p = frPrinter();
    p.AttachPrinter();
    EXPECT_TRUE(p.SelectPrinterNamed("Office"));
    TfrTemplateBuilder b;
    for (const int bin : bins) {
      b.Page().Margins(40, 40, 40, 40);
      b.CurrentPage().Bin = bin;
      b.Band(btReportTitle, 40, 30);
      b.Memo(60, 40, 300, 30, "Page [PAGE#]").Font.SetName("Arial");
    }
    TfrReport* report = LoadedReport(b, &owner);
    if (onOffice) {
      report->UseDefaultPrinter = true;
      EXPECT_TRUE(p.SelectPrinterNamed("Office"));
    }
    EXPECT_TRUE(report->PrepareReport());
    EXPECT_EQ(report->EMFPages().Count(), static_cast<int>(bins.size()));
    return report;
  }
  // What the scheduler received from the `count` jobs after the first `skip`, a line per job:
  // the tray the job asks for ("default" when it names none), its copies when more than one with
  // how they come ("in sets" or "page by page"), and the pages its documents hold.
  std::vector<std::string> Received(std::size_t skip, std::size_t count) const {
    std::vector<std::string> lines;
    const std::vector<PrivateCups::Job> jobs = Scheduler().Jobs(skip + count);
    for (std::size_t j = skip; j < jobs.size(); ++j) {
      const PrivateCups::Job& job = jobs[j];
      std::string line = job.Option("InputSlot").empty() ? "default" : job.Option("InputSlot");
      const std::string copies = job.Option("copies"), collate = LowerCase(job.Option("Collate"));
      if (!copies.empty() && copies != "1")
        line += " x" + copies +
                (collate == "true"    ? " in sets"
                 : collate == "false" ? " page by page"
                                      : " collation unsaid");
      line += ":";
      for (const std::string& document : job.Documents)
        for (const AnsiString& page : PdfPages(document)) {
          const std::size_t at = page.find("Page ");
          line += " " + (at == AnsiString::npos ? AnsiString("?") : Trim(page.substr(at + 5, 2)));
        }
      lines.push_back(line);
    }
    return lines;
  }
  using Lines = std::vector<std::string>;
  TComponent owner{nullptr};
  TPrinter printer;
  TPrinter* previous = nullptr;
};

TEST_F(PrinterTrays, APrinterWithTwoTraysOffersThemAfterTheDefaultBin) {
  if (!StartScheduler()) GTEST_SKIP() << NoScheduler();
  TfrPrinter& p = frPrinter();
  p.AttachPrinter();
  ASSERT_TRUE(p.SelectPrinterNamed("Office"));
  ASSERT_EQ(p.BinCount, 3);
  EXPECT_EQ(p.BinCodes[0], frDefaultBin);
  EXPECT_EQ(p.BinNameList.Get(1), "Upper Tray");
  EXPECT_EQ(p.BinNameList.Get(2), "Lower Tray");
  // A page asking for the lower tray keeps it for its print; the program's printer stays on the
  // source it had.
  const int own = Printer()->Bin();
  p.RequestPaper(9, 0, 0, poPortrait, p.BinCodes[2], false);
  EXPECT_EQ(p.PaperBin, p.BinCodes[2]);
  EXPECT_EQ(Printer()->Bin(), own);
  // The virtual printer keeps its one bin.
  p.SelectPrinter(p.VirtualPrinterIndex);
  EXPECT_EQ(p.BinCount, 1);
}

TEST_F(PrinterTrays, EachPageOfAJobComesFromTheTrayItAsksFor) {
  if (!StartScheduler()) GTEST_SKIP() << NoScheduler();
  TfrReport* report = TrayReport({upper, lower, lower, frDefaultBin, upper});
  report->PrintPreparedReport("", 1, true, 0);
  // A job per run of pages on one tray; the page asking for the default bin names no tray, the
  // one before it notwithstanding.
  EXPECT_EQ(Received(0, 4), (Lines{"Tray1: 1", "Tray2: 2 3", "default: 4", "Tray1: 5"}));
  EXPECT_FALSE(printer.Printing());

  // A page list that leaves out the page between two on the same tray: one job.
  report->PrintPreparedReport("1,5", 1, true, 0);
  EXPECT_EQ(Received(4, 1), (Lines{"Tray1: 1 5"}));
}

// What the operator chose for the program's printer holds for a print straight on it (as the
// grid prints) after a report is prepared, drawn in the preview and printed, whatever trays its
// pages asked for; and the report's pages that ask for no tray come from that choice.
TEST_F(PrinterTrays, APrintAfterAReportComesFromTheTrayTheOperatorChose) {
  if (!StartScheduler()) GTEST_SKIP() << NoScheduler();
  const auto printStraight = [&] {
    printer.SetTitle("grid");
    printer.BeginDoc();
    printer.Canvas()->TextOut(100, 100, "Page 9");
    printer.EndDoc();
  };
  // Nothing chosen: prepared on the printer, the report's pages asked for both trays.
  TfrReport* report = TrayReport({lower, frDefaultBin, upper}, true);
  printStraight();
  // The upper tray chosen; the preview draws the first page, which asks for the lower one.
  printer.SetBin(upper);
  ModalScripts scripts;
  scripts.When<TfrPreviewForm>([&](TfrPreviewForm* f) {
    TBitmap shot(f->PBox->ClientWidth(), f->PBox->ClientHeight());
    f->PBox->PaintTo(shot.Canvas(), 0, 0);
    EXPECT_TRUE(f->Pages()->Pages(0).Visible) << "the first page was not drawn";
    printStraight();
    // Printed from the preview: the page asking for no tray comes from the upper one, and so
    // does the print after.
    scripts.When<TfrPrintForm>([&](TfrPrintForm* d) { d->Button1->Click(); });
    f->PrintBtnClick();
    f->ExitBtnClick();
  });
  report->ShowPreparedReport();
  printStraight();
  EXPECT_EQ(Received(0, 6),
            (Lines{"default: 9", "Tray1: 9", "Tray2: 1", "Tray1: 2", "Tray1: 3", "Tray1: 9"}));
}

TEST_F(PrinterTrays, CopiesComeOutAsAskedAcrossTheTrays) {
  if (!StartScheduler()) GTEST_SKIP() << NoScheduler();
  TfrReport* report = TrayReport({upper, upper, lower});
  // Collated: whole sets, one after another, each cut where the tray changes.
  report->PrintPreparedReport("", 2, true, 0);
  EXPECT_EQ(Received(0, 4), (Lines{"Tray1: 1 2", "Tray2: 3", "Tray1: 1 2", "Tray2: 3"}));
  // Not collated: the printer makes the copies of each job page by page.
  report->PrintPreparedReport("", 2, false, 0);
  EXPECT_EQ(Received(4, 2), (Lines{"Tray1 x2 page by page: 1 2", "Tray2 x2 page by page: 3"}));
}

TEST_F(PrinterTrays, PrintedFromThePreviewWithTheDialogsCopies) {
  if (!StartScheduler()) GTEST_SKIP() << NoScheduler();
  TfrReport* report = TrayReport({lower, upper});
  ModalScripts scripts;
  scripts.When<TfrPreviewForm>([&](TfrPreviewForm* f) {
    scripts.When<TfrPrintForm>([&](TfrPrintForm* d) {
      d->CB1->SetItemIndex(d->CB1->Items()->IndexOf("Office"));
      d->CB1Change();
      d->E1->SetText("3");
      d->CollateCB->SetCheckedState(false);
      d->Button1->Click();
    });
    f->PrintBtnClick();
    EXPECT_EQ(f->PageCount(), 2);
    f->ExitBtnClick();
  });
  report->ShowPreparedReport();
  EXPECT_EQ(Received(0, 2), (Lines{"Tray2 x3 page by page: 1", "Tray1 x3 page by page: 2"}));
}

// ---- The progress window -----------------------------------------------------------------------

class Progress : public Preparation {
 protected:
  // 150 rows: three sheets.
  void HundredRows() {
    RowsUpTo(150);
    DataBand();
    b.Memo(18, 100, 100, 20, "[frDBRows.\"N\"]").Name = "N";
  }
};

TEST_F(Progress, PreparationRunsBehindTheWindowWithItsLabels) {
  HundredRows();
  report->Title = "Реестр"_a;
  std::vector<AnsiString> labels;
  AnsiString caption;
  report->OnBeginPage = [&](int) {
    ASSERT_NE(report->ProgressForm(), nullptr);
    caption = report->ProgressForm()->Caption();
    labels.push_back(report->ProgressForm()->Label1->Caption());
  };
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(caption, "Preparing report - Реестр"_a);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0], "Processing page:  1");
  EXPECT_EQ(labels[2], "Processing page:  3");
  EXPECT_EQ(report->ProgressForm(), nullptr) << "the window is gone afterwards";

  // Two passes: the first pass says so, the final one counts up to the pages of the first.
  labels.clear();
  report->TwoPass = 1;
  ASSERT_TRUE(report->PrepareReport());
  ASSERT_EQ(labels.size(), 6u);
  EXPECT_EQ(labels[1], "Performing 1st pass:  2");
  EXPECT_EQ(labels[4], "Processing page:  2 from 3");

  // OnProgress replaces the window.
  std::vector<int> steps;
  report->OnBeginPage = nullptr;
  report->OnProgress = [&](int n) {
    steps.push_back(n);
    EXPECT_EQ(report->ProgressForm(), nullptr);
  };
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_FALSE(steps.empty());
}

TEST_F(Progress, ScriptsWriteTheWindowsSecondLine) {
  HundredRows();
  b.CurrentPage().Objects(0)->Script.Add("PROGRESS := [frDBRows.\"N\"]");
  std::vector<AnsiString> lines;
  report->OnBeginPage = [&](int) { lines.push_back(report->ProgressForm()->Label2->Caption()); };
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "") << "no band has run yet";
  EXPECT_GT(StrToInt(lines[1]), 40) << "a row near the end of the first sheet";
  EXPECT_NE(lines[1], lines[2]) << "each record writes its own line";
  // Without a window the assignment is harmless and sets no variable.
  report->OnBeginPage = nullptr;
  report->ShowProgress = false;
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_EQ(frVariables().IndexOf("PROGRESS"), -1);
}

TEST_F(Progress, CancelStopsTheFirstPassAndLeavesNoPages) {
  HundredRows();
  b.Report().TwoPass = 1;
  int begun = 0;
  report->OnBeginPage = [&](int) {
    if (++begun == 2) report->ProgressForm()->Button1->Click();
  };
  EXPECT_FALSE(Prepare());
  EXPECT_EQ(begun, 2) << "the first pass stopped at its next check";
  EXPECT_EQ(Pages(), 0);

  // One pass cancelled: the preparation fails.
  report->TwoPass = 0;
  begun = 0;
  EXPECT_FALSE(report->PrepareReport());
  EXPECT_TRUE(report->Terminated);
  // And nothing shows.
  begun = 0;
  report->ShowReport();
  EXPECT_EQ(Screen->FormCount(), 0);
}

TEST_F(Progress, PrintingRunsBehindTheWindowToo) {
  TTempDirectory dir;
  TScriptedPrintSystem system{{"Office"}, "Office"};
  TPrinter printer;
  SetPrinter(&printer);
  printer.SetOutputFileName(dir.File("p.pdf"));
  HundredRows();
  ASSERT_TRUE(Prepare());
  AnsiString label;
  report->OnPrintReport = [&] { label = report->ProgressForm()->Label1->Caption(); };
  report->PrintPreparedReport("", 1, true, 0);
  SetPrinter(nullptr);
  frPrinter().DetachPrinter();
  EXPECT_EQ(label, "Printing page:  1");
  EXPECT_EQ(PdfPages(dir.File("p.pdf")).size(), 3u);
}

// ---- Loading ------------------------------------------------------------------------------------

TEST_F(Preparation, LoadFromFileTellsAMissingOrDamagedFile) {
  b.Band(btReportTitle, 0, 30);
  b.Memo(18, 0, 100, 30, "title");
  TTempDirectory dir;
  const AnsiString good = dir.File("good.frf");
  b.SaveToFile(good);
  ASSERT_TRUE(report->LoadFromFile(good));
  EXPECT_EQ(report->FileName, good);
  EXPECT_EQ(report->ReportName, "good.frf");
  EXPECT_FALSE(report->LoadFromFile(dir.File("none.frf")));
  EXPECT_EQ(report->FileName, good) << "a missing file changes nothing";
  EXPECT_TRUE(boxes.Calls().empty()) << "and shows nothing";
  {
    TFileStream bad(dir.File("bad.frf"), fmCreate);
    bad.WriteBuffer("\x18\x00\x00\x00\x00\x00\x00\x00\xFE", 9);
  }
  EXPECT_FALSE(report->LoadFromFile(dir.File("bad.frf")));
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].Text, "Unsupported FRF format");
}

TEST_F(Preparation, TheFormDescriptionPropertyCarriesTheTemplateWhenAsked) {
  b.Band(btReportTitle, 0, 30);
  b.Memo(18, 0, 100, 30, "Заголовок"_a).Name = "T";
  Load();
  const AnsiString bytes = Saved(*report);
  TStringStream plain;
  report->WriteReportForm(plain);
  EXPECT_EQ(plain.DataString(), Int32(24));
  report->StoreInDFM = true;
  TStringStream stored;
  report->WriteReportForm(stored);
  EXPECT_EQ(stored.DataString(), Int32(24) + Int32(static_cast<int>(bytes.size())) + bytes);

  TfrReport copy(&owner);
  copy.StoreInDFM = true;
  stored.SetPosition(0);
  copy.ReadReportForm(stored);
  EXPECT_EQ(copy.Pages().Count(), 0) << "read when the form is loaded";
  copy.Loaded();
  EXPECT_EQ(Saved(copy), bytes);
  ASSERT_NE(copy.FindObject("T"), nullptr);

  TStringStream cut(Int32(24) + Int32(1000) + "x");
  EXPECT_THROW(copy.ReadReportForm(cut), EReadError);
}

// ---- Composite -----------------------------------------------------------------------------------

TEST_F(Preparation, ACompositeRunsTwoPassesWhenOneOfItsReportsAsks) {
  auto make = [&](const char* text, Word twoPass) {
    TfrTemplateBuilder tb;
    TfrBandView& data = tb.Band(btMasterData, 100, 20, "2");
    data.Flags |= flBandNewPageAfter;
    tb.Memo(18, 100, 300, 20, AnsiString(text) + " [PAGE#] of [TOTALPAGES]").Name = "M";
    tb.Report().TwoPass = twoPass;
    auto* r = new TfrReport(&owner);
    TMemoryStream s;
    tb.SaveToStream(s);
    s.SetPosition(0);
    r->LoadFromStream(s);
    return r;
  };
  TfrReport* first = make("first", 0);
  TfrReport* second = make("second", 1);
  auto* composite = new TfrCompositeReport(&owner);
  composite->ShowProgress = false;
  composite->Reports.Add(first);
  composite->Reports.Add(second);
  int begins = 0, ends = 0;
  second->OnBeginDoc = [&] { ++begins; };
  second->OnEndDoc = [&] { ++ends; };
  ASSERT_TRUE(composite->PrepareReport());
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
  TfrEMFPages& pages = composite->EMFPages();
  ASSERT_EQ(pages.Count(), 4);
  EXPECT_EQ(first->EMFPages().Count(), 0) << "the pages are the composite's";
  std::vector<AnsiString> texts;
  for (int p = 0; p < 4; ++p) {
    pages.ObjectsToPage(p);
    TfrView* m = pages[p].Page->FindView("M");
    ASSERT_NE(m, nullptr) << p << " " << pages[p].Page->ObjectCount();
    texts.push_back(m->Memo.Get(0));
  }
  EXPECT_EQ(texts, (std::vector<AnsiString>{"first 1 of 4", "first 2 of 4", "second 3 of 4", "second 4 of 4"}));
  EXPECT_EQ(composite->TwoPass, 0) << "its own template is as it was";

  // A listed report that is freed leaves the list.
  delete second;
  EXPECT_EQ(composite->Reports.Count(), 1);
  composite->Reports.Clear();
  EXPECT_EQ(composite->Reports.Count(), 0);
}

// ---- Export ------------------------------------------------------------------------------------------

class RecordingFilter : public TfrExportFilter {
 public:
  std::vector<AnsiString> Log;
  bool Refuse = false;
  int Answer = 1;
  void OnBeginExport(const AnsiString& f, bool& go) override {
    Log.push_back("begin export " + ExtractFileName(f));
    go = !Refuse;
  }
  int ShowModal() override { return Answer; }
  void OnBeginDoc() override { Log.push_back(Stream ? "doc with stream" : "doc without stream"); }
  void OnEndDoc() override { Log.push_back("end doc"); }
  void OnBeginPage() override { Log.push_back("page"); }
  void OnEndPage() override { Log.push_back("end page"); }
  void OnData(int, int, TfrView* v) override { Log.push_back("data " + v->Name); }
  void OnText(const TRect&, int, int, const AnsiString& text, int, TfrView*) override { Log.push_back("text " + text); }
  void OnEndExport(const AnsiString& f) override { Log.push_back("end export " + ExtractFileName(f)); }
};

TEST_F(Preparation, ExportHandsEveryPageToTheTarget) {
  b.Band(btMasterData, 100, 20, "2").Name = "Data";
  b.Memo(18, 100, 100, 20, "row [LINE#]").Name = "Row";
  ASSERT_TRUE(Prepare());
  TTempDirectory dir;
  RecordingFilter filter;
  report->ExportTo(&filter, dir.File("out.txt"));
  EXPECT_TRUE(FileExists(dir.File("out.txt")));
  ASSERT_GE(filter.Log.size(), 6u);
  EXPECT_EQ(filter.Log.front(), "begin export out.txt");
  EXPECT_EQ(filter.Log[1], "doc with stream");
  EXPECT_EQ(filter.Log[2], "page");
  EXPECT_NE(std::find(filter.Log.begin(), filter.Log.end(), "text row 2"), filter.Log.end());
  EXPECT_EQ(filter.Log.back(), "end export out.txt");
  EXPECT_EQ(report->ExportTarget, nullptr);

  // Refused before anything, or its set-up cancelled: no file.
  RecordingFilter refusing;
  refusing.Refuse = true;
  report->ExportTo(&refusing, dir.File("no.txt"));
  RecordingFilter cancelled;
  cancelled.Answer = 2;
  report->ExportTo(&cancelled, dir.File("no.txt"));
  EXPECT_FALSE(FileExists(dir.File("no.txt")));
  EXPECT_EQ(refusing.Log.size(), 1u);
}

}  // namespace
