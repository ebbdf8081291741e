#include "controls/FieldValueListEh.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/Text.h"

void TDataLinkEh::DataEvent(TDataEvent Event, std::intptr_t Info) {
  TDataLink::DataEvent(Event, Info);
  if (OnDataEvent) OnDataEvent(Event, Info);
}

TDatasetFieldValueListEh::TDatasetFieldValueListEh()
    : FValues(std::make_unique<TStringList>()),
      FDataSource(std::make_unique<TDataSource>(nullptr)),
      FDataLink(std::make_unique<TDataLinkEh>()) {
  FValues->SetSorted(true);
  FValues->SetDuplicates(dupIgnore);
  FDataLink->OnDataEvent = [this](TDataEvent event, std::intptr_t info) { DataEvent(event, info); };
  FDataLink->SetDataSource(FDataSource.get());
}

TDatasetFieldValueListEh::~TDatasetFieldValueListEh() {
  FDataLink->OnDataEvent = nullptr;
  FDataSource->SetDataSet(nullptr);
  FDataLink->SetDataSource(nullptr);
}

void TDatasetFieldValueListEh::SetFieldName(const AnsiString& Value) {
  if (Value == FFieldName) return;
  FFieldName = Value;
  FNeedRefresh = true;
}

void TDatasetFieldValueListEh::SetDataSet(TDataSet* Value) {
  if (Value == FDataSource->DataSet()) return;
  FDataSource->SetDataSet(Value);
  FNeedRefresh = true;
}

void TDatasetFieldValueListEh::DataEvent(TDataEvent Event, std::intptr_t) {
  if (Event == deDataSetChange || Event == dePropertyChange || Event == deFieldListChange)
    FNeedRefresh = true;
}

TStringList* TDatasetFieldValueListEh::Values() {
  if (FNeedRefresh) RefreshValues();
  return FValues.get();
}

namespace {

// A growing buffer of characters that is not cleared when it is made or grown, so that only
// the pages actually written are ever touched.
class TCharBuffer {
 public:
  explicit TCharBuffer(std::size_t capacity) : FData(new char[std::max<std::size_t>(capacity, 64)]),
                                               FCapacity(std::max<std::size_t>(capacity, 64)) {}
  char* Data() { return FData.get(); }
  const char* Data() const { return FData.get(); }
  std::size_t Size() const { return FSize; }
  void Resize(std::size_t size) {  // never beyond what was appended
    FSize = size;
  }
  std::size_t Append(std::string_view text) {
    const std::size_t at = FSize;
    if (FCapacity - FSize < text.size()) {
      std::size_t capacity = FCapacity * 2;
      while (capacity - FSize < text.size()) capacity *= 2;
      std::unique_ptr<char[]> data(new char[capacity]);
      std::memcpy(data.get(), FData.get(), FSize);
      FData.swap(data);
      FCapacity = capacity;
    }
    if (!text.empty()) std::memcpy(FData.get() + FSize, text.data(), text.size());
    FSize += text.size();
    return at;
  }

 private:
  std::unique_ptr<char[]> FData;
  std::size_t FCapacity;
  std::size_t FSize = 0;
};

// The distinct texts of a walk, each exact text copied once into one buffer and found again
// through an open-addressing table of entry numbers (sized once from the record count, so that
// it seldom grows), rather than a node per text. The texts are looked up in batches: each text
// of a batch is put at the buffer's end and its slot fetched ahead, then the batch is checked
// in order and the texts already met are dropped, so that the cache misses of a large table
// overlap instead of following one another.
class TDistinctTexts {
 public:
  explicit TDistinctTexts(std::size_t expected) : FChars(std::max<std::size_t>(expected, 256) * 16) {
    std::size_t slots = 16;
    while (slots < expected * 2) slots <<= 1;
    Reset(slots);
    FEntries.reserve(expected);
  }

