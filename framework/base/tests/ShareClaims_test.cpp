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

#include <atomic>
#include <chrono>
#include <thread>

#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/base/tests/AnyShare.h"

namespace {

const AnsiString kName = "SOBES08011.dbf";

std::string Text(const AnsiString& path) {
  AnsiString text;
  ReadFileContents(path, text);
  return std::string(text.data(), text.size());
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
  if (!share.Skipped().empty()) GTEST_SKIP() << share.Skipped();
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
  if (!share.Skipped().empty()) GTEST_SKIP() << share.Skipped();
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
  while (!taken && std::chrono::steady_clock::now() - start < std::chrono::seconds(120)) {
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
  const AnsiString owner = share.Served() + kName + ".~lock100-10/owner";
  const std::string first = Text(owner);
  bool beat = false;
  for (int i = 0; i < 200 && !beat; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    beat = Text(owner) != first;
  }
  EXPECT_TRUE(beat) << "the holder's beat stood still";
  stop = true;
  beating.join();
  ASSERT_TRUE(UnlockFile(h, 100, 10));
  FileClose(h);
}

// A workstation stood still (a computer suspended, or cut off) longer than the still time while
// it held a lock, and the other workstation took the lock over. Woken, it writes nothing under
// the lock it lost (the other may be writing the same record), its beat does not take the lock
// back, and letting go of it leaves the other's lock in place. The first workstation is a child
// process, stopped with SIGSTOP.
TEST_P(ShareClaims, ALockTakenOverWhileItsHolderStoodStillIsNeitherWrittenUnderNorTakenBackNorRemoved) {
  share_test::TAnyShare share(GetParam(), 2);
  if (!share.Skipped().empty()) GTEST_SKIP() << share.Skipped();
  TQuickBeat quick;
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
    if (read(go[0], &byte, 1) != 1) _exit(2);
    // Woken: the post it was making goes on.
    const bool refused = FileSeek(h, 100, 0) == 100 && FileWrite(h, "w", 1) == -1 &&
                         GetLastError() == DWORD(ERROR_LOCK_VIOLATION);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // five beats
    UnlockFile(h, 100, 10);
    FileClose(h);
    _exit(refused ? 0 : 3);
  }
  ASSERT_GT(sleeper, 0);
  char locked = 0;
  ASSERT_EQ(read(ready[0], &locked, 1), 1);
  ASSERT_EQ(locked, 1);
  kill(sleeper, SIGSTOP);
  const THandle h = FileOpen(share.Folder(1) + kName, fmOpenReadWrite | fmShareDenyNone);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  bool taken = false;
  const auto start = std::chrono::steady_clock::now();
  while (!taken && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
    taken = LockFile(h, 100, 10);
    if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(taken) << "the still workstation's lock was never taken over";
  kill(sleeper, SIGCONT);
  ASSERT_EQ(write(go[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(sleeper, &status, 0), sleeper);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the woken workstation wrote under the lock it lost (status " << status << ")";
  const AnsiString owner = share.Served() + kName + ".~lock100-10/owner";
  EXPECT_NE(Text(owner).find(" " + std::to_string(getpid()) + " "), std::string::npos)
      << "the lock is not the taker's any more: " << Text(owner);
  EXPECT_TRUE(Text(share.Served() + kName) == contents) << "the file was written";
  // Still this workstation's: the other cannot have it.
  const THandle other = FileOpen(share.Folder(0) + kName, fmOpenReadWrite | fmShareDenyNone);
  EXPECT_FALSE(LockFile(other, 100, 10)) << "the taker's lock was removed";
  FileClose(other);
  EXPECT_TRUE(UnlockFile(h, 100, 10));
  FileClose(h);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

INSTANTIATE_TEST_SUITE_P(, ShareClaims, share_test::EveryShare(), share_test::ShareTestName);
