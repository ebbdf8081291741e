#include "framework/base/Streams.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "framework/base/Text.h"
#include "framework/base/tests/ChildProcess.h"

namespace {

AnsiString ReadAll(const AnsiString& name) {
  AnsiString data;
  EXPECT_TRUE(ReadFileContents(name, data));
  return data;
}

// Runs `body` in a child process and returns how it ended (its exit code is what `body`
// returned); the child gets a fresh open of every file it touches, as another copy of the
// program would.
child_process::TEnd InChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  return child_process::Wait(pid);
}

}  // namespace

TEST(FileStream, WritesSeeksSizesAndReadsBack) {
  TTempDirectory dir;
  AnsiString name = dir.File("data.bin");
  {
    TFileStream s(name, fmCreate);
    s.WriteBuffer("0123456789", 10);
    EXPECT_EQ(s.Size(), 10);
    EXPECT_EQ(s.Seek(-4, soFromEnd), 6);
    s.WriteBuffer("AB", 2);
    EXPECT_EQ(s.Position(), 8);
    s.SetSize(9);
    EXPECT_EQ(s.Size(), 9);
    EXPECT_EQ(s.Position(), 8);
    s.SetSize(4);
    EXPECT_EQ(s.Position(), 4);  // never beyond the new end
  }
  EXPECT_EQ(ReadAll(name), "0123");

  TFileStream r(name, fmOpenRead | fmShareDenyNone);
  char buf[8] = {};
  EXPECT_EQ(r.Read(buf, 8), 4);  // short at the end
  EXPECT_EQ(r.Read(buf, 8), 0);
  r.SetPosition(2);
  try {
    r.ReadBuffer(buf, 3);
    FAIL() << "a short read must raise";
  } catch (const EReadError& e) {
    EXPECT_EQ(
        e.Message(),
        "Файл '"_a + name + "' короче, чем должен быть: он повреждён или его ещё пишет другая программа."_a);
  }
  // A stream opened for reading refuses to write even though the file could be written.
  EXPECT_EQ(r.Write("x", 1), -1);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_THROW(r.WriteBuffer("x", 1), EWriteError);
  EXPECT_EQ(ReadAll(name), "0123");

  TMemoryStream m;
  r.SetPosition(1);
  EXPECT_EQ(m.CopyFrom(r, 2), 2);
  EXPECT_EQ(m.CopyFrom(r, 0), 4);  // 0 copies the whole source from its start
  EXPECT_EQ(AnsiString(static_cast<char*>(m.Memory()), 6), "120123");
}

