// The data-aware edit's surroundings: the row of edit buttons at its right edge, their presses,
// clicks, menus and short cuts, the flat border, the recently-used drop-down and the tool tip.
#include <algorithm>

#include "controls/DBEditEh.h"
#include "controls/PlatformEh.h"
#include "framework/base/Services.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"

// ---- Geometry --------------------------------------------------------------------------------------------

int TCustomDBEditEh::FrameWidth() const { return BorderStyle() == bsSingle ? 2 : 0; }

// Client area minus the border (2 pixels for a single border), and one pixel more when the single
// border is not 3D. Example: a 100x21 client with a 3D single border gives (2, 2, 98, 19).
TRect TCustomDBEditEh::ButtonsRect() {
  TRect r = ClientRect();
  const int frame = FrameWidth();
  InflateRect(r, -frame, -frame);
  if (BorderStyle() == bsSingle && !Ctl3D()) InflateRect(r, -1, -1);
  return r;
}

// Entry 0 is the main button; entries from 1 map to FEditButtons[Index - 1], and indices past the
// end give null.
TEditButtonEh* TCustomDBEditEh::ButtonOfEntry(int Index) const {
  if (Index == 0) return FEditButton;
  return Index - 1 < FEditButtons->Count() ? FEditButtons->Items(Index - 1) : nullptr;
}

// ---- Layout -----------------------------------------------------------------------------------------------

void TCustomDBEditEh::LayoutEditButtonControls() {
  // One control and separator pair for each extra button plus the main one: missing pairs are
  // created and surplus ones deleted, so entries match buttons by index.
  const int n = FEditButtons->Count() + 1;
  while (ButtonControlCount() < n) {
    TButtonControlEntryEh entry;
    entry.Control = CreateEditButtonControl();
    entry.Separator = new TShape(this);
    entry.Separator->SetParent(this);
    entry.Separator->SetWidth(0);
    FButtonControls.push_back(entry);
  }
  while (ButtonControlCount() > n) {
    delete FButtonControls.back().Control;
    delete FButtonControls.back().Separator;
    FButtonControls.pop_back();
  }
  std::vector<TEditButtonSpecEh> specs;
  for (int i = 0; i < n; ++i) {
    TEditButtonEh* b = ButtonOfEntry(i);
    specs.push_back({b->Visible(), b->Width()});
  }
  const TRect area = ButtonsRect();
  const TEditButtonsLayoutEh layout =
      LayoutEditButtonsEh(specs, FFlat, area, FFlat ? FlatButtonWidth() : GetSystemMetrics(SM_CXVSCROLL));
  for (int i = 0; i < n; ++i) {
    TEditButtonEh* b = ButtonOfEntry(i);
    TEditButtonControlEh* c = FButtonControls[i].Control;
    TShape* sep = FButtonControls[i].Separator;
    c->SetVisible(b->Visible());
    c->SetStyle(b->Style());
    c->SetGlyph(b->Glyph());
    c->SetNumGlyphs(b->NumGlyphs());
    c->SetHint(b->Hint());
    c->SetFlat(FFlat);
    // The tag is the entry index, which the press and click handlers use to find the button.
    c->SetTag(i);
    c->OnClick = [this](TObject* Sender) { ButtonControlClick(Sender); };
    c->OnMouseMove = [this](TObject* Sender, TShiftState Shift, int X, int Y) {
      ButtonControlMouseMove(Sender, Shift, X, Y);
    };
    c->OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
      ButtonControlMouseUp(Sender, Button, Shift, X, Y);
    };
    c->OnDown = [this](TObject* Sender, bool TopButton, bool& AutoRepeat) {
      // Each press starts unhandled; the handled result is not reported further here.
      bool handled = false;
      ButtonControlDown(Sender, TopButton, AutoRepeat, handled);
    };
    c->SetBoundsRect(layout.Controls[i]);
    // Separators show only between visible buttons of a flat edit.
    sep->SetVisible(FFlat && b->Visible());
    sep->SetBoundsRect(layout.Separators[i]);
  }
  // The laid-out size is kept for the edit rectangle and the mouse tests.
  FButtonWidth = layout.ButtonsWidth;
  FButtonHeight = layout.ButtonHeight;
}

