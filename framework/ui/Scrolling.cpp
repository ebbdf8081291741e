// Scrolling containers: TScrollingWinControl with its two TControlScrollBar objects, and
// TScrollBox.
//
// The window's own scroll bars (SetScrollInfo) show the state: range 0..Range with a page of the
// client size plus one, so that a bar appears exactly when Range exceeds the client size. Showing
// one bar narrows the client area for the other, hence the order in UpdateScrollBars: the bar
// that is needed anyway is settled first, assuming the other.
#include "framework/ui/Forms.h"
#include "framework/ui/QtBackend.h"
#include "framework/ui/WinApi.h"

// ---- TControlScrollBar ------------------------------------------------------------------------------

TControlScrollBar::TControlScrollBar(TScrollingWinControl* control, TScrollBarKind kind)
    : FControl(control), FKind(kind) {}

// Visible, Range and Position go through their setters, in that order, so the bars are updated and
// Position is clamped against the new range. SetRange also switches AutoScroll off on the owning
// control. Increment, Margin and Tracking are copied as they are. Any other source goes to
// TPersistent::Assign.
void TControlScrollBar::Assign(TPersistent* source) {
  if (auto* b = dynamic_cast<TControlScrollBar*>(source)) {
    SetVisible(b->FVisible);
    SetRange(b->FRange);
    SetPosition(b->FPosition);
    FIncrement = b->FIncrement;
    FMargin = b->FMargin;
    FTracking = b->FTracking;
    return;
  }
  TPersistent::Assign(source);
}

// Gives the client extent along this bar, corrected for the other bar. With controlSB the client
// size is taken as it is. Otherwise assumeSB subtracts the other bar's thickness if that bar is
// not yet shown, and !assumeSB adds it back if it is shown. Example: a vertical bar, client height
// 200, horizontal bar hidden, assumeSB, thickness 17: the result is 183.
int TControlScrollBar::ControlSize(bool controlSB, bool assumeSB) const {
  // The other bar: the one whose thickness takes room from this one's extent.
  int other = FKind == sbVertical ? SB_HORZ : SB_VERT;
  int thickness = GetSystemMetrics(FKind == sbVertical ? SM_CYHSCROLL : SM_CXVSCROLL);
  bool shown = FControl->HandleAllocated() && FControl->WindowHandle()->Scroll[other].Visible;
  int adjust = 0;
  if (!controlSB) {
    if (assumeSB && !shown)
      adjust = -thickness;
    else if (!assumeSB && shown)
      adjust = thickness;
  }
  return (FKind == sbVertical ? FControl->ClientHeight() : FControl->ClientWidth()) + adjust;
}

bool TControlScrollBar::IsScrollBarVisible() const {
  int bar = FKind == sbVertical ? SB_VERT : SB_HORZ;
  return FVisible && FControl->HandleAllocated() && FControl->WindowHandle()->Scroll[bar].Visible;
}

// Clamps the position to 0..FCalcRange and scrolls the children by the opposite of the change.
// Moving from 10 to 30 scrolls them by -20.
void TControlScrollBar::SetPosition(int value) {
  value = std::clamp(value, 0, std::max(0, FCalcRange));
  if (value != FPosition) {
    int old = FPosition;
    FPosition = value;
    if (FKind == sbHorizontal)
      FControl->ScrollBy(old - value, 0);
    else
      FControl->ScrollBy(0, old - value);
  }
  // The window's bar is synchronised even when the position did not change, so a value clamped by
  // Update still reaches the bar.
  int bar = FKind == sbVertical ? SB_VERT : SB_HORZ;
  if (FControl->HandleAllocated() && GetScrollPos(FControl->WindowHandle(), bar) != FPosition)
    SetScrollPos(FControl->WindowHandle(), bar, FPosition, true);
}

void TControlScrollBar::SetRange(int value) {
  // Setting a range by hand ends automatic ranging. CalcAutoRange and SetAutoScroll use DoSetRange
  // instead, which leaves FAutoScroll as it is.
  FControl->FAutoScroll = false;
  DoSetRange(value);
}

