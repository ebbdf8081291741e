// Controls: the visual components. A TControl has an owner (who frees it, see TComponent) and,
// separately, a parent (the windowed control it sits in, which also frees it when destroyed).
//
// Every event reaches a control as a message (framework/Messages.h) through WindowProc, which
// defaults to WndProc: WndProc preprocesses, Dispatch calls the message method of the message
// number (a derived class overrides Dispatch, handles its numbers and passes the rest to the
// base's Dispatch, which is what "inherited" means), and DefaultHandler runs when no message
// method takes a message. Perform sends a message synchronously; PostMessage (WinApi.h) queues
// it on the event loop.
//
// A TWinControl is backed by one window (a Qt widget) created when first needed (HandleNeeded,
// or when it becomes showing); a TGraphicControl has no window and is painted and fed mouse
// messages by its parent. TCustomControl adds a Canvas and a Paint method.
//
// Keys: the focused control gets CN_KEYDOWN first (short cuts and dialog keys: Tab, arrows,
// Enter, Escape go to the form unless the control claims them through CM_WANTSPECIALKEY or
// WM_GETDLGCODE), then WM_KEYDOWN (KeyDown with a virtual-key code; a form with KeyPreview sees
// it first; setting Key to 0 consumes it), then WM_CHAR (KeyPress with the 1251 character),
// and WM_KEYUP (KeyUp).
//
// Focus: SetFocus runs the exit chain (CM_EXIT, OnExit) of the controls that lose the focus
// before anything moves; an exception there keeps the focus where it was and propagates. Then
// the window focus moves and the enter chain (CM_ENTER, OnEnter) runs.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "framework/base/Classes.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/Messages.h"
#include "framework/base/Set.h"
#include "framework/base/Types.h"

class TControl;
class TWinControl;
class TCustomForm;
class TPopupMenu;  // the menus unit's class
class THintWindow;
class TUiInternals;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = Set<TAnchorKind>;
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = Set<TShiftStateItem>;

enum TControlStyleItem {
  csAcceptsControls,
  csCaptureMouse,
  csDesignInteractive,
  csClickEvents,
  csFramed,
  csSetCaption,
  csOpaque,
  csDoubleClicks,
  csFixedWidth,
  csFixedHeight,
  csNoDesignVisible,
  csReplicatable,
  csNoStdEvents,
  csDisplayDragImage,
  csReflector,
  csActionClient,
  csMenuEvents
};
using TControlStyle = Set<TControlStyleItem>;
enum TControlStateItem {
  csLButtonDown,
  csClicked,
  csPalette,
  csReadingState,
  csAlignmentNeeded,
  csFocusing,
  csCreating,
  csPaintCopy,
  csCustomPaint,
  csDestroyingHandle,
  csDocking
};
using TControlState = Set<TControlStateItem>;

// Reading order of a control's text. bdRightToLeft: the text reads from right to left, the
// alignment is mirrored (taLeftJustify keeps to the right edge) and scroll bars stand at the
// left; bdRightToLeftNoAlign keeps the alignment; bdRightToLeftReadingOnly keeps the alignment and
// the scroll bars. The window's extended styles carry it (WS_EX_RTLREADING, WS_EX_RIGHT,
// WS_EX_LEFTSCROLLBAR); the platform window reads from right to left through its layout
// direction.
enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

// Border styles of controls and forms (controls use bsNone and bsSingle).
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;

// Cursors: negative numbers are the standard shapes, positive ones are registered in
// Screen->SetCursors.
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crSize = -22;

// Short cuts: a virtual-key code with scShift, scCtrl and scAlt ("Alt+Down" is 32808).
using TShortCut = Word;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;
TShortCut ShortCut(Word key, TShiftState shift);
void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift);
// The short cut of a key message (WM_KEYDOWN/WM_SYSKEYDOWN/CN_KEYDOWN) with the current shift keys.
TShortCut ShortCutFromMessage(const TMessage& message);

// Shift state of key messages (from the key data and the keyboard state) and of mouse messages
// (from the MK_ flags and the Alt key).
TShiftState KeyDataToShiftState(LPARAM keyData);
TShiftState KeysToShiftState(WPARAM keys);
// The keyboard state right now (Shift, Ctrl, Alt, mouse buttons).
TShiftState KeyboardStateToShiftState();

