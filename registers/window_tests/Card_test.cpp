// The card of every register kind as the keyboard reaches it: what typing into its edits stores.
#include "framework/ui/UiInput.h"
#include "registers/window_tests/WindowFixture.h"

using namespace win_test;

namespace {

class CardTest : public WindowTest {
 protected:
  // The windows of all four kinds, each on a register of its kind with one row.
  std::vector<TCustFrame*> AllKinds() {
    std::vector<TCustFrame*> out{OpenAllowance(MakeAllowance("SOBES08030.dbf", {{"Иванова", 1}}))};
    const AnsiString mat = MakeMaternity("MBENF08030.dbf", {{"Петрова", 2}, {"Петрова", 3}, {"Петрова", 4}});
    for (TCustFrmP* f : OpenMaternity(mat)) out.push_back(f);
    return out;
  }
  static void TypeText(const std::string& text) {
    for (char c : text)
      KeyClick(c == ','   ? Word(VK_OEM_COMMA)
               : c == '.' ? Word(VK_OEM_PERIOD)
                          : Word(c),
               {}, std::string(1, c));
  }
  // The card's edits bound to a float field (amounts and the coefficient).
  static std::vector<TCustomDBEditEh*> AmountEdits(TCustFrame* w) {
    std::vector<TCustomDBEditEh*> out;
    for (int i = 0; i < w->ComponentCount(); ++i)
      if (auto* e = dynamic_cast<TCustomDBEditEh*>(w->Components(i)))
        if (dynamic_cast<TFloatField*>(e->Field()) && e->Parent() == w->tsCard) out.push_back(e);
    return out;
  }
};

// Whatever the kind and the amount, "1,5" and "1.25" typed into the card are 1.5 and 1.25 in the
// row: a comma is the decimal point as much as a point is.
TEST_F(CardTest, EveryAmountOfEveryCardTakesADecimalCommaOrAPoint) {
  for (TCustFrame* w : AllKinds()) {
    w->ToggleCard();
    uitest::Process();
    const std::vector<TCustomDBEditEh*> edits = AmountEdits(w);
    // RCOEF and SUM everywhere, RSUM in the allowance card and the childbirth one.
    EXPECT_EQ(edits.size(), w->GetFrameType() <= 2 ? 3u : 2u) << "kind " << w->GetFrameType();
    for (TCustomDBEditEh* e : edits) {
      for (const auto& [typed, value] : {std::pair<std::string, double>{"1,5", 1.5}, {"1.25", 1.25}}) {
        e->SetFocus();
        e->SelectAll();
        TypeText(typed);
        w->dbMain->UpdateRecord();
        EXPECT_DOUBLE_EQ(e->Field()->AsFloat(), value)
            << typed << " typed into " << e->Field()->FieldName() << " of kind " << w->GetFrameType();
      }
    }
    w->dbMain->Cancel();
    w->ToggleCard();
  }
}

}  // namespace
