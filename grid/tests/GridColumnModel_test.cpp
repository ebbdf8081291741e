// The columns of a shown grid as the user rearranges them: a column the grid made from a field
// stays where its title is dragged (its field moves with it), and changes inside a column's
// image list, or the title images, reach the grid.
#include <memory>
#include <string>

#include "framework/ui/ImgList.h"
#include "framework/ui/WinApi.h"
#include "grid/tests/GridControlFixture.h"

using namespace gridtest;

namespace {

// Each test gets a three-field table (A, B, C, five-character strings) with two records and a
// shown 400 by 160 grid with fixed font metrics over it. No columns are added, so the grid starts
// with columns it made from the fields, in field order.
class ColumnModel : public GridTest {
 protected:
  TTable T;
  std::unique_ptr<TShownGrid<TMetricsGrid>> S;
  TMetricsGrid* G = nullptr;
  void SetUp() override {
    GridTest::SetUp();
    for (const char* name : {"A", "B", "C"}) AddField<TStringField>(T.M, name, 5);
    T.M->Open();
    T.Add({{"A", "a1"}, {"B", "b1"}, {"C", "c1"}});
    T.Add({{"A", "a2"}, {"B", "b2"}, {"C", "c2"}});
    T.M->First();
    S = std::make_unique<TShownGrid<TMetricsGrid>>(T.Source, 400, 160);
    G = S->Grid;
    S->Show();
  }
  // The form and its grid are destroyed before the base tear-down runs.
  void TearDown() override {
    S.reset();
    GridTest::TearDown();
  }
  // Concatenates the columns' field names in display order; since every field name is one letter,
  // "CAB" means C, A, B from left to right.
  std::string Order() {
    std::string s;
    for (int i = 0; i < G->Columns()->Count(); ++i) s += G->Columns()->Items(i)->FieldName();
    return s;
  }
  // The centre of a data column's title cell: DataToRawColumn turns the data index into the grid's
  // raw column, and raw row 0 is the title row.
  TPoint TitlePoint(int dataCol) {
    const TRect r = G->CellRect(G->DataToRawColumn(dataCol), 0);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
};

}  // namespace

TEST_F(ColumnModel, AFieldColumnDraggedToAPlaceStaysThere) {
  ASSERT_FALSE(G->Columns()->IsCustomized());
  ASSERT_EQ(Order(), "ABC");
  // Drags C's title onto A's title as a user would: press, a short first move, the move to the
  // target, then release. The messages are flushed before the order is checked.
  const TPoint from = TitlePoint(2), to = TitlePoint(0);
  MouseInput(G, miDown, mbLeft, from, {ssLeft});
  MouseInput(G, miMove, mbLeft, {from.X - 10, from.Y}, {ssLeft});
  MouseInput(G, miMove, mbLeft, to, {ssLeft});
  MouseInput(G, miUp, mbLeft, to);
  Application->ProcessMessages();
  EXPECT_EQ(Order(), "CAB");
  // The dataset field moves with its column, so field C is now first among the fields too.
  EXPECT_EQ(T.F("C")->Index(), 0);
  // A fresh layout must not rebuild the columns back into field order.
  G->LayoutChanged();
  EXPECT_EQ(Order(), "CAB") << "the next layout keeps it";
  // The same from code.
  G->Columns()->Items(2)->SetIndex(1);
  G->LayoutChanged();
  // In "CAB", Items(2) is B; moving it to index 1 gives "CBA", and field B follows it to index 1.
  EXPECT_EQ(Order(), "CBA");
  EXPECT_EQ(T.F("B")->Index(), 1);
}

TEST_F(ColumnModel, AChangeInsideASharedImageListRepaintsBothColumns) {
  TImageList images(nullptr);
  images.SetSize(8, 8);
  TBitmap red;
  // The 16 by 8 bitmap added to an 8 by 8 list gives two images, at 0 and 1, so Replace(1, ...)
  // below has an image to replace.
  red.SetSize(16, 8);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect(Rect(0, 0, 16, 8));
  images.Add(&red, nullptr);
  G->Columns()->Items(0)->SetImageList(&images);
  G->Columns()->Items(2)->SetImageList(&images);
  Application->ProcessMessages();
  int a = 0, c = 0;
  // The handler is set after the first flush, so the paints caused by setting the lists are not
  // counted; columns 0 and 2 are counted apart, to show that both repaint.
  G->OnDrawColumnCell = [&](TObject*, const TRect&, int dataCol, TColumnEh*, TGridDrawState) {
    a += dataCol == 0;
    c += dataCol == 2;
  };
  TBitmap blue;
  blue.SetSize(8, 8);
  blue.Canvas()->Brush()->SetColor(clBlue);
  blue.Canvas()->FillRect(Rect(0, 0, 8, 8));
  images.Replace(1, &blue, nullptr);
  Application->ProcessMessages();
  EXPECT_GT(a, 0);
  EXPECT_GT(c, 0);
  // A column given another list no longer follows the first one.
  TImageList other(nullptr);
  G->Columns()->Items(0)->SetImageList(&other);
  Application->ProcessMessages();
  // Each reset follows a flush, so the repaints caused by SetImageList itself are not counted;
  // only the last Replace is measured, and no column may draw for it.
  a = c = 0;
  images.Replace(0, &blue, nullptr);
  G->Columns()->Items(2)->SetImageList(nullptr);
  Application->ProcessMessages();
  a = c = 0;
  images.Replace(1, &blue, nullptr);
  Application->ProcessMessages();
  EXPECT_EQ(a + c, 0) << "no column follows the list now";
}

TEST_F(ColumnModel, AChangeInsideTheTitleImagesRepaintsTheGrid) {
  TImageList images(nullptr);
  images.SetSize(8, 8);
  TBitmap red;
  red.SetSize(8, 8);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect(Rect(0, 0, 8, 8));
  images.Add(&red, nullptr);
  G->SetTitleImages(&images);
  Application->ProcessMessages();
  int drawn = 0;
  // Every cell drawn counts, because a change in the title images is expected to repaint the grid.
  G->OnDrawColumnCell = [&](TObject*, const TRect&, int, TColumnEh*, TGridDrawState) { ++drawn; };
  images.Replace(0, &red, nullptr);
  Application->ProcessMessages();
  EXPECT_GT(drawn, 0);
  G->SetTitleImages(nullptr);
  Application->ProcessMessages();
  // The counter is reset after the list is unhooked, so only the Replace below is measured.
  drawn = 0;
  images.Replace(0, &red, nullptr);
  Application->ProcessMessages();
  EXPECT_EQ(drawn, 0);
}
