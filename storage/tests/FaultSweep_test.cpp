// Appends, edits and deletes with a failure at every file call they make, one at a time: each
// call kind (open, create, read, write, seek, cut, flush, lock, rename, remove, close) failed at
// its first, second, ... call, once ("disk full" or "I/O error") or from there on, and the
// process ended at that call as a crash would (in a child process). Afterwards the register
// opens; every record acknowledged before is there once with its bytes; the operation's record
// is there exactly when it was acknowledged (after a crash: whole or not at all); the file holds
// nothing past the counted records but the end byte (after a crash, at most the one record that
// was being appended); and a failure reached the caller with its cause.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "storage/DbfFormat.h"
#include "storage/tests/TableFixture.h"

using namespace storage_test;

namespace {

constexpr TFileOp kKinds[] = {foOpen, foCreate, foRead,   foWrite,  foSeek, foSetSize,
                              foFlush, foLock,  foRename, foDelete, foClose};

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
                 kBase, appended, {}});
  ops.push_back({"edit",
                 [](TRegister& r) {
                   r.T->SetRecNo(2);
                   r.T->Edit();
                   r.F("FNAME")->SetAsString("CHANGED");
                   r.T->Post();
                 },
                 kBase, changed, {}});
  ops.push_back({"delete",
                 [](TRegister& r) {
                   r.T->SetRecNo(2);
                   r.T->Delete();
                 },
                 kBase, deleted, {}});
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
                 }});
  return ops;
}

class FaultSweep : public ::testing::Test {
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
      std::filesystem::remove(e.path());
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

  // Only the register is in the directory; after a crash, a new file the crash left unfinished
  // may lie beside it under a name no one opens (",new", ".~").
  void ExpectNoStrayFile(const std::string& where, bool crashed = false) {
    for (const auto& e : std::filesystem::directory_iterator(AnsiToUtf8(Dir.Path()))) {
      const std::string name = e.path().filename().string();
      if (name == "SOBES24010.dbf") continue;
      const bool unfinished = name.find(",new") != std::string::npos || name.find(".~") != std::string::npos;
      EXPECT_TRUE(crashed && unfinished) << where << ": " << name;
    }
  }

  TTempDirectory Dir;
  AnsiString Path = Dir.File("SOBES24010.dbf");
  std::string Base;
  int Points = 0;
};

TEST_F(FaultSweep, AFailureAtAnyCallLosesNothingAndCountsNothingUnacknowledged) {
  for (const TOperation& op : Operations()) {
    const std::vector<int> calls = CallsOf(op);
    int points = 0;
    for (std::size_t k = 0; k < std::size(kKinds); ++k) {
      if (kKinds[k] == foClose) continue;  // a close cannot fail
      for (int n = 0; n < calls[k]; ++n)
        for (int mode = 0; mode < 3; ++mode) {
          // 0: that call fails with "disk full"; 1: with an I/O error; 2: it and every later one
          // of its kind fail.
          const std::string where = std::string(op.Name) + " kind " + std::to_string(kKinds[k]) + " call " +
                                    std::to_string(n) + " mode " + std::to_string(mode);
          SCOPED_TRACE(where);
          Reset();
          ++points;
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
            fault.Times = mode == 2 ? -1 : 1;
            fault.Error = mode == 1 ? static_cast<DWORD>(ERROR_GEN_FAILURE) : 0u;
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
            const bool says = message.find(SysErrorMessage(error)) != AnsiString::npos ||
                              message == "Запись заблокирована другим пользователем."_a ||
                              (error == ERROR_ACCESS_DENIED && message.rfind("Недостаточно прав"_a, 0) == 0);
            EXPECT_TRUE(says) << message;
          }
          const TFileState st = ReadState(Path);
          ASSERT_FALSE(st.Damaged);
          const std::vector<TRec>& expected = acknowledged ? op.After : op.Before;
          if (mode < 2 || st.Counted.size() == expected.size()) {
            EXPECT_EQ(st.Counted, expected);
            EXPECT_EQ(st.Past, 1u) << "only the end byte after the counted records";
          } else {
            // Every write failing from the count on: the old header could not be put back, so the
            // record stays, counted but hidden, rather than be cut under it.
            auto hidden = op.After;
            hidden.back().Flag = '\x1a';
            EXPECT_EQ(st.Counted, hidden);
          }
          EXPECT_EQ(Shown(Path), Live(expected));
          EXPECT_EQ(WalkedToEndByte(Path), Live(expected));
          ExpectNoStrayFile(where);
        }
    }
    Points += points;
    std::printf("[ sweep ] %s: %d call points, %d runs with a fault\n", op.Name, points / 3, points);
    EXPECT_GT(points, 0);
  }
}

