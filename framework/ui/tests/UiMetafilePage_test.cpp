// Pictures drawn on an A4 page at 96 pixels per inch (794 x 1123, what the preview and the
// printer draw) whose records cost far more there than their bytes suggest (HostileMetafiles.h):
// each is drawn within a few seconds of the process's time and a bounded resident set, the
// whole process counted. Ordinary pictures of the same kinds keep every pixel.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "framework/ui/MetafilePlayer.h"
#include "framework/ui/tests/HostileMetafiles.h"
#include "framework/ui/tests/MetafileTestSupport.h"

namespace {

using namespace mftest;
namespace hostile = mftest::hostile;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

class MetafilePage : public MetafileTest {
 protected:
  static constexpr long long kMegabyte = 1 << 20;
  static constexpr long long kMostProcessBytes = 120 * kMegabyte;

  // The picture drawn onto a white A4 page; the process's time it took is checked against
  // `seconds` and the most the whole process held while drawing against 120 MB.
  static QImage DrawBounded(const std::string& bytes, double seconds) {
    QImage page(hostile::kA4W, hostile::kA4H, QImage::Format_RGB32);
    page.fill(Qt::white);
    // The high-water mark set back to what the process holds now; where the system does not
    // allow it, the mark counts from the process's start, which is more.
    bool reset = false;
    {
      std::ofstream clear("/proc/self/clear_refs");
      reset = static_cast<bool>(clear << "5" << std::flush);
    }
    const double start = CpuSeconds();
    {
      QPainter p(&page);
      EXPECT_TRUE(qtui::PlayMetafile(p, bytes, QRectF(0, 0, hostile::kA4W, hostile::kA4H)));
    }
    const double spent = CpuSeconds() - start;
    const long long peak = hostile::StatusBytes("VmHWM");
    std::printf("  %.2f s of the process's time, %.1f MB at most in the process%s\n", spent,
                static_cast<double>(peak) / kMegabyte, reset ? "" : " (since it started)");
#ifdef BR_SANITIZE_BUILD
    // The sanitizers' build is unoptimised and checks every access, and its allocator keeps what
    // is freed aside: neither its time nor its memory tells of the player.
    (void)seconds;
#else
    EXPECT_LT(spent, seconds);
    if (peak >= 0) {
      EXPECT_LT(peak, kMostProcessBytes);
    } else {
      std::printf("  the system does not tell the process's memory: not checked\n");
    }
#endif
    return page;
  }
  static int Painted(const QImage& page) {
    int n = 0;
    for (int y = 0; y < page.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(page.constScanLine(y));
      for (int x = 0; x < page.width(); ++x) n += (line[x] & 0xFFFFFF) != 0xFFFFFF;
    }
    return n;
  }
  static QRgb At(const QImage& page, int x, int y) { return page.pixel(x, y) & 0xFFFFFF; }
};

TEST_F(MetafilePage, AClipOfTwoHundredThousandBoxesIsKeptAcrossTenThousandRestores) {
  constexpr int kRounds = 10000;
  const QImage page = DrawBounded(hostile::SavedGridClip(kRounds), 3);
  // Each red pixel was drawn with the clip taken away, each blue one through the grid, which
  // lets it through only on even rows and columns.
  std::vector<QRgb> expected(static_cast<std::size_t>(hostile::kA4W * hostile::kA4H), 0xFFFFFF);
  for (int i = 0; i < kRounds; ++i) {
    const auto [x0, y0] = hostile::RoundPixel(i, false);
    const auto [x1, y1] = hostile::RoundPixel(i, true);
    expected[static_cast<std::size_t>(y0 * hostile::kA4W + x0)] = 0xFF0000;
    if (hostile::OpenInGrid(x1, y1)) expected[static_cast<std::size_t>(y1 * hostile::kA4W + x1)] = 0x0000FF;
  }
  int wrong = 0, blue = 0;
  for (int y = 0; y < hostile::kA4H; ++y)
    for (int x = 0; x < hostile::kA4W; ++x) {
      const QRgb c = At(page, x, y);
      wrong += c != expected[static_cast<std::size_t>(y * hostile::kA4W + x)];
      blue += c == 0x0000FF;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(blue, kRounds / 8);
}

TEST_F(MetafilePage, APolylineOfTenMillionPointsStaysWithinItsBudget) {
  const QImage page = DrawBounded(hostile::CrossingPolyline(10000000), 3);
  // Drawn from its start: the first segment runs from the top-left corner to the right edge.
  EXPECT_EQ(At(page, 0, 0), 0u);
  EXPECT_EQ(At(page, hostile::kA4W - 1, 379), 0u);
  EXPECT_GT(Painted(page), hostile::kA4W * hostile::kA4H / 2);
}

TEST_F(MetafilePage, APolylineOfAMillionLongSegmentsStaysWithinItsBudget) {
  const QImage page = DrawBounded(hostile::CrossingPolyline(1000001), 3);
  EXPECT_EQ(At(page, 0, 0), 0u);
  EXPECT_GT(Painted(page), hostile::kA4W * hostile::kA4H / 2);
}

TEST_F(MetafilePage, APolylineOfAWideDashedPenStaysWithinItsBudget) {
  // Every dash of a wide pen is a figure of its own: half a million segments of them.
  const QImage page = DrawBounded(hostile::DashedWidePolyline(600000), 3);
  EXPECT_GT(Painted(page), 0);
}

TEST_F(MetafilePage, AFilledPolygonOfAMillionPointsStaysWithinItsBudget) {
  const QImage page = DrawBounded(hostile::ZigzagPolygon(1000000), 3);
  EXPECT_GT(Painted(page), 0);
}

TEST_F(MetafilePage, ABezierOfThreeMillionPointsStaysWithinItsBudget) {
  const QImage page = DrawBounded(hostile::CornerBezier(3000001), 3);
  EXPECT_EQ(At(page, 0, 0), 0u);
  EXPECT_GT(Painted(page), 0);
}

TEST_F(MetafilePage, AGradientOfTwoHundredThousandTrianglesStaysWithinItsBudget) {
  const QImage page = DrawBounded(hostile::PageGradient(200000), 8);
  EXPECT_GT(Painted(page), hostile::kA4W * hostile::kA4H / 2);
}

TEST_F(MetafilePage, RegionsOfTwentyThousandPageSizedBoxesStayWithinTheBudget) {
  const QImage page = DrawBounded(hostile::PageRegions(60), 3);
  EXPECT_EQ(At(page, 400, 500), 0x0000FFu);
}

TEST_F(MetafilePage, AMillionRecordsOfBoxesAndClipRectanglesStayWithinTheClipBudget) {
#ifdef BR_SANITIZE_BUILD
  // Unoptimised and checked, the clip work the budget allows takes the best part of a minute
  // there; a few thousand records go through the same steps.
  constexpr int kRecords = 4000;
#else
  constexpr int kRecords = 1000000;
#endif
  const QImage page = DrawBounded(hostile::ClipsBetweenBoxes(kRecords), 3);
  EXPECT_GT(Painted(page), 0);
}

// ---- Ordinary pictures -------------------------------------------------------------------------

// A 480 x 384 page: its frame maps one unit onto one pixel, so that the picture can be drawn
// directly with the same pen and brush.
constexpr int kW = 480, kH = 384;

std::vector<std::pair<int, int>> Scattered(int n, std::uint32_t seed) {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int x = static_cast<int>((seed >> 8) % kW);
    seed = seed * 1103515245u + 12345u;
    out.emplace_back(x, static_cast<int>((seed >> 8) % kH));
  }
  return out;
}

QImage Played(const std::string& bytes) {
  QImage page(kW, kH, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter p(&page);
  EXPECT_TRUE(qtui::PlayMetafile(p, bytes, QRectF(0, 0, kW, kH)));
  return page;
}

TEST_F(MetafilePage, OrdinaryLinesPolygonsAndBeziersKeepEveryPixel) {
  // Thousands of points across the page: a polyline, a polygon filled in blue and Beziers, in
  // the player and drawn directly.
  const auto line = Scattered(3000, 1), polygon = Scattered(1500, 2), curve = Scattered(3001, 3);
  EmfWriter e(kW, kH);
  e.Poly16(87, line);
  e.Brush(1, 0, Rgb(0, 0, 255)).Select(1).Poly16(86, polygon);
  e.Pen(2, 0, 0, Rgb(255, 0, 0)).Select(2).Poly16(85, curve);
  const QImage played = Played(e.Bytes());

  QImage direct(kW, kH, QImage::Format_RGB32);
  direct.fill(Qt::white);
  {
    QPainter p(&direct);
    p.setRenderHint(QPainter::Antialiasing, false);
    auto path = [](const std::vector<std::pair<int, int>>& pts, bool curves) {
      QPainterPath out;
      out.moveTo(pts[0].first, pts[0].second);
      for (std::size_t i = 1; i < pts.size(); i += curves ? 3 : 1)
        if (curves)
          out.cubicTo(pts[i].first, pts[i].second, pts[i + 1].first, pts[i + 1].second, pts[i + 2].first,
                      pts[i + 2].second);
        else
          out.lineTo(pts[i].first, pts[i].second);
      return out;
    };
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path(line, false));
    QPainterPath filled = path(polygon, false);
    filled.closeSubpath();
    filled.setFillRule(Qt::OddEvenFill);
    p.setBrush(QColor(0, 0, 255));
    p.drawPath(filled);
    QPen red(QColor(255, 0, 0), 0);
    red.setCapStyle(Qt::RoundCap);
    red.setJoinStyle(Qt::RoundJoin);
    p.setPen(red);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path(curve, true));
  }
  int wrong = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) wrong += played.pixel(x, y) != direct.pixel(x, y);
  EXPECT_EQ(wrong, 0);
}

