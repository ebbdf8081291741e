#include <gtest/gtest.h>

#include "framework/base/Services.h"

// Code without windows asks through the same calls as the windows do; with no user-interface
// layer installed the box is answered as a user pressing Enter would.
TEST(HeadlessServices, BoxesWithoutAWindowSystemGetTheirDefaultButton) {
  EXPECT_EQ(ShowMessageBox("Удалить запись?"_a, "", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(ShowMessageBox("x", "", MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
  EXPECT_EQ(ShowMessageBox("x", "", MB_OK | MB_DEFBUTTON3), IDOK) << "a default past the last button is the first";
  EXPECT_EQ(MessageDlg("x", mtConfirmation, {mbNo, mbYes}), mrYes);
  EXPECT_EQ(MessageDlg("x", mtConfirmation, {mbNo, mbCancel}), mrNo);
}

TEST(HeadlessServices, ScriptedBoxesSeeCaptionsAndTickSourceIsReplaceable) {
  {
    TScriptedMessageBoxes boxes;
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
  SetTickSource(nullptr);
  EXPECT_GE(GetTickCount(), before) << "the monotonic clock never runs back";
}
