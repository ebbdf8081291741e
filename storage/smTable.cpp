/*
 * TmemDs keeps each record as an owned TRec in the FRecords vector, with an id drawn from FNextId,
 * and the model's record buffers are copies: GetRecord fills them from stored records, and
 * InternalPost and InternalAddRecord write them back. FCurRec is one cursor shared by navigation,
 * posting, deleting, FindIndex and Sort; Sort also borrows it to point at the record under
 * comparison, with FPivot naming the pivot. InternalOpen sets the field offsets and FRecBufSize,
 * which AllocRecordBuffer needs, so buffers come after opening. Field reads and writes pick their
 * buffer through GetActiveRecBuf by state, and FScratch overrides every state while FindIndex
 * converts text.
 */
#include "storage/smTable.h"

#include <cstring>

#include "framework/base/Format.h"
#include "framework/base/Text.h"

namespace {

// SetFieldData stores any day below this as 0, and GetFieldData reports a day of 0 as null.
constexpr std::int32_t kFirstKeptDay = 693595;  // 31.12.1899; earlier days are stored as 0

}  // namespace

TmemDs::TmemDs(TComponent* AOwner) : TDataSet(AOwner) {}

TmemDs::~TmemDs() { Close(); }

// ---- Buffers and bookmarks ----------------------------------------------------------------------
TRecordBuffer TmemDs::AllocRecordBuffer() {
  // The buffer is zeroed, so a fresh buffer reads as empty fields and a zero flag.
  auto* b = new Byte[std::size_t(FRecBufSize)];
  std::memset(b, 0, std::size_t(FRecBufSize));
  return b;
}

void TmemDs::FreeRecordBuffer(TRecordBuffer& buffer) {
  delete[] buffer;
  buffer = nullptr;
}

void TmemDs::GetBookmarkData(TRecordBuffer buffer, void* data) {
  // The 4 bytes after the data and calculated areas hold the record's id; SetBookmarkData writes
  // the same place.
  std::memcpy(data, buffer + FRecordDataSize + CalcFieldsSize(), 4);
}

void TmemDs::SetBookmarkData(TRecordBuffer buffer, const void* data) {
  std::memcpy(buffer + FRecordDataSize + CalcFieldsSize(), data, 4);
}

TBookmarkFlag TmemDs::GetBookmarkFlag(TRecordBuffer buffer) {
  // The flag byte comes right after the 4-byte bookmark.
  return TBookmarkFlag(buffer[FRecordDataSize + CalcFieldsSize() + 4]);
}

void TmemDs::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) {
  buffer[FRecordDataSize + CalcFieldsSize() + 4] = Byte(value);
}

// This is a linear scan, so every bookmark comparison and every goto costs time in proportion to
// the record count; a closed set answers -1.
int TmemDs::IndexOfId(std::uint32_t id) const {
  if (!FRecords) return -1;
  for (std::size_t i = 0; i < FRecords->size(); ++i)
    if ((*FRecords)[i]->Id == id) return int(i);
  return -1;
}

int TmemDs::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  // A bookmark shorter than 4 bytes sorts before a full one, and two short ones are equal: sizes 0
  // and 4 give 0 - 1 = -1.
  if (a.size() < 4 || b.size() < 4) return int(a.size() >= 4) - int(b.size() >= 4);
  std::uint32_t ia, ib;
  std::memcpy(&ia, a.data(), 4);
  std::memcpy(&ib, b.data(), 4);
  if (ia == ib) return 0;
  // Distinct ids are ordered by current position; when both are gone (both -1), id order decides,
  // so two distinct ids never compare equal.
  const int pa = IndexOfId(ia), pb = IndexOfId(ib);
  return pa < pb ? -1 : pa > pb ? 1 : (ia < ib ? -1 : 1);
}

bool TmemDs::BookmarkValid(const TBookmark& bookmark) {
  if (bookmark.size() < 4) return false;
  std::uint32_t id;
  std::memcpy(&id, bookmark.data(), 4);
  return IndexOfId(id) >= 0;
}

// ---- Navigation ----------------------------------------------------------------------------------
int TmemDs::GetRecordCount() { return Active() ? RecordCountInternal() : 0; }

