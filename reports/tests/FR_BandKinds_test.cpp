// Sub-reports, cross-tabs, child bands, repeated headers, breaks asked for by scripts, dialog
// pages and the names the band loop answers.
#include "framework/ui/ExtCtrls.h"
#include "reports/tests/FrPrepareSupport.h"

namespace {

using namespace frtest;

class BandKinds : public Preparation {
 protected:
  // Lists each prepared object of that name on the page as text@left,top, separated by spaces, in
  // the order Named returns them.
  AnsiString Placed(int page, const AnsiString& name) {
    AnsiString s;
    for (const PreparedObject& o : Named(page, name))
      s += (s.empty() ? "" : " ") + o.Text + "@" + IntToStr(o.Left) + "," + IntToStr(o.Top);
    return s;
  }
};

// Rows start at 18. The sub-report sits 20 below its band's top and 100 in, so its items print at
// 118 from 38, 20 apart. Three items make the sub-report 60 high and the first row 80, so row 2
// starts at 98 and the summary at 178.
TEST_F(BandKinds, ASubReportPrintsItsPageInsideTheBand) {
  TTestDataSet& rows = Table("Rows", {{"N", ftInteger}});
  rows.AddRecord({1});
  rows.AddRecord({2});
  TTestDataSet& items = Table("Items", {{"V", ftString}});
  for (const char* v : {"a", "b", "c"}) items.AddRecord({v});
  b.Band(btMasterData, 100, 40, "frDBRows").Name = "Data";
  b.Memo(18, 100, 50, 20, "[frDBRows.\"N\"]").Name = "N";
  b.SubReport(100, 120, 300, 20, 1).Name = "Sub";
  b.Band(btReportSummary, 200, 20).Name = "RS";
  b.Memo(18, 200, 50, 20, "end").Name = "End";
  b.Page();
  b.Band(btMasterData, 50, 20, "frDBItems").Name = "ItemData";
  b.Memo(18, 50, 50, 20, "[frDBItems.\"V\"]").Name = "V";
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(Pages(), 1) << "the sub-report's page is not formed on its own";
  EXPECT_EQ(Placed(0, "N"), "1@18,18 2@18,98");
  EXPECT_EQ(Placed(0, "V"), "a@118,38 b@118,58 c@118,78 a@118,118 b@118,138 c@118,158");
  EXPECT_EQ(Placed(0, "End"), "end@18,178");
}

// Items start at 38 and are 20 apart; the usable page ends at 1053. The 50th item ends at 1038,
// and a 51st would end at 1058, so 50 fit on the first page. The other 10 continue from the top
// margin.
TEST_F(BandKinds, ASubReportGoesOnOnTheNextPage) {
  TTestDataSet& rows = Table("Rows", {{"N", ftInteger}});
  rows.AddRecord({1});
  TTestDataSet& items = Table("Items", {{"V", ftInteger}});
  for (int i = 1; i <= 60; ++i) items.AddRecord({i});
  b.Band(btMasterData, 100, 40, "frDBRows").Name = "Data";
  b.SubReport(100, 120, 300, 20, 1).Name = "Sub";
  b.Page();
  b.Band(btMasterData, 50, 20, "frDBItems").Name = "ItemData";
  b.Memo(18, 50, 50, 20, "[frDBItems.\"V\"]").Name = "V";
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(Pages(), 2);
  const std::vector<int> first = Tops(0, "V"), second = Tops(1, "V");
  ASSERT_EQ(first.size(), 50u);
  EXPECT_EQ(first.front(), 38);
  EXPECT_EQ(first.back(), 38 + 49 * 20);
  ASSERT_EQ(second.size(), 10u);
  EXPECT_EQ(second.front(), 18);
  EXPECT_EQ(Texts(1, "V").front(), "51");

  // Items that fit on no page end the preparation instead of starting pages forever.
  report->Pages()[1]->FindView("ItemData")->Height = 1100;
  report->Pages()[1]->FindView("V")->Height = 1100;
  TMemoryStream s;
  report->SaveToStream(s);
  s.SetPosition(0);
  report->LoadFromStream(s);
  // The sub-report's items now fit no page, so preparation fails. The last message box names Data,
  // the band holding the sub-report.
  EXPECT_FALSE(report->PrepareReport());
  ASSERT_FALSE(boxes.Calls().empty());
  EXPECT_NE(boxes.Calls().back().Text.find("Data"), AnsiString::npos);
}

// The cross header keeps its template left of 120. Data columns go from 200 by the cross-data
// width of 60. The footer follows the last column at 200 + 3 * 60 = 380 instead of its template
// 600, and sums V over the columns: 1 + 2 + 4 = 7.
TEST_F(BandKinds, ACrossTabPutsAColumnPerRecord) {
  TTestDataSet& rows = Table("Rows", {{"R", ftString}});
  rows.AddRecord({"r1"});
  rows.AddRecord({"r2"});
  TTestDataSet& cols = Table("Cols", {{"C", ftString}, {"V", ftInteger}});
  cols.AddRecord({"x", 1});
  cols.AddRecord({"y", 2});
  cols.AddRecord({"z", 4});
  b.Band(btMasterData, 100, 20, "frDBRows").Name = "Rows";
  b.Memo(18, 100, 90, 20, "[frDBRows.\"R\"]").Name = "Label";
  TfrBandView& header = b.Band(btCrossHeader, 0, 0);
  header.Name = "CrossH";
  header.SetBounds(120, 0, 80, 0);
  b.Memo(120, 100, 80, 20, "h").Name = "H";
  TfrBandView& data = b.Band(btCrossData, 0, 0, "frDBCols");
  data.Name = "CrossD";
  data.SetBounds(200, 0, 60, 0);
  b.Memo(200, 100, 60, 20, "[frDBRows.\"R\"][frDBCols.\"C\"] [COLUMN#]").Name = "Cell";
  TfrBandView& footer = b.Band(btCrossFooter, 0, 0);
  footer.Name = "CrossF";
  footer.SetBounds(600, 0, 60, 0);
  b.Memo(600, 100, 60, 20, "[SUM([frDBCols.\"V\"])]").Name = "RowTotal";
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(Pages(), 1);
  EXPECT_EQ(Placed(0, "Label"), "r1@18,18 r2@18,38");
  EXPECT_EQ(Placed(0, "H"), "h@120,18 h@120,38");
  EXPECT_EQ(Placed(0, "Cell"),
            "r1x 1@200,18 r1y 2@260,18 r1z 3@320,18 r2x 1@200,38 r2y 2@260,38 r2z 3@320,38");
  EXPECT_EQ(Placed(0, "RowTotal"), "7@380,18 7@380,38");
}

// The tenth column would end at 800, past the right edge. So columns 10 to 12 move to the second
// sheet, from the left margin 18, 60 apart.
TEST_F(BandKinds, CrossColumnsPastTheRightEdgeGoOnTheNextSheet) {
  TTestDataSet& rows = Table("Rows", {{"R", ftString}});
  rows.AddRecord({"r1"});
  TTestDataSet& cols = Table("Cols", {{"C", ftInteger}});
  for (int i = 1; i <= 12; ++i) cols.AddRecord({i});
  b.Band(btPageHeader, 0, 20).Name = "PH";
  b.Memo(18, 0, 50, 20, "head").Name = "Head";
  b.Band(btMasterData, 100, 20, "frDBRows").Name = "Rows";
  TfrBandView& data = b.Band(btCrossData, 0, 0, "frDBCols");
  data.Name = "CrossD";
  data.SetBounds(200, 0, 60, 0);
  b.Memo(200, 100, 60, 20, "[frDBCols.\"C\"]").Name = "Cell";
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(Pages(), 2);
  // From 200 by 60: nine columns end at 740, the tenth goes on the next sheet at its left edge.
  EXPECT_EQ(Named(0, "Cell").size(), 9u);
  EXPECT_EQ(Placed(1, "Cell"), "10@18,38 11@78,38 12@138,38") << "at the row's height, under the page header";
  EXPECT_EQ(Named(1, "Head").size(), 1u);
}

// Group A holds rows 1 to 30 and group B rows 31 to 60. The group header repeats on each new page,
// with its child band right under it.
TEST_F(BandKinds, ChildBandsRepeatedHeadersAndScriptedBreaks) {
  TTestDataSet& t = Table("Rows", {{"G", ftString}, {"N", ftInteger}});
  for (int i = 1; i <= 60; ++i) t.AddRecord({i <= 30 ? "A" : "B", i});
  TfrBandView& group = b.Band(btGroupHeader, 40, 20, "frDBRows.\"G\"");
  group.Name = "GH";
  group.Flags |= flBandRepeatHeader;
  group.ChildBand = "GHChild";
  b.Memo(18, 40, 100, 20, "Group [frDBRows.\"G\"]").Name = "GHText";
  b.Band(btChild, 60, 10).Name = "GHChild";
  b.Memo(18, 60, 100, 10, "under [frDBRows.\"G\"]").Name = "ChildText";
  // The data band's script runs for each record before that record prints, so row 10 starts page 2
  // and page 1 ends with row 9.
  DataBand().Script.Add("IF [frDBRows.\"N\"] = 10 THEN NEWPAGE");
  b.Memo(18, 100, 100, 20, "[frDBRows.\"N\"]").Name = "N";
  b.Band(btGroupFooter, 140, 20).Name = "GF";
  ASSERT_TRUE(Prepare());
  // Page 1: the group and its child, rows 1 to 9; row 10 asked for a new page.
  EXPECT_EQ(Texts(0, "N").back(), "9");
  EXPECT_EQ(Texts(1, "N").front(), "10");
  EXPECT_EQ(Texts(1, "GHText"), (std::vector<AnsiString>{"Group A", "Group B"}))
      << "repeated on the new page";
  EXPECT_EQ(Tops(1, "GHText").front(), 18);
  EXPECT_EQ(Tops(1, "ChildText").front(), 38) << "the child follows its band";
  // 48 = 18 + 20 for the repeated header + 10 for its child band.
  EXPECT_EQ(Tops(1, "N").front(), 48);
  // Group B overflows onto page 3, where its header is repeated again.
  ASSERT_EQ(Pages(), 3);
  EXPECT_EQ(Texts(2, "GHText"), std::vector<AnsiString>{"Group B"});
}

// With a 30-high page header, Ann's row starts at 48 and Bob's at 68. Free space is measured down
// to the page footer at 1033, so 1033 - 48 = 985 and 1033 - 68 = 965. LINETHROUGH# counts the
// rows.
TEST_F(BandKinds, NamesTheBandLoopAnswers) {
  TTestDataSet& t = Table("Rows", {{"NAME", ftString}});
  t.AddRecord({"Ann"});
  t.AddRecord({"Bob"});
  b.Band(btPageHeader, 0, 30).Name = "PH";
  DataBand();
  b.Memo(18, 100, 400, 20, "[NAME] [CURY] [FREESPACE] [PAGEHEIGHT] [PAGEWIDTH] [LINETHROUGH#]").Name = "Row";
  b.Band(btPageFooter, 300, 20).Name = "PF";
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(Texts(0, "Row"), (std::vector<AnsiString>{"Ann 48 985 1033 740 1", "Bob 68 965 1033 740 2"}))
      << "a bare name is a field of the band's data set";
}

// No band names Extra as its child, so it prints only because the title's script calls SHOWBAND.
TEST_F(BandKinds, ShowBandAndManualBuilding) {
  b.Band(btReportTitle, 0, 20).Name = "Title";
  b.Memo(18, 0, 100, 20, "title").Name = "T";
  b.Band(btChild, 100, 20).Name = "Extra";
  b.Memo(18, 100, 100, 20, "extra").Name = "E";
  b.CurrentPage().FindView("Title")->Script.Add("SHOWBAND(Extra)");
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(Sequence(), (std::vector<AnsiString>{"E=extra", "T=title"}))
      << "the title's script shows the band before the title itself prints";

  int called = 0;
  // With OnManualBuild set, the handler builds the page and the title is not printed for it. Both
  // calls print Extra, so the band lookup by name ignores case.
  report->OnManualBuild = [&](TfrPage* page) {
    ++called;
    page->PrintBandNamed("extra");
    page->PrintBandNamed("Extra");
  };
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_EQ(called, 1);
  EXPECT_EQ(Sequence(), (std::vector<AnsiString>{"E=extra", "E=extra"})) << "no automatic title";
}

// A dialog control of a test add-in class.
class TfrBoxControl : public TfrControl {
 public:
  // The panel is owned here and only lent to TfrControl through Control, as TfrControl expects of
  // an add-in class.
  TfrBoxControl() {
    FPanel = std::make_unique<TPanel>(nullptr);
    Control = FPanel.get();
  }

