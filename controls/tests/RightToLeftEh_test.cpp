// The data-aware controls reading from right to left: the edit's window made again when its
// field asks for the other side, its extended styles and where a focused edit shows its text,
// and the check box's answer to the controls-alignment query and its caption's side.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "controls/DBCheckBoxEh.h"
#include "controls/tests/ControlsFixture.h"
#include "framework/base/Text.h"
#include "framework/ui/WinApi.h"

namespace {

// An edit that counts the windows made for it.
struct TCountingEdit : TDBEditEh {
  using TDBEditEh::TDBEditEh;
  int Windows = 0;
  void CreateWnd() override {
    ++Windows;
    TDBEditEh::CreateWnd();
  }
};

bool Dark(TColor c) { return GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100; }

// The leftmost and rightmost columns of dark pixels the control paints, Margin pixels in from its
// edges (an edit's frame left out).
std::pair<int, int> InkColumns(TWinControl* c, int Margin = 3) {
  TBitmap bmp;
  bmp.SetSize(c->Width(), c->Height());
  c->Invalidate();
  c->PaintTo(bmp.Canvas(), 0, 0);
  int left = c->Width(), right = -1;
  for (int y = Margin; y < c->Height() - Margin; ++y)
    for (int x = Margin; x < c->Width() - Margin; ++x)
      if (Dark(bmp.Canvas()->Pixels(x, y))) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  return {left, right};
}

class RightToLeft : public ctrltest::TFormTest {
 protected:
  TCountingEdit* NewEdit(int top, TBiDiMode mode) {
    auto* e = new TCountingEdit(Form);
    e->SetParent(Form);
    e->SetBounds(10, top, 200, 21);
    e->SetBiDiMode(mode);
    Application->ProcessMessages();
    e->HandleNeeded();
    return e;
  }
  unsigned ExStyle(TWinControl* c) { return static_cast<unsigned>(GetWindowLong(c->Handle(), GWL_EXSTYLE)); }
};

}  // namespace

TEST_F(RightToLeft, BindingToAFieldThatAsksForTheOtherSideMakesTheWindowAgainOnce) {
  Table->Add("abc");
  TCountingEdit* e = NewEdit(10, bdRightToLeft);
  EXPECT_TRUE(e->WindowRightToLeftAlignment()) << "no field: a text, mirrored";
  const int before = e->Windows;
  // A number keeps to the right: the mirrored window is made again, once.
  Bind(e, "N");
  Application->ProcessMessages();
  EXPECT_EQ(e->Windows, before + 1);
  EXPECT_FALSE(e->WindowRightToLeftAlignment());
  EXPECT_TRUE(ExStyle(e) & WS_EX_RIGHT) << "a number keeps to the right edge, unmirrored";
  // Another number asks for the same side: nothing to make.
  e->SetDataField("K");
  Application->ProcessMessages();
  EXPECT_EQ(e->Windows, before + 1);
  // A text asks for the mirrored side again.
  e->SetDataField("A");
  Application->ProcessMessages();
  EXPECT_EQ(e->Windows, before + 2);
  EXPECT_TRUE(e->WindowRightToLeftAlignment());

  // Reading from left to right, no field makes the window again.
  TCountingEdit* ltr = NewEdit(40, bdLeftToRight);
  const int ltrBefore = ltr->Windows;
  Bind(ltr, "N");
  ltr->SetDataField("A");
  Application->ProcessMessages();
  EXPECT_EQ(ltr->Windows, ltrBefore);
}

TEST_F(RightToLeft, AFocusedRightToLeftEditShowsItsLeftAlignedTextAgainstTheRightEdge) {
  Table->Add("abc");
  TCountingEdit* ltr = NewEdit(10, bdLeftToRight);
  TCountingEdit* rtl = NewEdit(40, bdRightToLeft);
  Bind(ltr, "A");
  Bind(rtl, "A");
  Focus(rtl);
  ASSERT_EQ(rtl->Alignment(), taLeftJustify);
  EXPECT_EQ(ExStyle(rtl) & (WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR | WS_EX_RIGHT),
            WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR | WS_EX_RIGHT);
  EXPECT_EQ(ExStyle(ltr) & (WS_EX_RTLREADING | WS_EX_RIGHT), 0u);
  EXPECT_GT(InkColumns(rtl).first, rtl->Width() * 2 / 3);
  EXPECT_LT(InkColumns(ltr).second, ltr->Width() / 3);
  // Unfocused it still shows the text at the right: the window keeps to the reading side.
  Focus(Other);
  EXPECT_GT(InkColumns(rtl).first, rtl->Width() * 2 / 3);
}

TEST_F(RightToLeft, TheCheckBoxAnswersTheSideItsCaptionStandsOn) {
  auto* c = new TDBCheckBoxEh(Form);
  c->SetParent(Form);
  c->SetBounds(10, 10, 150, 17);
  c->SetCaption("Выплачено"_a);
  EXPECT_EQ(c->GetControlsAlignment(), taRightJustify);
  const auto ltrInk = InkColumns(c, 0);
  c->SetBiDiMode(bdRightToLeft);
  EXPECT_EQ(c->GetControlsAlignment(), taLeftJustify);
  // The caption stands left of the box: the box at the right edge.
  const auto rtlInk = InkColumns(c, 0);
  EXPECT_LT(ltrInk.first, 5) << "the box at the left";
  EXPECT_GT(rtlInk.second, c->Width() - 5) << "the box at the right";
  c->SetAlignment(taLeftJustify);
  EXPECT_EQ(c->GetControlsAlignment(), taRightJustify);
  EXPECT_LT(InkColumns(c, 0).first, 5);
  c->SetBiDiMode(bdLeftToRight);
  EXPECT_EQ(c->GetControlsAlignment(), taRightJustify) << "left to right it always answers the right";
}
