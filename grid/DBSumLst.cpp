/*
 * Computes footer totals over one data set's records and keeps them current as records change.
 * SumScaledValue turns a field value into a Currency contribution, and TDBSum holds one total's
 * running state. TDBSumCollection tells the producer when its items change, and TDBSumListProducer
 * swaps its handlers into the data set's events. RecalcAll is the only code that walks every
 * record; the handlers adjust FSumValue, FAvgSum and FAvgCount, and AfterPost relies on AfterEdit
 * or AfterInsert having stored FOldValue and FOldVariant first. Hooking must come before
 * RecalcAll, which returns early while FHooked is false.
 */
#include "grid/DBSumLst.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "framework/base/Text.h"

// Scales by 10000 into Currency's raw count: a value of 12.345 gives Round(123450.0), so 123450
// raw.
Currency SumScaledValue(TField* Field) {
  if (Field->IsNull()) return Currency();
  double value = 0;
  switch (Field->DataType()) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
      // A text that is no number adds nothing: the record is already stored when the total
      // follows it, and an error then would report a post that succeeded as failed.
      if (!TryStrToFloat(Field->AsString(), value)) value = 0;
      break;
    default:
      value = Field->AsFloat();
  }
  return Currency::FromRaw(Round(value * 10000.0));
}

// ---- TDBSum -----------------------------------------------------------------------------------

TDBSum::TDBSum(TCollection* Collection) : TCollectionItem(Collection), FOldVariant(Null()) {}

// Changed(false) reaches the collection's Update and so a producer recompute; the early return
// keeps an unchanged value from starting a full pass.
void TDBSum::SetFieldName(const AnsiString& Value) {
  if (Value == FFieldName) return;
  FFieldName = Value;
  Changed(false);
}

void TDBSum::SetGroupOperation(TGroupOperation Value) {
  if (Value == FGroupOperation) return;
  FGroupOperation = Value;
  Changed(false);
}

// The setters run first, so a recompute they start cannot overwrite the copied FOldValue and
// FSumValue. FAvgCount, FAvgSum and FOldVariant keep this item's own values.
void TDBSum::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TDBSum*>(Source);
  if (!s) {
    TCollectionItem::Assign(Source);
    return;
  }
  SetGroupOperation(s->FGroupOperation);
  SetFieldName(s->FFieldName);
  FOldValue = s->FOldValue;
  FSumValue = s->FSumValue;
}

// ---- TDBSumCollection ---------------------------------------------------------------------------

TDBSumCollection::TDBSumCollection(TDBSumListProducer* Producer)
    : TCollection(ItemClassOf<TDBSum>()), FProducer(Producer) {
  SetOwner(Producer);
}

// Scans in collection order, so among duplicates the lowest index wins; the cheap operation test
// comes before the locale comparison.
TDBSum* TDBSumCollection::SumByOperationAndField(TGroupOperation Operation,
                                                 std::string_view FieldName) const {
  for (int i = 0; i < Count(); ++i) {
    TDBSum* s = Items(i);
    if (s->GroupOperation() != Operation) continue;
    // Lengths are passed explicitly, so neither string needs a terminator.
    if (CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, s->FieldName().data(),
                       static_cast<int>(s->FieldName().size()), FieldName.data(),
                       static_cast<int>(FieldName.size())) == CSTR_EQUAL)
      return s;
  }
  return nullptr;
}

