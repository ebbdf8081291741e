// Keys the window system uses itself: Alt with a letter is an accelerator and never text; a
// label's accelerator acts on the control it names (an edit focused, a check box toggled, a button
// pressed) whichever of the two keyboard layouts is on; F10 or Alt alone lights the menu bar,
// whose keys then are the bar's until Escape or a click; Shift+F10 and the Menu key open the
// focused control's pop-up menu where the keyboard is (a grid's current cell, an edit's caret).
#include <string>
#include <vector>

#include "framework/ui/Grids.h"
#include "framework/ui/Menus.h"
#include "framework/ui/StdCtrls.h"
#include "framework/ui/UiThread.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

// A control that notes the keys that reach it.
class TKeyProbe : public TCustomControl {
 public:
  explicit TKeyProbe(TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }
  std::vector<Word> Downs;

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override {
    Downs.push_back(Key);
    TCustomControl::KeyDown(Key, Shift);
  }
};

class KeyMenus : public uitest::FormTest {
 protected:
  TLabel* Label(const char* caption, TWinControl* names, int y) {
    auto* l = new TLabel(form);
    l->SetParent(form);
    l->SetBounds(200, y, 80, 17);
    l->SetCaption(caption);
    l->SetFocusControl(names);
    return l;
  }
};

TEST_F(KeyMenus, AltWithALetterIsAnAcceleratorInEitherLayoutAndNeverText) {
  auto* copies = Add<TEdit>(10, 10, 60, 21);
  copies->SetText("1");
  auto* printers = Add<TEdit>(10, 40, 60, 21);
  auto* collate = Add<TCheckBox>(10, 70, 17, 17);
  collate->SetCheckedState(true);
  auto* print = Add<TButton>(10, 100, 75, 25);
  int prints = 0;
  print->OnClick = [&](TObject*) { ++prints; };
  auto* kind = Add<TEdit>(10, 130, 60, 21);
  Label("&Name:", printers, 40);
  Label("Co&llate", collate, 70);
  Label("&Print", print, 100);
  Label("&Вид"_a.c_str(), kind, 130);
  form->Show();
  copies->SetFocus();
  uitest::Process();

  uitest::SendKey(Qt::Key_X, Qt::AltModifier, "x");
  EXPECT_EQ(copies->Text(), "1") << "Alt with a letter no control answers was typed";
  uitest::SendKey(Qt::Key_N, Qt::AltModifier, "n");
  EXPECT_TRUE(printers->Focused()) << "a label's accelerator moves to its control";
  EXPECT_EQ(copies->Text(), "1");
  uitest::SendKey(Qt::Key_L, Qt::AltModifier, "l");
  EXPECT_FALSE(collate->Checked()) << "the caption of a check box toggles it";
  EXPECT_TRUE(collate->Focused());
  uitest::SendKey(Qt::Key_P, Qt::AltModifier, "p");
  EXPECT_EQ(prints, 1) << "the caption of a button presses it";

  // The Russian layout on: the letters on the keys L and N (Д, Т) reach "Co&llate" and "&Name:".
  copies->SetFocus();
  uitest::SendKey(0x0414, Qt::AltModifier, QString::fromUtf8("д"));
  EXPECT_TRUE(collate->Checked()) << "Alt+Д (the L key) did not reach Collate";
  uitest::SendKey(0x0422, Qt::AltModifier, QString::fromUtf8("т"));
  EXPECT_TRUE(printers->Focused()) << "Alt+Т (the N key) did not reach the printers";
  // And the Latin one reaches a Russian caption: В lies on D.
  uitest::SendKey(Qt::Key_D, Qt::AltModifier, "d");
  EXPECT_TRUE(kind->Focused()) << "Alt+D did not reach «&Вид»";
  EXPECT_EQ(copies->Text(), "1");
  EXPECT_EQ(printers->Text(), "");
  EXPECT_EQ(kind->Text(), "");
}

