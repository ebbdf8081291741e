// Rows added to an allowance register («Добавить из файла») from dBase files another program
// wrote, made here byte by byte; dbfread shows what each holds. A value a column of the file does
// not read as its type, a damaged header or a file that is gone adds nothing, and the operator
// is told in Russian, naming the file (and the row and the column of a value).
#include <algorithm>

#include "framework/base/tests/ErrorText.h"
#include "registers/window_tests/WindowFixture.h"
#include "storage/tests/ForeignDbf.h"
#include "storage/tests/PeerWitness.h"
#include "storage/tests/ReadOnlyMount.h"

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

  static void Run(const std::string& command) {
    int status = -1;
    const std::string said = peer_witness::Run(command + " 2>&1", status);
    ASSERT_EQ(status, 0) << command << ": " << said;
  }
  // A file shapelib's writer makes: `columns` as dbfcreate takes them, one dbfadd per row; the
  // values are given in UTF-8 and written in page 1251, or in page 866 when `dos`.
  static void Shapelib(const AnsiString& file, const std::string& columns,
                       const std::vector<std::vector<std::string>>& rows, bool dos = false) {
    DeleteFile(file);
    Run("/usr/bin/dbfcreate '" + AnsiToUtf8(file) + "' " + columns);
    for (const auto& row : rows) {
      std::string command = "/usr/bin/dbfadd '" + AnsiToUtf8(file) + "'";
      for (const std::string& v : row)
        command += " '" + std::string(dos ? CharToOem(Utf8ToAnsi(v)) : Utf8ToAnsi(v)) + "'";
      Run(command);
    }
  }
  // A few lines of Python change the file's header bytes `b` (`edit`, one statement a line).
  static void Patch(const AnsiString& file, const std::string& edit) {
    Run(std::string(peer_witness::kPython) +
        " -c \"import sys\np = sys.argv[1]\nb = bytearray(open(p, 'rb').read())\n" + edit +
        "\nopen(p, 'wb').write(b)\" '" + AnsiToUtf8(file) + "'");
  }
  // What dbfread reads of the file's column `column`, a value a line, the text read in `encoding`.
  static std::string Dbfread(const AnsiString& file, const char* column, const char* encoding = "cp1251") {
    int status = 0;
    return peer_witness::Run(
        std::string("PYTHONIOENCODING=utf-8 ") + peer_witness::kPython +
            " -c \"import dbfread,sys\nfor r in dbfread.DBF(sys.argv[1], encoding=sys.argv[3]): "
            "print(r[sys.argv[2]])\" '" +
            AnsiToUtf8(file) + "' " + column + " " + encoding + " 2>&1",
        status);
  }
  // The names in a folder, sorted.
  static std::vector<std::string> Names(const AnsiString& folder) {
    std::vector<AnsiString> names;
    EXPECT_TRUE(FileSystem().ListDirectory(folder, names));
    std::vector<std::string> out;
    for (const AnsiString& n : names) out.push_back(AnsiToUtf8(n));
    std::sort(out.begin(), out.end());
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
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Добавлено записей: 2"_a});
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
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Добавлено записей: 2"_a});
  rows.push_back("Гусева|1226.78|");
  rows.push_back("Егорова|100|");
  EXPECT_EQ(Rows(w), rows);
}

const char* const kPassportColumns = "-s LNAME 40 -s FNAME 40 -s SDOC 10 -s NDOC 10 -n SUM 12 2 -n RNUM 2 0";

