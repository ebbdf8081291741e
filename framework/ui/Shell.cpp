#include "framework/ui/Shell.h"


#include <QApplication>
#include <QDesktopServices>
#include <QProcess>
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

// Opens a local file with the desktop's opener (xdg-open, found on the PATH), which hands it to
// the program the user's desktop associates with its kind. True when the opener started and did
// not report a failure within a few seconds (an opener that is still running then has started
// the viewer in its place, and is left to finish on its own).
bool XdgOpen(const QString& path) {
  qtui::EnsureApplication();
  auto* opener = new QProcess(qApp);
  QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
  QObject::connect(opener, &QProcess::errorOccurred, opener, [p = opener](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) p->deleteLater();
  });
  opener->setProcessChannelMode(QProcess::ForwardedChannels);
  opener->start(QStringLiteral("xdg-open"), {path});
  if (!opener->waitForStarted(5000)) return false;
  if (!opener->waitForFinished(3000)) return opener->state() == QProcess::Running;
  return opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
}

class TDesktopShell : public TShellService {
 public:
  bool OpenDocument(const AnsiString& fileName) override {
    if (!FileExists(fileName)) return false;
    return XdgOpen(Utf8(ExpandFileName(fileName)));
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
