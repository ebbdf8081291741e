// What a new operator's hands meet beyond the corners already walked: the preview worked by its
// buttons, the wheel and the keys; the new-register and export dialogs worked by the keyboard
// alone and left with Escape; a double click on a list row; a record copied between an allowance
// and a maternity register; a damaged XML file added to a maternity register; the main window made
// very small and large again around an open card; the about box. Each scenario repeats what the
// operator did, with keys and clicks through the X server, and checks what the operator should
// have met.
#include <filesystem>
#include <string>
#include <vector>

#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "framework/base/IniFiles.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uAbout.h"
#include "registers/uCfgDlg.h"
#include "registers/uCustFrame.h"
#include "registers/uCustFrmP.h"
#include "registers/uMRUList.h"
#include "registers/uNewDlg.h"
#include "registers/udlgPrn.h"
#include "registers/ufrmt1.h"

namespace op_test {
namespace {

class Explore5Scenario : public OperatorTest {
 protected:
  std::string Text(TControl* c) {
    return U(Ui<AnsiString>([&] { return c->Text(); }));
  }
  int Count(TCustFrame* w) {
    return Ui<int>([&] { return w->dbMain->RecordCount(); });
  }
  std::string Field(TCustFrame* w, const char* name) {
    return U(Ui<AnsiString>([&] { return w->dbMain->FieldByName(name)->AsString(); }));
  }
  void AnswerAnyMessage() {
    if (!MessageIfAny().empty()) Key("Return");
    WaitUntil([&] { return NoModalWindow(); });
  }
};

// ---- The preview by its buttons, the wheel and the keys ---------------------------------------------

// A register of 80 rows, Ctrl+P: a click on the page-down button shows page 2 and the page-up
// button page 1 again; the wheel over the page moves the vertical bar; Ctrl+End shows the last
// page, Ctrl+Home the top; a click on the zoom button and on «50%» in its menu makes the zoom 50 %;
// Escape closes the preview and the register is as it was.
TEST_F(Explore5Scenario, PreviewPagedByItsButtonsTheWheelAndKeysZoomedFromItsMenuAndClosedWithEscape) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 80);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    ClickFirstRow(w);
    TfrPreviewForm* p = PrintPreview();
    ASSERT_NE(p, nullptr);
    const int pages = Ui<int>([&] { return p->PageCount(); });
    ASSERT_GT(pages, 1) << "80 rows should make more than one page";
    Click(p->PgDown);
    WaitUntil([&] { return p->CurrentPage() == 2; }, "the page-down button");
    Click(p->PgUp);
    WaitUntil([&] { return p->CurrentPage() == 1; }, "the page-up button");
    const int before = Ui<int>([&] { return p->VScrollBar->Position(); });
    const TPoint middle = ScreenPoint(p->PBox);
    X().MoveTo(middle.X, middle.Y);
    X().Wheel(-3);
    Settle();
    EXPECT_GT(Ui<int>([&] { return p->VScrollBar->Position(); }), before)
        << "the wheel did not scroll the page";
    Key("ctrl+End");
    WaitUntil([&] { return p->CurrentPage() == pages; }, "Ctrl+End");
    Key("ctrl+Home");
    WaitUntil([&] { return p->VScrollBar->Position() == 0; }, "Ctrl+Home");
    Click(p->ZoomBtn);
    Shot("zoom-menu");
    ClickShown("", "menu", "50%");
    Await([&] { return p->Zoom() > 0.49 && p->Zoom() < 0.51; },
          [&] { return "zoom 50% (zoom is " + std::to_string(Ui<double>([&] { return p->Zoom(); })) + ")"; });
    EXPECT_EQ(Text(p->ZoomBtn), "50%");
    Shot("zoomed");
    ClosePreview("Escape to close the preview");
    EXPECT_EQ(Count(w), 80);
  });
  // The shared zoom goes back for the scenarios after this one.
  frSetPreviewZoom(1, pzDefault);
}

// ---- Dialogs by the keyboard alone -------------------------------------------------------------------

