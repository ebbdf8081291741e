/*
 * Implements the control tree of a user-interface framework that offers a Win32-style message API
 * over a Qt backend. Messages go through `Perform` into the replaceable `WindowProc`, then to the
 * virtual `WndProc`, `Dispatch` and finally `DefaultHandler`; windowed controls forward any
 * unclaimed message to the native window. `TControl` keeps bounds, alignment, anchors and
 * properties inherited from the parent. `TWinControl` adds child lists, layout, the window
 * handle's life cycle, focus, keyboard, wheel and painting, and it paints its windowless children
 * itself. File-level state holds the mouse-capture control, the pop-up menu hook and a list of
 * canvases that own device contexts. All open canvases are released whenever any window handle is
 * destroyed.
 */
#include "framework/ui/Controls.h"

#include <algorithm>

#include "framework/ui/Forms.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/QtBackend.h"
#include "framework/ui/WinApi.h"

namespace {

// Called by `WMContextMenu` when a control has a pop-up menu. While this is null, a control that
// does not handle `OnContextPopup` passes the request to its parent.
TPopupMenuHook gPopupMenuHook = nullptr;
// Cache of the control holding the mouse. A windowless control captures through its parent's
// window, so the window-system capture alone cannot name it; `GetCaptureControl` checks this cache
// against `GetCapture()` on each call.
TControl* gCaptureControl = nullptr;

// The list is a function-local static, so it is built on first use. It holds every canvas that has
// acquired a device context in `TControlCanvas::CreateHandle`, with no duplicates.
// `ReleaseControlCanvases` empties it.
std::vector<TControlCanvas*>& OpenCanvases() {
  static std::vector<TControlCanvas*> canvases;
  return canvases;
}

// Anchors that follow from an alignment.
TAnchors AnchorsOf(TAlign align) {
  // Example: `alTop` returns left, top and right, so such a control stretches with its parent's
  // width. `alNone` and any other value fall to left and top, which `DoAnchors` treats as needing
  // no work.
  switch (align) {
    case alTop:
      return {akLeft, akTop, akRight};
    case alBottom:
      return {akLeft, akRight, akBottom};
    case alLeft:
      return {akLeft, akTop, akBottom};
    case alRight:
      return {akRight, akTop, akBottom};
    case alClient:
      return {akLeft, akTop, akRight, akBottom};
    default:
      return {akLeft, akTop};
  }
}

// Sets the flag for the lifetime of the guard.
struct TFlagGuard {
  // The guard sets the referenced flag to true and restores its earlier value on scope exit,
  // including when an exception unwinds the scope. Nested guards on one flag therefore leave it
  // set until the outermost guard ends.
  bool& Flag;
  bool Old;
  explicit TFlagGuard(bool& f) : Flag(f), Old(f) { Flag = true; }
  ~TFlagGuard() { Flag = Old; }
};

}  // namespace

// ---- Free functions
// ----------------------------------------------------------------------------------------

TShortCut ShortCut(Word key, TShiftState shift) {
  // A key with any bit in its high byte yields `scNone`. Only keys that fit the low byte are
  // combined with the modifier flags.
  if (key & 0xFF00) return scNone;
  TShortCut result = key;
  if (shift.Contains(ssShift)) result |= scShift;
  if (shift.Contains(ssCtrl)) result |= scCtrl;
  if (shift.Contains(ssAlt)) result |= scAlt;
  return result;
}

void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift) {
  // Inverse of `ShortCut`: the key is whatever remains after masking off the three modifier flags.
  key = shortCut & ~(scShift | scCtrl | scAlt);
  shift.Clear();
  if (shortCut & scShift) shift << ssShift;
  if (shortCut & scCtrl) shift << ssCtrl;
  if (shortCut & scAlt) shift << ssAlt;
}

TShortCut ShortCutFromMessage(const TMessage& message) {
  // The low word of `WParam` is the virtual key. The shift state comes from the keyboard state and
  // from the key data in `LParam`.
  return ShortCut(LoWord(message.WParam), KeyDataToShiftState(message.LParam));
}

TShiftState KeyDataToShiftState(LPARAM keyData) {
  TShiftState s;
  // `GetKeyState` returns a negative value while the key is held down. Shift and Ctrl are read
  // this way, while Alt comes from the message's key data.
  if (GetKeyState(VK_SHIFT) < 0) s << ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s << ssCtrl;
  // Bit 29 of a key message's key data is the context code, which is set when Alt was down as the
  // key was pressed.
  if (keyData & (1 << 29)) s << ssAlt;
  return s;
}

// Mouse messages carry the `MK_` button and modifier flags in `WParam`. Alt is not among those
// flags, so it is read from the live keyboard state.
TShiftState KeysToShiftState(WPARAM keys) {
  TShiftState s;
  if (keys & MK_SHIFT) s << ssShift;
  if (keys & MK_CONTROL) s << ssCtrl;
  if (keys & MK_LBUTTON) s << ssLeft;
  if (keys & MK_RBUTTON) s << ssRight;
  if (keys & MK_MBUTTON) s << ssMiddle;
  if (GetKeyState(VK_MENU) < 0) s << ssAlt;
  return s;
}

// Builds the whole state from the live keyboard and mouse-button state, for callers that have no
// message at hand.
TShiftState KeyboardStateToShiftState() {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s << ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s << ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s << ssAlt;
  if (GetKeyState(VK_LBUTTON) < 0) s << ssLeft;
  if (GetKeyState(VK_RBUTTON) < 0) s << ssRight;
  if (GetKeyState(VK_MBUTTON) < 0) s << ssMiddle;
  return s;
}

// Climbs to the root of the parent chain and returns it only if it is a form. A control whose
// topmost ancestor is not a form therefore gets null.
TCustomForm* GetParentForm(const TControl* control) {
  if (!control) return nullptr;
  while (control->Parent()) control = control->Parent();
  return dynamic_cast<TCustomForm*>(const_cast<TControl*>(control));
}

// A handle is dereferenced only after the backend confirms the window is still live. The result is
// the windowed control that owns the window.
TWinControl* FindControl(HWND wnd) { return qtui::IsLiveWindow(wnd) ? wnd->Control : nullptr; }

// When nothing holds the capture, the cache is cleared so a stale control is never returned.
TControl* GetCaptureControl() {
  HWND cap = GetCapture();
  if (!cap) {
    gCaptureControl = nullptr;
    return nullptr;
  }
  // A windowed control owns its own window. A windowless control captures through its parent's
  // window, so that window is compared instead.
  if (gCaptureControl) {
    HWND own = gCaptureControl->IsWindowed()
                   ? static_cast<TWinControl*>(gCaptureControl)->WindowHandle()
                   : (gCaptureControl->Parent() ? gCaptureControl->Parent()->WindowHandle() : nullptr);
    if (own == cap) return gCaptureControl;
  }
  // The cache no longer matches the captured window, so the owner is looked up from the window
  // itself. That lookup can only find windowed controls.
  gCaptureControl = FindControl(cap);
  return gCaptureControl;
}

// The capture is released and the cache cleared first, so passing null simply ends any capture.
// `Handle()` may create the window that will take the capture.
void SetCaptureControl(TControl* control) {
  ReleaseCapture();
  gCaptureControl = nullptr;
  if (!control) return;
  if (control->IsWindowed()) {
    SetCapture(static_cast<TWinControl*>(control)->Handle());
  } else {
    // A windowless control without a parent has no window to capture through. It gets no capture
    // and the cache stays null.
    if (!control->Parent()) return;
    SetCapture(control->Parent()->Handle());
  }
  gCaptureControl = control;
}

void SetPopupMenuHook(TPopupMenuHook hook) { gPopupMenuHook = hook; }

void qtui::ReleaseControlCanvases() {
  // The list is moved out and cleared before the loop because each `FreeHandle` calls
  // `ForgetControlCanvas`, which edits the live list. The explicit clear leaves the moved-from
  // vector known to be empty.
  auto list = std::move(OpenCanvases());
  OpenCanvases().clear();
  for (TControlCanvas* c : list) c->FreeHandle();
}

// Registration is idempotent, so a canvas that creates its handle again is listed only once.
void qtui::RegisterControlCanvas(TControlCanvas* canvas) {
  auto& list = OpenCanvases();
  if (std::find(list.begin(), list.end(), canvas) == list.end()) list.push_back(canvas);
}

void qtui::ForgetControlCanvas(TControlCanvas* canvas) {
  auto& list = OpenCanvases();
  list.erase(std::remove(list.begin(), list.end(), canvas), list.end());
}

// ---- TSizeConstraints
// ----------------------------------------------------------------------------------------

