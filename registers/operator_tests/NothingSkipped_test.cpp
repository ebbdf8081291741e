// Files from elsewhere with something the register would lose, added by the keys alone: «Файл» ›
// «Добавить из файла» reached with F10 and the arrows, the file's name typed into the open dialog.
// A document from the receiving body with a record of a kind the register does not know, and a
// dBase file whose amount column has a type the program does not read, are refused whole, naming
// what is at fault, and the register is as it was, in the list and in its file.
#include <string>

#include "framework/base/FileSystem.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrmP.h"
#include "storage/mtdbf.h"

namespace op_test {
namespace {

class NothingSkippedScenario : public OperatorTest {
 protected:
  int Rows(TCustFrame* w) {
    return Ui<int>([&] { return w->dbMain->RecordCount(); });
  }
  // The rows the register's file holds, read by a table of its own.
  static int StoredRows(const AnsiString& path) {
    TmDbfTable t(nullptr);
    t.SetExclusive(false);
    t.SetTableName(path);
    t.Open();
    int n = 0;
    for (t.First(); !t.Eof(); t.Next()) ++n;
    t.Close();
    return n;
  }

  static AnsiString Document(const char* middle) {
    return Utf8ToAnsi(std::string("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<?MBENEFIT version=\"1\"?>\r\n"
                         "<MATERNITY_BENEFIT DATE=\"2008-03-31\">\r\n"
                         "<BENEFIT1 LNAME=\"Первая\" FNAME=\"Анна\" SUM=\"1500,75\" RNUM=\"1\"/>\r\n") +
             middle +
             "\r\n<BENEFIT3 LNAME=\"Третья\" FNAME=\"Анна\" SUM=\"300,00\" RNUM=\"1\"/>\r\n"
             "</MATERNITY_BENEFIT>\r\n");
  }
};

// A maternity register of three rows. The document holds BENEFIT1, BENEFIT4 (a kind no register
// has, «Четвертая») and BENEFIT3: the program says which element on which line it does not know,
// and adds neither of the other two. The document as the receiving body then sends it again, the
// fourth record as BENEFIT2, adds all three.
TEST_F(NothingSkippedScenario, ADocumentWithARecordOfAnUnknownKindIsRefusedWhole) {
  const AnsiString reg = MakeRegister("MBENF08030.dbf", 1);
  auto* w = OpenRegister<TCustFrmP>(reg);
  ASSERT_NE(w, nullptr);
  ForceDirectories(Dir.Path("mail"));
  const AnsiString document = Dir.Path("mail/MBENF08031.xml");
  app_test::WriteAll(document, Document("<BENEFIT4 LNAME=\"Четвертая\" FNAME=\"Анна\" SUM=\"400,00\" RNUM=\"1\"/>"));
  const std::string before = app_test::ReadAll(reg);
  const int rows = Rows(w);
  ASSERT_EQ(StoredRows(reg), 3);
  std::string said, added;
  Operate([&] {
    AddFromFileByKeys(document);
    said = U(WaitForMessage());
    Shot("refused");
    Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    EXPECT_EQ(Rows(w), rows) << "the list changed";
    EXPECT_TRUE(app_test::ReadAll(reg) == before) << "the register's file changed";
    app_test::WriteAll(document, Document("<BENEFIT2 LNAME=\"Четвертая\" FNAME=\"Анна\" SUM=\"400,00\" RNUM=\"1\"/>"));
    AddFromFileByKeys(document);
    added = Answer("Return");
    Shot("mended");
  });
  EXPECT_EQ(said,
            "Ошибка в XML-документе: строка 5, элемент <BENEFIT4>: запись неизвестного вида, допустимы "
            "<BENEFIT1>, <BENEFIT2> и <BENEFIT3>.");
  EXPECT_EQ(added, "Добавлено записей: 3");
  EXPECT_EQ(Rows(w), rows + 1) << "the first kind's page shows its new row";
  EXPECT_EQ(StoredRows(reg), 6);
}

// An allowance register of two rows. A file written by shapelib's dbfcreate and dbfadd, whose
// amount column a few lines of Python then mark with the type letter 'X' (dbfread refuses it:
// "Unknown field type"). The program names the file and the column and adds nothing (before, the
// rows came in without their amounts, «Добавлено записей 2»). The column marked 'N' again, both
// rows come in with their amounts.
TEST_F(NothingSkippedScenario, AFileWhoseAmountColumnTheProgramCannotReadIsRefusedWhole) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  ForceDirectories(Dir.Path("mail"));
  const AnsiString file = Dir.Path("mail/SOBES08026.dbf");
  const std::string path = U(file);
  const auto run = [](const std::string& command) {
    const std::vector<std::string> said = CommandLines(command);
    EXPECT_TRUE(said.empty()) << command << ": " << (said.empty() ? "" : said[0]);
  };
  run("/usr/bin/dbfcreate '" + path + "' -s LNAME 40 -s FNAME 40 -n SUM 12 2");
  run("/usr/bin/dbfadd '" + path + "' '" + std::string(A("Гусева")) + "' '" + std::string(A("Анна")) + "' 1226.78");
  run("/usr/bin/dbfadd '" + path + "' '" + std::string(A("Егорова")) + "' '" + std::string(A("Анна")) + "' 100");
  // The type letter of the column SUM (the third descriptor, at 32 + 2 * 32 + 11) set by Python.
  const auto mark = [&](char letter) {
    run(std::string("/usr/bin/python3 -c \"import sys\nb = bytearray(open(sys.argv[1], 'rb').read())\n"
                    "assert b[96:99] == b'SUM'\nb[107] = ord(sys.argv[2])\nopen(sys.argv[1], 'wb').write(b)\" '") +
        path + "' " + letter);
  };
  const auto dbfread = [&] {
    const std::vector<std::string> said =
        CommandLines("/usr/bin/python3 -c \"import sys, dbfread\nfor r in dbfread.DBF(sys.argv[1]): print(r['SUM'])\" '" +
                     path + "'");
    return said.empty() ? std::string() : said.back();
  };
  mark('X');
  EXPECT_EQ(dbfread(), "ValueError: Unknown field type: 'X'");
  const std::string before = app_test::ReadAll(reg);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  const int rows = Rows(w);
  std::string said, added;
  Operate([&] {
    AddFromFileByKeys(file);
    said = U(WaitForMessage());
    Shot("unread-column");
    Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    EXPECT_EQ(Rows(w), rows) << "the list changed";
    EXPECT_TRUE(app_test::ReadAll(reg) == before) << "the register's file changed";
    mark('N');
    AddFromFileByKeys(file);
    added = Answer("Return");
  });
  EXPECT_EQ(dbfread(), "100.0");
  EXPECT_EQ(said, "Файл '" + path + "', поле SUM: тип 'X' программа не читает. Записи из файла не добавлены.");
  EXPECT_EQ(added, "Добавлено записей: 2");
  EXPECT_EQ(Rows(w), rows + 2);
  EXPECT_EQ(StoredRows(reg), rows + 2);
}

// A maternity register of three rows. The receiving body's document holds two recipients, the
// second written inside the first's element: the program names the line and both elements and
// adds neither (before, one row «Вложенная» with 99 came in and «Внешняя» was lost). The document
// as it is sent again, each recipient an element of its own inside a grouping element, adds both.
TEST_F(NothingSkippedScenario, ADocumentWithARecordNestedInAnotherIsRefusedWhole) {
  const AnsiString reg = MakeRegister("MBENF08030.dbf", 1);
  auto* w = OpenRegister<TCustFrmP>(reg);
  ASSERT_NE(w, nullptr);
  ForceDirectories(Dir.Path("mail"));
  const AnsiString document = Dir.Path("mail/MBENF08032.xml");
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<?MBENEFIT "
      "version=\"1\"?>\r\n<MATERNITY_BENEFIT>\r\n";
  app_test::WriteAll(document,
                     A((head + "<BENEFIT1 LNAME=\"Внешняя\" FNAME=\"Анна\" SUM=\"10\" RNUM=\"1\">\r\n"
                               "  <BENEFIT3 LNAME=\"Вложенная\" FNAME=\"Анна\" SUM=\"99\" RNUM=\"1\"/>\r\n"
                               "</BENEFIT1>\r\n</MATERNITY_BENEFIT>\r\n")
                           .c_str()));
  const std::string before = app_test::ReadAll(reg);
  const int rows = Rows(w);
  std::string said, added;
  Operate([&] {
    AddFromFileByKeys(document);
    said = U(WaitForMessage());
    Shot("nested");
    Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    EXPECT_EQ(Rows(w), rows) << "the list changed";
    EXPECT_TRUE(app_test::ReadAll(reg) == before) << "the register's file changed";
    app_test::WriteAll(
        document,
        A((head + "<BENEFITS>\r\n<BENEFIT1 LNAME=\"Внешняя\" FNAME=\"Анна\" SUM=\"10\" RNUM=\"1\"/>\r\n"
                  "<BENEFIT3 LNAME=\"Вложенная\" FNAME=\"Анна\" SUM=\"99\" RNUM=\"1\"/>\r\n"
                  "</BENEFITS>\r\n</MATERNITY_BENEFIT>\r\n")
              .c_str()));
    AddFromFileByKeys(document);
    added = Answer("Return");
  });
  EXPECT_EQ(said,
            "Ошибка в XML-документе: строка 5, элемент <BENEFIT3> вложен в элемент <BENEFIT1> (строка 4): "
            "запись не "
            "может стоять внутри другой записи.");
  EXPECT_EQ(added, "Добавлено записей: 2");
  EXPECT_EQ(Rows(w), rows + 1) << "the first kind's page shows its new row";
  EXPECT_EQ(StoredRows(reg), 5);
}

}  // namespace
}  // namespace op_test
