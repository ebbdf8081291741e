// The model's own behaviour beyond the contract: opening, errors and their texts, error events,
// calculated and lookup fields, filtering, controls and links, field definitions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/data/DB.h"
#define DATASET_CONTRACT_HELPERS_ONLY
#include "framework/data/tests/DataSetContract.h"
#include "framework/base/tests/ErrorText.h"
#include "framework/data/tests/TestDataSet.h"

namespace {

using dataset_contract::RecordingLink;
using dataset_contract::WindowIds;

// ID, NAME (20), KIND (integer), AMOUNT (float); rows ID = i, NAME = "Name<i>", KIND = i % 3,
// AMOUNT = i * 1.5.
TTestDataSet* MakePeople(TComponent* owner, int rows, bool open = true, const char* name = "") {
  // Rows cycle KIND through 1, 2, 0, so filters and lookups meet repeated keys. For rows = 4 the
  // last record is {4, "Name4", 1, 6.0}.
  auto* ds = new TTestDataSet(owner);
  ds->SetName(name);
  ds->AddField("ID", ftInteger)
      .AddField("NAME", ftString, 20)
      .AddField("KIND", ftInteger)
      .AddField("AMOUNT", ftFloat);
  for (int i = 1; i <= rows; ++i) ds->AddRecord({i, "Name" + std::to_string(i), i % 3, i * 1.5});
  // With open = false a test can attach events, persistent fields or links before the first Open,
  // as several tests below do.
  if (open) ds->Open();
  return ds;
}

// Each test passes Owner.get() as the owner of the data sets, sources and fields it creates, and
// deletes few of them itself. Log collects event names in the order they fire.
class DataSetTest : public ::testing::Test {
 protected:
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
  std::vector<std::string> Log;
  // Hook replaces any handler the event already had with one that appends name to Log. The name
  // pointer is kept, so callers pass string literals.
  void Hook(TDataSetNotifyEvent& event, const char* name) {
    event = [this, name](TDataSet*) { Log.push_back(name); };
  }
};

TEST_F(DataSetTest, OpenAndCloseRunTheirEventsAndActivateTheLinks) {
  TTestDataSet* ds = MakePeople(Owner.get(), 3, false);
  Hook(ds->BeforeOpen, "BeforeOpen");
  Hook(ds->AfterOpen, "AfterOpen");
  Hook(ds->AfterScroll, "AfterScroll");
  Hook(ds->BeforeClose, "BeforeClose");
  Hook(ds->AfterClose, "AfterClose");
  auto* source = new TDataSource(Owner.get());
  source->SetDataSet(ds);
  // Records the source state at each OnStateChange. The expectation below shows one report each
  // for Open, Edit and Close, and none for the dropped edit.
  std::vector<TDataSetState> states;
  source->OnStateChange = [&](TObject*) { states.push_back(source->State()); };
  RecordingLink link;
  link.SetDataSource(source);
  EXPECT_FALSE(link.Active());

  ds->Open();
  // Open fires its two events and then AfterScroll for landing on the first record, in that order.
  EXPECT_EQ(Log, (std::vector<std::string>{"BeforeOpen", "AfterOpen", "AfterScroll"}));
  EXPECT_TRUE(link.Active());
  EXPECT_EQ(WindowIds(link, ds), std::vector<int>{1});  // the records are there when the link wakes
  EXPECT_TRUE(ds->DefaultFields());
  EXPECT_EQ(ds->FieldCount(), 4);

  // The edit is left pending on purpose: Close must drop it without posting, and the reopen below
  // checks that NAME still reads "Name1".
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("Pending");
  Log.clear();
  ds->Close();
  EXPECT_EQ(Log, (std::vector<std::string>{"BeforeClose", "AfterClose"}));
  EXPECT_FALSE(link.Active());
  EXPECT_EQ(ds->FieldCount(), 0);  // default fields go with the cursor
  EXPECT_EQ(states, (std::vector<TDataSetState>{dsBrowse, dsEdit, dsInactive}));

  ds->Open();  // the dropped edit was not posted
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Name1");

  // An empty set fires no AfterScroll on Open because there is no record to land on. The hook is
  // attached after Log.clear, so only this set's events can appear.
  TTestDataSet* empty = MakePeople(Owner.get(), 0, false);
  Log.clear();
  Hook(empty->AfterScroll, "AfterScroll");
  empty->Open();
  EXPECT_TRUE(Log.empty());
}

// While loading, SetActive(true) only records the request. EndLoading performs the deferred Open.
TEST_F(DataSetTest, ActiveSetWhileLoadingOpensWhenLoadingEnds) {
  TTestDataSet* ds = MakePeople(Owner.get(), 2, false);
  ds->BeginLoading();
  ds->SetActive(true);
  EXPECT_FALSE(ds->Active());
  ds->EndLoading();
  EXPECT_TRUE(ds->Active());
}

// Model errors begin with the component name given to SetName and a colon. The required-field
// error at the Post below is expected without that prefix.
TEST_F(DataSetTest, ModelErrorsCarryTheirTextsAndTheComponentName) {
  TTestDataSet* ds = MakePeople(Owner.get(), 2, false, "dsPeople");
  EXPECT_EQ(ErrorText([&] { ds->First(); }), "dsPeople: Cannot perform this operation on a closed dataset");
  ds->Open();
  EXPECT_EQ(ErrorText([&] { ds->FieldByName("NOPE"); }), "dsPeople: Field 'NOPE' not found");
  EXPECT_EQ(ds->FindField("nope"), nullptr);
  EXPECT_EQ(ds->FindField("name"), ds->FieldByName("NAME"));  // names ignore case
  EXPECT_EQ(ErrorText([&] { ds->Post(); }), "dsPeople: Dataset not in edit or insert mode");
  // Writing a field needs edit or insert state, just as Post does, and reports the same text.
  EXPECT_EQ(ErrorText([&] { ds->FieldByName("ID")->SetAsInteger(5); }),
            "dsPeople: Dataset not in edit or insert mode");
  // A field cannot be detached from its data set while the set is open. This is why later tests
  // close the set before attaching fields.
  EXPECT_EQ(ErrorText([&] { ds->FieldByName("ID")->SetDataSet(nullptr); }),
            "dsPeople: Cannot perform this operation on an open dataset");

  ds->FieldByName("NAME")->SetReadOnly(true);
  ds->FieldByName("NAME")->SetDisplayLabel("Surname");
  ds->Edit();
  // The read-only error names the field by its display label, not its field name, so "Surname"
  // appears in the text.
  EXPECT_EQ(ErrorText([&] { ds->FieldByName("NAME")->SetAsString("x"); }),
            "dsPeople: Field 'Surname' cannot be modified");
  EXPECT_FALSE(ds->FieldByName("NAME")->CanModify());
  ds->Cancel();

  ds->FieldByName("NAME")->SetReadOnly(false);
  ds->FieldByName("ID")->SetRequired(true);
  ds->Insert();
  // The required check runs at Post. The inserted record has ID still null.
  EXPECT_EQ(ErrorText([&] { ds->Post(); }), "Field 'ID' must have a value");
  EXPECT_EQ(ds->State(), dsInsert);  // the failed post leaves the record being edited
  ds->Cancel();

  // ReadOnlyData makes the test set refuse Edit. The state stays browse, and the flag is cleared
  // again before the test goes on.
  ds->ReadOnlyData = true;
  EXPECT_EQ(ErrorText([&] { ds->Edit(); }), "dsPeople: Cannot modify a read-only dataset");
  EXPECT_EQ(ds->State(), dsBrowse);
  ds->ReadOnlyData = false;

  // Delete on an open but empty set fails with its own text.
  TTestDataSet* empty = MakePeople(Owner.get(), 0, true, "dsEmpty");
  EXPECT_EQ(ErrorText([&] { empty->Delete(); }),
            "dsEmpty: Cannot perform this operation on an empty dataset");
}

// FailPosts makes the next posts fail with "Post failed". The handler answers from answers in
// order, counted by asked, which each case resets.
TEST_F(DataSetTest, PostErrorEventMayRetryAbortOrFail) {
  TTestDataSet* ds = MakePeople(Owner.get(), 2, true, "dsPeople");
  TField* name = ds->FieldByName("NAME");
  std::vector<TDataAction> answers;
  int asked = 0;
  ds->OnPostError = [&](TDataSet*, EDatabaseError& e, TDataAction& action) {
    EXPECT_EQ(e.Message(), "dsPeople: Post failed");
    action = answers[asked++];
  };

  // With daRetry, Post tries again within the same call. With one failure queued, the second
  // attempt succeeds and leaves browse state with the new value.
  answers = {daRetry};
  ds->FailPosts = 1;
  ds->Edit();
  name->SetAsString("Retried");
  ds->Post();
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(name->AsString(), "Retried");

  // With daAbort, the failure becomes an EAbort, and the record stays in edit with "Aborted" typed
  // but not stored.
  answers = {daAbort};
  asked = 0;
  ds->FailPosts = 1;
  ds->Edit();
  name->SetAsString("Aborted");
  EXPECT_THROW(ds->Post(), EAbort);
  EXPECT_EQ(ds->State(), dsEdit);

  // With daFail, an EDatabaseError reaches the caller. The edit from the aborted case is still
  // open, so no new Edit call is needed.
  answers = {daFail};
  asked = 0;
  ds->FailPosts = 1;
  EXPECT_THROW(ds->Post(), EDatabaseError);
  EXPECT_EQ(ds->State(), dsEdit);
  ds->Post();  // the fault has passed
  EXPECT_EQ(name->AsString(), "Aborted");
}

// OnNewRecord runs inside Insert, and its exception undoes the insert. The state returns to browse
// on the second record (ID 2), no row is added, and the ID of 99 set by the handler is discarded.
TEST_F(DataSetTest, FailingNewRecordHandlerCancelsTheInsert) {
  TTestDataSet* ds = MakePeople(Owner.get(), 3);
  ds->Next();
  ds->OnNewRecord = [](TDataSet* d) {
    d->FieldByName("ID")->SetAsInteger(99);
    throw Exception("no defaults");
  };
  EXPECT_THROW(ds->Insert(), Exception);
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 2);
  EXPECT_EQ(ds->RecordCount(), 3);

