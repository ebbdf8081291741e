// What an unlucky day and a hurried operator's hands still find: a disk that fills while a card is
// posted or a row deleted, the indexation table worked by the keyboard alone and its calendar by
// keys, a long sorted list whose clicked row goes onto the card, the main window maximised and
// restored around an open card, and a maternity register exported as XML and read back. Each
// scenario repeats what the operator did, with keys and clicks through the X server, and checks
// what the operator should have met.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/base/FileSystem.h"
#include "controls/DropDownsEh.h"
#include "grid/DBGridEh.h"
#include "grid/DBGridEhInplaceEdit.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/tests/IndexTable.h"
#include "registers/uCfgDlg.h"
#include "registers/uCustFrame.h"
#include "registers/uCustFrmP.h"
#include "registers/uDM.h"
#include "registers/udlgPrn.h"
#include "registers/udlgctrl.h"
#include "registers/uNewDlg.h"
#include "registers/ufrmt1.h"

namespace op_test {
namespace {

class Explore4Scenario : public OperatorTest {
 protected:
  std::string Text(TControl* c) {
    return U(Ui<AnsiString>([&] { return c->Text(); }));
  }
  std::string Surname(TCustFrame* w) {
    return U(Ui<AnsiString>([&] { return w->dbMain->FieldByName("LNAME")->AsString(); }));
  }
  int Count(TCustFrame* w) {
    return Ui<int>([&] { return w->dbMain->RecordCount(); });
  }
  // The surnames a peer reader of dBase files finds in the file (its live rows).
  static std::vector<std::string> PeerSurnames(const AnsiString& file) { return PeerRead(file, "r['LNAME']"); }
  static TFaultyFileSystem::TFault FullDisk(const AnsiString& part) {
    TFaultyFileSystem::TFault f;
    f.Op = foWrite;
    f.PathPart = part;
    f.Error = ERROR_DISK_FULL;
    f.PartialWrite = false;
    return f;
  }
};

// ---- The disk fills while a card is posted --------------------------------------------------------------

// Row 1 on its card, its surname typed over with «Петрова», and the disk fills: Ctrl+S. The program
// says in Russian that there is no room for the register's file, naming it; the card stays in
// edit with «Петрова» typed; the file keeps its two rows as they were (read by the program's
// table and by dbfread). Room made, Ctrl+S again: the card posts, and the file holds «Петрова».
TEST_F(Explore4Scenario, CardPostedOnAFullDiskSaysSoKeepsTheTypingAndPostsOnceThereIsRoom) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  // The seam in place before the register opens: its writes go through it.
  TFaultyFileSystem disk;
  TScopedFileSystem scope(disk);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  std::string message;
  std::vector<std::string> storedDuringFault;
  Operate([&] {
    ClickFirstRow(w);
    Key("ctrl+Return");
    WaitUntil([&] { return w->CardShown(); }, "the card on Ctrl+Enter");
    Fill(w->eFNAME, "Петрова", "«Фамилия»");
    UiDo([&] { disk.AddFault(FullDisk("SOBES08030")); });
    Key("ctrl+s");
    message = MessageIfAny();
    Shot("full-disk");
    if (!message.empty()) Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    EXPECT_TRUE(Ui<bool>([&] { return w->IsEditing(); })) << "the card left edit though nothing was written";
    EXPECT_EQ(Text(w->eFNAME), "Петрова") << "the typing is lost";
    storedDuringFault = Ui<std::vector<std::string>>([&] { return StoredSurnames(reg); });
    UiDo([&] { disk.ClearFaults(); });
    Key("ctrl+s");
    WaitUntil([&] { return !w->IsEditing() || ModalShown(); }, "the card to post, or a message");
    if (Ui<bool>([&] { return w->IsEditing(); })) {
      Shot("second-post");
      ADD_FAILURE() << "with room made, Ctrl+S did not post: " << MessageIfAny();
      Key("Return");
    }
  });
  EXPECT_EQ(message.find("Недостаточно места на диске для записи файла '" + U(reg) + "'."), 0u)
      << "said: " << message;
  EXPECT_EQ(storedDuringFault, (std::vector<std::string>{"Фамилия1", "Фамилия2"}));
  EXPECT_EQ(StoredSurnames(reg), (std::vector<std::string>{"Петрова", "Фамилия2"}));
  EXPECT_EQ(PeerSurnames(reg), (std::vector<std::string>{"Петрова", "Фамилия2"}));
}

// A new row on a maternity register (F5, «Добавить копию», its amount typed with a comma) posted
// with Ctrl+S as the disk fills half-way through a write: the program says there is no room,
// naming the register; the card stays in edit with the amount typed; the file still holds its
// three rows for the program's table and for dbfread. Room made, Ctrl+S: four rows.
TEST_F(Explore4Scenario, NewRowPostedAsTheDiskFillsMidWriteLeavesTheFileWholeAndPostsOnceThereIsRoom) {
  const AnsiString reg = MakeRegister("MBENF08030.dbf", 1);
  TFaultyFileSystem disk;
  TScopedFileSystem scope(disk);
  auto* w = dynamic_cast<TCustFrmP*>(OpenRegister(reg));
  ASSERT_NE(w, nullptr);
  std::string message;
  std::vector<std::string> storedDuringFault, peerDuringFault;
  Operate([&] {
    ClickFirstRow(w);
    Key("F5");
    WaitUntil([&] { return w->IsEditing() && w->eSUM->Showing(); }, "the copy on the card");
    Fill(w->eSUM, "1500,75", "«Сумма»");
    TFaultyFileSystem::TFault half = FullDisk("MBENF08030");
    half.PartialWrite = true;
    UiDo([&] { disk.AddFault(half); });
    Key("ctrl+s");
    message = MessageIfAny();
    Shot("full-disk");
    if (!message.empty()) Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    EXPECT_TRUE(Ui<bool>([&] { return w->IsEditing(); })) << "the card left edit though nothing was written";
    storedDuringFault = Ui<std::vector<std::string>>([&] { return StoredSurnames(reg); });
    peerDuringFault = PeerSurnames(reg);
    UiDo([&] { disk.ClearFaults(); });
    Key("ctrl+s");
    WaitUntil([&] { return !w->IsEditing() || ModalShown(); }, "the card to post, or a message");
    if (Ui<bool>([&] { return w->IsEditing(); })) {
      Shot("second-post");
      ADD_FAILURE() << "with room made, Ctrl+S did not post: " << MessageIfAny();
      Key("Return");
    }
  });
  EXPECT_EQ(message.find("Недостаточно места на диске для записи файла '" + U(reg) + "'."), 0u)
      << "said: " << message;
  EXPECT_EQ(storedDuringFault.size(), 3u);
  EXPECT_EQ(peerDuringFault.size(), 3u) << ::testing::PrintToString(peerDuringFault);
  EXPECT_EQ(StoredSurnames(reg).size(), 4u);
  EXPECT_EQ(PeerSurnames(reg).size(), 4u);
}

// Ctrl+Del on row 2 of three while the disk is full, Enter on «Удалить запись?»: the program says
// there is no room, naming the register; the list and the file keep the three rows. Room made,
// Ctrl+Del and Enter again: the row goes from the list and from the file.
TEST_F(Explore4Scenario, RowDeletedOnAFullDiskSaysSoAndStaysUntilThereIsRoom) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 3);
  TFaultyFileSystem disk;
  TScopedFileSystem scope(disk);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  std::string message;
  Operate([&] {
    ASSERT_NO_FATAL_FAILURE(PickRow(w, 2));
    UiDo([&] { disk.AddFault(FullDisk("SOBES08030")); });
    Key("ctrl+Delete");
    EXPECT_EQ(U(WaitForMessage()), "Удалить запись?");
    Key("Return");
    WaitUntil([&] {
      for (const TShownWindow& s : ShownWindows())
        if (s.Innermost && s.Active && s.Text != A("Удалить запись?")) return true;
      return false;
    });
    message = MessageIfAny();
    Shot("full-disk");
    if (!message.empty()) Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    EXPECT_EQ(Count(w), 3) << "the list lost a row the file still holds";
    EXPECT_EQ(Ui<std::vector<std::string>>([&] { return StoredSurnames(reg); }).size(), 3u);
    EXPECT_FALSE(Ui<bool>([&] { return w->dbMain->ControlsDisabled(); })) << "the list stays frozen";
    UiDo([&] { disk.ClearFaults(); });
    ASSERT_NO_FATAL_FAILURE(PickRow(w, 2));
    Key("ctrl+Delete");
    EXPECT_EQ(U(WaitForMessage()), "Удалить запись?");
    Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the question to close");
    EXPECT_EQ(Count(w), 2);
  });
  EXPECT_EQ(message.find("Недостаточно места на диске для записи файла '" + U(reg) + "'."), 0u)
      << "said: " << message;
  EXPECT_EQ(StoredSurnames(reg), (std::vector<std::string>{"Фамилия1", "Фамилия3"}));
  EXPECT_EQ(PeerSurnames(reg), (std::vector<std::string>{"Фамилия1", "Фамилия3"}));
}

