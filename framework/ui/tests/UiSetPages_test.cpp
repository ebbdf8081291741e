// Page controls, menus, tool bars and actions on a form.
#include <QAction>
#include <QMenuBar>
#include <QTabBar>

#include "framework/ui/ActnList.h"
#include "framework/ui/ComCtrls.h"
#include "framework/ui/ExtCtrls.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/ImgList.h"
#include "framework/ui/Menus.h"
#include "framework/ui/StdCtrls.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

// A page control whose page area follows the register window's rule: BorderWidth and
// TopIndent move the edges of the system's area.
class TWidePages : public TPageControl {
 public:
  using TPageControl::TPageControl;
  // Moves each edge of the system's page area by BorderWidth - 4, and the top also by TopIndent.
  // With 0 and 0, d is -4 and the area grows 4 pixels on every side over the frame. With 4 and 2,
  // d is 0 and only the top moves down 2.
  int BorderWidth = 0, TopIndent = 0;

 protected:
  // The base handler runs first, so the rectangle already holds the system's area. Only WParam 0,
  // the request for the page area from the control's bounds, is altered.
  void Dispatch(TMessage& m) override {
    TPageControl::Dispatch(m);
    if (m.Msg == TCM_ADJUSTRECT && m.WParam == 0) {
      auto* r = LParamToPtr<TRect>(m.LParam);
      int d = BorderWidth - 4;
      r->Left += d;
      r->Top += TopIndent + d;
      r->Right -= d;
      r->Bottom -= d;
    }
  }
};

// Builds a 400x300 form holding a client-aligned TWidePages with three sheets, "Page 1" to "Page
// 3". OnChanging counts its calls and answers with allowChange, and OnChange counts completed
// changes.
class Pages : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    form = MakeForm(400, 300);
    pc = new TWidePages(form);
    pc->SetParent(form);
    pc->SetAlign(alClient);
    for (int i = 0; i < 3; ++i) {
      sheets[i] = new TTabSheet(form);
      sheets[i]->SetCaption("Page " + std::to_string(i + 1));
      sheets[i]->SetPageControl(pc);
    }
    pc->OnChanging = [this](TObject*, bool& allow) {
      ++changing;
      allow = allowChange;
    };
    pc->OnChange = [this](TObject*) { ++changed; };
    // Showing the form and processing events makes the Qt tab bar exist before any test looks for
    // it.
    form->Show();
    uitest::Process();
  }
  // The tab bar is found as a Qt child of the control's widget; the result is null if there is
  // none.
  QTabBar* Bar() { return uitest::WidgetOf(pc)->findChild<QTabBar*>(); }
  // Sends a real press and release at the tab's centre through Qt. The change then arrives as the
  // user's and raises OnChanging and OnChange, which the Set calls do not.
  void ClickTab(int tab) {
    QTabBar* bar = Bar();
    ASSERT_NE(bar, nullptr);
    QPoint p = bar->tabRect(tab).center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), QPointF(bar->mapToGlobal(p)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), QPointF(bar->mapToGlobal(p)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    QApplication::sendEvent(bar, &release);
    uitest::Process();
  }
  TForm* form = nullptr;
  TWidePages* pc = nullptr;
  TTabSheet* sheets[3] = {};
  bool allowChange = true;
  int changing = 0, changed = 0;
};

}  // namespace

