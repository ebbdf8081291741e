// The conversion of an allowance register of an older version (2) as the allowance window opens
// it (the new file of version 3 written beside it, the rows copied over with their progress on the
// status panel, the new file put in place, the register shown), and as the register's table alone
// opens it with the window's conversion handler and nothing painted (the engine's own work, which
// the window's painting of each row's progress would hide), for 3,000 and 12,000 rows: on a
// local disk, and on a network share mounted as a desktop without a kernel SMB client mounts it:
// the tests' Samba server on 127.0.0.1 mounted through smbnetfs, and the tests' SSH server mounted
// through sshfs (both FUSE with direct I/O; every lock is also a lock folder beside the register).
// Beside each conversion through a share, `cp` of the converted register through the same mount
// into the same folder. The conversion through a share should take at most three times the local
// conversion plus that copy: the counters samba_goal and ssh_goal (the conversion's time over that
// sum) stay at 1 or below; samba_ratio and ssh_ratio give its time over the local conversion's. A
// share whose programs are missing is left out (its counters absent) and named on stderr.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/base/tests/ChildProcess.h"
#include "framework/base/tests/SambaShare.h"
#include "framework/base/tests/SshShare.h"
#include "framework/ui/Forms.h"
#include "registers/uCnvert.h"
#include "registers/uRegLayout.h"
#include "registers/uRegRules.h"
#include "registers/ufrmt1.h"
#include "storage/mtdbf.h"

