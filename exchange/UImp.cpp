#include "exchange/UImp.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "framework/base/DateTime.h"
#include "framework/base/Format.h"
#include "framework/base/Text.h"
#include "framework/data/DB.h"

namespace {

// The register kind (RTYPE) of a record element, 0 for any other element.
int RecordKind(const AnsiString& Name) {
  if (SameText(Name, "BENEFIT1")) return 2;
  if (SameText(Name, "BENEFIT2")) return 3;
  if (SameText(Name, "BENEFIT3")) return 4;
  return 0;
}

// The column width and decimals a field's Origin ("width.decimals") gives; false when it gives
// none.
bool OriginShape(const TField* field, int& width, int& decimals) {
  const AnsiString& origin = field->Origin();
  const std::size_t dot = origin.find('.');
  if (dot == AnsiString::npos) return false;
  return TryStrToInt(origin.substr(0, dot), width) && TryStrToInt(origin.substr(dot + 1), decimals) &&
         width > 0 && decimals >= 0 && decimals < 64;
}

// The refusal of an element that stands outside every record element and is none of the three,
// yet is meant as a record: its values would be lost without a word.
[[noreturn]] void RefuseUnknownRecord(int line, const AnsiString& name) {
  throw Exception(Format("Ошибка в XML-документе: строка %d, элемент <%s>: запись неизвестного вида, допустимы "
                         "<BENEFIT1>, <BENEFIT2> и <BENEFIT3>."_sv,
                         line, ShortValue(name)));
}

}  // namespace

AnsiString UnfitFieldText(const TField* field, const AnsiString& text) {
  int width = 0, decimals = 0;
  const bool shaped = OriginShape(field, width, decimals);
  switch (field->DataType()) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
      if (text.find('\0') != AnsiString::npos) return "недопустимый символ (код 0)"_a;
      if (static_cast<int>(text.size()) > field->Size())
        return Format("текст длиннее %d знаков"_sv, field->Size());
      // A character the register cannot store refuses the document before anything is added.
      return StorableTextFault(field, text);
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
      if (text.empty()) return AnsiString();
      Int64 value = 0;
      if (!TryStrToInt64(Trim(text), value)) return "не целое число"_a;
      Int64 lo = INT64_MIN, hi = INT64_MAX;
      if (field->DataType() == ftSmallint) lo = -32768, hi = 32767;
      if (field->DataType() == ftWord) lo = 0, hi = 65535;
      if (field->DataType() == ftInteger || field->DataType() == ftAutoInc) lo = INT32_MIN, hi = INT32_MAX;
      if (auto* f = dynamic_cast<const TIntegerField*>(field); f && (f->MinValue() != 0 || f->MaxValue() != 0))
        lo = f->MinValue(), hi = f->MaxValue();
      if (value < lo || value > hi) return Format("число вне пределов от %d до %d"_sv, lo, hi);
      if (shaped && static_cast<int>(IntToStr(value).size()) > width)
        return Format("число не помещается в %d знаков"_sv, width);
      return AnsiString();
    }
    case ftFloat:
    case ftCurrency: {
      if (text.empty()) return AnsiString();
      double value = 0;
      if (!TryStrToFloat(Trim(text), value) || !std::isfinite(value)) return "не число"_a;
      if (auto* f = dynamic_cast<const TFloatField*>(field);
          f && (f->MinValue() != 0 || f->MaxValue() != 0) && (value < f->MinValue() || value > f->MaxValue()))
        return "число вне допустимых пределов"_a;
      if (shaped) {
        const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
        if (length > width) return Format("число не помещается в %d знаков"_sv, width);
      }
      return AnsiString();
    }
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: {
      if (text.empty()) return AnsiString();
      TDateTime value = 0;
      const bool ok = field->DataType() == ftDate   ? TryStrToDate(text, value)
                      : field->DataType() == ftTime ? TryStrToTime(text, value)
                                                    : TryStrToDateTime(text, value);
      return ok ? AnsiString() : "не дата"_a;
    }
    default:
      return AnsiString();
  }
}

// The first three nodes are the declaration, the MBENEFIT instruction and the root, with
// nothing between them: a document with a comment before the root is refused. Kept so: the
// documents the peers send have this shape, and a looser check would let other files through.
TImpXml::TImpXml(const AnsiString& FileName) : FReader(new TXmlReader(FileName)), FFileName(FileName) {
  if (FReader->Read() != xnkInstruction) throw Exception("Не найдена инструкция ?xml?."_a);
  if (FReader->Read() != xnkInstruction || !SameText(FReader->Name(), "MBENEFIT"))
    throw Exception("Не найдена инструкция ?MBENEFIT?."_a);
  if (FReader->Read() != xnkElementStart || !SameText(FReader->Name(), "MATERNITY_BENEFIT"))
    throw Exception("Не найден корневой элемент <MATERNITY_BENEFIT>."_a);
}

TImpXml::~TImpXml() = default;

AnsiString TImpXml::XmlDateToText(const AnsiString& Value) {
  if (Value.size() != 10) return AnsiString();
  return Value.substr(8, 2) + "." + Value.substr(5, 2) + "." + Value.substr(0, 4);
}

