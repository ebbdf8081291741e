// Actions and action lists: who handles an action, checked groups, idle updates, the life of
// links, and short cuts reaching the lists of forms owned by the form that has the focus.
#include <QTimer>

#include "framework/ui/ActnList.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/ComCtrls.h"
#include "framework/ui/ExtCtrls.h"
#include "framework/ui/Menus.h"
#include "framework/ui/StdCtrls.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

class Actions : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    form = MakeForm(400, 300);
    list = new TActionList(form);
  }
  TAction* Make(const char* name, TShortCut sc = 0) {
    auto* a = new TAction(form);
    a->SetName(name);
    a->SetShortCut(sc);
    a->SetActionList(list);
    return a;
  }
  TForm* form = nullptr;
  TActionList* list = nullptr;
  TMemoryClipboard clip;
};

}  // namespace

TEST_F(Actions, TheListHandlesFirstAndActionsWithoutHandlersAreDisabled) {
  auto* a = Make("acOne");
  int own = 0, byList = 0;
  a->OnExecute = [&](TObject*) { ++own; };
  list->OnExecute = [&](TBasicAction* action, bool& handled) {
    ++byList;
    handled = action->Name() == "acOne" && byList == 1;
  };
  EXPECT_TRUE(a->Execute());
  EXPECT_EQ(byList, 1);
  EXPECT_EQ(own, 0) << "the list took it";
  EXPECT_TRUE(a->Execute());
  EXPECT_EQ(own, 1) << "the list let it through";

  auto* idle = Make("acIdle");
  list->UpdateActions();
  EXPECT_FALSE(idle->Enabled()) << "no OnExecute, no OnUpdate: disabled";
  EXPECT_FALSE(idle->Execute());
  idle->SetDisableIfNoHandler(false);
  idle->SetEnabled(true);
  list->UpdateActions();
  EXPECT_TRUE(idle->Enabled());
  list->OnUpdate = [&](TBasicAction* action, bool& handled) {
    handled = true;
    static_cast<TAction*>(action)->SetEnabled(false);
  };
  list->UpdateActions();
  EXPECT_FALSE(a->Enabled()) << "the list's OnUpdate decides for all";
  EXPECT_FALSE(a->Execute()) << "a disabled action does not run";
  EXPECT_EQ(own, 1);
}

TEST_F(Actions, CheckedGroupsAndAutoCheck) {
  auto* left = Make("acLeft");
  auto* right = Make("acRight");
  for (TAction* a : {left, right}) {
    a->SetGroupIndex(3);
    a->SetAutoCheck(true);
    a->OnExecute = [](TObject*) {};
  }
  auto* other = Make("acOther");
  other->SetGroupIndex(4);
  other->SetChecked(true);
  left->Execute();
  EXPECT_TRUE(left->Checked());
  right->Execute();
  EXPECT_TRUE(right->Checked());
  EXPECT_FALSE(left->Checked()) << "one of a group at a time";
  EXPECT_TRUE(other->Checked()) << "another group is untouched";
  right->Execute();
  EXPECT_TRUE(right->Checked()) << "a checked grouped action stays checked";

  auto* button = new TCheckBox(form);
  button->SetParent(form);
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  button->SetAction(left);
  left->SetChecked(true);
  EXPECT_TRUE(button->Checked()) << "the client follows";
  EXPECT_EQ(clicks, 0) << "following the action is no click";
}

TEST_F(Actions, LinksSurviveTheEndOfEitherSide) {
  auto* a = Make("acGone");
  a->SetCaption("Закрыть"_a);
  a->OnExecute = [](TObject*) {};
  auto* item = new TMenuItem(form);
  item->SetAction(a);
  auto* button = new TButton(form);
  button->SetParent(form);
  button->SetAction(a);
  EXPECT_EQ(button->Caption(), "Закрыть"_a);
  delete a;
  EXPECT_EQ(item->Action(), nullptr);
  EXPECT_EQ(button->Action(), nullptr);
  EXPECT_EQ(list->ActionCount(), 0) << "the list forgets it";
  item->Click();  // nothing to run, nothing to crash on
  auto* b = Make("acStays");
  b->OnExecute = [](TObject*) {};
  item->SetAction(b);
  delete item;
  b->SetCaption("x");  // no client left to tell
  EXPECT_EQ(b->Caption(), "x");
  delete list;
  list = nullptr;
  EXPECT_EQ(b->ActionList(), nullptr);
  EXPECT_TRUE(b->Execute()) << "an action without its list still runs";
}

