#include "framework/base/Waits.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <atomic>
#include <mutex>
#include <thread>

#include "framework/base/Format.h"

namespace waits {

namespace {

std::mutex gHookMutex;
TWaitHook gHook;
std::thread::id gHookThread;

// The innermost wait of this thread: a wait inside another (a pause of a call asked again within
// a lock's wait) is told as the outer one.
thread_local TWait* gCurrent = nullptr;

long long Reading(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// A test's clocks (TMovedClock): moved only by the test and by pauses.
std::atomic<bool> gMoved{false};
std::atomic<long long> gMovedBoot{0}, gMovedSteady{0};

// The hook of this thread, if it set the one there is.
TWaitHook HookHere() {
  std::lock_guard lock(gHookMutex);
  if (!gHook || gHookThread != std::this_thread::get_id()) return {};
  return gHook;
}

}  // namespace

TWaitHook SetWaitHook(TWaitHook hook) {
  std::lock_guard lock(gHookMutex);
  TWaitHook previous = std::move(gHook);
  gHook = std::move(hook);
  gHookThread = std::this_thread::get_id();
  return previous;
}

TWait::TWait(AnsiString what) : FWhat(std::move(what)), FStart(std::chrono::steady_clock::now()) {
  FOuter = gCurrent;
  if (!FOuter) gCurrent = this;
}

TWait::~TWait() {
  if (gCurrent != this) return;
  gCurrent = nullptr;
  if (!FTelling) return;
  if (const TWaitHook hook = HookHere()) {
    TWaitState state{FWhat, std::chrono::milliseconds(0), true};
    state.Waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - FStart);
    try {
      hook(state);
    } catch (...) {
      // A hook that fails to take its window away must not end the waiting operation: the wait
      // is over either way.
    }
  }
}

void TWait::Pause(std::chrono::milliseconds pause) {
  // A wait inside another (a call asked again while a lock is awaited) is told as the outer one,
  // from the outer one's beginning, with what the inner one awaits where it says.
  TWait* teller = FOuter ? FOuter : this;
  const AnsiString what = FWhat.empty() ? teller->FWhat : FWhat;
  const TWaitHook hook = what.empty() ? TWaitHook() : HookHere();
  const auto tell = [&] {
    if (!hook) return;
    teller->FTelling = true;
    hook({what, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - teller->FStart),
          false});
  };
  if (gMoved) {
    // A test's clock: the pause moves it, the thread only yields.
    gMovedBoot += pause.count();
    gMovedSteady += pause.count();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    tell();
    return;
  }
  const auto end = std::chrono::steady_clock::now() + pause;
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return;
    tell();
    std::this_thread::sleep_until(hook ? std::min(end, now + kTellEvery) : end);
  }
}

void Pause(std::chrono::milliseconds pause, const AnsiString& what) {
  TWait wait(what);
  wait.Pause(pause);
}

namespace detail {

namespace {
// When each budget (by its address) was last spent without an answer on this thread, and by which
// process: a fork's child has asked nothing yet, whatever its parent met. Each thread keeps its
// own: an operation's calls are not waited for again once one of them waited in vain, but the
// beat giving up on a call does not leave an operator's save unasked.
struct TSpent {
  const TBudget* Budget;
  long long At;
  pid_t Process;
};
thread_local std::vector<TSpent> gSpent;
}  // namespace

void Answered(const TBudget& budget) {
  for (auto& spent : gSpent)
    if (spent.Budget == &budget) spent.At = 0;
}

bool SpentLately(const TBudget& budget) {
  for (const auto& spent : gSpent)
    if (spent.Budget == &budget && spent.At != 0 && spent.Process == getpid())
      return SteadyMs() - spent.At < budget.Total.count();
  return false;
}

void Spent(const TBudget& budget) {
  for (auto& spent : gSpent)
    if (spent.Budget == &budget) {
      spent.At = SteadyMs();
      spent.Process = getpid();
      return;
    }
  gSpent.push_back({&budget, SteadyMs(), getpid()});
}

void Trace(const TBudget& budget, long long waited, bool answered) {
  static const bool tracing = std::getenv("BR_TRACE_WAITS") != nullptr;
  if (tracing)
    std::fprintf(stderr, "wait pid %d: %s: %lld ms, %s (errno %d)\n", int(getpid()), budget.Name, waited,
                 answered ? "answered" : "given up", errno);
}

}  // namespace detail

TAgain::TAgain(const TBudget& budget, AnsiString what)
    : FBudget(budget), FWhat(std::move(what)), FStart(SteadyMs()), FPause(budget.First) {}

bool TAgain::Next() {
  if (Elapsed() >= FBudget.Total.count()) return false;
  Pause(FPause, FWhat);
  FPause = std::min(FPause * 2, FBudget.Longest);
  ++FPauses;
  return true;
}

long long TAgain::Elapsed() const { return SteadyMs() - FStart; }

AnsiString ShareGoneWords() {
  return "Связь с сетевой папкой потеряна. Программа ждёт, пока папка снова станет доступна."_a;
}

AnsiString ShareSilentWords() {
  return Format("Сетевая папка не отвечает. Программа ждёт её ответа не дольше %d с."_a,
                int(kShareHiccup.Total.count() / 1000));
}

long long BootMs() { return gMoved ? gMovedBoot.load() : Reading(CLOCK_BOOTTIME); }
long long SteadyMs() { return gMoved ? gMovedSteady.load() : Reading(CLOCK_MONOTONIC); }

TMovedClock::TMovedClock() {
  gMovedBoot = Reading(CLOCK_BOOTTIME);
  gMovedSteady = Reading(CLOCK_MONOTONIC);
  gMoved = true;
}
TMovedClock::~TMovedClock() { gMoved = false; }
void TMovedClock::Sleep(std::chrono::milliseconds d) {
  gMovedBoot += d.count();
  gMovedSteady += d.count();
}
void TMovedClock::Suspend(std::chrono::milliseconds d) { gMovedBoot += d.count(); }

}  // namespace waits
