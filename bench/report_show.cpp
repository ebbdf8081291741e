// The delivered allowance register ("dorvik.frf", as the build writes it) over 10,000 rows of the
// allowance register's columns, prepared as the register window prepares it: through its
// composite, behind the progress window, the window's variables answered by OnGetValue. Then the
// preview: shown and painted to its first page, Ctrl+End painted, and the prepared pages saved to
// and read from a ".frp" file. Fonts are measured for real (offscreen platform).
//
// BM_RegisterFigures reports "prepare", "show", "last" (Ctrl+End), "save" and "load" in seconds
// and fails when a figure is over its limit: 1 s, 0.2 s, 0.05 s, 0.5 s, 0.5 s.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/BenchSupport.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Registry.h"
#include "framework/base/Text.h"
#include "framework/data/tests/TestDataSet.h"
#include "framework/ui/Forms.h"
#include "reports/FR_Class.h"
#include "reports/FR_DBSet.h"
#include "reports/FR_View.h"
#include "framework/ui/WinConsts.h"
#include "tools/frf/FrfBuilder.h"
#include "tools/templates/ShippedTemplates.h"

namespace {

using Clock = std::chrono::steady_clock;
// Converts the steady-clock time since `start` into seconds as a double; for example, 250 ms
// elapsed gives 0.25.
double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// These are UTF-8 source strings, converted with Utf8ToAnsi when the rows are built. Row i takes
// street i % 5, so row 7 gets the third street.
const char* const kStreets[] = {"Ленина", "Советская", "Мира", "Гагарина", "Пушкина"};

// Holds the table, the report and the composite. All three are created with `owner` as their owner
// and are reached only through these pointers.
struct Register {
  TComponent owner{nullptr};
  TTestDataSet* table = nullptr;
  TfrReport* frRpt = nullptr;
  TfrCompositeReport* frCRpt = nullptr;

