/*
 * Runs a data-aware combo box in two modes: free text, where typing is completed from Items, and
 * key mode, where KeyItems supplies the stored value of each item and the user can only choose
 * among the items. FItemIndex, the edit text and FVarValue are kept in step by the InternalSet*
 * methods, and every path ends in UpdateImageIndex and SelectInList so the image and the open list
 * follow. Stepping, incremental search and list acceptance change the index through
 * InternalSetItemIndex and then call UserChanged, so the field is written later by the edit's
 * normal UpdateData. Completion of free text is deferred by posting CM_COMPLETETEXTEH to itself,
 * numbered by FCharsTyped so only the newest is carried out. The drop-down list is made on first
 * use, sized from TDropDownBoxEh, and its size is kept after the user resizes it.
 */
#include "controls/DBComboBoxEh.h"

#include <algorithm>

#include "controls/PlatformEh.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"

namespace {
// Posted by a combo box to itself after a typed character (WParam, the count of characters typed
// so far in LParam): the window has taken it by the time the message comes, and the text is
// completed from the items.
constexpr Cardinal CM_COMPLETETEXTEH = WM_USER + 110;
}  // namespace

// ---- TDropDownBoxEh -------------------------------------------------------------------------------------

void TDropDownBoxEh::Assign(TPersistent* Source) {
  // Any source that is not a TDropDownBoxEh, including null, goes to the base class's Assign.
  auto* other = dynamic_cast<TDropDownBoxEh*>(Source);
  if (!other) {
    TPersistent::Assign(Source);
    return;
  }
  FAlign = other->FAlign;
  FAutoDrop = other->FAutoDrop;
  FRows = other->FRows;
  FSizable = other->FSizable;
  FWidth = other->FWidth;
}

// Example: BoxWidth -1, ControlWidth 100, WidestText 80, ImageWidth 16, Frame 20 gives 80 + 5 + 20
// + 20 = 125. BoxWidth 0 or below (other than -1) keeps 100, and BoxWidth 60 is raised to 100 by
// the final max.
int DropDownListWidthEh(int BoxWidth, int ControlWidth, int WidestText, int ImageWidth, int Frame) {
  int width = ControlWidth;
  if (BoxWidth == -1)
    width = WidestText + 5 + (ImageWidth > 0 ? ImageWidth + 4 : 0) + Frame;
  else if (BoxWidth > 0)
    width = BoxWidth;
  return std::max(width, ControlWidth);
}

// ---- Construction and items -------------------------------------------------------------------------------

TCustomDBComboBoxEh::TCustomDBComboBoxEh(TComponent* AOwner)
    : TCustomDBEditEh(AOwner),
      FDropDownBox(std::make_unique<TDropDownBoxEh>()),
      FItems(std::make_unique<TStringList>()),
      FKeyItems(std::make_unique<TStringListEh>()) {
  // Starts as Null, so a key-mode control with no choice reports Null rather than an empty
  // variant.
  FVarValue = Null();
  // Both lists rerun ItemsChanged; only a change of KeyItems rereads the field, because it alters
  // which item a stored key names.
  FItems->OnChange = [this](TObject*) { ItemsChanged(false); };
  FKeyItems->OnChange = [this](TObject*) { ItemsChanged(true); };
  // The edit made its button before this class was there: it is the combo box's visible one.
  delete FEditButton;
  // Called in this constructor, the virtual CreateEditButton resolves to this class's version, not
  // to an override in a subclass.
  FEditButton = CreateEditButton();
  // A change of the new button lays the buttons out again.
  FEditButton->OnInternalChange = [this](TObject*) { EditButtonsChanged(); };
}

TCustomDBComboBoxEh::~TCustomDBComboBoxEh() {
  // The handlers capture this, so they are removed before the members are destroyed, keeping any
  // late notification from calling into a control being torn down.
  FItems->OnChange = nullptr;
  FKeyItems->OnChange = nullptr;
  if (FPopupListbox) {
    FPopupListbox->OnMouseUp = nullptr;
    FPopupListbox->OnGetImageIndex = nullptr;
  }
}

