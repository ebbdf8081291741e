// Preparation as the report runs it: passes, page numbers, sheets shared by template pages,
// the template restored, script variables, empty pages and the results of a preparation.
#include "reports/tests/FrPrepareSupport.h"

namespace {

using namespace frtest;

// Preparation with a helper that builds a report of 100 rows, with a page number printed on each
// sheet.
class Passes : public Preparation {
 protected:
  // 100 rows under a page header of 40 and over a page footer of 20: three sheets.
  void HundredRows() {
    RowsUpTo(100);
    b.Band(btPageHeader, 20, 40).Name = "Header";
    DataBand();
    b.Memo(18, 100, 100, 20, "[frDBRows.\"N\"]").Name = "N";
    b.Band(btPageFooter, 300, 20).Name = "Footer";
    // Each sheet prints its own number and the total, which is known only once the pages have been
    // counted.
    b.Memo(18, 300, 200, 20, "[PAGE#] of [TOTALPAGES]").Name = "PageNo";
  }
};

// With two passes, OnEndPage fires three times in each pass: the first pass sees FINALPASS false
// and TOTALPAGES 0, and the final pass sees true and 3.
TEST_F(Passes, TheFirstOfTwoPassesCountsThePagesForTheFinal) {
  HundredRows();
  b.Report().TwoPass = 1;
  std::vector<std::pair<bool, int>> seen;
  report->OnEndPage = [&](int) {
    seen.emplace_back(report->Calc("FINALPASS").ToBool(), report->Calc("TOTALPAGES").ToInt());
  };
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(Pages(), 3);
  for (int p = 0; p < 3; ++p)
    EXPECT_EQ(Texts(p, "PageNo"), std::vector<AnsiString>{IntToStr(p + 1) + " of 3"});
  ASSERT_EQ(seen.size(), 6u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], std::make_pair(false, 0));
  for (int i = 3; i < 6; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], std::make_pair(true, 3));
  // The flag does not stay set once preparation is over.
  EXPECT_FALSE(report->FinalPass);

  // One pass: TOTALPAGES starts at 0 again, whatever the last report counted.
  report->TwoPass = 0;
  // The report already loaded is prepared again directly, with TwoPass off.
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_EQ(Texts(0, "PageNo"), std::vector<AnsiString>{"1 of 0"});
}

TEST_F(Passes, WhatAScriptChangesInTheTemplateIsGoneAfterwards) {
  HundredRows();
  // The page script moves the memo N and hides the header while the report runs.
  b.CurrentPage().Script.Add("N.Left := 500; Header.Visible := False");
  Load();
  // A saved copy of the template from before the run, to compare with afterwards.
  const AnsiString before = Saved(*report);
  // The report is only loaded here, so its tables are opened before PrepareReport is called.
  for (auto* t : tables()) t->Open();
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_EQ(Named(0, "N")[0].Left, 500) << "the script ran";
  // The prepared page shows the script's change, but the template object keeps its left of 18.
  EXPECT_EQ(report->FindObject("N")->Left, 18);
  EXPECT_EQ(Saved(*report), before);
  // No view or band stays current after preparation.
  EXPECT_EQ(CurView, nullptr);
  EXPECT_EQ(CurBand, nullptr);
}

TEST_F(Passes, ACounterStartsAgainWithEachPrint) {
  RowsUpTo(3);
  // The band script adds 1 to Counter for each record printed.
  DataBand().Script.Add("INC(Counter)");
  b.Memo(18, 100, 100, 20, "[Counter]").Name = "C";
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(Texts(0, "C"), (std::vector<AnsiString>{"1", "2", "3"}));
  // A second preparation prints 1, 2, 3 again, not 4, 5, 6.
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_EQ(Texts(0, "C"), (std::vector<AnsiString>{"1", "2", "3"}));
}

TEST_F(Passes, APageThatContinuesThePreviousSheet) {
  RowsUpTo(3);
  DataBand();
  b.Memo(18, 100, 100, 20, "[frDBRows.\"N\"]").Name = "N";
  b.Page();
  // The second template page goes on from the sheet of the first, not onto a new sheet.
  b.CurrentPage().PrintToPrevPage = 1;
  b.Band(btReportTitle, 0, 30).Name = "Second";
  b.Memo(18, 0, 100, 30, "second").Name = "SecondText";
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(Pages(), 1);
  EXPECT_EQ(Tops(0, "N"), (std::vector<int>{18, 38, 58}));
  // The rows stand at 18, 38 and 58, each 20 high, so the first page ends at 58 + 20 = 78.
  EXPECT_EQ(Tops(0, "SecondText"), std::vector<int>{78}) << "where the first page ended";

  // A first page that fills its sheet to the bottom leaves the second a new sheet.
  TfrPage* first = report->Pages()[0];
  // Bands of 345 put the rows at 18, 363 (18 + 345) and 708 (363 + 345); the last ends at 1053,
  // and the second page goes onto a new sheet.
  first->FindView("Data")->Height = 345;
  first->FindView("N")->Height = 345;
  // The edited template is saved and loaded back before being prepared again.
  TMemoryStream s;
  report->SaveToStream(s);
  s.SetPosition(0);
  report->LoadFromStream(s);
  ASSERT_TRUE(report->PrepareReport());
  ASSERT_EQ(Pages(), 2);
  EXPECT_EQ(Tops(0, "N"), (std::vector<int>{18, 363, 708}));
  EXPECT_EQ(Tops(1, "SecondText"), std::vector<int>{18});
}