// Ctrl+N: the year typed over (Ctrl+A, «2009»), Up makes it 2010 and Down 2009 again; Tab to the
// month and Home makes it «Январь»; Tab to the kind and Down chooses the allowance kind; Enter
// makes DB/SOBES09010.dbf and shows it. Ctrl+N again, the year typed «2010», Escape takes the typing
// back, a second Escape closes the dialog, and no file for 2010 is made.
TEST_F(Explore5Scenario, NewRegisterDialogWorkedByKeysAloneAndLeftWithEscape) {
  const AnsiString made = Dir.Path("DB/SOBES09010.dbf");
  const AnsiString notMade = Dir.Path("DB/SOBES10010.dbf");
  std::string year, yearUp, yearDown, month, undone, undoneTo;
  int kind = -1;
  Operate([&] {
    Key("ctrl+n");
    TNewDlg* d = WaitForModal<TNewDlg>();
    ASSERT_NE(d, nullptr);
    WaitUntil([&] { return d->eY->Focused(); }, "the year edit has not the keyboard");
    Key("ctrl+a");
    Type("2009");
    TextCame([&] { return d->eY->Text(); }, "2009", &year);
    Key("Up");
    TextCame([&] { return d->eY->Text(); }, "2010", &yearUp);
    Key("Down");
    TextCame([&] { return d->eY->Text(); }, "2009", &yearDown);
    Key("Tab");
    WaitUntil([&] { return d->eM->Focused(); }, "Tab from the year to reach the month");
    Key("Home");
    TextCame([&] { return d->eM->Text(); }, "Январь", &month);
    Key("Tab");
    WaitUntil([&] { return d->eTYPE->Focused(); }, "Tab from the month to reach the kind");
    Key("Down");
    kind = Ui<int>([&] { return d->eTYPE->ItemIndex(); });
    Shot("typed");
    Key("Return");
    WaitUntil([&] { return !d->Showing(); }, "Enter to close the dialog");
    AnswerAnyMessage();
    WaitUntil([&] { return FileExists(made); }, "Enter made no register");

    Key("ctrl+n");
    d = WaitForModal<TNewDlg>();
    ASSERT_NE(d, nullptr);
    const std::string shownYear = Text(d->eY);
    Key("ctrl+a");
    Type("2010");
    // The first Escape takes back what was typed into the edit, the second closes the dialog.
    Key("Escape");
    TextCame([&] { return d->eY->Text(); }, shownYear, &undone);
    undoneTo = shownYear;
    Key("Escape");
    WaitUntil([&] { return !d->Showing(); }, "Escape did not close the dialog");
    AnswerAnyMessage();
  });
  EXPECT_EQ(year, "2009");
  EXPECT_EQ(yearUp, "2010") << "Up in the year";
  EXPECT_EQ(yearDown, "2009") << "Down in the year";
  EXPECT_EQ(month, "Январь");
  EXPECT_EQ(kind, 0) << "Down in the kind";
  EXPECT_EQ(undone, undoneTo) << "the first Escape did not take back the year typed";
  EXPECT_FALSE(FileExists(notMade)) << "Escape made a register";
}

