#include "registers/uRegCtrls.h"

#include "framework/base/Text.h"
#include "framework/ui/WinConsts.h"

// ---- TRegFieldLink ------------------------------------------------------------------------------------

void TRegFieldLink::SetFieldName(const AnsiString& value) {
  FFieldName = value;
  Changed();
}

TField* TRegFieldLink::Field() const {
  TDataSet* ds = DataSet();
  return Active() && ds && !FFieldName.empty() ? ds->FindField(FFieldName) : nullptr;
}

void TRegFieldLink::RecordChanged(TField* field) {
  if (!field || field == Field() || (Field() && Field()->FieldKind() == fkLookup)) Changed();
}

bool TRegFieldLink::EditField() {
  TField* f = Field();
  if (!f) return false;
  return Edit();
}

// ---- TRegLookupCombo ---------------------------------------------------------------------------------

TRegLookupCombo::TRegLookupCombo(TComponent* AOwner)
    : TComboBox(AOwner), FLink(std::make_unique<TRegFieldLink>()) {
  SetStyle(csDropDownList);
  FLink->VisualControl = true;
  FLink->OnChange = [this] {
    if (FKeys.empty()) RefillItems();
    ShowField();
  };
}

TRegLookupCombo::~TRegLookupCombo() {
  FLink->OnChange = nullptr;
  FLink->SetDataSource(nullptr);
}

void TRegLookupCombo::RefillItems() {
  FKeys.clear();
  Items()->Clear();
  TField* f = FLink->Field();
  TDataSet* list = f ? f->LookupDataSet() : nullptr;
  if (!list || !list->Active()) return;
  TField* key = list->FindField(f->LookupKeyFields());
  TField* result = list->FindField(f->LookupResultField());
  if (!key || !result) return;
  const TBookmark mark = list->GetBookmark();
  list->DisableControls();
  try {
    for (list->First(); !list->Eof(); list->Next()) {
      FKeys.push_back(key->Value());
      Items()->Add(result->AsString());
    }
    if (!mark.empty() && list->BookmarkValid(mark)) list->GotoBookmark(mark);
  } catch (...) {
    list->EnableControls();
    throw;
  }
  list->EnableControls();
}

void TRegLookupCombo::ShowField() {
  if (FShowing) return;
  FShowing = true;
  int index = -1;
  TField* f = FLink->Field();
  TDataSet* ds = FLink->DataSet();
  if (f && ds) {
    if (TField* keyField = ds->FindField(f->KeyFields()); keyField && !keyField->IsNull()) {
      const AnsiString key = keyField->AsString();
      for (std::size_t i = 0; i < FKeys.size(); ++i)
        if (FKeys[i].ToString() == key) index = static_cast<int>(i);
    }
  }
  SetItemIndex(index);
  FShowing = false;
}

void TRegLookupCombo::Select() {
  TComboBox::Select();
  TField* f = FLink->Field();
  TDataSet* ds = FLink->DataSet();
  if (FShowing || !f || !ds) return;
  const int i = ItemIndex();
  TField* keyField = ds->FindField(f->KeyFields());
  if (!keyField) return;
  try {
    if (!FLink->EditField()) {
      ShowField();
      return;
    }
    if (i < 0 || static_cast<std::size_t>(i) >= FKeys.size())
      keyField->Clear();
    else
      keyField->SetValue(FKeys[static_cast<std::size_t>(i)]);
  } catch (...) {
    ShowField();
    throw;
  }
}

void TRegLookupCombo::DoEnter() {
  TComboBox::DoEnter();
  if (FKeys.empty()) {
    RefillItems();
    ShowField();
  }
}