void TCustomDBEditEh::UpdateEditButtonControls() {
  // Buttons work only while the data link is ready; separators take the button face when the
  // border is active and blend into the edit's colour otherwise.
  const bool ready = DataLinkReady();
  for (auto& entry : FButtonControls) {
    entry.Control->SetEnabled(ready);
    entry.Control->SetActive(FBorderActive);
    entry.Separator->Pen()->SetColor(FBorderActive ? clBtnFace : Color());
    entry.Separator->Brush()->SetColor(FBorderActive ? clBtnFace : Color());
  }
}

void TCustomDBEditEh::EditButtonsChanged() {
  // Layout needs a window, so changes before the handle exists are not laid out.
  if (!HandleAllocated()) return;
  LayoutEditButtonControls();
  UpdateEditButtonControls();
  UpdateEditRect();
  Invalidate();
}

TEditButtonEh* TCustomDBEditEh::FindButtonByShortCut(TShortCut ShortCut) {
  // Short cut 0 means none. The main button is tried first, so on duplicate short cuts it wins,
  // then the first extra button.
  if (ShortCut == 0) return nullptr;
  if (FEditButton->ShortCut() == ShortCut) return FEditButton;
  for (int i = 0; i < FEditButtons->Count(); ++i)
    if (FEditButtons->Items(i)->ShortCut() == ShortCut) return FEditButtons->Items(i);
  return nullptr;
}

// ---- Flat border
// --------------------------------------------------------------------------------------------

bool TCustomDBEditEh::FlatBorderDrawn() const { return FFlat && BorderStyle() == bsSingle && Ctl3D(); }

void TCustomDBEditEh::DrawFlatBorder(HDC DC, bool Active) {
  // Drawn only for a flat, single, 3D border with a window and a device context.
  if (!FlatBorderDrawn() || !HandleAllocated() || !DC) return;
  TRect r = Rect(0, 0, Width(), Height());
  // The outer ring is a sunken edge when active and the button face otherwise; the inner ring is
  // always the button face.
  if (Active) {
    DrawEdge(DC, r, BDR_SUNKENOUTER, BF_RECT);
  } else {
    FrameRect(DC, r, GetSysColorBrush(COLOR_BTNFACE));
  }
  InflateRect(r, -1, -1);
  FrameRect(DC, r, GetSysColorBrush(COLOR_BTNFACE));
}

// ---- Drop-downs: base behaviour ---------------------------------------------------------------------------

void TCustomDBEditEh::EditButtonClick(bool) {
  // Drops down only when the main button is not an up-down and nothing is down yet; the flag keeps
  // the click ending this press from closing it again.
  if (FEditButton->Style() != ebsUpDownEh && !FDroppedDown) {
    DropDown();
    FJustDroppedDown = true;
    // An edit with nothing to drop down (its button handled by OnButtonClick) would keep the
    // button held: nothing will close it.
    if (!FDroppedDown && ButtonControlCount() > 0) ButtonControl(0)->SetAlwaysDown(false);
  }
}

void TCustomDBEditEh::DropDown() {
  // The main button stays pressed while a list is down, and an open recently-used list is closed
  // so only one drop-down shows.
  if (ButtonControlCount() > 0) ButtonControl(0)->SetAlwaysDown(true);
  if (FMRUList->DroppedDown()) MRUCloseUp(FMRUList.get(), false);
}

void TCustomDBEditEh::CloseUp(bool) {
  if (ButtonControlCount() > 0) ButtonControl(0)->SetAlwaysDown(false);
}

