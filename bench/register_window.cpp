// The allowance register window over a register of 100,000 rows, at 1280 x 800 pixels on the
// offscreen platform: opening it (the window made, the file opened with its footer sums, the
// window shown) to its first painted frame, and a click on the title of the FIO column (the table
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

// The program's directory with its data module and a register of 100,000 rows, made once.
struct TProgram : TRegisterProgram {
  TProgram() : TRegisterProgram("windowbench") {
    const char* names[] = {"Анна", "Мария", "Ольга", "Елена"};
    WriteAllowanceRows(Register, *Dm, 100000, [&](int i, TRegRulesT1& rules) {
      const TT1Fields& f = rules.Fields();
      FillTypicalRow(i, f);
      f.CHNUM->SetAsInteger(1 + i % 2);
      // Names in no order: the sort has work to do.
      f.LNAME->SetAsString(Utf8ToAnsi(kSurnames[i % 7]) + IntToStr(i * 7919 % 100000));
      f.FNAME->SetAsString(Utf8ToAnsi(names[i % 4]));
      f.MNAME->SetAsString("Петровна"_a);
      f.KATPOL->SetAsInteger(1 + i % 4);
      f.RSUM->SetAsFloat(i % 3 ? 0 : 125.5);
    });
  }
};

TProgram& Program() {
  static TProgram program;
  return program;
}

// The window made, opened on the register and shown with its first frame painted.
TFrmT1* OpenWindow(TComponent* owner) {
  auto* w = new TFrmT1(owner);
  w->SetBounds(0, 0, 1280, 800);
  w->OpenRegister(Program().Register);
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
  Program();
  for (auto _ : state) {
    auto owner = std::make_unique<TComponent>(nullptr);
    TFrmT1* w = OpenWindow(owner.get());
    state.PauseTiming();
    if (w->dbMain->RecordCount() != 100000) state.SkipWithError("the register is not whole");
    owner.reset();
    Application->ProcessMessages();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenAllowanceWindowToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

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
