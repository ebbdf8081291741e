// What interrupted writers leave beside a register: killed conversions and packs leave their
// new files, which the next open removes; a file another running copy may still be writing
// stays; and a disk found full names what the program's own leftovers hold when they could not
// be removed.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

#include "framework/base/FileRefusal.h"
#include "framework/base/Format.h"
#include "framework/base/Leftovers.h"
#include "framework/base/Services.h"
#include "framework/base/tests/ChildProcess.h"
#include "framework/base/tests/AnyShare.h"
#include "storage/AddJournal.h"
#include "storage/tests/TableFixture.h"

using namespace storage_test;

// The tests of this file share one fixture, whose parameter is the kind of share that a test on a
// share runs through.
class Leftovers : public testing::TestWithParam<share_test::TShareKind> {};

namespace {

std::set<std::string> Listing(const AnsiString& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(AnsiToUtf8(folder)))
    names.insert(e.path().filename().string());
  return names;
}
std::set<std::string> Listing(const TTempDirectory& dir) { return Listing(dir.Path()); }

// A process id that no process has any more.
unsigned GonePid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  EXPECT_EQ(child_process::Wait(pid), child_process::EndedWith(0)) << "a process that ends at once";
  return unsigned(pid);
}

void Write(const AnsiString& path, std::size_t bytes, bool old = false) {
  ASSERT_TRUE(ReplaceFileContents(path, std::string(bytes, 'x')));
  if (old) {  // untouched for two days
    const std::time_t then = std::time(nullptr) - 2 * 24 * 60 * 60;
    struct timespec times[2] = {{then, 0}, {then, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, AnsiToUtf8(path).c_str(), times, 0), 0);
  }
}

std::string MakeOld(const AnsiString& path, int rows) {
  return MakeVersion2(path, [&](TRegister& old) {
    for (int i = 0; i < rows; ++i) old.Add("R" + std::to_string(i), "F", i);
  });
}

