// What an operator's hands still find on a long month: a register of several hundred records
// worked with the keyboard alone, and the calculator of an amount. Each scenario repeats what the
// operator did, with keys and clicks through the X server, and checks what the operator should
// have met.
#include <algorithm>
#include <string>
#include <vector>

#include "framework/base/FileSystem.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrame.h"
#include "registers/ufrmt1.h"

namespace op_test {
namespace {

class Explore3Scenario : public OperatorTest {
 protected:
  int RecNo(TCustFrame* w) {
    return Ui<int>([&] { return w->dbMain->RecNo(); });
  }
  int Count(TCustFrame* w) {
    return Ui<int>([&] { return w->dbMain->RecordCount(); });
  }
  std::string Surname(TCustFrame* w) {
    return U(Ui<AnsiString>([&] { return w->dbMain->FieldByName("LNAME")->AsString(); }));
  }
};

// ---- A long month worked with the keyboard ----

// Four hundred records. With the keyboard alone: Ctrl+End to the last row, PgUp and PgDn by a
// page, Ctrl+Home to the first, PgDn to a row in the middle, Ctrl+Enter to its card, its surname
// typed over, Ctrl+S, Ctrl+Enter back to the list (the same row current), Ctrl+Del and Enter
// on the question: the mended row goes, the other 399 stay, in the list and in the file.
TEST_F(Explore3Scenario, FourHundredRecordsWorkedByKeysAlone) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 400);
  fmMain->OpenRegisterFile(reg);
  TCustFrame* w = fmMain->CurrentFrame();
  ASSERT_NE(w, nullptr);
  Operate([&] {
    WaitUntil([&] { return w->grdMain->Focused(); }, "the list has no keyboard on opening");
    Key("ctrl+End");
    Await([&] { return w->dbMain->RecNo() == 400; },
          [&] { return "Ctrl+End: row 400 (at row " + std::to_string(RecNo(w)) + ")"; });
    Shot("ctrl-end");
    Key("Prior");
    const int afterPgUp = RecNo(w);
    EXPECT_LT(afterPgUp, 395) << "PgUp moved by less than a page";
    EXPECT_GT(afterPgUp, 340) << "PgUp moved by more than a page";
    Key("Next");
    Await([&] { return w->dbMain->RecNo() == 400; },
          [&] { return "PgDn back: row 400 (at row " + std::to_string(RecNo(w)) + ")"; });
    Key("ctrl+Home");
    Await([&] { return w->dbMain->RecNo() == 1; },
          [&] { return "Ctrl+Home: row 1 (at row " + std::to_string(RecNo(w)) + ")"; });
    Key("Next");
    Key("Next");
    const int row = RecNo(w);
    EXPECT_GT(row, 10) << "two PgDn from the first row";
    Key("ctrl+Return");
    WaitUntil([&] { return w->CardShown(); }, "the card on Ctrl+Enter");
    WaitUntil([&] { return w->eFNAME->Focused(); },
              "the card's first edit has no keyboard; the operator types into nothing");
    Key("ctrl+a");
    Type("Петрова");
    Shot("card-typed");
    Key("ctrl+s");
    WaitUntil([&] { return !w->IsEditing(); }, "Ctrl+S did not post the card");
    if (!NoModalWindow()) {
      Shot("question-on-post");
      ADD_FAILURE() << "a question on posting: " << U(WaitForMessage());
      Key("Return");
    }
    Key("ctrl+Return");
    WaitUntil([&] { return w->GridShown(); }, "the list on Ctrl+Enter");
    EXPECT_EQ(RecNo(w), row) << "another row is current after the card";
    EXPECT_EQ(Surname(w), "Петрова");
    WaitUntil([&] { return w->grdMain->Focused(); }, "the list has no keyboard after the card");
    Key("ctrl+Delete");
    EXPECT_EQ(U(WaitForMessage()), "Удалить запись?");
    Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the question to close");
    EXPECT_EQ(Count(w), 399);
    EXPECT_NE(Surname(w), "Петрова") << "the deleted row is still current";
    Shot("deleted");
    Key("ctrl+End");
    Await([&] { return w->dbMain->RecNo() == 399; },
          [&] { return "Ctrl+End: row 399 (at row " + std::to_string(RecNo(w)) + ")"; });
  });
  const std::vector<std::string> stored = StoredSurnames(reg);
  EXPECT_EQ(stored.size(), 399u);
  EXPECT_EQ(std::count(stored.begin(), stored.end(), "Петрова"), 0) << "the deleted row is still in the file";
}

// ---- The calculator of an amount ----

// «Сумма» of the card: Alt+Down drops the calculator; 2087,88 typed with a comma, "+", 12,12,
// Enter computes 2100, a second Enter puts it into the edit. Alt+Down again, 5, Escape: the
// calculator closes and the amount stays 2100.00, the card still being edited; Ctrl+S stores it.
TEST_F(Explore3Scenario, CalculatorOfTheSumTakesACommaEnterAndEscape) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 1);
  fmMain->OpenRegisterFile(reg);
  auto* w = dynamic_cast<TFrmT1*>(fmMain->CurrentFrame());
  ASSERT_NE(w, nullptr);
  auto sumText = [&] { return U(Ui<AnsiString>([&] { return w->eSUM->Text(); })); };
  Operate([&] {
    Key("ctrl+Return");
    WaitUntil([&] { return w->CardShown(); }, "the card on Ctrl+Enter");
    Click(w->eSUM);
    Key("alt+Down");
    Type("2087,88");
    Shot("calculator");
    Type("+12,12");
    Key("Return");
    Key("Return");
    AwaitText([&] { return w->eSUM->Text(); }, "2100.00");
    Key("alt+Down");
    Type("5");
    Key("Escape");
    Shot("escaped");
    EXPECT_EQ(sumText(), "2100.00") << "Escape in the calculator changed the amount";
    EXPECT_TRUE(Ui<bool>([&] { return w->IsEditing(); })) << "Escape in the calculator cancelled the card";
    Key("ctrl+s");
    for (int i = 0; i < 3 && !Ui<bool>([&] { return !w->IsEditing(); }); ++i) {
      if (!NoModalWindow()) Key("Return");  // the sum differs from the computed one: kept
      Settle();
    }
    WaitUntil([&] { return !w->IsEditing(); }, "Ctrl+S did not post the card");
  });
  TmDbfTable t(nullptr);
  t.SetExclusive(false);
  t.SetTableName(reg);
  t.Open();
  EXPECT_DOUBLE_EQ(t.FieldByName("SUM")->AsFloat(), 2100.0);
  t.Close();
}

}  // namespace
}  // namespace op_test