  // Defaults alone do not make the record modified: leaving it cancels it.
  ds->OnNewRecord = [](TDataSet* d) { d->FieldByName("KIND")->SetAsInteger(7); };
  // Append runs OnNewRecord, but the KIND it sets does not mark the record modified. Moving with
  // First then leaves the new row and cancels it, so the count stays 3.
  ds->Append();
  EXPECT_FALSE(ds->Modified());
  ds->First();
  EXPECT_EQ(ds->RecordCount(), 3);
}

// A new row cancelled while the records cannot be read again (the disk or the share stopped
// answering): the cancel says so, and the new row is not left among the rows as if it were a
// record (a list drawing the ring would show the cancelled card as one).
TEST_F(DataSetTest, ACancelledNewRowIsNoRowWhenTheRecordsCannotBeReadAgain) {
  // Covers both an empty set and one with rows. The link's five buffers exceed either row count,
  // so a leftover new row would show among the link's records.
  for (int rows : {0, 3}) {
    SCOPED_TRACE(rows);
    TTestDataSet* ds = MakePeople(Owner.get(), rows);
    auto* source = new TDataSource(Owner.get());
    source->SetDataSet(ds);
    RecordingLink link;
    link.SetBufferCount(5);
    link.SetDataSource(source);
    ds->Last();
    ds->Insert();
    ds->FieldByName("NAME")->SetAsString("Cancelled");
    // FailReads stops the set from reading its records again. Cancel drops the new row, cannot
    // refill the buffers, and throws.
    ds->FailReads = true;
    EXPECT_THROW(ds->Cancel(), EDatabaseError);
    EXPECT_EQ(ds->State(), dsBrowse);
    // The link's window must hold exactly the original rows, and none of them may read back as the
    // cancelled text.
    EXPECT_EQ(link.RecordCount(), rows);
    for (int i = 0; i < link.RecordCount(); ++i) {
      link.SetActiveRecord(i);
      EXPECT_NE(ds->FieldByName("NAME")->AsString(), "Cancelled") << "row " << i;
    }
    ds->FailReads = false;
    // Once reads work again, Refresh shows that the stored row count never changed.
    ds->Refresh();
    EXPECT_EQ(ds->RecordCount(), rows);
    // The link is a local of each loop pass, so it is detached from the source before the next
    // pass makes a new one.
    link.SetDataSource(nullptr);
  }
}

