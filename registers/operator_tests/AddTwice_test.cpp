// The same document from the receiving body added twice to a new maternity register by the
// operator's keys: the second «Добавить из файла» asks how the three records the register holds
// already are to be taken, Enter («Нет», the button it presses) adds none of them again, and the
// register keeps its three rows, in the list and in the file.
#include "framework/base/FileSystem.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrmP.h"
#include "registers/uCustFrame.h"

namespace op_test {
namespace {

class AddTwiceScenario : public OperatorTest {};

TEST_F(AddTwiceScenario, TheSecondAddOfOneDocumentAsksAndNoAddsNothingMore) {
  const AnsiString maternity = MakeRegister("MBENF08101.dbf", 0);
  fmMain->OpenRegisterFile(maternity);
  auto* w = dynamic_cast<TCustFrmP*>(fmMain->CurrentFrame());
  ASSERT_NE(w, nullptr);
  ForceDirectories(Dir.Path("mail"));
  const AnsiString document = Dir.Path("mail/MBENF08101.xml");
  app_test::WriteAll(document,
                     A("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
                       "<?MBENEFIT FROM=\"Фонд\" TO=\"Соцзащита\" NUM=\"1\"?>\r\n"
                       "<MATERNITY_BENEFIT>\r\n"
                       "<BENEFIT1 LNAME=\"Иванова\" FNAME=\"Мария\" SUM=\"100,50\" RNUM=\"1\" DATE=\"2008-10-01\"/>\r\n"
                       "<BENEFIT2 LNAME=\"Орлова\" FNAME=\"Анна\" SUM=\"200\" RNUM=\"1\"/>\r\n"
                       "<BENEFIT3 LNAME=\"Павлова\" FNAME=\"Ольга\" SUM=\"300\" RNUM=\"1\" QUANTITY=\"1\"/>\r\n"
                       "</MATERNITY_BENEFIT>\r\n"));
  std::string first, question, second;
  int rowsBefore = -1, rows = -1;
  Operate([&] {
    AddFromFileByMenu(document);
    first = Answer("Return");
    rowsBefore = Ui<int>([&] { return w->dbMain->RecordCount(); });
    AddFromFileByMenu(document);
    question = U(WaitForMessage());
    Shot("question");
    Answer("Return");
    second = Answer("Return");
    rows = Ui<int>([&] { return w->dbMain->RecordCount(); });
  });
  EXPECT_EQ(first, "Добавлено записей: 3");
  EXPECT_EQ(question.find("Записей, которые уже есть в реестре: 3 (из 3 в файле)."), 0u) << question;
  EXPECT_NE(question.find("кнопку 'Нет' - чтобы добавить только новые записи."), std::string::npos) << question;
  EXPECT_EQ(second.find("Добавлено записей: 0"), 0u) << second;
  EXPECT_NE(second.find("Не добавлено записей, которые уже есть в реестре: 3"), std::string::npos) << second;
  EXPECT_GT(rowsBefore, 0);
  EXPECT_EQ(rows, rowsBefore) << "the list shown";
  EXPECT_EQ(StoredSurnames(maternity), (std::vector<std::string>{"Иванова", "Орлова", "Павлова"}));
}

}  // namespace
}  // namespace op_test
