// TmDbfTable on one process: the file it creates, field definitions, values through the
// code pages, editing, order and search, the version upgrade and the code-page byte.
#include <cstring>

#include "storage/tests/TableFixture.h"

using namespace storage_test;

namespace {

// Holds the clock at noon on 2024-03-07 while the object lives and resets it afterwards. The
// header date bytes below follow from this: 124 (2024 − 1900), 3 and 7.
struct TFixedClock {
  TFixedClock() {
    SetClock([] { return EncodeDate(2024, 3, 7) + 0.5; });
  }
  ~TFixedClock() { SetClock({}); }
};

// Builds a 32-byte field descriptor, all zero except four parts. The name starts at byte 0, the
// type letter sits at 11, the field's offset within the record is at 12 as a 32-bit number, and
// the length and decimals sit at 16 and 17.
std::string Desc(const char* name, char type, std::uint32_t disp, int len, int dec) {
  std::string d(32, '\0');
  std::memcpy(d.data(), name, std::strlen(name));
  d[11] = type;
  dbf::PutU32(reinterpret_cast<Byte*>(d.data()) + 12, disp);
  d[16] = char(len);
  d[17] = char(dec);
  return d;
}

}  // namespace

TEST(TmDbfTableCreate, HeaderAndDescriptorsByteExact) {
  TFixedClock clock;
  TTempDirectory dir;
  const AnsiString path = NewRegister(dir);
  const std::string b = Bytes(path);
  std::string header(32, '\0');
  header[0] = 3;
  header[1] = char(124);
  header[2] = 3;
  header[3] = 7;
  // Header length 193 = 32 + 5 × 32 + 1 terminator byte.
  dbf::PutU16(reinterpret_cast<Byte*>(header.data()) + 8, 193);
  // Record length 52 = 1 deletion flag + 20 + 12 + 10 + 1 + 8.
  dbf::PutU16(reinterpret_cast<Byte*>(header.data()) + 10, 52);
  // Byte 14 holds the register's version. The upgrade test reads it back as 3.
  header[14] = 3;
  header[29] = 0x65;
  // Offsets start at 1 because byte 0 of a record is the deletion flag. Each next offset adds the
  // previous length: 1, 21, 33, 43, 44. A freshly created file ends at the 0x0D with no
  // end-of-file byte.
  const std::string expected = header + Desc("LNAME", 'C', 1, 20, 0) + Desc("FNAME", 'C', 21, 12, 0) +
                               Desc("SUMMA", 'N', 33, 10, 2) + Desc("RNUM", 'N', 43, 1, 0) +
                               Desc("DATEB", 'D', 44, 8, 0) + "\x0D";
  EXPECT_EQ(b, expected);

  // Defaults, a long name, a bad type and an empty structure.
  TComponent owner(nullptr);
  auto* t = new TmDbfTable(&owner);
  t->SetName("tbl");
  t->SetTableName(dir.File("d.dbf"));
  AddField<TIntegerField>(t, "ABCDEFGHIJKL");
  AddField<TFloatField>(t, "F", 0, "12");  // no point: ignored
  AddField<TCurrencyField>(t, "C");
  AddField<TBooleanField>(t, "L");
  t->CreateTable();
  const std::string d = Bytes(dir.File("d.dbf"));
  // The 12-letter name is cut to 10 characters and a terminating zero.
  EXPECT_EQ(d.substr(32, 11), std::string("ABCDEFGHIJ\0", 11));
  // Defaults are traced by descriptor position: 32 for the integer (width 10), 64 for the float
  // (20 wide, 5 decimals), 96 for currency (2 decimals), 128 for the boolean (letter L).
  EXPECT_EQ(Byte(d[32 + 16]), 10);
  EXPECT_EQ(Byte(d[64 + 16]), 20);
  EXPECT_EQ(Byte(d[64 + 17]), 5);
  EXPECT_EQ(Byte(d[96 + 17]), 2);
  EXPECT_EQ(d[128 + 11], 'L');
  AddField<TBlobField>(t, "B");
  try {
    t->CreateTable();
    FAIL();
  } catch (const Exception& e) {
    // The message names the table by its component name.
    EXPECT_EQ(e.Message(), "Таблица tbl не создана: поле типа Blob нельзя записать в файл таблицы."_a);
  }
  auto* empty = new TmDbfTable(&owner);
  empty->SetName("e");
  empty->SetTableName(dir.File("e.dbf"));
  try {
    empty->CreateTable();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Таблица e не создана: не задано ни одного поля."_a);
  }
}

