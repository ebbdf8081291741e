/*
 * Implements the typed fields that turn a record's native bytes into strings, numbers, dates,
 * booleans and blobs, and back again. Every read goes through TField::GetData, which asks the
 * owning data set, or the pending value while OnValidate runs; every write goes through SetData.
 * Subclasses override the typed getters and setters and the text formatting, and several first try
 * GetChars, the record's own characters, before falling back to the binary form. Text written
 * through a data set with another code page passes CheckStorableText before translation. Lookup
 * fields take their value from another data set during CalculateFields and may cache key-result
 * pairs; size, kind and data set changes need the data set inactive.
 */
#include <algorithm>
#include <cstring>

#include "framework/data/DB.h"
#include "framework/base/Text.h"

namespace {

// The messages of a text a field's file cannot hold as it is given.
// The character is named as every message of the program names one (CharacterName): one that
// shows nothing, the soft hyphen say, by its code.
constexpr std::string_view SCharNotStored = "Символ %s недопустим для поля '%s': в кодировке реестра (DOS 866) его нет"_sv;
constexpr std::string_view SControlChar = "Управляющий символ %s недопустим для поля '%s'"_sv;

// A text stored through the data set's code page (a register keeps page 866) must come back as it
// was given: a character the page lacks would be changed without a word ('€' to 'E', 'І' to 'I', a
// typographic dash to '-'), so it is refused, named, where the value enters the field, whether it
// was typed, pasted or brought in from a file. Control characters are refused too (a memo keeps
// its line breaks and tabs): they would be stored only for the export to refuse them later.
void CheckStorableText(const TField* field, TDataSet* dataSet, std::string_view text, bool memo) {
  // A data set that keeps the program's own page changes nothing and refuses nothing.
  const char probe[2] = {'\xC0', '\0'};
  // Only the first byte of the translated probe is compared.
  char probed[2] = {};
  dataSet->Translate(probe, probed, true);
  if (probed[0] == probe[0]) return;
  // Characters are checked in order, and the first refused one raises; the error names the
  // character and the field's display name.
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // The text is handled as a C string: checking stops at the first NUL, where
    // TStringField::SetAsString also stops copying.
    if (u == 0) break;
    if (u < 32 || u == 127) {
      // Only a memo keeps CR, LF and tab; a tab in a string field is refused, while the same tab
      // in a memo passes.
      if (memo && (c == '\r' || c == '\n' || c == '\t')) continue;
      DatabaseErrorFmt(SControlChar, {AnsiCharacterName(c), field->DisplayName()});
    }
    // Only bytes from 128 up take the round trip below.
    if (u < 128) continue;
    const char one[2] = {c, '\0'};
    char oem[2] = {}, back[2] = {};
    // This is a round trip into the page and back: a character that comes back as something else
    // raises the error.
    dataSet->Translate(one, oem, true);
    dataSet->Translate(oem, back, false);
    if (back[0] != c) DatabaseErrorFmt(SCharNotStored, {AnsiCharacterName(c), field->DisplayName()});
  }
}

}  // namespace

AnsiString StorableTextFault(const TField* field, std::string_view text) {
  // With no field or no data set the result is the empty text, the same as for a text that would
  // be stored.
  if (!field || !field->DataSet()) return AnsiString();
  try {
    // The memo rules apply only to ftMemo. The check's exception is turned into its message, so
    // the fault is returned rather than thrown.
    CheckStorableText(field, field->DataSet(), text, field->DataType() == ftMemo);
  } catch (const EDatabaseError& e) {
    return e.Message();
  }
  return AnsiString();
}

