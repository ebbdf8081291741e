// The allowance register window over register files: what the list and the status show, the
// title sort with one marker, find and go to record, the card's post and its question, copying a
// record, adding the rows of another file, and printing in the order shown.
#include "framework/base/tests/ErrorText.h"
#include "framework/ui/UiInput.h"
#include "grid/DBGridEhFindDlgs.h"
#include "framework/ui/WinConsts.h"
#include "registers/window_tests/WindowFixture.h"

using namespace win_test;

namespace {

class AllowanceWindowTest : public WindowTest {
 protected:
  // Five rows, out of alphabetical order, of both register numbers.
  AnsiString Fixture() {
    return MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1},
                                            {"Антонова", 2},
                                            {"Петрова", 1},
                                            {"Борисова", 1, [](const TT1Fields& f) { f.SUM->SetAsFloat(3000); }},
                                            {"Васильева", 2}});
  }
  static std::vector<AnsiString> Names(std::initializer_list<const char*> last) {
    std::vector<AnsiString> out;
    for (const char* l : last) out.push_back(Utf8ToAnsi(l));
    return out;
  }
};

TEST_F(AllowanceWindowTest, OpensWithTheRecordNumberAndThePeriodInTheStatusBar) {
  TFrmT1* w = OpenAllowance(Fixture());
  EXPECT_EQ(w->SB->Panels()->Items(0)->Text(), "1:5");
  EXPECT_EQ(w->SB->Panels()->Items(1)->Text(), "SOBES08100.dbf: Октябрь, 2008"_a);
  EXPECT_EQ(w->RegMonth(), 10);
  EXPECT_EQ(w->RegYear(), 2008);
  w->dbMain->Last();
  EXPECT_EQ(w->SB->Panels()->Items(0)->Text(), "5:5");
  // The list shows the rows through the table's fields; the footer sums the amounts.
  EXPECT_EQ(CellText(w, 0, "FIO"), "Сидорова Мария Петровна"_a);
  EXPECT_EQ(CellText(w, 4, "FIO"), "Васильева Мария Петровна"_a);
  EXPECT_EQ(FooterText(w, "SUM"), "16020.00");
  EXPECT_TRUE(w->GridShown());
  EXPECT_FALSE(w->Prec->Visible());
  w->SBDblClick(w->SB);
  EXPECT_TRUE(w->Prec->Visible());
}

// A pack refused (another program holds the register) or failed (the disk) leaves the window
// open on the register as it was; the next pack drops the deleted row.
TEST_F(AllowanceWindowTest, ARefusedOrFailedPackReopensTheRegister) {
  TFrmT1* w = OpenAllowance(Fixture());
  Boxes.Answer(IDYES);
  w->dbMain->First();
  w->DeleteRecord();
  ASSERT_EQ(w->dbMain->RecordCount(), 4);
  {
    TComponent owner(nullptr);
    auto* other = new TmDbfTable(&owner);
    other->SetTableName(w->FileName());
    other->SetExclusive(false);
    other->Open();
    EXPECT_THROW(w->PackTable(), EDBFError);
    EXPECT_TRUE(w->IsOpen());
    EXPECT_EQ(w->dbMain->RecordCount(), 4);
  }
  {
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    faulty.FailOn(foWrite, ".dbf.~");  // the pack's new file
    EXPECT_ANY_THROW(w->PackTable());
    EXPECT_TRUE(w->IsOpen());
    EXPECT_FALSE(w->dbMain->ControlsDisabled());
    EXPECT_EQ(w->dbMain->RecordCount(), 4);
  }
  w->PackTable();
  EXPECT_TRUE(w->IsOpen());
  EXPECT_EQ(w->dbMain->RecordCount(), 4);
  TComponent owner(nullptr);
  auto* t = new TmDbfTable(&owner);
  t->SetTableName(w->FileName());
  t->SetExclusive(false);
  t->Open();
  EXPECT_EQ(t->RecordCount(), 4);
}

