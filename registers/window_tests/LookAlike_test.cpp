// Words that mix Latin and Cyrillic letters («Гусевa» with a Latin «a», from a keyboard left in
// the Latin layout or a scan): a file's recipient the register holds written so is held already,
// and the words are asked about once for a file or a document, when a card is posted and when a
// record is pasted; «Да» replaces the look-alikes, «Нет» keeps the text, «Отмена» goes back. The
// Latin letters are written apart ("Гусев"_a + "a") so that the source shows which they are.
#include "registers/window_tests/WindowFixture.h"
#include "storage/tests/PeerWitness.h"

using namespace win_test;

namespace {

const AnsiString kSurname = "Гусев"_a + "a";
const AnsiString kName = "M" + "ария"_a;
const AnsiString kPatronymic = "Петр"_a + "o" + "вна"_a;
const AnsiString kStreet = "г. Тверь, ул. "_a + "Co" + "ветская, 1"_a;

const char* const kColumns =
    "-s LNAME 40 -s FNAME 40 -s MNAME 40 -s ADDRESS 80 -s SDOC 10 -s NDOC 10 -n RNUM 2 0";

const AnsiString kFileChoices =
    "Нажмите кнопку 'Да' - чтобы заменить латинские буквы, похожие на русские, русскими,\r\nкнопку 'Нет' - "
    "чтобы добавить записи как в файле,\r\nкнопку 'Отмена' - чтобы не добавлять записи из файла."_a;
const AnsiString kCardChoices =
    "Нажмите кнопку 'Да' - чтобы заменить латинские буквы, похожие на русские, русскими,\r\nкнопку 'Нет' - "
    "чтобы сохранить как набрано,\r\nкнопку 'Отмена' - чтобы вернуться к карточке."_a;
constexpr unsigned kReplaceKeepBack = MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1;

class LookAlikeTest : public WindowTest {
 protected:
  // A file shapelib's writer makes (in page 1251, as its header says): `columns` as dbfcreate
  // takes them, one dbfadd per row of texts in page 1251.
  static void Shapelib(const AnsiString& file, const std::string& columns,
                       const std::vector<std::vector<AnsiString>>& rows) {
    DeleteFile(file);
    Run("/usr/bin/dbfcreate '" + AnsiToUtf8(file) + "' " + columns);
    for (const auto& row : rows) {
      std::string command = "/usr/bin/dbfadd '" + AnsiToUtf8(file) + "'";
      for (const AnsiString& v : row) command += " '" + std::string(v) + "'";
      Run(command);
    }
  }
  static void Run(const std::string& command) {
    int status = -1;
    const std::string said = peer_witness::Run(command + " 2>&1", status);
    ASSERT_EQ(status, 0) << command << ": " << said;
  }
  // The live rows the register's file holds.
  static int StoredRows(const AnsiString& path) { return int(StoredSurnames(path).size()); }
};

// The register holds Гусева Мария Петровна, passport 4506 123456; a file another program wrote
// holds her with Latin letters in her names and her street. Before, she came in a second time
// without a question («Добавлено записей 1»): now she is held already, and «Нет» keeps one row.
// Added again all the same («Да»), her words are asked about, and «Нет» adds them as the file
// has them.
TEST_F(LookAlikeTest, AFilesRecipientWithLatinLookAlikesIsHeldAlreadyAndNoKeepsOneRow) {
  const AnsiString reg = MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1}, {"Гусева", 1}});
  TFrmT1* w = OpenAllowance(reg);
  const AnsiString file = DbFile("SOBES08093.dbf");
  Shapelib(file, kColumns, {{kSurname, kName, kPatronymic, kStreet, "45 06", "123456", "1"}});
  Boxes.Answer(IDNO);
  w->AddFromFile(file);
  ASSERT_EQ(BoxTexts().size(), 2u) << "no question";
  EXPECT_EQ(BoxTexts()[0].find("Записей, которые уже есть в реестре: 1 (из 1 в файле)."_a), 0u);
  EXPECT_EQ(BoxTexts()[1], "Добавлено записей: 0\r\nНе добавлено записей, которые уже есть в реестре: 1"_a);
  EXPECT_EQ(StoredSurnames(reg), (std::vector<AnsiString>{"Сидорова"_a, "Гусева"_a}));

  Boxes.Clear();
  Boxes.Answer(IDYES);
  Boxes.Answer(IDNO);
  w->AddFromFile(file);
  ASSERT_EQ(BoxTexts().size(), 3u);
  EXPECT_EQ(BoxTexts()[1],
            "Записей со словами, набранными вместе русскими и латинскими буквами: 1 (из 1 в файле).\r\n"_a +
                kSurname + " " + kName + " " + kPatronymic + ": фамилия получателя «"_a + kSurname +
                "» (латинская «a»); имя получателя «"_a + kName +
                "» (латинская «M»); отчество получателя «"_a + kPatronymic +
                "» (латинская «o»); адрес получателя «"_a + "Co" + "ветская» (латинские «C», «o»)\r\n"_a +
                kFileChoices);
  EXPECT_EQ(Boxes.Calls()[1].Flags, kReplaceKeepBack);
  EXPECT_EQ(BoxTexts()[2], "Добавлено записей: 1"_a);
  EXPECT_EQ(StoredSurnames(reg), (std::vector<AnsiString>{"Сидорова"_a, "Гусева"_a, kSurname}));
  EXPECT_EQ(Column(w->dbMain, "FNAME").back(), kName);
}