TEditButtonEh* TCustomDBComboBoxEh::CreateEditButton() { return new TVisibleEditButtonEh(this); }

void TCustomDBComboBoxEh::ItemsChanged(bool KeyItemsChanged) {
  const bool wasKeyBased = FKeyBased;
  // Key mode is on exactly while KeyItems has entries. Example: Items 5 and KeyItems 3 give an
  // item count of 3, so Items 3 and 4 are never chosen.
  FKeyBased = FKeyItems->Count() > 0;
  FItemCount = FKeyBased ? std::min(FItems->Count(), FKeyItems->Count()) : FItems->Count();
  // Free text typed earlier names no key, so entering key mode clears it.
  if (FKeyBased && !wasKeyBased) TCustomDBEditEh::InternalSetText("");
  // The window's read-only state depends on the mode (see UpdateEditReadOnly).
  if (FKeyBased != wasKeyBased) UpdateEditReadOnly();
  if (!FKeyBased) {
    // In free mode the index is derived from the text, which the item change may have made match
    // or stop matching.
    FItemIndex = IndexOfText(Text());
    SelectInList();
  }
  ResetMaxLength();
  // Rereading the field maps its stored key onto the new key list.
  if (KeyItemsChanged) DataChanged();
}

int TCustomDBComboBoxEh::IndexOfText(const AnsiString& Text) const {
  const int i = FItems->IndexOf(Text);
  // A text found only beyond the item count counts as not found. -1 from IndexOf passes through
  // unchanged.
  return i < FItemCount ? i : -1;
}

void TCustomDBComboBoxEh::SelectInList() {
  // Only an open list is updated; DropDown copies FItemIndex into the list when it opens.
  if (FListVisible && FPopupListbox) FPopupListbox->SetItemIndex(FItemIndex);
}

void TCustomDBComboBoxEh::UserChanged() {
  // Both the data link and the edit are marked modified, so the field gets the change when the
  // edit writes.
  DataLink()->SetModified();
  SetModified(true);
}

void TCustomDBComboBoxEh::RequestItems() {
  // The handler is asked only while Items is empty; filling Items there runs ItemsChanged and so
  // updates the item count.
  if (FItems->Count() == 0 && OnGetItemsList) OnGetItemsList(this);
}

// ---- Value, text and index -------------------------------------------------------------------------------

void TCustomDBComboBoxEh::InternalSetItemIndex(int Index) {
  // The same index changes nothing, so the text is not rewritten or the list reselected.
  if (Index == FItemIndex) return;
  RequestItems();
  // Any index outside 0..item count-1 means no choice: the index becomes -1 and the value Null.
  if (Index < 0 || Index >= FItemCount) {
    FItemIndex = -1;
    FVarValue = Null();
  } else {
    FItemIndex = Index;
    // Only key mode takes the value from KeyItems; in free mode the value follows the text written
    // below.
    if (FKeyBased) FVarValue = Variant(FKeyItems->Get(Index));
  }
  UpdateImageIndex();
  SelectInList();
  // With a mask the "no choice" text is the mask's empty text, keeping its literal characters in
  // place.
  const AnsiString empty = IsMasked() ? Mask().EmptyEditText() : AnsiString();
  TCustomDBEditEh::InternalSetText(FItemIndex >= 0 ? FItems->Get(FItemIndex) : empty);
}

void TCustomDBComboBoxEh::InternalSetValue(const Variant& AValue) {
  // Free mode: the edit converts the value to text, and the index is then found from that text.
  if (!FKeyBased) {
    TCustomDBEditEh::InternalSetValue(AValue);
    FItemIndex = IndexOfText(Text());
    UpdateImageIndex();
    SelectInList();
    return;
  }
  // In key mode the value is kept as given even when no key matches; the text is then empty.
  FVarValue = AValue;
  int index = -1;
  // A key found beyond the items that are shown (KeyItems longer than Items) has no text.
  if (!VarIsNull(AValue) && !VarIsEmpty(AValue)) {
    // Keys are matched as strings, so a numeric value 3 finds the key "3".
    const int found = FKeyItems->IndexOf(VarToStrEh(AValue));
    index = found < FItemCount ? found : -1;
  }
  FItemIndex = index;
  // Calls the edit's version directly so this class's InternalSetText does not look the text up
  // again.
  TCustomDBEditEh::InternalSetText(index >= 0 ? FItems->Get(index) : AnsiString());
  UpdateImageIndex();
  SelectInList();
}

