/*
 * Checks a dBase source file against the register before any row is read. First the header's
 * record length must equal kFlagSize plus the column lengths. Then each data field of the register
 * is matched by name, case ignored, against the source's column definitions; a field with no such
 * column passes. The first fault raises Exception with `after` appended.
 */
#include "registers/uSrcCheck.h"

#include "framework/base/Format.h"
#include "framework/base/Text.h"
#include "framework/data/DB.h"
#include "storage/mtdbf.h"

namespace {

// The type letter as the operator can read it: the letter, or its code when it is no letter.
AnsiString LetterText(char letter) {
  const Byte b = Byte(letter);
  // Only bytes 33 to 126 are shown as a quoted letter: 'M' prints as 'M', while a space, a control
  // byte or a byte above 126 prints by its code.
  if (b > 32 && b < 127) return AnsiString("'") + letter + "'";
  return Format("с кодом %d"_a, int(b));
}

// What the register's field is, for a column that is no value of it.
AnsiString FieldKindText(const TField* field) {
  // The Other kind falls under text along with Text.
  switch (ValueKind(field)) {
    case TValueKind::Integer:
    case TValueKind::Number:
      return "число"_a;
    case TValueKind::Date:
      return "дата"_a;
    default:
      return "текст"_a;
  }
}

// Why the column `def` cannot give the values of `field`; "" when it can (a value that does
// not read is then found row by row).
AnsiString Unreadable(const TDFieldDef* def, const TField* field) {
  // ftUnknown means the table engine gave the column no type; a memo ('M') gets its own wording.
  if (def->DataType() == ftUnknown) {
    if (def->TypeLetter() == 'M')
      return Format("тип %s (примечание) программа не читает"_a, LetterText('M'));
    return Format("тип %s программа не читает"_a, LetterText(def->TypeLetter()));
  }
  // Only a logical column going into a non-logical field is refused here; every other pairing
  // passes and bad values are found row by row.
  if (def->DataType() == ftBoolean && field->DataType() != ftBoolean)
    return Format("логическое поле (тип %s) не читается как %s"_a, LetterText(def->TypeLetter()), FieldKindText(field));
  return AnsiString();
}

// Counting words for 2 to 4 and a numeral form otherwise; the caller passes only counts above 1.
AnsiString Columns(int n) {
  switch (n) {
    case 2:
      return "два поля"_a;
    case 3:
      return "три поля"_a;
    case 4:
      return "четыре поля"_a;
    default:
      return Format("%d полей"_a, n);
  }
}

}  // namespace

// String, integer, float-like and date types map to their kinds; every other data type is Other.
TValueKind ValueKind(const TField* field) {
  switch (field->DataType()) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
      return TValueKind::Text;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
      return TValueKind::Integer;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      return TValueKind::Number;
    case ftDate:
    case ftDateTime:
      return TValueKind::Date;
    default:
      return TValueKind::Other;
  }
}

void CheckSourceColumns(TmDbfTable* Source, TDataSet* Register, const AnsiString& FileName, const AnsiString& after) {
  const dbf::TLayout& layout = Source->FileLayout();
  // Columns of 10, 8 and 1 require the header to state 19 plus kFlagSize.
  int width = dbf::kFlagSize;
  for (const dbf::TColumn& c : layout.Columns) width += c.Length;
  const int stated = layout.Header.RecordLength();
  if (stated != width)
    throw Exception(Format("Файл '%s': длина записи в заголовке (%d) не равна сумме длин полей и признака "
                           "удаления (%d)."_a,
                           FileName, stated, width) +
                    after);
  TFieldDefs* defs = Source->FieldDefs();
  for (TField* f : *Register->Fields()) {
    // Calculated and lookup fields have no column in the file and are skipped.
    if (f->FieldKind() != fkData) continue;
    const TDFieldDef* column = nullptr;
    int count = 0;
    // Counts every column of the field's name and keeps the first one found.
    for (int i = 0; i < defs->Count(); ++i) {
      const auto* def = static_cast<const TDFieldDef*>(defs->Items(i));
      if (!SameText(def->Name(), f->FieldName())) continue;
      if (!column) column = def;
      ++count;
    }
    // A duplicated name is refused before any column's type is looked at.
    if (count > 1)
      throw Exception(Format("Файл '%s', поле %s: в файле %s с этим именем."_a, FileName,
                             f->FieldName(), Columns(count)) +
                      after);
    if (!column) continue;
    const AnsiString why = Unreadable(column, f);
    if (!why.empty()) throw Exception(Format("Файл '%s', поле %s: %s."_a, FileName, column->Name(), why) + after);
  }
}
