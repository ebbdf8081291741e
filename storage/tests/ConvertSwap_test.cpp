// The version conversion of a register as an office meets it: a register shared through its
// group, a file system that refuses second names (hard links), a share that replaces no open
// file, and a crash at every step of putting the converted file in the register's place.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "framework/base/FileRefusal.h"
#include "framework/base/Leftovers.h"
#include "framework/base/tests/ChildProcess.h"
#include "framework/base/tests/SweepPlan.h"
#include "storage/tests/PeerWitness.h"
#include "storage/tests/TableFixture.h"

using namespace storage_test;

namespace {

// A version-2 register of `rows` rows; its bytes.
std::string MakeOld(const AnsiString& path, int rows) {
  return MakeVersion2(path, [&](TRegister& old) {
    for (int i = 0; i < rows; ++i) old.Add("R" + std::to_string(i), "F", i, 1 + i % 2);
  });
}

struct stat StatOf(const AnsiString& path) {
  struct stat st {};
  EXPECT_EQ(stat(AnsiToUtf8(path).c_str(), &st), 0) << path;
  return st;
}

// Another operator: a child process that takes another user's id, keeping only `group` among
// its groups, and appends a record to the register. Its exit code: 0 when the record was stored,
// 2 when the register refused it, 3 when the ids could not be taken.
int SecondOperatorAppends(const AnsiString& path, gid_t group) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const gid_t groups[] = {group};
    if (setgroups(1, groups) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    try {
      TRegister r(path);
      r.T->Open();
      r.Add("SECOND", "OPERATOR");
    } catch (...) {
      _exit(2);
    }
    _exit(0);
  }
  return child_process::Wait(pid).ExitCode();
}

// A register of mode 0664 belonging to another group, shared by the operators of that group:
// once converted it keeps its mode and group (its owner too), and an operator of the group who
// is not its owner writes to it.
TEST(ConvertShared, TheConvertedRegisterKeepsModeOwnerAndGroupAndTheGroupWritesIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the register is given to another owner and group";
  TTempDirectory dir;
  ASSERT_EQ(chmod(AnsiToUtf8(dir.Path()).c_str(), 0755), 0);
  const AnsiString path = dir.File("SOBES24011.dbf");
  MakeOld(path, 3);
  constexpr uid_t kOwner = 4321;
  constexpr gid_t kGroup = 4322;
  ASSERT_EQ(chown(AnsiToUtf8(path).c_str(), kOwner, kGroup), 0);
  ASSERT_EQ(chmod(AnsiToUtf8(path).c_str(), 0664), 0);
  {
    TRegister r(path);
    r.T->OnUserConvert = ConvertByText;
    r.T->Open();
    ASSERT_EQ(r.T->FileVers(), 3);
  }
  for (const AnsiString& file : {path, path + "_old"}) {
    const struct stat st = StatOf(file);
    EXPECT_EQ(st.st_mode & 07777, 0664u) << file;
    EXPECT_EQ(st.st_uid, kOwner) << file;
    EXPECT_EQ(st.st_gid, kGroup) << file;
  }
  EXPECT_EQ(SecondOperatorAppends(path, kGroup), 0) << "an operator of the group is refused the register";
  TRegister r(path);
  r.T->Open();
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"R0", "R1", "R2", "SECOND"}));
}

// The conversion of a small register with a failure at every file call it makes (once, or every
// call of that kind from there on) and a kill before every call, on a file system with second
// names and on one that refuses them (as FAT and many network shares do). Afterwards the
// register's name is never empty: it holds the original, or the register converted whole with
// the original in "_old"; a failure says why and says truly where the register is; and the next
// open converts what is left to convert or opens the converted register, with no one's help,
// and dbfread and dbfdump read what it shows.
class ConvertSwap : private sweep_plan::TFilesInMemory, public ::testing::Test {
 protected:
  static constexpr int kRows = 5;

  void SetUp() override {
    Original = MakeOld(Path, kRows);
    for (int i = 0; i < kRows; ++i) Converted.push_back("R" + std::to_string(i) + " F");
  }

  // The register, and the "_old" an earlier conversion left, which this one replaces.
  void Reset() {
    for (const auto& e : std::filesystem::directory_iterator(AnsiToUtf8(Dir.Path())))
      std::filesystem::remove_all(e.path());
    ASSERT_TRUE(ReplaceFileContents(Path, Original));
    ASSERT_TRUE(ReplaceFileContents(Path + "_old", "an earlier conversion's"));
  }

