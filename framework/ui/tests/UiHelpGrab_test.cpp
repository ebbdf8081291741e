// Context help through its replaceable service, and windows' pixels grabbed into bitmaps.
#include "framework/base/FileSystem.h"
#include "framework/ui/ExtCtrls.h"
#include "framework/ui/Help.h"
#include "framework/ui/ScreenGrab.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

using HelpAndGrab = uitest::UiTest;

// The hint's part after the bar is its long part, which the platform's help shows. The scripted
// help in the braces lives only until the closing brace, so the later calls reach the platform's
// service instead.
TEST_F(HelpAndGrab, HelpRequestsCarryTheTopicTheControlAndTheHelpFile) {
  TForm* form = MakeForm();
  auto* button = new TButton(form);
  button->SetParent(form);
  button->SetHint("Печать|Печать отчета"_a);
  SetHelpFile("program.hlp");
  {
    // While this object exists, help requests are recorded in Requests() with the current help
    // file, context and control.
    TScriptedHelp help;
    EXPECT_TRUE(ShowHelpPopup(203, button, TPoint{10, 20}));
    ASSERT_EQ(help.Requests().size(), 1u);
    EXPECT_EQ(help.Requests()[0].HelpFile, "program.hlp");
    EXPECT_EQ(help.Requests()[0].Context, 203);
    EXPECT_EQ(help.Requests()[0].Control, button);
  }
  // The platform's service shows the long part of the control's hint; nothing without one.
  form->Show();
  EXPECT_TRUE(ShowHelpPopup(1, button, TPoint{10, 20}));
  button->SetHint("");
  EXPECT_FALSE(ShowHelpPopup(1, button, TPoint{10, 20}));
  // No control means there is no hint to show, so the call reports false as with an empty hint.
  EXPECT_FALSE(ShowHelpPopup(1, nullptr, TPoint{10, 20}));
  // Clears the help file so it does not carry over into later tests.
  SetHelpFile("");
}

class TRedBox : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;

 protected:
  // A 60 by 40 grab of this control has blue at (5, 5) inside the 10 by 10 square and red at (30,
  // 20).
  void Paint() override {
    Canvas()->Brush()->SetColor(clRed);
    Canvas()->FillRect(ClientRect());
    Canvas()->Brush()->SetColor(clBlue);
    Canvas()->FillRect(Rect(0, 0, 10, 10));
  }
};

TEST_F(HelpAndGrab, AShownWindowsPixelsComeIntoABitmap) {
  TForm* form = MakeForm(200, 150);
  auto* box = new TRedBox(form);
  box->SetParent(form);
  box->SetBounds(20, 30, 60, 40);
  TBitmap shot;
  // A control whose form was never shown has no pixels to grab, so the call fails and leaves the
  // bitmap as it was.
  EXPECT_FALSE(GrabWindow(box, shot)) << "not shown";
  form->Show();
  uitest::Pump(50);
  ASSERT_TRUE(GrabWindow(box, shot));
  // The shot is the control's own size from SetBounds, not the form's.
  EXPECT_EQ(shot.Width(), 60);
  EXPECT_EQ(shot.Height(), 40);
  EXPECT_EQ(shot.Canvas()->Pixels(5, 5), clBlue);
  EXPECT_EQ(shot.Canvas()->Pixels(30, 20), clRed);
  TTempDirectory dir;
  ASSERT_TRUE(SaveBitmapToPng(shot, dir.File("box.png")));
  TBitmap back;
  back.LoadFromFile(dir.File("box.png"));
  EXPECT_EQ(back.Canvas()->Pixels(30, 20), clRed);
}

}  // namespace
