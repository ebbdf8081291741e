/*
 * Lazily creates the process-wide Application and Screen objects, and implements forms (top-level
 * or docked windows over Qt widgets), the hint window, the screen's monitor and cursor services
 * and the application's message loop. Forms add themselves to Screen's list when built, and their
 * destructors remove them; ControlDestroying clears any pointer the capture, application or screen
 * still holds to a dying control. ShowModal runs a nested QEventLoop and records it in ModalLoops,
 * so Terminate, SetModalResult or the form's destructor can end it. A hint starts in
 * HintMouseMessage, which arms one single-shot timer whose timeout hands the stored kind to
 * TUiInternals::HintTimer; ActivateHint then measures the hint, places it and shows it.
 */
#include "framework/ui/Forms.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <map>

#include "framework/ui/Gdi.h"
#include "framework/ui/QtBackend.h"
#include "framework/ui/UiServices.h"
#include "framework/ui/WinApi.h"

// Called last by DoneApplication, after the application and screen objects are deleted.
void DestroyOwnQtApplication();

namespace {

TApplication* gApplication = nullptr;
TScreen* gScreen = nullptr;
bool gDone = false;

// The event loops of the ShowModal calls now running, innermost last; Terminate exits each of
// them.
std::vector<QEventLoop*>& ModalLoops() {
  static std::vector<QEventLoop*> loops;
  return loops;
}

}  // namespace

TApplication* TApplicationRef::Get() {
  // Built on first use, with no owner.
  if (!gApplication) gApplication = new TApplication(nullptr);
  return gApplication;
}

TScreen* TScreenRef::Get() {
  if (!gScreen) gScreen = new TScreen(nullptr);
  return gScreen;
}

// Runs its body once. The application goes before the screen, so forms it destroys can still take
// themselves out of the screen's list through gScreen.
void DoneApplication() {
  if (gDone) return;
  gDone = true;
  delete gApplication;
  gApplication = nullptr;
  delete gScreen;
  gScreen = nullptr;
  DestroyOwnQtApplication();
}

// Text before the first '|', or the whole hint when there is none: "Open|Opens a file" gives
// "Open", and GetLongHint gives "Opens a file".
AnsiString GetShortHint(const AnsiString& hint) {
  auto bar = hint.find('|');
  return bar == AnsiString::npos ? hint : hint.substr(0, bar);
}

AnsiString GetLongHint(const AnsiString& hint) {
  auto bar = hint.find('|');
  return bar == AnsiString::npos ? hint : hint.substr(bar + 1);
}

// ---- TUiInternals -----------------------------------------------------------------------------------------

void TUiInternals::ControlDestroying(TControl* c) {
  // Clears every pointer the capture, the application and the screen keep to this control. The
  // hint control goes through CancelHint, which also stops the timer and hides the hint.
  if (GetCapture() && GetCaptureControl() == c) SetCaptureControl(nullptr);
  if (gApplication) {
    if (gApplication->FMouseControl == c) gApplication->FMouseControl = nullptr;
    if (gApplication->FHintControl == c) gApplication->CancelHint();
    if (gApplication->FMainForm == c) gApplication->FMainForm = nullptr;
    if (gApplication->FHintWindow == c) gApplication->FHintWindow = nullptr;
  }
  if (gScreen) {
    if (gScreen->FActiveControl == c) gScreen->FActiveControl = nullptr;
    if (gScreen->FActiveForm == c) gScreen->FActiveForm = nullptr;
  }
}

void TUiInternals::SetMouseControl(TControl* c) {
  TApplication* app = Application;
  TControl* old = app->FMouseControl;
  if (old == c) return;
  // Stored before CM_MOUSELEAVE is sent, so a leave handler sees the new control. If that handler
  // sets another mouse control, the check below skips CM_MOUSEENTER for c.
  app->FMouseControl = c;
  if (old) old->Perform(CM_MOUSELEAVE, 0, 0);
  if (c && app->FMouseControl == c) c->Perform(CM_MOUSEENTER, 0, 0);
}

TCustomForm* TUiInternals::AsForm(TControl* c) { return dynamic_cast<TCustomForm*>(c); }

// ---- TCustomForm
// ----------------------------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  // A form starts hidden, with its own colour and font rather than its parent's.
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  FVisible = false;
  FParentColor = false;
  FParentFont = false;
  FColor = clBtnFace;
  FBrush->SetColor(clBtnFace);
  FWidth = 320;
  FHeight = 240;
  FCanvas = std::make_unique<TControlCanvas>(this);
  // Screen->Forms walks this list when activation moves to another form.
  Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
  FComponentState << csDestroying;
  // A form destroyed while ShowModal waits on it ends that loop.
  if (FModalLoop) static_cast<QEventLoop*>(FModalLoop)->exit();
  // OnDestroy runs before the form leaves Screen's list and before its pointers are cleared.
  qtui::Guarded([this] { DoDestroy(); });
  if (gScreen) gScreen->RemoveForm(this);
  TUiInternals::ControlDestroying(this);
  // Owned components go while the form is whole, so their notifications reach it.
  DestroyComponents();
  FCanvas.reset();
  DestroyHandle();
}

void TCustomForm::AfterConstruction() {
  // OnCreate is raised once, by whichever comes first: FormCreated, showing the form, or
  // ShowModal.
  if (FCreated) return;
  FCreated = true;
  FFormState >> fsCreating;
  DoCreate();
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}
void TCustomForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}
void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}
void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}
void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}
void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}
void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

TCanvas* TCustomForm::Canvas() const { return FCanvas.get(); }

void TCustomForm::PaintWindow(HDC DC) {
  FCanvas->SetHandle(DC);
  // Detaches the canvas from the DC when Paint returns or throws.
  struct TUnbind {
    TCanvas* C;
    ~TUnbind() { C->SetHandle(nullptr); }
  } unbind{FCanvas.get()};
  Paint();
}

