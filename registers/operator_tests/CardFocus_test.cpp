// The card as the focus goes round it: Tab from the last control to the first (the register
// number) and back with Shift+Tab, a text cursor drawn only where the focus is, and a long name
// chosen from a list shown from its start once the focus has left it.
#include <algorithm>

#include "framework/ui/Graphics.h"
#include "framework/ui/UiInput.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/ufrmt1.h"

namespace op_test {
namespace {

class CardFocusScenario : public OperatorTest {
 protected:
  // What names a card control: its field.
  static std::string NameOf(TWinControl* c) {
    if (auto* e = dynamic_cast<TCustomDBEditEh*>(c)) return U(e->DataField());
    return c ? U(c->Name()) : "(none)";
  }
  // The control that has the keyboard, named.
  std::string FocusedName() {
    return Ui<std::string>([] { return NameOf(FindControl(GetFocus())); });
  }
  // Whether the screen shows a text cursor in the edit: a one-pixel column of dark pixels
  // taller than any letter of its font, within its text (not on its buttons).
  static bool CaretShown(TCustomDBEditEh* e) {
    const int right = e->ClientWidth() - (e->EditButton()->Visible() ? e->ButtonsWidth() : 0) - 1;
    const TPoint tl = e->ClientToScreen({0, 0});
    TBitmap shot;
    if (!GrabScreen({tl.X, tl.Y, tl.X + e->ClientWidth(), tl.Y + e->ClientHeight()}, shot)) return false;
    TBitmap letters;
    letters.Canvas()->Font()->Assign(e->Font());
    const int tallest = letters.Canvas()->TextHeight("ЁЙДЩр"_a) - 3;
    for (int x = 1; x < right; ++x) {
      int run = 0;
      for (int y = 0; y < shot.Height(); ++y) {
        const TColor c = ColorToRGB(shot.Canvas()->Pixels(x, y));
        run = GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 85 ? run + 1 : 0;
        if (run > tallest) return true;
      }
    }
    return false;
  }
};

TEST_F(CardFocusScenario, TabGoesRoundTheCardAndOnlyTheFocusedEditShowsACursor) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 1);
  auto* w = OpenRegister<TFrmT1>(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    Key("ctrl+Return");
    WaitUntil([&] { return w->eFNAME->Focused(); }, "the card with the surname focused");
    // Forward through every control of the card, each left with its text selected, back to the
    // surname; the last one is «в т.ч.», and the register number comes round before the surname.
    std::vector<std::string> order;
    for (int i = 0; i < 40 && (order.empty() || order.back() != "LNAME"); ++i) {
      Key("Tab");
      order.push_back(FocusedName());
    }
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order.back(), "LNAME") << "Tab never came back to the surname";
    EXPECT_EQ(order[order.size() - 2], "RNUM") << "Tab passed over the register number";
    EXPECT_EQ(order[order.size() - 3], "RSUM");
    EXPECT_EQ(std::count(order.begin(), order.end(), "LNAME"), 1) << "a control Tab passes twice";
    Shot("round");
    // Only the surname, which has the focus, may show a cursor.
    const std::vector<std::string> carets = Ui<std::vector<std::string>>([&] {
      std::vector<std::string> out;
      for (int i = 0; i < w->ComponentCount(); ++i)
        if (auto* e = dynamic_cast<TCustomDBEditEh*>(w->Components(i)))
          if (e->Parent() == w->tsCard && e->Showing() && !e->Focused() && CaretShown(e))
            out.push_back(NameOf(e));
      return out;
    });
    EXPECT_TRUE(carets.empty()) << "a cursor is left in " << ::testing::PrintToString(carets);
    // And back: Shift+Tab from the surname to the register number, and on to «в т.ч.».
    Key("shift+Tab");
    EXPECT_EQ(FocusedName(), "RNUM");
    Key("shift+Tab");
    EXPECT_EQ(FocusedName(), "RSUM");
  });
}

TEST_F(CardFocusScenario, ANameChosenFromAListShowsFromItsStartOnceTheFocusLeaves) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 1);
  auto* w = OpenRegister<TFrmT1>(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    NewRecordOnCard(w);
    // The passport from the list: its name is longer than the box.
    PickPassport(w);
    AwaitText([&] { return w->dbMain->FieldByName("LTDOC")->AsString(); }, "Паспорт гражданина России");
    Key("Tab");
    WaitUntil([&] { return !w->eTDOC->Focused(); }, "the focus to leave the list box");
    // The box shows the name's start: the caret it would scroll to is at the first character.
    EXPECT_EQ(Ui<int>([&] { return w->eTDOC->SelStart(); }), 0);
    EXPECT_EQ(Ui<int>([&] { return w->eTDOC->SelLength(); }), 0);
    EXPECT_FALSE(Ui<bool>([&] { return CaretShown(w->eTDOC); })) << "the list box keeps a cursor";
    Shot("left");
    Key("ctrl+c");  // «Отменить изменения»
  });
}

}  // namespace
}  // namespace op_test
