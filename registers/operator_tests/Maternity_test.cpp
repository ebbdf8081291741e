// A maternity register: its three pages reached by clicks on their tabs, a record typed into the
// card of the first kind (pregnancy and childbirth) and one into the card of the third (at
// childbirth).
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrmP.h"
#include "registers/uExPage.h"

namespace op_test {
namespace {

class MaternityScenario : public OperatorTest {
 protected:
  // A new record of the window's kind typed into its card and posted with Ctrl+S.
  void AddRecord(TCustFrmP* w, const std::string& last) {
    NewRecordOnCard(w);
    Fill(w->eFNAME, last);
    Fill(w->eNAME, "Ольга");
    Fill(w->eMNAME, "Сергеевна");
    Fill(w->eADR, "г. Тверь, пр. Ленина, 3");
    PickPassport(w);
    Fill(w->eSDOC, "45 07");
    Fill(w->eNDOC, "654321");
    Fill(w->eBNDOC, "123456789012");
    Fill(w->eDATE, "10032008");
    if (w->eDAY) Fill(w->eDAY, "140");
    Fill(w->eSUM, "10000");
    Shot("card-" + std::to_string(w->GetFrameType()));
    Post(w, "the record");
  }
  int Rows(TCustFrmP* w) { return Ui<int>([&] { return w->dbMain->RecordCount(); }); }
};

TEST_F(MaternityScenario, ThreePagesByTheirTabsAndARecordAddedOnTheFirstAndTheThirdKind) {
  const AnsiString reg = MakeRegister("MBENF08030.dbf", 1);
  fmMain->OpenRegisterFile(reg);
  auto* w2 = dynamic_cast<TCustFrmP*>(fmMain->PageFrame(2));
  auto* w3 = dynamic_cast<TCustFrmP*>(fmMain->PageFrame(3));
  auto* w4 = dynamic_cast<TCustFrmP*>(fmMain->PageFrame(4));
  ASSERT_TRUE(w2 && w3 && w4);
  Operate([&] {
    ClickPageTab(4);
    ClickPageTab(3);
    Shot("page-3");
    ClickPageTab(2);
    AddRecord(w2, "Кузнецова");
    Key("ctrl+Return");  // back to the list
    ClickPageTab(4);
    AddRecord(w4, "Смирнова");
    Shot("page-4");
  });
  EXPECT_EQ(Rows(w2), 2);
  EXPECT_EQ(Rows(w3), 1);
  EXPECT_EQ(Rows(w4), 2);
}

}  // namespace
}  // namespace op_test
