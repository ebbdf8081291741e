// The lookup combo box of the register cards until the control library offers its own: a plain
// drop-down list with, under the library's names, only what the cards use of the library's
// control; the cards name it through the alias at the end, which is where the library's class
// takes its place.
#pragma once

#include <functional>
#include <memory>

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

// The class the cards place.
using TRegDBLookupCombobox = TRegLookupCombo;  // the library's TDBLookupComboboxEh
