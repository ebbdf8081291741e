// Hand-made metafiles for tests: the records are written byte by byte as their layouts stand, so
// that the player is checked against files no recording canvas of this program made.
//
//   EmfWriter e(200, 100);               // a 200 x 100 pixel frame at 96 per inch
//   e.Brush(1, 0, Rgb(255, 0, 0)).Select(1).Rectangle(10, 10, 60, 40);
//   std::string bytes = e.Bytes();
//
// Header-only and free of the user-interface layer, so other folders' tests can use it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mftest {

constexpr std::uint32_t Rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(b) << 16);
}

inline void Put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void Put16(std::string& s, std::uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

// A device-independent bitmap: its info block and its bits.
struct Dib {
  std::string Info, Bits;
  Dib() = default;
  // A bottom-up 24-bit bitmap of one colour.
  Dib(int w, int h, std::uint32_t colour);
};

// How a bitmap is laid out. Pixels are given row by row from the top: colour-table indices up to
// 8 bits per pixel, colours (Rgb(), with an alpha in the high byte for 32 bits) above. The table
// holds colours, or with PalIndices palette indices. Compression 1 and 2 run-length encode 8 and
// 4 bits; 3 puts the masks (red, green, blue) after a 40-byte header or into a longer one.
struct DibSpec {
  int Width = 0, Height = 0, BitCount = 24;
  std::vector<std::uint32_t> Pixels, Table;
  bool TopDown = false, PalIndices = false;
  int HeaderSize = 40;
  std::uint32_t Compression = 0;
  std::uint32_t Masks[3] = {0, 0, 0};
};

inline Dib MakeDib(const DibSpec& d) {
  Dib out;
  std::string& h = out.Info;
  if (d.HeaderSize == 12) {
    Put32(h, 12);
    Put16(h, static_cast<std::uint16_t>(d.Width));
    Put16(h, static_cast<std::uint16_t>(d.Height));
    Put16(h, 1);
    Put16(h, static_cast<std::uint16_t>(d.BitCount));
  } else {
    Put32(h, static_cast<std::uint32_t>(d.HeaderSize));
    Put32(h, static_cast<std::uint32_t>(d.Width));
    Put32(h, static_cast<std::uint32_t>(d.TopDown ? -d.Height : d.Height));
    Put16(h, 1);
    Put16(h, static_cast<std::uint16_t>(d.BitCount));
    Put32(h, d.Compression);
    Put32(h, 0);  // image size
    Put32(h, 0);
    Put32(h, 0);
    Put32(h, static_cast<std::uint32_t>(d.Table.size()));
    Put32(h, 0);
    if (d.HeaderSize > 40) {
      for (std::uint32_t m : d.Masks) Put32(h, m);
      h.resize(static_cast<std::size_t>(d.HeaderSize), '\0');
    } else if (d.Compression == 3) {
      for (std::uint32_t m : d.Masks) Put32(h, m);
    }
  }
  for (std::uint32_t c : d.Table) {
    if (d.PalIndices) {
      Put16(h, static_cast<std::uint16_t>(c));
      continue;
    }
    h += static_cast<char>((c >> 16) & 0xFF);  // blue, green, red
    h += static_cast<char>((c >> 8) & 0xFF);
    h += static_cast<char>(c & 0xFF);
    if (d.HeaderSize != 12) h += '\0';
  }
  auto pixel = [&d](int x, int y) { return d.Pixels[static_cast<std::size_t>(y * d.Width + x)]; };
  auto scale = [](std::uint32_t v, std::uint32_t mask) {  // 0..255 into a mask
    if (!mask) return 0u;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const std::uint32_t m = mask >> shift;
    return ((v * m + 127) / 255) << shift;
  };
  for (int r = 0; r < d.Height; ++r) {
    const int y = d.TopDown ? r : d.Height - 1 - r;
    std::string row;
    if (d.Compression == 1 || d.Compression == 2) {  // one run per pixel, then end of line
      for (int x = 0; x < d.Width; ++x) {
        row += '\x01';
        const auto i = static_cast<char>(pixel(x, y));
        row += d.Compression == 1 ? i : static_cast<char>((i << 4) | i);
      }
      row += std::string("\0\0", 2);
      out.Bits += row;
      continue;
    }
    for (int x = 0; x < d.Width; ++x) {
      const std::uint32_t p = pixel(x, y);
      const std::uint32_t red = p & 0xFF, green = (p >> 8) & 0xFF, blue = (p >> 16) & 0xFF;
      if (d.BitCount <= 8) {
        const int perByte = 8 / d.BitCount, at = x / perByte, shift = 8 - d.BitCount * (x % perByte + 1);
        if (row.size() <= static_cast<std::size_t>(at)) row += '\0';
        row[static_cast<std::size_t>(at)] =
            static_cast<char>(row[static_cast<std::size_t>(at)] | (p << shift));
      } else if (d.BitCount == 16) {
        const std::uint32_t m[3] = {d.Compression == 3 ? d.Masks[0] : 0x7C00u,
                                    d.Compression == 3 ? d.Masks[1] : 0x03E0u,
                                    d.Compression == 3 ? d.Masks[2] : 0x001Fu};
        Put16(row, static_cast<std::uint16_t>(scale(red, m[0]) | scale(green, m[1]) | scale(blue, m[2])));
      } else if (d.BitCount == 24 || d.Compression != 3) {
        row += static_cast<char>(blue);
        row += static_cast<char>(green);
        row += static_cast<char>(red);
        if (d.BitCount == 32) row += static_cast<char>(p >> 24);
      } else {
        Put32(row, scale(red, d.Masks[0]) | scale(green, d.Masks[1]) | scale(blue, d.Masks[2]));
      }
    }
    row.resize(((static_cast<std::size_t>(d.Width) * static_cast<std::size_t>(d.BitCount) + 31) / 32) * 4,
               '\0');
    out.Bits += row;
  }
  if (d.Compression == 1 || d.Compression == 2) out.Bits += std::string("\0\x01", 2);
  return out;
}

inline Dib::Dib(int w, int h, std::uint32_t colour) {
  DibSpec d;
  d.Width = w;
  d.Height = h;
  d.Pixels.assign(static_cast<std::size_t>(w * h), colour);
  *this = MakeDib(d);
}

class EmfWriter {
 public:
  EmfWriter(int width, int height) : W(width), H(height) {}

  EmfWriter& Record(std::uint32_t type, std::string body) {
    while (body.size() % 4) body += '\0';
    Put32(FOut, type);
    Put32(FOut, static_cast<std::uint32_t>(8 + body.size()));
    FOut += body;
    ++FRecords;
    return *this;
  }
  // A record of `size` body bytes (a multiple of 4) that `write` fills in place: records of
  // millions of points are made without a copy of them.
  template <class Write>
  EmfWriter& RecordInPlace(std::uint32_t type, std::size_t size, Write write) {
    Put32(FOut, type);
    Put32(FOut, static_cast<std::uint32_t>(8 + size));
    const std::size_t at = FOut.size();
    FOut.reserve(at + size + 128);  // room for the header and end, added in place
    FOut.resize(at + size);
    write(FOut.data() + at);
    ++FRecords;
    return *this;
  }
  EmfWriter& Pen(std::uint32_t index, int style, int width, std::uint32_t colour) {
    return Record(38, U(index) + U(style) + U(width) + U(0) + U(colour));
  }
  EmfWriter& Brush(std::uint32_t index, int style, std::uint32_t colour, int hatch = 0) {
    return Record(39, U(index) + U(style) + U(colour) + U(hatch));
  }
  // A font by its height (negative: the character height), weight, character set and face.
  EmfWriter& Font(std::uint32_t index, int height, int weight, int charSet, std::string_view face,
                  bool underline = false) {
    std::string s = U(index) + U(height) + U(0) + U(0) + U(0) + U(weight);
    s += '\0';
    s += static_cast<char>(underline);
    s += '\0';
    s += static_cast<char>(charSet);
    s += std::string(4, '\0');
    std::string name;
    for (char c : face) Put16(name, static_cast<unsigned char>(c));
    name.resize(64, '\0');
    return Record(82, s + name);
  }
  EmfWriter& Select(std::uint32_t index) { return Record(37, U(index)); }
  EmfWriter& Delete(std::uint32_t index) { return Record(40, U(index)); }
  EmfWriter& Rectangle(int l, int t, int r, int b) { return Record(43, R(l, t, r, b)); }
  EmfWriter& Ellipse(int l, int t, int r, int b) { return Record(42, R(l, t, r, b)); }
  EmfWriter& MoveTo(int x, int y) { return Record(27, U(x) + U(y)); }
  EmfWriter& LineTo(int x, int y) { return Record(54, U(x) + U(y)); }
  EmfWriter& Polygon16(const std::vector<std::pair<int, int>>& pts) {
    std::string s = R(0, 0, 0, 0) + U(static_cast<int>(pts.size()));
    for (auto [x, y] : pts) {
      Put16(s, static_cast<std::uint16_t>(x));
      Put16(s, static_cast<std::uint16_t>(y));
    }
    return Record(86, s);
  }
  EmfWriter& TextColor(std::uint32_t c) { return Record(24, U(c)); }
  EmfWriter& BkMode(int mode) { return Record(18, U(mode)); }
  EmfWriter& TextAlign(int align) { return Record(22, U(align)); }
  EmfWriter& MapMode(int mode) { return Record(17, U(mode)); }
  EmfWriter& WindowExt(int cx, int cy) { return Record(9, U(cx) + U(cy)); }
  EmfWriter& ViewportExt(int cx, int cy) { return Record(11, U(cx) + U(cy)); }
  EmfWriter& SaveDC() { return Record(33, ""); }
  EmfWriter& RestoreDC(int which) { return Record(34, U(which)); }
  EmfWriter& IntersectClip(int l, int t, int r, int b) { return Record(30, R(l, t, r, b)); }
  EmfWriter& ExcludeClip(int l, int t, int r, int b) { return Record(29, R(l, t, r, b)); }
  EmfWriter& BkColor(std::uint32_t c) { return Record(25, U(c)); }
  // Text in one byte per character (EMR_EXTTEXTOUTA) or UTF-16 (EMR_EXTTEXTOUTW), each
  // character advancing by `advance` when it is above 0.
  EmfWriter& TextA(int x, int y, std::string_view bytes, int advance = 0) {
    return Text(83, x, y, std::string(bytes), bytes.size(), advance);
  }
  EmfWriter& TextW(int x, int y, std::u16string_view text, int advance = 0) {
    std::string units;
    for (char16_t c : text) Put16(units, static_cast<std::uint16_t>(c));
    return Text(84, x, y, units, text.size(), advance);
  }
  // A bitmap stretched into a rectangle (EMR_STRETCHDIBITS, source copy).
  EmfWriter& StretchDib(int x, int y, int w, int h, const Dib& dib, int srcW, int srcH) {
    const std::uint32_t offBmi = 80, offBits = offBmi + static_cast<std::uint32_t>(dib.Info.size());
    std::string s = R(x, y, x + w - 1, y + h - 1) + U(x) + U(y) + U(0) + U(0) + U(srcW) + U(srcH) + U(offBmi) +
                    U(static_cast<int>(dib.Info.size())) + U(static_cast<int>(offBits)) +
                    U(static_cast<int>(dib.Bits.size())) + U(0) + U(0x00CC0020) + U(w) + U(h);
    return Record(81, s + dib.Info + dib.Bits);
  }

  EmfWriter& WindowOrg(int x, int y) { return Record(10, U(x) + U(y)); }
  EmfWriter& ViewportOrg(int x, int y) { return Record(12, U(x) + U(y)); }
  EmfWriter& ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom) {
    return Record(31, U(xNum) + U(xDenom) + U(yNum) + U(yDenom));
  }
  EmfWriter& ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom) {
    return Record(32, U(xNum) + U(xDenom) + U(yNum) + U(yDenom));
  }
  // The world transform (mode 4 sets it; 2 multiplies on the left, 3 on the right).
  EmfWriter& World(float m11, float m12, float m21, float m22, float dx, float dy, int mode = 4) {
    return Record(36, F(m11) + F(m12) + F(m21) + F(m22) + F(dx) + F(dy) + U(mode));
  }
  // Arcs (45), chords (46), pies (47) and arcs from the current position (55).
  EmfWriter& ArcRecord(std::uint32_t type, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    return Record(type, R(l, t, r, b) + U(x1) + U(y1) + U(x2) + U(y2));
  }
  EmfWriter& AngleArc(int x, int y, int radius, float start, float sweep) {
    return Record(41, U(x) + U(y) + U(radius) + F(start) + F(sweep));
  }
  EmfWriter& ArcDirection(int direction) { return Record(57, U(direction)); }
  EmfWriter& Pixel(int x, int y, std::uint32_t colour) { return Record(15, U(x) + U(y) + U(colour)); }
  EmfWriter& Rop2(int mode) { return Record(20, U(mode)); }
  // Poly records of 16-bit points: POLYLINE16 (87), POLYBEZIER16 (85), POLYLINETO16 (89) ...
  EmfWriter& Poly16(std::uint32_t type, const std::vector<std::pair<int, int>>& pts) {
    std::string s = R(0, 0, 0, 0) + U(static_cast<int>(pts.size()));
    for (auto [x, y] : pts) {
      Put16(s, static_cast<std::uint16_t>(x));
      Put16(s, static_cast<std::uint16_t>(y));
    }
    return Record(type, s);
  }
  // POLYPOLYGON16 (91) or POLYPOLYLINE16 (90).
  EmfWriter& PolyPoly16(std::uint32_t type, const std::vector<std::vector<std::pair<int, int>>>& polys) {
    std::string counts, points;
    int total = 0;
    for (const auto& poly : polys) {
      Put32(counts, static_cast<std::uint32_t>(poly.size()));
      total += static_cast<int>(poly.size());
      for (auto [x, y] : poly) {
        Put16(points, static_cast<std::uint16_t>(x));
        Put16(points, static_cast<std::uint16_t>(y));
      }
    }
    return Record(type, R(0, 0, 0, 0) + U(static_cast<int>(polys.size())) + U(total) + counts + points);
  }
  // POLYDRAW16: points and their kinds (6 move, 2 line, 4 curve; | 1 closes the figure).
  EmfWriter& PolyDraw16(const std::vector<std::pair<int, int>>& pts, const std::string& kinds) {
    std::string s = R(0, 0, 0, 0) + U(static_cast<int>(pts.size()));
    for (auto [x, y] : pts) {
      Put16(s, static_cast<std::uint16_t>(x));
      Put16(s, static_cast<std::uint16_t>(y));
    }
    return Record(92, s + kinds);
  }
  // Region data of rectangles, as the region records carry it.
  static std::string Region(const std::vector<std::array<int, 4>>& rects) {
    std::string s = U(32) + U(1) + U(static_cast<int>(rects.size())) +
                    U(static_cast<int>(16 * rects.size())) + R(0, 0, 0, 0);
    for (const auto& r : rects) s += R(r[0], r[1], r[2], r[3]);
    return s;
  }
  EmfWriter& FillRgn(std::uint32_t brush, const std::vector<std::array<int, 4>>& rects) {
    const std::string rgn = Region(rects);
    return Record(71, R(0, 0, 0, 0) + U(static_cast<int>(rgn.size())) + U(brush) + rgn);
  }
  EmfWriter& FrameRgn(std::uint32_t brush, int w, int h, const std::vector<std::array<int, 4>>& rects) {
    const std::string rgn = Region(rects);
    return Record(72, R(0, 0, 0, 0) + U(static_cast<int>(rgn.size())) + U(brush) + U(w) + U(h) + rgn);
  }
  // PAINTRGN (74) with the selected brush, INVERTRGN (73).
  EmfWriter& PaintRgn(std::uint32_t type, const std::vector<std::array<int, 4>>& rects) {
    const std::string rgn = Region(rects);
    return Record(type, R(0, 0, 0, 0) + U(static_cast<int>(rgn.size())) + rgn);
  }
  // The clip combined with a region in device units: 1 and, 2 or, 3 xor, 4 difference, 5 copy.
  EmfWriter& ClipRgn(int mode, const std::vector<std::array<int, 4>>& rects) {
    const std::string rgn = rects.empty() ? std::string() : Region(rects);
    return Record(75, U(static_cast<int>(rgn.size())) + U(mode) + rgn);
  }
  // Text as glyph indices of the selected font (EMR_EXTTEXTOUTW with ETO_GLYPH_INDEX).
  EmfWriter& Glyphs(int x, int y, const std::vector<std::uint16_t>& glyphs, int advance = 0) {
    std::string units;
    for (std::uint16_t g : glyphs) Put16(units, g);
    return Text(84, x, y, units, glyphs.size(), advance, 0x10);
  }
  // POLYTEXTOUTW: several strings, each at its point.
  EmfWriter& PolyTextW(const std::vector<std::pair<std::pair<int, int>, std::u16string>>& items) {
    std::string blocks, strings;
    const std::size_t fixed = 40 + 40 * items.size();  // type, size, bounds, mode, scales, count, blocks
    for (const auto& [at, text] : items) {
      const std::size_t off = fixed + strings.size();
      blocks += U(at.first) + U(at.second) + U(static_cast<int>(text.size())) + U(static_cast<int>(off)) +
                U(0) + R(0, 0, -1, -1) + U(0);
      for (char16_t c : text) Put16(strings, static_cast<std::uint16_t>(c));
      while (strings.size() % 4) strings += '\0';
    }
    return Record(97,
                  R(0, 0, 0, 0) + U(1) + U(0) + U(0) + U(static_cast<int>(items.size())) + blocks + strings);
  }
  // SMALLTEXTOUT without a rectangle: one byte per character with ETO_SMALL_CHARS, else UTF-16.
  EmfWriter& SmallText(int x, int y, std::string_view bytes) {
    return Record(108, U(x) + U(y) + U(static_cast<int>(bytes.size())) + U(0x300) + U(1) + U(0) + U(0) +
                           std::string(bytes));
  }
  EmfWriter& SmallTextW(int x, int y, std::u16string_view text) {
    std::string units;
    for (char16_t c : text) Put16(units, static_cast<std::uint16_t>(c));
    return Record(108,
                  U(x) + U(y) + U(static_cast<int>(text.size())) + U(0x100) + U(1) + U(0) + U(0) + units);
  }
  // STRETCHDIBITS with every field given: source rectangle from the bitmap's lower edge, the
  // raster operation and the colour usage.
  EmfWriter& StretchDibits(int x, int y, int w, int h, const Dib& dib, int sx, int sy, int sw, int sh,
                           std::uint32_t rop = 0x00CC0020, int usage = 0) {
    const std::uint32_t offBmi = 80, offBits = offBmi + static_cast<std::uint32_t>(dib.Info.size());
    std::string s = R(x, y, x + w - 1, y + h - 1) + U(x) + U(y) + U(sx) + U(sy) + U(sw) + U(sh) + U(offBmi) +
                    U(static_cast<int>(dib.Info.size())) + U(static_cast<int>(offBits)) +
                    U(static_cast<int>(dib.Bits.size())) + U(usage) + U(rop) + U(w) + U(h);
    return Record(81, s + dib.Info + dib.Bits);
  }
  // SETDIBITSTODEVICE: the bits hold `scans` rows from `startScan`.
  EmfWriter& SetDibits(int x, int y, const Dib& dib, int sx, int sy, int w, int h, int startScan, int scans) {
    const std::uint32_t offBmi = 76, offBits = offBmi + static_cast<std::uint32_t>(dib.Info.size());
    std::string s = R(x, y, x + w - 1, y + h - 1) + U(x) + U(y) + U(sx) + U(sy) + U(w) + U(h) + U(offBmi) +
                    U(static_cast<int>(dib.Info.size())) + U(static_cast<int>(offBits)) +
                    U(static_cast<int>(dib.Bits.size())) + U(0) + U(startScan) + U(scans);
    return Record(80, s + dib.Info + dib.Bits);
  }
  // BITBLT (76) or STRETCHBLT (77, with the source size); ALPHABLEND (114, the blend function
  // for the rop) and TRANSPARENTBLT (116, the transparent colour for the rop) share the layout.
  // Without a bitmap (an empty Dib) the operation uses the brush only.
  EmfWriter& Blt(std::uint32_t type, int x, int y, int w, int h, const Dib& dib, int sx, int sy, int sw,
                 int sh, std::uint32_t rop) {
    const bool stretch = type != 76;
    const std::uint32_t offBmi = stretch ? 108 : 100,
                        offBits = offBmi + static_cast<std::uint32_t>(dib.Info.size());
    std::string s = R(x, y, x + w - 1, y + h - 1) + U(x) + U(y) + U(w) + U(h) + U(rop) + U(sx) + U(sy) +
                    F(1) + F(0) + F(0) + F(1) + F(0) + F(0) + U(0) + U(0);
    if (dib.Info.empty())
      s += U(0) + U(0) + U(0) + U(0);
    else
      s += U(offBmi) + U(static_cast<int>(dib.Info.size())) + U(static_cast<int>(offBits)) +
           U(static_cast<int>(dib.Bits.size()));
    if (stretch) s += U(sw) + U(sh);
    return Record(type, s + dib.Info + dib.Bits);
  }
  // MASKBLT: the source and a one-bit mask, both at their own origins; rop4 holds the
  // operation where the mask is 1 in its low bytes and the one where it is 0 in its high byte.
  EmfWriter& MaskBlt(int x, int y, int w, int h, const Dib& dib, int sx, int sy, const Dib& mask, int mx,
                     int my, std::uint32_t rop4) {
    const std::uint32_t offBmi = 128, offBits = offBmi + static_cast<std::uint32_t>(dib.Info.size());
    const std::uint32_t offMask = offBits + static_cast<std::uint32_t>(dib.Bits.size());
    const std::uint32_t offMaskBits = offMask + static_cast<std::uint32_t>(mask.Info.size());
    std::string s = R(x, y, x + w - 1, y + h - 1) + U(x) + U(y) + U(w) + U(h) + U(rop4) + U(sx) + U(sy) +
                    F(1) + F(0) + F(0) + F(1) + F(0) + F(0) + U(0) + U(0) + U(offBmi) +
                    U(static_cast<int>(dib.Info.size())) + U(offBits) + U(static_cast<int>(dib.Bits.size())) +
                    U(mx) + U(my) + U(0) + U(offMask) + U(static_cast<int>(mask.Info.size())) +
                    U(offMaskBits) + U(static_cast<int>(mask.Bits.size()));
    return Record(78, s + dib.Info + dib.Bits + mask.Info + mask.Bits);
  }
  // PLGBLT: the source rectangle onto the parallelogram of three corners (top-left, top-right,
  // bottom-left), without a mask.
  EmfWriter& PlgBlt(const std::array<std::pair<int, int>, 3>& corners, const Dib& dib, int sx, int sy, int sw,
                    int sh) {
    const std::uint32_t offBmi = 140, offBits = offBmi + static_cast<std::uint32_t>(dib.Info.size());
    std::string s = R(0, 0, 0, 0);
    for (auto [cx, cy] : corners) s += U(cx) + U(cy);
    s += U(sx) + U(sy) + U(sw) + U(sh) + F(1) + F(0) + F(0) + F(1) + F(0) + F(0) + U(0) + U(0) + U(offBmi) +
         U(static_cast<int>(dib.Info.size())) + U(offBits) + U(static_cast<int>(dib.Bits.size())) + U(0) +
         U(0) + U(0) + U(0) + U(0) + U(0) + U(0);
    return Record(79, s + dib.Info + dib.Bits);
  }
  struct Vertex {
    int X, Y;
    std::uint32_t Colour;
  };
  // GRADIENTFILL: mode 0 rectangles shaded left to right, 1 top to bottom (pairs of vertex
  // indices), 2 triangles (three indices each).
  EmfWriter& Gradient(const std::vector<Vertex>& vertices, const std::vector<std::vector<int>>& parts,
                      int mode) {
    std::string s =
        R(0, 0, 0, 0) + U(static_cast<int>(vertices.size())) + U(static_cast<int>(parts.size())) + U(mode);
    for (const Vertex& v : vertices) {
      s += U(v.X) + U(v.Y);
      for (int shift : {0, 8, 16}) Put16(s, static_cast<std::uint16_t>(((v.Colour >> shift) & 0xFF) << 8));
      Put16(s, 0);
    }
    for (const auto& part : parts)
      for (int i : part) s += U(i);
    return Record(118, s);
  }

  // The whole file: header, the records, end-of-file.
  std::string Bytes() const { return Header() + FOut + Eof(); }
  // The same, the writer left empty: a large file is made without a second copy of it.
  std::string TakeBytes() {
    const std::string h = Header(), eof = Eof();
    FOut.reserve(h.size() + FOut.size() + eof.size());
    FOut += eof;
    FOut.insert(0, h);
    FRecords = 0;
    return std::move(FOut);
  }

 private:
  std::string Header() const {
    std::string h;
    Put32(h, 1);
    Put32(h, 88);
    h += R(0, 0, W - 1, H - 1);
    h += R(0, 0, W * 2540 / 96 - 1, H * 2540 / 96 - 1);  // 0.01 mm at 96 pixels per inch
    Put32(h, 0x464D4520);
    Put32(h, 0x10000);
    Put32(h, static_cast<std::uint32_t>(88 + FOut.size() + 20));
    Put32(h, static_cast<std::uint32_t>(FRecords + 2));
    Put16(h, 16);  // handles
    Put16(h, 0);
    Put32(h, 0);
    Put32(h, 0);
    Put32(h, 0);
    Put32(h, 960);  // the reference device: 960 x 960 pixels on 254 x 254 mm, 96 per inch
    Put32(h, 960);
    Put32(h, 254);
    Put32(h, 254);
    return h;
  }
  static std::string Eof() {
    std::string eof;
    Put32(eof, 14);
    Put32(eof, 20);
    Put32(eof, 0);
    Put32(eof, 16);
    Put32(eof, 20);
    return eof;
  }
  static std::string U(std::int64_t v) {
    std::string s;
    Put32(s, static_cast<std::uint32_t>(v));
    return s;
  }
  static std::string R(int l, int t, int r, int b) { return U(l) + U(t) + U(r) + U(b); }
  static std::string F(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    return U(v);
  }
  EmfWriter& Text(std::uint32_t type, int x, int y, std::string units, std::size_t chars, int advance,
                  std::uint32_t options = 0) {
    std::string s = R(x, y, x + 100, y + 20) + U(1) + U(0) + U(0) + U(x) + U(y) + U(static_cast<int>(chars)) + U(76) +
                    U(options) + R(0, 0, -1, -1);
    while (units.size() % 4) units += '\0';
    s += U(advance > 0 ? static_cast<int>(76 + units.size()) : 0);
    s += units;
    if (advance > 0)
      for (std::size_t i = 0; i < chars; ++i) s += U(advance);
    return Record(type, s);
  }
  int W, H;
  std::string FOut;
  int FRecords = 0;
};

