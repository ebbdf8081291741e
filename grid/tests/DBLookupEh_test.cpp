// The lookup combo box offscreen over two in-memory tables set as the register cards set it: a
// register-shaped table whose LTDOC is a lookup field of a document-type list. The bindings, typing
// and Backspace, the drop-down's rows and width, the special row's short cut, Delete on a required
// key, Escape and Enter in the open list, two key fields, the text painted as a copy.
#include <gtest/gtest.h>

#include <memory>

#include "controls/DropDownsEh.h"
#include "framework/base/Text.h"
#include "framework/ui/Forms.h"
#include "framework/ui/UiInput.h"
#include "framework/ui/WinApi.h"
#include "grid/DBLookupEh.h"
#include "grid/tests/GridFixture.h"

using namespace gridtest;

namespace {

struct LookupCombo : GridTest {
  TTable UL;   // the document types: ID, NAME
  TTable Reg;  // the register: TDOC, LTDOC (lookup), FIO
  TForm* Form = nullptr;
  TDBEditEh* Other = nullptr;

  void SetUp() override {
    GridTest::SetUp();
    SetDropDownWorkAreaEh([](const TRect&) { return Rect(0, 0, 1000, 700); });
    UL.M->SetName("mtUL");
    AddField<TIntegerField>(UL.M, "ID");
    AddField<TStringField>(UL.M, "NAME", 40);
    UL.M->Open();
    int id = 1;
    for (const char* name : {"Паспорт", "Военный билет", "Вид на жительство", "Свидетельство"})
      UL.Add({{"ID", Variant(id++)}, {"NAME", Utf8ToAnsi(name)}});
    UL.M->First();

    Reg.M->SetName("dbMain");
    AddField<TIntegerField>(Reg.M, "TDOC");
    auto* ltdoc = AddField<TStringField>(Reg.M, "LTDOC", 100);
    ltdoc->SetFieldKind(fkLookup);
    ltdoc->SetKeyFields("TDOC");
    ltdoc->SetLookupDataSet(UL.M);
    ltdoc->SetLookupKeyFields("ID");
    ltdoc->SetLookupResultField("NAME");
    AddField<TStringField>(Reg.M, "FIO", 60);
    Reg.M->Open();
    Reg.Add({{"TDOC", Variant(1)}, {"FIO", "А"_a}});
    Reg.Add({{"TDOC", Variant(4)}, {"FIO", "Б"_a}});
    Reg.M->First();

    Form = new TForm(nullptr);
    Form->SetBounds(100, 100, 500, 300);
    Other = new TDBEditEh(Form);
    Other->SetParent(Form);
    Other->SetBounds(10, 200, 100, 21);
    Form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    delete Form;
    SetDropDownWorkAreaEh(nullptr);
    Application->ProcessMessages();
    GridTest::TearDown();
  }
  // eTDOC as the card makes it.
  TDBLookupComboboxEh* CardCombo(TDBLookupComboboxEhStyle style = csDropDownEh) {
    auto* c = new TDBLookupComboboxEh(Form);
    c->SetParent(Form);
    c->SetBounds(10, 10, 200, 21);
    c->SetStyle(style);
    c->SetFlat(true);
    c->SetAlwaysShowBorder(true);
    c->SetAutoSize(false);
    c->SetDataSource(Reg.Source);
    c->SetDataField("LTDOC");
    Application->ProcessMessages();
    return c;
  }
  void Focus(TWinControl* c) {
    c->SetFocus();
    Application->ProcessMessages();
  }
  void Press(Word key, TShiftState shift = {}, const char* text = "") {
    KeyClick(key, shift, text);
    Application->ProcessMessages();
  }
  // Types one letter of code page 1251 given in UTF-8.
  void Type(const char* utf8) {
    const AnsiString a = Utf8ToAnsi(utf8);
    KeyClick('A', {}, a);
    Application->ProcessMessages();
  }
  static std::string U(const AnsiString& s) { return AnsiToUtf8(s); }
};

}  // namespace

