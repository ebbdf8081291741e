/*
 * Implements the lookup grid: a data grid over a list data set that shows one key value and lets
 * the user choose it, plus TPopupDataGridEh, a variant that runs as a drop-down window. The key's
 * source is resolved in DataLinkActiveChanged through GetLookupDataFieldsEh. A single fkLookup
 * field switches the grid to lookup mode, where an internal source over the lookup data set is
 * used; otherwise ListSource is used. UpdateListFields then finds the key, list and displayed
 * fields, and KeyValueChanged locates the key and sets the shown text. Keys, mouse clicks, drags
 * and the drag timer move the list and end in SelectCurrent or SelectSpecRow. These go through
 * SelectKeyValue, which either sets the key directly or writes it into the key data fields.
 * FUserKeyChange is held only around user actions, so OnKeyValueChanged fires for those alone.
 */
#include "grid/DBLookupGridsEh.h"

#include <algorithm>

#include "controls/ToolCtrlsEh.h"
#include "framework/base/Services.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"

namespace {
// The incremental search starts again after this pause between two keys.
constexpr DWORD SearchPauseMs = 2000;
// ProcessSearchKey stops extending the search text once it reaches 32 characters; further keys are
// ignored until a pause clears the text.
constexpr std::size_t SearchTextMax = 32;
}  // namespace

// Used to refuse a list that is the edited data set itself or is reached from the source; a null
// list or source gives false.
bool ListLinkedToSourceEh(TDataSet* List, TDataSource* Source) {
  if (!List || !Source) return false;
  return Source->DataSet() == List || Source->IsLinkedTo(List);
}

// Joins the names with ';': fields A and B give "A;B", an empty vector gives "".
AnsiString JoinFieldNamesEh(const std::vector<TField*>& Fields) {
  AnsiString names;
  for (TField* f : Fields) {
    if (!names.empty()) names += ';';
    names += f->FieldName();
  }
  return names;
}

// When DataField resolves to exactly one fkLookup field, the key fields are that field's KeyFields
// in DataSet and the lookup field is returned. Otherwise the data fields themselves are the key
// fields and nullptr is returned. Example: "A;B" gives key fields A and B, names "A;B", result
// nullptr.
TField* GetLookupDataFieldsEh(TDataSet* DataSet, TComponent* Control, const AnsiString& DataField,
                              std::vector<TField*>& DataFields, std::vector<TField*>& KeyFields,
                              AnsiString& KeyFieldNames) {
  TField* lookupField = nullptr;
  GetFieldsListEh(&DataFields, DataSet, Control, DataField);
  if (DataFields.size() == 1 && DataFields[0]->FieldKind() == fkLookup) {
    lookupField = DataFields[0];
    GetFieldsListEh(&KeyFields, DataSet, Control, lookupField->KeyFields());
  } else {
    KeyFields = DataFields;
  }
  KeyFieldNames = JoinFieldNamesEh(KeyFields);
  return lookupField;
}

// One field needs a non-array value; several need a one-dimensional array with exactly that many
// elements. For 3 fields, bounds 0..2 pass because 2-0 == 3-1. A field count of 0 always fails, as
// does an array given for a single field.
bool KeyValueMatchesFieldCountEh(int FieldCount, const Variant& Value) {
  if (FieldCount == 1) return !VarIsArray(Value);
  if (FieldCount > 1 && VarIsArray(Value))
    return VarArrayDimCount(Value) == 1 &&
           VarArrayHighBound(Value) - VarArrayLowBound(Value) == FieldCount - 1;
  return false;
}

// ---- TGridColumnSpecCellEh ---------------------------------------------------------------------------

TGridColumnSpecCellEh::TGridColumnSpecCellEh(TColumnEh* Column)
    : FColumn(Column), FFont(std::make_unique<TFont>()) {
  // Changes made while FFontSetting is held come from copying the special row's font and do not
  // mark the font as set; any other change marks it as set and notifies the column.
  FFont->OnChange = [this](TObject*) {
    if (FFontSetting) return;
    FFontAssigned = true;
    if (FColumn) FColumn->Changed(false);
  };
}

// The handler captures this, so it is detached before the cell goes.
TGridColumnSpecCellEh::~TGridColumnSpecCellEh() { FFont->OnChange = nullptr; }

TPersistent* TGridColumnSpecCellEh::GetOwner() const { return FColumn; }

// nullptr when the cell has no column, or the column's grid is not a lookup grid.
TSpecRowEh* TGridColumnSpecCellEh::GridSpecRow() const {
  auto* grid = dynamic_cast<TDBLookupGridEh*>(FColumn ? FColumn->Grid() : nullptr);
  return grid ? grid->SpecRow() : nullptr;
}

// Until a text is assigned, the text is the grid's special-row cell at this column's index; FText
// is used only when no special row is reachable.
AnsiString TGridColumnSpecCellEh::Text() const {
  TSpecRowEh* row = GridSpecRow();
  if (FTextAssigned || !row) return FText;
  return row->CellText(FColumn->Index());
}

// The comparison is against the effective Text, so assigning the text already inherited from the
// special row does not mark it as assigned.
void TGridColumnSpecCellEh::SetText(const AnsiString& Value) {
  if (Value == Text()) return;
  FText = Value;
  FTextAssigned = true;
  if (FColumn) FColumn->Changed(false);
}

// Follows the same fallback as Text: the special row's color until a color is assigned.
TColor TGridColumnSpecCellEh::Color() const {
  TSpecRowEh* row = GridSpecRow();
  if (FColorAssigned || !row) return FColor;
  return row->Color();
}

void TGridColumnSpecCellEh::SetColor(TColor Value) {
  if (Value == Color()) return;
  FColor = Value;
  FColorAssigned = true;
  if (FColumn) FColumn->Changed(false);
}

// Until a font is set on the cell, every read copies the special row's font into FFont again, so
// later changes to the row's font still show.
TFont* TGridColumnSpecCellEh::Font() {
  TSpecRowEh* row = GridSpecRow();
  if (!FFontAssigned && row) {
    // The special row's font, brought in without counting as set.
    TFlagGuardEh guard(FFontSetting);
    FFont->Assign(row->Font());
  }
  return FFont.get();
}

// Text and color go through the setters, so values equal to this cell's current ones stay
// unassigned; the font is copied only when the source set its own.
void TGridColumnSpecCellEh::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TGridColumnSpecCellEh*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  SetText(src->Text());
  SetColor(src->Color());
  if (src->FFontAssigned) SetFont(src->FFont.get());
}