TEST_F(Actions, IdleUpdatesOnlyShowingFormsAndSuspendedListsIgnoreKeys) {
  auto* a = Make("acIdle", ShortCut(VK_F5, {}));
  int updates = 0, runs = 0;
  a->OnUpdate = [&](TObject*) { ++updates; };
  a->OnExecute = [&](TObject*) { ++runs; };
  Application->Idle();
  EXPECT_EQ(updates, 0) << "a hidden form's actions wait";
  form->Show();
  uitest::Process();
  updates = 0;
  Application->Idle();
  EXPECT_EQ(updates, 1);
  auto* edit = new TEdit(form);
  edit->SetParent(form);
  edit->SetFocus();
  uitest::Process();
  uitest::SendKey(Qt::Key_F5);
  EXPECT_EQ(runs, 1);
  list->SetState(asSuspended);
  uitest::SendKey(Qt::Key_F5);
  EXPECT_EQ(runs, 1);
  updates = 0;
  Application->Idle();
  EXPECT_EQ(updates, 0);
}

// The main window owns a register window docked in its page; the register window's own list
// has Ctrl+C for copying a record. The main window's cancel action wins while it is enabled;
// otherwise the key reaches the docked window's list.
TEST_F(Actions, KeysReachTheListsOfFormsOwnedByTheFormWithTheFocus) {
  auto* acCancel = Make("acCancel", ShortCut('C', {ssCtrl}));
  bool editing = true;
  int cancels = 0, copies = 0;
  acCancel->OnUpdate = [&](TObject*) { acCancel->SetEnabled(editing); };
  acCancel->OnExecute = [&](TObject*) { ++cancels; };
  auto* pages = new TPageControl(form);
  pages->SetParent(form);
  pages->SetAlign(alClient);
  auto* sheet = new TTabSheet(form);
  sheet->SetPageControl(pages);
  pages->SetActivePage(sheet);

  auto* frame = new TForm(form);  // owned by the main window
  auto* frameList = new TActionList(frame);
  auto* acCopy = new TAction(frame);
  acCopy->SetShortCut(ShortCut('C', {ssCtrl}));
  acCopy->SetActionList(frameList);
  acCopy->OnExecute = [&](TObject*) { ++copies; };
  frame->SetBorderStyle(bsNone);
  frame->SetParent(sheet);
  frame->SetAlign(alClient);
  auto* field = new TEdit(frame);
  field->SetParent(frame);
  frame->Show();
  form->Show();
  uitest::Process();
  field->SetFocus();
  uitest::Process();
  ASSERT_TRUE(field->Focused());
  uitest::SendKey(Qt::Key_C, Qt::ControlModifier, "\x03");
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(copies, 0);
  editing = false;
  uitest::SendKey(Qt::Key_C, Qt::ControlModifier, "\x03");
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(copies, 1) << "the docked window's list gets it next";
  acCopy->SetEnabled(false);
  acCopy->OnUpdate = [&](TObject*) {};
  field->SetText("field");
  field->SelectAll();
  uitest::SendKey(Qt::Key_C, Qt::ControlModifier, "\x03");
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(Clipboard()->AsText(), "field") << "with both disabled, the edit copies";
}

// The main window owns three register windows with Ctrl+V for pasting a record: one hidden (made
// first, as the first register opened and closed again), one docked on the page shown and one
// docked on a page behind. The key reaches only the window the operator sees.
TEST_F(Actions, KeysPassOverTheListsOfOwnedFormsNotOnTheScreen) {
  auto* pages = new TPageControl(form);
  pages->SetParent(form);
  pages->SetAlign(alClient);
  auto* front = new TTabSheet(form);
  front->SetPageControl(pages);
  auto* back = new TTabSheet(form);
  back->SetPageControl(pages);
  pages->SetActivePage(front);
  int pastes[3] = {0, 0, 0};
  auto frame = [&](TTabSheet* sheet, int& runs) {
    auto* f = new TForm(form);
    auto* frameList = new TActionList(f);
    auto* acPaste = new TAction(f);
    acPaste->SetShortCut(ShortCut('V', {ssCtrl}));
    acPaste->SetActionList(frameList);
    acPaste->OnExecute = [&runs](TObject*) { ++runs; };
    f->SetBorderStyle(bsNone);
    f->SetParent(sheet);
    f->SetAlign(alClient);
    auto* field = new TEdit(f);
    field->SetParent(f);
    return std::pair{f, field};
  };
  frame(front, pastes[0]);  // hidden
  auto [behind, behindField] = frame(back, pastes[1]);
  behind->Show();
  auto [shown, shownField] = frame(front, pastes[2]);
  shown->Show();
  form->Show();
  uitest::Process();
  shownField->SetFocus();
  uitest::Process();
  ASSERT_TRUE(shownField->Focused());
  uitest::SendKey(Qt::Key_V, Qt::ControlModifier, "\x16");
  EXPECT_EQ(pastes[0], 0) << "the hidden window pasted";
  EXPECT_EQ(pastes[1], 0) << "the window on the page behind pasted";
  EXPECT_EQ(pastes[2], 1);

  // The page behind brought forward: its window takes the key, the one now out of sight not.
  pages->SetActivePage(back);
  uitest::Process();
  behindField->SetFocus();
  uitest::Process();
  ASSERT_TRUE(behindField->Focused());
  uitest::SendKey(Qt::Key_V, Qt::ControlModifier, "\x16");
  EXPECT_EQ(pastes[0], 0);
  EXPECT_EQ(pastes[1], 1);
  EXPECT_EQ(pastes[2], 1);
}