// «Файл», «Добавить из файла» on a maternity register while the disk is full: the document
// another office sent (here register No 1 of the same file, exported by the program) is chosen
// in the open dialog. The program says there is no room for the register's file, naming it; the
// register keeps its three rows, in the list and in the file (read by the program's table and by
// dbfread), and no row is half-written. Room made, the same again: «Добавлено записей: 3».
TEST_F(Explore4Scenario, AddedFromAFileOnAFullDiskSaysSoAndAddsNothingUntilThereIsRoom) {
  const AnsiString reg = MakeRegister("MBENF08030.dbf", 1);
  app_test::WriteAll(TCustFrmP::XmlTemplateName(), app_test::ReadAll(Dir.Path("template/dorvik.xml")));
  TFaultyFileSystem disk;
  TScopedFileSystem scope(disk);
  auto* w = dynamic_cast<TCustFrmP*>(OpenRegister(reg));
  ASSERT_NE(w, nullptr);
  // The document: register No 1 of this file, exported by the program into a folder of its own.
  ForceDirectories(Dir.Path("mail"));
  AnsiString document = Dir.Path("mail/MBENF08031.dbf");
  w->ExportRegister(document, 1);
  w->EndExport(1);
  ASSERT_TRUE(FileExists(document));
  const int before = Ui<int>([&] { return w->dbMain->RecordCount(); });
  std::string message;
  Operate([&] {
    UiDo([&] { disk.AddFault(FullDisk("MBENF08030")); });
    AddFromFileByMenu(document);
    AddAgain();  // the document holds the register's own rows
    message = MessageIfAny();
    Shot("full-disk");
    if (!message.empty()) Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    EXPECT_EQ(Ui<int>([&] { return w->dbMain->RecordCount(); }), before) << "the list changed";
    EXPECT_FALSE(Ui<bool>([&] { return w->dbMain->ControlsDisabled(); })) << "the list stays frozen";
    EXPECT_EQ(Ui<std::vector<std::string>>([&] { return StoredSurnames(reg); }).size(), 3u)
        << "the file holds other rows than before";
    UiDo([&] { disk.ClearFaults(); });
    AddFromFileByMenu(document);
    AddAgain();
    EXPECT_EQ(Answer("Return"), "Добавлено записей: 3");
  });
  EXPECT_EQ(message.find("Недостаточно места на диске для записи файла '" + U(reg) + "'."), 0u)
      << "said: " << message;
  EXPECT_EQ(StoredSurnames(reg).size(), 6u);
  EXPECT_EQ(PeerSurnames(reg).size(), 6u);
}

