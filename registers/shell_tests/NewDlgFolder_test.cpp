// The new-register dialog's working folder that the system refuses to look at (no rights to it,
// a network folder that does not answer): the refusal is said, naming the folder, and the dialog
// closes without offering to create a folder that may well be there; a folder really missing is
// still offered.
#include "framework/base/FileRefusal.h"
#include "registers/shell_tests/ShellFixture.h"

using namespace shell_test;

namespace {

TEST_F(ShellTest, AWorkingFolderTheSystemRefusesIsSaidAndNotOfferedForCreation) {
  const AnsiString dir = Dir.Path("share/registers");
  ASSERT_TRUE(ForceDirectories(dir));
  for (const DWORD code : {DWORD(ERROR_ACCESS_DENIED), DWORD(ERROR_GEN_FAILURE)}) {
    SCOPED_TRACE(code);
    Boxes.Clear();
    TFaultyFileSystem refusing;
    TFaultyFileSystem::TFault fault;
    fault.Op = foInfo;
    fault.PathPart = "share";
    fault.Error = code;
    refusing.AddFault(fault);
    int closedWith = -1;
    AnswerNewDlgInFolder(2008, 3, 0, dir, closedWith);
    {
      TScopedFileSystem scope(refusing);
      fmMain->acNew->Execute();
    }
    EXPECT_EQ(closedWith, int(mrCancel));
    std::string said;
    for (const auto& call : Boxes.Calls()) said += "\n" + AnsiToUtf8(call.Text);
    ASSERT_EQ(Boxes.Calls().size(), 1u) << "asked nothing; said:" << said;
    EXPECT_EQ(Boxes.Calls()[0].Text, FileRefusal(dir, code));
    EXPECT_EQ(Boxes.Calls()[0].Flags, unsigned(MB_ICONHAND));
    EXPECT_EQ(fmMain->CurrentFrame(), nullptr);
    EXPECT_FALSE(FileExists(dir + "/SOBES08030.dbf"));
  }

  // Once the folder answers, the register is made in it; a missing one is offered for creation.
  Boxes.Clear();
  AnswerNewDlg(2008, 3, 0, dir);
  fmMain->acNew->Execute();
  EXPECT_TRUE(Boxes.Calls().empty());
  EXPECT_TRUE(FileExists(dir + "/SOBES08030.dbf"));
  const AnsiString missing = Dir.Path("share/other");
  Boxes.Answer(IDNO);
  AnswerNewDlg(2008, 4, 0, missing);
  fmMain->acNew->Execute();
  ASSERT_EQ(Boxes.Calls().size(), 1u);
  EXPECT_EQ(Boxes.Calls()[0].Text, "Директория '"_a + missing + "' не существует, создать?"_a);
}

}  // namespace
