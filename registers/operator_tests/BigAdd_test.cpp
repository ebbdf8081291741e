// «Добавить из файла» of a file of 20,000 rows as an operator meets it, while a colleague (a second
// copy of the program, this test program started again) saves a new card to the same register
// every second: the add's progress window is on the screen and drawn, as the X server shows it;
// every card the colleague saves is stored (one refused meanwhile is told that a colleague is adding
// records, and is stored when saved again); the add brings all 20,000 rows in. Then the same file
// added once more («Да» to the question about the rows the register holds) and stopped by Escape
// on its progress window: the operator is told that nothing was added, and the register holds none
// of that add's rows, as dbfread reads it too.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "framework/base/FileSystem.h"
#include "framework/base/tests/ChildProcess.h"
#include "framework/ui/Graphics.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uAddOnce.h"
#include "registers/uCustFrame.h"
#include "registers/uRegRules.h"
#include "registers/ufrmt1.h"
#include "reports/FR_progr.h"
#include "storage/DbfFile.h"
#include "storage/tests/PeerWitness.h"

namespace op_test {
namespace {

constexpr int kFileRows = 20000;
constexpr int kRegisterRows = 0;
constexpr const char* kColleagueVar = "BR_COLLEAGUE_REGISTER";
constexpr const char* kColleagueLogVar = "BR_COLLEAGUE_LOG";
constexpr const char* kColleagueStopVar = "BR_COLLEAGUE_STOP";

// The register as a share over a slow link holds it: every write and every confirmation of writes
// waits a round trip first. A local disk adds the 20,000 rows within about the second after which
// the progress window shows; through this, the add takes some seconds, as it does on a share.
class TSlowLink : public TPosixFileSystem {
 public:
  int Write(THandle handle, const void* buffer, int count) override {
    RoundTrip();
    return TPosixFileSystem::Write(handle, buffer, count);
  }
  bool ConfirmWrites(THandle handle) override {
    RoundTrip();
    return TPosixFileSystem::ConfirmWrites(handle);
  }

