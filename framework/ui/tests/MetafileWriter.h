// Hand-made metafiles for tests: the records are written byte by byte as their layouts stand, so
// that the player is checked against files no recording canvas of this program made.
//
//   EmfWriter e(200, 100);               // a 200 x 100 pixel frame at 96 per inch
//   e.Brush(1, 0, Rgb(255, 0, 0)).Select(1).Rectangle(10, 10, 60, 40);
//   std::string bytes = e.Bytes();
//
// Header-only and free of the user-interface layer, so other folders' tests can use it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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

// A bottom-up 24-bit device-independent bitmap of one colour: its info block and its bits.
struct Dib {
  std::string Info, Bits;
  Dib(int w, int h, std::uint32_t colour) {
    Put32(Info, 40);
    Put32(Info, static_cast<std::uint32_t>(w));
    Put32(Info, static_cast<std::uint32_t>(h));
    Put16(Info, 1);
    Put16(Info, 24);
    for (int i = 0; i < 6; ++i) Put32(Info, 0);
    const int stride = (w * 3 + 3) & ~3;
    for (int y = 0; y < h; ++y) {
      std::string row;
      for (int x = 0; x < w; ++x) {
        row += static_cast<char>((colour >> 16) & 0xFF);  // blue, green, red
        row += static_cast<char>((colour >> 8) & 0xFF);
        row += static_cast<char>(colour & 0xFF);
      }
      row.resize(static_cast<std::size_t>(stride), '\0');
      Bits += row;
    }
  }
};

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
  EmfWriter& Pen(std::uint32_t index, int style, int width, std::uint32_t colour) {
    return Record(38, U(index) + U(style) + U(width) + U(0) + U(colour));
  }
  EmfWriter& Brush(std::uint32_t index, int style, std::uint32_t colour, int hatch = 0) {
    return Record(39, U(index) + U(style) + U(colour) + U(hatch));
  }
  // A font by its height (negative: the character height), weight, character set and face.
  EmfWriter& Font(std::uint32_t index, int height, int weight, int charSet, std::string_view face) {
    std::string s = U(index) + U(height) + U(0) + U(0) + U(0) + U(weight);
    s += std::string(3, '\0');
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

  // The whole file: header, the records, end-of-file.
  std::string Bytes() const {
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
    std::string eof;
    Put32(eof, 14);
    Put32(eof, 20);
    Put32(eof, 0);
    Put32(eof, 16);
    Put32(eof, 20);
    return h + FOut + eof;
  }

 private:
  static std::string U(std::int64_t v) {
    std::string s;
    Put32(s, static_cast<std::uint32_t>(v));
    return s;
  }
  static std::string R(int l, int t, int r, int b) { return U(l) + U(t) + U(r) + U(b); }
  EmfWriter& Text(std::uint32_t type, int x, int y, std::string units, std::size_t chars, int advance) {
    std::string s = R(x, y, x + 100, y + 20) + U(1) + U(0) + U(0) + U(x) + U(y) + U(static_cast<int>(chars)) + U(76) +
                    U(0) + R(0, 0, -1, -1);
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
    return p + h + body;
  }

 private:
  static std::int16_t Lo(std::uint32_t v) { return static_cast<std::int16_t>(v & 0xFFFF); }
  static std::int16_t Hi(std::uint32_t v) { return static_cast<std::int16_t>(v >> 16); }
  int W, H;
  std::string FOut;
};

}  // namespace mftest
