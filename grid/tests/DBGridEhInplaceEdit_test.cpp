// The grid's cell editor offscreen over a register-shaped table: the kind each column's cells get,
// the calendar under a date cell, Escape in a lookup cell after walking its list, the pick list's
// rows and the size the user gives it, Backspace in a key-list cell, typing completed from a
// lookup list, the red mark of an empty required field, a refresh that keeps the list open, and
// Up and Down between the wrapped lines of a cell.
#include <gtest/gtest.h>

#include <memory>

#include "controls/DropDownsEh.h"
#include "framework/base/DateTime.h"
#include "framework/base/Text.h"
#include "framework/data/tests/TestDataSet.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/Forms.h"
#include "framework/ui/UiInput.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEhInplaceEdit.h"
#include "grid/tests/GridControlFixture.h"

using namespace gridtest;

namespace {

struct CellEditor : GridTest {
  TTable UL;
  TTable R;
  std::unique_ptr<TShownGrid<TDBGridEh>> S;
  TDBGridEh* G = nullptr;
  TColumnEh *Name = nullptr, *Born = nullptr, *Doc = nullptr, *Kind = nullptr, *Sum = nullptr;

  void SetUp() override {
    GridTest::SetUp();
    SetDropDownWorkAreaEh([](const TRect&) { return Rect(0, 0, 1200, 900); });
    AddField<TIntegerField>(UL.M, "ID");
    AddField<TStringField>(UL.M, "NAME", 40);
    UL.M->Open();
    int id = 1;
    for (const char* n : {"Паспорт", "Военный билет", "Вид на жительство", "Свидетельство"})
      UL.Add({{"ID", Variant(id++)}, {"NAME", Utf8ToAnsi(n)}});
    AddField<TStringField>(R.M, "FIO", 30);
    AddField<TDateField>(R.M, "BDATE");
    AddField<TIntegerField>(R.M, "TDOC");
    auto* l = AddField<TStringField>(R.M, "LTDOC", 40);
    l->SetFieldKind(fkLookup);
    l->SetKeyFields("TDOC");
    l->SetLookupDataSet(UL.M);
    l->SetLookupKeyFields("ID");
    l->SetLookupResultField("NAME");
    AddField<TStringField>(R.M, "KIND", 5);
    AddField<TFloatField>(R.M, "SUM");
    R.M->Open();
    R.Add({{"FIO", "Иванов"_a},
           {"BDATE", Variant(EncodeDate(2021, 3, 14))},
           {"TDOC", Variant(1)},
           {"KIND", "2"},
           {"SUM", Variant(10.5)}});
    R.Add({{"FIO", "Петров"_a},
           {"BDATE", Variant(EncodeDate(2020, 1, 2))},
           {"TDOC", Variant(4)},
           {"KIND", "1"},
           {"SUM", Variant(3.0)}});
    R.M->First();
    S = std::make_unique<TShownGrid<TDBGridEh>>(R.Source, 700, 300);
    G = S->Grid;
    Name = G->Columns()->Add();
    Name->SetFieldName("FIO");
    Born = G->Columns()->Add();
    Born->SetFieldName("BDATE");
    Doc = G->Columns()->Add();
    Doc->SetFieldName("LTDOC");
    Kind = G->Columns()->Add();
    Kind->SetFieldName("KIND");
    for (const char* p : {"один", "два", "три"}) Kind->PickList()->Add(Utf8ToAnsi(p));
    for (const char* k : {"1", "2", "3"}) Kind->KeyList()->Add(k);
    Sum = G->Columns()->Add();
    Sum->SetFieldName("SUM");
    S->Show();
  }
  void TearDown() override {
    S.reset();
    SetDropDownWorkAreaEh(nullptr);
    Application->ProcessMessages();
    GridTest::TearDown();
  }
  // The editor open on a column of the current record, focused.
  TDBGridInplaceEdit* Edit(TColumnEh* column) {
    G->SetSelectedIndex(column->Index());
    G->SetFocus();
    G->ShowEditor();
    Application->ProcessMessages();
    auto* e = dynamic_cast<TDBGridInplaceEdit*>(G->InplaceEditor());
    if (e && e->CanFocus()) e->SetFocus();
    Application->ProcessMessages();
    return e;
  }
  void Press(Word key, TShiftState shift = {}, const char* text = "") {
    KeyClick(key, shift, text);
    Application->ProcessMessages();
  }
  static std::string U(const AnsiString& s) { return AnsiToUtf8(s); }
};

}  // namespace

