#include "framework/base/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include <gtest/gtest.h>

#include "framework/base/Streams.h"
#include "framework/base/Text.h"

namespace {

void WriteAll(const AnsiString& name, std::string_view data) {
  TFileStream s(name, fmCreate);
  s.WriteBuffer(data.data(), static_cast<int>(data.size()));
}

AnsiString ReadAll(const AnsiString& name) {
  AnsiString data;
  EXPECT_TRUE(ReadFileContents(name, data)) << name;
  return data;
}

// The names in a directory (to prove that a failed operation leaves nothing behind).
std::vector<std::string> Listing(const TTempDirectory& dir) {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(AnsiToUtf8(dir.Path())))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(FileNames, SplitAndChangeParts) {
  EXPECT_EQ(ExtractFilePath("/opt/br/DB/index.dbf"), "/opt/br/DB/");
  EXPECT_EQ(ExtractFileDir("/opt/br/DB/index.dbf"), "/opt/br/DB");
  EXPECT_EQ(ExtractFileDir("/index.dbf"), "/");
  EXPECT_EQ(ExtractFileDir("index.dbf"), "");
  EXPECT_EQ(ExtractFileName("/opt/br/DB/index.dbf"), "index.dbf");
  EXPECT_EQ(ExtractFileName("/opt/br/"), "");
  EXPECT_EQ(ExtractFileExt("/a/SOBES08010.dbf"), ".dbf");
  EXPECT_EQ(ExtractFileExt("/a.d/name"), "");  // a point in a directory is no extension
  EXPECT_EQ(ExtractFileExt("arc.tar.gz"), ".gz");
  EXPECT_EQ(ChangeFileExt("/opt/br/benefits", ".ini"), "/opt/br/benefits.ini");
  EXPECT_EQ(ChangeFileExt("/tmp/SOBES08010.dbf", ".rar"), "/tmp/SOBES08010.rar");
  EXPECT_EQ(ChangeFileExt("/a.d/x", ""), "/a.d/x");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
  EXPECT_EQ(ExpandFileName("/a/./b//../c.dbf"), "/a/c.dbf");
  EXPECT_EQ(ExpandFileName("/../x/"), "/x/");
  EXPECT_EQ(ExpandFileName("DB/index.dbf"), IncludeTrailingPathDelimiter(GetCurrentDir()) + "DB/index.dbf");
}

TEST(Directories, CreateForceAndTellFilesFromDirectories) {
  TTempDirectory dir;
  AnsiString deep = dir.File("Архив/2024/OUT"_a);
  EXPECT_FALSE(CreateDir(deep));  // one level only
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(ForceDirectories(deep + "/"));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_FALSE(FileExists(deep));
  EXPECT_TRUE(ForceDirectories(deep));  // already there
  WriteAll(deep + "/f.txt", "x");
  EXPECT_TRUE(FileExists(deep + "/f.txt"));
  EXPECT_FALSE(DirectoryExists(deep + "/f.txt"));
  EXPECT_FALSE(ForceDirectories(deep + "/f.txt/sub"));  // a file in the way
  EXPECT_FALSE(RemoveDir(deep));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_THROW(ForceDirectories(""), EInOutError);
}

TEST(Files, RenameDeleteAndSizeFollowThePlatformRules) {
  TTempDirectory dir;
  WriteAll(dir.File("a"), "aaa");
  WriteAll(dir.File("b"), "b");
  EXPECT_FALSE(RenameFile(dir.File("a"), dir.File("b")));  // never over an existing file
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(RenameFile(dir.File("a"), dir.File("c")));
  EXPECT_EQ(FileSizeByName(dir.File("c")), 3);
  EXPECT_EQ(FileSizeByName(dir.File("a")), -1);
  {
    // A file someone holds open is neither deleted nor renamed nor replaced.
    TFileStream held(dir.File("c"), fmOpenRead | fmShareDenyNone);
    EXPECT_FALSE(DeleteFile(dir.File("c")));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(RenameFile(dir.File("c"), dir.File("d")));
    EXPECT_FALSE(CopyFile(dir.File("b"), dir.File("c"), false));
    EXPECT_EQ(ReadAll(dir.File("c")), "aaa");
  }
  EXPECT_TRUE(DeleteFile(dir.File("c")));
  EXPECT_FALSE(DeleteFile(dir.File("c")));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"b"});
}

