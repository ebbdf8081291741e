/*
 * Synthesizes keyboard and mouse input by building Qt events and sending them straight to the
 * program's widgets. Key events go to a chosen target widget, with the virtual-key code turned
 * into a Qt key, text and modifiers. Mouse events are addressed in a control's client coordinates,
 * shifted by its window's non-client margins. WaitUntil pumps the event loop until a condition
 * holds, and GrabScreen copies part of the primary screen into a bitmap and optionally a PNG file.
 */
#include "framework/ui/UiInput.h"

#include <utility>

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

// The Qt key of a virtual-key code (the inverse of qtui::VirtualKeyOf for the keys it knows):
// the keys the backend sends native widgets, and those only a keyboard gives.
int QtKeyOf(Word vk, bool& keypad) {
  // Keypad keys are flagged so that the event carries KeypadModifier: VK_ADD gives Key_Plus with
  // the flag, while VK_OEM_PLUS gives Key_Equal without it.
  keypad = (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) || vk == VK_MULTIPLY || vk == VK_ADD || vk == VK_SUBTRACT ||
           vk == VK_DECIMAL || vk == VK_DIVIDE;
  // The backend's table is tried first, and the switch below covers only the codes for which it
  // returns 0.
  if (int key = qtui::QtKeyOf(vk)) return key;
  switch (vk) {
    case VK_PAUSE:
      return Qt::Key_Pause;
    case VK_SNAPSHOT:
      return Qt::Key_Print;
    case VK_CLEAR:
      return Qt::Key_Clear;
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
    case VK_PASTE:
      return Qt::Key_Paste;
    case VK_MULTIPLY:
      return Qt::Key_Asterisk;
    case VK_ADD:
      return Qt::Key_Plus;
    case VK_SUBTRACT:
      return Qt::Key_Minus;
    case VK_DECIMAL:
      return Qt::Key_Period;
    case VK_DIVIDE:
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
  // Codes with no mapping are still sent, as Key_unknown.
  return Qt::Key_unknown;
}

// What the US keyboard types for a key.
QString DefaultText(Word vk, TShiftState shift) {
  // Letters follow Shift only: 'A' gives "a", and "A" with Shift, since lower case is vk + 32.
  // With Ctrl or Alt held, only letters produce text. Shifted digits and keys not listed produce
  // no text.
  bool upper = shift.Contains(ssShift);
  if (shift.Contains(ssCtrl) || shift.Contains(ssAlt)) {
    if (vk >= 'A' && vk <= 'Z') return QString(QChar(upper ? vk : vk + 32));
    return QString();
  }
  if (vk >= 'A' && vk <= 'Z') return QString(QChar(upper ? vk : vk + 32));
  if (vk >= '0' && vk <= '9' && !upper) return QString(QChar(vk));
  // Keypad digits give their digit whatever the shift: VK_NUMPAD0 + 7 gives "7".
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

// The target is the focused widget, then the active window, then the active form's widget if its
// handle exists; when there is none, the event is dropped.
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
  // Shift+Tab is sent as Key_Backtab, the key Qt uses for moving focus backward.
  if (key == VK_TAB && shift.Contains(ssShift)) qtKey = Qt::Key_Backtab;
  QString t = text.empty() ? DefaultText(key, shift) : qtui::ToQ(text);
  Qt::KeyboardModifiers m = ModifiersOf(shift, keypad);
  // The window system reports a modifier key's own event with the modifiers as they stood before
  // it, and Qt turns the key's own modifier over in what it reports: so a press of Ctrl reads as
  // Ctrl held and its release as Ctrl let go, whatever the caller's shift says.
  const Qt::KeyboardModifier own = qtKey == Qt::Key_Shift     ? Qt::ShiftModifier
                                   : qtKey == Qt::Key_Control ? Qt::ControlModifier
                                   : qtKey == Qt::Key_Alt     ? Qt::AltModifier
                                                              : Qt::NoModifier;
  // For example, pressing VK_CONTROL with shift {ssCtrl} sends Ctrl cleared, and releasing it with
  // shift {} sends Ctrl set.
  if (own != Qt::NoModifier) m = type == QEvent::KeyPress ? (m & ~own) : (m | own);
  QKeyEvent e(type, qtKey, m, t);
  // sendEvent delivers synchronously, so the key has been handled by the time this returns.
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
  // The modifiers held for the key are let go after it, the last pressed first, so that the
  // keyboard state does not report them held afterwards.
  const std::pair<TShiftStateItem, Word> modifiers[] = {{ssAlt, VK_MENU}, {ssCtrl, VK_CONTROL}, {ssShift, VK_SHIFT}};
  // Modifiers are released in the order Alt, Ctrl, Shift. For shift {ssCtrl, ssShift}, Ctrl is
  // released with Shift still in the state, and then Shift is released with none.
  for (const auto& [item, vk] : modifiers) {
    if (!shift.Contains(item)) continue;
    shift >> item;
    SendKeyEvent(QEvent::KeyRelease, vk, shift, {});
  }
  // The key may have closed the window that was to take the releases: the state is let go all
  // the same.
  qtui::SetKeyboardState(qtui::CurrentModifiers() & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier),
                         qtui::CurrentButtons());
}

