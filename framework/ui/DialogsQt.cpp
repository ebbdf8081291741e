// The file dialogs on Qt's own (not the desktop's native) dialog, so that the filter rules are
// the same everywhere.
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QFileSystemModel>
#include <QSettings>
#include <QSortFilterProxyModel>

#include "framework/ui/Dialogs.h"
#include "framework/ui/Printers.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Leftovers.h"
#include "framework/ui/PrinterImpl.h"
#include "framework/ui/Forms.h"
#include "framework/ui/QtBackend.h"
#include "framework/base/Text.h"

namespace {

QString Q(const AnsiString& ansi) { return QString::fromStdString(AnsiToUtf8(ansi)); }
AnsiString A(const QString& text) { return Utf8ToAnsi(text.toStdString()); }

// A mask as a wildcard pattern that matches without regard to case whatever the dialog's own
// case rule is: every letter becomes a class of its two cases.
QString CaseFreePattern(const AnsiString& mask) {
  QString out;
  for (char c : mask) {
    char up = AnsiUpperChar(c), low = AnsiLowerChar(c);
    if (up != low) {
      out += '[' + Q(AnsiString(1, up)) + Q(AnsiString(1, low)) + ']';
    } else if (c == '[' || c == ']') {
      out += '[' + Q(AnsiString(1, c)) + ']';
    } else {
      out += Q(AnsiString(1, c));
    }
  }
  return out;
}

// The window a dialog belongs to: the active form's, else the main form's.
QWidget* DialogParent() {
  TCustomForm* form = Screen->ActiveForm();
  if (!form) form = Application->MainForm();
  if (form && form->HandleAllocated()) return form->WindowHandle()->Widget->window();
  return nullptr;
}

// The dialog's lists without the program's own working files and coordination folders
// (IsProgramsOwnName): the operator never sees, opens or overwrites them.
class THideProgramsOwnNames : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files) return true;
    return !IsProgramsOwnName(A(files->fileName(files->index(row, 0, parent))));
  }
};

// A file dialog that keeps the open dialog's ofCreatePrompt rule before it closes.
class TFileDialog : public QFileDialog {
 public:
  // The dialog starts in directory: given at construction, the folder that any Qt program
  // visited last (kept in the user's settings, possibly a slow or dead network folder) is never
  // listed.
  TFileDialog(QWidget* parent, const QString& caption, const QString& directory, const TOpenDialog& dialog)
      : QFileDialog(parent, caption, directory), FDialog(dialog) {
    setOption(QFileDialog::DontUseNativeDialog);
    setProxyModel(new THideProgramsOwnNames(this));
    // The name typed into the name box is the choice. The dialog marks in its lists, as the
    // name is typed, whatever the text so far names (a folder on the way to the file, a file
    // that begins the same), and would then take that mark over the typed name: a whole path
    // typed key by key chose its folder or another file. That marking is the dialog's own
    // completion: where this Qt has it under the name below it is cut off at its source; on a
    // Qt that has it under another name, a change of the box's text while it has the keyboard
    // unmarks the lists again, and so does Enter in the box.
    FNameEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!FNameEdit) return;
    QObject::disconnect(FNameEdit, SIGNAL(textChanged(QString)), this, SLOT(_q_autoCompleteFileName(QString)));
    QObject::connect(FNameEdit, &QLineEdit::textChanged, this, [this] {
      if (FNameEdit->hasFocus()) UnmarkLists();
    });
  }
  void accept() override {
    // Enter in the name box takes the name typed there, whatever was marked since its last edit.
    if (FNameEdit && FNameEdit->hasFocus() && !FNameEdit->text().isEmpty()) UnmarkLists();
    QStringList files = selectedFiles();
    if (!files.isEmpty() && !ConfirmCreatePrompt(FDialog, A(QDir::toNativeSeparators(files.first())))) return;
    QFileDialog::accept();
  }

 private:
  // Clears the marks of the dialog's lists (the folder's list and details views).
  void UnmarkLists() {
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
      if (view->window() == this && view->selectionModel()) view->selectionModel()->clearSelection();
  }

  const TOpenDialog& FDialog;
  QLineEdit* FNameEdit = nullptr;
};

class TQtFileDialogs : public TFileDialogService {
 public:
  TFileDialogAnswer Execute(const TOpenDialog& d) override {
    TFileDialogAnswer answer;
    qtui::EnsureApplication();
    AnsiString dir = d.InitialDir();
    AnsiString file = d.FileName();
    if (!ExtractFilePath(file).empty()) {
      dir = ExtractFilePath(file);
      file = ExtractFileName(file);
    }
    if (dir.empty() || !DirectoryExists(dir)) dir = GetCurrentDir();
    // The dialog starts where the program says, never in the folder visited last.
    QSettings(QSettings::UserScope, QStringLiteral("QtProject")).remove(QStringLiteral("FileDialog/lastVisited"));
    TFileDialog dlg(DialogParent(), Q(d.Title()), Q(dir), d);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    dlg.setAcceptMode(d.IsSave() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    TOpenOptions o = d.Options();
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
      int index = d.FilterIndex() >= 1 && d.FilterIndex() <= names.size() ? d.FilterIndex() : 1;
      dlg.selectNameFilter(names[index - 1]);
    }
    if (!file.empty()) dlg.selectFile(Q(file));

    if (dlg.exec() != QDialog::Accepted) return answer;
    for (const QString& f : dlg.selectedFiles()) answer.Files.push_back(A(QDir::toNativeSeparators(f)));
    answer.Accepted = !answer.Files.empty();
    answer.FilterIndex = names.isEmpty() ? d.FilterIndex() : names.indexOf(dlg.selectedNameFilter()) + 1;
    return answer;
  }
};

