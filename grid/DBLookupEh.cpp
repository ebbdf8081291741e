/*
 * A lookup combo box edit that holds a key value (FKeyValue), finds it in a list data set reached
 * through FListLink, and shows that record's list field as its text. The binding comes either from
 * a data field that is a lookup field (FLookupBinding, the list then taken through
 * FInternalListSource) or from ListSource, KeyField and ListField set directly; with none of these
 * the control is unbound and acts as the plain edit. The links call back into UpdateDataFields and
 * UpdateListFields, which rebuild the fields and the text. DataChanged reads the key from the
 * record and UpdateData writes it back. Typing and pasting search the list, arrows and wheel step
 * through it, and a popup grid shows it and hands its key back on CloseUp.
 */
#include "grid/DBLookupEh.h"

#include <algorithm>

#include "controls/PlatformEh.h"
#include "controls/ToolCtrlsEh.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"

namespace {
// Posted by the control to itself once the window has taken a typed character (WParam: the
// character) or a deletion (WParam 0, LParam: the caret before it): the text is searched then.
constexpr Cardinal CM_LOOKUPTYPEDEH = WM_USER + 122;
}  // namespace

// ---- Links ----------------------------------------------------------------------------------------------

TDataSourceLinkEh::TDataSourceLinkEh(TCustomDBLookupComboboxEh* Control) : FLookupControl(Control) {
  SetFieldsMode(true);
}

void TDataSourceLinkEh::LayoutChanged() {
  TFieldDataLinkEh::LayoutChanged();
  // After the base link's handling, a layout change of the data set rebuilds the data-side field
  // lists, whose field objects were found in the old layout.
  if (FLookupControl) FLookupControl->UpdateDataFields();
}

void TListSourceLinkEh::ActiveChanged() {
  // Activating the list data set or changing its layout rebuilds the list fields and the text
  // shown.
  if (FControl) FControl->UpdateListFields();
}
void TListSourceLinkEh::LayoutChanged() {
  if (FControl) FControl->UpdateListFields();
}
void TListSourceLinkEh::DataSetChanged() {
  // A change of the list data set's records is passed to ListLinkDataChanged.
  if (FControl) FControl->ListLinkDataChanged();
}

// ---- Construction ----------------------------------------------------------------------------------------

TCustomDBLookupComboboxEh::TCustomDBLookupComboboxEh(TComponent* AOwner)
    : TCustomDBEditEh(AOwner),
      FListLink(std::make_unique<TListSourceLinkEh>(this)),
      FInternalListSource(std::make_unique<TDataSource>(nullptr)) {
  // The edit made its link and button before this class was there.
  RecreateDataLink();
  // The edit's button is replaced by the one CreateEditButton gives here, and that button's
  // changes go to EditButtonsChanged.
  delete FEditButton;
  FEditButton = CreateEditButton();
  FEditButton->OnInternalChange = [this](TObject*) { EditButtonsChanged(); };
  FKeyValue = Null();
  // The popup grid is a hidden child of this control until DropDown shows it, and its close goes
  // through CloseUp.
  FDropDownGrid = new TPopupDataGridEh(this);
  FDropDownGrid->SetVisible(false);
  FDropDownGrid->SetCtl3D(true);
  FDropDownGrid->SetParentCtl3D(false);
  FDropDownGrid->SetParent(this);
  FDropDownGrid->OnCloseUp = [this](TObject*, bool Accept) { CloseUp(Accept); };
  FDropDownBox = std::make_unique<TLookupComboboxDropDownBoxEh>(this);
  FDropDownBox->SpecRow()->OnChanged = [this](TObject*) { DropDownBoxChanged(); };
  // The control starts unbound, because no source or field names are set yet.
  FUnbound = true;
  UpdateEditReadOnly();
}

TCustomDBLookupComboboxEh::~TCustomDBLookupComboboxEh() {
  // Both links and the callbacks from the drop-down box and popup grid are detached here, so that
  // none of them calls into this object while its members are destroyed.
  FListLink->ClearControl();
  FListLink->SetDataSource(nullptr);
  if (auto* link = dynamic_cast<TDataSourceLinkEh*>(DataLink())) link->ClearControl();
  FDropDownBox->SpecRow()->OnChanged = nullptr;
  FDropDownGrid->OnCloseUp = nullptr;
  FDropDownGrid->OnColEnter = nullptr;
}

TFieldDataLinkEh* TCustomDBLookupComboboxEh::CreateDataLink() { return new TDataSourceLinkEh(this); }
TEditButtonEh* TCustomDBLookupComboboxEh::CreateEditButton() { return new TVisibleEditButtonEh(this); }

void TCustomDBLookupComboboxEh::Loaded() {
  TCustomDBEditEh::Loaded();
  // The spec row is handed to the popup grid only once loading has filled it in.
  FDropDownGrid->SetSpecRow(FDropDownBox->SpecRow());
}

void TCustomDBLookupComboboxEh::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomDBEditEh::Notification(AComponent, Operation);
  // Drops this control's references to a component being removed: the list source (the list link
  // then re-pointed), the drop-down box's list source (the data link reset so the text is redone),
  // or the popup grid. Nothing is done while this control itself is being destroyed.
  if (Operation != opRemove || ComponentState().Contains(csDestroying)) return;
  if (AComponent == FListSource) {
    FListSource = nullptr;
    UpdateListLink();
  }
  if (FDropDownBox && AComponent == FDropDownBox->ListSource()) {
    FDropDownBox->SetListSource(nullptr);
    DataLink()->Reset();
  }
  if (AComponent == FDropDownGrid) FDropDownGrid = nullptr;
}

// ---- Property writers ------------------------------------------------------------------------------------

