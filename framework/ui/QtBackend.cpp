// Windows over Qt widgets: the application object, event translation into messages, painting
// through backing images, keyboard state, capture and the native widgets' default handling.
#include "framework/ui/QtBackend.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/UiServices.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QEventLoop>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScrollBar>
#include <QLibraryInfo>
#include <QLocale>
#include <QSet>
#include <QTranslator>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTimerEvent>
#include <QMetaObject>
#include <QPointer>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <unordered_set>
#include <utility>

#include "framework/ui/Forms.h"
#include "framework/ui/WinApi.h"

namespace {

std::unordered_set<HWND>& LiveWindows() {
  static std::unordered_set<HWND> live;
  return live;
}

std::vector<TSurface*>& TouchedSurfaces() {
  static std::vector<TSurface*> touched;
  return touched;
}

Qt::KeyboardModifiers gModifiers;
Qt::MouseButtons gButtons;
HWND gLastKilledFocus = nullptr;
int gEventDepth = 0;

// While a Qt event is turned into messages for a native widget, the messages that reach the
// control's default handling are noted here, so that the widget's own handling runs once for
// the event (with the character as the control may have changed it).
struct TNativeDefaults {
  HWND__* Window = nullptr;
  bool Default = false;     // pass the event to the widget
  bool KeyDefault = false;  // WM_KEYDOWN/WM_KEYUP reached the default handler
  bool CharsSeen = false;
  QString Text;  // characters that reached the default handler
};
TNativeDefaults* gDefaults = nullptr;

// While a native widget's paint event is turned into WM_PAINT for its control: the widget's own
// painting, run when the control's painting reaches the default handling (TWinControl's
// PaintWindow), and the surface the control draws on, whose painter must give way to it.
struct TNativePaint {
  HWND__* Window = nullptr;
  std::function<void()> Paint;
  TSurface* Surface = nullptr;
  bool Done = false;
};
TNativePaint* gNativePaint = nullptr;

// Paints a native window's widget (or its scroll area's viewport, target) through the control:
// WM_PAINT with a context on target in the control's client coordinates.
void NativePaint(HWND__* w, QWidget* target, QPaintEvent* e, std::function<void()> paint) {
  TSurface surface;
  surface.Device = target;
  HDC dc = CreateSurfaceDC(&surface);
  dc->InPaint = true;
  dc->Window = w;
  dc->SystemClip = e->region();
  QPoint origin = target == w->Widget ? QPoint(0, 0) : target->mapTo(w->Widget, QPoint(0, 0));
  dc->S.ViewportOrg = QPoint(w->NC.left(), w->NC.top()) - origin;
  TNativePaint np{w, std::move(paint), &surface, false};
  TNativePaint* saved = gNativePaint;
  gNativePaint = &np;
  qtui::Deliver(w->Control, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  gNativePaint = saved;
  DeleteDC(dc);
  surface.End();
}

// Routes the paint events of a native scroll area's viewport (where a text editor paints its
// text) through the control, as the window's own paint events are.
class TViewportPaintFilter : public QObject {
 public:
  explicit TViewportPaintFilter(HWND__* w) : FWindow(w) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::Paint || FInside || !qtui::IsLiveWindow(FWindow) || !FWindow->Control)
      return QObject::eventFilter(watched, e);
    auto* viewport = static_cast<QWidget*>(watched);
    FInside = true;
    NativePaint(FWindow, viewport, static_cast<QPaintEvent*>(e),
                [viewport, e] { QCoreApplication::sendEvent(viewport, e); });
    FInside = false;
    return true;
  }

 private:
  HWND__* FWindow;
  bool FInside = false;
};

// The style a native edit gets while its caret is hidden: the text cursor has no width.
class TNoCaretStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_TextCursorWidth) return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

class TAppFilter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* e) override;
};

bool IsMouseEvent(QEvent::Type t) {
  return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
         t == QEvent::MouseButtonDblClick || t == QEvent::MouseMove;
}

void SetupApplication() {
  static bool done = false;
  if (done) return;
  done = true;
  QApplication::setQuitOnLastWindowClosed(false);
  // Qt's own dialogs keep their state (the folder a file dialog visited last, among others) in
  // the user's settings that every Qt program shares; the program keeps its own apart, so that a
  // folder another program visited (a slow or dead network folder) is never listed here.
  const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      QStringLiteral("/benefit-registers");
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, own);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, own);
  // The platform's own dialogs (open, save, print, page set-up) speak Russian, as the rest of
  // the program does: Qt's translations of its own texts, where the system has them.
  auto* translator = new QTranslator(qApp);
  if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
  else
    delete translator;
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);
  qApp->installEventFilter(new TAppFilter);
  // A click outside the program takes the activation away: open drop-downs close.
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp, [](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) qtui::ApplicationDeactivated();
  });
  if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] {
      static bool inIdle = false;
      if (inIdle || gEventDepth > 0) return;
      inIdle = true;
      qtui::Guarded([] { Application->Idle(); });
      inIdle = false;
    });
  }
}

int gArgc = 1;
char gArg0[] = "benefit-registers";
char* gArgv[] = {gArg0, nullptr};
QApplication* gOwnApplication = nullptr;

}  // namespace

void DestroyOwnQtApplication() {
  delete gOwnApplication;
  gOwnApplication = nullptr;
}

