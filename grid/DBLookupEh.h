// DBLookupEh: the lookup combo box. For a key value it shows the text of a record of a second data
// set (the list) and lets the user choose another record of that list in a drop-down lookup grid;
// the key goes into one or more fields of the edited data set.
//
// Bindings, worked out again at every re-binding:
//   lookup field   DataField names one fkLookup field: it gives the list (LookupDataSet, through
//                  an internal source), the list key (LookupKeyFields), the displayed field
//                  (LookupResultField) and the fields written (KeyFields); KeyField reads "" and
//                  ListSource nullptr, and setting either raises "Property already defined by
//                  lookup field"
//   field          DataField (';' list) receives the key; ListSource, KeyField, ListField
//                  describe the list
//   unbound        all five empty: the control is its base edit (text only)
//
// Styles: csDropDownListEh (the text is never typed into: keys search the list, Delete clears)
// and csDropDownEh (free text, completed from the list as it is typed; a text not in the list
// leaves KeyValue Null).
#pragma once

#include <memory>
#include <vector>

#include "controls/DBEditEh.h"
#include "grid/DBLookupGridsEh.h"

enum TDBLookupComboboxEhStyle { csDropDownListEh, csDropDownEh };

class TCustomDBLookupComboboxEh;

// The drop-down settings of the lookup combo box (Rows 7, Width 0: the control's width, -1: the
// width of the grid's columns).
class TLookupComboboxDropDownBoxEh : public TColumnDropDownBoxEh {
 public:
  using TColumnDropDownBoxEh::TColumnDropDownBoxEh;
};

// The control's field link: names may form a ';' list; a layout change re-binds the control.
class TDataSourceLinkEh : public TFieldDataLinkEh {
 public:
  explicit TDataSourceLinkEh(TCustomDBLookupComboboxEh* Control);
  void ClearControl() { FLookupControl = nullptr; }

 protected:
  void LayoutChanged() override;

 private:
  TCustomDBLookupComboboxEh* FLookupControl;
};

// The link to the list data set.
class TListSourceLinkEh : public TDataLink {
 public:
  explicit TListSourceLinkEh(TCustomDBLookupComboboxEh* Control) : FControl(Control) { VisualControl = true; }
  void ClearControl() { FControl = nullptr; }

 protected:
  void ActiveChanged() override;
  void LayoutChanged() override;
  void DataSetChanged() override;

 private:
  TCustomDBLookupComboboxEh* FControl;
};

class TCustomDBLookupComboboxEh : public TCustomDBEditEh, public IDropDownBoxOwnerEh {
 public:
  explicit TCustomDBLookupComboboxEh(TComponent* AOwner);
  ~TCustomDBLookupComboboxEh() override;

  // ---- Bindings -----------------------------------------------------------------------------------
  AnsiString DataField() const { return FDataField; }
  void SetDataField(const AnsiString& Value);
  // "" in the lookup-field binding.
  AnsiString KeyField() const { return FLookupBinding ? AnsiString() : FKeyField; }
  void SetKeyField(const AnsiString& Value);
  const AnsiString& ListField() const { return FListField; }
  void SetListField(const AnsiString& Value);
  int ListFieldIndex() const { return FListFieldIndex; }
  void SetListFieldIndex(int Value);
  // nullptr in the lookup-field binding.
  TDataSource* ListSource() const { return FLookupBinding ? nullptr : FListSource; }
  void SetListSource(TDataSource* Value);
  TDBLookupComboboxEhStyle Style() const { return FStyle; }
  void SetStyle(TDBLookupComboboxEhStyle Value);
  TLookupComboboxDropDownBoxEh* DropDownBox() const { return FDropDownBox.get(); }
  void SetDropDownBox(TLookupComboboxDropDownBoxEh* Value) { FDropDownBox->Assign(Value); }

  // ---- The key ---------------------------------------------------------------------------------------
  // A single value, or an array of one value per key field.
  const Variant& KeyValue() const { return FKeyValue; }
  void SetKeyValue(const Variant& Value);

  // ---- State -----------------------------------------------------------------------------------------
  bool LookupBinding() const { return FLookupBinding; }
  bool Unbound() const { return FUnbound; }
  bool ListActive() const { return FListActive; }
  // The list field whose text the control shows.
  TField* ListFieldObject() const { return FListFieldObject; }
  const std::vector<TField*>& ListFields() const { return FListFields; }
  const std::vector<TField*>& KeyFields() const { return FKeyFields; }
  const std::vector<TField*>& KeyDataFields() const { return FKeyDataFields; }
  const AnsiString& KeyDataFieldNames() const { return FKeyDataFieldNames; }
  TPopupDataGridEh* DropDownGrid() const { return FDropDownGrid; }
  TListSourceLinkEh* ListLink() const { return FListLink.get(); }
  // The list source in use: DropDownBox.ListSource while focused (when set), else the internal
  // source in the lookup-field binding, else ListSource.
  TDataSource* EffectiveListSource() const;

  void CloseUp(bool Accept) override;
  // The prior (Prior) or next record of the list becomes the key.
  void SelectNextRecord(bool Prior);

  // ---- IDropDownBoxOwnerEh: the drop-down grid's parts -----------------------------------------
  TDBGridEhColumnDefValuesEh* LookupGridColumnDefValues() override {
    return FDropDownGrid->ColumnDefValues();
  }
  TDBGridColumnsEh* LookupGridColumns() override { return FDropDownGrid->Columns(); }
  TDBLookupGridEhOptions LookupGridOptions() override { return FDropDownGrid->LookupGridOptions(); }
  void SetLookupGridOptions(TDBLookupGridEhOptions Value) override {
    FDropDownGrid->SetLookupGridOptions(Value);
  }
  void SetLookupGridListSource(TDataSource*) override { UpdateListLink(); }

