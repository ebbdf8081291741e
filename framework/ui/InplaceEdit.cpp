// The grid's in-place editor: a masked edit over the current cell that reports its text to the
// grid and hands it the keys that leave the cell.
#include <algorithm>

#include "framework/ui/Grids.h"
#include "framework/ui/WinApi.h"

// ---- TInplaceEdit
// --------------------------------------------------------------------------------------------

TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
  // FGrid stays null when the owner is not a TCustomGrid; every grid call below checks it.
  FGrid = dynamic_cast<TCustomGrid*>(AOwner);
  SetAutoSize(false);
  SetParentCtl3D(false);
  SetCtl3D(false);
  SetTabStop(false);
  SetBorderStyle(bsNone);
  SetVisible(false);
  SetAutoSelect(false);
}

TInplaceEdit::~TInplaceEdit() {
  // The grid's pointer is cleared only while it still names this editor.
  if (FGrid && FGrid->FInplaceEdit == this) FGrid->FInplaceEdit = nullptr;
}

void TInplaceEdit::CreateParams(TCreateParams& Params) {
  TCustomMaskEdit::CreateParams(Params);
  Params.Style &= ~static_cast<unsigned>(WS_BORDER);
  Params.ExStyle &= ~static_cast<unsigned>(WS_EX_CLIENTEDGE);
  // A wrapping editor is multiline with no horizontal autoscroll; the style only applies when the
  // window is created, which is why SetWordWrap recreates it.
  if (FWordWrap) Params.Style = (Params.Style | ES_MULTILINE) & ~static_cast<unsigned>(ES_AUTOHSCROLL);
}

void TInplaceEdit::SetWordWrap(bool value) {
  if (value == FWordWrap) return;
  FWordWrap = value;
  RecreateWnd();
}

void TInplaceEdit::UpdateContents() {
  if (!FGrid) return;
  // While FUpdating is nonzero, Change does not report text to the grid; the catch restores the
  // count before rethrowing.
  ++FUpdating;
  try {
    int col = FGrid->Col(), row = FGrid->Row();
    SetText("");
    SetEditMask(FGrid->GetEditMask(col, row));
    SetMaxLength(FGrid->GetEditLimit());
    SetText(FGrid->GetEditText(col, row));
  } catch (...) {
    --FUpdating;
    throw;
  }
  --FUpdating;
}

void TInplaceEdit::BoundsChanged() {
  if (!HandleAllocated()) return;
  // The text area keeps 2 pixels clear on each side; the max keeps its right edge at least at its
  // left, e.g. 2 for a 3-wide editor.
  TRect r = Rect(2, 0, std::max(2, Width() - 2), Height());
  Perform(EM_SETRECTNP, 0, PtrToLParam(&r));
}

void TInplaceEdit::UpdateLoc(const TRect& r) {
  bool moved = !(BoundsRect() == r);
  SetBounds(r.Left, r.Top, r.Width(), r.Height());
  if (moved) BoundsChanged();
}

void TInplaceEdit::Move(const TRect& r) {
  UpdateLoc(r);
  if (!Visible()) {
    Show();
    BoundsChanged();
  }
  // The editor takes the focus only when the grid had it.
  if (FGrid && FGrid->Focused() && CanFocus()) SetFocus();
  Invalidate();
}

void TInplaceEdit::HideEdit() {
  if (!Visible()) return;
  // The focus goes back to the grid before hiding, so it is not left on a hidden control.
  if (HandleAllocated() && Focused() && FGrid && FGrid->CanFocus()) FGrid->SetFocus();
  SetVisible(false);
}

void TInplaceEdit::Deselect() {
  int end = static_cast<int>(EditText().size());
  SetSelStart(end);
}

void TInplaceEdit::SendToGridKeyDown(Word& Key, TShiftState Shift) {
  if (FGrid) FGrid->KeyDown(Key, Shift);
  // Zeroing Key keeps the edit from also acting on a key the grid handled.
  Key = 0;
}

bool TInplaceEdit::EditCanModify() { return FGrid ? FGrid->CanEditModify() : true; }

