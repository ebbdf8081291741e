// The drop-down list box and the recently-used list box.
#include <algorithm>

#include "controls/DropDownsEh.h"
#include "controls/ToolCtrlsEh.h"
#include "framework/base/Services.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"

// ---- TPopupListboxEh -------------------------------------------------------------------------------------

TPopupListboxEh::TPopupListboxEh(TComponent* AOwner) : TCustomListBox(AOwner) {
  // Starts hidden, borderless and outside the tab order, with fixed-height owner-drawn rows and a
  // frame FBorderWidth wide on each side; the size grip is a child, and OnData feeds the rows from
  // FListItems in virtual mode.
  FControlStyle << csReplicatable;
  SetBorderStyle(bsNone);
  SetStyle(lbOwnerDrawFixed);
  SetTabStop(false);
  SetVisible(false);
  FBorderWidth = Ctl3D() ? 2 : 0;
  FSizeGrip = new TSizeGripEh(this);
  FSizeGrip->SetParent(this);
  FSizeGrip->SetTriangleWindow(true);
  OnData = [this](TWinControl* c, int i, AnsiString& data) { GetItemData(c, i, data); };
}

// OnData captures this, so it is cleared before the list box is torn down.
TPopupListboxEh::~TPopupListboxEh() { OnData = nullptr; }

void TPopupListboxEh::CreateParams(TCreateParams& Params) {
  TCustomListBox::CreateParams(Params);
  // A window of its own on the screen (its Left and Top are screen coordinates), over the others.
  SetDropDownWindowParamsEh(Params, Ctl3D());
  // Clipping children keeps the list's painting off the size grip and the scroll bar.
  Params.Style |= WS_CLIPCHILDREN;
  Params.ExStyle |= WS_EX_TOPMOST;
}

// Pixels that hold no rows: 4 with Ctl3D (a 2-pixel frame on each side), 2 without.
int TPopupListboxEh::BorderHeight() { return (Ctl3D() ? 0 : 2) + 2 * FBorderWidth; }

int TPopupListboxEh::TextHeight() {
  // The line height of the list's font, measured on a screen DC.
  HDC dc = GetDC(nullptr);
  SelectObject(dc, Font()->Handle());
  TTextMetric tm;
  GetTextMetrics(dc, tm);
  ReleaseDC(nullptr, dc);
  return tm.tmHeight;
}

void TPopupListboxEh::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // No row height divides by zero: a list without one counts its font's line, or one pixel.
  int h = ItemHeight();
  if (h <= 0) h = TextHeight();
  if (h <= 0) h = 1;
  const int border = BorderHeight();
  // The height is cut down to whole rows, at least one: with a border of 4 and rows of 16, asking
  // for 90 gives 5 rows and a height of 84, while asking for 100 gives 6 rows and 100.
  FRowCount = std::max(1, (AHeight - border) / h);
  TCustomListBox::SetBounds(ALeft, ATop, AWidth, border + FRowCount * h);
}

void TPopupListboxEh::SetRowCount(int Value) {
  int h = ItemHeight();
  if (h <= 0) h = std::max(1, TextHeight());
  // A count below 1 gives one row; 8 rows of 16 with a border of 4 ask for a height of 132.
  SetHeight(h * std::max(1, Value) + BorderHeight());
}

void TPopupListboxEh::SetListItems(TStrings* Value) {
  // Passing the same list again does nothing, so a list whose count has changed is not recounted
  // this way.
  if (Value == FListItems) return;
  FListItems = Value;
  // A list switches the box to virtual mode with that list's count; nullptr returns it to ordinary
  // owner-drawn items.
  SetStyle(Value ? lbVirtualOwnerDraw : lbOwnerDrawFixed);
  if (Value) SetCount(Value->Count());
}

void TPopupListboxEh::GetItemData(TWinControl*, int Index, AnsiString& Data) {
  // No list, or an index outside it, gives an empty string.
  Data = FListItems && Index >= 0 && Index < FListItems->Count() ? FListItems->Get(Index) : AnsiString();
}

void TPopupListboxEh::DrawBorder(HDC DC) {
  if (!Ctl3D() || !DC) return;
  TRect r = Rect(0, 0, Width(), Height());
  DrawEdge(DC, r, BDR_RAISEDOUTER, BF_RECT);
  InflateRect(r, -1, -1);
  DrawEdge(DC, r, BDR_RAISEDINNER, BF_RECT);
}

