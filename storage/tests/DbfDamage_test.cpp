// Damaged table files given to TmDbfTable: every one ends in an EDBFError and a closed table,
// never a crash or a read past the data.
#include "storage/tests/TableFixture.h"

using namespace storage_test;

TEST(TmDbfTableDamage, DamagedFilesAreRefused) {
  TTempDirectory dir;
  const AnsiString good = NewRegister(dir);
  {
    TRegister r(good);
    r.T->Open();
    r.Add("A");
    r.Add("B");
  }
  const std::string bytes = Bytes(good);
  struct TCase {
    const char* what;
    std::string data;
  };
  std::vector<TCase> cases = {
      {"empty", ""},
      {"half a header", bytes.substr(0, 16)},
      {"header only", bytes.substr(0, 32)},
      {"cut in the descriptors", bytes.substr(0, 100)},
      {"cut in the records", bytes.substr(0, bytes.size() - 20)},
  };
  std::string longHeader = bytes;
  dbf::PutU16(reinterpret_cast<Byte*>(longHeader.data()) + 8, 60000);
  cases.push_back({"header length beyond the file", longHeader});
  std::string zeroColumn = bytes;
  zeroColumn[32 + 16] = 0;
  cases.push_back({"a column of length 0", zeroColumn});
  std::string manyRecords = bytes;
  dbf::PutU32(reinterpret_cast<Byte*>(manyRecords.data()) + 4, 0x7FFFFFFF);
  cases.push_back({"a record count the file cannot hold", manyRecords});
  std::string garbage(4096, '\xFF');
  cases.push_back({"garbage", garbage});

  for (const TCase& c : cases) {
    const AnsiString path = dir.File("bad.dbf");
    ASSERT_TRUE(ReplaceFileContents(path, c.data));
    TComponent owner(nullptr);
    auto* t = new TmDbfTable(&owner);
    t->SetTableName(path);
    EXPECT_THROW(t->Open(), EDBFError) << c.what;
    EXPECT_FALSE(t->Active()) << c.what;
    // A refused file can be opened again once it is whole.
    ASSERT_TRUE(ReplaceFileContents(path, bytes));
    t->Open();
    EXPECT_EQ(t->RecordCount(), 2) << c.what;
  }
}

TEST(TmDbfTableDamage, DeletedMeanwhileIsSkippedOrRefused) {
  TTempDirectory dir;
  const AnsiString path = NewRegister(dir);
  TRegister r(path);
  r.T->Open();
  r.Add("A");
  r.Add("B");
  r.Add("C");
  // Another copy flags B deleted behind this table's back.
  dbf::TDbfFile other;
  other.Open(path, false, false);
  const dbf::TLayout l = other.ReadLayout();
  std::string rec(std::size_t(l.RecordSize), '\0');
  ASSERT_TRUE(other.ReadRecord(l, 1, reinterpret_cast<Byte*>(rec.data())));
  rec[0] = '*';
  other.WriteRecord(l, 1, reinterpret_cast<const Byte*>(rec.data()));
  std::vector<std::string> seen;
  r.T->First();
  while (!r.T->Eof()) {
    seen.push_back(r.F("LNAME")->AsString());
    r.T->Next();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(r.T->RecordCount(), 3);  // until the next rebuild
  r.T->Refresh();
  EXPECT_EQ(r.T->RecordCount(), 2);
}