namespace {

bool KeysEqual(const Variant& a, const Variant& b) {
  // Scalar and array keys never match each other. Arrays must have the same bounds and equal
  // elements, so [1..2] and [0..1] holding the same values differ.
  if (a.IsArray() != b.IsArray()) return false;
  if (!a.IsArray()) return VarEquals(a, b);
  if (a.LowBound() != b.LowBound() || a.HighBound() != b.HighBound()) return false;
  for (int i = a.LowBound(); i <= a.HighBound(); ++i)
    if (!VarEquals(a[i], b[i])) return false;
  return true;
}

bool HasNullKey(const Variant& keys) {
  // A null or empty key, or any such element of an array key, leaves nothing to look up.
  if (!keys.IsArray()) return keys.IsNull() || keys.IsEmpty();
  for (int i = keys.LowBound(); i <= keys.HighBound(); ++i)
    if (keys[i].IsNull() || keys[i].IsEmpty()) return true;
  return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a plain integer text (an optional '-' and 1 to 18 digits) when it lies in
// [lo, hi]; false for anything else.
bool IntegerOfChars(std::string_view t, Int64 lo, Int64 hi, Int64& value) {
  std::size_t i = 0;
  const bool negative = !t.empty() && t[0] == '-';
  if (negative) i = 1;
  // Empty text, a lone '-' or more than 18 digits are refused. With at most 18 digits, v stays
  // below 10^18 and cannot overflow Int64.
  if (t.size() == i || t.size() - i > 18) return false;
  Int64 v = 0;
  for (; i < t.size(); ++i) {
    // Spaces, '+', a decimal point or any other character make the text not plain.
    if (!IsDigit(t[i])) return false;
    v = v * 10 + (t[i] - '0');
  }
  if (negative) v = -v;
  // With the smallint range, '-00042' gives -42, and '40000' is refused.
  if (v < lo || v > hi) return false;
  value = v;
  return true;
}

// The general 15-digit text (FloatToStrF ffGeneral, precision 15) of the number a plain decimal
// text spells ("-0012.50" gives "-12.5"), made from its digits. Only where that text is the
// fixed form of the digits themselves: at most 15 significant digits (such a decimal reads as
// the one double whose 15-digit form it is), at most four decimals once the trailing zeros go,
// and a magnitude of 0.001 up to below 1e14; false for anything else.
bool GeneralTextOfDecimal(std::string_view t, AnsiString& out) {
  std::size_t i = 0;
  const bool negative = !t.empty() && t[0] == '-';
  if (negative) i = 1;
  std::size_t intBegin = i;
  while (i < t.size() && IsDigit(t[i])) ++i;
  const std::size_t intEnd = i;
  std::size_t fracBegin = i, fracEnd = i;
  if (i < t.size() && t[i] == '.') {
    fracBegin = ++i;
    while (i < t.size() && IsDigit(t[i])) ++i;
    fracEnd = i;
  }
  // The text must be consumed entirely and hold at least one digit, so '', '-', '.' and '1e5' are
  // refused.
  if (i != t.size() || (intEnd == intBegin && fracEnd == fracBegin)) return false;  // not a number
  while (intBegin < intEnd && t[intBegin] == '0') ++intBegin;
  while (fracEnd > fracBegin && t[fracEnd - 1] == '0') --fracEnd;
  // Once leading whole-part zeros and trailing decimal zeros are dropped, '-0012.50' keeps '12'
  // and '5'.
  const std::size_t intDigits = intEnd - intBegin, fracDigits = fracEnd - fracBegin;
  if (intDigits == 0 && fracDigits == 0) {
    // '0', '-0.00' and '000' all give '0', with no sign.
    out = "0";  // zero, either sign
    return true;
  }
  // '0.00123' (five decimals) and a 15-digit whole part are both refused.
  if (fracDigits > 4 || intDigits > 14 || intDigits + fracDigits > 15) return false;
  // With no whole part and four decimals, three leading zeros mean 0.0001 to 0.0009, so '0.0005'
  // is refused while '0.0012' passes.
  if (intDigits == 0 && fracDigits == 4 && t.substr(fracBegin, 3) == "000") return false;  // below 0.001
  // The longest text is a sign, 15 digits and a separator, 17 characters in all.
  char text[24];
  char* at = text;
  if (negative) *at++ = '-';
  // A value below 1 gets a leading '0', so '.5' becomes '0.5'.
  if (intDigits == 0) *at++ = '0';
  for (std::size_t k = intBegin; k < intEnd; ++k) *at++ = t[k];
  // The program's decimal separator, not the one in the text, separates the decimals.
  if (fracDigits) {
    *at++ = FormatSettings().DecimalSeparator;
    for (std::size_t k = fracBegin; k < fracEnd; ++k) *at++ = t[k];
  }
  out.assign(text, std::size_t(at - text));
  return true;
}

// The text in the short date format of a date kept as eight digits yyyymmdd; false when the
// digits are no date or the format needs the general formatter.
bool ShortDateTextOfChars(std::string_view t, AnsiString& out) {
  // Anything other than exactly eight characters is refused before the eight bytes are loaded as
  // one word.
  if (t.size() != 8) return false;
  std::uint64_t word;  // eight digits: every byte 0x30..0x39
  std::memcpy(&word, t.data(), 8);
  constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ull, kDigits = 0x3030303030303030ull;
  // Every byte must have high nibble 3, and adding 6 to it must keep the nibble there, which only
  // 0x30..0x39 do: '9' becomes 0x3F and passes, while ':' becomes 0x40 and fails. No byte exceeds
  // 0x45 after the addition, so no carry reaches its neighbour.
  if ((word & kHigh) != kDigits || ((word + 0x0606060606060606ull) & kHigh) != kDigits) return false;
  auto at = [&](int i) { return t[std::size_t(i)] - '0'; };
  const int year = at(0) * 1000 + at(1) * 100 + at(2) * 10 + at(3);
  const int month = at(4) * 10 + at(5);
  const int day = at(6) * 10 + at(7);
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Year 0000, month 00 or 13 and day 00 are refused; '20240431' fails on the table's 30 days for
  // April.
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  if (day > kDays[month - 1]) {  // only 29 February of a leap year lies past the table
    // 19000229 is refused because 1900 divides by 100 but not by 400; 20000229 passes.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (!(month == 2 && day == 29 && leap)) return false;
  }
  // When FormatDateFast cannot build the format, the false result sends the caller to its slower
  // path.
  return FormatDateFast(FormatSettings().ShortDateFormat, year, month, day, out);
}

}  // namespace

// ---- TField -------------------------------------------------------------------------------------

TField::TField(TComponent* AOwner) : TComponent(AOwner) { FValidChars.set(); }

TField::~TField() {
  // Leaving the data set's list here is what lets TFields::Clear delete fields until the list is
  // empty.
  if (FDataSet) FDataSet->FFields->Remove(this);
}

void TField::SetDataSet(TDataSet* value) {
  if (value == FDataSet) return;
  // Both the old and the new data set must be inactive. The name is checked against the new list
  // before the field leaves the old one, so a clash leaves the field where it was.
  if (FDataSet) FDataSet->CheckInactive();
  if (value) {
    value->CheckInactive();
    if (!FFieldName.empty()) value->FFields->CheckFieldName(FFieldName);
  }
  if (FDataSet) FDataSet->FFields->Remove(this);
  FDataSet = nullptr;
  if (value) value->FFields->Add(this);
  FDataSet = value;
}

void TField::SetFieldName(const AnsiString& value) {
  // A change of letter case alone is not checked, since the field would otherwise find itself as a
  // duplicate.
  if (FDataSet && !AnsiSameText(value, FFieldName)) FDataSet->FFields->CheckFieldName(value);
  FFieldName = value;
  // Every rename raises a field-list change, even when the name is unchanged.
  if (FDataSet) FDataSet->FFields->Changed();
}

void TField::SetFieldKind(TFieldKind value) {
  if (value == FFieldKind) return;
  // The kind can change only while the data set is inactive.
  CheckInactive();
  FFieldKind = value;
}

// The result is the field's position in the data set's list, or -1 when it belongs to no data set.
int TField::Index() const { return FDataSet ? FDataSet->FFields->IndexOf(this) : -1; }

void TField::SetIndex(int value) {
  // Without a data set the call does nothing; otherwise SetFieldIndex clamps out-of-range values.
  if (FDataSet) FDataSet->FFields->SetFieldIndex(this, value);
}

void TField::SetSize(int value) {
  // A size change needs the data set inactive.
  CheckInactive();
  FSize = value;
}

void TField::CheckInactive() const {
  if (FDataSet) FDataSet->CheckInactive();
}

void TField::PropertyChanged(bool layoutAffected) {
  // Property changes reach only an open data set: the ones that affect layout as deLayoutChange,
  // the rest as dePropertyChange.
  if (FDataSet && FDataSet->Active())
    FDataSet->DataEvent(layoutAffected ? deLayoutChange : dePropertyChange, 0);
}

void TField::SetDisplayLabel(const AnsiString& value) {
  // A label equal to the field name (compared case-sensitively) is stored empty, so setting 'Name'
  // on field 'Name' keeps no label of its own.
  FDisplayLabel = value == FFieldName ? AnsiString() : value;
  PropertyChanged(true);
}

void TField::SetDisplayWidth(int value) {
  FDisplayWidth = value;
  PropertyChanged(true);
}

void TField::SetDisplayFormat(const AnsiString& value) {
  FDisplayFormat = value;
  PropertyChanged(false);
}

void TField::SetEditFormat(const AnsiString& value) {
  FEditFormat = value;
  PropertyChanged(false);
}

void TField::SetEditMask(const AnsiString& value) {
  FEditMask = value;
  PropertyChanged(false);
}

void TField::SetAlignment(TAlignment value) {
  FAlignment = value;
  PropertyChanged(false);
}

void TField::SetVisible(bool value) {
  FVisible = value;
  PropertyChanged(true);
}

void TField::SetReadOnly(bool value) {
  FReadOnly = value;
  PropertyChanged(false);
}

bool TField::GetData(void* buffer) const {
  // While OnValidate runs, reads come from the value being validated, not from the record, so the
  // handler sees the new value; a null pending value reads as null. A blob's pending value is an
  // AnsiString object; any other is DataSize raw bytes.
  if (FValidating) {
    if (!FValueBuffer) return false;
    if (buffer) {
      if (IsBlob())
        *static_cast<AnsiString*>(buffer) = *static_cast<const AnsiString*>(FValueBuffer);
      else
        std::memcpy(buffer, FValueBuffer, DataSize());
    }
    return true;
  }
  // Outside validation, a field without a data set raises instead of reading.
  if (!FDataSet) DatabaseErrorFmt(dbtext::SDataSetMissing, {DisplayName()});
  return FDataSet->GetFieldData(const_cast<TField*>(this), buffer);
}

bool TField::GetChars(std::string_view& text) const {
  // This is false unless ReadsChars allows it and the data set hands out the record's characters;
  // callers then read the binary form through GetData.
  return ReadsChars() && FDataSet->GetFieldChars(const_cast<TField*>(this), text);
}

void TField::SetData(const void* buffer) {
  if (!FDataSet) DatabaseErrorFmt(dbtext::SDataSetMissing, {DisplayName()});
  FDataSet->SetFieldData(this, buffer);
}

// A null target buffer only asks whether a value exists.
bool TField::IsNull() const { return !GetData(nullptr); }

void TField::Validate(const void* buffer) {
  // Without an OnValidate handler nothing is staged. Otherwise the pending buffer is staged for
  // the handler and cleared on both paths, so later reads go back to the record.
  TFieldNotifyEvent handler = OnValidate;
  if (!handler) return;
  FValueBuffer = buffer;
  FValidating = true;
  try {
    handler(this);
  } catch (...) {
    FValidating = false;
    FValueBuffer = nullptr;
    throw;
  }
  FValidating = false;
  FValueBuffer = nullptr;
}

void TField::Change() {
  TFieldNotifyEvent handler = OnChange;
  if (handler) handler(this);
}

void TField::AccessError(std::string_view typeName) const {
  DatabaseErrorFmt(dbtext::SFieldAccessError, {DisplayName(), typeName});
}

void TField::RangeError(const AnsiString& value, const AnsiString& min, const AnsiString& max) const {
  DatabaseErrorFmt(dbtext::SFieldRangeError, {value, DisplayName(), min, max});
}

AnsiString TField::GetAsString() const { AccessError("String"); }
int TField::GetAsInteger() const { AccessError("Integer"); }
Int64 TField::GetAsLargeInt() const { AccessError("LargeInt"); }
double TField::GetAsFloat() const { AccessError("Float"); }
Currency TField::GetAsCurrency() const { AccessError("Currency"); }
TDateTime TField::GetAsDateTime() const { AccessError("DateTime"); }
bool TField::GetAsBoolean() const { AccessError("Boolean"); }
Variant TField::GetAsVariant() const { AccessError("Variant"); }
void TField::SetAsString(const AnsiString&) { AccessError("String"); }
void TField::SetAsInteger(int) { AccessError("Integer"); }
void TField::SetAsLargeInt(Int64) { AccessError("LargeInt"); }
void TField::SetAsFloat(double) { AccessError("Float"); }
// The default currency setter converts to double and goes through SetAsFloat.
void TField::SetAsCurrency(Currency value) { SetAsFloat(value.ToDouble()); }
void TField::SetAsDateTime(TDateTime) { AccessError("DateTime"); }
void TField::SetAsBoolean(bool) { AccessError("Boolean"); }
void TField::SetVarValue(const Variant&) { AccessError("Variant"); }

void TField::SetAsVariant(const Variant& value) {
  // Null or Empty clears the field; any other value goes to the type's SetVarValue.
  if (value.IsNull() || value.IsEmpty())
    Clear();
  else
    SetVarValue(value);
}

Variant TField::GetStateValue(TDataSetState state) const {
  if (!FDataSet) DatabaseErrorFmt(dbtext::SDataSetMissing, {DisplayName()});
  // The temporary state makes GetAsVariant read the old or the new record buffer; the state is
  // restored even when reading throws.
  TDataSetState saved = FDataSet->SetTempState(state);
  Variant result;
  try {
    result = GetAsVariant();
  } catch (...) {
    FDataSet->RestoreState(saved);
    throw;
  }
  FDataSet->RestoreState(saved);
  return result;
}

Variant TField::OldValue() const { return GetStateValue(dsOldValue); }
Variant TField::NewValue() const { return GetStateValue(dsNewValue); }

void TField::GetText(AnsiString& text, bool) const { text = GetAsString(); }

// An OnGetText handler replaces GetText entirely; Text asks for the edit form (false), and
// DisplayText for the display form (true).
AnsiString TField::Text() const {
  AnsiString text;
  TFieldGetTextEvent handler = OnGetText;
  if (handler)
    handler(const_cast<TField*>(this), text, false);
  else
    GetText(text, false);
  return text;
}

AnsiString TField::DisplayText() const {
  AnsiString text;
  TFieldGetTextEvent handler = OnGetText;
  if (handler)
    handler(const_cast<TField*>(this), text, true);
  else
    GetText(text, true);
  return text;
}

void TField::SetText(const AnsiString& value) {
  // When an OnSetText handler is set, AssignText is not called.
  TFieldSetTextEvent handler = OnSetText;
  if (handler)
    handler(this, value);
  else
    AssignText(value);
}

bool TField::CanModify() const {
  // A field that is read-only, has no data set, or whose data set is closed is never modifiable.
  if (FReadOnly || !FDataSet || !FDataSet->Active()) return false;
  switch (FFieldKind) {
    case fkData:
    case fkInternalCalc:
      return FDataSet->CanModify();
    case fkLookup: {
      // A lookup field is modifiable through its key fields, so every one of them must be
      // modifiable, and with no key fields it is not. Calculated fields fall to the default and
      // are never modifiable.
      if (FKeyFields.empty()) return false;
      std::vector<TField*> keys;
      FDataSet->GetFieldList(keys, FKeyFields);
      for (TField* key : keys)
        if (!key->CanModify()) return false;
      return true;
    }
    default:
      return false;
  }
}

void TField::FocusControl() {
  if (!FDataSet || !FDataSet->Active()) return;
  TField* field = this;
  // The event carries the address of a local pointer to this field, which is valid only during the
  // DataEvent call.
  FDataSet->DataEvent(deFocusControl, reinterpret_cast<std::intptr_t>(&field));
}

// Binding and unbinding both drop the cached lookup pairs.
void TField::Bind(bool) { FLookupList.clear(); }

void TField::SetKeyFields(const AnsiString& value) {
  FKeyFields = value;
  // Cached pairs belong to the old settings, so every lookup setting clears them.
  FLookupList.clear();
}

void TField::SetLookupDataSet(TDataSet* value) {
  if (value == FLookupDataSet) return;
  // The free notification moves from the old lookup data set to the new one, so Notification
  // learns when the new one is destroyed.
  if (FLookupDataSet) RemoveFreeNotification(FLookupDataSet);
  FLookupDataSet = value;
  if (value) FreeNotification(value);
  FLookupList.clear();
}

void TField::SetLookupKeyFields(const AnsiString& value) {
  FLookupKeyFields = value;
  FLookupList.clear();
}

void TField::SetLookupResultField(const AnsiString& value) {
  FLookupResultField = value;
  FLookupList.clear();
}

void TField::SetLookupCache(bool value) {
  FLookupCache = value;
  FLookupList.clear();
}

void TField::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // A destroyed lookup data set is forgotten together with its cached results; later calculations
  // give Null.
  if (Operation == opRemove && AComponent == FLookupDataSet) {
    FLookupDataSet = nullptr;
    FLookupList.clear();
  }
}