TEST_F(Pages, AHiddenTabsPageCanBeActiveAndCodeChangesRaiseNoEvents) {
  EXPECT_EQ(pc->ActivePage(), nullptr) << "no page is active until one is chosen";
  sheets[1]->SetTabVisible(false);
  pc->SetActivePage(sheets[1]);
  EXPECT_EQ(pc->ActivePage(), sheets[1]);
  EXPECT_TRUE(sheets[1]->Visible());
  EXPECT_FALSE(sheets[0]->Visible());
  EXPECT_EQ(pc->TabIndex(), -1) << "its tab is hidden";
  EXPECT_EQ(Bar()->count(), 2);
  // With sheets[1]'s tab hidden, the shown tabs are sheets[0] and sheets[2]. Tab index 0 therefore
  // selects sheets[0] and overrides the page index 2 set just before.
  pc->SetActivePageIndex(2);
  pc->SetTabIndex(0);
  EXPECT_EQ(pc->ActivePage(), sheets[0]);
  EXPECT_EQ(changing + changed, 0) << "changes made by the program raise no events";

  // Hiding the active page's tab keeps the page.
  sheets[0]->SetTabVisible(false);
  EXPECT_EQ(pc->ActivePage(), sheets[0]);
  EXPECT_EQ(Bar()->count(), 1);
  for (TTabSheet* s : sheets) s->SetTabVisible(false);
  EXPECT_FALSE(Bar()->isVisible()) << "no tabs, no tab strip";
  EXPECT_EQ(pc->DisplayRect().Top, 0) << "the page takes the strip's place";
}

TEST_F(Pages, UserChangeCanBeVetoedAndKeepsTheOldPage) {
  pc->SetActivePage(sheets[0]);
  allowChange = false;
  // The refused change calls OnChanging once and never calls OnChange.
  ClickTab(1);
  EXPECT_EQ(changing, 1);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(pc->ActivePage(), sheets[0]) << "a refused change keeps the old page";
  EXPECT_EQ(Bar()->currentIndex(), 0) << "and its tab";

  allowChange = true;
  ClickTab(2);
  EXPECT_EQ(pc->ActivePage(), sheets[2]);
  EXPECT_EQ(changing, 2);
  EXPECT_EQ(changed, 1);
  ClickTab(2);
  EXPECT_EQ(changing, 2) << "the active tab again is no change";

  // Ctrl+Tab from inside the page steps through the tabs, as the user's change it is.
  auto* edit = new TEdit(form);
  edit->SetParent(sheets[2]);
  edit->SetFocus();
  uitest::Process();
  // The focused edit is on the last page, so Ctrl+Tab wraps to the first page. This counts as a
  // user change, so changed goes from 1 to 2.
  uitest::SendKey(Qt::Key_Tab, Qt::ControlModifier, "\t");
  EXPECT_EQ(pc->ActivePage(), sheets[0]) << "wraps around";
  EXPECT_EQ(changed, 2);
  EXPECT_FALSE(edit->Focused()) << "the focus leaves the hidden page";
}

TEST_F(Pages, PageAreaFollowsTheAdjustRectMessage) {
  pc->SetActivePage(sheets[0]);
  int strip = Bar()->height();
  TRect area = pc->DisplayRect();
  EXPECT_EQ(area, Rect(0, strip, pc->ClientWidth(), pc->ClientHeight())) << "border 0 covers the frame";
  EXPECT_EQ(sheets[0]->BoundsRect(), area);
  pc->BorderWidth = 4;
  pc->TopIndent = 2;
  // BorderWidth and TopIndent are plain fields, so the layout has to be redone by hand before the
  // new area shows.
  form->Realign();
  pc->Realign();
  // With border 4 and indent 2 the hook's d is 0. The result is the system's area, inset 4 on each
  // side below the strip, with its top moved 2 more: strip + 4 + 2.
  EXPECT_EQ(sheets[0]->BoundsRect(), Rect(4, strip + 6, pc->ClientWidth() - 4, pc->ClientHeight() - 4));
}

// ---- Actions, menus and tool bars ----------------------------------------------------------------------

