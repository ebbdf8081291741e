// Pop-up menus as an operator works them with the mouse: the list's context menu («Копировать»,
// «Вставить») and a tool button's menu light the item under the pointer, run the item clicked
// and close; a right click inside an open menu opens no second one; the click after a menu
// closed reaches what it was aimed at.
#include "framework/ui/ComCtrls.h"
#include "grid/DBGridEh.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrame.h"

namespace op_test {
namespace {

class PopupMenuScenario : public OperatorTest {
 protected:
  static TPoint Middle(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
  int MenusShown() {
    return Ui<int>([] {
      int n = 0;
      for (const TShownWindow& w : ShownWindows()) n += w.Popup;
      return n;
    });
  }
  // A right click on the middle of the list's cell (col, row).
  void RightClickCell(TCustFrame* w, int col, int row) {
    const TRect cell = Ui<TRect>([&] { return w->grdMain->CellRect(col, row); });
    const TPoint p = ScreenPoint(w->grdMain, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    X().Click(p.X, p.Y, 3);
    Settle();
  }
};

TEST_F(PopupMenuScenario, ListMenuLightsTheItemUnderThePointerRunsTheClickedOneAndLetsTheNextClickThrough) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 3);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  UiDo([] { RecordClipboard.clear(); });
  Operate([&] {
    RightClickCell(w, 2, 2);
    const TRect copy = MenuItem("Копировать");
    ASSERT_GT(copy.Right, copy.Left) << "the right click opened no menu";
    X().MoveTo(Middle(copy).X, Middle(copy).Y);
    AwaitText([] { return LitMenuItem(); }, "Копировать", "the item under the pointer is not lit");
    Shot("copy-lit");
    // A right click on the other item (nothing to paste yet) opens no second menu.
    const TRect paste = MenuItem("Вставить");
    X().Click(Middle(paste).X, Middle(paste).Y, 3);
    Settle();
    EXPECT_LE(MenusShown(), 1) << "a right click inside the menu opened another";
    Shot("right-click-inside");
    // A click on «Копировать» copies the row and closes the menu.
    if (FindShownControl("", "menu", A("Копировать")).Right == 0) {
      RightClickCell(w, 2, 2);
      MenuItem("Копировать");
    }
    X().Click(Middle(copy).X, Middle(copy).Y);
    Settle();
    WaitUntil([&] { return MenusShown() == 0; }, "a click on an item left the menu open");
    WaitUntil([] { return !RecordClipboard.empty(); }, "«Копировать» clicked did not copy");
    // The next click reaches its target: the card's tool button shows the card.
    Click(fmMain->tbnCard);
    WaitUntil([&] { return w->CardShown(); }, "the click after the menu was lost");
    Click(fmMain->tbnCard);
    WaitUntil([&] { return w->GridShown(); }, "the list did not come back");
    // «Вставить» clicked adds the copied row.
    RightClickCell(w, 2, 1);
    const TRect paste2 = MenuItem("Вставить");
    ASSERT_GT(paste2.Right, paste2.Left);
    X().MoveTo(Middle(paste2).X, Middle(paste2).Y);
    AwaitText([] { return LitMenuItem(); }, "Вставить");
    X().Click(Middle(paste2).X, Middle(paste2).Y);
    Settle();
    WaitUntil([&] { return w->dbMain->RecordCount() == 4; }, "«Вставить» clicked did not paste");
    EXPECT_EQ(MenusShown(), 0);
    Shot("pasted");
  });
}

TEST_F(PopupMenuScenario, ToolButtonMenuItemClickedRunsIt) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    // The arrow beside «Новая запись»: its menu.
    TToolButton* ins = Ui<TToolButton*>([] {
      for (int i = 0; i < fmMain->ToolBar1->ButtonCount(); ++i)
        if (fmMain->ToolBar1->Buttons(i)->DropdownMenu() == fmMain->mnIns)
          return fmMain->ToolBar1->Buttons(i);
      return static_cast<TToolButton*>(nullptr);
    });
    ASSERT_NE(ins, nullptr);
    Click(ins, Ui<int>([&] { return ins->Width(); }) - 4);
    const TRect item = MenuItem("Новая запись");
    ASSERT_GT(item.Right, item.Left) << "the arrow opened no menu";
    X().MoveTo(Middle(item).X, Middle(item).Y);
    AwaitText([] { return LitMenuItem(); }, "Новая запись");
    X().Click(Middle(item).X, Middle(item).Y);
    Settle();
    WaitUntil([&] { return w->IsEditing() && w->CardShown(); }, "«Новая запись» clicked did not run");
    EXPECT_EQ(MenusShown(), 0);
    Key("Escape");
  });
}

}  // namespace
}  // namespace op_test
