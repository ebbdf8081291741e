/*
 * Keeps a table's walking order as a list of record numbers with sort keys, built by a pass over
 * the file and kept current afterwards. Build and Rebuild read every record through Scan. TakeIn
 * reads only the records past what was last seen. RemoveRecord and RepositionRecord edit single
 * entries. While Scan runs, the table's FBuilding points at this cursor, and its FBuffer holds the
 * record being read for filter and calculated-field code.
 */
#include "storage/DbfCursor.h"

#include <algorithm>
#include <cstring>

#include "framework/base/Format.h"
#include "framework/base/Text.h"
#include "storage/mtdbf.h"

using dbf::TEntry;

TDbfCursor::TDbfCursor(TmDbfTable* table) : FTable(table) { FTable->FCursors.push_back(this); }

TDbfCursor::~TDbfCursor() {
  auto& list = FTable->FCursors;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  delete[] FBuffer;
}

std::int32_t TDbfCursor::CurrentRecNo() const {
  if (FOrder.Position() < 0) return -1;
  if (FOrder.Position() >= FOrder.Count()) return FOrder.Count();
  return FOrder.CurrentRecNo();
}

void TDbfCursor::GotoRecNo(std::int32_t recNo) {
  const int i = FOrder.IndexOf(recNo);
  if (i >= 0) FOrder.SetPosition(i);
}

void TDbfCursor::SetRecNo(int n) {
  // Positions are 1-based here; an n outside 1..Count() leaves the position as it was.
  if (n < 1 || n > Count()) return;
  FOrder.SetPosition(n - 1);
  if (FTable->FCursor == this) FTable->Resync({});
}

void TDbfCursor::Clear() {
  FOrder.Clear();
  // Zero counts make the next TakeIn read the file from its first record.
  FKnownCount = 0;
  FLiveEnd = 0;
}

bool TDbfCursor::AcceptRecord() {
  if (!FTable->Filtered() || !FTable->OnFilterRecord) return true;
  bool accept = true;
  FTable->OnFilterRecord(FTable, accept);
  return accept;
}

std::string TDbfCursor::RecordKey(const Byte* buffer) const {
  // Without a sort field every key is empty, so entries keep file order.
  if (!FSortField) return {};
  if (FSortField->FieldKind() == fkData) {
    const dbf::TColumn* c = FTable->ColumnOf(FSortField);
    if (!c) return {};
    // A column's key is its raw stored bytes, padding included, so Find must pad its text the same
    // way.
    return std::string(reinterpret_cast<const char*>(buffer) + c->Offset, std::size_t(c->Length));
  }
  // A calculated string field: its value as the field stored it in the calculated area.
  const Byte* slot = buffer + FTable->GetRecordSize() + FSortField->Offset();
  // The calculated slot's first byte is zero when the field holds no value, which gives an empty
  // key; otherwise the text follows it, stopping at a zero byte or after Size() bytes.
  if (!slot[0]) return {};
  const char* text = reinterpret_cast<const char*>(slot + 1);
  return std::string(text, ::strnlen(text, std::size_t(FSortField->Size())));
}

std::vector<TEntry> TDbfCursor::Scan(std::uint32_t from, std::uint32_t to, bool applyFilter,
                                     std::uint32_t& liveEnd) {
  std::vector<TEntry> entries;
  if (from >= to) return entries;
  const dbf::TLayout& layout = FTable->FLayout;
  const std::size_t recSize = std::size_t(layout.RecordSize);
  const bool filter = applyFilter && FTable->Filtered() && FTable->OnFilterRecord;
  // Calculated fields are computed only when something reads them: the filter, or a sort by a
  // non-data field.
  const bool calc = FTable->CalcFieldsSize() > 0 &&
                    (filter || (FSortField && FSortField->FieldKind() != fkData));
  const bool sorted = FSortField != nullptr;

  delete[] FBuffer;
  // The buffer is zeroed and sized for the whole record buffer, so the calculated area past the
  // record exists for ComputeCalcFields.
  FBuffer = new Byte[std::size_t(FTable->FRecBufSize)]();
  TDbfCursor* previousBuilding = FTable->FBuilding;
  FTable->FBuilding = this;
  // On any way out, including an exception from the filter, the previous builder comes back and
  // the buffer is freed.
  struct TRestore {
    TDbfCursor* self;
    TDbfCursor* previous;
    ~TRestore() {
      self->FTable->FBuilding = previous;
      delete[] self->FBuffer;
      self->FBuffer = nullptr;
    }
  } restore{this, previousBuilding};

  entries.reserve(to - from);
  for (std::uint32_t n = from; n < to; ++n) {
    // Progress is reported every kReadProgressStep records after the first; for example, with a
    // step of 1000, it is reported at 1000 and 2000.
    if ((n - from) % kReadProgressStep == 0 && n > from && FTable->OnReadProgress)
      FTable->OnReadProgress(FTable, int(n - from), int(to - from));
    const Byte* rec = FTable->RecordBytes(n);
    if (!rec) break;  // the file ends early: the records that are there are listed
    if (rec[0] != Byte(dbf::kLiveFlag)) continue;
    // liveEnd moves for every live record, including ones the filter rejects, so TakeIn does not
    // read them again.
    liveEnd = n + 1;
    if (calc || filter) {
      // The filter handler reads fields through FBuffer, so the record must be copied there first;
      // without filter or calculation, the key comes straight from the file bytes.
      std::memcpy(FBuffer, rec, recSize);
      if (calc) FTable->ComputeCalcFields(FBuffer);
      if (filter && !AcceptRecord()) continue;
      entries.push_back({std::int32_t(n), sorted ? RecordKey(FBuffer) : std::string()});
    } else {
      entries.push_back({std::int32_t(n), sorted ? RecordKey(rec) : std::string()});
    }
  }
  return entries;
}

