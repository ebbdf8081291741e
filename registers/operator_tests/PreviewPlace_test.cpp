// The preview remembers where the operator left it: un-maximised by a double click on its title
// bar, moved by its title bar and sized by its corner through the window manager, it opens there
// again, in normal state, the next time.
#include "framework/base/Registry.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "reports/FR_Dock.h"
#include "reports/FR_View.h"

namespace op_test {
namespace {

class PreviewPlaceScenario : public OperatorTest {
 protected:
  // The preview's place on the screen: its client area's screen rectangle.
  TRect Place(TfrPreviewForm* p) {
    return Ui<TRect>([&] {
      const TPoint tl = p->ClientToScreen({0, 0});
      return TRect{tl.X, tl.Y, tl.X + p->ClientWidth(), tl.Y + p->ClientHeight()};
    });
  }
  bool FillsTheScreen(TfrPreviewForm* p) {
    const TRect r = Place(p);
    return r.Width() > 1000 && r.Height() > 700;
  }
  // A drag with the left button held, in steps as a hand moves.
  void Drag(int x, int y, int toX, int toY) {
    X().MoveTo(x, y);
    Settle();
    X().Press(1);
    Settle();
    for (int i = 1; i <= 10; ++i) {
      X().MoveTo(x + (toX - x) * i / 10, y + (toY - y) * i / 10);
      Settle();
    }
    X().Release(1);
    Settle();
  }
};

TEST_F(PreviewPlaceScenario, AnUnmaximisedMovedAndSizedPreviewOpensThereAgain) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 30);
  fmMain->OpenRegisterFile(reg);
  // No place stored yet (other scenarios close their previews maximized): the first preview
  // opens maximized over its designed bounds.
  {
    TRegistry settings;
    settings.SetRootKey(HKEY_CURRENT_USER);
    settings.DeleteKey(frFormKey("TfrPreviewForm"));
  }
  TRect left;
  Operate([&] {
    TfrPreviewForm* preview = PrintPreview();
    ASSERT_NE(preview, nullptr);
    WaitUntil([&] { return FillsTheScreen(preview); }, "the first preview is not maximised");

    // A double click on the title bar gives the window its normal size.
    TRect r = Place(preview);
    X().DoubleClick(r.Left + r.Width() / 2, r.Top - 8);
    Settle();
    WaitUntil([&] { return !FillsTheScreen(preview); }, "the title bar's double click");
    // Moved by the title bar, then sized by the bottom right corner of its frame.
    r = Place(preview);
    Drag(r.Left + 60, r.Top - 8, 130, 90);
    r = Place(preview);
    Drag(r.Right - 5, r.Bottom + 3, r.Right + 55, r.Bottom - 37);
    // The window manager sizes the window in its own time after the button goes up.
    WaitForSteadyPlace(preview);
    left = Place(preview);
    Shot("left-here");
    ClosePreview();

    preview = PrintPreview();
    ASSERT_NE(preview, nullptr);
    WaitForSteadyPlace(preview);
    Shot("again");
    EXPECT_FALSE(FillsTheScreen(preview)) << "opened maximised again";
    const TRect again = Place(preview);
    EXPECT_EQ(again.Left, left.Left);
    EXPECT_EQ(again.Top, left.Top);
    EXPECT_EQ(again.Width(), left.Width());
    EXPECT_EQ(again.Height(), left.Height());
    ClosePreview();
  });
  // The scenarios after this one meet the preview as it is made.
  {
    TRegistry settings;
    settings.SetRootKey(HKEY_CURRENT_USER);
    settings.DeleteKey(frFormKey("TfrPreviewForm"));
  }
  // Where it was left is not where it was made: the operator's moves counted.
  EXPECT_NE(left.Left, 0);
  EXPECT_NE(left.Width(), 0);
}

}  // namespace
}  // namespace op_test
