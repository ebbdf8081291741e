// The contract every data set of the program keeps with the data-set model: navigation, the
// buffer ring seen through data links, editing, bookmarks, events, Locate/Lookup. Header-only;
// include it in exactly one test source of a test program and instantiate it there:
//
//   #include "framework/data/tests/DataSetContract.h"
//   INSTANTIATE_TEST_SUITE_P(MemDs, DataSetContract,
//       ::testing::Values(dataset_contract::Param{"MemDs", [](TComponent* owner, int rows) {...}}),
//       dataset_contract::ParamName);
//
// The factory makes an OPEN data set owned by `owner` with the fields ID (integer) and NAME
// (string of 20) holding `rows` records ID = i, NAME = "Name" + i (i = 1..rows), in that order.
//
// Other sources of the same test program that only want the helpers (RecordingLink, WindowIds,
// ...) define DATASET_CONTRACT_HELPERS_ONLY before including this header.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/data/DB.h"

namespace dataset_contract {

struct Param {
  std::string Name;
  std::function<TDataSet*(TComponent* owner, int rows)> Make;
  // Insert + Post puts the new record before the one that was current; false for data sets that
  // add every new record at the end.
  bool InsertBeforeCurrent = true;
  // What the ID of a new, not yet written record reads as: -1 (null) for data sets whose empty
  // numbers have no value, 0 for those that read an empty number as 0.
  int NewRecordId = -1;
};

inline std::string ParamName(const ::testing::TestParamInfo<Param>& info) { return info.param.Name; }

// A link that counts what it is told.
class RecordingLink : public TDataLink {
 public:
  int Changed = 0;   // DataSetChanged
  int Scrolled = 0;  // DataSetScrolled
  int LastDistance = 0;
  int StateEvents = 0;
  int DisabledEvents = 0;
  int Records = 0;  // RecordChanged
  void Reset() { Changed = Scrolled = LastDistance = StateEvents = DisabledEvents = Records = 0; }

 protected:
  void DataEvent(TDataEvent event, std::intptr_t info) override {
    if (event == deUpdateState) ++StateEvents;
    if (event == deDisabledStateChange) ++DisabledEvents;
    TDataLink::DataEvent(event, info);
  }
  void DataSetChanged() override { ++Changed; }
  void DataSetScrolled(int distance) override {
    ++Scrolled;
    LastDistance = distance;
  }
  void RecordChanged(TField*) override { ++Records; }
};

// The IDs of the rows a link's window shows (-1 for a row whose ID is null), read the way a grid
// paints: set the link's active record, read, set it back.
inline std::vector<int> WindowIds(TDataLink& link, TDataSet* ds) {
  std::vector<int> ids;
  int saved = link.ActiveRecord();
  for (int i = 0; i < link.RecordCount(); ++i) {
    link.SetActiveRecord(i);
    TField* id = ds->FieldByName("ID");
    ids.push_back(id->IsNull() || id->Value().IsNull() ? -1 : id->AsInteger());
  }
  link.SetActiveRecord(saved);
  return ids;
}

inline std::vector<int> Range(int from, int to) {
  std::vector<int> r;
  for (int i = from; i <= to; ++i) r.push_back(i);
  return r;
}

// True when `expected` occurs in `log` in this order (other entries may come between).
inline bool InOrder(const std::vector<std::string>& log, const std::vector<std::string>& expected) {
  std::size_t at = 0;
  for (const std::string& entry : log)
    if (at < expected.size() && entry == expected[at]) ++at;
  return at == expected.size();
}

}  // namespace dataset_contract

namespace dataset_contract {
// Test names print the data set's name instead of the parameter's bytes.
inline void PrintTo(const Param& param, std::ostream* os) { *os << param.Name; }
}  // namespace dataset_contract

#ifndef DATASET_CONTRACT_HELPERS_ONLY

class DataSetContract : public ::testing::TestWithParam<dataset_contract::Param> {
 protected:
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
  TDataSet* Make(int rows) {
    TDataSet* ds = GetParam().Make(Owner.get(), rows);
    EXPECT_TRUE(ds->Active());
    return ds;
  }
  static int Id(TDataSet* ds) { return ds->FieldByName("ID")->AsInteger(); }
  static std::vector<int> WalkForward(TDataSet* ds) {
    std::vector<int> ids;
    for (ds->First(); !ds->Eof(); ds->Next()) ids.push_back(Id(ds));
    return ids;
  }
  static void SetRow(TDataSet* ds, int id, const char* name) {
    ds->FieldByName("ID")->SetAsInteger(id);
    ds->FieldByName("NAME")->SetAsString(name);
  }
};

