// A card saved after another user (a colleague's workstation, another copy of the program)
// changed and saved the same record: the window asks what to keep, naming the fields as the card
// shows them, and nothing is written until the operator answers; each answer, from each place an
// edit is posted (Ctrl+S, the card closed with its question, the program closed), does what it
// says.
#include "framework/base/tests/ErrorText.h"
#include "registers/uCfgDlg.h"
#include "registers/uEditConflict.h"
#include "registers/window_tests/WindowFixture.h"

using namespace win_test;

namespace {

std::string Bytes(const AnsiString& path) {
  AnsiString data;
  EXPECT_TRUE(ReadFileContents(path, data)) << path;
  return data;
}

class EditConflictTest : public WindowTest {
 protected:
  // The allowance window on a register of two recipients, the first one's card shown and its
  // first name being changed to «Иннокентий» (not saved).
  TFrmT1* CardWithATypedChange() {
    Path = MakeAllowance("SOBES08030.dbf", {{"Абрамова", 1}, {"Борисова", 1}});
    TFrmT1* w = OpenAllowance(Path);
    w->dbMain->First();
    w->ToggleCard();
    uitest::Process();
    w->dbMain->Edit();
    w->dbMain->FieldByName("FNAME")->SetAsString("Иннокентий"_a);
    return w;
  }
  // A colleague's copy of the program saves `change` to the first recipient.
  void ColleagueSaves(const std::function<void(TDataSet*)>& change) {
    TComponent owner(nullptr);
    auto* t = new TmDbfTable(&owner);
    t->SetTableName(Path);
    t->SetExclusive(false);
    t->Open();
    t->First();
    t->Edit();
    change(t);
    t->Post();
  }
  // "FNAME MNAME" of the first recipient as the file holds it.
  std::string Stored(const char* fields = "FNAME;MNAME") {
    TComponent owner(nullptr);
    auto* t = new TmDbfTable(&owner);
    t->SetTableName(Path);
    t->SetExclusive(false);
    t->Open();
    t->First();
    std::vector<TField*> list;
    t->GetFieldList(list, fields);
    std::string out;
    for (TField* f : list) out += (out.empty() ? "" : " ") + AnsiToUtf8(f->AsString());
    return out;
  }
  // The texts of the conflict questions asked.
  std::vector<std::string> Questions() const {
    std::vector<std::string> out;
    for (const auto& c : Boxes.Calls())
      if (c.Text.find("изменил и записал другой пользователь"_a) != AnsiString::npos)
        out.push_back(AnsiToUtf8(c.Text));
    return out;
  }

  AnsiString Path;
};

const std::string kAsked =
    "Запись «Абрамова Иннокентий Петровна» изменил и записал другой пользователь после того, как вы начали "
    "её "
    "правку.\r\n"
    "Отчество (Получатель пособия): было «Петровна», другой пользователь записал «Сергеевна», в карточке "
    "«Петровна».\r\n\r\n"
    "Оставить значения, записанные другим пользователем?\r\n"
    "Да - оставить их: ваши изменения этой записи не записываются.\r\n"
    "Нет - записать ваши изменения поверх: поля, которые вы не меняли, сохранят значения другого "
    "пользователя.\r\n"
    "Отмена - вернуться к карточке, ничего не записывая.";

}  // namespace

TEST_F(EditConflictTest, TheSaveAsksWhatAColleagueChangedAndKeepingTheirsWritesNothing) {
  TFrmT1* w = CardWithATypedChange();
  ColleagueSaves([](TDataSet* t) { t->FieldByName("MNAME")->SetAsString("Сергеевна"_a); });
  const std::string theirs = Bytes(Path);
  Boxes.OnShow = [&](const TScriptedMessageBoxes::TCall&) {
    EXPECT_EQ(Bytes(Path), theirs) << "written before the operator answered";
    return 0;
  };
  Boxes.Answer(IDYES);
  w->PostChanges();  // Ctrl+S
  ASSERT_EQ(Questions(), std::vector<std::string>{kAsked});
  EXPECT_EQ(Boxes.Calls()[0].Flags, unsigned(MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3));
  EXPECT_FALSE(w->IsEditing());
  EXPECT_EQ(Bytes(Path), theirs) << "keeping the colleague's values wrote";
  EXPECT_EQ(AnsiToUtf8(w->eNAME->Text()), "Мария") << "the card shows the file's values";
  EXPECT_EQ(AnsiToUtf8(w->eMNAME->Text()), "Сергеевна");
  EXPECT_TRUE(w->CardShown());
}