AnsiString TImpXml::NormalizeNumber(const AnsiString& Value) {
  AnsiString s = Trim(Value);
  const char separator = FormatSettings().DecimalSeparator;
  for (char& c : s)
    if (c == ',' || c == '-' || c == '=') c = separator;
  return s;
}

int TImpXml::Import(TDataSet* DataSet) {
  // First the whole document: nothing is added unless all of it reads.
  const std::vector<TRecord> records = ReadRecords(DataSet);
  int count = 0;
  try {
    PostRecords(DataSet, records, count);
  } catch (Exception& e) {
    e.SetMessage(e.Message() + "\n" + Format("Добавлено записей до ошибки: %d"_sv, count));
    throw;
  }
  return count;
}

std::vector<TImpXml::TRecord> TImpXml::ReadRecords(TDataSet* DataSet) {
  std::vector<TRecord> records;
  int kind = 0;
  bool inserting = false;
  // Record elements open around the current node, and the element outside them all whose start
  // tag is being read (its line and name), which may yet show itself a record by its attributes.
  int openRecords = 0;
  bool stray = false;
  int strayLine = 0;
  AnsiString strayName;
  for (;;) {
    const TXmlNodeKind node = FReader->Read();
    if (node == xnkEof) break;
    if (node == xnkElementStart) {
      stray = false;
      if (RecordKind(FReader->Name()) != 0) {
        ++openRecords;
      } else if (openRecords == 0) {
        // Outside the records an element named as one of another kind (BENEFIT4) is a record
        // the register does not know; any other element may group records.
        if (StartsText("BENEFIT", FReader->Name())) RefuseUnknownRecord(FReader->LineNumber(), FReader->Name());
        stray = true;
        strayLine = FReader->LineNumber();
        strayName = FReader->Name();
      }
    } else if (node == xnkStartTagEnd) {
      stray = false;
    } else if (node == xnkAttribute && stray && DataSet->FindField(FReader->Name())) {
      // A value for a column outside every record would be dropped: the element is a record.
      RefuseUnknownRecord(strayLine, strayName);
    } else if (node == xnkElementEnd && RecordKind(FReader->Name()) != 0) {
      --openRecords;
    }
    if (node == xnkElementStart) {
      const int k = RecordKind(FReader->Name());
      if (k != 0) kind = k;
      if (kind != 0 && !inserting) {
        DataSet->FieldByName("RTYPE");  // a table without the column cannot take records
        records.push_back(TRecord{kind, {}});
        inserting = true;
      }
    } else if (node == xnkAttribute && inserting) {
      TField* field = DataSet->FindField(FReader->Name());
      if (!field) continue;
      AnsiString text;
      switch (field->DataType()) {
        case ftDate:
          text = XmlDateToText(FReader->Value());
          break;
        case ftFloat:
        case ftCurrency:
          text = NormalizeNumber(FReader->Value());
          break;
        default:
          text = DecodeXmlText(FReader->Value());
      }
      // Every value is converted now, before anything is added: a value its field cannot take
      // refuses the whole document.
      const AnsiString unfit = UnfitFieldText(field, text);
      if (!unfit.empty())
        throw Exception(Format("Ошибка в XML-документе: строка %d, элемент <%s>, атрибут %s=\"%s\": %s."_sv,
                               FReader->LineNumber(), ShortValue(FReader->CurrentElementName()),
                               ShortValue(FReader->Name()), ShortValue(FReader->Value()), unfit));
      // The kind decides which register window shows the record: only the three kinds exist.
      if (SameText(field->FieldName(), "RTYPE")) {
        const AnsiString k = Trim(text);
        if (k != "2" && k != "3" && k != "4")
          throw Exception(
              Format("Недопустимый вид записи RTYPE=\"%s\" в элементе <%s>: допустимы 2, 3 и 4."_sv,
                     ShortValue(FReader->Value()), ShortValue(FReader->CurrentElementName())));
      }
      records.back().Values.emplace_back(field, std::move(text));
    } else if (node == xnkElementEnd && RecordKind(FReader->Name()) != 0) {
      inserting = false;
      kind = 0;
    }
  }
  return records;
}

void TImpXml::PostRecords(TDataSet* DataSet, const std::vector<TRecord>& records, int& count) {
  count = 0;
  auto finish = [DataSet] {
    DataSet->EnableControls();
    if (DataSet->State() == dsEdit || DataSet->State() == dsInsert) DataSet->Cancel();
  };
  DataSet->DisableControls();
  try {
    for (const TRecord& record : records) {
      DataSet->Insert();
      DataSet->FieldByName("RTYPE")->SetAsInteger(record.Kind);
      for (const auto& [field, text] : record.Values) field->SetAsString(text);
      if (DataSet->State() == dsInsert) {
        // A post that fails after the record was stored (in a handler run after it) has left
        // the insert state: that record counts, one still being inserted does not.
        try {
          DataSet->Post();
        } catch (...) {
          if (DataSet->State() != dsInsert) ++count;
          throw;
        }
        ++count;
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}