// Conversions and packs killed near their end leave their new files; the next open removes
// them all, and keeps what another running copy may still be writing: a file of a process of
// this computer that runs, a file an open holds, a fresh file of another computer; a file of
// another computer or of an older version that nobody touched for a day goes too. Files of
// another register whose name begins the same stay.
TEST_F(Leftovers, TheNextOpenRemovesWhatKilledWritersLeftAndNothingElse) {
  TTempDirectory dir;
  const AnsiString path = dir.File("SOBES24011.dbf");
  const std::string original = MakeOld(path, 300);
  int writes = 0;
  {
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    TRegister r(path);
    r.T->OnUserConvert = ConvertByText;
    r.T->Open();
    writes = faulty.Calls(foWrite);
  }
  DeleteFile(path + "_old");
  // Each killed conversion leaves its new file, nearly whole; the next conversion removes it
  // before it begins, so they never pile up.
  Int64 leftBytes = 0;
  for (int kill = 0; kill < 4; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    ASSERT_TRUE(ReplaceFileContents(path, original));
    ASSERT_EQ(RunInFaultyChild([&](TFaultyFileSystem& faulty) {
                TFaultyFileSystem::TFault fault;
                fault.Op = foWrite;
                fault.Skip = writes * 9 / 10;
                fault.Crash = true;
                faulty.AddFault(fault);
                TRegister r(path);
                r.T->OnUserConvert = ConvertByText;
                r.T->Open();
              }),
              TFaultyFileSystem::kCrashExitCode);
    const std::set<std::string> now = Listing(dir);
    EXPECT_LE(now.size(), 2u) << "the register and the last killed conversion's file: "
                              << testing::PrintToString(now);
    for (const std::string& name : now)
      if (name != "SOBES24011.dbf") leftBytes += FileSizeByName(dir.File(name));
  }
  EXPECT_GT(leftBytes, Int64(original.size()) * 3);
  // A pack killed before it put its new file in place.
  {
    TRegister r(path);
    r.T->SetVers(2);
    ASSERT_EQ(RunInFaultyChild([&](TFaultyFileSystem& faulty) {
                TFaultyFileSystem::TFault fault;
                fault.Op = foRename;
                fault.Crash = true;
                faulty.AddFault(fault);
                r.T->PackTable();
              }),
              TFaultyFileSystem::kCrashExitCode);
  }
  EXPECT_EQ(Listing(dir).size(), 2u) << "the register and the killed pack's file";

  // What must stay.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  const pid_t running = fork();
  if (running == 0) {
    char c;
    close(go[1]);
    _exit(read(go[0], &c, 1) < 0 ? 1 : 0);
  }
  close(go[0]);
  const std::string runningFile = "SOBES24011.dbf.~" + std::to_string(running) + "-1@" + ComputerName();
  const std::string heldFile = "SOBES24011.dbf.~" + std::to_string(GonePid()) + "-2@" + ComputerName();
  const std::string freshElsewhere = "SOBES24011.dbf.~77-1@elsewhere";
  const std::string otherRegister = "SOBES240112.dbf.~" + std::to_string(GonePid()) + "-1@" + ComputerName();
  const std::string keptArchive = "SOBES24011.~" + std::to_string(running) + "-4@" + ComputerName() + ".rar";
  for (const std::string& name : {runningFile, heldFile, freshElsewhere, otherRegister, keptArchive})
    Write(dir.File(name), 10);
  const THandle held = FileOpen(dir.File(heldFile), fmOpenRead | fmShareDenyNone);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // What must go besides.
  const std::string oldElsewhere = "SOBES24011.dbf.~77-2@elsewhere";
  const std::string olderVersions = "SOBES24011.dbf,new";
  const std::string goneBeforeExt =
      "SOBES24011.~" + std::to_string(GonePid()) + "-3@" + ComputerName() + ".dbf";
  Write(dir.File(oldElsewhere), 10, true);
  Write(dir.File(olderVersions), 10, true);
  Write(dir.File(goneBeforeExt), 10);

  {
    TRegister r(path);
    r.T->OnUserConvert = ConvertByText;
    r.T->Open();
    EXPECT_EQ(r.T->RecordCount(), 300);
  }
  EXPECT_EQ(Listing(dir), (std::set<std::string>{"SOBES24011.dbf", "SOBES24011.dbf_old", runningFile,
                                                 heldFile, freshElsewhere, otherRegister, keptArchive}));
  FileClose(held);
  ASSERT_EQ(write(go[1], "x", 1), 1);
  close(go[1]);
  EXPECT_EQ(child_process::Wait(running), child_process::EndedWith(0)) << "the running writer";
  std::printf("[ leftovers ] 4 killed conversions left %lld bytes, removed by the next one\n",
              static_cast<long long>(leftBytes));
}

