// The three maternity windows over one register file: each shows its own kind, a row posted in
// one shows in another after a refresh, a pack from one drops the deleted rows of all, a copy of
// a row, the import of an XML document and its failure, printing and the logical control.
#include "exchange/UImp.h"
#include "framework/base/tests/ErrorText.h"
#include "registers/window_tests/WindowFixture.h"

using namespace win_test;

namespace {

class MaternityWindowTest : public WindowTest {
 protected:
  AnsiString Fixture() {
    return MakeMaternity("MBENF08100.dbf", {{"Сидорова", 2},
                                            {"Антонова", 3},
                                            {"Петрова", 4, 2},
                                            {"Борисова", 2, 2},
                                            {"Васильева", 4},
                                            {"Галкина", 3, 1, [](const TMatFields& f) { f.SUM->SetAsFloat(0); }}});
  }
};

TEST_F(MaternityWindowTest, EachWindowShowsItsOwnKindOfTheOneFile) {
  auto w = OpenMaternity(Fixture());
  const std::vector<std::vector<AnsiString>> kinds = {
      {"Сидорова"_a, "Борисова"_a}, {"Антонова"_a, "Галкина"_a}, {"Петрова"_a, "Васильева"_a}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i + 2);
    EXPECT_EQ(w[i]->GetFrameType(), i + 2);
    EXPECT_EQ(Column(w[i]->dbMain, "LNAME"), kinds[i]);
    EXPECT_EQ(Column(w[i]->dbMain, "RTYPE"), std::vector<AnsiString>(2, IntToStr(i + 2)));
    EXPECT_EQ(w[i]->SB->Panels()->Items(0)->Text(), "1:2");
  }
  // The footers sum the window's own rows.
  EXPECT_EQ(FooterText(w[0], "SUM"), "20000.00");
  EXPECT_EQ(FooterText(w[0], "DAY"), "280");
  EXPECT_EQ(FooterText(w[1], "SUM"), "10000.00");
  EXPECT_EQ(TCustFrmP::MaternityFrames().size(), 3u);

  // A row posted in window 2 with kind 3 shows in window 3 after its refresh, not in window 4.
  TCustFrmP* t2 = w[0];
  t2->InsertRecord();
  EXPECT_EQ(t2->dbMain->FieldByName("RTYPE")->AsInteger(), 2) << "a new row is of the window's kind";
  reg_test::FillMaternity(t2->RulesP()->Fields(), 3, "Дмитриева");
  t2->dbMain->FieldByName("RTYPE")->SetAsInteger(3);
  t2->PostChanges();
  EXPECT_EQ(w[1]->dbMain->RecordCount(), 2);
  w[1]->RefreshRegister();
  w[2]->RefreshRegister();
  EXPECT_EQ(w[1]->dbMain->RecordCount(), 3);
  EXPECT_EQ(w[2]->dbMain->RecordCount(), 2);
  EXPECT_EQ(Column(w[1]->dbMain, "LNAME").back(), "Дмитриева"_a);
  EXPECT_EQ(FooterText(w[1], "SUM"), "20000.00");
}

TEST_F(MaternityWindowTest, PackFromOneWindowDropsTheDeletedRowsOfAllThree) {
  auto w = OpenMaternity(Fixture());
  Boxes.Answer(IDYES);
  w[0]->DeleteRecord();
  Boxes.Answer(IDYES);
  w[1]->DeleteRecord();
  w[2]->PackTable();
  for (TCustFrmP* f : w) {
    SCOPED_TRACE(f->GetFrameType());
    EXPECT_TRUE(f->IsOpen());
    EXPECT_FALSE(f->dbMain->ControlsDisabled());
  }
  EXPECT_EQ(Column(w[0]->dbMain, "LNAME"), std::vector<AnsiString>{"Борисова"_a});
  EXPECT_EQ(Column(w[1]->dbMain, "LNAME"), std::vector<AnsiString>{"Галкина"_a});
  EXPECT_EQ(w[2]->dbMain->RecordCount(), 2);
  // The file itself holds only the four rows left.
  TComponent owner(nullptr);
  auto* t = new TmDbfTable(&owner);
  t->SetTableName(w[0]->FileName());
  t->SetExclusive(false);
  t->Open();
  EXPECT_EQ(t->RecordCount(), 4);
}

