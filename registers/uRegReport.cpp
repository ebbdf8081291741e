#include "registers/uRegReport.h"

#include <utility>

#include "reports/FR_Class.h"

namespace {

TRegReportHook& CurrentHook() {
  static TRegReportHook hook;
  return hook;
}

}  // namespace

void SetRegReportHook(TRegReportHook Hook) { CurrentHook() = std::move(Hook); }

void ShowRegReport(TfrReport* Report) {
  if (CurrentHook())
    CurrentHook()(Report);
  else
    Report->ShowReport();
}
