// Drop-down placement and the size grip.
#include "controls/DropDownsEh.h"

#include <algorithm>

#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"

IDropDownOwnerEh* DropDownOwnerEh(TComponent* DropDown) {
  // The result is null for a null drop-down and for an owner that does not implement the
  // interface.
  return DropDown ? dynamic_cast<IDropDownOwnerEh*>(DropDown->Owner()) : nullptr;
}

// ---- Placement -----------------------------------------------------------------------------------------

TDropDownBoundsEh CalcDropDownBoundsEh(const TRect& OwnerRect, TSize Size, TDropDownAlign Align,
                                       const TRect& WorkArea, int MinHeight) {
  TDropDownBoundsEh out;
  out.Width = Size.cx;
  out.Height = Size.cy;
  const TRect& w = WorkArea;
  const int h = Size.cy;
  // The window goes below when it fits there, otherwise above when it fits there, otherwise on the
  // side with more room, with ties going below; for example, an owner at 300..320 in a work area
  // 0..400 with a height of 350 fits on neither side and goes above, where there are 300 pixels
  // against 80.
  bool below;
  if (OwnerRect.Bottom + h <= w.Bottom)
    below = true;
  else if (OwnerRect.Top - h >= w.Top)
    below = false;
  else
    below = w.Bottom - OwnerRect.Bottom >= OwnerRect.Top - w.Top;
  // An owner partly outside the work area leaves no room on its side: the window keeps at
  // least MinHeight (one row of a list) rather than a height of nothing or less.
  if (below) {
    if (OwnerRect.Bottom + h > w.Bottom) out.Height = std::max(w.Bottom - OwnerRect.Bottom, MinHeight);
    out.Pos.Y = OwnerRect.Bottom;
    // Side codes 0 to 3 mean left, right, top and bottom as TSizeGripEh reads them; a window below
    // has its grip at the bottom, and a window above has it at the top.
    out.Sides.push_back(3);
  } else {
    if (OwnerRect.Top - h < w.Top) out.Height = std::max(OwnerRect.Top - w.Top, MinHeight);
    out.Pos.Y = OwnerRect.Top - out.Height;
    out.Sides.push_back(2);
  }
  int x = OwnerRect.Left;
  const int ownerWidth = OwnerRect.Width();
  // daRight lines up the right edges and daCenter the centers; a 200-wide window under a 120-wide
  // owner moves 80 left with daRight and 40 with daCenter.
  if (Align == daRight)
    x -= out.Width - ownerWidth;
  else if (Align == daCenter)
    x -= (out.Width - ownerWidth) / 2;
  // The width is capped to the work area first, so the horizontal shift that follows can keep the
  // whole window inside it.
  if (w.Width() < out.Width) out.Width = w.Width();
  // A window pushed in from the right edge gets its grip on the left, and one pushed in from the
  // left edge gets it on the right; otherwise the grip side follows the alignment.
  if (x + out.Width > w.Right) {
    x = w.Right - out.Width;
    out.Sides.push_back(0);
  } else if (x < w.Left) {
    x = w.Left;
    out.Sides.push_back(1);
  } else {
    out.Sides.push_back(Align == daRight ? 0 : 1);
  }
  out.Pos.X = x;
  return out;
}

namespace {
TDropDownWorkAreaEh& WorkAreaSource() {
  // One shared source serves the whole program; it is created on first use and is empty until it
  // is set.
  static TDropDownWorkAreaEh source;
  return source;
}
}  // namespace

TDropDownWorkAreaEh SetDropDownWorkAreaEh(TDropDownWorkAreaEh WorkArea) {
  // The previous source is returned, so a caller can put it back later.
  TDropDownWorkAreaEh previous = std::move(WorkAreaSource());
  WorkAreaSource() = std::move(WorkArea);
  return previous;
}