 private:
  static void RoundTrip() { std::this_thread::sleep_for(std::chrono::milliseconds(25)); }
};

// The monotonic clock's seconds, which both copies read alike (one machine).
double Now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

class BigAddScenario : public OperatorTest {
 protected:
  // The add's progress window showing now, or nullptr.
  static TfrProgressForm* ShownProgress() {
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (auto* f = dynamic_cast<TfrProgressForm*>(Screen->Forms(i));
          f && f->Visible() && f->Caption() == "Добавление записей"_a)
        return f;
    return nullptr;
  }
  // «Файл», «Добавить из файла» by the keys (F10, Down, Enter) and the file's full name typed into
  // the open dialog, as AddFromFileByKeys; but the last Enter goes without waiting for the program
  // to come to rest: it is busy with the add from that key on.
  void StartAddFromFileByKeys(const AnsiString& file) {
    Key("F10");
    AwaitText([] { return LitMenuItem(); }, "Файл", "F10 lit no «Файл»");
    for (const char* item : {"Создать", "Открыть", "Добавить из файла"}) {
      Key("Down");
      AwaitText([] { return LitMenuItem(); }, item);
    }
    Key("Return");
    WaitForWindow(A("Открыть"));
    TypeFileName(U(file));
    X().Key("Return");
  }
  // The count the progress window shows, or empty.
  static AnsiString ProgressLine() {
    TfrProgressForm* f = ShownProgress();
    return f ? f->Label2->Caption() : AnsiString();
  }
  // The message the add ends with. An add takes as long as the machine makes it (minutes under
  // the sanitizers): a wait runs out only where the progress window's count stood still for a
  // whole wait, as in a hung add.
  AnsiString WaitForTheAddsMessage() {
    AnsiString seen;
    for (;;) {
      bool ended = false;
      AwaitElsewhere(
          [&] {
            return Ui<bool>([&] {
              for (const TShownWindow& w : ShownWindows())
                if (w.Innermost && w.Active && w.Caption.find(kProgramTitle) != AnsiString::npos) {
                  ended = true;
                  return true;
                }
              const AnsiString line = ProgressLine();
              if (line == seen) return false;
              seen = line;
              return true;
            });
          },
          "the add to end or its progress window's count to move on");
      if (ended) return WaitForMessage();
    }
  }
  // Looks at the progress window on the X server until it shows drawn or goes: its face colour
  // over most of it and its dark lines of text and button (not the black an unpainted window
  // leaves, nor the list of the window under it); whether it did. What the screen showed there is
  // left beside the scenario's pictures (a PPM file).
  bool ProgressDrawn(const std::string& step) {
    std::vector<unsigned long> shown;
    TRect seen{};
    bool drawn = false;
    const auto face = Ui<unsigned long>([] {
      const TColor c = ColorToRGB(clBtnFace);
      return (unsigned long)(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
    });
    while (!drawn) {
      const TRect r = Ui<TRect>([] {
        TfrProgressForm* f = ShownProgress();
        if (!f) return TRect{};
        const TPoint at = f->ClientToScreen({0, 0});
        return TRect{at.X, at.Y, at.X + f->ClientWidth(), at.Y + f->ClientHeight()};
      });
      if (r.Right <= r.Left) break;  // the add has ended
      seen = r;
      shown = X().ScreenPixels(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
      std::size_t faced = 0, dark = 0;
      for (unsigned long p : shown) {
        faced += p == face;
        dark += (p >> 16 & 0xff) < 96 && (p >> 8 & 0xff) < 96 && (p & 0xff) < 96;
      }
      drawn = !shown.empty() && faced > shown.size() / 2 && dark > 50 && dark < shown.size() / 5;
      if (!drawn) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ForceDirectories(Utf8ToAnsi(BR_BINARY_DIR "/operator"));
    std::ofstream ppm(BR_BINARY_DIR "/operator/BigAddScenario-" + step + ".ppm", std::ios::binary);
    ppm << "P6\n" << seen.Right - seen.Left << " " << seen.Bottom - seen.Top << "\n255\n";
    for (unsigned long p : shown) ppm << char(p >> 16 & 0xff) << char(p >> 8 & 0xff) << char(p & 0xff);
    return drawn;
  }
};

// The colleague: only when the first copy starts it. It stands for an operator at another
// computer, so it works its window by the window's commands, not through the X server. Opens the
// register and, every second until told to stop, saves a new record («Коллега1», ...) as the
// card's Ctrl+S does, with the card's checks; a save refused is tried again a second later. Writes down, one
// a line, "stored <surname> <time>" and "refused <message>".
class Colleague : public OperatorTest {
 protected:
  void SetUp() override {
    if (!std::getenv(kColleagueVar)) GTEST_SKIP() << "the colleague of the large add scenario";
    OperatorTest::SetUp();
  }
};

TEST_F(Colleague, SavesACardEverySecond) {
  auto* w = dynamic_cast<TFrmT1*>(OpenRegister(Utf8ToAnsi(std::getenv(kColleagueVar))));
  ASSERT_NE(w, nullptr);
  std::ofstream log(std::getenv(kColleagueLogVar));
  const AnsiString stop = Utf8ToAnsi(std::getenv(kColleagueStopVar));
  // Its window is on another computer's screen, not over the first copy's.
  fmMain->Hide();
  SyncWithWindowSystem();
  log << "ready" << std::endl;
  const auto pause = [] {
    RunMessageLoopUntil([end = Clock::now() + std::chrono::seconds(1)] { return Clock::now() > end; });
  };
  for (int n = 1; !FileExists(stop); ++n) {
    const std::string surname = "Коллега" + std::to_string(n);
    // A new record, as Ctrl+Insert makes it, without the card taking the keyboard of this one
    // screen the copies share.
    w->dbMain->Insert();
    reg_test::FillAllowance(w->RulesT1()->Fields(), surname.c_str());
    w->RulesT1()->Fields().RCOEF->SetAsFloat(1.0);
    for (;;) {
      try {
        w->PostChanges();
        log << "stored " << surname << " " << Now() << std::endl;
        break;
      } catch (const Exception& e) {
        log << "refused " << U(e.Message()) << std::endl;
      }
      pause();
    }
    pause();
  }
}

TEST_F(BigAddScenario, AColleaguesCardsAreStoredWhileTwentyThousandRowsComeInAndAStoppedAddLeavesNone) {
  const AnsiString reg = MakeRegister("SOBES08040.dbf", kRegisterRows);
  ForceDirectories(Dir.Path("mail"));
  const AnsiString file = Dir.Path("mail/SOBES08041.dbf");
  reg_test::MakeRegisterFile(file, *DM, kFileRows);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  const std::string log = BR_BINARY_DIR "/operator/colleague-cards.txt";
  const std::string stop = U(Dir.Path("stop-colleague"));
  std::remove(log.c_str());
  const pid_t colleague =
      StartOtherCopy("Colleague.SavesACardEverySecond", "BR_COLLEAGUE_",
                     {std::string(kColleagueVar) + "=" + U(reg), std::string(kColleagueLogVar) + "=" + log,
                      std::string(kColleagueStopVar) + "=" + stop},
                     BR_BINARY_DIR "/operator/colleague.log");
  ASSERT_GT(colleague, 0);
  const auto lines = [&] {
    std::vector<std::string> out;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  double addStart = 0, addEnd = 0;
  bool drawn = false;
  std::string added, stopped, question, progressLine;
  int rowsAfterStop = -1;
  TToolButton* refresh = RefreshButton();
  ASSERT_NE(refresh, nullptr);
  TSlowLink slowLink;
  TFileSystem* before = nullptr;
  bool slowed = false;
  Operate([&] {
    AwaitElsewhere([&] { return !lines().empty(); }, "the colleague to open the register");
    Ui<bool>([&] {
      before = SetFileSystem(&slowLink);
      slowed = true;
      return true;
    });
    // The colleague's window came up and went: a click brings this one forward again.
    Click(w->grdMain);
    addStart = Now();
    ASSERT_NO_FATAL_FAILURE(StartAddFromFileByKeys(file));
    // The program is busy with the add from here on; the window shows once it has taken a second.
    AwaitElsewhere([&] { return Ui<bool>([] { return ShownProgress() != nullptr; }); },
                   "the add's progress window");
    drawn = ProgressDrawn("adding");
    added = U(WaitForTheAddsMessage());
    addEnd = Now();
    Shot("added");
    Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    std::ofstream{stop};
    EXPECT_EQ(WaitForOtherCopy(colleague), child_process::EndedWith(0))
        << "the colleague: see build/operator/colleague.log";

    // Once more, «Да» to the question, and Escape once rows are being added.
    ASSERT_NO_FATAL_FAILURE(StartAddFromFileByKeys(file));
    // The question, answered «Да» (Shift+Tab to it, Enter); the add runs from that key on.
    question = U(WaitForMessage());
    Key("shift+Tab");
    X().Key("Return");
    AwaitElsewhere(
        [&] {
          progressLine = U(Ui<AnsiString>([] { return ProgressLine(); }));
          return progressLine.rfind("Добавлено записей: ", 0) == 0 &&
                 progressLine != "Добавлено записей: 0 из 20000";
        },
        "the second add's progress window counting the rows added");
    Key("Escape");
    stopped = Answer("Return");
    // The list as read anew: a card the colleague saved after the first add had shown its rows
    // is in the file, and a window shows another copy's records once it reads the file again.
    Click(refresh);
    rowsAfterStop = Ui<int>([&] { return w->dbMain->RecordCount(); });
  });
  if (slowed) SetFileSystem(before);
  // The colleague's cards: each stored, once; any refused meanwhile in the new words.
  const std::vector<std::string> said = lines();
  int stored = 0, during = 0;
  for (const std::string& line : said) {
    if (line.rfind("stored ", 0) == 0) {
      ++stored;
      const double at = std::stod(line.substr(line.rfind(' ') + 1));
      during += at > addStart && at < addEnd;
    } else if (line.rfind("refused ", 0) == 0) {
      EXPECT_EQ(line.substr(8), U(dbf::AddingMessage(reg))) << "a card refused in other words";
    }
  }
  EXPECT_GT(during, 0) << "no card was saved while the add ran: " << addEnd - addStart << " s";
  EXPECT_EQ(added, "Добавлено записей: " + std::to_string(kFileRows));
  EXPECT_TRUE(drawn)
      << "the progress window was not seen drawn: see build/operator/BigAddScenario-adding.ppm";
  EXPECT_EQ(question.find("Записей, которые уже есть в реестре: 20000 (из 20000 в файле)."), 0u) << question;
  EXPECT_EQ(stopped, U(AddStoppedMessage()));
  const int expected = kRegisterRows + kFileRows + stored;
  EXPECT_EQ(rowsAfterStop, expected);
  const std::vector<std::string> rows = StoredSurnames(reg);
  EXPECT_EQ(int(rows.size()), expected);
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                          [](const std::string& s) { return s.rfind("Коллега", 0) == 0; }),
            stored);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "Фамилия20000"), 1) << "the stopped add left a row";
  const std::string live = peer_witness::LiveByDbfread(reg, "LNAME");
  EXPECT_EQ(std::count(live.begin(), live.end(), '\n'), expected);
}

}  // namespace
}  // namespace op_test
