// The program's drop-down lists as an operator works them, in modal dialogs as on the register
// window: the item under the pointer lights up and a click on it chooses it and closes the list;
// Down or Up then Enter in the open list choose the lit item, close the list and go no further
// (no default button, no next field); Escape closes it without choosing; Alt+Down opens it.
#include "controls/DropDownsEh.h"
#include "framework/ui/Timer.h"
#include "grid/DBGridEh.h"
#include "grid/DBGridEhFindDlgs.h"
#include "grid/DBGridEhInplaceEdit.h"
#include "grid/DBLookupEh.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCfgDlg.h"
#include "registers/uCustFrame.h"
#include "registers/uNewDlg.h"
#include "registers/udlgPrn.h"
#include "registers/ufrmt1.h"

namespace op_test {
namespace {

class ListsScenario : public OperatorTest {
 protected:
  // The pointer rests on the row-th shown row of an open list, which lights it; the list's
  // index of that row, or -1 when the row did not light up.
  int PointAt(TPopupListboxEh* list, int row) {
    const int h = Ui<int>([&] { return list->ItemHeight(); });
    const TPoint p = ScreenPoint(list, 12, h * row + h / 2);
    X().MoveTo(p.X, p.Y);
    const int wanted = Ui<int>([&] { return list->TopIndex(); }) + row;
    WaitUntil([&] { return list->ItemIndex() == wanted; }, "the row under the pointer to light up");
    return wanted;
  }
  void ClickAt(TPopupListboxEh* list, int row) {
    const int h = Ui<int>([&] { return list->ItemHeight(); });
    Click(list, 12, h * row + h / 2);
  }
  // The pointer rests on the row-th record row of an open drop-down grid; the text it lights
  // (empty when the row did not light up).
  AnsiString PointAt(TPopupDataGridEh* grid, int row) {
    const TRect cell =
        Ui<TRect>([&] { return grid->CellRect(grid->IndicatorOffset(), grid->TitleRowCount() + row); });
    const AnsiString before = Ui<AnsiString>([&] { return grid->DisplayText(); });
    X().MoveTo(ScreenPoint(grid, cell.Left + 10, (cell.Top + cell.Bottom) / 2).X,
               ScreenPoint(grid, cell.Left + 10, (cell.Top + cell.Bottom) / 2).Y);
    AnsiString lit;
    WaitUntil([&] {
      lit = grid->DisplayText();
      return lit != before;
    });
    return lit != before ? lit : AnsiString();
  }
  void ClickAt(TPopupDataGridEh* grid, int row) {
    const TRect cell =
        Ui<TRect>([&] { return grid->CellRect(grid->IndicatorOffset(), grid->TitleRowCount() + row); });
    Click(grid, cell.Left + 10, (cell.Top + cell.Bottom) / 2);
  }
  bool Focused(TWinControl* c) {
    return Ui<bool>([&] { return c->Focused(); });
  }
  // A click on an edit's drop-down button.
  void ClickButton(TCustomDBEditEh* e) {
    const TRect area = Ui<TRect>([&] { return e->ButtonsRect(); });
    const int width = Ui<int>([&] { return e->ButtonsWidth(); });
    Click(e, area.Right - width / 2, (area.Top + area.Bottom) / 2);
  }
};

// ---- The new-register dialog: combo boxes of their own in a modal dialog ------------------------------

TEST_F(ListsScenario, NewRegisterDialogMonthAndKindChosenByClicksOnTheirItemsAndByTheKeys) {
  Operate([&] {
    Key("ctrl+n");
    TNewDlg* dlg = WaitForModal<TNewDlg>();
    ASSERT_NE(dlg, nullptr);
    Click(dlg->eM);
    WaitUntil([&] { return dlg->eM->ListVisible(); }, "a click did not open the months");
    TPopupListboxEh* months = Ui<TPopupListboxEh*>([&] { return dlg->eM->PopupListbox(); });
    const int lit = PointAt(months, 3);
    EXPECT_GE(lit, 0) << "the month under the pointer is not lit";
    Shot("month-lit");
    ClickAt(months, 3);
    WaitUntil([&] { return !dlg->eM->ListVisible(); }, "a click on a month left the list open");
    EXPECT_EQ(Ui<int>([&] { return dlg->eM->ItemIndex(); }), lit) << "the month clicked was not chosen";

    Click(dlg->eTYPE);
    WaitUntil([&] { return dlg->eTYPE->ListVisible(); }, "a click did not open the kinds");
    TPopupListboxEh* kinds = Ui<TPopupListboxEh*>([&] { return dlg->eTYPE->PopupListbox(); });
    EXPECT_EQ(PointAt(kinds, 1), 1) << "the kind under the pointer is not lit";
    ClickAt(kinds, 1);
    WaitUntil([&] { return !dlg->eTYPE->ListVisible(); }, "a click on a kind left the list open");
    EXPECT_EQ(Ui<int>([&] { return dlg->eTYPE->ItemIndex(); }), 1) << "the maternity kind was not chosen";
    // Alt+Down, Up, Enter: the allowance kind, the list closed, the dialog open and the kind focused.
    Key("alt+Down");
    WaitUntil([&] { return dlg->eTYPE->ListVisible(); }, "Alt+Down did not open the kinds");
    Key("Up");
    Key("Return");
    WaitUntil([&] { return !dlg->eTYPE->ListVisible(); }, "Enter left the kinds open");
    EXPECT_EQ(Ui<int>([&] { return dlg->eTYPE->ItemIndex(); }), 0)
        << "Up, Enter did not choose the first kind";
    EXPECT_TRUE(Ui<bool>([&] { return dlg->Showing(); })) << "Enter in the open list pressed «Создать»";
    EXPECT_TRUE(Focused(dlg->eTYPE)) << "Enter in the open list moved on";
    Shot("chosen");
    // With the list closed Enter presses the default button: the register is made.
    Key("Return");
    WaitUntil([&] { return !dlg->Showing(); }, "Enter with the lists closed did not create");
  });
}

// ---- The card: the register number's list and the lookup lists -----------------------------------------

TEST_F(ListsScenario, CardListsTakeAltDownDownEnterAndClicksAndEnterStaysInTheList) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 1);
  auto* w = OpenRegister<TFrmT1>(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    NewRecordOnCard(w);
    // «Номер реестра»: a click opens it; Down then Enter chooses «Реестр №2» and stays.
    Click(w->eRNUM);
    WaitUntil([&] { return w->eRNUM->ListVisible(); }, "a click did not open the register numbers");
    Key("Down");
    Key("Return");
    WaitUntil([&] { return !w->eRNUM->ListVisible(); }, "Enter left the register numbers open");
    AwaitText([&] { return w->eRNUM->Text(); }, "Реестр №2", "Down, Enter did not choose No 2");
    EXPECT_TRUE(Focused(w->eRNUM)) << "Enter in the open list moved on";
    // Alt+Down opens it where it has the focus; a click on «Реестр №1» chooses it.
    Key("alt+Down");
    WaitUntil([&] { return w->eRNUM->ListVisible(); }, "Alt+Down did not open the register numbers");
    EXPECT_TRUE(Focused(w->eRNUM)) << "Alt+Down moved on";
    TPopupListboxEh* numbers = Ui<TPopupListboxEh*>([&] { return w->eRNUM->PopupListbox(); });
    EXPECT_EQ(PointAt(numbers, 0), 0) << "the number under the pointer is not lit";
    ClickAt(numbers, 0);
    WaitUntil([&] { return !w->eRNUM->ListVisible(); }, "a click left the register numbers open");
    AwaitText([&] { return w->eRNUM->Text(); }, "Реестр №1");
    // With the list closed Down moves on, as the card's keys do.
    Key("Down");
    WaitUntil([&] { return w->eFNAME->Focused(); }, "Down on the closed list did not move on");

    // The document's kind: Alt+Down opens its list, Down Down Enter chooses, the focus stays.
    Click(w->eTDOC, 10);
    WaitUntil([&] { return w->eTDOC->Focused(); });
    const AnsiString before = Ui<AnsiString>([&] { return w->eTDOC->Text(); });
    Key("alt+Down");
    WaitUntil([&] { return w->eTDOC->DroppedDown(); }, "Alt+Down did not open the document kinds");
    Key("Down");
    Key("Down");
    const AnsiString lit = Ui<AnsiString>([&] { return w->eTDOC->DropDownGrid()->DisplayText(); });
    Key("Return");
    WaitUntil([&] { return !w->eTDOC->DroppedDown(); }, "Enter left the document kinds open");
    EXPECT_NE(U(lit), U(before));
    AwaitText([&] { return w->eTDOC->Text(); }, U(lit), "Down, Down, Enter did not choose");
    EXPECT_TRUE(Focused(w->eTDOC)) << "Enter in the open list moved on";
    // Escape closes it without choosing.
    Key("alt+Down");
    WaitUntil([&] { return w->eTDOC->DroppedDown(); }, "Alt+Down did not open the list again");
    Key("Down");
    Key("Escape");
    WaitUntil([&] { return !w->eTDOC->DroppedDown(); }, "Escape left the document kinds open");
    EXPECT_EQ(U(Ui<AnsiString>([&] { return w->eTDOC->Text(); })), U(lit)) << "Escape chose the lit kind";
    EXPECT_TRUE(Focused(w->eTDOC));
    // A click on a kind in the list chooses it.
    Key("alt+Down");
    WaitUntil([&] { return w->eTDOC->DroppedDown(); });
    TPopupDataGridEh* kinds = Ui<TPopupDataGridEh*>([&] { return w->eTDOC->DropDownGrid(); });
    const AnsiString pointed = PointAt(kinds, 4);
    EXPECT_FALSE(pointed.empty()) << "the kind under the pointer is not lit";
    Shot("document-kind-lit");
    ClickAt(kinds, 4);
    WaitUntil([&] { return !w->eTDOC->DroppedDown(); }, "a click left the document kinds open");
    AwaitText([&] { return w->eTDOC->Text(); }, U(pointed), "the clicked kind was not chosen");

    // The category (a lookup list too): a click on its box opens it, a click on an item chooses.
    Click(w->eKATPOL);
    WaitUntil([&] { return w->eKATPOL->DroppedDown(); }, "a click did not open the categories");
    TPopupDataGridEh* categories = Ui<TPopupDataGridEh*>([&] { return w->eKATPOL->DropDownGrid(); });
    const AnsiString category = PointAt(categories, 3);
    EXPECT_FALSE(category.empty()) << "the category under the pointer is not lit";
    ClickAt(categories, 3);
    WaitUntil([&] { return !w->eKATPOL->DroppedDown(); }, "a click left the categories open");
    AwaitText([&] { return w->eKATPOL->Text(); }, U(category), "the clicked category was not chosen");
    // Leaving the box writes the choices into the record.
    Click(w->eFNAME);
    AwaitText([&] { return w->dbMain->FieldByName("LKATPOL")->AsString(); }, U(category));
    AwaitText([&] { return w->dbMain->FieldByName("LTDOC")->AsString(); }, U(pointed));
    EXPECT_EQ(Ui<int>([&] { return w->dbMain->FieldByName("RNUM")->AsInteger(); }), 1);
    Shot("card");
  });
}

