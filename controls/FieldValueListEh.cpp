#include "controls/FieldValueListEh.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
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
  explicit TCharBuffer(std::size_t capacity)
      : FData(new char[std::max<std::size_t>(capacity, 64)]), FCapacity(std::max<std::size_t>(capacity, 64)) {}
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

// Each byte's one-byte weight in a first-level key (AnsiPrimaryKeyTo), 0 for the bytes a key
// leaves out (hyphens and apostrophes): asked of AnsiPrimaryKeyTo once per byte value.
struct TKeyWeights {
  unsigned char Weight[256];
  TKeyWeights() {
    for (int b = 0; b < 256; ++b) {
      const char c = static_cast<char>(b);
      char key[1];
      Weight[b] = AnsiPrimaryKeyTo(std::string_view(&c, 1), key) == 1 ? static_cast<unsigned char>(key[0]) : 0;
    }
  }
};
const TKeyWeights kKeyWeights;

// Eight bytes of a text's first-level key from key byte `from` on, as one number that orders
// as the bytes do; zeros past the key's end (keys hold no zero byte). The key is made as far
// as it is needed, byte by byte in a register.
std::uint64_t KeyChunk(std::string_view text, std::size_t from) {
  std::uint64_t chunk = 0;
  unsigned got = 0;
  std::size_t passed = 0;  // key bytes before `from`
  for (const char c : text) {
    const unsigned weight = kKeyWeights.Weight[static_cast<unsigned char>(c)];
    if (weight == 0) continue;
    if (passed < from) {
      ++passed;
      continue;
    }
    chunk = (chunk << 8) | weight;
    if (++got == 8) return chunk;
  }
  return got == 0 ? 0 : chunk << (8 * (8 - got));
}

// A distinct text: where it lies, and its key's eight bytes from the depth its sorting reached.
struct TText {
  std::uint64_t Chunk;
  std::uint32_t Offset;
  std::uint32_t Length;  // the top bit marks a text left out of the list (equal to one before it)
};
constexpr std::uint32_t kDropped = 0x80000000u;

// The distinct texts of a walk, each exact text copied once into one buffer and found again
// through an open-addressing table of entry numbers (sized once from the record count, so that
// it seldom grows), rather than a node per text. Past a few thousand texts they are looked up
// in batches: each text of a batch is put at the buffer's end and its slot fetched ahead, then
// the batch is checked in order and the texts already met are dropped, so that the cache misses
// of a large table overlap instead of following one another. When nearly every text of the
// first few thousand records (an eighth of a large table) was new, the rest are kept as they
// come, without the table. The table has four slots per text at the most, as many bytes as the
// texts' entries take: sorting the entries needs that much room again and takes the table's
// memory once the walk is over.
class TDistinctTexts {
 public:
  explicit TDistinctTexts(std::size_t expected)
      : FChars(std::max<std::size_t>(expected, 256) * 16), FSample(std::max<std::size_t>(4096, expected / 8)) {
    std::size_t slots = 16;
    while (slots < expected * 4) slots <<= 1;
    Reset(slots);
    FTexts.reserve(expected);
  }

  void Add(std::string_view text) {
    if (FChars.Size() + text.size() >= kDropped) throw std::length_error("too many distinct texts");
    if (FKeepAll) {
      Insert(FChars.Append(text), text.size());
      FCommitted = FChars.Size();
      return;
    }
    const std::uint64_t hash = std::hash<std::string_view>{}(text);
    if (FTexts.size() < kCached) {  // a table of few texts stays in the cache: looked up at once
      if (!Find(text, hash)) {
        Insert(FChars.Append(text), text.size());
        Place(hash);
        FCommitted = FChars.Size();
      }
    } else {
      if (FPendingCount == kBatch) Flush();
      __builtin_prefetch(&FSlots[hash & FMask]);
      FPending[FPendingCount++] = {FChars.Append(text), text.size(), hash};
    }
    // Nearly every text new so far: the rest are kept as they come, without looking them up
    // (the sort finds the repeats as texts equal to one met before them, and drops them).
    if (++FMet % kBatch == 0 && FMet >= FSample && FTexts.size() * 8 > FMet * 7) {
      Flush();
      FKeepAll = true;
    }
  }