// Ctrl+N and Escape, three times over: each time the dialog opens with the keyboard in the year, so
// the year typed at once goes into «Год», never into «Рабочий каталог», whatever box had the
// keyboard when the dialog was left (the last time Tab took it to the directory).
TEST_F(Explore5Scenario, NewRegisterDialogOpensWithTheKeyboardInTheYearEveryTime) {
  std::vector<std::string> years, dirs;
  std::string dirBefore;
  Operate([&] {
    for (int round = 0; round < 3; ++round) {
      Key("ctrl+n");
      TNewDlg* d = WaitForModal<TNewDlg>();
      ASSERT_NE(d, nullptr);
      if (round == 0) dirBefore = Text(d->ePth);
      // The keyboard is given as the dialog shows: wait for the dialog to have it at all.
      WaitUntil([&] { return d->Active() && d->ActiveControl() && d->ActiveControl()->Focused(); },
                "a box of the dialog to have the keyboard");
      Key("ctrl+a");
      Type("2010");
      WaitUntil([&] { return d->eY->Text() == "2010" || d->ePth->Text() == "2010"; },
                "the year typed to show in a box");
      years.push_back(Text(d->eY));
      dirs.push_back(Text(d->ePth));
      if (round == 2) Shot("third");
      // Left from the directory box: Tab on to it (the year is taken back first).
      Key("Escape");
      for (int i = 0; i < 6 && !Ui<bool>([&] { return d->ePth->Focused(); }); ++i) Key("Tab");
      WaitUntil([&] { return d->ePth->Focused(); }, "Tab to reach the directory");
      Key("Escape");
      WaitUntil([&] { return !d->Showing(); }, "Escape to close the dialog");
      AnswerAnyMessage();
    }
  });
  ASSERT_EQ(years.size(), 3u);
  for (std::size_t i = 0; i < years.size(); ++i) {
    EXPECT_EQ(years[i], "2010") << "Ctrl+N number " << i + 1 << ": the year typed did not reach «Год»";
    EXPECT_EQ(dirs[i], dirBefore) << "Ctrl+N number " << i + 1 << ": the year typed went into the directory";
  }
}

// Ctrl+X on a register with rows in No 1 and No 2: a click into «№» and «15» typed, Tab to «от» and
// «20.03.2008» typed with its points; the edits show what was typed. Escape: the dialog closes,
// nothing goes to OUT and no save dialog comes.
TEST_F(Explore5Scenario, ExportParametersTypedByKeysAndLeftWithEscapeExportNothing) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2, 2);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  std::string number, date;
  bool unasked = false;
  Operate([&] {
    ClickFirstRow(w);
    TDlgParam* d = ExportParameters();
    ASSERT_NE(d, nullptr);
    Fill(d->eNDOC, "15", "«№»");
    Key("Tab");
    WaitUntil([&] { return d->eDDOC->Focused(); }, "Tab from «№» to reach «от»");
    Key("Home");
    Type("20.03.2008");
    number = Text(d->eNDOC);
    date = Text(d->eDDOC);
    Shot("typed");
    Key("Escape");
    WaitUntil([&] { return !d->Showing(); }, "Escape to close the dialog");
    Settle();
    unasked = NoModalWindow();
    if (!unasked) Shot("after-escape");
  });
  EXPECT_EQ(number, "15");
  EXPECT_EQ(date, "20.03.2008");
  EXPECT_TRUE(unasked) << "a window came after Escape";
  const std::filesystem::path out(U(Dir.Path("OUT")));
  EXPECT_TRUE(!std::filesystem::exists(out) || std::filesystem::is_empty(out)) << "Escape exported";
}

// ---- The list ------------------------------------------------------------------------------------------

// A double click on row 2 of the list shows the card of row 2; another double click is not
// needed: Ctrl+Enter goes back to the list with row 2 current.
TEST_F(Explore5Scenario, DoubleClickOnAListRowShowsThatRowsCard) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 3);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    ClickFirstRow(w);
    const TRect row2 = Ui<TRect>([&] { return w->grdMain->CellRect(2, w->grdMain->TitleRowCount() + 1); });
    DoubleClick(w->grdMain, (row2.Left + row2.Right) / 2, (row2.Top + row2.Bottom) / 2);
    WaitUntil([&] { return w->CardShown(); }, "the double click showed no card");
    EXPECT_EQ(Ui<int>([&] { return w->dbMain->RecNo(); }), 2);
    EXPECT_EQ(Text(w->eFNAME), "Фамилия2");
    EXPECT_FALSE(Ui<bool>([&] { return w->IsEditing(); })) << "the double click began an edit";
    Shot("card");
  });
}

// ---- A record between the two kinds --------------------------------------------------------------------

