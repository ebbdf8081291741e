// Metafiles read from bytes are played: hand-made enhanced and Windows metafiles with text in
// code page 1251 under character set 204, lines, rectangles, polygons, pens, brushes, bitmaps,
// clipping, saved states and mapping, drawn through a picture onto a bitmap's canvas.
#include <string>

#include "framework/ui/Graphics.h"
#include "framework/ui/tests/MetafileTestSupport.h"

namespace {

using namespace mftest;

class MetafilePlayer : public MetafileTest {};

TEST_F(MetafilePlayer, EnhancedShapesUseTheirPensAndBrushes) {
  EmfWriter e(200, 100);
  e.Pen(1, 0, 1, Rgb(0, 0, 255)).Select(1).Brush(2, 0, Rgb(255, 0, 0)).Select(2).Rectangle(10, 10, 60, 40);
  e.Pen(3, 5, 0, 0).Select(3).Brush(4, 0, Rgb(0, 255, 0)).Select(4);  // no outline: a green fill
  e.Polygon16({{100, 10}, {140, 10}, {140, 40}, {100, 40}});
  e.Select(1).MoveTo(0, 90).LineTo(199, 90);
  e.Select(0x80000005).Ellipse(150, 50, 190, 80);  // the stock hollow brush: an outline only
  std::unique_ptr<TBitmap> b = Draw(e.Bytes(), 200, 100);
  EXPECT_EQ(b->Canvas()->Pixels(30, 25), clRed);
  EXPECT_EQ(b->Canvas()->Pixels(10, 25), clBlue) << "the outline on the left edge";
  EXPECT_EQ(b->Canvas()->Pixels(59, 25), clBlue) << "and on the last column inside the box";
  EXPECT_EQ(b->Canvas()->Pixels(60, 25), clWhite);
  EXPECT_EQ(b->Canvas()->Pixels(120, 25), clLime);
  EXPECT_EQ(b->Canvas()->Pixels(100, 25), clLime) << "a null pen draws no outline";
  EXPECT_EQ(b->Canvas()->Pixels(100, 90), clBlue);
  EXPECT_EQ(b->Canvas()->Pixels(170, 65), clWhite) << "hollow ellipse";
  EXPECT_GT(Count(*b, Rect(150, 50, 190, 80), clBlue), 40);
  EXPECT_EQ(Count(*b, Rect(0, 0, 200, 100), clGray), 0) << "no placeholder frame";

  // Stretched to twice the size the drawing follows.
  std::unique_ptr<TBitmap> big = Draw(e.Bytes(), 400, 200);
  EXPECT_EQ(big->Canvas()->Pixels(60, 50), clRed);
  EXPECT_EQ(big->Canvas()->Pixels(240, 50), clLime);
}

TEST_F(MetafilePlayer, TextIn1251UnderCharacterSet204ReadsAsCyrillic) {
  // The same letters as one-byte text of a Cyrillic font and as UTF-16 draw the same pixels.
  auto page = [](bool wide) {
    EmfWriter e(200, 60);
    e.Font(1, -20, 700, 204, "Arial").Select(1).BkMode(1).TextColor(Rgb(0, 0, 0));
    if (wide)
      e.TextW(10, 10, u"\u0418\u0442\u043E\u0433\u043E", 14);
    else
      e.TextA(10, 10, "\xC8\xF2\xEE\xE3\xEE", 14);  // "Итого" in code page 1251
    return Draw(e.Bytes(), 200, 60);
  };
  std::unique_ptr<TBitmap> ansi = page(false), wide = page(true);
  EXPECT_GT(Count(*ansi, Rect(10, 10, 80, 35), clBlack), 30);
  EXPECT_EQ(Count(*ansi, Rect(0, 0, 9, 60), clBlack), 0) << "the text starts at its reference point";
  EXPECT_TRUE(SamePixels(*ansi, *wide));

  // Other letters draw other pixels: the bytes are not dropped or replaced.
  EmfWriter other(200, 60);
  other.Font(1, -20, 700, 204, "Arial").Select(1).BkMode(1).TextA(10, 10, "\xC0\xC1\xC2\xC3\xC4", 14);
  EXPECT_FALSE(SamePixels(*ansi, *Draw(other.Bytes(), 200, 60)));

  // An opaque background (the default mode) fills behind the text in the background colour;
  // centred alignment puts the text's middle on the reference point.
  EmfWriter opaque(200, 60);
  opaque.Record(25, std::string("\xFF\x00\x00\x00", 4));  // background colour red
  opaque.Font(1, -20, 400, 204, "Arial").Select(1).TextAlign(6).TextA(100, 10, "\xC0\xC0", 14);
  std::unique_ptr<TBitmap> o = Draw(opaque.Bytes(), 200, 60);
  EXPECT_GT(Count(*o, Rect(86, 10, 114, 30), clRed), 50);
  EXPECT_EQ(Count(*o, Rect(0, 0, 80, 60), clRed), 0);
}

TEST_F(MetafilePlayer, BitmapsClipsStatesAndMapping) {
  EmfWriter e(100, 100);
  e.StretchDib(0, 0, 50, 50, Dib(2, 2, Rgb(255, 0, 0)), 2, 2);
  e.SaveDC().IntersectClip(50, 50, 75, 75);
  e.Brush(1, 0, Rgb(0, 0, 255)).Select(1).Pen(2, 5, 0, 0).Select(2).Rectangle(50, 50, 101, 101);
  e.RestoreDC(-1);
  // After the state comes back the clip is gone and the stock black pen is selected.
  e.MoveTo(0, 95).LineTo(100, 95);
  // Anisotropic mapping: a 10 x 10 window on a 100 x 100 viewport.
  e.SaveDC().MapMode(8).WindowExt(10, 10).ViewportExt(100, 100);
  e.Brush(3, 0, Rgb(0, 255, 0)).Select(3).Rectangle(8, 0, 10, 2);
  e.RestoreDC(-1);
  std::unique_ptr<TBitmap> b = Draw(e.Bytes(), 100, 100);
  EXPECT_EQ(b->Canvas()->Pixels(25, 25), clRed);
  EXPECT_EQ(b->Canvas()->Pixels(60, 60), clBlue);
  EXPECT_EQ(b->Canvas()->Pixels(80, 80), clWhite) << "outside the clip";
  EXPECT_EQ(b->Canvas()->Pixels(80, 95), clBlack);
  EXPECT_EQ(b->Canvas()->Pixels(85, 10), clLime) << "logical (8, 0)-(10, 2) is 80..100 on the page";
  EXPECT_EQ(b->Canvas()->Pixels(75, 10), clWhite);
}

TEST_F(MetafilePlayer, WindowsMetafilesPlayTheirRecords) {
  WmfWriter w(200, 100);
  w.Pen(0, 1, Rgb(0, 0, 255)).Brush(0, Rgb(255, 0, 0)).Select(0).Select(1).Rectangle(10, 10, 60, 40);
  w.Delete(0).Pen(0, 1, Rgb(0, 0, 0)).Select(0);  // the freed slot is taken again
  w.MoveTo(0, 90).LineTo(199, 90);
  w.StretchDib(100, 10, 40, 30, Dib(1, 1, Rgb(0, 255, 0)), 1, 1);
  w.Font(-20, 700, 204, "Arial").Select(2).BkMode(1).TextColor(Rgb(0, 0, 0)).TextOut(150, 50, "\xC0\xC1");
  std::unique_ptr<TBitmap> b = Draw(w.Bytes(), 200, 100);
  EXPECT_EQ(b->Canvas()->Pixels(30, 25), clRed);
  EXPECT_EQ(b->Canvas()->Pixels(10, 25), clBlue);
  EXPECT_EQ(b->Canvas()->Pixels(100, 90), clBlack);
  EXPECT_EQ(b->Canvas()->Pixels(120, 25), clLime);
  EXPECT_GT(Count(*b, Rect(150, 50, 200, 80), clBlack), 20);

  // A window set by the file maps over the target instead of the placeable box.
  WmfWriter scaled(200, 100);
  scaled.Window(0, 0, 20, 10).Brush(0, Rgb(255, 0, 0)).Select(0).Rectangle(10, 0, 21, 11);
  std::unique_ptr<TBitmap> s = Draw(scaled.Bytes(), 200, 100);
  EXPECT_EQ(s->Canvas()->Pixels(150, 50), clRed);
  EXPECT_EQ(s->Canvas()->Pixels(50, 50), clWhite);
}

TEST_F(MetafilePlayer, DamagedRecordsEndThePlayingSafely) {
  EmfWriter e(100, 100);
  e.Brush(1, 0, Rgb(255, 0, 0)).Select(1).Rectangle(0, 0, 50, 50);
  e.Rectangle(50, 50, 100, 100);
  std::string bytes = e.Bytes();
  // The second rectangle's size runs past the end: the first stays drawn, nothing else is read.
  const std::size_t second = bytes.size() - 20 - 24;
  bytes[second + 4] = '\x7F';
  bytes[second + 5] = '\x7F';
  std::unique_ptr<TBitmap> b = Draw(bytes, 100, 100);
  EXPECT_EQ(b->Canvas()->Pixels(25, 25), clRed);
  EXPECT_EQ(b->Canvas()->Pixels(75, 75), clWhite);

  // Counts and offsets that point outside their record draw nothing and read nothing outside.
  EmfWriter odd(100, 100);
  odd.Record(86, std::string(16, '\0') + std::string("\xFF\xFF\xFF\x0F", 4));      // a polygon of 268 million points
  odd.Record(84, std::string(28, '\0') + std::string(8, '\0') + std::string("\xFF\xFF\x00\x00\x10\x00\x00\x00", 8) +
                     std::string(28, '\0'));                                        // text of 65535 characters
  odd.Record(81, std::string(40, '\0') + std::string("\x00\x00\x01\x00\x28\x00\x00\x00", 8) + std::string(24, '\0'));
  odd.Brush(2, 0, Rgb(0, 0, 255)).Select(2).Rectangle(0, 0, 10, 10);
  std::unique_ptr<TBitmap> o = Draw(odd.Bytes(), 100, 100);
  EXPECT_EQ(o->Canvas()->Pixels(5, 5), clBlue) << "the playing went on past the damaged records";

  // A frame from the lowest to the highest coordinate keeps a size (the largest the range gives)
  // and its width and height do not run over.
  EmfWriter wide(40, 20);
  wide.Brush(1, 0, Rgb(255, 0, 0)).Select(1).Rectangle(0, 0, 40, 20);
  std::string huge = wide.Bytes();
  huge.replace(28, 4, std::string("\x00\x00\x00\x80", 4));
  huge.replace(36, 4, std::string("\xFF\xFF\xFF\x7F", 4));
  TMetafile tall;
  tall.LoadFromBytes(huge.data(), huge.size());
  EXPECT_EQ(tall.Width(), 40);
  EXPECT_GT(tall.Height(), 1000000);
  TBitmap drawn(40, 20);
  drawn.Canvas()->StretchDraw(Rect(0, 0, 40, 20), &tall);

  // A bitmap whose bits stop short of its rows is passed over; the records after it are drawn.
  Dib cut(4, 4, Rgb(255, 0, 0));
  cut.Bits.resize(cut.Bits.size() / 2);
  EmfWriter shortBits(20, 20);
  shortBits.StretchDib(0, 0, 20, 10, cut, 4, 4).Brush(1, 0, Rgb(0, 0, 255)).Select(1).Rectangle(0, 10, 21, 21);
  std::unique_ptr<TBitmap> sb = Draw(shortBits.Bytes(), 20, 20);
  EXPECT_EQ(Count(*sb, Rect(0, 0, 20, 10), clWhite), 200);
  EXPECT_EQ(sb->Canvas()->Pixels(10, 15), clBlue);

  // A source row at the lowest coordinate there is: nothing of the bitmap is there (the
  // sanitizer build checks that nothing runs over on the way).
  EmfWriter low(20, 20);
  low.StretchDibits(0, 0, 20, 20, Dib(2, 2, Rgb(255, 0, 0)), 0, -2147483647 - 1, 2, 2);
  EXPECT_EQ(Count(*Draw(low.Bytes(), 20, 20), Rect(0, 0, 20, 20), clRed), 0);

  // Bytes changed at random places in files of many record kinds play without reading outside
  // them (the sanitizer build checks each read; the fuzz program goes further).
  EmfWriter full(60, 40);
  full.Pen(1, 0, 1, 0).Select(1).Brush(2, 2, Rgb(0, 0, 255), 3).Select(2).Rectangle(1, 1, 30, 20);
  full.Font(3, -12, 400, 204, "Arial").Select(3).TextA(2, 2, "\xC0\xC1", 5).TextW(2, 20, u"ab", 5);
  full.Polygon16({{0, 0}, {10, 30}, {20, 0}}).StretchDib(30, 0, 20, 20, Dib(3, 3, Rgb(9, 9, 9)), 3, 3);
  full.SaveDC().MapMode(8).WindowExt(6, 4).ViewportExt(60, 40).Ellipse(0, 0, 3, 3).RestoreDC(-1);
  full.ArcRecord(47, 0, 0, 40, 30, 40, 15, 20, 0)
      .AngleArc(30, 20, 10, 30, 200)
      .FillRgn(2, {{0, 0, 9, 9}, {20, 20, 30, 30}});
  full.ClipRgn(2, {{5, 5, 50, 30}})
      .Gradient({{0, 0, Rgb(255, 0, 0)}, {30, 0, 0}, {0, 30, Rgb(0, 0, 255)}}, {{0, 1, 2}}, 2);
  full.Blt(114, 0, 0, 10, 10, Dib(2, 2, Rgb(1, 2, 3)), 0, 0, 2, 2, 0x00800000).Glyphs(2, 30, {36, 37}, 4);
  full.MaskBlt(10, 10, 2, 2, Dib(2, 2, Rgb(0, 255, 0)), 0, 0, Dib(2, 2, 0), 0, 0, 0xAACC0020)
      .SmallText(1, 1, "ab");
  WmfWriter wfull(60, 40);
  wfull.Pen(0, 1, 0).Brush(0, Rgb(255, 0, 0)).Select(0).Select(1).Rectangle(1, 1, 30, 20).Window(0, 0, 60, 40);
  wfull.Font(-12, 400, 204, "Arial").Select(2).TextOut(2, 2, "ab").StretchDib(30, 0, 20, 20, Dib(2, 2, 0), 2, 2);
  wfull.OffsetWindowOrg(2, 2).ScaleViewportExt(1, 2, 1, 1).ArcRecord(0x081A, 0, 0, 30, 30, 30, 15, 15, 0);
  wfull.Region({{0, 0, 10, 10}}).FillRegion(3, 1).SelectClipRegion(3).Pixel(4, 4, Rgb(0, 0, 255));
  unsigned seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (const std::string& source : {full.Bytes(), wfull.Bytes()})
    for (int round = 0; round < 150; ++round) {
      std::string bytes = source;
      for (int k = 0; k < 4; ++k) bytes[(next() >> 8) % bytes.size()] = static_cast<char>(next() >> 16);
      TMetafile mf;
      try {
        mf.LoadFromBytes(bytes.data(), bytes.size());
      } catch (const EInvalidGraphic&) {
        continue;  // a header changed past recognition
      }
      TBitmap b(60, 40);
      b.Canvas()->StretchDraw(Rect(0, 0, 60, 40), &mf);
    }
}

}  // namespace
