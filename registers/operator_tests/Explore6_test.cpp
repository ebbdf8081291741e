// The register lists as a new operator works them: a long allowance or maternity list walked by
// the keys, the wheel and the scroll bar; its columns widened, moved and sorted before the program
// ends and starts again; rows chosen with Shift and Ctrl, copied, pasted and deleted; an amount
// typed with a decimal comma; the find dialog typed into in Cyrillic; the list's menu and the
// card left with Escape. Each scenario repeats what the operator did, with keys and clicks through
// the X server, and checks what the operator sees and what the file holds.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/base/FileSystem.h"
#include "grid/DBGridEh.h"
#include "grid/DBGridEhFindDlgs.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrame.h"
#include "registers/uCustFrmP.h"
#include "registers/ufrmt1.h"

namespace op_test {
namespace {

class Explore6Scenario : public OperatorTest {
 protected:
  std::string Surname(TCustFrame* w) {
    return U(Ui<AnsiString>([&] { return w->dbMain->FieldByName("LNAME")->AsString(); }));
  }
  int RecNo(TCustFrame* w) {
    return Ui<int>([&] { return w->dbMain->RecNo(); });
  }
  int Count(TCustFrame* w) {
    return Ui<int>([&] { return w->dbMain->RecordCount(); });
  }
  std::string Text(TControl* c) {
    return U(Ui<AnsiString>([&] { return c->Text(); }));
  }
  // The footer's text under the column of `field`, as the list shows it.
  std::string Footer(TCustFrame* w, const char* field) {
    return U(Ui<AnsiString>([&] {
      TColumnEh* c = w->ColumnOfField(field);
      return c ? w->grdMain->FooterValueText(0, c->Index()) : AnsiString("?");
    }));
  }
  // The middle of the title cell of `field`'s column, near the bottom of its lowest title line.
  TRect TitleCell(TCustFrame* w, const char* field) {
    return Ui<TRect>([&] {
      const int col = w->ColumnOfField(field)->Index() + w->grdMain->IndicatorOffset();
      return w->grdMain->CellRect(col, 0);
    });
  }
  // The grid's data row (from 0 under the titles) on the screen at row `row` of the page.
  TRect RowCell(TCustFrame* w, const char* field, int row) {
    return Ui<TRect>([&] {
      const int col = w->ColumnOfField(field)->Index() + w->grdMain->IndicatorOffset();
      return w->grdMain->CellRect(col, w->grdMain->TitleOffset() + row);
    });
  }
  // The rows a peer reader of dBase files finds in the file: "LNAME|SUM" per live row.
  static std::vector<std::string> PeerRows(const AnsiString& file) {
    return PeerRead(file, "r['LNAME'] + '|' + ('%.2f' % r['SUM'])");
  }
  static std::string Bytes(const AnsiString& file) {
    std::string data;
    ReadFileContents(file, data);
    return data;
  }
  // Answers the message showing now by a click on its button `button`; its text.
  std::string AnswerWith(const char* button) {
    const std::string text = U(WaitForMessage());
    ClickShown(kProgramTitle, "button", A(button));
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    return text;
  }
  // Answers any message showing now with Enter; its text.
  std::string AnswerAnyMessage() {
    const std::string text = MessageIfAny();
    if (!text.empty()) {
      Key("Return");
      WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    }
    return text;
  }
};

// ---- A long list walked --------------------------------------------------------------------------------

// Three hundred allowance rows. Ctrl+End goes to row 300, PgUp a page back, Ctrl+Home to row 1,
// PgDn a page on; End and Home go to the last and first column of the row; the wheel turned
// towards the operator moves on, and a click on the scroll bar below its thumb shows a later page.
// Ctrl+Enter then shows on the card the row the cursor is on, and a double click on a row of the
// list shows that row.
TEST_F(Explore6Scenario, LongListWalkedByKeysWheelAndScrollBarAndTheCardShowsTheCurrentRow) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 300);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  int afterEnd = 0, afterPgUp = 0, afterHome = 0, afterPgDn = 0, afterWheel = 0, pageDown = 0;
  int colEnd = -1, colHome = -1, topBefore = 0, topAfter = 0;
  std::string onCard, current, onCard2, clicked;
  Operate([&] {
    ASSERT_NO_FATAL_FAILURE(ClickFirstRow(w));
    Key("ctrl+End");
    WaitUntil([&] { return w->dbMain->RecNo() == 300; });
    afterEnd = RecNo(w);
    Key("Prior");
    afterPgUp = RecNo(w);
    Key("ctrl+Home");
    WaitUntil([&] { return w->dbMain->RecNo() == 1; });
    afterHome = RecNo(w);
    Key("Next");
    afterPgDn = RecNo(w);
    pageDown = Ui<int>([&] { return w->grdMain->VisibleDataRowCount(); });
    Key("End");
    colEnd = Ui<int>([&] { return w->grdMain->SelectedIndex(); });
    Key("Home");
    colHome = Ui<int>([&] { return w->grdMain->SelectedIndex(); });
    // The wheel over the list.
    const TPoint mid = ScreenPoint(w->grdMain);
    X().MoveTo(mid.X, mid.Y);
    Settle();
    const int beforeWheel = RecNo(w);
    X().Wheel(-3);
    Settle();
    afterWheel = RecNo(w) - beforeWheel;
    // A click on the vertical scroll bar, low in its trough.
    topBefore = RecNo(w);
    const TPoint bar = Ui<TPoint>([&] {
      return w->grdMain->ClientToScreen({w->grdMain->ClientWidth() + 6, w->grdMain->ClientHeight() - 30});
    });
    X().Click(bar.X, bar.Y);
    Settle();
    topAfter = RecNo(w);
    Shot("scrolled");
    current = Surname(w);
    Key("ctrl+Return");
    WaitUntil([&] { return w->CardShown(); }, "the card on Ctrl+Enter");
    onCard = Text(w->eFNAME);
    Key("ctrl+Return");
    WaitUntil([&] { return w->GridShown(); }, "the list again");
    // A double click on the fourth row of the page.
    const TRect cell = RowCell(w, "FIO", 3);
    DoubleClick(w->grdMain, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    WaitUntil([&] { return w->CardShown(); }, "the card on a double click");
    clicked = Surname(w);
    onCard2 = Text(w->eFNAME);
    Shot("card");
  });
  EXPECT_EQ(afterEnd, 300) << "Ctrl+End did not reach the last row";
  EXPECT_GT(afterPgUp, 250) << "PgUp went too far";
  EXPECT_LT(afterPgUp, 300) << "PgUp did not move";
  EXPECT_EQ(afterHome, 1) << "Ctrl+Home did not reach the first row";
  EXPECT_GT(afterPgDn, 1) << "PgDn did not move";
  EXPECT_LE(afterPgDn, pageDown + 1) << "PgDn went more than a page";
  EXPECT_EQ(colEnd, Ui<int>([&] { return w->grdMain->Columns()->Count() - 1; })) << "End did not reach the last column";
  EXPECT_EQ(colHome, 0) << "Home did not reach the first column";
  EXPECT_GT(afterWheel, 0) << "the wheel did not move the list";
  EXPECT_GT(topAfter, topBefore) << "a click on the scroll bar did not move on";
  EXPECT_EQ(onCard, current) << "the card shows another row than the list's current one";
  EXPECT_EQ(onCard2, clicked) << "the card shows another row than the one double-clicked";
}

// ---- Columns widened, moved and sorted, then a restart ----------------------------------------------------

// A maternity register of 200 rows of each kind, on the pregnancy page. The «ФИО» column widened by
// dragging its title's right border 60 pixels; the «Адрес» column dragged by its title to the left
// of «ФИО»; the «Сумма» title clicked twice (descending). The list keeps its 200 rows, each shown
// whole; the widths, the order and the sort are what the operator made. «Выход», the program
// started again and the register opened from the recent files: the file is byte for byte what it
// was (sorting and arranging the list write nothing), the list shows its 200 rows in the file's
// order, and the footer's total is the file's.
TEST_F(Explore6Scenario, ColumnsWidenedMovedAndSortedThenAnExitAndARestartLoseNothing) {
  const AnsiString reg = MakeRegister("MBENF08030.dbf", 200);
  const std::string before = Bytes(reg);
  auto* w = dynamic_cast<TCustFrmP*>(OpenRegister(reg));
  ASSERT_NE(w, nullptr);
  int widthBefore = 0, widthAfter = 0, addressBefore = -1, addressAfter = -1, fioAfter = -1, rows = 0;
  std::vector<std::string> names;
  std::string footer;
  Operate([&] {
    ASSERT_NO_FATAL_FAILURE(ClickFirstRow(w));
    widthBefore = Ui<int>([&] { return w->ColumnOfField("FIO")->Width(); });
    const TRect fio = TitleCell(w, "FIO");
    // The border between «ФИО» and the next title, low in the title.
    const TPoint from = ScreenPoint(w->grdMain, fio.Right - 1, fio.Bottom - 5);
    X().MoveTo(from.X, from.Y);
    Settle();
    X().Press(1);
    for (int dx = 10; dx <= 60; dx += 10) {
      X().MoveTo(from.X + dx, from.Y);
      Settle();
    }
    X().Release(1);
    Settle();
    widthAfter = Ui<int>([&] { return w->ColumnOfField("FIO")->Width(); });
    Shot("widened");
    // «Адрес» dragged by its title onto the left part of «ФИО».
    addressBefore = Ui<int>([&] { return w->ColumnOfField("ADDRESS")->Index(); });
    const TRect adr = TitleCell(w, "ADDRESS");
    const TRect fio2 = TitleCell(w, "FIO");
    const TPoint a = ScreenPoint(w->grdMain, (adr.Left + adr.Right) / 2, adr.Bottom - 5);
    const TPoint b = ScreenPoint(w->grdMain, fio2.Left + 5, fio2.Bottom - 5);
    X().MoveTo(a.X, a.Y);
    Settle();
    X().Press(1);
    for (int i = 1; i <= 10; ++i) {
      X().MoveTo(a.X + (b.X - a.X) * i / 10, a.Y);
      Settle();
    }
    X().Release(1);
    Settle();
    addressAfter = Ui<int>([&] { return w->ColumnOfField("ADDRESS")->Index(); });
    fioAfter = Ui<int>([&] { return w->ColumnOfField("FIO")->Index(); });
    Shot("moved");
    // End brings the last columns into sight; «Сумма» clicked twice.
    Key("End");
    for (int i = 0; i < 2; ++i) {
      const TRect sum = TitleCell(w, "SUM");
      Click(w->grdMain, (sum.Left + sum.Right) / 2, sum.Bottom - 5);
    }
    Shot("sorted");
    rows = Count(w);
    names = Surnames(w);
  });
  EXPECT_EQ(widthAfter, widthBefore + 60) << "the border's drag did not widen «ФИО» by what it moved";
  EXPECT_EQ(addressAfter, fioAfter - 1) << "«Адрес» (at " << addressBefore << ") was not put before «ФИО»";
  EXPECT_EQ(Ui<int>([&] { return (int)w->ColumnOfField("SUM")->Title()->SortMarker(); }), (int)smDownEh)
      << "two clicks on «Сумма» did not sort it descending";
  EXPECT_EQ(rows, 200);
  EXPECT_EQ(names.size(), 200u);
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.rfind("Фамилия", 0) != 0; }), 0)
      << "a surname was garbled";
  EXPECT_EQ(Bytes(reg), before) << "arranging the list changed the file";

  Operate([&] {
    ClickShown("", "menu", A("Выход"));
    EXPECT_EQ(U(WaitForMessage()), "Завершить работу?");
    Key("Return");
  });
  ASSERT_TRUE(RestartProgram());
  EXPECT_EQ(Bytes(reg), before) << "ending the program changed the file";
  TCustFrame* again = nullptr;
  Operate([&] {
    ClickShown("", "menu", A("Файл"));
    ClickShown("", "menu", "1 "_a + reg);
    WaitUntil([&] { return fmMain->CurrentFrame() && fmMain->CurrentFrame()->IsOpen(); },
              "the register opened from the recent files");
    again = Ui<TCustFrame*>([] { return fmMain->CurrentFrame(); });
    if (!again) return;
    rows = Count(again);
    names = Surnames(again);
    footer = Footer(again, "SUM");
    Shot("restarted");
  });
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(rows, 200);
  ASSERT_EQ(names.size(), 200u);
  EXPECT_EQ(names.front(), "Фамилия1");
  EXPECT_EQ(names.back(), "Фамилия200");
  EXPECT_EQ(footer, "2000000.00");
  EXPECT_EQ(Bytes(reg), before);
}