TEST_F(CellEditor, EachColumnGetsItsKind) {
  EXPECT_EQ(TDBGridInplaceEdit::GetColumnEditKind(Name), ekSimple);
  EXPECT_EQ(TDBGridInplaceEdit::GetColumnEditKind(Born), ekDateCalendar);
  EXPECT_EQ(TDBGridInplaceEdit::GetColumnEditKind(Doc), ekDataList);
  EXPECT_EQ(TDBGridInplaceEdit::GetColumnEditKind(Kind), ekPickList);
  // A lookup over key fields that cannot be modified has no list; a read-only date no calendar.
  R.F("TDOC")->SetReadOnly(true);
  EXPECT_EQ(TDBGridInplaceEdit::GetColumnEditKind(Doc), ekSimple);
  R.F("TDOC")->SetReadOnly(false);
  Born->SetReadOnly(true);
  EXPECT_EQ(TDBGridInplaceEdit::GetColumnEditKind(Born), ekSimple);
  Born->SetReadOnly(false);
  // The button style decides before the field.
  Name->SetButtonStyle(cbsEllipsis);
  EXPECT_EQ(TDBGridInplaceEdit::GetColumnEditKind(Name), ekEllipsis);
  Name->SetButtonStyle(cbsUpDown);
  EXPECT_EQ(TDBGridInplaceEdit::GetColumnEditKind(Name), ekUpDown);
  // A drop-down button over a string field opens nothing; over a number the calculator.
  Name->SetButtonStyle(cbsDropDown);
  TDBGridInplaceEdit* e = Edit(Name);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->EditKind(), ekDropDown);
  EXPECT_EQ(e->ActiveList(), nullptr);
  ASSERT_GE(e->ButtonControlCount(), 1);
  EXPECT_TRUE(e->ButtonControl(0)->Visible());
  Press(VK_DOWN, {ssAlt});
  EXPECT_FALSE(e->ListVisible());
  Sum->SetButtonStyle(cbsDropDown);
  e = Edit(Sum);
  EXPECT_EQ(e->ActiveList(), e->Calculator());
}

TEST_F(CellEditor, TheCalendarOpensOnTheCellsDateAndEnterStoresIt) {
  TDBGridInplaceEdit* e = Edit(Born);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Text(), "14.03.2021");
  Press(VK_DOWN, {ssAlt});
  ASSERT_TRUE(e->ListVisible());
  EXPECT_EQ(e->Calendar()->Date(), EncodeDate(2021, 3, 14));
  // Escape: the cell keeps its date.
  e->Calendar()->SetDate(EncodeDate(2022, 5, 6));
  Press(VK_ESCAPE, {}, "\x1b");
  EXPECT_FALSE(e->ListVisible());
  EXPECT_EQ(e->Text(), "14.03.2021");
  EXPECT_EQ(R.F("BDATE")->AsDateTime(), EncodeDate(2021, 3, 14));
  // Enter: the date chosen, in the short date format, into the field.
  Press(VK_DOWN, {ssAlt});
  e->Calendar()->SetDate(EncodeDate(2022, 5, 6));
  Press(VK_RETURN, {}, "\r");
  EXPECT_FALSE(e->ListVisible());
  EXPECT_EQ(e->Text(), "06.05.2022");
  EXPECT_EQ(R.F("BDATE")->AsDateTime(), EncodeDate(2022, 5, 6));
  EXPECT_EQ(R.M->State(), dsEdit);
}

TEST_F(CellEditor, EscapeInALookupCellAfterWalkingTheListRestoresTextAndKey) {
  TDBGridInplaceEdit* e = Edit(Doc);
  ASSERT_TRUE(e);
  EXPECT_EQ(U(e->Text()), "Паспорт");
  EXPECT_EQ(G->EditKeyValue(), Variant(1));
  Press(VK_DOWN, {ssAlt});
  ASSERT_TRUE(e->ListVisible());
  ASSERT_TRUE(e->LookupGrid());
  EXPECT_EQ(e->LookupGrid()->RowCount(), 4);  // four entries, fewer than seven rows
  Press(VK_DOWN);
  Press(VK_DOWN);
  EXPECT_EQ(U(e->Text()), "Вид на жительство");  // the text follows the list
  Press(VK_ESCAPE, {}, "\x1b");
  EXPECT_FALSE(e->ListVisible());
  EXPECT_EQ(U(e->Text()), "Паспорт");
  EXPECT_EQ(G->EditKeyValue(), Variant(1));
  EXPECT_EQ(U(G->EditText()), "Паспорт");
  // Enter takes the row: the key and the text wait in the grid for the post.
  Press(VK_DOWN, {ssAlt});
  Press(VK_DOWN);
  Press(VK_RETURN, {}, "\r");
  EXPECT_EQ(G->EditKeyValue(), Variant(2));
  EXPECT_EQ(U(G->EditText()), "Военный билет");
  R.M->Post();
  EXPECT_EQ(R.F("TDOC")->AsInteger(), 2);
}

