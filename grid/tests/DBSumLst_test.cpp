// The running totals over a small in-memory data set: the full pass, the upkeep on edit, post
// and delete, the recalculation after a filter change, the chain of handlers, virtual records.
#include "grid/DBSumLst.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/data/tests/TestDataSet.h"
#include "grid/tests/GridFixture.h"

namespace {

struct TSums {
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
  TTestDataSet* D = new TTestDataSet(Owner.get());
  TDBSumListProducer P{Owner.get()};
  TSums() { D->AddField("NAME", ftString, 10).AddField("AMOUNT", ftFloat).AddField("QTY", ftInteger); }
  TDBSum* Add(TGroupOperation op, const char* field) {
    TDBSum* s = P.SumCollection()->Add();
    s->SetGroupOperation(op);
    s->SetFieldName(field);
    return s;
  }
  Int64 Raw(int i) const { return P.SumCollection()->Items(i)->SumValue().Raw(); }
  AnsiString Name() const { return D->FieldByName("NAME")->AsString(); }
  bool Accept(const char* hidden) { return D->FieldByName("NAME")->AsString() != hidden; }
};

TEST(DBSumLst, FullPassSumsAveragesAndCountsInTenThousandths) {
  TSums t;
  t.D->AddRecord({"a", 1.00004, 1});
  t.D->AddRecord({"b", 2.00004, Null()});
  t.D->AddRecord({"c", Null(), 2});
  t.D->Open();
  t.Add(goSum, "AMOUNT");
  t.Add(goAvg, "QTY");
  t.Add(goCount, "");
  t.Add(goCount, "QTY");
  t.Add(goAvg, "AMOUNT");
  t.P.SetDataSet(t.D);
  // Each value is rounded to four decimals as it enters: 10000 + 20000.
  EXPECT_EQ(t.Raw(0), 30000);
  // (1 + 2) / 2 = 1.5 over the non-null values.
  EXPECT_EQ(t.Raw(1), 15000);
  EXPECT_EQ(t.Raw(2), 30000);
  EXPECT_EQ(t.Raw(3), 20000);
  EXPECT_EQ(t.Raw(4), 15000);
  EXPECT_EQ(t.P.SumCollection()->SumByOperationAndField(goSum, "amount"), t.P.SumCollection()->Items(0));
  EXPECT_EQ(t.P.SumCollection()->SumByOperationAndField(goAvg, "NAME"), nullptr);
}

TEST(DBSumLst, AnAverageOfNoValuesIsZeroAndHalvesRoundToEven) {
  TSums t;
  t.D->AddRecord({"a", Null(), Null()});
  t.D->Open();
  t.Add(goAvg, "QTY");
  t.P.SetDataSet(t.D);
  EXPECT_EQ(t.Raw(0), 0);
  // Three values whose average is 0.00005 in ten-thousandths: 0.5 rounds to 0, 1.5 to 2.
  t.D->Close();
  TSums u;
  u.D->AddRecord({"a", 0.0001, 0});
  u.D->AddRecord({"b", 0.0000, 0});
  u.D->Open();
  u.Add(goAvg, "AMOUNT");
  u.P.SetDataSet(u.D);
  EXPECT_EQ(u.Raw(0), 0);  // (1 + 0) / 2 = 0.5 -> 0
}

TEST(DBSumLst, PostingNullThenAValueThenNullAgainFollowsSumAndAverageCount) {
  TSums t;
  t.D->AddRecord({"a", 10.0, 1});
  t.D->AddRecord({"b", Null(), 2});
  t.D->Open();
  TDBSum* sum = t.Add(goSum, "AMOUNT");
  TDBSum* avg = t.Add(goAvg, "AMOUNT");
  TDBSum* cnt = t.Add(goCount, "AMOUNT");
  t.P.SetDataSet(t.D);
  int changes = 0;
  t.P.SumListChanged = [&](TObject*) { ++changes; };
  t.D->Next();
  ASSERT_EQ(t.Name(), "b");
  t.D->Edit();
  t.D->FieldByName("AMOUNT")->SetAsFloat(5.0);
  t.D->Post();
  EXPECT_EQ(sum->SumValue().Raw(), 150000);
  EXPECT_EQ(avg->AvgCount(), 2);
  EXPECT_EQ(avg->SumValue().Raw(), 75000);
  EXPECT_EQ(cnt->SumValue().Raw(), 20000);
  t.D->Edit();
  t.D->FieldByName("AMOUNT")->Clear();
  t.D->Post();
  EXPECT_EQ(sum->SumValue().Raw(), 100000);
  EXPECT_EQ(avg->AvgCount(), 1);
  EXPECT_EQ(avg->SumValue().Raw(), 100000);
  EXPECT_EQ(cnt->SumValue().Raw(), 10000);
  EXPECT_EQ(changes, 2);
}

TEST(DBSumLst, InsertAndDeleteKeepTheTotals) {
  TSums t;
  t.D->AddRecord({"a", 1.0, 1});
  t.D->Open();
  TDBSum* sum = t.Add(goSum, "AMOUNT");
  TDBSum* records = t.Add(goCount, "");
  TDBSum* filled = t.Add(goCount, "QTY");
  t.P.SetDataSet(t.D);
  // A record that starts with values (OnNewRecord) counts once when posted.
  t.D->OnNewRecord = [](TDataSet* d) { d->FieldByName("QTY")->SetAsInteger(7); };
  t.D->Append();
  t.D->FieldByName("AMOUNT")->SetAsFloat(2.5);
  t.D->Post();
  EXPECT_EQ(sum->SumValue().Raw(), 35000);
  EXPECT_EQ(records->SumValue().Raw(), 20000);
  EXPECT_EQ(filled->SumValue().Raw(), 20000);
  t.D->First();
  t.D->Delete();
  EXPECT_EQ(sum->SumValue().Raw(), 25000);
  EXPECT_EQ(records->SumValue().Raw(), 10000);
  EXPECT_EQ(filled->SumValue().Raw(), 10000);
  // A cancelled insert changes nothing.
  t.D->Append();
  t.D->Cancel();
  EXPECT_EQ(records->SumValue().Raw(), 10000);
}

TEST(DBSumLst, AFilterChangeRecalculatesOnTheNextScrollAndKeepsTheRecord) {
  TSums t;
  for (const char* n : {"a", "b", "c", "d"}) t.D->AddRecord({n, 1.0, 1});
  t.D->Open();
  TDBSum* cnt = t.Add(goCount, "");
  t.P.SetDataSet(t.D);
  int recalcs = 0;
  t.P.OnRecalcAll = [&](TObject*) { ++recalcs; };
  const char* hidden = "a";
  t.D->OnFilterRecord = [&](TDataSet* d, bool& accept) {
    accept = d->FieldByName("NAME")->AsString() != hidden;
  };
  t.D->SetFiltered(true);  // the data set scrolls to its first record: the change is noticed
  EXPECT_EQ(recalcs, 1);
  EXPECT_EQ(cnt->SumValue().Raw(), 30000);
  EXPECT_EQ(t.Name(), "b");
  t.D->Next();
  EXPECT_EQ(recalcs, 1);  // nothing changed since
  // A new filter text while filtered recalculates too; a Locate right after it ends on the
  // record it found.
  hidden = "b";
  t.D->SetFilter("NAME <> 'b'");
  ASSERT_TRUE(t.D->Locate("NAME", "c", {}));
  EXPECT_EQ(recalcs, 2);
  EXPECT_EQ(t.Name(), "c");
  // A current record that the new filter hides gives way to the first one.
  hidden = "c";
  t.D->SetFilter("NAME <> 'c'");
  t.P.RecalcAll();
  EXPECT_EQ(t.Name(), "a");
  EXPECT_EQ(cnt->SumValue().Raw(), 30000);
}

TEST(DBSumLst, ExternalRecalcMakesNoPassAndNoAfterEvent) {
  TSums t;
  t.D->AddRecord({"a", 4.0, 1});
  t.D->AddRecord({"b", 5.0, 1});
  t.D->Open();
  TDBSum* sum = t.Add(goSum, "AMOUNT");
  t.P.SetDataSet(t.D);
  t.D->Next();
  std::vector<std::string> log;
  t.P.OnRecalcAll = [&](TObject*) {
    log.push_back("recalc");
    if (t.P.SumCollection()->Count() > 0) sum->SetSumValue(Currency::FromInt(42));
  };
  t.P.OnAfterRecalcAll = [&](TObject*) { log.push_back("after"); };
  t.P.SumListChanged = [&](TObject*) { log.push_back("changed"); };
  t.P.SetExternalRecalc(true);
  EXPECT_EQ(log, (std::vector<std::string>{"changed", "recalc", "changed"}));
  EXPECT_EQ(sum->SumValue().Raw(), 420000);
  EXPECT_EQ(t.Name(), "b");
  // A producer with nothing to pass over leaves the position and still raises both events.
  t.P.SumCollection()->Clear();
  log.clear();
  t.P.SetExternalRecalc(false);
  EXPECT_EQ(log, (std::vector<std::string>{"changed", "recalc", "after", "changed"}));
  EXPECT_EQ(t.Name(), "b");
}

TEST(DBSumLst, ReplacedHandlersAreChainedInOrderAndGivenBack) {
  TSums t;
  t.D->AddRecord({"a", 1.0, 1});
  t.D->AddRecord({"b", 2.0, 1});
  t.D->Open();
  TDBSum* sum = t.Add(goSum, "AMOUNT");
  std::vector<std::string> log;
  t.D->AfterPost = [&](TDataSet*) { log.push_back("post:" + std::to_string(sum->SumValue().Raw())); };
  t.D->BeforeDelete = [&](TDataSet*) { log.push_back("delete:" + std::to_string(sum->SumValue().Raw())); };
  t.D->AfterScroll = [&](TDataSet*) { log.push_back("scroll"); };
  t.P.SetDataSet(t.D);
  log.clear();
  t.D->Edit();
  t.D->FieldByName("AMOUNT")->SetAsFloat(3.0);
  t.D->Post();    // the application's AfterPost sees the new total: it runs after the producer's
  t.D->Delete();  // its BeforeDelete the old one: it runs first
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "post:50000");
  EXPECT_EQ(log[1], "delete:50000");
  EXPECT_EQ(log[2], "scroll");
  EXPECT_EQ(sum->SumValue().Raw(), 20000);
  t.P.SetActive(false);
  EXPECT_EQ(sum->SumValue().Raw(), 0);
  log.clear();
  t.D->Edit();
  t.D->FieldByName("AMOUNT")->SetAsFloat(9.0);
  t.D->Post();
  EXPECT_EQ(log, (std::vector<std::string>{"post:0"}));
  // Active again: hooked and recalculated.
  t.P.SetActive(true);
  EXPECT_EQ(sum->SumValue().Raw(), 90000);
  t.P.SetDataSet(nullptr);
  EXPECT_FALSE(t.P.Hooked());
  log.clear();
  t.D->First();
  EXPECT_EQ(log, (std::vector<std::string>{"scroll"}));
}