// ---- Rows chosen, copied, pasted and deleted ----------------------------------------------------------

// An allowance register of 300 rows (SOBES08030) and another of 5 (SOBES08031), and a maternity
// register. Row 3 clicked, Shift+click on row 5, Ctrl+click on row 7: the cursor is on row 7;
// Shift+Down (the list's key for taller rows) leaves it there. Ctrl+C copies the row the cursor is
// on. The other allowance register opened and its list clicked, Ctrl+V: it has six rows, the sixth
// being row 7's surname and amount, the footer's total grown by that amount; on the maternity page,
// Ctrl+V is refused by the childbirth checks (no sick-leave sheet), the row waits on the card with
// the surname and is cancelled. Back in the second allowance register, rows 2 to 4 chosen by a
// click and a Shift+click, Ctrl+Del, «Да»: the row the question was about (the current one, 4)
// goes, the other five stay, in the list, its footer and the file.
TEST_F(Explore6Scenario, RowsChosenWithShiftAndCtrlCopyPasteAndDeleteOnlyWhatTheCursorIsOn) {
  const AnsiString a1 = MakeRegister("SOBES08030.dbf", 300);
  const AnsiString a2 = MakeRegister("SOBES08031.dbf", 5);
  const AnsiString m = MakeRegister("MBENF08030.dbf", 3);
  {
    // Row 7 carries an amount of its own.
    TmDbfTable t(nullptr);
    t.SetTableName(a1);
    t.Open();
    t.SetRecNo(7);
    t.Edit();
    t.FieldByName("SUM")->SetAsFloat(1234.56);
    t.Post();
    t.Close();
  }
  auto* w = OpenRegister<TFrmT1>(a1);
  ASSERT_NE(w, nullptr);
  auto* mw = OpenRegister<TCustFrmP>(m);
  ASSERT_NE(mw, nullptr);
  std::string cursor, pasted, pastedSum, footerPasted, onMaternity, toMaternity, deletedName, footerAfterDelete,
      question;
  int rowsPasted = 0, maternityRows = 0, rowsAfterDelete = 0, maternityBefore = Count(mw);
  Operate([&] {
    ClickPageTab(1);
    ASSERT_NO_FATAL_FAILURE(PickRow(w, 3));
    const int top = Ui<int>([&] { return w->grdMain->TopRow() - w->grdMain->TitleOffset(); });
    auto rowPoint = [&](int recNo) {
      const TRect r = RowCell(w, "FIO", recNo - 1 - top);
      return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    };
    TPoint p = rowPoint(5);
    TPoint s = ScreenPoint(w->grdMain, p.X, p.Y);
    // Shift+click and Ctrl+click as a hand makes them: the modifier held around the click.
    X().MoveTo(s.X, s.Y);
    Settle();
    ClickHolding("shift", s);
    p = rowPoint(7);
    s = ScreenPoint(w->grdMain, p.X, p.Y);
    ClickHolding("ctrl", s);
    Key("shift+Down");
    Shot("chosen");
    cursor = Surname(w);
    Key("ctrl+c");
    UiDo([&] { fmMain->OpenRegisterFile(a2); });
    TCustFrame* w2 = Ui<TCustFrame*>([] { return fmMain->CurrentFrame(); });
    ASSERT_NE(w2, nullptr);
    ASSERT_NO_FATAL_FAILURE(ClickFirstRow(w2));
    Key("ctrl+v");
    AnswerAnyMessage();
    WaitUntil([&] { return w2->dbMain->RecordCount() == 6; });
    rowsPasted = Count(w2);
    pasted = Surname(w2);
    pastedSum = U(Ui<AnsiString>([&] { return w2->dbMain->FieldByName("SUM")->DisplayText(); }));
    footerPasted = Footer(w2, "SUM");
    Shot("pasted");
    ClickPageTab(2);
    ASSERT_NO_FATAL_FAILURE(ClickFirstRow(mw));
    Key("ctrl+v");
    toMaternity = Answer("Return");
    WaitUntil([&] { return mw->CardShown() && mw->IsEditing(); }, "the refused row on the card");
    onMaternity = Surname(mw);
    Key("ctrl+c");  // «Отменить изменения»
    WaitUntil([&] { return !mw->IsEditing(); }, "the refused row cancelled");
    Key("ctrl+Return");
    WaitUntil([&] { return mw->GridShown(); }, "the maternity list again");
    maternityRows = Count(mw);
    // Rows 2 to 4 of the second allowance register chosen, Ctrl+Del.
    ClickPageTab(1);
    ASSERT_NO_FATAL_FAILURE(PickRow(w2, 2));
    {
      const TRect r = RowCell(w2, "FIO", 3);
      const TPoint q = ScreenPoint(w2->grdMain, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
      ClickHolding("shift", q);
    }
    deletedName = Surname(w2);
    Key("ctrl+Delete");
    question = U(WaitForMessage());
    Shot("delete-question");
    ClickShown(kProgramTitle, "button", A("Да"));
    WaitUntil([&] { return NoModalWindow(); }, "the question to close");
    rowsAfterDelete = Count(w2);
    footerAfterDelete = Footer(w2, "SUM");
    Shot("deleted");
  });
  EXPECT_EQ(cursor, "Фамилия7") << "Shift+click, Ctrl+click and Shift+Down left the cursor elsewhere";
  EXPECT_EQ(rowsPasted, 6) << "Ctrl+V into the other allowance register";
  EXPECT_EQ(pasted, "Фамилия7");
  EXPECT_EQ(pastedSum, "1234.56");
  EXPECT_EQ(footerPasted, "17509.56") << "the footer's total after the paste";
  EXPECT_EQ(toMaternity, "Ошибка в серии или в номере листка нетрудоспособности.");
  EXPECT_EQ(maternityRows, maternityBefore) << "a row the maternity checks refused was stored";
  EXPECT_EQ(onMaternity, "Фамилия7");
  EXPECT_EQ(question, "Удалить запись?");
  EXPECT_EQ(rowsAfterDelete, 5) << "Ctrl+Del took more or less than the row asked about";
  EXPECT_EQ(deletedName, "Фамилия4");
  EXPECT_EQ(footerAfterDelete, "14254.56") << "the footer's total after the delete";
  EXPECT_EQ(PeerRows(a2), (std::vector<std::string>{"Фамилия1|3255.00", "Фамилия2|3255.00", "Фамилия3|3255.00",
                                                      "Фамилия5|3255.00", "Фамилия7|1234.56"}));
  EXPECT_EQ(PeerRows(a1).size(), 300u) << "the register copied from lost or gained rows";
}

// ---- An amount typed with a decimal comma ---------------------------------------------------------------

// PgDn and two rows down in a 300-row allowance register, Ctrl+Enter, «Сумма» typed over with
// «2087,88», Ctrl+S (the amount's question answered yes), Ctrl+Enter back: the row shows 2087.88,
// the footer's total is the other 299 rows' 3255.00 each and 2087.88, and the file holds 2087.88 in
// that row. The same on the pregnancy page of a maternity register with «15000,5».
TEST_F(Explore6Scenario, AmountTypedWithACommaShowsInTheRowTheFooterAndTheFile) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 300);
  const AnsiString mreg = MakeRegister("MBENF08030.dbf", 100);
  auto* w = OpenRegister<TFrmT1>(reg);
  ASSERT_NE(w, nullptr);
  auto* m = OpenRegister<TCustFrmP>(mreg);
  ASSERT_NE(m, nullptr);
  int row = 0, mrow = 0;
  std::string shown, footer, mshown, mfooter, left, mleft;
  Operate([&] {
    // From the list, the current row's card: «Сумма» typed over, Ctrl+S (any question answered
    // yes), and back to the list. The surname and number of the row the list came back on, the
    // row's amount as shown and the footer's total.
    const auto typeSum = [&](TCustFrame* f, TWinControl* sum, const char* text, std::string& where,
                             std::string& amount, std::string& total) {
      Key("ctrl+Return");
      WaitUntil([&] { return f->CardShown(); }, "the card");
      Fill(sum, text, "«Сумма»");
      Key("ctrl+s");
      WaitUntil([&] { return !f->IsEditing() || ModalShown(); }, "the card to post, or a message");
      AnswerAnyMessage();
      WaitUntil([&] { return !f->IsEditing(); }, "the card to post");
      Key("ctrl+Return");
      WaitUntil([&] { return f->GridShown(); }, "the list again");
      where = Surname(f) + "@" + std::to_string(RecNo(f));
      amount = U(Ui<AnsiString>([&] { return f->dbMain->FieldByName("SUM")->DisplayText(); }));
      total = Footer(f, "SUM");
    };
    ClickPageTab(1);
    ASSERT_NO_FATAL_FAILURE(ClickFirstRow(w));
    Key("Next");
    Key("Down");
    Key("Down");
    row = RecNo(w);
    ASSERT_NO_FATAL_FAILURE(typeSum(w, w->eSUM, "2087,88", left, shown, footer));
    Shot("allowance");

    ClickPageTab(2);
    ASSERT_NO_FATAL_FAILURE(ClickFirstRow(m));
    Key("Next");
    Key("Down");
    mrow = RecNo(m);
    ASSERT_NO_FATAL_FAILURE(typeSum(m, m->eSUM, "15000,5", mleft, mshown, mfooter));
    Shot("maternity");
  });
  EXPECT_EQ(left, "Фамилия" + std::to_string(row) + "@" + std::to_string(row)) << "the list came back on another row";
  EXPECT_EQ(shown, "2087.88");
  EXPECT_EQ(footer, "975332.88");
  const std::vector<std::string> rows = PeerRows(reg);
  ASSERT_EQ(rows.size(), 300u);
  EXPECT_EQ(rows[row - 1], "Фамилия" + std::to_string(row) + "|2087.88");
  EXPECT_EQ(mleft, "Фамилия" + std::to_string(mrow) + "@" + std::to_string(mrow));
  EXPECT_EQ(mshown, "15000.50");
  EXPECT_EQ(mfooter, "1005000.50");
  const std::vector<std::string> mrows = PeerRows(mreg);
  ASSERT_EQ(mrows.size(), 300u);
  EXPECT_EQ(mrows[mrow - 1], "Фамилия" + std::to_string(mrow) + "|15000.50");
}

