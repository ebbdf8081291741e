// Files the system refuses, met as the operator meets them: "Сохранить" in the settings while the
// disk is full, and a register of an earlier version opened (Ctrl+O, its name typed) while another
// program has it open. The message box says in Russian what happened and to which file; nothing
// is lost, and once the cause is gone the same clicks and keys do the work.
#include "framework/base/FileSystem.h"
#include "framework/base/IniFiles.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCfgDlg.h"
#include "registers/uCustFrame.h"

namespace op_test {
namespace {

class RefusalScenario : public OperatorTest {};

TEST_F(RefusalScenario, SettingsSavedOnAFullDiskSayNoRoomForTheSettingsFileAndKeepWhatWasTyped) {
  // The disk of the program's folder is full until the operator has made room.
  TFaultyFileSystem disk;
  SettingsOnAFullDisk(disk, "[LPU]\r\nNAME=Старое название\r\n");
  TScopedFileSystem scope(disk);
  Operate([&] {
    Key("ctrl+w");
    TDlgCfg* d = WaitForModal<TDlgCfg>();
    ASSERT_NE(d, nullptr);
    ClickAndType(d->e_NAME, "Управление социальной защиты");
    Click(d->savecfg);
    const std::string message = U(WaitForMessage());
    EXPECT_NE(message.find(U("Недостаточно места на диске для записи файла '"_a + Dir.IniFile() + "'.")),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("Изменения не сохранены."), std::string::npos) << message;
    // No English and no system code beside the file's name.
    std::string words = message;
    for (std::size_t at; (at = words.find(U(Dir.IniFile()))) != std::string::npos;)
      words.erase(at, U(Dir.IniFile()).size());
    EXPECT_EQ(words.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
              std::string::npos)
        << message;
    Shot("full-disk");
    Key("Return");
    // The dialog stays with what was typed; the file is as it was.
    WaitUntil([&] { return d->Showing() && d->Active(); }, "the dialog stays open");
    EXPECT_EQ(U(Ui<AnsiString>([&] { return d->e_NAME->Text(); })), "Управление социальной защиты");
    EXPECT_EQ(U(TIniFile(Dir.IniFile()).ReadString("LPU", "NAME", "")), "Старое название");
    // Room made: the same click saves.
    UiDo([&] { disk.ClearFaults(); });
    Click(d->savecfg);
    WaitUntil([&] { return NoModalWindow(); }, "the dialog to close");
  });
  EXPECT_EQ(U(TIniFile(Dir.IniFile()).ReadString("LPU", "NAME", "")), "Управление социальной защиты");
}

TEST_F(RefusalScenario, AnOldRegisterAnotherProgramHasOpenIsSaidToBeHeldNotDamaged) {
  // A register of the earlier version, open in another program (shared, as a second copy of the
  // program or a viewer holds it).
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 3);
  AnsiString bytes;
  ASSERT_TRUE(ReadFileContents(reg, bytes));
  bytes[14] = 2;
  app_test::WriteAll(reg, bytes);
  THandle other = FileOpen(reg, fmOpenRead | fmShareDenyNone);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  const auto openByDialog = [&] {
    Key("ctrl+o");
    WaitForWindow(A("Открыть"));
    EnterFileName(U(reg));
  };
  Operate([&] {
    openByDialog();
    const std::string message = U(WaitForMessage());
    EXPECT_EQ(message,
              U("Таблицу "_a + reg +
                " нужно преобразовать из версии 2 в версию 3, но она открыта в другом окне или другой "
                "программой. Закройте её там и откройте снова."_a));
    Shot("held");
    Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    // The other program lets it go: the register converts and opens with its rows.
    UiDo([&] {
      FileClose(other);
      other = INVALID_HANDLE_VALUE;
    });
    openByDialog();
    WaitUntil([] { return fmMain->CurrentFrame() && fmMain->CurrentFrame()->IsOpen(); },
              "the register did not open");
    EXPECT_EQ(Ui<int>([] { return fmMain->CurrentFrame()->dbMain->RecordCount(); }), 3);
    Shot("converted");
  });
  if (other != INVALID_HANDLE_VALUE) FileClose(other);
  EXPECT_TRUE(FileExists(reg + "_old"));
}

}  // namespace
}  // namespace op_test