// Beside a register lie files of the operator's whose names only resemble the program's working
// names: copies kept as "*.new", a numbered and a dated copy. However long untouched, no open,
// conversion, pack or copy of the register removes them: only the program's own leftovers go
// (its marked files, and the exact names older versions gave theirs), and nothing else in the
// folder changes.
TEST_F(Leftovers, FilesThatOnlyResembleWorkingNamesStayWhateverTheirAge) {
  TTempDirectory dir;
  const AnsiString path = dir.File("SOBES08011.dbf");
  const std::vector<std::string> operators = {
      "SOBES08011.new",     "SOBES08011.txt.new", "SOBES08011.~1.dbf",   "SOBES08011.~20080101.dbf",
      "SOBES08011.dbf.new", "SOBES08011.dbf.~1",  "SOBES08011.~1-2.dbf", "SOBES08011.dbf.~3-4@host.bak"};
  const std::string gone = std::to_string(GonePid());
  const std::vector<std::string> leftovers = {"SOBES08011.dbf.~" + gone + "-1@" + ComputerName(),
                                              "SOBES08011.~" + gone + "-2@" + ComputerName() + ".dbf",
                                              "SOBES08011.dbf,new", "SOBES08011.dbf.~" + gone + "-3"};
  const AnsiString other = dir.File("SOBES08099.dbf");
  {
    TRegister r(other);
    r.T->CreateTable();
    r.T->Open();
    r.Add("OTHER");
  }
  const auto check = [&](const char* what, const std::function<void()>& work) {
    SCOPED_TRACE(what);
    for (const std::string& name : operators) {
      ASSERT_TRUE(ReplaceFileContents(dir.File(name), "the operator's " + name));
      const std::time_t then = std::time(nullptr) - 2 * 24 * 60 * 60;
      struct timespec times[2] = {{then, 0}, {then, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, AnsiToUtf8(dir.File(name)).c_str(), times, 0), 0);
    }
    for (const std::string& name : leftovers) Write(dir.File(name), 10, true);
    std::set<std::string> expected = Listing(dir);
    for (const std::string& name : leftovers) expected.erase(name);
    work();
    std::set<std::string> now = Listing(dir);
    now.erase("SOBES08011.dbf_old");  // the conversion's copy of the register
    expected.erase("SOBES08011.dbf_old");
    EXPECT_EQ(now, expected);
    for (const std::string& name : operators) EXPECT_EQ(Bytes(dir.File(name)), "the operator's " + name);
  };
  MakeOld(path, 3);
  check("a conversion", [&] {
    TRegister r(path);
    r.T->OnUserConvert = ConvertByText;
    r.T->Open();
    EXPECT_EQ(r.T->FileVers(), 3);
  });
  check("an open", [&] {
    TRegister r(path);
    r.T->Open();
    EXPECT_EQ(r.Names(), (std::vector<std::string>{"R0", "R1", "R2"}));
  });
  check("a pack", [&] { TRegister(path).T->PackTable(); });
  check("a copy of another register under its name", [&] {
    TRegister r(other);
    r.T->Open();
    EXPECT_EQ(r.T->SaveToTable(path), 1);
  });
}

// The names the program makes for its working files (a file written beside its target, an
// export's archive with its extension last, an add's journal) are known as its own, so that no
// file dialog offers them; a register, the operator's copies and names that only resemble the
// working names are not.
TEST_F(Leftovers, TheProgramsOwnWorkingNamesAreKnownAsSuchAndNoOtherName) {
  const AnsiString reg = "/home/op/DB/SOBES08011.dbf";
  for (const AnsiString& own :
       {NameBeside(reg), NameBesideKeepingExt(reg), NameBesideKeepingExt("/OUT/SOBES08012.zip"),
        NameBeside(dbf::AddJournalTarget(reg)), NameBeside(NameBeside(reg)), AnsiString(reg + ".~open"),
        AnsiString(reg + ".~alone"), AnsiString(reg + ".~lock0-32"),
        AnsiString(reg + ".~lock0-32.~gone4711-2")})
    EXPECT_TRUE(IsProgramsOwnName(own)) << own;
  for (const char* theirs :
       {"SOBES08011.dbf", "index.dbf", "SOBES08011.new", "SOBES08011.~1.dbf", "SOBES08011.~20080101.dbf",
        "SOBES08011.dbf.~1", "SOBES08011.~1-2.dbf", "SOBES08011.dbf.~lock", "SOBES08011.dbf.~lock0-",
        "SOBES08011.~open.txt", "SOBES08011.dbf.~gone", "~open", ".~open", "SOBES08011.dbf.~alone.bak"})
    EXPECT_FALSE(IsProgramsOwnName(theirs)) << theirs;
}

