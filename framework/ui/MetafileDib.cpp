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

// Run-length bits (8 or 4 bits per pixel, rows from the bottom) into the window's image: the
// codes are read until the bits end, the bitmap ends or the rows pass above the window, so that
// no more is done than the bits hold. Pixels of the bitmap the runs leave out keep the colour
// the image was filled with.
void Unpack(Bytes bits, const DibHeader& h, const std::vector<QRgb>& table, const DibWindow& w,
            QImage& image) {
  const bool four = h.BitCount == 4;
  const long long width = h.Width, height = h.Height;
  // Rows above the window's top are not needed: reading stops there.
  const long long lastRow = height - 1 - std::max<long long>(0, w.Rect.top());
  long long x = 0, y = 0;  // y counts rows from the bottom
  std::size_t at = 0;
  int j = w.Row(height - 1);
  auto put = [&](int index) {
    if (j >= 0 && x < width) {
      const int i = w.Column(x);
      if (i >= 0) reinterpret_cast<QRgb*>(image.scanLine(j))[i] = table[static_cast<std::size_t>(index)];
    }
    ++x;
  };
  auto moveTo = [&](long long row) {
    y = row;
    j = y < height ? w.Row(height - 1 - y) : -1;
  };
  while (at + 2 <= bits.N && y < height && y <= lastRow) {
    const int count = bits.P[at], value = bits.P[at + 1];
    at += 2;
    if (count > 0) {  // a run of one index (two alternating nibbles)
      for (int k = 0; k < count && x < width; ++k) put(four ? (k % 2 ? value & 0x0F : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      moveTo(y + 1);
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // move right and up
      if (at + 2 > bits.N) break;
      x += bits.P[at];
      moveTo(y + bits.P[at + 1]);
      at += 2;
    } else {  // that many indices as they are, padded to a word
      const std::size_t bytes =
          four ? (static_cast<std::size_t>(value) + 1) / 2 : static_cast<std::size_t>(value);
      if (at + bytes > bits.N) break;
      for (int k = 0; k < value; ++k) {
        const int b = bits.P[at + (four ? static_cast<std::size_t>(k / 2) : static_cast<std::size_t>(k))];
        put(four ? (k % 2 ? b & 0x0F : b >> 4) : b);
      }
      at += (bytes + 1) & ~std::size_t{1};
    }
  }
}

// The window's pixels out of an image decoded whole.
QImage Sample(const QImage& whole, const DibWindow& w) {
  const QSize size = w.Size();
  QImage out(size, QImage::Format_ARGB32);
  if (out.isNull()) return {};
  out.fill(0);
  for (int j = 0; j < size.height(); ++j) {
    const long long y = w.Y(j);
    if (y < 0 || y >= whole.height()) continue;
    const auto* src = reinterpret_cast<const QRgb*>(whole.constScanLine(static_cast<int>(y)));
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(j));
    for (int i = 0; i < size.width(); ++i) {
      const long long x = w.X(i);
      if (x >= 0 && x < whole.width()) line[i] = src[x];
    }
  }
  return out;
}

}  // namespace

QSize DibWindow::Size() const {
  if (Rect.isEmpty() || StepX < 1 || StepY < 1) return {};
  return QSize(static_cast<int>((static_cast<long long>(Rect.width()) + StepX - 1) / StepX),
               static_cast<int>((static_cast<long long>(Rect.height()) + StepY - 1) / StepY));
}

long long DibWindow::Pick(int origin, int extent, int step, int i) {
  const long long start = static_cast<long long>(i) * step;
  const long long length = std::min<long long>(step, extent - start);
  return origin + start + length / 2;
}

int DibWindow::Taken(int origin, int extent, int step, long long v) {
  const long long k = v - origin;
  if (k < 0 || k >= extent) return -1;
  const int i = static_cast<int>(k / step);
  return Pick(origin, extent, step, i) == v ? i : -1;
}

std::size_t DibInfoSize(Bytes packed, std::uint32_t usage) {
  const DibHeader h = ReadDibHeader(packed);
  if (!h.Valid) return 0;
  const Layout l = InfoLayout(packed, h, usage);
  return l.End <= packed.N ? l.End : 0;
}

namespace {

// A JPEG or PNG image: its own size, read before the image, decides whether it is decoded.
Bitmap CompressedBitmap(const DibHeader& h, Bytes bits, long long& budget) {
  const char* format = h.Compression == kBiJpeg ? "JPG" : "PNG";
  auto reader = [bits, format](QBuffer& buffer, QByteArray& data) {
    data = QByteArray::fromRawData(reinterpret_cast<const char*>(bits.P), static_cast<qsizetype>(bits.N));
    buffer.setBuffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return std::make_unique<QImageReader>(&buffer, format);
  };
  QByteArray data;
  QBuffer buffer;
  const QSize size = reader(buffer, data)->size();
  const long long pixels = static_cast<long long>(size.width()) * size.height();
  if (size.width() <= 0 || size.height() <= 0 || pixels > kMaxPixels) return {};
  Bitmap out;
  out.Size = size;
  out.Decode = [reader, size, pixels, budget = &budget](const DibWindow& w) -> QImage {
    // The decoder makes the whole image.
    if (w.Size().isEmpty() || pixels > *budget) return {};
    *budget -= pixels;
    QByteArray bytes;
    QBuffer device;
    const QImage image = reader(device, bytes)->read();
    if (image.size() != size) return {};
    return Sample(image.convertToFormat(QImage::Format_ARGB32), w);
  };
  return out;
}

}  // namespace