namespace qtui {

QString ToQ(std::string_view ansi) {
  QString s;
  s.reserve(static_cast<int>(ansi.size()));
  for (unsigned char c : ansi) {
    char32_t cp = c < 0x80 ? c : cp1251::kHighHalf[c - 0x80];
    if (cp == 0) cp = 0xFFFD;
    s.append(QChar(static_cast<char16_t>(cp)));
  }
  return s;
}

AnsiString FromQ(const QString& text) {
  AnsiString out;
  out.reserve(text.size());
  for (QChar ch : text) {
    int b = cp1251::FromCodePoint(ch.unicode());
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

QColor ToQColor(TColor color) {
  TColor c = ColorToRGB(color);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor FromQRgb(QRgb rgb) { return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb)); }

void EnsureApplication() {
  // Made once and kept: at exit the platform's own globals go first, so it is only destroyed
  // by an explicit DoneApplication while everything is still alive.
  if (!QCoreApplication::instance()) gOwnApplication = new QApplication(gArgc, gArgv);
  SetupApplication();
  InstallUiServices();
}

void RunModalLoop(QEventLoop& loop) {
  struct TOutermost {
    int Saved = gEventDepth;
    TOutermost() { gEventDepth = 0; }
    ~TOutermost() { gEventDepth = Saved; }
  } outermost;
  loop.exec();
}

bool GuardedRun(const std::function<void()>& f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    try {
      Application->HandleException(e);
    } catch (...) {
      // The exception handler itself failed; nothing is left to report to.
    }
  } catch (...) {
    try {
      Application->HandleException(Exception("Unknown exception"));
    } catch (...) {
      // As above.
    }
  }
  return false;
}

void Guarded(const std::function<void()>& f) { GuardedRun(f); }

void Deliver(TControl* control, TMessage& message) {
  if (!control) return;
  GuardedRun([&] { TUiInternals::MainWndProc(control, message); });
}

LRESULT Deliver(TControl* control, Cardinal msg, WPARAM wParam, LPARAM lParam) {
  TMessage m{msg, wParam, lParam, 0};
  Deliver(control, m);
  return m.Result;
}

void SetKeyboardState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  gModifiers = modifiers;
  gButtons = buttons;
}

Qt::KeyboardModifiers CurrentModifiers() { return gModifiers; }
Qt::MouseButtons CurrentButtons() { return gButtons; }

bool IsLiveWindow(HWND wnd) { return wnd && LiveWindows().count(wnd) != 0; }

HWND__* WindowOf(QWidget* widget) {
  while (widget) {
    auto* candidate = dynamic_cast<HWND__*>(widget);
    if (candidate && IsLiveWindow(candidate)) return candidate;
    widget = widget->parentWidget();
  }
  return nullptr;
}

void RegisterTouchedSurface(TSurface* surface) {
  auto& list = TouchedSurfaces();
  if (std::find(list.begin(), list.end(), surface) == list.end()) list.push_back(surface);
  if (gEventDepth == 0 && QCoreApplication::instance()) {
    // Drawing outside any event (code run from a test or from start-up): reach the screen at
    // the next turn of the event loop.
    static bool posted = false;
    if (!posted) {
      posted = true;
      QMetaObject::invokeMethod(
          qApp,
          [] {
            posted = false;
            FlushSurfaces();
          },
          Qt::QueuedConnection);
    }
  }
}

void ForgetSurface(TSurface* surface) {
  auto& list = TouchedSurfaces();
  list.erase(std::remove(list.begin(), list.end(), surface), list.end());
}

void FlushSurfaces() {
  ReleaseControlCanvases();
  auto list = std::move(TouchedSurfaces());
  TouchedSurfaces().clear();
  for (TSurface* s : list) {
    s->End();
    if (s->Touched) s->Touched();
  }
}

QCursor CursorOf(TCursor cursor) {
  switch (cursor) {
    case crNone:
      return QCursor(Qt::BlankCursor);
    case crCross:
      return QCursor(Qt::CrossCursor);
    case crIBeam:
      return QCursor(Qt::IBeamCursor);
    case crSizeNESW:
      return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS:
      return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE:
      return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE:
      return QCursor(Qt::SizeHorCursor);
    case crUpArrow:
      return QCursor(Qt::UpArrowCursor);
    case crHourGlass:
    case crSQLWait:
      return QCursor(Qt::WaitCursor);
    case crDrag:
    case crMultiDrag:
      return QCursor(Qt::DragCopyCursor);
    case crNoDrop:
    case crNo:
      return QCursor(Qt::ForbiddenCursor);
    case crHSplit:
      return QCursor(Qt::SplitHCursor);
    case crVSplit:
      return QCursor(Qt::SplitVCursor);
    case crAppStart:
      return QCursor(Qt::BusyCursor);
    case crHelp:
      return QCursor(Qt::WhatsThisCursor);
    case crHandPoint:
      return QCursor(Qt::PointingHandCursor);
    case crSizeAll:
      return QCursor(Qt::SizeAllCursor);
    default:
      return QCursor(Qt::ArrowCursor);
  }
}

void ApplyCursor(HWND wnd, const QCursor& cursor) {
  if (!IsLiveWindow(wnd)) return;
  if (wnd->Widget->cursor().shape() != cursor.shape() || cursor.shape() == Qt::BitmapCursor)
    wnd->Widget->setCursor(cursor);
}

}  // namespace qtui

// ---- Windows ---------------------------------------------------------------------------------------------

HWND__::~HWND__() = default;

QRect HWND__::ClientRect() const {
  QRect r = Widget->rect();
  return r.marginsRemoved(NC);
}

