// «Добавить из файла» of records the register holds already: the operator is asked, naming how
// many, and «Нет» adds only the others; twins' records, which differ in the child, are different
// records. A failure part way adds nothing, so a repeat brings nothing in twice.
#include "framework/base/tests/ErrorText.h"
#include "registers/window_tests/WindowFixture.h"

using namespace win_test;

namespace {

const AnsiString kQuestionStart = "Записей, которые уже есть в реестре: "_a;

AnsiString Document(const std::vector<std::string>& elements) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<?MBENEFIT FROM=\"x\" TO=\"y\" NUM=\"1\"?>\r\n"
      "<MATERNITY_BENEFIT>\r\n";
  for (const std::string& e : elements) text += e + "\r\n";
  text += "</MATERNITY_BENEFIT>\r\n";
  return Utf8ToAnsi(text);
}

const std::string kIvanova = "<BENEFIT1 LNAME=\"Иванова\" SUM=\"100,50\" RNUM=\"1\" DATE=\"2008-10-01\"/>";
const std::string kOrlova = "<BENEFIT2 LNAME=\"Орлова\" SUM=\"200\" RNUM=\"1\"/>";
const std::string kPavlova = "<BENEFIT3 LNAME=\"Павлова\" SUM=\"300\" RNUM=\"2\" QUANTITY=\"1\"/>";

using AddOnceTest = WindowTest;

TEST_F(AddOnceTest, TheSameDocumentAgainAsksNamingHowManyAndNoAddsOnlyTheNewRecords) {
  const AnsiString reg = MakeMaternity("MBENF08101.dbf", {});
  auto w = OpenMaternity(reg);
  const AnsiString doc = Program.Path("doc.xml");
  app_test::WriteAll(doc, Document({kIvanova, kOrlova, kPavlova}));
  w[0]->AddFromFile(doc);
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Добавлено записей: 3"_a});

  // The same document again: asked, «Нет», nothing more.
  Boxes.Clear();
  Boxes.Answer(IDNO);
  w[1]->AddFromFile(doc);
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[0], kQuestionStart + "3 (из 3 в файле).\r\nНажмите кнопку 'Да' - чтобы добавить их ещё "
                                            "раз,\r\nкнопку 'Нет' - чтобы добавить только новые записи."_a);
  EXPECT_EQ(Boxes.Calls()[0].Flags, unsigned(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
  EXPECT_EQ(BoxTexts()[1], "Добавлено записей: 0\r\nНе добавлено записей, которые уже есть в реестре: 3"_a);
  EXPECT_EQ(StoredSurnames(reg), (std::vector<AnsiString>{"Иванова"_a, "Орлова"_a, "Павлова"_a}));

  // A document of one new record, one with another amount, one in another register number, and
  // the old ones written another way (amount "100-5", "200,00"): «Нет» adds the three new.
  const AnsiString more = Program.Path("more.xml");
  app_test::WriteAll(more,
                     Document({"<BENEFIT1 LNAME=\"Иванова\" SUM=\"100-5\" RNUM=\"1\" DATE=\"2008-10-01\"/>",
                               "<BENEFIT2 LNAME=\"Орлова\" SUM=\"200,00\" RNUM=\"1\"/>",
                               "<BENEFIT2 LNAME=\"Орлова\" SUM=\"201\" RNUM=\"1\"/>",
                               "<BENEFIT2 LNAME=\"Орлова\" SUM=\"200\" RNUM=\"2\"/>",
                               "<BENEFIT1 LNAME=\"Сидорова\" SUM=\"5\" RNUM=\"1\"/>"}));
  Boxes.Clear();
  Boxes.Answer(IDNO);
  w[2]->AddFromFile(more);
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[0].substr(0, kQuestionStart.size() + 16), kQuestionStart + "2 (из 5 в файле)"_a);
  EXPECT_EQ(BoxTexts()[1], "Добавлено записей: 3\r\nНе добавлено записей, которые уже есть в реестре: 2"_a);
  EXPECT_EQ(StoredSurnames(reg).size(), 6u);

  // «Да» adds them as before: the first document once more brings its three in again.
  Boxes.Clear();
  Boxes.Answer(IDYES);
  w[0]->AddFromFile(doc);
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[1], "Добавлено записей: 3"_a);
  EXPECT_EQ(StoredSurnames(reg).size(), 9u);
  EXPECT_EQ(w[0]->dbMain->RecordCount() + w[1]->dbMain->RecordCount() + w[2]->dbMain->RecordCount(), 9);

  // A document holding a record three times that the register now holds twice: two are held,
  // the third repeats a record of the document; «Нет» adds none of them (the record is there).
  Boxes.Clear();
  Boxes.Answer(IDNO);
  const AnsiString thrice = Program.Path("thrice.xml");
  app_test::WriteAll(thrice, Document({kPavlova, kPavlova, kPavlova}));
  w[0]->AddFromFile(thrice);
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[0], kQuestionStart +
                               "2 (из 3 в файле).\r\nЗаписей, которые повторяются в самом файле: 1.\r\n"
                               "Нажмите кнопку 'Да' - чтобы добавить все записи файла,\r\nкнопку 'Нет' - "
                               "чтобы добавить только новые записи, каждую один раз."_a);
  EXPECT_EQ(BoxTexts()[1],
            "Добавлено записей: 0\r\nНе добавлено записей, которые уже есть в реестре: 2\r\n"
            "Не добавлено повторов записей файла: 1"_a);
  EXPECT_EQ(StoredSurnames(reg).size(), 9u);
}

