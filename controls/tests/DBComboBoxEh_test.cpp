// The combo box offscreen over an in-memory table: key mode, stepping, completion, Delete, the
// list dropping down and closing, its width.
#include <gtest/gtest.h>

#include <memory>

#include "controls/DBComboBoxEh.h"
#include "controls/tests/ControlsFixture.h"
#include "framework/base/Text.h"
#include "framework/ui/UiInput.h"
#include "framework/ui/WinApi.h"

namespace {

using ctrltest::Press;

// Replaces the list's contents with the given lines, in order.
void SetLines(TStrings* s, std::initializer_list<const char*> lines) {
  s->Clear();
  for (const char* l : lines) s->Add(l);
}

// Passes dropDownArea true, so popup positions are computed inside the fixed 1000 x 700 work area
// whatever the screen.
class DBComboBox : public ctrltest::TFormTest {
 protected:
  DBComboBox() : TFormTest(true) {}
  // Builds a 150 x 21 combo at (10, 10) with the shown items and the keys. A non-empty key list
  // puts it in key mode. Binding comes last, so the field's value is mapped through both lists.
  TDBComboBoxEh* NewCombo(const char* field, std::initializer_list<const char*> items,
                          std::initializer_list<const char*> keys = {}) {
    auto* c = new TDBComboBoxEh(Form);
    c->SetParent(Form);
    c->SetBounds(10, 10, 150, 21);
    SetLines(c->Items(), items);
    SetLines(c->KeyItems(), keys);
    Bind(c, field);
    Application->ProcessMessages();
    return c;
  }
};

}  // namespace

// The field holds "3", which has a key but no third shown item. The combo therefore shows empty
// text and index -1.
TEST_F(DBComboBox, AKeyWithoutAShownItemShowsNothing) {
  Table->Add("", "3");
  TDBComboBoxEh* c = NewCombo("B", {"one", "two"}, {"1", "2", "3"});
  EXPECT_TRUE(c->KeyBased());
  EXPECT_EQ(c->ItemCount(), 2);
  EXPECT_EQ(c->Text(), "");
  EXPECT_EQ(c->ItemIndex(), -1);
  // From code the same: an index at or beyond the item count is none.
  c->SetItemIndex(2);
  EXPECT_EQ(c->ItemIndex(), -1);
  EXPECT_EQ(VarToStrEh(c->Value()), "");
  EXPECT_EQ(Table->F("B")->AsString(), "");
  Table->M->Cancel();
}

// In key mode the field stores the key, and the combo shows the item at the same index: "2"
// becomes index 1, which shows "two". Up from there gives index 0 with value "1", and that key is
// written to the field when the focus leaves.
TEST_F(DBComboBox, KeyModeShowsTheNameStepsAndWritesTheKey) {
  Table->Add("", "2");
  TDBComboBoxEh* c = NewCombo("B", {"one", "two"}, {"1", "2"});
  EXPECT_EQ(c->Text(), "two");
  EXPECT_EQ(c->ItemIndex(), 1);
  EXPECT_EQ(c->Alignment(), taLeftJustify);
  Focus(c);
  KeyClick(VK_DOWN);  // the last item: nowhere further
  EXPECT_EQ(c->ItemIndex(), 1);
  KeyClick(VK_UP);
  EXPECT_EQ(c->Text(), "one");
  EXPECT_EQ(c->Value().ToString(), "1");
  Focus(Other);
  EXPECT_EQ(Table->F("B")->AsString(), "1");
  // Typing in key mode chooses among the items only.
  Focus(c);
  // "t" picks "two", the item starting with that letter. "x" matches no item, so the text stays as
  // it was.
  Press('T', "t");
  EXPECT_EQ(c->Text(), "two");
  Press('X', "x");
  EXPECT_EQ(c->Text(), "two");
  Table->M->Cancel();
}