  // Checks the texts still waiting in the batch; called once after the last Add.
  void Flush() {
    if (FPendingCount == 0) return;
    std::size_t end = FCommitted;  // where the next new text goes
    for (std::size_t p = 0; p < FPendingCount; ++p) {
      const TPending& pending = FPending[p];
      if (Find(std::string_view(FChars.Data() + pending.Offset, pending.Length), pending.Hash)) continue;
      if (end != pending.Offset) std::memmove(FChars.Data() + end, FChars.Data() + pending.Offset, pending.Length);
      Insert(end, pending.Length);
      Place(pending.Hash);
      end += pending.Length;
    }
    FChars.Resize(end);
    FCommitted = end;
    FPendingCount = 0;
  }

  const char* Chars() const { return FChars.Data(); }
  std::vector<TText>& Texts() { return FTexts; }
  std::string_view Text(const TText& t) const { return std::string_view(FChars.Data() + t.Offset, t.Length & ~kDropped); }

  // The table's memory as room for `count` entries (the table is gone); more memory when the
  // texts were kept without it beyond its size.
  TText* TakeTableAsTexts(std::size_t count) {
    FSlots = nullptr;
    if (count * sizeof(TText) > FSlotCount * sizeof(std::uint32_t)) Allocate(count * sizeof(TText), false);
    return ::new (FTable.get()) TText[count];
  }

 private:
  struct TPending {
    std::size_t Offset;
    std::size_t Length;
    std::uint64_t Hash;
  };
  static constexpr std::size_t kBatch = 16;
  static constexpr std::size_t kCached = 16384;  // texts looked up one by one, the table small

  // A slot holds the entry's number + 1 in its low bits (as many as the table has slots, at
  // least four times the entries) and the top bits of its hash above them, so that a probe looks
  // at an entry (and its text) only when those bits agree. 0 is a free slot. A new table (twice
  // the slots, seldom: the table is sized from the records) has every entry placed again.
  void Reset(std::size_t slots) {
    if (slots > (std::size_t{1} << 31)) throw std::length_error("too many distinct texts");
    Allocate(slots * sizeof(std::uint32_t), true);
    FSlots = static_cast<std::uint32_t*>(FTable.get());
    FSlotCount = slots;
    FMask = slots - 1;
    FIndexBits = static_cast<unsigned>(__builtin_ctzll(slots));
    for (std::size_t n = 0; n < FTexts.size(); ++n) Place(n, std::hash<std::string_view>{}(Text(FTexts[n])));
  }
  // The table's memory, zeros when `cleared`: a large block comes zeroed from the system page by
  // page as it is first touched, so that the slots of few texts cost only their pages.
  void Allocate(std::size_t bytes, bool cleared) {
    FTable.reset();
    FTable.reset(cleared ? std::calloc(bytes, 1) : std::malloc(bytes));
    if (!FTable) throw std::bad_alloc();
  }
  struct TFree {
    void operator()(void* p) const { std::free(p); }
  };

  std::uint32_t Tag(std::uint64_t hash) const {
    return static_cast<std::uint32_t>(hash >> (32 + FIndexBits)) << FIndexBits;
  }

  bool Find(std::string_view text, std::uint64_t hash) const {
    const std::uint32_t tag = Tag(hash);
    const std::uint32_t indexMask = static_cast<std::uint32_t>(FMask);
    for (std::size_t i = hash & FMask;; i = (i + 1) & FMask) {
      const std::uint32_t slot = FSlots[i];
      if (slot == 0) return false;
      if ((slot & ~indexMask) == tag && Text(FTexts[(slot & indexMask) - 1]) == text) return true;
    }
  }

  // A new text at `offset` in the buffer.
  void Insert(std::size_t offset, std::size_t length) {
    const std::string_view text(FChars.Data() + offset, length);
    FTexts.push_back({KeyChunk(text, 0), static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length)});
  }

  // The last text into the table (a larger one when the table is a quarter full).
  void Place(std::uint64_t hash) {
    if (FTexts.size() * 4 > FSlotCount)
      Reset(FSlotCount * 2);
    else
      Place(FTexts.size() - 1, hash);
  }

  void Place(std::size_t n, std::uint64_t hash) {
    std::size_t i = hash & FMask;
    while (FSlots[i] != 0) i = (i + 1) & FMask;
    FSlots[i] = Tag(hash) | static_cast<std::uint32_t>(n + 1);
  }

  std::unique_ptr<void, TFree> FTable;  // the slots' memory
  std::uint32_t* FSlots = nullptr;
  std::size_t FSlotCount = 0;
  std::size_t FMask = 0;        // the slots' count - 1
  unsigned FIndexBits = 0;      // log2 of the slots' count
  std::vector<TText> FTexts;    // in the order met
  TCharBuffer FChars;           // the texts, end to end (then the batch's)
  std::size_t FCommitted = 0;   // the characters of FTexts' texts
  TPending FPending[kBatch];
  std::size_t FPendingCount = 0;
  std::size_t FSample;          // the texts looked up before the rest may be kept as they come
  std::size_t FMet = 0;         // the texts looked up
  bool FKeepAll = false;        // the texts are kept without looking them up
};

