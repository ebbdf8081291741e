#include "registers/uReadProgress.h"

#include "framework/base/Format.h"
#include "framework/ui/StdCtrls.h"
#include "framework/ui/WorkWindow.h"
#include "reports/FR_progr.h"
#include "storage/mtdbf.h"

namespace {

TReadProgressClock& Clock() {
  static TReadProgressClock clock;
  return clock;
}

std::chrono::steady_clock::time_point ProgressNow() { return Clock() ? Clock()() : std::chrono::steady_clock::now(); }

// Operations under way (one at a time shows its progress).
int gDepth = 0;

// How often the window's line is painted anew.
constexpr std::chrono::milliseconds kPaintEvery{100};

}  // namespace

TReadProgressClock SetReadProgressClock(TReadProgressClock clock) {
  TReadProgressClock previous = std::move(Clock());
  Clock() = std::move(clock);
  return previous;
}

TReadProgress::TReadProgress(TmDbfTable* table, const AnsiString& title, const AnsiString& what)
    : FTable(table), FOuter(gDepth++ == 0), FTitle(title), FWhat(what), FStart(ProgressNow()) {
  if (!FOuter) return;
  if (FTable) FTable->OnReadProgress = [this](TmDbfTable*, int done, int total) { Step(done, total); };
  // While an outside program runs: the window shown once the operation has taken long, and
  // painted, with the count read last.
  FPreviousWaiting = SetWhileWaiting([this] { Step(FDone, FTotal); });
}

TReadProgress::~TReadProgress() {
  --gDepth;
  if (!FOuter) return;
  SetWhileWaiting(std::move(FPreviousWaiting));
  if (FTable) FTable->OnReadProgress = nullptr;
  if (FForm) EndShowOverWork(FForm.get(), FBefore);
}

void TReadProgress::Step(int done, int total) {
  FDone = done;
  FTotal = total;
  const auto now = ProgressNow();
  if (!FForm) {
    if (now - FStart < kReadProgressDelay) return;
    FForm = std::make_unique<TfrProgressForm>(nullptr);
    FForm->SetCaption(FTitle);
    FForm->Label1->SetCaption(FWhat);
    // The reading cannot be stopped part way: the window has no button.
    FForm->Button1->SetVisible(false);
    FBefore = ShowOverWork(FForm.get());
  } else if (now - FShown < kPaintEvery) {
    return;
  }
  FShown = now;
  FForm->Label2->SetCaption(total > 0 ? Format("Прочитано записей: %d из %d"_a, done, total) : AnsiString());
  Application->ProcessMessages();
}

TAddProgress::TAddProgress(const AnsiString& what) : FWhat(what), FStart(ProgressNow()) {}

TAddProgress::~TAddProgress() {
  if (FTable) {
    FTable->OnHeldAppend = nullptr;
    FTable->OnAppendWait = nullptr;
  }
  Hide();
}

void TAddProgress::Hide() {
  if (!FForm) return;
  EndShowOverWork(FForm.get(), FBefore);
  FForm.reset();
}

void TAddProgress::Follow(TmDbfTable* table, int total) {
  FTable = table;
  FTable->OnHeldAppend = [this, total](TmDbfTable*, int held) {
    Step("Добавлено записей: %d из %d"_a, held, total);
  };
  // Waiting for the register, the window keeps the count it shows, painted, and the stop heard.
  FTable->OnAppendWait = [this](TmDbfTable*) {
    Step(FFormat, FDone, FTotal);
    return true;
  };
}

void TAddProgress::Show() {
  FForm = std::make_unique<TfrProgressForm>(nullptr);
  FForm->SetCaption("Добавление записей"_a);
  FForm->Label1->SetCaption(FWhat);
  FForm->Button1->SetCaption("Остановить"_a);
  FForm->Button1->OnClick = [this](TObject*) { FStopped = true; };
  if (FWaiting) {
    // The words of the wait take three lines.
    FForm->SetClientSize(FForm->ClientWidth(), FForm->ClientHeight() + 32);
    FForm->Label2->SetWordWrap(true);
    FForm->Label2->SetHeight(FForm->Label2->Height() + 32);
    FForm->Button1->SetTop(FForm->Button1->Top() + 32);
  }
  FBefore = ShowOverWork(FForm.get());
  // The keyboard goes to the window, as to a dialog: Escape stops the add.
  FForm->SetActiveControl(FForm->Button1);
  FForm->SetFocus();
}

void TAddProgress::Paint(const std::function<AnsiString()>& line) {
  const auto now = ProgressNow();
  if (!FForm) {
    if (now - FStart < kReadProgressDelay) return;
    Show();
  } else if (now - FShown < kPaintEvery) {
    return;
  }
  FShown = now;
  FForm->Label2->SetCaption(line());
  Application->ProcessMessages();
  if (FStopped) throw EAddStopped();
}

void TAddProgress::Step(const AnsiString& format, int done, int total) {
  FFormat = format;
  FDone = done;
  FTotal = total;
  if (FWaiting) {
    // The wait is over: the window comes back with the count.
    FWaiting = false;
    const bool stopped = FStopped;
    Hide();
    FStopped = stopped;
    FShown = {};
  }
  Paint([&] { return Format(format, done, total); });
}

void TAddProgress::Wait(const AnsiString& computer) {
  if (!FWaiting && FForm) Hide();
  FWaiting = true;
  Paint([&] {
    AnsiString line = "Другой пользователь добавляет записи в этот реестр"_a;
    if (!computer.empty()) line += Format(" (компьютер «%s»)"_a, computer);
    return line + ". Добавление продолжится, когда он закончит."_a;
  });
}
