// The bookmark list and the field value list over in-memory and dBase tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "controls/BMListEh.h"
#include "controls/FieldValueListEh.h"
#include "controls/tests/ControlsFixture.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "storage/DbfFile.h"
#include "storage/mtdbf.h"

using ctrltest::Lines;
using ctrltest::TMemTable;

namespace {

// Counts the comparisons of bookmarks.
class TCountingMemDs : public TmemDs {
 public:
  using TmemDs::TmemDs;
  int Compares = 0;
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) override {
    ++Compares;
    return TmemDs::CompareBookmarks(a, b);
  }
};

class TTestBMList : public TBMListEh {
 public:
  explicit TTestBMList(TDataSet* ds) : FDataSet(ds) { SetLinkActive(true); }
  int Changes = 0;

 protected:
  TDataSet* GetDataSet() override { return FDataSet; }
  void SelectionChanged() override { ++Changes; }

 private:
  TDataSet* FDataSet;
};

}  // namespace

TEST(TBMListEh, SelectionKeepsTheDataSetsOrderAndFindsOnceFromTheCache) {
  TComponent owner(nullptr);
  auto* ds = new TCountingMemDs(&owner);
  ctrltest::AddField<TStringField>(ds, "A", 10);
  ds->Open();
  for (const char* s : {"r1", "r2", "r3", "r4"}) {
    ds->Append();
    ds->FieldByName("A")->SetAsString(s);
    ds->Post();
  }
  TTestBMList list(ds);
  ds->SetRecNo(3);
  list.SetCurrentRowSelected(true);
  list.SetCurrentRowSelected(true);
  ds->SetRecNo(1);
  list.SetCurrentRowSelected(true);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_TRUE(list.CurrentRowSelected());
  ds->SetRecNo(2);
  list.SetCurrentRowSelected(false);  // not listed: nothing changes
  EXPECT_EQ(list.Count(), 2);
  // In the data set's order whatever the order of selection.
  ds->SetRecNo(1);
  EXPECT_EQ(list.Items(0), ds->Bookmark());

  ds->SetRecNo(3);
  const TBookmarkStr bm = ds->Bookmark();
  int index = -1;
  ds->Compares = 0;
  EXPECT_TRUE(list.Find(bm, index));
  const int first = ds->Compares;
  EXPECT_GE(first, 1);
  EXPECT_TRUE(list.Find(bm, index));
  EXPECT_EQ(ds->Compares, first);
  EXPECT_EQ(index, 1);
  ds->SetRecNo(4);
  list.SetCurrentRowSelected(true);  // a change drops the cache
  ds->Compares = 0;
  EXPECT_EQ(list.IndexOf(bm), 1);
  EXPECT_GE(ds->Compares, 1);

  list.SetLinkActive(false);
  EXPECT_EQ(list.Count(), 0);
  try {
    list.CurrentRow();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Cannot perform this operation on a closed dataset");
  }
}

TEST(TBMListEh, DeleteRemovesTheListedRecords) {
  TMemTable t;
  for (const char* s : {"a", "b", "c", "d"}) t.Add(s);
  TTestBMList list(t.M);
  t.M->SetRecNo(2);
  list.SetCurrentRowSelected(true);
  t.M->SetRecNo(4);
  list.SetCurrentRowSelected(true);
  list.Changes = 0;
  list.Delete();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Changes, 1);
  EXPECT_FALSE(t.M->ControlsDisabled());
  EXPECT_EQ(t.Column("A"), (std::vector<std::string>{"a", "c"}));
}

TEST(TBMListEh, AFailedDeleteLeavesTheRestListedAndTheControlsEnabled) {
  TTempDirectory dir;
  const AnsiString path = dir.File("reg.dbf");
  TComponent owner(nullptr);
  auto* table = new TmDbfTable(&owner);
  table->SetTableName(path);
  table->SetExclusive(false);
  ctrltest::AddField<TStringField>(table, "LNAME", 10);
  table->CreateTable();
  table->Open();
  for (const char* s : {"first", "second", "third"}) {
    table->Append();
    table->FieldByName("LNAME")->SetAsString(s);
    table->Post();
  }
  TTestBMList list(table);
  for (int i = 1; i <= 3; ++i) {
    table->SetRecNo(i);
    list.SetCurrentRowSelected(true);
  }
  const TBookmarkStr second = list.Items(1);

  // Another opener of the file holds the second record.
  dbf::TDbfFile holder;
  holder.Open(path, false, false);
  const dbf::TLayout layout = holder.ReadLayout();
  ASSERT_TRUE(holder.LockRecord(layout, 1));
  list.Changes = 0;
  EXPECT_THROW(list.Delete(), EDatabaseError);
  EXPECT_FALSE(table->ControlsDisabled());
  EXPECT_EQ(list.Changes, 1);
  EXPECT_EQ(list.Count(), 2);  // the third is gone from the file and from the list
  EXPECT_EQ(list.IndexOf(second), 1);
  holder.UnlockRecord(layout, 1);
  table->Refresh();
  std::vector<std::string> names;
  for (table->First(); !table->Eof(); table->Next()) names.push_back(table->FieldByName("LNAME")->AsString());
  EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
}