  // A file system without second names, from the first call on.
  static void RefuseLinks(TFaultyFileSystem& faulty) {
    TFaultyFileSystem::TFault fault;
    fault.Op = foLink;
    fault.Error = ERROR_NOT_SUPPORTED;
    faulty.AddFault(fault);
  }

  void OpenConverting() {
    TRegister r(Path);
    r.T->OnUserConvert = ConvertByText;
    r.T->Open();
  }

  // How many calls of each kind a whole conversion makes.
  std::vector<int> CallsOf(bool links) {
    Reset();
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    if (!links) RefuseLinks(faulty);
    OpenConverting();
    std::vector<int> calls;
    for (int k = 0; k < kFileOpCount; ++k) calls.push_back(faulty.Calls(TFileOp(k)));
    EXPECT_EQ(Bytes(Path + "_old"), Original);
    return calls;
  }

  // The register opened the way the windows open it; its live records ("LNAME FNAME").
  std::vector<std::string> OpenedAgain(const std::string& where) {
    std::vector<std::string> shown;
    try {
      TRegister r(Path);
      r.T->OnUserConvert = ConvertByText;
      r.T->Open();
      EXPECT_EQ(r.T->FileVers(), 3) << where;
      for (r.T->First(); !r.T->Eof(); r.T->Next())
        shown.push_back(r.F("LNAME")->AsString() + " " + r.F("FNAME")->AsString());
    } catch (const Exception& e) {
      ADD_FAILURE() << where << ": the next open failed: " << e.Message();
    }
    return shown;
  }

  TTempDirectory Dir;
  TTempDirectory PeerDir{"peers"};
  AnsiString Path = Dir.File("SOBES24011.dbf");
  std::string Original;
  std::vector<std::string> Converted;
  peer_witness::TPeerWitness Witness{PeerDir.Path(), {"LNAME", "FNAME"}};
};

TEST_F(ConvertSwap, AFailureOrAKillAtAnyCallLeavesTheRegisterUnderItsNameAndTheNextOpenGoesOn) {
  for (const bool links : {true, false}) {
    const std::vector<int> calls = CallsOf(links);
    int runs = 0, converted = 0;
    for (int k = 0; k < kFileOpCount; ++k)
      for (int n = 0; n < calls[std::size_t(k)]; ++n)
        for (int mode = 0; mode < 3 && sweep_plan::Visits(n, calls[std::size_t(k)]); ++mode) {
          // 0: the call fails once; 1: it and every later call of its kind; 2: a kill before it.
          const TFileOp op = TFileOp(k);
          if (mode < 2 && op == foClose) continue;  // a close cannot fail
          const std::string where = std::string(links ? "links" : "no links") + " kind " + std::to_string(k) +
                                    " call " + std::to_string(n) + " mode " + std::to_string(mode);
          SCOPED_TRACE(where);
          Reset();
          ++runs;
          TFaultyFileSystem::TFault fault;
          fault.Op = op;
          fault.Skip = n;
          fault.Times = mode == 1 ? -1 : 1;
          fault.Crash = mode == 2;
          fault.PartialWrite = false;
          bool failed = false, notConverted = false;
          AnsiString message;
          if (mode == 2) {
            ASSERT_EQ(RunInFaultyChild([&](TFaultyFileSystem& faulty) {
                        faulty.AddFault(fault);  // first: it strikes before the refused links
                        if (!links) RefuseLinks(faulty);
                        OpenConverting();
                      }),
                      TFaultyFileSystem::kCrashExitCode);
          } else {
            TFaultyFileSystem faulty;
            TScopedFileSystem scope(faulty);
            faulty.AddFault(fault);
            if (!links) RefuseLinks(faulty);
            try {
              OpenConverting();
            } catch (const EDBFNotConverted& e) {
              failed = notConverted = true;
              message = e.Message();
            } catch (const Exception& e) {
              failed = true;
              message = e.Message();
            }
          }
          // The register's name is never empty, and it is the original or the register
          // converted whole.
          if (!FileExists(Path)) {
            ADD_FAILURE() << "the register's name is empty";
            continue;
          }
          const std::string now = Bytes(Path);
          if (now.size() > 14 && now[14] == 3) {
            ++converted;
            EXPECT_EQ(Bytes(Path + "_old"), Original);
          } else {
            EXPECT_EQ(now, Original);
            EXPECT_TRUE(failed || mode == 2) << "a conversion that was not made reported none";
          }
          if (failed) {
            // The cause is named, and a register left as it was is said to be.
            const DWORD error = op == foWrite ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
            EXPECT_TRUE(message.find(RefusalWords(error)) != AnsiString::npos ||
                        message.find("Недостаточно прав"_a) != AnsiString::npos)
                << message;
            if (notConverted) {
              EXPECT_NE(message.find("оставлен"_a), AnsiString::npos) << message;
            }
            if (message.find("оставлен"_a) != AnsiString::npos) {
              EXPECT_EQ(now, Original) << "said to be left as it was: " << message;
            }
          }
          const std::vector<std::string> shown = OpenedAgain(where);
          EXPECT_EQ(shown, Converted);
          EXPECT_EQ(Bytes(Path + "_old"), Original);
          Witness.Expect(Path, shown, where);
          // What a killed conversion left, the next open removed; a failure leaves nothing but
          // what it could not remove itself.
          for (const auto& e : std::filesystem::directory_iterator(AnsiToUtf8(Dir.Path()))) {
            const std::string name = e.path().filename().string();
            if (name == "SOBES24011.dbf" || name == "SOBES24011.dbf_old") continue;
            EXPECT_TRUE(mode < 2 && op == foDelete && WriterOf(name).Process == unsigned(getpid())) << name;
          }
        }
    const std::size_t files = Witness.Pending();
    const int disagreed = Witness.Check();
    std::printf(
        "[ convert ] %s: %d runs with a fault, %d left the register converted; dbfread and dbfdump "
        "disagreed on %d of %zu files\n",
        links ? "with second names" : "without second names", runs, converted, disagreed, files);
    // The conversion opens the old file, reads its five records, creates the new file, writes its
    // header, then the records with one write and the header counting them, flushes it, and puts
    // it in place: a second name for the old file or a copy of it, then a rename: 164 points with
    // a second name, 195 with a copy.
    sweep_plan::ExpectRan(runs, links ? 164 : 195,
                          links ? "a conversion with second names" : "a conversion without second names");
  }
}

