// Private to framework/ui: what text output and measuring need of a font, worked out once per
// font and letter spacing (Gdi.cpp measures and draws text with it).
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRawFont>
#include <QRect>
#include <array>
#include <bitset>
#include <string_view>

#include "framework/ui/Messages.h"

// The font's metrics, and the code page 1251 characters that the text shaper turns into one
// glyph each of one face, with an advance of their own whatever stands around them (the face
// has no default ligatures or contextual forms that could join them, and kerning is off). A line
// made only of such characters is measured by adding their advances and drawn glyph by glyph,
// exactly as the shaper lays it out, without shaping it on every call; any other line goes
// through the shaper.
struct TFontText {
  explicit TFontText(const QFont& font);
  QFont Font;  // the letter spacing applied
  QFontMetrics Metrics;
  int Ascent = 0, Height = 0;
  int BlankWidth = 0;      // of one blank measured alone, as justification spaces words
  bool Direct = false;     // the glyph table below holds
  std::bitset<256> Plain;  // the characters it answers for
  QRawFont Raw;            // the face their glyphs come from
  std::array<quint32, 256> Glyph{};
  std::array<qint32, 256> Advance{};  // 1/64 pixel, letter spacing included
  // Where the ink of each plain glyph may lie, in pixels from its pen position on the base line
  // (with a pixel's margin): columns [InkLeft, InkRight), rows [InkTop, InkBottom).
  std::array<qint16, 256> InkLeft{}, InkRight{}, InkTop{}, InkBottom{};

  // The text shaper's rounding of a width in 1/64 pixel to whole pixels.
  static int Round(qint64 v) { return static_cast<int>((v + 32) >> 6); }
  // Whether plain lines go to a raster painter glyph by glyph: not for large glyphs, which the
  // raster engine draws as outlines of its own.
  bool RasterDirect() const { return Direct && Font.pixelSize() < 64; }
  bool IsPlain(std::string_view text) const {
    if (!Direct) return false;
    for (unsigned char c : text)
      if (!Plain.test(c)) return false;
    return true;
  }
  // The pixels the glyphs of plain text may touch, from its start on the base line.
  QRect InkBox(std::string_view text) const {
    qint64 pen = 0;
    int left = 0, right = 0, top = 0, bottom = 0;
    bool any = false;
    for (unsigned char c : text) {
      int from = static_cast<int>(pen >> 6), to = static_cast<int>((pen + 63) >> 6);
      int l = from + InkLeft[c], r = to + InkRight[c];
      if (!any || l < left) left = l;
      if (!any || r > right) right = r;
      if (!any || InkTop[c] < top) top = InkTop[c];
      if (!any || InkBottom[c] > bottom) bottom = InkBottom[c];
      any = true;
      pen += Advance[c];
    }
    return any ? QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) : QRect();
  }
  int PlainWidth(std::string_view text) const {
    qint64 sum = 0;
    for (unsigned char c : text) sum += Advance[c];
    return Round(sum);
  }
};

// The text data of font with extra pixels after every character (kept with the font).
const TFontText& FontText(HFONT font, int extra);