int TmemDs::GetRecNo() {
  // A record being inserted has no number yet.
  if (!Active() || State() == dsInsert) return 0;
  if (State() != dsCalcFields && State() != dsFilter) UpdateCursorPos();
  // With the cursor before the first record (-1 after InternalFirst), the answer is still 1 when
  // records exist.
  if (FCurRec < 0 && RecordCountInternal() > 0) return 1;
  return FCurRec + 1;
}

void TmemDs::SetRecNo(int value) {
  CheckBrowseMode();
  if (!FRecords || ComponentState().Contains(csDestroying)) return;
  const int before = RecNo();
  // For 0 the cursor goes before the first record; with 3 records a value of 5 goes to Last and -2
  // goes to First.
  if (value >= 0 && value <= RecordCountInternal()) {
    FCurRec = value - 1;
    Resync({rmCenter});
  } else if (value > RecordCountInternal()) {
    Last();
  } else {
    First();
  }
  // After-scroll fires only when the record number actually changed.
  if (RecNo() != before) DoAfterScroll();
}

void TmemDs::InternalFirst() { FCurRec = -1; }

// The cursor goes one past the end, so the next gmPrior read lands on the last record.
void TmemDs::InternalLast() { FCurRec = RecordCountInternal(); }

void TmemDs::InternalGotoBookmark(const void* bookmark) {
  std::uint32_t id;
  std::memcpy(&id, bookmark, 4);
  const int i = IndexOfId(id);
  if (i < 0) Abort();  // the record is gone
  FCurRec = i;
}

void TmemDs::InternalSetToRecord(TRecordBuffer buffer) {
  InternalGotoBookmark(buffer + FRecordDataSize + CalcFieldsSize());
}

TGetResult TmemDs::GetRecord(TRecordBuffer buffer, TGetMode getMode, bool doCheck) {
  const int count = RecordCountInternal();
  TGetResult result = grOK;
  if (count < 1) {
    result = grEOF;
  } else {
    switch (getMode) {
      case gmCurrent:
        // The cursor is off every record, for example at -1 after First.
        if (FCurRec < 0 || FCurRec >= count) result = grError;
        break;
      case gmNext:
        // From -1 this reads index 0; from count - 1 it reports end of file.
        if (FCurRec < count - 1)
          ++FCurRec;
        else
          result = grEOF;
        break;
      case gmPrior:
        if (FCurRec > 0)
          --FCurRec;
        else
          result = grBOF;
        break;
    }
  }
  if (result == grOK) {
    // Only the data area is copied; the calculated area is computed afresh, and then the flag and
    // id are stamped into the trailer.
    const TRec& r = *(*FRecords)[std::size_t(FCurRec)];
    std::memcpy(buffer, r.Data.data(), std::size_t(FRecordDataSize));
    GetCalcFields(buffer);
    SetBookmarkFlag(buffer, bfCurrent);
    SetBookmarkData(buffer, &r.Id);
  } else if (result == grError && doCheck) {
    DatabaseError("Нет записей."_a);
  }
  return result;
}

// ---- Editing ---------------------------------------------------------------------------------------
void TmemDs::InternalInitRecord(TRecordBuffer buffer) { std::memset(buffer, 0, std::size_t(FRecBufSize)); }

void TmemDs::InternalAddRecord(TRecordBuffer buffer, bool append) {
  // InternalLast puts FCurRec at the count, so the clamp below places the new record at the end.
  if (append) InternalLast();
  auto rec = std::make_unique<TRec>();
  rec->Id = FNextId++;
  // The stored calculated area stays zero; only data bytes come from the buffer.
  rec->Data.assign(std::size_t(FRecordDataSize + CalcFieldsSize()), 0);
  std::memcpy(rec->Data.data(), buffer, std::size_t(FRecordDataSize));
  // The clamp keeps the slot within [0, count]: a cursor of -1 inserts at the front, and with 3
  // records a cursor of 3 appends.
  const int at = std::max(0, std::min(FCurRec, RecordCountInternal()));
  FRecords->insert(FRecords->begin() + at, std::move(rec));
  FCurRec = at;
}

