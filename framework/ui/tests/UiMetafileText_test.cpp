// Text in metafile pictures beyond the single text records: several strings of one poly-text
// record, the small text record in both character widths, and text given as glyph indices of the
// selected font, which is drawn as that font's glyphs (not as characters of those codes).
#include <QFont>
#include <QRawFont>

#include "framework/ui/Gdi.h"
#include "framework/ui/tests/MetafileTestSupport.h"

namespace {

using namespace mftest;

class MetafileText : public MetafileTest {
 protected:
  static EmfWriter Page() {
    EmfWriter e(200, 60);
    e.Font(1, -20, 400, 204, "Arial").Select(1).BkMode(1);
    return e;
  }
  // The glyph indices of text in the face the program draws "Arial" with, at 20 pixels.
  static std::vector<std::uint16_t> GlyphsOf(const QString& text, const QString& face) {
    QFont font(face);
    font.setPixelSize(20);
    std::vector<std::uint16_t> ids;
    for (quint32 id : QRawFont::fromFont(font).glyphIndexesForString(text))
      ids.push_back(static_cast<std::uint16_t>(id));
    return ids;
  }
};

TEST_F(MetafileText, PolyTextAndSmallTextDrawAsTheirSingleTextRecords) {
  // Two strings of one record draw as two records of one string each.
  EmfWriter poly = Page(), single = Page();
  poly.PolyTextW({{{10, 5}, u"\u0418\u0442\u043E\u0433\u043E"}, {{20, 30}, u"ABC"}});
  single.TextW(10, 5, u"\u0418\u0442\u043E\u0433\u043E").TextW(20, 30, u"ABC");
  std::unique_ptr<TBitmap> a = Draw(poly.Bytes(), 200, 60), b = Draw(single.Bytes(), 200, 60);
  EXPECT_GT(Count(*a, Rect(0, 0, 200, 60), clBlack), 60);
  EXPECT_EQ(Differing(*a, *b), 0);

  // The small record's one-byte text reads in the font's code page; its two-byte text as UTF-16.
  EmfWriter small = Page(), ansi = Page();
  small.SmallText(10, 5, "\xC8\xF2\xEE\xE3\xEE").SmallTextW(20, 30, u"\u0418\u0442\u043E\u0433\u043E");
  ansi.TextA(10, 5, "\xC8\xF2\xEE\xE3\xEE").TextW(20, 30, u"\u0418\u0442\u043E\u0433\u043E");
  std::unique_ptr<TBitmap> s = Draw(small.Bytes(), 200, 60);
  EXPECT_GT(Count(*s, Rect(0, 0, 200, 60), clBlack), 60);
  EXPECT_EQ(Differing(*s, *Draw(ansi.Bytes(), 200, 60)), 0);
}

TEST_F(MetafileText, GlyphIndicesDrawTheSelectedFontsGlyphs) {
  // "Итого" as the glyphs of the face that stands for Arial draws as the same letters.
  const QString face = qtui::ToQ(FontFaceName("Arial"));
  EmfWriter glyphs = Page(), chars = Page();
  glyphs.Glyphs(10, 10, GlyphsOf(QString::fromUtf16(u"\u0418\u0442\u043E\u0433\u043E"), face), 14);
  chars.TextW(10, 10, u"\u0418\u0442\u043E\u0433\u043E", 14);
  std::unique_ptr<TBitmap> g = Draw(glyphs.Bytes(), 200, 60);
  EXPECT_GT(Count(*g, Rect(0, 0, 200, 60), clBlack), 30);
  EXPECT_EQ(Differing(*g, *Draw(chars.Bytes(), 200, 60)), 0);

  // An index past the font's glyphs draws nothing, in an underlined font too.
  EmfWriter beyond = Page();
  beyond.Glyphs(10, 10, {65000, 65001}, 14);
  beyond.Font(2, -20, 400, 204, "Arial", true).Select(2).Glyphs(10, 30, {65000});
  EXPECT_EQ(Count(*Draw(beyond.Bytes(), 200, 60), Rect(0, 0, 200, 60), clWhite), 200 * 60);

  // A face the machine lacks: the letters of the common glyph order ("A", "a") are drawn from
  // the font the system falls back to, an index beyond that order (a Cyrillic letter of the
  // fallback font) is left out rather than drawn as some other letter.
  EmfWriter lacking(200, 60), latin(200, 60);
  lacking.Font(1, -20, 400, 204, "No Such Face 7").Select(1).BkMode(1);
  latin.Font(1, -20, 400, 204, "No Such Face 7").Select(1).BkMode(1);
  std::vector<std::uint16_t> ids = GlyphsOf("Aa", "No Such Face 7");
  ASSERT_EQ(ids, (std::vector<std::uint16_t>{36, 68})) << "the fallback font keeps the common order";
  ids.push_back(GlyphsOf(QString::fromUtf16(u"\u0418"), "No Such Face 7").at(0));
  lacking.Glyphs(10, 10, ids, 14);
  latin.TextA(10, 10, "Aa", 14);
  std::unique_ptr<TBitmap> l = Draw(lacking.Bytes(), 200, 60);
  EXPECT_GT(Count(*l, Rect(0, 0, 200, 60), clBlack), 20);
  EXPECT_EQ(Differing(*l, *Draw(latin.Bytes(), 200, 60)), 0);
}

}  // namespace