void TPopupListboxEh::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  // Without images the base draws the row.
  if (!FImages) {
    TCustomListBox::DrawItem(Index, Rect, State);
    return;
  }
  TCanvas* c = Canvas();
  c->FillRect(Rect);
  // The image column is the image width plus 4; the image index is the row's own unless
  // OnGetImageIndex, given the owner, changes it.
  const TRect imageRect = ::Rect(Rect.Left, Rect.Top, Rect.Left + FImages->Width() + 4, Rect.Bottom);
  int imageIndex = Index;
  if (OnGetImageIndex) OnGetImageIndex(Owner(), Index, imageIndex);
  DrawImageClippedEh(c->Handle(), imageRect, FImages, imageIndex, State.Contains(odSelected));
  TRect textRect = Rect;
  textRect.Left = imageRect.Right;
  // The text begins a pixel past the image column and is drawn only for an existing item.
  if (Index < Count()) c->TextRect(textRect, Rect.Left + FImages->Width() + 5, Rect.Top, ItemText(Index));
}

void TPopupListboxEh::KeyPress(char& Key) {
  const auto u = static_cast<unsigned char>(Key);
  // Backspace and Escape reset the search text.
  if (Key == 8 || Key == 27) {
    FSearchText.clear();
  } else if (u >= 32) {
    const DWORD now = GetTickCount();
    // A pause of more than 2 seconds starts the search again, so a and b typed within 2 s seek
    // "ab", while a later c seeks "c"; the unsigned difference stays right when the tick count
    // wraps.
    if (now - FSearchTickCount > 2000) FSearchText.clear();
    FSearchTickCount = now;
    // The search text stops growing at 32 characters.
    if (FSearchText.size() < 32) FSearchText += Key;
    Perform(LB_SELECTSTRING, 65535, PtrToLParam(FSearchText.c_str()));
    // Key is cleared so the list box's own key search does not run as well.
    Key = 0;
  }
  TCustomListBox::KeyPress(Key);
}

void TPopupListboxEh::MouseMove(TShiftState Shift, int X, int Y) {
  // With no button held, hovering selects the row under the pointer; only a real change of
  // position counts, so repeated move messages at one point select nothing again.
  if (!Shift.Contains(ssLeft) && !Shift.Contains(ssRight) && !Shift.Contains(ssMiddle)) {
    const TPoint p{X, Y};
    if (p != FMousePos) {
      FMousePos = p;
      const int index = ItemAtPos(p, true);
      if (index >= 0) SetItemIndex(index);
    }
  }
  TCustomListBox::MouseMove(Shift, X, Y);
}

bool TPopupListboxEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  // When the base does not use the wheel, the list scrolls by one row; returning true keeps the
  // wheel from going further.
  if (!TCustomListBox::DoMouseWheelDown(Shift, MousePos)) SetTopIndex(TopIndex() + 1);
  return true;
}

bool TPopupListboxEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (!TCustomListBox::DoMouseWheelUp(Shift, MousePos)) SetTopIndex(TopIndex() - 1);
  return true;
}

void TPopupListboxEh::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCCALCSIZE:
      TCustomListBox::Dispatch(Message);
      InsetDropDownClientEh(LParamToPtr<TRect>(Message.LParam), FBorderWidth);
      return;
    case WM_NCPAINT:
      TCustomListBox::Dispatch(Message);
      PaintDropDownFrameEh(this, reinterpret_cast<HDC>(Message.LParam), [this](HDC DC) { DrawBorder(DC); });
      return;
    case CM_CTL3DCHANGED:
      TCustomListBox::Dispatch(Message);
      FBorderWidth = Ctl3D() ? 2 : 0;
      RecreateWnd();
      return;
    case WM_WINDOWPOSCHANGING:
      // A size change gets at least a scroll bar's width and height, except while the list box is
      // being read or destroyed.
      if (auto* pos = LParamToPtr<TWindowPos>(Message.LParam); pos && !(pos->flags & SWP_NOSIZE) &&
                                                               !ComponentState().Contains(csReading) &&
                                                               !ComponentState().Contains(csDestroying)) {
        pos->cx = std::max(pos->cx, GetSystemMetrics(SM_CXVSCROLL));
        pos->cy = std::max(pos->cy, GetSystemMetrics(SM_CYVSCROLL));
      }
      TCustomListBox::Dispatch(Message);
      return;
    case WM_SIZE:
      TCustomListBox::Dispatch(Message);
      // The grip follows the new size, and FSizeGripResized records that a resize happened.
      FSizeGrip->UpdatePosition();
      FSizeGripResized = true;
      return;
    case WM_SIZEGRIPSIDEEH:
      // WParam names the grip's new side.
      FSizeGrip->ChangePosition(static_cast<int>(Message.WParam));
      return;
  }
  TCustomListBox::Dispatch(Message);
}