void TmemDs::InternalPost() {
  if (State() == dsInsert) {
    // A record that came from Append goes after the last one, wherever the ring's reading of
    // prior records left the index.
    InternalAddRecord(ActiveBuffer(), GetBookmarkFlag(ActiveBuffer()) == bfEOF);
  } else {
    const int count = RecordCountInternal();
    if (count == 0) return;
    // RecNo resyncs the cursor from the active buffer's bookmark, and the index is clamped so the
    // write always hits a stored record.
    const int i = std::max(0, std::min(RecNo() - 1, count - 1));
    std::memcpy((*FRecords)[std::size_t(i)]->Data.data(), ActiveBuffer(), std::size_t(FRecordDataSize));
  }
}

void TmemDs::InternalDelete() {
  const int count = RecordCountInternal();
  // An out-of-range cursor deletes nothing; after erasing the last record the cursor moves to the
  // new last, or to -1 when the set is empty.
  if (FCurRec < 0 || FCurRec >= count) return;
  FRecords->erase(FRecords->begin() + FCurRec);
  if (FCurRec >= RecordCountInternal()) FCurRec = RecordCountInternal() - 1;
}

// ---- Opening and closing ------------------------------------------------------------------------
void TmemDs::InternalInitFieldDefs() {
  FieldDefs()->Clear();
  FFieldOffsets.clear();
  FRecordDataSize = 0;
  // Offsets are collected only for data fields, in field order, and FieldOffset reads them by
  // FieldNo - 1.
  for (TField* f : *Fields()) {
    if (f->FieldKind() != fkData) continue;
    FieldDefs()->Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
    FFieldOffsets.push_back(FRecordDataSize);
    FRecordDataSize += f->DataSize();
  }
}

void TmemDs::InternalOpen() {
  if (!FRecords) FRecords = std::make_unique<TRecList>();
  FCurRec = -1;
  SetBookmarkSize(4);
  InternalInitFieldDefs();
  // With no data fields the list is dropped, so IsCursorOpen is false when the error is raised.
  if (FRecordDataSize == 0) {
    FRecords.reset();
    DatabaseError(Format("%s: нельзя открыть: нет ни одного поля данных."_a, Name()));
  }
  if (DefaultFields()) CreateFields();
  BindFields(true);
  // The 6 trailing bytes hold the 4-byte bookmark and the flag byte.
  FRecBufSize = FRecordDataSize + CalcFieldsSize() + 6;
}

void TmemDs::InternalClose() {
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  // Closing discards every record, but FNextId is kept, so ids issued after a reopen never repeat
  // earlier ones.
  FRecords.reset();
  FCurRec = -1;
}

void TmemDs::InternalHandleException() { HandleCurrentException(); }

// ---- Fields --------------------------------------------------------------------------------------------
int TmemDs::FieldOffset(const TField* field) const {
  const int no = field->FieldNo();
  // A FieldNo outside the table gives -1, which makes GetFieldData answer false and SetFieldData
  // do nothing.
  return no >= 1 && no <= int(FFieldOffsets.size()) ? FFieldOffsets[std::size_t(no - 1)] : -1;
}

bool TmemDs::GetActiveRecBuf(TRecordBuffer& buffer) {
  buffer = nullptr;
  if (!FRecords) return false;
  // The scratch buffer wins over every state, so FindIndex's SetText writes into its own key
  // vector.
  if (FScratch) {
    buffer = FScratch;
    return true;
  }
  switch (State()) {
    case dsBrowse:
      if (!IsEmpty()) buffer = ActiveBuffer();
      break;
    case dsEdit:
    case dsInsert:
    case dsNewValue:
      buffer = ActiveBuffer();
      break;
    case dsCalcFields:
      buffer = CalcBuffer();
      break;
    case dsFilter:
    case dsInternalCalc:
      if (FilterBuffer()) {
        buffer = FilterBuffer();
      } else if (RecordCountInternal() > 0) {
        // With no filter buffer, reads go straight to the stored record at the clamped cursor;
        // Sort relies on this to let the compare event read the record under comparison.
        const int i = std::max(0, std::min(FCurRec, RecordCountInternal() - 1));
        buffer = (*FRecords)[std::size_t(i)]->Data.data();
      } else {
        buffer = ActiveBuffer();
      }
      break;
    case dsOldValue:
      // While sorting, old values read the pivot, so the compare event can set a record's current
      // values against it.
      if (FPivot) {
        buffer = FPivot->Data.data();
      } else if (FCurRec >= 0 && FCurRec < RecordCountInternal()) {
        // The stored record is the value before the edit.
        buffer = (*FRecords)[std::size_t(FCurRec)]->Data.data();
      }
      break;
    default:
      break;
  }
  return buffer != nullptr;
}