void TSizeConstraints::Assign(TPersistent* source) {
  // The fields are copied directly rather than through the setters, so no re-clamping happens.
  // `Changed` then runs once for all four values.
  if (auto* c = dynamic_cast<TSizeConstraints*>(source)) {
    FMinWidth = c->FMinWidth;
    FMinHeight = c->FMinHeight;
    FMaxWidth = c->FMaxWidth;
    FMaxHeight = c->FMaxHeight;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

// A value of 0 means "no limit" (see `DoConstrain`), and negative input becomes 0. The early
// return compares the raw value, so passing -5 while the field is 0 still calls `Changed`.
void TSizeConstraints::SetMinWidth(int value) {
  if (value == FMinWidth) return;
  FMinWidth = std::max(0, value);
  // The maximum is raised to keep min ≤ max. Example: with max 100, `SetMinWidth(150)` makes max
  // 150.
  if (FMaxWidth > 0 && FMaxWidth < FMinWidth) FMaxWidth = FMinWidth;
  Changed();
}
void TSizeConstraints::SetMinHeight(int value) {
  if (value == FMinHeight) return;
  FMinHeight = std::max(0, value);
  if (FMaxHeight > 0 && FMaxHeight < FMinHeight) FMaxHeight = FMinHeight;
  Changed();
}
// Lowering a maximum drags the minimum down with it. Example: min 80 and `SetMaxWidth(50)` gives
// min 50. `SetMaxWidth(0)` removes the limit and leaves the minimum alone.
void TSizeConstraints::SetMaxWidth(int value) {
  if (value == FMaxWidth) return;
  FMaxWidth = std::max(0, value);
  if (FMaxWidth > 0 && FMinWidth > FMaxWidth) FMinWidth = FMaxWidth;
  Changed();
}
void TSizeConstraints::SetMaxHeight(int value) {
  if (value == FMaxHeight) return;
  FMaxHeight = std::max(0, value);
  if (FMaxHeight > 0 && FMinHeight > FMaxHeight) FMinHeight = FMaxHeight;
  Changed();
}

// The control's current bounds are reapplied so that `FitBounds` clamps them to the new limits at
// once. Constraints not attached to a control only fire `OnChange`.
void TSizeConstraints::Changed() {
  if (FControl) FControl->SetBounds(FControl->Left(), FControl->Top(), FControl->Width(), FControl->Height());
  if (OnChange) OnChange(this);
}

// ---- TControl
// ----------------------------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner),
      FFont(std::make_unique<TFont>()),
      FConstraints(std::make_unique<TSizeConstraints>(this)) {
  // By default `WindowProc` calls the virtual `WndProc`. Assigning another handler lets code
  // subclass the control, and the new handler can still call `WndProc`.
  WindowProc = [this](TMessage& m) { WndProc(m); };
  // Edits to the font arrive in `FontChanged`, which detaches the control from its parent's font.
  FFont->OnChange = [this](TObject* s) { FontChanged(s); };
}

// The control is marked as destroying before it leaves its parent.
TControl::~TControl() {
  FComponentState << csDestroying;
  TUiInternals::ControlDestroying(this);
  if (FParent) FParent->RemoveControl(this);
  // The free notification on the pop-up menu component is dropped, so the menu's later destruction
  // does not notify this destroyed control.
  if (FPopupMenuComponent) RemoveFreeNotification(FPopupMenuComponent);
  // The font callback is detached so that font changes during the rest of teardown do not call
  // into a partly destroyed control.
  FFont->OnChange = nullptr;
}

// The old parent removes the control before the new parent inserts it. `InsertControl` is the step
// that sets `FParent`.
void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

// A message is built with Result 0 and routed through `WindowProc` when it is set, or straight to
// `WndProc` otherwise. The handler's Result becomes the return value.
LRESULT TControl::Perform(Cardinal msg, WPARAM wParam, LPARAM lParam) {
  TMessage m{msg, wParam, lParam, 0};
  if (WindowProc)
    WindowProc(m);
  else
    WndProc(m);
  return m.Result;
}

// Handles mouse messages here for every control.
void TControl::WndProc(TMessage& Message) {
  if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST) {
    // Without `csDoubleClicks`, a double click arrives as a second plain button-down. In that case
    // neither `DblClick` nor `ssDouble` occurs.
    if (!FControlStyle.Contains(csDoubleClicks)) {
      switch (Message.Msg) {
        case WM_LBUTTONDBLCLK:
          Message.Msg = WM_LBUTTONDOWN;
          break;
        case WM_RBUTTONDBLCLK:
          Message.Msg = WM_RBUTTONDOWN;
          break;
        case WM_MBUTTONDBLCLK:
          Message.Msg = WM_MBUTTONDOWN;
          break;
      }
    }
    // `csLButtonDown` follows the left button between down and up, after any double-click
    // conversion.
    if (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK)
      FControlState << csLButtonDown;
    else if (Message.Msg == WM_LBUTTONUP)
      FControlState >> csLButtonDown;
  }
  // Drag-and-drop processing sees the message first and consumes it by returning true.
  if (DragWndProc(Message)) return;
  Dispatch(Message);
}

// Maps each known message to its handler. Any message not listed here goes to `DefaultHandler`.
void TControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
      WMLButtonDown(Message);
      return;
    case WM_RBUTTONDOWN:
      WMRButtonDown(Message);
      return;
    case WM_MBUTTONDOWN:
      WMMButtonDown(Message);
      return;
    case WM_LBUTTONDBLCLK:
      WMLButtonDblClk(Message);
      return;
    case WM_RBUTTONDBLCLK:
      WMRButtonDblClk(Message);
      return;
    case WM_MBUTTONDBLCLK:
      WMMButtonDblClk(Message);
      return;
    case WM_MOUSEMOVE:
      WMMouseMove(Message);
      return;
    case WM_LBUTTONUP:
      WMLButtonUp(Message);
      return;
    case WM_RBUTTONUP:
      WMRButtonUp(Message);
      return;
    case WM_MBUTTONUP:
      WMMButtonUp(Message);
      return;
    case WM_CONTEXTMENU:
      WMContextMenu(Message);
      return;
    case WM_CANCELMODE:
      WMCancelMode(Message);
      return;
    case CM_ENABLEDCHANGED:
      CMEnabledChanged(Message);
      return;
    case CM_VISIBLECHANGED:
      CMVisibleChanged(Message);
      return;
    case CM_FONTCHANGED:
      CMFontChanged(Message);
      return;
    case CM_COLORCHANGED:
      CMColorChanged(Message);
      return;
    case CM_PARENTFONTCHANGED:
      CMParentFontChanged(Message);
      return;
    case CM_PARENTCOLORCHANGED:
      CMParentColorChanged(Message);
      return;
    case CM_PARENTSHOWHINTCHANGED:
      CMParentShowHintChanged(Message);
      return;
    case CM_MOUSEWHEEL:
      CMMouseWheel(Message);
      return;
    case CM_HITTEST:
      CMHitTest(Message);
      return;
    // Text and reading-order changes only need a repaint at this level. `TWinControl::Dispatch`
    // handles both messages itself.
    case CM_TEXTCHANGED:
      Invalidate();
      return;
    case CM_BIDIMODECHANGED:
      Invalidate();
      return;
    case CM_PARENTBIDIMODECHANGED:
      CMParentBiDiModeChanged(Message);
      return;
  }
  DefaultHandler(Message);
}

void TControl::DefaultHandler(TMessage& Message) {
  // A right-button release that no handler marked as used (Result 0) becomes a `WM_CONTEXTMENU` at
  // the screen point. Because `WMRButtonUp` calls `DoMouseUp` first, `OnMouseUp` fires before the
  // menu request.
  if (Message.Msg == WM_RBUTTONUP && Message.Result == 0) {
    TPoint p = ClientToScreen(SmallPointToPoint(Message.LParam));
    Perform(WM_CONTEXTMENU, 0, MakeLParam(p.X, p.Y));
  }
}

// Lets the parent form cancel any mode held by other controls, such as capture or a dropped-down
// list. A control without a form does nothing here.
void TControl::SendCancelMode(TControl* Sender) {
  if (TCustomForm* form = GetParentForm(this)) form->SendCancelMode(Sender);
}

// The message's key flags are merged with extra state such as `ssDouble` from the double-click
// handlers.
void TControl::DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Shift) {
  if (FControlStyle.Contains(csNoStdEvents)) return;
  TPoint p = SmallPointToPoint(Message.LParam);
  MouseDown(Button, KeysToShiftState(Message.WParam) + Shift, p.X, p.Y);
}

void TControl::DoMouseUp(TMessage& Message, TMouseButton Button) {
  if (FControlStyle.Contains(csNoStdEvents)) return;
  TPoint p = SmallPointToPoint(Message.LParam);
  MouseUp(Button, KeysToShiftState(Message.WParam), p.X, p.Y);
}

// Order matters: other controls' modes are cancelled, then default handling runs, capture is
// taken, the click is armed, and `OnMouseDown` fires last.
void TControl::WMLButtonDown(TMessage& Message) {
  SendCancelMode(this);
  DefaultHandler(Message);
  if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
  if (FControlStyle.Contains(csClickEvents)) FControlState << csClicked;
  DoMouseDown(Message, mbLeft, {});
}

void TControl::WMRButtonDown(TMessage& Message) {
  SendCancelMode(this);
  DefaultHandler(Message);
  DoMouseDown(Message, mbRight, {});
}

void TControl::WMMButtonDown(TMessage& Message) {
  SendCancelMode(this);
  DefaultHandler(Message);
  DoMouseDown(Message, mbMiddle, {});
}

// A double click fires `DblClick` but does not arm `csClicked`, so the release that follows does
// not also fire `Click`.
void TControl::WMLButtonDblClk(TMessage& Message) {
  SendCancelMode(this);
  DefaultHandler(Message);
  if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
  if (FControlStyle.Contains(csClickEvents)) DblClick();
  DoMouseDown(Message, mbLeft, {ssDouble});
}

void TControl::WMRButtonDblClk(TMessage& Message) {
  SendCancelMode(this);
  DefaultHandler(Message);
  DoMouseDown(Message, mbRight, {ssDouble});
}

void TControl::WMMButtonDblClk(TMessage& Message) {
  SendCancelMode(this);
  DefaultHandler(Message);
  DoMouseDown(Message, mbMiddle, {ssDouble});
}

void TControl::WMMouseMove(TMessage& Message) {
  DefaultHandler(Message);
  if (FControlStyle.Contains(csNoStdEvents)) return;
  TPoint p = SmallPointToPoint(Message.LParam);
  MouseMove(KeysToShiftState(Message.WParam), p.X, p.Y);
}

// Capture is released before `Click`. A click fires only if a press armed it and the release lies
// inside the client rectangle. Example: pressing, dragging out and releasing at (-5, 10) fires no
// click.
void TControl::WMLButtonUp(TMessage& Message) {
  DefaultHandler(Message);
  if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
  if (FControlState.Contains(csClicked)) {
    FControlState >> csClicked;
    if (PtInRect(ClientRect(), SmallPointToPoint(Message.LParam))) Click();
  }
  DoMouseUp(Message, mbLeft);
}

// Unlike the left and middle buttons, `OnMouseUp` runs before `DefaultHandler`, which may raise
// `WM_CONTEXTMENU`.
void TControl::WMRButtonUp(TMessage& Message) {
  DoMouseUp(Message, mbRight);
  DefaultHandler(Message);
}

void TControl::WMMButtonUp(TMessage& Message) {
  DefaultHandler(Message);
  DoMouseUp(Message, mbMiddle);
}

// A non-zero Result means a handler further down already showed a menu.
void TControl::WMContextMenu(TMessage& Message) {
  if (Message.Result != 0) return;
  TPoint screen = SmallPointToPoint(Message.LParam);
  // Screen point (-1, -1) marks a request made from the keyboard, as `SystemKeyDown` sends it.
  if (screen.X == -1 && screen.Y == -1) {
    // Asked from the keyboard: at an edit's text cursor, else in the control's middle.
    auto* windowed = dynamic_cast<TWinControl*>(this);
    // `CaretScreenPoint` fills the screen point when the window has a text cursor. Otherwise the
    // centre is used. Example: an 80×20 control uses client point (40, 10) converted to screen.
    if (!windowed || !windowed->HandleAllocated() || !qtui::CaretScreenPoint(windowed->WindowHandle(), screen))
      screen = ClientToScreen({Width() / 2, Height() / 2});
  }
  TPoint client = ScreenToClient(screen);
  bool handled = false;
  DoContextPopup(client, handled);
  if (handled) {
    Message.Result = 1;
    return;
  }
  // The menu is shown only through the hook. A control that has a menu but no hook set passes the
  // request on like one without a menu.
  if (TPopupMenu* menu = GetPopupMenu()) {
    if (gPopupMenuHook) {
      gPopupMenuHook(menu, this, screen.X, screen.Y);
      Message.Result = 1;
      return;
    }
  }
  // The parent receives the same screen-coordinate `LParam` and repeats the whole procedure. Its
  // Result reports whether any ancestor showed a menu.
  if (FParent) Message.Result = FParent->Perform(WM_CONTEXTMENU, 0, Message.LParam);
}

void TControl::WMCancelMode(TMessage& Message) {
  (void)Message;
  // Cancel mode ends this control's mouse capture.
  if (GetCaptureControl() == this) SetCaptureControl(nullptr);
}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
void TControl::Resize() {
  if (OnResize) OnResize(this);
}

// `OnCanResize` may both adjust the proposed size and veto it. It defaults to allowing the resize.
bool TControl::CanResize(int& NewWidth, int& NewHeight) {
  bool result = true;
  if (OnCanResize) OnCanResize(this, NewWidth, NewHeight, result);
  return result;
}

// The base control never autosizes. Subclasses override this to supply a size.
bool TControl::CanAutoSize(int& NewWidth, int& NewHeight) {
  (void)NewWidth;
  (void)NewHeight;
  return false;
}

// Reapplies the current bounds so that `FitBounds` asks `CanAutoSize` for a fitting size.
void TControl::AdjustSize() {
  if (!FAutoSize) return;
  SetBounds(FLeft, FTop, FWidth, FHeight);
}

void TControl::SetAutoSize(bool value) {
  if (value == FAutoSize) return;
  FAutoSize = value;
  if (value) AdjustSize();
}

// Limits of 0 are skipped. Minimums are applied before maximums, and the constraint setters keep
// min ≤ max.
void TControl::DoConstrain(int& w, int& h) const {
  const TSizeConstraints& c = *FConstraints;
  if (c.MinWidth() > 0 && w < c.MinWidth()) w = c.MinWidth();
  if (c.MaxWidth() > 0 && w > c.MaxWidth()) w = c.MaxWidth();
  if (c.MinHeight() > 0 && h < c.MinHeight()) h = c.MinHeight();
  if (c.MaxHeight() > 0 && h > c.MaxHeight()) h = c.MaxHeight();
}

