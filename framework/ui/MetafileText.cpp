// The metafile player's text: characters in both widths, or glyph indices of the selected font,
// at a reference point with the text alignment, the font's escapement, the advances the record
// gives (horizontal, and vertical with ETO_PDY), an opaque or clipping rectangle and the
// background mode. Text drawn while a path is being recorded becomes the glyphs' outlines.
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <algorithm>

#include "framework/ui/Gdi.h"
#include "framework/ui/MetafileDc.h"
#include "framework/ui/QtBackend.h"

namespace qtui::mf {

QString DecodeAnsi(std::string_view bytes, int charSet) {
  if (charSet == 2) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return ToQ(bytes);
}

LogFont ReadLogFont(Bytes b, bool wide) {
  // height, width, escapement, orientation, weight; italic, underline, strike-out, char set,
  // three precisions and the pitch; the face name.
  LogFont f;
  const std::size_t fixed = wide ? 28 : 18;
  if (wide) {
    f.Height = b.I32(0);
    f.Width = b.I32(4);
    f.Escapement = b.I32(8);
    f.Weight = b.I32(16);
  } else {
    f.Height = b.I16(0);
    f.Width = b.I16(2);
    f.Escapement = b.I16(4);
    f.Weight = b.I16(8);
  }
  const std::size_t flags = wide ? 20 : 10;
  if (b.Has(flags, 4)) {
    f.Italic = b.P[flags] != 0;
    f.Underline = b.P[flags + 1] != 0;
    f.StrikeOut = b.P[flags + 2] != 0;
    f.CharSet = b.P[flags + 3];
  }
  if (wide) {
    for (std::size_t i = 0; i < 32 && b.Has(fixed + 2 * i, 2); ++i) {
      const char16_t c = b.U16(fixed + 2 * i);
      if (!c) break;
      f.Face += QChar(c);
    }
  } else {
    std::string face;
    for (std::size_t i = 0; i < 32 && b.Has(fixed + i, 1); ++i) {
      if (!b.P[fixed + i]) break;
      face += static_cast<char>(b.P[fixed + i]);
    }
    f.Face = DecodeAnsi(face, f.CharSet);
  }
  return f;
}

void Player::FillWith(const QRectF& logical, const QBrush& brush) {
  P.setPen(Qt::NoPen);
  P.setBrush(brush);
  P.drawRect(logical.normalized());
}

namespace {

// The number of glyphs a font has (its maximum-profile table); 65536 when the table is missing.
std::uint32_t GlyphCount(const QRawFont& raw) {
  const QByteArray maxp = raw.fontTable("maxp");
  if (maxp.size() < 6) return 65536;
  return (static_cast<unsigned char>(maxp[4]) << 8) | static_cast<unsigned char>(maxp[5]);
}

// The glyph indices of a text that are drawn. The face named (or the one the framework's table
// stands in for it) draws all it has. A face the machine has neither of is drawn with the font
// the system falls back to, and then only the first 258 glyphs, which outline fonts commonly keep
// in one standard order (the basic Latin letters, figures and signs): any other index would
// come out as a letter of another alphabet.
std::uint32_t GlyphLimit(const QFont& font, const QRawFont& raw) {
  if (!raw.isValid()) return 0;
  const std::uint32_t count = GlyphCount(raw);
  if (QFontInfo(font).family().compare(font.family(), Qt::CaseInsensitive) == 0) return count;
  const QList<quint32> probe = raw.glyphIndexesForString(QStringLiteral("Aa"));
  const bool standardOrder = probe.size() == 2 && probe[0] == 36 && probe[1] == 68;
  return standardOrder ? std::min<std::uint32_t>(count, 258) : 0;
}

}  // namespace

void Player::Text(QPointF ref, const TextRun& text, const std::vector<double>& dxIn,
                  const std::vector<double>& dyIn, std::uint32_t options, const QRectF& box) {
  if (!MappingOk) return;
  Ready();
  if (S.TextAlign & kTaUpdateCp) ref = S.Current;
  if ((options & kEtoOpaque) && !Path) FillWith(box, QBrush(S.BkColor));
  P.save();
  if ((options & kEtoClipped) && !Path) P.setClipRect(box.normalized(), Qt::IntersectClip);
  const QTransform t = P.transform();
  // Font height in device pixels along the logical y axis; the text itself is drawn unscaled
  // and unmirrored at the mapped reference point.
  const double sy = std::hypot(t.m21(), t.m22()), sx = std::hypot(t.m11(), t.m12());
  const double ySign = t.m22() < 0 ? -1 : 1;
  // Face names go through the framework's table, so a face the machine lacks measures like
  // the shipped one that stands for it.
  QFont font(ToQ(FontFaceName(S.Font.Face.isEmpty() ? AnsiString("Arial") : FromQ(S.Font.Face))));
  font.setWeight(static_cast<QFont::Weight>(std::clamp(S.Font.Weight ? S.Font.Weight : 400, 1, 1000)));
  font.setItalic(S.Font.Italic);
  font.setUnderline(S.Font.Underline);
  font.setStrikeOut(S.Font.StrikeOut);
  font.setKerning(false);
  double em = std::fabs(static_cast<double>(S.Font.Height));
  if (em == 0) em = 12;
  if (S.Font.Height > 0) {  // a cell height: take the em that gives that cell
    QFont probe = font;
    probe.setPixelSize(100);
    const double cell = QFontMetricsF(probe).height();
    if (cell > 0) em = em * 100 / cell;
  }
  const double px = em * sy;
  if (!(px >= 0.5 && px <= 10000)) {
    P.restore();
    return;
  }
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
  const QFontMetricsF fm(font);
  QRawFont raw;
  std::uint32_t glyphCount = 0;
  if (text.ByGlyph) {
    raw = QRawFont::fromFont(font);
    glyphCount = GlyphLimit(font, raw);
  }
  // Device offsets of each character from the reference point along the base line.
  const std::size_t n = text.Size();
  std::vector<QPointF> at(n);
  double x = 0, y = 0;
  const double extra = S.TextCharExtra * sx;
  for (std::size_t i = 0; i < n; ++i) {
    at[i] = QPointF(x, y);
    double a;
    if (i < dxIn.size()) {
      a = dxIn[i] * sx;
    } else if (text.ByGlyph) {
      a = raw.isValid() && text.Glyphs[i] < glyphCount
              ? raw.advancesForGlyphIndexes(QList<quint32>{text.Glyphs[i]}).value(0).x()
              : 0;
      a += extra;
    } else {
      a = fm.horizontalAdvance(text.Chars[static_cast<qsizetype>(i)]) + extra;
    }
    x += a;
    if (i < dyIn.size()) y -= dyIn[i] * sy * ySign;
  }
  const double width = x;
  const QPointF origin = t.map(ref);
  const double angle = -static_cast<double>(S.Font.Escapement) / 10.0;
  QTransform frame = QTransform::fromTranslate(origin.x(), origin.y());
  frame.rotate(angle);
  double left = 0, base = fm.ascent();
  const std::uint32_t h = S.TextAlign & kTaCenter;
  if (h == kTaCenter)
    left = -width / 2;
  else if (h == kTaRight)
    left = -width;
  const std::uint32_t v = S.TextAlign & kTaBaseline;
  if (v == kTaBaseline)
    base = 0;
  else if (v == kTaBottom)
    base = -fm.descent();

  if (Path) {
    // The outlines, in the metafile's device coordinates.
    QPainterPath outline;
    for (std::size_t i = 0; i < n; ++i) {
      const QPointF p(left + at[i].x(), base + at[i].y());
      if (text.ByGlyph) {
        if (raw.isValid() && text.Glyphs[i] < glyphCount)
          outline.addPath(raw.pathForGlyph(text.Glyphs[i]).translated(p));
      } else {
        outline.addText(p, font, QString(text.Chars[static_cast<qsizetype>(i)]));
      }
    }
    const QTransform toPainter = DeviceToTarget() * Outer;
    if (toPainter.isInvertible()) Path->addPath((frame * toPainter.inverted()).map(outline));
    P.restore();
    return;
  }

  P.setTransform(frame);
  if (S.BkMode == kOpaque && !(options & kEtoOpaque))
    P.fillRect(QRectF(left, base - fm.ascent(), width, fm.height()), S.BkColor);
  P.setFont(font);
  P.setPen(S.TextColor);
  if (text.ByGlyph) {
    // Glyph indices are drawn as the font's glyphs; indices it cannot stand for are left out.
    // (A run with no glyph left is not drawn at all: its underline would have nothing to go by.)
    bool any = false;
    for (std::size_t i = 0; i < n && !any; ++i) any = text.Glyphs[i] < glyphCount;
    if (raw.isValid() && any) {
      QList<quint32> ids;
      QList<QPointF> positions;
      for (std::size_t i = 0; i < n; ++i)
        if (text.Glyphs[i] < glyphCount) {
          ids.push_back(text.Glyphs[i]);
          positions.push_back(at[i]);
        }
      QGlyphRun run;
      run.setRawFont(raw);
      run.setGlyphIndexes(ids);
      run.setPositions(positions);
      run.setUnderline(S.Font.Underline);
      run.setStrikeOut(S.Font.StrikeOut);
      P.drawGlyphRun(QPointF(left, base), run);
    }
  } else if (dxIn.empty() && dyIn.empty() && extra == 0) {
    P.drawText(QPointF(left, base), text.Chars);
  } else {
    for (std::size_t i = 0; i < n; ++i)
      P.drawText(QPointF(left + at[i].x(), base + at[i].y()), QString(text.Chars[static_cast<qsizetype>(i)]));
  }
  P.restore();
  if (S.TextAlign & kTaUpdateCp) {
    const double total = sx > 0 ? width / sx : 0;
    S.Current = ref + QPointF(h == kTaRight ? -total : h == kTaCenter ? 0 : total, 0);
  }
}

}  // namespace qtui::mf
