/*
 * Implements the register controls on the data-link pattern. TRegFieldLink turns the data set's
 * activation, record and edit-state notices into one OnChange, which each combo box answers by
 * showing the field's value (ShowField). Each combo box's Select writes the chosen item back
 * through EditField. FShowing marks the moment a combo box sets its own item, so that Select then
 * writes nothing. The number edit parses, clamps and formats its text, and the radio group
 * rebuilds its buttons whenever its items change.
 */
#include "registers/uRegCtrls.h"

#include <algorithm>
#include <cmath>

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
  // A null field means the whole record changed. A lookup field is refreshed on any field's
  // change, since its text follows its key fields.
  if (!field || field == Field() || (Field() && Field()->FieldKind() == fkLookup)) Changed();
}

bool TRegFieldLink::EditField() {
  TField* f = Field();
  if (!f) return false;
  return Edit();
}

// ---- TRegComboBox ------------------------------------------------------------------------------------

TRegComboBox::TRegComboBox(TComponent* AOwner)
    : TComboBox(AOwner), FKeyItems(std::make_unique<TStringList>()), FLink(std::make_unique<TRegFieldLink>()) {
  SetStyle(csDropDownList);
  FLink->VisualControl = true;
  FLink->OnChange = [this] { ShowField(); };
}

TRegComboBox::~TRegComboBox() {
  // OnChange is cleared before detaching, so no notice raised while detaching reaches the control
  // being destroyed.
  FLink->OnChange = nullptr;
  FLink->SetDataSource(nullptr);
}

void TRegComboBox::ShowField() {
  if (FShowing) return;
  FShowing = true;
  int index = -1;
  if (TField* f = FLink->Field(); f && !f->IsNull()) {
    const AnsiString value = Trim(f->AsString());
    // Example with no KeyItems: the field "2" shows the third item, while "7" with three items, or
    // a text that is not a number, shows none.
    if (FKeyItems->Count() > 0)
      index = FKeyItems->IndexOf(value);
    else
      index = StrToIntDef(value, -1);
    if (index >= Items()->Count()) index = -1;
  }
  SetItemIndex(index);
  FShowing = false;
}

AnsiString TRegComboBox::Value() {
  const int i = ItemIndex();
  if (i < 0) return AnsiString();
  // Without a key at that index the index itself is stored: item 1 gives "1".
  return FKeyItems->Count() > i ? FKeyItems->Get(i) : IntToStr(i);
}

void TRegComboBox::Select() {
  TComboBox::Select();
  // Returns while ShowField is setting the item, so showing a value never writes it back.
  if (FShowing || !FLink->Field()) return;
  const int i = ItemIndex();
  try {
    if (!FLink->EditField()) {
      // The data set could not go into edit state, so the list goes back to the field's value.
      ShowField();
      return;
    }
    if (i < 0)
      FLink->Field()->Clear();
    else
      FLink->Field()->SetAsString(Value());
  } catch (...) {
    // A refused write also restores the shown item before the error goes on.
    ShowField();
    throw;
  }
}

void TRegComboBox::DoEnter() {
  TComboBox::DoEnter();
  if (FAutoDropDown && !DroppedDown()) SetDroppedDown(true);
}

// ---- TRegLookupCombo ---------------------------------------------------------------------------------

