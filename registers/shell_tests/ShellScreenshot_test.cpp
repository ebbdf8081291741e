// A look at a real X server: the main window with its menu, its tool bar and an open register
// page is shown, grabbed from the screen and checked by the controls' places and by pixels. CTest
// runs it under Xvfb (registers_shell_screenshot_xvfb); elsewhere it is skipped.
#include <algorithm>
#include <cstdlib>

#include "framework/ui/ImgList.h"
#include "framework/ui/UiInput.h"
#include "registers/ToolGlyphs.h"
#include "registers/shell_tests/ShellFixture.h"
#include "registers/uDM.h"

using namespace shell_test;

namespace {

// Where a windowed control's window stands, relative to the point `origin` of the screen.
TRect WindowPlace(TWinControl* control, TPoint origin) {
  TRect r;
  GetWindowRect(control->Handle(), r);
  return Rect(r.Left - origin.X, r.Top - origin.Y, r.Right - origin.X, r.Bottom - origin.Y);
}

}  // namespace

TEST_F(ShellTest, ScreenshotOfTheMainWindowWithAnOpenRegister) {
  if (!std::getenv("BR_UI_SCREENSHOT")) GTEST_SKIP() << "runs under Xvfb as registers_shell_screenshot_xvfb";
  const AnsiString name = MakeRegister("SOBES08030.dbf", 3);
  fmMain->OpenRegisterFile(name);
  fmMain->SetLeft(20);
  fmMain->SetTop(20);
  fmMain->Show();
  ASSERT_TRUE(uitest::WaitFor([&] { return WindowExposed(fmMain->Handle()); }, 5000));
  Update();
  uitest::Pump(500);
  TRect place;
  ASSERT_TRUE(GetWindowRect(fmMain->Handle(), place));
  const TPoint origin{place.Left, place.Top};
  const char* png = std::getenv("BR_UI_SCREENSHOT_PNG");
  TBitmap shot;
  ASSERT_TRUE(GrabScreen(place, shot, png ? Utf8ToAnsi(png) : AnsiString()));
  ASSERT_EQ(shot.Width(), place.Width());
  ASSERT_EQ(shot.Height(), place.Height());
  EXPECT_EQ(fmMain->Caption(), "Реестры пособий-"_a + name);

  auto at = [&](TPoint p) { return ColorToRGB(shot.Canvas()->Pixels(p.X, p.Y)); };
  auto dark = [&](TRect r) {
    int n = 0;
    r = Rect(std::max<int>(r.Left, 0), std::max<int>(r.Top, 0), std::min<int>(r.Right, shot.Width()),
             std::min<int>(r.Bottom, shot.Height()));
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) {
        TColor c = at({x, y});
        n += GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) < 90;
      }
    return n;
  };

  // The menu bar above the client area: "&Файл", "Сервис", "&Помощь" and "&Выход", with ink.
  TPoint client{0, 0};
  client = fmMain->ClientToScreen(client);
  const int menuBottom = client.Y - origin.Y;
  ASSERT_GT(menuBottom, 10);
  EXPECT_EQ(fmMain->MainMenu->Items()->Count(), 4);
  EXPECT_GT(dark(Rect(0, 0, shot.Width(), menuBottom)), 40);

  // The tool bar under it, and the "new register" glyph on its first button, pixel for pixel.
  const TPoint barAt = WindowPlace(fmMain->ToolBar1, origin).TopLeft();
  EXPECT_EQ(barAt.Y, menuBottom);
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
          if (g != clFuchsia) match += at({barAt.X + newButton->Left() + ox + x, barAt.Y + newButton->Top() + oy + y}) == g;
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
      TColor c = at({barAt.X + postButton->Left() + x, barAt.Y + postButton->Top() + y});
      green += GetGValue(c) > GetRValue(c) + 60 && GetGValue(c) > GetBValue(c) + 60;
    }
  EXPECT_EQ(green, 0) << "a disabled button is drawn without its colours";

  // The page control under the tool bar, with the one tab of the allowance page.
  const TPoint pagesAt = WindowPlace(fmMain->PgsMain, origin).TopLeft();
  EXPECT_EQ(pagesAt.Y, barAt.Y + 25);
  std::vector<TTabSheet*> tabs;
  for (int i = 0; i < fmMain->PgsMain->PageCount(); ++i)
    if (fmMain->PgsMain->Pages(i)->TabVisible()) tabs.push_back(fmMain->PgsMain->Pages(i));
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(tabs[0]->Caption(), "Реестр до 1.5 лет"_a);
  ASSERT_EQ(fmMain->PgsMain->ActivePage(), tabs[0]);
  const int tabsBottom = WindowPlace(tabs[0], origin).Top;
  EXPECT_GT(dark(Rect(pagesAt.X, pagesAt.Y, pagesAt.X + fmMain->PgsMain->Width(), tabsBottom)), 40);

  // The register window fills the page: its list shows the three rows, its status bar the
  // position and the period.
  TCustFrame* frame = fmMain->CurrentFrame();
  ASSERT_NE(frame, nullptr);
  const TPoint listAt = WindowPlace(frame->grdMain, origin).TopLeft();
  EXPECT_GE(listAt.Y, tabsBottom);
  const int titleHeight = frame->grdMain->RowHeights(0);
  const int rowHeight = frame->grdMain->DefaultRowHeight();
  EXPECT_EQ(at({listAt.X + frame->grdMain->Width() - 30, listAt.Y + titleHeight + 5 * rowHeight + rowHeight / 2}),
            clWhite);
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    EXPECT_GT(dark(Bounds(listAt.X + 14, listAt.Y + titleHeight + row * rowHeight, 200, rowHeight)), 20);
  }
  EXPECT_EQ(dark(Bounds(listAt.X + 14, listAt.Y + titleHeight + 3 * rowHeight + 2, 200, rowHeight - 4)), 0)
      << "no fourth row";
  const TPoint statusAt = WindowPlace(frame->SB, origin).TopLeft();
  EXPECT_GT(dark(Bounds(statusAt.X, statusAt.Y, frame->SB->Width(), frame->SB->Height())), 40);
  EXPECT_EQ(frame->SB->Panels()->Items(0)->Text(), "1:3");
}