void TCustomDBComboBoxEh::InternalSetText(const AnsiString& AText) {
  if (!FKeyBased) {
    TCustomDBEditEh::InternalSetText(AText);
    FItemIndex = IndexOfText(Text());
    SelectInList();
    UpdateImageIndex();
    return;
  }
  // Key mode: a text is accepted only when it is one of the shown items; it then sets the index,
  // the key value and the item's text.
  const int index = IndexOfText(AText);
  if (index < 0) return;  // a text that is not an item changes nothing
  FItemIndex = index;
  UpdateImageIndex();
  SelectInList();
  FVarValue = Variant(FKeyItems->Get(index));
  TCustomDBEditEh::InternalSetText(FItems->Get(index));
}

Variant TCustomDBComboBoxEh::GetVariantValue() {
  // In key mode the value is the stored key, not the displayed text.
  return FKeyBased ? FVarValue : TCustomDBEditEh::GetVariantValue();
}

void TCustomDBComboBoxEh::SetItemIndex(int Value) {
  // Passes the index change as the write step and UpdateData as the field write, leaving the edit
  // state and failure handling to WriteFromCodeEh.
  WriteFromCodeEh(
      this, IsDataIndependent(), DataSource(), DataLink(), [&] { InternalSetItemIndex(Value); },
      [this] { UpdateData(); });
}

void TCustomDBComboBoxEh::Clear() {
  // Key mode clears through the value, since a text that is not an item would be ignored.
  if (FKeyBased)
    SetValue(Null());
  else
    SetText("");
}

void TCustomDBComboBoxEh::Change() {
  TCustomDBEditEh::Change();
  // Only free text is typed into the window; in key mode the text changes only through the index.
  if (!FKeyBased) {
    const int index = IndexOfText(Text());
    // The list and image are touched only when the typed text moves the index.
    if (index != FItemIndex) {
      FItemIndex = index;
      SelectInList();
      UpdateImageIndex();
    }
  }
}

// ---- Reading and writing the field
// -------------------------------------------------------------------------

void TCustomDBComboBoxEh::DataChanged() {
  // The edit's reading first (alignment, mask, MaxLength, its text), then the combo box's text.
  TCustomDBEditEh::DataChanged();
  // The base reading may have set MaxLength from the field, which limits the key, not the item
  // text shown in key mode.
  if (FKeyBased) ResetMaxLength();
  TField* f = Field();
  if (f) {
    // Free mode, unless the field is being edited in the focused control: the base already shows
    // the field's display text. Otherwise the field's text is read as a value, which in key mode
    // is the key to look up.
    if (!FKeyBased && !(EditFocused() && DataLink()->CanModify())) {
      // The edit already shows the field's display text.
      FItemIndex = IndexOfText(Text());
      UpdateImageIndex();
      SelectInList();
    } else {
      InternalSetValue(Variant(f->Text()));
    }
  } else if (IsDataIndependent()) {
    // Without a field but data-independent, the data link holds the value itself.
    if (FKeyBased)
      InternalSetValue(DataLink()->Value());
    else
      InternalSetText(VarToStrEh(DataLink()->Value()));
  } else {
    // No field and not data-independent: the control shows no choice.
    InternalSetValue(Null());
  }
  UpdateEditReadOnly();
  // The control now mirrors the data, so nothing is pending.
  SetModified(false);
}

void TCustomDBComboBoxEh::UpdateLinkData() {
  // Free data-independent text is stored as edited; otherwise the value's string is written, which
  // in key mode is the key.
  if (IsDataIndependent() && !FKeyBased)
    DataLink()->SetText(EditText());
  else
    DataLink()->SetText(VarToStrEh(Value()));
}