using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent =
    std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TCanResizeEvent = std::function<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;

// Dragging a control with the mouse. With dmAutomatic a left press starts a drag by itself; with
// dmManual the control calls BeginDrag. A drag begun without Immediate starts only once the mouse
// has moved Threshold pixels (the system's drag distance when -1) from the press; until it ends the
// control's mouse messages belong to the drag. No window of this program accepts a drop: a drag
// ends at the release, at Escape or when the mouse mode is cancelled, always without a target.
enum TDragMode { dmManual, dmAutomatic };
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;

// Docking a control into a windowed control (ManualDock). The control reaches the dock site as
// CM_DOCKCLIENT, whose LParam points to a TDragDockObject; the site decides where it goes (by
// default DoAddDockClient makes it the site's child at DockRect). Only docking from code is
// offered: no window docks by dragging.
struct TDragDockObject {
  TControl* Control = nullptr;  // the control being docked
  TRect DockRect;               // where it goes, in the site's client coordinates
};

// Limits on a control's size; 0 means no limit.
class TSizeConstraints : public TPersistent {
 public:
  explicit TSizeConstraints(TControl* control) : FControl(control) {}
  void Assign(TPersistent* source) override;
  int MinWidth() const { return FMinWidth; }
  int MinHeight() const { return FMinHeight; }
  int MaxWidth() const { return FMaxWidth; }
  int MaxHeight() const { return FMaxHeight; }
  void SetMinWidth(int value);
  void SetMinHeight(int value);
  void SetMaxWidth(int value);
  void SetMaxHeight(int value);
  TNotifyEvent OnChange;

 private:
  void Changed();
  TControl* FControl;
  int FMinWidth = 0, FMinHeight = 0, FMaxWidth = 0, FMaxHeight = 0;
};

// What a windowed control asks of its window (CreateParams). Honoured: WS_POPUP (a top-level
// window that never takes activation or focus; its Left/Top are screen coordinates), WS_BORDER
// (a one-pixel frame), WS_EX_CLIENTEDGE (a two-pixel sunken edge), WS_EX_STATICEDGE,
// WS_DLGFRAME, WS_HSCROLL/WS_VSCROLL (window scroll bars), WS_EX_TOPMOST; forms also read the
// caption styles. CS_DBLCLKS in WindowClassStyle turns double clicks into WM_xBUTTONDBLCLK.
struct TCreateParams {
  AnsiString Caption;
  unsigned Style = 0;
  unsigned ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
  unsigned WindowClassStyle = 0;
};

// What CM_HINTSHOW passes (by address in LParam) for the control to adjust before a hint shows.
struct THintInfo {
  TControl* HintControl = nullptr;
  TPoint HintPos;        // screen position of the hint window's top-left
  int HintMaxWidth = 0;  // width limit of the hint text
  TColor HintColor = 0;
  TRect CursorRect;       // client rectangle of HintControl within which the hint stays
  TPoint CursorPos;       // mouse position in HintControl's client coordinates
  int ReshowTimeout = 0;  // ms after which the hint is asked for again (0: never)
  int HideTimeout = 0;    // ms after which the hint hides (0: the application's pause)
  AnsiString HintStr;
  void* HintData = nullptr;
  // Makes the window this hint shows in (its owner is the application); empty: the usual one.
  std::function<THintWindow*(TComponent* Owner)> HintWindowClass;
};

