// A look at a real X server: a grid with editing, multi-select, the filter row and columns fitted
// to its width under multi-line titles, over the in-memory table, driven by clicks and keys and
// grabbed from the screen twice: with a column selected (its title and footer highlighted), and
// with the filter row's editor open over a typed text. CTest runs it under Xvfb
// (grid_editing_screenshot_xvfb); elsewhere it is skipped.
#include <cstdlib>
#include <string>

#include "framework/ui/UiInput.h"
#include "framework/ui/WinApi.h"
#include "grid/tests/GridOnScreenFixture.h"

using namespace gridtest;

namespace {

class EditingGridOnScreen : public GridOnScreen {
 protected:
  TPoint Origin;

  void SetUp() override {
    if (!MakeGrid("Реестр: правка"_a, 30, 30, 640, 320, 6))
      GTEST_SKIP() << "runs under Xvfb as grid_editing_screenshot_xvfb";
    Grid->SetOptions(Grid->Options() + TDBGridOptions{dgMultiSelect});
    Grid->SetUseMultiTitle(true);
    Grid->SetAutoFitColWidths(true);
    AddListColumns(Grid,
                   {{"RNUM", "Номер", 50},
                    {"FIO", "Получатель пособия|ФИО", 160},
                    {"ADDRESS", "Получатель пособия|Адрес", 160},
                    {"SUM", "Выплаты|Сумма всего", 90, true},
                    {"RSUM", "Выплаты|Сверх нормы", 90, true}});
    Grid->SetFooterRowCount(1);
    Grid->SetFooterColor(clMoneyGreen);
    Grid->STFilter()->SetVisible(true);
    Grid->SetDataSource(T.Source);
    Grid->SumList()->SetActive(true);
    ShowForm();
    Pump(300);
  }
  TPoint Middle(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
  // Grabs the form from the screen into Shot; Origin is the grid's place in it.
  void Grab(const char* file) {
    GrabForm(file);
    TRect gridPlace;
    ASSERT_TRUE(GetWindowRect(Grid->Handle(), gridPlace));
    Origin = {gridPlace.Left - Place.Left, gridPlace.Top - Place.Top};
  }
  TColor At(int x, int y) { return ColorToRGB(Shot.Canvas()->Pixels(Origin.X + x, Origin.Y + y)); }
  int Count(const TRect& r, const std::function<bool(TColor)>& pred) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += pred(At(x, y));
    return n;
  }
};

}  // namespace

TEST_F(EditingGridOnScreen, SelectedColumnThenTheFilterEditorOverTypedText) {
  const int fio = Grid->DataToRawColumn(1), sum = Grid->DataToRawColumn(3);
  const int footer = Grid->RowCount() - 1;

  // The columns fill the grid's width.
  const TRect last = Grid->CellRect(Grid->DataToRawColumn(4), Grid->TitleOffset());
  EXPECT_NEAR(last.Right, Grid->ClientWidth(), 2);

  // A click on the lowest pixels of SUM's title selects the column.
  const TRect sumTitle = Grid->CellRect(sum, 0);
  MouseClick(Grid, {Middle(sumTitle).X, sumTitle.Bottom - 3});
  Pump(300);
  ASSERT_EQ(Grid->SelectionType(), gstColumns);
  Grab("grid-editing-columns.png");
  const TRect fioTitle = Grid->CellRect(fio, 0);
  const TColor selectedTitle = At(sumTitle.Left + 4, sumTitle.Bottom - 4);
  EXPECT_EQ(selectedTitle, ColorToRGB(static_cast<TColor>(0x404040))) << "the selected column's title";
  EXPECT_NE(At(fioTitle.Left + 4, fioTitle.Bottom - 4), selectedTitle);
  const TRect sumFooter = Grid->CellRect(sum, footer), fioFooter = Grid->CellRect(fio, footer);
  EXPECT_EQ(At(fioFooter.Left + 3, fioFooter.Top + 3), ColorToRGB(clMoneyGreen));
  EXPECT_NE(At(sumFooter.Left + 3, sumFooter.Top + 3), ColorToRGB(clMoneyGreen)) << "the selected column's footer";
  EXPECT_GT(Count(Rect(sumTitle.Left + 2, sumTitle.Top + 2, sumTitle.Right - 2, sumTitle.Bottom - 2),
                  [](TColor c) { return GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) > 200; }),
            10)
      << "light text on the dark title";

  // A click on FIO's filter cell opens its editor; the typed text shows in blue on the light
  // filter colour.
  const TRect filterCell = Grid->CellRect(fio, Grid->TitleOffset() - 1);
  MouseClick(Grid, Middle(filterCell));
  Pump(200);
  ASSERT_TRUE(Grid->FilterEditMode());
  ASSERT_EQ(Grid->SelectionType(), gstNon) << "the click cleared the column selection";
  for (char c : std::string("Ivan")) KeyClick(static_cast<Word>(std::toupper(c)), {}, std::string(1, c));
  Pump(300);
  ASSERT_EQ(Grid->FilterEdit()->Text(), "Ivan");
  Grab("grid-editing-filter.png");
  const TRect inside = Rect(filterCell.Left + 2, filterCell.Top + 2, filterCell.Right - 2, filterCell.Bottom - 2);
  const TColor light = ColorToRGB(TCustomDBGridEh::LightenColor(Grid->FixedColor(), 8));
  EXPECT_GT(Count(inside, [&](TColor c) { return c == light; }), inside.Width() * inside.Height() / 2)
      << "the editor's colour fills the cell";
  EXPECT_GT(Count(inside,
                  [](TColor c) { return GetBValue(c) > 150 && GetRValue(c) < 120 && GetGValue(c) < 120; }),
            8)
      << "blue text";
  // The other filter cells keep the title colour's look and no text.
  const TRect addressFilter = Grid->CellRect(Grid->DataToRawColumn(2), Grid->TitleOffset() - 1);
  EXPECT_EQ(Count(Rect(addressFilter.Left + 2, addressFilter.Top + 2, addressFilter.Right - 2,
                       addressFilter.Bottom - 2),
                  [](TColor c) { return GetBValue(c) > 150 && GetRValue(c) < 120 && GetGValue(c) < 120; }),
            0);
}
