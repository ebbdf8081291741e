// The version conversion of a 20,000-record register ended by a crash at file calls spread
// evenly over it: afterwards the register is the original, whole, or converted, whole, never
// smaller; and another process that opens the register while it converts waits for it or is
// told it is busy, never seeing part of it.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "framework/base/FileRefusal.h"
#include "framework/base/tests/ChildProcess.h"
#include "framework/base/tests/SweepPlan.h"
#include "storage/tests/TableFixture.h"

using namespace storage_test;

namespace {

constexpr int kRows = 20000;

// A version-2 register of kRows rows; its bytes.
std::string MakeOld(const AnsiString& path) {
  return MakeVersion2(path, [](TRegister& old) {
    for (int i = 0; i < kRows; ++i) old.Add("R" + std::to_string(i), "F", i % 1000, 1 + i % 2);
  });
}

// The register's version, record count and the sum of its SUMMA column, read as it is.
struct TSeen {
  int Version = -1, Records = -1;
  double Sum = 0;
};
TSeen Look(const AnsiString& path) {
  TSeen seen;
  const std::string bytes = Bytes(path);
  if (bytes.size() < 32) return seen;
  seen.Version = static_cast<unsigned char>(bytes[14]);
  TRegister r(path);
  r.T->SetVers(Byte(seen.Version));
  r.T->Open();
  seen.Records = r.T->RecordCount();
  for (r.T->First(); !r.T->Eof(); r.T->Next()) seen.Sum += r.F("SUMMA")->AsFloat();
  return seen;
}

double ExpectedSum() {
  double sum = 0;
  for (int i = 0; i < kRows; ++i) sum += i % 1000;
  return sum;
}

TEST(ConvertCrash, EndedAnywhereTheRegisterIsWholeInOneVersionOrTheOther) {
  const sweep_plan::TFilesInMemory memory;
  TTempDirectory dir;
  const AnsiString path = dir.File("SOBES24011.dbf");
  const AnsiString pristine = dir.File("pristine");
  const std::string original = MakeOld(path);
  ASSERT_TRUE(ReplaceFileContents(pristine, original));

  // The calls of each kind a whole conversion makes.
  std::vector<std::pair<TFileOp, int>> calls;
  {
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    TRegister r(path);
    r.T->OnUserConvert = ConvertByText;
    r.T->Open();
    EXPECT_EQ(r.T->RecordCount(), kRows);
    for (TFileOp k : {foOpen, foCreate, foRead, foWrite, foSeek, foSetSize, foFlush, foLock, foRename, foDelete,
                      foClose})
      if (faulty.Calls(k) > 0) calls.emplace_back(k, faulty.Calls(k));
  }
  EXPECT_EQ(Look(path).Version, 3);
  EXPECT_EQ(Bytes(path + "_old"), original);

  int points = 0, converted = 0;
  for (const auto& [kind, count] : calls) {
    // Up to 70 points per kind (under the sanitizers 4), evenly spread, the last call included.
    const int n = sweep_plan::Along(count, 70);
    for (int j = 0; j < n; ++j) {
      const int skip = n == 1 ? 0 : int((long long)(count - 1) * j / (n - 1));
      SCOPED_TRACE("kind " + std::to_string(kind) + " call " + std::to_string(skip));
      for (const auto& e : std::filesystem::directory_iterator(AnsiToUtf8(dir.Path())))
        if (e.path().filename() != "pristine") std::filesystem::remove(e.path());
      ASSERT_TRUE(ReplaceFileContents(path, original));
      ++points;
      const TFileOp op = kind;  // a structured binding is not captured by every compiler
      const int code = RunInFaultyChild([&](TFaultyFileSystem& faulty) {
        TFaultyFileSystem::TFault fault;
        fault.Op = op;
        fault.Skip = skip;
        fault.Crash = true;
        fault.PartialWrite = false;
        faulty.AddFault(fault);
        TRegister r(path);
        r.T->OnUserConvert = ConvertByText;
        r.T->Open();
      });
      // Every point is a call a whole conversion makes: the crash must come there.
      ASSERT_EQ(code, TFaultyFileSystem::kCrashExitCode);
      const TSeen seen = Look(path);
      EXPECT_EQ(seen.Records, kRows);
      EXPECT_DOUBLE_EQ(seen.Sum, ExpectedSum());
      if (seen.Version == 2) {
        EXPECT_EQ(Bytes(path), original);
      } else {
        EXPECT_EQ(seen.Version, 3);
        EXPECT_EQ(Bytes(path + "_old"), original);
        ++converted;
      }
      // The next open converts what is still to convert.
      TRegister again(path);
      again.T->OnUserConvert = ConvertByText;
      if (seen.Version == 2 && j % 10 == 0) {
        again.T->Open();
        EXPECT_EQ(again.T->RecordCount(), kRows);
      }
    }
  }
  std::printf("[ convert ] %d call points ended by a crash, %d left the register converted\n", points, converted);
  // The conversion opens, creates, renames and closes its files, reads the old one and the
  // headers, writes the new one's records in blocks of a quarter of a megabyte (a crash before
  // each of them) and then its header, and flushes it: 40 points.
  sweep_plan::ExpectRan(points, 40, "a crash in the conversion");
}

// The same conversion with the disk failing from a call on (full, or an I/O error): the open
// fails with the cause, and the register is as it was with nothing left beside it, or, when
// the failure came after the new file was in place, converted and whole.
TEST(ConvertCrash, AFailingDiskLeavesTheRegisterAsItWasAndSaysWhy) {
  const sweep_plan::TFilesInMemory memory;
  TTempDirectory dir;
  const AnsiString path = dir.File("SOBES24011.dbf");
  const std::string original = MakeOld(path);
  std::vector<std::pair<TFileOp, int>> calls;
  {
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    TRegister r(path);
    r.T->OnUserConvert = ConvertByText;
    r.T->Open();
    for (TFileOp k : {foOpen, foCreate, foRead, foWrite, foSeek, foSetSize, foFlush, foLock, foRename, foDelete})
      if (faulty.Calls(k) > 0) calls.emplace_back(k, faulty.Calls(k));
  }
  int points = 0, spots = 0;
  for (const auto& [kind, count] : calls) {
    const int n = sweep_plan::Along(count, 12);
    for (int j = 0; j < n; ++j, ++spots) {
      const int skip = n == 1 ? 0 : int((long long)(count - 1) * j / (n - 1));
      for (const DWORD error : {DWORD(ERROR_DISK_FULL), DWORD(ERROR_GEN_FAILURE)}) {
        // Under the sanitizers the two errors take turns from call to call.
        if (sweep_plan::kSpread && (error == ERROR_DISK_FULL) != (spots % 2 == 0)) continue;
        SCOPED_TRACE("kind " + std::to_string(kind) + " call " + std::to_string(skip) + " error " +
                     std::to_string(error));
        for (const auto& e : std::filesystem::directory_iterator(AnsiToUtf8(dir.Path())))
          std::filesystem::remove(e.path());
        ASSERT_TRUE(ReplaceFileContents(path, original));
        ++points;
        AnsiString message;
        {
          TFaultyFileSystem faulty;
          TScopedFileSystem scope(faulty);
          TFaultyFileSystem::TFault fault;
          fault.Op = kind;
          fault.Skip = skip;
          fault.Error = error;
          faulty.AddFault(fault);
          TRegister r(path);
          r.T->OnUserConvert = ConvertByText;
          try {
            r.T->Open();
          } catch (const Exception& e) {
            message = e.Message();
          }
        }
        const TSeen seen = Look(path);
        EXPECT_EQ(seen.Records, kRows);
        if (seen.Version == 2) {
          EXPECT_EQ(Bytes(path), original);
          EXPECT_NE(message.find(RefusalWords(error)), AnsiString::npos) << message;
          int entries = 0;
          for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(AnsiToUtf8(dir.Path())))
            ++entries;
          EXPECT_EQ(entries, 1) << "nothing beside the register";
        } else {
          EXPECT_EQ(seen.Version, 3);
          EXPECT_EQ(Bytes(path + "_old"), original);
        }
      }
    }
  }
  std::printf("[ convert ] %d failing-disk points\n", points);
  // The conversion opens, creates and renames its files, reads them, writes the new one's
  // records in blocks and then its header, and seeks 13 times (12 points, spread over them): 35
  // points, each failing two ways (under the sanitizers one of them).
  sweep_plan::ExpectRan(points, (sweep_plan::kSpread ? 1 : 2) * (sweep_plan::Along(13, 12) + sweep_plan::Visited(23)),
                        "a failing disk under the conversion");
}

