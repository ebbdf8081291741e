// Private to framework/: the Qt side of the window layer. No header outside framework/ includes
// this file, and no public header includes it.
//
// A window (HWND) is a Qt widget of class TQtWindow<Base>, which turns Qt's events into
// messages for its control. Windows the control paints itself keep a backing image: WM_PAINT
// draws into it (only the invalidated parts), drawing outside painting (GetDC) draws into it
// too, and Qt's paint events copy it to the screen. Device contexts (HDC) draw through one
// painter per surface (a window's backing image, a bitmap's image, or a painter given by the
// caller such as a printer's).
#pragma once

#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QImage>
#include <QMargins>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/ui/Controls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/Messages.h"

class QEventLoop;
class QScrollBar;
class QScreen;
class QMouseEvent;

namespace qtui {

QString ToQ(std::string_view ansi);
AnsiString FromQ(const QString& text);
// A colour as Qt paints it (system colours resolved).
QColor ToQColor(TColor color);
TColor FromQRgb(QRgb rgb);
inline QRect ToQ(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
inline TRect FromQ(const QRect& r) { return Bounds(r.x(), r.y(), r.width(), r.height()); }
inline QPoint ToQ(TPoint p) { return QPoint(p.X, p.Y); }
inline TPoint FromQ(QPoint p) { return {p.x(), p.y()}; }

// Makes the QApplication when there is none.
void EnsureApplication();

// Runs a modal form's loop until it exits. The events that loop handles count as the outermost
// ones while it runs, whatever handler opened the form: idle processing (OnIdle, action updates)
// runs whenever the loop waits, and drawing reaches the screen after each event.
void RunModalLoop(QEventLoop& loop);

// The image behind a bitmap and the surface its canvas draws on.
QImage& BitmapImage(TBitmap* bitmap);

// Runs f and hands any exception to Application->HandleException: Qt's event delivery must
// never see one.
void Guarded(const std::function<void()>& f);

}  // namespace qtui

// ---- Drawing surfaces and device contexts ---------------------------------------------------------
struct TSurface {
  QImage* Image = nullptr;         // the target when it can be read back (windows, bitmaps)
  QPaintDevice* Device = nullptr;  // what the painter paints on
  QPainter* Painter = nullptr;     // open painter, begun on demand unless External
  bool External = false;           // the painter belongs to the caller
  HDC__* User = nullptr;           // the context whose transform and clip the painter carries
  int DpiX = 96, DpiY = 96;
  // A printer's whole sheet and where the drawable area lies on it (empty: the device is the
  // whole sheet).
  QSize Physical;
  QPoint PhysicalOffset;
  std::function<void()> Touched;  // runs after drawing that did not come from a paint
  QSize Size;                     // the surface's extent when the device cannot tell it (a recording)

  QPainter* Begin();
  void End();
  ~TSurface();
};

namespace qtui {
TSurface& BitmapSurface(TBitmap* bitmap);
}

struct TDcPen {
  TColor Color = clBlack;
  int Width = 1;
  int Style = psSolid;
  // Ends and joins of lines wider than one pixel (PS_ENDCAP_ and PS_JOIN_ values; a cosmetic
  // pen's wide lines are round at both).
  unsigned EndCap = PS_ENDCAP_ROUND;
  unsigned Join = PS_JOIN_ROUND;
};

struct HPEN__ {
  TDcPen Pen;
};

struct HBRUSH__ {
  TColor Color = clWhite;
  int Style = bsSolid;  // TBrushStyle
  QImage Pattern;       // bitmap brushes
  bool Stock = false;
};

struct TFontText;  // what text output needs of a font, worked out once (Gdi.cpp)

struct HFONT__ {
  QFont Font;
  int Orientation = 0;  // tenths of a degree
  int Charset = DEFAULT_CHARSET;
  bool FixedPitch = false;
  // By the pixels added after every character (SetTextCharacterExtra); made on first use.
  mutable std::map<int, std::shared_ptr<const TFontText>> Text;
};

struct HRGN__ {
  QRegion Region;
};

struct HCURSOR__ {
  QCursor Cursor;
};

struct HMONITOR__ {
  QScreen* Screen = nullptr;
};

struct HDC__ {
  struct TState {
    QPoint WindowOrg, ViewportOrg;
    std::optional<QRegion> Clip;  // device coordinates
    HFONT Font = nullptr;
    TColor TextColor = clBlack;
    TColor BkColor = clWhite;
    int BkMode = OPAQUE;
    int Rop2 = R2_COPYPEN;
    unsigned TextAlign = TA_LEFT | TA_TOP;
    TDcPen Pen;
    HBRUSH__ Brush;
    TPoint PenPos;
    int CharExtra = 0;   // pixels added after every character of text
    int BreakExtra = 0;  // pixels the next text output spreads over its break characters
    int BreakCount = 0;
  };