bool TmemDs::GetFieldData(TField* field, void* buffer) {
  TRecordBuffer rec;
  if (!GetActiveRecBuf(rec)) return false;
  if (field->FieldKind() != fkData) {
    // Stored records carry an empty calculated area; only the model's buffers hold values.
    return GetCalcFieldData(field, rec, buffer);
  }
  const int off = FieldOffset(field);
  if (off < 0) return false;
  const Byte* p = rec + off;
  // A date of day 0 is no date: the null test (no buffer) answers as the value does.
  switch (field->DataType()) {
    case ftDate: {
      std::int32_t day;
      std::memcpy(&day, p, 4);
      if (day == 0) return false;
      break;
    }
    case ftDateTime: {
      double v;
      std::memcpy(&v, p, 8);
      if (v == 0) return false;
      break;
    }
    default:
      break;
  }
  // A null target is only a null test, and this value is not null.
  if (!buffer) return true;
  std::memcpy(buffer, p, std::size_t(field->DataSize()));
  return true;
}

void TmemDs::SetFieldData(TField* field, const void* buffer) {
  const TDataSetState st = State();
  const bool allowed = st == dsEdit || st == dsInsert || st == dsSetKey || st == dsCalcFields ||
                       st == dsFilter || st == dsNewValue || st == dsInternalCalc;
  // In the calculated-fields state only calculated fields may be written.
  if (!allowed || (st == dsCalcFields && field->FieldKind() == fkData))
    DatabaseError(dbtext::SNotEditing, this);
  if (field->ReadOnly() && st != dsFilter)
    DatabaseErrorFmt(dbtext::SFieldReadOnly, {field->DisplayName()}, this);
  TRecordBuffer rec;
  if (!GetActiveRecBuf(rec)) return;
  field->Validate(buffer);
  if (field->FieldKind() != fkData) {
    SetCalcFieldData(field, rec, buffer);
  } else {
    const int off = FieldOffset(field);
    if (off < 0) return;
    Byte* p = rec + off;
    const int size = field->DataSize();
    // Clearing first keeps strings terminated and makes a null source store zeros, which reads
    // back as null for dates.
    std::memset(p, 0, std::size_t(size));
    if (buffer) {
      if (field->DataType() == ftString || field->DataType() == ftFixedChar ||
          field->DataType() == ftWideString) {
        // At most size - 1 bytes are copied: a field of DataSize 11 takes up to 10 characters and
        // its last byte stays 0.
        std::memcpy(p, buffer,
                    std::size_t(::strnlen(static_cast<const char*>(buffer), std::size_t(size - 1))));
      } else if (field->DataType() == ftDate) {
        std::int32_t day;
        std::memcpy(&day, buffer, 4);
        if (day < kFirstKeptDay) day = 0;
        std::memcpy(p, &day, 4);
      } else {
        std::memcpy(p, buffer, std::size_t(size));
      }
    }
  }
  // No change event goes out for scratch, calculated, filter or new-value writes, so searching and
  // sorting notify no one.
  if (st != dsCalcFields && st != dsFilter && st != dsNewValue && !FScratch)
    DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
}

