// The month's first steps: a new allowance register made with Ctrl+N, its dialog filled in with
// clicks and keys; then the export of register No 2 with the act's number and date typed.
#include "framework/base/FileSystem.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrame.h"
#include "registers/uNewDlg.h"
#include "registers/udlgPrn.h"
#include "reports/FR_Class.h"
#include "reports/FR_View.h"

namespace op_test {
namespace {

class NewRegisterScenario : public OperatorTest {};

// The dialog's year typed, month and type picked from their lists with the mouse and the keys.
TEST_F(NewRegisterScenario, CtrlNWithYearMonthAndTypeChosenByClicksAndKeysMakesTheRegister) {
  Operate([&] {
    Key("ctrl+n");
    TNewDlg* dlg = WaitForModal<TNewDlg>();
    ASSERT_NE(dlg, nullptr);
    ClickAndType(dlg->eY, "2008");
    AwaitText([&] { return dlg->eY->Text(); }, "2008");
    // The month by its list: opened with a click, moved with the keys, taken with Enter.
    Click(dlg->eM);
    WaitUntil([&] { return dlg->eM->ListVisible(); }, "a click did not open the months");
    Key("Home");
    Key("Down");
    Key("Down");
    Key("Return");
    WaitUntil([&] { return dlg->eM->ItemIndex() == 2; }, "March was not chosen");
    // The kind by Alt+Down and a click on nothing but the keys.
    Click(dlg->eTYPE);
    WaitUntil([&] { return dlg->eTYPE->ListVisible(); }, "a click did not open the kinds");
    Key("Escape");
    EXPECT_TRUE(Ui<bool>([&] { return dlg->Showing(); })) << "Escape in the open list closed the dialog";
    // A second click at the same place, not a double click.
    Click(dlg->eTYPE);
    WaitUntil([&] { return dlg->eTYPE->ListVisible(); }, "a click did not open the kinds");
    Key("End");
    Key("Home");
    Key("Return");
    WaitUntil([&] { return dlg->eTYPE->ItemIndex() == 0; }, "the allowance kind was not chosen");
    EXPECT_TRUE(Ui<bool>([&] { return dlg->Showing(); })) << "Enter in the open list closed the dialog";
    // Closed, Home and End choose the first and the last kind.
    Key("End");
    WaitUntil([&] { return dlg->eTYPE->ItemIndex() == 1; }, "End on the closed list");
    Key("Home");
    WaitUntil([&] { return dlg->eTYPE->ItemIndex() == 0; }, "Home on the closed list");
    Shot("dialog");
    Click(dlg->OKBtn);
    WaitUntil([&] { return !dlg->Showing(); }, "the dialog to close");
    WaitUntil([] { return fmMain->CurrentFrame() && fmMain->CurrentFrame()->dbMain->Active(); },
              "the new register on its page");
    Shot("opened");
  });
  EXPECT_TRUE(FileExists(Dir.Path("DB/SOBES08030.dbf")));
}

class ExportScenario : public OperatorTest {};

// Register No 2 chosen in the list, the act's number and date typed; the archive lands in
// "OUT" beside the program after the save dialog asked before creating it, and the act names
// the typed number and date.
TEST_F(ExportScenario, RegisterNo2WithTypedActNumberAndDateGoesToOutAndOntoTheAct) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2, 3);
  fmMain->OpenRegisterFile(reg);
  Operate([&] {
    TDlgParam* dlg = ExportParameters();
    ASSERT_NE(dlg, nullptr);
    ChooseRegisterNo2(dlg);
    ClickAndType(dlg->eNDOC, "15");
    AwaitText([&] { return dlg->eNDOC->Text(); }, "15");
    Click(dlg->eDDOC, 2);
    Key("Home");
    Type("20102008");
    AwaitText([&] { return dlg->eDDOC->Text(); }, "20.10.2008");
    Shot("parameters");
    Click(dlg->OKBtn);
    // The save dialog proposes register No 2's archive name in "OUT"; a new file, it asks before
    // creating it.
    const TShownWindow ask = SaveExportUnderItsName("SOBES08032.rar");
    EXPECT_NE(U(ask.Text).find("SOBES08032"), std::string::npos) << U(ask.Text);
    // The act of transfer in the preview.
    TfrPreviewForm* preview = WaitForModal<TfrPreviewForm>();
    ASSERT_NE(preview, nullptr);
    const std::string act = Ui<std::string>([&] { return PreviewText(preview); });
    EXPECT_NE(act.find("15"), std::string::npos) << act;
    EXPECT_NE(act.find("20.10.2008"), std::string::npos) << act;
    Shot("act");
    ClosePreview();
  });
  bool archived = false;
  for (const char* ext : {".rar", ".zip", ".dbf"}) archived |= FileExists(Dir.Path(AnsiString("OUT/SOBES08032") + ext));
  EXPECT_TRUE(archived) << "no archive of register No 2 in OUT";
}

}  // namespace
}  // namespace op_test
