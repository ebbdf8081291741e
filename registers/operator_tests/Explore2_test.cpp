// What a hurried operator and an unlucky day still find: each scenario repeats, with the
// keyboard and the mouse only, what the operator did when the disk was full or a program folder
// could not be written, and checks what the operator should have met.
#include "framework/base/FileSystem.h"
#include "framework/base/IniFiles.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrame.h"
#include "registers/udlgPrn.h"

namespace op_test {
namespace {

class Explore2Scenario : public OperatorTest {};

// ---- Ending the program when its settings file cannot be written ------------------------------------------

// The disk of the program's folder is full (or the folder is one the operator may not write):
// «Выход», «Да». The recent files cannot be kept; the program may say so, but it ends, as the
// operator asked: the registers lose nothing, and an operator who cannot close the program at
// all can only kill it.
TEST_F(Explore2Scenario, ExitWhileTheSettingsFileCannotBeWrittenStillEndsTheProgram) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  fmMain->OpenRegisterFile(reg);
  TFaultyFileSystem disk;
  SettingsOnAFullDisk(disk, "[LPU]\r\nNAME=Управление\r\n");
  TScopedFileSystem scope(disk);
  std::vector<std::string> messages;
  Operate([&] {
    // «Выход» twice: a program that refuses to end the first time is asked again, as an
    // operator would.
    for (int attempt = 0; attempt < 2 && !Ui<bool>([] { return Application->Terminated(); }); ++attempt) {
      ClickShown("", "menu", A("Выход"));
      EXPECT_EQ(U(WaitForMessage()), "Завершить работу?");
      Key("Return");
      // The program ends, or says something else first.
      WaitUntil(
          [] {
            if (Application->Terminated()) return true;
            for (const TShownWindow& w : ShownWindows())
              if (w.Innermost && w.Active && w.Text != A("Завершить работу?")) return true;
            return false;
          },
          "the program to end or to say why not");
      if (Ui<bool>([] { return Application->Terminated(); })) break;
      Shot("refusal-" + std::to_string(attempt));
      messages.push_back(Answer("Return"));
    }
  });
  EXPECT_TRUE(Application->Terminated()) << "«Выход», «Да» left the program running; it said: "
                                         << (messages.empty() ? std::string() : messages.front());
  EXPECT_EQ(U(TIniFile(Dir.IniFile()).ReadString("LPU", "NAME", "")), "Управление")
      << "the settings file was damaged";
}

// ---- Export on a full disk --------------------------------------------------------------------------------

// Register No 2 exported while the disk holding the program's "tmp" is full: the staging copy
// cannot be written. The program says so, naming the file, prints no act, and the list shows the
// whole register again (both numbers, the same row current, the list working), so the operator
// can make room and export again.
TEST_F(Explore2Scenario, ExportOnAFullDiskSaysWhichFileAndGivesTheWholeListBack) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 3, 2);
  fmMain->OpenRegisterFile(reg);
  TCustFrame* w = fmMain->CurrentFrame();
  ASSERT_NE(w, nullptr);
  TFaultyFileSystem disk;
  TFaultyFileSystem::TFault full;
  full.Op = foWrite;
  full.PathPart = "tmp/SOBES08032";
  disk.AddFault(full);
  TScopedFileSystem scope(disk);
  std::string message;
  Operate([&] {
    Click(w->grdMain);
    Key("ctrl+Home");
    Key("Down");
    WaitUntil([&] { return w->dbMain->RecNo() == 2; });
    TDlgParam* dlg = ExportParameters();
    ASSERT_NE(dlg, nullptr);
    ASSERT_NO_FATAL_FAILURE(ChooseRegisterNo2(dlg));
    Click(dlg->OKBtn);
    WaitForWindow(A("Сохранить"));
    Key("Return");
    WaitForWindow(A(""));  // asks before creating the archive
    Key("Return");
    message = U(WaitForMessage());
    Shot("full-disk");
    Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    EXPECT_EQ(Ui<int>([&] { return w->dbMain->RecordCount(); }), 5)
        << "the list does not show the whole register";
    EXPECT_EQ(Ui<int>([&] { return w->dbMain->RecNo(); }), 2) << "another row is current";
    EXPECT_FALSE(Ui<bool>([&] { return w->dbMain->ControlsDisabled(); })) << "the list stays frozen";
    Shot("after");
  });
  EXPECT_NE(message.find("SOBES08032"), std::string::npos) << message;
  EXPECT_EQ(message.find("System Error"), std::string::npos) << message;
}

}  // namespace
}  // namespace op_test
