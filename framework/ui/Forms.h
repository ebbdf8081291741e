// Forms, the screen and the application object.
//
// A form is a windowed control with a top-level window (or, given a parent, a child window
// docked into that parent). The topmost form of a control keeps the focus for everything in it:
// its ActiveControl, the exit and enter chains, dialog keys (Tab and Shift+Tab move through the
// tab order, Enter and Escape reach the default and cancel buttons) and key preview.
//
// Application is the program's TApplication and Screen its TScreen; both exist from their first
// use. Application->Initialize() makes the platform's application object (it is also made on
// first need, so that tests and tools can draw without calling it).
#pragma once

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "framework/ui/Controls.h"
#include "framework/ui/StdCtrls.h"

class TCustomForm;
class THintWindow;

enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = Set<TBorderIcon>;
enum TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormStateItem { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = Set<TFormStateItem>;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
// Message is the key message (CharCode in WParam, key data in LParam).
using TShortCutEvent = std::function<void(TMessage& Message, bool& Handled)>;

class TScrollingWinControl;

// One scroll bar of a TScrollingWinControl. Range is the extent of the content (with AutoScroll,
// the far edge of the children, plus Margin); when it exceeds the client size the window shows the
// bar, and Position (0 .. Range - client size) is how far the content is scrolled: the children
// sit that many pixels further left or up than where they were placed.
class TControlScrollBar : public TPersistent {
 public:
  TControlScrollBar(TScrollingWinControl* control, TScrollBarKind kind);
  void Assign(TPersistent* source) override;
  TScrollBarKind Kind() const { return FKind; }
  int Position() const { return FPosition; }
  void SetPosition(int value);
  // Setting a range by hand turns the control's AutoScroll off.
  int Range() const { return FRange; }
  void SetRange(int value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  // Pixels one arrow click scrolls (default 8).
  int Increment() const { return FIncrement; }
  void SetIncrement(int value) { FIncrement = std::max(1, value); }
  // Space kept beyond the farthest child, and around a control ScrollInView brings into view.
  int Margin() const { return FMargin; }
  void SetMargin(int value);
  // Scroll while the thumb is dragged (default: when it is let go).
  bool Tracking() const { return FTracking; }
  void SetTracking(bool value) { FTracking = value; }
  bool IsScrollBarVisible() const;
  // Position while the bar shows, else 0.
  int ScrollPos() const { return IsScrollBarVisible() ? FPosition : 0; }

 private:
  friend class TScrollingWinControl;
  // The client extent along the bar: with controlSB the client size as it is; otherwise as it
  // would be with the other bar shown (assumeSB) or hidden.
  int ControlSize(bool controlSB, bool assumeSB) const;
  bool NeedsScrollBarVisible() const { return FRange > ControlSize(false, false); }
  void CalcAutoRange();
  void DoSetRange(int value);
  void Update(bool controlSB, bool assumeSB);
  void ScrollMessage(TMessage& message);
  TScrollingWinControl* FControl;
  TScrollBarKind FKind;
  int FPosition = 0;
  int FRange = 0;
  int FCalcRange = 0;
  int FIncrement = 8;
  int FMargin = 0;
  bool FVisible = true;
  bool FTracking = false;
};

// A windowed control that scrolls its children. With AutoScroll (the default) the ranges follow
// the children: a child not aligned to the right or bottom (nor anchored only there) extends the
// range to its far edge; children aligned right or bottom add their size. Aligned children are
// laid out over the whole range, scrolled with the rest.
class TScrollingWinControl : public TWinControl {
 public:
  explicit TScrollingWinControl(TComponent* AOwner);
  ~TScrollingWinControl() override;
  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool value);
  TControlScrollBar* HorzScrollBar() const { return FHorzScrollBar.get(); }
  TControlScrollBar* VertScrollBar() const { return FVertScrollBar.get(); }
  void SetHorzScrollBar(TControlScrollBar* value) { FHorzScrollBar->Assign(value); }
  void SetVertScrollBar(TControlScrollBar* value) { FVertScrollBar->Assign(value); }
  // Scrolls so that control (a child, or a control inside one) lies within the client area,
  // with the bars' margins around it.
  void ScrollInView(TControl* AControl);
  // While disabled (the calls nest), children may move without the ranges being worked out.
  void DisableAutoRange();
  void EnableAutoRange();

