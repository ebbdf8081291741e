// The export's own part in the allowance window on a register of 100,000 rows (half of them
// register 1): the register number filtered, the rows sorted as the list shows them (by FIO),
// copied into a new dBase file, the view restored, and the MD5 of the copy made. The archiver is
// timed apart: it is an outside program. The whole should take at most 1.5 s.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench/BenchSupport.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/ui/Forms.h"
#include "registers/md5.h"
#include "registers/uDM.h"
#include "registers/ufrmt1.h"
#include "registers/uRegRules.h"
#include "storage/mtdbf.h"

namespace {

using namespace bench_support;

// The program's directory with a register of 100,000 rows, made once (boxes answered at once:
// the indexation table the export does not need is missing).
struct TProgram : TRegisterProgram {
  TProgram() : TRegisterProgram("exportbench") {
    WriteAllowanceRows(Register, *Dm, 100000,
                       [](int i, TRegRulesT1& rules) { FillTypicalRow(i, rules.Fields()); });
  }
};

void BM_ExportOwnPart(benchmark::State& state) {
  static TProgram program;
  TComponent owner(nullptr);
  auto* w = new TFrmT1(&owner);
  w->OpenRegister(program.Register);
  w->SortByFIO();
  w->dbMain->SetRecNo(500);
  const AnsiString staging = program.Dir.File("SOBES09121.dbf");
  int rows = 0;
  for (auto _ : state) {
    AnsiString name = staging;
    w->dbMain->DisableControls();
    rows = w->ExportRegister(name, 1);
    w->EndExport(500);
    benchmark::DoNotOptimize(MD5DigestToStr(MD5File(name)));
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_ExportOwnPart)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
