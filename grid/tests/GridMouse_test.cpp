// Presses, Shift-clicks and double clicks on a shown grid: extending the selected records with
// Shift, a double click reported once (and not at all when it fits a column's width), the filter
// row, which never starts a column move, a press where the edit buttons stand, which opens the
// editor, and the right edge sizing a first column wider than the grid.
#include <vector>

#include "framework/ui/WinApi.h"
#include "grid/tests/GridControlFixture.h"

using namespace gridtest;

namespace {

class Mouse : public DrivenGridTest {
 protected:
  // The middle of a record's indicator cell.
  TPoint IndicatorPoint(int record) { return CellPoint(0, G->TitleOffset() + record - 1); }
  // The bookmarks' record numbers, in order.
  std::vector<int> SelectedRecords() {
    std::vector<int> records;
    const int current = T.M->RecNo();
    for (int i = 1; i <= T.M->RecordCount(); ++i) {
      T.M->SetRecNo(i);
      if (G->SelectedRows()->CurrentRowSelected()) records.push_back(i);
    }
    T.M->SetRecNo(current);
    return records;
  }
};

}  // namespace

TEST_F(Mouse, ShiftClickExtendsTheSelectedRecordsFromTheAnchor) {
  Make(8, {{"FIO", 100}, {"ADDRESS", 100}, {"SUM", 80}});
  G->SetOptions(G->Options() + TDBGridOptions{dgMultiSelect});
  ClickAt(IndicatorPoint(2));
  EXPECT_EQ(T.M->RecNo(), 2);
  ClickAt(IndicatorPoint(5), {ssShift});
  EXPECT_EQ(T.M->RecNo(), 5);
  EXPECT_EQ(SelectedRecords(), (std::vector<int>{2, 3, 4, 5}));
  // A further Shift-click goes on from there.
  ClickAt(IndicatorPoint(7), {ssShift});
  EXPECT_EQ(T.M->RecNo(), 7);
  EXPECT_EQ(SelectedRecords(), (std::vector<int>{2, 3, 4, 5, 6, 7}));
}

TEST_F(Mouse, ShiftClickOnCellsOfARowSelectGrid) {
  Make(8, {{"FIO", 100}, {"ADDRESS", 100}, {"SUM", 80}});
  G->SetOptions(G->Options() + TDBGridOptions{dgMultiSelect, dgRowSelect});
  ClickAt(RecordPoint(1, 2));
  ClickAt(RecordPoint(1, 5), {ssShift});
  EXPECT_EQ(T.M->RecNo(), 5);
  EXPECT_EQ(SelectedRecords(), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(Shown(), "");
}

TEST_F(Mouse, ADoubleClickIsReportedOnceAndNotWhenItFitsAWidth) {
  Make(3, {{"FIO", 150}, {"ADDRESS", 100}});
  int doubles = 0;
  G->OnDblClick = [&](TObject*) { ++doubles; };
  MouseDoubleClick(G, RecordPoint(1, 2));
  Application->ProcessMessages();
  EXPECT_EQ(doubles, 1);

  // On the border right of FIO's title the width is fitted to the text, and nothing is reported.
  G->SetOptionsEh(G->OptionsEh() + TDBGridEhOptions{dghDblClickOptimizeColWidth});
  const TRect title = G->CellRect(G->DataToRawColumn(0), 0);
  MouseDoubleClick(G, {title.Right - 1, (title.Top + title.Bottom) / 2});
  Application->ProcessMessages();
  EXPECT_LT(G->Columns()->Items(0)->Width(), 150);
  EXPECT_EQ(doubles, 1);
}

TEST_F(Mouse, APressOnTheFilterRowMovesNoColumn) {
  Make(3, {{"FIO", 100}, {"ADDRESS", 100}, {"SUM", 80}});
  G->STFilter()->SetVisible(true);
  Application->ProcessMessages();
  ASSERT_TRUE(G->IsFilterRow(G->TitleOffset() - 1));
  const TPoint fio = CellPoint(G->DataToRawColumn(0), G->TitleOffset() - 1);
  const TPoint sum = CellPoint(G->DataToRawColumn(2), G->TitleOffset() - 1);
  MouseInput(G, miDown, mbLeft, fio, {ssLeft});
  MouseInput(G, miMove, mbLeft, {fio.X + 20, fio.Y}, {ssLeft});
  MouseInput(G, miMove, mbLeft, sum, {ssLeft});
  MouseInput(G, miUp, mbLeft, sum);
  Application->ProcessMessages();
  EXPECT_EQ(G->Columns()->Items(0)->FieldName(), "FIO");
  EXPECT_EQ(G->Columns()->Items(2)->FieldName(), "SUM");
  EXPECT_NE(G->GridState(), gsColMoving);
}

TEST_F(Mouse, APressWhereTheEditButtonsWillStandOpensTheEditor) {
  Make(3, {{"FIO", 150}, {"ADDRESS", 100}});
  TColumnEh* fio = G->Columns()->Items(0);
  fio->SetButtonStyle(cbsEllipsis);
  ASSERT_FALSE(fio->AlwaysShowEditButton());
  const TRect cell = G->CellRect(G->DataToRawColumn(0), G->TitleOffset() + 1);
  // Left of the strip a press on another record only makes it current.
  ClickAt({cell.Left + 10, (cell.Top + cell.Bottom) / 2});
  EXPECT_FALSE(G->EditorMode());
  const TRect next = G->CellRect(G->DataToRawColumn(0), G->TitleOffset() + 2);
  ClickAt({next.Right - fio->EditButtonsWidth() / 2, (next.Top + next.Bottom) / 2});
  EXPECT_EQ(T.M->RecNo(), 3);
  EXPECT_TRUE(G->EditorMode());
}

TEST_F(Mouse, TheRightEdgeSizesAFirstColumnWiderThanTheGrid) {
  Make(3, {{"FIO", 700}, {"ADDRESS", 100}}, 400, 200);
  TColumnEh* fio = G->Columns()->Items(0);
  ASSERT_GT(G->CellRect(G->DataToRawColumn(0), 0).Right, G->ClientWidth() - 1);
  const int y = G->CellRect(G->DataToRawColumn(0), 0).Top + 4;
  const int x = G->ClientWidth() - 2;
  MouseInput(G, miDown, mbLeft, {x, y}, {ssLeft});
  MouseInput(G, miMove, mbLeft, {x - 60, y}, {ssLeft});
  MouseInput(G, miUp, mbLeft, {x - 60, y});
  Application->ProcessMessages();
  EXPECT_EQ(fio->Width(), 640);
  EXPECT_EQ(G->Columns()->Items(1)->Width(), 100);
}