TEST(CopyFile, CopiesBytesAndTimeAndRefusesWhenAsked) {
  TTempDirectory dir;
  AnsiString src = dir.File("src.dbf"), dst = dir.File("dst.dbf");
  WriteAll(src, std::string(100000, 'z') + "end");
  ASSERT_EQ(chmod(AnsiToUtf8(src).c_str(), 0640), 0);
  struct timespec times[2] = {{0, UTIME_OMIT}, {1300000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, AnsiToUtf8(src).c_str(), times, 0), 0);

  ASSERT_TRUE(CopyFile(src, dst, false));
  EXPECT_EQ(ReadAll(dst), ReadAll(src));
  EXPECT_EQ(FileAge(dst), FileAge(src));
  EXPECT_EQ(std::filesystem::status(AnsiToUtf8(dst)).permissions(), std::filesystem::perms(0640));

  WriteAll(dst, "old");
  EXPECT_FALSE(CopyFile(src, dst, true));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(ReadAll(dst), "old");
  EXPECT_FALSE(CopyFile(dir.File("missing"), dst, false));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadAll(dst), "old");
}

TEST(CopyFile, AFailingTargetLeavesBothFilesIntact) {
  TTempDirectory dir;
  AnsiString src = dir.File("src.dbf"), dst = dir.File("dst.dbf");
  AnsiString content(200000, 'n');
  WriteAll(src, content);
  WriteAll(dst, "previous");
  TFaultyFileSystem faulty;
  TScopedFileSystem scope(faulty);

  for (TFileOp op : {foWrite, foFlush, foRename, foCreate}) {
    SCOPED_TRACE(op);
    faulty.ClearFaults();
    TFaultyFileSystem::TFault fault;
    fault.Op = op;
    fault.PathPart = "dst.dbf";
    fault.Skip = op == foWrite ? 1 : 0;  // fail in the middle of the copy
    faulty.AddFault(fault);
    EXPECT_FALSE(CopyFile(src, dst, false));
    EXPECT_EQ(GetLastError(), op == foWrite ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadAll(dst), "previous");
    EXPECT_EQ(ReadAll(src), content);
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"dst.dbf", "src.dbf"}));
  }
  faulty.ClearFaults();
  EXPECT_TRUE(CopyFile(src, dst, false));
  EXPECT_EQ(ReadAll(dst), content);
}

TEST(FaultyFileSystem, StrikesTheChosenCallsOnly) {
  TTempDirectory dir;
  TFaultyFileSystem faulty;
  TScopedFileSystem scope(faulty);
  TFaultyFileSystem::TFault fault;
  fault.Op = foWrite;
  fault.PathPart = "victim";
  fault.Skip = 1;
  fault.Times = 1;
  faulty.AddFault(fault);

  WriteAll(dir.File("bystander"), "untouched by the fault");
  TFileStream s(dir.File("victim"), fmCreate);
  EXPECT_EQ(s.Write("1234", 4), 4);   // skipped
  EXPECT_EQ(s.Write("abcd", 4), -1);  // struck: half of it reached the disk
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(s.Size(), 6);
  EXPECT_EQ(s.Write("wxyz", 4), 4);  // struck only once
  EXPECT_EQ(faulty.Failures(), 1);
  EXPECT_EQ(faulty.Calls(foWrite), 4);

  faulty.FailOn(foDelete);
  EXPECT_FALSE(DeleteFile(dir.File("bystander")));
  EXPECT_TRUE(FileExists(dir.File("bystander")));
}

