// TmDbfTable: the data set over a dBase table file (storage/FORMAT.md). It reads and writes
// the file itself, shares it between running copies through byte-range locks, converts text
// between the OEM and ANSI code pages, and upgrades a file whose structure version differs
// from the one the program expects by handing the old rows to OnUserConvert.
//
// Record buffer: the record's bytes exactly as in the file (flag and columns, RecordSize()
// bytes); then the calculated area (CalcFieldsSize()); then the bookmark (4 bytes: the record's
// physical number in the file); then the bookmark flag byte and 3 spare bytes. A bookmark thus
// names the same record after a sort, a filter change or another row's deletion.
//
// Locks (shared mode only; an Exclusive table takes none): appending holds the header bytes
// 0-31 (waited for up to dbf::kHeaderWait; a block of a held add, as long as OnAppendWait says),
// writing an edited or deleted record holds that record's bytes; a refused record lock is asked
// for once more after 200 ms, then the operation fails with "Запись заблокирована другим
// пользователем." (an append that met another copy's add: dbf::AddingMessage) and nothing is
// written. Locks are released on every path. No lock is held while
// a record is in edit: the post reads the record under its lock and writes only over what the
// edit began from. The post of an edit whose record another copy deleted meanwhile fails with
// "Запись удалена другим пользователем." and writes nothing: the record stays deleted. The post of
// an edit whose record another copy changed meanwhile fails with EDBFEditConflict and writes
// nothing: the other copy's values stay until the caller decides (TakeStoredValues,
// MergeStoredValues, or a later post asked again).
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "framework/data/DB.h"
#include "storage/DbfCodec.h"
#include "storage/DbfCursor.h"
#include "storage/DbfFile.h"
#include "storage/DbfFormat.h"
#include "storage/WorkingAppends.h"

class TmDbfTable;

// A field of a record another copy changed while this table had the record in edit: its display
// texts (1251, trailing blanks dropped) as the edit began, as the file holds it now, and as the
// edit has it.
struct TChangedField {
  AnsiString FieldName;  // the field's name; the column's for a column no field shows
  AnsiString Caption;    // the field's display label (the column's name when no field shows it)
  AnsiString Began;
  AnsiString Stored;
  AnsiString Edited;
};

// The post of an edit refused because another copy changed the record after this table read it:
// nothing is written and the edit stays open. Changes() lists, in the order of the fields, every
// field whose stored value differs from the one the edit began from (empty when only bytes no
// field shows differ).
class EDBFEditConflict : public EDatabaseError {
 public:
  EDBFEditConflict(AnsiString message, std::int32_t recNo, std::vector<TChangedField> changes)
      : EDatabaseError(std::move(message)), FRecNo(recNo), FChanges(std::move(changes)) {}
  // The record's physical number in the file (from 0).
  std::int32_t RecNo() const { return FRecNo; }
  const std::vector<TChangedField>& Changes() const { return FChanges; }

 private:
  std::int32_t FRecNo;
  std::vector<TChangedField> FChanges;
};

// One column of the file as a field definition; keeps the column's type letter.
class TDFieldDef : public TFieldDef {
 public:
  explicit TDFieldDef(TCollection* collection) : TFieldDef(collection) {}
  char TypeLetter() const { return FTypeLetter; }
  void SetTypeLetter(char value) { FTypeLetter = value; }
  void Assign(TPersistent* source) override;

 private:
  char FTypeLetter = 0;
};

// Asked once per column at open: whether the column is read as a string field.
using TOnFieldAsString = std::function<void(TmDbfTable* Sender, const AnsiString& FieldName, bool& IsString)>;
// The version upgrade: copy the rows of OldDs (the former file, version oldvers) into Sender.
// Sender's new file is a working file no one else opens: the rows appended meanwhile are kept and
// written to it in blocks, its header once at the end (storage/WorkingAppends.h); an edit or a
// delete of a row posted writes those kept first.
using TOnUserConvert = std::function<void(TmDbfTable* Sender, TmDbfTable* OldDs, Byte oldvers)>;
// How far a reading of many records has come: Done of Total records, told every
// kReadProgressStep records of the walks at open and refresh, of a walk through the rows and of a
// copy of them. A window shows the progress of a reading that takes long (a register on a slow
// share).
using TOnReadProgress = std::function<void(TmDbfTable* Sender, int Done, int Total)>;
constexpr int kReadProgressStep = 1024;
// While appends are held back: told after each append (Held: the records appended since
// HoldAppends), so that a window shows the add's progress.
using TOnHeldAppend = std::function<void(TmDbfTable* Sender, int Held)>;
// While a block of held appends waits for the header another copy holds: asked every
// dbf::kHeaderRetryPause whether to wait on (true); it may raise, which stops the add.
using TOnAppendWait = std::function<bool(TmDbfTable* Sender)>;
// The held appends go to the file in blocks of at most this many records or bytes, each under one
// hold of the header lock (dbf::TDbfFile::AppendBlock): a colleague's post waits for one block
// at most, a moment also through a share.
constexpr int kHeldBlockRecords = 500;
constexpr int kHeldBlockBytes = 256 * 1024;

