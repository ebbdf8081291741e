// A register of 100,000 rows (48 MB) on a network share mounted as a desktop without a kernel SMB
// client mounts it: a Samba server of the benchmark's own on 127.0.0.1, mounted through smbnetfs
// with direct I/O (no file can be mapped), the program's DB/, tmp/ and OUT/ on the share. Timed
// in one run, through the same mount: `cat` of the register file, opening it in the allowance
// window (the window made, the file opened with its footer sums, the window shown), and the
// export's reading of it (the register read anew, register 1's rows sorted by FIO copied into the
// export file in tmp/, the view restored, the MD5 of the copy made, and every row checked for the
// act; the archiver, an outside program, is left out). Opening and the export should each take
// at most twice what `cat` takes: the counters open_ratio and export_ratio. Skipped where
// /dev/fuse, smbd or smbnetfs is missing.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <memory>

#include "bench/BenchSupport.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/base/tests/ChildProcess.h"
#include "framework/base/tests/SambaShare.h"
#include "framework/ui/Forms.h"
#include "registers/md5.h"
#include "registers/uDM.h"
#include "registers/ufrmt1.h"
#include "registers/uRegRules.h"

namespace {

using namespace bench_support;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The share with the program's folders on it and the register, written on a local disk and put
// on the server's disk in one piece (appending 100,000 rows through the share would take long).
struct TShareProgram {
  TScriptedMessageBoxes Boxes;  // the warning that the share's locks stay on this computer
  share_test::TSambaShare Share{1};
  TTempDirectory Local{"sharebench"};
  std::unique_ptr<TDM> Dm;
  AnsiString Register;
  TShareProgram() {
    StartOffscreen();
    if (!Share.Skipped().empty()) return;
    const AnsiString folder = Share.Folder(0);
    for (const char* d : {"DB", "tmp", "OUT"}) ForceDirectories(folder + d);
    SetProgramDir(folder);
    Dm = std::make_unique<TDM>(nullptr);
    const AnsiString made = Local.File("SOBES09120.dbf");
    WriteAllowanceRows(made, *Dm, 100000, [](int i, TRegRulesT1& rules) { FillTypicalRow(i, rules.Fields()); });
    CopyFile(made, Share.Served() + "DB/SOBES09120.dbf", false);
    Register = folder + "DB/SOBES09120.dbf";
  }
};

// The times of opening the register at `path` in the window and of the export's reading of it
// (the export's file written in `tmp`), in seconds; and its phases: the register read anew, the
// rows copied, the copy's MD5, the rows checked.
struct TTimes {
  double Open = 0, Export = 0, Reread = 0, Copy = 0, Md5 = 0, Check = 0;
  int Rows = 0;
};

TTimes OpenAndExport(const AnsiString& path, const AnsiString& tmp) {
  TTimes t;
  TComponent owner(nullptr);
  auto* w = new TFrmT1(&owner);
  w->SetBounds(0, 0, 1280, 800);
  auto start = Clock::now();
  w->OpenRegister(path);
  w->Show();
  Application->ProcessMessages();
  w->grdMain->Update();
  t.Open = SecondsSince(start);

  w->SortByFIO();
  w->dbMain->SetRecNo(500);
  AnsiString staging = tmp + "SOBES09120.dbf";
  start = Clock::now();
  w->RereadRegister();
  t.Reread = SecondsSince(start);
  auto phase = Clock::now();
  const int recNo = w->dbMain->RecNo();
  w->dbMain->DisableControls();
  t.Rows = w->ExportRegister(staging, 1);
  w->EndExport(recNo);
  t.Copy = SecondsSince(phase);
  phase = Clock::now();
  benchmark::DoNotOptimize(MD5DigestToStr(MD5File(staging)));
  t.Md5 = SecondsSince(phase);
  phase = Clock::now();
  benchmark::DoNotOptimize(w->CheckAllRecords());
  t.Check = SecondsSince(phase);
  t.Export = SecondsSince(start);
  return t;
}

void BM_ShareOpenAndExportAgainstCat(benchmark::State& state) {
  static TShareProgram program;
  if (!program.Share.Skipped().empty()) {
    state.SkipWithError(program.Share.Skipped().c_str());
    return;
  }
  double cat = 0;
  TTimes share, local;
  for (auto _ : state) {
    const auto start = Clock::now();
    const pid_t pid = child_process::Spawn({"/bin/cat", AnsiToUtf8(program.Register)}, "/dev/null");
    const bool catted = child_process::Wait(pid) == child_process::EndedWith(0);
    cat = SecondsSince(start);
    if (!catted) {
      state.SkipWithError("cat could not read the register through the share");
      return;
    }
    share = OpenAndExport(program.Register, program.Share.Folder(0) + "tmp/");
    // The same on the local disk: what of it is the program's own work, not the share's.
    local = OpenAndExport(program.Local.File("SOBES09120.dbf"), program.Local.Path());
  }
  state.counters["rows"] = share.Rows;
  state.counters["cat_s"] = cat;
  state.counters["open_s"] = share.Open;
  state.counters["export_s"] = share.Export;
  state.counters["open_ratio"] = share.Open / cat;
  state.counters["export_ratio"] = share.Export / cat;
  state.counters["x_reread_s"] = share.Reread;
  state.counters["x_copy_s"] = share.Copy;
  state.counters["x_md5_s"] = share.Md5;
  state.counters["x_check_s"] = share.Check;
  state.counters["local_open_s"] = local.Open;
  state.counters["local_export_s"] = local.Export;
  state.counters["l_reread_s"] = local.Reread;
  state.counters["l_copy_s"] = local.Copy;
  state.counters["l_md5_s"] = local.Md5;
  state.counters["l_check_s"] = local.Check;
}
BENCHMARK(BM_ShareOpenAndExportAgainstCat)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
