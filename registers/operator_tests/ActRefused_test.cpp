// An export whose act of transfer cannot be printed, met as the operator meets it: Ctrl+X, the
// parameters and the save dialog answered, while the disk does not answer the reads of the act's
// template. The archive is made and stays in "OUT"; the message box says so, where it is, and why
// the act was not printed; no act made of part of its template is shown.
#include "framework/base/FileRefusal.h"
#include "framework/base/FileSystem.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrame.h"
#include "registers/udlgPrn.h"
#include "reports/FR_Class.h"
#include "reports/FR_View.h"

namespace op_test {
namespace {

class ActRefusedScenario : public OperatorTest {};

TEST_F(ActRefusedScenario, AnActTemplateTheDiskCannotReadLeavesTheArchiveAndSaysWhereAndWhy) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  fmMain->OpenRegisterFile(reg);
  const AnsiString act = Dir.Path("template/act.frf");
  TFaultyFileSystem disk;
  TFaultyFileSystem::TFault fault;
  fault.Op = foRead;
  fault.PathPart = act;
  fault.Error = ERROR_READ_FAULT;
  disk.AddFault(fault);
  TScopedFileSystem scope(disk);
  AnsiString archive;
  Operate([&] {
    TDlgParam* dlg = ExportParameters();
    ASSERT_NE(dlg, nullptr);
    ClickAndType(dlg->eNDOC, "15");
    Click(dlg->OKBtn);
    SaveExportUnderItsName("SOBES08031.rar");
    const std::string message = U(WaitForMessage());
    Shot("act-not-printed");
    archive = Dir.Path("OUT/") + Ui<AnsiString>([] { return ActFile.Name; });
    EXPECT_EQ(message, U(Format("Архив '%s' создан, но акт передачи не напечатан.\n%s"_a, archive,
                                FileRefusal(act, ERROR_READ_FAULT))));
    EXPECT_FALSE(Ui<bool>([] {
      for (int i = 0; i < Screen->FormCount(); ++i)
        if (dynamic_cast<TfrPreviewForm*>(Screen->Forms(i))) return true;
      return false;
    })) << "an act was shown";
    Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    // The register's view is back for the next work.
    EXPECT_FALSE(Ui<bool>([] { return fmMain->CurrentFrame()->dbMain->ControlsDisabled(); }));
  });
  EXPECT_GT(disk.Failures(), 0);
  EXPECT_TRUE(FileExists(archive)) << U(archive);
}

}  // namespace
}  // namespace op_test
