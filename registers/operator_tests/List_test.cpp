// The register's list: sorted by a click on a title, searched with Ctrl+F and its dialog, a row
// deleted with Ctrl+Del after its question.
#include "grid/DBGridEh.h"
#include "grid/DBGridEhFindDlgs.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrame.h"

namespace op_test {
namespace {

class ListScenario : public OperatorTest {
 protected:
  AnsiString Current(TCustFrame* w) {
    return Ui<AnsiString>([&] { return w->dbMain->FieldByName("LNAME")->AsString(); });
  }
};

TEST_F(ListScenario, TitleClickSortsCtrlFFindsAndCtrlDelDeletesAfterAsking) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 12);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    // A click on the bottom of the "ФИО" title: the list sorted by name.
    const TRect title = Ui<TRect>([&] {
      const int col = w->ColumnOfField("FIO")->Index() + w->grdMain->IndicatorOffset();
      return w->grdMain->CellRect(col, 0);
    });
    Click(w->grdMain, (title.Left + title.Right) / 2, title.Bottom - 6);
    WaitUntil([&] { return w->ColumnOfField("FIO")->Title()->SortMarker() != smNoneEh; },
              "the title click did not sort");
    std::vector<std::string> names = Surnames(w);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "the list is not in name order";
    Shot("sorted");

    // Ctrl+F: the find dialog, a surname typed, found.
    Click(w->grdMain, (title.Left + title.Right) / 2, title.Bottom + 8);
    Key("ctrl+f");
    TDBGridEhFindDlg* find = WaitForModal<TDBGridEhFindDlg>(TShownAs::Modeless);
    ASSERT_NE(find, nullptr);
    ClickAndType(find->cbText, "Фамилия7");
    Shot("find");
    Click(find->bFind);
    Await([&] { return w->dbMain->FieldByName("LNAME")->AsString() == A("Фамилия7"); },
          [&] { return "Ctrl+F to find the row (at " + U(Current(w)) + ")"; });
    Click(find->bCancel);
    WaitUntil([&] { return !find->Showing(); }, "the find dialog to close");

    // Ctrl+Del: "Удалить запись?"; No keeps the row, Yes deletes it.
    Key("ctrl+Delete");
    EXPECT_EQ(U(WaitForMessage()), "Удалить запись?");
    ClickShown(kProgramTitle, "button", A("Нет"));
    WaitUntil([&] { return NoModalWindow(); }, "the question to close");
    EXPECT_EQ(Ui<int>([&] { return w->dbMain->RecordCount(); }), 12);
    Key("ctrl+Delete");
    WaitForMessage();
    Shot("delete-question");
    ClickShown(kProgramTitle, "button", A("Да"));
    WaitUntil([&] { return NoModalWindow(); }, "the question to close");
    EXPECT_EQ(Ui<int>([&] { return w->dbMain->RecordCount(); }), 11);
    names = Surnames(w);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Фамилия7"), 0) << "another row was deleted";
  });
}

}  // namespace
}  // namespace op_test
