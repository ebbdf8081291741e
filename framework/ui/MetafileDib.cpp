// Device-independent bitmaps as the metafile records carry them: an info block (one of the
// header sizes 12, 16, 40, 52, 56, 64, 108 and 124, the colour masks, the colour table) and the
// bits, decoded into images by hand so that every depth, compression and colour usage reads the
// same way everywhere.
#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <algorithm>

#include "framework/ui/MetafileDc.h"

namespace qtui::mf {

namespace {

constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiJpeg = 4, kBiPng = 5,
                        kBiAlphaBitfields = 6;
constexpr long long kMaxPixels = 1LL << 25;  // 32 million: a page scanned at 600 dots per inch fits

struct Masks {
  std::uint32_t R = 0, G = 0, B = 0, A = 0;
};

// A value under a colour mask scaled to 0..255.
int Channel(std::uint32_t pixel, std::uint32_t mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const std::uint32_t m = mask >> shift;
  const std::uint32_t v = (pixel >> shift) & m;
  return static_cast<int>((static_cast<std::uint64_t>(v) * 255 + m / 2) / m);
}

}  // namespace

const Palette& DefaultPalette() {
  static const Palette colours = {
      qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),     qRgb(128, 128, 0),
      qRgb(0, 0, 128),     qRgb(128, 0, 128),   qRgb(0, 128, 128),   qRgb(192, 192, 192),
      qRgb(192, 220, 192), qRgb(166, 202, 240), qRgb(255, 251, 240), qRgb(160, 160, 164),
      qRgb(128, 128, 128), qRgb(255, 0, 0),     qRgb(0, 255, 0),     qRgb(255, 255, 0),
      qRgb(0, 0, 255),     qRgb(255, 0, 255),   qRgb(0, 255, 255),   qRgb(255, 255, 255)};
  return colours;
}

DibHeader ReadDibHeader(Bytes info) {
  DibHeader h;
  h.HeaderSize = info.U32(0);
  if (h.HeaderSize < 12 || h.HeaderSize > info.N) return h;
  long long height;
  if (h.HeaderSize == 12) {  // the old core header: 16-bit sizes
    h.Width = info.U16(4);
    height = info.U16(6);
    h.BitCount = info.U16(10);
  } else {
    if (h.HeaderSize < 16) return h;
    h.Width = info.I32(4);
    height = info.I32(8);
    h.BitCount = info.U16(14);
    h.Compression = info.Has(16, 4) && h.HeaderSize >= 20 ? info.U32(16) : kBiRgb;
  }
  h.TopDown = height < 0;
  height = height < 0 ? -height : height;
  if (h.Width <= 0 || height <= 0 || static_cast<long long>(h.Width) * height > kMaxPixels) return h;
  h.Height = static_cast<int>(height);
  static const int depths[] = {1, 4, 8, 16, 24, 32};
  const bool compressedImage = h.Compression == kBiJpeg || h.Compression == kBiPng;
  if (!compressedImage && std::find(std::begin(depths), std::end(depths), h.BitCount) == std::end(depths))
    return h;
  h.Valid = true;
  return h;
}