void TCustomDBLookupComboboxEh::CheckNotLookupBinding() {
  // While FLookupBinding is set, the key field and list source come from the lookup field, so
  // setting them directly raises. A fixed data source raises as well.
  if (FLookupBinding) DatabaseError(SPropDefByLookupEh);
  if (DataLink()->DataSourceFixed()) DatabaseError(SDataSourceFixedEh);
}

void TCustomDBLookupComboboxEh::CheckNotCircular() {
  // Raises when the active list data set is linked to this control's own data source.
  if (FListLink->Active() && ListLinkedToSourceEh(FListLink->DataSet(), DataLink()->DataSource()))
    DatabaseError(dbtext::SCircularDataLink);
}

void TCustomDBLookupComboboxEh::SetDataField(const AnsiString& Value) {
  if (Value == FDataField) return;
  FDataField = Value;
  UpdateDataFields();
}

void TCustomDBLookupComboboxEh::SetKeyField(const AnsiString& Value) {
  // No equality check here, so setting the same key field rebuilds the list fields again.
  CheckNotLookupBinding();
  FKeyField = Value;
  FDropDownGrid->SetKeyField(Value);
  UpdateListFields();
}

void TCustomDBLookupComboboxEh::SetListField(const AnsiString& Value) {
  FListField = Value;
  FDropDownGrid->SetListField(Value);
  UpdateListFields();
}

void TCustomDBLookupComboboxEh::SetListFieldIndex(int Value) {
  if (Value == FListFieldIndex) return;
  FListFieldIndex = Value;
  UpdateListFields();
}

void TCustomDBLookupComboboxEh::SetListSource(TDataSource* Value) {
  CheckNotLookupBinding();
  if (Value == FListSource) return;
  FListSource = Value;
  // The free notification lets Notification clear FListSource when that source is destroyed.
  if (Value) FreeNotification(Value);
  UpdateListLink();
  RecomputeUnbound();
}

void TCustomDBLookupComboboxEh::SetStyle(TDBLookupComboboxEhStyle Value) {
  FStyle = Value;
  UpdateEditReadOnly();
}

// Chooses the list source by precedence: at run time while the edit is focused, the drop-down
// box's list source when set; then the internal source of a lookup binding; then FListSource. For
// example, a lookup field with a box list source uses the internal source while unfocused and the
// box's source while focused.
TDataSource* TCustomDBLookupComboboxEh::EffectiveListSource() const {
  if (EditFocused() && FDropDownBox && FDropDownBox->ListSource() && !ComponentState().Contains(csDesigning))
    return FDropDownBox->ListSource();
  if (FLookupBinding) return FInternalListSource.get();
  return FListSource;
}

bool TCustomDBLookupComboboxEh::UsesDropDownBoxListSource() {
  return FDropDownBox->ListSource() && EffectiveListSource() == FDropDownBox->ListSource();
}

void TCustomDBLookupComboboxEh::UpdateListLink() {
  TDataSource* source = EffectiveListSource();
  // The link is re-pointed only when the chosen source changes.
  if (FListLink->DataSource() != source) FListLink->SetDataSource(source);
}

void TCustomDBLookupComboboxEh::SetLinkOption(bool Value) {
  TCustomDBEditEh::SetLinkOption(Value);
  UpdateListLink();
}

// ---- Re-binding ------------------------------------------------------------------------------------------

void TCustomDBLookupComboboxEh::RecomputeUnbound() {
  // Unbound only when there is no data source, data field, list source, list field or key field;
  // any one of them binds the control.
  FUnbound = !DataLink()->DataSource() && FDataField.empty() && !FListSource && FListField.empty() &&
             FKeyField.empty();
  UpdateEditReadOnly();
}

void TCustomDBLookupComboboxEh::UpdateEditReadOnly() {
  if (FUnbound) {
    TCustomDBEditEh::UpdateEditReadOnly();
    return;
  }
  // Text is typed only in csDropDownEh over a field that can take it; otherwise the keys search.
  const bool readOnly = ReadOnly() || !(DataLink()->CanModify() && FStyle == csDropDownEh);
  // The edit's read-only state is written only when it differs. In csDropDownListEh the edit is
  // always read-only, and keys reach the search through KeyPress.
  if (TCustomMaskEdit::ReadOnly() != readOnly) TCustomMaskEdit::SetReadOnly(readOnly);
}

void TCustomDBLookupComboboxEh::UpdateDataFields() {
  // The flag keeps this from running again while it is already running. When the data field is a
  // lookup field, its key data fields and their names are found and the list comes from the lookup
  // field's data set. When it stops being one, the binding, key field and internal source are
  // cleared.
  if (FDataFieldsUpdating || ComponentState().Contains(csDestroying)) return;
  TFlagGuardEh guard(FDataFieldsUpdating);
  FDataFields.clear();
  FKeyDataFields.clear();
  FKeyDataFieldNames.clear();
  TDataSource* source = DataLink()->DataSource();
  TDataSet* ds = source ? source->DataSet() : nullptr;
  TField* lookupField = nullptr;
  if (ds && ds->Active() && !FDataField.empty()) {
    CheckNotCircular();
    lookupField =
        GetLookupDataFieldsEh(ds, this, FDataField, FDataFields, FKeyDataFields, FKeyDataFieldNames);
  }
  if (lookupField) {
    FLookupBinding = true;
    FInternalListSource->SetDataSet(lookupField->LookupDataSet());
    FKeyField = lookupField->LookupKeyFields();
    UpdateListLink();
  } else if (FLookupBinding) {
    FLookupBinding = false;
    FKeyField.clear();
    FInternalListSource->SetDataSet(nullptr);
    UpdateListLink();
  }
  // The data link follows the key data fields when there are any, else the data field itself.
  DataLink()->SetFieldName(!FKeyDataFieldNames.empty() ? FKeyDataFieldNames : FDataField);
  RecomputeUnbound();
  UpdateEditButtonControls();
  // Only a bound control clears Modified here.
  if (!FUnbound) SetModified(false);
}