// A Windows metafile with a placeable header whose box is (0, 0, width, height) at 96 units per
// inch, so one unit is one pixel.
class WmfWriter {
 public:
  WmfWriter(int width, int height) : W(width), H(height) {}
  WmfWriter& Record(std::uint16_t function, const std::vector<std::int16_t>& words, std::string tail = {}) {
    if (tail.size() % 2) tail += '\0';
    std::string body;
    for (std::int16_t w : words) Put16(body, static_cast<std::uint16_t>(w));
    body += tail;
    Put32(FOut, static_cast<std::uint32_t>(3 + body.size() / 2));
    Put16(FOut, function);
    FOut += body;
    return *this;
  }
  WmfWriter& Pen(int style, int width, std::uint32_t colour) {
    return Record(0x02FA, {static_cast<std::int16_t>(style), static_cast<std::int16_t>(width), 0, Lo(colour),
                           Hi(colour)});
  }
  WmfWriter& Brush(int style, std::uint32_t colour, int hatch = 0) {
    return Record(0x02FC, {static_cast<std::int16_t>(style), Lo(colour), Hi(colour), static_cast<std::int16_t>(hatch)});
  }
  WmfWriter& Font(int height, int weight, int charSet, std::string_view face) {
    std::string tail;
    for (int v : {height, 0, 0, 0, weight}) Put16(tail, static_cast<std::uint16_t>(v));
    tail += std::string(3, '\0');
    tail += static_cast<char>(charSet);
    tail += std::string(4, '\0');
    tail += std::string(face);
    tail.resize(18 + 32, '\0');
    return Record(0x02FB, {}, tail);
  }
  WmfWriter& Select(int slot) { return Record(0x012D, {static_cast<std::int16_t>(slot)}); }
  WmfWriter& Delete(int slot) { return Record(0x01F0, {static_cast<std::int16_t>(slot)}); }
  WmfWriter& BkMode(int mode) { return Record(0x0102, {static_cast<std::int16_t>(mode)}); }
  WmfWriter& TextColor(std::uint32_t c) { return Record(0x0209, {Lo(c), Hi(c)}); }
  WmfWriter& WindowOrg(int x, int y) { return Record(0x020B, {S(y), S(x)}); }
  WmfWriter& WindowExt(int cx, int cy) { return Record(0x020C, {S(cy), S(cx)}); }
  WmfWriter& Window(int x, int y, int cx, int cy) {
    Record(0x020B, {static_cast<std::int16_t>(y), static_cast<std::int16_t>(x)});
    return Record(0x020C, {static_cast<std::int16_t>(cy), static_cast<std::int16_t>(cx)});
  }
  WmfWriter& Rectangle(int l, int t, int r, int b) {
    return Record(0x041B, {static_cast<std::int16_t>(b), static_cast<std::int16_t>(r), static_cast<std::int16_t>(t),
                           static_cast<std::int16_t>(l)});
  }
  WmfWriter& MoveTo(int x, int y) { return Record(0x0214, {static_cast<std::int16_t>(y), static_cast<std::int16_t>(x)}); }
  WmfWriter& LineTo(int x, int y) { return Record(0x0213, {static_cast<std::int16_t>(y), static_cast<std::int16_t>(x)}); }
  WmfWriter& TextOut(int x, int y, std::string_view bytes) {
    std::string tail(bytes);
    if (tail.size() % 2) tail += '\0';
    Put16(tail, static_cast<std::uint16_t>(y));
    Put16(tail, static_cast<std::uint16_t>(x));
    return Record(0x0521, {static_cast<std::int16_t>(bytes.size())}, tail);
  }
  WmfWriter& StretchDib(int x, int y, int w, int h, const Dib& dib, int srcW, int srcH) {
    return Record(0x0F43,
                  {Lo(0x00CC0020), Hi(0x00CC0020), 0, static_cast<std::int16_t>(srcH), static_cast<std::int16_t>(srcW), 0, 0,
                   static_cast<std::int16_t>(h), static_cast<std::int16_t>(w), static_cast<std::int16_t>(y),
                   static_cast<std::int16_t>(x)},
                  dib.Info + dib.Bits);
  }

