// Field definitions, the field list, binding, calculated and lookup fields, and the record scan
// behind Locate and Lookup.
#include <algorithm>
#include <cstring>

#include "framework/data/DB.h"
#include "framework/base/Text.h"

namespace {

// Field types whose Size is part of the native form.
bool HasSize(TFieldType type) {
  // Each type that returns true has a native form whose width is set by Size; for ftBCD, Size
  // holds the number of decimals. CreateField and BindFields copy a definition's size into a field
  // only for these types.
  switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftBytes:
    case ftVarBytes:
    case ftBCD:  // its decimals
      return true;
    default:
      return false;
  }
}

// These are the types RecordMatches compares as text when Locate options are given; the memo types
// count here although HasSize leaves them out.
bool IsStringType(TFieldType type) {
  return type == ftString || type == ftFixedChar || type == ftWideString || type == ftFixedWideChar ||
         type == ftMemo || type == ftFmtMemo || type == ftWideMemo;
}

// Families of types a field may be bound across (a data set converts by the field's own type):
// text, integers, floats and money, dates and times, booleans, byte strings, blobs.
int TypeFamily(TFieldType type) {
  // Two types in one family can be bound to each other in BindFields. For example, a TIntegerField
  // (ftInteger) on an ftSmallint definition binds, while the same field on an ftFloat definition
  // raises a type mismatch.
  switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
      return 1;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
      return 2;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
      return 3;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
      return 4;
    case ftBoolean:
      return 5;
    case ftBytes:
    case ftVarBytes:
      return 6;
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftWideMemo:
      return 7;
    default:
      // Each type outside the listed families gets a value of its own above 7, so such a field
      // binds only to a definition of exactly its type.
      return 100 + type;
  }
}

}  // namespace

// ---- TFieldDef / TFieldDefs ---------------------------------------------------------------------

TFieldDef::TFieldDef(TCollection* collection) : TCollectionItem(collection) {}

void TFieldDef::Assign(TPersistent* source) {
  // Every stored property is copied, including the field number; any other source goes to the base
  // class.
  if (auto* def = dynamic_cast<TFieldDef*>(source)) {
    FName = def->FName;
    FDataType = def->FDataType;
    FSize = def->FSize;
    FPrecision = def->FPrecision;
    FRequired = def->FRequired;
    FFieldNo = def->FFieldNo;
    return;
  }
  TCollectionItem::Assign(source);
}

TField* TFieldDef::CreateField(TComponent* owner, TDataSet* dataSet) const {
  // With no data set, or a type GetFieldClass does not map (ftVarBytes, ftFMTBcd or ftTimeStamp,
  // for instance), the class is empty and the unknown-type error is raised.
  TFieldClass fieldClass = dataSet ? dataSet->GetFieldClass(FDataType) : TFieldClass();
  if (!fieldClass) DatabaseErrorFmt(dbtext::SUnknownFieldType, {FName}, dataSet);
  TField* field = fieldClass(owner);
  // Attaching to the data set comes last, and it checks for a duplicate name and an inactive data
  // set; if any step throws, the new field is deleted before the exception goes on, so its owner
  // keeps no half-made field.
  try {
    field->SetFieldName(FName);
    // The size is set only for sized types and only when positive, so a definition with size 0
    // leaves the class default (20 for TStringField).
    if (HasSize(FDataType) && FSize > 0) field->SetSize(FSize);
    field->SetRequired(FRequired);
    field->SetDataSet(dataSet);
  } catch (...) {
    delete field;
    throw;
  }
  return field;
}

// Items are made through FFieldDefClass, both when the collection adds one itself and in
// AddFieldDef, so replacing that factory changes the class of every new definition.
TFieldDefs::TFieldDefs(TDataSet* dataSet)
    : TCollection([this](TCollection*) -> TCollectionItem* { return FFieldDefClass(this); }),
      FDataSet(dataSet),
      FFieldDefClass([](TFieldDefs* defs) { return new TFieldDef(defs); }) {}