TRect DropDownWorkAreaEh(const TRect& OwnerRect) {
  // An installed source wins; otherwise the work area of the monitor nearest the owner is used,
  // and SPI_GETWORKAREA's primary work area serves as a fallback.
  if (WorkAreaSource()) return WorkAreaSource()(OwnerRect);
  TMonitorInfo info;
  if (GetMonitorInfo(MonitorFromRect(OwnerRect, MONITOR_DEFAULTTONEAREST), info)) return info.rcWork;
  TRect r;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

TPoint CalcDropDownBoundsEh(const TRect& OwnerRect, TWinControl* DropDown, TDropDownAlign Align,
                            int MinHeight) {
  // The drop-down's current size is the size it asks for.
  const TDropDownBoundsEh b = CalcDropDownBoundsEh(OwnerRect, TSize{DropDown->Width(), DropDown->Height()},
                                                   Align, DropDownWorkAreaEh(OwnerRect), MinHeight);
  if (b.Height != DropDown->Height()) DropDown->SetHeight(b.Height);
  if (b.Width != DropDown->Width()) DropDown->SetWidth(b.Width);
  // The vertical side is sent first and the horizontal side second, so the grip ends in the corner
  // given by both.
  for (int side : b.Sides) DropDown->Perform(WM_SIZEGRIPSIDEEH, static_cast<WPARAM>(side), 0);
  return b.Pos;
}

TPoint DropDownWindowEh(TControl* Control, TWinControl* DropDown, TDropDownAlign Align, int MinHeight) {
  TPoint p{Control->Left(), Control->Top()};
  // The control's position is in its parent's client coordinates and is turned into screen
  // coordinates; a control without a parent keeps its coordinates as they are.
  if (Control->Parent()) p = Control->Parent()->ClientToScreen(p);
  const TRect owner = Bounds(p.X, p.Y, Control->Width(), Control->Height());
  return CalcDropDownBoundsEh(owner, DropDown, Align, MinHeight);
}

void ShowDropDownEh(TWinControl* DropDown, TPoint Pos) {
  DropDown->SetBounds(Pos.X, Pos.Y, DropDown->Width(), DropDown->Height());
  DropDown->SetVisible(true);
  // HWND_TOP with SWP_NOACTIVATE brings the window to the front without taking focus from the
  // owner.
  if (DropDown->HandleAllocated())
    SetWindowPos(DropDown->Handle(), HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void HideDropDownEh(TWinControl* DropDown) {
  // Mouse capture held by the drop-down, or by one of its direct children, is released before
  // hiding.
  if (TControl* capture = GetCaptureControl();
      capture && (capture == DropDown || capture->Parent() == DropDown))
    SetCaptureControl(nullptr);
  DropDown->SetVisible(false);
  if (DropDown->HandleAllocated() && IsWindowVisible(DropDown->Handle()))
    SetWindowPos(DropDown->Handle(), nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- The drop-down's window -----------------------------------------------------------------------------

void SetDropDownWindowParamsEh(TCreateParams& Params, bool Ctl3D) {
  // As a popup window that is not a tab stop, the drop-down can extend past its parent;
  // WS_EX_TOOLWINDOW keeps it off the taskbar, and CS_SAVEBITS saves the screen beneath it.
  Params.Style = (Params.Style & ~static_cast<unsigned>(WS_CHILD | WS_TABSTOP)) | WS_POPUP;
  if (!Ctl3D) Params.Style |= WS_BORDER;
  Params.ExStyle |= WS_EX_TOOLWINDOW;
  Params.WindowClassStyle |= CS_SAVEBITS;
}

void InsetDropDownClientEh(TRect* R, int BorderWidth) {
  if (!R) return;
  InflateRect(*R, -BorderWidth, -BorderWidth);
  // The rectangle is never inverted: a 10-wide rectangle with a border of 6 ends 0 wide.
  R->Right = std::max(R->Right, R->Left);
  R->Bottom = std::max(R->Bottom, R->Top);
}

void PaintDropDownFrameEh(TWinControl* DropDown, HDC DC, const std::function<void(HDC)>& DrawBorder) {
  // A DC passed in is used as given; otherwise a window DC is taken and released, and a drop-down
  // without a window is not drawn.
  if (DC) {
    DrawBorder(DC);
  } else if (DropDown->HandleAllocated()) {
    DC = GetWindowDC(DropDown->Handle());
    DrawBorder(DC);
    ReleaseDC(DropDown->Handle(), DC);
  }
}

// ---- Size grip -----------------------------------------------------------------------------------------

TSizeGripEh::TSizeGripEh(TComponent* AOwner) : TCustomControl(AOwner) {
  // The grip is as wide as a vertical scroll bar and as tall as its arrow.
  SetBounds(0, 0, GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYVSCROLL));
  SetColor(clBtnFace);
  SetParentColor(false);
  SetCursor(crSizeNWSE);
}

void TSizeGripEh::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style &= ~static_cast<unsigned>(WS_TABSTOP);
}

void TSizeGripEh::CreateWnd() {
  TCustomControl::CreateWnd();
  // The region belongs to the window handle, so it is applied again whenever the window is
  // created.
  UpdateWindowRegion();
}

void TSizeGripEh::SetPosition(int Value) {
  if (Value == FPosition) return;
  FPosition = Value;
  // Recreating the window runs CreateWnd, which applies the region and the corner again.
  if (HandleAllocated()) RecreateWnd();
}

void TSizeGripEh::SetTriangleWindow(bool Value) {
  if (Value == FTriangleWindow) return;
  FTriangleWindow = Value;
  UpdateWindowRegion();
}

// Visibility is read from the window, and a grip without a handle is never visible.
bool TSizeGripEh::Visible() const { return WindowHandle() && IsWindowVisible(WindowHandle()); }

void TSizeGripEh::SetVisible(bool Value) {
  TControl::SetVisible(Value);
  if (Value) UpdatePosition();
  if (HandleAllocated()) ShowWindow(Handle(), Value ? SW_SHOW : SW_HIDE);
}

// Positions 0 to 3 are the top-left, top-right, bottom-right and bottom-left corners; the grip
// moves to the named side and keeps the other axis, so position 2 with side 0 gives 3, and with
// side 2 gives 1.
int TSizeGripEh::PositionForSide(int Position, int Side) {
  switch (Side) {
    case 0:  // left
      return Position == 1 ? 0 : Position == 2 ? 3 : Position;
    case 1:  // right
      return Position == 0 ? 1 : Position == 3 ? 2 : Position;
    case 2:  // top
      return Position == 2 ? 1 : Position == 3 ? 0 : Position;
    case 3:  // bottom
      return Position == 1 ? 2 : Position == 0 ? 3 : Position;
    default:
      return Position;
  }
}

void TSizeGripEh::ChangePosition(int Side) { SetPosition(PositionForSide(FPosition, Side)); }

std::vector<TPoint> TSizeGripEh::TrianglePoints(int Position, int W, int H) {
  // Each triangle covers the corner the grip sits in, and the default covers position 2.
  switch (Position) {
    case 0:
      return {{W - 1, 0}, {0, 0}, {0, H - 1}};
    case 1:
      return {{W, H - 1}, {W, 0}, {0, 0}};
    case 3:
      return {{W, H}, {0, H}, {0, 0}};
    default:
      return {{0, H}, {W, H}, {W, 0}};
  }
}

void TSizeGripEh::UpdateWindowRegion() {
  if (!HandleAllocated()) return;
  if (FTriangleWindow) {
    const std::vector<TPoint> points = TrianglePoints(FPosition, Width(), Height());
    // The system owns the region once SetWindowRgn has taken it.
    SetWindowRgn(Handle(), CreatePolygonRgn(points.data(), static_cast<int>(points.size()), WINDING), true);
  } else {
    SetWindowRgn(Handle(), nullptr, true);
  }
  UpdatePosition();
  // The top-left and bottom-right corners resize along one diagonal and the other two corners
  // along the other.
  SetCursor(FPosition == 0 || FPosition == 2 ? crSizeNWSE : crSizeNESW);
}

void TSizeGripEh::UpdatePosition() {
  TWinControl* parent = Parent();
  if (!parent) return;
  const int cw = parent->ClientWidth(), ch = parent->ClientHeight();
  int x = 0, y = 0;
  if (FPosition == 1 || FPosition == 2) x = cw - Width();
  if (FPosition == 2 || FPosition == 3) y = ch - Height();
  // FInternalMove keeps the grip's own move from triggering a second snap in Dispatch and from
  // being handled as a drag in MouseMove.
  FInternalMove = true;
  try {
    SetBounds(x, y, Width(), Height());
  } catch (...) {
    FInternalMove = false;
    throw;
  }
  FInternalMove = false;
}

void TSizeGripEh::Paint() {
  TCanvas* c = Canvas();
  const int w = Width(), h = Height();
  c->Brush()->SetColor(clBtnFace);
  c->Brush()->SetStyle(bsSolid);
  c->FillRect(ClientRect());
  // The line colors repeat every four lines: highlight, shadow, shadow, face.
  static const TColor colors[4] = {clBtnHighlight, clBtnShadow, clBtnShadow, clBtnFace};
  // Lines across the corner, mirrored from the bottom-right one.
  auto map = [&](int x, int y) {
    // Position 2 is drawn as it stands, and the other corners are mirrored across x, y or both.
    if (FPosition == 0 || FPosition == 3) x = w - x;
    if (FPosition == 0 || FPosition == 1) y = h - y;
    return Point(x, y);
  };
  // One diagonal line is drawn for each pixel of width from 1 to w - 1.
  for (int s = 1; s < w; ++s) {
    c->Pen()->SetColor(colors[(s - 1) % 4]);
    const TPoint a = map(w - s, h), b = map(w, h - s);
    c->MoveTo(a.X, a.Y);
    c->LineTo(b.X, b.Y);
  }
}

void TSizeGripEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  TWinControl* parent = Parent();
  if (Button != mbLeft || !parent) return;
  FInitScreenMousePos = ClientToScreen(Point(X, Y));
  FOldMouseMovePos = FInitScreenMousePos;
  // The parent's outer and client sizes at the press give the frame size, since the frame is the
  // outer size minus the client size.
  FParentRect[0] = parent->Width();
  FParentRect[1] = parent->Height();
  FParentRect[2] = parent->ClientWidth();
  FParentRect[3] = parent->ClientHeight();
}

void TSizeGripEh::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  TWinControl* parent = Parent();
  if (!parent || !Shift.Contains(ssLeft) || !MouseCapture() || FInternalMove) return;
  const TPoint p = ClientToScreen(Point(X, Y));
  if (p == FOldMouseMovePos) return;
  const TRect work = DropDownWorkAreaEh(parent->BoundsRect());
  const int oldClientWidth = parent->ClientWidth(), oldClientHeight = parent->ClientHeight();
  int left = parent->Left(), top = parent->Top(), width = parent->Width(), height = parent->Height();
  const int frameW = FParentRect[0] - FParentRect[2], frameH = FParentRect[1] - FParentRect[3];
  if (FPosition == 0 || FPosition == 3) {
    const int right = left + width;
    // With a grip on the left the right edge stays fixed and the width grows as the mouse moves
    // left; a 200-wide parent dragged 30 left becomes 230, and its left edge never passes the work
    // area's left edge.
    width = std::min(FParentRect[0] + FInitScreenMousePos.X - p.X, right - work.Left);
    left = right - width;
  } else {
    // With a grip on the right the client width follows the mouse, capped so the right edge stays
    // inside the work area, and the frame is then added back.
    width = std::min(FParentRect[2] + p.X - FInitScreenMousePos.X, work.Right - left - frameW) + frameW;
  }
  if (FPosition == 0 || FPosition == 1) {
    const int bottom = top + height;
    height = std::min(FParentRect[1] + FInitScreenMousePos.Y - p.Y, bottom - work.Top);
    top = bottom - height;
  } else {
    height = std::min(FParentRect[3] + p.Y - FInitScreenMousePos.Y, work.Bottom - top - frameH) + frameH;
  }
  // The parent never becomes smaller than the grip itself.
  width = std::max(width, Width());
  height = std::max(height, Height());
  parent->SetBounds(left, top, width, height);
  // A list keeps whole rows: the edge opposite the grip stays where it was.
  if (FPosition == 0 || FPosition == 1) parent->SetTop(top + height - parent->Height());
  if (FPosition == 0 || FPosition == 3) parent->SetLeft(left + width - parent->Width());
  FOldMouseMovePos = p;
  // OnParentResized fires only when the client size really changed.
  if (parent->ClientWidth() != oldClientWidth || parent->ClientHeight() != oldClientHeight) ParentResized();
  UpdatePosition();
}

void TSizeGripEh::ParentResized() {
  if (OnParentResized) OnParentResized(this);
}

void TSizeGripEh::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_MOVE) {
    TCustomControl::Dispatch(Message);
    // Any move the grip did not make itself snaps it back to its corner.
    if (!FInternalMove) UpdatePosition();
    return;
  }
  TCustomControl::Dispatch(Message);
}