// ---- TMRUListboxEh ---------------------------------------------------------------------------------------

TMRUListboxEh::TMRUListboxEh(TComponent* AOwner) : TPopupListboxEh(AOwner) {
  // CreateParams removes the list's own window scroll bars; this child bar, as wide as a system
  // one, stands in for them and is shown only when UpdateScrollBar finds more rows than fit.
  FScrollBar = new TScrollBar(this);
  FScrollBar->SetKind(sbVertical);
  FScrollBar->SetTabStop(false);
  FScrollBar->SetControlStyle(FScrollBar->ControlStyle() + TControlStyle{csReplicatable});
  FScrollBar->SetWidth(GetSystemMetrics(SM_CXVSCROLL));
  FScrollBar->SetVisible(false);
  FScrollBar->SetParent(this);
  // The scroll bar's moves scroll the list as its own window scroll bar would.
  FScrollBar->OnScroll = [this](TObject*, TScrollCode code, int& pos) {
    // The table is indexed by the scroll code, so its order must follow TScrollCode's.
    static const int codes[] = {SB_LINEUP,     SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_THUMBPOSITION,
                                SB_THUMBTRACK, SB_TOP,      SB_BOTTOM, SB_ENDSCROLL};
    Perform(WM_VSCROLL, MakeWParam(codes[code], pos), 0);
    // The bar takes the list's actual top row after the scroll.
    pos = TopIndex();
  };
}

void TMRUListboxEh::CreateParams(TCreateParams& Params) {
  TPopupListboxEh::CreateParams(Params);
  Params.Style &= ~static_cast<unsigned>(WS_HSCROLL | WS_VSCROLL);
}

void TMRUListboxEh::UpdateScrollBar() {
  // FUpdating stops re-entry while the bar and grip are being changed; it is reset on an exception
  // too.
  if (!HandleAllocated() || FUpdating) return;
  FUpdating = true;
  try {
    TSizeGripEh* grip = SizeGrip();
    const int w = GetSystemMetrics(SM_CXVSCROLL);
    const int cw = ClientWidth(), ch = ClientHeight();
    int top = 0, bottom = ch;
    // The bar runs along the right edge; it is shortened at the bottom for a grip on side 2 and
    // starts below a grip on side 1.
    if (grip->Position() == 2) bottom = ch - grip->Height();
    if (grip->Position() == 1) top = grip->Height();
    FScrollBar->SetCtl3D(false);
    FScrollBar->SetBounds(cw - w, top, w, std::max(0, bottom - top));
    const int h = ItemHeight();
    const int rows = h > 0 ? ch / h : 0;
    const bool rightGrip = grip->Position() == 1 || grip->Position() == 2;
    // The bar shows when the rows overflow: 20 items of 16 pixels in a client height of 160 give
    // 10 rows, a range of 0..19 and a page of 10.
    if (Count() >= 1 && Count() > rows) {
      // The page size is set to 0 first so the old page never exceeds the new range while
      // SetParams runs.
      FScrollBar->SetPageSize(0);
      FScrollBar->SetParams(TopIndex(), 0, Count() - 1);
      FScrollBar->SetPageSize(std::max(1, rows));
      FScrollBar->SetVisible(true);
      // While the bar shows, a grip on side 1 or 2 is not a triangle window.
      grip->SetTriangleWindow(!rightGrip);
    } else {
      FScrollBar->SetVisible(false);
      grip->SetTriangleWindow(true);
    }
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
}

bool TMRUListboxEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  TPopupListboxEh::DoMouseWheelDown(Shift, MousePos);
  UpdateScrollBar();
  return true;
}

bool TMRUListboxEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  TPopupListboxEh::DoMouseWheelUp(Shift, MousePos);
  UpdateScrollBar();
  return true;
}

void TMRUListboxEh::Dispatch(TMessage& Message) {
  // The base handles each message first; messages that change the size, the rows, the top row or
  // the grip's side then bring the bar back in step.
  TPopupListboxEh::Dispatch(Message);
  switch (Message.Msg) {
    case WM_SIZEGRIPSIDEEH:
    case WM_SIZE:
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_VSCROLL:
    case CM_CHANGED:
      UpdateScrollBar();
      break;
  }
}
