// The platform's file dialog as an operator works it by keys: a file's name typed into its name
// box, key by key, and Enter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <memory>

#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/ui/Dialogs.h"
#include "framework/ui/Forms.h"

namespace {

// Types text into the name box of the file dialog showing, one key at a time, then Enter; the
// dialog is cancelled if Enter left it open, so that the test goes on.
void TypeIntoTheNameBoxAndEnter(const QString& text) {
  QTimer::singleShot(0, [text] {
    QFileDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
    auto* edit = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!edit) return;
    edit->setFocus();
    edit->selectAll();
    for (QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
      QApplication::sendEvent(edit, &press);
      QKeyEvent release(QEvent::KeyRelease, c.toUpper().unicode(), Qt::NoModifier, QString(c));
      QApplication::sendEvent(edit, &release);
      QCoreApplication::processEvents();
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(edit, &enter);
    QTimer::singleShot(0, dialog, [dialog] {
      if (dialog->isVisible()) dialog->reject();
    });
  });
}

// The whole path of a new file in another folder, typed as a person types it: the dialog takes
// the file, not the folder its path passes through on the way.
TEST(FileDialogKeys, AWholePathTypedKeyByKeyIsTheFileChosen) {
  Application->Initialize();
  TTempDirectory start("filedlg-start"), other("filedlg-other");
  for (const bool save : {true, false}) {
    std::unique_ptr<TOpenDialog> dialog(save ? new TSaveDialog(nullptr) : new TOpenDialog(nullptr));
    dialog->SetInitialDir(start.Path());
    dialog->SetFilter("PDF|*.pdf");
    dialog->SetFileName("proposed.pdf");
    const AnsiString wanted = other.File(save ? "new.pdf" : "there.pdf");
    if (!save) {
      const THandle h = FileCreate(wanted);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      FileClose(h);
    }
    TypeIntoTheNameBoxAndEnter(QString::fromStdString(AnsiToUtf8(wanted)));
    EXPECT_TRUE(dialog->Execute()) << (save ? "save" : "open") << ": Enter did not take the typed file";
    EXPECT_EQ(dialog->FileName(), wanted) << (save ? "save" : "open");
  }
}

}  // namespace
