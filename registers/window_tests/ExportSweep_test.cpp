// The export of a maternity register (its XML document written through the text template, packed
// by Debian's 7za into the archive the operator chose, the act prepared), swept over every file
// call the program makes: a failure at each call, a kill just before each call and a power cut in
// each write. After every point the chosen archive is the old one or the new one, whole (7z tests
// it and its document is the register's); an export reported done left the new archive with the
// act's size and MD5 (md5sum agrees); a refused one said in Russian what happened to which file;
// nothing is left beside the archive but a killed export's working file; and the next export
// works without anything done by hand. An act whose template the disk refuses is never printed
// from what was read of it: the export says that the archive was made, where it is, and why the
// act was not printed.
//
// The failures strike the whole export as the operator starts it, dialogs and act included, on
// every file the export reads or writes, the act's template too. The kills strike a child
// process, which cannot paint (a forked copy of a program loses the painting threads), so there
// the export runs from the dialogs' answers to the archive in place: every call that writes
// anything.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "framework/base/tests/ErrorText.h"
#include "registers/tests/FaultSweep.h"
#include "registers/uArchive.h"
#include "registers/window_tests/WindowFixture.h"

using namespace win_test;

namespace {

std::string Quoted(const AnsiString& path) { return "'" + AnsiToUtf8(path) + "'"; }

class ExportSweep : private sweep_plan::TFilesInMemory, public WindowTest {
 protected:
  ExportSweep() {
    ForceDirectories(Program.Path("OUT"));
    ForceDirectories(Program.Path("tmp"));
    // Debian's 7za alone on the PATH: rar is missing, so the archive is a zip.
    for (const char* tool : {"/usr/bin/7za", "/usr/bin/md5sum"})
      if (symlink(tool, AnsiToUtf8(PathDir.File(ExtractFileName(tool))).c_str()) != 0) std::perror(tool);
    if (const char* p = std::getenv("PATH")) FOldPath = p;
    setenv("PATH", AnsiToUtf8(PathDir.Path()).c_str(), 1);
  }
  ~ExportSweep() override { setenv("PATH", FOldPath.c_str(), 1); }

  AnsiString Out(const char* name) const { return Program.Path(AnsiString("OUT/") + name); }

  // The document inside a zip archive, or why there is none: the archive must hold exactly one
  // entry, the document, which 7z extracts with its checksum right (as its test of the whole
  // archive would: there is nothing else in it to test).
  std::string DocumentIn(const AnsiString& archive, const char* entry) {
    int status = 0;
    const std::string list = sweep::Shell("/usr/bin/7z l -ba -slt " + Quoted(archive), status);
    if (status != 0) return "(7z cannot list the archive) " + list;
    if (list.find(std::string("Path = ") + entry) == std::string::npos ||
        list.find("Path = ", list.find("Path = ") + 1) != std::string::npos)
      return "(not the one entry) " + list;
    const std::string document = sweep::Shell("/usr/bin/7z x -so " + Quoted(archive) + " " + entry, status);
    if (status != 0) return "(the archive fails 7z's check) " + document;
    return document;
  }