namespace {

// Builds a 528x388 form with two 16x16 images, an action list, a main menu, a tool bar, a popup
// menu and an edit. acPrint (Ctrl+P, image 0) is enabled from printable and counts prints; acCard
// (image 1) is checked from card and toggles it. File holds the print item linked to acPrint and a
// separator, with Exit beside File at the top level. The tool bar holds a drop-down print button,
// a separator and a check button for acCard.
class Commands : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    form = MakeForm(528, 388);
    images = new TImageList(form);
    images->SetSize(16, 16);
    TBitmap strip(32, 16);
    strip.Canvas()->Brush()->SetColor(clRed);
    strip.Canvas()->FillRect(Rect(0, 0, 16, 16));
    strip.Canvas()->Brush()->SetColor(clBlue);
    strip.Canvas()->FillRect(Rect(16, 0, 32, 16));
    // At a 16x16 size, the 32x16 strip splits into two images: index 0 is red and index 1 is blue.
    images->Add(&strip, nullptr);
    list = new TActionList(form);
    acPrint = MakeAction("acPrint", "Печать реестра №1"_a, ShortCut('P', {ssCtrl}), 0);
    acPrint->SetHint("Печать"_a);
    // OnUpdate handlers run when the application idles, so a change to printable or card shows
    // only after Application->Idle().
    acPrint->OnUpdate = [this](TObject*) { acPrint->SetEnabled(printable); };
    acPrint->OnExecute = [this](TObject*) { ++prints; };
    acCard = MakeAction("acCard", "acCard", 0, 1);
    acCard->OnUpdate = [this](TObject*) { acCard->SetChecked(card); };
    acCard->OnExecute = [this](TObject*) { card = !card; };

    menu = new TMainMenu(form);
    menu->SetImages(images);
    file = Item(menu->Items(), "&Файл"_a);
    printItem = Item(file, "");
    printItem->SetAction(acPrint);
    // A caption of "-" makes a separator, which the Qt menu shows as a separator action.
    Item(file, "-");
    exitItem = Item(menu->Items(), "&Выход"_a);

    bar = new TToolBar(form);
    bar->SetParent(form);
    bar->SetHeight(25);
    bar->SetButtonWidth(24);
    bar->SetButtonHeight(23);
    bar->SetImages(images);
    // Buttons are laid out in the order they are parented to the bar.
    printButton = Button(tbsDropDown);
    printButton->SetAction(acPrint);
    Button(tbsSeparator);
    cardButton = Button(tbsCheck);
    cardButton->SetAction(acCard);
    popup = new TPopupMenu(form);
    auto* p2 = new TMenuItem(form);
    p2->SetCaption("Печать реестра №2"_a);
    p2->OnClick = [this](TObject*) { ++prints2; };
    popup->Items()->Add(p2);
    printButton->SetDropdownMenu(popup);
    edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(10, 40, 100, 21);
  }
  TAction* MakeAction(const char* name, const AnsiString& caption, TShortCut sc, int image) {
    auto* a = new TAction(form);
    a->SetName(name);
    a->SetCaption(caption);
    a->SetShortCut(sc);
    a->SetImageIndex(image);
    a->SetActionList(list);
    return a;
  }
  // Each item is owned by the form and appended to parent, so its index is the parent's count
  // before the call.
  TMenuItem* Item(TMenuItem* parent, const AnsiString& caption) {
    auto* item = new TMenuItem(form);
    item->SetCaption(caption);
    parent->Add(item);
    return item;
  }
  TToolButton* Button(TToolButtonStyle style) {
    auto* b = new TToolButton(form);
    b->SetStyle(style);
    b->SetParent(bar);
    return b;
  }
  QMenuBar* MenuBar() { return uitest::WidgetOf(form)->findChild<QMenuBar*>(); }
  // QList::value returns nullptr for an index out of range, and the tests check for that with
  // ASSERT_NE.
  QAction* BarAction(int index) { return MenuBar()->actions().value(index); }

  TForm* form = nullptr;
  TImageList* images = nullptr;
  TActionList* list = nullptr;
  TAction *acPrint = nullptr, *acCard = nullptr;
  TMainMenu* menu = nullptr;
  TMenuItem *file = nullptr, *printItem = nullptr, *exitItem = nullptr;
  TToolBar* bar = nullptr;
  TToolButton *printButton = nullptr, *cardButton = nullptr;
  TPopupMenu* popup = nullptr;
  TEdit* edit = nullptr;
  bool printable = true, card = false;
  int prints = 0, prints2 = 0;
};

}  // namespace

