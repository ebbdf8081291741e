// The progress of a long reading of a register (one on a slow share): opening it, reading it
// again, exporting and checking it. It shows in the window the reports show their progress in,
// once the reading has taken kReadProgressDelay, and goes when the operation ends; while it shows
// the program's other windows take no input. An outside program the operation waits for (the
// archiver) counts as part of it: the window shows, and stays painted, while it runs long too.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "framework/base/Processes.h"
#include "framework/base/System.h"

class TmDbfTable;
class TfrProgressForm;
class TCustomForm;

constexpr std::chrono::milliseconds kReadProgressDelay{1000};

class TReadProgress {
 public:
  // Begins an operation on `table`: `title` is the window's caption, `what` its first line. One
  // begun inside another adds nothing: the outer one shows the progress.
  TReadProgress(TmDbfTable* table, const AnsiString& title, const AnsiString& what);
  ~TReadProgress();
  TReadProgress(const TReadProgress&) = delete;
  TReadProgress& operator=(const TReadProgress&) = delete;

 private:
  void Step(int done, int total);

  TmDbfTable* FTable = nullptr;
  bool FOuter = false;
  AnsiString FTitle, FWhat;
  std::chrono::steady_clock::time_point FStart, FShown;
  std::unique_ptr<TfrProgressForm> FForm;
  TCustomForm* FBefore = nullptr;
  int FDone = 0, FTotal = 0;  // the count shown last (none yet: 0 of 0)
  TWhileWaiting FPreviousWaiting;
};

// The clock the reading is timed by: the steady clock, unless a test sets another (a share whose
// reads it makes slow). Returns the one set before.
using TReadProgressClock = std::function<std::chrono::steady_clock::time_point()>;
TReadProgressClock SetReadProgressClock(TReadProgressClock clock);
