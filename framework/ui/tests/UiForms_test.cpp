// Forms and the application: creation order and the main form, modal forms driven without a
// person, closing, alignment and anchors, docking a form into a control, windows made on
// demand, popup windows that never take activation, hints and idle processing.
#include <QTimer>
#include <string>
#include <vector>

#include "framework/ui/tests/UiTestSupport.h"

namespace {

// Tab-stop control that logs every WM_KILLFOCUS it gets and claims the arrow keys.
class TBox : public TCustomControl {
 public:
  explicit TBox(TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }
  // Gets "killfocus" entries; tests clear it before the step they check.
  std::vector<std::string> Log;

 protected:
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_KILLFOCUS) Log.push_back("killfocus");
    if (m.Msg == WM_GETDLGCODE) {
      // Returning without the base Dispatch makes DLGC_WANTARROWS the whole answer to
      // WM_GETDLGCODE.
      m.Result = DLGC_WANTARROWS;
      return;
    }
    TCustomControl::Dispatch(m);
  }
};

// A default push button, as far as dialog keys go.
class TOkButton : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;

 protected:
  void Dispatch(TMessage& m) override {
    // Only Return as a dialog key sets the parent form's modal result. Result 1 marks the key as
    // handled, and any other message goes on to the base class.
    if (m.Msg == CM_DIALOGKEY && LoWord(m.WParam) == VK_RETURN) {
      if (TCustomForm* f = GetParentForm(this)) f->SetModalResult(mrOk);
      m.Result = 1;
      return;
    }
    TCustomControl::Dispatch(m);
  }
};

// Order of construction and OnCreate events, shared by TFirst and TSecond and cleared at the start
// of the test.
std::vector<std::string> gCreated;

class TFirst : public TForm {
 public:
  explicit TFirst(TComponent* owner) : TForm(owner) {
    gCreated.push_back("first");
    // The handler is set in the constructor, so "first OnCreate" can only follow "first" if
    // CreateForm fires OnCreate after construction.
    OnCreate = [](TObject*) { gCreated.push_back("first OnCreate"); };
  }
};

TFirst* gFirst = nullptr;

class TSecond : public TForm {
 public:
  explicit TSecond(TComponent* owner) : TForm(owner) {
    // The reference is already set while the constructor runs.
    gCreated.push_back(gSecondSeen() == this ? "second sees itself" : "second blind");
  }
  // Gives the constructor a way to reach gSecond, which is declared after the class.
  static TSecond*& gSecondSeen();
};

TSecond* gSecond = nullptr;
TSecond*& TSecond::gSecondSeen() { return gSecond; }

using Forms = uitest::UiTest;

TEST_F(Forms, CreateFormKeepsOrderAndTheFirstFormIsTheMainOne) {
  gCreated.clear();
  int before = Screen->FormCount();
  // CreateForm takes the pointer variable itself. The expected "second sees itself" shows the
  // variable is assigned before the constructor body runs.
  Application->CreateForm(gFirst);
  Application->CreateForm(gSecond);
  EXPECT_EQ(gCreated, (std::vector<std::string>{"first", "first OnCreate", "second sees itself"}));
  EXPECT_EQ(Application->MainForm(), gFirst);
  ASSERT_EQ(Screen->FormCount(), before + 2);
  EXPECT_EQ(Screen->Forms(before), gFirst);
  EXPECT_EQ(Screen->Forms(before + 1), gSecond);
  // Forms made by CreateForm are owned by Application.
  EXPECT_EQ(gSecond->Owner(), static_cast<TComponent*>(Application));
  // Closing the main form ends the application.
  gFirst->Show();
  uitest::Process();
  EXPECT_FALSE(Application->Terminated());
  // Closing the main form sets Terminated at once, without pumping messages.
  gFirst->Close();
  EXPECT_TRUE(Application->Terminated());
  delete gSecond;
  delete gFirst;
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_EQ(Screen->FormCount(), before);
  // Initialize clears Terminated, so later tests in the same process get a live application again.
  Application->Initialize();
  EXPECT_FALSE(Application->Terminated());
}

