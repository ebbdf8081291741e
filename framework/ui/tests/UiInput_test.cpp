// The Qt-free input helpers that tests of other folders drive windows with: every virtual-key
// code arrives as itself, with its shift state and its character; clicks arrive where given.
#include <string>
#include <vector>

#include "framework/ui/UiInput.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

// Records each key down with its shift state, each key up, each typed character and each mouse
// press or click, so tests can compare whole sequences.
class TAllKeys : public TCustomControl {
 public:
  explicit TAllKeys(TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }
  std::vector<std::pair<Word, TShiftState>> Downs;
  std::vector<Word> Ups;
  std::string Chars;
  std::vector<std::string> Mouse;

 protected:
  // Answering WM_GETDLGCODE with every want flag keeps Tab, arrows and Enter from being taken for
  // dialog navigation, so they reach KeyDown. Returning here keeps that result from being
  // overwritten by the base class.
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_GETDLGCODE) {
      m.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
      return;
    }
    TCustomControl::Dispatch(m);
  }
  void KeyDown(Word& key, TShiftState shift) override { Downs.emplace_back(key, shift); }
  void KeyUp(Word& key, TShiftState) override { Ups.push_back(key); }
  void KeyPress(char& key) override { Chars += key; }
  void MouseDown(TMouseButton, TShiftState s, int x, int y) override {
    Mouse.push_back("down " + std::to_string(x) + "," + std::to_string(y) +
                    (s.Contains(ssDouble) ? " double" : ""));
  }
  void Click() override { Mouse.push_back("click"); }
};

// Each test starts with a shown form whose only control has focus. The closing Process() lets
// pending events settle before any key is sent.
class Input : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    form = MakeForm();
    keys = new TAllKeys(form);
    keys->SetBounds(0, 0, 100, 100);
    keys->SetParent(form);
    form->Show();
    keys->SetFocus();
    uitest::Process();
  }
  TForm* form = nullptr;
  TAllKeys* keys = nullptr;
};

// There are 26 letters, 10 digits, F1 to F12, 10 numpad digits and 31 named keys, 89 codes in all.
// The ranges rely on each group's codes being consecutive.
TEST_F(Input, EveryVirtualKeyArrivesAsItself) {
  std::vector<Word> codes;
  for (Word c = 'A'; c <= 'Z'; ++c) codes.push_back(c);
  for (Word c = '0'; c <= '9'; ++c) codes.push_back(c);
  for (Word c = VK_F1; c <= VK_F12; ++c) codes.push_back(c);
  for (Word c = VK_NUMPAD0; c <= VK_NUMPAD9; ++c) codes.push_back(c);
  for (Word c :
       {VK_ESCAPE,     VK_TAB,      VK_BACK,    VK_RETURN, VK_INSERT, VK_DELETE,   VK_HOME,      VK_END,
        VK_LEFT,       VK_UP,       VK_RIGHT,   VK_DOWN,   VK_PRIOR,  VK_NEXT,     VK_SPACE,     VK_MULTIPLY,
        VK_ADD,        VK_SUBTRACT, VK_DECIMAL, VK_DIVIDE, VK_OEM_1,  VK_OEM_PLUS, VK_OEM_COMMA, VK_OEM_MINUS,
        VK_OEM_PERIOD, VK_OEM_2,    VK_OEM_3,   VK_OEM_4,  VK_OEM_5,  VK_OEM_6,    VK_OEM_7})
    codes.push_back(c);
  for (Word c : codes) KeyClick(c, {ssCtrl});
  // The Ctrl press itself never lands in Downs, so there is exactly one entry per code sent.
  ASSERT_EQ(keys->Downs.size(), codes.size());
  for (size_t i = 0; i < codes.size(); ++i) {
    EXPECT_EQ(keys->Downs[i].first, codes[i]) << "key " << i;
    EXPECT_EQ(keys->Downs[i].second, TShiftState{ssCtrl});
  }
}