TEST_F(KeyMenus, F10OrAltAloneLightsTheMenuBarWhoseKeysThenAreTheBars) {
  auto* menu = new TMainMenu(form);
  auto* file = new TMenuItem(form);
  file->SetCaption("&File");
  menu->Items()->Add(file);
  auto* open = new TMenuItem(form);
  open->SetCaption("Open");
  file->Add(open);
  auto* edit = new TMenuItem(form);
  edit->SetCaption("&Edit");
  menu->Items()->Add(edit);
  auto* copy = new TMenuItem(form);
  copy->SetCaption("Copy");
  edit->Add(copy);
  auto* exit = new TMenuItem(form);
  exit->SetCaption("E&xit");
  int exits = 0;
  exit->OnClick = [&](TObject*) { ++exits; };
  menu->Items()->Add(exit);
  auto* probe = Add<TKeyProbe>(10, 10, 100, 50);
  form->Show();
  probe->SetFocus();
  uitest::Process();

  uitest::SendKey(Qt::Key_F10);
  EXPECT_EQ(LitMenuItem(), "File");
  EXPECT_EQ(probe->Downs, std::vector<Word>{VK_F10}) << "the control sees F10 first";
  probe->Downs.clear();
  uitest::SendKey(Qt::Key_Right);
  EXPECT_EQ(LitMenuItem(), "Edit");
  uitest::SendKey(Qt::Key_Right);
  uitest::SendKey(Qt::Key_Right);
  EXPECT_EQ(LitMenuItem(), "File") << "Right from the last title goes round to the first";
  uitest::SendKey(Qt::Key_Left);
  EXPECT_EQ(LitMenuItem(), "Exit");
  uitest::SendKey(Qt::Key_Z, Qt::NoModifier, "z");
  EXPECT_EQ(LitMenuItem(), "Exit") << "a key that is no title's leaves the light";
  EXPECT_TRUE(probe->Downs.empty()) << "the keys went on to the control while a title was lit";
  uitest::SendKey(Qt::Key_Return);
  EXPECT_EQ(exits, 1) << "Enter on a title without a menu runs it";
  EXPECT_EQ(LitMenuItem(), "");

  // Alt pressed and released alone: the bar; again: out. Escape leaves too.
  uitest::SendKey(Qt::Key_Alt, Qt::AltModifier);
  EXPECT_EQ(LitMenuItem(), "File");
  uitest::SendKey(Qt::Key_Alt, Qt::AltModifier);
  EXPECT_EQ(LitMenuItem(), "");
  uitest::SendKey(Qt::Key_F10);
  uitest::SendKey(Qt::Key_Escape);
  EXPECT_EQ(LitMenuItem(), "");
  probe->Downs.clear();
  uitest::SendKey(Qt::Key_Z, Qt::NoModifier, "z");
  EXPECT_EQ(probe->Downs, std::vector<Word>{'Z'}) << "after Escape the keys are the control's again";

  // Alt with another key before its release, or with Shift, is not Alt alone; a click puts the
  // light out; Shift+F10 is not F10.
  uitest::KeyEventTo(uitest::KeyTarget(), QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier, QString());
  uitest::SendKey(Qt::Key_Q, Qt::AltModifier, "q");
  uitest::KeyEventTo(uitest::KeyTarget(), QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier, QString());
  EXPECT_EQ(LitMenuItem(), "");
  uitest::SendKey(Qt::Key_Alt, Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(LitMenuItem(), "");
  uitest::SendKey(Qt::Key_F10);
  ASSERT_EQ(LitMenuItem(), "File");
  uitest::Click(probe, {5, 5});
  EXPECT_EQ(LitMenuItem(), "") << "a click left the title lit";
  TScriptedMenuPopups popups;
  uitest::SendKey(Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(LitMenuItem(), "");
}

TEST_F(KeyMenus, ShiftF10AndTheMenuKeyOpenTheFocusedControlsMenuWhereTheKeyboardIs) {
  TScriptedMenuPopups popups;
  auto* menu = new TPopupMenu(form);
  auto* item = new TMenuItem(form);
  item->SetCaption("Copy");
  menu->Items()->Add(item);
  auto* grid = Add<TStringGrid>(10, 10, 300, 150);
  grid->SetColCount(4);
  grid->SetRowCount(6);
  grid->SetPopupMenu(menu);
  auto* edit = Add<TEdit>(10, 200, 200, 21);
  edit->SetText("abcdefghij");
  edit->SetPopupMenu(menu);
  form->Show();
  grid->SetFocus();
  grid->SetCol(2);
  grid->SetRow(3);
  uitest::Process();

  uitest::SendKey(Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_EQ(popups.Shown().size(), 1u) << "Shift+F10 opened no menu";
  const TRect cell = grid->CellRect(2, 3);
  const TPoint middle = grid->ClientToScreen({(cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2});
  EXPECT_EQ(popups.Shown()[0].X, middle.X) << "a grid's menu opens at its current cell";
  EXPECT_EQ(popups.Shown()[0].Y, middle.Y);
  uitest::SendKey(Qt::Key_Menu);
  ASSERT_EQ(popups.Shown().size(), 2u) << "the Menu key opened no menu";
  EXPECT_EQ(popups.Shown()[1].X, middle.X);

  // An edit's menu opens at its caret, past the text typed.
  edit->SetFocus();
  uitest::SendKey(Qt::Key_End);
  uitest::SendKey(Qt::Key_Menu);
  ASSERT_EQ(popups.Shown().size(), 3u);
  const TPoint left = edit->ClientToScreen({0, 0});
  EXPECT_GT(popups.Shown()[2].X, left.X + 20) << "not at the caret";
  EXPECT_LT(popups.Shown()[2].X, left.X + edit->Width());
  EXPECT_GE(popups.Shown()[2].Y, left.Y);
  EXPECT_LE(popups.Shown()[2].Y, left.Y + edit->Height());
  EXPECT_EQ(edit->Text(), "abcdefghij");
}

}  // namespace
