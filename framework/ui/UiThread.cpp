#include "framework/ui/UiThread.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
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
#include <algorithm>
#include <exception>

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

}  // namespace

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

AnsiString FocusedInputText() {
  QWidget* w = QApplication::focusWidget();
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
