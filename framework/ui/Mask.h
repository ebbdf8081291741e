// The masked edit: an edit whose text follows an edit mask (framework/MaskUtils.h).
//
// While a mask is set, the edit shows EditText (literals in place, blanks where nothing was
// typed) and gives Text (literals kept or left out, as the mask says). Typing overwrites
// positions and skips the literals; a character a position does not take is refused with a
// beep; Backspace and Delete blank positions without moving the others; cutting and pasting
// follow the same rules. Before the first change a key would make, EditCanModify is asked.
// Leaving the edit after a change validates it: a required position left blank raises
// EDBEditError, the caret goes to that position and the focus stays (ValidateEdit).
// Escape while modified restores the text the edit had when it was last set or entered (Reset).
// A click into an edit where nothing is typed yet puts the caret at the first position.
// Without a mask it is a plain edit.
#pragma once

#include "framework/base/MaskUtils.h"
#include "framework/ui/StdCtrls.h"

class TCustomMaskEdit : public TCustomEdit {
 public:
  explicit TCustomMaskEdit(TComponent* AOwner);

  const AnsiString& EditMask() const { return FMask.Mask(); }
  // Keeps the Text across the change of mask.
  void SetEditMask(const AnsiString& value);
  bool IsMasked() const { return !FMask.Empty(); }
  const TEditMask& Mask() const { return FMask; }

  // The text as shown (literals and blanks included).
  AnsiString EditText() const;
  void SetEditText(const AnsiString& value);

  // Raises EDBEditError when the edit text breaks the mask (only when modified).
  virtual void ValidateEdit();
  // Puts back the text before the user's changes.
  virtual void Reset();

 protected:
  AnsiString GetText() const override;
  void SetTextImpl(const AnsiString& value) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void DoEnter() override;
  void DoExit() override;
  void Dispatch(TMessage& Message) override;
  // Asked before the first change by a key, a cut or a paste; false refuses the change.
  virtual bool EditCanModify() { return true; }
  // Raises the validation error (the caret is already at the bad position).
  virtual void ValidateError();
  // Applies an edit of the mask engine to the window: text, caret, Modified, OnChange.
  void ApplyEdit(const AnsiString& editText, int caret, int selLength);
  void PasteMasked();
  void CutMasked();

 private:
  TEditMask FMask;
  AnsiString FOldEditText;
  bool FHasOld = false;
};

class TMaskEdit : public TCustomMaskEdit {
 public:
  using TCustomMaskEdit::TCustomMaskEdit;
};
