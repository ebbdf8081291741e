// Input that must land where it was aimed, whatever the other programs on the screen do in
// their own time: keys typed after a click that the window manager holds a while go into the
// edit clicked, a key sent as a message shows goes to the message once the window manager has
// given it the keyboard, and a click on a box that a hint lies over goes into the box.
#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "framework/base/Services.h"
#include "framework/ui/Timer.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/ufrmt1.h"

namespace op_test {
namespace {

class InputOrderScenario : public OperatorTest {};

// The window manager (openbox, as tools/with-openbox.sh starts it) stopped until it is let go
// or this goes: while it is stopped it holds the pointer from a press on a window it manages,
// as a manager slowed down by a loaded machine does for a while.
class TStoppedWindowManager {
 public:
  explicit TStoppedWindowManager(pid_t pid) : FPid(pid) { FStopped = kill(FPid, SIGSTOP) == 0; }
  ~TStoppedWindowManager() { LetGo(); }
  TStoppedWindowManager(const TStoppedWindowManager&) = delete;
  TStoppedWindowManager& operator=(const TStoppedWindowManager&) = delete;
  bool Stopped() const { return FStopped; }
  void LetGo() {
    if (FStopped.exchange(false)) kill(FPid, SIGCONT);
  }

 private:
  pid_t FPid;
  std::atomic<bool> FStopped{false};
};

// The window manager stopped until the script waits on `waits` (its count moves), `sent` is set
// or the long deadline passes (so that a script that does not wait still ends); let go at the
// latest when this goes.
class THeldWindowManager {
 public:
  THeldWindowManager(pid_t manager, const std::atomic<int>& waits, const std::atomic<bool>& sent)
      : FStopped(manager), FBefore(waits.load()), FWatch([this, &waits, &sent] {
          const auto end = Clock::now() + WaitDeadline();
          while (!sent && !FDone && waits.load() == FBefore && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          FStopped.LetGo();
        }) {}
  ~THeldWindowManager() {
    FDone = true;
    FWatch.join();
  }
  THeldWindowManager(const THeldWindowManager&) = delete;
  THeldWindowManager& operator=(const THeldWindowManager&) = delete;
  bool Stopped() const { return FStopped.Stopped(); }

 private:
  TStoppedWindowManager FStopped;
  const int FBefore;
  std::atomic<bool> FDone{false};
  std::thread FWatch;
};

// The manager's process, as tools/with-openbox.sh names it; 0 where the scenarios run without it.
pid_t WindowManagerPid() {
  const char* pid = std::getenv("BR_WINDOW_MANAGER_PID");
  return pid ? static_cast<pid_t>(std::atoi(pid)) : 0;
}

// The surname typed and its edit keeping the keyboard; the window manager stopped; a click into
// the first name, which the manager holds, and a name typed. The manager is let go once the
// script waits for it, or once the name is typed (so that a script that does not wait still
// ends): the name must be in the first name's edit, the surname as it was.
TEST_F(InputOrderScenario, KeysTypedAfterAClickTheWindowManagerHoldsGoIntoTheEditClicked) {
  const pid_t manager = WindowManagerPid();
  if (manager <= 0) GTEST_SKIP() << "no window manager process named (tools/with-openbox.sh names it)";
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 1);
  auto* w = OpenRegister<TFrmT1>(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    NewRecordOnCard(w);
    Fill(w->eFNAME, "Петрова", "the surname");
    std::atomic<bool> typed{false};
    THeldWindowManager held(manager, gWaitsForThePointer, typed);
    ASSERT_TRUE(held.Stopped()) << "the window manager could not be stopped";
    Click(w->eNAME);
    Key("ctrl+a");
    Type("Анна");
    typed = true;
    // Every input has been taken in: what the edits hold now is what the keys made.
    EXPECT_TRUE(Ui<bool>([&] { return w->eNAME->Focused(); })) << "the click did not give the first name the keyboard";
    EXPECT_EQ(U(Ui<AnsiString>([&] { return w->eNAME->Text(); })), "Анна") << "the keys went elsewhere";
    EXPECT_EQ(U(Ui<AnsiString>([&] { return w->eFNAME->Text(); })), "Петрова")
        << "the keys went into the edit that had the keyboard before the click";
  });
}

// The window manager stopped, a message shows (the manager has not yet given it the keyboard:
// the main window keeps it, blocked by the message). Enter goes once the message has the
// keyboard (the manager is let go once the script waits for that, or once Enter is sent, so that
// a script that does not wait still ends), and closes the message.
TEST_F(InputOrderScenario, AKeySentAsAMessageShowsGoesToTheMessageOnceItHasTheKeyboard) {
  const pid_t manager = WindowManagerPid();
  if (manager <= 0) GTEST_SKIP() << "no window manager process named (tools/with-openbox.sh names it)";
  TTimer timer(nullptr);
  timer.SetEnabled(false);
  timer.SetInterval(10);
  timer.OnTimer = [&](TObject*) {
    timer.SetEnabled(false);
    ShowMessage(A("Сообщение"));
  };
  Operate([&] {
    std::atomic<bool> sent{false};
    THeldWindowManager held(manager, gWaitsForTheKeyboard, sent);
    ASSERT_TRUE(held.Stopped()) << "the window manager could not be stopped";
    UiDo([&] { timer.SetEnabled(true); });
    WaitUntil([&] { return ModalShown(); }, "the message to show");
    Key("Return");
    sent = true;
    // Every input has been taken in: Enter has closed the message, or it was lost.
    EXPECT_TRUE(NoModalWindow()) << "Enter did not reach the message";
  });
}

// The document kind chosen is longer than its box: the mouse resting on the box shows the whole
// name in a hint under the box, over the document's series. A click on the series where the
// hint lies, sent while the program takes in nothing (so the hint still shows as the press
// comes), gives the series the keyboard, and the hint goes.
TEST_F(InputOrderScenario, AClickOnABoxAHintLiesOverGoesIntoTheBox) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 1);
  auto* w = OpenRegister<TFrmT1>(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    NewRecordOnCard(w);
    Click(w->eTDOC);
    Key("alt+Down");
    Key("ctrl+Home");
    for (int i = 0; i < 5; ++i) Key("Down");
    Key("Return");
    AwaitText([&] { return w->eTDOC->Text(); }, "Паспорт гражданина России");
    const TPoint on = ScreenPoint(w->eTDOC, 20);
    X().MoveTo(on.X, on.Y);
    // The series' part that the hint lies over, once the hint shows.
    const TRect series = Ui<TRect>([&] {
      const TPoint tl = w->eSDOC->ClientToScreen({0, 0});
      return TRect{tl.X, tl.Y, tl.X + w->eSDOC->ClientWidth(), tl.Y + w->eSDOC->ClientHeight()};
    });
    TRect over;
    WaitUntil(
        [&] {
          for (const TShownWindow& sw : ShownWindows())
            if (sw.Popup && IntersectRect(over, sw.Bounds, series)) return true;
          return false;
        },
        "a hint over the document's series");
    Shot("hint");
    const TPoint at{(over.Left + over.Right) / 2, (over.Top + over.Bottom) / 2};
    // The program's thread is held while the click is sent: the hint cannot go before the press.
    UiDo([&] { X().Click(at.X, at.Y); });
    Settle();
    EXPECT_TRUE(Ui<bool>([&] { return w->eSDOC->Focused(); }))
        << "the click on the series went elsewhere; the keyboard on "
        << U(Ui<AnsiString>([] { return KeyboardFocusDescription(); }));
    EXPECT_FALSE(Ui<bool>([] {
      for (const TShownWindow& sw : ShownWindows())
        if (sw.Popup) return true;
      return false;
    })) << "the hint stayed after the click";
  });
}

}  // namespace
}  // namespace op_test
