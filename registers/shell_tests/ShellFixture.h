// Shared by the application shell's tests: the program started on a directory of its own with
// the clock at 15.03.2008, scripted message boxes, file dialogs and desktop, and modal dialogs
// answered by scripts.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "framework/base/FileSystem.h"
#include "framework/base/Services.h"
#include "framework/base/tests/AnyShare.h"
#include "framework/base/tests/ErrorText.h"
#include "framework/ui/Dialogs.h"
#include "framework/ui/Shell.h"
#include "framework/ui/tests/ModalScript.h"
#include "framework/ui/tests/UiTestSupport.h"
#include "registers/tests/AppFixture.h"
#include "registers/tests/RegFixture.h"
#include "registers/uCustFrame.h"
#include "registers/uMain.h"
#include "registers/uNewDlg.h"
#include "registers/uStartup.h"
#include "storage/mtdbf.h"

namespace shell_test {

// Runs `script` on the first modal form of class T once it shows (within 5 s); the script
// must close it.
template <typename T>
void WhenModal(std::function<void(T*)> script) {
  uitest::WhenModalWindow<T>(
      [] {
        for (int i = Screen->FormCount() - 1; i >= 0; --i) {
          auto* form = dynamic_cast<T*>(Screen->Forms(i));
          if (form && form->FormState().Contains(fsModal) && form->Showing()) return form;
        }
        return static_cast<T*>(nullptr);
      },
      script, "no modal dialog of the class expected showed");
}

// The new-register dialog filled in and confirmed with "Создать".
inline void AnswerNewDlg(int year, int month, int kind, const AnsiString& dir = AnsiString("-")) {
  WhenModal<TNewDlg>([=](TNewDlg* d) {
    d->eY->SetText(IntToStr(year));
    d->eM->SetItemIndex(month - 1);
    d->eTYPE->SetItemIndex(kind);
    if (dir != "-") d->ePth->SetText(dir);
    d->OKBtn->Click();
  });
}

// The new-register dialog filled in as above with the working folder `dir` and confirmed;
// `closedWith` takes the result it closed with. It must close by itself: a guard closes it
// otherwise, so that no test waits on it.
inline void AnswerNewDlgInFolder(int year, int month, int kind, const AnsiString& dir, int& closedWith) {
  closedWith = -1;
  WhenModal<TNewDlg>([=, &closedWith](TNewDlg* d) {
    d->eY->SetText(IntToStr(year));
    d->eM->SetItemIndex(month - 1);
    d->eTYPE->SetItemIndex(kind);
    d->ePth->SetText(dir);
    d->OKBtn->Click();
    closedWith = d->ModalResult();
    if (closedWith == mrNone) d->SetModalResult(mrAbort);
  });
}

// Its parameter, where a test takes one, is the kind of share the test runs through
// (framework/base/tests/AnyShare.h).
class ShellTest : public ::testing::Test, public ::testing::WithParamInterface<share_test::TShareKind> {
 protected:
  void SetUp() override {
    uitest::EnsureUi();
    app_test::WriteIndexTable(Dir.Path("DB/index.dbf"), app_test::DeliveredRows());
    ASSERT_EQ(StartProgram(), kProgramStarted);
    Boxes.Clear();
  }
  void TearDown() override {
    EndProgram();
    uitest::Process();
    uitest::FreeModalTimers();
  }
  AnsiString DbFile(const char* name) const { return Dir.Path(AnsiString("DB/") + name); }
  // A register file of the kind its name tells, with `rows` valid rows (surnames "Фамилия1",
  // ...); a maternity file gets that many rows of each of its three kinds.
  AnsiString MakeRegister(const char* name, int rows = 0) {
    const AnsiString path = DbFile(name);
    reg_test::MakeRegisterFile(path, *DM, rows);
    return path;
  }
  // A row every check accepts (the program's settings hold no regional coefficient here).
  static void FillValidAllowance(const TT1Fields& f, const char* last) {
    reg_test::FillAllowance(f, last);
    f.RCOEF->SetAsFloat(1.0);
  }
  // «Создать» of March 2008 and the register kind `kind`, the message boxes answered by `answers`:
  // what the operator is told. Nothing when the action ends well, else the error it ends with, or
  // the last box it showed when it ends quietly.
  AnsiString NewRegisterTold(int kind, std::initializer_list<int> answers = {}) {
    Boxes.Clear();
    for (const int answer : answers) Boxes.Answer(answer);
    AnswerNewDlg(2008, 3, kind);
    const AnsiString error = ErrorText([&] { fmMain->acNew->Execute(); });
    if (error == "(no error)") return AnsiString();
    return error == "Operation aborted" && !Boxes.Calls().empty() ? Boxes.Calls().back().Text : error;
  }
  void Update() { fmMain->AcList->UpdateActions(); }
  // The names of the enabled actions.
  std::vector<AnsiString> EnabledActions() {
    Update();
    std::vector<AnsiString> names;
    for (int i = 0; i < fmMain->AcList->ActionCount(); ++i) {
      auto* a = dynamic_cast<TAction*>(fmMain->AcList->Actions(i));
      if (a && a->Enabled()) names.push_back(a->Name());
    }
    return names;
  }

  app_test::TProgramDirScope Dir;
  TScriptedMessageBoxes Boxes;
  TScriptedFileDialogs Files;
  TRecordingShell Desktop;
};

}  // namespace shell_test