 protected:
  friend class TControlScrollBar;
  void Dispatch(TMessage& Message) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void AdjustClientRect(TRect& Rect) override;
  virtual bool AutoScrollEnabled() const { return true; }
  // The focus moved to a control inside: bring it into view (with AutoScroll).
  virtual void AutoScrollInView(TControl* AControl);
  void CalcAutoRange();
  void UpdateScrollBars();

 private:
  std::unique_ptr<TControlScrollBar> FHorzScrollBar;
  std::unique_ptr<TControlScrollBar> FVertScrollBar;
  bool FAutoScroll = true;
  int FAutoRangeCount = 0;
  bool FUpdatingScrollBars = false;
};

// A scrolling container with a sunken border.
class TScrollBox : public TScrollingWinControl {
 public:
  explicit TScrollBox(TComponent* AOwner);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);

 protected:
  void CreateParams(TCreateParams& Params) override;

 private:
  TBorderStyle FBorderStyle = bsSingle;
};

class TCustomForm : public TScrollingWinControl {
 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;

  // Runs OnCreate once. Application->CreateForm calls it after the constructor; a form made
  // with new gets it at the latest when it is first shown.
  virtual void AfterConstruction();

  TWinControl* ActiveControl() const { return FActiveControl; }
  // EInvalidOperation "Cannot focus a disabled or invisible window" when the form is showing
  // and the control cannot take the focus.
  void SetActiveControl(TWinControl* control);
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle value);
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons value);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition value) { FPosition = value; }
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle value);
  // The state of the form's window: what the program set, and what the window manager made of
  // the shown window since (the operator maximizes, minimizes and restores it there too).
  TWindowState WindowState() const { return FWindowState; }
  void SetWindowState(TWindowState value);
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool value) { FKeyPreview = value; }
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult value);
  TCanvas* Canvas() const;
  const TFormState& FormState() const { return FFormState; }
  // The form's window is the active window of the application.
  bool Active() const { return FActive; }

  // Makes the form visible and, when it has no parent, brings it to the front and activates it.
  void Show();
  // Closes the form: a modal form gets ModalResult mrCancel; otherwise CloseQuery, then OnClose
  // with caHide (caFree for a form that frees itself) decides: caNone keeps it, caHide hides,
  // caFree releases it, caMinimize minimizes. Closing the main form ends the application.
  void Close();
  // Shows the form and runs the event loop until ModalResult is set (and the close is allowed);
  // then hides it and returns the result. EInvalidOperation "Cannot make a visible window
  // modal" when the form is already visible or disabled.
  TModalResult ShowModal();
  // OnCloseQuery; true when the form may close.
  virtual bool CloseQuery();
  // Frees the form once the messages of the current event have been handled.
  void Release();
  // Gives the focus to control (activating the form when it is showing).
  void FocusControl(TWinControl* control);
  // Moves this form's focus to control: runs the exit chain (an exception there keeps the focus
  // and propagates), then the enter chain. False when the focus was moved elsewhere meanwhile.
  virtual bool SetFocusedControl(TWinControl* control);
  // Takes the focus away from control (and what it holds) before it is hidden or removed.
  void DefocusControl(TWinControl* control, bool removing);
  // Sends CM_CANCELMODE with sender to the focused control (see TControl::SendCancelMode).
  void SendCancelMode(TControl* sender);
  // OnShortCut, then the short-cut handlers registered with the form (menus, action lists).
  virtual bool IsShortCut(TMessage& message);
  void AddShortCutHandler(TComponent* owner, std::function<bool(TMessage& message)> handler);
  void RemoveShortCutHandler(TComponent* owner);

  bool CanFocus() const override;
  void SetFocus() override;
  void SetParent(TWinControl* AParent) override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

  TNotifyEvent OnCreate;
  // Runs from TCustomForm's destructor, after a derived form's own destructor: a handler must
  // not reach the derived form's members (a derived form cleans up in its destructor).
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TShortCutEvent OnShortCut;

 protected:
  friend class TApplication;
  friend class TUiInternals;
  friend class TWinControl;

  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& Action);
  virtual void Activate();
  virtual void Deactivate();
  virtual void Paint();

  void Dispatch(TMessage& Message) override;
  void CreateParams(TCreateParams& Params) override;
  HWND CreateWindowHandle(const TCreateParams& Params) override;
  void PaintWindow(HDC DC) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The wheel goes to the focused control first.
  void MouseWheelHandler(TMessage& Message) override;

  void WMClose(TMessage& Message);
  void WMActivate(TMessage& Message);
  void CMShowingChangedForm(TMessage& Message);
  void CMDialogKeyForm(TMessage& Message);
  void CMRelease(TMessage& Message);
  void CMActivate(TMessage& Message);
  void CMDeactivate(TMessage& Message);

 private:
  void SetWindowFocus();
  void PlaceOnScreen();
  // The sizes the window system lets the user give the window (fixed for dialog borders).
  void ApplySizeLimits(int width, int height);
  void ApplyActivation(bool active);
  TWinControl* FActiveControl = nullptr;
  TWinControl* FFocusedControl = nullptr;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TPosition FPosition = poDesigned;
  TFormStyle FFormStyle = fsNormal;
  TWindowState FWindowState = wsNormal;
  bool FKeyPreview = false;
  TModalResult FModalResult = mrNone;
  TFormState FFormState{fsCreating};
  bool FActive = false;
  bool FCreated = false;
  int FFocusCount = 0;
  std::unique_ptr<TControlCanvas> FCanvas;
  struct TShortCutHandler {
    TComponent* Owner;
    std::function<bool(TMessage&)> Handler;
  };
  std::vector<TShortCutHandler> FShortCutHandlers;
  void* FModalLoop = nullptr;  // the event loop ShowModal runs
};