// Runs in the data set's dsCalcFields state: the key fields read the record being calculated.
void TField::CalcLookupValue() {
  // The result stays Null when the lookup data set is missing or closed, or when any key is null.
  Variant result = Null();
  if (FLookupDataSet && FLookupDataSet->Active()) {
    Variant keys = FDataSet->FieldValues(FKeyFields);
    if (!HasNullKey(keys)) {
      bool cached = false;
      if (FLookupCache) {
        // The cache is searched linearly with KeysEqual. Null results are cached too, and the
        // cache grows until a setting change, Bind or Notification clears it.
        for (const auto& entry : FLookupList)
          if (KeysEqual(entry.first, keys)) {
            result = entry.second;
            cached = true;
            break;
          }
      }
      if (!cached) {
        // Lookup matches exactly. keys is a scalar for one key field and an array for several, as
        // FieldValues returns it.
        result = FLookupDataSet->Lookup(FLookupKeyFields, keys, FLookupResultField);
        if (FLookupCache) FLookupList.emplace_back(keys, result);
      }
    }
  }
  // Writing Null clears the field through SetAsVariant.
  SetAsVariant(result);
}

// ---- TStringField -------------------------------------------------------------------------------

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
  // A new string field defaults to 20 characters.
  SetDataType(ftString);
  SetSize(20);
}

