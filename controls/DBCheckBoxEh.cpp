/*
 * Implements a self-painting data-aware check box. A field's value becomes FState through
 * GetFieldState and DataChange, and clicks, the space key, accelerators and BM_CLICK all change it
 * through Toggle. The data link then writes FState back through UpdateData and UpdateLinkData.
 * FModified records whether the state changed since the last read. FMouseOver, FMousePressed and
 * FSpacePressed only choose how Paint draws the box.
 */
#include "controls/DBCheckBoxEh.h"

#include <algorithm>

#include "controls/PlatformEh.h"
#include "controls/ToolCtrlsEh.h"
#include "framework/base/Text.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"

namespace {

// Whether the character is the accelerator ('&' before it) of the caption, case ignored.
bool IsCaptionAccel(Word CharCode, const AnsiString& Caption) {
  // Stops one character early, so a trailing '&' never counts. For "Save && &Exit", the "&&" pair
  // is skipped, and then 'E' is compared with the character's low byte.
  for (std::size_t i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption[i] != '&') continue;
    if (Caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return AnsiUpperCase(std::string(1, Caption[i + 1])) ==
           AnsiUpperCase(std::string(1, static_cast<char>(CharCode & 0xFF)));
  }
  return false;
}

}  // namespace

// The link starts with the value False, so a box bound to nothing reads as unchecked.
TCustomDBCheckBoxEh::TCustomDBCheckBoxEh(TComponent* AOwner)
    : TButtonControl(AOwner), FDataLink(std::make_unique<TFieldDataLinkEh>()) {
  // Clicks come from Toggle (through SetState), not from every button release.
  FControlStyle = {csCaptureMouse, csSetCaption, csReplicatable};
  SetBounds(Left(), Top(), 97, 17);
  SetTabStop(true);
  FDataLink->SetControl(this);
  FDataLink->OnDataChange = [this](TObject*) { DataChange(); };
  FDataLink->OnUpdateData = [this](TObject*) { UpdateData(); };
  FDataLink->SetValue(Variant(false));
}

TCustomDBCheckBoxEh::~TCustomDBCheckBoxEh() {
  // The callbacks capture this, so they are cleared before the link is freed.
  FDataLink->OnDataChange = nullptr;
  FDataLink->OnUpdateData = nullptr;
  FDataLink.reset();
}

// ---- Properties ------------------------------------------------------------------------------------------

void TCustomDBCheckBoxEh::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  // The window is recreated because the alignment is part of its creation state.
  RecreateWnd();
  Invalidate();
}

void TCustomDBCheckBoxEh::SetAlwaysShowBorder(bool Value) {
  if (Value == FAlwaysShowBorder) return;
  FAlwaysShowBorder = Value;
  Invalidate();
}

void TCustomDBCheckBoxEh::SetFlat(bool Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  RecreateWnd();
  Invalidate();
}

void TCustomDBCheckBoxEh::SetValueChecked(const AnsiString& Value) {
  FValueChecked = Value;
  // The field is read again so the new texts decide the state at once.
  DataChange();
}

void TCustomDBCheckBoxEh::SetValueUnchecked(const AnsiString& Value) {
  FValueUnchecked = Value;
  DataChange();
}

void TCustomDBCheckBoxEh::SetDataSource(TDataSource* Value) {
  // A fixed data source is left alone while the form is loading.
  if (!(FDataLink->DataSourceFixed() && ComponentState().Contains(csLoading)))
    FDataLink->SetDataSource(Value);
  // FreeNotification lets Notification clear the source when it is destroyed.
  if (Value) FreeNotification(Value);
}

bool TCustomDBCheckBoxEh::ExecuteAction(TBasicAction* Action) {
  return TButtonControl::ExecuteAction(Action) || (FDataLink && FDataLink->ExecuteAction(Action));
}

bool TCustomDBCheckBoxEh::UpdateAction(TBasicAction* Action) {
  return TButtonControl::UpdateAction(Action) || (FDataLink && FDataLink->UpdateAction(Action));
}

void TCustomDBCheckBoxEh::Notification(TComponent* AComponent, TOperation Operation) {
  TButtonControl::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
}

// ---- State ------------------------------------------------------------------------------------------------

