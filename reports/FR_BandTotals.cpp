// TfrBand: the running totals of data bands and their entry keys, and the data set that serves
// the band being printed.
#include "framework/base/Text.h"
#include "reports/FR_Band.h"
#include "reports/FR_DBSet.h"
#include "reports/FR_Engine.h"
#include "reports/FR_Globals.h"
#include "reports/FR_Page.h"
#include "reports/FR_Report.h"
#include "reports/FR_Views.h"

namespace {

constexpr char kKeySeparator = '\x01';

}  // namespace

// ---- Keys ----------------------------------------------------------------------------------------------

AnsiString frMakeAggregateKey(const TfrAggregateKey& Key) {
  // The prefix and its separator are written only when the prefix is not empty. The kind is stored
  // as one character holding its code.
  AnsiString s;
  if (!Key.Prefix.empty()) {
    s += Key.Prefix;
    s += kKeySeparator;
  }
  s += Key.BandName;
  s += kKeySeparator;
  s += static_cast<char>(Key.Kind);
  s += kKeySeparator;
  s += Key.Expression;
  s += kKeySeparator;
  s += Key.Option;
  return s;
}

// Splits at every separator and keeps empty items. A leading digit marks a cross-tab prefix. At
// least four items must follow it, and the kind item must be exactly one character. The option is
// trimmed.
bool frSplitAggregateKey(const AnsiString& Text, TfrAggregateKey& Key) {
  std::vector<AnsiString> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t sep = Text.find(kKeySeparator, start);
    items.push_back(Text.substr(start, sep == AnsiString::npos ? AnsiString::npos : sep - start));
    if (sep == AnsiString::npos) break;
    start = sep + 1;
  }
  std::size_t first = 0;
  Key = TfrAggregateKey();
  if (!Text.empty() && Text[0] >= '0' && Text[0] <= '9') {
    Key.Prefix = items[0];
    first = 1;
  }
  if (items.size() < first + 4 || items[first + 1].size() != 1) return false;
  Key.BandName = items[first];
  Key.Kind = static_cast<unsigned char>(items[first + 1][0]);
  Key.Expression = items[first + 2];
  Key.Option = Trim(items[first + 3]);
  return true;
}

// ---- Aggregates ------------------------------------------------------------------------------------

const TfrAggregateKey* TfrBand::EntryKey(int Index) {
  // Keys are parsed lazily: when Totals has grown, only the new entries are parsed and get a count
  // of 0. Cached keys are found by index, so they match Totals only while existing entries keep
  // their positions.
  const int n = Totals.Count();
  if (static_cast<int>(FKeys.size()) != n) {
    const int had = static_cast<int>(FKeys.size());
    FKeys.resize(static_cast<std::size_t>(n));
    FKeyValid.resize(static_cast<std::size_t>(n));
    FCounts.resize(static_cast<std::size_t>(n), 0);
    for (int i = had; i < n; ++i)
      FKeyValid[static_cast<std::size_t>(i)] =
          frSplitAggregateKey(Totals.Name(i), FKeys[static_cast<std::size_t>(i)]);
  }
  if (Index < 0 || Index >= n || !FKeyValid[static_cast<std::size_t>(Index)]) return nullptr;
  return &FKeys[static_cast<std::size_t>(Index)];
}

// A group header resets no totals; it stores its condition's current value in itself and every
// inner group header. Other bands zero each entry of AggregateBand named after them, matched
// without regard to case, together with its count and TotalCount.
void TfrBand::ResetAggregates() {
  if (BandType == btGroupHeader) {
    // The group headers from this one inwards remember the value of their condition.
    for (TfrBand* g = this; g; g = g->InnerGroup) {
      CurBand = g;
      g->GroupValue = CurReport ? CurReport->Calc(g->Condition) : frParser().Calc(g->Condition);
    }
    CurBand = this;
    return;
  }
  TfrBand* a = AggregateBand;
  if (!a) return;
  for (int i = 0; i < a->Totals.Count(); ++i) {
    const TfrAggregateKey* key = a->EntryKey(i);
    if (!key || !AnsiSameText(key->BandName, Name)) continue;
    a->Totals.SetValueByIndex(i, 0);
    a->FCounts[static_cast<std::size_t>(i)] = 0;
  }
  a->TotalCount = 0;
}

void TfrBand::Accumulate() { AccumulateEntries(false); }

