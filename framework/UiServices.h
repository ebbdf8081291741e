// Replaceable services of the user interface, each with a scripted double for tests: message
// boxes (Application->MessageBox, MessageDlg, ShowMessage), the beep and the tick count. The
// clock is DateTime.h's SetClock.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "framework/Controls.h"
#include "framework/Set.h"
#include "framework/System.h"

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

// Shows a message with buttons and returns the result of the button chosen (mrYes, mrOk, ...;
// mrCancel when the box is closed otherwise). The caption is the kind's ("Warning", "Error",
// "Information", "Confirmation") or, for mtCustom, the application's title.
int MessageDlg(const AnsiString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
// The message with an OK button under the application's title.
void ShowMessage(const AnsiString& msg);

// How the boxes are shown. MessageBox returns an ID value (IDOK, IDYES, ...), MessageDlg an mr
// value; caption is never empty here.
class TMessageBoxService {
 public:
  virtual ~TMessageBoxService() = default;
  virtual int MessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) = 0;
  virtual int MessageDlg(const AnsiString& msg, const AnsiString& caption, TMsgDlgType type,
                         TMsgDlgButtons buttons) = 0;
};
// The service in use (the platform's boxes unless replaced); Set returns the previous one.
// The caller keeps ownership of what it sets; nullptr restores the platform's boxes.
TMessageBoxService* GetMessageBoxService();
TMessageBoxService* SetMessageBoxService(TMessageBoxService* service);

// A message-box double: records every box and answers from a script. Installs itself while it
// lives. Without a scripted answer a box gets its default button (the MB_DEFBUTTONn one for
// MessageBox; for MessageDlg the first of OK, Yes, ... present), as a user pressing Enter.
class TScriptedMessageBoxes : public TMessageBoxService {
 public:
  struct TCall {
    bool IsDialog = false;  // MessageDlg/ShowMessage rather than MessageBox
    AnsiString Text;
    AnsiString Caption;
    unsigned Flags = 0;  // MessageBox
    TMsgDlgType Type = mtCustom;
    TMsgDlgButtons Buttons;
  };
  TScriptedMessageBoxes();
  ~TScriptedMessageBoxes() override;
  // Queues the answer for the next box (an ID value for MessageBox, an mr value for MessageDlg).
  void Answer(int result) { FAnswers.push_back(result); }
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

 private:
  int NextAnswer(const TCall& call, int defaultAnswer);
  std::vector<TCall> FCalls;
  std::deque<int> FAnswers;
  TMessageBoxService* FPrevious;
};

// ---- Beep -----------------------------------------------------------------------------------------------
using TBeepService = std::function<void(unsigned type)>;
// An empty service restores the platform's beep. Returns the previous one.
TBeepService SetBeepService(TBeepService service);
void Beep();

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
using TTickSource = std::function<DWORD()>;
// An empty source restores the monotonic clock. Returns the previous one.
TTickSource SetTickSource(TTickSource source);