TEST(TmDbfTableOpen, FieldDefinitionsFromColumns) {
  TTempDirectory dir;
  const AnsiString path = dir.File("t.dbf");
  std::vector<dbf::TColumn> cols;
  int off = 1;
  auto col = [&](const char* n, char t, int l, int d) {
    dbf::TColumn c;
    c.Name = n;
    c.Type = t;
    c.Length = l;
    c.Decimals = d;
    c.Offset = off;
    off += l;
    cols.push_back(c);
  };
  // Only the widths 4, 5, 20 and 21 are tested here. They map to smallint, integer, largeint and a
  // 21-character string.
  col("N4", 'N', 4, 0);
  col("N5", 'N', 5, 0);
  col("N20", 'N', 20, 0);
  col("N21", 'N', 21, 0);
  col("F82", 'F', 8, 2);
  col("Y", 'Y', 8, 0);
  col("T", 'T', 8, 0);
  col("M", 'M', 10, 0);
  col("FORCED", 'N', 6, 0);
  col("ASKED", 'D', 8, 0);
  dbf::CreateTableFile(path, cols, 0, 0, "", 2024, 1, 1);
  TComponent owner(nullptr);
  auto* t = new TmDbfTable(&owner);
  t->SetTableName(path);
  // The list entry is lowercase yet applies to the column FORCED.
  t->ForceStringFields()->Add("forced");
  // The handler is asked per column, and only ASKED is turned into a string.
  t->OnFieldAsString = [](TmDbfTable*, const AnsiString& name, bool& isString) {
    isString = name == "ASKED";
  };
  t->Open();
  auto def = [&](const char* n) { return static_cast<TDFieldDef*>(t->FieldDefs()->Find(n)); };
  EXPECT_EQ(def("N4")->DataType(), ftSmallint);
  EXPECT_EQ(def("N5")->DataType(), ftInteger);
  EXPECT_EQ(def("N20")->DataType(), ftLargeint);
  EXPECT_EQ(def("N21")->DataType(), ftString);
  EXPECT_EQ(def("N21")->Size(), 21);  // every character of the column fits
  EXPECT_EQ(def("F82")->DataType(), ftFloat);
  EXPECT_EQ(def("Y")->DataType(), ftCurrency);
  EXPECT_EQ(def("T")->DataType(), ftDateTime);
  // A memo column gets no usable type and so no field, as FindField shows below.
  EXPECT_EQ(def("M")->DataType(), ftUnknown);
  EXPECT_EQ(def("FORCED")->DataType(), ftString);
  EXPECT_EQ(def("FORCED")->Size(), 6);
  EXPECT_EQ(def("FORCED")->TypeLetter(), 'N');
  EXPECT_EQ(def("ASKED")->DataType(), ftString);
  EXPECT_EQ(t->FindField("M"), nullptr);
  EXPECT_EQ(t->RecordCount(), 0);
  EXPECT_TRUE(t->Eof());
  t->Close();
  EXPECT_EQ(t->FieldCount(), 0);  // fields made from the file go at close
  // With this set, the T column maps to a date instead of a date-time.
  t->SetDateTimeAsDate(true);
  t->Open();
  EXPECT_EQ(t->FieldByName("T")->DataType(), ftDate);
  // Exclusive cannot be changed while the table is open.
  EXPECT_THROW(t->SetExclusive(false), EDatabaseError);

  auto* missing = new TmDbfTable(&owner);
  missing->SetTableName(dir.File("none.dbf"));
  try {
    missing->Open();
    FAIL();
  } catch (const EDBFRefused& e) {
    EXPECT_EQ(e.Message(), "Файл '"_a + dir.File("none.dbf") + "' не найден."_a);
  }
  EXPECT_FALSE(missing->Active());
}

