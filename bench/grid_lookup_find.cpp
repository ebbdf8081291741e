// The find dialog's search and the lookup combo box's drop-down at register sizes: a search for a
// text that no cell holds through 18 columns of a 100,000-record register file (every cell's
// displayed text compared, the grid back where it was), and opening the lookup drop-down over a
// list of 1,000 entries until its first frame is painted. Runs on the offscreen platform.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/data/DB.h"
#include "framework/ui/Forms.h"
#include "framework/ui/UiInput.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEhFindDlgs.h"
#include "grid/DBLookupEh.h"
#include "storage/mtdbf.h"
#include "storage/smTable.h"

namespace {

using namespace bench_support;

// A register of n records in the allowance register's layout: surnames numbered through, the
// other fields mostly alike.
AnsiString WriteRegister(int n) {
  static TTempDirectory dir("brfindbench");
  const AnsiString path = dir.File("SOBES" + std::to_string(n) + ".dbf");
  const std::string surnames[] = {"Иванова"_a, "Петрова"_a, "Сидорова"_a, "Кузнецова"_a};
  WriteDbfFile(path, Layout(AllowanceColumns()), n, [&](int i, TRecordImage& rec) {
    char date[16];
    // The date string is YYYYMMDD with the year alternating 2023/2024, the month cycling 1 to 12
    // and the day 1 to 28; for i = 13 it is "20240214".
    std::snprintf(date, sizeof date, "%04d%02d%02d", 2023 + i % 2, 1 + i % 12, 1 + i % 28);
    // Four surnames in turn, each with the record index appended, so every surname is distinct; i
    // = 5 gives "Петрова5".
    const std::string surname = surnames[i % 4] + std::to_string(i);
    // Text fields are stored after CharToOem converts them from the ANSI to the OEM code page.
    rec.Put("CHLNAME", CharToOem(surname));
    rec.Put("CHFNAME", CharToOem("Софья"_a));
    rec.Put("CHMNAME", CharToOem("Петровна"_a));
    rec.Put("BDATE", date);
    rec.Put("CHTDOC", "1");
    rec.Put("CHNDOC", CharToOem("I-МЮ"_a));
    rec.Put("CHSDOC", std::to_string(500000 + i));
    rec.Put("CHNUM", "1");
    rec.Put("DBEG", date);
    rec.Put("DEND", date);
    rec.Put("LNAME", CharToOem(surname));
    rec.Put("FNAME", CharToOem("Анна"_a));
    rec.Put("MNAME", CharToOem("Петровна"_a));
    rec.Put("ADDRESS", CharToOem("г. Минск, ул. Ленина, д. "_a + std::to_string(i % 200)));
    rec.Put("KATPOL", "1");
    rec.Put("TDOC", "14");
    rec.Put("NDOC", std::to_string(1000000 + i));
    rec.Put("SDOC", CharToOem("МР"_a));
    // Amounts cycle through 5,000 values; i = 7000 gives "12000.50".
    rec.Put("SUM", std::to_string(10000 + i % 5000) + ".50");
    rec.Put("RSUM", "0.00");
    rec.Put("RCOEF", "1.15");
    rec.Put("RNUM", "1");
  });
  return path;
}

void Setup() {
  StartOffscreen();
  DBGridEhStartUp();
}

void BM_FindNoMatch18Columns(benchmark::State& state) {
  Setup();
  // Static, so the 100,000-record file is written once, outside timing, however often the
  // framework calls this function.
  static const AnsiString path = WriteRegister(100000);
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* table = NewAllowanceTable(owner.get(), path);
  auto* source = new TDataSource(owner.get());
  source->SetDataSet(table);
  TForm form(nullptr);
  form.SetClientSize(1280, 800);
  auto* grid = new TDBGridEh(&form);
  grid->SetParent(&form);
  grid->SetAlign(alClient);
  TDBGridEhFindSearchEh search;
  int added = 0;
  // Columns come from the layout in order, at most 18; `added` counts the ones actually made and
  // is used for the cells counter.
  for (const TColDef& d : AllowanceColumns()) {
    if (added == 18) break;
    TColumnEh* c = grid->Columns()->Add();
    c->SetFieldName(d.Name);
    // Every grid column is also a search column, so every displayed cell is compared.
    search.FindColumns()->Add(c);
    ++added;
  }
  grid->SetDataSource(source);
  table->Open();
  // The form is shown and its messages handled before the search is bound, so the grid is laid out
  // and connected to the open table.
  form.Show();
  Application->ProcessMessages();
  search.SetGrid(grid);
  TDBGridEhFindSettingsEh settings;
  settings.Text = "Нет такого"_a;
  settings.Direction = fdAllEh;
  for (auto _ : state) {
    // Restarting each iteration makes every pass search all records again.
    search.Restart(settings.Direction);
    // No cell holds the text, so any result but not-found is reported as an error.
    if (search.Find(settings, false) != frNotFoundEh) state.SkipWithError("found");
  }
  // With all 18 columns this is 1,800,000 cells per search.
  state.counters["cells"] = 100000.0 * added;
}
BENCHMARK(BM_FindNoMatch18Columns)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LookupDropDown1000(benchmark::State& state) {
  Setup();
  SetDropDownWorkAreaEh([](const TRect&) { return Rect(0, 0, 1280, 1024); });
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* list = new TmemDs(owner.get());
  auto* id = new TIntegerField(owner.get());
  id->SetFieldName("ID");
  id->SetDataSet(list);
  auto* name = new TStringField(owner.get());
  name->SetFieldName("NAME");
  name->SetSize(40);
  name->SetDataSet(list);
  list->Open();
  for (int i = 1; i <= 1000; ++i) {
    list->Append();
    id->SetAsInteger(i);
    name->SetAsString("Вид документа "_a + std::to_string(i));
    list->Post();
  }
  auto* source = new TDataSource(owner.get());
  source->SetDataSet(list);
  TForm form(nullptr);
  form.SetBounds(100, 100, 400, 300);
  auto* combo = new TDBLookupComboboxEh(&form);
  combo->SetParent(&form);
  combo->SetBounds(10, 10, 250, 21);
  combo->SetListSource(source);
  combo->SetKeyField("ID");
  combo->SetListField("NAME");
  // Key 500 selects the middle entry of the 1,000.
  combo->SetKeyValue(Variant(500));
  form.Show();
  Application->ProcessMessages();
  // The combo needs focus so that the simulated keys reach it.
  combo->SetFocus();
  Application->ProcessMessages();
  for (auto _ : state) {
    // Alt+Down opens the drop-down; Update then forces its first paint inside the timed part.
    KeyClick(VK_DOWN, {ssAlt});
    combo->DropDownGrid()->Update();
    // Checking and closing the drop-down with Escape are kept out of the timing.
    state.PauseTiming();
    if (!combo->DroppedDown()) state.SkipWithError("not dropped down");
    KeyClick(VK_ESCAPE, {}, "\x1b");
    Application->ProcessMessages();
    state.ResumeTiming();
  }
  SetDropDownWorkAreaEh(nullptr);
}
BENCHMARK(BM_LookupDropDown1000)->Unit(benchmark::kMillisecond);

}  // namespace
