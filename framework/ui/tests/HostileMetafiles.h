// Pictures made to make a metafile player slow or greedy: thousands of clip records, and a
// run-length bitmap that claims far more pixels than its bytes hold. The tests check that the
// player stays bounded on them; the benchmark (bench/report_metafile_hostile.cpp) times them.
//
// The clip pictures are 800 x 1000 pixel pages that end by filling the whole page in blue
// through the clip they built.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/tests/MetafileWriter.h"

namespace mftest::hostile {

constexpr int kPageW = 800, kPageH = 1000;
// The holes of HoleGrid: 2 x 2 pixels every 4 pixels, 200 to a row.
constexpr int kHolePitch = 4, kHoleSize = 2, kHolesPerRow = kPageW / kHolePitch;

inline void FillPage(EmfWriter& e) {
  e.Brush(1, 0, Rgb(0, 0, 255)).Select(1).Select(0x80000008);  // blue brush, no pen
  e.Rectangle(0, 0, kPageW + 1, kPageH + 1);
}

// n EXCLUDECLIPRECT records, each cutting its own 2 x 2 hole, row after row; then the fill.
inline std::string HoleGrid(int n) {
  EmfWriter e(kPageW, kPageH);
  for (int i = 0; i < n; ++i) {
    const int x = (i % kHolesPerRow) * kHolePitch, y = (i / kHolesPerRow) * kHolePitch;
    e.ExcludeClip(x, y, x + kHoleSize, y + kHoleSize);
  }
  FillPage(e);
  return e.Bytes();
}

// n INTERSECTCLIPRECT records, the i-th leaving a margin of i % 50 pixels; then the fill (inside
// the margin of 49 pixels).
inline std::string NarrowingMargins(int n) {
  EmfWriter e(kPageW, kPageH);
  for (int i = 0; i < n; ++i) {
    const int m = i % 50;
    e.IntersectClip(m, m, kPageW - m, kPageH - m);
  }
  FillPage(e);
  return e.Bytes();
}

// n clip records of 24 bytes: nine of ten exclude one or two pixels side by side at a place a
// fixed sequence picks, every tenth intersects with the page less a margin of up to 39 pixels.
// A million of them make a file of 24 MB with the fill, and leave about a sixth of the page
// open, in some 80,000 pieces.
struct ClipRecord {
  bool Intersect;
  int Left, Top, Right, Bottom;
};

inline std::vector<ClipRecord> ScatteredClipRecords(int n) {
  std::vector<ClipRecord> out;
  out.reserve(static_cast<std::size_t>(n));
  std::uint32_t seed = 2008;
  auto next = [&seed](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % below);
  };
  for (int i = 0; i < n; ++i) {
    if (i % 10 == 9) {
      const int m = (i / 10) % 40;
      out.push_back({true, m, m, kPageW - m, kPageH - m});
      continue;
    }
    const int x = next(kPageW), y = next(kPageH);
    out.push_back({false, x, y, x + 1 + next(2), y + 1});
  }
  return out;
}

// The records above, then the fill.
inline std::string ScatteredClips(int n) {
  EmfWriter e(kPageW, kPageH);
  for (const ClipRecord& r : ScatteredClipRecords(n)) {
    if (r.Intersect)
      e.IntersectClip(r.Left, r.Top, r.Right, r.Bottom);
    else
      e.ExcludeClip(r.Left, r.Top, r.Right, r.Bottom);
  }
  FillPage(e);
  return e.Bytes();
}

// The run-length bitmap: 16,711,683 x 2 pixels of 8 bits claimed, runs of red (index 1) over
// green (index 0) that fill a few hundred of them; stretched over a 320 x 240 page. The file's
// end record is one byte short, so the picture is 567 bytes.
constexpr int kClaimedWidth = 16711683, kClaimedHeight = 2;
constexpr int kClaimedPageW = 320, kClaimedPageH = 240;

// A run-length bitmap of 8 bits with the colour table given whose header claims width x height
// pixels; its runs are the caller's to set.
inline Dib ClaimingRle8(int width, int height, std::vector<std::uint32_t> table) {
  DibSpec spec;
  spec.Width = 1;
  spec.Height = 1;
  spec.BitCount = 8;
  spec.Compression = 1;
  spec.Pixels = {0};
  spec.Table = std::move(table);
  Dib dib = MakeDib(spec);
  for (int i = 0; i < 4; ++i) {
    dib.Info[4 + static_cast<std::size_t>(i)] = static_cast<char>((width >> (8 * i)) & 0xFF);
    dib.Info[8 + static_cast<std::size_t>(i)] = static_cast<char>((height >> (8 * i)) & 0xFF);
  }
  return dib;
}