  TTempDirectory PathDir{"path"};
  std::string FOldPath;
};

TEST_F(ExportSweep, TheChosenArchiveIsTheOldOrTheNewWholeWhateverCallFails) {
  if (!FileExists("/usr/bin/7za") || !FileExists("/usr/bin/7z"))
    GTEST_SKIP() << "p7zip-full is not installed";
  // The register is opened through the file system the failures strike, so that its own reads
  // and writes are known by its name.
  sweep::TCallLog files;
  TScopedFileSystem scope(files);
  auto w =
      OpenMaternity(MakeMaternity("MBENF08030.dbf", {{"Сидорова", 4}, {"Антонова", 3}, {"Борисова", 2}}));
  TCustFrmP* t2 = w[0];
  const AnsiString chosen = Out("MBENF08031.rar");
  const AnsiString archive = Out("MBENF08031.zip");
  const AnsiString staging = Program.Path("tmp/MBENF08031.xml");
  const AnsiString actTemplate = ProgramDir() + "template/act1.frf";
  const std::function<void()> exportOnce = [&] {
    AnswerExport(1);
    Files.Choose({chosen});
    t2->ExportToDiskette();
  };
  // What ExportToDiskette does once the dialogs are answered, up to the act.
  const std::function<void()> writeArchive = [&] {
    const int recNo = t2->dbMain->RecNo();
    AnsiString file = Program.Path("tmp/MBENF08031.dbf");
    t2->dbMain->DisableControls();
    t2->ExportRegister(file, 1);
    t2->PackToArchive(file, chosen);
    t2->EndExport(recNo);
    t2->dbMain->EnableControls();
  };

  // Last month's archive under the name the operator will choose.
  const AnsiString old = Program.Path("old.xml");
  app_test::WriteAll(old, "<old/>");
  int status = 0;
  sweep::Shell("/usr/bin/7za a -tzip " + Quoted(archive) + " " + Quoted(old), status);
  ASSERT_EQ(status, 0);
  std::filesystem::remove(AnsiToUtf8(old));
  const std::string oldBytes = app_test::ReadAll(archive);

  std::vector<sweep::TPoint> points =
      sweep::PointsOf(exportOnce, sweep::TPoints::Failures,
                      {Program.Path("tmp"), Program.Path("OUT"), Program.Path("DB"),
                       TCustFrmP::XmlTemplateName(), actTemplate},
                      &files);
  for (const sweep::TPoint& kill : sweep::PointsOf(writeArchive, sweep::TPoints::Kills))
    points.push_back(kill);
  exportOnce();
  const std::string document = app_test::ReadAll(staging);
  ASSERT_EQ(DocumentIn(archive, "MBENF08031.xml"), document);
  const std::string lint = sweep::Shell("/usr/bin/xmllint --noout " + Quoted(staging), status);
  EXPECT_EQ(status, 0) << lint;

  int failures = 0, kills = 0, done = 0, actPoints = 0, ran = 0;
  for (const sweep::TPoint& point : points) {
    if (!sweep::Selected(point)) continue;
    SCOPED_TRACE(point.Name());
    ++ran;
    for (const char* dir : {"OUT", "tmp"})
      for (const std::string& name : sweep::OtherFiles(Program.Path(dir), {}))
        std::filesystem::remove(AnsiToUtf8(Program.Path(dir) + "/" + name.c_str()));
    app_test::WriteAll(archive, oldBytes);
    ActFile = TActFile();
    Shown.clear();
    const sweep::TOutcome outcome =
        sweep::Run(point, point.How == sweep::THow::Failure ? exportOnce : writeArchive, &files);
    uitest::FreeModalTimers();

    const std::string now = app_test::ReadAll(archive);
    const bool isOld = now == oldBytes;
    if (!isOld) {
      EXPECT_EQ(DocumentIn(archive, "MBENF08031.xml"), document) << "neither the old archive nor the new one";
    }
    if (outcome.Acknowledged) {
      ++done;
      EXPECT_FALSE(isOld) << "an export reported done left the old archive";
      EXPECT_EQ(ActFile.Name, "MBENF08031.zip");
      EXPECT_EQ(ActFile.Size, FileSizeByName(archive));
      EXPECT_EQ(ActFile.MD5, app_test::Md5sumOf(archive));
      TDateTime modified = 0;
      EXPECT_TRUE(FileAge(archive, modified));
      EXPECT_LE(std::abs(ActFile.Date - modified) * 86400, 2.0) << "the act's date is not the archive's";
      EXPECT_EQ(Shown.size(), 1u) << "the act";
    }
    if (outcome.Failed) {
      ++failures;
      // An act is shown only for the archive in place (a failure after it is of the view's restoring).
      if (!Shown.empty()) {
        EXPECT_FALSE(isOld) << "an act for an archive that is not in place";
      }
      EXPECT_TRUE(sweep::SpeaksRussianNaming(outcome.Message,
                                             {archive, chosen, staging, Program.Path("tmp/"), actTemplate,
                                              TCustFrmP::XmlTemplateName(), t2->FileName()}))
          << AnsiToUtf8(outcome.Message);
    }
    if (point.Part == actTemplate) {
      // The archive was made before the act: it stays, and the operator is told where it is and
      // why its act was not printed; nothing read in part of the template is shown.
      ++actPoints;
      EXPECT_TRUE(outcome.Failed) << "an export whose act template the disk refused was reported done";
      EXPECT_TRUE(Shown.empty()) << "an act printed from a template the disk refused";
      EXPECT_FALSE(isOld) << "the archive made before the act is not in place";
      EXPECT_EQ(ActFile.MD5, app_test::Md5sumOf(archive));
      const AnsiString said = Format("Архив '%s' создан, но акт передачи не напечатан.\n"_a, archive);
      EXPECT_EQ(AnsiToUtf8(outcome.Message.substr(0, said.size())), AnsiToUtf8(said));
      EXPECT_NE(outcome.Message.find(actTemplate), AnsiString::npos) << AnsiToUtf8(outcome.Message);
    }
    kills += outcome.Killed;
    // Beside the archive: a killed export's working file at most.
    for (const std::string& name : sweep::OtherFiles(Program.Path("OUT"), {"MBENF08031.zip"})) {
      EXPECT_TRUE(sweep::IsWorkingFileOf(name, "MBENF08031.zip")) << name;
      EXPECT_TRUE(outcome.Killed || point.Op == foDelete) << name;
    }
    for (const std::string& name : sweep::OtherFiles(Program.Path("tmp"), {"MBENF08031.xml"})) {
      EXPECT_TRUE(sweep::IsWorkingFileOf(name, "MBENF08031.xml")) << name;
      EXPECT_TRUE(outcome.Killed || point.Op == foDelete) << name;
    }
    // The view of the register is back; the next export needs nothing done by hand and takes
    // away what a killed one left.
    EXPECT_FALSE(t2->Exporting());
    EXPECT_FALSE(t2->dbMain->ControlsDisabled());
    ActFile = TActFile();
    exportOnce();
    EXPECT_EQ(DocumentIn(archive, "MBENF08031.xml"), document);
    EXPECT_EQ(ActFile.MD5, app_test::Md5sumOf(archive));
    EXPECT_TRUE(sweep::OtherFiles(Program.Path("OUT"), {"MBENF08031.zip"}).empty());
  }
  EXPECT_GT(failures, 0);
  EXPECT_GT(kills, 0);
  EXPECT_GT(actPoints, 0);
  // The export reads the register and writes the document (a file created, written, flushed,
  // closed and renamed into place), has the archiver pack it into a working archive that is
  // flushed and renamed over the chosen one, and reads the act's template: 104 points.
  if (!sweep::Selecting()) sweep_plan::ExpectRan(ran, 104, "the export");
  std::printf(
      "[ sweep ] export: %zu points: %d done, %d failures reported, %d kills; %d on the act's template\n",
      points.size(), done, failures, kills, actPoints);
}

// The network folder of "OUT" stops answering at each call the export makes there in turn and
// stays so (a network client that died): the export says in Russian what happened, and once the
// folder answers again, the next export leaves nothing in "OUT" but the chosen archive, whole:
// no working archive of the failed one, although the program that wrote it still runs.
TEST_F(ExportSweep, AWorkingArchiveAFolderThatStoppedAnsweringKeptGoesWithTheNextExport) {
  if (!FileExists("/usr/bin/7za") || !FileExists("/usr/bin/7z"))
    GTEST_SKIP() << "p7zip-full is not installed";
  sweep::TCallLog files;
  TScopedFileSystem scope(files);
  auto w = OpenMaternity(MakeMaternity("MBENF08030.dbf", {{"Сидорова", 4}, {"Антонова", 3}}));
  TCustFrmP* t2 = w[0];
  const AnsiString chosen = Out("MBENF08031.rar");
  const AnsiString archive = Out("MBENF08031.zip");
  const std::function<void()> exportOnce = [&] {
    AnswerExport(1);
    Files.Choose({chosen});
    t2->ExportToDiskette();
  };
  const std::vector<sweep::TPoint> points =
      sweep::PointsOf(exportOnce, sweep::TPoints::Failures, {Program.Path("OUT")}, &files);
  exportOnce();
  const std::string document = DocumentIn(archive, "MBENF08031.xml");
  int failed = 0, left = 0;
  for (const sweep::TPoint& point : points) {
    if (!sweep::Selected(point)) continue;
    SCOPED_TRACE(point.Name());
    TFaultyFileSystem::TFault fault;
    fault.Op = point.Op;
    fault.PathPart = Program.Path("OUT");
    fault.Skip = point.Call;
    fault.Times = -1;                        // from this call on, every call of that kind there fails
    fault.Error = ErrorFromErrno(ENOTCONN);  // a network client that died
    files.AddFault(fault);
    for (TFileOp op : {foOpen, foCreate, foWrite, foFlush, foRename, foDelete, foInfo, foList})
      if (op != point.Op) {
        TFaultyFileSystem::TFault after = fault;
        after.Op = op;
        after.Skip = 0;
        files.AddFault(after);
      }
    Shown.clear();
    AnsiString message;
    try {
      exportOnce();
    } catch (const Exception& e) {
      message = e.Message();
    }
    files.ClearFaults();
    uitest::FreeModalTimers();
    if (!message.empty()) {
      ++failed;
      EXPECT_TRUE(
          sweep::SpeaksRussianNaming(message, {archive, chosen, Program.Path("OUT"), Program.Path("OUT/")}))
          << AnsiToUtf8(message);
    }
    left += !sweep::OtherFiles(Program.Path("OUT"), {"MBENF08031.zip"}).empty();
    // The folder answers again: the next export takes away what the failed one could not.
    EXPECT_FALSE(t2->Exporting());
    exportOnce();
    EXPECT_EQ(DocumentIn(archive, "MBENF08031.xml"), document);
    const std::vector<std::string> others = sweep::OtherFiles(Program.Path("OUT"), {"MBENF08031.zip"});
    EXPECT_TRUE(others.empty()) << others.front();
  }
  EXPECT_GT(failed, 0);
  EXPECT_GT(left, 0) << "no failure kept its working archive: the test no longer meets the dead folder";
}

// An act template that goes missing after it was checked (another program moved it away) is said
// to be missing: the act of last time, or an empty one, is never printed in its place.
TEST_F(ExportSweep, AnActTemplateGoneAfterItsCheckIsSaidToBeMissing) {
  if (!FileExists("/usr/bin/7za")) GTEST_SKIP() << "p7zip-full is not installed";
  auto w = OpenMaternity(MakeMaternity("MBENF08030.dbf", {{"Сидорова", 4}}));
  const AnsiString actTemplate = ProgramDir() + "template/act1.frf";
  const AnsiString archive = Out("MBENF08031.zip");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the first act" : "after an act was printed");
    if (round == 1) {
      AnswerExport(1);
      Files.Choose({Out("MBENF08031.rar")});
      w[0]->ExportToDiskette();
      ASSERT_EQ(Shown.size(), 1u);
      Shown.clear();
    }
    // The check finds the template; from then on it is missing.
    TFaultyFileSystem gone;
    TScopedFileSystem scope(gone);
    TFaultyFileSystem::TFault fault;
    fault.Op = foInfo;
    fault.PathPart = actTemplate;
    fault.Skip = 1;
    fault.Error = ERROR_FILE_NOT_FOUND;
    gone.AddFault(fault);
    fault.Op = foOpen;
    fault.Skip = 0;
    gone.AddFault(fault);
    AnswerExport(1);
    Files.Choose({Out("MBENF08031.rar")});
    EXPECT_EQ(AnsiToUtf8(ErrorText([&] { w[0]->ExportToDiskette(); })),
              AnsiToUtf8(Format(
                  "Архив '%s' создан, но акт передачи не напечатан.\nНе найден шаблон для печати '%s'"_a,
                  archive, actTemplate)));
    EXPECT_TRUE(Shown.empty()) << "an act printed without its template";
    EXPECT_EQ(ActFile.Name, "MBENF08031.zip");
  }
}

