// The band loop over templates built in code: pages, groups, levels, columns, splitting.
#include "reports/tests/FrPrepareSupport.h"

namespace {

using namespace frtest;

class BandLoop : public Preparation {};

// The header is 40 high from 18, so rows start at 58, and the footer sits at 1053 - 20 = 1033. The
// 48th row ends at 58 + 48 * 20 = 1018, and a 49th would end at 1038. So 100 rows split 48, 48 and
// 4.
TEST_F(BandLoop, RowsFillPagesBetweenTheHeaderAndTheFooter) {
  RowsUpTo(100);
  b.Band(btPageHeader, 20, 40).Name = "Header";
  b.Memo(18, 20, 300, 40, "Title").Name = "HeaderText";
  DataBand();
  b.Memo(18, 100, 100, 20, "[LINE#]").Name = "Line";
  b.Memo(200, 100, 100, 20, "[frDBRows.\"N\"]").Name = "Value";
  b.Band(btPageFooter, 300, 20).Name = "Footer";
  b.Memo(18, 300, 100, 20, "[PAGE#]").Name = "PageNo";
  ASSERT_TRUE(Prepare());

  ASSERT_EQ(Pages(), 3);
  const int rows[3] = {48, 48, 4};
  int line = 1;
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    const std::vector<int> tops = Tops(p, "Line");
    ASSERT_EQ(static_cast<int>(tops.size()), rows[p]);
    for (int k = 0; k < rows[p]; ++k) EXPECT_EQ(tops[static_cast<std::size_t>(k)], 58 + 20 * k);
    // LINE# keeps counting across pages, from 1 to 100.
    for (const AnsiString& text : Texts(p, "Line")) EXPECT_EQ(text, IntToStr(line++));
    EXPECT_EQ(Tops(p, "HeaderText"), std::vector<int>{18});
    EXPECT_EQ(Tops(p, "PageNo"), std::vector<int>{1033});
    EXPECT_EQ(Texts(p, "PageNo"), std::vector<AnsiString>{IntToStr(p + 1)});
  }
  EXPECT_EQ(Texts(2, "Value").back(), "100");
  EXPECT_EQ(Named(0, "Line")[0].Left, 18) << "the first page column does not move views";
}

TEST_F(BandLoop, GroupsPrintHeadersAndFootersAroundTheirRecords) {
  TTestDataSet& t = Table("Rows", {{"G", ftString}, {"N", ftInteger}});
  t.AddRecord({"A", 1});
  t.AddRecord({"A", 2});
  t.AddRecord({"B", 4});
  b.Band(btGroupHeader, 40, 20, "frDBRows.\"G\"").Name = "GH";
  b.Memo(18, 40, 100, 20, "GH [frDBRows.\"G\"] [LINE#]").Name = "GHText";
  b.Band(btMasterData, 80, 20, "frDBRows").Name = "Data";
  b.Memo(18, 80, 100, 20, "D [frDBRows.\"N\"] [LINE#]").Name = "DText";
  b.Band(btGroupFooter, 120, 20).Name = "GF";
  b.Memo(18, 120, 200, 20, "GF [frDBRows.\"G\"] [SUM([frDBRows.\"N\"])]").Name = "GFText";
  b.Band(btReportSummary, 160, 20).Name = "Summary";
  b.Memo(18, 160, 200, 20, "Total [SUM([frDBRows.\"N\"])] [COUNT(Data)]").Name = "Total";
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(Pages(), 1);
  EXPECT_EQ(Sequence(),
            (std::vector<AnsiString>{"GHText=GH A 1", "DText=D 1 1", "DText=D 2 2", "GFText=GF A 3",
                                     "GHText=GH B 2", "DText=D 4 1", "GFText=GF B 4", "Total=Total 7 3"}));
  std::vector<int> tops;
  for (const PreparedObject& o : Objects(0)) tops.push_back(o.Top);
  EXPECT_EQ(tops, (std::vector<int>{18, 38, 58, 78, 98, 118, 138, 158}));
}

