/*
 * Implements the edit-button controls, the collection items that describe them, and the layout of
 * a row of buttons. A TEditButtonControlEh tracks a mouse press in FDrawState, FTracking and
 * FButtonNum. It raises OnDown on the press and, for up-down buttons, again from a repeat timer
 * that starts at 400 ms and then ticks every 100 ms; MouseUp stops the timer and swallows the
 * click when a drag released the pressed half. TEditButtonEh items route every property change
 * either to OnInternalChange or to their collection, whose Update then fires OnChanged.
 * LayoutEditButtonsEh only computes rectangles and touches no control.
 */
#include "controls/EditButtonsEh.h"

#include <algorithm>

#include "framework/ui/Gdi.h"

// ---- TEditButtonControlEh
// -----------------------------------------------------------------------------------

TEditButtonControlEh::TEditButtonControlEh(TComponent* AOwner) : TSpeedButton(AOwner) {}

TEditButtonControlEh::~TEditButtonControlEh() = default;

void TEditButtonControlEh::SetActive(bool Value) {
  if (Value == FActive) return;
  FActive = Value;
  Invalidate();
}

void TEditButtonControlEh::SetStyle(TEditButtonStyleEh Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Invalidate();
}

// Group index 1 with AllowAllUp off latches the speed button down. It is set before SetDown(true)
// so the down state holds; on release AllowAllUp is turned on before SetDown(false) so the button
// can come up. FButtonNum follows so Paint shows the whole button pressed or not.
void TEditButtonControlEh::SetAlwaysDown(bool Value) {
  if (Value == FAlwaysDown) return;
  FAlwaysDown = Value;
  if (Value) {
    SetGroupIndex(1);
    SetDown(true);
    SetAllowAllUp(false);
    FButtonNum = 1;
  } else {
    SetAllowAllUp(true);
    SetDown(false);
    SetGroupIndex(0);
    FButtonNum = 0;
  }
  Invalidate();
}

// Made lazily with no component owner; the unique_ptr frees it with the control. It starts
// disabled until ResetTimer enables it.
TTimer* TEditButtonControlEh::RepeatTimer() {
  if (!FRepeatTimer) {
    FRepeatTimer = std::make_unique<TTimer>(nullptr);
    FRepeatTimer->SetEnabled(false);
    FRepeatTimer->OnTimer = [this](TObject*) { TimerTick(); };
  }
  return FRepeatTimer.get();
}

// Returns early when the timer already runs at this interval, so a repeated call does not restart
// the countdown.
void TEditButtonControlEh::ResetTimer(Cardinal Interval) {
  TTimer* timer = RepeatTimer();
  if (timer->Enabled() && timer->Interval() == Interval) return;
  timer->SetEnabled(false);
  timer->SetInterval(Interval);
  timer->SetEnabled(true);
}

void TEditButtonControlEh::UpdateButtonNum(int X, int Y) {
  (void)X;
  int num = 0;
  if (StateDown()) {
    if (FStyle == ebsUpDownEh) {
      const int half = Height() / 2;
      num = Y < half ? 1 : Y > Height() - half ? 2 : 0;
    } else {
      num = 1;
    }
  }
  if (num == FButtonNum) return;
  FButtonNum = num;
  Invalidate();
}

// The base handler runs first so Down() reflects the press. A button already Down (AlwaysDown) is
// drawn exclusive. OnDown receives the local autoRepeat by reference, so a handler that clears it
// keeps the timer from starting.
void TEditButtonControlEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  bool autoRepeat = FStyle == ebsUpDownEh;
  TSpeedButton::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled()) return;
  FTracking = true;
  FDrawState = Down() ? bsExclusive : bsDown;
  UpdateButtonNum(X, Y);
  if (FButtonNum > 0) {
    if (OnDown) OnDown(this, FButtonNum == 1, autoRepeat);
    if (autoRepeat) ResetTimer(400);
  }
}

// The first tick, after the 400 ms delay, switches the timer to 100 ms. After each tick a cleared
// autoRepeat disables the timer.
void TEditButtonControlEh::TimerTick() {
  bool autoRepeat = FStyle == ebsUpDownEh;
  if (!StateDown()) return;
  if (FRepeatTimer->Interval() == 400) ResetTimer(100);
  if (OnDown) OnDown(this, FButtonNum == 1, autoRepeat);
  if (!autoRepeat && FRepeatTimer) FRepeatTimer->SetEnabled(false);
}

void TEditButtonControlEh::MouseMove(TShiftState Shift, int X, int Y) {
  TSpeedButton::MouseMove(Shift, X, Y);
  if (!FTracking) return;
  if (FStyle == ebsUpDownEh && FDrawState == bsDown) {
    // Moving into the other half lets the pressed one go; it is not pressed again until the
    // next press.
    const int half = Height() / 2;
    if ((FButtonNum == 2 && Y < half) || (FButtonNum == 1 && Y > Height() - half)) {
      FDrawState = bsUp;
      FState = bsUp;  // the speed button's own look follows
      Invalidate();
    }
    return;
  }
  // Exclusive buttons, and up-down buttons already released by a drag, keep their look. Other
  // buttons are drawn held only while the mouse is inside them.
  if (FDrawState == bsExclusive || (FStyle == ebsUpDownEh && FDrawState == bsUp)) return;
  const bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
  const TButtonState state = inside ? bsDown : bsUp;
  if (state != FDrawState) {
    FDrawState = state;
    Invalidate();
  }
}