// Home and End as on a drop-down list of the platform: closed, they choose the first and the
// last item; open, they move in the list. In free text they move the caret.
TEST_F(DBComboBox, HomeAndEndChooseTheFirstAndLastItemInKeyMode) {
  Table->Add("", "2");
  TDBComboBoxEh* c = NewCombo("B", {"one", "two", "three"}, {"1", "2", "3"});
  Focus(c);
  KeyClick(VK_HOME);
  EXPECT_EQ(c->Text(), "one");
  KeyClick(VK_END);
  EXPECT_EQ(c->Text(), "three");
  EXPECT_EQ(c->Value().ToString(), "3");
  // Alt+Down opens the list. There Home and Down move the highlighted row only, and Enter copies
  // it into the text.
  KeyClick(VK_DOWN, {ssAlt});
  ASSERT_TRUE(c->ListVisible());
  KeyClick(VK_HOME);
  KeyClick(VK_DOWN);
  EXPECT_EQ(c->PopupListbox()->ItemIndex(), 1);
  KeyClick(VK_RETURN);
  EXPECT_EQ(c->Text(), "two");
  KeyClick(VK_DOWN, {ssAlt});
  KeyClick(VK_END);
  EXPECT_EQ(c->PopupListbox()->ItemIndex(), 2);
  // Escape closes the list without taking row 2, so the text stays "two" and the field later gets
  // "2".
  KeyClick(VK_ESCAPE);
  EXPECT_EQ(c->Text(), "two");
  Focus(Other);
  EXPECT_EQ(Table->F("B")->AsString(), "2");
  Table->M->Cancel();

  // Enter and Escape in the open list are the list's, not the form's buttons'.
  int defaults = 0, cancels = 0;
  // A default button and a cancel button would react to Enter and Escape if the combo let them
  // through. Their counters stay 0 only if the open list consumes both keys.
  auto* ok = new TButton(Form);
  ok->SetParent(Form);
  ok->SetBounds(10, 200, 60, 24);
  ok->SetDefault(true);
  ok->OnClick = [&](TObject*) { ++defaults; };
  auto* cancel = new TButton(Form);
  cancel->SetParent(Form);
  cancel->SetBounds(80, 200, 60, 24);
  cancel->SetCancel(true);
  cancel->OnClick = [&](TObject*) { ++cancels; };
  Focus(c);
  MouseClick(c, {20, 8});
  ASSERT_TRUE(c->ListVisible());
  KeyClick(VK_HOME);
  KeyClick(VK_RETURN);
  EXPECT_EQ(c->Text(), "one");
  MouseClick(c, {20, 8});
  KeyClick(VK_ESCAPE);
  EXPECT_FALSE(c->ListVisible());
  EXPECT_EQ(defaults, 0);
  EXPECT_EQ(cancels, 0);
  Table->M->Cancel();

  // A second combo, over A and without keys, takes free text. Home moves the caret from 4 to 0 and
  // leaves the text unchanged.
  TDBComboBoxEh* free = NewCombo("A", {"alpha", "beta"});
  Focus(free);
  free->SetText("beta");
  free->SetSelStart(4);
  KeyClick(VK_HOME);
  EXPECT_EQ(free->Text(), "beta");
  EXPECT_EQ(free->SelStart(), 0);
  Table->M->Cancel();
}

// A small integer field is shown through the keys "1" and "2". Setting the text of an item writes
// that item's key as an integer and puts the table into dsEdit.
TEST_F(DBComboBox, ARegisterNumberComboOverASmallIntegerField) {
  Table->Add("", "", 2);
  TDBComboBoxEh* c = NewCombo("K", {});
  c->Items()->Add("Реестр №1"_a);
  c->Items()->Add("Реестр №2"_a);
  SetLines(c->KeyItems(), {"1", "2"});
  EXPECT_EQ(c->Text(), "Реестр №2"_a);
  c->SetText("Реестр №1"_a);
  EXPECT_EQ(Table->F("K")->AsInteger(), 1);
  EXPECT_EQ(Table->M->State(), dsEdit);
  Table->M->Post();
  // A text that is no item changes nothing.
  c->SetText("Реестр №9"_a);
  EXPECT_EQ(c->Text(), "Реестр №1"_a);
  EXPECT_EQ(Table->F("K")->AsInteger(), 1);
  Table->M->Cancel();
}

// The shown items fix the count, so keys "2" and "3" have no item. Down stays at index 0, the only
// item. Setting "2" from code clears the shown text and the index.
TEST_F(DBComboBox, KeyItemsLongerThanItemsCountOnlyTheShownOnes) {
  Table->Add("", "1");
  TDBComboBoxEh* c = NewCombo("B", {"one"}, {"1", "2", "3"});
  EXPECT_EQ(c->ItemCount(), 1);
  EXPECT_EQ(c->Text(), "one");
  Focus(c);
  KeyClick(VK_DOWN);
  EXPECT_EQ(c->ItemIndex(), 0);
  Table->F("B")->SetAsString("2");
  EXPECT_EQ(c->Text(), "");
  EXPECT_EQ(c->ItemIndex(), -1);
  Table->M->Cancel();
}