TEST_F(Forms, ShowModalReturnsTheModalResultDrivenByKeys) {
  TForm* owner = MakeForm();
  owner->Show();
  uitest::Process();
  TForm* dialog = MakeForm(200, 120);
  dialog->SetPosition(poScreenCenter);
  auto* field = new TBox(dialog);
  field->SetParent(dialog);
  auto* ok = new TOkButton(dialog);
  ok->SetParent(dialog);
  dialog->SetActiveControl(field);
  int queries = 0;
  // The first query is refused (1 > 1 is false) and the second accepted, so it takes two Return
  // presses, and queries ends at 2.
  dialog->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++queries > 1; };
  std::vector<std::string> events;
  dialog->OnShow = [&](TObject*) {
    events.push_back("show");
    // The "person": presses Enter twice once the dialog runs; the first close is refused.
    QTimer::singleShot(0, [] { uitest::SendKey(Qt::Key_Return, Qt::NoModifier, "\r"); });
    // The 30 ms gap puts the second press after the first refused close has been handled.
    QTimer::singleShot(30, [] { uitest::SendKey(Qt::Key_Return, Qt::NoModifier, "\r"); });
  };
  dialog->OnClose = [&](TObject*, TCloseAction& action) {
    events.push_back("close");
    // Closing a modal form offers caHide by default.
    EXPECT_EQ(action, caHide);
  };
  QTimer guard;  // a hung loop fails the test instead of hanging it
  // Aborting sets mrAbort, which ends ShowModal and makes the mrOk check fail rather than hang.
  QObject::connect(&guard, &QTimer::timeout, [dialog] { dialog->SetModalResult(mrAbort); });
  guard.start(5000);
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(queries, 2);
  EXPECT_EQ(events, (std::vector<std::string>{"show", "close"}));
  EXPECT_FALSE(dialog->Visible());
  // poScreenCenter puts Left at (work area width - 200) / 2, for example (1024 - 200) / 2 = 412.
  EXPECT_EQ(dialog->Left(), (Screen->WorkAreaRect().Width() - 200) / 2);
  uitest::Process();
  EXPECT_EQ(Screen->ActiveForm(), owner);  // the owner is active again
  // Close on a modal form is Cancel; a visible form cannot be made modal.
  dialog->OnCloseQuery = nullptr;
  // With no close query and no OK key, the Close call posted from OnShow ends ShowModal with
  // mrCancel.
  dialog->OnShow = [&](TObject*) { QTimer::singleShot(0, [dialog] { dialog->Close(); }); };
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  // The owner is already visible, so it cannot be made modal.
  EXPECT_THROW(owner->ShowModal(), EInvalidOperation);
}

TEST_F(Forms, CloseActionsHideOrFreeTheForm) {
  TForm* f = MakeForm();
  f->Show();
  uitest::Process();
  // caNone vetoes the close and keeps the form shown; the next Close, with no handler, uses the
  // default and hides it.
  f->OnClose = [](TObject*, TCloseAction& a) { a = caNone; };
  f->Close();
  EXPECT_TRUE(f->Visible());
  f->OnClose = nullptr;
  f->Close();
  EXPECT_FALSE(f->Visible());
  int before = Screen->FormCount();
  f->Show();
  f->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
  f->Close();
  // caFree defers the free, so the form still counts until the queue is processed.
  EXPECT_EQ(Screen->FormCount(), before);  // freed only after the current message
  FForms.clear();
  uitest::Process();
  EXPECT_EQ(Screen->FormCount(), before - 1);
}