// ---- The column's drop-down ----------------------------------------------------------------------------

TPopupDataGridEh* TColumnEh::DataList() {
  // Made on first use, without an owner, and sharing the column's drop-down special row.
  if (!FDataList) {
    FDataList = new TPopupDataGridEh(nullptr);
    FDataList->SetName("DataList");
    FDataList->SetSpecRow(FDropDownSpecRow.get());
  }
  return FDataList;
}

// ---- TDBLookupGridColumnEh ----------------------------------------------------------------------------

TDBLookupGridColumnEh::TDBLookupGridColumnEh(TCollection* Collection)
    : TColumnEh(Collection), FSpecCell(std::make_unique<TGridColumnSpecCellEh>(this)) {}

TDBLookupGridColumnEh::~TDBLookupGridColumnEh() = default;

void TDBLookupGridColumnEh::Assign(TPersistent* Source) {
  TColumnEh::Assign(Source);
  // The special cell is copied only between lookup-grid columns; other column kinds leave it as it
  // is.
  if (auto* src = dynamic_cast<TDBLookupGridColumnEh*>(Source)) FSpecCell->Assign(src->SpecCell());
}

// ---- TLookupGridDataLinkEh -----------------------------------------------------------------------------

void TLookupGridDataLinkEh::ActiveChanged() { FGrid->DataLinkActiveChanged(); }
void TLookupGridDataLinkEh::LayoutChanged() { FGrid->DataLinkActiveChanged(); }
void TLookupGridDataLinkEh::RecordChanged(TField*) { FGrid->DataLinkRecordChanged(); }
// When the grid takes the focus for the field, Field is set to nullptr so the caller does not go
// on to focus another control.
void TLookupGridDataLinkEh::FocusControl(TField*& Field) {
  if (Field && FGrid->LinkFocusControl(Field)) Field = nullptr;
}

// ---- TDBLookupGridEh: construction ---------------------------------------------------------------------

TDBLookupGridEh::TDBLookupGridEh(TComponent* AOwner)
    : TCustomDBGridEh(AOwner),
      FDataFieldLink(std::make_unique<TLookupGridDataLinkEh>(this)),
      FInternalListSource(std::make_unique<TDataSource>(nullptr)),
      FSpecRow(std::make_unique<TSpecRowEh>(this)) {
  BeginLayout();
  // The base made its columns before this class was there: the lookup grid's columns replace them.
  FColumns.reset(CreateColumns());
  FKeyValue = Null();
  // Any change of the special row re-lays the grid through SpecRowChanged.
  FSpecRow->OnChanged = [this](TObject* Sender) { SpecRowChanged(Sender); };
  FControlStyle << csReplicatable;
  SetParentColor(false);
  // By default only column lines and whole-row selection are on; titles are off.
  SetOptions({dgColLines, dgRowSelect});
  SetOptionsEh(OptionsEh() << dghTraceColSizing);
  SetFlat(true);
  SetDrawMemoText(true);
  SetTabStop(false);
  SetVTitleMargin(5);
  EndUpdateLayout();
}

TDBLookupGridEh::~TDBLookupGridEh() {
  // This sets csDestroying, so DataLinkActiveChanged, DataLinkRecordChanged, UpdateListFields,
  // KeyValueChanged and SpecRowChanged return at once while the links below are taken down.
  Destroying();
  FSpecRow->OnChanged = nullptr;
  FDataFieldLink->SetDataSource(nullptr);
  // The list source this grid owns goes first: the base grid lets go of it now.
  TCustomDBGridEh::SetDataSource(nullptr);
}

TDBGridColumnsEh* TDBLookupGridEh::CreateColumns() {
  return new TDBGridColumnsEh(this, ItemClassOf<TDBLookupGridColumnEh>());
}

TDBGridEhColumnDefValuesEh* TDBLookupGridEh::CreateColumnDefValues() {
  return new TDBLookupGridColumnDefValuesEh(this);
}

void TDBLookupGridEh::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomDBGridEh::Notification(AComponent, Operation);
  // Removals are handled only outside destruction: a vanished data source unbinds the data field,
  // and a vanished list source re-picks the grid's source.
  if (Operation != opRemove || ComponentState().Contains(csDestroying)) return;
  if (FDataFieldLink && AComponent == FDataFieldLink->DataSource()) SetDataSource(nullptr);
  if (AComponent == FListSource) {
    FListSource = nullptr;
    UpdateGridListSource();
  }
}

// ---- The data field --------------------------------------------------------------------------------------

void TDBLookupGridEh::SetDataSource(TDataSource* Value) {
  TDataSource* old = FDataFieldLink->DataSource();
  if (Value == old) return;
  // The old source is put back if the link throws, so the grid is never left half re-bound;
  // FreeNotification lets Notification drop the source when it is freed.
  try {
    FDataFieldLink->SetDataSource(Value);
  } catch (...) {
    // A refused source (a circular link) leaves the grid as it was.
    FDataFieldLink->SetDataSource(old);
    throw;
  }
  if (Value) FreeNotification(Value);
}

void TDBLookupGridEh::SetDataField(const AnsiString& Value) {
  if (Value == FDataField) return;
  const AnsiString old = FDataField;
  FDataField = Value;
  // Re-binds with the new name; if that throws (an unknown field or a circular link), the old name
  // is restored and bound again before the error goes on.
  try {
    DataLinkActiveChanged();
  } catch (...) {
    FDataField = old;
    DataLinkActiveChanged();
    throw;
  }
}

void TDBLookupGridEh::CheckNotCircular() {
  // Raised only when both links are active and the list data set is DataSource()'s data set or is
  // linked to it.
  if (FDataFieldLink->Active() && DataLink()->Active() && ListLinkedToSourceEh(ListDataSet(), DataSource()))
    DatabaseError(dbtext::SCircularDataLink);
}

void TDBLookupGridEh::CheckNotLookupMode() {
  // In lookup mode the list source and key field come from the lookup field, and a fixed data
  // source cannot be rebound, so setting either property is refused.
  if (FLookupMode) DatabaseError(SPropDefByLookupEh);
  if (FDataFieldLink->DataSourceFixed()) DatabaseError(SDataSourceFixedEh);
}

