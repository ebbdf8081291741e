// A look at a real X server: the allowance register's list (the register windows' grid, its
// multi-line titles and its bold footer of sums) over five records, grabbed from the screen and
// checked by pixels. CTest runs it under Xvfb (grid_screenshot_xvfb); elsewhere it is skipped.
#include <cstdlib>

#include "framework/ui/UiInput.h"
#include "framework/ui/tests/UiTestSupport.h"
#include "grid/tests/GridControlFixture.h"

using namespace gridtest;

TEST_F(GridTest, ScreenshotOfTheAllowanceRegisterList) {
  if (!std::getenv("BR_UI_SCREENSHOT")) GTEST_SKIP() << "runs under Xvfb as grid_screenshot_xvfb";
  TRegisterTable T;
  T.Fill(5);
  auto form = std::make_unique<TForm>(nullptr);
  form->SetCaption("Реестр пособий до 1.5 лет"_a);
  form->SetBounds(30, 30, 660, 300);
  form->SetColor(clBtnFace);
  auto* grid = new TDBGridEh(form.get());
  grid->SetParent(form.get());
  grid->SetAlign(alClient);
  grid->SetBorderStyle(bsNone);
  SetRegisterListOptions(grid);
  grid->SetSortLocal(true);
  AddListColumns(grid,
                 {{"RNUM", "Номер реестра", 53},
                  {"FIO", "Получатель пособия|ФИО", 150},
                  {"DBEG", "Выплаты|Период|с", 72},
                  {"DEND", "Выплаты|Период|по", 69},
                  {"RCOEF", "Выплаты|Р. Коэфф.", 43},
                  {"SUM", "Выплаты|Сумма|всего", 88, true},
                  {"RSUM", "Выплаты|Сумма| в т.ч. сверх уст. норм", 83, true}},
                 true);
  SetRegisterFooter(grid);
  grid->SetDataSource(T.Source);
  grid->SumList()->SetActive(true);

  form->Show();
  ASSERT_TRUE(uitest::WaitFor([&] { return WindowExposed(form->Handle()); }, 5000));
  grid->SetFocus();
  uitest::Pump(400);
  TRect place, gridPlace;
  ASSERT_TRUE(GetWindowRect(form->Handle(), place));
  ASSERT_TRUE(GetWindowRect(grid->Handle(), gridPlace));
  const char* png = std::getenv("BR_UI_SCREENSHOT_PNG");
  TBitmap shot;
  ASSERT_TRUE(GrabScreen(place, shot, png ? Utf8ToAnsi(png) : AnsiString()));
  ASSERT_EQ(shot.Width(), place.Width());

  const TPoint origin{gridPlace.Left - place.Left, gridPlace.Top - place.Top};
  auto at = [&](int x, int y) { return ColorToRGB(shot.Canvas()->Pixels(origin.X + x, origin.Y + y)); };
  auto ink = [&](const TRect& r) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) {
        const TColor c = at(x, y);
        n += GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) < 90;
      }
    return n;
  };

  // "Выплаты" stands over DBEG to RSUM: along its top no column line crosses it, while the
  // leaves under it keep their lines.
  ASSERT_EQ(grid->IndicatorOffset(), 0);
  const int first = 2, last = 6;  // grid columns of DBEG and RSUM
  const TRect dbeg = grid->CellRect(first, 0), rsum = grid->CellRect(last, 0);
  const int bandY = dbeg.Top + 3;
  const TColor line = ColorToRGB(clBtnShadow);
  for (int c = first; c < last; ++c) {
    const int x = grid->CellRect(c, 0).Right;
    EXPECT_NE(at(x, bandY), line) << "a column line through the merged title at column " << c;
    EXPECT_EQ(at(x, dbeg.Bottom - 2), line) << "the leaves keep their lines, column " << c;
  }
  EXPECT_GT(ink(Rect(dbeg.Left, dbeg.Top, rsum.Right, dbeg.Top + 14)), 20) << "the caption is drawn";

  // The footer row: money green, and the sum the footer text gives drawn in SUM's cell.
  const int footerRow = grid->RowCount() - 1;
  const TRect sumCell = grid->CellRect(5, footerRow);
  EXPECT_EQ(at(sumCell.Left + 2, (sumCell.Top + sumCell.Bottom) / 2), ColorToRGB(clMoneyGreen));
  EXPECT_EQ(at(grid->CellRect(2, footerRow).Left + 5, sumCell.Top + 2), ColorToRGB(clMoneyGreen));
  const AnsiString sum = grid->FooterValueText(0, 5);
  EXPECT_EQ(sum, "1502.5");
  int left = -1, right = -1;
  for (int x = sumCell.Left; x < sumCell.Right; ++x)
    if (ink(Rect(x, sumCell.Top, x + 1, sumCell.Bottom)) > 0) {
      if (left < 0) left = x;
      right = x;
    }
  ASSERT_GE(left, 0) << "no text in the SUM footer";
  grid->Canvas()->Font()->Assign(grid->FooterFont());
  const int width = grid->Canvas()->TextWidth(sum);
  EXPECT_NEAR(right - left + 1, width, 3) << "the text drawn is as wide as the sum in the bold font";
  EXPECT_GT(right, sumCell.Right - 8) << "right-aligned";
}