TEST_F(Commands, OnUpdateDisablesTheMenuItemAndTheToolButton) {
  EXPECT_EQ(GetFormMenu(form), menu) << "a main menu made on a form is the form's";
  form->Show();
  uitest::Process();
  EXPECT_EQ(printItem->Caption(), "Печать реестра №1"_a) << "the item shows its action";
  EXPECT_EQ(printButton->Hint(), "Печать"_a);
  EXPECT_EQ(printButton->ImageIndex(), 0);

  printable = false;
  // Idle runs acPrint's OnUpdate. That disables the action and, through it, the menu item, the
  // tool button and the Qt action.
  Application->Idle();
  EXPECT_FALSE(acPrint->Enabled());
  EXPECT_FALSE(printItem->Enabled());
  EXPECT_FALSE(printButton->Enabled());
  QAction* fileAction = BarAction(0);
  ASSERT_NE(fileAction, nullptr);
  ASSERT_NE(fileAction->menu(), nullptr);
  EXPECT_FALSE(fileAction->menu()->actions().value(0)->isEnabled()) << "the menu on the screen follows";
  // A point 5 pixels in from the left stays on the button's main part, away from the drop-down
  // arrow on its right.
  TPoint center = {printButton->Left() + 5, printButton->Top() + 10};
  uitest::Click(bar, center);
  EXPECT_EQ(prints, 0) << "a disabled button does nothing";
  // With the action disabled, its Ctrl+P short cut does not run either.
  uitest::SendKey(Qt::Key_P, Qt::ControlModifier, "\x10");
  EXPECT_EQ(prints, 0);

  printable = true;
  Application->Idle();
  EXPECT_TRUE(printItem->Enabled());
  EXPECT_TRUE(printButton->Enabled());
  EXPECT_TRUE(fileAction->menu()->actions().value(0)->isEnabled());
  uitest::Click(bar, center);
  EXPECT_EQ(prints, 1);
  uitest::SendKey(Qt::Key_P, Qt::ControlModifier, "\x10");
  EXPECT_EQ(prints, 2) << "the menu item's short cut";

  card = true;
  Application->Idle();
  EXPECT_TRUE(cardButton->Down()) << "Checked shows as a button held down";
  // The click runs acCard's OnExecute, which clears card. The next Idle brings Down back in line
  // with it.
  uitest::Click(bar, {cardButton->Left() + 5, cardButton->Top() + 10});
  EXPECT_FALSE(card);
  Application->Idle();
  EXPECT_FALSE(cardButton->Down());
}

TEST_F(Commands, ToolBarLaysOutButtonsAndDropsDownItsMenu) {
  form->Show();
  uitest::Process();
  EXPECT_EQ(bar->Top(), MenuBar() ? 0 : 0);
  // A drop-down button is ButtonWidth plus DropDownWidth wide, for its arrow, and ButtonHeight
  // high, at the bar's origin.
  EXPECT_EQ(printButton->BoundsRect(), Bounds(0, 0, 24 + TToolButton::DropDownWidth, 23));
  // The separator takes 8 pixels between the two buttons.
  EXPECT_EQ(cardButton->Left(), printButton->Width() + 8) << "after the separator";
  EXPECT_EQ(edit->Top(), 40);

  TScriptedMenuPopups popups;
  popups.Pick("Печать реестра №2"_a);
  // A click 3 pixels in from the button's right edge lands on the arrow, which shows the popup
  // instead of running acPrint.
  uitest::Click(bar, {printButton->Left() + printButton->Width() - 3, 10});
  ASSERT_EQ(popups.Shown().size(), 1u);
  EXPECT_EQ(popups.Shown()[0].Menu, popup);
  // The popup is expected at the button's bottom-left corner, in screen coordinates.
  TPoint under = bar->ClientToScreen({printButton->Left(), printButton->Top() + printButton->Height()});
  EXPECT_EQ(popups.Shown()[0].X, under.X) << "the menu opens under the button";
  EXPECT_EQ(popups.Shown()[0].Y, under.Y);
  EXPECT_EQ(prints2, 1);
  EXPECT_EQ(prints, 0) << "the arrow does not run the button's action";
}

