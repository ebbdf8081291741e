// Two registers open at once, one on the page shown and one behind its tab: what the operator
// copies, pastes and deletes acts on the register shown only. And the open dialog
// (Ctrl+O) starts in "DB" again after records were added from a file in another folder.
#include "framework/base/FileSystem.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrmP.h"
#include "registers/uCustFrame.h"

namespace op_test {
namespace {

class ShownRegisterScenario : public OperatorTest {
 protected:
  int Rows(TCustFrame* w) {
    return Ui<int>([&] { return w->dbMain->RecordCount(); });
  }
  // The surname of the current row of a window.
  std::string Current(TCustFrame* w) {
    return U(Ui<AnsiString>([&] { return w->dbMain->FieldByName("LNAME")->AsString(); }));
  }
};

TEST_F(ShownRegisterScenario, CopyPasteAndDeleteActOnTheRegisterShownOnly) {
  const AnsiString allowance = MakeRegister("SOBES08030.dbf", 3);
  const AnsiString maternity = MakeRegister("MBENF08030.dbf", 2);
  // The allowance window is made first: the one a short cut used to reach first.
  fmMain->OpenRegisterFile(allowance);
  fmMain->OpenRegisterFile(maternity);
  TCustFrame* w1 = fmMain->PageFrame(1);
  TCustFrame* w2 = fmMain->PageFrame(2);
  ASSERT_TRUE(w1 && w2);
  const std::string allowanceBytes = app_test::ReadAll(allowance);
  Operate([&] {
    // A click on the maternity list, its first row current.
    ASSERT_EQ(Ui<int>([] { return fmMain->ActivePageNumber(); }), 2);
    ASSERT_NO_FATAL_FAILURE(ClickFirstRow(w2));
    // The hidden allowance window offers neither copy nor paste.
    EXPECT_FALSE(Ui<bool>([&] {
      w1->acCopy->Update();
      return w1->acCopy->Enabled();
    })) << "the hidden register offers to copy";

    // On the maternity list: the second row copied and pasted.
    Key("Down");
    const std::string copied = Current(w2);
    Key("ctrl+c");
    Key("ctrl+v");
    WaitUntil([&] { return w2->dbMain->RecordCount() == 3; }, "the paste did not reach the list shown");
    EXPECT_EQ(Current(w2), copied) << "the pasted row is not the one copied on the page shown";
    Shot("pasted-on-maternity");

    // The row pasted deleted again (Ctrl+Del, "Да").
    Key("ctrl+Delete");
    EXPECT_EQ(U(WaitForMessage()), "Удалить запись?");
    Key("Return");
    WaitUntil([&] { return w2->dbMain->RecordCount() == 2; }, "the row shown was not deleted");
    EXPECT_TRUE(app_test::ReadAll(allowance) == allowanceBytes) << "the hidden allowance register changed";

    // The allowance page shown: its own row copied and pasted there.
    ClickPageTab(1);
    Click(w1->grdMain);
    Key("ctrl+c");
    Key("ctrl+v");
    WaitUntil([&] { return w1->dbMain->RecordCount() == 4; }, "the paste on the allowance page");
    Shot("pasted-on-allowance");
  });
  EXPECT_EQ(Rows(w2), 2) << "the maternity register changed while it was hidden";
  EXPECT_EQ(Rows(w1), 4);
}

// Records added from an XML document in another folder; then Ctrl+O and a register's name alone
// typed: the dialog must have started in "DB" again.
TEST_F(ShownRegisterScenario, CtrlOStartsInDbAfterAFileWasAddedFromAnotherFolder) {
  const AnsiString allowance = MakeRegister("SOBES08030.dbf", 3);
  const AnsiString maternity = MakeRegister("MBENF08030.dbf", 1);
  fmMain->OpenRegisterFile(maternity);
  auto* w2 = dynamic_cast<TCustFrmP*>(fmMain->PageFrame(2));
  ASSERT_NE(w2, nullptr);
  // The document another office sent: register No 1 of the maternity file, written by the
  // program's own export into a folder of its own.
  app_test::WriteAll(TCustFrmP::XmlTemplateName(), app_test::ReadAll(Dir.Path("template/dorvik.xml")));
  ForceDirectories(Dir.Path("mail"));
  AnsiString document = Dir.Path("mail/MBENF08031.dbf");
  w2->ExportRegister(document, 1);
  w2->EndExport(1);
  ASSERT_TRUE(FileExists(document));
  Operate([&] {
    AddFromFileByMenu(document);
    AddAgain();  // the document holds the register's own rows
    EXPECT_EQ(Answer("Return"), "Добавлено записей: 3");

    Key("ctrl+o");
    WaitForWindow(A("Открыть"));
    Shot("open-dialog");
    EnterFileName("SOBES08030.dbf");
    WaitUntil(
        [&] {
          return fmMain->ActivePageNumber() == 1 && fmMain->CurrentFrame() &&
                 fmMain->CurrentFrame()->IsOpen();
        },
        "the open dialog did not start in DB");
  });
  EXPECT_EQ(U(Ui<AnsiString>(
                [] { return fmMain->CurrentFrame() ? fmMain->CurrentFrame()->FileName() : AnsiString(); })),
            U(allowance));
}

}  // namespace
}  // namespace op_test
