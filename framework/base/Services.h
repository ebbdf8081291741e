// Services that code without windows calls and the user-interface layer provides: message boxes,
// the beep and the tick count (the clock is DateTime.h's SetClock, the exception hook System.h's
// HandleException). Each is replaceable and has a scripted double for tests.
//
// Until the user-interface layer installs its platform implementations (it does when the
// application object starts), a box is written to the standard error stream and answered with its
// default button, the beep does nothing and the tick count is a monotonic clock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "framework/base/Set.h"
#include "framework/base/System.h"
#include "framework/base/Types.h"

using DWORD = std::uint32_t;

// ---- Message-box flags and answers ---------------------------------------------------------------------
enum : unsigned {
  MB_OK = 0x00000000,
  MB_OKCANCEL = 0x00000001,
  MB_ABORTRETRYIGNORE = 0x00000002,
  MB_YESNOCANCEL = 0x00000003,
  MB_YESNO = 0x00000004,
  MB_RETRYCANCEL = 0x00000005,
  MB_TYPEMASK = 0x0000000F,
  MB_ICONHAND = 0x00000010,
  MB_ICONERROR = 0x00000010,
  MB_ICONSTOP = 0x00000010,
  MB_ICONQUESTION = 0x00000020,
  MB_ICONEXCLAMATION = 0x00000030,
  MB_ICONWARNING = 0x00000030,
  MB_ICONASTERISK = 0x00000040,
  MB_ICONINFORMATION = 0x00000040,
  MB_ICONMASK = 0x000000F0,
  MB_DEFBUTTON1 = 0x00000000,
  MB_DEFBUTTON2 = 0x00000100,
  MB_DEFBUTTON3 = 0x00000200,
  MB_DEFMASK = 0x00000F00,
  MB_APPLMODAL = 0x00000000,
  MB_SYSTEMMODAL = 0x00001000,
  MB_TASKMODAL = 0x00002000,
  MB_SETFOREGROUND = 0x00010000,
  MB_TOPMOST = 0x00040000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };
// MessageBeep kinds (besides the MB_ICON values).
enum : unsigned { MB_BEEP_DEFAULT = 0xFFFFFFFF };

// Modal results of forms and dialog boxes.
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = IDOK;
constexpr TModalResult mrCancel = IDCANCEL;
constexpr TModalResult mrAbort = IDABORT;
constexpr TModalResult mrRetry = IDRETRY;
constexpr TModalResult mrIgnore = IDIGNORE;
constexpr TModalResult mrYes = IDYES;
constexpr TModalResult mrNo = IDNO;
constexpr TModalResult mrAll = mrNo + 1;
constexpr TModalResult mrNoToAll = mrAll + 1;
constexpr TModalResult mrYesToAll = mrNoToAll + 1;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp
};
using TMsgDlgButtons = Set<TMsgDlgBtn>;
inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// The order in which a dialog shows its buttons, and the modal result of each.
extern const TMsgDlgBtn kMsgDlgButtonOrder[11];
int MsgDlgButtonResult(TMsgDlgBtn b);
// The answer a box gets when the user just presses Enter: the MB_DEFBUTTONn one of a message box;
// for a dialog OK or Yes when present, else the first button.
int DefaultMessageBoxAnswer(unsigned flags);
int DefaultMsgDlgAnswer(TMsgDlgButtons buttons);

// Shows a message with buttons and returns the result of the button chosen (mrYes, mrOk, ...;
// mrCancel when the box is closed otherwise). The caption is the kind's ("Warning", "Error",
// "Information", "Confirmation") or, for mtCustom, the application's title.
int MessageDlg(const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
// The message with an OK button under the application's title.
void ShowMessage(const AnsiString& msg);
// A message box (flags MB_...) with the caption given ("Error" when empty); returns an ID value.
// This is what Application->MessageBox shows, for code that has no application object.
int ShowMessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags);
// The application's title, the caption of the program's own message boxes: what the
// user-interface layer reports (Application->Title()), empty before it starts.
AnsiString ApplicationTitle();

// How the boxes are shown. MessageBox returns an ID value (IDOK, IDYES, ...), MessageDlg an mr
// value; caption is never empty here.
class TMessageBoxService {
 public:
  virtual ~TMessageBoxService() = default;
  virtual int MessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) = 0;
  virtual int MessageDlg(const AnsiString& msg, const AnsiString& caption, TMsgDlgType type,
                         TMsgDlgButtons buttons) = 0;
  // A box asking for one line of text: value holds the default and gets the text typed; false
  // (value unchanged) when the user cancels. The default answers as Enter would: OK, unchanged.
  virtual bool InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value);
};
// The service in use (the platform's boxes unless replaced); Set returns the previous one.
// The caller keeps ownership of what it sets; nullptr restores the platform's boxes.
TMessageBoxService* GetMessageBoxService();
TMessageBoxService* SetMessageBoxService(TMessageBoxService* service);

// Asks for a line of text (through the message-box service): value holds the default and gets
// what was typed; false, value unchanged, when cancelled.
bool InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value);
// The text typed, or defaultValue when cancelled.
AnsiString InputBox(const AnsiString& caption, const AnsiString& prompt, const AnsiString& defaultValue);

