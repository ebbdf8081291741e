// Opens and locks on a share reached through a user-space client (smbnetfs over a Samba server of
// the test's own, sshfs over an SSH server of its own; two workstations), whose byte-range locks
// stay inside one mount: the file service carries its share claims and exclusive locks to the
// other workstation through lock folders and open marks beside the file, and takes over another
// computer's only once its beat has stood still.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/base/Waits.h"
#include "framework/base/tests/AnyShare.h"

namespace {

const AnsiString kName = "SOBES08011.dbf";

std::string Text(const AnsiString& path) {
  AnsiString text;
  ReadFileContents(path, text);
  return std::string(text.data(), text.size());
}

// The owner line of a lock folder: its one file, named after the token of its making.
std::string OwnerText(const AnsiString& lockFolder) {
  std::vector<AnsiString> names;
  if (!FileSystem().ListDirectory(lockFolder, names) || names.size() != 1) return std::string();
  return Text(lockFolder + "/" + names.front());
}

// A beat every 100 ms and a lock still for 1.5 s taken over, for a test's scope (the program's
// are 5 s and a minute).
struct TQuickBeat {
  TQuickBeat() { TFileSystem::SetLockBeat(std::chrono::milliseconds(100), std::chrono::milliseconds(1500)); }
  ~TQuickBeat() { TFileSystem::SetLockBeat(std::chrono::seconds(5), std::chrono::seconds(60)); }
};

}  // namespace

class ShareClaims : public testing::TestWithParam<share_test::TShareKind> {};