TDBSum* TDBSumCollection::Add() {
  BeginUpdate();
  TDBSum* sum = nullptr;
  try {
    sum = static_cast<TDBSum*>(TCollection::Add());
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return sum;
}

void TDBSumCollection::Update(TCollectionItem* Item) {
  // The base runs first, then the producer recomputes; a collection with no producer only does the
  // base work.
  TCollection::Update(Item);
  if (FProducer) FProducer->SumCollectionChanged();
}

// ---- TDBSumListProducer -------------------------------------------------------------------------

TDBSumListProducer::TDBSumListProducer(TComponent* AOwner)
    : FOwner(AOwner),
      FSumCollection(std::make_unique<TDBSumCollection>(this)),
      FVirtualRecList(std::make_unique<TStringList>()) {
  // Sets only the flag: no data set exists yet, so SetDataSet or OwnerLoaded does the hooking.
  FActive = true;
}

TDBSumListProducer::~TDBSumListProducer() {
  // No recalculation from the collection while it goes.
  FSumCollection->BeginUpdate();
  // Passing false gives the handlers back without ClearSumValues, which would otherwise raise
  // SumListChanged from a producer being destroyed.
  Deactivate(false);
  FSumCollection.reset();
}

bool TDBSumListProducer::OwnerLoading() const {
  return FOwner && FOwner->ComponentState().Contains(csLoading);
}

bool TDBSumListProducer::OwnerDestroying() const {
  return FOwner && FOwner->ComponentState().Contains(csDestroying);
}

bool TDBSumListProducer::DesignIdle() const {
  return FOwner && FOwner->ComponentState().Contains(csDesigning) && !FDesignTimeWork;
}

void TDBSumListProducer::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TDBSumListProducer*>(Source);
  if (!s) {
    TPersistent::Assign(Source);
    return;
  }
  SetActive(s->Active());
  SetDataSet(s->DataSet());
  SetExternalRecalc(s->ExternalRecalc());
  FSumCollection->Assign(s->SumCollection());
  SumListChanged = s->SumListChanged;
  SetVirtualRecords(s->VirtualRecords());
  OnAfterRecalcAll = s->OnAfterRecalcAll;
  OnRecalcAll = s->OnRecalcAll;
}

void TDBSumListProducer::SetActive(bool Value) {
  if (Value == FActive) return;
  if (Value)
    Activate(true);
  else
    Deactivate(true);
}

void TDBSumListProducer::Activate(bool Recalc) {
  FActive = true;
  // While loading or idle in design, only the flag is kept and OwnerLoaded hooks later. Hooking
  // precedes RecalcAll because RecalcAll needs FHooked.
  if (OwnerLoading() || DesignIdle()) return;
  HookDataSetEvents();
  if (Recalc) RecalcAll();
}

void TDBSumListProducer::OwnerLoaded() {
  // A producer that is already hooked is harmless here: HookDataSetEvents returns at once, and
  // only the recompute runs.
  if (FActive && FDataSet) Activate(true);
}

void TDBSumListProducer::Deactivate(bool Clear) {
  FActive = false;
  if (OwnerLoading() || DesignIdle()) return;
  UnhookDataSetEvents();
  // The destructor passes false; SetActive and SetDataSet pass true, so their totals drop to zero
  // and SumListChanged is raised.
  if (Clear) ClearSumValues();
}

void TDBSumListProducer::SetDataSet(TDataSet* Value) {
  // This is checked before the equality return, which would otherwise ignore the current data set.
  // FActive is kept, so a later live data set hooks again.
  if (Value && Value == FDataSet && Value->ComponentState().Contains(csDestroying)) {
    UnhookDataSetEvents();
    FDataSet = nullptr;
    return;
  }
  if (Value == FDataSet) return;
  if (OwnerLoading() || DesignIdle()) {
    FDataSet = Value;
    return;
  }
  // Deactivate sets FActive to false, so the earlier state is saved in order to reactivate on the
  // new data set.
  const bool wasActive = FActive;
  Deactivate(true);
  FDataSet = Value;
  if (wasActive) Activate(true);
}

void TDBSumListProducer::SetExternalRecalc(bool Value) {
  if (Value == FExternalRecalc) return;
  FExternalRecalc = Value;
  // Runs in both directions: switching on clears the totals and raises OnRecalcAll only, while
  // switching off runs the full pass.
  RecalcAll();
}

void TDBSumListProducer::SetVirtualRecords(bool Value) {
  if (Value == FVirtualRecords) return;
  FVirtualRecords = Value;
  // Switching off needs no pass: record numbers use the data set's own once the flag is false, and
  // the old list is simply not read.
  if (Value) RecalcAll();
}

void TDBSumListProducer::SumCollectionChanged() {
  if (OwnerLoading() || OwnerDestroying()) return;
  RecalcAll();
}

void TDBSumListProducer::NotifyChanged() {
  if (SumListChanged) SumListChanged(this);
}