// A register of an earlier version that cannot be converted: the window's message says so and
// gives the cause, and the register is as it was; a refused file is no damaged register. A
// register another copy holds alone (packing or converting it) is waited for, then said to be
// busy; one another copy has open while it needs converting is said to be held, not damaged.
TEST_F(AllowanceWindowTest, AFailedConversionOrABusyRegisterIsSaidAsItIs) {
  const AnsiString path = Fixture();
  AnsiString bytes;
  ASSERT_TRUE(ReadFileContents(path, bytes));
  bytes[14] = 2;  // written by an earlier version
  ASSERT_TRUE(ReplaceFileContents(path, bytes));
  auto* w = new TFrmT1(Owner.get());
  Frame(w);
  {
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    faulty.FailOn(foRename);
    const AnsiString message = ErrorText([&] { w->OpenRegister(path); });
    EXPECT_EQ(message, "Таблица "_a + path +
                           " не преобразована из версии 2 в версию 3 и оставлена как была: "_a +
                           "Недостаточно прав на файл \""_a + path + "\"")
        << AnsiToUtf8(message);
  }
  AnsiString after;
  ASSERT_TRUE(ReadFileContents(path, after));
  EXPECT_EQ(after, bytes);
  EXPECT_FALSE(FileExists(path + "_old"));

  dbf::TDbfFile holder;
  holder.Open(path, true, true);
  const AnsiString message = ErrorText([&] { w->OpenRegister(path); });
  EXPECT_NE(message.find("занята"_a), AnsiString::npos) << AnsiToUtf8(message);
  holder.Close();
  // Another copy of the program shows the register (an open shared with everyone).
  holder.Open(path, true, false);
  EXPECT_EQ(ErrorText([&] { w->OpenRegister(path); }),
            "Таблицу "_a + path +
                " нужно преобразовать из версии 2 в версию 3, но она открыта в другом окне или другой "
                "программой. Закройте её там и откройте снова."_a);
  holder.Close();
  EXPECT_FALSE(FileExists(path + "_old"));
  w->OpenRegister(path);
  EXPECT_EQ(w->dbMain->RecordCount(), 5);
  EXPECT_EQ(w->dbMain->FileVers(), 3);
  EXPECT_TRUE(FileExists(path + "_old"));
}

TEST_F(AllowanceWindowTest, TitleClicksCycleTheOneMarkerAndPrintKeepsTheOrderShown) {
  TFrmT1* w = OpenAllowance(Fixture());
  TColumnEh* rnum = w->ColumnOfField("RNUM");
  TColumnEh* fio = w->ColumnOfField("FIO");
  TColumnEh* ltdoc = w->ColumnOfField("LTDOC");
  const auto natural = Column(w->dbMain, "LNAME");

  w->grdMainTitleBtnClick(w->grdMain, 0, rnum);
  w->grdMainTitleBtnClick(w->grdMain, 1, fio);
  // One marker: the RNUM column lost its marker when FIO was clicked.
  EXPECT_EQ(rnum->Title()->SortMarker(), smNoneEh);
  EXPECT_EQ(fio->Title()->SortMarker(), smUpEh);
  EXPECT_EQ(Column(w->dbMain, "LNAME"), Names({"Антонова", "Борисова", "Васильева", "Петрова", "Сидорова"}));

  // The print of register 1 walks its rows in the order shown, then the view comes back.
  w->dbMain->SetRecNo(4);
  w->PrintRegister1();
  ASSERT_EQ(Shown.size(), 1u);
  const TShownReport& print = Shown[0];
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{}) << "the engine raised nothing";
  EXPECT_TRUE(print.Composite);
  EXPECT_EQ(print.Template, ProgramDir() + "template/dorvik.frf");
  EXPECT_EQ(print.Ending(" Мария Петровна"_a),
            Names({"Борисова Мария Петровна", "Петрова Мария Петровна", "Сидорова Мария Петровна"}));
  EXPECT_TRUE(print.Text("Heading").starts_with("Реестр № 1 "_a)) << print.Text("Heading");
  EXPECT_TRUE(print.Text("Heading").ends_with("за Октябрь 2008 г."_a)) << print.Text("Heading");
  EXPECT_EQ(print.Text("Sender"), "Соцзащита <Тверь>"_a);
  EXPECT_EQ(print.Text("Count"), "Количество получателей: 3"_a);
  EXPECT_EQ(RemoveSpaces(print.Text("TotalSum")), "9510,00") << "the sum of the three rows printed";
  EXPECT_EQ(w->dbMain->RecordCount(), 5);
  EXPECT_EQ(w->dbMain->RecNo(), 4);
  EXPECT_EQ(w->dbMain->FieldByName("LNAME")->AsString(), "Петрова"_a);
  EXPECT_FALSE(w->dbMain->ControlsDisabled());

  // Down, then none: the natural order again.
  w->grdMainTitleBtnClick(w->grdMain, 1, fio);
  EXPECT_EQ(fio->Title()->SortMarker(), smDownEh);
  EXPECT_EQ(Column(w->dbMain, "LNAME").front(), "Сидорова"_a);
  w->grdMainTitleBtnClick(w->grdMain, 1, fio);
  EXPECT_EQ(fio->Title()->SortMarker(), smNoneEh);
  EXPECT_EQ(Column(w->dbMain, "LNAME"), natural);

  // A lookup column sorts by its key field, and so does the re-sort of a print.
  w->dbMain->SetRecNo(2);
  w->dbMain->Edit();
  w->dbMain->FieldByName("TDOC")->SetAsInteger(3);
  w->dbMain->Post();
  w->grdMainTitleBtnClick(w->grdMain, 3, ltdoc);
  EXPECT_EQ(Column(w->dbMain, "TDOC").front(), "3");
  w->ReapplySort();
  EXPECT_EQ(Column(w->dbMain, "TDOC").front(), "3");
}

