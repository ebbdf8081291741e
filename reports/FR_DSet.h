// Report data sets: what a data band walks. A report data set has six operations (Init, Exit,
// First, Next, Prior, Eof) and a range: where First goes (the first record, or the record that
// was current at Init) and where the walk ends (the last record, the record current at Init, or
// after a count of records).
//
// TvuDoroDataset has no data of its own: its events, or a record count, decide when it ends.
// TfrDBDataSet (FR_DBSet.h) walks a table of the program.
#pragma once

#include <functional>
#include <string_view>

#include "framework/base/Classes.h"
#include "framework/base/System.h"

enum TRangeBegin { rbFirst, rbCurrent };
enum TRangeEnd { reLast, reCurrent, reCount };

// May change the answer of Eof.
using TCheckEOFEvent = std::function<void(TObject* Sender, bool& Eof)>;

class TfrDataset : public TComponent {
 public:
  explicit TfrDataset(TComponent* AOwner);

  virtual void Init() {}
  virtual void Exit() {}
  // RecordsMoved := 0; OnFirst.
  virtual void First();
  // RecordsMoved + 1; OnNext, unless a count range has just been used up.
  virtual void Next();
  // RecordsMoved - 1; OnPrior.
  virtual void Prior();
  // True when a count range is used up; OnCheckEOF may change the answer.
  virtual bool Eof();

  TRangeBegin RangeBegin() const { return FRangeBegin; }
  void SetRangeBegin(TRangeBegin value) { FRangeBegin = value; }
  TRangeEnd RangeEnd() const { return FRangeEnd; }
  void SetRangeEnd(TRangeEnd value) { FRangeEnd = value; }
  int RangeEndCount() const { return FRangeEndCount; }
  void SetRangeEndCount(int value) { FRangeEndCount = value; }
  // Records moved since First.
  int RecordsMoved() const { return FRecordsMoved; }

  TCheckEOFEvent OnCheckEOF;
  TNotifyEvent OnFirst;
  TNotifyEvent OnNext;
  TNotifyEvent OnPrior;

 protected:
  TRangeBegin FRangeBegin = rbFirst;
  TRangeEnd FRangeEnd = reLast;
  int FRangeEndCount = 0;
  int FRecordsMoved = 0;
};

class TvuDoroDataset : public TfrDataset {
 public:
  using TfrDataset::TfrDataset;
};

// The data set a band names. A name that is a number (1 to 9 first) makes a new TvuDoroDataset
// without owner that ends after that many records (Created is set; the caller frees it). Any
// other name is a component path from Owner (FR_Utils.h): a component found there must be a
// TfrDataset (else EInvalidCast "Invalid class typecast"); none found gives nullptr. The data
// set found or made is initialised (Init).
TfrDataset* frResolveDataSource(std::string_view Name, TComponent* Owner, bool& Created);
