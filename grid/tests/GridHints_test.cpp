// Hints over the grid's cells: a cell's whole text where it does not fit, from the record of the
// row under the pointer; a title's own hint; none where the text fits or the column has no tips.
#include "framework/ui/UiInput.h"
#include "grid/tests/GridControlFixture.h"

using namespace gridtest;

namespace {

class Hints : public ShownRegisterGridTest {
 protected:
  void SetUp() override {
    ShownRegisterGridTest::SetUp();
    T.Fill(3);
    MakeGrid(500, 200);
    AddColumns(G, {{"FIO", 40}, {"RNUM", 200}, {"SUM", 30}});
    SetRegisterFooter(G);
    G->Columns()->Items(2)->Footer()->SetValueType(fvtSum);
    G->SumList()->SetActive(true);
    for (int i = 0; i < 3; ++i) G->Columns()->Items(i)->SetToolTips(true);
    S->Show();
  }
  // Asks the grid what hint it shows with the pointer in the middle of data column col, raw row;
  // shown: the grid let the hint show.
  THintInfo Ask(int col, int row, bool& shown) {
    const TRect r = G->CellRect(G->DataToRawColumn(col), row);
    THintInfo info;
    info.HintControl = G;
    info.CursorPos = TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    shown = G->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0 && !info.HintStr.empty();
    return info;
  }
};

}  // namespace

TEST_F(Hints, ACutTextShowsWholeFromItsOwnRowAndTheCurrentRecordStays) {
  T.M->First();
  bool shown = false;
  THintInfo info = Ask(0, 2, shown);  // the second record's FIO in a 40-pixel column
  EXPECT_TRUE(shown);
  EXPECT_EQ(info.HintStr, Utf8ToAnsi("Петров 2"));
  EXPECT_EQ(T.F("FIO")->AsString(), Utf8ToAnsi("Иванов 1")) << "the hint reads its row without moving";
  const TRect cell = G->CellRect(G->DataToRawColumn(0), 2);
  EXPECT_TRUE(info.CursorRect.Left == cell.Left && info.CursorRect.Top == cell.Top)
      << "the hint stays while the pointer is in the cell";
  EXPECT_EQ(info.HintPos.X, G->ClientToScreen(TPoint{cell.Left - 1, 0}).X) << "over the cell's text";

  Ask(1, 1, shown);  // "2" in a 200-pixel column fits
  EXPECT_FALSE(shown);

  G->Columns()->Items(0)->SetToolTips(false);
  Ask(0, 2, shown);
  EXPECT_FALSE(shown) << "a column without tips shows none";
}

TEST_F(Hints, TitlesAndFootersHintAsTheirOwnersSay) {
  G->Columns()->Items(1)->Title()->SetHint(Utf8ToAnsi("Номер|Номер реестра"));
  bool shown = false;
  THintInfo info = Ask(1, 0, shown);
  EXPECT_TRUE(shown);
  EXPECT_EQ(info.HintStr, Utf8ToAnsi("Номер")) << "a title's hint shows its short part";

  // The footer row stands below the records; the sum of 100.5 + 200.5 + 300.5 is cut at 30 pixels.
  const int footerRow = G->RowCount() - 1;
  info = Ask(2, footerRow, shown);
  EXPECT_TRUE(shown);
  EXPECT_NE(info.HintStr.find("601.5"), AnsiString::npos) << info.HintStr;

  KeyDownInput(VK_CONTROL);
  Ask(0, 2, shown);
  KeyUpInput(VK_CONTROL);
  EXPECT_FALSE(shown) << "no cell hints while Ctrl is held";
  Ask(0, 2, shown);
  EXPECT_TRUE(shown);
}