void TCustomDBComboBoxEh::UpdateData() {
  // The handler hears of a text that matches no item before the write; the write goes on
  // afterwards in either case.
  if (OnNotInList && FItemIndex == -1) {
    bool recheck = false;
    OnNotInList(this, Text(), recheck);
  }
  TCustomDBEditEh::UpdateData();
}

void TCustomDBComboBoxEh::ResetMaxLength() {
  if (FKeyBased) {
    // Key mode has no length limit: the text is an item's name, not the field's content.
    if (MaxLength() > 0) SetMaxLength(0);
    return;
  }
  TCustomDBEditEh::ResetMaxLength();
}

void TCustomDBComboBoxEh::UpdateEditReadOnly() {
  TCustomDBEditEh::UpdateEditReadOnly();
  // In key mode the text is never typed into the window: the control handles the keys.
  if (FKeyBased && !TCustomEdit::ReadOnly()) TCustomEdit::SetReadOnly(true);
}

TAlignment TCustomDBComboBoxEh::DefaultAlignment() const {
  // In key mode the shown text is an item name, so the edit's default alignment (which may follow
  // the field) is replaced by left alignment.
  return FKeyBased ? taLeftJustify : TCustomDBEditEh::DefaultAlignment();
}

// In key mode every character is passed on, because it feeds the search rather than the field.
bool TCustomDBComboBoxEh::IsValidChar(char Key) { return FKeyBased || TCustomDBEditEh::IsValidChar(Key); }

void TCustomDBComboBoxEh::UpdateImageIndex() {
  // The image index defaults to the item index, and the handler may change it before the edit uses
  // it.
  FItemImageIndex = FItemIndex;
  if (OnGetItemImageIndex) OnGetItemImageIndex(this, FItemIndex, FItemImageIndex);
  TCustomDBEditEh::UpdateImageIndex();
}

// ---- Incremental search -----------------------------------------------------------------------------------

bool TCustomDBComboBoxEh::LocateText(const AnsiString& Text, bool Partial) {
  // Nothing is located when the edit cannot be modified; false then means no change.
  if (!EditCanModify()) return false;
  const int before = FItemIndex;
  int found = -1;
  for (int i = 0; i < FItemCount; ++i) {
    const AnsiString item = FItems->Get(i);
    std::string_view part = item;
    // substr caps at the item's length, so an item shorter than Text is compared whole and matches
    // only if equal. Example: Text "ap" and item "Apple" compare "Ap" to "ap", which is equal with
    // case ignored.
    if (Partial) part = part.substr(0, Text.size());
    if (NlsCompareTextEh(part, Text) == 0) {
      found = i;
      break;
    }
  }
  if (found >= 0) {
    InternalSetItemIndex(found);
    // The typed part stays, the rest of the item is selected (backwards, from the end).
    const int size = static_cast<int>(this->Text().size());
    SetSelStart(size);
    SetSelLength(std::max(static_cast<int>(Text.size()) - size, -size));
  } else if (!FKeyBased) {
    FItemIndex = -1;
    SelectInList();
    UpdateImageIndex();
  }
  return FItemIndex != before;
}

bool TCustomDBComboBoxEh::ProcessSearchText(const AnsiString& S) {
  // Searching needs a field, or data held by the data link.
  if (!IsDataIndependent() && !Field()) return false;
  if (!EditCanModify()) return false;
  const int size = static_cast<int>(Text().size());
  // Backspace grows the backwards selection by one. Example: "Apple" with -3 becomes -4 ("pple").
  // When all 5 characters are selected forwards, as after SelectAll, the selection becomes just
  // the last character (-1).
  if (S == "\b") {
    // The completion grows by one character to the left.
    const int selected = SelLength();
    SetSelStart(size);
    SetSelLength(selected != size ? -std::min(std::abs(selected) + 1, size) : -std::min(1, size));
    return false;
  }
  // The prefix is the text before the caret plus the new input. Example: "Apple" with the caret at
  // 2 and "r" typed searches "Apr".
  const AnsiString prefix = Text().substr(0, static_cast<std::size_t>(SelStart())) + S;
  RequestItems();
  const bool changed = LocateText(prefix, true);
  // Only a change of index marks the field modified.
  if (changed) UserChanged();
  return changed;
}

