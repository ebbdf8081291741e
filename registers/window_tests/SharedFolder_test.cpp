// A register in a folder where the program's locks do not reach the other computers (a share
// mounted through a user-space client): the operator is told so at the open, once per folder,
// before anyone works; registers on local disks open as before, without a word.
#include "framework/base/FileRefusal.h"
#include "framework/base/tests/SambaShare.h"
#include "registers/window_tests/WindowFixture.h"

using namespace win_test;

namespace {

// The file service of a computer whose folders under `Shared` are such a share.
class TUnsharedLocks : public TPosixFileSystem {
 public:
  explicit TUnsharedLocks(AnsiString shared) : Shared(std::move(shared)) {}
  bool LocksReachOtherComputers(const AnsiString& folder) override {
    return IncludeTrailingPathDelimiter(folder).rfind(Shared, 0) != 0;
  }
  AnsiString Shared;
};

class SharedFolderTest : public WindowTest {};

}  // namespace

TEST_F(SharedFolderTest, AnOpenInAFolderWhoseLocksStayHereSaysSoOncePerFolder) {
  const AnsiString local = MakeAllowance("SOBES08010.dbf", {{"Сидорова", 1}});
  TTempDirectory shareDir{"shared"};
  const AnsiString shared = shareDir.File("SOBES08011.dbf");
  ASSERT_TRUE(CopyFile(local, shared, false));
  TUnsharedLocks service(shareDir.Path());
  TScopedFileSystem scope(service);
  TFrmT1* w = OpenAllowance(local);
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{}) << "a local register opens without a word";
  w->OpenRegister(shared);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], UnsharedLocksWarning(ExcludeTrailingPathDelimiter(shareDir.Path())));
  EXPECT_NE(BoxTexts()[0].find(ExcludeTrailingPathDelimiter(shareDir.Path())), AnsiString::npos);
  EXPECT_TRUE(w->IsOpen()) << "the register opens after the warning";
  EXPECT_EQ(w->dbMain->RecordCount(), 1);
  w->OpenRegister(local);
  w->OpenRegister(shared);
  EXPECT_EQ(BoxTexts().size(), 1u) << "once per folder";
}

// The same through a real share: a Samba server of the test's own mounted through smbnetfs.
TEST_F(SharedFolderTest, ARegisterOnAShareMountedThroughSmbnetfsIsOpenedWithTheWarning) {
  share_test::TSambaShare share(1);
  if (!share.Skipped().empty()) GTEST_SKIP() << share.Skipped();
  const AnsiString local = MakeAllowance("SOBES08020.dbf", {{"Сидорова", 1}, {"Антонова", 2}});
  const AnsiString shared = share.Folder(0) + "SOBES08021.dbf";
  ASSERT_TRUE(CopyFile(local, shared, false));
  TFrmT1* w = OpenAllowance(shared);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], UnsharedLocksWarning(ExcludeTrailingPathDelimiter(share.Folder(0))));
  EXPECT_EQ(w->dbMain->RecordCount(), 2);
  w->dbMain->Close();
}
