// Shapes in metafile pictures: arcs, chords and pies from a start to an end point, counter-
// clockwise on the page unless the arc direction says otherwise; regions filled, framed, painted,
// inverted and combined into the clip; single pixels; the poly records of 16-bit points.
// Compared by pixels with the same shapes drawn directly on a canvas or its painter.
#include <QPainterPath>

#include "framework/ui/tests/MetafileTestSupport.h"

namespace {

using namespace mftest;

class MetafileShapes : public MetafileTest {
 protected:
  // The painter set as the player draws a box of the platform: its right and bottom pixels out.
  static QRectF Box(int l, int t, int r, int b) { return QRectF(l, t, r - l - 1, b - t - 1); }
  static void Fill(TCanvas& c, TColor colour, TRect r) {
    c.Brush()->SetColor(colour);
    c.FillRect(r);
  }
  // What both kinds of metafile draw first of their regions: two red boxes filled, a box framed
  // in red two pixels wide and three high, a box painted blue.
  static void FilledFramedAndPainted(TCanvas& c) {
    Fill(c, clRed, Rect(0, 0, 20, 20));
    Fill(c, clRed, Rect(20, 20, 40, 40));
    Fill(c, clRed, Rect(50, 0, 90, 40));
    Fill(c, clWhite, Rect(52, 3, 88, 37));
    Fill(c, clBlue, Rect(100, 0, 140, 40));
  }
};

TEST_F(MetafileShapes, ArcsChordsAndPiesRunCounterClockwiseFromStartToEnd) {
  // In a box of (10, 10, 90, 90): from the point right of the centre to the one above it is the
  // upper-right quarter; the other way round (clockwise) the other three quarters.
  EmfWriter e(400, 100);
  e.Brush(1, 0, Rgb(255, 0, 0)).Select(1);
  e.ArcRecord(47, 10, 10, 90, 90, 100, 50, 50, 0);     // pie
  e.ArcRecord(46, 110, 10, 190, 90, 200, 50, 150, 0);  // chord
  e.ArcRecord(45, 210, 10, 290, 90, 300, 50, 250, 0);  // arc
  e.ArcDirection(2).ArcRecord(47, 310, 10, 390, 90, 400, 50, 350, 0).ArcDirection(1);
  const auto direct = Painted(400, 100, [](QPainter& p) {
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::red);
    p.drawPie(Box(10, 10, 90, 90), 0, 90 * 16);
    p.drawChord(Box(110, 10, 190, 90), 0, 90 * 16);
    p.drawArc(Box(210, 10, 290, 90), 0, 90 * 16);
    p.drawPie(Box(310, 10, 390, 90), 0, -270 * 16);
  });
  std::unique_ptr<TBitmap> drawn = Draw(e.Bytes(), 400, 100);
  EXPECT_LE(Differing(*drawn, *direct), 100) << "the outlines may round a pixel apart, nothing more";
  EXPECT_EQ(drawn->Canvas()->Pixels(65, 35), clRed);
  EXPECT_EQ(drawn->Canvas()->Pixels(35, 65), clWhite);
  EXPECT_EQ(drawn->Canvas()->Pixels(335, 65), clRed);
  EXPECT_EQ(drawn->Canvas()->Pixels(365, 35), clWhite);

  // The same records of a Windows metafile draw the same (but for a pixel rounded apart where the
  // enhanced file's frame in 0.01 mm is not a whole number of pixels).
  WmfWriter w(400, 100);
  w.Brush(0, Rgb(255, 0, 0)).Select(0);
  w.ArcRecord(0x081A, 10, 10, 90, 90, 100, 50, 50, 0).ArcRecord(0x0830, 110, 10, 190, 90, 200, 50, 150, 0);
  w.ArcRecord(0x0817, 210, 10, 290, 90, 300, 50, 250, 0);
  EmfWriter three(400, 100);
  three.Brush(1, 0, Rgb(255, 0, 0)).Select(1).ArcRecord(47, 10, 10, 90, 90, 100, 50, 50, 0);
  three.ArcRecord(46, 110, 10, 190, 90, 200, 50, 150, 0).ArcRecord(45, 210, 10, 290, 90, 300, 50, 250, 0);
  EXPECT_LE(Differing(*Draw(w.Bytes(), 400, 100), *Draw(three.Bytes(), 400, 100)), 4);

  // With the y axis turned upwards the pie still runs counter-clockwise on the page: from the
  // right to the top point (logical y 40 is above the centre) is again the upper-right quarter.
  EmfWriter up(100, 100);
  up.Brush(1, 0, Rgb(255, 0, 0))
      .Select(1)
      .MapMode(8)
      .WindowExt(100, -100)
      .ViewportExt(100, 100)
      .WindowOrg(0, 100);
  up.ArcRecord(47, 10, 10, 90, 90, 100, 50, 50, 100);
  std::unique_ptr<TBitmap> u = Draw(up.Bytes(), 100, 100);
  EXPECT_EQ(u->Canvas()->Pixels(65, 35), clRed);
  EXPECT_EQ(u->Canvas()->Pixels(35, 65), clWhite);