// The window system maximizes and restores a shown window behind the program's back (the
// window manager's title bar and buttons do); the form reads what the window shows, and a state
// set while the window is hidden is the one it shows in.
TEST_F(Forms, WindowStateFollowsTheShownWindowAndHoldsWhileItIsHidden) {
  TForm* f = MakeForm();
  f->Show();
  uitest::Process();
  TWindowPlacement wp;
  ASSERT_TRUE(GetWindowPlacement(f->Handle(), wp));
  // Setting the placement stands for the window manager maximizing the window; the form must
  // notice it only through processed messages.
  wp.showCmd = SW_SHOWMAXIMIZED;
  ASSERT_TRUE(SetWindowPlacement(f->Handle(), wp));
  uitest::Process();
  EXPECT_EQ(f->WindowState(), wsMaximized);
  wp.showCmd = SW_SHOWNORMAL;
  ASSERT_TRUE(SetWindowPlacement(f->Handle(), wp));
  uitest::Process();
  EXPECT_EQ(f->WindowState(), wsNormal);

  f->SetWindowState(wsMaximized);
  uitest::Process();
  f->Hide();
  // The state set while hidden must win over the maximized state the window had before it was
  // hidden.
  f->SetWindowState(wsNormal);
  f->Show();
  uitest::Process();
  ASSERT_TRUE(GetWindowPlacement(f->Handle(), wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWNORMAL)) << "shown maximized, the form reading normal";
  EXPECT_EQ(f->WindowState(), wsNormal);
}

TEST_F(Forms, AlignAndAnchorsLayOutChildrenAsTheParentResizes) {
  TForm* f = MakeForm();
  f->SetClientSize(300, 200);
  auto make = [&](TAlign a, int w, int h) {
    auto* c = new TBox(f);
    c->SetBounds(0, 0, w, h);
    c->SetAlign(a);
    c->SetParent(f);
    return c;
  };
  // In a 300x200 client, top takes the full width at height 30, bottom takes rows 180..200, left
  // takes width 40 between 30 and 180, and the client control gets the rest, (40,30)-(300,180).
  TBox* top = make(alTop, 10, 30);
  TBox* bottom = make(alBottom, 10, 20);
  TBox* left = make(alLeft, 40, 10);
  TBox* client = make(alClient, 1, 1);
  EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 300, 30));
  EXPECT_EQ(bottom->BoundsRect(), Rect(0, 180, 300, 200));
  EXPECT_EQ(left->BoundsRect(), Rect(0, 30, 40, 180));
  EXPECT_EQ(client->BoundsRect(), Rect(40, 30, 300, 180));
  auto* corner = new TBox(f);
  corner->SetBounds(250, 150, 20, 10);
  // Setting Bounds first and then re-parenting to the form keeps (250,150) relative to the form.
  corner->SetParent(client);  // at (210,120) in client... keep it in the form instead
  corner->SetParent(f);
  // The anchors keep the right gap (300 - 270 = 30) and the bottom gap (200 - 160 = 40). At
  // 400x260 this gives (350,210)-(370,220).
  corner->SetAnchors({akRight, akBottom});
  f->Show();
  f->SetClientSize(400, 260);
  uitest::Process();
  EXPECT_EQ(client->BoundsRect(), Rect(40, 30, 400, 240));
  EXPECT_EQ(bottom->BoundsRect(), Rect(0, 240, 400, 260));
  EXPECT_EQ(corner->BoundsRect(), Rect(350, 210, 370, 220));
  // Constraints hold against alignment.
  left->Constraints()->SetMaxHeight(100);
  EXPECT_EQ(left->Height(), 100);
  // Hiding takes a control out of the layout.
  top->SetVisible(false);
  // Once top is hidden, nothing is above the client control, so it moves up to 0.
  EXPECT_EQ(client->Top(), 0);
}

