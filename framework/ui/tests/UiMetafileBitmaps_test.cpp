// Bitmaps in metafile pictures: every bit depth, compression and colour usage of the bitmap
// layout; bitmaps set to the device unstretched; blits under raster operations that combine the
// source, the brush and what lies beneath; alpha, transparent, mask and parallelogram blits and
// gradient fills. Compared by pixels with the same colours painted directly on a canvas.
#include "framework/ui/tests/MetafileTestSupport.h"

namespace {

using namespace mftest;

constexpr std::uint32_t kRed = Rgb(255, 0, 0), kGreen = Rgb(0, 255, 0), kBlue = Rgb(0, 0, 255),
                        kYellow = Rgb(255, 255, 0), kBlack = Rgb(0, 0, 0), kWhite = Rgb(255, 255, 255),
                        kMagenta = Rgb(255, 0, 255), kCyan = Rgb(0, 255, 255);

class MetafileBitmaps : public MetafileTest {
 protected:
  // A 4 x 2 pattern of eight colours, as indices into a table of them or as the colours.
  static const std::vector<std::uint32_t>& Colours() {
    static const std::vector<std::uint32_t> c = {kRed,   kGreen, kBlue,    kYellow,
                                                 kBlack, kWhite, kMagenta, kCyan};
    return c;
  }
  static DibSpec Indexed(int bits) {
    DibSpec d;
    d.Width = 4;
    d.Height = 2;
    d.BitCount = bits;
    d.Pixels = {0, 1, 2, 3, 4, 5, 6, 7};
    d.Table = Colours();
    return d;
  }
  static DibSpec Direct(int bits) {
    DibSpec d;
    d.Width = 4;
    d.Height = 2;
    d.BitCount = bits;
    d.Pixels = Colours();
    return d;
  }
  // Cells of 40 x 20 (the pattern ten times enlarged) side by side.
  static std::unique_ptr<TBitmap> Cells(int count, const std::vector<std::uint32_t>& pattern, int width,
                                        int height) {
    return MetafileTest::Direct(width, height, [&](TCanvas& c) {
      for (int cell = 0; cell < count; ++cell)
        for (int i = 0; i < 8; ++i) {
          c.Brush()->SetColor(static_cast<TColor>(pattern[static_cast<std::size_t>(i)]));
          const int x = (cell % 6) * 50 + (i % 4) * 10, y = (cell / 6) * 30 + (i / 4) * 10;
          c.FillRect(Rect(x, y, x + 10, y + 10));
        }
    });
  }
};

TEST_F(MetafileBitmaps, EveryBitDepthAndCompressionDrawsItsColours) {
  std::vector<Dib> dibs;
  std::vector<int> usages;
  auto add = [&](const DibSpec& d, int usage = 0) {
    dibs.push_back(MakeDib(d));
    usages.push_back(usage);
  };
  add(Indexed(4));
  add(Indexed(8));
  DibSpec rle8 = Indexed(8);
  rle8.Compression = 1;
  add(rle8);
  DibSpec rle4 = Indexed(4);
  rle4.Compression = 2;
  add(rle4);
  add(Direct(16));  // five bits a colour
  DibSpec b565 = Direct(16);
  b565.Compression = 3;
  b565.Masks[0] = 0xF800, b565.Masks[1] = 0x07E0, b565.Masks[2] = 0x001F;
  add(b565);
  add(Direct(24));
  add(Direct(32));
  DibSpec masks32 = Direct(32);
  masks32.Compression = 3;
  masks32.Masks[0] = 0x000000FF, masks32.Masks[1] = 0x0000FF00, masks32.Masks[2] = 0x00FF0000;
  add(masks32);
  DibSpec topDown = Direct(24);
  topDown.TopDown = true;
  add(topDown);
  DibSpec core = Indexed(8);  // the old 12-byte header with 3-byte colours
  core.HeaderSize = 12;
  add(core);
  DibSpec v5 = Direct(32);  // the 124-byte header holding the masks
  v5.HeaderSize = 124;
  v5.Compression = 3;
  v5.Masks[0] = 0x00FF0000, v5.Masks[1] = 0x0000FF00, v5.Masks[2] = 0x000000FF;
  add(v5);
  // Colours given as indices into the selected logical palette (the default one here).
  DibSpec pal = Indexed(8);
  pal.PalIndices = true;
  pal.Table = {13, 14, 16, 15, 0, 19, 17, 18};
  add(pal, 1);
  // No colour table: the default palette's colours.
  DibSpec bare = Indexed(8);
  bare.Table.clear();
  bare.Pixels = {13, 14, 16, 15, 0, 19, 17, 18};
  add(bare);

  EmfWriter e(300, 90);
  for (std::size_t i = 0; i < dibs.size(); ++i) {
    const int x = static_cast<int>(i % 6) * 50, y = static_cast<int>(i / 6) * 30;
    e.StretchDibits(x, y, 40, 20, dibs[i], 0, 0, 4, 2, 0x00CC0020, usages[i]);
  }
  EXPECT_EQ(Differing(*Draw(e.Bytes(), 300, 90), *Cells(static_cast<int>(dibs.size()), Colours(), 300, 90)),
            0);

  // One bit a pixel takes its two table colours.
  DibSpec mono;
  mono.Width = 4;
  mono.Height = 2;
  mono.BitCount = 1;
  mono.Pixels = {0, 1, 1, 0, 1, 0, 0, 1};
  mono.Table = {Rgb(0, 0, 128), Rgb(255, 128, 0)};
  EmfWriter m(300, 90);
  m.StretchDibits(0, 0, 40, 20, MakeDib(mono), 0, 0, 4, 2);
  const std::vector<std::uint32_t> two = {Rgb(0, 0, 128), Rgb(255, 128, 0), Rgb(255, 128, 0),
                                          Rgb(0, 0, 128), Rgb(255, 128, 0), Rgb(0, 0, 128),
                                          Rgb(0, 0, 128), Rgb(255, 128, 0)};
  EXPECT_EQ(Differing(*Draw(m.Bytes(), 300, 90), *Cells(1, two, 300, 90)), 0);
}

TEST_F(MetafileBitmaps, BitmapsSetToTheDeviceKeepOnePixelPerPixelWhateverTheMapping) {
  // Logical units ten pixels large; the bitmap's top-left at logical (2, 3) is device (20, 30),
  // and its 4 x 2 pixels stay 4 x 2.
  EmfWriter e(100, 100);
  e.MapMode(8).WindowExt(10, 10).ViewportExt(100, 100).SetDibits(2, 3, MakeDib(Direct(24)), 0, 0, 4, 2, 0, 2);
  // A band of a taller bitmap: its rows 1 and 2 from the lower edge only (the upper row here is
  // the band's second), at (6, 0); the source is the band's lower row.
  DibSpec band = Direct(24);
  e.SetDibits(6, 0, MakeDib(band), 0, 1, 4, 1, 1, 2);
  const auto expected = MetafileTest::Direct(100, 100, [](TCanvas& c) {
    for (int i = 0; i < 8; ++i)
      c.SetPixel(20 + i % 4, 30 + i / 4, static_cast<TColor>(Colours()[static_cast<std::size_t>(i)]));
    for (int i = 4; i < 8; ++i)
      c.SetPixel(60 + i % 4, 0, static_cast<TColor>(Colours()[static_cast<std::size_t>(i)]));
  });
  EXPECT_EQ(Differing(*Draw(e.Bytes(), 100, 100), *expected), 0);

  // The same in a Windows metafile: the source's upper row (1 from the lower edge) at (50, 50).
  WmfWriter w(100, 100);
  w.SetDibToDev(50, 50, MakeDib(Direct(24)), 0, 1, 4, 1);
  const auto wexpected = MetafileTest::Direct(100, 100, [](TCanvas& c) {
    for (int i = 0; i < 4; ++i)
      c.SetPixel(50 + i, 50, static_cast<TColor>(Colours()[static_cast<std::size_t>(i)]));
  });
  EXPECT_EQ(Differing(*Draw(w.Bytes(), 100, 100), *wexpected), 0);
}

TEST_F(MetafileBitmaps, RasterOperationsCombineSourceBrushAndWhatLiesBeneath) {
  // Over a red ground: a source of black, white, blue and green pixels under each operation in
  // its cell; the brush is blue.
  DibSpec spec;
  spec.Width = 4;
  spec.Height = 1;
  spec.Pixels = {kBlack, kWhite, kBlue, kGreen};
  const Dib source = MakeDib(spec);
  const std::uint32_t rops[] = {0x00CC0020, 0x00330008, 0x008800C6, 0x00EE0086, 0x00660046, 0x00C000CA,
                                0x00F00021, 0x005A0049, 0x00550009, 0x00000042, 0x00FF0062};
  const bool usesSource[] = {true, true, true, true, true, true, false, false, false, false, false};
  EmfWriter e(300, 60);
  e.Pen(1, 5, 0, 0).Select(1).Brush(2, 0, kRed).Select(2).Rectangle(0, 0, 301, 61);
  e.Brush(3, 0, kBlue).Select(3);
  for (int i = 0; i < 11; ++i) {
    const int x = (i % 6) * 50, y = (i / 6) * 30;
    e.Blt(77, x, y, 40, 20, usesSource[i] ? source : Dib(), 0, 0, 4, 1, rops[i]);
  }
  // What each operation makes of red beneath, per source pixel.
  const std::vector<std::vector<std::uint32_t>> expected = {
      {kBlack, kWhite, kBlue, kGreen},           // SRCCOPY
      {kWhite, kBlack, kYellow, kMagenta},       // NOTSRCCOPY
      {kBlack, kRed, kBlack, kBlack},            // SRCAND
      {kRed, kWhite, kMagenta, kYellow},         // SRCPAINT
      {kRed, kCyan, kMagenta, kYellow},          // SRCINVERT
      {kBlack, kBlue, kBlue, kBlack},            // MERGECOPY: source and brush
      {kBlue, kBlue, kBlue, kBlue},              // PATCOPY
      {kMagenta, kMagenta, kMagenta, kMagenta},  // PATINVERT
      {kCyan, kCyan, kCyan, kCyan},              // DSTINVERT
      {kBlack, kBlack, kBlack, kBlack},          // BLACKNESS
      {kWhite, kWhite, kWhite, kWhite}};         // WHITENESS
  const auto direct = MetafileTest::Direct(300, 60, [&](TCanvas& c) {
    c.Brush()->SetColor(clRed);
    c.FillRect(Rect(0, 0, 300, 60));
    for (int i = 0; i < 11; ++i)
      for (int k = 0; k < 4; ++k) {
        c.Brush()->SetColor(
            static_cast<TColor>(expected[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)]));
        const int x = (i % 6) * 50 + 10 * k, y = (i / 6) * 30;
        c.FillRect(Rect(x, y, x + 10, y + 20));
      }
  });
  EXPECT_EQ(Differing(*Draw(e.Bytes(), 300, 60), *direct), 0);

