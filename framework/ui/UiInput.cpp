#include "framework/ui/UiInput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "framework/base/Text.h"
#include "framework/ui/Forms.h"
#include "framework/ui/QtBackend.h"

namespace {

// The Qt key of a virtual-key code (the inverse of qtui::VirtualKeyOf for the keys it knows).
int QtKeyOf(Word vk, bool& keypad) {
  keypad = false;
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
  if (vk >= VK_F1 && vk <= VK_F24) return Qt::Key_F1 + (vk - VK_F1);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
    keypad = true;
    return Qt::Key_0 + (vk - VK_NUMPAD0);
  }
  switch (vk) {
    case VK_ESCAPE:
      return Qt::Key_Escape;
    case VK_TAB:
      return Qt::Key_Tab;
    case VK_BACK:
      return Qt::Key_Backspace;
    case VK_RETURN:
      return Qt::Key_Return;
    case VK_INSERT:
      return Qt::Key_Insert;
    case VK_DELETE:
      return Qt::Key_Delete;
    case VK_PAUSE:
      return Qt::Key_Pause;
    case VK_SNAPSHOT:
      return Qt::Key_Print;
    case VK_CLEAR:
      return Qt::Key_Clear;
    case VK_HOME:
      return Qt::Key_Home;
    case VK_END:
      return Qt::Key_End;
    case VK_LEFT:
      return Qt::Key_Left;
    case VK_UP:
      return Qt::Key_Up;
    case VK_RIGHT:
      return Qt::Key_Right;
    case VK_DOWN:
      return Qt::Key_Down;
    case VK_PRIOR:
      return Qt::Key_PageUp;
    case VK_NEXT:
      return Qt::Key_PageDown;
    case VK_SHIFT:
      return Qt::Key_Shift;
    case VK_CONTROL:
      return Qt::Key_Control;
    case VK_MENU:
      return Qt::Key_Alt;
    case VK_LWIN:
      return Qt::Key_Meta;
    case VK_CAPITAL:
      return Qt::Key_CapsLock;
    case VK_NUMLOCK:
      return Qt::Key_NumLock;
    case VK_SCROLL:
      return Qt::Key_ScrollLock;
    case VK_APPS:
      return Qt::Key_Menu;
    case VK_HELP:
      return Qt::Key_Help;
    case VK_SPACE:
      return Qt::Key_Space;
    case VK_MULTIPLY:
      keypad = true;
      return Qt::Key_Asterisk;
    case VK_ADD:
      keypad = true;
      return Qt::Key_Plus;
    case VK_SUBTRACT:
      keypad = true;
      return Qt::Key_Minus;
    case VK_DECIMAL:
      keypad = true;
      return Qt::Key_Period;
    case VK_DIVIDE:
      keypad = true;
      return Qt::Key_Slash;
    case VK_OEM_1:
      return Qt::Key_Semicolon;
    case VK_OEM_PLUS:
      return Qt::Key_Equal;
    case VK_OEM_COMMA:
      return Qt::Key_Comma;
    case VK_OEM_MINUS:
      return Qt::Key_Minus;
    case VK_OEM_PERIOD:
      return Qt::Key_Period;
    case VK_OEM_2:
      return Qt::Key_Slash;
    case VK_OEM_3:
      return Qt::Key_QuoteLeft;
    case VK_OEM_4:
      return Qt::Key_BracketLeft;
    case VK_OEM_5:
      return Qt::Key_Backslash;
    case VK_OEM_6:
      return Qt::Key_BracketRight;
    case VK_OEM_7:
      return Qt::Key_Apostrophe;
  }
  return Qt::Key_unknown;
}

// What the US keyboard types for a key.
QString DefaultText(Word vk, TShiftState shift) {
  bool upper = shift.Contains(ssShift);
  if (shift.Contains(ssCtrl) || shift.Contains(ssAlt)) {
    if (vk >= 'A' && vk <= 'Z') return QString(QChar(upper ? vk : vk + 32));
    return QString();
  }
  if (vk >= 'A' && vk <= 'Z') return QString(QChar(upper ? vk : vk + 32));
  if (vk >= '0' && vk <= '9' && !upper) return QString(QChar(vk));
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return QString(QChar('0' + vk - VK_NUMPAD0));
  switch (vk) {
    case VK_SPACE:
      return QStringLiteral(" ");
    case VK_RETURN:
      return QStringLiteral("\r");
    case VK_TAB:
      return QStringLiteral("\t");
    case VK_BACK:
      return QStringLiteral("\b");
    case VK_ESCAPE:
      return QStringLiteral("\x1b");
    case VK_OEM_COMMA:
      return upper ? QStringLiteral("<") : QStringLiteral(",");
    case VK_OEM_PERIOD:
      return upper ? QStringLiteral(">") : QStringLiteral(".");
    case VK_OEM_MINUS:
      return upper ? QStringLiteral("_") : QStringLiteral("-");
    case VK_DECIMAL:
      return QStringLiteral(".");
  }
  return QString();
}

Qt::KeyboardModifiers ModifiersOf(TShiftState shift, bool keypad) {
  Qt::KeyboardModifiers m;
  if (shift.Contains(ssShift)) m |= Qt::ShiftModifier;
  if (shift.Contains(ssCtrl)) m |= Qt::ControlModifier;
  if (shift.Contains(ssAlt)) m |= Qt::AltModifier;
  if (keypad) m |= Qt::KeypadModifier;
  return m;
}