TEST_F(EditConflictTest, WritingMineOverKeepsTheColleaguesChangeOfAnotherField) {
  TFrmT1* w = CardWithATypedChange();
  ColleagueSaves([](TDataSet* t) { t->FieldByName("MNAME")->SetAsString("Сергеевна"_a); });
  Boxes.Answer(IDNO);
  w->PostChanges();
  EXPECT_EQ(Questions().size(), 1u);
  EXPECT_FALSE(w->IsEditing());
  EXPECT_EQ(Stored(), "Иннокентий Сергеевна");
  EXPECT_EQ(AnsiToUtf8(w->eMNAME->Text()), "Сергеевна");
}

// A typed word that mixes Latin and Cyrillic letters is asked about once per save: the merged
// record checked again after «Нет» to the conflict question (built from the edit as typed) gets
// the answer given, «Да» (the Cyrillic letters) or «Нет» (as typed), without the question again.
TEST_F(EditConflictTest, AMixedWordIsAskedAboutOnceAndItsAnswerHoldsForTheMergedRecord) {
  const std::string typed = "Иннок" + std::string("e") + "нтий";  // a Latin "e"
  for (const int answer : {IDYES, IDNO}) {
    Boxes.Clear();
    TFrmT1* w = CardWithATypedChange();
    w->dbMain->FieldByName("FNAME")->SetAsString(Utf8ToAnsi(typed));
    ColleagueSaves([](TDataSet* t) { t->FieldByName("MNAME")->SetAsString("Сергеевна"_a); });
    Boxes.Answer(answer);  // the mixed word
    Boxes.Answer(IDNO);    // mine over theirs
    w->PostChanges();
    int mixed = 0;
    for (const auto& c : Boxes.Calls()) mixed += c.Text.find("русскими и латинскими буквами"_a) != AnsiString::npos;
    EXPECT_EQ(mixed, 1) << "answer " << answer;
    EXPECT_EQ(Questions().size(), 1u);
    EXPECT_FALSE(w->IsEditing());
    EXPECT_EQ(Stored(), (answer == IDYES ? std::string("Иннокентий") : typed) + " Сергеевна") << "answer " << answer;
    w->Close();
    uitest::Process();
  }
}

TEST_F(EditConflictTest, BackToTheCardWritesNothingAndTheNextSaveAsksAgain) {
  TFrmT1* w = CardWithATypedChange();
  ColleagueSaves([](TDataSet* t) { t->FieldByName("MNAME")->SetAsString("Сергеевна"_a); });
  const std::string theirs = Bytes(Path);
  Boxes.Answer(IDCANCEL);
  EXPECT_THROW(w->PostChanges(), EAbort) << "going back is said by nothing more";
  EXPECT_TRUE(w->IsEditing());
  EXPECT_TRUE(w->CardShown());
  EXPECT_EQ(AnsiToUtf8(w->eNAME->Text()), "Иннокентий") << "the typed change is kept";
  EXPECT_EQ(Bytes(Path), theirs);
  // Enter takes the same way back.
  EXPECT_THROW(w->PostChanges(), EAbort);
  EXPECT_EQ(Questions().size(), 2u);
  EXPECT_TRUE(w->IsEditing());
  EXPECT_EQ(Bytes(Path), theirs);
  Boxes.Answer(IDNO);
  w->PostChanges();
  EXPECT_EQ(Questions().size(), 3u);
  EXPECT_EQ(Stored(), "Иннокентий Сергеевна");
}

