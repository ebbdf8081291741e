// A register window after an operation the disk or the network share failed part way: once the
// file answers again, «Перечитать данные» gives back the rows and every command on them; the
// window never shows rows while every command stays greyed.
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "framework/base/tests/ErrorText.h"
#include "framework/base/tests/AnyShare.h"
#include "registers/uMain.h"
#include "registers/window_tests/WindowFixture.h"

using namespace win_test;

namespace {

// Its parameter is the kind of share that a test on a real share runs through.
class AfterFailureTest : public WindowTest, public testing::WithParamInterface<share_test::TShareKind> {
 public:
  AfterFailureTest() {
    ForceDirectories(Program.Path("OUT"));
    // No archiver on the PATH: the export copies its file under the chosen name.
    if (const char* p = std::getenv("PATH")) FOldPath = p;
    setenv("PATH", AnsiToUtf8(PathDir.Path()).c_str(), 1);
  }
  ~AfterFailureTest() override { setenv("PATH", FOldPath.c_str(), 1); }

  // What the main window's commands would be given for the window.
  static TFrameSnapshot SnapshotOf(TCustFrame* w) {
    TFrameSnapshot s;
    s.HasFrame = true;
    s.GridShown = w->GridShown();
    s.Open = w->IsOpen();
    s.Editing = w->IsEditing();
    s.Empty = w->IsRegisterEmpty();
    return s;
  }

  void ExpectUsable(TCustFrame* w, const std::vector<AnsiString>& rows) {
    EXPECT_TRUE(w->IsOpen());
    EXPECT_FALSE(w->dbMain->ControlsDisabled());
    EXPECT_EQ(w->dbMain->RecordCount(), int(rows.size()));
    EXPECT_EQ(Column(w->dbMain, "LNAME"), rows);
    const TFrameSnapshot s = SnapshotOf(w);
    using A = TMainAction;
    for (A a : {A::Print, A::Export, A::Del, A::Card, A::LogCtrl, A::Refresh, A::Ins})
      EXPECT_TRUE(MainActionEnabled(a, s)) << "command " << int(a) << " greyed";
  }

  int Export(TCustFrame* w, const char* chosen, AnsiString& message) {
    AnswerExport(1);
    Files.Choose({Program.Path(AnsiString("OUT/") + chosen)});
    message = ErrorText([&] { w->ExportToDiskette(); });
    uitest::FreeModalTimers();
    return w->ExportCount();
  }

  // The allowance window on five rows of both register numbers, "SOBES08030.dbf".
  TFrmT1* OpenFiveRows() {
    return OpenAllowance(MakeAllowance(
        "SOBES08030.dbf", {{"Сидорова", 1}, {"Антонова", 2}, {"Петрова", 1}, {"Борисова", 2}, {"Васильева", 1}}));
  }
  // Runs `operation` (its error text returned) with the register "DB/<file>" failing at each
  // read, seek and size look-up in turn (`most` of each at most), until a run meets no failure,
  // which must say no error; `then(message)` after each run that met one. Returns how many did.
  static int SweepReads(TFaultyFileSystem& faulty, const char* file, int most,
                        const std::function<AnsiString()>& operation,
                        const std::function<void(const AnsiString&)>& then) {
    int failed = 0;
    for (TFileOp op : {foRead, foSeek, foInfo}) {
      for (int skip = 0; skip < most; ++skip) {
        SCOPED_TRACE(testing::Message() << "op " << op << " after " << skip);
        faulty.ClearFaults();
        TFaultyFileSystem::TFault fault;
        fault.Op = op;
        fault.PathPart = AnsiString("DB/") + file;
        fault.Skip = skip;
        fault.Error = ERROR_GEN_FAILURE;
        faulty.AddFault(fault);
        const int before = faulty.Failures();
        const AnsiString message = operation();
        const bool struck = faulty.Failures() != before;
        faulty.ClearFaults();
        if (!struck) {
          EXPECT_EQ(message, "(no error)") << AnsiToUtf8(message);
          break;
        }
        ++failed;
        then(message);
        if (::testing::Test::HasFailure()) return failed;
      }
    }
    return failed;
  }

  using WindowTest::Column;

  TTempDirectory PathDir{"path"};
  std::string FOldPath;
};

// The real file system, whose share's server stops at a chosen read of a file on the share.
class TServerStops : public TPosixFileSystem {
 public:
  explicit TServerStops(share_test::TShare& share) : Share(share) {}
  int Read(THandle handle, void* buffer, int count) override {
    if (OnShare(handle) && Reads++ == StopAt) Share.StopServer();
    return TPosixFileSystem::Read(handle, buffer, count);
  }
  bool OnShare(THandle handle) const {
    char target[4096];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(handle)).c_str(), target, sizeof target - 1);
    return n > 0 && std::string(target, std::size_t(n)).rfind(AnsiToUtf8(Share.Folder(0)), 0) == 0;
  }
  share_test::TShare& Share;
  int StopAt = -1;
  int Reads = 0;
};

}  // namespace