bool TCustomDBComboBoxEh::StepItem(bool Up) {
  int index = FItemIndex;
  // Up from no choice goes to the last item; Up at the first item and Down at the last stay put,
  // and ChooseStep then returns false. With no items the index stays -1.
  if (Up) {
    if (index >= 1)
      --index;
    else if (index == -1)
      index = FItemCount - 1;
  } else if (index < FItemCount - 1) {
    ++index;
  }
  return ChooseStep(index);
}

bool TCustomDBComboBoxEh::StepToEnd(bool First) { return ChooseStep(First ? 0 : FItemCount - 1); }

bool TCustomDBComboBoxEh::ChooseStep(int Index) {
  // The same index or -1 means nothing to do, so no change is reported.
  if (Index == FItemIndex || Index < 0) return false;
  InternalSetItemIndex(Index);
  UserChanged();
  // The whole new text is selected, as after a choice.
  if (Focused()) SelectAll();
  return true;
}

// ---- Keys and the mouse
// -------------------------------------------------------------------------------------

void TCustomDBComboBoxEh::KeyDown(Word& Key, TShiftState Shift) {
  TCustomDBEditEh::KeyDown(Key, Shift);
  // The edit may already have consumed the key (Key == 0).
  if (Key == 0) return;
  // Up and Down step only while the list is closed (the open list takes them in WndProc) and, with
  // word wrap, only when all the text is selected, since otherwise they move the caret between
  // lines.
  if ((Key == VK_UP || Key == VK_DOWN) && !ReadOnly() && !FListVisible &&
      (!WordWrap() || SelLength() == static_cast<int>(Text().size())) && EditCanModify()) {
    StepItem(Key == VK_UP);
    Key = 0;
    return;
  }
  // In key mode the text is no place for a caret: Home and End choose the first and the last
  // item, as a drop-down list of the platform does.
  if ((Key == VK_HOME || Key == VK_END) && FKeyBased && !Shift.Contains(ssShift) && !Shift.Contains(ssAlt) &&
      !ReadOnly() && !FListVisible && EditCanModify()) {
    StepToEnd(Key == VK_HOME);
    Key = 0;
    return;
  }
  // Delete clears a key-mode choice to Null, except when a bound field is required.
  if (Key == VK_DELETE && FKeyBased && !ReadOnly() &&
      (IsDataIndependent() || !Field() || !Field()->Required()) && EditCanModify()) {
    InternalSetValue(Null());
    UserChanged();
    Key = 0;
  }
}

void TCustomDBComboBoxEh::KeyPress(char& Key) {
  // With the list open, Enter closes it taking the highlighted row and Escape closes it discarding
  // it; the key is then consumed.
  if (FListVisible && (Key == 13 || Key == 27)) {
    CloseUp(Key == 13);
    Key = 0;
    return;
  }
  TCustomDBEditEh::KeyPress(Key);
  if (Key == 0) return;
  // Backspace in key mode edits the search selection, not the read-only text.
  if (Key == 8 && FKeyBased && !ReadOnly()) {
    ProcessSearchText("\b");
    Key = 0;
    return;
  }
  // Read as unsigned so characters 128 and above count as printable.
  const auto u = static_cast<unsigned char>(Key);
  if (u >= 32) {
    if (FDropDownBox->AutoDrop() && !FListVisible) DropDown();
    if (FKeyBased && !ReadOnly()) {
      // Uses the edit's TypedChars when not empty, else this single key; the key is consumed so
      // the window receives nothing.
      ProcessSearchText(TypedChars().empty() ? AnsiString(1, Key) : TypedChars());
      Key = 0;
    }
  }
}