TEST(TmDbfTableValues, CyrillicNumbersDatesAndClearing) {
  TTempDirectory dir;
  const AnsiString path = NewRegister(dir);
  TRegister r(path);
  r.T->Open();
  r.T->Append();
  r.F("LNAME")->SetAsString("Ёлкина-Щукина"_a);
  r.F("SUMMA")->SetAsFloat(1234.5);
  r.F("RNUM")->SetAsInteger(2);
  r.F("DATEB")->SetAsDateTime(EncodeDate(2023, 12, 31));
  r.T->Post();
  // Untouched columns hold blanks; text is code page 866 in the file.
  std::string b = Bytes(path);
  ASSERT_EQ(CountOf(b), 1u);
  // Traced byte by byte: a blank flag (not deleted), then the 13-character name in code page 866
  // plus 7 spaces for 20. FNAME is 12 blanks and SUMMA is right-aligned as "   1234.50" in 10.
  // RNUM is "2", DATEB is YYYYMMDD, and 0x1A ends the file.
  EXPECT_EQ(b.substr(193), " " + CharToOem("Ёлкина-Щукина"_a) + std::string(7, ' ') + std::string(12, ' ') +
                               "   1234.50" + "2" + "20231231" + "\x1A");
  EXPECT_EQ(r.F("LNAME")->AsString(), "Ёлкина-Щукина"_a);
  // FIO reads as last name, a space and the empty first name, so it ends in a space.
  EXPECT_EQ(r.F("FIO")->AsString(), "Ёлкина-Щукина "_a);
  EXPECT_DOUBLE_EQ(r.F("SUMMA")->AsFloat(), 1234.5);

  // A number too wide for its column is refused; the record stays in edit, the file unchanged.
  r.T->Edit();
  // RNUM is one digit wide, so 12 does not fit. SUMMA is 10.2, and 12345678.90 needs 11
  // characters.
  EXPECT_THROW(r.F("RNUM")->SetAsInteger(12), EDBFError);
  EXPECT_THROW(r.F("SUMMA")->SetAsFloat(12345678.9), EDBFError);
  EXPECT_EQ(r.T->State(), dsEdit);
  EXPECT_EQ(r.F("RNUM")->AsInteger(), 2);

  // Clearing writes blanks and tells the field.
  int changes = 0;
  r.F("DATEB")->OnChange = [&](TField*) { ++changes; };
  r.F("DATEB")->Clear();
  EXPECT_EQ(changes, 1);
  r.F("SUMMA")->Clear();
  r.T->Post();
  b = Bytes(path);
  // SUMMA starts at record offset 33. Its 10 bytes plus RNUM's 1 and DATEB's 8 make 19: the
  // cleared columns are blanks and RNUM keeps 2.
  EXPECT_EQ(b.substr(193 + 33, 19), std::string(10, ' ') + "2" + std::string(8, ' '));
  EXPECT_TRUE(r.F("DATEB")->AsString().empty());
  EXPECT_FALSE(r.F("DATEB")->IsNull());  // a data field always has a value; reading it gives none
  EXPECT_TRUE(r.F("DATEB")->Value().IsNull());
  EXPECT_DOUBLE_EQ(r.F("SUMMA")->AsFloat(), 0.0);
}

TEST(TmDbfTableEdit, DeleteKeepsRecordAndHidesIt) {
  TTempDirectory dir;
  TRegister r(NewRegister(dir));
  r.T->Open();
  for (const char* n : {"A", "B", "C"}) r.Add(n);
  r.T->First();
  r.T->Next();
  r.T->Delete();
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"A", "C"}));
  // After a delete, the next record becomes current.
  EXPECT_EQ(r.F("LNAME")->AsString(), "C");
  const std::string b = Bytes(r.T->TableName());
  EXPECT_EQ(CountOf(b), 3u);
  // 193 + 52 is the flag byte of the second record, B, marked '*'.
  EXPECT_EQ(b[193 + 52], '*');
  EXPECT_EQ(b.substr(193 + 52 + 1, 1), "B");  // its bytes stay until the table is packed
  r.T->Close();
  r.T->PackTable();
  const std::string p = Bytes(r.T->TableName());
  EXPECT_EQ(CountOf(p), 2u);
  // 193 + 2 × 52 + 1 = 298 bytes.
  EXPECT_EQ(p.size(), 193u + 2 * 52 + 1);
  r.T->Open();
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"A", "C"}));
  r.T->First();
  r.T->Delete();
  // The first delete moved onto C, so the second deletes it.
  r.T->Delete();
  EXPECT_TRUE(r.T->IsEmpty());
  r.T->Close();
  r.T->PackTable();
  // 194 = the 193-byte header plus the 0x1A byte.
  EXPECT_EQ(Bytes(r.T->TableName()).size(), 194u);
  EXPECT_EQ(CountOf(Bytes(r.T->TableName())), 0u);
}

