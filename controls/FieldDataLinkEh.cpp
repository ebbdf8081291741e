/*
 * Binds a control to no field, one field or several fields of a data set, or keeps a value of its
 * own when bound to nothing. The setters rebind through UpdateField and re-decide the
 * data-independent state, and the base link's callbacks (active, layout, data events) lead into
 * the same rebinding. The link then tells the control through its notify events. Value, SetValue
 * and SetText each branch three ways: data-independent, several fields or one field. The edit
 * image passes each setting change to its owning window.
 */
#include "controls/FieldDataLinkEh.h"

#include <algorithm>

#include "controls/SpecRowEh.h"
#include "controls/ToolCtrlsEh.h"
#include "framework/base/Format.h"
#include "framework/ui/DBCtrls.h"

TFieldDataLinkEh::TFieldDataLinkEh() {
  VisualControl = true;
  FValue = Null();
}

TField* TFieldDataLinkEh::Fields(int Index) const {
  if (Index < 0 || Index >= FieldsCount()) return nullptr;
  return FFields[static_cast<std::size_t>(Index)];
}

void TFieldDataLinkEh::SetDataSource(TDataSource* Value) {
  if (Value == DataSource()) return;
  TDataLink::SetDataSource(Value);
  UpdateDataIndependent();
}

void TFieldDataLinkEh::SetFieldName(const AnsiString& Value) {
  if (Value == FFieldName) return;
  FFieldName = Value;
  UpdateField();
  UpdateDataIndependent();
}

void TFieldDataLinkEh::SetFieldsMode(bool Value) {
  if (Value == FFieldsMode) return;
  FFieldsMode = Value;
  UpdateField();
}

bool TFieldDataLinkEh::DataAvailable() const {
  return FDataIndependent || (Active() && !FFields.empty());
}

bool TFieldDataLinkEh::DataSetActive() const {
  TDataSet* ds = DataSet();
  return ds && ds->Active();
}

bool TFieldDataLinkEh::CanModify() const {
  if (TField* f = Field()) return f->CanModify();
  return FDataIndependent;
}

void TFieldDataLinkEh::UpdateField() {
  FFields.clear();  // a failing look-up leaves no field of the former name bound
  std::vector<TField*> list;
  if (Active() && !FFieldName.empty()) {
    TDataSet* ds = DataSet();
    if (!FFieldsMode) {
      // Outside FieldsMode exactly one entry is pushed, whatever the look-up returns, so Field()
      // is that result.
      list.push_back(FControl ? GetFieldProperty(ds, FControl, FFieldName) : ds->FieldByName(FFieldName));
    } else if (FControl) {
      GetFieldsListEh(&list, ds, FControl, FFieldName);
    } else {
      ds->GetFieldList(list, FFieldName);
    }
  }
  // The whole list is replaced at once; EditingChanged and RecordChanged then make the control
  // follow the new binding.
  FFields = std::move(list);
  EditingChanged();
  RecordChanged(nullptr);
  // A control reading from right to left mirrors its alignment only for fields that keep to the
  // left; when the new field asks for the other side, the window is made again with it.
  auto* control = dynamic_cast<TWinControl*>(FControl);
  if (control && control->HandleAllocated() && control->UseRightToLeftReading() &&
      control->WindowRightToLeftAlignment() != DBUseRightToLeftAlignment(control, Field()))
    control->RecreateWnd();
}

void TFieldDataLinkEh::UpdateDataIndependent() {
  // Example: a data source with an empty field name is not independent, and neither is a field
  // name without a data source.
  const bool independent = !DataSource() && FFieldName.empty();
  if (independent == FDataIndependent) return;
  FDataIndependent = independent;
  FValue = Null();
  LayoutChanged();
  if (independent) RecordChanged(nullptr);
}

void TFieldDataLinkEh::SetEditingEh(bool Value) {
  if (Value == FEditing) return;
  FEditing = Value;
  Fire(OnEditingChange);
}

bool TFieldDataLinkEh::Edit() {
  if (!FDataIndependent) {
    // FEditing is not set here; the base Edit reaches it through EditingChanged, so the returned
    // flag tells whether editing actually began.
    if (CanModify()) TDataLink::Edit();
    return FEditing;
  }
  // Entering editing clears FModified, so only changes made from now on are written back in
  // UpdateData.
  if (!FEditing && !ReadOnly()) {
    FEditing = true;
    FModified = false;
    Fire(OnEditingChange);
  }
  return FEditing;
}

void TFieldDataLinkEh::Reset() { RecordChanged(nullptr); }

Variant TFieldDataLinkEh::Value() const {
  if (FDataIndependent) return FValue;
  if (FFields.size() > 1) {
    std::vector<Variant> values;
    for (TField* f : FFields) values.push_back(f->Value());
    // Values are in the order of FFields. For "A;B" this gives a two-element array of A's value,
    // then B's.
    return Variant::ArrayOf(values);
  }
  if (TField* f = Field()) return f->Value();
  return Null();
}