void TCustomDBLookupComboboxEh::UpdateListFields() {
  // Skipped while dropped down, since the popup grid holds the list then. FListFieldObject is the
  // field whose text is shown. With a lookup binding it is the lookup field's result field, put
  // first in the list fields when missing. Otherwise ListFieldIndex picks it: with ListField
  // "Name;City", index 1 gives City and index 5 gives Name. With no list fields, the key fields
  // stand in.
  if (FDroppedDown || ComponentState().Contains(csDestroying)) return;
  FListActive = false;
  FListFieldObject = nullptr;
  FListFields.clear();
  FKeyFields.clear();
  UpdateEditButtonControls();
  TDataSet* list = FListLink->DataSet();
  if (FListLink->Active() && list && !FKeyField.empty()) {
    CheckNotCircular();
    GetFieldsListEh(&FKeyFields, list, this, FKeyField);
    GetFieldsListEh(&FListFields, list, this, FListField);
    if (FLookupBinding && !FDataFields.empty()) {
      FListFieldObject = GetFieldProperty(list, this, FDataFields.front()->LookupResultField());
      if (std::find(FListFields.begin(), FListFields.end(), FListFieldObject) == FListFields.end())
        FListFields.insert(FListFields.begin(), FListFieldObject);
    } else {
      if (FListFields.empty()) FListFields = FKeyFields;
      const int count = static_cast<int>(FListFields.size());
      FListFieldObject = FListFieldIndex >= 0 && FListFieldIndex < count ? FListFields[FListFieldIndex]
                                                                         : FListFields.front();
    }
    FListActive = true;
  }
  RecomputeUnbound();
  UpdateEditButtonControls();
  // The text again, the edit's Modified state kept.
  const bool modified = Modified();
  if (!FUnbound) {
    // With the list inactive the text is emptied, or shows the control's name at design time.
    if (!FListActive)
      SetTextQuiet(ComponentState().Contains(csDesigning) ? AnsiString(Name()) : AnsiString());
    else
      RefreshTextFromList();
  }
  if (Modified() != modified) {
    SetModified(modified);
    if (modified) DataLink()->SetModified();
  }
  Invalidate();
}

void TCustomDBLookupComboboxEh::RefreshTextFromList() {
  // The text comes from the first source that has it. First, while focused and using the box's
  // list source, the ordinary list source's record with the key, from its field of the same name.
  // Next, the spec row when it claims the key. Last, the list itself, with the text emptied when
  // the key is not found.
  if (EditFocused() && UsesDropDownBoxListSource()) {
    TDataSource* ordinary = FLookupBinding ? FInternalListSource.get() : FListSource;
    if (ordinary && LocateDataSourceKey(ordinary) && FListFieldObject) {
      if (TField* f = ordinary->DataSet()->FindField(FListFieldObject->FieldName())) {
        SetTextQuiet(f->DisplayText());
        return;
      }
    }
  }
  if (SpecRowClaimsKey()) {
    SetTextQuiet(FDropDownBox->SpecRow()->CellText(FListFieldIndex));
    return;
  }
  if (LocateKey()) {
    if (FListFieldObject) SetTextQuiet(FListFieldObject->DisplayText());
  } else {
    SetTextQuiet("");
  }
}

// ---- Data -------------------------------------------------------------------------------------------------

void TCustomDBLookupComboboxEh::SetTextQuiet(const AnsiString& Value) {
  // Writes only on a change, through the base edit, bypassing this class's InternalSetText and its
  // search of the list.
  if (Text() != Value) TCustomDBEditEh::InternalSetText(Value);
}

// The visible spec row claims the key when its value equals it, or when it shows for keys outside
// the list and the key is not found there.
bool TCustomDBLookupComboboxEh::SpecRowClaimsKey() {
  TSpecRowEh* row = FDropDownBox->SpecRow();
  if (!row->Visible()) return false;
  if (VarEqualsEh(row->Value(), FKeyValue)) return true;
  return row->ShowIfNotInKeyList() && !LocateKey();
}

void TCustomDBLookupComboboxEh::DataChanged() {
  // When the last write stored text rather than a key (FLinkValueIsText), that text is shown back
  // as it is.
  if (IsDataIndependent() && FLinkValueIsText) {
    SetTextQuiet(VarToStrEh(DataLink()->Value()));
    SetModified(false);
    return;
  }
  TDataSet* ds = DataLink()->DataSet();
  Variant key = Null();
  // The key is read from the record's key data fields when the data set is active, else from the
  // link's value for a data-independent control, else it is Null.
  if (ds && ds->Active() && !FKeyDataFields.empty() && !FKeyDataFieldNames.empty())
    key = ds->FieldValues(FKeyDataFieldNames);
  else if (IsDataIndependent())
    key = DataLink()->Value();
  SetKeyValue(key);
  if (FListActive) RefreshTextFromList();
  // Modified is cleared at the end, because KeyValueChanged sets it for keys read from the record
  // too.
  SetModified(false);
}

bool TCustomDBLookupComboboxEh::KeyValueMatchesKeyFields(const std::vector<TField*>& Fields,
                                                         const Variant& Value) {
  // Only the number of key fields is passed on with the value; the fields themselves are not
  // looked at.
  return KeyValueMatchesFieldCountEh(static_cast<int>(Fields.size()), Value);
}

// On success the list data set's cursor rests on the key's record, and callers read
// FListFieldObject from it. A Null or Empty key, a missing or inactive list, or a key that does
// not fit the key fields gives false without a search.
bool TCustomDBLookupComboboxEh::LocateKey() {
  TDataSet* list = FListLink->DataSet();
  if (VarIsNull(FKeyValue) || VarIsEmpty(FKeyValue) || !list || !list->Active() ||
      !KeyValueMatchesKeyFields(FKeyFields, FKeyValue))
    return false;
  return list->Locate(FKeyField, FKeyValue, {});
}

