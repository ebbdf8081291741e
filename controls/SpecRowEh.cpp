/*
 * Implements the special row and the field-name routines. Each setter that changes a value calls
 * Changed, which fires OnChanged unless a BeginUpdate is open; EndUpdate fires it once the count
 * is back at 0. Setting the cells text parses it at once into the cell list that CellText reads.
 * Colour and font follow the owner until they are set, and the font's OnChange marks the font as
 * set.
 */
#include "controls/SpecRowEh.h"

#include "controls/ToolCtrlsEh.h"
#include "framework/base/Text.h"

TSpecRowEh::TSpecRowEh(TObject* Owner)
    : FOwner(Owner), FCellsList(std::make_unique<TStringList>()), FFont(std::make_unique<TFont>()) {
  if (TFont* f = OwnerFont()) FFont->Assign(f);
  // OnChange is hooked after the owner's font is copied, so that copy does not count as the row's
  // own font.
  FFont->OnChange = [this](TObject* sender) { FontChanged(sender); };
  FValue = Null();
}

// Unhooked so the row's font calls nothing back while it is destroyed.
TSpecRowEh::~TSpecRowEh() { FFont->OnChange = nullptr; }

void TSpecRowEh::Changed() {
  if (FUpdateCount == 0 && OnChanged) OnChanged(this);
}

void TSpecRowEh::EndUpdate() {
  // An unmatched EndUpdate does not take the count below 0, and each EndUpdate that leaves the
  // count at 0 fires OnChanged, whether or not anything changed.
  if (FUpdateCount > 0) --FUpdateCount;
  Changed();
}

void TSpecRowEh::SetCellsText(const AnsiString& Value) {
  // The same text neither reparses nor notifies.
  if (Value == FCellsText) return;
  FCellsText = Value;
  ParseCells();
  Changed();
}

void TSpecRowEh::ParseCells() {
  // A zero byte ends the text, as the end of a zero-terminated buffer would.
  const AnsiString text = FCellsText.substr(0, FCellsText.find('\0'));
  const char* p = text.c_str();
  const auto skipControls = [&p] {
    while (*p >= 1 && static_cast<unsigned char>(*p) < 32) ++p;
  };
  FCellsList->BeginUpdate();
  FCellsList->Clear();
  skipControls();
  // The text a; b;"c;d" gives the cells a, " b" (spaces kept) and c;d; a trailing ';' adds no
  // empty cell, and an empty text gives none.
  while (*p) {
    AnsiString cell;
    if (*p == '"') {
      // Reads the quoted cell and leaves p past its closing quote.
      cell = AnsiExtractQuotedStr(p, '"');
    } else {
      const char* start = p;
      while (*p && *p != ';' && static_cast<unsigned char>(*p) >= 32) ++p;
      cell.assign(start, p);
    }
    FCellsList->Add(cell);
    skipControls();
    if (*p == ';') {
      ++p;
      skipControls();
    }
  }
  FCellsList->EndUpdate();
}

AnsiString TSpecRowEh::CellText(int Index) const {
  if (Index < 0 || Index >= FCellsList->Count()) return AnsiString();
  return FCellsList->Get(Index);
}

TColor TSpecRowEh::OwnerColor() const {
  // Only a custom control lends its colour; any other owner gives FColor.
  if (auto* c = dynamic_cast<TCustomControl*>(FOwner)) return c->Color();
  return FColor;
}

TFont* TSpecRowEh::OwnerFont() const {
  if (auto* c = dynamic_cast<TControl*>(FOwner)) return c->Font();
  return nullptr;
}

TColor TSpecRowEh::Color() const { return FColorAssigned ? FColor : OwnerColor(); }

void TSpecRowEh::SetColor(TColor Value) {
  // The first SetColor always makes the colour the row's own, even one equal to the owner's.
  if (FColorAssigned && Value == FColor) return;
  FColor = Value;
  FColorAssigned = true;
  Changed();
}