// Without keys, typed text is completed to the matching item and the added part is selected.
// Backspace deletes the selected completion, leaving "t" and index -1. Typing "wo" then completes
// the text back to "two".
TEST_F(DBComboBox, FreeTextIsCompletedAndBackspaceTakesTheCompletionAway) {
  Table->Add("", "");
  TDBComboBoxEh* c = NewCombo("B", {"one", "two"});
  EXPECT_FALSE(c->KeyBased());
  Focus(c);
  Press('T', "t");
  EXPECT_EQ(c->Text(), "two");
  EXPECT_EQ(c->ItemIndex(), 1);
  EXPECT_EQ(c->SelStart(), 1);
  EXPECT_EQ(c->SelLength(), 2);  // "wo" selected
  Press(VK_BACK);
  EXPECT_EQ(c->Text(), "t");
  EXPECT_EQ(c->ItemIndex(), -1);
  Press('W', "w");
  Press('O', "o");
  EXPECT_EQ(c->Text(), "two");
  Focus(Other);
  EXPECT_EQ(Table->F("B")->AsString(), "two");
  Table->M->Cancel();
}

// In key mode Backspace deletes nothing. It moves the selection start one character left, so "o"
// (start 2, length 1) grows to start 1, length 2, then to start 0, length 3. Once the whole text
// is selected, the selection falls back to the last character.
TEST_F(DBComboBox, BackspaceInKeyModeGrowsTheCompletionToTheLeft) {
  Table->Add("", "");
  TDBComboBoxEh* c = NewCombo("B", {"one", "two"}, {"1", "2"});
  Focus(c);
  Press('T', "t");
  Press('W', "w");
  EXPECT_EQ(c->Text(), "two");
  EXPECT_EQ(c->SelLength(), 1);  // "o"
  Press(VK_BACK);
  EXPECT_EQ(c->SelStart(), 1);
  EXPECT_EQ(c->SelLength(), 2);
  Press(VK_BACK);
  EXPECT_EQ(c->SelLength(), 3);
  Press(VK_BACK);  // the whole text was selected: the last character again
  EXPECT_EQ(c->SelStart(), 2);
  EXPECT_EQ(c->SelLength(), 1);
  EXPECT_EQ(c->Text(), "two");
  Table->M->Cancel();
}

// Delete sets the field to null only when the field is not Required. While Required is set, the
// text "two" stays.
TEST_F(DBComboBox, DeleteClearsOnlyAFieldThatIsNotRequired) {
  Table->Add("", "2");
  TDBComboBoxEh* c = NewCombo("B", {"one", "two"}, {"1", "2"});
  Table->F("B")->SetRequired(true);
  Focus(c);
  KeyClick(VK_DELETE);
  EXPECT_EQ(c->Text(), "two");
  Table->F("B")->SetRequired(false);
  KeyClick(VK_DELETE);
  EXPECT_EQ(c->Text(), "");
  EXPECT_TRUE(VarIsNull(c->Value()));
  Focus(Other);
  EXPECT_EQ(Table->F("B")->AsString(), "");
  Table->M->Cancel();
}

