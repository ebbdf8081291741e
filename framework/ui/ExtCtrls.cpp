/*
 * Draws and lays out a set of simple controls: a panel with bevels and a border around its
 * caption, a bevel line or box, a pen-and-brush shape, a picture that can stretch or centre, a
 * splitter that resizes its neighbour when dragged, a paint box that leaves painting to its
 * OnPaint, and a group of radio buttons built from a string list. Frame3D is the shared edge
 * painter for the panel, the bevel and the splitter. Setters store the value and invalidate; the
 * panel's also realign children because its insets change. The splitter keeps drag state from
 * MouseDown through MouseMove to MouseUp, and the radio group keeps its buttons in step with its
 * items, with FUpdating muting the clicks its own changes cause.
 */
#include "framework/ui/ExtCtrls.h"

#include <algorithm>

#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"

// Draws width nested one-pixel frames, top-left in topColor and bottom-right in bottomColor, and
// leaves rect shrunk by width on every side so the caller can draw inside it. Example: rect
// 0,0,10,10 with width 2 becomes 0,0,9,9 for drawing, frames are drawn at 0..9 and 1..8, and rect
// comes back as 2,2,8,8.
void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, int width) {
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetStyle(psSolid);
  --rect.Bottom;
  --rect.Right;
  for (int i = 0; i < width; ++i) {
    canvas->Pen()->SetColor(topColor);
    canvas->Polyline({{rect.Left, rect.Bottom}, {rect.Left, rect.Top}, {rect.Right, rect.Top}});
    canvas->Pen()->SetColor(bottomColor);
    canvas->Polyline({{rect.Right, rect.Top}, {rect.Right, rect.Bottom}, {rect.Left - 1, rect.Bottom}});
    InflateRect(rect, -1, -1);
  }
  ++rect.Bottom;
  ++rect.Right;
}

// ---- TCustomPanel
// ------------------------------------------------------------------------------------------

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  // Assigning the set replaces the inherited style; csAcceptsControls lets the panel hold child
  // controls.
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption,
                   csOpaque,          csDoubleClicks, csReplicatable};
  SetColor(clBtnFace);
  SetParentColor(false);
  SetBounds(0, 0, 185, 41);
}

void TCustomPanel::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // The single border is a window style, which is why SetBorderStyle has to recreate the window
  // for it to show.
  if (FBorderStyle == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

// Realign is needed as well as a repaint because AdjustClientRect derives the children's area from
// the bevel and border widths.
void TCustomPanel::Changed() {
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelInner(TPanelBevel value) {
  FBevelInner = value;
  Changed();
}

void TCustomPanel::SetBevelOuter(TPanelBevel value) {
  FBevelOuter = value;
  Changed();
}

void TCustomPanel::SetBevelWidth(int value) {
  // A bevel is at least one pixel wide, while a border may be zero.
  FBevelWidth = std::max(1, value);
  Changed();
}

void TCustomPanel::SetBorderWidth(int value) {
  FBorderWidth = std::max(0, value);
  Changed();
}

void TCustomPanel::SetBorderStyle(TBorderStyle value) {
  if (value == FBorderStyle) return;
  FBorderStyle = value;
  // Without a handle nothing is recreated; CreateParams applies the style when the window is first
  // made.
  if (HandleAllocated()) RecreateWnd();
  Changed();
}

void TCustomPanel::SetAlignment(TAlignment value) {
  FAlignment = value;
  Invalidate();
}

// Children are aligned inside both bevels and the border, in the same layering Paint draws.
// Example: border 2 with both bevels on at width 1 gives an inset of 4 on each side.
void TCustomPanel::AdjustClientRect(TRect& Rect) {
  TCustomControl::AdjustClientRect(Rect);
  int inset = FBorderWidth;
  if (FBevelOuter != bvNone) inset += FBevelWidth;
  if (FBevelInner != bvNone) inset += FBevelWidth;
  InflateRect(Rect, -inset, -inset);
}

void TCustomPanel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  auto bevel = [&](TPanelBevel kind) {
    if (kind == bvNone) return;
    TColor top = kind == bvLowered ? clBtnShadow : clBtnHighlight;
    TColor bottom = kind == bvLowered ? clBtnHighlight : clBtnShadow;
    // A space bevel is drawn in the panel's own colour, so it takes room without showing an edge.
    if (kind == bvSpace) top = bottom = Color();
    Frame3D(c, r, top, bottom, FBevelWidth);
  };
  bevel(FBevelOuter);
  // The gap between the outer and inner bevel is the border width; r is already inside the outer
  // bevel because Frame3D shrank it.
  InflateRect(r, -FBorderWidth, -FBorderWidth);
  bevel(FBevelInner);
  AnsiString text = Caption();
  if (text.empty()) return;
  c->SetFont(Font());
  // A clear brush keeps the text from painting a background box over the fill.
  c->Brush()->SetStyle(bsClear);
  unsigned flags = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS;
  flags |= FAlignment == taLeftJustify ? DT_LEFT : FAlignment == taRightJustify ? DT_RIGHT : DT_CENTER;
  DrawText(c->Handle(), text, r, flags);
}

// A caption or font change is passed to the base first and then repainted, since Paint reads both.
void TCustomPanel::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(Message);
      Invalidate();
      return;
  }
  TCustomControl::Dispatch(Message);
}