  // An arc from the current position draws the line to its start and moves the position to its
  // end; an angle arc likewise.
  EmfWriter to(200, 100);
  to.MoveTo(0, 50).ArcRecord(55, 10, 10, 90, 90, 90, 50, 50, 0).LineTo(50, 0).LineTo(100, 0);
  to.MoveTo(100, 90).AngleArc(150, 50, 40, 270, 90).LineTo(199, 50);
  std::unique_ptr<TBitmap> t = Draw(to.Bytes(), 200, 100);
  EXPECT_EQ(t->Canvas()->Pixels(5, 50), clBlack) << "the line to the arc's start";
  EXPECT_EQ(t->Canvas()->Pixels(75, 0), clBlack) << "the line from the arc's end";
  EXPECT_EQ(t->Canvas()->Pixels(120, 90), clBlack) << "the angle arc's line to its start";
  EXPECT_EQ(t->Canvas()->Pixels(195, 50), clBlack) << "the line from the angle arc's end (its right point)";
}

TEST_F(MetafileShapes, RegionsAreFilledFramedPaintedAndClippedTo) {
  EmfWriter e(300, 100);
  e.Brush(1, 0, Rgb(255, 0, 0)).Brush(2, 0, Rgb(0, 0, 255)).Select(2);
  e.FillRgn(1, {{0, 0, 20, 20}, {20, 20, 40, 40}});
  e.FrameRgn(1, 2, 3, {{50, 0, 90, 40}});
  e.PaintRgn(74, {{100, 0, 140, 40}});
  e.FillRgn(0x80000004, {{150, 0, 190, 40}}).PaintRgn(73, {{160, 10, 180, 30}});  // black, inverted inside
  // The clip: a copy of one box, united with another, less a third; then a fill over all.
  e.SaveDC()
      .ClipRgn(5, {{200, 0, 240, 40}})
      .ClipRgn(2, {{240, 40, 280, 80}})
      .ClipRgn(4, {{210, 10, 230, 30}});
  e.FillRgn(1, {{200, 0, 300, 100}}).RestoreDC(-1);
  // Xor of two overlapping boxes, then a copy of nothing takes the clip away.
  e.SaveDC().ClipRgn(5, {{0, 50, 40, 90}}).ClipRgn(3, {{20, 70, 60, 100}}).FillRgn(2, {{0, 50, 100, 100}});
  e.ClipRgn(5, {}).FillRgn(1, {{90, 90, 100, 100}}).RestoreDC(-1);
  const auto direct = Direct(300, 100, [](TCanvas& c) {
    FilledFramedAndPainted(c);
    Fill(c, clBlack, Rect(150, 0, 190, 40));
    Fill(c, clWhite, Rect(160, 10, 180, 30));
    Fill(c, clRed, Rect(200, 0, 240, 40));
    Fill(c, clRed, Rect(240, 40, 280, 80));
    Fill(c, clWhite, Rect(210, 10, 230, 30));
    Fill(c, clBlue, Rect(0, 50, 40, 90));
    Fill(c, clBlue, Rect(20, 70, 60, 100));
    Fill(c, clWhite, Rect(20, 70, 40, 90));
    Fill(c, clRed, Rect(90, 90, 100, 100));
  });
  EXPECT_EQ(Differing(*Draw(e.Bytes(), 300, 100), *direct), 0);

  // Regions of a Windows metafile: made as objects, filled, framed, painted and selected as the
  // clip.
  WmfWriter w(300, 100);
  w.Brush(0, Rgb(255, 0, 0)).Brush(0, Rgb(0, 0, 255)).Select(1);  // slots 0 and 1
  w.Region({{0, 0, 20, 20}, {20, 20, 40, 40}})
      .Region({{50, 0, 90, 40}})
      .Region({{100, 0, 140, 40}});  // 2, 3, 4
  w.FillRegion(2, 0).FrameRegion(3, 0, 2, 3).PaintRegion(4);
  w.Region({{200, 0, 240, 40}}).SelectClipRegion(5).FillRegion(4, 0);  // clipped away
  w.Rectangle(150, 0, 300, 100);
  const auto wdirect = Direct(300, 100, [](TCanvas& c) {
    FilledFramedAndPainted(c);
    c.Pen()->SetColor(clBlack);
    c.Brush()->SetColor(clBlue);
    c.Rectangle(Rect(150, 0, 300, 100));
    Fill(c, clWhite, Rect(150, 0, 200, 100));
    Fill(c, clWhite, Rect(240, 0, 300, 100));
    Fill(c, clWhite, Rect(200, 40, 240, 100));
  });
  EXPECT_EQ(Differing(*Draw(w.Bytes(), 300, 100), *wdirect), 0);
}