// GotoBookmark needs the exact record. After the bookmarked second record is deleted, it fails and
// leaves the cursor on record 3, where Delete had moved it.
TEST_F(DataSetTest, ExactResyncFailsWhenTheRecordIsGone) {
  TTestDataSet* ds = MakePeople(Owner.get(), 3, true, "dsPeople");
  ds->Next();
  TBookmark second = ds->GetBookmark();
  ds->Delete();
  EXPECT_FALSE(ds->BookmarkValid(second));
  EXPECT_EQ(ErrorText([&] { ds->GotoBookmark(second); }), "dsPeople: Record not found");
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 3);
}

TEST_F(DataSetTest, FieldChangeRecalculatesAndNotifiesWithTheField) {
  TTestDataSet* ds = MakePeople(Owner.get(), 2, false);
  auto* total = new TFloatField(Owner.get());
  total->SetFieldName("TOTAL");
  total->SetFieldKind(fkCalculated);
  // Persistent fields: the data set then makes none of its own.
  for (const char* name : {"ID", "NAME", "KIND", "AMOUNT"}) {
    TField* f = ds->FieldDefs()->Find(name)->CreateField(Owner.get(), ds);
    EXPECT_EQ(f->DataSet(), ds);
  }
  // TOTAL has no column behind it, so it gets FieldNo -1 and space among the calculated fields, 9
  // bytes by the expectation below.
  total->SetDataSet(ds);
  int calculations = 0;
  // On Open the first record's AMOUNT of 1.5 yields TOTAL 3.0. Later one field change must run
  // this handler exactly once.
  ds->OnCalcFields = [&](TDataSet* d) {
    ++calculations;
    d->FieldByName("TOTAL")->SetAsFloat(d->FieldByName("AMOUNT")->AsFloat() * 2);
  };
  ds->Open();
  EXPECT_FALSE(ds->DefaultFields());
  EXPECT_EQ(ds->CalcFieldsSize(), 9);
  EXPECT_DOUBLE_EQ(total->AsFloat(), 3.0);
  EXPECT_EQ(total->FieldNo(), -1);
  EXPECT_FALSE(total->CanModify());

  auto* source = new TDataSource(Owner.get());
  source->SetDataSet(ds);
  std::vector<TField*> changed;
  source->OnDataChange = [&](TObject*, TField* f) { changed.push_back(f); };
  std::vector<std::string> order;
  // OnChange reads TOTAL, so the recorded text shows that recalculation happens before OnChange
  // fires.
  ds->FieldByName("AMOUNT")->OnChange = [&](TField*) {
    order.push_back("OnChange total=" + std::to_string(static_cast<int>(total->AsFloat())));
  };
  ds->Edit();
  EXPECT_EQ(changed, std::vector<TField*>{nullptr});  // the whole record
  changed.clear();
  calculations = 0;
  ds->FieldByName("AMOUNT")->SetAsFloat(10);
  EXPECT_EQ(calculations, 1);
  EXPECT_DOUBLE_EQ(total->AsFloat(), 20.0);
  EXPECT_EQ(order, std::vector<std::string>{"OnChange total=20"});  // calculated before OnChange
  EXPECT_EQ(changed, std::vector<TField*>{ds->FieldByName("AMOUNT")});
  EXPECT_TRUE(ds->Modified());
  // OldValue still gives the stored 1.5 until Post.
  EXPECT_DOUBLE_EQ(ds->FieldByName("AMOUNT")->OldValue().ToDouble(), 1.5);
  ds->Post();
  EXPECT_DOUBLE_EQ(total->AsFloat(), 20.0);

  // With AutoCalcFields off, a field change in edit does not rerun the handler, so TOTAL keeps 20
  // though AMOUNT is 1. Cancel then restores the record.
  ds->SetAutoCalcFields(false);
  ds->Edit();
  ds->FieldByName("AMOUNT")->SetAsFloat(1);
  EXPECT_DOUBLE_EQ(total->AsFloat(), 20.0);
  ds->Cancel();
}

