// Files another program wrote, chosen in «Файл» › «Добавить из файла» by the operator: what the
// program says of a value it cannot read, and that the register stays as it was.
#include <string>
#include <vector>

#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrame.h"
#include "storage/tests/ForeignDbf.h"
#include "storage/tests/ReadOnlyMount.h"

namespace op_test {
namespace {

class ForeignFilesScenario : public OperatorTest {
 protected:
  // The rows the program's list holds, each as surname and amount joined by "|".
  std::vector<std::string> ShownRows(TCustFrame* w) {
    return Ui<std::vector<std::string>>([&] {
      std::vector<std::string> out;
      TDataSet* t = w->dbMain;
      const int at = t->RecNo();
      t->DisableControls();
      for (t->First(); !t->Eof(); t->Next())
        out.push_back(U(t->FieldByName("LNAME")->AsString()) + "|" + U(t->FieldByName("SUM")->AsString()));
      t->SetRecNo(at);
      t->EnableControls();
      return out;
    });
  }
};

const std::vector<foreign_dbf::TColumn> kColumns = {
    {"LNAME", 'C', 40}, {"FNAME", 'C', 40}, {"SUM", 'N', 12, 2}, {"BDATE", 'D', 8}, {"RNUM", 'N', 1}};

// An allowance register of two rows. A file another program wrote in the Windows code page, whose
// second row holds the amount "1226,78" (a decimal comma, which dBase numbers do not have), is
// chosen in «Добавить из файла»: the program says in Russian that in that file, row 2, column SUM
// the value is no number and that nothing was added; the list and the register's file are as they
// were. The file mended ("1226.78") then adds both rows.
TEST_F(ForeignFilesScenario, AnAmountWithADecimalCommaIsRefusedNamingTheFileRowAndColumn) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  ForceDirectories(Dir.Path("mail"));
  const AnsiString file = Dir.Path("mail/SOBES08026.dbf");
  const auto write = [&](const char* amount) {
    foreign_dbf::Write(file, foreign_dbf::Bytes(kColumns, {{"Гусева", "Анна", "1500.00", "20080115", "1"},
                                                            {"Петрова", "Анна", amount, "20080115", "1"}}));
  };
  write("1226,78");
  ASSERT_EQ(foreign_dbf::DbfreadRaw(file),
            (std::vector<std::string>{"fields: LNAME,FNAME,SUM,BDATE,RNUM", "Гусева|Анна|1500.00|20080115|1",
                                      "Петрова|Анна|1226,78|20080115|1"}));
  const std::string before = app_test::ReadAll(reg);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  const std::vector<std::string> shownBefore = ShownRows(w);
  ASSERT_EQ(shownBefore.size(), 2u);
  std::string said;
  Operate([&] {
    AddFromFileByMenu(file);
    WaitForMessage();
    Shot("refused");
    said = Answer("Return");
    EXPECT_EQ(ShownRows(w), shownBefore);
    EXPECT_TRUE(app_test::ReadAll(reg) == before) << "the register's file changed";
    write("1226.78");
    AddFromFileByMenu(file);
    EXPECT_EQ(Answer("Return"), "Добавлено записей: 2");
    Shot("mended");
  });
  EXPECT_EQ(said, U(Format("Файл '%s', запись 2, поле SUM = \"1226,78\": не число. Записи из файла не добавлены."_a, file)));
  std::vector<std::string> after = shownBefore;
  after.push_back("Гусева|1500");
  after.push_back("Петрова|1226.78");
  EXPECT_EQ(ShownRows(w), after);
}

// An allowance register of two rows. A file another office's program wrote (shapelib's dbfcreate
// and dbfadd), lying on a read-only medium (the folder shown read-only by a bind mount, as a CD or a
// read-only share shows it), is chosen by the keys alone: both rows come in (before, the program
// opened the file for writing and said «Недостаточно прав на файл»), and nothing is written on the
// medium.
TEST_F(ForeignFilesScenario, AFileOnAReadOnlyMediumIsAddedByKeys) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  const AnsiString mail = Dir.Path("mail");
  ForceDirectories(mail);
  const auto run = [](const std::string& command) {
    const std::vector<std::string> said = CommandLines(command);
    EXPECT_TRUE(said.empty()) << command << ": " << (said.empty() ? "" : said[0]);
  };
  run("/usr/bin/dbfcreate '" + U(mail) + "/ok_1.dbf' -s LNAME 40 -s FNAME 40 -n SUM 12 2");
  run("/usr/bin/dbfadd '" + U(mail) + "/ok_1.dbf' '" + std::string(A("Гусева")) + "' '" +
      std::string(A("Анна")) + "' 1226.78");
  run("/usr/bin/dbfadd '" + U(mail) + "/ok_1.dbf' '" + std::string(A("Егорова")) + "' '" +
      std::string(A("Анна")) + "' 100");
  const AnsiString cd = Dir.Path("cd");
  read_only_mount::TReadOnlyMount mount(U(mail), U(cd));
  if (!mount.Impossible().empty()) GTEST_SKIP() << mount.Impossible();
  ASSERT_EQ(mount.Failed(), "");
  const AnsiString file = cd + "/ok_1.dbf";
  ASSERT_EQ(CommandLines("/usr/bin/python3 -c \"import sys, dbfread\nfor r in dbfread.DBF(sys.argv[1], "
                         "encoding='cp1251'): print(r['LNAME'])\" '" +
                         U(file) + "'"),
            (std::vector<std::string>{"Гусева", "Егорова"}));
  const std::vector<std::string> onMedium = CommandLines("ls -a '" + U(cd) + "'");
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  const std::vector<std::string> shownBefore = ShownRows(w);
  std::string said;
  Operate([&] {
    AddFromFileByKeys(file);
    said = Answer("Return");
    Shot("added");
  });
  EXPECT_EQ(said, "Добавлено записей: 2");
  std::vector<std::string> after = shownBefore;
  after.push_back("Гусева|1226.78");
  after.push_back("Егорова|100");
  EXPECT_EQ(ShownRows(w), after);
  EXPECT_EQ(CommandLines("ls -a '" + U(cd) + "'"), onMedium);
}

