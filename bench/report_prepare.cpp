// Prepares a register-shaped report on the virtual printer (A4): a page header of eight column
// captions, a stretched data band of nine memos per row (the row number, the full name, the date
// of birth, an address that wraps, the account, the sum with a display format, ...), a page
// footer with the page number and a summary with the sum and the count, over an in-memory table
// of 1,000 and of 10,000 rows. Fonts are measured for real (offscreen platform).
//
// BM_PrepareRegister/N: one preparation of N rows. BM_PrepareGrowth: both sizes, with the
// counters "small" and "large" (seconds) and "ratio"; it reports an error when 10,000 rows take
// 1 s or more, or more than 12 times as long as 1,000 rows (growth worse than linear).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/BenchSupport.h"
#include "framework/base/DateTime.h"
#include "framework/base/Text.h"
#include "framework/data/tests/TestDataSet.h"
#include "reports/FR_Class.h"
#include "reports/FR_DBSet.h"
#include "tools/frf/FrfBuilder.h"

namespace {

const char* const kStreets[] = {"Lenina", "Sovetskaya", "Mira", "Gagarina", "Pushkina"};

struct Register {
  TComponent owner{nullptr};
  TfrReport* report = nullptr;
  TTestDataSet* table = nullptr;

  explicit Register(int rows) {
    table = new TTestDataSet(&owner);
    table->SetName("Recipients");
    table->AddField("N", ftInteger)
        .AddField("LNAME", ftString, 30)
        .AddField("FNAME", ftString, 20)
        .AddField("SNAME", ftString, 20)
        .AddField("BDATE", ftDate)
        .AddField("ADDR", ftString, 80)
        .AddField("ACCOUNT", ftString, 20)
        .AddField("SUMMA", ftFloat)
        .AddField("CAT", ftString, 10);
    for (int i = 1; i <= rows; ++i)
      table->AddRecord({i, "Ivanova" + IntToStr(i % 97), "Maria", "Petrovna",
                        Variant::FromDate(EncodeDate(1950 + i % 50, 1 + i % 12, 1 + i % 28)),
                        "g. Gomel, ul. " + AnsiString(kStreets[i % 5]) + ", d. " + IntToStr(i % 200) +
                            ", kv. " + IntToStr(i % 90),
                        "3014" + IntToStr(100000 + i), 100.0 + (i % 1000) / 4.0, i % 3 ? "A" : "B"});
    auto* source = new TfrDBDataSet(&owner);
    source->SetName("frDBDataSet1");
    source->SetDataSet(table);

    TfrTemplateBuilder b;
    b.Band(btPageHeader, 0, 40);
    const char* captions[] = {"N", "Full name", "Born", "Address", "Account", "Sum", "Cat", "Sign"};
    const int lefts[] = {18, 58, 258, 338, 498, 588, 668, 698};
    const int widths[] = {40, 200, 80, 160, 90, 80, 30, 42};
    for (int i = 0; i < 8; ++i) b.Memo(lefts[i], 0, widths[i], 40, captions[i]).FrameTyp = 15;
    TfrBandView& data = b.Band(btMasterData, 60, 20, "frDBDataSet1");
    data.Flags |= flStretched;
    const char* cells[] = {"[LINE#]",
                           "[frDBDataSet1.\"LNAME\"] [frDBDataSet1.\"FNAME\"] [frDBDataSet1.\"SNAME\"]",
                           "[frDBDataSet1.\"BDATE\"]",
                           "[frDBDataSet1.\"ADDR\"]",
                           "[frDBDataSet1.\"ACCOUNT\"]",
                           "[frDBDataSet1.\"SUMMA\" #N##0.00]",
                           "[frDBDataSet1.\"CAT\"]",
                           ""};
    for (int i = 0; i < 8; ++i) b.Memo(lefts[i], 60, widths[i], 20, cells[i]).FrameTyp = 15;
    b.Band(btPageFooter, 200, 20);
    b.Memo(18, 200, 200, 20, "Page [PAGE#]");
    b.Band(btReportSummary, 120, 20);
    b.Memo(18, 120, 400, 20, "Total [SUM([frDBDataSet1.\"SUMMA\"]) #N##0.00], recipients [COUNT(Band2)]");
    TMemoryStream s;
    b.SaveToStream(s);
    s.SetPosition(0);
    report = new TfrReport(&owner);
    report->LoadFromStream(s);
    report->ShowProgress = false;
    table->Open();
  }

  double Prepare() {
    const auto start = std::chrono::steady_clock::now();
    if (!report->PrepareReport()) std::abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
};

void BM_PrepareRegister(benchmark::State& state) {
  bench_support::UseOffscreenPlatform();
  Register r(static_cast<int>(state.range(0)));
  for (auto _ : state) r.Prepare();
  state.counters["pages"] = r.report->EMFPages().Count();
}
BENCHMARK(BM_PrepareRegister)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PrepareGrowth(benchmark::State& state) {
  bench_support::UseOffscreenPlatform();
  Register small(1000), large(10000);
  double bestSmall = 1e9, bestLarge = 1e9;
  for (auto _ : state) {
    bestSmall = std::min(bestSmall, small.Prepare());
    bestLarge = std::min(bestLarge, large.Prepare());
  }
  state.counters["small"] = bestSmall;
  state.counters["large"] = bestLarge;
  state.counters["ratio"] = bestLarge / bestSmall;
  std::fprintf(stderr, "1,000 rows %.3f s, 10,000 rows %.3f s, ratio %.2f\n", bestSmall, bestLarge,
               bestLarge / bestSmall);
  if (bestLarge >= 1.0) state.SkipWithError("10,000 rows took 1 s or more");
  if (bestLarge > 12 * bestSmall) state.SkipWithError("10,000 rows took more than 12 times 1,000 rows");
}
BENCHMARK(BM_PrepareGrowth)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
