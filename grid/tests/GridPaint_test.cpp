// The grid's painting, read back by pixels from a picture of the grid taken without a screen.
#include <cstdlib>

#include "grid/tests/GridControlFixture.h"

using namespace gridtest;

namespace {

// The allowance register's list: columns with two- and three-level titles, one footer row.
void SetUpRegisterGrid(TDBGridEh* g) {
  SetRegisterListOptions(g);
  // The bars in a caption split it into title levels, so each column listed here sits under its
  // own chain of titles, and columns that share a leading part such as "Выплаты" share that title.
  AddListColumns(g, {{"RNUM", "Номер реестра", 53},
                     {"FIO", "Получатель пособия|ФИО", 160},
                     {"DBEG", "Выплаты|Период|с", 72},
                     {"DEND", "Выплаты|Период|по", 69},
                     {"RCOEF", "Выплаты|Р. Коэфф.", 43},
                     {"SUM", "Выплаты|Сумма|всего", 88},
                     {"RSUM", "Выплаты|Сумма| в т.ч. сверх уст. норм", 83}});
  SetRegisterFooter(g);
}

class Paint : public GridTest {
 protected:
  TRegisterTable T;
};

}  // namespace

TEST_F(Paint, RegisterListLooksLikeTheRegisterWindow) {
  T.Fill(5);
  TShownGrid<> s(T.Source, 640, 260);
  SetUpRegisterGrid(s.Grid);
  s.Show();
  TGridPicture p(s.Grid);
  // The picture is written out only when BR_GRID_PICTURE names a file, so it can be looked at by
  // eye; the check below does not depend on it.
  if (const char* out = std::getenv("BR_GRID_PICTURE")) p.Save(out);
  // The top 40 pixels hold the title rows; more than 50 dark pixels there shows that the title
  // text was drawn at all.
  EXPECT_GT(p.Dark(Rect(0, 0, 640, 40)), 50);
}

namespace {
// A shown grid over the register table with the given columns (field, width).
std::unique_ptr<TShownGrid<>> MakeGrid(TRegisterTable& T, std::initializer_list<std::pair<const char*, int>> columns,
                                       int width = 500, int height = 200) {
  auto s = std::make_unique<TShownGrid<>>(T.Source, width, height);
  // The columns are added before Show, so the first paint already has them.
  AddColumns(s->Grid, columns);
  s->Show();
  return s;
}

// The right part of a cell (left-aligned text leaves it bare).
TPoint Bare(TDBGridEh* g, int col, int row) {
  const TRect r = g->CellRect(col, row);
  // Three pixels in from the right keeps the point off the column line at r.Right, and
  // left-aligned short values leave that spot showing only the background.
  return {r.Right - 3, (r.Top + r.Bottom) / 2};
}
}  // namespace

TEST_F(Paint, EvenAndOddColoursOnlyInGridColouredColumns) {
  T.Fill(5);
  auto s = MakeGrid(T, {{"FIO", 120}, {"ADDRESS", 120}});
  TDBGridEh* g = s->Grid;
  g->SetOddRowColor(clAqua);
  g->SetEvenRowColor(clYellow);
  g->Columns()->Items(1)->SetColor(clLime);
  TGridPicture p(g);
  // TitleOffset is the first data row, which holds the current record and is painted as current,
  // so the loop starts one row below it.
  const int top = g->TitleOffset();
  // Rows 2 to 5 (the first is current): records 2 to 5.
  for (int r = 1; r < 5; ++r) {
    const TPoint a = Bare(g, 1, top + r), b = Bare(g, 2, top + r);
    // Row top + r shows record r + 1, so odd records come out aqua and even ones yellow. For
    // example, r = 1 is record 2, (1 + 1) % 2 is 0, and the cell is yellow.
    EXPECT_EQ(p.At(a.X, a.Y), (r + 1) % 2 ? clAqua : clYellow) << "row " << r;
    // ADDRESS has its own colour, which wins over the row colours on every row.
    EXPECT_EQ(p.At(b.X, b.Y), clLime) << "row " << r;
  }
}