// The register's file stops answering at each read of an export in turn (reads, seeks and size
// look-ups), as a share mounted with direct I/O (nothing mapped) that stops part way does; the
// export says so. Once the file answers again, «Перечитать данные» brings back the rows with
// every command, and an export works. `faulty` is installed and the window opened through it.
static void SweepExport(AfterFailureTest& t, TFaultyFileSystem& faulty, TCustFrame* w, const char* file) {
  const std::vector<AnsiString> rows = AfterFailureTest::Column(w->dbMain, "LNAME");
  AnsiString message;
  const int exported = t.Export(w, "first.rar", message);
  ASSERT_EQ(message, "(no error)") << AnsiToUtf8(message);
  ASSERT_GT(exported, 0);
  int run = 0;
  const int failed = AfterFailureTest::SweepReads(
      faulty, file, 400,
      [&] {
        AnsiString said;
        t.Export(w, ("S" + std::to_string(++run) + ".rar").c_str(), said);
        return said;
      },
      [&](const AnsiString& said) {
        EXPECT_NE(said, "(no error)") << "a failed export said nothing";
        // The share is back: the operator presses «Перечитать данные».
        w->RefreshRegister();
        t.ExpectUsable(w, rows);
      });
  if (::testing::Test::HasFailure()) return;
  EXPECT_GE(failed, 3);
  EXPECT_EQ(t.Export(w, "SOBES08032.rar", message), exported);
  EXPECT_EQ(message, "(no error)") << AnsiToUtf8(message);
  t.ExpectUsable(w, rows);
}

// «Перечитать данные» while the register's file does not answer (at each read in turn): the
// operator is told, and the window keeps the rows it shows and every command on them; once the
// file answers, the next «Перечитать данные» reads it.
TEST_F(AfterFailureTest, ARereadTheDiskFailedKeepsTheRowsShownAndTheirCommands) {
  TFaultyFileSystem faulty;
  faulty.RefuseMapping = true;
  TScopedFileSystem scope(faulty);
  TFrmT1* w = OpenFiveRows();
  const std::vector<AnsiString> rows = Column(w->dbMain, "LNAME");
  const int failed = SweepReads(
      faulty, "SOBES08030", 100, [&] { return ErrorText([&] { w->RefreshRegister(); }); },
      [&](const AnsiString& message) {
        EXPECT_NE(message, "(no error)") << "a failed reread said nothing";
        EXPECT_EQ(w->dbMain->RecordCount(), int(rows.size())) << "the rows shown are counted";
        ExpectUsable(w, rows);
        w->RefreshRegister();
        ExpectUsable(w, rows);
      });
  if (HasFailure()) return;
  EXPECT_GE(failed, 2);
}

TEST_F(AfterFailureTest, AnAllowanceExportTheDiskFailedPartWayLeavesAWindowThatWorksOnceItAnswers) {
  TFaultyFileSystem faulty;
  faulty.RefuseMapping = true;  // a share mounted with direct I/O: the register is read in blocks
  TScopedFileSystem scope(faulty);
  TFrmT1* w = OpenFiveRows();
  SweepExport(*this, faulty, w, "SOBES08030");
}

TEST_F(AfterFailureTest, AMaternityExportTheDiskFailedPartWayLeavesAWindowThatWorksOnceItAnswers) {
  TFaultyFileSystem faulty;
  faulty.RefuseMapping = true;
  TScopedFileSystem scope(faulty);
  auto w = OpenMaternity(
      MakeMaternity("MBENF08030.dbf", {{"Сидорова", 2}, {"Антонова", 3}, {"Петрова", 2}, {"Борисова", 4}}));
  SweepExport(*this, faulty, w[0], "MBENF08030");
}

// A print of register No 1 the disk failed part way (at each read in turn, the rows of No 2
// filtered out meanwhile): the operator is told, the list is never left frozen, and once the file
// answers again «Перечитать данные» gives back every row with every command.
TEST_F(AfterFailureTest, APrintTheDiskFailedPartWayLeavesAWindowThatWorksOnceItAnswers) {
  TFaultyFileSystem faulty;
  faulty.RefuseMapping = true;
  TScopedFileSystem scope(faulty);
  TFrmT1* w = OpenFiveRows();
  const std::vector<AnsiString> rows = Column(w->dbMain, "LNAME");
  const int failed = SweepReads(
      faulty, "SOBES08030", 400,
      [&] {
        Shown.clear();
        return ErrorText([&] { w->PrintRegister1(); });
      },
      [&](const AnsiString& message) {
        EXPECT_NE(message, "(no error)") << "a failed print said nothing";
        EXPECT_FALSE(w->dbMain->ControlsDisabled()) << "the list left frozen";
        w->RefreshRegister();
        ExpectUsable(w, rows);
      });
  if (HasFailure()) return;
  EXPECT_GE(failed, 3);
}