TEST_F(Commands, MenuItemsChangeAtRunTimeAndTellTheActionWhoFiredIt) {
  form->Show();
  uitest::Process();
  int clientHeight = form->ClientHeight();
  EXPECT_GT(MenuBar()->height(), 0);
  EXPECT_EQ(MenuBar()->geometry().bottom() + 1, uitest::WidgetOf(form)->height() - clientHeight)
      << "the menu bar sits above the client area";

  auto* acMru = new TAction(form);
  acMru->SetActionList(list);
  TComponent* fired = nullptr;
  acMru->OnExecute = [&](TObject*) { fired = acMru->ActionComponent(); };
  std::vector<TMenuItem*> recent;
  // Three items go in after the print item and the separator. File ends with 5 entries, and the Qt
  // actions at 2, 3 and 4 are recent[0], recent[1] and recent[2].
  for (int i = 1; i <= 3; ++i) {
    auto* item = new TMenuItem(form);
    item->SetAction(acMru);  // linking copies the action's (empty) caption: the item's own comes after
    item->SetCaption(std::to_string(i) + " /r/DB/SOBES0803" + std::to_string(i) + ".dbf");
    file->Add(item);
    recent.push_back(item);
  }
  EXPECT_EQ(file->Count(), 5);
  uitest::Process();
  QMenu* fileMenu = BarAction(0)->menu();
  ASSERT_EQ(fileMenu->actions().size(), 5);
  EXPECT_TRUE(fileMenu->actions()[1]->isSeparator());
  EXPECT_EQ(fileMenu->actions()[3]->text(), "2 /r/DB/SOBES08032.dbf");

  // Triggering recent[1]'s Qt action runs acMru. ActionComponent is set only during OnExecute, so
  // the lambda copies it out.
  fileMenu->actions()[3]->trigger();
  EXPECT_EQ(fired, recent[1]) << "ActionComponent is the item clicked";
  EXPECT_EQ(acMru->ActionComponent(), nullptr) << "only while it runs";

  // recent[2] is deleted while still in File, while recent[0] is removed first and then deleted.
  // Both ways leave 5 - 2 = 3 items, and the Qt menu is rebuilt to match.
  delete recent[2];
  file->Remove(recent[0]);
  delete recent[0];
  EXPECT_EQ(file->Count(), 3);
  uitest::Process();
  fileMenu = BarAction(0)->menu();
  EXPECT_EQ(fileMenu->actions().size(), 3);
  // Exit stays second in the top-level menu, after File.
  EXPECT_EQ(exitItem->MenuIndex(), 1);

  // A popup at a point, with the item chosen there clicked after it closes.
  TScriptedMenuPopups popups;
  popups.Pick("Печать реестра №2"_a);
  // Popup shows the menu at (100,120). The scripted pick chooses the item by caption, and its
  // OnClick raises prints2 to 1.
  popup->Popup(100, 120);
  EXPECT_EQ(prints2, 1);
  ASSERT_EQ(popups.Shown().size(), 1u);
  EXPECT_EQ(popups.Shown()[0].X, 100);
  // A right click on a control pops up its menu.
  edit->SetPopupMenu(popup);
  popups.Pick("Печать реестра №2"_a);
  // The right click pops up the edit's menu and sets PopupComponent to the edit.
  uitest::Click(edit, {5, 5}, Qt::RightButton);
  EXPECT_EQ(prints2, 2);
  EXPECT_EQ(popup->PopupComponent(), edit);
}

