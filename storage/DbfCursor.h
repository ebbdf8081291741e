// TDbfCursor: the order a TmDbfTable walks. An ordered list of the physical numbers of the live
// records that pass the table's filter, optionally sorted by one field, with a current position
// (-1 before the first, Count() after the last). It is filled by one pass over the file, keeps
// a sort key per record so that sorting and searching never re-read the file, and is kept up to
// date in place when the table appends, deletes or changes a record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/data/DB.h"
#include "storage/DbfOrder.h"

class TmDbfTable;

class TDbfCursor : public TObject {
 public:
  // Joins the table's list of cursors; leaves it when destroyed.
  explicit TDbfCursor(TmDbfTable* table);
  ~TDbfCursor() override;

  // Sets the sort (nullptr: file order) and fills the list from the file. Sorting again by the
  // same field and direction does nothing. The current record stays current.
  void Build(TField* field, bool descending);
  // Fills the list from the file under the current sort.
  void Rebuild();
  void Clear();
  // The table's filter test of the record being read.
  bool AcceptRecord();

  int Count() const { return FOrder.Count(); }
  int Position() const { return FOrder.Position(); }
  // The record number at the position; -1 before the first, Count() after the last.
  std::int32_t CurrentRecNo() const;
  // Position := the entry of `recNo`; unchanged when it is not listed.
  void GotoRecNo(std::int32_t recNo);
  // 1 <= n <= Count(): position n - 1 and, for the table's current cursor, the table's Resync.
  void SetRecNo(int n);
  void First() { FOrder.SetPosition(-1); }
  void Last() { FOrder.SetPosition(FOrder.Count()); }
  const dbf::TDbfOrder& Order() const { return FOrder; }
  dbf::TDbfOrder& Order() { return FOrder; }

  // Records that joined the file past the count this cursor last read (its table's own append
  // and other copies' appends) enter the list at their places, as a full rebuild would put them.
  // The records read after the last live one are read again: an add's records, deleted when read,
  // may be live now, and a file whose end an add gave back (TDbfFile::GiveBack) counts fewer
  // records than this cursor read, and may have grown again since with others' records. `own`:
  // the records from the count last read on are the table's own held appends (deleted until it
  // rebuilds its lists), not to be read again.
  void TakeIn(std::uint32_t recordCount, bool own = false);
  // A deleted record leaves the list (the current cursor: the entry at the position).
  void RemoveRecord(std::int32_t recNo);
  // A changed record (in the table's active buffer) moves to its new sorted place.
  void RepositionRecord(std::int32_t recNo);
  // Finds the first entry (in the order) matching `text`; options bit 0 without regard to
  // case, bit 1 a prefix. The position moves there; returns its record number or -1.
  std::int32_t Find(const AnsiString& text, int options);

  TField* SortField() const { return FSortField; }
  bool Descending() const { return FDescending; }
  // The buffer a build reads records into (field reads of the table use it meanwhile).
  TRecordBuffer Buffer() const { return FBuffer; }
  // The sort key of the record in `buffer` under the current sort.
  std::string RecordKey(const Byte* buffer) const;

 private:
  // Reads records [from, to) and returns the live ones (that the filter accepts, when
  // `applyFilter`) with their keys, in file order.
  // `liveEnd` becomes one past the last live record read, where one was.
  std::vector<dbf::TEntry> Scan(std::uint32_t from, std::uint32_t to, bool applyFilter, std::uint32_t& liveEnd);

  TmDbfTable* FTable;
  dbf::TDbfOrder FOrder;
  TField* FSortField = nullptr;
  bool FDescending = false;
  std::uint32_t FKnownCount = 0;  // the file's record count when this cursor last read it
  // One past the last record this cursor read live (the records from there to FKnownCount were not
  // live when read).
  std::uint32_t FLiveEnd = 0;
  TRecordBuffer FBuffer = nullptr;
};
