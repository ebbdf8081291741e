/*
 * Finds words that mix Latin and Cyrillic letters in the read texts and asks the operator whether
 * to replace the look-alikes. There are two paths: one for a single posted record and one for an
 * add of many records. Both build (field name, text) pairs, pass them to MixedFields, and compose
 * a message from FieldPhrase lines followed by Choices. The box's answer goes through Replacing.
 * For an add, Look must see every record in order before Ask; Given and Replace change texts only
 * after «Да».
 */
#include "registers/uLookAlikeAsk.h"

#include <algorithm>

#include "framework/base/Format.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "framework/data/DB.h"
#include "registers/CommVCL.h"
#include "registers/uLookAlike.h"

namespace {

// The records an add's question names; the others are counted.
constexpr std::size_t kListedRecords = 5;

// «Петрoвна» (латинская «o»); «Пeтрoвнa» (латинские «e», «o», «a»). A word «Да» leaves as it
// is, while it replaces others, says so.
AnsiString WordPhrase(const TMixedWord& word, bool othersReplaced) {
  AnsiString letters;
  // Each Latin letter is quoted and joined with ", " after the first; Latin "eo" gives «e», «o».
  for (char c : word.Latin) letters += (letters.empty() ? "«"_a : ", «"_a) + c + "»"_a;
  AnsiString text =
      "«"_a + word.Word + "» ("_a + (word.Latin.size() == 1 ? "латинская "_a : "латинские "_a) + letters;
  // The "не заменяется" mark is shown only when the box offers «Да», so an ОК/Отмена box marks no
  // single word.
  if (othersReplaced && !word.Replaceable) text += ", не заменяется"_a;
  return text + ")";
}

// фамилия получателя «Гусевa» (латинская «a»)
AnsiString FieldPhrase(const TMixedField& field, bool replaceable) {
  AnsiString text(field.Text->Name);
  for (std::size_t i = 0; i < field.Words.size(); ++i)
    text += (i == 0 ? " " : ", ") + WordPhrase(field.Words[i], replaceable);
  return text;
}

// One replaceable word in any field is enough to switch the whole question to the Да/Нет/Отмена
// buttons.
bool AnyReplaceable(const std::vector<TMixedField>& fields) {
  return std::any_of(fields.begin(), fields.end(), [](const TMixedField& f) {
    return std::any_of(f.Words.begin(), f.Words.end(), [](const TMixedWord& w) { return w.Replaceable; });
  });
}

// The buttons' sentence and the box's flags: «Да», «Нет», «Отмена» when a word can be replaced,
// «ОК» and «Отмена» when none can.
AnsiString Choices(bool replaceable, const AnsiString& keep, const AnsiString& back) {
  if (replaceable)
    return "Нажмите кнопку 'Да' - чтобы заменить латинские буквы, похожие на русские, русскими,\r\nкнопку 'Нет' - "_a +
           keep + ",\r\nкнопку 'Отмена' - "_a + back + ".";
  return "Нажмите кнопку 'ОК' - "_a + keep + ",\r\nкнопку 'Отмена' - "_a + back + ".";
}

unsigned Flags(bool replaceable) {
  // With the first button as default, Enter means «Да» in the three-button box and «ОК» in the
  // two-button one.
  return (replaceable ? MB_YESNOCANCEL : MB_OKCANCEL) | MB_ICONQUESTION | MB_DEFBUTTON1;
}

// The answer as «Да» (true) or a keep (false); anything else (Отмена, Esc, the box closed)
// stops the operation silently.
bool Replacing(int answer) {
  if (answer == IDYES) return true;
  // IDOK can only come from the ОК/Отмена box, where it means keeping the text.
  if (answer == IDNO || answer == IDOK) return false;
  Abort();
}

}  // namespace