class TForm : public TCustomForm {
 public:
  using TCustomForm::TCustomForm;
};

// A small top-level window showing a hint text; never takes activation or focus.
class THintWindow : public TCustomControl {
 public:
  explicit THintWindow(TComponent* AOwner);
  // Shows the hint at rect (screen coordinates), kept on the screen.
  virtual void ActivateHint(TRect rect, const AnsiString& hint);
  // The size the text needs within maxWidth, as a rectangle at (0, 0).
  virtual TRect CalcHintRect(int maxWidth, const AnsiString& hint, void* data);
  // Hides the window (and destroys it).
  void ReleaseHandle();
  bool IsHintShowing() const;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
};

// ---- Screen -----------------------------------------------------------------------------------------
class TMonitor {
 public:
  HMONITOR Handle() const { return FHandle; }
  int MonitorNum() const { return FNum; }
  TRect BoundsRect() const { return FBounds; }
  TRect WorkareaRect() const { return FWorkArea; }
  int Left() const { return FBounds.Left; }
  int Top() const { return FBounds.Top; }
  int Width() const { return FBounds.Width(); }
  int Height() const { return FBounds.Height(); }
  bool Primary() const { return FPrimary; }

 private:
  friend class TScreen;
  HMONITOR FHandle = nullptr;
  int FNum = 0;
  TRect FBounds, FWorkArea;
  bool FPrimary = false;
};

enum TMonitorDefaultTo { mdNearest, mdNull, mdPrimary };

class TScreen : public TComponent {
 public:
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;

  // Forms in creation order.
  int FormCount() const { return static_cast<int>(FForms.size()); }
  TCustomForm* Forms(int index) const { return FForms.at(index); }
  int CustomFormCount() const { return FormCount(); }
  TCustomForm* CustomForms(int index) const { return Forms(index); }
  TCustomForm* ActiveForm() const { return FActiveForm; }
  TCustomForm* ActiveCustomForm() const { return FActiveForm; }
  TWinControl* ActiveControl() const { return FActiveControl; }

