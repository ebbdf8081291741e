// What killed settings saves and exports leave beside their files, the next save or export
// removes: they never pile up.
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
#include "registers/uArchive.h"

namespace {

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
}

}  // namespace
