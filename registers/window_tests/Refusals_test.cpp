// What the operator reads when the system refuses a file the register window works with: the
// register opened, packed, added to and exported while another program holds a file, the disk is
// full, the rights are missing or the disk does not answer. Each message says in Russian what
// happened and to which file (the file the operator knows, not a working file beside it), never a
// system code or English words, and never calls a refused register damaged.
#include "framework/base/FileRefusal.h"
#include "framework/base/tests/ErrorText.h"
#include "registers/tests/FaultSweep.h"
#include "registers/window_tests/WindowFixture.h"

using namespace win_test;

namespace {

class RefusalTest : public WindowTest {
 protected:
  AnsiString Register() { return MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1}, {"Антонова", 2}}); }
  // Every call of `op` on the file fails, or the first `times` of them.
  static TFaultyFileSystem::TFault Fault(TFileOp op, const AnsiString& part, DWORD error, int times = -1) {
    TFaultyFileSystem::TFault f;
    f.Op = op;
    f.PathPart = part;
    f.Error = error;
    f.Times = times;
    f.PartialWrite = false;
    return f;
  }
  // The message `action` raises with `fault` in force.
  AnsiString MessageWith(const TFaultyFileSystem::TFault& fault, const std::function<void()>& action) {
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    faulty.AddFault(fault);
    return ErrorText(action);
  }
  static std::string U(const AnsiString& s) { return AnsiToUtf8(s); }
};

TEST_F(RefusalTest, OpeningARegisterTheSystemRefusesSaysWhyNotThatItIsDamaged) {
  const AnsiString path = Register();
  auto* w = new TFrmT1(Owner.get());
  Frame(w);
  // No rights to the file, a disk that does not answer, a file gone between the choice and the
  // open, another program holding it alone.
  EXPECT_EQ(U(MessageWith(Fault(foOpen, "SOBES08100", ERROR_ACCESS_DENIED), [&] { w->OpenRegister(path); })),
            U("Недостаточно прав на файл \""_a + path + "\""));
  EXPECT_EQ(U(MessageWith(Fault(foRead, "SOBES08100", ERROR_GEN_FAILURE), [&] { w->OpenRegister(path); })),
            U("Ошибка при работе с файлом '"_a + path + "': диск или сетевая папка не отвечает."_a));
  EXPECT_EQ(U(MessageWith(Fault(foInfo, "SOBES08100", ERROR_FILE_NOT_FOUND), [&] { w->OpenRegister(path); })),
            U("Файл '"_a + path + "' не найден."_a));
  {
    const THandle alone = FileOpen(path, fmOpenReadWrite | fmShareExclusive);
    ASSERT_NE(alone, INVALID_HANDLE_VALUE);
    const AnsiString message = ErrorText([&] { w->OpenRegister(path); });
    FileClose(alone);
    EXPECT_NE(message.find("занята"_a), AnsiString::npos) << U(message);
  }
  w->OpenRegister(path);
  EXPECT_EQ(w->dbMain->RecordCount(), 2);
}

TEST_F(RefusalTest, PackingAndAddingSayWhatHappenedToWhichRegister) {
  TFrmT1* w = OpenAllowance(Register());
  const AnsiString other = MakeAllowance("SOBES08200.dbf", {{"Петрова", 1}});
  // The register vanished while it was closed for the pack: not found, named.
  EXPECT_EQ(U(MessageWith(Fault(foOpen, "SOBES08100", ERROR_FILE_NOT_FOUND, 1), [&] { w->PackTable(); })),
            U("Файл '"_a + w->FileName() + "' не найден."_a));
  EXPECT_TRUE(w->IsOpen());
  // A full disk while the packed copy is written: the register is named, not its working copy.
  const AnsiString full =
      MessageWith(Fault(foWrite, "SOBES08100", ERROR_DISK_FULL, 1), [&] { w->PackTable(); });
  EXPECT_EQ(U(full.substr(0, full.find('\n'))),
            U("Недостаточно места на диске для записи файла '"_a + w->FileName() + "'."));
  EXPECT_TRUE(sweep::SpeaksRussianNaming(full, {w->FileName()})) << U(full);
  EXPECT_TRUE(w->IsOpen());
  // The rows of a register another program holds alone.
  const THandle alone = FileOpen(other, fmOpenReadWrite | fmShareExclusive);
  ASSERT_NE(alone, INVALID_HANDLE_VALUE);
  const AnsiString held = ErrorText([&] { w->AddFromFile(other); });
  FileClose(alone);
  EXPECT_TRUE(sweep::SpeaksRussianNaming(held, {other})) << U(held);
  EXPECT_EQ(w->dbMain->RecordCount(), 2);
}

TEST_F(RefusalTest, AnExportWhoseStagingFileIsHeldOrFullSaysSo) {
  TFrmT1* w = OpenAllowance(Register());
  ForceDirectories(Program.Path("tmp"));
  ForceDirectories(Program.Path("OUT"));
  const AnsiString staging = Program.Path("tmp/SOBES08101.dbf");
  const auto exportOnce = [&] {
    AnswerExport(1);
    Files.Choose({Program.Path("OUT/SOBES08101.rar")});
    w->ExportToDiskette();
  };
  // Last export's copy is open in another program.
  ASSERT_TRUE(ReplaceFileContents(staging, "last month"));
  {
    const THandle held = FileOpen(staging, fmOpenRead | fmShareExclusive);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const AnsiString message = ErrorText(exportOnce);
    FileClose(held);
    EXPECT_EQ(U(message.substr(0, message.find('\n'))),
              U("Файл '"_a + staging + "' открыт другой программой или другим пользователем."_a));
    EXPECT_TRUE(sweep::SpeaksRussianNaming(message, {staging})) << U(message);
  }
  // The disk fills while the copy is written.
  const AnsiString full = MessageWith(Fault(foWrite, "SOBES08101", ERROR_DISK_FULL), exportOnce);
  EXPECT_EQ(U(full.substr(0, full.find('\n'))),
            U("Недостаточно места на диске для записи файла '"_a + staging + "'."));
  EXPECT_TRUE(sweep::SpeaksRussianNaming(full, {staging})) << U(full);
  EXPECT_TRUE(Shown.empty()) << "no act";
  EXPECT_FALSE(w->dbMain->ControlsDisabled());
}

}  // namespace