// Alt+Down shows the popup with all three rows, on the row of the current key "1" (index 0), and
// it holds the drop-down button down.
TEST_F(DBComboBox, AltDownOpensTheListBesideTheControlAndEnterTakesTheRow) {
  Table->Add("", "1");
  TDBComboBoxEh* c = NewCombo("B", {"one", "two", "three"}, {"1", "2", "3"});
  Focus(c);
  KeyClick(VK_DOWN, {ssAlt});
  ASSERT_TRUE(c->ListVisible());
  TPopupListboxEh* list = c->PopupListbox();
  EXPECT_TRUE(IsWindowVisible(list->Handle()));
  EXPECT_EQ(list->RowCount(), 3);
  EXPECT_EQ(list->ItemIndex(), 0);
  EXPECT_TRUE(c->ButtonControl(0)->Down());
  // Right under the control, as wide.
  const TPoint below = c->ClientToScreen(Point(0, 0));
  // The list's left edge is the control's left edge in screen coordinates. Its top is the
  // control's top on the screen (the client origin less the offset between the client area and the
  // control's top edge) plus the control's height.
  EXPECT_EQ(list->Left(), Form->ClientToScreen(Point(c->Left(), 0)).X);
  EXPECT_EQ(list->Top(),
            below.Y - (c->ClientOrigin().Y - Form->ClientToScreen(Point(0, c->Top())).Y) + c->Height());
  EXPECT_EQ(list->Width(), c->Width());
  // The edit keeps the focus; the arrows move in the list; Enter takes the row.
  EXPECT_TRUE(c->Focused());
  // The arrows move only the list's row, while the edit keeps the focus and its text. Enter then
  // copies row 2 into the text, closes the list and releases the button.
  KeyClick(VK_DOWN);
  KeyClick(VK_DOWN);
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(c->Text(), "one");
  EXPECT_TRUE(c->Focused());
  KeyClick(VK_RETURN);
  EXPECT_FALSE(c->ListVisible());
  EXPECT_FALSE(IsWindowVisible(list->Handle()));
  EXPECT_FALSE(c->ButtonControl(0)->Down());
  EXPECT_EQ(c->Text(), "three");
  // Alt+Down twice: open, then closed without taking the row.
  KeyClick(VK_DOWN, {ssAlt});
  KeyClick(VK_UP);
  KeyClick(VK_DOWN, {ssAlt});
  EXPECT_FALSE(c->ListVisible());
  EXPECT_EQ(c->Text(), "three");
  Focus(Other);
  EXPECT_EQ(Table->F("B")->AsString(), "3");
  Table->M->Cancel();
}

TEST_F(DBComboBox, EscapeAndAPressElsewhereCloseWithoutTakingTheRow) {
  Table->Add("", "1");
  TDBComboBoxEh* c = NewCombo("B", {"one", "two"}, {"1", "2"});
  Focus(c);
  KeyClick(VK_DOWN, {ssAlt});
  KeyClick(VK_DOWN);
  // While the list is open, the combo asks for Escape, so the form does not get it.
  EXPECT_EQ(c->Perform(CM_WANTSPECIALKEY, VK_ESCAPE, 0), 1);
  KeyClick(VK_ESCAPE);
  EXPECT_FALSE(c->ListVisible());
  EXPECT_EQ(c->Text(), "one");
  KeyClick(VK_DOWN, {ssAlt});
  // (300, 250) lies on the form, away from both the combo and the list.
  MouseClick(Form, {300, 250});
  EXPECT_FALSE(c->ListVisible());
  // A click on the text of a key-mode combo opens the list, a second one closes it.
  MouseClick(c, {20, 8});
  EXPECT_TRUE(c->ListVisible());
  MouseClick(c, {20, 8});
  EXPECT_FALSE(c->ListVisible());
  Table->M->Cancel();
}

// Moving the mouse over the list highlights the row under it. A y of one and a half item heights
// falls on row 1. The click takes that row, closes the list and leaves the focus on the combo.
TEST_F(DBComboBox, AClickOnARowTakesIt) {
  Table->Add("", "1");
  TDBComboBoxEh* c = NewCombo("B", {"one", "two", "three"}, {"1", "2", "3"});
  Focus(c);
  KeyClick(VK_DOWN, {ssAlt});
  TPopupListboxEh* list = c->PopupListbox();
  const int h = list->ItemHeight();
  MouseInput(list, miMove, mbLeft, {10, h + h / 2});
  EXPECT_EQ(list->ItemIndex(), 1);  // the row under the mouse
  MouseClick(list, {10, h + h / 2});
  EXPECT_FALSE(c->ListVisible());
  EXPECT_EQ(c->Text(), "two");
  EXPECT_TRUE(c->Focused());
  Table->M->Cancel();
}

TEST_F(DBComboBox, ListWidthFromTheDropDownSettings) {
  // The width function is checked directly first. With 0 the list takes the control's width of
  // 150. With -1 it takes a width from the third argument that grows with the fourth (109, then
  // 129 once that is 16). A positive first argument (200) is used as it is.
  EXPECT_EQ(DropDownListWidthEh(0, 150, 300, 0, 4), 150);
  EXPECT_EQ(DropDownListWidthEh(-1, 50, 100, 0, 4), 109);
  EXPECT_EQ(DropDownListWidthEh(-1, 50, 100, 16, 4), 129);
  EXPECT_EQ(DropDownListWidthEh(-1, 150, 100, 0, 4), 150);  // never narrower than the control
  EXPECT_EQ(DropDownListWidthEh(200, 150, 0, 0, 4), 200);
  Table->Add("", "");
  TDBComboBoxEh* c = NewCombo("B", {"a", "a rather long item of the list"});
  c->SetWidth(60);
  // With -1 the list fits its longest item, which is wider than the 60-wide combo.
  c->DropDownBox()->SetWidth(-1);
  Focus(c);
  KeyClick(VK_DOWN, {ssAlt});
  TPopupListboxEh* list = c->PopupListbox();
  // Measures the longest item in the combo's font. The list's client width is expected to be that
  // text width plus 5.
  TBitmap measure(1, 1);
  measure.Canvas()->SetFont(c->Font());
  EXPECT_EQ(list->ClientWidth(), measure.Canvas()->TextWidth("a rather long item of the list") + 5);
  KeyClick(VK_ESCAPE);
  Table->M->Cancel();
}

