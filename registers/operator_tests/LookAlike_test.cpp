// A name typed with the keyboard left in the Latin layout for one letter: «Mария», its «M» typed
// on the Latin layout and the rest on the Russian one, shows as «Мария» and is another name to
// whoever reads the register. Saving the card asks about it, naming the word and the Latin
// letter: Escape goes back to the card with the name as typed, Enter («Да», the default) stores
// it with the Cyrillic «М».
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/ufrmt1.h"

namespace op_test {
namespace {

class LookAlikeScenario : public OperatorTest {
 protected:
  // The card of the list's current row, opened by a double click on it.
  void OpenCard(TCustFrame* w) {
    const TRect row = Ui<TRect>([&] { return w->grdMain->CellRect(2, w->grdMain->Row()); });
    DoubleClick(w->grdMain, (row.Left + row.Right) / 2, (row.Top + row.Bottom) / 2);
    WaitUntil([&] { return w->eFNAME->Showing(); }, "the card");
  }
};

TEST_F(LookAlikeScenario, ANameTypedWithALatinLetterIsAskedAboutWhenTheCardIsSaved) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 1);
  auto* w = OpenRegister<TFrmT1>(reg);
  ASSERT_NE(w, nullptr);
  const std::string typed = "M" "ария";  // a Latin «M»
  Operate([&] {
    OpenCard(w);
    Fill(w->eNAME, typed, "the first name");
    Key("ctrl+s");
    const std::string asked = U(WaitForMessage());
    Shot("lookalike-asked");
    EXPECT_NE(asked.find("имя получателя «" + typed + "» (латинская «M»)"), std::string::npos) << asked;
    EXPECT_NE(asked.find("Нажмите кнопку 'Да' - чтобы заменить латинские буквы, похожие на русские, русскими"),
              std::string::npos)
        << asked;
    Key("Escape");
    WaitUntil([&] { return NoModalWindow(); }, "the question to close");
    EXPECT_TRUE(Ui<bool>([&] { return w->IsEditing(); })) << "Escape did not go back to the card";
    EXPECT_EQ(U(Ui<AnsiString>([&] { return w->eNAME->Text(); })), typed);

    Key("ctrl+s");
    EXPECT_EQ(Answer("Return"), asked);
    WaitUntil([&] { return !w->IsEditing(); }, "the record to post");
    EXPECT_EQ(U(Ui<AnsiString>([&] { return w->eNAME->Text(); })), "Мария");
    Shot("lookalike-replaced");
  });
  EXPECT_EQ(StoredRows(reg, {"FNAME"}), std::vector<std::string>{"Мария"});
}

}  // namespace
}  // namespace op_test