  // The drop-down grid's own events.
  TCheckTitleEhBtnEvent& OnDropDownBoxCheckButton() { return FDropDownGrid->OnCheckButton; }
  TDrawColumnEhCellEvent& OnDropDownBoxDrawColumnCell() { return FDropDownGrid->OnDrawColumnCell; }
  TGetCellEhParamsEvent& OnDropDownBoxGetCellParams() { return FDropDownGrid->OnGetCellParams; }
  TNotifyEvent& OnDropDownBoxSortMarkingChanged() { return FDropDownGrid->OnSortMarkingChanged; }
  TTitleEhClickEvent& OnDropDownBoxTitleBtnClick() { return FDropDownGrid->OnTitleBtnClick; }

  TCloseUpEventEh OnCloseUp;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnKeyValueChanged;
  TNotInListEventEh OnNotInList;

  // ---- Virtual operations --------------------------------------------------------------------------
  // Whether the key may change; with Alert (and key fields) the data set is put into edit state.
  virtual bool CanModify(bool Alert);
  virtual bool KeyValueMatchesKeyFields(const std::vector<TField*>& Fields, const Variant& Value);
  // Pixel width of the list fields' display widths in the control's font.
  virtual int DefaultListWidth();
  // Finds Str (its start when PartialKey) in the list field, case ignored: the record's key and
  // text are taken, the completed tail selected. Not found in csDropDownEh: KeyValue Null.
  virtual bool LocateStr(const AnsiString& Str, bool PartialKey);
  virtual bool LocateDataSourceKey(TDataSource* DataSource);
  virtual bool UsesDropDownBoxListSource();
  virtual void KeyValueChanged();
  virtual void ListLinkDataChanged() {}
  // A typed character of the incremental search (8: Backspace, 0: the text before the caret alone).
  virtual void ProcessSearchKey(char Key);
  virtual void StoreKeyValue(const Variant& Value);
  virtual void DropDownBoxChanged();
  virtual void UpdateDataFields();
  virtual void UpdateListFields();
  virtual void UpdateListLink();
  virtual bool LocateKey();
  virtual void SelectAllText();

 protected:
  TFieldDataLinkEh* CreateDataLink() override;
  TEditButtonEh* CreateEditButton() override;
  AnsiString GetDataField() const override { return FDataField; }
  bool DataLinkReady() override;
  TAlignment DefaultAlignment() const override;
  // Painted as a copy (a row of a control grid), the text of the list record whose key equals
  // the record's key fields now, whatever the edit shows; at design time without an active link,
  // the component's name.
  AnsiString GetDisplayText() override;
  Variant GetVariantValue() override { return FKeyValue; }
  bool IsValidChar(char Key) override;
  void UpdateButtonsState() override;
  void EditButtonClick(bool IsDownButton) override;
  void DataChanged() override;
  void DropDown() override;
  void ButtonControlMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) override;
  void InternalSetText(const AnsiString& AText) override;
  void InternalSetValue(const Variant& AValue) override;
  void SetLinkOption(bool Value) override;
  void UpdateData() override;
  void UpdateEditReadOnly() override;

  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;

  // The search with a text rather than one character (pasting into csDropDownListEh).
  void ProcessSearchText(const AnsiString& Typed);
  // The text as the control itself writes it (no change reaches the link).
  void SetTextQuiet(const AnsiString& Value);
  // The special row stands for the key: it shows, and its value is the key or (ShowIfNotInKeyList)
  // the list lacks the key.
  bool SpecRowClaimsKey();
  void RecomputeUnbound();
  void CheckNotCircular();
  void CheckNotLookupBinding();
  // The text for the key from the list (DataChanged's rules); false when the key is not found
  // there and nothing claims it.
  void RefreshTextFromList();
  // Mouse buttons over a csDropDownListEh control, and over the button area; true when taken.
  bool ListStyleMouse(TMessage& Message);
  // The selection from the end of the text back to From.
  void SelectTailFrom(int From);

 private:
  std::vector<TField*> FDataFields;
  AnsiString FDataField;
  bool FDataFieldsUpdating = false;
  TPopupDataGridEh* FDropDownGrid = nullptr;  // owned as a component
  std::unique_ptr<TLookupComboboxDropDownBoxEh> FDropDownBox;
  std::vector<TField*> FKeyFields;
  AnsiString FKeyField;
  bool FUnbound = true;
  Variant FKeyValue;
  bool FListActive = false;
  bool FListFieldChanged = false;
  TField* FListFieldObject = nullptr;
  int FListFieldIndex = 0;
  AnsiString FListField;
  std::vector<TField*> FListFields;
  std::unique_ptr<TListSourceLinkEh> FListLink;
  TDataSource* FListSource = nullptr;
  bool FLookupBinding = false;
  std::unique_ptr<TDataSource> FInternalListSource;
  std::vector<TField*> FKeyDataFields;
  AnsiString FKeyDataFieldNames;
  TDBLookupComboboxEhStyle FStyle = csDropDownListEh;
  // The link holds the text typed (data-independent, a text the list lacks) instead of a key.
  bool FLinkValueIsText = false;
  bool FInOnUpdateData = false;
  int FRows = 0;  // the rows the open drop-down was given
};

// The combo box the register cards place.
class TDBLookupComboboxEh : public TCustomDBLookupComboboxEh {
 public:
  using TCustomDBLookupComboboxEh::TCustomDBLookupComboboxEh;
};
