/*
 * Emulates a Win32-style window API on top of Qt widgets. Each HWND wraps a widget plus state
 * (styles, non-client margins NC, invalid region, backing image, scroll bars, timers), and these
 * functions read or change that state and the widget together. Posted messages go into one queue,
 * and each gets a Qt event carrying only its id, so PeekMessage can take an entry out before the
 * event arrives and delivery then finds nothing. Capture and the SetCursor target are file-level
 * handles that WindowGone clears when their window dies. Caller coordinates are client-relative;
 * the code adds the NC margins to reach widget coordinates before asking Qt.
 */
#include "framework/ui/WinApi.h"

#include <QApplication>
#include <QBitmap>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QStyleHints>
#include <QWindow>
#include <algorithm>
#include <deque>
#include <map>

#include "framework/ui/Controls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/QtBackend.h"
#include "framework/ui/UiServices.h"

// ---- Posted messages
// ---------------------------------------------------------------------------------------

namespace {

// One queued message. Id links it to its Qt event; Wnd is null for messages aimed at no window,
// such as the quit message.
struct TPosted {
  // Taken from gNextPosted, which starts at 1 and only grows, so no live entry has Id 0 and no two
  // entries share one.
  quint64 Id = 0;
  HWND Wnd = nullptr;
  UINT Msg = 0;
  WPARAM W = 0;
  LPARAM L = 0;
  // Tick count when posted; PeekMessage copies it into TMsg::time.
  DWORD Time = 0;
};

// Function-local static, so the queue exists from its first use no matter when other globals are
// built.
std::deque<TPosted>& Queue() {
  static std::deque<TPosted> queue;
  return queue;
}

quint64 gNextPosted = 1;
// Window holding mouse capture. Read through CaptureWindow, which hides it once the window is no
// longer live, and cleared by WindowGone.
HWND gCapture = nullptr;
// Window that SetCursor applies cursors to; set through qtui::SetCursorTarget and cleared by
// WindowGone.
HWND gSetCursorTarget = nullptr;

class TPostedEvent : public QEvent {
 public:
  // Registers the custom event type once, on first call; every later call returns the same type.
  static QEvent::Type Kind() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  // Carries only the id, not the message, so removing the queue entry is enough to cancel
  // delivery.
  explicit TPostedEvent(quint64 id) : QEvent(Kind()), Id(id) {}
  quint64 Id;
};

// Runs on the pump when a TPostedEvent arrives. It looks the id up in the queue, removes the
// entry, and delivers it, so each posted message is handled at most once.
void DeliverPosted(quint64 id) {
  auto& q = Queue();
  auto it = std::find_if(q.begin(), q.end(), [id](const TPosted& p) { return p.Id == id; });
  if (it == q.end()) return;  // taken off by PeekMessage, or its window is gone
  // Copied before erasing, because delivery can post or peek messages and so change the deque
  // under the iterator.
  TPosted p = *it;
  q.erase(it);
  // A windowless message has no control to go to; only WM_QUIT acts, by ending the application,
  // and any other one is dropped.
  if (!p.Wnd) {
    if (p.Msg == WM_QUIT) Application->Terminate();
    return;
  }
  if (!qtui::IsLiveWindow(p.Wnd)) return;
  qtui::Deliver(p.Wnd->Control, p.Msg, p.W, p.L);
  // Delivery can draw into window surfaces, so they are flushed right after, not left for a later
  // pass.
  qtui::FlushSurfaces();
}

class TPump : public QObject {
 public:
  // Catches only TPostedEvent; every other event goes to the base class.
  bool event(QEvent* e) override {
    if (e->type() == TPostedEvent::Kind()) {
      DeliverPosted(static_cast<TPostedEvent*>(e)->Id);
      return true;
    }
    return QObject::event(e);
  }
};

// Created once, after the application exists, and moved to the application's thread and parented
// to qApp. Posted events are therefore handled on the GUI thread, and the pump is deleted along
// with the application.
TPump* Pump() {
  static TPump* pump = [] {
    qtui::EnsureApplication();
    auto* p = new TPump;
    p->moveToThread(qApp->thread());
    p->setParent(qApp);
    return p;
  }();
  return pump;
}

// Controls place children relative to the parent's client area, but Qt geometry is relative to the
// whole parent widget, which includes its non-client margins. Example: a parent with NC left 2 and
// top 20 gives offset (2,20). Top-level windows and widgets with no known parent get (0,0).
QPoint ParentOrigin(HWND w) {
  if (w->TopLevel) return QPoint(0, 0);
  QWidget* parent = w->Widget->parentWidget();
  HWND pw = qtui::WindowOf(parent);
  return pw ? QPoint(pw->NC.left(), pw->NC.top()) : QPoint(0, 0);
}

}  // namespace

