// The find dialog's search and the lookup combo box's drop-down at register sizes: a search for a
// text that no cell holds through 18 columns of a 100,000-record register file (every cell's
// displayed text compared, the grid back where it was), and opening the lookup drop-down over a
// list of 1,000 entries until its first frame is painted. Runs on the offscreen platform.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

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

// The register's columns: name, dBase type, length, decimals (an allowance register, version 3).
struct TColDef {
  const char* Name;
  char Type;
  int Length, Decimals;
};
const TColDef kColumns[] = {
    {"CHLNAME", 'C', 40, 0}, {"CHFNAME", 'C', 40, 0},  {"CHMNAME", 'C', 40, 0}, {"BDATE", 'D', 8, 0},
    {"CHTDOC", 'N', 1, 0},   {"CHNDOC", 'C', 10, 0},   {"CHSDOC", 'C', 10, 0},  {"CHNUM", 'N', 2, 0},
    {"DBEG", 'D', 8, 0},     {"DEND", 'D', 8, 0},      {"LNAME", 'C', 40, 0},   {"FNAME", 'C', 40, 0},
    {"MNAME", 'C', 40, 0},   {"ADDRESS", 'C', 128, 0}, {"KATPOL", 'N', 1, 0},   {"TDOC", 'N', 2, 0},
    {"NDOC", 'C', 10, 0},    {"SDOC", 'C', 10, 0},     {"SUM", 'N', 18, 2},     {"RSUM", 'N', 18, 2},
    {"RCOEF", 'N', 4, 2},    {"RNUM", 'N', 1, 0},
};

AnsiString WriteRegister(int n) {
  static TTempDirectory dir("brfindbench");
  const AnsiString path = dir.File("SOBES" + std::to_string(n) + ".dbf");
  std::vector<dbf::TColumn> cols;
  int off = 1;
  for (const TColDef& d : kColumns) {
    dbf::TColumn c;
    c.Name = d.Name;
    c.Type = d.Type;
    c.Length = d.Length;
    c.Decimals = d.Decimals;
    c.Offset = off;
    off += d.Length;
    cols.push_back(c);
  }
  dbf::CreateTableFile(path, cols, 3, 0x65, "", 2024, 1, 1);
  const int size = off;
  std::string bytes, rec(std::size_t(size), ' ');
  bytes.reserve(std::size_t(size) * std::size_t(n) + 1);
  const std::string surnames[] = {"Иванова"_a, "Петрова"_a, "Сидорова"_a, "Кузнецова"_a};
  for (int i = 0; i < n; ++i) {
    std::fill(rec.begin(), rec.end(), ' ');
    auto put = [&](const char* name, const std::string& v) {
      for (const dbf::TColumn& c : cols)
        if (c.Name == name) {
          const std::size_t len = std::min<std::size_t>(v.size(), std::size_t(c.Length));
          std::memcpy(rec.data() + c.Offset + (c.Type == 'N' ? c.Length - int(len) : 0), v.data(), len);
        }
    };
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", 2023 + i % 2, 1 + i % 12, 1 + i % 28);
    const std::string surname = surnames[i % 4] + std::to_string(i);
    put("CHLNAME", CharToOem(surname));
    put("CHFNAME", CharToOem("Софья"_a));
    put("CHMNAME", CharToOem("Петровна"_a));
    put("BDATE", date);
    put("CHTDOC", "1");
    put("CHNDOC", CharToOem("I-МЮ"_a));
    put("CHSDOC", std::to_string(500000 + i));
    put("CHNUM", "1");
    put("DBEG", date);
    put("DEND", date);
    put("LNAME", CharToOem(surname));
    put("FNAME", CharToOem("Анна"_a));
    put("MNAME", CharToOem("Петровна"_a));
    put("ADDRESS", CharToOem("г. Минск, ул. Ленина, д. "_a + std::to_string(i % 200)));
    put("KATPOL", "1");
    put("TDOC", "14");
    put("NDOC", std::to_string(1000000 + i));
    put("SDOC", CharToOem("МР"_a));
    put("SUM", std::to_string(10000 + i % 5000) + ".50");
    put("RSUM", "0.00");
    put("RCOEF", "1.15");
    put("RNUM", "1");
    bytes += rec;
  }
  bytes += '\x1A';
  THandle h = FileOpen(path, fmOpenReadWrite | fmShareExclusive);
  FileSeek(h, 0, 2);
  FileWrite(h, bytes.data(), int(bytes.size()));
  dbf::THeader header;
  FileSeek(h, 0, 0);
  FileRead(h, header.Bytes, 32);
  header.SetRecordCount(std::uint32_t(n));
  FileSeek(h, 0, 0);
  FileWrite(h, header.Bytes, 32);
  FileClose(h);
  return path;
}

void Setup() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  DBGridEhStartUp();
}

void BM_FindNoMatch18Columns(benchmark::State& state) {
  Setup();
  static const AnsiString path = WriteRegister(100000);
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* table = new TmDbfTable(owner.get());
  table->SetTableName(path);
  table->SetVers(3);
  table->SetCodePage(0x65);
  auto* source = new TDataSource(owner.get());
  source->SetDataSet(table);
  TForm form(nullptr);
  form.SetClientSize(1280, 800);
  auto* grid = new TDBGridEh(&form);
  grid->SetParent(&form);
  grid->SetAlign(alClient);
  TDBGridEhFindSearchEh search;
  int added = 0;
  for (const TColDef& d : kColumns) {
    if (added == 18) break;
    TColumnEh* c = grid->Columns()->Add();
    c->SetFieldName(d.Name);
    search.FindColumns()->Add(c);
    ++added;
  }
  grid->SetDataSource(source);
  table->Open();
  form.Show();
  Application->ProcessMessages();
  search.SetGrid(grid);
  TDBGridEhFindSettingsEh settings;
  settings.Text = "Нет такого"_a;
  settings.Direction = fdAllEh;
  for (auto _ : state) {
    search.Restart(settings.Direction);
    if (search.Find(settings, false) != frNotFoundEh) state.SkipWithError("found");
  }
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
  combo->SetKeyValue(Variant(500));
  form.Show();
  Application->ProcessMessages();
  combo->SetFocus();
  Application->ProcessMessages();
  for (auto _ : state) {
    KeyClick(VK_DOWN, {ssAlt});
    combo->DropDownGrid()->Update();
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
