// A look at a real X server: a form with a control that paints itself and Cyrillic text is
// shown, its window grabbed from the screen, and the pixels checked. CTest runs it under Xvfb
// (framework_ui_screenshot_xvfb); elsewhere it is skipped.
#include <cstdlib>
#include <memory>

#include "framework/ui/Gdi.h"
#include "framework/ui/tests/ScreenshotSupport.h"

namespace {

class TSwatch : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;

 protected:
  void Paint() override {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(ClientRect());
    c->Brush()->SetColor(clRed);
    c->FillRect(Rect(10, 10, 110, 60));
    c->Pen()->SetColor(clBlue);
    c->Brush()->SetColor(clBlue);
    c->Ellipse(130, 10, 180, 60);
    c->Font()->SetName("DejaVu Sans");
    c->Font()->SetHeight(-16);
    c->Font()->SetColor(clBlack);
    c->Brush()->SetStyle(bsClear);
    c->TextOut(10, 80, Text());
  }
};

TEST(UiScreenshot, FormWithPaintedControlAndCyrillicTextReachesTheScreen) {
  if (!std::getenv("BR_UI_SCREENSHOT")) GTEST_SKIP() << "runs under Xvfb as framework_ui_screenshot_xvfb";
  uitest::EnsureUi();
  auto form = std::make_unique<TForm>(nullptr);
  form->SetCaption("Реестр до 1.5 лет"_a);
  form->SetBounds(40, 40, 480, 160);
  auto* swatch = new TSwatch(form.get());
  swatch->SetBounds(10, 20, 460, 120);
  swatch->SetText("Съешь же ещё этих мягких французских булок"_a);
  swatch->SetParent(form.get());
  form->Show();
  QWidget* window = form->WindowHandle()->Widget;
  ASSERT_TRUE(uitest::WaitExposed(window));
  uitest::Pump(300);

  QImage shot = uitest::GrabWindow(window);
  ASSERT_EQ(shot.size(), QSize(480, 160));
  auto at = [&](int x, int y) { return qtui::FromQRgb(shot.pixel(x, y)); };
  EXPECT_EQ(at(3, 3), ColorToRGB(clBtnFace));  // the form's own colour
  EXPECT_EQ(at(10 + 60, 20 + 35), clRed);      // the control's rectangle
  EXPECT_EQ(at(10 + 155, 20 + 35), clBlue);    // its ellipse
  EXPECT_EQ(at(10 + 455, 20 + 115), clWhite);  // its background

  // The text: dark ink as wide as the Cyrillic text measures (a lost character set would give
  // boxes or question marks of other widths), and pixel for pixel what the control paints.
  TBitmap expected(460, 120);
  swatch->PaintTo(expected.Canvas(), 0, 0);
  int inkLeft = 1000, inkRight = -1;
  for (int y = 80; y < 110; ++y)
    for (int x = 0; x < 460; ++x) {
      TColor p = at(10 + x, 20 + y);
      if (GetRValue(p) < 100 && GetGValue(p) < 100 && GetBValue(p) < 100) {
        inkLeft = std::min(inkLeft, x);
        inkRight = std::max(inkRight, x);
      }
    }
  TBitmap measure(1, 1);
  measure.Canvas()->Font()->SetName("DejaVu Sans");
  measure.Canvas()->Font()->SetHeight(-16);
  int width = measure.Canvas()->TextWidth(swatch->Text());
  ASSERT_GT(inkRight, inkLeft);
  EXPECT_NEAR(inkRight - inkLeft + 1, width, 3);
  int differing = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 460; ++x) differing += at(10 + x, 20 + y) != expected.Canvas()->Pixels(x, y);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Реестр до 1.5 лет"));
}

}  // namespace