TEST_F(LookupCombo, TheLookupFieldGivesTheBindingAndRefusesKeyFieldAndListSource) {
  TDBLookupComboboxEh* c = CardCombo();
  EXPECT_TRUE(c->LookupBinding());
  EXPECT_FALSE(c->Unbound());
  EXPECT_TRUE(c->ListActive());
  EXPECT_EQ(c->KeyField(), "");
  EXPECT_EQ(c->ListSource(), nullptr);
  EXPECT_EQ(c->KeyDataFieldNames(), "TDOC");
  EXPECT_EQ(c->ListFieldObject(), UL.F("NAME"));
  EXPECT_EQ(c->KeyValue(), Variant(1));
  EXPECT_EQ(U(c->Text()), "Паспорт");
  Reg.M->Next();
  EXPECT_EQ(c->KeyValue(), Variant(4));
  EXPECT_EQ(U(c->Text()), "Свидетельство");
  try {
    c->SetKeyField("NAME");
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.Message()), "Property already defined by lookup field");
  }
  EXPECT_THROW(c->SetListSource(UL.Source), EDatabaseError);
  EXPECT_EQ(c->KeyField(), "");
  // A new control is unbound: its base edit.
  auto* plain = new TDBLookupComboboxEh(Form);
  EXPECT_TRUE(plain->Unbound());
  EXPECT_TRUE(VarIsNull(plain->KeyValue()));
}

TEST_F(LookupCombo, TwoTypedLettersSetTheKeyAndLeaveTheRestSelected) {
  for (TDBLookupComboboxEhStyle style : {csDropDownEh, csDropDownListEh}) {
    SCOPED_TRACE(style);
    Reg.M->First();
    TDBLookupComboboxEh* c = CardCombo(style);
    Focus(c);
    c->SelectAll();
    Press(VK_DELETE);
    Type("в");
    Type("и");
    EXPECT_EQ(c->KeyValue(), Variant(3));
    EXPECT_EQ(U(c->Text()), "Вид на жительство");
    EXPECT_EQ(U(c->SelText()), "д на жительство");
    if (style == csDropDownListEh) {
      // Backspace shortens the searched prefix by one: "в" is what the next letter follows.
      Press(VK_BACK, {}, "\b");
      EXPECT_EQ(c->SelStart(), 1);
      EXPECT_EQ(c->KeyValue(), Variant(3));
    } else {
      // Free text: Backspace takes the completed tail away, then a letter; what is left names
      // no entry.
      Press(VK_BACK, {}, "\b");
      EXPECT_EQ(U(c->Text()), "Ви");
      EXPECT_TRUE(VarIsNull(c->KeyValue()));
      Press(VK_BACK, {}, "\b");
      EXPECT_EQ(U(c->Text()), "В");
    }
    Type("о");
    EXPECT_EQ(c->KeyValue(), Variant(2));
    EXPECT_EQ(U(c->Text()), "Военный билет");
    EXPECT_EQ(U(c->SelText()), "енный билет");
    // The key reaches the record when the edit writes.
    Focus(Other);
    EXPECT_EQ(Reg.F("TDOC")->AsInteger(), 2);
    Reg.M->Cancel();
    delete c;
  }
}

TEST_F(LookupCombo, TheDropDownShowsAShortListWholeAndIsNeverNarrowerThanTheControl) {
  TDBLookupComboboxEh* c = CardCombo();
  Focus(c);
  // 4 records below the 7 rows: the list shows them all (the list data set counts its records).
  ASSERT_TRUE(UL.M->IsSequenced());
  Press(VK_DOWN, {ssAlt});
  ASSERT_TRUE(c->DroppedDown());
  EXPECT_EQ(c->DropDownGrid()->RowCount(), 4);
  EXPECT_GE(c->DropDownGrid()->Width(), c->Width());
  Press(VK_ESCAPE, {}, "\x1b");
  EXPECT_FALSE(c->DroppedDown());

  // Width -1 with narrow columns: the control's width.
  c->DropDownBox()->SetWidth(-1);
  UL.F("NAME")->SetDisplayWidth(2);
  Press(VK_DOWN, {ssAlt});
  EXPECT_EQ(c->DropDownGrid()->Width(), c->Width());
  Press(VK_ESCAPE, {}, "\x1b");

  // An empty list shows the box's rows.
  UL.M->First();
  while (!UL.M->Eof()) UL.M->Delete();
  Press(VK_DOWN, {ssAlt});
  EXPECT_EQ(c->DropDownGrid()->RowCount(), 7);
  Press(VK_ESCAPE, {}, "\x1b");
}

