// Pictures made to make the player slow or greedy (HostileMetafiles.h) draw what they hold
// without the player's work or memory growing with every record: clip records by the hundred
// thousand become one region of rectangles handed to the painter once, a bitmap is decoded no
// further than the part drawn and the runs its bytes hold. What the painter is handed is counted
// on a device that draws nothing; the pixels are checked on a bitmap, drawn within a bound of
// processor time and, where the system tells the process's peak, of memory. Ordinary clips keep
// their pixels.
#include <sys/resource.h>

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "framework/ui/MetafilePlayer.h"
#include "framework/ui/tests/HostileMetafiles.h"
#include "framework/ui/tests/MetafileTestSupport.h"

namespace {

using namespace mftest;
namespace hostile = mftest::hostile;

// A device that draws nothing and counts what the painter hands it: the changes of the clip and
// the rectangles (or figures of a path) the clips held, and the largest image.
class CountingEngine final : public QPaintEngine {
 public:
  CountingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }
  void updateState(const QPaintEngineState& state) override {
    if (state.state() & QPaintEngine::DirtyClipRegion) {
      ++ClipChanges;
      ClipRects += state.clipRegion().rectCount();
    }
    if (state.state() & QPaintEngine::DirtyClipPath) {
      ++ClipChanges;
      const QPainterPath path = state.clipPath();
      for (int i = 0; i < path.elementCount(); ++i) ClipRects += path.elementAt(i).isMoveTo();
    }
  }
  void drawPixmap(const QRectF&, const QPixmap& pm, const QRectF&) override { Saw(pm.width(), pm.height()); }
  void drawImage(const QRectF&, const QImage& image, const QRectF&, Qt::ImageConversionFlags) override {
    Saw(image.width(), image.height());
  }
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawRects(const QRectF*, int) override {}

  long long ClipChanges = 0, ClipRects = 0, LargestImage = 0;

 private:
  void Saw(long long w, long long h) { LargestImage = std::max(LargestImage, w * h); }
};

class CountingDevice final : public QPaintDevice {
 public:
  CountingDevice(int w, int h) : W(w), H(h) {}
  QPaintEngine* paintEngine() const override { return &Engine; }
  mutable CountingEngine Engine;

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth:
        return W;
      case PdmHeight:
        return H;
      case PdmWidthMM:
        return W * 254 / 960;
      case PdmHeightMM:
        return H * 254 / 960;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDepth:
        return 32;
      case PdmNumColors:
        return INT_MAX;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      default:
        return 0;
    }
  }

 private:
  int W, H;
};


