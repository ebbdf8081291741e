// Amounts typed as an operator types them: with a decimal comma or a point, into «Сумма» and
// «в т.ч.» of the allowance card and of the maternity pages. What is stored is the amount typed,
// whatever the separator; the allowance card's sum check asks about the amount as typed.
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrmP.h"
#include "registers/ufrmt1.h"

namespace op_test {
namespace {

class AmountsScenario : public OperatorTest {
 protected:
  // The card of the list's current row, opened by a double click on it.
  void OpenCard(TCustFrame* w) {
    const TRect row = Ui<TRect>([&] { return w->grdMain->CellRect(2, w->grdMain->Row()); });
    DoubleClick(w->grdMain, (row.Left + row.Right) / 2, (row.Top + row.Bottom) / 2);
    WaitUntil([&] { return w->eFNAME->Showing(); }, "the card");
  }
  // A question about the amounts answered Yes; its text.
  std::string AnswerYes() {
    const std::string text = U(WaitForMessage());
    ClickShown(kProgramTitle, "button", A("Да"));
    return text;
  }
  // The field of the register's first row (of kind rtype) as the file holds it, read by a table
  // of its own beside the program's.
  static double Stored(const AnsiString& file, const char* field, int rtype = 0) {
    TmDbfTable t(nullptr);
    t.SetExclusive(false);
    t.SetTableName(file);
    t.Open();
    double v = -1;
    for (t.First(); !t.Eof(); t.Next())
      if (rtype == 0 || t.FieldByName("RTYPE")->AsInteger() == rtype) {
        v = t.FieldByName(field)->AsFloat();
        break;
      }
    t.Close();
    return v;
  }
};

TEST_F(AmountsScenario, AllowanceCardTakesADecimalCommaInBothAmounts) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 1);
  auto* w = OpenRegister<TFrmT1>(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    OpenCard(w);
    Fill(w->eSUM, "2087,88");
    Fill(w->eRSUM, "100,50");
    Shot("typed");
    EXPECT_EQ(U(Ui<AnsiString>([&] { return w->eSUM->Text(); })), "2087.88");
    EXPECT_EQ(U(Ui<AnsiString>([&] { return w->eRSUM->Text(); })), "100.50");
    Key("ctrl+s");
    // Both amounts differ from the computed 3255.00: the questions name them as typed.
    EXPECT_NE(AnswerYes().find("Cумма \"в т.ч.\" 100.50 за период"), std::string::npos);
    EXPECT_NE(AnswerYes().find("Cумма выплат 2087.88 за период"), std::string::npos);
    WaitUntil([&] { return !w->IsEditing(); }, "the record to post");
    EXPECT_EQ(U(Ui<AnsiString>([&] { return w->eSUM->Text(); })), "2087.88");
  });
  EXPECT_DOUBLE_EQ(Stored(reg, "SUM"), 2087.88);
  EXPECT_DOUBLE_EQ(Stored(reg, "RSUM"), 100.5);
}

TEST_F(AmountsScenario, MaternityCardsTakeACommaOrAPointAndStoreTheAmountTyped) {
  const AnsiString reg = MakeRegister("MBENF08030.dbf", 1);
  fmMain->OpenRegisterFile(reg);
  auto* w2 = dynamic_cast<TCustFrmP*>(fmMain->PageFrame(2));
  auto* w3 = dynamic_cast<TCustFrmP*>(fmMain->PageFrame(3));
  ASSERT_TRUE(w2 && w3);
  Operate([&] {
    // Pregnancy and childbirth: a sum and its part above the norms, both with a comma; the
    // maternity kinds have no computed amount, so nothing asks and the record posts.
    OpenCard(w2);
    Fill(w2->eSUM, "2087,88");
    Fill(w2->eRSUM, "100,50");
    Key("ctrl+s");
    WaitUntil([&] { return !w2->IsEditing(); }, "the record of kind 2 to post");
    Key("ctrl+Return");  // back to the list
    UiDo([] { fmMain->SelectFrame(3); });
    OpenCard(w3);
    Fill(w3->eSUM, "1500.5");
    Key("ctrl+s");
    WaitUntil([&] { return !w3->IsEditing(); }, "the record of kind 3 to post");
    Shot("kind-3");
  });
  EXPECT_DOUBLE_EQ(Stored(reg, "SUM", 2), 2087.88);
  EXPECT_DOUBLE_EQ(Stored(reg, "RSUM", 2), 100.5);
  EXPECT_DOUBLE_EQ(Stored(reg, "SUM", 3), 1500.5);
}

}  // namespace
}  // namespace op_test