bool TCustomDBEditEh::DropDownListMouse(TMessage& Message, bool ListShown) {
  // Only mouse button messages from left button down to middle double click are considered.
  if (Message.Msg < WM_LBUTTONDOWN || Message.Msg > WM_MBUTTONDBLCLK) return false;
  const TPoint p = SmallPointToPoint(Message.LParam);
  const TRect area = ButtonsRect();
  // Presses over the buttons' strip are left to the buttons.
  if (p.X >= area.Right - ButtonsWidth() && p.X < ClientWidth()) return false;  // the buttons'
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
      if (!DataLinkReady()) break;
      if (!ListShown) {
        // Focus comes first, then the list opens; the flag keeps the release of this press from
        // closing it, while a later press closes it.
        if (CanFocus() && !Focused()) SetFocus();
        FJustDroppedDown = true;
        DropDown();
      } else if (!FJustDroppedDown) {
        CloseUp(false);
      }
      break;
    case WM_LBUTTONUP:
      FJustDroppedDown = false;
      break;
    // A right button release on the text opens the context menu at that screen point.
    case WM_RBUTTONUP: {
      const TPoint screen = ClientToScreen(p);
      Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(WindowHandle()), MakeLParam(screen.X, screen.Y));
      break;
    }
    default:
      break;
  }
  // Every button message on the text is taken, so the edit never moves its caret from the mouse.
  return true;
}

bool TCustomDBEditEh::ClaimDropDownKey(TMessage& Message, bool ListShown) {
  const Word key = LoWord(Message.WParam);
  // Enter and Escape are claimed only while the list is shown; a result of 1 tells the form the
  // control wants the key.
  if (!((key == VK_RETURN || key == VK_ESCAPE) && ListShown)) return false;
  Message.Result = 1;
  return true;
}

bool TCustomDBEditEh::WheelMayStep(TShiftState Shift) {
  // The wheel steps only without Shift, Ctrl or Alt, when not read-only, and when the data link
  // can enter edit state.
  return !(Shift.Contains(ssShift) || Shift.Contains(ssCtrl) || Shift.Contains(ssAlt) || ReadOnly() ||
           !DataLink()->Edit());
}

bool TCustomDBEditEh::CancelModeFromOutside(TControl* Sender, TControl* DropDown) const {
  // A null sender counts as outside; the edit, the drop-down and children of either count as
  // inside.
  if (Sender == this || Sender == DropDown) return false;
  return !Sender || (Sender->Parent() != this && Sender->Parent() != DropDown);
}

// ---- Presses and clicks
// ------------------------------------------------------------------------------------

void PopupButtonMenuEh(TWinControl* Edit, TControl* Control, TPopupMenu* Menu) {
  // The menu appears under the button, at its right edge for right-aligned menus and its left edge
  // otherwise.
  const TPoint p =
      Control->ClientToScreen(Point(Menu->Alignment() == paRight ? Control->Width() : 0, Control->Height()));
  Menu->Popup(p.X, p.Y);
  // A press on this button that closed the menu is in the queue before this message: it finds
  // the message and is swallowed (ButtonMenuClosingPressEh).
  if (Edit->HandleAllocated())
    PostMessage(Edit->Handle(), WM_BUTTONMENUCLOSEDEH, static_cast<WPARAM>(Control->Tag()), 0);
  // The button was pressed when the menu came up: it goes up again, without a click.
  Control->Perform(WM_LBUTTONUP, 0, MakeLParam(-1, -1));
}

bool ButtonMenuClosingPressEh(TWinControl* Edit, int Index) {
  if (!Edit->HandleAllocated()) return false;
  TMsg msg;
  // Only a marker for this button is taken out of the queue; one for another button stays.
  if (!PeekMessage(msg, Edit->Handle(), WM_BUTTONMENUCLOSEDEH, WM_BUTTONMENUCLOSEDEH, PM_NOREMOVE) ||
      msg.wParam != static_cast<WPARAM>(Index))
    return false;
  PeekMessage(msg, Edit->Handle(), WM_BUTTONMENUCLOSEDEH, WM_BUTTONMENUCLOSEDEH, PM_REMOVE);
  return true;
}