TEST_F(MaternityWindowTest, InsertCopyKeepsAllButTheAmounts) {
  auto w = OpenMaternity(Fixture());
  TCustFrmP* t4 = w[2];
  t4->dbMain->First();  // Петрова, register 2
  t4->dbMain->Edit();
  t4->dbMain->FieldByName("QUANTITY")->SetAsInteger(2);
  t4->dbMain->FieldByName("RSUM")->SetAsFloat(5);
  t4->dbMain->FieldByName("BSDOC")->SetAsString("АБ"_a);
  t4->dbMain->FieldByName("BNDOC")->SetAsString("1234567");
  t4->dbMain->FieldByName("BDDOC")->SetAsString("01.10.2008");
  t4->dbMain->Post();
  t4->InsertCopyOnCard();
  TDataSet* m = t4->dbMain;
  EXPECT_EQ(m->State(), dsInsert);
  EXPECT_EQ(m->FieldByName("LNAME")->AsString(), "Петрова"_a);
  EXPECT_EQ(m->FieldByName("QUANTITY")->AsInteger(), 2);
  EXPECT_EQ(m->FieldByName("DATE")->AsString(), "10.03.2008");
  EXPECT_EQ(m->FieldByName("BSDOC")->AsString(), "АБ"_a);
  EXPECT_EQ(m->FieldByName("BNDOC")->AsString(), "1234567");
  EXPECT_EQ(m->FieldByName("BDDOC")->AsString(), "01.10.2008");
  EXPECT_EQ(m->FieldByName("RNUM")->AsInteger(), 2);
  EXPECT_EQ(m->FieldByName("RTYPE")->AsInteger(), 4);
  EXPECT_EQ(m->FieldByName("SUM")->AsFloat(), 0);
  EXPECT_EQ(m->FieldByName("RSUM")->AsFloat(), 0);
  t4->CancelChanges();
}

TEST_F(MaternityWindowTest, AnImportAddsRowsToEveryWindowWithFreshFootersAndABadDocumentNone) {
  auto w = OpenMaternity(Fixture());
  const AnsiString doc = Program.Path("MBENF08101.xml");
  app_test::WriteAll(doc, Utf8ToAnsi("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
                                     "<?MBENEFIT FROM=\"x\" TO=\"y\" NUM=\"1\"?>\r\n"
                                     "<MATERNITY_BENEFIT>\r\n"
                                     "<BENEFIT1 LNAME=\"Иванова\" SUM=\"100,50\" RNUM=\"1\" DATE=\"2008-10-01\"/>\r\n"
                                     "<BENEFIT2 LNAME=\"Орлова\" SUM=\"200\" RNUM=\"1\"/>\r\n"
                                     "<BENEFIT2 LNAME=\"Павлова\" SUM=\"300\" RNUM=\"2\"/>\r\n"
                                     "</MATERNITY_BENEFIT>\r\n"));
  int recalculated = 0;
  w[1]->grdMain->OnSumListAfterRecalcAll = [&](TObject*) { ++recalculated; };
  w[2]->AddFromFile(doc);  // through any of the three
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Добавлено записей: 3"_a});
  EXPECT_EQ(w[0]->dbMain->RecordCount(), 3);
  EXPECT_EQ(w[1]->dbMain->RecordCount(), 4);
  EXPECT_EQ(w[2]->dbMain->RecordCount(), 2);
  EXPECT_EQ(FooterText(w[0], "SUM"), "20100.50");
  EXPECT_EQ(FooterText(w[1], "SUM"), "10500.00");
  EXPECT_GT(recalculated, 0);
  EXPECT_FALSE(w[2]->Pasting());

  // A document that breaks off adds nothing; the windows stay live and the error comes out.
  const AnsiString bad = Program.Path("MBENF08102.xml");
  app_test::WriteAll(bad, "<?xml version=\"1.0\"?>\r\n<?MBENEFIT?>\r\n<MATERNITY_BENEFIT>\r\n"
                          "<BENEFIT1 LNAME=\"X\" SUM=\"1\"/>\r\n<BENEFIT2 LNAME=");
  Boxes.Clear();
  EXPECT_FALSE(ErrorText([&] { w[0]->AddFromFile(bad); }).empty());
  EXPECT_TRUE(Boxes.Calls().empty()) << "no count box";
  for (TCustFrmP* f : w) {
    EXPECT_FALSE(f->dbMain->ControlsDisabled());
    EXPECT_FALSE(f->IsEditing());
  }
  EXPECT_EQ(w[0]->dbMain->RecordCount(), 3);
  EXPECT_FALSE(w[0]->Pasting());
  // A document without the instruction is refused before anything is read.
  const AnsiString alien = Program.Path("other.xml");
  app_test::WriteAll(alien, "<?xml version=\"1.0\"?>\r\n<ROOT/>\r\n");
  EXPECT_EQ(ErrorText([&] { w[0]->AddFromFile(alien); }), "Не найдена инструкция ?MBENEFIT?."_a);
}

