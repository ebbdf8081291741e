// The data-set model: TDataSet with its record-buffer protocol, field definitions and fields,
// TDataSource and TDataLink. Tables, the grid, the edit controls, reports and the XML exchange
// all meet through it.
//
// ---- States -------------------------------------------------------------------------------------
//
//                             Edit (on an empty data set: Insert)
//                  +---------------------------------------------> dsEdit ---+
//                  |                                                         | Post, Cancel
//        Open      | <-------------------------------------------------------+
//   dsInactive --> dsBrowse   (First, Next, MoveBy, Delete, Refresh stay in dsBrowse)
//        ^         | <-------------------------------------------------------+
//        |         |                                                         | Post, Cancel,
//        |         +---------------------------------------------> dsInsert -+ Delete (= Cancel)
//        |                    Insert, Append
//        +--- Close, from any state (a pending edit is dropped, not posted)
//
//   Temporary states (SetTempState ... RestoreState, restored even on an exception) only choose
//   the record buffer that field reads and writes use for a moment:
//     dsCalcFields  CalcBuffer(): the record whose calculated and lookup fields are computed
//     dsFilter      the candidate record of a filter test or of a Locate/Lookup scan
//                   (FilterBuffer() while the model scans)
//     dsOldValue    the record as it was before the edit (TField::OldValue)
//     dsNewValue    the record being edited (TField::NewValue)
//   dsSetKey, dsInternalCalc and dsBlockRead are named for data sets that use them; while a data
//   set is in dsBlockRead its links are not told of changes.
//
// ---- The buffer ring ----------------------------------------------------------------------------
//
//   Buffers(0 .. BufferCount-1) hold up to BufferCount consecutive records; the first
//   BufferedRecordCount() are filled, ActiveRecord() indexes the current one. One more (spare)
//   buffer receives each record being fetched. BufferCount is the largest BufferCount of the
//   links of the data set's data sources (at least 1).
//
//        ring:  [ r7 ][ r8 ][ r9 ][r10 ][r11 ] ... spare
//                        ^ActiveRecord = 1
//        grid link (BufferCount 5): window from FirstRecord 0, its ActiveRecord 1
//        edit link (BufferCount 1): window from FirstRecord 1, its ActiveRecord 0
//
//   Each link sees its own window of the ring (TDataLink::FirstRecord .. + its BufferCount); the
//   window follows the active record so that it stays inside, and otherwise keeps showing the
//   same records while the ring slides. Setting a link's ActiveRecord moves the data set's
//   active record for that moment (a grid paints row i that way and sets it back).
//
//   The ring knows which buffer the cursor of the underlying data sits on (or "unknown"). Putting
//   the cursor on a buffer looks at its bookmark flag: bfBOF -> InternalFirst, bfEOF ->
//   InternalLast, otherwise InternalSetToRecord. Post, Cancel, Delete, Refresh and every fetch
//   do that first; Resync does not: it reads GetRecord(gmCurrent) from wherever the cursor is.
//   Fetching next puts the cursor on the last filled buffer and reads gmNext into the spare,
//   which then joins the end of the ring (a full ring drops its first buffer). Fetching prior is
//   the mirror image.
//
// ---- What a concrete data set implements ------------------------------------------------------
//
//   AllocRecordBuffer/FreeRecordBuffer, InternalInitRecord, GetRecord, GetRecordSize,
//   GetBookmarkData/SetBookmarkData, GetBookmarkFlag/SetBookmarkFlag, InternalFirst, InternalLast,
//   InternalGotoBookmark, InternalSetToRecord, InternalPost, InternalDelete, InternalOpen,
//   InternalClose, InternalInitFieldDefs, InternalHandleException, IsCursorOpen, GetFieldData,
//   SetFieldData; optionally the rest of the virtual operations below. Its record buffers keep
//   the record in its own layout, then (at GetRecordSize()) the calculated area of
//   CalcFieldsSize() bytes (one flag byte + DataSize bytes per calculated or lookup field, at the
//   field's Offset()), then whatever it needs (bookmark and flag). Its InternalOpen builds the
//   field definitions, calls CreateFields() when DefaultFields() and BindFields(true), and sets
//   the bookmark size; its InternalClose calls BindFields(false) and, when DefaultFields(),
//   DestroyFields(). Its SetFieldData sends DataEvent(deFieldChange, field) after a change.
//   Its destructor must call Destroying() and Close(): the model cannot call the data set's own
//   virtual operations once the derived part is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/base/Actions.h"
#include "framework/data/DBCommon.h"
#include "framework/data/DBFields.h"