TEditButtonControlEh* BeginButtonPressEh(TWinControl* Edit, TObject* Sender, bool& Handled) {
  auto* control = dynamic_cast<TEditButtonControlEh*>(Sender);
  // Any press on a button focuses the edit first.
  if (Edit->CanFocus() && !Edit->Focused()) Edit->SetFocus();
  Handled = false;
  if (!control) return nullptr;
  // A press that only closed this button's menu gives null, so it opens nothing.
  return ButtonMenuClosingPressEh(Edit, control->Tag()) ? nullptr : control;
}

void TCustomDBEditEh::DropDownButtonMenu(TEditButtonEh* Button, TEditButtonControlEh* Control) {
  TPopupMenu* menu = Button->DropdownMenu();
  menu->SetPopupComponent(this);
  PopupButtonMenuEh(this, Control, menu);
}

void TCustomDBEditEh::ButtonControlDown(TObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled) {
  TEditButtonControlEh* control = BeginButtonPressEh(this, Sender, Handled);
  if (!control) return;
  const int index = control->Tag();
  TEditButtonEh* button = ButtonOfEntry(index);
  if (!button) return;
  // The main button runs OnButtonDown first; unless handled it opens its menu or drops down, the
  // lower half of an up-down counting as down.
  if (index == 0) {
    if (OnButtonDown) OnButtonDown(this, TopButton, AutoRepeat, Handled);
    if (Handled) return;
    if (!button->DropdownMenu())
      EditButtonClick(!TopButton);
    else
      DropDownButtonMenu(button, control);
    return;
  }
  // Extra buttons run their own OnDown, then open their menu unless it was handled.
  if (button->OnDown) button->OnDown(Sender, TopButton, AutoRepeat, Handled);
  if (!Handled && button->DropdownMenu()) DropDownButtonMenu(button, control);
}

void TCustomDBEditEh::ButtonControlClick(TObject* Sender) {
  auto* control = dynamic_cast<TEditButtonControlEh*>(Sender);
  if (!control) return;
  const int index = control->Tag();
  bool handled = false;
  if (index == 0) {
    if (OnButtonClick) OnButtonClick(this, handled);
  } else if (TEditButtonEh* button = ButtonOfEntry(index); button && button->OnClick) {
    button->OnClick(Sender, handled);
  }
  // The click ending the press that opened the list keeps it open; a later click on the main
  // button closes it.
  if (!handled && index == 0 && FDroppedDown && !FJustDroppedDown) CloseUp(false);
  FJustDroppedDown = false;
}

void TCustomDBEditEh::ButtonControlMouseMove(TObject*, TShiftState, int, int) {}

void TCustomDBEditEh::ButtonControlMouseUp(TObject* Sender, TMouseButton, TShiftState, int X, int Y) {
  auto* control = dynamic_cast<TControl*>(Sender);
  // A release outside the button is no click, so the just-dropped flag is cleared here.
  if (control && !PtInRect(control->ClientRect(), Point(X, Y))) FJustDroppedDown = false;
}

// ---- Recently-used list
// ------------------------------------------------------------------------------------

void TCustomDBEditEh::FilterMRUItem(const AnsiString& Item, bool& Accept) {
  const AnsiString text = Text();
  const std::string_view head = std::string_view(Item).substr(0, text.size());
  // Items shorter than the text are rejected. Example: text "abc" and item "ab" give a head of
  // size 2, not 3.
  Accept = head.size() == text.size() &&
           (FMRUList->CaseSensitive() ? NlsCompareStrEh(head, text) : NlsCompareTextEh(head, text)) == 0;
  // The handler may overrule the prefix test.
  if (FMRUList->OnFilterItem) FMRUList->OnFilterItem(FMRUList.get(), Accept);
}