void TInplaceEdit::KeyDown(Word& Key, TShiftState Shift) {
  bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift), alt = Shift.Contains(ssAlt);
  auto atStart = [&] { return SelLength() == 0 && SelStart() == 0; };
  auto atEnd = [&] { return SelLength() == 0 && SelStart() >= static_cast<int>(EditText().size()); };
  // In a wrapping editor Up and Down move between lines until the first or the last one.
  auto onFirstLine = [&] {
    // A caret with no newline before it counts as the first line, e.g. "ab\ncd" with the caret at
    // 1.
    return EditText().find('\n') == AnsiString::npos ||
           EditText().rfind('\n', SelStart()) == AnsiString::npos || SelStart() == 0;
  };
  auto onLastLine = [&] { return EditText().find('\n', SelStart()) == AnsiString::npos; };
  switch (Key) {
    case VK_UP:
      if (!FWordWrap || onFirstLine()) SendToGridKeyDown(Key, Shift);
      break;
    case VK_DOWN:
      if (!FWordWrap || onLastLine()) SendToGridKeyDown(Key, Shift);
      break;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_ESCAPE:
      SendToGridKeyDown(Key, Shift);
      break;
    case VK_INSERT:
      // Plain Insert goes to the grid; Shift+Insert pastes, so it is dropped when the grid forbids
      // edits.
      if (Shift.Empty())
        SendToGridKeyDown(Key, Shift);
      else if (shift && !ctrl && !EditCanModify())
        Key = 0;
      break;
    case VK_LEFT:
    case VK_HOME:
      // Ctrl always moves between cells; without Ctrl the grid gets the key only at the text's
      // edge and without Shift, so extending a selection stays in the editor.
      if (ctrl || (atStart() && !shift)) SendToGridKeyDown(Key, Shift);
      break;
    case VK_RIGHT:
    case VK_END:
      if (ctrl || (atEnd() && !shift)) SendToGridKeyDown(Key, Shift);
      break;
    case VK_BACK:
      if (!ReadOnly() && !EditCanModify()) Key = 0;
      break;
    case VK_DELETE:
      if (ctrl)
        SendToGridKeyDown(Key, Shift);
      else if (!ReadOnly() && !EditCanModify())
        Key = 0;
      break;
    case VK_F2:
      Deselect();
      Key = 0;
      break;
    case VK_TAB:
      if (!alt) SendToGridKeyDown(Key, Shift);
      break;
    default:
      // Ctrl+X and the paste keys would change the text, so they are dropped when the grid forbids
      // edits.
      if (((ctrl && !shift && Key == 'X') || PasteKeyOf(Key, Shift) != TPasteKey::None) && !EditCanModify()) Key = 0;
      break;
  }
  // Only keys not consumed above reach the mask edit.
  if (Key != 0) TCustomMaskEdit::KeyDown(Key, Shift);
}

void TInplaceEdit::KeyPress(char& Key) {
  switch (Key) {
    case '\t':
      // Tab and Escape were already handled in KeyDown, so their characters are swallowed; Enter
      // goes to the grid's KeyPress.
      Key = 0;
      return;
    case '\r':
    case '\n':
      if (FGrid) FGrid->KeyPress(Key);
      Key = 0;
      return;
    case 27:
      Key = 0;
      return;
  }
  auto u = static_cast<unsigned char>(Key);
  // Printable characters and backspace must pass the grid's CanEditAcceptKey, with a beep on
  // refusal; an unmasked editable text also needs the grid's permission to change.
  if (u >= 32 || Key == 8) {
    if (FGrid && !FGrid->CanEditAcceptKey(Key)) {
      Key = 0;
      MessageBeep(0);
      return;
    }
    if (!IsMasked() && !ReadOnly() && !EditCanModify()) {
      Key = 0;
      return;
    }
  }
  TCustomMaskEdit::KeyPress(Key);
}

void TInplaceEdit::KeyUp(Word& Key, TShiftState Shift) {
  // Tab and Escape releases go to the grid to match the key-downs it received.
  if (FGrid && (Key == VK_TAB || Key == VK_ESCAPE)) {
    FGrid->KeyUp(Key, Shift);
    return;
  }
  TCustomMaskEdit::KeyUp(Key, Shift);
}

void TInplaceEdit::DblClick() {
  if (FGrid) FGrid->DblClick();
}

void TInplaceEdit::Change() {
  TCustomMaskEdit::Change();
  // Only edits made outside UpdateContents, and only by the grid's current editor, are reported to
  // the grid.
  if (!Updating() && FGrid && FGrid->FInplaceEdit == this) FGrid->UpdateText();
}

void TInplaceEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE: {
      TCustomMaskEdit::Dispatch(Message);
      Message.Result |= DLGC_WANTARROWS;
      // Arrows are always kept for the editor; Tab is kept only when the grid has goTabs.
      if (FGrid && FGrid->Options().Contains(goTabs)) Message.Result |= DLGC_WANTTAB;
      return;
    }
    case CM_WANTSPECIALKEY: {
      // Enter and Escape end or cancel the cell's edit before the form's buttons see them.
      Word key = LoWord(Message.WParam);
      Message.Result = key == VK_RETURN || key == VK_ESCAPE ? 1 : 0;
      return;
    }
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
      // Paste, cut and clear are swallowed when the grid forbids edits.
      if (!ReadOnly() && !EditCanModify()) return;
      break;
    case WM_KILLFOCUS:
      TCustomMaskEdit::Dispatch(Message);
      // The grid left editor mode while the focus was still here (its exit): hide now.
      if (FGrid && !FGrid->FEditorMode && Visible() && !FComponentState.Contains(csDestroying)) {
        FGrid->FEditCell = {-1, -1};
        SetVisible(false);
        FGrid->InvalidateCell(FGrid->Col(), FGrid->Row());
      }
      return;
    case WM_SIZE:
      TCustomMaskEdit::Dispatch(Message);
      // A resize or a new handle needs the text area set again for the current size.
      BoundsChanged();
      return;
    case WM_CREATE:
      TCustomMaskEdit::Dispatch(Message);
      BoundsChanged();
      return;
  }
  TCustomMaskEdit::Dispatch(Message);
}
