/*
 * Implements a data-aware number edit whose value lives in FValue as Null or a double; the text is
 * always derived from that value. Currency, display format and bounds are taken from explicit
 * settings when set, and from the linked field otherwise. DataChanged rebuilds the edit format and
 * the value after every data or settings change. Typing flows through KeyPress and Change into
 * UpdateValueFromText, while stepping, paste and the calculator all go through Rules and
 * InternalSetValue. FInSetText keeps text written by the code from being read back as input, and a
 * posted CM_REFORMATTEXTEH defers digit grouping until the key is handled.
 */
#include "controls/DBNumberEditEh.h"

#include <algorithm>

#include "framework/base/Text.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"

namespace {
// Posted by a number edit to itself when the user changed its text: the digits are grouped.
constexpr Cardinal CM_REFORMATTEXTEH = WM_USER + 111;
}  // namespace

TCustomDBNumberEditEh::TCustomDBNumberEditEh(TComponent* AOwner) : TCustomDBEditEh(AOwner) {
  // Without csSetCaption the component's name is not put into the text, so a new edit starts with
  // no text.
  FControlStyle >> csSetCaption;
  // A maximum length of 0 sets no limit on the text.
  SetMaxLength(0);
  FValue = Null();
  // The edit made its button before this class was there: the number edit's drops down.
  delete FEditButton;
  FEditButton = CreateEditButton();
  FEditButton->OnInternalChange = [this](TObject*) { EditButtonsChanged(); };
  // The link's value is taken at once, and an Empty variant becomes Null, so the value starts as
  // either Null or what the link holds.
  FValue = DataLink()->Value();
  if (VarIsEmpty(FValue)) FValue = Null();
}

TCustomDBNumberEditEh::~TCustomDBNumberEditEh() = default;

TEditButtonEh* TCustomDBNumberEditEh::CreateEditButton() { return new TDropDownEditButtonEh(this); }

TAlignment TCustomDBNumberEditEh::DefaultAlignment() const {
  // Only a bound edit defers to the base alignment; an unbound number edit is right-justified.
  return Field() ? TCustomDBEditEh::DefaultAlignment() : taRightJustify;
}

// ---- Settings ------------------------------------------------------------------------------------------

bool TCustomDBNumberEditEh::Currency() const {
  if (FExplicit.Currency) return FCurrency;
  // Only float and BCD fields supply a currency flag; integer fields and an unbound edit give
  // false.
  if (auto* f = dynamic_cast<TFloatField*>(Field())) return f->Currency();
  if (auto* f = dynamic_cast<TBCDField*>(Field())) return f->Currency();
  return false;
}

void TCustomDBNumberEditEh::SetCurrency(bool Value) {
  // The early return applies only once the flag is explicit, so setting the field's own value
  // still marks it explicit, and the edit stops following the field from then on.
  if (FExplicit.Currency && Value == FCurrency) return;
  FCurrency = Value;
  FExplicit.Currency = true;
  Invalidate();
  // DataChanged derives FEditFormat again and sets the value once more, so the text shows the new
  // format at once.
  DataChanged();
}

AnsiString TCustomDBNumberEditEh::DisplayFormat() const {
  if (FExplicit.DisplayFormat) return FDisplayFormat;
  TField* f = Field();
  // Only numeric and date-time fields supply a format; any other field, or no field, gives an
  // empty format.
  if (dynamic_cast<TNumericField*>(f) || dynamic_cast<TDateTimeField*>(f)) return f->DisplayFormat();
  return {};
}

void TCustomDBNumberEditEh::SetDisplayFormat(const AnsiString& Value) {
  if (FExplicit.DisplayFormat && Value == FDisplayFormat) return;
  FDisplayFormat = Value;
  FExplicit.DisplayFormat = true;
  Invalidate();
  DataChanged();
}

void TCustomDBNumberEditEh::SetDecimalPlaces(unsigned Value) {
  // There is no equality check here, so every call reloads the data and repaints.
  FDecimalPlaces = Value;
  DataChanged();
  Invalidate();
}

double TCustomDBNumberEditEh::MinValue() const {
  if (FExplicit.MinValue) return FMinValue;
  if (auto* f = dynamic_cast<TIntegerField*>(Field())) return f->MinValue();
  if (auto* f = dynamic_cast<TFloatField*>(Field())) return f->MinValue();
  if (auto* f = dynamic_cast<TBCDField*>(Field())) return f->MinValue().ToDouble();
  // An edit with no explicit bound and no numeric field reports 0 for both bounds, and Rules
  // passes those zeros on unchanged.
  return 0;
}