void TControlScrollBar::DoSetRange(int value) {
  FRange = std::max(0, value);
  FControl->UpdateScrollBars();
}

void TControlScrollBar::SetVisible(bool value) {
  FVisible = value;
  FControl->UpdateScrollBars();
}

void TControlScrollBar::SetMargin(int value) {
  FMargin = std::max(0, value);
  if (FVisible) FControl->CalcAutoRange();
}

// The range is the furthest far edge among the visible children, in content coordinates (FPosition
// is added back to the child's scrolled offset). Right- or bottom-aligned children stack at the
// far side, so their sizes are added. Example: position 50, a child at Left 100 with width 80
// gives 230; one alRight child of width 40 and a margin of 10 make it 280.
void TControlScrollBar::CalcAutoRange() {
  if (!FControl->FAutoScroll) return;
  if (!FControl->AutoScrollEnabled()) {
    DoSetRange(0);
    return;
  }
  int range = 0, alignMargin = 0;
  for (int i = 0; i < FControl->ControlCount(); ++i) {
    TControl* c = FControl->Controls(i);
    if (!c->Visible()) continue;
    if (FKind == sbHorizontal) {
      // Only children anchored to the near side and not to the far one count. Children anchored to
      // both sides or to the far side follow the client size instead.
      if (c->Align() == alLeft ||
          (c->Align() == alNone && c->Anchors() * TAnchors{akLeft, akRight} == TAnchors{akLeft}))
        range = std::max(range, FPosition + c->Left() + c->Width());
      else if (c->Align() == alRight)
        alignMargin += c->Width();
    } else {
      if (c->Align() == alTop ||
          (c->Align() == alNone && c->Anchors() * TAnchors{akTop, akBottom} == TAnchors{akTop}))
        range = std::max(range, FPosition + c->Top() + c->Height());
      else if (c->Align() == alBottom)
        alignMargin += c->Height();
    }
  }
  DoSetRange(range + alignMargin + FMargin);
}

// FCalcRange is the distance the content can scroll: Range minus the visible extent, and 0 while
// the bar is not Visible. nMax is 0 when there is nothing to scroll. Example: Range 500 and extent
// 200 give FCalcRange 300, nMax 500 and nPage 201. The final SetPosition re-clamps the position to
// the new FCalcRange.
void TControlScrollBar::Update(bool controlSB, bool assumeSB) {
  FCalcRange = 0;
  int bar = FKind == sbVertical ? SB_VERT : SB_HORZ;
  int size = ControlSize(controlSB, assumeSB);
  if (FVisible) FCalcRange = std::max(0, FRange - size);
  TScrollInfo info;
  info.fMask = SIF_ALL;
  info.nMin = 0;
  info.nMax = FCalcRange > 0 ? FRange : 0;
  info.nPage = static_cast<UINT>(std::max(0, size) + 1);
  info.nPos = FPosition;
  info.nTrackPos = FPosition;
  SetScrollInfo(FControl->WindowHandle(), bar, info, true);
  SetPosition(FPosition);
}

// Page steps use the current client extent as it is. SB_THUMBPOSITION always moves the content,
// while SB_THUMBTRACK moves it only when Tracking is on. Each new position passes through
// SetPosition's clamp.
void TControlScrollBar::ScrollMessage(TMessage& message) {
  int code = LoWord(message.WParam);
  auto trackPos = [&] {
    TScrollInfo info;
    info.fMask = SIF_TRACKPOS;
    GetScrollInfo(FControl->WindowHandle(), FKind == sbVertical ? SB_VERT : SB_HORZ, info);
    return info.nTrackPos;
  };
  switch (code) {
    case SB_LINEUP:
      SetPosition(FPosition - FIncrement);
      break;
    case SB_LINEDOWN:
      SetPosition(FPosition + FIncrement);
      break;
    case SB_PAGEUP:
      SetPosition(FPosition - ControlSize(true, false));
      break;
    case SB_PAGEDOWN:
      SetPosition(FPosition + ControlSize(true, false));
      break;
    case SB_THUMBPOSITION:
      SetPosition(trackPos());
      break;
    case SB_THUMBTRACK:
      if (FTracking) SetPosition(trackPos());
      break;
    case SB_TOP:
      SetPosition(0);
      break;
    case SB_BOTTOM:
      SetPosition(FCalcRange);
      break;
    default:
      break;
  }
  message.Result = 0;
}