TEST_F(Passes, APageWithoutMasterDataIsNotEmpty) {
  // Even with PrintIfEmpty off, a page with only a title prints.
  report->PrintIfEmpty = false;
  b.Band(btReportTitle, 0, 30).Name = "Title";
  b.Memo(18, 0, 100, 30, "title").Name = "T";
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(Texts(0, "T"), std::vector<AnsiString>{"title"});

  // A master band without a data set: the same.
  b.Band(btMasterData, 100, 20).Name = "Data";
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(Pages(), 1);

  // A master band over an empty table: nothing to print, no pages, no success.
  TTestDataSet& t = Table("Rows", {{"N", ftInteger}});
  t.Open();
  // FormatPattern ties the master band to the empty rows table, so the band has nothing to print.
  b.CurrentPage().FindView("Data")->FormatPattern = "frDBRows";
  EXPECT_FALSE(Prepare());
  EXPECT_EQ(Pages(), 0);
}

TEST_F(Passes, StopReportEndsTheFormingButKeepsThePages) {
  HundredRows();
  // The script stops the report at row 60, so row 59 is the last one printed, on the second sheet.
  b.CurrentPage().FindView("Data")->Script.Add("IF [frDBRows.\"N\"] = 60 THEN STOPREPORT");
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(Pages(), 2);
  EXPECT_EQ(Texts(1, "N").back(), "59");

  // Stopped in the first of two passes: no pages at all.
  report->TwoPass = 1;
  EXPECT_FALSE(report->PrepareReport());
  EXPECT_EQ(Pages(), 0);
}

TEST_F(Passes, ACalculationErrorEndsThePreparationWithoutPages) {
  HundredRows();
  // The undefined name fails on the first row, so no pages are kept and a single message box is
  // shown.
  b.Memo(300, 100, 100, 20, "[1 / frDBRows.\"N\" + Nothing]").Name = "Bad";
  EXPECT_FALSE(Prepare());
  EXPECT_EQ(Pages(), 0);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].Caption, "Error");
  // The box's text names the object whose calculation failed.
  EXPECT_NE(boxes.Calls()[0].Text.find("Object: Bad"), AnsiString::npos) << boxes.Calls()[0].Text;
  EXPECT_NE(boxes.Calls()[0].Text.find("Undefined symbol"), AnsiString::npos);
}

TEST_F(Passes, EventsOfTheDocumentPagesAndBands) {
  HundredRows();
  std::vector<AnsiString> events;
  report->OnBeginDoc = [&] { events.push_back("doc"); };
  report->OnEndDoc = [&] { events.push_back("/doc"); };
  // Page events carry page numbers counted from 0.
  report->OnBeginPage = [&](int n) { events.push_back("page " + IntToStr(n)); };
  report->OnEndPage = [&](int n) { events.push_back("/page " + IntToStr(n)); };
  int bands = 0, ended = 0;
  report->OnBeginBand = [&](TfrBand*) { ++bands; };
  report->OnEndBand = [&](TfrBand*) { ++ended; };
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(events, (std::vector<AnsiString>{"doc", "page 0", "/page 0", "page 1", "/page 1", "page 2",
                                             "/page 2", "/doc"}));
  // Every band that begins also ends; there are more than 100, one for each row plus the headers
  // and footers.
  EXPECT_GT(bands, 100);
  EXPECT_EQ(bands, ended);
}

}  // namespace