TFieldDef* TFieldDefs::AddFieldDef() { return FFieldDefClass(this); }

TFieldDef* TFieldDefs::Add(const AnsiString& name, TFieldType dataType, int size, bool required) {
  TFieldDef* def = AddFieldDef();
  def->SetName(name);
  def->SetDataType(dataType);
  def->SetSize(size);
  def->SetRequired(required);
  return def;
}

// Names compare case-insensitively, so 'ID' and 'id' find the same definition; the first match
// wins, and -1 means none.
int TFieldDefs::IndexOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(Items(i)->Name(), name)) return i;
  return -1;
}

// Unlike IndexOf, a missing name raises the field-not-found error against the data set instead of
// returning -1.
TFieldDef* TFieldDefs::Find(std::string_view name) const {
  int i = IndexOf(name);
  if (i < 0) DatabaseErrorFmt(dbtext::SFieldNotFound, {name}, FDataSet);
  return Items(i);
}

void TFieldDefs::Update() {
  // Without a data set this does nothing; otherwise the data set reads its definitions again
  // through InitFieldDefs.
  if (FDataSet) FDataSet->InitFieldDefs();
}

// ---- TFields ------------------------------------------------------------------------------------

TField* TFields::Fields(int index) const {
  // With three fields, index 3 or -1 raises the index error.
  if (index < 0 || index >= Count()) DatabaseError(dbtext::SFieldIndexError, FDataSet);
  return FList[index];
}

