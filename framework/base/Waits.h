// Waiting and asking again: one policy for every call of the file service and the share
// coordination that may have to be made again (a share's client that stops answering for a few
// seconds, a rename a share refuses a moment after a close), and the one way a wait the operator
// may notice is made: on the thread that waits, with whoever shows waits to the operator (the
// user-interface layer shows a window once a wait has lasted a second and keeps the program's
// windows painted) told what is awaited. No wait of the program is a bare sleep of seconds.
//
// Also the clocks leases are judged by: a lock's holder judges how long ago it last saw its lock
// as its own on the clock that runs on while the computer sleeps (CLOCK_BOOTTIME), a watcher of
// another's lock on the steady clock; tests move them (TMovedClock).
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>

#include "framework/base/System.h"

namespace waits {

// ---- Budgets ------------------------------------------------------------------------------------
// How long a kind of refusal is asked again, and how the pauses between the askings grow.
struct TBudget {
  const char* Name;                  // what the budget is for, for the record
  std::chrono::milliseconds Total;   // asked again until this much time has passed since the first asking
  std::chrono::milliseconds First;   // the first pause; each next pause doubles, up to Longest
  std::chrono::milliseconds Longest;
};

// A share reached through a client in user space (smbnetfs, sshfs) answers every call through one
// mount with an input-output error for a few seconds now and then, with its server running (seen:
// about three seconds through smbnetfs while another workstation made a folder beside the file
// the calls were about). Such a call is asked again for up to eight seconds before its failure
// counts.
inline constexpr TBudget kShareHiccup{"a share's client that does not answer for a moment", std::chrono::seconds(8),
                                      std::chrono::milliseconds(10), std::chrono::milliseconds(250)};
// A rename or a removal a share refuses as of a file in use just after this process let the file
// go (its client tells the server of the close a moment later), or while another workstation reads
// the file for a moment.
inline constexpr TBudget kShareLetGo{"a file a share lets go of a moment late", std::chrono::seconds(2),
                                     std::chrono::milliseconds(5), std::chrono::milliseconds(20)};
// A file another computer is putting in place (a pack, a conversion) that has no name for a moment.
inline constexpr TBudget kNameComing{"a file put in place by another computer", std::chrono::seconds(10),
                                     std::chrono::milliseconds(20), std::chrono::milliseconds(20)};
// The folder of a file's open marks, removed with the last of them: a Samba server lists a mark
// just removed until every handle on it has gone.
inline constexpr TBudget kMarksLetGo{"the folder of a file's marks", std::chrono::milliseconds(500),
                                     std::chrono::milliseconds(5), std::chrono::milliseconds(5)};
// A lock folder moved aside by a taking over, removed in passing (what is left is removed later).
inline constexpr TBudget kAsideMoment{"a folder moved aside", std::chrono::milliseconds(200),
                                      std::chrono::milliseconds(5), std::chrono::milliseconds(5)};

// A loop whose steps are asked again as a budget says:
//   for (waits::TAgain again(waits::kShareLetGo); ; ) { ...; if (done || !again.Next()) break; }
class TAgain {
 public:
  explicit TAgain(const TBudget& budget, AnsiString what = AnsiString());
  // Pauses before the next asking and says true; false, without a pause, once the budget is spent.
  bool Next();
  // How many pauses were made.
  int Pauses() const { return FPauses; }
  // How long the loop has been asked again, in milliseconds.
  long long Elapsed() const;