// Performs the same search as LocateKey, but in another source's data set, using this control's
// key field names.
bool TCustomDBLookupComboboxEh::LocateDataSourceKey(TDataSource* Source) {
  TDataSet* ds = Source ? Source->DataSet() : nullptr;
  if (!ds || !ds->Active() || VarIsNull(FKeyValue) || VarIsEmpty(FKeyValue) ||
      !KeyValueMatchesKeyFields(FKeyFields, FKeyValue))
    return false;
  return ds->Locate(FKeyField, FKeyValue, {});
}

void TCustomDBLookupComboboxEh::SetKeyValue(const Variant& Value) {
  // Setting an equal key triggers nothing, so KeyValueChanged runs only on real changes.
  if (VarEqualsEh(FKeyValue, Value)) return;
  FKeyValue = Value;
  KeyValueChanged();
}

void TCustomDBLookupComboboxEh::KeyValueChanged() {
  // Every change of the key counts as a change of the field, also one read from a record (the
  // link's record change clears it again).
  DataLink()->SetModified();
  SetModified(true);
  if (!FUnbound) {
    if (!FListActive) {
      if (ComponentState().Contains(csDesigning)) SetTextQuiet(Name());
    } else if (LocateKey() && !VarEqualsEh(FDropDownBox->SpecRow()->Value(), FKeyValue)) {
      if (FListFieldObject) SetTextQuiet(FListFieldObject->DisplayText());
    }
  }
  // An open popup follows the new key.
  if (FDroppedDown && FDropDownGrid) FDropDownGrid->SetKeyValue(FKeyValue);
  if (FStyle == csDropDownListEh && HandleAllocated()) SelectAllText();
  if (OnKeyValueChanged) OnKeyValueChanged(this);
}

bool TCustomDBLookupComboboxEh::CanModify(bool Alert) {
  // False when the control is bound but the list is inactive, or read-only. With a data source
  // every key data field must be modifiable, and none at all gives false. With Alert and key
  // fields present, the result is whether the data set could enter editing.
  if ((!FUnbound && !FListActive) || ReadOnly()) return false;
  if (DataLink()->DataSource()) {
    if (FKeyDataFields.empty()) return false;
    for (TField* f : FKeyDataFields)
      if (!f->CanModify()) return false;
  }
  if (Alert && !FKeyDataFields.empty()) return DataLink()->Edit();
  return true;
}

void TCustomDBLookupComboboxEh::SelectTailFrom(int From) {
  const int size = static_cast<int>(Text().size());
  SetSelStart(size);
  // Puts the caret at the end and selects backwards to From. For a 6-character text and From 2,
  // the start is 6 and the length −4, selecting the last four characters.
  SetSelLength(std::max(From, 0) - size);
}

bool TCustomDBLookupComboboxEh::LocateStr(const AnsiString& Str, bool PartialKey) {
  // Searches the list field ignoring case, matching a prefix when PartialKey is set.
  // CanModify(true) may put the data set into editing first. A match sets the key, the full text
  // and a selection of the part not typed. A miss clears the key in csDropDownEh and keeps it in
  // list style.
  if (!FListActive || !FListFieldObject || !CanModify(true)) return false;
  TDataSet* list = FListLink->DataSet();
  const TLocateOptions options =
      PartialKey ? TLocateOptions{loCaseInsensitive, loPartialKey} : TLocateOptions{loCaseInsensitive};
  const bool found = list->Locate(FListFieldObject->FieldName(), Variant(Str), options);
  if (found) {
    // The changes below report themselves once, at the end.
    TNotifyEvent saved = OnChange;
    bool changed = false;
    OnChange = [&changed](TObject*) { changed = true; };
    try {
      SetKeyValue(list->FieldValues(FKeyField));
      SetTextQuiet(FListFieldObject->DisplayText());
      SelectTailFrom(static_cast<int>(Str.size()));
    } catch (...) {
      OnChange = saved;
      throw;
    }
    OnChange = saved;
    if (changed && OnChange) OnChange(this);
  } else if (FStyle == csDropDownEh) {
    SetKeyValue(Null());
  }
  return found;
}

void TCustomDBLookupComboboxEh::ProcessSearchText(const AnsiString& Typed) {
  // Only data and internal-calc list fields are searched by typing.
  if (!FListFieldObject ||
      (FListFieldObject->FieldKind() != fkData && FListFieldObject->FieldKind() != fkInternalCalc))
    return;
  if (!CanModify(true)) return;
  if (Typed == "\b") {
    // The caret goes to the end; the selection grows backwards by one character (all selected:
    // the last character alone).
    const int size = static_cast<int>(Text().size());
    const int start = SelStart(), length = SelLength();
    if (start == 0 && length == size)
      SelectTailFrom(size - 1);
    else
      SelectTailFrom(start - 1);
    return;
  }
  const int caret = std::clamp(SelStart(), 0, static_cast<int>(Text().size()));
  // The search text is the text before the caret plus the typed characters. For example, text
  // "Bos" with the caret at 3 and "t" typed gives a prefix search for "Bost".
  LocateStr(Text().substr(0, static_cast<std::size_t>(caret)) + Typed, true);
}

void TCustomDBLookupComboboxEh::ProcessSearchKey(char Key) {
  // Key 0 searches again for the text up to the caret, and 8 (backspace) widens the selection
  // instead.
  if (Key == 0)
    ProcessSearchText("");
  else if (Key == 8)
    ProcessSearchText("\b");
  else
    ProcessSearchText(AnsiString(1, Key));
}

void TCustomDBLookupComboboxEh::SelectNextRecord(bool Prior) {
  // Steps one record from the key's record, or to the first record when the key is not found, and
  // then takes the key from the list's current record.
  if (!CanModify(true) || !FListLink->Active()) return;
  TDataSet* list = FListLink->DataSet();
  if (LocateKey()) {
    if (Prior)
      list->Prior();
    else
      list->Next();
  } else {
    list->First();
  }
  SetKeyValue(list->FieldValues(FKeyField));
  if (Focused()) SelectAllText();
}