bool TCustomDBComboBoxEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  // The edit's handling comes first; otherwise an open list scrolls one row without changing the
  // choice, and a closed one steps to the next item when WheelMayStep allows.
  if (TCustomDBEditEh::DoMouseWheelDown(Shift, MousePos)) return true;
  if (FListVisible && FPopupListbox) {
    FPopupListbox->SetTopIndex(FPopupListbox->TopIndex() + 1);
    return true;
  }
  if (!WheelMayStep(Shift)) return false;
  StepItem(false);
  return true;
}

bool TCustomDBComboBoxEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  // Mirrors DoMouseWheelDown: an open list scrolls up one row, a closed one steps to the previous
  // item.
  if (TCustomDBEditEh::DoMouseWheelUp(Shift, MousePos)) return true;
  if (FListVisible && FPopupListbox) {
    FPopupListbox->SetTopIndex(FPopupListbox->TopIndex() - 1);
    return true;
  }
  if (!WheelMayStep(Shift)) return false;
  StepItem(true);
  return true;
}

bool TCustomDBComboBoxEh::KeyModeMouse(TMessage& Message) {
  // Only key mode at run time treats presses on the text as list toggles; in design mode the
  // designer gets the mouse.
  if (!FKeyBased || ComponentState().Contains(csDesigning)) return false;
  return DropDownListMouse(Message, FListVisible);
}

void TCustomDBComboBoxEh::ButtonControlMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  TCustomDBEditEh::ButtonControlMouseMove(Sender, Shift, X, Y);
  auto* control = dynamic_cast<TControl*>(Sender);
  if (!FListVisible || !FPopupListbox || !control || !Shift.Contains(ssLeft)) return;
  // Dragging from the button into the list selects in it, as a press there would.
  const TPoint p = FPopupListbox->ScreenToClient(control->ClientToScreen(Point(X, Y)));
  if (!PtInRect(FPopupListbox->ClientRect(), p)) return;
  // Capture is released from the button so the list receives the mouse from now on.
  SetCaptureControl(nullptr);
  FPopupListbox->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(p));
}

void TCustomDBComboBoxEh::WndProc(TMessage& Message) {
  // Key and focus routing applies only while the list is open.
  if (FListVisible && FPopupListbox) {
    switch (Message.Msg) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN: {
        const Word key = static_cast<Word>(Message.WParam);
        // A negative GetKeyState means the key is held down.
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        // Home and End go to the list with Ctrl, and in key mode without it too: there the
        // text takes no caret moves.
        const bool navigation = key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN ||
                                ((key == VK_HOME || key == VK_END) && (ctrl || FKeyBased));
        // A key that is some edit button's short cut keeps its button meaning; other navigation
        // keys go to the list and the edit never sees them.
        if (navigation && !FindButtonByShortCut(ShortCutFromMessage(Message))) {
          FPopupListbox->Perform(Message.Msg, Message.WParam, Message.LParam);
          return;
        }
        break;
      }
      case WM_KILLFOCUS:
        // Losing focus closes the list without taking its row; the message then continues to the
        // edit.
        CloseUp(false);
        break;
      case CM_CANCELMODE: {
        // Cancel mode coming from anything other than this control, the list or their children
        // closes the list.
        if (CancelModeFromOutside(LParamToPtr<TControl>(Message.LParam), FPopupListbox)) CloseUp(false);
        break;
      }
    }
  }
  // Mouse messages taken in key mode never reach the edit, so no caret is placed.
  if (KeyModeMouse(Message)) return;
  TCustomDBEditEh::WndProc(Message);
}