TEST(TDatasetFieldValueListEh, DistinctSortedValuesWithoutMovingOrPosting) {
  TMemTable t;
  for (const char* s : {"b", "a", "b", "B", "c"}) t.Add(s);
  TDatasetFieldValueListEh values;
  IFieldValueListEh* face = &values;
  EXPECT_EQ(face->GetValues()->Count(), 0);  // no data set yet
  values.SetDataSet(t.M);
  values.SetFieldName("A");
  t.M->SetRecNo(2);
  EXPECT_EQ(Lines(face->GetValues()), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(t.M->RecNo(), 2);
  EXPECT_FALSE(values.NeedRefresh());

  // An edit in progress is neither posted nor left: the list waits.
  t.M->SetRecNo(5);
  t.M->Edit();
  t.F("A")->SetAsString("z");
  t.M->Cancel();
  EXPECT_TRUE(values.NeedRefresh());
  t.M->Edit();
  t.F("A")->SetAsString("y");
  EXPECT_EQ(Lines(values.Values()), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(t.M->State(), dsEdit);
  EXPECT_EQ(t.M->RecNo(), 5);
  EXPECT_TRUE(values.NeedRefresh());
  t.M->Post();
  EXPECT_EQ(Lines(values.Values()), (std::vector<std::string>{"a", "b", "y"}));
  EXPECT_EQ(t.M->RecNo(), 5);

  values.SetFieldName("NONE");
  EXPECT_EQ(values.Values()->Count(), 0);
  EXPECT_TRUE(values.NeedRefresh());
}

// The list made in one walk equals the one a sorted list without duplicates gives when every
// record's text is added in turn (the first text met of each case-blind group stays), on random
// texts with repeats, blanks, nulls, hyphens, apostrophes and Cyrillic case pairs, over an
// in-memory table and a dBase table (which hands the field's characters straight over).
TEST(TDatasetFieldValueListEh, EqualsOneSortedInsertionPerRecord) {
  const std::vector<std::string> pieces = {
      "ёлка"_a, "Ёлка"_a, "ЕЛКА"_a, "елка"_a, "Петрова"_a, "петрова"_a, "ПЕТРОВА"_a, "Иванова"_a, "abc",
      "ABC",    "-",      "'",      " ",      "1",         "Я"_a,       "я"_a,       "Ъ"_a,       "z"};
  TTempDirectory dir;
  TComponent owner(nullptr);
  auto* dbf = new TmDbfTable(&owner);
  dbf->SetTableName(dir.File("values.dbf"));
  dbf->SetExclusive(true);
  ctrltest::AddField<TStringField>(dbf, "A", 20);
  dbf->CreateTable();
  dbf->Open();
  TMemTable mem;

  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int i = 0; i < 3000; ++i) {
    const std::uint32_t kind = next(20);
    std::string text;
    if (kind > 1) {  // 0: null, 1: blank
      for (std::uint32_t parts = 1 + next(3); parts > 0; --parts) text += pieces[next(pieces.size())];
      if (text.size() > 20) text.resize(20);
    }
    for (TDataSet* ds : {static_cast<TDataSet*>(dbf), static_cast<TDataSet*>(mem.M)}) {
      ds->Append();
      if (kind != 0) ds->FieldByName("A")->SetAsString(text);
      ds->Post();
    }
  }
  for (TDataSet* ds : {static_cast<TDataSet*>(dbf), static_cast<TDataSet*>(mem.M)}) {
    TStringList expected;
    expected.SetSorted(true);
    expected.SetDuplicates(dupIgnore);
    for (ds->First(); !ds->Eof(); ds->Next()) expected.Add(ds->FieldByName("A")->AsString());
    ASSERT_GT(expected.Count(), 300);
    ds->SetRecNo(77);
    TDatasetFieldValueListEh values;
    values.SetDataSet(ds);
    values.SetFieldName("A");
    EXPECT_EQ(Lines(values.Values()), Lines(&expected)) << ds->ClassName();
    EXPECT_TRUE(values.Values()->Sorted());
    EXPECT_EQ(ds->RecNo(), 77);
    int index = -1;
    EXPECT_TRUE(values.Values()->Find("ЁЛКА"_a, index));  // the list finds as it is sorted
  }
}

namespace {

// A data set that does not know its record count beforehand.
class TUncountedMemDs : public TmemDs {
 public:
  using TmemDs::TmemDs;
  int GetRecordCount() override { return -1; }
};

// The list as it was first made, kept as the reference: each exact text once in the order met,
// a stable sort by AnsiCompareText, the first text of each run of equal ones.
std::vector<std::string> ReferenceValues(TDataSet* ds, const char* name) {
  std::vector<std::string> texts;
  std::set<std::string> seen;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    std::string s = ds->FieldByName(name)->AsString();
    if (seen.insert(s).second) texts.push_back(s);
  }
  std::stable_sort(texts.begin(), texts.end(),
                   [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
  std::vector<std::string> values;
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (i == 0 || AnsiCompareText(texts[i - 1], texts[i]) != 0) values.push_back(texts[i]);
  return values;
}

}  // namespace

// Many texts that share long beginnings (past any fixed number of leading bytes) or agree in
// everything but case, hyphens and apostrophes, with repeats, blanks and nulls, after thousands of
// texts all different (so that the rest are no longer looked up as they come): the list equals
// the reference's, over a dBase table and over a data set that does not tell its record count.
TEST(TDatasetFieldValueListEh, EqualsTheReferenceOnSharedBeginnings) {
  const std::vector<std::string> beginnings = {
      "", "Иванова Мария "_a, "ИВАНОВА МАРИЯ "_a, "Петрова-Водкина "_a, "отделение №"_a,
      "Сидорова Анна Петровна, улица Садовая, дом "_a, "НОМЕР "_a,
      "Общество с ограниченной ответственностью 'Северо-Западное' отделение номер "_a};
  const std::vector<std::string> pieces = {"ёлка"_a, "Ёлка"_a, "ЕЛКА"_a, "е-лка"_a, "ёл'ка"_a, "-",  "'", " ",
                                           "1",      "12",     "Я"_a,    "я"_a,    "abc",      "ABC", "z"};
  TTempDirectory dir;
  TComponent owner(nullptr);
  auto* dbf = new TmDbfTable(&owner);
  dbf->SetTableName(dir.File("shared.dbf"));
  dbf->SetExclusive(true);
  ctrltest::AddField<TStringField>(dbf, "A", 200);
  dbf->CreateTable();
  dbf->Open();
  auto* mem = new TUncountedMemDs(&owner);
  ctrltest::AddField<TStringField>(mem, "A", 200);
  mem->Open();

  std::uint32_t seed = 777;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int i = 0; i < 11000; ++i) {
    const std::uint32_t kind = i < 5000 ? 40 : next(40);
    std::string text;
    if (kind == 40) {
      text = "Номер "_a + std::to_string(i);
    } else if (kind >= 2 && kind < 6) {  // one word in either case, hyphens and apostrophes anywhere
      const std::string lower = "ёлка"_a, upper = "ЁЛКА"_a;
      for (std::size_t k = 0; k < lower.size(); ++k) {
        if (next(3) == 0) text += next(2) ? "-" : "'";
        text += next(2) ? lower[k] : upper[k];
      }
    } else if (kind > 1) {  // 0: null, 1: blank
      text = beginnings[next(beginnings.size())];
      for (std::uint32_t parts = next(4); parts > 0; --parts) text += pieces[next(pieces.size())];
      if (next(2) == 0) text += std::to_string(next(1000));
    }
    for (TDataSet* ds : {static_cast<TDataSet*>(dbf), static_cast<TDataSet*>(mem)}) {
      ds->Append();
      if (kind != 0) ds->FieldByName("A")->SetAsString(text);
      ds->Post();
    }
  }
  for (TDataSet* ds : {static_cast<TDataSet*>(dbf), static_cast<TDataSet*>(mem)}) {
    const std::vector<std::string> expected = ReferenceValues(ds, "A");
    ASSERT_GT(expected.size(), 1000u);
    TDatasetFieldValueListEh values;
    values.SetDataSet(ds);
    values.SetFieldName("A");
    EXPECT_EQ(Lines(values.Values()), expected) << ds->ClassName();
  }
}

// Tens of thousands of texts, about half of them met before (exactly or in the other case),
// with blanks and nulls, so that the texts are looked up in batches once they are many: the
// list equals the reference's.
TEST(TDatasetFieldValueListEh, EqualsTheReferenceOnManyTextsMetAgain) {
  TMemTable t;
  std::uint32_t seed = 4242;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (std::uint32_t i = 0; i < 40000; ++i) {
    const std::uint32_t kind = next(50);
    t.M->Append();
    if (kind == 1) t.F("A")->SetAsString("");
    if (kind > 1) {
      const std::string text = "Фамилия "_a + std::to_string(next(i * 3 / 4 + 1000));
      t.F("A")->SetAsString(next(4) == 0 ? AnsiUpperCase(text) : text);
    }
    t.M->Post();
  }
  const std::vector<std::string> expected = ReferenceValues(t.M, "A");
  ASSERT_GT(expected.size(), 16384u);
  TDatasetFieldValueListEh values;
  values.SetDataSet(t.M);
  values.SetFieldName("A");
  EXPECT_EQ(Lines(values.Values()), expected);
}