TEST_F(DataSetTest, LookupFieldShowsTheOtherDataSetAndFollowsItsKey) {
  auto* kinds = new TTestDataSet(Owner.get());
  kinds->SetName("mtKinds");
  kinds->AddField("CODE", ftInteger).AddField("TITLE", ftString, 10);
  kinds->AddRecord({0, "zero"});
  kinds->AddRecord({1, "one"});
  kinds->AddRecord({2, "two"});

  TTestDataSet* ds = MakePeople(Owner.get(), 3, false, "dsPeople");
  // Every column gets a persistent field, so KIND exists as the lookup key before LKIND is
  // attached.
  for (int i = 0; i < ds->FieldDefs()->Count(); ++i) ds->FieldDefs()->Items(i)->CreateField(Owner.get(), ds);
  auto* kindName = new TStringField(Owner.get());
  kindName->SetFieldName("LKIND");
  kindName->SetSize(10);
  // LKIND takes KIND from the current row of ds, finds the kinds row whose CODE equals it and
  // shows that row's TITLE. Row 1 has KIND 1, giving "one"; row 2 has KIND 2, giving "two".
  kindName->SetFieldKind(fkLookup);
  kindName->SetKeyFields("KIND");
  kindName->SetLookupDataSet(kinds);
  kindName->SetLookupKeyFields("CODE");
  kindName->SetLookupResultField("TITLE");
  kindName->SetDataSet(ds);
  ds->Open();  // opens the lookup data set too
  EXPECT_TRUE(kinds->Active());
  EXPECT_EQ(kindName->AsString(), "one");
  ds->Next();
  EXPECT_EQ(kindName->AsString(), "two");
  EXPECT_TRUE(kindName->CanModify());  // its key field can be written

  ds->Edit();
  ds->FieldByName("KIND")->SetAsInteger(0);
  EXPECT_EQ(kindName->AsString(), "zero");
  // No kinds row has CODE 5, so the lookup yields null rather than an error.
  ds->FieldByName("KIND")->SetAsInteger(5);
  EXPECT_TRUE(kindName->IsNull());
  ds->Cancel();
  EXPECT_EQ(kindName->AsString(), "two");
  EXPECT_EQ(kinds->FieldByName("CODE")->AsInteger(), 0);  // the lookup moved nothing there

  // With the cache each key is looked up once until the list is refreshed.
  kindName->SetLookupCache(true);
  ds->First();
  EXPECT_EQ(kindName->AsString(), "one");
  kinds->Next();
  kinds->Edit();
  kinds->FieldByName("TITLE")->SetAsString("ONE");
  kinds->Post();
  ds->Refresh();
  EXPECT_EQ(kindName->AsString(), "one");
  kindName->RefreshLookupList();
  ds->Refresh();
  EXPECT_EQ(kindName->AsString(), "ONE");

  // BROKEN has no key fields, lookup data set or result field. Open refuses it and the set stays
  // closed.
  auto* broken = new TStringField(Owner.get());
  broken->SetFieldName("BROKEN");
  broken->SetFieldKind(fkLookup);
  // Fields may only be attached while the set is closed.
  ds->Close();
  broken->SetDataSet(ds);
  EXPECT_EQ(ErrorText([&] { ds->Open(); }), "dsPeople: Lookup information for field 'BROKEN' is incomplete");
  EXPECT_FALSE(ds->Active());
}