TEST_F(Commands, ShortCutsTextsAndDisabledMenuKeysReachTheControl) {
  EXPECT_EQ(ShortCutToText(ShortCut(VK_INSERT, {ssCtrl})), "Ctrl+Ins");
  EXPECT_EQ(ShortCutToText(ShortCut(VK_F1, {})), "F1");
  EXPECT_EQ(ShortCutToText(16474), "Ctrl+Z");
  EXPECT_EQ(TextToShortCut("ctrl+enter"), ShortCut(VK_RETURN, {ssCtrl}));
  EXPECT_EQ(TextToShortCut("Shift+Ctrl+Del"), ShortCut(VK_DELETE, {ssCtrl, ssShift}));
  // "Ctrl+" names no key, which gives 0.
  EXPECT_EQ(TextToShortCut("Ctrl+"), 0);
  // A lone '&' marks the hotkey and is dropped, while "&&" gives one literal '&'.
  EXPECT_EQ(StripHotkey("&Файл && правка"_a), "Файл & правка"_a);

  int undos = 0;
  auto* undo = Item(file, "&Отменить"_a);
  undo->SetShortCut(ShortCut('Z', {ssCtrl}));
  undo->OnClick = [&](TObject*) { ++undos; };
  form->Show();
  edit->SetFocus();
  uitest::Process();
  // While undo is enabled, the menu takes its Ctrl+Z short cut and runs OnClick even though the
  // edit has the focus.
  uitest::SendKey(Qt::Key_Z, Qt::ControlModifier, "\x1a");
  EXPECT_EQ(undos, 1);
  // Once the item is disabled it no longer takes Ctrl+Z. The key reaches the edit, which undoes
  // the typed "x" that replaced the selected "abc".
  undo->SetEnabled(false);
  edit->SetText("abc");
  edit->SelectAll();
  uitest::SendKey(Qt::Key_X, Qt::NoModifier, "x");
  uitest::SendKey(Qt::Key_Z, Qt::ControlModifier, "\x1a");
  EXPECT_EQ(undos, 1);
  EXPECT_EQ(edit->Text(), "abc") << "the edit undid its typing";
}

TEST_F(Pages, PagesAndPageControlsOutliveEachOtherSafely) {
  pc->SetActivePage(sheets[1]);
  // Deleting the active page drops it from the control and clears ActivePage.
  delete sheets[1];
  EXPECT_EQ(pc->PageCount(), 2);
  EXPECT_EQ(pc->ActivePage(), nullptr) << "a freed active page is no longer active";
  EXPECT_EQ(Bar()->count(), 2);
  // Moving sheets[2] to index 0 reorders the Qt tabs too, so the first tab reads "Page 3".
  sheets[2]->SetPageIndex(0);
  EXPECT_EQ(pc->Pages(0), sheets[2]);
  EXPECT_EQ(Bar()->tabText(0), "Page 3");
  // Detaching a page removes it from the control and clears its parent.
  sheets[0]->SetPageControl(nullptr);
  EXPECT_EQ(pc->PageCount(), 1);
  EXPECT_EQ(sheets[0]->Parent(), nullptr);
  sheets[2]->SetName("ts3");
  delete pc;  // frees the pages it holds, as every control frees its children
  pc = nullptr;
  // Once "ts3" is freed with pc, the form no longer finds it among its components.
  EXPECT_EQ(form->FindComponent("ts3"), nullptr);
  sheets[0]->SetTabVisible(false);  // a page of no control: nothing to tell
  delete sheets[0];
}

namespace {

// A page control whose tabs its owner draws: each tab's inside is filled with a colour of its
// own, and every draw request is kept.
class TOwnerTabs : public TPageControl {
 public:
  using TPageControl::TPageControl;
  // A copy of each draw request, in the order received.
  std::vector<TDrawItemStruct> Items;

 protected:
  // The owner-draw style makes the control ask its owner to draw each tab through CN_DRAWITEM.
  void CreateParams(TCreateParams& Params) override {
    TPageControl::CreateParams(Params);
    Params.Style |= TCS_OWNERDRAWFIXED;
  }
  // CN_DRAWITEM is answered here and returns without reaching the base class. Selected tabs are
  // filled lime and others blue, and the brush is deleted after the fill. Every other message goes
  // to the base.
  void Dispatch(TMessage& m) override {
    if (m.Msg == CN_DRAWITEM) {
      const auto& item = *LParamToPtr<TDrawItemStruct>(m.LParam);
      Items.push_back(item);
      HBRUSH brush = CreateSolidBrush(item.itemState & ODS_SELECTED ? clLime : clBlue);
      FillRect(item.hDC, item.rcItem, brush);
      DeleteObject(brush);
      return;
    }
    TPageControl::Dispatch(m);
  }
};

}  // namespace

