// The memory a logical control leaves behind: the allowance register window over a register of
// 100,000 rows (and 1,000,000 when BR_BENCH_MILLION=1) in which every row has a faulty amount,
// its logical control shown in the preview and the preview closed, on the offscreen platform.
//
// Counters (MiB of the process's own memory, resident and not backed by a file, so that the
// register's mapped pages do not count): held_before (the window open), held_shown (the error
// list in the preview), held_after (the preview closed). Once the preview is closed the process
// should hold at most a tenth of what the shown error list took more than before.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "bench/BenchSupport.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/base/tests/HeldMemory.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Timer.h"
#include "registers/uDM.h"
#include "registers/ufrmt1.h"
#include "registers/uRegRules.h"
#include "reports/FR_View.h"
#include "storage/smTable.h"
#include "tools/templates/ShippedTemplates.h"

namespace {

using namespace bench_support;
using held_memory::HeldKiB;

struct TProgram : TRegisterProgram {
  std::map<int, AnsiString> Registers;
  TProgram() : TRegisterProgram("controlmemory") {
    ForceDirectories(Dir.File("template"));
    WriteShippedTemplates(Dir.File("template"));
  }
  // A register whose every row is paid 100.00 more than is due.
  const AnsiString& RegisterOf(int rows) {
    AnsiString& path = Registers[rows];
    if (path.empty()) {
      path = Dir.File(AnsiString("DB/") + (rows >= 1000000 ? "SOBES09122.dbf" : "SOBES09120.dbf"));
      WriteAllowanceRows(path, *Dm, rows, [](int i, TRegRulesT1& rules) {
        const TT1Fields& f = rules.Fields();
        FillTypicalRow(i, f);
        f.LNAME->SetAsString(Utf8ToAnsi(kSurnames[i % 7]));
        f.FNAME->SetAsString("Мария"_a);
        f.MNAME->SetAsString("Петровна"_a);
        f.SUM->SetAsFloat(f.SUM->AsFloat() + 100);
      });
    }
    return path;
  }
};

TProgram& Program() {
  static TProgram program;
  return program;
}

TfrPreviewForm* ShownPreview() {
  for (int i = Screen->FormCount() - 1; i >= 0; --i)
    if (auto* p = dynamic_cast<TfrPreviewForm*>(Screen->Forms(i))) return p;
  return nullptr;
}

void BM_LogicalControlThenPreviewClosed(benchmark::State& state) {
  const int rows = int(state.range(0));
  if (rows >= 1000000 && !std::getenv("BR_BENCH_MILLION")) {
    state.SkipWithError("set BR_BENCH_MILLION=1 for 1,000,000 rows");
    return;
  }
  const AnsiString& reg = Program().RegisterOf(rows);
  long before = 0, shown = 0, after = 0;
  int lines = 0;
  for (auto _ : state) {
    TComponent owner(nullptr);
    auto* w = new TFrmT1(&owner);
    w->SetBounds(0, 0, 1024, 700);
    w->OpenRegister(reg);
    w->Show();
    Application->ProcessMessages();
    before = HeldKiB();
    // The preview is closed as soon as it shows, as the operator closes it after reading.
    TTimer closer(nullptr);
    closer.SetInterval(50);
    closer.OnTimer = [&](TObject*) {
      if (TfrPreviewForm* p = ShownPreview(); p && p->Showing()) {
        closer.SetEnabled(false);
        shown = HeldKiB();
        lines = DM->mtErrLog->RecordCount();
        p->ExitBtn->Click();
      }
    };
    closer.SetEnabled(true);
    // The base window's control: the error list of the rules' own mode, without the options
    // dialog.
    w->TCustFrame::LogicalControl();
    Application->ProcessMessages();
    after = HeldKiB();
  }
  if (lines < rows) state.SkipWithError(("fewer error lines than rows: " + std::to_string(lines)).c_str());
  state.counters["held_before"] = double(before) / 1024;
  state.counters["held_shown"] = double(shown) / 1024;
  state.counters["held_after"] = double(after) / 1024;
  state.counters["error_lines"] = lines;
}

}  // namespace

BENCHMARK(BM_LogicalControlThenPreviewClosed)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