TEST_F(EditConflictTest, EveryWayAnEditIsPostedAsks) {
  // The card closed: «Записать изменения?» Yes, then the question; keeping the colleague's values
  // ends the edit and the list shows.
  TFrmT1* w = CardWithATypedChange();
  ColleagueSaves([](TDataSet* t) { t->FieldByName("MNAME")->SetAsString("Сергеевна"_a); });
  Boxes.Answer(IDYES);
  Boxes.Answer(IDYES);
  w->ToggleCard();
  EXPECT_EQ(Questions().size(), 1u);
  EXPECT_TRUE(w->GridShown());
  EXPECT_EQ(Stored(), "Мария Сергеевна");

  // The program closed with a card in edit: back to the card stops the closing, nothing written.
  w->ToggleCard();
  w->dbMain->Edit();
  w->dbMain->FieldByName("FNAME")->SetAsString("Иннокентий"_a);
  ColleagueSaves([](TDataSet* t) { t->FieldByName("MNAME")->SetAsString("Олеговна"_a); });
  Boxes.Answer(IDYES);     // «Записать изменения?»
  Boxes.Answer(IDCANCEL);  // back to the card
  EXPECT_FALSE(w->CloseQuery());
  EXPECT_EQ(Questions().size(), 2u);
  EXPECT_TRUE(w->IsEditing());
  EXPECT_EQ(Stored(), "Мария Олеговна");
  // Written over the colleague's, the closing goes on.
  Boxes.Answer(IDYES);
  Boxes.Answer(IDNO);
  EXPECT_TRUE(w->CloseQuery());
  EXPECT_EQ(Stored(), "Иннокентий Олеговна");

  // A print while the card is in edit posts it first: asked as well.
  w->dbMain->Edit();
  w->dbMain->FieldByName("FNAME")->SetAsString("Мария"_a);
  ColleagueSaves([](TDataSet* t) { t->FieldByName("ADDRESS")->SetAsString("г. Тверь, ул. Новая, 2"_a); });
  Boxes.Answer(IDNO);
  w->PrintRegister1();
  EXPECT_EQ(Questions().size(), 4u);
  EXPECT_EQ(Shown.size(), 1u) << "the print goes on once the operator has answered";
  EXPECT_EQ(Stored("FNAME;ADDRESS"), "Мария г. Тверь, ул. Новая, 2");
}

TEST_F(EditConflictTest, WritingMineOverThemChecksTheRecordTheyMakeTogether) {
  // Each change alone is a valid row; together the child is born after the payments begin.
  TFrmT1* w = CardWithATypedChange();
  w->dbMain->FieldByName("BDATE")->SetText("20.12.2007");
  ColleagueSaves([](TDataSet* t) { t->FieldByName("DBEG")->SetAsDateTime(D(2007, 12, 16)); });
  const std::string theirs = Bytes(Path);
  Boxes.Answer(IDNO);
  EXPECT_THROW(w->PostChanges(), EAbort);
  EXPECT_EQ(BoxTexts().back(), "Ребенок рожден позже даты начала выплат."_a);
  EXPECT_EQ(Bytes(Path), theirs) << "a record no check passed was written";
  EXPECT_TRUE(w->IsEditing());
  EXPECT_EQ(w->dbMain->FieldByName("DBEG")->AsString(), "16.12.2007") << "the card shows the merged record";
  // Put right on the card, it is saved without another question.
  w->dbMain->FieldByName("BDATE")->SetText("10.12.2007");
  Boxes.Clear();
  w->PostChanges();
  EXPECT_TRUE(Questions().empty());
  EXPECT_FALSE(w->IsEditing());
  EXPECT_EQ(Stored("FNAME;BDATE;DBEG"), "Иннокентий 10.12.2007 16.12.2007");
}