 private:
  const TBudget& FBudget;
  AnsiString FWhat;
  long long FStart;
  std::chrono::milliseconds FPause;
  int FPauses = 0;
};

// Asks `call` (a system call: negative with errno on failure) again while it fails with an errno
// `again` accepts and the budget lasts; its last result, errno as that call left it. The pauses
// are made with Pause (`what` tells the operator what is awaited, where the wait shows). A budget
// spent without an answer counts for the calls that follow: until some call of the budget's kind
// is answered again, or the budget's time has passed once more, they are not asked again (a share
// whose server is down fails an operation once, not each of its calls after a wait of its own).
template <typename F, typename P>
auto AskAgain(const TBudget& budget, F call, P again, const AnsiString& what = AnsiString());

// Whether a call that failed with `err` may have met a share's client that does not answer for a
// moment (kShareHiccup).
inline bool Momentary(int err) { return err == EIO; }
// What the operator is told while a share does not answer.
AnsiString ShareSilentWords();
// What the operator is told while a share whose client went away is waited for.
AnsiString ShareGoneWords();
// A call on a share reached through a client in user space, asked again as kShareHiccup says while
// it fails for a moment; the wait is shown to the operator as the share not answering.
template <typename F>
auto OnShare(F call) {
  return AskAgain(kShareHiccup, call, Momentary, ShareSilentWords());
}

// ---- Waits the operator may see -------------------------------------------------------------------
// Told every few tens of milliseconds while a wait of the thread that set it lasts: `what` says in
// the operator's words what is awaited (empty: the wait is not to be shown), `waited` how long the
// wait has lasted so far; called once more with `ended` when the wait ends. Only the thread that
// set the hook calls it (the user-interface thread; the share's beat never does).
struct TWaitState {
  AnsiString What;
  std::chrono::milliseconds Waited{0};
  bool Ended = false;
};
using TWaitHook = std::function<void(const TWaitState& state)>;
// Returns the hook set before (empty: waits are plain).
TWaitHook SetWaitHook(TWaitHook hook);
// How often a wait tells the hook.
inline constexpr std::chrono::milliseconds kTellEvery{50};

// A wait in progress, told to the hook from its beginning to its end.
class TWait {
 public:
  explicit TWait(AnsiString what);
  ~TWait();
  TWait(const TWait&) = delete;
  TWait& operator=(const TWait&) = delete;
  // Says what is awaited from now on.
  void SetWhat(const AnsiString& what) { FWhat = what; }
  // Pauses `pause` (the hook told meanwhile).
  void Pause(std::chrono::milliseconds pause);

 private:
  AnsiString FWhat;
  std::chrono::steady_clock::time_point FStart;
  bool FTelling = false;
  TWait* FOuter = nullptr;
};

// Pauses `pause` on this thread, as one wait (see TWait).
void Pause(std::chrono::milliseconds pause, const AnsiString& what = AnsiString());

// ---- Clocks ---------------------------------------------------------------------------------------
// Milliseconds on the clock that runs on while the computer sleeps (a lease's holder), and on the
// steady clock (a watcher of another's lease).
long long BootMs();
long long SteadyMs();
// A test's clocks: while it lives, both read what the test set, starting where the real ones stood;
// Sleep moves both (a pause), Suspend only the boot clock (the computer slept: the steady clock
// stands still meanwhile, as CLOCK_MONOTONIC does in a suspend).
class TMovedClock {
 public:
  TMovedClock();
  ~TMovedClock();
  TMovedClock(const TMovedClock&) = delete;
  TMovedClock& operator=(const TMovedClock&) = delete;
  void Sleep(std::chrono::milliseconds d);
  void Suspend(std::chrono::milliseconds d);
};

// ---- Implementation of AskAgain -------------------------------------------------------------------
namespace detail {
// The budget's calls are answered again; whether its time was spent without an answer lately.
void Answered(const TBudget& budget);
bool SpentLately(const TBudget& budget);
void Spent(const TBudget& budget);
// The record of a wait for the test that measures a share's silences (BR_TRACE_WAITS).
void Trace(const TBudget& budget, long long waited, bool answered);
}  // namespace detail

template <typename F, typename P>
auto AskAgain(const TBudget& budget, F call, P again, const AnsiString& what) {
  auto rc = call();
  if (rc >= 0) {
    detail::Answered(budget);
    return rc;
  }
  if (!again(errno) || detail::SpentLately(budget)) return rc;
  TAgain asking(budget, what);
  while (rc < 0 && again(errno)) {
    const int err = errno;
    if (!asking.Next()) {
      errno = err;
      break;
    }
    rc = call();
  }
  const int err = errno;
  detail::Trace(budget, asking.Elapsed(), rc >= 0);
  if (rc >= 0)
    detail::Answered(budget);
  else if (again(err))
    detail::Spent(budget);
  errno = err;
  return rc;
}

}  // namespace waits
