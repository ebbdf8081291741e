// What a column makes of its field's value: the cell kind, the text, the image, the check box,
// writing a value, whether it can be modified, stepping to the next value, its buttons' width
// and the cell parameters.
#include <algorithm>

#include "controls/EditButtonsEh.h"
#include "controls/ToolCtrlsEh.h"
#include "framework/base/DateTime.h"
#include "framework/base/Format.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEh.h"

namespace {
bool IsNumericType(TFieldType t) {
  switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
    case ftFMTBcd:
      return true;
    default:
      return false;
  }
}

bool IsDateTimeType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp; }

// The values of one line of a key list, ';'-separated as field names are.
std::vector<AnsiString> LineValues(TStrings* list, int line) {
  std::vector<AnsiString> out;
  if (!list || line >= list->Count()) return out;
  // Each call to ExtractFieldName returns one value and moves pos past it and its ';', so the text
  // "Y;Yes" gives "Y" and "Yes". A null list, or a line past the end, gives an empty vector.
  const AnsiString text = list->Get(line);
  std::size_t pos = 0;
  while (pos < text.size()) out.push_back(ExtractFieldName(text, pos));
  return out;
}
}  // namespace

// The tests run in order, so the first match wins. A column with an image list, a key list and a
// pick list, and with ShowImageAndText off, is cckImages and not cckKeyPickList, because the image
// test comes first.
TColumnCellKindEh TColumnEh::GetColumnType() {
  if (Checkboxes()) return cckCheckBox;
  if (TField* field = Field(); field && field->Lookup()) return cckLookupField;
  if (HasPickList() && !HasKeyList()) return cckPickList;
  if (FImageList && !FShowImageAndText) return cckImages;
  if (HasKeyList() && HasPickList()) return cckKeyPickList;
  return cckPlain;
}

// True when the lookup's special row stands for this record. Either the record's key values are
// the special row's key, or the row is shown for values not in the key list and the field is null.
bool TColumnEh::IsLookupSpecRowCell() {
  TField* field = Field();
  if (!field || !field->Lookup() || !FDropDownSpecRow->Visible()) return false;
  TDataSet* ds = field->DataSet();
  const Variant key = ds->FieldValues(field->KeyFields());
  if (FDropDownSpecRow->LocateKey(key)) return true;
  return FDropDownSpecRow->ShowIfNotInKeyList() && field->Value().IsNull();
}

// The tests run from the most specific case down. A key list maps the value to pick list text, a
// drawn memo gives its whole text, a lookup special row gives its own text, and a display format
// applies to numbers and dates.
AnsiString TColumnEh::DisplayText() {
  TField* field = Field();
  TCustomDBGridEh* grid = Grid();
  if (!field || !grid || !grid->DataLink()->DataSource()) return "";
  if (GetColumnType() == cckImages) return "";
  // An active record at or past the record count has no row to show, for example on an empty data
  // set, so the text is empty.
  if (grid->DataLink()->ActiveRecord() >= grid->DataLink()->RecordCount()) return "";
  // The field text found at key list line i shows pick list line i. With KeyList "1","2" and
  // PickList "One","Two", "2" shows "Two". "3" with NotInKeyListIndex 0 shows "One", and with -1
  // it shows "".
  if (HasKeyList()) {
    const int index = FKeyList->IndexOf(field->Text());
    const int pickCount = FPickList ? FPickList->Count() : 0;
    if (index >= 0 && index < pickCount) return FPickList->Get(index);
    if (FNotInKeyListIndex >= 0 && FNotInKeyListIndex < pickCount) return FPickList->Get(FNotInKeyListIndex);
    return "";
  }
  if (DrawMemoText() && field->DataType() == ftMemo) return field->AsString();
  if (IsLookupSpecRowCell()) return FDropDownSpecRow->CellText(0);
  // A display format never overrides the field's own OnGetText handler.
  if (FDisplayFormat.empty() || field->OnGetText) return field->DisplayText();
  if (field->IsNull()) return "";
  if (IsNumericType(field->DataType())) return FormatFloat(FDisplayFormat, field->AsFloat());
  if (IsDateTimeType(field->DataType())) {
    AnsiString s;
    DateTimeToString(s, FDisplayFormat, field->AsDateTime());
    return s;
  }
  // A field that is neither numeric nor date/time shows nothing once a display format is set.
  return "";
}

// The index is the value's position in the key list, else in the pick list, else an integer
// field's own value. A -1 result falls back to NotInKeyListIndex, so an integer field holding 3
// uses image 3 and a null one uses NotInKeyListIndex.
int TColumnEh::GetImageIndex() {
  TField* field = Field();
  if (!field) return -1;
  int index = -1;
  if (HasKeyList())
    index = FKeyList->IndexOf(field->Text());
  else if (HasPickList())
    index = FPickList->IndexOf(field->Text());
  else if (field->DataType() == ftSmallint || field->DataType() == ftInteger || field->DataType() == ftWord ||
           field->DataType() == ftAutoInc || field->DataType() == ftLargeint)
    index = field->IsNull() ? -1 : FieldAsIntegerDef(field, -1);
  return index == -1 ? FNotInKeyListIndex : index;
}