TEST_F(DataSetTest, FilterRecordHidesRejectedRecords) {
  TTestDataSet* ds = MakePeople(Owner.get(), 9);
  // The handler runs in dsFilter state and keeps KIND 1, which is IDs 1, 4 and 7 of nine.
  ds->OnFilterRecord = [](TDataSet* d, bool& accept) {
    EXPECT_EQ(d->State(), dsFilter);
    accept = d->FieldByName("KIND")->AsInteger() == 1;
  };
  ds->SetFiltered(true);
  std::vector<int> ids;
  for (ds->First(); !ds->Eof(); ds->Next()) ids.push_back(ds->FieldByName("ID")->AsInteger());
  EXPECT_EQ(ids, (std::vector<int>{1, 4, 7}));
  EXPECT_EQ(ds->RecordCount(), 3);
  // A filtered set is not sequenced, yet RecordCount gives only the 3 accepted rows. Locate skips
  // hidden rows: ID 5 has KIND 2 and is not found.
  EXPECT_FALSE(ds->IsSequenced());
  EXPECT_TRUE(ds->Locate("ID", 7, {}));
  EXPECT_FALSE(ds->Locate("ID", 5, {}));
  ds->SetFiltered(false);
  EXPECT_EQ(ds->RecordCount(), 9);
  // Clearing the filter puts the cursor on the first record, not on ID 7 where Locate left it.
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 1);
}