namespace {

using namespace frtest;

class ReportKinds : public Preparation {};

TEST_F(ReportKinds, AMultipleReportFormsItsPagesOncePerRecord) {
  TTestDataSet& people = Table("People", {{"NAME", ftString}});
  people.AddRecord({"Ann"});
  people.AddRecord({"Bob"});
  // A multiple report forms all its pages once for each record of its own data set: here one sheet
  // for Ann and one for Bob.
  report->ReportType = rtMultiple;
  report->SetDataset(Source("People"));
  b.Band(btReportTitle, 0, 20).Name = "Title";
  b.Memo(18, 0, 200, 20, "Act for [frDBPeople.\"NAME\"]").Name = "T";
  std::vector<int> progress;
  // Progress is reported while the pages are formed.
  report->OnProgress = [&](int n) { progress.push_back(n); };
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(Pages(), 2);
  EXPECT_EQ(Texts(0, "T"), std::vector<AnsiString>{"Act for Ann"});
  EXPECT_EQ(Texts(1, "T"), std::vector<AnsiString>{"Act for Bob"});
  EXPECT_FALSE(progress.empty());
}

TEST_F(ReportKinds, ASimpleReportsMasterBandWithoutSourceWalksTheReportsDataset) {
  TTestDataSet& people = Table("People", {{"NAME", ftString}});
  people.AddRecord({"Ann"});
  people.AddRecord({"Bob"});
  report->SetDataset(Source("People"));
  b.Band(btMasterData, 100, 20).Name = "Data";
  // The master band has no source of its own, so it walks the report's data set; a bare field name
  // and LINE#, counted from 1, are read from it.
  b.Memo(18, 100, 200, 20, "[NAME] [LINE#]").Name = "Row";
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(Texts(0, "Row"), (std::vector<AnsiString>{"Ann 1", "Bob 2"}));
}

TEST_F(ReportKinds, BandsThatStartANewPageAfterThemselves) {
  TTestDataSet& t = Table("Rows", {{"G", ftString}, {"N", ftInteger}});
  for (int i = 1; i <= 4; ++i) t.AddRecord({i <= 2 ? "A" : "B", i});
  TfrBandView& group = b.Band(btGroupHeader, 40, 20, "[frDBRows.\"G\"]");
  group.Name = "GH";
  // The group header starts a new page after itself, so group B begins the second sheet.
  group.Flags |= flBandNewPageAfter;
  b.Memo(18, 40, 100, 20, "[frDBRows.\"G\"]").Name = "G";
  DataBand();
  b.Memo(18, 100, 100, 20, "[frDBRows.\"N\"]").Name = "N";
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(Pages(), 2) << "a new group starts a new page";
  EXPECT_EQ(Texts(0, "N"), (std::vector<AnsiString>{"1", "2"}));
  EXPECT_EQ(Texts(1, "G"), std::vector<AnsiString>{"B"});

  // A data band starting a page after each record (not after the last).
  report->Pages()[0]->FindView("GH")->Flags &= static_cast<Word>(~flBandNewPageAfter);
  report->Pages()[0]->FindView("Data")->Flags |= flBandNewPageAfter;
  TMemoryStream s;
  report->SaveToStream(s);
  s.SetPosition(0);
  report->LoadFromStream(s);
  ASSERT_TRUE(report->PrepareReport());
  // With the flag on the data band, four records give four pages: a new page follows each record
  // but the last.
  EXPECT_EQ(Pages(), 4);
}

TEST_F(ReportKinds, AScriptMayPlaceTheBandAfterTheBreakItAsks) {
  RowsUpTo(3);
  // At row 2 the script starts a new page and sets the position, so that row and the next print
  // from 300 on the second sheet.
  DataBand().Script.Add("IF [frDBRows.\"N\"] = 2 THEN BEGIN NEWPAGE; CURY := 300 END");
  b.Memo(18, 100, 100, 20, "[frDBRows.\"N\"] [FREESPACE]").Name = "N";
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(Pages(), 2);
  EXPECT_EQ(Texts(0, "N"), std::vector<AnsiString>{"1 1035"});
  // Rows 2 and 3 stand at 300 and 320.
  EXPECT_EQ(Tops(1, "N"), (std::vector<int>{300, 320}));
}

// A view told of every memo drawn after it (the hook flag), of a test add-in class.
class TfrWatcher : public TfrMemoView {
 public:
  void OnHook(TfrView* View) override { Seen.push_back(View->Name); }
  static std::vector<AnsiString> Seen;
};
std::vector<AnsiString> TfrWatcher::Seen;

TEST_F(ReportKinds, HookViewsAreToldOfEachMemoDrawn) {
  // The class is registered under its name so the engine can create it as an add-in.
  frRegisterObject("TfrWatcher", [] { return new TfrWatcher; });
  TfrWatcher::Seen.clear();
  TTestDataSet& t = Table("Rows", {{"N", ftInteger}});
  t.AddRecord({1});
  t.AddRecord({2});
  DataBand();
  b.Memo(18, 100, 100, 20, "[frDBRows.\"N\"]").Name = "N";
  auto* watcher = new TfrWatcher;
  watcher->TypeCode = gtAddIn;
  watcher->Name = "Watcher";
  // The hook flag makes the view receive OnHook calls.
  watcher->Flags |= flHookView;
  watcher->SetBounds(300, 500, 10, 10);
  b.CurrentPage().Add(watcher);
  ASSERT_TRUE(Prepare());
  // The watcher is told of itself first, then of N for each of the two records.
  EXPECT_EQ(TfrWatcher::Seen, (std::vector<AnsiString>{"Watcher", "N", "N"}));
  // The class is registered again with no factory once the test is done.
  frRegisterObject("TfrWatcher", nullptr);
}

}  // namespace
