// TmemDs: records in memory, their order under a grid-sized ring, search, sort and messages.
#include <gtest/gtest.h>

#include <memory>

#include "framework/data/DB.h"
#include "framework/base/Text.h"
#include "storage/smTable.h"

namespace {

// A data link holding 10 record buffers, standing in for a ten-row grid attached to the dataset.
struct TList10 : TDataLink {
  TList10() { SetBufferCount(10); }
};

// Builds a TmemDs named mtUL with an integer ID and a 100-character NAME. The dataset and fields
// are created with Owner as their owner; the unique_ptr holds Owner.
struct TMem {
  std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
  TmemDs* M;
  TMem() {
    M = new TmemDs(Owner.get());
    M->SetName("mtUL");
    auto* id = new TIntegerField(Owner.get());
    id->SetFieldName("ID");
    id->SetDataSet(M);
    auto* name = new TStringField(Owner.get());
    name->SetFieldName("NAME");
    name->SetSize(100);
    name->SetDataSet(M);
  }
  TField* F(const char* n) const { return M->FieldByName(n); }
  // The dataset must be open; each call appends one record and posts it.
  void Add(int id, const AnsiString& name) {
    M->Append();
    F("ID")->SetAsInteger(id);
    F("NAME")->SetAsString(name);
    M->Post();
  }
  // Walks from First to Eof, so afterwards the cursor is past the last record, not where it was.
  std::vector<int> Ids() const {
    std::vector<int> out;
    for (M->First(); !M->Eof(); M->Next()) out.push_back(F("ID")->AsInteger());
    return out;
  }
};

}  // namespace

// Twenty appends, twice the link's ten buffers, must still read back as 1 to 20 in append order.
// The link is detached at the end.
TEST(TmemDs, AppendUnderAGridKeepsOrder) {
  TMem t;
  TDataSource src(t.Owner.get());
  src.SetDataSet(t.M);
  TList10 link;
  link.SetDataSource(&src);
  t.M->Open();
  std::vector<int> expected;
  for (int i = 1; i <= 20; ++i) {
    t.Add(i, "n" + std::to_string(i));
    expected.push_back(i);
  }
  EXPECT_EQ(t.Ids(), expected);
  link.SetDataSource(nullptr);
}

TEST(TmemDs, InsertDeleteAndFieldsIndependent) {
  TMem t;
  t.M->Open();
  t.Add(1, "one");
  t.Add(3, "three");
  t.M->First();
  // Next puts the cursor on ID 3, so Insert places ID 2 between 1 and 3.
  t.M->Next();
  t.M->Insert();  // before the current record
  t.F("ID")->SetAsInteger(2);
  t.M->Post();
  EXPECT_EQ(t.Ids(), (std::vector<int>{1, 2, 3}));
  t.M->First();
  t.M->Edit();
  t.F("NAME")->SetAsString("uno");
  t.M->Post();
  EXPECT_EQ(t.F("ID")->AsInteger(), 1);  // posting NAME left ID intact
  t.M->Last();
  // Deletes ID 3, the last record.
  t.M->Delete();
  EXPECT_EQ(t.F("ID")->AsInteger(), 2);  // the new last record
  EXPECT_EQ(t.M->RecNo(), 2);
  // A cleared string reads as the empty text, not as null.
  t.M->Edit();
  t.F("NAME")->Clear();
  EXPECT_FALSE(t.F("NAME")->IsNull());
  EXPECT_EQ(t.F("NAME")->AsString(), "");
  // Cancel discards the cleared NAME and leaves the dataset out of edit mode.
  t.M->Cancel();
  EXPECT_THROW(t.F("NAME")->SetAsString("x"), EDatabaseError);  // not editing
}

// A bookmark to record 5 orders after record 2's. Once that record is deleted and ID 6 is appended
// in its place, the old bookmark must not become valid for the new record.
TEST(TmemDs, BookmarksNameTheirRecordOnly) {
  TMem t;
  t.M->Open();
  for (int i = 1; i <= 5; ++i) t.Add(i, "");
  t.M->SetRecNo(5);
  const TBookmark fifth = t.M->Bookmark();
  t.M->SetRecNo(2);
  EXPECT_LT(t.M->CompareBookmarks(t.M->Bookmark(), fifth), 0);
  t.M->SetRecNo(5);
  t.M->Delete();
  t.Add(6, "");
  EXPECT_FALSE(t.M->BookmarkValid(fifth));
  t.M->First();
  EXPECT_THROW(t.M->GotoBookmark(fifth), EAbort);  // silent: nothing else is landed on
  // The failed GotoBookmark left the cursor on record 1.
  EXPECT_EQ(t.F("ID")->AsInteger(), 1);
}