TRegLookupCombo::TRegLookupCombo(TComponent* AOwner)
    : TComboBox(AOwner), FLink(std::make_unique<TRegFieldLink>()) {
  SetStyle(csDropDownList);
  FLink->VisualControl = true;
  FLink->OnChange = [this] {
    // While the lookup data set is closed FKeys stays empty, and each later change tries again to
    // read the rows.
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
  // FKeys and Items are filled in step, so item i names key i. The lookup data set's current row
  // is saved and restored, and its controls are disabled meanwhile, so the scan moves nothing
  // visible.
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
    // No item, or an index past the keys read, clears the key field.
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
  // Entering a list that is still empty reads the rows, for a lookup data set opened after the
  // link.
  if (FKeys.empty()) {
    RefillItems();
    ShowField();
  }
}

// ---- TRegNumberEdit ----------------------------------------------------------------------------------

TRegNumberEdit::TRegNumberEdit(TComponent* AOwner) : TDBEditEh(AOwner) { SetAlignment(taRightJustify); }

double TRegNumberEdit::Clamp(double value) const {
  if (FMinValue == 0 && FMaxValue == 0) return value;
  return std::clamp(value, FMinValue, FMaxValue);
}

double TRegNumberEdit::NumberValue() {
  AnsiString t = Trim(Text());
  // A comma is taken as the decimal separator whatever the locale: "1,5" reads as 1.5.
  std::replace(t.begin(), t.end(), ',', FormatSettings().DecimalSeparator);
  double value = 0;
  if (t.empty() || !TryStrToFloat(t, value)) return 0;
  return Clamp(value);
}

void TRegNumberEdit::SetNumberValue(double value) {
  value = Clamp(value);
  SetText(FDisplayFormat.empty() ? FloatToStr(value) : FormatFloat(FDisplayFormat, value));
}

void TRegNumberEdit::StepValue(bool Up) {
  // Rounded to ten-thousandths so that steps of 0.01 do not drift.
  SetNumberValue(std::round((NumberValue() + (Up ? FIncrement : -FIncrement)) * 10000) / 10000);
}

void TRegNumberEdit::KeyDown(Word& Key, TShiftState Shift) {
  if ((Key == VK_UP || Key == VK_DOWN) && !ReadOnly()) {
    StepValue(Key == VK_UP);
    // The key is consumed so the base edit does not act on the arrow too; a read-only edit passes
    // arrows on.
    Key = 0;
    return;
  }
  TDBEditEh::KeyDown(Key, Shift);
}

void TRegNumberEdit::DoExit() {
  // An unbound edit shows its value in the display format when it is left.
  if (DataField().empty() && !Trim(Text()).empty()) SetNumberValue(NumberValue());
  TDBEditEh::DoExit();
}

// ---- TRegRadioGroup ----------------------------------------------------------------------------------

TRegRadioGroup::TRegRadioGroup(TComponent* AOwner) : TGroupBox(AOwner), FItems(std::make_unique<TStringList>()) {
  FItems->OnChange = [this](TObject*) { ItemsChanged(); };
}

TRegRadioGroup::~TRegRadioGroup() { FItems->OnChange = nullptr; }

void TRegRadioGroup::ItemsChanged() {
  for (TRadioButton* b : FButtons) delete b;
  FButtons.clear();
  const int n = FItems->Count();
  for (int i = 0; i < n; ++i) {
    auto* b = new TRadioButton(this);
    b->SetParent(this);
    b->SetCaption(FItems->Get(i));
    // Buttons stack 20 pixels apart from a top of 16: the third item's button sits at 56.
    b->SetBounds(8, 16 + i * 20, std::max(40, Width() - 16), 18);
    // Only the chosen button, or the first when none is chosen, takes a tab stop.
    b->SetTabStop(i == std::max(FItemIndex, 0));
    b->OnClick = [this, i](TObject*) {
      if (FButtons[static_cast<std::size_t>(i)]->Checked()) FItemIndex = i;
    };
    FButtons.push_back(b);
  }
  // A chosen index beyond the new items is dropped before the buttons are checked.
  if (FItemIndex >= n) FItemIndex = -1;
  SetItemIndex(FItemIndex);
}

int TRegRadioGroup::ItemIndex() const {
  for (std::size_t i = 0; i < FButtons.size(); ++i)
    if (FButtons[i]->Checked()) return static_cast<int>(i);
  return FItemIndex < static_cast<int>(FButtons.size()) ? FItemIndex : -1;
}

void TRegRadioGroup::SetItemIndex(int value) {
  // Any index out of range, including one below -1, clears every button.
  if (value < -1 || value >= static_cast<int>(FButtons.size())) value = -1;
  FItemIndex = value;
  for (std::size_t i = 0; i < FButtons.size(); ++i) FButtons[i]->SetChecked(static_cast<int>(i) == value);
}
