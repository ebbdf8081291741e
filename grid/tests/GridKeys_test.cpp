// The grid's keys on a shown grid: Shift with the column keys selects a rectangle, Escape
// after typing reverts the text and then cancels the edit (before the form's cancel button), Up from the first record opens the
// filter row however the record was reached, and choosing a column from code moves to it as
// the keys do.
#include <vector>

#include "framework/ui/StdCtrls.h"
#include "framework/ui/WinApi.h"
#include "grid/tests/GridControlFixture.h"

using namespace gridtest;

namespace {

class Keys : public DrivenGridTest {};

}  // namespace

TEST_F(Keys, ShiftWithTheColumnKeysSelectsARectangle) {
  Make(4, {{"FIO", 80}, {"ADDRESS", 80}, {"SUM", 60}, {"RSUM", 60}});
  G->SetOptions(G->Options() + TDBGridOptions{dgMultiSelect});
  Press(VK_DOWN);
  Press(VK_RIGHT);
  ASSERT_EQ(G->SelectedIndex(), 1);
  Press(VK_RIGHT, {ssShift});
  ASSERT_EQ(G->SelectionType(), gstRectangle);
  EXPECT_EQ(G->SelectedIndex(), 2);
  TDBGridEhSelectionRect* rect = G->Selection()->Rect();
  EXPECT_EQ(rect->LeftCol(), 1);
  EXPECT_EQ(rect->RightCol(), 2);
  EXPECT_EQ(rect->TopRow(), rect->BottomRow()) << "the current record only";
  EXPECT_EQ(rect->TopRow(), T.M->Bookmark());

  Press(VK_END, {ssShift});
  EXPECT_EQ(G->SelectedIndex(), 3);
  EXPECT_EQ(rect->LeftCol(), 1);
  EXPECT_EQ(rect->RightCol(), 3);

  // A move without Shift clears it.
  Press(VK_LEFT);
  EXPECT_EQ(G->SelectionType(), gstNon);
}

TEST_F(Keys, EscapeRevertsTheTypedTextThenCancelsTheEdit) {
  Make(3, {{"FIO", 100}, {"ADDRESS", 100}});
  // The form's cancel button takes Escape only once the record is no longer being edited.
  int cancelled = 0;
  auto* cancel = new TButton(S->Form.get());
  cancel->SetParent(S->Form.get());
  cancel->SetBounds(0, 225, 60, 20);
  cancel->SetCancel(true);
  cancel->OnClick = [&](TObject*) { ++cancelled; };
  Press(VK_DOWN);
  Press('X', {ssShift});
  ASSERT_EQ(T.M->State(), dsEdit);
  Press(VK_ESCAPE);
  ASSERT_NE(G->InplaceEditor(), nullptr);
  EXPECT_EQ(G->InplaceEditor()->Text(), Utf8ToAnsi("Петров 2"));
  Press(VK_ESCAPE);
  EXPECT_EQ(T.M->State(), dsBrowse);
  EXPECT_EQ(T.F("FIO")->AsString(), Utf8ToAnsi("Петров 2"));
  EXPECT_EQ(cancelled, 0) << "Escape reached the cancel button while the record was edited";
  Press(VK_ESCAPE);
  EXPECT_EQ(cancelled, 1);
  Press(VK_DOWN);
  EXPECT_EQ(T.M->RecNo(), 3);
  EXPECT_EQ(Shown(), "");
}

// An empty date under an edit mask shows as the mask's literals and blanks; the editor handing
// that back is no change, so Escape twice drops a new record typed into.
TEST_F(Keys, EscapeTwiceDropsANewRecordWhoseMaskedDateWasTyped) {
  Make(2, {{"DBEG", 100}, {"FIO", 100}});
  T.F("DBEG")->SetEditMask("!99/99/9999;1; ");
  Press(VK_DOWN);
  Press(VK_DOWN);
  ASSERT_EQ(T.M->State(), dsInsert);
  Press('0');
  Press('1');
  Press(VK_ESCAPE);
  Press(VK_ESCAPE);
  EXPECT_EQ(T.M->State(), dsBrowse);
  EXPECT_EQ(T.M->RecordCount(), 2);
  // The editor opened on an empty masked date and left untouched posts nothing either.
  Press(VK_DOWN);
  ASSERT_EQ(T.M->State(), dsInsert);
  Press(VK_F2);
  Press(VK_UP);
  EXPECT_EQ(T.M->State(), dsBrowse);
  EXPECT_EQ(T.M->RecordCount(), 2);
  EXPECT_EQ(Shown(), "");
}

TEST_F(Keys, UpFromTheFirstRecordOpensTheFilterRowHoweverItWasReached) {
  Make(4, {{"FIO", 100}, {"ADDRESS", 100}});
  G->STFilter()->SetVisible(true);
  Application->ProcessMessages();
  Press(VK_DOWN);
  Press(VK_UP);
  ASSERT_EQ(T.M->RecNo(), 1);
  EXPECT_FALSE(G->FilterEditMode());
  Press(VK_UP);
  EXPECT_TRUE(G->FilterEditMode());
  EXPECT_EQ(G->FilterCol(), 0);
  EXPECT_EQ(T.M->RecNo(), 1);
}

TEST_F(Keys, ChoosingAColumnFromCodeLeavesAndEntersColumns) {
  Make(2, {{"FIO", 100}, {"ADDRESS", 100}, {"SUM", 60}});
  std::vector<std::string> log;
  G->OnColExit = [&](TObject*) { log.push_back("exit " + std::to_string(G->SelectedIndex())); };
  G->OnColEnter = [&](TObject*) { log.push_back("enter " + std::to_string(G->SelectedIndex())); };
  G->SetSelectedIndex(2);
  EXPECT_EQ(log, (std::vector<std::string>{"exit 0", "enter 2"}));
  G->SetSelectedField(T.F("ADDRESS"));
  EXPECT_EQ(log.size(), 4u);
  EXPECT_EQ(G->SelectedIndex(), 1);
}
