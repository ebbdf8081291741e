// Shared helpers of the application-core tests: a program directory of their own, an injected
// clock, indexation tables with chosen rows, and md5sum's answer for a file.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/DateTime.h"
#include "framework/base/FileSystem.h"
#include "framework/base/System.h"
#include "framework/base/Text.h"
#include "framework/data/DB.h"
#include "registers/tests/IndexTable.h"
#include "storage/mtdbf.h"

namespace app_test {

// A temporary directory that is the program's base directory while the object lives, with the
// clock fixed at 15.03.2008 12:00 (a date the start-up check accepts).
struct TProgramDirScope {
  TTempDirectory Dir{"appcore"};
  TProgramDirScope() {
    SetProgramDir(Dir.Path());
    SetClock([] { return EncodeDate(2008, 3, 15) + EncodeTime(12, 0, 0, 0); });
  }
  ~TProgramDirScope() {
    SetClock(nullptr);
    SetProgramDir("");
  }
  AnsiString Path(const AnsiString& name) const { return Dir.File(name); }
  AnsiString IniFile() const { return ChangeFileExt(ParamStr(0), ".ini"); }
};

// The two rows of the delivered table.
inline std::vector<TIndexRow> DeliveredRows() {
  return {{EncodeDate(2007, 1, 1), 1500, 0}, {EncodeDate(2008, 1, 1), 1500, 8.5}};
}

inline std::string ReadAll(const AnsiString& path) {
  AnsiString data;
  EXPECT_TRUE(ReadFileContents(path, data)) << path;
  return data;
}

inline void WriteAll(const AnsiString& path, const std::string& data) {
  ASSERT_TRUE(ReplaceFileContents(path, data)) << path;
}

// How many writes `action` makes: it runs once under a file system that fails nothing.
inline int WritesOf(const std::function<void()>& action) {
  TFaultyFileSystem counting;
  TScopedFileSystem scope(counting);
  action();
  return counting.Calls(foWrite);
}

// md5sum's digest of a file, in upper case.
inline std::string Md5sumOf(const AnsiString& path) {
  const std::string command = "md5sum '" + AnsiToUtf8(path) + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return "(md5sum did not start)";
  char line[128] = {};
  if (!std::fgets(line, sizeof line, pipe.get())) return "(no output)";
  std::string digest(line, 32);
  for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return digest;
}

}  // namespace app_test
