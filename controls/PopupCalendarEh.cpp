// The drop-down month calendar.
#include "controls/DropDownsEh.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"

// Starts hidden and outside the tab order; AutoSize lets CanAutoSize give it the size of a whole
// month once it has a window.
TPopupMonthCalendarEh::TPopupMonthCalendarEh(TComponent* AOwner) : TMonthCalendar(AOwner) {
  FControlStyle << csReplicatable;
  SetVisible(false);
  SetTabStop(false);
  SetCtl3D(true);
  SetParentCtl3D(false);
  // The frame width on each side, matching the two one-pixel edges DrawBorder paints;
  // CM_CTL3DCHANGED makes it 0 when Ctl3D is off.
  FBorderWidth = 2;
  SetAutoSize(true);
}

void TPopupMonthCalendarEh::CreateParams(TCreateParams& Params) {
  TMonthCalendar::CreateParams(Params);
  SetDropDownWindowParamsEh(Params, Ctl3D());
}

TSize TPopupMonthCalendarEh::RequiredSize() {
  TRect r;
  // MCM_GETMINREQRECT needs a window, so callers check HandleAllocated or run after WM_CREATE; the
  // frame is added on both sides, so a 180 by 160 minimum becomes 184 by 164.
  Perform(MCM_GETMINREQRECT, 0, PtrToLParam(&r));
  return TSize{r.Width() + 2 * FBorderWidth, r.Height() + 2 * FBorderWidth};
}

void TPopupMonthCalendarEh::CreateWnd() { TMonthCalendar::CreateWnd(); }

bool TPopupMonthCalendarEh::CanAutoSize(int& NewWidth, int& NewHeight) {
  // The calendar keeps the size that shows a whole month: a drop-down placed where there is
  // less room is not cut short.
  if (!HandleAllocated()) return false;
  const TSize size = RequiredSize();
  NewWidth = size.cx;
  NewHeight = size.cy;
  return true;
}

void TPopupMonthCalendarEh::CloseUp(bool Accept) {
  // Without a drop-down owner nothing closes.
  if (IDropDownOwnerEh* owner = DropDownOwnerEh(this)) owner->CloseUp(Accept);
}

void TPopupMonthCalendarEh::KeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_RETURN || Key == VK_ESCAPE) {
    // Enter accepts and Escape cancels; Key is cleared so the calendar's own key handling skips
    // it.
    const bool accept = Key == VK_RETURN;
    Key = 0;
    CloseUp(accept);
    return;
  }
  TMonthCalendar::KeyDown(Key, Shift);
}

void TPopupMonthCalendarEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A press reported outside the client rectangle cancels the drop-down instead of reaching the
  // calendar.
  if (!PtInRect(ClientRect(), Point(X, Y))) {
    CloseUp(false);
    return;
  }
  TMonthCalendar::MouseDown(Button, Shift, X, Y);
}

void TPopupMonthCalendarEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The calendar handles the click first, so a clicked day is already selected when CloseUp
  // accepts it.
  TMonthCalendar::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || !PtInRect(ClientRect(), Point(X, Y))) return;
  TMCHitTestInfo info;
  info.pt = Point(X, Y);
  const UINT hit = static_cast<UINT>(Perform(MCM_HITTEST, 0, PtrToLParam(&info)));
  // A day of the month shown (or of its neighbours shown with it) and the today line accept; the
  // title, its buttons, the names of the weekdays and the background do not.
  if ((hit & ~static_cast<UINT>(MCHT_NEXT | MCHT_PREV)) == MCHT_CALENDARDATE || hit == MCHT_TODAYLINK)
    CloseUp(true);
}

bool TPopupMonthCalendarEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  // The wheel moves the date by a day when the calendar does not use it; returning true keeps the
  // wheel from going further.
  if (!TMonthCalendar::DoMouseWheelDown(Shift, MousePos)) SetDate(Date() + 1);
  return true;
}

bool TPopupMonthCalendarEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (!TMonthCalendar::DoMouseWheelUp(Shift, MousePos)) SetDate(Date() - 1);
  return true;
}

void TPopupMonthCalendarEh::DrawBorder(HDC DC) {
  if (!Ctl3D() || !DC) return;
  // The outer edge lies on the window rectangle and the inner one a pixel inside it: two pixels,
  // equal to FBorderWidth.
  TRect r = Rect(0, 0, Width(), Height());
  DrawEdge(DC, r, BDR_RAISEDOUTER, BF_RECT);
  InflateRect(r, -1, -1);
  DrawEdge(DC, r, BDR_RAISEDINNER, BF_RECT);
}

void TPopupMonthCalendarEh::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CREATE: {
      // The window has its font and look now: the size that shows a whole month.
      TMonthCalendar::Dispatch(Message);
      const TSize size = RequiredSize();
      SetBounds(Left(), Top(), size.cx, size.cy);
      return;
    }
    case CM_WANTSPECIALKEY: {
      // Enter and Escape close the drop-down here as well, and Result 1 marks the key as taken.
      const Word key = LoWord(Message.WParam);
      if (key == VK_RETURN || key == VK_ESCAPE) {
        CloseUp(key == VK_RETURN);
        Message.Result = 1;
        return;
      }
      break;
    }
    case WM_GETDLGCODE:
      TMonthCalendar::Dispatch(Message);
      // The calendar also receives arrow, tab and character keys.
      Message.Result |= DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
      return;
    case WM_MOUSEACTIVATE:
      // Clicks do not activate the drop-down window.
      Message.Result = MA_NOACTIVATE;
      return;
    case WM_KILLFOCUS: {
      TMonthCalendar::Dispatch(Message);
      HWND next = reinterpret_cast<HWND>(Message.WParam);
      // Focus moving to no window, or to one that is not a child of the calendar, closes it; the
      // close is posted so it runs after the focus change has finished.
      if (HandleAllocated() && (!next || GetParent(next) != Handle()))
        PostMessage(Handle(), WM_POPUPCLOSEUPEH, 0, 0);
      return;
    }
    case WM_POPUPCLOSEUPEH:
      CloseUp(false);
      return;
    case WM_NCCALCSIZE:
      TMonthCalendar::Dispatch(Message);
      // The base computes the client rectangle first; it is then inset by FBorderWidth, leaving
      // room for the frame painted on WM_NCPAINT.
      InsetDropDownClientEh(LParamToPtr<TRect>(Message.LParam), FBorderWidth);
      return;
    case WM_NCPAINT:
      TMonthCalendar::Dispatch(Message);
      PaintDropDownFrameEh(this, reinterpret_cast<HDC>(Message.LParam), [this](HDC DC) { DrawBorder(DC); });
      return;
    case CM_CTL3DCHANGED:
      TMonthCalendar::Dispatch(Message);
      // The window is recreated so CreateParams and WM_NCCALCSIZE take the new Ctl3D setting and
      // frame width.
      FBorderWidth = Ctl3D() ? 2 : 0;
      RecreateWnd();
      return;
  }
  TMonthCalendar::Dispatch(Message);
}
