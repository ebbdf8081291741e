// Rows added to an allowance register («Добавить из файла») from dBase files another program
// wrote, made here byte by byte; dbfread shows what each holds. A value a column of the file does
// not read as its type, a damaged header or a file that is gone adds nothing, and the operator
// is told in Russian, naming the file (and the row and the column of a value).
#include "framework/base/tests/ErrorText.h"
#include "registers/window_tests/WindowFixture.h"
#include "storage/tests/ForeignDbf.h"
#include "storage/tests/PeerWitness.h"

using namespace win_test;

namespace {

const std::vector<foreign_dbf::TColumn> kColumns = {
    {"LNAME", 'C', 40}, {"FNAME", 'C', 40}, {"SUM", 'N', 18, 2}, {"BDATE", 'D', 8}, {"RNUM", 'N', 1}};

std::vector<std::string> Row(const char* last, const char* sum = "1500.00", const char* date = "20080115",
                             const char* rnum = "1") {
  return {last, "Анна", sum, date, rnum};
}

class ForeignSource : public WindowTest {
 protected:
  // The register's rows as the window shows them: surname, sum and date.
  static std::vector<std::string> Rows(TFrmT1* w) {
    std::vector<std::string> out;
    TDataSet* t = w->dbMain;
    for (t->First(); !t->Eof(); t->Next())
      out.push_back(AnsiToUtf8(t->FieldByName("LNAME")->AsString() + "|" + t->FieldByName("SUM")->AsString() + "|" +
                               t->FieldByName("BDATE")->AsString()));
    return out;
  }
};

TEST_F(ForeignSource, AValueItsColumnDoesNotReadRefusesTheWholeAdd) {
  TFrmT1* w = OpenAllowance(MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1}}));
  const std::vector<std::string> before = Rows(w);
  const AnsiString path = DbFile("SOBES08091.dbf");
  struct TCase {
    const char* Column;
    std::vector<std::string> Bad;  // the second row
    const char* Value;
    const char* Why;
  };
  const std::vector<TCase> cases = {
      {"SUM", Row("Петрова", "1226,78"), "1226,78", "не число"},
      {"SUM", Row("Петрова", "сто рублей"), "сто рублей", "не число"},
      {"SUM", Row("Петрова", "1 200.00"), "1 200.00", "не число"},
      {"SUM", Row("Петрова", "12.5.3"), "12.5.3", "не число"},
      {"BDATE", Row("Петрова", "100.00", "2008ZZ99"), "2008ZZ99", "не дата"},
      {"RNUM", Row("Петрова", "100.00", "20080115", "x"), "x", "не целое число"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    foreign_dbf::Write(path, foreign_dbf::Bytes(kColumns, {Row("Гусева"), c.Bad, Row("Егорова")}));
    // What the file holds, as another reader reads it.
    const std::vector<std::string> peer = foreign_dbf::DbfreadRaw(path);
    ASSERT_EQ(peer.size(), 4u) << testing::PrintToString(peer);
    EXPECT_EQ(peer[0], "fields: LNAME,FNAME,SUM,BDATE,RNUM");
    EXPECT_NE(peer[2].find(std::string("|") + c.Value), std::string::npos) << peer[2];
    Boxes.Clear();
    const AnsiString message = ErrorText([&] { w->AddFromFile(path); });
    EXPECT_EQ(AnsiToUtf8(message), AnsiToUtf8(Format("Файл '%s', запись 2, поле %s = \"%s\": %s. Записи из файла не добавлены."_a,
                                                     path, c.Column, Utf8ToAnsi(c.Value), Utf8ToAnsi(c.Why))));
    EXPECT_TRUE(Boxes.Calls().empty());
    EXPECT_EQ(Rows(w), before);
    EXPECT_FALSE(w->IsEditing());
  }

  // The same rows whole are added, read as dbfread reads them; the file's header keeps a zero
  // byte after its terminator, as some writers leave it.
  foreign_dbf::Write(path, foreign_dbf::Bytes(kColumns, {Row("Гусева", "1226.78"), Row("Егорова", "100", "20080201")}));
  EXPECT_EQ(foreign_dbf::DbfreadRaw(path), (std::vector<std::string>{"fields: LNAME,FNAME,SUM,BDATE,RNUM",
                                                                      "Гусева|Анна|1226.78|20080115|1",
                                                                      "Егорова|Анна|100|20080201|1"}));
  Boxes.Clear();
  w->AddFromFile(path);
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Добавлено записей 2"_a});
  std::vector<std::string> after = before;
  after.push_back("Гусева|1226.78|15.01.2008");
  after.push_back("Егорова|100|01.02.2008");
  EXPECT_EQ(Rows(w), after);
}

