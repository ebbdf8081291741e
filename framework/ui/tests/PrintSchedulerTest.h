// Printing tests on a print scheduler of the test's own (PrivateCups), over the fixture `Base`
// the tests build on: a test starts the scheduler, which becomes the program's print server, and
// is skipped, saying why, where no scheduler can run. After the test, however it ended, the print
// server is the system's again and the scheduler is gone.
//
//   class PrinterAbort : public PrintSchedulerTest<uitest::UiTest> {};
//   TEST_F(PrinterAbort, ...) {
//     if (!StartScheduler()) GTEST_SKIP() << NoScheduler();
//     ... Scheduler().Jobs(1) ...
#pragma once

#include <memory>
#include <string>

#include "framework/ui/Printers.h"
#include "framework/ui/tests/PrivateCups.h"

template <class Base>
class PrintSchedulerTest : public Base {
 protected:
  // Starts the scheduler and makes it the print server; false when it cannot run.
  bool StartScheduler() {
    FScheduler = std::make_unique<PrivateCups>();
    if (!FScheduler->Running()) return false;
    SetPrintServer(FScheduler->Server());
    return true;
  }
  // The skip's reason, printed with the test's name in the output of the run.
  std::string NoScheduler() const {
    return "this printing test is skipped: no print scheduler of the test's own could run here (" +
           (FScheduler ? FScheduler->Why() : std::string("none was started")) + ")";
  }
  const PrivateCups& Scheduler() const { return *FScheduler; }
  PrivateCups& Scheduler() { return *FScheduler; }

  void TearDown() override {
    SetPrintServer("");
    FScheduler.reset();
    Base::TearDown();
  }

 private:
  std::unique_ptr<PrivateCups> FScheduler;
};