// ---- The logical control of a maternity register ----------------------------------------------------------

// A maternity register whose second row of the first kind had «в т.ч.» mistyped larger than
// «Сумма» (10000 and 100000): Ctrl+K. The error list shows the title of that kind and one line
// for that row, saying the amount «в т.ч.» is larger than the payment; no other kind has a title.
TEST_F(Explore4Scenario, MaternityLogicalControlListsTheMistypedAmountUnderItsKind) {
  const AnsiString reg = MakeRegister("MBENF08030.dbf", 2);
  {
    TComponent owner(nullptr);
    auto* table = new TmDbfTable(&owner);
    table->SetTableName(reg);
    table->Open();
    for (table->First(); !table->Eof(); table->Next())
      if (table->FieldByName("RTYPE")->AsInteger() == 2 &&
          table->FieldByName("LNAME")->AsString() == A("Фамилия2")) {
        table->Edit();
        table->FieldByName("RSUM")->SetAsFloat(100000);
        table->Post();
        break;
      }
  }
  ASSERT_NE(OpenRegister(reg), nullptr);
  std::vector<std::string> lines;
  Operate([&] {
    Key("ctrl+k");
    TfrPreviewForm* preview = WaitForModal<TfrPreviewForm>();
    if (!preview) {
      Shot("no-list");
      ADD_FAILURE() << "no error list; said: " << MessageIfAny();
      Key("Return");
      return;
    }
    lines = Ui<std::vector<std::string>>([] {
      std::vector<std::string> out;
      for (DM->mtErrLog->First(); !DM->mtErrLog->Eof(); DM->mtErrLog->Next())
        out.push_back(std::to_string(DM->mtErrLog->FieldByName("LINE")->AsInteger()) + " " +
                      U(DM->mtErrLog->FieldByName("ERRTXT")->AsString()));
      return out;
    });
    Shot("errors");
    ClosePreview();
  });
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "0 Реестр \"по беременности и родам\"");
  EXPECT_NE(lines[1].find("больше суммы выплаты"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("100000"), std::string::npos) << lines[1];
}

