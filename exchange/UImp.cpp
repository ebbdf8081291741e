#include "exchange/UImp.h"

#include <vector>

#include "framework/data/DB.h"
#include "framework/base/Format.h"
#include "framework/base/Text.h"

namespace {

// The register kind (RTYPE) of a record element, 0 for any other element.
int RecordKind(const AnsiString& Name) {
  if (SameText(Name, "BENEFIT1")) return 2;
  if (SameText(Name, "BENEFIT2")) return 3;
  if (SameText(Name, "BENEFIT3")) return 4;
  return 0;
}

}  // namespace

// One record element as read from the document: its kind and its converted values in the
// order of their attributes.
struct TImpXml::TRecord {
  int Kind = 0;
  std::vector<std::pair<TField*, AnsiString>> Values;
};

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
  std::vector<TRecord> records;
  int kind = 0;
  bool inserting = false;
  for (;;) {
    const TXmlNodeKind node = FReader->Read();
    if (node == xnkEof) break;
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
      // The kind decides which register window shows the record: only the three kinds exist.
      if (SameText(field->FieldName(), "RTYPE")) {
        const AnsiString k = Trim(text);
        if (k != "2" && k != "3" && k != "4")
          throw Exception(
              Format("Недопустимый вид записи RTYPE=\"%s\" в элементе <%s>: допустимы 2, 3 и 4."_sv,
                     FReader->Value(), FReader->CurrentElementName()));
      }
      records.back().Values.emplace_back(field, std::move(text));
    } else if (node == xnkElementEnd && RecordKind(FReader->Name()) != 0) {
      inserting = false;
      kind = 0;
    }
  }

  int count = 0;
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
        DataSet->Post();
        ++count;
      }
    }
  } catch (Exception& e) {
    finish();
    e.SetMessage(e.Message() + "\n" + Format("Добавлено записей до ошибки: %d"_sv, count));
    throw;
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return count;
}