TField* TDBSumListProducer::SumField(const TDBSum* Sum) const {
  return FDataSet->FieldByName(Sum->FFieldName);
}

bool TDBSumListProducer::UsesVirtualRecords() const {
  return FDataSet && !FDataSet->IsSequenced() && FVirtualRecords;
}

Currency TDBSumListProducer::AverageOf(const TDBSum* Sum) {
  // Works on raw counts: an AvgSum of 250000 (25.0) over 3 gives 83333.33, rounded to 83333, so
  // 8.3333.
  if (Sum->FAvgCount == 0) return Currency();
  return Currency::FromRaw(Round(static_cast<double>(Sum->FAvgSum.Raw()) / Sum->FAvgCount));
}

// ---- Hooking ------------------------------------------------------------------------------------

void TDBSumListProducer::HookDataSetEvents() {
  // A second hook would save the producer's own lambdas as the handlers to chain to, and each
  // event would then call itself without end.
  if (!FDataSet || FHooked) return;
  TDataSource* master = FDataSet->GetDataSource();
  // The master is read once here; a master set later is not followed until the data set is hooked
  // again.
  FMasterDataSet = master ? master->DataSet() : nullptr;
  TDataSet* ds = FDataSet;
  FAfterCancel = ds->AfterCancel;
  FAfterClose = ds->AfterClose;
  FAfterEdit = ds->AfterEdit;
  FAfterInsert = ds->AfterInsert;
  FAfterOpen = ds->AfterOpen;
  FAfterPost = ds->AfterPost;
  FAfterScroll = ds->AfterScroll;
  FBeforeDelete = ds->BeforeDelete;
  // Each lambda captures this, so the producer must unhook before it goes; the destructor does so
  // through Deactivate.
  ds->AfterCancel = [this](TDataSet* d) { DataSetAfterCancel(d); };
  ds->AfterClose = [this](TDataSet* d) { DataSetAfterClose(d); };
  ds->AfterEdit = [this](TDataSet* d) { DataSetAfterEdit(d); };
  ds->AfterInsert = [this](TDataSet* d) { DataSetAfterInsert(d); };
  ds->AfterOpen = [this](TDataSet* d) { DataSetAfterOpen(d); };
  ds->AfterPost = [this](TDataSet* d) { DataSetAfterPost(d); };
  ds->AfterScroll = [this](TDataSet* d) { DataSetAfterScroll(d); };
  ds->BeforeDelete = [this](TDataSet* d) { DataSetBeforeDelete(d); };
  if (FMasterDataSet) {
    FMasterAfterScroll = FMasterDataSet->AfterScroll;
    FMasterDataSet->AfterScroll = [this](TDataSet* d) { MasterDataSetAfterScroll(d); };
  }
  FHooked = true;
}

void TDBSumListProducer::UnhookDataSetEvents() {
  if (!FHooked) return;
  // A data set (or master) being destroyed keeps no handlers worth giving back: its events
  // may already be gone.
  auto alive = [](TDataSet* d) { return d && !d->ComponentState().Contains(csDestroying); };
  if (alive(FDataSet)) {
    TDataSet* ds = FDataSet;
    ds->AfterCancel = std::move(FAfterCancel);
    ds->AfterClose = std::move(FAfterClose);
    ds->AfterEdit = std::move(FAfterEdit);
    ds->AfterInsert = std::move(FAfterInsert);
    ds->AfterOpen = std::move(FAfterOpen);
    ds->AfterPost = std::move(FAfterPost);
    ds->AfterScroll = std::move(FAfterScroll);
    ds->BeforeDelete = std::move(FBeforeDelete);
  }
  if (alive(FMasterDataSet)) FMasterDataSet->AfterScroll = std::move(FMasterAfterScroll);
  // Reset in every case, including when a dying data set kept its handlers, so the next hook
  // starts from empty fields.
  FAfterCancel = FAfterClose = FAfterEdit = FAfterInsert = FAfterOpen = FAfterPost = FAfterScroll =
      FBeforeDelete = FMasterAfterScroll = nullptr;
  FMasterDataSet = nullptr;
  FHooked = false;
  // The bookmarks belong to the data set that was hooked; a new data set must not read them.
  FVirtualRecList->Clear();
}

