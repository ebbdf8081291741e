// Values of a dBase file another program wrote come into an allowance register as the file holds
// them, or the add is refused saying which: a blank amount is no amount (before, it came in as
// 0.00 without a word); a document number kept in a number column keeps its leading zero (before,
// «012345» came in as «12345»); rows the file marks deleted are left out and counted in the box
// that gives the count. The files are written byte by byte (storage/tests/ForeignDbf.h), and
// dbfread says what each holds.
#include "framework/base/tests/ErrorText.h"
#include "registers/window_tests/WindowFixture.h"
#include "storage/tests/ForeignDbf.h"
#include "storage/tests/PeerWitness.h"

using namespace win_test;

namespace {

class SourceValues : public WindowTest {
 protected:
  // What dbfread reads of the file's column `column`, a value a line (None for a blank number).
  static std::string Dbfread(const AnsiString& file, const char* column) {
    int status = 0;
    return peer_witness::Run(
        std::string("PYTHONIOENCODING=utf-8 ") + peer_witness::kPython +
            " -c \"import dbfread,sys\nfor r in dbfread.DBF(sys.argv[1], encoding='cp1251'): "
            "print(r[sys.argv[2]])\" '" +
            AnsiToUtf8(file) + "' " + column + " 2>&1",
        status);
  }
};

const std::vector<foreign_dbf::TColumn> kAmounts = {
    {"LNAME", 'C', 40}, {"FNAME", 'C', 40}, {"SUM", 'N', 12, 2}, {"RSUM", 'N', 12, 2}, {"RNUM", 'N', 1}};

// A blank «Сумма» is no amount: the add is refused as for an amount that does not read, naming the
// row, and nothing comes in. A blank «в т.ч.» (no part above the norms, as the card leaves it) comes
// in blank, as the file holds it, not as 0.00.
TEST_F(SourceValues, ABlankAmountRefusesTheAddAndABlankPartComesInBlank) {
  TFrmT1* w = OpenAllowance(MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1}}));
  const std::vector<std::string> before = Values(w, {"LNAME", "SUM"});
  const AnsiString file = DbFile("SOBES08096.dbf");
  foreign_dbf::Write(file, foreign_dbf::Bytes(kAmounts, {{"Гусева", "Анна", "1226.78", "", "1"},
                                                         {"Егорова", "Анна", "", "", "1"}}));
  EXPECT_EQ(Dbfread(file, "SUM"), "1226.78\nNone\n");
  EXPECT_EQ(AnsiToUtf8(ErrorText([&] { w->AddFromFile(file); })),
            AnsiToUtf8("Файл '"_a + file +
                       "', запись 2, поле SUM = \"\": сумма не указана. Записи из файла не добавлены."_a));
  EXPECT_TRUE(Boxes.Calls().empty());
  EXPECT_EQ(Values(w, {"LNAME", "SUM"}), before);

  foreign_dbf::Write(file, foreign_dbf::Bytes(kAmounts, {{"Гусева", "Анна", "1226.78", "", "1"},
                                                         {"Егорова", "Анна", "100", "20.5", "1"}}));
  w->AddFromFile(file);
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Добавлено записей: 2"_a});
  EXPECT_EQ(Dbfread(w->FileName(), "RSUM"), "None\nNone\n20.5\n") << "the register's own blank part is blank";
  EXPECT_EQ(Values(w, {"LNAME", "SUM", "RSUM"}).back(), "Егорова|100|20.5");
  // The same file again: its blank parts are the register's blank ones, and asked about.
  Boxes.Clear();
  Boxes.Answer(IDNO);
  w->AddFromFile(file);
  ASSERT_EQ(BoxTexts().size(), 2u) << "the second add asked nothing";
  EXPECT_EQ(BoxTexts()[0].find("Записей, которые уже есть в реестре: 2 (из 2 в файле)."_a), 0u);
  EXPECT_EQ(w->dbMain->RecordCount(), 3);
  // A part written 0.00 is the register's blank one (the table reads both as 0): held too.
  foreign_dbf::Write(file, foreign_dbf::Bytes(kAmounts, {{"Сидорова", "Мария", "3255", "0.00", "1"}}));
  Boxes.Clear();
  Boxes.Answer(IDNO);
  w->AddFromFile(file);
  ASSERT_EQ(BoxTexts().size(), 2u) << "the add asked nothing";
  EXPECT_EQ(BoxTexts()[0].find("Записей, которые уже есть в реестре: 1 (из 1 в файле)."_a), 0u);
}