void TCustomForm::CreateParams(TCreateParams& Params) {
  TScrollingWinControl::CreateParams(Params);
  // A parented form gets only child styles, whatever its border style.
  if (FParent) {
    // Docked into a control: a child window without a caption.
    Params.Style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    return;
  }
  Params.WndParent = nullptr;
  Params.Style = WS_CLIPCHILDREN;
  switch (FBorderStyle) {
    case bsNone:
      Params.Style |= WS_POPUP;
      break;
    case bsSingle:
    case bsToolWindow:
      Params.Style |= WS_CAPTION | WS_BORDER;
      break;
    case bsSizeable:
    case bsSizeToolWin:
      Params.Style |= WS_CAPTION | WS_THICKFRAME;
      break;
    case bsDialog:
      Params.Style |= WS_CAPTION | WS_POPUP;
      Params.ExStyle |= WS_EX_DLGMODALFRAME;
      break;
  }
  if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) Params.ExStyle |= WS_EX_TOOLWINDOW;
  // For example bsSizeable with biSystemMenu and biMinimize gives WS_CLIPCHILDREN, WS_CAPTION,
  // WS_THICKFRAME, WS_SYSMENU and the minimise box.
  if (FBorderStyle != bsNone && FBorderIcons.Contains(biSystemMenu)) Params.Style |= WS_SYSMENU;
  // A dialog's or a tool window's title bar has no minimise or maximise box.
  if (FBorderStyle == bsSingle || FBorderStyle == bsSizeable) {
    if (FBorderIcons.Contains(biMinimize)) Params.Style |= 0x00020000;  // WS_MINIMIZEBOX
    if (FBorderIcons.Contains(biMaximize)) Params.Style |= 0x00010000;  // WS_MAXIMIZEBOX
  }
  if (FFormStyle == fsStayOnTop) Params.ExStyle |= WS_EX_TOPMOST;
}

HWND TCustomForm::CreateWindowHandle(const TCreateParams& Params) {
  HWND w = TScrollingWinControl::CreateWindowHandle(Params);
  // Stored before ApplySizeLimits, which reads FHandle.
  FHandle = w;
  ApplySizeLimits(FWidth, FHeight);
  return w;
}

void TCustomForm::ApplySizeLimits(int width, int height) {
  // Only top-level windows get Qt size limits.
  if (!FHandle || !FHandle->TopLevel) return;
  QWidget* wd = FHandle->Widget;
  // bsNone and the sizeable styles take the constraints instead; a maximum of 0 means no limit.
  bool fixed = FBorderStyle == bsSingle || FBorderStyle == bsDialog || FBorderStyle == bsToolWindow;
  if (fixed) {
    // The user cannot size such a window; the program still can.
    wd->setFixedSize(std::max(0, width), std::max(0, height));
    return;
  }
  const TSizeConstraints* c = Constraints();
  wd->setMinimumSize(c->MinWidth(), c->MinHeight());
  wd->setMaximumSize(c->MaxWidth() > 0 ? c->MaxWidth() : QWIDGETSIZE_MAX,
                     c->MaxHeight() > 0 ? c->MaxHeight() : QWIDGETSIZE_MAX);
}

void TCustomForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // The clamped size counts only for fixed-size styles, whose widget is fixed to it; the base
  // SetBounds still receives the size asked for.
  if (FHandle && FHandle->TopLevel) {
    int w = AWidth, h = AHeight;
    const TSizeConstraints* c = Constraints();
    if (c->MinWidth() > 0) w = std::max(w, c->MinWidth());
    if (c->MaxWidth() > 0) w = std::min(w, c->MaxWidth());
    if (c->MinHeight() > 0) h = std::max(h, c->MinHeight());
    if (c->MaxHeight() > 0) h = std::min(h, c->MaxHeight());
    ApplySizeLimits(w, h);
  }
  TScrollingWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value) {
  if (value == FBorderStyle) return;
  FBorderStyle = value;
  // The border style, border icons and form style all feed CreateParams, so the window must be
  // built again.
  RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons value) {
  if (value == FBorderIcons) return;
  FBorderIcons = value;
  RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle value) {
  if (value == FFormStyle) return;
  FFormStyle = value;
  RecreateWnd();
}

void TCustomForm::SetWindowState(TWindowState value) {
  if (value == FWindowState) return;
  FWindowState = value;
  // Without a handle, or when docked, the state is only stored; CMShowingChangedForm applies it
  // when the form shows.
  if (!FHandle || FParent) return;
  QWidget* w = FHandle->Widget;
  if (!FShowing) {
    // Kept by the hidden window too, so that it shows in this state whoever shows it.
    w->setWindowState(value == wsMaximized   ? Qt::WindowMaximized
                      : value == wsMinimized ? Qt::WindowMinimized
                                             : Qt::WindowNoState);
    return;
  }
  if (value == wsMaximized)
    w->showMaximized();
  else if (value == wsMinimized)
    w->showMinimized();
  else
    w->showNormal();
}

void TCustomForm::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  // A form changes between a top-level window and a child window: its window is made anew.
  bool hadHandle = HandleAllocated();
  // A child window and a top-level window get different styles, so the old window goes before the
  // parent changes.
  if (hadHandle) DestroyHandle();
  TScrollingWinControl::SetParent(AParent);
  // The window is rebuilt if the form had one or should be visible.
  if (hadHandle || FVisible) UpdateControlState();
}

// Only the centring positions move the form; the others keep its bounds. Example: work area
// 0,0–1920,1040 and a 320×240 form give left 800 and top 400.
void TCustomForm::PlaceOnScreen() {
  if (FParent) return;
  TRect area = Screen->WorkAreaRect();
  TCustomForm* center = nullptr;
  switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter:
      break;
    case poMainFormCenter:
      center = Application->MainForm();
      break;
    case poOwnerFormCenter:
      center = dynamic_cast<TCustomForm*>(Owner());
      if (!center) center = Application->MainForm();
      break;
    default:
      return;
  }
  // The centre form's bounds are used only when it is visible and is not this form; otherwise the
  // work area is used.
  if (center && center != this && center->Visible()) area = center->BoundsRect();
  int l = area.Left + (area.Width() - FWidth) / 2;
  int t = area.Top + (area.Height() - FHeight) / 2;
  SetBounds(l, t, FWidth, FHeight);
}