TEST_P(DataSetContract, NavigatesInOrderAndStopsAtBothEnds) {
  using dataset_contract::Range;
  TDataSet* ds = Make(5);
  EXPECT_TRUE(ds->Bof());
  EXPECT_EQ(Id(ds), 1);
  EXPECT_EQ(WalkForward(ds), Range(1, 5));
  EXPECT_TRUE(ds->Eof());
  EXPECT_EQ(ds->MoveBy(1), 0);
  EXPECT_EQ(Id(ds), 5);

  std::vector<int> backward;
  for (ds->Last(); !ds->Bof(); ds->Prior()) backward.push_back(Id(ds));
  EXPECT_EQ(backward, (std::vector<int>{5, 4, 3, 2, 1}));

  ds->First();
  EXPECT_EQ(ds->MoveBy(2), 2);
  EXPECT_EQ(Id(ds), 3);
  EXPECT_EQ(ds->MoveBy(10), 2);
  EXPECT_TRUE(ds->Eof());
  EXPECT_EQ(Id(ds), 5);
  EXPECT_EQ(ds->MoveBy(-10), -4);
  EXPECT_TRUE(ds->Bof());
  EXPECT_EQ(Id(ds), 1);
  EXPECT_EQ(ds->RecordCount(), 5);
  EXPECT_FALSE(ds->IsEmpty());

  TDataSet* empty = Make(0);
  EXPECT_TRUE(empty->IsEmpty());
  EXPECT_TRUE(empty->Bof());
  EXPECT_TRUE(empty->Eof());
  empty->First();
  empty->Next();
  EXPECT_TRUE(empty->Eof());
  EXPECT_TRUE(empty->Bookmark().empty());
}

// A grid-sized link and an edit-sized link on one data set: each sees its own window of the
// ring while the data set moves, re-reads, deletes and inserts.
TEST_P(DataSetContract, LinkWindowsFollowTheRing) {
  using dataset_contract::Range;
  using dataset_contract::WindowIds;
  TDataSet* ds = Make(25);
  TDataSource* source = new TDataSource(Owner.get());
  source->SetDataSet(ds);
  dataset_contract::RecordingLink grid, edit;
  grid.SetBufferCount(10);
  grid.SetDataSource(source);
  edit.SetDataSource(source);
  ASSERT_TRUE(grid.Active());
  ASSERT_TRUE(edit.Active());

  auto check = [&](std::vector<int> window, int row, const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(WindowIds(grid, ds), window);
    EXPECT_EQ(grid.ActiveRecord(), row);
    EXPECT_EQ(edit.RecordCount(), 1);
    EXPECT_EQ(edit.ActiveRecord(), 0);
    EXPECT_EQ(WindowIds(edit, ds), std::vector<int>{window[row]});
    EXPECT_EQ(Id(ds), window[row]);
  };
  check(Range(1, 10), 0, "opened");
  for (int i = 0; i < 10; ++i) {
    grid.SetActiveRecord(i);
    EXPECT_EQ(Id(ds), i + 1);
  }
  grid.SetActiveRecord(0);

  EXPECT_EQ(ds->MoveBy(7), 7);
  check(Range(1, 10), 7, "+7 inside the ring");
  EXPECT_EQ(edit.LastDistance, 7);
  EXPECT_EQ(ds->MoveBy(7), 7);
  check(Range(6, 15), 9, "+7 past the ring");
  EXPECT_EQ(grid.LastDistance, 5);
  EXPECT_EQ(ds->MoveBy(-7), -7);
  check(Range(6, 15), 2, "-7 inside the ring");
  EXPECT_EQ(ds->MoveBy(-7), -7);
  check(Range(1, 10), 0, "-7 past the ring");

  ds->MoveBy(14);
  check(Range(6, 15), 9, "at 15");
  ds->Resync({});  // the cursor sits on the record just fetched, the current one
  check(Range(6, 15), 9, "resync keeps the row");
  ds->GotoBookmark(ds->Bookmark());  // an exact, centred resync
  check(Range(11, 20), 4, "resync centred");
  ds->Refresh();
  check(Range(11, 20), 4, "refreshed");

  ds->Last();
  check(Range(16, 25), 9, "last");
  ds->Delete();
  check(Range(15, 24), 9, "last row deleted");
  EXPECT_EQ(ds->RecordCount(), 24);

  ds->MoveBy(-3);
  check(Range(15, 24), 6, "at 21");
  ds->Insert();
  EXPECT_EQ(ds->State(), dsInsert);
  if (GetParam().InsertBeforeCurrent) {
    EXPECT_EQ(WindowIds(grid, ds),
              (std::vector<int>{15, 16, 17, 18, 19, 20, GetParam().NewRecordId, 21, 22, 23}));
    EXPECT_EQ(grid.ActiveRecord(), 6);
  }
  EXPECT_EQ(WindowIds(edit, ds), std::vector<int>{GetParam().NewRecordId});
  SetRow(ds, 100, "New");
  ds->Post();
  EXPECT_EQ(Id(ds), 100);
  EXPECT_EQ(WindowIds(edit, ds), std::vector<int>{100});
  if (GetParam().InsertBeforeCurrent) {
    check({15, 16, 17, 18, 19, 20, 100, 21, 22, 23}, 6, "posted before 21");
    std::vector<int> all = Range(1, 20);
    all.push_back(100);
    for (int i = 21; i <= 24; ++i) all.push_back(i);
    EXPECT_EQ(WalkForward(ds), all);
  } else {
    ds->Last();
    EXPECT_EQ(Id(ds), 100);
  }
  grid.SetDataSource(nullptr);
  EXPECT_FALSE(grid.Active());
  EXPECT_EQ(WindowIds(edit, ds), std::vector<int>{Id(ds)});
}

