// Two running copies of the program on one register, as two colleagues of an office have it: this
// copy has a recipient's card open with a first name typed and not saved; the other copy changes
// the same recipient's patronymic on its card and saves it. This copy's Ctrl+S then asks, on this
// copy's screen, what to keep, naming the patronymic and both values; Escape goes back to the card
// with nothing written, and the next Ctrl+S asks again; «Да» keeps the colleague's values, which
// the file then holds, as another program (dbfread) reads it. Answered «Нет» instead, with a new
// start of the payments typed and «Сумма» left empty, the colleague's patronymic is kept, the
// card's start written over, and the amount computed for the period the record then has, nothing
// more asked. The other copy is this test program started again in a process of its own, running
// only ColleagueCopy.SavesAPatronymic and working its own window through the X server like this
// one.
#include <cstdlib>
#include <string>

#include "framework/base/tests/ChildProcess.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrame.h"
#include "registers/ufrmt1.h"

namespace op_test {
namespace {

constexpr const char* kRegisterVar = "BR_COLLEAGUE_COPY_REGISTER";

// The colleague's copy: only when the first copy starts it.
class ColleagueCopy : public OperatorTest {
 protected:
  void SetUp() override {
    if (!std::getenv(kRegisterVar)) GTEST_SKIP() << "the colleague's copy of the edit-conflict scenario";
    OperatorTest::SetUp();
  }
};

TEST_F(ColleagueCopy, SavesAPatronymic) {
  TCustFrame* w = OpenRegister(Utf8ToAnsi(std::getenv(kRegisterVar)));
  ASSERT_NE(w, nullptr);
  Operate([&] {
    ASSERT_NO_FATAL_FAILURE(PickRow(w, 1));
    Key("ctrl+Return");
    WaitUntil([&] { return w->CardShown() && w->eMNAME->Showing(); }, "the colleague's card");
    ClickAndType(w->eMNAME, "Сергеевна");
    Post(w, "the colleague's patronymic");
    Shot("saved");
  });
}

class EditConflictScenario : public OperatorTest {
 protected:
  // Starts the colleague's copy on `reg` and waits for it (a wait's time at most): how it ended.
  // Its output goes to build/operator/colleague-copy.log.
  child_process::TEnd RunColleagueCopy(const AnsiString& reg) {
    const pid_t pid = StartOtherCopy("ColleagueCopy.SavesAPatronymic", "BR_COLLEAGUE_COPY_",
                                     {std::string(kRegisterVar) + "=" + U(reg)},
                                     BR_BINARY_DIR "/operator/colleague-copy.log");
    return WaitForOtherCopy(pid);
  }
};

TEST_F(EditConflictScenario, ASaveAfterAColleaguesSaveOfTheSameRecordAsksAndKeepsTheColleaguesValues) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  TCustFrame* w = OpenRegister(reg);
  ASSERT_NE(w, nullptr);
  const std::vector<std::string> before = StoredRows(reg, {"FNAME", "MNAME"});
  ASSERT_EQ(before[0], "Мария:Петровна");
  Operate([&] {
    // This copy: the first recipient's card, a new first name typed, not saved.
    ASSERT_NO_FATAL_FAILURE(PickRow(w, 1));
    Key("ctrl+Return");
    WaitUntil([&] { return w->CardShown() && w->eNAME->Showing(); }, "this copy's card");
    ClickAndType(w->eNAME, "Иннокентий");
    WaitUntil([&] { return w->IsEditing(); }, "the edit to begin");

    // The colleague saves a new patronymic of the same recipient meanwhile.
    EXPECT_EQ(RunColleagueCopy(reg), child_process::EndedWith(0))
        << "the colleague's copy: see build/operator/colleague-copy.log";
    const std::vector<std::string> theirs = StoredRows(reg, {"FNAME", "MNAME"});
    EXPECT_EQ(theirs[0], "Мария:Сергеевна") << "the colleague's save";

    // Back in this copy, Ctrl+S: the question, on this copy's screen, says what the colleague
    // changed; nothing is written while it shows.
    Click(w->eNAME);
    WaitUntil([&] { return fmMain->Active() && w->eNAME->Focused(); }, "this copy's card again");
    Key("ctrl+s");
    const std::string asked = U(WaitForMessage());
    for (const char* part : {"Запись «Фамилия1 Иннокентий Петровна» изменил и записал другой пользователь",
                             "Отчество (Получатель пособия): было «Петровна», другой пользователь записал "
                             "«Сергеевна», в карточке «Петровна».",
                             "Оставить значения, записанные другим пользователем?",
                             "Отмена - вернуться к карточке, ничего не записывая."})
      EXPECT_NE(asked.find(part), std::string::npos) << "the question does not say \"" << part << "\":\n"
                                                     << asked;
    Shot("asked");
    EXPECT_EQ(StoredRows(reg, {"FNAME", "MNAME"}), theirs) << "written while the question showed";

    // Escape: back to the card, the typed name still there, nothing written.
    Key("Escape");
    WaitUntil([&] { return NoModalWindow(); }, "the question to close");
    EXPECT_TRUE(Ui<bool>([&] { return w->IsEditing() && w->CardShown(); })) << "not back on the card";
    AwaitText([&] { return w->eNAME->Text(); }, "Иннокентий");
    EXPECT_EQ(StoredRows(reg, {"FNAME", "MNAME"}), theirs) << "going back wrote";

    // Ctrl+S again asks again; Tab goes from «Отмена» on to «Да», and Enter keeps the colleague's
    // values: the edit ends and the card shows what the file holds.
    Click(w->eNAME);
    WaitUntil([&] { return w->eNAME->Focused(); }, "the card again");
    Key("ctrl+s");
    EXPECT_EQ(U(WaitForMessage()), asked) << "the second save asked otherwise";
    Key("Tab");
    Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the question to close");
    WaitUntil([&] { return !w->IsEditing(); }, "the edit to end");
    AwaitText([&] { return w->eNAME->Text(); }, "Мария");
    AwaitText([&] { return w->eMNAME->Text(); }, "Сергеевна");
    Shot("kept");
  });
  EXPECT_EQ(PeerRead(reg, "r['FNAME'] + ' ' + r['MNAME']"),
            (std::vector<std::string>{"Мария Сергеевна", "Мария Петровна"}));
}

TEST_F(EditConflictScenario, WritingMineOverAColleaguesSaveComputesTheAmountForTheRecordWritten) {
  const AnsiString reg = MakeRegister("SOBES08030.dbf", 2);
  {
    // The first recipient's amount empty, as a file added from another program may leave it.
    TComponent owner(nullptr);
    auto* t = new TmDbfTable(&owner);
    t->SetTableName(reg);
    t->SetExclusive(false);
    t->Open();
    t->First();
    t->Edit();
    t->FieldByName("SUM")->Clear();
    t->Post();
  }
  const std::string perRow =
      "r['FNAME'] + ' ' + r['MNAME'] + ' ' + str(r['DBEG']) + ' ' + str(r['DEND']) + ' ' + "
      "('%.2f' % r['SUM'] if r['SUM'] is not None else '-')";
  ASSERT_EQ(PeerRead(reg, perRow)[0], "Мария Петровна 2008-01-01 2008-02-29 -");
  auto* w = OpenRegister<TFrmT1>(reg);
  ASSERT_NE(w, nullptr);
  Operate([&] {
    // This copy: the first recipient's card, the payments' start typed, «Сумма» left empty.
    ASSERT_NO_FATAL_FAILURE(PickRow(w, 1));
    Key("ctrl+Return");
    WaitUntil([&] { return w->CardShown() && w->eDBEG->Showing(); }, "this copy's card");
    EXPECT_EQ(U(Ui<AnsiString>([&] { return w->eSUM->Text(); })), "0.00") << "the card shows an amount";
    Fill(w->eDBEG, "01022008", "the period's start");
    WaitUntil([&] { return w->IsEditing(); }, "the edit to begin");

    // The colleague saves a new patronymic meanwhile; their save computes the empty amount for
    // the period their card shows.
    EXPECT_EQ(RunColleagueCopy(reg), child_process::EndedWith(0))
        << "the colleague's copy: see build/operator/colleague-copy.log";
    EXPECT_EQ(PeerRead(reg, perRow)[0], "Мария Сергеевна 2008-01-01 2008-02-29 3255.00")
        << "the colleague's save";

    // Ctrl+S asks; «Нет» writes this card's start over the colleague's record.
    Click(w->eDBEG);
    WaitUntil([&] { return fmMain->Active() && w->eDBEG->Focused(); }, "this copy's card again");
    Key("ctrl+s");
    const std::string asked = U(WaitForMessage());
    EXPECT_NE(
        asked.find("Отчество (Получатель пособия): было «Петровна», другой пользователь записал «Сергеевна»"),
        std::string::npos)
        << asked;
    EXPECT_NE(
        asked.find("Сумма, не указанная в карточке, будет рассчитана заново по периоду записываемой записи"),
        std::string::npos)
        << asked;
    Shot("asked");
    ClickShown(kProgramTitle, "button", A("Нет"));
    WaitUntil([&] { return !w->IsEditing() || ModalShown(); },
              "the record to be written or a message to show");
    if (Ui<bool>([&] { return w->IsEditing(); })) {
      ADD_FAILURE() << "asked again after «Нет»: " << U(WaitForMessage());
      Key("Escape");
      return;
    }
    AwaitText([&] { return w->eMNAME->Text(); }, "Сергеевна");
    AwaitText([&] { return w->eSUM->Text(); }, "1627.50");
    Shot("written-over");
  });
  // The file as another program reads it: the colleague's patronymic, this card's start, and the
  // amount of February alone (before, the colleague's amount of January and February was asked
  // about, and Enter stored it).
  EXPECT_EQ(PeerRead(reg, perRow),
            (std::vector<std::string>{"Мария Сергеевна 2008-02-01 2008-02-29 1627.50",
                                      "Мария Петровна 2008-01-01 2008-02-29 3255.00"}));
}

}  // namespace
}  // namespace op_test