// Where the power may go: the archive reaches the disk before it takes the chosen name, which it
// takes in one rename over last month's archive (never a removal first, which a power cut could
// leave with no archive at all), and the folder reaches the disk after, with the new name in it.
TEST_F(ExportSweep, TheArchiveIsOnDiskBeforeItTakesItsNameAndTheFolderAfter) {
  if (!FileExists("/usr/bin/7za")) GTEST_SKIP() << "p7zip-full is not installed";
  auto w = OpenMaternity(MakeMaternity("MBENF08030.dbf", {{"Сидорова", 4}}));
  const AnsiString archive = Out("MBENF08031.zip");
  app_test::WriteAll(archive, "last month's archive");
  sweep::TCallLog files;
  {
    TScopedFileSystem scope(files);
    AnswerExport(1);
    Files.Choose({Out("MBENF08031.rar")});
    w[0]->ExportToDiskette();
  }
  ASSERT_EQ(ActFile.Name, "MBENF08031.zip");
  const std::vector<sweep::TCallLog::TCall> calls = files.Log();
  int rename = -1;
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i].Op == foRename && calls[i].Path2 == archive) rename = int(i);
  ASSERT_GE(rename, 0) << "the archive was not renamed into its place";
  const AnsiString temp = calls[std::size_t(rename)].Path;
  EXPECT_EQ(ExtractFilePath(temp), ExtractFilePath(archive));
  int flushed = -1, folder = -1;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].Op == foFlush && calls[i].Path == temp && flushed < 0) flushed = int(i);
    if (calls[i].Op == foFlush && calls[i].Path == ExtractFileDir(archive) && int(i) > rename && folder < 0)
      folder = int(i);
    EXPECT_FALSE(calls[i].Op == foDelete && calls[i].Path == archive) << "the old archive was removed first";
  }
  EXPECT_GE(flushed, 0) << "the archive was never flushed";
  EXPECT_LT(flushed, rename) << "the archive was flushed after it took the name";
  EXPECT_GT(folder, rename) << "the folder was not flushed after the rename";
}

}  // namespace