  int MonitorCount() const;
  TMonitor* Monitors(int index) const;
  TMonitor* PrimaryMonitor() const;
  TMonitor* MonitorFromPoint(TPoint p, TMonitorDefaultTo def = mdNearest) const;
  TMonitor* MonitorFromRect(const TRect& r, TMonitorDefaultTo def = mdNearest) const;
  TMonitor* MonitorFromWindow(HWND wnd, TMonitorDefaultTo def = mdNearest) const;
  int Width() const;
  int Height() const;
  TRect DesktopRect() const;
  // The primary monitor's work area.
  TRect WorkAreaRect() const;
  int WorkAreaWidth() const { return WorkAreaRect().Width(); }
  int WorkAreaHeight() const { return WorkAreaRect().Height(); }
  int PixelsPerInch() const { return 96; }

  // The cursor shown over every window of the application (crDefault: each control's own).
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor value);
  // The cursor of a number: standard shapes for the negative ones, registered ones for positive
  // numbers, the default cursor for a number never registered.
  HCURSOR Cursors(int index) const;
  void SetCursors(int index, HCURSOR cursor);

  TFont* HintFont() const { return FHintFont.get(); }
  TFont* IconFont() const { return FIconFont.get(); }
  TFont* MenuFont() const { return FMenuFont.get(); }

  TNotifyEvent OnActiveControlChange;
  TNotifyEvent OnActiveFormChange;

 private:
  friend class TCustomForm;
  friend class TUiInternals;
  void AddForm(TCustomForm* form);
  void RemoveForm(TCustomForm* form);
  void SetActiveForm(TCustomForm* form);
  void SetActiveControl(TWinControl* control);
  void RefreshMonitors() const;
  std::vector<TCustomForm*> FForms;
  TCustomForm* FActiveForm = nullptr;
  TWinControl* FActiveControl = nullptr;
  TCursor FCursor = crDefault;
  std::vector<std::pair<int, HCURSOR>> FCursors;
  std::unique_ptr<TFont> FHintFont, FIconFont, FMenuFont;
  mutable std::vector<std::unique_ptr<TMonitor>> FMonitors;
};

// ---- Application ----------------------------------------------------------------------------------
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;
using TShowHintEvent = std::function<void(AnsiString& HintStr, bool& CanShow, THintInfo& HintInfo)>;

class TApplication : public TComponent {
 public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  // Makes the platform's application object and routes the program's exception handler here.
  void Initialize();
  // Creates a form or data module owned by the application. Reference points at the object
  // while its constructor runs; the first form created becomes the main form.
  template <typename T>
  void CreateForm(T*& Reference) {
    void* memory = ::operator new(sizeof(T));
    Reference = static_cast<T*>(memory);
    T* instance = nullptr;
    try {
      instance = new (memory) T(this);
    } catch (...) {
      Reference = nullptr;
      ::operator delete(memory);
      throw;
    }
    Reference = instance;
    FormCreated(instance);
  }
  // Shows the main form and runs the event loop until Terminate.
  void Run();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // Handles the events waiting now (without idle processing).
  void ProcessMessages();
  // Waits for and handles events once, then runs idle processing.
  void HandleMessage();
  // Idle processing: OnIdle, then the idle hooks (action updates).
  void Idle();
  int AddIdleHook(std::function<void()> hook);
  void RemoveIdleHook(int id);

  const AnsiString& Title() const { return FTitle; }
  void SetTitle(const AnsiString& value) { FTitle = value; }
  // The executable's full path (1251).
  AnsiString ExeName() const;
  TCustomForm* MainForm() const { return FMainForm; }
  bool ShowMainForm() const { return FShowMainForm; }
  void SetShowMainForm(bool value) { FShowMainForm = value; }
  bool Active() const;

  // OnException, or else ShowException; EAbort is silent.
  void HandleException(const std::exception& e);
  // The message in a box with the stop icon (a period added when the text ends in a letter or
  // digit); EAbort shows nothing.
  void ShowException(const std::exception& e);
  // A message box through the message-box service; caption "" means the title.
  int MessageBox(const AnsiString& text, const AnsiString& caption = AnsiString(), unsigned flags = MB_OK);

