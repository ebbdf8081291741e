// Services of the desktop that the program asks for: opening a document or a web address with the
// desktop's program for it, and opening a text file in an editor. Running programs and the
// executable's version need no desktop: framework/base/Processes.h, included here.
//
// Each is a replaceable service with a test double, so that tests see what would be opened or
// run without a desktop.
#pragma once

#include <functional>
#include <vector>

#include "framework/base/Processes.h"
#include "framework/base/System.h"

// ---- Documents -----------------------------------------------------------------------------------
// Paths and addresses are 1251. Each call answers whether the desktop accepted the request; what
// the opened program does afterwards is not followed.
class TShellService {
 public:
  virtual ~TShellService() = default;
  // A local file with the program the desktop associates with its kind.
  virtual bool OpenDocument(const AnsiString& fileName) = 0;
  // A web address ("http://...") in the desktop's browser.
  virtual bool OpenUrl(const AnsiString& url) = 0;
  // A text file in the desktop's text editor.
  virtual bool OpenInEditor(const AnsiString& fileName) = 0;
};

// The service in use (the desktop's unless replaced); the caller keeps what it sets, nullptr
// restores the desktop's. Returns the previous one.
TShellService* GetShellService();
TShellService* SetShellService(TShellService* service);

bool ShellOpenDocument(const AnsiString& fileName);
bool ShellOpenUrl(const AnsiString& url);
bool ShellOpenInEditor(const AnsiString& fileName);

// Records every request and answers `Result`; installs itself while it lives.
class TRecordingShell : public TShellService {
 public:
  enum TKind { skDocument, skUrl, skEditor };
  struct TCall {
    TKind Kind;
    AnsiString Target;
  };
  TRecordingShell();
  ~TRecordingShell() override;
  bool OpenDocument(const AnsiString& fileName) override { return Note(skDocument, fileName); }
  bool OpenUrl(const AnsiString& url) override { return Note(skUrl, url); }
  bool OpenInEditor(const AnsiString& fileName) override { return Note(skEditor, fileName); }
  const std::vector<TCall>& Calls() const { return FCalls; }
  bool Result = true;

 private:
  bool Note(TKind kind, const AnsiString& target) {
    FCalls.push_back({kind, target});
    return Result;
  }
  std::vector<TCall> FCalls;
  TShellService* FPrevious;
};