  // Told of every text output on a context that records (device coordinates, text in 1251).
  std::function<void(const QRect& bounds, std::string_view text)> TextRecorder;

  TSurface* Surface = nullptr;
  std::unique_ptr<TSurface> OwnSurface;
  std::optional<QRegion> SystemClip;  // device coordinates (the paint's region)
  TState S;
  std::vector<TState> Saved;
  bool InPaint = false;  // made for a paint; drawing does not count as outside drawing
  HWND Window = nullptr;

  ~HDC__();
  QPoint Offset() const { return S.ViewportOrg - S.WindowOrg; }
  // The painter with this context's transform and clip applied; nullptr when there is none.
  QPainter* P();
  void StateChanged();
  std::optional<QRegion> EffectiveClip() const;  // device coordinates
  QFont CurrentFont() const;
  int CurrentOrientation() const;
  void AfterDraw();

 private:
  bool FApplied = false;
};

// A context drawing on image (which must outlive it); the context owns its painter.
HDC CreateImageDC(QImage* image, int dpi = 96);
// A context drawing through a painter someone else owns (printers, other widgets' painters).
HDC CreatePainterDC(QPainter* painter, QPaintDevice* device, int dpiX, int dpiY);
// A context on a surface that outlives it.
HDC CreateSurfaceDC(TSurface* surface);
void DeleteDC(HDC dc);
// The image a context draws on, or nullptr.
QImage* DcImage(HDC dc);

// The pixel formats our images use.
constexpr QImage::Format kImageFormat = QImage::Format_RGB32;

// ---- Windows -------------------------------------------------------------------------------------------
struct TScrollBarState {
  QScrollBar* Bar = nullptr;
  int Min = 0, Max = 100, Page = 0, Pos = 0, TrackPos = 0;
  bool Visible = false;
  bool Enabled = true;
  bool InAction = false;
};

struct HWND__ {
  explicit HWND__(TWinControl* control) : Control(control) {}
  virtual ~HWND__();
  HWND__(const HWND__&) = delete;
  HWND__& operator=(const HWND__&) = delete;

  TWinControl* Control = nullptr;
  QWidget* Widget = nullptr;
  bool OwnPaint = true;  // painted through WM_PAINT into Backing
  bool TopLevel = false;
  bool Popup = false;      // never activated, never focused
  bool ClickFocus = true;  // a native widget takes the focus when clicked
  bool IsForm = false;
  unsigned Style = 0, ExStyle = 0, ClassStyle = 0;
  QMargins NC;  // non-client insets
  QImage Backing;
  TSurface Surface;
  QRegion Invalid;  // widget coordinates still to paint
  bool EraseBackground = true;
  std::map<WPARAM, int> Timers;  // window timer id -> Qt timer id
  TScrollBarState Scroll[2];     // SB_HORZ, SB_VERT
  QEvent* CurrentEvent = nullptr;
  bool InPaint = false;
  QRect LastGeometry;  // what the control last knew of its place
  int CaretHidden = 0;  // HideCaret calls not yet undone by ShowCaret

  virtual bool BaseEvent(QEvent* e) = 0;
  QRect ClientRect() const;  // widget coordinates
  // Applies NC (non-client insets) and places the scroll bars.
  void LayoutNonClient();
};

namespace qtui {

bool WindowEvent(HWND__* wnd, QEvent* e);
void WindowDestroying(HWND__* wnd);
// The window of a widget, or of its nearest ancestor that is one of ours.
HWND__* WindowOf(QWidget* widget);
bool IsLiveWindow(HWND wnd);

// Makes the window of a control. Base is a QWidget class; the window is a child of the
// parent's window, or top-level for forms without a parent and for WS_POPUP.
template <class Base>
class TQtWindow final : public Base, public HWND__ {
 public:
  template <class... Args>
  explicit TQtWindow(TWinControl* control, Args&&... args)
      : Base(std::forward<Args>(args)...), HWND__(control) {
    Widget = this;
  }
  ~TQtWindow() override { WindowDestroying(this); }
  bool BaseEvent(QEvent* e) override { return Base::event(e); }