TEST_F(LookupCombo, EscapeKeepsTheKeyAndEnterTakesTheRow) {
  TDBLookupComboboxEh* c = CardCombo(csDropDownListEh);
  Focus(c);
  Press(VK_DOWN, {ssAlt});
  ASSERT_TRUE(c->DroppedDown());
  EXPECT_EQ(c->DropDownGrid()->KeyValue(), Variant(1));
  Press(VK_DOWN);
  Press(VK_DOWN);
  EXPECT_EQ(c->DropDownGrid()->KeyValue(), Variant(3));
  EXPECT_EQ(c->KeyValue(), Variant(1));  // the control's key waits for the choice
  Press(VK_ESCAPE, {}, "\x1b");
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(c->KeyValue(), Variant(1));
  EXPECT_EQ(U(c->Text()), "Паспорт");

  Press(VK_DOWN, {ssAlt});
  Press(VK_DOWN);
  Press(VK_RETURN, {}, "\r");
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(c->KeyValue(), Variant(2));
  EXPECT_EQ(U(c->Text()), "Военный билет");
  // Closed, Up and Down step through the list.
  Press(VK_DOWN);
  EXPECT_EQ(c->KeyValue(), Variant(3));
  Press(VK_UP);
  EXPECT_EQ(c->KeyValue(), Variant(2));
}

TEST_F(LookupCombo, AltDelTakesTheSpecialRowAndDeleteRespectsARequiredKey) {
  TDBLookupComboboxEh* c = CardCombo(csDropDownListEh);
  c->DropDownBox()->SpecRow()->SetCellsText("<не указан>"_a);
  c->DropDownBox()->SpecRow()->SetValue(Variant(0));
  c->DropDownBox()->SpecRow()->SetVisible(true);
  Focus(c);
  Press(VK_DELETE, {ssAlt});
  EXPECT_EQ(c->KeyValue(), Variant(0));
  EXPECT_EQ(U(c->Text()), "<не указан>");
  Focus(Other);
  EXPECT_EQ(Reg.F("TDOC")->AsInteger(), 0);
  Reg.M->Cancel();

  // A required key: Delete with part of the text selected leaves the value; all of it clears it.
  Reg.F("TDOC")->SetRequired(true);
  Reg.M->First();
  Focus(c);
  EXPECT_EQ(c->KeyValue(), Variant(1));
  c->SetSelStart(2);
  c->SetSelLength(2);
  Press(VK_DELETE);
  EXPECT_EQ(c->KeyValue(), Variant(1));
  EXPECT_EQ(U(c->Text()), "Паспорт");
  c->SelectAll();
  Press(VK_DELETE);
  EXPECT_TRUE(VarIsNull(c->KeyValue()));
  EXPECT_EQ(c->Text(), "");
}