// A write refused for lack of room removes the leftovers of gone writers (there is room again
// for the next try) and names those it could not remove, with what they hold.
TEST_F(Leftovers, AFullDiskSaysWhatTheProgramsLeftoversHold) {
  TTempDirectory dir;
  const AnsiString path = NewRegister(dir);
  const std::string gone = "SOBES24010.dbf.~" + std::to_string(GonePid()) + "-1@" + ComputerName();
  const std::string elsewhere = "SOBES24010.dbf.~77-1@elsewhere";
  Write(dir.File(gone), 4096);
  Write(dir.File(elsewhere), 3 * 1024 * 1024 / 2);
  TRegister r(path);
  r.T->Open();
  EXPECT_FALSE(FileExists(dir.File(gone))) << "the open removes a gone writer's file";
  Write(dir.File(gone), 4096);
  AnsiString message;
  {
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    faulty.FailOn(foWrite);
    try {
      r.Add("A");
    } catch (const Exception& e) {
      message = e.Message();
    }
  }
  if (r.T->State() != dsBrowse) r.T->Cancel();
  EXPECT_NE(message.find(RefusalWords(ERROR_DISK_FULL)), AnsiString::npos) << message;
  EXPECT_NE(message.find(dir.File(elsewhere) + " (1,5 МБ)"_a), AnsiString::npos) << message;
  EXPECT_EQ(message.find(gone), AnsiString::npos) << message;
  EXPECT_FALSE(FileExists(dir.File(gone)));
}

// An older version swapped a converted register in with two renames; a crash between them left
// the register only as "_old" and the new file beside it. The open gives the register its name
// back, says so, and converts it again.
TEST_F(Leftovers, AnOlderVersionsSwapThatACrashCutIsUndoneByTheOpen) {
  TTempDirectory dir;
  const AnsiString path = dir.File("SOBES24011.dbf");
  const std::string original = MakeOld(path, 3);
  {
    TRegister r(path);
    r.T->OnUserConvert = ConvertByText;
    r.T->Open();
  }
  const std::string converted = Bytes(path);
  ASSERT_EQ(std::rename(AnsiToUtf8(path + "_old").c_str(), AnsiToUtf8(path + ".~4000001-7").c_str()), 0);
  ASSERT_TRUE(ReplaceFileContents(path + ".~4000001-7", converted));
  ASSERT_TRUE(ReplaceFileContents(path + "_old", original));
  DeleteFile(path);
  TScriptedMessageBoxes boxes;
  TRegister r(path);
  r.T->OnUserConvert = ConvertByText;
  r.T->Open();
  EXPECT_EQ(r.T->FileVers(), 3);
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"R0", "R1", "R2"}));
  EXPECT_EQ(Bytes(path + "_old"), original);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_NE(boxes.Calls()[0].Text.find(path + "_old"), AnsiString::npos) << boxes.Calls()[0].Text;
  EXPECT_NE(boxes.Calls()[0].Text.find("прервано"_a), AnsiString::npos) << boxes.Calls()[0].Text;
}

}  // namespace

namespace {

// Another copy of the program cleaning the register's folder at the moment a working file is
// renamed into its place: a copy whose clock is days ahead, or that runs in another process
// namespace of this computer (a cloned office computer), cannot tell the working file's writer
// runs, and removes every working file of the register that no open holds. `Vanish` makes it a
// cleaner on another computer whose locks do not reach this one: it removes the working file
// whatever holds it. Each working file it sees must be fresh: a working file stamped with an
// old time before it has its name looks like a leftover to every cleaner.
class TRivalCleaner : public TPosixFileSystem {
 public:
  bool Vanish = false;
  int Removed = 0;
  std::vector<std::string> Stale;