// ---- TBevel
// ------------------------------------------------------------------------------------------------

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle << csReplicatable;
  SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape value) {
  FShape = value;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle value) {
  FStyle = value;
  Invalidate();
}

// Lowered swaps the highlight and shadow colours. Box draws one 3D frame; Frame draws two
// one-pixel frames offset by a pixel, the first colour at the top-left one and the second at the
// bottom-right one, giving a groove; each line shape draws two adjacent lines on the named edge;
// Spacer draws nothing.
void TBevel::Paint() {
  TCanvas* c = Canvas();
  TColor first = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor second = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
  int w = Width(), h = Height();
  auto line = [&](int x1, int y1, int x2, int y2, TColor color) {
    c->Pen()->SetColor(color);
    c->MoveTo(x1, y1);
    c->LineTo(x2, y2);
  };
  switch (FShape) {
    case bsBox: {
      TRect r = ClientRect();
      Frame3D(c, r, first, second, 1);
      break;
    }
    case bsFrame: {
      TRect r = Rect(0, 0, w - 1, h - 1);
      Frame3D(c, r, first, first, 1);
      r = Rect(1, 1, w, h);
      Frame3D(c, r, second, second, 1);
      break;
    }
    case bsTopLine:
      line(0, 0, w, 0, first);
      line(0, 1, w, 1, second);
      break;
    case bsBottomLine:
      line(0, h - 2, w, h - 2, first);
      line(0, h - 1, w, h - 1, second);
      break;
    case bsLeftLine:
      line(0, 0, 0, h, first);
      line(1, 0, 1, h, second);
      break;
    case bsRightLine:
      line(w - 2, 0, w - 2, h, first);
      line(w - 1, 0, w - 1, h, second);
      break;
    case bsSpacer:
      break;
  }
}

// ---- TShape -----------------------------------------------------------------------------------------------

TShape::TShape(TComponent* AOwner)
    : TGraphicControl(AOwner), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {
  FControlStyle << csReplicatable;
  SetBounds(0, 0, 65, 65);
  FPen->OnChange = [this](TObject*) { Invalidate(); };
  FBrush->OnChange = [this](TObject*) { Invalidate(); };
}

TShape::~TShape() {
  FPen->OnChange = nullptr;
  FBrush->OnChange = nullptr;
}

void TShape::SetShape(TShapeType value) {
  FShape = value;
  Invalidate();
}

// The shape is inset by half the pen width so a thick pen stays inside the control. Example: 65
// wide with a 3-pixel pen gives x 1 and w 63; with no pen w is reduced by one more.
void TShape::Paint() {
  TCanvas* c = Canvas();
  c->SetPen(FPen.get());
  c->SetBrush(FBrush.get());
  int pw = FPen->Width();
  int x = pw / 2, y = pw / 2;
  int w = Width() - pw + 1, h = Height() - pw + 1;
  if (pw == 0) {
    --w;
    --h;
  }
  // Square kinds use the smaller side and are centred in the other. Example: 100 by 60 with a
  // one-pixel pen gives w 100, h 60; a circle takes s 60 and moves x to 20.
  if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
    int s = std::min(w, h);
    x += (w - s) / 2;
    y += (h - s) / 2;
    w = h = s;
  }
  switch (FShape) {
    case stRectangle:
    case stSquare:
      c->Rectangle(x, y, x + w, y + h);
      break;
    case stRoundRect:
    case stRoundSquare:
      // The corner rounding is a quarter of the smaller side.
      c->RoundRect(x, y, x + w, y + h, std::min(w, h) / 4, std::min(w, h) / 4);
      break;
    case stEllipse:
    case stCircle:
      c->Ellipse(x, y, x + w, y + h);
      break;
  }
}