TEST(FileStream, FailuresNameTheFileAndTheReason) {
  TTempDirectory dir;
  AnsiString missing = dir.File("нет.dbf"_a);
  try {
    TFileStream s(missing, fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Файл '"_a + missing + "' не найден."_a);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  }
  try {
    TFileStream s(dir.File("no/such/dir.dbf"), fmCreate);
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Не найдена папка файла '"_a + dir.File("no/such/dir.dbf") + "'.");
  }
  // A directory is not a file.
  EXPECT_THROW(TFileStream(dir.Path(), fmOpenRead), EFOpenError);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// A full disk, a file another program holds and a file without rights, met while a document is
// written through a file stream: each says so in the operator's words and names the file, never
// the stream's English words.
TEST(FileStream, RefusedWritesSayWhatHappenedToWhichFile) {
  TTempDirectory dir;
  const AnsiString name = dir.File("Реестр.xml"_a);
  {
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    faulty.FailOn(foWrite, "Реестр"_a);
    TFileStream s(name, fmCreate);
    try {
      s.WriteBuffer("<r/>", 4);
      FAIL() << "a write to a full disk must raise";
    } catch (const EWriteError& e) {
      EXPECT_EQ(e.Message(), "Недостаточно места на диске для записи файла '"_a + name + "'.");
    }
    try {
      s.SetPosition(0);
      faulty.ClearFaults();
      faulty.FailOn(foSetSize, "Реестр"_a);
      s.SetSize(0);
      FAIL() << "a refused size must raise";
    } catch (const EOSError& e) {
      EXPECT_EQ(e.Message(), "Недостаточно прав на файл \""_a + name + "\"");
      EXPECT_EQ(e.ErrorCode, ERROR_ACCESS_DENIED);
    }
  }
  // Written under a working name of its own, the file is named as the one being written.
  try {
    TFileStream s(NameBeside(name), fmOpenRead | fmShareDenyNone);
    FAIL() << "the working file does not exist";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Файл '"_a + name + "' не найден."_a);
  }
  try {
    TFileStream held(name, fmOpenReadWrite | fmShareExclusive);
    TFileStream s(name, fmOpenReadWrite | fmShareDenyNone);
    FAIL() << "an exclusive holder keeps other opens off";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Файл '"_a + name + "' открыт другой программой или другим пользователем."_a);
  }
}

// A template read through a file that refuses to be measured (a seek fails on a failing share) is
// an error naming the file, never an empty text: the export would write an empty document from it
// and report it done.
TEST(FileStream, AFileThatCannotBeMeasuredIsAnErrorNotAnEmptyText) {
  TTempDirectory dir;
  const AnsiString name = dir.File("dorvik.xml");
  ASSERT_TRUE(ReplaceFileContents(name, "#header\r\n<r>\r\n#end\r\n"));
  for (int seek = 0; seek < 3; ++seek) {
    SCOPED_TRACE(seek);
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    TFaultyFileSystem::TFault fault;
    fault.Op = foSeek;
    fault.Skip = seek;
    fault.Times = 1;
    faulty.AddFault(fault);
    TStringList lines;
    try {
      lines.LoadFromFile(name);
      FAIL() << "read as " << lines.Count() << " lines";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), "Недостаточно прав на файл \""_a + name + "\"");
    }
  }
}

TEST(FileStream, Cp1251NamesBecomeUtf8OnDisk) {
  TTempDirectory dir;
  AnsiString name = dir.File("Реестр №1.dbf"_a);
  { TFileStream s(name, fmCreate); }
  EXPECT_TRUE(FileExists(name));
  EXPECT_TRUE(std::filesystem::exists(AnsiToUtf8(dir.Path()) + "Реестр №1.dbf"));
}

TEST(ShareModes, ExclusiveOpenFailsWhileAnotherStreamHoldsTheFile) {
  TTempDirectory dir;
  AnsiString name = dir.File("t.dbf");
  {
    TFileStream s(name, fmCreate);
    s.WriteBuffer("keep", 4);
  }

  auto shared = std::make_unique<TFileStream>(name, fmOpenReadWrite | fmShareDenyNone);
  TFileStream alsoShared(name, fmOpenRead | fmShareDenyWrite);  // deny-write behaves as deny-none
  EXPECT_TRUE(FileHeldByOthers(*shared));
  try {
    TFileStream s(name, fmOpenReadWrite | fmShareExclusive);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  }
  EXPECT_THROW(TFileStream(name, fmOpenRead), EFOpenError);  // compat is exclusive too
  // Creating over a held file is refused and leaves its bytes alone.
  EXPECT_THROW(TFileStream(name, fmCreate), EFCreateError);
  EXPECT_EQ(ReadAll(name), "keep");

  shared.reset();
  {
    TFileStream stillOne(name, fmOpenRead | fmShareDenyNone);
    EXPECT_TRUE(FileHeldByOthers(stillOne));  // alsoShared
  }
  EXPECT_THROW(TFileStream(name, fmOpenReadWrite | fmShareExclusive), EFOpenError);
}

TEST(ShareModes, AnExclusiveHolderKeepsEveryoneOut) {
  TTempDirectory dir;
  AnsiString name = dir.File("t.dbf");
  { TFileStream s(name, fmCreate); }
  {
    TFileStream owner(name, fmOpenReadWrite | fmShareExclusive);
    EXPECT_FALSE(FileHeldByOthers(owner));
    EXPECT_THROW(TFileStream(name, fmOpenRead | fmShareDenyNone), EFOpenError);
    EXPECT_EQ(InChild([&] {
                THandle h = FileOpen(name, fmOpenRead | fmShareDenyNone);
                return h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION ? 0 : 1;
              }),
              child_process::EndedWith(0));
  }
  TFileStream after(name, fmOpenReadWrite | fmShareDenyNone);  // released when closed
  // Another process holding it is seen too.
  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(toChild[1]);
    close(fromChild[0]);
    THandle h = FileOpen(name, fmOpenRead | fmShareDenyNone);
    char c = h == INVALID_HANDLE_VALUE ? 'F' : 'O';
    (void)!write(fromChild[1], &c, 1);
    (void)!read(toChild[0], &c, 1);  // hold until the parent has looked (or gone)
    _exit(0);
  }
  close(toChild[0]);
  close(fromChild[1]);
  char c = 0;
  bool started = read(fromChild[0], &c, 1) == 1 && c == 'O';
  bool seen = started && FileHeldByOthers(after);
  bool refused = false;
  try {
    TFileStream s(name, fmOpenReadWrite | fmShareExclusive);
  } catch (const EFOpenError&) {
    refused = true;
  }
  close(toChild[1]);  // lets the child go
  close(fromChild[0]);
  EXPECT_EQ(child_process::Wait(pid), child_process::EndedWith(0));
  EXPECT_TRUE(started);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(refused);
  EXPECT_FALSE(FileHeldByOthers(after));
}