void TCustomForm::CMShowingChangedForm(TMessage&) {
  if (!FHandle) return;
  if (FShowing) {
    // Ensures OnCreate comes before OnShow.
    AfterConstruction();
    DoShow();
    // OnShow may hide the form or destroy its window; nothing more is done then.
    if (!FShowing || !FHandle) return;
    // Placement comes after OnShow, so size changes made there count.
    PlaceOnScreen();
    if (FParent) {
      FHandle->Widget->show();
      return;
    }
    switch (FWindowState) {
      case wsMaximized:
        FHandle->Widget->showMaximized();
        break;
      case wsMinimized:
        FHandle->Widget->showMinimized();
        break;
      default:
        qtui::ShowQtWindow(FHandle, true);
        break;
    }
    // The window system activates a shown window at once; so does this form.
    if (TCustomForm* old = Screen->ActiveForm(); old && old != this) old->ApplyActivation(false);
    ApplyActivation(true);
  } else {
    DoHide();
    // Read before hiding, as the hide may change FActive.
    bool wasActive = FActive;
    if (FHandle) FHandle->Widget->hide();
    if (!FParent && wasActive) {
      ApplyActivation(false);
      // Activation goes back to another visible form, the main form first.
      TCustomForm* next = nullptr;
      TCustomForm* main = Application->MainForm();
      if (main && main != this && main->Showing()) next = main;
      // Searches from the most recently created form backwards, taking only top-level forms that
      // are showing.
      for (int i = Screen->FormCount() - 1; !next && i >= 0; --i) {
        TCustomForm* f = Screen->Forms(i);
        if (f != this && f->Showing() && !f->Parent()) next = f;
      }
      if (next && next->HandleAllocated()) {
        qtui::ActivateQtWindow(next->FHandle->Widget);
        next->ApplyActivation(true);
      }
    }
  }
}

void TCustomForm::ApplyActivation(bool active) {
  // Repeated calls with the same state do nothing, so no event is raised twice.
  if (active == FActive) return;
  FActive = active;
  if (active) {
    Screen->SetActiveForm(this);
    FFormState << fsActivated;
    // A dialog activated with no control chosen gives the keyboard to its first control in tab
    // order, so that the operator can type, Tab on or press Enter at once.
    if (!FActiveControl && FFormState.Contains(fsModal))
      FActiveControl = FindNextControl(nullptr, true, true, false);
    Activate();
    // Activate may deactivate the form again; focus is only set if it is still active.
    if (FActive) SetWindowFocus();
  } else {
    Deactivate();
  }
}

void TCustomForm::SetWindowFocus() {
  // Falls back to the form itself when the active control is missing or cannot take focus.
  TWinControl* target = FActiveControl && FActiveControl->CanFocus() ? FActiveControl : this;
  if (target != this) {
    // False means an Exit or Enter handler moved the focus elsewhere, so the window focus is left
    // alone.
    if (!SetFocusedControl(target)) return;
  }
  if (target->HandleAllocated()) ::SetFocus(target->WindowHandle());
}

void TCustomForm::Show() {
  SetVisible(true);
  // A top-level form already showing is raised and, if inactive, activated; a docked form is only
  // brought to the front.
  if (!FParent && FHandle && FShowing) {
    FHandle->Widget->raise();
    if (!FActive) SetFocus();
  } else {
    BringToFront();
  }
}

bool TCustomForm::CanFocus() const {
  // A top-level form ignores its parent chain and checks only its own visibility and enablement.
  if (FParent) return TScrollingWinControl::CanFocus();
  return Visible() && Enabled();
}

