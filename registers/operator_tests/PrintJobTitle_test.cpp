// A printed register carries its name: the job in the print queue and the PDF file are named
// after the register's file (its report has no title of its own), as the queue's list and a PDF
// reader show them.

#include "framework/ui/Printers.h"
#include "framework/ui/tests/PrivateCups.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "reports/FR_PrDlg.h"
#include "reports/FR_View.h"

namespace op_test {
namespace {

// The title pdfinfo reads in a PDF file ("" when it has none).
std::string PdfTitle(const std::string& file) {
  for (const std::string& line : CommandLines("pdfinfo '" + file + "'"))
    if (line.rfind("Title:", 0) == 0) {
      const std::size_t at = line.find_first_not_of(' ', 6);
      return at == std::string::npos ? std::string() : line.substr(at);
    }
  return std::string();
}

class PrintJobTitleScenario : public OperatorTest {};

TEST_F(PrintJobTitleScenario, TheJobInThePrintQueueIsNamedAfterTheRegister) {
  PrivateCups cups;
  if (!cups.Running()) GTEST_SKIP() << cups.Why();
  SetPrintServer(cups.Server());
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 3);
  fmMain->OpenRegisterFile(reg);
  Operate([&] {
    TfrPreviewForm* preview = PrintPreview();
    ASSERT_NE(preview, nullptr);
    Click(preview->PrintBtn);
    TfrPrintForm* print = WaitForModal<TfrPrintForm>();
    ASSERT_NE(print, nullptr);
    AwaitText([&] { return print->CB1->Text(); }, "Office", "the print system's printer");
    Click(print->Button1);
    WaitUntil([&] { return preview->Showing() && preview->Active(); }, "the preview after printing");
    ClosePreview();
  });
  SetPrintServer("");
  const std::vector<PrivateCups::Job> jobs = cups.Jobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].Option("job-name"), "SOBES08030.dbf") << "the queue lists the job under the register's name";
}

TEST_F(PrintJobTitleScenario, ThePdfIsTitledAfterTheRegister) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 3);
  fmMain->OpenRegisterFile(reg);
  const AnsiString pdf = Dir.Path("titled.pdf");
  Operate([&] {
    TfrPreviewForm* preview = PrintPreview();
    ASSERT_NE(preview, nullptr);
    ASSERT_NO_FATAL_FAILURE(PrintToPdf(preview, pdf));
    ClosePreview();
  });
  ASSERT_TRUE(FileExists(pdf));
  EXPECT_EQ(PdfTitle(U(pdf)), "SOBES08030.dbf") << "a PDF reader shows the register's name";
}

}  // namespace
}  // namespace op_test
