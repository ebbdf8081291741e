/*
 * Tests the report data set that walks a database table for a band, and the helpers that turn
 * template field references and field values into report values. RegisterTable gives a filtered,
 * sorted file table with a fixed shown order, and Walk drives a data set in a band's order of
 * calls: Init, First, Eof and Next, then Exit. The range tests move the table to a known record
 * before each walk, because the walk leaves the table moved. The field tests use in-memory test
 * data sets and install a global component finder, which they clear again at the end.
 */
#include "reports/FR_DBSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/base/FileSystem.h"
#include "framework/base/Streams.h"
#include "framework/base/Text.h"
#include "framework/data/tests/TestDataSet.h"
#include "reports/FR_DBRel.h"
#include "reports/FR_Intf.h"
#include "storage/mtdbf.h"

namespace {

// A register table file: LNAME C20 and RNUM N1, rows appended in no particular order; shown
// filtered to register 1 and sorted by LNAME: Ivanov, Kozlov, Petrov, Sidorov.
struct RegisterTable {
  TTempDirectory dir;
  TComponent owner{nullptr};
  // The table is owned by owner and is freed with it. It is declared after owner so that owner
  // exists when the table is made.
  TmDbfTable* t = new TmDbfTable(&owner);

  RegisterTable() {
    t->SetName("dbMain");
    t->SetTableName(dir.File("SOBES12030.dbf"));
    auto* lname = new TStringField(&owner);
    lname->SetFieldName("LNAME");
    lname->SetSize(20);
    lname->SetDataSet(t);
    auto* rnum = new TSmallintField(&owner);
    rnum->SetFieldName("RNUM");
    rnum->SetOrigin("1.0");
    rnum->SetDataSet(t);
    // CreateTable builds the file from the fields attached above, so both fields must be attached
    // to t before this call.
    t->CreateTable();
    t->Open();
    // The rows go in out of name order, so only the sort can produce the shown order. The two
    // register-2 rows, Abramov and Belov, are there for the filter to hide.
    for (auto [name, reg] : std::vector<std::pair<const char*, int>>{
             {"Petrov", 1}, {"Abramov", 2}, {"Sidorov", 1}, {"Ivanov", 1}, {"Belov", 2}, {"Kozlov", 1}}) {
      t->Append();
      lname->SetAsString(name);
      rnum->SetAsInteger(reg);
      t->Post();
    }
    t->OnFilterRecord = [](TDataSet* ds, bool& accept) {
      accept = ds->FieldByName("RNUM")->AsInteger() == 1;
    };
    t->SetFiltered(true);
    t->SortByField(lname, false);
  }
  std::string Current() const { return t->FieldByName("LNAME")->AsString(); }
  void GoTo(const char* name) {
    // Starts from the first shown row. If no row has the name, the loop stops with the table at
    // Eof.
    for (t->First(); !t->Eof() && Current() != name;) t->Next();
  }
};

// A band's walk: Init, First, print while not Eof, Next; then Exit.
std::vector<std::string> Walk(TfrDataset& ds, TDataSet* table) {
  std::vector<std::string> printed;
  ds.Init();
  // The cap of 20 ends a range that never reaches Eof with a long list, so the test fails instead
  // of looping forever.
  for (ds.First(); !ds.Eof() && printed.size() < 20; ds.Next())
    printed.push_back(table->FieldByName("LNAME")->AsString());
  ds.Exit();
  return printed;
}

using Names = std::vector<std::string>;

TEST(ReportDBDataSet, WalksAFilteredSortedTableInEveryRange) {
  RegisterTable r;
  TfrDBDataSet ds(&r.owner);
  ds.SetName("frDBDataSet1");
  ds.SetDataSet(r.t);
  struct Case {
    TRangeBegin begin;
    TRangeEnd end;
    int count;
    Names printed;
  };
  // The count field only matters for reCount. Because of GoTo, rbCurrent always starts at Kozlov.
  // reCurrent includes the current record. A count of 9 runs past the three rows left and stops at
  // Eof.
  const Case cases[] = {
      {rbFirst, reLast, 0, {"Ivanov", "Kozlov", "Petrov", "Sidorov"}},
      {rbFirst, reCurrent, 0, {"Ivanov", "Kozlov"}},
      {rbFirst, reCount, 3, {"Ivanov", "Kozlov", "Petrov"}},
      {rbCurrent, reLast, 0, {"Kozlov", "Petrov", "Sidorov"}},
      {rbCurrent, reCurrent, 0, {"Kozlov"}},
      {rbCurrent, reCount, 2, {"Kozlov", "Petrov"}},
      {rbCurrent, reCount, 9, {"Kozlov", "Petrov", "Sidorov"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "range " << c.begin << "/" << c.end << "/" << c.count);
    // The table must sit on Kozlov before every case, because the previous walk left it elsewhere.
    r.GoTo("Kozlov");
    ds.SetRangeBegin(c.begin);
    ds.SetRangeEnd(c.end);
    ds.SetRangeEndCount(c.count);
    EXPECT_EQ(Walk(ds, r.t), c.printed);
    // A range that starts or ends at the current record leaves the table back on it.
    if (c.begin == rbCurrent || c.end == reCurrent) {
      EXPECT_EQ(r.Current(), "Kozlov");
    }
  }
  // The current record as the last one of the shown order.
  r.GoTo("Sidorov");
  // Sidorov is both the current and the last shown row, so reCurrent and the table's own end meet:
  // all four rows, and the table stays on Sidorov.
  ds.SetRangeBegin(rbFirst);
  ds.SetRangeEnd(reCurrent);
  EXPECT_EQ(Walk(ds, r.t), (Names{"Ivanov", "Kozlov", "Petrov", "Sidorov"}));
  EXPECT_EQ(r.Current(), "Sidorov");
}

TEST(ReportDBDataSet, ThroughADataSourceOpeningAndClosingTheTable) {
  RegisterTable r;
  TDataSource src(&r.owner);
  src.SetDataSet(r.t);
  TfrDBDataSet ds(&r.owner);
  ds.SetDataSource(&src);
  // With CloseDataSource set, Exit closes the table that Init opened, which the closed check after
  // the walk depends on.
  ds.SetCloseDataSource(true);
  std::vector<std::string> events;
  ds.OnOpen = [&](TObject*) {
    // Recording Active inside OnOpen shows that Init opens the closed table before it raises the
    // event.
    events.push_back(r.t->Active() ? "open" : "closed");
    if (r.t->Active()) r.t->SortByField(r.t->FieldByName("LNAME"), false);  // opening reads file order
  };
  ds.OnClose = [&](TObject*) { events.push_back("close"); };
  // The table is closed first so that Init has to open it through the data source.
  r.t->Close();
  EXPECT_EQ(Walk(ds, r.t), (Names{"Ivanov", "Kozlov", "Petrov", "Sidorov"}));
  // Exactly one open and one close for a single walk.
  EXPECT_EQ(events, (Names{"open", "close"}));
  EXPECT_FALSE(r.t->Active());
  // Without OpenDataSource a closed table stays closed.
  ds.SetOpenDataSource(false);
  ds.SetCloseDataSource(false);
  // With both flags off, Init neither opens nor closes the table.
  ds.Init();
  EXPECT_FALSE(r.t->Active());
  // Reading a field's value for the report opens its table.
  EXPECT_EQ(FieldValueOf(r.t->FieldByName("RNUM")).ToInt(), 1);
  EXPECT_TRUE(r.t->Active());
}

TEST(ReportDBDataSet, TableReferencesAndTheMissingTableError) {
  TComponent owner(nullptr);
  auto* a = new TTestDataSet(&owner);
  auto* b = new TTestDataSet(&owner);
  auto* src = new TDataSource(&owner);
  src->SetDataSet(b);
  auto* ds = new TfrDBDataSet(&owner);
  ds->SetName("frDBDataSet1");
  // Neither DataSet nor DataSource is set, so Init raises EDSError, and its message names the
  // report data set.
  try {
    ds->Init();
    FAIL();
  } catch (const EDSError& e) {
    EXPECT_EQ(e.Message(), "Unable to open dataset frDBDataSet1");
  }
  ds->SetDataSet(a);
  ds->SetDataSource(src);  // forgets DataSet
  EXPECT_EQ(ds->DataSet(), nullptr);
  // GetDataSet resolves through the source to the source's data set.
  EXPECT_EQ(ds->GetDataSet(), b);
  ds->SetDataSet(a);  // forgets DataSource
  EXPECT_EQ(ds->DataSource(), nullptr);
  EXPECT_EQ(ds->GetDataSet(), a);
  ds->SetDataSource(nullptr);  // an empty source keeps DataSet
  EXPECT_EQ(ds->GetDataSet(), a);
  // A source without a data set gives way to DataSet.
  ds->SetDataSource(src);
  // DataSet was already cleared when the source was set, so once the source loses its data set
  // nothing is left and GetDataSet throws.
  src->SetDataSet(nullptr);
  EXPECT_THROW(ds->GetDataSet(), EDSError);
  // Freeing the referenced components clears the references.
  ds->SetDataSet(a);
  // Deleting a component clears the reference that ds holds to it, so DataSet reads null
  // afterwards.
  delete a;
  EXPECT_EQ(ds->DataSet(), nullptr);
  ds->SetDataSource(src);
  delete src;
  EXPECT_EQ(ds->DataSource(), nullptr);
  // With no reference left, First raises the same error as Init.
  EXPECT_THROW(ds->First(), EDSError);
}

TEST(ReportDBDataSet, ARecordGoneBeforeExitLeavesTheTableAlone) {
  TTestDataSet t;
  t.AddField("N", ftInteger);
  for (int k = 1; k <= 3; ++k) t.AddRecord({k});
  t.Open();
  // Record 2 becomes current, and rbCurrent makes Init remember it. It is deleted before Exit, so
  // Exit cannot return to it: it must not throw, and it leaves the table on record 3.
  t.Next();
  TfrDBDataSet ds(nullptr);
  ds.SetDataSet(&t);
  ds.SetRangeBegin(rbCurrent);
  ds.Init();
  ds.First();
  t.Delete();
  EXPECT_NO_THROW(ds.Exit());
  EXPECT_EQ(t.FieldByName("N")->AsInteger(), 3);
}

TEST(ReportFields, NullValuesAndTheirReportForms) {
  TTestDataSet t;
  t.AddField("S", ftString, 10)
      .AddField("B", ftBoolean)
      .AddField("D", ftDate)
      .AddField("DT", ftDateTime)
      .AddField("I", ftInteger)
      .AddField("L", ftLargeint)
      .AddField("F", ftFloat);
  // An all-null record comes first, so the first set of checks reads null forms.
  t.AddRecord({});
  t.AddRecord({"x", true, Variant::FromDate(EncodeDate(2012, 3, 5)), Null(), 5, 123456789012LL, 1.5});
  auto v = [&](const char* name) { return FieldValueOf(t.FindField(name)); };
  t.Open();
  EXPECT_EQ(v("S").ToString(), "");
  EXPECT_EQ(v("B").VarType(), varBoolean);
  EXPECT_FALSE(v("B").ToBool());
  EXPECT_TRUE(v("D").IsNull());  // an empty date prints empty, not as a day of 1899
  EXPECT_TRUE(v("DT").IsNull());
  // Null integer and float fields read as 0, while a null large integer reads as empty text.
  EXPECT_EQ(v("I"), Variant(0));
  EXPECT_EQ(v("L").ToString(), "");
  EXPECT_EQ(v("F"), Variant(0));
  t.Next();
  EXPECT_EQ(v("S").ToString(), "x");
  EXPECT_TRUE(v("B").ToBool());
  EXPECT_EQ(v("D").ToDate(), EncodeDate(2012, 3, 5));
  EXPECT_EQ(v("L").ToString(), "123456789012");
  EXPECT_EQ(v("F").ToDouble(), 1.5);
  // A null field pointer gives a null value rather than an error.
  EXPECT_TRUE(FieldValueOf(nullptr).IsNull());

  EXPECT_FALSE(IsBlobField(t.FindField("S")));
  EXPECT_FALSE(IsBlobField(nullptr));
  TStringStream blob;
  // The current record is the second one, so S holds "x". A non-blob field is still copied as its
  // text, and the stream is rewound to position 0.
  CopyBlobTo(t.FindField("S"), &blob);
  EXPECT_EQ(blob.DataString(), "x");
  EXPECT_EQ(blob.Position(), 0);
}

TEST(ReportFields, FieldReferencesOfTemplates) {
  TComponent owner(nullptr), form(nullptr), panel(nullptr);
  auto* main = new TTestDataSet(&owner);
  main->SetName("dbMain");
  main->AddField("LNAME", ftString, 20).AddField("A.B", ftInteger);
  auto* frds = new TfrDBDataSet(&owner);
  frds->SetName("frDBDataSet1");
  frds->SetDataSet(main);
  auto* other = new TTestDataSet(&form);
  other->SetName("dbOther");
  other->AddField("X Y", ftString, 5);
  auto* holder = new TComponent(&form);
  holder->SetName("Holder");
  auto* inner = new TTestDataSet(holder);
  inner->SetName("dbInner");
  inner->AddField("Z", ftInteger);
  // The finder lets a reference start with "Form1", a component outside owner. It is cleared at
  // the end so other tests do not resolve through it.
  frSetGlobalComponentFinder(
      [&](std::string_view name) { return SameText(name, "Form1") ? &form : nullptr; });

  // The field starts as "junk" so each check shows that it is always overwritten, and left empty
  // when the reference cannot be resolved.
  auto split = [&](std::string_view text, TDataSet* start = nullptr) {
    TDataSet* ds = start;
    AnsiString field = "junk";
    SplitFieldReference(text, ds, field, &owner);
    return std::make_pair(ds, std::string(field));
  };
  main->Open();  // fields made
  other->Open();
  inner->Open();
  EXPECT_EQ(split("LNAME", main), std::make_pair<TDataSet*>(main, std::string("LNAME")));
  EXPECT_EQ(split("\"LNAME\"", main).second, "LNAME");
  // The data set name matches without regard to case, and the field part is returned as written,
  // not as the field's stored name.
  EXPECT_EQ(split("dbMain.lname"), std::make_pair<TDataSet*>(main, std::string("lname")));
  // Quotes let a field name contain a dot without it being taken as a separator.
  EXPECT_EQ(split("dbMain.\"A.B\""), std::make_pair<TDataSet*>(main, std::string("A.B")));
  // The name of a report data set resolves to the table behind it.
  EXPECT_EQ(split("frDBDataSet1.\"LNAME\""), std::make_pair<TDataSet*>(main, std::string("LNAME")));
  // After the finder resolves the first name, each further name is looked up among the children of
  // the one before, through Holder down to dbInner.
  EXPECT_EQ(split("Form1.dbOther.\"X Y\""), std::make_pair<TDataSet*>(other, std::string("X Y")));
  EXPECT_EQ(split("Form1.Holder.dbInner.Z"), std::make_pair<TDataSet*>(inner, std::string("Z")));
  // A known data set with an unknown field keeps the data set but leaves the field empty.
  EXPECT_EQ(split("dbMain.NOPE"), std::make_pair<TDataSet*>(main, std::string()));
  EXPECT_EQ(split("Nobody.LNAME"), std::make_pair<TDataSet*>(nullptr, std::string()));
  EXPECT_EQ(split("\"\"", main).second, "");
  // Five parts do not resolve to any component path, so both results come back empty.
  EXPECT_EQ(split("a.b.c.d.e"), std::make_pair<TDataSet*>(nullptr, std::string()));
  // A closed data set without fields offers its definitions.
  main->Close();
  // Even with no fields made, the closed table's field definitions still resolve LNAME.
  EXPECT_EQ(split("dbMain.LNAME").second, "LNAME");
  frSetGlobalComponentFinder(nullptr);
}

}  // namespace