// ---- Record numbers -----------------------------------------------------------------------------

int TDBSumListProducer::GetRecNo() {
  if (!FDataSet) return 0;
  // The list index plus one: a bookmark not in the list gives -1 + 1, so 0.
  if (!FDataSet->IsSequenced() && FVirtualRecords && FActive)
    return FindVirtualRecord(FDataSet->Bookmark()) + 1;
  return FDataSet->RecNo();
}

void TDBSumListProducer::SetRecNo(int Value) {
  if (!FDataSet) return;
  if (!FDataSet->IsSequenced() && FVirtualRecords && FActive) {
    // With 5 entries, 0 and 6 do nothing and 3 moves to entry index 2.
    if (Value >= 1 && Value <= FVirtualRecList->Count())
      FDataSet->SetBookmark(FVirtualRecList->Get(Value - 1));
    return;
  }
  FDataSet->SetRecNo(Value);
}

int TDBSumListProducer::GetRecordCount() {
  if (!FDataSet) return 0;
  if (!FDataSet->IsSequenced() && FVirtualRecords && FActive) return FVirtualRecList->Count();
  return FDataSet->RecordCount();
}

bool TDBSumListProducer::IsSequenced() {
  if (!FDataSet) return false;
  if (FDataSet->IsSequenced()) return true;
  if (!(FVirtualRecords && FActive)) return false;
  // An empty list still counts as sequenced when the data set has no records, that is when Bof and
  // Eof are both true.
  return FVirtualRecList->Count() > 0 || (FDataSet->Bof() && FDataSet->Eof());
}

int TDBSumListProducer::FindVirtualRecord(const TBookmarkStr& Bookmark) {
  const int count = FVirtualRecList->Count();
  if (count == 0 || !FDataSet) return -1;
  // FVirtualIndex keeps the last hit, so a lookup near it compares few bookmarks; -1, set by
  // RecalcAll, and stale values restart at 0.
  if (FVirtualIndex < 0 || FVirtualIndex >= count) FVirtualIndex = 0;
  // Walk from the last position found towards the bookmark; the list is in data-set order.
  int i = FVirtualIndex;
  int c = FDataSet->CompareBookmarks(FVirtualRecList->Get(i), Bookmark);
  // With the target at index 7 and the cache at 4, c < 0 moves the search through 5 and 6 to 7,
  // where c is 0. A bookmark that falls between two entries stops the walk at an entry with c of
  // the other sign, which the check below rejects.
  if (c > 0) {
    while (c > 0) {
      if (--i < 0) return -1;
      c = FDataSet->CompareBookmarks(FVirtualRecList->Get(i), Bookmark);
    }
  } else if (c < 0) {
    while (c < 0) {
      if (++i >= count) return -1;
      c = FDataSet->CompareBookmarks(FVirtualRecList->Get(i), Bookmark);
    }
  }
  if (c != 0) return -1;
  FVirtualIndex = i;
  return i;
}

// ---- Totals -------------------------------------------------------------------------------------

void TDBSumListProducer::ClearSumValues() {
  for (int i = 0; i < FSumCollection->Count(); ++i) {
    TDBSum* s = FSumCollection->Items(i);
    // FAvgCount is zeroed too, so AverageOf gives 0 until values enter again; FOldVariant is left
    // as it is.
    s->FSumValue = s->FOldValue = s->FAvgSum = Currency();
    s->FAvgCount = 0;
  }
  NotifyChanged();
}

