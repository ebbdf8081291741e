// The register table engine at register sizes: open and read every field of 100,000
// allowance register records (48 MB), sort them by a text field, delete half of them one by
// one, append in shared mode, pack.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/data/DB.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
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

struct TTable {
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
  TmDbfTable* T;
  explicit TTable(const AnsiString& path, bool exclusive = true) {
    T = new TmDbfTable(Owner.get());
    T->SetTableName(path);
    T->SetVers(3);
    T->SetCodePage(0x65);
    T->SetExclusive(exclusive);
  }
};

TTempDirectory& Dir() {
  static TTempDirectory dir("brbench");
  return dir;
}

// The 100,000-record register every reading case uses. BR_REGISTER_FILE names where it lies
// (bench/compare-peers.sh hands the same file to the other readers); it is written there when
// missing.
const AnsiString& BigRegister() {
  static const AnsiString path = [] {
    const char* given = std::getenv("BR_REGISTER_FILE");
    const AnsiString p = given && *given ? AnsiString(given) : Dir().File("SOBES24010.dbf");
    if (!FileExists(p)) WriteRegister(p, 100000);
    return p;
  }();
  return path;
}

// The peak resident memory of the process so far, in bytes.
double PeakResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atof(line + 6);
  std::fclose(f);
  return kb * 1024;
}

void BM_OpenAndReadEveryField(benchmark::State& state) {
  const AnsiString& path = BigRegister();
  for (auto _ : state) {
    TTable t(path);
    t.T->Open();
    std::size_t chars = 0;
    double sum = 0;
    TField* amount = t.T->FieldByName("SUM");
    for (t.T->First(); !t.T->Eof(); t.T->Next()) {
      for (TField* f : *t.T->Fields()) chars += f->AsString().size();
      sum += amount->AsFloat();
    }
    benchmark::DoNotOptimize(chars);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_OpenAndReadEveryField)->Unit(benchmark::kMillisecond);

// What bench/compare-peers.sh times against the other readers: a register opened as the
// register windows open it (shared), and the text of every field of every record. The peak
// resident memory of the process is reported beside the file's size.
void BM_ReadEveryFieldText(benchmark::State& state) {
  const AnsiString& path = BigRegister();
  std::size_t chars = 0;
  for (auto _ : state) {
    TTable t(path, false);
    t.T->Open();
    std::vector<TField*> fields(t.T->Fields()->begin(), t.T->Fields()->end());
    chars = 0;
    for (t.T->First(); !t.T->Eof(); t.T->Next())
      for (TField* f : fields) chars += f->AsString().size();
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
  state.counters["text_bytes"] = double(chars);
  state.counters["file_bytes"] = double(FileSizeByName(path));
  state.counters["peak_rss_bytes"] = PeakResidentBytes();
}
BENCHMARK(BM_ReadEveryFieldText)->Unit(benchmark::kMillisecond);

// Deleting every second record one by one, as an operator clearing a register would, in a
// register of range(0) records; range(1) 1: sorted by surname first; range(2) 1: shared, as the
// register windows open it (a record lock around each flag written), 0: exclusive. The cost
// should grow as n log n, not n squared.
void BM_DeleteEverySecond(benchmark::State& state) {
  const int n = int(state.range(0));
  const bool sorted = state.range(1) != 0;
  const bool shared = state.range(2) != 0;
  const AnsiString path = Dir().File("DELETE.dbf");
  for (auto _ : state) {
    state.PauseTiming();
    WriteRegister(path, n);
    {
      TTable t(path, !shared);
      t.T->Open();
      if (sorted) t.T->SortByField(t.T->FieldByName("LNAME"), false);
      t.T->First();
      state.ResumeTiming();
      while (!t.T->Eof()) {
        t.T->Delete();  // the next record becomes current
        t.T->Next();
      }
      state.PauseTiming();
      if (t.T->RecordCount() != n / 2) state.SkipWithError("wrong number of records left");
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (n / 2));
}
BENCHMARK(BM_DeleteEverySecond)
    ->ArgNames({"records", "sorted", "shared"})
    ->Args({25000, 0, 0})
    ->Args({50000, 0, 0})
    ->Args({100000, 0, 0})
    ->Args({100000, 1, 0})
    ->Args({100000, 0, 1})
    ->Args({100000, 1, 1})
    ->Unit(benchmark::kMillisecond);

void BM_SortByTextField(benchmark::State& state) {
  TTable t(BigRegister());
  t.T->Open();
  bool descending = false;
  for (auto _ : state) {
    t.T->SortByField(t.T->FieldByName("LNAME"), descending);
    descending = !descending;  // another direction, so every round sorts
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_SortByTextField)->Unit(benchmark::kMillisecond);

void BM_SharedAppend(benchmark::State& state) {
  const int n = int(state.range(0));
  const AnsiString path = Dir().File("APPEND.dbf");
  for (auto _ : state) {
    state.PauseTiming();
    WriteRegister(path, 0);
    TTable t(path, false);
    t.T->Open();
    TTable other(path, false);  // a second copy holds the file, as in an office
    other.T->Open();
    TField* lname = t.T->FieldByName("LNAME");
    TField* sum = t.T->FieldByName("SUM");
    state.ResumeTiming();
    for (int i = 0; i < n; ++i) {
      t.T->Append();
      lname->SetAsString("Фамилия"_a);
      sum->SetAsFloat(i);
      t.T->Post();
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SharedAppend)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PackHalfDeleted(benchmark::State& state) {
  const AnsiString path = Dir().File("PACK.dbf");
  for (auto _ : state) {
    state.PauseTiming();
    WriteRegister(path, 100000, 2);
    TTable t(path);
    state.ResumeTiming();
    t.T->PackTable();
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_PackHalfDeleted)->Unit(benchmark::kMillisecond);

}  // namespace