// Each re-binding starts from empty data and key fields. A found lookup field supplies the list
// data set and the list key (LookupKeyFields). Leaving lookup mode clears both; outside lookup
// mode FKeyField keeps what SetKeyField gave. The list source, the list fields and the key are
// then refreshed in that order.
void TDBLookupGridEh::DataLinkActiveChanged() {
  if (ComponentState().Contains(csDestroying)) return;
  FDataFields.clear();
  FKeyDataFields.clear();
  FKeyDataFieldNames.clear();
  TField* lookupField = nullptr;
  if (FDataFieldLink->Active() && !FDataField.empty()) {
    CheckNotCircular();
    lookupField = GetLookupDataFieldsEh(FDataFieldLink->DataSet(), this, FDataField, FDataFields,
                                        FKeyDataFields, FKeyDataFieldNames);
  }
  if (lookupField) {
    FInternalListSource->SetDataSet(lookupField->LookupDataSet());
    FKeyField = lookupField->LookupKeyFields();
    FLookupMode = true;
  } else if (FLookupMode) {
    FLookupMode = false;
    FInternalListSource->SetDataSet(nullptr);
    FKeyField.clear();
  }
  UpdateGridListSource();
  UpdateListFields();
  DataLinkRecordChanged();
}

void TDBLookupGridEh::DataLinkRecordChanged() {
  if (ComponentState().Contains(csDestroying)) return;
  TDataSet* ds = FDataFieldLink->DataSet();
  // FieldValues with the joined names gives one value for one field and an array for several,
  // matching what KeyValueMatchesFieldCountEh expects. With no key fields or no data set, the key
  // is Null.
  if (FKeyDataFields.empty() || !ds)
    SetKeyValue(Null());
  else
    SetKeyValue(ds->FieldValues(FKeyDataFieldNames));
}

bool TDBLookupGridEh::LinkFocusControl(TField* Field) {
  // The grid takes the focus only for the first data field.
  if (FDataFields.empty() || Field != FDataFields.front() || !CanFocus()) return false;
  SetFocus();
  return true;
}

// ---- The list ------------------------------------------------------------------------------------------

TDataSet* TDBLookupGridEh::ListDataSet() const {
  TDataSource* source = TCustomDBGridEh::DataSource();
  return source ? source->DataSet() : nullptr;
}

void TDBLookupGridEh::UpdateGridListSource() {
  // Rebinding happens only on a real change, so the base grid does not redo its link for the same
  // source.
  TDataSource* source = FLookupMode ? FInternalListSource.get() : FListSource;
  if (TCustomDBGridEh::DataSource() != source) TCustomDBGridEh::SetDataSource(source);
}

void TDBLookupGridEh::SetListSource(TDataSource* Value) {
  CheckNotLookupMode();
  if (Value == FListSource) return;
  FListSource = Value;
  if (Value) FreeNotification(Value);
  UpdateGridListSource();
}

void TDBLookupGridEh::SetKeyField(const AnsiString& Value) {
  CheckNotLookupMode();
  if (Value == FKeyField) return;
  FKeyField = Value;
  UpdateListFields();
  UpdateColumnsLayout();
}

void TDBLookupGridEh::SetListField(const AnsiString& Value) {
  if (Value == FListField) return;
  FListField = Value;
  LayoutChanged();
  UpdateListFields();
  UpdateColumnsLayout();
}

void TDBLookupGridEh::SetListFieldIndex(int Value) {
  if (Value == FListFieldIndex) return;
  FListFieldIndex = Value;
  UpdateListFields();
}

void TDBLookupGridEh::UpdateListFields() {
  // The flag stops re-entry through the base grid's LinkActive and InternalLayout while fields are
  // rebuilt. In lookup mode the displayed field is LookupResultField, put in front of the list
  // fields when they do not name it. Otherwise the list fields default to the key fields, and
  // ListFieldIndex picks the displayed one, falling back to the first. Example: "Name;Code" with
  // index 5 displays Name.
  if (ComponentState().Contains(csDestroying) || FInListFieldsUpdate) return;
  TFlagGuardEh guard(FInListFieldsUpdate);
  FListActive = false;
  FKeyFields.clear();
  FListFields.clear();
  FDisplayField = nullptr;
  TDataSet* list = ListDataSet();
  if (DataLink()->Active() && list && !FKeyField.empty()) {
    CheckNotCircular();
    GetFieldsListEh(&FKeyFields, list, this, FKeyField);
    GetFieldsListEh(&FListFields, list, this, FListField);
    if (FLookupMode && !FDataFields.empty()) {
      FDisplayField = GetFieldProperty(list, this, FDataFields.front()->LookupResultField());
      if (std::find(FListFields.begin(), FListFields.end(), FDisplayField) == FListFields.end())
        FListFields.insert(FListFields.begin(), FDisplayField);
    } else {
      if (FListFields.empty()) FListFields = FKeyFields;
      const int count = static_cast<int>(FListFields.size());
      FDisplayField =
          FListFieldIndex >= 0 && FListFieldIndex < count ? FListFields[FListFieldIndex] : FListFields[0];
    }
    FListActive = true;
  }
  if (FListActive)
    KeyValueChanged();
  else
    UpdateScrollBar();
}

