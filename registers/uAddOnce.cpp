/*
 * Decides whether each incoming row is new, already in the register, or repeated within the add,
 * and writes an add's rows so that they all come in or none do. TRegisterRecords reads a snapshot
 * of the register's rows, reduced to a comparable stored form, and then classifies each row given
 * to Take against it. AskAddAgain and LeftOutNote turn the resulting counts into a question and a
 * closing note. AddWhole wraps the posting of rows in held appends, which become live together or
 * are given back. The two message functions report rows left behind as deleted.
 */
#include "registers/uAddOnce.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/base/DateTime.h"
#include "framework/base/Format.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "framework/data/DB.h"
#include "registers/CommVCL.h"
#include "registers/uLookAlike.h"
#include "registers/uReadProgress.h"
#include "storage/AddJournal.h"
#include "storage/mtdbf.h"
#include "storage/smTable.h"

// Builds a scratch memory dataset with one twin field per data field, so that the register's
// OnSetText rule can run on a record outside the register. It then reads every register row into
// FRows, already in stored form.
TRegisterRecords::TRegisterRecords(TmDbfTable* table) {
  for (TField* f : *table->Fields())
    if (f->FieldKind() == fkData) FFields.push_back(f);
  // The scratch dataset and its twins hang off FScratchOwner, so they live as long as this object.
  // StoredForm needs them on every call.
  FScratchOwner = std::make_unique<TComponent>(nullptr);
  auto* scratch = new TmemDs(FScratchOwner.get());
  for (TField* f : FFields) {
    TField* twin = scratch->GetFieldClass(f->DataType())(FScratchOwner.get());
    twin->SetFieldName(f->FieldName());
    if (f->DataType() == ftString) twin->SetSize(f->Size());
    twin->SetDataSet(scratch);
    FTwins.push_back(twin);
  }
  scratch->Open();
  // Append puts the scratch dataset into insert state so that its twins can take values.
  scratch->Append();
  // The reader is owned locally and goes when the constructor returns.
  TComponent owner(nullptr);
  auto* reader = new TmDbfTable(&owner);
  reader->SetTableName(table->TableName());
  // The reader is shared and read-only, with the register's code page settings, so its texts read
  // as the register's own fields do.
  reader->SetExclusive(false);
  reader->SetReadOnly(true);
  reader->SetAnsiTable(table->AnsiTable());
  reader->SetCodePage(table->CodePage());
  reader->Open();
  std::vector<TField*> columns;
  for (TField* f : FFields) columns.push_back(reader->FindField(f->FieldName()));
  for (reader->First(); !reader->Eof(); reader->Next()) {
    std::vector<std::string> row(FFields.size());
    for (std::size_t i = 0; i < FFields.size(); ++i)
      if (columns[i] && !columns[i]->IsNull()) row[i] = StoredForm(i, columns[i]->AsString());
    FRows.push_back(std::move(row));
  }
}

TRegisterRecords::~TRegisterRecords() = default;

std::string TRegisterRecords::StoredForm(std::size_t index, const AnsiString& given) {
  const TField* field = FFields[index];
  // The register's own rule for the text, on a record of its own.
  AnsiString text = given;
  TField* twin = FTwins[index];
  try {
    // Cleared first, so a rule that sets nothing does not leave the previous value behind.
    twin->Clear();
    if (field->OnSetText)
      field->OnSetText(twin, given);
    else
      twin->SetText(given);
    text = twin->IsNull() ? AnsiString() : twin->AsString();
  } catch (const Exception&) {
    // A text the rule refuses is refused by the add as well: compared as it stands until then.
    text = given;
  }
  const AnsiString t = Trim(text);
  // Blank text reduces to "" whatever the field's type.
  if (t.empty()) return std::string();
  switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
      Int64 value = 0;
      // Integers compare by value: "007" and "7" both become "7".
      return TryStrToInt64(t, value) ? std::to_string(value) : std::string(t);
    }
    case ftFloat:
    case ftCurrency: {
      double value = 0;
      if (!TryStrToFloat(t, value) || !std::isfinite(value)) return std::string(t);
      // The column's decimals ("width.decimals" of the field's Origin) decide what is stored.
      const AnsiString& origin = field->Origin();
      const std::size_t dot = origin.find('.');
      int decimals = -1;
      // An Origin of "10.2" gives 2 decimals, so 1226.5 becomes "1226.50". Without a dot the value
      // is formatted with %.10g.
      if (dot != AnsiString::npos && !TryStrToInt(origin.substr(dot + 1), decimals)) decimals = -1;
      char buffer[64];
      if (decimals >= 0 && decimals < 20)
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
      else
        std::snprintf(buffer, sizeof buffer, "%.10g", value);
      std::string s = buffer;
      // Any zero form, such as "0.00" or "-0.00", becomes "0".
      return s == "-0" || s.find_first_not_of("-0.") == std::string::npos ? std::string("0") : s;
    }
    case ftDate:
    case ftDateTime:
    case ftTimeStamp: {
      TDateTime value = 0;
      if (!TryStrToDate(t, value) && !TryStrToDateTime(t, value)) return std::string(t);
      // Dates compare by whole day: the time part is dropped by floor.
      return std::to_string(std::llround(std::floor(double(value))));
    }
    default:
      // Texts: the column pads them with blanks, leading blanks are kept. A Latin letter that
      // looks like a Cyrillic one is read as that letter (uLookAlike.h): «Гусевa» is «Гусева».
      return std::string(FoldLookAlikes(TrimRight(text)));
  }
}