// Puts the distinct texts in the order of AnsiCompareText and marks dropped each text it finds
// equal to one before it (they differ in case only), so that the first met stays.
//
// The texts are sorted by their keys' bytes, most significant first, eight bytes at a time
// kept beside each text: a range is split by one byte into 256 buckets in the other buffer (the
// bytes that do not split it are passed without moving anything), and small ranges, deep ones
// and those whose keys ended are sorted by comparison: AnsiCompareText (which orders as the
// keys do, then by hyphens and apostrophes), then the order met, which is the order of the
// texts' places in the buffer (an empty text shares its place with the next one, met after it).
class TCollationOrder {
 public:
  TCollationOrder(const TDistinctTexts& texts, TText* items, TText* other, std::size_t count)
      : FTexts(texts), FItems(items), FOther(other), FCount(count) {}

  // Returns the count of texts left in the list.
  std::size_t Sort() {
    std::vector<TRange> ranges;
    if (FCount > 1) ranges.push_back({0, FCount, 0, false});
    std::uint32_t counts[256];
    std::size_t starts[256];
    while (!ranges.empty()) {
      const TRange range = ranges.back();
      ranges.pop_back();
      const std::size_t lo = range.Lo, hi = range.Hi;
      TText* items = range.Moved ? FOther : FItems;
      TText* other = range.Moved ? FItems : FOther;
      for (std::size_t depth = range.Depth;; ++depth) {
        if (depth % 8 == 0 && depth > 0) LoadChunks(items, lo, hi, depth);
        const std::size_t chunkStart = depth - depth % 8;
        if (hi - lo <= kSmall || depth >= kDeepest) {
          SortByComparison(items, lo, hi);
          break;
        }
        const unsigned shift = static_cast<unsigned>(56 - 8 * (depth % 8));
        std::fill(std::begin(counts), std::end(counts), 0u);
        for (std::size_t i = lo; i < hi; ++i) ++counts[(items[i].Chunk >> shift) & 0xFF];
        const std::uint64_t firstChunk = items[lo].Chunk;
        const std::size_t firstByte = (firstChunk >> shift) & 0xFF;
        if (counts[firstByte] == hi - lo) {
          if (firstByte == 0) {  // every key ended here: equal keys
            SortByComparison(items, lo, hi);
            break;
          }
          // One byte for all: the bytes all chunks share are passed at once (a chunk that ends
          // in a zero has its key ended).
          std::uint64_t differ = 0;
          for (std::size_t i = lo + 1; i < hi; ++i) differ |= items[i].Chunk ^ firstChunk;
          if (differ != 0) {
            depth = chunkStart + static_cast<std::size_t>(__builtin_clzll(differ)) / 8 - 1;
          } else if ((firstChunk & 0xFF) == 0) {
            SortByComparison(items, lo, hi);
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
        // starts[b] is now the end of byte b's bucket; the bucket of byte 0 holds the keys that
        // ended here, sorted by comparison below.
        for (int b = 0; b < 256; ++b) {
          const std::size_t end = starts[b], begin = end - counts[b];
          if (counts[b] == 1 && other != FItems)
            FItems[begin] = other[begin];
          else if (counts[b] > 1 && b == 0)
            SortByComparison(other, begin, end);
          else if (counts[b] > 1)
            ranges.push_back({begin, end, depth + 1, !range.Moved});
        }
        break;
      }
    }
    return FCount - FDropped;
  }

 private:
  struct TRange {
    std::size_t Lo;
    std::size_t Hi;
    std::size_t Depth;  // the key bytes all texts of the range share
    bool Moved;         // the range lies in the other buffer
  };
  static constexpr std::size_t kSmall = 48;
  static constexpr std::size_t kDeepest = 64;  // key bytes sorted by splitting at the most

  static bool MetBefore(const TText& a, const TText& b) {
    return a.Offset != b.Offset ? a.Offset < b.Offset : (a.Length & ~kDropped) < (b.Length & ~kDropped);
  }

  // Sorts a range whose keys agree before the chunks' bytes, drops each text equal to the last
  // one kept before it and leaves the range in the first buffer. The chunks decide but where
  // they are equal; only those runs are compared as texts.
  void SortByComparison(TText* items, std::size_t lo, std::size_t hi) {
    const auto before = [](const TText& a, const TText& b) {
      return a.Chunk != b.Chunk ? a.Chunk < b.Chunk : MetBefore(a, b);
    };
    if (hi - lo <= kSmall) {  // insertion
      for (std::size_t i = lo + 1; i < hi; ++i) {
        const TText item = items[i];
        std::size_t j = i;
        for (; j > lo && before(item, items[j - 1]); --j) items[j] = items[j - 1];
        items[j] = item;
      }
    } else if (!std::is_sorted(items + lo, items + hi, before)) {  // a range of equal keys is in order
      std::sort(items + lo, items + hi, before);
    }
    for (std::size_t run = lo; run < hi;) {
      std::size_t end = run + 1;
      while (end < hi && items[end].Chunk == items[run].Chunk) ++end;
      if (end - run > 1) {
        const std::size_t distinct = end - run > kSmall ? DropRepeats(items, run, end) : end;
        std::sort(items + run, items + distinct, [&](const TText& a, const TText& b) {
          if (const int d = AnsiCompareText(FTexts.Text(a), FTexts.Text(b))) return d < 0;
          return MetBefore(a, b);
        });
        std::size_t kept = run;
        for (std::size_t i = run + 1; i < distinct; ++i) {
          if (AnsiCompareText(FTexts.Text(items[kept]), FTexts.Text(items[i])) == 0) {
            items[i].Length |= kDropped;
            ++FDropped;
          } else {
            kept = i;
          }
        }
      }
      run = end;
    }
    if (items != FItems) std::copy(items + lo, items + hi, FItems + lo);
  }

  // A long run of texts (in the order met) drops the exact repeats of a text met before them
  // (texts kept as they came may repeat many times) and puts them behind the others, whose end
  // it returns, so that only distinct texts are sorted.
  std::size_t DropRepeats(TText* items, std::size_t lo, std::size_t hi) {
    std::unordered_set<std::string_view> seen;
    seen.reserve(hi - lo);
    std::vector<TText> repeats;
    std::size_t out = lo;
    for (std::size_t i = lo; i < hi; ++i) {
      if (seen.insert(FTexts.Text(items[i])).second) {
        items[out++] = items[i];
      } else {
        repeats.push_back(items[i]);
        repeats.back().Length |= kDropped;
        ++FDropped;
      }
    }
    std::copy(repeats.begin(), repeats.end(), items + out);
    return out;
  }

  // The texts lie apart in memory: each is fetched a few entries ahead.
  void LoadChunks(TText* items, std::size_t lo, std::size_t hi, std::size_t depth) {
    constexpr std::size_t kAhead = 32;
    const char* chars = FTexts.Chars();
    for (std::size_t i = lo; i < hi; ++i) {
      if (i + kAhead < hi) __builtin_prefetch(chars + items[i + kAhead].Offset + depth);
      items[i].Chunk = KeyChunk(FTexts.Text(items[i]), depth);
    }
  }

  const TDistinctTexts& FTexts;
  TText* FItems;
  TText* FOther;
  std::size_t FCount;
  std::size_t FDropped = 0;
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

  std::vector<TText>& items = texts.Texts();
  const std::size_t kept =
      TCollationOrder(texts, items.data(), texts.TakeTableAsTexts(items.size()), items.size()).Sort();
  // The list is filled in order, the dropped texts passed over; the texts lie scattered in the
  // buffer, so each is fetched a few lines ahead of its copying.
  constexpr std::size_t kAhead = 32;
  const char* chars = texts.Chars();
  std::size_t next = 0;  // the entry of the next line
  FValues->AssignSortedLines(kept, [&](std::size_t) {
    while (items[next].Length & kDropped) ++next;
    if (next + kAhead < items.size()) __builtin_prefetch(chars + items[next + kAhead].Offset);
    return texts.Text(items[next++]);
  });
  FNeedRefresh = false;
}