 protected:
  bool RenameStep(const AnsiString& from, const AnsiString& to) override {
    const AnsiString dir = ExtractFilePath(from);
    std::vector<AnsiString> names;
    ListDirectory(dir, names);
    for (const AnsiString& name : names) {
      if (!IsWorkingFileOf(name, ExtractFileName(TemporaryTarget(from)))) continue;
      const AnsiString path = dir + name;
      TFileInfo info;
      if (PathInfo(path, info) && std::time(nullptr) - info.ModifiedSeconds > 60) Stale.push_back(name);
      if (!Vanish) {
        const THandle h = TPosixFileSystem::Open(path, fmOpenRead | fmShareDenyNone);
        const bool held = h == INVALID_HANDLE_VALUE || HeldByOthers(h);
        if (h != INVALID_HANDLE_VALUE) Close(h);
        if (held) continue;
      }
      if (std::remove(AnsiToUtf8(path).c_str()) == 0) ++Removed;
    }
    return TPosixFileSystem::RenameStep(from, to);
  }
};

}  // namespace

// A pack, a copy of a register under another's name, a register made anew over an old one, a
// conversion, a file copy and a whole-file save each keep their working file held until it has
// its name, and stamp it with no old time before: another copy's cleaner at that moment leaves
// it, and the operation is done.
TEST_F(Leftovers, AnotherCopysCleanerLeavesAWorkingFileAloneUntilItHasItsName) {
  TTempDirectory dir;
  const AnsiString path = dir.File("SOBES08011.dbf");
  const AnsiString other = dir.File("SOBES08012.dbf");
  const std::string original = MakeOld(path, 3);
  ASSERT_TRUE(ReplaceFileContents(other, original));
  TRivalCleaner cleaner;
  const auto check = [&](const char* what, const std::function<void()>& operation) {
    SCOPED_TRACE(what);
    cleaner.Removed = 0;
    cleaner.Stale.clear();
    TScopedFileSystem scope(cleaner);
    try {
      operation();
    } catch (const Exception& e) {
      ADD_FAILURE() << AnsiToUtf8(e.Message());
    }
    EXPECT_EQ(cleaner.Removed, 0);
    EXPECT_EQ(cleaner.Stale, std::vector<std::string>{}) << "a working file stamped with an old time";
  };
  check("a conversion", [&] {
    TRegister r(path);
    r.T->OnUserConvert = ConvertByText;
    r.T->Open();
    EXPECT_EQ(r.T->FileVers(), 3);
    r.T->Delete();
  });
  check("a pack", [&] { TRegister(path).T->PackTable(); });
  {
    TRegister r(path);
    r.T->Open();
    EXPECT_EQ(r.Names(), (std::vector<std::string>{"R1", "R2"}));
  }
  // The copies keep the source's last-write time, given once they have their names.
  const std::time_t then = std::time(nullptr) - 3 * 24 * 60 * 60;
  struct timespec times[2] = {{then, 0}, {then, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, AnsiToUtf8(path).c_str(), times, 0), 0);
  check("a copy of a register under another's name", [&] {
    TRegister r(path);
    r.T->Open();
    EXPECT_EQ(r.T->SaveToTable(other), 2);
  });
  check("a file copy", [&] { EXPECT_TRUE(CopyFile(path, dir.File("copy.dbf"), false)); });
  EXPECT_EQ(Bytes(dir.File("copy.dbf")), Bytes(path));
  TFileInfo copied;
  ASSERT_TRUE(FileSystem().PathInfo(dir.File("copy.dbf"), copied));
  EXPECT_EQ(copied.ModifiedSeconds, then);
  check("a whole-file save", [&] { EXPECT_TRUE(ReplaceFileContents(dir.File("copy.dbf"), "saved")); });
  EXPECT_EQ(Bytes(dir.File("copy.dbf")), "saved");
  check("a register made anew over an old one", [&] { TRegister(other).T->CreateTable(); });
  TRegister made(other);
  made.T->Open();
  EXPECT_EQ(made.T->RecordCount(), 0);
}