// New recipients whose words mix the alphabets: one question for the whole file before anything
// is added, naming the first five records and counting the others; a record whose words are each
// of one alphabet is not among them. «Отмена» adds nothing; «Да» adds every record with the
// Cyrillic letters in place of the look-alikes, other text as the file has it.
TEST_F(LookAlikeTest, AFilesMixedWordsAreAskedAboutOnceAndYesReplacesThemAndCancelAddsNothing) {
  const AnsiString reg = MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1}});
  TFrmT1* w = OpenAllowance(reg);
  const std::vector<AnsiString> stems = {"Орлов"_a, "Жуков"_a, "Попов"_a, "Ершов"_a,
                                         "Котов"_a, "Лисов"_a, "Рябов"_a};
  std::vector<std::vector<AnsiString>> rows;
  for (std::size_t i = 0; i < stems.size(); ++i)
    rows.push_back(
        {stems[i] + "a", "Анна"_a, "Ивановна"_a, "г. Тверь"_a, "4506", IntToStr(100000 + int(i)), "1"});
  rows.push_back({"Егорова"_a, "Анна"_a, "Ивановна"_a, "Sunny Street, 5", "4506", "200000", "1"});
  const AnsiString file = DbFile("SOBES08093.dbf");
  Shapelib(file, kColumns, rows);

  Boxes.Answer(IDCANCEL);
  EXPECT_THROW(w->AddFromFile(file), EAbort) << "the cancel is silent";
  AnsiString listed;
  for (std::size_t i = 0; i < 5; ++i)
    listed += stems[i] + "a Анна Ивановна: фамилия получателя «"_a + stems[i] + "a» (латинская «a»)\r\n"_a;
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0],
            "Записей со словами, набранными вместе русскими и латинскими буквами: 7 (из 8 в файле).\r\n"_a +
                listed + "И ещё записей: 2.\r\n"_a + kFileChoices);
  EXPECT_EQ(Boxes.Calls()[0].Flags, kReplaceKeepBack);
  EXPECT_EQ(StoredSurnames(reg), std::vector<AnsiString>{"Сидорова"_a});
  EXPECT_EQ(w->dbMain->RecordCount(), 1);

  Boxes.Clear();
  Boxes.Answer(IDYES);
  w->AddFromFile(file);
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[1], "Добавлено записей: 8"_a);
  std::vector<AnsiString> surnames = {"Сидорова"_a};
  for (const AnsiString& stem : stems) surnames.push_back(stem + "а"_a);
  surnames.push_back("Егорова"_a);
  EXPECT_EQ(StoredSurnames(reg), surnames);
  EXPECT_EQ(Column(w->dbMain, "ADDRESS").back(), "Sunny Street, 5");
}

