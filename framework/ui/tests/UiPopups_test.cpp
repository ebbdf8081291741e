// Pop-ups and the mouse: a drop-down of a modal form takes its clicks as the form does, and the
// windows the form blocks keep their drop-downs blocked with them; a platform pop-up (a menu)
// takes the mouse from the control that held it, so its items take their clicks and the control
// hears no more of that press.
#include <QMenu>
#include <QTimer>
#include <QWindow>
#include <string>
#include <vector>

#include "framework/ui/Menus.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

// A drop-down window over its owner control, which notes the presses it receives.
class TDropDown : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  int Presses = 0;

 protected:
  void CreateParams(TCreateParams& p) override {
    TCustomControl::CreateParams(p);
    p.Style = (p.Style & ~WS_CHILD) | WS_POPUP | WS_BORDER;
    p.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  }
  void MouseDown(TMouseButton, TShiftState, int, int) override { ++Presses; }
};

// A control that notes the mouse messages it receives.
class TPressed : public TCustomControl {
 public:
  explicit TPressed(TComponent* owner) : TCustomControl(owner) { FControlStyle << csCaptureMouse; }
  std::vector<std::string> Log;

 protected:
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_LBUTTONDOWN) Log.push_back("down");
    if (m.Msg == WM_LBUTTONUP) Log.push_back("up");
    TCustomControl::Dispatch(m);
  }
};

// Opens a drop-down under owner (a control on a shown form).
TDropDown* DropUnder(TWinControl* owner) {
  auto* drop = new TDropDown(owner);
  drop->SetVisible(false);
  drop->SetParent(owner);
  const TPoint below = owner->ClientToScreen({0, owner->Height()});
  drop->SetBounds(below.X, below.Y, 80, 60);
  SetWindowPos(drop->Handle(), HWND_TOP, below.X, below.Y, 80, 60, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  return drop;
}

// A click as the window system delivers it: to the top-level window, which passes it to the
// widget under the point unless a modal window blocks it.
void ClickWindow(QWidget* widget, QPoint local) {
  QWindow* window = widget->window()->windowHandle();
  ASSERT_NE(window, nullptr);
  const QPoint at = widget->mapTo(widget->window(), local);
  const QPoint global = widget->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(global), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(window, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(global), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(window, &release);
}

using Popups = uitest::UiTest;

TEST_F(Popups, DropDownOfAModalFormTakesClicksWhileTheBlockedFormsDropDownDoesNot) {
  TForm* owner = MakeForm();
  auto* behind = new TPressed(owner);
  behind->SetParent(owner);
  behind->SetBounds(10, 10, 100, 20);
  owner->Show();
  uitest::Process();
  TDropDown* blocked = DropUnder(behind);

  TForm* dialog = MakeForm(260, 160);
  auto* field = new TPressed(dialog);
  field->SetParent(dialog);
  field->SetBounds(10, 10, 120, 20);
  TDropDown* own = nullptr;
  dialog->OnShow = [&](TObject*) {
    QTimer::singleShot(0, [&] {
      own = DropUnder(field);
      uitest::Process();
      ClickWindow(own->WindowHandle()->Widget, {10, 10});
      ClickWindow(blocked->WindowHandle()->Widget, {10, 10});
      dialog->SetModalResult(mrOk);
    });
  };
  QTimer guard;  // a hung loop fails the test instead of hanging it
  QObject::connect(&guard, &QTimer::timeout, [dialog] { dialog->SetModalResult(mrAbort); });
  guard.start(5000);
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->Presses, 1) << "the modal form's drop-down lost the click";
  EXPECT_EQ(blocked->Presses, 0) << "the blocked form's drop-down took a click";
  // Once the dialog is gone the form behind takes its clicks again.
  ClickWindow(blocked->WindowHandle()->Widget, {10, 10});
  EXPECT_EQ(blocked->Presses, 1);
}

TEST_F(Popups, AMenuTakesTheMouseFromTheControlThatHeldIt) {
  TForm* f = MakeForm();
  auto* grid = new TPressed(f);
  grid->SetParent(f);
  grid->SetBounds(10, 10, 200, 100);
  f->Show();
  uitest::Process();
  auto* menu = new TPopupMenu(f);
  auto* copy = new TMenuItem(menu);
  copy->SetCaption("Copy");
  int copied = 0;
  copy->OnClick = [&](TObject*) { ++copied; };
  menu->Items()->Add(copy);
  grid->SetMouseCapture(true);
  ASSERT_EQ(GetCaptureControl(), grid);

  TControl* heldWhileShown = grid;
  QTimer::singleShot(0, [&] {
    heldWhileShown = GetCaptureControl();
    auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(shown, nullptr);
    ASSERT_FALSE(shown->actions().isEmpty());
    // A click on the item as the platform delivers it to the open menu.
    const QPoint at = shown->actionGeometry(shown->actions().first()).center();
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(shown->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(shown, &move);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(shown->mapToGlobal(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(shown, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(shown->mapToGlobal(at)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(shown, &release);
  });
  // Nothing left open if the click went astray.
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [] {
    if (QWidget* open = QApplication::activePopupWidget()) open->close();
  });
  guard.start(3000);
  menu->Popup(50, 50);
  EXPECT_EQ(heldWhileShown, nullptr) << "the control kept the mouse under the menu";
  EXPECT_EQ(copied, 1) << "the click on the item did not run it";
  EXPECT_TRUE(grid->Log.empty()) << "the menu's clicks reached the control";
  EXPECT_EQ(GetCaptureControl(), nullptr);
}

}  // namespace