TEST_F(Paint, HiddenDuplicatesRunTogether) {
  T.Fill(5);
  T.M->Edit();
  T.F("DBEG")->SetValue(Variant(EncodeDate(2007, 5, 1)));
  T.M->Post();
  // Rows top + 1 to top + 3 must show one run of equal DBEG values, and row top a different one;
  // the checks below on the lines rely on that.
  auto s = MakeGrid(T, {{"FIO", 120}, {"DBEG", 90}});
  TDBGridEh* g = s->Grid;
  g->Columns()->Items(1)->SetHideDuplicates(true);
  TGridPicture p(g);
  const int top = g->TitleOffset();
  const TRect first = g->CellRect(2, top + 1), second = g->CellRect(2, top + 2), third = g->CellRect(2, top + 3);
  EXPECT_GT(p.Dark(first), 10) << "the first of the equal dates shows";
  // With HideDuplicates, the repeated cells under the first of the run draw no text.
  EXPECT_EQ(p.Dark(second), 0);
  EXPECT_EQ(p.Dark(third), 0);
  // The lines between the three cells take the cell's colour; the other column keeps its lines.
  const int x = (second.Left + second.Right) / 2;
  // The line above a cell that repeats the value is painted in the cell colour (white), so the run
  // reads as one block.
  EXPECT_EQ(p.At(x, second.Top - 1), clWhite);
  EXPECT_EQ(p.At(x, third.Top - 1), clWhite);
  EXPECT_EQ(p.At(x, first.Top - 1), clSilver) << "above the first: another date";
  const TRect other = g->CellRect(1, top + 2);
  // FIO has no HideDuplicates, so its line on the same row stays the normal silver.
  EXPECT_EQ(p.At(other.Left + 5, other.Top - 1), clSilver);
}

TEST_F(Paint, RequiredMarkOnlyOnTheCurrentRow) {
  for (int i = 1; i <= 4; ++i) T.Add({{"FIO", Variant(AnsiString("n") + char('0' + i))}});
  T.F("DBEG")->SetRequired(true);
  T.M->First();
  // The second record becomes current; it is the row expected to carry the red mark.
  T.M->Next();
  auto s = MakeGrid(T, {{"FIO", 120}, {"DBEG", 150}});
  TDBGridEh* g = s->Grid;
  g->Columns()->Items(1)->SetHighlightRequired(true);
  // Editing leaves the required DBEG of the current record empty, which is when the highlight
  // appears.
  T.M->Edit();
  TGridPicture p(g);
  const int top = g->TitleOffset();
  for (int r = 0; r < 4; ++r) {
    const TRect c = g->CellRect(2, top + r);
    // Only the bottom pixel row of each DBEG cell is counted, where the required mark is drawn.
    const int red = p.Count(Rect(c.Left, c.Bottom - 1, c.Right, c.Bottom), clRed);
    if (r == 1)
      EXPECT_GT(red, 20) << "the record being edited";
    else
      EXPECT_EQ(red, 0) << "row " << r;
  }
  // The edit was opened only to show the mark, so it is dropped.
  T.M->Cancel();
}

TEST_F(Paint, SortMarkerAndIndexGiveWayAsTheColumnNarrows) {
  T.Fill(2);
  auto s = MakeGrid(T, {{"FIO", 60}, {"SUM", 60}});
  TDBGridEh* g = s->Grid;
  // With multi-sort marking and two marked columns, each title shows an index number beside its
  // sort marker.
  g->SetOptionsEh(g->OptionsEh() + TDBGridEhOptions{dghMultiSortMarking});
  for (int i = 0; i < 2; ++i) {
    // A blank caption keeps title text out of the ink count, so only the marker and the index are
    // measured.
    g->Columns()->Items(i)->Title()->SetCaption(" ");
    g->Columns()->Items(i)->Title()->SetSortMarker(i == 0 ? smUpEh : smDownEh);
  }
  ASSERT_EQ(g->SortMarkedColumns()->Count(), 2);
  auto ink = [&] {
    // The ink is the pixels of FIO's title, inset by 2 on each side to skip its lines, that are
    // not button face.
    TGridPicture p(g);
    TRect r = g->CellRect(1, 0);
    InflateRect(r, -2, -2);
    return r.Width() - p.Count(Rect(r.Left, r.Top, r.Right, r.Top + 1), clBtnFace) >= 0
               ? r.Width() * r.Height() - p.Count(r, clBtnFace)
               : 0;
  };
  const int both = ink();
  // At 20 pixels the index no longer fits but the marker does; at 12 neither is drawn.
  g->Columns()->Items(0)->SetWidth(20);
  const int markerOnly = ink();
  g->Columns()->Items(0)->SetWidth(12);
  const int none = ink();
  EXPECT_GT(both, markerOnly) << "the index goes first";
  EXPECT_GT(markerOnly, 0) << "the marker stays while it fits";
  EXPECT_EQ(none, 0);
}

TEST_F(Paint, DataLinesAreGrayOnSilverAndSilverElsewhere) {
  T.Fill(3);
  auto s = MakeGrid(T, {{"FIO", 100}, {"SUM", 80}});
  TDBGridEh* g = s->Grid;
  // The third data row is not current, so no selection or focus drawing changes its lines.
  const int row = g->TitleOffset() + 2;
  const TRect c = g->CellRect(1, row);
  {
    TGridPicture p(g);
    // c.Right is the vertical line to the right of the cell and c.Bottom the line below it.
    EXPECT_EQ(p.At(c.Right, c.Top + 3), clSilver);
    EXPECT_EQ(p.At(c.Left + 5, c.Bottom), clSilver);
  }
  // On a silver grid the data lines turn gray, so they still stand out from the cells.
  g->SetColor(clSilver);
  TGridPicture p(g);
  EXPECT_EQ(p.At(c.Right, c.Top + 3), clGray);
  EXPECT_EQ(p.At(c.Left + 5, c.Bottom), clGray);
  // The fixed lines stay black.
  const TRect title = g->CellRect(1, 0);
  EXPECT_EQ(p.At(title.Right, title.Top + 3), clBlack);
}