TEST_F(MetafilePage, AnOrdinaryGradientOfManyTrianglesShadesEveryPixel) {
  // The page cut into 16 x 16 cells of two triangles each, every vertex coloured by where it
  // lies: red across, green down. Shaded between their vertices, the triangles give every
  // pixel the colour of its place.
  constexpr int kCells = 16;
  std::vector<EmfWriter::Vertex> vertices;
  auto colour = [](double x, double y) {
    return Rgb(static_cast<int>(std::lround(x * 255 / kW)), static_cast<int>(std::lround(y * 255 / kH)), 128);
  };
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) {
      const int x = i * kW / kCells, y = j * kH / kCells;
      vertices.push_back({x, y, colour(x, y)});
    }
  std::vector<std::vector<int>> triangles;
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      const int v = j * (kCells + 1) + i;
      triangles.push_back({v, v + 1, v + kCells + 1});
      triangles.push_back({v + 1, v + kCells + 2, v + kCells + 1});
    }
  EmfWriter e(kW, kH);
  e.Gradient(vertices, triangles, 2);
  const QImage page = Played(e.Bytes());
  int wrong = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const QRgb c = page.pixel(x, y);
      const double ex = (x + 0.5) * 255 / kW, ey = (y + 0.5) * 255 / kH;
      wrong += std::fabs(qRed(c) - ex) > 3 || std::fabs(qGreen(c) - ey) > 3 || std::abs(qBlue(c) - 128) > 1;
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