namespace {

void ScrollAction(HWND__* w, int bar, unsigned code, int pos) {
  if (!qtui::IsLiveWindow(w)) return;
  TScrollBarState& s = w->Scroll[bar];
  s.InAction = true;
  WPARAM wp = MakeWParam(static_cast<int>(code), pos);
  qtui::Deliver(w->Control, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, wp, 0);
  if (!qtui::IsLiveWindow(w)) return;
  s.InAction = false;
  // The bar shows what the control set, not where the user dragged it.
  if (s.Bar) {
    QSignalBlocker block(s.Bar);
    s.Bar->setSliderPosition(s.Pos);
    s.Bar->setValue(s.Pos);
  }
}

QScrollBar* MakeScrollBar(HWND__* w, int bar) {
  auto* sb = new QScrollBar(bar == SB_VERT ? Qt::Vertical : Qt::Horizontal, w->Widget);
  sb->setFocusPolicy(Qt::NoFocus);
  sb->setTracking(false);
  QObject::connect(sb, &QAbstractSlider::actionTriggered, sb, [w, bar, sb](int action) {
    unsigned code = SB_ENDSCROLL;
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
      case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        break;
      case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
      case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        break;
      case QAbstractSlider::SliderToMinimum:
        code = SB_TOP;
        break;
      case QAbstractSlider::SliderToMaximum:
        code = SB_BOTTOM;
        break;
      case QAbstractSlider::SliderMove:
        w->Scroll[bar].TrackPos = sb->sliderPosition();
        ScrollAction(w, bar, SB_THUMBTRACK, sb->sliderPosition());
        return;
      default:
        return;
    }
    ScrollAction(w, bar, code, w->Scroll[bar].Pos);
    if (qtui::IsLiveWindow(w)) ScrollAction(w, bar, SB_ENDSCROLL, 0);
  });
  QObject::connect(sb, &QAbstractSlider::sliderReleased, sb, [w, bar, sb] {
    int pos = sb->sliderPosition();
    w->Scroll[bar].TrackPos = pos;
    ScrollAction(w, bar, SB_THUMBPOSITION, pos);
    if (qtui::IsLiveWindow(w)) ScrollAction(w, bar, SB_ENDSCROLL, 0);
  });
  return sb;
}

}  // namespace

void HWND__::LayoutNonClient() {
  QRect client = ClientRect();
  for (int bar : {SB_HORZ, SB_VERT}) {
    TScrollBarState& s = Scroll[bar];
    if (!s.Visible) {
      if (s.Bar) s.Bar->hide();
      continue;
    }
    if (!s.Bar) s.Bar = MakeScrollBar(this, bar);
    int extent = GetSystemMetrics(bar == SB_VERT ? SM_CXVSCROLL : SM_CYHSCROLL);
    QRect r = bar == SB_VERT ? QRect(client.right() + 1, client.top(), extent, client.height())
                             : QRect(client.left(), client.bottom() + 1, client.width(), extent);
    s.Bar->setGeometry(r);
    {
      QSignalBlocker block(s.Bar);
      int page = static_cast<int>(s.Page);
      int max = page > 0 ? std::max(s.Min, s.Max - page + 1) : s.Max;
      s.Bar->setRange(s.Min, max);
      s.Bar->setPageStep(std::max(1, page));
      s.Bar->setSingleStep(1);
      s.Bar->setValue(s.Pos);
      s.Bar->setSliderPosition(s.Pos);
      s.Bar->setEnabled(s.Enabled && max > s.Min);
    }
    s.Bar->show();
  }
  // Windowed children sit at the client origin.
  if (Control) {
    for (int i = 0; i < Control->ControlCount(); ++i) {
      auto* child = dynamic_cast<TWinControl*>(Control->Controls(i));
      if (!child || !child->HandleAllocated()) continue;
      HWND cw = child->WindowHandle();
      if (cw->TopLevel) continue;
      QPoint origin(NC.left() + child->Left(), NC.top() + child->Top());
      if (cw->Widget->pos() != origin) cw->Widget->move(origin);
    }
  }
}