// A maternity document: a record the register holds, written with a Latin letter, is held; the
// question about mixed words names only the records that come in.
TEST_F(LookAlikeTest, ADocumentsRecordWithLatinLookAlikesIsHeldAndTheOthersWordsAreAskedAbout) {
  const AnsiString reg = MakeMaternity("MBENF08101.dbf", {{"Иванова", 2}});
  auto w = OpenMaternity(reg);
  const AnsiString doc = Program.Path("doc.xml");
  const AnsiString ivanova =
      "<BENEFIT1 LNAME=\""_a + "Иванов"_a + "a\" FNAME=\"" + kName +
      "\" MNAME=\"Петровна\" SDOC=\"45 06\" NDOC=\"123456\" SUM=\"10000\" RNUM=\"1\"/>"_a;
  const AnsiString orlova =
      "<BENEFIT2 LNAME=\""_a + "Орлов"_a + "a\" BSDOC=\"" + "A" + "Б\" SUM=\"200\" RNUM=\"1\"/>"_a;
  app_test::WriteAll(doc,
                     "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<?MBENEFIT FROM=\"x\" TO=\"y\" "
                     "NUM=\"1\"?>\r\n<MATERNITY_BENEFIT>\r\n" +
                         ivanova + "\r\n" + orlova + "\r\n</MATERNITY_BENEFIT>\r\n");
  Boxes.Answer(IDNO);
  Boxes.Answer(IDYES);
  w[0]->AddFromFile(doc);
  ASSERT_EQ(BoxTexts().size(), 3u);
  EXPECT_EQ(BoxTexts()[0].find("Записей, которые уже есть в реестре: 1 (из 2 в файле)."_a), 0u);
  EXPECT_EQ(BoxTexts()[1],
            "Записей со словами, набранными вместе русскими и латинскими буквами: 1 (из 2 в файле).\r\n"_a +
                "Орлов"_a + "a: фамилия получателя «"_a + "Орлов"_a + "a» (латинская «a»); "_a +
                "серия документа-основания «"_a + "A" + "Б» (латинская «A»)\r\n"_a + kFileChoices);
  EXPECT_EQ(BoxTexts()[2], "Добавлено записей: 1\r\nНе добавлено записей, которые уже есть в реестре: 1"_a);
  EXPECT_EQ(StoredSurnames(reg), (std::vector<AnsiString>{"Иванова"_a, "Орлова"_a}));
  EXPECT_EQ(Column(w[1]->dbMain, "BSDOC"), std::vector<AnsiString>{"АБ"_a});
}

// The card asks when it is posted, once its checks pass: «Отмена» goes back to the card with the
// text as typed, «Нет» stores it so, and the next post asks again while the word is there; «Да»
// replaces the look-alikes. A word with Latin letters that look like no Cyrillic ones offers no
// replacement: «ОК» keeps it.
TEST_F(LookAlikeTest, APostedCardWithAMixedWordAsksAndYesReplacesNoKeepsCancelGoesBack) {
  const AnsiString reg = MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1}});
  TFrmT1* w = OpenAllowance(reg);
  const auto storedName = [&] { return Column(w->dbMain, "FNAME").front(); };

  // A check that refuses the record speaks alone.
  w->InsertRecord();
  w->eFNAME->SetText("Гусев"_a + "a");
  EXPECT_THROW(w->PostChanges(), EAbort);
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Не указано имя получателя."_a});
  w->CancelChanges();
  ASSERT_TRUE(w->CardShown());

  // The first name typed with a Latin «M», on the card of the register's record.
  const AnsiString question = "Слова, набранные вместе русскими и латинскими буквами:\r\nимя получателя «"_a +
                              kName + "» (латинская «M»)\r\n"_a + kCardChoices;
  w->dbMain->Edit();
  w->eNAME->SetText(kName);
  Boxes.Clear();
  Boxes.Answer(IDCANCEL);
  EXPECT_THROW(w->PostChanges(), EAbort) << "the way back is silent";
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{question});
  EXPECT_EQ(Boxes.Calls()[0].Flags, kReplaceKeepBack);
  EXPECT_TRUE(w->IsEditing());
  EXPECT_EQ(w->dbMain->FieldByName("FNAME")->AsString(), kName);

  Boxes.Clear();
  Boxes.Answer(IDNO);
  w->PostChanges();
  EXPECT_FALSE(w->IsEditing());
  EXPECT_EQ(storedName(), kName);

  Boxes.Clear();
  Boxes.Answer(IDYES);
  w->dbMain->Edit();
  w->eADR->SetText("г. Тверь, ул. Советская, 2"_a);
  w->PostChanges();
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{question});
  EXPECT_FALSE(w->IsEditing());
  EXPECT_EQ(storedName(), "Мария"_a);
  EXPECT_EQ(w->eNAME->Text(), "Мария"_a) << "the card shows what is stored";

  // Nothing to replace a «v» with: kept by «ОК».
  Boxes.Clear();
  Boxes.Answer(IDOK);
  w->dbMain->Edit();
  w->eMNAME->SetText("Петро"_a + "v" + "на"_a);
  w->PostChanges();
  EXPECT_EQ(BoxTexts(),
            std::vector<AnsiString>{"Слова, набранные вместе русскими и латинскими буквами:\r\nотчество "
                                    "получателя «Петро"_a +
                                    "v" +
                                    "на» (латинская «v»)\r\nНажмите кнопку 'ОК' - чтобы сохранить "
                                    "как набрано,\r\nкнопку 'Отмена' - чтобы вернуться к карточке."_a});
  EXPECT_EQ(Boxes.Calls()[0].Flags, unsigned(MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1));
  EXPECT_FALSE(w->IsEditing());
  EXPECT_EQ(Column(w->dbMain, "MNAME").front(), "Петро"_a + "v" + "на"_a);
}

