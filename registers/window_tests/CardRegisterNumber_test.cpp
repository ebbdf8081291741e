// «Номер реестра» on every card takes the keyboard as the card's other controls do: the card
// still opens on the surname, and Shift+Tab, Up, Tab and Down reach the register number and
// leave it.
#include "framework/ui/UiInput.h"
#include "framework/ui/WinConsts.h"
#include "registers/window_tests/WindowFixture.h"

using namespace win_test;

namespace {

class CardRegisterNumberTest : public WindowTest {
 protected:
  // The card of a window on its first row, walked by keys from the surname.
  void WalkTheCard(TCustFrame* w) {
    SCOPED_TRACE(w->GetFrameType());
    w->ToggleCard();
    uitest::Process();
    ASSERT_TRUE(w->CardShown());
    EXPECT_EQ(Screen->ActiveControl(), w->eFNAME) << "the card opens on the surname";
    EXPECT_TRUE(w->eRNUM->TabStop());
    KeyClick(VK_TAB, {ssShift});
    EXPECT_EQ(Screen->ActiveControl(), w->eRNUM) << "Shift+Tab from the surname";
    KeyClick(VK_DOWN);
    EXPECT_EQ(Screen->ActiveControl(), w->eFNAME) << "Down from the closed register number";
    KeyClick(VK_UP);
    EXPECT_EQ(Screen->ActiveControl(), w->eRNUM) << "Up from the surname";
    KeyClick(VK_RETURN);
    EXPECT_EQ(Screen->ActiveControl(), w->eFNAME) << "Enter on the closed register number";
    // Round the card: back past the register number to the last control, and Tab from there
    // comes to the register number again.
    KeyClick(VK_TAB, {ssShift});
    KeyClick(VK_TAB, {ssShift});
    TWinControl* last = Screen->ActiveControl();
    EXPECT_NE(last, w->eRNUM);
    EXPECT_NE(last, w->eFNAME);
    EXPECT_TRUE(w->tsCard->ContainsControl(last)) << "Shift+Tab left the card";
    KeyClick(VK_TAB);
    EXPECT_EQ(Screen->ActiveControl(), w->eRNUM) << "Tab from the card's last control";
    KeyClick(VK_TAB);
    EXPECT_EQ(Screen->ActiveControl(), w->eFNAME);
    EXPECT_FALSE(w->IsEditing()) << "moving round the card began an edit";
    w->ToggleCard();
    uitest::Process();
  }
};

TEST_F(CardRegisterNumberTest, EveryCardReachesTheRegisterNumberByKeys) {
  TFrmT1* a = OpenAllowance(MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1}}));
  WalkTheCard(a);
  a->Hide();
  auto m = OpenMaternity(MakeMaternity("MBENF08100.dbf", {{"Сидорова", 2}, {"Антонова", 3}, {"Петрова", 4}}));
  for (TCustFrmP* w : m) {
    for (TCustFrmP* other : m) other->SetVisible(other == w);
    uitest::Process();
    WalkTheCard(w);
  }
}

}  // namespace