// ---- The indexation table by the keyboard alone -------------------------------------------------------

// Ctrl+W; Ctrl+Tab to the indexation page; Tab to its grid; Ctrl+End, Insert: a new row; the date
// typed with its points, Tab, the amount with a decimal comma, Tab, the percent, Down: the row is
// written. Ctrl+Del on it and Enter on the question: it goes. Escape leaves the dialog.
TEST_F(Explore4Scenario, IndexationTableRowInsertedTypedPostedAndDeletedByKeysAlone) {
  std::vector<app_test::TIndexRow> afterInsert;
  Operate([&] {
    Key("ctrl+w");
    TDlgCfg* d = WaitForModal<TDlgCfg>();
    ASSERT_NE(d, nullptr);
    // Nothing has the keyboard on opening (see the scenario below): Tab until an edit of the pages
    // has it, for Ctrl+Tab turns the pages only from inside them.
    for (int i = 0; i < 8 && !Ui<bool>([&] {
                      return d->ActiveControl() && d->pgs->ContainsControl(d->ActiveControl());
                    });
         ++i) {
      Key("Tab");
    }
    for (int i = 0; i < 4 && Ui<int>([&] { return d->pgs->ActivePageIndex(); }) != 2; ++i) Key("ctrl+Tab");
    ASSERT_EQ(Ui<int>([&] { return d->pgs->ActivePageIndex(); }), 2)
        << "Ctrl+Tab does not reach the indexation page; the keyboard is on " << U(Ui<AnsiString>([&] {
             return d->ActiveControl() ? d->ActiveControl()->Name() : AnsiString("nothing");
           }));
    TDBGridEh* grid = d->DBGridEh1;
    for (int i = 0; i < 12 && !Ui<bool>([&] { return grid->Focused(); }); ++i) Key("Tab");
    ASSERT_TRUE(Ui<bool>([&] { return grid->Focused(); })) << "Tab does not reach the indexation grid";
    const int before = Ui<int>([] { return DM->mInd->RecordCount(); });
    Key("ctrl+End");
    Key("Insert");
    WaitUntil([] { return DM->mInd->State() == dsInsert; }, "Insert began no row");
    Key("Home");
    Type("01.04.2008");
    Key("Tab");
    Type("1234,56");
    Key("Tab");
    Type("5");
    Shot("typed");
    // Down writes the row; the table keeps its rows in date order, so the typed row becomes the
    // last, and Down from the last row begins an empty one, as the grid does.
    Key("Down");
    WaitUntil(
        [&] {
          for (const app_test::TIndexRow& r : app_test::ReadIndexTable(Dir.Path("DB/index.dbf")))
            if (r.Date == EncodeDate(2008, 4, 1)) return true;
          return false;
        },
        "Down did not write the row");
    Shot("after-down");
    afterInsert = app_test::ReadIndexTable(Dir.Path("DB/index.dbf"));
    // Back onto the typed row (Up drops the empty row begun), then Ctrl+Del.
    Key("Up");
    Shot("after-up");
    const bool onTyped =
        Ui<bool>([] { return DM->mInd->FieldByName("DATEN")->AsDateTime() == EncodeDate(2008, 4, 1); });
    EXPECT_TRUE(onTyped) << "Up does not come back onto the typed row";
    Key("ctrl+Delete");
    WaitForWindow(A(""));
    Shot("delete-question");
    Key("Return");
    WaitUntil([&] { return DM->mInd->RecordCount() == before; }, "Ctrl+Del did not delete");
    Key("Escape");
  });
  const auto typed = std::find_if(afterInsert.begin(), afterInsert.end(), [](const app_test::TIndexRow& r) {
    return r.Date == EncodeDate(2008, 4, 1);
  });
  ASSERT_NE(typed, afterInsert.end()) << "the row typed with points is not in DB/index.dbf";
  EXPECT_DOUBLE_EQ(typed->Summa, 1234.56);
  EXPECT_DOUBLE_EQ(typed->Proci, 5);
  for (const app_test::TIndexRow& r : app_test::ReadIndexTable(Dir.Path("DB/index.dbf")))
    EXPECT_NE(r.Date, EncodeDate(2008, 4, 1)) << "the deleted row is still in DB/index.dbf";
}