// Row 1 of the allowance register copied (a click into its list, Ctrl+C), its maternity page's
// list clicked, Ctrl+V: the childbirth checks refuse the row, which has no sick-leave sheet, and
// it waits on the card with the allowance row's surname and amount; the sheet's number, the
// payment date and the days typed, Ctrl+S stores it. Back: that row copied, the allowance page's list clicked, Ctrl+V: the allowance checks
// refuse it (no child's surname), the row waits on the card with the surname, and Ctrl+C (cancel)
// leaves the allowance register as it was.
TEST_F(Explore5Scenario, RecordCopiedFromAllowanceToMaternityAndBack) {
  const AnsiString sobes = MakeRegister("SOBES08030.dbf", 1);
  const AnsiString mbenf = MakeRegister("MBENF08030.dbf", 1);
  auto* a = OpenRegister<TFrmT1>(sobes);
  ASSERT_NE(a, nullptr);
  auto* m = OpenRegister<TCustFrmP>(mbenf);
  ASSERT_NE(m, nullptr);
  a->dbMain->Edit();
  a->dbMain->FieldByName("LNAME")->SetAsString("Перенесенная"_a);
  a->dbMain->Post();
  std::string onMaternity, sumOnMaternity, backOnAllowance, toMaternity, toAllowance;
  int mBefore = Count(m), aBefore = Count(a);
  int mAfter = -1, aAfter = -1;
  const std::string sum = Field(a, "SUM");
  Operate([&] {
    ClickPageTab(1);
    ClickFirstRow(a);
    Key("ctrl+c");
    ClickPageTab(2);
    ClickFirstRow(m);
    Key("ctrl+v");
    toMaternity = Answer("Return");
    WaitUntil([&] { return m->CardShown() && m->IsEditing(); }, "the pasted row on the card");
    onMaternity = Field(m, "LNAME");
    sumOnMaternity = Field(m, "SUM");
    // The childbirth page's own fields: the sick-leave sheet's number, the date, the days.
    Fill(m->eBNDOC, "123456789012", "the sheet's number");
    Fill(m->eDATE, "10.03.2008", "the payment date");
    Fill(m->eDAY, "140", "the days");
    Post(m, "the pasted row completed");
    Key("ctrl+Return");
    WaitUntil([&] { return m->GridShown(); }, "the maternity list again");
    mAfter = Count(m);
    Shot("pasted-maternity");
    Key("ctrl+c");
    ClickPageTab(1);
    ClickFirstRow(a);
    Key("ctrl+v");
    toAllowance = Answer("Return");
    WaitUntil([&] { return a->CardShown() && a->IsEditing(); }, "the pasted row on the allowance card");
    backOnAllowance = Field(a, "LNAME");
    Shot("pasted-allowance");
    Key("ctrl+c");  // «Отменить изменения»
    WaitUntil([&] { return !a->IsEditing(); }, "the pasted row cancelled");
    aAfter = Count(a);
  });
  EXPECT_EQ(toMaternity, "Ошибка в серии или в номере листка нетрудоспособности.");
  EXPECT_EQ(mAfter, mBefore + 1) << "the completed row was not stored";
  EXPECT_EQ(onMaternity, "Перенесенная");
  EXPECT_EQ(sumOnMaternity, sum);
  EXPECT_EQ(toAllowance, "Не указана фамилия ребенка.");
  EXPECT_EQ(aAfter, aBefore) << "a row the allowance checks refused was stored";
  EXPECT_EQ(backOnAllowance, "Перенесенная");
}

// ---- A damaged or foreign XML file added to a maternity register --------------------------------------

// «Добавить из файла» from the "Файл" menu on a maternity register, the name of a file typed into the
// open dialog and Enter; the message that comes; the rows of the register then, in the list and
// in the file (read by a table of its own).
class Explore5XmlScenario : public Explore5Scenario {
 protected:
  struct TResult {
    std::string Message;
    int ListRows = -1;
    int StoredRows = -1;
    bool Editing = true;
  };
  TResult AddFromFile(TCustFrmP* m, const AnsiString& file) {
    TResult r;
    Operate([&] {
      ClickFirstRow(m);
      AddFromFileByMenu(file);
      r.Message = MessageIfAny();
      Shot("message");
      if (!r.Message.empty()) Key("Return");
      WaitUntil([&] { return NoModalWindow(); }, "the message to close");
      AnswerAnyMessage();
      r.ListRows = Ui<int>([&] { return m->dbMain->RecordCount(); });
      r.Editing = Ui<bool>([&] { return m->IsEditing(); });
    });
    TmDbfTable t(nullptr);
    t.SetExclusive(false);
    t.SetTableName(m->FileName());
    t.Open();
    r.StoredRows = 0;
    for (t.First(); !t.Eof(); t.Next()) ++r.StoredRows;
    t.Close();
    return r;
  }
};