void TCustomDBLookupComboboxEh::StoreKeyValue(const Variant& Value) {
  // Without key data fields the key is set and written through UpdateData, except when called from
  // inside OnUpdateData. Otherwise the data set is put into editing and the key is written into
  // the key data fields.
  if (FKeyDataFields.empty()) {
    SetKeyValue(Value);
    if (!FInOnUpdateData) UpdateData();
  } else if (DataLink()->Edit()) {
    SetFieldsValuesEh(DataLink()->DataSet(), FKeyDataFieldNames, Value);
  }
  // A key that is not in the list leaves an empty text, unless the spec row covers it.
  if (FListActive && !LocateKey()) {
    TSpecRowEh* row = FDropDownBox->SpecRow();
    if (!(row->Visible() && (VarEqualsEh(row->Value(), FKeyValue) || row->ShowIfNotInKeyList())))
      SetTextQuiet("");
  }
}

void TCustomDBLookupComboboxEh::SelectAllText() {
  // A selection from 0 to the largest int selects the whole text.
  if (HandleAllocated()) Perform(EM_SETSEL, 0, 2147483647);
}

void TCustomDBLookupComboboxEh::DropDownBoxChanged() {
  // Ignored while loading; afterwards a spec row change redoes the text, the list fields and the
  // popup's row.
  if (ComponentState().Contains(csLoading)) return;
  DataChanged();
  UpdateListFields();
  if (FDropDownGrid) FDropDownGrid->SetSpecRow(FDropDownBox->SpecRow());
}

int TCustomDBLookupComboboxEh::DefaultListWidth() {
  HDC dc = GetDC(nullptr);
  SelectObject(dc, Font()->Handle());
  TTextMetric tm;
  GetTextMetrics(dc, tm);
  TSize zero{0, 0};
  GetTextExtentPoint32(dc, "0", zero);
  ReleaseDC(nullptr, dc);
  int width = 0;
  // Each list field adds DisplayWidth characters at the width of "0", then the overhang and 4. For
  // example, DisplayWidth 10, "0" 7 pixels wide and overhang 0 give 74.
  for (TField* f : FListFields) width += f->DisplayWidth() * (zero.cx - tm.tmOverhang) + tm.tmOverhang + 4;
  return width;
}

// ---- Writing
// ------------------------------------------------------------------------------------------------

void TCustomDBLookupComboboxEh::UpdateData() {
  TDataSet* list = FListLink->DataSet();
  // Text not found in the list goes to OnNotInList. If the handler sets recheck and the text is
  // then found, the key is taken from that record.
  if (FListActive && OnNotInList && FListFieldObject &&
      !list->Locate(FListFieldObject->FieldName(), Variant(Text()), {loCaseInsensitive})) {
    bool recheck = false;
    OnNotInList(this, Text(), recheck);
    if (recheck && list->Locate(FListFieldObject->FieldName(), Variant(Text()), {loCaseInsensitive}))
      SetKeyValue(list->FieldValues(FKeyField));
  }
  ValidateEdit();
  bool handled = false;
  if (OnUpdateData) {
    TFlagGuardEh guard(FInOnUpdateData);
    OnUpdateData(this, handled);
  }
  // Unless OnUpdateData handled it, the value written is normally the key. Text is written instead
  // (with FLinkValueIsText set so DataChanged shows it back) only for a data-independent control
  // in csDropDownEh with the list active, non-empty text not found as a key, and no visible spec
  // row.
  if (!handled) {
    if (IsDataIndependent() && FListActive && !LocateKey() && !Text().empty() && FStyle == csDropDownEh &&
        !FDropDownBox->SpecRow()->Visible()) {
      FLinkValueIsText = true;
      DataLink()->SetText(Text());
    } else {
      FLinkValueIsText = false;
      DataLink()->SetValue(FKeyValue);
    }
  }
  SetModified(false);
}

void TCustomDBLookupComboboxEh::InternalSetText(const AnsiString& AText) {
  if (FUnbound) {
    TCustomDBEditEh::InternalSetText(AText);
    return;
  }
  // In csDropDownEh the text is kept as given. The exact search then sets the key when the text
  // matches a record.
  if (FStyle == csDropDownEh) TCustomDBEditEh::InternalSetText(AText);
  LocateStr(AText, false);
}

void TCustomDBLookupComboboxEh::InternalSetValue(const Variant& AValue) { SetKeyValue(AValue); }

// ---- Look and readiness ----------------------------------------------------------------------------------

bool TCustomDBLookupComboboxEh::DataLinkReady() {
  // The link is ready only when the list is active or a button handler is assigned.
  return TCustomDBEditEh::DataLinkReady() && (FListActive || OnButtonClick || OnButtonDown);
}

AnsiString TCustomDBLookupComboboxEh::GetDisplayText() {
  TFieldDataLinkEh* link = DataLink();
  // At design time without an active link, the control's name is shown.
  if (ComponentState().Contains(csDesigning) && !(link && link->Active())) return Name();
  // While painting a copy, the text is looked up for the record holding the key data fields rather
  // than taken from this control's key. The key field names are joined with ";", and a Null key or
  // an inactive list gives empty text.
  if (ControlState().Contains(csPaintCopy) && FListActive && FListFieldObject && !FKeyDataFields.empty() &&
      FKeyDataFields.front()->DataSet()) {
    TDataSource* source = EffectiveListSource();
    TDataSet* list = source ? source->DataSet() : nullptr;
    if (!list || !list->Active()) return "";
    AnsiString keyNames;
    for (TField* f : FKeyFields) keyNames += (keyNames.empty() ? "" : ";") + f->FieldName();
    const Variant key = FKeyDataFields.front()->DataSet()->FieldValues(FKeyDataFieldNames);
    if (keyNames.empty() || key.IsNull()) return "";
    return VarToStr(list->Lookup(keyNames, key, FListFieldObject->FieldName()));
  }
  return TCustomDBEditEh::GetDisplayText();
}

