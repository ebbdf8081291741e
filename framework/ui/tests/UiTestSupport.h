// Shared by the user-interface tests: makes the application once, feeds windows the Qt events
// the window system would send, and waits on the event loop without a person.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <functional>
#include <memory>

#include "framework/ui/Controls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/QtBackend.h"
#include "framework/ui/UiServices.h"
#include "framework/ui/WinApi.h"

namespace uitest {

// Frees the application's objects before the process ends, while the platform is whole.
class TUiEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { DoneApplication(); }
};
inline const bool kUiEnvironmentRegistered = (::testing::AddGlobalTestEnvironment(new TUiEnvironment), true);

// Quietens the offscreen platform's notes about what it cannot do (raising windows).
inline void QuietPlatformNotes() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  static QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.startsWith(QStringLiteral("This plugin does not support"))) return;
        if (previous) previous(type, context, message);
      });
}

inline void EnsureUi() {
  QuietPlatformNotes();
  Application->Initialize();
}

inline void Process() { Application->ProcessMessages(); }

// Runs the event loop until pred holds or ms pass; the result of pred.
inline bool WaitFor(const std::function<bool()>& pred, int ms = 3000) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Processes events for ms milliseconds.
inline void Pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline QWidget* WidgetOf(TWinControl* c) { return c->Handle()->Widget; }

// The widget key events go to: the focus widget, else the active window.
inline QWidget* KeyTarget() {
  if (QWidget* w = QApplication::focusWidget()) return w;
  return QApplication::activeWindow();
}

inline void KeyEventTo(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
                       const QString& text) {
  QKeyEvent e(type, key, mods, text);
  QApplication::sendEvent(target, &e);
}

// A key press and release as the keyboard makes them (text: what the key types).
inline void SendKey(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
  QWidget* target = KeyTarget();
  ASSERT_NE(target, nullptr) << "no window has the keyboard";
  KeyEventTo(target, QEvent::KeyPress, key, mods, text);
  if (QWidget* t = KeyTarget()) KeyEventTo(t, QEvent::KeyRelease, key, mods, text);
}

// A mouse event at a client point of a windowed control.
inline void MouseEventAt(TWinControl* c, QEvent::Type type, Qt::MouseButton button, TPoint client,
                         Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  HWND h = c->Handle();
  QPoint local(client.X + h->NC.left(), client.Y + h->NC.top());
  QPoint global = h->Widget->mapToGlobal(local);
  QMouseEvent e(type, QPointF(local), QPointF(global), button, buttons, mods);
  QApplication::sendEvent(h->Widget, &e);
}

inline void Click(TWinControl* c, TPoint p, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers mods = Qt::NoModifier) {
  MouseEventAt(c, QEvent::MouseButtonPress, button, p, button, mods);
  MouseEventAt(c, QEvent::MouseButtonRelease, button, p, Qt::NoButton, mods);
}

// The sequence Qt gives widgets for a double click: press, release, double click, release.
inline void DoubleClick(TWinControl* c, TPoint p) {
  Click(c, p);
  MouseEventAt(c, QEvent::MouseButtonDblClick, Qt::LeftButton, p, Qt::LeftButton);
  MouseEventAt(c, QEvent::MouseButtonRelease, Qt::LeftButton, p, Qt::NoButton);
}

inline void Wheel(TWinControl* c, TPoint p, int delta) {
  HWND h = c->Handle();
  QPoint local(p.X + h->NC.left(), p.Y + h->NC.top());
  QWheelEvent e(QPointF(local), QPointF(h->Widget->mapToGlobal(local)), QPoint(), QPoint(0, delta),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(h->Widget, &e);
}

// Each test gets a fresh application state and a scripted message-box service; forms it makes
// with the helpers are freed at the end.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureUi(); }
  void TearDown() override {
    for (auto it = FForms.rbegin(); it != FForms.rend(); ++it) delete *it;
    FForms.clear();
    Process();
  }
  template <typename T = TForm>
  T* MakeForm(int width = 300, int height = 200) {
    T* f = new T(nullptr);
    f->SetBounds(100, 100, width, height);
    FForms.push_back(f);
    return f;
  }
  TScriptedMessageBoxes Boxes;
  std::vector<TCustomForm*> FForms;
};

// A form of 400 x 300 for each test, and controls of class T placed on it.
class FormTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    form = MakeForm(400, 300);
  }
  template <typename T>
  T* Add(int x, int y, int w, int h) {
    auto* c = new T(form);
    c->SetParent(form);
    c->SetBounds(x, y, w, h);
    return c;
  }
  TForm* form = nullptr;
};

// A white form of 400 x 300 for each test, for controls that are checked by what they paint.
class PaintedFormTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    form = MakeForm(400, 300);
    form->SetColor(clWhite);
  }
  // What the form shows, as a bitmap.
  std::unique_ptr<TBitmap> Shot() {
    form->Show();
    Process();
    auto bmp = std::make_unique<TBitmap>(form->ClientWidth(), form->ClientHeight());
    form->PaintTo(bmp->Canvas(), 0, 0);
    return bmp;
  }
  TForm* form = nullptr;
};

}  // namespace uitest
