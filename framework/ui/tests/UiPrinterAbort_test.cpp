// A job abandoned on a print-system printer (a queue of a private CUPS scheduler) reaches no
// queue: nothing of it is printed, and the next job goes out whole.
#include "framework/ui/Graphics.h"
#include "framework/ui/Printers.h"
#include "framework/ui/tests/PrintSchedulerTest.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

// The print server a test sets is the system's again after it, however the test ended.
class PrinterAbort : public PrintSchedulerTest<uitest::UiTest> {};

TEST_F(PrinterAbort, AnAbandonedJobIsNotSentToTheQueue) {
  if (!StartScheduler()) GTEST_SKIP() << NoScheduler();
  TPrinter printer;
  const int office = printer.Printers()->IndexOf("Office");
  ASSERT_GE(office, 0) << "the print system lists the scheduler's queue";
  printer.SetPrinterIndex(office);
  printer.SetTitle("abandoned");
  printer.BeginDoc();
  printer.Canvas()->TextOut(100, 100, "first page");
  printer.NewPage();
  printer.Canvas()->TextOut(100, 100, "second page");
  printer.Abort();
  EXPECT_FALSE(printer.Printing());
  EXPECT_TRUE(printer.Aborted());
  // The next job reaches the same scheduler; an abandoned one sent before it would stand first.
  printer.SetTitle("whole");
  printer.BeginDoc();
  printer.Canvas()->TextOut(100, 100, "whole page");
  printer.EndDoc();
  const std::vector<PrivateCups::Job> jobs = Scheduler().Jobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].Option("job-name"), "whole");
}

}  // namespace