void TStringField::SetFixedChar(bool value) {
  FFixedChar = value;
  // Only ftString and ftFixedChar swap; a wide string type is left as it is.
  if (value && DataType() == ftString) SetDataType(ftFixedChar);
  if (!value && DataType() == ftFixedChar) SetDataType(ftString);
}

bool TStringField::GetValue(AnsiString& value) const {
  // Read for every row a grid or a report shows. Straight from the record's characters when the
  // data set keeps them (translated into the result), else through a buffer on the stack
  // for the usual widths.
  if (ReadsChars() && DataSet()->GetFieldString(const_cast<TStringField*>(this), value, FTransliterate)) {
    // Fixed-width values lose their trailing padding on both paths.
    if (FFixedChar) value = TrimRight(value);
    return true;
  }
  // The buffer holds DataSize bytes plus a terminator: widths up to 511 fit the 512-byte stack
  // buffer, and wider ones use a heap vector.
  const auto size = static_cast<std::size_t>(DataSize()) + 1;
  char local[512];
  std::vector<char> large;
  char* buffer = local;
  if (size > sizeof local) {
    large.assign(size, '\0');
    buffer = large.data();
  } else {
    buffer[0] = '\0';
  }
  if (!GetData(buffer)) return false;
  // The buffer is terminated at its last byte even if the data set filled the whole width.
  buffer[size - 1] = '\0';
  std::size_t length = 0;
  // Translate works in place, and its returned length is clamped to 0..size-1; without
  // transliteration the length stops at the first NUL.
  if (FTransliterate && DataSet())
    length = std::min<std::size_t>(std::size_t(std::max(0, DataSet()->Translate(buffer, buffer, false))), size - 1);
  else
    length = strnlen(buffer, size - 1);
  value.assign(buffer, length);
  if (FFixedChar) value = TrimRight(value);
  return true;
}

void TStringField::SetAsString(const AnsiString& value) {
  std::vector<char> buffer(static_cast<std::size_t>(DataSize()) + 1, '\0');
  // At most Size bytes are copied, stopping at an embedded NUL, so with Size 5, 'abcdefg' stores
  // 'abcde'. The rest of the DataSize+1 buffer stays zero.
  std::size_t n = strnlen(value.data(), std::min<std::size_t>(value.size(), std::max(Size(), 0)));
  std::memcpy(buffer.data(), value.data(), n);
  if (FTransliterate && DataSet()) {
    // The check runs before translation, so the error names the character as given, and it sees
    // only the bytes that will be stored.
    CheckStorableText(this, DataSet(), std::string_view(buffer.data(), n), false);
    DataSet()->Translate(buffer.data(), buffer.data(), true);
  }
  SetData(buffer.data());
}

AnsiString TStringField::GetAsString() const {
  AnsiString value;
  // No value gives the empty string.
  if (!GetValue(value)) value.clear();
  return value;
}

// Leading and trailing spaces are removed before parsing.
int TStringField::GetAsInteger() const { return StrToInt(Trim(GetAsString())); }
Int64 TStringField::GetAsLargeInt() const { return StrToInt64(Trim(GetAsString())); }
double TStringField::GetAsFloat() const { return StrToFloat(Trim(GetAsString())); }

bool TStringField::GetAsBoolean() const {
  AnsiString s = GetAsString();
  // Only the first character counts: 'Yes' and 't' are true, while 'False', '1' and the empty
  // string are false.
  return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
}

TDateTime TStringField::GetAsDateTime() const { return StrToDateTime(GetAsString()); }

