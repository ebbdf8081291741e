// Damaged table files given to TmDbfTable: every one ends in an EDBFError and a closed table,
// never a crash or a read past the data.
#include "storage/tests/ForeignDbf.h"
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
    try {
      t->Open();
      ADD_FAILURE() << c.what << ": opened";
    } catch (const EDBFError& e) {
      // What the operator reads: which file, and what is wrong with it, in Russian.
      EXPECT_TRUE(SpeaksRussianNaming(e.Message(), path)) << c.what << ": " << AnsiToUtf8(e.Message());
    }
    EXPECT_FALSE(t->Active()) << c.what;
    // A refused file can be opened again once it is whole.
    ASSERT_TRUE(ReplaceFileContents(path, bytes));
    t->Open();
    EXPECT_EQ(t->RecordCount(), 2) << c.what;
  }
}

// What else the table engine may tell an operator is in Russian too, naming the table's file: a
// copy into the table's own file, a value wider than its column, a pack without a file name, and
// a record gone from the rows shown.
TEST(TmDbfTableDamage, EveryRefusalTheOperatorMaySeeIsInRussian) {
  TTempDirectory dir;
  const AnsiString path = NewRegister(dir);
  TRegister r(path);
  r.T->Open();
  r.Add("A");
  r.Add("B");
  const auto said = [](const std::function<void()>& work) {
    try {
      work();
    } catch (const Exception& e) {
      return e.Message();
    }
    return AnsiString("(nothing raised)");
  };
  const AnsiString own = said([&] { r.T->SaveToTable(path); });
  EXPECT_TRUE(SpeaksRussianNaming(own, path)) << AnsiToUtf8(own);
  r.T->Edit();
  const AnsiString wide = said([&] {
    r.F("SUMMA")->SetAsFloat(1e12);
    r.T->Post();
  });
  r.T->Cancel();
  EXPECT_TRUE(SpeaksRussianNaming(wide, "SUMMA")) << AnsiToUtf8(wide);
  TmDbfTable unnamed(nullptr);
  const AnsiString noName = said([&] { unnamed.PackTable(); });
  EXPECT_EQ(AnsiToUtf8(noName), "Не указано имя файла таблицы.");
  r.T->First();
  const TBookmark second = [&] {
    r.T->Next();
    return r.T->GetBookmark();
  }();
  r.T->Delete();
  const AnsiString gone = said([&] { r.T->GotoBookmark(second); });
  EXPECT_TRUE(SpeaksRussianNaming(gone, path)) << AnsiToUtf8(gone);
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

// Files other writers make, written here byte by byte: a zero byte after the descriptors'
// terminator, or a block after it, are read as dbfread reads them. A header whose length is one
// descriptor short of the descriptors it holds (dbfread finds three columns and no record of the
// two the header counts) is refused as damaged, never read shifted into garbage rows.
TEST(TmDbfTableDamage, ForeignHeadersAreReadAsDbfreadReadsThemOrRefused) {
  TTempDirectory dir;
  const std::vector<foreign_dbf::TColumn> columns = {{"LNAME", 'C', 20}, {"SUM", 'N', 10, 2}, {"BDATE", 'D', 8}};
  const std::vector<std::vector<std::string>> rows = {{"Иванова", "1226.78", "20080115"},
                                                      {"Петрова", "100.00", "20080201"}};
  const AnsiString path = dir.File("FOREIGN.dbf");
  for (const std::string& after : {std::string("\x0D\x00", 2), "\x0D" + std::string(263, '\0'), std::string("\x0D")}) {
    SCOPED_TRACE(after.size());
    foreign_dbf::TShape shape;
    shape.AfterDescriptors = after;
    foreign_dbf::Write(path, foreign_dbf::Bytes(columns, rows, shape));
    EXPECT_EQ(foreign_dbf::DbfreadRaw(path), (std::vector<std::string>{"fields: LNAME,SUM,BDATE",
                                                                        "Иванова|1226.78|20080115",
                                                                        "Петрова|100.00|20080201"}));
    TComponent owner(nullptr);
    auto* t = new TmDbfTable(&owner);
    t->SetTableName(path);
    t->SetAnsiTable(true);
    t->Open();
    std::vector<std::string> read;
    for (t->First(); !t->Eof(); t->Next())
      read.push_back(AnsiToUtf8(t->FieldByName("LNAME")->AsString()) + "|" +
                     AnsiToUtf8(t->FieldByName("SUM")->AsString()) + "|" +
                     AnsiToUtf8(t->FieldByName("BDATE")->AsString()));
    EXPECT_EQ(read, (std::vector<std::string>{"Иванова|1226.78|15.01.2008", "Петрова|100|01.02.2008"}));
  }
  foreign_dbf::TShape shortHeader;
  shortHeader.OneDescriptorShort = true;
  foreign_dbf::Write(path, foreign_dbf::Bytes(columns, rows, shortHeader));
  EXPECT_EQ(foreign_dbf::DbfreadRaw(path), std::vector<std::string>{"fields: LNAME,SUM,BDATE"});
  TComponent owner(nullptr);
  auto* t = new TmDbfTable(&owner);
  t->SetTableName(path);
  try {
    t->Open();
    ADD_FAILURE() << "a header one descriptor short was read";
  } catch (const EDBFError& e) {
    EXPECT_NE(e.Message().find("описания столбцов не кончаются"_a), AnsiString::npos)
        << AnsiToUtf8(e.Message());
    EXPECT_NE(e.Message().find(path), AnsiString::npos) << e.Message();
  }
  EXPECT_FALSE(t->Active());
}

// Records a writer put after those the header counts: the table shows the counted ones, and
// says how many live ones follow up to the end byte, as dbfread, which reads up to it, shows them
// (a deleted one among them, and whatever follows the end byte, are none of them). The deleted
// records it says are those among the counted ones.
TEST(TmDbfTableDamage, LiveRecordsAfterTheCountedOnesAreCountedUpToTheEndByte) {
  TTempDirectory dir;
  const std::vector<foreign_dbf::TColumn> columns = {{"LNAME", 'C', 20}, {"SUM", 'N', 10, 2}};
  const AnsiString path = dir.File("FOREIGN.dbf");
  std::string bytes = foreign_dbf::Bytes(
      columns, {{"Иванова", "1"}, {"Петрова", "2"}, {"Сидорова", "3"}, {"Кузнецова", "4"}});
  dbf::PutU32(reinterpret_cast<Byte*>(bytes.data()) + 4, 1);
  const std::size_t first = 32 + 2 * 32 + 2;
  bytes[first + 31] = '*';                                                       // the second record deleted
  bytes += " " + std::string(Utf8ToAnsi("Лишняя")) + std::string(14 + 10, ' ');  // after the end byte
  foreign_dbf::Write(path, bytes);
  EXPECT_EQ(foreign_dbf::DbfreadRaw(path),
            (std::vector<std::string>{"fields: LNAME,SUM", "Иванова|1", "Сидорова|3", "Кузнецова|4"}));
  TComponent owner(nullptr);
  auto* t = new TmDbfTable(&owner);
  t->SetTableName(path);
  t->SetReadOnly(true);
  EXPECT_EQ(t->UncountedRecords(), 0) << "closed";
  EXPECT_EQ(t->DeletedRecords(), 0) << "closed";
  t->Open();
  EXPECT_EQ(t->RecordCount(), 1);
  EXPECT_EQ(t->UncountedRecords(), 2);
  EXPECT_EQ(t->DeletedRecords(), 0) << "the deleted record is not among the counted ones";
  // A header that counts them all: none follow.
  dbf::PutU32(reinterpret_cast<Byte*>(bytes.data()) + 4, 4);
  t->Close();
  foreign_dbf::Write(path, bytes);
  t->Open();
  EXPECT_EQ(t->RecordCount(), 3);
  EXPECT_EQ(t->UncountedRecords(), 0);
  EXPECT_EQ(t->DeletedRecords(), 1);
  // Every record deleted: the table shows none, and says all four.
  for (std::size_t n = 0; n < 4; ++n) bytes[first + 31 * n] = '*';
  t->Close();
  foreign_dbf::Write(path, bytes);
  t->Open();
  EXPECT_EQ(t->RecordCount(), 0);
  EXPECT_EQ(t->DeletedRecords(), 4);
}
