// What a logical control leaves behind once its preview is closed: the error list and the pages
// prepared from it are freed, and the memory the process holds falls back.
#include <chrono>
#include <cstdio>

#include "framework/base/tests/HeldMemory.h"
#include "framework/ui/Timer.h"
#include "reports/FR_View.h"
#include "registers/window_tests/WindowFixture.h"

using namespace win_test;
using held_memory::HeldKiB;

namespace {

// Under AddressSanitizer freed memory waits in its quarantine: what the process holds says
// nothing of what the program let go.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeldMemoryTells = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kHeldMemoryTells = false;
#else
constexpr bool kHeldMemoryTells = true;
#endif
#else
constexpr bool kHeldMemoryTells = true;
#endif

TfrPreviewForm* ShownPreview() {
  for (int i = Screen->FormCount() - 1; i >= 0; --i)
    if (auto* p = dynamic_cast<TfrPreviewForm*>(Screen->Forms(i))) return p;
  return nullptr;
}

class PreviewReleaseTest : public WindowTest {};

TEST_F(PreviewReleaseTest, ClosingTheErrorListOfALargeCheckFreesTheListAndItsPages) {
  // Every row paid 800.00 where 1627.50 a month is due: one error line per row.
  // Fewer under the sanitizer, which makes the walk and the pages ten times slower.
  const int rows = kHeldMemoryTells ? 20000 : 2000;
  std::vector<TAllowanceRow> made;
  const auto underpaid = [](const TT1Fields& f) {
    f.DEND->SetText("31.01.2008");
    f.SUM->SetAsFloat(800);
  };
  for (int i = 0; i < rows; ++i) made.emplace_back("Петрова", 1, underpaid);
  TFrmT1* w = OpenAllowance(MakeAllowance("SOBES08030.dbf", made));
  SetRegReportHook(nullptr);  // the real preview
  uitest::Process();
  const long before = HeldKiB();

  long shown = 0;
  int pages = 0, lines = 0;
  WhenModal<TfmDlgCtrl>(Ctrl, [](TfmDlgCtrl* d) {
    d->rg->SetItemIndex(0);
    d->OKBtn->Click();
  });
  // The preview closed once it shows, as the operator closes it after reading; a large check
  // takes a while, longer under a sanitizer.
  TTimer closer(nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  closer.SetInterval(20);
  closer.OnTimer = [&](TObject*) {
    if (TfrPreviewForm* p = ShownPreview(); p && p->FormState().Contains(fsModal) && p->Showing()) {
      closer.SetEnabled(false);
      shown = HeldKiB();
      pages = p->PageCount();
      lines = Dm->mtErrLog->RecordCount();
      p->ExitBtn->Click();
    } else if (std::chrono::steady_clock::now() > deadline) {
      closer.SetEnabled(false);
      ADD_FAILURE() << "the preview did not show";
    }
  };
  closer.SetEnabled(true);
  w->RunLogicalControl();
  uitest::Process();
  ASSERT_EQ(lines, rows);
  ASSERT_GT(pages, 50);
  EXPECT_EQ(Dm->mtErrLog->RecordCount(), 0) << "the error list is kept after the preview closed";
  EXPECT_EQ(w->frAcct->EMFPages().Count(), 0) << "the prepared pages are kept";
  EXPECT_EQ(ShownPreview(), nullptr);
  // What the check took while its list was shown is given back, but for a little.
  const long after = HeldKiB();
  if (kHeldMemoryTells) {
    EXPECT_LT(after - before, (shown - before) / 4)
        << "before " << before << " KiB, while shown " << shown << " KiB, after " << after << " KiB";
  }

  // The act of an export afterwards still gets its error list: the walk fills it again.
  EXPECT_EQ(w->CheckAllRecords(), rows);
  EXPECT_EQ(Dm->mtErrLog->RecordCount(), rows);
}

}  // namespace
