// A job the print system does not take is said, naming the printer and why, and nothing of it is
// left queued: a queue removed after it was chosen or while the job was drawn, a queue set to
// reject jobs, a queue that takes no job of this user, the print service stopped. The printers
// are read again when a print dialog opens. A PDF print that failed leaves the next one whole.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "framework/base/Processes.h"
#include "framework/base/Text.h"
#include "framework/base/tests/ChildProcess.h"
#include "framework/ui/Dialogs.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/Printers.h"
#include "framework/ui/tests/PrintSchedulerTest.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

class PrinterRefusal : public PrintSchedulerTest<uitest::UiTest> {
 protected:
  // The printer on the scheduler's queue `name`.
  void Choose(const char* name) {
    const int index = P.Printers()->IndexOf(name);
    ASSERT_GE(index, 0) << "the print system lists " << name;
    P.SetPrinterIndex(index);
  }
  // A one-page job with `between` run while its page is drawn: what the operator is told
  // ("printed" when nothing).
  AnsiString Printed(const std::function<void()>& between = nullptr) {
    try {
      P.SetTitle("refused");
      P.BeginDoc();
      P.Canvas()->TextOut(100, 100, "page");
      if (between) between();
      P.EndDoc();
    } catch (const EPrinter& e) {
      EXPECT_FALSE(P.Printing()) << "a refused job leaves the printer free";
      return e.Message();
    }
    return "printed";
  }
  static bool Says(const AnsiString& message, const char* utf8) {
    return message.find(Utf8ToAnsi(utf8)) != AnsiString::npos;
  }
  TPrinter P;
};

TEST_F(PrinterRefusal, AQueueThatRejectsJobsIsNamedWithTheReasonAndNothingIsQueued) {
  if (!StartScheduler()) GTEST_SKIP() << NoScheduler();
  ASSERT_TRUE(Scheduler().AddQueue("Hall"));
  P.UpdatePrinters();
  Choose("Office");
  ASSERT_TRUE(Scheduler().RejectJobs("Office"));
  const AnsiString said = Printed();
  EXPECT_TRUE(Says(said, "Принтер 'Office' не принял задание печати")) << AnsiToUtf8(said);
  EXPECT_TRUE(Says(said, "не принимает задания")) << AnsiToUtf8(said);
  // The queue stops taking jobs while the page is drawn.
  Choose("Hall");
  const AnsiString late = Printed([&] { ASSERT_TRUE(Scheduler().RejectJobs("Hall")); });
  EXPECT_TRUE(Says(late, "Принтер 'Hall' не принял задание печати")) << AnsiToUtf8(late);
  EXPECT_TRUE(Says(late, "не принимает задания")) << AnsiToUtf8(late);
  EXPECT_TRUE(Scheduler().Jobs().empty());
}

TEST_F(PrinterRefusal, AQueueRemovedBeforeOrWhileTheJobIsDrawnIsNamedAndTheNextPrintGoesOut) {
  if (!StartScheduler()) GTEST_SKIP() << NoScheduler();
  ASSERT_TRUE(Scheduler().AddQueue("Hall"));
  ASSERT_TRUE(Scheduler().AddQueue("Annex"));
  P.UpdatePrinters();
  Choose("Hall");
  ASSERT_TRUE(Scheduler().RemoveQueue("Hall"));
  const AnsiString before = Printed();
  EXPECT_TRUE(Says(before, "Принтер 'Hall' не принял задание печати")) << AnsiToUtf8(before);
  EXPECT_TRUE(Says(before, "такой очереди печати нет")) << AnsiToUtf8(before);
  Choose("Annex");
  const AnsiString during = Printed([&] { ASSERT_TRUE(Scheduler().RemoveQueue("Annex")); });
  EXPECT_TRUE(Says(during, "Принтер 'Annex' не принял задание печати")) << AnsiToUtf8(during);
  EXPECT_TRUE(Says(during, "такой очереди печати нет")) << AnsiToUtf8(during);
  // Nothing went elsewhere (Qt's device falls back on the default queue for a name it does not
  // know), and a queue that is there takes the next job.
  EXPECT_TRUE(Scheduler().Jobs().empty());
  Choose("Office");
  EXPECT_EQ(Printed(), "printed");
  const std::vector<PrivateCups::Job> jobs = Scheduler().Jobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].Option("job-printer-uri").find("/printers/Office") != std::string::npos, true)
      << jobs[0].Option("job-printer-uri");
}

// The queue is there and says it accepts jobs, but refuses this one when it comes: the answer to
// the job itself is read.
TEST_F(PrinterRefusal, AJobTheQueueRefusesWhenItComesIsSaid) {
  if (!StartScheduler()) GTEST_SKIP() << NoScheduler();
  Choose("Office");
  ASSERT_TRUE(Scheduler().DenyEveryone("Office"));
  const AnsiString said = Printed();
  EXPECT_TRUE(Says(said, "Принтер 'Office' не принял задание печати")) << AnsiToUtf8(said);
  EXPECT_TRUE(Says(said, "печать на этом принтере не разрешена")) << AnsiToUtf8(said);
  EXPECT_TRUE(Scheduler().Jobs().empty());
}

