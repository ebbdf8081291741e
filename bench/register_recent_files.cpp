// Saving the recent-files list (section "FileHist" of the program's ini file) with 2,000, 4,000
// and 8,000 entries beside the settings section, as the program does at its end. The save should
// grow in proportion to the entries (ns_per_entry about the same at every size), and 8,000
// entries should take well under 100 ms.
#include <benchmark/benchmark.h>

#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "registers/uMRUList.h"

namespace {

void BM_RecentFilesSave(benchmark::State& state) {
  TTempDirectory dir("mrubench");
  const AnsiString ini = dir.File("dorvik.ini");
  const int entries = static_cast<int>(state.range(0));
  // The list as the program reads it at its start: every entry of the section.
  AnsiString text = "[LPU]\r\nINN=7701000000\r\nNAME=Org\r\nRCOEF=1.15\r\n[FileHist]\r\n";
  for (int i = 1; i <= entries; ++i) text += IntToStr(i) + "=/home/op/DB/SOBES" + IntToStr(i) + ".dbf\r\n";
  ReplaceFileContents(ini, text);
  TMenuMRUList list(nullptr);
  list.LoadFromIni(ini);
  list.SetMaxItem(entries);
  for (auto _ : state) {
    // As at the program's end: the register on screen comes to the front, then the list is saved.
    state.PauseTiming();
    list.AddFile(list.Items()->Get(entries - 1));
    state.ResumeTiming();
    list.SaveToIni(ini);
  }
  TMenuMRUList back(nullptr);
  back.LoadFromIni(ini);
  if (back.Items()->Count() != entries) state.SkipWithError("entries lost");
  state.counters["ns_per_entry"] =
      benchmark::Counter(static_cast<double>(entries),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecentFilesSave)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