Variant TStringField::GetAsVariant() const {
  AnsiString value;
  // A null field gives Null rather than an empty string.
  return GetValue(value) ? Variant(value) : Null();
}

TWideStringField::TWideStringField(TComponent* AOwner) : TStringField(AOwner) { SetDataType(ftWideString); }

// ---- Numbers ------------------------------------------------------------------------------------

TNumericField::TNumericField(TComponent* AOwner) : TField(AOwner) {
  SetAlignment(taRightJustify);
  // Numeric fields accept only signs and digits; subclasses add exponent letters or decimal marks.
  FValidChars.reset();
  for (char c : std::string_view("+-0123456789")) FValidChars.set(static_cast<unsigned char>(c));
}

void TNumericField::SetIntegerString(const AnsiString& value) {
  // Empty text clears the field. Otherwise the trimmed text must parse as a 64-bit integer, and
  // the range check is left to SetAsLargeInt.
  if (value.empty()) {
    Clear();
    return;
  }
  Int64 number = 0;
  if (!TryStrToInt64(Trim(value), number))
    DatabaseErrorFmt(dbtext::SInvalidIntegerValue, {value, DisplayName()});
  SetAsLargeInt(number);
}

AnsiString TNumericField::IntegerText(Int64 value, bool displayText) const {
  const AnsiString& format = TextFormat(displayText);
  // With a display or edit format the value is formatted as a double; without one it is plain
  // decimal.
  return format.empty() ? IntToStr(value) : FormatFloat(format, static_cast<double>(value));
}

TIntegerField::TIntegerField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftInteger); }

// Smallint and word take two bytes; integer and autoinc take four.
int TIntegerField::DataSize() const { return DataType() == ftSmallint || DataType() == ftWord ? 2 : 4; }

bool TIntegerField::GetValue(Int64& value) const {
  // A plain integer text the data set keeps, within the field's range, is read as it is.
  if (std::string_view chars; GetChars(chars)) {
    const TFieldType type = DataType();
    // The ranges for the character path are -32768..32767 for smallint, 0..65535 for word and
    // 32-bit signed otherwise; '70000' on a word field is refused here, and the binary form is
    // read instead.
    const Int64 lo = type == ftSmallint ? INT16_MIN : type == ftWord ? 0 : INT32_MIN;
    const Int64 hi = type == ftSmallint ? INT16_MAX : type == ftWord ? UINT16_MAX : INT32_MAX;
    if (IntegerOfChars(chars, lo, hi, value)) return true;
  }
  if (DataSize() == 2) {
    std::uint16_t raw = 0;
    if (!GetData(&raw)) return false;
    // The same two bytes 0xFFFF read as 65535 for a word and as -1 for a smallint.
    value = DataType() == ftWord ? Int64(raw) : Int64(static_cast<std::int16_t>(raw));
    return true;
  }
  std::int32_t raw = 0;
  if (!GetData(&raw)) return false;
  value = raw;
  return true;
}

void TIntegerField::SetAsLargeInt(Int64 value) {
  Int64 lo = FMinRange, hi = FMaxRange;
  // Custom limits apply only when at least one is nonzero, and both zero means the type's own
  // range. A word field refuses 70000 against 0..65535, and with limits 1..10 it refuses 11.
  if (FMinValue != 0 || FMaxValue != 0) {
    lo = FMinValue;
    hi = FMaxValue;
  }
  if (value < lo || value > hi) RangeError(IntToStr(value), IntToStr(lo), IntToStr(hi));
  if (DataSize() == 2) {
    // The value has already passed the range check, and the cast keeps its low 16 bits, which read
    // back correctly as signed or unsigned for the type.
    std::uint16_t raw = static_cast<std::uint16_t>(value);
    SetData(&raw);
  } else {
    std::int32_t raw = static_cast<std::int32_t>(value);
    SetData(&raw);
  }
}

// The value is rounded before the range check.
void TIntegerField::SetAsFloat(double value) { SetAsLargeInt(Round(value)); }

void TIntegerField::SetAsString(const AnsiString& value) { SetIntegerString(value); }

AnsiString TIntegerField::GetAsString() const {
  Int64 value = 0;
  return GetValue(value) ? IntToStr(value) : AnsiString();
}

int TIntegerField::GetAsInteger() const {
  Int64 value = 0;
  return GetValue(value) ? static_cast<int>(value) : 0;
}

Int64 TIntegerField::GetAsLargeInt() const {
  Int64 value = 0;
  return GetValue(value) ? value : 0;
}

double TIntegerField::GetAsFloat() const { return static_cast<double>(GetAsLargeInt()); }

Variant TIntegerField::GetAsVariant() const {
  Int64 value = 0;
  // The value fits in an int, since at most four bytes are stored.
  return GetValue(value) ? Variant(static_cast<int>(value)) : Null();
}

void TIntegerField::SetVarValue(const Variant& value) {
  // Strings go through text parsing, so an empty string clears the field.
  if (value.IsString())
    SetAsString(value.ToString());
  else
    SetAsLargeInt(value.ToInt64());
}

void TIntegerField::GetText(AnsiString& text, bool displayText) const {
  Int64 value = 0;
  text = GetValue(value) ? IntegerText(value, displayText) : AnsiString();
}

TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner) {
  SetDataType(ftSmallint);
  FMinRange = -32768;
  FMaxRange = 32767;
}

TWordField::TWordField(TComponent* AOwner) : TIntegerField(AOwner) {
  SetDataType(ftWord);
  FMinRange = 0;
  FMaxRange = 65535;
}

TAutoIncField::TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner) { SetDataType(ftAutoInc); }

TLargeintField::TLargeintField(TComponent* AOwner) : TNumericField(AOwner) { SetDataType(ftLargeint); }

bool TLargeintField::GetValue(Int64& value) const {
  // 19-digit texts, which include the Int64 extremes, are refused by IntegerOfChars and read from
  // the binary form.
  if (std::string_view chars; GetChars(chars) && IntegerOfChars(chars, INT64_MIN, INT64_MAX, value)) return true;
  std::int64_t raw = 0;
  if (!GetData(&raw)) return false;
  value = raw;
  return true;
}

void TLargeintField::SetAsLargeInt(Int64 value) {
  // There is no range check here.
  std::int64_t raw = value;
  SetData(&raw);
}

void TLargeintField::SetAsFloat(double value) { SetAsLargeInt(Round(value)); }

void TLargeintField::SetAsString(const AnsiString& value) { SetIntegerString(value); }

