// Printing a register to a PDF file as the operator does: the allowance register window opened on
// a generated register file (every record on register 1), "print register 1" pressed, the
// delivered template "dorvik.frf" prepared over the rows and the prepared pages printed on the
// program's PDF printer. Offscreen platform, fonts measured and embedded for real.
//
// BM_PrintRegisterToPdf/rows:N: N = 10,000 (and 100,000 when BR_BENCH_MILLION=1, the large sizes
// of the other benchmarks); the counters "prepare" and "print" (seconds, best of the runs), "pages"
// and "pdf_bytes".
//
// BM_PrintRegisterFileToPdf: the whole job once, on the register BR_REGISTER_FILE names (written
// there with 10,000 records when missing) into BR_PDF_FILE when set; what bench/compare-peers.sh
// times as a whole process against another program's PDF of the same file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/BenchSupport.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Printers.h"
#include "registers/uRegReport.h"
#include "registers/ufrmt1.h"
#include "reports/FR_Class.h"
#include "tools/templates/ShippedTemplates.h"

namespace {

using namespace bench_support;
using Clock = std::chrono::steady_clock;
double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

// The program's directory with its templates; registers of n records written when first asked for.
struct TProgram : TRegisterProgram {
  TProgram() : TRegisterProgram("printbench") {
    ForceDirectories(Dir.File("template"));
    WriteShippedTemplates(Dir.File("template"));
  }
  AnsiString RegisterOf(int rows) {
    const AnsiString path = Dir.File("DB/SOBES24" + AnsiString(rows == 10000 ? "01" : "02") + "0.dbf");
    if (!FileExists(path)) WriteAllowanceRegister(path, rows, 0, 1);
    return path;
  }
};

TProgram& Program() {
  static TProgram program;
  return program;
}

struct TJobTimes {
  double Prepare = 0, Print = 0;
  int Pages = 0;
};

// Opens the register in the allowance window and prints register 1 into `pdf`.
TJobTimes PrintRegister(const AnsiString& reg, const AnsiString& pdf) {
  TJobTimes t;
  TPrinter* printer = Printer();
  printer->SetPrinterIndex(printer->PdfPrinterIndex());
  printer->SetOutputFileName(pdf);
  SetRegReportHook([&](TfrReport* report) {
    auto start = Clock::now();
    if (!report->PrepareReport()) std::abort();
    t.Prepare = Since(start);
    t.Pages = report->EMFPages().Count();
    start = Clock::now();
    report->PrintPreparedReport("", 1, true, 0);
    t.Print = Since(start);
  });
  {
    TComponent owner(nullptr);
    auto* w = new TFrmT1(&owner);
    w->OpenRegister(reg);
    w->PrintRegister1();
  }
  SetRegReportHook(nullptr);
  Application->ProcessMessages();
  return t;
}

void BM_PrintRegisterToPdf(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const AnsiString reg = Program().RegisterOf(rows);
  const AnsiString pdf = Program().Dir.File("register.pdf");
  double prepare = 1e9, print = 1e9;
  int pages = 0;
  for (auto _ : state) {
    const TJobTimes t = PrintRegister(reg, pdf);
    prepare = std::min(prepare, t.Prepare);
    print = std::min(print, t.Print);
    pages = t.Pages;
  }
  const double bytes = double(FileSizeByName(pdf));
  state.counters["prepare"] = prepare;
  state.counters["print"] = print;
  state.counters["pages"] = pages;
  state.counters["pdf_bytes"] = bytes;
  std::fprintf(stderr, "%d rows, %d pages: prepare %.3f s, print %.3f s, PDF %.1f MB\n", rows, pages, prepare,
               print, bytes / 1e6);
  if (pages == 0 || bytes <= 0) state.SkipWithError("nothing printed");
}
void PrintSizes(benchmark::internal::Benchmark* b) {
  b->Arg(10000);
  if (const char* million = Env("BR_BENCH_MILLION"); million && *million != '0') b->Arg(100000);
  b->ArgName("rows");
}
BENCHMARK(BM_PrintRegisterToPdf)->Apply(PrintSizes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PrintRegisterFileToPdf(benchmark::State& state) {
  const char* given = Env("BR_REGISTER_FILE");
  const AnsiString reg = given ? AnsiString(given) : Program().Dir.File("DB/SOBES24030.dbf");
  Program();
  if (!FileExists(reg)) WriteAllowanceRegister(reg, 10000, 0, 1);
  const char* out = Env("BR_PDF_FILE");
  const AnsiString pdf = out ? AnsiString(out) : Program().Dir.File("register.pdf");
  TJobTimes t;
  for (auto _ : state) t = PrintRegister(reg, pdf);
  state.counters["prepare"] = t.Prepare;
  state.counters["print"] = t.Print;
  state.counters["pages"] = t.Pages;
  state.counters["pdf_bytes"] = double(FileSizeByName(pdf));
  if (t.Pages == 0) state.SkipWithError("nothing printed");
}
BENCHMARK(BM_PrintRegisterFileToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
