// What the table must never do to a register: an upgrade that fails anywhere leaves the
// register as it was, never a smaller one; a field over a column of another type
// is refused at open; replacing a file keeps its permissions and owner; and the filter and a
// rebuild keep the operator where they were.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "storage/tests/TableFixture.h"

using namespace storage_test;

namespace {

// A version-2 register with `n` records, its bytes returned.
std::string OldRegister(const AnsiString& path, int n) {
  {
    TRegister old(path);
    old.T->SetVers(2);
    old.T->CreateTable();
    old.T->Open();
    for (int i = 0; i < n; ++i) old.Add("R" + std::to_string(i), "", i);
  }
  return Bytes(path);
}

}  // namespace

TEST(TmDbfTableUpgradeSafety, AFailedUpgradeLeavesTheRegisterAsItWas) {
  TTempDirectory dir;
  const AnsiString path = dir.File("SOBES24010.dbf");
  auto onlyTheRegister = [&] {
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(AnsiToUtf8(dir.Path()))) ++entries;
    EXPECT_EQ(entries, 1) << "nothing beside the register";
  };

  // Binding the fields fails after the new file was begun (a lookup field without its lookup
  // data): the register was never touched and opens with every record.
  const std::string original = OldRegister(path, 5);
  {
    TRegister r(path);
    AddField<TStringField>(r.T, "LOOK", 10, "", fkLookup);
    bool handlerRan = false;
    r.T->OnUserConvert = [&](TmDbfTable*, TmDbfTable*, Byte) { handlerRan = true; };
    EXPECT_THROW(r.T->Open(), EDBFNotConverted);
    EXPECT_FALSE(handlerRan);
    EXPECT_FALSE(r.T->Active());
  }
  EXPECT_EQ(Bytes(path), original);
  onlyTheRegister();
  {
    TRegister check(path);
    check.T->SetVers(2);
    check.T->Open();
    EXPECT_EQ(check.T->RecordCount(), 5);
  }

  // The handler fails after it stored a row: the error gives the cause and says the register
  // was left as it was, which it was.
  {
    TRegister r(path);
    r.T->OnUserConvert = [](TmDbfTable* self, TmDbfTable*, Byte) {
      self->Append();
      self->FieldByName("LNAME")->SetAsString("half");
      self->Post();
      throw Exception("conversion failed");
    };
    try {
      r.T->Open();
      ADD_FAILURE() << "the open should fail";
    } catch (const EDBFNotConverted& e) {
      const std::string message = e.Message();
      EXPECT_NE(message.find("conversion failed"), std::string::npos) << message;
      EXPECT_NE(message.find("оставлена как была"_a), std::string::npos) << message;
    }
    EXPECT_FALSE(r.T->Active());
  }
  EXPECT_EQ(Bytes(path), original);
  onlyTheRegister();
}

TEST(TmDbfTableOpen, OnlyIntegerFieldsKeepTheirOwnTypeOverAColumn) {
  TTempDirectory dir;
  const AnsiString path = NewRegister(dir);  // SUMMA N10.2, RNUM N1
  {
    TRegister r(path);
    r.T->Open();
    r.Add("A", "", 12.34, 2);
  }
  // An integer field of another width over a whole-number column reads it.
  {
    TRegister r(path);
    delete r.F("RNUM");
    auto* rnum = AddField<TLargeintField>(r.T, "RNUM");
    r.T->Open();
    EXPECT_EQ(rnum->AsLargeInt(), 2);
    EXPECT_EQ(r.T->FieldDefs()->Find("RNUM")->DataType(), ftLargeint);
  }
  // An integer field over a column with decimals is refused instead of reading every amount
  // as 0 and writing them back as whole numbers.
  {
    TRegister r(path);
    delete r.F("SUMMA");
    AddField<TIntegerField>(r.T, "SUMMA");
    EXPECT_THROW(r.T->Open(), EDatabaseError);
    EXPECT_FALSE(r.T->Active());
  }
  // So is a float field over a whole-number column.
  {
    TRegister r(path);
    delete r.F("RNUM");
    AddField<TFloatField>(r.T, "RNUM");
    EXPECT_THROW(r.T->Open(), EDatabaseError);
  }
  TRegister r(path);
  r.T->Open();
  EXPECT_DOUBLE_EQ(r.F("SUMMA")->AsFloat(), 12.34);
}