TEST_F(Paint, RowFocusFrameFollowsTheStyle) {
  T.Fill(3);
  auto s = MakeGrid(T, {{"FIO", 100}, {"SUM", 80}});
  TDBGridEh* g = s->Grid;
  g->SetOptions(g->Options() + TDBGridOptions{dgRowSelect});
  ASSERT_TRUE(g->Focused());
  const TRect row = g->CellRect(1, g->Row());
  TGridPicture framed(g);
  // The default style is shared by every grid, so it is switched back on below before any check
  // can fail.
  DefaultDBGridEhStyle()->SetRowFocusFrame(false);
  // Invalidate makes the second picture repaint without the frame.
  g->Invalidate();
  TGridPicture plain(g);
  DefaultDBGridEhStyle()->SetRowFocusFrame(true);
  int differ = 0;
  // Each pixel along the row's top that differs between the two pictures counts. A dotted frame
  // changes about every other one, which is more than a third of the width.
  for (int x = row.Left; x < row.Right; ++x) differ += framed.At(x, row.Top) != plain.At(x, row.Top);
  EXPECT_GT(differ, row.Width() / 3) << "a dotted frame along the row's top";
  int inside = 0;
  for (int x = row.Left + 3; x < row.Right - 3; ++x)
    inside += framed.At(x, (row.Top + row.Bottom) / 2) != plain.At(x, (row.Top + row.Bottom) / 2);
  EXPECT_EQ(inside, 0);
}

namespace {

class EditButtonsShown : public DrivenGridTest {};

}  // namespace

// A column whose buttons always show: its own ellipsis in the grid's button width, then an extra
// button of 30 pixels in that button's style, each its own face.
TEST_F(EditButtonsShown, EachButtonIsDrawnInItsOwnWidthAndStyle) {
  Make(3, {{"FIO", 150}, {"ADDRESS", 100}});
  TColumnEh* fio = G->Columns()->Items(0);
  fio->SetButtonStyle(cbsEllipsis);
  fio->SetAlwaysShowEditButton(true);
  TEditButtonEh* extra = fio->EditButtons()->Add();
  extra->SetStyle(ebsPlusEh);
  extra->SetWidth(30);
  Application->ProcessMessages();
  // The column's own button is as wide as a vertical scroll bar, and the extra button adds 30.
  const int own = GetSystemMetrics(SM_CXVSCROLL);
  ASSERT_EQ(fio->EditButtonsWidth(), own + 30);

  // The second record's cell (not the current one, so no editor covers it).
  const TRect cell = G->CellRect(G->DataToRawColumn(0), G->TitleOffset() + 1);
  TGridPicture p(G);
  // matches paints the expected face into a bitmap of the cell's height and returns the number of
  // pixels in that strip of the grid picture that differ from it.
  auto matches = [&](int left, int width, TButtonFaceStyleEh face) {
    TBitmap expected;
    expected.SetSize(width, cell.Height());
    PaintButtonEh(expected.Canvas()->Handle(), Rect(0, 0, width, cell.Height()), fio->Color(), cbUnchecked, true,
                  true, false, 0, face);
    int differ = 0;
    for (int y = 0; y < cell.Height(); ++y)
      for (int x = 0; x < width; ++x)
        differ += p.At(left + x, cell.Top + y) != ColorToRGB(expected.Canvas()->Pixels(x, y));
    return differ;
  };
  // The buttons stand flush against the cell's right edge. If own were 17, the strip would start
  // 47 pixels left of it, with the ellipsis in the first 17 pixels and the plus button in the next
  // 30.
  const int strip = cell.Right - (own + 30);
  EXPECT_EQ(matches(strip, own, bfsEllipsisEh), 0);
  EXPECT_EQ(matches(strip + own, 30, bfsPlusEh), 0);
}

TEST_F(EditButtonsShown, AChangeOfTheSystemColoursEmptiesThePaintedFaces) {
  Make(2, {{"FIO", 150}});
  G->Columns()->Items(0)->SetButtonStyle(cbsEllipsis);
  G->Columns()->Items(0)->SetAlwaysShowEditButton(true);
  TGridPicture p(G);
  // Painting the buttons put their faces in the shared cache.
  ASSERT_GT(ButtonsBitmapCache()->Count(), 0) << "the faces painted went into the cache";
  // The cached faces were painted in the old system colours, so the message must clear them.
  G->Perform(CM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(ButtonsBitmapCache()->Count(), 0);
}