TEST(DBSumLst, CloseClearsAndOpenRecalculates) {
  TSums t;
  t.D->AddRecord({"a", 1.5, 1});
  t.D->Open();
  TDBSum* sum = t.Add(goSum, "AMOUNT");
  t.P.SetDataSet(t.D);
  t.D->Close();
  EXPECT_EQ(sum->SumValue().Raw(), 0);
  t.D->Open();
  EXPECT_EQ(sum->SumValue().Raw(), 15000);
  // A total naming no field raises the data set's error from the pass.
  EXPECT_THROW(sum->SetFieldName("NOPE"), EDatabaseError);
  EXPECT_FALSE(t.D->ControlsDisabled());
  EXPECT_FALSE(t.P.Recalculating());
  t.D->Close();
  EXPECT_THROW(t.D->Open(), EDatabaseError);
}

TEST(DBSumLst, VirtualRecordsNumberAnUnsequencedDataSet) {
  TSums t;
  for (const char* n : {"a", "b", "c", "d"}) t.D->AddRecord({n, 1.0, 1});
  t.D->OnFilterRecord = [](TDataSet* d, bool& accept) { accept = d->FieldByName("NAME")->AsString() != "b"; };
  t.D->SetFiltered(true);
  t.D->Open();
  ASSERT_FALSE(t.D->IsSequenced());
  t.P.SetDataSet(t.D);
  EXPECT_FALSE(t.P.IsSequenced());
  t.P.SetVirtualRecords(true);
  EXPECT_TRUE(t.P.IsSequenced());
  EXPECT_EQ(t.P.GetRecordCount(), 3);
  t.P.SetRecNo(3);
  EXPECT_EQ(t.Name(), "d");
  EXPECT_EQ(t.P.GetRecNo(), 3);
  // An insert before "c" lands between "a" and "c" in the list.
  t.P.SetRecNo(2);
  t.D->Insert();
  t.D->FieldByName("NAME")->SetAsString("x");
  t.D->Post();
  EXPECT_EQ(t.P.GetRecordCount(), 4);
  EXPECT_EQ(t.P.GetRecNo(), 2);
  t.P.SetRecNo(3);
  EXPECT_EQ(t.Name(), "c");
  t.D->Delete();
  EXPECT_EQ(t.P.GetRecordCount(), 3);
  EXPECT_EQ(t.P.GetRecNo(), 3);
  EXPECT_EQ(t.Name(), "d");
}

}  // namespace