// A working file that a cleaner whose locks do not reach this computer removed before it took
// its name: the operation fails saying so, not that the register is missing, and the register
// stays as it was.
TEST_F(Leftovers, AWorkingFileRemovedBeforeItsRenameIsNotCalledAMissingRegister) {
  TTempDirectory dir;
  const AnsiString path = dir.File("SOBES08011.dbf");
  const std::string original = MakeOld(path, 3);
  {
    TRegister r(path);
    r.T->OnUserConvert = ConvertByText;
    r.T->Open();
    r.T->Delete();
  }
  DeleteFile(path + "_old");
  const std::string before = Bytes(path);
  TRivalCleaner cleaner;
  cleaner.Vanish = true;
  AnsiString message;
  {
    TScopedFileSystem scope(cleaner);
    try {
      TRegister(path).T->PackTable();
    } catch (const Exception& e) {
      message = e.Message();
    }
  }
  EXPECT_EQ(cleaner.Removed, 1);
  EXPECT_EQ(message.find(FileRefusal(path, ERROR_FILE_NOT_FOUND)), AnsiString::npos) << AnsiToUtf8(message);
  EXPECT_NE(message.find(FileRefusal(path, ERROR_FILE_INVALID)), AnsiString::npos) << AnsiToUtf8(message);
  EXPECT_NE(message.find("оставлен как был"_a), AnsiString::npos) << AnsiToUtf8(message);
  EXPECT_EQ(Bytes(path), before);
}

// A register on a share whose server refuses to rename or replace a file that is open (Samba
// keeps that rule of Windows), mounted through smbnetfs on two workstations: while the other
// workstation holds the register, a pack is refused as on one computer, as a table open
// elsewhere, and leaves it as it was; with nobody else on it, a pack works, and the server's own
// folder holds the packed register and nothing beside it.
TEST_P(Leftovers, APackOnAShareThatRenamesNoOpenFileWorksWithNobodyElseOnIt) {
  share_test::TAnyShare share(GetParam(), 2);
  BR_SHARE_UP_OR_SKIP(share);
  const AnsiString path = share.Folder(0) + "SOBES08011.dbf";
  {
    TRegister r(path);
    r.T->CreateTable();
    r.T->Open();
    for (const char* name : {"R0", "R1", "R2"}) r.Add(name);
    r.T->First();
    r.T->Delete();
  }
  const std::string before = Bytes(share.Served() + "SOBES08011.dbf");
  {
    TRegister other(share.Folder(1) + "SOBES08011.dbf");
    other.T->Open();
    AnsiString message;
    try {
      TRegister(path).T->PackTable();
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message,
              Format("Таблица %s открыта в другом окне или другой программой: закройте её там и повторите упаковку."_a, path))
        << AnsiToUtf8(message);
    EXPECT_EQ(Bytes(share.Served() + "SOBES08011.dbf"), before);
  }
  try {
    TRegister(path).T->PackTable();
  } catch (const Exception& e) {
    ADD_FAILURE() << AnsiToUtf8(e.Message());
  }
  TRegister r(path);
  r.T->Open();
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"R1", "R2"}));
  r.T->Close();
  EXPECT_EQ(Listing(share.Served()), std::set<std::string>{"SOBES08011.dbf"});
  EXPECT_EQ(CountOf(Bytes(share.Served() + "SOBES08011.dbf")), 2u);
}

