// The program as an operator meets it: started in this process on a directory of its own (the
// delivered indexation table and templates, the clock at 15.03.2008), its main window shown on
// the X server, and a script that works it from a second thread with the keyboard and the mouse
// through the server (XInput.h) while this thread runs the program's event loop. The script
// reads what happened from the program's objects and files through calls run on the
// user-interface thread; nothing but the X server stands between its input and the controls.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/FileSystem.h"
#include "framework/base/tests/ChildProcess.h"
#include "framework/base/Text.h"
#include "framework/ui/Controls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/UiThread.h"
#include "framework/ui/xinput/XInput.h"
#include "registers/tests/AppFixture.h"
#include "registers/tests/RegFixture.h"
#include "registers/uCfgDlg.h"
#include "registers/uCustFrame.h"
#include "registers/uRegLayout.h"
#include "registers/uRegRules.h"
#include "registers/uMain.h"
#include "registers/uStartup.h"
#include "registers/udlgPrn.h"
#include "reports/FR_Class.h"
#include "reports/FR_PrDlg.h"
#include "reports/FR_View.h"
#include "storage/mtdbf.h"

extern char** environ;

namespace op_test {

using Clock = std::chrono::steady_clock;

// ---- How long the scenarios wait ------------------------------------------------------------------------
//
// Every wait of a scenario follows an event (the program has taken the input in, a window shows, a
// file is written) and allows the time only a hung program fails to meet: the slowest machine that
// still works, a sanitizer build on a machine that other jobs load far past its cores, meets it.
// The time matters only when the program fails. A wait that runs out fails the scenario, naming
// what it waited for, and stops its script: nothing after it would be what the scenario means.
//
// kWaitSeconds a wait, times BR_WAIT_SCALE where that is set (a slower machine, a debugger). A
// shard's process spends at most kWaitsThatRunOut waits' time in waits that run out: past that,
// every wait that the program does not meet at once fails at once, so that a shard of failing
// scenarios ends with its failures named within its CTest time-out (cmake/Subsystem.cmake), which
// allows for this time on top of what the passing scenarios take.
inline constexpr int kWaitSeconds = 120;
inline constexpr int kWaitsThatRunOut = 4;

using child_process::WaitScale;
// What the waits that ran out have spent so far in this process, in milliseconds.
inline std::atomic<long long> gSpentOnWaitsThatRanOut{0};

// The time a wait may take: a wait's time, or what is left of the process's time for waits that
// run out when that is less (a second at least, for a program that answers at once).
inline Clock::duration WaitDeadline() {
  const auto full = std::chrono::milliseconds(static_cast<long long>(kWaitSeconds * 1000 * WaitScale()));
  const auto left = kWaitsThatRunOut * full - std::chrono::milliseconds(gSpentOnWaitsThatRanOut.load());
  return std::max<Clock::duration>(std::min<Clock::duration>(full, left), std::chrono::seconds(1));
}
// How many times the script found the X server still holding pointer input it had sent (see
// OperatorTest::WaitForPointer), in this process.
inline std::atomic<int> gWaitsForThePointer{0};
// How many times the script waited for a window of the program to get the keyboard before input
// (see OperatorTest::WaitForKeyboard), in this process.
inline std::atomic<int> gWaitsForTheKeyboard{0};
// Notes the time a wait that ran out took.
inline void WaitRanOut(Clock::time_point start) {
  gSpentOnWaitsThatRanOut += std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}
// Where a scenario called a step of the fixture: a default argument of the compilers' own
// builtins, which give the caller's file and line, as std::source_location would where the
// standard library and the compiler agree on it (clang 14 with this libstdc++ does not).
struct TCallPlace {
  const char* File;
  int Line;
  // Called in a default argument, the caller's place (the builtins as Current's own defaults:
  // written straight into a default argument, g++ gives the declaration's line instead).
  static constexpr TCallPlace Current(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    return TCallPlace{file, line};
  }
};
// "file:line" of a scenario's source, for a failure.
inline std::string SourcePlace(const TCallPlace& where) {
  std::string file = where.File;
  if (const auto slash = file.rfind('/'); slash != std::string::npos) file.erase(0, slash + 1);
  return file + ":" + std::to_string(where.Line);
}

// A wait of the script that ran out: the scenario fails with the message, and its script stops.
class TWaitRanOut : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// 1251 text from a UTF-8 literal, and back, for messages.
inline AnsiString A(const char* utf8) { return Utf8ToAnsi(utf8); }
inline std::string U(const AnsiString& ansi) { return AnsiToUtf8(ansi); }

// The lines a command prints (its errors among them), without their line ends and trailing
// blanks: for what another program reads in a file the program wrote.
inline std::vector<std::string> CommandLines(const std::string& command) {
  std::vector<std::string> out;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char line[1024];
    while (fgets(line, sizeof line, p)) {
      std::string l(line);
      while (!l.empty() && (l.back() == '\n' || l.back() == '\r' || l.back() == ' ')) l.pop_back();
      out.push_back(l);
    }
    pclose(p);
  }
  return out;
}
// Starts this test program again as a second running copy of the program, running the one test
// `test`, with this process's environment less the variables starting with `dropPrefix`, plus
// `vars` ("NAME=value"); its output goes to `log`. Its process id, or -1.
inline pid_t StartSecondProcess(const std::string& test, const char* dropPrefix,
                                const std::vector<std::string>& vars, const std::string& log) {
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return -1;
  std::vector<std::string> args = {self, "--gtest_filter=" + test};
  std::vector<std::string> env;
  // The copy runs its one test whole: the shard of the scenarios this process runs is not its.
  auto dropped = [&](const char* e) {
    return std::strncmp(e, dropPrefix, std::strlen(dropPrefix)) == 0 || std::strncmp(e, "GTEST_SHARD", 11) == 0 ||
           std::strncmp(e, "GTEST_TOTAL_SHARDS", 18) == 0;
  };
  for (char** e = environ; *e; ++e)
    if (!dropped(*e)) env.emplace_back(*e);
  for (const auto& v : vars) env.push_back(v);
  // The log's folder may not be there yet in a fresh build (the scenarios' folder is made as the
  // first scenario starts, the log may lie elsewhere).
  if (const auto slash = log.rfind('/'); slash != std::string::npos)
    ForceDirectories(Utf8ToAnsi(log.substr(0, slash)));
  return child_process::Spawn(args, log, &env);
}

