// The question an operator is asked when saving an edit finds that another user (a colleague at
// another workstation, or another copy of the program on this one) changed and saved the same
// record since the edit began (the table refuses such a post: EDBFEditConflict), and what the
// answer does with the table's edit.
//
// The question names the record, lists each field the other user changed (its caption as the
// window shows it, what it was, what the other user saved, what the edit holds) and offers three
// answers in one message box:
//   «Да»     keep the other user's values: the edit is given up, the record shows what is saved;
//   «Нет»    write this edit over them: the fields this edit changed take its values, every other
//            field keeps what the other user saved (a field both changed takes this edit's value);
//            the table's checks (BeforePost) run again on that record before it is written. What
//            the checks filled in on the refused save (an amount computed for an empty «Сумма») is
//            no change of the edit's: the checks fill it in again for the merged record;
//   «Отмена» back to the edit as the operator left it (what the checks filled in taken back):
//            nothing is written, and the next save asks again while the saved record still
//            differs from the one the edit began from.
// Enter and Escape give «Отмена», which loses nothing.
#pragma once

#include <functional>
#include <vector>

#include "framework/base/System.h"

class TmDbfTable;
struct TChangedField;

// A changed field as the operator reads it: the caption and the values as the window shows them.
struct TShownChange {
  AnsiString Caption;
  AnsiString Began;
  AnsiString Stored;
  AnsiString Edited;
};

// The question's text (1251): `RecordName` (may be empty) names the record; `OnCard`: the edit is
// a register's card (else a row of a list, edited in place).
// `MergeNote` (may be empty) follows the «Нет» line: what writing over does besides.
AnsiString EditConflictQuestion(const AnsiString& RecordName, const std::vector<TShownChange>& Changes,
                                bool OnCard = true, const AnsiString& MergeNote = AnsiString());

// How a window shows the record of a refused post, for the question.
struct TConflictView {
  // The record's name (the recipient's surname and names, a date); empty: none.
  std::function<AnsiString()> RecordName;
  // A changed field as the window shows it; unset: the field's display label and display texts.
  std::function<TShownChange(const TChangedField& Changed)> Show;
  // Called when the operator goes back to the edit (the window shows the edit again).
  std::function<void()> BackToEdit;
  // Called on the merged record («Нет») before the checks run on it again: the window's rules
  // leave to the checks what they fill in (TRegRules::PrepareMergedRecord).
  std::function<void()> Merged;
  // What «Нет» does besides, said in the question (TRegRules::MergeNote); unset or empty: nothing.
  std::function<AnsiString()> MergeNote;
  // The edit is a register's card (else a row of a list, edited in place).
  bool OnCard = true;
};

// Makes `Table`'s OnPostError ask the question whenever a post of an edit is refused as
// overtaken, wherever the post came from (a save, a move to another record, a print, the closing
// of the program), and take the answer: keeping the other user's values or writing this edit
// over them ends the post as if it had gone through at once (the command that posted goes on);
// going back to the edit stops the command silently (EAbort), the edit kept. A post refused for
// another reason is reported as before.
void BindEditConflictQuestion(TmDbfTable* Table, TConflictView View);