namespace qtui {

// Removes every queued message for wnd. Their Qt events still arrive later but find no entry.
void DropPostedMessages(HWND wnd) {
  auto& q = Queue();
  q.erase(std::remove_if(q.begin(), q.end(), [wnd](const TPosted& p) { return p.Wnd == wnd; }), q.end());
}

void WindowGone(HWND wnd) {
  if (gCapture == wnd) gCapture = nullptr;
  if (gSetCursorTarget == wnd) gSetCursorTarget = nullptr;
}

HWND CaptureWindow() { return IsLiveWindow(gCapture) ? gCapture : nullptr; }

// Puts the control's Left/Top/Width/Height on its widget, with negative sizes clamped to 0.
// setGeometry is called only on a real change; LastGeometry and the non-client layout are
// refreshed every time.
void PlaceWindow(TWinControl* control) {
  HWND w = control->WindowHandle();
  if (!IsLiveWindow(w)) return;
  QRect target(control->Left(), control->Top(), std::max(0, control->Width()),
               std::max(0, control->Height()));
  target.translate(ParentOrigin(w));
  if (w->Widget->geometry() != target) w->Widget->setGeometry(target);
  w->LastGeometry = w->Widget->geometry();
  w->LayoutNonClient();
}

// A drop-down belongs to the window of the control it drops from (its parent control): the
// platform counts it as part of that window, so that while a modal dialog runs the dialog's own
// drop-downs take the mouse as the dialog does, and the drop-downs of the windows it blocks stay
// blocked with them. Without an owner (a hint) it stands alone.
void KeepPopupWithOwner(HWND w) {
  // The owner is found through the control's parent control. When it has no live handle, the popup
  // gets a null transient parent.
  TWinControl* parent = w->Control ? w->Control->Parent() : nullptr;
  QWindow* owner = nullptr;
  if (parent && parent->HandleAllocated() && IsLiveWindow(parent->WindowHandle())) {
    QWidget* top = parent->WindowHandle()->Widget->window();
    // Skips the case where the parent's top-level window is the popup itself, which would make it
    // its own owner.
    if (top != w->Widget) {
      // winId() forces Qt to create the native window, so windowHandle() returns a real QWindow
      // instead of null.
      top->winId();
      owner = top->windowHandle();
    }
  }
  w->Widget->winId();
  // setTransientParent is called only when the owner differs, so repeated shows leave an unchanged
  // popup alone.
  if (QWindow* own = w->Widget->windowHandle(); own && own->transientParent() != owner)
    own->setTransientParent(owner);
}

// Shows the widget. Popups first get their owner; a top-level non-popup window is either activated
// after showing or shown without activation, depending on activate.
void ShowQtWindow(HWND w, bool activate) {
  QWidget* wd = w->Widget;
  if (w->Popup) KeepPopupWithOwner(w);
  if (w->TopLevel && !w->Popup && !activate) {
    // WA_ShowWithoutActivating is set only for this show, then put back to its old value so later
    // shows behave as before.
    bool had = wd->testAttribute(Qt::WA_ShowWithoutActivating);
    wd->setAttribute(Qt::WA_ShowWithoutActivating, true);
    wd->show();
    wd->setAttribute(Qt::WA_ShowWithoutActivating, had);
    return;
  }
  wd->show();
  if (w->TopLevel && !w->Popup && activate) ActivateQtWindow(wd);
}

void ActivateQtWindow(QWidget* wd) {
  wd->raise();
  wd->activateWindow();
  // The window system confirms activation later; the program, as on the system it was written
  // for, sees the window active (and the focus in it) as soon as it asked.
  QT_WARNING_PUSH
  QT_WARNING_DISABLE_DEPRECATED
  if (wd->isVisible() && QApplication::activeWindow() != wd) QApplication::setActiveWindow(wd);
  QT_WARNING_POP
}

}  // namespace qtui

// Synchronous: the message goes straight to the control's Perform, and its result comes back. A
// dead or null window gives 0 without calling anything.
LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!qtui::IsLiveWindow(wnd)) return 0;
  return wnd->Control->Perform(msg, wParam, lParam);
}

// A null wnd is allowed and queues a windowless message; a non-null dead window is refused. The
// entry is queued before its event is posted, so the event always finds it unless it is removed
// first.
bool PostMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (wnd && !qtui::IsLiveWindow(wnd)) return false;
  TPump* pump = Pump();
  TPosted p;
  p.Id = gNextPosted++;
  p.Wnd = wnd;
  p.Msg = msg;
  p.W = wParam;
  p.L = lParam;
  p.Time = GetTickCount();
  Queue().push_back(p);
  QCoreApplication::postEvent(pump, new TPostedEvent(p.Id));
  return true;
}

// Scans in posting order and copies the first entry that matches. A null wnd matches any window,
// and first = last = 0 means any message. Without PM_REMOVE the entry stays, and its pending event
// still delivers it.
bool PeekMessage(TMsg& msg, HWND wnd, UINT first, UINT last, UINT remove) {
  auto& q = Queue();
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (wnd && it->Wnd != wnd) continue;
    if ((first || last) && (it->Msg < first || it->Msg > last)) continue;
    msg.hwnd = it->Wnd;
    msg.message = it->Msg;
    msg.wParam = it->W;
    msg.lParam = it->L;
    msg.time = it->Time;
    // pt is the cursor position at peek time, not at posting time.
    GetCursorPos(msg.pt);
    if (remove & PM_REMOVE) q.erase(it);
    return true;
  }
  return false;
}

// Posts WM_QUIT with no window, so DeliverPosted terminates the application when it reaches it.
void PostQuitMessage(int exitCode) { PostMessage(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0); }

// ---- Timers
// --------------------------------------------------------------------------------------------------

std::uintptr_t SetTimer(HWND wnd, std::uintptr_t id, UINT elapse) {
  // Timers are keyed by the caller's id per window. Reusing an id kills the old Qt timer first, so
  // one id never runs two timers.
  if (!qtui::IsLiveWindow(wnd)) return 0;
  auto it = wnd->Timers.find(id);
  if (it != wnd->Timers.end()) {
    wnd->Widget->killTimer(it->second);
    wnd->Timers.erase(it);
  }
  // Intervals under 10 ms are raised to 10. Qt's startTimer returns 0 on failure, and then nothing
  // is recorded.
  int qtId = wnd->Widget->startTimer(static_cast<int>(std::max<UINT>(elapse, 10)));
  if (qtId == 0) return 0;
  wnd->Timers[id] = qtId;
  return id;
}

