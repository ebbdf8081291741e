// The progress of a long reading of a register (one on a slow share): opening it, reading it
// again, exporting and checking it; and of an add of many records to it (TAddProgress below). It
// shows in the window the reports show their progress in, once the reading has taken
// kReadProgressDelay, and goes when the operation ends; while it shows the program's other windows
// take no input. An outside program the operation waits for (the archiver) counts as part of it:
// the window shows, and stays painted, while it runs long too.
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

// An add of many records stopped by the operator (the add's progress window): silent, as EAbort;
// the add's caller says that nothing was added.
class EAddStopped : public EAbort {
 public:
  EAddStopped() : EAbort("add stopped") {}
  // The records of the add that stay in the register's file, deleted (see AddWhole).
  int LeftDeleted = 0;
};

// The progress of «Добавить из файла»: once the operation has taken kReadProgressDelay (its
// reading of the file included), a window shows its
// count (the file's records checked, the records added of those to add), painted anew as the work
// goes on and while the add waits for the register another copy holds a moment. Its button
// «Остановить» and Escape stop the operation: the next step raises EAddStopped. While it shows
// the program's other windows take no input.
class TAddProgress {
 public:
  // `what` is the window's first line (the file's name); the operation begins now.
  explicit TAddProgress(const AnsiString& what);
  ~TAddProgress();
  TAddProgress(const TAddProgress&) = delete;
  TAddProgress& operator=(const TAddProgress&) = delete;

  // The count shown now: `format` with `done` and `total` ("Проверено записей: %d из %d"). Shows
  // the window when due, paints it, and raises EAddStopped once the operator stopped.
  void Step(const AnsiString& format, int done, int total);
  // Steps with every record `table` appends held back (counted against `total`: "Добавлено
  // записей: n из total"), and while its block waits for the register.
  void Follow(TmDbfTable* table, int total);
  // While the operation waits for another add into the register to end (dbf::TAddClaim): the
  // window says that another user adds records to this register, naming the `computer` adding
  // where it is known, and that the records come in once that add is done. Shows the window when
  // due, paints it, and raises EAddStopped once the operator stopped. The next Step shows the
  // count again.
  void Wait(const AnsiString& computer);
  // Whether the window shows (the operation took long).
  bool Shown() const { return FForm != nullptr; }
  // Takes the window away (before a question or the operation's last word); the next step shows
  // it again.
  void Hide();

 private:
  void Show();
  // Shows the window when due and puts `line` on it when it is time to paint it again.
  void Paint(const std::function<AnsiString()>& line);
  AnsiString FWhat;
  std::chrono::steady_clock::time_point FStart, FShown;
  std::unique_ptr<TfrProgressForm> FForm;
  TCustomForm* FBefore = nullptr;
  TmDbfTable* FTable = nullptr;
  AnsiString FFormat;
  int FDone = 0, FTotal = 0;
  bool FStopped = false;
  bool FWaiting = false;  // the window says that the add waits for another's (Wait)
};

// The clock the reading is timed by: the steady clock, unless a test sets another (a share whose
// reads it makes slow). Returns the one set before.
using TReadProgressClock = std::function<std::chrono::steady_clock::time_point()>;
TReadProgressClock SetReadProgressClock(TReadProgressClock clock);
