// «Добавить из файла» of an allowance register from dBase files whose columns the register takes
// cannot be read as they stand: a type letter the program does not know, a logical or a memo
// column where an amount or a surname belongs, two columns of one name, a header whose record
// length disagrees with its columns. shapelib's own writer (dbfcreate, dbfadd) makes each file
// as another office's program would; a few lines of Python then change its header as the odd
// writer leaves it; dbfread (Debian's, reading values as their types) shows what each holds.
// Each file is refused whole, naming it and the column, and the register stays as it was.
#include "framework/base/tests/ErrorText.h"
#include "registers/window_tests/WindowFixture.h"
#include "storage/tests/PeerWitness.h"

using namespace win_test;

namespace {

class SourceColumns : public WindowTest {
 protected:
  // The register's rows as the window shows them: surname and amount.
  static std::vector<std::string> Rows(TFrmT1* w) {
    std::vector<std::string> out;
    TDataSet* t = w->dbMain;
    for (t->First(); !t->Eof(); t->Next())
      out.push_back(AnsiToUtf8(t->FieldByName("LNAME")->AsString() + "|" + t->FieldByName("SUM")->AsString()));
    return out;
  }

  static void Run(const std::string& command) {
    int status = -1;
    const std::string said = peer_witness::Run(command + " 2>&1", status);
    ASSERT_EQ(status, 0) << command << ": " << said;
  }

  // A file shapelib writes: `columns` as dbfcreate takes them ("-s LNAME 40 -n SUM 12 2"), and
  // one dbfadd per row, the values given in UTF-8 and written in page 1251.
  void Shapelib(const std::string& columns, const std::vector<std::vector<std::string>>& rows) {
    DeleteFile(File);
    Run("/usr/bin/dbfcreate '" + Path() + "' " + columns);
    for (const auto& row : rows) {
      std::string command = "/usr/bin/dbfadd '" + Path() + "'";
      for (const std::string& v : row) command += " '" + std::string(Utf8ToAnsi(v)) + "'";
      Run(command);
    }
  }

  // Python changes the file's bytes `b`: `edit` is run with d(name), the offset of the column
  // descriptor of that name, at hand; the file is written back.
  void Patch(const std::string& edit) {
    const std::string script =
        "import sys\n"
        "p = sys.argv[1]\n"
        "b = bytearray(open(p, 'rb').read())\n"
        "def d(name):\n"
        "    i = 32\n"
        "    while b[i] != 13:\n"
        "        if bytes(b[i:i + 11]).rstrip(b'\\0') == name.encode(): return i\n"
        "        i += 32\n"
        "    raise SystemExit('no column ' + name)\n" +
        edit +
        "\n"
        "open(p, 'wb').write(b)\n";
    std::string quoted;
    for (char c : script) {
      if (c == '\'') {
        quoted += "'\\''";
      } else {
        quoted += c;
      }
    }
    Run(std::string(peer_witness::kPython) + " -c '" + quoted + "' '" + Path() + "'");
  }

  // What dbfread reads of a column, a value a line ("error: ..." when it refuses the file).
  std::string Dbfread(const char* column) const {
    const std::string said = peer_witness::LiveByDbfread(File, column);
    const auto at = said.rfind('\n', said.size() > 1 ? said.size() - 2 : 0);
    if (said.find("Traceback") != std::string::npos)
      return "error: " + said.substr(at == std::string::npos ? 0 : at + 1);
    return said;
  }

  std::string Path() const { return AnsiToUtf8(File); }

  // The refusal of the file as the operator reads it, in UTF-8.
  std::string Refusal(const char* what) const {
    return AnsiToUtf8(Format("Файл '%s'"_a, File)) + what + " Записи из файла не добавлены.";
  }

