// Text output through device contexts measures and draws exactly what the text shaper makes of
// the line (the program draws lines of plain characters glyph by glyph without shaping them):
// every shipped face, style, size and letter spacing against Qt's own drawing, clipped and not,
// lines with characters that need the shaper, and faces whose ligatures must survive.
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/ui/Gdi.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

class Text : public uitest::UiTest {
 protected:
  static constexpr int kWidth = 900, kHeight = 70;
  static constexpr QRgb kPaper = 0xFFF4F0E8;

  void SetUp() override {
    uitest::UiTest::SetUp();
    FImage = QImage(kWidth, kHeight, QImage::Format_RGB32);
    FOracle = QImage(kWidth, kHeight, QImage::Format_RGB32);
    FDc = CreateImageDC(&FImage);
  }
  void TearDown() override {
    DeleteDC(FDc);
    uitest::UiTest::TearDown();
  }

  // The font of a context as the shaper sees it (the letter spacing applied).
  static QFont ShaperFont(HFONT font, int extra) {
    QFont f = font->Font;
    if (extra != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, extra);
    return f;
  }

  // Draws text with ExtTextOut at (x, y) (top left), optionally clipped to clip, and the same
  // line with Qt's own text drawing; true when every pixel agrees.
  bool SameAsShaper(HFONT font, int extra, const std::string& text, int x, int y, const TRect* clip,
                    std::string& why) {
    FImage.fill(kPaper);
    FOracle.fill(kPaper);
    SelectObject(FDc, font);
    SetTextCharacterExtra(FDc, extra);
    SetBkMode(FDc, TRANSPARENT);
    SetTextColor(FDc, 0x00203040);
    SetTextAlign(FDc, TA_LEFT | TA_TOP);
    ExtTextOut(FDc, x, y, clip ? unsigned(ETO_CLIPPED) : 0u, clip, text);
    // Drawing again after clipped text must not stay clipped.
    TRect after = Rect(kWidth - 20, kHeight - 20, kWidth - 10, kHeight - 10);
    HBRUSH red = CreateSolidBrush(clRed);
    FillRect(FDc, after, red);
    DeleteObject(red);
    QFont f = ShaperFont(font, extra);
    {
      QPainter p(&FOracle);
      p.setFont(f);
      p.setPen(QColor(0x40, 0x30, 0x20));
      if (clip) p.setClipRect(qtui::ToQ(*clip));
      p.drawText(QPoint(x, y + QFontMetrics(f).ascent()), qtui::ToQ(text));
      p.setClipping(false);
      p.fillRect(qtui::ToQ(after), Qt::red);
    }
    FDc->Surface->End();
    TSize size{};
    GetTextExtentPoint32(FDc, text, size);
    const int expected = QFontMetrics(f).horizontalAdvance(qtui::ToQ(text));
    if (size.cx != expected) {
      why = "width " + std::to_string(size.cx) + " instead of " + std::to_string(expected);
      return false;
    }
    if (FImage == FOracle) return true;
    for (int row = 0; row < kHeight; ++row)
      for (int col = 0; col < kWidth; ++col)
        if (FImage.pixel(col, row) != FOracle.pixel(col, row)) {
          why = "pixel " + std::to_string(col) + "," + std::to_string(row);
          return false;
        }
    return true;
  }

  // The handle of a font by name, height in pixels (negative) and style bits (1 bold, 2 italic,
  // 4 underlined).
  HFONT Font(const char* name, int height, int style) {
    auto* f = new TFont;
    FFonts.emplace_back(f);
    f->SetName(name);
    f->SetHeight(height);
    TFontStyles styles;
    if (style & 1) styles << fsBold;
    if (style & 2) styles << fsItalic;
    if (style & 4) styles << fsUnderline;
    f->SetStyle(styles);
    return f->Handle();
  }

  QImage FImage, FOracle;
  HDC FDc = nullptr;
  std::vector<std::unique_ptr<TFont>> FFonts;
};

// Lines of the code page's printable characters, some mixed at random with blanks.
std::vector<std::string> SampleLines() {
  std::vector<std::string> lines;
  std::string all;
  for (int c = 0x20; c <= 0xFF; ++c)
    if (c != 0x7F && c != 0x98 && c != 0xAD) all += static_cast<char>(c);
  for (size_t at = 0; at < all.size(); at += 48) lines.push_back(all.substr(at, 48));
  std::mt19937 random(1251);
  for (int n = 0; n < 6; ++n) {
    std::string s;
    for (int k = 0; k < 40; ++k) s += all[random() % all.size()];
    lines.push_back(s);
  }
  lines.push_back("12345:19");
  lines.push_back("Wo AV To LT fi ffi Ty yy 11");
  return lines;
}