// A write refused outright puts nothing on disk; a second name can be refused as a file system
// without hard links refuses it; permissions, information and listings can fail as well.
TEST(FaultyFileSystem, RefusesWritesOutrightAndFailsLinksAttributesAndListings) {
  TTempDirectory dir;
  const AnsiString name = dir.File("victim");
  WriteAll(name, "1234");
  TFaultyFileSystem faulty;
  TScopedFileSystem scope(faulty);
  TFaultyFileSystem::TFault refused;
  refused.Op = foWrite;
  refused.PartialWrite = false;
  refused.Times = 1;
  faulty.AddFault(refused);
  const THandle h = FileOpen(name, fmOpenReadWrite | fmShareDenyNone);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FileSeek(h, 0, 2);
  EXPECT_EQ(FileWrite(h, "abcd", 4), -1);
  EXPECT_EQ(ReadAll(name), "1234");

  TFaultyFileSystem::TFault noLinks;
  noLinks.Op = foLink;
  noLinks.Error = ERROR_NOT_SUPPORTED;
  faulty.AddFault(noLinks);
  EXPECT_FALSE(FileSystem().Link(name, dir.File("second")));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  faulty.ClearFaults();
  ASSERT_TRUE(FileSystem().Link(name, dir.File("second")));
  EXPECT_FALSE(FileSystem().Link(name, dir.File("second")));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

  faulty.FailOn(foAttributes);
  EXPECT_FALSE(FileSystem().SetPermissions(h, 0600));
  faulty.FailOn(foList);
  std::vector<AnsiString> names;
  EXPECT_FALSE(FileSystem().ListDirectory(dir.Path(), names));
  faulty.ClearFaults();
  ASSERT_TRUE(FileSystem().ListDirectory(dir.Path(), names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<AnsiString>{"second", "victim"}));
  FileClose(h);
  EXPECT_EQ(faulty.Calls(foLink), 3);
  EXPECT_EQ(faulty.Calls(foList), 2);
}

// A crash fault ends the process at the chosen call, with half of a struck write on disk; closes
// are counted too.
TEST(FaultyFileSystem, ACrashEndsTheProcessAtTheCall) {
  TTempDirectory dir;
  const AnsiString name = dir.File("victim");
  const int code = RunInFaultyChild([&](TFaultyFileSystem& faulty) {
    TFaultyFileSystem::TFault fault;
    fault.Op = foWrite;
    fault.Skip = 1;
    fault.Crash = true;
    faulty.AddFault(fault);
    const THandle h = FileCreate(name);
    FileWrite(h, "1234", 4);
    FileWrite(h, "abcd", 4);
  });
  EXPECT_EQ(code, TFaultyFileSystem::kCrashExitCode);
  EXPECT_EQ(ReadAll(name), "1234ab");

  TFaultyFileSystem faulty;
  TScopedFileSystem scope(faulty);
  FileClose(FileOpen(name, fmOpenRead));
  EXPECT_EQ(faulty.Calls(foClose), 1);
}

// A child that never ends is killed at the deadline and reported as one that did not exit, so
// that the test waiting on it fails rather than hanging.
TEST(FaultyFileSystem, AChildStillRunningAtTheDeadlineIsKilledAndCountsAsNotExited) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const int code = RunInFaultyChild(
      [&](TFaultyFileSystem&) {
        close(pipeEnds[0]);
        for (;;) pause();
      },
      std::chrono::milliseconds(200));
  close(pipeEnds[1]);
  EXPECT_EQ(code, -1);
  // The child held the pipe's writing end: it reads as closed once the child is gone.
  char byte = 0;
  EXPECT_EQ(read(pipeEnds[0], &byte, 1), 0);
  close(pipeEnds[0]);
}