// Ctrl+W: the settings dialog opens with the keyboard on its first control, as every dialog of
// the system does, so that the operator may type «ИНН» at once or Ctrl+Tab to another page. Typed
// at once, "7712" lands in «ИНН»; Ctrl+Tab twice shows «Индексация».
TEST_F(Explore4Scenario, SettingsDialogOpensWithTheKeyboardOnItsFirstControl) {
  Operate([&] {
    Key("ctrl+w");
    TDlgCfg* d = WaitForModal<TDlgCfg>();
    ASSERT_NE(d, nullptr);
    Shot("opened");
    EXPECT_TRUE(Ui<bool>([&] { return d->ActiveControl() != nullptr; }))
        << "nothing in the dialog has the keyboard";
    Type("7712");
    EXPECT_EQ(Text(d->e_INN), "7712") << "typing at once went nowhere";
    Key("ctrl+Tab");
    Key("ctrl+Tab");
    EXPECT_EQ(Ui<int>([&] { return d->pgs->ActivePageIndex(); }), 2)
        << "Ctrl+Tab did not go through the pages";
    Key("Escape");
  });
}

// The export parameters (Ctrl+X), the payment control's options (Ctrl+K) and the new register
// (Ctrl+N): each dialog opens with the keyboard on one of its controls, so that an operator who
// works by keys may type, Tab on, or press Enter at once.
TEST_F(Explore4Scenario, EveryDialogOpensWithTheKeyboardOnOneOfItsControls) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  ASSERT_NE(OpenRegister(reg), nullptr);
  Operate([&] {
    auto name = [&](TCustomForm* f) {
      return U(Ui<AnsiString>(
          [&] { return f->ActiveControl() ? f->ActiveControl()->Name() : AnsiString("nothing"); }));
    };
    TDlgParam* p = ExportParameters();
    ASSERT_NE(p, nullptr);
    EXPECT_NE(name(p), "nothing") << "Ctrl+X: nothing in the export parameters has the keyboard";
    Key("Escape");
    WaitUntil([&] { return NoModalWindow(); });
    Key("ctrl+k");
    TfmDlgCtrl* c = WaitForModal<TfmDlgCtrl>();
    ASSERT_NE(c, nullptr);
    EXPECT_NE(name(c), "nothing") << "Ctrl+K: nothing in the control's options has the keyboard";
    Key("Escape");
    WaitUntil([&] { return NoModalWindow(); });
    Key("ctrl+n");
    TNewDlg* n = WaitForModal<TNewDlg>();
    ASSERT_NE(n, nullptr);
    EXPECT_NE(name(n), "nothing") << "Ctrl+N: nothing in the new register dialog has the keyboard";
    Key("Escape");
  });
}