void TDBLookupGridEh::DefineFieldMap() {
  // Customized columns keep the base grid's mapping. Otherwise a name is mapped only if the list
  // has it and it was not already added. Example: lookup mode, result field Name and ListField
  // "Code;Name" give columns Name, then Code.
  if (Columns()->IsCustomized()) {
    TCustomDBGridEh::DefineFieldMap();
    return;
  }
  TDataSet* list = ListDataSet();
  if (!DataLink()->Active() || !list) return;
  // The columns follow the list fields: the displayed field first in lookup mode, the key fields
  // when no list field is named.
  std::vector<AnsiString> names;
  auto add = [&](const AnsiString& n) {
    if (list->FindField(n) && std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  };
  if (FLookupMode && !FDataFields.empty()) add(FDataFields.front()->LookupResultField());
  const AnsiString& fieldNames = FListField.empty() ? FKeyField : FListField;
  std::size_t pos = 0;
  while (pos < fieldNames.size()) add(ExtractFieldName(fieldNames, pos));
  DataLink()->SetSparseMap(false);
  for (const AnsiString& n : names) DataLink()->AddMapping(n);
  DataLink()->SetFieldMappedByColumns(false);
}

void TDBLookupGridEh::LinkActive(bool Value) {
  TCustomDBGridEh::LinkActive(Value);
  UpdateListFields();
}

void TDBLookupGridEh::InternalLayout() {
  TCustomDBGridEh::InternalLayout();
  // The list's fields may have been made again.
  if (InDataLayoutChange()) UpdateListFields();
}

// ---- The key ---------------------------------------------------------------------------------------------

void TDBLookupGridEh::SetKeyValue(const Variant& Value) {
  // An equal value, as VarEqualsEh compares, leaves the key and the display untouched.
  if (VarEqualsEh(FKeyValue, Value)) return;
  FKeyValue = Value;
  KeyValueChanged();
}

bool TDBLookupGridEh::KeyValueMatchesKeyFields(const std::vector<TField*>& Fields, const Variant& Value) {
  return KeyValueMatchesFieldCountEh(static_cast<int>(Fields.size()), Value);
}

bool TDBLookupGridEh::LocateKey() {
  TDataSet* list = ListDataSet();
  // Null or empty keys, an absent or closed list, and a key whose shape does not fit the key
  // fields are not searched for.
  if (VarIsNull(FKeyValue) || VarIsEmpty(FKeyValue) || !list || !list->Active() ||
      !KeyValueMatchesKeyFields(FKeyFields, FKeyValue))
    return false;
  if (!list->Locate(FKeyField, FKeyValue, {})) return false;
  // The found row goes to the middle of the rows: first no more than half below it, then as many
  // above it as there are.
  const int rows = DataLink()->BufferCount();
  if (rows > 1) {
    const int half = rows / 2;
    const int down = list->MoveBy(rows - 1 - half);
    list->MoveBy(-down);
    const int up = list->MoveBy(-half);
    list->MoveBy(-up);
  }
  return true;
}

void TDBLookupGridEh::KeyValueChanged() {
  if (ComponentState().Contains(csDestroying)) return;
  // Under FSettingKey the key came from the row the list already stands on, so it counts as
  // located without a search.
  bool located = FSettingKey;
  if (FSpecRow->Visible()) {
    FSpecRowSelected = VarEqualsEh(FKeyValue, FSpecRow->Value());
    // The special row is chosen when the key equals its value, or, with ShowIfNotInKeyList, when
    // the key is not in the list.
    if (!FSpecRowSelected && !FSettingKey && FSpecRow->ShowIfNotInKeyList()) {
      located = LocateKey();
      if (!located) FSpecRowSelected = true;
    }
  } else {
    FSpecRowSelected = false;
  }
  if (FListActive && !FSettingKey) {
    located = LocateKey();
    // A key the list lacks moves the list to its first record unless the special row stands for
    // the key.
    if (!located && !FSpecRowSelected) ListDataSet()->First();
    UpdateScrollBar();
  }
  if (FSpecRow->Visible() && FSpecRowSelected)
    FDisplayText = FSpecRow->CellText(FListFieldIndex);
  else if (FDisplayField && located)
    FDisplayText = FDisplayField->DisplayText();
  else
    FDisplayText.clear();  // a key the list does not hold shows no record's text
  Invalidate();
  // Only changes made while FUserKeyChange is held (keys, mouse, timer) reach OnKeyValueChanged.
  if (FUserKeyChange && OnKeyValueChanged) OnKeyValueChanged(this);
}

void TDBLookupGridEh::SelectKeyValue(const Variant& Value) {
  {
    // With key data fields, the key is written into the edited record only if the link can put it
    // into edit state; otherwise nothing changes, but Click still fires.
    TFlagGuardEh guard(FSettingKey);
    if (FKeyDataFields.empty()) {
      SetKeyValue(Value);
    } else if (FDataFieldLink->Edit()) {
      // The link brings the key back through its record change.
      SetFieldsValuesEh(FDataFieldLink->DataSet(), FKeyDataFieldNames, Value);
    }
  }
  Invalidate();
  Click();
}

// Null for an absent, closed or empty list, or when no key field is named.
Variant TDBLookupGridEh::CurrentListKey() {
  TDataSet* list = ListDataSet();
  if (!list || !list->Active() || list->IsEmpty() || FKeyField.empty()) return Null();
  return list->FieldValues(FKeyField);
}

void TDBLookupGridEh::SelectCurrent() {
  if (!FListActive) return;
  const Variant key = CurrentListKey();
  // A different key on the current row is selected. The same key while the special row is chosen
  // with another value only drops the special row's selection and shows the record's text.
  if (!VarEqualsEh(key, FKeyValue)) {
    SelectKeyValue(key);
    return;
  }
  if (FSpecRowSelected && !VarEqualsEh(key, FSpecRow->Value())) {
    FSpecRowSelected = false;
    if (FDisplayField) FDisplayText = FDisplayField->DisplayText();
    Invalidate();
  }
}

void TDBLookupGridEh::SelectSpecRow() {
  // The special-row state is set here because SetKeyValue returns early when the key already
  // equals the special row's value, and then KeyValueChanged would not run.
  SelectKeyValue(FSpecRow->Value());
  FSpecRowSelected = true;
  FDisplayText = FSpecRow->CellText(FListFieldIndex);
  Invalidate();
}

bool TDBLookupGridEh::RowHoldsKey(int Row) {
  TDataSet* list = ListDataSet();
  // Only buffered rows from 0 to RecordCount-1 are read; the active buffer record is switched to
  // read the key and then restored.
  if (!list || FKeyField.empty() || Row < 0 || Row >= DataLink()->RecordCount()) return false;
  const int saved = DataLink()->ActiveRecord();
  DataLink()->SetActiveRecord(Row);
  const Variant key = list->FieldValues(FKeyField);
  DataLink()->SetActiveRecord(saved);
  return VarEqualsEh(key, FKeyValue);
}

void TDBLookupGridEh::MoveList(int Distance) {
  TDataSet* list = ListDataSet();
  if (!FListActive || !list || !list->Active()) return;
  // From the special row, a forward move selects the first record and any other move stays on the
  // special row.
  if (FSpecRowSelected) {
    list->First();
    if (Distance > 0)
      SelectCurrent();
    else
      SelectSpecRow();
    return;
  }
  // When the cursor is off the key's row, the visible rows are searched for it and the list is
  // moved there first. Example: key on row 2, cursor on row 5 gives MoveBy(-3), then the requested
  // move. A key outside the visible rows only repaints.
  if (!VarEqualsEh(CurrentListKey(), FKeyValue)) {
    if (VarIsNull(FKeyValue) || VarIsEmpty(FKeyValue)) {
      // Nothing chosen yet: the first move chooses the row the list stands on.
      SelectCurrent();
      return;
    }
    int row = -1;
    for (int i = 0; i < DataLink()->RecordCount() && row < 0; ++i)
      if (RowHoldsKey(i)) row = i;
    if (row < 0) {
      Invalidate();
      return;
    }
    list->MoveBy(row - DataLink()->ActiveRecord());
  }
  list->MoveBy(Distance);
  // Moving up past the first record with a visible special row selects the special row.
  if (Distance < 0 && list->Bof() && FSpecRow->Visible()) {
    list->First();
    SelectSpecRow();
    return;
  }
  SelectCurrent();
}

void TDBLookupGridEh::ProcessSearchKey(char Key) {
  TField* field = FDisplayField;
  // Searching needs a string display field of kind data or internal calc, and a grid that may
  // change the key.
  if (!field || field->DataType() != ftString ||
      (field->FieldKind() != fkData && field->FieldKind() != fkInternalCalc) || !CanModify())
    return;
  const auto code = static_cast<unsigned char>(Key);
  if (code < 32) return;
  const DWORD now = GetTickCount();
  // The unsigned subtraction stays right across a tick counter wraparound. Example: "ab" typed,
  // then 'c' after 2.5 s searches for "c" alone.
  if (now - FSearchTickCount > SearchPauseMs) FSearchText.clear();
  FSearchTickCount = now;
  if (FSearchText.size() >= SearchTextMax) return;
  const AnsiString text = FSearchText + Key;
  TDataSet* list = ListDataSet();
  // The search is a case-insensitive prefix match on the display field. A miss keeps the old text,
  // so the next key extends the same prefix again.
  if (list->Locate(field->FieldName(), Variant(text), {loCaseInsensitive, loPartialKey})) {
    SelectKeyValue(list->FieldValues(FKeyField));
    FSearchText = text;
  }
}

bool TDBLookupGridEh::CanModify() {
  // Without a data source the grid holds its own key, so only an active list and a writable link
  // are needed; otherwise every key data field must be modifiable.
  if (!FListActive || FDataFieldLink->ReadOnly()) return false;
  if (!FDataFieldLink->DataSource()) return true;
  for (TField* f : FKeyDataFields)
    if (!f->CanModify()) return false;
  return true;
}

// ---- Special row and sizes ---------------------------------------------------------------------------

int TDBLookupGridEh::TitleRowCount() const {
  // The special row counts as one more title row, so the data rows start below it.
  return TCustomDBGridEh::TitleRowCount() + (FSpecRow && FSpecRow->Visible() ? 1 : 0);
}

int TDBLookupGridEh::SpecRowIndex() const {
  if (!FSpecRow->Visible()) return -1;
  // The special row comes right after the title row, or is row 0 when titles are hidden.
  return Options().Contains(dgTitles) ? 1 : 0;
}

int TDBLookupGridEh::SpecRowHeight() { return FSpecRow->Visible() ? DataRowHeight() + RowLineHeight() : 0; }

void TDBLookupGridEh::SpecRowChanged(TObject*) {
  if (ComponentState().Contains(csDestroying)) return;
  // The row count is set again so the height gains or loses the special row, and the selection is
  // worked out again for the current key.
  LayoutChanged();
  SetRowCount(FRowCount);
  if (FListActive) KeyValueChanged();
  Invalidate();
}

int TDBLookupGridEh::GetBorderHeight() { return std::max(0, Height() - ClientHeight()); }
int TDBLookupGridEh::DataRowHeight() { return DefaultRowHeight(); }
int TDBLookupGridEh::RowLineHeight() { return Options().Contains(dgRowLines) ? GridLineWidth() : 0; }

namespace {
int TitleAreaHeight(TDBLookupGridEh* grid, int lineHeight) {
  return grid->Options().Contains(dgTitles) ? grid->RowHeights(0) + lineHeight : 0;
}
}  // namespace

void TDBLookupGridEh::SetRowCount(int Value) {
  FRowCount = std::clamp(Value, 1, 100);
  const int line = RowLineHeight();
  SetHeight(TitleAreaHeight(this, line) + FRowCount * (DataRowHeight() + line) + GetBorderHeight() +
            SpecRowHeight());
}

void TDBLookupGridEh::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // SetBounds runs during the base constructor, before FSpecRow exists, and is then passed on
  // unchanged.
  if (!FSpecRow) {  // still being made
    TCustomDBGridEh::SetBounds(ALeft, ATop, AWidth, AHeight);
    return;
  }
  const int line = RowLineHeight();
  const int rowHeight = std::max(1, DataRowHeight() + line);
  const int fixed = TitleAreaHeight(this, line) + GetBorderHeight() + SpecRowHeight();
  // The height snaps to whole data rows. Example: AHeight 160, fixed 23, row 19: (160-23)/19 = 7
  // rows, so the height is 23 + 133 = 156.
  FRowCount = std::clamp((AHeight - fixed) / rowHeight, 1, 100);
  TCustomDBGridEh::SetBounds(ALeft, ATop, AWidth, fixed + FRowCount * rowHeight);
}