// A kill ends the process before the chosen call; a torn write (a power cut) puts half of the
// struck write on disk first. An edit rewrites its record with one write, which a torn write
// can leave half new: that needs a journal, which the format has no room for, so edits are swept
// with kills only.
TEST_F(FaultSweep, ACrashAtAnyCallLeavesTheRecordWholeOrAbsent) {
  const AnsiString peerScript = AnsiString(BR_SOURCE_DIR) + "/storage/tests/peer_read.py";
  const bool havePeer = FileExists("/usr/bin/python3") && FileExists(peerScript);
  for (const TOperation& op : Operations()) {
    const std::vector<int> calls = CallsOf(op);
    int points = 0;
    for (int torn = 0; torn < 2; ++torn) {
      if (torn && std::string(op.Name) == "edit") continue;
      for (std::size_t k = 0; k < std::size(kKinds); ++k)
        for (int n = 0; n < calls[k]; ++n) {
          if (torn && kKinds[k] != foWrite) continue;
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
          ASSERT_TRUE(code == 0 || code == TFaultyFileSystem::kCrashExitCode) << code;
          const TFileState st = ReadState(Path);
          ASSERT_FALSE(st.Damaged);
          const std::vector<std::string> shown = Shown(Path);
          if (code == 0) {
            EXPECT_EQ(st.Counted, op.After);
          } else {
            // The record is shown whole or not at all, and every other record as it was.
            EXPECT_TRUE(shown == Live(op.Before) || shown == Live(op.After));
            // The counted records are the ones before or the ones after (an appended record
            // counted but not yet shown has the end byte for its flag).
            std::vector<TRec> counted = st.Counted;
            if (counted.size() == op.Before.size() + 1 && counted.back().Flag == '\x1a') counted.back().Flag = ' ';
            EXPECT_TRUE(counted == op.Before || counted == op.After);
          }
          // Past the counted records: the end byte, or the appended record (or part of it) not
          // yet shown, starting with the end byte.
          EXPECT_GE(st.Past, 1u);
          EXPECT_EQ(st.PastFirst, '\x1a');
          EXPECT_EQ(WalkedToEndByte(Path), shown);
          ExpectNoStrayFile(where, code != 0);
          if (havePeer) {
            // dbfread, strict, reads the register and shows the same records.
            const std::string command = "/usr/bin/python3 " + peerScript + " '" + Path + "' 2>&1";
            FILE* pipe = popen(command.c_str(), "r");
            ASSERT_NE(pipe, nullptr);
            std::string out;
            char buf[4096];
            for (std::size_t got; (got = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, got);
            EXPECT_EQ(pclose(pipe), 0) << out;
            std::size_t lines = 0;
            for (char c : out) lines += c == '\n';
            EXPECT_EQ(lines, 1 + shown.size()) << out;
          }
        }
    }
    std::printf("[ sweep ] %s: %d call points ended by a crash\n", op.Name, points);
    EXPECT_GT(points, 0);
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
      for (int mode = 0; mode < 2; ++mode) {  // 0: the call fails; 1: the process ends there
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
          EXPECT_ANY_THROW(r.T->SaveToTable(copy));
        } else {
          ASSERT_GE(RunInFaultyChild([&](TFaultyFileSystem& faulty) {
                      TRegister r(Path);
                      r.T->Open();
                      faulty.AddFault(fault);
                      r.T->SaveToTable(copy);
                    }),
                    0);
        }
        const std::string now = Bytes(copy);
        EXPECT_TRUE(now == earlier || now == whole);
        EXPECT_EQ(Bytes(Path), Base);
        for (const auto& e : std::filesystem::directory_iterator(AnsiToUtf8(Dir.Path()))) {
          const std::string name = e.path().filename().string();
          if (name == "SOBES24010.dbf" || name == "copy.dbf") continue;
          EXPECT_TRUE(mode == 1 && name.find(",new") != std::string::npos) << name;
        }
      }
  std::printf("[ sweep ] save-copy: %d runs at every call point\n", points);
  EXPECT_GT(points, 0);
}

}  // namespace
