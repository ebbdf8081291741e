/*
 * Keeps the widget's text in the mask's edit form and converts at the edges: GetText turns the
 * shown text into Text with FMask.TextOf, and SetTextImpl turns Text back with EditTextOf. Keys,
 * cut, paste and clear are run on a copy of the edit text through the mask engine (InputChar,
 * Backspace, DeleteChar, ClearRange). ApplyEdit then writes the result to whichever widget backs
 * the edit. FOldEditText, recorded by SetEditText and DoEnter, is what Reset puts back.
 */
#include "framework/ui/Mask.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "framework/ui/Clipbrd.h"
#include "framework/ui/UiSetQt.h"
#include "framework/ui/WinApi.h"

using namespace uiset;

TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

AnsiString TCustomMaskEdit::EditText() const { return TCustomEdit::GetText(); }

AnsiString TCustomMaskEdit::GetText() const {
  AnsiString shown = TCustomEdit::GetText();
  return IsMasked() ? FMask.TextOf(shown) : shown;
}

void TCustomMaskEdit::SetTextImpl(const AnsiString& value) {
  if (IsMasked())
    SetEditText(FMask.EditTextOf(value));
  else
    SetEditText(value);
}

// Characters are checked position by position against the mask. Value characters beyond the mask's
// length are dropped, and a short value leaves the remaining positions blank, as EmptyEditText has
// them.
void TCustomMaskEdit::SetEditText(const AnsiString& value) {
  AnsiString shown = value;
  if (IsMasked()) {
    // Whatever is given, the edit text keeps the mask's shape: literals in place, the length
    // of the mask, and only characters the positions take.
    AnsiString fixed = FMask.EmptyEditText();
    for (int i = 0; i < FMask.Length() && i < static_cast<int>(value.size()); ++i) {
      char v;
      // The stored character is the one Accepts hands back in v, not the given one. A blank in the
      // value keeps the position empty.
      if (!FMask.IsLiteral(i) && value[i] != FMask.Blank() && FMask.Accepts(i, value[i], &v)) fixed[i] = v;
    }
    shown = fixed;
  }
  // Recorded so that Reset returns to exactly this text.
  FOldEditText = shown;
  FHasOld = true;
  TCustomEdit::SetTextImpl(shown);
}

void TCustomMaskEdit::SetEditMask(const AnsiString& value) {
  if (value == FMask.Mask()) return;
  // Text is read while the old mask is still set, so literals are removed by the old mask and then
  // laid out by the new one.
  AnsiString text = Text();
  FMask = TEditMask(value);
  SetTextImpl(text);
}

void TCustomMaskEdit::ApplyEdit(const AnsiString& editText, int caret, int selLength) {
  if (auto* e = WidgetOf<QLineEdit>(this)) {
    // The text is set only when it differs. Modified and the caret are set either way.
    if (A(e->text()) != editText) e->setText(Q(editText));
    e->setModified(true);
    e->setCursorPosition(caret);
    if (selLength) e->setSelection(caret, selLength);
  } else if (auto* m = WidgetOf<QPlainTextEdit>(this)) {
    // A mask's text has no line breaks: positions are the same in the widget.
    if (A(m->toPlainText()) != editText) m->setPlainText(Q(editText));
    m->document()->setModified(true);
    QTextCursor c = m->textCursor();
    // The caret is clamped to the text length before it is handed to the cursor.
    c.setPosition(std::min(caret, static_cast<int>(editText.size())));
    m->setTextCursor(c);
  } else {
    // With no widget, the text is stored and Change is raised directly.
    FText = editText;
    SetModified(true);
    Change();
  }
}

void TCustomMaskEdit::CutMasked() {
  if (ReadOnly() || SelLength() == 0) return;
  // Copying happens before EditCanModify is asked, so a refused change still fills the clipboard.
  CopyToClipboard();
  if (!EditCanModify()) return;
  AnsiString text = EditText();
  int start = SelStart(), len = SelLength();
  // ClearRange blanks the selected positions without moving the rest; the caret lands at the start
  // of the cleared range.
  FMask.ClearRange(text, start, len);
  ApplyEdit(text, start, 0);
}

void TCustomMaskEdit::PasteMasked() {
  if (ReadOnly()) return;
  AnsiString paste = Clipboard()->AsText();
  if (paste.empty() || !EditCanModify()) return;
  AnsiString text = EditText();
  int caret = SelStart(), sel = SelLength();
  // Into an edit where nothing is typed yet the paste goes from its first position, wherever the
  // caret was put (a middle-button paste lands where the pointer is), as typing after a click does.
  if (text == FMask.EmptyEditText()) {
    caret = FMask.NextEditable(0);
    sel = 0;
  }
  for (char c : paste) {
    // Only the first line of the clipboard is pasted. InputChar's result is not checked, so a
    // refused character is passed over and the loop goes on with the next one.
    if (c == '\r' || c == '\n') break;
    FMask.InputChar(text, caret, sel, c);
  }
  ApplyEdit(text, caret, 0);
}

