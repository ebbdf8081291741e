// Saving the settings and the recent files (several keys of the ini file as one step) with a
// failure or a crash at every file call: the ini file afterwards holds the old text or the new
// one, whole; a failure is reported; only a crash (or a failed removal of the working file after
// the save) leaves the working file beside it, under a name nothing opens.
#include "registers/IniUpdate.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"

namespace {

constexpr TFileOp kKinds[] = {foOpen, foCreate, foRead, foWrite, foSeek, foSetSize,
                              foFlush, foLock, foRename, foDelete, foClose};

void Save(const AnsiString& ini) {
  UpdateIniFile(ini, [](TIniFile& file) {
    file.WriteSectionValues("LPU", {{"INN", "7701"}, {"NAME", "ООО Ромашка"_a}, {"NEW", "1"}});
    file.WriteString("FileHist", "1", "/new/SOBES08010.dbf");
  });
}

TEST(IniUpdate, AFailureOrACrashAtAnyCallLeavesTheOldTextOrTheNew) {
  TTempDirectory dir;
  const AnsiString ini = dir.File("dorvik.ini");
  const AnsiString before = "[FileHist]\r\n1=/old/SOBES08010.dbf\r\n[LPU]\r\nINN=1\r\nTEL=123\r\n";
  ASSERT_TRUE(ReplaceFileContents(ini, before));
  std::vector<int> calls;
  {
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    Save(ini);
    for (TFileOp k : kKinds) calls.push_back(faulty.Calls(k));
  }
  AnsiString after;
  ASSERT_TRUE(ReadFileContents(ini, after));
  ASSERT_NE(after, before);
  int points = 0;
  for (std::size_t k = 0; k < std::size(kKinds); ++k)
    for (int n = 0; n < calls[k]; ++n)
      for (int crash = 0; crash < 2; ++crash) {
        if (!crash && kKinds[k] == foClose) continue;  // a close cannot fail
        SCOPED_TRACE("kind " + std::to_string(kKinds[k]) + " call " + std::to_string(n) +
                     (crash ? " crash" : " failure"));
        for (const auto& e : std::filesystem::directory_iterator(AnsiToUtf8(dir.Path())))
          std::filesystem::remove(e.path());
        ASSERT_TRUE(ReplaceFileContents(ini, before));
        ++points;
        TFaultyFileSystem::TFault fault;
        fault.Op = kKinds[k];
        fault.Skip = n;
        fault.Crash = crash != 0;
        bool failed = false;
        if (!crash) {
          TFaultyFileSystem faulty;
          TScopedFileSystem scope(faulty);
          faulty.AddFault(fault);
          try {
            Save(ini);
          } catch (const EIniFileException& e) {
            failed = true;
            EXPECT_EQ(e.Message().rfind("Unable to write to " + ini, 0), 0u) << e.Message();
          }
        } else {
          ASSERT_EQ(RunInFaultyChild([&](TFaultyFileSystem& faulty) {
                      faulty.AddFault(fault);
                      Save(ini);
                    }),
                    TFaultyFileSystem::kCrashExitCode);
        }
        AnsiString now;
        ASSERT_TRUE(ReadFileContents(ini, now));
        EXPECT_TRUE(now == before || now == after);
        if (failed) {
          EXPECT_EQ(now, before);
        }
        for (const auto& e : std::filesystem::directory_iterator(AnsiToUtf8(dir.Path()))) {
          const std::string name = e.path().filename().string();
          if (name == "dorvik.ini") continue;
          // A crash leaves its working file; so does a removal of it that fails after the save.
          const bool working = name.find(".new") != std::string::npos || name.find(".~") != std::string::npos;
          EXPECT_TRUE(working && (crash || kKinds[k] == foDelete)) << name;
        }
      }
  std::printf("[ sweep ] settings save: %d runs\n", points);
}

}  // namespace