namespace qtui {

void ApplyReadingOrder(HWND__* w) {
  // A window reading from right to left lays its text out from the right: the platform's layout
  // direction. A window that reads from left to right says so only where it would inherit the
  // other direction from its parent.
  const bool rtl = (w->ExStyle & WS_EX_RTLREADING) != 0;
  if (!rtl && w->Widget->layoutDirection() != Qt::RightToLeft) return;
  w->Widget->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  // A line editor reads its text in the direction of the text's own letters unless it is told
  // otherwise, which the platform's direction keys do.
  if (qobject_cast<QLineEdit*>(w->Widget)) {
    QKeyEvent key(QEvent::KeyPress, rtl ? Qt::Key_Direction_R : Qt::Key_Direction_L, Qt::NoModifier);
    w->BaseEvent(&key);
  }
}

void InitWindow(HWND__* w, const TCreateParams& p, bool ownPaint) {
  QWidget* wd = w->Widget;
  w->OwnPaint = ownPaint;
  w->Style = p.Style;
  w->ExStyle = p.ExStyle;
  w->ClassStyle = p.WindowClassStyle;
  w->IsForm = dynamic_cast<TCustomForm*>(w->Control) != nullptr;
  bool child = (p.Style & WS_CHILD) != 0 && p.WndParent && IsLiveWindow(p.WndParent);
  w->Popup = (p.Style & WS_POPUP) != 0 && !w->IsForm;
  w->TopLevel = !child;
  Qt::WindowFlags flags;
  if (w->Popup) {
    // Drop-downs and hints: shown over everything, never activated, never focused.
    flags = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
    if (p.ExStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
    // A window the mouse passes through (a hint): the input goes to what lies beneath.
    if (p.ExStyle & WS_EX_TRANSPARENT) flags |= Qt::WindowTransparentForInput;
  } else if (w->TopLevel) {
    flags = (p.ExStyle & WS_EX_TOOLWINDOW) ? Qt::Tool : Qt::Window;
    if ((p.Style & WS_CAPTION) != WS_CAPTION) {
      flags |= Qt::FramelessWindowHint;
    } else {
      flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
      if (p.Style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      if (p.Style & 0x00020000) flags |= Qt::WindowMinimizeButtonHint;  // WS_MINIMIZEBOX
      if (p.Style & 0x00010000) flags |= Qt::WindowMaximizeButtonHint;  // WS_MAXIMIZEBOX
    }
    if (p.ExStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
  } else {
    flags = Qt::Widget;
  }
  wd->setParent(child ? p.WndParent->Widget : nullptr, flags);
  ApplyReadingOrder(w);
  if (w->Popup) {
    wd->setAttribute(Qt::WA_ShowWithoutActivating);
    wd->setAttribute(Qt::WA_X11DoNotAcceptFocus);
  }
  // The focus moves only by the controls' own rules (SetFocus, Tab through the form).
  wd->setFocusPolicy(Qt::NoFocus);
  wd->setMouseTracking(true);
  wd->setAttribute(Qt::WA_DeleteOnClose, false);
  if (ownPaint) {
    wd->setAttribute(Qt::WA_OpaquePaintEvent);
    wd->setAttribute(Qt::WA_NoSystemBackground);
    wd->setAutoFillBackground(false);
    wd->setAttribute(Qt::WA_InputMethodEnabled, false);
    w->Surface.Image = &w->Backing;
    w->Surface.Device = &w->Backing;
    w->Surface.Touched = [w] {
      if (IsLiveWindow(w)) w->Widget->update();
    };
  }
  if (auto* area = qobject_cast<QAbstractScrollArea*>(wd); area && !ownPaint)
    area->viewport()->installEventFilter(new TViewportPaintFilter(w));
  if (w->TopLevel) wd->setWindowTitle(ToQ(p.Caption));
  if (p.Style & WS_HSCROLL) w->Scroll[SB_HORZ].Visible = true;
  if (p.Style & WS_VSCROLL) w->Scroll[SB_VERT].Visible = true;
  LiveWindows().insert(w);
}

void WindowDestroying(HWND__* w) {
  LiveWindows().erase(w);
  DropPostedMessages(w);
  WindowGone(w);
  if (gLastKilledFocus == w) gLastKilledFocus = nullptr;
  if (gDefaults && gDefaults->Window == w) gDefaults->Window = nullptr;
  w->Surface.End();
  ForgetSurface(&w->Surface);
}

void DestroyQtWindow(HWND wnd) {
  if (!wnd) return;
  wnd->Control = nullptr;
  delete wnd->Widget;  // the widget is the window object
}

}  // namespace qtui

// ---- Painting -------------------------------------------------------------------------------------------

namespace {

void PaintRegion(HWND__* w, const QRegion& todo) {
  TWinControl* c = w->Control;
  if (!w->NC.isNull()) {
    QRegion nc = todo - QRegion(w->ClientRect());
    if (!nc.isEmpty()) {
      HDC dc = CreateSurfaceDC(&w->Surface);
      dc->InPaint = true;
      dc->Window = w;
      dc->SystemClip = nc;
      qtui::Deliver(c, WM_NCPAINT, 1, reinterpret_cast<LPARAM>(dc));
      DeleteDC(dc);
      if (!qtui::IsLiveWindow(w)) return;
    }
  }
  QRegion client = todo & QRegion(w->ClientRect());
  if (client.isEmpty()) return;
  HDC dc = CreateSurfaceDC(&w->Surface);
  dc->InPaint = true;
  dc->Window = w;
  dc->SystemClip = client;
  dc->S.ViewportOrg = QPoint(w->NC.left(), w->NC.top());
  bool erase = w->EraseBackground;
  w->EraseBackground = false;
  if (erase) qtui::Deliver(c, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  if (qtui::IsLiveWindow(w)) qtui::Deliver(c, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  DeleteDC(dc);
}

void PaintEvent(HWND__* w, QPaintEvent* e) {
  QWidget* wd = w->Widget;
  w->Surface.End();
  if (w->Backing.size() != wd->size()) {
    QImage old = w->Backing;
    w->Backing = wd->size().isEmpty() ? QImage() : QImage(wd->size(), kImageFormat);
    if (!w->Backing.isNull()) w->Backing.fill(qtui::ToQColor(w->Control ? w->Control->Color() : clBtnFace));
    w->Invalid = QRegion(wd->rect());
    w->EraseBackground = true;
  }
  QRegion todo = w->Invalid & QRegion(wd->rect());
  w->Invalid = QRegion();
  if (!todo.isEmpty() && !w->Backing.isNull() && w->Control) {
    w->InPaint = true;
    PaintRegion(w, todo);
    if (!qtui::IsLiveWindow(w)) return;
    w->InPaint = false;
    w->Surface.End();
  }
  if (w->Backing.isNull()) return;
  QPainter p(wd);
  for (const QRect& r : e->region()) p.drawImage(r, w->Backing, r);
}

// ---- Keys
// ---------------------------------------------------------------------------------------------------

QSet<Word>& KeysDown() {
  static QSet<Word> keys;
  return keys;
}

LPARAM KeyData(QKeyEvent* ke, bool press, bool alt) {
  std::uint32_t data = 1u | ((ke->nativeScanCode() > 8 ? (ke->nativeScanCode() - 8) & 0xFF : 0u) << 16);
  if (alt) data |= 1u << 29;
  if (!press)
    data |= (1u << 30) | (1u << 31);
  else if (ke->isAutoRepeat())
    data |= 1u << 30;
  return static_cast<LPARAM>(static_cast<std::int32_t>(data));
}

// The characters a key press types (in 1251), as the window system would send them. A character
// 1251 lacks is not typed: `unheld` (when not zero then) names it for the refusal.
std::vector<char> KeyChars(QKeyEvent* ke, Word vk, bool ctrl, bool alt, char32_t& unheld) {
  unheld = 0;
  std::vector<char> out;
  if (ctrl && !alt) {
    if (vk >= 'A' && vk <= 'Z')
      out.push_back(static_cast<char>(vk - 'A' + 1));
    else if (vk == VK_RETURN)
      out.push_back('\n');
    else if (vk == VK_BACK)
      out.push_back(0x7F);
    return out;
  }
  switch (vk) {
    case VK_RETURN:
      out.push_back('\r');
      return out;
    case VK_ESCAPE:
      out.push_back(27);
      return out;
    case VK_BACK:
      out.push_back(8);
      return out;
    case VK_TAB:
      out.push_back(9);
      return out;
  }
  for (char32_t u : ke->text().toUcs4()) {
    if (u < 0x20 || u == 0x7F) continue;
    if (u == 0x2212) u = '-';  // the minus sign of typeset numbers
    int b = cp1251::FromCodePoint(u);
    if (b >= 0)
      out.push_back(static_cast<char>(b));
    else if (!unheld)
      unheld = u;
  }
  return out;
}

// An Alt key is down with nothing pressed or clicked since it went down.
bool gAltAlone = false;
// The release of such a key is being handled.
bool gAltReleasedAlone = false;

void KeyEvent(HWND__* w, QKeyEvent* ke) {
  bool press = ke->type() == QEvent::KeyPress;
  qtui::SetKeyboardState(ke->modifiers(), QGuiApplication::mouseButtons());
  Word vk = qtui::VirtualKeyOf(ke->key(), ke->modifiers(), ke->nativeScanCode());
  bool alt = ke->modifiers() & Qt::AltModifier;
  bool ctrl = ke->modifiers() & Qt::ControlModifier;
  if (vk) {
    if (press)
      KeysDown().insert(vk);
    else
      KeysDown().remove(vk);
  }
  bool altAlone = false;
  if (vk == VK_MENU && ke->key() == Qt::Key_Alt) {
    if (press && !ke->isAutoRepeat())
      gAltAlone = !(ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier));
    else if (!press)
      altAlone = std::exchange(gAltAlone, false);
  } else if (press) {
    gAltAlone = false;
  }
  struct TAltRelease {
    bool Saved;
    explicit TAltRelease(bool alone) : Saved(std::exchange(gAltReleasedAlone, alone)) {}
    ~TAltRelease() { gAltReleasedAlone = Saved; }
  } altRelease(altAlone);
  // Application->CancelHint on any key, as a hint should not stay over typing.
  if (press) qtui::Guarded([] { Application->CancelHint(); });
  TNativeDefaults defaults;
  defaults.Window = w;
  TNativeDefaults* saved = gDefaults;
  if (!w->OwnPaint) gDefaults = &defaults;
  TWinControl* c = w->Control;
  LPARAM data = KeyData(ke, press, alt);
  bool sys = alt && !ctrl;
  bool stopped = false;
  if (vk) {
    UINT msg = press ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // The control (and the form) may take the key as a dialog key or a short cut first.
    TMessage cn{CN_BASE + msg, vk, data, 0};
    bool ok = qtui::GuardedRun([&] { TUiInternals::MainWndProc(c, cn); });
    if (!ok || cn.Result != 0) {
      stopped = true;
    } else if (qtui::IsLiveWindow(w)) {
      TMessage m{msg, vk, data, 0};
      if (!qtui::GuardedRun([&] { TUiInternals::MainWndProc(c, m); })) stopped = true;
    }
  }
  if (press && !stopped && qtui::IsLiveWindow(w)) {
    char32_t unheld = 0;
    const std::vector<char> chars = KeyChars(ke, vk, ctrl, alt, unheld);
    // A character the program cannot hold is refused with a word, not dropped in silence.
    if (unheld) qtui::Guarded([unheld] { throw EConvertError(UnheldCharMessage(unheld)); });
    for (char ch : chars) {
      UINT msg = sys ? WM_SYSCHAR : WM_CHAR;
      TMessage cn{CN_BASE + msg, static_cast<WPARAM>(static_cast<unsigned char>(ch)), data, 0};
      if (!qtui::GuardedRun([&] { TUiInternals::MainWndProc(c, cn); }) || cn.Result != 0) break;
      if (!qtui::IsLiveWindow(w)) break;
      TMessage m{msg, static_cast<WPARAM>(static_cast<unsigned char>(ch)), data, 0};
      if (!qtui::GuardedRun([&] { TUiInternals::MainWndProc(c, m); })) break;
      if (!qtui::IsLiveWindow(w)) break;
    }
  }
  gDefaults = saved;
  // The window may have gone while the key was handled (a register closed by a short cut).
  if (!qtui::IsLiveWindow(w) || w->OwnPaint || defaults.Window != w) return;
  // A native widget does its own editing for what the control let through.
  if (!defaults.KeyDefault && !defaults.CharsSeen) return;
  QString text = defaults.Text;
  if (defaults.KeyDefault && text == ke->text()) {
    w->BaseEvent(ke);
    return;
  }
  int key = defaults.KeyDefault ? ke->key() : Qt::Key_unknown;
  // Backspace deletes through its character, as in the window system's edits: a control that
  // consumed the character keeps the text.
  if (key == Qt::Key_Backspace && press && !defaults.CharsSeen) key = Qt::Key_unknown;
  // Enter breaks a text editor's line through its character alone: a control that drops the
  // carriage return keeps the text on one line.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && press && !defaults.CharsSeen &&
      qobject_cast<QPlainTextEdit*>(w->Widget))
    key = Qt::Key_unknown;
  QKeyEvent synth(ke->type(), key, ke->modifiers(), text, ke->isAutoRepeat());
  w->BaseEvent(&synth);
}

// ---- Mouse
// ---------------------------------------------------------------------------------------------------

WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  WPARAM keys = 0;
  if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
  if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) keys |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) keys |= MK_CONTROL;
  return keys;
}

UINT MouseMessage(QEvent::Type type, Qt::MouseButton button) {
  int base = button == Qt::RightButton    ? WM_RBUTTONDOWN
             : button == Qt::MiddleButton ? WM_MBUTTONDOWN
                                          : WM_LBUTTONDOWN;
  switch (type) {
    case QEvent::MouseButtonPress:
      return base;
    case QEvent::MouseButtonRelease:
      return base + 1;
    case QEvent::MouseButtonDblClick:
      return base + 2;
    default:
      return WM_MOUSEMOVE;
  }
}

// The control under a client point of a window: a graphic child, or the window's control.
TControl* ControlUnder(TWinControl* c, QPoint client) {
  if (!QRect(QPoint(0, 0), QSize(c->ClientWidth(), c->ClientHeight())).contains(client)) return c;
  TControl* child = c->ControlAtPos(qtui::FromQ(client), true, false);
  return child ? child : c;
}

}  // namespace