TEST_F(EditConflictTest, FieldsAreNamedAsTheCardShowsThemWithTheTextsOfItsLists) {
  TFrmT1* w = CardWithATypedChange();
  const AnsiString passport = w->dbMain->FieldByName("LTDOC")->AsString();
  ColleagueSaves([](TDataSet* t) {
    t->FieldByName("RNUM")->SetAsInteger(2);
    t->FieldByName("TDOC")->SetAsInteger(11);
    t->FieldByName("CHFNAME")->SetAsString("Павел"_a);
  });
  TField* ltdoc = w->dbMain->FieldByName("LTDOC");
  const AnsiString other = VarToStr(ltdoc->LookupDataSet()->Lookup("ID", Variant(11), "NAME"));
  ASSERT_EQ(other, "Вид на жительство"_a);
  Boxes.Answer(IDCANCEL);
  EXPECT_THROW(w->PostChanges(), EAbort);
  const std::vector<std::string> asked = Questions();
  ASSERT_EQ(asked.size(), 1u);
  for (
      const std::string& line : std::vector<std::string>{
          "Номер реестра: было «Реестр №1», другой пользователь записал «Реестр №2», в карточке «Реестр №1».",
          "Название: было «" + AnsiToUtf8(passport) + "», другой пользователь записал «" + AnsiToUtf8(other) +
              "», в карточке «" + AnsiToUtf8(passport) + "».",
          std::string("Имя (Ребенок): было «Петр», другой пользователь записал «Павел», в карточке «Петр».")})
    EXPECT_NE(asked[0].find(line), std::string::npos) << "no line \"" << line << "\" in\n" << asked[0];
  w->dbMain->Cancel();
}

TEST_F(EditConflictTest, AnIndexationRowEditedInTheSettingsIsAskedAboutToo) {
  // The indexation table is shared by the office as the registers are.
  TDlgCfg dlg(nullptr);
  TDataSet* ind = Dm->mInd;
  ind->First();
  const AnsiString date = Dm->mIndDATEN->AsString();
  ind->Edit();
  Dm->mIndSUMMA->SetAsFloat(1234.5);
  {
    TComponent owner(nullptr);
    auto* t = new TmDbfTable(&owner);
    t->SetTableName(Dm->mInd->TableName());
    t->SetExclusive(false);
    t->Open();
    ASSERT_TRUE(t->Locate("DATEN", Dm->mIndDATEN->OldValue(), {}));
    t->Edit();
    t->FieldByName("PROCI")->SetAsFloat(7.5);
    t->Post();
  }
  Boxes.Answer(IDNO);
  ind->Post();
  ASSERT_EQ(Boxes.Calls().size(), 1u);
  const std::string asked = AnsiToUtf8(Boxes.Calls()[0].Text);
  EXPECT_NE(asked.find("Запись «" + AnsiToUtf8(date) + "»"), std::string::npos) << asked;
  EXPECT_NE(asked.find("% инд.: было"), std::string::npos) << asked;
  EXPECT_NE(asked.find("в вашей правке"), std::string::npos) << asked;
  EXPECT_NE(asked.find("Отмена - вернуться к правке"), std::string::npos) << asked;
  EXPECT_DOUBLE_EQ(Dm->mIndSUMMA->AsFloat(), 1234.5);
  EXPECT_DOUBLE_EQ(Dm->mIndPROCI->AsFloat(), 7.5);
}

