// Context help: the application's help file and the service that answers a request for the
// help topic of a control.
//
// The program ships no help files. The platform's service shows what the control says about
// itself: the long part of its hint (GetLongHint), in a hint window at the point the user asked
// about; a control without a hint shows nothing. Tests replace the service with TScriptedHelp.
#pragma once

#include <vector>

#include "framework/base/System.h"
#include "framework/base/Types.h"

class TControl;

// The application's help file (empty at start). A window that brings its own help sets it while
// it is active and gives the previous one back when it is deactivated.
const AnsiString& GetHelpFile();
void SetHelpFile(const AnsiString& fileName);

struct THelpRequest {
  AnsiString HelpFile;      // the application's help file when the request was made
  int Context = 0;          // the topic number (the control's help tag)
  TControl* Control = nullptr;
  TPoint ScreenPos;         // where the user asked
};

class THelpService {
 public:
  virtual ~THelpService() = default;
  // Shows the topic as a small popup; true when something was shown.
  virtual bool ContextPopup(const THelpRequest& request) = 0;
};
// The caller keeps what it sets; nullptr restores the platform's service. Returns the previous
// one.
THelpService* SetHelpService(THelpService* service);
// Asks the service in use for the popup of a topic about a control.
bool ShowHelpPopup(int context, TControl* control, TPoint screenPos);

// Records every request and shows nothing; installs itself while it lives.
class TScriptedHelp : public THelpService {
 public:
  TScriptedHelp();
  ~TScriptedHelp() override;
  bool ContextPopup(const THelpRequest& request) override;
  const std::vector<THelpRequest>& Requests() const { return FRequests; }

 private:
  std::vector<THelpRequest> FRequests;
  THelpService* FPrevious;
};
