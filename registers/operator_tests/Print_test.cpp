// Checking and printing: the logical control with its options chosen by the mouse and the error
// list it shows (and lets go once closed); the register printed to the preview, paged with the
// keys, searched with the preview's find dialog, and printed to a PDF file through the print
// dialog.
#include "framework/base/FileSystem.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/udlgctrl.h"
#include "registers/uCustFrame.h"
#include "reports/FR_PrDlg.h"
#include "reports/FR_Srch.h"
#include "reports/FR_View.h"
#include "registers/uDM.h"
#include "storage/mtdbf.h"
#include "storage/smTable.h"

namespace op_test {
namespace {

class PrintScenario : public OperatorTest {};

TEST_F(PrintScenario, LogicalControlOptionsChosenWithTheMouseThenItsErrorList) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 3);
  {
    // The second row paid far more than is due: the one error of the list.
    TComponent owner(nullptr);
    auto* table = new TmDbfTable(&owner);
    table->SetTableName(reg);
    table->Open();
    table->SetRecNo(2);
    table->Edit();
    table->FieldByName("SUM")->SetAsFloat(99999);
    table->Post();
  }
  fmMain->OpenRegisterFile(reg);
  Operate([&] {
    Key("ctrl+k");
    TfmDlgCtrl* d = WaitForModal<TfmDlgCtrl>();
    ASSERT_NE(d, nullptr);
    TRadioButton* second = Ui<TRadioButton*>([&] { return d->rg->Buttons(1); });
    Click(second, 8);
    WaitUntil([&] { return d->rg->ItemIndex() == 1; }, "the click did not choose the option");
    ClickAndType(d->e_delta, "0.05");
    Shot("options");
    Click(d->OKBtn);
    TfrPreviewForm* preview = WaitForModal<TfrPreviewForm>();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(Ui<int>([] { return fmDlgCtrl->ControlMode(); }), 2);
    EXPECT_DOUBLE_EQ(Ui<double>([] { return fmDlgCtrl->Tolerance().ToDouble(); }), 0.05);
    // The list shown holds the overpaid row, and it alone.
    EXPECT_EQ(Ui<int>([] { return DM->mtErrLog->RecordCount(); }), 1);
    const int line = Ui<int>([] {
      DM->mtErrLog->First();
      return DM->mtErrLog->FieldByName("LINE")->AsInteger();
    });
    EXPECT_EQ(line, 2);
    EXPECT_GE(Ui<int>([&] { return preview->PageCount(); }), 1);
    Shot("errors");
    ClosePreview();
    // Closed, the list is let go: the next walk fills it anew.
    EXPECT_EQ(Ui<int>([] { return DM->mtErrLog->RecordCount(); }), 0);
  });
}

TEST_F(PrintScenario, PreviewPagedByKeysSearchedAndPrintedToAPdfFile) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 120);
  fmMain->OpenRegisterFile(reg);
  const AnsiString pdf = Dir.Path("register.pdf");
  Operate([&] {
    TfrPreviewForm* preview = PrintPreview();
    ASSERT_NE(preview, nullptr);
    const int pages = Ui<int>([&] { return preview->PageCount(); });
    ASSERT_GE(pages, 3);
    // Ctrl+PgDn the next page, Ctrl+End the last, Ctrl+Home back to the top.
    Key("ctrl+Next");
    WaitUntil([&] { return preview->CurrentPage() == 2; }, "Ctrl+PgDn did not turn the page");
    Key("ctrl+End");
    WaitUntil([&] { return preview->CurrentPage() == pages; }, "Ctrl+End: not the last page");
    Key("ctrl+Home");
    WaitUntil([&] { return preview->CurrentPage() == 1; }, "Ctrl+Home: not the first page");

    // The preview's find dialog: a name on a later page.
    Click(preview->FindBtn);
    TfrPreviewSearchForm* search = WaitForModal<TfrPreviewSearchForm>();
    ASSERT_NE(search, nullptr);
    ClickAndType(search->Edit1, "Фамилия99");
    Shot("search");
    Click(search->Button1);
    WaitUntil([&] { return preview->CurrentPage() > 1; }, "the search did not reach the name");

    // Printed to a PDF file through the print dialog and the file's save dialog.
    ASSERT_NO_FATAL_FAILURE(PrintToPdf(preview, pdf));
    ClosePreview();
  });
  const std::string bytes = app_test::ReadAll(pdf);
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  EXPECT_GT(bytes.size(), 5000u);
}

}  // namespace
}  // namespace op_test
