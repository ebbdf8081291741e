// The data-aware check box offscreen: reading and writing a text field through its value lists,
// the click cycle, focusing by a click, the keys, and what it stores with a form.
#include <gtest/gtest.h>

#include <memory>

#include "controls/DBCheckBoxEh.h"
#include "controls/tests/ControlsFixture.h"
#include "framework/base/Text.h"
#include "framework/ui/UiInput.h"
#include "framework/ui/WinApi.h"

namespace {

// Fixture for the check box tests: the base form is used as it is, with Other as the place to move
// the focus, and NewBox adds the box under test.
class DBCheckBox : public ctrltest::TFormTest {
 protected:
  // Builds a 150 x 17 box at (10, 10) whose caption has an accelerator, counts OnClick calls in
  // Clicks, and binds it to the named field, or leaves it data-independent when given nullptr.
  // Processing messages lets it take up the field's current value before the test reads its state.
  TDBCheckBoxEh* NewBox(const char* field) {
    auto* c = new TDBCheckBoxEh(Form);
    c->SetParent(Form);
    c->SetBounds(10, 10, 150, 17);
    c->SetCaption("&Выплачено"_a);
    c->OnClick = [this](TObject*) { ++Clicks; };
    Bind(c, field);
    Application->ProcessMessages();
    return c;
  }
  // Tests reset this before the step they count, because binding to a field and moving between
  // records already fire OnClick.
  int Clicks = 0;
};

}  // namespace

// The value lists are semicolon-separated alternatives. Reading matches a field value against any
// alternative, ignoring case. Writing stores the first alternative of the checked or unchecked
// list, and it puts the table into dsEdit.
TEST_F(DBCheckBox, ATextFieldMatchesAnyAlternativeAndIsWrittenTheFirst) {
  Table->Add("", "yes");
  Table->Add("", "нет"_a);
  Table->Add("", "maybe");
  TDBCheckBoxEh* c = NewBox("B");
  c->SetValueChecked("Да;Yes;1"_a);
  c->SetValueUnchecked("Нет;No;0"_a);
  Table->M->First();
  EXPECT_EQ(c->State(), cbChecked);  // "yes" matches "Yes" without regard to case
  Table->M->Next();
  EXPECT_EQ(c->State(), cbUnchecked);  // Cyrillic case too
  Table->M->Next();
  EXPECT_EQ(c->State(), cbGrayed);  // neither list
  c->SetState(cbChecked);
  EXPECT_EQ(Table->M->State(), dsEdit);
  EXPECT_EQ(Table->F("B")->AsString(), "Да"_a);
  c->SetState(cbUnchecked);
  EXPECT_EQ(Table->F("B")->AsString(), "Нет"_a);
  Table->M->Post();
}

// Each state change that comes from the field fires OnClick, so First and then Next count two
// clicks. The box is still not Modified, because the change came from data rather than from the
// user.
TEST_F(DBCheckBox, EveryReadOfTheFieldClicks) {
  Table->Add("", "True");
  Table->Add("", "False");
  TDBCheckBoxEh* c = NewBox("B");
  Clicks = 0;
  Table->M->First();
  Table->M->Next();
  EXPECT_EQ(Clicks, 2);  // unchecked, then checked, each through SetState
  EXPECT_EQ(c->State(), cbUnchecked);
  EXPECT_FALSE(c->Modified());
}

// With no field bound, the box starts unchecked and each click toggles it. With AllowGrayed, the
// cycle goes unchecked, grayed, checked.
TEST_F(DBCheckBox, ClicksCycleThroughTheStates) {
  TDBCheckBoxEh* c = NewBox(nullptr);
  EXPECT_EQ(c->State(), cbUnchecked);
  c->SetFocus();
  Application->ProcessMessages();
  MouseClick(c, {5, 8});
  EXPECT_EQ(c->State(), cbChecked);
  MouseClick(c, {5, 8});
  EXPECT_EQ(c->State(), cbUnchecked);
  c->SetAllowGrayed(true);
  MouseClick(c, {5, 8});
  EXPECT_EQ(c->State(), cbGrayed);
  // After grayed, the test accepts either a null data-link value or a data link marked modified.
  EXPECT_TRUE(VarIsNull(c->DataLink()->Value()) || c->DataLink()->Modified());
  MouseClick(c, {5, 8});
  EXPECT_EQ(c->State(), cbChecked);
  // A release outside the box is no click.
  MouseInput(c, miDown, mbLeft, {5, 8}, {ssLeft});
  // Point 300 lies outside the 150-wide box, so this release ends the press without a click.
  MouseInput(c, miUp, mbLeft, {300, 8});
  EXPECT_EQ(c->State(), cbChecked);
  // Space toggles when it is released.
  KeyDownInput(VK_SPACE, {}, " ");
  EXPECT_EQ(c->State(), cbChecked);
  KeyUpInput(VK_SPACE);
  EXPECT_EQ(c->State(), cbUnchecked);
}