// The card's «Сумма» left empty is computed on saving, for the card's period. A colleague saved a
// new end of the period meanwhile, and «Нет» writes the card's new start over it: the amount is
// computed again for the period the record then has, not carried as a change the operator made
// (before, the amount for the card's period was written, after a «Сохранить изменения?» whose
// Enter stored it); the question says so. Going back to the card first shows the amount as the
// operator left it.
TEST_F(EditConflictTest, AnAmountTheSaveComputedIsComputedAgainForTheMergedPeriod) {
  Path = MakeAllowance("SOBES08030.dbf",
                       {{"Абрамова", 1, [](const TT1Fields& f) { f.SUM->Clear(); }}, {"Борисова", 1}});
  TFrmT1* w = OpenAllowance(Path);
  w->dbMain->First();
  w->ToggleCard();
  uitest::Process();
  w->dbMain->Edit();
  w->dbMain->FieldByName("DBEG")->SetText("01.02.2008");
  ColleagueSaves([](TDataSet* t) { t->FieldByName("DEND")->SetAsDateTime(D(2008, 3, 31)); });
  const Currency coefficient = w->dbMain->FieldByName("RCOEF")->AsCurrency();
  const Currency card = w->RulesT1()->CalcPeriodAmount(D(2008, 2, 1), D(2008, 2, 29), coefficient, 1, true);
  const Currency merged = w->RulesT1()->CalcPeriodAmount(D(2008, 2, 1), D(2008, 3, 31), coefficient, 1, true);
  ASSERT_NE(card, merged);

  Boxes.Answer(IDCANCEL);
  EXPECT_THROW(w->PostChanges(), EAbort);
  EXPECT_TRUE(w->IsEditing());
  EXPECT_EQ(w->dbMain->FieldByName("SUM")->AsCurrency(), Currency())
      << "back on the card, the amount was filled in";
  EXPECT_EQ(w->dbMain->FieldByName("DBEG")->AsString(), "01.02.2008");

  Boxes.Answer(IDNO);
  w->PostChanges();
  ASSERT_EQ(Questions().size(), 2u);
  EXPECT_NE(Questions()[1].find(
                "Нет - записать ваши изменения поверх: поля, которые вы не меняли, сохранят "
                "значения другого пользователя. Сумма, не указанная в карточке, будет рассчитана "
                "заново по периоду записываемой записи, если другой пользователь не указал свою.\r\n"),
            std::string::npos)
      << Questions()[1];
  EXPECT_EQ(Boxes.Calls().size(), 2u)
      << "asked about more than the colleague's change: " << AnsiToUtf8(Boxes.Calls().back().Text);
  EXPECT_FALSE(w->IsEditing());
  EXPECT_EQ(Stored("FNAME;DBEG;DEND"), "Мария 01.02.2008 31.03.2008");
  EXPECT_EQ(Stored("SUM"), AnsiToUtf8(FloatToStr(merged.ToDouble()))) << "the amount of another period";
}

// The card empties an amount the record had, and a colleague saves an amount of their own
// meanwhile: the emptying is the operator's change, so «Нет» computes the amount whatever the
// colleague gave, and the question says so without "if the other user gave none".
TEST_F(EditConflictTest, AnAmountTheCardEmptiedIsComputedOverTheColleaguesAndTheQuestionSaysSo) {
  Path = MakeAllowance("SOBES08030.dbf", {{"Абрамова", 1}, {"Борисова", 1}});
  TFrmT1* w = OpenAllowance(Path);
  w->dbMain->First();
  ASSERT_NE(w->dbMain->FieldByName("SUM")->AsCurrency(), Currency());
  w->ToggleCard();
  uitest::Process();
  w->dbMain->Edit();
  w->dbMain->FieldByName("SUM")->Clear();
  ColleagueSaves([](TDataSet* t) { t->FieldByName("SUM")->SetAsFloat(1234.5); });
  Boxes.Answer(IDNO);
  w->PostChanges();
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_NE(Questions()[0].find("Сумма, не указанная в карточке, будет рассчитана заново по периоду записываемой "
                                "записи.\r\n"),
            std::string::npos)
      << Questions()[0];
  EXPECT_FALSE(w->IsEditing());
  EXPECT_NE(Stored("SUM"), "1234.5") << "the colleague's amount was kept, as the question did not say";
  EXPECT_NE(Stored("SUM"), "0");
}