namespace {

// Where the colour masks and the colour table are, and how many entries the table has.
struct Layout {
  std::size_t MasksAt = 0;  // 0: no masks in the block
  std::size_t TableAt = 0;
  std::size_t Entries = 0;
  std::size_t EntrySize = 4;
  std::size_t End = 0;
};

Layout InfoLayout(Bytes info, const DibHeader& h, std::uint32_t usage) {
  Layout l;
  std::size_t at = h.HeaderSize;
  if (h.HeaderSize == 40 && (h.Compression == kBiBitfields || h.Compression == kBiAlphaBitfields)) {
    l.MasksAt = at;
    at += h.Compression == kBiAlphaBitfields ? 16 : 12;
  } else if (h.HeaderSize == 52 || h.HeaderSize == 56 || h.HeaderSize >= 108) {
    l.MasksAt = 40;  // the masks are part of the longer headers
  }
  l.TableAt = at;
  l.EntrySize = usage == kDibPalColors ? 2 : h.HeaderSize == 12 ? 3 : 4;
  std::uint32_t used = h.HeaderSize >= 36 ? info.U32(32) : 0;
  if (h.BitCount <= 8) {
    const std::uint32_t full = 1u << h.BitCount;
    l.Entries = used == 0 || used > full ? full : used;
  } else {
    l.Entries = std::min<std::uint32_t>(used, 65536);  // a table for palette devices, not used here
  }
  l.End = l.TableAt + l.Entries * l.EntrySize;
  return l;
}

Masks MasksOf(Bytes info, const DibHeader& h, const Layout& l) {
  Masks m;
  if ((h.Compression == kBiBitfields || h.Compression == kBiAlphaBitfields) && l.MasksAt) {
    m.R = info.U32(l.MasksAt);
    m.G = info.U32(l.MasksAt + 4);
    m.B = info.U32(l.MasksAt + 8);
    if (h.Compression == kBiAlphaBitfields || h.HeaderSize >= 56) m.A = info.U32(l.MasksAt + 12);
  } else if (h.BitCount == 16) {
    m = {0x7C00, 0x03E0, 0x001F, 0};
  } else {
    m = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
  }
  if (h.BitCount == 16) {  // masks reach no further than the pixel
    m.R &= 0xFFFF, m.G &= 0xFFFF, m.B &= 0xFFFF, m.A &= 0xFFFF;
  }
  return m;
}

// The colour table: colours, or indices into the palette; the default palette (or black and
// white for one bit) stands in for entries the block does not hold.
std::vector<QRgb> ColourTable(Bytes info, const DibHeader& h, const Layout& l, std::uint32_t usage,
                              const Palette& palette) {
  std::vector<QRgb> table;
  if (h.BitCount > 8) return table;
  const std::size_t n = std::size_t{1} << h.BitCount;
  table.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (h.BitCount == 1)
      table[i] = i ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    else
      table[i] = DefaultPalette()[i % DefaultPalette().size()];
  }
  for (std::size_t i = 0; i < l.Entries && info.Has(l.TableAt + i * l.EntrySize, l.EntrySize); ++i) {
    const std::size_t at = l.TableAt + i * l.EntrySize;
    if (usage == kDibPalColors) {
      const std::uint16_t index = info.U16(at);
      if (index < palette.size()) table[i] = palette[index];
    } else {
      table[i] = qRgb(info.U8(at + 2), info.U8(at + 1), info.U8(at));
    }
  }
  return table;
}

// Run-length bits (8 or 4 bits per pixel) into colour indices, bottom-up rows.
std::vector<std::uint8_t> Unpack(Bytes bits, int width, int height, bool four) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  long long x = 0, y = 0;
  std::size_t at = 0;
  auto put = [&](int index) {
    if (x >= 0 && x < width && y >= 0 && y < height)
      out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>(index);
    ++x;
  };
  while (at + 2 <= bits.N && y < height) {
    const int count = bits.P[at], value = bits.P[at + 1];
    at += 2;
    if (count > 0) {  // a run of one index (two alternating nibbles)
      for (int i = 0; i < count && x < width; ++i) put(four ? (i % 2 ? value & 0x0F : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // move right and up
      if (at + 2 > bits.N) break;
      x += bits.P[at];
      y += bits.P[at + 1];
      at += 2;
    } else {  // that many indices as they are, padded to a word
      const std::size_t bytes =
          four ? (static_cast<std::size_t>(value) + 1) / 2 : static_cast<std::size_t>(value);
      if (at + bytes > bits.N) break;
      for (int i = 0; i < value; ++i) {
        const int b = bits.P[at + (four ? static_cast<std::size_t>(i / 2) : static_cast<std::size_t>(i))];
        put(four ? (i % 2 ? b & 0x0F : b >> 4) : b);
      }
      at += (bytes + 1) & ~std::size_t{1};
    }
  }
  return out;
}

}  // namespace

std::size_t DibInfoSize(Bytes packed, std::uint32_t usage) {
  const DibHeader h = ReadDibHeader(packed);
  if (!h.Valid) return 0;
  const Layout l = InfoLayout(packed, h, usage);
  return l.End <= packed.N ? l.End : 0;
}