// The same over a real share (a Samba server of the test's own mounted through smbnetfs, an SSH
// server of its own mounted through sshfs; both with direct I/O): the server stops half way
// through an export and starts again; «Перечитать данные» gives back the rows and every command,
// and the next export works.
TEST_P(AfterFailureTest, AnExportWhoseShareStoppedPartWayLeavesAWindowThatWorksOnceTheShareIsBack) {
  share_test::TAnyShare share(GetParam(), 1);
  BR_SHARE_UP_OR_SKIP(share);
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back("Фамилия" + std::to_string(1000 + i));
  std::vector<TAllowanceRow> made;
  for (const std::string& n : names) made.emplace_back(n.c_str(), 1);
  const AnsiString local = MakeAllowance("SOBES08040.dbf", made);
  const AnsiString shared = share.Folder(0) + "SOBES08040.dbf";
  ASSERT_TRUE(CopyFile(local, shared, false));
  TServerStops service(share.Share());
  TScopedFileSystem scope(service);
  TFrmT1* w = OpenAllowance(shared);
  const std::vector<AnsiString> rows = Column(w->dbMain, "LNAME");
  ASSERT_EQ(rows.size(), 300u);
  AnsiString message;
  const int before = service.Reads;
  ASSERT_EQ(Export(w, "SOBES08041.rar", message), 300) << AnsiToUtf8(message);
  const int reads = service.Reads - before;
  ASSERT_GT(reads, 2) << "the export reads the header, the descriptors and the records";
  service.StopAt = service.Reads + reads / 2;
  Export(w, "SOBES08042.rar", message);
  EXPECT_NE(message, "(no error)");
  ASSERT_TRUE(share.StartServer());
  service.StopAt = -1;
  w->RefreshRegister();
  ExpectUsable(w, rows);
  EXPECT_EQ(Export(w, "SOBES08043.rar", message), 300) << AnsiToUtf8(message);
  EXPECT_EQ(message, "(no error)") << AnsiToUtf8(message);
  ExpectUsable(w, rows);
  w->dbMain->Close();
}

// A workstation's client of the share dies and is mounted again (a laptop's network, a crashed
// client) while the window has a register open and the indexation table is read from the share
// too: the card typed meanwhile is posted by the next Ctrl+S, no restart of the program needed;
// a new card refused and cancelled is never listed as a row.
TEST_P(AfterFailureTest, AfterTheClientOfTheShareIsMountedAgainTheNextPostWorksAndACancelledCardIsNoRow) {
  share_test::TAnyShare share(GetParam(), 1);
  BR_SHARE_UP_OR_SKIP(share);
  const AnsiString shared = share.Folder(0) + "SOBES08100.dbf";
  ASSERT_TRUE(CopyFile(MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1}}), shared, false));
  const AnsiString index = share.Folder(0) + "index.dbf";
  ASSERT_TRUE(CopyFile(Program.Path("DB/index.dbf"), index, false));
  Dm->mInd->Close();
  Dm->mInd->SetTableName(index);
  Dm->mInd->Open();
  TFrmT1* w = OpenAllowance(shared);

  w->InsertRecord();
  reg_test::FillAllowance(w->RulesT1()->Fields(), "Иванова");
  share.Share().KillClient(0);
  ASSERT_TRUE(share.Share().StartClient(0)) << "the client did not come back";
  EXPECT_EQ(ErrorText([&] { w->PostChanges(); }), "(no error)") << "the card was not posted";
  EXPECT_FALSE(w->IsEditing());
  EXPECT_EQ(Column(w->dbMain, "LNAME"), (std::vector<AnsiString>{"Сидорова"_a, "Иванова"_a}));

  // A new card the share refuses (it stops answering), cancelled: no row for it.
  w->InsertRecord();
  reg_test::FillAllowance(w->RulesT1()->Fields(), "Петрова");
  share.Share().KillClient(0);
  EXPECT_NE(ErrorText([&] { w->PostChanges(); }), "(no error)");
  ErrorText([&] { w->CancelChanges(); });  // the rows cannot be read again now: said
  EXPECT_FALSE(w->IsEditing());
  EXPECT_NE(w->dbMain->FieldByName("LNAME")->AsString(), "Петрова"_a) << "the cancelled card shows as a row";
  ASSERT_TRUE(share.Share().StartClient(0));
  w->RefreshRegister();
  EXPECT_EQ(Column(w->dbMain, "LNAME"), (std::vector<AnsiString>{"Сидорова"_a, "Иванова"_a}));
  EXPECT_EQ(w->dbMain->RecordCount(), 2);
  w->dbMain->Close();
  Dm->mInd->Close();
}

// Through sshfs every call on a file opened before it lost its server fails, after the server is
// back too: «Перечитать данные» opens the register again.
INSTANTIATE_TEST_SUITE_P(, AfterFailureTest,
                         testing::Values(share_test::TShareKind::Samba, share_test::TShareKind::Ssh),
                         share_test::ShareTestName);
