// DBLookupGridsEh: TDBLookupGridEh, a grid that lists the records of a list data set and selects
// one of them by its key, and TPopupDataGridEh, the same grid as a drop-down window (the lookup
// combo box's list and the list of a grid's lookup cells).
//
//   ListSource --> the grid's rows          KeyField  (';' list) --> KeyValue of a row
//                                           ListField (';' list) --> the columns shown
//                                           DisplayField = ListFields[ListFieldIndex]
//   DataSource + DataField (';' list) <---- KeyValue is written to the data field(s); a change
//                                           there moves the selection
//
// Lookup mode: when DataField names one lookup field, that field gives the list data set (through
// an internal data source), the list key and the displayed field; KeyField and ListSource are
// then refused ("Property already defined by lookup field").
//
// The special row (TSpecRowEh) stands between the titles and the records, for a value that is not
// in the list: it is one more fixed row of the grid while it is visible.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "controls/DBEditEh.h"
#include "controls/DropDownsEh.h"
#include "controls/EditButtonsEh.h"
#include "controls/SpecRowEh.h"
#include "grid/DBGridEh.h"

class TDBLookupGridEh;

// The lookup controls' messages.
inline constexpr std::string_view SPropDefByLookupEh = "Property already defined by lookup field";
inline constexpr std::string_view SDataSourceFixedEh = "Operation not allowed in a DBCtrlGrid";

// True when the data set List is the data set of Source or is fed by it through master sources:
// writing a key into Source would move the list itself.
bool ListLinkedToSourceEh(TDataSet* List, TDataSource* Source);
// True for one key field and a value that is not an array, or for several and an array of
// exactly as many elements.
bool KeyValueMatchesFieldCountEh(int FieldCount, const Variant& Value);
// The names of the fields joined with ';' (as GetFieldsListEh reads them).
AnsiString JoinFieldNamesEh(const std::vector<TField*>& Fields);
// The fields a lookup control shows, from its DataField in DataSet (errors name Control),
// appended to DataFields: for a single lookup field the key fields are the fields its KeyFields
// name in DataSet, and the field is returned; otherwise the key fields are the data fields
// themselves, and nullptr is returned. KeyFieldNames becomes the key fields' names, joined.
TField* GetLookupDataFieldsEh(TDataSet* DataSet, TComponent* Control, const AnsiString& DataField,
                              std::vector<TField*>& DataFields, std::vector<TField*>& KeyFields,
                              AnsiString& KeyFieldNames);

// ---- Columns -------------------------------------------------------------------------------------
// The special row's cell of one column: its own text, colour and font once set, else the
// special row's.
class TGridColumnSpecCellEh : public TPersistent {
 public:
  explicit TGridColumnSpecCellEh(TColumnEh* Column);
  ~TGridColumnSpecCellEh() override;
  // Text and Color; the font only when the source's was set.
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() const override;

  TColumnEh* Column() const { return FColumn; }
  AnsiString Text() const;
  void SetText(const AnsiString& Value);
  TColor Color() const;
  void SetColor(TColor Value);
  TFont* Font();
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  bool IsTextStored() const { return FTextAssigned; }
  bool IsColorStored() const { return FColorAssigned; }
  bool IsFontStored() const { return FFontAssigned; }

 private:
  TSpecRowEh* GridSpecRow() const;
  TColumnEh* FColumn;
  std::unique_ptr<TFont> FFont;
  TColor FColor = clWindow;
  AnsiString FText;
  bool FColorAssigned = false;
  bool FFontAssigned = false;
  bool FTextAssigned = false;
  bool FFontSetting = false;
};

class TDBLookupGridColumnEh : public TColumnEh {
 public:
  explicit TDBLookupGridColumnEh(TCollection* Collection);
  ~TDBLookupGridColumnEh() override;
  void Assign(TPersistent* Source) override;
  TGridColumnSpecCellEh* SpecCell() const { return FSpecCell.get(); }
  void SetSpecCell(TGridColumnSpecCellEh* Value) { FSpecCell->Assign(Value); }

 private:
  std::unique_ptr<TGridColumnSpecCellEh> FSpecCell;
};

class TDBLookupGridColumnDefValuesEh : public TDBGridEhColumnDefValuesEh {
 public:
  using TDBGridEhColumnDefValuesEh::TDBGridEhColumnDefValuesEh;
};

// ---- The data-field link -------------------------------------------------------------------------
class TLookupGridDataLinkEh : public TDataLink {
 public:
  explicit TLookupGridDataLinkEh(TDBLookupGridEh* Grid) : FGrid(Grid) { VisualControl = true; }
  TDBLookupGridEh* Grid() const { return FGrid; }

 protected:
  void ActiveChanged() override;
  void LayoutChanged() override;
  void FocusControl(TField*& Field) override;
  void RecordChanged(TField* Field) override;

 private:
  TDBLookupGridEh* FGrid;
};

