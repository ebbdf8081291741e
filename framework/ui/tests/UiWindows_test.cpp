// The window-level interface: placement with SetWindowPos (and what the control learns of it),
// coordinates, window shapes, cursors, monitors, the quit message, and a control backed by a
// native Qt widget that edits for itself.
#include <QLineEdit>
#include <string>
#include <vector>

#include "framework/base/Text.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

class TPlaced : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  std::vector<std::string> Log;
  int MinWidth = 0;

 protected:
  void Dispatch(TMessage& m) override {
    switch (m.Msg) {
      case WM_WINDOWPOSCHANGING: {
        auto* pos = LParamToPtr<TWindowPos>(m.LParam);
        if (pos->cx < MinWidth) pos->cx = MinWidth;  // a window may insist on a size
        break;
      }
      case WM_SIZE:
        Log.push_back("size " + std::to_string(LoWord(m.LParam)) + "x" + std::to_string(HiWord(m.LParam)));
        break;
      case WM_MOVE:
        Log.push_back("move");
        break;
    }
    TCustomControl::Dispatch(m);
  }
  void Resize() override {
    Log.push_back("resize");
    TCustomControl::Resize();
  }
};

class Windows : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    form = MakeForm(300, 200);
    c = new TPlaced(form);
    c->SetBounds(10, 10, 50, 30);
    c->SetParent(form);
    form->Show();
    uitest::Process();
  }
  TForm* form = nullptr;
  TPlaced* c = nullptr;
};

TEST_F(Windows, SetWindowPosMovesTheControlAndTellsIt) {
  c->Log.clear();
  c->MinWidth = 40;
  SetWindowPos(c->Handle(), nullptr, 20, 30, 10, 25, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(c->BoundsRect(), Bounds(20, 30, 40, 25));
  EXPECT_EQ(c->Log, (std::vector<std::string>{"size 40x25", "resize", "move"}));
  c->Log.clear();
  SetWindowPos(c->Handle(), nullptr, 0, 0, 60, 60, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(c->BoundsRect(), Bounds(20, 30, 60, 60));
  c->Log.clear();
  MoveWindow(c->Handle(), 5, 6, 60, 60, true);
  EXPECT_EQ(c->Log, (std::vector<std::string>{"move"}));
  // Hiding by window leaves Visible alone (drop-downs show and hide their windows this way).
  ShowWindow(c->Handle(), SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(c->Handle()));
  EXPECT_TRUE(c->Visible());
  SetWindowPos(c->Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  EXPECT_TRUE(IsWindowVisible(c->Handle()));
}

TEST_F(Windows, CoordinatesMapBetweenWindowsAndTheScreen) {
  TPoint p{3, 4};
  ASSERT_TRUE(ClientToScreen(c->Handle(), p));
  EXPECT_EQ(p, c->ClientToScreen({3, 4}));
  TPoint f{13, 14};
  ClientToScreen(form->Handle(), f);
  EXPECT_EQ(p, f);
  TPoint pts[2] = {{0, 0}, {10, 10}};
  MapWindowPoints(c->Handle(), form->Handle(), pts, 2);
  EXPECT_EQ(pts[0], (TPoint{10, 10}));
  EXPECT_EQ(pts[1], (TPoint{20, 20}));
  TRect r;
  GetWindowRect(c->Handle(), r);
  EXPECT_EQ(r.TopLeft(), c->ClientToScreen({0, 0}));
  EXPECT_EQ(WindowFromPoint(c->ClientToScreen({5, 5})), c->Handle());
  EXPECT_EQ(GetParent(c->Handle()), form->Handle());
  EXPECT_EQ(GetParent(form->Handle()), nullptr);
}

TEST_F(Windows, WindowShapeAndCursorFollowTheControl) {
  SetWindowRgn(c->Handle(), CreateEllipticRgn(0, 0, 50, 30), true);
  QWidget* w = c->Handle()->Widget;
  EXPECT_FALSE(w->mask().isEmpty());
  EXPECT_FALSE(w->mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(w->mask().contains(QPoint(25, 15)));
  SetWindowRgn(c->Handle(), nullptr, true);
  EXPECT_TRUE(w->mask().isEmpty());

  c->SetCursor(crHSplit);
  uitest::MouseEventAt(c, QEvent::MouseMove, Qt::NoButton, {5, 5}, Qt::NoButton);
  EXPECT_EQ(w->cursor().shape(), Qt::SplitHCursor);
  // A control answering WM_SETCURSOR itself sets what it wants.
  auto old = c->WindowProc;
  c->WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_SETCURSOR) {
      SetCursor(Screen->Cursors(crSizeWE));
      m.Result = 1;
      return;
    }
    old(m);
  };
  uitest::MouseEventAt(c, QEvent::MouseMove, Qt::NoButton, {6, 6}, Qt::NoButton);
  EXPECT_EQ(w->cursor().shape(), Qt::SizeHorCursor);
  // Numbers never registered give the default cursor; registered ones their own.
  EXPECT_EQ(Screen->Cursors(5), Screen->Cursors(crDefault));
  TBitmap img(16, 16);
  HCURSOR own = CreateBitmapCursor(&img, 1, 1);
  Screen->SetCursors(5, own);
  EXPECT_EQ(Screen->Cursors(5), own);
  EXPECT_NE(Screen->Cursors(6), own);
}

TEST_F(Windows, MonitorsAndMetricsDescribeTheScreen) {
  HMONITOR m = MonitorFromRect(Rect(-100, -100, -50, -50), MONITOR_DEFAULTTONEAREST);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(MonitorFromRect(Rect(-100, -100, -50, -50), MONITOR_DEFAULTTONULL), nullptr);
  TMonitorInfo info;
  ASSERT_TRUE(GetMonitorInfo(m, info));
  EXPECT_EQ(info.dwFlags, DWORD(MONITORINFOF_PRIMARY));
  TRect work;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work, info.rcWork);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 16);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), info.rcMonitor.Width());
  EXPECT_GT(GetDoubleClickTime(), 0u);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  ReleaseDC(nullptr, screen);
}