TEST_F(AllowanceWindowTest, FindsARecipientAndGoesToARecordByNumber) {
  TFrmT1* w = OpenAllowance(Fixture());
  w->EFIO->SetText("  пЕТРОВА м"_a);
  w->EFIOEditButtons0Click(w->EFIO);
  EXPECT_EQ(w->dbMain->FieldByName("LNAME")->AsString(), "Петрова"_a);
  EXPECT_EQ(w->ColumnOfField("FIO")->Title()->SortMarker(), smUpEh);
  EXPECT_EQ(w->SB->Panels()->Items(0)->Text(), "4:5");

  w->ENREC->SetText(" 2 ");
  w->ENRECEditButtons0Click(w->ENREC);
  EXPECT_EQ(w->dbMain->RecNo(), 2);
  EXPECT_EQ(w->SB->Panels()->Items(0)->Text(), "2:5");
  w->ENREC->SetText("9");
  w->ENRECEditButtons0Click(w->ENREC);
  EXPECT_EQ(w->dbMain->RecNo(), 2) << "a number past the rows is ignored";
  w->ENREC->SetText("x");
  EXPECT_FALSE(ErrorText([&] { w->ENRECEditButtons0Click(w->ENREC); }).empty());
}

TEST_F(AllowanceWindowTest, ARefusedPostStaysInInsertAndNoOnTheQuestionCancels) {
  TFrmT1* w = OpenAllowance(Fixture());
  w->InsertRecord();
  EXPECT_TRUE(w->CardShown());
  EXPECT_EQ(w->dbMain->State(), dsInsert);
  w->eFNAME->SetText("новикова"_a);
  EXPECT_THROW(w->PostChanges(), EAbort) << "the refusal is silent after its box";
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Не указано имя получателя."_a});
  EXPECT_EQ(w->dbMain->State(), dsInsert);
  EXPECT_EQ(w->dbMain->FieldByName("LNAME")->AsString(), "Новикова"_a);

  // Leaving the card asks; No cancels the new row.
  Boxes.Clear();
  Boxes.Answer(IDNO);
  w->ToggleCard();
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Записать изменения?"_a});
  EXPECT_FALSE(w->IsEditing());
  EXPECT_TRUE(w->GridShown());
  EXPECT_EQ(w->dbMain->RecordCount(), 5);
}

