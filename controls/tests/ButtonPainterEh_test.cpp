// The button painter: its geometry, its cache of painted faces (with a painter that counts), and
// the sizes it works out.
#include <gtest/gtest.h>

#include <vector>

#include "controls/ToolCtrlsEh.h"
#include "framework/ui/Forms.h"

namespace {

// Counts the faces the cache paints and remembers their keys while it lives.
class TCountingPainter {
 public:
  TCountingPainter() : FSaved(ButtonsBitmapCache()->Painter) {
    ClearButtonsBitmapCache();
    ButtonsBitmapCache()->Painter = [this](TCanvas* canvas, const TButtonFaceKeyEh& key) {
      Keys.push_back(key);
      FSaved(canvas, key);
    };
  }
  ~TCountingPainter() {
    ButtonsBitmapCache()->Painter = FSaved;
    ClearButtonsBitmapCache();
  }
  std::vector<TButtonFaceKeyEh> Keys;

 private:
  TButtonFacePainterEh FSaved;
};

class ButtonPainter : public ::testing::Test {
 protected:
  void SetUp() override { Application->Initialize(); }
};

}  // namespace

TEST_F(ButtonPainter, CheckBoxRectangleFollowsAlignmentAndLayoutOnlyWhereThereIsRoom) {
  const int w = DefaultCheckBoxWidth(), h = DefaultCheckBoxHeight();
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  // A tall, wide rectangle: the box's bottom on the rectangle's bottom, its right on the right.
  EXPECT_EQ(AdjustCheckBoxRectEh(Rect(10, 20, 110, 120), taRightJustify, tlBottom),
            Rect(110 - w, 120 - h, 110, 120));
  EXPECT_EQ(AdjustCheckBoxRectEh(Rect(0, 0, 41, 41), taCenter, tlCenter),
            Bounds(20 - w / 2, 20 - h / 2, w, h));
  // Smaller than the box: the box shrinks to it and stays where it is.
  EXPECT_EQ(AdjustCheckBoxRectEh(Rect(5, 5, 10, 9), taRightJustify, tlBottom), Rect(5, 5, 10, 9));
}

TEST_F(ButtonPainter, WidthsOfFlatAndWideButtons) {
  // Half-way values go to the even neighbour.
  EXPECT_EQ(WidenButtonWidthEh(11, true), 16);
  EXPECT_EQ(WidenButtonWidthEh(9, true), 14);
  EXPECT_EQ(WidenButtonWidthEh(9, false), 9);
  // Two thirds of the text height, made odd, never wider than the scroll bar.
  EXPECT_EQ(DefaultFlatButtonWidthEh(13, 17), 9);
  EXPECT_EQ(DefaultFlatButtonWidthEh(15, 17), 11);
  EXPECT_EQ(DefaultFlatButtonWidthEh(30, 17), 17);
  EXPECT_EQ(DefaultFlatButtonWidthEh(30, 16), 16);  // capped: even
  for (int tm = 6; tm < 40; ++tm) {
    const int w = DefaultFlatButtonWidthEh(tm, 16);
    EXPECT_LE(w, 16);
    if (w < 16) {
      EXPECT_EQ(w % 2, 1) << tm;
    }
  }
  EXPECT_EQ(FlatButtonWidth(), DefaultFlatButtonWidthEh());
}

TEST_F(ButtonPainter, UpDownHalvesAndTheLineBetweenThem) {
  TRect upper, lower, line;
  UpDownHalvesEh(Rect(0, 0, 16, 17), false, upper, lower, line);
  EXPECT_EQ(upper, Rect(0, 0, 16, 8));
  EXPECT_EQ(lower, Rect(0, 9, 16, 17));
  EXPECT_EQ(line, Rect(0, 8, 16, 9));
  UpDownHalvesEh(Rect(0, 0, 16, 16), false, upper, lower, line);
  EXPECT_TRUE(IsRectEmpty(line));
  // A flat, inactive button: each half inside the frame.
  UpDownHalvesEh(Rect(0, 0, 16, 16), true, upper, lower, line);
  EXPECT_EQ(upper, Rect(1, 1, 15, 7));
  EXPECT_EQ(lower, Rect(1, 9, 15, 15));
  EXPECT_EQ(line, Rect(1, 7, 15, 9));
}