  void Add(std::string_view text) {
    if (FPendingCount == kBatch) Flush();
    if (FChars.Size() + text.size() > 0xFFFFFFFFu) throw std::length_error("too many distinct texts");
    const std::uint64_t hash = std::hash<std::string_view>{}(text);
    __builtin_prefetch(&FSlots[hash & FMask]);
    FPending[FPendingCount++] = {FChars.Append(text), text.size(), hash};
  }

  // Checks the texts still waiting in the batch; called once after the last Add.
  void Flush() {
    std::size_t end = FCommitted;  // where the next new text goes
    for (std::size_t p = 0; p < FPendingCount; ++p) {
      const TPending& pending = FPending[p];
      const std::string_view text(FChars.Data() + pending.Offset, pending.Length);
      if (Find(text, pending.Hash)) continue;
      if (end != pending.Offset) std::memmove(FChars.Data() + end, text.data(), text.size());
      FEntries.push_back({static_cast<std::uint32_t>(end), static_cast<std::uint32_t>(text.size())});
      end += text.size();
      if (FEntries.size() * 2 > FSlots.size()) Grow();
      Place(FEntries.size() - 1, pending.Hash);
    }
    FChars.Resize(end);
    FCommitted = end;
    FPendingCount = 0;
  }

  std::size_t Count() const { return FEntries.size(); }
  std::size_t CharCount() const { return FCommitted; }
  const char* Chars() const { return FChars.Data(); }
  std::uint32_t Offset(std::size_t index) const { return FEntries[index].Offset; }
  std::string_view Text(std::size_t index) const { return Text(FEntries[index]); }
  void PrefetchEntry(std::size_t index) const { __builtin_prefetch(&FEntries[index]); }
  void ReleaseTable() { std::vector<std::uint32_t>().swap(FSlots); }

 private:
  struct TEntry {  // where the text lies in FChars
    std::uint32_t Offset;
    std::uint32_t Length;
  };
  struct TPending {
    std::size_t Offset;
    std::size_t Length;
    std::uint64_t Hash;
  };
  static constexpr std::size_t kBatch = 16;

  std::string_view Text(const TEntry& e) const { return std::string_view(FChars.Data() + e.Offset, e.Length); }

  // A slot holds the entry's number + 1 in its low bits (as many as the table has slots, at
  // least twice the entries) and the top bits of its hash above them, so that a probe looks at
  // an entry (and its text) only when those bits agree. 0 is a free slot.
  void Reset(std::size_t slots) {
    if (slots > (std::size_t{1} << 31)) throw std::length_error("too many distinct texts");
    FSlots.assign(slots, 0);
    FMask = slots - 1;
    FIndexBits = static_cast<unsigned>(__builtin_ctzll(slots));
  }
  std::uint32_t Tag(std::uint64_t hash) const {
    return static_cast<std::uint32_t>(hash >> (32 + FIndexBits)) << FIndexBits;
  }

  bool Find(std::string_view text, std::uint64_t hash) const {
    const std::uint32_t tag = Tag(hash);
    const std::uint32_t indexMask = static_cast<std::uint32_t>(FMask);
    for (std::size_t i = hash & FMask;; i = (i + 1) & FMask) {
      const std::uint32_t slot = FSlots[i];
      if (slot == 0) return false;
      if ((slot & ~indexMask) == tag && Text(FEntries[(slot & indexMask) - 1]) == text) return true;
    }
  }

  void Place(std::size_t n, std::uint64_t hash) {
    std::size_t i = hash & FMask;
    while (FSlots[i] != 0) i = (i + 1) & FMask;
    FSlots[i] = Tag(hash) | static_cast<std::uint32_t>(n + 1);
  }

  // Twice the slots, every entry placed again (seldom: the table is sized from the records).
  void Grow() {
    Reset(FSlots.size() * 2);
    for (std::size_t n = 0; n + 1 < FEntries.size(); ++n) Place(n, std::hash<std::string_view>{}(Text(FEntries[n])));
  }