// ---- The lookup grid ----------------------------------------------------------------------------
class TDBLookupGridEh : public TCustomDBGridEh, public IDropDownBoxOwnerEh {
 public:
  explicit TDBLookupGridEh(TComponent* AOwner);
  ~TDBLookupGridEh() override;

  // ---- The data field -----------------------------------------------------------------------------
  TDataSource* DataSource() const { return FDataFieldLink->DataSource(); }
  void SetDataSource(TDataSource* Value);
  const AnsiString& DataField() const { return FDataField; }
  void SetDataField(const AnsiString& Value);
  TLookupGridDataLinkEh* DataFieldLink() const { return FDataFieldLink.get(); }
  // The fields that receive the key: a lookup field's KeyFields, else the data fields.
  const std::vector<TField*>& KeyDataFields() const { return FKeyDataFields; }
  const AnsiString& KeyDataFieldNames() const { return FKeyDataFieldNames; }
  bool LookupMode() const { return FLookupMode; }

  // ---- The list -------------------------------------------------------------------------------------
  // The source whose records the grid lists (nullptr in lookup mode).
  TDataSource* ListSource() const { return FLookupMode ? nullptr : FListSource; }
  void SetListSource(TDataSource* Value);
  // The data set the rows come from (the lookup field's in lookup mode).
  TDataSet* ListDataSet() const;
  // "" in lookup mode.
  AnsiString KeyField() const { return FLookupMode ? AnsiString() : FKeyField; }
  void SetKeyField(const AnsiString& Value);
  const AnsiString& ListField() const { return FListField; }
  void SetListField(const AnsiString& Value);
  int ListFieldIndex() const { return FListFieldIndex; }
  void SetListFieldIndex(int Value);
  const std::vector<TField*>& KeyFields() const { return FKeyFields; }
  const std::vector<TField*>& ListFields() const { return FListFields; }
  TField* DisplayField() const { return FDisplayField; }
  // The list fields were found on an open list.
  bool ListActive() const { return FListActive; }

  // ---- The key --------------------------------------------------------------------------------------
  const Variant& KeyValue() const { return FKeyValue; }
  void SetKeyValue(const Variant& Value);
  // The text shown for the key: the special row's cell or the display field's text.
  const AnsiString& DisplayText() const { return FDisplayText; }
  TSpecRowEh* SpecRow() const { return FSpecRow.get(); }
  void SetSpecRow(TSpecRowEh* Value) { FSpecRow->Assign(Value); }
  bool SpecRowSelected() const { return FSpecRowSelected; }
  // The typed prefix of the incremental search.
  const AnsiString& SearchText() const { return FSearchText; }

  // ---- Look and size -------------------------------------------------------------------------------
  // Visible data rows, 1..100; setting it fits the height to them.
  int RowCount() const { return FRowCount; }
  void SetRowCount(int Value);
  bool ShowTitles() const { return Options().Contains(dgTitles); }
  void SetShowTitles(bool Value);
  void SetUseMultiTitle(bool Value);
  TDBLookupGridEhOptions LookupGridOptions() override { return FLookupOptions; }
  void SetLookupGridOptions(TDBLookupGridEhOptions Value) override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  // The special row is one more fixed row while it shows.
  int TitleRowCount() const override;
  // The grid row of the special row (-1 while it is hidden).
  int SpecRowIndex() const;
  // Pixel height of the special row (one data row with its line; 0 while hidden).
  int SpecRowHeight();

  // ---- Virtual operations ------------------------------------------------------------------------
  virtual bool CanModify();
  virtual bool KeyValueMatchesKeyFields(const std::vector<TField*>& Fields, const Variant& Value);
  virtual int GetBorderHeight();
  virtual int DataRowHeight();
  virtual int RowLineHeight();
  virtual void KeyValueChanged();
  virtual void UpdateScrollBar();
  // A typed character of the incremental search over the display field.
  virtual void ProcessSearchKey(char Key);
  virtual void SelectKeyValue(const Variant& Value);
  virtual void SpecRowChanged(TObject* Sender);
  virtual void UpdateColumnsLayout();
  virtual void DataLinkActiveChanged();
  virtual void UpdateListFields();
  virtual bool LocateKey();

  // The current list record's key becomes the key (when it differs).
  void SelectCurrent();
  // The special row's value becomes the key and the special row is selected.
  void SelectSpecRow();
  // The list's position: its record number and record count as the scroll bar shows them.
  int RecordIndex() const { return FRecordIndex; }
  int ListRecordCount() const { return FRecordCount; }
  // The drag scroll's interval for a mouse Distance pixels beyond the rows (at least 10 ms).
  static int DragScrollInterval(int Distance);
  // Takes the key from the data field(s) (a record change of the data source).
  void DataLinkRecordChanged();
  bool LinkFocusControl(TField* Field);

  // Kept for the drop-down box of a column or a combo box.
  TDBGridEhColumnDefValuesEh* LookupGridColumnDefValues() override { return ColumnDefValues(); }
  TDBGridColumnsEh* LookupGridColumns() override { return Columns(); }
  void SetLookupGridListSource(TDataSource* Value) override { SetListSource(Value); }

