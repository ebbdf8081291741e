/*
 * Keeps the base range count that the data set subclasses build on. First resets the count of
 * records moved, Next and Prior raise and lower it, and Eof compares it with the count range.
 * frResolveDataSource turns a band's data source name into a data set.
 */
#include "reports/FR_DSet.h"

#include <memory>

#include "framework/base/Format.h"
#include "reports/FR_Utils.h"

TfrDataset::TfrDataset(TComponent* AOwner) : TComponent(AOwner) {}

void TfrDataset::First() {
  FRecordsMoved = 0;
  if (OnFirst) OnFirst(this);
}

void TfrDataset::Next() {
  ++FRecordsMoved;
  // With a count of 3, the third Next reaches 3 and skips OnNext, the same point at which Eof
  // turns true.
  if (FRangeEnd == reCount && FRecordsMoved >= FRangeEndCount) return;
  if (OnNext) OnNext(this);
}

void TfrDataset::Prior() {
  --FRecordsMoved;
  if (OnPrior) OnPrior(this);
}

bool TfrDataset::Eof() {
  bool result = FRangeEnd == reCount && FRecordsMoved >= FRangeEndCount;
  if (OnCheckEOF) OnCheckEOF(this, result);
  return result;
}

TfrDataset* frResolveDataSource(std::string_view Name, TComponent* Owner, bool& Created) {
  Created = false;
  int count = 0;
  // A name counts as a number only when it is all digits and starts with 1 to 9, so "0" or "07" is
  // looked up as a component path.
  if (!Name.empty() && Name[0] >= '1' && Name[0] <= '9' &&
      Name.find_first_not_of("0123456789") == Name.npos && TryStrToInt(Name, count)) {
    // The unique_ptr frees the new data set if Init throws; release hands it to the caller.
    auto ds = std::make_unique<TvuDoroDataset>(nullptr);
    ds->SetRangeEnd(reCount);
    ds->SetRangeEndCount(count);
    ds->Init();
    Created = true;
    return ds.release();
  }
  TComponent* c = FindComponentPath(Owner, Name);
  if (!c) return nullptr;
  auto* ds = dynamic_cast<TfrDataset*>(c);
  if (!ds) throw EInvalidCast("Invalid class typecast");
  ds->Init();
  return ds;
}