using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
using TDataSetErrorEvent = std::function<void(TDataSet* DataSet, EDatabaseError& E, TDataAction& Action)>;
using TFilterRecordEvent = std::function<void(TDataSet* DataSet, bool& Accept)>;
using TDataChangeEvent = std::function<void(TObject* Sender, TField* Field)>;

// ---- Field definitions --------------------------------------------------------------------------
// The structure of the underlying data as the data set reports it (InternalInitFieldDefs).
class TFieldDef : public TCollectionItem {
 public:
  explicit TFieldDef(TCollection* collection);
  const AnsiString& Name() const { return FName; }
  void SetName(const AnsiString& value) { FName = value; }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType value) { FDataType = value; }
  int Size() const { return FSize; }
  void SetSize(int value) { FSize = value; }
  int Precision() const { return FPrecision; }
  void SetPrecision(int value) { FPrecision = value; }
  bool Required() const { return FRequired; }
  void SetRequired(bool value) { FRequired = value; }
  // Number of the field in the record: set by the data set, else the definition's Index() + 1.
  int FieldNo() const { return FFieldNo > 0 ? FFieldNo : Index() + 1; }
  void SetFieldNo(int value) { FFieldNo = value; }
  AnsiString DisplayName() const override { return FName; }
  void Assign(TPersistent* source) override;
  // Creates the field of the definition's type, owned by `owner`, in `dataSet`'s field list.
  // A type without a field class: "Field '%s' is of an unknown type".
  TField* CreateField(TComponent* owner, TDataSet* dataSet) const;

 private:
  AnsiString FName;
  TFieldType FDataType = ftUnknown;
  int FSize = 0;
  int FPrecision = 0;
  bool FRequired = false;
  int FFieldNo = 0;
};

// The definitions' item class can be replaced (a table keeps its column letter in its own item
// class): SetFieldDefClass in the data set's constructor; AddFieldDef then makes items of it.
class TFieldDefs : public TCollection {
 public:
  using TFieldDefClass = std::function<TFieldDef*(TFieldDefs* defs)>;
  explicit TFieldDefs(TDataSet* dataSet);
  TDataSet* DataSet() const { return FDataSet; }
  void SetFieldDefClass(TFieldDefClass value) { FFieldDefClass = std::move(value); }
  TFieldDef* Items(int index) const { return static_cast<TFieldDef*>(TCollection::Items(index)); }
  TFieldDef* operator[](int index) const { return Items(index); }
  TFieldDef* AddFieldDef();
  using TCollection::Add;  // an item of the definitions' class
  TFieldDef* Add(const AnsiString& name, TFieldType dataType, int size = 0, bool required = false);
  int IndexOf(std::string_view name) const;      // names compared without regard to case
  TFieldDef* Find(std::string_view name) const;  // "Field '%s' not found" (data set's name)
  // Re-reads the definitions from the data set (InitFieldDefs).
  void Update();
  bool Updated() const { return FUpdated; }
  void SetUpdated(bool value) { FUpdated = value; }

 protected:
  using TCollection::Update;  // the collection's change notice, beside the re-read above

 private:
  TDataSet* FDataSet;
  TFieldDefClass FFieldDefClass;
  bool FUpdated = false;
};

// ---- The field list of a data set --------------------------------------------------------------
// Does not own its fields (persistent fields belong to their form, default fields to the data
// set); a field leaves the list when it is destroyed.
class TFields : public TObject {
 public:
  explicit TFields(TDataSet* dataSet) : FDataSet(dataSet) {}
  TDataSet* DataSet() const { return FDataSet; }
  int Count() const { return static_cast<int>(FList.size()); }
  TField* Fields(int index) const;  // "Field index out of range"
  TField* operator[](int index) const { return Fields(index); }
  int IndexOf(const TField* field) const;
  TField* FindField(std::string_view name) const;    // case ignored; nullptr when absent
  TField* FieldByName(std::string_view name) const;  // "Field '%s' not found" (data set's name)
  TField* FieldByNumber(int fieldNo) const;
  // "Duplicate field name '%s'" when a field of that name is in the list.
  void CheckFieldName(std::string_view name) const;
  // Each name of a ';' list must name a field.
  void CheckFieldNames(std::string_view names) const;
  void GetFieldNames(TStrings* list) const;
  // Deletes every field in the list.
  void Clear();
  auto begin() const { return FList.begin(); }
  auto end() const { return FList.end(); }