void TCustomDBCheckBoxEh::SetStateImpl(TCheckBoxState Value) {
  // An unchanged state neither clicks nor marks the box modified.
  if (Value == FState) return;
  FState = Value;
  if (HandleAllocated()) Perform(BM_SETCHECK, static_cast<WPARAM>(Value), 0);
  Click();  // nothing while clicks are disabled
  Invalidate();
  // DataChange clears this flag again after a read, so it stays set only for changes that do not
  // come from the field.
  FModified = true;
}

void TCustomDBCheckBoxEh::SetState(TCheckBoxState Value) {
  WriteFromCodeEh(
      this, IsDataIndependent(), DataSource(), FDataLink.get(), [&] { SetStateImpl(Value); },
      [this] {
        // FInUpdateData is held by RunUpdateDataEventEh while OnUpdateData runs, so a SetState
        // from inside that handler does not write the field again.
        if (!FInUpdateData) UpdateData();
      });
}

bool TCustomDBCheckBoxEh::ValueMatch(const AnsiString& List, const AnsiString& Text) {
  std::size_t pos = 0;
  while (pos < List.size()) {
    const AnsiString item = ExtractFieldName(List, pos);
    if (NlsCompareTextEh(item, Text) == 0) return true;
  }
  return false;
}

TCheckBoxState TCustomDBCheckBoxEh::GetFieldState() {
  // A box bound to nothing maps its own value: True gives checked, False gives unchecked, and Null
  // or any other value gives grayed.
  if (IsDataIndependent()) {
    const Variant v = FDataLink->Value();
    if (VarEqualsEh(v, Variant(true))) return cbChecked;
    if (VarEqualsEh(v, Variant(false))) return cbUnchecked;
    return cbGrayed;
  }
  TField* f = Field();
  // A box bound to a data source but to no field shows unchecked.
  if (!f) return cbUnchecked;
  if (f->IsNull()) return cbGrayed;
  if (f->DataType() == ftBoolean) return f->AsBoolean() ? cbChecked : cbUnchecked;
  const AnsiString text = f->Text();
  // The checked texts are tried first. With ValueChecked "Yes;Y", the field text "y" gives
  // checked.
  if (ValueMatch(FValueChecked, text)) return cbChecked;
  if (ValueMatch(FValueUnchecked, text)) return cbUnchecked;
  return cbGrayed;
}

void TCustomDBCheckBoxEh::DataChange() {
  // The state is set through SetStateImpl, so OnClick fires on each read unless clicks are
  // disabled.
  SetStateImpl(GetFieldState());
  FModified = false;
}

void TCustomDBCheckBoxEh::UpdateLinkData() {
  if (IsDataIndependent()) {
    // Grayed is written as Null, and checked or unchecked as a Boolean.
    FDataLink->SetValue(FState == cbGrayed ? Null() : Variant(Checked()));
    return;
  }
  TField* f = Field();
  if (!f) return;
  if (FState == cbGrayed) {
    // A grayed state clears the field to null.
    f->Clear();
  } else if (f->DataType() != ftBoolean) {
    std::size_t pos = 0;
    // Only the first alternative is written: with "Yes;Y", a checked box writes "Yes".
    f->SetText(ExtractFieldName(Checked() ? FValueChecked : FValueUnchecked, pos));
  } else {
    f->SetAsBoolean(Checked());
  }
}

void TCustomDBCheckBoxEh::UpdateData() {
  // The box writes the link itself only when RunUpdateDataEventEh returns false.
  if (!RunUpdateDataEventEh(OnUpdateData, this, FInUpdateData)) UpdateLinkData();
}

void TCustomDBCheckBoxEh::Toggle() {
  // A data set that cannot enter edit state (read-only, for example) leaves the box unchanged.
  if (!FDataLink->Edit()) return;
  switch (FState) {
    case cbUnchecked:
      // The cycle order is unchecked, then grayed when allowed, else checked, and any other state
      // goes to checked.
      SetStateImpl(FAllowGrayed ? cbGrayed : cbChecked);
      break;
    case cbChecked:
      SetStateImpl(cbUnchecked);
      break;
    case cbGrayed:
      SetStateImpl(cbChecked);
      break;
  }
  // The link is marked modified, so UpdateRecord on exit writes the new state.
  FDataLink->SetModified();
  Invalidate();
}

// ---- Keys and the mouse -----------------------------------------------------------------------------------