int TFields::IndexOf(const TField* field) const {
  // Fields are found by pointer identity, not by name.
  auto it = std::find(FList.begin(), FList.end(), field);
  return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

TField* TFields::FindField(std::string_view name) const {
  // A linear, case-insensitive search in list order; it returns null, not an error, when no field
  // matches.
  for (TField* field : FList)
    if (AnsiSameText(field->FieldName(), name)) return field;
  return nullptr;
}

TField* TFields::FieldByName(std::string_view name) const {
  TField* field = FindField(name);
  if (!field) DatabaseErrorFmt(dbtext::SFieldNotFound, {name}, FDataSet);
  return field;
}

TField* TFields::FieldByNumber(int fieldNo) const {
  // After binding, calculated and lookup fields carry -1, and after unbinding every field carries
  // 0, so those numbers return whichever such field comes first.
  for (TField* field : FList)
    if (field->FieldNo() == fieldNo) return field;
  return nullptr;
}

void TFields::CheckFieldName(std::string_view name) const {
  // An empty name never clashes; any other name already in the list raises the duplicate error.
  if (!name.empty() && FindField(name)) DatabaseErrorFmt(dbtext::SDuplicateFieldName, {name}, FDataSet);
}

void TFields::CheckFieldNames(std::string_view names) const {
  // ExtractFieldName advances pos past each name, and FieldByName raises on the first unknown one.
  std::size_t pos = 0;
  while (pos < names.size()) FieldByName(ExtractFieldName(names, pos));
}

void TFields::GetFieldNames(TStrings* list) const {
  // BeginUpdate and EndUpdate around the rebuild let the list report one change instead of one per
  // name.
  list->BeginUpdate();
  list->Clear();
  for (TField* field : FList) list->Add(field->FieldName());
  list->EndUpdate();
}

// Each deletion runs ~TField, which removes the field from this list through Remove; that removal
// is what shortens the list and ends the loop.
void TFields::Clear() {
  while (!FList.empty()) delete FList.back();
}

void TFields::Add(TField* field) {
  // Changed tells the data set that its field list changed.
  FList.push_back(field);
  Changed();
}

void TFields::Remove(TField* field) {
  auto it = std::find(FList.begin(), FList.end(), field);
  // Removing a field that is not in the list does nothing and raises no event.
  if (it == FList.end()) return;
  FList.erase(it);
  // Once the field no longer points back at the data set, its destructor does not try to remove it
  // again.
  field->FDataSet = nullptr;
  Changed();
}

void TFields::SetFieldIndex(TField* field, int value) {
  int current = IndexOf(field);
  if (current < 0) return;
  // An out-of-range index is pulled into the list: with five fields, 9 becomes 4 and -2 becomes 0.
  value = std::clamp(value, 0, Count() - 1);
  if (value == current) return;
  FList.erase(FList.begin() + current);
  FList.insert(FList.begin() + value, field);
  // Only an open data set hears of the new order, as a layout change.
  if (FDataSet && FDataSet->Active()) FDataSet->DataEvent(deLayoutChange, 0);
}

void TFields::Changed() {
  // Skipped while the data set is being destroyed, so deleting its fields raises no list-change
  // events.
  if (FDataSet && !FDataSet->ComponentState().Contains(csDestroying))
    FDataSet->DataEvent(deFieldListChange, 0);
}

// ---- Fields of a data set -----------------------------------------------------------------------

void TDataSet::GetFieldList(std::vector<TField*>& list, std::string_view fieldNames) const {
  // Fields are appended to whatever the vector already holds; an unknown name raises after the
  // earlier names have been added.
  std::size_t pos = 0;
  while (pos < fieldNames.size()) list.push_back(FieldByName(ExtractFieldName(fieldNames, pos)));
}

void TDataSet::GetFieldList(TList* list, std::string_view fieldNames) const {
  // Resolving into a local vector first means an unknown name raises before anything is added to
  // the TList.
  std::vector<TField*> fields;
  GetFieldList(fields, fieldNames);
  for (TField* field : fields) list->Add(field);
}

Variant TDataSet::FieldValues(std::string_view fieldNames) const {
  std::vector<TField*> fields;
  GetFieldList(fields, fieldNames);
  // A single field gives its value directly, not an array of one; two fields give a variant array
  // indexed 0 and 1.
  if (fields.size() == 1) return fields[0]->Value();
  Variant values = VarArrayCreate(0, static_cast<int>(fields.size()) - 1);
  for (std::size_t i = 0; i < fields.size(); ++i) values[static_cast<int>(i)] = fields[i]->Value();
  return values;
}

void TDataSet::SetFieldValues(std::string_view fieldNames, const Variant& value) {
  std::vector<TField*> fields;
  GetFieldList(fields, fieldNames);
  if (fields.size() == 1) {
    fields[0]->SetValue(value);
    return;
  }
  // An array value feeds the fields in order from its own low bound: with bounds 1..2, the first
  // field takes element 1. A non-array value is written into every field.
  for (std::size_t i = 0; i < fields.size(); ++i)
    fields[i]->SetValue(value.IsArray() ? value[value.LowBound() + static_cast<int>(i)] : value);
}

void TDataSet::InitFieldDefs() {
  // With the cursor already open, only the definitions are read again; otherwise opening the
  // cursor reads them.
  if (IsCursorOpen())
    InternalInitFieldDefs();
  else
    OpenCursor(true);
  FFieldDefs->SetUpdated(true);
}

TFieldClass TDataSet::GetFieldClass(TFieldType fieldType) const {
  switch (fieldType) {
    case ftString:
      return FieldClassOf<TStringField>();
    case ftFixedChar:
      // The fixed-length variant reuses TStringField; SetFixedChar switches its type from ftString
      // to ftFixedChar.
      return [](TComponent* owner) -> TField* {
        auto* field = new TStringField(owner);
        field->SetFixedChar(true);
        return field;
      };
    case ftWideString:
    case ftFixedWideChar:
      return FieldClassOf<TWideStringField>();
    case ftSmallint:
      return FieldClassOf<TSmallintField>();
    case ftInteger:
      return FieldClassOf<TIntegerField>();
    case ftWord:
      return FieldClassOf<TWordField>();
    case ftAutoInc:
      return FieldClassOf<TAutoIncField>();
    case ftLargeint:
      return FieldClassOf<TLargeintField>();
    case ftBoolean:
      return FieldClassOf<TBooleanField>();
    case ftFloat:
      return FieldClassOf<TFloatField>();
    case ftCurrency:
      return FieldClassOf<TCurrencyField>();
    case ftBCD:
      return FieldClassOf<TBCDField>();
    case ftDate:
      return FieldClassOf<TDateField>();
    case ftTime:
      return FieldClassOf<TTimeField>();
    case ftDateTime:
      return FieldClassOf<TDateTimeField>();
    case ftBytes:
      return FieldClassOf<TBytesField>();
    case ftBlob:
      return FieldClassOf<TBlobField>();
    case ftMemo:
      return FieldClassOf<TMemoField>();
    default:
      // An empty class makes CreateField raise the unknown-type error.
      return {};
  }
}

// A field for every definition without one of its name: definitions a persistent field already
// covers are left to it, so the call is safe with persistent fields present.
void TDataSet::CreateFields() {
  for (int i = 0; i < FFieldDefs->Count(); ++i) {
    TFieldDef* def = FFieldDefs->Items(i);
    // Definitions of type ftUnknown are skipped; the data set is both owner and data set of each
    // new field.
    if (def->DataType() != ftUnknown && !FindField(def->Name())) def->CreateField(this, this);
  }
}

// A persistent string or byte field whose size differs from its definition's takes the
// definition's size, so the data set never writes more than the field's native form holds.
void TDataSet::BindFields(bool binding) {
  // The calculated area is laid out afresh on every bind and is zero after an unbind.
  FCalcFieldsSize = 0;
  // The loop runs over a copy, so a change to the field list during Bind, or while a lookup data
  // set opens, does not disturb it.
  std::vector<TField*> fields = FFields->FList;
  for (TField* field : fields) {
    if (!binding) {
      // Unbinding detaches every field from its definition and from its place in the calculated
      // area.
      field->FFieldNo = 0;
      field->FOffset = 0;
      field->Bind(false);
      continue;
    }
    if (field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup) {
      // Calculated and lookup fields live after the record's own bytes, each slot being one flag
      // byte and then DataSize bytes. For example, fields of sizes 4 and 8 get offsets 0 and 5 and
      // an area of 14 bytes.
      field->FFieldNo = -1;
      field->FOffset = FCalcFieldsSize;
      FCalcFieldsSize += field->DataSize() + 1;
      if (field->FieldKind() == fkLookup) {
        // A lookup field needs its data set and all three name settings. Its key names are checked
        // here, then the lookup data set is opened so that its key and result names can be checked
        // too.
        if (!field->LookupDataSet() || field->KeyFields().empty() || field->LookupKeyFields().empty() ||
            field->LookupResultField().empty())
          DatabaseErrorFmt(dbtext::SLookupInfoError, {field->DisplayName()}, this);
        FFields->CheckFieldNames(field->KeyFields());
        field->LookupDataSet()->Open();
        field->LookupDataSet()->Fields()->CheckFieldNames(field->LookupKeyFields());
        field->LookupDataSet()->FieldByName(field->LookupResultField());
      }
    } else {
      // A data field must match a definition by name (case-insensitively) and belong to the same
      // type family.
      int index = FFieldDefs->IndexOf(field->FieldName());
      if (index < 0) DatabaseErrorFmt(dbtext::SFieldNotFound, {field->FieldName()}, this);
      TFieldDef* def = FFieldDefs->Items(index);
      if (TypeFamily(field->DataType()) != TypeFamily(def->DataType()))
        DatabaseErrorFmt(
            dbtext::SFieldTypeMismatch,
            {field->DisplayName(), FieldTypeNames[field->DataType()], FieldTypeNames[def->DataType()]}, this);
      if (HasSize(field->DataType()) && def->Size() > 0) field->FSize = def->Size();
      // The definition's number is what the data set reads the field by.
      field->FFieldNo = def->FieldNo();
    }
    field->Bind(true);
  }
}

void TDataSet::DestroyFields() { FFields->Clear(); }

// ---- Calculated and lookup fields ---------------------------------------------------------------

void TDataSet::InitRecord(TRecordBuffer buffer) {
  // The order matters: the record is initialised, then its calculated area is zeroed so that every
  // calculated and lookup field reads as null, and then it is flagged as inserted.
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  SetBookmarkFlag(buffer, bfInserted);
}

void TDataSet::ClearCalcFields(TRecordBuffer buffer) {
  // The calculated area starts GetRecordSize() bytes into the buffer; zeroing it clears every flag
  // byte.
  if (FCalcFieldsSize > 0 && buffer) std::memset(buffer + GetRecordSize(), 0, FCalcFieldsSize);
}

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
  // Nothing is calculated without a calculated area or a buffer, or while FCalcFieldsSkipped is
  // set.
  if (FCalcFieldsSize > 0 && buffer && !FCalcFieldsSkipped) CalculateFields(buffer);
}