// A file system that, as an SMB server does (Samba keeps that rule of Windows), renames no file
// that is open and replaces none, and has no second names.
class TReplacesNoOpenFile : public TFaultyFileSystem {
 public:
  // After the faults a test adds, which strike first.
  void RefuseLinks() {
    TFault fault;
    fault.Op = foLink;
    fault.Error = ERROR_NOT_SUPPORTED;
    AddFault(fault);
  }

 protected:
  bool RenameStep(const AnsiString& from, const AnsiString& to) override {
    if (Held(from) || Held(to)) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return false;
    }
    return TFaultyFileSystem::RenameStep(from, to);
  }

 private:
  // Whether any open holds the file at `path` (asked past the faults and the counts).
  bool Held(const AnsiString& path) {
    const THandle h = TPosixFileSystem::Open(path, fmOpenRead | fmShareDenyNone);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
    const bool held = TPosixFileSystem::HeldByOthers(h);
    TPosixFileSystem::Close(h);
    return held;
  }
};

// The conversion on such a file system, which lets the register go for the swap once it is
// copied to "_old", with a failure at every file call it makes (once, or every call of that kind
// from there on) and a kill before every call: the register's name holds the original or the
// register converted whole (with the original in "_old"); a failure says why, and a register
// said to be left as it was is; and the next open converts what is left to convert or opens the
// converted register.
TEST(ConvertOnAShare, AFailureOrAKillAtAnyCallLeavesTheRegisterUnderItsNameAndTheNextOpenGoesOn) {
  TTempDirectory dir;
  const AnsiString path = dir.File("SOBES24011.dbf");
  const std::string original = MakeOld(path, 5);
  const std::vector<std::string> converted{"R0", "R1", "R2", "R3", "R4"};
  const auto reset = [&] {
    for (const auto& e : std::filesystem::directory_iterator(AnsiToUtf8(dir.Path())))
      std::filesystem::remove_all(e.path());
    ASSERT_TRUE(ReplaceFileContents(path, original));
    ASSERT_TRUE(ReplaceFileContents(path + "_old", "an earlier conversion's"));
  };
  const auto convert = [&] {
    TRegister r(path);
    r.T->OnUserConvert = ConvertByText;
    r.T->Open();
  };
  // The register opened as the windows open it, on the same file system: its rows.
  const auto opened = [&](const std::string& where) {
    std::vector<std::string> names;
    TReplacesNoOpenFile share;
    share.RefuseLinks();
    TScopedFileSystem scope(share);
    try {
      TRegister r(path);
      r.T->OnUserConvert = ConvertByText;
      r.T->Open();
      EXPECT_EQ(r.T->FileVers(), 3) << where;
      names = r.Names();
    } catch (const Exception& e) {
      ADD_FAILURE() << where << ": the next open failed: " << AnsiToUtf8(e.Message());
    }
    return names;
  };
  reset();
  std::vector<int> calls;
  {
    TReplacesNoOpenFile share;
    share.RefuseLinks();
    {
      TScopedFileSystem scope(share);
      convert();
    }
    for (int k = 0; k < kFileOpCount; ++k) calls.push_back(share.Calls(TFileOp(k)));
  }
  EXPECT_EQ(Bytes(path + "_old"), original);
  EXPECT_EQ(opened("without a fault"), converted);
  int runs = 0, done = 0;
  for (int k = 0; k < kFileOpCount; ++k)
    for (int n = 0; n < calls[std::size_t(k)]; ++n)
      for (int mode = 0; mode < 3 && sweep_plan::Visits(n, calls[std::size_t(k)]); ++mode) {
        // 0: the call fails once; 1: it and every later call of its kind; 2: a kill before it.
        if (mode < 2 && TFileOp(k) == foClose) continue;  // a close cannot fail
        const std::string where =
            "kind " + std::to_string(k) + " call " + std::to_string(n) + " mode " + std::to_string(mode);
        SCOPED_TRACE(where);
        reset();
        ++runs;
        TFaultyFileSystem::TFault fault;
        fault.Op = TFileOp(k);
        fault.Skip = n;
        fault.Times = mode == 1 ? -1 : 1;
        fault.Crash = mode == 2;
        fault.PartialWrite = false;
        AnsiString message;
        bool failed = false;
        if (mode == 2) {
          std::fflush(nullptr);
          const pid_t pid = fork();
          ASSERT_GE(pid, 0);
          if (pid == 0) {
            TReplacesNoOpenFile share;
            share.AddFault(fault);  // first: it strikes before the refused links
            share.RefuseLinks();
            SetFileSystem(&share);
            try {
              convert();
            } catch (...) {
              _exit(1);
            }
            _exit(0);
          }
          EXPECT_EQ(child_process::Wait(pid).ExitCode(), TFaultyFileSystem::kCrashExitCode);
        } else {
          TReplacesNoOpenFile share;
          share.AddFault(fault);
          share.RefuseLinks();
          TScopedFileSystem scope(share);
          try {
            convert();
          } catch (const Exception& e) {
            failed = true;
            message = e.Message();
          }
        }
        if (!FileExists(path)) {
          ADD_FAILURE() << "the register's name is empty";
          continue;
        }
        const std::string now = Bytes(path);
        if (now.size() > 14 && now[14] == 3) {
          ++done;
          EXPECT_EQ(Bytes(path + "_old"), original);
        } else {
          EXPECT_EQ(now, original);
          EXPECT_TRUE(failed || mode == 2) << "a conversion that was not made reported none";
        }
        if (failed) {
          const DWORD error = k == foWrite ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
          EXPECT_TRUE(message.find(RefusalWords(error)) != AnsiString::npos ||
                      message.find("Недостаточно прав"_a) != AnsiString::npos)
              << AnsiToUtf8(message);
          if (message.find("оставлен"_a) != AnsiString::npos) {
            EXPECT_EQ(now, original) << "said to be left as it was: " << AnsiToUtf8(message);
          }
        }
        EXPECT_EQ(opened(where), converted);
        EXPECT_EQ(Bytes(path + "_old"), original);
      }
  std::printf("[ convert on a share ] %d runs with a fault, %d left the register converted\n", runs, done);
  // As above (the records written with one write, then the header counting them), the register
  // copied to "_old" while held, then let go for the rename: 245 points.
  sweep_plan::ExpectRan(runs, 245, "a conversion on a share that replaces no open file");
}

}  // namespace