TEST(ByteRangeLocks, TwoStreamsInOneProcessExcludeEachOther) {
  TTempDirectory dir;
  AnsiString name = dir.File("t.dbf");
  {
    TFileStream s(name, fmCreate);
    s.WriteBuffer(std::string(200, ' ').data(), 200);
  }
  auto a = std::make_unique<TFileStream>(name, fmOpenReadWrite | fmShareDenyNone);
  TFileStream b(name, fmOpenReadWrite | fmShareDenyNone);

  ASSERT_TRUE(LockFile(*a, 100, 10));
  EXPECT_FALSE(LockFile(b, 105, 1));
  EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
  EXPECT_TRUE(LockFile(b, 110, 5));    // adjacent ranges do not touch
  EXPECT_TRUE(LockFile(*a, 100, 10));  // a holder may take its own range again

  // Shared locks coexist, but not with an exclusive one.
  EXPECT_TRUE(LockFileEx(a->Handle(), LOCKFILE_FAIL_IMMEDIATELY, 0, 32));
  EXPECT_TRUE(LockFileEx(b.Handle(), LOCKFILE_FAIL_IMMEDIATELY, 0, 32));
  EXPECT_FALSE(LockFileEx(b.Handle(), LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK, 0, 32));

  ASSERT_TRUE(UnlockFile(*a, 100, 10));
  EXPECT_TRUE(LockFile(b, 100, 10));
  ASSERT_TRUE(UnlockFile(b, 100, 10));
  ASSERT_TRUE(LockFile(*a, 100, 10));
  a.reset();  // closing releases every lock of the stream
  EXPECT_TRUE(LockFile(b, 100, 10));

  // Ranges must be real and stay clear of the share sentinel.
  EXPECT_FALSE(LockFile(b, 10, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(LockFile(b, kShareLockOffset - 1, 2));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ByteRangeLocks, AChildProcessIsExcludedAndWaitsWhenAsked) {
  TTempDirectory dir;
  AnsiString name = dir.File("t.dbf");
  { TFileStream s(name, fmCreate); }
  TFileStream mine(name, fmOpenReadWrite | fmShareDenyNone);
  ASSERT_TRUE(LockFile(mine, 0, 32));
  EXPECT_EQ(InChild([&] {
              TFileStream other(name, fmOpenReadWrite | fmShareDenyNone);
              bool blocked = !LockFile(other, 31, 1) && GetLastError() == ERROR_LOCK_VIOLATION;
              return blocked && LockFile(other, 32, 1) ? 0 : 1;
            }),
            child_process::EndedWith(0));

  // A waiting lock is granted once the holder lets go.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    TFileStream other(name, fmOpenReadWrite | fmShareDenyNone);
    (void)!write(ready[1], "r", 1);
    bool got = LockFileEx(other.Handle(), LOCKFILE_EXCLUSIVE_LOCK, 0, 32);
    _exit(got ? 0 : 1);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  Sleep(50);
  ASSERT_TRUE(UnlockFile(mine, 0, 32));
  EXPECT_EQ(child_process::Wait(pid), child_process::EndedWith(0)) << "the waiting child";
  close(ready[0]);
  close(ready[1]);
}

TEST(ByteRangeLocks, ExclusiveLocksWorkOnReadOnlyStreams) {
  TTempDirectory dir;
  AnsiString name = dir.File("t.dbf");
  { TFileStream s(name, fmCreate); }
  TFileStream reader(name, fmOpenRead | fmShareDenyNone);
  TFileStream writer(name, fmOpenReadWrite | fmShareDenyNone);
  ASSERT_TRUE(LockFile(reader, 0, 10));
  EXPECT_FALSE(LockFile(writer, 5, 1));
}

TEST(MemoryStream, GrowsInGranulesAndFillsGaps) {
  TMemoryStream m;
  m.WriteBuffer("a", 1);
  EXPECT_EQ(m.Capacity(), 8192);
  m.SetPosition(4);
  m.WriteBuffer("b", 1);
  EXPECT_EQ(m.Size(), 5);
  EXPECT_EQ(std::memcmp(m.Memory(), "a\0\0\0b", 5), 0);
  m.SetSize(2);
  EXPECT_EQ(m.Position(), 2);
  char buf[4];
  EXPECT_EQ(m.Read(buf, 4), 0);

  // A descendant may choose its own growth; the stream keeps what it chose.
  struct Coarse : TMemoryStream {
    void* Realloc(Int64& newCapacity) override {
      if (newCapacity > 0) newCapacity = (newCapacity + 99) / 100 * 100;
      if (newCapacity == Capacity()) return Memory();
      if (newCapacity == 0) {
        std::free(Memory());
        return nullptr;
      }
      return std::realloc(Memory(), static_cast<std::size_t>(newCapacity));
    }
  } c;
  c.WriteBuffer("xyz", 3);
  EXPECT_EQ(c.Capacity(), 100);
  c.WriteBuffer(std::string(150, 'q').data(), 150);
  EXPECT_EQ(c.Capacity(), 200);
  EXPECT_EQ(std::memcmp(c.Memory(), "xyzqq", 5), 0);

  TStringStream source("строка"_a);
  m.LoadFromStream(source);
  EXPECT_EQ(m.Size(), 6);
  EXPECT_EQ(m.Position(), 0);
  TStringStream dest;
  m.SaveToStream(dest);
  EXPECT_EQ(dest.DataString(), "строка"_a);
  dest.SetPosition(2);
  EXPECT_EQ(dest.ReadString(10), "рока"_a);
  dest.SetPosition(1);
  dest.WriteString("XX");
  EXPECT_EQ(dest.DataString(), "сXXока"_a);
}

TEST(StringsStreaming, BytesAsTheyAreAndSavesThatNeverLoseTheOldFile) {
  TTempDirectory dir;
  AnsiString name = dir.File("list.txt");
  ASSERT_TRUE(ReplaceFileContents(name, "первая\r\nвторая\nтретья"_a));
  TStringList list;
  list.LoadFromFile(name);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list[1], "вторая"_a);

  list.Add("ё"_a);
  list.SaveToFile(name);
  EXPECT_EQ(ReadAll(name), "первая\r\nвторая\r\nтретья\r\nё\r\n"_a);

  TStringStream stream("skip|a\nb");
  stream.SetPosition(5);  // from the position on
  list.LoadFromStream(stream);
  EXPECT_EQ(list.CommaText(), "a,b");
  TStringStream out;
  list.SaveToStream(out);
  EXPECT_EQ(out.DataString(), "a\r\nb\r\n");

  {
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    faulty.FailOn(foWrite, "list.txt");
    EXPECT_THROW(list.SaveToFile(name), EFCreateError);
  }
  EXPECT_EQ(ReadAll(name), "первая\r\nвторая\r\nтретья\r\nё\r\n"_a);
  try {
    list.LoadFromFile(dir.File("none.txt"));
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Файл '"_a + dir.File("none.txt") + "' не найден."_a);
  }
  EXPECT_EQ(list.CommaText(), "a,b");  // a failed load keeps the lines
}