// The size is settled in three steps: auto-size proposal, constraints, then the resize veto.
// Example: at 100×50, asking 30×50 with `MinWidth` 40 gives 40×50; if `CanResize` refuses, the
// size returns to 100×50. The result tells whether position or size still differs.
bool TControl::FitBounds(int ALeft, int ATop, int& AWidth, int& AHeight) {
  if (FAutoSize) {
    int w = AWidth, h = AHeight;
    if (CanAutoSize(w, h)) {
      AWidth = w;
      AHeight = h;
    }
  }
  DoConstrain(AWidth, AHeight);
  // `CanResize` is consulted only for a real size change. A veto keeps the old size but not the
  // old position.
  if ((AWidth != FWidth || AHeight != FHeight) && !CanResize(AWidth, AHeight)) {
    AWidth = FWidth;
    AHeight = FHeight;
  }
  return ALeft != FLeft || ATop != FTop || AWidth != FWidth || AHeight != FHeight;
}

// Returns early when nothing changes, which also stops repeated layout passes from doing work.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (!FitBounds(ALeft, ATop, AWidth, AHeight)) return;
  bool sized = AWidth != FWidth || AHeight != FHeight;
  // The old area is invalidated before the move and the new area after it, both in the parent's
  // window. A windowless control thus leaves no trace at its old place.
  if (FParent && FVisible) Invalidate();
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  if (FParent && FVisible) Invalidate();
  // `FAnchorMove` is set while layout code moves the control. Such moves must neither replace the
  // anchor reference nor request another alignment pass.
  if (!FAnchorMove) {
    UpdateAnchorRules();
    RequestAlign();
  }
  Perform(WM_WINDOWPOSCHANGED, 0, 0);
  // `Resize` is not called while the control is being loaded.
  if (sized && !FComponentState.Contains(csLoading)) Resize();
}

// Writes the bounds fields only, with no repaint, notification or layout. Callers follow up as
// needed.
void TControl::UpdateBoundsRect(const TRect& r) {
  FLeft = r.Left;
  FTop = r.Top;
  FWidth = r.Width();
  FHeight = r.Height();
}

// The non-client part is added back to the requested client size. Example: a 120×80 control with a
// 116×76 client area asked for 200×100 becomes 204×104.
void TControl::SetClientSize(int width, int height) {
  TRect client = ClientRect();
  SetBounds(FLeft, FTop, FWidth - client.Width() + width, FHeight - client.Height() + height);
}

// A windowless control's client area starts at its top-left corner inside the parent's client
// area. Without a parent, its own left and top are taken as the origin.
TPoint TControl::GetClientOrigin() const {
  if (!FParent) return {FLeft, FTop};
  TPoint p = FParent->ClientOrigin();
  return {p.X + FLeft, p.Y + FTop};
}

TPoint TControl::ClientToScreen(TPoint p) const {
  TPoint o = ClientOrigin();
  return {p.X + o.X, p.Y + o.Y};
}

TPoint TControl::ScreenToClient(TPoint p) const {
  TPoint o = ClientOrigin();
  return {p.X - o.X, p.Y - o.Y};
}

// Changing the alignment replaces the anchors with the ones it implies, so custom anchors are
// lost.
void TControl::SetAlign(TAlign value) {
  if (value == FAlign) return;
  FAlign = value;
  FAnchors = AnchorsOf(value);
  RequestAlign();
}

void TControl::SetAnchors(TAnchors value) {
  if (value == FAnchors) return;
  FAnchors = value;
  UpdateAnchorRules();
}

// Records the control's bounds and its parent's client size as the reference that `DoAnchors`
// scales from. Nothing is recorded during layout moves or without a parent.
void TControl::UpdateAnchorRules() {
  if (FAnchorMove || !FParent) return;
  FAnchorBounds = BoundsRect();
  TRect c = FParent->ClientRect();
  FAnchorParentSize = {c.Width(), c.Height()};
}

void TControl::RequestAlign() {
  if (FParent) FParent->AlignControl(this);
}

// The visible flag is set before `CM_VISIBLECHANGED` is sent, so handlers see the new value. The
// parent then lays out its children again.
void TControl::SetVisible(bool value) {
  if (value == FVisible) return;
  VisibleChanging();
  FVisible = value;
  Perform(CM_VISIBLECHANGED, value ? 1 : 0, 0);
  RequestAlign();
}

// Hidden non-form ancestors are shown first, through their own `Show`, which repeats this step
// further up. Forms are left for their own showing logic.
void TControl::Show() {
  if (FParent && !FParent->Visible() && dynamic_cast<TCustomForm*>(FParent) == nullptr) FParent->Show();
  SetVisible(true);
}

// True only when the control is visible and its parent is showing.
bool TControl::IsShowingOnScreen() const { return FVisible && FParent && FParent->Showing(); }

void TControl::SetEnabledImpl(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

// Setting a colour, even the current one, stops the control from following its parent's colour.
void TControl::SetColor(TColor value) {
  if (value == FColor) {
    FParentColor = false;
    return;
  }
  FColor = value;
  FParentColor = false;
  Perform(CM_COLORCHANGED, 0, 0);
}

// As with the colour, any explicit reading order detaches the control from its parent's, even if
// the value is unchanged.
void TControl::SetBiDiMode(TBiDiMode value) {
  FParentBiDiMode = false;
  if (value == FBiDiMode) return;
  FBiDiMode = value;
  Perform(CM_BIDIMODECHANGED, 0, 0);
}

void TControl::SetParentBiDiMode(bool value) {
  if (value == FParentBiDiMode) return;
  FParentBiDiMode = value;
  if (value && FParent) Perform(CM_PARENTBIDIMODECHANGED, 0, 0);
}

// Only a control that follows its parent and differs from it adopts the parent's mode and
// announces the change.
void TControl::CMParentBiDiModeChanged(TMessage&) {
  if (!FParentBiDiMode || !FParent || FParent->BiDiMode() == FBiDiMode) return;
  FBiDiMode = FParent->BiDiMode();
  Perform(CM_BIDIMODECHANGED, 0, 0);
}

// The control's alignment is whatever the `CM_CONTROLSALIGNMENT` handler writes into the result.
TAlignment TControl::GetControlsAlignment() {
  return static_cast<TAlignment>(Perform(CM_CONTROLSALIGNMENT, 0, 0));
}

void TControl::SetParentColor(bool value) {
  if (value == FParentColor) return;
  FParentColor = value;
  if (value && FParent) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

// `FFontChanging` is set while the parent's font is being copied in, so only edits from elsewhere
// clear `ParentFont`.
void TControl::FontChanged(TObject*) {
  if (FFontChanging) return;
  FParentFont = false;
  Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetParentFont(bool value) {
  if (value == FParentFont) return;
  FParentFont = value;
  if (value && FParent) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

// Skips the copy when the fonts already match. The guard makes `FontChanged` ignore the copy, so
// `ParentFont` stays true, and a single `CM_FONTCHANGED` follows.
void TControl::ParentFontChanged() {
  if (!FParentFont || !FParent) return;
  if (FFont->SameAs(*FParent->Font())) return;
  {
    TFlagGuard guard(FFontChanging);
    FFont->Assign(FParent->Font());
  }
  Perform(CM_FONTCHANGED, 0, 0);
}

// `CM_COLORCHANGED` is sent only when the adopted colour actually differs.
void TControl::ParentColorChanged() {
  if (!FParentColor || !FParent) return;
  TColor c = FParent->Color();
  if (c != FColor) {
    FColor = c;
    Perform(CM_COLORCHANGED, 0, 0);
  }
}

// Nothing happens when the text is unchanged. Otherwise `SetTextImpl` stores the text and sends
// `CM_TEXTCHANGED`.
void TControl::SetText(const AnsiString& value) {
  if (GetText() == value) return;
  SetTextImpl(value);
}

void TControl::SetTextImpl(const AnsiString& value) {
  FText = value;
  Perform(CM_TEXTCHANGED, 0, 0);
}

// An equal value still goes through while `ParentShowHint` is on, so an explicit setting always
// detaches from the parent.
void TControl::SetShowHint(bool value) {
  if (value == FShowHint && !FParentShowHint) return;
  FShowHint = value;
  FParentShowHint = false;
  Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool value) {
  if (value == FParentShowHint) return;
  FParentShowHint = value;
  if (value && FParent) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor value) {
  if (value == FCursor) return;
  FCursor = value;
  Perform(CM_CURSORCHANGED, 0, 0);
}

// Identity is judged by the component pointer. The free notification lets `Notification` clear
// both pointers when the menu component is destroyed.
void TControl::SetPopupMenuImpl(TPopupMenu* menu, TComponent* asComponent) {
  if (FPopupMenuComponent == asComponent) return;
  if (FPopupMenuComponent) RemoveFreeNotification(FPopupMenuComponent);
  FPopupMenu = menu;
  FPopupMenuComponent = asComponent;
  if (asComponent) FreeNotification(asComponent);
}

// Clears the popup-menu pointers when the popup-menu component goes away, so neither points at a
// freed object.
void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupMenuComponent) {
    FPopupMenu = nullptr;
    FPopupMenuComponent = nullptr;
  }
}

// `InsertControl` skips the parent-property pull while loading, so `Loaded` pulls colour and font
// from the parent and then requests layout once streaming ends.
void TControl::Loaded() {
  TComponent::Loaded();
  if (FParent) {
    ParentColorChanged();
    ParentFontChanged();
  }
  RequestAlign();
}

bool TControl::MouseCapture() const { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool value) {
  if (MouseCapture() == value) return;
  SetCaptureControl(value ? this : nullptr);
}

// A windowless control paints on its parent's window, so its bounds rectangle in the parent's
// client coordinates is invalidated. The background is erased unless the control is opaque.
void TControl::Invalidate() {
  if (!FParent || !FParent->HandleAllocated()) return;
  TRect r = BoundsRect();
  InvalidateRect(FParent->WindowHandle(), &r, !FControlStyle.Contains(csOpaque));
}

void TControl::Update() {
  if (FParent) FParent->Update();
}

// Repaints at once: the area is invalidated and the parent's window is updated synchronously.
void TControl::Repaint() {
  if (!FVisible || !FParent || !FParent->HandleAllocated()) return;
  Invalidate();
  FParent->Update();
}

// The end of the parent's windowless list is the top. `PaintControls` paints in list order and
// `ControlAtPos` searches from the back.
void TControl::SetZOrder(bool TopMost) {
  if (!FParent) return;
  auto& list = FParent->FControls;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  if (TopMost)
    list.push_back(this);
  else
    list.insert(list.begin(), this);
  Invalidate();
}

void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }
// When visibility changes, the area is always erased, because a hidden control leaves the parent
// to paint its background there even when the control was opaque.
void TControl::CMVisibleChanged(TMessage&) {
  if (FParent && FParent->HandleAllocated()) {
    TRect r = BoundsRect();
    InvalidateRect(FParent->WindowHandle(), &r, true);
  }
}
void TControl::CMFontChanged(TMessage&) { Invalidate(); }
void TControl::CMColorChanged(TMessage&) { Invalidate(); }
void TControl::CMParentFontChanged(TMessage&) { ParentFontChanged(); }
void TControl::CMParentColorChanged(TMessage&) { ParentColorChanged(); }
void TControl::CMParentShowHintChanged(TMessage&) {
  if (FParentShowHint && FParent && FShowHint != FParent->ShowHint()) {
    FShowHint = FParent->ShowHint();
    Perform(CM_SHOWHINTCHANGED, 0, 0);
  }
}
// Windowless controls have no wheel handling of their own, so the message bubbles to the parent.
// Result stays 0 when there is no parent.
void TControl::CMMouseWheel(TMessage& Message) {
  Message.Result = 0;
  if (FParent) Message.Result = FParent->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}
// The whole bounds rectangle counts as a hit. `ControlAtPos` treats any non-zero result as a hit.
void TControl::CMHitTest(TMessage& Message) { Message.Result = HTCLIENT; }

// ---- TWinControl
// ------------------------------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner), FBrush(std::make_unique<TBrush>()) {
  // `IsWindowed` returns true from here on. The background brush starts with the control's colour.
  FIsWindowed = true;
  FBrush->SetColor(FColor);
}