TEST(ReplaceFileContents, ReplacesWholeOrNotAtAll) {
  TTempDirectory dir;
  AnsiString name = dir.File("benefits.ini");
  WriteAll(name, "[LPU]\r\nINN=1\r\n");
  ASSERT_EQ(chmod(AnsiToUtf8(name).c_str(), 0600), 0);
  {
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    for (TFileOp op : {foCreate, foWrite, foFlush, foRename}) {
      faulty.ClearFaults();
      faulty.FailOn(op, "benefits.ini");
      EXPECT_FALSE(ReplaceFileContents(name, "[LPU]\r\nINN=2\r\n")) << op;
      EXPECT_EQ(ReadAll(name), "[LPU]\r\nINN=1\r\n");
      EXPECT_EQ(Listing(dir), std::vector<std::string>{"benefits.ini"});
    }
  }
  ASSERT_TRUE(ReplaceFileContents(name, "new"));
  EXPECT_EQ(ReadAll(name), "new");
  EXPECT_EQ(std::filesystem::status(AnsiToUtf8(name)).permissions(), std::filesystem::perms(0600));
  ASSERT_TRUE(ReplaceFileContents(dir.File("fresh"), ""));
  EXPECT_EQ(FileSizeByName(dir.File("fresh")), 0);
}

// A settings file a group of operators shares: the new text keeps its mode, group and owner;
// when the file cannot be looked at or its mode cannot be given, nothing is written and the
// cause is the last error (never a replacement the group can no longer read).
TEST(ReplaceFileContents, KeepsWhoMayReadTheFileOrLeavesItAsItWas) {
  TTempDirectory dir;
  const AnsiString name = dir.File("benefits.ini");
  WriteAll(name, "[LPU]\r\nINN=1\r\n");
  ASSERT_EQ(chmod(AnsiToUtf8(name).c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(AnsiToUtf8(name).c_str(), 4321, 4322), 0);
  }
  {
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    for (TFileOp op : {foInfo, foAttributes}) {
      SCOPED_TRACE(op);
      faulty.ClearFaults();
      TFaultyFileSystem::TFault fault;
      fault.Op = op;
      fault.PathPart = "benefits.ini";
      fault.Times = op == foInfo ? 1 : -1;  // the look at the old file; every attribute given
      faulty.AddFault(fault);
      SetLastError(ERROR_SUCCESS);
      EXPECT_FALSE(ReplaceFileContents(name, "[LPU]\r\nINN=2\r\n"));
      EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
      EXPECT_EQ(ReadAll(name), "[LPU]\r\nINN=1\r\n");
      EXPECT_EQ(Listing(dir), std::vector<std::string>{"benefits.ini"});
    }
  }
  ASSERT_TRUE(ReplaceFileContents(name, "[LPU]\r\nINN=2\r\n"));
  EXPECT_EQ(ReadAll(name), "[LPU]\r\nINN=2\r\n");
  struct stat st {};
  ASSERT_EQ(stat(AnsiToUtf8(name).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u) << "the group lost the file";
  }
}

TEST(FileTimes, PackedLocalDateAndDateTime) {
  // 15.06.2007 13:45:58 local time.
  std::tm t{};
  t.tm_year = 107;
  t.tm_mon = 5;
  t.tm_mday = 15;
  t.tm_hour = 13;
  t.tm_min = 45;
  t.tm_sec = 58;
  t.tm_isdst = -1;
  std::time_t when = std::mktime(&t);
  TTempDirectory dir;
  AnsiString name = dir.File("f");
  WriteAll(name, "x");
  struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, AnsiToUtf8(name).c_str(), times, 0), 0);

  int packed = FileAge(name);
  EXPECT_EQ(packed, (27 << 25) | (6 << 21) | (15 << 16) | (13 << 11) | (45 << 5) | 29);
  // 15.06.2007 is day 39248 after 30.12.1899.
  EXPECT_DOUBLE_EQ(FileDateToDateTime(packed), 39248 + (13 * 3600 + 45 * 60 + 58) / 86400.0);
  TDateTime exact = 0;
  ASSERT_TRUE(FileAge(name, exact));
  EXPECT_DOUBLE_EQ(exact, FileDateToDateTime(packed));
  EXPECT_EQ(DateTimeToFileDate(exact), packed);
  {
    TFileStream s(name, fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(FileGetDate(s.Handle()), packed);
  }
  EXPECT_EQ(FileAge(dir.File("missing")), -1);
  EXPECT_THROW(FileDateToDateTime((27 << 25) | (2 << 21) | (30 << 16)), EConvertError);  // 30 February
}