// ---- TImage
// -------------------------------------------------------------------------------------------------

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>()) {
  FControlStyle << csReplicatable;
  SetBounds(0, 0, 105, 105);
  FPicture->OnChange = [this](TObject* s) { PictureChanged(s); };
}

TImage::~TImage() { FPicture->OnChange = nullptr; }

// The graphic's transparency always follows the image's setting, and AdjustSize asks CanAutoSize
// for the picture's size.
void TImage::PictureChanged(TObject*) {
  if (FPicture->Graphic()) FPicture->Graphic()->SetTransparent(FTransparent);
  AdjustSize();
  Invalidate();
}

void TImage::SetStretch(bool value) {
  FStretch = value;
  Invalidate();
}

void TImage::SetCenter(bool value) {
  FCenter = value;
  Invalidate();
}

void TImage::SetProportional(bool value) {
  FProportional = value;
  Invalidate();
}

void TImage::SetTransparent(bool value) {
  FTransparent = value;
  // Going through PictureChanged pushes the new transparency into the current graphic.
  PictureChanged(nullptr);
}

bool TImage::CanAutoSize(int& NewWidth, int& NewHeight) {
  // An empty picture leaves the size as it is.
  if (FPicture->Width() <= 0 || FPicture->Height() <= 0) return false;
  NewWidth = FPicture->Width();
  NewHeight = FPicture->Height();
  return true;
}

// Stretch fills the client; Proportional alone scales only a picture larger than the client, down.
// Proportional picks the fitting side by comparing cw*ph with ch*pw in 64 bits. Example: 200 by
// 100 in a 150 by 150 client gives 15000 against 30000, so w 150 and h 75, and centred y is 37.
TRect TImage::DestRect() const {
  int pw = FPicture->Width(), ph = FPicture->Height();
  int cw = ClientWidth(), ch = ClientHeight();
  int w = pw, h = ph;
  if (FStretch || (FProportional && (pw > cw || ph > ch))) {
    if (FProportional && pw > 0 && ph > 0) {
      if (static_cast<long long>(cw) * ph > static_cast<long long>(ch) * pw) {
        h = ch;
        w = ch * pw / ph;
      } else {
        w = cw;
        h = cw * ph / pw;
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  int x = FCenter ? (cw - w) / 2 : 0;
  int y = FCenter ? (ch - h) / 2 : 0;
  return Bounds(x, y, w, h);
}

void TImage::Paint() {
  TGraphic* g = FPicture->Graphic();
  if (!g || g->Empty()) return;
  TRect r = DestRect();
  // The picture is drawn unscaled when the target size matches it, otherwise stretched into the
  // rectangle.
  if (r.Width() == g->Width() && r.Height() == g->Height())
    Canvas()->Draw(r.Left, r.Top, g);
  else
    Canvas()->StretchDraw(r, g);
}

// ---- TSplitter
// ------------------------------------------------------------------------------------------------

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetAlign(alLeft);
  SetBounds(0, 0, 3, 100);
  SetCursor(crHSplit);
}

void TSplitter::SetBeveled(bool value) {
  FBeveled = value;
  Invalidate();
}

// Top and bottom splitters drag vertically and get the vertical split cursor; any other alignment
// gets the horizontal one.
void TSplitter::RequestAlign() {
  TGraphicControl::RequestAlign();
  SetCursor(Align() == alTop || Align() == alBottom ? crVSplit : crHSplit);
}

// Looks one pixel beyond the splitter on the side it is aligned to and returns the first visible
// sibling with the same alignment whose span along the drag axis covers that point. Example: a
// left splitter at Left 100 looks at x 99 and finds a left control spanning 0..100. Other
// alignments find nothing.
TControl* TSplitter::FindControl() const {
  TWinControl* parent = Parent();
  if (!parent) return nullptr;
  TPoint p;
  switch (Align()) {
    case alLeft:
      p = {Left() - 1, Top()};
      break;
    case alRight:
      p = {Left() + Width(), Top()};
      break;
    case alTop:
      p = {Left(), Top() - 1};
      break;
    case alBottom:
      p = {Left(), Top() + Height()};
      break;
    default:
      return nullptr;
  }
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (c == this || !c->Visible() || c->Align() != Align()) continue;
    TRect r = c->BoundsRect();
    bool touches = Align() == alLeft || Align() == alRight ? p.X >= r.Left && p.X < r.Right
                                                           : p.Y >= r.Top && p.Y < r.Bottom;
    if (touches) return c;
  }
  return nullptr;
}

void TSplitter::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  if (FBeveled) {
    if (Align() == alLeft || Align() == alRight)
      InflateRect(r, -1, 2);
    else
      InflateRect(r, 2, -1);
    Frame3D(c, r, clBtnHighlight, clBtnShadow, 1);
  }
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FControl = FindControl();
  if (!FControl) return;
  FDragging = true;
  // The press is kept in screen coordinates because the splitter moves while it is dragged.
  FDownPos = ClientToScreen({X, Y});
  bool horizontal = Align() == alLeft || Align() == alRight;
  FStartSize = horizontal ? FControl->Width() : FControl->Height();
  // Room left: the parent's client size minus the other controls aligned along this axis and
  // MinSize for what is aligned to the client.
  TWinControl* parent = Parent();
  int room = horizontal ? parent->ClientWidth() : parent->ClientHeight();
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (c == FControl || !c->Visible()) continue;
    TAlign a = c->Align();
    if (horizontal && (a == alLeft || a == alRight)) room -= c->Width();
    if (!horizontal && (a == alTop || a == alBottom)) room -= c->Height();
  }
  // The splitter itself is counted among the controls taken off. Example: parent 500 wide, another
  // left control 100 wide, splitter 3, FMinSize 30: room 397, max 367. It never drops below
  // FMinSize, which keeps the clamp in UpdateSize valid.
  FMaxSize = std::max(FMinSize, room - FMinSize);
}