TEST_F(MetafileShapes, HatchesAndStyledPensFillTheirGapsInTheOpaqueBackgroundMode) {
  // Over a black page with a yellow background colour: a red cross-hatched box (no outline)
  // and a red dashed line. The opaque mode (the default) shows yellow in their gaps, the
  // transparent one leaves the black.
  for (const bool opaque : {true, false}) {
    SCOPED_TRACE(opaque ? "opaque" : "transparent");
    EmfWriter e(100, 60);
    e.Brush(1, 0, 0).Select(1).Select(0x80000008).Rectangle(0, 0, 101, 61);
    e.BkColor(Rgb(255, 255, 0));
    if (!opaque) e.BkMode(1);
    e.Brush(2, 2, Rgb(255, 0, 0), 4).Select(2).Rectangle(10, 10, 50, 50);
    e.Pen(3, 1, 1, Rgb(255, 0, 0)).Select(3).MoveTo(60, 30).LineTo(100, 30);
    const auto b = Draw(e.Bytes(), 100, 60);
    const TRect box = Rect(10, 10, 49, 49), line = Rect(60, 30, 100, 31);
    EXPECT_GT(Count(*b, box, clRed), 0);
    EXPECT_GT(Count(*b, line, clRed), 0);
    if (opaque) {
      EXPECT_EQ(Count(*b, box, clRed) + Count(*b, box, clYellow), 39 * 39);
      EXPECT_GT(Count(*b, box, clYellow), 0);
      EXPECT_EQ(Count(*b, line, clRed) + Count(*b, line, clYellow), 40);
      EXPECT_GT(Count(*b, line, clYellow), 0);
    } else {
      EXPECT_EQ(Count(*b, box, clRed) + Count(*b, box, clBlack), 39 * 39);
      EXPECT_GT(Count(*b, box, clBlack), 0);
      EXPECT_EQ(Count(*b, line, clRed) + Count(*b, line, clBlack), 40);
      EXPECT_GT(Count(*b, line, clBlack), 0);
    }
    EXPECT_EQ(Count(*b, Rect(0, 0, 100, 60), clYellow), Count(*b, box, clYellow) + Count(*b, line, clYellow));
  }
}

TEST_F(MetafileShapes, PixelsAndTheSixteenBitPolyRecords) {
  EmfWriter e(200, 100);
  e.Pixel(5, 5, Rgb(255, 0, 0)).Pixel(6, 5, Rgb(0, 0, 255));
  e.Poly16(87, {{10, 20}, {60, 20}, {60, 60}});  // POLYLINE16
  e.Brush(1, 0, Rgb(0, 255, 0)).Select(1);
  e.PolyPoly16(91, {{{70, 10}, {130, 10}, {130, 70}, {70, 70}}, {{85, 25}, {115, 25}, {115, 55}, {85, 55}}});
  e.MoveTo(140, 10).Poly16(89, {{190, 10}, {190, 40}});                // POLYLINETO16
  e.PolyPoly16(90, {{{140, 60}, {190, 60}}, {{140, 80}, {190, 80}}});  // POLYPOLYLINE16
  e.MoveTo(10, 80).PolyDraw16({{40, 80}, {40, 95}, {70, 95}}, std::string("\x02\x03\x06", 3));
  e.Poly16(85, {{100, 80}, {110, 99}, {120, 80}, {130, 99}});  // POLYBEZIER16
  const auto direct = Painted(200, 100, [](QPainter& p) {
    p.setPen(QPen(Qt::black, 0));
    p.fillRect(QRect(5, 5, 1, 1), Qt::red);
    p.fillRect(QRect(6, 5, 1, 1), Qt::blue);
    p.drawPolyline(QPolygon({QPoint(10, 20), QPoint(60, 20), QPoint(60, 60)}));
    QPainterPath ring;  // alternate filling leaves the inner square out
    ring.addPolygon(QPolygon({QPoint(70, 10), QPoint(130, 10), QPoint(130, 70), QPoint(70, 70)}));
    ring.closeSubpath();
    ring.addPolygon(QPolygon({QPoint(85, 25), QPoint(115, 25), QPoint(115, 55), QPoint(85, 55)}));
    ring.closeSubpath();
    p.setBrush(Qt::green);
    p.drawPath(ring);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygon({QPoint(140, 10), QPoint(190, 10), QPoint(190, 40)}));
    p.drawLine(140, 60, 190, 60);
    p.drawLine(140, 80, 190, 80);
    QPainterPath figure;  // a line, a line closing the figure, then a move
    figure.moveTo(10, 80);
    figure.lineTo(40, 80);
    figure.lineTo(40, 95);
    figure.closeSubpath();
    p.drawPath(figure);
    QPainterPath curve;
    curve.moveTo(100, 80);
    curve.cubicTo(110, 99, 120, 80, 130, 99);
    p.drawPath(curve);
  });
  std::unique_ptr<TBitmap> drawn = Draw(e.Bytes(), 200, 100);
  EXPECT_EQ(Differing(*drawn, *direct), 0);
  EXPECT_EQ(Count(*drawn, Rect(0, 0, 9, 9), clRed), 1) << "one pixel";

  // A pixel of a Windows metafile.
  WmfWriter w(20, 20);
  w.Pixel(3, 4, Rgb(255, 0, 0));
  std::unique_ptr<TBitmap> wp = Draw(w.Bytes(), 20, 20);
  EXPECT_EQ(wp->Canvas()->Pixels(3, 4), clRed);
  EXPECT_EQ(Count(*wp, Rect(0, 0, 20, 20), clRed), 1);
}

}  // namespace
