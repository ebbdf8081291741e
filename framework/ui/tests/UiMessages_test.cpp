// Messages: dispatch through message methods, queued messages, window timers and TTimer.
#include <string>
#include <vector>

#include "framework/ui/Timer.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

// These numbers sit just above WM_USER, inside the WM_USER..WM_USER + 99 range that DefaultHandler
// logs by offset.
constexpr unsigned WM_PING = WM_USER + 1;
constexpr unsigned WM_PONG = WM_USER + 2;
constexpr unsigned WM_POSTER = WM_USER + 3;

class TBase : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  std::vector<std::string> Log;

 protected:
  // Answers WM_PING with 1; every other number goes on to TCustomControl::Dispatch, which is how
  // unhandled numbers end up in DefaultHandler.
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_PING) {
      Log.push_back("base ping");
      m.Result = 1;
      return;
    }
    TCustomControl::Dispatch(m);
  }
  // Logs only offsets 0 to 99 above WM_USER, e.g. WM_USER + 42 as "default 42", and always passes
  // the message on.
  void DefaultHandler(TMessage& m) override {
    if (m.Msg >= WM_USER && m.Msg < WM_USER + 100)
      Log.push_back("default " + std::to_string(m.Msg - WM_USER));
    TCustomControl::DefaultHandler(m);
  }
};

class TDerived : public TBase {
 public:
  using TBase::TBase;
  int PostsOnPoster = 0;

 protected:
  // Runs before TBase's Dispatch. WM_PING logs, calls TBase, then adds 10 to its result: 1 + 10 =
  // 11. WM_PONG, WM_POSTER and WM_TIMER return here and never reach TBase or DefaultHandler.
  void Dispatch(TMessage& m) override {
    switch (m.Msg) {
      case WM_PING:
        Log.push_back("derived ping");
        TBase::Dispatch(m);  // inherited
        m.Result += 10;
        return;
      case WM_PONG:
        Log.push_back("pong " + std::to_string(m.WParam));
        return;
      case WM_POSTER:
        // Posts two messages and returns; they must come after this handler, in order.
        PostMessage(Handle(), WM_PONG, 1, 0);
        PostMessage(Handle(), WM_PONG, 2, 0);
        Log.push_back("poster done");
        return;
      // WParam carries the identifier given to SetTimer, so timer 2 logs "timer 2".
      case WM_TIMER:
        Log.push_back("timer " + std::to_string(m.WParam));
        return;
    }
    TBase::Dispatch(m);
  }
};

class Messages : public uitest::UiTest {
 protected:
  // Showing and processing the form gives the control a window handle before tests post to it or
  // start timers on it.
  void SetUp() override {
    UiTest::SetUp();
    form = MakeForm();
    control = new TDerived(form);
    control->SetParent(form);
    control->SetBounds(10, 10, 50, 50);
    form->Show();
    uitest::Process();
  }
  TForm* form = nullptr;
  TDerived* control = nullptr;
};

TEST_F(Messages, MessageMethodsRunDerivedFirstAndUnknownNumbersReachTheDefaultHandler) {
  EXPECT_EQ(control->Perform(WM_PING), 11);
  // Neither Dispatch handles WM_USER + 42, so it falls to DefaultHandler and Perform returns the
  // untouched result 0.
  EXPECT_EQ(control->Perform(WM_USER + 42), 0);
  EXPECT_EQ(control->Log, (std::vector<std::string>{"derived ping", "base ping", "default 42"}));

  // Replacing WindowProc subclasses one instance: it sees messages first and may pass them on.
  control->Log.clear();
  // The previous WindowProc is kept so the hook can forward what it does not take; without old(m),
  // WM_PONG would never reach Dispatch.
  auto old = control->WindowProc;
  control->WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_PING) {
      control->Log.push_back("hooked");
      m.Result = 99;
      return;
    }
    old(m);
  };
  EXPECT_EQ(control->Perform(WM_PING), 99);
  // SendMessage also passes through the replaced WindowProc; WM_PONG leaves the result at 0.
  EXPECT_EQ(SendMessage(control->Handle(), WM_PONG, 7, 0), 0);
  EXPECT_EQ(control->Log, (std::vector<std::string>{"hooked", "pong 7"}));
}