AnsiString TLargeintField::GetAsString() const {
  Int64 value = 0;
  return GetValue(value) ? IntToStr(value) : AnsiString();
}

int TLargeintField::GetAsInteger() const { return static_cast<int>(GetAsLargeInt()); }

Int64 TLargeintField::GetAsLargeInt() const {
  Int64 value = 0;
  return GetValue(value) ? value : 0;
}

double TLargeintField::GetAsFloat() const { return static_cast<double>(GetAsLargeInt()); }

Variant TLargeintField::GetAsVariant() const {
  Int64 value = 0;
  return GetValue(value) ? Variant(static_cast<long long>(value)) : Null();
}

void TLargeintField::GetText(AnsiString& text, bool displayText) const {
  Int64 value = 0;
  text = GetValue(value) ? IntegerText(value, displayText) : AnsiString();
}

TFloatField::TFloatField(TComponent* AOwner) : TNumericField(AOwner) {
  SetDataType(ftFloat);
  // Exponent letters are allowed in typed input; decimal marks come through IsValidChar.
  FValidChars.set('E');
  FValidChars.set('e');
}

namespace {

// A typed or pasted number: ',' and '.' alike stand for the decimal separator, whichever the
// program's is (an operator types either).
AnsiString WithDecimalSeparator(const AnsiString& text) {
  AnsiString t = Trim(text);
  const char separator = FormatSettings().DecimalSeparator;
  // With ',' as the separator, both '1.5' and '1,5' become '1,5'.
  for (char& c : t)
    if (c == ',' || c == '.') c = separator;
  return t;
}

// Accepts ',', '.' and the program's separator.
bool IsDecimalMark(char c) { return c == ',' || c == '.' || c == FormatSettings().DecimalSeparator; }

}  // namespace

bool TFloatField::IsValidChar(char c) const { return IsDecimalMark(c) || TNumericField::IsValidChar(c); }

void TFloatField::SetCurrency(bool value) {
  FCurrency = value;
  PropertyChanged(false);
}

void TFloatField::SetPrecision(int value) {
  // Precision is held within 2..15: 1 becomes 2, and 20 becomes 15.
  FPrecision = value < 2 ? 2 : value > 15 ? 15 : value;
  PropertyChanged(false);
}

bool TFloatField::GetValue(double& value) const {
  double raw = 0;
  if (!GetData(&raw)) return false;
  value = raw;
  return true;
}

void TFloatField::SetAsFloat(double value) {
  // Limits apply only when at least one of them is nonzero.
  if ((FMinValue != 0 || FMaxValue != 0) && (value < FMinValue || value > FMaxValue))
    RangeError(FloatToStr(value), FloatToStr(FMinValue), FloatToStr(FMaxValue));
  SetData(&value);
}

void TFloatField::SetAsString(const AnsiString& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  double number = 0;
  // Empty text clears the field. Otherwise the trimmed text, with either decimal mark, must parse,
  // and the limits follow in SetAsFloat.
  if (!TryStrToFloat(WithDecimalSeparator(value), number))
    DatabaseErrorFmt(dbtext::SInvalidFloatValue, {value, DisplayName()});
  SetAsFloat(number);
}

bool TFloatField::GeneralCharsText(AnsiString& text) const {
  std::string_view chars;
  // The record's characters are used only at precision 15, the only precision whose general text
  // GeneralTextOfDecimal builds.
  return FPrecision >= 15 && GetChars(chars) && GeneralTextOfDecimal(chars, text);
}

AnsiString TFloatField::GetAsString() const {
  AnsiString text;
  if (GeneralCharsText(text)) return text;
  double value = 0;
  return GetValue(value) ? FloatToStrF(value, ffGeneral, FPrecision, 0) : AnsiString();
}

// The value is rounded, not truncated.
int TFloatField::GetAsInteger() const { return static_cast<int>(Round(GetAsFloat())); }
Int64 TFloatField::GetAsLargeInt() const { return Round(GetAsFloat()); }

double TFloatField::GetAsFloat() const {
  double value = 0;
  return GetValue(value) ? value : 0.0;
}

Variant TFloatField::GetAsVariant() const {
  double value = 0;
  return GetValue(value) ? Variant(value) : Null();
}

void TFloatField::GetText(AnsiString& text, bool displayText) const {
  // The character path serves only plain general text; a currency flag or a format goes through
  // the double.
  if (!FCurrency && TextFormat(displayText).empty() && GeneralCharsText(text)) return;
  double value = 0;
  if (!GetValue(value)) {
    text.clear();
    return;
  }
  const AnsiString& format = TextFormat(displayText);
  if (!format.empty()) {
    text = FormatFloat(format, value);
  } else if (FCurrency) {
    // Display text uses the currency form and edit text the fixed form, both with the program's
    // currency decimals.
    text =
        FloatToStrF(value, displayText ? ffCurrency : ffFixed, FPrecision, FormatSettings().CurrencyDecimals);
  } else {
    text = FloatToStrF(value, ffGeneral, FPrecision, 0);
  }
}

TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner) {
  SetDataType(ftCurrency);
  // This is a float field with the currency flag set, so its text uses currency formatting.
  SetCurrency(true);
}

// ---- TBCDField ------------------------------------------------------------------------------------

TBCDField::TBCDField(TComponent* AOwner) : TNumericField(AOwner) {
  SetDataType(ftBCD);
  // For BCD, Size is the number of decimals kept, here 4.
  SetSize(4);
}

bool TBCDField::IsValidChar(char c) const { return IsDecimalMark(c) || TNumericField::IsValidChar(c); }

void TBCDField::SetCurrency(bool value) {
  FCurrency = value;
  PropertyChanged(false);
}

void TBCDField::SetPrecision(int value) {
  // Precision is held within 0..32, and 0 means no digit limit when storing.
  FPrecision = std::clamp(value, 0, 32);
  PropertyChanged(false);
}

bool TBCDField::GetValue(::Currency& value) const {
  Int64 raw = 0;
  if (!GetData(&raw)) return false;
  // The stored eight bytes are the currency's raw value, which SetAsCurrency treats as scaled by
  // 10000.
  value = ::Currency::FromRaw(raw);
  return true;
}

