// Themed painting of the button painter: with the themes switched on, faces and check boxes are
// the platform style's parts (hot, pressed and disabled looks of their own); switched off, the
// classic faces come back, the cache of painted faces emptied on each switch.
#include <gtest/gtest.h>

#include <memory>

#include "controls/ToolCtrlsEh.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Themes.h"

namespace {

class ThemedFaces : public ::testing::Test {
 protected:
  void SetUp() override { Application->Initialize(); }
  void TearDown() override { ThemeServices()->SetThemesEnabled(false); }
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

TEST_F(ThemedFaces, AThemedFlatEllipsisLooksHotUnderTheMouseAndTheCheckBoxIsTheThemes) {
  ASSERT_TRUE(ThemeServices()->ThemesAvailable());
  auto classicBox = Face(bfsCheckBoxEh, false, false, true, 0, cbChecked);
  auto classicNormal = Face(bfsEllipsisEh, true, false);
  auto classicHot = Face(bfsEllipsisEh, true, true);

  ThemeServices()->SetThemesEnabled(true);
  ASSERT_TRUE(ThemeServices()->ThemesEnabled());
  auto normal = Face(bfsEllipsisEh, true, false);
  auto hot = Face(bfsEllipsisEh, true, true);
  auto pressed = Face(bfsEllipsisEh, true, true, true, 1);
  auto disabled = Face(bfsEllipsisEh, true, false, false);
  EXPECT_GT(Differing(normal.get(), hot.get()), 20) << "hot shows the tool-bar button's panel";
  EXPECT_GT(Differing(hot.get(), pressed.get()), 10);
  EXPECT_GT(Differing(normal.get(), disabled.get()), 0) << "greyed dots";
  EXPECT_GT(Differing(classicHot.get(), hot.get()), 20) << "not the classic face";
  auto themedBox = Face(bfsCheckBoxEh, false, false, true, 0, cbChecked);
  auto themedUnchecked = Face(bfsCheckBoxEh, false, false, true, 0, cbUnchecked);
  auto themedGrayed = Face(bfsCheckBoxEh, false, false, true, 0, cbGrayed);
  EXPECT_GT(Differing(classicBox.get(), themedBox.get()), 10) << "the theme's check box";
  EXPECT_GT(Differing(themedBox.get(), themedUnchecked.get()), 5);
  EXPECT_GT(Differing(themedBox.get(), themedGrayed.get()), 5);

  // The theme's drop-down and spin parts, a pressed look of their own.
  auto drop = Face(bfsDropDownEh, false, false);
  auto dropPressed = Face(bfsDropDownEh, false, false, true, 1);
  EXPECT_GT(Differing(drop.get(), dropPressed.get()), 10);
  auto upDown = Face(bfsUpDownEh, false, false);
  EXPECT_GT(Differing(upDown.get(), drop.get()), 5) << "two arrows, not one";

  // Switched off, the classic faces again (the cache forgot the themed ones).
  ThemeServices()->SetThemesEnabled(false);
  EXPECT_EQ(Differing(Face(bfsEllipsisEh, true, false).get(), classicNormal.get()), 0);
  EXPECT_EQ(Differing(Face(bfsCheckBoxEh, false, false, true, 0, cbChecked).get(), classicBox.get()), 0);
}

TEST_F(ThemedFaces, ThemesAreOffUntilSwitchedOnAndTheClassicBoxIsDrawn) {
  EXPECT_FALSE(ThemeServices()->ThemesEnabled());
  // The classic box: a sunken edge (shadow colour at the top-left) around a window-coloured inside.
  auto box = Face(bfsCheckBoxEh, false, false, true, 0, cbUnchecked);
  EXPECT_EQ(box->Canvas()->Pixels(0, 0), ColorToRGB(clBtnShadow));
  EXPECT_EQ(box->Canvas()->Pixels(6, 6), ColorToRGB(clWindow));
}