// The calendar of an indexation date by keys: Alt+Down opens it on the cell's date, Right moves a
// day, Enter takes it; Alt+Down, Down (a week on), Escape: the cell keeps the date taken.
TEST_F(Explore4Scenario, IndexationCalendarTakesArrowsAndEnterAndEscapeLeavesTheDate) {
  Operate([&] {
    TDlgCfg* d = SettingsOnIndexationPage();
    ASSERT_NE(d, nullptr);
    TDBGridEh* g = d->DBGridEh1;
    const TRect cell = Ui<TRect>([&] { return g->CellRect(g->IndicatorOffset(), 1); });
    Click(g, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    const TDateTime date = Ui<TDateTime>([] { return DM->mInd->FieldByName("DATEN")->AsDateTime(); });
    Key("F2");
    auto editor = [&] { return dynamic_cast<TDBGridInplaceEdit*>(g->InplaceEditor()); };
    WaitUntil([&] { return editor() && editor()->Visible(); }, "no editor on the date");
    Key("alt+Down");
    WaitUntil([&] { return editor()->ListVisible(); }, "Alt+Down did not open the calendar");
    Key("Right");
    Shot("right");
    Key("Return");
    WaitUntil([&] { return !editor()->ListVisible(); }, "Enter left the calendar open");
    const std::string next = U(FormatDateTime("dd.mm.yyyy", date + 1));
    AwaitText([&] { return editor()->Text(); }, next, "Right and Enter in the calendar");
    Key("alt+Down");
    WaitUntil([&] { return editor()->ListVisible(); }, "Alt+Down again");
    Key("Down");
    Key("Escape");
    WaitUntil([&] { return !editor()->ListVisible(); }, "Escape left the calendar open");
    EXPECT_TRUE(Ui<bool>([&] { return d->Showing(); })) << "Escape in the calendar closed the dialog";
    EXPECT_EQ(Text(editor()), next) << "Escape in the calendar changed the date";
    Shot("escaped");
    Key("Escape");
    Key("Escape");
  });
}

// ---- A long sorted list and its card --------------------------------------------------------------------

// Four hundred records sorted by a click on the «ФИО» title, a click on the fifth row shown,
// Ctrl+Enter: the card shows that row. Its surname typed over, Ctrl+S, Ctrl+Enter: the list shows
// the mended row current; the file holds 400 rows with the clicked one mended. Clicked again, the
// title sorts the other way and a clicked row again reaches the card.
TEST_F(Explore4Scenario, SortedByATitleClickTheCardShowsAndMendsTheRowClicked) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 400);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  std::string clicked;
  Operate([&] {
    const auto titleRect = [&] {
      return Ui<TRect>([&] {
        const int col = w->ColumnOfField("FIO")->Index() + w->grdMain->IndicatorOffset();
        return w->grdMain->CellRect(col, 0);
      });
    };
    TRect title = titleRect();
    Click(w->grdMain, (title.Left + title.Right) / 2, title.Bottom - 6);
    WaitUntil([&] { return w->ColumnOfField("FIO")->Title()->SortMarker() != smNoneEh; },
              "the title click did not sort");
    const TRect row5 = Ui<TRect>([&] { return w->grdMain->CellRect(title.Left > 0 ? 1 : 1, 5); });
    Click(w->grdMain, (title.Left + title.Right) / 2, (row5.Top + row5.Bottom) / 2);
    Settle();
    clicked = Surname(w);
    Shot("clicked");
    Key("ctrl+Return");
    WaitUntil([&] { return w->CardShown(); }, "the card on Ctrl+Enter");
    AwaitText([&] { return w->eFNAME->Text(); }, clicked, "the card shows another row");
    Fill(w->eFNAME, "Петрова", "«Фамилия»");
    Post(w, "the mended surname");
    Key("ctrl+Return");
    WaitUntil([&] { return w->GridShown(); }, "the list on Ctrl+Enter");
    EXPECT_EQ(Surname(w), "Петрова") << "another row is current after the card";
    Shot("mended");
    // The other way round.
    title = titleRect();
    Click(w->grdMain, (title.Left + title.Right) / 2, title.Bottom - 6);
    Settle();
    const TRect row3 = Ui<TRect>([&] { return w->grdMain->CellRect(1, 3); });
    Click(w->grdMain, (title.Left + title.Right) / 2, (row3.Top + row3.Bottom) / 2);
    Settle();
    const std::string second = Surname(w);
    Key("ctrl+Return");
    WaitUntil([&] { return w->CardShown(); }, "the card on Ctrl+Enter");
    AwaitText([&] { return w->eFNAME->Text(); }, second, "the card shows another row");
    Key("ctrl+Return");
  });
  const std::vector<std::string> stored = StoredSurnames(reg);
  EXPECT_EQ(stored.size(), 400u);
  EXPECT_EQ(std::count(stored.begin(), stored.end(), "Петрова"), 1);
  EXPECT_EQ(std::count(stored.begin(), stored.end(), clicked), 0)
      << "the clicked row " << clicked << " was not mended";
}

