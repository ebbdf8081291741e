// The grid's painting, read back by pixels from a picture of the grid taken without a screen.
#include <cstdlib>

#include "grid/tests/GridControlFixture.h"

using namespace gridtest;

namespace {

// The allowance register's list: columns with two- and three-level titles, one footer row.
void SetUpRegisterGrid(TDBGridEh* g) {
  g->SetFlat(true);
  g->SetOptions({dgTitles, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgCancelOnExit});
  g->SetOptionsEh({dghFixed3D, dghHighlightFocus, dghClearSelection, dghRowHighlight, dghDialogFind});
  g->SetAllowedOperations({});
  g->SetUseMultiTitle(true);
  g->SetVTitleMargin(2);
  struct C {
    const char* field;
    const char* title;
    int width;
  } cols[] = {{"RNUM", "Номер реестра", 53},
              {"FIO", "Получатель пособия|ФИО", 160},
              {"DBEG", "Выплаты|Период|с", 72},
              {"DEND", "Выплаты|Период|по", 69},
              {"RCOEF", "Выплаты|Р. Коэфф.", 43},
              {"SUM", "Выплаты|Сумма|всего", 88},
              {"RSUM", "Выплаты|Сумма| в т.ч. сверх уст. норм", 83}};
  for (const C& c : cols) {
    TColumnEh* column = g->Columns()->Add();
    column->SetFieldName(c.field);
    column->Title()->SetCaption(Utf8ToAnsi(c.title));
    column->SetWidth(c.width);
  }
  g->SetFooterRowCount(1);
  g->SetFooterColor(clMoneyGreen);
  TFont bold;
  bold.Assign(g->Font());
  bold.SetStyle({fsBold});
  g->SetFooterFont(&bold);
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
  if (const char* out = std::getenv("BR_GRID_PICTURE")) p.Save(out);
  EXPECT_GT(p.Dark(Rect(0, 0, 640, 40)), 50);
}