Bitmap DibBitmap(Bytes info, Bytes bits, std::uint32_t usage, const Palette& palette, long long& budget) {
  const DibHeader h = ReadDibHeader(info);
  if (!h.Valid) return {};
  if (h.Compression == kBiJpeg || h.Compression == kBiPng) return CompressedBitmap(h, bits, budget);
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
  const Layout l = InfoLayout(info, h, usage);
  Bitmap out;
  out.Size = QSize(h.Width, h.Height);
  out.Decode = [h, bits, runs, stride, table = ColourTable(info, h, l, usage, palette),
                m = MasksOf(info, h, l), budget = &budget](const DibWindow& w) -> QImage {
    const QSize size = w.Size();
    const long long pixels = static_cast<long long>(size.width()) * size.height();
    if (pixels <= 0 || pixels > *budget) return {};
    *budget -= pixels;
    QImage image(size, QImage::Format_ARGB32);
    if (image.isNull()) return {};
    image.fill(0);
    // The result's columns and where they lie in the bitmap (-1 outside it).
    std::vector<int> columns(static_cast<std::size_t>(size.width()));
    for (int i = 0; i < size.width(); ++i) {
      const long long x = w.X(i);
      columns[static_cast<std::size_t>(i)] = x >= 0 && x < h.Width ? static_cast<int>(x) : -1;
    }
    if (runs) {
      // The bitmap's own pixels start as its first colour.
      for (int j = 0; j < size.height(); ++j) {
        const long long y = w.Y(j);
        if (y < 0 || y >= h.Height) continue;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(j));
        for (int i = 0; i < size.width(); ++i)
          if (columns[static_cast<std::size_t>(i)] >= 0) line[i] = table[0];
      }
      Unpack(bits, h, table, w, image);
      return image;
    }
    const bool plain32 = h.BitCount == 32 && h.Compression == kBiRgb;
    for (int j = 0; j < size.height(); ++j) {
      const long long y = w.Y(j);
      if (y < 0 || y >= h.Height) continue;
      // Row y of the image is row r of the data.
      const long long r = h.TopDown ? y : h.Height - 1 - y;
      const unsigned char* src = bits.P + static_cast<std::size_t>(r) * stride;
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(j));
      for (int i = 0; i < size.width(); ++i) {
        const int x = columns[static_cast<std::size_t>(i)];
        if (x < 0) continue;
        switch (h.BitCount) {
          case 1:
            line[i] = table[(src[x >> 3] >> (7 - (x & 7))) & 1];
            break;
          case 4:
            line[i] = table[(src[x >> 1] >> (x & 1 ? 0 : 4)) & 0x0F];
            break;
          case 8:
            line[i] = table[src[x]];
            break;
          case 24: {
            const unsigned char* p = src + 3 * static_cast<std::size_t>(x);
            line[i] = qRgb(p[2], p[1], p[0]);
            break;
          }
          default: {  // 16 and 32 bits through their masks
            const unsigned char* p =
                src + static_cast<std::size_t>(h.BitCount / 8) * static_cast<std::size_t>(x);
            const std::uint32_t v = h.BitCount == 16
                                        ? static_cast<std::uint32_t>(p[0] | (p[1] << 8))
                                        : static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) |
                                              (static_cast<std::uint32_t>(p[3]) << 24);
            if (plain32)
              line[i] = qRgba(p[2], p[1], p[0], p[3]);
            else
              line[i] = qRgba(Channel(v, m.R), Channel(v, m.G), Channel(v, m.B), m.A ? Channel(v, m.A) : 255);
            break;
          }
        }
      }
    }
    return image;
  };
  return out;
}

Bitmap PackedDibBitmap(Bytes packed, std::uint32_t usage, const Palette& palette, long long& budget) {
  const std::size_t info = DibInfoSize(packed, usage);
  if (!info) return {};
  return DibBitmap(packed.Sub(0, info), packed.From(info), usage, palette, budget);
}

QImage Pattern(const Bitmap& bitmap, int most) {
  if (bitmap.IsNull()) return {};
  DibWindow w;
  w.Rect = QRect(0, 0, std::min(bitmap.Size.width(), most), std::min(bitmap.Size.height(), most));
  return bitmap.Decode(w);
}

}  // namespace qtui::mf
