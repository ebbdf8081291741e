// A look at a real X server: disabled standard controls (button, check box, radio button, edit,
// memo, combo boxes) show greyed text, their enabled twins dark text. CTest runs it under Xvfb
// (framework_ui_screenshot_xvfb); elsewhere it is skipped.
#include <cstdlib>
#include <memory>
#include <string>

#include "framework/ui/StdCtrls.h"
#include "framework/ui/tests/ScreenshotSupport.h"

namespace {

// Pixels of r that are ink: dark ones (enabled text) and mid-grey ones (greyed text).
struct TInk {
  int Dark = 0, Grey = 0;
};

TInk InkIn(const QImage& shot, QRect r) {
  TInk ink;
  r &= shot.rect();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      QRgb c = shot.pixel(x, y);
      int high = std::max({qRed(c), qGreen(c), qBlue(c)});
      if (high < 70)
        ++ink.Dark;
      else if (high >= 100 && high <= 180 && std::abs(qRed(c) - qBlue(c)) < 30)
        ++ink.Grey;
    }
  return ink;
}

}  // namespace

TEST(UiScreenshot, DisabledControlsShowGreyedText) {
  if (!std::getenv("BR_UI_SCREENSHOT")) GTEST_SKIP() << "runs under Xvfb as framework_ui_screenshot_xvfb";
  uitest::EnsureUi();
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(40, 40, 520, 330);
  form->SetColor(clBtnFace);
  std::vector<std::pair<std::string, TWinControl*>> controls;  // enabled, disabled, ...
  auto place = [&](const char* what, TWinControl* c, int row, int column) {
    c->SetParent(form.get());
    c->SetBounds(10 + 250 * column, 10 + 40 * row, 220, row == 5 ? 50 : 26);
    c->SetEnabled(column == 0);
    controls.emplace_back(std::string(what) + (column == 0 ? " (enabled)" : " (disabled)"), c);
  };
  for (int column = 0; column < 2; ++column) {
    auto* button = new TButton(form.get());
    button->SetCaption("Создать реестр"_a);
    place("button", button, 0, column);
    auto* check = new TCheckBox(form.get());
    check->SetCaption("Районный коэффициент"_a);
    check->SetCheckedState(true);
    place("check box", check, 1, column);
    auto* radio = new TRadioButton(form.get());
    radio->SetCaption("Районный коэффициент"_a);
    place("radio button", radio, 2, column);
    auto* edit = new TEdit(form.get());
    edit->SetText("Иванова Мария"_a);
    place("edit", edit, 3, column);
    auto* combo = new TComboBox(form.get());
    combo->SetStyle(csDropDownList);
    combo->Items()->Add("Февраль"_a);
    combo->SetItemIndex(0);
    place("list combo box", combo, 4, column);
    auto* memo = new TMemo(form.get());
    memo->Lines()->Add("Иванова Мария"_a);
    place("memo", memo, 5, column);
    auto* editCombo = new TComboBox(form.get());
    editCombo->SetStyle(csDropDown);
    editCombo->SetText("Февраль"_a);
    place("edit combo box", editCombo, 7, column);
  }
  form->Show();
  QWidget* window = form->WindowHandle()->Widget;
  ASSERT_TRUE(uitest::WaitExposed(window));
  uitest::Pump(400);
  QImage shot = uitest::GrabWindow(window, "-disabled");
  for (const auto& [what, c] : controls) {
    QPoint at = uitest::WidgetOf(c)->mapTo(window, QPoint(0, 0));
    // The text area: inside the frame, left of a combo box's arrow.
    QRect text(at + QPoint(4, 4), QSize(c->Width() - 40, c->Height() - 8));
    TInk ink = InkIn(shot, text);
    if (c->Enabled()) {
      EXPECT_GT(ink.Dark, 15) << what << ": dark text";
    } else {
      EXPECT_LT(ink.Dark, 3) << what << ": no dark text";
      EXPECT_GT(ink.Grey, 15) << what << ": greyed text";
    }
  }
}