class MetafileBounds : public MetafileTest {
 protected:
  // What the painter is handed when the picture is drawn over a w x h device.
  static const CountingEngine& Handed(const std::string& bytes, int w, int h) {
    static std::unique_ptr<CountingDevice> device;
    device = std::make_unique<CountingDevice>(w, h);
    QPainter p(device.get());
    EXPECT_TRUE(qtui::PlayMetafile(p, bytes, QRectF(0, 0, w, h)));
    p.end();
    return device->Engine;
  }
  // The picture drawn onto a w x h bitmap within bounds: at most `cpuSeconds` of the process's
  // processor time (what the machine's other jobs take is not counted; the sanitizers' builds,
  // which check every access, are allowed ten times as much), and at most `megabytes` more than
  // the process held before at the high-water mark of its resident set, where the system lets
  // the mark be set back (/proc/self/clear_refs) and the build's allocator is the program's own;
  // elsewhere a note says the memory was not measured.
  static std::unique_ptr<TBitmap> DrawBounded(const std::string& bytes, int w, int h, double cpuSeconds,
                                              long long megabytes) {
    TMetafile mf;
    mf.LoadFromBytes(bytes.data(), bytes.size());
    auto b = std::make_unique<TBitmap>(w, h);
    const char* unmeasured = nullptr;
#ifdef BR_SANITIZE_BUILD
    // The sanitizers' allocator keeps what is freed aside and pads what is taken: the process's
    // peak tells of the allocator there, not of the player.
    unmeasured = "the sanitizers' allocator stands between the player and the process's memory";
    constexpr double kCpuScale = 10;
#else
    constexpr double kCpuScale = 1;
#endif
    if (!unmeasured) {
      std::ofstream reset("/proc/self/clear_refs");
      if (!(reset << "5" << std::flush)) unmeasured = "/proc/self/clear_refs cannot be written here";
    }
    const long long before = hostile::StatusBytes("VmRSS");
    const double cpuBefore = CpuSeconds();
    b->Canvas()->StretchDraw(Rect(0, 0, w, h), &mf);
    const double cpu = CpuSeconds() - cpuBefore;
    const long long peak = hostile::StatusBytes("VmHWM");
    EXPECT_LE(cpu, cpuSeconds * kCpuScale) << "seconds of processor time to draw the picture";
    if (!unmeasured && (before < 0 || peak < 0)) unmeasured = "the system does not tell the process's memory";
    if (unmeasured) {
      std::printf("[   NOTE   ] %.2f s of processor time; memory not measured: %s\n", cpu, unmeasured);
    } else {
      std::printf("[  BOUNDS  ] %.2f s of processor time, %.1f MB more at the peak\n", cpu,
                  double(peak - before) / kMegabyte);
      EXPECT_LT(peak - before, megabytes * kMegabyte) << "bytes more at the peak to draw the picture";
    }
    return b;
  }
  // The processor time this process has taken so far, in seconds.
  static double CpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
  }
  static constexpr long long kMegabyte = 1 << 20;
  // The processor time a hostile picture may take, in seconds: its drawing takes a small part of
  // it, where one that grows with every record takes many times as much.
  static constexpr double kCpuBound = 3;
};

TEST_F(MetafileBounds, ThousandsOfExcludedRectanglesReachThePainterAsOneRegion) {
  for (const int holes : {5000, 50000}) {
    SCOPED_TRACE(holes);
    const std::string bytes = hostile::HoleGrid(holes);
    // One clip for the one fill, whatever the number of records before it; it holds the holes'
    // rows of rectangles and no figures of a path.
    const CountingEngine& counted = Handed(bytes, hostile::kPageW, hostile::kPageH);
    EXPECT_LE(counted.ClipChanges, 4);
    EXPECT_LE(counted.ClipRects, holes + hostile::kPageH);
    // Every hole stays white, the rest of the page is blue.
    const auto b = DrawBounded(bytes, hostile::kPageW, hostile::kPageH, kCpuBound, 100);
    const int pixels = hostile::kPageW * hostile::kPageH;
    EXPECT_EQ(Count(*b, Rect(0, 0, hostile::kPageW, hostile::kPageH), clWhite), 4 * holes);
    EXPECT_EQ(Count(*b, Rect(0, 0, hostile::kPageW, hostile::kPageH), clBlue), pixels - 4 * holes);
    const int last = holes - 1;
    const int x = (last % hostile::kHolesPerRow) * hostile::kHolePitch,
              y = (last / hostile::kHolesPerRow) * hostile::kHolePitch;
    EXPECT_EQ(b->Canvas()->Pixels(x + 1, y + 1), clWhite);
    EXPECT_EQ(b->Canvas()->Pixels(x + 2, y + 1), clBlue);
  }
}

TEST_F(MetafileBounds, IntersectionsByTheHundredThousandTakeNoMemoryEach) {
  const std::string bytes = hostile::NarrowingMargins(200000);
  const CountingEngine& counted = Handed(bytes, hostile::kPageW, hostile::kPageH);
  EXPECT_LE(counted.ClipChanges, 4);
  EXPECT_LE(counted.ClipRects, 4);
  // The narrowest margin is what is left: 49 pixels all round.
  const auto b = DrawBounded(bytes, hostile::kPageW, hostile::kPageH, kCpuBound, 100);
  EXPECT_EQ(Count(*b, Rect(0, 0, hostile::kPageW, hostile::kPageH), clBlue),
            (hostile::kPageW - 98) * (hostile::kPageH - 98));
  EXPECT_EQ(b->Canvas()->Pixels(49, 49), clBlue);
  EXPECT_EQ(b->Canvas()->Pixels(48, 500), clWhite);
  EXPECT_EQ(b->Canvas()->Pixels(hostile::kPageW - 49, 500), clWhite);
}