TEST(TmDbfTableFiles, PackAndSaveCopyKeepPermissionsAndOwner) {
  TTempDirectory dir;
  const AnsiString path = NewRegister(dir);
  const AnsiString copy = dir.File("COPY.dbf");
  {
    TRegister r(path);
    r.T->Open();
    r.Add("A");
    r.Add("B");
    r.T->First();
    r.T->Delete();
    ASSERT_EQ(r.T->SaveToTable(copy), 1);
  }
  const bool root = geteuid() == 0;
  for (const AnsiString& file : {path, copy}) {
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    if (root) {
      ASSERT_EQ(chown(file.c_str(), 4321, 4322), 0);
    }
  }
  TRegister(path).T->PackTable();
  {
    TRegister r(path);
    r.T->Open();
    EXPECT_EQ(r.Names(), (std::vector<std::string>{"B"}));
    EXPECT_EQ(r.T->SaveToTable(copy), 1);
  }
  for (const AnsiString& file : {path, copy}) {
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u) << file;
    if (root) {
      EXPECT_EQ(st.st_uid, 4321u) << file;
      EXPECT_EQ(st.st_gid, 4322u) << file;
    }
  }
}

TEST(TmDbfTableFilter, FilterAndRebuildsKeepTheOperatorsRow) {
  TTempDirectory dir;
  const AnsiString path = NewRegister(dir);
  TRegister r(path, true);  // exclusive
  r.T->Open();
  for (const char* name : {"A", "B", "C", "D", "E"}) r.Add(name, "", 0, name[0] == 'B' ? 2 : 1);
  r.T->OnFilterRecord = [](TDataSet* ds, bool& accept) { accept = ds->FieldByName("RNUM")->AsInteger() == 1; };

  // Setting Filtered keeps the current record, without passing the first row on the way.
  r.T->First();
  r.T->MoveBy(3);  // D
  int scrolls = 0, beforeScrolls = 0;
  r.T->AfterScroll = [&](TDataSet*) { ++scrolls; };
  r.T->BeforeScroll = [&](TDataSet*) { ++beforeScrolls; };
  r.T->SetFiltered(true);
  EXPECT_EQ(r.F("LNAME")->AsString(), "D");
  EXPECT_EQ(r.T->RecNo(), 3);  // A C D E
  EXPECT_EQ(scrolls, 1);
  EXPECT_EQ(beforeScrolls, 0);
  scrolls = 0;
  r.T->SetFiltered(false);
  EXPECT_EQ(r.F("LNAME")->AsString(), "D");
  EXPECT_EQ(scrolls, 1);
  // On a record the filter leaves out, the rebuild ends on the last row.
  r.T->First();
  r.T->Next();  // B
  r.T->SetFiltered(true);
  EXPECT_EQ(r.F("LNAME")->AsString(), "E");

  // A record appended or edited so that it fails the filter stays in view until a rebuild.
  r.Add("F", "", 0, 2);
  EXPECT_EQ(r.F("LNAME")->AsString(), "F");
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"A", "C", "D", "E", "F"}));
  r.T->First();  // A
  r.T->Edit();
  r.F("RNUM")->SetAsInteger(2);
  r.T->Post();
  EXPECT_EQ(r.F("LNAME")->AsString(), "A");
  EXPECT_EQ(r.T->RecordCount(), 5);

  // A rebuild whose current record no longer passes ends on the last row.
  r.T->Refresh();
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"C", "D", "E"}));
  EXPECT_EQ(r.F("LNAME")->AsString(), "E");
}

TEST(TmDbfTableFilter, SharedAppendThatFailsTheFilterLeavesTheView) {
  TTempDirectory dir;
  const AnsiString path = NewRegister(dir);
  TRegister r(path);  // shared: an append takes in the file as a rebuild would
  r.T->Open();
  r.Add("A");
  r.Add("B");
  r.Add("D");
  r.T->OnFilterRecord = [](TDataSet* ds, bool& accept) { accept = ds->FieldByName("RNUM")->AsInteger() == 1; };
  r.T->SetFiltered(true);
  r.Add("C", "", 0, 2);
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"A", "B", "D"}));

  // Another table deletes the current record: a refresh ends on the last row.
  r.T->First();
  TRegister other(path);
  other.T->Open();
  other.T->First();
  other.T->Delete();
  r.T->Refresh();
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"B", "D"}));
  EXPECT_EQ(r.F("LNAME")->AsString(), "D");
}

TEST(TmDbfTableBookmarks, GotoBookmarkOfALeftRecordRaises) {
  TTempDirectory dir;
  const AnsiString path = NewRegister(dir);
  TRegister r(path, true);
  r.T->Open();
  r.Add("A");
  r.Add("B");
  r.T->First();
  const TBookmark mark = r.T->Bookmark();
  r.T->Delete();
  EXPECT_FALSE(r.T->BookmarkValid(mark));
  EXPECT_THROW(r.T->GotoBookmark(mark), EDBFError);
  EXPECT_EQ(r.F("LNAME")->AsString(), "B");
}