  // A negative destination width mirrors the source; a source reaching past the bitmap draws
  // the part that is there.
  EmfWriter m(100, 20);
  m.Blt(77, 40, 0, -40, 10, source, 0, 0, 4, 1, 0x00CC0020)
      .Blt(76, 50, 0, 20, 10, source, 2, 0, 0, 0, 0x00CC0020);
  const auto mirrored = MetafileTest::Direct(100, 20, [&](TCanvas& c) {
    for (int k = 0; k < 4; ++k) {
      c.Brush()->SetColor(static_cast<TColor>(spec.Pixels[static_cast<std::size_t>(3 - k)]));
      c.FillRect(Rect(10 * k, 0, 10 * k + 10, 10));
    }
    c.SetPixel(50, 0, static_cast<TColor>(kBlue));
    c.SetPixel(51, 0, static_cast<TColor>(kGreen));
  });
  EXPECT_EQ(Differing(*Draw(m.Bytes(), 100, 20), *mirrored), 0);

  // A Windows metafile's blit without a bitmap fills with the brush.
  WmfWriter w(100, 20);
  w.Brush(0, kBlue).Select(0).DibBitBlt(0, 0, 30, 10, nullptr, 0, 0, 0x00F00021);
  w.DibBitBlt(40, 0, 4, 1, &source, 0, 0, 0x00330008);
  const auto wdirect = MetafileTest::Direct(100, 20, [&](TCanvas& c) {
    c.Brush()->SetColor(clBlue);
    c.FillRect(Rect(0, 0, 30, 10));
    const TColor inverted[] = {clWhite, clBlack, clYellow, clFuchsia};
    for (int k = 0; k < 4; ++k) c.SetPixel(40 + k, 0, inverted[k]);
  });
  EXPECT_EQ(Differing(*Draw(w.Bytes(), 100, 20), *wdirect), 0);
}