// The same share: a conversion of a register of the older version, through the first
// workstation. While the other workstation holds the register, the conversion is refused as on
// one computer, as a table open elsewhere, and leaves the register as it was; with
// nobody else on it, the register is converted, and the server's folder holds the converted
// register and the original as "_old".
TEST_P(Leftovers, AConversionOnAShareThatRenamesNoOpenFileWorksWithNobodyElseOnIt) {
  share_test::TAnyShare share(GetParam(), 2);
  BR_SHARE_UP_OR_SKIP(share);
  const AnsiString path = share.Folder(0) + "SOBES08011.dbf";
  const AnsiString served = share.Served() + "SOBES08011.dbf";
  const std::string original = MakeOld(path, 3);
  const auto listing = [&] { return Listing(share.Served()); };
  {
    TRegister other(share.Folder(1) + "SOBES08011.dbf");
    other.T->SetVers(2);
    other.T->Open();
    AnsiString message;
    try {
      TRegister r(path);
      r.T->OnUserConvert = ConvertByText;
      r.T->Open();
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, Format("Таблицу %s нужно преобразовать из версии 2 в версию 3, но она открыта в другом окне "
                              "или другой программой. Закройте её там и откройте снова."_a,
                              path))
        << AnsiToUtf8(message);
    EXPECT_EQ(Bytes(served), original);
    // Beside it only the other workstation's mark of its open.
    EXPECT_EQ(listing(), (std::set<std::string>{"SOBES08011.dbf", "SOBES08011.dbf.~open"}));
  }
  try {
    TRegister r(path);
    r.T->OnUserConvert = ConvertByText;
    r.T->Open();
    EXPECT_EQ(r.T->FileVers(), 3);
    EXPECT_EQ(r.Names(), (std::vector<std::string>{"R0", "R1", "R2"}));
  } catch (const Exception& e) {
    ADD_FAILURE() << AnsiToUtf8(e.Message());
  }
  EXPECT_EQ(listing(), (std::set<std::string>{"SOBES08011.dbf", "SOBES08011.dbf_old"}));
  EXPECT_EQ(Bytes(served + "_old"), original);
  const std::string converted = Bytes(served);
  ASSERT_GT(converted.size(), 14u);
  EXPECT_EQ(converted[14], 3);
  EXPECT_EQ(CountOf(converted), 3u);
}

// The same share: a new month made over an existing one, through the first workstation. While
// the other workstation holds the register, it is refused as a file another user holds (not as
// a file that exists) and the register stays as it was; with nobody else on it, the new empty
// register takes the name, and nothing is left beside it.
TEST_P(Leftovers, ANewMonthOverAnExistingOneOnAShareThatReplacesNoOpenFileWorksWithNobodyElseOnIt) {
  share_test::TAnyShare share(GetParam(), 2);
  BR_SHARE_UP_OR_SKIP(share);
  const AnsiString path = share.Folder(0) + "SOBES08011.dbf";
  const AnsiString served = share.Served() + "SOBES08011.dbf";
  {
    TRegister r(path);
    r.T->CreateTable();
    r.T->Open();
    for (const char* name : {"R0", "R1"}) r.Add(name);
  }
  const std::string before = Bytes(served);
  const auto listing = [&] { return Listing(share.Served()); };
  {
    TRegister other(share.Folder(1) + "SOBES08011.dbf");
    other.T->Open();
    AnsiString message;
    try {
      TRegister(path).T->CreateTable();
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, FileRefusal(path, ERROR_SHARING_VIOLATION) + "\n" +
                           Format("Файл '%s' оставлен как был."_a, path))
        << AnsiToUtf8(message);
    EXPECT_EQ(Bytes(served), before);
    EXPECT_EQ(listing(), (std::set<std::string>{"SOBES08011.dbf", "SOBES08011.dbf.~open"}));
  }
  try {
    TRegister(path).T->CreateTable();
  } catch (const Exception& e) {
    ADD_FAILURE() << AnsiToUtf8(e.Message());
  }
  EXPECT_EQ(CountOf(Bytes(served)), 0u);
  EXPECT_EQ(listing(), std::set<std::string>{"SOBES08011.dbf"});
}

namespace {

// The program's file calls, with the other workstation trying to open the register (through its
// own mount) at every step that gives the new file the register's name: at that moment an open
// that got in, wrote and closed again would lose its write to the file that replaces the register.
class TKnockAtTheSwap : public TPosixFileSystem {
 public:
  TKnockAtTheSwap(AnsiString target, AnsiString other) : FTarget(std::move(target)), FOther(std::move(other)) {}
  std::vector<bool> GotIn;  // per step: whether the other workstation's open got in