void TDBSumListProducer::RecalcAll() {
  if (DesignIdle()) return;
  // Calls made while unhooked or closed leave the totals as they are, without clearing them or
  // raising SumListChanged. These come from SetExternalRecalc, SetVirtualRecords and collection
  // changes.
  if (OwnerLoading() || !FActive || !FDataSet || !FDataSet->Active() || !FHooked) return;
  ClearSumValues();
  FVirtualIndex = -1;
  if (OnRecalcAll) OnRecalcAll(this);
  struct TEnd {
    TDBSumListProducer* P;
    // Runs even when the pass throws. It saves the filter state the totals now reflect, which
    // DataSetAfterScroll compares against, and clears FRecalculating.
    ~TEnd() {
      P->FSavedFiltered = P->FDataSet->Filtered();
      P->FSavedFilter = P->FDataSet->Filter();
      P->FRecalculating = false;
    }
  };
  {
    TEnd end{this};
    // With ExternalRecalc the totals stay zero unless OnRecalcAll set them, and OnAfterRecalcAll
    // is not raised.
    if (!FExternalRecalc) {
      const int n = FSumCollection->Count();
      std::vector<TDBSum*> sums;
      for (int i = 0; i < n; ++i)
        if (NeedsField(FSumCollection->Items(i))) sums.push_back(FSumCollection->Items(i));
      const bool virtualRecs = UsesVirtualRecords();
      if (!sums.empty() || virtualRecs) {
        TDataSet* ds = FDataSet;
        ds->DisableControls();
        struct TEnable {
          TDataSet* D;
          ~TEnable() { D->EnableControls(); }
        } enable{ds};
        FVirtualRecList->Clear();
        // Set before First and Next, whose AfterScroll events would otherwise start a nested
        // RecalcAll.
        FRecalculating = true;
        // The record to come back to: kept only while the pass meets it, so that a record the
        // filter now hides (or a vanished one) gives way to the first record.
        const TBookmarkStr current = ds->Bookmark();
        bool currentMet = false;
        std::vector<TField*> fields(sums.size(), nullptr);
        // Each field is looked up once, before the walk. Sum and average totals always have a name
        // here, so their pointer is never null in the loop; only a nameless count keeps nullptr.
        for (std::size_t k = 0; k < sums.size(); ++k)
          if (!sums[k]->FFieldName.empty()) fields[k] = SumField(sums[k]);
        // Totals of data fields alone need no calculated or lookup field of any record: the
        // pass leaves them out, and the move back at its end fetches the shown records whole.
        struct TSkipCalc {
          TDataSet* D;
          bool Was;
          // This undoes only a skip this pass turned on. On a normal exit the flag is already
          // restored, so nothing happens; when an exception escapes, the flag is reset and the
          // records are resynced.
          ~TSkipCalc() {
            if (!D->CalcFieldsSkipped() || Was) return;
            D->SetCalcFieldsSkipped(false);
            if (std::uncaught_exceptions() > 0) try {
                D->Resync({});
              } catch (...) {
                // The pass's own error is the one to report.
              }
          }
        } skipCalc{ds, ds->CalcFieldsSkipped()};
        // Skips only if the data set has calculated fields at all; a nameless count's nullptr does
        // not block the skip.
        if (ds->CalcFieldsSize() > 0 && std::all_of(fields.begin(), fields.end(),
                                                    [](TField* f) { return !f || f->FieldKind() == fkData; }))
          ds->SetCalcFieldsSkipped(true);
        ds->First();
        while (!ds->Eof()) {
          for (std::size_t k = 0; k < sums.size(); ++k) {
            TDBSum* s = sums[k];
            TField* f = fields[k];
            switch (s->FGroupOperation) {
              case goSum:
                if (!f->IsNull()) s->FSumValue += SumScaledValue(f);
                break;
              case goAvg:
                if (!f->IsNull()) {
                  // An average counts only non-null values: 10, null and 20 give a count of 2, an
                  // AvgSum of 300000 raw and an average of 15.0.
                  ++s->FAvgCount;
                  s->FAvgSum += SumScaledValue(f);
                }
                break;
              case goCount:
                // A count with no field counts every record, and one with a field counts only
                // where the field is not null; each adds 10000 raw, that is 1.
                if (!(f && f->IsNull())) s->FSumValue += Currency::FromRaw(10000);
                break;
            }
          }
          // Bookmarks are read only for the virtual list, or until the saved record has been met.
          if (virtualRecs || (!currentMet && !current.empty())) {
            const TBookmarkStr bm = ds->Bookmark();
            if (virtualRecs) FVirtualRecList->Add(bm);
            if (!currentMet && !current.empty() && bm == current) currentMet = true;
          }
          ds->Next();
        }
        ds->SetCalcFieldsSkipped(skipCalc.Was);
        if (currentMet)
          ds->GotoBookmark(current);
        else
          ds->First();
        // An average's FSumValue stays 0 throughout the walk and is published only here.
        for (TDBSum* s : sums)
          if (s->FGroupOperation == goAvg) s->FSumValue = AverageOf(s);
      }
      if (OnAfterRecalcAll) OnAfterRecalcAll(this);
    }
  }
  // This is the second SumListChanged of the call; the first came from ClearSumValues.
  NotifyChanged();
}