TEST_F(Actions, MenuAcceleratorsAndDisabledParents) {
  auto* menu = new TMainMenu(form);
  auto* file = new TMenuItem(form);
  file->SetCaption("&File");
  menu->Items()->Add(file);
  auto* exit = new TMenuItem(form);
  exit->SetCaption("E&xit");
  int exits = 0;
  exit->OnClick = [&](TObject*) { ++exits; };
  menu->Items()->Add(exit);
  auto* save = new TMenuItem(form);
  save->SetCaption("Save");
  save->SetShortCut(ShortCut('S', {ssCtrl}));
  int saves = 0;
  save->OnClick = [&](TObject*) { ++saves; };
  file->Add(save);
  auto* edit = new TEdit(form);
  edit->SetParent(form);
  form->Show();
  edit->SetFocus();
  uitest::Process();
  uitest::SendKey(Qt::Key_X, Qt::AltModifier, "x");
  EXPECT_EQ(exits, 1) << "Alt with a top item's accelerator clicks it";
  exit->SetCaption("&Выход"_a);
  uitest::SendKey(0x0412, Qt::AltModifier, QString::fromUtf8("в"));
  EXPECT_EQ(exits, 2) << "a Cyrillic accelerator answers the key it lies on";
  uitest::SendKey(Qt::Key_S, Qt::ControlModifier, "\x13");
  EXPECT_EQ(saves, 1);
  file->SetEnabled(false);
  uitest::SendKey(Qt::Key_S, Qt::ControlModifier, "\x13");
  EXPECT_EQ(saves, 1) << "an item under a disabled menu takes no keys";
  save->SetRadioItem(true);
  auto* saveAs = new TMenuItem(form);
  saveAs->SetRadioItem(true);
  file->Add(saveAs);
  save->SetChecked(true);
  saveAs->SetChecked(true);
  EXPECT_FALSE(save->Checked()) << "radio items of a group exclude each other";
  EXPECT_EQ(file->Find("save"), save);
  EXPECT_THROW(file->Add(file), EInvalidOperation);
  EXPECT_THROW(save->Add(file), EInvalidOperation) << "no cycles";
}

// A dialog opened from a click handler runs its own loop inside the handler; while that loop
// waits, idle processing still runs, so the dialog's actions follow what the person does.
TEST_F(Actions, AModalDialogOpenedFromAClickUpdatesItsActionsWhileItWaits) {
  auto* opener = new TPanel(form);
  opener->SetParent(form);
  opener->SetBounds(10, 10, 80, 30);
  form->Show();
  uitest::Process();
  TForm* dialog = MakeForm(200, 120);
  auto* dialogList = new TActionList(dialog);
  auto* acOk = new TAction(dialog);
  acOk->SetActionList(dialogList);
  bool ready = false;
  acOk->OnUpdate = [&](TObject*) { acOk->SetEnabled(ready); };
  acOk->OnExecute = [&](TObject*) { dialog->SetModalResult(mrOk); };
  int idles = 0;
  Application->OnIdle = [&](TObject*, bool&) { ++idles; };
  bool enabledWhileModal = false;
  QTimer person;
  dialog->OnShow = [&](TObject*) {
    // The person fills the dialog in a moment later; OK becomes available by itself.
    QTimer::singleShot(20, [&] { ready = true; });
    QObject::connect(&person, &QTimer::timeout, [&] {
      if (!acOk->Enabled()) return;
      enabledWhileModal = true;
      acOk->Execute();
    });
    person.start(10);
  };
  QTimer guard;  // a loop without idle processing fails the test instead of hanging it
  QObject::connect(&guard, &QTimer::timeout, [dialog] { dialog->SetModalResult(mrAbort); });
  guard.start(3000);
  TModalResult result = mrNone;
  opener->OnClick = [&](TObject*) {
    idles = 0;
    result = dialog->ShowModal();
  };
  uitest::Click(opener, {5, 5});
  person.stop();
  Application->OnIdle = nullptr;
  EXPECT_EQ(result, mrOk);
  EXPECT_TRUE(enabledWhileModal);
  EXPECT_GT(idles, 0) << "OnIdle ran while the dialog waited";
}