class TControlCanvas;
class TBasicAction;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // ---- Actions ----------------------------------------------------------------------------------
  // An action that neither its list nor its own handlers took is offered to the focused control:
  // true when the control ran it (or decided its state). The control's own: the action runs on
  // the control when it handles the control as its target (HandlesTarget).
  virtual bool ExecuteAction(TBasicAction* Action);
  virtual bool UpdateAction(TBasicAction* Action);

  // ---- Reading order -----------------------------------------------------------------------------
  // A control with ParentBiDiMode (the default) follows its parent's BiDiMode; setting BiDiMode
  // clears it. A change re-creates the window (CM_BIDIMODECHANGED) and passes on to the children.
  TBiDiMode BiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode value);
  bool ParentBiDiMode() const { return FParentBiDiMode; }
  void SetParentBiDiMode(bool value);
  // Text reads from right to left (any right-to-left mode).
  virtual bool UseRightToLeftReading() const { return FBiDiMode != bdLeftToRight; }
  // Alignment is mirrored (bdRightToLeft only).
  virtual bool UseRightToLeftAlignment() const { return FBiDiMode == bdRightToLeft; }
  // Scroll bars at the left.
  bool UseRightToLeftScrollBar() const {
    return FBiDiMode == bdRightToLeft || FBiDiMode == bdRightToLeftNoAlign;
  }
  // The side the control's own content keeps to, as the control answers CM_CONTROLSALIGNMENT
  // (taLeftJustify unless it answers otherwise): a window with mirrored alignment whose content
  // keeps to the left gets WS_EX_RIGHT.
  TAlignment GetControlsAlignment();

  // ---- Parent and geometry -------------------------------------------------------------------
  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int value) { SetBounds(value, FTop, FWidth, FHeight); }
  void SetTop(int value) { SetBounds(FLeft, value, FWidth, FHeight); }
  void SetWidth(int value) { SetBounds(FLeft, FTop, value, FHeight); }
  void SetHeight(int value) { SetBounds(FLeft, FTop, FWidth, value); }
  // Bounds in the parent's client coordinates (screen coordinates for windows without a
  // parent window). Applies Constraints and CanResize; realigns the parent.
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  TRect ClientRect() const { return GetClientRect(); }
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }
  void SetClientWidth(int value) { SetClientSize(value, ClientHeight()); }
  void SetClientHeight(int value) { SetClientSize(ClientWidth(), value); }
  void SetClientSize(int width, int height);
  // Screen position of the client area's top-left.
  TPoint ClientOrigin() const { return GetClientOrigin(); }
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign value);
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors value);
  TSizeConstraints* Constraints() const { return FConstraints.get(); }
  bool AutoSize() const { return FAutoSize; }
  virtual void SetAutoSize(bool value);

  // ---- State and appearance ------------------------------------------------------------------
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  void Show();
  void Hide() { SetVisible(false); }
  bool Enabled() const { return GetEnabled(); }
  void SetEnabled(bool value) { SetEnabledImpl(value); }
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool value);
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* value) { FFont->Assign(value); }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool value);
  AnsiString Text() const { return GetText(); }
  void SetText(const AnsiString& value);
  AnsiString Caption() const { return GetText(); }
  void SetCaption(const AnsiString& value) { SetText(value); }
  const AnsiString& Hint() const { return FHint; }
  void SetHint(const AnsiString& value) { FHint = value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool value);
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool value);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor value);
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  // M is TPopupMenu; the conversion to its component base happens where the menus unit is known.
  template <typename M>
  void SetPopupMenu(M* value) {
    SetPopupMenuImpl(value, value);
  }
  void SetPopupMenu(std::nullptr_t) { SetPopupMenuImpl(nullptr, nullptr); }
  const TControlStyle& ControlStyle() const { return FControlStyle; }
  void SetControlStyle(const TControlStyle& value) { FControlStyle = value; }
  const TControlState& ControlState() const { return FControlState; }
  void SetControlState(const TControlState& value) { FControlState = value; }
  bool IsWindowed() const { return FIsWindowed; }
  // Every control whose parents up to a form are visible, and the form shows.
  virtual bool IsShowingOnScreen() const;

  bool MouseCapture() const;
  void SetMouseCapture(bool value);

  // ---- Dragging ------------------------------------------------------------------------------
  TDragMode DragMode() const { return FDragMode; }
  void SetDragMode(TDragMode value) { FDragMode = value; }
  void BeginDrag(bool Immediate, int Threshold = -1);
  // A drag has started (the mouse moved past the threshold, or Immediate).
  bool Dragging() const { return FDragState == dgsDragging; }
  // Ends a drag (pending or started); Drop asks to drop it where the mouse is (nowhere here).
  void EndDrag(bool Drop);

  // ---- Docking -------------------------------------------------------------------------------
  // Docks the control into NewDockSite, keeping its size, at the site's top-left: the site
  // hears CM_DOCKCLIENT. A dock the site cannot make raises its exception, with the control
  // left where it was. False (nothing done) without a site.
  bool ManualDock(TWinControl* NewDockSite);
  // Puts the control into NewDockSite at ARect through the site's DoAddDockClient. A windowed
  // control cannot be docked into itself or into a control it holds (EInvalidOperation).
  virtual void Dock(TWinControl* NewDockSite, const TRect& ARect);

  // ---- Actions -------------------------------------------------------------------------------
  virtual void Invalidate();
  virtual void Update();
  virtual void Repaint();
  void Refresh() { Repaint(); }
  void BringToFront() { SetZOrder(true); }
  void SendToBack() { SetZOrder(false); }
  LRESULT Perform(Cardinal msg, WPARAM wParam = 0, LPARAM lParam = 0);
  // The message entry; starts as WndProc and may be replaced to subclass an instance (keep
  // the old value and call it for the messages you do not take).
  std::function<void(TMessage&)> WindowProc;

  // ---- Events --------------------------------------------------------------------------------
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TContextPopupEvent OnContextPopup;
  TCanResizeEvent OnCanResize;
  TNotifyEvent OnStartDrag;
  TEndDragEvent OnEndDrag;

 protected:
  friend class TWinControl;
  friend class TUiInternals;
  friend class TSizeConstraints;

  virtual void WndProc(TMessage& Message);
  virtual void Dispatch(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message);

  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void Resize();
  virtual bool CanResize(int& NewWidth, int& NewHeight);
  // With AutoSize: the size the content needs (false keeps the size).
  virtual bool CanAutoSize(int& NewWidth, int& NewHeight);
  virtual void AdjustSize();
  virtual void DoContextPopup(TPoint MousePos, bool& Handled);
  virtual void DoStartDrag();
  virtual void DoEndDrag(TObject* Target, int X, int Y);
  // The drag's share of the window procedure: true when it took the message.
  bool DragWndProc(TMessage& Message);
  virtual TPopupMenu* GetPopupMenu() const { return FPopupMenu; }
  virtual AnsiString GetText() const { return FText; }
  virtual void SetTextImpl(const AnsiString& value);
  virtual bool GetEnabled() const { return FEnabled; }
  virtual void SetEnabledImpl(bool value);
  virtual TRect GetClientRect() const { return Rect(0, 0, FWidth, FHeight); }
  virtual TPoint GetClientOrigin() const;
  virtual void SetZOrder(bool TopMost);
  virtual void RequestAlign();
  virtual void VisibleChanging() {}
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;
  // Tells the parent form about a mouse press so that the focused control can end any mode
  // (drop-downs) that this press does not belong to: sends CM_CANCELMODE with this control.
  void SendCancelMode(TControl* Sender);
  // Paints the control with its parent's colours (the parent's font and colour changed).
  virtual void ParentFontChanged();
  virtual void ParentColorChanged();

  // Message methods.
  void WMLButtonDown(TMessage& Message);
  void WMRButtonDown(TMessage& Message);
  void WMMButtonDown(TMessage& Message);
  void WMLButtonDblClk(TMessage& Message);
  void WMRButtonDblClk(TMessage& Message);
  void WMMButtonDblClk(TMessage& Message);
  void WMMouseMove(TMessage& Message);
  void WMLButtonUp(TMessage& Message);
  void WMRButtonUp(TMessage& Message);
  void WMMButtonUp(TMessage& Message);
  void WMContextMenu(TMessage& Message);
  void WMCancelMode(TMessage& Message);
  void CMEnabledChanged(TMessage& Message);
  void CMVisibleChanged(TMessage& Message);
  void CMFontChanged(TMessage& Message);
  void CMColorChanged(TMessage& Message);
  void CMParentFontChanged(TMessage& Message);
  void CMParentColorChanged(TMessage& Message);
  void CMParentShowHintChanged(TMessage& Message);
  void CMMouseWheel(TMessage& Message);
  void CMHitTest(TMessage& Message);
  void CMParentBiDiModeChanged(TMessage& Message);

  void DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Shift);
  void DoMouseUp(TMessage& Message, TMouseButton Button);
  void SetPopupMenuImpl(TPopupMenu* menu, TComponent* asComponent);
  // Records the anchor distances from the current bounds and the parent's client size.
  void UpdateAnchorRules();
  // Moves without side effects (used when the window reports where it is).
  void UpdateBoundsRect(const TRect& r);

  TWinControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TAlign FAlign = alNone;
  TAnchors FAnchors{akLeft, akTop};
  bool FVisible = true;
  bool FEnabled = true;
  bool FAutoSize = false;
  TColor FColor = clWindow;
  bool FParentColor = true;
  std::unique_ptr<TFont> FFont;
  bool FParentFont = true;
  AnsiString FText;
  AnsiString FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  TCursor FCursor = crDefault;
  TBiDiMode FBiDiMode = bdLeftToRight;
  bool FParentBiDiMode = true;
  TPopupMenu* FPopupMenu = nullptr;
  TComponent* FPopupMenuComponent = nullptr;
  TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  TControlState FControlState;
  std::unique_ptr<TSizeConstraints> FConstraints;
  bool FIsWindowed = false;
  // Anchoring: the distances to the parent's right and bottom edges (or the centre ratio)
  // recorded when the bounds were last set, and the parent client size they belong to.
  TSize FAnchorParentSize;
  TRect FAnchorBounds;
  bool FAnchorMove = false;
  bool FFontChanging = false;
  enum TDragStateEh { dgsNone, dgsPending, dgsDragging };
  TDragMode FDragMode = dmManual;
  TDragStateEh FDragState = dgsNone;
  TPoint FDragStart;  // screen point of the press
  int FDragThreshold = 0;
  TCursor FDragSavedCursor = crDefault;

 private:
  void FontChanged(TObject* Sender);
  void DoConstrain(int& w, int& h) const;
  // SetBounds' common first step: the size auto-size (when on), Constraints and CanResize allow.
  // False when the bounds would stay as they are.
  bool FitBounds(int ALeft, int ATop, int& AWidth, int& AHeight);
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  // ---- Window --------------------------------------------------------------------------------
  // The window, created (with its parent's) when first asked for.
  HWND Handle();
  HWND WindowHandle() const { return FHandle; }
  bool HandleAllocated() const { return FHandle != nullptr; }
  void HandleNeeded();
  // Whether the window was made with mirrored alignment (UseRightToLeftAlignment then): a control
  // whose answer changed since needs its window made again.
  bool WindowRightToLeftAlignment() const { return FHandle && FWindowRightToLeftAlignment; }
  // Destroys the window (and the windows inside it) and creates it again when showing, so that
  // changed CreateParams take effect; call it whenever what CreateParams gives changes (also
  // before the window exists: the border the control reserves is worked out again).
  void RecreateWnd();
  // True when this control and all its parents are visible and its window is shown.
  bool Showing() const { return FShowing && (!FParent || FParent->Showing()); }
  bool IsShowingOnScreen() const override { return Showing(); }

  // ---- Children ------------------------------------------------------------------------------
  // Graphic controls first, then windowed ones, each in z-order from bottom to top.
  int ControlCount() const { return static_cast<int>(FControls.size() + FWinControls.size()); }
  TControl* Controls(int index) const;
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  bool ContainsControl(const TControl* Control) const;
  // The topmost visible child at a client point (disabled ones only with allowDisabled,
  // windowed ones only with allowWinControls).
  TControl* ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls = false) const;
  void Broadcast(TMessage& Message);
  void NotifyControls(Cardinal msg);
  // Moves every child by (DeltaX, DeltaY) and repaints: the content slides under the client area.
  void ScrollBy(int DeltaX, int DeltaY);
  void DisableAlign();
  void EnableAlign();
  void Realign();
  bool AlignDisabled() const { return FAlignLevel > 0; }

  // ---- Focus and tab order ---------------------------------------------------------------------
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool value);
  int TabOrder() const;
  void SetTabOrder(int value);
  virtual bool CanFocus() const;
  virtual bool Focused() const;
  virtual void SetFocus();
  // Windowed controls in tab order, depth first (a container, then what it holds).
  void GetTabOrderList(std::vector<TWinControl*>& list) const;
  TWinControl* FindNextControl(TWinControl* curControl, bool goForward, bool checkTabStop,
                               bool checkParent) const;
  void SelectNext(TWinControl* curControl, bool goForward, bool checkTabStop);

  // ---- Appearance ----------------------------------------------------------------------------
  TBrush* Brush() const { return FBrush.get(); }
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool value);
  bool ParentCtl3D() const { return FParentCtl3D; }
  void SetParentCtl3D(bool value);

  // Paints this control and its children, as they look, into dc or canvas at (x, y).
  void PaintTo(HDC dc, int x, int y);
  void PaintTo(TCanvas* canvas, int x, int y);

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void Invalidate() override;
  void Update() override;
  void Repaint() override;

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;

 protected:
  friend class TControl;
  friend class TCustomForm;
  friend class TUiInternals;

  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

  // ---- Window life ---------------------------------------------------------------------------
  virtual void CreateParams(TCreateParams& Params);
  virtual void CreateWnd();
  // Creates the window for Params; the default is a window the control paints itself. A
  // control backed by a native widget returns one made by the framework's widget factory.
  virtual HWND CreateWindowHandle(const TCreateParams& Params);
  virtual void DestroyWnd();
  virtual void DestroyWindowHandle();
  void CreateHandle();
  void DestroyHandle();
  void UpdateShowing();
  void UpdateControlState();
  // The window moved or was resized by the window system (or SetWindowPos): read its bounds.
  void UpdateBounds();
  TRect GetClientRect() const override;
  TPoint GetClientOrigin() const override;
  // The non-client insets (border, scroll bars) WM_NCCALCSIZE gives for the current size.
  TRect NonClientInsets() const;
  void InvalidateNonClient() { FNonClientValid = false; }
  void SetZOrder(bool TopMost) override;

  // ---- Docking -------------------------------------------------------------------------------
  // A control docked into this one (Dock): by default it becomes a child at ARect.
  virtual void DoAddDockClient(TControl* Client, const TRect& ARect);

  // ---- Layout ----------------------------------------------------------------------------------
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  virtual void AdjustClientRect(TRect& Rect);
  void AlignControl(TControl* AControl);

  // ---- Keys and focus --------------------------------------------------------------------------
  virtual void KeyDown(Word& Key, TShiftState Shift);
  virtual void KeyUp(Word& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  // Handled (true) when the form's preview or this control consumed the key.
  bool DoKeyDown(TMessage& Message);
  bool DoKeyUp(TMessage& Message);
  bool DoKeyPress(TMessage& Message);
  // A key down the control left alone that the window system uses itself (the menu bar's and the
  // pop-up menu's keys); true when it used it.
  bool SystemKeyDown(TMessage& Message);
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
  virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
  virtual void MouseWheelHandler(TMessage& Message);
  virtual void DoEnter();
  virtual void DoExit();
  // Short cuts of the popup menus up the parent chain and of the parent form.
  bool IsMenuKey(TMessage& Message);

  // ---- Painting --------------------------------------------------------------------------------
  virtual void PaintWindow(HDC DC);
  void PaintHandler(TMessage& Message);
  void PaintControls(HDC DC, TControl* First);
  // Routes mouse messages over graphic children (or to the one holding the capture).
  bool IsControlMouseMsg(TMessage& Message);

  // Message methods.
  void WMPaint(TMessage& Message);
  void WMEraseBkgnd(TMessage& Message);
  void WMNCCalcSize(TMessage& Message);
  void WMNCPaint(TMessage& Message);
  void WMSetFocus(TMessage& Message);
  void WMKillFocus(TMessage& Message);
  void WMKeyDown(TMessage& Message);
  void WMKeyUp(TMessage& Message);
  void WMChar(TMessage& Message);
  void WMSysKeyDown(TMessage& Message);
  void WMSysKeyUp(TMessage& Message);
  void WMSysChar(TMessage& Message);
  void WMSize(TMessage& Message);
  void WMMove(TMessage& Message);
  void WMWindowPosChanged(TMessage& Message);
  void WMSetCursor(TMessage& Message);
  void WMMouseWheel(TMessage& Message);
  void WMGetDlgCode(TMessage& Message) { Message.Result = 0; }
  void CNKeyDown(TMessage& Message);
  void CNKeyUp(TMessage& Message);
  void CNChar(TMessage& Message);
  void CNSysKeyDown(TMessage& Message);
  void CNSysChar(TMessage& Message);
  void CMChildKey(TMessage& Message);
  void CMDialogKey(TMessage& Message);
  void CMDialogChar(TMessage& Message);
  void CMFocusChanged(TMessage& Message);
  void CMEnter(TMessage&) { DoEnter(); }
  void CMExit(TMessage&) { DoExit(); }
  void CMShowingChanged(TMessage& Message);
  void CMVisibleChangedWin(TMessage& Message);
  void CMEnabledChangedWin(TMessage& Message);
  void CMColorChangedWin(TMessage& Message);
  void CMFontChangedWin(TMessage& Message);
  void CMCtl3DChanged(TMessage& Message);
  void CMParentCtl3DChanged(TMessage& Message);
  void CMShowHintChanged(TMessage& Message);
  void CMCursorChanged(TMessage& Message);
  void CMRecreateWnd(TMessage& Message);
  void CMTextChanged(TMessage& Message);
  void CMBiDiModeChanged(TMessage& Message);

  HWND FHandle = nullptr;
  std::vector<TControl*> FControls;        // graphic children, bottom to top
  std::vector<TWinControl*> FWinControls;  // windowed children, bottom to top
  std::vector<TWinControl*> FTabList;      // windowed children in tab order
  bool FShowing = false;
  bool FTabStop = false;
  std::unique_ptr<TBrush> FBrush;
  bool FCtl3D = true;
  bool FParentCtl3D = true;
  int FAlignLevel = 0;
  mutable TRect FNonClient;  // insets: Left, Top, Right, Bottom
  mutable bool FNonClientValid = false;
  bool FRecreating = false;
  bool FWindowRightToLeftAlignment = false;

 private:
  void Insert(TControl* AControl);
  void Remove(TControl* AControl);
  void DoAlign(TAlign align, TControl* AControl, TRect& rect);
  void DoAnchors(const TRect& rect);
  bool FAligning = false;
};

