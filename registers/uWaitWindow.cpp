#include "registers/uWaitWindow.h"

#include <memory>

#include "framework/base/Format.h"
#include "framework/ui/StdCtrls.h"
#include "framework/ui/WorkWindow.h"
#include "reports/FR_progr.h"

namespace {

// How often the window's lines are painted anew.
constexpr std::chrono::milliseconds kPaintEvery{100};
// The width of the window's face; the words of a wait take as many lines of it as they need (those
// of a colleague's lock held while its holder waits out a still computer's take several).
constexpr int kFaceWidth = 420;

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
    const bool shown = Form != nullptr;
    if (!shown) {
      Form = std::make_unique<TfrProgressForm>(nullptr);
      Form->SetCaption("Ожидание"_a);
      // The wait cannot be cut short: it ends by itself within the time it says. Neither the
      // window's button nor its frame's close takes the window away meanwhile (the program's
      // windows would take input again while the operation they started still waits).
      Form->Button1->SetVisible(false);
      Form->OnCloseQuery = [](TObject*, bool& canClose) { canClose = false; };
      Form->SetClientWidth(kFaceWidth);
      Form->Label1->SetWordWrap(true);
      Form->Label1->SetAutoSize(true);
      Form->Label1->SetWidth(kFaceWidth - 2 * Form->Label1->Left());
      Form->Label2->SetWidth(kFaceWidth - 2 * Form->Label2->Left());
    } else if (now - Painted < kPaintEvery) {
      return;
    }
    Painted = now;
    Say(state.What);
    Form->Label2->SetCaption(Format("Прошло %d с"_a, int(state.Waited.count() / 1000)));
    if (!shown) Before = ShowOverWork(Form.get());
    Application->ProcessMessages();
  }

  // What is awaited, in as many lines as it takes, the time line below it; the window grows to
  // hold them (it does not shrink while it shows, so that it does not jump as the words change).
  void Say(const AnsiString& what) {
    if (Form->Label1->Caption() == what) return;
    Form->Label1->SetCaption(what);
    const int below = Form->Label1->Top() + Form->Label1->Height() + 8;
    Form->Label2->SetTop(below);
    const int height = below + Form->Label2->Height() + Form->Label1->Top();
    if (height > Form->ClientHeight() || !Form->Showing()) Form->SetClientHeight(height);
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