TEST_F(Pages, TabsDrawnByTheOwnerAreAskedForOneByOneWithTheirPlaceAndState) {
  auto* owner = new TOwnerTabs(form);
  owner->SetParent(form);
  owner->SetBounds(0, 0, 300, 200);
  owner->BringToFront();
  TTabSheet* own[3] = {};
  for (int i = 0; i < 3; ++i) {
    own[i] = new TTabSheet(form);
    own[i]->SetCaption("Tab " + std::to_string(i + 1));
    own[i]->SetPageControl(owner);
  }
  // With own[1]'s tab hidden, only two tabs are shown.
  own[1]->SetTabVisible(false);
  owner->SetActivePage(own[0]);
  uitest::Process();
  QTabBar* bar = uitest::WidgetOf(owner)->findChild<QTabBar*>();
  ASSERT_NE(bar, nullptr);
  // Requests made while the control was set up are dropped, so only those raised by the grab below
  // are counted.
  owner->Items.clear();
  const QImage shot = bar->grab().toImage();
  // One request per shown tab, the active tab's last, each naming the tab, its page and state.
  ASSERT_EQ(owner->Items.size(), 2u);
  // itemID counts shown tabs, so own[2] arrives as tab 1, and the inactive tab is asked for first.
  EXPECT_EQ(owner->Items[0].itemID, 1u);
  EXPECT_EQ(owner->Items[0].itemState, 0u);
  EXPECT_EQ(owner->Items[0].itemData, reinterpret_cast<std::uintptr_t>(own[2]));
  EXPECT_EQ(owner->Items[1].itemID, 0u);
  EXPECT_EQ(owner->Items[1].itemState, static_cast<UINT>(ODS_SELECTED));
  EXPECT_EQ(owner->Items[1].itemData, reinterpret_cast<std::uintptr_t>(own[0]));
  for (const TDrawItemStruct& item : owner->Items) {
    EXPECT_EQ(item.CtlType, static_cast<UINT>(ODT_TAB));
    const TRect tab = owner->TabRect(static_cast<int>(item.itemID));
    // Inside the tab's raised frame; the tab behind stands 2 pixels lower.
    const int drop = item.itemState == ODS_SELECTED ? 0 : 2;
    // For example, a selected tab with TabRect (0,0)-(60,20) expects rcItem (2,2)-(58,20); an
    // unselected tab in the same place would start at y 4.
    EXPECT_EQ(item.rcItem, Rect(tab.Left + 2, tab.Top + 2 + drop, tab.Right - 2, tab.Bottom));
    // What the owner drew is what the bar shows, and the frame around it is the control's.
    const QRgb fill = item.itemState == ODS_SELECTED ? qRgb(0, 255, 0) : qRgb(0, 0, 255);
    const TRect& r = item.rcItem;
    // Masking with 0xFFFFFF compares colour only and leaves out alpha. The rectangle's first and
    // last pixels must carry the fill, and the pixels just left of it and just above it must not.
    EXPECT_EQ(shot.pixel(r.Left, r.Top) & 0xFFFFFF, fill & 0xFFFFFF);
    EXPECT_EQ(shot.pixel(r.Right - 1, r.Bottom - 1) & 0xFFFFFF, fill & 0xFFFFFF);
    EXPECT_NE(shot.pixel(r.Left - 1, r.Top) & 0xFFFFFF, fill & 0xFFFFFF);
    EXPECT_NE(shot.pixel(r.Left, r.Top - 1) & 0xFFFFFF, fill & 0xFFFFFF);
  }
}