namespace {
// A detail data set whose master source is a data source of another data set.
class TDetailDataSet : public TTestDataSet {
 public:
  using TTestDataSet::TTestDataSet;
  TDataSource* Master = nullptr;
  TDataSource* GetDataSource() const override { return Master; }
};
}  // namespace

TEST(DBSumLst, TheMastersScrollRecalculatesUnlessTheDetailIsEdited) {
  TComponent owner(nullptr);
  auto* master = new TTestDataSet(&owner);
  master->AddField("ID", ftInteger);
  master->AddRecord({1});
  master->AddRecord({2});
  master->Open();
  auto* source = new TDataSource(&owner);
  source->SetDataSet(master);
  auto* detail = new TDetailDataSet(&owner);
  detail->Master = source;
  detail->AddField("AMOUNT", ftFloat);
  detail->AddRecord({1.5});
  detail->Open();
  int masterScrolls = 0;
  master->AfterScroll = [&](TDataSet*) { ++masterScrolls; };
  TDBSumListProducer p(&owner);
  TDBSum* s = p.SumCollection()->Add();
  s->SetFieldName("AMOUNT");
  int recalcs = 0;
  p.OnRecalcAll = [&](TObject*) { ++recalcs; };
  p.SetDataSet(detail);
  ASSERT_EQ(p.MasterDataSet(), master);
  recalcs = 0;
  master->Next();
  EXPECT_EQ(masterScrolls, 1) << "the master's own handler runs too";
  EXPECT_EQ(recalcs, 1);
  detail->Edit();
  master->Prior();
  EXPECT_EQ(recalcs, 1) << "a pending edit of the detail is not posted by a pass";
  detail->Cancel();
  p.SetActive(false);
  master->Next();
  EXPECT_EQ(masterScrolls, 3);
  EXPECT_EQ(recalcs, 1);
  EXPECT_EQ(p.MasterDataSet(), nullptr);
}