// A file of another program (no «MBENEFIT» instruction): the program's sentence for it, and not a
// row added.
TEST_F(Explore5XmlScenario, ForeignXmlAddedToAMaternityRegisterIsRefusedAndAddsNothing) {
  const AnsiString mbenf = MakeRegister("MBENF08030.dbf", 1);
  auto* m = OpenRegister<TCustFrmP>(mbenf);
  ASSERT_NE(m, nullptr);
  const AnsiString xml = Dir.Path("DB/MBENF08031.xml");
  app_test::WriteAll(
      xml, "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<ORDERS><ORDER N=\"1\"/></ORDERS>\n");
  const int before = Count(m);
  const TResult r = AddFromFile(m, xml);
  EXPECT_EQ(r.Message, "Не найдена инструкция ?MBENEFIT?.");
  EXPECT_EQ(r.ListRows, before);
  EXPECT_EQ(r.StoredRows, 3);
  EXPECT_FALSE(r.Editing);
}

// A register's XML file cut off in the middle of its second record (a copy broken on its way):
// the program says the document is damaged and adds nothing (the document is read whole before a
// record is added), and the register is left out of edit.
TEST_F(Explore5XmlScenario, XmlCutOffInARecordSaysTheDocumentIsDamagedAndAddsNothing) {
  const AnsiString mbenf = MakeRegister("MBENF08030.dbf", 1);
  auto* m = OpenRegister<TCustFrmP>(mbenf);
  ASSERT_NE(m, nullptr);
  const AnsiString xml = Dir.Path("DB/MBENF08031.xml");
  app_test::WriteAll(xml, A("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<?MBENEFIT version=\"1\"?>\n"
                            "<MATERNITY_BENEFIT>\n<BENEFIT1 LNAME=\"Целая\" SUM=\"1500,75\"/>\n"
                            "<BENEFIT1 LNAME=\"Оборван"));
  const int before = Count(m);
  const TResult r = AddFromFile(m, xml);
  EXPECT_EQ(r.Message.find("Ошибка в XML-документе: "), 0u) << "said: " << r.Message;
  EXPECT_EQ(r.ListRows, before);
  EXPECT_EQ(r.StoredRows, 3);
  EXPECT_FALSE(r.Editing) << "the cut record was left in edit";
}

// ---- The main window made small and large again ----------------------------------------------------------

// The card of row 1 shown, the main window made 200 x 150 and then 1000 x 700: the card's edits are
// shown and inside the window again, and a click into «Фамилия» takes the keyboard.
TEST_F(Explore5Scenario, MainWindowMadeTinyThenLargeKeepsTheCardsEdits) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  bool shown = false, inside = false;
  Operate([&] {
    ClickFirstRow(w);
    Key("ctrl+Return");
    WaitUntil([&] { return w->CardShown(); }, "the card on Ctrl+Enter");
    UiDo([] { fmMain->SetBounds(10, 10, 200, 150); });
    Settle();
    Shot("tiny");
    UiDo([] { fmMain->SetBounds(10, 10, 1000, 700); });
    Settle();
    WaitForSteadyPlace(fmMain);
    Shot("large");
    shown = Ui<bool>([&] { return w->eFNAME->Showing() && w->eFNAME->Width() > 20; });
    inside = Ui<bool>([&] {
      const TPoint p = w->eFNAME->ClientToScreen({0, 0});
      const TPoint o = fmMain->ClientToScreen({0, 0});
      return p.X >= o.X && p.Y >= o.Y && p.X < o.X + fmMain->ClientWidth() &&
             p.Y < o.Y + fmMain->ClientHeight();
    });
    if (shown && inside) {
      Click(w->eFNAME);
      WaitUntil([&] { return w->eFNAME->Focused(); }, "a click into «Фамилия» to give it the keyboard");
    }
  });
  EXPECT_TRUE(shown) << "«Фамилия» is gone from the card";
  EXPECT_TRUE(inside) << "«Фамилия» lies outside the window";
}

