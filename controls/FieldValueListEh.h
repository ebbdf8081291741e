// Two non-visual helpers tied to a data set: TDataLinkEh, a data link that hands every data
// event to a handler, and TDatasetFieldValueListEh, the sorted distinct values of one field
// (the grid's filter drop-downs offer them), rebuilt lazily when the data set changes.
#pragma once

#include <functional>
#include <memory>

#include "framework/base/Classes.h"
#include "framework/data/DB.h"

using TDataEventEh = std::function<void(TDataEvent Event, std::intptr_t Info)>;

class TDataLinkEh : public TDataLink {
 public:
  TDataEventEh OnDataEvent;

 protected:
  void DataEvent(TDataEvent Event, std::intptr_t Info) override;
};

// How the grid's filter drop-downs reach a list of values.
class IFieldValueListEh {
 public:
  virtual ~IFieldValueListEh() = default;
  virtual TStrings* GetValues() = 0;
};

// The distinct texts (AsString) of FieldName over the data set's records, sorted by the locale
// without regard to case (texts that differ only in case count as one; the first met stays).
//
// Reading Values rebuilds the list when the data set changed since (data set, property or
// field-list change). The rebuild walks the records with the controls disabled and comes back
// to the record that was current; it never posts: while the data set edits or inserts (or is
// closed) the list is left as it is and stays marked for rebuilding.
class TDatasetFieldValueListEh : public TObject, public IFieldValueListEh {
 public:
  TDatasetFieldValueListEh();
  ~TDatasetFieldValueListEh() override;

  const AnsiString& FieldName() const { return FFieldName; }
  void SetFieldName(const AnsiString& Value);
  TDataSet* DataSet() const { return FDataSource->DataSet(); }
  void SetDataSet(TDataSet* Value);
  TStringList* Values();
  TStrings* GetValues() override { return Values(); }
  bool NeedRefresh() const { return FNeedRefresh; }

 protected:
  virtual void DataEvent(TDataEvent Event, std::intptr_t Info);
  void RefreshValues();

 private:
  std::unique_ptr<TStringList> FValues;
  bool FNeedRefresh = true;
  AnsiString FFieldName;
  std::unique_ptr<TDataSource> FDataSource;
  std::unique_ptr<TDataLinkEh> FDataLink;
};
