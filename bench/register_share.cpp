// A register of 100,000 rows (48 MB) on a network share mounted as a desktop without a kernel SMB
// client mounts it: a Samba server of the benchmark's own on 127.0.0.1, mounted through smbnetfs
// with direct I/O (no file can be mapped), the program's DB/, tmp/ and OUT/ on the share. Timed
// in one run, through the same mount: `cat` of the register file, opening it in the allowance
// window (the window made, the file opened with its footer sums, the window shown), and the
// export's reading of it (the register read anew, register 1's rows sorted by FIO copied into the
// export file in tmp/, the view restored, the MD5 of the copy made, and every row checked for the
// act, all from one reading of the register; the archiver, an outside program, is left out: the
// MD5's reading of the copy stands for its reading). Opening and the export should each take at
// most twice what `cat` takes: the counters open_ratio and export_ratio. Measured twice: with the
// server on the loopback (the program's own work weighs most) and behind a link of a gigabit
// Ethernet's speed (the bytes through the share weigh most: the export reads the register, writes
// the copy and reads the copy back). Skipped where /dev/fuse, smbd or smbnetfs is missing.
// BM_SharePostsOneByOne: posts a second through each mount beside the local disk (ShareAppends.h).
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <optional>

#include "bench/BenchSupport.h"
#include "bench/ShareAppends.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/base/tests/ChildProcess.h"
#include "framework/base/tests/AnyShare.h"
#include "framework/base/tests/SambaShare.h"
#include "framework/ui/Forms.h"
#include "registers/md5.h"
#include "registers/uDM.h"
#include "registers/ufrmt1.h"
#include "registers/uRegRules.h"
#include "storage/mtdbf.h"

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
  share_test::TSambaShare Share;
  TTempDirectory Local{"sharebench"};
  std::unique_ptr<TDM> Dm;
  AnsiString Register;
  // `linkBytesPerSecond`: the speed of the link to the server (0: the loopback's own).
  explicit TShareProgram(double linkBytesPerSecond) : Share(1, linkBytesPerSecond) {
    StartOffscreen();
    if (!Share.Skipped().empty() || !Share.Broken().empty()) return;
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
  // As the export does: one reading of the register for the copy and the act's checks.
  std::optional<TOneReading> reading(std::in_place, w->dbMain);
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
  reading.reset();
  t.Check = SecondsSince(phase);
  t.Export = SecondsSince(start);
  return t;
}

// Times `cat`, the opening and the export through `program`'s share; with `local`, the same on
// the local disk too (what of it is the program's own work, not the share's).
void Measure(benchmark::State& state, TShareProgram& program, bool local) {
  if (!program.Share.Skipped().empty() || !program.Share.Broken().empty()) {
    state.SkipWithError((program.Share.Skipped() + program.Share.Broken()).c_str());
    return;
  }
  double cat = 0;
  TTimes share, disk;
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
    if (local) disk = OpenAndExport(program.Local.File("SOBES09120.dbf"), program.Local.Path());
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
  if (!local) return;
  state.counters["local_open_s"] = disk.Open;
  state.counters["local_export_s"] = disk.Export;
  state.counters["l_reread_s"] = disk.Reread;
  state.counters["l_copy_s"] = disk.Copy;
  state.counters["l_md5_s"] = disk.Md5;
  state.counters["l_check_s"] = disk.Check;
}

// The server on the loopback: as fast as this computer copies memory.
void BM_ShareOpenAndExportAgainstCat(benchmark::State& state) {
  static TShareProgram program(0);
  Measure(state, program, true);
}
BENCHMARK(BM_ShareOpenAndExportAgainstCat)->Unit(benchmark::kSecond)->Iterations(1);

// The server behind a gigabit Ethernet (117 MB/s each way), as in an office.
void BM_ShareOverAGigabitLinkAgainstCat(benchmark::State& state) {
  static TShareProgram program(117e6);
  Measure(state, program, false);
}
BENCHMARK(BM_ShareOverAGigabitLinkAgainstCat)->Unit(benchmark::kSecond)->Iterations(1);

// Posts one by one, as operators make them (the register's header locked for each): posts a
// second by one workstation on the local disk, through smbnetfs (Samba) and through sshfs; and,
// with three workstations posting at once (two through smbnetfs, one through sshfs, as in an
// office), how long a post takes at the median and at the 95th percentile.
void BM_SharePostsOneByOne(benchmark::State& state) {
  share_test::TMixedShare share;
  if (!share.Skipped().empty() || !share.Broken().empty()) {
    state.SkipWithError((share.Skipped() + share.Broken()).c_str());
    return;
  }
  TTempDirectory local("posts");
  constexpr int kPosts = 400;
  for (auto _ : state) {
    state.counters["local_posts_per_s"] = share_appends::PostsPerSecond(local.File("SOBES09110.dbf"), kPosts);
    state.counters["smbnetfs_posts_per_s"] = share_appends::PostsPerSecond(share.Folder(0) + "SOBES09111.dbf", kPosts);
    state.counters["sshfs_posts_per_s"] = share_appends::PostsPerSecond(share.Folder(2) + "SOBES09112.dbf", kPosts);
    const share_appends::TPostTimes three = share_appends::PostTimesTogether(
        {share.Folder(0), share.Folder(1), share.Folder(2)}, "SOBES09113.dbf", 150);
    state.counters["three_post_median_ms"] = three.Median;
    state.counters["three_post_p95_ms"] = three.P95;
  }
}
BENCHMARK(BM_SharePostsOneByOne)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
