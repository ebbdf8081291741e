// The controls of the register cards and dialogs that the control library does not offer yet: a
// combo box of a field's coded values, a lookup combo box, a number edit and a radio group. Each
// is a plain control with, under the library's names, only what the windows use of the
// library's control; the cards and dialogs name them through the aliases at the end, which is
// where the library's classes take their place.
#pragma once

#include <functional>
#include <memory>

#include "controls/DBEditEh.h"
#include "framework/base/Format.h"
#include "framework/data/DB.h"
#include "framework/ui/StdCtrls.h"

// A data link to one field of a data source: tells its owner when the record or the field
// changed, and writes the field through the data set's edit state.
class TRegFieldLink : public TDataLink {
 public:
  const AnsiString& FieldName() const { return FFieldName; }
  void SetFieldName(const AnsiString& value);
  TField* Field() const;
  // The data set in edit state (AutoEdit) and the field writable: true.
  bool EditField();
  std::function<void()> OnChange;

 protected:
  void ActiveChanged() override { Changed(); }
  void RecordChanged(TField* field) override;
  void EditingChanged() override { Changed(); }

 private:
  void Changed() {
    if (OnChange) OnChange();
  }
  AnsiString FFieldName;
};

// A drop-down list of a field's coded values: Items are the texts shown, KeyItems the values
// stored (the item's index when KeyItems is empty). Choosing an item writes the field.
class TRegComboBox : public TComboBox {
 public:
  explicit TRegComboBox(TComponent* AOwner);
  ~TRegComboBox() override;
  TStrings* KeyItems() const { return FKeyItems.get(); }
  TDataSource* DataSource() const { return FLink->DataSource(); }
  void SetDataSource(TDataSource* value) { FLink->SetDataSource(value); }
  AnsiString DataField() const { return FLink->FieldName(); }
  void SetDataField(const AnsiString& value) { FLink->SetFieldName(value); }
  TField* Field() const { return FLink->Field(); }
  bool AutoDropDown() const { return FAutoDropDown; }
  void SetAutoDropDown(bool value) { FAutoDropDown = value; }
  // The stored value of the item shown (empty text when none).
  AnsiString Value();

 protected:
  void Select() override;
  void DoEnter() override;

 private:
  void ShowField();
  std::unique_ptr<TStringList> FKeyItems;
  std::unique_ptr<TRegFieldLink> FLink;
  bool FAutoDropDown = false;
  bool FShowing = false;
};

// A drop-down list of a lookup field's reference rows: shows the lookup's result field of every
// row of its lookup data set and writes the chosen row's key into the key field.
class TRegLookupCombo : public TComboBox {
 public:
  explicit TRegLookupCombo(TComponent* AOwner);
  ~TRegLookupCombo() override;
  TDataSource* DataSource() const { return FLink->DataSource(); }
  void SetDataSource(TDataSource* value) { FLink->SetDataSource(value); }
  // The lookup field (LTDOC, LKATPOL).
  AnsiString DataField() const { return FLink->FieldName(); }
  void SetDataField(const AnsiString& value) { FLink->SetFieldName(value); }
  TField* Field() const { return FLink->Field(); }
  // Rereads the reference rows.
  void RefillItems();

 protected:
  void Select() override;
  void DoEnter() override;

 private:
  void ShowField();
  std::unique_ptr<TRegFieldLink> FLink;
  std::vector<Variant> FKeys;
  bool FShowing = false;
};

// A number edit over the data-aware edit: bound, it edits its field's text; unbound, it keeps a
// number (an emptied edit counts as 0). Up and Down step the value by Increment within MinValue
// and MaxValue (both 0: no limits).
class TRegNumberEdit : public TDBEditEh {
 public:
  explicit TRegNumberEdit(TComponent* AOwner);
  double Increment() const { return FIncrement; }
  void SetIncrement(double value) { FIncrement = value; }
  double MinValue() const { return FMinValue; }
  void SetMinValue(double value) { FMinValue = value; }
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double value) { FMaxValue = value; }
  const AnsiString& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const AnsiString& value) { FDisplayFormat = value; }
  // The value typed, within the limits; 0 for an empty or unreadable text.
  double NumberValue();
  void SetNumberValue(double value);
  // The up (or down) button: the value one Increment up (down), within the limits.
  void StepValue(bool Up);

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override;
  void DoExit() override;

 private:
  double Clamp(double value) const;
  double FIncrement = 1;
  double FMinValue = 0;
  double FMaxValue = 0;
  AnsiString FDisplayFormat;
};

// A group of radio buttons, one per item, of which one is chosen.
class TRegRadioGroup : public TGroupBox {
 public:
  explicit TRegRadioGroup(TComponent* AOwner);
  ~TRegRadioGroup() override;
  TStrings* Items() const { return FItems.get(); }
  int ItemIndex() const;
  void SetItemIndex(int value);
  TRadioButton* Button(int index) const { return FButtons[static_cast<std::size_t>(index)]; }

 private:
  void ItemsChanged();
  std::unique_ptr<TStringList> FItems;
  std::vector<TRadioButton*> FButtons;
  int FItemIndex = -1;
};

// The classes the cards and dialogs place.
using TRegDBComboBox = TRegComboBox;          // the library's TDBComboBoxEh
using TRegDBLookupCombobox = TRegLookupCombo;  // TDBLookupComboboxEh
using TRegDBNumberEdit = TRegNumberEdit;       // TDBNumberEditEh
using TRegRadioGroupControl = TRegRadioGroup;  // TRadioGroup
