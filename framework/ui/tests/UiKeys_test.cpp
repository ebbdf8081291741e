// Keys and focus: virtual-key codes and shift state, 1251 characters, key preview, dialog keys
// (Tab through the tab order, Enter and Escape to the default and cancel buttons) and the exit
// veto.
#include <string>
#include <vector>

#include "framework/ui/tests/UiTestSupport.h"

namespace {

struct TKeyRecord {
  std::string Kind;  // "down", "press", "up"
  Word Key = 0;
  char Char = 0;
  TShiftState Shift;
};

class TKeyProbe : public TCustomControl {
 public:
  explicit TKeyProbe(TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }
  std::vector<TKeyRecord> Keys;
  unsigned DlgCode = DLGC_WANTARROWS | DLGC_WANTCHARS;
  bool WantEnter = false;
  std::vector<std::string> Focus;
  HWND LostTo = nullptr;  // the window that took the focus away

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override {
    Keys.push_back({"down", Key, 0, Shift});
    TCustomControl::KeyDown(Key, Shift);
  }
  void KeyUp(Word& Key, TShiftState Shift) override {
    Keys.push_back({"up", Key, 0, Shift});
    TCustomControl::KeyUp(Key, Shift);
  }
  void KeyPress(char& Key) override {
    Keys.push_back({"press", 0, Key, {}});
    TCustomControl::KeyPress(Key);
  }
  void DoEnter() override {
    Focus.push_back("enter " + Name());
    TCustomControl::DoEnter();
  }
  void DoExit() override {
    Focus.push_back("exit " + Name());
    TCustomControl::DoExit();
  }
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_GETDLGCODE) {
      m.Result = DlgCode;
      return;
    }
    if (m.Msg == WM_KILLFOCUS) LostTo = reinterpret_cast<HWND>(m.WParam);
    if (m.Msg == CM_WANTSPECIALKEY) {
      m.Result = WantEnter && m.WParam == VK_RETURN;
      return;
    }
    TCustomControl::Dispatch(m);
  }
};

// A push button as far as dialog keys go: the default one answers Enter, the cancel one Escape.
class TTestButton : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  bool Default = false;
  bool Cancel = false;
  TModalResult Result = mrNone;
  int Clicks = 0;

 protected:
  void Click() override {
    ++Clicks;
    if (Result != mrNone)
      if (TCustomForm* f = GetParentForm(this)) f->SetModalResult(Result);
    TCustomControl::Click();
  }
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_DIALOGKEY) {
      Word key = LoWord(m.WParam);
      if ((key == VK_RETURN && Default) || (key == VK_ESCAPE && Cancel)) {
        Click();
        m.Result = 1;
        return;
      }
    }
    TCustomControl::Dispatch(m);
  }
};

class Keys : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    form = MakeForm(400, 300);
    for (int i = 0; i < 4; ++i) {
      probes[i] = new TKeyProbe(form);
      probes[i]->SetName("p" + std::to_string(i));
      probes[i]->SetBounds(10 + 60 * i, 10, 50, 30);
      probes[i]->SetParent(form);
    }
    form->Show();
    uitest::Process();
    probes[0]->SetFocus();
    uitest::Process();
  }
  TWinControl* Focused() { return FindControl(GetFocus()); }
  TForm* form = nullptr;
  TKeyProbe* probes[4] = {};
};

TEST_F(Keys, KeyDownCarriesTheVirtualKeyAndShiftStateAndCharactersArriveIn1251) {
  ASSERT_EQ(Focused(), probes[0]);
  TKeyProbe* p = probes[0];
  uitest::SendKey(Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier);
  uitest::SendKey(Qt::Key_F2);
  // The Cyrillic letter on the 'A' key: the key code of 'A', the character in 1251.
  uitest::SendKey(0x0424, Qt::NoModifier, QString::fromUtf8("Ф"));
  uitest::SendKey(Qt::Key_5, Qt::KeypadModifier, "5");
  uitest::SendKey(Qt::Key_C, Qt::ControlModifier, "c");
  uitest::SendKey(Qt::Key_Exclam, Qt::ShiftModifier, "!");

  std::vector<TKeyRecord> downs, presses;
  for (auto& k : p->Keys) (k.Kind == "down" ? downs : k.Kind == "press" ? presses : downs).push_back(k);
  std::vector<TKeyRecord> only;
  for (auto& k : p->Keys)
    if (k.Kind == "down") only.push_back(k);
  ASSERT_EQ(only.size(), 6u);
  EXPECT_EQ(only[0].Key, VK_HOME);
  EXPECT_EQ(only[0].Shift, (TShiftState{ssShift, ssCtrl}));
  EXPECT_EQ(only[1].Key, VK_F2);
  EXPECT_TRUE(only[1].Shift.Empty());
  EXPECT_EQ(only[2].Key, 'A');
  EXPECT_EQ(only[3].Key, VK_NUMPAD5);
  EXPECT_EQ(only[4].Key, 'C');
  EXPECT_EQ(only[4].Shift, TShiftState{ssCtrl});
  EXPECT_EQ(only[5].Key, '1');
  EXPECT_EQ(only[5].Shift, TShiftState{ssShift});

  std::string chars;
  for (auto& k : p->Keys)
    if (k.Kind == "press") chars += k.Char;
  EXPECT_EQ(chars, "Ф"_a + "5" + std::string(1, '\x03') + "!");
  // Every press has its release, with the same key.
  int ups = 0;
  for (auto& k : p->Keys) ups += k.Kind == "up";
  EXPECT_EQ(ups, 6);
}