TWinControl::~TWinControl() {
  // With `csDestroying` set, children calling `RemoveControl` during teardown skip defocusing,
  // notifications and re-alignment.
  FComponentState << csDestroying;
  if (FParent)
    if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, true);
  DestroyHandle();
  // A parent frees what it holds.
  while (!FWinControls.empty() || !FControls.empty()) {
    // Each child's destructor removes itself from these lists through `RemoveControl`, so the loop
    // ends once both lists are empty. Windowed children are freed before windowless ones.
    TControl* c = !FWinControls.empty() ? static_cast<TControl*>(FWinControls.back()) : FControls.back();
    delete c;
  }
  // Leave the parent while this is still a windowed control.
  if (FParent) FParent->RemoveControl(this);
}

// Windowless children come first in the index space and windowed ones follow. Example: with 2
// graphic and 3 windowed children, index 3 is `FWinControls[1]`.
TControl* TWinControl::Controls(int index) const {
  int n = static_cast<int>(FControls.size());
  if (index < 0 || index >= ControlCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return index < n ? FControls[index] : FWinControls[index - n];
}

// A windowed child also joins the tab list, at its end, so the initial tab order follows insertion
// order.
void TWinControl::Insert(TControl* AControl) {
  if (AControl->IsWindowed()) {
    auto* w = static_cast<TWinControl*>(AControl);
    FWinControls.push_back(w);
    FTabList.push_back(w);
  } else {
    FControls.push_back(AControl);
  }
  AControl->FParent = this;
}

void TWinControl::Remove(TControl* AControl) {
  if (AControl->IsWindowed()) {
    auto* w = static_cast<TWinControl*>(AControl);
    FWinControls.erase(std::remove(FWinControls.begin(), FWinControls.end(), w), FWinControls.end());
    FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), w), FTabList.end());
  } else {
    FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
  }
  AControl->FParent = nullptr;
}

// Inserting a control that is already a child does nothing.
void TWinControl::InsertControl(TControl* AControl) {
  if (AControl->FParent == this) return;
  Insert(AControl);
  // While loading, the control is only linked in. `Loaded` pulls the parent's properties later.
  if (FComponentState.Contains(csLoading)) return;
  AControl->Perform(CM_PARENTCOLORCHANGED, 0, 0);
  AControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
  AControl->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
  AControl->Perform(CM_PARENTBIDIMODECHANGED, 0, 0);
  // A windowed child may create or show its window now, depending on whether its ancestors are
  // showing.
  if (AControl->IsWindowed()) {
    auto* w = static_cast<TWinControl*>(AControl);
    w->Perform(CM_PARENTCTL3DCHANGED, 0, 0);
    w->UpdateControlState();
  } else if (HandleAllocated()) {
    AControl->Invalidate();
  }
  // The anchor reference is taken before the first layout, so anchoring starts from where the
  // control was placed.
  AControl->UpdateAnchorRules();
  AlignControl(AControl);
  // `WParam` carries the control and `LParam` 1 marks an insertion, while `RemoveControl` sends 0.
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
}

// Removing a control that is not a child does nothing.
void TWinControl::RemoveControl(TControl* AControl) {
  if (AControl->FParent != this) return;
  // During this control's own destruction, focus, repaint and layout work is skipped for each
  // child removed.
  bool destroying = FComponentState.Contains(csDestroying);
  if (AControl->IsWindowed()) {
    auto* w = static_cast<TWinControl*>(AControl);
    if (!destroying)
      if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(w, true);
    w->DestroyHandle();
  } else if (HandleAllocated() && !destroying) {
    AControl->Invalidate();
  }
  Remove(AControl);
  if (!destroying) {
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
    Realign();
  }
}

// Walks up from `Control` through its parents. A control counts as containing itself.
bool TWinControl::ContainsControl(const TControl* Control) const {
  while (Control && Control != this) Control = Control->Parent();
  return Control == this;
}

// The hit test runs in the child's own coordinates through `CM_HITTEST`, so a control can decline
// points inside its rectangle.
TControl* TWinControl::ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls) const {
  auto hit = [&](TControl* c) {
    if (!c->Visible() || (!allowDisabled && !c->Enabled())) return false;
    if (!PtInRect(c->BoundsRect(), pos)) return false;
    TPoint local{pos.X - c->Left(), pos.Y - c->Top()};
    return c->Perform(CM_HITTEST, 0, PointToLParam(local)) != 0;
  };
  // Windowed children are searched before windowless ones, and each list from its back, which is
  // the top of its stacking order.
  if (allowWinControls)
    for (auto it = FWinControls.rbegin(); it != FWinControls.rend(); ++it)
      if (hit(*it)) return *it;
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it)
    if (hit(*it)) return *it;
  return nullptr;
}

// Layout is held off, so all children move first and a single re-alignment follows at
// `EnableAlign`.
void TWinControl::ScrollBy(int DeltaX, int DeltaY) {
  if (DeltaX == 0 && DeltaY == 0) return;
  DisableAlign();
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    // A scroll is no move of the child's own: its anchoring travels with it.
    c->FAnchorBounds = Bounds(c->FAnchorBounds.Left + DeltaX, c->FAnchorBounds.Top + DeltaY,
                              c->FAnchorBounds.Width(), c->FAnchorBounds.Height());
    // The anchor reference was shifted along with the child above, and this guard stops
    // `SetBounds` from replacing it. Later anchoring keeps scrolled positions.
    TFlagGuard guard(c->FAnchorMove);
    c->SetBounds(c->FLeft + DeltaX, c->FTop + DeltaY, c->FWidth, c->FHeight);
  }
  FControlState << csAlignmentNeeded;
  EnableAlign();
  Invalidate();
}

// Stops at the first child that sets a non-zero Result, so the first taker of a dialog key or
// character wins.
void TWinControl::Broadcast(TMessage& Message) {
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c->WindowProc)
      c->WindowProc(Message);
    else
      c->Perform(Message.Msg, Message.WParam, Message.LParam);
    if (Message.Result != 0) return;
  }
}

// Walks a copy of the children list, as the existing comment says.
void TWinControl::NotifyControls(Cardinal msg) {
  TMessage m{msg, 0, 0, 0};
  // Children may be added while they are told; walk a copy.
  std::vector<TControl*> children;
  for (int i = 0; i < ControlCount(); ++i) children.push_back(Controls(i));
  for (TControl* c : children) c->Perform(m.Msg, 0, 0);
}

void TWinControl::DisableAlign() { ++FAlignLevel; }

// Calls nest as a counter. Only the call that brings it to zero realigns, and only if a request
// arrived meanwhile. Extra calls at zero do nothing.
void TWinControl::EnableAlign() {
  if (FAlignLevel > 0 && --FAlignLevel == 0 && FControlState.Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() { AlignControl(nullptr); }

// While layout is held off, already running, loading or destroying, the request is only recorded
// in `csAlignmentNeeded`.
void TWinControl::AlignControl(TControl* AControl) {
  if (FAlignLevel > 0 || FAligning || FComponentState.Contains(csLoading) ||
      FComponentState.Contains(csDestroying)) {
    FControlState << csAlignmentNeeded;
    return;
  }
  DisableAlign();
  {
    TFlagGuard guard(FAligning);
    FControlState >> csAlignmentNeeded;
    TRect r = ClientRect();
    AlignControls(AControl, r);
  }
  // Requests raised by the children's own `SetBounds` calls during this pass are dropped here, so
  // `EnableAlign` does not start a second pass.
  FControlState >> csAlignmentNeeded;
  EnableAlign();
}

void TWinControl::AdjustClientRect(TRect& Rect) { (void)Rect; }

// For a given alignment, lays out the visible children that use it, shrinking `rect` as each takes
// its share.
void TWinControl::DoAlign(TAlign align, TControl* AControl, TRect& rect) {
  std::vector<TControl*> list;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c->FAlign == align && c->FVisible) list.push_back(c);
  }
  if (list.empty()) return;
  // Children are ordered by the edge they sit against. Bottom and right edges are negated so the
  // control nearest that edge comes first. `alClient` keys are all 0, so insertion order holds.
  auto key = [align](TControl* c) {
    switch (align) {
      case alTop:
        return c->FTop;
      case alBottom:
        return -(c->FTop + c->FHeight);
      case alLeft:
        return c->FLeft;
      case alRight:
        return -(c->FLeft + c->FWidth);
      default:
        return 0;
    }
  };
  // Among equal keys, the control being moved wins, so a control dragged to another's place lands
  // before it.
  std::stable_sort(list.begin(), list.end(), [&](TControl* a, TControl* b) {
    int ka = key(a), kb = key(b);
    if (ka != kb) return ka < kb;
    return a == AControl && b != AControl;  // the control being moved goes first among equals
  });
  // Example: a 200×100 client with two `alTop` controls of heights 20 and 30 places them at top 0
  // and top 20, leaving `rect.Top` at 50. `alClient` controls each get the whole remaining
  // rectangle.
  for (TControl* c : list) {
    int l = rect.Left, t = rect.Top, w = rect.Width(), h = rect.Height();
    switch (align) {
      case alTop:
        h = c->FHeight;
        break;
      case alBottom:
        h = c->FHeight;
        t = rect.Bottom - h;
        break;
      case alLeft:
        w = c->FWidth;
        break;
      case alRight:
        w = c->FWidth;
        l = rect.Right - w;
        break;
      default:
        break;
    }
    {
      TFlagGuard guard(c->FAnchorMove);
      // Sizes below zero are clamped to 0 when the remaining rectangle is smaller than the
      // controls.
      c->SetBounds(l, t, std::max(0, w), std::max(0, h));
    }
    // The control may have kept another size (constraints).
    switch (align) {
      case alTop:
        rect.Top += c->FHeight;
        break;
      case alBottom:
        rect.Bottom -= c->FHeight;
        break;
      case alLeft:
        rect.Left += c->FWidth;
        break;
      case alRight:
        rect.Right -= c->FWidth;
        break;
      default:
        break;
    }
  }
}

// The rectangle argument is ignored. Anchored controls are measured against the full client
// rectangle.
void TWinControl::DoAnchors(const TRect& rect) {
  (void)rect;
  TRect client = ClientRect();
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    // Aligned and hidden controls are left alone.
    if (c->FAlign != alNone || !c->FVisible) continue;
    TAnchors a = c->FAnchors;
    // Left-and-top anchoring keeps the control where it was placed, so there is nothing to
    // compute.
    if (a == TAnchors{akLeft, akTop}) continue;
    TSize old = c->FAnchorParentSize;
    // No reference size has been recorded yet, for example when the control was placed without a
    // parent.
    if (old.cx <= 0 && old.cy <= 0) continue;
    const TRect& b = c->FAnchorBounds;
    int l = b.Left, t = b.Top, w = b.Width(), h = b.Height();
    if (old.cx > 0) {
      // Work starts from the recorded reference bounds, not the current ones, so repeated resizes
      // do not build up rounding errors. Example: reference width 200, control left 150 and width
      // 40 with `akRight` only, new width 300: left becomes 300 − 10 − 40 = 250.
      int right = old.cx - b.Right;
      if (a.Contains(akRight)) {
        if (a.Contains(akLeft))
          w = client.Width() - right - l;
        else
          l = client.Width() - right - w;
      } else if (!a.Contains(akLeft)) {
        // With neither side anchored, the centre keeps its proportion. Example: left 80 and width
        // 40 in 200 becomes (80 + 20) × 300 / 200 − 20 = 130 in 300.
        l = (b.Left + w / 2) * client.Width() / old.cx - w / 2;
      }
    }
    if (old.cy > 0) {
      int bottom = old.cy - b.Bottom;
      if (a.Contains(akBottom)) {
        if (a.Contains(akTop))
          h = client.Height() - bottom - t;
        else
          t = client.Height() - bottom - h;
      } else if (!a.Contains(akTop)) {
        t = (b.Top + h / 2) * client.Height() / old.cy - h / 2;
      }
    }
    // The guard keeps this layout move from replacing the reference it was computed from.
    TFlagGuard guard(c->FAnchorMove);
    c->SetBounds(l, t, std::max(0, w), std::max(0, h));
  }
}

void TWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  // Layout runs in a fixed order: top and bottom bands span the full width, left and right bands
  // fill what is left between them, client controls fill the rest, and anchors come last.
  if (ControlCount() == 0) return;
  AdjustClientRect(Rect);
  DoAlign(alTop, AControl, Rect);
  DoAlign(alBottom, AControl, Rect);
  DoAlign(alLeft, AControl, Rect);
  DoAlign(alRight, AControl, Rect);
  DoAlign(alClient, AControl, Rect);
  DoAnchors(Rect);
}

// ---- Window life
// ----------------------------------------------------------------------------------------------

HWND TWinControl::Handle() {
  // Creates the window on demand, together with its parents' windows first.
  HandleNeeded();
  return FHandle;
}

// The parent's window is made first so that this window can name it as its parent.
void TWinControl::HandleNeeded() {
  if (FHandle) return;
  if (FParent) FParent->HandleNeeded();
  CreateHandle();
}

// Builds the window parameters from the current properties. `WndParent` is null while the parent
// has no window, and `CreateWnd` resolves that case.
void TWinControl::CreateParams(TCreateParams& Params) {
  Params = TCreateParams{};
  Params.Caption = FText;
  Params.Style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  if (FTabStop) Params.Style |= WS_TABSTOP;
  if (!FEnabled) Params.Style |= WS_DISABLED;
  Params.X = FLeft;
  Params.Y = FTop;
  Params.Width = FWidth;
  Params.Height = FHeight;
  // `WindowHandle` is used rather than `Handle`, so building the parameters never creates a window
  // as a side effect.
  Params.WndParent = FParent ? FParent->WindowHandle() : nullptr;
  Params.WindowClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  // The reading-order flags come from the `UseRightToLeft...` queries.
  if (UseRightToLeftReading()) Params.ExStyle |= WS_EX_RTLREADING;
  if (UseRightToLeftScrollBar()) Params.ExStyle |= WS_EX_LEFTSCROLLBAR;
  if (UseRightToLeftAlignment() && GetControlsAlignment() == taLeftJustify) Params.ExStyle |= WS_EX_RIGHT;
}

HWND TWinControl::CreateWindowHandle(const TCreateParams& Params) {
  return qtui::CreateQtWindow(this, Params);
}

void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  // A child window must have a parent window. `Handle()` creates the parent's window if needed,
  // and a control with no parent at all throws.
  if ((params.Style & WS_CHILD) && !(params.Style & WS_POPUP) && !params.WndParent) {
    if (FParent)
      params.WndParent = FParent->Handle();
    else
      throw EInvalidOperation("Control '" + Name() + "' has no parent window");
  }
  FHandle = CreateWindowHandle(params);
  // Failure to create the window throws, so `FHandle` is never left holding a failed result.
  if (!FHandle) throw EOutOfResources("Error creating window");
  FWindowRightToLeftAlignment = UseRightToLeftAlignment();
}

// Creating a window that already exists does nothing.
void TWinControl::CreateHandle() {
  if (FHandle) return;
  CreateWnd();
  // The non-client insets are recomputed from the real window's styles and applied as the widget's
  // margins before it is placed.
  FNonClientValid = false;
  TRect nc = NonClientInsets();
  FHandle->NC = QMargins(nc.Left, nc.Top, nc.Right, nc.Bottom);
  qtui::PlaceWindow(this);
  FHandle->Widget->setEnabled(FEnabled);
  if (FCursor != crDefault) qtui::ApplyCursor(FHandle, qtui::CursorOf(FCursor));
  // Keep the windows stacked in the order of the children list.
  if (FParent && !FHandle->TopLevel) {
    // Finds the first later sibling in the list that has a non-top-level window and stacks this
    // window under it. Siblings later in the list thus stay above, matching `SetZOrder`.
    auto& siblings = FParent->FWinControls;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    for (++it; it != siblings.end() && it >= siblings.begin(); ++it) {
      if ((*it)->HandleAllocated() && !(*it)->FHandle->TopLevel) {
        FHandle->Widget->stackUnder((*it)->FHandle->Widget);
        break;
      }
    }
  }
  // `WM_CREATE` is sent only after the window is fully set up.
  Perform(WM_CREATE, 0, 0);
}

// Child windows are destroyed before their parent's window.
void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  // Each child's `DestroyHandle` also takes down its own children first.
  for (TWinControl* c : FWinControls) c->DestroyHandle();
  DestroyWnd();
}

void TWinControl::DestroyWnd() { DestroyWindowHandle(); }

// `csDestroyingHandle` makes `SetBounds` skip window calls while the window is being torn down.
void TWinControl::DestroyWindowHandle() {
  if (!FHandle) return;
  FControlState << csDestroyingHandle;
  // Every open canvas is released, not only this control's, since any canvas may hold a context on
  // this window or one of its children.
  qtui::ReleaseControlCanvases();
  if (GetCaptureControl() == this) SetCaptureControl(nullptr);
  HWND h = FHandle;
  // The handle is cleared before the backend destroys the window, so handlers re-entered during
  // destruction see no window.
  FHandle = nullptr;
  FShowing = false;
  qtui::DestroyQtWindow(h);
  FControlState >> csDestroyingHandle;
}

// Without a window there is nothing to rebuild: the next `CreateHandle` uses the new parameters.
void TWinControl::RecreateWnd() {
  // The window's styles may have changed: so may its border.
  FNonClientValid = false;
  if (FHandle) Perform(CM_RECREATEWND, 0, 0);
}

// The flag guard stops a nested recreate request from re-entering.
void TWinControl::CMRecreateWnd(TMessage&) {
  if (FRecreating) return;
  TFlagGuard guard(FRecreating);
  bool wasFocused = Focused();
  DestroyHandle();
  UpdateControlState();
  // Focus is restored only if `UpdateControlState` brought the window back, which it does when the
  // control is showing.
  if (wasFocused && FHandle) ::SetFocus(FHandle);
}

// Climbs the ancestors and stops at the first one not showing. There, `UpdateShowing` runs only if
// this control is currently marked as showing. With all ancestors showing, or no parent,
// `UpdateShowing` runs directly.
void TWinControl::UpdateControlState() {
  const TWinControl* c = this;
  while (c->FParent) {
    c = c->FParent;
    if (!c->FShowing) {
      if (FShowing) UpdateShowing();
      return;
    }
  }
  UpdateShowing();
}

void TWinControl::UpdateShowing() {
  // Whether this window is shown within its parent; the parent chain is checked by the caller
  // (UpdateControlState), so a hidden parent keeps its children's windows from the screen.
  bool show = FVisible;
  // A parentless control other than a form is shown only if its parameters give it the popup
  // style.
  if (!FParent && dynamic_cast<TCustomForm*>(this) == nullptr) {
    // A top-level window of its own (a popup or hint window).
    TCreateParams p;
    CreateParams(p);
    if (!(p.Style & WS_POPUP)) show = false;
  }
  if (show) {
    if (!FHandle) CreateHandle();
    // Showing creates the window, then lets each windowed child decide for itself. The copy guards
    // against the child list changing meanwhile.
    for (TWinControl* c : std::vector<TWinControl*>(FWinControls)) c->UpdateShowing();
  }
  if (FHandle && FShowing != show) {
    FShowing = show;
    // If the showing handler throws, `FShowing` is restored so it still matches the window.
    try {
      Perform(CM_SHOWINGCHANGED, 0, 0);
    } catch (...) {
      FShowing = !show;
      throw;
    }
  }
}

// Shows or hides the widget to match `FShowing`. Without a window there is nothing to do.
void TWinControl::CMShowingChanged(TMessage&) {
  if (!FHandle) return;
  if (FShowing)
    qtui::ShowQtWindow(FHandle, false);
  else
    FHandle->Widget->hide();
}

// Reads back the geometry the window system gave the widget.
void TWinControl::UpdateBounds() {
  if (!FHandle) return;
  QRect g = FHandle->Widget->geometry();
  FHandle->LastGeometry = g;
  QPoint origin(0, 0);
  // A child widget is placed in the parent's whole window, while `FLeft`/`FTop` are in the
  // parent's client area, so the parent's non-client offset is subtracted. Example: a parent left
  // inset of 2 and widget x 12 gives `FLeft` 10.
  if (!FHandle->TopLevel && FParent && FParent->FHandle)
    origin = QPoint(FParent->FHandle->NC.left(), FParent->FHandle->NC.top());
  TRect r = Bounds(g.x() - origin.x(), g.y() - origin.y(), g.width(), g.height());
  bool moved = r.Left != FLeft || r.Top != FTop;
  bool sized = r.Width() != FWidth || r.Height() != FHeight;
  if (!moved && !sized) return;
  // The fields are written directly. `WM_SIZE` then realigns and resizes, and `WM_MOVE` follows
  // for a move.
  UpdateBoundsRect(r);
  if (sized) {
    TRect c = ClientRect();
    Perform(WM_SIZE, SIZE_RESTORED, MakeLParam(c.Width(), c.Height()));
  }
  if (moved) Perform(WM_MOVE, 0, MakeLParam(FLeft, FTop));
}

// The result is cached until `FNonClientValid` is cleared by `CreateHandle` or `RecreateWnd`.
TRect TWinControl::NonClientInsets() const {
  if (!FNonClientValid) {
    // The measuring rectangle is at least 1000×1000 so that the clamping in the `WM_NCCALCSIZE`
    // handler cannot shrink the insets of small controls. Example: `WS_BORDER` plus
    // `WS_EX_CLIENTEDGE` gives insets of 3 on each side.
    TRect r = Rect(0, 0, std::max(FWidth, 1000), std::max(FHeight, 1000));
    TRect whole = r;
    const_cast<TWinControl*>(this)->Perform(WM_NCCALCSIZE, 0, PtrToLParam(&r));
    FNonClient = Rect(r.Left - whole.Left, r.Top - whole.Top, whole.Right - r.Right, whole.Bottom - r.Bottom);
    FNonClientValid = true;
  }
  return FNonClient;
}

// Client size is the bounds minus the insets, and never below zero.
TRect TWinControl::GetClientRect() const {
  TRect nc = NonClientInsets();
  return Rect(0, 0, std::max(0, FWidth - nc.Left - nc.Right), std::max(0, FHeight - nc.Top - nc.Bottom));
}

// Computes the screen position of the client area's top-left corner.
TPoint TWinControl::GetClientOrigin() const {
  TRect nc = NonClientInsets();
  // With a window, the window system knows the position. Without one, it is summed up the parent
  // chain plus this control's own insets.
  if (FHandle) {
    TPoint p{0, 0};
    ::ClientToScreen(FHandle, p);
    return p;
  }
  TPoint base = FParent ? FParent->ClientOrigin() : TPoint{0, 0};
  return {base.X + FLeft + nc.Left, base.Y + FTop + nc.Top};
}

// Windowed counterpart of `TControl::SetBounds`.
void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (!FitBounds(ALeft, ATop, AWidth, AHeight)) return;
  // During handle teardown the window is not moved, and only the fields are updated in the branch
  // below.
  if (FHandle && !FControlState.Contains(csDestroyingHandle)) {
    SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    // The window system may not have moved the window yet (top-level windows under a window
    // manager); the control keeps what was asked.
    if (FLeft != ALeft || FTop != ATop || FWidth != AWidth || FHeight != AHeight) {
      bool sized = FWidth != AWidth || FHeight != AHeight;
      UpdateBoundsRect(Bounds(ALeft, ATop, AWidth, AHeight));
      if (sized) {
        Realign();
        Resize();
      }
    }
  } else {
    bool sized = AWidth != FWidth || AHeight != FHeight;
    UpdateBoundsRect(Bounds(ALeft, ATop, AWidth, AHeight));
    if (sized && !FComponentState.Contains(csLoading)) {
      Realign();
      Resize();
    }
  }
  // As in `TControl::SetBounds`, moves made by layout neither replace the anchor reference nor
  // request alignment.
  if (!FAnchorMove) {
    UpdateAnchorRules();
    RequestAlign();
  }
}