TEST_F(AllowanceWindowTest, TheCardsKeysMoveThroughItsEditsAndTheFirstEditTakesTheFocus) {
  TFrmT1* w = OpenAllowance(Fixture());
  w->ToggleCard();
  uitest::Process();
  // The card opens on the surname, the control after eRNUM in the tab order.
  EXPECT_EQ(Screen->ActiveControl(), w->eFNAME);
  Word key = VK_RETURN;
  w->DBEditEh4KeyDown(w->eFNAME, key, {});
  EXPECT_EQ(key, 0);
  EXPECT_EQ(Screen->ActiveControl(), w->eNAME);
  key = VK_UP;
  w->DBEditEh4KeyDown(w->eNAME, key, {});
  EXPECT_EQ(Screen->ActiveControl(), w->eFNAME);
  key = 'A';
  w->DBEditEh4KeyDown(w->eFNAME, key, {});
  EXPECT_EQ(key, 'A');
  // The card shows the current row; the register-number combo its text.
  EXPECT_EQ(w->eFNAME->Text(), "Сидорова"_a);
  EXPECT_EQ(w->eRNUM->Text(), "Реестр №1"_a);
  EXPECT_EQ(w->eTDOC->Text(), w->dbMain->FieldByName("LTDOC")->AsString());
}

TEST_F(AllowanceWindowTest, GridKeysWidenColumnsAndStepRowLines) {
  TFrmT1* w = OpenAllowance(Fixture());
  w->grdMain->SetSelectedIndex(1);
  const int width = w->ColumnOfField("FIO")->Width();
  Word key = VK_RIGHT;
  w->grdMainKeyDown(w->grdMain, key, {ssShift});
  EXPECT_EQ(w->ColumnOfField("FIO")->Width(), width + 4);
  key = VK_LEFT;
  w->grdMainKeyDown(w->grdMain, key, {ssShift, ssCtrl});
  EXPECT_EQ(w->ColumnOfField("FIO")->Width(), width + 3);
  // Shift+Up with no extra lines changes nothing; Shift+Down goes 0, 2, 3 and back.
  key = VK_UP;
  w->grdMainKeyDown(w->grdMain, key, {ssShift});
  EXPECT_EQ(w->grdMain->RowLines(), 0);
  for (int expected : {2, 3}) {
    key = VK_DOWN;
    w->grdMainKeyDown(w->grdMain, key, {ssShift});
    EXPECT_EQ(w->grdMain->RowLines(), expected);
  }
  for (int expected : {2, 0}) {
    key = VK_UP;
    w->grdMainKeyDown(w->grdMain, key, {ssShift});
    EXPECT_EQ(w->grdMain->RowLines(), expected);
  }
  key = VK_DOWN;
  w->grdMainKeyDown(w->grdMain, key, {});
  EXPECT_EQ(key, VK_DOWN) << "without Shift the key is the grid's";
}

TEST_F(AllowanceWindowTest, TheListsMouseAndKeysAndTheEditButtonsReachTheWindowsHandlers) {
  TFrmT1* w = OpenAllowance(Fixture());
  TDBGridEh* g = w->grdMain;
  TColumnEh* fio = w->ColumnOfField("FIO");
  const TRect title = g->CellRect(fio->Index() + g->IndicatorOffset(), 0);
  const int x = (title.Left + title.Right) / 2;
  // The shared upper title "Получатель пособия" is no button; FIO's own caption under it is.
  MouseClick(g, {x, title.Top + 3});
  EXPECT_EQ(fio->Title()->SortMarker(), smNoneEh);
  MouseClick(g, {x, title.Bottom - 3});
  EXPECT_EQ(fio->Title()->SortMarker(), smUpEh);
  EXPECT_EQ(Column(w->dbMain, "LNAME"), Names({"Антонова", "Борисова", "Васильева", "Петрова", "Сидорова"}));
  uitest::Process();
  EXPECT_EQ(CellText(w, 0, "FIO"), "Антонова Мария Петровна"_a) << "the list shows the new order";

  // Shift+Right in the focused list widens the current column; without Shift the key moves.
  g->SetFocus();
  g->SetSelectedIndex(fio->Index());
  const int width = fio->Width();
  KeyClick(VK_RIGHT, {ssShift});
  EXPECT_EQ(fio->Width(), width + 4);
  EXPECT_EQ(g->SelectedIndex(), fio->Index());

  // A double click on a row opens its card.
  const TRect third = g->CellRect(fio->Index() + g->IndicatorOffset(), g->TitleOffset() + 2);
  MouseDoubleClick(g, {x, (third.Top + third.Bottom) / 2});
  uitest::Process();
  EXPECT_TRUE(w->CardShown());
  EXPECT_EQ(w->eFNAME->Text(), "Васильева"_a);
  w->ToggleCard();

  // The ellipsis buttons of the record panel: go to record 2, find «Сидорова».
  w->SBDblClick(w->SB);
  uitest::Process();
  ASSERT_EQ(w->ENREC->EditButtons()->Count(), 1);
  w->ENREC->SetText("2");
  TControl* go = w->ENREC->ButtonControl(1);
  ASSERT_TRUE(go->Visible());
  MouseClick(w->ENREC, {go->Left() + go->Width() / 2, go->Top() + go->Height() / 2});
  EXPECT_EQ(w->dbMain->RecNo(), 2);
  w->EFIO->SetText("сид"_a);
  TControl* find = w->EFIO->ButtonControl(1);
  MouseClick(w->EFIO, {find->Left() + find->Width() / 2, find->Top() + find->Height() / 2});
  EXPECT_EQ(w->dbMain->FieldByName("LNAME")->AsString(), "Сидорова"_a);
  EXPECT_EQ(w->SB->Panels()->Items(0)->Text(), "5:5");
}

