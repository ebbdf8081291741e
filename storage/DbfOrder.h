// The order a table cursor walks: the physical numbers of the listed records, each with its
// sort key, and a current position. The file-reading half of the cursor lives in mtdbf; this
// half only orders, places and finds, so it can be reasoned about (and tested) on its own.
//
// Order: without a sort, file order (record number ascending). With a sort, keys compare
// byte-wise (unsigned, a key that is a prefix of another comes first), reversed when
// descending; records with equal keys keep file order. That is exactly the order a stable sort
// of the file-order list gives, so a record placed by Insert or Reposition lands where a full
// rebuild would put it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/System.h"

namespace dbf {

struct TEntry {
  std::int32_t RecNo = 0;
  std::string Key;
};

class TDbfOrder {
 public:
  // Replaces the whole list (given in file order) and sorts it; position before the first.
  void Assign(std::vector<TEntry> entries, bool sorted, bool descending);
  // Re-sorts the present entries under a new sort; the position follows its record.
  void Resort(std::vector<TEntry> entries, bool sorted, bool descending);
  void Clear();

  int Count() const { return FCount; }
  bool Sorted() const { return FSorted; }
  bool Descending() const { return FDescending; }
  const TEntry& Entry(int index) const;
  // The entries in order (a copy).
  std::vector<TEntry> Entries() const;
  // The record numbers in order.
  std::vector<std::int32_t> RecNos() const;

  // -1 before the first entry, Count() after the last.
  int Position() const { return FPosition; }
  void SetPosition(int index) { FPosition = index; }
  // The record number at the position; -1 when the position is not on an entry.
  std::int32_t CurrentRecNo() const;

  // Index of the entry of record `recNo`, -1 when it is not listed.
  int IndexOf(std::int32_t recNo) const;

  // Places a new entry where the order puts it; returns its index. The position keeps its
  // record.
  int Insert(TEntry entry);
  // Removes the entry at `index`; a position past it moves back with its record, a position on
  // it stays on the index (the next record), clamped to Count().
  void RemoveAt(int index);
  // Gives the entry at `index` a new key and moves it to its place; returns the new index.
  int Reposition(int index, std::string key);

  // First entry (in the current order) whose key equals `key` (with `partial`, whose key starts
  // with it). `fold` (may be empty) is applied to the entry keys before comparing; the caller
  // folds `key` the same way. Returns the index or -1. A search whose comparison agrees with
  // the order (no fold, ascending) is a binary search; any other walks the order.
  int Find(std::string_view key, bool partial,
           const std::function<std::string(std::string_view)>& fold) const;

  // Byte-wise comparison of two keys (<0, 0, >0).
  static int CompareKeys(std::string_view a, std::string_view b);

 private:
  static constexpr int kMaxBlock = 128;  // a fuller block is split in two
  static constexpr int kFillBlock = 64;   // entries per block when the list is filled

  bool Before(const TEntry& a, const TEntry& b) const;  // a comes before b in the order
  // Fills the blocks from entries already in order.
  void Fill(std::vector<TEntry> entries);
  // The index of the first entry of the block of rank `rank` (0 <= rank <= blocks: the last is
  // Count()). Starts past an insert or removal are brought up to date when asked for, so that
  // deleting records one by one does not renumber every later block each time.
  int Start(int rank) const {
    if (std::size_t(rank) >= FStartValid) SettleStarts(std::size_t(rank));
    return FStart[std::size_t(rank)];
  }
  void SettleStarts(std::size_t rank) const;
  // Starts of the ranks after `rank` are out of date.
  void StartsChangedAfter(int rank) { FStartValid = std::min(FStartValid, std::size_t(rank) + 1); }
  // The rank of the block holding `index` (0 <= index < Count()).
  int RankOf(int index) const;
  // Records the block and place of entries [from, end) of block `id`.
  void MapBlock(int id, int from);
  void InsertAt(int index, TEntry entry);
  void EraseAt(int index);
  // First index whose entry does not come before `e` (lower) / comes after it (upper).
  int Bound(const TEntry& e, bool upper) const;

  std::vector<std::vector<TEntry>> FBlocks;  // by block id
  std::vector<int> FFreeIds;                 // ids of emptied blocks
  std::vector<int> FOrder;                   // block ids in order
  std::vector<int> FRank;                    // by block id: its place in FOrder
  mutable std::vector<int> FStart;           // by rank: index of the block's first entry; then Count()
  mutable std::size_t FStartValid = 0;       // FStart[0..FStartValid) are up to date
  int FCount = 0;
  std::vector<std::int32_t> FBlockOf;        // by record number: block id, -1 when not listed
  std::vector<std::int32_t> FPlaceOf;        // by record number: place in its block
  int FPosition = -1;
  bool FSorted = false;
  bool FDescending = false;
  mutable int FLastRank = 0;  // the block RankOf found last
};

// Upper case of the Cyrillic letters of code page 866 (а-п, р-я, ё); every other byte, Latin
// letters included, stays.
std::string OemUpperCase(std::string_view s);
// Blanks added on the right up to `width`, then cut to `width` (width < 1: unchanged).
std::string PadRight(std::string_view s, int width);
// Blanks added on the left up to `width`, keeping the last `width` characters.
std::string PadLeft(std::string_view s, int width);

}  // namespace dbf