// A document holding a record twice asks about the repeat, and «Нет» adds the record once (before,
// both came in without a question). A series the document writes with a blank is compared as the
// register stores it: the same document again is held whole.
TEST_F(AddOnceTest, ADocumentHoldingARecordTwiceAsksAndNoAddsItOnce) {
  const AnsiString reg = MakeMaternity("MBENF08101.dbf", {});
  auto w = OpenMaternity(reg);
  const AnsiString doc = Program.Path("twice.xml");
  const std::string withSeries =
      "<BENEFIT2 LNAME=\"Орлова\" SUM=\"200\" RNUM=\"1\" TDOC=\"14\" SDOC=\"28 04\" NDOC=\"123456\"/>";
  app_test::WriteAll(doc, Document({kIvanova, withSeries, kIvanova}));
  Boxes.Answer(IDNO);
  w[0]->AddFromFile(doc);
  ASSERT_EQ(BoxTexts().size(), 2u) << "no question";
  EXPECT_EQ(BoxTexts()[0],
            "Записей, которые повторяются в файле: 1 (из 3 в файле).\r\nНажмите кнопку 'Да' - чтобы "
            "добавить все записи файла,\r\nкнопку 'Нет' - чтобы добавить каждую запись один раз."_a);
  EXPECT_EQ(Boxes.Calls()[0].Flags, unsigned(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
  EXPECT_EQ(BoxTexts()[1], "Добавлено записей: 2\r\nНе добавлено повторов записей файла: 1"_a);
  EXPECT_EQ(StoredSurnames(reg), (std::vector<AnsiString>{"Иванова"_a, "Орлова"_a}));

  Boxes.Clear();
  Boxes.Answer(IDNO);
  w[1]->AddFromFile(doc);
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[0].find(kQuestionStart +
                               "2 (из 3 в файле).\r\nЗаписей, которые повторяются в самом файле: 1."_a),
            0u);
  EXPECT_EQ(BoxTexts()[1],
            "Добавлено записей: 0\r\nНе добавлено записей, которые уже есть в реестре: 2\r\n"
            "Не добавлено повторов записей файла: 1"_a);
  EXPECT_EQ(StoredSurnames(reg).size(), 2u);
}

TEST_F(AddOnceTest, AnotherRegistersFileAsksAboutItsRowsTheRegisterHoldsAndTwinsAreDifferentRows) {
  // The register holds Гусева with her son Петр; the file holds that row, her twin daughter
  // (another child), and Дмитриева.
  const AnsiString reg = MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1}, {"Гусева", 1}});
  const AnsiString source =
      MakeAllowance("SOBES08090.dbf", {{"Гусева", 1},
                                       {"Гусева", 1, [](const TT1Fields& f) { f.CHFNAME->SetText("Мария"_a); }},
                                       {"Дмитриева", 1}});
  TFrmT1* w = OpenAllowance(reg);
  Boxes.Answer(IDNO);
  w->AddFromFile(source);
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[0].substr(0, kQuestionStart.size() + 16), kQuestionStart + "1 (из 3 в файле)"_a);
  EXPECT_EQ(BoxTexts()[1], "Добавлено записей: 2\r\nНе добавлено записей, которые уже есть в реестре: 1"_a);
  EXPECT_EQ(StoredSurnames(reg), (std::vector<AnsiString>{"Сидорова"_a, "Гусева"_a, "Гусева"_a, "Дмитриева"_a}));
  EXPECT_EQ(Column(w->dbMain, "CHFNAME"), (std::vector<AnsiString>{"Петр"_a, "Петр"_a, "Мария"_a, "Петр"_a}));
  EXPECT_EQ(w->dbMain->RecordCount(), 4);

  // The same file again: all three are held now; «Да» adds them as before.
  Boxes.Clear();
  Boxes.Answer(IDYES);
  w->AddFromFile(source);
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[0].substr(0, kQuestionStart.size() + 16), kQuestionStart + "3 (из 3 в файле)"_a);
  EXPECT_EQ(BoxTexts()[1], "Добавлено записей: 3"_a);
  EXPECT_EQ(w->dbMain->RecordCount(), 7);
}

// A write refused while the rows go in (the disk full as their block is written) adds none of
// them; the message says so. Room made, the same file adds all its rows once, with no question.
TEST_F(AddOnceTest, AFailurePartWayAddsNoneSoTheRepeatAddsEachRowOnce) {
  const AnsiString reg = MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1}});
  const AnsiString source = MakeAllowance("SOBES08090.dbf", {{"Гусева", 1}, {"Дмитриева", 1}, {"Егорова", 1}});
  TFaultyFileSystem disk;
  TScopedFileSystem scope(disk);
  TFrmT1* w = OpenAllowance(reg);
  {
    TFaultyFileSystem::TFault full;
    full.Op = foWrite;
    full.PathPart = "SOBES08100.dbf";
    full.Skip = 0;  // the rows go to the file in one block, with one write
    full.Error = ERROR_DISK_FULL;
    full.PartialWrite = false;
    disk.AddFault(full);
    const AnsiString said = ErrorText([&] { w->AddFromFile(source); });
    EXPECT_NE(said.find("Записи из файла не добавлены."_a), AnsiString::npos) << AnsiToUtf8(said);
    EXPECT_EQ(said.find("до ошибки"_a), AnsiString::npos) << AnsiToUtf8(said);
    disk.ClearFaults();
  }
  EXPECT_EQ(StoredSurnames(reg), std::vector<AnsiString>{"Сидорова"_a});
  EXPECT_EQ(w->dbMain->RecordCount(), 1);
  Boxes.Clear();
  w->AddFromFile(source);
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Добавлено записей: 3"_a});
  EXPECT_EQ(StoredSurnames(reg), (std::vector<AnsiString>{"Сидорова"_a, "Гусева"_a, "Дмитриева"_a, "Егорова"_a}));
}

}  // namespace