// A file whose passport series hold a blank («12 34», as another program keeps them) comes in
// with its series stored as the card stores them («1234»); the same file again is held already
// and asked about (before, every row came in a second time without a question: the file's
// «12 34» was compared with the stored «1234»). The same recipients written in capitals are the
// same records too. A file holding a row twice asks about the repeat, and «Нет» adds it once.
TEST_F(ForeignSource, AFileWhoseSeriesHoldABlankAddedTwiceAsksTheSecondTime) {
  TFrmT1* w = OpenAllowance(MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1}}));
  const AnsiString file = DbFile("SOBES08093.dbf");
  Shapelib(file, kPassportColumns,
           {{"Гусева", "Анна", "12 34", "123456", "1226.78", "1"},
            {"Егорова", "Анна", "45 06", "654321", "100", "1"}});
  EXPECT_EQ(Dbfread(file, "SDOC"), "12 34\n45 06\n");
  w->AddFromFile(file);
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Добавлено записей: 2"_a});
  EXPECT_EQ(Values(w, {"LNAME", "SDOC"}),
            (std::vector<std::string>{"Сидорова|4506", "Гусева|1234", "Егорова|4506"}));

  Boxes.Clear();
  Boxes.Answer(IDNO);
  w->AddFromFile(file);
  ASSERT_EQ(BoxTexts().size(), 2u) << "the second add asked nothing";
  EXPECT_EQ(BoxTexts()[0].find("Записей, которые уже есть в реестре: 2 (из 2 в файле)."_a), 0u);
  EXPECT_EQ(Boxes.Calls()[0].Flags, unsigned(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
  EXPECT_EQ(BoxTexts()[1], "Добавлено записей: 0\r\nНе добавлено записей, которые уже есть в реестре: 2"_a);
  EXPECT_EQ(w->dbMain->RecordCount(), 3);

  // Written in capitals, with blanks round the series: the register's rules make them the same.
  Shapelib(file, kPassportColumns, {{"ГУСЕВА", "анна", " 12 34 ", "123456", "1226.780", "1"}});
  Boxes.Clear();
  Boxes.Answer(IDNO);
  w->AddFromFile(file);
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[0].find("Записей, которые уже есть в реестре: 1 (из 1 в файле)."_a), 0u);
  EXPECT_EQ(w->dbMain->RecordCount(), 3);

  // One row twice in the file, new to the register: asked; «Нет» adds it once.
  Shapelib(file, kPassportColumns,
           {{"Жукова", "Анна", "11 22", "111111", "300", "1"},
            {"Жукова", "Анна", "1122", "111111", "300.00", "1"}});
  Boxes.Clear();
  Boxes.Answer(IDNO);
  w->AddFromFile(file);
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[0],
            "Записей, которые повторяются в файле: 1 (из 2 в файле).\r\nНажмите кнопку 'Да' - "
            "чтобы добавить все записи файла,\r\nкнопку 'Нет' - чтобы добавить каждую запись один раз."_a);
  EXPECT_EQ(BoxTexts()[1], "Добавлено записей: 1\r\nНе добавлено повторов записей файла: 1"_a);
  EXPECT_EQ(Values(w, {"LNAME", "SDOC"}).back(), "Жукова|1122");
  EXPECT_EQ(w->dbMain->RecordCount(), 4);
}