// A parentless window only changes the window system's stacking. Otherwise the parent's windowed
// list is reordered to match the widget's stacking.
void TWinControl::SetZOrder(bool TopMost) {
  if (!FParent) {
    if (FHandle) TopMost ? FHandle->Widget->raise() : FHandle->Widget->lower();
    return;
  }
  auto& list = FParent->FWinControls;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  if (TopMost)
    list.push_back(this);
  else
    list.insert(list.begin(), this);
  if (FHandle) TopMost ? FHandle->Widget->raise() : FHandle->Widget->lower();
}

// The whole window is invalidated, with erasing unless the control is opaque.
void TWinControl::Invalidate() {
  if (FHandle) InvalidateRect(FHandle, nullptr, !FControlStyle.Contains(csOpaque));
}

void TWinControl::Update() {
  if (FHandle) UpdateWindow(FHandle);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

// ---- Focus
// ---------------------------------------------------------------------------------------------------------

void TWinControl::SetTabStop(bool value) {
  if (value == FTabStop) return;
  FTabStop = value;
  Perform(CM_TABSTOPCHANGED, 0, 0);
}

// The position in the parent's tab list, or -1 without a parent or entry.
int TWinControl::TabOrder() const {
  if (!FParent) return -1;
  auto& list = FParent->FTabList;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int value) {
  if (!FParent) return;
  auto& list = FParent->FTabList;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  // Out-of-range values clamp into the list. Example: with three entries, `SetTabOrder(10)`
  // removes the control, leaving 2, and inserts it at index 2, the end.
  value = std::clamp(value, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + value, this);
}

// Depth-first order: each child is followed by all its descendants in their own tab order.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
  for (TWinControl* c : FTabList) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

// Steps around the flattened tab list in a circle, starting from `curControl`.
TWinControl* TWinControl::FindNextControl(TWinControl* curControl, bool goForward, bool checkTabStop,
                                          bool checkParent) const {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  int n = static_cast<int>(list.size());
  if (n == 0) return nullptr;
  auto found = std::find(list.begin(), list.end(), curControl);
  // When `curControl` is not found, the start is set so the first step lands on the first entry
  // going forward, or the last going backward.
  int start = found == list.end() ? (goForward ? n - 1 : 0) : static_cast<int>(found - list.begin());
  int i = start;
  do {
    i = goForward ? (i + 1) % n : (i + n - 1) % n;
    TWinControl* c = list[i];
    // Reaching `curControl` again means a full circle found nothing. Example: in [A, B, C] with B
    // current, forward tries C, then A.
    if (c == curControl) break;
    if (c->CanFocus() && (!checkTabStop || c->TabStop()) && (!checkParent || c->Parent() == this)) return c;
  } while (i != start);
  return nullptr;
}

// Tab-stop checking and direct-child checking are mutually exclusive here.
void TWinControl::SelectNext(TWinControl* curControl, bool goForward, bool checkTabStop) {
  if (TWinControl* next = FindNextControl(curControl, goForward, checkTabStop, !checkTabStop))
    next->SetFocus();
}

// Needs a parent form, and every control from this one up to the form must be visible and enabled.
// The form's own state is not checked.
bool TWinControl::CanFocus() const {
  TCustomForm* form = GetParentForm(this);
  if (!form) return false;
  // The form itself may still be hidden: a control can be made the active one before it shows.
  for (const TWinControl* c = this; c && c != form; c = c->Parent()) {
    if (!c->Visible() || !c->Enabled()) return false;
  }
  return true;
}

// True when this control's window has the keyboard focus.
bool TWinControl::Focused() const { return FHandle && FHandle == GetFocus(); }

// A control inside a form is focused through the form. One with a parent but no form throws. A
// parentless window is focused directly.
void TWinControl::SetFocus() {
  if (TCustomForm* form = GetParentForm(this)) {
    form->FocusControl(this);
  } else if (FParent) {
    throw EInvalidOperation("Cannot focus a disabled or invisible window");
  } else if (FHandle) {
    ::SetFocus(FHandle);
  }
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::WMSetFocus(TMessage& Message) {
  TCustomForm* form = GetParentForm(this);
  if (form && !FComponentState.Contains(csDestroying)) {
    // The previous focus is saved so it can be restored if `SetFocusedControl` throws.
    TWinControl* previous = form->FFocusedControl;
    try {
      form->SetFocusedControl(this);
    } catch (...) {
      // An exit handler refused: the window focus goes back to the control that had it.
      if (previous && previous != this && previous->HandleAllocated()) ::SetFocus(previous->WindowHandle());
      throw;
    }
  }
  DefaultHandler(Message);
}

void TWinControl::WMKillFocus(TMessage& Message) { DefaultHandler(Message); }

// ---- Keys
// -----------------------------------------------------------------------------------------------------------

void TWinControl::KeyDown(Word& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(Word& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

// With `KeyPreview`, the form sees the key first and may consume it.
bool TWinControl::DoKeyDown(TMessage& Message) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && form->DoKeyDown(Message)) return true;
  if (FControlStyle.Contains(csNoStdEvents)) return false;
  Word key = LoWord(Message.WParam);
  KeyDown(key, KeyDataToShiftState(Message.LParam));
  // Handlers may change the key. It is written back so later stages see the change, and a key of 0
  // means consumed. Example: `OnKeyDown` setting Key to 0 stops `WMKeyDown` before the system keys
  // and default handling.
  Message.WParam = key;
  return key == 0;
}

bool TWinControl::DoKeyUp(TMessage& Message) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && form->DoKeyUp(Message)) return true;
  if (FControlStyle.Contains(csNoStdEvents)) return false;
  Word key = LoWord(Message.WParam);
  KeyUp(key, KeyDataToShiftState(Message.LParam));
  Message.WParam = key;
  return key == 0;
}

bool TWinControl::DoKeyPress(TMessage& Message) {
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview() && form->DoKeyPress(Message)) return true;
  if (FControlStyle.Contains(csNoStdEvents)) return false;
  // Only the low byte carries the character. A handler that sets it to 0 consumes it.
  char ch = static_cast<char>(Message.WParam & 0xFF);
  KeyPress(ch);
  Message.WParam = static_cast<unsigned char>(ch);
  return ch == 0;
}

// What the window system does with a key the control left alone: F10 enters the form's menu bar;
// Shift+F10 and the Menu key open the pop-up menu of the control (at the caret or the current
// item: WM_CONTEXTMENU at (-1, -1)). True when the key was used so.
bool TWinControl::SystemKeyDown(TMessage& Message) {
  // Handles the window-system keys described in the comment above.
  const Word key = LoWord(Message.WParam);
  const TShiftState shift = KeyDataToShiftState(Message.LParam);
  // Shift+F10 needs exactly Shift, so Ctrl+Shift+F10 does not open the menu.
  if (key == VK_APPS || (key == VK_F10 && shift == TShiftState{ssShift})) {
    // When no control handled the request (Result 0), the backend shows its native menu for the
    // window.
    if (Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(FHandle), MakeLParam(-1, -1)) == 0 && FHandle)
      qtui::NativeContextMenu(FHandle);
    return true;
  }
  // A bare F10 asks the form for its menu bar.
  if (key == VK_F10 && shift.Empty()) {
    if (TCustomForm* form = GetParentForm(this)) form->Perform(WM_SYSCOMMAND, SC_KEYMENU, 0);
    return true;
  }
  return false;
}

// Key handlers first, then the system keys, then native handling.
void TWinControl::WMKeyDown(TMessage& Message) {
  if (!DoKeyDown(Message) && !SystemKeyDown(Message)) DefaultHandler(Message);
}
void TWinControl::WMSysKeyDown(TMessage& Message) {
  if (!DoKeyDown(Message) && !SystemKeyDown(Message)) DefaultHandler(Message);
}
// Alt pressed and released with nothing between enters the form's menu bar, as F10 does.
void TWinControl::WMKeyUp(TMessage& Message) {
  // A key consumed by the handlers ends here.
  if (DoKeyUp(Message)) return;
  // An Alt release counts only when no other key came between its press and release, as the
  // backend's `AltReleasedAlone` reports.
  if (LoWord(Message.WParam) == VK_MENU && qtui::AltReleasedAlone())
    if (TCustomForm* form = GetParentForm(this)) form->Perform(WM_SYSCOMMAND, SC_KEYMENU, 0);
  DefaultHandler(Message);
}
void TWinControl::WMSysKeyUp(TMessage& Message) { WMKeyUp(Message); }
void TWinControl::WMChar(TMessage& Message) {
  if (!DoKeyPress(Message)) DefaultHandler(Message);
}
// System characters go straight to native handling here. `CNSysChar` offers them to accelerators
// beforehand.
void TWinControl::WMSysChar(TMessage& Message) { DefaultHandler(Message); }

// The form's shortcuts are tried before the application's.
bool TWinControl::IsMenuKey(TMessage& Message) {
  if (TCustomForm* form = GetParentForm(this))
    if (form->IsShortCut(Message)) return true;
  return Application->IsShortCut(Message);
}

// Result 1 means the key was used before the control saw it as `WM_KEYDOWN`.
void TWinControl::CNKeyDown(TMessage& Message) {
  // Menu shortcuts take precedence over everything else.
  Message.Result = 1;
  if (IsMenuKey(Message)) return;
  Word key = LoWord(Message.WParam);
  unsigned mask = 0;
  switch (key) {
    case VK_TAB:
      mask = DLGC_WANTTAB;
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      mask = DLGC_WANTARROWS;
      break;
    case VK_RETURN:
    case VK_EXECUTE:
    case VK_ESCAPE:
    case VK_CANCEL:
      mask = DLGC_WANTALLKEYS;
      break;
  }
  // Only Tab, arrows, Enter, Execute, Escape and Cancel are offered for dialog handling.
  if (mask) {
    // Ancestors see the key first through `CM_CHILDKEY`, which bubbles to the top.
    if (Perform(CM_CHILDKEY, key, PtrToLParam(this)) != 0) return;
    // If the control wants neither the key through `CM_WANTSPECIALKEY` nor its class in
    // `WM_GETDLGCODE`, the form may use it for navigation. Example: Tab in a control returning
    // code 0 reaches the form as `CM_DIALOGKEY`.
    if (Perform(CM_WANTSPECIALKEY, key, Message.LParam) == 0 &&
        (static_cast<unsigned>(Perform(WM_GETDLGCODE, 0, 0)) & mask) == 0) {
      if (TCustomForm* form = GetParentForm(this))
        if (form->Perform(CM_DIALOGKEY, key, Message.LParam) != 0) return;
    }
  }
  // Nobody took the key, so it goes on to the control as an ordinary key.
  Message.Result = 0;
}

void TWinControl::CNSysKeyDown(TMessage& Message) { Message.Result = IsMenuKey(Message) ? 1 : 0; }

void TWinControl::CNKeyUp(TMessage& Message) { Message.Result = 0; }

namespace {

// Offers a character typed with Alt to the accelerators of the controls on form: as typed, then
// (when none takes it) as the other keyboard layout has it on the same key, so that Alt+N reaches
// "&Name" with the Russian layout on and Alt+Т reaches "&Тип" with the Latin one. Non-zero when
// taken.
LRESULT AltDialogChar(TCustomForm* form, WPARAM ch, LPARAM keyData) {
  if (!form) return 0;
  // The character as typed is offered first.
  if (LRESULT r = form->Perform(CM_DIALOGCHAR, ch, keyData)) return r;
  // `OtherLayoutChar` gives 0 when the key has no counterpart, which ends the search.
  const char other = OtherLayoutChar(static_cast<char>(ch & 0xFF));
  if (!other) return 0;
  return form->Perform(CM_DIALOGCHAR, static_cast<unsigned char>(other), keyData);
}

}  // namespace

