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
#include "storage/AddJournal.h"
#include "storage/mtdbf.h"

TRegisterRecords::TRegisterRecords(TmDbfTable* table) {
  for (TField* f : *table->Fields())
    if (f->FieldKind() == fkData) FFields.push_back(f);
  TComponent owner(nullptr);
  auto* reader = new TmDbfTable(&owner);
  reader->SetTableName(table->TableName());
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
      if (columns[i] && !columns[i]->IsNull()) row[i] = StoredForm(FFields[i], columns[i]->AsString());
    FRows.push_back(std::move(row));
  }
}

std::string TRegisterRecords::StoredForm(const TField* field, const AnsiString& text) {
  const AnsiString t = Trim(text);
  if (t.empty()) return std::string();
  switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
      Int64 value = 0;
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
      if (dot != AnsiString::npos && !TryStrToInt(origin.substr(dot + 1), decimals)) decimals = -1;
      char buffer[64];
      if (decimals >= 0 && decimals < 20)
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
      else
        std::snprintf(buffer, sizeof buffer, "%.10g", value);
      std::string s = buffer;
      return s == "-0" || s.find_first_not_of("-0.") == std::string::npos ? std::string("0") : s;
    }
    case ftDate:
    case ftDateTime:
    case ftTimeStamp: {
      TDateTime value = 0;
      if (!TryStrToDate(t, value) && !TryStrToDateTime(t, value)) return std::string(t);
      return std::to_string(std::llround(std::floor(double(value))));
    }
    default:
      // Texts: the column pads them with blanks, leading blanks are kept.
      return std::string(TrimRight(text));
  }
}

bool TRegisterRecords::Take(const TGivenValues& values) {
  // The last text given for each field, by the field's position.
  std::map<int, std::string> given;
  for (const auto& [field, text] : values) {
    const auto at = std::find(FFields.begin(), FFields.end(), field);
    if (at == FFields.end()) continue;
    given[int(at - FFields.begin())] = StoredForm(field, text);
  }
  std::vector<int> positions;
  std::string key;
  for (const auto& [position, form] : given) {
    positions.push_back(position);
    key += form;
    key += '\0';
  }
  auto found = FLeft.find(positions);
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
  if (record == found->second.end() || record->second == 0) return false;
  --record->second;
  return true;
}

bool AskAddAgain(int twice, int total) {
  // «Нет» is the button Enter presses: a hasty Enter does not double the records.
  return AppMsgBox(Format("Записей, которые уже есть в реестре: %d (из %d в файле).\r\nНажмите кнопку 'Да' - "
                          "чтобы добавить их ещё раз,\r\nкнопку 'Нет' - чтобы добавить только новые записи."_a,
                          twice, total),
                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

AnsiString LeftOutNote(int leftOut) {
  if (leftOut == 0) return AnsiString();
  return Format("Не добавлено записей, которые уже есть в реестре: %d"_a, leftOut);
}

void AddWhole(TmDbfTable* table, const std::function<void()>& post) {
  table->HoldAppends();
  try {
    post();
    table->MakeHeldAppendsLive();
  } catch (dbf::EAddPending& e) {
    table->DropHeldAppends();
    e.SetMessage(e.Message() + "\n" + "Записи из файла будут добавлены все при следующем открытии реестра."_a);
    throw;
  } catch (Exception& e) {
    table->DropHeldAppends();
    e.SetMessage(e.Message() + "\n" + "Записи из файла не добавлены."_a);
    throw;
  } catch (...) {
    table->DropHeldAppends();
    throw;
  }
}
