#include "framework/ui/Shell.h"


#include <QDesktopServices>
#include <QUrl>

#include "framework/base/FileSystem.h"
#include "framework/ui/QtBackend.h"
#include "framework/base/Text.h"

namespace {

QString Utf8(const AnsiString& ansi) { return QString::fromStdString(AnsiToUtf8(ansi)); }

// Asks the desktop to open url.
bool DesktopOpen(const QUrl& url) {
  if (!url.isValid()) return false;
  qtui::EnsureApplication();
  return QDesktopServices::openUrl(url);
}

class TDesktopShell : public TShellService {
 public:
  bool OpenDocument(const AnsiString& fileName) override {
    if (!FileExists(fileName)) return false;
    return DesktopOpen(QUrl::fromLocalFile(Utf8(ExpandFileName(fileName))));
  }
  bool OpenUrl(const AnsiString& url) override { return DesktopOpen(QUrl(Utf8(url), QUrl::TolerantMode)); }
  // The desktop's handler of a text file is its text editor.
  bool OpenInEditor(const AnsiString& fileName) override { return OpenDocument(fileName); }
};

TDesktopShell gDesktopShell;
TShellService* gShell = nullptr;

}  // namespace

// ---- Documents ---------------------------------------------------------------------------------------

TShellService* GetShellService() { return gShell ? gShell : &gDesktopShell; }

TShellService* SetShellService(TShellService* service) {
  TShellService* previous = gShell;
  gShell = service;
  return previous;
}

bool ShellOpenDocument(const AnsiString& fileName) { return GetShellService()->OpenDocument(fileName); }
bool ShellOpenUrl(const AnsiString& url) { return GetShellService()->OpenUrl(url); }
bool ShellOpenInEditor(const AnsiString& fileName) { return GetShellService()->OpenInEditor(fileName); }

TRecordingShell::TRecordingShell() : FPrevious(SetShellService(this)) {}
TRecordingShell::~TRecordingShell() { SetShellService(FPrevious); }
