// The wait window (uWaitWindow): the words of a wait, however long, show whole on its face, with
// the time line below them; and the window stays until the wait ends, whatever the operator does
// to its frame, so that the program's windows take no input while the operation they started
// still waits.
#include <gtest/gtest.h>

#include <chrono>

#include "framework/base/Text.h"
#include "framework/base/Waits.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/WinApi.h"
#include "framework/ui/tests/UiTestSupport.h"
#include "registers/uWaitWindow.h"
#include "reports/FR_progr.h"

namespace {

using namespace std::chrono_literals;

// The wait window showing now, or nullptr.
TfrProgressForm* ShownWaitWindow() {
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (auto* f = dynamic_cast<TfrProgressForm*>(Screen->Forms(i)); f && f->Showing() && f->Caption() == "Ожидание"_a)
      return f;
  return nullptr;
}

// The height a label's text takes broken into lines of the label's width, in its font.
int WrappedHeight(TLabel* label) {
  TBitmap b;
  b.Canvas()->Font()->Assign(label->Font());
  TRect r{0, 0, label->Width(), 0};
  DrawText(b.Canvas()->Handle(), label->Caption(), r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  return r.Bottom - r.Top;
}

class WaitWindowTest : public ::testing::Test {
 protected:
  WaitWindowTest() {
    uitest::EnsureUi();
    Previous = InstallWaitWindow();
    // The hook the window installed, told directly: a wait that has lasted as long as a test says.
    Hook = waits::SetWaitHook({});
    waits::SetWaitHook(Hook);
  }
  ~WaitWindowTest() override {
    UninstallWaitWindow(Previous);
    uitest::Process();
  }
  void Tell(const char* utf8, std::chrono::milliseconds waited) { Hook({Utf8ToAnsi(utf8), waited, false}); }
  void End() { Hook({AnsiString(), 3s, true}); }

  waits::TWaitHook Previous, Hook;
};

// The longest words a wait says: a colleague's computer holds the register's header while its
// program waits out the lock of a third computer that stopped answering.
const char* const kLongest =
    "Запись заблокирована другим пользователем. Запись держит компьютер «BUHGALTERIYA-2»: программа на нём "
    "ждёт, пока окончательно истечёт блокировка компьютера, который перестал отвечать, ещё не дольше 17 с; "
    "повторите действие после этого. Программа ждёт, пока её отпустят, не дольше 5 с.";

TEST_F(WaitWindowTest, TheWordsOfAWaitShowWholeAboveTheTimeLineAndTheWindowStaysUntilTheWaitEnds) {
  Tell(kLongest, 500ms);
  EXPECT_EQ(ShownWaitWindow(), nullptr) << "shown before the wait lasted a second";
  Tell(kLongest, 1500ms);
  TfrProgressForm* f = ShownWaitWindow();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(AnsiToUtf8(WaitWindowText()), std::string(kLongest) + "\nПрошло 1 с");
  // Every line of the words lies on the window's face, the time line below them.
  EXPECT_GE(f->Label1->Height(), WrappedHeight(f->Label1)) << "the words are cut off below";
  EXPECT_LE(f->Label1->Left() + f->Label1->Width(), f->ClientWidth());
  EXPECT_LE(f->Label1->Top() + f->Label1->Height(), f->Label2->Top());
  EXPECT_LE(f->Label2->Top() + f->Label2->Height(), f->ClientHeight());

  // The frame's close (its button, Alt+F4) leaves the window up while the wait lasts.
  f->Close();
  uitest::Process();
  EXPECT_EQ(ShownWaitWindow(), f) << "closed while the wait lasts";

  End();
  EXPECT_EQ(ShownWaitWindow(), nullptr);
  EXPECT_EQ(WaitWindowText(), AnsiString());
}

}  // namespace
