// Which points of a fault sweep a run visits, and the check that a sweep ran them. A sweep
// strikes each file call an operation makes, of each kind, in turn (fails it, or ends the
// process before it). The optimised build visits every call. The sanitizer build
// (BR_SANITIZE_BUILD), where each point costs many times more, visits a fixed spread of them:
// of every kind of call the first and the last kEnds and every kStride-th in between, so that
// every kind of call, the operation's first and last steps and points all along it are still
// struck, the same ones on every run. A sweep that strikes a long kind at evenly spaced calls
// only (Along) strikes fewer of them there, the first and the last among them.
//
// A sweep that ran fewer points than it did would pass whatever the operation does at the points
// it lost: one that no longer goes through the file service for some of its calls (so that they
// are not counted, and not struck) must fail. So every sweep ends with ExpectRan, given how many
// points it strikes in the optimised build (the file calls the operation makes, each struck in
// each way that applies to it).
#pragma once

#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/FileSystem.h"

namespace sweep_plan {

#if defined(BR_SANITIZE_BUILD) && BR_SANITIZE_BUILD
inline constexpr bool kSpread = true;
#else
inline constexpr bool kSpread = false;
#endif
inline constexpr int kEnds = 2;
inline constexpr int kStride = 8;
inline constexpr int kAlong = 4;

// Whether the sweep strikes call `n` (from 0) of the `count` calls of one kind.
inline bool Visits(int n, int count) {
  if (!kSpread) return true;
  return n < kEnds || n >= count - kEnds || n % kStride == 0;
}

// How many of `count` calls of one kind it strikes.
inline int Visited(int count) {
  int visited = 0;
  for (int n = 0; n < count; ++n) visited += Visits(n, count) ? 1 : 0;
  return visited;
}

// How many evenly spaced calls, the first and the last among them, a sweep that strikes `full`
// of a long kind strikes of its `count` calls.
inline int Along(int count, int full) {
  const int points = kSpread && full > kAlong ? kAlong : full;
  return count < points ? count : points;
}

// The file calls `operation` makes when nothing fails, counted by kind (TFileOp).
inline std::vector<int> FileCallsOf(const std::function<void()>& operation) {
  TFaultyFileSystem faulty;
  TScopedFileSystem scope(faulty);
  operation();
  std::vector<int> calls;
  for (int k = 0; k < kFileOpCount; ++k) calls.push_back(faulty.Calls(TFileOp(k)));
  return calls;
}

// A point is call `n` (from 0) of the kind `op` struck one of four ways (`mode`): 0, the call
// fails once; 1, it and every later call of its kind fail; 2, a write is refused outright rather
// than cut short; 3, the process ends before it. Whether the way applies to the kind: 2 only to
// writes, and a close cannot fail (only be reached by a crash).
inline bool Strikes(TFileOp op, int mode) {
  return (mode != 2 || op == foWrite) && (mode == 3 || op != foClose);
}
// The point's fault.
inline TFaultyFileSystem::TFault PointFault(TFileOp op, int n, int mode) {
  TFaultyFileSystem::TFault fault;
  fault.Op = op;
  fault.Skip = n;
  fault.Times = mode == 1 ? -1 : 1;
  fault.PartialWrite = mode < 2;
  fault.Crash = mode == 3;
  return fault;
}
// The point named for a failure's trace.
inline std::string PointName(TFileOp op, int n, int mode) {
  return "kind " + std::to_string(int(op)) + " call " + std::to_string(n) + " mode " + std::to_string(mode);
}

// Checks that a sweep ran the `strikes` points it strikes in the optimised build (every one of
// them there; in the sanitizer build their spread, of which it strikes no fewer however the
// points fall into kinds and ways: the spread of a sum is never more than the sum of the spreads).
inline void ExpectRan(int ran, int strikes, const std::string& sweep) {
  const int expected = Visited(strikes);
  EXPECT_GE(ran, expected) << sweep << ": the sweep ran " << ran << " points, fewer than the " << expected
                           << " it must strike of the " << strikes
                           << " points of the file calls the operation is known to make: does it still go "
                              "through the file service for all of them?";
  if (kSpread) std::printf("[ spread ] %s: %d points, a spread of the calls\n", sweep.c_str(), ran);
}

// The sweep's files in memory: for the object's life the temporary folder (TMPDIR, where every
// TTempDirectory goes) is the machine's memory file system, when the temporary folder lies on a
// disk and /dev/shm has room. A sweep makes its files afresh and flushes them thousands of times,
// and each flush waits for a disk that other jobs share; what the sweeps check, what each point
// leaves in the files and what the program says, does not depend on where the files lie (the
// memory file system has second names, locks and one-step renames as a disk has). Made before
// the fixture's folders: a fixture lists it as its first base.
class TFilesInMemory {
 public:
  TFilesInMemory() {
    const char* now = std::getenv("TMPDIR");
    const std::string current = now && *now ? now : "/tmp";
    if (InMemory(current) || !InMemory("/dev/shm") || access("/dev/shm", W_OK) != 0) return;
    struct statvfs room {};
    if (statvfs("/dev/shm", &room) != 0 ||
        double(room.f_bavail) * double(room.f_frsize) < 512.0 * 1024 * 1024)
      return;
    FPrevious = now ? std::optional<std::string>(now) : std::nullopt;
    FChanged = true;
    setenv("TMPDIR", "/dev/shm", 1);
  }
  ~TFilesInMemory() {
    if (!FChanged) return;
    if (FPrevious)
      setenv("TMPDIR", FPrevious->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  TFilesInMemory(const TFilesInMemory&) = delete;
  TFilesInMemory& operator=(const TFilesInMemory&) = delete;

 private:
  static bool InMemory(const std::string& folder) {
    struct statfs fs {};
    return statfs(folder.c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC;
  }
  bool FChanged = false;
  std::optional<std::string> FPrevious;
};

}  // namespace sweep_plan
