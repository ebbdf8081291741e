#include "storage/DbfOrder.h"

#include <algorithm>
#include <cstring>

namespace dbf {

int TDbfOrder::CompareKeys(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  if (n) {
    const int c = std::memcmp(a.data(), b.data(), n);
    if (c) return c;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool TDbfOrder::Before(const TEntry& a, const TEntry& b) const {
  if (FSorted) {
    const int c = CompareKeys(a.Key, b.Key);
    if (c != 0) return FDescending ? c > 0 : c < 0;
  }
  return a.RecNo < b.RecNo;
}

void TDbfOrder::Assign(std::vector<TEntry> entries, bool sorted, bool descending) {
  FEntries = std::move(entries);
  FSorted = sorted;
  FDescending = descending;
  if (!FSorted) {
    for (TEntry& e : FEntries) e.Key.clear();
    // File order: already in place unless given otherwise.
    if (std::is_sorted(FEntries.begin(), FEntries.end(),
                       [](const TEntry& a, const TEntry& b) { return a.RecNo < b.RecNo; })) {
      FPosition = -1;
      InvalidateMap();
      return;
    }
  }
  std::sort(FEntries.begin(), FEntries.end(),
            [this](const TEntry& a, const TEntry& b) { return Before(a, b); });
  FPosition = -1;
  InvalidateMap();
}

void TDbfOrder::Resort(std::vector<TEntry> entries, bool sorted, bool descending) {
  const std::int32_t current = CurrentRecNo();
  const int oldPosition = FPosition;
  Assign(std::move(entries), sorted, descending);
  if (current >= 0) {
    const int i = IndexOf(current);
    FPosition = i >= 0 ? i : std::min(oldPosition, Count());
  } else {
    FPosition = oldPosition < 0 ? -1 : Count();
  }
}

void TDbfOrder::Clear() {
  FEntries.clear();
  FPosition = -1;
  InvalidateMap();
}

std::int32_t TDbfOrder::CurrentRecNo() const {
  return FPosition >= 0 && FPosition < Count() ? FEntries[std::size_t(FPosition)].RecNo : -1;
}

void TDbfOrder::RenewMap() const {
  std::int32_t top = -1;
  for (const TEntry& e : FEntries) top = std::max(top, e.RecNo);
  FIndexOf.assign(std::size_t(top + 1), -1);
  for (std::size_t i = 0; i < FEntries.size(); ++i) FIndexOf[std::size_t(FEntries[i].RecNo)] = int(i);
  FMapValid = true;
}

int TDbfOrder::IndexOf(std::int32_t recNo) const {
  if (!FMapValid) RenewMap();
  if (recNo < 0 || std::size_t(recNo) >= FIndexOf.size()) return -1;
  return FIndexOf[std::size_t(recNo)];
}

int TDbfOrder::Insert(TEntry entry) {
  if (!FSorted) entry.Key.clear();
  auto at = std::upper_bound(FEntries.begin(), FEntries.end(), entry,
                             [this](const TEntry& a, const TEntry& b) { return Before(a, b); });
  const int index = int(at - FEntries.begin());
  const bool atEnd = index == Count();
  const std::int32_t recNo = entry.RecNo;
  FEntries.insert(at, std::move(entry));
  if (FPosition >= index) ++FPosition;  // the position keeps its record (or stays after the last)
  if (atEnd && FMapValid) {
    if (std::size_t(recNo) >= FIndexOf.size()) FIndexOf.resize(std::size_t(recNo) + 1, -1);
    FIndexOf[std::size_t(recNo)] = index;
  } else {
    InvalidateMap();
  }
  return index;
}

void TDbfOrder::RemoveAt(int index) {
  if (index < 0 || index >= Count()) return;
  const bool atEnd = index == Count() - 1;
  const std::int32_t recNo = FEntries[std::size_t(index)].RecNo;
  FEntries.erase(FEntries.begin() + index);
  if (FPosition > index) --FPosition;
  if (FPosition > Count()) FPosition = Count();
  if (Count() == 0) FPosition = -1;
  if (atEnd && FMapValid) {
    if (std::size_t(recNo) < FIndexOf.size()) FIndexOf[std::size_t(recNo)] = -1;
  } else {
    InvalidateMap();
  }
}

int TDbfOrder::Reposition(int index, std::string key) {
  if (index < 0 || index >= Count()) return index;
  if (!FSorted || CompareKeys(FEntries[std::size_t(index)].Key, key) == 0) {
    if (FSorted) FEntries[std::size_t(index)].Key = std::move(key);
    return index;
  }
  const bool wasCurrent = FPosition == index;
  TEntry e = std::move(FEntries[std::size_t(index)]);
  e.Key = std::move(key);
  FEntries.erase(FEntries.begin() + index);
  if (FPosition > index) --FPosition;
  auto at = std::lower_bound(FEntries.begin(), FEntries.end(), e,
                             [this](const TEntry& a, const TEntry& b) { return Before(a, b); });
  const int to = int(at - FEntries.begin());
  FEntries.insert(at, std::move(e));
  if (wasCurrent)
    FPosition = to;
  else if (FPosition >= to && FPosition < Count() - 1)
    ++FPosition;
  InvalidateMap();
  return to;
}

int TDbfOrder::Find(std::string_view key, bool partial,
                    const std::function<std::string(std::string_view)>& fold) const {
  auto entryKey = [&](int i) -> std::string {
    std::string_view k = FEntries[std::size_t(i)].Key;
    if (partial && k.size() > key.size()) k = k.substr(0, key.size());
    return fold ? fold(k) : std::string(k);
  };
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

std::string PadRight(std::string_view s, int width) {
  if (width < 1) return std::string(s);
  std::string r(s);
  if (int(r.size()) < width) r.append(std::size_t(width) - r.size(), ' ');
  r.resize(std::size_t(width));
  return r;
}

std::string PadLeft(std::string_view s, int width) {
  if (width < 1) return std::string(s);
  std::string r(s);
  if (int(r.size()) < width) r.insert(0, std::size_t(width) - r.size(), ' ');
  return r.substr(r.size() - std::size_t(width));
}

}  // namespace dbf
