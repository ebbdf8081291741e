// The register table engine at register sizes: open and read every field of 100,000
// allowance-sized records, sort them by a text field, append in shared mode, pack.
#include <benchmark/benchmark.h>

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

// The columns of an allowance register record.
const std::vector<TColDef>& Columns() {
  static const std::vector<TColDef> cols = {
      {"LNAME", 'C', 40, 0}, {"FNAME", 'C', 25, 0}, {"MNAME", 'C', 25, 0}, {"ADDR", 'C', 80, 0},
      {"TDOC", 'N', 2, 0},   {"SDOC", 'C', 10, 0},  {"NDOC", 'C', 12, 0},  {"SUMMA", 'N', 12, 2},
      {"SUMN", 'N', 12, 2},  {"RCOEF", 'N', 4, 2},  {"RNUM", 'N', 1, 0},   {"DATEB", 'D', 8, 0},
      {"DATES", 'D', 8, 0},  {"CHNUM", 'N', 2, 0},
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

// A register file of n records (every `deletedEvery`-th flagged deleted, 0: none).
void WriteRegister(const AnsiString& path, int n, int deletedEvery = 0) {
  const auto cols = Layout();
  dbf::CreateTableFile(path, cols, 3, 0x65, "", 2024, 1, 1);
  const int size = cols.back().Offset + cols.back().Length;
  std::string bytes;
  bytes.reserve(std::size_t(size) * std::size_t(n) + 1);
  std::string rec(std::size_t(size), ' ');
  const std::string surnames[] = {"Иванова"_a, "Петрова"_a, "Сидорова"_a, "Кузнецова"_a, "Смирнова"_a};
  for (int i = 0; i < n; ++i) {
    std::fill(rec.begin(), rec.end(), ' ');
    rec[0] = deletedEvery && i % deletedEvery == 0 ? '*' : ' ';
    auto put = [&](int col, const std::string& v, bool right) {
      const dbf::TColumn& c = cols[std::size_t(col)];
      const std::size_t len = std::min<std::size_t>(v.size(), std::size_t(c.Length));
      std::memcpy(rec.data() + c.Offset + (right ? c.Length - int(len) : 0), v.data(), len);
    };
    put(0, CharToOem(surnames[i % 5] + std::to_string((i * 7919) % n)), false);
    put(1, CharToOem("Анна"_a), false);
    put(2, CharToOem("Петровна"_a), false);
    put(3, CharToOem("г. Минск, ул. Ленина, д. "_a + std::to_string(i % 200)), false);
    put(4, "14", true);
    put(5, "MP", false);
    put(6, std::to_string(1000000 + i), false);
    put(7, "123.45", true);
    put(8, "100.00", true);
    put(9, "1.00", true);
    put(10, std::to_string(1 + i % 2), true);
    put(11, "20230115", false);
    put(12, "20240101", false);
    put(13, "1", true);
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

const AnsiString& BigRegister() {
  static const AnsiString path = [] {
    const AnsiString p = Dir().File("SOBES24010.dbf");
    WriteRegister(p, 100000);
    return p;
  }();
  return path;
}

void BM_OpenAndReadEveryField(benchmark::State& state) {
  const AnsiString& path = BigRegister();
  for (auto _ : state) {
    TTable t(path);
    t.T->Open();
    std::size_t chars = 0;
    double sum = 0;
    for (t.T->First(); !t.T->Eof(); t.T->Next()) {
      for (TField* f : *t.T->Fields()) chars += f->AsString().size();
      sum += t.T->Fields(7)->AsFloat();
    }
    benchmark::DoNotOptimize(chars);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_OpenAndReadEveryField)->Unit(benchmark::kMillisecond);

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
    TField* sum = t.T->FieldByName("SUMMA");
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