void TDBLookupGridEh::SetShowTitles(bool Value) {
  if (Value == ShowTitles()) return;
  // The row count is kept across the change, so showing titles changes the height, not the number
  // of rows.
  const int rows = FRowCount;
  TDBGridOptions o = Options();
  if (Value)
    o << dgTitles;
  else
    o >> dgTitles;
  SetOptions(o);
  SetRowCount(rows);
}

void TDBLookupGridEh::SetUseMultiTitle(bool Value) {
  TCustomDBGridEh::SetUseMultiTitle(Value);
  SetRowCount(FRowCount);
}

void TDBLookupGridEh::SetLookupGridOptions(TDBLookupGridEhOptions Value) {
  FLookupOptions = Value;
  TDBGridOptions o = Options();
  auto set = [&](TDBGridOption option, bool on) {
    if (on)
      o << option;
    else
      o >> option;
  };
  set(dgColumnResize, Value.Contains(dlgColumnResizeEh) && Value.Contains(dlgColLinesEh));
  set(dgColLines, Value.Contains(dlgColLinesEh));
  set(dgRowLines, Value.Contains(dlgRowLinesEh));
  SetOptions(o);
  TDBGridEhOptions e = OptionsEh();
  if (Value.Contains(dlgAutoSortMarkingEh))
    e << dghAutoSortMarking;
  else
    e >> dghAutoSortMarking;
  if (Value.Contains(dlgMultiSortMarkingEh))
    e << dghMultiSortMarking;
  else
    e >> dghMultiSortMarking;
  SetOptionsEh(e);
  SetRowCount(FRowCount);
}