  // The user moved the key with the mouse or the keyboard (not a key set from code).
  TNotifyEvent OnKeyValueChanged;

 protected:
  TDBGridColumnsEh* CreateColumns() override;
  TDBGridEhColumnDefValuesEh* CreateColumnDefValues() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Dispatch(TMessage& Message) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void LinkActive(bool Value) override;
  void Scroll(int Distance) override;
  void RecordChanged(TField* Field) override;
  void InternalLayout() override;
  // Without stored columns the columns follow the list fields.
  void DefineFieldMap() override;
  void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) override;
  // The row of the key is the highlighted one (the list's cursor may stand elsewhere).
  bool IsCellHighlighted(int DataCol, int DataRow, TFont* AFont, TColor& Background,
                         TGridDrawState& AState) override;
  // A press on a record chooses it; on the special row, the special row.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // Dragging with the button held chooses the row under the mouse; beyond the rows the list
  // scrolls by the timer, one record a tick, the faster the farther away.
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void TimerScroll() override;
  // The columns follow the list fields: a moved column moves its list field and special cell.
  void ColumnMoved(int FromIndex, int ToIndex) override;
  // Paints the special row's cell of a grid column.
  virtual void DrawSpecRowCell(int ACol, int ARow, TRect ARect);
  // Moves the list by Distance rows as the keys do, the special row taking the place above the
  // first record.
  void MoveList(int Distance);
  // The key of the list's current record.
  Variant CurrentListKey();
  // Whether the key stands for the record in the list link's buffer row Row.
  bool RowHoldsKey(int Row);
  // The grid's own list source changed (the internal one in lookup mode, else ListSource).
  void UpdateGridListSource();
  void CheckNotLookupMode();
  void CheckNotCircular();
  // The key was set by the grid itself (a row or the special row selected): the list is not
  // searched for it again.
  bool FSettingKey = false;
  bool FUserKeyChange = false;

 private:
  std::unique_ptr<TLookupGridDataLinkEh> FDataFieldLink;
  AnsiString FDataField;
  std::vector<TField*> FDataFields;
  std::vector<TField*> FKeyDataFields;
  AnsiString FKeyDataFieldNames;
  std::unique_ptr<TDataSource> FInternalListSource;
  TDataSource* FListSource = nullptr;
  AnsiString FKeyField;
  std::vector<TField*> FKeyFields;
  AnsiString FListField;
  std::vector<TField*> FListFields;
  int FListFieldIndex = 0;
  TField* FDisplayField = nullptr;
  Variant FKeyValue;
  bool FLookupMode = false;
  bool FListActive = false;
  std::unique_ptr<TSpecRowEh> FSpecRow;
  bool FSpecRowSelected = false;
  AnsiString FSearchText;
  DWORD FSearchTickCount = 0;
  int FRecordIndex = 0;
  int FRecordCount = 0;
  int FRowCount = 7;
  AnsiString FDisplayText;
  TDBLookupGridEhOptions FLookupOptions{dlgColLinesEh};
  bool FInUpdateColumnsLayout = false;
  int FDragScroll = 0;  // -1 above the rows, 1 below, 0 none
  int FDragDistance = 0;
  bool FInListFieldsUpdate = false;
};

// ---- The drop-down grid --------------------------------------------------------------------------
// Sent to the drop-down grid to show (WParam 1) or hide (0) its size grip.
constexpr Cardinal CM_SETSIZEGRIPVISIBLEEH = WM_USER + 120;
// Posted by the drop-down grid to itself when a release of the mouse picks a row (WParam 1) or
// ends outside it (0): the owner closes it once the mouse's message is over, since closing lays
// the grid out again and may make its window anew.
constexpr Cardinal CM_DATAGRIDCLOSEUPEH = WM_USER + 121;

using TListChangeEventEh = std::function<void(TObject* Sender)>;

class TPopupDataGridEh : public TDBLookupGridEh {
 public:
  explicit TPopupDataGridEh(TComponent* AOwner);
  ~TPopupDataGridEh() override;
  TSizeGripEh* SizeGrip() const { return FSizeGrip; }
  void SetSizeGripVisible(bool Value);
  // Set when the user resized the drop-down with its grip (the owner keeps the size).
  bool UserResized() const { return FUserResized; }
  void SetUserResized(bool Value) { FUserResized = Value; }
  bool CanFocus() const override { return false; }

  // A row was picked (Accept) or the press ended outside the window (not Accept).
  TCloseUpEventEh OnCloseUp;
  // The user moved the key with the mouse.
  TListChangeEventEh OnListChange;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyValueChanged() override;
  void PaintWindow(HDC DC) override;
  // The grid row under a client point that holds a record or the special row; -1 for none.
  int PickableRowAt(int X, int Y);

 private:
  TSizeGripEh* FSizeGrip;
  bool FUserResized = false;
  TPoint FMousePos{-1, -1};
};