class TQtPrintDialogs : public TPrintDialogService {
 public:
  bool ExecutePrint(TPrintDialog& d) override {
    qtui::EnsureApplication();
    TPrinter* printer = Printer();
    printer->PrinterIndex();
    QPrinter* dev = printer->Impl()->Device.get();
    dev->setCopyCount(d.Copies());
    dev->setCollateCopies(d.Collate());
    if (d.PrintRange() == prPageNums) {
      dev->setPrintRange(QPrinter::PageRange);
      dev->setFromTo(d.FromPage(), d.ToPage());
    } else {
      dev->setPrintRange(d.PrintRange() == prSelection ? QPrinter::Selection : QPrinter::AllPages);
    }
    QPrintDialog dlg(dev, DialogParent());
    QAbstractPrintDialog::PrintDialogOptions opts = QAbstractPrintDialog::PrintShowPageSize;
    if (d.Options().Contains(poPageNums)) opts |= QAbstractPrintDialog::PrintPageRange;
    if (d.Options().Contains(poSelection)) opts |= QAbstractPrintDialog::PrintSelection;
    if (!d.Options().Contains(poDisablePrintToFile)) opts |= QAbstractPrintDialog::PrintToFile;
    opts |= QAbstractPrintDialog::PrintCollateCopies;
    dlg.setOptions(opts);
    if (d.MaxPage() > 0) dlg.setMinMax(d.MinPage(), d.MaxPage());
    if (dlg.exec() != QDialog::Accepted) return false;
    d.SetCopies(dev->copyCount());
    d.SetCollate(dev->collateCopies());
    switch (dev->printRange()) {
      case QPrinter::PageRange:
        d.SetPrintRange(prPageNums);
        d.SetFromPage(dev->fromPage());
        d.SetToPage(dev->toPage());
        break;
      case QPrinter::Selection:
        d.SetPrintRange(prSelection);
        break;
      default:
        d.SetPrintRange(prAllPages);
        break;
    }
    d.SetPrintToFile(dev->outputFormat() == QPrinter::PdfFormat);
    printer->DeviceChosen();
    return true;
  }

  bool ExecutePrinterSetup(TPrinterSetupDialog&) override {
    qtui::EnsureApplication();
    TPrinter* printer = Printer();
    printer->PrinterIndex();
    QPrintDialog dlg(printer->Impl()->Device.get(), DialogParent());
    dlg.setOptions(QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintToFile);
    if (dlg.exec() != QDialog::Accepted) return false;
    printer->DeviceChosen();
    return true;
  }

  bool ExecutePageSetup(TPageSetupDialog& d) override {
    qtui::EnsureApplication();
    TPrinter* printer = Printer();
    printer->PrinterIndex();
    QPrinter* dev = printer->Impl()->Device.get();
    // The dialog edits the report's margins on the device's layout; the device keeps its own.
    QPageLayout kept = dev->pageLayout();
    TRect m = d.Margins();
    QPageLayout edit = kept;
    edit.setUnits(QPageLayout::Millimeter);
    edit.setMinimumMargins(QMarginsF());
    edit.setMargins(QMarginsF(m.Left / 100.0, m.Top / 100.0, m.Right / 100.0, m.Bottom / 100.0));
    dev->setPageLayout(edit);
    QPageSetupDialog dlg(dev, DialogParent());
    bool ok = dlg.exec() == QDialog::Accepted;
    QPageLayout chosen = dev->pageLayout();
    if (ok) {
      QMarginsF mm = chosen.margins(QPageLayout::Millimeter);
      d.SetMargins(Rect(static_cast<int>(mm.left() * 100 + 0.5), static_cast<int>(mm.top() * 100 + 0.5),
                        static_cast<int>(mm.right() * 100 + 0.5), static_cast<int>(mm.bottom() * 100 + 0.5)));
      QSizeF size = chosen.fullRect(QPageLayout::Millimeter).size();
      d.SetPageSize(static_cast<int>(size.width() * 100 + 0.5), static_cast<int>(size.height() * 100 + 0.5));
      kept.setPageSize(chosen.pageSize());
      kept.setOrientation(chosen.orientation());
    }
    dev->setPageLayout(kept);
    if (ok) printer->DeviceChosen();
    return ok;
  }
};

}  // namespace

TPrintDialogService* QtPrintDialogService() {
  static TQtPrintDialogs service;
  return &service;
}

TFileDialogService* QtFileDialogService() {
  static TQtFileDialogs service;
  return &service;
}
