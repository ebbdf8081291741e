// The grid's exchange and running totals on register-shaped data: an in-memory table of 18
// columns (names, dates, codes, amounts shown "0.00", day counts) of 10,000 or 100,000 records.
//   BM_ExportCsv/N, BM_ExportRtf/N   the whole grid exported to a memory stream (targets: 10,000
//                                    records in at most 0.5 s a format, 100,000 in at most 12
//                                    times that)
//   BM_ExportCsvToFile/N, BM_ExportRtfToFile/N   the same into a file (1,000,000 records too
//                                    with BR_BENCH_MILLION=1); peak_MiB is the process's peak
//                                    resident memory, so each case is run alone for it:
//                                    bench/export-peaks.sh (target: RTF within twice CSV)
//   BM_SumListPass / BM_PlainWalk    a full pass of the sum list (two sums, an average, two
//                                    counts) against a walk reading the same fields (target: at
//                                    most 2 times)
//   BM_TotalsOfOnePost/N             the totals' upkeep of one edit and post (target: the same
//                                    time on 1,000 and 100,000 records, within 1.5 times);
//                                    BM_PostUpdatesTotals/N and BM_PostPlain/N: a whole post of
//                                    the in-memory table with and without totals
// Runs on the offscreen platform.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "bench/BenchSupport.h"
#include "framework/base/DateTime.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Streams.h"
#include "framework/ui/Forms.h"
#include "grid/DBGridEh.h"
#include "grid/DBGridEhImpExp.h"
#include "storage/smTable.h"

namespace {

struct TRegister {
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
  TmemDs* M = new TmemDs(Owner.get());
  TDataSource* Source = new TDataSource(Owner.get());
  std::unique_ptr<TDBGridEh> Grid;

  template <typename F>
  F* Add(const char* name, int size = 0) {
    auto* f = new F(Owner.get());
    f->SetFieldName(name);
    if (size) f->SetSize(size);
    f->SetDataSet(M);
    return f;
  }