TEST_P(DataSetContract, EditShowsOldAndNewValuesAndPostKeepsThem) {
  TDataSet* ds = Make(3);
  ds->Next();
  TField* name = ds->FieldByName("NAME");
  ds->Edit();
  EXPECT_EQ(ds->State(), dsEdit);
  name->SetAsString("Changed");
  EXPECT_TRUE(ds->Modified());
  EXPECT_EQ(name->AsString(), "Changed");
  EXPECT_EQ(VarToStr(name->OldValue()), "Name2");
  EXPECT_EQ(VarToStr(name->NewValue()), "Changed");
  ds->Post();
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(Id(ds), 2);
  ds->First();
  ds->Next();
  EXPECT_EQ(name->AsString(), "Changed");

  ds->Edit();
  name->SetAsString("Dropped");
  ds->Cancel();
  EXPECT_EQ(name->AsString(), "Changed");
  EXPECT_EQ(ds->RecordCount(), 3);
}

TEST_P(DataSetContract, PostOutsideEditingRaisesTheNotEditingError) {
  TDataSet* ds = Make(2);
  try {
    ds->Post();
    FAIL() << "Post in browse state";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(e.Message().find("Dataset not in edit or insert mode"), AnsiString::npos) << e.Message();
  }
  EXPECT_THROW(ds->FieldByName("NAME")->SetAsString("x"), EDatabaseError);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Name1");
}

TEST_P(DataSetContract, CancelledInsertReturnsToTheCurrentRecord) {
  using dataset_contract::Range;
  TDataSet* ds = Make(5);
  ds->MoveBy(2);
  ds->Insert();
  SetRow(ds, 50, "Temp");
  ds->Cancel();
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(Id(ds), 3);
  EXPECT_EQ(ds->RecordCount(), 5);
  EXPECT_EQ(WalkForward(ds), Range(1, 5));

  // Insert on an empty data set, cancelled: still empty.
  TDataSet* empty = Make(0);
  empty->Insert();
  empty->Cancel();
  EXPECT_TRUE(empty->IsEmpty());
  EXPECT_TRUE(empty->Eof());
}