TEST(TmDbfTableOrder, SortFindAndBookmarks) {
  TTempDirectory dir;
  TRegister r(NewRegister(dir), true);
  r.T->Open();
  r.Add("Петров"_a, "Пётр"_a);
  r.Add("ИВАНОВ"_a, "ИВАН"_a);
  r.Add("Иванова"_a, "Анна"_a);
  r.Add("Абрамов"_a, "Олег"_a);
  r.Add("Smith", "John");
  r.T->First();
  r.T->Next();
  const TBookmark ivanov = r.T->Bookmark();

  // false sorts ascending; true, below, sorts descending.
  r.T->SortByField(r.F("LNAME"), false);
  // Byte-wise on the OEM bytes: Latin first, then capitals (ИВАНОВ), then mixed case.
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"Smith", "Абрамов"_a, "ИВАНОВ"_a, "Иванова"_a, "Петров"_a}));
  EXPECT_EQ(r.F("LNAME")->AsString(), "ИВАНОВ"_a);  // the current record stays current
  r.T->First();
  r.T->GotoBookmark(ivanov);  // a bookmark names its record in any order
  EXPECT_EQ(r.F("LNAME")->AsString(), "ИВАНОВ"_a);
  r.T->First();
  // Smith was added last yet compares below ИВАНОВ, so the comparison follows the current order,
  // not file position.
  EXPECT_LT(r.T->CompareBookmarks(r.T->Bookmark(), ivanov), 0);
  EXPECT_EQ(r.T->RecNo(), 1);

  r.T->SortByField(r.F("LNAME"), true);
  EXPECT_EQ(r.Names().front(), "Петров"_a);
  // Find sorts ascending by the field; case-insensitive prefix search folds Cyrillic only.
  ASSERT_TRUE(r.T->FindByField("FIO", "иванова"_a, 3));
  EXPECT_EQ(r.F("LNAME")->AsString(), "Иванова"_a);
  EXPECT_EQ(r.Names().front(), "Smith");
  // With mode 3, "иван" is a case-folded prefix of both ИВАНОВ and Иванова. The first in ascending
  // order wins.
  ASSERT_TRUE(r.T->FindByField("FIO", "иван"_a, 3));
  EXPECT_EQ(r.F("LNAME")->AsString(), "ИВАНОВ"_a);  // the first match in the order
  EXPECT_FALSE(r.T->FindByField("FIO", "smith", 3));
  EXPECT_TRUE(r.T->FindByField("FIO", "Smith John", 0));  // a calculated key is not padded
  EXPECT_TRUE(r.T->FindByField("FIO", "Smi", 2));
  // With 0 the whole value must match, padding aside: "Smi" fails and "Smith" matches. With 2 a
  // prefix is enough.
  EXPECT_FALSE(r.T->FindByField("LNAME", "Smi", 0));
  EXPECT_TRUE(r.T->FindByField("LNAME", "Smith", 0));
  EXPECT_FALSE(r.T->FindByField("DATEB", "01.01.2000", 0));
  EXPECT_TRUE(r.T->FindByField("DATEB", "01.01.2000", 2));
  // An unknown field name raises instead of returning false.
  EXPECT_THROW(r.T->FindByField("NOPE", "x", 0), EDatabaseError);

  // An edit moves the record to its place and keeps it current.
  r.T->SortByField(r.F("LNAME"), false);
  ASSERT_TRUE(r.T->FindByField("LNAME", "Smith", 0));
  r.T->Edit();
  r.F("LNAME")->SetAsString("Яковлев"_a);
  r.T->Post();
  EXPECT_EQ(r.F("LNAME")->AsString(), "Яковлев"_a);
  // Яковлев sorts after every other name, so the record moves to the end, position 5 of 5.
  EXPECT_EQ(r.T->RecNo(), 5);
  EXPECT_EQ(r.Names().back(), "Яковлев"_a);
  // An exclusive append lands where a full rebuild puts it.
  r.Add("Борисов"_a);
  EXPECT_EQ(r.F("LNAME")->AsString(), "Борисов"_a);
  const auto afterAppend = r.Names();
  r.T->Refresh();
  EXPECT_EQ(r.Names(), afterAppend);
  // No sort: file order, the current record stays current.
  r.T->SortByField(nullptr, false);
  EXPECT_EQ(r.F("LNAME")->AsString(), "Борисов"_a);
  EXPECT_EQ(r.Names().front(), "Петров"_a);
  EXPECT_TRUE(r.T->BookmarkValid(ivanov));
}

