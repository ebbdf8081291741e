// Loading and saving the program's settings (section "LPU" of the ini file) through the data
// module, with 1,000, 4,000 and 20,000 keys beside a file-history section. Both should grow in
// proportion to the number of keys: ns_per_key about the same at every size.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchSupport.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "registers/tests/IndexTable.h"
#include "registers/uDM.h"

namespace {

using namespace bench_support;

struct TProgram {
  TTempDirectory Dir{"cfgbench"};
  std::unique_ptr<TDM> Dm;
  TProgram() {
    UseOffscreenPlatform();
    SetProgramDir(Dir.Path());
    app_test::WriteIndexTable(Dir.File("DB/index.dbf"), {{EncodeDate(2009, 1, 1), 1627.5, 13}});
    Dm = std::make_unique<TDM>(nullptr);
  }
  // An ini file with `keys` keys in "LPU".
  void WriteIni(int keys) {
    AnsiString text = "[FileHist]\r\n1=/home/op/DB/SOBES09120.dbf\r\n[LPU]\r\n";
    for (int i = 0; i < keys; ++i) text += "KEY" + IntToStr(i) + "=value of key " + IntToStr(i) + "\r\n";
    text += "[Other]\r\nx=1\r\n";
    ReplaceFileContents(TDM::IniFileName(), text);
  }
};
TProgram& Program() {
  static TProgram program;
  return program;
}

void BM_SettingsLoad(benchmark::State& state) {
  TProgram& p = Program();
  const int keys = static_cast<int>(state.range(0));
  p.WriteIni(keys);
  for (auto _ : state) p.Dm->LoadCfg();
  if (p.Dm->CfgValues().size() != static_cast<std::size_t>(keys)) state.SkipWithError("keys lost");
  state.counters["ns_per_key"] = benchmark::Counter(
      static_cast<double>(keys), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SettingsLoad)->Arg(1000)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Every key changed, then saved.
void BM_SettingsSave(benchmark::State& state) {
  TProgram& p = Program();
  const int keys = static_cast<int>(state.range(0));
  p.WriteIni(keys);
  p.Dm->LoadCfg();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    for (int i = 0; i < keys; i += 2) p.Dm->SetCfgValue("KEY" + IntToStr(i), "changed " + IntToStr(round));
    state.ResumeTiming();
    p.Dm->SaveCfg();
  }
  state.counters["ns_per_key"] = benchmark::Counter(
      static_cast<double>(keys), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SettingsSave)->Arg(1000)->Arg(4000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
