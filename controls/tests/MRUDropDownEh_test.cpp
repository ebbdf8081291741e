// The recently-used drop-down of the edit: its list box, what it offers while the user types,
// how it closes; and the edit's tool tip.
#include <gtest/gtest.h>

#include <memory>

#include "controls/DBEditEh.h"
#include "controls/tests/ControlsFixture.h"
#include "framework/ui/UiInput.h"
#include "framework/ui/WinApi.h"

namespace {

using ctrltest::Press;

// An edit over field A of a record, its recently-used list active with three texts, focused.
class MRUDropDown : public ctrltest::TFormTest {
 protected:
  MRUDropDown() : TFormTest(true) {}
  void SetUp() override {
    TFormTest::SetUp();
    Focus(Edit);
  }
  void PlaceControls() override {
    Table->Add("");
    Edit = AddEdit(10, 200, "A");
    Edit->MRUList()->SetActive(true);
    for (const char* s : {"abd", "xyz", "abc"}) Edit->MRUList()->Items()->Add(s);
    Other = AddEdit(100, 100);
  }
  TDBEditEh* Edit = nullptr;
};

}  // namespace

TEST_F(MRUDropDown, TypingOffersTheTextsThatBeginWithWhatIsTyped) {
  Press('A', "a");
  ASSERT_TRUE(Edit->MRUList()->DroppedDown());
  TMRUListboxEh* list = Edit->MRUListbox();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ctrltest::Lines(list->Items()), (std::vector<std::string>{"abc", "abd"}));  // sorted
  EXPECT_TRUE(IsWindowVisible(list->Handle()));
  EXPECT_EQ(list->RowCount(), 2);
  EXPECT_EQ(list->ItemIndex(), -1);
  // Under the edit, the edit keeps the focus.
  EXPECT_EQ(list->Top(), Edit->ClientOrigin().Y + Edit->Height());
  TRect text;
  Edit->Perform(EM_GETRECT, 0, PtrToLParam(&text));
  EXPECT_EQ(list->Left(), Edit->ClientOrigin().X + text.Left);
  EXPECT_TRUE(Edit->Focused());
  Press('B', "b");
  Press('C', "c");
  EXPECT_EQ(ctrltest::Lines(list->Items()), (std::vector<std::string>{"abc"}));
  // Clearing the text closes it.
  Edit->SelectAll();
  Press(VK_BACK);
  EXPECT_EQ(Edit->Text(), "");
  EXPECT_FALSE(Edit->MRUList()->DroppedDown());
  EXPECT_FALSE(IsWindowVisible(list->Handle()));
}

TEST_F(MRUDropDown, ArrowsMoveInTheListAndEnterTakesTheRow) {
  Press('A', "a");
  TMRUListboxEh* list = Edit->MRUListbox();
  EXPECT_EQ(Edit->Perform(CM_WANTSPECIALKEY, VK_RETURN, 0), 0);  // nothing chosen yet
  Press(VK_DOWN);
  Press(VK_DOWN);
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(Edit->Perform(CM_WANTSPECIALKEY, VK_RETURN, 0), 1);
  Press(VK_RETURN);
  EXPECT_FALSE(Edit->MRUList()->DroppedDown());
  EXPECT_EQ(Edit->Text(), "abd");
  Other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(Table->F("A")->AsString(), "abd");
}

TEST_F(MRUDropDown, EscapeAndLeavingCloseWithoutTakingTheRow) {
  Press('A', "a");
  Press(VK_DOWN);
  Press(VK_ESCAPE);
  EXPECT_FALSE(Edit->MRUList()->DroppedDown());
  EXPECT_EQ(Edit->Text(), "a");  // the Escape closed the list; it did not undo the typing
  Press('B', "b");
  EXPECT_TRUE(Edit->MRUList()->DroppedDown());
  Other->SetFocus();
  Application->ProcessMessages();
  EXPECT_FALSE(Edit->MRUList()->DroppedDown());
  EXPECT_EQ(Table->F("A")->AsString(), "ab");
  // What was written is remembered (the newest last).
  EXPECT_EQ(Edit->MRUList()->Items()->Get(Edit->MRUList()->Items()->Count() - 1), "ab");
}

TEST_F(MRUDropDown, AShortListHasNoScrollBarAndATriangleGrip) {
  for (const char* s : {"a1", "a2", "a3", "a4", "a5"}) Edit->MRUList()->Items()->Add(s);
  Edit->MRUList()->SetRows(7);
  Press('A', "a");
  TMRUListboxEh* list = Edit->MRUListbox();
  ASSERT_EQ(list->Items()->Count(), 7);  // abc, abd and the five
  EXPECT_EQ(list->RowCount(), 7);
  EXPECT_FALSE(list->ScrollBar()->Visible());
  EXPECT_TRUE(list->SizeGrip()->TriangleWindow());
  // More items than rows: the scroll bar beside the grip, which is a square then.
  Edit->MRUList()->SetRows(4);
  Press('1', "1");
  Edit->SelectAll();
  Press('A', "a");
  EXPECT_EQ(list->RowCount(), 4);
  EXPECT_TRUE(list->ScrollBar()->Visible());
  EXPECT_FALSE(list->SizeGrip()->TriangleWindow());
  EXPECT_EQ(list->ScrollBar()->Left() + list->ScrollBar()->Width(), list->ClientWidth());
  EXPECT_EQ(list->ScrollBar()->Height(), list->ClientHeight() - list->SizeGrip()->Height());
}

TEST_F(MRUDropDown, TheToolTipShowsATextTooLongForTheEdit) {
  Edit->SetTooltips(true);
  EXPECT_TRUE(Edit->TControl::ShowHint());
  THintInfo info;
  info.HintStr = "own hint";
  Edit->SetText("short");
  Edit->Perform(CM_HINTSHOW, 0, PtrToLParam(&info));
  EXPECT_EQ(info.HintStr, "");  // it fits and the edit's own hint is off
  const AnsiString longText(20, 'W');
  Edit->SetText(longText);
  Edit->Perform(CM_HINTSHOW, 0, PtrToLParam(&info));
  EXPECT_EQ(info.HintStr, longText);
  EXPECT_EQ(info.HintPos, Edit->ClientToScreen(Point(0, Edit->Height())));
  EXPECT_EQ(info.HintData, Edit->Font());
  ASSERT_TRUE(info.HintWindowClass);
  std::unique_ptr<THintWindow> window(info.HintWindowClass(nullptr));
  EXPECT_NE(dynamic_cast<TToolTipsWindow*>(window.get()), nullptr);
}