// A second process opens the register again and again while the first converts it: it waits
// for the conversion or is told the register is busy, and whenever it opens it sees all of it.
TEST(ConvertCrash, ASecondOperatorWaitsOrIsToldNeverSeesPart) {
  TTempDirectory dir;
  const AnsiString path = dir.File("SOBES24011.dbf");
  MakeOld(path);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(ready[0]);
    int rows = 0;
    TRegister r(path);
    r.T->OnUserConvert = [&](TmDbfTable* self, TmDbfTable* old, Byte v) {
      if (write(ready[1], "x", 1) != 1) _exit(2);  // the register is held from here on
      // Slowed down so that the other process tries while it runs.
      self->AfterPost = [&](TDataSet*) {
        if (++rows % 1000 == 0) usleep(20000);
      };
      ConvertByText(self, old, v);
      self->AfterPost = nullptr;
    };
    try {
      r.T->Open();
    } catch (...) {
      _exit(3);
    }
    _exit(r.T->RecordCount() == kRows ? 0 : 4);
  }
  close(ready[1]);
  char go;
  ASSERT_EQ(read(ready[0], &go, 1), 1);
  int opened = 0, busy = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    TRegister r(path);
    r.T->OnUserConvert = ConvertByText;
    try {
      r.T->Open();
      ++opened;
      EXPECT_EQ(r.T->FileVers(), 3);
      EXPECT_EQ(r.T->RecordCount(), kRows);
    } catch (const EDBFBusy&) {
      ++busy;
    }
  }
  EXPECT_EQ(child_process::Wait(pid), child_process::EndedWith(0))
      << "3: the conversion raised; 4: it counted another number of records";
  EXPECT_GT(opened, 0);
  std::printf("[ convert ] the second process opened %d times, was told busy %d times\n", opened, busy);
}

}  // namespace
