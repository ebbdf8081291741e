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
#include "registers/operator_tests/AddScenario.h"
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

// The monotonic clock's seconds, which both copies read alike (one machine).
double Now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

class BigAddScenario : public AddScenarioTest {
 protected:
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
    drawn = ProgressDrawn("BigAddScenario-adding");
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
