#include "framework/ui/UiThread.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <qguiapplication_platform.h>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QRegularExpression>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <exception>
#include <mutex>

#include "framework/base/Text.h"
#include "framework/ui/Forms.h"
#include "framework/ui/QtBackend.h"

namespace {

TRect ScreenRect(const QWidget* w) {
  const QPoint at = w->mapToGlobal(QPoint(0, 0));
  return Rect(at.x(), at.y(), at.x() + w->width(), at.y() + w->height());
}

bool IsPopup(const QWidget* w) {
  const Qt::WindowType type = w->windowType();
  return type == Qt::Popup || type == Qt::ToolTip;
}

// Shown top-level windows in the platform's order.
QList<QWidget*> ShownTopLevels() {
  QList<QWidget*> shown;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowHandle()) shown << w;
  return shown;
}

QString WithoutAccessKey(QString text) {
  text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  return text;
}

bool KindMatches(QWidget* w, const QString& kind) {
  if (kind == QLatin1String("button")) return qobject_cast<QAbstractButton*>(w) != nullptr;
  if (kind == QLatin1String("label")) return qobject_cast<QLabel*>(w) != nullptr;
  if (kind == QLatin1String("edit")) return qobject_cast<QLineEdit*>(w) != nullptr;
  if (kind == QLatin1String("combo")) return qobject_cast<QComboBox*>(w) != nullptr;
  return true;
}

QString ReadableText(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return WithoutAccessKey(b->text());
  if (auto* l = qobject_cast<QLabel*>(w)) return WithoutAccessKey(l->text());
  return QString();
}

std::atomic<long> gProbesSeen{0};
long gProbePending = 0;  // the newest probe taken in but not yet counted
int gProbeTurns = 0;     // the event loop's turns since it came
std::mutex gProbeAnswerLock;
TProbeAnswer gProbeAnswer;  // under gProbeAnswerLock

// The modal windows and pop-ups showing now.
int ModalWindowsShown() {
  int shown = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && (w->isModal() || IsPopup(w))) ++shown;
  return shown;
}

// Takes the probe messages out of the program's X events before anything else sees them; every
// other event goes on as it came.
class TProbeFilter final : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->format != 32 || static_cast<long>(client->data.data32[0]) != kInputProbeMagic) return false;
    gProbePending = std::max(gProbePending, static_cast<long>(client->data.data32[1]));
    gProbeTurns = 0;
    return true;
  }
};

// A probe counts once an event loop of the program's own (the main one, a modal dialog's) has
// come round to wait twice since it came: the first time it has read the events the probe came
// with, the second it has handed them to the windows as well. A handler that lets the loop turn
// in the middle of its work (a long export showing its progress) never waits, so a probe that
// arrives then counts only once that work is done. A handler that waits in a nested loop does
// wait: the answer tells how deep the loop that counted it runs, and what modal windows show.
void ProbeLoopAboutToWait() {
  if (gProbePending <= gProbesSeen.load() || ++gProbeTurns < 2) return;
  {
    const std::lock_guard<std::mutex> hold(gProbeAnswerLock);
    gProbeAnswer = {gProbePending, RunningEventLoops(), ModalWindowsShown()};
  }
  gProbesSeen.store(gProbePending);
}

}  // namespace

unsigned long InputProbeWindow() {
  qtui::EnsureApplication();
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return 0;
  static TProbeFilter* filter = nullptr;
  static QWindow* window = nullptr;
  if (!filter) {
    filter = new TProbeFilter;
    QCoreApplication::instance()->installNativeEventFilter(filter);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     QCoreApplication::instance(), &ProbeLoopAboutToWait, Qt::DirectConnection);
  }
  if (!window) {
    // Never shown: the window manager never sees it, and no list of the shown windows holds it.
    window = new QWindow;
    window->create();
  }
  return static_cast<unsigned long>(window->winId());
}

long InputProbesSeen() { return gProbesSeen.load(); }

TProbeAnswer LastInputProbe() {
  const std::lock_guard<std::mutex> hold(gProbeAnswerLock);
  return gProbeAnswer;
}

int RunningEventLoops() {
  QThread* thread = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
  return thread ? thread->loopLevel() : 0;
}