void TSplitter::UpdateSize(int X, int Y) {
  // Measured on the screen: the splitter itself moves while it is dragged.
  TPoint p = ClientToScreen({X, Y});
  // Right and bottom splitters grow their control as the mouse moves left or up, so the sign is
  // flipped. Example: a left control of 120 dragged 30 pixels right becomes 150.
  int delta = 0;
  switch (Align()) {
    case alLeft:
      delta = p.X - FDownPos.X;
      break;
    case alRight:
      delta = FDownPos.X - p.X;
      break;
    case alTop:
      delta = p.Y - FDownPos.Y;
      break;
    case alBottom:
      delta = FDownPos.Y - p.Y;
      break;
    default:
      return;
  }
  int size = std::clamp(FStartSize + delta, FMinSize, FMaxSize);
  bool accept = true;
  // OnCanResize sees the clamped size and can refuse the change through accept.
  if (OnCanResize) OnCanResize(this, size, accept);
  if (!accept || !FControl) return;
  if (Align() == alLeft || Align() == alRight)
    FControl->SetWidth(size);
  else
    FControl->SetHeight(size);
}

void TSplitter::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  // With rsNone nothing changes while moving; the size is applied once on MouseUp.
  if (!FDragging || !FControl || FResizeStyle == rsNone) return;
  UpdateSize(X, Y);
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!FDragging) return;
  FDragging = false;
  if (FControl) {
    UpdateSize(X, Y);
    if (OnMoved) OnMoved(this);
  }
  FControl = nullptr;
}

// ---- TPaintBox ----------------------------------------------------------------------------------------

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle << csReplicatable;
  SetBounds(0, 0, 105, 105);
}

// Only prepares the canvas font and brush colour; all drawing is left to OnPaint.
void TPaintBox::Paint() {
  Canvas()->SetFont(Font());
  Canvas()->Brush()->SetColor(Color());
  if (OnPaint) OnPaint(this);
}

// ---- TCustomRadioGroup ----------------------------------------------------------------------------------

TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner)
    : TCustomGroupBox(AOwner), FItems(std::make_unique<TStringList>()) {
  FControlStyle = {csSetCaption, csDoubleClicks, csReplicatable};
  FItems->OnChange = [this](TObject* s) { ItemsChanged(s); };
}

// With FUpdating set, any click from a button freed during destruction returns at once from
// ButtonClick.
TCustomRadioGroup::~TCustomRadioGroup() {
  FItems->OnChange = nullptr;
  FUpdating = true;
  // The buttons are owned (and freed) by the group as components.
}

TRadioButton* TCustomRadioGroup::Buttons(int index) const {
  // An index out of range gives nullptr rather than failing.
  return index >= 0 && index < static_cast<int>(FButtons.size()) ? FButtons[index] : nullptr;
}

