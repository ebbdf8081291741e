// The paper sources of a print-system printer: a queue of a private CUPS scheduler whose printer
// description lists two trays offers both by name, a tray is asked for by its code, and the PDF
// printer keeps offering its one source.
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "framework/ui/Graphics.h"
#include "framework/ui/Printers.h"
#include "framework/ui/tests/PrintSchedulerTest.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

// The print server a test sets is the system's again after it, however the test ended.
class PrinterSources : public PrintSchedulerTest<uitest::UiTest> {};

TEST_F(PrinterSources, ATwoTrayQueueOffersBothTraysByName) {
  if (!StartScheduler()) GTEST_SKIP() << NoScheduler();
  TPrinter printer;
  const int office = printer.Printers()->IndexOf("Office");
  ASSERT_GE(office, 0) << "the print system lists the scheduler's queue";
  printer.SetPrinterIndex(office);
  const std::vector<TBinInfo> bins = printer.Bins();
  ASSERT_EQ(bins.size(), 2u);
  EXPECT_EQ(bins[0].Name, "Upper Tray");
  EXPECT_EQ(bins[1].Name, "Lower Tray");
  EXPECT_EQ(bins[0].Code, DMBIN_USER);
  EXPECT_EQ(bins[1].Code, DMBIN_USER + 1);
  printer.SetBin(DMBIN_USER + 1);
  EXPECT_EQ(printer.Bin(), DMBIN_USER + 1);
  printer.SetBin(DMBIN_USER + 7);  // no such tray: the source stays
  EXPECT_EQ(printer.Bin(), DMBIN_USER + 1);
  // The job asks the queue for that tray.
  printer.SetTitle("trays");
  printer.BeginDoc();
  printer.Canvas()->TextOut(100, 100, "lower tray");
  printer.EndDoc();
  std::string control;
  for (int i = 0; i < 100 && control.find("Tray2") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(Scheduler().Folder() + "/spool/c00001", std::ios::binary);
    control.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(control.find("InputSlot"), std::string::npos) << "the job's options name the option";
  EXPECT_NE(control.find("Tray2"), std::string::npos) << "and the lower tray";

  // The PDF printer lists no trays of a print system.
  printer.SetPrinterIndex(printer.PdfPrinterIndex());
  EXPECT_LE(printer.Bins().size(), 1u);
  EXPECT_LT(printer.Bin(), DMBIN_USER);
}

}  // namespace
