// The distinct values of a text field (the edit controls' drop-down lists and the grid's filter
// drop-down) over registers of 10,000 and 100,000 records (1,000,000 with BR_BENCH_MILLION=1),
// with few texts, all texts different, or the first records all different before few texts
// repeat, against a plain walk that reads the same field: the list may cost at most three walks,
// at every size. BM_DistinctValuesBefore keeps the earlier way of making the list (a node-based set
// of copied texts, keys made one string each, a stable sort, then a sorted list sorted again),
// so that both are timed side by side in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bench/BenchSupport.h"
#include "controls/FieldValueListEh.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/data/DB.h"
#include "storage/mtdbf.h"

namespace {

using namespace bench_support;

constexpr int kFew = 500;  // distinct surnames in the "few" registers

constexpr int kFirstDistinct = 8192;  // the leading all-distinct records of kind 2

// LNAME C40 and NDOC C12; `distinct` surnames in all (the others repeat), or, with `leading`,
// the first kFirstDistinct records all different before the `distinct` surnames repeat.
AnsiString WriteRegister(const AnsiString& path, int records, int distinct, bool leading = false) {
  const std::string surnames[] = {"Иванова"_a, "Петрова"_a, "Сидорова"_a, "Кузнецова"_a, "Смирнова"_a};
  const std::vector<dbf::TColumn> cols = Layout({{"LNAME", 'C', 40, 0}, {"NDOC", 'C', 12, 0}});
  WriteDbfFile(path, cols, records, [&](int i, TRecordImage& rec) {
    const int k = leading && i < kFirstDistinct ? i : static_cast<int>((static_cast<long long>(i) * 7919) % distinct);
    rec.Put("LNAME", CharToOem(surnames[k % 5] + " " + std::to_string(k)));
    rec.Put("NDOC", std::to_string(1000000 + i));
  });
  return path;
}

TTempDirectory& Dir() {
  static TTempDirectory dir("brbench");
  return dir;
}

// The register of `records` records by kind: 0, kFew texts; 1, all distinct; 2, the first
// kFirstDistinct distinct, then kFew texts again and again.
const AnsiString& Register(int records, int kind) {
  static std::map<std::pair<int, int>, AnsiString> made;
  auto it = made.find({records, kind});
  if (it == made.end()) {
    const AnsiString name = (kind == 1 ? "ALL" : kind == 2 ? "LEAD" : "FEW") + std::to_string(records) + ".dbf";
    it = made.emplace(std::make_pair(records, kind),
                      WriteRegister(Dir().File(name), records, kind == 1 ? records : kFew, kind == 2))
             .first;
  }
  return it->second;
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

// Records (10,000, 100,000, 1,000,000 when asked) by kind (0: kFew texts, 1: all distinct, 2:
// the first records distinct, then kFew texts).
void Sizes(benchmark::internal::Benchmark* b) {
  std::vector<int> sizes = {10000, 100000};
  if (const char* million = std::getenv("BR_BENCH_MILLION"); million && *million && *million != '0')
    sizes.push_back(1000000);
  for (int n : sizes)
    for (int kind : {0, 1, 2}) b->Args({n, kind});
  b->ArgNames({"records", "distinct"});
}

void BM_WalkReadingTheField(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  TTable t(Register(records, static_cast<int>(state.range(1))));
  TField* f = t.T->FieldByName("LNAME");
  for (auto _ : state) {
    std::size_t chars = 0;
    for (t.T->First(); !t.T->Eof(); t.T->Next()) chars += f->AsString().size();
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_WalkReadingTheField)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_DistinctValues(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  TTable t(Register(records, static_cast<int>(state.range(1))));
  t.T->SetRecNo(records / 2);
  int count = 0;
  for (auto _ : state) {
    TDatasetFieldValueListEh values;
    values.SetDataSet(t.T);
    values.SetFieldName("LNAME");
    count = values.Values()->Count();
    benchmark::DoNotOptimize(count);
  }
  state.counters["values"] = count;
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_DistinctValues)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// The earlier way, kept only for the side-by-side figure.
void DistinctValuesBefore(TDataSet* ds, TField* field, TStringList& out) {
  std::vector<AnsiString> texts;
  std::unordered_set<AnsiString> seen;
  const TBookmarkStr current = ds->Bookmark();
  ds->DisableControls();
  for (ds->First(); !ds->Eof(); ds->Next()) {
    AnsiString s = field->AsString();
    if (seen.insert(s).second) texts.push_back(std::move(s));
  }
  ds->GotoBookmark(current);
  ds->EnableControls();
  struct TKeyed {
    std::string Key;
    std::size_t Index;
  };
  std::vector<TKeyed> order(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) order[i] = {AnsiPrimaryKey(texts[i]), i};
  std::stable_sort(order.begin(), order.end(), [&](const TKeyed& a, const TKeyed& b) {
    if (const int d = a.Key.compare(b.Key)) return d < 0;
    return AnsiCompareText(texts[a.Index], texts[b.Index]) < 0;
  });
  out.BeginUpdate();
  out.SetSorted(false);
  for (std::size_t i = 0; i < order.size(); ++i)
    if (i == 0 || order[i - 1].Key != order[i].Key ||
        AnsiCompareText(texts[order[i - 1].Index], texts[order[i].Index]) != 0)
      out.Add(texts[order[i].Index]);
  out.SetSorted(true);
  out.EndUpdate();
}

void BM_DistinctValuesBefore(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  TTable t(Register(records, static_cast<int>(state.range(1))));
  t.T->SetRecNo(records / 2);
  TField* f = t.T->FieldByName("LNAME");
  int count = 0;
  for (auto _ : state) {
    TStringList values;
    DistinctValuesBefore(t.T, f, values);
    count = values.Count();
    benchmark::DoNotOptimize(count);
  }
  state.counters["values"] = count;
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_DistinctValuesBefore)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace
