// A look at a real X server: a grid showing row check boxes, its first column's editor open on
// the second record, clicked on the box through the X server (XTest) as an operator clicks, and
// grabbed from the screen after each click (grid-row-check-on.png, grid-row-check-off.png).
// CTest runs it under Xvfb (grid_row_checks_xvfb); elsewhere it is skipped.
#include <cstdlib>
#include <memory>
#include <string>

#include "framework/ui/UiInput.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEhInplaceEdit.h"
#include "grid/tests/GridOnScreenFixture.h"
#ifdef BR_HAVE_XTEST
#include "framework/ui/xinput/XInput.h"
#endif

using namespace gridtest;

namespace {

class RowChecksOnScreen : public GridOnScreen {
 protected:
  void SetUp() override {
#ifndef BR_HAVE_XTEST
    GTEST_SKIP() << "built without XTest";
#endif
    if (!MakeGrid("Отметки"_a, 40, 40, 420, 220, 4)) GTEST_SKIP() << "runs under Xvfb as grid_row_checks_xvfb";
    AddListColumns(Grid, {{"FIO", "ФИО", 160}, {"ADDRESS", "Адрес", 160}});
    Grid->SetShowRowCheckBoxes(true);
    Grid->SetDataSource(T.Source);
    ShowForm();
    T.M->Next();
    Grid->SetSelectedIndex(0);
    Grid->ShowEditor();
    Pump(300);
  }
  TDBGridInplaceEdit* Editor() { return dynamic_cast<TDBGridInplaceEdit*>(Grid->InplaceEditor()); }
  bool Checked() { return Grid->SelectedRows()->CurrentRowSelected(); }
  void Grab(const char* file) { GrabForm(file); }
  // Pixels of a rectangle of the editor's client area that pred accepts.
  int CountInEditor(const TRect& r, bool (*pred)(TColor)) {
    const TPoint origin = Editor()->ClientToScreen(TPoint{0, 0});
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        n += pred(ColorToRGB(Shot.Canvas()->Pixels(origin.X - Place.Left + x, origin.Y - Place.Top + y)));
    return n;
  }
  // The check mark's pixels.
  static bool Dark(TColor c) { return GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) < 90; }
  // The text (or its selection) on the white of the editor.
  static bool Ink(TColor c) { return c != ColorToRGB(clWindow); }
  int DarkInEditor(const TRect& r) { return CountInEditor(r, Dark); }
};

}  // namespace

TEST_F(RowChecksOnScreen, AClickOnTheEditorsBoxChecksTheRecordAndShowsTheMark) {
#ifdef BR_HAVE_XTEST
  TDBGridInplaceEdit* e = Editor();
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(e->Visible());
  ASSERT_EQ(T.M->RecNo(), 2);
  const AnsiString text = e->Text();
  // The box's press area ends where the reserved width ends; its middle is clicked.
  const TPoint box = e->ClientToScreen(
      TPoint{Grid->RowCheckBoxWidth() - TCustomDBGridEh::RowCheckPressWidth / 2, e->ClientHeight() / 2});
  // Inside the box, off its frame: the check mark only.
  const TRect mark = Bounds(Grid->RowCheckBoxWidth() - TCustomDBGridEh::RowCheckPressWidth / 2 - 3,
                            e->ClientHeight() / 2 - 3, 7, 7);
  Grab("grid-row-check-before.png");
  EXPECT_EQ(DarkInEditor(mark), 0) << "an empty box before the click";

  xinput::TXInput input;
  input.Click(box.X, box.Y);
  ASSERT_TRUE(WaitUntil([&] { return Checked(); }, 3000)) << "the click checks the record";
  Pump(200);
  EXPECT_EQ(T.M->RecNo(), 2);
  EXPECT_EQ(Grid->SelectedRows()->Count(), 1);
  ASSERT_TRUE(Editor() && Editor()->Visible());
  EXPECT_EQ(Editor()->Text(), text) << "the text keeps what it held";
  Grab("grid-row-check-on.png");
  EXPECT_GT(DarkInEditor(mark), 4) << "the mark shows in the editor's box, left of the text";
  const TRect edit = Editor()->GetEditRect();
  EXPECT_GE(edit.Left, Grid->RowCheckBoxWidth() + 1) << "the text stands right of the box";
  EXPECT_GT(CountInEditor(Rect(edit.Left, 0, edit.Left + 40, Editor()->ClientHeight()), Ink), 40)
      << "and shows within the editor";

  Pump(400);  // no double click
  input.Click(box.X, box.Y);
  ASSERT_TRUE(WaitUntil([&] { return !Checked(); }, 3000)) << "a second click takes the mark away";
  Pump(200);
  Grab("grid-row-check-off.png");
  EXPECT_EQ(DarkInEditor(mark), 0);
  EXPECT_EQ(Grid->SelectedRows()->Count(), 0);
#endif
}