double TCustomDBNumberEditEh::MaxValue() const {
  if (FExplicit.MaxValue) return FMaxValue;
  if (auto* f = dynamic_cast<TIntegerField*>(Field())) return f->MaxValue();
  if (auto* f = dynamic_cast<TFloatField*>(Field())) return f->MaxValue();
  if (auto* f = dynamic_cast<TBCDField*>(Field())) return f->MaxValue().ToDouble();
  return 0;
}

void TCustomDBNumberEditEh::SetMinValue(double Value) {
  if (FExplicit.MinValue && Value == FMinValue) return;
  FMinValue = Value;
  // UpdateData is skipped while the component is loading and for an edit tied to a field.
  if (!ComponentState().Contains(csLoading) && IsDataIndependent()) UpdateData();
  FExplicit.MinValue = true;
}

void TCustomDBNumberEditEh::SetMaxValue(double Value) {
  if (FExplicit.MaxValue && Value == FMaxValue) return;
  FMaxValue = Value;
  if (!ComponentState().Contains(csLoading) && IsDataIndependent()) UpdateData();
  FExplicit.MaxValue = true;
}

TNumberRulesEh TCustomDBNumberEditEh::Rules() const {
  // A fresh snapshot is built on every call, so the bounds reflect the field at that moment.
  TNumberRulesEh r;
  r.MinValue = MinValue();
  r.MaxValue = MaxValue();
  r.DecimalPlaces = FDecimalPlaces;
  r.Increment = FIncrement;
  return r;
}

// A value is streamed only for an edit that keeps its own data; a bound edit reads its value from
// the field.
bool TCustomDBNumberEditEh::IsValueStored() { return !VarIsNull(FValue) && IsDataIndependent(); }

// ---- Value and text ------------------------------------------------------------------------------------

AnsiString TCustomDBNumberEditEh::GetValueDisplayText() {
  // Both Null and Empty show as an empty text.
  if (VarIsNull(FValue) || VarIsEmpty(FValue)) return {};
  return FormatDisplayText(FValue.ToDouble(), DisplayFormat(), Currency());
}

void TCustomDBNumberEditEh::SetTextGuarded(const AnsiString& Text) {
  // The previous flag is saved and restored rather than cleared, so nested guarded writes keep the
  // outer guard on, and the catch restores it if the write throws.
  const bool saved = FInSetText;
  FInSetText = true;
  try {
    TCustomDBEditEh::InternalSetText(Text);
  } catch (...) {
    FInSetText = saved;
    throw;
  }
  FInSetText = saved;
}

void TCustomDBNumberEditEh::InternalSetValue(const Variant& AValue) {
  // Clearing to Null sets the text to empty and, unlike a number, does not mark the link modified.
  if (VarIsNull(AValue) || VarIsEmpty(AValue)) {
    FValue = Null();
    SetTextGuarded("");
    return;
  }
  // Any non-null variant is stored as a double, so an integer or text variant is converted here.
  FValue = Variant(AValue.ToDouble());
  DataLink()->SetModified();
  // A focused, modifiable edit shows the plain edit format with grouping; any other edit shows the
  // display format.
  if (EditFocused() && DataLink()->CanModify()) {
    const bool saved = FInSetText;
    FInSetText = true;
    try {
      ReformatText(FormatFloat(FEditFormat, FValue.ToDouble()));
    } catch (...) {
      FInSetText = saved;
      throw;
    }
    FInSetText = saved;
  } else {
    SetTextGuarded(GetValueDisplayText());
  }
}

void TCustomDBNumberEditEh::InternalSetText(const AnsiString& AText) {
  // An empty text means Null; otherwise the text is normalized, and StrToFloat raises
  // EConvertError if it is still not a number.
  if (AText.empty())
    InternalSetValue(Null());
  else
    InternalSetValue(Variant(StrToFloat(NormalizeNumberText(AText))));
}