TEST_P(ShareClaims, AnOpenOfOneWorkstationKeepsAnExclusiveOpenOfTheOtherOutAndTheReverse) {
  share_test::TAnyShare share(GetParam(), 2);
  BR_SHARE_UP_OR_SKIP(share);
  ASSERT_TRUE(ReplaceFileContents(share.Folder(0) + kName, std::string(4096, 'r')));
  const AnsiString here = share.Folder(0) + kName, there = share.Folder(1) + kName;

  const THandle open = FileOpen(here, fmOpenReadWrite | fmShareDenyNone);
  ASSERT_NE(open, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FileOpen(there, fmOpenReadWrite | fmShareExclusive), INVALID_HANDLE_VALUE)
      << "an exclusive open did not see the other workstation's open";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  const THandle shared = FileOpen(there, fmOpenReadWrite | fmShareDenyNone);
  ASSERT_NE(shared, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(FileSystem().HeldByOthers(shared));
  EXPECT_FALSE(FileSystem().Rename(there, share.Folder(1) + "moved.dbf", false));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  FileClose(open);
  EXPECT_FALSE(FileSystem().HeldByOthers(shared));
  FileClose(shared);

  const THandle alone = FileOpen(here, fmOpenReadWrite | fmShareExclusive);
  ASSERT_NE(alone, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FileOpen(there, fmOpenRead | fmShareDenyNone), INVALID_HANDLE_VALUE)
      << "an open did not see the other workstation's exclusive open";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  FileClose(alone);
  const THandle after = FileOpen(there, fmOpenRead | fmShareDenyNone);
  EXPECT_NE(after, INVALID_HANDLE_VALUE);
  FileClose(after);

  // A copy of this computer that crashed with the file open left its mark: the next exclusive
  // open takes it over and takes it away.
  std::fflush(nullptr);
  const pid_t crashed = fork();
  if (crashed == 0) _exit(FileOpen(there, fmOpenReadWrite | fmShareDenyNone) != INVALID_HANDLE_VALUE ? 0 : 1);
  ASSERT_EQ(child_process::Wait(crashed), child_process::EndedWith(0));
  const THandle again = FileOpen(here, fmOpenReadWrite | fmShareExclusive);
  EXPECT_NE(again, INVALID_HANDLE_VALUE) << "a crashed copy's open still keeps the file";
  FileClose(again);
  EXPECT_EQ(share_test::LeftOnceSettled(share.Share(), here, kName), std::vector<AnsiString>{kName})
      << "lock folders or marks stayed behind";
}

TEST_P(ShareClaims, AnotherComputersLockIsTakenOverOnlyOnceItsBeatStandsStill) {
  share_test::TAnyShare share(GetParam(), 1);
  BR_SHARE_UP_OR_SKIP(share);
  TQuickBeat quick;
  ASSERT_TRUE(ReplaceFileContents(share.Folder(0) + kName, std::string(4096, 'r')));
  // Another computer's lock of a range and its open of the file, left by a computer that went
  // down, and its lock of another range, still beating.
  const std::string served = AnsiToUtf8(share.Served() + kName);
  for (const char* d : {".~lock100-10", ".~lock200-10", ".~open"}) ASSERT_EQ(mkdir((served + d).c_str(), 0777), 0);
  ASSERT_TRUE(ReplaceFileContents(share.Served() + kName + ".~lock100-10/owner", std::string("OTHERPC 1 7\n")));
  ASSERT_TRUE(ReplaceFileContents(share.Served() + kName + ".~open/OTHERPC-1-3", std::string("OTHERPC 1 7\n")));
  std::atomic<bool> stop{false};
  std::thread beating([&] {
    for (int beat = 0; !stop; ++beat) {
      ReplaceFileContents(share.Served() + kName + ".~lock200-10/owner", "OTHERPC 2 " + std::to_string(beat) + "\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });

  const THandle h = FileOpen(share.Folder(0) + kName, fmOpenReadWrite | fmShareDenyNone);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(FileSystem().HeldByOthers(h));
  EXPECT_FALSE(LockFile(h, 100, 10));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_LOCK_VIOLATION));
  // Asked again and again, the still one is taken over; the beating one never is, also well
  // past the time the still one took.
  const auto start = std::chrono::steady_clock::now();
  bool taken = false;
  while (!taken && std::chrono::steady_clock::now() - start < child_process::Deadline(std::chrono::minutes(2))) {
    taken = LockFile(h, 100, 10);
    EXPECT_FALSE(LockFile(h, 200, 10)) << "a computer still beating lost its lock";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(taken) << "a still lock was never taken over";
  const auto took = std::chrono::steady_clock::now() - start;
  while (std::chrono::steady_clock::now() - start < 2 * took + std::chrono::seconds(1)) {
    EXPECT_FALSE(LockFile(h, 200, 10)) << "a computer still beating lost its lock";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(FileSystem().HeldByOthers(h)) << "the still open's mark still holds the file";

  // This process beats too, while it holds its lock.
  const AnsiString folder = share.Served() + kName + ".~lock100-10";
  const std::string first = OwnerText(folder);
  EXPECT_NE(first, "") << "the lock folder holds no owner of this process alone";
  bool beat = false;
  for (int i = 0; i < 200 && !beat; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    beat = OwnerText(folder) != first;
  }
  EXPECT_TRUE(beat) << "the holder's beat stood still";
  stop = true;
  beating.join();
  ASSERT_TRUE(UnlockFile(h, 100, 10));
  FileClose(h);
}

// A computer seen still for the still time may wake at the very moment its lock is taken over,
// look at its token just before the folder is moved aside, and then write for a quarter of the
// still time without looking again. The taker holds the lock from the moment it moved the still
// one aside (no third can make it meanwhile) but uses it only once that quarter has passed.
TEST_P(ShareClaims, ALockTakenOverFromAStillComputerIsUsedOnlyOnceThatComputersLastLookHasRunOut) {
  share_test::TAnyShare share(GetParam(), 1);
  BR_SHARE_UP_OR_SKIP(share);
  TQuickBeat quick;
  const auto quarter = std::chrono::milliseconds(1500 / 4);
  ASSERT_TRUE(ReplaceFileContents(share.Folder(0) + kName, std::string(4096, 'r')));
  const AnsiString folder = share.Served() + kName + ".~lock100-10";
  ASSERT_EQ(mkdir(AnsiToUtf8(folder).c_str(), 0777), 0);
  ASSERT_TRUE(ReplaceFileContents(folder + "/OTHERPC-1-1", std::string("OTHERPC 1 7\n")));
  // The server's side: when the still owner went, and when the taker's own came.
  using Clock = std::chrono::steady_clock;
  std::atomic<bool> stop{false};
  std::atomic<Clock::rep> stillWent{0}, takerCame{0};
  std::thread watching([&] {
    while (!stop) {
      std::vector<AnsiString> names;
      FileSystem().ListDirectory(folder, names);
      const bool still = std::find(names.begin(), names.end(), "OTHERPC-1-1"_a) != names.end();
      const auto now = Clock::now().time_since_epoch().count();
      if (!still && stillWent == 0) stillWent = now;
      if (!still && !names.empty() && takerCame == 0) takerCame = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const THandle h = FileOpen(share.Folder(0) + kName, fmOpenReadWrite | fmShareDenyNone);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  bool taken = false;
  const auto start = Clock::now();
  while (!taken && Clock::now() - start < child_process::Deadline(std::chrono::minutes(1))) {
    taken = LockFile(h, 100, 10);
    if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const auto usable = Clock::now().time_since_epoch().count();
  stop = true;
  watching.join();
  ASSERT_TRUE(taken) << "the still computer's lock was never taken over";
  ASSERT_NE(stillWent.load(), 0);
  EXPECT_GE(Clock::duration(usable - stillWent), quarter) << "the lock was used while the still one's look held";
  // Held meanwhile: the taker's owner came well before the lock was used.
  ASSERT_NE(takerCame.load(), 0);
  EXPECT_LT(Clock::duration(takerCame - stillWent), quarter);
  EXPECT_TRUE(UnlockFile(h, 100, 10));
  FileClose(h);
}

// A workstation stood still (a computer suspended, or cut off) longer than the still time while
// it held a lock, and the other workstation took the lock over. Woken, it writes nothing under
// the lock it lost (the other may be writing the same record), its beat does not take the lock
// back, and letting go of it leaves the other's lock in place: whether the taker still holds the
// lock when it wakes, has written and let it go, or a third has made the lock anew since. The
// first workstation is a child process, stopped with SIGSTOP.
enum class TAfterTakeover { TakerHolds, TakerLetGo, MadeAnew };

void StoodStillThrough(share_test::TAnyShare& share, TAfterTakeover after) {
  const std::string contents(4096, 'r');
  ASSERT_TRUE(ReplaceFileContents(share.Folder(0) + kName, contents));
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  std::fflush(nullptr);
  const pid_t sleeper = fork();
  if (sleeper == 0) {
    const THandle h = FileOpen(share.Folder(0) + kName, fmOpenReadWrite | fmShareDenyNone);
    const char locked = h != INVALID_HANDLE_VALUE && LockFile(h, 100, 10) ? 1 : 0;
    if (write(ready[1], &locked, 1) != 1 || !locked) _exit(2);
    char byte = 0;
    if (!child_process::ReadWithin(go[0], byte)) _exit(2);
    // Woken: the post it was making goes on.
    const bool refused = FileSeek(h, 100, 0) == 100 && FileWrite(h, "w", 1) == -1 &&
                         GetLastError() == DWORD(ERROR_CLAIM_LOST);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // five beats
    UnlockFile(h, 100, 10);
    FileClose(h);
    _exit(refused ? 0 : 3);
  }
  ASSERT_GT(sleeper, 0);
  char locked = 0;
  ASSERT_TRUE(child_process::ReadWithin(ready[0], locked));
  ASSERT_EQ(locked, 1);
  kill(sleeper, SIGSTOP);
  const THandle h = FileOpen(share.Folder(1) + kName, fmOpenReadWrite | fmShareDenyNone);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  bool taken = false;
  const auto start = std::chrono::steady_clock::now();
  while (!taken && std::chrono::steady_clock::now() - start < child_process::Deadline(std::chrono::minutes(1))) {
    taken = LockFile(h, 100, 10);
    if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(taken) << "the still workstation's lock was never taken over";
  std::string expected = contents;
  if (after != TAfterTakeover::TakerHolds) {
    // The taker posts its record and lets the lock go.
    ASSERT_EQ(FileSeek(h, 100, 0), 100);
    ASSERT_EQ(FileWrite(h, "B", 1), 1);
    expected[100] = 'B';
    ASSERT_TRUE(UnlockFile(h, 100, 10));
  }
  THandle third = INVALID_HANDLE_VALUE;
  if (after == TAfterTakeover::MadeAnew) {
    third = FileOpen(share.Folder(1) + kName, fmOpenReadWrite | fmShareDenyNone);
    ASSERT_TRUE(LockFile(third, 100, 10));
  }
  kill(sleeper, SIGCONT);
  ASSERT_EQ(write(go[1], "g", 1), 1);
  EXPECT_EQ(child_process::Wait(sleeper), child_process::EndedWith(0))
      << "the woken workstation wrote under the lock it lost";
  EXPECT_TRUE(Text(share.Served() + kName) == expected) << "the file was written by the woken workstation";
  const AnsiString folder = share.Served() + kName + ".~lock100-10";
  if (after == TAfterTakeover::TakerLetGo) {
    EXPECT_EQ(OwnerText(folder), "") << "the woken workstation took the lock back";
  } else {
    EXPECT_NE(OwnerText(folder).find(" " + std::to_string(getpid()) + " "), std::string::npos)
        << "the lock is not the taker's any more: " << OwnerText(folder);
    // Still held here: the other workstation cannot have it.
    const THandle other = FileOpen(share.Folder(0) + kName, fmOpenReadWrite | fmShareDenyNone);
    EXPECT_FALSE(LockFile(other, 100, 10)) << "the holder's lock was removed";
    FileClose(other);
  }
  if (after == TAfterTakeover::TakerHolds) EXPECT_TRUE(UnlockFile(h, 100, 10));
  if (third != INVALID_HANDLE_VALUE) {
    EXPECT_TRUE(UnlockFile(third, 100, 10));
    FileClose(third);
  }
  FileClose(h);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

TEST_P(ShareClaims, ALockTakenOverWhileItsHolderStoodStillIsNeitherWrittenUnderNorTakenBackNorRemoved) {
  share_test::TAnyShare share(GetParam(), 2);
  BR_SHARE_UP_OR_SKIP(share);
  TQuickBeat quick;
  StoodStillThrough(share, TAfterTakeover::TakerHolds);
}

TEST_P(ShareClaims, AHolderThatStoodStillWritesNothingOnceTheTakerLetGoOrAThirdMadeTheLockAnew) {
  share_test::TAnyShare share(GetParam(), 2);
  BR_SHARE_UP_OR_SKIP(share);
  TQuickBeat quick;
  {
    SCOPED_TRACE("the taker let go");
    StoodStillThrough(share, TAfterTakeover::TakerLetGo);
  }
  {
    SCOPED_TRACE("a third made the lock anew");
    StoodStillThrough(share, TAfterTakeover::MadeAnew);
  }
}


// A holder judges how long ago it last saw its lock as its own on the clock that runs on while
// the computer sleeps: a computer that slept (its steady clock stood still meanwhile) looks again
// before it writes, and finds the lock another made anew; one that did not sleep writes on the
// strength of its last look. The test's clocks: a suspend moves the boot clock alone. The beat is
// kept from looking meanwhile.
TEST_P(ShareClaims, AHolderThatSleptLooksAgainBeforeItWritesByTheClockThatRanOnWhileItSlept) {
  share_test::TAnyShare share(GetParam(), 1);
  BR_SHARE_UP_OR_SKIP(share);
  TFileSystem::SetLockBeat(std::chrono::hours(1), std::chrono::seconds(60));
  struct TRestore {
    ~TRestore() { TFileSystem::SetLockBeat(std::chrono::seconds(5), std::chrono::seconds(60)); }
  } restore;
  ASSERT_TRUE(ReplaceFileContents(share.Folder(0) + kName, std::string(4096, 'r')));
  const AnsiString folder = share.Served() + kName + ".~lock100-10";
  const auto madeAnewByAnother = [&] {
    std::vector<AnsiString> names;
    ASSERT_TRUE(FileSystem().ListDirectory(folder, names));
    ASSERT_EQ(names.size(), 1u);
    ASSERT_EQ(unlink(AnsiToUtf8(folder + "/" + names.front()).c_str()), 0);
    ASSERT_TRUE(ReplaceFileContents(folder + "/OTHERPC-1-1", std::string("OTHERPC 1 7\n")));
  };
  waits::TMovedClock clock;
  {
    SCOPED_TRACE("awake");
    const THandle h = FileOpen(share.Folder(0) + kName, fmOpenReadWrite | fmShareDenyNone);
    ASSERT_TRUE(LockFile(h, 100, 10));
    madeAnewByAnother();
    clock.Sleep(std::chrono::seconds(5));  // well within a quarter of the still time
    ASSERT_EQ(FileSeek(h, 100, 0), 100);
    EXPECT_EQ(FileWrite(h, "a", 1), 1) << "a holder that did not sleep looked again at once";
    FileClose(h);
    std::filesystem::remove_all(AnsiToUtf8(folder));
  }
  {
    SCOPED_TRACE("asleep");
    const THandle h = FileOpen(share.Folder(0) + kName, fmOpenReadWrite | fmShareDenyNone);
    ASSERT_TRUE(LockFile(h, 100, 10));
    madeAnewByAnother();
    clock.Suspend(std::chrono::seconds(20));  // past a quarter of the still time, the steady clock still
    ASSERT_EQ(FileSeek(h, 100, 0), 100);
    EXPECT_EQ(FileWrite(h, "s", 1), -1) << "a holder that slept wrote under a lock another made anew";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLAIM_LOST));
    FileClose(h);
  }
  EXPECT_EQ(Text(share.Served() + kName)[100], 'a');
}

INSTANTIATE_TEST_SUITE_P(, ShareClaims, share_test::EveryShare(), share_test::ShareTestName);
