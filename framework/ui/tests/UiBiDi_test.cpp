// Right-to-left reading: the mode passing from parents to children, the extended styles and
// layout direction of the windows, and an edit's mirrored alignment as it shows its text.
#include <QImage>
#include <QLineEdit>

#include "framework/ui/ExtCtrls.h"
#include "framework/ui/StdCtrls.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

class BiDi : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    form = MakeForm(400, 300);
  }
  TEdit* AddEdit(TWinControl* parent, int top, TAlignment alignment = taLeftJustify) {
    auto* e = new TEdit(form);
    e->SetParent(parent);
    e->SetBounds(10, top, 200, 24);
    e->SetAlignment(alignment);
    e->SetText("abc");
    return e;
  }
  static unsigned ExStyle(TWinControl* c) {
    return static_cast<unsigned>(GetWindowLong(c->Handle(), GWL_EXSTYLE));
  }
  // The leftmost and rightmost columns of dark (text) pixels the edit's window paints.
  static std::pair<int, int> InkColumns(TWinControl* c) {
    const QImage image = uitest::WidgetOf(c)->grab().toImage();
    int left = image.width(), right = -1;
    for (int y = 3; y < image.height() - 3; ++y)
      for (int x = 3; x < image.width() - 3; ++x)
        if (qGray(image.pixel(x, y)) < 100) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    return {left, right};
  }
  TForm* form = nullptr;
};

}  // namespace

TEST_F(BiDi, ChildrenFollowTheParentsReadingOrderUntilTheyHaveTheirOwn) {
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetBounds(0, 0, 300, 200);
  TEdit* inner = AddEdit(panel, 10);
  TEdit* own = AddEdit(panel, 50);
  own->SetBiDiMode(bdLeftToRight);
  EXPECT_FALSE(own->ParentBiDiMode());
  form->Show();
  uitest::Process();
  form->SetBiDiMode(bdRightToLeft);
  uitest::Process();
  EXPECT_EQ(panel->BiDiMode(), bdRightToLeft);
  EXPECT_EQ(inner->BiDiMode(), bdRightToLeft);
  EXPECT_EQ(own->BiDiMode(), bdLeftToRight);
  EXPECT_EQ(ExStyle(inner) & (WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR),
            WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR);
  EXPECT_EQ(uitest::WidgetOf(inner)->layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(ExStyle(own) & WS_EX_RTLREADING, 0u);
  EXPECT_EQ(uitest::WidgetOf(own)->layoutDirection(), Qt::LeftToRight) << "not inherited from the parent";

  // A control made later, and one that takes its parent's mode back, follow too.
  TEdit* later = AddEdit(panel, 90);
  EXPECT_EQ(later->BiDiMode(), bdRightToLeft);
  own->SetParentBiDiMode(true);
  EXPECT_EQ(own->BiDiMode(), bdRightToLeft);

  // Reading only: right-to-left text, the alignment and the scroll bar stay.
  panel->SetBiDiMode(bdRightToLeftReadingOnly);
  uitest::Process();
  EXPECT_TRUE(inner->UseRightToLeftReading());
  EXPECT_FALSE(inner->UseRightToLeftAlignment());
  EXPECT_EQ(ExStyle(inner) & (WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR | WS_EX_RIGHT), WS_EX_RTLREADING);
}

TEST_F(BiDi, AnEditWithMirroredAlignmentShowsItsLeftAlignedTextAtTheRightEdge) {
  TEdit* ltr = AddEdit(form, 10);
  TEdit* rtl = AddEdit(form, 50);
  TEdit* rtlRight = AddEdit(form, 90, taRightJustify);
  TEdit* noAlign = AddEdit(form, 130);
  rtl->SetBiDiMode(bdRightToLeft);
  rtlRight->SetBiDiMode(bdRightToLeft);
  noAlign->SetBiDiMode(bdRightToLeftNoAlign);
  form->Show();
  rtl->SetFocus();
  uitest::Process();
  EXPECT_TRUE(ExStyle(rtl) & WS_EX_RIGHT);
  EXPECT_FALSE(ExStyle(rtlRight) & WS_EX_RIGHT);

  const int width = uitest::WidgetOf(ltr)->width();
  EXPECT_LT(InkColumns(ltr).second, width / 3) << "left to right: at the left";
  EXPECT_GT(InkColumns(rtl).first, width * 2 / 3) << "mirrored: the left-aligned text at the right";
  EXPECT_LT(InkColumns(rtlRight).second, width / 3) << "mirrored: the right-aligned text at the left";
  EXPECT_LT(InkColumns(noAlign).second, width / 3) << "reading alone keeps the alignment";

  // Changing the alignment of a shown edit mirrors too.
  rtl->SetAlignment(taRightJustify);
  uitest::Process();
  EXPECT_LT(InkColumns(rtl).second, width / 3);
}

TEST_F(BiDi, ChangedExtendedStylesReachTheWindowAtOnce) {
  TEdit* e = AddEdit(form, 10);
  form->Show();
  uitest::Process();
  EXPECT_EQ(e->GetControlsAlignment(), taLeftJustify);
  const long old =
      SetWindowLong(e->Handle(), GWL_EXSTYLE, static_cast<long>(ExStyle(e) | WS_EX_RTLREADING | WS_EX_RIGHT));
  EXPECT_EQ(old & WS_EX_RTLREADING, 0);
  uitest::Process();
  EXPECT_EQ(uitest::WidgetOf(e)->layoutDirection(), Qt::RightToLeft);
  EXPECT_GT(InkColumns(e).first, uitest::WidgetOf(e)->width() * 2 / 3);
}

TEST_F(BiDi, RightToLeftReadingPutsAClosingStopBeforeTheWord) {
  TEdit* ltr = AddEdit(form, 10);
  TEdit* rtl = AddEdit(form, 50);
  rtl->SetBiDiMode(bdRightToLeft);
  ltr->SetText("abc.");
  rtl->SetText("abc.");
  form->Show();
  uitest::Process();
  // The dark rows of one column of what the edit paints.
  auto rowsAt = [](TWinControl* c, int x) {
    const QImage image = uitest::WidgetOf(c)->grab().toImage();
    int rows = 0;
    for (int y = 3; y < image.height() - 3; ++y) rows += qGray(image.pixel(x, y)) < 100;
    return rows;
  };
  // Left to right the stop ends the line; right to left it starts it, at the left of the word.
  const auto l = InkColumns(ltr), r = InkColumns(rtl);
  EXPECT_LE(rowsAt(ltr, l.second), 3) << "the stop at the right end";
  EXPECT_GT(rowsAt(ltr, l.first), 3);
  EXPECT_LE(rowsAt(rtl, r.first), 3) << "the stop at the left end";
  // The stop stands apart: a blank column, then the word.
  int x = r.first;
  while (x < r.second && rowsAt(rtl, x) > 0) ++x;
  EXPECT_LT(x - r.first, 4);
  while (x < r.second && rowsAt(rtl, x) == 0) ++x;
  EXPECT_GT(r.second - x, 10) << "the word after it";
}