TEST_F(ForeignSource, ADamagedOrMissingFileIsSaidInRussianNamingIt) {
  TFrmT1* w = OpenAllowance(MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1}}));
  const std::vector<std::string> before = Rows(w);
  const AnsiString path = DbFile("SOBES08091.dbf");
  // A header length one descriptor short: dbfread finds five columns, and reads the rows from
  // inside the last descriptor, shifted into garbage ("1500.00200801151 Егорова" as a surname).
  foreign_dbf::TShape shortHeader;
  shortHeader.OneDescriptorShort = true;
  foreign_dbf::Write(path, foreign_dbf::Bytes(kColumns, {Row("Гусева"), Row("Егорова")}, shortHeader));
  const std::vector<std::string> peer = foreign_dbf::DbfreadRaw(path);
  ASSERT_FALSE(peer.empty());
  EXPECT_EQ(peer[0], "fields: LNAME,FNAME,SUM,BDATE,RNUM");
  for (std::size_t i = 1; i < peer.size(); ++i)
    EXPECT_EQ(peer[i].find("|Анна|1500.00|20080115|1"), std::string::npos) << "read whole: " << peer[i];
  EXPECT_EQ(AnsiToUtf8(ErrorText([&] { w->AddFromFile(path); })),
            AnsiToUtf8(Format("Файл '%s' поврежден или не является dBase файлом. Записи из файла не добавлены."_a, path)));
  EXPECT_EQ(Rows(w), before);
  // A file gone since it was chosen.
  DeleteFile(path);
  EXPECT_EQ(AnsiToUtf8(ErrorText([&] { w->AddFromFile(path); })), AnsiToUtf8(Format("Файл '%s' не найден."_a, path)));
  EXPECT_EQ(Rows(w), before);
  EXPECT_TRUE(Boxes.Calls().empty());
}

// A file written by shapelib's own writer (dbfcreate, dbfadd), as a program of another office
// writes it: only the columns it knows, amounts as numbers of its own width and places, text in
// the office's Windows page, which its header marks as the writer's Windows page (0x57), not
// as page 1251 by name. Its rows are added, read as dbfread reads them in page 1251 (read in the
// registers' DOS page, «Гусева» came out as «?єёхтр»); the register's other columns stay empty.
TEST_F(ForeignSource, AFileShapelibWroteIsAddedAsDbfreadReadsIt) {
  TFrmT1* w = OpenAllowance(MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1}}));
  std::vector<std::string> rows = Rows(w);
  const std::string path = AnsiToUtf8(DbFile("SOBES08092.dbf"));
  const auto run = [](const std::string& command) {
    int status = -1;
    const std::string said = peer_witness::Run(command, status);
    EXPECT_EQ(status, 0) << command << ": " << said;
  };
  const auto cp1251 = [](const char* utf8) { return std::string(Utf8ToAnsi(utf8)); };
  run("/usr/bin/dbfcreate '" + path + "' -s LNAME 40 -s FNAME 40 -n SUM 12 2 -n RNUM 2 0");
  run("/usr/bin/dbfadd '" + path + "' '" + cp1251("Гусева") + "' '" + cp1251("Анна") + "' 1226.78 1");
  run("/usr/bin/dbfadd '" + path + "' '" + cp1251("Егорова") + "' '" + cp1251("Анна") + "' 100 1");
  ASSERT_EQ(app_test::ReadAll(Utf8ToAnsi(path)).substr(29, 1), "\x57") << "the writer marks its page otherwise now";
  EXPECT_EQ(foreign_dbf::DbfreadRaw(Utf8ToAnsi(path)),
            (std::vector<std::string>{"fields: LNAME,FNAME,SUM,RNUM", "Гусева|Анна|1226.78|1", "Егорова|Анна|100.00|1"}));
  Boxes.Clear();
  w->AddFromFile(Utf8ToAnsi(path));
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Добавлено записей 2"_a});
  rows.push_back("Гусева|1226.78|");
  rows.push_back("Егорова|100|");
  EXPECT_EQ(Rows(w), rows);
}

}  // namespace
