// Appends, edits, deletes and packs with a failure at every file call they make, one at a time:
// each call kind of the file service failed at its first, second, ... call, once ("disk full",
// an I/O error, or a write refused outright) or from there on, and the process killed before
// that call or cut off in the middle of a write (in a child process). Afterwards the register
// opens without anyone's help; every record acknowledged before is there once with its bytes;
// the operation's record is there exactly when it was acknowledged (after a crash: whole or not
// at all); the file holds nothing past the counted records but the end byte, or after a crash
// one deleted record before it; a failure reached the caller with its cause; and the program,
// dbfread and dbfdump show the same live records, also after the next append.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "framework/base/FileRefusal.h"
#include "framework/base/tests/SweepPlan.h"
#include "storage/DbfFormat.h"
#include "storage/tests/PeerWitness.h"
#include "storage/tests/TableFixture.h"

using namespace storage_test;

namespace {

// Every kind of call of the file service.
std::vector<TFileOp> Kinds() {
  std::vector<TFileOp> kinds;
  for (int k = 0; k < kFileOpCount; ++k) kinds.push_back(TFileOp(k));
  return kinds;
}
const std::vector<TFileOp> kKinds = Kinds();

// One record as the sweep reads it back from the file's bytes.
struct TRec {
  char Flag = ' ';
  std::string LName, FName;
  bool operator==(const TRec&) const = default;
};

std::string Column(const std::string& file, std::size_t at, std::size_t length) {
  std::string s = file.substr(at, length);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The counted records, and the bytes past them.
struct TFileState {
  std::vector<TRec> Counted;
  std::size_t Past = 0;        // bytes after the counted records
  char PastFirst = 0;          // the first of them
  std::vector<TRec> PastRecs;  // whole records among them
  bool Damaged = false;
};

TFileState ReadState(const AnsiString& path) {
  TFileState st;
  const std::string f = Bytes(path);
  if (f.size() < 32) {
    st.Damaged = true;
    return st;
  }
  const auto* p = reinterpret_cast<const Byte*>(f.data());
  const std::uint32_t count = dbf::GetU32(p + 4);
  const std::size_t start = p[8] | (p[9] << 8), size = p[10] | (p[11] << 8);
  const std::size_t end = start + std::size_t(count) * size;
  if (f.size() < end) {
    st.Damaged = true;
    return st;
  }
  auto rec = [&](std::size_t at) { return TRec{f[at], Column(f, at + 1, 20), Column(f, at + 21, 12)}; };
  for (std::uint32_t i = 0; i < count; ++i) st.Counted.push_back(rec(start + i * size));
  st.Past = f.size() - end;
  if (st.Past) st.PastFirst = f[end];
  for (std::size_t at = end; at + size <= f.size(); at += size) st.PastRecs.push_back(rec(at));
  return st;
}

// The live records as a reader that walks the records up to the end byte (or the file's end)
// and ignores the header's count shows them: dbfread does so.
std::vector<std::string> WalkedToEndByte(const AnsiString& path) {
  const std::string f = Bytes(path);
  const auto* p = reinterpret_cast<const Byte*>(f.data());
  const std::size_t start = p[8] | (p[9] << 8), size = p[10] | (p[11] << 8);
  std::vector<std::string> out;
  for (std::size_t at = start; at + size <= f.size() && f[at] != '\x1a'; at += size)
    if (f[at] != '*') out.push_back(Column(f, at + 1, 20) + " " + Column(f, at + 21, 12));
  return out;
}

// The live records as the table shows them (LNAME FNAME).
std::vector<std::string> Shown(const AnsiString& path) {
  TRegister r(path);
  r.T->Open();
  std::vector<std::string> out;
  for (r.T->First(); !r.T->Eof(); r.T->Next())
    out.push_back(r.F("LNAME")->AsString() + " " + r.F("FNAME")->AsString());
  return out;
}

std::vector<std::string> Live(const std::vector<TRec>& recs) {
  std::vector<std::string> out;
  for (const TRec& r : recs)
    if (r.Flag == ' ') out.push_back(r.LName + " " + r.FName);
  return out;
}

// An operation on the register's second record (or a new one), what the file holds before it,
// and what it holds once the operation was acknowledged.
struct TOperation {
  const char* Name;
  std::function<void(TRegister&)> Run;
  std::vector<TRec> Before, After;
  std::function<void(TRegister&)> Prepare;  // run on the open table before the faults
  // The points the failure sweep and the crash sweep strike: an append writes the record and the
  // header's count under the record's lock (a lock, two writes, an unlock); an edit and a delete
  // write the record under its lock; a pack creates the new file, reads the old one, writes the
  // header and the records kept, flushes the new file and renames it into place.
  int KnownFailures = 1, KnownCrashes = 1;
};

const std::vector<TRec> kBase = {{' ', "ALPHA", "A"}, {' ', "BETA", "B"}, {' ', "GAMMA", "C"}};

std::vector<TOperation> Operations() {
  std::vector<TOperation> ops;
  auto changed = kBase;
  changed[1].FName = "CHANGED";
  auto deleted = kBase;
  deleted[1].Flag = '*';
  auto appended = kBase;
  appended.push_back({' ', "DELTA", "D"});
  ops.push_back({"append",
                 [](TRegister& r) {
                   r.T->Append();
                   r.F("LNAME")->SetAsString("DELTA");
                   r.F("FNAME")->SetAsString("D");
                   r.T->Post();
                 },
                 kBase,
                 appended,
                 {},
                 14,
                 17});
  ops.push_back({"edit",
                 [](TRegister& r) {
                   r.T->SetRecNo(2);
                   r.T->Edit();
                   r.F("FNAME")->SetAsString("CHANGED");
                   r.T->Post();
                 },
                 kBase,
                 changed,
                 {},
                 6,
                 6});
  ops.push_back({"delete",
                 [](TRegister& r) {
                   r.T->SetRecNo(2);
                   r.T->Delete();
                 },
                 kBase,
                 deleted,
                 {},
                 6,
                 7});
  ops.push_back({"pack",
                 [](TRegister& r) {
                   r.T->Close();
                   r.T->PackTable();
                 },
                 deleted,
                 {kBase[0], kBase[2]},
                 [](TRegister& r) {
                   r.T->SetRecNo(2);
                   r.T->Delete();
                 },
                 24,
                 29});
  return ops;
}

// The counted records are those before the operation or after it; a record counted but not
// acknowledged may stand at the end, deleted (an append a failure or a crash ended after the
// count).
bool CountedBeforeOrAfter(const std::vector<TRec>& counted, const TOperation& op, bool acknowledged) {
  if (acknowledged) return counted == op.After;
  if (counted == op.Before) return true;
  if (counted.size() == op.Before.size() + 1 && op.After.size() == counted.size() &&
      counted.back().Flag == '*') {
    std::vector<TRec> hidden = op.After;
    hidden.back().Flag = '*';
    return counted == hidden;
  }
  return false;
}

class FaultSweep : private sweep_plan::TFilesInMemory, public ::testing::Test {
 protected:
  // The register with the base records, written afresh.
  void Reset() {
    if (Base.empty()) {
      const AnsiString path = NewRegister(Dir, "base.dbf");
      TRegister r(path);
      r.T->Open();
      for (const TRec& rec : kBase) r.Add(rec.LName, rec.FName);
      r.T->Close();
      Base = Bytes(path);
      DeleteFile(path);
    }
    for (const auto& e : std::filesystem::directory_iterator(AnsiToUtf8(Dir.Path())))
      std::filesystem::remove_all(e.path());
    ASSERT_TRUE(ReplaceFileContents(Path, Base));
  }

  // How many calls of each kind the operation makes.
  std::vector<int> CallsOf(const TOperation& op) {
    Reset();
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    TRegister r(Path);
    r.T->Open();
    if (op.Prepare) op.Prepare(r);
    std::vector<int> before;
    for (TFileOp k : kKinds) before.push_back(faulty.Calls(k));
    op.Run(r);
    std::vector<int> calls;
    for (std::size_t i = 0; i < std::size(kKinds); ++i) calls.push_back(faulty.Calls(kKinds[i]) - before[i]);
    return calls;
  }

  // Only the register is in the directory: a failure leaves nothing beside it, and what a crash
  // left there (a new file under a name no one opens) the next open removes.
  void ExpectNoStrayFile(const std::string& where) {
    for (const auto& e : std::filesystem::directory_iterator(AnsiToUtf8(Dir.Path()))) {
      const std::string name = e.path().filename().string();
      EXPECT_EQ(name, "SOBES24010.dbf") << where;
    }
  }

  // What every reader shows after the operation, and again after the next append, which a
  // record the operation left behind must not hide: the next open needs no one's help, and the
  // program, a reader walking to the end byte and (checked later) dbfread and dbfdump agree.
  void ExpectReadersAgree(const std::vector<std::string>& shown, const std::string& where) {
    EXPECT_EQ(WalkedToEndByte(Path), shown) << where;
    Witness.Expect(Path, shown, where);
    std::vector<std::string> next = shown;
    try {
      TRegister r(Path);
      r.T->Open();
      r.Add("OMEGA", "Z");
      next.push_back("OMEGA Z");
    } catch (const Exception& e) {
      ADD_FAILURE() << where << ": the next append failed: " << e.Message();
      return;
    }
    std::vector<std::string> after = Shown(Path);
    std::sort(after.begin(), after.end());
    std::sort(next.begin(), next.end());
    EXPECT_EQ(after, next) << where << ": after the next append";
    EXPECT_EQ(WalkedToEndByte(Path), Shown(Path)) << where << ": after the next append";
    Witness.Expect(Path, Shown(Path), where + ", after the next append");
  }

  // The readers' verdicts on the points kept since the last call.
  void CheckPeers(const char* op) {
    const std::size_t cases = Witness.Pending();
    const int disagreed = Witness.Check();
    if (cases)
      std::printf("[ peers ] %s: dbfread and dbfdump disagreed on %d of %zu files\n", op, disagreed, cases);
  }

  TTempDirectory Dir;
  TTempDirectory PeerDir{"peers"};
  AnsiString Path = Dir.File("SOBES24010.dbf");
  std::string Base;
  peer_witness::TPeerWitness Witness{PeerDir.Path(), {"LNAME", "FNAME"}};
};

TEST_F(FaultSweep, AFailureAtAnyCallLosesNothingAndCountsNothingUnacknowledged) {
  for (const TOperation& op : Operations()) {
    const std::vector<int> calls = CallsOf(op);
    int points = 0, runs = 0;
    for (std::size_t k = 0; k < std::size(kKinds); ++k) {
      if (kKinds[k] == foClose) continue;  // a close cannot fail
      for (int n = 0; n < calls[k]; ++n) {
        if (!sweep_plan::Visits(n, calls[k])) continue;
        ++points;
        for (int mode = 0; mode < 5; ++mode) {
          // 0: that call fails with "disk full" (a write puts half its bytes on disk first);
          // 1: with an I/O error; 2: it and every later one of its kind fail; 3: a write is
          // refused outright, nothing written; 4: it and every later write are refused outright.
          if (mode >= 3 && kKinds[k] != foWrite) continue;
          const std::string where = std::string(op.Name) + " kind " + std::to_string(kKinds[k]) + " call " +
                                    std::to_string(n) + " mode " + std::to_string(mode);
          SCOPED_TRACE(where);
          Reset();
          ++runs;
          bool acknowledged = false;
          AnsiString message;
          {
            TFaultyFileSystem faulty;
            TScopedFileSystem scope(faulty);
            TRegister r(Path);
            r.T->Open();
            if (op.Prepare) op.Prepare(r);
            TFaultyFileSystem::TFault fault;
            fault.Op = kKinds[k];
            fault.Skip = n;
            fault.Times = mode == 2 || mode == 4 ? -1 : 1;
            fault.Error = mode == 1 ? static_cast<DWORD>(ERROR_GEN_FAILURE) : 0u;
            fault.PartialWrite = mode < 3;
            faulty.AddFault(fault);
            try {
              op.Run(r);
              acknowledged = true;
            } catch (const Exception& e) {
              message = e.Message();
            }
            if (r.T->State() != dsBrowse) r.T->Cancel();
          }
          if (!acknowledged) {
            // The cause reaches the caller: a refused lock says so, a refused open names the
            // rights, any other failure its error.
            const DWORD error = mode == 1 ? ERROR_GEN_FAILURE : kKinds[k] == foWrite ? ERROR_DISK_FULL
                                                                                      : ERROR_ACCESS_DENIED;
            const bool says = message.find(RefusalWords(error)) != AnsiString::npos ||
                              message == "Запись заблокирована другим пользователем."_a ||
                              (error == ERROR_ACCESS_DENIED && message.rfind("Недостаточно прав"_a, 0) == 0);
            EXPECT_TRUE(says) << message;
          }
          const TFileState st = ReadState(Path);
          ASSERT_FALSE(st.Damaged);
          EXPECT_TRUE(CountedBeforeOrAfter(st.Counted, op, acknowledged)) << st.Counted.size();
          EXPECT_EQ(st.Past, 1u) << "only the end byte after the counted records";
          const std::vector<std::string> shown = Shown(Path);
          EXPECT_EQ(shown, Live(acknowledged ? op.After : op.Before));
          ExpectNoStrayFile(where);
          ExpectReadersAgree(shown, where);
        }
      }
    }
    CheckPeers(op.Name);
    std::printf("[ sweep ] %s: %d call points, %d runs with a fault\n", op.Name, points, runs);
    sweep_plan::ExpectRan(points, op.KnownFailures, std::string("a failure in the ") + op.Name);
  }
}

// A kill ends the process before the chosen call; a torn write (a power cut) puts half of the
// struck write on disk first. An edit rewrites its record with one write, which a torn write
// can leave half new: that needs a journal, which the format has no room for, so edits are swept
// with kills only.
TEST_F(FaultSweep, ACrashAtAnyCallLeavesTheRecordWholeOrAbsent) {
  for (const TOperation& op : Operations()) {
    const std::vector<int> calls = CallsOf(op);
    int points = 0;
    for (int torn = 0; torn < 2; ++torn) {
      if (torn && std::string(op.Name) == "edit") continue;
      for (std::size_t k = 0; k < std::size(kKinds); ++k)
        for (int n = 0; n < calls[k]; ++n) {
          if ((torn && kKinds[k] != foWrite) || !sweep_plan::Visits(n, calls[k])) continue;
          const std::string where = std::string(op.Name) + " kind " + std::to_string(kKinds[k]) + " call " +
                                    std::to_string(n) + (torn ? " torn" : " kill");
          SCOPED_TRACE(where);
          Reset();
          ++points;
          const int code = RunInFaultyChild([&](TFaultyFileSystem& faulty) {
            TRegister r(Path);
            r.T->Open();
            if (op.Prepare) op.Prepare(r);
            TFaultyFileSystem::TFault fault;
            fault.Op = kKinds[k];
            fault.Skip = n;
            fault.Crash = true;
            fault.PartialWrite = torn != 0;
            faulty.AddFault(fault);
            op.Run(r);
          });
          ASSERT_EQ(code, TFaultyFileSystem::kCrashExitCode) << "the crash must come where it was set";
          const TFileState st = ReadState(Path);
          ASSERT_FALSE(st.Damaged);
          const std::vector<std::string> shown = Shown(Path);
          // The record is shown whole or not at all, and every other record as it was.
          EXPECT_TRUE(shown == Live(op.Before) || shown == Live(op.After));
          EXPECT_TRUE(CountedBeforeOrAfter(st.Counted, op, false) ||
                      CountedBeforeOrAfter(st.Counted, op, true))
              << st.Counted.size();
          // Past the counted records: the end byte, or the appended record (or part of it), not
          // yet counted and flagged deleted.
          EXPECT_GE(st.Past, 1u);
          EXPECT_TRUE(st.PastFirst == '\x1a' || st.PastFirst == '*') << int(st.PastFirst);
          ExpectNoStrayFile(where);  // Shown opened the register
          ExpectReadersAgree(shown, where);
        }
    }
    CheckPeers(op.Name);
    std::printf("[ sweep ] %s: %d call points ended by a crash\n", op.Name, points);
    sweep_plan::ExpectRan(points, op.KnownCrashes, std::string("a crash in the ") + op.Name);
  }
}

// A copy of the register (SaveToTable) over an earlier copy, with a failure or a crash at every
// file call: the earlier copy stays as it was or the new one is whole, the register is
// untouched, and nothing is left beside them but what a crash ended unfinished.
TEST_F(FaultSweep, ACopyIsWholeOrTheEarlierOneStays) {
  const AnsiString copy = Dir.File("copy.dbf");
  auto prepare = [&] {
    Reset();
    TRegister r(Path);
    r.T->Open();
    r.T->SetRecNo(3);
    r.T->Delete();
    ASSERT_EQ(r.T->SaveToTable(copy), 2);  // the earlier copy: ALPHA, BETA
    r.T->Close();
    ASSERT_TRUE(ReplaceFileContents(Path, Base));
  };
  prepare();
  const std::string earlier = Bytes(copy);
  std::vector<int> calls;
  {
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    TRegister r(Path);
    r.T->Open();
    std::vector<int> before;
    for (TFileOp k : kKinds) before.push_back(faulty.Calls(k));
    EXPECT_EQ(r.T->SaveToTable(copy), 3);
    for (std::size_t i = 0; i < std::size(kKinds); ++i) calls.push_back(faulty.Calls(kKinds[i]) - before[i]);
  }
  const std::string whole = Bytes(copy);
  int points = 0;
  for (std::size_t k = 0; k < std::size(kKinds); ++k)
    for (int n = 0; n < calls[k]; ++n)
      for (int mode = 0; mode < 2 && sweep_plan::Visits(n, calls[k]); ++mode) {
        // 0: the call fails; 1: the process ends there
        const std::string where =
            "kind " + std::to_string(kKinds[k]) + " call " + std::to_string(n) + " mode " + std::to_string(mode);
        SCOPED_TRACE(where);
        if (mode == 0 && kKinds[k] == foClose) continue;  // a close cannot fail
        prepare();
        ++points;
        TFaultyFileSystem::TFault fault;
        fault.Op = kKinds[k];
        fault.Skip = n;
        fault.Crash = mode == 1;
        if (mode == 0) {
          TFaultyFileSystem faulty;
          TScopedFileSystem scope(faulty);
          TRegister r(Path);
          r.T->Open();
          faulty.AddFault(fault);
          // Only the removal of earlier leftovers, and the flush of the folder once the copy has
          // its name (the last flush), may fail without failing the copy.
          if (kKinds[k] == foList || (kKinds[k] == foFlush && n == calls[k] - 1)) {
            EXPECT_EQ(r.T->SaveToTable(copy), 3);
          } else {
            EXPECT_ANY_THROW(r.T->SaveToTable(copy));
          }
        } else {
          ASSERT_EQ(RunInFaultyChild([&](TFaultyFileSystem& faulty) {
                      TRegister r(Path);
                      r.T->Open();
                      faulty.AddFault(fault);
                      r.T->SaveToTable(copy);
                    }),
                    TFaultyFileSystem::kCrashExitCode);
        }
        const std::string now = Bytes(copy);
        EXPECT_TRUE(now == earlier || now == whole);
        EXPECT_EQ(Bytes(Path), Base);
        // What a crash left beside the copy, the next copy removes.
        if (mode == 1) {
          TRegister r(Path);
          r.T->Open();
          EXPECT_EQ(r.T->SaveToTable(copy), 3);
        }
        for (const auto& e : std::filesystem::directory_iterator(AnsiToUtf8(Dir.Path()))) {
          const std::string name = e.path().filename().string();
          EXPECT_TRUE(name == "SOBES24010.dbf" || name == "copy.dbf") << name;
        }
      }
  std::printf("[ sweep ] save-copy: %d runs at every call point\n", points);
  // The copy is created, its header and records written, flushed and renamed into place: 33
  // points.
  sweep_plan::ExpectRan(points, 33, "a copy");
}

// A new register created (CreateTable) where none was, and over a register with records, with a
// failure at every file call ("disk full" or refused, once or from there on, a write refused
// outright) and a kill before every call: under the name stands what stood there before, or the
// new register whole, which the program, dbfread and dbfdump read as empty; a failure names its
// cause; what a kill left beside the name the next create removes, and that create succeeds.
TEST_F(FaultSweep, ANewRegisterIsWholeOrTheNameIsAsItWas) {
  const AnsiString fresh = Dir.File("SOBES24020.dbf");
  const auto create = [&] {
    TRegister r(fresh);
    r.T->CreateTable();
  };
  // The header's date is the day of the create: compared without it.
  const auto undated = [](std::string bytes) {
    if (bytes.size() >= 4) bytes.replace(1, 3, "ymd");
    return bytes;
  };
  for (const bool existed : {false, true}) {
    const char* target = existed ? "over a register" : "where none was";
    SCOPED_TRACE(target);
    const auto prepare = [&] {
      Reset();
      if (existed) {
        ASSERT_TRUE(ReplaceFileContents(fresh, Base));
      }
    };
    prepare();
    std::vector<int> calls;
    {
      TFaultyFileSystem faulty;
      TScopedFileSystem scope(faulty);
      create();
      for (TFileOp k : kKinds) calls.push_back(faulty.Calls(k));
    }
    const std::string whole = undated(Bytes(fresh));
    const std::string before = existed ? Base : std::string();
    const auto asItWas = [&] {
      return existed ? FileExists(fresh) && Bytes(fresh) == before : !FileExists(fresh);
    };
    int runs = 0;
    for (std::size_t k = 0; k < std::size(kKinds); ++k)
      for (int n = 0; n < calls[k]; ++n)
        for (int mode = 0; mode < 4 && sweep_plan::Visits(n, calls[k]); ++mode) {
          if (!sweep_plan::Strikes(kKinds[k], mode)) continue;
          const std::string where = sweep_plan::PointName(kKinds[k], n, mode);
          SCOPED_TRACE(where);
          prepare();
          ++runs;
          const TFaultyFileSystem::TFault fault = sweep_plan::PointFault(kKinds[k], n, mode);
          bool created = false;
          if (mode < 3) {
            AnsiString message;
            {
              TFaultyFileSystem faulty;
              TScopedFileSystem scope(faulty);
              faulty.AddFault(fault);
              try {
                create();
                created = true;
              } catch (const Exception& e) {
                message = e.Message();
              }
            }
            if (!created) {
              const DWORD error = kKinds[k] == foWrite ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
              EXPECT_TRUE(message.find(RefusalWords(error)) != AnsiString::npos ||
                          message.rfind("Недостаточно прав"_a, 0) == 0)
                  << AnsiToUtf8(message);
              EXPECT_TRUE(asItWas()) << "a failed create left "
                                     << (FileExists(fresh) ? Bytes(fresh).size() : 0)
                                     << " bytes under the name";
            }
          } else {
            ASSERT_EQ(RunInFaultyChild([&](TFaultyFileSystem& faulty) {
                        faulty.AddFault(fault);
                        create();
                      }),
                      TFaultyFileSystem::kCrashExitCode);
            created = !asItWas();
          }
          if (created) {
            ASSERT_TRUE(FileExists(fresh));
            EXPECT_EQ(undated(Bytes(fresh)), whole) << "no part of a register under the name";
          }
          if (FileExists(fresh) && (created || existed)) {
            const std::vector<std::string> live = created ? std::vector<std::string>{} : Live(kBase);
            try {
              EXPECT_EQ(Shown(fresh), live);
            } catch (const Exception& e) {
              ADD_FAILURE() << "the program cannot open what is under the name: " << AnsiToUtf8(e.Message());
            }
            Witness.Expect(fresh, live, where);
          }
          // The next attempt: it creates the register, and nothing a kill left stays beside it.
          EXPECT_NO_THROW(create());
          EXPECT_EQ(undated(Bytes(fresh)), whole);
          for (const auto& e : std::filesystem::directory_iterator(AnsiToUtf8(Dir.Path()))) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name == "SOBES24010.dbf" || name == "SOBES24020.dbf") << name;
          }
        }
    CheckPeers(target);
    std::printf("[ sweep ] create %s: %d runs with a fault\n", target, runs);
    // The new file is created, its header written and flushed, and renamed into place (over a
    // register, which is kept aside first): 29 points where none was, 35 over a register.
    sweep_plan::ExpectRan(runs, std::string(target) == "where none was" ? 29 : 35, std::string("a create ") + target);
  }
}

}  // namespace