// ---- The find dialog --------------------------------------------------------------------------------------

// A 300-row allowance register sorted by a click on «ФИО», a cell of that column clicked, Ctrl+F,
// «фамилия15» typed by the keys and Enter: the first match in the list's order, «Фамилия15», is
// current; «Найти далее» goes on to «Фамилия150». Escape closes the dialog, with the keyboard back
// on the list. «ФИО» clicked twice more (natural order), «Номер реестра» clicked (sorted by it), an
// «ФИО» cell clicked, Ctrl+F, «Фамилия27» typed, Enter and «Найти далее»: «Фамилия27», then
// «Фамилия270».
TEST_F(Explore6Scenario, FindDialogTakesCyrillicFromTheKeysInASortedAndAnUnsortedColumn) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 300);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  std::string first, next, typed, first2, next2;
  Operate([&] {
    ASSERT_NO_FATAL_FAILURE(ClickFirstRow(w));
    TRect title = TitleCell(w, "FIO");
    Click(w->grdMain, (title.Left + title.Right) / 2, title.Bottom - 5);
    WaitUntil([&] { return w->ColumnOfField("FIO")->Title()->SortMarker() == smUpEh; }, "the sort by «ФИО»");
    TRect cell = RowCell(w, "FIO", 1);
    Click(w->grdMain, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    Key("ctrl+f");
    TDBGridEhFindDlg* find = WaitForModal<TDBGridEhFindDlg>(TShownAs::Modeless);
    ASSERT_NE(find, nullptr);
    WaitUntil([&] { return find->cbText->Focused(); }, "the keyboard in «Образец»");
    Key("ctrl+a");
    Type("фамилия15");
    typed = Text(find->cbText);
    Key("Return");
    WaitUntil([&] { return w->dbMain->FieldByName("LNAME")->AsString() == A("Фамилия15"); });
    first = Surname(w);
    Click(find->bFind);
    WaitUntil([&] { return w->dbMain->FieldByName("LNAME")->AsString() == A("Фамилия150"); });
    next = Surname(w);
    Shot("sorted-found");
    Key("Escape");
    WaitUntil([&] { return !AnyShown<TDBGridEhFindDlg>(); }, "the find dialog to close");
    WaitUntil([&] { return w->grdMain->Focused(); }, "the list to have the keyboard");

    for (int i = 0; i < 2; ++i) {
      title = TitleCell(w, "FIO");
      Click(w->grdMain, (title.Left + title.Right) / 2, title.Bottom - 5);
    }
    title = TitleCell(w, "RNUM");
    Click(w->grdMain, (title.Left + title.Right) / 2, title.Bottom - 5);
    WaitUntil([&] { return w->ColumnOfField("RNUM")->Title()->SortMarker() == smUpEh; },
              "the sort by «Номер реестра»");
    cell = RowCell(w, "FIO", 1);
    Click(w->grdMain, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    Key("ctrl+f");
    find = WaitForModal<TDBGridEhFindDlg>(TShownAs::Modeless);
    ASSERT_NE(find, nullptr);
    WaitUntil([&] { return find->cbText->Focused(); }, "the keyboard in «Образец»");
    Key("ctrl+a");
    Type("Фамилия27");
    Key("Return");
    WaitUntil([&] { return w->dbMain->FieldByName("LNAME")->AsString() == A("Фамилия27"); });
    first2 = Surname(w);
    Click(find->bFind);
    WaitUntil([&] { return w->dbMain->FieldByName("LNAME")->AsString() == A("Фамилия270"); });
    next2 = Surname(w);
    Shot("unsorted-found");
    Key("Escape");
    WaitUntil([&] { return !AnyShown<TDBGridEhFindDlg>(); }, "the find dialog to close");
  });
  EXPECT_EQ(typed, "фамилия15") << "the typed Cyrillic is garbled in the dialog";
  EXPECT_EQ(first, "Фамилия15");
  EXPECT_EQ(next, "Фамилия150");
  EXPECT_EQ(first2, "Фамилия27");
  EXPECT_EQ(next2, "Фамилия270");
  EXPECT_EQ(PeerRows(reg).size(), 300u);
}

// ---- The list's menu, Escape on the card, Insert then Escape ---------------------------------------------

// A right click on row 5 of the list makes it current; «Копировать» from its menu, then a right
// click and «Вставить»: a ninth row with row 5's surname. Row 2's card (Ctrl+Enter), its surname
// typed over and Escape: the keyboard stays on the card; Ctrl+Enter asks «Записать изменения?», «Нет»
// puts the list back with row 2 as it was. Ctrl+Insert, a surname typed, Escape, Ctrl+Enter,
// «Нет»: no row is added. The file holds the rows of the list.
TEST_F(Explore6Scenario, ListMenuCopiesAndPastesAndEscapeLeavesHalfEditedAndNewRowsUnsaved) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 8);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  std::string copiedFrom, pasted, question, row2, question2;
  int rowsPasted = 0, rowsAfterInsert = 0;
  bool keyboardOnCard = false, keyboardOnCard2 = false;
  Operate([&] {
    ASSERT_NO_FATAL_FAILURE(ClickFirstRow(w));
    const TRect cell = RowCell(w, "FIO", 4);
    Click(w->grdMain, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    const TPoint p = ScreenPoint(w->grdMain, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    X().Click(p.X, p.Y, 3);
    Settle();
    copiedFrom = Surname(w);
    ClickShown("", "menu", A("Копировать"));
    X().Click(p.X, p.Y, 3);
    Settle();
    ClickShown("", "menu", A("Вставить"));
    AnswerAnyMessage();
    WaitUntil([&] { return w->dbMain->RecordCount() == 9; });
    rowsPasted = Count(w);
    pasted = Surname(w);
    Shot("pasted");

    ASSERT_NO_FATAL_FAILURE(PickRow(w, 2));
    Key("ctrl+Return");
    WaitUntil([&] { return w->CardShown(); }, "the card");
    Fill(w->eFNAME, "Петрова", "«Фамилия»");
    Key("Escape");
    keyboardOnCard = Ui<bool>([&] {
      TWinControl* a = Screen->ActiveForm() ? Screen->ActiveForm()->ActiveControl() : nullptr;
      return a && a->Focused() && w->tsCard->ContainsControl(a);
    });
    Shot("escape");
    Key("ctrl+Return");
    question = AnswerWith("Нет");
    WaitUntil([&] { return w->GridShown(); }, "the list after «Нет»");
    row2 = Surname(w);

    Key("ctrl+Insert");
    WaitUntil([&] { return w->IsEditing() && w->eFNAME->Showing(); }, "a new record on the card");
    Fill(w->eFNAME, "Новикова", "«Фамилия»");
    Key("Escape");
    keyboardOnCard2 = Ui<bool>([&] {
      TWinControl* a = Screen->ActiveForm() ? Screen->ActiveForm()->ActiveControl() : nullptr;
      return a && a->Focused();
    });
    Key("ctrl+Return");
    question2 = AnswerWith("Нет");
    WaitUntil([&] { return w->GridShown(); }, "the list after «Нет»");
    rowsAfterInsert = Count(w);
    WaitUntil([&] { return w->grdMain->Focused(); }, "the list to have the keyboard");
  });
  EXPECT_EQ(copiedFrom, "Фамилия5") << "the right click did not make its row current";
  EXPECT_EQ(rowsPasted, 9);
  EXPECT_EQ(pasted, "Фамилия5");
  EXPECT_TRUE(keyboardOnCard) << "Escape left the keyboard on nothing";
  EXPECT_EQ(question, "Записать изменения?");
  EXPECT_EQ(row2, "Фамилия2");
  EXPECT_TRUE(keyboardOnCard2) << "Escape on a new row left the keyboard on nothing";
  EXPECT_EQ(question2, "Записать изменения?");
  EXPECT_EQ(rowsAfterInsert, 9) << "Escape and «Нет» kept the new row";
  const std::vector<std::string> stored = StoredSurnames(reg);
  EXPECT_EQ(stored.size(), 9u);
  EXPECT_EQ(std::count(stored.begin(), stored.end(), "Петрова"), 0);
  EXPECT_EQ(std::count(stored.begin(), stored.end(), "Новикова"), 0);
}

// ---- A sorted list edited on the card -----------------------------------------------------------------

// A 300-row allowance register sorted by «ФИО» (a title click), PgDn, the row's card, «Сумма» typed
// over with «100,5» and «Фамилия» with «Яковлева», Ctrl+S (the amount's question answered yes),
// Ctrl+Enter back: the list is still sorted by «ФИО», so the row now stands last and is the current
// one, with 100.50; the footer's total is the other 299 rows' and 100.50; the file holds the row
// where it was. Ctrl+F, «яковлева» typed, Enter finds it; «Найти далее» then says in Russian that
// the text is not found, naming it, and the row stays current.
TEST_F(Explore6Scenario, SortedListEditedOnTheCardKeepsTheEditedRowCurrentAndTheTotalRight) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 300);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  std::string edited, current, shown, footer, notFound, afterNotFound;
  int recNo = 0;
  bool sortedStill = false;
  std::vector<std::string> names;
  Operate([&] {
    ASSERT_NO_FATAL_FAILURE(ClickFirstRow(w));
    const TRect title = TitleCell(w, "FIO");
    Click(w->grdMain, (title.Left + title.Right) / 2, title.Bottom - 5);
    WaitUntil([&] { return w->ColumnOfField("FIO")->Title()->SortMarker() == smUpEh; }, "the sort by «ФИО»");
    const TRect cell = RowCell(w, "FIO", 0);
    Click(w->grdMain, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    Key("Next");
    edited = Surname(w);
    Key("ctrl+Return");
    WaitUntil([&] { return w->CardShown(); }, "the card");
    Fill(static_cast<TFrmT1*>(w)->eSUM, "100,5", "«Сумма»");
    Fill(w->eFNAME, "Яковлева", "«Фамилия»");
    Key("ctrl+s");
    WaitUntil([&] { return !w->IsEditing() || ModalShown(); }, "the card to post, or a message");
    AnswerAnyMessage();
    WaitUntil([&] { return !w->IsEditing(); }, "the card to post");
    Key("ctrl+Return");
    WaitUntil([&] { return w->GridShown(); }, "the list again");
    current = Surname(w);
    recNo = RecNo(w);
    shown = U(Ui<AnsiString>([&] { return w->dbMain->FieldByName("SUM")->DisplayText(); }));
    footer = Footer(w, "SUM");
    sortedStill = Ui<bool>([&] { return w->ColumnOfField("FIO")->Title()->SortMarker() == smUpEh; });
    names = Surnames(w);
    Shot("edited");
    Key("ctrl+Home");
    Key("ctrl+f");
    TDBGridEhFindDlg* find = WaitForModal<TDBGridEhFindDlg>(TShownAs::Modeless);
    ASSERT_NE(find, nullptr);
    WaitUntil([&] { return find->cbText->Focused(); }, "the keyboard in «Образец»");
    Key("ctrl+a");
    Type("яковлева");
    Key("Return");
    WaitUntil([&] { return w->dbMain->FieldByName("LNAME")->AsString() == A("Яковлева"); },
              "«Яковлева» found");
    Click(find->bFind);
    notFound = MessageIfAny();
    Shot("not-found");
    if (!notFound.empty()) Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    afterNotFound = Surname(w);
    Key("Escape");
  });
  EXPECT_EQ(current, "Яковлева") << "the list came back on another row than the one edited";
  EXPECT_EQ(recNo, 300) << "the edited row is not where the sort puts it";
  EXPECT_EQ(shown, "100.50");
  EXPECT_EQ(footer, "973345.50");
  EXPECT_TRUE(sortedStill);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return AnsiCompareText(A(a.c_str()), A(b.c_str())) < 0;
  })) << "the list is no more in name order";
  EXPECT_EQ(notFound, "Строка \"яковлева\" не найдена.");
  EXPECT_EQ(afterNotFound, "Яковлева");
  const std::vector<std::string> rows = PeerRows(reg);
  ASSERT_EQ(rows.size(), 300u);
  const int at = std::stoi(edited.substr(std::string("Фамилия").size()));
  EXPECT_EQ(rows[at - 1], "Яковлева|100.50");
}