void TDBLookupGridEh::UpdateColumnsLayout() {
  if (FInUpdateColumnsLayout) return;
  TFlagGuardEh guard(FInUpdateColumnsLayout);
  // Auto-fit runs once to get widths for the current width; it is then turned off and the widths
  // are kept as the columns' own.
  if (AutoFitColWidths()) {
    // Fitted once to the width, then kept as the columns' own widths.
    SetAutoFitColWidths(true);
    std::vector<int> widths;
    for (int i = 0; i < Columns()->Count(); ++i) widths.push_back(Columns()->Items(i)->Width());
    SetAutoFitColWidths(false);
    for (int i = 0; i < Columns()->Count() && i < static_cast<int>(widths.size()); ++i)
      Columns()->Items(i)->SetWidth(widths[i]);
  }
  SetRowCount(FRowCount);
}

// ---- Scrolling ------------------------------------------------------------------------------------------

void TDBLookupGridEh::UpdateScrollBar() {
  TDataSet* list = ListDataSet();
  // The record position is refreshed even without a window, so FRecordIndex and FRecordCount stay
  // current.
  if (FListActive && list) {
    if (list->IsSequenced()) {
      FRecordIndex = list->RecNo() - 1;
      FRecordCount = list->RecordCount();
    } else {
      FRecordIndex = DataLink()->ActiveRecord();
      FRecordCount = DataLink()->RecordCount();
    }
  }
  if (!HandleAllocated()) return;
  TScrollInfo si;
  si.fMask = SIF_ALL;
  si.nMin = 0;
  if (FListActive && list && list->IsSequenced()) {
    si.nPage = static_cast<unsigned>(std::max(1, FRowCount));
    si.nMax = std::max(0, list->RecordCount() - 1);
    // The position is the top visible record. Example: RecNo 10 with the active buffer row 3 gives
    // 10-3-1 = 6, the seventh record. Outside browse state the position is 0.
    si.nPos = list->State() == dsBrowse ? std::max(0, list->RecNo() - DataLink()->ActiveRecord() - 1) : 0;
  } else if (FListActive && list) {
    // Five positions: the top, a page up, the middle, a page down, the end.
    const bool allShown = DataLink()->RecordCount() < FRowCount || (list->Bof() && list->Eof());
    si.nPage = 0;
    si.nMax = allShown ? 0 : 4;
    si.nPos = list->Bof() ? 0 : list->Eof() ? 4 : 2;
    if (allShown) si.nPos = 0;
  } else {
    si.nPage = 0;
    si.nMax = 2;
    si.nPos = 0;
  }
  TScrollInfo old;
  old.fMask = SIF_ALL;
  ::GetScrollInfo(Handle(), SB_VERT, old);
  // SetScrollInfo is called only when something differs, so an unchanged bar is not redrawn.
  if (old.nMin != si.nMin || old.nMax != si.nMax || old.nPage != si.nPage || old.nPos != si.nPos)
    ::SetScrollInfo(Handle(), SB_VERT, si, true);
}

void TDBLookupGridEh::Scroll(int Distance) {
  TCustomDBGridEh::Scroll(Distance);
  UpdateScrollBar();
}

void TDBLookupGridEh::RecordChanged(TField* Field) {
  TCustomDBGridEh::RecordChanged(Field);
  UpdateScrollBar();
}

// ---- Keys ------------------------------------------------------------------------------------------------

void TDBLookupGridEh::KeyDown(Word& Key, TShiftState Shift) {
  // Without CanModify every key goes to the base grid. Moves are made under FUserKeyChange, so
  // they fire OnKeyValueChanged.
  if (CanModify()) {
    TDataSet* list = ListDataSet();
    const bool horzBar = HorzScrollBar()->IsScrollBarShowing();
    TFlagGuardEh user(FUserKeyChange);
    switch (Key) {
      case VK_PRIOR:
        // Page keys move by one row less than the page, so one row stays in view.
        MoveList(1 - FRowCount);
        Key = 0;
        return;
      case VK_NEXT:
        MoveList(FRowCount - 1);
        Key = 0;
        return;
      case VK_END:
        list->Last();
        SelectCurrent();
        Key = 0;
        return;
      case VK_HOME:
        list->First();
        SelectCurrent();
        Key = 0;
        return;
      case VK_UP:
        MoveList(-1);
        Key = 0;
        return;
      case VK_DOWN:
        MoveList(1);
        Key = 0;
        return;
      case VK_LEFT:
      case VK_RIGHT:
        // Left and right move the selection only while no horizontal scroll bar shows; otherwise
        // the base grid scrolls sideways.
        if (!horzBar) {
          MoveList(Key == VK_LEFT ? -1 : 1);
          Key = 0;
          return;
        }
        break;
      default:
        break;
    }
  }
  TCustomDBGridEh::KeyDown(Key, Shift);
}

void TDBLookupGridEh::KeyPress(char& Key) {
  const auto code = static_cast<unsigned char>(Key);
  // Printable keys feed the incremental search and are consumed; control keys and read-only grids
  // go to the base grid.
  if (code >= 32 && CanModify()) {
    TFlagGuardEh user(FUserKeyChange);
    ProcessSearchKey(Key);
    Key = 0;
    return;
  }
  TCustomDBGridEh::KeyPress(Key);
}

// ---- Painting and messages ------------------------------------------------------------------------------

void TDBLookupGridEh::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) {
  // Special-row cells right of the indicator are painted here; the indicator cell goes to the base
  // grid.
  if (ARow == SpecRowIndex() && ACol >= IndicatorOffset()) {
    DrawSpecRowCell(ACol, ARow, ARect);
    return;
  }
  TCustomDBGridEh::DrawCell(ACol, ARow, ARect, AState);
}

void TDBLookupGridEh::DrawSpecRowCell(int ACol, int ARow, TRect ARect) {
  const int dataCol = RawToDataColumn(ACol);
  if (dataCol < 0 || dataCol >= Columns()->Count()) return;
  auto* column = dynamic_cast<TDBLookupGridColumnEh*>(Columns()->Items(dataCol));
  TCanvas* canvas = Canvas();
  // The column's special cell overrides the row's font, text and color; a selected special row is
  // painted in the highlight colors.
  canvas->Font()->Assign(FSpecRow->Font());
  AnsiString text;
  TColor back = FSpecRow->Color();
  if (column) {
    canvas->Font()->Assign(column->SpecCell()->Font());
    text = column->SpecCell()->Text();
    back = column->SpecCell()->Color();
  }
  if (FSpecRowSelected) {
    canvas->Font()->SetColor(clHighlightText);
    back = clHighlight;
  }
  canvas->Brush()->SetColor(back);
  WriteCellText(canvas, ARect, true, 2, 2, text, column ? column->Alignment() : taLeftJustify, tlTop, false,
                false, 0, 0, false);
  // The focus frame goes round the whole row: drawn with its last visible cell.
  if (FSpecRowSelected && ACol == ColCount() - 1) {
    TRect row = ARect;
    row.Left = CellRect(IndicatorOffset(), ARow).Left;
    canvas->Font()->SetColor(clWindowText);
    canvas->Brush()->SetColor(clWindow);
    canvas->DrawFocusRect(row);
  }
}