void TCustomDBComboBoxEh::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_WANTSPECIALKEY:
      // Claims Enter and Escape while the list is open, so the form does not use them for its
      // default or cancel buttons.
      if (ClaimDropDownKey(Message, FListVisible)) return;
      break;
    case WM_SETCURSOR:
      // Key mode shows the arrow cursor, as the text takes no caret.
      if (FKeyBased) {
        ::SetCursor(Screen->Cursors(crArrow));
        Message.Result = 1;
        return;
      }
      break;
    case WM_PASTE:
      // Key mode pastes by searching for the clipboard text; the paste never reaches the window.
      if (FKeyBased) {
        if (Clipboard()->HasFormat(CF_TEXT)) ProcessSearchText(Clipboard()->AsText());
        return;
      }
      break;
    case WM_CHAR: {
      // Free text: what is typed is completed from the items once the window has taken the
      // character.
      // A character typed before the completion of the one before it came makes that completion
      // stale: only the newest is carried out, on the text as all of them left it.
      const char c = static_cast<char>(Message.WParam & 0xFF);
      // The text before the character lets CompleteTypedText tell whether the window took it.
      FTextBeforeChar = Text();
      ++FCharsTyped;
      TCustomDBEditEh::Dispatch(Message);
      // Free mode only, skipping '.' and characters typed with Ctrl held. The count goes into
      // LParam so the posted completion can tell whether it is still the newest.
      if (!FKeyBased && c != '.' && GetKeyState(VK_CONTROL) >= 0 && HandleAllocated())
        PostMessage(Handle(), CM_COMPLETETEXTEH, static_cast<WPARAM>(static_cast<unsigned char>(c)),
                    static_cast<LPARAM>(FCharsTyped));
      return;
    }
    case CM_COMPLETETEXTEH:
      // Example: two characters typed quickly raise the count to 2; the completion posted with 1
      // is dropped and only the one with 2 runs.
      if (static_cast<unsigned>(Message.LParam) == FCharsTyped) CompleteTypedText(static_cast<char>(Message.WParam));
      return;
  }
  TCustomDBEditEh::Dispatch(Message);
}

void TCustomDBComboBoxEh::CompleteTypedText(char Typed) {
  // Completion is skipped in key mode and once focus has left.
  if (FKeyBased || !Focused()) return;
  if (Typed != 8 && Text() == FTextBeforeChar) return;  // the character was refused
  const int size = static_cast<int>(Text().size());
  // With the caret at the end and nothing selected, the whole text is the prefix:
  // ProcessSearchText("") completes it from the items.
  if (Typed != 8 && SelStart() == size && SelLength() == 0) {
    ProcessSearchText("");
    return;
  }
  // Otherwise (Backspace, or typing inside the text) only an item equal to the whole text is
  // chosen, and the selection runs back from the end to the caret saved before. Example: "Apple"
  // with the caret at 3 selects from 5 with length -2.
  const int s = SelStart();
  RequestItems();
  if (LocateText(Text(), false)) {
    SetSelStart(static_cast<int>(Text().size()));
    SetSelLength(s - static_cast<int>(Text().size()));
  }
}

// ---- The list
// -----------------------------------------------------------------------------------------------

TPopupListboxEh* TCustomDBComboBoxEh::PopupListbox() {
  if (!FPopupListbox) {
    // Uses PopupListboxClass when set, else a plain TPopupListboxEh.
    FPopupListbox = PopupListboxClass ? PopupListboxClass(this) : new TPopupListboxEh(this);
    FPopupListbox->SetVisible(false);
    FPopupListbox->SetCtl3D(true);
    FPopupListbox->SetParent(this);
    // A left release inside the list accepts its row, outside closes without taking it.
    FPopupListbox->OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
      if (Button == mbLeft) CloseUp(PtInRect(FPopupListbox->ClientRect(), Point(X, Y)));
    };
    // The list asks the same image handler the edit uses for its current item.
    FPopupListbox->OnGetImageIndex = [this](TObject*, int Index, int& ImageIndex) {
      if (OnGetItemImageIndex) OnGetItemImageIndex(this, Index, ImageIndex);
    };
  }
  return FPopupListbox;
}

void TCustomDBComboBoxEh::EditButtonClick(bool IsDownButton) {
  // The up-down button steps instead of dropping down; the lower half steps to the next item.
  if (EditButton()->Style() == ebsUpDownEh) {
    if (EditCanModify()) StepItem(!IsDownButton);
    return;
  }
  TCustomDBEditEh::EditButtonClick(IsDownButton);
}

