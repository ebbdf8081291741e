// The settings: every field of both requisites pages reached by a click and typed into, the
// pages changed by their tabs, "Сохранить" writing them to the settings file.
#include "framework/base/IniFiles.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCfgDlg.h"

namespace op_test {
namespace {

class SettingsScenario : public OperatorTest {
 protected:
  void ClickTab(TDlgCfg* d, int index) {
    const TRect r = Ui<TRect>([&] { return d->pgs->TabRect(index); });
    Click(d->pgs, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    WaitUntil([&] { return d->pgs->ActivePageIndex() == index; }, 2000, "the page of the clicked tab");
  }
  // Every edit of the page lies whole inside the page and the dialog: nothing the operator
  // fills is cut or hidden.
  void ExpectWholeOnScreen(TDlgCfg* d, const std::vector<TWinControl*>& edits) {
    for (TWinControl* e : edits) {
      const bool whole = Ui<bool>([&] {
        const TPoint tl = e->ClientToScreen({0, 0}), br = e->ClientToScreen({e->Width() - 4, e->Height() - 4});
        const TPoint dtl = d->ClientToScreen({0, 0}), dbr = d->ClientToScreen({d->ClientWidth(), d->ClientHeight()});
        const TWinControl* page = e->Parent();
        const TPoint ptl = page->ClientToScreen({0, 0}), pbr = page->ClientToScreen({page->ClientWidth(), page->ClientHeight()});
        return e->Showing() && tl.X >= dtl.X && tl.Y >= dtl.Y && br.X <= dbr.X && br.Y <= dbr.Y && tl.X >= ptl.X &&
               tl.Y >= ptl.Y && br.X <= pbr.X && br.Y <= pbr.Y;
      });
      EXPECT_TRUE(whole) << U(Ui<AnsiString>([&] { return e->Name(); })) << " is cut or hidden";
    }
  }
};

TEST_F(SettingsScenario, EveryRequisiteOfBothPagesTypedByClicksAndSaved) {
  std::vector<std::pair<AnsiString, std::string>> typed;
  Operate([&] {
    Key("ctrl+w");
    TDlgCfg* d = WaitForModal<TDlgCfg>();
    ASSERT_NE(d, nullptr);
    auto fill = [&](TCustomEdit* e, const std::string& text) {
      Click(e);
      EXPECT_TRUE(WaitUntil([&] { return e->Focused(); }, 2000)) << "a click into " << U(Ui<AnsiString>([&] { return e->Name(); }));
      Key("ctrl+a");
      Type(text);
      typed.emplace_back(TDlgCfg::KeyOf(e), text);
    };
    ExpectWholeOnScreen(d, {d->e_INN, d->e_NAME, d->e_BOSS, d->e_Buh, d->e_Isp, d->e_TEL, d->e_RCOEF});
    fill(d->e_INN, "690100001234");
    fill(d->e_NAME, "Управление социальной защиты населения");
    fill(d->e_BOSS, "Иванов И. И.");
    fill(d->e_Buh, "Петрова А. А.");
    fill(d->e_Isp, "Сидорова Е. В.");
    fill(d->e_TEL, "(4822) 32-10-10");
    // The regional coefficient is a number from 1.00 to 2.00: letters do not get in, a number
    // outside is brought within on leaving the edit.
    auto rcoef = [&] { return U(Ui<AnsiString>([&] { return d->e_RCOEF->Text(); })); };
    Click(d->e_RCOEF);
    Key("ctrl+a");
    Type("abc");
    EXPECT_EQ(rcoef().find_first_of("abc"), std::string::npos) << rcoef();
    Key("ctrl+a");
    Type("3");
    Key("Tab");
    EXPECT_EQ(Soon([&] { return d->e_RCOEF->Text(); }, "2.00"), "2.00");
    Click(d->e_RCOEF);
    Key("ctrl+a");
    Type("0.5");
    Key("Tab");
    EXPECT_EQ(Soon([&] { return d->e_RCOEF->Text(); }, "1.00"), "1.00");
    fill(d->e_RCOEF, "1.15");
    Shot("requisites");
    ClickTab(d, 1);
    ExpectWholeOnScreen(d, {d->e_FINN, d->e_FKPP, d->e_FNAME, d->e_FADRES, d->E_FACC, d->e_FBNAME, d->e_FBIC, d->e_FKACC});
    fill(d->e_FINN, "6901000099");
    fill(d->e_FKPP, "695001001");
    fill(d->e_FNAME, "Отделение Фонда");
    fill(d->e_FADRES, "г. Тверь, ул. Вагжанова, 7");
    fill(d->E_FACC, "40101810600000010005");
    fill(d->e_FBNAME, "ГРКЦ ГУ Банка России по Тверской обл.");
    fill(d->e_FBIC, "042809001");
    fill(d->e_FKACC, "30101810000000000001");
    Shot("receiver");
    Click(d->savecfg);
    WaitUntil([&] { return NoModalWindow(); }, 5000, "the dialog to close");
  });
  TIniFile ini(Dir.IniFile());
  for (const auto& [key, text] : typed) EXPECT_EQ(U(ini.ReadString("LPU", key, "")), text) << U(key);
}

}  // namespace
}  // namespace op_test
