// The register window's list at register sizes: a grid of 1280 x 800 pixels with the allowance
// register's columns (multi-line titles, one footer row of sums) over a register file of
// 100,000 records (and of 1,000, for comparison). Measured: opening the table to the first
// painted frame, Ctrl+End and PgDn each with the repaint they cause, a full repaint, and
// switching the sum list on (its totals and the footer's repaint). Runs on the offscreen
// platform.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <map>
#include <string>

#include "bench/BenchSupport.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/data/DB.h"
#include "framework/ui/Forms.h"
#include "framework/ui/UiInput.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEh.h"
#include "storage/mtdbf.h"

namespace {

using namespace bench_support;

// A single temporary directory serves every benchmark in the run, so register files written for
// one benchmark are reused by the next.
TTempDirectory& Dir() {
  static TTempDirectory dir("brgridbench");
  return dir;
}

// Each size is written only the first time it is requested and its path is kept. The returned
// reference stays valid because std::map never moves its elements.
const AnsiString& Register(int n) {
  static std::map<int, AnsiString> files;
  auto it = files.find(n);
  if (it != files.end()) return it->second;
  const AnsiString p = Dir().File("SOBES" + std::to_string(n) + ".dbf");
  WriteAllowanceRegister(p, n);
  return files[n] = p;
}

// The list of the register window: its table, form and grid.
struct TList {
  // Owner is declared before Form, so it is destroyed after it: the grid and its form go away
  // before the table and the data source they read.
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
  TmDbfTable* Table;
  TDataSource* Source;
  std::unique_ptr<TForm> Form;
  TDBGridEh* Grid;

  explicit TList(const AnsiString& path) {
    Table = NewAllowanceTable(Owner.get(), path);
    Source = new TDataSource(Owner.get());
    Source->SetDataSet(Table);
    Form = std::make_unique<TForm>(nullptr);
    Form->SetClientSize(1280, 800);
    Grid = new TDBGridEh(Form.get());
    Grid->SetParent(Form.get());
    Grid->SetAlign(alClient);
    Grid->SetBorderStyle(bsNone);
    Grid->SetFlat(true);
    Grid->SetOptions({dgTitles, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgCancelOnExit});
    Grid->SetOptionsEh({dghFixed3D, dghHighlightFocus, dghClearSelection, dghRowHighlight, dghDialogFind});
    Grid->SetAllowedOperations({});
    Grid->SetUseMultiTitle(true);
    Grid->SetVTitleMargin(2);
    struct C {
      const char* field;
      const char* title;
      int width;
      bool sum;
    } cols[] = {{"RNUM", "Номер реестра", 53, false},
                {"LNAME", "Получатель пособия|Фамилия", 120, false},
                {"FNAME", "Получатель пособия|Имя", 90, false},
                {"ADDRESS", "Получатель пособия|Адрес", 240, false},
                {"NDOC", "Удостоверение личности|Номер", 97, false},
                {"CHLNAME", "Ребенок|Фамилия", 120, false},
                {"BDATE", "Ребенок|Дата рождения", 72, false},
                {"DBEG", "Выплаты|Период|с", 72, false},
                {"DEND", "Выплаты|Период|по", 69, false},
                {"RCOEF", "Выплаты|Р. Коэфф.", 43, false},
                {"SUM", "Выплаты|Сумма|всего", 88, true},
                {"RSUM", "Выплаты|Сумма| в т.ч. сверх уст. норм", 83, true}};
    for (const C& c : cols) {
      TColumnEh* column = Grid->Columns()->Add();
      column->SetFieldName(c.field);
      // Titles here are UTF-8 literals that are converted to the program's code page. The '|'
      // separators make the stacked multi-line titles, with columns sharing a leading part under
      // one caption.
      column->Title()->SetCaption(Utf8ToAnsi(c.title));
      column->Title()->SetTitleButton(true);
      column->SetWidth(c.width);
      // Only SUM and RSUM show a total in the footer row.
      if (c.sum) column->Footer()->SetValueType(fvtSum);
    }
    Grid->SetFooterRowCount(1);
    Grid->SetFooterColor(clMoneyGreen);
    Grid->SetDataSource(Source);
  }
  // Opens the table and shows the window with its first frame painted.
  void OpenAndShow() {
    Table->Open();
    // The sum list is switched on before the form is shown, so the first frame already includes
    // the footer totals.
    Grid->SumList()->SetActive(true);
    Form->Show();
    // Processing pending messages first lets the show and layout take effect; Update then paints
    // whatever is still invalid before the call returns.
    Application->ProcessMessages();
    Grid->SetFocus();
    Grid->Update();
  }
  void Repaint() {
    // Queued input such as a simulated key is delivered first, and the repaint it causes is then
    // finished synchronously.
    Application->ProcessMessages();
    Grid->Update();
  }
};

void Setup() {
  StartOffscreen();
  DBGridEhStartUp();
}

// Each timed round builds the whole list and opens it over 100,000 records. Only destroying the
// form is left out of the timing; Iterations(5) keeps the number of rounds fixed.
void BM_OpenToFirstFrame(benchmark::State& state) {
  Setup();
  const AnsiString& path = Register(100000);
  for (auto _ : state) {
    TList list(path);
    list.OpenAndShow();
    state.PauseTiming();
    list.Form.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CtrlEndWithRepaint(benchmark::State& state) {
  Setup();
  TList list(Register(static_cast<int>(state.range(0))));
  list.OpenAndShow();
  for (auto _ : state) {
    // Returning to the first record and painting it are excluded from the timing, so each round
    // measures the jump from top to bottom together with its repaint.
    state.PauseTiming();
    list.Table->First();
    list.Repaint();
    state.ResumeTiming();
    KeyClick(VK_END, {ssCtrl});
    list.Repaint();
  }
  // After the last round the table must be on its last record, whose number equals the register
  // size (1,000 or 100,000).
  if (list.Table->RecNo() != state.range(0)) state.SkipWithError("Ctrl+End did not reach the last record");
}
BENCHMARK(BM_CtrlEndWithRepaint)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PageDownWithRepaint(benchmark::State& state) {
  Setup();
  TList list(Register(100000));
  list.OpenAndShow();
  for (auto _ : state) {
    // Once PgDn has reached the end, the list returns to the top without that step being timed, so
    // every timed key press has a page below it.
    if (list.Table->Eof()) {
      state.PauseTiming();
      list.Table->First();
      list.Repaint();
      state.ResumeTiming();
    }
    KeyClick(VK_NEXT);
    list.Repaint();
  }
}
BENCHMARK(BM_PageDownWithRepaint)->Unit(benchmark::kMillisecond);

void BM_FullRepaint(benchmark::State& state) {
  Setup();
  TList list(Register(100000));
  list.OpenAndShow();
  for (auto _ : state) {
    // Invalidate marks the whole grid, so Update repaints all visible cells and not only the parts
    // that changed.
    list.Grid->Invalidate();
    list.Grid->Update();
  }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_SumListOn(benchmark::State& state) {
  Setup();
  TList list(Register(100000));
  list.OpenAndShow();
  for (auto _ : state) {
    // Switching the sums off and repainting are excluded from the timing; the timed part is
    // switching them back on, which computes the totals, and the footer repaint that follows.
    state.PauseTiming();
    list.Grid->SumList()->SetActive(false);
    list.Grid->Invalidate();
    list.Repaint();
    state.ResumeTiming();
    list.Grid->SumList()->SetActive(true);
    list.Grid->Invalidate();
    list.Grid->Update();
  }
}
BENCHMARK(BM_SumListOn)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
