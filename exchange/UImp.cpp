#include "exchange/UImp.h"

#include <algorithm>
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

// The refusal of an element that is a record of a kind the register does not know: named as one
// of another kind, or an element outside the records that holds none but carries values of the
// register's columns. Its values would be lost without a word.
[[noreturn]] void RefuseUnknownRecord(int line, const AnsiString& name) {
  throw Exception(Format("Ошибка в XML-документе: строка %d, элемент <%s>: запись неизвестного вида, допустимы "
                         "<BENEFIT1>, <BENEFIT2> и <BENEFIT3>."_sv,
                         line, ShortValue(name)));
}

// The refusal of a record element inside another: the two would be taken for one record, the
// inner one's values taking the outer one's places.
[[noreturn]] void RefuseNestedRecord(int line, const AnsiString& inner, int outerLine,
                                     const AnsiString& outer) {
  throw Exception(
      Format("Ошибка в XML-документе: строка %d, элемент <%s> вложен в элемент <%s> (строка %d): запись "
             "не может стоять внутри другой записи."_sv,
             line, ShortValue(inner), ShortValue(outer), outerLine));
}

// The refusal of an element that groups records but carries a value of a column of its own:
// which of its records the value is meant for, the document does not say.
[[noreturn]] void RefuseGroupValue(int line, const AnsiString& name, const AnsiString& value) {
  throw Exception(
      Format("Ошибка в XML-документе: строка %d, элемент <%s> объединяет записи, но сам несёт значение "
             "%s: ни одна запись не указывает его своим."_sv,
             line, ShortValue(name), value));
}

// An element open outside every record element.
struct TOuterElement {
  int Line = 0;
  AnsiString Name;
  bool NamedAsRecord = false;  // "BENEFIT..." but none of the three kinds
  AnsiString Value;            // its first attribute named after a column, as NAME="value"; "": none
  bool HoldsRecords = false;
  // A record of an unknown kind found inside it, whose refusal waits for this element's end:
  // should this element hold no records it is the record itself, and named instead.
  int UnknownLine = 0;
  AnsiString UnknownName;
  // Whether it may itself be a record of an unknown kind.
  bool MayBeRecord() const { return NamedAsRecord || !Value.empty(); }
};

}  // namespace

AnsiString UnfitFieldText(const TField* field, const AnsiString& text) {
  int width = 0, decimals = 0;
  const bool shaped = OriginShape(field, width, decimals);
  switch (field->DataType()) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
      if (text.find('\0') != AnsiString::npos) return "недопустимый символ "_a + CharacterName(0);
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
  // A document type would be taken for a missing root; what it defines is not applied.
  FReader->SetDocTypeRefused(true);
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

AnsiString TImpXml::NormalizeNumber(const AnsiString& Value, const std::vector<std::size_t>& MinusSigns) {
  AnsiString s = Value;
  const char separator = FormatSettings().DecimalSeparator;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (std::find(MinusSigns.begin(), MinusSigns.end(), i) != MinusSigns.end()) continue;
    if (s[i] == ',' || s[i] == '-' || s[i] == '=') s[i] = separator;
  }
  return Trim(s);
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
  FSkipped.clear();
  // The record element open around the current node: its line, its name, and the elements open
  // inside it, itself included (0: no record is open).
  int recordLine = 0;
  AnsiString recordName;
  int recordDepth = 0;
  // The elements open outside every record, innermost last (the root is not among them).
  std::vector<TOuterElement> outside;
  // A record of an unknown kind that ended: its refusal waits for the nearest element around it
  // that may be that record itself; without one, it is refused now.
  const auto unknownRecord = [&](int line, const AnsiString& name) {
    for (auto o = outside.rbegin(); o != outside.rend(); ++o)
      if (o->MayBeRecord()) {
        if (o->UnknownLine == 0) o->UnknownLine = line, o->UnknownName = name;
        return;
      }
    RefuseUnknownRecord(line, name);
  };
  for (;;) {
    const TXmlNodeKind node = FReader->Read();
    if (node == xnkEof) break;
    if (node == xnkElementStart) {
      const AnsiString& name = FReader->Name();
      const int kind = RecordKind(name);
      if (recordDepth > 0) {
        if (kind != 0) RefuseNestedRecord(FReader->LineNumber(), name, recordLine, recordName);
        // Named as a record of another kind: a record the register does not know, not a part of
        // this one.
        if (StartsText("BENEFIT", name)) RefuseUnknownRecord(FReader->LineNumber(), name);
        ++recordDepth;
      } else if (kind != 0) {
        DataSet->FieldByName("RTYPE");  // a table without the column cannot take records
        for (TOuterElement& o : outside) o.HoldsRecords = true;
        recordLine = FReader->LineNumber();
        recordName = name;
        recordDepth = 1;
        records.push_back(TRecord{kind, {}, recordLine, name});
      } else {
        TOuterElement o;
        o.Line = FReader->LineNumber();
        o.Name = name;
        o.NamedAsRecord = StartsText("BENEFIT", name);
        outside.push_back(std::move(o));
      }
    } else if (node == xnkElementEnd) {
      if (recordDepth > 0) {
        --recordDepth;
        continue;
      }
      if (outside.empty()) continue;  // the root's end
      const TOuterElement o = std::move(outside.back());
      outside.pop_back();
      if (o.HoldsRecords) {
        if (!o.Value.empty()) RefuseGroupValue(o.Line, o.Name, o.Value);
        if (o.UnknownLine != 0) RefuseUnknownRecord(o.UnknownLine, o.UnknownName);
      } else if (o.MayBeRecord()) {
        unknownRecord(o.Line, o.Name);
      } else if (o.UnknownLine != 0) {
        unknownRecord(o.UnknownLine, o.UnknownName);
      }
    } else if (node == xnkAttribute && recordDepth == 0) {
      // A value of a column on an element outside the records: a record of an unknown kind, or
      // a group's own value; its end decides which. The root's attributes are no one's.
      if (!outside.empty() && outside.back().Value.empty() && DataSet->FindField(FReader->Name()))
        outside.back().Value = FReader->Name() + "=\"" + ShortValue(FReader->Value()) + "\"";
    } else if (node == xnkAttribute) {
      TField* field = DataSet->FindField(FReader->Name());
      if (!field) {
        const bool named = std::any_of(FSkipped.begin(), FSkipped.end(),
                                       [&](const AnsiString& s) { return SameText(s, FReader->Name()); });
        if (!named) FSkipped.push_back(FReader->Name());
        continue;
      }
      AnsiString text;
      switch (field->DataType()) {
        case ftDate:
          text = XmlDateToText(FReader->Value());
          break;
        case ftFloat:
        case ftCurrency:
          text = NormalizeNumber(FReader->Value(), FReader->MinusSigns());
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