void TCustomForm::SetFocus() {
  if (FParent) {
    TScrollingWinControl::SetFocus();
    return;
  }
  if (!FActive) {
    // Throws EInvalidOperation for a hidden or disabled form; otherwise activates the window and
    // deactivates the previous active form.
    if (!Visible() || !Enabled()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    HandleNeeded();
    qtui::ActivateQtWindow(FHandle->Widget);
    if (TCustomForm* old = Screen->ActiveForm(); old && old != this) old->ApplyActivation(false);
    ApplyActivation(true);
  } else {
    SetWindowFocus();
  }
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  if (FParent) {
    // A docked form: the form it sits on keeps the focus.
    FActiveControl = control;
    // The docked form only records the control; the form it sits in moves the focus, and only
    // while that form is active.
    if (TCustomForm* top = GetParentForm(this); top && top != this && control && top->Active())
      top->FocusControl(control);
    return;
  }
  if (FActiveControl == control) {
    // Same control: focus is only restored if the window is active and the control has lost it.
    if (FActive && control && !control->Focused()) SetWindowFocus();
    return;
  }
  // Throws unless the control lies inside this form and can take focus; focusability is not
  // checked while the form is loading.
  if (control && (control == this || !ContainsControl(control) ||
                  (!FComponentState.Contains(csLoading) && !control->CanFocus())))
    throw EInvalidOperation("Cannot focus a disabled or invisible window");
  if (FActive && control) {
    if (!SetFocusedControl(control)) return;
    SetWindowFocus();
  } else {
    FActiveControl = control;
    // Clearing the active control of an active form puts the focus on the form itself.
    if (FActive && !control) SetWindowFocus();
  }
}

void TCustomForm::FocusControl(TWinControl* control) {
  if (FParent) {
    // A docked form passes the request to the form it sits in.
    if (TCustomForm* top = GetParentForm(this); top && top != this) top->FocusControl(control);
    return;
  }
  bool wasActive = FActive;
  SetActiveControl(control);
  // Only activates the form if it was inactive; an active form already got the focus in
  // SetActiveControl.
  if (!wasActive) SetFocus();
}

bool TCustomForm::SetFocusedControl(TWinControl* control) {
  if (FFocusedControl == control) {
    if (control && control != this) FActiveControl = control;
    return true;
  }
  // A counter for this call. An Exit or Enter handler that moves the focus again bumps it, and
  // this outer call then returns false without finishing.
  int count = ++FFocusCount;
  TWinControl* old = FFocusedControl;
  // Exit chain: the controls that hold the old focus but not the new one, innermost first. An
  // exception here leaves everything as it was.
  if (old) {
    // Goes up from the old control and stops at the first parent that also contains the new one.
    // Example: moving from Edit1 in Panel1 to Edit2 in Panel2 exits Edit1, then Panel1.
    for (TWinControl* c = old; c && c != this && !(control && c->ContainsControl(control)); c = c->Parent()) {
      c->Perform(CM_EXIT, 0, 0);
      if (FFocusCount != count) return false;
    }
  }
  FFocusedControl = control;
  if (control && control != this) {
    FActiveControl = control;
    // Docked forms on the way remember where the focus is.
    for (TWinControl* p = control->Parent(); p && p != this; p = p->Parent())
      if (auto* f = dynamic_cast<TCustomForm*>(p)) f->FActiveControl = control;
  }
  Screen->SetActiveControl(control);
  Perform(CM_FOCUSCHANGED, 0, PtrToLParam(control));
  // Enter chain: from the outermost control that did not hold the focus down to the new one.
  std::vector<TWinControl*> entered;
  // Collected from the new control upwards until a parent that held the old focus, then entered
  // outermost first: in the example, Panel2, then Edit2.
  for (TWinControl* c = control; c && c != this && !(old && c->ContainsControl(old)); c = c->Parent())
    entered.push_back(c);
  for (auto it = entered.rbegin(); it != entered.rend(); ++it) {
    (*it)->Perform(CM_ENTER, 0, 0);
    if (FFocusCount != count) return false;
  }
  return true;
}

void TCustomForm::DefocusControl(TWinControl* control, bool removing) {
  if (!control) return;
  // When a control is removed, the focus record passes to its parent.
  if (removing && control->ContainsControl(FFocusedControl)) FFocusedControl = control->Parent();
  if (control->ContainsControl(FActiveControl)) {
    FActiveControl = nullptr;
    // The focus moves back to the form only when the control is hidden or disabled, not when it is
    // being removed.
    if (FActive && !removing && FHandle) qtui::Guarded([this] { SetWindowFocus(); });
  }
}

void TCustomForm::SendCancelMode(TControl* sender) {
  if (FActive && FActiveControl) FActiveControl->Perform(CM_CANCELMODE, 0, PtrToLParam(sender));
}

bool TCustomForm::IsShortCut(TMessage& message) {
  bool handled = false;
  if (OnShortCut) OnShortCut(message, handled);
  if (handled) return true;
  // The OnShortCut event comes first, then handlers in the order they were added; the loop runs
  // over a copy, so a handler may add or remove handlers.
  for (auto& h : std::vector<TShortCutHandler>(FShortCutHandlers))
    if (h.Handler && h.Handler(message)) return true;
  return false;
}

void TCustomForm::AddShortCutHandler(TComponent* owner, std::function<bool(TMessage&)> handler) {
  // Keeps one handler per owner: adding again replaces it.
  RemoveShortCutHandler(owner);
  FShortCutHandlers.push_back({owner, std::move(handler)});
  // Lets Notification remove the handler when its owner is destroyed.
  if (owner && owner != this) FreeNotification(owner);
}

void TCustomForm::RemoveShortCutHandler(TComponent* owner) {
  FShortCutHandlers.erase(std::remove_if(FShortCutHandlers.begin(), FShortCutHandlers.end(),
                                         [owner](const TShortCutHandler& h) { return h.Owner == owner; }),
                          FShortCutHandlers.end());
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  TScrollingWinControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  RemoveShortCutHandler(AComponent);
  // Drops pointers to a component being removed, so neither focus field dangles.
  if (AComponent == FActiveControl) FActiveControl = nullptr;
  if (AComponent == FFocusedControl) FFocusedControl = nullptr;
}

void TCustomForm::MouseWheelHandler(TMessage& Message) {
  // A top-level form sends the wheel to its focused control, and the control's result is returned.
  if (FFocusedControl && FFocusedControl != this && !FParent) {
    Message.Result = FFocusedControl->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
    return;
  }
  TScrollingWinControl::MouseWheelHandler(Message);
}

void TCustomForm::SetModalResult(TModalResult value) {
  FModalResult = value;
  // Ending the loop lets ShowModal check the result; mrNone keeps it waiting.
  if (value != mrNone && FModalLoop) static_cast<QEventLoop*>(FModalLoop)->exit();
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::Close() {
  // A modal form only asks for mrCancel; ShowModal's loop then runs CloseQuery and OnClose.
  if (FFormState.Contains(fsModal)) {
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  // Closing the main form ends the program, whatever action OnClose chose except caNone.
  if (Application->MainForm() == this) {
    Application->Terminate();
  } else if (action == caHide) {
    Hide();
  } else if (action == caMinimize) {
    SetWindowState(wsMinimized);
  } else {
    Release();
  }
}

// The form is deleted only when the posted message is dispatched, after the current handler has
// returned.
void TCustomForm::Release() { PostMessage(Handle(), CM_RELEASE, 0, 0); }

void TCustomForm::CMRelease(TMessage&) { delete this; }

TModalResult TCustomForm::ShowModal() {
  // Throws if the form is visible, disabled, already modal or an MDI child.
  if (Visible() || !Enabled() || FFormState.Contains(fsModal) || FFormStyle == fsMDIChild)
    throw EInvalidOperation("Cannot make a visible window modal");
  AfterConstruction();
  // Mouse capture is cancelled so no control keeps dragging while the dialog is shown.
  if (HWND cap = GetCapture()) {
    SendMessage(cap, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
  }
  TCustomForm* before = Screen->ActiveForm();
  // A QPointer becomes null if that widget is deleted while the dialog runs.
  QPointer<QWidget> beforeWidget = before && before->HandleAllocated() ? before->FHandle->Widget : nullptr;
  FFormState << fsModal;
  FModalResult = mrNone;
  HandleNeeded();
  FHandle->Widget->setWindowModality(Qt::ApplicationModal);
  // The dialog belongs to the window it was opened over: the window manager keeps it above that
  // window and never hides it alone, so a dialog that blocks the program never leaves the screen
  // while the program waits for it.
  {
    TCustomForm* main = Application->MainForm();
    // The window the dialog belongs to: that of the form active before it, otherwise the main
    // form's, otherwise none.
    QWidget* owner = beforeWidget                                      ? beforeWidget->window()
                     : main && main != this && main->HandleAllocated() ? main->FHandle->Widget->window()
                                                                       : nullptr;
    if (owner && owner != FHandle->Widget) {
      // Makes both widgets native windows, so windowHandle returns a window to link.
      owner->winId();
      FHandle->Widget->winId();
      if (QWindow* own = FHandle->Widget->windowHandle()) own->setTransientParent(owner->windowHandle());
    }
  }
  QEventLoop loop;
  struct TModalScope {
    TCustomForm* Form;
    QEventLoop* Loop;
    TModalScope(TCustomForm* f, QEventLoop* l) : Form(f), Loop(l) {
      Form->FModalLoop = l;
      ModalLoops().push_back(l);
    }
    // Removes the loop from ModalLoops even when the dialog exits by an exception.
    ~TModalScope() {
      auto& loops = ModalLoops();
      loops.erase(std::remove(loops.begin(), loops.end(), Loop), loops.end());
    }
  } scope(this, &loop);
  TModalResult result = mrNone;
  try {
    Show();
    while (true) {
      // Terminate ends the dialog as Cancel.
      if (Application->Terminated()) FModalResult = mrCancel;
      if (FModalResult != mrNone) {
        TModalResult wanted = FModalResult;
        TCloseAction action = caNone;
        // A result only stands when CloseQuery allows it and OnClose does not choose caNone.
        // Example: OK sets mrOk, OnCloseQuery refuses, the result goes back to mrNone and the
        // dialog stays.
        if (CloseQuery()) {
          action = caHide;
          DoClose(action);
        }
        if (action == caNone)
          FModalResult = mrNone;
        else
          FModalResult = wanted;
        // caFree posts the release, so the form is deleted only after ShowModal has returned.
        if (action == caFree) Release();
        if (FModalResult != mrNone) break;
      }
      // Waits until SetModalResult, Terminate or the form's destructor exits the loop, then idle
      // processing runs.
      qtui::RunModalLoop(loop);
      Application->Idle();
    }
    result = FModalResult;
  } catch (...) {
    FModalLoop = nullptr;
    FFormState >> fsModal;
    Hide();
    if (FHandle) FHandle->Widget->setWindowModality(Qt::NonModal);
    throw;
  }
  FModalLoop = nullptr;
  FFormState >> fsModal;
  // Hidden first: the platform keeps a window in its list of modal windows until it hides.
  Hide();
  if (FHandle) FHandle->Widget->setWindowModality(Qt::NonModal);
  // Focus returns to the form that was active before, provided it is still showing and its widget
  // still exists.
  if (before && before != this && beforeWidget && before->Showing()) before->SetFocus();
  return result;
}

void TCustomForm::WMClose(TMessage&) { Close(); }

// Activation is on unless the low word of WParam is WA_INACTIVE.
void TCustomForm::WMActivate(TMessage& Message) { ApplyActivation(LoWord(Message.WParam) != WA_INACTIVE); }

void TCustomForm::CMActivate(TMessage&) { ApplyActivation(true); }
void TCustomForm::CMDeactivate(TMessage&) { ApplyActivation(false); }

void TCustomForm::CMDialogKeyForm(TMessage& Message) {
  // Only when Alt is not held (a negative key state means the key is down).
  if (GetKeyState(VK_MENU) >= 0) {
    Word key = LoWord(Message.WParam);
    switch (key) {
      case VK_TAB:
        if (GetKeyState(VK_CONTROL) >= 0) {
          // Tab without Ctrl moves through the whole form in tab order, backwards with Shift.
          SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
          Message.Result = 1;
          return;
        }
        break;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
        if (FActiveControl && FActiveControl->Parent()) {
          // Arrow keys move among the controls of the active control's parent: forward with Right
          // and Down, backward with Left and Up.
          FActiveControl->Parent()->SelectNext(FActiveControl, key == VK_RIGHT || key == VK_DOWN, false);
          // A result of 1 marks the key as handled.
          Message.Result = 1;
          return;
        }
        break;
    }
  }
  TScrollingWinControl::CMDialogKey(Message);
}

void TCustomForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CLOSE:
      WMClose(Message);
      return;
    case WM_ACTIVATE:
      WMActivate(Message);
      return;
    case CM_SHOWINGCHANGED:
      CMShowingChangedForm(Message);
      return;
    case CM_DIALOGKEY:
      CMDialogKeyForm(Message);
      return;
    case CM_RELEASE:
      CMRelease(Message);
      return;
    case CM_ACTIVATE:
      CMActivate(Message);
      return;
    case CM_DEACTIVATE:
      CMDeactivate(Message);
      return;
  }
  TScrollingWinControl::Dispatch(Message);
}

// ---- THintWindow
// ---------------------------------------------------------------------------------------------------

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  // A hint window starts hidden and takes the screen's hint font and the info background colour.
  FVisible = false;
  FParentColor = false;
  FParentFont = false;
  FColor = clInfoBk;
  FBrush->SetColor(clInfoBk);
  Font()->Assign(Screen->HintFont());
}

void THintWindow::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style = WS_POPUP | WS_BORDER;
  // A hint only shows: a click where it lies goes to the control beneath it (the hint goes as
  // the mouse presses), as the hint a long name shows under its box lies over the next box.
  Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_TRANSPARENT;
  Params.WndParent = nullptr;
}

