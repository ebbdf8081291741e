// Drawing pictures made to make the metafile player slow or greedy (framework/ui/tests/
// HostileMetafiles.h): 5,000 and 50,000 EXCLUDECLIPRECT records, 200,000 INTERSECTCLIPRECT
// records, a 24 MB file of a million clip records, and a 567-byte picture whose run-length
// bitmap claims 16,711,683 x 2 pixels, each drawn onto a bitmap of its page's size, as the
// preview draws a picture; then on an A4 page at 96 pixels per inch (794 x 1123, what the
// preview and the printer draw): a clip of 223,114 boxes saved and restored 10,000 times around
// a pixel drawn without it and one through it, one polyline of ten million points crossing the
// page, a gradient of 200,000 triangles, a million records alternating boxes and clip
// rectangles, a polyline of a million segments crossing the page, a filled polygon of a million
// points, a Bezier of three million points, a polyline of 600,000 points in a wide dashed pen
// and sixty region fills of 20,000 nearly page-sized rectangles each.
//
// Reported per picture: the time of one draw (the CPU column is the process's), and as counters
// the file's size, the most memory one draw added to the process (peak_MB: the high-water mark
// of the resident set, reset before each draw, less the resident set before it) and the most the
// whole process held while drawing (process_MB).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>

#include "bench/BenchSupport.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/tests/HostileMetafiles.h"

namespace {

namespace hostile = mftest::hostile;


// Sets the high-water mark of the resident set back to the present resident set.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void Draw(benchmark::State& state, std::string bytes, int w, int h) {
  bench_support::StartOffscreen();
  TMetafile picture;
  picture.LoadFromBytes(bytes.data(), bytes.size());
  // The picture holds its own copy: the process keeps one, as the preview does.
  const std::size_t size = bytes.size();
  std::string().swap(bytes);
  TBitmap sheet(w, h);
  long long most = 0, whole = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ResetPeak();
    const long long before = hostile::StatusBytes("VmRSS");
    state.ResumeTiming();
    sheet.Canvas()->StretchDraw(Rect(0, 0, w, h), &picture);
    state.PauseTiming();
    const long long peak = hostile::StatusBytes("VmHWM");
    most = std::max(most, peak - before);
    whole = std::max(whole, peak);
    state.ResumeTiming();
  }
  state.counters["file_KB"] = static_cast<double>(size) / 1024;
  state.counters["peak_MB"] = static_cast<double>(most) / (1024 * 1024);
  state.counters["process_MB"] = static_cast<double>(whole) / (1024 * 1024);
}

void BM_Exclude5000(benchmark::State& state) {
  Draw(state, hostile::HoleGrid(5000), hostile::kPageW, hostile::kPageH);
}
void BM_Exclude50000(benchmark::State& state) {
  Draw(state, hostile::HoleGrid(50000), hostile::kPageW, hostile::kPageH);
}
void BM_Intersect200000(benchmark::State& state) {
  Draw(state, hostile::NarrowingMargins(200000), hostile::kPageW, hostile::kPageH);
}
void BM_Clips1000000(benchmark::State& state) {
  Draw(state, hostile::ScatteredClips(1000000), hostile::kPageW, hostile::kPageH);
}
void BM_ClaimedRle8(benchmark::State& state) {
  Draw(state, hostile::ClaimedRle8(), hostile::kClaimedPageW, hostile::kClaimedPageH);
}

void A4(benchmark::State& state, std::string bytes) { Draw(state, std::move(bytes), hostile::kA4W, hostile::kA4H); }
void BM_A4SavedClip10000(benchmark::State& state) { A4(state, hostile::SavedGridClip(10000)); }
void BM_A4Polyline10M(benchmark::State& state) { A4(state, hostile::CrossingPolyline(10000000)); }
void BM_A4Gradient200000(benchmark::State& state) { A4(state, hostile::PageGradient(200000)); }
void BM_A4ClipsAndBoxes1000000(benchmark::State& state) { A4(state, hostile::ClipsBetweenBoxes(1000000)); }
void BM_A4Segments1M(benchmark::State& state) { A4(state, hostile::CrossingPolyline(1000001)); }
void BM_A4Polygon1M(benchmark::State& state) { A4(state, hostile::ZigzagPolygon(1000000)); }
void BM_A4Bezier3M(benchmark::State& state) { A4(state, hostile::CornerBezier(3000001)); }
void BM_A4DashedWidePen600000(benchmark::State& state) { A4(state, hostile::DashedWidePolyline(600000)); }
void BM_A4PageRegions60(benchmark::State& state) { A4(state, hostile::PageRegions(60)); }

BENCHMARK(BM_Exclude5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Exclude50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Intersect200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clips1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClaimedRle8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_A4SavedClip10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_A4Polyline10M)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_A4Gradient200000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_A4ClipsAndBoxes1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_A4Segments1M)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_A4Polygon1M)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_A4Bezier3M)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_A4DashedWidePen600000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_A4PageRegions60)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