TEST_F(MetafileBounds, AMillionClipRecordsDrawTheClipTheyMake) {
  constexpr int kRecords = 1000000;
  const std::string bytes = hostile::ScatteredClips(kRecords);
  EXPECT_GT(bytes.size(), 24000000u);
  // The pixels the records leave, worked out one by one: inside every intersection and in no
  // excluded rectangle (the two kinds of record can be taken in any order).
  std::vector<char> open(static_cast<std::size_t>(hostile::kPageW * hostile::kPageH), 1);
  int margin = 0;
  for (const hostile::ClipRecord& r : hostile::ScatteredClipRecords(kRecords)) {
    if (r.Intersect) {
      margin = std::max(margin, r.Left);
      continue;
    }
    for (int y = r.Top; y < std::min(r.Bottom, hostile::kPageH); ++y)
      for (int x = r.Left; x < std::min(r.Right, hostile::kPageW); ++x)
        open[static_cast<std::size_t>(y * hostile::kPageW + x)] = 0;
  }
  auto inside = [&](int x, int y) {
    return open[static_cast<std::size_t>(y * hostile::kPageW + x)] && x >= margin && y >= margin &&
           x < hostile::kPageW - margin && y < hostile::kPageH - margin;
  };
  int pieces = 0;  // runs of open pixels along the rows
  for (int y = 0; y < hostile::kPageH; ++y)
    for (int x = 0; x < hostile::kPageW; ++x) pieces += inside(x, y) && (x == 0 || !inside(x - 1, y));
  // The painter gets them as one region, of no more rectangles than there are pieces.
  const CountingEngine& counted = Handed(bytes, hostile::kPageW, hostile::kPageH);
  EXPECT_LE(counted.ClipChanges, 4);
  EXPECT_LE(counted.ClipRects, pieces + 4);
  const auto b = DrawBounded(bytes, hostile::kPageW, hostile::kPageH, kCpuBound, 100);
  int wrong = 0, blue = 0;
  for (int y = 0; y < hostile::kPageH; ++y)
    for (int x = 0; x < hostile::kPageW; ++x) {
      const TColor c = b->Canvas()->Pixels(x, y);
      blue += c == clBlue;
      wrong += c != (inside(x, y) ? clBlue : clWhite);
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(blue, 100000) << "a sixth of the page is left open";
}

TEST_F(MetafileBounds, ARunLengthBitmapIsReadNoFurtherThanItsRuns) {
  // 16,711,683 x 2 pixels claimed in 567 bytes, stretched over 320 x 240 pixels: the image the
  // painter gets is about the destination's size, not the claimed one.
  const std::string bytes = hostile::ClaimedRle8();
  EXPECT_EQ(bytes.size(), 567u);
  const CountingEngine& counted = Handed(bytes, hostile::kClaimedPageW, hostile::kClaimedPageH);
  EXPECT_GT(counted.LargestImage, 0);
  EXPECT_LE(counted.LargestImage, 4LL * hostile::kClaimedPageW * hostile::kClaimedPageH);
  // The runs cover the first 20,000 of the 16.7 million columns, less than a pixel of the page:
  // the page shows the bitmap's first colour, green.
  const auto b = DrawBounded(bytes, hostile::kClaimedPageW, hostile::kClaimedPageH, kCpuBound, 100);
  EXPECT_EQ(Count(*b, Rect(0, 0, hostile::kClaimedPageW, hostile::kClaimedPageH), clLime),
            hostile::kClaimedPageW * hostile::kClaimedPageH);
}

TEST_F(MetafileBounds, ABitmapIsDecodedNoFurtherThanTheSourceRectangleDrawn) {
  // A run-length bitmap of 5,700 x 5,700 pixels (as many as the player decodes in one picture)
  // whose lowest row starts with four red pixels, drawn three times: each time only its 4 x 1
  // corner, so all three are drawn.
  constexpr int kSide = 5700;
  Dib dib = hostile::ClaimingRle8(kSide, kSide, {Rgb(255, 255, 255), Rgb(255, 0, 0)});
  dib.Bits = std::string("\x04\x01\x00\x01", 4);
  EmfWriter e(60, 20);
  for (int k = 0; k < 3; ++k) e.StretchDibits(20 * k, 0, 16, 4, dib, 0, 0, 4, 1);
  const auto b = DrawBounded(e.Bytes(), 60, 20, kCpuBound, 100);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Count(*b, Rect(20 * k, 0, 20 * k + 16, 4), clRed), 64);
  }
}