TEST_F(CellEditor, TypingInALookupCellCompletesFromTheList) {
  TDBGridInplaceEdit* e = Edit(Doc);
  ASSERT_TRUE(e);
  e->SelectAll();
  e->SetSelLength(0);
  e->SetSelStart(0);
  KeyClick('A', {}, Utf8ToAnsi("в"));
  Application->ProcessMessages();
  KeyClick('A', {}, Utf8ToAnsi("и"));
  Application->ProcessMessages();
  EXPECT_EQ(U(e->Text()), "Вид на жительство");
  EXPECT_EQ(U(e->SelText()), "д на жительство");
  EXPECT_EQ(G->EditKeyValue(), Variant(3));
  // A letter that starts no entry changes nothing without OnNotInList.
  KeyClick('Q', {}, "q");
  Application->ProcessMessages();
  EXPECT_EQ(U(e->Text()), "Вид на жительство");
  EXPECT_EQ(G->EditKeyValue(), Variant(3));
}

TEST_F(CellEditor, APickListOfThreeShowsThreeRowsAndKeepsTheSizeTheUserGivesIt) {
  TDBGridInplaceEdit* e = Edit(Kind);
  ASSERT_TRUE(e);
  EXPECT_EQ(U(e->Text()), "два");
  EXPECT_EQ(Kind->DropDownRows(), 7u);
  Press(VK_DOWN, {ssAlt});
  ASSERT_TRUE(e->ListVisible());
  TPopupListboxEh* list = e->PickListBox();
  EXPECT_EQ(list->RowCount(), 3);
  EXPECT_EQ(list->ItemIndex(), 1);
  // The user drags the grip: the list is two rows high and 180 wide when it closes.
  list->SetBounds(list->Left(), list->Top(), 180, list->ItemHeight() * 2 + list->BorderHeight());
  list->SetSizeGripResized(true);
  Press(VK_ESCAPE, {}, "\x1b");
  EXPECT_EQ(Kind->DropDownRows(), 2u);
  EXPECT_EQ(Kind->DropDownWidth(), 180);
  Press(VK_DOWN, {ssAlt});
  EXPECT_EQ(e->PickListBox()->RowCount(), 2);
  EXPECT_EQ(e->PickListBox()->Width(), 180);
  Press(VK_ESCAPE, {}, "\x1b");
}

TEST_F(CellEditor, ARefreshOfTheEditorKeepsItsListOpen) {
  TDBGridInplaceEdit* e = Edit(Kind);
  ASSERT_TRUE(e);
  Press(VK_DOWN, {ssAlt});
  ASSERT_TRUE(e->ListVisible());
  G->InvalidateEditor();
  Application->ProcessMessages();
  EXPECT_TRUE(e->ListVisible());
  EXPECT_TRUE(e->PickListBox()->Visible());
  Press(VK_ESCAPE, {}, "\x1b");
  EXPECT_FALSE(e->ListVisible());
  // A lookup cell's list stays on the screen too, and goes on taking the keys.
  e = Edit(Doc);
  ASSERT_TRUE(e);
  Press(VK_DOWN, {ssAlt});
  ASSERT_TRUE(e->ListVisible());
  TPopupDataGridEh* list = e->LookupGrid();
  ASSERT_TRUE(list);
  G->InvalidateEditor();
  Application->ProcessMessages();
  EXPECT_TRUE(e->ListVisible());
  EXPECT_TRUE(list->Visible());
  EXPECT_TRUE(list->HandleAllocated() && IsWindowVisible(list->Handle()))
      << "the list is hidden under an open editor";
  // The grid's own reload of its editor (a new colour) keeps it too.
  G->SetColor(clInfoBk);
  Application->ProcessMessages();
  EXPECT_TRUE(e->ListVisible());
  EXPECT_TRUE(IsWindowVisible(list->Handle())) << "a new colour hid the list under an open editor";
  Press(VK_DOWN);
  Press(VK_RETURN, {}, "\r");
  EXPECT_FALSE(e->ListVisible());
  EXPECT_FALSE(IsWindowVisible(list->Handle()));
  EXPECT_EQ(G->EditKeyValue(), Variant(2));
  EXPECT_EQ(U(G->EditText()), "Военный билет");
}