// ---- The data set's events ------------------------------------------------------------------------

void TDBSumListProducer::DataSetAfterEdit(TDataSet* DataSet) {
  // Stores the record's present contribution so AfterPost can take it out. A count stores 0 or
  // 10000; the others store SumScaledValue, plus the raw value so an average knows whether the
  // record was counted.
  if (FActive) {
    for (int i = 0; i < FSumCollection->Count(); ++i) {
      TDBSum* s = FSumCollection->Items(i);
      if (!NeedsField(s)) continue;
      if (s->FGroupOperation == goCount) {
        const bool isNull = !s->FFieldName.empty() && SumField(s)->IsNull();
        s->FOldValue = Currency::FromRaw(isNull ? 0 : 10000);
      } else {
        TField* f = SumField(s);
        s->FOldValue = SumScaledValue(f);
        s->FOldVariant = f->IsNull() ? Null() : f->Value();
      }
    }
  }
  // Chained after the producer's work, so the application's AfterEdit already sees the updated
  // OldValue.
  if (FAfterEdit) FAfterEdit(DataSet);
}

void TDBSumListProducer::DataSetAfterInsert(TDataSet* DataSet) {
  if (FActive) {
    // A new record has given nothing to any total yet, whatever values it starts with; the
    // post adds all of it.
    for (int i = 0; i < FSumCollection->Count(); ++i) {
      TDBSum* s = FSumCollection->Items(i);
      s->FOldValue = Currency();
      s->FOldVariant = Null();
    }
    // With no bookmark yet, the entry waits for AfterPost through FPendingInsert.
    if (UsesVirtualRecords()) {
      const TBookmarkStr bm = DataSet->Bookmark();
      if (!bm.empty())
        FVirtualRecList->Add(bm);
      else
        FPendingInsert = true;
    }
  }
  if (FAfterInsert) FAfterInsert(DataSet);
}

void TDBSumListProducer::DataSetAfterPost(TDataSet* DataSet) {
  if (FActive) {
    for (int i = 0; i < FSumCollection->Count(); ++i) {
      TDBSum* s = FSumCollection->Items(i);
      if (!NeedsField(s)) continue;
      switch (s->FGroupOperation) {
        case goSum: {
          TField* f = SumField(s);
          // With an old value of 5.0 and a total of 100.0, posting 7.5 gives 100 - 5 + 7.5 =
          // 102.5. After an insert the old value is 0.
          s->FSumValue -= s->FOldValue;
          if (!f->IsNull()) s->FSumValue += SumScaledValue(f);
          break;
        }
        case goAvg: {
          TField* f = SumField(s);
          // FOldVariant says whether the record was counted before: null to value adds one, value
          // to null takes one away, and value to value keeps the count. FOldValue is 0 for an old
          // null, so subtracting it is harmless.
          if (f->IsNull()) {
            if (!s->FOldVariant.IsNull()) --s->FAvgCount;
            s->FAvgSum -= s->FOldValue;
          } else {
            if (s->FOldVariant.IsNull()) ++s->FAvgCount;
            s->FAvgSum = s->FAvgSum - s->FOldValue + SumScaledValue(f);
          }
          s->FSumValue = AverageOf(s);
          break;
        }
        case goCount: {
          const bool isNull = !s->FFieldName.empty() && SumField(s)->IsNull();
          s->FSumValue -= s->FOldValue;
          if (!isNull) s->FSumValue += Currency::FromRaw(10000);
          break;
        }
      }
    }
    // Puts the posted record's bookmark at its sorted place, starting from the cached index.
    if (UsesVirtualRecords() && FPendingInsert) {
      const TBookmarkStr bm = DataSet->Bookmark();
      const int count = FVirtualRecList->Count();
      int i = (FVirtualIndex < 0 || FVirtualIndex >= count) ? 0 : FVirtualIndex;
      if (count == 0) {
        FVirtualRecList->Add(bm);
      } else {
        // Step back while the entry sorts after the new bookmark, forward while it sorts before;
        // the new one goes after the last entry that sorts before it.
        while (i > 0 && DataSet->CompareBookmarks(FVirtualRecList->Get(i), bm) > 0) --i;
        while (i < count && DataSet->CompareBookmarks(FVirtualRecList->Get(i), bm) < 0) ++i;
        FVirtualRecList->Insert(i, bm);
      }
      FPendingInsert = false;
    }
    // Raised only while active; an inactive producer only chains the event.
    NotifyChanged();
  }
  if (FAfterPost) FAfterPost(DataSet);
}