// ---- TScrollingWinControl ---------------------------------------------------------------------------

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner)
    : TWinControl(AOwner),
      FHorzScrollBar(std::make_unique<TControlScrollBar>(this, sbHorizontal)),
      FVertScrollBar(std::make_unique<TControlScrollBar>(this, sbVertical)) {}

TScrollingWinControl::~TScrollingWinControl() = default;

void TScrollingWinControl::SetAutoScroll(bool value) {
  // Turning AutoScroll on computes both ranges from the children. Turning it off zeroes both
  // ranges through DoSetRange, which leaves FAutoScroll as it is.
  if (value == FAutoScroll) return;
  FAutoScroll = value;
  if (value) {
    CalcAutoRange();
  } else {
    FHorzScrollBar->DoSetRange(0);
    FVertScrollBar->DoSetRange(0);
  }
}

void TScrollingWinControl::DisableAutoRange() { ++FAutoRangeCount; }

// The counter nests. Only the Enable that matches the last Disable recalculates, and an extra
// Enable at zero does nothing.
void TScrollingWinControl::EnableAutoRange() {
  if (FAutoRangeCount > 0 && --FAutoRangeCount == 0 && FAutoScroll) CalcAutoRange();
}

void TScrollingWinControl::CalcAutoRange() {
  if (FAutoRangeCount > 0) return;
  FHorzScrollBar->CalcAutoRange();
  FVertScrollBar->CalcAutoRange();
}

// While the flag is set, nested calls return at once; for example, DoSetRange calls back here. The
// bar reported as needed is updated last, with its extent taken as it is, after the other bar has
// been settled on the assumption that this one shows. The catch clears the flag so an exception
// does not block updates from then on.
void TScrollingWinControl::UpdateScrollBars() {
  if (FUpdatingScrollBars || !HandleAllocated()) return;
  FUpdatingScrollBars = true;
  try {
    if (FVertScrollBar->NeedsScrollBarVisible()) {
      FHorzScrollBar->Update(false, true);
      FVertScrollBar->Update(true, false);
    } else if (FHorzScrollBar->NeedsScrollBarVisible()) {
      FVertScrollBar->Update(false, true);
      FHorzScrollBar->Update(true, false);
    } else {
      // With neither bar needed, the horizontal bar is still settled last, so it sees whether the
      // vertical bar ended up shown.
      FVertScrollBar->Update(false, false);
      FHorzScrollBar->Update(true, false);
    }
  } catch (...) {
    FUpdatingScrollBars = false;
    throw;
  }
  FUpdatingScrollBars = false;
}

void TScrollingWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  // The ranges are recomputed from the children before they are aligned.
  CalcAutoRange();
  TWinControl::AlignControls(AControl, Rect);
}

void TScrollingWinControl::AdjustClientRect(TRect& Rect) {
  // Children are laid out in a rectangle shifted by the scroll positions and at least as large as
  // the ranges, so aligned children span the whole scrollable area. Example: horizontal position
  // 40, Range 600 and client width 300 give left -40 and width 600.
  Rect = Bounds(-FHorzScrollBar->FPosition, -FVertScrollBar->FPosition,
                std::max(FHorzScrollBar->FRange, ClientWidth()),
                std::max(FVertScrollBar->FRange, ClientHeight()));
  TWinControl::AdjustClientRect(Rect);
}

