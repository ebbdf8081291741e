#include "reports/FR_DSet.h"

#include <gtest/gtest.h>

#include <memory>

#include "reports/FR_Intf.h"

namespace {

// Walks a report data set as a band does and counts the records it prints.
int Walk(TfrDataset& ds, int limit = 100) {
  int printed = 0;
  ds.First();
  while (!ds.Eof() && printed < limit) {
    ++printed;
    ds.Next();
  }
  return printed;
}

TEST(ReportDataset, CountRangeEndsAfterItsRecords) {
  TvuDoroDataset ds(nullptr);
  int firsts = 0, nexts = 0, priors = 0;
  ds.OnFirst = [&](TObject*) { ++firsts; };
  ds.OnNext = [&](TObject*) { ++nexts; };
  ds.OnPrior = [&](TObject*) { ++priors; };
  ds.SetRangeEnd(reCount);
  ds.SetRangeEndCount(3);
  ds.First();
  EXPECT_FALSE(ds.Eof());
  ds.Next();
  ds.Next();
  EXPECT_FALSE(ds.Eof());
  ds.Next();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.RecordsMoved(), 3);
  EXPECT_EQ(nexts, 2);  // not raised for the move that used the range up
  ds.Prior();
  EXPECT_EQ(ds.RecordsMoved(), 2);
  EXPECT_EQ(priors, 1);
  EXPECT_EQ(Walk(ds), 3);
  EXPECT_EQ(firsts, 2);
}

TEST(ReportDataset, EventsDecideTheEndOfAnOpenRange) {
  TvuDoroDataset ds(nullptr);
  int row = 0;
  ds.OnFirst = [&](TObject*) { row = 1; };
  ds.OnNext = [&](TObject*) { ++row; };
  ds.OnCheckEOF = [&](TObject*, bool& eof) { eof = row > 4; };
  EXPECT_EQ(Walk(ds), 4);
  ds.OnCheckEOF = nullptr;
  EXPECT_EQ(Walk(ds, 10), 10);  // nothing ends it
}

// A report data set that counts how often it is initialised.
class CountingDataset : public TfrDataset {
 public:
  using TfrDataset::TfrDataset;
  int inits = 0;
  void Init() override { ++inits; }
};

TEST(ReportDataset, BandNamesResolveToDataSets) {
  TComponent owner(nullptr);
  auto* named = new CountingDataset(&owner);
  named->SetName("frUser");
  auto* other = new TComponent(&owner);
  other->SetName("NotADataSet");

  bool created = false;
  std::unique_ptr<TfrDataset> five(frResolveDataSource("5", &owner, created));
  ASSERT_TRUE(five);
  EXPECT_TRUE(created);
  EXPECT_NE(dynamic_cast<TvuDoroDataset*>(five.get()), nullptr);
  EXPECT_EQ(five->Owner(), nullptr);
  EXPECT_EQ(Walk(*five), 5);
  std::unique_ptr<TfrDataset> twelve(frResolveDataSource("12", &owner, created));
  EXPECT_EQ(Walk(*twelve), 12);

  EXPECT_EQ(frResolveDataSource("FRUSER", &owner, created), named);
  EXPECT_FALSE(created);
  EXPECT_EQ(named->inits, 1);
  EXPECT_EQ(frResolveDataSource("Missing", &owner, created), nullptr);
  EXPECT_EQ(frResolveDataSource("5x", &owner, created), nullptr);  // not a count: a name nobody has
  EXPECT_EQ(frResolveDataSource("", &owner, created), nullptr);
  EXPECT_THROW(frResolveDataSource("NotADataSet", &owner, created), EInvalidCast);
}

}  // namespace