void TDBSumListProducer::DataSetBeforeDelete(TDataSet* DataSet) {
  // The application's handler runs first; if it raises to stop the delete, nothing below runs and
  // the totals are untouched.
  if (FBeforeDelete) FBeforeDelete(DataSet);
  if (!FActive) return;
  for (int i = 0; i < FSumCollection->Count(); ++i) {
    TDBSum* s = FSumCollection->Items(i);
    if (!NeedsField(s)) continue;
    switch (s->FGroupOperation) {
      case goSum:
        // SumScaledValue gives 0 for null, so only the average's count needs a null test.
        s->FSumValue -= SumScaledValue(SumField(s));
        break;
      case goAvg: {
        TField* f = SumField(s);
        s->FAvgSum -= SumScaledValue(f);
        if (!f->IsNull()) --s->FAvgCount;
        s->FSumValue = AverageOf(s);
        break;
      }
      case goCount:
        if (!(!s->FFieldName.empty() && SumField(s)->IsNull())) s->FSumValue -= Currency::FromRaw(10000);
        break;
    }
  }
  if (UsesVirtualRecords()) {
    // Looked up before the delete, while the bookmark still names the record.
    const int i = FindVirtualRecord(DataSet->Bookmark());
    if (i >= 0) FVirtualRecList->Delete(i);
  }
  NotifyChanged();
}

void TDBSumListProducer::DataSetAfterCancel(TDataSet* DataSet) {
  if (FAfterCancel) FAfterCancel(DataSet);
  // A cancelled insert never posts, so its pending bookmark is dropped; the totals need nothing
  // because the insert added nothing.
  if (FActive) FPendingInsert = false;
}

void TDBSumListProducer::DataSetAfterOpen(TDataSet* DataSet) {
  if (FActive) RecalcAll();
  if (FAfterOpen) FAfterOpen(DataSet);
}

void TDBSumListProducer::DataSetAfterClose(TDataSet* DataSet) {
  if (FActive) {
    ClearSumValues();
    FRecalculating = false;
  }
  // Cleared even while inactive: the bookmarks name records of a closed data set.
  FVirtualRecList->Clear();
  if (FAfterClose) FAfterClose(DataSet);
}

void TDBSumListProducer::DataSetAfterScroll(TDataSet* DataSet) {
  if (FAfterScroll) FAfterScroll(DataSet);
  if (!FActive || FRecalculating) return;
  // Recomputes when filtering was switched on or off, or when the filter text changed while
  // filtering is on. A text change while filtering is off is ignored.
  if ((DataSet->Filtered() && DataSet->Filter() != FSavedFilter) || DataSet->Filtered() != FSavedFiltered)
    RecalcAll();
}

void TDBSumListProducer::MasterDataSetAfterScroll(TDataSet* DataSet) {
  if (FMasterAfterScroll) FMasterAfterScroll(DataSet);
  if (!FActive || FRecalculating || !FDataSet) return;
  // A pending edit of the detail is not posted behind the user's back by the pass.
  if (FDataSet->State() == dsEdit || FDataSet->State() == dsInsert) return;
  RecalcAll();
}
