// A template's metafile picture printed to a PDF file and read back: what its records draw (a
// pie, a region, a bitmap, Cyrillic text and glyph-index text, all under a viewport scaled by
// half) is on the printed page, in its place within the picture, in its colours.
#include <sstream>

#include "framework/ui/tests/MetafileWriter.h"
#include "reports/tests/FrUiSupport.h"

namespace {

using namespace frtest;
using mftest::Rgb;

// A colour page read from a PPM file.
struct TColourPage {
  int Width = 0, Height = 0;
  std::string Pixels;
  bool Is(int x, int y, int r, int g, int b) const {
    const std::size_t at =
        3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x));
    auto near = [](char c, int v) { return std::abs(static_cast<unsigned char>(c) - v) < 60; };
    return near(Pixels[at], r) && near(Pixels[at + 1], g) && near(Pixels[at + 2], b);
  }
  // The bounds of the pixels of a colour: left, top, right, bottom (exclusive); empty if none.
  TRect Bounds(int r, int g, int b) const {
    TRect box{Width, Height, 0, 0};
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x)
        if (Is(x, y, r, g, b))
          box = TRect{std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1),
                      std::max(box.Bottom, y + 1)};
    return box;
  }
};

TColourPage Rendered(const AnsiString& pdf) {
  const AnsiString stem = pdf + "-colour";
  int code = -1;
  TColourPage page;
  if (!ExecuteProcess("pdftoppm", {"-r", "96", "-singlefile", "-f", "1", "-l", "1", pdf, stem}, "", code) ||
      code != 0)
    return page;
  AnsiString bytes;
  ReadFileContents(stem + ".ppm", bytes);
  std::istringstream in(bytes);
  std::string magic;
  int maxValue = 0;
  in >> magic >> page.Width >> page.Height >> maxValue;
  in.get();
  if (magic != "P6" || maxValue != 255) return TColourPage{};
  page.Pixels = bytes.substr(static_cast<std::size_t>(in.tellg()));
  return page;
}

class MetafilePrint : public PdfPrintTest {
 protected:
  TComponent owner{nullptr};
};

TEST_F(MetafilePrint, APictureOfATemplatePrintsWhatItsRecordsDraw) {
  // A 400 x 200 picture whose records use a window twice as large, scaled down by its viewport:
  // a red pie of the upper-right quarter on the left, a blue L of two region rectangles in the
  // middle, a green bitmap on the right, and under them a line of Cyrillic text and one of
  // glyph-index text (the common order's "ABC").
  mftest::EmfWriter e(400, 200);
  e.MapMode(8).WindowExt(800, 400).ViewportExt(800, 400).ScaleViewportExt(1, 2, 1, 2);
  e.Brush(1, 0, Rgb(255, 0, 0)).Select(1).Pen(2, 5, 0, 0).Select(2);
  e.ArcRecord(47, 20, 20, 260, 260, 300, 140, 140, 0);
  e.Brush(3, 0, Rgb(0, 0, 255)).FillRgn(3, {{300, 20, 360, 200}, {360, 140, 480, 200}});
  e.StretchDibits(560, 20, 160, 160, mftest::Dib(2, 2, Rgb(0, 255, 0)), 0, 0, 2, 2);
  e.Font(4, -40, 400, 204, "Arial")
      .Select(4)
      .BkMode(1)
      .TextW(40, 280, u"\u0418\u0442\u043E\u0433\u043E \u0437\u0430 \u043C\u0435\u0441\u044F\u0446");
  e.Glyphs(500, 280, {36, 37, 38});
  TMetafile picture;
  const std::string bytes = e.Bytes();
  picture.LoadFromBytes(bytes.data(), bytes.size());

  TfrTemplateBuilder b;
  b.Page().Margins(40, 40, 40, 40);
  b.Band(btReportTitle, 100, 220);
  TfrPictureView& view = b.Picture(100, 100, 400, 200);
  view.Picture.SetGraphic(&picture);
  view.Flags = flStretched;
  TfrReport* report = LoadedReport(b, &owner);
  ASSERT_TRUE(report->PrepareReport());
  report->PrintPreparedReport("1", 1, true, 0);

  const AnsiString text = PdfText(pdf);
  EXPECT_NE(text.find("Итого за месяц"_a), AnsiString::npos) << AnsiToUtf8(text);
  const TColourPage page = Rendered(pdf);
  ASSERT_GT(page.Width, 0) << "pdftoppm renders the file";
  const TRect red = page.Bounds(255, 0, 0), blue = page.Bounds(0, 0, 255), green = page.Bounds(0, 255, 0);
  ASSERT_GT(red.Width(), 20);
  ASSERT_GT(blue.Width(), 20);
  ASSERT_GT(green.Width(), 20);
  // Side by side in the order drawn, in the proportions the half-scale mapping gives them on the
  // 400 x 200 picture: the pie a quarter of a circle 120 wide, the L 90 wide, the bitmap 80 wide;
  // the picture's 400 units take about as many pixels at 96 per inch.
  EXPECT_LT(red.Right, blue.Left);
  EXPECT_LT(blue.Right, green.Left);
  const double unit = blue.Width() / 90.0;
  EXPECT_NEAR(unit, 1.0, 0.1);
  EXPECT_NEAR(red.Width(), 60 * unit, 3);
  EXPECT_NEAR(green.Width(), 80 * unit, 4);
  EXPECT_NEAR(blue.Left - red.Left, 80 * unit, 3) << "the pie's left edge is its centre";
  EXPECT_NEAR(green.Left - blue.Left, 130 * unit, 4);
  EXPECT_NEAR(green.Top, blue.Top, 3);
  // The pie runs counter-clockwise from the right to the top: the quarter at the upper right of
  // its centre, whose corner away from the centre is outside the arc.
  EXPECT_TRUE(page.Is(red.Left + 5, red.Bottom - 5, 255, 0, 0));
  EXPECT_TRUE(page.Is(red.Right - 4, red.Top + 4, 255, 255, 255));
  // The L's upper right is not part of the region.
  EXPECT_TRUE(page.Is(blue.Left + 5, blue.Top + 5, 0, 0, 255));
  EXPECT_TRUE(page.Is(blue.Right - 5, blue.Top + 5, 255, 255, 255));
  EXPECT_TRUE(page.Is(blue.Right - 5, blue.Bottom - 5, 0, 0, 255));
  // The glyph-index text is drawn (dark pixels right of the blue region's column, below it).
  int ink = 0;
  for (int y = blue.Bottom + 20; y < blue.Bottom + 60 && y < page.Height; ++y)
    for (int x = green.Left - 30; x < green.Right && x < page.Width; ++x) ink += page.Is(x, y, 0, 0, 0);
  EXPECT_GT(ink, 40) << "the glyphs of ABC";
}

}  // namespace
