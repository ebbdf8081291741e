#include "registers/uEditConflict.h"

#include "framework/base/Format.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "registers/CommVCL.h"
#include "storage/mtdbf.h"

namespace {

// A box taller than the screen hides its buttons: past this many fields the rest are counted.
constexpr std::size_t kListedFields = 12;

// A value as quoted in the question; a long one is cut.
AnsiString Quoted(const AnsiString& value) {
  constexpr std::size_t kLongest = 60;
  const AnsiString shown = value.size() > kLongest ? value.substr(0, kLongest) + "..." : value;
  return "«"_a + shown + "»"_a;
}

}  // namespace

AnsiString EditConflictQuestion(const AnsiString& RecordName, const std::vector<TShownChange>& Changes,
                                bool OnCard, const AnsiString& MergeNote) {
  AnsiString text =
      RecordName.empty()
          ? "Эту запись изменил и записал другой пользователь после того, как вы начали её правку."_a
          : Format("Запись «%s» изменил и записал другой пользователь после того, как вы начали её правку."_a,
                   RecordName);
  if (Changes.empty()) text += "\r\n" + "Изменения не видны ни в одном из показанных полей."_a;
  for (std::size_t i = 0; i < Changes.size() && i < kListedFields; ++i) {
    const TShownChange& c = Changes[i];
    text += "\r\n" + c.Caption + ": было "_a + Quoted(c.Began) + ", другой пользователь записал "_a +
            Quoted(c.Stored) + (OnCard ? ", в карточке "_a : ", в вашей правке "_a) + Quoted(c.Edited) + ".";
  }
  if (Changes.size() > kListedFields)
    text += "\r\n" + Format("И ещё полей: %d."_a, int(Changes.size() - kListedFields));
  text +=
      "\r\n\r\n" + "Оставить значения, записанные другим пользователем?"_a + "\r\n" +
      "Да - оставить их: ваши изменения этой записи не записываются."_a + "\r\n" +
      "Нет - записать ваши изменения поверх: поля, которые вы не меняли, сохранят значения другого пользователя."_a +
      (MergeNote.empty() ? AnsiString() : " " + MergeNote) + "\r\n" +
      (OnCard ? "Отмена - вернуться к карточке, ничего не записывая."_a
              : "Отмена - вернуться к правке, ничего не записывая."_a);
  return text;
}

void BindEditConflictQuestion(TmDbfTable* Table, TConflictView View) {
  Table->OnPostError = [Table, View](TDataSet*, EDatabaseError& E, TDataAction& Action) {
    const auto* conflict = dynamic_cast<const EDBFEditConflict*>(&E);
    if (!conflict) return;  // said as it is
    std::vector<TShownChange> shown;
    for (const TChangedField& c : conflict->Changes())
      shown.push_back(View.Show ? View.Show(c) : TShownChange{c.Caption, c.Began, c.Stored, c.Edited});
    const AnsiString name = View.RecordName ? View.RecordName() : AnsiString();
    const AnsiString note = View.MergeNote ? View.MergeNote() : AnsiString();
    switch (AppMsgBox(EditConflictQuestion(name, shown, View.OnCard, note),
                      MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3)) {
      case IDYES:
        Table->TakeStoredValues();
        Action = daRetry;
        break;
      case IDNO:
        // Only what the operator changed is written over: a value the checks filled in on this
        // post (an amount computed for an empty «Сумма») is filled in again below, for the merged
        // record.
        Table->MergeStoredValues();
        if (View.Merged) View.Merged();
        // The merged record joins values no check has seen together (this edit's start of a
        // period, the other user's end of it): the checks run again, and one that refuses it says
        // why and stops the post (EAbort), the merged record left in edit.
        if (Table->BeforePost) Table->BeforePost(Table);
        Action = daRetry;
        break;
      default:
        // The edit as the operator left it: what the checks filled in on this post is filled in
        // again by the next one, for the values the edit has then.
        Table->RestoreEditedValues();
        if (View.BackToEdit) View.BackToEdit();
        Action = daAbort;
        break;
    }
  };
}