TEST_F(Keys, AltKeysAreSystemKeysWithoutKeyPress) {
  TKeyProbe* p = probes[0];
  uitest::SendKey(Qt::Key_X, Qt::AltModifier, "x");
  ASSERT_FALSE(p->Keys.empty());
  EXPECT_EQ(p->Keys[0].Kind, "down");
  EXPECT_EQ(p->Keys[0].Key, 'X');
  EXPECT_EQ(p->Keys[0].Shift, TShiftState{ssAlt});
  for (auto& k : p->Keys) EXPECT_NE(k.Kind, "press");
}

TEST_F(Keys, KeyPreviewAndHandlersConsumeKeys) {
  TKeyProbe* p = probes[0];
  std::vector<Word> previewed;
  form->SetKeyPreview(true);
  form->OnKeyDown = [&](TObject*, Word& key, TShiftState) {
    previewed.push_back(key);
    if (key == VK_F5) key = 0;  // the form takes F5 for itself
  };
  form->OnKeyPress = [&](TObject*, char& key) {
    if (key == 'a') key = 'b';  // the form may change a character on its way
  };
  uitest::SendKey(Qt::Key_F5);
  uitest::SendKey(Qt::Key_F6);
  uitest::SendKey(Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_EQ(previewed, (std::vector<Word>{VK_F5, VK_F6, 'A'}));
  std::vector<std::string> seen;
  for (auto& k : p->Keys) {
    if (k.Kind == "down") seen.push_back("down " + std::to_string(k.Key));
    if (k.Kind == "press") seen.push_back(std::string("press ") + k.Char);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"down " + std::to_string(VK_F6), "down 65", "press b"}));

  // A control's own OnKeyPress setting the key to #0 stops the default handling.
  p->Keys.clear();
  form->SetKeyPreview(false);
  p->OnKeyPress = [](TObject*, char& key) { key = 0; };
  uitest::SendKey(Qt::Key_Z, Qt::NoModifier, "z");
  ASSERT_EQ(p->Keys.size(), 3u);
  EXPECT_EQ(p->Keys[1].Kind, "press");
}

TEST_F(Keys, TabMovesFocusInTabOrderSkippingWhatCannotTakeIt) {
  probes[2]->SetTabStop(false);
  probes[3]->SetTabOrder(0);  // now: p3, p0, p1, p2
  for (auto* p : probes) p->Focus.clear();
  uitest::SendKey(Qt::Key_Tab, Qt::NoModifier, "\t");
  EXPECT_EQ(Focused(), probes[1]);
  EXPECT_EQ(probes[0]->Focus, (std::vector<std::string>{"exit p0"}));
  EXPECT_EQ(probes[1]->Focus, (std::vector<std::string>{"enter p1"}));
  EXPECT_EQ(probes[0]->LostTo, probes[1]->Handle());
  uitest::SendKey(Qt::Key_Tab, Qt::NoModifier, "\t");  // p2 has no tab stop: round to p3
  EXPECT_EQ(Focused(), probes[3]);
  uitest::SendKey(Qt::Key_Backtab, Qt::ShiftModifier, "\t");
  EXPECT_EQ(Focused(), probes[1]);
  probes[0]->SetEnabled(false);
  uitest::SendKey(Qt::Key_Backtab, Qt::ShiftModifier, "\t");
  EXPECT_EQ(Focused(), probes[3]);
  EXPECT_EQ(form->ActiveControl(), probes[3]);
  EXPECT_EQ(Screen->ActiveControl(), probes[3]);
  // No key message reached the controls for the Tabs the form took.
  for (auto* p : probes)
    for (auto& k : p->Keys) EXPECT_NE(k.Kind, "press");
}