bool qtui::TranslateMouse(HWND__* target, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                          Qt::KeyboardModifiers modifiers, QPoint global, QMouseEvent* original) {
  qtui::SetKeyboardState(modifiers, buttons);
  QPoint local = target->Widget->mapFromGlobal(global);
  QPoint client = local - QPoint(target->NC.left(), target->NC.top());
  TWinControl* c = target->Control;
  UINT msg = MouseMessage(type, button);
  WPARAM keys = MouseKeys(buttons, modifiers);
  LPARAM pos = MakeLParam(client.x(), client.y());
  TNativeDefaults defaults;
  defaults.Window = target;
  TNativeDefaults* saved = gDefaults;
  if (!target->OwnPaint) gDefaults = &defaults;
  if (msg == WM_MOUSEMOVE) {
    qtui::SetCursorTarget(target);
    qtui::Deliver(c, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MakeLParam(HTCLIENT, WM_MOUSEMOVE));
    qtui::SetCursorTarget(nullptr);
    if (qtui::IsLiveWindow(target) && !qtui::CaptureWindow()) {
      TControl* under = ControlUnder(c, client);
      qtui::Guarded([&] {
        TUiInternals::SetMouseControl(under);
        TUiInternals::HintMouse(under, qtui::FromQ(global));
      });
    }
  } else if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
    qtui::Guarded([] { Application->CancelHint(); });
    gAltAlone = false;  // Alt with a click is the click's, not the menu bar's
  }
  if (qtui::IsLiveWindow(target)) qtui::Deliver(c, msg, keys, pos);
  gDefaults = saved;
  const bool native = qtui::IsLiveWindow(target) && !target->OwnPaint && defaults.Default;
  if (native && original) target->BaseEvent(original);
  return native;
}