TEST_F(Text, PlainLinesDrawAndMeasureAsTheShaperLaysThemOut) {
  const std::vector<std::string> lines = SampleLines();
  const char* faces[] = {"MS Sans Serif", "Times New Roman", "Courier New"};
  int checked = 0;
  for (const char* face : faces)
    for (int style : {0, 1, 2, 3})
      for (int height : {-8, -11, -13, -16, -21, -40})
        for (int extra : {0, 2, -1}) {
          HFONT font = Font(face, height, style);
          for (size_t i = 0; i < lines.size(); ++i) {
            std::string why;
            SCOPED_TRACE(std::string(face) + " " + std::to_string(height) + " style " +
                         std::to_string(style) + " extra " + std::to_string(extra) + " line " +
                         std::to_string(i));
            ASSERT_TRUE(SameAsShaper(font, extra, lines[i], 7, 9, nullptr, why)) << why;
            // Rectangles well around the line, just around its box, and cutting through its
            // glyphs on one side or all.
            TSize size{};
            GetTextExtentPoint32(FDc, lines[i], size);
            int h = -height;
            for (TRect clip : {Rect(2, 2, kWidth - 30, kHeight - 2), Rect(7, 9, 7 + size.cx, 9 + size.cy),
                               Rect(8, 0, kWidth, kHeight), Rect(0, 0, 7 + size.cx - 1, kHeight),
                               Rect(0, 9 + h / 3, kWidth, kHeight), Rect(0, 0, kWidth, 9 + h - 2),
                               Rect(11, 9 + h / 3, 200, 9 + h - 2)})
              ASSERT_TRUE(SameAsShaper(font, extra, lines[i], 7, 9, &clip, why)) << why;
            ++checked;
          }
        }
  EXPECT_GT(checked, 1000);
}

TEST_F(Text, LinesThatNeedTheShaperAndFacesWithLigaturesKeepItsResult) {
  HFONT sans = Font("Arial", -13, 0);
  std::string why;
  // A soft hyphen, a tab, the unassigned byte and underlined text go through the shaper.
  for (std::string line : {std::string("co\xAD"
                                       "operate"),
                           std::string("a\tb"), std::string("x\x98y")}) {
    EXPECT_TRUE(SameAsShaper(sans, 0, line, 5, 5, nullptr, why)) << why;
  }
  HFONT underlined = Font("Arial", -13, 4);
  EXPECT_TRUE(SameAsShaper(underlined, 0, "Underlined text", 5, 5, nullptr, why)) << why;

  // A face that joins "fi" and "ffi" into ligatures draws them joined, as the shaper does.
  HFONT ligatures = Font("DejaVu Sans", -16, 0);
  if (QFontInfo(ligatures->Font).family() != QStringLiteral("DejaVu Sans"))
    GTEST_SKIP() << "DejaVu Sans is not installed";
  EXPECT_TRUE(SameAsShaper(ligatures, 0, "fine office fluff", 5, 5, nullptr, why)) << why;
  TRect cut = Rect(12, 0, 60, 40);
  EXPECT_TRUE(SameAsShaper(ligatures, 0, "fine office fluff", 5, 5, &cut, why)) << why;
}

TEST_F(Text, RightToLeftReadingPutsTheEndingMarkFirst) {
  // In a right-to-left line the "!" after the left-to-right word is read first, so it stands at
  // the line's left: "abc!" then draws as "!abc" does from left to right.
  HFONT font = Font("Arial", -20, 0);
  auto drawn = [&](const std::string& text, unsigned options) {
    FImage.fill(kPaper);
    SelectObject(FDc, font);
    SetBkMode(FDc, TRANSPARENT);
    SetTextColor(FDc, 0);
    SetTextAlign(FDc, TA_LEFT | TA_TOP);
    const TRect clip = Rect(0, 0, kWidth, kHeight);
    ExtTextOut(FDc, 20, 10, options | ETO_CLIPPED, &clip, text);
    FDc->Surface->End();
    return FImage.copy();
  };
  const QImage rtl = drawn("abc!", ETO_RTLREADING);
  EXPECT_TRUE(rtl == drawn("!abc", 0));
  EXPECT_FALSE(rtl == drawn("abc!", 0));
  TSize size{};
  GetTextExtentPoint32(FDc, "abc!", size);
  EXPECT_GT(size.cx, 0);
}

}  // namespace
