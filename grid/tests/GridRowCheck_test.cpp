// The row check boxes on a shown grid: the first column's editor keeps room for the box left of
// its text, a width fitted to the data counts the box, a press on a record's box (in the cell, or in the editor over it) checks the record
// into the selected rows and a second press takes it out, and the cells and the editor show the
// box checked or not.
#include "framework/ui/WinApi.h"
#include "grid/DBGridEhInplaceEdit.h"
#include "grid/tests/GridControlFixture.h"

using namespace gridtest;

namespace {

class RowChecks : public DrivenGridTest {
 protected:
  void MakeChecked(int records) {
    Make(records, {{"FIO", 140}, {"ADDRESS", 140}});
    G->SetShowRowCheckBoxes(true);
    Application->ProcessMessages();
  }
  // The editor on a column of the current record.
  TDBGridInplaceEdit* Edit(int dataCol) {
    G->SetSelectedIndex(dataCol);
    G->ShowEditor();
    Application->ProcessMessages();
    return dynamic_cast<TDBGridInplaceEdit*>(G->InplaceEditor());
  }
  // A point on the check box of a record shown (1 the first row) in the first column.
  TPoint BoxPoint(int record) {
    const TRect r = G->CellRect(G->DataToRawColumn(0), G->TitleOffset() + record - 1);
    return {r.Left + G->RowCheckBoxWidth() - TCustomDBGridEh::RowCheckPressWidth / 2, (r.Top + r.Bottom) / 2};
  }
  bool Checked() { return G->SelectedRows()->CurrentRowSelected(); }
  // Dark pixels of a check mark in the middle of the box drawn for a row in area (its frame
  // left out).
  static int MarkPixels(TBitmap& b, const TRect& area) {
    const int cx = area.Right - TCustomDBGridEh::RowCheckPressWidth / 2, cy = (area.Top + area.Bottom) / 2;
    int n = 0;
    for (int y = cy - 3; y <= cy + 3; ++y)
      for (int x = cx - 3; x <= cx + 3; ++x) {
        const TColor c = ColorToRGB(b.Canvas()->Pixels(x, y));
        n += GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) < 90;
      }
    return n;
  }
};

}  // namespace

TEST_F(RowChecks, TheFirstColumnsEditorStartsItsTextPastTheBox) {
  MakeChecked(3);
  const int plain = Edit(1)->GetEditRect().Left;
  TDBGridInplaceEdit* e = Edit(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetEditRect().Left, plain + G->RowCheckBoxWidth() + 1);
  // A wider box moves the text of the open editor with it; without the boxes no room is kept.
  G->SetRowCheckBoxWidth(30);
  Application->ProcessMessages();
  e = dynamic_cast<TDBGridInplaceEdit*>(G->InplaceEditor());
  EXPECT_EQ(e->GetEditRect().Left, plain + 31);
  G->SetShowRowCheckBoxes(false);
  Application->ProcessMessages();
  e = dynamic_cast<TDBGridInplaceEdit*>(G->InplaceEditor());
  EXPECT_EQ(e->GetEditRect().Left, plain);
}

TEST_F(RowChecks, APressOnARecordsBoxChecksItAndASecondUnchecksIt) {
  MakeChecked(4);
  ClickAt(BoxPoint(3));
  EXPECT_EQ(T.M->RecNo(), 3) << "the pressed record became current";
  EXPECT_TRUE(Checked());
  EXPECT_EQ(G->SelectedRows()->Count(), 1);
  ClickAt(BoxPoint(2));
  EXPECT_EQ(G->SelectedRows()->Count(), 2) << "a press on another box keeps the first";
  // The cells show the checked records' boxes with a mark, the others without.
  G->Invalidate();
  Application->ProcessMessages();
  TGridPicture p(G);
  auto box = [&](int record) {
    const TRect r = G->CellRect(G->DataToRawColumn(0), G->TitleOffset() + record - 1);
    return G->RowCheckRect(r);
  };
  EXPECT_GT(MarkPixels(p.Bitmap, box(2)), 4);
  EXPECT_GT(MarkPixels(p.Bitmap, box(3)), 4);
  EXPECT_EQ(MarkPixels(p.Bitmap, box(1)), 0);
  EXPECT_EQ(MarkPixels(p.Bitmap, box(4)), 0);
  ClickAt(BoxPoint(3));
  EXPECT_EQ(T.M->RecNo(), 3);
  EXPECT_FALSE(Checked());
  EXPECT_EQ(G->SelectedRows()->Count(), 1);

  // A press on the cell's text beside the box only moves there.
  const TRect r = G->CellRect(G->DataToRawColumn(0), G->TitleOffset());
  ClickAt({r.Left + G->RowCheckBoxWidth() + 20, (r.Top + r.Bottom) / 2});
  EXPECT_EQ(T.M->RecNo(), 1);
  EXPECT_FALSE(Checked());
}

TEST_F(RowChecks, APressOnTheBoxInTheEditorTogglesTheRecordAndTheEditorShowsIt) {
  MakeChecked(3);
  TDBGridInplaceEdit* e = Edit(0);
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(e->Visible());
  const AnsiString text = e->Text();
  const TPoint box{G->RowCheckBoxWidth() - TCustomDBGridEh::RowCheckPressWidth / 2, e->ClientHeight() / 2};
  auto picture = [&] {
    TBitmap b;
    b.SetSize(e->Width(), e->Height());
    e->PaintTo(b.Canvas(), 0, 0);
    return MarkPixels(b, G->RowCheckRect(e->ClientRect()));
  };
  EXPECT_EQ(picture(), 0);
  MouseClick(e, box);
  Application->ProcessMessages();
  EXPECT_TRUE(Checked());
  EXPECT_EQ(e->Text(), text) << "the press is not the text's";
  EXPECT_GT(picture(), 4) << "the editor shows the box checked";
  // Left of the press area (a box wider than it) nothing happens.
  G->SetRowCheckBoxWidth(40);
  Application->ProcessMessages();
  e = dynamic_cast<TDBGridInplaceEdit*>(G->InplaceEditor());
  MouseClick(e, {3, e->ClientHeight() / 2});
  Application->ProcessMessages();
  EXPECT_TRUE(Checked());
  MouseClick(e, {40 - 9, e->ClientHeight() / 2});
  Application->ProcessMessages();
  EXPECT_FALSE(Checked());
  // The editor of another column has no box.
  e = Edit(1);
  MouseClick(e, {5, e->ClientHeight() / 2});
  Application->ProcessMessages();
  EXPECT_FALSE(Checked());
}

TEST_F(RowChecks, AWidthFittedToTheDataCountsTheBox) {
  Make(3, {{"FIO", 40}, {"ADDRESS", 40}});
  G->SetOptionsEh(G->OptionsEh() + TDBGridEhOptions{dghOptimizeWidthByData});
  TColumnEh* fio = G->Columns()->Items(0);
  G->OptimizeColsWidth(fio);
  const int plain = fio->Width();
  G->SetShowRowCheckBoxes(true);
  G->OptimizeColsWidth(fio);
  EXPECT_EQ(fio->Width(), plain + G->RowCheckBoxWidth() + 1);
  // Only the first visible column carries the boxes.
  TColumnEh* address = G->Columns()->Items(1);
  G->OptimizeColsWidth(address);
  const int addressWidth = address->Width();
  G->SetShowRowCheckBoxes(false);
  G->OptimizeColsWidth(address);
  EXPECT_EQ(address->Width(), addressWidth);
}