// An allowance register of two rows. A file whose header names no code page (a few lines of
// Python set the byte shapelib's writer marks it with to 0), its text in the Windows page: the
// program shows the first surname read both ways, and Enter takes the reading that holds only
// characters the program has (before, «Гусева» was read in the DOS page and stored as «?єёхтр»
// without a word). The register then holds the surnames as dbfread reads them in the file.
TEST_F(ForeignFilesScenario, AFileThatNamesNoCodePageIsAskedAboutAndEnterTakesTheReadingThatFits) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  const AnsiString mail = Dir.Path("mail");
  ForceDirectories(mail);
  const AnsiString file = mail + "/SOBES08027.dbf";
  const auto run = [](const std::string& command) {
    const std::vector<std::string> said = CommandLines(command);
    EXPECT_TRUE(said.empty()) << command << ": " << (said.empty() ? "" : said[0]);
  };
  run("/usr/bin/dbfcreate '" + U(file) + "' -s LNAME 40 -s FNAME 40 -n SUM 12 2");
  run("/usr/bin/dbfadd '" + U(file) + "' '" + std::string(A("Гусева")) + "' '" + std::string(A("Анна")) +
      "' 1226.78");
  run("/usr/bin/dbfadd '" + U(file) + "' '" + std::string(A("Егорова")) + "' '" + std::string(A("Анна")) +
      "' 100");
  run("/usr/bin/python3 -c \"import sys\nb = bytearray(open(sys.argv[1], 'rb').read())\nb[29] = 0\n"
      "open(sys.argv[1], 'wb').write(b)\" '" +
      U(file) + "'");
  ASSERT_EQ(CommandLines(
                "/usr/bin/python3 -c \"import sys, dbfread\nt = dbfread.DBF(sys.argv[1], encoding='cp1251')\n"
                "print(t.header.language_driver)\nfor r in t: print(r['LNAME'])\" '" +
                U(file) + "'"),
            (std::vector<std::string>{"0", "Гусева", "Егорова"}));
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  const std::vector<std::string> shownBefore = ShownRows(w);
  std::string question, said;
  Operate([&] {
    AddFromFileByKeys(file);
    question = U(WaitForMessage());
    Shot("question");
    Key("Return");
    WaitUntil([&] { return ActiveModalText() != question && !ActiveModalText().empty(); },
              "the message after the answer");
    said = Answer("Return");
  });
  EXPECT_NE(question.find("не указана кодировка текста. Запись 1, поле LNAME:"), std::string::npos)
      << question;
  EXPECT_NE(question.find("в кодировке Windows (1251): «Гусева»"), std::string::npos) << question;
  EXPECT_NE(question.find("в кодировке DOS (866): «?єёхтр» (с символами, которых нет в кодировке программы)"),
            std::string::npos)
      << question;
  EXPECT_EQ(said, "Добавлено записей: 2");
  std::vector<std::string> after = shownBefore;
  after.push_back("Гусева|1226.78");
  after.push_back("Егорова|100");
  EXPECT_EQ(ShownRows(w), after);
  EXPECT_EQ(PeerRead(reg, "r['LNAME']"),
            (std::vector<std::string>{"Фамилия1", "Фамилия2", "Гусева", "Егорова"}));
}

}  // namespace
}  // namespace op_test