TEST_F(AllowanceWindowTest, CtrlFInTheListOpensTheFindDialogThatGoesToTheRecipient) {
  TFrmT1* w = OpenAllowance(Fixture());
  TDBGridEh* g = w->grdMain;
  g->SetFocus();
  g->SetSelectedIndex(w->ColumnOfField("FIO")->Index());
  uitest::Process();
  KeyClick('F', {ssCtrl});
  uitest::Process();
  TDBGridEhFindDlg* find = DBGridEhFindDlg();
  ASSERT_NE(find, nullptr);
  EXPECT_TRUE(find->Visible());
  EXPECT_EQ(find->Grid(), g);
  find->cbText->SetText("Борисова"_a);
  // "Найти далее" pressed with the mouse (Ctrl let go: held, it searches backward).
  MouseClick(find->bFind, {find->bFind->Width() / 2, find->bFind->Height() / 2});
  uitest::Process();
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{});
  EXPECT_EQ(w->dbMain->FieldByName("LNAME")->AsString(), "Борисова"_a);
  EXPECT_EQ(w->SB->Panels()->Items(0)->Text(), "4:5");
  find->Close();
  uitest::Process();
}

TEST_F(AllowanceWindowTest, TheCardsLookupListsShowAndChangeTheirKeys) {
  TFrmT1* w = OpenAllowance(Fixture());
  EXPECT_EQ(w->eTDOC->Style(), csDropDownEh) << "the document kind is typed into";
  EXPECT_EQ(w->eKATPOL->Style(), csDropDownListEh) << "the category is chosen from the list";
  w->ToggleCard();
  uitest::Process();
  EXPECT_EQ(w->eKATPOL->Text(), "Мать"_a);
  EXPECT_EQ(w->eTDOC->Text(), w->dbMain->FieldByName("LTDOC")->AsString());
  EXPECT_FALSE(w->eTDOC->Text().empty());
  // A letter typed into the category finds the first category it begins: the row goes into edit
  // with that key. (Down is the card's: it moves to the next edit.)
  w->eKATPOL->SetFocus();
  uitest::Process();
  KeyClick('J', {}, "О"_a);
  uitest::Process();
  EXPECT_EQ(w->dbMain->State(), dsEdit);
  EXPECT_EQ(w->eKATPOL->KeyValue().ToString(), "2");
  w->dbMain->UpdateRecord();
  EXPECT_EQ(w->dbMain->FieldByName("KATPOL")->AsInteger(), 2);
  EXPECT_EQ(w->eKATPOL->Text(), "Отец"_a);
  w->CancelChanges();
  EXPECT_EQ(w->eKATPOL->Text(), "Мать"_a);
}