// FNoClick makes Click, reached through the base MouseUp, do nothing after a drag released an
// up-down half. It is reset even when the base handler throws.
void TEditButtonControlEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (FStyle == ebsUpDownEh && FTracking && FDrawState != bsDown && FDrawState != bsExclusive)
    FNoClick = true;
  try {
    TSpeedButton::MouseUp(Button, Shift, X, Y);
  } catch (...) {
    FNoClick = false;
    throw;
  }
  FNoClick = false;
  if (Button == mbLeft) {
    FTracking = false;
    FDrawState = Down() ? bsExclusive : bsUp;
    Invalidate();
  }
  UpdateButtonNum(X, Y);
  // Releasing the mouse always ends the repetition.
  if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
}

void TEditButtonControlEh::Click() {
  if (!FNoClick) TSpeedButton::Click();
}

void TEditButtonControlEh::Paint() {
  TCanvas* c = Canvas();
  const TRect client = ClientRect();
  const TColor parentColor = Parent() ? Parent()->Color() : clBtnFace;
  // Flat glyph buttons clip the base paint one pixel inside the client rectangle. The outer ring
  // is then drawn as an edge while active (sunken while pressed) or framed in the parent's colour
  // so it blends in.
  if (FStyle == ebsGlyphEh) {
    int saved = 0;
    if (Flat()) {
      saved = SaveDC(c->Handle());
      IntersectClipRect(c->Handle(), client.Left + 1, client.Top + 1, client.Right - 1, client.Bottom - 1);
    }
    TSpeedButton::Paint();
    if (Flat()) {
      RestoreDC(c->Handle(), saved);
      TRect r = client;
      if (FActive) {
        DrawEdge(c->Handle(), r, StateDown() ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
      } else {
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(parentColor);
        c->FrameRect(r);
      }
    }
    return;
  }
  // All other styles are drawn by PaintButtonEh, given the pressed part or 0 when not drawn
  // pressed.
  PaintButtonEh(c->Handle(), client, parentColor, cbUnchecked, Enabled(), FActive, Flat(),
                StateDown() ? FButtonNum : 0, ButtonFaceStyleOfEh(FStyle));
}

// ---- TSpeedButtonEh ---------------------------------------------------------------------------------------

TSpeedButtonEh::TSpeedButtonEh(TComponent* AOwner) : TEditButtonControlEh(AOwner) {}

// ---- TEditButtonEh
// -----------------------------------------------------------------------------------------

TEditButtonEh::TEditButtonEh(TCollection* Collection) : TCollectionItem(nullptr) {
  // Joining the collection and creating the glyph inside BeginUpdate/EndUpdate groups the
  // collection's notifications. EndUpdate also runs on an exception.
  if (Collection) Collection->BeginUpdate();
  try {
    SetCollection(Collection);
    Init();
  } catch (...) {
    if (Collection) Collection->EndUpdate();
    throw;
  }
  if (Collection) Collection->EndUpdate();
}

TEditButtonEh::TEditButtonEh(TWinControl* EditControl) : TCollectionItem(nullptr), FEditControl(EditControl) {
  Init();
}

void TEditButtonEh::Init() {
  FGlyph = std::make_unique<TBitmap>();
  FGlyph->SetTransparent(true);
  // A change of the glyph is reported like any other property change.
  FGlyph->OnChange = [this](TObject*) { Changed(); };
}

TEditButtonEh::~TEditButtonEh() {
  // Detaches the handler before the glyph is freed along with the item.
  if (FGlyph) FGlyph->OnChange = nullptr;
}

TWinControl* TEditButtonEh::EditControl() const {
  if (FEditControl) return FEditControl;
  if (auto* buttons = dynamic_cast<TEditButtonsEh*>(Collection())) return buttons->EditControl();
  return nullptr;
}

// OnInternalChange takes precedence. A stand-alone button without that handler and without a
// collection reports nothing.
void TEditButtonEh::Changed() {
  if (OnInternalChange)
    OnInternalChange(this);
  else if (Collection())
    TCollectionItem::Changed(false);
}

// Copies through the setters so each differing value reports a change. Sources of other types go
// to the base Assign.
void TEditButtonEh::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TEditButtonEh*>(Source);
  if (!other) {
    TCollectionItem::Assign(Source);
    return;
  }
  SetDropdownMenu(other->FDropdownMenu);
  SetGlyph(other->FGlyph.get());
  SetHint(other->FHint);
  SetNumGlyphs(other->FNumGlyphs);
  SetShortCut(other->FShortCut);
  SetStyle(other->FStyle);
  SetVisible(other->FVisible);
  SetWidth(other->FWidth);
  OnClick = other->OnClick;
  OnDown = other->OnDown;
}