namespace {

// A table of amounts with a calculated field (their sum) and a lookup field (a name from a
// second table), counting the calculations; TOTAL and NAME are filled for every fetched record.
struct TCalcTable {
  gridtest::TTable Names;
  gridtest::TTable T;
  int Calcs = 0;
  TCalcTable() {
    gridtest::AddField<TIntegerField>(Names.M, "ID");
    gridtest::AddField<TStringField>(Names.M, "NAME", 10);
    Names.M->Open();
    for (int id = 0; id < 3; ++id) Names.Add({{"ID", id}, {"NAME", "n" + std::to_string(id)}});
    gridtest::AddField<TIntegerField>(T.M, "KEY");
    gridtest::AddField<TFloatField>(T.M, "SUM");
    gridtest::AddField<TFloatField>(T.M, "RSUM");
    TField* total = gridtest::AddField<TFloatField>(T.M, "TOTAL");
    total->SetFieldKind(fkCalculated);
    TField* name = gridtest::AddField<TStringField>(T.M, "NAME", 10);
    name->SetFieldKind(fkLookup);
    name->SetKeyFields("KEY");
    name->SetLookupDataSet(Names.M);
    name->SetLookupKeyFields("ID");
    name->SetLookupResultField("NAME");
    T.M->OnCalcFields = [this](TDataSet* ds) {
      ++Calcs;
      ds->FieldByName("TOTAL")->SetAsFloat(ds->FieldByName("SUM")->AsFloat() +
                                           ds->FieldByName("RSUM")->AsFloat());
    };
    T.M->Open();
    for (int i = 0; i < 500; ++i) {
      if (i % 7 == 0)
        T.Add({{"KEY", i % 3}, {"SUM", 10.25 * i}});  // RSUM left null
      else
        T.Add({{"KEY", i % 3}, {"SUM", 10.25 * i}, {"RSUM", 0.5 * (i % 4)}});
    }
  }
  // The totals of SUM, RSUM and TOTAL and the count of RSUM values as a pass over every record with its
  // fields whole gives.
  std::vector<double> Full() {
    std::vector<double> sums(4, 0.0);
    for (T.M->First(); !T.M->Eof(); T.M->Next()) {
      sums[0] += T.F("SUM")->AsFloat();
      sums[1] += T.F("RSUM")->AsFloat();
      sums[2] += T.F("TOTAL")->AsFloat();
      sums[3] += T.F("RSUM")->IsNull() ? 0 : 1;
      EXPECT_EQ(T.F("NAME")->AsString(), "n" + std::to_string(T.F("KEY")->AsInteger()));
    }
    return sums;
  }
};

}  // namespace

