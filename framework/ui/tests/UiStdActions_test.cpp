// The standard edit actions and the offer of an action nobody took to the focused control.
#include "framework/ui/Clipbrd.h"
#include "framework/ui/StdActns.h"
#include "framework/ui/StdCtrls.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

// Each test gets a 400 x 300 form and an action list. The member clip keeps the test's clipboard
// traffic in memory.
class StdActions : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    form = MakeForm(400, 300);
    list = new TActionList(form);
  }
  template <typename A>
  A* Make() {
    auto* a = new A(form);
    a->SetActionList(list);
    return a;
  }
  TForm* form = nullptr;
  TActionList* list = nullptr;
  TMemoryClipboard clip;
};

// A control that takes copy actions itself and counts what it was offered.
class TTakingEdit : public TEdit {
 public:
  using TEdit::TEdit;
  int Executed = 0;
  bool Allow = true;
  // Only copy actions are counted and taken; any other action goes to the plain edit's handling.
  bool ExecuteAction(TBasicAction* Action) override {
    if (!dynamic_cast<TEditCopy*>(Action)) return TEdit::ExecuteAction(Action);
    ++Executed;
    return true;
  }
  // For copy, Allow alone decides Enabled, whatever the selection is.
  bool UpdateAction(TBasicAction* Action) override {
    if (!dynamic_cast<TEditCopy*>(Action)) return TEdit::UpdateAction(Action);
    static_cast<TCustomAction*>(Action)->SetEnabled(Allow);
    return true;
  }
};

}  // namespace

TEST_F(StdActions, EditActionsWorkOnTheFocusedEdit) {
  auto* edit = new TEdit(form);
  edit->SetParent(form);
  form->Show();
  // The edit actions act on the focused control, so the edit must hold the focus first.
  edit->SetFocus();
  uitest::Process();
  edit->SetText("hello");
  auto* copy = Make<TEditCopy>();
  auto* cut = Make<TEditCut>();
  auto* paste = Make<TEditPaste>();
  auto* selectAll = Make<TEditSelectAll>();
  auto* del = Make<TEditDelete>();
  edit->SetSelStart(0);
  edit->SetSelLength(0);
  // UpdateActions recomputes each action's Enabled from the focused edit's current state.
  list->UpdateActions();
  EXPECT_FALSE(copy->Enabled()) << "nothing selected";
  EXPECT_TRUE(selectAll->Enabled());
  EXPECT_TRUE(selectAll->Execute());
  EXPECT_EQ(edit->SelLength(), 5);
  EXPECT_TRUE(copy->Execute());
  EXPECT_EQ(Clipboard()->AsText(), "hello");
  edit->SetSelStart(0);
  edit->SetSelLength(2);
  EXPECT_TRUE(cut->Execute());
  EXPECT_EQ(edit->Text(), "llo");
  EXPECT_EQ(Clipboard()->AsText(), "he");
  edit->SetSelStart(3);
  edit->SetSelLength(0);
  EXPECT_TRUE(paste->Execute());
  // Pasting "he" at position 3 of "llo" appends it, giving "llohe".
  EXPECT_EQ(edit->Text(), "llohe");
  edit->SetSelStart(0);
  edit->SetSelLength(1);
  EXPECT_TRUE(del->Execute());
  EXPECT_EQ(edit->Text(), "lohe");
  // A read-only edit disables paste, and Execute then reports that nothing was done.
  edit->SetReadOnly(true);
  list->UpdateActions();
  EXPECT_FALSE(paste->Enabled());
  EXPECT_FALSE(paste->Execute());
}

TEST_F(StdActions, AnUntakenActionIsOfferedToTheFocusedControl) {
  auto* edit = new TTakingEdit(form);
  edit->SetParent(form);
  form->Show();
  edit->SetFocus();
  uitest::Process();
  auto* copy = Make<TEditCopy>();
  EXPECT_TRUE(copy->Execute());
  EXPECT_EQ(edit->Executed, 1);
  edit->Allow = false;
  list->UpdateActions();
  EXPECT_FALSE(copy->Enabled()) << "the control's UpdateAction decided";
  EXPECT_FALSE(copy->Execute());
  EXPECT_EQ(edit->Executed, 1);
  // A handler of the list or of the action comes first.
  list->OnExecute = [](TBasicAction*, bool& handled) { handled = true; };
  list->OnUpdate = [](TBasicAction* a, bool& handled) {
    handled = true;
    static_cast<TCustomAction*>(a)->SetEnabled(true);
  };
  EXPECT_TRUE(copy->Execute());
  EXPECT_EQ(edit->Executed, 1);
  // A plain action without handlers is not taken by an edit.
  list->OnExecute = nullptr;
  list->OnUpdate = nullptr;
  auto* plain = Make<TAction>();
  // Keeping the plain action enabled shows that Execute fails because no one takes it, not because
  // it is disabled.
  plain->SetDisableIfNoHandler(false);
  EXPECT_FALSE(plain->Execute());
}