// The key joins the stored forms of the register's fields in field order. Values for fields the
// register lacks are skipped, and a later value for the same field replaces an earlier one.
TTakenAs TRegisterRecords::Take(const TGivenValues& values) {
  // The last text given for each field, by the field's position.
  std::map<int, std::string> given;
  for (const auto& [field, text] : values) {
    const auto at = std::find(FFields.begin(), FFields.end(), field);
    if (at == FFields.end()) continue;
    const auto index = std::size_t(at - FFields.begin());
    given[int(index)] = StoredForm(index, text);
  }
  std::vector<int> positions;
  std::string key;
  for (const auto& [position, form] : given) {
    positions.push_back(position);
    key += form;
    // The '\0' separators keep "ab" + "c" apart from "a" + "bc".
    key += '\0';
  }
  std::string seen;
  // The field positions prefix the key, so rows naming different fields never count as repeats of
  // each other.
  for (int p : positions) seen += std::to_string(p) + ',';
  seen += '\0';
  seen += key;
  const bool repeated = !FSeen.insert(seen).second;
  auto found = FLeft.find(positions);
  // The counts of register rows per key are built once for each set of positions and kept in
  // FLeft.
  if (found == FLeft.end()) {
    std::map<std::string, int> keys;
    for (const std::vector<std::string>& row : FRows) {
      std::string k;
      for (int p : positions) {
        k += row[std::size_t(p)];
        k += '\0';
      }
      ++keys[k];
    }
    found = FLeft.emplace(positions, std::move(keys)).first;
  }
  const auto record = found->second.find(key);
  // Each register row matches at most one given row. If the register holds a row twice and the
  // file holds it three times, the first two calls return taHeld and the third returns taRepeated.
  if (record != found->second.end() && record->second > 0) {
    --record->second;
    return taHeld;
  }
  return repeated ? taRepeated : taNew;
}

// The text depends on which counts are nonzero. The function returns true only for «Да».
bool AskAddAgain(int held, int repeated, int total) {
  AnsiString text;
  if (held > 0) text += Format("Записей, которые уже есть в реестре: %d (из %d в файле).\r\n"_a, held, total);
  if (repeated > 0)
    text += held > 0
                ? Format("Записей, которые повторяются в самом файле: %d.\r\n"_a, repeated)
                : Format("Записей, которые повторяются в файле: %d (из %d в файле).\r\n"_a, repeated, total);
  if (repeated == 0)
    text +=
        "Нажмите кнопку 'Да' - чтобы добавить их ещё раз,\r\nкнопку 'Нет' - чтобы добавить только новые записи."_a;
  else if (held == 0)
    text +=
        "Нажмите кнопку 'Да' - чтобы добавить все записи файла,\r\nкнопку 'Нет' - чтобы добавить каждую "
        "запись "
        "один раз."_a;
  else
    text +=
        "Нажмите кнопку 'Да' - чтобы добавить все записи файла,\r\nкнопку 'Нет' - чтобы добавить только "
        "новые "
        "записи, каждую один раз."_a;
  // «Нет» is the button Enter presses: a hasty Enter does not double the records.
  return AppMsgBox(text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// The note is empty when both counts are 0, with one line for each nonzero count.
AnsiString LeftOutNote(int held, int repeated) {
  AnsiString note;
  if (held > 0) note = Format("Не добавлено записей, которые уже есть в реестре: %d"_a, held);
  if (repeated > 0)
    note += (note.empty() ? AnsiString() : AnsiString("\r\n")) +
            Format("Не добавлено повторов записей файла: %d"_a, repeated);
  return note;
}

void AddWhole(TmDbfTable* table, const std::function<void()>& post) {
  table->HoldAppends();
  try {
    post();
    table->MakeHeldAppendsLive();
  } catch (EAddStopped& e) {
    // LeftDeleted keeps the count of rows given back that stay deleted in the file, for
    // AddStoppedMessage.
    e.LeftDeleted = table->GiveBackHeldAppends();
    throw;
  } catch (EAbort&) {
    // Given back with the message left as it is.
    table->GiveBackHeldAppends();
    throw;
  } catch (dbf::EAddPending& e) {
    // What was begun comes in at the next open: nothing is given back.
    table->DropHeldAppends();
    e.SetMessage(e.Message() + "\n" + "Записи из файла будут добавлены все при следующем открытии реестра."_a);
    throw;
  } catch (Exception& e) {
    // The sentence is appended, plus the note on deleted rows when any remain.
    const int left = table->GiveBackHeldAppends();
    e.SetMessage(e.Message() + "\n" + "Записи из файла не добавлены."_a +
                 (left > 0 ? "\n" + LeftDeletedNote(left) : AnsiString()));
    throw;
  } catch (...) {
    // Anything else is given back and rethrown unchanged.
    table->GiveBackHeldAppends();
    throw;
  }
}

AnsiString LeftDeletedNote(int left) {
  return Format("Записи этого добавления остались в файле реестра удалёнными: %d. В реестре они не "
                "показываются; место, которое они занимают в файле, освободит команда «Упаковка "
                "таблицы» в меню «Сервис»."_a,
                left);
}

AnsiString AddStoppedMessage(int left) {
  AnsiString text = "Добавление записей остановлено. Записи из файла не добавлены."_a;
  // When left is 0, only the first sentence is returned.
  if (left > 0) text += "\r\n" + LeftDeletedNote(left);
  return text;
}