// Totals of data fields are taken without calculating any record's calculated or lookup fields,
// yet equal a full recalculation, and the records shown afterwards have those fields whole; a
// total of a calculated field still calculates.
TEST(DBSumLst, TotalsOfDataFieldsLeaveCalculatedFieldsOutAndEqualAFullPass) {
  TCalcTable c;
  c.T.M->SetRecNo(250);
  TComponent owner(nullptr);
  TDBSumListProducer p(&owner);
  for (const char* name : {"SUM", "RSUM"}) {
    TDBSum* s = p.SumCollection()->Add();
    s->SetGroupOperation(goSum);
    s->SetFieldName(name);
  }
  TDBSum* count = p.SumCollection()->Add();
  count->SetGroupOperation(goCount);
  count->SetFieldName("RSUM");
  c.Calcs = 0;
  p.SetDataSet(c.T.M);
  EXPECT_LT(c.Calcs, 100) << "no calculation per record";
  EXPECT_EQ(c.T.M->RecNo(), 250);
  EXPECT_EQ(c.T.F("TOTAL")->AsFloat(), 10.25 * 249 + 0.5 * (249 % 4));
  EXPECT_EQ(c.T.F("NAME")->AsString(), "n0");
  EXPECT_FALSE(c.T.M->CalcFieldsSkipped());

  const TBookmarkStr shown = c.T.M->Bookmark();
  const std::vector<double> full = c.Full();
  c.T.M->GotoBookmark(shown);
  EXPECT_EQ(p.SumCollection()->Items(0)->SumValue().ToDouble(), full[0]);
  EXPECT_EQ(p.SumCollection()->Items(1)->SumValue().ToDouble(), full[1]);
  EXPECT_EQ(p.SumCollection()->Items(2)->SumValue().ToDouble(), full[3]);

  TDBSum* total = p.SumCollection()->Add();  // a calculated field: calculated for every record
  total->SetGroupOperation(goSum);
  total->SetFieldName("TOTAL");
  p.RecalcAll();
  EXPECT_EQ(total->SumValue().ToDouble(), full[2]);
  EXPECT_EQ(p.SumCollection()->Items(0)->SumValue().ToDouble(), full[0]);
}