TCheckBoxState TColumnEh::CheckboxState() {
  TField* field = Field();
  if (!field) return cbUnchecked;
  if (field->IsNull()) return cbGrayed;
  if (field->DataType() == ftBoolean) return field->AsBoolean() ? cbChecked : cbUnchecked;
  const AnsiString text = field->Text();
  const std::vector<AnsiString> checked = LineValues(FKeyList.get(), 0);
  if (std::find(checked.begin(), checked.end(), text) != checked.end()) return cbChecked;
  // With fewer than two lines there are no unchecked values, so any value that is not checked is
  // grayed.
  if (!FKeyList || FKeyList->Count() < 2) return cbGrayed;
  const std::vector<AnsiString> unchecked = LineValues(FKeyList.get(), 1);
  if (std::find(unchecked.begin(), unchecked.end(), text) != unchecked.end()) return cbUnchecked;
  return cbGrayed;
}

void TColumnEh::SetCheckboxState(TCheckBoxState Value) {
  TField* field = Field();
  if (!field) return;
  if (Value == cbGrayed) {
    field->Clear();
  } else if (field->DataType() == ftBoolean) {
    field->SetAsBoolean(Value == cbChecked);
  } else {
    const std::vector<AnsiString> values = LineValues(FKeyList.get(), Value == cbChecked ? 0 : 1);
    field->SetText(values.empty() ? AnsiString() : values.front());
  }
}

// OnUpdateData may change the text, the value and useText, or set handled so that nothing is
// written to the field.
void TColumnEh::UpdateDataValues(const AnsiString& Text, const Variant& Value, bool UseText) {
  AnsiString text = Text;
  Variant value = Value;
  bool useText = UseText;
  bool handled = false;
  if (OnUpdateData) OnUpdateData(this, text, value, useText, handled);
  TField* field = Field();
  if (!handled && field) {
    if (useText) {
      // A memo drawn as text gets the raw string, bypassing the field's text conversion.
      if (field->DataType() == ftMemo && DrawMemoText())
        field->SetAsString(text);
      else
        field->SetText(text);
    } else if (field->Lookup() && !field->KeyFields().empty()) {
      SetFieldsValuesEh(field->DataSet(), field->KeyFields(), value);
    } else {
      field->SetValue(value);
    }
  }
  TCustomDBGridEh* grid = Grid();
  // The MRU list gets the text even when the handler took over the write, but only while the
  // grid's editor is showing.
  if (FMRUList->Active() && grid && grid->EditorIsShowing()) FMRUList->Add(text);
}

bool TColumnEh::CanModify(bool TryEdit) {
  TCustomDBGridEh* grid = Grid();
  if (!grid || grid->ReadOnly()) return false;
  TGridDataLinkEh* link = grid->DataLink();
  if (!link->Active() || link->ReadOnly() || ReadOnly()) return false;
  TField* field = Field();
  if (!field) return false;
  TField* tested = field;
  // For a lookup field the key fields must be modifiable, and the first key field is the one the
  // blob test below looks at.
  if (field->Lookup()) {
    if (field->KeyFields().empty()) return false;
    std::vector<TField*> keys;
    field->DataSet()->GetFieldList(keys, field->KeyFields());
    if (keys.empty() || !FieldsCanModify(keys)) return false;
    tested = keys.front();
  } else if (!field->CanModify()) {
    return false;
  }
  // A blob is editable only through an OnSetText handler, or as a memo drawn as text.
  if (tested->IsBlob() && !tested->OnSetText && !(tested->DataType() == ftMemo && grid->DrawMemoText())) return false;
  if (!grid->AllowedUpdate()) return false;
  // With TryEdit the data set is put into edit, and the result says whether it got there.
  if (!TryEdit) return true;
  link->Edit();
  return link->Editing();
}

// The step wraps. In a list of 3 with the text at index 2, +1 gives 0. Text not in the list has
// IndexOf -1, so +1 gives the first line and -1 gives -2, which wraps to the last line.
void TColumnEh::StepList(TStrings* List, int Direction, bool /*WriteKey*/) {
  TField* field = Field();
  if (!List || List->Count() == 0 || !field) return;
  int index = List->IndexOf(field->Text());
  index += Direction;
  if (index >= List->Count()) index = 0;
  if (index < 0) index = List->Count() - 1;
  field->SetText(List->Get(index));
}