  WmfWriter& MapMode(int mode) { return Record(0x0103, {static_cast<std::int16_t>(mode)}); }
  WmfWriter& ViewportOrg(int x, int y) {
    return Record(0x020D, {static_cast<std::int16_t>(y), static_cast<std::int16_t>(x)});
  }
  WmfWriter& ViewportExt(int cx, int cy) {
    return Record(0x020E, {static_cast<std::int16_t>(cy), static_cast<std::int16_t>(cx)});
  }
  WmfWriter& OffsetWindowOrg(int dx, int dy) {
    return Record(0x020F, {static_cast<std::int16_t>(dy), static_cast<std::int16_t>(dx)});
  }
  WmfWriter& OffsetViewportOrg(int dx, int dy) {
    return Record(0x0211, {static_cast<std::int16_t>(dy), static_cast<std::int16_t>(dx)});
  }
  WmfWriter& ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom) {
    return Record(0x0410, {static_cast<std::int16_t>(yDenom), static_cast<std::int16_t>(yNum),
                           static_cast<std::int16_t>(xDenom), static_cast<std::int16_t>(xNum)});
  }
  WmfWriter& ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom) {
    return Record(0x0412, {static_cast<std::int16_t>(yDenom), static_cast<std::int16_t>(yNum),
                           static_cast<std::int16_t>(xDenom), static_cast<std::int16_t>(xNum)});
  }
  // ARC (0x0817), CHORD (0x0830), PIE (0x081A): the end point, the start point, the box.
  WmfWriter& ArcRecord(std::uint16_t function, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    return Record(function, {S(y2), S(x2), S(y1), S(x1), S(b), S(r), S(t), S(l)});
  }
  WmfWriter& Pixel(int x, int y, std::uint32_t colour) {
    return Record(0x041F, {Lo(colour), Hi(colour), S(y), S(x)});
  }
  // A region of rectangles, one band per rectangle, into the lowest free slot.
  WmfWriter& Region(const std::vector<std::array<int, 4>>& rects) {
    std::string tail;
    std::string scans;
    for (const auto& r : rects) {
      for (int v : {2, r[1], r[3], r[0], r[2], 2}) Put16(scans, static_cast<std::uint16_t>(v));
    }
    for (int v : {0, 6}) Put16(tail, static_cast<std::uint16_t>(v));
    Put32(tail, 0);
    for (int v : {static_cast<int>(22 + scans.size()), static_cast<int>(rects.size()), 2, 0, 0, 0, 0})
      Put16(tail, static_cast<std::uint16_t>(v));
    return Record(0x06FF, {}, tail + scans);
  }
  WmfWriter& FillRegion(int region, int brush) { return Record(0x0228, {S(region), S(brush)}); }
  WmfWriter& FrameRegion(int region, int brush, int w, int h) {
    return Record(0x0429, {S(region), S(brush), S(h), S(w)});
  }
  WmfWriter& PaintRegion(int region) { return Record(0x012B, {S(region)}); }
  WmfWriter& SelectClipRegion(int region) { return Record(0x012C, {S(region)}); }
  // SETDIBTODEV: the whole bitmap's rows, its part (x, y from the lower edge) at the point.
  WmfWriter& SetDibToDev(int x, int y, const Dib& dib, int sx, int sy, int w, int h) {
    const auto rows = static_cast<std::int16_t>(static_cast<unsigned char>(dib.Info[8]));
    return Record(0x0D33, {0, rows, 0, S(sy), S(sx), S(h), S(w), S(y), S(x)}, dib.Info + dib.Bits);
  }
  // DIBBITBLT with a bitmap (its part from the top at sx, sy), or without one (the brush only).
  WmfWriter& DibBitBlt(int x, int y, int w, int h, const Dib* dib, int sx, int sy, std::uint32_t rop) {
    if (!dib) return Record(0x0940, {Lo(rop), Hi(rop), S(sy), S(sx), 0, S(h), S(w), S(y), S(x)});
    return Record(0x0940, {Lo(rop), Hi(rop), S(sy), S(sx), S(h), S(w), S(y), S(x)}, dib->Info + dib->Bits);
  }

  // Without the placeable header the file's own window gives its frame.
  WmfWriter& Plain() {
    FPlaceable = false;
    return *this;
  }

  std::string Bytes() const {
    std::string p;
    Put32(p, 0x9AC6CDD7);
    Put16(p, 0);
    for (int v : {0, 0, W, H, 96}) Put16(p, static_cast<std::uint16_t>(v));
    Put32(p, 0);
    Put16(p, 0);  // checksum (not checked)
    std::string body = FOut;
    Put32(body, 3);  // META_EOF
    Put16(body, 0);
    std::string h;
    Put16(h, 1);
    Put16(h, 9);
    Put16(h, 0x0300);
    Put32(h, static_cast<std::uint32_t>((18 + body.size()) / 2));
    Put16(h, 16);  // objects
    Put32(h, 0);
    Put16(h, 0);
    return (FPlaceable ? p : std::string()) + h + body;
  }

 private:
  static std::int16_t S(int v) { return static_cast<std::int16_t>(v); }
  static std::int16_t Lo(std::uint32_t v) { return static_cast<std::int16_t>(v & 0xFFFF); }
  static std::int16_t Hi(std::uint32_t v) { return static_cast<std::int16_t>(v >> 16); }
  int W, H;
  std::string FOut;
  bool FPlaceable = true;
};

}  // namespace mftest
