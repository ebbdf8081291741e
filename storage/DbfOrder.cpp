/*
 * Keeps a list of record numbers with optional sort keys, split into blocks, so that insertion and
 * removal move only one block's entries. FOrder gives the blocks' ids in list order, FRank maps an
 * id back to its place, and FStart holds each block's first index, settled lazily up to
 * FStartValid. FBlockOf and FPlaceOf map a record number to its block id and place, which IndexOf
 * uses without searching. FPosition is a cursor that Insert, RemoveAt, Reposition and Resort shift
 * so it stays on its record. The file ends with byte-string helpers for case folding and padding.
 */
#include "storage/DbfOrder.h"

#include <algorithm>
#include <cstring>

namespace dbf {

// Bytewise comparison where a prefix sorts first: "AB" against "ABC" gives -1, and two empty keys
// give 0.
int TDbfOrder::CompareKeys(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  if (n) {
    const int c = std::memcmp(a.data(), b.data(), n);
    if (c) return c;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Equal keys, and every pair when unsorted, fall back to ascending RecNo; descending reverses only
// the key comparison, so entries are never equal unless they share a record number.
bool TDbfOrder::Before(const TEntry& a, const TEntry& b) const {
  if (FSorted) {
    const int c = CompareKeys(a.Key, b.Key);
    if (c != 0) return FDescending ? c > 0 : c < 0;
  }
  return a.RecNo < b.RecNo;
}

// Replaces the whole list with entries already in order, cut into blocks of kFillBlock. The maps
// are sized by the largest RecNo, and every start is computed here, so FStartValid covers all of
// FStart. No entries leaves no blocks and FStart as {0}.
void TDbfOrder::Fill(std::vector<TEntry> entries) {
  FBlocks.clear();
  FFreeIds.clear();
  FOrder.clear();
  FRank.clear();
  FStart.assign(1, 0);
  FCount = 0;
  std::int32_t top = -1;
  for (const TEntry& e : entries) top = std::max(top, e.RecNo);
  FBlockOf.assign(std::size_t(top + 1), -1);
  FPlaceOf.assign(std::size_t(top + 1), -1);
  const std::size_t n = entries.size();
  for (std::size_t from = 0; from < n; from += kFillBlock) {
    const std::size_t to = std::min(n, from + kFillBlock);
    const int id = int(FBlocks.size());
    FBlocks.emplace_back(std::make_move_iterator(entries.begin() + std::ptrdiff_t(from)),
                         std::make_move_iterator(entries.begin() + std::ptrdiff_t(to)));
    FRank.push_back(int(FOrder.size()));
    FOrder.push_back(id);
    FStart.push_back(int(to));
    MapBlock(id, 0);
  }
  FStartValid = FStart.size();
  FCount = int(n);
}

// Each start is the previous start plus the previous block's size: block sizes 3 and 5 give FStart
// {0, 3, 8}, the last being the count.
void TDbfOrder::SettleStarts(std::size_t rank) const {
  for (std::size_t r = std::max<std::size_t>(FStartValid, 1); r <= rank; ++r)
    FStart[r] = FStart[r - 1] + int(FBlocks[std::size_t(FOrder[r - 1])].size());
  FStartValid = std::max(FStartValid, rank + 1);
}

void TDbfOrder::MapBlock(int id, int from) {
  const std::vector<TEntry>& block = FBlocks[std::size_t(id)];
  for (std::size_t i = std::size_t(from); i < block.size(); ++i) {
    const auto r = std::size_t(block[i].RecNo);
    FBlockOf[r] = id;
    FPlaceOf[r] = std::int32_t(i);
  }
}

// With FStart {0, 3, 8}, the search over the starts without the last one finds the first start
// above the index: index 5 gives rank 1, and so does index 8, one past the end.
int TDbfOrder::RankOf(int index) const {
  // A walk asks for the block it asked for last, or the next one.
  const auto blocks = int(FOrder.size());
  for (int r = FLastRank; r <= FLastRank + 1; ++r)
    if (r < blocks && Start(r) <= index && index < Start(r + 1)) return FLastRank = r;
  // The last block start not beyond the index.
  SettleStarts(FStart.size() - 1);
  FLastRank = int(std::upper_bound(FStart.begin(), FStart.end() - 1, index) - FStart.begin()) - 1;
  return FLastRank;
}

const TEntry& TDbfOrder::Entry(int index) const {
  const int rank = RankOf(index);
  return FBlocks[std::size_t(FOrder[std::size_t(rank)])][std::size_t(index - Start(rank))];
}

std::vector<TEntry> TDbfOrder::Entries() const {
  std::vector<TEntry> out;
  out.reserve(std::size_t(Count()));
  for (int id : FOrder) out.insert(out.end(), FBlocks[std::size_t(id)].begin(), FBlocks[std::size_t(id)].end());
  return out;
}

std::vector<std::int32_t> TDbfOrder::RecNos() const {
  std::vector<std::int32_t> out;
  out.reserve(std::size_t(Count()));
  for (int id : FOrder)
    for (const TEntry& e : FBlocks[std::size_t(id)]) out.push_back(e.RecNo);
  return out;
}

// Unsorted lists drop their keys, so comparisons and Find see empty keys. The cursor is reset to
// before the first row.
void TDbfOrder::Assign(std::vector<TEntry> entries, bool sorted, bool descending) {
  FSorted = sorted;
  FDescending = descending;
  if (!FSorted) {
    for (TEntry& e : entries) e.Key.clear();
    // File order: the entries come in it unless given otherwise.
    if (!std::is_sorted(entries.begin(), entries.end(),
                        [](const TEntry& a, const TEntry& b) { return a.RecNo < b.RecNo; }))
      std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.RecNo < b.RecNo; });
  } else {
    std::sort(entries.begin(), entries.end(), [this](const TEntry& a, const TEntry& b) { return Before(a, b); });
  }
  Fill(std::move(entries));
  FPosition = -1;
}

// A cursor on no record keeps its meaning: before the first row stays -1, after the last becomes
// the new Count().
void TDbfOrder::Resort(std::vector<TEntry> entries, bool sorted, bool descending) {
  const std::int32_t current = CurrentRecNo();
  const int oldPosition = FPosition;
  Assign(std::move(entries), sorted, descending);
  if (current >= 0) {
    // The remembered record, or after the last row when it is gone (the data set then shows
    // the last row).
    const int i = IndexOf(current);
    FPosition = i >= 0 ? i : Count();
  } else {
    FPosition = oldPosition < 0 ? -1 : Count();
  }
}

void TDbfOrder::Clear() {
  FBlocks.clear();
  FFreeIds.clear();
  FOrder.clear();
  FRank.clear();
  FStart.clear();
  FStartValid = 0;
  FCount = 0;
  FBlockOf.clear();
  FPlaceOf.clear();
  FPosition = -1;
}

// -1 when the cursor is before the first row or after the last.
std::int32_t TDbfOrder::CurrentRecNo() const {
  return FPosition >= 0 && FPosition < Count() ? Entry(FPosition).RecNo : -1;
}

// Record numbers never mapped, or removed, give -1.
int TDbfOrder::IndexOf(std::int32_t recNo) const {
  if (recNo < 0 || std::size_t(recNo) >= FBlockOf.size()) return -1;
  const std::int32_t id = FBlockOf[std::size_t(recNo)];
  if (id < 0) return -1;
  return Start(FRank[std::size_t(id)]) + FPlaceOf[std::size_t(recNo)];
}

void TDbfOrder::InsertAt(int index, TEntry entry) {
  const auto recNo = std::size_t(entry.RecNo);
  // A record number beyond every one seen so far grows both maps, unmapped slots holding -1.
  if (recNo >= FBlockOf.size()) {
    FBlockOf.resize(recNo + 1, -1);
    FPlaceOf.resize(recNo + 1, -1);
  }
  // After Clear, or before the first entry, FStart is empty, so one empty block is set up with
  // starts {0, 0}.
  if (FOrder.empty()) {
    FBlocks.assign(1, {});
    FFreeIds.clear();
    FOrder.assign(1, 0);
    FRank.assign(1, 0);
    FStart.assign({0, 0});
    FStartValid = 2;
    FCount = 0;
  }
  // At the end of the list the entry joins the last block.
  const int rank = index >= Count() ? int(FOrder.size()) - 1 : RankOf(index);
  const int id = FOrder[std::size_t(rank)];
  std::vector<TEntry>& block = FBlocks[std::size_t(id)];
  const int place = index - Start(rank);
  block.insert(block.begin() + place, std::move(entry));
  // Entries after the insertion point moved one place, so they are mapped again from there.
  MapBlock(id, place);
  ++FCount;
  StartsChangedAfter(rank);
  if (int(block.size()) <= kMaxBlock) return;

  // Split the full block: its second half becomes a block of its own right after it.
  int newId;
  if (!FFreeIds.empty()) {
    newId = FFreeIds.back();
    FFreeIds.pop_back();
  } else {
    newId = int(FBlocks.size());
    FBlocks.emplace_back();
    // A new id has no rank yet; the loop below sets it.
    FRank.push_back(-1);
  }
  std::vector<TEntry>& full = FBlocks[std::size_t(id)];  // the vector of blocks may have moved
  const std::size_t half = full.size() / 2;
  FBlocks[std::size_t(newId)].assign(std::make_move_iterator(full.begin() + std::ptrdiff_t(half)),
                                     std::make_move_iterator(full.end()));
  full.resize(half);
  FOrder.insert(FOrder.begin() + rank + 1, newId);
  // The new block starts half the old block's size after it; starts further on may be unsettled,
  // and StartsChangedAfter has already been told about them.
  FStart.insert(FStart.begin() + rank + 1, Start(rank) + int(half));  // later starts are stale already
  for (std::size_t r = std::size_t(rank) + 1; r < FOrder.size(); ++r) FRank[std::size_t(FOrder[r])] = int(r);
  // The moved second half now lives in the new block, so its records point there with places
  // counted from 0.
  MapBlock(newId, 0);
}

void TDbfOrder::EraseAt(int index) {
  const int rank = RankOf(index);
  const int id = FOrder[std::size_t(rank)];
  std::vector<TEntry>& block = FBlocks[std::size_t(id)];
  const int place = index - Start(rank);
  const auto recNo = std::size_t(block[std::size_t(place)].RecNo);
  FBlockOf[recNo] = -1;
  FPlaceOf[recNo] = -1;
  block.erase(block.begin() + place);
  MapBlock(id, place);
  --FCount;
  StartsChangedAfter(rank);
  if (!block.empty()) return;
  // An emptied block leaves the order; its id is used again by the next split.
  block.shrink_to_fit();
  FFreeIds.push_back(id);
  FRank[std::size_t(id)] = -1;
  FOrder.erase(FOrder.begin() + rank);
  // Settles the emptied block's start before the next block's start, now equal to it because the
  // block holds nothing, is erased from FStart.
  Start(rank);  // the emptied block's start is where the next block now starts
  FStart.erase(FStart.begin() + rank + 1);
  for (std::size_t r = std::size_t(rank); r < FOrder.size(); ++r) FRank[std::size_t(FOrder[r])] = int(r);
  // Clear puts FStart back to empty, the state InsertAt expects for an empty list.
  if (FOrder.empty()) Clear();
}

// With upper the index lies after every entry not after e, otherwise before the first entry not
// before e. A block whose first entry would come before e (or equal it, for upper) may hold the
// place; lo is the first block that cannot, so e goes into block lo - 1, or at 0 when there is
// none.
int TDbfOrder::Bound(const TEntry& e, bool upper) const {
  // Blocks first (by their first entries), then within the block.
  int lo = 0, hi = int(FOrder.size());
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    const TEntry& first = FBlocks[std::size_t(FOrder[std::size_t(mid)])].front();
    if (upper ? !Before(e, first) : Before(first, e))
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == 0) return 0;
  const int rank = lo - 1;
  const std::vector<TEntry>& block = FBlocks[std::size_t(FOrder[std::size_t(rank)])];
  auto less = [this](const TEntry& a, const TEntry& b) { return Before(a, b); };
  const auto at = upper ? std::upper_bound(block.begin(), block.end(), e, less)
                        : std::lower_bound(block.begin(), block.end(), e, less);
  return Start(rank) + int(at - block.begin());
}

