// What the operator does to a window through the window manager (a double click on its title bar,
// its window menu, Alt+Tab) is the state the program reads back from the window, and the state
// the preview is kept in for the next time.
#include "framework/base/Registry.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "reports/FR_Dock.h"
#include "reports/FR_View.h"

namespace op_test {
namespace {

class WindowManagerScenario : public OperatorTest {
 protected:
  TWindowState State(TCustomForm* f) {
    return Ui<TWindowState>([&] { return f->WindowState(); });
  }
  // Waits for the window's state to become `state`; `what` names the step in a failure, with the
  // state the window has then.
  void Becomes(TCustomForm* f, TWindowState state, const char* what,
               const TCallPlace where = TCallPlace::Current()) {
    Await([&] { return f->WindowState() == state; },
          [&] {
            return std::string(what) + ": the window's state to become " + std::to_string(int(state)) +
                   " (it reads " + std::to_string(int(State(f))) + ")";
          },
          where);
  }
  // A key that opens the window manager's own menu or window list, then keys for it once it
  // shows (it holds the keyboard while it does).
  void KeysToWindowManager(const std::string& open, const std::vector<std::string>& keys) {
    const int before = X().ShownTopWindows();
    X().Key(open);
    const auto start = Clock::now();
    const auto end = start + WaitDeadline();
    while (X().ShownTopWindows() <= before) {
      if (Clock::now() > end) {
        WaitRanOut(start);
        throw TWaitRanOut("timed out: the window manager to show something on " + open);
      }
      xinput::Sleep(5);
    }
    for (const std::string& k : keys) X().Key(k);
  }
  // A double click in the middle of a window's title bar.
  void DoubleClickTitle(TCustomForm* f) {
    const TPoint p = Ui<TPoint>([&] { return TPoint{f->Left() + f->Width() / 2, f->Top() - 8}; });
    X().DoubleClick(p.X, p.Y);
    Settle();
  }
  // The preview's place as the last one closed left it.
  void StorePreviewPlace(bool maximized) {
    TRegistry settings;
    settings.SetRootKey(HKEY_CURRENT_USER);
    settings.DeleteKey(frFormKey("TfrPreviewForm"));
    if (!maximized) {
      ASSERT_TRUE(settings.OpenKey(frFormKey("TfrPreviewForm"), true));
      settings.WriteInteger("XPosition", 120);
      settings.WriteInteger("YPosition", 90);
      settings.WriteInteger("Width", 640);
      settings.WriteInteger("Height", 480);
      settings.WriteBool("Maximized", false);
    }
  }
};

TEST_F(WindowManagerScenario, TheMainWindowsStateIsWhatTheWindowManagerMadeOfIt) {
  Operate([&] {
    ASSERT_EQ(State(fmMain), wsNormal);
    DoubleClickTitle(fmMain);
    Becomes(fmMain, wsMaximized, "maximized by its title bar");
    Shot("maximized");
    DoubleClickTitle(fmMain);
    Becomes(fmMain, wsNormal, "restored by its title bar");

    // Iconified from the window manager's menu of the window, brought back by Alt+Tab.
    // From the bottom of the menu: "Close", "Un/Decorate", "Roll up/down", "Maximize", "Iconify".
    WaitForKeyboard();
    KeysToWindowManager("alt+space", {"Up", "Up", "Up", "Up", "Up", "Return"});
    Becomes(fmMain, wsMinimized, "iconified");
    // The window manager's list of windows waits with the window picked.
    KeysToWindowManager("alt+Tab", {"Return"});
    Becomes(fmMain, wsNormal, "brought back");
    Shot("back");
  });
}

TEST_F(WindowManagerScenario, APreviewMaximizedByItsTitleBarOpensMaximizedAgain) {
  fmMain->OpenRegisterFile(MakeRegister("SOBES08030.dbf", 3));
  StorePreviewPlace(false);
  Operate([&] {
    TfrPreviewForm* preview = PrintPreview();
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(State(preview), wsNormal) << "the place kept is a normal one";
    DoubleClickTitle(preview);
    Becomes(preview, wsMaximized, "maximized by its title bar");
    ClosePreview();

    preview = PrintPreview();
    ASSERT_NE(preview, nullptr);
    Settle();
    Shot("again");
    EXPECT_EQ(State(preview), wsMaximized) << "opened in the normal place kept before";
    ClosePreview();
  });
  // The scenarios after this one meet the preview as it is made.
  StorePreviewPlace(true);
}

}  // namespace
}  // namespace op_test