TEST_F(DataSetTest, GrowingTheRingAtTheEndFillsItWithEarlierRecords) {
  TTestDataSet* ds = MakePeople(Owner.get(), 30);
  ds->Last();
  auto* source = new TDataSource(Owner.get());
  source->SetDataSet(ds);
  RecordingLink grid;
  grid.SetDataSource(source);
  // Growing the window to 10 while on the last of 30 records fills it backwards with 21..30. The
  // current record sits in the last slot, index 9.
  grid.SetBufferCount(10);
  EXPECT_EQ(WindowIds(grid, ds), dataset_contract::Range(21, 30));
  EXPECT_EQ(grid.ActiveRecord(), 9);
  // MoveBy(-12) from 30 lands on 18. That is before the window start of 21, so the window scrolls
  // to 18..27 with the current record at the top.
  ds->MoveBy(-12);
  EXPECT_EQ(WindowIds(grid, ds), dataset_contract::Range(18, 27));
  grid.SetBufferCount(3);  // shrinking keeps the current record in the window
  EXPECT_EQ(grid.ActiveRecord(), 0);
  EXPECT_EQ(WindowIds(grid, ds), (std::vector<int>{18, 19, 20}));
  // From 18, MoveBy(4) lands on 22. Shrinking to 2 keeps 22 as the second row, with 21 before it,
  // and Next still reaches 23.
  ds->MoveBy(4);
  grid.SetBufferCount(2);
  EXPECT_EQ(WindowIds(grid, ds), (std::vector<int>{21, 22}));
  EXPECT_EQ(grid.ActiveRecord(), 1);
  ds->Next();
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 23);
}

TEST_F(DataSetTest, LinksEditUpdateAndFocusThroughTheirSource) {
  TTestDataSet* ds = MakePeople(Owner.get(), 2);
  auto* source = new TDataSource(Owner.get());
  source->SetDataSet(ds);

  // EditingChanged counts edit-state flips. UpdateData writes Pending into its field when the set
  // asks links to save. FocusControl marks itself focused and clears the argument when asked for
  // its own field.
  class EditorLink : public RecordingLink {
   public:
    TField* Field = nullptr;
    AnsiString Pending;
    int EditingChanges = 0;
    bool Focused = false;

   protected:
    void EditingChanged() override { ++EditingChanges; }
    void UpdateData() override {
      if (!Pending.empty()) Field->SetAsString(Pending);
    }
    void FocusControl(TField*& field) override {
      if (field == Field) {
        Focused = true;
        field = nullptr;
      }
    }
  } editor;
  editor.Field = ds->FieldByName("NAME");
  editor.SetDataSource(source);
  int updates = 0;
  source->OnUpdateData = [&](TObject*) { ++updates; };

  // With AutoEdit off, the link cannot put the set into edit. With it on, Edit succeeds and the
  // link sees exactly one editing change.
  source->SetAutoEdit(false);
  EXPECT_FALSE(editor.Edit());
  EXPECT_EQ(ds->State(), dsBrowse);
  source->SetAutoEdit(true);
  EXPECT_TRUE(editor.Edit());
  EXPECT_EQ(ds->State(), dsEdit);
  EXPECT_EQ(editor.EditingChanges, 1);
  editor.Pending = "Typed";
  ds->Post();  // the link writes its pending text first
  // OnUpdateData fires once for this Post.
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Typed");
  EXPECT_FALSE(editor.Editing());

  ds->FieldByName("NAME")->FocusControl();
  EXPECT_TRUE(editor.Focused);

  // A read-only link refuses Edit. Disabling the source reports dsInactive and deactivates its
  // links while the set stays open, and enabling restores them.
  editor.SetReadOnly(true);
  EXPECT_FALSE(editor.Edit());
  source->SetEnabled(false);
  EXPECT_FALSE(editor.Active());
  EXPECT_EQ(source->State(), dsInactive);
  source->SetEnabled(true);
  EXPECT_TRUE(editor.Active());

  // A fixed source cannot be changed by the link. It is unfixed so the local link can be detached
  // before the test ends.
  editor.SetDataSourceFixed(true);
  EXPECT_THROW(editor.SetDataSource(nullptr), EDatabaseError);
  editor.SetDataSourceFixed(false);
  editor.SetDataSource(nullptr);
}

