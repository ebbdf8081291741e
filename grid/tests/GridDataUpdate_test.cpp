// How the cell editor's text reaches the record, driven by keys and clicks on a shown grid with
// editing on: opening and leaving the editor without typing changes nothing and keeps the grid
// free to move; typed text is still written when the record is left; a key pick list given a
// text it lacks.
#include "framework/ui/WinApi.h"
#include "grid/tests/GridControlFixture.h"

using namespace gridtest;

namespace {

class DataUpdate : public DrivenGridTest {};

}  // namespace

TEST_F(DataUpdate, LeavingTheEditorWithoutTypingKeepsTheGridMoving) {
  Make(6, {{"FIO", 100}, {"ADDRESS", 100}, {"SUM", 80}});
  ASSERT_TRUE(G->Options().Contains(dgEditing));

  // F2 and Escape, then on through the records and columns.
  Press(VK_F2);
  EXPECT_TRUE(G->EditorMode());
  Press(VK_ESCAPE);
  Press(VK_DOWN);
  Press(VK_DOWN);
  Press(VK_RIGHT);
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(T.M->RecNo(), 3);
  EXPECT_EQ(G->SelectedIndex(), 1);
  EXPECT_EQ(T.M->State(), dsBrowse);

  // F2 and Tab: the next column, and the record can be left.
  Press(VK_F2);
  Press(VK_TAB);
  EXPECT_EQ(G->SelectedIndex(), 2);
  Press(VK_DOWN);
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(T.M->RecNo(), 4);

  // A click on the current cell opens the editor; a second one keeps it; then keys and a click
  // on another record.
  ClickAt(RecordPoint(2, 4));
  ClickAt(RecordPoint(2, 4));
  EXPECT_TRUE(G->EditorMode());
  Press(VK_DOWN);
  Press(VK_LEFT);
  ClickAt(RecordPoint(0, 2));
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(T.M->RecNo(), 2);
  EXPECT_EQ(G->SelectedIndex(), 0);
  EXPECT_EQ(T.M->State(), dsBrowse);
  EXPECT_EQ(T.F("FIO")->AsString(), Utf8ToAnsi("Петров 2")) << "nothing written";
}

TEST_F(DataUpdate, TypedTextIsWrittenWhenTheRecordIsLeft) {
  Make(3, {{"FIO", 100}, {"ADDRESS", 100}});
  Press(VK_F2);
  Press(VK_ESCAPE);
  Press('X', {ssShift});
  EXPECT_EQ(T.M->State(), dsEdit);
  Press(VK_DOWN);
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(T.M->RecNo(), 2);
  T.M->First();
  EXPECT_EQ(T.F("FIO")->AsString(), "X");
}