TEST_F(MaternityWindowTest, PrintingShowsTheRegisterOfAllKindsAndGivesTheWindowItsViewBack) {
  auto w = OpenMaternity(Fixture());
  TCustFrmP* t2 = w[0];
  t2->grdMainTitleBtnClick(t2->grdMain, 1, t2->ColumnOfField("FIO"));
  ASSERT_EQ(Column(t2->dbMain, "LNAME"), (std::vector<AnsiString>{"Борисова"_a, "Сидорова"_a}));
  t2->dbMain->SetRecNo(2);
  t2->PrintRegister2();
  ASSERT_EQ(Shown.size(), 1u);
  const TShownReport& print = Shown[0];
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{}) << "the engine raised nothing";
  EXPECT_FALSE(print.Composite);
  EXPECT_EQ(print.Template, ProgramDir() + "template/MBENF.frf");
  EXPECT_EQ(print.Ending(" Мария Петровна"_a),
            (std::vector<AnsiString>{"Борисова Мария Петровна"_a, "Петрова Мария Петровна"_a}));
  EXPECT_TRUE(print.Text("Heading").starts_with("Реестр № 2 "_a)) << print.Text("Heading");
  // Back on the kind's rows, in the order shown, on the same row.
  EXPECT_EQ(Column(t2->dbMain, "LNAME"), (std::vector<AnsiString>{"Борисова"_a, "Сидорова"_a}));
  EXPECT_EQ(t2->dbMain->FieldByName("LNAME")->AsString(), "Сидорова"_a);
  EXPECT_FALSE(t2->dbMain->ControlsDisabled());
  EXPECT_EQ(MatRegNum, 2);
}

TEST_F(MaternityWindowTest, LogicalControlPreviewsTheErrorListUnderTitlesAndResortsTheThreeWindows) {
  auto w = OpenMaternity(Fixture());
  w[2]->dbMain->Last();
  w[1]->RunLogicalControl();
  ASSERT_EQ(Shown.size(), 1u);
  const TShownReport& show = Shown[0];
  EXPECT_EQ(show.Template, ProgramDir() + "template/act.frf");
  EXPECT_EQ(show.TemplatePages, 1) << "the act's page goes, the list stays";
  EXPECT_FALSE(show.Has("АКТ №"_a));
  EXPECT_EQ(show.Texts("ErrText"),
            (std::vector<AnsiString>{"Реестр \"в ранние сроки \""_a, "Не указана сумма выплат."_a}));
  EXPECT_EQ(show.Texts("ErrLine").back(), "2");
  EXPECT_EQ(show.Text("ErrorCount"), "Всего ошибок: 1"_a);
  EXPECT_EQ(w[1]->ErrCount(), 1);
  for (TCustFrmP* f : w) {
    SCOPED_TRACE(f->GetFrameType());
    EXPECT_EQ(f->ColumnOfField("FIO")->Title()->SortMarker(), smUpEh);
    EXPECT_EQ(f->dbMain->RecNo(), 1);
    const auto names = Column(f->dbMain, "FIO");
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(Column(f->dbMain, "RTYPE"), std::vector<AnsiString>(names.size(), IntToStr(f->GetFrameType())));
  }
}

}  // namespace