void TCustomRadioGroup::ItemsChanged(TObject*) {
  // The selection is pulled back to the last item; with no items it becomes -1.
  if (FItemIndex >= FItems->Count()) FItemIndex = FItems->Count() - 1;
  UpdateButtons();
}

// Removes surplus buttons from the end, adds missing ones owned and parented by the group, then
// sets every caption, enabled state and check from the items. FUpdating stops the SetChecked calls
// from changing FItemIndex or firing Click.
void TCustomRadioGroup::UpdateButtons() {
  FUpdating = true;
  while (static_cast<int>(FButtons.size()) > FItems->Count()) {
    TRadioButton* b = FButtons.back();
    FButtons.pop_back();
    delete b;
  }
  while (static_cast<int>(FButtons.size()) < FItems->Count()) {
    auto* b = new TRadioButton(this);
    b->OnClick = [this](TObject* s) { ButtonClick(s); };
    b->SetParent(this);
    FButtons.push_back(b);
  }
  for (int i = 0; i < static_cast<int>(FButtons.size()); ++i) {
    FButtons[i]->SetCaption(FItems->Strings(i));
    FButtons[i]->SetEnabled(Enabled());
    FButtons[i]->SetChecked(i == FItemIndex);
  }
  FUpdating = false;
  ArrangeButtons();
}

void TCustomRadioGroup::ButtonClick(TObject* Sender) {
  if (FUpdating) return;
  auto it = std::find(FButtons.begin(), FButtons.end(), Sender);
  if (it == FButtons.end()) return;
  // The selected index is the sender's position in FButtons; a sender not found is ignored.
  FItemIndex = static_cast<int>(it - FButtons.begin());
  Click();
}

void TCustomRadioGroup::SetItemIndex(int value) {
  // Example: 5 with three buttons becomes 2, and anything below -1 becomes -1.
  value = std::clamp(value, -1, static_cast<int>(FButtons.size()) - 1);
  if (value == FItemIndex) return;
  if (FItemIndex >= 0) {
    // The old button is unchecked quietly so only the new check reaches Click.
    FUpdating = true;
    FButtons[FItemIndex]->SetChecked(false);
    FUpdating = false;
  }
  FItemIndex = value;
  // Checking the button clicks it, which reaches the group's OnClick.
  if (FItemIndex >= 0) FButtons[FItemIndex]->SetChecked(true);
}

void TCustomRadioGroup::SetColumns(int value) {
  // Columns stay between 1 and 16, which also keeps the divisions in ArrangeButtons away from
  // zero.
  value = std::clamp(value, 1, 16);
  if (value == FColumns) return;
  FColumns = value;
  ArrangeButtons();
  Invalidate();
}

void TCustomRadioGroup::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TCustomGroupBox::SetBounds(ALeft, ATop, AWidth, AHeight);
  ArrangeButtons();
}

// Measures the font on a screen device context to leave the caption's line free on top, then fills
// columns top to bottom. Returning on no buttons avoids a zero perColumn. Example: 5 buttons, 2
// columns, 190 by 105, text height 15: perColumn 3, width 90, room 85, height 28, top margin 16;
// button 4 goes at 98,44.
void TCustomRadioGroup::ArrangeButtons() {
  if (FButtons.empty()) return;
  HDC dc = GetDC(nullptr);
  SelectObject(dc, Font()->Handle());
  TTextMetric tm;
  GetTextMetrics(dc, tm);
  ReleaseDC(nullptr, dc);
  int count = static_cast<int>(FButtons.size());
  int perColumn = (count + FColumns - 1) / FColumns;
  int buttonWidth = (Width() - 10) / FColumns;
  int room = Height() - tm.tmHeight - 5;
  int buttonHeight = room / perColumn;
  int topMargin = tm.tmHeight + 1 + (room % perColumn) / 2;
  for (int i = 0; i < count; ++i)
    FButtons[i]->SetBounds((i / perColumn) * buttonWidth + 8, (i % perColumn) * buttonHeight + topMargin,
                           buttonWidth, buttonHeight);
}

void TCustomRadioGroup::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // The buttons follow the group's enabled state, and a font change re-lays them out since their
    // height rests on the text height.
    case CM_ENABLEDCHANGED:
      TCustomGroupBox::Dispatch(Message);
      for (TRadioButton* b : FButtons) b->SetEnabled(Enabled());
      return;
    case CM_FONTCHANGED:
      TCustomGroupBox::Dispatch(Message);
      ArrangeButtons();
      return;
  }
  TCustomGroupBox::Dispatch(Message);
}