TEST_F(AllowanceWindowTest, InsertCopyDropsTheRegisterNumberThePeriodAndTheAmounts) {
  TFrmT1* w = OpenAllowance(Fixture());
  w->dbMain->SetRecNo(2);  // Антонова, register 2
  w->InsertCopyOnCard();
  EXPECT_EQ(w->dbMain->State(), dsInsert);
  const auto f = w->RulesT1()->Fields();
  EXPECT_EQ(f.LNAME->AsString(), "Антонова"_a);
  EXPECT_EQ(f.CHNDOC->AsString(), "I-АБ"_a);
  EXPECT_EQ(f.BDATE->AsString(), "15.12.2007");
  EXPECT_EQ(f.RNUM->AsInteger(), 1);
  EXPECT_EQ(f.DBEG->AsDateTime(), 0);
  EXPECT_EQ(f.DEND->AsDateTime(), 0);
  EXPECT_TRUE(f.SUM->IsNull() || f.SUM->AsFloat() == 0);
  EXPECT_TRUE(f.RSUM->IsNull() || f.RSUM->AsFloat() == 0);
  w->CancelChanges();
}

TEST_F(AllowanceWindowTest, ACopiedRecordPastesItsCommonFieldsIntoAMaternityRegister) {
  TFrmT1* a = OpenAllowance(Fixture());
  a->dbMain->SetRecNo(2);
  a->dbMain->Edit();
  a->dbMain->FieldByName("RSUM")->SetAsFloat(10);
  a->dbMain->FieldByName("TDOC")->SetAsInteger(3);
  a->dbMain->FieldByName("SDOC")->SetAsString("АБ"_a);
  a->dbMain->Post();
  Boxes.Clear();
  a->CopyRecord();
  ASSERT_EQ(RecordClipboard.size(), static_cast<std::size_t>(a->dbMain->FieldCount()));

  auto frames = OpenMaternity(MakeMaternity("MBENF08100.dbf", {}));
  TCustFrmP* t4 = frames[2];
  // The maternity checks run on the paste: an allowance record has no payment date, and the
  // row waits on the card, unposted, with the common fields in it.
  EXPECT_THROW(t4->PasteRecord(), EAbort) << "the refusal is silent after its box";
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Дата выплаты раньше 01.01.2008 или не указана."_a});
  EXPECT_EQ(t4->dbMain->State(), dsInsert);
  EXPECT_TRUE(t4->CardShown());
  EXPECT_EQ(t4->dbMain->RecordCount(), 0);
  TDataSet* m = t4->dbMain;
  EXPECT_EQ(m->FieldByName("LNAME")->AsString(), "Антонова"_a);
  EXPECT_EQ(m->FieldByName("FNAME")->AsString(), "Мария"_a);
  EXPECT_EQ(m->FieldByName("MNAME")->AsString(), "Петровна"_a);
  EXPECT_EQ(m->FieldByName("ADDRESS")->AsString(), "г. Тверь, ул. Советская, 1"_a);
  EXPECT_EQ(m->FieldByName("TDOC")->AsInteger(), 3);
  EXPECT_EQ(m->FieldByName("NDOC")->AsString(), "123456");
  EXPECT_EQ(m->FieldByName("SDOC")->AsString(), "АБ"_a);
  EXPECT_EQ(m->FieldByName("SUM")->AsFloat(), 3255.0);
  EXPECT_EQ(m->FieldByName("RCOEF")->AsFloat(), 1.0);
  EXPECT_EQ(m->FieldByName("RNUM")->AsInteger(), 2);
  EXPECT_TRUE(m->FieldByName("RSUM")->IsNull() || m->FieldByName("RSUM")->AsFloat() == 0);
  EXPECT_EQ(m->FieldByName("RTYPE")->AsInteger(), 4) << "the window's own kind";
  EXPECT_FALSE(t4->Pasting());
  // Completed on the card, it is posted as any record.
  m->FieldByName("DATE")->SetAsString("10.10.2008");
  t4->PostChanges();
  EXPECT_FALSE(t4->IsEditing());
  EXPECT_EQ(t4->dbMain->RecordCount(), 1);
  // The paste menu follows the clipboard and the page.
  t4->acPasteUpdate(nullptr);
  EXPECT_FALSE(t4->acPaste->Enabled());
  t4->ToggleCard();
  t4->acPasteUpdate(nullptr);
  EXPECT_TRUE(t4->acPaste->Enabled());
}