TEST_F(DataSetTest, DestroyingEitherEndLeavesNoDanglingReference) {
  TTestDataSet* ds = MakePeople(Owner.get(), 2);
  auto* source = new TDataSource(Owner.get());
  source->SetDataSet(ds);
  RecordingLink link;
  link.SetDataSource(source);
  TField* name = ds->FieldByName("NAME");
  delete name;  // a field that goes leaves the list
  EXPECT_EQ(ds->FindField("NAME"), nullptr);
  EXPECT_EQ(ds->FieldCount(), 3);
  // Deleting the set clears the source's pointer and deactivates the link. Deleting the source
  // then clears the link's pointer.
  delete ds;
  EXPECT_EQ(source->DataSet(), nullptr);
  EXPECT_FALSE(link.Active());
  delete source;
  EXPECT_EQ(link.DataSource(), nullptr);

  // A lookup field forgets its lookup data set when that set is destroyed.
  auto* kinds = MakePeople(Owner.get(), 1);
  auto* lookup = new TStringField(Owner.get());
  lookup->SetLookupDataSet(kinds);
  delete kinds;
  EXPECT_EQ(lookup->LookupDataSet(), nullptr);
}

// A TFieldDef subclass with an extra member. It shows that FieldDefs creates its items through the
// factory given to SetFieldDefClass.
class TLetterDef : public TFieldDef {
 public:
  using TFieldDef::TFieldDef;
  char TypeLetter = ' ';
};

TEST_F(DataSetTest, FieldDefinitionsTakeAReplacementItemClassAndBindByName) {
  TTestDataSet* ds = MakePeople(Owner.get(), 1, false, "dsPeople");
  ds->FieldDefs()->Clear();
  // After Clear, the factory makes every new definition, including one added with no arguments.
  ds->FieldDefs()->SetFieldDefClass([](TFieldDefs* defs) { return new TLetterDef(defs); });
  auto* def = dynamic_cast<TLetterDef*>(ds->FieldDefs()->Add("CODE", ftInteger));
  ASSERT_NE(def, nullptr);
  def->TypeLetter = 'N';
  EXPECT_NE(dynamic_cast<TLetterDef*>(ds->FieldDefs()->Add()), nullptr);
  // Deleting the second definition leaves CODE first, with FieldNo 1. Find ignores case but throws
  // on an unknown name.
  ds->FieldDefs()->Delete(1);
  EXPECT_EQ(ds->FieldDefs()->Find("code"), def);
  EXPECT_EQ(def->FieldNo(), 1);
  EXPECT_EQ(ErrorText([&] { ds->FieldDefs()->Find("X"); }), "dsPeople: Field 'X' not found");

  // A persistent field of another kind of value than its column refuses to bind.
  auto* text = new TStringField(Owner.get());
  text->SetFieldName("CODE");
  text->SetDataSet(ds);
  EXPECT_EQ(ErrorText([&] { ds->Open(); }),
            "dsPeople: Type mismatch for field 'CODE', expecting: String actual: Integer");
  delete text;
  // A smallint field binds to the integer column, while a field naming a column that does not
  // exist makes Open fail.
  auto* wide = new TSmallintField(Owner.get());  // another integer width binds
  wide->SetFieldName("CODE");
  wide->SetDataSet(ds);
  auto* missing = new TIntegerField(Owner.get());
  missing->SetFieldName("GONE");
  missing->SetDataSet(ds);
  EXPECT_EQ(ErrorText([&] { ds->Open(); }), "dsPeople: Field 'GONE' not found");
  delete missing;
  ds->Open();
  EXPECT_EQ(wide->FieldNo(), 1);
  // ErrorText gives "(no error)" when nothing is thrown, so renaming a field to a case variant of
  // its own name is allowed while the set is open.
  EXPECT_EQ(ErrorText([&] { ds->FieldByName("CODE")->SetFieldName("code"); }), "(no error)");
}

}  // namespace