  // Builds the columns, fills `rows` records and exposes the table as "frDBDataSet1", the name the
  // template's brackets use. It then builds the template into a stream, loads the report from it
  // and opens the table last.
  explicit Register(int rows) {
    table = new TTestDataSet(&owner);
    table->AddField("LNAME", ftString, 40)
        .AddField("FNAME", ftString, 40)
        .AddField("MNAME", ftString, 40)
        .AddField("ADDRESS", ftString, 128)
        .AddField("SDOC", ftString, 10)
        .AddField("NDOC", ftString, 10)
        .AddField("CHLNAME", ftString, 40)
        .AddField("CHFNAME", ftString, 40)
        .AddField("CHMNAME", ftString, 40)
        .AddField("BDATE", ftDate)
        .AddField("CHNDOC", ftString, 10)
        .AddField("CHSDOC", ftString, 10)
        .AddField("DBEG", ftDate)
        .AddField("DEND", ftDate)
        .AddField("RCOEF", ftFloat)
        .AddField("SUM", ftFloat)
        .AddField("RSUM", ftFloat);
    // Every value is derived from i. For i = 1000 the surname ends in 3 (1000 % 997), the flat is
    // 10 (1000 % 90), BDATE is 2007-05-21 (month 1 + 4, day 1 + 20), SUM is 3000.0 and RSUM is
    // 0.0; RSUM is 100.5 only when i is a multiple of 7.
    for (int i = 1; i <= rows; ++i)
      table->AddRecord({"Иванова"_a + IntToStr(i % 997), "Мария"_a, "Петровна"_a,
                        "г. Тверь, ул. "_a + Utf8ToAnsi(kStreets[i % 5]) + ", д. " + IntToStr(i % 200) + ", кв. " +
                            IntToStr(i % 90),
                        "45 06", IntToStr(100000 + i), "Иванов"_a, "Петр"_a, "Иванович"_a,
                        Variant::FromDate(EncodeDate(2007, 1 + i % 12, 1 + i % 28)), "I-АБ"_a, IntToStr(200000 + i),
                        Variant::FromDate(EncodeDate(2008, 1, 1)), Variant::FromDate(EncodeDate(2008, 2, 29)), 1.0,
                        3000.0 + (i % 1000) / 4.0, i % 7 ? 0.0 : 100.5});
    auto* data = new TfrDBDataSet(&owner);
    data->SetName("frDBDataSet1");
    data->SetDataSet(table);
    TfrTemplateBuilder b;
    BuildAllowanceRegister(b);
    TMemoryStream s;
    b.SaveToStream(s);
    // Saving leaves the stream at its end, so it is rewound before LoadFromStream reads it.
    s.SetPosition(0);
    frRpt = new TfrReport(&owner);
    frRpt->LoadFromStream(s);
    // SameText ignores case, so "crnum" also answers 1 before the prefix test sees it. That test
    // is case-sensitive and gives the department name to any other name starting with lowercase
    // 'c'. The empty check guards `name[0]`, and names that match nothing leave `value` untouched.
    frRpt->OnGetValue = [](const AnsiString& name, Variant& value) {
      if (SameText(name, "CRNUM")) value = 1;
      else if (!name.empty() && name[0] == 'c') value = "Отдел социальной защиты населения"_a;
      else if (SameText(name, "YEAR_NUM")) value = 2008;
      else if (SameText(name, "MONTH_NAME")) value = "Март"_a;
    };
    // Preparing, saving, loading and previewing all go through the composite, which holds this one
    // report.
    frCRpt = new TfrCompositeReport(&owner);
    frCRpt->Reports.Add(frRpt);
    table->Open();
  }
};

// Each round times every step, and only the smallest time of each is kept. The 1e9 starting values
// are replaced by the first round.
void BM_RegisterFigures(benchmark::State& state) {
  bench_support::StartOffscreen();
  TMemoryRegistryStore registry;
  Register r(10000);
  TTempDirectory dir;
  double prepare = 1e9, show = 1e9, last = 1e9, save = 1e9, load = 1e9;
  int pages = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    if (!r.frCRpt->PrepareReport()) std::abort();
    prepare = std::min(prepare, Since(start));
    pages = r.frCRpt->EMFPages().Count();

    start = Clock::now();
    // The pages are written to and read back from the same temporary file, so the preview that
    // follows shows the loaded pages.
    r.frCRpt->SavePreparedReport(dir.File("register.frp"));
    save = std::min(save, Since(start));
    start = Clock::now();
    if (!r.frCRpt->LoadPreparedReport(dir.File("register.frp"))) std::abort();
    load = std::min(load, Since(start));

    // Shown without waiting, so that the first painting can be timed.
    r.frCRpt->ModalPreview = false;
    start = Clock::now();
    r.frCRpt->ShowPreparedReport();
    // Scans every open form and keeps the last preview it finds; without one there is nothing to
    // time, so the run aborts.
    TfrPreviewForm* preview = nullptr;
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (auto* f = dynamic_cast<TfrPreviewForm*>(Screen->Forms(i))) preview = f;
    if (!preview) std::abort();
    // Repainting inside the timed span makes "show" include the first painting.
    preview->PBox->Repaint();
    show = std::min(show, Since(start));
    start = Clock::now();
    // FormKeyDown takes the key by reference, so it needs a variable.
    Word key = VK_END;
    preview->FormKeyDown(key, {ssCtrl});
    preview->PBox->Repaint();
    last = std::min(last, Since(start));
    // After Ctrl+End the current page must equal the page count.
    if (preview->CurrentPage() != pages) std::abort();
    // Processing messages after Close keeps a closed preview from being found by the next round's
    // scan.
    preview->Close();
    Application->ProcessMessages();
  }
  state.counters["pages"] = pages;
  state.counters["prepare"] = prepare;
  state.counters["show"] = show;
  state.counters["last"] = last;
  state.counters["save"] = save;
  state.counters["load"] = load;
  std::fprintf(stderr,
               "10,000 rows, %d pages: prepare %.3f s, show %.3f s, Ctrl+End %.3f s, save %.3f s, load %.3f s\n",
               pages, prepare, show, last, save, load);
  // The limits are checked against the best times, and each check that fails reports its own
  // error.
  if (prepare > 1.0) state.SkipWithError("preparing took more than 1 s");
  if (show > 0.2) state.SkipWithError("showing the first page took more than 0.2 s");
  if (last > 0.05) state.SkipWithError("Ctrl+End took more than 50 ms");
  if (save > 0.5 || load > 0.5) state.SkipWithError("saving or loading took more than 0.5 s");
}
BENCHMARK(BM_RegisterFigures)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
