// The register table engine at register sizes: open and read every field of 100,000
// allowance register records (48 MB), sort them by a text field, delete half of them one by
// one, append in shared mode, pack.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench/BenchSupport.h"
#include "framework/data/DB.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "storage/mtdbf.h"

namespace {

using namespace bench_support;

struct TTable {
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
  TmDbfTable* T;
  explicit TTable(const AnsiString& path, bool exclusive = true) {
    T = NewAllowanceTable(Owner.get(), path);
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
    if (!FileExists(p)) WriteAllowanceRegister(p, 100000);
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
    WriteAllowanceRegister(path, n);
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
    WriteAllowanceRegister(path, 0);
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
    WriteAllowanceRegister(path, 100000, 2);
    TTable t(path);
    state.ResumeTiming();
    t.T->PackTable();
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_PackHalfDeleted)->Unit(benchmark::kMillisecond);

}  // namespace