// A file whose header names no code page (byte 29 left 0, as many writers leave it) holding text
// in the Windows page: before, it was read in the registers' DOS page without a word, «Гусева»
// stored as «?єёхтр» (the byte 0x3F in the register). Now the operator sees the first such text
// read both ways and says which is right; read the other way, the character that would turn into
// «?» refuses the file, named. A file marked as the DOS page holding such a character is refused
// the same way, and an unmarked file in the DOS page offers the DOS reading first.
TEST_F(ForeignSource, AFileThatNamesNoCodePageIsAskedAboutAndNoCharacterBecomesAQuestionMark) {
  TFrmT1* w = OpenAllowance(MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1}}));
  const std::vector<std::string> before = Values(w, {"LNAME", "FNAME"});
  const AnsiString file = DbFile("SOBES08094.dbf");
  const auto unmarked = [&](bool dos) {
    Shapelib(file, "-s LNAME 40 -s FNAME 40 -n SUM 12 2",
             {{"Гусева", "Анна", "1226.78"}, {"Egorova", "Anna", "100"}}, dos);
    Patch(file, "b[29] = 0");
    ASSERT_EQ(app_test::ReadAll(file)[29], '\0');
  };
  unmarked(false);
  EXPECT_EQ(Dbfread(file, "LNAME"), "Гусева\nEgorova\n");
  const AnsiString question = "В заголовке файла '"_a + file +
                              "' не указана кодировка текста. Запись 1, поле LNAME:\r\nв кодировке Windows "
                              "(1251): «Гусева»\r\nв кодировке "
                              "DOS (866): «?єёхтр» (с символами, которых нет в кодировке "
                              "программы)\r\nНажмите кнопку 'Да', если текст "
                              "файла в кодировке Windows,\r\nкнопку 'Нет', если в кодировке DOS,\r\nкнопку "
                              "'Отмена' - чтобы не добавлять "
                              "записи из файла."_a;
  // Read as DOS text: the first character that would become «?» refuses the file.
  Boxes.Answer(IDNO);
  EXPECT_EQ(AnsiToUtf8(ErrorText([&] { w->AddFromFile(file); })),
            AnsiToUtf8("Файл '"_a + file +
                       "', запись 1, поле LNAME: символ U+251C недопустим: в кодировке программы "
                       "(Windows-1251) его нет. Записи из файла не добавлены."_a));
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], question);
  EXPECT_EQ(Boxes.Calls()[0].Flags, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1));
  EXPECT_EQ(Values(w, {"LNAME", "FNAME"}), before);
  // «Отмена»: nothing, and nothing more said.
  Boxes.Clear();
  Boxes.Answer(IDCANCEL);
  EXPECT_THROW(w->AddFromFile(file), EAbort);
  EXPECT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(Values(w, {"LNAME", "FNAME"}), before);
  // «Да»: the Windows text as dbfread reads it.
  Boxes.Clear();
  Boxes.Answer(IDYES);
  w->AddFromFile(file);
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[1], "Добавлено записей: 2"_a);
  std::vector<std::string> after = before;
  after.push_back("Гусева|Анна");
  after.push_back("Egorova|Anna");
  EXPECT_EQ(Values(w, {"LNAME", "FNAME"}), after);

  // The same file in the DOS page: the DOS reading is the one Enter takes; its rows are those the
  // register holds now, and asked about.
  unmarked(true);
  EXPECT_EQ(Dbfread(file, "LNAME", "cp866"), "Гусева\nEgorova\n");
  Boxes.Clear();
  Boxes.Answer(IDNO);
  Boxes.Answer(IDYES);
  w->AddFromFile(file);
  ASSERT_EQ(BoxTexts().size(), 3u);
  EXPECT_EQ(BoxTexts()[1].find("Записей, которые уже есть в реестре: 2 (из 2 в файле)."_a), 0u);
  EXPECT_NE(BoxTexts()[0].find("в кодировке DOS (866): «Гусева»\r\n"_a), AnsiString::npos)
      << AnsiToUtf8(BoxTexts()[0]);
  EXPECT_EQ(Boxes.Calls()[0].Flags, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2));
  after.push_back("Гусева|Анна");
  after.push_back("Egorova|Anna");
  EXPECT_EQ(Values(w, {"LNAME", "FNAME"}), after);

  // A file that says it is in the DOS page, with a box-drawing character in a surname.
  foreign_dbf::TShape dos;
  dos.CodePage = 0x65;
  foreign_dbf::Write(file, foreign_dbf::Bytes(kColumns, {Row("Egorova")}, dos));
  Patch(file, "b[b.index(b'Egorova')] = 0xC3");
  EXPECT_EQ(Dbfread(file, "LNAME", "cp866"), "├gorova\n");
  Boxes.Clear();
  EXPECT_EQ(AnsiToUtf8(ErrorText([&] { w->AddFromFile(file); })),
            AnsiToUtf8("Файл '"_a + file +
                       "', запись 1, поле LNAME: символ U+251C недопустим: в кодировке программы "
                       "(Windows-1251) его нет. Записи из файла не добавлены."_a));
  EXPECT_TRUE(Boxes.Calls().empty());
  EXPECT_EQ(Values(w, {"LNAME", "FNAME"}), after);

  // A file marked as a page the program does not know (Western, 0x03), with «Renée» in it: before,
  // read as the DOS page, «é» came in as «щ». Asked the same way; «Отмена» adds nothing.
  foreign_dbf::TShape western;
  western.CodePage = 0x03;
  foreign_dbf::Write(file, foreign_dbf::Bytes(kColumns, {Row("Renee")}, western));
  Patch(file, "b[b.index(b'Renee') + 3] = 0xE9");
  EXPECT_EQ(Dbfread(file, "LNAME", "cp1252"), "Renée\n");
  Boxes.Clear();
  Boxes.Answer(IDCANCEL);
  EXPECT_THROW(w->AddFromFile(file), EAbort);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(
      BoxTexts()[0].find("Кодировку текста, указанную в заголовке файла '"_a + file +
                         "' (0x03), программа не знает. Запись 1, поле LNAME:\r\nв кодировке Windows (1251): "
                         "«Renйe»\r\nв кодировке DOS (866): «Renщe»"_a),
      0u)
      << AnsiToUtf8(BoxTexts()[0]);
  EXPECT_EQ(Values(w, {"LNAME", "FNAME"}), after);
}