void TDataSet::CalculateFields(TRecordBuffer buffer) {
  // FCalcBuffer and the state are switched together so that field reads during the calculation
  // reach this buffer. Both go back to their previous values whether or not the handler throws,
  // which also lets one calculation run inside another.
  TRecordBuffer saved = FCalcBuffer;
  FCalcBuffer = buffer;
  TDataSetState state = SetTempState(dsCalcFields);
  try {
    std::vector<TField*> fields = FFields->FList;
    // Lookup values are filled first so that the OnCalcFields handler can read them; the copied
    // list keeps the loop unaffected by changes to the fields.
    for (TField* field : fields)
      if (field->FieldKind() == fkLookup) field->CalcLookupValue();
    DoOnCalcFields();
  } catch (...) {
    RestoreState(state);
    FCalcBuffer = saved;
    throw;
  }
  RestoreState(state);
  FCalcBuffer = saved;
}

bool TDataSet::GetCalcFieldData(TField* field, TRecordBuffer recordBuffer, void* buffer) const {
  // A zero flag byte means null; with a null target buffer the call only tests for a value.
  if (!recordBuffer || field->DataSize() <= 0) return false;
  const Byte* slot = recordBuffer + GetRecordSize() + field->Offset();
  if (slot[0] == 0) return false;
  if (buffer) std::memcpy(buffer, slot + 1, field->DataSize());
  return true;
}