 protected:
  bool RenameStep(const AnsiString& from, const AnsiString& to) override {
    if (to == FTarget) {
      const THandle h = TPosixFileSystem::Open(FOther, fmOpenReadWrite | fmShareDenyNone);
      GotIn.push_back(h != INVALID_HANDLE_VALUE);
      if (h != INVALID_HANDLE_VALUE) TPosixFileSystem::Close(h);
    }
    return TPosixFileSystem::RenameStep(from, to);
  }

 private:
  AnsiString FTarget, FOther;
};

}  // namespace

// A pack and a conversion on a share that renames no open file let the register go for the
// moment their new file takes its name: the other workstations stay out all the same, and the
// operation works.
TEST_P(Leftovers, NoOtherWorkstationGetsInWhileAPackedOrConvertedRegisterTakesItsName) {
  share_test::TAnyShare share(GetParam(), 2);
  BR_SHARE_UP_OR_SKIP(share);
  const AnsiString path = share.Folder(0) + "SOBES08011.dbf";
  const std::string original = MakeOld(path, 3);
  TKnockAtTheSwap knock(path, share.Folder(1) + "SOBES08011.dbf");
  {
    TScopedFileSystem scope(knock);
    TRegister r(path);
    r.T->OnUserConvert = ConvertByText;
    r.T->Open();
    EXPECT_EQ(r.T->FileVers(), 3);
    r.T->First();
    r.T->Delete();
    r.T->Close();
    r.T->PackTable();
    r.T->Open();
    EXPECT_EQ(r.Names(), (std::vector<std::string>{"R1", "R2"}));
  }
  ASSERT_GE(knock.GotIn.size(), 2u);
  EXPECT_EQ(knock.GotIn, std::vector<bool>(knock.GotIn.size(), false));
}

// A month's register made anew over its file on the same share holds it alone from before its old
// contents are copied aside: the other workstation stays out when the new register takes the name
// (an open that got in then, posted and closed would have its record in neither), the copy holds
// the old records, and the register is empty, with nothing but the copy left beside it.
TEST_P(Leftovers, NoOtherWorkstationGetsInWhileAMonthMadeAnewTakesItsName) {
  share_test::TAnyShare share(GetParam(), 2);
  BR_SHARE_UP_OR_SKIP(share);
  const AnsiString path = share.Folder(0) + "SOBES08011.dbf";
  const AnsiString backup = share.Folder(0) + "SOBES08011.$$$";
  {
    TRegister r(path);
    r.T->CreateTable();
    r.T->Open();
    for (const char* name : {"R0", "R1", "R2"}) r.Add(name);
  }
  const std::string before = Bytes(share.Served() + "SOBES08011.dbf");
  TKnockAtTheSwap knock(path, share.Folder(1) + "SOBES08011.dbf");
  {
    TScopedFileSystem scope(knock);
    dbf::TRemaking anew;
    ASSERT_TRUE(anew.Hold(path));
    anew.KeepCopy(backup);
    TRegister(path).T->CreateTable("", &anew);
    EXPECT_TRUE(anew.Replaced());
    EXPECT_FALSE(anew.Holding());
  }
  ASSERT_GE(knock.GotIn.size(), 1u);
  EXPECT_EQ(knock.GotIn, std::vector<bool>(knock.GotIn.size(), false));
  EXPECT_EQ(Bytes(share.Served() + "SOBES08011.$$$"), before);
  EXPECT_EQ(CountOf(Bytes(share.Served() + "SOBES08011.dbf")), 0u);
  EXPECT_TRUE(DeleteFile(backup));
  EXPECT_EQ(share_test::LeftOnceSettled(share.Share(), path, "SOBES08011.dbf"),
            std::vector<AnsiString>{"SOBES08011.dbf"});
}

INSTANTIATE_TEST_SUITE_P(, Leftovers, share_test::EveryShare(), share_test::ShareTestName);