void MouseInput(TWinControl* control, TMouseInputKind kind, TMouseButton button, TPoint client,
                TShiftState shift) {
  if (!control) return;
  HWND h = control->Handle();
  // Client points become widget points by adding the non-client left and top: client (5, 5) with
  // NC left 2 and top 20 becomes (7, 25).
  QPoint local(client.X + h->NC.left(), client.Y + h->NC.top());
  QPoint global = h->Widget->mapToGlobal(local);
  Qt::MouseButton b = button == mbRight    ? Qt::RightButton
                      : button == mbMiddle ? Qt::MiddleButton
                                           : Qt::LeftButton;
  QEvent::Type type = kind == miDown          ? QEvent::MouseButtonPress
                      : kind == miUp          ? QEvent::MouseButtonRelease
                      : kind == miDoubleClick ? QEvent::MouseButtonDblClick
                                              : QEvent::MouseMove;
  // A move carries no changing button; the buttons held come from shift.
  if (kind == miMove) b = Qt::NoButton;
  QMouseEvent e(type, QPointF(local), QPointF(global), b, ButtonsOf(shift), ModifiersOf(shift, false));
  QApplication::sendEvent(h->Widget, &e);
}

void MouseClick(TWinControl* control, TPoint client, TMouseButton button, TShiftState shift) {
  TShiftState held = shift;
  // The press reports the clicked button as held and the release reports it let go.
  held << (button == mbRight ? ssRight : button == mbMiddle ? ssMiddle : ssLeft);
  MouseInput(control, miDown, button, client, held);
  MouseInput(control, miUp, button, client, shift);
}

void NativeMouseClick(TWinControl* control, TPoint client, TMouseButton button) {
  if (!control) return;
  HWND h = control->Handle();
  QPoint local(client.X + h->NC.left(), client.Y + h->NC.top());
  // A native child widget under the point takes the click directly, with press and release given
  // in its own coordinates. An own-painted window, a point over no child, or a child that belongs
  // to another window falls back to MouseClick.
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

// The sequence is press, release, double click with the left button held, then release, the order
// in which Qt reports a double click.
void MouseDoubleClick(TWinControl* control, TPoint client) {
  MouseClick(control, client);
  MouseInput(control, miDoubleClick, mbLeft, client, {ssLeft});
  MouseInput(control, miUp, mbLeft, client, {});
}

void MouseWheelInput(TWinControl* control, TPoint client, int delta, TShiftState shift) {
  if (!control) return;
  HWND h = control->Handle();
  QPoint local(client.X + h->NC.left(), client.Y + h->NC.top());
  // Delta is the vertical angle delta in eighths of a degree, so 120 is one usual wheel step.
  QWheelEvent e(QPointF(local), QPointF(h->Widget->mapToGlobal(local)), QPoint(), QPoint(0, delta),
                ButtonsOf(shift), ModifiersOf(shift, false), Qt::NoScrollPhase, false);
  QApplication::sendEvent(h->Widget, &e);
}

// While done() is false, events are processed for up to 20 ms per pass. Returns true as soon as
// done() holds, at once if it already does, and false once more than ms milliseconds have passed.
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

// False for a window that is not live, or whose top-level widget has no native window yet.
bool WindowExposed(HWND wnd) {
  if (!qtui::IsLiveWindow(wnd)) return false;
  QWindow* w = wnd->Widget->window()->windowHandle();
  return w && w->isExposed();
}

bool GrabScreen(const TRect& rect, TBitmap& bitmap, const AnsiString& pngFile) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || rect.Width() <= 0 || rect.Height() <= 0) return false;
  // Screen 0 with the rectangle's position grabs from the whole screen, not from one window.
  QImage shot = screen->grabWindow(0, rect.Left, rect.Top, rect.Width(), rect.Height())
                    .toImage()
                    .convertToFormat(kImageFormat);
  if (shot.isNull()) return false;
  bitmap.SetSize(shot.width(), shot.height());
  qtui::BitmapImage(&bitmap) = shot;
  // The bitmap has already been filled, whether or not the PNG is saved; an empty file name skips
  // saving.
  return pngFile.empty() || shot.save(QString::fromUtf8(AnsiToUtf8(pngFile).c_str()), "PNG");
}
