// The grid's layout with fixed font metrics: row heights, fixed columns, the rows of footers
// and the filler, fitting columns to the width, scaling, and what the user's sizing does to the
// widths the fitting keeps.
#include "grid/tests/GridControlFixture.h"

using namespace gridtest;

namespace {

class Layout : public GridTest {
 protected:
  TRegisterTable T;
  // A shown grid with fixed metrics and the given columns (field, width).
  std::unique_ptr<TShownGrid<TMetricsGrid>> Make(std::initializer_list<std::pair<const char*, int>> columns,
                                                 int width = 600, int height = 300) {
    auto s = std::make_unique<TShownGrid<TMetricsGrid>>(T.Source, width, height);
    AddColumns(s->Grid, columns);
    s->Show();
    return s;
  }
};

}  // namespace

TEST_F(Layout, DefaultRowHeightFromTheTextHeight) {
  T.Fill(3);
  auto s = Make({{"FIO", 100}});
  TMetricsGrid* g = s->Grid;
  // 13 + a margin of 3 + the line, and 2 more for a single-line row.
  EXPECT_EQ(g->DefaultRowHeight(), 19);
  g->SetFlat(true);
  EXPECT_EQ(g->DefaultRowHeight(), 17);
  g->SetFlat(false);
  g->SetOptions(g->Options() - TDBGridOptions{dgRowLines});
  EXPECT_EQ(g->DefaultRowHeight(), 18);
  g->SetOptions(g->Options() + TDBGridOptions{dgRowLines});

  // Two lines: twice the text height with its external leading, and no 2 added.
  g->SetRowLines(2);
  EXPECT_EQ(g->DefaultRowHeight(), (13 + 3) * 2);
  EXPECT_TRUE(g->AllowWordWrap());
  EXPECT_EQ(g->RowHeights(g->TitleOffset()), (13 + 3) * 2) << "the data rows are two lines high";
  EXPECT_EQ(g->RowHeights(g->TitleOffset() + 2), (13 + 3) * 2);
  g->SetRowLines(0);
  EXPECT_FALSE(g->AllowWordWrap());
  g->SetRowHeight(-5);
  EXPECT_EQ(g->RowHeight(), 0);
}

TEST_F(Layout, FittingRowsToTheTextIsStable) {
  T.Fill(3);
  auto s = Make({{"FIO", 100}});
  TMetricsGrid* g = s->Grid;
  g->SetRowHeight(30);
  g->SetOptionsEh(g->OptionsEh() + TDBGridEhOptions{dghFitRowHeightToText});
  // 30 less a margin of 4 leaves two whole lines of 13.
  EXPECT_EQ(g->RowLines(), 2);
  EXPECT_EQ(g->RowHeight(), 4);
  const int height = g->DefaultRowHeight();
  EXPECT_EQ(height, 2 * 13 + 4);
  for (int pass = 0; pass < 3; ++pass) {
    g->LayoutChanged();
    EXPECT_EQ(g->RowLines(), 2) << "pass " << pass;
    EXPECT_EQ(g->DefaultRowHeight(), height) << "pass " << pass;
  }
}

TEST_F(Layout, FixedColumnsCountFrozenAndHiddenColumns) {
  T.Fill(2);
  auto s = Make({{"RNUM", 40}, {"FIO", 100}, {"ADDRESS", 100}, {"SUM", 60}});
  TMetricsGrid* g = s->Grid;
  TDBGridColumnsEh* cols = g->Columns();
  EXPECT_EQ(g->FixedCols(), 1);
  g->SetFrozenCols(2);
  EXPECT_EQ(g->FixedCols(), 1 + 2);
  cols->Items(0)->SetVisible(false);
  EXPECT_EQ(g->FixedCols(), 1 + 3) << "a hidden column among the frozen ones widens them";
  cols->Items(0)->SetVisible(true);
  g->SetFrozenCols(-1);
  EXPECT_EQ(g->FrozenCols(), 2) << "a negative count leaves the grid as it was";
  g->SetFrozenCols(0);
  for (int i = 0; i < cols->Count(); ++i) cols->Items(i)->SetVisible(false);
  EXPECT_EQ(g->FixedCols(), 1 + 4 - 1) << "one column still scrolls";
  for (int i = 0; i < cols->Count(); ++i) cols->Items(i)->SetVisible(true);
  g->SetFrozenCols(4);
  EXPECT_EQ(g->FixedCols(), g->ColCount() - 1) << "frozen columns never take the last one";
  g->SetFrozenCols(9);
  EXPECT_EQ(g->FixedCols(), g->ColCount() - 1);
  // Hidden columns keep their grid column, one pixel of line wide.
  cols->Items(2)->SetVisible(false);
  EXPECT_EQ(g->ColWidths(1 + 2), -1);
  g->SetOptions(g->Options() - TDBGridOptions{dgColLines});
  EXPECT_EQ(g->ColWidths(1 + 2), 0);
}