// Finds the current key in the lookup data set, moves one record there with wraparound, and writes
// that record's lookup key values into the data set's key fields.
void TColumnEh::StepLookup(int Direction) {
  TField* field = Field();
  TDataSet* lookup = LookupDataSet();
  if (!field || !lookup || !lookup->Active()) return;
  const Variant key = field->DataSet()->FieldValues(field->KeyFields());
  if (key.IsNull() || !lookup->Locate(field->LookupKeyFields(), key, {})) lookup->First();
  if (Direction > 0) {
    lookup->Next();
    if (lookup->Eof()) lookup->First();
  } else {
    lookup->Prior();
    if (lookup->Bof()) lookup->Last();
  }
  SetFieldsValuesEh(field->DataSet(), field->KeyFields(), lookup->FieldValues(field->LookupKeyFields()));
}

void TColumnEh::SetNextFieldValue(double Increment) {
  // The sign gives the direction: a step between 0 and 1 goes forward like a step of 1.
  const int direction = Increment > 0 ? 1 : Increment < 0 ? -1 : 0;
  // CanModify(true) puts the data set into edit first, so nothing changes when editing is refused.
  if (direction == 0 || !CanModify(true)) return;
  TField* field = Field();
  switch (GetColumnType()) {
    case cckCheckBox:
      SetCheckboxState(CheckboxState() == cbChecked ? cbUnchecked : cbChecked);
      return;
    case cckPickList:
      StepList(FPickList.get(), direction, false);
      return;
    case cckKeyPickList:
    case cckImages:
      StepList(FKeyList.get(), direction, true);
      return;
    case cckLookupField:
      StepLookup(direction);
      return;
    case cckPlain:
      break;
  }
  // A plain numeric field adds Increment, so 5 with 0.5 becomes 5.5. AutoInc fields are never
  // stepped.
  if (field && IsNumericType(field->DataType()) && field->DataType() != ftAutoInc) {
    // A null value counts as -Increment, so that the first step gives 0.
    if (field->IsNull())
      field->SetAsFloat(0);
    else
      field->SetAsFloat(field->AsFloat() + Increment);
  }
}

// The cell's button strip is the column's own button plus every visible extra button.
int TColumnEh::EditButtonsWidth() {
  int width = OwnEditButtonWidth();
  if (FEditButtons)
    for (int i = 0; i < FEditButtons->Count(); ++i) width += ExtraEditButtonWidth(i);
  return width;
}

int TColumnEh::ExtraEditButtonWidth(int Index) {
  if (!FEditButtons || Index < 0 || Index >= FEditButtons->Count()) return 0;
  TEditButtonEh* button = FEditButtons->Items(Index);
  if (!button->Visible()) return 0;
  // Its own width, or the grid's button width, and on a flat grid the pixel of its separator.
  TCustomDBGridEh* grid = Grid();
  const bool flat = grid && grid->Flat();
  // On a flat grid, a visible button of width 0 takes FlatButtonWidth() plus 1.
  const int own = button->Width() > 0 ? button->Width() : flat ? FlatButtonWidth() : GetSystemMetrics(SM_CXVSCROLL);
  return own + (flat ? 1 : 0);
}

int TColumnEh::OwnEditButtonWidth() {
  TCustomDBGridEh* grid = Grid();
  const bool flat = grid && grid->Flat();
  // On a flat grid the +1 is the separator pixel, as for the extra buttons.
  const int defaultWidth = flat ? FlatButtonWidth() + 1 : GetSystemMetrics(SM_CXVSCROLL);
  bool ownButton = false;
  switch (FButtonStyle) {
    case cbsEllipsis:
    case cbsUpDown:
    case cbsDropDown:
      ownButton = true;
      break;
    case cbsNone:
      break;
    // Auto style gives a button to pick lists, key pick lists, modifiable lookups and date/time
    // fields.
    case cbsAuto: {
      const TColumnCellKindEh kind = GetColumnType();
      TField* field = Field();
      ownButton = kind == cckPickList || kind == cckKeyPickList || (kind == cckLookupField && CanModify(false)) ||
                  (field && IsDateTimeType(field->DataType()));
      break;
    }
  }
  return ownButton ? defaultWidth : 0;
}

void TColumnEh::FillColCellParams(TColCellParamsEh* P) {
  // Row and column are -1 because these parameters come from the column alone, not from one cell.
  P->SetRow(-1);
  P->SetCol(-1);
  P->SetState({});
  P->SetFont(Font());
  P->SetBackground(Color());
  P->SetAlignment(Alignment());
  P->SetImageIndex(GetImageIndex());
  P->SetText(DisplayText());
  P->SetCheckboxState(CheckboxState());
  P->SetReadOnly(ReadOnly());
}

// The handler gets the parameters and may change them in place. Without a handler they stay as
// filled.
void TColumnEh::GetCellParams(bool EditMode, TColCellParamsEh* ColCellParams) {
  if (OnGetCellParams) OnGetCellParams(this, EditMode, ColCellParams);
}