  std::vector<std::uint32_t> FSlots;
  std::size_t FMask = 0;      // the slots' count - 1
  unsigned FIndexBits = 0;    // log2 of the slots' count
  std::vector<TEntry> FEntries;  // in the order met
  TCharBuffer FChars;            // the texts, end to end (then the batch's)
  std::size_t FCommitted = 0;    // the characters of FEntries' texts
  TPending FPending[kBatch];
  std::size_t FPendingCount = 0;
};

// The distinct texts put in the order of AnsiCompareText, the first met kept of the texts it
// finds equal (they differ in case only).
//
// Every text's first-level key (AnsiPrimaryKeyTo) is written at the text's own place in a
// second buffer, zeros after it, so that the texts' places find their keys too. The keys are
// sorted by their bytes, most significant first, eight bytes at a time kept beside the text's
// number: a range is split by one byte into 256 (one that does not split moves to the next byte
// without moving anything), small ranges are sorted by comparison. Texts whose keys are equal
// are ordered by AnsiCompareText (hyphens and apostrophes) and then as met; of those it finds
// equal the first stays.
class TCollationOrder {
 public:
  explicit TCollationOrder(const TDistinctTexts& texts)
      : FTexts(texts),
        FKeys(new char[texts.CharCount() + 8]),
        FCount(texts.Count()),
        FItems(new TItem[FCount]),
        FMoved(new TItem[FCount]) {
    std::memset(FKeys.get() + texts.CharCount(), 0, 8);
    for (std::size_t i = 0; i < FCount; ++i) {
      const std::string_view text = texts.Text(i);
      char* key = FKeys.get() + texts.Offset(i);
      const std::size_t length = AnsiPrimaryKeyTo(text, key);
      std::memset(key + length, 0, text.size() - length);
      FItems[i] = {Chunk(static_cast<std::uint32_t>(i), 0), static_cast<std::uint32_t>(i), false};
    }
  }

  // The texts' numbers in order, without the dropped ones.
  std::vector<std::uint32_t> Sorted() {
    Sort();
    std::vector<std::uint32_t> order;
    order.reserve(FCount);
    for (std::size_t i = 0; i < FCount; ++i)
      if (!FItems[i].Dropped) order.push_back(FItems[i].Index);
    return order;
  }

 private:
  struct TItem {
    std::uint64_t Chunk;  // the key's eight bytes from the range's depth rounded down to eight
    std::uint32_t Index;
    bool Dropped;
  };
  struct TRange {
    std::size_t Lo;
    std::size_t Hi;
    std::size_t Depth;  // the bytes all keys of the range share
    bool Moved;         // the range lies in FMoved rather than in FItems
  };
  static constexpr std::size_t kSmall = 48;

  // Eight bytes of a key from `from` on as one number that orders as the bytes do (zeros past
  // the end: keys hold no zero byte). The key buffer has eight bytes to spare at its end, so
  // the eight bytes are read at once and those past the key cleared.
  std::uint64_t Chunk(std::uint32_t index, std::size_t from) const {
    const std::size_t size = FTexts.Text(index).size();
    if (from >= size) return 0;
    std::uint64_t chunk;
    std::memcpy(&chunk, FKeys.get() + FTexts.Offset(index) + from, 8);
    chunk = __builtin_bswap64(chunk);
    const std::size_t beyond = from + 8 > size ? from + 8 - size : 0;  // bytes past the key
    return beyond == 0 ? chunk : chunk & ~(~std::uint64_t{0} >> (8 * (8 - beyond)));
  }

  // The key with its zeros (at most the text's length).
  std::string_view PaddedKey(std::uint32_t index) const {
    return std::string_view(FKeys.get() + FTexts.Offset(index), FTexts.Text(index).size());
  }
  std::string_view Key(std::uint32_t index) const {
    std::string_view key = PaddedKey(index);
    while (!key.empty() && key.back() == '\0') key.remove_suffix(1);
    return key;
  }