TEST_F(Forms, DialogBordersFixTheSizeForTheUserButNotForTheProgram) {
  TForm* dialog = MakeForm(200, 100);
  dialog->SetBorderStyle(bsDialog);
  dialog->Show();
  uitest::Process();
  QWidget* w = dialog->WindowHandle()->Widget;
  // For bsDialog, equal minimum and maximum sizes keep the user from resizing; SetClientSize still
  // resizes the window.
  EXPECT_EQ(w->minimumSize(), w->maximumSize());
  dialog->SetClientSize(260, 140);
  EXPECT_EQ(w->size(), QSize(260, 140));
  EXPECT_EQ(dialog->ClientWidth(), 260);
  TForm* sizeable = MakeForm(200, 100);
  sizeable->Show();
  // Constraints are mirrored into the widget's limits and also clip SetBounds: 100x400 becomes
  // 150x300.
  sizeable->Constraints()->SetMinWidth(150);
  sizeable->Constraints()->SetMaxHeight(300);
  EXPECT_EQ(sizeable->WindowHandle()->Widget->minimumWidth(), 150);
  EXPECT_EQ(sizeable->WindowHandle()->Widget->maximumHeight(), 300);
  sizeable->SetBounds(0, 0, 100, 400);
  EXPECT_EQ(sizeable->Width(), 150);
  EXPECT_EQ(sizeable->Height(), 300);
}

TEST_F(Forms, FormDocksIntoAControlAndItsControlsTakeTheFocusThroughTheHost) {
  TForm* host = MakeForm(400, 300);
  auto* page = new TBox(host);
  // page has no tab stop, so Tab can only move between the docked form's boxes.
  page->SetTabStop(false);
  page->SetAlign(alClient);
  page->SetParent(host);
  host->Show();
  uitest::Process();
  TForm* docked = MakeForm(100, 100);
  docked->SetBorderStyle(bsNone);
  auto* a = new TBox(docked);
  a->SetParent(docked);
  auto* b = new TBox(docked);
  b->SetBounds(50, 0, 20, 20);
  b->SetParent(docked);
  docked->SetParent(page);
  docked->SetAlign(alClient);
  docked->Show();
  uitest::Process();
  EXPECT_FALSE(docked->WindowHandle()->TopLevel);
  EXPECT_EQ(docked->BoundsRect(), page->ClientRect());
  // GetParentForm passes the docked form, which is no longer a top-level window, and reaches the
  // host.
  EXPECT_EQ(GetParentForm(a), host);
  a->SetFocus();
  uitest::Process();
  EXPECT_EQ(FindControl(GetFocus()), a);
  EXPECT_EQ(host->ActiveControl(), a);
  // Tab moves the focus from a to b, and the docked form also records b as its own ActiveControl.
  uitest::SendKey(Qt::Key_Tab, Qt::NoModifier, "\t");
  EXPECT_EQ(FindControl(GetFocus()), b);
  EXPECT_EQ(docked->ActiveControl(), b);
  // Undocked again it is a window of its own.
  docked->SetParent(nullptr);
  docked->Show();
  uitest::Process();
  EXPECT_TRUE(docked->WindowHandle()->TopLevel);
}

namespace {

// A dock site that keeps the controls docked into it.
class TDockBox : public TBox {
 public:
  using TBox::TBox;
  // Controls in the order their CM_DOCKCLIENT messages arrived.
  std::vector<TControl*> Docked;

 protected:
  void Dispatch(TMessage& m) override {
    // The LParam of CM_DOCKCLIENT carries the TDragDockObject whose Control is being docked.
    if (m.Msg == CM_DOCKCLIENT) Docked.push_back(LParamToPtr<TDragDockObject>(m.LParam)->Control);
    TBox::Dispatch(m);
  }
};

}  // namespace