// The menu is stored even without an edit. Free notification is requested only when both the menu
// and an edit exist.
void TEditButtonEh::SetDropdownMenu(TPopupMenu* Value) {
  FDropdownMenu = Value;
  // The edit hears when the menu goes and lets go of it.
  if (Value)
    if (TWinControl* edit = EditControl()) edit->FreeNotification(Value);
}

void TEditButtonEh::SetGlyph(TBitmap* Value) {
  // Assigning fires the glyph's OnChange, which reports the change.
  FGlyph->Assign(Value);
}

void TEditButtonEh::SetHint(const AnsiString& Value) {
  if (Value == FHint) return;
  FHint = Value;
  Changed();
}

void TEditButtonEh::SetNumGlyphs(int Value) {
  // Values are clamped, for example 0 becomes 1 and 7 becomes 4.
  Value = std::clamp(Value, 1, 4);
  if (Value == FNumGlyphs) return;
  FNumGlyphs = Value;
  Changed();
}

void TEditButtonEh::SetStyle(TEditButtonStyleEh Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

void TEditButtonEh::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed();
}

void TEditButtonEh::SetWidth(int Value) {
  if (Value == FWidth) return;
  FWidth = Value;
  Changed();
}

// The control is owned by and parented to the edit, with provisional 10 x 17 bounds until the edit
// lays the buttons out.
TEditButtonControlEh* TEditButtonEh::CreateEditButtonControl() {
  TWinControl* edit = EditControl();
  auto* control = new TEditButtonControlEh(edit);
  control->SetControlStyle(control->ControlStyle() + TControlStyle{csReplicatable});
  control->SetBounds(0, 0, 10, 17);
  control->SetVisible(true);
  control->SetParent(edit);
  return control;
}

// ---- Descendants ---------------------------------------------------------------------------------------

TDropDownEditButtonEh::TDropDownEditButtonEh(TCollection* Collection) : TEditButtonEh(Collection) {
  SetShortCut(DropDownShortCutEh);
}

TDropDownEditButtonEh::TDropDownEditButtonEh(TWinControl* EditControl) : TEditButtonEh(EditControl) {
  SetShortCut(DropDownShortCutEh);
}

TVisibleEditButtonEh::TVisibleEditButtonEh(TCollection* Collection) : TEditButtonEh(Collection) {
  SetShortCut(DropDownShortCutEh);
  SetVisible(true);
}

TVisibleEditButtonEh::TVisibleEditButtonEh(TWinControl* EditControl) : TEditButtonEh(EditControl) {
  SetShortCut(DropDownShortCutEh);
  SetVisible(true);
}

// ---- TEditButtonsEh ---------------------------------------------------------------------------------------

TEditButtonsEh::TEditButtonsEh(TWinControl* EditControl, TCollectionItemClass ItemClass)
    : TCollection(std::move(ItemClass)), FEditControl(EditControl) {
  // The edit becomes the collection's owner.
  SetOwner(EditControl);
}

void TEditButtonsEh::Update(TCollectionItem* Item) {
  // The base update runs first, then OnChanged tells the edit that the buttons changed.
  TCollection::Update(Item);
  if (OnChanged) OnChanged(this);
}

// ---- Layout ---------------------------------------------------------------------------------------------

TEditButtonsLayoutEh LayoutEditButtonsEh(const std::vector<TEditButtonSpecEh>& Buttons, bool Flat,
                                         const TRect& Area, int DefaultWidth) {
  TEditButtonsLayoutEh out;
  const int available = Area.Height();
  std::vector<int> widths;
  int height = -1;
  for (const TEditButtonSpecEh& b : Buttons) {
    const int w = !b.Visible ? 0 : b.Width >= 1 ? b.Width : DefaultWidth;
    widths.push_back(w);
    if (!b.Visible) continue;
    // Only visible buttons take part, and the common height is the smallest of theirs.
    const int h = available > WidenButtonWidthEh(w, true) ? WidenButtonWidthEh(w, Flat) : available;
    height = height < 0 ? h : std::min(height, h);
  }
  // No visible button: the area's height, not a height of "no limit".
  out.ButtonHeight = height < 0 ? available : height;
  // Invisible buttons keep zero-width rectangles, so the indices of Controls and Separators match
  // those of Buttons.
  const int n = static_cast<int>(Buttons.size());
  out.Controls.resize(n);
  out.Separators.resize(n);
  int x = Area.Right;
  // Walks from the right edge leftwards. Example: Area.Right 100, flat, two visible buttons of
  // widths 16 and 20. Button 1 takes 80..100 with its separator at 79..80; button 0 takes 63..79
  // with its separator at 62..63; x ends at 62, giving ButtonsWidth 38.
  for (int i = n - 1; i >= 0; --i) {
    out.Controls[i] = Bounds(x - widths[i], Area.Top, widths[i], out.ButtonHeight);
    x -= widths[i];
    const int sep = Flat && Buttons[i].Visible ? 1 : 0;
    out.Separators[i] = Bounds(x - sep, Area.Top, sep, out.ButtonHeight);
    x -= sep;
  }
  out.ButtonsWidth = Area.Right - x;
  return out;
}
