// Metafile pictures land where their mapping puts them: the window and viewport scaled and moved
// by their own records in both layouts, the fixed metric and English map modes on the reference
// device, and the world transform. Each picture is compared by pixels with the same boxes drawn
// directly on a canvas at the device coordinates the platform would use.
#include "framework/ui/tests/MetafileTestSupport.h"

namespace {

using namespace mftest;

class MetafileMapping : public MetafileTest {
 protected:
  // Red boxes with a black outline at device rectangles.
  static std::unique_ptr<TBitmap> Boxes(int w, int h, const std::vector<TRect>& boxes) {
    return Direct(w, h, [&](TCanvas& c) {
      c.Brush()->SetColor(clRed);
      for (const TRect& r : boxes) c.Rectangle(r);
    });
  }
};

TEST_F(MetafileMapping, EnhancedViewportAndWindowScalesShrinkAndMoveTheDrawing) {
  // A box over the whole 200 x 100 window, its viewport scaled by a half: the top-left quarter.
  EmfWriter half(200, 100);
  half.Brush(1, 0, Rgb(255, 0, 0)).Select(1);
  half.MapMode(8)
      .WindowExt(200, 100)
      .ViewportExt(200, 100)
      .ScaleViewportExt(1, 2, 1, 2)
      .Rectangle(0, 0, 200, 100);
  EXPECT_EQ(Differing(*Draw(half.Bytes(), 200, 100), *Boxes(200, 100, {Rect(0, 0, 100, 50)})), 0);

  // The window made twice as large (a half again), the viewport's origin moved to the middle:
  // the bottom-right quarter.
  EmfWriter moved(200, 100);
  moved.Brush(1, 0, Rgb(255, 0, 0)).Select(1).MapMode(8).WindowExt(200, 100).ViewportExt(200, 100);
  moved.ScaleWindowExt(2, 1, 2, 1).ViewportOrg(100, 50).Rectangle(0, 0, 200, 100);
  EXPECT_EQ(Differing(*Draw(moved.Bytes(), 200, 100), *Boxes(200, 100, {Rect(100, 50, 200, 100)})), 0);

  // Scaling by a zero numerator or denominator fails and changes nothing.
  EmfWriter zero(200, 100);
  zero.Brush(1, 0, Rgb(255, 0, 0)).Select(1).MapMode(8).WindowExt(200, 100).ViewportExt(200, 100);
  zero.ScaleViewportExt(0, 2, 1, 2).ScaleWindowExt(1, 0, 1, 1).Rectangle(0, 0, 100, 50);
  EXPECT_EQ(Differing(*Draw(zero.Bytes(), 200, 100), *Boxes(200, 100, {Rect(0, 0, 100, 50)})), 0);
}

TEST_F(MetafileMapping, FixedMetricAndEnglishModesMeasureOnTheReferenceDevice) {
  // One inch square in each fixed mode (y grows upwards), its top-left moved by the viewport
  // origin: 96 pixels on the 96-per-inch reference device of the writer.
  const int inches[] = {254, 2540, 100, 1000, 1440};  // MM_LOMETRIC .. MM_TWIPS
  EmfWriter e(560, 240);
  e.Brush(1, 0, Rgb(255, 0, 0)).Select(1);
  std::vector<TRect> expected;
  for (int mode = 2; mode <= 6; ++mode) {
    const int x = 10 + (mode - 2) * 110;
    e.SaveDC()
        .MapMode(mode)
        .ViewportOrg(x, 10)
        .Rectangle(0, 0, inches[mode - 2], -inches[mode - 2])
        .RestoreDC(-1);
    expected.push_back(Rect(x, 10, x + 96, 106));
  }
  // A switch from a fixed mode to the anisotropic one keeps the scale until the extents change;
  // extents set in a fixed mode are ignored.
  e.SaveDC().MapMode(2).WindowExt(1, 1).ViewportExt(1000, 1000).MapMode(8).ViewportOrg(10, 120);
  e.Rectangle(0, 0, 254, -127).RestoreDC(-1);
  expected.push_back(Rect(10, 120, 106, 168));
  // The isotropic mode keeps units square: the smaller of the two scales serves both axes.
  e.SaveDC().MapMode(7).WindowExt(100, 100).ViewportExt(400, 100).ViewportOrg(200, 120).Rectangle(0, 0, 100,
                                                                                                  100);
  e.RestoreDC(-1);
  expected.push_back(Rect(200, 120, 300, 220));
  EXPECT_EQ(Differing(*Draw(e.Bytes(), 560, 240), *Boxes(560, 240, expected)), 0);
}

TEST_F(MetafileMapping, WorldTransformsComposeInTheOrderTheirRecordsSay) {
  // Twice the size, then a move by (10, 0) applied first (left) or last (right).
  EmfWriter e(200, 100);
  e.Brush(1, 0, Rgb(255, 0, 0)).Select(1);
  e.SaveDC().World(2, 0, 0, 2, 0, 0).World(1, 0, 0, 1, 10, 0, 2).Rectangle(0, 0, 10, 10).RestoreDC(-1);
  e.SaveDC().World(2, 0, 0, 2, 0, 60).World(1, 0, 0, 1, 10, 0, 3).Rectangle(0, 0, 10, 10).RestoreDC(-1);
  EXPECT_EQ(
      Differing(*Draw(e.Bytes(), 200, 100), *Boxes(200, 100, {Rect(20, 0, 40, 20), Rect(10, 60, 30, 80)})),
      0);
}

TEST_F(MetafileMapping, WindowsMetafilesOffsetAndScaleTheirWindowsAndViewports) {
  // A window of 200 x 100 over the placeable box; its origin offset by (-100, -50): a box at the
  // window's (0, 0) lands in the bottom-right quarter.
  WmfWriter offset(200, 100);
  offset.Window(0, 0, 200, 100).OffsetWindowOrg(-100, -50).Brush(0, Rgb(255, 0, 0)).Select(0);
  offset.Rectangle(0, 0, 100, 50);
  EXPECT_EQ(Differing(*Draw(offset.Bytes(), 200, 100), *Boxes(200, 100, {Rect(100, 50, 200, 100)})), 0);

  // The viewport scaled by a half: the whole window fills the top-left quarter; the viewport's
  // origin set and then offset moves it.
  WmfWriter half(200, 100);
  half.Window(0, 0, 200, 100).ScaleViewportExt(1, 2, 1, 2).Brush(0, Rgb(255, 0, 0)).Select(0);
  half.Rectangle(0, 0, 200, 100).ViewportOrg(100, 0).OffsetViewportOrg(0, 50).Rectangle(0, 0, 200, 100);
  EXPECT_EQ(Differing(*Draw(half.Bytes(), 200, 100),
                      *Boxes(200, 100, {Rect(0, 0, 100, 50), Rect(100, 50, 200, 100)})),
            0);

  // The window's extent scaled to twice its size and the viewport's extent set anew.
  WmfWriter scaled(200, 100);
  scaled.Window(0, 0, 200, 100)
      .ScaleWindowExt(2, 1, 2, 1)
      .Brush(0, Rgb(255, 0, 0))
      .Select(0)
      .Rectangle(0, 0, 200, 100);
  scaled.ViewportExt(100, 100).Rectangle(400, 0, 800, 100);
  EXPECT_EQ(Differing(*Draw(scaled.Bytes(), 200, 100),
                      *Boxes(200, 100, {Rect(0, 0, 100, 50), Rect(100, 0, 200, 50)})),
            0);

  // Without a placeable header the first window set is the frame, its extent set before its
  // origin or after; a later offset moves the drawing.
  WmfWriter plain(200, 100);
  plain.Plain().WindowExt(200, 100).Brush(0, Rgb(255, 0, 0)).WindowOrg(100, 100).Select(0);
  plain.Rectangle(100, 100, 200, 150).OffsetWindowOrg(-100, 0).Rectangle(100, 150, 200, 200);
  EXPECT_EQ(Differing(*Draw(plain.Bytes(), 200, 100),
                      *Boxes(200, 100, {Rect(0, 0, 100, 50), Rect(100, 50, 200, 100)})),
            0);
}

}  // namespace