// ---- Search ------------------------------------------------------------------------------------------
int TmemDs::FindIndex(const AnsiString& fieldName, const AnsiString& text, int options) {
  TField* field = FieldByName(fieldName);
  const int count = RecordCountInternal();
  if (count == 0) return -1;
  const int off = FieldOffset(field);
  if (off < 0) return -1;
  const TFieldType type = field->DataType();
  const bool isText = type == ftString || type == ftWideString;

  // The value the text stands for, made by the field's own text conversion into a scratch
  // record: no shown record changes and no field-change event goes out.
  std::vector<Byte> key(std::size_t(FRecBufSize), 0);
  if (!isText) {
    // On both the normal and the failing path the scratch pointer and the state are restored; on
    // failure the exception then goes on to the caller.
    const TDataSetState saved = SetTempState(dsFilter);
    FScratch = key.data();
    try {
      field->SetText(text);
    } catch (...) {
      FScratch = nullptr;
      RestoreState(saved);
      throw;
    }
    FScratch = nullptr;
    RestoreState(saved);
  }
  const Byte* k = key.data() + off;
  const unsigned flags = (options & 1) ? unsigned(NORM_IGNORECASE) : 0u;
  for (int i = 0; i < count; ++i) {
    const Byte* p = (*FRecords)[std::size_t(i)]->Data.data() + off;
    bool equal = false;
    switch (type) {
      case ftString:
      case ftWideString: {
        const char* s = reinterpret_cast<const char*>(p);
        int len = int(::strnlen(s, std::size_t(field->DataSize())));
        // As a prefix the stored text is cut to the search text's length: stored "ABCDEF" against
        // "ABC" compares "ABC"; a stored value shorter than the text is not cut and stays unequal.
        if ((options & 2) && len > int(text.size())) len = int(text.size());
        equal =
            CompareStringA(LOCALE_USER_DEFAULT, flags, s, len, text.data(), int(text.size())) == CSTR_EQUAL;
        break;
      }
      case ftSmallint:
      case ftWord:
        equal = std::memcmp(p, k, 2) == 0;
        break;
      case ftInteger:
      case ftAutoInc:
      case ftDate:
      case ftTime:
        equal = std::memcmp(p, k, 4) == 0;
        break;
      case ftFloat:
      case ftCurrency:
      case ftDateTime: {
        double a, b;
        std::memcpy(&a, p, 8);
        std::memcpy(&b, k, 8);
        equal = a == b;
        break;
      }
      default:
        // Any field type not listed ends the whole search with -1.
        return -1;
    }
    if (equal) return i + 1;
  }
  return -1;
}

bool TmemDs::Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options) {
  CheckActive();
  if (VarIsNull(keyValues) || VarIsEmpty(keyValues)) return false;
  int opts = 0;
  if (options.Contains(loCaseInsensitive)) opts |= 1;
  if (options.Contains(loPartialKey)) opts |= 2;
  const int index = FindIndex(AnsiString(keyFields), VarToStr(keyValues), opts);
  // Locate moves with SetRecNo, so after-scroll fires only if the number changes.
  if (index >= 1)
    SetRecNo(index);
  else
    Last();
  Refresh();
  return index >= 1;
}

// ---- Sort ----------------------------------------------------------------------------------------------
void TmemDs::Sort(int Param, TmemDsCompareEvent compare) {
  // The compare method and its parameter are stored even when there are too few records to sort.
  FCompare = std::move(compare);
  FCompareParam = Param;
  if (RecordCountInternal() < 2) return;
  CheckBrowseMode();
  // The cursor is borrowed by the compare loop; restoring it keeps the same record number, not the
  // same record.
  const int saved = FCurRec;
  const TDataSetState state = SetTempState(dsFilter);
  try {
    // In the filter state field reads come from the stored record at FCurRec, which compareAt
    // moves.
    QuickSort(0, RecordCountInternal() - 1);
  } catch (...) {
    FCurRec = saved;
    FPivot = nullptr;
    RestoreState(state);
    Resync({});
    throw;
  }
  FCurRec = saved;
  FPivot = nullptr;
  RestoreState(state);
  Resync({});
}

void TmemDs::QuickSort(int L, int R) {
  // Each comparison moves the cursor to the record being tested; with no compare method every
  // result is 0.
  auto compareAt = [this](int index) {
    FCurRec = index;
    int result = 0;
    if (FCompare) FCompare(this, result, FCompareParam);
    return result;
  };
  int I;
  do {
    I = L;
    int J = R;
    // FPivot points at the TRec itself, not its slot, so it keeps naming the same record while
    // swaps move the owning pointers.
    FPivot = (*FRecords)[std::size_t((L + R) / 2)].get();
    do {
      while (I <= R && compareAt(I) < 0) ++I;
      while (J >= L && compareAt(J) > 0) --J;
      if (I <= J) {
        std::swap((*FRecords)[std::size_t(I)], (*FRecords)[std::size_t(J)]);
        ++I;
        --J;
      }
    } while (I <= J);
    // The left part recurses and the right part loops, which keeps recursion depth down on one
    // side.
    if (L < J) QuickSort(L, J);
    L = I;
  } while (I < R);
}