void TCustomDBCheckBoxEh::KeyPress(char& Key) {
  TButtonControl::KeyPress(Key);
  if (Key == 8 || Key == ' ') {
    // Backspace and space put the data set into edit state on the press. The toggle itself happens
    // on the space key's release.
    FDataLink->Edit();
  } else if (Key == 27) {
    // Escape brings back the field's value, and the key is consumed so the form does not act on
    // it.
    FDataLink->Reset();
    Key = 0;
  }
}

void TCustomDBCheckBoxEh::KeyDown(Word& Key, TShiftState Shift) {
  TButtonControl::KeyDown(Key, Shift);
  // The pressed look is set once, however often the key repeats.
  if (Key == VK_SPACE && !FSpacePressed) {
    FSpacePressed = true;
    Invalidate();
  }
}

void TCustomDBCheckBoxEh::KeyUp(Word& Key, TShiftState Shift) {
  TButtonControl::KeyUp(Key, Shift);
  if (Key == VK_SPACE && FSpacePressed) {
    FSpacePressed = false;
    Invalidate();
    // The toggle runs on release, matching a mouse click.
    Toggle();
  }
}

void TCustomDBCheckBoxEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && !ComponentState().Contains(csDesigning)) {
    // A click on a box that is not focused first moves the focus there. Clicks stay disabled while
    // it does, so any OnClick raised during the focus change is suppressed. They are enabled again
    // even if SetFocus throws.
    if (!Focused()) {
      // Focusing by a click does not toggle; a box that did not get the focus drops the press.
      FClicksDisabled = true;
      try {
        if (CanFocus()) SetFocus();
      } catch (...) {
        FClicksDisabled = false;
        throw;
      }
      FClicksDisabled = false;
      // If the focus did not arrive, the press is dropped and the base MouseDown is not called.
      if (!Focused()) return;
    }
    FMousePressed = true;
    Invalidate();
  }
  TButtonControl::MouseDown(Button, Shift, X, Y);
}

void TCustomDBCheckBoxEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TButtonControl::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || !FMousePressed) return;
  FMousePressed = false;
  Invalidate();
  // Releasing outside the box cancels the toggle.
  if (PtInRect(ClientRect(), Point(X, Y))) Toggle();
}

void TCustomDBCheckBoxEh::DoExit() {
  try {
    // If the field cannot be written, the focus is taken back and the error is passed on, so the
    // user cannot leave with an unwritten state.
    FDataLink->UpdateRecord();
  } catch (...) {
    SetFocus();
    throw;
  }
  TButtonControl::DoExit();
}

void TCustomDBCheckBoxEh::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_CONTROLSALIGNMENT:
      // The side of the box the caption stands on, as the reader sees it.
      Message.Result =
          UseRightToLeftReading() && FAlignment == taRightJustify ? taLeftJustify : taRightJustify;
      return;
    case CM_WANTSPECIALKEY:
      // Escape is claimed only while there is a change to undo. Otherwise it goes on to the form.
      if (LoWord(Message.WParam) == VK_ESCAPE && FModified) {
        Message.Result = 1;
        return;
      }
      break;
    case CM_DIALOGCHAR:
      // A matching accelerator focuses the box and toggles it only if the focus actually arrived.
      if (Enabled() && IsCaptionAccel(static_cast<Word>(Message.WParam), Caption()) && CanFocus()) {
        SetFocus();
        if (Focused()) Toggle();
        Message.Result = 1;
        return;
      }
      break;
    case BM_CLICK:
      if (Enabled()) Toggle();
      return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      FMouseOver = Message.Msg == CM_MOUSEENTER;
      TButtonControl::Dispatch(Message);
      Invalidate();
      return;
    case WM_CANCELMODE:
      // The button goes up without a click.
      FMousePressed = false;
      TButtonControl::Dispatch(Message);
      Invalidate();
      return;
    case BM_SETCHECK:
      // The state lives in FState and the box paints itself, so the window's own check message is
      // swallowed.
      return;
    case CM_CTL3DCHANGED:
      TButtonControl::Dispatch(Message);
      // The window is recreated so it takes the new 3-D setting.
      RecreateWnd();
      return;
    case WM_SIZE:
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
    case CM_FONTCHANGED:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Each of these messages changes what the painting shows, so the box repaints after the base
      // handling.
      TButtonControl::Dispatch(Message);
      Invalidate();
      return;
  }
  TButtonControl::Dispatch(Message);
}

// ---- Painting
// -----------------------------------------------------------------------------------------------