// ---- Maximised and restored around an open card ---------------------------------------------------------

// The card on the screen; the main window maximised by a double click on its title bar, then
// restored the same way: every edit of the card lies within the window each time, and once restored
// the window and the card's first edit are where they were; a click into «Фамилия» takes typing.
TEST_F(Explore4Scenario, MaximisedAndRestoredTheCardKeepsItsEditsInTheWindow) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  auto* w = dynamic_cast<TFrmT1*>(OpenRegister(reg));
  ASSERT_NE(w, nullptr);
  Operate([&] {
    Key("ctrl+Return");
    WaitUntil([&] { return w->CardShown(); }, "the card on Ctrl+Enter");
    const std::vector<TWinControl*> edits = {w->eFNAME, w->eNAME, w->eMNAME, w->eADR, w->eTDOC,
                                             w->eSDOC,  w->eNDOC, w->eBDATE, w->eSUM, w->eRSUM};
    const auto outside = [&] {
      return Ui<std::string>([&] {
        std::string out;
        const TPoint o = fmMain->ClientToScreen({0, 0});
        const TRect client{o.X, o.Y, o.X + fmMain->ClientWidth(), o.Y + fmMain->ClientHeight()};
        for (TWinControl* e : edits) {
          const TPoint p = e->ClientToScreen({0, 0});
          if (!e->Showing() || p.X < client.Left || p.Y < client.Top || p.X + e->Width() > client.Right + 2 ||
              p.Y + e->Height() > client.Bottom + 2)
            out += U(e->Name()) + " ";
        }
        return out;
      });
    };
    const auto placeOf = [&](TControl* c) {
      return Ui<TPoint>([&] {
        const TPoint p = c->ClientToScreen({0, 0});
        const TPoint f = fmMain->ClientToScreen({0, 0});
        return TPoint{p.X - f.X, p.Y - f.Y};
      });
    };
    const TRect normal = Ui<TRect>([] {
      return TRect{fmMain->Left(), fmMain->Top(), fmMain->Left() + fmMain->Width(),
                   fmMain->Top() + fmMain->Height()};
    });
    const TPoint first = placeOf(w->eFNAME);
    EXPECT_EQ(outside(), "") << "edits out of the window before maximising";
    const TPoint mid = Ui<TPoint>([] {
      return TPoint{fmMain->Left() + fmMain->Width() / 2, fmMain->Top() - 8};
    });
    X().DoubleClick(mid.X, mid.Y);
    Settle();
    WaitUntil([] { return fmMain->WindowState() == wsMaximized; }, "not maximised");
    WaitForSteadyPlace(fmMain);
    Shot("maximised");
    EXPECT_EQ(outside(), "") << "edits out of the maximised window";
    const TPoint mid2 = Ui<TPoint>([] {
      return TPoint{fmMain->Left() + fmMain->Width() / 2, fmMain->Top() - 8};
    });
    X().DoubleClick(mid2.X, mid2.Y);
    Settle();
    WaitUntil([] { return fmMain->WindowState() == wsNormal; }, "not restored");
    WaitForSteadyPlace(fmMain);
    Shot("restored");
    EXPECT_EQ(outside(), "") << "edits out of the restored window";
    const TRect back = Ui<TRect>([] {
      return TRect{fmMain->Left(), fmMain->Top(), fmMain->Left() + fmMain->Width(),
                   fmMain->Top() + fmMain->Height()};
    });
    EXPECT_EQ(back.Right - back.Left, normal.Right - normal.Left) << "restored to another width";
    EXPECT_EQ(back.Bottom - back.Top, normal.Bottom - normal.Top) << "restored to another height";
    const TPoint again = placeOf(w->eFNAME);
    EXPECT_EQ(again.X, first.X);
    EXPECT_EQ(again.Y, first.Y);
    Fill(w->eFNAME, "Иванова", "«Фамилия»");
    EXPECT_EQ(Text(w->eFNAME), "Иванова");
    Key("Escape");
  });
}