// ---- The export parameters dialog: the platform's combo box in a modal dialog -----------------------------

TEST_F(ListsScenario, ExportDialogRegisterNumberChosenByAClickAndByKeysWithoutExporting) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 1, 1);
  fmMain->OpenRegisterFile(reg);
  Operate([&] {
    TDlgParam* dlg = ExportParameters();
    ASSERT_NE(dlg, nullptr);
    Click(dlg->eRNUM);
    WaitUntil([&] { return dlg->eRNUM->DroppedDown(); }, "a click did not open the numbers");
    Shot("open");
    TRect item;
    WaitUntil(
        [&] {
          for (const TShownWindow& sw : ShownWindows())
            if (sw.Popup) item = sw.Bounds;
          return item.Bottom > item.Top;
        },
        "the numbers' list on the screen");
    // The second of two rows, in the lower half of the list.
    X().Click((item.Left + item.Right) / 2, item.Top + (item.Bottom - item.Top) * 3 / 4);
    Settle();
    WaitUntil([&] { return !dlg->eRNUM->DroppedDown(); }, "a click left the numbers open");
    EXPECT_EQ(Ui<int>([&] { return dlg->eRNUM->ItemIndex(); }), 1) << "the click did not choose «Реестр №2»";
    // Alt+Down, Up, Enter: «Реестр №1» chosen, the dialog still open.
    Key("alt+Down");
    WaitUntil([&] { return dlg->eRNUM->DroppedDown(); }, "Alt+Down did not open the numbers");
    Key("Up");
    Key("Return");
    WaitUntil([&] { return !dlg->eRNUM->DroppedDown(); }, "Enter left the numbers open");
    EXPECT_EQ(Ui<int>([&] { return dlg->eRNUM->ItemIndex(); }), 0);
    EXPECT_TRUE(Ui<bool>([&] { return dlg->Showing(); })) << "Enter in the open list pressed «Экспорт»";
    Click(dlg->CancelBtn);
    WaitUntil([&] { return !dlg->Showing(); }, "the dialog to close");
  });
}