namespace {

// The act handed over with a maternity register gives the number of records with errors, as the
// allowance register's act does: not the number of kinds that have some, nor of error lines.
TEST_F(MaternityWindowTest, TheActCountsTheRecordsWithErrorsOfEveryKind) {
  const auto noSum = [](const TMatFields& f) { f.SUM->SetAsFloat(0); };
  const auto noSumAndEarly = [](const TMatFields& f) {
    f.SUM->SetAsFloat(0);
    f.DATE->SetAsDateTime(EncodeDate(2007, 12, 31));
  };
  auto w = OpenMaternity(MakeMaternity("MBENF08100.dbf", {{"Сидорова", 2, 1, noSum},
                                                          {"Антонова", 2, 1, noSum},
                                                          {"Борисова", 2},
                                                          {"Галкина", 3, 1, noSumAndEarly},
                                                          {"Петрова", 4, 2, noSum},
                                                          {"Васильева", 4}}));
  w[0]->RunLogicalControl();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(w[0]->ErrCount(), 4) << "four records of three kinds, one of them with two errors";

  Shown.clear();
  w[0]->PrintAct();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].Text("FileErrors"), "количество ошибок логического контроля: 4"_a);
  EXPECT_EQ(Shown[0].TemplatePages, 2) << "the act and its error list";
}

// A document that nests one record inside another is refused whole, naming both (before, one row
// «Вложенная» with 99 came in, «Внешняя» lost); attributes the register has no column for are
// named once in the box that gives the count.
TEST_F(MaternityWindowTest, ANestedDocumentIsRefusedWholeAndAttributesWithoutAColumnAreNamed) {
  auto w = OpenMaternity(Fixture());
  const AnsiString doc = Program.Path("MBENF08103.xml");
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<?MBENEFIT?>\r\n<MATERNITY_BENEFIT>\r\n";
  app_test::WriteAll(doc,
                     Utf8ToAnsi(head + "<BENEFIT1 LNAME=\"Внешняя\" SUM=\"10\"><BENEFIT3 LNAME=\"Вложенная\" "
                                       "SUM=\"99\"/></BENEFIT1>\r\n</MATERNITY_BENEFIT>\r\n"));
  EXPECT_EQ(ErrorText([&] { w[0]->AddFromFile(doc); }),
            "Ошибка в XML-документе: строка 4, элемент <BENEFIT3> вложен в элемент <BENEFIT1> (строка 4): "
            "запись не "
            "может стоять внутри другой записи."_a);
  EXPECT_TRUE(Boxes.Calls().empty());
  EXPECT_EQ(w[0]->dbMain->RecordCount() + w[1]->dbMain->RecordCount() + w[2]->dbMain->RecordCount(), 6);

  app_test::WriteAll(
      doc, Utf8ToAnsi(head + "<PACKET NUM=\"3\">\r\n<BENEFIT1 LNAME=\"Внешняя\" SUM=\"10\" "
                             "PASSPORT=\"4506 123456\"/>\r\n<BENEFIT3 LNAME=\"Вложенная\" SUM=\"99\">"
                             "<CHILD NAME=\"Петр\"/></BENEFIT3>\r\n</PACKET>\r\n</MATERNITY_BENEFIT>\r\n"));
  w[0]->AddFromFile(doc);
  EXPECT_EQ(BoxTexts(),
            std::vector<AnsiString>{"Добавлено записей: 2\r\nНе добавлены значения атрибутов, для которых "
                                    "в реестре нет полей: PASSPORT, NAME"_a});
  EXPECT_EQ(w[0]->dbMain->RecordCount(), 3);
  EXPECT_EQ(w[2]->dbMain->RecordCount(), 3);
}