// The colleague's copy saves through its checks too: its empty «Сумма» is filled in for its
// record's period. «Нет» then computes the amount again for the merged record's period, not the
// colleague's (before, their amount went on, after a «Сохранить изменения?» whose Enter stored
// it). An amount the colleague typed otherwise is theirs: kept, and the checks ask about it.
TEST_F(EditConflictTest, AnAmountTheColleaguesSaveComputedIsComputedAgainForTheMergedPeriod) {
  Path = MakeAllowance("SOBES08030.dbf", {{"Абрамова", 1, [](const TT1Fields& f) { f.SUM->Clear(); }},
                                          {"Борисова", 1, [](const TT1Fields& f) { f.SUM->Clear(); }}});
  TFrmT1* w = OpenAllowance(Path);
  const auto colleagueSaves = [&](const char* last, const std::function<void(const TT1Fields&)>& change) {
    TComponent owner(nullptr);
    auto* t = new TmDbfTable(&owner);
    TRegRulesT1 rules(&owner, t, *Dm);
    rules.BindTableEvents();
    rules.SetFileName(Path);
    t->SetTableName(Path);
    t->Open();
    ASSERT_TRUE(t->Locate("LNAME", Variant(Utf8ToAnsi(last)), {}));
    t->Edit();
    change(rules.Fields());
    t->Post();
  };
  const Currency coefficient = w->dbMain->FieldByName("RCOEF")->AsCurrency();
  const auto amount = [&](TDateTime from, TDateTime to) {
    return FloatToStr(w->RulesT1()->CalcPeriodAmount(from, to, coefficient, 1, true).ToDouble());
  };
  w->dbMain->First();
  w->ToggleCard();
  uitest::Process();
  w->dbMain->Edit();
  w->dbMain->FieldByName("DBEG")->SetText("01.02.2008");
  colleagueSaves("Абрамова", [](const TT1Fields& f) { f.MNAME->SetAsString("Сергеевна"_a); });
  ASSERT_EQ(Stored("MNAME;SUM"), "Сергеевна " + AnsiToUtf8(amount(D(2008, 1, 1), D(2008, 2, 29))));
  ASSERT_NE(amount(D(2008, 1, 1), D(2008, 2, 29)), amount(D(2008, 2, 1), D(2008, 2, 29)));
  Boxes.Answer(IDNO);
  w->PostChanges();
  EXPECT_EQ(Boxes.Calls().size(), 1u)
      << "asked about more than the colleague's change: " << AnsiToUtf8(Boxes.Calls().back().Text);
  EXPECT_FALSE(w->IsEditing());
  EXPECT_EQ(Stored("MNAME;DBEG;DEND;SUM"),
            "Сергеевна 01.02.2008 29.02.2008 " + AnsiToUtf8(amount(D(2008, 2, 1), D(2008, 2, 29))));

  // The second recipient: the colleague types an amount of their own, not the computed one.
  w->dbMain->Next();
  w->dbMain->Edit();
  w->dbMain->FieldByName("DBEG")->SetText("01.02.2008");
  Boxes.Clear();
  Boxes.Answer(IDYES);  // the colleague's «Сохранить изменения?» for an amount not the computed one
  colleagueSaves("Борисова", [](const TT1Fields& f) { f.SUM->SetAsFloat(1000); });
  Boxes.Answer(IDNO);
  Boxes.Answer(IDNO);  // «Сохранить изменения?» for the colleague's amount over the merged period
  EXPECT_THROW(w->PostChanges(), EAbort);
  ASSERT_EQ(Boxes.Calls().size(), 3u);
  EXPECT_EQ(Boxes.Calls()[2].Text.find(
                "Cумма выплат 1000.00 за период [01.02.2008-29.02.2008] не равна расчетной"_a),
            0u)
      << AnsiToUtf8(Boxes.Calls()[2].Text);
  EXPECT_TRUE(w->IsEditing());
  EXPECT_EQ(w->dbMain->FieldByName("SUM")->AsFloat(), 1000) << "the colleague's amount was replaced";
  w->dbMain->Cancel();
}