// ---- The grid: the settings' indexation table, its date cell's calendar in a modal dialog -----------------

TEST_F(ListsScenario, IndexationTableDateTakenFromTheCalendarByAClick) {
  Operate([&] {
    TDlgCfg* d = SettingsOnIndexationPage();
    ASSERT_NE(d, nullptr);
    TDBGridEh* g = d->DBGridEh1;
    const TRect cell = Ui<TRect>([&] { return g->CellRect(g->IndicatorOffset(), 1); });
    Click(g, (cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
    Key("F2");
    auto editor = [&] { return dynamic_cast<TDBGridInplaceEdit*>(g->InplaceEditor()); };
    WaitUntil([&] { return editor() && editor()->Visible(); }, "no editor on the date");
    Key("alt+Down");
    WaitUntil([&] { return editor()->ListVisible(); }, "Alt+Down did not open the calendar");
    TPopupMonthCalendarEh* cal = Ui<TPopupMonthCalendarEh*>([&] { return editor()->Calendar(); });
    const AnsiString before = Ui<AnsiString>([&] { return editor()->Text(); });
    Shot("calendar");
    // A day of the calendar's last row but one: a date unlike the one shown.
    const TPoint day = ScreenPoint(cal, Ui<int>([&] { return cal->ClientWidth(); }) / 2,
                                   Ui<int>([&] { return cal->ClientHeight(); }) - 30);
    X().Click(day.X, day.Y);
    Settle();
    WaitUntil([&] { return !editor()->ListVisible(); }, "a click on a day left the calendar open");
    EXPECT_NE(U(Ui<AnsiString>([&] { return editor()->Text(); })), U(before))
        << "the day clicked was not taken";
    Key("Escape");
    Key("Escape");
  });
}

// ---- The grid's find dialog: combo boxes of free text with lists ------------------------------------------

TEST_F(ListsScenario, FindDialogListsOfFreeTextTakeAClickOnAnItemAndUpEnterWithoutSearching) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 3);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    Click(w->grdMain);
    Key("ctrl+f");
    TDBGridEhFindDlg* find = WaitForModal<TDBGridEhFindDlg>(TShownAs::Modeless);
    ASSERT_NE(find, nullptr);
    // «Совпадение»: a click on its button opens it, a click on «С начала поля» takes it.
    ClickButton(find->cbMatchinType);
    WaitUntil([&] { return find->cbMatchinType->ListVisible(); }, "a click did not open it");
    TPopupListboxEh* kinds = Ui<TPopupListboxEh*>([&] { return find->cbMatchinType->PopupListbox(); });
    EXPECT_EQ(PointAt(kinds, 2), 2) << "the item under the pointer is not lit";
    ClickAt(kinds, 2);
    WaitUntil([&] { return !find->cbMatchinType->ListVisible(); }, "a click left it open");
    AwaitText([&] { return find->cbMatchinType->Text(); }, "С начала поля");
    // «Просмотр»: Alt+Down, Up, Enter: «Вниз», no search run and the dialog open.
    Click(find->cbFindDirection, 8);
    WaitUntil([&] { return find->cbFindDirection->Focused(); });
    Key("alt+Down");
    WaitUntil([&] { return find->cbFindDirection->ListVisible(); }, "Alt+Down did not open it");
    const int recNo = Ui<int>([&] { return w->dbMain->RecNo(); });
    Key("Up");
    Key("Return");
    WaitUntil([&] { return !find->cbFindDirection->ListVisible(); }, "Enter left it open");
    AwaitText([&] { return find->cbFindDirection->Text(); }, "Вниз");
    EXPECT_TRUE(Ui<bool>([&] { return find->Showing(); })) << "Enter in the open list closed the dialog";
    EXPECT_EQ(Ui<int>([&] { return w->dbMain->RecNo(); }), recNo) << "Enter in the open list searched";
    EXPECT_TRUE(NoModalWindow()) << "Enter in the open list searched and said what it found";
    Click(find->bCancel);
    WaitUntil([&] { return !find->Showing(); }, "the find dialog to close");
  });
}