  // Keys equal in their first `from` bytes: the rest of them, then hyphens and apostrophes.
  int CompareFrom(const TItem& a, const TItem& b, std::size_t from) const {
    if (a.Chunk != b.Chunk) return a.Chunk < b.Chunk ? -1 : 1;
    const std::string_view ka = Key(a.Index), kb = Key(b.Index);
    if (ka.size() > from || kb.size() > from)
      if (const int d = ka.substr(std::min(from, ka.size())).compare(kb.substr(std::min(from, kb.size()))))
        return d;
    return AnsiCompareText(FTexts.Text(a.Index), FTexts.Text(b.Index));
  }

  // Sorts a range by comparison (the chunks hold the keys' bytes from `chunkStart`, all before
  // are equal), drops each text equal to the last one kept before it and leaves the range in
  // FItems. The chunks decide but where they are equal; only those runs look further.
  void SortByComparison(TItem* items, std::size_t lo, std::size_t hi, std::size_t chunkStart) {
    std::sort(items + lo, items + hi, [](const TItem& a, const TItem& b) {
      return a.Chunk != b.Chunk ? a.Chunk < b.Chunk : a.Index < b.Index;
    });
    const std::size_t rest = chunkStart + 8;
    for (std::size_t run = lo; run < hi;) {
      std::size_t end = run + 1;
      while (end < hi && items[end].Chunk == items[run].Chunk) ++end;
      if (end - run > 1) {
        std::sort(items + run, items + end, [&](const TItem& a, const TItem& b) {
          if (const int d = CompareFrom(a, b, rest)) return d < 0;
          return a.Index < b.Index;
        });
        std::size_t kept = run;
        for (std::size_t i = run + 1; i < end; ++i) {
          if (CompareFrom(items[kept], items[i], rest) == 0)
            items[i].Dropped = true;
          else
            kept = i;
        }
      }
      run = end;
    }
    if (items != FItems.get()) std::copy(items + lo, items + hi, FItems.get() + lo);
  }

  void LoadChunks(TItem* items, std::size_t lo, std::size_t hi, std::size_t depth) {
    for (std::size_t i = lo; i < hi; ++i) items[i].Chunk = Chunk(items[i].Index, depth);
  }

  // Each range is split into the other buffer by one byte; its parts are split in turn there
  // and back again, and each part that needs no more splitting is put in FItems.
  void Sort() {
    std::vector<TRange> ranges;
    if (FCount > 1) ranges.push_back({0, FCount, 0, false});
    std::uint32_t counts[256];
    std::size_t starts[256];
    while (!ranges.empty()) {
      const TRange range = ranges.back();
      ranges.pop_back();
      const std::size_t lo = range.Lo, hi = range.Hi;
      TItem* items = range.Moved ? FMoved.get() : FItems.get();
      TItem* other = range.Moved ? FItems.get() : FMoved.get();
      for (std::size_t depth = range.Depth;; ++depth) {
        if (depth % 8 == 0 && depth > 0) LoadChunks(items, lo, hi, depth);
        const std::size_t chunkStart = depth - depth % 8;
        if (hi - lo <= kSmall) {
          SortByComparison(items, lo, hi, chunkStart);
          break;
        }
        const unsigned shift = static_cast<unsigned>(56 - 8 * (depth % 8));
        std::fill(std::begin(counts), std::end(counts), 0u);
        for (std::size_t i = lo; i < hi; ++i) ++counts[(items[i].Chunk >> shift) & 0xFF];
        const std::uint64_t firstChunk = items[lo].Chunk;
        const std::size_t firstByte = (firstChunk >> shift) & 0xFF;
        if (counts[firstByte] == hi - lo) {
          if (firstByte == 0) {  // every key ended here: equal keys
            SortByComparison(items, lo, hi, chunkStart);
            break;
          }
          // One byte for all: the bytes all chunks share are passed at once (a chunk that ends
          // in a zero has its key ended).
          std::uint64_t differ = 0;
          for (std::size_t i = lo + 1; i < hi; ++i) differ |= items[i].Chunk ^ firstChunk;
          if (differ != 0) {
            depth = chunkStart + static_cast<std::size_t>(__builtin_clzll(differ)) / 8 - 1;
          } else if ((firstChunk & 0xFF) == 0) {
            SortByComparison(items, lo, hi, chunkStart);
            break;
          } else {
            depth = chunkStart + 7;
          }
          continue;
        }
        std::size_t at = lo;
        for (int b = 0; b < 256; ++b) {
          starts[b] = at;
          at += counts[b];
        }
        for (std::size_t i = lo; i < hi; ++i) other[starts[(items[i].Chunk >> shift) & 0xFF]++] = items[i];
        // starts[b] is now the end of byte b's part; part 0 holds the keys that ended here.
        for (int b = 0; b < 256; ++b) {
          const std::size_t end = starts[b], begin = end - counts[b];
          if (counts[b] == 1 && other != FItems.get())
            FItems[begin] = other[begin];
          else if (counts[b] > 1 && b == 0)
            SortByComparison(other, begin, end, chunkStart);
          else if (counts[b] > 1)
            ranges.push_back({begin, end, depth + 1, !range.Moved});
        }
        break;
      }
    }
  }