// Locate must move the cursor without firing the field's OnChange. FindIndex matches the exact,
// case-sensitive value and gives -1 when nothing matches; a key that cannot convert to the field's
// type raises.
TEST(TmemDs, LocateAndFindIndex) {
  TMem t;
  t.M->Open();
  t.Add(1, "Паспорт"_a);
  t.Add(2, "Свидетельство"_a);
  t.Add(3, "Военный билет"_a);
  int changes = 0;
  t.F("ID")->OnChange = [&](TField*) { ++changes; };
  t.M->First();
  EXPECT_TRUE(t.M->Locate("ID", 3, {}));
  EXPECT_EQ(t.M->RecNo(), 3);
  EXPECT_EQ(changes, 0);  // the search wrote into no record
  // "свид" matches the start of Свидетельство regardless of case.
  EXPECT_TRUE(t.M->Locate("NAME", "свид"_a, {loCaseInsensitive, loPartialKey}));
  EXPECT_EQ(t.F("ID")->AsInteger(), 2);
  EXPECT_FALSE(t.M->Locate("ID", 7, {}));
  EXPECT_EQ(t.M->RecNo(), 3);  // not found: the last record
  t.M->First();
  // Unlike the miss above, a Null key leaves the cursor where it was, on record 1.
  EXPECT_FALSE(t.M->Locate("ID", Null(), {}));
  EXPECT_EQ(t.M->RecNo(), 1);
  EXPECT_EQ(t.M->FindIndex("NAME", "Паспорт"_a, 0), 1);
  EXPECT_EQ(t.M->FindIndex("NAME", "паспорт"_a, 0), -1);
  EXPECT_THROW(t.M->FindIndex("ID", "abc", 0), Exception);
  EXPECT_EQ(t.F("ID")->AsInteger(), 1);
}

TEST(TmemDs, SortByCompareMethod) {
  TMem t;
  t.M->Open();
  t.Add(1, "Свидетельство"_a);
  t.Add(2, "Паспорт"_a);
  t.Add(3, "Военный билет"_a);
  t.Add(4, "Аттестат"_a);
  t.M->SetRecNo(2);
  int calls = 0;
  // The callback compares NAME's current value with its OldValue, and param arrives unchanged. The
  // result is ascending by name: Аттестат, Военный билет, Паспорт, Свидетельство, which gives IDs
  // 4, 3, 2, 1.
  t.M->Sort(7, [&](TDataSet* ds, int& result, int param) {
    EXPECT_EQ(param, 7);
    ++calls;
    result =
        AnsiCompareText(ds->FieldByName("NAME")->AsString(), VarToStr(ds->FieldByName("NAME")->OldValue()));
  });
  EXPECT_GT(calls, 0);
  EXPECT_EQ(t.M->RecNo(), 2);  // the same number, not the same record
  EXPECT_EQ(t.Ids(), (std::vector<int>{4, 3, 2, 1}));
  // One record: nothing to do.
  TMem one;
  one.M->Open();
  one.Add(1, "x");
  // With a single record the callback must never run; FAIL inside it would fail the test.
  one.M->Sort(0, [&](TDataSet*, int&, int) { FAIL(); });
}

// A dataset whose fields are all calculated must refuse to open, with the message prefixed by its
// name, and must stay inactive.
TEST(TmemDs, DatesAndMessages) {
  TMem empty;
  empty.F("ID")->SetFieldKind(fkCalculated);
  empty.F("NAME")->SetFieldKind(fkCalculated);
  try {
    empty.M->Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "mtUL: нельзя открыть: нет ни одного поля данных."_a);
  }
  EXPECT_FALSE(empty.M->Active());

  TComponent owner(nullptr);
  auto* m = new TmemDs(&owner);
  auto* d = new TDateField(&owner);
  d->SetFieldName("D");
  d->SetDataSet(m);
  m->Open();
  m->Append();
  // EncodeDate(1899, 12, 30) is TDateTime zero.
  d->SetAsDateTime(EncodeDate(1899, 12, 30));
  m->Post();
  EXPECT_TRUE(d->Value().IsNull());  // 30.12.1899 and earlier are stored as no date
  EXPECT_TRUE(d->IsNull());          // and the null test agrees
  m->Edit();
  d->SetAsDateTime(EncodeDate(2020, 2, 29));
  m->Post();
  EXPECT_EQ(d->AsDateTime(), EncodeDate(2020, 2, 29));
  m->Close();
  m->Open();
  EXPECT_EQ(m->RecordCount(), 0);  // closing released the records
  // With ReadOnly set, Append raises EDatabaseError.
  m->SetReadOnly(true);
  EXPECT_THROW(m->Append(), EDatabaseError);
}