// ---- The grid: its cells' lists in a modal dialog --------------------------------------------------------

// A dialog of the scenario's own over a register's table: the document kind (a lookup cell) and
// the register number (a cell with a pick list of named keys) edited in a grid, and a default
// button that an Enter in an open list must not press.
class TGridDialog : public TForm {
 public:
  explicit TGridDialog(TDataSet* table) : TForm(nullptr) {
    SetCaption(A("Правка в таблице"));
    SetBorderStyle(bsToolWindow);
    SetPosition(poScreenCenter);
    SetClientSize(520, 260);
    Source = new TDataSource(this);
    Source->SetDataSet(table);
    Grid = new TDBGridEh(this);
    Grid->SetParent(this);
    Grid->SetBounds(8, 8, 504, 200);
    Doc = Grid->Columns()->Add();
    Doc->SetFieldName("LTDOC");
    Doc->SetWidth(300);
    Num = Grid->Columns()->Add();
    Num->SetFieldName("RNUM");
    Num->SetWidth(120);
    Num->PickList()->Add(A("Реестр №1"));
    Num->PickList()->Add(A("Реестр №2"));
    Num->KeyList()->Add("1");
    Num->KeyList()->Add("2");
    Grid->SetDataSource(Source);
    Ok = new TButton(this);
    Ok->SetParent(this);
    Ok->SetBounds(432, 224, 80, 25);
    Ok->SetCaption("OK");
    Ok->SetDefault(true);
    Ok->SetModalResult(mrOk);
    Opener = new TTimer(this);
    Opener->SetEnabled(false);
    Opener->SetInterval(10);
    Opener->OnTimer = [this](TObject*) {
      Opener->SetEnabled(false);
      ShowModal();
    };
  }
  TDataSource* Source;
  TDBGridEh* Grid;
  TColumnEh* Doc;
  TColumnEh* Num;
  TButton* Ok;
  TTimer* Opener;  // shows the dialog modally from the event loop
};

