// The same document from the receiving body added twice to a new maternity register by the
// operator's keys: the second «Добавить из файла» asks how the three records the register holds
// already are to be taken, Enter («Нет», the button it presses) adds none of them again, and the
// register keeps its three rows, in the list and in the file. A third add answered «Да» brings
// them in again, as an add did before it asked.
#include "framework/base/FileSystem.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrmP.h"
#include "registers/uCustFrame.h"
#include "storage/tests/PeerWitness.h"

namespace op_test {
namespace {

class AddTwiceScenario : public OperatorTest {
 protected:
  // The text of the message that has the keyboard now (in the program's thread); empty when none.
  static std::string ActiveMessage() {
    for (const TShownWindow& w : ShownWindows())
      if (w.Innermost && w.Active && w.Modal) return U(w.Text);
    return {};
  }
  // What one add and a second of the same source answered «Нет» (Enter) showed: the first add's
  // message, the question, the message after the answer, and the list's rows after each add.
  struct TAddedTwice {
    std::string First, Question, Second;
    int RowsBefore = -1, Rows = -1;
  };
  // Adds by `add` (a script's way to «Добавить из файла» of one source), then again, answering the
  // question «Нет»; in the script's thread.
  TAddedTwice AddTwiceAnsweringNo(TCustFrame* w, const std::function<void()>& add) {
    TAddedTwice r;
    add();
    r.First = Answer("Return");
    r.RowsBefore = Ui<int>([&] { return w->dbMain->RecordCount(); });
    add();
    r.Question = U(WaitForMessage());
    Shot("question");
    Key("Return");  // «Нет»: the button Enter presses
    WaitUntil(
        [&] {
          r.Second = ActiveMessage();
          return !r.Second.empty() && r.Second != r.Question;
        },
        "the message after the answer");
    Answer("Return");
    r.Rows = Ui<int>([&] { return w->dbMain->RecordCount(); });
    return r;
  }
};

TEST_F(AddTwiceScenario, TheSecondAddOfOneDocumentAsksAndNoAddsNothingMore) {
  const AnsiString maternity = MakeRegister("MBENF08101.dbf", 0);
  fmMain->OpenRegisterFile(maternity);
  auto* w = dynamic_cast<TCustFrmP*>(fmMain->CurrentFrame());
  ASSERT_NE(w, nullptr);
  ForceDirectories(Dir.Path("mail"));
  const AnsiString document = Dir.Path("mail/MBENF08102.xml");
  app_test::WriteAll(document,
                     A("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
                       "<?MBENEFIT FROM=\"Фонд\" TO=\"Соцзащита\" NUM=\"1\"?>\r\n"
                       "<MATERNITY_BENEFIT>\r\n"
                       "<BENEFIT1 LNAME=\"Иванова\" FNAME=\"Мария\" SUM=\"100,50\" RNUM=\"1\" DATE=\"2008-10-01\"/>\r\n"
                       "<BENEFIT2 LNAME=\"Орлова\" FNAME=\"Анна\" SUM=\"200\" RNUM=\"1\"/>\r\n"
                       "<BENEFIT3 LNAME=\"Павлова\" FNAME=\"Ольга\" SUM=\"300\" RNUM=\"1\" QUANTITY=\"1\"/>\r\n"
                       "</MATERNITY_BENEFIT>\r\n"));
  TAddedTwice twice;
  std::string third;
  int rowsAgain = -1;
  Operate([&] {
    twice = AddTwiceAnsweringNo(w, [&] { AddFromFileByMenu(document); });

    // Once more, and «Да» (Shift+Tab to it, Enter): the three come in again, as before.
    AddFromFileByMenu(document);
    const std::string asked = U(WaitForMessage());
    Key("shift+Tab");
    Key("Return");
    WaitUntil(
        [&] {
          third = ActiveMessage();
          return !third.empty() && third != asked;
        },
        "the message after «Да»");
    Answer("Return");
    rowsAgain = Ui<int>([&] { return w->dbMain->RecordCount(); });
  });
  EXPECT_EQ(twice.First, "Добавлено записей: 3");
  EXPECT_EQ(twice.Question.find("Записей, которые уже есть в реестре: 3 (из 3 в файле)."), 0u) << twice.Question;
  EXPECT_NE(twice.Question.find("кнопку 'Нет' - чтобы добавить только новые записи."), std::string::npos) << twice.Question;
  EXPECT_EQ(twice.Second.find("Добавлено записей: 0"), 0u) << twice.Second;
  EXPECT_NE(twice.Second.find("Не добавлено записей, которые уже есть в реестре: 3"), std::string::npos) << twice.Second;
  EXPECT_GT(twice.RowsBefore, 0);
  EXPECT_EQ(twice.Rows, twice.RowsBefore) << "the list shown";
  EXPECT_EQ(third, "Добавлено записей: 3");
  EXPECT_EQ(rowsAgain, 2 * twice.RowsBefore);
  EXPECT_EQ(StoredSurnames(maternity),
            (std::vector<std::string>{"Иванова", "Орлова", "Павлова", "Иванова", "Орлова", "Павлова"}));
}

// An allowance register of one row. A file another office's program wrote with shapelib's
// dbfcreate and dbfadd, whose passport series hold a blank («12 34», as dbfread shows them), is
// added twice by the keys alone. The first add brings its three rows in, their series stored as
// the card stores them («1234»); the second asks how the three rows the register holds already
// are to be taken, and Enter («Нет») adds none of them (before, it said «Добавлено записей 3»
// again and the register held every row twice).
TEST_F(AddTwiceScenario, AFileWhoseSeriesHoldABlankAddedTwiceByKeysAsksTheSecondTime) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 1);
  ForceDirectories(Dir.Path("mail"));
  const AnsiString file = Dir.Path("mail/SOBES08026.dbf");
  const auto run = [](const std::string& command) {
    const std::vector<std::string> said = CommandLines(command);
    EXPECT_TRUE(said.empty()) << command << ": " << (said.empty() ? "" : said[0]);
  };
  run("/usr/bin/dbfcreate '" + U(file) +
      "' -s LNAME 40 -s FNAME 40 -s SDOC 10 -s NDOC 10 -n SUM 12 2 -n RNUM 2 0");
  for (const char* last : {"Гусева", "Егорова", "Жукова"})
    run("/usr/bin/dbfadd '" + U(file) + "' '" + std::string(A(last)) + "' '" + std::string(A("Анна")) +
        "' '12 34' 123456 1226.78 1");
  ASSERT_EQ(CommandLines(std::string(peer_witness::kPython) +
                         " -c \"import sys, dbfread\nfor r in dbfread.DBF(sys.argv[1], encoding='cp1251'): "
                         "print(r['SDOC'])\" '" +
                         U(file) + "'"),
            (std::vector<std::string>{"12 34", "12 34", "12 34"}));
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  TAddedTwice twice;
  Operate([&] { twice = AddTwiceAnsweringNo(w, [&] { AddFromFileByKeys(file); }); });
  EXPECT_EQ(twice.First, "Добавлено записей: 3");
  EXPECT_EQ(twice.Question.find("Записей, которые уже есть в реестре: 3 (из 3 в файле)."), 0u) << twice.Question;
  EXPECT_EQ(twice.Second.find("Добавлено записей: 0"), 0u) << twice.Second;
  EXPECT_NE(twice.Second.find("Не добавлено записей, которые уже есть в реестре: 3"), std::string::npos) << twice.Second;
  EXPECT_EQ(twice.RowsBefore, 4);
  EXPECT_EQ(twice.Rows, 4) << "the list shown";
  EXPECT_EQ(StoredRows(reg, {"LNAME", "SDOC"}),
            (std::vector<std::string>{"Фамилия1:4506", "Гусева:1234", "Егорова:1234", "Жукова:1234"}));
  EXPECT_EQ(PeerRead(reg, "r['SDOC']").size(), 4u);
}

}  // namespace
}  // namespace op_test