TAlignment TCustomDBLookupComboboxEh::DefaultAlignment() const {
  // A bound control is always left-aligned.
  return FUnbound ? TCustomDBEditEh::DefaultAlignment() : taLeftJustify;
}

bool TCustomDBLookupComboboxEh::IsValidChar(char Key) {
  // Typed characters are checked against the list field when there is one.
  if (FListActive && FListFieldObject) return FListFieldObject->IsValidChar(Key);
  return TCustomDBEditEh::IsValidChar(Key);
}

void TCustomDBLookupComboboxEh::UpdateButtonsState() {
  // The data fields are rebuilt before the button state is worked out.
  UpdateDataFields();
  TCustomDBEditEh::UpdateButtonsState();
}

// ---- The drop-down
// -----------------------------------------------------------------------------------------

void TCustomDBLookupComboboxEh::DropDown() {
  // Does nothing when already open, when the list is inactive, or when there is no popup. The
  // popup's look, fields and list come from the drop-down box and this control.
  if (FDroppedDown || !FListActive || !FDropDownGrid) return;
  if (CanFocus() && !Focused()) SetFocus();
  if (OnDropDown) OnDropDown(this);
  TPopupDataGridEh* grid = FDropDownGrid;
  TDataSet* list = FListLink->DataSet();
  grid->SetKeyValue(Null());
  grid->SetSpecRow(FDropDownBox->SpecRow());
  grid->SetColor(Color());
  grid->SetFont(Font());
  grid->SetShowTitles(FDropDownBox->ShowTitles());
  grid->SetUseMultiTitle(FDropDownBox->UseMultiTitle());
  grid->SetReadOnly(!CanModify(false));
  // A short list shows all its records; a longer or empty one the box's rows.
  int rows = FDropDownBox->Rows();
  // For example, Rows 7 with a sequenced list of 3 records gives 3 rows, while an empty list keeps
  // 7.
  if (list && list->IsSequenced() && list->RecordCount() > 0 && list->RecordCount() < rows)
    rows = list->RecordCount();
  FRows = rows;
  grid->SetRowCount(rows);
  grid->SetKeyField(FKeyField);
  grid->SetListField(JoinFieldNamesEh(FListFields));
  const auto it = std::find(FListFields.begin(), FListFields.end(), FListFieldObject);
  grid->SetListFieldIndex(it == FListFields.end() ? 0 : static_cast<int>(it - FListFields.begin()));
  grid->SetAutoFitColWidths(false);
  grid->SetListSource(FListLink->DataSource());
  int width = Width();
  // A box width of −1 fits the columns: the visible column widths (+1 each with column lines),
  // plus the grid's border and a vertical scroll bar. Columns of 100 and 80 with lines, border 4
  // and scroll bar 17 give 202. A positive width is used as it is, and the popup is never narrower
  // than the control.
  if (FDropDownBox->Width() == -1) {
    int columns = 0;
    for (int i = 0; i < grid->VisibleColumns()->Count(); ++i)
      columns += grid->VisibleColumns()->Items(i)->Width() + (grid->Options().Contains(dgColLines) ? 1 : 0);
    width = columns + (grid->Width() - grid->ClientWidth()) + GetSystemMetrics(SM_CXVSCROLL);
  } else if (FDropDownBox->Width() > 0) {
    width = FDropDownBox->Width();
  }
  grid->SetWidth(std::max(width, Width()));
  grid->SetAutoFitColWidths(FDropDownBox->AutoFitColWidths());
  grid->SetKeyValue(FKeyValue);
  grid->SetReadOnly(!CanModify(false));
  FListFieldChanged = false;
  // Entering a column means the user picked another list field, which CloseUp takes up.
  grid->OnColEnter = [this](TObject*) { FListFieldChanged = true; };
  const TPoint pos = DropDownWindowEh(this, grid, FDropDownBox->Align(), grid->DataRowHeight());
  ShowDropDownEh(grid, pos);
  grid->SetSizeGripVisible(FDropDownBox->Sizable());
  grid->SetRowCount(rows);
  FDroppedDown = true;
  Invalidate();
  grid->SetUserResized(false);
  TCustomDBEditEh::DropDown();
}

void TCustomDBLookupComboboxEh::CloseUp(bool Accept) {
  if (!FDroppedDown || !FDropDownGrid) return;
  TPopupDataGridEh* grid = FDropDownGrid;
  // Any mouse capture is cancelled before the popup hides.
  if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE, 0, 0);
  // The popup's key is read before the popup is hidden and its list source dropped.
  const Variant key = grid->KeyValue();
  HideDropDownEh(grid);
  FDroppedDown = false;
  // A size the user gave the popup becomes the box's rows and width for the next drop.
  if (grid->UserResized()) {
    FDropDownBox->SetRows(grid->RowCount());
    FDropDownBox->SetWidth(grid->Width());
  }
  grid->OnColEnter = nullptr;
  grid->SetAutoFitColWidths(false);
  grid->SetListSource(nullptr);
  if (FListFieldChanged) {
    // A list field picked in the popup is adopted only when its columns are not customized.
    if (!grid->Columns()->IsCustomized()) {
      FListFieldIndex = grid->ListFieldIndex();
      FListField = grid->ListField();
      UpdateListFields();
    }
    FDropDownBox->SpecRow()->SetCellsText(grid->SpecRow()->CellsText());
  }
  Invalidate();
  TCustomDBEditEh::CloseUp(Accept);
  // An accepted close sets the key. The text comes from the spec row when that row claims the key.
  if (Accept && CanModify(true)) {
    SetKeyValue(key);
    TSpecRowEh* row = FDropDownBox->SpecRow();
    if (row->Visible() && (VarEqualsEh(row->Value(), key) || (row->ShowIfNotInKeyList() && !LocateKey())))
      SetTextQuiet(row->CellText(FListFieldIndex));
    SelectAllText();
  }
  if (FStyle == csDropDownEh && HandleAllocated()) SelectAllText();
  if (OnCloseUp) OnCloseUp(this, Accept);
}

