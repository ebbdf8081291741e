// A register on a file server, and the server stopping while the register is exported, met as
// an operator meets it: the register opened by Ctrl+O from a share (a Samba server of the test's
// own mounted through smbnetfs with direct I/O, as a desktop without a kernel SMB client mounts
// it), Ctrl+X answered by keys, the server stopped as the export copies the register's rows. The
// program says the share does not answer; once the message is closed and the server is back, the
// export is done again by keys, and the rows keep every command: «Печать», «Экспорт», «Удалить»
// and the card.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <map>

#include "framework/base/FileSystem.h"
#include "framework/base/tests/SambaShare.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrame.h"
#include "registers/udlgPrn.h"
#include "reports/FR_View.h"

namespace op_test {
namespace {

// Rows of register No 2, which is exported.
constexpr int kExported = 3000;
// Rows of register No 1, which is printed.
constexpr int kPrinted = 5;

// The program's file calls as they are, with the file server stopped as the export starts
// copying the register's rows. Once armed (as the archive's name is confirmed), the export reads
// the register anew, then narrows the list to the register number and copies: both readings
// begin with the header and the column descriptors, and the server stops at the copy's, the
// second reading of the descriptors. (The rows themselves are copied from what the export read
// a moment before; nothing watching from outside the program could stop the server between the
// two.) Once only.
class TServerStopsUnderTheCopy : public TPosixFileSystem {
 public:
  TServerStopsUnderTheCopy(share_test::TSambaShare& share, AnsiString reg) : FShare(share), FReg(std::move(reg)) {}
  void Arm() { FArmed = true; }
  THandle Open(const AnsiString& path, Word mode) override {
    const THandle h = TPosixFileSystem::Open(path, mode);
    if (h != INVALID_HANDLE_VALUE && ExtractFileName(path) == FReg) FRegHandles[h] = -1;
    return h;
  }
  void Close(THandle handle) override {
    FRegHandles.erase(handle);
    TPosixFileSystem::Close(handle);
  }
  Int64 Seek(THandle handle, Int64 offset, int origin) override {
    const Int64 at = TPosixFileSystem::Seek(handle, offset, origin);
    if (FRegHandles.count(handle)) FRegHandles[handle] = at;
    return at;
  }
  int Read(THandle handle, void* buffer, int count) override {
    const auto reg = FRegHandles.find(handle);
    if (FArmed && reg != FRegHandles.end() && reg->second == kDescriptorsAt && ++FDescriptorReads == 2) {
      FArmed = false;
      FShare.StopServer();
      Stopped = true;
    }
    if (reg != FRegHandles.end()) reg->second = -1;
    return TPosixFileSystem::Read(handle, buffer, count);
  }
  std::atomic<bool> Stopped{false};

 private:
  static constexpr Int64 kDescriptorsAt = 32;  // after the table's header
  share_test::TSambaShare& FShare;
  AnsiString FReg;
  std::map<THandle, Int64> FRegHandles;  // the register's handles, and where each was sought
  std::atomic<bool> FArmed{false};
  int FDescriptorReads = 0;
};

class ShareStoppedScenario : public OperatorTest {
 protected:
  // The share outlives the program: the program ends (TearDown) with its register's folder still
  // there.
  share_test::TSambaShare Share{1};

