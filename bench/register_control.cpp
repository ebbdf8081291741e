// The logical control of an allowance register in the empirical mode (mode 3) beside a plain
// walk over the same table that reads every field, on registers of 1,000 and 100,000 rows.
// Periods run from 1 to 18 months; one row in ten has an amount that is not the computed one,
// so that the walk computes both the indexed and the plain amount for it and logs it.
//
// Counters: ns_per_row (time per row of the register). The logical control should cost at
// most 10 times the plain walk, and its cost per row on 100,000 rows at most 1.5 times that on
// 1,000.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

#include "bench/BenchSupport.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "registers/tests/IndexTable.h"
#include "registers/uDM.h"
#include "registers/uRegLayout.h"
#include "registers/uRegRules.h"
#include "storage/mtdbf.h"
#include "storage/smTable.h"

namespace {

using namespace bench_support;

// The program directory with its data module, made once.
struct TProgram {
  TTempDirectory Dir{"regbench"};
  std::unique_ptr<TDM> Dm;
  TProgram() {
    UseOffscreenPlatform();
    SetProgramDir(Dir.Path());
    // The indexation table: 2007, 2008 and 2009 rows.
    app_test::WriteIndexTable(
        Dir.File("DB/index.dbf"),
        {{D(2007, 1, 1), 1500, 0}, {D(2008, 1, 1), 1500, 8.5}, {D(2009, 1, 1), 1627.5, 13}});
    Dm = std::make_unique<TDM>(nullptr);
  }
};
TProgram& Program() {
  static TProgram program;
  return program;
}

// A register of December 2009 with `rows` rows, written once per size.
AnsiString RegisterOf(int rows) {
  static std::map<int, AnsiString> made;
  if (auto it = made.find(rows); it != made.end()) return it->second;
  TProgram& p = Program();
  const AnsiString dir = p.Dir.File(AnsiString("r") + IntToStr(rows) + "/");
  ForceDirectories(dir);
  const AnsiString path = dir + "SOBES09120.dbf";
  WriteAllowanceRows(path, *p.Dm, rows, [](int i, TRegRulesT1& rules) {
    const TT1Fields& f = rules.Fields();
    FillTypicalRow(i, f);
    const TDateTime bdate = D(2008, 6, 1) + i % 28;
    const TDateTime dbeg = bdate + i % 5;
    const TDateTime dend = std::min(IncMonth(dbeg, 1 + i % 18) - 1, IncMonth(bdate, 18));
    f.CHMNAME->SetAsString("Сергеевич"_a);
    f.CHNUM->SetAsInteger(1 + i % 2);
    f.DBEG->SetAsDateTime(dbeg);
    f.DEND->SetAsDateTime(dend);
    f.LNAME->SetAsString(Utf8ToAnsi(kSurnames[i % 6]));
    f.FNAME->SetAsString("Мария"_a);
    f.MNAME->SetAsString("Ивановна"_a);
    f.RNUM->SetAsInteger(1);
    Currency sum = rules.CalcPeriodAmount(dbeg, dend, Currency::FromRaw(11500), 1 + i % 2, true);
    if (i % 10 == 9) sum += Currency::FromInt(100);  // one faulty row in ten
    f.SUM->SetAsCurrency(sum);
  });
  made[rows] = path;
  return path;
}

// A register table with its rules, open on the register of `rows` rows.
struct TOpenRegister {
  TComponent Owner{nullptr};
  TmDbfTable* Table = new TmDbfTable(&Owner);
  TRegRulesT1 Rules{&Owner, Table, *Program().Dm};
  explicit TOpenRegister(int rows) {
    const AnsiString path = RegisterOf(rows);
    Rules.BindTableEvents();
    Rules.SetFileName(path);
    Table->SetTableName(path);
    Table->Open();
  }
};

void BM_PlainWalk(benchmark::State& state) {
  const int rows = int(state.range(0));
  TOpenRegister reg(rows);
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (reg.Table->First(); !reg.Table->Eof(); reg.Table->Next())
      for (TField* field : *reg.Table->Fields()) bytes += field->AsString().size();
  }
  benchmark::DoNotOptimize(bytes);
  state.counters["ns_per_row"] = benchmark::Counter(double(rows) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                    benchmark::Counter::kIs1000);
}

void BM_LogicalControl(benchmark::State& state) {
  const int rows = int(state.range(0));
  TOpenRegister reg(rows);
  reg.Rules.SetControl(3, Currency::FromRaw(200));
  int faulty = 0;
  for (auto _ : state) faulty = reg.Rules.CheckAllRecords();
  if (faulty != rows / 10)
    state.SkipWithError(("unexpected count of faulty rows: " + std::to_string(faulty)).c_str());
  state.counters["faulty"] = faulty;
  state.counters["ns_per_row"] = benchmark::Counter(double(rows) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                    benchmark::Counter::kIs1000);
}

}  // namespace

BENCHMARK(BM_PlainWalk)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogicalControl)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