void TfrBand::AccumulateEntries(bool CrossColumn) {
  AnsiString column;
  // Within a cross-tab, each template entry (prefix "0") gets a twin for this column, created at 0
  // when absent. The twin's key replaces the "0" with the column number, for example "3" followed
  // by the rest of the key.
  if (CrossColumn) {
    column = IntToStr(Page->CrossColumnNo);
    const int n = Totals.Count();
    for (int i = 0; i < n; ++i) {
      const TfrAggregateKey* key = EntryKey(i);
      if (!key || key->Prefix != "0") continue;
      const AnsiString columnKey = column + Totals.Name(i).substr(1);
      if (Totals.IndexOf(columnKey) < 0) Totals.SetValue(columnKey, 0);
    }
  }
  bool haveLast = false;
  AnsiString lastExpression;
  Variant lastValue;
  const int n = Totals.Count();
  for (int i = 0; i < n; ++i) {
    const TfrAggregateKey* key = EntryKey(i);
    if (!key) continue;
    // Outside a cross-tab only entries without a prefix count; inside one, only the current
    // column's entries count.
    if (CrossColumn ? key->Prefix != column : !key->Prefix.empty()) continue;
    if (!Visible && key->Option != "1") continue;
    Variant total = Totals.ValueByIndex(i);
    if (total.IsNull() || total.IsEmpty()) total = 0;
    int& count = FCounts[static_cast<std::size_t>(i)];
    if (key->Kind == frAggCount) {
      total = total + Variant(1);
    } else {
      Variant v;
      // Consecutive entries with the same expression reuse the last value, so that expression is
      // evaluated once for them.
      if (haveLast && key->Expression == lastExpression) {
        v = lastValue;
      } else {
        v = CurReport ? CurReport->Calc(key->Expression) : frParser().Calc(key->Expression);
        lastExpression = key->Expression;
        lastValue = v;
        haveLast = true;
      }
      if (v.IsNull() || v.IsEmpty()) v = 0;
      switch (key->Kind) {
        case frAggSum:
        case frAggAvg:
          total = total + v;
          break;
        case frAggMin:
          // With count 0 the first value replaces the stored 0. Example: values 5, 3, 7 give MIN 3
          // and MAX 7.
          if (count == 0 || v < total) total = v;
          break;
        case frAggMax:
          if (count == 0 || v > total) total = v;
          break;
        default:
          break;
      }
    }
    // Every kind increments the entry's count; GetAggregate uses it as the AVG divisor and as the
    // test for "no record".
    ++count;
    Totals.SetValueByIndex(i, total);
  }
  ++TotalCount;
}

void TfrBand::SetAggregate(const AnsiString& Key, const Variant& Value) { Totals.SetValue(Key, Value); }

// An unknown key reads as Null. Example for AVG: a sum of 30 over a count of 3 returns 30 / 3,
// which is 10.
Variant TfrBand::GetAggregate(const AnsiString& Key) {
  const int i = Totals.IndexOf(Key);
  if (i < 0) return Null();
  const TfrAggregateKey* key = EntryKey(i);
  Variant v = Totals.ValueByIndex(i);
  if (!key) return v;
  const int count = FCounts[static_cast<std::size_t>(i)];
  if (key->Kind == frAggMin || key->Kind == frAggMax || key->Kind == frAggAvg) {
    if (count == 0) return Null();
    if (key->Kind == frAggAvg) return v / Variant(count);
  }
  return v;
}

// ---- The data set of the band being printed ------------------------------------------------------

TDataSet* frGetBandDataSet() {
  // Child bands are followed up through ChildOf, at most 64 steps. The resulting kind picks the
  // data band on the current page. Only a TfrDBDataSet source yields a data set, and an Exception
  // while fetching it yields nullptr.
  if (!CurBand || !CurBand->Page) return nullptr;
  TfrBand* b = CurBand;
  for (int guard = 0; b->BandType == btChild && b->ChildOf && guard < 64; ++guard) b = b->ChildOf;
  int dataType = -1;
  switch (b->BandType) {
    case btReportTitle:
    case btReportSummary:
    case btPageHeader:
    case btPageFooter:
    case btMasterHeader:
    case btMasterData:
    case btMasterFooter:
    case btGroupHeader:
    case btGroupFooter:
      dataType = btMasterData;
      break;
    case btDetailData:
    case btDetailFooter:
      dataType = btDetailData;
      break;
    case btSubDetailData:
    case btSubDetailFooter:
      dataType = btSubDetailData;
      break;
    case btCrossData:
    case btCrossFooter:
      dataType = btCrossData;
      break;
    default:
      return nullptr;
  }
  TfrBand* data = CurBand->Page->Bands(dataType);
  auto* ds = data ? dynamic_cast<TfrDBDataSet*>(data->Source) : nullptr;
  if (!ds) return nullptr;
  try {
    return ds->GetDataSet();
  } catch (const Exception&) {
    return nullptr;
  }
}