bool TDBLookupGridEh::IsCellHighlighted(int, int DataRow, TFont* AFont, TColor& Background,
                                        TGridDrawState& AState) {
  // The drawing has made the row's record the active one.
  const bool keyRow = FListActive && !FSpecRowSelected && DataRow >= 0 &&
                      DataRow < DataLink()->RecordCount() && VarEqualsEh(CurrentListKey(), FKeyValue);
  if (!keyRow) {
    AState >> gdSelected;
    return false;
  }
  AState << gdSelected;
  Background = clHighlight;
  AFont->SetColor(clHighlightText);
  return true;
}

int TDBLookupGridEh::DragScrollInterval(int Distance) {
  // Decision: the interval shrinks by 15 ms for each pixel outside but stays at 10 ms or more,
  // in this list as in the data grid's own scroll timers: a faster timer would starve the
  // painting.
  return std::max(10, 200 - 15 * Distance);
}

void TDBLookupGridEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  const TGridCoord cell = MouseCoord(X, Y);
  if (Button == mbLeft && SpecRowIndex() >= 0 && cell.Y == SpecRowIndex()) {
    // No column drag and no sizing on the special row.
    if (CanFocus() && !Focused()) SetFocus();
    if (CanModify()) {
      TFlagGuardEh user(FUserKeyChange);
      SelectSpecRow();
    }
    return;
  }
  TCustomDBGridEh::MouseDown(Button, Shift, X, Y);
  // After the base grid's handling, a left click at or below the first data row selects the record
  // the list now stands on.
  if (Button == mbLeft && CanModify() && cell.Y >= TitleOffset()) {
    TFlagGuardEh user(FUserKeyChange);
    SelectCurrent();
  }
}

void TDBLookupGridEh::MouseMove(TShiftState Shift, int X, int Y) {
  if (Shift.Contains(ssLeft) && CanModify() && GetCapture() == WindowHandle()) {
    const int top = TitleOffset() > 0 ? CellRect(IndicatorOffset(), TitleOffset()).Top : 0;
    // Only rows holding records count, so dragging below the last record scrolls the list like
    // dragging below the grid.
    const int rows = std::min(DataLink()->RecordCount(), FRowCount);
    const int rowsBottom = top + rows * (DataRowHeight() + RowLineHeight());
    if (Y < top || Y >= rowsBottom) {
      FDragScroll = Y < top ? -1 : 1;
      FDragDistance = Y < top ? top - Y : Y - rowsBottom + 1;
      StartScrollTimer(DragScrollInterval(FDragDistance));
      return;
    }
    FDragScroll = 0;
    StopScrollTimer();
    // Inside the rows the timer stops and the list moves to the row under the mouse.
    const int row = MouseCoord(X, Y).Y - TitleOffset();
    if (row >= 0 && row < DataLink()->RecordCount() && row != DataLink()->ActiveRecord()) {
      ListDataSet()->MoveBy(row - DataLink()->ActiveRecord());
      TFlagGuardEh user(FUserKeyChange);
      SelectCurrent();
    }
    return;
  }
  TCustomDBGridEh::MouseMove(Shift, X, Y);
}

void TDBLookupGridEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (FDragScroll != 0) {
    FDragScroll = 0;
    StopScrollTimer();
  }
  TCustomDBGridEh::MouseUp(Button, Shift, X, Y);
}

void TDBLookupGridEh::TimerScroll() {
  if (FDragScroll == 0) {
    TCustomDBGridEh::TimerScroll();
    return;
  }
  TDataSet* list = ListDataSet();
  if (!list || !FListActive) return;
  TFlagGuardEh user(FUserKeyChange);
  // Each tick moves one record in the drag direction and re-arms the timer from the last drag
  // distance. Dragging down from the special row goes to the first record; dragging up from it
  // does nothing.
  if (FSpecRowSelected && FDragScroll > 0) {
    list->First();
    SelectCurrent();
  } else if (!FSpecRowSelected) {
    list->MoveBy(FDragScroll);
    if (FDragScroll < 0 && list->Bof() && FSpecRow->Visible()) {
      list->First();
      SelectSpecRow();
    } else {
      SelectCurrent();
    }
  }
  StartScrollTimer(DragScrollInterval(FDragDistance));
}

void TDBLookupGridEh::ColumnMoved(int FromIndex, int ToIndex) {
  const int from = RawToDataColumn(FromIndex), to = RawToDataColumn(ToIndex);
  // The special row's cells move with their column.
  if (from >= 0 && to >= 0 && from < FSpecRow->CellCount()) {
    std::vector<AnsiString> cells;
    for (int i = 0; i < std::max(FSpecRow->CellCount(), std::max(from, to) + 1); ++i)
      cells.push_back(FSpecRow->CellText(i));
    const AnsiString moved = cells[static_cast<std::size_t>(from)];
    cells.erase(cells.begin() + from);
    cells.insert(cells.begin() + to, moved);
    AnsiString text;
    for (std::size_t i = 0; i < cells.size(); ++i) text += (i ? ";" : "") + cells[i];
    FSpecRow->SetCellsText(text);
  }
  TField* display = FDisplayField;
  TCustomDBGridEh::ColumnMoved(FromIndex, ToIndex);
  // Uncustomized columns then rewrite ListField in column order, and ListFieldIndex follows the
  // displayed field's column. Example: Code, Name with Name displayed gives "Code;Name" and index
  // 1.
  if (Columns()->IsCustomized()) return;
  // The list fields follow the columns' order, the displayed field keeping its column.
  AnsiString names;
  int displayIndex = 0;
  for (int i = 0; i < Columns()->Count(); ++i) {
    if (!names.empty()) names += ';';
    names += Columns()->Items(i)->FieldName();
    if (display && Columns()->Items(i)->FieldName() == display->FieldName()) displayIndex = i;
  }
  FListField = names;
  FListFieldIndex = displayIndex;
  UpdateListFields();
  LayoutChanged();
}