TEST_F(CellEditor, BackspaceInAKeyListCellOnlyMovesTheCaretWithoutOnNotInList) {
  TDBGridInplaceEdit* e = Edit(Kind);
  ASSERT_TRUE(e);
  e->SetSelStart(3);
  e->SetSelLength(0);
  Press(VK_BACK, {}, "\b");
  EXPECT_EQ(U(e->Text()), "два");
  EXPECT_EQ(e->SelStart(), 2);
  // Typing what no item starts with leaves the text too.
  KeyClick('Z', {}, "z");
  Application->ProcessMessages();
  EXPECT_EQ(U(e->Text()), "два");
  // With OnNotInList the character goes.
  Kind->OnNotInList = [](TObject*, const AnsiString&, bool&) {};
  e->SetSelStart(3);
  e->SetSelLength(0);
  Press(VK_BACK, {}, "\b");
  EXPECT_EQ(U(e->Text()), "дв");
  EXPECT_EQ(U(G->EditText()), "дв");
}

TEST_F(CellEditor, TheRequiredMarkShowsOnAnEmptyRequiredFieldUntilAValueIsTyped) {
  // A data set whose new records hold no values (the register table's hold blanks).
  auto* ds = new TTestDataSet(S->Form.get());
  ds->AddField("NAME", ftString, 20, true);
  ds->AddRecord({Variant("x")});
  ds->Open();
  TDataSource source(nullptr);
  source.SetDataSet(ds);
  G->Columns()->Clear();
  G->SetDataSource(&source);
  TColumnEh* name = G->Columns()->Add();
  name->SetFieldName("NAME");
  name->SetHighlightRequired(true);
  ds->Append();
  Application->ProcessMessages();
  ASSERT_TRUE(ds->FieldByName("NAME")->IsNull());
  TDBGridInplaceEdit* e = Edit(name);
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->RequiredStateDrawn());
  auto redOnTheBottomLine = [&] {
    TBitmap b;
    b.SetSize(e->Width(), e->Height());
    e->PaintTo(b.Canvas(), 0, 0);
    int red = 0;
    for (int x = 0; x < e->Width(); ++x)
      red += ColorToRGB(b.Canvas()->Pixels(x, e->ClientHeight() - 1)) == 0x0000FF;
    return red;
  };
  EXPECT_GT(redOnTheBottomLine(), 3);
  KeyClick('A', {}, "A");
  Application->ProcessMessages();
  EXPECT_EQ(e->Text(), "A");
  EXPECT_FALSE(e->RequiredStateDrawn());
  EXPECT_EQ(redOnTheBottomLine(), 0);
  ds->Cancel();
  G->SetDataSource(nullptr);
}

TEST_F(CellEditor, UpDownHalvesStepListsBackwardOnTopForAnyPositiveIncrement) {
  Kind->SetButtonStyle(cbsUpDown);
  Kind->SetIncrement(0.5);  // between 0 and 1: still one entry a step
  TDBGridInplaceEdit* e = Edit(Kind);
  ASSERT_TRUE(e);
  ASSERT_EQ(e->EditKind(), ekUpDown);
  EXPECT_EQ(U(e->Text()), "два");
  TEditButtonControlEh* b = e->ButtonControl(0);
  ASSERT_TRUE(b->Visible());
  const TPoint upper{b->Left() + b->Width() / 2, b->Top() + 2};
  const TPoint lower{b->Left() + b->Width() / 2, b->Top() + b->Height() - 3};
  MouseClick(e, upper);
  Application->ProcessMessages();
  EXPECT_EQ(R.F("KIND")->AsString(), "1");  // the previous entry
  MouseClick(e, lower);
  Application->ProcessMessages();
  MouseClick(e, lower);
  Application->ProcessMessages();
  EXPECT_EQ(R.F("KIND")->AsString(), "3");  // two entries on
  // A plain number counts up on the upper half.
  Sum->SetButtonStyle(cbsUpDown);
  Sum->SetIncrement(0.5);
  e = Edit(Sum);
  b = e->ButtonControl(0);
  MouseClick(e, TPoint{b->Left() + b->Width() / 2, b->Top() + 2});
  Application->ProcessMessages();
  EXPECT_DOUBLE_EQ(R.F("SUM")->AsFloat(), 11.0);
}