// The live rows of a dBase file as a peer reader (Debian's dbfread) finds them: `perRow`, a
// Python expression over the row r, printed once a row.
inline std::vector<std::string> PeerRead(const AnsiString& file, const std::string& perRow) {
  return CommandLines("/usr/bin/python3 -c \"import sys\nfrom dbfread import DBF\nfor r in DBF(sys.argv[1]): print(" +
                      perRow + ")\" '" + U(file) + "'");
}

// The user's settings folder (XDG_CONFIG_HOME, a fresh one the test run gets) remembers /proc as
// the last folder any Qt program's file dialog visited: a stand-in for a slow or dead network
// folder, which the program's own dialogs must never list. Frees the application's objects
// before the process ends, while the platform is whole.
class TOperatorEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The scenarios' own folder (their pictures, the logs of the other copies they start), before
    // anything writes into it: the settings folder need not lie in it.
    ForceDirectories(Utf8ToAnsi(BR_BINARY_DIR "/operator"));
    if (const char* config = std::getenv("XDG_CONFIG_HOME")) {
      const AnsiString dir = Utf8ToAnsi(config);
      ForceDirectories(dir);
      app_test::WriteAll(dir + "/QtProject.conf", "[FileDialog]\nlastVisited=file:///proc\n");
    }
  }
  void TearDown() override { DoneApplication(); }
};
inline const bool kOperatorEnvironmentRegistered =
    (::testing::AddGlobalTestEnvironment(new TOperatorEnvironment), true);

class OperatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display: the operator scenarios run under Xvfb";
    app_test::WriteIndexTable(Dir.Path("DB/index.dbf"), app_test::DeliveredRows());
    CopyTemplates();
    ASSERT_EQ(StartProgram(), kProgramStarted);
    fmMain->Show();
  }
  void TearDown() override {
    EndOtherCopies();
    if (!fmMain) return;
    // A failed script may leave dialogs open: close them, then end the program as a test can.
    for (int i = 0; i < 20 && CloseModalWindow(); ++i) RunMessageLoopUntil([start = Clock::now()] {
        return Clock::now() - start > std::chrono::milliseconds(20);
      });
    // A window a failed script left shown that outlives the program in this process (the
    // grid's find dialog is the application's) must not stand in the next scenario's way.
    for (int i = Screen->FormCount() - 1; i >= 0; --i)
      if (TCustomForm* f = Screen->Forms(i); f != fmMain && f->Showing()) f->Hide();
    EndProgram();
    // The windows go before the next scenario shows its own.
    WaitForNoWindowsShown();
  }

  // Runs the event loop until the program shows no window any more; windows still shown when the
  // wait runs out fail the scenario, named.
  static void WaitForNoWindowsShown() {
    const auto start = Clock::now();
    const auto end = start + WaitDeadline();
    RunMessageLoopUntil([end] { return ShownWindows().empty() || Clock::now() > end; });
    const std::vector<TShownWindow> left = ShownWindows();
    if (left.empty()) return;
    WaitRanOut(start);
    std::string names;
    for (const TShownWindow& w : left) names += (names.empty() ? "\"" : ", \"") + U(w.Caption) + "\"";
    ADD_FAILURE() << "timed out: the program's windows to go as it ended (still shown: " << names << ")";
  }

  // Runs body on a second thread as the operator, while this thread runs the program's event
  // loop; returns when body has ended. A failure in body fails the test.
  void Operate(const std::function<void()>& body) {
    std::atomic<bool> done{false};
    std::thread driver([&] {
      std::unique_ptr<xinput::TXInput> x;
      bool ranOut = false;
      try {
        x = std::make_unique<xinput::TXInput>();
        FX = x.get();
        // The window system's focus, not only the program's own idea of the active form, and
        // kept for a while: the windows of the scenario before may still be going.
        auto mainActive = [] {
          for (const TShownWindow& w : ShownWindows())
            if (w.Active && w.Caption.compare(0, kProgramTitle.size(), kProgramTitle) == 0) return fmMain->Active();
          return false;
        };
        FProbeWindow = Ui<unsigned long>([] { return InputProbeWindow(); });
        // The loops running while the program rests: the one this thread runs for the script.
        FRestingLoops = Ui<int>([] { return RunningEventLoops(); });
        const auto start = Clock::now();
        const auto end = start + WaitDeadline();
        bool clicked = false;
        int steady = 0;
        while (steady < 3) {
          if (Clock::now() > end) {
            WaitRanOut(start);
            throw TWaitRanOut("timed out: the main window to get the keyboard");
          }
          Settle();
          steady = Ui<bool>(mainActive) ? steady + 1 : 0;
          if (steady == 0 && !clicked && Clock::now() > start + std::chrono::seconds(3)) {
            // As an operator would: a click on the window's empty corner brings it forward.
            const TPoint corner = ScreenPoint(fmMain, Ui<int>([] { return fmMain->ClientWidth() - 3; }),
                                              Ui<int>([] { return fmMain->ClientHeight() - 3; }));
            X().Click(corner.X, corner.Y);
            clicked = true;
          }
          xinput::Sleep(5);
        }
        // The window manager may still be placing the window it has just activated: a click
        // computed from a control's place must land where the control stays.
        WaitForSteadyPlace(fmMain);
        body();
      } catch (const TWaitRanOut& e) {
        ADD_FAILURE() << "the operator's script stopped: " << e.what();
        ranOut = true;
      } catch (const std::exception& e) {
        ADD_FAILURE() << "the operator's script stopped: " << e.what();
      }
      // Leaves no dialog waiting for a person. After a wait that ran out the program may not
      // come to rest again: a dialog is then closed without waiting for it to go.
      try {
        for (int i = 0; i < 20 && Ui<bool>([] { return CloseModalWindow(); }); ++i) {
          if (FX && !ranOut) Settle();
          else xinput::Sleep(50);
        }
      } catch (...) {
        // The program is gone; nothing is left to close.
      }
      FX = nullptr;
      done = true;
    });
    RunMessageLoopUntil([&] {
      if (!done.load()) return false;
      // A modal window that showed after the script's last close (a handler going on after the
      // window it waited on was closed) runs its own loop beneath this one, which would wait
      // for it with no one left to close it: it is closed here, one after another.
      CloseModalWindow();
      return true;
    });
    driver.join();
  }

  // Starts another copy of the program (StartSecondProcess) for this scenario: its process id, or
  // -1. A copy the scenario has not waited for or killed by its end (a script that stopped part
  // way, an assertion that returned) is killed as the scenario ends (TearDown), so that none is
  // left running beside the scenarios after it.
  pid_t StartOtherCopy(const std::string& test, const char* dropPrefix, const std::vector<std::string>& vars,
                       const std::string& log) {
    const pid_t pid = StartSecondProcess(test, dropPrefix, vars, log);
    if (pid > 0) {
      std::lock_guard<std::mutex> lock(FOtherCopiesLock);
      FOtherCopies.push_back({pid, test, log});
    }
    return pid;
  }
  // Waits for a copy this scenario started (StartOtherCopy) to end, a wait's time at most (see
  // WaitDeadline): how it ended. A copy still running then is killed and reported hung.
  child_process::TEnd WaitForOtherCopy(pid_t pid) {
    const auto start = Clock::now();
    const child_process::TEnd end =
        child_process::Wait(pid, std::chrono::duration_cast<std::chrono::milliseconds>(WaitDeadline()));
    if (end.Kind == child_process::TEnd::Hung) WaitRanOut(start);
    ForgetOtherCopy(pid);
    return end;
  }
  // Sends `signal` to a copy this scenario started and reaps it (see child_process::Kill).
  child_process::TEnd KillOtherCopy(pid_t pid, int signal = SIGKILL) {
    const child_process::TEnd end = child_process::Kill(pid, signal);
    ForgetOtherCopy(pid);
    return end;
  }
  // Waits, a wait's time at most, for `done` (asked on this thread, not the program's: for what
  // another process does); one that runs out fails the scenario naming `what`, and stops its script.
  static void AwaitElsewhere(const std::function<bool()>& done, const std::string& what) {
    const auto start = Clock::now();
    const auto end = start + WaitDeadline();
    while (!done()) {
      if (Clock::now() > end) {
        WaitRanOut(start);
        throw TWaitRanOut("timed out: " + what);
      }
      xinput::Sleep(20);
    }
  }

  // The program ended and started again on the same folder (its settings and recent files
  // kept), its main window shown; between two scripts.
  bool RestartProgram() {
    EndProgram();
    WaitForNoWindowsShown();
    if (StartProgram() != kProgramStarted) return false;
    fmMain->Show();
    return true;
  }

  // ---- For the script (the second thread) ---------------------------------------------------------------

  xinput::TXInput& X() { return *FX; }

  // f's answer, computed on the user-interface thread.
  template <typename R>
  R Ui(const std::function<R()>& f) {
    R result{};
    RunOnUiThread([&] { result = f(); });
    return result;
  }
  void UiDo(const std::function<void()>& f) { RunOnUiThread(f); }

  // Lets the program take in the input sent so far, and come to rest. A probe message sent
  // through the X server after the input reaches the program after every event the input made
  // for it; once the program has taken the probe in, its event loop turns until what those events
  // posted has run too. The program is at rest once it takes a probe in with no more event loops
  // running than the script's own and one for each modal window or pop-up it shows: a handler
  // that waits in a nested loop of its own (a timer, a process) has work still to come, which may
  // end in a message; a modal window that shows is itself what happened. Waits on the program,
  // never on a clock: a program busy for long (a large export) is left to the wait for its
  // result that follows.
  void Settle(const TCallPlace where = TCallPlace::Current()) {
    static std::atomic<long> serials{0};
    const auto start = Clock::now();
    const auto end = start + WaitDeadline();
    WaitForPointer(where);
    for (;;) {
      const long serial = ++serials;
      X().Probe(FProbeWindow, kInputProbeMagic, serial);
      TProbeAnswer answer;
      while ((answer = LastInputProbe()).Serial < serial) {
        if (Clock::now() > end) {
          WaitRanOut(start);
          throw TWaitRanOut("timed out: the program to take in the input sent at " + SourcePlace(where) +
                            " (its event loop did not come round)");
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      }
      if (answer.Loops <= FRestingLoops + answer.ModalWindows) break;
      if (Clock::now() > end) {
        WaitRanOut(start);
        throw TWaitRanOut("timed out: the program to come to rest after the input sent at " + SourcePlace(where) +
                          " (a handler still waits in a nested event loop: " +
                          std::to_string(answer.Loops) + " loops running, " +
                          std::to_string(answer.ModalWindows) + " modal windows shown)");
      }
      xinput::Sleep(2);
    }
    for (int i = 0; i < 2; ++i) UiDo([] {});
    // What the program asked of the server meanwhile (a message box hidden, a window shown) is
    // done before the next input: a click never lands on a window that is going.
    UiDo([] { SyncWithWindowSystem(); });
  }
  // Waits until the X server has handed on the pointer input sent so far. The window manager
  // holds the pointer from a press on a window until it has raised and focused that window
  // (see TXInput::PointerDelivered); meanwhile the press waits in the server while a probe and
  // keys go on, so a probe would come back before the click and keys meant to follow it would
  // reach the control the keyboard was on before, or go with no modifier that was held for it.
  void WaitForPointer(const TCallPlace where = TCallPlace::Current()) {
    if (X().PointerDelivered()) return;
    ++gWaitsForThePointer;
    const auto start = Clock::now();
    const auto end = start + WaitDeadline();
    while (!X().PointerDelivered()) {
      if (Clock::now() > end) {
        WaitRanOut(start);
        throw TWaitRanOut("timed out: the X server to hand on the pointer input sent at " + SourcePlace(where) +
                          " (another client, the window manager, holds the pointer)");
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  // A click with a modifier key ("shift", "ctrl") held for it: the key goes up once the click
  // has reached the program, not while the window manager still holds it.
  void ClickHolding(const char* modifier, TPoint p, const TCallPlace where = TCallPlace::Current()) {
    WaitForKeyboard(where, true);
    X().Hold(modifier);
    X().Click(p.X, p.Y);
    WaitForPointer(where);
    X().Release(modifier);
    Settle(where);
  }
  // Asks pred on the user-interface thread until it holds (true). Every wait of the script is
  // allowed the same time, WaitDeadline, which only a hung program fails to meet; one that runs
  // out fails the scenario naming `what` (the scenario's line where it is not given) and stops the
  // script, so a wait that returns has been met.
  void WaitUntil(const std::function<bool()>& pred, const char* what = nullptr,
                 const TCallPlace where = TCallPlace::Current()) {
    Await(
        pred, [&] { return std::string(what ? what : "the condition"); }, where);
  }
  // As WaitUntil; the failure names what describe() tells once the wait has run out.
  void Await(const std::function<bool()>& pred, const std::function<std::string()>& describe,
             const TCallPlace where = TCallPlace::Current()) {
    if (Awaited(pred, where)) return;
    std::string text = "timed out: " + describe() + " (waited for at " + SourcePlace(where) +
                       "; the keyboard on " + U(Ui<AnsiString>([] { return KeyboardFocusDescription(); })) +
                       ")";
    try {
      Shot("timeout");
    } catch (const std::exception&) {
      // The program does not come to rest: the picture is left out.
    }
    throw TWaitRanOut(text);
  }
  // Asks pred on the user-interface thread until it holds, a wait's time at most: whether it
  // did. A wait that runs out counts among those that ran out (see WaitDeadline) and fails
  // nothing itself.
  bool Awaited(const std::function<bool()>& pred, const TCallPlace where = TCallPlace::Current()) {
    const auto start = Clock::now();
    const auto end = start + WaitDeadline();
    while (!Ui<bool>(pred)) {
      if (Clock::now() > end) {
        WaitRanOut(start);
        return false;
      }
      // The program has taken in every input and still does not show it: what it waits for now
      // comes from elsewhere (a timer, another process, the window manager).
      if (FX) Settle(where);
      xinput::Sleep(5);
    }
    return true;
  }

  // Waits until get() answers `expected` (what the program shows of input it may still be
  // taking in): whether it did; `seen`, when given, is what get() answered last. A text that
  // does not come fails nothing itself: for a caller that says what failed and goes on (undoes
  // what it typed, compares later).
  bool TextCame(const std::function<AnsiString()>& get, const std::string& expected,
                std::string* seen = nullptr, const TCallPlace where = TCallPlace::Current()) {
    AnsiString last;
    const bool came = Awaited(
        [&] {
          last = get();
          return U(last) == expected;
        },
        where);
    if (seen) *seen = U(last);
    return came;
  }
  // Waits until get() answers `expected`. One that never does fails the scenario, naming what
  // get() answered last and `what` (what the text stands for, when given), and stops its script,
  // as every wait does.
  void AwaitText(const std::function<AnsiString()>& get, const std::string& expected,
                 const std::string& what = "", const TCallPlace where = TCallPlace::Current()) {
    AnsiString last;
    Await(
        [&] {
          last = get();
          return U(last) == expected;
        },
        [&] {
          return (what.empty() ? std::string() : what + ": ") + "the text to read \"" + expected +
                 "\" (it reads \"" + U(last) + "\")";
        },
        where);
  }

  // The surnames of a register window's list, in the list's order.
  std::vector<std::string> Surnames(TCustFrame* w) {
    return Ui<std::vector<std::string>>([&] {
      std::vector<std::string> out;
      TBookmark mark = w->dbMain->GetBookmark();
      w->dbMain->DisableControls();
      for (w->dbMain->First(); !w->dbMain->Eof(); w->dbMain->Next())
        out.push_back(U(w->dbMain->FieldByName("LNAME")->AsString()));
      w->dbMain->GotoBookmark(mark);
      w->dbMain->EnableControls();
      return out;
    });
  }

  // The screen point at (x, y) of a control's client area; the middle when x is negative.
  TPoint ScreenPoint(TControl* c, int x = -1, int y = -1) {
    return Ui<TPoint>([&] {
      return c->ClientToScreen({x < 0 ? c->ClientWidth() / 2 : x, y < 0 ? c->ClientHeight() / 2 : y});
    });
  }
  void Click(TControl* c, int x = -1, int y = -1, const TCallPlace where = TCallPlace::Current()) {
    WaitForKeyboard(where, true);
    TPoint p = ScreenPoint(c, x, y);
    X().Click(p.X, p.Y);
    Settle(where);
  }
  void DoubleClick(TControl* c, int x = -1, int y = -1,
                   const TCallPlace where = TCallPlace::Current()) {
    TPoint p = ScreenPoint(c, x, y);
    X().DoubleClick(p.X, p.Y);
    Settle(where);
  }
  // Keys go to the program once one of its windows has the keyboard, as an operator looks before
  // typing: a window that comes back to the front (a message closed over it) gets the keyboard
  // from the window manager in the manager's own time.
  void Key(const std::string& combo, const TCallPlace where = TCallPlace::Current()) {
    WaitForKeyboard(where);
    X().Key(combo);
    Settle(where);
  }
  void Type(const std::string& utf8, const TCallPlace where = TCallPlace::Current()) {
    WaitForKeyboard(where);
    X().Type(utf8);
    Settle(where);
  }
  // Waits for a shown window of the program to have the keyboard, the X server and the program
  // agreeing which (a window that goes hands the keyboard on through the window manager, in the
  // manager's own time). For a click (`orElsewhere`) it is enough that another program's window
  // has it: a click on this program's window brings it forward from behind another copy's.
  void WaitForKeyboard(const TCallPlace where = TCallPlace::Current(), bool orElsewhere = false) {
    const auto start = Clock::now();
    const auto end = start + WaitDeadline();
    for (bool first = true;; first = false) {
      const unsigned long focus = X().FocusWindow();
      if (Ui<bool>([focus, orElsewhere] {
            return KeyboardWindowIs(focus) || (orElsewhere && focus > 1 && !IsProgramsXWindow(focus));
          }))
        return;
      if (first) ++gWaitsForTheKeyboard;
      if (Clock::now() > end) {
        WaitRanOut(start);
        throw TWaitRanOut("timed out: a window of the program to have the keyboard, before input at " +
                          SourcePlace(where) + " (the program's keyboard on " +
                          U(Ui<AnsiString>([] { return KeyboardFocusDescription(); })) + ")");
      }
      xinput::Sleep(5);
    }
  }
  // A click into an edit, its text selected whole and replaced by what is typed.
  // The keys go once the edit has the keyboard: on a loaded machine the focus may come after the
  // program has taken the click in, and keys typed before it would go to the control before.
  void ClickAndType(TControl* edit, const std::string& utf8,
                    const TCallPlace where = TCallPlace::Current()) {
    Click(edit, -1, -1, where);
    if (auto* control = dynamic_cast<TWinControl*>(edit))
      WaitUntil([&] { return control->Focused(); }, "the clicked edit to have the keyboard", where);
    Key("ctrl+a", where);
    Type(utf8, where);
  }

  // Whether WaitForModal wants the form shown modally, or any form of its class that shows (a
  // find dialog shows modeless). A kind of its own, so that a number left from older calls does
  // not pass for one.
  enum class TShownAs { Modal, Modeless };
  // The modal form of class T once it shows and has the keyboard (any such form when shown is
  // Modeless); never null (a wait that runs out stops the script, see WaitUntil).
  template <typename T>
  T* WaitForModal(TShownAs shown = TShownAs::Modal, const TCallPlace where = TCallPlace::Current()) {
    const bool modal = shown == TShownAs::Modal;
    T* found = nullptr;
    WaitUntil(
        [&] {
          for (int i = Screen->FormCount() - 1; i >= 0; --i) {
            auto* f = dynamic_cast<T*>(Screen->Forms(i));
            if (f && (!modal || f->FormState().Contains(fsModal)) && f->Showing() && f->Active()) {
              found = f;
              return true;
            }
          }
          return false;
        },
        "a window of the expected class", where);
    WaitForSteadyPlace(found, where);
    return found;
  }

  // Waits until a window the window manager may still be placing (a maximised preview grows
  // after it is shown) keeps its place and size for a moment, so that a click computed from
  // its controls' places lands where they stay.
  void WaitForSteadyPlace(TControl* c, const TCallPlace where = TCallPlace::Current()) {
    auto place = [&] {
      return Ui<TRect>([&] {
        const TPoint p = c->ClientToScreen({0, 0});
        return TRect{p.X, p.Y, p.X + c->ClientWidth(), p.Y + c->ClientHeight()};
      });
    };
    const auto start = Clock::now();
    const auto end = start + WaitDeadline();
    TRect last = place();
    int steady = 0;
    while (steady < 4) {
      if (Clock::now() > end) {
        WaitRanOut(start);
        throw TWaitRanOut("timed out: a window to keep its place, at " + SourcePlace(where));
      }
      Settle(where);
      xinput::Sleep(40);
      const TRect now = place();
      steady = now == last ? steady + 1 : 0;
      last = now;
    }
  }

  // The shown platform window (message box, file or print dialog) whose caption contains
  // caption, once it is modal and active.
  TShownWindow WaitForWindow(const AnsiString& caption, const TCallPlace where = TCallPlace::Current()) {
    TShownWindow found;
    WaitUntil(
        [&] {
          for (const TShownWindow& w : ShownWindows())
            if (w.Innermost && w.Active && w.Caption.find(caption) != AnsiString::npos) {
              found = w;
              return true;
            }
          return false;
        },
        ("a window titled " + U(caption)).c_str(), where);
    return found;
  }
  // The message of the modal message box showing now (waits for one).
  AnsiString WaitForMessage(const TCallPlace where = TCallPlace::Current()) {
    return WaitForWindow(kProgramTitle, where).Text;
  }
  bool NoModalWindow() { return Ui<bool>([] { return !ModalShown(); }); }
  // The tool bar's «Перечитать данные» button, or nullptr.
  static TToolButton* RefreshButton() {
    for (int i = 0; i < fmMain->ToolBar1->ButtonCount(); ++i)
      if (fmMain->ToolBar1->Buttons(i)->Action() == fmMain->acRefresh) return fmMain->ToolBar1->Buttons(i);
    return nullptr;
  }
  // Whether a modal window shows (on the user-interface thread).
  static bool ModalShown() {
    for (const TShownWindow& w : ShownWindows())
      if (w.Modal) return true;
    return false;
  }

  // «Файл», «Добавить из файла», the file's full name typed into the open dialog, Enter.
  void AddFromFileByMenu(const AnsiString& file) {
    ClickShown("", "menu", A("Файл"));
    ClickShown("", "menu", A("Добавить из файла"));
    WaitForWindow(A("Открыть"));
    EnterFileName(U(file));
  }
  // «Файл» › «Добавить из файла» by keys: F10 lights «Файл», Down opens it on its first item, Down
  // goes on to the item, Enter chooses it; then the file's name typed into the open dialog.
  void AddFromFileByKeys(const AnsiString& file) {
    Key("F10");
    AwaitText([] { return LitMenuItem(); }, "Файл", "F10 lit no «Файл»");
    Key("Down");
    AwaitText([] { return LitMenuItem(); }, "Создать");
    for (const char* item : {"Открыть", "Добавить из файла"}) {
      Key("Down");
      AwaitText([] { return LitMenuItem(); }, item);
    }
    Key("Return");
    WaitForWindow(A("Открыть"));
    EnterFileName(U(file));
  }

  // A file's name typed over what the name box of the file dialog with the keyboard holds (and,
  // by EnterFileName, Enter). Once the dialog has read the folder, the box offers the names that begin as the typed
  // text does in a list of its own, which shows under the box: the pointer goes out of its way
  // first (a name the pointer rests on in that list replaces the typed one), and the list is put
  // away (Escape) before the keys that select the box's text (the list would take them and
  // select its own rows), before the box is read and before Enter, which in the list would only
  // put it away. A box that does not read the name then stops the script: Enter would go on with
  // another file.
  void TypeFileName(const std::string& name, const TCallPlace where = TCallPlace::Current()) {
    X().MoveTo(0, Ui<int>([] { return Screen->Height() - 1; }));
    auto listShown = [] {
      for (const TShownWindow& w : ShownWindows())
        if (w.Popup) return true;
      return false;
    };
    auto putAwayList = [&] {
      if (!Ui<bool>(listShown)) return;
      Key("Escape", where);
      WaitUntil([&] { return !listShown(); }, "the list of names to go", where);
    };
    putAwayList();
    Key("ctrl+a", where);
    Type(name, where);
    putAwayList();
    // Every key has been taken in: the box reads what they made.
    const std::string typed = U(Ui<AnsiString>([] { return FocusedInputText(); }));
    if (typed != name)
      throw std::runtime_error("the file dialog's name box reads \"" + typed + "\" where \"" + name +
                               "\" was typed at " + SourcePlace(where) + " (the keyboard on " +
                               U(Ui<AnsiString>([] { return KeyboardFocusDescription(); })) + ")");
  }
  void EnterFileName(const std::string& name, const TCallPlace where = TCallPlace::Current()) {
    TypeFileName(name, where);
    Key("Return", where);
  }

  // The screen rectangle of an open menu's item, once it shows (empty when it does not).
  TRect MenuItem(const char* caption, const TCallPlace where = TCallPlace::Current()) {
    TRect r;
    WaitUntil(
        [&] {
          r = FindShownControl("", "menu", A(caption));
          return r.Right > r.Left;
        },
        (std::string("the menu item ") + caption).c_str(), where);
    return r;
  }

  // A click on a control of a platform dialog, found by the text a person reads on it.
  void ClickShown(const AnsiString& caption, const char* kind, const AnsiString& text,
                  const TCallPlace where = TCallPlace::Current()) {
    TRect r;
    WaitUntil(
        [&] {
          r = FindShownControl(caption, kind, text);
          return r.Right > r.Left;
        },
        ("a control reading " + U(text)).c_str(), where);
    X().Click((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    Settle(where);
  }

  // Whether a form of class T is on the screen; for a dialog the program frees as it closes,
  // whose pointer must not be used once it has closed. On the window thread.
  template <typename T>
  static bool AnyShown() {
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (auto* f = dynamic_cast<T*>(Screen->Forms(i)); f && f->Showing()) return true;
    return false;
  }

  // The message showing once the program has taken in the input sent so far, or empty when none
  // shows then.
  std::string MessageIfAny() {
    Settle();
    if (NoModalWindow()) return {};
    // One shows: the window manager gives it the keyboard in its own time.
    std::string text;
    WaitUntil(
        [&] {
          for (const TShownWindow& w : ShownWindows())
            if (w.Innermost && w.Active) {
              text = U(w.Text);
              return true;
            }
          return false;
        },
        "the message shown to get the keyboard");
    return text;
  }
  // The values of `columns` of every live row the file holds, joined by ':' a row, read by a
  // table of its own beside the program's.
  static std::vector<std::string> StoredRows(const AnsiString& file, std::initializer_list<const char*> columns) {
    TmDbfTable t(nullptr);
    t.SetExclusive(false);
    t.SetTableName(file);
    t.Open();
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next()) {
      std::string row;
      for (const char* c : columns) {
        if (c != *columns.begin()) row += ':';
        row += U(t.FieldByName(c)->AsString());
      }
      out.push_back(row);
    }
    t.Close();
    return out;
  }
  // The surnames the file holds.
  static std::vector<std::string> StoredSurnames(const AnsiString& file) { return StoredRows(file, {"LNAME"}); }
  // "surname:number" of every row the file holds.
  static std::vector<std::string> StoredNumbers(const AnsiString& file) { return StoredRows(file, {"LNAME", "RNUM"}); }

  // The question about rows the register holds already, answered «Да» by keys (Shift+Tab to it,
  // Enter) as an operator who wants them once more; waits for it to close and gives its text.
  std::string AddAgain() {
    const std::string asked = U(WaitForMessage());
    Key("shift+Tab");
    Key("Return");
    WaitUntil([&] { return ActiveModalText() != asked; }, "the question to close");
    return asked;
  }
  // The text of the modal window that has the keyboard (in the program's thread); empty: none.
  static std::string ActiveModalText() {
    for (const TShownWindow& w : ShownWindows())
      if (w.Innermost && w.Active && w.Modal) return U(w.Text);
    return {};
  }


  // Answers the message box showing now with the key given, and waits for it to close; its text.
  std::string Answer(const char* key, const TCallPlace where = TCallPlace::Current()) {
    const std::string text = U(WaitForMessage(where));
    Key(key, where);
    WaitUntil([&] { return NoModalWindow(); }, "the message to close", where);
    return text;
  }

  // ---- The operator's steps on the program's windows ------------------------------------------------------

  // A click into an edit, which must take the keyboard, its text selected whole and replaced by
  // what is typed. `what` names the edit in a failure (its name when empty).
  void Fill(TWinControl* edit, const std::string& text, const std::string& what = {},
            const TCallPlace where = TCallPlace::Current()) {
    Click(edit, -1, -1, where);
    const std::string name = what.empty() ? U(Ui<AnsiString>([&] { return edit->Name(); })) : what;
    WaitUntil([&] { return edit->Focused(); }, ("a click into " + name + " to give it the keyboard").c_str(),
              where);
    Key("ctrl+a", where);
    Type(text, where);
  }

  // A click on the middle of the tab of a dialog's page `index`; waits for the page to show.
  void ClickTab(TExPageControl* pages, int index, const char* what) {
    const TRect r = Ui<TRect>([&] { return pages->TabRect(index); });
    Click(pages, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    WaitUntil([&] { return pages->ActivePageIndex() == index; }, what);
  }

  // Ctrl+W: the settings dialog on its indexation table's page, reached by a click on its tab.
  TDlgCfg* SettingsOnIndexationPage() {
    Key("ctrl+w");
    TDlgCfg* d = WaitForModal<TDlgCfg>();
    ClickTab(d->pgs, 2, "the indexation page");
    return d;
  }

  // A click on the tab that shows `page` (1 to 4) of the main window; only the pages of the open
  // registers have tabs.
  void ClickPageTab(int page) {
    const TRect r = Ui<TRect>([&] {
      const int tab = fmMain->PgsMain->Pages(page - 1)->TabIndex();
      return tab < 0 ? TRect{} : fmMain->PgsMain->TabRect(tab);
    });
    if (r.Right <= r.Left) {
      ADD_FAILURE() << "no tab shows page " << page;
      return;
    }
    Click(fmMain->PgsMain, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    WaitUntil([&] { return fmMain->PgsMain->ActivePageIndex() == page - 1; }, "the page clicked");
  }

  // The first row of a window's list made current by a click into the list, which must take the
  // keyboard, and Ctrl+Home.
  void ClickFirstRow(TCustFrame* w) {
    Click(w->grdMain);
    WaitUntil([&] { return w->grdMain->Focused(); }, "the list to have the keyboard");
    Key("ctrl+Home");
  }
  // The row-th row (from 1) of a window's list made current: the first by a click, then Down.
  void PickRow(TCustFrame* w, int row) {
    ASSERT_NO_FATAL_FAILURE(ClickFirstRow(w));
    for (int i = 1; i < row; ++i) Key("Down");
    WaitUntil([&] { return w->dbMain->RecNo() == row; },
              ("row " + std::to_string(row) + " to be current").c_str());
  }

  // Ctrl+Insert: a new record on the window's card, `shown` (the surname when null) on the screen.
  void NewRecordOnCard(TCustFrame* w, TWinControl* shown = nullptr) {
    if (!shown) shown = w->eFNAME;
    Key("ctrl+Insert");
    WaitUntil([&] { return w->IsEditing() && shown->Showing(); }, "a new record on the card");
  }
  // The passport taken from the card's list of document kinds: a click into the box, Alt+Down,
  // Home, five rows down and Enter.
  void PickPassport(TCustFrame* w) {
    Click(w->eTDOC);
    Key("alt+Down");
    Key("Home");
    for (int i = 0; i < 5; ++i) Key("Down");
    Key("Return");
  }
  // Ctrl+S; the record leaves edit without a word (else the message is named in the failure and
  // answered).
  void Post(TCustFrame* w, const char* what, const TCallPlace where = TCallPlace::Current()) {
    Key("ctrl+s", where);
    WaitUntil([&] { return !w->IsEditing() || ModalShown(); },
              (std::string(what) + " to be posted or a message to show").c_str(), where);
    if (Ui<bool>([&] { return w->IsEditing(); })) {
      ADD_FAILURE() << what << " was not posted (at " << SourcePlace(where)
                    << "): " << U(WaitForMessage(where));
      Key("Return", where);
    }
  }

  // Ctrl+P: the register's preview, once it shows.
  TfrPreviewForm* PrintPreview() {
    Key("ctrl+p");
    return WaitForModal<TfrPreviewForm>();
  }
  // Escape on a preview; waits for it to close (`what` names it in a failure).
  void ClosePreview(const char* what = "the preview to close") {
    Key("Escape");
    WaitUntil([&] { return NoModalWindow(); }, what);
  }
  // The preview's pages printed to the PDF file `pdf`: the print dialog opened from the preview,
  // its last printer («Печать в файл PDF») chosen, the file's name typed into the save dialog; the
  // preview is back once the file is written.
  void PrintToPdf(TfrPreviewForm* preview, const AnsiString& pdf) {
    Click(preview->PrintBtn);
    TfrPrintForm* print = WaitForModal<TfrPrintForm>();
    ASSERT_NE(print, nullptr);
    Click(print->CB1);
    Key("End");
    Key("Return");
    AwaitText([&] { return print->CB1->Text(); }, "Печать в файл PDF");
    Shot("print-dialog");
    Click(print->Button1);
    WaitForWindow(A("Сохранить"));
    EnterFileName(U(pdf));
    WaitUntil([&] { return FileExists(pdf) && preview->Showing() && preview->Active(); }, "the PDF file");
  }
  // The texts of every object of the prepared pages a preview shows, joined by blanks (on the
  // user-interface thread).
  static std::string PreviewText(TfrPreviewForm* preview) {
    AnsiString all;
    TfrEMFPages& pages = *preview->Pages();
    for (int i = 0; i < pages.Count(); ++i) {
      pages.ObjectsToPage(i);
      TfrPage* p = pages[i].Page.get();
      for (int k = 0; k < p->ObjectCount(); ++k)
        for (int line = 0; line < p->Objects(k)->Memo.Count(); ++line)
          all += p->Objects(k)->Memo.Get(line) + " ";
    }
    return U(all);
  }

  // Ctrl+X: the export parameters dialog, once it shows.
  TDlgParam* ExportParameters() {
    Key("ctrl+x");
    return WaitForModal<TDlgParam>();
  }
  // Register No 2 chosen in the export parameters' list of numbers: a click into the box, End and
  // Enter.
  void ChooseRegisterNo2(TDlgParam* dlg) {
    Click(dlg->eRNUM);
    Key("End");
    Key("Return");
    WaitUntil([&] { return dlg->eRNUM->ItemIndex() == 1; }, "register No 2 to be chosen");
  }
  // The save dialog of an export, once the parameters are taken: it proposes the archive's name
  // `name`, which Enter takes; a new file, the dialog asks before creating it, and Enter answers.
  // The question's window.
  TShownWindow SaveExportUnderItsName(const std::string& name) {
    WaitForWindow(A("Сохранить"));
    AwaitText([] { return FocusedInputText(); }, name);
    Key("Return");
    const TShownWindow ask = WaitForWindow(A(""));
    Shot("create-question");
    Key("Return");
    return ask;
  }

  // Leaves a picture of the screen in the build folder's "operator" directory, named after the
  // test and the step.
  void Shot(const std::string& step) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name() + "-" + step + ".png";
    const AnsiString dir = Utf8ToAnsi(BR_BINARY_DIR "/operator");
    ForceDirectories(dir);
    Settle();
    UiDo([&] { SaveScreenToPng(dir + "/" + Utf8ToAnsi(name)); });
  }

  // A register file in "DB/" of the kind its name tells, with `rows` rows every check accepts
  // (surnames "Фамилия1", ...) in register No 1 and `rows2` in No 2; a maternity file gets that
  // many rows of each of its three kinds. Made before the script starts (on this thread).
  AnsiString MakeRegister(const char* name, int rows = 0, int rows2 = 0) {
    const AnsiString path = Dir.Path(AnsiString("DB/") + name);
    reg_test::MakeRegisterFile(path, *DM, rows, rows2);
    return path;
  }

  // The settings file holds `text` (UTF-8) and lies on a full disk: every write to it through
  // `disk` writes nothing and says there is no room. Before the script starts; `disk` is put in
  // place by the caller's TScopedFileSystem.
  void SettingsOnAFullDisk(TFaultyFileSystem& disk, const char* text) {
    app_test::WriteAll(Dir.IniFile(), A(text));
    TFaultyFileSystem::TFault full;
    full.Op = foWrite;
    full.PathPart = ExtractFileName(Dir.IniFile());
    full.Error = ERROR_DISK_FULL;
    full.PartialWrite = false;
    disk.AddFault(full);
  }

  // The register file at `path` opened on its page, as the program opens a file it is given; the
  // window of class T that shows it (null when none does). Before the script starts.
  template <typename T = TCustFrame>
  T* OpenRegister(const AnsiString& path) {
    fmMain->OpenRegisterFile(path);
    return dynamic_cast<T*>(fmMain->CurrentFrame());
  }

  app_test::TProgramDirScope Dir;

 private:
  void CopyTemplates() {
    const AnsiString from = Utf8ToAnsi(BR_PROGRAM_DIR "/template/");
    ForceDirectories(Dir.Path("template"));
    for (const char* name : {"dorvik.frf", "MBENF.frf", "act.frf", "act1.frf", "dorvik.xml"}) {
      std::string data;
      if (ReadFileContents(from + name, data)) app_test::WriteAll(Dir.Path(AnsiString("template/") + name), data);
    }
  }

  // The copies of the program this scenario started and has not waited for or killed yet.
  struct TOtherCopy {
    pid_t Pid;
    std::string Test;
    std::string Log;
  };
  std::mutex FOtherCopiesLock;
  std::vector<TOtherCopy> FOtherCopies;
  void ForgetOtherCopy(pid_t pid) {
    std::lock_guard<std::mutex> lock(FOtherCopiesLock);
    std::erase_if(FOtherCopies, [pid](const TOtherCopy& c) { return c.Pid == pid; });
  }
  // Kills and reaps every copy still running as the scenario ends. A scenario that failed is
  // told so in its output; one that passed and left a copy running fails.
  void EndOtherCopies() {
    std::vector<TOtherCopy> left;
    {
      std::lock_guard<std::mutex> lock(FOtherCopiesLock);
      left.swap(FOtherCopies);
    }
    for (const TOtherCopy& c : left) {
      const child_process::TEnd end = child_process::Kill(c.Pid);
      const std::string what = "the other copy running " + c.Test + " (see " + c.Log + ") " +
                               (end.Kind == child_process::TEnd::Hung || end.KilledBy(SIGKILL)
                                    ? std::string("was still running as the scenario ended, and was killed")
                                    : end.Text() + " before the scenario ended without waiting for it");
      if (HasFailure())
        std::printf("%s\n", what.c_str());
      else
        ADD_FAILURE() << what;
    }
  }

  xinput::TXInput* FX = nullptr;
  unsigned long FProbeWindow = 0;
  int FRestingLoops = 1;  // the event loops running while the program rests
};

}  // namespace op_test
