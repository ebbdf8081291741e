#include "controls/FieldValueListEh.h"

#include <algorithm>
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
  if (Event == deDataSetChange || Event == dePropertyChange || Event == deFieldListChange) FNeedRefresh = true;
}

TStringList* TDatasetFieldValueListEh::Values() {
  if (FNeedRefresh) RefreshValues();
  return FValues.get();
}

void TDatasetFieldValueListEh::RefreshValues() {
  TDataSet* ds = DataSet();
  if (ds && (ds->State() == dsEdit || ds->State() == dsInsert)) return;  // stays marked
  FValues->Clear();
  if (!ds || !ds->Active()) return;
  TField* field = ds->FindField(FFieldName);
  if (!field) return;

  // The texts in the order met, each exact text once; the locale order and the case-blind
  // merging come after, in one sort, rather than one sorted insertion per record.
  std::vector<AnsiString> texts;
  std::unordered_set<AnsiString> seen;
  const TBookmarkStr current = ds->Bookmark();
  ds->DisableControls();
  try {
    ds->First();
    while (!ds->Eof()) {
      AnsiString s = field->AsString();
      if (seen.insert(s).second) texts.push_back(std::move(s));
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

  // Sorted by the texts' first-level keys, made once per text, with hyphens and apostrophes
  // deciding among equal keys: the locale order of AnsiCompareText at a fraction of its cost.
  struct TKeyed {
    std::string Key;
    std::size_t Index;
  };
  std::vector<TKeyed> order(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) order[i] = {AnsiPrimaryKey(texts[i]), i};
  std::stable_sort(order.begin(), order.end(), [&](const TKeyed& a, const TKeyed& b) {
    if (const int d = a.Key.compare(b.Key)) return d < 0;
    return AnsiCompareText(texts[a.Index], texts[b.Index]) < 0;
  });
  FValues->BeginUpdate();
  FValues->SetSorted(false);
  for (std::size_t i = 0; i < order.size(); ++i)
    if (i == 0 || order[i - 1].Key != order[i].Key ||
        AnsiCompareText(texts[order[i - 1].Index], texts[order[i].Index]) != 0)
      FValues->Add(texts[order[i].Index]);
  FValues->SetSorted(true);
  FValues->EndUpdate();
  FNeedRefresh = false;
}