bool KillTimer(HWND wnd, std::uintptr_t id) {
  if (!qtui::IsLiveWindow(wnd)) return false;
  auto it = wnd->Timers.find(id);
  if (it == wnd->Timers.end()) return false;
  wnd->Widget->killTimer(it->second);
  wnd->Timers.erase(it);
  return true;
}

// ---- Focus, capture, keyboard
// --------------------------------------------------------------------------------

HWND GetFocus() {
  if (!QCoreApplication::instance()) return nullptr;
  return qtui::WindowOf(QApplication::focusWidget());
}

// Returns the window that had focus before the call. Popups never take focus, and the call does
// nothing when wnd already has it.
HWND SetFocus(HWND wnd) {
  HWND old = GetFocus();
  if (!qtui::IsLiveWindow(wnd) || wnd->Popup) return old;
  if (old == wnd) return old;
  QWidget* top = wnd->Widget->window();
  // The top-level window is activated first when it is visible but inactive, so the focus lands in
  // the active window.
  if (top && !top->isActiveWindow() && top->isVisible() && !wnd->Popup) qtui::ActivateQtWindow(top);
  wnd->Widget->setFocus(Qt::OtherFocusReason);
  return old;
}

HWND GetActiveWindow() {
  if (!QCoreApplication::instance()) return nullptr;
  return qtui::WindowOf(QApplication::activeWindow());
}

HWND GetCapture() { return qtui::CaptureWindow(); }

// Only records the handle; Qt is not asked to grab the mouse. A dead wnd releases capture. The
// previous holder gets WM_CAPTURECHANGED with the new holder in lParam, unless it keeps capture.
HWND SetCapture(HWND wnd) {
  HWND old = qtui::CaptureWindow();
  gCapture = qtui::IsLiveWindow(wnd) ? wnd : nullptr;
  if (old && old != gCapture)
    qtui::Deliver(old->Control, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(gCapture));
  return old;
}

// Always returns true. A notification is sent only when some live window held capture.
bool ReleaseCapture() {
  HWND old = qtui::CaptureWindow();
  gCapture = nullptr;
  if (old) qtui::Deliver(old->Control, WM_CAPTURECHANGED, 0, 0);
  return true;
}

// Only Shift, Ctrl and Alt (either side) and the three mouse buttons are known; every other key
// reads as up. Down is reported as the high bit 0x8000, and no toggle bit is ever set.
short GetKeyState(int virtualKey) {
  bool down = false;
  Qt::KeyboardModifiers m = qtui::CurrentModifiers();
  Qt::MouseButtons b = qtui::CurrentButtons();
  switch (virtualKey) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
      down = m & Qt::ShiftModifier;
      break;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
      down = m & Qt::ControlModifier;
      break;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
      down = m & Qt::AltModifier;
      break;
    case VK_LBUTTON:
      down = b & Qt::LeftButton;
      break;
    case VK_RBUTTON:
      down = b & Qt::RightButton;
      break;
    case VK_MBUTTON:
      down = b & Qt::MiddleButton;
      break;
    default:
      down = false;
      break;
  }
  return down ? static_cast<short>(0x8000) : 0;
}

// Same answer as GetKeyState, from the same modifier and button snapshot.
short GetAsyncKeyState(int virtualKey) { return GetKeyState(virtualKey); }

bool GetCursorPos(TPoint& p) {
  qtui::EnsureApplication();
  p = qtui::FromQ(QCursor::pos());
  return true;
}