// ---- The end of a long maternity list ------------------------------------------------------------------

// A maternity register of 150 rows of each kind, its childbirth page (the fourth tab). Ctrl+End,
// the wheel turned on towards the end and PgDn: the last row stays current, the status bar says
// «150:150». Shift+Right twice widens the current column by 8 pixels. Ctrl+Del, «Да»: the list has
// 149 rows, a real row is current and the status bar counts it, the footer's totals are 149 rows'
// (1490000.00; the rows count no payments), and the file keeps the other 449 rows. Letters typed
// and Enter on the read-only list change nothing. Ctrl+Insert, Escape, Ctrl+Enter, «Нет»: no row is
// added.
TEST_F(Explore6Scenario, LastRowOfALongMaternityListDeletedLeavesTheCountsAndTotalsRight) {
  const AnsiString reg = MakeRegister("MBENF08030.dbf", 150);
  ASSERT_NE(OpenRegister(reg), nullptr);
  TCustFrame* w = fmMain->PageFrame(4);
  ASSERT_NE(w, nullptr);
  bool typedEditing = true;
  int typedRows = 0;
  int atEnd = 0, afterWheel = 0, afterPgDn = 0, widthBefore = 0, widthAfter = 0, rows = 0, rowsAfterInsert = 0;
  std::string status, statusAfter, footerSum, footerQty, current, question;
  Operate([&] {
    ClickPageTab(4);
    ASSERT_NO_FATAL_FAILURE(ClickFirstRow(w));
    Key("ctrl+End");
    WaitUntil([&] { return w->dbMain->RecNo() == 150; }, "the last row");
    atEnd = RecNo(w);
    const TPoint mid = ScreenPoint(w->grdMain);
    X().MoveTo(mid.X, mid.Y);
    Settle();
    X().Wheel(-3);
    Settle();
    afterWheel = RecNo(w);
    Key("Next");
    afterPgDn = RecNo(w);
    status = U(Ui<AnsiString>([&] { return w->SB->Panels()->Items(0)->Text(); }));
    widthBefore = Ui<int>([&] { return w->grdMain->Columns()->Items(w->grdMain->SelectedIndex())->Width(); });
    Key("shift+Right");
    Key("shift+Right");
    widthAfter = Ui<int>([&] { return w->grdMain->Columns()->Items(w->grdMain->SelectedIndex())->Width(); });
    Key("ctrl+Delete");
    question = AnswerWith("Да");
    rows = Count(w);
    current = Surname(w);
    statusAfter = U(Ui<AnsiString>([&] { return w->SB->Panels()->Items(0)->Text(); }));
    footerSum = Footer(w, "SUM");
    footerQty = Footer(w, "QUANTITY");
    Shot("deleted");
    Type("фам");
    Key("Return");
    typedEditing = Ui<bool>([&] { return w->IsEditing() || w->grdMain->EditorMode(); });
    typedRows = Count(w);
    Key("ctrl+Insert");
    WaitUntil([&] { return w->IsEditing() && w->eFNAME->Showing(); }, "a new record on the card");
    Key("Escape");
    Key("ctrl+Return");
    AnswerWith("Нет");
    WaitUntil([&] { return w->GridShown(); }, "the list after «Нет»");
    rowsAfterInsert = Count(w);
  });
  EXPECT_EQ(atEnd, 150);
  EXPECT_EQ(afterWheel, 150) << "the wheel went past the last row";
  EXPECT_EQ(afterPgDn, 150) << "PgDn went past the last row";
  EXPECT_EQ(status, "150:150");
  EXPECT_EQ(widthAfter, widthBefore + 8) << "Shift+Right twice";
  EXPECT_EQ(question, "Удалить запись?");
  EXPECT_EQ(rows, 149);
  EXPECT_EQ(current, "Фамилия149");
  EXPECT_EQ(statusAfter, "149:149");
  EXPECT_EQ(footerSum, "1490000.00");
  EXPECT_EQ(footerQty, "0");
  EXPECT_FALSE(typedEditing) << "letters typed on the read-only list started an edit";
  EXPECT_EQ(typedRows, 149);
  EXPECT_EQ(rowsAfterInsert, 149);
  const std::vector<std::string> stored = StoredSurnames(reg);
  EXPECT_EQ(stored.size(), 449u);
  EXPECT_EQ(std::count(stored.begin(), stored.end(), "Фамилия150"), 2) << "a row of another kind went too";
}

}  // namespace
}  // namespace op_test