void TCustomDBNumberEditEh::ReformatText(const AnsiString& S) {
  // Without a window the caret counts as 0; the same variable is handed to ::ReformatText and
  // later restored as the selection start.
  int caret = HandleAllocated() ? SelStart() : 0;
  // Digits are grouped only when the edit format contains ','.
  const bool group = FEditFormat.find(',') != AnsiString::npos;
  const AnsiString text = ::ReformatText(S, group, caret);
  // When grouping leaves the text as it was, the code returns early, so neither the text nor the
  // caret is touched.
  if (text == Text()) return;
  const bool saved = FInSetText;
  FInSetText = true;
  try {
    TCustomDBEditEh::InternalSetText(text);
  } catch (...) {
    FInSetText = saved;
    throw;
  }
  FInSetText = saved;
  // The caret is put back only in a focused edit at run time.
  if (Focused() && !ComponentState().Contains(csDesigning)) SetSelStart(caret);
}

void TCustomDBNumberEditEh::UpdateValueFromText() {
  // Text written by the code itself is never parsed back into the value.
  if (FInSetText) return;
  // The grouping waits until the window has finished with the key that changed the text (the
  // window's text may not be replaced while it is taking a key); the value does not wait.
  if (HandleAllocated()) PostMessage(Handle(), CM_REFORMATTEXTEH, 0, 0);
  // Parsing starts from the current value, so the helper can leave it unchanged.
  Variant v = FValue;
  // A text that is no number (a half-deleted "-.") leaves the value as it was.
  if (::UpdateValueFromText(Text(), Rules(), v)) FValue = v;
}

void TCustomDBNumberEditEh::Change() {
  // The base change handling runs first and still sees the old FValue.
  TCustomDBEditEh::Change();
  UpdateValueFromText();
}

void TCustomDBNumberEditEh::DataChanged() {
  // The edit format is derived from the display format and the currency flag on every data change.
  FEditFormat = EditFormatEh(DisplayFormat(), Currency());
  Variant v = Null();
  if (TField* f = Field()) {
    // A bound edit takes the field's value; an unbound edit that keeps its own data takes the
    // link's value; any other edit gets Null.
    v = f->Value();
    // Without an alignment of its own the window follows the field's, made anew when it differs.
    if (!IsAlignmentStored() && HandleAllocated() && WindowAlignment() != f->Alignment())
      RecreateWnd();
    else
      Invalidate();
  } else if (IsDataIndependent()) {
    v = DataLink()->Value();
  }
  // InternalSetValue marks the link modified, and SetModified(false) then clears the edit's own
  // flag, so loading data does not count as a user edit.
  InternalSetValue(v);
  UpdateEditReadOnly();
  SetModified(false);
}

// The link receives the value itself, Null or a double, and never the text.
void TCustomDBNumberEditEh::UpdateLinkData() { DataLink()->SetValue(FValue); }

bool TCustomDBNumberEditEh::IsValidChar(char Key) {
  // The check runs on the text as it would be with Key typed over the selection, judged by the
  // current rules.
  return IsValidNumberChar(Text(), SelStart(), SelLength(), Key, Rules());
}

// ---- Stepping ----------------------------------------------------------------------------------------

void TCustomDBNumberEditEh::IncrementValue(bool Up) {
  // A zero increment, or an edit that cannot be modified, makes stepping do nothing.
  if (FIncrement == 0 || !EditCanModify()) return;
  Variant v = FValue;
  // When the helper reports no step, neither the value nor the modified flag changes.
  if (!::IncrementValue(v, Up, Rules())) return;
  InternalSetValue(v);
  SetModified(true);
  if (Focused()) SelectAll();
}

void TCustomDBNumberEditEh::KeyDown(Word& Key, TShiftState Shift) {
  TCustomDBEditEh::KeyDown(Key, Shift);
  // Up and Down step the value only when the edit is not read-only; Key is cleared after the base
  // class has seen it.
  if ((Key == VK_UP || Key == VK_DOWN) && !ReadOnly()) {
    IncrementValue(Key == VK_UP);
    Key = 0;
  }
}

bool TCustomDBNumberEditEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  // The wheel steps only when the base class has not handled it and WheelMayStep accepts the shift
  // state.
  if (TCustomDBEditEh::DoMouseWheelDown(Shift, MousePos)) return true;
  if (!WheelMayStep(Shift)) return false;
  IncrementValue(false);
  return true;
}

bool TCustomDBNumberEditEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (TCustomDBEditEh::DoMouseWheelUp(Shift, MousePos)) return true;
  if (!WheelMayStep(Shift)) return false;
  IncrementValue(true);
  return true;
}

