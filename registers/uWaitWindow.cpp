#include "registers/uWaitWindow.h"

#include <memory>

#include "framework/base/Format.h"
#include "framework/ui/StdCtrls.h"
#include "framework/ui/WorkWindow.h"
#include "reports/FR_progr.h"

namespace {

// How often the window's lines are painted anew.
constexpr std::chrono::milliseconds kPaintEvery{100};

struct TWaitWindow {
  std::unique_ptr<TfrProgressForm> Form;
  TCustomForm* Before = nullptr;
  std::chrono::steady_clock::time_point Painted;

  void Tell(const waits::TWaitState& state) {
    if (state.Ended) {
      Hide();
      return;
    }
    if (state.Waited < kWaitWindowDelay) return;
    const auto now = std::chrono::steady_clock::now();
    if (!Form) {
      Form = std::make_unique<TfrProgressForm>(nullptr);
      Form->SetCaption("Ожидание"_a);
      // The wait cannot be cut short: it ends by itself within the time it says.
      Form->Button1->SetVisible(false);
      Before = ShowOverWork(Form.get());
    } else if (now - Painted < kPaintEvery) {
      return;
    }
    Painted = now;
    Form->Label1->SetCaption(state.What);
    Form->Label2->SetCaption(Format("Прошло %d с"_a, int(state.Waited.count() / 1000)));
    Application->ProcessMessages();
  }

  void Hide() {
    if (!Form) return;
    EndShowOverWork(Form.get(), Before);
    Form.reset();
    Before = nullptr;
  }
};

TWaitWindow& Window() {
  static TWaitWindow window;
  return window;
}

}  // namespace

waits::TWaitHook InstallWaitWindow() {
  return waits::SetWaitHook([](const waits::TWaitState& state) { Window().Tell(state); });
}

void UninstallWaitWindow(waits::TWaitHook previous) {
  Window().Hide();
  waits::SetWaitHook(std::move(previous));
}

AnsiString WaitWindowText() {
  const TWaitWindow& w = Window();
  if (!w.Form) return AnsiString();
  return w.Form->Label1->Caption() + "\n" + w.Form->Label2->Caption();
}