TEST_F(MetafileBitmaps, AlphaTransparentMaskAndParallelogramBlits) {
  EmfWriter e(200, 100);
  // Red at half strength over white.
  e.Blt(114, 0, 0, 20, 20, Dib(1, 1, kRed), 0, 0, 1, 1, 0x00800000);
  // The source's own alpha (colours premultiplied): opaque red, nothing, blue at half.
  DibSpec alpha;
  alpha.Width = 3;
  alpha.Height = 1;
  alpha.BitCount = 32;
  alpha.Pixels = {0xFF0000FFu, 0x00000000u, 0x80800000u};
  e.Blt(114, 30, 0, 30, 10, MakeDib(alpha), 0, 0, 3, 1, 0x01FF0000);
  // Magenta pixels of the source are left out: the blue ground shows through.
  e.Brush(1, 0, kBlue).Select(1).Pen(2, 5, 0, 0).Select(2).Rectangle(0, 30, 41, 51);
  DibSpec keyed;
  keyed.Width = 2;
  keyed.Height = 1;
  keyed.Pixels = {kMagenta, kGreen};
  e.Blt(116, 0, 30, 40, 20, MakeDib(keyed), 0, 0, 2, 1, kMagenta);
  // The source where the mask is set, the ground (the destination kept) where it is not.
  DibSpec mask;
  mask.Width = 2;
  mask.Height = 1;
  mask.BitCount = 1;
  mask.Pixels = {1, 0};
  mask.Table = {kBlack, kWhite};
  e.Rectangle(60, 30, 101, 51).MaskBlt(60, 30, 2, 1, Dib(2, 1, kRed), 0, 0, MakeDib(mask), 0, 0, 0xAACC0020);
  // A parallelogram whose top-left corner is right of its top-right one: the source mirrored.
  e.PlgBlt({{{160, 0}, {120, 0}, {160, 20}}}, MakeDib(keyed), 0, 0, 2, 1);
  std::unique_ptr<TBitmap> b = Draw(e.Bytes(), 200, 100);
  for (int x : {0, 10, 19}) {
    EXPECT_EQ(Channel(*b, x, 10, 0), 255);
    EXPECT_NEAR(Channel(*b, x, 10, 1), 127, 2) << "half red over white";
  }
  EXPECT_EQ(b->Canvas()->Pixels(35, 5), clRed);
  EXPECT_EQ(b->Canvas()->Pixels(45, 5), clWhite);
  EXPECT_NEAR(Channel(*b, 55, 5, 0), 127, 2);
  EXPECT_NEAR(Channel(*b, 55, 5, 2), 255, 2);
  EXPECT_EQ(b->Canvas()->Pixels(10, 40), clBlue) << "the transparent colour leaves the ground";
  EXPECT_EQ(b->Canvas()->Pixels(30, 40), clLime);
  EXPECT_EQ(b->Canvas()->Pixels(60, 30), clRed);
  EXPECT_EQ(b->Canvas()->Pixels(61, 30), clBlue) << "the mask's 0 keeps the ground";
  EXPECT_EQ(b->Canvas()->Pixels(130, 10), clLime);
  EXPECT_EQ(b->Canvas()->Pixels(150, 10), clFuchsia);
}