TEST_F(Forms, ManualDockPutsAControlIntoTheSiteAndRefusesADockIntoItself) {
  TForm* host = MakeForm(400, 300);
  auto* site = new TDockBox(host);
  site->SetBounds(10, 10, 300, 200);
  site->SetParent(host);
  host->Show();
  TForm* docked = MakeForm(120, 80);
  docked->SetBorderStyle(bsNone);
  docked->Show();
  uitest::Process();
  const int width = docked->Width(), height = docked->Height();
  // Docking into no site does nothing and returns false.
  EXPECT_FALSE(docked->ManualDock(nullptr));
  ASSERT_TRUE(docked->ManualDock(site));
  uitest::Process();
  ASSERT_EQ(site->Docked.size(), 1u);
  EXPECT_EQ(site->Docked[0], docked);
  EXPECT_EQ(docked->Parent(), site);
  EXPECT_FALSE(docked->WindowHandle()->TopLevel);
  EXPECT_EQ(docked->BoundsRect(), Bounds(0, 0, width, height)) << "its size kept, at the site's top-left";
  // The host cannot go into the site it holds, nor a control into itself: nothing moves.
  EXPECT_THROW(host->ManualDock(site), EInvalidOperation);
  EXPECT_THROW(site->ManualDock(site), EInvalidOperation);
  EXPECT_EQ(host->Parent(), nullptr);
  EXPECT_EQ(site->Parent(), host);
  EXPECT_TRUE(host->WindowHandle()->TopLevel);
}

TEST_F(Forms, WindowsAreMadeWhenFirstNeeded) {
  TForm* f = MakeForm();
  auto* outer = new TBox(f);
  outer->SetParent(f);
  auto* inner = new TBox(f);
  inner->SetParent(outer);
  // Windows are made lazily: neither the form nor its children have one until something asks.
  EXPECT_FALSE(f->HandleAllocated());
  EXPECT_FALSE(inner->HandleAllocated());
  // Asking for inner's handle creates outer's and the form's first, since a child window needs its
  // parent.
  HWND h = inner->Handle();  // makes the chain of parents too
  EXPECT_NE(h, nullptr);
  EXPECT_TRUE(outer->HandleAllocated());
  EXPECT_TRUE(f->HandleAllocated());
  EXPECT_FALSE(inner->Showing());
  f->Show();
  uitest::Process();
  EXPECT_TRUE(inner->Showing());
  inner->SetBounds(3, 4, 25, 15);
  inner->SetFocus();
  uitest::Process();
  // RecreateWnd gives a new window but keeps the bounds and the focus the old one had.
  inner->RecreateWnd();
  uitest::Process();
  EXPECT_NE(inner->WindowHandle(), nullptr);
  EXPECT_EQ(inner->BoundsRect(), Bounds(3, 4, 25, 15));
  EXPECT_TRUE(inner->Focused());
  auto* loose = new TBox(f);  // no parent: asking for its window is an error
  // Without a parent there is no window to create, so Handle throws.
  EXPECT_THROW(loose->Handle(), EInvalidOperation);
}

// A drop-down window: a popup that the owner's edit keeps the focus over.
class TDropDown : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;

 protected:
  void CreateParams(TCreateParams& p) override {
    TCustomControl::CreateParams(p);
    // WS_CHILD gives way to WS_POPUP; with WS_EX_TOOLWINDOW the window becomes a Qt::ToolTip
    // window, as checked below.
    p.Style = (p.Style & ~WS_CHILD) | WS_POPUP | WS_BORDER;
    p.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  }
};

