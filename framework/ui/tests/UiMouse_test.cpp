// The mouse: presses, releases and double clicks at client coordinates, graphic children,
// capture, cancel-mode, the wheel and the context menu.
#include <string>
#include <vector>

#include "framework/ui/UiInput.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

// Builds a log entry from the event name and the client point, then adds " double" and " shift"
// when those flags are set. For example, ("down", {ssShift}, 30, 40) gives "down 30,40 shift".
// Other shift flags leave the entry unchanged.
std::string Describe(const char* what, TShiftState s, int x, int y) {
  std::string r = std::string(what) + " " + std::to_string(x) + "," + std::to_string(y);
  if (s.Contains(ssDouble)) r += " double";
  if (s.Contains(ssShift)) r += " shift";
  return r;
}

// Logs each mouse, click, cancel-mode and enter/leave notification in arrival order. It then calls
// the base class, so the normal handling still runs and can produce further entries.
class TMouseProbe : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  std::vector<std::string> Log;
  // Takes effect only when the window is created, because CreateParams reads it then.
  bool Border = false;

 protected:
  void CreateParams(TCreateParams& p) override {
    TCustomControl::CreateParams(p);
    // The client edge shrinks the client area, so a, set 120 wide in SetUp, has a client width of
    // 116.
    if (Border) p.ExStyle |= WS_EX_CLIENTEDGE;
  }
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
    // Any button other than left or right is logged as "mdown".
    Log.push_back(Describe(b == mbLeft ? "down" : b == mbRight ? "rdown" : "mdown", s, x, y));
    TCustomControl::MouseDown(b, s, x, y);
  }
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override {
    // Every button other than left is logged as "rup".
    Log.push_back(Describe(b == mbLeft ? "up" : "rup", s, x, y));
    TCustomControl::MouseUp(b, s, x, y);
  }
  void MouseMove(TShiftState s, int x, int y) override {
    Log.push_back(Describe("move", s, x, y));
    TCustomControl::MouseMove(s, x, y);
  }
  void Click() override {
    Log.push_back("click");
    TCustomControl::Click();
  }
  void DblClick() override {
    Log.push_back("dblclick");
    TCustomControl::DblClick();
  }
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_CANCELMODE) {
      // LParam carries the control whose press caused the cancel-mode; a null sender is logged as
      // "?".
      auto* sender = LParamToPtr<TControl>(m.LParam);
      Log.push_back("cancelmode from " + (sender ? sender->Name() : std::string("?")));
    }
    if (m.Msg == CM_MOUSEENTER) Log.push_back("enter");
    if (m.Msg == CM_MOUSELEAVE) Log.push_back("leave");
    TCustomControl::Dispatch(m);
  }
};

// Unlike TMouseProbe, its overrides only log and never call the base handlers. Even so, the tests
// see capture taken on the press and released on the release.
class TGraphicProbe : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  std::vector<std::string> Log;

 protected:
  void MouseDown(TMouseButton, TShiftState s, int x, int y) override {
    Log.push_back(Describe("down", s, x, y));
  }
  void MouseMove(TShiftState s, int x, int y) override { Log.push_back(Describe("move", s, x, y)); }
  void MouseUp(TMouseButton, TShiftState s, int x, int y) override { Log.push_back(Describe("up", s, x, y)); }
  void Click() override { Log.push_back("click"); }
};

class Mouse : public uitest::UiTest {
 protected:
  // Places a, with a client edge, at (20,20) and b at (200,20) on a 400x300 form. Events are
  // processed before any test sends input.
  void SetUp() override {
    UiTest::SetUp();
    form = MakeForm(400, 300);
    a = new TMouseProbe(form);
    a->SetName("a");
    a->Border = true;  // a two-pixel edge: client coordinates start inside it
    a->SetBounds(20, 20, 120, 80);
    a->SetParent(form);
    b = new TMouseProbe(form);
    b->SetName("b");
    b->SetBounds(200, 20, 100, 80);
    b->SetParent(form);
    b->SetTabStop(true);
    form->Show();
    uitest::Process();
  }
  TForm* form = nullptr;
  TMouseProbe* a = nullptr;
  TMouseProbe* b = nullptr;
};