namespace {

bool TAppFilterMouse(QObject* watched, QEvent* e) {
  HWND cap = qtui::CaptureWindow();
  if (!cap || !qtui::IsLiveWindow(cap) || !IsMouseEvent(e->type())) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  if (auto* own = dynamic_cast<HWND__*>(widget); own && qtui::IsLiveWindow(own)) return false;
  // The platform's own pop-ups (menus, a native combo box's list) take the mouse while they
  // show, whoever held it before.
  if (QWidget* popup = QApplication::activePopupWidget();
      popup && (widget == popup || popup->isAncestorOf(widget)))
    return false;
  // A widget that is not one of our windows (a scroll bar, a native part) while a control holds
  // the capture: the capture gets the event.
  auto* me = static_cast<QMouseEvent*>(e);
  qtui::TranslateMouse(cap, e->type(), me->button(), me->buttons(), me->modifiers(),
                       me->globalPosition().toPoint(), nullptr);
  return true;
}

// One of the platform's own pop-ups (a menu, a platform combo box's list) shows: it takes the
// mouse, as such pop-ups do on the system the program was written for, so a control that held
// it (a grid takes it on a right press, a combo box on the press that opens its list) loses it
// now. Otherwise the pop-up's clicks would go to that control, and the first click after the
// pop-up closed would end the control's old press rather than reach its target.
void PopupShown(QObject* watched) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || !widget->isWindow() || widget->windowType() != Qt::Popup || dynamic_cast<HWND__*>(widget))
    return;
  if (qtui::CaptureWindow()) qtui::Guarded([] { SetCaptureControl(nullptr); });
}

}  // namespace

// The window whose native scroll area has widget as its viewport (where a multi-line edit takes
// its clicks), or none.
HWND__* ViewportOwner(QObject* widget) {
  auto* w = qobject_cast<QWidget*>(widget);
  if (!w || dynamic_cast<HWND__*>(w)) return nullptr;
  auto* owner = dynamic_cast<HWND__*>(w->parentWidget());
  if (!owner || !qtui::IsLiveWindow(owner) || owner->OwnPaint || !owner->Control) return nullptr;
  auto* area = qobject_cast<QAbstractScrollArea*>(owner->Widget);
  return area && area->viewport() == w ? owner : nullptr;
}

// A mouse event on a native scroll area's viewport reaches the control as its window's own
// events do (a click gives it the focus); the viewport handles it only when the control lets it
// through to its default handling.
bool ViewportMouse(QObject* watched, QEvent* e) {
  HWND__* w = ViewportOwner(watched);
  if (!w) return false;
  auto* me = static_cast<QMouseEvent*>(e);
  return !qtui::TranslateMouse(w, e->type(), me->button(), me->buttons(), me->modifiers(),
                               me->globalPosition().toPoint(), nullptr);
}

bool TAppFilter::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Show) PopupShown(watched);
  if (IsMouseEvent(e->type())) {
    ++gEventDepth;
    bool eaten = TAppFilterMouse(watched, e) || ViewportMouse(watched, e);
    --gEventDepth;
    if (gEventDepth == 0 && eaten) qtui::FlushSurfaces();
    return eaten;
  }
  return QObject::eventFilter(watched, e);
}