// Appending while a grid-sized link is attached keeps the records in the order appended.
TEST_P(DataSetContract, AppendWithAGridAttachedKeepsTheOrder) {
  using dataset_contract::Range;
  TDataSet* ds = Make(0);
  TDataSource* source = new TDataSource(Owner.get());
  source->SetDataSet(ds);
  dataset_contract::RecordingLink grid;
  grid.SetBufferCount(10);
  grid.SetDataSource(source);
  for (int i = 1; i <= 20; ++i) {
    ds->Append();
    EXPECT_TRUE(ds->Eof());
    SetRow(ds, i, "Row");
    ds->Post();
    EXPECT_EQ(Id(ds), i);
  }
  EXPECT_EQ(WalkForward(ds), Range(1, 20));
  ds->Last();
  EXPECT_EQ(dataset_contract::WindowIds(grid, ds), Range(11, 20));
}

TEST_P(DataSetContract, DeletingLeavesTheNextOrTheNewLastRecord) {
  TDataSet* ds = Make(3);
  ds->Next();
  ds->Delete();
  EXPECT_EQ(Id(ds), 3);
  ds->Delete();
  EXPECT_EQ(Id(ds), 1);
  EXPECT_EQ(ds->RecordCount(), 1);
  ds->Delete();
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_TRUE(ds->Eof());
  EXPECT_TRUE(ds->Bof());
  EXPECT_THROW(ds->Delete(), EDatabaseError);
}

TEST_P(DataSetContract, BookmarksReturnAndCompareInRecordOrder) {
  TDataSet* ds = Make(6);
  ds->MoveBy(2);
  TBookmark third = ds->GetBookmark();
  ASSERT_EQ(static_cast<int>(third.size()), ds->BookmarkSize());
  ds->MoveBy(2);
  TBookmark fifth = ds->GetBookmark();
  ds->First();
  ds->GotoBookmark(third);
  EXPECT_EQ(Id(ds), 3);
  EXPECT_LT(ds->CompareBookmarks(third, fifth), 0);
  EXPECT_GT(ds->CompareBookmarks(fifth, third), 0);
  EXPECT_EQ(ds->CompareBookmarks(third, ds->Bookmark()), 0);
  EXPECT_TRUE(ds->BookmarkValid(fifth));
  EXPECT_EQ(Id(ds), 3);  // the validity test moves nothing visible
  ds->Next();
  EXPECT_EQ(Id(ds), 4);
  ds->SetBookmark(fifth);
  EXPECT_EQ(Id(ds), 5);
  ds->FreeBookmark(third);
  EXPECT_TRUE(third.empty());
}