TEST_F(BandLoop, AMasterWhoseDetailsPrintNothingIsDroppedWithItsHeader) {
  TTestDataSet& m = Table("Master", {{"ID", ftInteger}});
  TTestDataSet& d = Table("Detail", {{"ID", ftInteger}, {"V", ftString}});
  for (int i = 1; i <= 3; ++i) m.AddRecord({i});
  d.AddRecord({1, "a"});
  d.AddRecord({3, "c"});
  // The detail walk shows the details of the current master only.
  Source("Detail")->OnCheckEOF = [&](TObject*, bool& eof) {
    eof = d.Eof() || d.FieldByName("ID")->AsInteger() != m.FieldByName("ID")->AsInteger();
  };
  Source("Detail")->OnFirst = [&](TObject*) {
    d.First();
    while (!d.Eof() && d.FieldByName("ID")->AsInteger() != m.FieldByName("ID")->AsInteger()) d.Next();
  };
  b.Band(btMasterHeader, 20, 20).Name = "MH";
  b.Memo(18, 20, 100, 20, "Masters").Name = "MHText";
  b.Band(btMasterData, 60, 20, "frDBMaster").Name = "M";
  b.Memo(18, 60, 200, 20, "M [frDBMaster.\"ID\"] [LINE#] [CURRENT#]").Name = "MText";
  b.Band(btDetailData, 100, 20, "frDBDetail").Name = "D";
  b.Memo(18, 100, 100, 20, "D [frDBDetail.\"V\"]").Name = "DText";
  b.Band(btDetailFooter, 140, 20).Name = "DF";
  b.Memo(18, 140, 100, 20, "DF").Name = "DFText";
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(Sequence(), (std::vector<AnsiString>{"MHText=Masters", "MText=M 1 1 1", "DText=D a", "DFText=DF",
                                                 "MText=M 3 2 3", "DText=D c", "DFText=DF"}))
      << "master 2 (no details) prints nothing, not even a detail footer, and is not counted (the detail "
         "record counts for CURRENT# too)";

  // The same with a master whose band prints an empty subset too.
  report->Pages()[0]->FindView("M")->Flags |= flBandPrintIfSubsetEmpty;
  TMemoryStream s;
  report->SaveToStream(s);
  s.SetPosition(0);
  report->LoadFromStream(s);
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_EQ(Sequence(),
            (std::vector<AnsiString>{"MHText=Masters", "MText=M 1 1 1", "DText=D a", "DFText=DF",
                                     "MText=M 2 2 3", "MText=M 3 3 4", "DText=D c", "DFText=DF"}));

  // Without any detail the master header waits in vain and leaves.
  d.Close();
  // Deletes the detail table's stored rows one at a time until none is left, so no master has any
  // detail.
  while (d.StoredCount() > 0) {
    d.Open();
    d.First();
    d.Delete();
    d.Close();
  }
  d.Open();
  report->Pages()[0]->FindView("M")->Flags &= static_cast<Word>(~flBandPrintIfSubsetEmpty);
  report->SaveToStream(s);
  TMemoryStream s2;
  report->SaveToStream(s2);
  s2.SetPosition(0);
  report->LoadFromStream(s2);
  // The master header waits for a master that prints; none does, so page 1 stays empty.
  ASSERT_TRUE(report->PrepareReport());
  EXPECT_EQ(Pages(), 1);
  EXPECT_TRUE(Objects(0).empty()) << "the held-back master header does not print alone";
}

// D is filtered by M's ID and S by D's ID. Master 1's only detail, 10, has no subdetail, so master
// 1, its held-back detail header and detail 10 are all dropped. Only master 2's chain prints.
TEST_F(BandLoop, HeldBackBandsNeverPrintUnderAnotherRecord) {
  TTestDataSet& m = Table("M", {{"ID", ftInteger}});
  TTestDataSet& d = Table("D", {{"ID", ftInteger}, {"M", ftInteger}});
  TTestDataSet& s = Table("S", {{"D", ftInteger}});
  m.AddRecord({1});
  m.AddRecord({2});
  d.AddRecord({10, 1});  // detail of master 1, without subdetails
  d.AddRecord({20, 2});
  s.AddRecord({20});
  // Binds a data source to walk only those rows of table whose field equals parent's key. OnFirst
  // skips to the first match, and OnCheckEOF ends the walk at the first row that no longer
  // matches. Both tables are captured by reference and live for the whole test.
  auto filter = [](TfrDBDataSet* source, TTestDataSet& table, const char* field, TTestDataSet& parent,
                   const char* key) {
    auto matches = [&table, &parent, field, key] {
      return table.FieldByName(field)->AsInteger() == parent.FieldByName(key)->AsInteger();
    };
    source->OnFirst = [&table, matches](TObject*) {
      table.First();
      while (!table.Eof() && !matches()) table.Next();
    };
    source->OnCheckEOF = [&table, matches](TObject*, bool& eof) { eof = table.Eof() || !matches(); };
  };
  filter(Source("D"), d, "M", m, "ID");
  filter(Source("S"), s, "D", d, "ID");
  b.Band(btMasterData, 40, 20, "frDBM").Name = "MB";
  b.Memo(18, 40, 100, 20, "M[frDBM.\"ID\"]").Name = "MText";
  b.Band(btDetailHeader, 80, 20).Name = "DH";
  b.Memo(18, 80, 100, 20, "DH").Name = "DHText";
  b.Band(btDetailData, 120, 20, "frDBD").Name = "DB";
  b.Memo(18, 120, 100, 20, "D[frDBD.\"ID\"]").Name = "DText";
  b.Band(btSubDetailData, 160, 20, "frDBS").Name = "SB";
  b.Memo(18, 160, 100, 20, "S[frDBS.\"D\"]").Name = "SText";
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(Sequence(), (std::vector<AnsiString>{"MText=M2", "DHText=DH", "DText=D20", "SText=S20"}))
      << "master 1 and the detail header held back for it leave together";
}