bool AskMixedWordsOnPost(TDataSet* table, std::optional<bool> given) {
  std::vector<std::pair<AnsiString, AnsiString>> values;
  // Only data fields of the read texts that this table actually has are checked; other field kinds
  // are skipped.
  for (const TReadText& t : ReadTexts())
    if (TField* f = table->FindField(t.Field); f && f->FieldKind() == fkData)
      values.emplace_back(f->FieldName(), f->AsString());
  const std::vector<TMixedField> mixed = MixedFields(values);
  // With no mixed words nothing is asked, and an earlier answer is passed through unchanged.
  if (mixed.empty()) return given.value_or(false);
  if (!given) {
    const bool replaceable = AnyReplaceable(mixed);
    AnsiString text = "Слова, набранные вместе русскими и латинскими буквами:"_a;
    for (const TMixedField& f : mixed) text += "\r\n" + FieldPhrase(f, replaceable);
    text += "\r\n" + Choices(replaceable, "чтобы сохранить как набрано"_a, "чтобы вернуться к карточке"_a);
    given = Replacing(AppMsgBox(text, Flags(replaceable)));
  }
  if (!*given) return false;
  // Each field with mixed words is rewritten by ReplaceLookAlikes according to its text's Kind.
  for (const TMixedField& f : mixed) {
    TField* field = table->FindField(f.Text->Field);
    field->SetAsString(ReplaceLookAlikes(field->AsString(), f.Text->Kind));
  }
  return true;
}

void TMixedWordsOfAdd::Look(const TValues& values) {
  std::vector<std::pair<AnsiString, AnsiString>> named;
  named.reserve(values.size());
  for (const auto& [field, text] : values) named.emplace_back(field->FieldName(), text);
  std::vector<TMixedField> mixed = MixedFields(named);
  // Every record looked at is counted, mixed or not, so Record matches the index that TAdded
  // receives; the third record looked at gets 2.
  const std::size_t record = FLooked++;
  if (mixed.empty()) return;
  // The record by the recipient's names as the add gives them.
  AnsiString names;
  // Names are joined in the order LNAME, FNAME, MNAME with blanks, and empty parts are skipped.
  for (const char* part : {"LNAME", "FNAME", "MNAME"}) {
    AnsiString given;
    for (const auto& [field, text] : named)
      if (SameText(field, part)) given = Trim(text);
    if (!given.empty()) names += (names.empty() ? "" : " ") + given;
  }
  if (names.empty()) names = "Запись без фамилии, имени и отчества"_a;
  FFound.push_back({record, names, std::move(mixed)});
}

bool TMixedWordsOfAdd::Any(const TAdded& added) const {
  // An empty predicate counts every found record.
  return std::any_of(FFound.begin(), FFound.end(),
                     [&](const TFound& f) { return !added || added(f.Record); });
}

bool TMixedWordsOfAdd::Ask(int total, const TAdded& added) {
  std::vector<const TFound*> asked;
  for (const TFound& f : FFound)
    if (!added || added(f.Record)) asked.push_back(&f);
  // With nothing to ask, FReplace keeps its value.
  if (asked.empty()) return false;
  const bool replaceable =
      std::any_of(asked.begin(), asked.end(), [](const TFound* f) { return AnyReplaceable(f->Fields); });
  AnsiString text =
      Format("Записей со словами, набранными вместе русскими и латинскими буквами: %d (из %d в файле)."_a,
             int(asked.size()), total);
  // Only kListedRecords are listed; with 8 asked, 5 are named and the rest shows as "И ещё
  // записей: 3".
  for (std::size_t i = 0; i < asked.size() && i < kListedRecords; ++i) {
    AnsiString line = asked[i]->Names + ": ";
    for (std::size_t k = 0; k < asked[i]->Fields.size(); ++k)
      line += (k == 0 ? "" : "; ") + FieldPhrase(asked[i]->Fields[k], replaceable);
    text += "\r\n" + line;
  }
  if (asked.size() > kListedRecords)
    text += "\r\n" + Format("И ещё записей: %d."_a, int(asked.size() - kListedRecords));
  text += "\r\n" +
          Choices(replaceable, "чтобы добавить записи как в файле"_a, "чтобы не добавлять записи из файла"_a);
  // Отмена throws inside Replacing before this assignment, so FReplace is left unchanged.
  FReplace = Replacing(AppMsgBox(text, Flags(replaceable)));
  return FReplace;
}

AnsiString TMixedWordsOfAdd::Given(const TField* field, const AnsiString& text) const {
  if (!FReplace) return text;
  const TReadText* t = FindReadText(field->FieldName());
  // Fields that are not among the read texts keep their text.
  return t ? ReplaceLookAlikes(text, t->Kind) : text;
}

void TMixedWordsOfAdd::Replace(TValues& values) const {
  for (auto& [field, text] : values) text = Given(field, text);
}
