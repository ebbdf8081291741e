// Dragging a control with the mouse: the pending drag that waits for the mouse to move past the
// threshold, the drag itself (the control holds the mouse and shows the drag cursor) and its end.
// Nothing in this program accepts a drop, so a drag ends without a target.
//
// Docking from code: ManualDock hands the control to a dock site, which places it.
#include <cstdlib>

#include "framework/ui/Controls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/WinApi.h"

namespace {
// Where the last mouse message of any control happened (screen coordinates): the press that a
// drag starts from, also when the events come from a test rather than from the pointer.
TPoint gLastMouse;
bool gLastMouseKnown = false;
}  // namespace

void TControl::BeginDrag(bool Immediate, int Threshold) {
  if (FComponentState.Contains(csDesigning) || FDragState != dgsNone) return;
  TPoint p;
  if (gLastMouseKnown)
    p = gLastMouse;
  else
    GetCursorPos(p);
  FDragStart = p;
  FDragThreshold = Threshold >= 0 ? Threshold : GetSystemMetrics(SM_CXDRAG);
  FDragState = dgsPending;
  SetMouseCapture(true);
  if (Immediate) {
    FDragState = dgsDragging;
    FDragSavedCursor = Screen->Cursor();
    Screen->SetCursor(crDrag);
    DoStartDrag();
  }
}

void TControl::EndDrag(bool Drop) {
  if (FDragState == dgsNone) return;
  const bool started = FDragState == dgsDragging;
  FDragState = dgsNone;
  if (started) Screen->SetCursor(FDragSavedCursor);
  if (MouseCapture()) SetMouseCapture(false);
  if (!started) return;
  TPoint p = gLastMouseKnown ? gLastMouse : TPoint{};
  if (!gLastMouseKnown) GetCursorPos(p);
  p = ScreenToClient(p);
  // No window takes a drop: the target is always none, whether a drop was asked for or not.
  (void)Drop;
  DoEndDrag(nullptr, p.X, p.Y);
}

void TControl::DoStartDrag() {
  if (OnStartDrag) OnStartDrag(this);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y) {
  if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

bool TControl::DragWndProc(TMessage& Message) {
  if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST && Message.Msg != WM_MOUSEWHEEL) {
    gLastMouse = ClientToScreen(SmallPointToPoint(Message.LParam));
    gLastMouseKnown = true;
  }
  if (FDragState == dgsNone) {
    if (FDragMode == dmAutomatic && !FComponentState.Contains(csDesigning) &&
        (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK)) {
      BeginDrag(false);
      return true;
    }
    return false;
  }
  switch (Message.Msg) {
    case WM_MOUSEMOVE:
      if (FDragState == dgsPending) {
        TPoint p = ClientToScreen(SmallPointToPoint(Message.LParam));
        if (std::abs(p.X - FDragStart.X) >= FDragThreshold || std::abs(p.Y - FDragStart.Y) >= FDragThreshold) {
          FDragState = dgsDragging;
          FDragSavedCursor = Screen->Cursor();
          Screen->SetCursor(crDrag);
          DoStartDrag();
        }
      }
      return true;
    case WM_LBUTTONUP:
      EndDrag(FDragState == dgsDragging);
      return true;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      return true;
    case WM_KEYDOWN:
      if (Message.WParam == VK_ESCAPE) {
        EndDrag(false);
        return true;
      }
      return false;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      // The mouse went elsewhere (a box opened): the drag ends there.
      if (Message.Msg == WM_CANCELMODE || GetCaptureControl() != this) EndDrag(false);
      return false;
  }
  return false;
}

// ---- Docking --------------------------------------------------------------------------------------

bool TControl::ManualDock(TWinControl* NewDockSite) {
  if (!NewDockSite) return false;
  TDragDockObject source;
  source.Control = this;
  source.DockRect = Bounds(0, 0, FWidth, FHeight);
  NewDockSite->Perform(CM_DOCKCLIENT, 0, PtrToLParam(&source));
  return true;
}

void TControl::Dock(TWinControl* NewDockSite, const TRect& ARect) {
  if (!NewDockSite) return;
  // Refused before anything moves: the control would end up inside itself.
  if (auto* self = dynamic_cast<TWinControl*>(this); self && self->ContainsControl(NewDockSite))
    throw EInvalidOperation("A control cannot be docked into itself or into a control it holds");
  NewDockSite->DoAddDockClient(this, ARect);
}

void TWinControl::DoAddDockClient(TControl* Client, const TRect& ARect) {
  Client->SetParent(this);
  Client->SetBoundsRect(ARect);
}
