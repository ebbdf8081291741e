// The same document from the receiving body added twice to a new maternity register by the
// operator's keys: the second «Добавить из файла» asks how the three records the register holds
// already are to be taken, Enter («Нет», the button it presses) adds none of them again, and the
// register keeps its three rows, in the list and in the file. A third add answered «Да» brings
// them in again, as an add did before it asked.
#include "framework/base/FileSystem.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrmP.h"
#include "registers/uCustFrame.h"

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
  std::string first, question, second, third;
  int rowsBefore = -1, rows = -1, rowsAgain = -1;
  Operate([&] {
    AddFromFileByMenu(document);
    first = Answer("Return");
    rowsBefore = Ui<int>([&] { return w->dbMain->RecordCount(); });
    AddFromFileByMenu(document);
    question = U(WaitForMessage());
    Shot("question");
    Key("Return");  // «Нет»: the button Enter presses
    WaitUntil(
        [&] {
          second = ActiveMessage();
          return !second.empty() && second != question;
        },
        5000, "the message after the answer");
    Answer("Return");
    rows = Ui<int>([&] { return w->dbMain->RecordCount(); });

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
        5000, "the message after «Да»");
    Answer("Return");
    rowsAgain = Ui<int>([&] { return w->dbMain->RecordCount(); });
  });
  EXPECT_EQ(first, "Добавлено записей: 3");
  EXPECT_EQ(question.find("Записей, которые уже есть в реестре: 3 (из 3 в файле)."), 0u) << question;
  EXPECT_NE(question.find("кнопку 'Нет' - чтобы добавить только новые записи."), std::string::npos) << question;
  EXPECT_EQ(second.find("Добавлено записей: 0"), 0u) << second;
  EXPECT_NE(second.find("Не добавлено записей, которые уже есть в реестре: 3"), std::string::npos) << second;
  EXPECT_GT(rowsBefore, 0);
  EXPECT_EQ(rows, rowsBefore) << "the list shown";
  EXPECT_EQ(third, "Добавлено записей: 3");
  EXPECT_EQ(rowsAgain, 2 * rowsBefore);
  EXPECT_EQ(StoredSurnames(maternity),
            (std::vector<std::string>{"Иванова", "Орлова", "Павлова", "Иванова", "Орлова", "Павлова"}));
}

}  // namespace
}  // namespace op_test