// Three columns 200 wide with a gap of 20 put records at 18, 18 + 220 = 238 and 458. Record 4
// starts a new row 30 lower, at 48, and the footer follows at 78.
TEST_F(BandLoop, BandColumnsPutRecordsSideBySide) {
  TTestDataSet& t = RowsUpTo(4);
  TfrBandView& data = b.Band(btMasterData, 60, 30, "frDBRows");
  data.Name = "Data";
  data.Columns = 3;
  data.ColumnWidth = 200;
  data.ColumnGap = 20;
  b.Memo(18, 60, 100, 30, "[frDBRows.\"N\"]").Name = "N";
  b.Band(btMasterFooter, 120, 20).Name = "Footer";
  b.Memo(18, 120, 100, 20, "end").Name = "End";
  ASSERT_TRUE(Prepare());
  std::vector<AnsiString> placed;
  for (const PreparedObject& o : Objects(0))
    placed.push_back(o.Text + "@" + IntToStr(o.Left) + "," + IntToStr(o.Top));
  EXPECT_EQ(placed, (std::vector<AnsiString>{"1@18,18", "2@238,18", "3@458,18", "4@18,48", "end@18,78"}));

  // Two records: the footer closes the unfinished row.
  t.Close();
  t.Open();
  t.Last();
  t.Delete();
  t.Last();
  t.Delete();
  ASSERT_TRUE(report->PrepareReport());
  placed.clear();
  for (const PreparedObject& o : Objects(0))
    placed.push_back(o.Text + "@" + IntToStr(o.Left) + "," + IntToStr(o.Top));
  EXPECT_EQ(placed, (std::vector<AnsiString>{"1@18,18", "2@238,18", "end@18,48"}));
}

// Rows start at 68 = 18 + 30 for the page header + 20 for the column header. Integer division
// gives (1053 - 20 - 68) / 20 = 965 / 20 = 48 rows a column.
TEST_F(BandLoop, PageColumnsEndWithTheColumnFooterAndStartAtTheColumnHeader) {
  RowsUpTo(120);
  b.Page();
  b.CurrentPage().Columns = 2;
  b.CurrentPage().ColumnGap = 20;
  b.Band(btPageHeader, 0, 30).Name = "PH";
  b.Memo(18, 0, 100, 30, "Page").Name = "PHText";
  b.Band(btColumnHeader, 40, 20).Name = "CH";
  b.Memo(18, 40, 100, 20, "Column").Name = "CHText";
  b.Band(btMasterData, 80, 20, "frDBRows").Name = "Data";
  b.Memo(18, 80, 100, 20, "[frDBRows.\"N\"]").Name = "N";
  b.Band(btColumnFooter, 120, 20).Name = "CF";
  b.Memo(18, 120, 100, 20, "CF").Name = "CFText";
  ASSERT_TRUE(Prepare());
  // A column holds the rows from 68 while a row and the column footer fit above 1053.
  const int perColumn = (1053 - 20 - 68) / 20;
  ASSERT_EQ(perColumn, 48);
  ASSERT_EQ(Pages(), 2);
  const std::vector<PreparedObject> rows = Named(0, "N");
  ASSERT_EQ(static_cast<int>(rows.size()), 2 * perColumn);
  EXPECT_EQ(rows[0].Left, 18);
  EXPECT_EQ(rows[0].Top, 68);
  EXPECT_EQ(rows[perColumn].Left, 18 + 351 + 20)
      << "the second column, one column width and gap to the right";
  EXPECT_EQ(rows[perColumn].Top, 68) << "under the column header, at the top of the columns";
  const std::vector<PreparedObject> footers = Named(0, "CFText");
  ASSERT_EQ(footers.size(), 2u);
  EXPECT_EQ(footers[0].Left, 18);
  // The first column footer follows the 48th row: 68 + 20 * 48 = 1028.
  EXPECT_EQ(footers[0].Top, 68 + 20 * perColumn);
  EXPECT_EQ(footers[1].Left, 389);
  EXPECT_EQ(Named(0, "CHText").size(), 2u);
  EXPECT_EQ(Named(0, "PHText").size(), 1u);
  // Page 1 holds 2 * 48 = 96 rows, so page 2 starts with row 97.
  EXPECT_EQ(Named(1, "N")[0].Text, IntToStr(2 * perColumn + 1)) << "after the last column a new page";
  EXPECT_EQ(Named(1, "N")[0].Left, 18);
  EXPECT_EQ(Named(1, "CFText").size(), 1u) << "the last column's footer prints at the end";
}

}  // namespace