// A maternity card's sick-leave series is a document's: «AБ» with a Latin «A» is Russian (its
// «Б» is no Latin letter) and «Да» replaces the «A»; a series whose every letter could be Latin
// («АB») is asked about with nothing to replace.
TEST_F(LookAlikeTest, AMaternityCardsSeriesIsReplacedOnlyWhenItCanOnlyBeRussian) {
  const AnsiString reg = MakeMaternity("MBENF08101.dbf", {{"Иванова", 2}});
  auto w = OpenMaternity(reg);
  TCustFrmP* t2 = w[0];
  t2->ToggleCard();
  t2->dbMain->Edit();
  t2->dbMain->FieldByName("BNDOC")->SetAsString("1234567");
  t2->eBSDOC->SetText("A"_a + "Б"_a);
  Boxes.Answer(IDYES);
  t2->PostChanges();
  EXPECT_EQ(BoxTexts(),
            std::vector<AnsiString>{"Слова, набранные вместе русскими и латинскими буквами:\r\nсерия "
                                    "документа-основания «"_a +
                                    "A" + "Б» (латинская «A»)\r\n"_a + kCardChoices});
  EXPECT_FALSE(t2->IsEditing());
  EXPECT_EQ(Column(t2->dbMain, "BSDOC"), std::vector<AnsiString>{"АБ"_a});

  Boxes.Clear();
  Boxes.Answer(IDOK);
  t2->dbMain->Edit();
  t2->eBSDOC->SetText("А"_a + "B");
  t2->PostChanges();
  ASSERT_EQ(Boxes.Calls().size(), 1u);
  EXPECT_EQ(Boxes.Calls()[0].Flags, unsigned(MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1));
  EXPECT_EQ(Column(t2->dbMain, "BSDOC"), std::vector<AnsiString>{"А"_a + "B"});
}

// A pasted record is asked about as a posted card is: «Отмена» leaves it unposted on the card,
// «Да» posts it with the Cyrillic letters. Before, it was stored as copied without a word.
TEST_F(LookAlikeTest, APastedRecordWithAMixedWordAsks) {
  const AnsiString reg =
      MakeAllowance("SOBES08100.dbf",
                    {{"Сидорова", 1}, {"Гусева", 2, [](const TT1Fields& f) { f.LNAME->SetText(kSurname); }}});
  TFrmT1* w = OpenAllowance(reg);
  ASSERT_TRUE(w->dbMain->Locate("LNAME", kSurname, {}));
  w->CopyRecord();
  const AnsiString question =
      "Слова, набранные вместе русскими и латинскими буквами:\r\nфамилия получателя «"_a + kSurname +
      "» (латинская «a»)\r\n"_a + kCardChoices;
  Boxes.Answer(IDCANCEL);
  EXPECT_THROW(w->PasteRecord(), EAbort);
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{question});
  EXPECT_EQ(w->dbMain->State(), dsInsert);
  EXPECT_TRUE(w->CardShown());
  EXPECT_EQ(StoredRows(reg), 2);
  w->CancelChanges();
  w->ToggleCard();

  Boxes.Clear();
  Boxes.Answer(IDYES);
  w->PasteRecord();
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{question});
  EXPECT_FALSE(w->IsEditing());
  EXPECT_EQ(StoredSurnames(reg), (std::vector<AnsiString>{"Сидорова"_a, kSurname, "Гусева"_a}));
}

}  // namespace