void TCustomMaskEdit::KeyDown(Word& Key, TShiftState Shift) {
  if (!IsMasked()) {
    TCustomEdit::KeyDown(Key, Shift);
    return;
  }
  // TWinControl's handler runs instead of TCustomEdit's, so the plain edit's key handling is
  // bypassed. A Key of zero afterwards means a handler took the key.
  TWinControl::KeyDown(Key, Shift);
  if (Key == 0) return;
  bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
  if (Key == VK_BACK) {
    // Backspace is applied when its character arrives (KeyPress), not by the widget.
    Key = 0;
  } else if (Key == VK_DELETE && !ctrl && !shift) {
    if (!ReadOnly() && EditCanModify()) {
      AnsiString text = EditText();
      int caret = SelStart(), sel = SelLength();
      FMask.DeleteChar(text, caret, sel);
      ApplyEdit(text, caret, 0);
    }
    Key = 0;
  } else if ((ctrl && !shift && Key == 'X') || (shift && !ctrl && Key == VK_DELETE)) {
    CutMasked();
    Key = 0;
  } else if (const TPasteKey paste = PasteKeyOf(Key, Shift); paste != TPasteKey::None) {
    PasteByKey(paste);
    Key = 0;
  } else if (ctrl && !shift && (Key == 'C' || Key == VK_INSERT)) {
    CopyToClipboard();
    Key = 0;
  } else if (ctrl && !shift && Key == 'Z') {
    Reset();
    Key = 0;
  }
}

void TCustomMaskEdit::KeyPress(char& Key) {
  if (!IsMasked()) {
    TCustomEdit::KeyPress(Key);
    return;
  }
  TWinControl::KeyPress(Key);
  if (Key == 0) return;
  auto u = static_cast<unsigned char>(Key);
  // Escape is consumed only when there is something to restore. Otherwise it is left in Key for
  // others to act on.
  if (Key == 27) {
    if (Modified()) {
      Reset();
      Key = 0;
    }
    return;
  }
  // Control characters other than Backspace (8) pass through untouched.
  if (u < ' ' && Key != 8) return;
  char typed = Key;
  // Key is cleared before the read-only check, so the widget itself never inserts a typed
  // character into a masked edit.
  Key = 0;
  if (ReadOnly()) return;
  AnsiString text = EditText();
  int caret = SelStart(), sel = SelLength();
  if (typed == 8) {
    if (!EditCanModify()) return;
    FMask.Backspace(text, caret, sel);
    ApplyEdit(text, caret, 0);
    return;
  }
  AnsiString probe = text;
  int probeCaret = caret, probeSel = sel;
  // The keystroke is tried on a copy: a refused character beeps and leaves the edit as it was.
  if (!FMask.InputChar(probe, probeCaret, probeSel, typed)) {
    MessageBeep(0);
    return;
  }
  // EditCanModify is asked only when the text would change. A keystroke that only moves the caret
  // is applied without asking.
  if (probe != text && !EditCanModify()) return;
  ApplyEdit(probe, probeCaret, 0);
}

void TCustomMaskEdit::DoEnter() {
  FOldEditText = EditText();
  FHasOld = true;
  TCustomEdit::DoEnter();
}

void TCustomMaskEdit::DoExit() {
  // If ValidateEdit throws, TCustomEdit::DoExit is not reached.
  if (IsMasked()) ValidateEdit();
  TCustomEdit::DoExit();
}

void TCustomMaskEdit::ValidateEdit() {
  if (!IsMasked() || !Modified()) return;
  // Validate gives the first bad position, or a negative number when the text fits the mask.
  int pos = FMask.Validate(EditText());
  if (pos < 0) return;
  if (HandleAllocated()) {
    SetSelStart(pos);
    SetSelLength(1);
  }
  ValidateError();
}

void TCustomMaskEdit::ValidateError() {
  MessageBeep(0);
  throw EDBEditError("Invalid input value. Use escape key to abandon changes");
}

void TCustomMaskEdit::Reset() {
  if (!Modified()) return;
  // The edit falls back to the empty edit text when nothing was ever recorded.
  // TCustomEdit::SetTextImpl is used instead of SetEditText so that FOldEditText is not
  // overwritten.
  AnsiString old = FHasOld ? FOldEditText : (IsMasked() ? FMask.EmptyEditText() : AnsiString());
  TCustomEdit::SetTextImpl(old);
  SelectAll();
}

void TCustomMaskEdit::Dispatch(TMessage& Message) {
  if (IsMasked()) {
    switch (Message.Msg) {
      case WM_LBUTTONUP:
        // Nothing typed yet: a click anywhere in the edit (a double click, which would select
        // blanks, too) starts the typing at its first position, not where the pointer fell.
        TCustomEdit::Dispatch(Message);
        // The base handler runs first so the click has placed its caret; the caret is then moved.
        if (HandleAllocated() && Focused() && EditText() == FMask.EmptyEditText())
          SetSelStart(FMask.NextEditable(0));
        return;
      // Cut, paste and clear are handled here in full and never reach the base handler. Clear does
      // not touch the clipboard.
      case WM_CUT:
        CutMasked();
        return;
      case WM_PASTE:
        PasteMasked();
        return;
      case WM_CLEAR:
        if (!ReadOnly() && EditCanModify()) {
          AnsiString text = EditText();
          int start = SelStart();
          FMask.ClearRange(text, start, SelLength());
          ApplyEdit(text, start, 0);
        }
        return;
    }
  }
  TCustomEdit::Dispatch(Message);
}