namespace {

using namespace frtest;

class Splitting : public Preparation {};

// Builds n lines, "L1" to "Ln", each ended by CRLF, as the text of one memo.
AnsiString Lines(int n) {
  AnsiString s;
  for (int i = 1; i <= n; ++i) s += "L" + IntToStr(i) + "\r\n";
  return s;
}

// Lines are 12 apart from the top margin 18 and must end by 1053. 86 lines end at 18 + 86 * 12 =
// 1050, and an 87th would reach 1062. So 200 lines split 86, 86 and 28.
TEST_F(Splitting, ABreakedBandGoesOnOverPagesLineByLine) {
  TfrBandView& title = b.Band(btReportTitle, 0, 20);
  title.Name = "Title";
  title.Flags |= flStretched | flBandBreaked;
  b.Memo(18, 0, 300, 20, Lines(200)).Name = "Long";
  b.Band(btReportSummary, 100, 20).Name = "Summary";
  b.Memo(18, 100, 100, 20, "after").Name = "After";
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(Pages(), 3);
  AnsiString all;
  for (int p = 0; p < 3; ++p) {
    const std::vector<PreparedObject> parts = Named(p, "Long");
    ASSERT_EQ(parts.size(), 1u) << p;
    EXPECT_EQ(parts[0].Top, 18) << p;
    if (p) all += "|";
    all += parts[0].Text;
  }
  AnsiString expected;
  // The prepared texts are read back with their lines joined by |, so the 200 lines are joined the
  // same way for the comparison.
  for (int i = 1; i <= 200; ++i) {
    if (i > 1) expected += "|";
    expected += "L" + IntToStr(i);
  }
  EXPECT_EQ(all, expected) << "no line lost or doubled";
  // Pitch 12: 86 lines on each full page, 28 on the last, the summary below them.
  EXPECT_EQ(Named(0, "Long")[0].Text.substr(0, 8), "L1|L2|L3");
  EXPECT_EQ(Named(1, "Long")[0].Text.substr(0, 4), "L87|");
  EXPECT_EQ(Named(2, "Long")[0].Text.substr(0, 5), "L173|");
  const std::vector<PreparedObject> after = Named(2, "After");
  ASSERT_EQ(after.size(), 1u);
  // The last 28 lines end at 18 + 28 * 12 = 354. The summary must start at or below that and
  // within one more line pitch plus its own height (386).
  EXPECT_GE(after[0].Top, 18 + 28 * 12);
  EXPECT_LT(after[0].Top, 18 + 29 * 12 + 20);
}

// A data band 1100 high fits no page. Each record still prints once, at 18 on a page of its own,
// and no blank page follows the title's page.
TEST_F(Splitting, ABandTallerThanThePagePrintsOnceOnTheNextFreshPage) {
  TTestDataSet& t = Table("Rows", {{"N", ftInteger}});
  t.AddRecord({1});
  t.AddRecord({2});
  b.Band(btReportTitle, 0, 100).Name = "Title";
  b.Memo(18, 0, 100, 20, "title").Name = "TitleText";
  b.Band(btMasterData, 200, 1100, "frDBRows").Name = "Data";
  b.Memo(18, 200, 100, 20, "[frDBRows.\"N\"]").Name = "N";
  ASSERT_TRUE(Prepare());
  ASSERT_EQ(Pages(), 3) << "no blank page before either record";
  EXPECT_EQ(Texts(0, "TitleText"), std::vector<AnsiString>{"title"});
  EXPECT_TRUE(Named(0, "N").empty());
  EXPECT_EQ(Texts(1, "N"), std::vector<AnsiString>{"1"});
  EXPECT_EQ(Tops(1, "N"), std::vector<int>{18});
  EXPECT_EQ(Texts(2, "N"), std::vector<AnsiString>{"2"});
  EXPECT_EQ(Tops(2, "N"), std::vector<int>{18});
}

// A breaked title 1200 high whose only view is a 1200-high picture. Its first part places nothing,
// so preparation fails with one message box, captioned Error, that names the band.
TEST_F(Splitting, APartThatPlacesNothingEndsWithTheCalculationError) {
  TfrBandView& title = b.Band(btReportTitle, 0, 1200);
  title.Name = "BigTitle";
  title.Flags |= flBandBreaked;
  b.Picture(18, 0, 300, 1200).Name = "Tall";
  EXPECT_FALSE(Prepare());
  EXPECT_EQ(Pages(), 0);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].Caption, "Error");
  EXPECT_NE(boxes.Calls()[0].Text.find("BigTitle"), AnsiString::npos) << boxes.Calls()[0].Text;
}

}  // namespace