  AnsiString File = DbFile("SOBES08091.dbf");
};

const std::vector<std::vector<std::string>> kRows = {
    {"Гусева", "Анна", "1226.78", "1"}, {"Егорова", "Анна", "100", "1"}, {"Жукова", "Анна", "300.5", "1"}};

// The amount's or the surname's column of a type the program does not read: before, every row
// came in with that value empty, and «Добавлено записей 3» said nothing of it.
TEST_F(SourceColumns, AColumnOfATypeTheProgramDoesNotReadRefusesTheFile) {
  TFrmT1* w = OpenAllowance(MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1}}));
  const std::vector<std::string> before = Rows(w);
  struct TCase {
    const char* Column;
    char Letter;
    const char* Peer;  // what dbfread says of the file
    const char* Said;
  };
  const std::vector<TCase> cases = {
      {"SUM", 'X', "Unknown field type: 'X'", ", поле SUM: тип 'X' программа не читает."},
      {"SUM", 'n', "Unknown field type: 'n'", ", поле SUM: тип 'n' программа не читает."},
      // dbfread takes the type for the flags of empty values and gives the bytes as they are.
      {"SUM", '0', "b'     1226.78'", ", поле SUM: тип '0' программа не читает."},
      {"SUM", 'L', "Field type L must have length 1 (was 12)",
       ", поле SUM: логическое поле (тип 'L') не читается как число."},
      {"SUM", 'M', "missing memo file", ", поле SUM: тип 'M' (примечание) программа не читает."},
      // A surname kept as a memo, its text file (.dbt) not sent with it.
      {"LNAME", 'M', "missing memo file", ", поле LNAME: тип 'M' (примечание) программа не читает."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Column) + " " + c.Letter);
    Shapelib("-s LNAME 40 -s FNAME 40 -n SUM 12 2 -n RNUM 2 0", kRows);
    ASSERT_EQ(Dbfread("SUM"), "1226.78\n100.0\n300.5\n") << "shapelib wrote other amounts";
    Patch(std::string("b[d('") + c.Column + "') + 11] = ord('" + c.Letter + "')");
    EXPECT_NE(Dbfread(c.Column).find(c.Peer), std::string::npos) << Dbfread(c.Column);
    Boxes.Clear();
    EXPECT_EQ(AnsiToUtf8(ErrorText([&] { w->AddFromFile(File); })), Refusal(c.Said));
    EXPECT_TRUE(Boxes.Calls().empty()) << AnsiToUtf8(BoxTexts().empty() ? AnsiString() : BoxTexts()[0]);
    EXPECT_EQ(Rows(w), before);
    EXPECT_FALSE(w->IsEditing());
  }

  // A column of an unknown type the register does not take is no hindrance: the rows come in.
  Shapelib("-s LNAME 40 -s FNAME 40 -n SUM 12 2 -n RNUM 2 0 -s REMARK 5", {{"Гусева", "Анна", "1226.78", "1", "x"}});
  Patch("b[d('REMARK') + 11] = ord('X')");
  Boxes.Clear();
  w->AddFromFile(File);
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Добавлено записей: 1"_a});
  std::vector<std::string> after = before;
  after.push_back("Гусева|1226.78");
  EXPECT_EQ(Rows(w), after);
}

// Two columns of one name (a writer that named the register number SUM too): the program took the
// first, dbfread takes the last. A record length the header states apart from its columns (the
// descriptor of a 7-byte column left out, its bytes kept in the rows): the amounts were read from
// inside that column, empty. Both are refused.
TEST_F(SourceColumns, TwoColumnsOfOneNameOrARecordLengthApartFromTheColumnsRefuseTheFile) {
  TFrmT1* w = OpenAllowance(MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1}}));
  const std::vector<std::string> before = Rows(w);

  Shapelib("-s LNAME 40 -s FNAME 40 -n SUM 12 2 -n RNUM 2 0", kRows);
  Patch("b[d('RNUM'):d('RNUM') + 11] = b'SUM'.ljust(11, b'\\0')");
  EXPECT_EQ(Dbfread("SUM"), "1\n1\n1\n");
  EXPECT_EQ(AnsiToUtf8(ErrorText([&] { w->AddFromFile(File); })),
            Refusal(", поле SUM: в файле два поля с этим именем."));
  EXPECT_EQ(Rows(w), before);

  Shapelib("-s LNAME 40 -s NOTE 7 -n SUM 12 2", {{"Гусева", "", "1226.78"}, {"Егорова", "", "100"}});
  ASSERT_EQ(Dbfread("SUM"), "1226.78\n100.0\n");
  Patch("del b[d('NOTE'):d('NOTE') + 32]\n"
        "b[8:10] = (b[8] + 256 * b[9] - 32).to_bytes(2, 'little')");
  EXPECT_EQ(Dbfread("SUM"), "None\nNone\n") << "dbfread reads the amounts from their places";
  EXPECT_EQ(AnsiToUtf8(ErrorText([&] { w->AddFromFile(File); })),
            Refusal(": длина записи в заголовке (60) не равна сумме длин полей и признака удаления (53)."));
  EXPECT_EQ(Rows(w), before);
  EXPECT_TRUE(Boxes.Calls().empty());
}

}  // namespace