AnsiString KeyboardFocusDescription() {
  if (!qGuiApp) return "nothing";
  QWindow* window = QGuiApplication::focusWindow();
  if (!window) return "nothing";
  QString text = QStringLiteral("\"%1\"").arg(window->title());
  AnsiString out = qtui::FromQ(text);
  if (QWidget* w = QApplication::focusWidget()) {
    HWND__* h = qtui::WindowOf(w);
    out += " / ";
    if (h && h->Control && h->Widget == w)
      out += h->Control->Name();
    else
      out += qtui::FromQ(QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName()));
  }
  return out;
}

bool IsProgramsXWindow(unsigned long window) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  const unsigned long own = InputProbeWindow();
  if (!c || !window || !own) return false;
  const unsigned long mask = xcb_get_setup(c)->resource_id_mask;
  return (window & ~mask) == (own & ~mask);
}

bool ProgramHasKeyboard() { return qGuiApp && QGuiApplication::focusWindow() != nullptr; }

bool KeyboardWindowIs(unsigned long window) {
  QWindow* focus = qGuiApp ? QGuiApplication::focusWindow() : nullptr;
  if (!focus || !window || !focus->isVisible()) return false;
  // While a modal window shows, the keys are its own: the window it blocks keeps the keyboard
  // until the window manager hands it on, in the manager's own time, and drops every key.
  if (QWidget* modal = QApplication::activeModalWidget();
      modal && focus->type() != Qt::Popup && focus != modal->windowHandle())
    return false;
  if (static_cast<unsigned long>(focus->winId()) == window) return true;
  // A pop-up (a menu, a drop-down list) takes the keys through its grab while the server keeps
  // the keyboard on the window beneath it.
  if (focus->type() != Qt::Popup) return false;
  for (QWindow* w : QGuiApplication::topLevelWindows())
    if (w->isVisible() && static_cast<unsigned long>(w->winId()) == window) return true;
  return false;
}

void SyncWithWindowSystem() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  // A round trip: the reply comes once the server has carried out every request before it.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void RunOnUiThread(const std::function<void()>& f) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) {
    f();
    return;
  }
  std::exception_ptr error;
  QMetaObject::invokeMethod(
      app,
      [&] {
        try {
          f();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (error) std::rethrow_exception(error);
}

void RunMessageLoopUntil(const std::function<bool()>& done, int pollMs) {
  qtui::EnsureApplication();
  if (done()) return;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(pollMs);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start();
  loop.exec();
}

bool CloseModalWindow() {
  // An open menu (or a platform combo box's list) goes first: it holds the input while it shows.
  if (QWidget* popup = QApplication::activePopupWidget()) {
    popup->close();
    return true;
  }
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal) return false;
  HWND__* w = qtui::WindowOf(modal);
  if (auto* form = w ? dynamic_cast<TCustomForm*>(w->Control) : nullptr; form && form->FormState().Contains(fsModal))
    form->SetModalResult(mrCancel);
  else if (auto* dialog = qobject_cast<QDialog*>(modal))
    dialog->reject();
  else
    modal->close();
  return true;
}

std::vector<TShownWindow> ShownWindows() {
  std::vector<TShownWindow> out;
  QWidget* modal = QApplication::activeModalWidget();
  for (QWidget* w : ShownTopLevels()) {
    TShownWindow s;
    s.Caption = qtui::FromQ(w->windowTitle());
    QStringList lines;
    for (QLabel* l : w->findChildren<QLabel*>())
      if (l->isVisible() && !l->text().isEmpty()) lines << l->text();
    s.Text = qtui::FromQ(lines.join('\n'));
    s.Bounds = ScreenRect(w);
    s.Modal = w == modal || w->isModal();
    s.Innermost = w == modal;
    s.Active = w->isActiveWindow();
    s.Popup = IsPopup(w);
    out.push_back(s);
  }
  return out;
}

TRect FindShownControl(const AnsiString& windowCaption, const AnsiString& kind, const AnsiString& textOrName) {
  const QString caption = qtui::ToQ(windowCaption), k = qtui::ToQ(kind), wanted = qtui::ToQ(textOrName);
  if (k == QLatin1String("menu")) {
    // A menu bar's title or an open menu's item, by its text.
    for (QWidget* top : ShownTopLevels()) {
      QList<QWidget*> holders{top};
      holders += top->findChildren<QWidget*>();
      for (QWidget* w : holders) {
        if (!w->isVisible()) continue;
        auto* bar = qobject_cast<QMenuBar*>(w);
        auto* menu = qobject_cast<QMenu*>(w);
        if (!bar && !menu) continue;
        for (QAction* a : w->actions()) {
          // An item's text is its caption, then its short cut after a tab.
          if (!a->isVisible() ||
              WithoutAccessKey(a->text().section(QLatin1Char('\t'), 0, 0)) != WithoutAccessKey(wanted))
            continue;
          const QRect r = bar ? bar->actionGeometry(a) : menu->actionGeometry(a);
          const QPoint at = w->mapToGlobal(r.topLeft());
          return Rect(at.x(), at.y(), at.x() + r.width(), at.y() + r.height());
        }
      }
    }
    return TRect{};
  }
  for (QWidget* top : ShownTopLevels()) {
    if (!caption.isEmpty() && !top->windowTitle().contains(caption)) continue;
    for (QWidget* w : top->findChildren<QWidget*>()) {
      if (!w->isVisible() || !KindMatches(w, k)) continue;
      if (w->objectName() == wanted || (!wanted.isEmpty() && ReadableText(w) == WithoutAccessKey(wanted)))
        return ScreenRect(w);
    }
  }
  return TRect{};
}

std::vector<AnsiString> ShownListItems(const AnsiString& windowCaption) {
  std::vector<AnsiString> items;
  const QString caption = qtui::ToQ(windowCaption);
  for (QWidget* top : ShownTopLevels()) {
    if (!caption.isEmpty() && !top->windowTitle().contains(caption)) continue;
    for (QAbstractItemView* view : top->findChildren<QAbstractItemView*>()) {
      if (!view->isVisible() || !view->model()) continue;
      const QAbstractItemModel* model = view->model();
      for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        items.push_back(qtui::FromQ(model->index(row, 0, view->rootIndex()).data().toString()));
    }
  }
  return items;
}

AnsiString FocusedInputText() {
  QWidget* w = QApplication::focusWidget();
  // A list a box drops (the names a file dialog's name box offers, a combo box's items) may hold
  // the keyboard while it shows; the text is still the box's, the window's own focus.
  if (QApplication::activePopupWidget()) {
    QWidget* window = QApplication::activeModalWidget();
    if (!window) window = QApplication::activeWindow();
    if (window && window->focusWidget()) w = window->focusWidget();
  }
  if (auto* e = qobject_cast<QLineEdit*>(w)) return qtui::FromQ(e->text());
  if (auto* c = qobject_cast<QComboBox*>(w)) return qtui::FromQ(c->currentText());
  if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) return qtui::FromQ(s->text());
  return AnsiString();
}

