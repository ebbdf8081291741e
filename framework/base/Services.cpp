/*
 * Keeps one shared record of replaceable services (message boxes, beep, tick source, halt) and
 * key-press probes, and routes each public call through it. Each call tries the replacement set
 * through a Set function first, then what InstallPlatformServices supplied, then a built-in
 * fallback: the console box, no beep, the steady clock or std::exit. The scripted doubles install
 * themselves in their constructors through those Set functions and put the previous service back
 * in their destructors, so nested doubles must end in reverse order of creation. MessageDlg,
 * ShowMessageBox and InputQuery each run BeforeMessageBox before choosing the service.
 */
#include "framework/base/Services.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "framework/base/Text.h"

namespace {

// Answers every box with its default button and writes it to the standard error stream, so that
// a program without windows still tells what it would have asked.
class TConsoleMessageBoxes : public TMessageBoxService {
 public:
  int MessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) override {
    std::fprintf(stderr, "%s: %s\n", AnsiToUtf8(caption).c_str(), AnsiToUtf8(text).c_str());
    return DefaultMessageBoxAnswer(flags);
  }
  int MessageDlg(const AnsiString& msg, const AnsiString& caption, TMsgDlgType, TMsgDlgButtons buttons) override {
    std::fprintf(stderr, "%s: %s\n", AnsiToUtf8(caption).c_str(), AnsiToUtf8(msg).c_str());
    return DefaultMsgDlgAnswer(buttons);
  }
};

// Current is the replacement from SetMessageBoxService and wins over Platform.MessageBoxes, which
// wins over Console.
struct TServiceState {
  TConsoleMessageBoxes Console;
  TPlatformServices Platform;
  TMessageBoxService* Current = nullptr;
  TBeepService Beep;
  TTickSource Ticks;
  THaltService Halt;
};

// A function-local static is built on first use, so the state exists even when code elsewhere
// calls in during static initialisation.
TServiceState& State() {
  static TServiceState state;
  return state;
}

// The first call fixes the start point; kStartTimeTaken makes that call at static initialisation.
const std::chrono::steady_clock::time_point& StartTime() {
  static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  return start;
}
// The tick count starts with the program, not with its first reading.
[[maybe_unused]] const bool kStartTimeTaken = (StartTime(), true);

// mtCustom gets nullptr, and MessageDlg then uses the application's title.
const char* KindCaption(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return "Warning";
    case mtError:
      return "Error";
    case mtInformation:
      return "Information";
    case mtConfirmation:
      return "Confirmation";
    default:
      return nullptr;
  }
}

// The buttons of a box kind, in their order.
std::vector<int> BoxButtonResults(unsigned flags) {
  // Only the low four bits choose the kind; MB_OK and any unlisted value give a lone IDOK.
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    default:
      return {IDOK};
  }
}

}  // namespace

const TMsgDlgBtn kMsgDlgButtonOrder[11] = {mbYes,    mbNo,  mbOK,      mbCancel,   mbAbort,   mbRetry,
                                           mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp};

// mbHelp has no result of its own, and the return after the switch covers values outside the enum.
int MsgDlgButtonResult(TMsgDlgBtn b) {
  switch (b) {
    case mbYes:
      return mrYes;
    case mbNo:
      return mrNo;
    case mbOK:
      return mrOk;
    case mbCancel:
      return mrCancel;
    case mbAbort:
      return mrAbort;
    case mbRetry:
      return mrRetry;
    case mbIgnore:
      return mrIgnore;
    case mbAll:
      return mrAll;
    case mbNoToAll:
      return mrNoToAll;
    case mbYesToAll:
      return mrYesToAll;
    case mbHelp:
      return mrNone;
  }
  return mrNone;
}

int DefaultMessageBoxAnswer(unsigned flags) {
  std::vector<int> buttons = BoxButtonResults(flags);
  // Bits 8 to 11 give the button index: MB_YESNOCANCEL | MB_DEFBUTTON2 gives n = 1, so IDNO;
  // MB_OKCANCEL | MB_DEFBUTTON3 gives n = 2, past the two buttons, so IDOK.
  unsigned n = (flags & MB_DEFMASK) >> 8;
  return buttons[n < buttons.size() ? n : 0];
}