TEST_F(MetafileBounds, OrdinaryClipsKeepTheirPixels) {
  // Drawn at twice the picture's size: intersected, less a hole, moved, and back after a saved
  // state; then clipped to a path (a triangle) and, under a turned world, to a rectangle.
  auto u = [](std::initializer_list<int> values) {
    std::string s;
    for (int v : values) Put32(s, static_cast<std::uint32_t>(v));
    return s;
  };
  EmfWriter e(100, 50);
  e.Brush(1, 0, Rgb(0, 0, 255)).Select(1).Select(0x80000008);
  e.SaveDC().IntersectClip(10, 10, 40, 40).ExcludeClip(20, 20, 30, 30).Record(26, u({5, 0}));  // offset
  e.Rectangle(0, 0, 51, 51).RestoreDC(-1);
  e.Brush(2, 0, Rgb(255, 0, 0)).Select(2);
  e.SaveDC().Record(59, "").Polygon16({{60, 0}, {100, 0}, {60, 40}}).Record(60, "").Record(67, u({5}));
  e.Rectangle(50, 0, 101, 51).RestoreDC(-1);
  e.Rectangle(0, 45, 5, 50);  // no clip left
  const auto b = Draw(e.Bytes(), 200, 100);
  const auto expected = Direct(200, 100, [](TCanvas& c) {
    c.Brush()->SetColor(clBlue);
    c.FillRect(Rect(30, 20, 90, 80));
    c.Brush()->SetColor(clWhite);
    c.FillRect(Rect(50, 40, 70, 60));
  });
  int wrongBox = 0;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 100; ++x) wrongBox += b->Canvas()->Pixels(x, y) != expected->Canvas()->Pixels(x, y);
  EXPECT_EQ(wrongBox, 0) << "intersection, hole and offset";
  // The triangle (120, 0), (200, 0), (120, 80) on the page: red inside, white past its long side
  // and left of it.
  EXPECT_EQ(b->Canvas()->Pixels(125, 10), clRed);
  EXPECT_EQ(b->Canvas()->Pixels(190, 5), clRed);
  EXPECT_EQ(b->Canvas()->Pixels(160, 50), clWhite);
  EXPECT_EQ(b->Canvas()->Pixels(110, 10), clWhite);
  EXPECT_EQ(b->Canvas()->Pixels(5, 95), clRed) << "the clip went with its saved state";

  // Rotated by 45 degrees about the origin, the clip rectangle (0, 0)-(40, 40) is a diamond
  // standing on its corner: a fill of the page shows only the diamond.
  EmfWriter t(100, 100);
  t.Brush(1, 0, Rgb(0, 0, 255)).Select(1).Select(0x80000008);
  t.World(0.70710678f, 0.70710678f, -0.70710678f, 0.70710678f, 50, 10);
  t.IntersectClip(0, 0, 40, 40).World(1, 0, 0, 1, 0, 0).Rectangle(0, 0, 101, 101);
  const auto d = Draw(t.Bytes(), 100, 100);
  EXPECT_EQ(d->Canvas()->Pixels(50, 35), clBlue);
  EXPECT_EQ(d->Canvas()->Pixels(50, 12), clBlue);
  EXPECT_EQ(d->Canvas()->Pixels(30, 12), clWhite);
  EXPECT_EQ(d->Canvas()->Pixels(70, 12), clWhite);
  EXPECT_EQ(d->Canvas()->Pixels(50, 70), clWhite);
}

}  // namespace