 private:
  friend class TField;
  friend class TDataSet;
  void Add(TField* field);
  void Remove(TField* field);
  void SetFieldIndex(TField* field, int value);
  void Changed();
  TDataSet* FDataSet;
  std::vector<TField*> FList;
};

// ---- TDataSet -----------------------------------------------------------------------------------
class TDataSet : public TComponent {
 public:
  explicit TDataSet(TComponent* AOwner);
  // Derived data sets close themselves in their own destructors (see the header comment).
  ~TDataSet() override;

  // ---- Opening and state ----------------------------------------------------------------------
  bool Active() const { return FState != dsInactive; }
  // Open: BeforeOpen; OpenCursor (InternalOpen: definitions, fields, binding); the ring is filled
  // from the first record; state dsBrowse; AfterOpen; AfterScroll unless empty.
  // Close: BeforeClose; state dsInactive (a pending edit is dropped); the ring is released;
  // CloseCursor (InternalClose); AfterClose.
  // While the component is loading the value is kept and applied by Loaded().
  void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return FState; }
  bool Modified() const { return FModified; }
  // "Cannot perform this operation on a closed dataset" / "... on an open dataset".
  void CheckActive() const;
  void CheckInactive() const;

  // ---- Navigation -----------------------------------------------------------------------------
  // First/Last: browse-mode check, BeforeScroll, the ring refilled from the first (last) record,
  // data-set-changed to the links, AfterScroll.
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Browse-mode check; BeforeScroll; the active record moves inside the ring, fetching beyond it;
  // at the end Eof (Bof) is set and the move stops; the links get "scrolled" when the ring only
  // slid and "changed" otherwise; AfterScroll. Returns the distance actually moved. Nothing
  // happens (no events) when moving forward at Eof or backward at Bof.
  int MoveBy(int distance);
  bool Bof() const { return FBOF; }
  bool Eof() const { return FEOF; }
  bool IsEmpty() const { return FActiveRecord >= FRecordCount; }
  int RecordCount() const { return const_cast<TDataSet*>(this)->GetRecordCount(); }
  int RecNo() const { return const_cast<TDataSet*>(this)->GetRecNo(); }
  // The model's own does nothing; data sets that number their records override it.
  virtual void SetRecNo(int /*value*/) {}
  // Whether RecNo and RecordCount describe the records' order (record-number scrolling).
  virtual bool IsSequenced() const { return false; }
  int RecordSize() const { return GetRecordSize(); }
  bool CanModify() const { return GetCanModify(); }
  // Re-reads the ring around the record the cursor of the data sits on: a data set calls it
  // right after moving its cursor (or after UpdateCursorPos). rmExact: the record must still be there
  // ("Record not found"); otherwise a vanished record gives way to the next, else the prior one,
  // else the ring is emptied. rmCenter puts the record in the middle of the ring; otherwise it
  // keeps its row. Then the links get "data set changed".
  void Resync(TResyncMode mode);

  // ---- Bookmarks ------------------------------------------------------------------------------
  int BookmarkSize() const { return FBookmarkSize; }
  // The current record's bookmark; empty while there is none (empty data set, inserting).
  TBookmarkStr Bookmark() const;
  void SetBookmark(const TBookmarkStr& value) { GotoBookmark(value); }
  TBookmark GetBookmark() const { return Bookmark(); }
  // Browse-mode check (posts a pending edit), BeforeScroll, InternalGotoBookmark, Resync exact
  // and centred, AfterScroll. An empty bookmark does nothing.
  void GotoBookmark(const TBookmark& bookmark);
  void FreeBookmark(TBookmark& bookmark) { bookmark.clear(); }
  // <0, 0, >0 by the records' order; an empty bookmark comes first. The model's own order is
  // byte-wise, which only tells equal from different: data sets override it with their order.
  virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b);
  // Whether the bookmark still names a record; the model asks the data set to go there (the
  // cursor position is then "unknown", so nothing visible moves).
  virtual bool BookmarkValid(const TBookmark& bookmark);

  // ---- Editing --------------------------------------------------------------------------------
  // Each operation follows the order of events that the data-set protocol sets out:
  // Edit: on an empty data set Insert; else browse-mode check, can-modify check, BeforeEdit,
  //   InternalEdit (OnEditError), calculated fields, dsEdit, record-changed, AfterEdit.
  // Insert: browse-mode check, can-modify check, BeforeInsert, BeforeScroll, a new buffer at the
  //   active row carrying the current record's bookmark (flag bfBOF on an empty data set),
  //   InternalInsert, dsInsert, OnNewRecord (an exception there cancels the insert and goes on),
  //   data-set-changed, AfterInsert, AfterScroll.
  // Append: as Insert, the new buffer flagged bfEOF at the end of the ring under the last
  //   records; Eof is true.
  // Post: update-record to the links, BeforePost, required fields, InternalPost (OnPostError),
  //   dsBrowse, Resync, AfterPost; in browse state "Dataset not in edit or insert mode".
  // Cancel: BeforeCancel, InternalCancel, dsBrowse, Resync, AfterCancel.
  // Delete: while inserting it is Cancel; empty: "Cannot perform this operation on an empty
  //   dataset"; can-modify check, browse-mode check, BeforeDelete, BeforeScroll, InternalDelete
  //   (OnDeleteError), dsBrowse, Resync, AfterDelete, AfterScroll.
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  // In edit or insert state: update-record, then Post when modified, else Cancel.
  void CheckBrowseMode();
  // Tells the links to write their pending values (deUpdateRecord); "not in edit" otherwise.
  void UpdateRecord();
  // Browse-mode check, BeforeRefresh, InternalRefresh at the active record, Resync, AfterRefresh.
  void Refresh();

  // ---- Filtering ------------------------------------------------------------------------------
  // The model keeps the filter text and flag; a data set that filters reads them (and
  // OnFilterRecord) when it fetches.
  const AnsiString& Filter() const { return FFilterText; }
  // The model's own only stores the text (the model evaluates no filter expressions).
  virtual void SetFilter(const AnsiString& value) { FFilterText = value; }
  bool Filtered() const { return FFiltered; }
  // The model's own: browse-mode check, store the flag, refill the ring from the first record
  // when open. Data sets override it fully.
  virtual void SetFiltered(bool value);

  // ---- Controls -------------------------------------------------------------------------------
  // A counter (never below zero). While it is above zero the links are not told of changes; when
  // it returns to zero they get one "data set changed" (or "layout changed" when the layout
  // changed meanwhile) and a state change when the state differs from when they were disabled.
  // The data set's own events still fire. The links also get deDisabledStateChange when the
  // counter leaves and reaches zero.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount != 0; }
  int DisableCount() const { return FDisableCount; }
  // Tells the data set's own bookkeeping, then its data sources and their links.
  virtual void DataEvent(TDataEvent event, std::intptr_t info);

  // ---- Fields ---------------------------------------------------------------------------------
  TFieldDefs* FieldDefs() const { return FFieldDefs.get(); }
  TFields* Fields() const { return FFields.get(); }
  TField* Fields(int index) const { return FFields->Fields(index); }
  int FieldCount() const { return FFields->Count(); }
  TField* FindField(std::string_view name) const { return FFields->FindField(name); }
  // "<name>: Field '%s' not found".
  TField* FieldByName(std::string_view name) const { return FFields->FieldByName(name); }
  // The fields of a ';'-separated list of names, in that order (each must exist).
  void GetFieldList(std::vector<TField*>& list, std::string_view fieldNames) const;
  void GetFieldList(TList* list, std::string_view fieldNames) const;
  void GetFieldNames(TStrings* list) const { FFields->GetFieldNames(list); }
  // One name: the field's value; several: a variant array of their values in that order.
  Variant FieldValues(std::string_view fieldNames) const;
  // Several names take a variant array with one element per field.
  void SetFieldValues(std::string_view fieldNames, const Variant& value);
  // True when the fields were made from the definitions at open (no persistent fields).
  bool DefaultFields() const { return FDefaultFields; }
  // Reads the field definitions (opening the cursor for information when closed).
  void InitFieldDefs();
  // Recomputes lookup and calculated fields automatically after a field change (default true).
  bool AutoCalcFields() const { return FAutoCalcFields; }
  void SetAutoCalcFields(bool value) { FAutoCalcFields = value; }
  int CalcFieldsSize() const { return FCalcFieldsSize; }
  // While set, records fetched into the buffers leave their calculated and lookup fields empty:
  // for a pass over many records that reads data fields only (the footer totals). Clearing it
  // fills nothing already fetched; the pass ends with a move (First, GotoBookmark, Resync) that
  // fetches the records shown again.
  bool CalcFieldsSkipped() const { return FCalcFieldsSkipped; }
  void SetCalcFieldsSkipped(bool value) { FCalcFieldsSkipped = value; }

  // Finds the first record whose key fields (';' list) equal the values (one value, or an array
  // for several fields); with loCaseInsensitive/loPartialKey strings compare without regard to
  // case / as a prefix. Found: BeforeScroll, the record becomes current (centred), AfterScroll.
  // Not found: nothing moves. The model scans the records in dsFilter state.
  virtual bool Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options);
  // The result fields' values of the record Locate would find, without moving; Null when none.
  virtual Variant Lookup(std::string_view keyFields, const Variant& keyValues, std::string_view resultFields);

  // ---- Record buffers (for fields and data links) -------------------------------------------
  // Reads a field of the record the current state selects into `buffer` in the native form
  // (nullptr: only the null test); false when there is no value.
  virtual bool GetFieldData(TField* field, void* buffer) = 0;
  // Writes a field (nullptr clears it) and sends deFieldChange after a change.
  virtual void SetFieldData(TField* field, const void* buffer) = 0;
  // The characters a data field's value is kept as, for data sets whose records hold values as
  // text, so that a field can make its text without the native form: for a string field, the
  // text GetFieldData would give (up to its first zero byte, before Translate); for a number
  // field, the text its value is read from, without the blanks at both ends (the field takes
  // the short cut only for plain decimal text, which reads as the number it spells); for a date
  // field, the text its date is read from (the field takes eight digits yyyymmdd). `text`
  // points into the record and holds until the record changes. False when the data set keeps
  // no such text for the field or there is no record: the field then reads through
  // GetFieldData. The model keeps none.
  virtual bool GetFieldChars(TField* field, std::string_view& text);
  // A string field's text made straight from the characters GetFieldChars gives, passed through
  // Translate (from the data set's code page) when `translate`: at most the field's Size
  // characters. False when the data set makes no such text (the model makes none): the field
  // then reads through GetFieldData and Translate.
  virtual bool GetFieldString(TField* field, AnsiString& value, bool translate);
  // Converts text between the program's code page and the data set's (toOem: towards the data
  // set). The model's own copies; returns the length of the text.
  virtual int Translate(const char* src, char* dest, bool toOem);
  TDataSetState SetTempState(TDataSetState value);
  void RestoreState(TDataSetState value);
  TRecordBuffer ActiveBuffer() const { return FBuffers.empty() ? nullptr : FBuffers[FActiveRecord]; }
  TRecordBuffer CalcBuffer() const { return FCalcBuffer; }
  // The candidate record while the model scans in dsFilter state (Locate, Lookup); null otherwise.
  TRecordBuffer FilterBuffer() const { return FFilterBuffer; }
  // The master data source of a detail data set (none in the model).
  virtual TDataSource* GetDataSource() const { return nullptr; }
  // The field class of a type (empty when the model has none).
  virtual TFieldClass GetFieldClass(TFieldType fieldType) const;

  // ---- Events ---------------------------------------------------------------------------------
  // Plain members: code may read one, install its own and call the saved one.
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
  TDataSetNotifyEvent OnCalcFields, OnNewRecord;
  TFilterRecordEvent OnFilterRecord;
  TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;

 protected:
  // ---- Virtual operations of a concrete data set ---------------------------------------------
  virtual TRecordBuffer AllocRecordBuffer() = 0;
  virtual void FreeRecordBuffer(TRecordBuffer& buffer) = 0;
  virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
  // Reads the current/next/prior record into the buffer (computing its calculated fields and
  // setting its bookmark and flag bfCurrent). doCheck: raise on grError.
  virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode getMode, bool doCheck) = 0;
  virtual int GetRecordSize() const { return 0; }
  virtual void GetBookmarkData(TRecordBuffer buffer, void* data) = 0;
  virtual void SetBookmarkData(TRecordBuffer buffer, const void* data) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) = 0;
  virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalGotoBookmark(const void* bookmark) = 0;
  virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;
  // Adds the buffer's record (append: at the end). The model itself never calls it.
  virtual void InternalAddRecord(TRecordBuffer buffer, bool append);
  virtual void InternalPost() = 0;
  virtual void InternalDelete() = 0;
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  virtual void InternalCancel() {}
  virtual void InternalRefresh() {}
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual void InternalInitFieldDefs() = 0;
  // Called when opening a data set from Loaded() fails at design time.
  virtual void InternalHandleException() = 0;
  virtual bool IsCursorOpen() const = 0;
  // May sync the cursor (UpdateCursorPos) before answering.
  virtual int GetRecordCount() { return -1; }
  virtual int GetRecNo() { return -1; }
  virtual bool GetCanModify() const { return true; }
  // InfoQuery: only the definitions (InternalInitFieldDefs); otherwise InternalOpen.
  virtual void OpenCursor(bool infoQuery);
  virtual void CloseCursor() { InternalClose(); }
  // InternalInitRecord, ClearCalcFields, flag bfInserted.
  virtual void InitRecord(TRecordBuffer buffer);
  // Zeroes the calculated area (CalcFieldsSize bytes at GetRecordSize()).
  virtual void ClearCalcFields(TRecordBuffer buffer);
  // Computes the lookup fields, then OnCalcFields, for the buffer (when there are calculated or
  // lookup fields and CalcFieldsSkipped is not set), in dsCalcFields state with CalcBuffer() = buffer.
  virtual void GetCalcFields(TRecordBuffer buffer);
  void Loaded() override;

  // Dispatchers of the events; data sets override them to add to or to skip an event.
  virtual void DoBeforeOpen() { Fire(BeforeOpen); }
  virtual void DoAfterOpen() { Fire(AfterOpen); }
  virtual void DoBeforeClose() { Fire(BeforeClose); }
  virtual void DoAfterClose() { Fire(AfterClose); }
  virtual void DoBeforeInsert() { Fire(BeforeInsert); }
  virtual void DoAfterInsert() { Fire(AfterInsert); }
  virtual void DoBeforeEdit() { Fire(BeforeEdit); }
  virtual void DoAfterEdit() { Fire(AfterEdit); }
  virtual void DoBeforePost() { Fire(BeforePost); }
  virtual void DoAfterPost() { Fire(AfterPost); }
  virtual void DoBeforeCancel() { Fire(BeforeCancel); }
  virtual void DoAfterCancel() { Fire(AfterCancel); }
  virtual void DoBeforeDelete() { Fire(BeforeDelete); }
  virtual void DoAfterDelete() { Fire(AfterDelete); }
  virtual void DoBeforeScroll() { Fire(BeforeScroll); }
  virtual void DoAfterScroll() { Fire(AfterScroll); }
  virtual void DoBeforeRefresh() { Fire(BeforeRefresh); }
  virtual void DoAfterRefresh() { Fire(AfterRefresh); }
  virtual void DoOnCalcFields() { Fire(OnCalcFields); }
  virtual void DoOnNewRecord() { Fire(OnNewRecord); }

  // ---- Services for concrete data sets --------------------------------------------------------
  void SetState(TDataSetState value);
  void SetModified(bool value) { FModified = value; }
  void SetBookmarkSize(int value) { FBookmarkSize = value; }
  // Creates a field for every definition that has no field of its name (ftUnknown skipped).
  void CreateFields();
  // Binding: data fields get their FieldNo from the definitions ("Field '%s' not found" when a
  // data field has none; a field whose type does not fit the definition's: "Type mismatch ...");
  // calculated and lookup fields get their Offset in the calculated area, which sets
  // CalcFieldsSize; lookup fields check their settings and open their lookup data set.
  void BindFields(bool binding);
  // Deletes every field of the list.
  void DestroyFields();
  // The ring.
  TRecordBuffer Buffers(int index) const { return FBuffers[index]; }
  int BufferCount() const { return FBufferCount; }
  int BufferedRecordCount() const { return FRecordCount; }
  int ActiveRecord() const { return FActiveRecord; }
  // Puts the cursor on the active buffer (see the header comment) / marks its position unknown.
  // A data set that moved its cursor behind the ring's back calls CursorPosChanged first.
  void UpdateCursorPos();
  void CursorPosChanged() { FCurrentRecord = -1; }
  // For data sets overriding SetFiltered: stores the flag only.
  void StoreFiltered(bool value) { FFiltered = value; }
  // The filter test of a candidate record: true unless Filtered is set and OnFilterRecord rejects
  // the record, which it reads in dsFilter state with FilterBuffer() = buffer.
  bool FilterRecord(TRecordBuffer buffer);
  // Empties the ring (Bof and Eof true).
  void ClearBuffers();
  // Takes `buffer` out of the rows the ring holds (nothing when it is not among them).
  void DropFromRing(TRecordBuffer buffer);
  // The calculated area of a record buffer: a field's flag byte and data (see the header comment).
  bool GetCalcFieldData(TField* field, TRecordBuffer recordBuffer, void* buffer) const;
  void SetCalcFieldData(TField* field, TRecordBuffer recordBuffer, const void* buffer) const;
  // The calculation of one buffer: lookup values, then DoOnCalcFields, in dsCalcFields state.
  void CalculateFields(TRecordBuffer buffer);
  // Raises "Field '%s' must have a value" for the first required data field without one.
  void CheckRequiredFields();
  void CheckCanModify() const;
  // The scan behind Locate and Lookup; with a match the cursor stays on it and the result fields'
  // values are stored in `result` (when given).
  bool LocateRecord(std::string_view keyFields, const Variant& keyValues, TLocateOptions options,
                    std::string_view resultFields, Variant* result);

 private:
  friend class TDataSource;
  friend class TDataLink;
  friend class TField;
  friend class TFields;

  static void Fire(const TDataSetNotifyEvent& handler, TDataSet* self);
  void Fire(const TDataSetNotifyEvent& handler) { Fire(handler, this); }
  void OpenInternal();
  void CloseInternal();
  void AllocateBuffers();
  void FreeBuffers();
  void UpdateBufferCount();
  void SetBufListSize(int value);
  void SetCurrentRecord(int index);
  bool GetNextRecord(int& shift);
  bool GetPriorRecord(int& shift);
  int GetNextRecords();
  int GetPriorRecords();
  void BeginInsertAppend();
  void EndInsertAppend();
  void AbandonInsert();
  void CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& errorEvent);
  void SetActiveRecordIndex(int value);
  void NotifyLinks(TDataEvent event, std::intptr_t info);
  void ShiftLinkWindows(int shift);
  void AddDataSource(TDataSource* source);
  void RemoveDataSource(TDataSource* source);
  bool RecordMatches(const std::vector<TField*>& fields, const Variant& keyValues,
                     TLocateOptions options) const;

  TDataSetState FState = dsInactive;
  bool FModified = false;
  bool FBOF = true;
  bool FEOF = true;
  bool FStreamedActive = false;
  bool FDefaultFields = false;
  bool FAutoCalcFields = true;
  bool FCalcFieldsSkipped = false;
  bool FFiltered = false;
  AnsiString FFilterText;
  int FDisableCount = 0;
  int FTempStateDepth = 0;
  TDataSetState FDisableState = dsInactive;
  TDataEvent FEnableEvent = deDataSetChange;
  int FBookmarkSize = 0;
  int FCalcFieldsSize = 0;
  // The ring: FBuffers[0 .. FBufferCount-1] plus the spare at FBuffers[FBufferCount].
  std::vector<TRecordBuffer> FBuffers;
  int FBufferCount = 0;
  int FRecordCount = 0;
  int FActiveRecord = 0;
  int FCurrentRecord = -1;
  TRecordBuffer FCalcBuffer = nullptr;
  TRecordBuffer FFilterBuffer = nullptr;
  std::unique_ptr<TFieldDefs> FFieldDefs;
  std::unique_ptr<TFields> FFields;
  std::vector<TDataSource*> FDataSources;
};

