// Asking a call again: a momentary error is asked again until the call answers or the budget is
// spent; any other error is not; a budget spent without an answer is not waited for again by the
// next calls of that thread for a while, but other threads still ask.
#include <cerrno>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "framework/base/Waits.h"

namespace {

constexpr waits::TBudget kShort{"a test's short budget", std::chrono::milliseconds(150), std::chrono::milliseconds(5),
                                std::chrono::milliseconds(20)};

// A call that fails with `err` its first `failures` times, then answers 0; counts its callings.
struct TFlaky {
  int Failures;
  int Err = EIO;
  int Calls = 0;
  int operator()() {
    ++Calls;
    if (Calls <= Failures) {
      errno = Err;
      return -1;
    }
    return 0;
  }
};

int Ask(TFlaky& call) { return waits::AskAgain(kShort, [&] { return call(); }, waits::Momentary); }

TEST(Waits, AMomentaryErrorIsAskedAgainWithinItsBudgetAndASpentBudgetIsNotWaitedForAgainOnThatThreadOnly) {
  // A few momentary failures: answered.
  TFlaky few{3};
  EXPECT_EQ(Ask(few), 0);
  EXPECT_EQ(few.Calls, 4);

  // Another error is not asked again.
  TFlaky other{1, ENOENT};
  EXPECT_EQ(Ask(other), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(other.Calls, 1);

  // Failing all through the budget: given up, with the call's error.
  TFlaky down{1000};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Ask(down), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_GE(std::chrono::steady_clock::now() - start, kShort.Total);
  EXPECT_GT(down.Calls, 3);

  // The next call of this thread meeting the same error is not waited for again ...
  TFlaky next{2};
  EXPECT_EQ(Ask(next), -1);
  EXPECT_EQ(next.Calls, 1);

  // ... but another thread's call is (a beat giving up leaves an operator's save asked again).
  TFlaky elsewhere{2};
  int answer = -2;
  std::thread([&] { answer = Ask(elsewhere); }).join();
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(elsewhere.Calls, 3);

  // A call that answers makes this thread ask again.
  TFlaky fine{0};
  EXPECT_EQ(Ask(fine), 0);
  TFlaky again{2};
  EXPECT_EQ(Ask(again), 0);
  EXPECT_EQ(again.Calls, 3);
}

}  // namespace
