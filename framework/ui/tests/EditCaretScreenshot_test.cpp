// A look at a real X server: an edit the focus has left keeps its selection hidden and draws no
// text cursor; only the edit with the focus does. CTest runs it under Xvfb
// (framework_ui_screenshot_xvfb); elsewhere it is skipped.
#include <cstdlib>
#include <memory>

#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"
#include "framework/ui/tests/ScreenshotSupport.h"

namespace {

// The tallest column of dark pixels within r of the picture.
int TallestDarkColumn(const QImage& shot, const QRect& r) {
  int best = 0;
  for (int x = r.left(); x <= r.right(); ++x) {
    int run = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const TColor c = qtui::FromQRgb(shot.pixel(QPoint(x, y)));
      run = GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) < 90 ? run + 1 : 0;
      best = std::max(best, run);
    }
  }
  return best;
}

TEST(UiScreenshot, EditsTheFocusHasLeftDrawNoTextCursor) {
  if (!std::getenv("BR_UI_SCREENSHOT")) GTEST_SKIP() << "runs under Xvfb as framework_ui_screenshot_xvfb";
  uitest::EnsureUi();
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(40, 40, 300, 120);
  std::vector<TEdit*> edits;
  for (int i = 0; i < 3; ++i) {
    auto* e = new TEdit(form.get());
    e->SetBounds(10, 10 + 30 * i, 200, 24);
    e->SetText("x");
    e->SetParent(form.get());
    edits.push_back(e);
  }
  form->Show();
  QWidget* window = form->WindowHandle()->Widget;
  ASSERT_TRUE(uitest::WaitExposed(window));
  window->activateWindow();
  // Each edit entered, its text selected, and left for the next one.
  for (TEdit* e : edits) {
    e->SetFocus();
    ASSERT_TRUE(uitest::WaitFor([&] { return e->Focused(); }, 3000)) << "the window system gave no focus";
    e->SelectAll();
    uitest::Pump(50);
  }
  uitest::Pump(300);
  const QImage shot = uitest::GrabWindow(window, "-carets");
  // The letter is shorter than the edit's text height; a cursor is as tall as it.
  for (int i = 0; i < 2; ++i) {
    const QRect inside(edits[i]->Left() + 3, edits[i]->Top() + 2, edits[i]->Width() - 6,
                       edits[i]->Height() - 4);
    EXPECT_LT(TallestDarkColumn(shot, inside), 11) << "edit " << i << " the focus left shows a cursor";
    EXPECT_EQ(edits[i]->SelLength(), 1) << "edit " << i << " lost its selection";
  }
}

}  // namespace