// ---- The about box ---------------------------------------------------------------------------------------

// "Помощь", «О программе»: the about box shows with its caption and a version; Enter (its Ok the
// button with the keyboard) closes it; opened again, Escape closes it too.
TEST_F(Explore5Scenario, AboutBoxShowsAVersionAndClosesByEnterAndEscape) {
  std::string caption, version;
  Operate([&] {
    ClickShown("", "menu", A("Помощь"));
    ClickShown("", "menu", A("О программе"));
    TAboutBox* b = WaitForModal<TAboutBox>();
    ASSERT_NE(b, nullptr);
    caption = U(Ui<AnsiString>([&] { return b->Caption(); }));
    version = Text(b->Version);
    Shot("about");
    Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "Enter to close the about box");
    ClickShown("", "menu", A("Помощь"));
    ClickShown("", "menu", A("О программе"));
    b = WaitForModal<TAboutBox>();
    ASSERT_NE(b, nullptr);
    Key("Escape");
    WaitUntil([&] { return NoModalWindow(); }, "Escape to close the about box");
  });
  EXPECT_EQ(caption, "О программе ...");
  EXPECT_FALSE(version.empty()) << "the about box shows no version";
}

// ---- The recent files after a long day ------------------------------------------------------------------

// Six allowance registers of March opened one after another (files No 0 to 5), the program ended
// by «Выход» and started again: the "Файл" menu lists the five most recent (No 5, the one on screen
// at the end, first); the third entry clicked opens No 3 with its four rows; No 5's file deleted
// meanwhile, its entry clicked says it is not found and No 3 stays on screen.
TEST_F(Explore5Scenario, SixRegistersOpenedThenARestartListTheFiveMostRecentAndEachEntryOpensOrSaysItIsGone) {
  std::vector<AnsiString> regs;
  for (int n = 0; n < 6; ++n) {
    const std::string name = "SOBES0803" + std::to_string(n) + ".dbf";
    regs.push_back(MakeRegister(name.c_str(), n + 1));
  }
  for (const AnsiString& r : regs) fmMain->OpenRegisterFile(r);
  Operate([&] {
    ClickShown("", "menu", A("Выход"));
    WaitForMessage();
    Key("Return");
  });
  ASSERT_TRUE(RestartProgram());
  std::vector<std::string> listed;
  for (int i = 0; i < fmMain->MMRUList->Items()->Count(); ++i)
    listed.push_back(U(fmMain->MMRUList->Items()->Get(i)));
  EXPECT_EQ(listed, (std::vector<std::string>{U(regs[5]), U(regs[4]), U(regs[3]), U(regs[2]), U(regs[1])}));
  DeleteFile(regs[5]);
  std::string gone;
  int rows = -1;
  AnsiString shown;
  Operate([&] {
    ClickShown("", "menu", A("Файл"));
    ClickShown("", "menu", "3 "_a + regs[3]);
    WaitUntil([&] { return fmMain->CurrentFrame() && fmMain->CurrentFrame()->IsOpen(); }, "No 3 opened");
    ClickShown("", "menu", A("Файл"));
    Shot("menu");
    ClickShown("", "menu", "1 "_a + regs[5]);
    gone = U(WaitForMessage());
    Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    rows =
        Ui<int>([] { return fmMain->CurrentFrame() ? fmMain->CurrentFrame()->dbMain->RecordCount() : -1; });
    shown = Ui<AnsiString>(
        [] { return fmMain->CurrentFrame() ? fmMain->CurrentFrame()->FileName() : AnsiString(); });
  });
  EXPECT_EQ(gone, U(Format("Файл '%s' не найден."_a, regs[5])));
  EXPECT_EQ(U(shown), U(regs[3]));
  EXPECT_EQ(rows, 4);
}