// The single click both focuses the unfocused box and toggles it once, firing OnClick once. The
// toggle is kept in the box until the focus moves away.
TEST_F(DBCheckBox, ClickingAnUnfocusedBoxFocusesItAndTogglesOnce) {
  Table->Add("", "False");
  TDBCheckBoxEh* c = NewBox("B");
  Other->SetFocus();
  Application->ProcessMessages();
  Clicks = 0;
  MouseClick(c, {5, 8});
  Application->ProcessMessages();
  EXPECT_TRUE(c->Focused());
  EXPECT_EQ(c->State(), cbChecked);
  EXPECT_EQ(Clicks, 1);
  // The field is written when the focus leaves.
  EXPECT_EQ(Table->F("B")->AsString(), "False");
  Other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(Table->F("B")->AsString(), "True");
  Table->M->Post();
}

// The box asks for Escape (CM_WANTSPECIALKEY answers 1) only while it holds a change not yet
// written. Escape then reloads the field's "True", and afterwards the box no longer asks for the
// key.
TEST_F(DBCheckBox, EscapeShowsTheFieldsStateAgain) {
  Table->Add("", "True");
  TDBCheckBoxEh* c = NewBox("B");
  c->SetFocus();
  Application->ProcessMessages();
  MouseClick(c, {5, 8});
  EXPECT_EQ(c->State(), cbUnchecked);
  EXPECT_EQ(c->Perform(CM_WANTSPECIALKEY, VK_ESCAPE, 0), 1);
  KeyClick(VK_ESCAPE);
  EXPECT_EQ(c->State(), cbChecked);
  EXPECT_EQ(c->Perform(CM_WANTSPECIALKEY, VK_ESCAPE, 0), 0);
  // A read-only box keeps its state.
  c->SetReadOnly(true);
  MouseClick(c, {5, 8});
  EXPECT_EQ(c->State(), cbChecked);
}

// Without a field, the data link holds the box's own value: checked is true and grayed is null.
// Setting the link's value to false or null drives the state back. IsStateStored is true only for
// a non-default state, and unchecked is the default.
TEST_F(DBCheckBox, ADataIndependentBoxKeepsItsOwnValueAndStoresANonDefaultState) {
  TDBCheckBoxEh* c = NewBox(nullptr);
  EXPECT_FALSE(c->IsStateStored());
  c->SetState(cbChecked);
  EXPECT_TRUE(c->IsStateStored());
  EXPECT_TRUE(VarEqualsEh(c->DataLink()->Value(), Variant(true)));
  c->SetAllowGrayed(true);
  c->SetState(cbGrayed);
  EXPECT_TRUE(VarIsNull(c->DataLink()->Value()));
  c->DataLink()->SetValue(Variant(false));
  EXPECT_EQ(c->State(), cbUnchecked);
  EXPECT_FALSE(c->IsStateStored());
  c->DataLink()->SetValue(Null());
  EXPECT_EQ(c->State(), cbGrayed);
}

namespace {
// Opens up the protected SetStateImpl, so the shown state can be changed as a grid does it,
// without writing the field.
struct TPeekBox : TDBCheckBoxEh {
  using TDBCheckBoxEh::TDBCheckBoxEh;
  using TCustomDBCheckBoxEh::SetStateImpl;
};
}  // namespace

TEST_F(DBCheckBox, APaintCopyDrawsTheStateOfTheRowPainted) {
  Table->Add("a", "True");
  auto* c = new TPeekBox(Form);
  c->SetParent(Form);
  c->SetBounds(10, 10, 150, 17);
  c->SetCaption("&Выплачено"_a);
  Bind(c, "B");
  Application->ProcessMessages();
  // Paints the box into a fresh bitmap of its size. Invalidate makes sure PaintTo draws the
  // current state.
  auto shot = [&] {
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetSize(c->Width(), c->Height());
    c->Invalidate();
    c->PaintTo(bmp->Canvas(), 0, 0);
    return bmp;
  };
  ASSERT_EQ(c->State(), cbChecked);
  auto checked = shot();
  // The box's own state unchecked, as a grid leaves it while the row painted holds the checked
  // value.
  c->SetStateImpl(cbUnchecked);
  auto unchecked = shot();
  // With csPaintCopy set, the box draws from the field's value ("True", so checked) instead of
  // from its own unchecked state.
  c->SetControlState(c->ControlState() + TControlState{csPaintCopy});
  auto copy = shot();
  c->SetControlState(c->ControlState() - TControlState{csPaintCopy});
  EXPECT_EQ(c->State(), cbUnchecked);
  // Every pixel of the copy must equal the checked shot. At least one pixel must differ from the
  // unchecked shot, which shows that the two states really draw differently.
  int same = 0, differ = 0;
  for (int y = 0; y < copy->Height(); ++y)
    for (int x = 0; x < copy->Width(); ++x) {
      same += copy->Canvas()->Pixels(x, y) == checked->Canvas()->Pixels(x, y);
      differ += copy->Canvas()->Pixels(x, y) != unchecked->Canvas()->Pixels(x, y);
    }
  EXPECT_EQ(same, copy->Width() * copy->Height());
  EXPECT_GT(differ, 0);
}
