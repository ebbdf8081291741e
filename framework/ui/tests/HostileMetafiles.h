// Pictures made to make a metafile player slow or greedy: thousands of clip records, and a
// run-length bitmap that claims far more pixels than its bytes hold. The tests check that the
// player stays bounded on them; the benchmark (bench/report_metafile_hostile.cpp) times them.
//
// The clip pictures are 800 x 1000 pixel pages that end by filling the whole page in blue
// through the clip they built.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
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