void TDataSet::SetCalcFieldData(TField* field, TRecordBuffer recordBuffer, const void* buffer) const {
  if (!recordBuffer || field->DataSize() <= 0) return;
  Byte* slot = recordBuffer + GetRecordSize() + field->Offset();
  // A null buffer clears the slot: flag and data both become zero, which GetCalcFieldData reads as
  // null.
  slot[0] = buffer ? 1 : 0;
  if (buffer)
    std::memcpy(slot + 1, buffer, field->DataSize());
  else
    std::memset(slot + 1, 0, field->DataSize());
}

void TDataSet::CheckRequiredFields() {
  // Only data fields that are required, writable and null count; the first one found takes the
  // focus, and the error names it.
  for (TField* field : FFields->FList)
    if (field->Required() && !field->ReadOnly() && field->FieldKind() == fkData && field->IsNull()) {
      field->FocusControl();
      DatabaseErrorFmt(dbtext::SFieldRequired, {field->DisplayName()});
    }
}

// ---- Locate and Lookup --------------------------------------------------------------------------

bool TDataSet::RecordMatches(const std::vector<TField*>& fields, const Variant& keyValues,
                             TLocateOptions options) const {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    Variant key;
    // Each field takes the key at its position counted from the array's low bound. A single value
    // serves only a single key field, and with several fields it never matches.
    if (keyValues.IsArray())
      key = keyValues[keyValues.LowBound() + static_cast<int>(i)];
    else if (fields.size() == 1)
      key = keyValues;
    else
      return false;
    Variant value = fields[i]->Value();
    bool equal;
    // Options apply only to string types with both sides non-null; with no options, or for any
    // other type, VarEquals decides.
    if (!options.Empty() && IsStringType(fields[i]->DataType()) && !key.IsNull() && !value.IsNull()) {
      AnsiString text = VarToStr(value);
      AnsiString wanted = VarToStr(key);
      // For a partial key, the record's text is cut to the key's length: 'Smithson' against 'Smi'
      // compares 'Smi'. Without loCaseInsensitive the comparison is exact.
      if (options.Contains(loPartialKey)) text = text.substr(0, wanted.size());
      equal = options.Contains(loCaseInsensitive) ? AnsiSameText(text, wanted) : text == wanted;
    } else {
      equal = VarEquals(value, key);
    }
    if (!equal) return false;
  }
  return true;
}