void TCustomDBLookupComboboxEh::EditButtonClick(bool IsDownButton) {
  // Up-down buttons step through the list: the down button goes to the next record, the up button
  // to the prior one.
  if (EditButton()->Style() == ebsUpDownEh) {
    if (CanModify(true)) SelectNextRecord(!IsDownButton);
    return;
  }
  TCustomDBEditEh::EditButtonClick(IsDownButton);
}

void TCustomDBLookupComboboxEh::ButtonControlMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  TCustomDBEditEh::ButtonControlMouseMove(Sender, Shift, X, Y);
  auto* control = dynamic_cast<TControl*>(Sender);
  if (!FDroppedDown || !FDropDownGrid || !control || !Shift.Contains(ssLeft)) return;
  // A press on the button dragged into the list goes on as a press there.
  const TPoint p = FDropDownGrid->ScreenToClient(control->ClientToScreen(Point(X, Y)));
  const TGridCoord cell = FDropDownGrid->MouseCoord(p.X, p.Y);
  // The press is forwarded only inside the client area, and on data rows or the spec row, which
  // lies one row above TitleOffset when shown.
  if (!PtInRect(FDropDownGrid->ClientRect(), p) ||
      cell.Y < FDropDownGrid->TitleOffset() - (FDropDownGrid->SpecRowIndex() >= 0 ? 1 : 0))
    return;
  SetCaptureControl(nullptr);
  FDropDownGrid->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(p));
}

// ---- Keys
// ----------------------------------------------------------------------------------------------------

void TCustomDBLookupComboboxEh::KeyDown(Word& Key, TShiftState Shift) {
  // Keys are taken in this order: the spec row's shortcut, arrows stepping while closed,
  // navigation keys forwarded to an open popup, and Delete in list style. Each handled key is
  // consumed.
  TCustomDBEditEh::KeyDown(Key, Shift);
  if (Key == 0 || FUnbound) return;
  TSpecRowEh* row = FDropDownBox->SpecRow();
  if (FListActive && row->Visible() && ShortCut(Key, Shift) == row->ShortCut()) {
    if (CanModify(true)) {
      SetKeyValue(row->Value());
      SetTextQuiet(row->CellText(FListFieldIndex));
      SelectAllText();
    }
    Key = 0;
    return;
  }
  if (FListActive && (Key == VK_UP || Key == VK_DOWN) && !FDroppedDown && CanModify(true)) {
    SelectNextRecord(Key == VK_UP);
    Key = 0;
    return;
  }
  if (FDroppedDown && FDropDownGrid) {
    const bool ctrl = Shift.Contains(ssCtrl);
    if (Key == VK_CONTROL || Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN ||
        ((Key == VK_HOME || Key == VK_END) && ctrl)) {
      FDropDownGrid->Perform(WM_KEYDOWN, Key, 0);
      Key = 0;
      return;
    }
  }
  if (Key == VK_DELETE && FStyle == csDropDownListEh && CanModify(true)) {
    bool anyRequired = false;
    for (TField* f : FKeyDataFields) anyRequired = anyRequired || f->Required();
    const bool allSelected = SelStart() == 0 && SelLength() == static_cast<int>(Text().size());
    // Delete clears when the whole text is selected and key fields exist, or when no key data
    // field is required. For a required key field with only part of the text selected, nothing
    // changes but the key is still consumed.
    if ((allSelected && !FKeyDataFields.empty()) || !anyRequired) {
      SetKeyValue(Null());
      SetTextQuiet("");
    }
    Key = 0;
  }
}

void TCustomDBLookupComboboxEh::KeyUp(Word& Key, TShiftState Shift) {
  TCustomDBEditEh::KeyUp(Key, Shift);
  // The release of Ctrl goes to an open popup, as its press did.
  if (Key == VK_CONTROL && FDroppedDown && FDropDownGrid) FDropDownGrid->Perform(WM_KEYUP, Key, 0);
}

void TCustomDBLookupComboboxEh::KeyPress(char& Key) {
  // While dropped down, Enter closes and accepts, and Escape closes and cancels.
  if (FDroppedDown && (Key == 13 || Key == 27)) {
    CloseUp(Key == 13);
    Key = 0;
    return;
  }
  TCustomDBEditEh::KeyPress(Key);
  if (Key == 0 || FUnbound) return;
  // In list style, backspace and printable characters are consumed and go to the search. Printable
  // characters can first open the popup when AutoDrop is set.
  if (Key == 8 && FStyle == csDropDownListEh) {
    ProcessSearchKey(8);
    Key = 0;
    return;
  }
  if (static_cast<unsigned char>(Key) >= 32) {
    if (FDropDownBox->AutoDrop() && FListActive && !FDroppedDown) DropDown();
    if (FStyle == csDropDownListEh) {
      ProcessSearchKey(Key);
      Key = 0;
    }
  }
}

bool TCustomDBLookupComboboxEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  // An open popup takes the wheel as arrow keys. Otherwise the base edit comes first, and a bound
  // control with an active list then steps one record.
  if (FDroppedDown && FDropDownGrid) {
    FDropDownGrid->Perform(WM_KEYDOWN, VK_DOWN, 0);
    return true;
  }
  if (TCustomDBEditEh::DoMouseWheelDown(Shift, MousePos)) return true;
  if (FUnbound || !FListActive) return false;
  SelectNextRecord(false);
  return true;
}

bool TCustomDBLookupComboboxEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (FDroppedDown && FDropDownGrid) {
    FDropDownGrid->Perform(WM_KEYDOWN, VK_UP, 0);
    return true;
  }
  if (TCustomDBEditEh::DoMouseWheelUp(Shift, MousePos)) return true;
  if (FUnbound || !FListActive) return false;
  SelectNextRecord(true);
  return true;
}

// ---- Messages
// ----------------------------------------------------------------------------------------------

bool TCustomDBLookupComboboxEh::ListStyleMouse(TMessage& Message) {
  // Only a bound list-style control at run time hands mouse messages to DropDownListMouse.
  if (FUnbound || ComponentState().Contains(csDesigning) || FStyle != csDropDownListEh) return false;
  return DropDownListMouse(Message, FDroppedDown);
}

void TCustomDBLookupComboboxEh::WndProc(TMessage& Message) {
  // Focus leaving for a window other than the popup, or a cancel mode from outside it, closes the
  // popup without accepting.
  if (FDroppedDown && FDropDownGrid) {
    switch (Message.Msg) {
      case WM_KILLFOCUS:
        if (reinterpret_cast<HWND>(Message.WParam) != FDropDownGrid->WindowHandle()) CloseUp(false);
        break;
      case CM_CANCELMODE: {
        if (CancelModeFromOutside(LParamToPtr<TControl>(Message.LParam), FDropDownGrid)) CloseUp(false);
        break;
      }
      default:
        break;
    }
  }
  if (ListStyleMouse(Message)) return;
  TCustomDBEditEh::WndProc(Message);
}

void TCustomDBLookupComboboxEh::Dispatch(TMessage& Message) {
  // An unbound control leaves every message to the base edit.
  if (FUnbound) {
    TCustomDBEditEh::Dispatch(Message);
    return;
  }
  switch (Message.Msg) {
    case CM_WANTSPECIALKEY:
      if (ClaimDropDownKey(Message, FDroppedDown)) return;
      break;
    case WM_SETCURSOR:
      if (FStyle == csDropDownListEh) {
        ::SetCursor(Screen->Cursors(crArrow));
        Message.Result = 1;
        return;
      }
      break;
    case WM_CHAR: {
      const char c = static_cast<char>(Message.WParam & 0xFF);
      TCustomDBEditEh::Dispatch(Message);
      // In csDropDownEh the search is posted to run once the edit has taken the character. Nothing
      // is posted for 0, '.', or with Ctrl or Alt held (GetKeyState is negative while a key is
      // down).
      if (FStyle == csDropDownEh && c != 0 && c != '.' && GetKeyState(VK_CONTROL) >= 0 &&
          GetKeyState(VK_MENU) >= 0 && HandleAllocated())
        PostMessage(Handle(), CM_LOOKUPTYPEDEH, static_cast<WPARAM>(static_cast<unsigned char>(c)), 0);
      return;
    }
    case WM_KEYDOWN:
      // Delete in csDropDownEh enters editing first. The caret from before the deletion goes along
      // in LParam.
      if (FStyle == csDropDownEh && static_cast<Word>(Message.WParam) == VK_DELETE) {
        DataLink()->Edit();
        const int caret = SelStart();
        TCustomDBEditEh::Dispatch(Message);
        if (HandleAllocated()) PostMessage(Handle(), CM_LOOKUPTYPEDEH, 0, static_cast<LPARAM>(caret));
        return;
      }
      break;
    case CM_LOOKUPTYPEDEH: {
      const char c = static_cast<char>(Message.WParam);
      const int size = static_cast<int>(Text().size());
      // A character typed at the end with no selection runs a prefix search of the text (key 0).
      // Other cases search the whole text exactly and, when it is found, select from the caret
      // (after a Delete, the caret from before it).
      if (c != 0 && c != 8 && SelStart() == size && SelLength() == 0) {
        ProcessSearchKey(0);
      } else {
        const int caret = c == 0 ? static_cast<int>(Message.LParam) : SelStart();
        if (LocateStr(Text(), false)) SelectTailFrom(caret);
      }
      return;
    }
    case WM_CUT:
    // Both messages enter editing. In csDropDownEh the edit carries out the cut or paste and the
    // whole text is searched. In list style a paste searches the text before the caret plus the
    // clipboard text, and a cut goes to the base edit.
    case WM_PASTE:
      DataLink()->Edit();
      if (FStyle == csDropDownEh) {
        TCustomDBEditEh::Dispatch(Message);
        LocateStr(Text(), false);
        return;
      }
      if (Message.Msg == WM_PASTE) {
        if (Clipboard()->HasFormat(CF_TEXT)) ProcessSearchText(Clipboard()->AsText());
        return;
      }
      break;
    case EM_REPLACESEL: {
      const char* replacement = LParamToPtr<const char>(Message.LParam);
      const AnsiString with = replacement ? AnsiString(replacement) : AnsiString();
      int caret;
      // In list style the edit is not changed directly; the replaced text is built here. For
      // example, "Boston" with characters 1..3 selected and "XY" gives "BXYton" with the caret at
      // 3, and is then searched exactly.
      if (FStyle == csDropDownListEh) {
        const AnsiString text = Text();
        const auto start = static_cast<std::size_t>(std::clamp(SelStart(), 0, static_cast<int>(text.size())));
        const auto end = std::min(text.size(), start + static_cast<std::size_t>(std::max(0, SelLength())));
        const AnsiString result = text.substr(0, start) + with + text.substr(end);
        caret = static_cast<int>(start + with.size());
        if (LocateStr(result, false)) SelectTailFrom(caret);
      } else {
        TCustomDBEditEh::Dispatch(Message);
        caret = SelStart();
        if (LocateStr(Text(), false)) SelectTailFrom(caret);
      }
      return;
    }
    default:
      break;
  }
  TCustomDBEditEh::Dispatch(Message);
}
