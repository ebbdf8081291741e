// The settings: every field of both requisites pages reached by a click and typed into, the
// pages changed by their tabs, "Сохранить" writing them to the settings file; the indexation
// table's rows typed, dropped and deleted in its grid.
#include <algorithm>
#include <climits>

#include "framework/base/IniFiles.h"
#include "framework/ui/UiInput.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/tests/IndexTable.h"
#include "registers/uCfgDlg.h"
#include "registers/uDM.h"

namespace op_test {
namespace {

class SettingsScenario : public OperatorTest {
 protected:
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
      Fill(e, text);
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
    WaitUntil([&] { return d->e_RCOEF->Focused(); }, "the clicked coefficient to have the keyboard");
    Key("ctrl+a");
    Type("abc");
    EXPECT_EQ(rcoef().find_first_of("abc"), std::string::npos) << rcoef();
    Key("ctrl+a");
    Type("3");
    Key("Tab");
    AwaitText([&] { return d->e_RCOEF->Text(); }, "2.00");
    Click(d->e_RCOEF);
    WaitUntil([&] { return d->e_RCOEF->Focused(); }, "the clicked coefficient to have the keyboard");
    Key("ctrl+a");
    Type("0.5");
    Key("Tab");
    AwaitText([&] { return d->e_RCOEF->Text(); }, "1.00");
    fill(d->e_RCOEF, "1.15");
    Shot("requisites");
    ClickTab(d->pgs, 1, "the receiving body's page");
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
    WaitUntil([&] { return NoModalWindow(); }, "the dialog to close");
  });
  TIniFile ini(Dir.IniFile());
  for (const auto& [key, text] : typed) EXPECT_EQ(U(ini.ReadString("LPU", key, "")), text) << U(key);
}

// The horizontal room left and right of the dark (text) pixels of a title cell of the grid, as
// the screen shows it: {-1, -1} when the cell holds no text.
std::pair<int, int> TitleTextMargins(TDBGridEh* grid, int col) {
  const TRect cell = grid->CellRect(col, 0);
  const TPoint origin = grid->ClientToScreen({cell.Left, cell.Top});
  TBitmap shot;
  if (!GrabScreen({origin.X, origin.Y, origin.X + cell.Width(), origin.Y + cell.Height()}, shot)) return {-1, -1};
  int left = INT_MAX, right = -1;
  // Three pixels in from each edge: the cell's lines and bevels are not text.
  for (int y = 3; y < cell.Height() - 3; ++y)
    for (int x = 3; x < cell.Width() - 3; ++x) {
      const TColor c = ColorToRGB(shot.Canvas()->Pixels(x, y));
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 90) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  if (right < 0) return {-1, -1};
  return {left, cell.Width() - 1 - right};
}

TEST_F(SettingsScenario, IndexRowsTypedDroppedAndDeletedInTheGridReachTheTableFile) {
  Operate([&] {
    TDlgCfg* d = SettingsOnIndexationPage();
    ASSERT_NE(d, nullptr);
    TDBGridEh* grid = d->DBGridEh1;
    Shot("index-page");
    // The titles stand in the middle of their cells.
    for (int col = 1; col <= 3; ++col) {
      const auto [left, right] = Ui<std::pair<int, int>>([&] { return TitleTextMargins(grid, col); });
      EXPECT_GE(left, 0) << "no title text in column " << col;
      EXPECT_LE(std::abs(left - right), 3) << "column " << col << ": " << left << " left, " << right << " right";
    }
    // A click on the date of the last row, Down: a new row, typed cell by cell, then Up leaves it.
    const TRect last = Ui<TRect>([&] { return grid->CellRect(1, 2); });
    Click(grid, (last.Left + last.Right) / 2, (last.Top + last.Bottom) / 2);
    WaitUntil([&] { return grid->Focused() && DM->mInd->RecNo() == 2; }, "the click on row 2");
    Key("Down");
    WaitUntil([&] { return DM->mInd->State() == dsInsert; }, "Down on the last row");
    Type("01012009");
    Key("Tab");
    Type("1650,50");
    Key("Tab");
    Type("10");
    Shot("typed-row");
    Key("Up");
    WaitUntil([&] { return DM->mInd->State() == dsBrowse && DM->mInd->RecordCount() == 3; },
              "leaving the row did not write it");
    // Another row begun, then Escape twice: the typed cell reverts, the row goes.
    Key("ctrl+End");
    Key("Down");
    Type("01012010");
    Key("Escape");
    Key("Escape");
    WaitUntil([&] { return DM->mInd->State() == dsBrowse && DM->mInd->RecordCount() == 3; },
              "Escape did not drop the row");
    EXPECT_TRUE(Ui<bool>([&] { return d->Showing(); })) << "Escape in the grid closed the dialog";
    // Ctrl+Del on the first row asks first: Cancel keeps it, OK deletes it.
    Key("ctrl+Home");
    Key("ctrl+Delete");
    const TShownWindow ask = WaitForWindow(A(""));
    EXPECT_EQ(U(ask.Text), "Delete record?");
    Shot("delete-question");
    Key("Escape");
    WaitUntil([&] { return d->Active(); }, "the question to go");
    EXPECT_EQ(Ui<int>([] { return DM->mInd->RecordCount(); }), 3) << "Cancel deleted the row";
    Key("ctrl+Delete");
    WaitForWindow(A(""));
    Key("Return");
    WaitUntil([&] { return DM->mInd->RecordCount() == 2; }, "OK did not delete the row");
    Click(d->savecfg);
    WaitUntil([&] { return NoModalWindow(); }, "the dialog to close");
  });
  // In the file: the 2008 row and the typed one; the 2007 row deleted, the dropped one never
  // written.
  const std::vector<app_test::TIndexRow> rows = app_test::ReadIndexTable(Dir.Path("DB/index.dbf"));
  ASSERT_EQ(rows.size(), 2u);
  const auto typed = std::find_if(rows.begin(), rows.end(),
                                  [](const app_test::TIndexRow& r) { return r.Date == EncodeDate(2009, 1, 1); });
  ASSERT_NE(typed, rows.end()) << "the typed row is not in DB/index.dbf";
  EXPECT_DOUBLE_EQ(typed->Summa, 1650.5);
  EXPECT_DOUBLE_EQ(typed->Proci, 10);
  for (const app_test::TIndexRow& r : rows) EXPECT_NE(r.Date, EncodeDate(2007, 1, 1));
}

}  // namespace
}  // namespace op_test
