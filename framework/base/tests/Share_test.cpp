// Files on a network share reached through a user-space client (smbnetfs over a Samba server of
// the test's own, sshfs over an SSH server of its own; two workstations): the file service says
// that the byte-range locks stay on one computer there (not for local folders), and carries its
// exclusive locks to the other workstation as lock files.
#include <gtest/gtest.h>
#include <unistd.h>

#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/base/tests/AnyShare.h"

class Share : public testing::TestWithParam<share_test::TShareKind> {};

TEST_P(Share, ExclusiveLocksReachTheOtherWorkstationThroughLockFiles) {
  share_test::TAnyShare share(GetParam(), 2);
  BR_SHARE_UP_OR_SKIP(share);
  TTempDirectory local;
  EXPECT_TRUE(FileSystem().LocksReachOtherComputers(local.Path()));
  EXPECT_TRUE(FileSystem().LocksReachOtherComputers(ExcludeTrailingPathDelimiter(local.Path())));
  EXPECT_FALSE(FileSystem().LocksReachOtherComputers(share.Folder(0)));
  EXPECT_FALSE(FileSystem().LocksReachOtherComputers(share.Folder(1) + "DB"));  // not made yet

  // The byte-range locks themselves stay inside one mount; an exclusive one is carried to the
  // other workstation by its lock file beside the file, which goes with the unlock and the close.
  const AnsiString name = "SOBES08011.dbf";
  ASSERT_TRUE(ReplaceFileContents(share.Folder(0) + name, std::string(4096, 'r')));
  const THandle first = FileOpen(share.Folder(0) + name, fmOpenReadWrite | fmShareDenyNone);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  const THandle here = FileOpen(share.Folder(0) + name, fmOpenReadWrite | fmShareDenyNone);
  ASSERT_NE(here, INVALID_HANDLE_VALUE);
  const THandle there = FileOpen(share.Folder(1) + name, fmOpenReadWrite | fmShareDenyNone);
  ASSERT_NE(there, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(LockFile(first, 100, 10));
  EXPECT_FALSE(LockFile(here, 100, 10)) << "two opens through one mount keep each other out";
  EXPECT_FALSE(LockFile(there, 100, 10)) << "the lock did not reach the other workstation";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_LOCK_VIOLATION));
  EXPECT_TRUE(LockFile(there, 110, 10)) << "another range is free";
  ASSERT_TRUE(UnlockFile(first, 100, 10));
  EXPECT_TRUE(LockFile(there, 100, 10));
  EXPECT_FALSE(LockFile(first, 100, 10));
  FileClose(there);  // its locks go with it
  EXPECT_TRUE(LockFile(first, 100, 10));
  EXPECT_TRUE(LockFile(first, 110, 10));
  // A copy of this computer that crashed holding a lock left its lock file: it is taken over.
  const pid_t crashed = fork();
  if (crashed == 0) {
    const THandle h = FileOpen(share.Folder(1) + name, fmOpenReadWrite | fmShareDenyNone);
    _exit(h != INVALID_HANDLE_VALUE && LockFile(h, 200, 10) ? 0 : 1);
  }
  ASSERT_EQ(child_process::Wait(crashed), child_process::EndedWith(0));
  EXPECT_TRUE(LockFile(here, 200, 10)) << "a crashed copy's lock was not taken over";
  FileClose(here);
  FileClose(first);
  // Its open's mark goes with the next open that keeps everyone out.
  EXPECT_EQ(share_test::LeftOnceSettled(share.Share(), share.Folder(0) + name, name), std::vector<AnsiString>{name})
      << "lock folders or marks stayed behind";
  AnsiString served;
  ASSERT_TRUE(ReadFileContents(share.Served() + name, served));
  EXPECT_EQ(served.size(), 4096u);
}

INSTANTIATE_TEST_SUITE_P(, Share, share_test::EveryShare(), share_test::ShareTestName);
