// The register window's list at register sizes: a grid of 1280 x 800 pixels with the allowance
// register's columns (multi-line titles, one footer row of sums) over a register file of
// 100,000 records (and of 1,000, for comparison). Measured: opening the table to the first
// painted frame, Ctrl+End and PgDn each with the repaint they cause, a full repaint, and
// switching the sum list on (its totals and the footer's repaint). Runs on the offscreen
// platform.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <map>
#include <string>

#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/data/DB.h"
#include "framework/ui/Forms.h"
#include "framework/ui/UiInput.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEh.h"
#include "storage/mtdbf.h"

namespace {

struct TColDef {
  const char* Name;
  char Type;
  int Length, Decimals;
};

// The columns of an allowance register record, version 3 (480 bytes a record).
const std::vector<TColDef>& Columns() {
  static const std::vector<TColDef> cols = {
      {"CHLNAME", 'C', 40, 0}, {"CHFNAME", 'C', 40, 0}, {"CHMNAME", 'C', 40, 0}, {"BDATE", 'D', 8, 0},
      {"CHTDOC", 'N', 1, 0},   {"CHNDOC", 'C', 10, 0},  {"CHSDOC", 'C', 10, 0},  {"CHNUM", 'N', 2, 0},
      {"DBEG", 'D', 8, 0},     {"DEND", 'D', 8, 0},     {"LNAME", 'C', 40, 0},   {"FNAME", 'C', 40, 0},
      {"MNAME", 'C', 40, 0},   {"ADDRESS", 'C', 128, 0}, {"KATPOL", 'N', 1, 0},  {"TDOC", 'N', 2, 0},
      {"NDOC", 'C', 10, 0},    {"SDOC", 'C', 10, 0},    {"SUM", 'N', 18, 2},     {"RSUM", 'N', 18, 2},
      {"RCOEF", 'N', 4, 2},    {"RNUM", 'N', 1, 0},
  };
  return cols;
}

std::vector<dbf::TColumn> Layout() {
  std::vector<dbf::TColumn> out;
  int off = 1;
  for (const TColDef& d : Columns()) {
    dbf::TColumn c;
    c.Name = d.Name;
    c.Type = d.Type;
    c.Length = d.Length;
    c.Decimals = d.Decimals;
    c.Offset = off;
    off += d.Length;
    out.push_back(c);
  }
  return out;
}

int ColumnIndex(const char* name) {
  for (std::size_t i = 0; i < Columns().size(); ++i)
    if (std::strcmp(Columns()[i].Name, name) == 0) return int(i);
  return -1;
}

std::string Date(int i, int baseYear) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", baseYear + i % 3, 1 + i % 12, 1 + i % 28);
  return text;
}