Qt::MouseButtons ButtonsOf(TShiftState shift) {
  Qt::MouseButtons b;
  if (shift.Contains(ssLeft)) b |= Qt::LeftButton;
  if (shift.Contains(ssRight)) b |= Qt::RightButton;
  if (shift.Contains(ssMiddle)) b |= Qt::MiddleButton;
  return b;
}

QWidget* KeyTarget() {
  if (QWidget* w = QApplication::focusWidget()) return w;
  if (QWidget* w = QApplication::activeWindow()) return w;
  TCustomForm* f = Screen->ActiveForm();
  return f && f->HandleAllocated() ? f->WindowHandle()->Widget : nullptr;
}

void SendKeyEvent(QEvent::Type type, Word key, TShiftState shift, std::string_view text) {
  qtui::EnsureApplication();
  QWidget* target = KeyTarget();
  if (!target) return;
  bool keypad = false;
  int qtKey = QtKeyOf(key, keypad);
  if (key == VK_TAB && shift.Contains(ssShift)) qtKey = Qt::Key_Backtab;
  QString t = text.empty() ? DefaultText(key, shift) : qtui::ToQ(text);
  QKeyEvent e(type, qtKey, ModifiersOf(shift, keypad), t);
  QApplication::sendEvent(target, &e);
}

}  // namespace

void KeyDownInput(Word key, TShiftState shift, std::string_view text) {
  SendKeyEvent(QEvent::KeyPress, key, shift, text);
}

void KeyUpInput(Word key, TShiftState shift) { SendKeyEvent(QEvent::KeyRelease, key, shift, {}); }

void KeyClick(Word key, TShiftState shift, std::string_view text) {
  SendKeyEvent(QEvent::KeyPress, key, shift, text);
  SendKeyEvent(QEvent::KeyRelease, key, shift, text);
}

void MouseInput(TWinControl* control, TMouseInputKind kind, TMouseButton button, TPoint client,
                TShiftState shift) {
  if (!control) return;
  HWND h = control->Handle();
  QPoint local(client.X + h->NC.left(), client.Y + h->NC.top());
  QPoint global = h->Widget->mapToGlobal(local);
  Qt::MouseButton b = button == mbRight    ? Qt::RightButton
                      : button == mbMiddle ? Qt::MiddleButton
                                           : Qt::LeftButton;
  QEvent::Type type = kind == miDown          ? QEvent::MouseButtonPress
                      : kind == miUp          ? QEvent::MouseButtonRelease
                      : kind == miDoubleClick ? QEvent::MouseButtonDblClick
                                              : QEvent::MouseMove;
  if (kind == miMove) b = Qt::NoButton;
  QMouseEvent e(type, QPointF(local), QPointF(global), b, ButtonsOf(shift), ModifiersOf(shift, false));
  QApplication::sendEvent(h->Widget, &e);
}

void MouseClick(TWinControl* control, TPoint client, TMouseButton button, TShiftState shift) {
  TShiftState held = shift;
  held << (button == mbRight ? ssRight : button == mbMiddle ? ssMiddle : ssLeft);
  MouseInput(control, miDown, button, client, held);
  MouseInput(control, miUp, button, client, shift);
}

void NativeMouseClick(TWinControl* control, TPoint client, TMouseButton button) {
  if (!control) return;
  HWND h = control->Handle();
  QPoint local(client.X + h->NC.left(), client.Y + h->NC.top());
  QWidget* part = h->OwnPaint ? nullptr : h->Widget->childAt(local);
  if (!part || qtui::WindowOf(part) != h) {
    MouseClick(control, client, button);
    return;
  }
  QPoint at = part->mapFrom(h->Widget, local);
  QPoint global = h->Widget->mapToGlobal(local);
  Qt::MouseButton b = button == mbRight    ? Qt::RightButton
                      : button == mbMiddle ? Qt::MiddleButton
                                           : Qt::LeftButton;
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(global), b, b, Qt::NoModifier);
  QApplication::sendEvent(part, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(global), b, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(part, &release);
}

void MouseDoubleClick(TWinControl* control, TPoint client) {
  MouseClick(control, client);
  MouseInput(control, miDoubleClick, mbLeft, client, {ssLeft});
  MouseInput(control, miUp, mbLeft, client, {});
}

void MouseWheelInput(TWinControl* control, TPoint client, int delta, TShiftState shift) {
  if (!control) return;
  HWND h = control->Handle();
  QPoint local(client.X + h->NC.left(), client.Y + h->NC.top());
  QWheelEvent e(QPointF(local), QPointF(h->Widget->mapToGlobal(local)), QPoint(), QPoint(0, delta),
                ButtonsOf(shift), ModifiersOf(shift, false), Qt::NoScrollPhase, false);
  QApplication::sendEvent(h->Widget, &e);
}

bool WaitUntil(const std::function<bool()>& done, int ms) {
  qtui::EnsureApplication();
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

bool WindowExposed(HWND wnd) {
  if (!qtui::IsLiveWindow(wnd)) return false;
  QWindow* w = wnd->Widget->window()->windowHandle();
  return w && w->isExposed();
}

bool GrabScreen(const TRect& rect, TBitmap& bitmap, const AnsiString& pngFile) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || rect.Width() <= 0 || rect.Height() <= 0) return false;
  QImage shot = screen->grabWindow(0, rect.Left, rect.Top, rect.Width(), rect.Height())
                    .toImage()
                    .convertToFormat(kImageFormat);
  if (shot.isNull()) return false;
  bitmap.SetSize(shot.width(), shot.height());
  qtui::BitmapImage(&bitmap) = shot;
  return pngFile.empty() || shot.save(QString::fromUtf8(AnsiToUtf8(pngFile).c_str()), "PNG");
}
