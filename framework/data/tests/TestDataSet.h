// A small in-memory data set for tests: it implements the model's virtual operations over a
// vector of records and nothing else. Header-only so that other folders' tests can use it.
//
//   auto* ds = new TTestDataSet(owner);
//   ds->AddField("ID", ftInteger).AddField("NAME", ftString, 20);
//   ds->AddRecord({1, "Ann"});
//   ds->Open();
//
// Records keep, per field definition, a flag byte (1: has a value) and the field's native form.
// A record buffer is: the record, the calculated area, a 4-byte record id (the bookmark, unique
// for the data set's lifetime), the bookmark flag byte. Filtering follows Filtered and
// OnFilterRecord; calculated and lookup fields work.
#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "framework/data/DB.h"

// An in-memory data set for tests: it keeps rows as byte vectors in FRecords and answers the
// data-set model's virtual calls from them. Each row holds one slot per field definition at the
// offsets Layout computes: a flag byte, then the field's native bytes. GetRecord copies a row into
// a ring buffer through LoadRecord, which also computes calculated fields and stamps the row's id
// as a 4-byte bookmark, so bookmarks stay valid while rows shift. FCurrent is the cursor the
// Internal* methods move and Post, Delete, RecNo and bookmarks read. Filtering evaluates each row
// in a scratch buffer, so counts and record numbers walk every row.
class TTestDataSet : public TDataSet {
 public:
  explicit TTestDataSet(TComponent* AOwner = nullptr) : TDataSet(AOwner) {}
  // Close runs here, while this class's overrides still exist, so InternalClose can unbind and
  // drop the fields before the base destructor runs.
  ~TTestDataSet() override {
    Destroying();
    Close();
  }

  // Adds a field definition (while closed).
  TTestDataSet& AddField(const AnsiString& name, TFieldType type, int size = 0, bool required = false) {
    // Definitions change the row layout, so they can only be added before opening.
    CheckInactive();
    FieldDefs()->Add(name, type, size, required);
    return *this;
  }
  // Stores a record at the end, values in definition order (Null or missing: no value). An
  // open data set shows it after Refresh or First.
  void AddRecord(std::initializer_list<Variant> values) {
    // Lays out the slots for the current definitions first, so a record added before Open already
    // has the right size.
    Layout();
    Record record{FNextId++, std::vector<Byte>(static_cast<std::size_t>(FDataSize), 0)};
    // Values past the last definition are dropped; fields with no value given keep a zero flag and
    // read as null.
    int i = 0;
    for (const Variant& value : values) {
      if (i >= FieldDefs()->Count()) break;
      Encode(i++, value, record.Data.data());
    }
    FRecords.push_back(std::move(record));
  }
  int StoredCount() const { return static_cast<int>(FRecords.size()); }
  // GetCanModify answers false while set.
  bool ReadOnlyData = false;
  // The next FailPosts calls of InternalPost raise "Post failed" (an EDatabaseError).
  int FailPosts = 0;
  // While set, every record read raises "Read failed" (a disk or share that stopped answering).
  bool FailReads = false;

 protected:
  // The trailing () zero-fills the buffer, so a new buffer reads as all fields null with a zero
  // bookmark.
  TRecordBuffer AllocRecordBuffer() override { return new Byte[static_cast<std::size_t>(BufferSize())](); }
  void FreeRecordBuffer(TRecordBuffer& buffer) override {
    delete[] buffer;
    buffer = nullptr;
  }
  void InternalInitRecord(TRecordBuffer buffer) override { std::memset(buffer, 0, BufferSize()); }
  int GetRecordSize() const override { return FDataSize; }

