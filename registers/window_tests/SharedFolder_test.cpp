// A register on a share reached through a user-space client (a Samba server of the test's own
// mounted through smbnetfs, an SSH server of its own mounted through sshfs; once per workstation):
// it opens without a word, two workstations' windows keep each other out as two windows of one
// computer do, and a card's save asks before it would undo the other workstation's saved change.
#include "framework/base/FileRefusal.h"
#include "framework/base/tests/ErrorText.h"
#include "framework/base/tests/AnyShare.h"
#include "registers/window_tests/WindowFixture.h"

using namespace win_test;

namespace {

// Its parameter is the kind of share that the test runs through.
class SharedFolderTest : public WindowTest, public testing::WithParamInterface<share_test::TShareKind> {};

}  // namespace

TEST_P(SharedFolderTest, TwoWorkstationsWindowsOnOneRegisterKeepEachOtherOutAsOnOneComputer) {
  share_test::TAnyShare share(GetParam(), 2);
  BR_SHARE_UP_OR_SKIP(share);
  const AnsiString local = MakeAllowance("SOBES08020.dbf", {{"Сидорова", 1}, {"Антонова", 2}});
  ASSERT_TRUE(CopyFile(local, share.Folder(0) + "SOBES08021.dbf", false));
  TFrmT1* here = OpenAllowance(share.Folder(0) + "SOBES08021.dbf");
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{}) << "a register on the share opens without a word";
  EXPECT_EQ(here->dbMain->RecordCount(), 2);
  // The other workstation's copy of the program, with the register open.
  TComponent owner(nullptr);
  auto* other = new TmDbfTable(&owner);
  other->SetTableName(share.Folder(1) + "SOBES08021.dbf");
  other->SetExclusive(false);
  other->Open();
  EXPECT_EQ(other->RecordCount(), 2);

  // A card open on one workstation holds no lock: the other workstation's edit of that row is
  // saved, and the card's save then asks what to keep rather than undo it; going back to the card
  // writes nothing.
  here->dbMain->First();
  here->dbMain->Edit();
  here->dbMain->FieldByName("FNAME")->SetAsString("Анна"_a);
  other->First();
  EXPECT_EQ(ErrorText([&] {
              other->Edit();
              other->FieldByName("LNAME")->SetAsString("Иванова"_a);
              other->Post();
            }),
            "(no error)");
  Boxes.Answer(IDCANCEL);
  EXPECT_THROW(here->PostChanges(), EAbort);
  ASSERT_EQ(Boxes.Calls().size(), 1u);
  EXPECT_NE(Boxes.Calls()[0].Text.find("Фамилия (Получатель пособия): было «Сидорова», другой пользователь "
                                       "записал «Иванова»"_a),
            AnsiString::npos)
      << AnsiToUtf8(Boxes.Calls()[0].Text);
  EXPECT_TRUE(here->IsEditing());
  other->Refresh();
  other->First();
  EXPECT_EQ(other->FieldByName("LNAME")->AsString(), "Иванова"_a);
  EXPECT_EQ(other->FieldByName("FNAME")->AsString(), "Мария"_a);
  here->dbMain->Cancel();
  EXPECT_EQ(here->dbMain->FieldByName("LNAME")->AsString(), "Иванова"_a);

  // A pack while the other workstation has the register open is refused as on one computer and
  // leaves it open and whole; once the other has closed it, the pack works.
  const AnsiString packRefused = ErrorText([&] { here->PackTable(); });
  EXPECT_NE(packRefused.find("открыта в другом окне"_a), AnsiString::npos) << AnsiToUtf8(packRefused);
  EXPECT_TRUE(here->IsOpen());
  EXPECT_EQ(here->dbMain->RecordCount(), 2);
  other->Close();
  EXPECT_EQ(ErrorText([&] { here->PackTable(); }), "(no error)");
  EXPECT_EQ(here->dbMain->RecordCount(), 2);
  here->dbMain->Close();
}

INSTANTIATE_TEST_SUITE_P(, SharedFolderTest, share_test::EveryShare(), share_test::ShareTestName);