// The control's client rectangle, widened by the margins, is mapped into this control's client
// coordinates through screen coordinates. An overflow at the left or top scrolls back by that
// amount. An overflow at the right or bottom scrolls forward until the far edge meets the client
// edge. A rectangle larger than the client is cut to the client size from its near edge, so that
// edge stays in view. Example: client width 300, r.Left 250, r.Right 400: position grows by 100.
void TScrollingWinControl::ScrollInView(TControl* AControl) {
  if (!AControl) return;
  TRect r = AControl->ClientRect();
  r.Left -= FHorzScrollBar->FMargin;
  r.Right += FHorzScrollBar->FMargin;
  r.Top -= FVertScrollBar->FMargin;
  r.Bottom += FVertScrollBar->FMargin;
  TPoint tl = ScreenToClient(AControl->ClientToScreen({r.Left, r.Top}));
  TPoint br = ScreenToClient(AControl->ClientToScreen({r.Right, r.Bottom}));
  r = Rect(tl.X, tl.Y, br.X, br.Y);
  if (r.Left < 0) {
    FHorzScrollBar->SetPosition(FHorzScrollBar->FPosition + r.Left);
  } else if (r.Right > ClientWidth()) {
    if (r.Width() > ClientWidth()) r.Right = r.Left + ClientWidth();
    FHorzScrollBar->SetPosition(FHorzScrollBar->FPosition + r.Right - ClientWidth());
  }
  if (r.Top < 0) {
    FVertScrollBar->SetPosition(FVertScrollBar->FPosition + r.Top);
  } else if (r.Bottom > ClientHeight()) {
    if (r.Height() > ClientHeight()) r.Bottom = r.Top + ClientHeight();
    FVertScrollBar->SetPosition(FVertScrollBar->FPosition + r.Bottom - ClientHeight());
  }
}

void TScrollingWinControl::AutoScrollInView(TControl* AControl) {
  // Nothing scrolls while this control or the target is still loading.
  if (AControl && !AControl->ComponentState().Contains(csLoading) && !ComponentState().Contains(csLoading))
    ScrollInView(AControl);
}

void TScrollingWinControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CREATE:
      // The window is placed by now: the bars can be shown for its client area.
      TWinControl::Dispatch(Message);
      UpdateScrollBars();
      return;
    case WM_HSCROLL:
      // A zero LParam is handled by the horizontal bar. A nonzero one goes on to
      // TWinControl::Dispatch.
      if (!Message.LParam) {
        FHorzScrollBar->ScrollMessage(Message);
        return;
      }
      break;
    case WM_VSCROLL:
      if (!Message.LParam) {
        FVertScrollBar->ScrollMessage(Message);
        return;
      }
      break;
    case WM_SIZE:
      TWinControl::Dispatch(Message);
      // A new client size changes what the bars cover even when nothing realigns.
      if (FAutoScroll) CalcAutoRange();
      UpdateScrollBars();
      return;
    case CM_FOCUSCHANGED: {
      TWinControl::Dispatch(Message);
      auto* focused = LParamToPtr<TControl>(Message.LParam);
      // The control taking the focus is scrolled into view only under AutoScroll, and only when it
      // lies inside this control.
      if (FAutoScroll && focused && focused != this && ContainsControl(focused)) AutoScrollInView(focused);
      return;
    }
  }
  TWinControl::Dispatch(Message);
}

// ---- TScrollBox -------------------------------------------------------------------------------------

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  FControlStyle << csAcceptsControls;
  SetBounds(0, 0, 185, 41);
}

void TScrollBox::SetBorderStyle(TBorderStyle value) {
  if (value == FBorderStyle) return;
  FBorderStyle = value;
  // The border is a creation style (see CreateParams), so the window must be recreated for a
  // change to show.
  RecreateWnd();
}

void TScrollBox::CreateParams(TCreateParams& Params) {
  TScrollingWinControl::CreateParams(Params);
  if (FBorderStyle == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}
