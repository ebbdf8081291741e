// One file of 20,000 rows added to one register by two copies of the program started at once, as
// two operators of an office add the same mail: this copy by the keys (F10, «Добавить из файла»,
// the file's name, Enter) a moment after the other (this test program started again, standing for
// a workstation whose screen is elsewhere, worked by its window's commands, every question
// answered as its default button answers it, «Нет»). The later add waits for the earlier one, its
// progress window saying that another user adds records to this register, then finds the 20,000
// rows in the register and asks; «Нет» (Enter) adds none of them. The register holds 20,000 rows,
// as dbfread reads it too (before, both said «Добавлено записей: 20000» and it held 40,000).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "framework/base/FileSystem.h"
#include "framework/ui/Graphics.h"
#include "framework/base/tests/ChildProcess.h"
#include "registers/operator_tests/AddScenario.h"
#include "registers/uCustFrame.h"
#include "registers/uReadProgress.h"
#include "reports/FR_progr.h"
#include "storage/tests/PeerWitness.h"

namespace op_test {
namespace {

constexpr int kFileRows = 20000;
constexpr const char* kRegisterVar = "BR_OTHER_ADDER_REGISTER";
constexpr const char* kFileVar = "BR_OTHER_ADDER_FILE";
constexpr const char* kGoVar = "BR_OTHER_ADDER_GO";
constexpr const char* kLogVar = "BR_OTHER_ADDER_LOG";

// The lines of a text file.
std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A message's text on one line.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

// The other copy: only when the first starts it. Opens the register, writes "ready", and once
// the word is there adds the file; writes down what it was told, "said <text>" a line, and
// "raised <text>" for a failure.
class OtherAdder : public OperatorTest {
 protected:
  void SetUp() override {
    if (!std::getenv(kRegisterVar)) GTEST_SKIP() << "the other copy of the add-at-once scenario";
    OperatorTest::SetUp();
  }
};

TEST_F(OtherAdder, AddsTheFileWhenTold) {
  TCustFrame* w = OpenRegister(Utf8ToAnsi(std::getenv(kRegisterVar)));
  ASSERT_NE(w, nullptr);
  const AnsiString file = Utf8ToAnsi(std::getenv(kFileVar)), go = Utf8ToAnsi(std::getenv(kGoVar));
  std::ofstream log(std::getenv(kLogVar));
  // Its windows are on another computer's screen: none over the first copy's, its progress
  // window never due, its questions answered by their default buttons.
  fmMain->Hide();
  SyncWithWindowSystem();
  SetReadProgressClock([start = Clock::now()] { return start; });
  TScriptedMessageBoxes boxes;
  TSlowLink slowLink;
  TScopedFileSystem slowed(slowLink);
  log << "ready" << std::endl;
  const auto end = Clock::now() + std::chrono::minutes(2);
  RunMessageLoopUntil([&] { return FileExists(go) || Clock::now() > end; });
  ASSERT_TRUE(FileExists(go)) << "the word to add never came";
  try {
    w->AddFromFile(file);
  } catch (const Exception& e) {
    log << "raised " << OneLine(U(e.Message())) << std::endl;
  }
  for (const auto& call : boxes.Calls()) log << "said " << OneLine(U(call.Text)) << std::endl;
  SetReadProgressClock(nullptr);
}

class AddAtOnceScenario : public AddScenarioTest {
 protected:
  // Waits for the add's first message box, noting whether its progress window said meanwhile that
  // another user adds records to this register (and leaving a picture of that). Both adds take as
  // long as the machine makes them (minutes under the sanitizers): a wait runs out only where
  // neither the register `reg` (the other copy's rows) nor this copy's progress window changed for
  // a whole wait, as in a hung add.
  std::string WaitForTheAddsFirstMessage(bool& waitSaid, const AnsiString& reg) {
    const AnsiString waitLine = "Другой пользователь добавляет записи в этот реестр"_a;
    bool shown = false;
    AnsiString seenLine;
    Int64 seenSize = -1;
    for (bool ended = false; !ended;) {
      AwaitElsewhere(
          [&] {
            bool said = false;
            AnsiString line;
            ended = Ui<bool>([&] {
              for (const TShownWindow& w : ShownWindows())
                if (w.Innermost && w.Active && w.Modal && w.Caption.find(kProgramTitle) != AnsiString::npos)
                  return true;
              if (TfrProgressForm* f = ShownProgress()) {
                line = f->Label2->Caption();
                said = line.rfind(waitLine, 0) == 0;
              }
              return false;
            });
            if (said && !waitSaid) {
              waitSaid = true;
              shown = true;
              WaitDrawn = ProgressDrawn("AddAtOnceScenario-waiting", false);
            }
            TFileInfo info;
            const Int64 size = FileSystem().PathInfo(reg, info) ? info.Size : -1;
            const bool moved = line != seenLine || size != seenSize;
            seenLine = line;
            seenSize = size;
            return ended || moved;
          },
          "the add's first message, the other copy's rows or this copy's progress to move on");
    }
    if (shown) std::printf("[ add at once ] this copy's progress window said that another user adds records\n");
    return U(WaitForMessage());
  }
  bool WaitDrawn = false;  // the progress window was seen drawn saying so
};

TEST_F(AddAtOnceScenario, OneFileStartedOnTwoCopiesAtOnceComesInOnceAndTheLaterAddAsks) {
  const AnsiString reg = MakeRegister("SOBES08050.dbf", 0);
  ForceDirectories(Dir.Path("mail"));
  const AnsiString file = Dir.Path("mail/SOBES08051.dbf");
  reg_test::MakeRegisterFile(file, *DM, kFileRows);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  const std::string log = BR_BINARY_DIR "/operator/other-adder.txt";
  const std::string go = U(Dir.Path("go"));
  std::remove(log.c_str());
  const pid_t other = StartSecondProcess(
      "OtherAdder.AddsTheFileWhenTold", "BR_OTHER_ADDER_",
      {std::string(kRegisterVar) + "=" + U(reg), std::string(kFileVar) + "=" + U(file),
       std::string(kGoVar) + "=" + go, std::string(kLogVar) + "=" + log},
      BR_BINARY_DIR "/operator/other-adder.log");
  ASSERT_GT(other, 0);
  std::string first, last;
  bool waitSaid = false;
  Operate([&] {
    AwaitElsewhere([&] { return !Lines(log).empty(); }, "the other copy to open the register");
    // The other copy's window came up and went: a click brings this one forward again.
    Click(w->grdMain);
    // Both adds start together: the other on the word, this one with Enter a moment later.
    StartAddFromFileByKeys(file, [&] {
      std::ofstream{go};
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    first = WaitForTheAddsFirstMessage(waitSaid, reg);
    Shot("first message");
    if (first.rfind("Записей, которые уже есть в реестре", 0) == 0) {
      Key("Return");  // «Нет»: the button Enter presses
      WaitUntil([&] { return ActiveModalText() != first && !ActiveModalText().empty(); },
                "the message after the answer");
      last = Answer("Return");
    } else {
      Key("Return");
      WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    }
    EXPECT_EQ(WaitForOtherCopy(other), child_process::EndedWith(0))
        << "the other copy: see build/operator/other-adder.log";
  });
  std::vector<std::string> said;
  for (const std::string& line : Lines(log))
    if (line.rfind("said ", 0) == 0 || line.rfind("raised ", 0) == 0) said.push_back(line);
  const std::string added = "Добавлено записей: " + std::to_string(kFileRows);
  const std::string asked = "Записей, которые уже есть в реестре: " + std::to_string(kFileRows) + " (из " +
                            std::to_string(kFileRows) + " в файле).";
  const std::string none = "Не добавлено записей, которые уже есть в реестре: " + std::to_string(kFileRows);
  if (first == added) {
    // This copy's add came first: the other asked and added none.
    ASSERT_EQ(said.size(), 2u) << (said.empty() ? "" : said[0]);
    EXPECT_EQ(said[0].rfind("said " + asked, 0), 0u) << said[0];
    EXPECT_EQ(said[1].rfind("said Добавлено записей: 0", 0), 0u) << said[1];
    EXPECT_NE(said[1].find(none), std::string::npos) << said[1];
  } else {
    EXPECT_EQ(first.rfind(asked, 0), 0u) << first;
    EXPECT_EQ(last.rfind("Добавлено записей: 0", 0), 0u) << last;
    EXPECT_NE(last.find(none), std::string::npos) << last;
    EXPECT_EQ(said, std::vector<std::string>{"said " + added});
    EXPECT_TRUE(waitSaid) << "this copy's add did not say that it waited for the other's";
    EXPECT_TRUE(WaitDrawn) << "the progress window saying so was not seen drawn: see "
                              "build/operator/AddAtOnceScenario-waiting.ppm";
  }
  EXPECT_EQ(StoredSurnames(reg).size(), std::size_t(kFileRows)) << "the file's rows added twice";
  const std::string live = peer_witness::LiveByDbfread(reg, "LNAME");
  EXPECT_EQ(std::count(live.begin(), live.end(), '\n'), kFileRows);
}

}  // namespace
}  // namespace op_test