  // The register `name` on the server's disk: `exported` rows of register No 2 and `printed` of
  // No 1, written at the byte level from small registers of the program's own (a row made through
  // the rules costs a post; tens of thousands would take minutes).
  void MakeSharedRegister(const char* name, int exported, int printed) {
    const AnsiString two = MakeRegister("SOBES08038.dbf", 0, 50);
    const AnsiString one = MakeRegister("SOBES08039.dbf", printed);
    const std::string a = app_test::ReadAll(two), b = app_test::ReadAll(one);
    auto u16 = [](const std::string& s, int at) { return int(Byte(s[at])) | int(Byte(s[at + 1])) << 8; };
    const int start = u16(a, 8), size = u16(a, 10);
    ASSERT_EQ(start, u16(b, 8));
    ASSERT_EQ(size, u16(b, 10));
    const std::string rows2 = a.substr(std::size_t(start), std::size_t(50 * size));
    const std::string rows1 = b.substr(std::size_t(start), std::size_t(printed * size));
    std::string file = a.substr(0, std::size_t(start));
    for (int i = 0; i < exported / 50; ++i) file += rows2;
    file += rows1;
    file += '\x1a';
    const std::uint32_t count = std::uint32_t(exported / 50 * 50 + printed);
    for (int i = 0; i < 4; ++i) file[std::size_t(4 + i)] = char(count >> (8 * i) & 0xff);
    app_test::WriteAll(Share.Served() + name, file);
    DeleteFile(two);
    DeleteFile(one);
  }