void TDBLookupGridEh::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      // Arrows and characters are kept from dialog navigation, so they reach KeyDown and KeyPress.
      Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TCustomDBGridEh::Dispatch(Message);
      Invalidate();
      return;
    case WM_SETCURSOR: {
      // No sizing cursor over the special row.
      TPoint p;
      GetCursorPos(p);
      p = ScreenToClient(p);
      if (SpecRowIndex() >= 0 && MouseCoord(p.X, p.Y).Y == SpecRowIndex()) {
        ::SetCursor(Screen->Cursors(crArrow));
        Message.Result = 1;
        return;
      }
      break;
    }
    default:
      break;
  }
  TCustomDBGridEh::Dispatch(Message);
}

// ---- TPopupDataGridEh ----------------------------------------------------------------------------------

TPopupDataGridEh::TPopupDataGridEh(TComponent* AOwner) : TDBLookupGridEh(AOwner) {
  // The popup is hidden until dropped down and does not appear at design time; a resize through
  // the size grip sets FUserResized.
  FControlStyle << csNoDesignVisible << csReplicatable;
  FSizeGrip = new TSizeGripEh(this);
  FSizeGrip->SetParent(this);
  FSizeGrip->SetTriangleWindow(true);
  FSizeGrip->OnParentResized = [this](TObject*) { FUserResized = true; };
  SetShowHint(true);
  SetVisible(false);
}

TPopupDataGridEh::~TPopupDataGridEh() { FSizeGrip->OnParentResized = nullptr; }

void TPopupDataGridEh::SetSizeGripVisible(bool Value) { FSizeGrip->SetVisible(Value); }

void TPopupDataGridEh::CreateParams(TCreateParams& Params) {
  TDBLookupGridEh::CreateParams(Params);
  // A window of its own on the screen (its Left and Top are screen coordinates), over the others.
  SetDropDownWindowParamsEh(Params, Ctl3D());
  Params.Style |= WS_CLIPSIBLINGS;
  Params.ExStyle |= WS_EX_TOPMOST;
  Params.WindowClassStyle = CS_SAVEBITS | CS_HREDRAW;
}

void TPopupDataGridEh::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MOUSEACTIVATE:
      // MA_NOACTIVATE keeps clicks in the drop-down from activating it, so the window that dropped
      // it down stays active.
      Message.Result = MA_NOACTIVATE;
      return;
    case WM_ERASEBKGND:
      // Background erasing is skipped; the grid paints its whole area.
      Message.Result = 1;
      return;
    case WM_SIZE:
      TDBLookupGridEh::Dispatch(Message);
      FSizeGrip->UpdatePosition();
      return;
    case CM_CTL3DCHANGED:
      TDBLookupGridEh::Dispatch(Message);
      RecreateWnd();
      return;
    case CM_SETSIZEGRIPVISIBLEEH:
      SetSizeGripVisible(LoWord(Message.WParam) != 0);
      return;
    case CM_DATAGRIDCLOSEUPEH:
      // OnCloseUp fires only while the popup is visible, with WParam telling whether the choice is
      // accepted.
      if (OnCloseUp && Visible()) OnCloseUp(this, Message.WParam != 0);
      return;
    case WM_SIZEGRIPSIDEEH:
      FSizeGrip->ChangePosition(static_cast<int>(Message.WParam));
      return;
    case WM_WINDOWPOSCHANGING:
      if (!ComponentState().Contains(csReading) && !ComponentState().Contains(csDestroying))
        if (auto* pos = LParamToPtr<TWindowPos>(Message.LParam)) {
          // The width is kept at least one scroll bar wide, and a height below one scroll bar's
          // height is rejected by dropping the size change.
          pos->cx = std::max(pos->cx, GetSystemMetrics(SM_CXVSCROLL));
          if (!(pos->flags & SWP_NOSIZE) && pos->cy < GetSystemMetrics(SM_CYVSCROLL))
            pos->flags |= SWP_NOSIZE;
        }
      break;
    default:
      break;
  }
  TDBLookupGridEh::Dispatch(Message);
}

void TPopupDataGridEh::PaintWindow(HDC DC) {
  TDBLookupGridEh::PaintWindow(DC);
  if (Ctl3D() && DC) {
    TRect r = Rect(0, 0, ClientWidth(), ClientHeight());
    DrawEdge(DC, r, BDR_RAISEDOUTER, BF_RECT);
  }
}

// Returns the grid row under the point for the special row or a row holding a record, and -1
// outside the client area, on titles or on empty rows.
int TPopupDataGridEh::PickableRowAt(int X, int Y) {
  if (!PtInRect(ClientRect(), Point(X, Y))) return -1;
  const TGridCoord cell = MouseCoord(X, Y);
  if (cell.Y < 0) return -1;
  if (cell.Y == SpecRowIndex()) return cell.Y;
  const int dataRow = cell.Y - TitleOffset();
  if (dataRow < 0 || dataRow >= DataLink()->RecordCount()) return -1;
  return cell.Y;
}

void TPopupDataGridEh::MouseMove(TShiftState Shift, int X, int Y) {
  const bool button = Shift.Contains(ssLeft) || Shift.Contains(ssRight) || Shift.Contains(ssMiddle);
  const TPoint p{X, Y};
  // Moving the mouse without buttons over the popup selects the row under it; a repeated report of
  // the same point is ignored.
  if (!button && p != FMousePos && CanModify()) {
    FMousePos = p;
    const int row = PickableRowAt(X, Y);
    TFlagGuardEh user(FUserKeyChange);
    if (row >= 0 && row == SpecRowIndex()) {
      if (!SpecRowSelected()) SelectSpecRow();
    } else if (row >= 0) {
      TDataSet* list = ListDataSet();
      list->MoveBy(row - TitleOffset() - DataLink()->ActiveRecord());
      SelectCurrent();
    }
  }
  TDBLookupGridEh::MouseMove(Shift, X, Y);
}

void TPopupDataGridEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TDBLookupGridEh::MouseUp(Button, Shift, X, Y);
  // Release over a pickable row posts an accepting close-up, release outside the client area posts
  // a cancelling one, and release inside over nothing posts none. Posting runs the close-up after
  // the mouse handling ends.
  if (Button != mbLeft || !OnCloseUp || !HandleAllocated()) return;
  if (PickableRowAt(X, Y) >= 0)
    PostMessage(Handle(), CM_DATAGRIDCLOSEUPEH, 1, 0);
  else if (!PtInRect(ClientRect(), Point(X, Y)))
    PostMessage(Handle(), CM_DATAGRIDCLOSEUPEH, 0, 0);
}

void TPopupDataGridEh::KeyValueChanged() {
  TDBLookupGridEh::KeyValueChanged();
  // OnListChange reports only user-made key changes, after the base class has updated the display.
  if (FUserKeyChange && OnListChange) OnListChange(this);
}
