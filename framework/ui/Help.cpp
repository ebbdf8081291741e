/*
 * Keeps the application's help file name and routes context-popup requests to a replaceable
 * service. ShowHelpPopup packs its arguments and the current file into a THelpRequest and passes
 * it to whatever SetHelpService last installed. If nothing is installed, it uses the built-in
 * TPlatformHelp, which is created on first use. TScriptedHelp installs itself when built and puts
 * its predecessor back when destroyed, so nested instances must be destroyed in reverse order.
 */
#include "framework/ui/Help.h"

#include <memory>

#include "framework/ui/Controls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Timer.h"

namespace {

AnsiString gHelpFile;

// Shows the control's hint near the point asked about, for as long as hints stay up.
class TPlatformHelp : public THelpService {
 public:
  bool ContextPopup(const THelpRequest& request) override {
    if (!request.Control) return false;
    const AnsiString text = GetLongHint(request.Control->Hint());
    if (text.empty()) return false;
    // The window and its hide timer are built on the first popup and then reused; when the timer
    // fires it disables itself and releases the window's handle.
    if (!FWindow) {
      FWindow = std::make_unique<THintWindow>(nullptr);
      FTimer = std::make_unique<TTimer>(nullptr);
      FTimer->SetEnabled(false);
      FTimer->OnTimer = [this](TObject*) {
        FTimer->SetEnabled(false);
        FWindow->ReleaseHandle();
      };
    }
    TRect r = FWindow->CalcHintRect(Screen->Width() / 3, text, nullptr);
    // CalcHintRect measures the text with a third of the screen width as the wrap limit; the
    // rectangle then goes 16 pixels below the point asked about.
    r = Bounds(request.ScreenPos.X, request.ScreenPos.Y + 16, r.Width(), r.Height());
    FWindow->ActivateHint(r, text);
    // Disabling the timer before setting the interval restarts the countdown, so a second popup
    // gets its full time.
    FTimer->SetEnabled(false);
    FTimer->SetInterval(static_cast<Cardinal>(Application->HintHidePause() * 2));
    FTimer->SetEnabled(true);
    return true;
  }

 private:
  std::unique_ptr<THintWindow> FWindow;
  std::unique_ptr<TTimer> FTimer;
};

THelpService* gService = nullptr;

THelpService* Service() {
  if (gService) return gService;
  // Kept to the end of the process: its window must not outlive the platform's objects.
  static TPlatformHelp* platform = new TPlatformHelp;
  return platform;
}

}  // namespace

const AnsiString& GetHelpFile() { return gHelpFile; }
void SetHelpFile(const AnsiString& fileName) { gHelpFile = fileName; }

THelpService* SetHelpService(THelpService* service) {
  THelpService* previous = gService;
  gService = service;
  return previous;
}

bool ShowHelpPopup(int context, TControl* control, TPoint screenPos) {
  THelpRequest request;
  request.HelpFile = gHelpFile;
  request.Context = context;
  request.Control = control;
  request.ScreenPos = screenPos;
  return Service()->ContextPopup(request);
}

TScriptedHelp::TScriptedHelp() : FPrevious(SetHelpService(this)) {}
TScriptedHelp::~TScriptedHelp() { SetHelpService(FPrevious); }

bool TScriptedHelp::ContextPopup(const THelpRequest& request) {
  FRequests.push_back(request);
  return true;
}