// The field of a data set that a control's property names; a name the data set lacks raises
// "<control name>: Field '%s' not found".
TField* GetFieldProperty(TDataSet* dataSet, TComponent* control, std::string_view fieldName);

// ---- TDataSource --------------------------------------------------------------------------------
// Connects data links (controls, grids) to a data set and relays its events.
class TDataSource : public TComponent {
 public:
  explicit TDataSource(TComponent* AOwner);
  ~TDataSource() override;
  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* value);
  // A disabled source shows its links an inactive data set.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  // Edit() of a link puts a browsing data set into edit state only when set (default true).
  bool AutoEdit() const { return FAutoEdit; }
  void SetAutoEdit(bool value) { FAutoEdit = value; }
  // The data set's state as the links see it (dsInactive when disabled or without a data set).
  TDataSetState State() const { return FState; }
  void Edit();
  // Whether this source feeds `dataSet` through master sources (a circular link).
  bool IsLinkedTo(TDataSet* dataSet) const;
  int DataLinkCount() const { return static_cast<int>(FDataLinks.size()); }
  TDataLink* DataLinks(int index) const { return FDataLinks[index]; }

  TDataChangeEvent OnDataChange;  // Field: the changed field, nullptr for the record
  TNotifyEvent OnStateChange;
  TNotifyEvent OnUpdateData;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void DataEvent(TDataEvent event, std::intptr_t info);
  void UpdateState();
  void AddDataLink(TDataLink* link);
  void RemoveDataLink(TDataLink* link);
  TDataSet* FDataSet = nullptr;
  bool FEnabled = true;
  bool FAutoEdit = true;
  TDataSetState FState = dsInactive;
  std::vector<TDataLink*> FDataLinks;
};