// Walks every record from the first into the spare buffer in dsFilter state (FilterBuffer() is
// the candidate), so the ring and the visible position stay as they are; the cursor ends on the
// match or past the end, and its position counts as unknown to the ring.
bool TDataSet::LocateRecord(std::string_view keyFields, const Variant& keyValues, TLocateOptions options,
                            std::string_view resultFields, Variant* result) {
  CheckBrowseMode();
  std::vector<TField*> keys;
  GetFieldList(keys, keyFields);
  std::vector<TField*> results;
  GetFieldList(results, resultFields);  // the names are checked before the walk
  // The ring is told that the cursor moved before the walk starts.
  CursorPosChanged();
  TRecordBuffer buffer = FBuffers[FBufferCount];
  TRecordBuffer savedFilter = FFilterBuffer;
  TDataSetState state = SetTempState(dsFilter);
  FFilterBuffer = buffer;
  bool found = false;
  try {
    InternalFirst();
    // Each fetched record lands in the spare buffer; the walk stops on the first match or on the
    // first result other than grOK.
    while (GetRecord(buffer, gmNext, true) == grOK) {
      if (RecordMatches(keys, keyValues, options)) {
        found = true;
        // Result fields are read while the state is still dsFilter, so they come from the matching
        // record in the spare buffer.
        if (result) *result = FieldValues(resultFields);
        break;
      }
    }
  } catch (...) {
    // The filter buffer and the state go back on both paths.
    FFilterBuffer = savedFilter;
    RestoreState(state);
    throw;
  }
  FFilterBuffer = savedFilter;
  RestoreState(state);
  return found;
}

bool TDataSet::Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options) {
  CheckBrowseMode();
  // BeforeScroll fires even when no record matches; AfterScroll fires only after a match.
  DoBeforeScroll();
  bool found = LocateRecord(keyFields, keyValues, options, {}, nullptr);
  if (found) {
    // A match is brought into the ring exactly and centred among the buffers.
    Resync({rmExact, rmCenter});
    DoAfterScroll();
  }
  return found;
}

Variant TDataSet::Lookup(std::string_view keyFields, const Variant& keyValues,
                         std::string_view resultFields) {
  Variant result = Null();
  // No options are passed, so matching is exact via VarEquals, and the ring is not resynchronised;
  // no match gives Null.
  if (!LocateRecord(keyFields, keyValues, {}, resultFields, &result)) return Null();
  return result;
}

TField* GetFieldProperty(TDataSet* dataSet, TComponent* control, std::string_view fieldName) {
  // The error is raised against the control, not the data set; a null data set fails in the same
  // way as an unknown name.
  TField* field = dataSet ? dataSet->FindField(fieldName) : nullptr;
  if (!field) DatabaseErrorFmt(dbtext::SFieldNotFound, {fieldName}, control);
  return field;
}
