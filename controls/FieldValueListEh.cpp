#include "controls/FieldValueListEh.h"

#include <algorithm>
#include <cstdint>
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

// The distinct texts of a walk, each exact text copied once into one buffer and found again
// through an open-addressing table of entry numbers (sized once from the record count, so that
// it seldom grows), rather than a node per text.
class TDistinctTexts {
 public:
  explicit TDistinctTexts(std::size_t expected) {
    std::size_t slots = 16;
    while (slots < expected * 2) slots <<= 1;
    FSlots.assign(slots, 0);
    FEntries.reserve(std::min<std::size_t>(expected, 1u << 20));
  }

  void Add(std::string_view text) {
    const std::uint64_t hash = std::hash<std::string_view>{}(text);
    const std::uint64_t tag = hash & kTagMask;
    std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const std::uint64_t slot = FSlots[i];
      if (slot == 0) break;
      if ((slot & kTagMask) == tag && Text(FEntries[(slot & kIndexMask) - 1]) == text) return;
    }
    if (FChars.size() + text.size() > kIndexMask) throw std::length_error("too many distinct texts");
    FEntries.push_back({static_cast<std::uint32_t>(FChars.size()), static_cast<std::uint32_t>(text.size())});
    FChars.append(text);
    if (FEntries.size() * 2 > FSlots.size()) Grow();
    Place(FSlots, FEntries.size() - 1, hash);
  }

  std::size_t Count() const { return FEntries.size(); }
  std::size_t CharCount() const { return FChars.size(); }
  std::string_view Text(std::size_t index) const { return Text(FEntries[index]); }

 private:
  struct TEntry {  // where the text lies in FChars
    std::uint32_t Offset;
    std::uint32_t Length;
  };
  std::string_view Text(const TEntry& e) const { return std::string_view(FChars).substr(e.Offset, e.Length); }

  // A slot holds the entry's number + 1 in its low half and the high half of its hash in the
  // other, so that a probe looks at an entry (and its text) only when the hashes agree.
  static constexpr std::uint64_t kIndexMask = 0xFFFFFFFFu;
  static constexpr std::uint64_t kTagMask = ~kIndexMask;

  void Place(std::vector<std::uint64_t>& slots, std::size_t n, std::uint64_t hash) const {
    const std::size_t mask = slots.size() - 1;
    std::size_t i = hash & mask;
    while (slots[i] != 0 && (slots[i] & kIndexMask) != n + 1) i = (i + 1) & mask;
    slots[i] = (hash & kTagMask) | (n + 1);
  }

  // Twice the slots, every entry placed again (seldom: the table is sized from the records).
  void Grow() {
    std::vector<std::uint64_t> slots(FSlots.size() * 2, 0);
    for (std::size_t n = 0; n + 1 < FEntries.size(); ++n)
      Place(slots, n, std::hash<std::string_view>{}(Text(FEntries[n])));
    FSlots.swap(slots);
  }

  std::vector<std::uint64_t> FSlots;  // 0 is free
  std::vector<TEntry> FEntries;       // in the order met
  std::string FChars;                 // the texts, end to end
};

// Eight bytes of a key from `from` on as one number that orders as the bytes do (zeros past
// the end: keys hold no zero byte).
std::uint64_t KeyPrefix(std::string_view key, std::size_t from) {
  std::uint64_t prefix = 0;
  for (std::size_t i = from; i < from + 8; ++i)
    prefix = (prefix << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
  return prefix;
}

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

  // Sorted by the texts' first-level keys, made once per text into one buffer, with hyphens and
  // apostrophes deciding among equal keys (the locale order of AnsiCompareText at a fraction of
  // its cost) and, among texts equal even so, the first met first: it is the one kept. The sort
  // moves only the keys' first sixteen bytes and the text's number; the rest of a key is looked
  // up when those bytes agree.
  struct TKeyed {
    std::uint64_t Prefix;
    std::uint64_t Prefix2;
    std::uint32_t Index;
  };
  struct TKeySpan {
    std::uint32_t Offset;
    std::uint32_t Length;
  };
  const std::size_t count = texts.Count();
  std::string keys(texts.CharCount(), '\0');
  std::vector<TKeySpan> spans(count);
  std::vector<TKeyed> order(count);
  std::size_t offset = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t length = AnsiPrimaryKeyTo(texts.Text(i), keys.data() + offset);
    const std::string_view k(keys.data() + offset, length);
    spans[i] = {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length)};
    order[i] = {KeyPrefix(k, 0), KeyPrefix(k, 8), static_cast<std::uint32_t>(i)};
    offset += length;
  }
  const std::string_view allKeys = keys;
  // Ties on the sixteen bytes: the rest of the keys (none to compare when both are that short),
  // then the texts' hyphens and apostrophes.
  auto tie = [&](const TKeyed& a, const TKeyed& b) {
    const TKeySpan& sa = spans[a.Index];
    const TKeySpan& sb = spans[b.Index];
    if (sa.Length > 16 || sb.Length > 16)
      if (const int d = allKeys.substr(sa.Offset, sa.Length).compare(allKeys.substr(sb.Offset, sb.Length)))
        return d;
    return AnsiCompareText(texts.Text(a.Index), texts.Text(b.Index));
  };
  std::sort(order.begin(), order.end(), [&](const TKeyed& a, const TKeyed& b) {
    if (a.Prefix != b.Prefix) return a.Prefix < b.Prefix;
    if (a.Prefix2 != b.Prefix2) return a.Prefix2 < b.Prefix2;
    if (const int d = tie(a, b)) return d < 0;
    return a.Index < b.Index;
  });
  // The first of each run of equal texts.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const TKeyed& k = order[i];
    if (kept > 0) {
      const TKeyed& p = order[kept - 1];
      if (p.Prefix == k.Prefix && p.Prefix2 == k.Prefix2 && tie(p, k) == 0) continue;
    }
    order[kept++] = k;
  }
  FValues->AssignSortedLines(kept, [&](std::size_t i) { return texts.Text(order[i].Index); });
  FNeedRefresh = false;
}
