// The print dialog and a print on the queues of a private CUPS scheduler that change while the
// program runs: the dialog offers the queues there are when it opens, and a print the queue does
// not take reaches the operator as an error naming the printer, the prepared pages kept.
#include "framework/base/tests/ErrorText.h"
#include "framework/ui/tests/PrintSchedulerTest.h"
#include "reports/FR_PrDlg.h"
#include "reports/tests/FrUiSupport.h"

namespace {

using namespace frtest;

class PrintRefused : public PrintSchedulerTest<EngineTest> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Application->Initialize();
    SetPrinter(&printer);
  }
  void TearDown() override {
    SetPrinter(nullptr);
    frPrinter().DetachPrinter();
    PrintSchedulerTest<EngineTest>::TearDown();
  }
  static std::vector<AnsiString> Offered(TfrPrintForm& dialog) {
    std::vector<AnsiString> names;
    for (int i = 0; i < dialog.CB1->Items()->Count(); ++i) names.push_back(dialog.CB1->Items()->Strings(i));
    return names;
  }
  TPrinter printer;
};

TEST_F(PrintRefused, ThePrintDialogOffersTheQueuesThereAreWhenItOpens) {
  if (!StartScheduler()) GTEST_SKIP() << NoScheduler();
  ASSERT_TRUE(Scheduler().AddQueue("Annex"));
  frPrinter().AttachPrinter();
  ASSERT_TRUE(frPrinter().SelectPrinterNamed("Office"));
  // The program has read its printers; the print system changes after.
  ASSERT_TRUE(Scheduler().AddQueue("Hall"));
  ASSERT_TRUE(Scheduler().RemoveQueue("Annex"));
  {
    TfrPrintForm dialog(nullptr);
    EXPECT_EQ(Offered(dialog), (std::vector<AnsiString>{"Hall", "Office", PdfPrinterName()}));
    EXPECT_EQ(dialog.CB1->Text(), "Office") << "the printer chosen before";
    EXPECT_EQ(frPrinter().PrinterNames.IndexOf("Hall"), 0) << "the engine's printer has the new queue";
  }
  // The printer chosen is removed: the dialog opens on the system's default one (with none set,
  // the first).
  ASSERT_TRUE(Scheduler().RemoveQueue("Office"));
  TfrPrintForm dialog(nullptr);
  EXPECT_EQ(Offered(dialog), (std::vector<AnsiString>{"Hall", PdfPrinterName()}));
  EXPECT_EQ(dialog.CB1->Text(), "Hall");
}

TEST_F(PrintRefused, APrintTheQueueDoesNotTakeIsAnErrorNamingThePrinterAndThePagesStay) {
  if (!StartScheduler()) GTEST_SKIP() << NoScheduler();
  frPrinter().AttachPrinter();
  ASSERT_TRUE(frPrinter().SelectPrinterNamed("Office"));
  PagedReport r(3);
  ASSERT_TRUE(r.Report->PrepareReport());
  ASSERT_TRUE(Scheduler().RejectJobs("Office"));
  EXPECT_EQ(AnsiToUtf8(ErrorText([&] { r.Report->PrintPreparedReport("", 1, true, 0); })),
            "Принтер 'Office' не принял задание печати: очередь печати не принимает задания.");
  EXPECT_FALSE(printer.Printing());
  EXPECT_EQ(r.Report->EMFPages().Count(), 3);
  EXPECT_TRUE(Scheduler().Jobs().empty());
}

}  // namespace