  explicit TRegister(int records) {
    bench_support::StartOffscreen();
    DBGridEhStartUp();
    const char* strings[] = {"FAM", "IM", "OT", "ADRES", "PASP", "SNILS", "BANK", "SCHET"};
    for (const char* s : strings) Add<TStringField>(s, 30);
    Add<TDateField>("DR");
    Add<TDateField>("DATE1");
    Add<TDateField>("DATE2");
    Add<TIntegerField>("KOD");
    Add<TIntegerField>("DAY");
    Add<TIntegerField>("QUANTITY");
    for (const char* s : {"SUM", "RSUM", "DSUM", "NSUM"}) Add<TFloatField>(s)->SetDisplayFormat("0.00");
    M->Open();
    M->DisableControls();
    for (int i = 0; i < records; ++i) {
      M->Append();
      for (const char* s : strings) M->FieldByName(s)->SetAsString("Иванова-Петрова Мария"_a);
      M->FieldByName("DR")->SetAsDateTime(EncodeDate(1980, 1 + i % 12, 1 + i % 28));
      M->FieldByName("DATE1")->SetAsDateTime(EncodeDate(2024, 1, 1));
      M->FieldByName("DATE2")->SetAsDateTime(EncodeDate(2024, 1, 31));
      M->FieldByName("KOD")->SetAsInteger(i % 97);
      M->FieldByName("DAY")->SetAsInteger(i % 31);
      M->FieldByName("QUANTITY")->SetAsInteger(1 + i % 3);
      for (const char* s : {"SUM", "RSUM", "DSUM", "NSUM"}) M->FieldByName(s)->SetAsFloat(1000.25 + i % 1000);
      M->Post();
    }
    M->First();
    M->EnableControls();
    Source->SetDataSet(M);
    Grid = std::make_unique<TDBGridEh>(nullptr);
    Grid->SetDataSource(Source);
    for (int i = 0; i < M->FieldCount(); ++i) Grid->Columns()->Add()->SetFieldName(M->Fields(i)->FieldName());
    Grid->SetFooterRowCount(1);
    Grid->Columns()->Items(16)->Footer()->SetValueType(fvtSum);
    Grid->Columns()->Items(0)->Footer()->SetValueType(fvtCount);
  }
  ~TRegister() {
    Grid.reset();
    Owner.reset();
    DBGridEhShutDown();
  }
};

template <typename TExport>
void ExportBench(benchmark::State& state) {
  TRegister r(static_cast<int>(state.range(0)));
  Int64 bytes = 0;
  for (auto _ : state) {
    TExportStreamEh out;
    ExportDBGridEhToStream<TExport>(r.Grid.get(), &out, true);
    bytes = out.Size();
    benchmark::DoNotOptimize(out.Memory());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_ExportCsv(benchmark::State& state) { ExportBench<TDBGridEhExportAsCSV>(state); }
void BM_ExportRtf(benchmark::State& state) { ExportBench<TDBGridEhExportAsRTF>(state); }
BENCHMARK(BM_ExportCsv)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ExportRtf)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The process's peak resident memory so far, in MiB.
double PeakResidentMiB() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kib = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %lf", &kib) == 1) break;
  std::fclose(f);
  return kib / 1024.0;
}

template <typename TExport>
void ExportToFileBench(benchmark::State& state) {
  TRegister r(static_cast<int>(state.range(0)));
  TTempDirectory dir("brexport");
  Int64 bytes = 0;
  for (auto _ : state) {
    TFileStream out(dir.File("export.out"), fmCreate);
    ExportDBGridEhToStream<TExport>(r.Grid.get(), &out, true);
    bytes = out.Size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["peak_MiB"] = PeakResidentMiB();
}
void ExportSizes(benchmark::internal::Benchmark* b) {
  b->Arg(10000)->Arg(100000);
  if (const char* million = std::getenv("BR_BENCH_MILLION"); million && *million && *million != '0')
    b->Arg(1000000);
}
void BM_ExportCsvToFile(benchmark::State& state) { ExportToFileBench<TDBGridEhExportAsCSV>(state); }
void BM_ExportRtfToFile(benchmark::State& state) { ExportToFileBench<TDBGridEhExportAsRTF>(state); }
BENCHMARK(BM_ExportCsvToFile)->Apply(ExportSizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportRtfToFile)->Apply(ExportSizes)->Unit(benchmark::kMillisecond)->Iterations(1);

void AddTotals(TDBSumListProducer& p) {
  const std::pair<TGroupOperation, const char*> totals[] = {
      {goSum, "SUM"}, {goSum, "RSUM"}, {goAvg, "DAY"}, {goCount, ""}, {goCount, "QUANTITY"}};
  p.SumCollection()->BeginUpdate();
  for (const auto& [op, name] : totals) {
    TDBSum* s = p.SumCollection()->Add();
    s->SetGroupOperation(op);
    s->SetFieldName(name);
  }
  p.SumCollection()->EndUpdate();
}

void BM_SumListPass(benchmark::State& state) {
  TRegister r(static_cast<int>(state.range(0)));
  TDBSumListProducer p(r.Owner.get());
  AddTotals(p);
  p.SetDataSet(r.M);
  for (auto _ : state) p.RecalcAll();
}
BENCHMARK(BM_SumListPass)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainWalk(benchmark::State& state) {
  TRegister r(static_cast<int>(state.range(0)));
  TField* fields[] = {r.M->FieldByName("SUM"), r.M->FieldByName("RSUM"), r.M->FieldByName("DAY"),
                      r.M->FieldByName("QUANTITY")};
  for (auto _ : state) {
    double total = 0;
    r.M->DisableControls();
    for (r.M->First(); !r.M->Eof(); r.M->Next())
      for (TField* f : fields)
        if (!f->IsNull()) total += f->AsFloat();
    r.M->First();
    r.M->EnableControls();
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_PlainWalk)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One edit and post of the middle record, the totals kept up by a producer or (`totals` false)
// the table alone.
void PostBench(benchmark::State& state, bool totals) {
  TRegister r(static_cast<int>(state.range(0)));
  std::optional<TDBSumListProducer> p;
  if (totals) {
    p.emplace(r.Owner.get());
    AddTotals(*p);
    p->SetDataSet(r.M);
  }
  r.M->SetRecNo(static_cast<int>(state.range(0)) / 2);
  double v = 1.0;
  for (auto _ : state) {
    r.M->Edit();
    r.M->FieldByName("SUM")->SetAsFloat(v += 0.25);
    r.M->Post();
  }
}

void BM_PostUpdatesTotals(benchmark::State& state) { PostBench(state, true); }
BENCHMARK(BM_PostUpdatesTotals)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The totals' own part of a post: the producer's edit and post handlers over the record under
// edit (the table's post itself, whose cost grows with the table, left out).
struct TOpenProducer : TDBSumListProducer {
  using TDBSumListProducer::DataSetAfterEdit;
  using TDBSumListProducer::DataSetAfterPost;
  using TDBSumListProducer::TDBSumListProducer;
};

void BM_TotalsOfOnePost(benchmark::State& state) {
  TRegister r(static_cast<int>(state.range(0)));
  TOpenProducer p(r.Owner.get());
  AddTotals(p);
  p.SetDataSet(r.M);
  r.M->SetRecNo(static_cast<int>(state.range(0)) / 2);
  r.M->Edit();
  double v = 1.0;
  for (auto _ : state) {
    p.DataSetAfterEdit(r.M);
    r.M->FieldByName("SUM")->SetAsFloat(v += 0.25);
    p.DataSetAfterPost(r.M);
  }
  r.M->Cancel();
}
BENCHMARK(BM_TotalsOfOnePost)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same post without totals: what the table itself costs.
void BM_PostPlain(benchmark::State& state) { PostBench(state, false); }
BENCHMARK(BM_PostPlain)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