void TCustomDBNumberEditEh::EditButtonClick(bool IsDownButton) {
  // The down half of an up-down button steps down and the other half steps up; any other button
  // style is handled by the base edit.
  if (EditButton()->Style() == ebsUpDownEh) {
    if (!ReadOnly()) IncrementValue(!IsDownButton);
    return;
  }
  TCustomDBEditEh::EditButtonClick(IsDownButton);
}

// ---- Typing
// ------------------------------------------------------------------------------------------------

void TCustomDBNumberEditEh::KeyPress(char& Key) {
  // While the calculator is open, Enter closes it and accepts the result, and Escape closes it and
  // discards the result.
  if (FCalculatorDroppedDown && (Key == 13 || Key == 27)) {
    CloseUp(Key == 13);
    Key = 0;
    return;
  }
  const int start = SelStart();
  // Backspace right after a thousand separator moves the caret past the separator instead of
  // deleting it; with a space separator in "1 234" and the caret at 2, the caret goes to 1, and
  // the next Backspace deletes the '1'.
  if (Key == 8 && SelLength() == 0 && start > 0 &&
      Text()[static_cast<std::size_t>(start - 1)] == FormatSettings().ThousandSeparator) {
    SetSelStart(start - 1);
    Key = 0;
    return;
  }
  // A typed '.' or ',' always becomes the decimal separator; thousand separators are never typed
  // but added by ReformatText.
  if (Key == '.' || Key == ',') Key = FormatSettings().DecimalSeparator;
  // A character that would make the text no number is dropped without a beep.
  if (static_cast<unsigned char>(Key) >= 32 && !IsValidChar(Key)) {
    Key = 0;
    return;
  }
  TCustomDBEditEh::KeyPress(Key);
}

void TCustomDBNumberEditEh::PasteNumber() {
  // A read-only edit, or a clipboard without text, leaves the paste with no effect.
  if (ReadOnly() || !Clipboard()->HasFormat(CF_TEXT)) return;
  const AnsiString pasted = Clipboard()->AsText();
  if (!EditCanModify()) return;
  const AnsiString text = Text();
  const int start = SelStart(), length = SelLength();
  AnsiString result;
  int caret = 0;
  // A text that is no number changes nothing and is named in the edit's conversion message.
  if (!PasteIntoNumberText(text, start, length, pasted, result, caret))
    throw EConvertError("'" + ShortValue(PastedTextAsGiven(text, start, length, pasted)) + "' не является числом"_a);
  Variant v = FValue;
  ::UpdateValueFromText(result, Rules(), v);
  // The box shows the value the paste gives, held to the edit's range and places, as the
  // calculator's result is: what it shows is what it stores.
  InternalSetValue(v);
  // Both the link and the edit are marked modified, because a paste is a user edit.
  DataLink()->SetModified();
  SetModified(true);
  // After a paste the caret goes to the end of the text.
  if (HandleAllocated() && Focused()) SetSelStart(static_cast<int>(Text().size()));
}

// ---- The calculator ------------------------------------------------------------------------------------

TPopupCalculatorEh* TCustomDBNumberEditEh::PopupCalculator() {
  // The calculator is made on first use, hidden and parented to the edit, and gets a window
  // straight away if the edit already has one.
  if (!FCalculator) {
    FCalculator = new TPopupCalculatorEh(this);
    FCalculator->SetVisible(false);
    FCalculator->SetParent(this);
    if (HandleAllocated()) FCalculator->HandleNeeded();
  }
  return FCalculator;
}

void TCustomDBNumberEditEh::DropDown() {
  if (FCalculatorDroppedDown) return;
  TCustomDBEditEh::DropDown();
  // OnDropDown fires before the calculator receives the value.
  if (OnDropDown) OnDropDown(this);
  TPopupCalculatorEh* calc = PopupCalculator();
  ICalcPopupValueEh* popup = calc;
  // A Null or Empty value opens the calculator at 0.
  popup->SetPopupValue(VarIsNull(FValue) || VarIsEmpty(FValue) ? Variant(0.0) : FValue);
  popup->SetPopupFlat(Flat());
  // The calculator's own height is passed as the minimum, so when room is short it keeps its full
  // height instead of shrinking.
  ShowDropDownEh(calc, DropDownWindowEh(this, calc, daLeft, calc->Height()));
  FCalculatorDroppedDown = true;
  FDroppedDown = true;
  // The edit's caret is hidden while keys go to the calculator.
  if (HandleAllocated()) HideCaret(Handle());
  SetSelLength(0);
}