int DefaultMsgDlgAnswer(TMsgDlgButtons buttons) {
  // OK and then Yes win wherever they sit; otherwise the first in kMsgDlgButtonOrder, so {mbNo,
  // mbCancel} gives mrNo, {mbHelp} gives mrNone and an empty set mrCancel.
  if (buttons.Contains(mbOK)) return mrOk;
  if (buttons.Contains(mbYes)) return mrYes;
  for (TMsgDlgBtn b : kMsgDlgButtonOrder)
    if (buttons.Contains(b)) return MsgDlgButtonResult(b);
  return mrCancel;
}

// The whole struct is replaced, so fields left empty in a later installation drop the earlier
// ones.
void InstallPlatformServices(const TPlatformServices& services) { State().Platform = services; }

TMessageBoxService* GetMessageBoxService() {
  TServiceState& s = State();
  if (s.Current) return s.Current;
  return s.Platform.MessageBoxes ? s.Platform.MessageBoxes : &s.Console;
}

// Only Current is swapped and returned; nullptr clears it so GetMessageBoxService falls back to
// the platform's or the console boxes.
TMessageBoxService* SetMessageBoxService(TMessageBoxService* service) {
  TMessageBoxService* old = State().Current;
  State().Current = service;
  return old;
}

int MessageDlg(const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
  (void)helpContext;
  TServiceState& s = State();
  if (s.Platform.BeforeMessageBox) s.Platform.BeforeMessageBox();
  const char* kind = KindCaption(type);
  // With no kind caption and no title installed the caption is empty.
  AnsiString caption = kind              ? AnsiString(kind)
                       : s.Platform.ApplicationTitle ? s.Platform.ApplicationTitle()
                                                     : AnsiString();
  return GetMessageBoxService()->MessageDlg(msg, caption, type, buttons);
}

void ShowMessage(const AnsiString& msg) { MessageDlg(msg, mtCustom, {mbOK}, 0); }

AnsiString ApplicationTitle() {
  TServiceState& s = State();
  return s.Platform.ApplicationTitle ? s.Platform.ApplicationTitle() : AnsiString();
}

int ShowMessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) {
  TServiceState& s = State();
  if (s.Platform.BeforeMessageBox) s.Platform.BeforeMessageBox();
  // The default caption is applied here, before the service sees it.
  return GetMessageBoxService()->MessageBox(text, caption.empty() ? AnsiString("Error") : caption, flags);
}

// The base answer is OK with the default text unchanged.
bool TMessageBoxService::InputQuery(const AnsiString&, const AnsiString&, AnsiString&) { return true; }

bool InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value) {
  TServiceState& s = State();
  if (s.Platform.BeforeMessageBox) s.Platform.BeforeMessageBox();
  // The service works on a copy, so value changes only when it returns true.
  AnsiString typed = value;
  if (!GetMessageBoxService()->InputQuery(caption, prompt, typed)) return false;
  value = typed;
  return true;
}

AnsiString InputBox(const AnsiString& caption, const AnsiString& prompt, const AnsiString& defaultValue) {
  // The result of InputQuery is not needed: on cancel value still holds defaultValue.
  AnsiString value = defaultValue;
  InputQuery(caption, prompt, value);
  return value;
}

// ---- Scripted boxes -------------------------------------------------------------------------------------

TScriptedMessageBoxes::TScriptedMessageBoxes() : FPrevious(SetMessageBoxService(this)) {}

TScriptedMessageBoxes::~TScriptedMessageBoxes() { SetMessageBoxService(FPrevious); }

// Every call is recorded first; an OnShow answer above 0 is returned without using up a queued
// answer.
int TScriptedMessageBoxes::NextAnswer(const TCall& call, int defaultAnswer) {
  FCalls.push_back(call);
  if (OnShow) {
    int r = OnShow(call);
    if (r > 0) return r;
  }
  if (FAnswers.empty()) return defaultAnswer;
  int r = FAnswers.front();
  FAnswers.pop_front();
  return r;
}

int TScriptedMessageBoxes::MessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) {
  TCall call;
  call.Text = text;
  call.Caption = caption;
  call.Flags = flags;
  return NextAnswer(call, DefaultMessageBoxAnswer(flags));
}