TEST_F(MetafileBitmaps, GradientsShadeBetweenTheirVertexColours) {
  EmfWriter e(300, 100);
  // Red to blue from left to right, black to white from top to bottom, and a triangle of red,
  // green and blue corners.
  e.Gradient({{0, 0, kRed}, {100, 40, kBlue}}, {{0, 1}}, 0);
  e.Gradient({{0, 50, kBlack}, {100, 100, kWhite}}, {{0, 1}}, 1);
  e.Gradient({{150, 0, kRed}, {300, 0, kGreen}, {150, 100, kBlue}}, {{0, 1, 2}}, 2);
  std::unique_ptr<TBitmap> b = Draw(e.Bytes(), 300, 100);
  EXPECT_GT(Channel(*b, 1, 20, 0), 240);
  EXPECT_LT(Channel(*b, 1, 20, 2), 15);
  EXPECT_NEAR(Channel(*b, 50, 20, 0), 128, 8);
  EXPECT_NEAR(Channel(*b, 50, 20, 2), 128, 8);
  EXPECT_GT(Channel(*b, 98, 20, 2), 240);
  EXPECT_EQ(b->Canvas()->Pixels(100, 20), clWhite) << "the right edge is outside";
  EXPECT_LT(Channel(*b, 50, 51, 1), 15);
  EXPECT_NEAR(Channel(*b, 50, 75, 1), 128, 8);
  EXPECT_GT(Channel(*b, 50, 98, 1), 240);
  EXPECT_GT(Channel(*b, 152, 2, 0), 240) << "each corner its colour";
  EXPECT_GT(Channel(*b, 290, 2, 1), 200);
  EXPECT_GT(Channel(*b, 152, 90, 2), 200);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(Channel(*b, 200, 33, c), 85, 12) << "the middle mixes all three";
  EXPECT_EQ(b->Canvas()->Pixels(290, 90), clWhite) << "outside the triangle";
}

}  // namespace