int TDbfOrder::Insert(TEntry entry) {
  if (!FSorted) entry.Key.clear();
  const int index = Bound(entry, true);
  InsertAt(index, std::move(entry));
  // A cursor after the last row is also shifted, so it stays after the last.
  if (FPosition >= index) ++FPosition;  // the position keeps its record (or stays after the last)
  return index;
}

void TDbfOrder::RemoveAt(int index) {
  if (index < 0 || index >= Count()) return;
  EraseAt(index);
  if (FPosition > index) --FPosition;
  if (FPosition > Count()) FPosition = Count();
  // An emptied list puts the cursor back before the first row.
  if (Count() == 0) FPosition = -1;
}

int TDbfOrder::Reposition(int index, std::string key) {
  if (index < 0 || index >= Count()) return index;
  const int rank = RankOf(index);
  TEntry& old = FBlocks[std::size_t(FOrder[std::size_t(rank)])][std::size_t(index - Start(rank))];
  // An unchanged key leaves the entry where it is; unsorted lists keep their keys empty and never
  // move.
  if (!FSorted || CompareKeys(old.Key, key) == 0) {
    if (FSorted) old.Key = std::move(key);
    return index;
  }
  const bool wasCurrent = FPosition == index;
  TEntry e{old.RecNo, std::move(key)};
  EraseAt(index);
  if (FPosition > index) --FPosition;
  // The lower bound places the entry before equal keys of higher record numbers it ties with,
  // after the lower ones.
  const int to = Bound(e, false);
  InsertAt(to, std::move(e));
  if (wasCurrent)
    FPosition = to;
  else if (FPosition >= to && FPosition < Count() - 1)
    ++FPosition;
  return to;
}

