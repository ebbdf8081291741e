// The export's own part in the allowance window on a register of 100,000 rows (half of them
// register 1): the register number filtered, the rows sorted as the list shows them (by FIO),
// copied into a new dBase file, the view restored, and the MD5 of the copy made. The archiver is
// timed apart: it is an outside program. The whole should take at most 1.5 s.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "framework/base/FileSystem.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "framework/ui/Forms.h"
#include "registers/md5.h"
#include "registers/uDM.h"
#include "registers/ufrmt1.h"
#include "registers/uRegLayout.h"
#include "registers/uRegRules.h"
#include "storage/mtdbf.h"

namespace {

TDateTime D(int y, int m, int d) { return EncodeDate(Word(y), Word(m), Word(d)); }

struct TProgram {
  // Boxes answered at once (the indexation table the export does not need is missing).
  TScriptedMessageBoxes Boxes;
  TTempDirectory Dir{"exportbench"};
  std::unique_ptr<TDM> Dm;
  AnsiString Register;
  TProgram() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application->Initialize();
    SetProgramDir(Dir.Path());
    ForceDirectories(Dir.File("DB"));
    Dm = std::make_unique<TDM>(nullptr);
    Register = Dir.File("DB/SOBES09120.dbf");
    CreateRegisterFile(Register, 1, *Dm);
    TComponent owner(nullptr);
    auto* table = new TmDbfTable(&owner);
    TRegRulesT1 rules(&owner, table, *Dm);
    table->SetExclusive(true);
    table->SetTableName(Register);
    table->Open();
    const TT1Fields& f = rules.Fields();
    const char* surnames[] = {"Иванова", "Петрова", "Сидорова", "Кузнецова", "Смирнова", "Попова", "Орлова"};
    for (int i = 0; i < 100000; ++i) {
      table->Append();
      f.CHLNAME->SetAsString("Иванов"_a);
      f.CHFNAME->SetAsString("Петр"_a);
      f.BDATE->SetAsDateTime(D(2008, 6, 1) + i % 28);
      f.CHTDOC->SetAsInteger(1);
      f.CHNDOC->SetAsString("II-АБ"_a);
      f.CHSDOC->SetAsString(IntToStr(100000 + i % 900000));
      f.CHNUM->SetAsInteger(1);
      f.DBEG->SetAsDateTime(D(2009, 1, 1));
      f.DEND->SetAsDateTime(D(2009, 12, 31));
      f.LNAME->SetAsString(Utf8ToAnsi(surnames[i % 7]));
      f.FNAME->SetAsString(IntToStr(i * 7919 % 100000));
      f.ADDRESS->SetAsString("г. Тверь, ул. Советская, д. 1, кв. 2"_a);
      f.KATPOL->SetAsInteger(1);
      f.TDOC->SetAsInteger(14);
      f.NDOC->SetAsString(IntToStr(100000 + i % 900000));
      f.SDOC->SetAsString("4506");
      f.RCOEF->SetAsFloat(1.15);
      f.RNUM->SetAsInteger(1 + i % 2);
      f.SUM->SetAsFloat(20000 + i % 1000);
      table->Post();
    }
    table->Close();
  }
};

void BM_ExportOwnPart(benchmark::State& state) {
  static TProgram program;
  TComponent owner(nullptr);
  auto* w = new TFrmT1(&owner);
  w->OpenRegister(program.Register);
  w->SortByFIO();
  w->dbMain->SetRecNo(500);
  const AnsiString staging = program.Dir.File("SOBES09121.dbf");
  int rows = 0;
  for (auto _ : state) {
    AnsiString name = staging;
    w->dbMain->DisableControls();
    rows = w->ExportRegister(name, 1);
    w->EndExport(500);
    benchmark::DoNotOptimize(MD5DigestToStr(MD5File(name)));
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_ExportOwnPart)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