// A file on a read-only medium (a CD, another office's read-only share: here a folder shown
// read-only by a bind mount) is added: the program opens it for reading only (before, the add
// opened it for writing and said «Недостаточно прав на файл»), and writes nothing beside it; the
// add's journal lies beside the register and goes with the add. A document from there is added to
// a maternity register alike.
TEST_F(ForeignSource, AFileOnAReadOnlyMediumIsAddedAndNothingIsWrittenBesideIt) {
  const AnsiString mail = Program.Path("mail");
  ForceDirectories(mail);
  Shapelib(mail + "/ok_1.dbf", "-s LNAME 40 -s FNAME 40 -n SUM 12 2 -n RNUM 2 0",
           {{"Гусева", "Анна", "1226.78", "1"}, {"Егорова", "Анна", "100", "1"}});
  app_test::WriteAll(
      mail + "/MBENF08101.xml",
      Utf8ToAnsi(
          "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<?MBENEFIT?>\r\n<MATERNITY_BENEFIT>\r\n"
          "<BENEFIT1 LNAME=\"Иванова\" SUM=\"100,50\"/>\r\n</MATERNITY_BENEFIT>\r\n"));
  const AnsiString cd = Program.Path("cd");
  read_only_mount::TReadOnlyMount mount(AnsiToUtf8(mail), AnsiToUtf8(cd));
  if (!mount.Impossible().empty()) GTEST_SKIP() << mount.Impossible();
  ASSERT_EQ(mount.Failed(), "");
  const std::vector<std::string> onMedium = Names(cd);
  EXPECT_EQ(Dbfread(cd + "/ok_1.dbf", "LNAME"), "Гусева\nЕгорова\n");

  TFrmT1* w = OpenAllowance(MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1}}));
  const std::vector<std::string> beside = Names(DbFile(""));
  w->AddFromFile(cd + "/ok_1.dbf");
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Добавлено записей: 2"_a});
  EXPECT_EQ(Values(w, {"LNAME", "SUM"}),
            (std::vector<std::string>{"Сидорова|3255", "Гусева|1226.78", "Егорова|100"}));
  EXPECT_EQ(Names(cd), onMedium);
  EXPECT_EQ(Names(DbFile("")), beside) << "the add's journal was left beside the register";

  auto m = OpenMaternity(MakeMaternity("MBENF08100.dbf", {}));
  Boxes.Clear();
  m[0]->AddFromFile(cd + "/MBENF08101.xml");
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Добавлено записей: 1"_a});
  EXPECT_EQ(Column(m[0]->dbMain, "LNAME"), std::vector<AnsiString>{"Иванова"_a});
  EXPECT_EQ(Names(cd), onMedium);
}

// A header that counts fewer records than the file holds (a writer that did not count its last
// rows; dbfread, which reads up to the end byte, shows them): the add takes the counted rows and
// says how many more the file holds (before, it took them without a word). A header counting more
// than the file holds is refused as a damaged file, in Russian, and nothing is added.
TEST_F(ForeignSource, AHeaderThatDisagreesWithTheFileIsSaid) {
  TFrmT1* w = OpenAllowance(MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1}}));
  std::vector<std::string> rows = Rows(w);
  const AnsiString file = DbFile("SOBES08095.dbf");
  Shapelib(file, "-s LNAME 40 -s FNAME 40 -n SUM 12 2 -n RNUM 2 0",
           {{"Гусева", "Анна", "1226.78", "1"}, {"Егорова", "Анна", "100", "1"}});
  Patch(file, "b[4:8] = (1).to_bytes(4, 'little')");
  EXPECT_EQ(Dbfread(file, "LNAME"), "Гусева\nЕгорова\n");
  w->AddFromFile(file);
  EXPECT_EQ(BoxTexts(),
            std::vector<AnsiString>{"Добавлено записей: 1\r\nФайл '"_a + file +
                                    "' содержит после 1 записей, указанных в его заголовке, ещё записей: "
                                    "1. Они не добавлены: заголовок файла их не учитывает."_a});
  rows.push_back("Гусева|1226.78|");
  EXPECT_EQ(Rows(w), rows);

  Patch(file, "b[4:8] = (3).to_bytes(4, 'little')");
  Boxes.Clear();
  EXPECT_EQ(AnsiToUtf8(ErrorText([&] { w->AddFromFile(file); })),
            AnsiToUtf8(Format(
                "Файл '%s' поврежден или не является dBase файлом. Записи из файла не добавлены."_a, file)));
  EXPECT_TRUE(Boxes.Calls().empty());
  EXPECT_EQ(Rows(w), rows);
}

}  // namespace