int TScriptedMessageBoxes::MessageDlg(const AnsiString& msg, const AnsiString& caption, TMsgDlgType type,
                                      TMsgDlgButtons buttons) {
  TCall call;
  call.IsDialog = true;
  call.Text = msg;
  call.Caption = caption;
  call.Type = type;
  call.Buttons = buttons;
  return NextAnswer(call, DefaultMsgDlgAnswer(buttons));
}

bool TScriptedMessageBoxes::InputQuery(const AnsiString& caption, const AnsiString& prompt,
                                       AnsiString& value) {
  TCall call;
  call.IsInput = true;
  call.Text = prompt;
  call.Caption = caption;
  call.Value = value;
  FCalls.push_back(call);
  // The return of OnShow does not count here; the answer comes only from FInputs, and with none
  // queued the default text is accepted.
  if (OnShow) OnShow(call);
  if (FInputs.empty()) return true;
  auto [accepted, text] = FInputs.front();
  FInputs.pop_front();
  // A queued cancel leaves value as it was.
  if (accepted) value = text;
  return accepted;
}

// ---- Beep -----------------------------------------------------------------------------------------------

TBeepService SetBeepService(TBeepService service) {
  // The old service is moved out and returned so a double can restore it later.
  TBeepService old = std::move(State().Beep);
  State().Beep = std::move(service);
  return old;
}

// With neither a replacement nor a platform beep, nothing happens.
void BeepOfKind(unsigned type) {
  TServiceState& s = State();
  if (s.Beep)
    s.Beep(type);
  else if (s.Platform.Beep)
    s.Platform.Beep(type);
}

void Beep() { BeepOfKind(MB_BEEP_DEFAULT); }

TScriptedBeep::TScriptedBeep() {
  // The lambda holds this, so the object must not be moved while installed; its destructor
  // restores FPrevious.
  FPrevious = SetBeepService([this](unsigned type) { FTypes.push_back(type); });
}

TScriptedBeep::~TScriptedBeep() { SetBeepService(std::move(FPrevious)); }

// ---- Tick count -----------------------------------------------------------------------------------------

DWORD GetTickCount() {
  // Milliseconds are cut to 32 bits, so the count wraps after about 49.7 days.
  if (State().Ticks) return State().Ticks();
  auto elapsed = std::chrono::steady_clock::now() - StartTime();
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

TTickSource SetTickSource(TTickSource source) {
  TTickSource old = std::move(State().Ticks);
  State().Ticks = std::move(source);
  return old;
}

// ---- Waiting key presses ------------------------------------------------------------------------------

namespace {
struct TKeyProbes {
  TKeyPressProbe Scripted;
  TKeyPressProbe Platform;
};
TKeyProbes& KeyProbes() {
  static TKeyProbes probes;
  return probes;
}
}  // namespace

// A scripted probe wins; without one the platform's answers, and without that the answer is false.
bool KeyPressWaiting() {
  TKeyProbes& p = KeyProbes();
  if (p.Scripted) return p.Scripted();
  return p.Platform ? p.Platform() : false;
}

TKeyPressProbe SetKeyPressProbe(TKeyPressProbe probe) {
  TKeyPressProbe old = std::move(KeyProbes().Scripted);
  KeyProbes().Scripted = std::move(probe);
  return old;
}

void SetPlatformKeyPressProbe(TKeyPressProbe probe) { KeyProbes().Platform = std::move(probe); }

// ---- Halt -----------------------------------------------------------------------------------------------

void Halt(int exitCode) {
  // The exception keeps Halt from returning when the replacement does, so no code after the call
  // runs.
  if (State().Halt) {
    State().Halt(exitCode);
    throw EHalt(exitCode);
  }
  std::exit(exitCode);
}

THaltService SetHaltService(THaltService service) {
  THaltService old = std::move(State().Halt);
  State().Halt = std::move(service);
  return old;
}

TScriptedHalt::TScriptedHalt() {
  // The lambda holds this, so the object must stay in place while installed; its destructor
  // restores FPrevious.
  FPrevious = SetHaltService([this](int code) {
    FCalled = true;
    FExitCode = code;
  });
}

TScriptedHalt::~TScriptedHalt() { SetHaltService(std::move(FPrevious)); }