TEST(ProgramLocation, ExecutableDirectoryUnlessOverridden) {
  AnsiString exe = ParamStr(0);
  EXPECT_EQ(ExtractFileName(exe), "framework_base_tests");
  EXPECT_EQ(ExtractFilePath(exe), ProgramDir());
  EXPECT_TRUE(FileExists(exe));

  TTempDirectory dir;
  SetProgramDir(dir.Path());
  EXPECT_EQ(ProgramDir(), dir.Path());
  EXPECT_EQ(ChangeFileExt(ParamStr(0), ".ini"), dir.File("framework_base_tests.ini"));
  SetProgramDir("");
  EXPECT_EQ(ExtractFilePath(exe), ProgramDir());

  const char* argv[] = {"prog", "Реестр.dbf"};
  SetCommandLine(2, argv);
  EXPECT_EQ(ParamCount(), 1);
  EXPECT_EQ(ParamStr(1), "Реестр.dbf"_a);
  EXPECT_EQ(ParamStr(2), "");
}

TEST(Errors, PlatformCodesAndTexts) {
  EXPECT_EQ(ErrorFromErrno(EACCES), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ErrorFromErrno(ENOSPC), ERROR_DISK_FULL);
  EXPECT_EQ(SysErrorMessage(ERROR_ACCESS_DENIED), "Access is denied");
  EXPECT_FALSE(SysErrorMessage(ErrorFromErrno(ELOOP)).empty());
  SetLastError(ERROR_SHARING_VIOLATION);
  try {
    RaiseLastOSError();
    FAIL();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Message(),
              "System Error.  Code: 32.\r\nThe process cannot access the file because it is being used by "
              "another process");
  }
}

