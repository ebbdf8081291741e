// The file dialogs on Qt's own (not the desktop's native) dialog, so that the filter rules are
// the same everywhere.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "framework/Dialogs.h"
#include "framework/FileSystem.h"
#include "framework/Text.h"

namespace {

// Every text crossing into Qt goes through these two converters, because the program's strings are
// ANSI and Qt expects UTF-8.
QString Q(const AnsiString& ansi) { return QString::fromStdString(AnsiToUtf8(ansi)); }
AnsiString A(const QString& text) { return Utf8ToAnsi(text.toStdString()); }

// A mask as a wildcard pattern that matches without regard to case whatever the dialog's own
// case rule is: every letter becomes a class of its two cases.
QString CaseFreePattern(const AnsiString& mask) {
  // A letter is any character whose upper and lower forms differ, so "*.TXT" becomes
  // "*.[Tt][Xx][Tt]" and also matches "a.txt".
  QString out;
  for (char c : mask) {
    char up = AnsiUpperChar(c), low = AnsiLowerChar(c);
    if (up != low) {
      out += '[' + Q(AnsiString(1, up)) + Q(AnsiString(1, low)) + ']';
    } else if (c == '[' || c == ']') {
      // A bracket in the mask is wrapped as "[[]" or "[]]" so that it matches itself and does not
      // open a class.
      out += '[' + Q(AnsiString(1, c)) + ']';
    } else {
      out += Q(AnsiString(1, c));
    }
  }
  return out;
}

class TQtFileDialogs : public TFileDialogService {
 public:
  TFileDialogAnswer Execute(const TOpenDialog& d) override {
    TFileDialogAnswer answer;
    // Without a QApplication, for example in a console run, no dialog can be shown, and the answer
    // goes back as default-constructed.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return answer;
    QFileDialog dlg(QApplication::activeWindow(), Q(d.Title()));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    dlg.setAcceptMode(d.IsSave() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    TOpenOptions o = d.Options();
    // Save dialogs take any name; open dialogs take only existing files when multiselect or
    // ofFileMustExist asks for it.
    if (d.IsSave())
      dlg.setFileMode(QFileDialog::AnyFile);
    else if (o.Contains(ofAllowMultiSelect))
      dlg.setFileMode(QFileDialog::ExistingFiles);
    else
      dlg.setFileMode(o.Contains(ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !o.Contains(ofOverwritePrompt));
    if (o.Contains(ofForceShowHidden)) dlg.setFilter(dlg.filter() | QDir::Hidden);
    if (!d.DefaultExt().empty()) dlg.setDefaultSuffix(Q(d.DefaultExt()));

    std::vector<TFileFilter> filters = ParseFileFilter(d.Filter());
    QStringList names;
    for (const TFileFilter& f : filters) {
      QStringList patterns;
      for (const AnsiString& m : f.Masks) patterns << CaseFreePattern(m);
      names << Q(f.Description) + QStringLiteral(" (") + patterns.join(' ') + ')';
    }
    if (!names.isEmpty()) {
      dlg.setNameFilters(names);
      // FilterIndex is one-based, and anything outside 1..count falls back to the first filter:
      // with 3 filters, 0 or 4 both select names[0].
      int index = d.FilterIndex() >= 1 && d.FilterIndex() <= names.size() ? d.FilterIndex() : 1;
      dlg.selectNameFilter(names[index - 1]);
    }
    AnsiString dir = d.InitialDir();
    AnsiString file = d.FileName();
    // A FileName that carries a directory overrides InitialDir, so "C:\data\a.txt" opens in its
    // directory with "a.txt" preselected.
    if (!ExtractFilePath(file).empty()) {
      dir = ExtractFilePath(file);
      file = ExtractFileName(file);
    }
    if (!dir.empty()) dlg.setDirectory(Q(dir));
    if (!file.empty()) dlg.selectFile(Q(file));

    if (dlg.exec() != QDialog::Accepted) return answer;
    for (const QString& f : dlg.selectedFiles()) answer.Files.push_back(A(QDir::toNativeSeparators(f)));
    answer.Accepted = !answer.Files.empty();
    // indexOf gives -1 when no filter matches, which comes back as FilterIndex 0.
    answer.FilterIndex = names.isEmpty() ? d.FilterIndex() : names.indexOf(dlg.selectedNameFilter()) + 1;
    return answer;
  }
};

}  // namespace

TFileDialogService* QtFileDialogService() {
  static TQtFileDialogs service;
  return &service;
}