TFont* TSpecRowEh::Font() {
  TFont* owner = OwnerFont();
  // An unassigned font is refreshed from the owner whenever the two differ, which is why Font is
  // not const.
  if (!FFontAssigned && owner && !FFont->SameAs(*owner)) {
    // Following the owner is not an assignment of the row's own.
    TNotifyEvent saved = std::move(FFont->OnChange);
    FFont->OnChange = nullptr;
    FFont->Assign(owner);
    FFont->OnChange = std::move(saved);
  }
  return FFont.get();
}

// The copy fires the font's OnChange, which marks the font as set.
void TSpecRowEh::SetFont(TFont* Value) { FFont->Assign(Value); }

void TSpecRowEh::FontChanged(TObject*) {
  // OnChanged runs before FFontAssigned is set, so a handler sees IsFontStored false on the first
  // change.
  Changed();
  FFontAssigned = true;
}

void TSpecRowEh::SetShowIfNotInKeyList(bool Value) {
  if (Value == FShowIfNotInKeyList) return;
  FShowIfNotInKeyList = Value;
  Changed();
}

void TSpecRowEh::SetValue(const Variant& Value) {
  // A value equal under VarEqualsEh but of another variant type still counts as a change.
  if (VarEqualsEh(Value, FValue) && VarType(Value) == VarType(FValue)) return;
  FValue = Value;
  Changed();
}

void TSpecRowEh::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Changed();
}

bool TSpecRowEh::IsValueStored() const { return !VarEqualsEh(FValue, Null()); }

// A hidden row matches no key.
bool TSpecRowEh::LocateKey(const Variant& KeyValue) const { return FVisible && VarEqualsEh(FValue, KeyValue); }

void TSpecRowEh::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TSpecRowEh*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  // One OnChanged comes at the end, and the catch keeps BeginUpdate and EndUpdate paired; the
  // source's colour is copied even when its owner lends it and becomes this row's own, while its
  // font is copied only when it was set.
  BeginUpdate();
  try {
    SetCellsText(src->CellsText());
    SetColor(src->Color());
    if (src->FFontAssigned) SetFont(src->Font());
    SetShortCut(src->ShortCut());
    SetShowIfNotInKeyList(src->ShowIfNotInKeyList());
    SetValue(src->Value());
    SetVisible(src->Visible());
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// ---- Field-name lists --------------------------------------------------------------------------------

void GetFieldsListEh(std::vector<TField*>* List, TDataSet* DataSet, TComponent* ErrorComponent,
                     std::string_view FieldNames) {
  std::size_t pos = 0;
  while (pos < FieldNames.size()) {
    // ExtractFieldName moves pos past the name and its separator.
    AnsiString name = ExtractFieldName(FieldNames, pos);
    TField* field = DataSet->FindField(name);
    // DatabaseErrorFmt raises, so no later name is looked up.
    if (!field) DatabaseErrorFmt(dbtext::SFieldNotFound, {name}, ErrorComponent);
    // With no List the names are only checked.
    if (List) List->push_back(field);
  }
}

void GetFieldsArrayEh(TDataSet* DataSet, TComponent* ErrorComponent, std::string_view FieldNames,
                      std::vector<TField*>& Fields) {
  // Fields ends up holding only the fields of these names.
  Fields.clear();
  GetFieldsListEh(&Fields, DataSet, ErrorComponent, FieldNames);
}

void SetFieldsValuesEh(TDataSet* DataSet, std::string_view FieldNames, const Variant& Value) {
  // Null clears each field named; any other value goes to FieldValues in one call.
  if (VarEqualsEh(Value, Null())) {
    std::vector<TField*> fields;
    DataSet->GetFieldList(fields, FieldNames);
    for (TField* f : fields) f->Clear();
  } else {
    DataSet->SetFieldValues(FieldNames, Value);
  }
}