  // Short cuts: OnShortCut, then the main form's.
  bool IsShortCut(TMessage& message);

  // Hints.
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool value);
  int HintPause() const { return FHintPause; }
  void SetHintPause(int value) { FHintPause = value; }
  int HintShortPause() const { return FHintShortPause; }
  void SetHintShortPause(int value) { FHintShortPause = value; }
  int HintHidePause() const { return FHintHidePause; }
  void SetHintHidePause(int value) { FHintHidePause = value; }
  TColor HintColor() const { return FHintColor; }
  void SetHintColor(TColor value) { FHintColor = value; }
  // The long part of the hint of the control under the mouse; OnHint runs when it changes.
  const AnsiString& Hint() const { return FHint; }
  void SetHint(const AnsiString& value);
  void CancelHint();
  // Shows the hint of the control under cursorPos (screen) now.
  void ActivateHint(TPoint cursorPos);
  THintWindow* HintWindow() const { return FHintWindow; }

  TIdleEvent OnIdle;
  TExceptionEvent OnException;
  TShowHintEvent OnShowHint;
  TNotifyEvent OnHint;
  TShortCutEvent OnShortCut;

 private:
  friend class TUiInternals;
  friend class TCustomForm;
  void FormCreated(TComponent* instance);
  // Mouse traffic of the hint machinery (called by the window layer on every mouse move).
  void HintMouseMessage(TControl* control, TPoint screenPos);
  void HintTimerExpired(int kind);
  void StartHintTimer(int kind, int ms);
  void StopHintTimer();
  AnsiString FTitle;
  TCustomForm* FMainForm = nullptr;
  bool FShowMainForm = true;
  bool FTerminated = false;
  bool FRunning = false;
  bool FShowHint = true;
  int FHintPause = 500;
  int FHintShortPause = 50;
  int FHintHidePause = 2500;
  TColor FHintColor = clInfoBk;
  AnsiString FHint;
  THintWindow* FHintWindow = nullptr;
  bool FHintWindowCustom = false;  // FHintWindow was made by a hint's HintWindowClass
  TControl* FHintControl = nullptr;
  TControl* FMouseControl = nullptr;
  bool FHintActive = false;
  TRect FHintCursorRect;
  int FHintTimerKind = 0;
  void* FHintTimer = nullptr;
  struct TIdleHook {
    int Id;
    std::function<void()> Hook;
  };
  std::vector<TIdleHook> FIdleHooks;
  int FNextIdleHook = 1;
};

// Application and Screen: the program's objects, made on first use.
struct TApplicationRef {
  TApplication* operator->() const { return Get(); }
  TApplication& operator*() const { return *Get(); }
  operator TApplication*() const { return Get(); }
  static TApplication* Get();
};
struct TScreenRef {
  TScreen* operator->() const { return Get(); }
  TScreen& operator*() const { return *Get(); }
  operator TScreen*() const { return Get(); }
  static TScreen* Get();
};
inline constexpr TApplicationRef Application{};
inline constexpr TScreenRef Screen{};

// Whether charCode (a character of WM_CHAR or CM_DIALOGCHAR) is the accelerator of caption: the
// character after its '&' ("&&" is a plain '&'), case ignored (1251 letters included).
bool IsAccel(Word charCode, std::string_view caption);
// The key an accelerator character lies on (a virtual-key code): Latin letters and digits on
// their own keys, Cyrillic letters where the Russian keyboard has them; 0 for other characters.
Word AccelKey(char accel);
// The character the other keyboard layout (Latin or Russian) types on the key of ch, in the same
// case; 0 when the key types no letter in the other layout. Alt with a letter then finds its
// accelerator whichever of the two layouts is on.
char OtherLayoutChar(char ch);

// Destroys the forms, the application and screen objects and the platform's application object.
// The program's main calls it before returning; without it everything is left to the end of the
// process.
void DoneApplication();