void TFieldDataLinkEh::SetValue(const Variant& Value) {
  if (FDataIndependent) {
    FValue = Value;
    RecordChanged(nullptr);
    return;
  }
  const int count = FieldsCount();
  if (count > 1) {
    if (VarEqualsEh(Value, Null())) {
      for (TField* f : FFields) f->SetValue(Null());
      return;
    }
    // Example with three fields: an array bounded 0..1 has 2 elements, fewer than 3, and raises.
    // One bounded 1..4 gives fields 0, 1 and 2 the elements 1, 2 and 3, and element 4 is ignored.
    if (!VarIsArray(Value) || VarArrayHighBound(Value) - VarArrayLowBound(Value) + 1 < count)
      DatabaseError(Format("Value for fields '%s' must be Null or an array of %d values", FFieldName, count),
                    FControl);
    const int low = VarArrayLowBound(Value);
    for (int i = 0; i < count; ++i) FFields[static_cast<std::size_t>(i)]->SetValue(Value[low + i]);
  } else if (count == 1) {
    // Field() is non-null here because count is 1.
    Field()->SetValue(Value);
  }
}

void TFieldDataLinkEh::SetText(const AnsiString& Text) {
  if (FDataIndependent) {
    FValue = Variant(Text);
    RecordChanged(nullptr);
    return;
  }
  TField* f = Field();
  if (!f) return;
  // A memo field takes its text through AsString, not through the field's Text conversion.
  if (dynamic_cast<TMemoField*>(f))
    f->SetAsString(Text);
  else
    f->SetText(Text);
}

void TFieldDataLinkEh::ActiveChanged() {
  UpdateField();
  Fire(OnActiveChange);
}

void TFieldDataLinkEh::DataEvent(TDataEvent Event, std::intptr_t Info) {
  TDataLink::DataEvent(Event, Info);
  if (Event == deDisabledStateChange) {
    // A nonzero Info means controls were disabled: no field stays bound. Zero means they were
    // enabled again and the fields are looked up anew.
    if (Info)
      FFields.clear();
    else
      UpdateField();
  }
}

// The link edits only while the data set edits and the first field, or independence, allows
// changes.
void TFieldDataLinkEh::EditingChanged() { SetEditingEh(TDataLink::Editing() && CanModify()); }

void TFieldDataLinkEh::FocusControl(TField*& Field) {
  // Only a field this link binds is handled. Setting Field to nullptr tells the caller the focus
  // was taken.
  if (!Field || std::find(FFields.begin(), FFields.end(), Field) == FFields.end()) return;
  auto* control = dynamic_cast<TWinControl*>(FControl);
  if (control && control->CanFocus()) {
    Field = nullptr;
    control->SetFocus();
  }
}

void TFieldDataLinkEh::LayoutChanged() { UpdateField(); }

void TFieldDataLinkEh::RecordChanged(TField* Field) {
  // A nullptr field means the whole record changed. A field this link does not bind is ignored.
  if (Field && std::find(FFields.begin(), FFields.end(), Field) == FFields.end()) return;
  Fire(OnDataChange);
  // Cleared after the control has re-read its value, so that reload is not counted as a user
  // change.
  FModified = false;
}

void TFieldDataLinkEh::UpdateData() {
  if (FDataIndependent) {
    if (FModified) Fire(OnUpdateData);
    // Without a data set to post, writing the value also ends editing.
    FEditing = false;
    FModified = false;
    return;
  }
  if (FModified && Field()) Fire(OnUpdateData);
  FModified = false;
}

// ---- TEditImageEh ------------------------------------------------------------------------------------

void TEditImageEh::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TEditImageEh*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  // Goes through the setters, so each differing property notifies the owner; UseImageHeight is not
  // copied.
  SetImages(src->Images());
  SetImageIndex(src->ImageIndex());
  SetVisible(src->Visible());
  SetWidth(src->Width());
}

void TEditImageEh::ImageChanged() {
  if (FOwner) FOwner->Perform(CM_EDITIMAGECHANGEDEH, 0, 0);
}

void TEditImageEh::SetImageIndex(int Value) {
  if (Value == FImageIndex) return;
  FImageIndex = Value;
  if (FOwner) FOwner->Invalidate();
}

void TEditImageEh::SetImages(TCustomImageList* Value) {
  if (Value == FImages) return;
  FImages = Value;
  // The owner registers for the list's destruction only when a list is set.
  if (Value && FOwner) FOwner->FreeNotification(Value);
  ImageChanged();
}

void TEditImageEh::SetUseImageHeight(bool Value) {
  if (Value == FUseImageHeight) return;
  FUseImageHeight = Value;
  ImageChanged();
}

void TEditImageEh::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  ImageChanged();
}

void TEditImageEh::SetWidth(int Value) {
  if (Value == FWidth) return;
  FWidth = Value;
  ImageChanged();
}

// An array gives an empty string rather than a conversion.
AnsiString VarToStrEh(const Variant& V) { return VarIsArray(V) ? AnsiString() : VarToStr(V); }

bool VarIsNumberEh(const Variant& V) {
  switch (VarType(V)) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
      return true;
    default:
      return false;
  }
}