namespace {

// The lines of a text that say something (blank ones and line ends left out).
std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    line.erase(line.find_last_not_of(' ') + 1);
    line.erase(0, line.find_first_not_of(' '));
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

// A settings file written over in place, each call of the write refused in turn (a disk that
// fills, a network folder that stops answering): the write says so, and the file holds the old
// text byte for byte, no new text over it and no blank lines after it.
TEST(RewriteFileInPlace, ARefusedCallLeavesTheOldTextAsItWas) {
  TTempDirectory dir;
  const AnsiString name = dir.File("dorvik.ini");
  const std::string shortText = "[LPU]\r\nINN=1\r\n";
  const std::string longText =
      "[LPU]\r\nINN=7701234567\r\nNAME=Social protection office\r\n[FileHist]\r\n"
      "1=/home/op/DB/SOBES08011.dbf\r\n";
  for (const auto& texts : {std::pair{shortText, longText}, std::pair{longText, shortText}}) {
    const std::string& before = texts.first;
    const std::string& after = texts.second;
    SCOPED_TRACE(before.size() < after.size() ? "a longer text" : "a shorter text");
    int refused = 0;
    for (TFileOp op : {foRead, foSeek, foWrite, foSetSize, foFlush}) {
      for (int skip = 0; skip < 3; ++skip) {
        SCOPED_TRACE(testing::Message() << "op " << op << " after " << skip);
        WriteAll(name, before);
        TFaultyFileSystem faulty;
        TFaultyFileSystem::TFault fault;
        fault.Op = op;
        fault.PathPart = "dorvik.ini";
        fault.Skip = skip;
        fault.Error = ERROR_DISK_FULL;
        fault.Times = 1;  // refused once: the disk takes the old text back
        faulty.AddFault(fault);
        bool written;
        {
          TScopedFileSystem scope(faulty);
          written = RewriteFileInPlace(name, after);
        }
        if (written) {
          EXPECT_EQ(ReadAll(name), after);
        } else {
          ++refused;
          EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
          EXPECT_EQ(ReadAll(name), before) << "a refused write left the file changed";
        }
      }
    }
    EXPECT_GE(refused, 6);
  }
}

// A settings file written over in place, killed before any of the calls the write makes: the
// file holds the old text or the new one, with blank lines at most, never a piece of one text
// after the other. Longer and shorter new texts, as settings grow and shrink.
TEST(RewriteFileInPlace, AKillAtAnyCallLeavesOneWholeTextAndNoJunkLines) {
  TTempDirectory dir;
  const AnsiString name = dir.File("dorvik.ini");
  const std::string shortText = "[LPU]\r\nINN=1\r\n";
  const std::string longText = "[LPU]\r\nINN=7701234567\r\nNAME=Social protection office\r\n[FileHist]\r\n"
                               "1=/home/op/DB/SOBES08011.dbf\r\n2=/home/op/DB/SOBES08010.dbf\r\n";
  for (const auto& texts : {std::pair{shortText, longText}, std::pair{longText, shortText}}) {
    const std::string& before = texts.first;
    const std::string& after = texts.second;
    SCOPED_TRACE(before.size() < after.size() ? "a longer text" : "a shorter text");
    int killed = 0;
    for (TFileOp op : {foSeek, foWrite, foSetSize, foFlush, foClose}) {
      for (int skip = 0; skip < 3; ++skip) {
        SCOPED_TRACE(testing::Message() << "op " << op << " after " << skip);
        WriteAll(name, before);
        const int code = RunInFaultyChild([&](TFaultyFileSystem& faulty) {
          TFaultyFileSystem::TFault fault;
          fault.Op = op;
          fault.PathPart = "dorvik.ini";
          fault.Skip = skip;
          fault.Crash = true;
          fault.PartialWrite = false;
          faulty.AddFault(fault);
          if (!RewriteFileInPlace(name, after)) throw std::runtime_error("refused");
        });
        ASSERT_TRUE(code == 0 || code == TFaultyFileSystem::kCrashExitCode) << code;
        killed += code != 0;
        const std::vector<std::string> lines = TextLines(ReadAll(name));
        EXPECT_TRUE(lines == TextLines(before) || lines == TextLines(after)) << ReadAll(name);
        if (code == 0) EXPECT_EQ(ReadAll(name), after);
      }
    }
    EXPECT_GE(killed, 4);
  }
}

// A share whose server renames no open file, reached through a client that lets the server's
// handle of a closed file go only a moment after the close returned: the rename refused as of a
// file in use just after the close is asked again, and takes; a file that stays in use is still
// refused, and left under its name.
TEST(RenameOpen, ARenameRefusedForAMomentAfterTheCloseIsAskedAgainAndOneStillRefusedFails) {
  TTempDirectory dir;
  TFaultyFileSystem faulty;
  TScopedFileSystem scope(faulty);
  TFaultyFileSystem::TFault inUse;
  inUse.Op = foRename;
  inUse.PathPart = "new";
  inUse.Error = ERROR_SHARING_VIOLATION;

  inUse.Times = 3;  // the open file's rename, then twice after the close
  faulty.AddFault(inUse);
  THandle h = FileCreate(dir.File("new"), fmShareExclusive);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_EQ(FileWrite(h, "abc", 3), 3);
  EXPECT_TRUE(faulty.RenameOpen(h, dir.File("new"), dir.File("target")));
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(dir.File("target")), "abc");

  faulty.ClearFaults();
  inUse.Times = -1;
  faulty.AddFault(inUse);
  h = FileCreate(dir.File("new2"), fmShareExclusive);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(faulty.RenameOpen(h, dir.File("new2"), dir.File("target2")));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  if (h != INVALID_HANDLE_VALUE) FileClose(h);
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"new2", "target"}));
}