  // For gmNext and gmPrior the loop keeps stepping past rows the filter rejects, so a rejected row
  // is never returned. gmCurrent does not step, and a rejected current row gives grError. Stepping
  // off either end parks FCurrent just outside the rows: with 3 rows and FCurrent = 2, gmNext sets
  // FCurrent to 3 and returns grEOF.
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode getMode, bool doCheck) override {
    if (FailReads) throw EDatabaseError("Read failed");
    int count = static_cast<int>(FRecords.size());
    for (;;) {
      TGetResult result = grOK;
      switch (getMode) {
        case gmCurrent:
          if (FCurrent < 0 || FCurrent >= count) result = grError;
          break;
        case gmNext:
          if (FCurrent < count - 1) {
            ++FCurrent;
          } else {
            FCurrent = count;
            result = grEOF;
          }
          break;
        case gmPrior:
          if (FCurrent > 0) {
            --FCurrent;
          } else {
            FCurrent = -1;
            result = grBOF;
          }
          break;
      }
      if (result == grOK) {
        LoadRecord(FCurrent, buffer);
        if (!FilterRecord(buffer)) {
          if (getMode != gmCurrent) continue;
          result = grError;
        }
      }
      if (result == grError && doCheck) DatabaseError("No Records", this);
      return result;
    }
  }

  void GetBookmarkData(TRecordBuffer buffer, void* data) override {
    std::memcpy(data, buffer + BookmarkOffset(), 4);
  }
  void SetBookmarkData(TRecordBuffer buffer, const void* data) override {
    std::memcpy(buffer + BookmarkOffset(), data, 4);
  }
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override {
    return static_cast<TBookmarkFlag>(buffer[BookmarkOffset() + 4]);
  }
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) override {
    buffer[BookmarkOffset() + 4] = static_cast<Byte>(value);
  }

  // -1 and the row count are positions before the first and after the last row, so the model's
  // next gmNext or gmPrior lands on row 0 or on the last row.
  void InternalFirst() override { FCurrent = -1; }
  void InternalLast() override { FCurrent = static_cast<int>(FRecords.size()); }
  // The bookmark is a record id, not a position, so this finds the row by a linear search over all
  // rows.
  void InternalGotoBookmark(const void* bookmark) override {
    int index = IndexOfId(ReadId(bookmark));
    if (index < 0) DatabaseError(dbtext::SRecordNotFound, this);
    FCurrent = index;
  }
  void InternalSetToRecord(TRecordBuffer buffer) override { InternalGotoBookmark(buffer + BookmarkOffset()); }

  // A failing post raises before anything is stored, so the data set stays in its edit state with
  // the typed values.
  void InternalPost() override {
    if (FailPosts > 0) {
      --FailPosts;
      DatabaseError("Post failed", this);
    }
    TRecordBuffer active = ActiveBuffer();
    std::vector<Byte> data(active, active + FDataSize);
    if (State() == dsInsert) {
      int count = static_cast<int>(FRecords.size());
      // A record started by Append has the bfEOF flag and goes to the end; otherwise it takes the
      // index of the row that was current, pushing that row down by one. The clamp covers a cursor
      // parked at -1 or after the last row.
      int at = GetBookmarkFlag(active) == bfEOF ? count : std::clamp(FCurrent, 0, count);
      FRecords.insert(FRecords.begin() + at, Record{FNextId++, std::move(data)});
      FCurrent = at;
    } else if (FCurrent >= 0 && FCurrent < static_cast<int>(FRecords.size())) {
      FRecords[FCurrent].Data = std::move(data);
    }
    FHasOld = false;
  }
  void InternalDelete() override {
    // After erasing, a cursor past the end moves to the new last row: deleting row 2 of 3 leaves
    // FCurrent = 1, and deleting the only row leaves -1.
    if (FCurrent < 0 || FCurrent >= static_cast<int>(FRecords.size())) return;
    FRecords.erase(FRecords.begin() + FCurrent);
    if (FCurrent >= static_cast<int>(FRecords.size())) FCurrent = static_cast<int>(FRecords.size()) - 1;
  }
  void InternalEdit() override {
    // A copy of the whole buffer before any change, so fields read in dsOldValue state show the
    // values from before Edit.
    FOld.assign(ActiveBuffer(), ActiveBuffer() + BufferSize());
    FHasOld = true;
  }
  void InternalInsert() override { FHasOld = false; }
  void InternalCancel() override { FHasOld = false; }

  void InternalOpen() override {
    // Without definitions there is no layout to read records from.
    if (FieldDefs()->Count() == 0) DatabaseError("Can't open: has no data fields", this);
    Layout();
    if (DefaultFields()) CreateFields();
    BindFields(true);
    // Matches the 4-byte id that LoadRecord writes after the calculated area.
    SetBookmarkSize(4);
    FCurrent = -1;
    FOpen = true;
  }
  void InternalClose() override {
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    FOpen = false;
    FHasOld = false;
  }
  void InternalInitFieldDefs() override {}
  void InternalHandleException() override { HandleCurrentException(); }
  bool IsCursorOpen() const override { return FOpen; }

  // A zero flag byte means no value, and false tells the field it is null. With a null buffer the
  // call only answers whether a value exists. A value shorter than the field's data size is
  // zero-padded.
  bool GetFieldData(TField* field, void* buffer) override {
    TRecordBuffer record = ActiveRecordBuffer();
    if (!record) return false;
    if (field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup)
      return GetCalcFieldData(field, record, buffer);
    int index = field->FieldNo() - 1;
    if (index < 0 || index >= static_cast<int>(FOffsets.size())) return false;
    const Byte* slot = record + FOffsets[index];
    if (slot[0] == 0) return false;
    if (buffer) {
      int size = std::min(field->DataSize(), FSizes[index]);
      std::memcpy(buffer, slot + 1, size);
      if (field->DataSize() > size)
        std::memset(static_cast<Byte*>(buffer) + size, 0, field->DataSize() - size);
    }
    return true;
  }
  void SetFieldData(TField* field, const void* buffer) override {
    TDataSetState state = State();
    bool calculated = field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup;
    // In dsCalcFields only calculated and lookup fields may be written; read-only fields may still
    // be set while filtering or calculating.
    bool writable = state == dsEdit || state == dsInsert || state == dsSetKey || state == dsCalcFields ||
                    state == dsFilter || state == dsNewValue || state == dsInternalCalc;
    if (!writable || (state == dsCalcFields && !calculated)) DatabaseError(dbtext::SNotEditing, this);
    if (field->ReadOnly() && state != dsFilter && state != dsCalcFields)
      DatabaseErrorFmt(dbtext::SFieldReadOnly, {field->DisplayName()}, this);
    field->Validate(buffer);
    TRecordBuffer record = ActiveRecordBuffer();
    if (!record) DatabaseError(dbtext::SNotEditing, this);
    if (calculated) {
      SetCalcFieldData(field, record, buffer);
    } else {
      int index = field->FieldNo() - 1;
      if (index < 0 || index >= static_cast<int>(FOffsets.size()))
        DatabaseErrorFmt(dbtext::SFieldNotFound, {field->FieldName()}, this);
      Byte* slot = record + FOffsets[index];
      // The slot is zeroed before copying, so a shorter string leaves none of the old one's bytes
      // behind; a null buffer clears the flag and stores null.
      std::memset(slot + 1, 0, FSizes[index]);
      slot[0] = buffer ? 1 : 0;
      if (buffer) std::memcpy(slot + 1, buffer, std::min(field->DataSize(), FSizes[index]));
    }
    // Field changes made while calculating, filtering or setting new values are not announced to
    // links.
    if (state != dsCalcFields && state != dsFilter && state != dsNewValue)
      DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
  }

  int GetRecordCount() override {
    if (!FOpen) return 0;
    // With a filter, counting loads and tests every stored row, so the cost grows with the number
    // of rows.
    if (!Filtering()) return static_cast<int>(FRecords.size());
    int count = 0;
    for (int i = 0; i < static_cast<int>(FRecords.size()); ++i)
      if (Accepted(i)) ++count;
    return count;
  }
  int GetRecNo() override {
    if (!FOpen || State() == dsInsert || IsEmpty()) return 0;
    // UpdateCursorPos brings FCurrent to the active record; calculation and filter states work on
    // their own buffers and skip it.
    if (State() != dsCalcFields && State() != dsFilter) UpdateCursorPos();
    if (FCurrent < 0) return 0;
    if (!Filtering()) return FCurrent + 1;
    int number = 0;
    // With a filter the number is how many accepted rows lie at or before the cursor, so it counts
    // visible rows, not positions.
    for (int i = 0; i <= FCurrent && i < static_cast<int>(FRecords.size()); ++i)
      if (Accepted(i)) ++number;
    return number;
  }

 public:
  void SetRecNo(int value) override {
    CheckBrowseMode();
    int index = -1;
    // Finds the index of the value-th visible row; an out-of-range number or the current one
    // changes nothing and fires no events.
    for (int i = 0, number = 0; i < static_cast<int>(FRecords.size()); ++i)
      if (!Filtering() || Accepted(i))
        if (++number == value) {
          index = i;
          break;
        }
    if (index < 0 || value == RecNo()) return;
    DoBeforeScroll();
    FCurrent = index;
    // Re-reads the ring centred on the new row between the scroll events.
    Resync({rmCenter});
    DoAfterScroll();
  }
  // Record numbers equal positions only when no filter hides rows.
  bool IsSequenced() const override { return !Filtering(); }
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) override {
    if (a.empty() || b.empty()) return TDataSet::CompareBookmarks(a, b);
    int ia = IndexOfId(ReadId(a.data())), ib = IndexOfId(ReadId(b.data()));
    // When a bookmark's row is gone, ids are compared instead; ids grow with each stored record,
    // so this orders by creation.
    if (ia < 0 || ib < 0)
      return ReadId(a.data()) < ReadId(b.data()) ? -1 : ReadId(a.data()) > ReadId(b.data()) ? 1 : 0;
    return ia < ib ? -1 : ia > ib ? 1 : 0;
  }
  bool BookmarkValid(const TBookmark& bookmark) override {
    return bookmark.size() >= 4 && IndexOfId(ReadId(bookmark.data())) >= 0;
  }

 protected:
  bool GetCanModify() const override { return !ReadOnlyData; }

 private:
  struct Record {
    std::int32_t Id;
    std::vector<Byte> Data;
  };

  static int NativeSize(TFieldType type, int size) {
    switch (type) {
      case ftString:
      case ftFixedChar:
      case ftWideString:
      case ftFixedWideChar:
        // One byte more than the declared length; Encode copies at most size bytes, so the last
        // byte stays zero.
        return size + 1;
      case ftSmallint:
      case ftWord:
      case ftBoolean:
        return 2;
      case ftInteger:
      case ftAutoInc:
      case ftDate:
      case ftTime:
        return 4;
      case ftLargeint:
      case ftFloat:
      case ftCurrency:
      case ftDateTime:
      case ftBCD:
        return 8;
      case ftBytes:
        return size;
      // Types not listed get no data bytes, only the flag byte.
      default:
        return 0;
    }
  }

  void Layout() {
    FOffsets.clear();
    FSizes.clear();
    int offset = 0;
    for (int i = 0; i < FieldDefs()->Count(); ++i) {
      TFieldDef* def = FieldDefs()->Items(i);
      // A string definition with size 0 is given 20 characters.
      int size =
          NativeSize(def->DataType(), def->DataType() == ftString && def->Size() == 0 ? 20 : def->Size());
      FOffsets.push_back(offset);
      FSizes.push_back(size);
      // Each slot is its flag byte plus its native size. For ID integer and NAME string of 20: ID
      // at offset 0 with 4 bytes, NAME at offset 5 with 21 bytes, FDataSize 27.
      offset += size + 1;
    }
    // Stored rows of another size are resized to the new size, with zero bytes appended at the
    // end.
    if (offset != FDataSize && !FRecords.empty())
      for (Record& record : FRecords) record.Data.resize(static_cast<std::size_t>(offset), 0);
    FDataSize = offset;
  }

  void Encode(int index, const Variant& value, Byte* record) const {
    // Null and empty variants leave the slot as it is, which for a fresh record means no value.
    if (value.IsNull() || value.IsEmpty()) return;
    Byte* slot = record + FOffsets[index];
    Byte* data = slot + 1;
    slot[0] = 1;
    switch (FieldDefs()->Items(index)->DataType()) {
      case ftString:
      case ftFixedChar:
      case ftWideString:
      case ftFixedWideChar: {
        AnsiString text = VarToStr(value);
        std::memcpy(data, text.data(), std::min<std::size_t>(text.size(), FSizes[index] - 1));
        break;
      }
      case ftSmallint:
      case ftWord: {
        auto v = static_cast<std::int16_t>(value.ToInt());
        std::memcpy(data, &v, 2);
        break;
      }
      case ftBoolean: {
        std::int16_t v = value.ToBool() ? 1 : 0;
        std::memcpy(data, &v, 2);
        break;
      }
      case ftInteger:
      case ftAutoInc: {
        std::int32_t v = value.ToInt();
        std::memcpy(data, &v, 4);
        break;
      }
      case ftLargeint: {
        std::int64_t v = value.ToInt64();
        std::memcpy(data, &v, 8);
        break;
      }
      case ftFloat:
      case ftCurrency: {
        double v = value.ToDouble();
        std::memcpy(data, &v, 8);
        break;
      }
      case ftBCD: {
        std::int64_t v = value.ToCurrency().Raw();
        std::memcpy(data, &v, 8);
        break;
      }
      case ftDate: {
        // Dates keep only the day number of the timestamp and times only its time part; date-times
        // are stored as milliseconds in a double.
        std::int32_t v = DateTimeToTimeStamp(value.ToDate()).Date;
        std::memcpy(data, &v, 4);
        break;
      }
      case ftTime: {
        std::int32_t v = DateTimeToTimeStamp(value.ToDate()).Time;
        std::memcpy(data, &v, 4);
        break;
      }
      case ftDateTime: {
        double v = TimeStampToMSecs(DateTimeToTimeStamp(value.ToDate()));
        std::memcpy(data, &v, 8);
        break;
      }
      default:
        // A type with no native form is stored with no value.
        slot[0] = 0;
        break;
    }
  }

  // Row bytes, the calculated area, the 4-byte id and the bookmark flag byte.
  int BufferSize() const { return FDataSize + CalcFieldsSize() + 5; }
  int BookmarkOffset() const { return FDataSize + CalcFieldsSize(); }
  static std::int32_t ReadId(const void* data) {
    std::int32_t id = 0;
    // memcpy reads the id without relying on the alignment of the bookmark bytes.
    std::memcpy(&id, data, 4);
    return id;
  }
  int IndexOfId(std::int32_t id) const {
    for (int i = 0; i < static_cast<int>(FRecords.size()); ++i)
      if (FRecords[i].Id == id) return i;
    return -1;
  }
  // Filtered alone does nothing: rows are only tested when an OnFilterRecord handler is set too.
  bool Filtering() const { return Filtered() && static_cast<bool>(OnFilterRecord); }

  void LoadRecord(int index, TRecordBuffer buffer) {
    std::memcpy(buffer, FRecords[index].Data.data(), FDataSize);
    // Calculated fields are cleared and recomputed on every load, since rows store none of them.
    ClearCalcFields(buffer);
    GetCalcFields(buffer);
    std::memcpy(buffer + BookmarkOffset(), &FRecords[index].Id, 4);
    SetBookmarkFlag(buffer, bfCurrent);
  }

  bool Accepted(int index) {
    // A scratch buffer lets the filter test a row without touching the ring or the cursor.
    std::vector<Byte> buffer(static_cast<std::size_t>(BufferSize()), 0);
    LoadRecord(index, buffer.data());
    return FilterRecord(buffer.data());
  }

  // The record the current state reads and writes.
  TRecordBuffer ActiveRecordBuffer() {
    switch (State()) {
      case dsBrowse:
      case dsBlockRead:
        // An empty data set in browse state has no row, so every field reads null.
        return IsEmpty() ? nullptr : ActiveBuffer();
      case dsEdit:
      case dsInsert:
      case dsNewValue:
        return ActiveBuffer();
      case dsCalcFields:
        return CalcBuffer();
      case dsFilter:
        return FilterBuffer();
      case dsOldValue:
        // Old values exist only between Edit and Post, Cancel, Insert or Close; otherwise old
        // values read null.
        return FHasOld ? FOld.data() : nullptr;
      default:
        return nullptr;
    }
  }

  // Stored rows in record order; positions in it are what FCurrent and record numbers count.
  std::vector<Record> FRecords;
  // Ranges from -1, before the first row, to the row count, after the last.
  int FCurrent = -1;
  // Record ids start at 1 and are never reused, so a deleted row's bookmark never matches a later
  // row.
  std::int32_t FNextId = 1;
  bool FOpen = false;
  // Per field definition: the slot's offset in a row and its native size, both filled in by
  // Layout.
  std::vector<int> FOffsets;
  std::vector<int> FSizes;
  int FDataSize = 0;
  // The buffer copy InternalEdit saves; FHasOld says whether it is current.
  std::vector<Byte> FOld;
  bool FHasOld = false;
};