  const TDistinctTexts& FTexts;
  std::unique_ptr<char[]> FKeys;  // each text's key at the text's offset, zeros after it
  std::size_t FCount;
  std::unique_ptr<TItem[]> FItems;
  std::unique_ptr<TItem[]> FMoved;  // the other half of each split
};

}  // namespace

void TDatasetFieldValueListEh::RefreshValues() {
  TDataSet* ds = DataSet();
  if (ds && (ds->State() == dsEdit || ds->State() == dsInsert)) return;  // stays marked
  FValues->Clear();
  if (!ds || !ds->Active()) return;
  TField* field = ds->FindField(FFieldName);
  if (!field) return;

  // A string field's text is read into one reused buffer, as AsString would make it (straight
  // from the record's characters where the data set keeps them), so the walk allocates only for
  // the texts it has not met; any other field reads through AsString.
  auto* stringField = dynamic_cast<TStringField*>(field);
  AnsiString buffer;
  auto read = [&]() -> std::string_view {
    if (stringField && ds->GetFieldString(stringField, buffer, stringField->Transliterate())) {
      std::string_view text = buffer;
      if (stringField->FixedChar())
        while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
      return text;
    }
    buffer = field->AsString();
    return buffer;
  };

  // The texts in the order met, each exact text once; the locale order and the case-blind
  // merging come after, in one sort, rather than one sorted insertion per record.
  TDistinctTexts texts(static_cast<std::size_t>(std::max(0, ds->RecordCount())));
  const TBookmarkStr current = ds->Bookmark();
  ds->DisableControls();
  try {
    ds->First();
    while (!ds->Eof()) {
      texts.Add(read());
      ds->Next();
    }
    if (!current.empty()) ds->GotoBookmark(current);
  } catch (...) {
    try {
      if (!current.empty()) ds->GotoBookmark(current);
    } catch (...) {
      // The walk's own error is the one to report; the record it could not return to is gone.
    }
    ds->EnableControls();
    throw;
  }
  ds->EnableControls();

  texts.Flush();
  texts.ReleaseTable();

  const std::vector<std::uint32_t> order = TCollationOrder(texts).Sorted();
  // The list is filled in order; the texts lie scattered in the buffer, so each is fetched a
  // few lines ahead of its copying (and the place of the text, further ahead).
  constexpr std::size_t kAhead = 8;
  const char* chars = texts.Chars();
  FValues->AssignSortedLines(order.size(), [&](std::size_t i) {
    if (i + 2 * kAhead < order.size()) texts.PrefetchEntry(order[i + 2 * kAhead]);
    if (i + kAhead < order.size()) __builtin_prefetch(chars + texts.Offset(order[i + kAhead]));
    return texts.Text(order[i]);
  });
  FNeedRefresh = false;
}