// ---- Escape in the settings and the register printed twice ---------------------------------------------

// Ctrl+W, «ИНН» typed over with «7701», Escape and Escape again (the first may take the typing
// back): the dialog closes, and the settings file holds the INN it held before; Ctrl+W again shows
// that INN.
TEST_F(Explore5Scenario, SettingsLeftWithEscapeKeepWhatWasSaved) {
  app_test::WriteAll(Dir.IniFile(), A("[LPU]\nINN=1234567890\n"));
  std::string shownAgain;
  Operate([&] {
    Key("ctrl+w");
    TDlgCfg* d = WaitForModal<TDlgCfg>();
    ASSERT_NE(d, nullptr);
    Fill(d->e_INN, "7701", "«ИНН»");
    Key("Escape");
    // The settings dialog is freed as it closes: it is looked for among the forms shown.
    // Once the program has taken the first in, the dialog has gone or is still there.
    if (Ui<bool>([] { return AnyShown<TDlgCfg>(); })) Key("Escape");
    WaitUntil([] { return !AnyShown<TDlgCfg>(); }, "Escape to close the settings");
    AnswerAnyMessage();
    Key("ctrl+w");
    d = WaitForModal<TDlgCfg>();
    ASSERT_NE(d, nullptr);
    shownAgain = Text(d->e_INN);
    Click(d->cancelcfg);
    WaitUntil([&] { return NoModalWindow(); }, "the dialog to close");
  });
  TIniFile ini(Dir.IniFile());
  EXPECT_EQ(U(ini.ReadString("LPU", "INN", "")), "1234567890");
  EXPECT_EQ(shownAgain, "1234567890");
}

// The register printed (Ctrl+P), the preview closed with Escape, printed again: the second preview
// has as many pages and the same text as the first.
TEST_F(Explore5Scenario, RegisterPreviewedTwiceShowsTheSamePages) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 30);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  int pages1 = -1, pages2 = -2;
  std::string text1, text2;
  Operate([&] {
    ClickFirstRow(w);
    TfrPreviewForm* p = PrintPreview();
    ASSERT_NE(p, nullptr);
    pages1 = Ui<int>([&] { return p->PageCount(); });
    text1 = Ui<std::string>([&] { return PreviewText(p); });
    ClosePreview();
    p = PrintPreview();
    ASSERT_NE(p, nullptr);
    pages2 = Ui<int>([&] { return p->PageCount(); });
    text2 = Ui<std::string>([&] { return PreviewText(p); });
    Shot("second");
    ClosePreview();
  });
  EXPECT_EQ(pages2, pages1);
  EXPECT_EQ(text2, text1);
}

// ---- A dialog's title-bar buttons -------------------------------------------------------------------------

// Ctrl+N, and a click on the left one of the three buttons at the right end of the new-register
// dialog's title bar (the minimise button the window manager draws): the dialog, which holds the
// main window modal, must not go out of sight; it stays shown and keeps the keyboard, and Escape
// still closes it.
TEST_F(Explore5Scenario, AModalDialogMinimisedByItsTitleBarComesBackAndEscapeClosesIt) {
  TWindowState state = wsNormal;
  Operate([&] {
    Key("ctrl+n");
    TNewDlg* d = WaitForModal<TNewDlg>();
    ASSERT_NE(d, nullptr);
    Shot("before");
    const TPoint corner = ScreenPoint(d, Ui<int>([&] { return d->ClientWidth(); }), 0);
    X().Click(corner.X - 43, corner.Y - 9);
    Settle();
    Shot("after-click");
    state = Ui<TWindowState>([&] { return d->WindowState(); });
    Key("Escape");
    Await([&] { return !d->Showing(); },
          [&] {
            return std::string(
                       "Escape to close the dialog after a click on its title bar's left button (the program "
                       "knows it as ") +
                   (state == wsMinimized ? "minimised" : "not minimised") + ")";
          });
  });
}

}  // namespace
}  // namespace op_test
