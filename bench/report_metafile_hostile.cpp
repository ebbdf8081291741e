// Drawing pictures made to make the metafile player slow or greedy (framework/ui/tests/
// HostileMetafiles.h): 5,000 and 50,000 EXCLUDECLIPRECT records, 200,000 INTERSECTCLIPRECT
// records, a 24 MB file of a million clip records, and a 567-byte picture whose run-length
// bitmap claims 16,711,683 x 2 pixels. Each is drawn through a metafile onto a bitmap of its
// page's size, as the preview draws a picture.
//
// Reported per picture: the time of one draw, and as counters the file's size and the most
// memory one draw added to the process (peak_MB: the high-water mark of the resident set, reset
// before each draw, less the resident set before it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "bench/BenchSupport.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/tests/HostileMetafiles.h"

namespace {

namespace hostile = mftest::hostile;


// Sets the high-water mark of the resident set back to the present resident set.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void Draw(benchmark::State& state, const std::string& bytes, int w, int h) {
  bench_support::StartOffscreen();
  TMetafile picture;
  picture.LoadFromBytes(bytes.data(), bytes.size());
  TBitmap sheet(w, h);
  long long most = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ResetPeak();
    const long long before = hostile::StatusBytes("VmRSS");
    state.ResumeTiming();
    sheet.Canvas()->StretchDraw(Rect(0, 0, w, h), &picture);
    state.PauseTiming();
    most = std::max(most, hostile::StatusBytes("VmHWM") - before);
    state.ResumeTiming();
  }
  state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1024;
  state.counters["peak_MB"] = static_cast<double>(most) / (1024 * 1024);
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

BENCHMARK(BM_Exclude5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Exclude50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Intersect200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clips1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClaimedRle8)->Unit(benchmark::kMillisecond);

}  // namespace