namespace qtui {

bool WindowEvent(HWND__* w, QEvent* e) {
  if (!w->Control || !IsLiveWindow(w)) return w->BaseEvent(e);
  struct TDepth {
    TDepth() { ++gEventDepth; }
    ~TDepth() {
      if (--gEventDepth == 0) FlushSurfaces();
    }
  } depth;
  QEvent* savedEvent = w->CurrentEvent;
  w->CurrentEvent = e;
  struct TRestore {
    HWND__* W;
    QEvent* E;
    ~TRestore() {
      if (IsLiveWindow(W)) W->CurrentEvent = E;
    }
  } restore{w, savedEvent};

  switch (e->type()) {
    case QEvent::Paint:
      if (!w->OwnPaint) {
        // A scroll area paints only its frame itself; its viewport's events come through the
        // filter. Margins kept around its viewport (a text area narrower than the window, marked
        // by the "textAreaMargins" property) are the control's to paint, as the window's own area.
        if (qobject_cast<QAbstractScrollArea*>(w->Widget) && !w->Widget->property("textAreaMargins").toBool())
          return w->BaseEvent(e);
        NativePaint(w, w->Widget, static_cast<QPaintEvent*>(e), [w, e] { w->BaseEvent(e); });
        return true;
      }
      PaintEvent(w, static_cast<QPaintEvent*>(e));
      return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      KeyEvent(w, static_cast<QKeyEvent*>(e));
      return true;
    case QEvent::ShortcutOverride:
      // Keys go through the controls' own handling (short cuts included), not Qt's shortcuts.
      e->accept();
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(e);
      HWND cap = CaptureWindow();
      HWND__* target = cap && IsLiveWindow(cap) ? cap : w;
      qtui::TranslateMouse(target, e->type(), me->button(), me->buttons(), me->modifiers(),
                           me->globalPosition().toPoint(), target == w ? me : nullptr);
      return true;
    }
    case QEvent::Wheel: {
      auto* we = static_cast<QWheelEvent*>(e);
      SetKeyboardState(we->modifiers(), we->buttons());
      int delta = we->angleDelta().y();
      if (delta == 0) delta = we->angleDelta().x();
      QPoint g = we->globalPosition().toPoint();
      WPARAM wp = MakeWParam(static_cast<int>(MouseKeys(we->buttons(), we->modifiers())), delta);
      Deliver(w->Control, WM_MOUSEWHEEL, wp, MakeLParam(g.x(), g.y()));
      return true;
    }
    case QEvent::Enter:
      Guarded([&] {
        QPoint client = w->Widget->mapFromGlobal(QCursor::pos()) - QPoint(w->NC.left(), w->NC.top());
        TUiInternals::SetMouseControl(ControlUnder(w->Control, client));
      });
      if (!w->OwnPaint) w->BaseEvent(e);
      return true;
    case QEvent::Leave:
      Guarded([&] {
        TControl* mc = TUiInternals::MouseControl();
        if (mc && (mc == w->Control || TUiInternals::ParentOf(mc) == w->Control))
          TUiInternals::SetMouseControl(nullptr);
      });
      if (!w->OwnPaint) w->BaseEvent(e);
      return true;
    case QEvent::FocusIn: {
      gAltAlone = false;  // the focus moved while Alt was down (the window manager's Alt+Tab)
      HWND prev = IsLiveWindow(gLastKilledFocus) ? gLastKilledFocus : nullptr;
      gLastKilledFocus = nullptr;
      if (!w->OwnPaint) w->BaseEvent(e);
      Deliver(w->Control, WM_SETFOCUS, reinterpret_cast<WPARAM>(prev), 0);
      return true;
    }
    case QEvent::FocusOut: {
      gAltAlone = false;
      gLastKilledFocus = w;
      HWND next = WindowOf(QApplication::focusWidget());
      if (next == w) next = nullptr;
      if (!w->OwnPaint) w->BaseEvent(e);
      Deliver(w->Control, WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0);
      return true;
    }
    case QEvent::Timer: {
      int id = static_cast<QTimerEvent*>(e)->timerId();
      for (auto& [timerId, qtId] : w->Timers) {
        if (qtId == id) {
          WPARAM which = timerId;
          Deliver(w->Control, WM_TIMER, which, 0);
          return true;
        }
      }
      return w->BaseEvent(e);
    }
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate: {
      gAltAlone = false;
      bool result = w->BaseEvent(e);
      if (w->TopLevel && w->IsForm)
        Deliver(w->Control, WM_ACTIVATE, e->type() == QEvent::WindowActivate ? WA_ACTIVE : WA_INACTIVE, 0);
      return result;
    }
    case QEvent::WindowStateChange: {
      bool result = w->BaseEvent(e);
      // The operator maximizes, minimizes and restores a window through the window manager as
      // well as the program does: the form's WindowState follows the shown window. A hidden
      // window's state is the form's own (a window manager may drop it when the window goes).
      if (w->TopLevel && w->IsForm && w->Widget->isVisible())
        if (TCustomForm* form = TUiInternals::AsForm(w->Control)) {
          const Qt::WindowStates s = w->Widget->windowState();
          TWindowState state = wsNormal;
          if (s & Qt::WindowMinimized)
            state = wsMinimized;
          else if (s & (Qt::WindowMaximized | Qt::WindowFullScreen))
            state = wsMaximized;
          TUiInternals::WindowStateChanged(form, state);
          // A dialog the program waits for cannot be put away: a window manager that offers to
          // minimise it anyway (or that minimises it with the window it was opened over) has it
          // shown again at once, so the program never waits for a dialog out of sight.
          if (state == wsMinimized && form->FormState().Contains(fsModal)) {
            QPointer<QWidget> dialog = w->Widget;
            QMetaObject::invokeMethod(
                dialog,
                [dialog] {
                  if (!dialog || !dialog->isVisible() || !(dialog->windowState() & Qt::WindowMinimized))
                    return;
                  dialog->setWindowState(dialog->windowState() & ~Qt::WindowMinimized);
                  dialog->show();
                  dialog->raise();
                  dialog->activateWindow();
                },
                Qt::QueuedConnection);
          }
        }
      return result;
    }
    case QEvent::Close:
      if (w->IsForm) {
        Deliver(w->Control, WM_CLOSE, 0, 0);
        e->ignore();
        return true;
      }
      return w->BaseEvent(e);
    case QEvent::Resize:
    case QEvent::Move: {
      bool result = w->BaseEvent(e);
      if (w->Widget->geometry() != w->LastGeometry) {
        w->LayoutNonClient();
        Guarded([&] { TUiInternals::UpdateBounds(w->Control); });
      }
      return result;
    }
    case QEvent::ContextMenu:
      // The Menu key's pop-up menu comes through the key (WM_KEYDOWN of VK_APPS), as Shift+F10's
      // does, and opens the control's menu; the window system's own notice of it is dropped.
      if (static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard) return true;
      [[fallthrough]];
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
      if (w->OwnPaint) return true;
      return w->BaseEvent(e);
    default:
      return w->BaseEvent(e);
  }
}

// Default handling of messages for native widgets (called from TWinControl::DefaultHandler).
namespace {

// A key or character event for a native widget, given where the keyboard would give it (a
// composite widget's focus proxy, such as a calendar's day table).
void SendToNative(HWND__* wnd, QEvent* e) {
  if (QWidget* proxy = wnd->Widget->focusProxy())
    QCoreApplication::sendEvent(proxy, e);
  else
    wnd->BaseEvent(e);
}

}  // namespace