namespace {

using namespace bench_support;
using Clock = std::chrono::steady_clock;

const char* const kName = "SOBES09120.dbf";

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The program's folder on the local disk and the old registers (version 2) of each size, made once.
struct TConvertProgram : TRegisterProgram {
  std::map<int, AnsiString> Old;
  TConvertProgram() : TRegisterProgram("convbench") { ForceDirectories(Dir.File("made")); }
  const AnsiString& OldRegister(int rows) {
    AnsiString& path = Old[rows];
    if (!path.empty()) return path;
    path = Dir.File("made/" + std::to_string(rows) + ".dbf");
    WriteAllowanceRegister(path, rows);
    // The version byte of an older program.
    const THandle h = FileOpen(path, fmOpenReadWrite | fmShareExclusive);
    const Byte version = 2;
    FileSeek(h, 14, 0);
    FileWrite(h, &version, 1);
    FileClose(h);
    return path;
  }
};

// Puts the old register into `folder` under the register's name, with nothing else there. A
// share's folder is written through its mount: a client that keeps what it saw of the files for
// a while (sshfs) would not see a file put on the server's disk behind it.
void PutInPlace(const AnsiString& old, const AnsiString& folder) {
  const AnsiString dir = IncludeTrailingPathDelimiter(folder);
  ForceDirectories(dir);
  for (const char* name : {"copy.dbf", "SOBES09120.dbf_old"}) DeleteFile(dir + name);
  CopyFile(old, dir + kName, false);
}

// Whether the register `table` opened is converted with every row.
bool Converted(TmDbfTable* table, int rows) {
  return table->Active() && table->FileVers() == kAllowanceVersion && table->RecordCount() == rows;
}

// The open of the old register in `folder`, which converts it, in seconds; -1 when the register is
// not converted with every row afterwards. In the allowance window (its progress painted on the
// status panel after each row), or by the register's table alone with the window's conversion
// handler (the engine's work, nothing painted).
double TimeConvert(const AnsiString& folder, int rows, bool inWindow, TDM& dm) {
  const AnsiString path = IncludeTrailingPathDelimiter(folder) + kName;
  TComponent owner(nullptr);
  if (inWindow) {
    auto* w = new TFrmT1(&owner);
    w->SetBounds(0, 0, 1280, 800);
    w->Show();
    Application->ProcessMessages();
    const auto start = Clock::now();
    w->OpenRegister(path);
    const double seconds = SecondsSince(start);
    return Converted(w->dbMain, rows) ? seconds : -1;
  }
  auto* table = new TmDbfTable(&owner);
  TRegRulesT1 rules(&owner, table, dm);
  rules.BindTableEvents();
  rules.SetFileName(path);
  table->SetExclusive(false);
  table->SetTableName(path);
  const TConvertView view{kAllowanceVersion, {}};
  table->OnUserConvert = [view](TmDbfTable* sender, TmDbfTable* old, Byte oldVersion) {
    ConvertTable(view, sender, old, oldVersion);
  };
  const auto start = Clock::now();
  try {
    table->Open();
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s: %s\n", AnsiToUtf8(path).c_str(), AnsiToUtf8(e.Message()).c_str());
    return -1;
  }
  const double seconds = SecondsSince(start);
  return Converted(table, rows) ? seconds : -1;
}

// `cp` of the converted register in `folder` to a file beside it, in seconds (-1 when cp failed).
double TimeCopy(const AnsiString& folder) {
  const AnsiString dir = IncludeTrailingPathDelimiter(folder);
  const auto start = Clock::now();
  const pid_t pid =
      child_process::Spawn({"/bin/cp", AnsiToUtf8(dir + kName), AnsiToUtf8(dir + "copy.dbf")}, "/dev/null");
  const bool copied = child_process::Wait(pid) == child_process::EndedWith(0);
  return copied ? SecondsSince(start) : -1;
}

// The conversion and the copy through one share, into the counters named `name`_...
void MeasureShare(benchmark::State& state, share_test::TShare& share, const AnsiString& old, int rows,
                  bool inWindow, TDM& dm, const char* name, double local) {
  if (!share.Skipped().empty() || !share.Broken().empty()) {
    std::fprintf(stderr, "%s share left out: %s\n", name, (share.Skipped() + share.Broken()).c_str());
    return;
  }
  PutInPlace(old, share.Folder(0) + "DB");
  const double convert = TimeConvert(share.Folder(0) + "DB", rows, inWindow, dm);
  const double cp = TimeCopy(share.Folder(0) + "DB");
  if (convert < 0 || cp < 0) {
    state.SkipWithError(
        (std::string(name) + ": the conversion or the copy through the share failed").c_str());
    return;
  }
  const std::string n = name;
  state.counters[n + "_convert_s"] = convert;
  state.counters[n + "_cp_s"] = cp;
  state.counters[n + "_ratio"] = convert / local;
  state.counters[n + "_goal"] = convert / (3 * local + cp);
}

// Both ways of converting, one after the other, for each share.
void MeasureConversion(benchmark::State& state, bool inWindow) {
  static TConvertProgram program;
  // Started once: each share's server and mount.
  static share_test::TSambaShare samba(1);
  static share_test::TSshShare ssh(1);
  const int rows = int(state.range(0));
  const AnsiString old = program.OldRegister(rows);
  for (auto _ : state) {
    const AnsiString local = program.Dir.File("DB");
    PutInPlace(old, local);
    const double convert = TimeConvert(local, rows, inWindow, *program.Dm);
    if (convert < 0) {
      state.SkipWithError("the local conversion did not convert every row");
      return;
    }
    state.counters["rows"] = rows;
    state.counters["local_convert_s"] = convert;
    state.counters["local_cp_s"] = TimeCopy(local);
    MeasureShare(state, samba, old, rows, inWindow, *program.Dm, "samba", convert);
    MeasureShare(state, ssh, old, rows, inWindow, *program.Dm, "ssh", convert);
  }
}

void BM_ConvertInTheWindowOnAShareAgainstLocalAndCp(benchmark::State& state) {
  MeasureConversion(state, true);
}
BENCHMARK(BM_ConvertInTheWindowOnAShareAgainstLocalAndCp)
    ->Arg(3000)
    ->Arg(12000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

void BM_ConvertTableOnAShareAgainstLocalAndCp(benchmark::State& state) { MeasureConversion(state, false); }
BENCHMARK(BM_ConvertTableOnAShareAgainstLocalAndCp)
    ->Arg(3000)
    ->Arg(12000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