TEST_F(Messages, PostedMessagesRunAfterTheHandlerReturnsInOrder) {
  control->Perform(WM_POSTER);
  EXPECT_EQ(control->Log, (std::vector<std::string>{"poster done"}));
  uitest::Process();
  EXPECT_EQ(control->Log, (std::vector<std::string>{"poster done", "pong 1", "pong 2"}));

  // PeekMessage can take one off the queue; the rest still arrives.
  control->Log.clear();
  PostMessage(control->Handle(), WM_PONG, 3, 0);
  PostMessage(control->Handle(), WM_PING, 0, 0);
  PostMessage(control->Handle(), WM_PONG, 4, 0);
  TMsg msg;
  // Filtered to WM_PONG, this removes only the first pong (wParam 3), though WM_PING was posted
  // after it.
  ASSERT_TRUE(PeekMessage(msg, control->Handle(), WM_PONG, WM_PONG, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  // PM_NOREMOVE leaves WM_PING queued, so Process still delivers it, ahead of pong 4 in posting
  // order.
  EXPECT_TRUE(PeekMessage(msg, nullptr, WM_PING, WM_PING, PM_NOREMOVE));
  uitest::Process();
  EXPECT_EQ(control->Log, (std::vector<std::string>{"derived ping", "base ping", "pong 4"}));
  EXPECT_FALSE(PeekMessage(msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(Messages, MessagesPostedToAWindowThatIsDestroyedAreDropped) {
  PostMessage(control->Handle(), WM_PONG, 5, 0);
  // The WM_PONG was addressed to the old handle, so it is dropped rather than delivered to the new
  // window.
  control->RecreateWnd();  // the old window is gone, a new one made
  uitest::Process();
  EXPECT_TRUE(control->Log.empty());
  delete control;
  uitest::Process();  // nothing left to deliver to a freed control
  // Cleared so the fixture keeps no pointer to the deleted control.
  control = nullptr;
}

TEST_F(Messages, WindowTimerDeliversItsIdentifierUntilKilled) {
  ASSERT_EQ(SetTimer(control->Handle(), 2, 15), 2u);
  ASSERT_TRUE(uitest::WaitFor([&] { return control->Log.size() >= 2; }));
  for (auto& s : control->Log) EXPECT_EQ(s, "timer 2");
  ASSERT_TRUE(KillTimer(control->Handle(), 2));
  uitest::Process();
  size_t count = control->Log.size();
  // 80 ms spans more than five 15 ms intervals, so a timer still running would grow the log.
  uitest::Pump(80);
  EXPECT_EQ(control->Log.size(), count);
  // The id is already gone, so a second kill fails.
  EXPECT_FALSE(KillTimer(control->Handle(), 2));

  // Two timers run apart; starting an id again replaces it rather than adding another.
  control->Log.clear();
  SetTimer(control->Handle(), 1, 500);
  // Reusing id 1 replaces the 500 ms interval with 15 ms, so "timer 1" appears within the wait.
  SetTimer(control->Handle(), 1, 15);
  SetTimer(control->Handle(), 7, 15);
  ASSERT_TRUE(uitest::WaitFor([&] {
    bool one = false, seven = false;
    for (auto& s : control->Log) {
      one |= s == "timer 1";
      seven |= s == "timer 7";
    }
    return one && seven;
  }));
  KillTimer(control->Handle(), 1);
  KillTimer(control->Handle(), 7);
}

TEST_F(Messages, TimerComponentFiresWhileEnabled) {
  auto* timer = new TTimer(form);
  int ticks = 0;
  timer->SetInterval(15);
  timer->OnTimer = [&](TObject* sender) {
    EXPECT_EQ(sender, timer);
    ++ticks;
  };
  // No SetEnabled(true) comes before this wait: the timer fires with only its interval and handler
  // set.
  ASSERT_TRUE(uitest::WaitFor([&] { return ticks >= 2; }));
  timer->SetEnabled(false);
  uitest::Process();
  int stopped = ticks;
  uitest::Pump(60);
  EXPECT_EQ(ticks, stopped);

  // An exception from OnTimer reaches the application's handler, and the timer keeps running.
  Boxes.Clear();
  timer->OnTimer = [&](TObject*) {
    ++ticks;
    throw Exception("tick failed");
  };
  timer->SetEnabled(true);
  // A second box proves the timer kept firing after the first exception.
  ASSERT_TRUE(uitest::WaitFor([&] { return Boxes.Calls().size() >= 2; }));
  timer->SetEnabled(false);
  // The shown text gains a closing period.
  EXPECT_EQ(Boxes.Calls()[0].Text, "tick failed.");
}

}  // namespace