 private:
  std::unique_ptr<TPanel> FPanel;
};

// A dialog page adds no prepared page. Its script's variable Asked is read by the title on the
// following page.
TEST_F(BandKinds, DialogPagesRunTheirScriptAndMayCancel) {
  // Lets the report create this class by its name. The registration is removed with nullptr at the
  // end of the test.
  frRegisterObject("TfrBoxControl", [] { return new TfrBoxControl; });
  b.Page();
  b.CurrentPage().Type = ptDialog;
  b.CurrentPage().Script.Add("Asked := 5");
  b.Page();
  b.Band(btReportTitle, 0, 20).Name = "Title";
  b.Memo(18, 0, 100, 20, "[Asked]").Name = "T";
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(Texts(0, "T"), std::vector<AnsiString>{"5"}) << "without controls the script just runs";
  EXPECT_EQ(Pages(), 1);

  // With a control the window shows; its script closes it.
  auto* box = new TfrBoxControl;
  box->Name = "Box1";
  box->SetBounds(10, 10, 50, 20);
  // Adding a control to the dialog page makes its window show. OnCustomizeObject is then called
  // once, for that control.
  b.Report().Pages()[0]->Add(box);
  b.Report().Pages()[0]->Script.Clear();
  b.Report().Pages()[0]->Script.Add("begin Asked := 7; MODALRESULT := mrOk end");
  std::vector<TControl*> customized;
  report->OnCustomizeObject = [&](TControl* c) { customized.push_back(c); };
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(customized.size(), 1u);
  EXPECT_EQ(Texts(0, "T"), std::vector<AnsiString>{"7"});

  b.Report().Pages()[0]->Script.Clear();
  b.Report().Pages()[0]->Script.Add("MODALRESULT := mrCancel");
  EXPECT_FALSE(Prepare()) << "Cancel cancels the preparation";
  EXPECT_EQ(Pages(), 0);
  frRegisterObject("TfrBoxControl", nullptr);
}

}  // namespace
