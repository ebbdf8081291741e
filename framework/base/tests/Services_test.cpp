/*
 * Tests the calls code without windows uses: boxes answered by their default button, or by a
 * TScriptedMessageBoxes that records each call; a replaceable tick source; and Halt, which a
 * TScriptedHalt turns into an exception that keeps the exit code, while without one it ends the
 * process.
 */
#include <gtest/gtest.h>

#include "framework/base/Services.h"

// Code without windows asks through the same calls as the windows do; with no user-interface
// layer installed the box is answered as a user pressing Enter would.
TEST(HeadlessServices, BoxesWithoutAWindowSystemGetTheirDefaultButton) {
  // MB_DEFBUTTON2 names the second of Yes and No, so No comes back.
  EXPECT_EQ(ShowMessageBox("Удалить запись?"_a, "", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(ShowMessageBox("x", "", MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
  EXPECT_EQ(ShowMessageBox("x", "", MB_OK | MB_DEFBUTTON3), IDOK) << "a default past the last button is the first";
  // Yes is answered when offered, even listed second; without it, here, No.
  EXPECT_EQ(MessageDlg("x", mtConfirmation, {mbNo, mbYes}), mrYes);
  EXPECT_EQ(MessageDlg("x", mtConfirmation, {mbNo, mbCancel}), mrNo);
}

TEST(HeadlessServices, ScriptedBoxesSeeCaptionsAndTickSourceIsReplaceable) {
  {
    TScriptedMessageBoxes boxes;
    // One answer is scripted; the MessageDlg after it still counts as a recorded call.
    boxes.Answer(IDYES);
    EXPECT_EQ(ShowMessageBox("Завершить работу?"_a, "", MB_YESNO), IDYES);
    MessageDlg("m", mtWarning, {mbOK});
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[0].Caption, "Error") << "an empty caption is the platform's";
    EXPECT_EQ(boxes.Calls()[1].Caption, "Warning");
  }
  DWORD before = GetTickCount();
  SetTickSource([] { return DWORD(5); });
  EXPECT_EQ(GetTickCount(), 5u);
  // Handing back nullptr puts the real clock back for the tests that follow.
  SetTickSource(nullptr);
  EXPECT_GE(GetTickCount(), before) << "the monotonic clock never runs back";
}

TEST(HeadlessServices, InputBoxesAnswerFromTheScriptOrKeepTheirDefault) {
  AnsiString value = "12";
  EXPECT_TRUE(InputQuery("", "Номер месяца"_a, value)) << "without a window system: OK, as Enter would";
  EXPECT_EQ(value, "12");
  TScriptedMessageBoxes boxes;
  // Scripted answers go to boxes in order: "03" to the first, a cancel to the second, and the
  // third finds none left.
  boxes.AnswerInput("03");
  boxes.CancelInput();
  EXPECT_EQ(InputBox("", "Номер месяца"_a, "12"), "03");
  value = "keep";
  EXPECT_FALSE(InputQuery("Поиск"_a, "Текст"_a, value));
  EXPECT_EQ(value, "keep") << "a cancelled box changes nothing";
  EXPECT_EQ(InputBox("", "p", "default"), "default") << "nothing scripted: the default comes back";
  ASSERT_EQ(boxes.Calls().size(), 3u);
  EXPECT_TRUE(boxes.Calls()[0].IsInput);
  EXPECT_EQ(boxes.Calls()[0].Text, "Номер месяца"_a);
  EXPECT_EQ(boxes.Calls()[0].Value, "12");
  EXPECT_EQ(boxes.Calls()[1].Caption, "Поиск"_a);
}

TEST(HeadlessServices, HaltEndsWhatFollowsItWithTheExitCode) {
  TScriptedHalt halt;
  bool after = false;
  try {
    Halt(3);
    after = true;
  } catch (const EHalt&) {
  }
  EXPECT_FALSE(after);
  EXPECT_TRUE(halt.Called());
  EXPECT_EQ(halt.ExitCode(), 3);
  // It is silent for the exception handlers.
  EXPECT_THROW(Halt(0), EAbort);
}

TEST(HeadlessServicesDeathTest, HaltEndsTheProcessWithItsCode) {
  // No TScriptedHalt is set, so Halt really exits and must run in a death-test child.
  EXPECT_EXIT(Halt(7), ::testing::ExitedWithCode(7), "");
}