// ---- TDataLink ----------------------------------------------------------------------------------
// One client of a data source, with its own window of the data set's buffer ring.
class TDataLink : public TPersistent {
 public:
  TDataLink();
  ~TDataLink() override;
  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* value);
  // A fixed source cannot be changed.
  bool DataSourceFixed() const { return FDataSourceFixed; }
  void SetDataSourceFixed(bool value) { FDataSourceFixed = value; }
  TDataSet* DataSet() const;
  bool Active() const { return FActive; }
  bool Editing() const { return FEditing; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  // Rows of the window (the ring grows to the largest link's count).
  int BufferCount() const { return FBufferCount; }
  virtual void SetBufferCount(int value);
  // Filled rows of the window.
  int RecordCount() const { return GetRecordCount(); }
  // The current record's row in the window; writing moves the data set's active record.
  virtual int GetActiveRecord() const;
  virtual void SetActiveRecord(int value);
  int ActiveRecord() const { return GetActiveRecord(); }
  // Offset of the window in the data set's ring.
  int FirstRecord() const { return FFirstRecord; }
  bool Bof() const;
  bool Eof() const;
  // Puts the data set into edit state through the source (AutoEdit); returns Editing().
  bool Edit();
  // Runs UpdateData (what the data set's deUpdateRecord does).
  void UpdateRecord();
  virtual int MoveBy(int distance);
  // An action offered to the link's control (a data-set action: post, cancel, ...): when the
  // action works on this link's data source, it runs on it (or decides its state on it) and the
  // answer is true; otherwise false and nothing happens.
  virtual bool ExecuteAction(TBasicAction* Action);
  virtual bool UpdateAction(TBasicAction* Action);
  // True for links of controls that show data (the model only keeps it).
  bool VisualControl = false;

 protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataEvent(TDataEvent event, std::intptr_t info);
  // The model's own: RecordChanged(nullptr).
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  // The model's own: DataSetChanged.
  virtual void DataSetScrolled(int /*distance*/) { DataSetChanged(); }
  virtual void EditingChanged() {}
  // Clear `field` when this link focused the control that shows it.
  virtual void FocusControl(TField*& /*field*/) {}
  virtual int GetRecordCount() const;
  // The model's own: DataSetChanged.
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField* /*field*/) {}
  virtual void UpdateData() {}

 private:
  friend class TDataSource;
  friend class TDataSet;
  void UpdateState();
  void SetActive(bool value);
  void SetEditing(bool value);
  void UpdateRange();
  TDataSource* FDataSource = nullptr;
  int FFirstRecord = 0;
  int FBufferCount = 1;
  bool FActive = false;
  bool FEditing = false;
  bool FReadOnly = false;
  bool FUpdating = false;
  bool FDataSourceFixed = false;
};
