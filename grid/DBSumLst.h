// Running totals of fields of one data set, for the grid's footer rows.
//
// TDBSumListProducer keeps a collection of totals (TDBSum: a field and an operation, sum, average
// or count). It attaches itself to the data set by putting its own handlers in place of eight of
// the data set's events (and the master data set's AfterScroll), calling the handlers it replaced;
// it recomputes every total in one pass when the data set opens, when its filter changes, when
// the set of totals changes or on demand, and then follows the data set record by record: an
// edit remembers the record's old contribution, a post subtracts it and adds the new one, a
// delete subtracts.
//
// Every total is a Currency: a 64-bit count of ten-thousandths. A field value enters as
// Round(AsFloat * 10000) (halves to even, as the runtime's Round), one counted record as 10000,
// and an average is Round(AvgSum / AvgCount), 0 while nothing was counted.
//
//   inactive --Active(true)/Activate--> hooked: RecalcAll, then incremental upkeep
//   hooked   --Active(false)/Deactivate--> inactive, the data set's handlers given back, totals 0
//
// The chain of handlers: the producer's AfterScroll, BeforeDelete, AfterCancel and the master's
// AfterScroll call the handler they replaced first; AfterOpen, AfterClose, AfterEdit,
// AfterInsert and AfterPost call it after their own work. An application that assigns one of
// these events while the producer is hooked cuts the producer off until it is hooked again.
//
// Virtual records: a data set that cannot number its records (IsSequenced false) can be given
// record numbers by a list of its bookmarks in data-set order, built by the full pass and kept
// up to date on insert, post and delete.
#pragma once

#include <memory>

#include "framework/base/Classes.h"
#include "framework/base/Format.h"
#include "framework/base/Variant.h"
#include "framework/data/DB.h"

class TDBSumListProducer;

enum TGroupOperation { goSum, goAvg, goCount };

// One total.
class TDBSum : public TCollectionItem {
 public:
  explicit TDBSum(TCollection* Collection);

  // Compared case-sensitively: setting the same name again changes nothing.
  const AnsiString& FieldName() const { return FFieldName; }
  void SetFieldName(const AnsiString& Value);
  TGroupOperation GroupOperation() const { return FGroupOperation; }
  void SetGroupOperation(TGroupOperation Value);
  // From another TDBSum: GroupOperation, FieldName, OldValue and SumValue.
  void Assign(TPersistent* Source) override;

  // The published result: the sum, the average or the count.
  Currency SumValue() const { return FSumValue; }
  void SetSumValue(Currency Value) { FSumValue = Value; }
  // The contribution of the record under edit before the edit.
  Currency OldValue() const { return FOldValue; }
  // The values that entered an average, and their sum.
  int AvgCount() const { return FAvgCount; }
  Currency AvgSum() const { return FAvgSum; }
  // The field's value before the edit (Null when it was null).
  const Variant& OldVariant() const { return FOldVariant; }

 private:
  friend class TDBSumListProducer;
  AnsiString FFieldName;
  TGroupOperation FGroupOperation = goSum;
  Currency FOldValue;
  int FAvgCount = 0;
  Currency FAvgSum;
  Variant FOldVariant;
  Currency FSumValue;
};

class TDBSumCollection : public TCollection {
 public:
  explicit TDBSumCollection(TDBSumListProducer* Producer);
  TDBSum* Items(int Index) const { return static_cast<TDBSum*>(TCollection::Items(Index)); }
  // The new total is counted once it is whole: the collection's change is told after its
  // construction, not from the base item's (which would read its unmade name and operation).
  TDBSum* Add();
  TDBSumListProducer* Producer() const { return FProducer; }
  // The first total of that operation whose field name equals FieldName without regard to case
  // (the locale's comparison); nullptr when none.
  TDBSum* SumByOperationAndField(TGroupOperation Operation, std::string_view FieldName) const;

 protected:
  // The set of totals changed: the producer recomputes them.
  void Update(TCollectionItem* Item) override;

 private:
  TDBSumListProducer* FProducer;
};

class TDBSumListProducer : public TPersistent {
 public:
  // Active from the start; does nothing while its owner is being designed unless
  // DesignTimeWork is set.
  explicit TDBSumListProducer(TComponent* AOwner);
  // Gives the data set's handlers back; the totals are left as they are.
  ~TDBSumListProducer() override;

  // From another producer: Active, DataSet, ExternalRecalc, the totals, SumListChanged,
  // VirtualRecords, OnAfterRecalcAll and OnRecalcAll, each through its writer.
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() const override { return FOwner; }
  TComponent* Owner() const { return FOwner; }