int TDbfOrder::Find(std::string_view key, bool partial,
                    const std::function<std::string(std::string_view)>& fold) const {
  // With partial, a longer entry key is cut to the key's length, so "AB" matches "ABC"; the cut
  // key is folded when fold is given.
  auto entryKey = [&](int i) -> std::string {
    std::string_view k = Entry(i).Key;
    if (partial && k.size() > key.size()) k = k.substr(0, key.size());
    return fold ? fold(k) : std::string(k);
  };
  // Only an ascending sorted list without folding keeps the cut keys in CompareKeys order, so only
  // then is a binary search used; after a hit it walks back to the first of equal keys. Otherwise
  // each entry is tried in turn.
  if (!fold && FSorted && !FDescending) {
    int low = 0, high = Count() - 1;
    while (low <= high) {
      const int mid = (low + high) / 2;
      const int c = CompareKeys(key, entryKey(mid));
      if (c == 0) {
        int first = mid;
        while (first > 0 && CompareKeys(key, entryKey(first - 1)) == 0) --first;
        return first;
      }
      if (c > 0)
        low = mid + 1;
      else
        high = mid - 1;
    }
    return -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (CompareKeys(key, entryKey(i)) == 0) return i;
  return -1;
}

// Shifts bytes 0xA0..0xAF down by 0x20, 0xE0..0xEF down by 0x50 and 0xF1 to 0xF0; every other
// byte, ASCII letters included, is kept as it is.
std::string OemUpperCase(std::string_view s) {
  std::string r(s);
  for (char& ch : r) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0xA0 && c <= 0xAF)
      ch = char(c - 0x20);
    else if (c >= 0xE0 && c <= 0xEF)
      ch = char(c - 0x50);
    else if (c == 0xF1)
      ch = char(0xF0);
  }
  return r;
}

// Pads with spaces or cuts to exactly width: "AB" at 4 gives "AB  ", "ABCDE" at 3 gives "ABC". A
// width below 1 returns the string unchanged.
std::string PadRight(std::string_view s, int width) {
  if (width < 1) return std::string(s);
  std::string r(s);
  if (int(r.size()) < width) r.append(std::size_t(width) - r.size(), ' ');
  r.resize(std::size_t(width));
  return r;
}

// Pads on the left, and a longer string keeps its last width bytes: "12345" at 3 gives "345".
std::string PadLeft(std::string_view s, int width) {
  if (width < 1) return std::string(s);
  std::string r(s);
  if (int(r.size()) < width) r.insert(0, std::size_t(width) - r.size(), ' ');
  return r.substr(r.size() - std::size_t(width));
}

}  // namespace dbf
