// The looks of the button painter's faces: this platform reports no visual-style themes, so a
// face shows its states in the classic way (a raised edge under the mouse, a sunken one pressed,
// greyed marks disabled), and the check box is the classic sunken box.
#include <gtest/gtest.h>

#include <memory>

#include "controls/ToolCtrlsEh.h"
#include "framework/ui/Forms.h"

namespace {

class FaceLooks : public ::testing::Test {
 protected:
  void SetUp() override { Application->Initialize(); }
  // A 17 x 21 face (or a 13 x 13 check box) on a white bitmap, through the cache as the edits paint it.
  static std::unique_ptr<TBitmap> Face(TButtonFaceStyleEh style, bool flat, bool active, bool enabled = true,
                                       int down = 0, TCheckBoxState check = cbUnchecked) {
    const int w = style == bfsCheckBoxEh ? 13 : 17, h = style == bfsCheckBoxEh ? 13 : 21;
    auto bmp = std::make_unique<TBitmap>(w, h);
    bmp->Canvas()->Brush()->SetColor(clWhite);
    bmp->Canvas()->FillRect(Rect(0, 0, w, h));
    PaintButtonEh(bmp->Canvas()->Handle(), Rect(0, 0, w, h), clWindow, check, enabled, active, flat, down,
                  style);
    return bmp;
  }
  static int Differing(TBitmap* a, TBitmap* b) {
    int n = 0;
    for (int y = 0; y < a->Height(); ++y)
      for (int x = 0; x < a->Width(); ++x) n += a->Canvas()->Pixels(x, y) != b->Canvas()->Pixels(x, y);
    return n;
  }
};

}  // namespace

TEST_F(FaceLooks, AFlatEllipsisShowsItsStatesAndEachCheckStateItsBox) {
  auto normal = Face(bfsEllipsisEh, true, false);
  auto hot = Face(bfsEllipsisEh, true, true);
  auto pressed = Face(bfsEllipsisEh, true, true, true, 1);
  auto disabled = Face(bfsEllipsisEh, true, false, false);
  EXPECT_GT(Differing(normal.get(), hot.get()), 20) << "a raised edge under the mouse";
  EXPECT_GT(Differing(hot.get(), pressed.get()), 10) << "sunken and the dots moved";
  EXPECT_GT(Differing(normal.get(), disabled.get()), 0) << "greyed dots";
  auto checked = Face(bfsCheckBoxEh, false, false, true, 0, cbChecked);
  auto unchecked = Face(bfsCheckBoxEh, false, false, true, 0, cbUnchecked);
  auto grayed = Face(bfsCheckBoxEh, false, false, true, 0, cbGrayed);
  EXPECT_GT(Differing(checked.get(), unchecked.get()), 5);
  EXPECT_GT(Differing(checked.get(), grayed.get()), 5);
  auto drop = Face(bfsDropDownEh, false, false);
  auto dropPressed = Face(bfsDropDownEh, false, false, true, 1);
  EXPECT_GT(Differing(drop.get(), dropPressed.get()), 10);
  auto upDown = Face(bfsUpDownEh, false, false);
  EXPECT_GT(Differing(upDown.get(), drop.get()), 5) << "two arrows, not one";
}

TEST_F(FaceLooks, TheClassicBoxIsDrawn) {
  // The classic box: a sunken edge (shadow colour at the top-left) around a window-coloured inside.
  auto box = Face(bfsCheckBoxEh, false, false, true, 0, cbUnchecked);
  EXPECT_EQ(box->Canvas()->Pixels(0, 0), ColorToRGB(clBtnShadow));
  EXPECT_EQ(box->Canvas()->Pixels(6, 6), ColorToRGB(clWindow));
}
