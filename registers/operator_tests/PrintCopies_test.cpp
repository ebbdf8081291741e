// Printing a register to a printer of the print system: the copies typed into the print dialog
// reach the printer as the operator asked for them, page by page once "Collate" is cleared.
#include <cstdio>

#include "framework/ui/Printers.h"
#include "framework/ui/tests/PrintSchedulerTest.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "reports/FR_PrDlg.h"
#include "reports/FR_View.h"

namespace op_test {
namespace {

// The number of pages pdfinfo counts in a PDF file; 0 when it cannot tell.
int PdfPageCount(const std::string& file) {
  FILE* p = popen(("pdfinfo '" + file + "' 2>/dev/null").c_str(), "r");
  if (!p) return 0;
  int pages = 0;
  char line[512];
  while (std::fgets(line, sizeof line, p))
    if (std::sscanf(line, "Pages: %d", &pages) == 1) break;
  pclose(p);
  return pages;
}

class PrintCopiesScenario : public PrintSchedulerTest<OperatorTest> {};

TEST_F(PrintCopiesScenario, TwoCopiesWithCollateClearedReachThePrinterPageByPage) {
  if (!StartScheduler()) GTEST_SKIP() << NoScheduler();
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 120);
  fmMain->OpenRegisterFile(reg);
  int pages = 0;
  Operate([&] {
    TfrPreviewForm* preview = PrintPreview();
    ASSERT_NE(preview, nullptr);
    pages = Ui<int>([&] { return preview->PageCount(); });
    Click(preview->PrintBtn);
    TfrPrintForm* print = WaitForModal<TfrPrintForm>();
    ASSERT_NE(print, nullptr);
    AwaitText([&] { return print->CB1->Text(); }, "Office", "the print system's printer");
    ClickAndType(print->E1, "2");
    ASSERT_TRUE(Ui<bool>([&] { return print->CollateCB->Checked(); })) << "collated unless cleared";
    Click(print->CollateCB);
    WaitUntil([&] { return !print->CollateCB->Checked(); }, "the click did not clear it");
    Shot("print-dialog");
    Click(print->Button1);
    WaitUntil([&] { return preview->Showing() && preview->Active(); }, "the preview after printing");
    ClosePreview();
  });
  const std::vector<PrivateCups::Job> jobs = Scheduler().Jobs(1);
  ASSERT_EQ(jobs.size(), 1u) << "one job: every page asks for the same paper";
  EXPECT_EQ(jobs[0].Option("copies"), "2");
  EXPECT_EQ(jobs[0].Option("Collate"), "false") << "page by page, as the dialog asked";
  ASSERT_EQ(jobs[0].Documents.size(), 1u);
  EXPECT_GE(pages, 2);
  EXPECT_EQ(PdfPageCount(jobs[0].Documents[0]), pages) << "each page once: the printer makes the copies";
}

}  // namespace
}  // namespace op_test