TEST_F(Layout, FooterRowsWithTheFillerBetween) {
  T.Fill(3);
  auto s = Make({{"FIO", 100}, {"SUM", 80}}, 400, 300);
  TMetricsGrid* g = s->Grid;
  g->SetFooterRowCount(2);
  const int rowSpan = g->DefaultRowHeight() + 1;
  // Title, three records, the filler, two footers.
  ASSERT_EQ(g->RowCount(), 1 + 3 + 1 + 2);
  EXPECT_EQ(g->DataRowCount(), 3);
  const int used = g->RowHeights(0) + 1 + 3 * rowSpan + 2 * rowSpan + 1;
  EXPECT_EQ(g->RowHeights(4), g->ClientHeight() - used) << "the filler takes what remains";
  int dataCol = 0, dataRow = 0;
  EXPECT_EQ(g->GetCellType(1, 4, dataCol, dataRow).RowKind, carGapEh);
  EXPECT_EQ(g->GetCellType(1, 6, dataCol, dataRow).RowKind, carFooterEh);
  EXPECT_EQ(dataRow, 2);

  g->SetFooterRowCount(2);  // unchanged: nothing happens
  g->SetFooterRowCount(-1);
  EXPECT_EQ(g->FooterRowCount(), 2);
  g->SetFooterRowCount(0);
  EXPECT_EQ(g->RowCount(), 1 + 3);
}

TEST_F(Layout, AutoFitSharesTheWidthAndSettlesACappedColumn) {
  T.Fill(2);
  auto s = Make({{"RNUM", 100}, {"FIO", 100}, {"SUM", 100}}, 500, 200);
  TMetricsGrid* g = s->Grid;
  TDBGridColumnsEh* cols = g->Columns();
  cols->Items(0)->SetMaxWidth(50);
  g->SetAutoFitColWidths(true);
  // The client less the indicator (11) and four lines.
  const int free = g->ClientWidth() - 11 - 3 - 1;
  EXPECT_EQ(cols->Items(0)->Width(), 50);
  EXPECT_EQ(cols->Items(0)->Width() + cols->Items(1)->Width() + cols->Items(2)->Width(), free);
  EXPECT_NEAR(cols->Items(1)->Width(), cols->Items(2)->Width(), 1) << "the others share the rest";
  EXPECT_EQ(g->ScrollBars(), ssNone);

  // Fitting off: the widths set before come back, also after the user sized a column between.
  cols->Items(1)->SetMaxWidth(0);
  g->SetColWidths(2, 300);
  g->SetAutoFitColWidths(false);
  EXPECT_EQ(cols->Items(0)->Width(), 50);
  EXPECT_EQ(cols->Items(1)->Width(), 100);
  EXPECT_EQ(cols->Items(2)->Width(), 100);
  EXPECT_EQ(g->ScrollBars(), ssHorizontal);

  // Columns without base widths share nothing (and divide by nothing).
  for (int i = 0; i < cols->Count(); ++i) cols->Items(i)->SetMaxWidth(0);
  g->SetAutoFitColWidths(true);
  for (int i = 0; i < cols->Count(); ++i) cols->Items(i)->SetStoredWidth(0);
  g->LayoutChanged();
  EXPECT_GE(cols->Items(2)->Width(), 0);
}

TEST_F(Layout, ScalingKeepsTheTotalWidth) {
  T.Fill(1);
  auto s = Make({{"RNUM", 10}, {"FIO", 15}, {"SUM", 20}});
  TMetricsGrid* g = s->Grid;
  TDBGridColumnsEh* cols = g->Columns();
  g->ChangeScale(2, 1);
  EXPECT_EQ(cols->Items(0)->Width(), 20);
  EXPECT_EQ(cols->Items(1)->Width(), 30);
  EXPECT_EQ(cols->Items(2)->Width(), 40);
  for (int i = 0; i < 3; ++i) cols->Items(i)->SetWidth(11);
  g->ChangeScale(1, 2);
  // 5.5, 11, 16.5 rounded in turn: the sum stays 17.
  EXPECT_EQ(cols->Items(0)->Width(), 6);
  EXPECT_EQ(cols->Items(1)->Width(), 5);
  EXPECT_EQ(cols->Items(2)->Width(), 6);
}

TEST_F(Layout, ScalingScalesTheColumnsOwnFooterFonts) {
  T.Fill(1);
  auto s = Make({{"RNUM", 10}, {"SUM", 20}});
  TColumnEh* sum = s->Grid->Columns()->Items(1);
  sum->Footer()->Font()->SetSize(10);
  sum->Footers()->Add()->Font()->SetSize(12);
  s->Grid->ChangeScale(2, 1);
  EXPECT_EQ(sum->Footer()->Font()->Size(), 20);
  EXPECT_EQ(sum->Footers()->Items(0)->Font()->Size(), 24);
}