void TCustomDBComboBoxEh::DropDown() {
  // An open list is not rebuilt.
  if (FListVisible) return;
  TCustomDBEditEh::DropDown();
  if (OnDropDown) OnDropDown(this);
  // Items are requested before they are copied, so a handler can fill them on first drop-down.
  RequestItems();
  TPopupListboxEh* list = PopupListbox();
  list->SetColor(Color());
  list->SetFont(Font());
  list->SetImages(Images());
  // Rows are at least 1 pixel high, and as tall as the images when UseImageHeight is on and they
  // are taller.
  int itemHeight = std::max(1, list->TextHeight());
  TCustomImageList* images = EditImage()->Images();
  if (images && EditImage()->UseImageHeight() && itemHeight <= images->Height())
    itemHeight = images->Height();
  list->SetItemHeight(itemHeight);
  list->Items()->Assign(FItems.get());
  list->SetItemIndex(FItemIndex);
  // Rows are clamped to 1..item count. Example: Rows 7 and 3 items show 3 rows; no items still
  // shows 1.
  const int rows = std::max(1, std::min(FDropDownBox->Rows(), FItemCount));
  list->SetRowCount(rows);
  int widest = 0;
  // The texts are measured only for automatic width, with the list's font on a 1x1 bitmap's
  // canvas.
  if (FDropDownBox->Width() == -1) {
    TBitmap measure(1, 1);
    measure.Canvas()->SetFont(list->Font());
    for (int i = 0; i < list->Items()->Count(); ++i)
      widest = std::max(widest, measure.Canvas()->TextWidth(list->Items()->Get(i)));
  }
  // When more items exist than rows, the frame includes a vertical scroll bar's width.
  const int frame = list->BorderHeight() + (FItemCount > rows ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  list->SetWidth(
      DropDownListWidthEh(FDropDownBox->Width(), Width(), widest, images ? images->Width() : 0, frame));
  const TPoint pos = DropDownWindowEh(this, list, FDropDownBox->Align(), itemHeight + list->BorderHeight());
  list->SizeGrip()->SetVisible(FDropDownBox->Sizable());
  ShowDropDownEh(list, pos);
  // The flag is cleared so CloseUp can tell whether the user resized the list during this showing.
  list->SetSizeGripResized(false);
  FListVisible = true;
  FDroppedDown = true;
}

void TCustomDBComboBoxEh::CloseUp(bool Accept) {
  // A closed list closes no further, so the events fire once per drop-down.
  if (!FListVisible) return;
  TPopupListboxEh* list = FPopupListbox;
  HideDropDownEh(list);
  // A size the user set with the grip becomes the rows and width of the next drop-down.
  if (list->SizeGripResized()) {
    FDropDownBox->SetRows(list->RowCount());
    FDropDownBox->SetWidth(list->Width());
  }
  FListVisible = false;
  TCustomDBEditEh::CloseUp(Accept);
  FDroppedDown = false;
  // The handler receives Accept by reference and may turn it off before the row is taken.
  if (OnClosingUp) OnClosingUp(this, Accept);
  // The row is taken only when the data link can enter edit state; the list's row may be -1, which
  // clears the choice.
  if (Accept && !ReadOnly() && DataLink()->Edit()) {
    const int before = FItemIndex;
    InternalSetItemIndex(list->ItemIndex());
    if (FItemIndex != before) UserChanged();
    if (Focused()) SelectAll();
  }
  if (OnCloseUp) OnCloseUp(this, Accept);
}

AnsiString TCustomDBComboBoxEh::GetDisplayText() {
  TField* f = Field();
  // When a grid paints a copy of the control for one of its rows, the field's key is mapped to its
  // item text here, since the control's own state shows a different record.
  if (ControlState().Contains(csPaintCopy) && f && FKeyItems->Count() > 0) {
    const int i = FKeyItems->IndexOf(f->Text());
    const int count = std::min(FItems->Count(), FKeyItems->Count());
    return i >= 0 && i < count ? FItems->Get(i) : AnsiString();
  }
  return TCustomDBEditEh::GetDisplayText();
}