void TCustomDBNumberEditEh::CloseUp(bool Accept) {
  // Calling CloseUp when the calculator is not open does nothing.
  if (!FCalculatorDroppedDown) return;
  TPopupCalculatorEh* calc = FCalculator;
  HideDropDownEh(calc);
  FCalculatorDroppedDown = false;
  FDroppedDown = false;
  if (HandleAllocated()) ShowCaret(Handle());
  TCustomDBEditEh::CloseUp(Accept);
  // The press on the button that closed the calculator does not open it again.
  if (HandleAllocated()) PostMessage(Handle(), WM_BUTTONMENUCLOSEDEH, 0, 0);
  // A result is taken only on accept, in an edit that is not read-only, and only when the link can
  // enter edit mode.
  if (Accept && !ReadOnly() && DataLink()->Edit()) {
    Variant v;
    static_cast<ICalcPopupValueEh*>(calc)->GetPopupValue(v);
    // A result that is not a number is dropped, but the text is still selected.
    if (VarIsNumberEh(v)) {
      // A result is held to the edit's range and places like anything the user enters.
      InternalSetValue(Variant(ClampAndRound(v.ToDouble(), Rules())));
      SetModified(true);
    }
    if (Focused()) SelectAll();
  }
  // OnCloseUp fires for both accept and cancel.
  if (OnCloseUp) OnCloseUp(this, Accept);
}

// ---- Messages --------------------------------------------------------------------------------------------

void TCustomDBNumberEditEh::WndProc(TMessage& Message) {
  if (FCalculatorDroppedDown && FCalculator) {
    switch (Message.Msg) {
      case WM_KEYDOWN:
      case WM_CHAR:
      case WM_SYSKEYDOWN: {
        const auto code = static_cast<unsigned>(Message.WParam);
        // Backspace, Enter and codes 32 to 126 go to the calculator instead of the edit; other
        // keys, Escape among them, reach the edit, whose KeyPress closes on Escape.
        if (code == 8 || code == 13 || (code >= 32 && code <= 126)) {
          FCalculator->Perform(Message.Msg, Message.WParam, Message.LParam);
          return;
        }
        break;
      }
      case WM_MOUSEWHEEL:
      case CM_MOUSEWHEEL:
        FCalculator->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
        // A result of 1 reports the wheel as handled, so the edit does not step as well.
        Message.Result = 1;
        return;
      case WM_KILLFOCUS:
        // Losing focus closes without accepting, and the base class still handles the message
        // afterwards.
        CloseUp(false);
        break;
      case CM_CANCELMODE: {
        // A cancel-mode message closes the calculator only when it comes from outside it.
        if (CancelModeFromOutside(LParamToPtr<TControl>(Message.LParam), FCalculator)) CloseUp(false);
        break;
      }
    }
  }
  TCustomDBEditEh::WndProc(Message);
}

void TCustomDBNumberEditEh::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_REFORMATTEXTEH: {
      TMsg pending;
      // Only the last of several waiting requests does the work.
      if (!PeekMessage(pending, Handle(), CM_REFORMATTEXTEH, CM_REFORMATTEXTEH, PM_NOREMOVE))
        ReformatText(Text());
      return;
    }
    case CM_WANTSPECIALKEY:
      if (ClaimDropDownKey(Message, FCalculatorDroppedDown)) return;
      break;
    // Every WM_PASTE, whether from keys or a menu, goes through PasteNumber and never reaches the
    // base class.
    case WM_PASTE:
      PasteNumber();
      return;
  }
  TCustomDBEditEh::Dispatch(Message);
}

void TCustomDBNumberEditEh::CreateParams(TCreateParams& Params) {
  TCustomDBEditEh::CreateParams(Params);
  // Both alignment bits are cleared before the current alignment is set; ES_LEFT is 0, and the
  // style takes effect only when the window is recreated, which is why DataChanged calls
  // RecreateWnd.
  Params.Style &= ~static_cast<unsigned>(ES_CENTER | ES_RIGHT);
  const TAlignment a = Alignment();
  Params.Style |= a == taRightJustify ? ES_RIGHT : a == taCenter ? ES_CENTER : ES_LEFT;
}