inline std::string ClaimedRle8() {
  Dib dib = ClaimingRle8(kClaimedWidth, kClaimedHeight, {Rgb(0, 255, 0), Rgb(255, 0, 0)});
  // The lower row: 44 runs of 255 red pixels; the upper: moves of 255 to the right, each
  // followed by a run of 255 red pixels; the end of the bitmap.
  std::string bits;
  for (int i = 0; i < 44; ++i) bits += std::string("\xFF\x01", 2);
  bits += std::string("\x00\x00", 2);
  for (int i = 0; i < 40; ++i) bits += std::string("\x00\x02\xFF\x00\xFF\x01", 6);
  bits += std::string("\x00\x01", 2);
  dib.Bits = bits;
  EmfWriter e(kClaimedPageW, kClaimedPageH);
  e.StretchDibits(0, 0, kClaimedPageW, kClaimedPageH, dib, 0, 0, kClaimedWidth, kClaimedHeight);
  std::string bytes = e.Bytes();
  bytes.pop_back();
  return bytes;
}

// ---- Pictures on an A4 page ------------------------------------------------------------------
//
// A4 at 96 pixels per inch, the page the preview and the printer draw: pictures whose records
// cost far more there than their bytes suggest.
constexpr int kA4W = 794, kA4H = 1123;

// A poly record of 16-bit points (POLYLINE16 87, POLYGON16 86, POLYBEZIER16 85), point i at(i),
// written in place.
template <class At>
void Poly16(EmfWriter& e, std::uint32_t type, std::uint32_t n, At at) {
  e.RecordInPlace(type, 20 + 4 * static_cast<std::size_t>(n), [&](char* p) {
    auto put = [&p](std::uint32_t v, int bytes) {
      for (int k = 0; k < bytes; ++k) *p++ = static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    for (int k = 0; k < 4; ++k) put(0, 4);  // bounds
    put(n, 4);
    for (std::uint32_t i = 0; i < n; ++i) {
      const auto [x, y] = at(i);
      put(static_cast<std::uint16_t>(x), 2);
      put(static_cast<std::uint16_t>(y), 2);
    }
  });
}

// The clip of the saved-clip picture: every other row and column of pixels excluded, one record
// per row or column, which leaves the pixels of even x and y open, 397 x 562 boxes.
inline bool OpenInGrid(int x, int y) { return x % 2 == 0 && y % 2 == 0; }
// The pixels the saved-clip picture sets in round i: the first with no clip, the second through
// the grid.
inline std::pair<int, int> RoundPixel(int i, bool clipped) {
  const int k = 2 * i + (clipped ? 1 : 0);
  return {(k * 389 / 3) % kA4W, (k * 577 / 5) % kA4H};
}
// The grid clip, then `rounds` times: SaveDC, the clip taken away, a red pixel, RestoreDC(-1),
// a blue pixel through the grid.
inline std::string SavedGridClip(int rounds) {
  EmfWriter e(kA4W, kA4H);
  for (int x = 1; x < kA4W; x += 2) e.ExcludeClip(x, 0, x + 1, kA4H);
  for (int y = 1; y < kA4H; y += 2) e.ExcludeClip(0, y, kA4W, y + 1);
  for (int i = 0; i < rounds; ++i) {
    const auto [x0, y0] = RoundPixel(i, false);
    const auto [x1, y1] = RoundPixel(i, true);
    e.SaveDC().ClipRgn(5, {}).Pixel(x0, y0, Rgb(255, 0, 0)).RestoreDC(-1).Pixel(x1, y1, Rgb(0, 0, 255));
  }
  return e.TakeBytes();
}

// One POLYLINE16 of n points going from the left edge to the right and back, each segment
// crossing the page at another height.
inline std::string CrossingPolyline(std::uint32_t n) {
  EmfWriter e(kA4W, kA4H);
  Poly16(e, 87, n, [](std::uint32_t i) {
    return std::pair<int, int>(i % 2 ? kA4W - 1 : 0, static_cast<int>((i * 379ull) % kA4H));
  });
  return e.TakeBytes();
}

// One POLYLINE16 of n points crossing the page back and forth in a geometric pen 3 pixels
// wide, dashed, whose stroke is drawn as the outline of each dash.
inline std::string DashedWidePolyline(std::uint32_t n) {
  EmfWriter e(kA4W, kA4H);
  // EXTCREATEPEN: index, no bitmap (four offsets and sizes), geometric dashes, width, a solid
  // black brush, no user style entries.
  std::string pen;
  for (std::uint32_t v : {1u, 0u, 0u, 0u, 0u, 0x00010001u, 3u, 0u, 0u, 0u, 0u}) Put32(pen, v);
  e.Record(95, pen).Select(1);
  Poly16(e, 87, n, [](std::uint32_t i) {
    return std::pair<int, int>(static_cast<int>((i * 13ull) % kA4W), static_cast<int>((i * 7ull) % kA4H));
  });
  return e.TakeBytes();
}

// One POLYGON16 of n points filled in blue, its edges running from the top to the bottom and
// back while creeping to the right.
inline std::string ZigzagPolygon(std::uint32_t n) {
  EmfWriter e(kA4W, kA4H);
  e.Brush(1, 0, Rgb(0, 0, 255)).Select(1);
  Poly16(e, 86, n, [n](std::uint32_t i) {
    return std::pair<int, int>(static_cast<int>(static_cast<unsigned long long>(i) * kA4W / n),
                               i % 2 ? kA4H - 1 : 0);
  });
  return e.TakeBytes();
}

// One POLYBEZIER16 of n points (a start and three points per curve) whose points go round the
// page's corners.
inline std::string CornerBezier(std::uint32_t n) {
  EmfWriter e(kA4W, kA4H);
  Poly16(e, 85, n, [](std::uint32_t i) {
    return std::pair<int, int>((i / 2) % 2 ? kA4W - 1 : 0, (i % 2) ? kA4H - 1 : 0);
  });
  return e.TakeBytes();
}

// One GRADIENTFILL of n triangles between 64 vertices round the page's edges, each triangle
// spanning much of the page.
inline std::string PageGradient(std::uint32_t n) {
  std::vector<EmfWriter::Vertex> vertices;
  for (int k = 0; k < 64; ++k) {
    const int side = k / 16, step = k % 16;
    const int x = side == 0 ? step * kA4W / 16 : side == 1 ? kA4W - 1 : side == 2 ? kA4W - 1 - step * kA4W / 16 : 0;
    const int y = side == 0 ? 0 : side == 1 ? step * kA4H / 16 : side == 2 ? kA4H - 1 : kA4H - 1 - step * kA4H / 16;
    vertices.push_back({x, y, Rgb(k * 4, 255 - k * 4, (k * 37) % 256)});
  }
  std::vector<std::vector<int>> parts;
  parts.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i)
    parts.push_back({static_cast<int>(i % 64), static_cast<int>((i * 7 + 21) % 64), static_cast<int>((i * 13 + 42) % 64)});
  EmfWriter e(kA4W, kA4H);
  e.Gradient(vertices, parts, 2);
  return e.TakeBytes();
}