TEST_F(LookupCombo, TwoKeyFieldsNeedATwoElementArray) {
  TTable pairs;
  AddField<TIntegerField>(pairs.M, "A");
  AddField<TIntegerField>(pairs.M, "B");
  AddField<TStringField>(pairs.M, "NAME", 20);
  pairs.M->Open();
  pairs.Add({{"A", Variant(1)}, {"B", Variant(1)}, {"NAME", "один-один"_a}});
  pairs.Add({{"A", Variant(1)}, {"B", Variant(2)}, {"NAME", "один-два"_a}});
  auto* c = new TDBLookupComboboxEh(Form);
  c->SetParent(Form);
  c->SetListSource(pairs.Source);
  c->SetKeyField("A;B");
  c->SetListField("NAME");
  ASSERT_TRUE(c->ListActive());
  EXPECT_TRUE(c->KeyValueMatchesKeyFields(c->KeyFields(), VarArrayOf({Variant(1), Variant(2)})));
  EXPECT_FALSE(c->KeyValueMatchesKeyFields(c->KeyFields(), Variant(1)));
  EXPECT_FALSE(c->KeyValueMatchesKeyFields(c->KeyFields(), VarArrayOf({Variant(1), Variant(2), Variant(3)})));
  c->SetKeyValue(Variant(1));  // a single value is not looked for
  EXPECT_EQ(c->Text(), "");
  // ListField naming nothing shows the key fields; an index beyond the fields the first one.
  c->SetListField("");
  EXPECT_EQ(c->ListFieldObject(), pairs.F("A"));
  c->SetListField("NAME;B");
  c->SetListFieldIndex(5);
  EXPECT_EQ(c->ListFieldObject(), pairs.F("NAME"));
}

TEST_F(LookupCombo, TheMouseChoosesInTheListAndAPressOnTheTextOpensIt) {
  TDBLookupComboboxEh* c = CardCombo(csDropDownListEh);
  Focus(c);
  // A press on the text of a csDropDownListEh control opens the list; a second one closes it.
  MouseClick(c, Point(20, 10));
  Application->ProcessMessages();
  ASSERT_TRUE(c->DroppedDown());
  TPopupDataGridEh* g = c->DropDownGrid();
  const TRect third = g->CellRect(g->IndicatorOffset(), g->TitleOffset() + 2);
  // The row under the pointer follows it; releasing the button there takes it.
  MouseInput(g, miMove, mbLeft, Point(third.Left + 5, third.Top + 3));
  EXPECT_EQ(g->KeyValue(), Variant(3));
  EXPECT_EQ(c->KeyValue(), Variant(1));
  MouseInput(g, miDown, mbLeft, Point(third.Left + 5, third.Top + 3), {ssLeft});
  MouseInput(g, miUp, mbLeft, Point(third.Left + 5, third.Top + 3));
  Application->ProcessMessages();
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(c->KeyValue(), Variant(3));
  EXPECT_EQ(U(c->Text()), "Вид на жительство");
  MouseClick(c, Point(20, 10));
  Application->ProcessMessages();
  EXPECT_TRUE(c->DroppedDown());
  MouseClick(c, Point(20, 10));
  Application->ProcessMessages();
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(c->KeyValue(), Variant(3));
}

namespace {
class TCopyPaintedCombo : public TDBLookupComboboxEh {
 public:
  using TDBLookupComboboxEh::TDBLookupComboboxEh;
  using TDBLookupComboboxEh::GetDisplayText;
};
}  // namespace

TEST_F(LookupCombo, PaintedAsACopyItShowsTheListTextOfTheRecordsKey) {
  auto* c = new TCopyPaintedCombo(Form);
  c->SetParent(Form);
  c->SetBounds(10, 10, 200, 21);
  c->SetDataSource(Reg.Source);
  c->SetDataField("LTDOC");
  Application->ProcessMessages();
  ASSERT_EQ(U(c->Text()), "Паспорт");
  // A control grid steps the data set under the control without telling it.
  Reg.M->DisableControls();
  Reg.M->Next();
  EXPECT_EQ(U(c->GetDisplayText()), "Паспорт") << "painted as itself";
  c->SetControlState(c->ControlState() + TControlState{csPaintCopy});
  EXPECT_EQ(U(c->GetDisplayText()), "Свидетельство");
  Reg.M->Edit();
  Reg.F("TDOC")->SetAsInteger(9);
  EXPECT_EQ(c->GetDisplayText(), "") << "a key the list lacks";
  Reg.M->Cancel();
  c->SetControlState(c->ControlState() - TControlState{csPaintCopy});
  Reg.M->EnableControls();
}