void TBCDField::SetAsCurrency(::Currency value) {
  // Rounded to the field's decimals, halves away from zero.
  int decimals = std::clamp(Size(), 0, 4);
  Int64 step = 1;
  // step is 10^(4-decimals): 100 for two decimals and 1 for four, so a value with four decimals is
  // stored unchanged.
  for (int i = decimals; i < 4; ++i) step *= 10;
  Int64 raw = value.Raw();
  if (step > 1) {
    Int64 q = raw / step, r = raw % step;
    // Halves round away from zero: with two decimals, 1.2345 (raw 12345) becomes 1.23, and -1.2350
    // (raw -12350) becomes -1.24.
    if (2 * (r < 0 ? -r : r) >= step) q += raw < 0 ? -1 : 1;
    raw = q * step;
  }
  value = ::Currency::FromRaw(raw);
  // The limits are checked on the rounded value, and only when one of them is nonzero.
  if ((FMinValue.Raw() != 0 || FMaxValue.Raw() != 0) && (value < FMinValue || value > FMaxValue))
    RangeError(CurrToStr(value), CurrToStr(FMinValue), CurrToStr(FMaxValue));
  if (FPrecision > 0) {
    // Digits the value needs: the whole part's and the decimals the field keeps.
    Int64 whole = (raw < 0 ? -raw : raw) / 10000;
    int digits = decimals;
    // 12345.67 with two decimals needs 5+2 = 7 digits and overflows a precision of 6.
    for (; whole > 0; whole /= 10) ++digits;
    if (digits > FPrecision) DatabaseError("BCD overflow");
  }
  SetData(&raw);
}

void TBCDField::SetAsString(const AnsiString& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  ::Currency number;
  // Parsed as currency after the decimal marks are unified; rounding to the field's decimals
  // follows in SetAsCurrency.
  if (!TryStrToCurr(WithDecimalSeparator(value), number))
    DatabaseErrorFmt(dbtext::SInvalidFloatValue, {value, DisplayName()});
  SetAsCurrency(number);
}

void TBCDField::SetVarValue(const Variant& value) { SetAsCurrency(value.ToCurrency()); }

::Currency TBCDField::GetAsCurrency() const {
  ::Currency value;
  return GetValue(value) ? value : ::Currency();
}

AnsiString TBCDField::GetAsString() const {
  ::Currency value;
  return GetValue(value) ? CurrToStr(value) : AnsiString();
}

int TBCDField::GetAsInteger() const { return static_cast<int>(GetAsLargeInt()); }
// Converted through a double and rounded.
Int64 TBCDField::GetAsLargeInt() const { return Round(GetAsCurrency().ToDouble()); }
double TBCDField::GetAsFloat() const { return GetAsCurrency().ToDouble(); }

Variant TBCDField::GetAsVariant() const {
  ::Currency value;
  return GetValue(value) ? Variant(value) : Null();
}

void TBCDField::GetText(AnsiString& text, bool displayText) const {
  ::Currency value;
  if (!GetValue(value)) {
    text.clear();
    return;
  }
  const AnsiString& format = TextFormat(displayText);
  // A format comes first. Next the currency flag picks the currency form for display or the fixed
  // form for editing, and otherwise the general form is used.
  if (!format.empty())
    text = FormatCurr(format, value);
  else if (FCurrency)
    text = CurrToStrF(value, displayText ? ffCurrency : ffFixed, FormatSettings().CurrencyDecimals);
  else
    text = CurrToStrF(value, ffGeneral, 0);
}

// ---- TBooleanField ------------------------------------------------------------------------------

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) {
  SetDataType(ftBoolean);
  // The part before ';' is the true text, and the part after it is the false text.
  SetDisplayValues("True;False");
}

void TBooleanField::SetDisplayValues(const AnsiString& value) {
  FDisplayValues = value;
  std::size_t p = value.find(';');
  // Without ';', the whole value becomes the true text and the false text is empty, so 'Yes' gives
  // true 'Yes' and false ''.
  if (p == AnsiString::npos) {
    FTextValues[1] = value;
    FTextValues[0].clear();
  } else {
    FTextValues[1] = value.substr(0, p);
    FTextValues[0] = value.substr(p + 1);
  }
  PropertyChanged(true);
}

bool TBooleanField::GetValue(bool& value) const {
  std::int16_t raw = 0;
  if (!GetData(&raw)) return false;
  // Stored as a 16-bit integer; any nonzero value reads as true.
  value = raw != 0;
  return true;
}

void TBooleanField::SetAsBoolean(bool value) {
  std::int16_t raw = value ? 1 : 0;
  SetData(&raw);
}

void TBooleanField::SetAsString(const AnsiString& value) {
  if (value.empty()) {
    // Empty text means false when there is no false text, true when there is no true text, and
    // null when both are set.
    if (FTextValues[0].empty())
      SetAsBoolean(false);
    else if (FTextValues[1].empty())
      SetAsBoolean(true);
    else
      Clear();
    return;
  }
  // A case-insensitive prefix match, tried against the false text first: with 'True;False', 'f'
  // and 'FALSE' give false, and 't' gives true.
  if (AnsiSameText(value, FTextValues[0].substr(0, value.size())))
    SetAsBoolean(false);
  else if (AnsiSameText(value, FTextValues[1].substr(0, value.size())))
    SetAsBoolean(true);
  else
    DatabaseErrorFmt(dbtext::SInvalidBoolValue, {value, DisplayName()});
}

AnsiString TBooleanField::GetAsString() const {
  bool value = false;
  // The stored value picks its text; with an empty false text, a false value shows as empty.
  return GetValue(value) ? FTextValues[value ? 1 : 0] : AnsiString();
}

bool TBooleanField::GetAsBoolean() const {
  bool value = false;
  return GetValue(value) && value;
}

Variant TBooleanField::GetAsVariant() const {
  bool value = false;
  return GetValue(value) ? Variant(value) : Null();
}

int TBooleanField::GetDefaultWidth() const {
  // The width is the longer of the two texts, and at least 1.
  return static_cast<int>(std::max<std::size_t>({FTextValues[0].size(), FTextValues[1].size(), 1}));
}

// ---- Dates and times ----------------------------------------------------------------------------

TDateTimeField::TDateTimeField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftDateTime); }
TDateField::TDateField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftDate); }
TTimeField::TTimeField(TComponent* AOwner) : TDateTimeField(AOwner) { SetDataType(ftTime); }

// A day number below 1 cannot be a date: read as no value.
bool TDateTimeField::GetValue(TDateTime& value) const {
  // A date keeps a day number, a time keeps milliseconds since midnight joined to DateDelta, and a
  // date-time keeps a double of milliseconds.
  switch (DataType()) {
    case ftDate: {
      std::int32_t day = 0;
      if (!GetData(&day) || day < 1) return false;
      value = TimeStampToDateTime(TTimeStamp{0, day});
      return true;
    }
    case ftTime: {
      std::int32_t ms = 0;
      if (!GetData(&ms)) return false;
      value = TimeStampToDateTime(TTimeStamp{ms, DateDelta});
      return true;
    }
    default: {
      double ms = 0;
      if (!GetData(&ms)) return false;
      TTimeStamp stamp = MSecsToTimeStamp(ms);
      // A date-time whose day part is below 1 also reads as no value.
      if (stamp.Date < 1) return false;
      value = TimeStampToDateTime(stamp);
      return true;
    }
  }
}