// ---- A maternity register exported as XML ---------------------------------------------------------------

// A maternity register of two rows of each kind in register No 1: Ctrl+X, OK, the proposed name
// taken, the act closed. The file in "OUT" (an archive, or the XML document itself where no
// archiver is at hand) holds an XML document xmllint reads without a fault, naming each of the six
// recipients.
TEST_F(Explore4Scenario, MaternityRegisterExportedAsAnXmlDocumentAPeerReads) {
  // The sender's and the receiver's names as offices write them: quotes, an ampersand, angle
  // brackets.
  app_test::WriteAll(Dir.IniFile(), A("[LPU]\r\nNAME=УСЗН \"Центр\" & К\r\nFNAME=Фонд <ФСС>\r\n"));
  DM->LoadCfg();
  const AnsiString reg = MakeRegister("MBENF08030.dbf", 2);
  // The export's template is named after the executable: here, the test program.
  app_test::WriteAll(TCustFrmP::XmlTemplateName(), app_test::ReadAll(Dir.Path("template/dorvik.xml")));
  ASSERT_NE(OpenRegister(reg), nullptr);
  Operate([&] {
    TDlgParam* dlg = ExportParameters();
    ASSERT_NE(dlg, nullptr);
    Shot("parameters");
    Click(dlg->OKBtn);
    WaitForWindow(A("Сохранить"));
    Shot("save");
    Key("Return");
    // A new file: the dialog asks before creating it.
    WaitUntil(
        [] {
          for (const TShownWindow& s : ShownWindows())
            if (s.Innermost && s.Active && s.Caption.find(A("Сохранить")) == AnsiString::npos) return true;
          return false;
        },
        "the question before the new file is created");
    Key("Return");
    TfrPreviewForm* preview = WaitForModal<TfrPreviewForm>();
    if (!preview) {
      Shot("no-act");
      ADD_FAILURE() << "no act; said: " << MessageIfAny();
      Key("Return");
      return;
    }
    Shot("act");
    ClosePreview();
  });
  const std::string out = U(Dir.Path("OUT"));
  // The archive unpacked in the test's own folder, by 7z whatever kind of archive it is.
  const std::string work = U(Dir.Path("xml-export"));
  ForceDirectories(Utf8ToAnsi(work));
  std::string xml;
  if (FileExists(Dir.Path("OUT/MBENF08031.xml"))) {
    xml = out + "/MBENF08031.xml";
  } else {
    for (const char* archive : {"MBENF08031.zip", "MBENF08031.rar"})
      if (FileExists(Dir.Path(AnsiString("OUT/") + archive)))
        std::system(("cd '" + work + "' && 7z x -y '" + out + "/" + archive + "' >/dev/null").c_str());
    if (FileExists(Utf8ToAnsi(work + "/MBENF08031.xml"))) xml = work + "/MBENF08031.xml";
  }
  ASSERT_FALSE(xml.empty()) << "nothing in OUT: " << out;
  const std::vector<std::string> lint = CommandLines("xmllint --noout '" + xml + "'");
  EXPECT_TRUE(lint.empty()) << "xmllint finds the document ill-formed: " << (lint.empty() ? "" : lint.front());
  std::string data;
  ASSERT_TRUE(ReadFileContents(Utf8ToAnsi(xml), data));
  for (const char* name : {"Фамилия1", "Фамилия2"}) EXPECT_NE(data.find(A(name)), std::string::npos) << name;
  // The first kind first, the sender and the receiver named.
  const size_t k1 = data.find("<BENEFIT1"), k2 = data.find("<BENEFIT2"), k3 = data.find("<BENEFIT3");
  EXPECT_TRUE(k1 < k2 && k2 < k3) << "the kinds are not in order";
  EXPECT_NE(data.find(A("FROM=\"УСЗН &quot;Центр&quot; &amp; К\"")), std::string::npos)
      << U(data.substr(0, 200));
  EXPECT_NE(data.find(A("TO=\"Фонд &lt;ФСС&gt;\"")), std::string::npos) << U(data.substr(0, 200));
}

}  // namespace
}  // namespace op_test
