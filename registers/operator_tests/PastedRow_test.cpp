// A copied row pasted into the list with Ctrl+V is posted as the card posts one: a row with a
// negative amount is refused with the card's own message and not stored; it waits on the card,
// and Ctrl+C («Отменить изменения») drops it. A row the checks take is stored at once.
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrmP.h"

namespace op_test {
namespace {

class PastedRowScenario : public OperatorTest {
 protected:
  std::string Current(TCustFrame* w, const char* field) {
    return U(Ui<AnsiString>([&] { return w->dbMain->FieldByName(field)->AsString(); }));
  }
};

TEST_F(PastedRowScenario, APastedRowWithANegativeAmountIsRefusedWithThePostsMessageAndNotStored) {
  const AnsiString reg = MakeRegister("MBENF08030.dbf", 2);
  {
    // The second row of the childbirth kind pays a negative amount (written past the checks, as
    // an older program or another writer leaves it).
    TmDbfTable t(nullptr);
    t.SetTableName(reg);
    t.Open();
    for (t.First(); !t.Eof(); t.Next())
      if (t.FieldByName("RTYPE")->AsInteger() == 2 && t.FieldByName("LNAME")->AsString() == A("Фамилия2")) {
        t.Edit();
        t.FieldByName("LNAME")->SetAsString(A("Минусова"));
        t.FieldByName("SUM")->SetAsFloat(-5);
        t.Post();
      }
    t.Close();
  }
  auto* w = OpenRegister<TCustFrmP>(reg);
  ASSERT_NE(w, nullptr);
  const std::vector<std::string> before = StoredNumbers(reg);
  ASSERT_EQ(before.size(), 6u);
  Operate([&] {
    ASSERT_NO_FATAL_FAILURE(ClickFirstRow(w));
    for (int i = 0; i < 3 && Current(w, "LNAME") != "Минусова"; ++i) Key("Down");
    ASSERT_EQ(Current(w, "LNAME"), "Минусова");
    Key("ctrl+c");
    Key("ctrl+v");
    EXPECT_EQ(Answer("Return"), "Сумма выплат -5.00 меньше нуля.") << "the paste was not refused as a post is";
    WaitUntil([&] { return w->CardShown() && w->IsEditing(); },
              "the refused row is not on the card to complete");
    Shot("refused");
    EXPECT_EQ(StoredNumbers(reg), before) << "the refused row went into the file";
    Key("ctrl+c");  // «Отменить изменения»
    WaitUntil([&] { return !w->IsEditing(); }, "the refused row was not cancelled");
    Key("ctrl+Return");
    WaitUntil([&] { return w->GridShown(); }, "the list again");
    EXPECT_EQ(Ui<int>([&] { return w->dbMain->RecordCount(); }), 2);
    EXPECT_EQ(StoredNumbers(reg), before);

    // A row the checks take is pasted and stored at once, without a word.
    ASSERT_NO_FATAL_FAILURE(ClickFirstRow(w));
    for (int i = 0; i < 3 && Current(w, "LNAME") != "Фамилия1"; ++i) Key("Down");
    Key("ctrl+c");
    Key("ctrl+v");
    WaitUntil([&] { return w->dbMain->RecordCount() == 3; }, "the good row was not pasted");
    EXPECT_EQ(MessageIfAny(), "");
    EXPECT_FALSE(Ui<bool>([&] { return w->IsEditing(); }));
  });
  EXPECT_EQ(StoredNumbers(reg).size(), 7u);
}

}  // namespace
}  // namespace op_test