// A record whose amount is blank or missing is no payment: the document is refused whole, naming
// the record's line (before, the record came in with 0.00 and the count said nothing of it). A
// blank part above the norms is none, and comes in.
TEST_F(MaternityWindowTest, ADocumentWithARecordWithoutAnAmountIsRefusedWhole) {
  auto w = OpenMaternity(MakeMaternity("MBENF08100.dbf", {}));
  const AnsiString doc = Program.Path("MBENF08105.xml");
  const auto write = [&](const char* second) {
    app_test::WriteAll(
        doc, Utf8ToAnsi(std::string("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
                                    "<?MBENEFIT?>\r\n<MATERNITY_BENEFIT>\r\n"
                                    "<BENEFIT2 LNAME=\"Орлова\" SUM=\"200\" RSUM=\"\" RNUM=\"1\"/>\r\n") +
                        second + "\r\n</MATERNITY_BENEFIT>\r\n"));
  };
  write("<BENEFIT3 LNAME=\"Павлова\" SUM=\" \" RNUM=\"1\"/>");
  EXPECT_EQ(
      AnsiToUtf8(ErrorText([&] { w[1]->AddFromFile(doc); })),
      "Ошибка в XML-документе: строка 5, элемент <BENEFIT3>, атрибут SUM=\"\": сумма не указана. Записи из "
      "документа не добавлены.");
  write("<BENEFIT3 LNAME=\"Павлова\" RNUM=\"1\">\r\n<CHILD NAME=\"Петр\"/></BENEFIT3>");
  EXPECT_EQ(
      AnsiToUtf8(ErrorText([&] { w[1]->AddFromFile(doc); })),
      "Ошибка в XML-документе: строка 5, элемент <BENEFIT3>: сумма не указана (нет атрибута SUM). Записи из "
      "документа не добавлены.");
  EXPECT_TRUE(Boxes.Calls().empty());
  for (TCustFrmP* f : w) EXPECT_EQ(f->dbMain->RecordCount(), 0);
  EXPECT_FALSE(w[1]->Pasting());

  write("<BENEFIT3 LNAME=\"Павлова\" SUM=\"300\" RNUM=\"1\"/>");
  w[1]->AddFromFile(doc);
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Добавлено записей: 2"_a});
  EXPECT_EQ(Column(w[1]->dbMain, "SUM"), std::vector<AnsiString>{"200"});
  EXPECT_EQ(Column(w[2]->dbMain, "SUM"), std::vector<AnsiString>{"300"});
}

// A passport series a document writes with a blank («28 04») is stored as the card stores a typed
// one («2804»), so the logical control and the act judge it alike (before, it was stored with its
// blank and every such record failed «Не верно указана серия паспорта РФ.»).
TEST_F(MaternityWindowTest, ASeriesFromADocumentIsStoredAsATypedOneAndPassesTheControl) {
  auto w = OpenMaternity(MakeMaternity("MBENF08100.dbf", {}));
  const AnsiString doc = Program.Path("MBENF08104.xml");
  std::string records;
  for (const char* last : {"Орлова", "Павлова"})
    records += std::string("<BENEFIT2 LNAME=\"") + last +
               "\" FNAME=\"Мария\" MNAME=\"Петровна\" ADDRESS=\"г. Тверь\" TDOC=\"14\" SDOC=\"28 04\" "
               "NDOC=\"123456\" "
               "BNDOC=\"123456789012\" DATE=\"2008-03-10\" SUM=\"10000\" RNUM=\"1\" RCOEF=\"1\"/>\r\n";
  app_test::WriteAll(doc, Utf8ToAnsi("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<?MBENEFIT?>\r\n"
                                     "<MATERNITY_BENEFIT>\r\n" +
                                     records + "</MATERNITY_BENEFIT>\r\n"));
  w[1]->AddFromFile(doc);
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Добавлено записей: 2"_a});
  EXPECT_EQ(Column(w[1]->dbMain, "SDOC"), (std::vector<AnsiString>{"2804", "2804"}));
  // Typed on the card the same way.
  w[1]->dbMain->First();
  w[1]->dbMain->Edit();
  w[1]->dbMain->FieldByName("SDOC")->SetText("28 04");
  EXPECT_EQ(w[1]->dbMain->FieldByName("SDOC")->AsString(), "2804");
  w[1]->CancelChanges();
  w[1]->RunLogicalControl();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(w[1]->ErrCount(), 0) << AnsiToUtf8(
      Shown[0].Texts("ErrText").empty() ? AnsiString() : Shown[0].Texts("ErrText").back());
}

}  // namespace
