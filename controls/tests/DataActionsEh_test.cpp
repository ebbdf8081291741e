// Data-set actions through the data-aware controls: an action list offers a post or cancel
// action to the focused edit or check box, which passes it on to its data link, and the action
// works on the control's data set.
#include <gtest/gtest.h>

#include "controls/DBCheckBoxEh.h"
#include "controls/tests/ControlsFixture.h"
#include "framework/ui/DBActns.h"
#include "framework/ui/UiInput.h"
#include "framework/ui/WinApi.h"

namespace {

// Fixture whose post and cancel actions share one action list, so a single UpdateActions call
// refreshes the Enabled state of both.
class DataActions : public ctrltest::TFormTest {
 protected:
  // Calls the base placement first, then adds the list and both actions with Form as their owner;
  // no data source is set on either action here.
  void PlaceControls() override {
    TFormTest::PlaceControls();
    List = new TActionList(Form);
    Post = new TDataSetPost(Form);
    Post->SetActionList(List);
    Cancel = new TDataSetCancel(Form);
    Cancel->SetActionList(List);
  }
  TActionList* List = nullptr;
  TDataSetPost* Post = nullptr;
  TDataSetCancel* Cancel = nullptr;
};

}  // namespace

TEST_F(DataActions, APostSentToAFocusedEditPostsItsRecordAndIsEnabledOnlyWhileEditing) {
  Table->Add("old");
  TDBEditEh* e = AddEdit(10, 150, "A");
  Focus(e);
  // Enabled is read only after UpdateActions, so each check below follows a fresh call.
  List->UpdateActions();
  EXPECT_FALSE(Post->Enabled()) << "the data set browses";
  EXPECT_FALSE(Cancel->Enabled());
  // VK_END puts the caret after "old" and the unshifted X key types a lowercase x, which gives the
  // "oldx" expected after the post.
  KeyClick(VK_END);
  KeyClick('X');
  Application->ProcessMessages();
  ASSERT_EQ(Table->M->State(), dsEdit);
  List->UpdateActions();
  EXPECT_TRUE(Post->Enabled());
  EXPECT_TRUE(Cancel->Enabled());
  EXPECT_TRUE(Post->Execute());
  EXPECT_EQ(Table->M->State(), dsBrowse);
  EXPECT_EQ(Table->F("A")->AsString(), "oldx") << "the edit wrote its text before the post";
  List->UpdateActions();
  EXPECT_FALSE(Post->Enabled());
  EXPECT_FALSE(Post->Execute()) << "a disabled action does nothing";
}

TEST_F(DataActions, ACancelSentToAFocusedEditDropsTheTyping) {
  Table->Add("old");
  TDBEditEh* e = AddEdit(10, 150, "A");
  Focus(e);
  KeyClick(VK_END);
  KeyClick('X');
  Application->ProcessMessages();
  // Executed with no UpdateActions call before it; the cancel has to restore both the field and
  // the edit's shown text.
  EXPECT_TRUE(Cancel->Execute());
  EXPECT_EQ(Table->M->State(), dsBrowse);
  EXPECT_EQ(Table->F("A")->AsString(), "old");
  EXPECT_EQ(e->Text(), "old");
}

TEST_F(DataActions, AnActionBoundToAnotherSourceLeavesTheEditsDataSetAlone) {
  Table->Add("old");
  TDBEditEh* e = AddEdit(10, 150, "A");
  ctrltest::TMemDsTable other("mtOther");
  // The post action now points at the other table's source, which is never put into edit state.
  Post->SetDataSource(other.Source);
  Focus(e);
  KeyClick('X');
  Application->ProcessMessages();
  List->UpdateActions();
  EXPECT_FALSE(Post->Enabled()) << "nobody takes it: no handler, disabled";
  // The edit's own data set stays in edit state because the post touched nothing.
  EXPECT_EQ(Table->M->State(), dsEdit);
}

TEST_F(DataActions, APostSentToAFocusedCheckBoxPostsItsRecordAndIsEnabledOnlyWhileEditing) {
  Table->Add("", "False");
  auto* c = new TDBCheckBoxEh(Form);
  c->SetParent(Form);
  c->SetBounds(10, 40, 150, 17);
  // Binds the box to field B, which Add set to "False", so one space press should give "True".
  Bind(c, "B");
  Focus(c);
  List->UpdateActions();
  EXPECT_FALSE(Post->Enabled());
  KeyDownInput(VK_SPACE, {}, " ");
  KeyUpInput(VK_SPACE);
  Application->ProcessMessages();
  ASSERT_EQ(Table->M->State(), dsEdit);
  List->UpdateActions();
  EXPECT_TRUE(Post->Enabled());
  EXPECT_TRUE(Post->Execute());
  EXPECT_EQ(Table->M->State(), dsBrowse);
  EXPECT_EQ(Table->F("B")->AsString(), "True");
  List->UpdateActions();
  EXPECT_FALSE(Post->Enabled());
}