class TmDbfTable : public TDataSet {
 public:
  explicit TmDbfTable(TComponent* AOwner);
  ~TmDbfTable() override;

  // ---- Properties ----------------------------------------------------------------------------
  // "T" columns become date fields; only while closed.
  bool DateTimeAsDate() const { return FDateTimeAsDate; }
  void SetDateTimeAsDate(bool value);
  const AnsiString& TableName() const { return FTableName; }
  void SetTableName(const AnsiString& value);
  // The file is opened for reading only: nothing is written to it (no interrupted add finished,
  // no code page marked), so a file on a read-only medium opens so.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  // The file's text is ANSI (code page 1251): no OEM conversion.
  bool AnsiTable() const { return FAnsiTable; }
  void SetAnsiTable(bool value);
  // Names of columns read as strings whatever their letter (case ignored); assigning copies.
  TStrings* ForceStringFields() const { return FForceStringFields.get(); }
  void SetForceStringFields(TStrings* value);
  // When set and the table has persistent fields, no fields are made from the file's columns.
  bool DesignOnlyFields() const { return FDesignOnlyFields; }
  void SetDesignOnlyFields(bool value) { FDesignOnlyFields = value; }
  // Kept, read by nothing.
  bool AutoConvert() const { return FAutoConvert; }
  void SetAutoConvert(bool value) { FAutoConvert = value; }
  // The structure version the program expects; written into new files.
  Byte Vers() const { return FVers; }
  void SetVers(Byte value) { FVers = value; }
  // The version byte of the opened file.
  Byte FileVers() const { return FFileVers; }
  // The opened file's header as read: its columns (names as stored, type letters, widths) and
  // the record length the header states (Header.RecordLength(), which may differ from the
  // columns' sum: RecordSize is then the longer of the two).
  const dbf::TLayout& FileLayout() const { return FLayout; }
  // The code-page byte of the opened file's header (0x65: page 866, 0xC9: page 1251).
  Byte FileCodePage() const { return FLayout.Header.CodePage(); }
  // The live records the opened file holds after those its header counts, up to its end byte
  // (a writer that did not count them): readers that go by the end byte show them, the table
  // does not. 0 when closed.
  int UncountedRecords();
  // The records of the opened file among those its header counts that are flagged deleted (no
  // reader shows them: a reader that takes the file's rows leaves them out). 0 when closed.
  // `otherFlags`, when given, gets those flagged neither live nor deleted (another writer's byte
  // of its own: no reader shows them either).
  int DeletedRecords(int* otherFlags = nullptr);
  // The code-page byte written into new files and set at open (0: leave files as they are).
  Byte CodePage() const { return FCodePage; }
  void SetCodePage(Byte value) { FCodePage = value; }
  // Opened without sharing, taking no locks (the default); only while closed.
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool value);

  TOnFieldAsString OnFieldAsString;
  TOnUserConvert OnUserConvert;
  TOnReadProgress OnReadProgress;
  TOnHeldAppend OnHeldAppend;
  TOnAppendWait OnAppendWait;

  // ---- Whole-file operations --------------------------------------------------------------------
  // Writes a new, empty file at TableName from the persistent data fields (closed table only).
  // The file is written beside its name and takes it whole: a failure leaves no part of a table
  // under TableName, and a file there before as it was. With `anew`, which holds the file at
  // TableName alone (dbf::TRemaking), the new file is put in its place through that hold, and
  // the file is let go either way.
  void CreateTable(const AnsiString& Extra = "", dbf::TRemaking* anew = nullptr);
  // One reading of the file for an operation that walks it several times (see
  // TDbfFile::BeginOneReading): where the file is read in blocks (a share), it is read once.
  void BeginOneReading() { FFile.BeginOneReading(); }
  void EndOneReading() { FFile.EndOneReading(); }
  // Writes the records of the current order (sort and filter) into a new file `NewName`;
  // returns the number of records written (open table only).
  int SaveToTable(const AnsiString& NewName);
  // Removes the deleted records from the file (closed table only; no other table may hold it).
  void PackTable(const AnsiString& NewExtra = "", bool DropExtra = false);

  // ---- Adds that come in whole -----------------------------------------------------------------
  // From HoldAppends on, the records this table appends are written flagged deleted (shown by no
  // reader) and their numbers kept. They are written in blocks (kHeldBlockRecords), each with
  // one hold of the header lock; a block that waits for the header waits as long as OnAppendWait
  // says (kHeaderWait without it), so a colleague's post never fails the add. MakeHeldAppendsLive
  // writes the last block and then makes them all live at once through a journal beside the file
  // (storage/AddJournal.h), so that a kill part way leaves none of them or, from the next open
  // on, all; when it cannot, it raises, the records staying deleted (or dbf::EAddPending: all of
  // them come in at the next open). DropHeldAppends leaves them deleted (those not yet written
  // are not written). Both end the holding; so does Close.
  // An open for writing finishes the adds of copies killed after their journal was whole.
  void HoldAppends();
  // Writes the held appends not yet written now, as one block (they stay deleted).
  void WriteHeldAppends() { WriteHeldBlock(); }
  void MakeHeldAppendsLive();
  void DropHeldAppends();
  // After an add that did not come in (DropHeldAppends, or MakeHeldAppendsLive raised other than
  // dbf::EAddPending): gives the room of its records back (dbf::TDbfFile::GiveBack), those that
  // end the file cut off. Returns how many of them stay in the file, deleted (a colleague appended
  // after them, or the cut could not be made): a pack removes them. Raises nothing; ends the
  // holding as DropHeldAppends does.
  int GiveBackHeldAppends();
  bool HoldingAppends() const { return FHolding; }
  int HeldAppendCount() const { return int(FHeld.size()) + FPendingCount; }

  // ---- An edit another copy's post overtook -------------------------------------------------------
  // After a post refused with EDBFEditConflict, while the record is still in edit; both work on
  // the record as the refused post found it in the file, raise EDatabaseError when there is none
  // (no refused post since the edit began), and leave the record in edit for the next Post, which
  // compares the file with that record again and is refused once more where the file has changed
  // since.
  // TakeStoredValues: the edit takes the stored record whole (the other copy's values
  // throughout); the next Post writes nothing and ends the edit.
  void TakeStoredValues();
  // MergeStoredValues: the edit is based on the stored record: each column this edit changed
  // keeps the edit's value, every other column takes the stored one; the next Post writes that.
  // What the edit changed is judged on the record as it stood when its post began, before the
  // table's checks (BeforePost) ran: a value they filled in (an amount computed for an empty one)
  // is no change of the edit's, and the merged record holds the stored value, for the checks to
  // fill in again where they do.
  void MergeStoredValues();
  // RestoreEditedValues: the edit goes on as it was made: the values the checks filled in on the
  // refused post are taken back (its next post's checks fill them in anew). Nothing without a
  // post begun since the edit began.
  void RestoreEditedValues();
  // A refused post's stored record is held (for the two calls above).
  bool HasStoredRecord() const { return !FStoredRecord.empty(); }

  // ---- Order and search --------------------------------------------------------------------------
  // Sorts by `field` (nullptr: file order); only while browsing.
  void SortByField(TField* field, bool descending);
  // Sorts ascending by the field and goes to the first record matching `text` (options: 1
  // without regard to case, 2 a prefix); false when none matches or not browsing.
  bool FindByField(const AnsiString& fieldName, const AnsiString& text, Byte options);
  TDbfCursor* Cursor() const { return FCursor; }

  // ---- Values other writers left -----------------------------------------------------------------
  // Whether the column of data field `field` in the current record holds nothing or a value of
  // the field's type: false for a number column whose text reads as no number (a decimal comma,
  // words, blanks inside) or one the field cannot hold, and for a date column whose text reads
  // as no date. Such columns read as 0 or as no date; a reader that must not take them so (an
  // import of another program's file) asks first. True when there is no current record.
  bool ValueReads(TField* field);

  // ---- Data-set overrides ------------------------------------------------------------------------
  bool IsSequenced() const override { return true; }
  void SetRecNo(int value) override;
  void SetFiltered(bool value) override;
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;
  bool BookmarkValid(const TBookmark& bookmark) override;
  bool GetFieldData(TField* field, void* buffer) override;
  bool GetFieldChars(TField* field, std::string_view& text) override;
  bool GetFieldString(TField* field, AnsiString& value, bool translate) override;
  void SetFieldData(TField* field, const void* buffer) override;
  int Translate(const char* src, char* dest, bool toOem) override;

 protected:
  void DoAfterCancel() override;
  void DoAfterClose() override;
  void DoAfterDelete() override;
  void DoAfterEdit() override;
  void DoAfterInsert() override;
  void DoAfterOpen() override;
  void DoAfterPost() override;
  void DoAfterRefresh() override;
  void DoAfterScroll() override;
  void DoBeforeCancel() override;
  void DoBeforeClose() override;
  void DoBeforeDelete() override;
  void DoBeforeEdit() override;
  void DoBeforeInsert() override;
  void DoBeforeOpen() override;
  void DoBeforePost() override;
  void DoBeforeRefresh() override;
  void DoBeforeScroll() override;
  void DoOnCalcFields() override;
  void DoOnNewRecord() override;

  int GetRecordCount() override;
  int GetRecNo() override;
  void InternalEdit() override;
  void InternalInsert() override;
  void InternalCancel() override;
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& buffer) override;
  void GetBookmarkData(TRecordBuffer buffer, void* data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) override;
  void SetBookmarkData(TRecordBuffer buffer, const void* data) override;
  int GetRecordSize() const override { return FLayout.RecordSize; }
  void InternalAddRecord(TRecordBuffer buffer, bool append) override;
  void InternalDelete() override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalGotoBookmark(const void* bookmark) override;
  void InternalInitRecord(TRecordBuffer buffer) override;
  void InternalPost() override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode getMode, bool doCheck) override;
  void InternalClose() override;
  void InternalHandleException() override;
  void InternalInitFieldDefs() override;
  void InternalOpen() override;
  bool IsCursorOpen() const override { return FCursorOpen; }

 private:
  friend class TDbfCursor;
  enum TNotice { nAppended, nHeldAppended, nDeleted, nChanged, nCleared, nRebuild, nQuietRebuild };

  // The record buffer field access uses now (see the state table in the source); null: none.
  TRecordBuffer GetActiveRecBuf() const;
  void NotifyCursors(TNotice notice, std::int32_t recNo = -1);
  void AppendRecord(TRecordBuffer buffer);
  // Writes the held appends not yet written as one block (AppendBlock).
  void WriteHeldBlock();
  int BookmarkOffset() const { return FLayout.RecordSize + CalcFieldsSize(); }
  std::int32_t BookmarkOf(TRecordBuffer buffer) const;
  const dbf::TColumn* ColumnOf(const TField* field) const;
  dbf::TNative NativeOf(const TField* field) const;
  void ApplyAnsiTable();
  bool IsStringColumn(const AnsiString& name);
  void ReadLayoutInto(dbf::TLayout& layout);
  // Opens the file; a shared open that another copy's pack or conversion refuses waits for it
  // up to kBusyWait ms, then raises EDBFBusy.
  void OpenFileWaiting();
  void PrepareUpgrade();
  void RunUpgrade();
  // Drops the unfinished new file and lets the register go; with a failure, raises
  // EDBFNotConverted with its cause.
  void AbandonUpgrade(const std::exception_ptr& failure);
  // EDBFNotConverted with the failure's message, and the failure nested in it
  // (std::rethrow_if_nested); a failure that is EDBFBusy passes on as it is.
  [[noreturn]] void RaiseNotConverted(const std::exception_ptr& failure);
  // EDBFBusy: the register needs converting while another open holds it.
  [[noreturn]] void RaiseHeldForUpgrade();
  // Writes an empty file of the table's layout at `path`: beside it, taking the name whole, or
  // straight there for a working file no one else opens, or through the hold `anew` on the file
  // at `path`.
  void WriteEmptyTable(const AnsiString& path, const AnsiString& Extra, bool workingFile,
                       dbf::TRemaking* anew = nullptr);
  void ComputeCalcFields(TRecordBuffer buffer);  // for the cursors
  // EDBFEditConflict for the current record (number recNo), which the file holds as `stored`;
  // keeps `stored` for TakeStoredValues and MergeStoredValues.
  [[noreturn]] void RaiseEditConflict(std::int32_t recNo, const std::vector<Byte>& stored);
  // The display text of a field (a data field's column) as it reads in `buffer`.
  AnsiString TextIn(TField* field, TRecordBuffer buffer);
  // The edit's buffer was changed under its fields: calculated fields and controls follow.
  void ShowEditedRecord();
  void CloseAfterFailure();
  // Record n as this table has it: from the records kept for a new file while it converts
  // (FWorking), else from the file; nullptr when the file ends first (CachedRecord).
  const Byte* RecordBytes(std::uint32_t n);
  bool ReadRecordBytes(std::uint32_t n, Byte* buffer);
  // Before an operation that works on the file itself (an edit's post, a delete, a copy): the
  // records kept for the new file while it converts go to it, with the header counting them.
  void WriteKeptRecords();

  bool FDateTimeAsDate = false;
  AnsiString FTableName;
  bool FReadOnly = false;
  bool FAnsiTable = false;
  std::unique_ptr<TStringList> FForceStringFields;
  bool FDesignOnlyFields = true;
  bool FAutoConvert = false;
  Byte FVers = 0;
  Byte FFileVers = 0;
  Byte FCodePage = 0;
  bool FExclusive = true;

  static constexpr int kBusyWait = 3000;  // ms
  static constexpr int kBusyPause = 100;

  AnsiString FOldName;       // TableName + "_old" during an upgrade
  AnsiString FNewName;       // the new version's file beside the register, during an upgrade
  std::unique_ptr<TmDbfTable> FOldTable;  // the register, held alone, during an upgrade
  bool FConverting = false;  // while OnUserConvert runs
  // The rows OnUserConvert appends to the new file, kept and written in blocks (a working file no
  // one else opens: see storage/WorkingAppends.h).
  dbf::TWorkingAppends FWorking;
  bool FUpgradePending = false;
  bool FClaimLost = false;  // the conversion's claim on the register was taken over (RunUpgrade)
  int FWalkSteps = 0;  // records read by GetRecord's moves, for OnReadProgress
  TDbfCursor* FBuilding = nullptr;  // the cursor filling its list, whose buffer field reads use
  TDbfCursor* FCursor = nullptr;    // the current cursor
  std::vector<TDbfCursor*> FCursors;
  std::vector<Byte> FOldRecord;  // the record as it was before the edit
  std::vector<Byte> FStoredRecord;   // the file's record a refused post found (empty: none)
  std::vector<Byte> FEditedRecord;   // the edit as its post began, before the checks (empty: none)
  bool FStoredTaken = false;         // the edit holds FStoredRecord whole (TakeStoredValues)
  TRecordBuffer FShowing = nullptr;  // the buffer field reads use while TextIn reads it
  dbf::TDbfFile FFile;
  dbf::TLayout FLayout;
  int FRecBufSize = 0;
  bool FCursorOpen = false;
  std::vector<TField*> FMadeFields;  // fields made from the file's columns at open
  bool FHolding = false;              // appends are written deleted (HoldAppends)
  std::vector<std::uint32_t> FHeld;   // the records appended since, written
  // The written records of an add that did not come in, deleted, until GiveBackHeldAppends.
  std::vector<std::uint32_t> FUnlive;
  std::vector<Byte> FPending;         // those not yet written, one after another
  int FPendingCount = 0;
};

// Holds one reading of `table`'s file for a scope.
class TOneReading {
 public:
  explicit TOneReading(TmDbfTable* table) : FTable(table) { FTable->BeginOneReading(); }
  ~TOneReading() { FTable->EndOneReading(); }
  TOneReading(const TOneReading&) = delete;
  TOneReading& operator=(const TOneReading&) = delete;

 private:
  TmDbfTable* FTable;
};
