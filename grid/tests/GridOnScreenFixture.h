// A grid on a form shown on a real X server, over the in-memory register table, and grabs of the
// form from the screen. CTest runs these tests under Xvfb; elsewhere (no BR_UI_SCREENSHOT) they
// are skipped.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "framework/ui/UiInput.h"
#include "framework/ui/WinApi.h"
#include "grid/tests/GridControlFixture.h"

namespace gridtest {

class GridOnScreen : public GridTest {
 protected:
  TRegisterTable T;
  std::unique_ptr<TForm> Form;
  TDBGridEh* Grid = nullptr;
  TBitmap Shot;
  TRect Place;  // the form's window on the screen at the last grab

  // False unless the test runs under Xvfb; otherwise fills the table with rows records and makes
  // a borderless grid filling a form captioned caption at bounds (left, top, width, height).
  bool MakeGrid(const AnsiString& caption, int left, int top, int width, int height, int rows) {
    if (!std::getenv("BR_UI_SCREENSHOT")) return false;
    GridTest::SetUp();
    T.Fill(rows);
    Form = std::make_unique<TForm>(nullptr);
    Form->SetCaption(caption);
    Form->SetBounds(left, top, width, height);
    Form->SetColor(clBtnFace);
    Grid = new TDBGridEh(Form.get());
    Grid->SetParent(Form.get());
    Grid->SetAlign(alClient);
    Grid->SetBorderStyle(bsNone);
    return true;
  }
  // Shows the form, waits until the server has drawn it and focuses the grid.
  void ShowForm() {
    Form->Show();
    ASSERT_TRUE(WaitUntil([&] { return WindowExposed(Form->Handle()); }, 5000));
    Grid->SetFocus();
  }
  void TearDown() override {
    Form.reset();
    if (Grid) GridTest::TearDown();
  }
  static void Pump(int ms) { WaitUntil([] { return false; }, ms); }
  // Grabs the form from the screen into Shot (and a picture named file in the build folder).
  void GrabForm(const char* file) {
    ASSERT_TRUE(GetWindowRect(Form->Handle(), Place));
    const char* dir = std::getenv("BR_UI_SCREENSHOT_DIR");
    const std::string png = dir ? std::string(dir) + "/" + file : std::string();
    ASSERT_TRUE(GrabScreen(Place, Shot, Utf8ToAnsi(png)));
  }
};

}  // namespace gridtest
