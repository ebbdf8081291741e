// The distinct values of a text field (the grid's filter drop-down list) over a register of
// 100,000 records, against a plain walk that reads the same field: the list may cost at most
// three walks.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "controls/FieldValueListEh.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/data/DB.h"
#include "storage/mtdbf.h"

namespace {

constexpr int kRecords = 100000;

using namespace bench_support;

// LNAME C40 and NDOC C12; `distinct` surnames in all (the others repeat).
AnsiString WriteRegister(const AnsiString& path, int distinct) {
  const std::string surnames[] = {"Иванова"_a, "Петрова"_a, "Сидорова"_a, "Кузнецова"_a, "Смирнова"_a};
  const std::vector<dbf::TColumn> cols = Layout({{"LNAME", 'C', 40, 0}, {"NDOC", 'C', 12, 0}});
  WriteDbfFile(path, cols, kRecords, [&](int i, TRecordImage& rec) {
    const int k = (i * 7919) % distinct;
    rec.Put("LNAME", CharToOem(surnames[k % 5] + " " + std::to_string(k)));
    rec.Put("NDOC", std::to_string(1000000 + i));
  });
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