void TCustomDBEditEh::MRUListboxResized() {
  // The user's resize becomes the list's rows and width, kept for later showings.
  if (!FMRUList->DroppedDown() || !FMRUListbox) return;
  FMRUList->SetRows(FMRUListbox->RowCount());
  FMRUList->SetWidth(FMRUListbox->Width());
}

void TCustomDBEditEh::UpdateMRUDropDown() {
  const AnsiString empty = IsMasked() ? Mask().EmptyEditText() : AnsiString();
  const AnsiString text = EditText();
  // The list closes when the text is empty, meaning the mask's empty text for a masked edit.
  if (FMRUList->DroppedDown() && text == empty) {
    MRUCloseUp(FMRUList.get(), false);
    return;
  }
  // It opens only for an active list while showing, focused, with text, and with no other
  // drop-down open.
  if (FMRUList->Active() && Showing() && !FDroppedDown && text != empty && Focused())
    FMRUList->SetDropDown(true);
}

void TCustomDBEditEh::MRUDropDown() {
  if (!FMRUListbox) FMRUListbox = CreateMRUListbox();
  TMRUListboxEh* list = FMRUListbox;
  TStrings* items = FMRUList->Items();
  TStrings* shown = list->Items();
  // Updates are batched while the shown items are rebuilt from the whole list.
  shown->BeginUpdate();
  shown->Clear();
  bool complete = true;
  for (int i = 0; i < items->Count(); ++i) {
    // Typing goes on meanwhile: a key waiting cuts a long filtering short.
    if (i % 100 == 0 && FMRUList->CancelOnKey && KeyPressWaiting()) {
      complete = false;
      break;
    }
    bool accept = false;
    const AnsiString item = items->Get(i);
    FilterMRUItem(item, accept);
    if (accept) shown->Add(item);
  }
  shown->EndUpdate();
  (void)complete;
  // With no matching item the list closes instead of showing empty.
  if (shown->Count() == 0) {
    MRUCloseUp(FMRUList.get(), false);
    return;
  }
  const int rows = std::min(shown->Count(), FMRUList->Rows());
  TRect textRect;
  // The list is placed under the edit's text rectangle, so it lines up with the text rather than
  // the border.
  Perform(EM_GETRECT, 0, PtrToLParam(&textRect));
  const TPoint origin = ClientToScreen(Point(textRect.Left, 0));
  const TRect owner = Bounds(origin.X, origin.Y, textRect.Width(), Height());
  // Look, row and width are reset only on the first showing; later refiltering keeps a size the
  // user set.
  if (!FMRUList->DroppedDown()) {
    list->SetColor(Color());
    list->SetFont(Font());
    list->SetItemHeight(std::max(1, list->TextHeight()));
    list->SetItemIndex(-1);
    list->SetWidth(textRect.Width());
  }
  list->SetRowCount(rows);
  const TPoint pos = CalcDropDownBoundsEh(owner, list, daLeft, list->ItemHeight() + list->BorderHeight());
  ShowDropDownEh(list, pos);
  if (!FMRUList->DroppedDown()) {
    list->SizeGrip()->OnParentResized = [this](TObject*) { MRUListboxResized(); };
    list->SizeGrip()->SetVisible(true);
    FMRUList->SetDroppedDown(true);
  }
  list->UpdateScrollBar();
}

void TCustomDBEditEh::MRUCloseUp(TObject*, bool Accept) {
  if (!FMRUList->DroppedDown()) return;
  TMRUListboxEh* list = FMRUListbox;
  // Marked closed before hiding, so a second close does nothing.
  FMRUList->SetDroppedDown(false);
  if (!list) return;
  HideDropDownEh(list);
  // The chosen text is written only when the edit is writable, the data link can edit and a row is
  // highlighted.
  if (Accept && !FReadOnly && FDataLink->Edit() && list->ItemIndex() >= 0) {
    InternalSetText(list->Items()->Get(list->ItemIndex()));
    // Taken like typing: the field gets the text when the edit writes.
    FDataLink->SetModified();
    SetModified(true);
    if (Focused()) SelectAll();
  }
}

