// Two running copies of the program on one register, as two operators of an office have it: one
// copy deletes a record while the other edits it on the card. The edit's post is refused, and the
// record stays deleted. The second copy is this test program started again in a process of its
// own, which runs only SecondCopy.DeletesTheRecordItIsToldOf and works its own window through the
// X server like the first.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/base/tests/ChildProcess.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrame.h"
#include "storage/tests/PeerWitness.h"


namespace op_test {
namespace {

constexpr const char* kRegisterVar = "BR_SECOND_COPY_REGISTER";
constexpr const char* kRowVar = "BR_SECOND_COPY_ROW";

class TwoCopiesScenario : public OperatorTest {
 protected:
  // Starts the second copy on `reg` to delete row `row` and waits for it (a wait's time at most): how
  // it ended. Its output goes to build/operator/second-copy.log.
  child_process::TEnd RunSecondCopy(const AnsiString& reg, int row) {
    const pid_t pid = StartOtherCopy(
        "SecondCopy.DeletesTheRecordItIsToldOf", "BR_SECOND_COPY_",
        {std::string(kRegisterVar) + "=" + U(reg), std::string(kRowVar) + "=" + std::to_string(row)},
        BR_BINARY_DIR "/operator/second-copy.log");
    return WaitForOtherCopy(pid);
  }
};

// The second copy: only when the first starts it.
class SecondCopy : public OperatorTest {
 protected:
  void SetUp() override {
    if (!std::getenv(kRegisterVar)) GTEST_SKIP() << "the second copy of the two-copies scenario";
    OperatorTest::SetUp();
  }
};

TEST_F(SecondCopy, DeletesTheRecordItIsToldOf) {
  const AnsiString reg = Utf8ToAnsi(std::getenv(kRegisterVar));
  const int row = std::atoi(std::getenv(kRowVar));
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  const int rows = w->dbMain->RecordCount();
  Operate([&] {
    ASSERT_NO_FATAL_FAILURE(PickRow(w, row));
    Key("ctrl+Delete");
    EXPECT_EQ(U(WaitForMessage()), "Удалить запись?");
    Key("Return");
    WaitUntil([&] { return w->dbMain->RecordCount() == rows - 1; }, "not deleted");
    Shot("deleted");
  });
}

TEST_F(TwoCopiesScenario, ARecordTheOtherCopyDeletedStaysDeletedWhenThisCopyPostsItsEdit) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 3);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  TToolButton* refresh = nullptr;
  for (int i = 0; i < fmMain->ToolBar1->ButtonCount(); ++i)
    if (fmMain->ToolBar1->Buttons(i)->Action() == fmMain->acRefresh) refresh = fmMain->ToolBar1->Buttons(i);
  ASSERT_NE(refresh, nullptr);
  Operate([&] {
    // This copy: the second row on the card, its first name being changed.
    ASSERT_NO_FATAL_FAILURE(PickRow(w, 2));
    Key("ctrl+Return");
    WaitUntil([&] { return w->CardShown(); }, "the card");
    ClickAndType(w->eNAME, "Анна");
    WaitUntil([&] { return w->IsEditing(); }, "the edit did not begin");

    // The other copy deletes that row meanwhile.
    EXPECT_EQ(RunSecondCopy(reg, 2), child_process::EndedWith(0))
        << "the second copy: see build/operator/second-copy.log";

    // Back in this copy, the edit posted: refused, and the edit is still there to see.
    Click(w->eNAME);
    WaitUntil([&] { return fmMain->Active() && w->eNAME->Focused(); }, "this copy's card again");
    Key("ctrl+s");
    EXPECT_EQ(U(WaitForMessage()), "Запись удалена другим пользователем.");
    Shot("refused");
    Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
    EXPECT_TRUE(Ui<bool>([&] { return w->IsEditing(); }));

    // Given up (Ctrl+C cancels the edit) and the list read again: the row is gone.
    Key("ctrl+c");
    WaitUntil([&] { return !w->IsEditing(); }, "the edit was not cancelled");
    Key("ctrl+Return");
    WaitUntil([&] { return w->GridShown(); }, "the list");
    EXPECT_TRUE(NoModalWindow()) << "the cancelled edit of a deleted record raised a message";
    Click(refresh);
    WaitUntil([&] { return w->dbMain->RecordCount() == 2; }, "the deleted row is still listed");
    Shot("refreshed");
  });
  EXPECT_EQ(peer_witness::LiveByDbfread(reg, "LNAME"), "Фамилия1\nФамилия3\n");
}

}  // namespace
}  // namespace op_test