// A register file of n records (every `deletedEvery`-th flagged deleted, 0: none), written in
// one piece. Records differ in names, numbers, amounts and dates, as a month's register does.
void WriteRegister(const AnsiString& path, int n, int deletedEvery = 0) {
  const auto cols = Layout();
  dbf::CreateTableFile(path, cols, 3, 0x65, "", 2024, 1, 1);
  const int size = cols.back().Offset + cols.back().Length;
  std::string bytes;
  bytes.reserve(std::size_t(size) * std::size_t(n) + 1);
  std::string rec(std::size_t(size), ' ');
  const std::string surnames[] = {"Иванова"_a, "Петрова"_a, "Сидорова"_a, "Кузнецова"_a, "Смирнова"_a};
  const std::string names[] = {"Анна"_a, "Мария"_a, "Ольга"_a, "Елена"_a};
  const std::string children[] = {"Дмитрий"_a, "Софья"_a, "Артём"_a};
  for (int i = 0; i < n; ++i) {
    std::fill(rec.begin(), rec.end(), ' ');
    rec[0] = deletedEvery && i % deletedEvery == 0 ? '*' : ' ';
    auto put = [&](const char* name, const std::string& v) {
      const dbf::TColumn& c = cols[std::size_t(ColumnIndex(name))];
      const bool right = c.Type == 'N';
      const std::size_t len = std::min<std::size_t>(v.size(), std::size_t(c.Length));
      std::memcpy(rec.data() + c.Offset + (right ? c.Length - int(len) : 0), v.data(), len);
    };
    const std::string surname = surnames[i % 5] + std::to_string((i * 7919) % n);
    put("CHLNAME", CharToOem(surname));
    put("CHFNAME", CharToOem(children[i % 3]));
    put("CHMNAME", CharToOem("Петрович"_a));
    put("BDATE", Date(i, 2023));
    put("CHTDOC", "1");
    put("CHNDOC", CharToOem("I-МЮ"_a));
    put("CHSDOC", std::to_string(500000 + i));
    put("CHNUM", std::to_string(1 + i % 2));
    put("DBEG", Date(i, 2024));
    put("DEND", Date(i + 1, 2024));
    put("LNAME", CharToOem(surname));
    put("FNAME", CharToOem(names[i % 4]));
    put("MNAME", CharToOem("Петровна"_a));
    put("ADDRESS", CharToOem("г. Минск, ул. Ленина, д. "_a + std::to_string(i % 200) + ", кв. "_a +
                             std::to_string(i % 97)));
    put("KATPOL", std::to_string(1 + i % 4));
    put("TDOC", "14");
    put("NDOC", std::to_string(1000000 + i));
    put("SDOC", CharToOem("МР"_a));
    put("SUM", std::to_string(10000 + i % 5000) + "." + std::to_string(10 + i % 90));
    put("RSUM", i % 3 ? "0.00" : "125.50");
    put("RCOEF", i % 2 ? "1.00" : "1.15");
    put("RNUM", std::to_string(1 + i % 2));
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
}

TTempDirectory& Dir() {
  static TTempDirectory dir("brgridbench");
  return dir;
}

const AnsiString& Register(int n) {
  static std::map<int, AnsiString> files;
  auto it = files.find(n);
  if (it != files.end()) return it->second;
  const AnsiString p = Dir().File("SOBES" + std::to_string(n) + ".dbf");
  WriteRegister(p, n);
  return files[n] = p;
}

// The list of the register window: its table, form and grid.
struct TList {
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
  TmDbfTable* Table;
  TDataSource* Source;
  std::unique_ptr<TForm> Form;
  TDBGridEh* Grid;

  explicit TList(const AnsiString& path) {
    Table = new TmDbfTable(Owner.get());
    Table->SetTableName(path);
    Table->SetVers(3);
    Table->SetCodePage(0x65);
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
      column->Title()->SetCaption(Utf8ToAnsi(c.title));
      column->Title()->SetTitleButton(true);
      column->SetWidth(c.width);
      if (c.sum) column->Footer()->SetValueType(fvtSum);
    }
    Grid->SetFooterRowCount(1);
    Grid->SetFooterColor(clMoneyGreen);
    Grid->SetDataSource(Source);
  }
  // Opens the table and shows the window with its first frame painted.
  void OpenAndShow() {
    Table->Open();
    Grid->SumList()->SetActive(true);
    Form->Show();
    Application->ProcessMessages();
    Grid->SetFocus();
    Grid->Update();
  }
  void Repaint() {
    Application->ProcessMessages();
    Grid->Update();
  }
};

void Setup() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  DBGridEhStartUp();
}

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
    state.PauseTiming();
    list.Table->First();
    list.Repaint();
    state.ResumeTiming();
    KeyClick(VK_END, {ssCtrl});
    list.Repaint();
  }
  if (list.Table->RecNo() != state.range(0)) state.SkipWithError("Ctrl+End did not reach the last record");
}
BENCHMARK(BM_CtrlEndWithRepaint)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PageDownWithRepaint(benchmark::State& state) {
  Setup();
  TList list(Register(100000));
  list.OpenAndShow();
  for (auto _ : state) {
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