void TDbfCursor::Build(TField* field, bool descending) {
  // An empty list is always refilled, even when the sort is unchanged.
  if (field && field == FSortField && descending == FDescending && Count() > 0) return;
  if (field && field->FieldKind() != fkData &&
      !(field->FieldKind() == fkCalculated && field->DataType() == ftString))
    throw EDBFError(
        Format("Таблицу %s нельзя упорядочить по полю %s: упорядочить можно только по полям таблицы "
               "и вычисляемым текстовым полям."_a,
               FTable->Name(), field->FieldName()));
  FSortField = field;
  FDescending = descending;
  Rebuild();
}

void TDbfCursor::Rebuild() {
  const std::uint32_t count = FTable->FLayout.Header.RecordCount();
  std::uint32_t liveEnd = 0;
  std::vector<TEntry> entries = Scan(0, count, true, liveEnd);
  FKnownCount = count;
  FLiveEnd = liveEnd;
  if (FTable->FCursor == this)
    FOrder.Resort(std::move(entries), FSortField != nullptr, FDescending);
  else
    FOrder.Assign(std::move(entries), FSortField != nullptr, FDescending);
}

void TDbfCursor::TakeIn(std::uint32_t recordCount, bool own) {
  // No entry stands for a record from FLiveEnd on (none was live when read): reading them again
  // puts none in twice.
  const std::uint32_t from = std::min(FLiveEnd, FKnownCount);
  // A file that now counts fewer records (the end given back) only lowers the counts; nothing is
  // rescanned.
  if (recordCount <= from) {
    FKnownCount = recordCount;
    FLiveEnd = std::min(FLiveEnd, recordCount);
    return;
  }
  // In an exclusive table the new records are the table's own appends: they join the list
  // whatever the filter says, so the operator sees the row just entered until the next
  // rebuild. A shared table takes in other copies' appends as a rebuild would, filtered.
  std::uint32_t liveEnd = FLiveEnd;
  std::vector<TEntry> entries =
      Scan(own ? std::max(from, std::min(FKnownCount, recordCount)) : from, recordCount, !FTable->Exclusive(),
           liveEnd);
  FLiveEnd = own ? recordCount : liveEnd;
  FKnownCount = recordCount;
  for (TEntry& e : entries) FOrder.Insert(std::move(e));
}

void TDbfCursor::RemoveRecord(std::int32_t recNo) {
  // For the current record the entry at the position is used, which spares a search.
  if (FTable->FCursor == this && FOrder.CurrentRecNo() == recNo)
    FOrder.RemoveAt(FOrder.Position());
  else
    FOrder.RemoveAt(FOrder.IndexOf(recNo));
}

void TDbfCursor::RepositionRecord(std::int32_t recNo) {
  if (!FSortField) return;
  const int i =
      FTable->FCursor == this && FOrder.CurrentRecNo() == recNo ? FOrder.Position() : FOrder.IndexOf(recNo);
  if (i < 0) return;
  // The new key is taken from the table's active buffer, which must already hold the changed
  // record.
  const int to = FOrder.Reposition(i, RecordKey(FTable->ActiveBuffer()));
  if (FTable->FCursor == this) FOrder.SetPosition(to);
}

std::int32_t TDbfCursor::Find(const AnsiString& text, int options) {
  const bool caseless = options & 1;
  const bool partial = options & 2;
  std::string key;
  auto fold = [this](std::string_view s) {
    return FTable->AnsiTable() ? std::string(AnsiUpperCase(s)) : dbf::OemUpperCase(s);
  };
  if (FSortField) {
    const dbf::TColumn* c = FTable->ColumnOf(FSortField);
    const int width = c ? c->Length : FSortField->Size();
    switch (FSortField->DataType()) {
      case ftString:
      case ftFixedChar:
      case ftWideString:
        // A calculated field's keys are its values as they are, a column's are padded.
        key = partial || FSortField->FieldKind() != fkData ? std::string(text) : dbf::PadRight(text, width);
        if (!FTable->AnsiTable()) key = CharToOem(key);
        if (caseless) key = fold(key);
        break;
      case ftDate:
      case ftDateTime:
        key.clear();
        break;
      default:
        // Numeric column text is right-aligned, so for example "42" at width 6 becomes four spaces
        // then "42".
        key = dbf::PadLeft(text, width);
        break;
    }
  }
  const int i =
      FOrder.Find(key, partial, caseless ? std::function<std::string(std::string_view)>(fold) : nullptr);
  if (i < 0) return -1;
  FOrder.SetPosition(i);
  return FOrder.Entry(i).RecNo;
}