// n PAINTRGN records of 20,000 rectangles each (as many as a region record brings), every one
// nearly the whole page, in the selected blue brush.
inline std::string PageRegions(int n) {
  EmfWriter e(kA4W, kA4H);
  e.Brush(1, 0, Rgb(0, 0, 255)).Select(1);
  std::vector<std::array<int, 4>> rects;
  for (int i = 0; i < 20000; ++i) rects.push_back({i % 7, i % 5, kA4W - i % 3, kA4H - i % 11});
  for (int k = 0; k < n; ++k) e.PaintRgn(74, rects);
  return e.TakeBytes();
}

// n records: by turns a clip rectangle (three of four exclude a pixel or two at a place a fixed
// sequence picks, the fourth intersects with the page less a margin of up to 39 pixels) and a
// blue 100 x 100 box.
inline std::string ClipsBetweenBoxes(int n) {
  EmfWriter e(kA4W, kA4H);
  e.Brush(1, 0, Rgb(0, 0, 255)).Select(1).Select(0x80000008);
  std::uint32_t seed = 53;
  auto next = [&seed](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % below);
  };
  for (int i = 0; i < n / 2; ++i) {
    if (i % 4 == 3) {
      const int m = (i / 4) % 40;
      e.IntersectClip(m, m, kA4W - m, kA4H - m);
    } else {
      const int x = next(kA4W), y = next(kA4H);
      e.ExcludeClip(x, y, x + 1 + next(2), y + 1);
    }
    const int x = next(kA4W - 100), y = next(kA4H - 100);
    e.Rectangle(x, y, x + 101, y + 101);
  }
  return e.TakeBytes();
}

// A field of /proc/self/status in bytes (the kernel gives kB), -1 where the system has none: what
// the process holds now (VmRSS) and the most it has held (VmHWM).
inline long long StatusBytes(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, field.size() + 1, field + ":") == 0) return std::stoll(line.substr(field.size() + 1)) * 1024;
  return -1;
}

}  // namespace mftest::hostile
