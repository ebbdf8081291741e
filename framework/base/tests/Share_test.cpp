// Files on a network share reached through a user-space client (smbnetfs over a Samba server of
// the test's own, two workstations): the locks the program takes through one mount do not reach
// the other, and the file service says so for the share's folders, not for local ones.
#include <gtest/gtest.h>

#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/base/tests/SambaShare.h"

TEST(Share, LocksThroughAUserSpaceClientStayOnOneComputerAndTheServiceSaysSo) {
  share_test::TSambaShare share(2);
  if (!share.Skipped().empty()) GTEST_SKIP() << share.Skipped();
  TTempDirectory local;
  EXPECT_TRUE(FileSystem().LocksReachOtherComputers(local.Path()));
  EXPECT_TRUE(FileSystem().LocksReachOtherComputers(ExcludeTrailingPathDelimiter(local.Path())));
  EXPECT_FALSE(FileSystem().LocksReachOtherComputers(share.Folder(0)));
  EXPECT_FALSE(FileSystem().LocksReachOtherComputers(share.Folder(1) + "DB"));  // not made yet

  // Why: a file held alone through one workstation's mount opens alone through the other's too,
  // and a record lock taken there is taken here again.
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
  EXPECT_TRUE(LockFile(there, 100, 10)) << "the lock reached the other workstation after all";
  FileClose(there);
  FileClose(here);
  FileClose(first);
  AnsiString served;
  ASSERT_TRUE(ReadFileContents(share.Served() + name, served));
  EXPECT_EQ(served.size(), 4096u);
}