TEST_F(ButtonPainter, AnUpDownFaceIsPaintedAsTwoCachedHalvesWithTheSurroundingColourBetween) {
  TCountingPainter counting;
  TBitmap target(16, 17);
  PaintButtonEh(target.Canvas()->Handle(), Rect(0, 0, 16, 17), clRed, cbUnchecked, true, false, false, 2,
                bfsUpDownEh);
  ASSERT_EQ(counting.Keys.size(), 2u);
  EXPECT_EQ(int{counting.Keys[0].Height}, 8);
  EXPECT_EQ(counting.Keys[0].BottomHalf, 0);
  EXPECT_EQ(counting.Keys[0].Pressed, 0);
  EXPECT_EQ(int{counting.Keys[1].Height}, 8);
  EXPECT_EQ(counting.Keys[1].BottomHalf, 1);
  EXPECT_EQ(counting.Keys[1].Pressed, 1);  // DownButton 2: the lower half
  for (int x = 0; x < 16; ++x) EXPECT_EQ(target.Canvas()->Pixels(x, 8), clRed) << x;
  EXPECT_NE(target.Canvas()->Pixels(8, 3), clRed);
}

TEST_F(ButtonPainter, TheCacheKeepsOneBitmapPerLook) {
  TCountingPainter counting;
  TBitmap target(40, 40);
  HDC dc = target.Canvas()->Handle();
  PaintButtonEh(dc, Rect(0, 0, 16, 20), clBtnFace, cbUnchecked, true, false, false, 0, bfsEllipsisEh);
  PaintButtonEh(dc, Rect(20, 0, 36, 20), clBtnFace, cbUnchecked, true, false, false, 0, bfsEllipsisEh);
  EXPECT_EQ(counting.Keys.size(), 1u);
  EXPECT_EQ(ButtonsBitmapCache()->Count(), 1);
  // Both paints of the same face look alike.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(target.Canvas()->Pixels(x, y), target.Canvas()->Pixels(20 + x, y));
  // Another size, another press state: new looks.
  PaintButtonEh(dc, Rect(0, 0, 16, 21), clBtnFace, cbUnchecked, true, false, false, 0, bfsEllipsisEh);
  PaintButtonEh(dc, Rect(0, 0, 16, 20), clBtnFace, cbUnchecked, true, false, false, 1, bfsEllipsisEh);
  EXPECT_EQ(counting.Keys.size(), 3u);
  // Negative sizes are stored as 0; the system-colour change empties the cache.
  TButtonFaceKeyEh key;
  key.Width = -5;
  EXPECT_EQ(ButtonsBitmapCache()->GetButtonBitmap(key)->Width(), 0);
  EXPECT_EQ(int{ButtonsBitmapCache()->Items(ButtonsBitmapCache()->Count() - 1).Key.Width}, 0);
  ClearButtonsBitmapCache();
  EXPECT_EQ(ButtonsBitmapCache()->Count(), 0);
  // A change of the system colours empties it too.
  PaintButtonEh(dc, Rect(0, 0, 16, 20), clBtnFace, cbUnchecked, true, false, false, 0, bfsEllipsisEh);
  ASSERT_EQ(ButtonsBitmapCache()->Count(), 1);
  const int index = COLOR_BTNFACE;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  SetSysColors(1, &index, &face);
  EXPECT_EQ(ButtonsBitmapCache()->Count(), 0);
}

TEST_F(ButtonPainter, WithoutTheCacheFacesArePaintedDirectlyAndLookTheSame) {
  TBitmap cached(16, 20), direct(16, 20);
  PaintButtonEh(cached.Canvas()->Handle(), Rect(0, 0, 16, 20), clWhite, cbUnchecked, true, false, true, 0,
                bfsPlusEh);
  UseButtonsBitmapCache = false;
  const int before = ButtonsBitmapCache()->Count();
  PaintButtonEh(direct.Canvas()->Handle(), Rect(0, 0, 16, 20), clWhite, cbUnchecked, true, false, true, 0,
                bfsPlusEh);
  UseButtonsBitmapCache = true;
  EXPECT_EQ(ButtonsBitmapCache()->Count(), before);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(cached.Canvas()->Pixels(x, y), direct.Canvas()->Pixels(x, y)) << x << "," << y;
  // The flat, inactive frame is the surrounding colour.
  EXPECT_EQ(direct.Canvas()->Pixels(0, 0), clWhite);
  EXPECT_EQ(direct.Canvas()->Pixels(15, 19), clWhite);
}