TEST_F(Forms, PopupWindowShowsWithoutTakingActivationOrFocus) {
  TForm* f = MakeForm();
  auto* edit = new TBox(f);
  edit->SetParent(f);
  f->Show();
  uitest::Process();
  edit->SetFocus();
  uitest::Process();
  ASSERT_TRUE(edit->Focused());
  edit->Log.clear();
  auto* drop = new TDropDown(f);
  // Hidden before parenting, so it is first shown by SetWindowPos with SWP_NOACTIVATE.
  drop->SetVisible(false);
  drop->SetParent(f);
  // Screen coordinates of the edit's bottom-left corner, where the popup is placed.
  TPoint below = edit->ClientToScreen({0, edit->Height()});
  drop->SetBounds(below.X, below.Y, 80, 60);
  SetWindowPos(drop->Handle(), HWND_TOP, below.X, below.Y, 80, 60, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  uitest::Process();
  QWidget* w = drop->WindowHandle()->Widget;
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->isWindow());
  EXPECT_EQ(w->windowType(), Qt::ToolTip);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_EQ(w->geometry().topLeft(), QPoint(below.X, below.Y));
  EXPECT_TRUE(edit->Focused());
  EXPECT_TRUE(f->Active());
  EXPECT_TRUE(edit->Log.empty());  // no WM_KILLFOCUS reached the owner
  // A click in the popup does not take the focus either, and tells the edit who was clicked.
  std::vector<TControl*> cancelled;
  auto old = edit->WindowProc;
  // Wraps the old WindowProc and always chains to it, so the edit behaves as before while the
  // CM_CANCELMODE messages are recorded.
  edit->WindowProc = [&](TMessage& m) {
    if (m.Msg == CM_CANCELMODE) cancelled.push_back(LParamToPtr<TControl>(m.LParam));
    old(m);
  };
  uitest::Click(drop, {10, 10});
  uitest::Process();
  EXPECT_TRUE(edit->Focused());
  // The LParam of CM_CANCELMODE names the control that was clicked, here the popup.
  EXPECT_EQ(cancelled, (std::vector<TControl*>{drop}));
  EXPECT_FALSE(drop->CanFocus() && drop->Focused());
}

class THinted : public TBox {
 public:
  using TBox::TBox;
  // When true, CM_HINTSHOW replaces the hint text before the base class handles it.
  bool Change = false;

 protected:
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_HINTSHOW && Change) LParamToPtr<THintInfo>(m.LParam)->HintStr = "changed";
    TBox::Dispatch(m);
  }
};

TEST_F(Forms, HintShowsAfterThePauseAndTheControlMayChangeIt) {
  TForm* f = MakeForm();
  auto* c = new THinted(f);
  c->SetBounds(10, 10, 80, 30);
  // The text before '|' becomes the hint window's caption, and the text after it becomes
  // Application->Hint.
  c->SetHint("short|the long one");
  c->SetShowHint(true);
  c->SetParent(f);
  f->Show();
  uitest::Process();
  // A 10 ms pause keeps the wait short; it is set back to 500 at the end of the test.
  Application->SetHintPause(10);
  uitest::MouseEventAt(c, QEvent::MouseMove, Qt::NoButton, {5, 5}, Qt::NoButton);
  EXPECT_EQ(Application->Hint(), "the long one");
  ASSERT_TRUE(uitest::WaitFor(
      [] { return Application->HintWindow() && Application->HintWindow()->IsHintShowing(); }));
  THintWindow* hw = Application->HintWindow();
  EXPECT_EQ(hw->Caption(), "short");
  EXPECT_EQ(hw->WindowHandle()->Widget->windowType(), Qt::ToolTip);
  EXPECT_TRUE(f->Active());
  // CancelHint hides the hint window at once, without pumping messages.
  Application->CancelHint();
  EXPECT_FALSE(hw->IsHintShowing());
  c->Change = true;
  uitest::MouseEventAt(c, QEvent::MouseMove, Qt::NoButton, {6, 6}, Qt::NoButton);
  ASSERT_TRUE(uitest::WaitFor([hw] { return hw->IsHintShowing(); }));
  EXPECT_EQ(hw->Caption(), "changed");
  Application->CancelHint();
  Application->SetHintPause(500);
}

// Records CM_ENTER/CM_EXIT of a container or a leaf.
class TChain : public TBox {
 public:
  // The log is not owned; it must outlive the control.
  TChain(TComponent* owner, std::vector<std::string>* log) : TBox(owner), FLog(log) {}

