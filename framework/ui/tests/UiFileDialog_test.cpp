// The platform's file dialog as an operator works it by keys: a file's name typed into its name
// box, key by key, and Enter.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QListView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <memory>
#include <set>
#include <string>

#include "framework/base/FileSystem.h"
#include "framework/base/Leftovers.h"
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

// The names the file dialog showing lists in its folder once the folder has been read (waiting
// until `wanted` is among them, or a minute), then the dialog is cancelled.
void ListTheFolderAndCancel(std::set<std::string>& listed, const std::string& wanted) {
  QTimer::singleShot(0, [&listed, wanted] {
    QFileDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
    if (!dialog) return;
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    QElapsedTimer clock;
    clock.start();
    while (view && clock.elapsed() < 60000) {
      listed.clear();
      QAbstractItemModel* model = view->model();
      for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        listed.insert(model->index(row, 0, view->rootIndex()).data().toString().toStdString());
      if (listed.count(wanted)) break;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    dialog->reject();
  });
}

// A folder where registers are open on several computers, and where interrupted work left its
// files: the open and save dialogs list the registers and the operator's own files, never the
// program's working files nor the folders its copies coordinate through, whichever filter is
// chosen.
TEST(FileDialogLists, TheProgramsOwnFilesAndFoldersAreNeverListed) {
  Application->Initialize();
  TTempDirectory folder("filedlg-own");
  const std::vector<std::string> theirs = {"SOBES08030.dbf", "SOBES08031.rar", "index.dbf",
                                           "SOBES08030.~20080101.dbf", "SOBES08030.dbf.bak"};
  const std::vector<std::string> folders = {"SOBES08030.dbf.~open",
                                            "index.dbf.~open",
                                            "SOBES08030.dbf.~alone",
                                            "SOBES08030.dbf.~lock0-32",
                                            "index.dbf.~lock100-10.~gone4711-1",
                                            "SOBES08030.dbf.~lock0-32.~gone12-3"};
  const std::vector<std::string> files = {"SOBES08030.dbf.~4711-2@ws-b", "SOBES08030.dbf.add.~4711-3@ws-b",
                                          "SOBES26122.~7354-3@wsB-pc.zip", "SOBES08030.~4711-1@ws_b.dbf"};
  for (const std::string& name : theirs) {
    const THandle h = FileCreate(folder.File(Utf8ToAnsi(name)));
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
    FileClose(h);
  }
  for (const std::string& name : files) {
    EXPECT_TRUE(IsProgramsOwnName(Utf8ToAnsi(name))) << name;
    const THandle h = FileCreate(folder.File(Utf8ToAnsi(name)));
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
    FileClose(h);
  }
  for (const std::string& name : folders) {
    EXPECT_TRUE(IsProgramsOwnName(Utf8ToAnsi(name))) << name;
    ASSERT_TRUE(ForceDirectories(folder.File(Utf8ToAnsi(name)))) << name;
  }
  for (const std::string& name : theirs) EXPECT_FALSE(IsProgramsOwnName(Utf8ToAnsi(name))) << name;
  for (const char* filter : {"Реестры (*.dbf)|*.dbf", "Все файлы (*.*)|*.*"}) {
    for (const bool save : {false, true}) {
      SCOPED_TRACE(std::string(filter) + (save ? ", save" : ", open"));
      std::unique_ptr<TOpenDialog> dialog(save ? new TSaveDialog(nullptr) : new TOpenDialog(nullptr));
      dialog->SetInitialDir(folder.Path());
      dialog->SetFilter(Utf8ToAnsi(filter));
      std::set<std::string> listed;
      ListTheFolderAndCancel(listed, "SOBES08030.dbf");
      EXPECT_FALSE(dialog->Execute());
      EXPECT_TRUE(listed.count("SOBES08030.dbf")) << "the register is not listed";
      for (const auto* group : {&folders, &files})
        for (const std::string& name : *group) EXPECT_FALSE(listed.count(name)) << name << " is offered";
    }
  }
}

}  // namespace