TEST_F(DBComboBox, ItemsWithObjectsReachTheList) {
  TDBComboBoxEh* c = NewCombo(nullptr, {});
  // Objects inserted with the items are copied into the popup list. Here they are integer tags
  // cast to pointers, and the tag of row 1 is read back from the list.
  c->Items()->InsertObject(0, "(Все)"_a, reinterpret_cast<TObject*>(static_cast<std::intptr_t>(7)));
  c->Items()->InsertObject(1, "(Пустые)"_a, reinterpret_cast<TObject*>(static_cast<std::intptr_t>(8)));
  Focus(c);
  KeyClick(VK_DOWN, {ssAlt});
  TPopupListboxEh* list = c->PopupListbox();
  KeyClick(VK_DOWN);
  KeyClick(VK_DOWN);
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(list->Items()->GetObject(1)), 8);
  KeyClick(VK_RETURN);
  EXPECT_EQ(c->Text(), "(Пустые)"_a);
}

namespace {
// The combo and the edit as a grid paints their copies for other rows.
struct TPeekCombo : TDBComboBoxEh {
  using TDBComboBoxEh::TDBComboBoxEh;
  using TCustomDBComboBoxEh::GetDisplayText;
  using TCustomDBComboBoxEh::InternalSetItemIndex;
};
// Opens up the protected GetDisplayText and InternalSetText, so the edit's own text can be set
// without writing the field.
struct TPeekEdit : TDBEditEh {
  using TDBEditEh::TDBEditEh;
  using TCustomDBEditEh::GetDisplayText;
  using TCustomDBEditEh::InternalSetText;
};
}  // namespace

// Under csPaintCopy both controls show the field values of the row being painted, mapped as they
// would normally display them. Key "5" shows "May", and the edit's upper-case setting turns "abc"
// into "ABC". Without the flag they show their own texts.
TEST_F(DBComboBox, APaintCopyShowsTheFieldOfTheRowPainted) {
  Table->Add("own", "3");
  auto* c = new TPeekCombo(Form);
  c->SetParent(Form);
  c->SetBounds(10, 40, 150, 21);
  SetLines(c->Items(), {"March", "May"});
  SetLines(c->KeyItems(), {"3", "5"});
  Bind(c, "B");
  auto* e = new TPeekEdit(Form);
  e->SetParent(Form);
  e->SetBounds(10, 70, 150, 21);
  e->SetCharCase(ecUpperCase);
  Bind(e, "A");
  Application->ProcessMessages();
  EXPECT_EQ(c->GetDisplayText(), "March");
  // Another row's values under the controls, which keep their own texts (as a grid leaves them
  // while it paints the copies of its other rows).
  Table->M->Edit();
  Table->F("B")->SetAsString("5");
  Table->F("A")->SetAsString("abc");
  c->InternalSetItemIndex(0);
  e->InternalSetText("OWN");
  ASSERT_EQ(c->GetDisplayText(), "March");
  ASSERT_EQ(e->GetDisplayText(), "OWN");
  c->SetControlState(c->ControlState() + TControlState{csPaintCopy});
  e->SetControlState(e->ControlState() + TControlState{csPaintCopy});
  EXPECT_EQ(c->GetDisplayText(), "May");
  EXPECT_EQ(e->GetDisplayText(), "ABC");
  // Key "7" has no item, so the painted copy is empty even though the combo's own index is 0.
  Table->F("B")->SetAsString("7");
  c->InternalSetItemIndex(0);
  EXPECT_EQ(c->GetDisplayText(), "") << "a key with no item";
  c->SetControlState(c->ControlState() - TControlState{csPaintCopy});
  e->SetControlState(e->ControlState() - TControlState{csPaintCopy});
  // Cancel drops the unposted row changes that were made for the painted copies.
  Table->M->Cancel();
}
