// A look at a real X server: the main window with its menu, its tool bar and an open register
// page is shown, grabbed from the screen and checked by the widgets' places and by pixels. CTest
// runs it under Xvfb (registers_shell_screenshot_xvfb); elsewhere it is skipped.
#include <QGuiApplication>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTabBar>
#include <QWindow>
#include <cstdlib>

#include "framework/ui/ImgList.h"
#include "registers/ToolGlyphs.h"
#include "registers/shell_tests/ShellFixture.h"
#include "registers/uDM.h"

using namespace shell_test;

TEST_F(ShellTest, ScreenshotOfTheMainWindowWithAnOpenRegister) {
  if (!std::getenv("BR_UI_SCREENSHOT")) GTEST_SKIP() << "runs under Xvfb as registers_shell_screenshot_xvfb";
  const AnsiString name = MakeRegister("SOBES08030.dbf", 3);
  fmMain->OpenRegisterFile(name);
  fmMain->SetLeft(20);
  fmMain->SetTop(20);
  fmMain->Show();
  QWidget* window = fmMain->WindowHandle()->Widget;
  ASSERT_TRUE(
      uitest::WaitFor([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 5000));
  Update();
  uitest::Pump(500);
  QImage shot = QGuiApplication::primaryScreen()
                    ->grabWindow(window->winId())
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
  if (const char* png = std::getenv("BR_UI_SCREENSHOT_PNG")) shot.save(QString::fromLocal8Bit(png));
  ASSERT_EQ(shot.size(), window->size());
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Реестры пособий-") + QString::fromUtf8(AnsiToUtf8(name).c_str()));

  auto at = [&](QPoint p) { return qtui::FromQRgb(shot.pixel(p)); };
  auto dark = [&](QRect r) {
    int n = 0;
    r = r.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        TColor c = at({x, y});
        n += GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) < 90;
      }
    return n;
  };

  // The menu bar: "&Файл", "Сервис", "&Помощь" and "&Выход", with ink.
  auto* menuBar = window->findChild<QMenuBar*>();
  ASSERT_NE(menuBar, nullptr);
  EXPECT_EQ(menuBar->actions().size(), 4);
  EXPECT_GT(dark(menuBar->geometry()), 40);

  // The tool bar under it, and the "new register" glyph on its first button, pixel for pixel.
  QPoint barAt = uitest::WidgetOf(fmMain->ToolBar1)->mapTo(window, QPoint(0, 0));
  EXPECT_EQ(barAt.y(), menuBar->geometry().bottom() + 1);
  TToolButton* newButton = fmMain->ToolBar1->Buttons(0);
  TBitmap glyph(16, 16);
  glyph.Canvas()->Brush()->SetColor(clFuchsia);
  glyph.Canvas()->FillRect(Rect(0, 0, 16, 16));
  DM->imgTools->Draw(glyph.Canvas(), 0, 0, tiNewRegister);
  int bestMatch = 0, opaque = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) opaque += glyph.Canvas()->Pixels(x, y) != clFuchsia;
  ASSERT_GT(opaque, 50);
  for (int oy = 0; oy + 16 <= newButton->Height(); ++oy)
    for (int ox = 0; ox + 16 <= newButton->Width(); ++ox) {
      int match = 0;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          TColor g = glyph.Canvas()->Pixels(x, y);
          if (g != clFuchsia) match += at(barAt + QPoint(newButton->Left() + ox + x, newButton->Top() + oy + y)) == g;
        }
      bestMatch = std::max(bestMatch, match);
    }
  EXPECT_EQ(bestMatch, opaque) << "the glyph of acNew on its button";
  // Nothing is being edited: "Записать" is disabled and its button does not show its glyph as is.
  ASSERT_FALSE(fmMain->acPost->Enabled());
  TToolButton* postButton = fmMain->ToolBar1->Buttons(7);
  ASSERT_EQ(postButton->Action(), fmMain->acPost);
  TBitmap tick(16, 16);
  tick.Canvas()->Brush()->SetColor(clFuchsia);
  tick.Canvas()->FillRect(Rect(0, 0, 16, 16));
  DM->imgTools->Draw(tick.Canvas(), 0, 0, tiPost);
  int green = 0;
  for (int y = 0; y < postButton->Height(); ++y)
    for (int x = 0; x < postButton->Width(); ++x) {
      TColor c = at(barAt + QPoint(postButton->Left() + x, postButton->Top() + y));
      green += GetGValue(c) > GetRValue(c) + 60 && GetGValue(c) > GetBValue(c) + 60;
    }
  EXPECT_EQ(green, 0) << "a disabled button is drawn without its colours";

  // The page control under the tool bar, with the one tab of the allowance page.
  QPoint pagesAt = uitest::WidgetOf(fmMain->PgsMain)->mapTo(window, QPoint(0, 0));
  EXPECT_EQ(pagesAt.y(), barAt.y() + 25);
  auto* tabs = uitest::WidgetOf(fmMain->PgsMain)->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 1);
  EXPECT_EQ(tabs->tabText(0), QString::fromUtf8("Реестр до 1.5 лет"));
  EXPECT_GT(dark(QRect(tabs->mapTo(window, QPoint(0, 0)), tabs->size())), 40);

  // The register window fills the page: its list shows the three rows, its status bar the
  // position and the period.
  TCustFrame* frame = fmMain->CurrentFrame();
  ASSERT_NE(frame, nullptr);
  QPoint listAt = uitest::WidgetOf(frame->grdMain)->mapTo(window, QPoint(0, 0));
  EXPECT_GT(listAt.y(), pagesAt.y() + tabs->height() - 1);
  const int titleHeight = frame->grdMain->RowHeights(0);
  const int rowHeight = frame->grdMain->DefaultRowHeight();
  EXPECT_EQ(at(listAt + QPoint(frame->grdMain->Width() - 30, titleHeight + 5 * rowHeight + rowHeight / 2)),
            clWhite);
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_GT(dark(QRect(listAt + QPoint(14, titleHeight + row * rowHeight), QSize(200, rowHeight))), 20);
  }
  EXPECT_EQ(dark(QRect(listAt + QPoint(14, titleHeight + 3 * rowHeight + 2), QSize(200, rowHeight - 4))), 0)
      << "no fourth row";
  QPoint statusAt = uitest::WidgetOf(frame->SB)->mapTo(window, QPoint(0, 0));
  EXPECT_GT(dark(QRect(statusAt, QSize(frame->SB->Width(), frame->SB->Height()))), 40);
  EXPECT_EQ(frame->SB->Panels()->Items(0)->Text(), "1:3");
}
