// The distinct values of a text field (the grid's filter drop-down list) over a register of
// 100,000 records, against a plain walk that reads the same field: the list may cost at most
// three walks.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "controls/FieldValueListEh.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/data/DB.h"
#include "storage/mtdbf.h"

namespace {

constexpr int kRecords = 100000;

// LNAME C40 and NDOC C12; `distinct` surnames in all (the others repeat).
AnsiString WriteRegister(const AnsiString& path, int distinct) {
  std::vector<dbf::TColumn> cols(2);
  cols[0].Name = "LNAME";
  cols[0].Type = 'C';
  cols[0].Length = 40;
  cols[0].Offset = 1;
  cols[1].Name = "NDOC";
  cols[1].Type = 'C';
  cols[1].Length = 12;
  cols[1].Offset = 41;
  dbf::CreateTableFile(path, cols, 3, 0x65, "", 2024, 1, 1);
  const std::string surnames[] = {"Иванова"_a, "Петрова"_a, "Сидорова"_a, "Кузнецова"_a, "Смирнова"_a};
  std::string bytes;
  std::string rec(53, ' ');
  for (int i = 0; i < kRecords; ++i) {
    std::fill(rec.begin(), rec.end(), ' ');
    const int k = (i * 7919) % distinct;
    const std::string name = CharToOem(surnames[k % 5] + " " + std::to_string(k));
    std::memcpy(rec.data() + 1, name.data(), std::min<std::size_t>(name.size(), 40));
    const std::string doc = std::to_string(1000000 + i);
    std::memcpy(rec.data() + 41, doc.data(), doc.size());
    bytes += rec;
  }
  bytes += '\x1A';
  THandle h = FileOpen(path, fmOpenReadWrite | fmShareExclusive);
  FileSeek(h, 0, 2);
  FileWrite(h, bytes.data(), int(bytes.size()));
  dbf::THeader header;
  FileSeek(h, 0, 0);
  FileRead(h, header.Bytes, 32);
  header.SetRecordCount(std::uint32_t(kRecords));
  FileSeek(h, 0, 0);
  FileWrite(h, header.Bytes, 32);
  FileClose(h);
  return path;
}

TTempDirectory& Dir() {
  static TTempDirectory dir("brbench");
  return dir;
}

const AnsiString& Register(int distinct) {
  static const AnsiString few = WriteRegister(Dir().File("FEW.dbf"), 500);
  static const AnsiString all = WriteRegister(Dir().File("ALL.dbf"), kRecords);
  return distinct == kRecords ? all : few;
}

struct TTable {
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
  TmDbfTable* T;
  explicit TTable(const AnsiString& path) {
    T = new TmDbfTable(Owner.get());
    T->SetTableName(path);
    T->SetExclusive(true);
    T->Open();
  }
};

void BM_WalkReadingTheField(benchmark::State& state) {
  TTable t(Register(static_cast<int>(state.range(0))));
  TField* f = t.T->FieldByName("LNAME");
  for (auto _ : state) {
    std::size_t chars = 0;
    for (t.T->First(); !t.T->Eof(); t.T->Next()) chars += f->AsString().size();
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_WalkReadingTheField)->Arg(500)->Arg(kRecords)->Unit(benchmark::kMillisecond);

void BM_DistinctValues(benchmark::State& state) {
  TTable t(Register(static_cast<int>(state.range(0))));
  t.T->SetRecNo(kRecords / 2);
  int count = 0;
  for (auto _ : state) {
    TDatasetFieldValueListEh values;
    values.SetDataSet(t.T);
    values.SetFieldName("LNAME");
    count = values.Values()->Count();
    benchmark::DoNotOptimize(count);
  }
  state.counters["values"] = count;
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_DistinctValues)->Arg(500)->Arg(kRecords)->Unit(benchmark::kMillisecond);

}  // namespace