TEST_F(Mouse, PressReleaseAndDoubleClickArriveAtClientCoordinates) {
  // 120 pixels wide minus a two-pixel edge on each side gives 116.
  EXPECT_EQ(a->ClientWidth(), 116);
  uitest::DoubleClick(a, {7, 9});
  uitest::Click(a, {30, 40}, Qt::LeftButton, Qt::ShiftModifier);
  // The second press of a double click gives DblClick, not another Click.
  EXPECT_EQ(a->Log, (std::vector<std::string>{"down 7,9", "click", "up 7,9", "dblclick", "down 7,9 double",
                                              "up 7,9", "down 30,40 shift", "click", "up 30,40 shift"}));
  // A release outside the control ends the press without a click.
  a->Log.clear();
  // The release lands at x=500, far outside a's 116-pixel client width.
  uitest::MouseEventAt(a, QEvent::MouseButtonPress, Qt::LeftButton, {5, 5}, Qt::LeftButton);
  uitest::MouseEventAt(a, QEvent::MouseButtonRelease, Qt::LeftButton, {500, 5}, Qt::NoButton);
  EXPECT_EQ(a->Log, (std::vector<std::string>{"down 5,5", "up 500,5"}));
}

TEST_F(Mouse, ControlWithoutDoubleClicksGetsASecondPress) {
  // Without csDoubleClicks, the second press of the double click comes as a plain press. The log
  // then holds two identical down/click/up triples.
  a->SetControlStyle(a->ControlStyle() - TControlStyle{csDoubleClicks});
  uitest::DoubleClick(a, {3, 4});
  EXPECT_EQ(a->Log, (std::vector<std::string>{"down 3,4", "click", "up 3,4", "down 3,4", "click", "up 3,4"}));
}

TEST_F(Mouse, GraphicChildGetsMouseRelativeToItselfAndHoldsTheCapture) {
  auto* g = new TGraphicProbe(form);
  g->SetBounds(40, 30, 30, 20);
  g->SetParent(b);
  // g sits at (40,30) in b's client area, so b's point (45,35) is g's (5,5).
  uitest::MouseEventAt(b, QEvent::MouseButtonPress, Qt::LeftButton, {45, 35}, Qt::LeftButton);
  EXPECT_TRUE(g->MouseCapture());
  // Moving away while the button is held still goes to the capturing control.
  uitest::MouseEventAt(b, QEvent::MouseMove, Qt::NoButton, {90, 70}, Qt::LeftButton);
  uitest::MouseEventAt(b, QEvent::MouseButtonRelease, Qt::LeftButton, {90, 70}, Qt::NoButton);
  EXPECT_EQ(g->Log, (std::vector<std::string>{"down 5,5", "move 50,40", "up 50,40"}));
  EXPECT_FALSE(g->MouseCapture());
  // b logs nothing, because the press, the move and the release all went to g.
  EXPECT_TRUE(b->Log.empty());
  // Outside the child the parent has the mouse again.
  uitest::Click(b, {5, 5});
  EXPECT_EQ(b->Log, (std::vector<std::string>{"down 5,5", "click", "up 5,5"}));
}

TEST_F(Mouse, CaptureRedirectsTheMouseFromOtherWindows) {
  // While a holds the capture, input aimed at b's window arrives at a, in a's client coordinates.
  a->SetMouseCapture(true);
  EXPECT_EQ(GetCaptureControl(), a);
  uitest::MouseEventAt(b, QEvent::MouseMove, Qt::NoButton, {10, 10}, Qt::NoButton);
  ASSERT_FALSE(a->Log.empty());
  // b's client (10,10) is at form (210,30); a's client origin is at (22,22).
  EXPECT_EQ(a->Log.back(), "move 188,8");
  // b may log an enter when the pointer reaches its window, but never the move itself.
  EXPECT_TRUE(b->Log.empty() || b->Log.back() == "enter");
  a->SetMouseCapture(false);
  EXPECT_EQ(GetCaptureControl(), nullptr);
}

TEST_F(Mouse, PressOnAnotherControlSendsCancelModeToTheFocusedOne) {
  b->SetFocus();
  uitest::Process();
  // Clearing after Process drops whatever the focus change logged, so only the click's effects
  // remain.
  b->Log.clear();
  uitest::Click(a, {10, 10});
  ASSERT_FALSE(b->Log.empty());
  // The cancel-mode is b's first entry and names a as the control that was pressed.
  EXPECT_EQ(b->Log[0], "cancelmode from a");
}

TEST_F(Mouse, WheelGoesToTheFocusedControl) {
  b->SetFocus();
  uitest::Process();
  int delta = 0;
  TWinControl* who = nullptr;
  // Records which control the wheel reached and its delta. It sets handled, so the event stops at
  // b.
  b->OnMouseWheel = [&](TObject* s, TShiftState, int d, TPoint, bool& handled) {
    who = static_cast<TWinControl*>(s);
    delta = d;
    handled = true;
  };
  bool down = false;
  a->OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool&) { down = true; };
  // The pointer is over a, but b has the focus, so b receives -120 and a's wheel-down handler
  // never runs.
  uitest::Wheel(a, {10, 10}, -120);
  EXPECT_EQ(who, b);
  EXPECT_EQ(delta, -120);
  EXPECT_FALSE(down);
  // Not handled there, it goes on to the parent.
  b->OnMouseWheel = nullptr;
  int formDelta = 0;
  form->OnMouseWheel = [&](TObject*, TShiftState, int d, TPoint, bool& handled) {
    formDelta = d;
    handled = true;
  };
  uitest::Wheel(a, {10, 10}, 240);
  EXPECT_EQ(formDelta, 240);
}