TEST_F(Layout, SizingAFittingColumnRescalesTheColumnsRightOfIt) {
  T.Fill(1);
  auto s = std::make_unique<TShownGrid<TMetricsGrid>>(T.Source, 600, 200);
  TMetricsGrid* g = s->Grid;
  for (auto [field, w] : {std::pair{"RNUM", 100}, {"FIO", 200}, {"SUM", 100}}) {
    TColumnEh* c = g->Columns()->Add();
    c->SetFieldName(field);
    c->SetWidth(w);
  }
  TDBGridColumnsEh* cols = g->Columns();
  // Without a window the layout fits nothing: the widths stay as given.
  g->SetOptionsEh(g->OptionsEh() + TDBGridEhOptions{dghResizeWholeRightPart});
  g->SetAutoFitColWidths(true);
  ASSERT_FALSE(g->HandleAllocated());
  g->SetColWidths(1, 120);
  EXPECT_EQ(cols->Items(0)->StoredWidth(), 120);
  EXPECT_EQ(cols->Items(1)->StoredWidth(), 187);
  EXPECT_EQ(cols->Items(2)->StoredWidth(), 93);

  // Without the whole right part only the next column gives, down to 0.
  g->SetOptionsEh(g->OptionsEh() - TDBGridEhOptions{dghResizeWholeRightPart});
  for (int i = 0; i < 3; ++i) cols->Items(i)->SetStoredWidth(cols->Items(i)->Width());
  g->SetColWidths(2, 400);
  EXPECT_EQ(cols->Items(1)->StoredWidth(), 400);
  EXPECT_EQ(cols->Items(2)->StoredWidth(), 0);
  // A column of no width scales nothing.
  cols->Items(0)->SetWidth(0);
  const int stored = cols->Items(0)->StoredWidth();
  g->SetColWidths(1, 50);
  EXPECT_EQ(cols->Items(0)->StoredWidth(), stored);
}

TEST_F(Layout, NoFieldsNoColumnsGivesOneEmptyColumn) {
  TTable empty;
  TShownGrid<TMetricsGrid> s(empty.Source, 300, 200);
  s.Show();
  EXPECT_EQ(s.Grid->Columns()->Count(), 1);
  EXPECT_EQ(s.Grid->ColCount(), 1 + 1);
  EXPECT_EQ(s.Grid->RowCount(), 2);
}

TEST_F(Layout, AnExternalHorizontalBarStandsStillWhileEveryColumnShows) {
  T.Fill(2);
  auto s = Make({{"RNUM", 60}, {"FIO", 100}}, 500, 200);
  TMetricsGrid* g = s->Grid;
  auto* bar = new TScrollBar(s->Form.get());
  bar->SetParent(s->Form.get());
  g->HorzScrollBar()->SetExtScrollBar(bar);
  g->LayoutChanged();
  EXPECT_EQ(bar->Max(), 0);
  EXPECT_EQ(bar->Position(), 0) << "nothing to scroll, and no division by an empty range";
  g->Columns()->Items(1)->SetWidth(900);
  EXPECT_EQ(bar->Max(), 127);
  g->SetLeftCol(g->LeftCol() + 1);
  EXPECT_EQ(bar->Position(), 127);
}

namespace {

// Counts the windows made for it.
class TWindowCountingGrid : public TMetricsGrid {
 public:
  using TMetricsGrid::TMetricsGrid;
  int WindowsMade = 0;

 protected:
  void CreateWnd() override {
    ++WindowsMade;
    TMetricsGrid::CreateWnd();
  }
};

}  // namespace

TEST_F(Layout, FlatSetsTheInnerBorderMakesTheWindowAgainAndLaysOut) {
  T.Fill(3);
  TShownGrid<TWindowCountingGrid> s(T.Source, 400, 200);
  AddColumns(s.Grid, {{"FIO", 100}});
  s.Show();
  TWindowCountingGrid* g = s.Grid;
  EXPECT_EQ(g->InnerBorderWidth(), 4);
  const int made = g->WindowsMade;
  g->SetFlat(true);
  Application->ProcessMessages();
  EXPECT_EQ(g->InnerBorderWidth(), 2);
  EXPECT_GT(g->WindowsMade, made) << "the window is made again";
  EXPECT_EQ(g->RowHeights(g->TitleOffset()), 17) << "laid out with the flat row height";
  g->SetFlat(false);
  Application->ProcessMessages();
  EXPECT_EQ(g->InnerBorderWidth(), 4);
  EXPECT_EQ(g->RowHeights(g->TitleOffset()), 19);
}