// A windowed control that paints itself through Canvas in Paint.
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  TCanvas* Canvas() const;

 protected:
  virtual void Paint() {}
  void PaintWindow(HDC DC) override;

 private:
  std::unique_ptr<TControlCanvas> FCanvas;
};

// A control without a window: its parent paints it (Paint through Canvas) and routes the
// mouse to it.
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  TCanvas* Canvas() const;

 protected:
  void Dispatch(TMessage& Message) override;
  virtual void Paint() {}

 private:
  std::unique_ptr<TControlCanvas> FCanvas;
};

// The canvas of a control: while the control paints it draws on the paint's device context;
// at other times on a context of the control's window (for a graphic control, of its parent's
// window, moved and clipped to the control), released when the current event ends.
class TControlCanvas : public TCanvas {
 public:
  explicit TControlCanvas(TControl* control) : FControl(control) {}
  ~TControlCanvas() override;
  TControl* Control() const { return FControl; }
  // Releases the context the canvas made for itself (not one it was given).
  void FreeHandle();

 protected:
  void CreateHandle() override;

 private:
  TControl* FControl;
  HWND FWindow = nullptr;
};

// The parts of a hint "short|long" (the whole hint when it has no bar).
AnsiString GetShortHint(const AnsiString& hint);
AnsiString GetLongHint(const AnsiString& hint);

// The form a control sits on (the topmost form up its parent chain), or nullptr.
TCustomForm* GetParentForm(const TControl* control);
// The control whose window is wnd, or nullptr.
TWinControl* FindControl(HWND wnd);
// The control that holds the mouse capture, or nullptr; setting nullptr releases it.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* control);

// Called by the menus unit so that controls can pop up their PopupMenu on a right click: pops
// `menu` up at the screen point (x, y) for `control`.
using TPopupMenuHook = void (*)(TPopupMenu* menu, TControl* control, int x, int y);
void SetPopupMenuHook(TPopupMenuHook hook);