bool NativeDefault(HWND wnd, TMessage& m) {
  if (!IsLiveWindow(wnd) || wnd->OwnPaint) return false;
  if (m.Msg == WM_PAINT) {
    if (!gNativePaint || gNativePaint->Window != wnd || gNativePaint->Done) return false;
    // The widget paints with a painter of its own: the control's painter gives way, and its
    // later drawing begins a new one over the result.
    gNativePaint->Done = true;
    gNativePaint->Surface->End();
    gNativePaint->Paint();
    return true;
  }
  if (gDefaults && gDefaults->Window == wnd) {
    switch (m.Msg) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
      case WM_KEYUP:
      case WM_SYSKEYUP:
        gDefaults->KeyDefault = true;
        break;
      case WM_CHAR:
        gDefaults->CharsSeen = true;
        gDefaults->Text += ToQ(std::string(1, static_cast<char>(m.WParam)));
        break;
      case WM_SYSCHAR:
        // A character typed with Alt is an accelerator no control took: never text.
        break;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        // The widget takes the focus on a click, as native controls do.
        if (wnd->ClickFocus && wnd->Control->CanFocus() && !wnd->Control->Focused()) wnd->Control->SetFocus();
        gDefaults->Default = true;
        break;
      default:
        gDefaults->Default = true;
        break;
    }
    return true;
  }
  // A message sent by code: give the widget the equivalent event.
  Qt::KeyboardModifiers mods =
      CurrentModifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  switch (m.Msg) {
    case WM_SYSCHAR:
      return true;  // typed with Alt: never text
    case WM_CHAR: {
      auto ch = static_cast<unsigned char>(m.WParam);
      // Control characters act as their keys (Backspace deletes, Enter and Tab go into text
      // editors); the others are typed.
      // editors); a tab is typed as text, so that the widget does not take it as a focus move.
      int key = ch == 8 ? Qt::Key_Backspace : ch == 13 ? Qt::Key_Return : ch == 27 ? Qt::Key_Escape : 0;
      if (key == Qt::Key_Return && !qobject_cast<QPlainTextEdit*>(wnd->Widget)) return true;
      QString text = key == 0 ? ToQ(std::string(1, static_cast<char>(ch))) : QString();
      if (key == Qt::Key_Return) text = QStringLiteral("\r");
      QKeyEvent press(QEvent::KeyPress, key == 0 ? Qt::Key_unknown : key, mods, text);
      SendToNative(wnd, &press);
      return true;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      auto vk = static_cast<Word>(m.WParam);
      // These keys act through the characters that follow them.
      if (vk == VK_BACK || vk == VK_TAB) return true;
      if (vk == VK_RETURN && qobject_cast<QPlainTextEdit*>(wnd->Widget)) return true;
      int key = QtKeyOf(vk);
      if (key == 0) return false;
      bool down = m.Msg == WM_KEYDOWN || m.Msg == WM_SYSKEYDOWN;
      if (m.Msg == WM_SYSKEYDOWN || m.Msg == WM_SYSKEYUP) mods |= Qt::AltModifier;
      QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, key, mods, QString());
      SendToNative(wnd, &e);
      return true;
    }
  }
  return false;
}

void ApplicationDeactivated() {
  gAltAlone = false;
  Guarded([] {
    if (HWND cap = CaptureWindow(); cap && IsLiveWindow(cap)) Deliver(cap->Control, WM_CANCELMODE, 0, 0);
    // The form that was active, whether or not it has heard of its deactivation yet.
    TCustomForm* form = Screen->ActiveForm();
    if (form && form->ActiveControl()) form->ActiveControl()->Perform(CM_CANCELMODE, 0, 0);
  });
}

bool AltReleasedAlone() { return gAltReleasedAlone; }

bool CaretScreenPoint(HWND wnd, TPoint& point) {
  if (!IsLiveWindow(wnd) || wnd->OwnPaint) return false;
  QWidget* target = wnd->Widget;
  if (auto* combo = qobject_cast<QComboBox*>(target); combo && combo->lineEdit()) target = combo->lineEdit();
  if (!qobject_cast<QLineEdit*>(target) && !qobject_cast<QPlainTextEdit*>(target)) return false;
  const QRect r = target->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  if (r.isNull()) return false;
  point = FromQ(target->mapToGlobal(r.bottomLeft()));
  return true;
}

void NativeContextMenu(HWND wnd) {
  if (!IsLiveWindow(wnd) || wnd->OwnPaint) return;
  TPoint at;
  QPoint local = wnd->Widget->rect().center();
  if (CaretScreenPoint(wnd, at)) local = wnd->Widget->mapFromGlobal(ToQ(at));
  QContextMenuEvent e(QContextMenuEvent::Keyboard, local, wnd->Widget->mapToGlobal(local));
  wnd->BaseEvent(&e);
}

bool ChangeCaret(HWND wnd, bool show) {
  if (!IsLiveWindow(wnd) || wnd->OwnPaint) return false;
  QWidget* target = wnd->Widget;
  if (auto* combo = qobject_cast<QComboBox*>(target)) target = combo->lineEdit();
  auto* line = qobject_cast<QLineEdit*>(target);
  auto* text = qobject_cast<QPlainTextEdit*>(target);
  if (!line && !text) return false;
  if (show && wnd->CaretHidden == 0) return false;
  wnd->CaretHidden += show ? -1 : 1;
  bool hidden = wnd->CaretHidden > 0;
  if (text) {
    text->setCursorWidth(hidden ? 0 : 1);
  } else {
    static auto* noCaret = new TNoCaretStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    line->setStyle(hidden ? noCaret : nullptr);
  }
  target->update();
  return true;
}

}  // namespace qtui

void TUiInternals::MainWndProc(TControl* c, TMessage& m) {
  if (c->WindowProc)
    c->WindowProc(m);
  else
    c->WndProc(m);
}
