// Opening registers as the operator does: the open dialog (Ctrl+O, a name typed), the recent
// files of the "Файл" menu after a restart, and the files that cannot be opened: a damaged
// register, a name off the pattern, a file gone since it was listed. Each refusal says why and
// costs nothing else: the registers already on screen stay as they were.
#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "registers/RegFileName.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrame.h"
#include "registers/uMRUList.h"

namespace op_test {
namespace {

class OpenScenario : public OperatorTest {
 protected:
  // Ctrl+O, the file's full name typed into the dialog's name box, Enter.
  void OpenByDialog(const AnsiString& path) {
    Key("ctrl+o");
    WaitForWindow(A("Открыть"));
    EnterFileName(U(path));
  }
  int Rows() {
    return Ui<int>([] { return fmMain->CurrentFrame() ? fmMain->CurrentFrame()->dbMain->RecordCount() : -1; });
  }
  AnsiString Shown() {
    return Ui<AnsiString>([] {
      TCustFrame* f = fmMain->CurrentFrame();
      return f && f->IsOpen() ? f->FileName() : AnsiString();
    });
  }
};

// The open dialog starts in "DB" even though the user's settings remember /proc as the last
// folder any Qt program visited; a name typed there opens the register.
TEST_F(OpenScenario, CtrlOOpensATypedRegisterWhateverFolderQtRemembers) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 3);
  Operate([&] {
    // The name alone: the dialog must have started in "DB".
    Key("ctrl+o");
    WaitForWindow(A("Открыть"));
    EnterFileName("SOBES08030.dbf");
    WaitUntil([&] { return fmMain->CurrentFrame() && fmMain->CurrentFrame()->IsOpen(); });
    EXPECT_EQ(Rows(), 3);
    Shot("opened");
  });
}

// A damaged file, a name off the pattern and a file that went away: each its own message, and
// the register on screen is still there with its rows.
TEST_F(OpenScenario, FilesThatCannotBeOpenedSayWhyAndLeaveTheOpenRegisterAlone) {
  const AnsiString good = MakeRegister("SOBES08030.dbf", 4);
  const AnsiString damaged = Dir.Path("DB/SOBES08040.dbf");
  app_test::WriteAll(damaged, std::string("\x03\x6b\x0c\x01garbage that is no table", 28));
  const AnsiString offPattern = Dir.Path("DB/register.dbf");
  app_test::WriteAll(offPattern, app_test::ReadAll(good));
  const AnsiString gone = MakeRegister("SOBES08050.dbf", 1);
  fmMain->OpenRegisterFile(good);
  fmMain->MMRUList->AddFile(gone);
  DeleteFile(gone);
  Operate([&] {
    OpenByDialog(damaged);
    EXPECT_EQ(U(WaitForMessage()), U(Format("Файл '%s' поврежден или не является dBase файлом."_a, damaged)));
    Shot("damaged");
    Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    EXPECT_EQ(U(Shown()), U(good)) << "the register on the page went away";
    EXPECT_EQ(Rows(), 4);

    OpenByDialog(offPattern);
    EXPECT_EQ(U(WaitForMessage()), U(Format(AnsiString(kRegNameTemplateError), offPattern)));
    Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    EXPECT_EQ(U(Shown()), U(good));

    // The recent file that is gone, chosen in the "Файл" menu.
    const AnsiString item = "1 "_a + gone;
    ClickShown("", "menu", A("Файл"));
    ClickShown("", "menu", item);
    EXPECT_EQ(U(WaitForMessage()), U(Format("Файл '%s' не найден."_a, gone)));
    Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    EXPECT_EQ(U(Shown()), U(good));
    EXPECT_EQ(Rows(), 4);
    Shot("after");
  });
  EXPECT_EQ(app_test::ReadAll(offPattern), app_test::ReadAll(good)) << "a refused file was changed";
}