// A document or certificate number another program keeps in a number column comes in with the
// digits the file holds, its leading zero too, and the same people added again, from that file or
// from one that keeps the numbers as text, are asked about.
TEST_F(SourceValues, ANumberKeptInANumberColumnKeepsItsLeadingZero) {
  TFrmT1* w = OpenAllowance(MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1}}));
  const AnsiString file = DbFile("SOBES08097.dbf");
  const std::vector<foreign_dbf::TColumn> columns = {{"LNAME", 'C', 40}, {"FNAME", 'C', 40},
                                                     {"SDOC", 'N', 4},   {"NDOC", 'N', 10},
                                                     {"CHSDOC", 'N', 6}, {"SUM", 'N', 12, 2}};
  foreign_dbf::Write(file,
                     foreign_dbf::Bytes(columns, {{"Гусева", "Анна", "0512", "012345", "001234", "1226.78"},
                                                  {"Егорова", "Анна", "4506", "654321", "123456", "100"}}));
  EXPECT_EQ(foreign_dbf::DbfreadRaw(file)[1], "Гусева|Анна|0512|012345|001234|1226.78");
  w->AddFromFile(file);
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Добавлено записей: 2"_a});
  EXPECT_EQ(Values(w, {"LNAME", "SDOC", "NDOC", "CHSDOC"}),
            (std::vector<std::string>{"Сидорова|4506|123456|123456", "Гусева|0512|012345|001234",
                                      "Егорова|4506|654321|123456"}));
  Boxes.Clear();
  Boxes.Answer(IDNO);
  w->AddFromFile(file);
  ASSERT_EQ(BoxTexts().size(), 2u) << "the second add asked nothing";
  EXPECT_EQ(BoxTexts()[0].find("Записей, которые уже есть в реестре: 2 (из 2 в файле)."_a), 0u);
  EXPECT_EQ(BoxTexts()[1], "Добавлено записей: 0\r\nНе добавлено записей, которые уже есть в реестре: 2"_a);
  EXPECT_EQ(w->dbMain->RecordCount(), 3);
  // The same people from a file that keeps the numbers as text are the same records.
  std::vector<foreign_dbf::TColumn> texts = columns;
  for (auto& c : texts)
    if (c.Name != "SUM") c.Type = 'C';
  foreign_dbf::Write(file, foreign_dbf::Bytes(texts, {{"Гусева", "Анна", "0512", "012345", "001234", "1226.78"}}));
  Boxes.Clear();
  Boxes.Answer(IDNO);
  w->AddFromFile(file);
  ASSERT_EQ(BoxTexts().size(), 2u) << "the add from the text columns asked nothing";
  EXPECT_EQ(BoxTexts()[0].find("Записей, которые уже есть в реестре: 1 (из 1 в файле)."_a), 0u);
  EXPECT_EQ(w->dbMain->RecordCount(), 3);
}

// Rows the file marks deleted (dbfread lists them apart) are left out, as before, and the box that
// gives the count says how many (before, they were left out without a word).
TEST_F(SourceValues, RowsTheFileMarksDeletedAreLeftOutAndCounted) {
  TFrmT1* w = OpenAllowance(MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1}}));
  const AnsiString file = DbFile("SOBES08098.dbf");
  foreign_dbf::Write(file, foreign_dbf::Bytes(kAmounts, {{"Гусева", "Анна", "1226.78", "", "1"},
                                                         {"Егорова", "Анна", "100", "", "1"},
                                                         {"Жукова", "Анна", "300", "", "1"},
                                                         {"Зуева", "Анна", "400", "", "1"}}));
  int status = 0;
  const auto mark = [&](const char* rows) {
    const std::string said = peer_witness::Run(
        std::string(peer_witness::kPython) +
            " -c \"import sys\np = sys.argv[1]\nb = bytearray(open(p, 'rb').read())\n"
            "h = int.from_bytes(b[8:10], 'little')\nl = int.from_bytes(b[10:12], 'little')\n"
            "for n in (" +
            rows + "): b[h + n * l] = ord('*')\nopen(p, 'wb').write(b)\" '" + AnsiToUtf8(file) + "' 2>&1",
        status);
    ASSERT_EQ(status, 0) << said;
  };
  mark("1, 3");
  EXPECT_EQ(peer_witness::Run(
                std::string("PYTHONIOENCODING=utf-8 ") + peer_witness::kPython +
                    " -c \"import dbfread,sys\nt = dbfread.DBF(sys.argv[1], encoding='cp1251')\n"
                    "print(','.join(r['LNAME'] for r in t), ','.join(r['LNAME'] for r in t.deleted))\" '" +
                    AnsiToUtf8(file) + "' 2>&1",
                status),
            "Гусева,Жукова Егорова,Зуева\n");
  w->AddFromFile(file);
  EXPECT_EQ(BoxTexts(),
            std::vector<AnsiString>{
                "Добавлено записей: 2\r\nЗаписей, помеченных в файле как удалённые, не добавлено: 2"_a});
  EXPECT_EQ(Values(w, {"LNAME"}), (std::vector<std::string>{"Сидорова", "Гусева", "Жукова"}));

  // Said beside the records left out as held already.
  Boxes.Clear();
  Boxes.Answer(IDNO);
  w->AddFromFile(file);
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(
      BoxTexts()[1],
      "Добавлено записей: 0\r\nНе добавлено записей, которые уже есть в реестре: 2\r\nЗаписей, помеченных в "
      "файле как удалённые, не добавлено: 2"_a);

  // A row flagged with a byte that means neither (dbfread passes over it as well): left out, and
  // said apart from the deleted ones.
  const AnsiString odd = DbFile("SOBES08097.dbf");
  std::string bytes =
      foreign_dbf::Bytes(kAmounts, {{"Иванова", "Анна", "500", "", "1"}, {"Климова", "Анна", "600", "", "1"}});
  bytes[std::size_t(std::uint8_t(bytes[8]) | std::uint8_t(bytes[9]) << 8)] = '#';
  foreign_dbf::Write(odd, bytes);
  Boxes.Clear();
  w->AddFromFile(odd);
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{
                            "Добавлено записей: 1\r\nЗаписей с пометкой, которая не означает ни действующую, ни "
                            "удалённую запись, не добавлено: 1"_a});
}

}  // namespace