QImage DecodeDib(Bytes info, Bytes bits, std::uint32_t usage, const Palette& palette, long long& budget) {
  const DibHeader h = ReadDibHeader(info);
  if (!h.Valid) return {};
  if (h.Compression == kBiJpeg || h.Compression == kBiPng) {
    // The image's own size, read before the image, decides whether it is decoded.
    QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bits.P), static_cast<qsizetype>(bits.N));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, h.Compression == kBiJpeg ? "JPG" : "PNG");
    const QSize size = reader.size();
    const long long pixels = static_cast<long long>(size.width()) * size.height();
    if (size.width() <= 0 || size.height() <= 0 || pixels > kMaxPixels || pixels > budget) return {};
    budget -= pixels;
    const QImage image = reader.read();
    if (image.size() != size) return {};
    return image.convertToFormat(QImage::Format_ARGB32);
  }
  const bool runs =
      (h.Compression == kBiRle8 && h.BitCount == 8) || (h.Compression == kBiRle4 && h.BitCount == 4);
  const std::size_t stride =
      ((static_cast<std::size_t>(h.Width) * static_cast<std::size_t>(h.BitCount) + 31) / 32) * 4;
  if (!runs) {
    if (h.Compression != kBiRgb && h.Compression != kBiBitfields && h.Compression != kBiAlphaBitfields)
      return {};
    if (h.BitCount <= 8 && h.Compression != kBiRgb) return {};
    // A bitmap cut short is passed over like any damaged record (the last row may lack its
    // padding).
    const std::size_t last =
        (static_cast<std::size_t>(h.Width) * static_cast<std::size_t>(h.BitCount) + 7) / 8;
    if (bits.N < stride * static_cast<std::size_t>(h.Height - 1) + last) return {};
  }
  const long long pixels = static_cast<long long>(h.Width) * h.Height;
  if (pixels > budget) return {};
  budget -= pixels;
  const Layout l = InfoLayout(info, h, usage);
  const std::vector<QRgb> table = ColourTable(info, h, l, usage, palette);
  QImage image(h.Width, h.Height, QImage::Format_ARGB32);
  if (image.isNull()) return {};
  image.fill(qRgb(0, 0, 0));
  // Row r of the data is image row y.
  auto rowOf = [&h](int r) { return h.TopDown ? r : h.Height - 1 - r; };

  if (runs) {
    const std::vector<std::uint8_t> indices = Unpack(bits, h.Width, h.Height, h.BitCount == 4);
    for (int r = 0; r < h.Height; ++r) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(h.Height - 1 - r));  // always bottom-up
      for (int x = 0; x < h.Width; ++x)
        line[x] = table[indices[static_cast<std::size_t>(r) * static_cast<std::size_t>(h.Width) +
                                static_cast<std::size_t>(x)]];
    }
    return image;
  }
  const Masks m = MasksOf(info, h, l);
  const bool plain32 = h.BitCount == 32 && h.Compression == kBiRgb;
  for (int r = 0; r < h.Height; ++r) {
    const unsigned char* src = bits.P + static_cast<std::size_t>(r) * stride;
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(rowOf(r)));
    for (int x = 0; x < h.Width; ++x) {
      switch (h.BitCount) {
        case 1:
          line[x] = table[(src[x >> 3] >> (7 - (x & 7))) & 1];
          break;
        case 4:
          line[x] = table[(src[x >> 1] >> (x & 1 ? 0 : 4)) & 0x0F];
          break;
        case 8:
          line[x] = table[src[x]];
          break;
        case 24: {
          const unsigned char* p = src + 3 * x;
          line[x] = qRgb(p[2], p[1], p[0]);
          break;
        }
        default: {  // 16 and 32 bits through their masks
          const unsigned char* p = src + (h.BitCount / 8) * x;
          const std::uint32_t v = h.BitCount == 16
                                      ? static_cast<std::uint32_t>(p[0] | (p[1] << 8))
                                      : static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) |
                                            (static_cast<std::uint32_t>(p[3]) << 24);
          if (plain32)
            line[x] = qRgba(p[2], p[1], p[0], p[3]);
          else
            line[x] = qRgba(Channel(v, m.R), Channel(v, m.G), Channel(v, m.B), m.A ? Channel(v, m.A) : 255);
          break;
        }
      }
    }
  }
  return image;
}

QImage DecodePackedDib(Bytes packed, std::uint32_t usage, const Palette& palette, long long& budget) {
  const std::size_t info = DibInfoSize(packed, usage);
  if (!info) return {};
  return DecodeDib(packed.Sub(0, info), packed.From(info), usage, palette, budget);
}

}  // namespace qtui::mf