TEST(TmDbfTableOrder, FilterAndSaveToTable) {
  TTempDirectory dir;
  TRegister r(NewRegister(dir));
  r.T->Open();
  r.T->SetFiltered(true);  // no filter handler: every record passes
  r.Add("A", "", 1, 1);
  r.Add("B", "", 2, 2);
  r.Add("C", "", 3, 1);
  r.Add("D", "", 4, 1);
  r.T->OnFilterRecord = [](TDataSet* ds, bool& accept) {
    accept = ds->FieldByName("RNUM")->AsInteger() == 1;
  };
  // Filtered is switched off and on so the view is rebuilt with the handler assigned after it was
  // first set.
  r.T->SetFiltered(false);
  r.T->SetFiltered(true);
  // Descending by FIO, with B filtered out because its RNUM is 2.
  r.T->SortByField(r.F("FIO"), true);
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"D", "C", "A"}));
  EXPECT_EQ(r.T->RecordCount(), 3);
  // A new record that fails the filter does not show (as after a full rebuild).
  r.Add("E", "", 5, 2);
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"D", "C", "A"}));
  const AnsiString copy = dir.File("SOBES24011.dbf");
  // The copy gets the view's rows in the view's order, and the count is returned.
  EXPECT_EQ(r.T->SaveToTable(copy), 3);
  TRegister c(copy);
  c.T->Open();
  EXPECT_EQ(c.Names(), (std::vector<std::string>{"D", "C", "A"}));
  EXPECT_EQ(CountOf(Bytes(copy)), 3u);
  EXPECT_THROW(r.T->SaveToTable("  "), Exception);
  // Saving a table onto its own file is refused.
  EXPECT_THROW(r.T->SaveToTable(r.T->TableName()), EDBFError);
  r.T->Close();
  r.T->SetFiltered(false);  // closed: no effect
  r.T->Open();
  EXPECT_TRUE(r.T->Filtered());
}

TEST(TmDbfTableCodePage, OnlyByte29AndOnlyWhenAsked) {
  TTempDirectory dir;
  const AnsiString path = NewRegister(dir);
  {
    TRegister r(path);
    r.T->Open();
    r.Add("X");
  }
  std::string before = Bytes(path);
  {  // a table without a code page (the add-from-file source) leaves the file alone
    TComponent owner(nullptr);
    auto* t = new TmDbfTable(&owner);
    t->SetTableName(path);
    // This table is opened without exclusive access and with no code page set.
    t->SetExclusive(false);
    t->Open();
  }
  EXPECT_EQ(Bytes(path), before);
  {
    TComponent owner(nullptr);
    auto* t = new TmDbfTable(&owner);
    t->SetTableName(path);
    t->SetCodePage(0xC9);
    // Even with a code page set, a read-only open writes nothing.
    t->SetReadOnly(true);
    t->Open();
  }
  EXPECT_EQ(Bytes(path), before);
  {
    TComponent owner(nullptr);
    auto* t = new TmDbfTable(&owner);
    t->SetTableName(path);
    t->SetCodePage(0xC9);
    t->Open();
  }
  // A writable open with a code page changes byte 29 alone.
  before[29] = char(0xC9);
  EXPECT_EQ(Bytes(path), before);
}

