// The model behind the grid's filter row: the grid-wide switch (TSTDBGridEhFilter) and each
// column's filter cell (TSTColumnFilterEh) with its expression, the text the cell shows, the key
// picked through a lookup list and the lists of keys and texts that list offers.
//
// A typed text becomes the cell's expression (ParseSTFilterExpression of DbUtilsEh). A column
// filtered through a lookup list (a key field) turns the typed text into the key it names in
// the list: found, the expression is In with the text; not found, the is-empty test. The cell
// shows GetFilterText, the expression written back: values as the filter row writes them, with
// a quote inside a text written twice so that it reads back the same.
#pragma once

#include <memory>

#include "controls/FieldValueListEh.h"
#include "framework/base/Classes.h"
#include "grid/DbUtilsEh.h"
#include "grid/DBGridEhShares.h"

class TSTColumnFilterEh : public TPersistent {
 public:
  explicit TSTColumnFilterEh(TColumnEh* Column);
  ~TSTColumnFilterEh() override;
  // From another column filter: DataField, Visible, KeyField, ListField and ListSource.
  void Assign(TPersistent* Source) override;
  TColumnEh* Column() const { return FColumn; }

  const AnsiString& DataField() const { return FDataField; }
  void SetDataField(const AnsiString& Value) { FDataField = Value; }
  const AnsiString& KeyField() const { return FKeyField; }
  void SetKeyField(const AnsiString& Value) { FKeyField = Value; }
  const AnsiString& ListField() const { return FListField; }
  void SetListField(const AnsiString& Value) { FListField = Value; }
  TDataSource* ListSource() const { return FListLink->DataSource(); }
  void SetListSource(TDataSource* Value);
  bool Visible() const { return FVisible; }
  // A change repaints the grid (the column reports it).
  void SetVisible(bool Value);

  // The key picked through the lookup list (Null when none).
  virtual Variant Value() const { return FValue; }
  const TSTFilterExpressionEh& Expression() const { return FExpression; }
  const AnsiString& ExpressionText() const { return FExpressionText; }
  // Sets the expression from a typed text (see the header comment) and repaints. A text the
  // parser refuses raises its error; the expression then keeps what it held.
  void SetExpressionText(const AnsiString& Value);
  // Parses Text (the kind taken from the column's field) and gives the text of the result.
  AnsiString ParseExpressionText(const AnsiString& Text);
  // Value Null and no expression.
  void Clear();

  // The text the filter row shows for the expression.
  virtual AnsiString GetFilterText();
  // A lookup list is offered: a ListSource, or a grid data set with direct access.
  virtual bool HasList();
  // DataField; else a lookup field's key fields; else the column's FieldName.
  virtual AnsiString GetDataField();
  // KeyField; else the column's lookup field's key fields in its lookup data set; else empty.
  AnsiString GetKeyField();
  TDataSet* GetListDataSet();
  AnsiString GetListField();
  // Value for a lookup filter, the first operand otherwise.
  virtual Variant GetValue();
  // The distinct values of the list field over ListSource's open data set (the column's field
  // name when ListField is empty); nullptr when there is no such list.
  std::shared_ptr<TDatasetFieldValueListEh> GetFilterValueList();

  // The list's texts and keys, entry i of one belonging to entry i of the other.
  TStringList* DisplayValues() const { return FDisplayValues.get(); }
  TStringList* KeyValues() const { return FKeyValues.get(); }

 private:
  TCustomDBGridEh* Grid() const;
  TField* LookupField() const;
  TFilterValueKindEh FieldKind() const;
  void ListDataChanged();
  void Repaint();

  TColumnEh* FColumn;
  AnsiString FDataField, FKeyField, FListField;
  bool FVisible = true;
  Variant FValue;
  TSTFilterExpressionEh FExpression;
  AnsiString FExpressionText;
  std::unique_ptr<TStringList> FKeyValues, FDisplayValues;
  std::unique_ptr<TDataLinkEh> FListLink;
  bool FFilling = false;
};

class TSTDBGridEhFilter : public TPersistent {
 public:
  explicit TSTDBGridEhFilter(TCustomDBGridEh* Grid) : FGrid(Grid) {}
  TCustomDBGridEh* Grid() const { return FGrid; }
  // From another grid filter: Visible and Local.
  void Assign(TPersistent* Source) override;
  // Read when the filter is applied: filter the data set locally.
  bool Local() const { return FLocal; }
  void SetLocal(bool Value) { FLocal = Value; }
  // Shown under the titles. Switching keeps the same record and column current.
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  // The grid brackets its own filter changes.
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate() {
    if (FUpdateCount > 0) --FUpdateCount;
  }
  int UpdateCount() const { return FUpdateCount; }

 private:
  TCustomDBGridEh* FGrid;
  bool FLocal = false;
  bool FVisible = false;
  int FUpdateCount = 0;
};