TEST_F(ButtonPainter, CheckBoxesArePaintedByState) {
  TBitmap unchecked(13, 13), checked(13, 13), grayed(13, 13);
  PaintButtonEh(unchecked.Canvas()->Handle(), Rect(0, 0, 13, 13), clWhite, cbUnchecked, true, false, false, 0,
                bfsCheckBoxEh);
  PaintButtonEh(checked.Canvas()->Handle(), Rect(0, 0, 13, 13), clWhite, cbChecked, true, false, false, 0,
                bfsCheckBoxEh);
  PaintButtonEh(grayed.Canvas()->Handle(), Rect(0, 0, 13, 13), clWhite, cbGrayed, true, false, false, 0,
                bfsCheckBoxEh);
  auto ink = [](TBitmap& b, TColor c) {
    int n = 0;
    for (int y = 3; y < 10; ++y)
      for (int x = 3; x < 10; ++x) n += b.Canvas()->Pixels(x, y) == ColorToRGB(c);
    return n;
  };
  EXPECT_EQ(ink(unchecked, clWindowText), 0);
  EXPECT_GT(ink(checked, clWindowText), 5);
  EXPECT_EQ(ink(grayed, clWindowText), 0);
  EXPECT_GT(ink(grayed, clBtnShadow), 5);
}

TEST_F(ButtonPainter, ArrowsPointTheWayOfTheirFace) {
  // The row widths of the dark mark, top to bottom: growing for a point at the top.
  auto widths = [](TBitmap& b) {
    std::vector<int> out;
    for (int y = 0; y < b.Height(); ++y) {
      int n = 0;
      for (int x = 0; x < b.Width(); ++x) n += b.Canvas()->Pixels(x, y) == ColorToRGB(clBtnText);
      if (n) out.push_back(n);
    }
    return out;
  };
  TBitmap dropDown(16, 17), upDown(16, 34);
  PaintButtonEh(dropDown.Canvas()->Handle(), Rect(0, 0, 16, 17), clWhite, cbUnchecked, true, false, false, 0,
                bfsDropDownEh);
  const std::vector<int> down = widths(dropDown);
  ASSERT_GE(down.size(), 2u);
  EXPECT_GT(down.front(), down.back());  // the point at the bottom
  PaintButtonEh(upDown.Canvas()->Handle(), Rect(0, 0, 16, 34), clWhite, cbUnchecked, true, false, false, 0,
                bfsUpDownEh);
  const std::vector<int> both = widths(upDown);
  ASSERT_GE(both.size(), 4u);
  EXPECT_LT(both.front(), both[1]);               // the upper half points up
  EXPECT_LT(both.back(), both[both.size() - 2]);  // the lower one down
}

TEST_F(ButtonPainter, UpDownHalvesAtTheNormalEditHeightShowTriangles) {
  // The button of a 21-pixel edit: each half shows a triangle of at least two lines, 1 then 3
  // pixels wide, pointing up above and down below.
  for (int height : {17, 21}) {
    TBitmap b(16, height);
    PaintButtonEh(b.Canvas()->Handle(), Rect(0, 0, 16, height), clWhite, cbUnchecked, true, false, false, 0,
                  bfsUpDownEh);
    auto rows = [&](int top, int bottom) {
      std::vector<int> out;
      for (int y = top; y < bottom; ++y) {
        int n = 0;
        for (int x = 0; x < b.Width(); ++x) n += b.Canvas()->Pixels(x, y) == ColorToRGB(clBtnText);
        if (n) out.push_back(n);
      }
      return out;
    };
    const std::vector<int> upper = rows(0, height / 2), lower = rows(height / 2, height);
    ASSERT_GE(upper.size(), 2u) << height;
    ASSERT_GE(lower.size(), 2u) << height;
    EXPECT_EQ(upper[0], 1) << height;
    EXPECT_EQ(upper[1], 3) << height;
    EXPECT_EQ(lower[lower.size() - 1], 1) << height;
    EXPECT_EQ(lower[lower.size() - 2], 3) << height;
  }
}

TEST_F(ButtonPainter, AFlatCheckBoxIsFramedOnePixelIn) {
  TBitmap b(13, 13);
  b.Canvas()->Brush()->SetColor(clRed);
  b.Canvas()->FillRect(Rect(0, 0, 13, 13));
  PaintCheckBoxEh(b.Canvas()->Handle(), Rect(0, 0, 13, 13), cbUnchecked, true, true, false, false);
  const TColor frame = ColorToRGB(clBtnShadow);
  for (int i = 1; i <= 11; ++i) {
    EXPECT_EQ(b.Canvas()->Pixels(i, 1), frame) << i;
    EXPECT_EQ(b.Canvas()->Pixels(i, 11), frame) << i;
    EXPECT_EQ(b.Canvas()->Pixels(1, i), frame) << i;
    EXPECT_EQ(b.Canvas()->Pixels(11, i), frame) << i;
  }
  for (int i = 0; i <= 12; ++i) {
    EXPECT_NE(b.Canvas()->Pixels(i, 0), frame) << i;
    EXPECT_NE(b.Canvas()->Pixels(0, i), frame) << i;
    EXPECT_NE(b.Canvas()->Pixels(i, 12), frame) << i;
    EXPECT_NE(b.Canvas()->Pixels(12, i), frame) << i;
  }
}
