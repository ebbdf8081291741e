// The archiver of an export running for seconds (a large register; an archive written to a share),
// met as an operator meets it: Ctrl+X answered by keys, and while the archiver runs the export's
// progress window is on the screen and drawn, as the X server shows it, not a hole in the screen
// or a program that stands still; the act follows once the archiver is done. And a second copy
// of the program (this test program started again) posting a row to the register while the
// archiver runs: the export hands over the rows it read, the other copy's row is in the file, and
// «Перечитать данные» shows it.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "framework/base/FileSystem.h"
#include "framework/base/tests/ChildProcess.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrame.h"
#include "registers/udlgPrn.h"
#include "reports/FR_View.h"
#include "reports/FR_progr.h"
#include "storage/tests/PeerWitness.h"

namespace op_test {
namespace {

class ExportProgressScenario : public OperatorTest {
 protected:
  // The export's progress window showing now (not the act's preparation), or nullptr.
  static TfrProgressForm* ShownProgress() {
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (auto* f = dynamic_cast<TfrProgressForm*>(Screen->Forms(i));
          f && f->Visible() && f->Caption() == "Экспорт реестра"_a)
        return f;
    return nullptr;
  }
};

TEST_F(ExportProgressScenario, WhileTheArchiverRunsTheProgressWindowIsOnTheScreenAndDrawn) {
  const AnsiString path = MakeRegister("SOBES08040.dbf", 200);
  // The archiver the program finds first, beside it: one that takes eight seconds.
  const std::string rar = U(Dir.Path("rar"));
  std::ofstream(rar) << "#!/bin/sh\n/bin/sleep 8\n/bin/cp \"$4\" \"$3\"\n";
  chmod(rar.c_str(), 0755);
  ASSERT_NE(OpenRegister(path), nullptr);
  double black = 1;
  std::size_t pixels = 0;
  Operate([&] {
    TDlgParam* dlg = ExportParameters();
    ASSERT_NE(dlg, nullptr);
    Click(dlg->OKBtn);
    WaitForWindow(A("Сохранить"));
    AwaitText([] { return FocusedInputText(); }, "SOBES08041.rar");
    Key("Return");
    WaitForWindow(A(""));
    // The program is busy with the export from this key on: the script does not wait for it to
    // come to rest.
    X().Key("Return");
    // Asked of the program without waiting for it to come to rest: it is busy until the act.
    AwaitElsewhere([&] { return Ui<bool>([] { return ShownProgress() != nullptr; }); },
                   "the export's progress window while the archiver runs");
    // Looked at until it shows drawn or the archiver ends (the window manager places it and the
    // program paints it a moment after it is shown; a loaded machine takes longer).
    std::vector<unsigned long> shown;
    TRect seen{};
    for (;;) {
      const TRect r = Ui<TRect>([] {
        TfrProgressForm* f = ShownProgress();
        if (!f) return TRect{};
        const TPoint at = f->ClientToScreen({0, 0});
        return TRect{at.X, at.Y, at.X + f->ClientWidth(), at.Y + f->ClientHeight()};
      });
      if (r.Right <= r.Left) break;  // the archiver has ended
      seen = r;
      shown = X().ScreenPixels(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
      pixels = shown.size();
      std::size_t dark = 0;
      for (unsigned long p : shown) dark += (p >> 16 & 0xff) < 32 && (p >> 8 & 0xff) < 32 && (p & 0xff) < 32;
      black = pixels ? double(dark) / double(pixels) : 1;
      if (black < 0.2) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // What the screen showed there, beside the scenario's pictures (a PPM file).
    ForceDirectories(Utf8ToAnsi(BR_BINARY_DIR "/operator"));
    std::ofstream ppm(BR_BINARY_DIR "/operator/ExportProgressScenario-archiving.ppm", std::ios::binary);
    ppm << "P6\n" << seen.Right - seen.Left << " " << seen.Bottom - seen.Top << "\n255\n";
    for (unsigned long p : shown) ppm << char(p >> 16 & 0xff) << char(p >> 8 & 0xff) << char(p & 0xff);
    TfrPreviewForm* act = WaitForModal<TfrPreviewForm>();
    ASSERT_NE(act, nullptr) << "no act after the archiver";
    ClosePreview();
  });
  EXPECT_GT(pixels, 1000u) << "the progress window's place could not be read";
  // Its face is the dialog colour with a line of text; unpainted, the X server shows black.
  EXPECT_LT(black, 0.2) << "the progress window is not drawn: " << black * 100 << "% black";
  EXPECT_TRUE(FileExists(Dir.Path("OUT/SOBES08041.rar")));
}

constexpr const char* kPosterVar = "BR_POSTER_REGISTER";

// The second copy: only when the first starts it. Copies the first row of the register and
// pastes it («Копировать», «Вставить»): a row posted with the card's checks. It stands for an
// operator at another computer, so it works its window by the window's commands, not through
// the X server: on this one screen the first copy's progress window may lie over its list.
class PostingCopy : public OperatorTest {
 protected:
  void SetUp() override {
    if (!std::getenv(kPosterVar)) GTEST_SKIP() << "the second copy of the export scenario";
    OperatorTest::SetUp();
  }
};

TEST_F(PostingCopy, PastesTheFirstRow) {
  TCustFrame* w = OpenRegister(Utf8ToAnsi(std::getenv(kPosterVar)));
  ASSERT_NE(w, nullptr);
  const int rows = w->dbMain->RecordCount();
  w->dbMain->First();
  w->CopyRecord();
  w->PasteRecord();
  EXPECT_EQ(w->dbMain->RecordCount(), rows + 1) << "not pasted";
}

// The archiver waits for the second copy's post: the post lands while the export holds what it
// read.
TEST_F(ExportProgressScenario, ARowAnotherCopyPostsWhileTheArchiverRunsIsKeptAndShownOnTheNextReread) {
  const AnsiString path = MakeRegister("SOBES08040.dbf", 20);
  const std::string go = U(Dir.Path("go"));
  const std::string rar = U(Dir.Path("rar"));
  std::ofstream(rar) << "#!/bin/sh\ni=0\nwhile [ ! -f '" << go
                     << "' ] && [ $i -lt 3000 ]; do /bin/sleep 0.1; i=$((i+1)); done\n/bin/cp \"$4\" \"$3\"\n";
  chmod(rar.c_str(), 0755);
  TCustFrame* w = OpenRegister(path);
  ASSERT_NE(w, nullptr);
  TToolButton* refresh = RefreshButton();
  ASSERT_NE(refresh, nullptr);
  Operate([&] {
    TDlgParam* dlg = ExportParameters();
    ASSERT_NE(dlg, nullptr);
    Click(dlg->OKBtn);
    WaitForWindow(A("Сохранить"));
    AwaitText([] { return FocusedInputText(); }, "SOBES08041.rar");
    Key("Return");
    WaitForWindow(A(""));
    X().Key("Return");  // the export runs from this key on: no waiting for the program to rest
    // The archiver is running (the program busy): the other copy posts its row.
    AwaitElsewhere([&] { return Ui<bool>([] { return ShownProgress() != nullptr; }); },
                   "the export's progress window while the archiver runs");
    const pid_t other =
        StartOtherCopy("PostingCopy.PastesTheFirstRow", "BR_POSTER_",
                       {std::string(kPosterVar) + "=" + U(path)}, BR_BINARY_DIR "/operator/posting-copy.log");
    EXPECT_EQ(WaitForOtherCopy(other), child_process::EndedWith(0))
        << "the second copy: see build/operator/posting-copy.log";
    std::ofstream{go};
    TfrPreviewForm* act = WaitForModal<TfrPreviewForm>();
    ASSERT_NE(act, nullptr) << "no act after the archiver";
    ClosePreview();
    EXPECT_EQ(Ui<int>([&] { return w->ExportCount(); }), 20);
    Click(refresh);
    WaitUntil([&] { return w->dbMain->RecordCount() == 21; },
              "the other copy's row is not listed after «Перечитать данные»");
    Shot("reread");
  });
  // The file holds both copies' rows; the export file, the rows the export read.
  const std::string live = peer_witness::LiveByDbfread(path, "LNAME");
  EXPECT_EQ(std::count(live.begin(), live.end(), '\n'), 21) << live;
  EXPECT_EQ(live.rfind("Фамилия1\n", 0), 0u) << live;
  const std::string exported = peer_witness::LiveByDbfread(Dir.Path("tmp/SOBES08041.dbf"), "LNAME");
  EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), 20) << exported;
}

}  // namespace
}  // namespace op_test