 protected:
  void DoEnter() override {
    FLog->push_back("enter " + Name());
    TBox::DoEnter();
  }
  void DoExit() override {
    FLog->push_back("exit " + Name());
    TBox::DoExit();
  }

 private:
  std::vector<std::string>* FLog;
};

TEST_F(Forms, FocusLeavesInnerContainersFirstAndEntersOuterOnesFirst) {
  std::vector<std::string> log;
  TForm* f = MakeForm(400, 300);
  auto make = [&](const char* name, TWinControl* parent, bool tab) {
    auto* c = new TChain(f, &log);
    c->SetName(name);
    c->SetTabStop(tab);
    c->SetBounds(5, 5, 100, 100);
    c->SetParent(parent);
    return c;
  };
  TChain* left = make("left", f, false);
  TChain* a = make("a", left, true);
  TChain* right = make("right", f, false);
  right->SetLeft(150);
  TChain* inner = make("inner", right, false);
  TChain* b = make("b", inner, true);
  std::vector<std::string> activity;
  f->OnActivate = [&](TObject*) { activity.push_back("f on"); };
  f->OnDeactivate = [&](TObject*) { activity.push_back("f off"); };
  f->Show();
  uitest::Process();
  a->SetFocus();
  uitest::Process();
  log.clear();
  b->SetFocus();
  // a sits in left and b in inner in right. Leaving goes from the leaf outward (a, then left), and
  // entering goes from the outside in (right, inner, b).
  EXPECT_EQ(log, (std::vector<std::string>{"exit a", "exit left", "enter right", "enter inner", "enter b"}));
  log.clear();
  // Within the same container only the leaves change.
  TChain* b2 = make("b2", inner, true);
  b2->SetFocus();
  // b and b2 share inner, so inner neither exits nor enters.
  EXPECT_EQ(log, (std::vector<std::string>{"exit b", "enter b2"}));
  // Another form's activation deactivates this one; coming back restores the focus.
  TForm* other = MakeForm(100, 100);
  other->Show();
  uitest::Process();
  EXPECT_FALSE(f->Active());
  EXPECT_EQ(Screen->ActiveForm(), other);
  f->SetFocus();
  uitest::Process();
  EXPECT_TRUE(f->Active());
  EXPECT_TRUE(b2->Focused());
  // Showing other deactivates f, and SetFocus activates it again, giving on, off, on.
  EXPECT_EQ(activity, (std::vector<std::string>{"f on", "f off", "f on"}));
}

TEST_F(Forms, IdleRunsTheHooksAndScreenKnowsTheMonitors) {
  int hooks = 0;
  // The returned id is what RemoveIdleHook takes.
  int id = Application->AddIdleHook([&] { ++hooks; });
  bool idled = false;
  Application->OnIdle = [&](TObject*, bool&) { idled = true; };
  // One Idle call runs each hook and OnIdle once; after the removal below, neither runs.
  Application->Idle();
  EXPECT_EQ(hooks, 1);
  EXPECT_TRUE(idled);
  Application->RemoveIdleHook(id);
  Application->OnIdle = nullptr;
  Application->Idle();
  EXPECT_EQ(hooks, 1);

  ASSERT_GE(Screen->MonitorCount(), 1);
  TMonitor* m = Screen->PrimaryMonitor();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->Primary());
  EXPECT_GT(m->Width(), 0);
  TRect work = m->WorkareaRect();
  EXPECT_EQ(Screen->WorkAreaRect(), work);
  EXPECT_EQ(Screen->PixelsPerInch(), 96);
  // A point outside every monitor maps to the nearest one, which is the primary here.
  EXPECT_EQ(Screen->MonitorFromPoint({-5000, -5000}), m);  // the nearest when outside all
  // crHourGlass sets a Qt override cursor, and crDefault removes it.
  Screen->SetCursor(crHourGlass);
  EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
  Screen->SetCursor(crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