TEST_F(PrinterRefusal, APrintServiceThatIsDownIsSaid) {
  if (!StartScheduler()) GTEST_SKIP() << NoScheduler();
  Choose("Office");
  const AnsiString stopped = Printed([&] { Scheduler().Halt(); });
  EXPECT_TRUE(Says(stopped, "Принтер 'Office' не принял задание печати")) << AnsiToUtf8(stopped);
  EXPECT_TRUE(Says(stopped, "служба печати не отвечает")) << AnsiToUtf8(stopped);
  const AnsiString down = Printed();
  EXPECT_TRUE(Says(down, "служба печати не отвечает")) << AnsiToUtf8(down);
}

// A queue added while the program runs is offered once the printers are read again, as a print
// dialog does when it opens; the printer chosen before stays chosen with the job's settings, and
// one that is gone gives way to the default.
TEST_F(PrinterRefusal, ThePrintersAreReadAgainKeepingTheOneChosen) {
  if (!StartScheduler()) GTEST_SKIP() << NoScheduler();
  ASSERT_TRUE(Scheduler().AddQueue("Annex"));
  P.UpdatePrinters();
  Choose("Office");
  P.SetCopies(3);
  ASSERT_TRUE(Scheduler().AddQueue("Hall"));
  ASSERT_TRUE(Scheduler().RemoveQueue("Annex"));
  EXPECT_EQ(P.Printers()->IndexOf("Hall"), -1) << "read once until read again";
  TScriptedPrintDialogs dialogs;
  std::vector<AnsiString> offered;
  dialogs.OnPrint = [&](TPrintDialog&) {
    for (int i = 0; i < P.Printers()->Count(); ++i) offered.push_back(P.Printers()->Strings(i));
    return false;
  };
  SetPrinter(&P);
  TPrintDialog(nullptr).Execute();
  SetPrinter(nullptr);
  EXPECT_EQ(offered, (std::vector<AnsiString>{"Hall", "Office", PdfPrinterName()}));
  EXPECT_EQ(P.Printers()->Strings(P.PrinterIndex()), "Office");
  EXPECT_EQ(P.Copies(), 3);
  EXPECT_EQ(Printed(), "printed");
  ASSERT_TRUE(Scheduler().RemoveQueue("Office"));
  P.UpdatePrinters();
  EXPECT_EQ(P.Printers()->IndexOf("Office"), -1);
  EXPECT_EQ(P.Printers()->Strings(P.PrinterIndex()), "Hall");
  EXPECT_EQ(P.Copies(), 3);
}

// ---- PDF files ---------------------------------------------------------------------------------------

class PdfAfterFailure : public uitest::UiTest {
 protected:
  TTempDirectory Dir;
};

// A PDF job the disk had no room for, then one into a folder without rights: each is said, and
// the next PDF print into a folder that takes it is written whole.
TEST_F(PdfAfterFailure, TheNextPdfAfterAFullDiskOrARefusedFolderIsWhole) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    TPrinter printer;
    printer.SetPrinterIndex(printer.PdfPrinterIndex());
    const auto printed = [&](const AnsiString& file) -> AnsiString {
      printer.SetOutputFileName(file);
      try {
        printer.BeginDoc();
        // Numbers all over the page: its drawing is written in pieces larger than the file's
        // buffer.
        unsigned seed = 1;
        for (int i = 0; i < 4000; ++i) {
          seed = seed * 1103515245u + 12345u;
          printer.Canvas()->TextOut(static_cast<int>(seed % 4000), static_cast<int>((seed >> 12) % 6000),
                                    IntToStr(static_cast<int>(seed >> 8)));
        }
        printer.EndDoc();
      } catch (const EPrinter& e) {
        return e.Message();
      }
      return "printed";
    };
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit small{1024, limit.rlim_max};
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(3);
    if (printed(Dir.File("full.pdf")).find("записан не полностью"_a) == AnsiString::npos) _exit(4);
    setrlimit(RLIMIT_FSIZE, &limit);
    if (printed(Dir.File("нет/refused.pdf"_a)) == "printed") _exit(5);
    const AnsiString next = printed(Dir.File("whole.pdf"));
    if (next != "printed") {
      std::fprintf(stderr, "the next PDF: %s\n", AnsiToUtf8(next).c_str());
      _exit(6);
    }
    _exit(0);
  }
  EXPECT_EQ(child_process::Wait(pid), child_process::EndedWith(0))
      << "4: the full disk not said; 5: the missing folder not said; 6: the next PDF not printed";
  int code = -1;
  EXPECT_TRUE(FileExists(Dir.File("whole.pdf")));
  EXPECT_TRUE(ExecuteProcess("pdftotext", {Dir.File("whole.pdf"), Dir.File("whole.txt")}, "", code) && code == 0);
}

}  // namespace
