// Edit buttons: press and repeat (the repeat timer's ticks driven by the test), the items, the
// layout of an edit's buttons, their short cuts and their menus.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "controls/DBEditEh.h"
#include "framework/ui/Forms.h"
#include "framework/ui/UiInput.h"
#include "framework/ui/WinApi.h"

namespace {

class EditButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->Initialize();
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(100, 100, 400, 300);
    Form->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    Form.reset();
    Application->ProcessMessages();
  }
  // An up-down button at (10, 10), 16 x 20, that records its presses.
  TEditButtonControlEh* NewUpDown() {
    auto* b = new TEditButtonControlEh(Form.get());
    b->SetStyle(ebsUpDownEh);
    b->SetBounds(10, 10, 16, 20);
    b->SetParent(Form.get());
    b->OnDown = [this](TObject*, bool top, bool& autoRepeat) {
      Downs.push_back(top);
      if (StopAfter && static_cast<int>(Downs.size()) >= StopAfter) autoRepeat = false;
    };
    b->OnClick = [this](TObject*) { ++Clicks; };
    return b;
  }
  TDBEditEh* NewEdit(int top = 10) {
    auto* e = new TDBEditEh(Form.get());
    e->SetParent(Form.get());
    e->SetBounds(10, top, 200, 21);
    return e;
  }
  // What a click on a button control gives the edit: through the edit's window, as the mouse does.
  void ClickButton(TDBEditEh* e, int index) {
    TControl* c = e->ButtonControl(index);
    const TPoint p{c->Left() + c->Width() / 2, c->Top() + c->Height() / 2};
    MouseClick(e, p);
    Application->ProcessMessages();
  }
  std::unique_ptr<TForm> Form;
  std::vector<bool> Downs;
  int StopAfter = 0;
  int Clicks = 0;
};

}  // namespace