bool TCustomDBEditEh::MRUListWndProc(TMessage& Message) {
  // The character produced by the Enter or Escape that closed the list is swallowed once. Example:
  // Enter closes it and stores '\r', and the following WM_CHAR '\r' is dropped.
  if (Message.Msg == WM_CHAR && FMRUClosingChar) {
    const bool same = static_cast<char>(Message.WParam & 0xFF) == FMRUClosingChar;
    FMRUClosingChar = 0;
    if (same) return true;
  }
  if (!FMRUList->DroppedDown() || !FMRUListbox) return false;
  TMRUListboxEh* list = FMRUListbox;
  switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR: {
      const Word key = static_cast<Word>(Message.WParam);
      const bool ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
      if (Message.Msg != WM_CHAR) {
        if (key == VK_RETURN || key == VK_ESCAPE) {
          FMRUClosingChar = key == VK_RETURN ? '\r' : '\x1b';
          MRUCloseUp(list, key == VK_RETURN);
          return true;
        }
        // Paging and arrow keys without Alt, and Home or End with Ctrl, go to the list instead of
        // the edit.
        if (((key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN) && !alt) ||
            ((key == VK_HOME || key == VK_END) && ctrl)) {
          list->Perform(Message.Msg, Message.WParam, Message.LParam);
          return true;
        }
      }
      return false;
    }
    case WM_MOUSEWHEEL:
    case CM_MOUSEWHEEL:
      // The wheel always scrolls the open list, reporting the message as handled.
      list->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
      Message.Result = 1;
      return true;
    case WM_KILLFOCUS:
      // Losing focus closes the list without taking a row; false lets the edit still handle the
      // message.
      MRUCloseUp(list, false);
      return false;
    case CM_CANCELMODE: {
      auto* sender = LParamToPtr<TControl>(Message.LParam);
      // Cancel mode from anything but the edit, the list or the list's children closes it.
      if (sender != this && sender != list && !(sender && sender->Parent() == list)) MRUCloseUp(list, false);
      return false;
    }
  }
  return false;
}

// ---- Tool tips
// ----------------------------------------------------------------------------------------------

TRect TToolTipsWindow::CalcHintRect(int MaxWidth, const AnsiString& Hint, void* Data) {
  // Data carries the edit's font from HintShow, so the tip is measured and drawn in it.
  if (Data) Font()->Assign(static_cast<TFont*>(Data));
  return THintWindow::CalcHintRect(MaxWidth, Hint, Data);
}

void TCustomDBEditEh::HintShow(THintInfo& Info) {
  // Tool tips are shown only when enabled.
  if (!FTooltips) return;
  const TRect area = GetEditRect();
  const AnsiString text = Text();
  HDC dc = GetDC(nullptr);
  SelectObject(dc, Font()->Handle());
  TRect r = Rect(0, 0, std::max(1, area.Width()), 0);
  // The text is measured at the edit's width, wrapping as the edit does when word wrap is on.
  unsigned flags = DT_CALCRECT | DT_NOPREFIX;
  if (FWordWrap) flags |= DT_WORDBREAK;
  DrawText(dc, text, r, flags);
  ReleaseDC(nullptr, dc);
  // Two pixels are kept as margin. A text that does not fit becomes the tip, shown under the
  // control in its own font.
  const bool fits = r.Width() <= area.Width() - 2 && r.Height() <= area.Height();
  if (!fits) {
    Info.HintStr = text;
    Info.HintPos = ClientToScreen(Point(0, Height()));
    Info.HintData = Font();
    Info.HintWindowClass = [](TComponent* owner) -> THintWindow* { return new TToolTipsWindow(owner); };
  } else if (!FShowHint) {
    Info.HintStr.clear();
  }
}