 protected:
  bool event(QEvent* e) override { return WindowEvent(this, e); }
};

// Sets up a freshly made window (flags, geometry, palette, registration). ownPaint false for
// windows whose widget paints itself (native controls).
void InitWindow(HWND__* wnd, const TCreateParams& params, bool ownPaint);
// Gives the window the layout direction its extended styles ask for (WS_EX_RTLREADING).
void ApplyReadingOrder(HWND__* wnd);

template <class Base = QWidget>
HWND CreateQtWindow(TWinControl* control, const TCreateParams& params, bool ownPaint = true) {
  EnsureApplication();
  auto* w = new TQtWindow<Base>(control);
  InitWindow(w, params, ownPaint);
  return w;
}

void DestroyQtWindow(HWND wnd);

// Sends a message to a control from the window system: exceptions are handled, not raised.
void Deliver(TControl* control, TMessage& message);
LRESULT Deliver(TControl* control, Cardinal msg, WPARAM wParam, LPARAM lParam);

// Ends the painters of windows drawn on outside painting, so that the drawing reaches the
// screen. Run after every event.
void FlushSurfaces();
void RegisterTouchedSurface(TSurface* surface);
void ForgetSurface(TSurface* surface);

// Keyboard state as the last input events left it.
void SetKeyboardState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
Qt::KeyboardModifiers CurrentModifiers();
Qt::MouseButtons CurrentButtons();
// The window a WM_SETCURSOR is answered for, so that SetCursor reaches it.
void SetCursorTarget(HWND wnd);
void DoBeep(unsigned type);
// Virtual-key code of a Qt key event (0 when it has none).
Word VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode);
// The Qt key of a virtual-key code, for keys sent by code (0 when it has none).
int QtKeyOf(Word vk);

// Cursor shapes.
QCursor CursorOf(TCursor cursor);
void ApplyCursor(HWND wnd, const QCursor& cursor);

// The window that holds the mouse capture (the capture control's, or its parent's for a
// graphic control), or nullptr.
HWND CaptureWindow();

// Turns a mouse event into messages for target (which may be the capture window rather than
// the one under the mouse); original is handed to a native widget's own handling when the
// control lets it through. True when the control let it through (to a native widget).
bool TranslateMouse(HWND__* target, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                    Qt::KeyboardModifiers modifiers, QPoint global, QMouseEvent* original);
// Default handling of a message for a native widget: true when the widget took it. Keys, characters
// and painting that come from the window system are the widget's own event; sent by code, keys
// (WM_KEYDOWN, WM_KEYUP) and characters (WM_CHAR) become the events the keyboard would give.
bool NativeDefault(HWND wnd, TMessage& message);
// The application stopped being the active one (a click outside it): the active form's focused
// control gets CM_CANCELMODE (LParam nullptr: no control of the program caused it) and the mouse
// capture is cancelled (WM_CANCELMODE to its window), so that drop-downs close.
void ApplicationDeactivated();
// Hides (HideCaret) and shows (ShowCaret) the text cursor of a native edit; the calls nest.
bool ChangeCaret(HWND wnd, bool show);
// The screen point under the text cursor of a native edit; false for windows without one.
bool CaretScreenPoint(HWND wnd, TPoint& point);
// A native widget's own pop-up menu, opened from the keyboard at its text cursor (an edit's
// cut, copy and paste); nothing for windows the control paints itself.
void NativeContextMenu(HWND wnd);
// True while the release of an Alt key pressed with no other key or click before it is handled:
// the window system's cue for the menu bar.
bool AltReleasedAlone();
// Releases the contexts control canvases made for drawing outside painting.
void ReleaseControlCanvases();
void RegisterControlCanvas(TControlCanvas* canvas);
void ForgetControlCanvas(TControlCanvas* canvas);
// Posted messages and other per-window bookkeeping of a window being destroyed.
void DropPostedMessages(HWND wnd);
void WindowGone(HWND wnd);
// Positions a windowed control's window from its bounds (and its parent's non-client origin).
void PlaceWindow(TWinControl* control);
// Shows a window; activate only for top-level windows that may take activation.
void ShowQtWindow(HWND wnd, bool activate);
// Makes a top-level window the active one now.
void ActivateQtWindow(QWidget* window);

}  // namespace qtui

// Access to the protected parts of controls for the window layer.
class TUiInternals {
 public:
  static void MainWndProc(TControl* c, TMessage& m);
  static void SetHandle(TWinControl* c, HWND h) { c->FHandle = h; }
  static void UpdateBounds(TWinControl* c) { c->UpdateBounds(); }
  static void NonClientChanged(TWinControl* c) { c->FNonClientValid = false; }
  static TRect NonClient(const TWinControl* c) { return c->NonClientInsets(); }
  static void CreateParams(TWinControl* c, TCreateParams& p) { c->CreateParams(p); }
  static bool FocusedControlLost(TWinControl* c);
  static void HintMouse(TControl* c, TPoint screenPos) { Application->HintMouseMessage(c, screenPos); }
  static void HintTimer(int kind) { Application->HintTimerExpired(kind); }
  static void FormCreated(TCustomForm* f);
  static TControl* MouseControl() { return Application->FMouseControl; }
  static void SetMouseControl(TControl* c);
  static void ControlDestroying(TControl* c);
  static TCustomForm* AsForm(TControl* c);
  static void WindowActivated(TCustomForm* f, bool active) { f->ApplyActivation(active); }
  // The window system changed the state of a form's shown window (maximized, minimized, normal).
  static void WindowStateChanged(TCustomForm* f, TWindowState state) { f->FWindowState = state; }
  static void PopupContextMenu(TControl* c, TPopupMenu* m, int x, int y);
  static TControl* ParentOf(TControl* c) { return c->FParent; }
};