// The given text replaces what the keyboard would type: A types ф and the comma key types б.
// Return types \r and Ctrl+C types the control character 3.
TEST_F(Input, TypedCharactersFollowTheKeyboardOrTheGivenText) {
  KeyClick('A');
  KeyClick('A', {ssShift});
  KeyClick('A', {}, "ф"_a);
  KeyClick(VK_OEM_COMMA, {}, "б"_a);
  KeyClick('7');
  KeyClick(VK_RETURN);
  KeyClick('C', {ssCtrl});
  EXPECT_EQ(keys->Chars, "aA" + "фб"_a + "7\r\x03");
  ASSERT_GE(keys->Downs.size(), 3u);
  // The third key still arrives as A even though it typed ф.
  EXPECT_EQ(keys->Downs[2].first, 'A');
}

// A key given with modifiers lets them go afterwards: the keyboard state no longer reports them
// held, the window hears their release, and a plain key after it is plain.
TEST_F(Input, ModifiersAreLetGoAfterTheKey) {
  // Bit 0x8000 of GetKeyState is the key-is-down bit.
  const auto held = [](int vk) { return (GetKeyState(vk) & 0x8000) != 0; };
  KeyClick('C', {ssCtrl});
  EXPECT_FALSE(held(VK_CONTROL));
  KeyClick(VK_DOWN, {ssShift, ssCtrl, ssAlt});
  EXPECT_FALSE(held(VK_SHIFT));
  EXPECT_FALSE(held(VK_CONTROL));
  EXPECT_FALSE(held(VK_MENU));
  // The key is released first, then its modifiers in reverse order. Ctrl+C gives C then Control;
  // Shift+Ctrl+Alt+Down gives Down, Alt (VK_MENU), Control, Shift.
  EXPECT_EQ(keys->Ups, (std::vector<Word>{'C', VK_CONTROL, VK_DOWN, VK_MENU, VK_CONTROL, VK_SHIFT}));
  keys->Chars.clear();
  KeyClick('A');
  EXPECT_EQ(keys->Chars, "a");
  // Downs holds C, Down and A; modifier presses add no entries.
  ASSERT_EQ(keys->Downs.size(), 3u);
  EXPECT_EQ(keys->Downs[2].second, TShiftState{});

  // A modifier pressed and released on its own is held exactly between the two.
  KeyDownInput(VK_CONTROL);
  EXPECT_TRUE(held(VK_CONTROL));
  KeyUpInput(VK_CONTROL);
  EXPECT_FALSE(held(VK_CONTROL));
  KeyDownInput(VK_SHIFT, {ssShift});
  EXPECT_TRUE(held(VK_SHIFT));
  KeyUpInput(VK_SHIFT, {ssShift});
  EXPECT_FALSE(held(VK_SHIFT));
}

TEST_F(Input, ClicksArriveAtTheGivenPoint) {
  MouseClick(keys, {10, 20});
  MouseDoubleClick(keys, {3, 4});
  // A double click gives two presses, and only the second has the double flag.
  EXPECT_EQ(keys->Mouse,
            (std::vector<std::string>{"down 10,20", "click", "down 3,4", "click", "down 3,4 double"}));
  bool wheeled = false;
  // The handler marks the wheel as handled. A positive delta of 120 comes through as a wheel-up.
  keys->OnMouseWheelUp = [&](TObject*, TShiftState, TPoint, bool& handled) { wheeled = handled = true; };
  MouseWheelInput(keys, {5, 5}, 120);
  EXPECT_TRUE(wheeled);
  int ticks = 0;
  // The condition would need a million checks to turn true, so WaitUntil gives up after its limit
  // of 30 and reports false. A condition that is true from the start returns true at once.
  EXPECT_FALSE(WaitUntil([&] { return ++ticks > 1000000; }, 30));
  EXPECT_TRUE(WaitUntil([] { return true; }));
}

}  // namespace
