// Register No 2 by the keys alone: «Номер реестра» reached on the card with Shift+Tab, its list
// opened with Alt+Down and «Реестр №2» chosen, the record saved with Ctrl+S; «Печать реестра №2»
// chosen from the main menu (F10) or with Ctrl+Shift+P, and its preview printed to a PDF file
// through the print dialog by keys.
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrmP.h"
#include "registers/ufrmt1.h"
#include "reports/FR_PrDlg.h"
#include "reports/FR_View.h"

namespace op_test {
namespace {

class RegisterNo2Scenario : public OperatorTest {
 protected:
  // «Номер реестра» reached from the card's surname by Shift+Tab, «Реестр №2» chosen from its
  // list by Alt+Down, Down and Enter; Down then goes on to the surname.
  void ChooseRegisterNo2ByKeys(TCustFrame* w) {
    WaitUntil([&] { return w->eFNAME->Focused(); }, "the card on the surname");
    Key("shift+Tab");
    WaitUntil([&] { return w->eRNUM->Focused(); }, "Shift+Tab to the register number");
    Key("alt+Down");
    WaitUntil([&] { return w->eRNUM->ListVisible(); }, "the register numbers' list");
    Key("Down");
    Key("Return");
    AwaitText([&] { return w->eRNUM->Text(); }, "Реестр №2");
    WaitUntil([&] { return !w->eRNUM->ListVisible(); }, "the list stayed open");
    Shot("register-no-2");
    Key("Down");
    WaitUntil([&] { return w->eFNAME->Focused(); }, "Down did not leave the number");
  }
  // The preview's pages printed to `pdf` by keys: Ctrl+P in the preview, Alt+N to the printer
  // list, End for the PDF printer, Enter for «OK», the file's name typed into the save dialog.
  void PrintToPdfByKeys(TfrPreviewForm* preview, const AnsiString& pdf) {
    Key("ctrl+p");
    TfrPrintForm* print = WaitForModal<TfrPrintForm>();
    ASSERT_NE(print, nullptr) << "Ctrl+P in the preview opened no print dialog";
    Key("alt+n");
    WaitUntil([&] { return print->CB1->Focused(); }, "Alt+N to the printers");
    Key("End");
    AwaitText([&] { return print->CB1->Text(); }, "Печать в файл PDF");
    Key("Return");
    WaitForWindow(A("Сохранить"));
    EnterFileName(U(pdf));
    WaitUntil([&] { return FileExists(pdf) && preview->Showing() && preview->Active(); }, "the PDF file");
  }
  static std::string PdfText(const AnsiString& pdf) {
    std::string all;
    for (const std::string& line : CommandLines("pdftotext -layout '" + U(pdf) + "' -")) all += line + "\n";
    return all;
  }
};

TEST_F(RegisterNo2Scenario, AnAllowanceRecordMovedToRegisterNo2AndThatRegisterPrintedFromTheMenu) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  auto* w = OpenRegister<TFrmT1>(reg);
  ASSERT_NE(w, nullptr);
  const AnsiString pdf = Dir.Path("register2.pdf");
  Operate([&] {
    ASSERT_NO_FATAL_FAILURE(PickRow(w, 2));
    Key("ctrl+Return");
    ASSERT_NO_FATAL_FAILURE(ChooseRegisterNo2ByKeys(w));
    Post(w, "the record moved to register No 2");
    EXPECT_EQ(StoredNumbers(reg), (std::vector<std::string>{"Фамилия1:1", "Фамилия2:2"}));
    Key("ctrl+Return");
    WaitUntil([&] { return w->GridShown(); }, "the list again");

    // «Файл», «Печать реестра №2» by the keys.
    Key("F10");
    Key("Down");
    const auto lit = [&] { return U(Ui<AnsiString>([] { return LitMenuItem(); })); };
    for (int i = 0; i < 8 && lit() != "Печать реестра №2"; ++i) Key("Down");
    ASSERT_EQ(lit(), "Печать реестра №2")
        << "the menu has no print of register No 2";
    Shot("menu");
    Key("Return");
    TfrPreviewForm* preview = WaitForModal<TfrPreviewForm>();
    ASSERT_NE(preview, nullptr) << "«Печать реестра №2» showed no preview";
    const std::string shown = Ui<std::string>([&] { return PreviewText(preview); });
    EXPECT_NE(shown.find("Фамилия2"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Фамилия1"), std::string::npos) << "a row of register No 1 in the print of No 2";
    ASSERT_NO_FATAL_FAILURE(PrintToPdfByKeys(preview, pdf));
    ClosePreview();
  });
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("Фамилия2"), std::string::npos) << text;
  EXPECT_EQ(text.find("Фамилия1"), std::string::npos) << text;
}

TEST_F(RegisterNo2Scenario, AMaternityCopyPutIntoRegisterNo2ByKeysAndPrintedWithItsShortCut) {
  const AnsiString reg = MakeRegister("MBENF08030.dbf", 1);
  auto* w = OpenRegister<TCustFrmP>(reg);
  ASSERT_NE(w, nullptr);
  const AnsiString pdf = Dir.Path("maternity2.pdf");
  Operate([&] {
    ASSERT_NO_FATAL_FAILURE(ClickFirstRow(w));
    // «Добавить копию»: a new record on the card, its surname and amount typed anew.
    Key("F5");
    WaitUntil([&] { return w->IsEditing() && w->eFNAME->Focused(); }, "the copy on the card");
    Key("ctrl+a");
    Type("Вторая");
    ASSERT_NO_FATAL_FAILURE(ChooseRegisterNo2ByKeys(w));
    for (int i = 0; i < 30 && !Ui<bool>([&] { return w->eSUM->Focused(); }); ++i) Key("Tab");
    ASSERT_TRUE(Ui<bool>([&] { return w->eSUM->Focused(); })) << "Tab never reached the amount";
    Key("ctrl+a");
    Type("12345,67");
    Post(w, "the copy in register No 2");
    Key("ctrl+Return");
    WaitUntil([&] { return w->GridShown(); }, "the list again");
    EXPECT_EQ(StoredNumbers(reg),
              (std::vector<std::string>{"Фамилия1:1", "Фамилия1:1", "Фамилия1:1", "Вторая:2"}));

    Key("ctrl+shift+p");
    TfrPreviewForm* preview = WaitForModal<TfrPreviewForm>();
    ASSERT_NE(preview, nullptr) << "Ctrl+Shift+P showed no preview";
    const std::string shown = Ui<std::string>([&] { return PreviewText(preview); });
    EXPECT_NE(shown.find("Вторая"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Фамилия1"), std::string::npos) << "a row of register No 1 in the print of No 2";
    ASSERT_NO_FATAL_FAILURE(PrintToPdfByKeys(preview, pdf));
    ClosePreview();
  });
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("Вторая"), std::string::npos) << text;
  EXPECT_NE(text.find("12345"), std::string::npos) << text;
  EXPECT_EQ(text.find("Фамилия1"), std::string::npos) << text;
}

}  // namespace
}  // namespace op_test
