// What a hurried operator and an unlucky day still find: each scenario repeats, with the
// keyboard and the mouse only, what the operator did when the disk was full, a program folder
// could not be written, the list held hundreds of records or the settings' tables were edited in
// haste, and checks what the operator should have met. Those named DISABLED_ fail on the program
// as it stands; the lead hands each to whoever mends it, and the mend removes the prefix.
#include "framework/base/FileSystem.h"
#include "framework/base/IniFiles.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrame.h"

namespace op_test {
namespace {

class Explore2Scenario : public OperatorTest {
 protected:
  // Answers the message box showing now with the key given; its text.
  std::string Answer(const char* key) {
    const std::string text = U(WaitForMessage());
    Key(key);
    WaitUntil([&] { return NoModalWindow(); }, 3000, "the message to close");
    return text;
  }
};

// ---- Ending the program when its settings file cannot be written ------------------------------------------

// The disk of the program's folder is full (or the folder is one the operator may not write):
// «Выход», «Да». The recent files cannot be kept; the program may say so, but it ends, as the
// operator asked: the registers lose nothing, and an operator who cannot close the program at
// all can only kill it.
TEST_F(Explore2Scenario, DISABLED_ExitWhileTheSettingsFileCannotBeWrittenStillEndsTheProgram) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  fmMain->OpenRegisterFile(reg);
  app_test::WriteAll(Dir.IniFile(), A("[LPU]\r\nNAME=Управление\r\n"));
  TFaultyFileSystem disk;
  TFaultyFileSystem::TFault full;
  full.Op = foWrite;
  full.PathPart = ExtractFileName(Dir.IniFile());
  full.Error = ERROR_DISK_FULL;
  full.PartialWrite = false;
  disk.AddFault(full);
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
              if (w.Modal && w.Active && w.Text != A("Завершить работу?")) return true;
            return false;
          },
          3000, "the program to end or to say why not");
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

}  // namespace
}  // namespace op_test