TEST_F(ListsScenario, GridCellListsInAModalDialogTakeClicksAndKeysWithoutPressingItsButton) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  std::unique_ptr<TGridDialog> dlg(new TGridDialog(w->dbMain));
  Operate([&] {
    UiDo([&] { dlg->Opener->SetEnabled(true); });
    ASSERT_NE(WaitForModal<TGridDialog>(), nullptr);
    TDBGridEh* g = dlg->Grid;
    auto editor = [&] { return dynamic_cast<TDBGridInplaceEdit*>(g->InplaceEditor()); };
    auto cellPoint = [&](int col) {
      const TRect r = Ui<TRect>([&] { return g->CellRect(g->IndicatorOffset() + col, g->TitleOffset()); });
      return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    };
    // The document kind: Alt+Down opens its list, a click on a row chooses it and closes it.
    TPoint p = cellPoint(0);
    Click(g, p.X, p.Y);
    Key("F2");
    WaitUntil([&] { return editor() && editor()->Visible(); }, "no editor on the kind");
    Key("alt+Down");
    WaitUntil([&] { return editor()->ListVisible(); }, "Alt+Down did not open the kinds");
    TPopupDataGridEh* kinds = Ui<TPopupDataGridEh*>([&] { return editor()->LookupGrid(); });
    const AnsiString pointed = PointAt(kinds, 2);
    EXPECT_FALSE(pointed.empty()) << "the kind under the pointer is not lit";
    Shot("grid-kind-lit");
    ClickAt(kinds, 2);
    WaitUntil([&] { return !editor()->ListVisible(); }, "a click left the kinds open");
    AwaitText([&] { return g->EditText(); }, U(pointed), "the clicked kind was not taken");
    // Down then Enter in the open list: the next kind, the list closed, the dialog still open.
    Key("alt+Down");
    WaitUntil([&] { return editor()->ListVisible(); });
    Key("Down");
    const AnsiString lit = Ui<AnsiString>([&] { return kinds->DisplayText(); });
    Key("Return");
    WaitUntil([&] { return !editor()->ListVisible(); }, "Enter left the kinds open");
    AwaitText([&] { return g->EditText(); }, U(lit));
    EXPECT_TRUE(Ui<bool>([&] { return dlg->Showing(); }))
        << "Enter in the open list pressed the dialog's button";
    // Escape closes it without choosing.
    Key("alt+Down");
    WaitUntil([&] { return editor()->ListVisible(); });
    Key("Down");
    Key("Escape");
    WaitUntil([&] { return !editor()->ListVisible(); }, "Escape left the kinds open");
    EXPECT_EQ(U(Ui<AnsiString>([&] { return g->EditText(); })), U(lit)) << "Escape chose the lit kind";
    EXPECT_TRUE(Ui<bool>([&] { return dlg->Showing(); })) << "Escape in the open list closed the dialog";

    // The register number's pick list: a click on «Реестр №2».
    Key("Tab");
    WaitUntil([&] { return g->SelectedIndex() == 1; }, "Tab did not reach the number");
    Key("F2");
    WaitUntil([&] { return editor() && editor()->Visible(); });
    Key("alt+Down");
    WaitUntil([&] { return editor()->ListVisible(); }, "Alt+Down did not open the numbers");
    TPopupListboxEh* numbers = Ui<TPopupListboxEh*>([&] { return editor()->PickListBox(); });
    EXPECT_EQ(PointAt(numbers, 1), 1) << "the number under the pointer is not lit";
    ClickAt(numbers, 1);
    WaitUntil([&] { return !editor()->ListVisible(); }, "a click left the numbers open");
    AwaitText([&] { return g->EditText(); }, "Реестр №2");
    // Up then Enter: «Реестр №1», the dialog still open.
    Key("alt+Down");
    WaitUntil([&] { return editor()->ListVisible(); });
    Key("Up");
    Key("Return");
    WaitUntil([&] { return !editor()->ListVisible(); }, "Enter left the numbers open");
    AwaitText([&] { return g->EditText(); }, "Реестр №1");
    EXPECT_TRUE(Ui<bool>([&] { return dlg->Showing(); }))
        << "Enter in the open list pressed the dialog's button";
    Shot("grid-lists");
    UiDo([&] { w->dbMain->Cancel(); });
    Click(dlg->Ok);
    WaitUntil([&] { return !dlg->Showing(); }, "the dialog to close");
  });
}

}  // namespace
}  // namespace op_test
