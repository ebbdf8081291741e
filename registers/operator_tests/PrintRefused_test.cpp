// The register printed by keys on the queues of a print scheduler of the test's own, which change
// while the program runs: a queue added is offered in the print dialog the next time it opens; a
// queue removed while the dialog is open, and one set to reject jobs, are said in a message that
// names the printer and why, and nothing reaches any queue.

#include "framework/ui/Printers.h"
#include "framework/ui/tests/PrintSchedulerTest.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "reports/FR_PrDlg.h"
#include "reports/FR_View.h"

namespace op_test {
namespace {

class PrintRefusedScenario : public PrintSchedulerTest<OperatorTest> {
 protected:
  // Ctrl+P on the preview: its print dialog, once it shows with the keyboard.
  TfrPrintForm* PrintDialog() {
    Key("ctrl+p");
    return WaitForModal<TfrPrintForm>();
  }
  // The printers the dialog's list offers, in its order.
  std::vector<std::string> Offered(TfrPrintForm* dialog) {
    return Ui<std::vector<std::string>>([&] {
      std::vector<std::string> names;
      for (int i = 0; i < dialog->CB1->Items()->Count(); ++i) names.push_back(U(dialog->CB1->Items()->Strings(i)));
      return names;
    });
  }
  // The message showing over the preview, answered with Enter; the preview has the keyboard
  // again once it has closed.
  std::string AnswerOverPreview(TfrPreviewForm* preview) {
    const std::string text = U(WaitForMessage());
    Key("Return");
    WaitUntil([&] { return preview->Showing() && preview->Active(); }, "the preview after the message");
    return text;
  }
  // Alt+N: the keyboard on the printers' list; Home or End then chooses its first or last
  // printer, `name`.
  void ChoosePrinter(TfrPrintForm* dialog, const char* key, const std::string& name) {
    Key("alt+n");
    WaitUntil([&] { return dialog->CB1->Focused(); }, "Alt+N did not reach the printers");
    Key(key);
    AwaitText([&] { return dialog->CB1->Text(); }, name);
  }
};

TEST_F(PrintRefusedScenario, AQueueAddedIsOfferedAndARemovedOrRejectingQueueIsNamedWithTheReason) {
  if (!StartScheduler()) GTEST_SKIP() << NoScheduler();
  fmMain->OpenRegisterFile(MakeRegister("SOBES08030.dbf", 3));
  Operate([&] {
    TfrPreviewForm* preview = PrintPreview();
    ASSERT_NE(preview, nullptr);
    TfrPrintForm* dialog = PrintDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Offered(dialog), (std::vector<std::string>{"Office", "Печать в файл PDF"}));
    Key("Escape");
    WaitUntil([&] { return preview->Active(); }, "the preview after the dialog");

    // A queue added while the program runs.
    ASSERT_TRUE(Scheduler().AddQueue("Hall"));
    dialog = PrintDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Offered(dialog), (std::vector<std::string>{"Hall", "Office", "Печать в файл PDF"}));
    ChoosePrinter(dialog, "Home", "Hall");
    Shot("queue-added");
    // Removed while the dialog is open, just before OK.
    ASSERT_TRUE(Scheduler().RemoveQueue("Hall"));
    Key("Return");
    std::string said = AnswerOverPreview(preview);
    EXPECT_EQ(said, "Принтер 'Hall' не принял задание печати: такой очереди печати нет.");

    // The queue left rejects jobs.
    ASSERT_TRUE(Scheduler().RejectJobs("Office"));
    dialog = PrintDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Offered(dialog), (std::vector<std::string>{"Office", "Печать в файл PDF"})) << "the removed queue is gone";
    EXPECT_EQ(Ui<std::string>([&] { return U(dialog->CB1->Text()); }), "Office");
    Key("Return");
    said = AnswerOverPreview(preview);
    EXPECT_EQ(said, "Принтер 'Office' не принял задание печати: очередь печати не принимает задания.");
    EXPECT_GE(Ui<int>([&] { return preview->PageCount(); }), 1) << "the pages stay on show";
    ClosePreview();
  });
  EXPECT_TRUE(Scheduler().Jobs().empty()) << "nothing of the refused prints was queued";
}

}  // namespace
}  // namespace op_test
