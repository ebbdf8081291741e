#include "registers/uRegReport.h"

#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "reports/FR_Class.h"

namespace {

TRegReportHook& CurrentHook() {
  static TRegReportHook hook;
  return hook;
}

}  // namespace

void SetRegReportHook(TRegReportHook Hook) { CurrentHook() = std::move(Hook); }

void ShowRegReport(TfrReport* Report, const std::function<void()>& Released) {
  if (CurrentHook()) {
    CurrentHook()(Report);
    return;
  }
  Report->ShowReport();
  // A preview that is not modal (an MDI child never is) still shows the pages; a modal one has
  // closed by now.
  if (!Report->ModalPreview || Report->MDIPreview) return;
  Report->TakeEMFPages();
  if (Released) Released();
#if defined(__GLIBC__)
  // The pages and lines were many small blocks: the heap gives the pages they left back to the
  // system, so that the memory the program holds falls again after a large check.
  malloc_trim(0);
#endif
}
