#include "reports/FR_Dict.h"

#include "framework/base/Text.h"
#include "framework/data/DB.h"
#include "reports/FR_DBRel.h"
#include "reports/FR_Globals.h"
#include "reports/FR_Report.h"
#include "reports/FR_Utils.h"

namespace {

int ReadInt(TStream& s) {
  std::int32_t v = 0;
  s.ReadBuffer(&v, 4);
  return v;
}

// The position of the last "." outside double quotes; npos when there is none.
std::size_t LastPoint(std::string_view s) {
  std::size_t last = std::string_view::npos;
  bool quoted = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"')
      quoted = !quoted;
    else if (s[i] == '.' && !quoted)
      last = i;
  }
  return last;
}

void ReadList(TStream& s, TfrVariables& list) {
  list.Clear();
  const int count = ReadInt(s);
  // Each entry takes at least two empty strings (three bytes each).
  if (count < 0 || count > (s.Size() - s.Position()) / 6) throw EReadError("Unsupported FRF format");
  for (int i = 0; i < count; ++i) {
    AnsiString name = frReadString23(s);
    AnsiString value = frReadString23(s);
    list.SetValue(name, value);
  }
}

void WriteList(TStream& s, const TfrVariables& list) {
  frWriteInt(s, list.Count());
  for (int i = 0; i < list.Count(); ++i) {
    frWriteString(s, list.Name(i));
    frWriteString(s, VarToStr(list.ValueByIndex(i)));
  }
}

}  // namespace

bool TfrDataDictionary::NoCase::operator()(const AnsiString& a, const AnsiString& b) const {
  return AnsiCompareText(a, b) < 0;
}

void TfrDataDictionary::Clear() {
  Variables.Clear();
  FieldAliases.Clear();
  Extras.Clear();
  FCache.clear();
}

bool TfrDataDictionary::ResolveField(const AnsiString& Text, CachedField& Result) const {
  TDataSet* ds = nullptr;
  AnsiString field;
  SplitFieldReference(Text, ds, field, FReport ? FReport->Owner() : nullptr);
  if (!ds || field.empty()) return false;
  Result.DataSet = ds;
  Result.FieldName = field;
  return true;
}

bool TfrDataDictionary::IsVariable(const AnsiString& Name) {
  if (FCache.count(Name)) return true;
  const int index = Variables.IndexOf(Name);
  if (index >= 0) {
    const AnsiString text = VarToStr(Variables.ValueByIndex(index));
    CachedField f;
    if (!text.empty() && text.find('.') != AnsiString::npos && ResolveField(text, f)) FCache[Name] = f;
    return true;
  }
  const std::size_t point = LastPoint(Name);
  if (point == std::string_view::npos) return false;
  AnsiString dsPart = Name.substr(0, point);
  AnsiString fieldPart = Name.substr(point + 1);
  const int fieldAlias = FieldAliases.IndexOf(Name);
  const int dsAlias = FieldAliases.IndexOf(dsPart);
  if (dsAlias >= 0) dsPart = VarToStr(FieldAliases.ValueByIndex(dsAlias));
  if (fieldAlias >= 0) fieldPart = VarToStr(FieldAliases.ValueByIndex(fieldAlias));
  CachedField f;
  if (dsPart.empty() || fieldPart.empty() || !ResolveField(dsPart + "." + fieldPart, f)) return false;
  FCache[Name] = f;
  return true;
}

bool TfrDataDictionary::FieldOf(const AnsiString& Name, TDataSet*& DataSet, AnsiString& FieldName) {
  DataSet = nullptr;
  FieldName.clear();
  if (!IsVariable(Name)) return false;
  if (auto cached = FCache.find(Name); cached != FCache.end()) {
    DataSet = cached->second.DataSet;
    FieldName = cached->second.FieldName;
  }
  return true;
}

void TfrDataDictionary::GetValue(const AnsiString& Name, Variant& Value) {
  Value = Null();
  auto cached = FCache.find(Name);
  if (cached != FCache.end()) {
    TDataSet* ds = cached->second.DataSet;
    if (!ds->Active()) ds->Open();
    Value = FieldValueOf(ds->FieldByName(cached->second.FieldName));
    return;
  }
  const int index = Variables.IndexOf(Name);
  if (index < 0) return;
  const int global = frVariables().IndexOf(Name);
  if (global >= 0) {
    Value = frVariables().ValueByIndex(global);
    return;
  }
  const Variant text = Variables.ValueByIndex(index);
  if (text.IsString()) {
    if (!text.ToString().empty() && FReport) Value = FReport->Calc(text.ToString());
  } else if (!text.IsEmpty()) {
    Value = text;  // a value a script assigned
  }
}

void TfrDataDictionary::LoadFromStream(TStream& Stream) {
  Clear();
  const Word marker = frReadWord(Stream);
  // A block without a marker holds the oldest layout, which is refused (decided): no template of
  // this system has one, and its category lines and built-in names are not written down, so a
  // reader could only guess them and bind variables wrongly where the refusal shows plainly.
  if (marker != frDictMarker && marker != frDictMarkerOld) throw EReadError("Unsupported FRF format");
  ReadList(Stream, Variables);
  ReadList(Stream, FieldAliases);
  ReadList(Stream, Extras);
  if (marker == frDictMarkerOld) {
    // The older content kept empty entries: an alias without a value that names no field, and
    // empty entries of the third list, are dropped.
    for (int i = FieldAliases.Count() - 1; i >= 0; --i) {
      CachedField f;
      if (VarToStr(FieldAliases.ValueByIndex(i)).empty() && !ResolveField(FieldAliases.Name(i), f))
        FieldAliases.Delete(i);
    }
    for (int i = Extras.Count() - 1; i >= 0; --i)
      if (VarToStr(Extras.ValueByIndex(i)).empty()) Extras.Delete(i);
  }
}

void TfrDataDictionary::SaveToStream(TStream& Stream) const {
  frWriteWord(Stream, frDictMarker);
  WriteList(Stream, Variables);
  WriteList(Stream, FieldAliases);
  WriteList(Stream, Extras);
}
