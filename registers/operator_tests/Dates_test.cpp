// Dates typed as they are written, their points included, into the masked date boxes: the
// card's, reached by a click anywhere in an empty box or by Tab, and the indexation table's cell
// editor in the settings.
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/tests/IndexTable.h"
#include "registers/uCfgDlg.h"
#include "registers/uDM.h"
#include "registers/ufrmt1.h"

namespace op_test {
namespace {

class DatesScenario : public OperatorTest {
 protected:
  // Whether the box shows the date as typed; when it does not, the typing is undone (Escape)
  // so that no date the program refuses is left to stop the scenario.
  bool ShowsTyped(const std::function<TCustomEdit*()>& box, const std::string& date) {
    std::string shown;
    if (TextCame([&] { return box()->Text(); }, date, &shown)) return true;
    ADD_FAILURE() << date << " typed shows as '" << shown << "'";
    Key("Escape");
    Key("Escape");
    return false;
  }
};

TEST_F(DatesScenario, CardDatesTypedWithPointsAfterAClickOrATab) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 1);
  auto* w = OpenRegister<TFrmT1>(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    NewRecordOnCard(w, w->eBDATE);
    // A click into the middle of the empty box, then the date as it is written.
    Click(w->eBDATE);
    WaitUntil([&] { return w->eBDATE->Focused(); }, "the click left the focus elsewhere");
    Type("15.12.2007");
    if (!ShowsTyped([&] { return w->eBDATE; }, "15.12.2007")) return;
    // A click on the right of the next empty box; then Tab into the one after it.
    Click(w->eDBEG, Ui<int>([&] { return w->eDBEG->ClientWidth() - 4; }));
    WaitUntil([&] { return w->eDBEG->Focused(); }, "the clicked edit to have the keyboard");
    Type("01.01.2008");
    if (!ShowsTyped([&] { return w->eDBEG; }, "01.01.2008")) return;
    Key("Tab");
    Type("29.02.2008");
    if (!ShowsTyped([&] { return w->eDEND; }, "29.02.2008")) return;
    Shot("typed");
    // Leaving the boxes stores the dates: nothing asks.
    Key("Tab");
    EXPECT_TRUE(NoModalWindow());
    EXPECT_EQ(Ui<TDateTime>([&] { return w->dbMain->FieldByName("BDATE")->AsDateTime(); }),
              EncodeDate(2007, 12, 15));
    EXPECT_EQ(Ui<TDateTime>([&] { return w->dbMain->FieldByName("DBEG")->AsDateTime(); }),
              EncodeDate(2008, 1, 1));
    EXPECT_EQ(Ui<TDateTime>([&] { return w->dbMain->FieldByName("DEND")->AsDateTime(); }),
              EncodeDate(2008, 2, 29));
    Key("Escape");
    Key("Escape");
  });
}

TEST_F(DatesScenario, IndexationDateTypedWithPointsIntoTheClickedCell) {
  Operate([&] {
    TDlgCfg* d = SettingsOnIndexationPage();
    ASSERT_NE(d, nullptr);
    TDBGridEh* grid = d->DBGridEh1;
    // A new row after the last, then a click into the middle of its empty date cell.
    const TRect last = Ui<TRect>([&] { return grid->CellRect(2, 2); });
    Click(grid, (last.Left + last.Right) / 2, (last.Top + last.Bottom) / 2);
    Key("Down");
    WaitUntil([&] { return DM->mInd->State() == dsInsert; }, "Down on the last row");
    const TRect date = Ui<TRect>([&] { return grid->CellRect(1, grid->Row()); });
    // The cell clicked, and clicked again to open its editor.
    Click(grid, (date.Left + date.Right) / 2, (date.Top + date.Bottom) / 2);
    Click(grid, (date.Left + date.Right) / 2, (date.Top + date.Bottom) / 2);
    WaitUntil([&] { return grid->InplaceEditor() && grid->InplaceEditor()->Visible(); },
              "no cell editor on the date");
    // A click into the middle of the empty editor, so soon that it makes a double click: the
    // typing starts at its first position.
    TInplaceEdit* editor = Ui<TInplaceEdit*>([&] { return grid->InplaceEditor(); });
    Click(editor);
    EXPECT_EQ(Ui<int>([&] { return editor->SelStart() + 100 * editor->SelLength(); }), 0);
    Type("01.01.2009");
    if (!ShowsTyped([&] { return grid->InplaceEditor(); }, "01.01.2009")) return;
    Key("Tab");
    Type("1650,50");
    Key("Tab");
    Type("10");
    Shot("typed-row");
    Key("Up");
    WaitUntil([&] { return DM->mInd->State() == dsBrowse && DM->mInd->RecordCount() == 3; },
              "leaving the row to write it");
    Click(d->savecfg);
    WaitUntil([&] { return NoModalWindow(); }, "the dialog to close");
  });
  bool found = false;
  for (const app_test::TIndexRow& r : app_test::ReadIndexTable(Dir.Path("DB/index.dbf")))
    if (r.Date == EncodeDate(2009, 1, 1)) found = r.Summa == 1650.5;
  EXPECT_TRUE(found) << "no row of 01.01.2009 with 1650.50 in DB/index.dbf";
}

}  // namespace
}  // namespace op_test