// Result 1 means an accelerator used the character.
void TWinControl::CNChar(TMessage& Message) {
  Message.Result = 1;
  // A control that does not ask for characters lets the form match them against accelerators
  // first.
  if ((static_cast<unsigned>(Perform(WM_GETDLGCODE, 0, 0)) & DLGC_WANTCHARS) == 0) {
    if (TCustomForm* form = GetParentForm(this))
      if (form->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) != 0) return;
  }
  Message.Result = 0;
}

// Result 0 leaves the character to the window's own handling.
void TWinControl::CNSysChar(TMessage& Message) {
  Message.Result = 0;
  // Alt+Space is left to native handling and offered to no accelerator.
  if (LoWord(Message.WParam) == VK_SPACE) return;
  Message.Result = AltDialogChar(GetParentForm(this), Message.WParam, Message.LParam);
}

// Forwards the key to the parent. The top-level control leaves Result at 0.
void TWinControl::CMChildKey(TMessage& Message) {
  if (FParent) Message.Result = FParent->Perform(CM_CHILDKEY, Message.WParam, Message.LParam);
}

// Dialog keys, dialog characters and focus changes go to children until one sets a non-zero
// Result.
void TWinControl::CMDialogKey(TMessage& Message) { Broadcast(Message); }
void TWinControl::CMDialogChar(TMessage& Message) { Broadcast(Message); }
void TWinControl::CMFocusChanged(TMessage& Message) { Broadcast(Message); }

// ---- Mouse wheel
// ---------------------------------------------------------------------------------------------------

bool TWinControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  // `OnMouseWheel` may handle the event outright. Otherwise the direction-specific handler runs. A
  // delta of 0 reaches neither.
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  if (!handled) {
    if (WheelDelta < 0)
      handled = DoMouseWheelDown(Shift, MousePos);
    else if (WheelDelta > 0)
      handled = DoMouseWheelUp(Shift, MousePos);
  }
  return handled;
}

bool TWinControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, handled);
  return handled;
}

bool TWinControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, handled);
  return handled;
}

// Routes a wheel message inside a form through the form's own handler.
void TWinControl::MouseWheelHandler(TMessage& Message) {
  TCustomForm* form = GetParentForm(this);
  // Inside a form, the form's handler decides where the wheel goes.
  if (form && form != this) {
    form->MouseWheelHandler(Message);
    return;
  }
  // For the form itself, or a control without one, `CM_MOUSEWHEEL` starts here and bubbles up the
  // parents until handled.
  Message.Result = Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

void TWinControl::WMMouseWheel(TMessage& Message) {
  MouseWheelHandler(Message);
  // Native scrolling is used only when no control handled the wheel.
  if (Message.Result == 0) DefaultHandler(Message);
}

// ---- Painting
// ----------------------------------------------------------------------------------------------------

// A window the platform paints (a native control) paints itself here, onto DC's window; what
// the control draws on DC afterwards lies over it. Windows the control paints itself have nothing
// to add.
void TWinControl::PaintWindow(HDC DC) {
  // Hands the paint to native handling, as the comment above explains.
  TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(DC), 0, 0};
  DefaultHandler(m);
}

// Paints the window, then its windowless children on top.
void TWinControl::PaintHandler(TMessage& Message) {
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  if (!dc) return;
  // Without windowless children there is nothing to clip or paint afterwards.
  if (FControls.empty()) {
    PaintWindow(dc);
    return;
  }
  // The window's own painting is clipped away from the areas of opaque windowless children,
  // avoiding a paint-over flicker. The clip is restored before the children paint.
  int saved = SaveDC(dc);
  // Opaque graphic children paint over their area anyway.
  for (TControl* c : FControls)
    if (c->FVisible && c->FControlStyle.Contains(csOpaque))
      ExcludeClipRect(dc, c->FLeft, c->FTop, c->FLeft + c->FWidth, c->FTop + c->FHeight);
  PaintWindow(dc);
  RestoreDC(dc, saved);
  // Windowless children paint after the window, so they always lie on top of it.
  PaintControls(dc, nullptr);
}

void TWinControl::PaintControls(HDC DC, TControl* First) {
  // Painting starts at `First`, or at the beginning when `First` is null. A `First` that is not a
  // child paints nothing.
  auto it = First ? std::find(FControls.begin(), FControls.end(), First) : FControls.begin();
  for (; it != FControls.end(); ++it) {
    TControl* c = *it;
    if (!c->FVisible) continue;
    TRect r = c->BoundsRect();
    // Children outside the clip region are skipped entirely.
    if (!RectVisible(DC, r)) continue;
    int saved = SaveDC(DC);
    // Each child paints in its own coordinates, clipped to its size. The saved context state is
    // restored for the next child.
    MoveWindowOrg(DC, c->FLeft, c->FTop);
    IntersectClipRect(DC, 0, 0, c->FWidth, c->FHeight);
    c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    RestoreDC(DC, saved);
  }
}

// Decides between native painting and this framework's `PaintHandler`.
void TWinControl::WMPaint(TMessage& Message) {
  // A native control paints itself unless it asked to paint (csCustomPaint) or holds graphic
  // controls that must be painted over it.
  if (FHandle && !FHandle->OwnPaint && !FControlState.Contains(csCustomPaint) && FControls.empty()) {
    DefaultHandler(Message);
    return;
  }
  PaintHandler(Message);
}

// Fills the client rectangle with the brush colour.
void TWinControl::WMEraseBkgnd(TMessage& Message) {
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  if (dc) {
    HBRUSH brush = CreateSolidBrush(FBrush->Color());
    ::FillRect(dc, ClientRect(), brush);
    DeleteObject(brush);
  }
  // Result 1 marks the background as erased even when no context was given.
  Message.Result = 1;
}

void TWinControl::WMNCCalcSize(TMessage& Message) { DefaultHandler(Message); }
void TWinControl::WMNCPaint(TMessage& Message) { DefaultHandler(Message); }

// Redirects a mouse message to a windowless child, if one should get it.
bool TWinControl::IsControlMouseMsg(TMessage& Message) {
  TControl* control = nullptr;
  TControl* capture = GetCaptureControl();
  // While any control holds the capture, only a windowless child of this control gets redirected
  // messages.
  if (capture) {
    if (capture->FParent == this && !capture->IsWindowed()) control = capture;
  } else {
    // Without capture, the topmost visible, enabled windowless child under the point gets the
    // message.
    control = ControlAtPos(SmallPointToPoint(Message.LParam), false, false);
  }
  if (!control) return false;
  // The point is translated into the child's coordinates. Example: (50, 30) over a child at (40,
  // 20) arrives as (10, 10).
  TPoint p = SmallPointToPoint(Message.LParam);
  Message.Result =
      control->Perform(Message.Msg, Message.WParam, MakeLParam(p.X - control->Left(), p.Y - control->Top()));
  return true;
}

// ---- Window messages
// ------------------------------------------------------------------------------------------------

void TWinControl::WndProc(TMessage& Message) {
  // The wheel is left out because it belongs to the windowed control itself, and `WMMouseWheel`
  // routes it.
  if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST && Message.Msg != WM_MOUSEWHEEL) {
    if (IsControlMouseMsg(Message)) return;
  }
  TControl::WndProc(Message);
}

// Adds windowed handling on top of `TControl::Dispatch`, which gets anything not listed here.
void TWinControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PAINT:
      WMPaint(Message);
      return;
    case WM_ERASEBKGND:
      WMEraseBkgnd(Message);
      return;
    case WM_NCCALCSIZE:
      WMNCCalcSize(Message);
      return;
    case WM_NCPAINT:
      WMNCPaint(Message);
      return;
    case WM_SETFOCUS:
      WMSetFocus(Message);
      return;
    case WM_KILLFOCUS:
      WMKillFocus(Message);
      return;
    case WM_KEYDOWN:
      WMKeyDown(Message);
      return;
    case WM_KEYUP:
      WMKeyUp(Message);
      return;
    case WM_CHAR:
      WMChar(Message);
      return;
    case WM_SYSKEYDOWN:
      WMSysKeyDown(Message);
      return;
    case WM_SYSKEYUP:
      WMSysKeyUp(Message);
      return;
    case WM_SYSCHAR:
      WMSysChar(Message);
      return;
    case WM_SIZE:
      WMSize(Message);
      return;
    case WM_MOVE:
      WMMove(Message);
      return;
    case WM_WINDOWPOSCHANGED:
      WMWindowPosChanged(Message);
      return;
    case WM_SETCURSOR:
      WMSetCursor(Message);
      return;
    case WM_MOUSEWHEEL:
      WMMouseWheel(Message);
      return;
    case WM_GETDLGCODE:
      WMGetDlgCode(Message);
      return;
    case CN_KEYDOWN:
      CNKeyDown(Message);
      return;
    case CN_KEYUP:
    case CN_SYSKEYUP:
      CNKeyUp(Message);
      return;
    case CN_CHAR:
      CNChar(Message);
      return;
    case CN_SYSKEYDOWN:
      CNSysKeyDown(Message);
      return;
    case CN_SYSCHAR:
      CNSysChar(Message);
      return;
    case CM_CHILDKEY:
      CMChildKey(Message);
      return;
    case CM_DIALOGKEY:
      CMDialogKey(Message);
      return;
    case CM_DIALOGCHAR:
      CMDialogChar(Message);
      return;
    case CM_FOCUSCHANGED:
      CMFocusChanged(Message);
      return;
    case CM_ENTER:
      CMEnter(Message);
      return;
    case CM_EXIT:
      CMExit(Message);
      return;
    case CM_SHOWINGCHANGED:
      CMShowingChanged(Message);
      return;
    case CM_VISIBLECHANGED:
      CMVisibleChangedWin(Message);
      return;
    case CM_ENABLEDCHANGED:
      CMEnabledChangedWin(Message);
      return;
    case CM_COLORCHANGED:
      CMColorChangedWin(Message);
      return;
    case CM_FONTCHANGED:
      CMFontChangedWin(Message);
      return;
    case CM_CTL3DCHANGED:
      CMCtl3DChanged(Message);
      return;
    case CM_PARENTCTL3DCHANGED:
      CMParentCtl3DChanged(Message);
      return;
    case CM_SHOWHINTCHANGED:
      CMShowHintChanged(Message);
      return;
    case CM_CURSORCHANGED:
      CMCursorChanged(Message);
      return;
    case CM_RECREATEWND:
      CMRecreateWnd(Message);
      return;
    case CM_TEXTCHANGED:
      CMTextChanged(Message);
      return;
    case CM_BIDIMODECHANGED:
      CMBiDiModeChanged(Message);
      return;
    case CM_DOCKCLIENT: {
      // A control docked here from code: it goes where DoAddDockClient puts it.
      Message.Result = 0;
      auto* source = LParamToPtr<TDragDockObject>(Message.LParam);
      if (source && source->Control) source->Control->Dock(this, source->DockRect);
      return;
    }
    case WM_SYSCOLORCHANGE:
      // The colour scheme changed: the controls inside hear of it, and everything repaints.
      Perform(CM_SYSCOLORCHANGE, Message.WParam, Message.LParam);
      return;
    // Children hear of the scheme change until one sets Result, and then this window repaints.
    case CM_SYSCOLORCHANGE:
      Broadcast(Message);
      Invalidate();
      return;
    case CM_MOUSEWHEEL: {
      // The low word holds the key flags.
      TShiftState shift = KeysToShiftState(LoWord(Message.WParam));
      // The high word is a signed delta. Example: 0xFF88 gives -120, which rolls toward the user
      // and goes to `DoMouseWheelDown`.
      int delta = static_cast<std::int16_t>(HiWord(Message.WParam));
      TPoint pos = SmallPointToPoint(Message.LParam);
      Message.Result = 0;
      if (DoMouseWheel(shift, delta, pos))
        Message.Result = 1;
      else if (FParent)
        Message.Result = FParent->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
      return;
    }
  }
  TControl::Dispatch(Message);
}