TEST(TmDbfTableUpgrade, HandlerCopiesRowsWithoutTheTablesEvents) {
  TTempDirectory dir;
  const AnsiString path = dir.File("SOBES24010.dbf");
  {
    TRegister old(path);
    old.T->SetVers(2);
    old.T->CreateTable();
    old.T->Open();
    old.Add("A", "", 1.5);
    old.Add("B", "", 2.5);
  }
  const std::string original = Bytes(path);
  // r's version is 3 against the file's 2, so opening runs the handler below. It receives the new
  // table, the old one and the old version.
  TRegister r(path);
  int posts = 0, newRecords = 0;
  r.T->BeforePost = [&](TDataSet*) { ++posts; };
  r.T->OnNewRecord = [&](TDataSet*) { ++newRecords; };
  std::vector<std::string> seen;
  r.T->OnUserConvert = [&](TmDbfTable* self, TmDbfTable* old, Byte vers) {
    EXPECT_EQ(vers, 2);
    for (old->First(); !old->Eof(); old->Next()) {
      seen.push_back(old->FieldByName("LNAME")->AsString());
      self->Append();
      self->FieldByName("LNAME")->SetAsString(old->FieldByName("LNAME")->AsString());
      self->FieldByName("SUMMA")->SetAsFloat(old->FieldByName("SUMMA")->AsFloat() * 2);
      self->Post();
    }
  };
  r.T->Open();
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "B"}));
  // The handler's appends and posts fire neither BeforePost nor OnNewRecord.
  EXPECT_EQ(posts, 0);
  EXPECT_EQ(newRecords, 0);
  EXPECT_EQ(r.T->FileVers(), 3);
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"A", "B"}));
  // The original bytes are kept beside the register, under the name with "_old" appended.
  EXPECT_EQ(Bytes(path + "_old"), original);
  EXPECT_EQ(Bytes(path)[14], 3);
  r.Add("C");
  EXPECT_EQ(posts, 1);  // events are back
  EXPECT_FALSE(r.T->ControlsDisabled());
}

TEST(TmDbfTableUpgrade, FailingHandlerAndNewerFilesLeaveTheOriginal) {
  TTempDirectory dir;
  const AnsiString path = dir.File("SOBES24010.dbf");
  {
    TRegister old(path);
    old.T->SetVers(2);
    old.T->CreateTable();
    old.T->Open();
    old.Add("A");
  }
  const std::string original = Bytes(path);
  TRegister r(path);
  int posts = 0;
  r.T->BeforePost = [&](TDataSet*) { ++posts; };
  r.T->OnUserConvert = [](TmDbfTable* self, TmDbfTable*, Byte) {
    self->Append();
    self->FieldByName("LNAME")->SetAsString("half");
    self->Post();
    throw Exception("conversion failed");
  };
  // The handler already posted a row before it threw, yet the register's bytes stay as they were.
  EXPECT_THROW(r.T->Open(), Exception);
  EXPECT_FALSE(r.T->Active());
  EXPECT_EQ(Bytes(path), original);
  EXPECT_FALSE(r.T->ControlsDisabled());
  r.T->OnUserConvert = nullptr;  // without a handler the file opens as it is
  r.T->Open();
  // Without a handler the file keeps version 2.
  EXPECT_EQ(r.T->FileVers(), 2);
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"A"}));
  r.T->Edit();
  r.T->Post();
  // Only this post counts; the handler's post during the failed open fired no event.
  EXPECT_EQ(posts, 1);
  r.T->Close();

  // A file of a newer version is refused with both versions named, not emptied.
  r.T->SetVers(1);
  r.T->OnUserConvert = [](TmDbfTable*, TmDbfTable*, Byte) { FAIL(); };
  try {
    r.T->Open();
    FAIL();
  } catch (const EDBFError& e) {
    EXPECT_NE(std::string(e.Message()).find("версии 2"_a), std::string::npos);
    EXPECT_NE(std::string(e.Message()).find("версия 1"_a), std::string::npos);
  }
  EXPECT_EQ(Bytes(path).substr(0, 32), original.substr(0, 32));

  // Another table holding the file stops the upgrade before anything is touched.
  r.T->SetVers(3);
  TRegister holder(path);
  holder.T->SetVers(2);
  holder.T->Open();
  EXPECT_THROW(r.T->Open(), EDBFError);
  EXPECT_EQ(holder.Names(), (std::vector<std::string>{"A"}));
}
