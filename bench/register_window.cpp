// The allowance register window over a register of 100,000 rows, at 1280 x 800 pixels on the
// offscreen platform: opening it (the window made, the file opened with its footer sums, the
// window shown) to its first painted frame (also over 10,000 rows, and 1,000,000 when
// BR_BENCH_MILLION=1), and a click on the title of the FIO column (the table
// sorted by the recipient's name) with the repaint that follows. Each should take at most 1 s.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench/BenchSupport.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/ui/Forms.h"
#include "framework/ui/UiInput.h"
#include "registers/uDM.h"
#include "registers/ufrmt1.h"
#include "registers/uRegRules.h"
#include "storage/mtdbf.h"

namespace {

using namespace bench_support;

// The program's directory with its data module and a register of 100,000 rows, made once;
// SmallRegister, of 10,000 rows, and (with BR_BENCH_MILLION=1) MillionRegister are made when
// first asked for.
struct TProgram : TRegisterProgram {
  AnsiString SmallRegister;
  AnsiString MillionRegister;
  TProgram() : TRegisterProgram("windowbench") { Fill(*Dm, Register, 100000); }
  static void Fill(TDM& dm, const AnsiString& path, int rows) {
    const char* names[] = {"Анна", "Мария", "Ольга", "Елена"};
    WriteAllowanceRows(path, dm, rows, [&](int i, TRegRulesT1& rules) {
      const TT1Fields& f = rules.Fields();
      FillTypicalRow(i, f);
      f.CHNUM->SetAsInteger(1 + i % 2);
      // Names in no order: the sort has work to do.
      f.LNAME->SetAsString(Utf8ToAnsi(kSurnames[i % 7]) + IntToStr(i * 7919 % rows));
      f.FNAME->SetAsString(Utf8ToAnsi(names[i % 4]));
      f.MNAME->SetAsString("Петровна"_a);
      f.KATPOL->SetAsInteger(1 + i % 4);
      f.RSUM->SetAsFloat(i % 3 ? 0 : 125.5);
    });
  }
  static TProgram& Program();
  const AnsiString& RegisterOf(int rows) {
    if (rows == 100000) return Register;
    AnsiString& path = rows == 10000 ? SmallRegister : MillionRegister;
    if (path.empty()) {
      path = Dir.File(rows == 10000 ? "DB/SOBES09121.dbf" : "DB/SOBES09122.dbf");
      Fill(*Dm, path, rows);
    }
    return path;
  }
};

TProgram& TProgram::Program() {
  static TProgram program;
  return program;
}

TProgram& Program() { return TProgram::Program(); }

// The window made, opened on the register of `rows` rows and shown with its first frame painted.
TFrmT1* OpenWindow(TComponent* owner, int rows = 100000) {
  auto* w = new TFrmT1(owner);
  w->SetBounds(0, 0, 1280, 800);
  w->OpenRegister(Program().RegisterOf(rows));
  w->Show();
  Application->ProcessMessages();
  w->grdMain->Update();
  return w;
}

void Repaint(TFrmT1* w) {
  Application->ProcessMessages();
  w->grdMain->Update();
}

void BM_OpenAllowanceWindowToFirstFrame(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Program().RegisterOf(rows);
  for (auto _ : state) {
    auto owner = std::make_unique<TComponent>(nullptr);
    TFrmT1* w = OpenWindow(owner.get(), rows);
    state.PauseTiming();
    if (w->dbMain->RecordCount() != rows) state.SkipWithError("the register is not whole");
    owner.reset();
    Application->ProcessMessages();
    state.ResumeTiming();
  }
}
// Rows: 10,000 and 100,000, and 1,000,000 when BR_BENCH_MILLION is set.
void OpenSizes(benchmark::internal::Benchmark* b) {
  b->Arg(10000)->Arg(100000);
  if (const char* million = std::getenv("BR_BENCH_MILLION"); million && *million && *million != '0')
    b->Arg(1000000);
  b->ArgName("rows");
}
BENCHMARK(BM_OpenAllowanceWindowToFirstFrame)->Apply(OpenSizes)->Unit(benchmark::kMillisecond)->Iterations(5);

// A click on the lower half of the FIO column's title (its own caption "ФИО", under
// "Получатель пособия"): the table sorted by the recipient's name, and the list painted again.
void BM_TitleClickSortByFIOWithRepaint(benchmark::State& state) {
  Program();
  TComponent owner(nullptr);
  TFrmT1* w = OpenWindow(&owner);
  TColumnEh* fio = w->ColumnOfField("FIO");
  TDBGridEh* g = w->grdMain;
  const TRect title = g->CellRect(fio->Index() + g->IndicatorOffset(), 0);
  const TPoint at{(title.Left + title.Right) / 2, title.Bottom - 3};
  for (auto _ : state) {
    state.PauseTiming();
    // Back to the natural order with no marker.
    fio->Title()->SetSortMarker(smNoneEh);
    w->dbMain->SortByField(nullptr, false);
    w->dbMain->First();
    Repaint(w);
    state.ResumeTiming();
    MouseClick(g, at);
    Repaint(w);
  }
  if (fio->Title()->SortMarker() != smUpEh) state.SkipWithError("the click did not sort by FIO");
}
BENCHMARK(BM_TitleClickSortByFIOWithRepaint)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