void TDateTimeField::SetAsDateTime(TDateTime value) {
  // The value is split into day and milliseconds once, and each type keeps only its part, so a
  // date drops the time and a time drops the date.
  TTimeStamp stamp = DateTimeToTimeStamp(value);
  switch (DataType()) {
    case ftDate: {
      std::int32_t day = stamp.Date;
      SetData(&day);
      break;
    }
    case ftTime: {
      std::int32_t ms = stamp.Time;
      SetData(&ms);
      break;
    }
    default: {
      double ms = TimeStampToMSecs(stamp);
      SetData(&ms);
      break;
    }
  }
}

void TDateTimeField::SetAsString(const AnsiString& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  // Empty text clears the field; other text is parsed by the type's own parser.
  switch (DataType()) {
    case ftDate:
      SetAsDateTime(StrToDate(value));
      break;
    case ftTime:
      SetAsDateTime(StrToTime(value));
      break;
    default:
      SetAsDateTime(StrToDateTime(value));
      break;
  }
}

AnsiString TDateTimeField::GetAsString() const {
  AnsiString text;
  // This is the edit form of the text, so a DisplayFormat never applies here.
  GetText(text, false);
  return text;
}

TDateTime TDateTimeField::GetAsDateTime() const {
  TDateTime value = 0;
  return GetValue(value) ? value : 0.0;
}

Variant TDateTimeField::GetAsVariant() const {
  TDateTime value = 0;
  return GetValue(value) ? Variant::FromDate(value) : Null();
}

void TDateTimeField::SetVarValue(const Variant& value) {
  if (value.IsString())
    SetAsString(value.ToString());
  else
    SetAsDateTime(value.ToDate());
}

void TDateTimeField::GetText(AnsiString& text, bool displayText) const {
  // The fast path serves dates, except for display text when a DisplayFormat is set.
  if (DataType() == ftDate && !(displayText && !FDisplayFormat.empty())) {
    // The short date format of every date column: made directly from the date's digits when the
    // data set keeps them, else from the day number.
    if (std::string_view chars; GetChars(chars) && ShortDateTextOfChars(chars, text)) return;
    std::int32_t day = 0;
    // A day below 1 reads as no value, as in GetValue.
    if (!GetData(&day) || day < 1) {
      text.clear();
      return;
    }
    // When FormatDateFast cannot build the text from the day number, the general path below
    // formats the date.
    if (FormatDateFast(FormatSettings().ShortDateFormat, day, text)) return;
  }
  TDateTime value = 0;
  if (!GetValue(value)) {
    text.clear();
    return;
  }
  // The display format applies when displaying; otherwise dates use the short date format, times
  // the long time format, and date-times 'c'.
  AnsiString format;
  if (displayText && !FDisplayFormat.empty())
    format = FDisplayFormat;
  else if (DataType() == ftDate)
    format = FormatSettings().ShortDateFormat;
  else if (DataType() == ftTime)
    format = FormatSettings().LongTimeFormat;
  else
    format = "c";
  text = FormatDateTime(format, value);
}

// ---- Bytes and blobs ----------------------------------------------------------------------------

TBytesField::TBytesField(TComponent* AOwner) : TField(AOwner) {
  SetDataType(ftBytes);
  // A new bytes field defaults to 16 bytes.
  SetSize(16);
}

AnsiString TBytesField::GetAsString() const {
  // Exactly Size bytes come back, zeros included; no value gives the empty string.
  AnsiString bytes(static_cast<std::size_t>(std::max(Size(), 0)), '\0');
  return GetData(bytes.data()) ? bytes : AnsiString();
}

void TBytesField::SetAsString(const AnsiString& value) {
  AnsiString bytes(static_cast<std::size_t>(std::max(Size(), 0)), '\0');
  // The value is padded with zeros or truncated to Size: with Size 4, 'ab' stores 'ab' and two
  // zero bytes.
  std::memcpy(bytes.data(), value.data(), std::min(bytes.size(), value.size()));
  SetData(bytes.data());
}

// The result is Null when the field is null, and otherwise the raw bytes as a string.
Variant TBytesField::GetAsVariant() const { return IsNull() ? Null() : Variant(GetAsString()); }

TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner) { SetDataType(ftBlob); }

AnsiString TBlobField::GetAsString() const {
  AnsiString value;
  // Blob data travel as an AnsiString object, the same form GetData uses for a pending blob value.
  return GetData(&value) ? value : AnsiString();
}

void TBlobField::SetAsString(const AnsiString& value) {
  // The address passed is that of a local copy, not of the caller's string.
  AnsiString copy = value;
  SetData(&copy);
}

Variant TBlobField::GetAsVariant() const {
  AnsiString value;
  return GetData(&value) ? Variant(value) : Null();
}

void TBlobField::GetText(AnsiString& text, bool displayText) const {
  // Display text is a placeholder, while edit text is the content.
  text = displayText ? AnsiString("(BLOB)") : GetAsString();
}

TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner) { SetDataType(ftMemo); }

AnsiString TMemoField::GetAsString() const {
  AnsiString value;
  if (!GetData(&value)) return AnsiString();
  if (FTransliterate && DataSet() && !value.empty()) {
    // The value is translated out of the page into a buffer one byte longer, then cut to the
    // returned length; a negative length gives empty text.
    AnsiString converted(value.size() + 1, '\0');
    int length = DataSet()->Translate(value.c_str(), converted.data(), false);
    converted.resize(static_cast<std::size_t>(std::max(length, 0)));
    return converted;
  }
  return value;
}

void TMemoField::SetAsString(const AnsiString& value) {
  AnsiString stored = value;
  if (FTransliterate && DataSet() && !value.empty()) {
    // The text is checked with the memo rules and then translated into the page.
    CheckStorableText(this, DataSet(), value, true);
    stored.assign(value.size() + 1, '\0');
    int length = DataSet()->Translate(value.c_str(), stored.data(), true);
    stored.resize(static_cast<std::size_t>(std::max(length, 0)));
  }
  SetData(&stored);
}

void TMemoField::GetText(AnsiString& text, bool displayText) const {
  // As for blobs, display text is a placeholder.
  text = displayText ? AnsiString("(MEMO)") : GetAsString();
}
