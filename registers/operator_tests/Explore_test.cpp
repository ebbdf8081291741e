// What a new operator's hands found while working a month: each scenario below repeats, with the
// keyboard and the mouse only, what the operator did, and checks what the operator should have
// seen.
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrmP.h"
#include "registers/uCustFrame.h"
#include "registers/uNewDlg.h"
#include "storage/mtdbf.h"

namespace op_test {
namespace {

class ExploreScenario : public OperatorTest {
 protected:
  std::string Text(TControl* c) {
    return U(Ui<AnsiString>([&] { return c->Text(); }));
  }
  std::string Field(TCustFrame* w, const char* name) {
    return U(Ui<AnsiString>([&] { return w->dbMain->FieldByName(name)->AsString(); }));
  }
};

// ---- F5 on a maternity page ------------------------------------------------------------------------------

// F5 is «Добавить копию»: on each maternity page the copy of the current row comes onto the card with
// the recipient's surname, and Ctrl+S asks for the amount the copy leaves out; typed, it posts.
TEST_F(ExploreScenario, F5OnEachMaternityPageCopiesTheRowWithItsSurnameAndCtrlSAsksOnlyForTheSum) {
  const AnsiString reg = MakeRegister("MBENF08030.dbf", 1);
  fmMain->OpenRegisterFile(reg);
  Operate([&] {
    for (int page : {2, 3, 4}) {
      SCOPED_TRACE("page " + std::to_string(page));
      ClickPageTab(page);
      auto* w = dynamic_cast<TCustFrmP*>(Ui<TCustFrame*>([] { return fmMain->CurrentFrame(); }));
      ASSERT_NE(w, nullptr);
      ClickFirstRow(w);
      const std::string last = Field(w, "LNAME");
      ASSERT_FALSE(last.empty());
      Key("F5");
      WaitUntil([&] { return w->IsEditing() && w->eFNAME->Showing(); }, "F5 made no copy");
      AwaitText([&] { return w->eFNAME->Text(); }, last, "«Фамилия» of the copy");
      Shot("copy-" + std::to_string(page));
      Key("ctrl+s");
      EXPECT_EQ(Answer("Return"), "Не указана сумма выплат.");
      Click(w->eSUM);
      WaitUntil([&] { return w->eSUM->Focused(); }, "the clicked edit to have the keyboard");
      Key("ctrl+a");
      Type("1500");
      Key("ctrl+s");
      WaitUntil([&] { return !w->IsEditing(); }, "the copy with its sum was not posted");
      EXPECT_EQ(Ui<int>([&] { return w->dbMain->RecordCount(); }), 2);
      Key("ctrl+Return");
      WaitUntil([&] { return w->GridShown(); }, "the list again");
    }
  });
}

// ---- The address corrected on the card -----------------------------------------------------------------

// Two recipients' addresses corrected on the card of their records, each opened from the list and
// not yet edited: the first selected whole with Ctrl+A in «Адрес» and typed anew, the second
// completed at its end (Ctrl+End, then the flat's number). The text goes where the selection or
// the caret is, as in every one-line edit of the card; what the operator reads is what is stored.
TEST_F(ExploreScenario, AddressCorrectedOnARecordNotYetEditedTakesTheTypingWhereTheSelectionOrCaretIs) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  const std::string retyped = "г. Тверь, ул. Новая, д. 1";
  std::string old2, shown1, shown2;
  // The card of row `row` shown, the record in browse state, the keyboard in «Адрес».
  const auto addressOf = [&](int row) {
    ASSERT_NO_FATAL_FAILURE(PickRow(w, row));
    Key("ctrl+Return");
    WaitUntil([&] { return w->CardShown() && w->eADR->Showing(); }, "the card");
    ASSERT_FALSE(Ui<bool>([&] { return w->IsEditing(); }));
    Click(w->eADR);
    WaitUntil([&] { return w->eADR->Focused(); }, "a click into «Адрес»");
  };
  const auto post = [&] {
    Key("ctrl+s");
    WaitUntil([&] { return !w->IsEditing(); }, "not posted");
    Key("ctrl+Return");
    WaitUntil([&] { return w->GridShown(); }, "the list again");
  };
  Operate([&] {
    addressOf(1);
    Key("ctrl+a");
    Type(retyped);
    TextCame([&] { return w->eADR->Text(); }, retyped, &shown1);
    Shot("retyped");
    post();
    addressOf(2);
    old2 = Text(w->eADR);
    Key("ctrl+End");
    Type(", кв. 5");
    TextCame([&] { return w->eADR->Text(); }, old2 + ", кв. 5", &shown2);
    Shot("completed");
    post();
  });
  EXPECT_EQ(shown1, retyped) << "«Адрес» after Ctrl+A and typing";
  EXPECT_EQ(shown2, old2 + ", кв. 5") << "«Адрес» after Ctrl+End and typing";
  w->dbMain->Close();
  TmDbfTable check(nullptr);
  check.SetTableName(reg);
  check.Open();
  check.First();
  EXPECT_EQ(U(check.FieldByName("ADDRESS")->AsString()), retyped) << "the first address stored";
  check.Next();
  EXPECT_EQ(U(check.FieldByName("ADDRESS")->AsString()), old2 + ", кв. 5") << "the second address stored";
}

// ---- A register made anew while another copy of the program holds it ------------------------------------

// The operator has SOBES08030.dbf on screen; a colleague's copy of the program has it open too. Ctrl+N
// for the same month and kind, «Нет» to the question: the program cannot make the register anew. It
// says so in Russian, naming the register, and the register the operator had stays on its page.
TEST_F(ExploreScenario, MadeAnewWhileAnotherCopyHoldsItSaysSoInRussianAndKeepsTheRegisterOnScreen) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 3);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  // The colleague's copy: a table of its own on the file, shared as the program shares it.
  TmDbfTable other(nullptr);
  other.SetExclusive(false);
  other.SetTableName(reg);
  other.Open();
  const std::string before = app_test::ReadAll(reg);
  std::string message;
  Operate([&] {
    Key("ctrl+n");
    TNewDlg* dlg = WaitForModal<TNewDlg>();
    ASSERT_NE(dlg, nullptr);
    // The clock says March 2008: the year and the month are those; the kind is chosen.
    Click(dlg->eTYPE);
    WaitUntil([&] { return dlg->eTYPE->ListVisible(); }, "the kinds' list");
    Key("Home");
    Key("Return");
    ASSERT_EQ(Ui<int>([&] { return dlg->eTYPE->ItemIndex(); }), 0);
    Key("Return");
    EXPECT_NE(U(WaitForMessage()).find("уже существует"), std::string::npos);
    Key("Right");  // «Нет»
    Key("Return");
    message = U(WaitForMessage());
    Shot("message");
    Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    Shot("after");
  });
  other.Close();
  EXPECT_EQ(message.find("System Error"), std::string::npos) << "the message: " << message;
  EXPECT_NE(message.find("SOBES08030.dbf"), std::string::npos)
      << "the message names no register: " << message;
  EXPECT_EQ(fmMain->CurrentFrame(), w) << "the register left its page";
  EXPECT_TRUE(w->IsOpen() && SameText(w->FileName(), reg)) << "the register on the page is not open";
  EXPECT_EQ(U(fmMain->Caption()).find(U(reg)) != std::string::npos, true)
      << "caption: " << U(fmMain->Caption());
  EXPECT_EQ(app_test::ReadAll(reg), before) << "the register file changed";
}

}  // namespace
}  // namespace op_test