AnsiString LitMenuItem() {
  const auto caption = [](QAction* a) {
    return qtui::FromQ(WithoutAccessKey(a->text().section(QLatin1Char('\t'), 0, 0)));
  };
  if (QWidget* popup = QApplication::activePopupWidget()) {
    auto* menu = qobject_cast<QMenu*>(popup);
    QAction* lit = menu ? menu->activeAction() : nullptr;
    return lit ? caption(lit) : AnsiString();
  }
  // No menu open: a menu bar's title lit by the keys.
  for (QWidget* top : ShownTopLevels())
    for (QMenuBar* bar : top->findChildren<QMenuBar*>())
      if (auto* lit = qobject_cast<QAction*>(bar->property("keyboardLit").value<QObject*>()); lit && bar->isVisible())
        return caption(lit);
  return AnsiString();
}

bool SaveScreenToPng(const AnsiString& fileName) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || QGuiApplication::platformName() == QLatin1String("offscreen")) return false;
  QPixmap shot = screen->grabWindow(0);
  if (shot.isNull()) return false;
  {
    QPainter p(&shot);
    // Plain windows first, then the modal and active ones, drop-downs last: the order they
    // stack in.
    QList<QWidget*> order = ShownTopLevels();
    std::stable_sort(order.begin(), order.end(), [](QWidget* a, QWidget* b) {
      auto rank = [](QWidget* w) { return IsPopup(w) ? 3 : w->isModal() ? 2 : w->isActiveWindow() ? 1 : 0; };
      return rank(a) < rank(b);
    });
    for (QWidget* w : order) {
      QPixmap own = screen->grabWindow(w->winId());
      if (!own.isNull()) p.drawPixmap(w->mapToGlobal(QPoint(0, 0)), own);
    }
  }
  return shot.save(QString::fromStdString(AnsiToUtf8(fileName)), "PNG");
}