void TWinControl::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    // Computes the client rectangle from the full window rectangle for `NonClientInsets`.
    case WM_NCCALCSIZE: {
      auto* r = LParamToPtr<TRect>(Message.LParam);
      if (!r) return;
      unsigned style, ex;
      bool hs, vs;
      if (FHandle) {
        style = FHandle->Style;
        ex = FHandle->ExStyle;
        hs = FHandle->Scroll[SB_HORZ].Visible;
        vs = FHandle->Scroll[SB_VERT].Visible;
      } else {
        TCreateParams p;
        CreateParams(p);
        style = p.Style;
        ex = p.ExStyle;
        hs = (style & WS_HSCROLL) != 0;
        vs = (style & WS_VSCROLL) != 0;
      }
      // A top-level form reserves no frame here.
      bool topLevelForm = dynamic_cast<TCustomForm*>(this) && !FParent;
      int b = 0;
      // Frame widths: a border is 1, a dialog frame without border is 3, a client edge adds 2 and
      // a static edge adds 1. Example: border plus client edge gives 3.
      if (!topLevelForm) {
        if (style & WS_BORDER) b += 1;
        if ((style & WS_DLGFRAME) && !(style & WS_BORDER)) b += 3;
        if (ex & WS_EX_CLIENTEDGE) b += 2;
        if (ex & WS_EX_STATICEDGE) b += 1;
      }
      // The frame is removed from every side, then the scroll bars from the right and bottom.
      InflateRect(*r, -b, -b);
      if (vs) r->Right -= GetSystemMetrics(SM_CXVSCROLL);
      if (hs) r->Bottom -= GetSystemMetrics(SM_CYHSCROLL);
      // A rectangle smaller than the frame collapses to zero size rather than inverting.
      if (r->Right < r->Left) r->Right = r->Left;
      if (r->Bottom < r->Top) r->Bottom = r->Top;
      return;
    }
    case WM_NCPAINT: {
      HDC dc = reinterpret_cast<HDC>(Message.LParam);
      bool own = false;
      // With no context in `LParam`, the window's own context is taken and released at the end.
      if (!dc && FHandle) {
        dc = GetWindowDC(FHandle);
        own = true;
      }
      if (!dc || !FHandle) return;
      unsigned style = FHandle->Style, ex = FHandle->ExStyle;
      TRect r = Rect(0, 0, FWidth, FHeight);
      bool topLevelForm = dynamic_cast<TCustomForm*>(this) && !FParent;
      if (!topLevelForm) {
        if (style & WS_BORDER) {
          HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
          ::FrameRect(dc, r, frame);
          InflateRect(r, -1, -1);
        } else if (style & WS_DLGFRAME) {
          DrawEdge(dc, r, EDGE_RAISED, BF_RECT | BF_ADJUST);
          ::FrameRect(dc, r, GetSysColorBrush(COLOR_BTNFACE));
          InflateRect(r, -1, -1);
        }
        if (ex & WS_EX_CLIENTEDGE) DrawEdge(dc, r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        if (ex & WS_EX_STATICEDGE) DrawEdge(dc, r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
      }
      // With both scroll bars shown, the corner square between them is filled with the button-face
      // colour.
      if (FHandle->Scroll[SB_HORZ].Visible && FHandle->Scroll[SB_VERT].Visible) {
        QRect client = FHandle->ClientRect();
        int e = GetSystemMetrics(SM_CXVSCROLL);
        ::FillRect(dc, Bounds(client.right() + 1, client.bottom() + 1, e, e),
                   GetSysColorBrush(COLOR_BTNFACE));
      }
      if (own) ReleaseDC(FHandle, dc);
      return;
    }
    case WM_SETCURSOR: {
      // Only the client area is handled here. Other hit areas keep their native cursor.
      if (LoWord(Message.LParam) != HTCLIENT || !FHandle) return;
      TCursor cursor = Screen->Cursor();
      // A screen-wide cursor overrides everything. Otherwise the cursor of the windowless child
      // under the mouse, or this control's own, is used, with `crDefault` becoming the arrow.
      if (cursor == crDefault) {
        TPoint p;
        GetCursorPos(p);
        TPoint client = ScreenToClient(p);
        TControl* c = ControlAtPos(client, false, false);
        cursor = c ? c->Cursor() : FCursor;
        if (cursor == crDefault) cursor = crArrow;
      }
      qtui::ApplyCursor(FHandle, Screen->Cursors(cursor)->Cursor);
      Message.Result = 1;
      return;
    }
    // Native handling runs first, then the base handler, which may raise `WM_CONTEXTMENU`.
    case WM_RBUTTONUP:
      qtui::NativeDefault(FHandle, Message);
      TControl::DefaultHandler(Message);
      return;
    case WM_GETDLGCODE:
      // A plain windowed control asks for no special keys, so the form gets Tab, arrows and Enter
      // as dialog keys.
      Message.Result = 0;
      return;
    case WM_CANCELMODE:
      if (GetCaptureControl() == this) SetCaptureControl(nullptr);
      qtui::NativeDefault(FHandle, Message);
      return;
  }
  qtui::NativeDefault(FHandle, Message);
}

// A size change lays out the children again. `Resize` is skipped while loading.
void TWinControl::WMSize(TMessage&) {
  Realign();
  if (!FComponentState.Contains(csLoading)) Resize();
}

void TWinControl::WMMove(TMessage&) {}

void TWinControl::WMWindowPosChanged(TMessage& Message) {
  (void)Message;
  // Pulls the window's new geometry into the bounds fields.
  UpdateBounds();
}

void TWinControl::WMSetCursor(TMessage& Message) { DefaultHandler(Message); }

// A control being hidden first gives up focus. The showing state follows, and then the parent's
// area is repainted.
void TWinControl::CMVisibleChangedWin(TMessage& Message) {
  if (!FVisible && FParent)
    if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, false);
  UpdateControlState();
  TControl::CMVisibleChanged(Message);
}

void TWinControl::CMEnabledChangedWin(TMessage& Message) {
  if (!FEnabled && FParent)
    if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, false);
  if (FHandle) EnableWindow(FHandle, FEnabled);
  TControl::CMEnabledChanged(Message);
}

// The brush follows the colour, and children that use the parent's colour are told.
void TWinControl::CMColorChangedWin(TMessage& Message) {
  FBrush->SetColor(FColor);
  TControl::CMColorChanged(Message);
  NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMFontChangedWin(TMessage& Message) {
  TControl::CMFontChanged(Message);
  NotifyControls(CM_PARENTFONTCHANGED);
}

// As with `SetShowHint`, an explicit value detaches from the parent, and a change is announced
// only if the value differs.
void TWinControl::SetCtl3D(bool value) {
  if (value == FCtl3D && !FParentCtl3D) return;
  bool changed = value != FCtl3D;
  FCtl3D = value;
  FParentCtl3D = false;
  if (changed) Perform(CM_CTL3DCHANGED, 0, 0);
}

void TWinControl::SetParentCtl3D(bool value) {
  if (value == FParentCtl3D) return;
  FParentCtl3D = value;
  if (value && FParent) Perform(CM_PARENTCTL3DCHANGED, 0, 0);
}

void TWinControl::CMCtl3DChanged(TMessage&) { NotifyControls(CM_PARENTCTL3DCHANGED); }

void TWinControl::CMParentCtl3DChanged(TMessage&) {
  if (FParentCtl3D && FParent && FCtl3D != FParent->Ctl3D()) {
    FCtl3D = FParent->Ctl3D();
    Perform(CM_CTL3DCHANGED, 0, 0);
  }
}

void TWinControl::CMShowHintChanged(TMessage&) { NotifyControls(CM_PARENTSHOWHINTCHANGED); }

// `crDefault` is left for `WM_SETCURSOR` to resolve per point.
void TWinControl::CMCursorChanged(TMessage&) {
  if (FHandle && FCursor != crDefault) qtui::ApplyCursor(FHandle, Screen->Cursors(FCursor)->Cursor);
}

void TWinControl::CMBiDiModeChanged(TMessage&) {
  // The reading order lives in the window's extended styles.
  RecreateWnd();
  NotifyControls(CM_PARENTBIDIMODECHANGED);
  Invalidate();
}

void TWinControl::CMTextChanged(TMessage&) {
  // The window title is kept in step with the text when a window exists.
  if (FHandle) SetWindowText(FHandle, FText);
  Invalidate();
}

void TWinControl::PaintTo(HDC dc, int x, int y) {
  if (!dc) return;
  // Paints the control into the given context at (x, y).
  HandleNeeded();
  QWidget* w = FHandle->Widget;
  w->ensurePolished();
  QImage image(w->size(), kImageFormat);
  // The image is filled with the control's colour first, so areas the widget leaves untouched show
  // that colour.
  image.fill(qtui::ToQColor(FColor));
  // Render as the control looks: its own painting and its child windows'.
  w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  QPainter* p = dc->P();
  if (!p) return;
  // Source composition replaces the destination pixels, alpha included, instead of blending over
  // them.
  p->setCompositionMode(QPainter::CompositionMode_Source);
  p->drawImage(QPoint(x, y), image);
  dc->AfterDraw();
}

void TWinControl::PaintTo(TCanvas* canvas, int x, int y) {
  if (canvas) PaintTo(canvas->Handle(), x, y);
}

// ---- TCustomControl, TGraphicControl, TControlCanvas
// ---------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this)) {}

// Runs before `TWinControl`'s destructor.
TCustomControl::~TCustomControl() {
  // The canvas is freed first, which forgets and frees any context it holds on this window. The
  // window is then destroyed while the object is still a `TCustomControl`.
  FCanvas.reset();
  DestroyHandle();
}

TCanvas* TCustomControl::Canvas() const { return FCanvas.get(); }

namespace {

// Binds a canvas to a paint's context for the length of a Paint call.
struct TCanvasBinding {
  // Binds the canvas to the context for the painting scope and unbinds it at scope exit, even if
  // `Paint` throws.
  TCanvas* Canvas;
  TCanvasBinding(TCanvas* c, HDC dc) : Canvas(c) { Canvas->SetHandle(dc); }
  ~TCanvasBinding() { Canvas->SetHandle(nullptr); }
};

}  // namespace

void TCustomControl::PaintWindow(HDC DC) {
  // `Paint` draws through `Canvas()` onto the context being painted.
  TCanvasBinding bind(FCanvas.get(), DC);
  Paint();
}

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this)) {}

TGraphicControl::~TGraphicControl() = default;

TCanvas* TGraphicControl::Canvas() const { return FCanvas.get(); }

// Paints on `WM_PAINT`. `PaintControls` sends it with a context already moved to this control's
// origin and clipped to its size.
void TGraphicControl::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_PAINT) {
    HDC dc = reinterpret_cast<HDC>(Message.WParam);
    if (dc) {
      TCanvasBinding bind(FCanvas.get(), dc);
      Paint();
    }
    return;
  }
  TControl::Dispatch(Message);
}

TControlCanvas::~TControlCanvas() {
  // Forgets and frees, so the registry never keeps a pointer to a destroyed canvas.
  qtui::ForgetControlCanvas(this);
  FreeHandle();
}

void TControlCanvas::FreeHandle() {
  // The canvas leaves the registry before its context is freed.
  qtui::ForgetControlCanvas(this);
  FreeOwnedHandle();
}

void TControlCanvas::CreateHandle() {
  // A canvas not tied to a control gets no context.
  if (!FControl) return;
  HDC dc = nullptr;
  // A windowed control gets a context on its own window, which is created if needed.
  if (FControl->IsWindowed()) {
    dc = GetDC(static_cast<TWinControl*>(FControl)->Handle());
  } else if (FControl->Parent()) {
    // A windowless control draws on its parent's window, so the context's origin is moved to the
    // control and clipped to its size. Without a parent, no context is made.
    dc = GetDC(FControl->Parent()->Handle());
    if (dc) {
      MoveWindowOrg(dc, FControl->Left(), FControl->Top());
      IntersectClipRect(dc, 0, 0, FControl->Width(), FControl->Height());
    }
  }
  if (!dc) return;
  SetOwnedHandle(dc);
  // Registration lets `ReleaseControlCanvases` free this context when any window handle is
  // destroyed.
  qtui::RegisterControlCanvas(this);
}
