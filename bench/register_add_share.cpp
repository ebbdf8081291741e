// «Добавить из файла» of a file of 20,000 rows into an allowance register of 1,000 rows, in the
// allowance window on the offscreen platform: on a local disk, and on a network share mounted as a
// desktop without a kernel SMB client mounts it, the register and the file both in the share's
// folder: the tests' Samba server on 127.0.0.1 mounted through smbnetfs, and the tests' SSH server
// mounted through sshfs (both FUSE with direct I/O; every lock is also a lock folder beside the
// register). Beside each add through a share, `cp` of the grown register through the same mount
// into the same folder. The add through a share should take at most three times the local add plus
// that copy: the counters samba_goal and ssh_goal (the add's time over that sum) stay at 1 or
// below; samba_ratio and ssh_ratio give the add's time over the local add's. A share whose
// programs are missing is left out (its counters absent) and named on stderr.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/base/tests/ChildProcess.h"
#include "framework/base/tests/SambaShare.h"
#include "framework/base/tests/SshShare.h"
#include "framework/ui/Forms.h"
#include "registers/uDM.h"
#include "registers/uRegLayout.h"
#include "registers/ufrmt1.h"
#include "storage/mtdbf.h"

namespace {

using namespace bench_support;
using Clock = std::chrono::steady_clock;

constexpr int kFileRows = 20000;
constexpr int kRegisterRows = 1000;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The program's folder on the local disk, the file to add (rows 1,000 to 20,999 of the typical
// month: none of them in the register) and the register of rows 0 to 999, made once.
struct TAddProgram : TRegisterProgram {
  AnsiString File, Register;
  TAddProgram() : TRegisterProgram("addbench") {
    File = Dir.File("made/SOBES09121.dbf");
    Register = Dir.File("made/SOBES09120.dbf");
    ForceDirectories(Dir.File("made"));
    WriteAllowanceRows(File, *Dm, kFileRows,
                       [](int i, TRegRulesT1& rules) { FillTypicalRow(kRegisterRows + i, rules.Fields()); });
    WriteAllowanceRows(Register, *Dm, kRegisterRows,
                       [](int i, TRegRulesT1& rules) { FillTypicalRow(i, rules.Fields()); });
  }
};

// Puts the register and the file as made into `served` (a folder on the server's disk, or the
// local folder), under the names the add uses there.
void PutInPlace(const TAddProgram& program, const AnsiString& served) {
  ForceDirectories(served);
  CopyFile(program.Register, IncludeTrailingPathDelimiter(served) + "SOBES09120.dbf", false);
  CopyFile(program.File, IncludeTrailingPathDelimiter(served) + "SOBES09121.dbf", false);
  DeleteFile(IncludeTrailingPathDelimiter(served) + "copy.dbf");
}

// The add of the file in `folder` to the register beside it through the allowance window, in
// seconds; -1 when the register does not hold every row afterwards.
double TimeAdd(const AnsiString& folder) {
  const AnsiString dir = IncludeTrailingPathDelimiter(folder);
  TComponent owner(nullptr);
  auto* w = new TFrmT1(&owner);
  w->SetBounds(0, 0, 1280, 800);
  w->OpenRegister(dir + "SOBES09120.dbf");
  w->Show();
  Application->ProcessMessages();
  const auto start = Clock::now();
  w->AddFromFile(dir + "SOBES09121.dbf");
  const double seconds = SecondsSince(start);
  const bool whole = w->dbMain->RecordCount() == kRegisterRows + kFileRows;
  return whole ? seconds : -1;
}

// `cp` of the grown register in `folder` to a file beside it, in seconds (-1 when cp failed).
double TimeCopy(const AnsiString& folder) {
  const AnsiString dir = IncludeTrailingPathDelimiter(folder);
  const auto start = Clock::now();
  const pid_t pid = child_process::Spawn(
      {"/bin/cp", AnsiToUtf8(dir + "SOBES09120.dbf"), AnsiToUtf8(dir + "copy.dbf")}, "/dev/null");
  const bool copied = child_process::Wait(pid) == child_process::EndedWith(0);
  return copied ? SecondsSince(start) : -1;
}

// The add and the copy through one share, into the counters named `name`_...
void MeasureShare(benchmark::State& state, share_test::TShare& share, const TAddProgram& program,
                  const char* name, double local) {
  if (!share.Skipped().empty() || !share.Broken().empty()) {
    std::fprintf(stderr, "%s share left out: %s\n", name, (share.Skipped() + share.Broken()).c_str());
    return;
  }
  PutInPlace(program, share.Served() + "DB");
  const double add = TimeAdd(share.Folder(0) + "DB");
  const double cp = TimeCopy(share.Folder(0) + "DB");
  if (add < 0 || cp < 0) {
    state.SkipWithError((std::string(name) + ": the add or the copy through the share failed").c_str());
    return;
  }
  const std::string n = name;
  state.counters[n + "_add_s"] = add;
  state.counters[n + "_cp_s"] = cp;
  state.counters[n + "_ratio"] = add / local;
  state.counters[n + "_goal"] = add / (3 * local + cp);
}

void BM_AddFromFileOnAShareAgainstLocalAndCp(benchmark::State& state) {
  static TAddProgram program;
  // Started once: each share's server and mount.
  static share_test::TSambaShare samba(1);
  static share_test::TSshShare ssh(1);
  for (auto _ : state) {
    const AnsiString local = program.Dir.File("DB");
    PutInPlace(program, local);
    const double add = TimeAdd(local);
    if (add < 0) {
      state.SkipWithError("the local add did not add every row");
      return;
    }
    state.counters["rows"] = kFileRows;
    state.counters["local_add_s"] = add;
    state.counters["local_cp_s"] = TimeCopy(local);
    MeasureShare(state, samba, program, "samba", add);
    MeasureShare(state, ssh, program, "ssh", add);
  }
}
BENCHMARK(BM_AddFromFileOnAShareAgainstLocalAndCp)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