  bool Active() const { return FActive; }
  // The owner finished loading: an active producer hooks its data set and counts the totals
  // (both were left out while the owner loaded).
  void OwnerLoaded();
  // True hooks the data set and recomputes; false gives the handlers back and clears the totals.
  void SetActive(bool Value);
  TDataSet* DataSet() const { return FDataSet; }
  // A new data set: the old one is given back (totals cleared) and, while active, the new one
  // is hooked and the totals recomputed. Handing in the current data set while it is being
  // destroyed lets go of it.
  void SetDataSet(TDataSet* Value);
  // The application computes the totals itself in OnRecalcAll: the full pass is left out.
  bool ExternalRecalc() const { return FExternalRecalc; }
  void SetExternalRecalc(bool Value);
  bool VirtualRecords() const { return FVirtualRecords; }
  void SetVirtualRecords(bool Value);
  bool DesignTimeWork() const { return FDesignTimeWork; }
  void SetDesignTimeWork(bool Value) { FDesignTimeWork = Value; }
  bool Hooked() const { return FHooked; }
  bool Recalculating() const { return FRecalculating; }
  TDBSumCollection* SumCollection() const { return FSumCollection.get(); }
  void SetSumCollection(TDBSumCollection* Value) { FSumCollection->Assign(Value); }
  // The bookmarks of the virtual records, in data-set order.
  TStringList* VirtualRecList() const { return FVirtualRecList.get(); }
  TDataSet* MasterDataSet() const { return FMasterDataSet; }

  // Record numbers: from the virtual records while the data set is not sequenced and
  // VirtualRecords is on and the producer active; otherwise the data set's own.
  virtual int GetRecNo();
  virtual void SetRecNo(int Value);
  virtual int GetRecordCount();
  virtual bool IsSequenced();
  // The position of Bookmark in the virtual records, -1 when absent.
  virtual int FindVirtualRecord(const TBookmarkStr& Bookmark);

  // Zeroes every total, then SumListChanged.
  virtual void ClearSumValues();
  // The full recalculation (see the header comment). The data set comes back to the record that
  // was current when that record is still there and passes the filter, else to the first one.
  virtual void RecalcAll();

  // Raised before the full pass (the application's own totals go here with ExternalRecalc),
  // after it (not with ExternalRecalc), and after every change of the totals.
  TNotifyEvent OnRecalcAll;
  TNotifyEvent OnAfterRecalcAll;
  TNotifyEvent SumListChanged;

 protected:
  virtual void HookDataSetEvents();
  virtual void UnhookDataSetEvents();
  // The hooking state, for descendants that hook nothing while designed.
  void SetHooked(bool Value) { FHooked = Value; }
  void Activate(bool Recalc);
  void Deactivate(bool Clear);
  bool OwnerLoading() const;
  bool OwnerDestroying() const;
  // The owner is designed and the producer may not work then.
  bool DesignIdle() const;

  virtual void DataSetAfterCancel(TDataSet* DataSet);
  virtual void DataSetAfterClose(TDataSet* DataSet);
  virtual void DataSetAfterEdit(TDataSet* DataSet);
  virtual void DataSetAfterInsert(TDataSet* DataSet);
  virtual void DataSetAfterOpen(TDataSet* DataSet);
  virtual void DataSetAfterPost(TDataSet* DataSet);
  virtual void DataSetAfterScroll(TDataSet* DataSet);
  virtual void DataSetBeforeDelete(TDataSet* DataSet);
  virtual void MasterDataSetAfterScroll(TDataSet* DataSet);

 private:
  friend class TDBSumCollection;
  void SumCollectionChanged();
  void NotifyChanged();
  // The field a total reads: FieldByName, raising the data set's error for a missing field.
  TField* SumField(const TDBSum* Sum) const;
  bool UsesVirtualRecords() const;
  static bool NeedsField(const TDBSum* Sum) {
    return Sum->FGroupOperation == goCount || !Sum->FFieldName.empty();
  }
  static Currency AverageOf(const TDBSum* Sum);

  bool FVirtualRecords = false;
  bool FRecalculating = false;
  bool FActive = false;
  TDataSet* FDataSet = nullptr;
  bool FDesignTimeWork = false;
  bool FHooked = false;
  bool FExternalRecalc = false;
  AnsiString FSavedFilter;
  bool FSavedFiltered = false;
  TDataSet* FMasterDataSet = nullptr;
  int FVirtualIndex = -1;
  TComponent* FOwner;
  std::unique_ptr<TDBSumCollection> FSumCollection;
  bool FPendingInsert = false;
  std::unique_ptr<TStringList> FVirtualRecList;
  TDataSetNotifyEvent FAfterCancel, FAfterClose, FAfterEdit, FAfterInsert, FAfterOpen, FAfterPost,
      FAfterScroll, FBeforeDelete, FMasterAfterScroll;
};

// The contribution of a field value to a total: Round(AsFloat * 10000), 0 for null and for a
// text that is no number.
Currency SumScaledValue(TField* Field);