UINT GetDoubleClickTime() {
  qtui::EnsureApplication();
  return static_cast<UINT>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

// ---- Windows
// -----------------------------------------------------------------------------------------------

bool IsWindow(HWND wnd) { return qtui::IsLiveWindow(wnd); }
bool IsWindowVisible(HWND wnd) { return qtui::IsLiveWindow(wnd) && wnd->Widget->isVisible(); }
bool IsWindowEnabled(HWND wnd) { return qtui::IsLiveWindow(wnd) && wnd->Widget->isEnabled(); }

// Only GWL_STYLE and GWL_EXSTYLE are stored; any other index reads 0.
long GetWindowLong(HWND wnd, int index) {
  if (!qtui::IsLiveWindow(wnd)) return 0;
  if (index == GWL_STYLE) return static_cast<long>(wnd->Style);
  if (index == GWL_EXSTYLE) return static_cast<long>(wnd->ExStyle);
  return 0;
}

// Returns the old value, or 0 for a dead window or unknown index. Changing the extended style
// re-applies reading order before the control gets WM_STYLECHANGED, with the index in wParam.
long SetWindowLong(HWND wnd, int index, long value) {
  if (!qtui::IsLiveWindow(wnd) || (index != GWL_STYLE && index != GWL_EXSTYLE)) return 0;
  unsigned& styles = index == GWL_STYLE ? wnd->Style : wnd->ExStyle;
  const long old = static_cast<long>(styles);
  styles = static_cast<unsigned>(value);
  if (index == GWL_EXSTYLE) qtui::ApplyReadingOrder(wnd);
  if (wnd->Control) wnd->Control->Perform(WM_STYLECHANGED, static_cast<WPARAM>(index), 0);
  return old;
}

// Returns true when the window was disabled before the call, not whether this call succeeded.
bool EnableWindow(HWND wnd, bool enable) {
  if (!qtui::IsLiveWindow(wnd)) return false;
  bool was = !wnd->Widget->isEnabled();
  wnd->Widget->setEnabled(enable);
  return was;
}

// Null for top-level windows and for dead ones; a child's parent is the window behind its parent
// widget, if any.
HWND GetParent(HWND wnd) {
  if (!qtui::IsLiveWindow(wnd) || wnd->TopLevel) return nullptr;
  return qtui::WindowOf(wnd->Widget->parentWidget());
}

// Screen rectangle of the whole widget, non-client area included.
bool GetWindowRect(HWND wnd, TRect& r) {
  if (!qtui::IsLiveWindow(wnd)) return false;
  QWidget* w = wnd->Widget;
  QPoint g = w->mapToGlobal(QPoint(0, 0));
  r = Bounds(g.x(), g.y(), w->width(), w->height());
  return true;
}

// Always origin (0,0), sized to the client area, with negative sizes clamped to 0.
bool GetClientRect(HWND wnd, TRect& r) {
  if (!qtui::IsLiveWindow(wnd)) return false;
  QRect c = wnd->ClientRect();
  r = Rect(0, 0, std::max(0, c.width()), std::max(0, c.height()));
  return true;
}

bool ClientToScreen(HWND wnd, TPoint& p) {
  if (!qtui::IsLiveWindow(wnd)) return false;
  // Client point to widget point by adding the NC margins, then to screen. Example: NC left 2, top
  // 20, client (10,5) gives widget (12,25) before mapping.
  p = qtui::FromQ(wnd->Widget->mapToGlobal(QPoint(p.X + wnd->NC.left(), p.Y + wnd->NC.top())));
  return true;
}

bool ScreenToClient(HWND wnd, TPoint& p) {
  if (!qtui::IsLiveWindow(wnd)) return false;
  QPoint l = wnd->Widget->mapFromGlobal(qtui::ToQ(p));
  p = {l.x() - wnd->NC.left(), l.y() - wnd->NC.top()};
  return true;
}

// A null from means the points are already screen coordinates; a null to leaves them as screen
// coordinates. Returns count even when a conversion fails.
int MapWindowPoints(HWND from, HWND to, TPoint* points, int count) {
  for (int i = 0; i < count; ++i) {
    if (from) ClientToScreen(from, points[i]);
    if (to) ScreenToClient(to, points[i]);
  }
  return count;
}

HWND WindowFromPoint(TPoint screenPoint) {
  qtui::EnsureApplication();
  return qtui::WindowOf(QApplication::widgetAt(qtui::ToQ(screenPoint)));
}

// Works only on top-level widgets. A maximized or minimized window reports its normal geometry; if
// Qt has none valid, the current geometry is used.
bool GetWindowPlacement(HWND wnd, TWindowPlacement& placement) {
  if (!qtui::IsLiveWindow(wnd) || !wnd->Widget->isWindow()) return false;
  QWidget* wd = wnd->Widget;
  bool restoredElsewhere = wd->isMaximized() || wd->isMinimized();
  placement.showCmd = wd->isMaximized() ? SW_SHOWMAXIMIZED : wd->isMinimized() ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
  QRect normal = restoredElsewhere ? wd->normalGeometry() : wd->geometry();
  if (!normal.isValid()) normal = wd->geometry();
  placement.rcNormalPosition = qtui::FromQ(normal);
  return true;
}

bool SetWindowPlacement(HWND wnd, const TWindowPlacement& placement) {
  if (!qtui::IsLiveWindow(wnd) || !wnd->Widget->isWindow()) return false;
  QWidget* wd = wnd->Widget;
  bool visible = wd->isVisible();
  // The restored bounds are set on the restored window; the state it had is put back after.
  if (wd->isMaximized() || wd->isMinimized()) wd->setWindowState(Qt::WindowNoState);
  wd->setGeometry(qtui::ToQ(placement.rcNormalPosition));
  if (placement.showCmd == SW_SHOWMAXIMIZED)
    wd->setWindowState(Qt::WindowMaximized);
  else if (placement.showCmd == SW_SHOWMINIMIZED)
    wd->setWindowState(Qt::WindowMinimized);
  // A window that was visible but became hidden while its state changed is shown again.
  if (visible && !wd->isVisible()) wd->show();
  return true;
}

// x and y are relative to the parent's client area. SWP_NOMOVE and SWP_NOSIZE fill the ignored
// fields from the current geometry, so WM_WINDOWPOSCHANGING always sees a complete position it may
// edit.
bool SetWindowPos(HWND wnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (!qtui::IsLiveWindow(wnd)) return false;
  QWidget* wd = wnd->Widget;
  QPoint origin = ParentOrigin(wnd);
  QRect cur = wd->geometry().translated(-origin);
  TWindowPos pos{wnd, insertAfter, x, y, cx, cy, flags};
  if (flags & SWP_NOMOVE) {
    pos.x = cur.x();
    pos.y = cur.y();
  }
  if (flags & SWP_NOSIZE) {
    pos.cx = cur.width();
    pos.cy = cur.height();
  }
  bool geometry = !(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE);
  if (geometry) SendMessage(wnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  // The WM_WINDOWPOSCHANGING handler may have destroyed the window, so liveness is checked again
  // before the widget is used.
  if (!qtui::IsLiveWindow(wnd)) return false;
  QRect target(pos.x, pos.y, std::max(0, pos.cx), std::max(0, pos.cy));
  target.translate(origin);
  // The possibly edited pos is turned back into widget coordinates. setGeometry runs only on a
  // real change, and that same flag decides whether WM_WINDOWPOSCHANGED is sent.
  bool changed = geometry && wd->geometry() != target;
  if (changed) wd->setGeometry(target);
  // On SWP_FRAMECHANGED the control recomputes its non-client margins, and the whole widget, frame
  // included, is marked invalid and repainted.
  if (flags & SWP_FRAMECHANGED) {
    TUiInternals::NonClientChanged(wnd->Control);
    TRect nc = TUiInternals::NonClient(wnd->Control);
    wnd->NC = QMargins(nc.Left, nc.Top, nc.Right, nc.Bottom);
    wnd->Invalid += QRegion(wd->rect());
    wd->update();
  }
  wnd->LastGeometry = wd->geometry();
  wnd->LayoutNonClient();
  // HWND_TOP and HWND_TOPMOST both just raise. HWND_NOTOPMOST changes nothing. Any other live
  // handle stacks the widget under that window's widget.
  if (!(flags & SWP_NOZORDER)) {
    if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST)
      wd->raise();
    else if (insertAfter == HWND_BOTTOM)
      wd->lower();
    else if (insertAfter != HWND_NOTOPMOST && qtui::IsLiveWindow(insertAfter))
      wd->stackUnder(insertAfter->Widget);
  }
  if (flags & SWP_SHOWWINDOW) qtui::ShowQtWindow(wnd, !(flags & SWP_NOACTIVATE));
  if (flags & SWP_HIDEWINDOW) wd->hide();
  if (changed || (flags & SWP_FRAMECHANGED))
    SendMessage(wnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  return true;
}

// repaint is ignored; the move never changes z-order or activation.
bool MoveWindow(HWND wnd, int x, int y, int width, int height, bool repaint) {
  (void)repaint;
  return SetWindowPos(wnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns whether the window was visible before. Commands not listed, such as plain show, show and
// activate.
bool ShowWindow(HWND wnd, int cmd) {
  if (!qtui::IsLiveWindow(wnd)) return false;
  QWidget* wd = wnd->Widget;
  bool was = wd->isVisible();
  switch (cmd) {
    case SW_HIDE:
      wd->hide();
      break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
    case SW_SHOWMINNOACTIVE:
      qtui::ShowQtWindow(wnd, false);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      wd->showMinimized();
      break;
    case SW_SHOWMAXIMIZED:
      wd->showMaximized();
      break;
    case SW_RESTORE:
      wd->showNormal();
      break;
    default:
      qtui::ShowQtWindow(wnd, true);
      break;
  }
  return was;
}

bool SetWindowText(HWND wnd, std::string_view text) {
  if (!qtui::IsLiveWindow(wnd)) return false;
  // Only top-level windows show a title; for child windows the call succeeds and stores nothing.
  if (wnd->TopLevel) wnd->Widget->setWindowTitle(qtui::ToQ(text));
  return true;
}

// Takes ownership of rgn: it is deleted on every path, including a dead window. A null rgn removes
// the mask.
int SetWindowRgn(HWND wnd, HRGN rgn, bool redraw) {
  if (!qtui::IsLiveWindow(wnd)) {
    DeleteObject(rgn);
    return 0;
  }
  if (rgn)
    wnd->Widget->setMask(rgn->Region);
  else
    wnd->Widget->clearMask();
  DeleteObject(rgn);
  if (redraw) wnd->Widget->update();
  return 1;
}

// ---- Painting
// -------------------------------------------------------------------------------------------------

bool InvalidateRect(HWND wnd, const TRect* r, bool erase) {
  if (!qtui::IsLiveWindow(wnd)) return false;
  QWidget* wd = wnd->Widget;
  QRect area = r ? qtui::ToQ(*r).translated(wnd->NC.left(), wnd->NC.top()) & wnd->ClientRect() : wd->rect();
  if (area.isEmpty()) return true;
  wnd->Invalid += area;
  if (erase) wnd->EraseBackground = true;
  // Windows with OwnPaint repaint just the area; others repaint the whole widget.
  if (wnd->OwnPaint)
    wd->update(area);
  else
    wd->update();
  return true;
}

// r is shifted into widget coordinates but not clipped; a null r clears the whole invalid region.
bool ValidateRect(HWND wnd, const TRect* r) {
  if (!qtui::IsLiveWindow(wnd)) return false;
  if (r)
    wnd->Invalid -= QRegion(qtui::ToQ(*r).translated(wnd->NC.left(), wnd->NC.top()));
  else
    wnd->Invalid = QRegion();
  return true;
}

bool UpdateWindow(HWND wnd) {
  if (!qtui::IsLiveWindow(wnd)) return false;
  // Repaints synchronously, and only when there is something invalid and the widget is visible.
  if (!wnd->Invalid.isEmpty() && wnd->Widget->isVisible()) wnd->Widget->repaint(wnd->Invalid);
  return true;
}

// Moves pixels already in the backing image by (dx,dy) inside the scrolled area and invalidates
// only the strip left uncovered. Example: a 100x100 area with dy = -10 keeps rows 10..99 at 0..89,
// and rows 90..99 become invalid.
bool ScrollWindow(HWND wnd, int dx, int dy, const TRect* r, const TRect* clip) {
  if (!qtui::IsLiveWindow(wnd)) return false;
  QRect client = wnd->ClientRect();
  QRect area = r ? qtui::ToQ(*r).translated(client.topLeft()) & client : client;
  if (clip) area &= qtui::ToQ(*clip).translated(client.topLeft());
  if (area.isEmpty()) return true;
  // Pixels are moved only when the backing holds a fully valid picture; with pending invalid parts
  // the whole area is invalidated and repainted instead.
  if (!wnd->Backing.isNull() && wnd->Invalid.isEmpty()) {
    // The surface's drawing is ended so its content is in Backing before Backing is copied.
    wnd->Surface.End();
    QImage chunk = wnd->Backing.copy(area);
    QPainter p(&wnd->Backing);
    p.setClipRect(area);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(area.topLeft() + QPoint(dx, dy), chunk);
    QRegion uncovered = QRegion(area) - QRegion(area.translated(dx, dy));
    wnd->Invalid += uncovered;
  } else {
    wnd->Invalid += area;
  }
  wnd->EraseBackground = true;
  wnd->Widget->update();
  return true;
}

// Works in client coordinates, with origin (0,0), to report the uncovered region through update,
// updateRect and the return value, then lets ScrollWindow do the scroll in widget coordinates.
// flags is ignored.
int ScrollWindowEx(HWND wnd, int dx, int dy, const TRect* scroll, const TRect* clip, HRGN update,
                   TRect* updateRect, UINT /*flags*/) {
  if (!qtui::IsLiveWindow(wnd)) return RGN_ERROR;
  QRect client(QPoint(0, 0), wnd->ClientRect().size());
  QRect area = scroll ? qtui::ToQ(*scroll) & client : client;
  if (clip) area &= qtui::ToQ(*clip);
  QRegion uncovered = area.isEmpty() ? QRegion() : QRegion(area) - QRegion(area.translated(dx, dy));
  if (update) update->Region = uncovered;
  if (updateRect) *updateRect = qtui::FromQ(uncovered.boundingRect());
  ScrollWindow(wnd, dx, dy, scroll, clip);
  if (uncovered.isEmpty()) return NULLREGION;
  return uncovered.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// A DC over the whole widget, frame included, with no viewport offset or client clip. Returns null
// for windows without OwnPaint.
HDC GetWindowDC(HWND wnd) {
  if (!qtui::IsLiveWindow(wnd) || !wnd->OwnPaint) return nullptr;
  HDC dc = CreateSurfaceDC(&wnd->Surface);
  dc->Window = wnd;
  dc->InPaint = wnd->InPaint;
  return dc;
}

// A null wnd gives a DC over one shared 1x1 white image, made once. For a window, the origin is
// moved to the client area's top-left and drawing is clipped to the client area.
HDC GetDC(HWND wnd) {
  if (!wnd) {
    static QImage* screenImage = [] {
      qtui::EnsureApplication();
      auto* img = new QImage(1, 1, kImageFormat);
      img->fill(Qt::white);
      return img;
    }();
    return CreateImageDC(screenImage);
  }
  if (!qtui::IsLiveWindow(wnd) || !wnd->OwnPaint) return nullptr;
  HDC dc = CreateSurfaceDC(&wnd->Surface);
  dc->Window = wnd;
  dc->InPaint = wnd->InPaint;
  dc->S.ViewportOrg = QPoint(wnd->NC.left(), wnd->NC.top());
  dc->SystemClip = QRegion(wnd->ClientRect());
  if (wnd->Backing.size() != wnd->Widget->size() && !wnd->Widget->size().isEmpty()) {
    // Drawing before the first paint: make the backing image now; the paint still paints it all.
    wnd->Backing = QImage(wnd->Widget->size(), kImageFormat);
    wnd->Backing.fill(Qt::white);
    wnd->Invalid = QRegion(wnd->Widget->rect());
  }
  return dc;
}

// wnd is not used; the DC is deleted, and the result is 1 for any non-null DC.
int ReleaseDC(HWND wnd, HDC dc) {
  (void)wnd;
  if (!dc) return 0;
  DeleteDC(dc);
  return 1;
}

// ---- Scroll bars
// ---------------------------------------------------------------------------------------------

namespace {

// frame is true when a bar appeared or vanished. Then the non-client area is recomputed through
// SWP_FRAMECHANGED, and the control gets WM_SIZE with the new client size. Otherwise only the bar
// layout is redone.
void ScrollBarsChanged(HWND wnd, bool frame) {
  if (frame) {
    SetWindowPos(wnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // The client area changed size.
    TRect r;
    GetClientRect(wnd, r);
    SendMessage(wnd, WM_SIZE, SIZE_RESTORED, MakeLParam(r.Width(), r.Height()));
  } else {
    wnd->LayoutNonClient();
  }
}

}  // namespace

// Only fields named in fMask change; Pos is clamped on every call. Example: Min 0, Max 99, Page 10
// gives maxPos 90, so Pos 95 becomes 90. With Page 100 nothing needs scrolling, and the bar hides
// unless SIF_DISABLENOSCROLL is set.
int SetScrollInfo(HWND wnd, int bar, const TScrollInfo& info, bool redraw) {
  (void)redraw;
  if (!qtui::IsLiveWindow(wnd) || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  TScrollBarState& s = wnd->Scroll[bar];
  if (info.fMask & SIF_RANGE) {
    s.Min = info.nMin;
    s.Max = info.nMax;
  }
  if (info.fMask & SIF_PAGE) s.Page = info.nPage;
  int page = static_cast<int>(s.Page);
  int maxPos = page > 0 ? std::max(s.Min, s.Max - page + 1) : s.Max;
  if (info.fMask & SIF_POS) s.Pos = info.nPos;
  s.Pos = std::clamp(s.Pos, s.Min, std::max(s.Min, maxPos));
  // A bar whose range needs no scrolling disappears unless asked to stay disabled.
  bool needed = s.Max > s.Min && (page == 0 || page <= s.Max - s.Min);
  bool visible = needed || (info.fMask & SIF_DISABLENOSCROLL) != 0;
  // Visibility is reconsidered only when range or page is given. The early return is there because
  // the frame path already redoes the layout through SetWindowPos.
  if (info.fMask & (SIF_RANGE | SIF_PAGE)) {
    if (visible != s.Visible) {
      s.Visible = visible;
      ScrollBarsChanged(wnd, true);
      return s.Pos;
    }
  }
  ScrollBarsChanged(wnd, false);
  return s.Pos;
}

// Fills only the fields named in fMask and leaves the rest of info untouched.
bool GetScrollInfo(HWND wnd, int bar, TScrollInfo& info) {
  if (!qtui::IsLiveWindow(wnd) || (bar != SB_HORZ && bar != SB_VERT)) return false;
  const TScrollBarState& s = wnd->Scroll[bar];
  if (info.fMask & SIF_RANGE) {
    info.nMin = s.Min;
    info.nMax = s.Max;
  }
  if (info.fMask & SIF_PAGE) info.nPage = s.Page;
  if (info.fMask & SIF_POS) info.nPos = s.Pos;
  if (info.fMask & SIF_TRACKPOS) info.nTrackPos = s.TrackPos;
  return true;
}

// Returns the position before the call, not the clamped new one.
int SetScrollPos(HWND wnd, int bar, int pos, bool redraw) {
  if (!qtui::IsLiveWindow(wnd) || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  int old = wnd->Scroll[bar].Pos;
  TScrollInfo info;
  info.fMask = SIF_POS;
  info.nPos = pos;
  SetScrollInfo(wnd, bar, info, redraw);
  return old;
}

int GetScrollPos(HWND wnd, int bar) {
  if (!qtui::IsLiveWindow(wnd) || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  return wnd->Scroll[bar].Pos;
}

// Sends only the range; Pos is clamped to the new range as a side effect.
bool SetScrollRange(HWND wnd, int bar, int minPos, int maxPos, bool redraw) {
  TScrollInfo info;
  info.fMask = SIF_RANGE;
  info.nMin = minPos;
  info.nMax = maxPos;
  return SetScrollInfo(wnd, bar, info, redraw) >= 0;
}

// SB_BOTH covers both bars. The frame is recomputed only when some bar's visibility really
// changed.
bool ShowScrollBar(HWND wnd, int bar, bool show) {
  if (!qtui::IsLiveWindow(wnd)) return false;
  bool changed = false;
  for (int b : {SB_HORZ, SB_VERT}) {
    if (bar != b && bar != SB_BOTH) continue;
    if (wnd->Scroll[b].Visible != show) {
      wnd->Scroll[b].Visible = show;
      changed = true;
    }
  }
  if (changed) ScrollBarsChanged(wnd, true);
  return true;
}

// Any value other than ESB_DISABLE_BOTH enables the bar; single-arrow states are not kept apart.
bool EnableScrollBar(HWND wnd, int bar, UINT arrows) {
  if (!qtui::IsLiveWindow(wnd)) return false;
  for (int b : {SB_HORZ, SB_VERT})
    if (bar == b || bar == SB_BOTH) wnd->Scroll[b].Enabled = arrows != ESB_DISABLE_BOTH;
  wnd->LayoutNonClient();
  return true;
}

// ---- Cursors
// ---------------------------------------------------------------------------------------------------

HCURSOR LoadCursor(void* instance, int id) {
  (void)instance;
  // The map is allocated and never freed, and std::map nodes do not move, so each returned handle
  // stays valid for the whole run.
  static auto& cursors = *new std::map<int, HCURSOR__>;
  TCursor c = crArrow;
  // instance is ignored, and unknown ids give the arrow cursor.
  switch (id) {
    case IDC_IBEAM:
      c = crIBeam;
      break;
    case IDC_WAIT:
      c = crHourGlass;
      break;
    case IDC_CROSS:
      c = crCross;
      break;
    case IDC_UPARROW:
      c = crUpArrow;
      break;
    case IDC_SIZENWSE:
      c = crSizeNWSE;
      break;
    case IDC_SIZENESW:
      c = crSizeNESW;
      break;
    case IDC_SIZEWE:
      c = crSizeWE;
      break;
    case IDC_SIZENS:
      c = crSizeNS;
      break;
    case IDC_SIZEALL:
      c = crSizeAll;
      break;
    case IDC_NO:
      c = crNo;
      break;
    case IDC_HAND:
      c = crHandPoint;
      break;
    case IDC_APPSTARTING:
      c = crAppStart;
      break;
    case IDC_HELP:
      c = crHelp;
      break;
  }
  qtui::EnsureApplication();
  // One entry per id, reused by later calls with the same id, with its QCursor refreshed each
  // time.
  auto& entry = cursors[id];
  entry.Cursor = qtui::CursorOf(c);
  return &entry;
}

// Returns a new handle owned by the caller, to be freed with DestroyCursor. An empty or null
// bitmap gives null.
HCURSOR CreateBitmapCursor(TBitmap* image, int hotX, int hotY) {
  if (!image || image->Empty()) return nullptr;
  qtui::EnsureApplication();
  QImage img = qtui::BitmapImage(image).convertToFormat(QImage::Format_ARGB32);
  if (image->Transparent()) {
    // Pixels are compared with alpha forced opaque, so a pixel matches the transparent colour
    // whatever its alpha, and is then made fully transparent.
    QRgb key = qtui::ToQColor(image->TransparentColor()).rgb() | 0xFF000000u;
    for (int y = 0; y < img.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x)
        if ((line[x] | 0xFF000000u) == key) line[x] = 0;
    }
  }
  auto* c = new HCURSOR__;
  c->Cursor = QCursor(QPixmap::fromImage(img), hotX, hotY);
  return c;
}

// Applies to the SetCursorTarget window when it is live, else to the window under the mouse. The
// result is always null; the previous cursor is not tracked.
HCURSOR SetCursor(HCURSOR cursor) {
  if (!cursor) return nullptr;
  HWND target = gSetCursorTarget;
  if (!qtui::IsLiveWindow(target)) {
    TPoint p;
    GetCursorPos(p);
    target = WindowFromPoint(p);
  }
  if (target) qtui::ApplyCursor(target, cursor->Cursor);
  return nullptr;
}

// Returns whether a handle was given.
bool DestroyCursor(HCURSOR cursor) {
  delete cursor;
  return cursor != nullptr;
}

void qtui::SetCursorTarget(HWND wnd) { gSetCursorTarget = wnd; }

// ---- Monitors and metrics
// -------------------------------------------------------------------------------------

namespace {

// One handle per QScreen, kept in a never-freed map so its address stays stable; a null screen
// gives null.
HMONITOR MonitorOf(QScreen* screen) {
  static auto& monitors = *new std::map<QScreen*, HMONITOR__>;
  if (!screen) return nullptr;
  auto& m = monitors[screen];
  m.Screen = screen;
  return &m;
}

// Picks the screen with the largest overlap with r; on equal areas the earlier screen wins. With
// no overlap, flags choose null, the primary screen, or the nearest screen.
QScreen* NearestScreen(const QRect& r, DWORD flags) {
  qtui::EnsureApplication();
  QScreen* best = nullptr;
  long long bestArea = 0;
  for (QScreen* s : QGuiApplication::screens()) {
    QRect i = s->geometry() & r;
    long long area = static_cast<long long>(i.width()) * i.height();
    if (!i.isEmpty() && area > bestArea) {
      best = s;
      bestArea = area;
    }
  }
  if (best) return best;
  if (flags == MONITOR_DEFAULTTONULL) return nullptr;
  if (flags == MONITOR_DEFAULTTOPRIMARY) return QGuiApplication::primaryScreen();
  // Nearest by distance between the rectangle's centre and each screen.
  QPoint c = r.center();
  long long bestDistance = -1;
  for (QScreen* s : QGuiApplication::screens()) {
    QRect g = s->geometry();
    // Distance from the centre to the screen's edges, 0 inside. Example: centre x = -50 against a
    // screen whose left is 0 gives dx 50. Squared distances are compared in long long so large
    // coordinates do not overflow.
    int dx = c.x() < g.left() ? g.left() - c.x() : c.x() > g.right() ? c.x() - g.right() : 0;
    int dy = c.y() < g.top() ? g.top() - c.y() : c.y() > g.bottom() ? c.y() - g.bottom() : 0;
    long long d = static_cast<long long>(dx) * dx + static_cast<long long>(dy) * dy;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = s;
    }
  }
  return best ? best : QGuiApplication::primaryScreen();
}

}  // namespace

HMONITOR MonitorFromRect(const TRect& r, DWORD flags) {
  return MonitorOf(NearestScreen(qtui::ToQ(r).normalized(), flags));
}

HMONITOR MonitorFromPoint(TPoint p, DWORD flags) {
  // A point is treated as a 1x1 rectangle so the overlap search can be reused.
  return MonitorOf(NearestScreen(QRect(p.X, p.Y, 1, 1), flags));
}

// For a dead window, MONITOR_DEFAULTTONULL gives null; other flags resolve from the point (0,0).
HMONITOR MonitorFromWindow(HWND wnd, DWORD flags) {
  TRect r;
  if (!GetWindowRect(wnd, r))
    return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorFromPoint({0, 0}, flags);
  return MonitorFromRect(r, flags);
}

// rcWork is the screen's available geometry, which leaves out areas Qt reports as reserved, such
// as task bars.
bool GetMonitorInfo(HMONITOR monitor, TMonitorInfo& info) {
  if (!monitor || !monitor->Screen) return false;
  info.rcMonitor = qtui::FromQ(monitor->Screen->geometry());
  info.rcWork = qtui::FromQ(monitor->Screen->availableGeometry());
  info.dwFlags = monitor->Screen == QGuiApplication::primaryScreen() ? DWORD(MONITORINFOF_PRIMARY) : DWORD(0);
  return true;
}

// Only SPI_GETWORKAREA is answered, from the primary screen; every other action returns false and
// writes nothing.
bool SystemParametersInfo(UINT action, UINT uiParam, void* param, UINT winIni) {
  (void)uiParam;
  (void)winIni;
  if (action == SPI_GETWORKAREA && param) {
    qtui::EnsureApplication();
    *static_cast<TRect*>(param) = qtui::FromQ(QGuiApplication::primaryScreen()->availableGeometry());
    return true;
  }
  return false;
}

// Screen sizes come from the primary screen, with FULLSCREEN equal to the full screen size here.
// The other metrics are fixed numbers that do not follow the style or DPI, and unknown indexes
// give 0.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CYFULLSCREEN: {
      qtui::EnsureApplication();
      QRect g = QGuiApplication::primaryScreen()->geometry();
      return index == SM_CXSCREEN || index == SM_CXFULLSCREEN ? g.width() : g.height();
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CYCAPTION:
    case SM_CYMENU:
      return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
      return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXMIN:
      return 112;
    case SM_CYMIN:
      return 27;
    case SM_SWAPBUTTON:
      return 0;
    case SM_CMONITORS:
      qtui::EnsureApplication();
      return static_cast<int>(QGuiApplication::screens().size());
  }
  return 0;
}

// Always reports success; the sound itself is left to DoBeep.
bool MessageBeep(UINT type) {
  qtui::DoBeep(type);
  return true;
}

bool HideCaret(HWND wnd) { return qtui::ChangeCaret(wnd, false); }
bool ShowCaret(HWND wnd) { return qtui::ChangeCaret(wnd, true); }