TEST_F(Keys, ControlThatWantsTabGetsItInsteadOfTheForm) {
  probes[0]->DlgCode |= DLGC_WANTTAB;
  uitest::SendKey(Qt::Key_Tab, Qt::NoModifier, "\t");
  EXPECT_EQ(Focused(), probes[0]);
  ASSERT_GE(probes[0]->Keys.size(), 2u);
  EXPECT_EQ(probes[0]->Keys[0].Key, VK_TAB);
  EXPECT_EQ(probes[0]->Keys[1].Char, '\t');
  // Without DLGC_WANTARROWS the arrows move the focus among the siblings.
  probes[0]->DlgCode = 0;
  uitest::SendKey(Qt::Key_Right);
  EXPECT_EQ(Focused(), probes[1]);
}

TEST_F(Keys, ExitVetoKeepsTheFocus) {
  probes[0]->OnExit = [](TObject*) { Abort(); };
  for (auto* p : probes) p->Focus.clear();
  uitest::SendKey(Qt::Key_Tab, Qt::NoModifier, "\t");
  EXPECT_EQ(Focused(), probes[0]);
  EXPECT_EQ(form->ActiveControl(), probes[0]);
  EXPECT_TRUE(probes[1]->Focus.empty());
  EXPECT_TRUE(Boxes.Calls().empty());  // the silent abort shows nothing

  // An error from the exit handler is shown, and the focus stays too, also for a click-driven
  // SetFocus; SetFocus called by code raises.
  probes[0]->OnExit = [](TObject*) { throw Exception("Поле не заполнено"_a); };
  uitest::SendKey(Qt::Key_Tab, Qt::NoModifier, "\t");
  EXPECT_EQ(Focused(), probes[0]);
  ASSERT_EQ(Boxes.Calls().size(), 1u);
  EXPECT_EQ(Boxes.Calls()[0].Text, "Поле не заполнено."_a);
  EXPECT_EQ(Boxes.Calls()[0].Flags, unsigned(MB_OK | MB_ICONSTOP));
  EXPECT_THROW(probes[2]->SetFocus(), Exception);
  EXPECT_EQ(Focused(), probes[0]);

  probes[0]->OnExit = nullptr;
  probes[2]->SetFocus();
  uitest::Process();
  EXPECT_EQ(Focused(), probes[2]);
}

TEST_F(Keys, EnterAndEscapeReachTheDefaultAndCancelButtons) {
  auto* ok = new TTestButton(form);
  ok->Default = true;
  ok->SetParent(form);
  auto* cancel = new TTestButton(form);
  cancel->Cancel = true;
  cancel->SetParent(form);
  uitest::SendKey(Qt::Key_Return, Qt::NoModifier, "\r");
  uitest::SendKey(Qt::Key_Escape, Qt::NoModifier, "\x1b");
  EXPECT_EQ(ok->Clicks, 1);
  EXPECT_EQ(cancel->Clicks, 1);
  // A control claiming Enter keeps it from the default button.
  probes[0]->WantEnter = true;
  probes[0]->Keys.clear();
  uitest::SendKey(Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(ok->Clicks, 1);
  ASSERT_FALSE(probes[0]->Keys.empty());
  EXPECT_EQ(probes[0]->Keys[0].Key, VK_RETURN);
}

TEST_F(Keys, ShortCutsOfTheFormComeBeforeTheControl) {
  int hits = 0;
  form->AddShortCutHandler(form, [&](TMessage& m) {
    if (ShortCutFromMessage(m) != ShortCut('F', {ssCtrl})) return false;
    ++hits;
    return true;
  });
  uitest::SendKey(Qt::Key_F, Qt::ControlModifier, "f");
  EXPECT_EQ(hits, 1);
  EXPECT_TRUE(probes[0]->Keys.size() == 1 && probes[0]->Keys[0].Kind == "up");
  EXPECT_EQ(ShortCut(VK_DOWN, {ssAlt}), 32808);
}

TEST_F(Keys, HidingOrDisablingTheFocusedControlMovesTheFocusAway) {
  probes[1]->SetFocus();
  uitest::Process();
  ASSERT_EQ(Focused(), probes[1]);
  probes[1]->SetVisible(false);
  uitest::Process();
  EXPECT_NE(Focused(), probes[1]);
  EXPECT_EQ(form->ActiveControl(), nullptr);
  EXPECT_FALSE(probes[1]->CanFocus());
  EXPECT_THROW(form->SetActiveControl(probes[1]), EInvalidOperation);
}

}  // namespace