TEST_F(AllowanceWindowTest, AddFromFileAppendsTheRowsUncheckedAndCancelsAHalfCopiedRow) {
  TFrmT1* w = OpenAllowance(Fixture());
  // Rows with faults come in as they are: no check, no default.
  const AnsiString source = MakeAllowance("SOBES08090.dbf", {{"Гусева", 2, [](const TT1Fields& f) {
                                                                f.FNAME->Clear();
                                                                f.RCOEF->Clear();
                                                              }},
                                                             {"Дмитриева", 1}});
  w->AddFromFile(source);
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Добавлено записей: 2"_a});
  EXPECT_EQ(w->dbMain->RecordCount(), 7);
  w->dbMain->Last();
  EXPECT_EQ(w->dbMain->FieldByName("LNAME")->AsString(), "Дмитриева"_a);
  w->dbMain->Prior();
  EXPECT_TRUE(w->dbMain->FieldByName("FNAME")->AsString().empty());
  EXPECT_EQ(w->dbMain->FieldByName("RCOEF")->AsFloat(), 0);
  EXPECT_EQ(w->dbMain->FieldByName("RNUM")->AsInteger(), 2);

  // A source whose second row cannot be copied: nothing of it is added (the whole file is read
  // and checked first), and no row is left half-filled.
  const AnsiString bad = Program.Path("DB/SOBES08080.dbf");
  {
    TComponent owner(nullptr);
    auto* t = new TmDbfTable(&owner);
    t->SetTableName(bad);
    for (const char* name : {"LNAME", "BDATE"}) {
      auto* f = new TStringField(&owner);
      f->SetFieldName(name);
      f->SetSize(10);
      f->SetDataSet(t);
    }
    t->CreateTable();
    t->Open();
    for (const char* date : {"01.01.2008", "99.99.9999"}) {
      t->Append();
      t->FieldByName("LNAME")->SetAsString("Ершова"_a);
      t->FieldByName("BDATE")->SetAsString(date);
      t->Post();
    }
    t->Close();
  }
  // The table made here marks no code page: the operator says its text is in the DOS page.
  Boxes.Clear();
  Boxes.Answer(IDNO);
  EXPECT_FALSE(ErrorText([&] { w->AddFromFile(bad); }).empty());
  EXPECT_FALSE(w->IsEditing());
  EXPECT_EQ(w->dbMain->RecordCount(), 7);
  ASSERT_EQ(Boxes.Calls().size(), 1u);
  EXPECT_EQ(Boxes.Calls()[0].Text.find("В заголовке файла '"_a + bad + "' не указана кодировка текста."_a),
            0u);
  Boxes.Clear();
  // The checks are bound again.
  w->dbMain->First();
  w->dbMain->Edit();
  w->dbMain->FieldByName("FNAME")->Clear();
  EXPECT_THROW(w->PostChanges(), EAbort);
  EXPECT_EQ(BoxTexts(), std::vector<AnsiString>{"Не указано имя получателя."_a});
  w->CancelChanges();
}

TEST_F(AllowanceWindowTest, DockingPostsTheCardsMinimumSize) {
  TFrmT1* w = OpenAllowance(Fixture());
  TForm page(nullptr);
  page.SetBounds(0, 0, 900, 700);
  page.Show();
  w->DockInto(&page);
  uitest::Process();
  const TSize need = ComputeMinSize(w->tsCard);
  EXPECT_EQ(w->Constraints()->MinWidth(), need.cx);
  EXPECT_EQ(w->Constraints()->MinHeight(), need.cy);
  EXPECT_GT(need.cx, w->eCHLNAME->Left() + w->eCHLNAME->Width() - 1);
  EXPECT_GE(need.cy, w->eRSUM->Top() + w->eRSUM->Height() + 5);
  w->UndockFrame();
  EXPECT_FALSE(w->IsOpen());
  EXPECT_EQ(w->Parent(), nullptr);
}

}  // namespace

namespace {

// The status bar of an allowance register of a year the indexation table does not reach says
// which row its amounts are computed on.
TEST_F(AllowanceWindowTest, AYearBeyondTheIndexationTableIsSaidInTheStatusBar) {
  TFrmT1* w = OpenAllowance(MakeAllowance("SOBES09100.dbf", {{"Сидорова", 1}}));
  EXPECT_EQ(w->SB->Panels()->Items(1)->Text(),
            "SOBES09100.dbf: Октябрь, 2009  "
            "В таблице индексации нет строк за 2009 год: суммы считаются по строке от 01.01.2008."_a);
}

}  // namespace