TEST_F(EditButtons, HoldingTheLowerHalfRepeatsAfter400ThenEvery100Milliseconds) {
  TEditButtonControlEh* b = NewUpDown();
  MouseInput(Form.get(), miDown, mbLeft, {18, 25}, {ssLeft});
  ASSERT_EQ(Downs, (std::vector<bool>{false}));  // at once, the lower half
  EXPECT_EQ(b->ButtonNum(), 2);
  TTimer* timer = b->RepeatTimer();
  EXPECT_TRUE(timer->Enabled());
  EXPECT_EQ(timer->Interval(), 400u);
  timer->OnTimer(timer);
  EXPECT_EQ(timer->Interval(), 100u);
  timer->OnTimer(timer);
  timer->OnTimer(timer);
  EXPECT_EQ(Downs, (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(timer->Interval(), 100u);
  MouseInput(Form.get(), miUp, mbLeft, {18, 25});
  EXPECT_FALSE(timer->Enabled());
  EXPECT_EQ(b->ButtonNum(), 0);
  EXPECT_EQ(Clicks, 1);
}

TEST_F(EditButtons, AHandlerThatClearsAutoRepeatStopsTheRepetition) {
  TEditButtonControlEh* b = NewUpDown();
  StopAfter = 2;
  MouseInput(Form.get(), miDown, mbLeft, {18, 12}, {ssLeft});
  EXPECT_EQ(Downs, (std::vector<bool>{true}));
  TTimer* timer = b->RepeatTimer();
  timer->OnTimer(timer);
  EXPECT_EQ(Downs.size(), 2u);
  EXPECT_FALSE(timer->Enabled());
  MouseInput(Form.get(), miUp, mbLeft, {18, 12});
}

TEST_F(EditButtons, DraggingToTheOtherHalfLetsGoAndTheReleaseIsNoClick) {
  TEditButtonControlEh* b = NewUpDown();
  MouseInput(Form.get(), miDown, mbLeft, {18, 25}, {ssLeft});
  EXPECT_TRUE(b->StateDown());
  MouseInput(Form.get(), miMove, mbLeft, {18, 12}, {ssLeft});
  EXPECT_FALSE(b->StateDown());
  // While let go, the ticks press nothing.
  b->RepeatTimer()->OnTimer(nullptr);
  EXPECT_EQ(Downs.size(), 1u);
  MouseInput(Form.get(), miUp, mbLeft, {18, 12});
  EXPECT_EQ(Clicks, 0);
  // An ordinary press and release still clicks; other styles never repeat.
  b->SetStyle(ebsEllipsisEh);
  MouseClick(Form.get(), {18, 12});
  EXPECT_EQ(Clicks, 1);
  EXPECT_FALSE(b->RepeatTimer()->Enabled());
}

TEST_F(EditButtons, ItemsClampTheirGlyphCountAndReportChanges) {
  TEditButtonsEh buttons(nullptr);
  int changes = 0;
  buttons.OnChanged = [&](TObject*) { ++changes; };
  TEditButtonEh* b = buttons.Add();
  EXPECT_FALSE(b->Visible());
  EXPECT_EQ(b->ShortCut(), 0);
  changes = 0;
  b->SetNumGlyphs(0);
  EXPECT_EQ(b->NumGlyphs(), 1);
  EXPECT_EQ(changes, 0);  // no change
  b->SetNumGlyphs(7);
  EXPECT_EQ(b->NumGlyphs(), 4);
  EXPECT_EQ(changes, 1);
  b->SetVisible(true);
  b->SetStyle(ebsEllipsisEh);
  EXPECT_EQ(changes, 3);
  TVisibleEditButtonEh visible(static_cast<TWinControl*>(nullptr));
  EXPECT_TRUE(visible.Visible());
  EXPECT_EQ(visible.ShortCut(), 32808);
  TEditButtonEh copy(static_cast<TWinControl*>(nullptr));
  copy.Assign(b);
  EXPECT_EQ(copy.NumGlyphs(), 4);
  EXPECT_EQ(copy.Style(), ebsEllipsisEh);
  EXPECT_TRUE(copy.Visible());
}

TEST_F(EditButtons, AlwaysDownHoldsTheButtonPressed) {
  TEditButtonControlEh* b = NewUpDown();
  b->SetStyle(ebsDropDownEh);
  b->SetAlwaysDown(true);
  EXPECT_TRUE(b->Down());
  EXPECT_EQ(b->GroupIndex(), 1);
  EXPECT_EQ(b->ButtonNum(), 1);
  MouseClick(Form.get(), {18, 12});
  EXPECT_TRUE(b->Down());  // a click does not put it up
  b->SetAlwaysDown(false);
  EXPECT_FALSE(b->Down());
  EXPECT_EQ(b->GroupIndex(), 0);
  EXPECT_EQ(b->ButtonNum(), 0);
}

TEST(EditButtonsLayout, HeightsWidthsAndSeparators) {
  const TRect area = Rect(2, 2, 198, 19);  // 17 high
  // Nothing visible: no width, and the area's height (not "no limit").
  TEditButtonsLayoutEh none = LayoutEditButtonsEh({{false, 0}, {false, 20}}, false, area, 16);
  EXPECT_EQ(none.ButtonsWidth, 0);
  EXPECT_EQ(none.ButtonHeight, 17);
  EXPECT_EQ(none.Controls[0], Rect(198, 2, 198, 19));
  // Two visible buttons of different widths: both get the smaller of their heights (a narrow
  // button in a high area is as high as wide).
  TEditButtonsLayoutEh two = LayoutEditButtonsEh({{true, 10}, {true, 20}}, false, area, 16);
  EXPECT_EQ(two.ButtonHeight, 10);
  EXPECT_EQ(two.Controls[1], Rect(178, 2, 198, 12));
  EXPECT_EQ(two.Controls[0], Rect(168, 2, 178, 12));
  EXPECT_EQ(two.ButtonsWidth, 30);
  // Flat: one and a half times as high, and a separator before each visible button.
  TEditButtonsLayoutEh flat = LayoutEditButtonsEh({{true, 0}, {false, 0}, {true, 8}}, true, area, 9);
  EXPECT_EQ(flat.ButtonHeight, 12);  // 8 * 3 / 2; 9 would be 14 (13.5, to even)
  EXPECT_EQ(flat.Controls[2], Rect(190, 2, 198, 14));
  EXPECT_EQ(flat.Separators[2], Rect(189, 2, 190, 14));
  EXPECT_EQ(flat.Separators[1].Width(), 0);
  EXPECT_EQ(flat.Controls[0], Rect(180, 2, 189, 14));
  EXPECT_EQ(flat.Separators[0], Rect(179, 2, 180, 14));
  EXPECT_EQ(flat.ButtonsWidth, 19);
}

TEST_F(EditButtons, AnEditWithoutVisibleButtonsGivesItsTextTheWholeWidth) {
  TDBEditEh* e = NewEdit();
  Application->ProcessMessages();
  EXPECT_EQ(e->ButtonControlCount(), 1);
  EXPECT_EQ(e->ButtonsWidth(), 0);
  TRect text;
  e->Perform(EM_GETRECT, 0, PtrToLParam(&text));
  EXPECT_EQ(text.Right, e->ClientWidth());
  // A visible button takes its width from the text.
  TEditButtonEh* b = e->EditButtons()->Add();
  EXPECT_TRUE(b->Visible());
  EXPECT_EQ(e->ButtonControlCount(), 2);
  EXPECT_EQ(e->ButtonsWidth(), GetSystemMetrics(SM_CXVSCROLL));
  e->Perform(EM_GETRECT, 0, PtrToLParam(&text));
  EXPECT_EQ(text.Right, e->ClientWidth() - e->ButtonsWidth());
  // The button lies inside the edit's frame, at its right.
  TControl* c = e->ButtonControl(1);
  EXPECT_EQ(c->Left() + c->Width(), e->ClientWidth() - e->FrameWidth());
  EXPECT_EQ(c->Height(), e->ButtonsRect().Height());
  e->EditButtons()->Delete(0);
  EXPECT_EQ(e->ButtonControlCount(), 1);
  EXPECT_EQ(e->ButtonsWidth(), 0);
}

TEST_F(EditButtons, FlatEditsSeparateTheirButtonsWithALineThatFollowsTheActiveState) {
  TDBEditEh* e = NewEdit();
  TDBEditEh* other = NewEdit(60);
  e->SetFlat(true);
  e->EditButton()->SetVisible(true);
  e->EditButtons()->Add();
  Application->ProcessMessages();
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(e->ButtonSeparator(i)->Visible());
    EXPECT_EQ(e->ButtonSeparator(i)->Width(), 1);
    EXPECT_EQ(e->ButtonControl(i)->Width(), FlatButtonWidth());
    EXPECT_EQ(e->ButtonSeparator(i)->Pen()->Color(), e->Color());
  }
  EXPECT_EQ(e->ButtonsWidth(), 2 * (FlatButtonWidth() + 1));
  e->SetFocus();
  Application->ProcessMessages();
  EXPECT_TRUE(e->Focused());
  EXPECT_TRUE(e->EditFocused());
  EXPECT_TRUE(e->BorderActive());
  EXPECT_TRUE(e->ButtonControl(0)->Active());
  EXPECT_EQ(e->ButtonSeparator(0)->Pen()->Color(), clBtnFace);
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(e->ButtonSeparator(1)->Pen()->Color(), e->Color());
}

TEST_F(EditButtons, AShortCutOfTheMainAndAnExtraButtonPressesTheMainOne) {
  TDBEditEh* e = NewEdit();
  e->EditButton()->SetVisible(true);
  e->EditButton()->SetShortCut(ShortCut(VK_F4, {}));
  TEditButtonEh* extra = e->EditButtons()->Add();
  extra->SetShortCut(ShortCut(VK_F4, {}));
  TEditButtonEh* second = e->EditButtons()->Add();
  second->SetShortCut(ShortCut('E', {ssCtrl}));
  std::vector<AnsiString> pressed;
  e->OnButtonDown = [&](TObject*, bool top, bool&, bool&) { pressed.push_back(top ? "main" : "main-low"); };
  e->OnButtonClick = [&](TObject*, bool&) { pressed.push_back("main-click"); };
  extra->OnDown = [&](TObject*, bool, bool&, bool&) { pressed.push_back("extra"); };
  second->OnDown = [&](TObject*, bool, bool&, bool&) { pressed.push_back("second"); };
  second->OnClick = [&](TObject*, bool&) { pressed.push_back("second-click"); };
  e->SetFocus();
  Application->ProcessMessages();
  KeyClick(VK_F4);
  KeyClick('E', {ssCtrl});
  EXPECT_EQ(pressed, (std::vector<AnsiString>{"main", "main-click", "second", "second-click"}));
  EXPECT_EQ(e->Text(), "");  // the keys went to the buttons
}

TEST_F(EditButtons, ThePressThatClosesAButtonsMenuDoesNotOpenItAgain) {
  TScriptedMenuPopups popups;
  TDBEditEh* e = NewEdit();
  auto* menu = new TPopupMenu(Form.get());
  auto* item = new TMenuItem(Form.get());
  item->SetCaption("Очистить"_a);
  menu->Items()->Add(item);
  TEditButtonEh* b = e->EditButtons()->Add();
  b->SetStyle(ebsEllipsisEh);
  b->SetDropdownMenu(menu);
  Application->ProcessMessages();
  TControl* control = e->ButtonControl(1);
  const TPoint at{control->Left() + 3, control->Top() + 3};
  // While the menu shows, the user presses the button again: the press closes the menu and
  // reaches the button after it.
  menu->OnPopup = [&](TObject*) {
    if (popups.Shown().empty()) {
      PostMessage(e->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(at));
      PostMessage(e->Handle(), WM_LBUTTONUP, 0, PointToLParam(at));
    }
  };
  ClickButton(e, 1);
  Application->ProcessMessages();
  ASSERT_EQ(popups.Shown().size(), 1u);
  EXPECT_FALSE(e->ButtonControl(1)->StateDown());
  const TPoint bottomLeft = control->ClientToScreen(Point(0, control->Height()));
  EXPECT_EQ(popups.Shown()[0].X, bottomLeft.X);
  EXPECT_EQ(popups.Shown()[0].Y, bottomLeft.Y);
  // The next press opens it again.
  ClickButton(e, 1);
  EXPECT_EQ(popups.Shown().size(), 2u);
  // A menu that goes is forgotten.
  delete menu;
  EXPECT_EQ(b->DropdownMenu(), nullptr);
}

TEST_F(EditButtons, APlainEditsButtonGoesUpAgainAfterItsClick) {
  TDBEditEh* e = NewEdit();
  e->EditButton()->SetVisible(true);
  e->EditButton()->SetStyle(ebsEllipsisEh);
  int clicks = 0;
  e->OnButtonClick = [&](TObject*, bool&) { ++clicks; };
  Application->ProcessMessages();
  ClickButton(e, 0);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(e->ButtonControl(0)->Down());
  EXPECT_FALSE(e->DroppedDown());
  ClickButton(e, 0);
  EXPECT_EQ(clicks, 2);
}