TEST_F(Windows, QuitMessageEndsTheApplication) {
  PostQuitMessage(0);
  EXPECT_FALSE(Application->Terminated());
  uitest::Process();
  EXPECT_TRUE(Application->Terminated());
  Application->Initialize();
}

// An edit backed by Qt's line edit: the control sees every key first and the widget edits with
// what the control let through.
class TNativeEdit : public TWinControl {
 public:
  explicit TNativeEdit(TComponent* owner) : TWinControl(owner) { SetTabStop(true); }
  QLineEdit* Line() { return static_cast<QLineEdit*>(Handle()->Widget); }
  std::vector<Word> Downs;

 protected:
  HWND CreateWindowHandle(const TCreateParams& params) override {
    return qtui::CreateQtWindow<QLineEdit>(this, params, false);
  }
  void KeyDown(Word& key, TShiftState shift) override {
    Downs.push_back(key);
    if (key == VK_LEFT) key = 0;  // the control keeps the caret where it is
    TWinControl::KeyDown(key, shift);
  }
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_GETDLGCODE) {  // an edit handles arrows and characters itself
      m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return;
    }
    TWinControl::Dispatch(m);
  }
  void KeyPress(char& key) override {
    key = AnsiUpperChar(key);  // typed in capitals
    if (key == 'X') key = 0;
    TWinControl::KeyPress(key);
  }
};

TEST_F(Windows, NativeWidgetEditsWithWhatTheControlLetsThrough) {
  auto* edit = new TNativeEdit(form);
  edit->SetBounds(10, 60, 120, 22);
  edit->SetParent(form);
  uitest::Process();
  uitest::Click(edit, {5, 5});  // a native control takes the focus when clicked
  uitest::Process();
  ASSERT_TRUE(edit->Focused());
  uitest::SendKey(Qt::Key_A, Qt::NoModifier, "a");
  uitest::SendKey(0x0431, Qt::NoModifier, QString::fromUtf8("б"));
  uitest::SendKey(Qt::Key_X, Qt::NoModifier, "x");
  EXPECT_EQ(edit->Line()->text(), QString::fromUtf8("AБ"));
  uitest::SendKey(Qt::Key_Left);  // consumed by the control
  uitest::SendKey(Qt::Key_Backspace, Qt::NoModifier, "\b");
  EXPECT_EQ(edit->Line()->text(), QString::fromUtf8("A"));
  EXPECT_EQ(edit->Downs, (std::vector<Word>{'A', VK_OEM_COMMA, 'X', VK_LEFT, VK_BACK}));
  // Tab still goes to the form: the line edit never sees it.
  c->SetTabStop(true);
  uitest::SendKey(Qt::Key_Tab, Qt::NoModifier, "\t");
  EXPECT_FALSE(edit->Focused());
  EXPECT_EQ(edit->Line()->text(), QString::fromUtf8("A"));
}

}  // namespace