// What the user-interface layer installs when it starts: its boxes, the application's title for
// mtCustom captions and a call made before every box (hiding a hint window, say).
struct TPlatformServices {
  TMessageBoxService* MessageBoxes = nullptr;
  std::function<AnsiString()> ApplicationTitle;
  std::function<void()> BeforeMessageBox;
  std::function<void(unsigned type)> Beep;
};
void InstallPlatformServices(const TPlatformServices& services);

// A message-box double: records every box and answers from a script. Installs itself while it
// lives. Without a scripted answer a box gets its default button (the MB_DEFBUTTONn one for
// MessageBox; for MessageDlg the first of OK, Yes, ... present), as a user pressing Enter.
class TScriptedMessageBoxes : public TMessageBoxService {
 public:
  struct TCall {
    bool IsDialog = false;  // MessageDlg/ShowMessage rather than MessageBox
    bool IsInput = false;   // InputQuery/InputBox: Text is the prompt, Value the default
    AnsiString Text;
    AnsiString Caption;
    AnsiString Value;
    unsigned Flags = 0;  // MessageBox
    TMsgDlgType Type = mtCustom;
    TMsgDlgButtons Buttons;
  };
  TScriptedMessageBoxes();
  ~TScriptedMessageBoxes() override;
  // Queues the answer for the next box (an ID value for MessageBox, an mr value for MessageDlg).
  void Answer(int result) { FAnswers.push_back(result); }
  // Queues what the next input box gets: text typed and OK, or Cancel. Without one queued an
  // input box is answered with OK and its default text.
  void AnswerInput(const AnsiString& text) { FInputs.push_back({true, text}); }
  void CancelInput() { FInputs.push_back({false, AnsiString()}); }
  // Runs while a box is "shown" (for checking what the program does meanwhile); may return an
  // answer (> 0) that takes precedence over the script.
  std::function<int(const TCall& call)> OnShow;
  const std::vector<TCall>& Calls() const { return FCalls; }
  void Clear() {
    FCalls.clear();
    FAnswers.clear();
  }

  int MessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) override;
  int MessageDlg(const AnsiString& msg, const AnsiString& caption, TMsgDlgType type,
                 TMsgDlgButtons buttons) override;
  bool InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value) override;

 private:
  int NextAnswer(const TCall& call, int defaultAnswer);
  std::vector<TCall> FCalls;
  std::deque<int> FAnswers;
  std::deque<std::pair<bool, AnsiString>> FInputs;
  TMessageBoxService* FPrevious;
};

// ---- Beep -----------------------------------------------------------------------------------------------
using TBeepService = std::function<void(unsigned type)>;
// An empty service restores the platform's beep. Returns the previous one.
TBeepService SetBeepService(TBeepService service);
void Beep();
// The beep of the kind given (MB_ICON... or MB_BEEP_DEFAULT).
void BeepOfKind(unsigned type);

// Counts beeps while it lives.
class TScriptedBeep {
 public:
  TScriptedBeep();
  ~TScriptedBeep();
  int Count() const { return static_cast<int>(FTypes.size()); }
  const std::vector<unsigned>& Types() const { return FTypes; }

 private:
  std::vector<unsigned> FTypes;
  TBeepService FPrevious;
};

// ---- Tick count ----------------------------------------------------------------------------------------
// Milliseconds since the program started, from a monotonic clock unless replaced.
DWORD GetTickCount();
using TTickSource = std::function<DWORD()>;
// An empty source restores the monotonic clock. Returns the previous one.
TTickSource SetTickSource(TTickSource source);

// ---- Waiting key presses ----------------------------------------------------------------------------
// Whether a key press waits to be handled, for long loops that the user's typing should cut
// short. The user-interface layer answers from the messages posted to its windows (a WM_KEYDOWN
// in the queue); without it, or where the platform cannot tell, the answer is false. A probe set
// here (tests script it) takes precedence.
bool KeyPressWaiting();
using TKeyPressProbe = std::function<bool()>;
// An empty probe restores the platform's answer. Returns the previous one.
TKeyPressProbe SetKeyPressProbe(TKeyPressProbe probe);
// What the user-interface layer installs.
void SetPlatformKeyPressProbe(TKeyPressProbe probe);

// ---- Ending the program ------------------------------------------------------------------------------
// Ends the program at once with exitCode (std::exit: what is registered to run at exit runs, the
// windows are not closed first). Replaceable for tests: when the replacement returns, Halt throws
// EHalt, so that nothing after the call runs.
[[noreturn]] void Halt(int exitCode = 0);
// Also what code throws to end the program with an exit code from deep inside (the start-up
// refusal): the program's main returns ExitCode. Silent, as an abort is.
class EHalt : public EAbort {
 public:
  explicit EHalt(int exitCode) : EAbort("Program ended with exit code " + std::to_string(exitCode)), ExitCode(exitCode) {}
  int ExitCode;
};
using THaltService = std::function<void(int exitCode)>;
// An empty service restores the process exit. Returns the previous one.
THaltService SetHaltService(THaltService service);

// Records the exit code of Halt instead of ending the process, while it lives.
class TScriptedHalt {
 public:
  TScriptedHalt();
  ~TScriptedHalt();
  bool Called() const { return FCalled; }
  int ExitCode() const { return FExitCode; }

 private:
  bool FCalled = false;
  int FExitCode = -1;
  THaltService FPrevious;
};