// The folder of the registers holds what copies of the program on several computers coordinate
// through (marks of opens, lock folders, one taken over) and working files an interrupted post
// and add left: Ctrl+O lists the registers and the index table, and none of those.
TEST_F(OpenScenario, TheOpenDialogListsNoneOfTheProgramsOwnFilesAndFolders) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 1);
  const std::vector<std::string> folders = {"SOBES08030.dbf.~open", "index.dbf.~open",
                                            "SOBES08030.dbf.~alone", "SOBES08030.dbf.~lock0-32",
                                            "index.dbf.~lock0-32.~gone4711-1"};
  const std::vector<std::string> files = {"SOBES08030.dbf.~4711-2@ws-b", "SOBES08030.dbf.add.~4711-3@ws-b",
                                          "SOBES08030.~4711-4@ws-b.dbf"};
  for (const std::string& name : folders) ASSERT_TRUE(ForceDirectories(Dir.Path("DB/" + Utf8ToAnsi(name))));
  for (const std::string& name : files) app_test::WriteAll(Dir.Path("DB/" + Utf8ToAnsi(name)), "working");
  std::vector<AnsiString> listed;
  Operate([&] {
    Key("ctrl+o");
    WaitForWindow(A("Открыть"));
    WaitUntil(
        [&] {
          listed = ShownListItems(A("Открыть"));
          return std::find(listed.begin(), listed.end(), AnsiString("SOBES08030.dbf")) != listed.end();
        },
        "the dialog to list the register");
    Shot("listed");
    Key("Escape");
    WaitUntil([&] { return NoModalWindow(); }, "the dialog to close");
  });
  std::vector<std::string> names;
  for (const AnsiString& item : listed) names.push_back(U(item));
  for (const auto* group : {&folders, &files})
    for (const std::string& name : *group)
      EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name << " is offered to the operator";
}

// The register open when the program ended comes back from the recent-files menu with its rows.
TEST_F(OpenScenario, RestartThenTheRecentFileReopensTheRegister) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  fmMain->OpenRegisterFile(reg);
  // The program ends ("Выход", "Да") and starts again on the same folder.
  Operate([&] {
    ClickShown("", "menu", A("Выход"));
    WaitForMessage();
    Key("Return");
  });
  EXPECT_TRUE(RestartProgram());
  Operate([&] {
    ClickShown("", "menu", A("Файл"));
    ClickShown("", "menu", "1 "_a + reg);
    WaitUntil([&] { return fmMain->CurrentFrame() && fmMain->CurrentFrame()->IsOpen(); });
    EXPECT_EQ(Rows(), 2);
    Shot("reopened");
  });
}

// An older version's conversion cut by a crash between its two renames left the register only
// as "_old", with the new file beside it. Chosen from the recent files, the register comes back:
// the program says the conversion was cut and the register restored, and opens it converted,
// with its rows.
TEST_F(OpenScenario, ARegisterACrashLeftAsOldInItsConversionComesBackFromTheRecentFiles) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 3);
  std::string bytes = app_test::ReadAll(reg);
  bytes[14] = 2;  // written by the version before
  app_test::WriteAll(reg + "_old", bytes);
  app_test::WriteAll(reg + ".~4000001-2", bytes);  // the older version's new file, its writer gone
  DeleteFile(reg);
  fmMain->MMRUList->AddFile(reg);
  Operate([&] {
    ClickShown("", "menu", A("Файл"));
    ClickShown("", "menu", "1 "_a + reg);
    const std::string message = U(WaitForMessage());
    EXPECT_NE(message.find(U("было прервано сбоем"_a)), std::string::npos) << message;
    EXPECT_NE(message.find(U(reg + "_old")), std::string::npos) << message;
    Shot("restored");
    Key("Return");
    WaitUntil([&] { return fmMain->CurrentFrame() && fmMain->CurrentFrame()->IsOpen(); });
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(U(Shown()), U(reg));
    EXPECT_EQ(Ui<int>([] { return int(fmMain->CurrentFrame()->dbMain->FileVers()); }), 3);
    Shot("opened");
  });
  EXPECT_EQ(app_test::ReadAll(reg + "_old"), bytes) << "the register as it was stays in _old";
}

}  // namespace
}  // namespace op_test
