// Message boxes, the exception handler's box, the beep and the tick count through their
// scripted doubles.
#include "framework/ui/tests/UiTestSupport.h"

namespace {

// Each test starts with the application titled "Реестры", so boxes whose caption comes from the
// title can be told apart from those captioned by the window system or by the dialog type.
class Services : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Application->SetTitle("Реестры"_a);
  }
};

// Only the first box takes the scripted IDNO. The three after it have no script, so each answers
// with its default button: the second button, No, under MB_DEFBUTTON2, and the first, OK,
// otherwise.
TEST_F(Services, ScriptedMessageBoxAnswerReachesTheCaller) {
  Boxes.Answer(IDNO);
  EXPECT_EQ(Application->MessageBox("Завершить работу?"_a, Application->Title(), MB_YESNO | MB_ICONQUESTION),
            IDNO);
  // Without a script the default button answers, as Enter would.
  EXPECT_EQ(Application->MessageBox("x", "c", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(Application->MessageBox("x", "c", MB_OKCANCEL), IDOK);
  EXPECT_EQ(Application->MessageBox("no caption"), IDOK);
  ASSERT_EQ(Boxes.Calls().size(), 4u);
  EXPECT_EQ(Boxes.Calls()[0].Text, "Завершить работу?"_a);
  EXPECT_EQ(Boxes.Calls()[0].Caption, "Реестры"_a);
  // 36 is MB_YESNO (4) plus MB_ICONQUESTION (32), recorded just as the caller passed them.
  EXPECT_EQ(Boxes.Calls()[0].Flags, 36u);
  EXPECT_FALSE(Boxes.Calls()[0].IsDialog);
  EXPECT_EQ(Boxes.Calls()[3].Caption, "Error");  // as the window system names a box without one
}

// MessageDlg calls are recorded as dialogs with their button set, and their caption comes from the
// message type rather than the application title.
TEST_F(Services, MessageDlgNamesItsKindAndReturnsModalResults) {
  Boxes.Answer(mrAll);
  EXPECT_EQ(MessageDlg("Игнорировать ошибку?"_a, mtError, {mbYes, mbNo, mbAll}), mrAll);
  // With no script left, the first button of each set answers: OK for mbOKCancel and No for {mbNo,
  // mbCancel}.
  EXPECT_EQ(MessageDlg("Delete record?", mtConfirmation, mbOKCancel), mrOk);
  EXPECT_EQ(MessageDlg("q", mtWarning, {mbNo, mbCancel}), mrNo);
  // ShowMessage is the fourth recorded call: a custom-type dialog with OK alone, captioned with
  // the application title.
  ShowMessage("Готово"_a);
  ASSERT_EQ(Boxes.Calls().size(), 4u);
  EXPECT_TRUE(Boxes.Calls()[0].IsDialog);
  EXPECT_EQ(Boxes.Calls()[0].Caption, "Error");
  EXPECT_EQ(Boxes.Calls()[0].Buttons, (TMsgDlgButtons{mbYes, mbNo, mbAll}));
  EXPECT_EQ(Boxes.Calls()[1].Caption, "Confirmation");
  EXPECT_EQ(Boxes.Calls()[3].Caption, "Реестры"_a);
  EXPECT_EQ(Boxes.Calls()[3].Type, mtCustom);
  EXPECT_EQ(Boxes.Calls()[3].Buttons, TMsgDlgButtons{mbOK});

  // What the program does while a box is up can be checked from OnShow.
  Boxes.OnShow = [](const TScriptedMessageBoxes::TCall& call) { return call.Text == "stop" ? mrCancel : 0; };
  EXPECT_EQ(MessageDlg("stop", mtInformation, mbOKCancel), mrCancel);
}

// A period is added to texts that end without one ("x' не найден" becomes "...найден."), while
// texts already ending in "!" or "." stay as they are. EAbort shows nothing, so five exceptions
// give four boxes.
TEST_F(Services, UnhandledExceptionsShowTheirMessageAndAbortIsSilent) {
  try {
    throw Exception("Файл 'x' не найден"_a);
  } catch (...) {
    HandleCurrentException();  // the program-wide hook goes to the application
  }
  Application->HandleException(Exception("Не верно установлена системная дата на компьютере!"_a));
  Application->HandleException(Exception("Open: Table file not found"));
  Application->HandleException(Exception("Done."));
  Application->HandleException(EAbort());
  ASSERT_EQ(Boxes.Calls().size(), 4u);
  EXPECT_EQ(Boxes.Calls()[0].Text, "Файл 'x' не найден."_a);
  EXPECT_EQ(Boxes.Calls()[0].Caption, "Реестры"_a);
  EXPECT_EQ(Boxes.Calls()[0].Flags, unsigned(MB_OK | MB_ICONSTOP));
  EXPECT_EQ(Boxes.Calls()[1].Text, "Не верно установлена системная дата на компьютере!"_a);
  EXPECT_EQ(Boxes.Calls()[2].Text, "Open: Table file not found.");
  EXPECT_EQ(Boxes.Calls()[3].Text, "Done.");

  std::string seen;
  // Once OnException is set, the hook gets the exception instead of a box, so the count stays at
  // four. "quiet" still being there shows that the EAbort did not overwrite it.
  Application->OnException = [&](TObject*, const std::exception& e) { seen = e.what(); };
  Application->HandleException(Exception("quiet"));
  Application->HandleException(EAbort());
  EXPECT_EQ(seen, "quiet");
  EXPECT_EQ(Boxes.Calls().size(), 4u);
  // Cleared here because the hook captures the local `seen`, which goes out of scope when the test
  // ends.
  Application->OnException = nullptr;
}

TEST_F(Services, BeepAndTickCountAreReplaceable) {
  {
    // TScriptedBeep records beep types while it is in scope; a plain Beep() is recorded as
    // MB_BEEP_DEFAULT.
    TScriptedBeep beeps;
    MessageBeep(MB_ICONHAND);
    Beep();
    EXPECT_EQ(beeps.Types(), (std::vector<unsigned>{MB_ICONHAND, MB_BEEP_DEFAULT}));
  }
  DWORD fake = 1000;
  // SetTickSource returns the source it replaces. Restoring it puts GetTickCount back on the real
  // clock, and 20 ms of pumping must then move the count on by at least 15.
  TTickSource old = SetTickSource([&] { return fake; });
  EXPECT_EQ(GetTickCount(), 1000u);
  fake = 3500;
  EXPECT_EQ(GetTickCount(), 3500u);
  SetTickSource(old);
  DWORD a = GetTickCount();
  uitest::Pump(20);
  EXPECT_GE(GetTickCount() - a, 15u);
}

}  // namespace