void TCustomDBCheckBoxEh::PaintWindow(HDC DC) {
  // The canvas is created on the first paint. Its handle is always detached afterwards, even on
  // error, so it never keeps a device context past the paint.
  if (!FCanvas) FCanvas = std::make_unique<TControlCanvas>(this);
  FCanvas->SetHandle(DC);
  try {
    Paint();
  } catch (...) {
    FCanvas->SetHandle(nullptr);
    throw;
  }
  FCanvas->SetHandle(nullptr);
}

void TCustomDBCheckBoxEh::Paint() {
  const bool hot = FMouseOver;
  // A mouse press looks pressed only while the pointer stays over the box, so dragging off shows
  // it raised.
  const bool pressed = (FMouseOver && FMousePressed) || FSpacePressed;
  // A copy painted for a grid's row shows that row's field.
  const TCheckBoxState state = ControlState().Contains(csPaintCopy) && Field() ? GetFieldState() : FState;
  DrawCheckBoxAndCaption(ClientRect(), state, Focused(), hot, pressed);
}

void TCustomDBCheckBoxEh::DrawCheckBoxAndCaption(TRect Rect, TCheckBoxState AState, bool IsFocused, bool Hot,
                                                 bool Pressed) {
  TCanvas* c = FCanvas.get();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(Rect);
  // The caption stands right of the box for taRightJustify, and, reading from right to left,
  // for taLeftJustify.
  const bool captionRight = (FAlignment == taRightJustify) != UseRightToLeftReading();
  // The box goes to the side opposite the caption, centred vertically, with a 5-pixel gap between
  // the box and the caption.
  const TRect box = AdjustCheckBoxRectEh(Rect, captionRight ? taLeftJustify : taRightJustify, tlCenter);
  TRect caption = Rect;
  if (captionRight)
    caption.Left = box.Right + 5;
  else
    caption.Right = box.Left - 5;
  DrawCaption(caption, IsFocused);
  DrawCheckBox(box, AState, IsFocused, Hot, Pressed);
}

void TCustomDBCheckBoxEh::DrawCheckBox(TRect Rect, TCheckBoxState AState, bool, bool Hot, bool Pressed) {
  const bool active = Hot || Pressed || FAlwaysShowBorder;
  // At design time, a disabled box is still drawn with the enabled look.
  PaintButtonEh(FCanvas->Handle(), Rect, Color(), AState, Enabled() || ComponentState().Contains(csDesigning),
                active, FFlat, Pressed ? 1 : 0, bfsCheckBoxEh);
}

void TCustomDBCheckBoxEh::DrawCaption(TRect Rect, bool IsFocused) {
  TCanvas* c = FCanvas.get();
  c->SetFont(Font());
  c->Brush()->SetStyle(bsClear);
  HDC dc = c->Handle();
  c->TextExtent("");  // selects the font
  SetBkMode(dc, TRANSPARENT);
  const AnsiString text = Caption();
  TRect measured = Rect;
  // The caption is measured first so it can be centred: with a rectangle 17 high and text 13 high,
  // the text starts 2 pixels down.
  DrawText(dc, text, measured, DT_CALCRECT | DT_SINGLELINE);
  TRect r = Rect;
  r.Top = Rect.Top + (Rect.Height() - measured.Height()) / 2;
  r.Bottom = r.Top + measured.Height();
  r.Right = std::min(Rect.Right, Rect.Left + measured.Width());
  // Disabled text is drawn embossed: a highlight copy offset by one pixel, then the caption in
  // gray over it.
  if (!Enabled() && !ComponentState().Contains(csDesigning)) {
    TRect shadow = r;
    OffsetRect(shadow, 1, 1);
    SetTextColor(dc, clBtnHighlight);
    DrawText(dc, text, shadow, DT_SINGLELINE);
    SetTextColor(dc, clGrayText);
  } else {
    SetTextColor(dc, Font()->Color());
  }
  DrawText(dc, text, r, DT_SINGLELINE);
  if (IsFocused) {
    TRect focus = r;
    // The focus frame surrounds the text by one pixel, with one more pixel at the bottom, and is
    // clipped to the client area.
    InflateRect(focus, 1, 1);
    focus.Bottom += 1;
    IntersectRect(focus, focus, ClientRect());
    c->Brush()->SetStyle(bsSolid);
    c->DrawFocusRect(focus);
  }
}
