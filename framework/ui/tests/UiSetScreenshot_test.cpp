// A look at a real X server: a form with a main menu, a tool bar, a page control with two pages,
// an edit, a combo box and a check box is shown, grabbed from the screen and checked by the
// widgets' places and by pixels. CTest runs it under Xvfb (framework_ui_screenshot_xvfb);
// elsewhere it is skipped.
#include <QMenuBar>
#include <QTabBar>
#include <cstdlib>
#include <memory>

#include "framework/ui/ActnList.h"
#include "framework/ui/ComCtrls.h"
#include "framework/ui/ImgList.h"
#include "framework/ui/Menus.h"
#include "framework/ui/StdCtrls.h"
#include "framework/ui/tests/ScreenshotSupport.h"

TEST(UiScreenshot, StandardControlsOnAFormReachTheScreen) {
  if (!std::getenv("BR_UI_SCREENSHOT")) GTEST_SKIP() << "runs under Xvfb as framework_ui_screenshot_xvfb";
  uitest::EnsureUi();
  auto form = std::make_unique<TForm>(nullptr);
  form->SetCaption("Реестры"_a);
  form->SetBounds(30, 30, 528, 388);
  form->SetColor(clBtnFace);

  auto* images = new TImageList(form.get());
  images->SetSize(16, 16);
  TBitmap strip(16, 16);
  strip.Canvas()->Brush()->SetColor(clRed);
  strip.Canvas()->FillRect(Rect(0, 0, 16, 16));
  images->Add(&strip, nullptr);
  auto* list = new TActionList(form.get());
  auto* acNew = new TAction(form.get());
  acNew->SetCaption("Создать"_a);
  acNew->SetHint("Создать"_a);
  acNew->SetImageIndex(0);
  acNew->SetShortCut(ShortCut('N', {ssCtrl}));
  acNew->OnExecute = [](TObject*) {};
  acNew->SetActionList(list);

  auto* menu = new TMainMenu(form.get());
  auto* file = new TMenuItem(form.get());
  file->SetCaption("&Файл"_a);
  menu->Items()->Add(file);
  auto* newItem = new TMenuItem(form.get());
  newItem->SetAction(acNew);
  file->Add(newItem);
  auto* help = new TMenuItem(form.get());
  help->SetCaption("&Помощь"_a);
  menu->Items()->Add(help);

  auto* bar = new TToolBar(form.get());
  bar->SetParent(form.get());
  bar->SetHeight(25);
  bar->SetButtonWidth(24);
  bar->SetButtonHeight(23);
  bar->SetImages(images);
  auto* button = new TToolButton(form.get());
  button->SetParent(bar);
  button->SetAction(acNew);

  auto* pages = new TPageControl(form.get());
  pages->SetParent(form.get());
  pages->SetAlign(alClient);
  auto* card = new TTabSheet(form.get());
  card->SetCaption("Реестр до 1.5 лет"_a);
  card->SetPageControl(pages);
  auto* second = new TTabSheet(form.get());
  second->SetCaption("Реестр при рожд."_a);
  second->SetPageControl(pages);
  pages->SetActivePage(card);

  auto* edit = new TEdit(form.get());
  edit->SetParent(card);
  edit->SetBounds(10, 10, 200, 21);
  edit->SetText("Иванова Мария"_a);
  auto* combo = new TComboBox(form.get());
  combo->SetParent(card);
  combo->SetBounds(10, 45, 200, 24);
  combo->SetStyle(csDropDownList);
  combo->Items()->Add("Январь"_a);
  combo->Items()->Add("Февраль"_a);
  combo->SetItemIndex(1);
  auto* check = new TCheckBox(form.get());
  check->SetParent(card);
  check->SetBounds(10, 85, 200, 20);
  check->SetCaption("Районный коэффициент"_a);
  check->SetCheckedState(true);

  form->Show();
  QWidget* window = form->WindowHandle()->Widget;
  ASSERT_TRUE(uitest::WaitExposed(window));
  uitest::Pump(400);
  QImage shot = uitest::GrabWindow(window, "-controls");
  ASSERT_EQ(shot.size(), window->size());

  // Places: the menu bar on top, the tool bar under it, the pages under that.
  auto* menuBar = window->findChild<QMenuBar*>();
  ASSERT_NE(menuBar, nullptr);
  EXPECT_EQ(menuBar->geometry().top(), 0);
  EXPECT_TRUE(menuBar->isVisible());
  EXPECT_EQ(menuBar->actions().size(), 2);
  QPoint barAt = uitest::WidgetOf(bar)->mapTo(window, QPoint(0, 0));
  EXPECT_EQ(barAt.y(), menuBar->geometry().bottom() + 1);
  EXPECT_EQ(bar->Width(), form->ClientWidth());
  QPoint pagesAt = uitest::WidgetOf(pages)->mapTo(window, QPoint(0, 0));
  EXPECT_EQ(pagesAt.y(), barAt.y() + 25);
  auto* tabs = uitest::WidgetOf(pages)->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->count(), 2);
  EXPECT_TRUE(tabs->isVisible());
  QPoint editAt = uitest::WidgetOf(edit)->mapTo(window, QPoint(0, 0));
  EXPECT_GT(editAt.y(), pagesAt.y() + tabs->height()) << "the edit sits on the page, below the tabs";
  QPoint comboAt = uitest::WidgetOf(combo)->mapTo(window, QPoint(0, 0));
  QPoint checkAt = uitest::WidgetOf(check)->mapTo(window, QPoint(0, 0));
  EXPECT_EQ(comboAt.x(), editAt.x());
  EXPECT_EQ(checkAt.y() - editAt.y(), 75);

  // Pixels: the tool button's red image, the edit's white field with dark text, the combo's
  // chosen text, and ink in the tab strip and the menu bar.
  auto at = [&](QPoint p) { return qtui::FromQRgb(shot.pixel(p)); };
  auto dark = [&](QRect r) { return uitest::DarkPixels(shot, r); };
  QPoint buttonAt = barAt + QPoint(button->Left(), button->Top());
  EXPECT_EQ(at(buttonAt + QPoint(12, 11)), clRed) << "the action's image on the tool button";
  EXPECT_EQ(at(editAt + QPoint(195, 10)), clWhite) << "the edit's field";
  EXPECT_GT(dark(QRect(editAt + QPoint(3, 3), QSize(120, 15))), 20) << "the edit's text";
  EXPECT_GT(dark(QRect(comboAt + QPoint(3, 3), QSize(100, 17))), 20) << "the combo box's text";
  EXPECT_GT(dark(QRect(checkAt + QPoint(20, 2), QSize(150, 16))), 20) << "the check box's caption";
  QPoint tabsAt = tabs->mapTo(window, QPoint(0, 0));
  EXPECT_GT(dark(QRect(tabsAt, tabs->size())), 30) << "the tabs' captions";
  EXPECT_GT(dark(menuBar->geometry()), 20) << "the menu's captions";
}