TEST_F(Mouse, RightClickAsksForTheContextMenu) {
  // (-1,-1) shows that the handler was never called.
  TPoint where{-1, -1};
  a->OnContextPopup = [&](TObject*, TPoint p, bool& handled) {
    where = p;
    handled = true;
  };
  uitest::Click(a, {12, 13}, Qt::RightButton);
  EXPECT_EQ(where, (TPoint{12, 13}));
  // The right button gives no click, only the press and the release.
  EXPECT_EQ(a->Log, (std::vector<std::string>{"rdown 12,13", "rup 12,13"}));
  // Unhandled, the request climbs to the parent.
  bool formAsked = false;
  form->OnContextPopup = [&](TObject*, TPoint, bool& handled) {
    formAsked = true;
    handled = true;
  };
  // b has no OnContextPopup, so the request rises to the form.
  uitest::Click(b, {1, 1}, Qt::RightButton);
  EXPECT_TRUE(formAsked);
}

TEST_F(Mouse, MovesReportEnterAndLeave) {
  uitest::MouseEventAt(a, QEvent::MouseMove, Qt::NoButton, {5, 5}, Qt::NoButton);
  uitest::MouseEventAt(b, QEvent::MouseMove, Qt::NoButton, {5, 5}, Qt::NoButton);
  // Moving on into b makes a log a leave after its move; b's log ends without one.
  EXPECT_EQ(a->Log, (std::vector<std::string>{"enter", "move 5,5", "leave"}));
  EXPECT_EQ(b->Log, (std::vector<std::string>{"enter", "move 5,5"}));
}

}  // namespace

TEST_F(Mouse, AutomaticDragStartsPastTheThresholdAndEndsAtTheRelease) {
  int started = 0, ended = 0;
  // Starts as a, so the null check below proves that OnEndDrag wrote the target.
  TObject* target = a;
  a->SetDragMode(dmAutomatic);
  a->OnStartDrag = [&](TObject*) { ++started; };
  a->OnEndDrag = [&](TObject*, TObject* t, int, int) {
    ++ended;
    target = t;
  };
  const int threshold = GetSystemMetrics(SM_CXDRAG);
  MouseInput(a, miDown, mbLeft, {30, 30}, {ssLeft});
  // In automatic drag mode the press goes to the drag logic, and a's MouseDown never logs it.
  EXPECT_TRUE(a->Log.empty()) << "the press belongs to the drag";
  EXPECT_FALSE(a->Dragging());
  // The drag starts only once the horizontal distance reaches SM_CXDRAG. One pixel short, at
  // 30+threshold-1, it stays off; at 30+threshold it starts.
  MouseInput(a, miMove, mbLeft, {30 + threshold - 1, 30}, {ssLeft});
  EXPECT_FALSE(a->Dragging());
  MouseInput(a, miMove, mbLeft, {30 + threshold, 30}, {ssLeft});
  EXPECT_TRUE(a->Dragging());
  EXPECT_EQ(started, 1);
  // Nothing accepts the drop, so OnEndDrag gets a null target and the capture ends with the drag.
  MouseInput(a, miUp, mbLeft, {60, 30});
  EXPECT_FALSE(a->Dragging());
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(target, nullptr) << "nothing takes a drop";
  EXPECT_FALSE(a->MouseCapture());
}

TEST_F(Mouse, ManualDragEndsWithoutStartingWhenTheMouseStays) {
  int started = 0, ended = 0;
  b->OnStartDrag = [&](TObject*) { ++started; };
  b->OnEndDrag = [&](TObject*, TObject*, int, int) { ++ended; };
  MouseInput(b, miDown, mbLeft, {10, 10}, {ssLeft});
  // The drag waits for a 10-pixel move; going from (10,10) to (15,15) is only 5 on each axis.
  b->BeginDrag(false, 10);
  MouseInput(b, miMove, mbLeft, {15, 15}, {ssLeft});
  EXPECT_FALSE(b->Dragging());
  MouseInput(b, miUp, mbLeft, {15, 15});
  EXPECT_EQ(started, 0);
  EXPECT_EQ(ended, 0) << "a drag that never started does not end";
  // With true the drag starts at once. WM_CANCELMODE then ends it and fires OnEndDrag exactly
  // once.
  b->BeginDrag(true);
  EXPECT_TRUE(b->Dragging());
  b->Perform(WM_CANCELMODE);
  EXPECT_FALSE(b->Dragging());
  EXPECT_EQ(ended, 1);
}