TEST_F(CellEditor, TheCalculatorOnATextThatIsNoNumberRaisesAndStaysClosed) {
  Sum->SetButtonStyle(cbsDropDown);
  TDBGridInplaceEdit* e = Edit(Sum);
  ASSERT_TRUE(e);
  e->SetText("1,2,3");
  EXPECT_THROW(e->DropDown(), EConvertError);
  EXPECT_FALSE(e->ListVisible());
  e->SetText("12.5");
  e->DropDown();
  EXPECT_TRUE(e->ListVisible());
  e->CloseUp(false);
  EXPECT_FALSE(e->ListVisible());
}

TEST_F(CellEditor, APasteIntoANumberCellIsReadAsANumberOrRefusedWithTheFieldsMessage) {
  TDBGridInplaceEdit* e = Edit(Sum);
  ASSERT_TRUE(e);
  Clipboard()->SetAsText("1 234,56");
  e->SelectAll();
  Press('V', {ssCtrl}, "\x16");
  EXPECT_EQ(e->Text(), "1234.56");
  AnsiString message;
  Clipboard()->SetAsText("12 руб."_a);
  e->SelectAll();
  try {
    e->Perform(WM_PASTE, 0, 0);
  } catch (const Exception& x) {
    message = x.what();
  }
  EXPECT_EQ(message, "'12 руб.' не является числом (поле 'SUM')"_a);
  EXPECT_EQ(e->Text(), "1234.56");
  Press(VK_RETURN);
  EXPECT_DOUBLE_EQ(R.F("SUM")->AsFloat(), 1234.56);
}

// Every key the platform pastes with is the cell editor's paste: the number is read as one.
TEST_F(CellEditor, EveryPasteKeyIsTheCellEditorsPaste) {
  TDBGridInplaceEdit* e = Edit(Sum);
  ASSERT_TRUE(e);
  const std::pair<Word, TShiftState> keys[] = {
      {VK_INSERT, {ssShift}}, {VK_INSERT, {ssCtrl, ssShift}}, {VK_PASTE, {}}};
  double sum = 1;
  for (const auto& [key, shift] : keys) {
    Clipboard()->SetAsText("1 23" + std::to_string(static_cast<int>(sum)) + ",5");
    e->SelectAll();
    Press(key, shift);
    EXPECT_EQ(e->Text(), "123" + std::to_string(static_cast<int>(sum)) + ".5") << key;
    ++sum;
  }
}

namespace {

// A shown grid that always shows its editor, over a name that wraps to several lines.
class WrappingCellEditor : public DrivenGridTest {};

}  // namespace

TEST_F(WrappingCellEditor, UpAndDownMoveBetweenWrappedLinesBeforeLeavingTheCell) {
  T.Fill(3);
  T.M->Edit();
  T.F("FIO")->SetAsString("aaaa bbbb cccc dddd eeee ffff");
  T.M->Post();
  T.M->First();
  MakeGrid(400, 300);
  AddColumns(G, {{"FIO", 50}, {"ADDRESS", 100}});
  G->Columns()->Items(0)->SetWordWrap(true);
  G->SetRowLines(6);
  G->SetOptions(G->Options() + TDBGridOptions{dgAlwaysShowEditor});
  S->Show();
  G->ShowEditor();
  TInplaceEdit* e = G->InplaceEditor();
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(e->Visible());
  if (e->CanFocus()) e->SetFocus();
  Application->ProcessMessages();
  auto line = [&] { return static_cast<int>(G->InplaceEditor()->Perform(EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0)); };
  const int lines = static_cast<int>(e->Perform(EM_GETLINECOUNT, 0, 0));
  ASSERT_GE(lines, 3) << "the name wraps";
  e->SetSelStart(0);
  e->SetSelLength(0);
  Press(VK_DOWN);
  EXPECT_EQ(T.M->RecNo(), 1) << "the caret went down a line";
  EXPECT_EQ(line(), 1);
  for (int i = 1; i < lines - 1; ++i) Press(VK_DOWN);
  EXPECT_EQ(T.M->RecNo(), 1);
  EXPECT_EQ(line(), lines - 1);
  Press(VK_DOWN);
  EXPECT_EQ(T.M->RecNo(), 2) << "from the last line to the next record";

  // Up on a wrapped line above the first moves within the text; with all of it selected the key
  // leaves the cell.
  Press(VK_UP);
  ASSERT_EQ(T.M->RecNo(), 1);
  e = G->InplaceEditor();
  e->SetSelStart(static_cast<int>(e->Text().size()));
  Press(VK_UP);
  EXPECT_EQ(T.M->RecNo(), 1);
  e->SelectAll();
  Press(VK_DOWN);
  EXPECT_EQ(T.M->RecNo(), 2);
}
