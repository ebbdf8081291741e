// The regional coefficient in the settings as an operator saves it: by Enter while still typing,
// by a click on «Сохранить» while still typing, and emptied. What reaches the settings file is a
// coefficient within 1.00 to 2.00 in the form "0.00", and a new record starts with it.
#include "framework/base/IniFiles.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCfgDlg.h"
#include "registers/ufrmt1.h"

namespace op_test {
namespace {

class CoefficientScenario : public OperatorTest {
 protected:
  // The settings opened, the coefficient's box clicked into and its text replaced by `typed`
  // (nothing typed when empty: the text deleted); the dialog stays open, the box focused.
  TDlgCfg* TypeCoefficient(const std::string& typed) {
    Key("ctrl+w");
    TDlgCfg* d = WaitForModal<TDlgCfg>();
    if (!d) return nullptr;
    Click(d->e_RCOEF);
    WaitUntil([&] { return d->e_RCOEF->Focused(); }, "the click left the focus elsewhere");
    Key("ctrl+a");
    if (typed.empty())
      Key("Delete");
    else
      Type(typed);
    return d;
  }
  void WaitClosed() {
    WaitUntil([&] { return NoModalWindow(); }, "the settings to close");
  }
  std::string Saved() { return U(TIniFile(Dir.IniFile()).ReadString("LPU", "RCOEF", "(none)")); }
};

TEST_F(CoefficientScenario, SavedAsAValueWithinItsBoundsWhateverHoldsTheFocus) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 1);
  auto* w = OpenRegister<TFrmT1>(reg);
  ASSERT_NE(w, nullptr);
  std::vector<std::string> saved;
  Operate([&] {
    // "5" and Enter at once: the dialog's default button saves the highest coefficient.
    ASSERT_NE(TypeCoefficient("5"), nullptr);
    Key("Return");
    WaitClosed();
    saved.push_back(Saved());
    // A new record starts with it.
    NewRecordOnCard(w, w->eRCOEF);
    AwaitText([&] { return w->eRCOEF->Text(); }, "2.00");
    Key("ctrl+c");  // «Отменить изменения»
    WaitUntil([&] { return !w->IsEditing(); }, "the new record to go");
    // A comma typed and «Сохранить» clicked while the box still has the focus.
    TDlgCfg* d = TypeCoefficient("1,3");
    ASSERT_NE(d, nullptr);
    Click(d->savecfg);
    WaitClosed();
    saved.push_back(Saved());
    // Emptied: the lowest coefficient, never an empty setting.
    d = TypeCoefficient("");
    ASSERT_NE(d, nullptr);
    Click(d->savecfg);
    WaitClosed();
    saved.push_back(Saved());
  });
  EXPECT_EQ(saved, (std::vector<std::string>{"2.00", "1.30", "1.00"}));
}

}  // namespace
}  // namespace op_test
