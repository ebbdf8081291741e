/*
 * Copies the rows of an old register table into a new one and shows how far it has got. Fields are
 * matched by name, and each value is copied as text, so the destination's setters convert it. For
 * files older than kAllowanceVersion, RNUM is filled from the digit in the file name. ConvertTable
 * copies only when the old version is below the view's, then clears the status and moves to the
 * first record.
 */
#include "registers/uCnvert.h"

#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "registers/uRegLayout.h"
#include "storage/mtdbf.h"

namespace {

// The register number an old file's name carries (SOBESYYMMN.dbf: N).
int RegisterDigit(const AnsiString& tableName) {
  const AnsiString name = ExtractFileName(tableName);
  // «SOBES08012.dbf» (14 characters) gives '2' at index 9; a shorter name, or any other digit,
  // gives register 1.
  if (name.size() < 13) return 1;
  const int digit = StrToIntDef(name.substr(9, 1), 1);
  return digit == 1 || digit == 2 ? digit : 1;
}

}  // namespace

int CopyTableRows(int OldVersion, TmDbfTable* Source, TmDbfTable* Dest, const TConvertProgress& Progress) {
  const int Total = Source->RecordCount();
  int Done = 0;
  bool Stop = false;
  const int digit = RegisterDigit(Source->TableName());
  // Pairs of (source field, destination field) of the same name.
  std::vector<std::pair<TField*, TField*>> pairs;
  for (TField* s : *Source->Fields())
    if (s->FieldKind() == fkData)
      if (TField* d = Dest->FindField(s->FieldName())) pairs.emplace_back(s, d);
  TField* rnum = OldVersion < kAllowanceVersion ? Dest->FindField("RNUM") : nullptr;

  for (Source->First(); !Source->Eof(); Source->Next()) {
    Dest->Insert();
    try {
      for (const auto& [s, d] : pairs) d->SetText(s->Text());
      if (rnum) rnum->SetAsInteger(digit);
      ++Done;
      if (Progress) Progress(Total, Done, Stop);
    } catch (...) {
      Dest->Cancel();
      throw;
    }
    // On a stop, the current row is dropped, so it is not counted in the result.
    if (Stop) {
      Dest->Cancel();
      return Done - 1;
    }
    Dest->Post();
  }
  return Done;
}

AnsiString ConvertProgressText(int Version, int Done, int Total) {
  return Format("Преобразование БД в версию %d. Обработано записей %d из %d."_a, Version, Done, Total);
}

// Stop is never set here, so showing progress never ends the copy.
void ShowConvertProgress(const TConvertView& View, int Total, int Done, bool& /*Stop*/) {
  if (View.ShowStatus) View.ShowStatus(ConvertProgressText(View.Version, Done, Total));
}

void ConvertTable(const TConvertView& View, TmDbfTable* Sender, TmDbfTable* OldTable, int OldVersion) {
  if (OldVersion < View.Version)
    CopyTableRows(OldVersion, OldTable, Sender, [&View](int total, int done, bool& stop) {
      ShowConvertProgress(View, total, done, stop);
    });
  if (View.ShowStatus) View.ShowStatus(AnsiString());
  Sender->First();
}