  // Whether the file's header reads through the workstation's mount: the share answers there
  // (the client stays away from a server it lost for a moment after it is back).
  static bool Answers(const AnsiString& file) {
    const int fd = open(U(file).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char header[32];
    const bool read = ::read(fd, header, sizeof header) == ssize_t(sizeof header);
    close(fd);
    return read;
  }

  // Whether the main window offers the command on the rows shown (its tool button and menu item
  // enabled, as the window's next update makes them).
  bool Offered(TMainAction action) {
    return Ui<bool>([&] { return MainActionEnabled(action, fmMain->Snapshot()); });
  }
};

TEST_F(ShareStoppedScenario,
       AnExportTheShareStoppedUnderIsDoneByKeysOnceItIsBackAndTheRowsKeepTheirCommands) {
  BR_SHARE_UP_OR_SKIP(Share);
  ASSERT_NO_FATAL_FAILURE(MakeSharedRegister("SOBES08030.dbf", kExported, kPrinted));
  const AnsiString reg = Share.Folder(0) + "SOBES08030.dbf";
  const int total = kExported + kPrinted;
  TServerStopsUnderTheCopy service(Share, "SOBES08030.dbf");
  TScopedFileSystem scope(service);
  std::string opened, failed;
  Operate([&] {
    // Ctrl+O, the register's full name on the share typed. Where the program's locks do not
    // reach the other computers it says so first, naming the folder.
    Key("ctrl+o");
    WaitForWindow(A("Открыть"));
    EnterFileName(U(reg));
    WaitUntil([] { return ModalShown() || (fmMain->CurrentFrame() && fmMain->CurrentFrame()->IsOpen()); },
              "the register to open or a message");
    opened = MessageIfAny();
    if (!opened.empty()) Key("Return");
    WaitUntil([] { return !ModalShown() && fmMain->CurrentFrame() && fmMain->CurrentFrame()->IsOpen(); },
              "the register on the share to open");
    TCustFrame* w = Ui<TCustFrame*>([] { return fmMain->CurrentFrame(); });
    ASSERT_EQ(Ui<int>([&] { return w->dbMain->RecordCount(); }), total);
    Shot("opened");

    // Ctrl+X, register No 2, the archive under the name proposed, the new file's question
    // answered. The export then reads the register; as it starts copying the rows, the server
    // stops.
    TDlgParam* dlg = ExportParameters();
    ASSERT_NE(dlg, nullptr);
    ChooseRegisterNo2(dlg);
    Click(dlg->OKBtn);
    WaitForWindow(A("Сохранить"));
    AwaitText([] { return FocusedInputText(); }, "SOBES08032.rar");
    Key("Return");
    WaitForWindow(A(""));
    // The program is busy with the export from this key on: the script does not wait for it to
    // come to rest.
    service.Arm();
    X().Key("Return");
    AwaitElsewhere([&] { return service.Stopped.load(); }, "the server to stop under the export's copy");
    failed = MessageIfAny();
    Shot("share-stopped");
    ASSERT_FALSE(failed.empty()) << "the export failed without a word";
    ASSERT_FALSE(Ui<bool>([] { return AnyShown<TfrPreviewForm>(); })) << "an act was shown";
    Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    ASSERT_TRUE(Share.StartServer());
    AwaitElsewhere([&] { return Answers(reg); }, "the share to answer through the workstation's mount again");

    // The rows are still shown, with every command on them.
    EXPECT_TRUE(Ui<bool>([&] { return w->IsOpen(); }));
    EXPECT_FALSE(Ui<bool>([&] { return w->dbMain->ControlsDisabled(); })) << "the list stays frozen";
    EXPECT_GT(Ui<int>([&] { return w->dbMain->RecordCount(); }), 0);
    EXPECT_TRUE(Offered(TMainAction::Export)) << "«Экспорт» greyed";
    EXPECT_TRUE(Offered(TMainAction::Print)) << "«Печать» greyed";
    EXPECT_TRUE(Offered(TMainAction::Del)) << "«Удалить» greyed";
    EXPECT_TRUE(Offered(TMainAction::Card)) << "the card greyed";
    Shot("share-back");

    // The card and back to the list: the first command with the share back brings the list
    // back whole (the export had narrowed it to register No 2).
    Key("ctrl+Return");
    WaitUntil([&] { return !w->GridShown(); }, "the card");
    Shot("card");
    Key("ctrl+Return");
    WaitUntil([&] { return w->GridShown(); }, "the list");
    EXPECT_EQ(Ui<int>([&] { return w->dbMain->RecordCount(); }), total)
        << "rows of the register left out of the list";
    Shot("list");

    // The export again, by keys: the archive of every row of register No 2 and its act.
    dlg = ExportParameters();
    ASSERT_NE(dlg, nullptr);
    ChooseRegisterNo2(dlg);
    Click(dlg->OKBtn);
    SaveExportUnderItsName("SOBES08032.rar");
    TfrPreviewForm* act = WaitForModal<TfrPreviewForm>();
    ASSERT_NE(act, nullptr);
    Shot("act");
    ClosePreview();
    EXPECT_EQ(Ui<int>([&] { return w->ExportCount(); }), kExported);
    EXPECT_EQ(Ui<int>([&] { return w->dbMain->RecordCount(); }), total);

    // «Печать»: register No 1 in the preview.
    TfrPreviewForm* preview = PrintPreview();
    ASSERT_NE(preview, nullptr);
    const std::string printed = Ui<std::string>([&] { return PreviewText(preview); });
    EXPECT_NE(printed.find("Фамилия1"), std::string::npos) << printed;
    ClosePreview();

    // «Удалить» on the first row: it goes from the list and from the file on the server.
    ASSERT_NO_FATAL_FAILURE(ClickFirstRow(w));
    Key("ctrl+Delete");
    EXPECT_EQ(U(WaitForMessage()), "Удалить запись?");
    Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the question to close");
    EXPECT_EQ(Ui<int>([&] { return w->dbMain->RecordCount(); }), total - 1);
  });
  // A word at the open (the program's locks not reaching the other computers) names the folder.
  if (!opened.empty()) {
    EXPECT_NE(opened.find(U(ExcludeTrailingPathDelimiter(Share.Folder(0)))), std::string::npos)
        << "said at the open: " << opened;
  }
  EXPECT_NE(failed.find("не отвечает"), std::string::npos) << "said: " << failed;
  EXPECT_NE(failed.find(U(reg)), std::string::npos) << "said: " << failed;
  bool archived = false;
  for (const char* ext : {".rar", ".zip", ".dbf"})
    archived |= FileExists(Dir.Path(AnsiString("OUT/SOBES08032") + ext));
  EXPECT_TRUE(archived) << "no archive of register No 2 in OUT";
  EXPECT_EQ(StoredSurnames(Share.Served() + "SOBES08030.dbf").size(), std::size_t(total - 1));
}

}  // namespace
}  // namespace op_test