void THintWindow::Paint() {
  TRect r = ClientRect();
  // Keeps 2 pixels clear inside the window's client area.
  InflateRect(r, -2, -2);
  TCanvas* c = Canvas();
  c->SetFont(Font());
  c->Font()->SetColor(clInfoText);
  c->Brush()->SetStyle(bsClear);
  HDC dc = c->Handle();
  c->TextExtent("");  // selects the font
  SetBkMode(dc, TRANSPARENT);
  DrawText(dc, Caption(), r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

TRect THintWindow::CalcHintRect(int maxWidth, const AnsiString& hint, void* data) {
  (void)data;
  TRect r = Rect(0, 0, maxWidth, 0);
  HDC dc = GetDC(nullptr);
  SelectObject(dc, Font()->Handle());
  // Wraps at maxWidth and returns the height the text needs.
  DrawText(dc, hint, r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  ReleaseDC(nullptr, dc);
  // Example: text measuring 100×14 gives a 108×18 window, with 6 and 2 pixels of padding plus the
  // frame.
  r.Right += 6;
  r.Bottom += 2;
  // The one-pixel frame on each side.
  r.Right += 2;
  r.Bottom += 2;
  return r;
}

void THintWindow::ActivateHint(TRect rect, const AnsiString& hint) {
  SetCaption(hint);
  TMonitor* m = Screen->MonitorFromRect(rect);
  TRect area = m ? m->BoundsRect() : Screen->DesktopRect();
  // Right edge before left, and bottom before top, so a hint larger than the monitor stays on its
  // left and top edges. Example: right 1958 against 1920 shifts the hint 38 pixels left.
  if (rect.Right > area.Right) OffsetRect(rect, area.Right - rect.Right, 0);
  if (rect.Left < area.Left) OffsetRect(rect, area.Left - rect.Left, 0);
  if (rect.Bottom > area.Bottom) OffsetRect(rect, 0, area.Bottom - rect.Bottom);
  if (rect.Top < area.Top) OffsetRect(rect, 0, area.Top - rect.Top);
  SetBoundsRect(rect);
  HWND h = Handle();
  // Shown without activation, so focus stays in the form under it.
  SetWindowPos(h, HWND_TOPMOST, rect.Left, rect.Top, rect.Width(), rect.Height(),
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
  Invalidate();
}

void THintWindow::ReleaseHandle() { DestroyHandle(); }

bool THintWindow::IsHintShowing() const { return HandleAllocated() && IsWindowVisible(FHandle); }

// ---- TScreen
// -------------------------------------------------------------------------------------------------------

TScreen::TScreen(TComponent* AOwner)
    : TComponent(AOwner),
      FHintFont(std::make_unique<TFont>()),
      FIconFont(std::make_unique<TFont>()),
      FMenuFont(std::make_unique<TFont>()) {}

TScreen::~TScreen() {
  // Destroys the custom cursors the screen holds; standard ones are not in this list.
  for (auto& [index, cursor] : FCursors) DestroyCursor(cursor);
}

void TScreen::AddForm(TCustomForm* form) { FForms.push_back(form); }

void TScreen::RemoveForm(TCustomForm* form) {
  FForms.erase(std::remove(FForms.begin(), FForms.end(), form), FForms.end());
  // Also clears the active form, and the active control if it belongs to the form.
  if (FActiveForm == form) FActiveForm = nullptr;
  if (FActiveControl && GetParentForm(FActiveControl) == form) FActiveControl = nullptr;
}

void TScreen::SetActiveForm(TCustomForm* form) {
  if (form == FActiveForm) return;
  FActiveForm = form;
  // The events fire only when the value changes.
  if (OnActiveFormChange) OnActiveFormChange(this);
}

void TScreen::SetActiveControl(TWinControl* control) {
  if (control == FActiveControl) return;
  FActiveControl = control;
  if (OnActiveControlChange) OnActiveControlChange(this);
}

// Rebuilt from Qt's screens on each query. A TMonitor at an index is reused and updated in place,
// so a pointer stays valid unless the number of screens drops below its index.
void TScreen::RefreshMonitors() const {
  qtui::EnsureApplication();
  auto screens = QGuiApplication::screens();
  FMonitors.resize(screens.size());
  for (int i = 0; i < static_cast<int>(screens.size()); ++i) {
    if (!FMonitors[i]) FMonitors[i] = std::make_unique<TMonitor>();
    TMonitor& m = *FMonitors[i];
    m.FNum = i;
    m.FHandle = ::MonitorFromRect(qtui::FromQ(screens[i]->geometry()), MONITOR_DEFAULTTONEAREST);
    m.FBounds = qtui::FromQ(screens[i]->geometry());
    m.FWorkArea = qtui::FromQ(screens[i]->availableGeometry());
    m.FPrimary = screens[i] == QGuiApplication::primaryScreen();
  }
}

int TScreen::MonitorCount() const {
  RefreshMonitors();
  return static_cast<int>(FMonitors.size());
}

TMonitor* TScreen::Monitors(int index) const {
  RefreshMonitors();
  return index >= 0 && index < static_cast<int>(FMonitors.size()) ? FMonitors[index].get() : nullptr;
}

TMonitor* TScreen::PrimaryMonitor() const {
  RefreshMonitors();
  for (auto& m : FMonitors)
    if (m->Primary()) return m.get();
  return FMonitors.empty() ? nullptr : FMonitors[0].get();
}

namespace {

// Maps the platform's monitor handle to its TMonitor; nullptr when none matches, as with mdNull.
TMonitor* FindMonitor(const TScreen* screen, HMONITOR h) {
  for (int i = 0; i < screen->MonitorCount(); ++i)
    if (screen->Monitors(i)->Handle() == h) return screen->Monitors(i);
  return nullptr;
}

DWORD MonitorFlags(TMonitorDefaultTo def) {
  return def == mdNull      ? MONITOR_DEFAULTTONULL
         : def == mdPrimary ? MONITOR_DEFAULTTOPRIMARY
                            : MONITOR_DEFAULTTONEAREST;
}

}  // namespace

TMonitor* TScreen::MonitorFromPoint(TPoint p, TMonitorDefaultTo def) const {
  return FindMonitor(this, ::MonitorFromPoint(p, MonitorFlags(def)));
}

TMonitor* TScreen::MonitorFromRect(const TRect& r, TMonitorDefaultTo def) const {
  return FindMonitor(this, ::MonitorFromRect(r, MonitorFlags(def)));
}

TMonitor* TScreen::MonitorFromWindow(HWND wnd, TMonitorDefaultTo def) const {
  return FindMonitor(this, ::MonitorFromWindow(wnd, MonitorFlags(def)));
}

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

TRect TScreen::DesktopRect() const {
  RefreshMonitors();
  TRect r;
  for (auto& m : FMonitors) UnionRect(r, r, m->BoundsRect());
  return r;
}

TRect TScreen::WorkAreaRect() const {
  TRect r;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

HCURSOR TScreen::Cursors(int index) const {
  for (auto& [i, c] : FCursors)
    if (i == index) return c;
  // Kept for the whole run: cursors are not freed after the platform has gone at exit.
  static auto& standard = *new std::map<int, HCURSOR__>;
  // Positive indexes and those below crSizeAll fall back to crDefault, which shows as the arrow.
  if (index > 0 || index < crSizeAll) index = crDefault;
  auto& entry = standard[index];
  qtui::EnsureApplication();
  // Refreshed on each call. std::map entries never move, so the returned pointer stays valid.
  entry.Cursor = qtui::CursorOf(index == crDefault ? crArrow : index);
  return &entry;
}

void TScreen::SetCursors(int index, HCURSOR cursor) {
  for (auto& [i, c] : FCursors) {
    if (i == index) {
      // The screen owns the cursors it is given: a replaced one is destroyed unless the same
      // cursor is set again.
      if (c != cursor) DestroyCursor(c);
      c = cursor;
      return;
    }
  }
  FCursors.emplace_back(index, cursor);
}

void TScreen::SetCursor(TCursor value) {
  if (value == FCursor) return;
  TCursor old = FCursor;
  FCursor = value;
  qtui::EnsureApplication();
  // This class keeps at most one override cursor on Qt's stack: returning to crDefault pops all of
  // them, leaving it pushes one, and moving between non-default cursors swaps the top one.
  if (value == crDefault) {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  } else if (old == crDefault) {
    QGuiApplication::setOverrideCursor(Cursors(value)->Cursor);
  } else {
    QGuiApplication::changeOverrideCursor(Cursors(value)->Cursor);
  }
}

// ---- TApplication
// --------------------------------------------------------------------------------------------------

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) { qtui::InstallUiServices(); }

TApplication::~TApplication() {
  FComponentState << csDestroying;
  // The hint timer goes first, so no hint fires while components are destroyed.
  if (FHintTimer) {
    delete static_cast<QTimer*>(FHintTimer);
    FHintTimer = nullptr;
  }
  FHintControl = nullptr;
  FMouseControl = nullptr;
  DestroyComponents();
  SetExceptionHandler(nullptr);
}

void TApplication::Initialize() {
  qtui::EnsureApplication();
  FTerminated = false;
  // Uncaught exceptions are reported through HandleException.
  SetExceptionHandler([](const std::exception& e) { Application->HandleException(e); });
}

void TApplication::FormCreated(TComponent* instance) {
  if (auto* form = dynamic_cast<TCustomForm*>(instance)) {
    form->AfterConstruction();
    // The first form created becomes the main form.
    if (!FMainForm) FMainForm = form;
  } else if (auto* module = dynamic_cast<TDataModule*>(instance)) {
    module->AfterConstruction();
  }
}

void TApplication::Run() {
  qtui::EnsureApplication();
  FRunning = true;
  if (FMainForm && FShowMainForm && !FTerminated) {
    // A minimised main form is only made visible: Show would also raise and focus it.
    if (FMainForm->WindowState() == wsMinimized)
      FMainForm->SetVisible(true);
    else
      FMainForm->Show();
  }
  while (!FTerminated) HandleMessage();
  FRunning = false;
}

void TApplication::Terminate() {
  FTerminated = true;
  // Every nested modal loop exits, and the wake-up makes a waiting HandleMessage return, so Run
  // sees the flag.
  for (QEventLoop* loop : ModalLoops()) loop->exit();
  if (auto* d = QAbstractEventDispatcher::instance()) d->wakeUp();
}

void TApplication::ProcessMessages() {
  qtui::EnsureApplication();
  // Until nothing is waiting, messages posted meanwhile included.
  for (int round = 0; round < 100; ++round) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    TMsg m;
    if (!PeekMessage(m, nullptr, 0, 0, PM_NOREMOVE)) break;
  }
  qtui::FlushSurfaces();
}

void TApplication::HandleMessage() {
  qtui::EnsureApplication();
  // Blocks until events arrive, then runs idle processing unless the program is ending.
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (!FTerminated) Idle();
}

void TApplication::Idle() {
  bool done = true;
  if (OnIdle) OnIdle(this, done);
  // Iterates over a copy, so a hook may remove itself or others.
  for (auto& h : std::vector<TIdleHook>(FIdleHooks)) h.Hook();
  qtui::FlushSurfaces();
}

int TApplication::AddIdleHook(std::function<void()> hook) {
  // Ids only grow, so a removed id is never given out again.
  int id = FNextIdleHook++;
  FIdleHooks.push_back({id, std::move(hook)});
  return id;
}

void TApplication::RemoveIdleHook(int id) {
  FIdleHooks.erase(
      std::remove_if(FIdleHooks.begin(), FIdleHooks.end(), [id](const TIdleHook& h) { return h.Id == id; }),
      FIdleHooks.end());
}

AnsiString TApplication::ExeName() const {
  std::error_code ec;
  // Read through /proc/self/exe on Linux; an empty string is returned on error.
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return AnsiString();
  return qtui::FromQ(QString::fromStdString(path.string()));
}

bool TApplication::Active() const { return Screen->ActiveForm() != nullptr; }

void TApplication::HandleException(const std::exception& e) {
  // EAbort is silent in both paths.
  if (dynamic_cast<const EAbort*>(&e)) return;
  if (OnException)
    OnException(this, e);
  else
    ShowException(e);
}

void TApplication::ShowException(const std::exception& e) {
  if (dynamic_cast<const EAbort*>(&e)) return;
  AnsiString msg = e.what();
  // A period is added when the last byte is above '.': "File not found" becomes "File not found.",
  // "Done." stays as it is.
  if (!msg.empty() && static_cast<unsigned char>(msg.back()) > '.') msg += '.';
  MessageBox(msg, FTitle, MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) {
  return ShowMessageBox(text, caption, flags);
}

bool TApplication::IsShortCut(TMessage& message) {
  bool handled = false;
  if (OnShortCut) OnShortCut(message, handled);
  if (handled) return true;
  TCustomForm* active = Screen->ActiveForm();
  // The main form gets shortcuts while another form is active, as long as it is enabled and
  // showing and the active form is not modal.
  if (FMainForm && FMainForm != active && FMainForm->Enabled() && FMainForm->Showing() &&
      !(active && active->FormState().Contains(fsModal)))
    return FMainForm->IsShortCut(message);
  return false;
}

void TApplication::SetShowHint(bool value) {
  FShowHint = value;
  if (!value) CancelHint();
}

void TApplication::SetHint(const AnsiString& value) {
  if (value == FHint) return;
  FHint = value;
  // OnHint fires only when the text changes.
  if (OnHint) OnHint(this);
}

void TApplication::StartHintTimer(int kind, int ms) {
  qtui::EnsureApplication();
  // One single-shot timer is created on first use. Restarting it replaces any pending kind, since
  // the timeout reads FHintTimerKind when it fires.
  auto* timer = static_cast<QTimer*>(FHintTimer);
  if (!timer) {
    timer = new QTimer;
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [] {
      qtui::Guarded([] { TUiInternals::HintTimer(Application->FHintTimerKind); });
      qtui::FlushSurfaces();
    });
    FHintTimer = timer;
  }
  FHintTimerKind = kind;
  // Negative delays become 0.
  timer->start(std::max(0, ms));
}

void TApplication::StopHintTimer() {
  if (auto* timer = static_cast<QTimer*>(FHintTimer)) timer->stop();
}

namespace {
// Timer kinds: show after the pause, hide after the hide pause, show again after a reshow timeout.
enum { kHintShow = 1, kHintHide = 2, kHintReshow = 3 };
}

void TApplication::CancelHint() {
  StopHintTimer();
  if (FHintWindow) FHintWindow->ReleaseHandle();
  FHintActive = false;
  FHintControl = nullptr;
}

void TApplication::HintMouseMessage(TControl* control, TPoint screenPos) {
  if (!control) return;
  // The long hint of the control under the mouse (or of the first parent that has one).
  TControl* withHint = control;
  while (withHint && withHint->Hint().empty()) withHint = withHint->Parent();
  SetHint(withHint ? GetLongHint(withHint->Hint()) : AnsiString());
  if (!FShowHint) return;
  TControl* hintControl = control;
  while (hintControl && !hintControl->ShowHint()) hintControl = hintControl->Parent();
  if (!hintControl) {
    CancelHint();
    return;
  }
  TPoint client = hintControl->ScreenToClient(screenPos);
  // Moving within the cursor rect of the control already hinted changes nothing.
  if (hintControl == FHintControl && PtInRect(FHintCursorRect, client)) return;
  // While a hint is showing, the next one waits the short pause; the control may change the pause
  // through CM_HINTSHOWPAUSE.
  int pause = FHintActive ? FHintShortPause : FHintPause;
  hintControl->Perform(CM_HINTSHOWPAUSE, FHintActive ? 1 : 0, PtrToLParam(&pause));
  if (FHintWindow && FHintActive) FHintWindow->ReleaseHandle();
  FHintControl = hintControl;
  FHintCursorRect = hintControl->ClientRect();
  StartHintTimer(kHintShow, pause);
}

void TApplication::HintTimerExpired(int kind) {
  StopHintTimer();
  // A hide timer only hides the hint; show and reshow both build it again at the current cursor
  // position.
  if (kind == kHintHide) {
    if (FHintWindow) FHintWindow->ReleaseHandle();
    return;
  }
  TPoint p;
  GetCursorPos(p);
  ActivateHint(p);
}

void TApplication::ActivateHint(TPoint cursorPos) {
  TControl* c = FHintControl;
  // With no hint control known, the control under the cursor is found, then its nearest parent
  // with ShowHint.
  if (!c) {
    if (HWND w = WindowFromPoint(cursorPos)) {
      TWinControl* wc = FindControl(w);
      TControl* under = wc ? wc->ControlAtPos(wc->ScreenToClient(cursorPos), true) : nullptr;
      c = under ? under : wc;
      while (c && !c->ShowHint()) c = c->Parent();
    }
    if (!c) return;
    FHintControl = c;
  }
  THintInfo info;
  info.HintControl = c;
  // Placed 20 pixels below the cursor, in screen coordinates.
  info.HintPos = {cursorPos.X, cursorPos.Y + 20};
  info.HintMaxWidth = Screen->Width();
  info.HintColor = FHintColor;
  info.CursorRect = c->ClientRect();
  info.CursorPos = c->ScreenToClient(cursorPos);
  TControl* withHint = c;
  while (withHint && withHint->Hint().empty()) withHint = withHint->Parent();
  info.HintStr = withHint ? GetShortHint(withHint->Hint()) : AnsiString();
  info.HideTimeout = FHintHidePause;
  // A nonzero result from the control vetoes the hint; OnShowHint may then change info or veto it
  // too.
  bool canShow = c->Perform(CM_HINTSHOW, 0, PtrToLParam(&info)) == 0;
  FHintCursorRect = info.CursorRect;
  if (canShow && OnShowHint) OnShowHint(info.HintStr, canShow, info);
  // An empty hint text hides the window like a veto.
  FHintActive = canShow && !info.HintStr.empty();
  if (!FHintActive) {
    if (FHintWindow) FHintWindow->ReleaseHandle();
    return;
  }
  // A hint that asks for a window of its own kind gets one; the next usual hint the usual one.
  if (info.HintWindowClass || FHintWindowCustom) {
    delete FHintWindow;
    FHintWindow = nullptr;
    FHintWindowCustom = false;
  }
  if (info.HintWindowClass) {
    FHintWindow = info.HintWindowClass(this);
    FHintWindowCustom = FHintWindow != nullptr;
  }
  if (!FHintWindow) FHintWindow = new THintWindow(this);
  FHintWindow->SetColor(info.HintColor);
  TRect r = FHintWindow->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
  OffsetRect(r, info.HintPos.X, info.HintPos.Y);
  FHintWindow->ActivateHint(r, info.HintStr);
  // A reshow timeout takes precedence over the hide timeout.
  if (info.ReshowTimeout > 0)
    StartHintTimer(kHintReshow, info.ReshowTimeout);
  else if (info.HideTimeout > 0)
    StartHintTimer(kHintHide, info.HideTimeout);
}
