// What killed settings saves and exports leave beside their files, the next save or export
// removes: they never pile up.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "framework/base/FileSystem.h"
#include "framework/base/Leftovers.h"
#include "framework/base/Text.h"
#include "framework/base/tests/ChildProcess.h"
#include "registers/IniUpdate.h"
#include "registers/tests/AppFixture.h"
#include "registers/uArchive.h"

namespace {

// A file of the operator's, untouched for two days.
void WriteOld(const AnsiString& path, const std::string& text) {
  ASSERT_TRUE(ReplaceFileContents(path, text));
  const std::time_t then = std::time(nullptr) - 2 * 24 * 60 * 60;
  struct timespec times[2] = {{then, 0}, {then, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, AnsiToUtf8(path).c_str(), times, 0), 0);
}

std::set<std::string> Listing(const AnsiString& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(AnsiToUtf8(dir)))
    names.insert(e.path().filename().string());
  return names;
}

// Kills `work` in a child at its `write`-th write, `times` times in a row; after each kill the
// directory holds `kept` and what the last kill left, nothing of the kills before.
void KillAgainAndAgain(const AnsiString& dir, int write, int times, const std::set<std::string>& kept,
                       const std::function<void()>& work) {
  for (int i = 0; i < times; ++i) {
    int child = 0;
    EXPECT_EQ(RunInFaultyChild([&](TFaultyFileSystem& faulty) {
                TFaultyFileSystem::TFault fault;
                fault.Op = foWrite;
                fault.Skip = write;
                fault.Crash = true;
                faulty.AddFault(fault);
                work();
              }),
              TFaultyFileSystem::kCrashExitCode);
    int left = 0;
    for (const std::string& name : Listing(dir)) {
      if (kept.count(name)) continue;
      const TTempWriter writer = WriterOf(name);
      EXPECT_TRUE(writer.Temporary) << name;
      if (child == 0) child = int(writer.Process);
      EXPECT_EQ(int(writer.Process), child) << "a file of an earlier kill: " << name;
      ++left;
    }
    EXPECT_GT(left, 0) << "the kill left nothing: the test kills too late";
  }
}

TEST(Leftovers, KilledSettingsSavesNeverPileUpAndTheNextSaveRemovesWhatTheLastOneLeft) {
  TTempDirectory dir;
  const AnsiString ini = dir.File("dorvik.ini");
  ASSERT_TRUE(ReplaceFileContents(ini, "[LPU]\r\nINN=1\r\n"));
  auto save = [&] { UpdateIniFile(ini, [](TIniFile& file) { file.WriteString("LPU", "INN", "7701"); }); };
  KillAgainAndAgain(dir.Path(), 0, 4, {"dorvik.ini"}, save);  // the save writes the file once
  save();
  EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"dorvik.ini"});
}

// Files of the operator's beside the ini file whose names only resemble a working file's (the
// name an older version gave its working file included: the administrator's "dorvik.ini.new" is
// no less likely) stay, however old; the program's own leftover goes.
TEST(Leftovers, TheSettingsSaveRemovesOnlyTheProgramsOwnFiles) {
  TTempDirectory dir;
  const AnsiString ini = dir.File("dorvik.ini");
  ASSERT_TRUE(ReplaceFileContents(ini, "[LPU]\r\nINN=1\r\n"));
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string leftover = "dorvik.ini.~" + std::to_string(gone) + "-1@" + ComputerName();
  WriteOld(dir.File(leftover), "half");
  const std::vector<std::string> operators = {"dorvik.ini.new", "dorvik.new", "dorvik.~1.ini",
                                              "dorvik.~20080101.ini", "dorvik.ini.~1"};
  for (const std::string& name : operators) WriteOld(dir.File(name), name);
  UpdateIniFile(ini, [](TIniFile& file) { file.WriteString("LPU", "INN", "7701"); });
  std::set<std::string> expected(operators.begin(), operators.end());
  expected.insert("dorvik.ini");
  EXPECT_EQ(Listing(dir.Path()), expected);
  for (const std::string& name : operators) EXPECT_EQ(app_test::ReadAll(dir.File(name)), name);
}

// Without an archiver the export file is copied under the archive's name; copies killed part
// way leave theirs, which the next export removes, beside the archive as beside the export
// file in "tmp".
TEST(Leftovers, KilledExportsNeverPileUpAndTheNextExportRemovesWhatTheLastOneLeft) {
  TTempDirectory dir;
  // The program in `dir`, and no archiver on the PATH, while the test runs.
  struct TScope {
    std::string SavedPath;
    explicit TScope(const AnsiString& programDir) {
      const char* path = std::getenv("PATH");
      SavedPath = path ? path : "";
      SetProgramDir(programDir);
      setenv("PATH", AnsiToUtf8(programDir).c_str(), 1);
    }
    ~TScope() {
      setenv("PATH", SavedPath.c_str(), 1);
      SetProgramDir("");
    }
  } scope(dir.Path());
  ASSERT_TRUE(CreateDir(dir.File("tmp")) && CreateDir(dir.File("OUT")));
  const AnsiString source = dir.File("tmp/SOBES08011.dbf");
  ASSERT_TRUE(ReplaceFileContents(source, std::string(300000, 'r')));
  const AnsiString archive = dir.File("OUT/SOBES08011.rar");
  TActFile act;
  // What a killed export left beside the export file in "tmp" (its writer is gone).
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_EQ(child_process::Wait(gone), child_process::EndedWith(0)) << "a process that ends at once";
  const std::string staging = "SOBES08011.dbf.~" + std::to_string(gone) + "-1@" + ComputerName();
  ASSERT_TRUE(ReplaceFileContents(dir.File("tmp/" + staging), "half"));
  int writes = 0;
  {
    TFaultyFileSystem counting;
    TScopedFileSystem scope(counting);
    MakeArchive(source, archive, act);
    writes = counting.Calls(foWrite);
  }
  EXPECT_EQ(Listing(dir.File("tmp")), std::set<std::string>{"SOBES08011.dbf"});
  KillAgainAndAgain(dir.File("OUT"), writes - 1, 4, {"SOBES08011.dbf"},
                    [&] { MakeArchive(source, archive, act); });
  MakeArchive(source, archive, act);
  EXPECT_EQ(Listing(dir.File("OUT")), std::set<std::string>{"SOBES08011.dbf"});

  // Files of the operator's beside the archive and the export file stay, however old.
  const std::vector<std::string> operators = {"SOBES08011.~1.rar", "SOBES08011.new", "SOBES08011.~20080101.dbf",
                                              "SOBES08011.rar.new", "SOBES08011.dbf.~1"};
  for (const std::string& name : operators) WriteOld(dir.File("OUT/" + name), name);
  WriteOld(dir.File("tmp/SOBES08011.txt.new"), "notes");
  MakeArchive(source, archive, act);
  std::set<std::string> expected(operators.begin(), operators.end());
  expected.insert("SOBES08011.dbf");
  EXPECT_EQ(Listing(dir.File("OUT")), expected);
  EXPECT_EQ(Listing(dir.File("tmp")), (std::set<std::string>{"SOBES08011.dbf", "SOBES08011.txt.new"}));
  for (const std::string& name : operators) EXPECT_EQ(app_test::ReadAll(dir.File("OUT/" + name)), name);
}

}  // namespace