TEST_P(DataSetContract, OperationsFireTheirEventsInOrder) {
  using dataset_contract::InOrder;
  TDataSet* ds = Make(3);
  std::vector<std::string> log;
  auto hook = [&](TDataSetNotifyEvent& event, const char* name) {
    event = [&log, name](TDataSet*) { log.push_back(name); };
  };
  hook(ds->BeforeScroll, "BeforeScroll");
  hook(ds->AfterScroll, "AfterScroll");
  hook(ds->BeforeInsert, "BeforeInsert");
  hook(ds->AfterInsert, "AfterInsert");
  hook(ds->BeforeEdit, "BeforeEdit");
  hook(ds->AfterEdit, "AfterEdit");
  hook(ds->BeforePost, "BeforePost");
  hook(ds->AfterPost, "AfterPost");
  hook(ds->BeforeCancel, "BeforeCancel");
  hook(ds->AfterCancel, "AfterCancel");
  hook(ds->BeforeDelete, "BeforeDelete");
  hook(ds->AfterDelete, "AfterDelete");
  hook(ds->OnNewRecord, "OnNewRecord");

  ds->Next();
  EXPECT_TRUE(InOrder(log, {"BeforeScroll", "AfterScroll"}));
  log.clear();
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("E");
  ds->Post();
  EXPECT_TRUE(InOrder(log, {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}));
  log.clear();
  ds->Insert();
  EXPECT_TRUE(InOrder(log, {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}));
  log.clear();
  ds->Cancel();
  EXPECT_TRUE(InOrder(log, {"BeforeCancel", "AfterCancel"}));
  log.clear();
  ds->Delete();
  EXPECT_TRUE(InOrder(log, {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));
}

// Code that hooks an event keeps the old handler and calls it from its own; undoing the hook puts
// the old one back.
TEST_P(DataSetContract, ReplacedAfterScrollStillCallsTheChainedHandler) {
  TDataSet* ds = Make(3);
  std::vector<std::string> log;
  ds->AfterScroll = [&](TDataSet*) { log.push_back("form"); };
  TDataSetNotifyEvent saved = ds->AfterScroll;
  ds->AfterScroll = [&, saved](TDataSet* d) {
    log.push_back("sums");
    if (saved) saved(d);
  };
  ds->Next();
  EXPECT_EQ(log, (std::vector<std::string>{"sums", "form"}));
  log.clear();
  // A hook that removes itself while it runs.
  ds->AfterScroll = [&, saved](TDataSet* d) {
    d->AfterScroll = saved;
    log.push_back("once");
  };
  ds->Next();
  ds->Prior();
  EXPECT_EQ(log, (std::vector<std::string>{"once", "form"}));
}

TEST_P(DataSetContract, DisabledControlsHearOneChangeWhenEnabledAgain) {
  TDataSet* ds = Make(5);
  TDataSource* source = new TDataSource(Owner.get());
  source->SetDataSet(ds);
  dataset_contract::RecordingLink link;
  link.SetDataSource(source);
  int scrolls = 0;
  ds->AfterScroll = [&](TDataSet*) { ++scrolls; };
  link.Reset();
  ds->DisableControls();
  ds->DisableControls();
  ds->Next();
  ds->Last();
  EXPECT_TRUE(ds->ControlsDisabled());
  EXPECT_EQ(link.Changed + link.Scrolled, 0);
  EXPECT_EQ(scrolls, 2);  // the data set's own events still fire
  for (int i = 0; i < 4; ++i) ds->EnableControls();
  EXPECT_EQ(ds->DisableCount(), 0);
  EXPECT_FALSE(ds->ControlsDisabled());
  EXPECT_EQ(link.Changed, 1);
  EXPECT_EQ(link.DisabledEvents, 2);
  EXPECT_EQ(dataset_contract::WindowIds(link, ds), std::vector<int>{5});
  ds->DisableControls();
  EXPECT_EQ(ds->DisableCount(), 1);
  ds->EnableControls();
}

TEST_P(DataSetContract, LocateAndLookupFindByValue) {
  TDataSet* ds = Make(5);
  EXPECT_TRUE(ds->Locate("ID", 4, {}));
  EXPECT_EQ(Id(ds), 4);
  EXPECT_TRUE(ds->Locate("NAME", "name2", {loCaseInsensitive}));
  EXPECT_EQ(Id(ds), 2);
  EXPECT_TRUE(ds->Locate("NAME", "NAME5", {loCaseInsensitive, loPartialKey}));
  EXPECT_EQ(Id(ds), 5);
  EXPECT_FALSE(ds->Locate("ID", 99, {}));
  ds->First();
  EXPECT_EQ(VarToStr(ds->Lookup("ID", 3, "NAME")), "Name3");
  EXPECT_TRUE(ds->Lookup("ID", 42, "NAME").IsNull());
  EXPECT_EQ(Id(ds), 1);  // Lookup moves nothing
  ds->Next();
  EXPECT_EQ(Id(ds), 2);
  EXPECT_THROW(ds->Locate("NOSUCH", 1, {}), EDatabaseError);
}

TEST_P(DataSetContract, FieldValuesOfSeveralNamesGiveAnArray) {
  TDataSet* ds = Make(2);
  ds->Next();
  Variant both = ds->FieldValues("ID;NAME");
  ASSERT_TRUE(both.IsArray());
  EXPECT_EQ(both.HighBound() - both.LowBound() + 1, 2);
  EXPECT_EQ(both[both.LowBound()].ToInt(), 2);
  EXPECT_EQ(VarToStr(both[both.LowBound() + 1]), "Name2");
  EXPECT_EQ(ds->FieldValues("ID").ToInt(), 2);
  ds->Edit();
  ds->SetFieldValues("ID;NAME", VarArrayOf({7, "Seven"}));
  ds->Post();
  EXPECT_EQ(Id(ds), 7);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Seven");
}

TEST_P(DataSetContract, RefreshKeepsTheCurrentRecord) {
  TDataSet* ds = Make(4);
  ds->MoveBy(2);
  ds->Refresh();
  EXPECT_EQ(Id(ds), 3);
  EXPECT_EQ(WalkForward(ds), dataset_contract::Range(1, 4));
  ds->Close();
  EXPECT_FALSE(ds->Active());
  EXPECT_THROW(ds->First(), EDatabaseError);
}

#endif  // DATASET_CONTRACT_HELPERS_ONLY
