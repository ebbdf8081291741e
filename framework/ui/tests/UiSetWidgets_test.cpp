// List and combo boxes, check boxes and buttons, panels and splitters, status bars, memos and
// the desktop's clipboard.
#include <QComboBox>

#include "framework/ui/Buttons.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/ComCtrls.h"
#include "framework/ui/ExtCtrls.h"
#include "framework/ui/StdCtrls.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

// Each test gets a fresh 400 x 300 form. Controls are created with the form as owner.
class Widgets : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    form = MakeForm(400, 300);
  }
  template <typename T>
  T* Add(TWinControl* parent, int x, int y, int w, int h) {
    auto* c = new T(form);
    c->SetParent(parent);
    c->SetBounds(x, y, w, h);
    return c;
  }
  // Events are processed before focusing, so the window exists when SetFocus runs, and again
  // after, so the focus change has arrived before the test sends keys.
  void Show(TWinControl* focus = nullptr) {
    form->Show();
    uitest::Process();
    if (focus) focus->SetFocus();
    uitest::Process();
  }
  TForm* form = nullptr;
};

}  // namespace

TEST_F(Widgets, VirtualOwnerDrawnListAsksOnlyForVisibleRows) {
  auto* lb = Add<TListBox>(form, 10, 10, 150, 104);
  lb->SetStyle(lbVirtualOwnerDraw);
  lb->SetItemHeight(20);
  // With lbVirtualOwnerDraw there are no stored strings. Rows come from OnDrawItem and their text
  // from OnData.
  lb->SetCount(1000);
  std::vector<int> drawn;
  lb->OnDrawItem = [&](TWinControl*, int index, TRect, TOwnerDrawState) { drawn.push_back(index); };
  lb->OnData = [](TWinControl*, int index, AnsiString& data) { data = "row " + std::to_string(index); };
  int clicks = 0;
  lb->OnClick = [&](TObject*) { ++clicks; };
  Show(lb);
  lb->Repaint();
  uitest::Process();
  ASSERT_FALSE(drawn.empty());
  // With top index 0, only rows up to VisibleRows are drawn, which allows one partly visible row.
  EXPECT_LE(*std::max_element(drawn.begin(), drawn.end()), lb->VisibleRows())
      << "rows below the view are not drawn";
  int rows = lb->VisibleRows();
  EXPECT_EQ(rows, lb->ClientHeight() / 20);
  // y = 45 with 20-pixel rows falls in row 45/20 = 2.
  EXPECT_EQ(lb->ItemAtPos({5, 45}, true), 2);
  EXPECT_EQ(lb->ItemText(7), "row 7");

  lb->SetTopIndex(995);
  // The top index is clamped to 1000 - rows, so the view never shows empty space past row 999.
  EXPECT_EQ(lb->TopIndex(), 1000 - rows) << "the last page stays full";
  EXPECT_EQ(lb->ItemAtPos({5, 5}, true), 1000 - rows);
  // ItemRect is relative to the view: the row after the top one starts at 20.
  EXPECT_EQ(lb->ItemRect(lb->TopIndex() + 1).Top, 20);

  lb->SetTopIndex(0);
  uitest::Click(lb, {5, 25});
  EXPECT_EQ(lb->ItemIndex(), 1);
  EXPECT_EQ(clicks, 1);
  uitest::SendKey(Qt::Key_End);
  EXPECT_EQ(lb->ItemIndex(), 999);
  EXPECT_EQ(lb->TopIndex(), 1000 - rows) << "the chosen row is brought into view";
  uitest::SendKey(Qt::Key_Up);
  EXPECT_EQ(lb->ItemIndex(), 998);
  // The mouse click, End and Up each fire OnClick, which makes 3.
  EXPECT_EQ(clicks, 3);
  lb->SetCount(10);
  // Shrinking to 10 rows pulls index 998 down to 9.
  EXPECT_EQ(lb->ItemIndex(), 9) << "a shorter list keeps the index inside it";
  // Below the last row, true gives -1 and false gives Count, here 10.
  EXPECT_EQ(lb->ItemAtPos({5, 300}, true), -1);
  EXPECT_EQ(lb->ItemAtPos({5, 300}, false), 10);
}

TEST_F(Widgets, ListBoxStringsSearchAndMultiSelection) {
  auto* lb = Add<TListBox>(form, 10, 10, 150, 100);
  for (std::string_view s : {"Иванов"_sv, "Петров"_sv, "Сидоров"_sv, "Пушкин"_sv})
    lb->Items()->Add(AnsiString(s));
  Show(lb);
  // "п" matches Петров first (index 1). Adding "у" makes "пу", which matches Пушкин (index 3).
  uitest::SendKey(Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("п"));
  EXPECT_EQ(lb->ItemIndex(), 1) << "typing finds the first row starting with it, case ignored";
  uitest::SendKey(Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("у"));
  EXPECT_EQ(lb->ItemIndex(), 3) << "typed letters add up";
  lb->SetMultiSelect(true);
  lb->SetItemIndex(0);
  int h = lb->ItemHeight();
  // Shift-click on row 2 with row 0 as anchor selects rows 0 to 2.
  uitest::Click(lb, {5, h * 2 + 2}, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(lb->SelCount(), 3) << "from the row chosen before to the row clicked";
  uitest::Click(lb, {5, h * 3 + 2});
  EXPECT_EQ(lb->SelCount(), 1) << "a plain click starts again";
  // The anchor is now row 3, so shift-click on row 0 selects all 4 rows.
  uitest::Click(lb, {5, 2}, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(lb->SelCount(), 4);
  // Ctrl-click toggles one row: row 3 goes off, leaving 3. Then row 1 goes off, leaving rows 0 and
  // 2.
  uitest::Click(lb, {5, h * 3 + 2}, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(lb->SelCount(), 3);
  uitest::Click(lb, {5, h + 2}, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_FALSE(lb->Selected(1));
  EXPECT_EQ(lb->SelCount(), 2);
  lb->Items()->Delete(3);
  lb->Items()->Delete(2);
  // Deleting rows 3 and 2 removes the selected row 2, leaving only row 0.
  EXPECT_EQ(lb->SelCount(), 1);
}

TEST_F(Widgets, ComboBoxListAndEditableStyles) {
  auto* combo = Add<TComboBox>(form, 10, 10, 150, 21);
  combo->SetStyle(csDropDownList);
  for (std::string_view s : {"Январь"_sv, "Февраль"_sv, "Март"_sv}) combo->Items()->Add(AnsiString(s));
  int selects = 0, changes = 0;
  combo->OnSelect = [&](TObject*) { ++selects; };
  combo->OnChange = [&](TObject*) { ++changes; };
  combo->SetItemIndex(1);
  EXPECT_EQ(combo->Text(), "Февраль"_a);
  EXPECT_EQ(selects + changes, 0) << "the program's choice raises nothing";
  // In list style, SetText selects a matching item, and text with no match gives -1.
  combo->SetText("Март"_a);
  EXPECT_EQ(combo->ItemIndex(), 2);
  combo->SetText("Май"_a);
  EXPECT_EQ(combo->ItemIndex(), -1) << "a list style holds only its items";
  Show(combo);
  combo->SetItemIndex(0);
  auto* box = static_cast<QComboBox*>(uitest::WidgetOf(combo));
  // Emitting the Qt signal directly stands for a user pick, which fires OnSelect once.
  box->activated(2);  // as the user's choice in the list reports it
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(selects, 1);
  combo->Items()->Delete(2);
  EXPECT_EQ(combo->ItemIndex(), -1) << "the chosen item went away";
  EXPECT_EQ(box->count(), 2);

  // The default style is editable, so typed text goes into its inner editor.
  auto* edit = Add<TComboBox>(form, 10, 50, 150, 21);
  edit->Items()->Add("alpha");
  std::string pressed;
  edit->OnKeyPress = [&](TObject*, char& key) {
    pressed += key;
    // Setting key to 0 drops the character, so "z" never reaches the text.
    if (key == 'z') key = 0;  // the control may refuse a character
  };
  edit->OnChange = [&](TObject*) { ++changes; };
  edit->SetFocus();
  uitest::Process();
  EXPECT_TRUE(edit->Focused()) << "the inner editor's focus is the combo box's";
  for (const char* c : {"a", "z", "b"}) uitest::SendKey(Qt::Key_unknown, Qt::NoModifier, c);
  EXPECT_EQ(pressed, "azb") << "keys of the inner editor reach the control";
  EXPECT_EQ(edit->Text(), "ab");
  // changes also counts the first combo's OnChange, which stayed 0. The two changes are "a" and
  // "b".
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(edit->ItemIndex(), -1);
}

TEST_F(Widgets, CheckBoxCyclesAndRadioButtonsExcludeEachOther) {
  auto* cb = Add<TCheckBox>(form, 10, 10, 120, 17);
  cb->SetCaption("Выбран"_a);
  std::vector<TCheckBoxState> seen;
  cb->OnClick = [&](TObject*) { seen.push_back(cb->State()); };
  // SetCheckedState fires OnClick even though the program made the change.
  cb->SetCheckedState(true);
  EXPECT_EQ(seen.size(), 1u) << "a change made by the program clicks too";
  cb->SetAllowGrayed(true);
  Show(cb);
  uitest::SendKey(Qt::Key_Space, Qt::NoModifier, " ");
  uitest::SendKey(Qt::Key_Space, Qt::NoModifier, " ");
  uitest::SendKey(Qt::Key_Space, Qt::NoModifier, " ");
  // With AllowGrayed, space cycles checked, unchecked, grayed, then checked again.
  EXPECT_EQ(seen, (std::vector<TCheckBoxState>{cbChecked, cbUnchecked, cbGrayed, cbChecked}));

  auto* r1 = Add<TRadioButton>(form, 10, 40, 120, 17);
  auto* r2 = Add<TRadioButton>(form, 10, 60, 120, 17);
  auto* other = Add<TPanel>(form, 200, 40, 100, 60);
  auto* r3 = Add<TRadioButton>(other, 5, 5, 80, 17);
  r3->SetChecked(true);
  // r1 and r2 share the form as parent; r3 sits in a separate group on the panel.
  r1->SetChecked(true);
  uitest::Click(r2, {3, 8});
  EXPECT_TRUE(r2->Checked());
  EXPECT_FALSE(r1->Checked());
  EXPECT_TRUE(r3->Checked()) << "radio buttons of another parent stay";
}

TEST_F(Widgets, EnterAndEscapeReachTheDefaultAndCancelButtons) {
  auto* edit = Add<TEdit>(form, 10, 10, 100, 21);
  auto* ok = Add<TButton>(form, 10, 50, 75, 25);
  auto* cancel = Add<TBitBtn>(form, 100, 50, 75, 25);
  ok->SetCaption("Создать"_a);
  ok->SetDefault(true);
  ok->SetModalResult(mrOk);
  cancel->SetKind(bkCancel);
  EXPECT_EQ(cancel->Caption(), "Cancel");
  EXPECT_EQ(cancel->ModalResult(), mrCancel);
  int oks = 0;
  ok->OnClick = [&](TObject*) { ++oks; };
  Show(edit);
  // Enter in the edit clicks the default button, whose ModalResult is copied to the form.
  uitest::SendKey(Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(oks, 1);
  EXPECT_EQ(form->ModalResult(), mrOk);
  // ModalResult is reset so the next key's result can be told apart.
  form->SetModalResult(mrNone);
  // Escape reaches the bkCancel button, which Kind gave mrCancel.
  uitest::SendKey(Qt::Key_Escape, Qt::NoModifier, "\x1b");
  EXPECT_EQ(form->ModalResult(), mrCancel);
  form->SetModalResult(mrNone);
  ok->SetEnabled(false);
  uitest::SendKey(Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(oks, 1) << "a disabled default button does not click";
}

TEST_F(Widgets, SplitterResizesItsNeighbourWithinLimits) {
  auto* left = Add<TPanel>(form, 0, 0, 100, 100);
  left->SetAlign(alLeft);
  auto* split = new TSplitter(form);
  split->SetParent(form);
  split->SetLeft(150);
  auto* rest = Add<TPanel>(form, 0, 0, 10, 10);
  rest->SetAlign(alClient);
  Show();
  // Alignment places the splitter against the left panel's edge at 100, ignoring SetLeft(150).
  EXPECT_EQ(split->Left(), 100) << "the splitter sits against the panel";
  EXPECT_EQ(split->FindControl(), left);
  int moved = 0;
  split->OnMoved = [&](TObject*) { ++moved; };
  // A drag is press, two moves and release, one pixel inside the splitter. It fires OnMoved once
  // per drag.
  auto drag = [&](int dx) {
    TPoint at{split->Left() + 1, 50};
    uitest::MouseEventAt(form, QEvent::MouseButtonPress, Qt::LeftButton, at, Qt::LeftButton);
    uitest::MouseEventAt(form, QEvent::MouseMove, Qt::NoButton, {at.X + dx / 2, 50}, Qt::LeftButton);
    uitest::MouseEventAt(form, QEvent::MouseMove, Qt::NoButton, {at.X + dx, 50}, Qt::LeftButton);
    uitest::MouseEventAt(form, QEvent::MouseButtonRelease, Qt::LeftButton, {at.X + dx, 50}, Qt::NoButton);
  };
  drag(60);
  // 100 + 60 = 160.
  EXPECT_EQ(left->Width(), 160);
  EXPECT_EQ(split->Left(), 160);
  EXPECT_EQ(moved, 1);
  drag(-500);
  // A drag far to the left stops the panel at MinSize.
  EXPECT_EQ(left->Width(), split->MinSize());
  drag(1000);
  EXPECT_EQ(rest->Width(), split->MinSize()) << "the client control keeps MinSize";
}

TEST_F(Widgets, PanelBevelsShrinkItsClientAndStatusPanelsSplitTheBar) {
  auto* panel = Add<TPanel>(form, 0, 0, 200, 100);
  panel->SetBevelInner(bvLowered);
  panel->SetBevelWidth(2);
  panel->SetBorderWidth(3);
  auto* inner = Add<TPanel>(panel, 0, 0, 10, 10);
  inner->SetAlign(alClient);
  // 0 + 2 outer bevel + 3 border + 2 inner bevel = 7 on each side: 200 - 7 = 193 and 100 - 7 = 93.
  EXPECT_EQ(inner->BoundsRect(), Rect(7, 7, 193, 93)) << "outer bevel 2, border 3, inner bevel 2";
  panel->SetBorderWidth(-4);
  // A negative border width is stored as 0.
  EXPECT_EQ(panel->BorderWidth(), 0);

  auto* sb = new TStatusBar(form);
  sb->SetParent(form);
  for (int i = 0; i < 2; ++i) sb->Panels()->Add()->SetWidth(80);
  sb->Panels()->Items(0)->SetText("Записей: 5"_a);
  Show();
  EXPECT_EQ(sb->Top() + sb->Height(), form->ClientHeight()) << "at the bottom";
  EXPECT_EQ(sb->PanelRect(1).Left, 80);
  // The last panel stretches from 80 to the client width, whatever its own width.
  EXPECT_EQ(sb->PanelRect(1).Right, sb->ClientWidth()) << "the last panel reaches the end";
  TBitmap shot(sb->Width(), sb->Height());
  sb->PaintTo(shot.Canvas(), 0, 0);
  int dark = 0;
  for (int x = 0; x < 80; ++x)
    for (int y = 0; y < sb->Height(); ++y) dark += GetRValue(ColorToRGB(shot.Canvas()->Pixels(x, y))) < 64;
  EXPECT_GT(dark, 10) << "the first panel's text is drawn";
}

TEST_F(Widgets, MemoLinesAndWantReturns) {
  auto* memo = Add<TMemo>(form, 10, 10, 200, 100);
  auto* ok = Add<TButton>(form, 10, 150, 75, 25);
  ok->SetDefault(true);
  ok->SetModalResult(mrOk);
  memo->Lines()->Add("первая"_a);
  memo->Lines()->Add("вторая"_a);
  // Text ends each line with CRLF, the last one included.
  EXPECT_EQ(memo->Text(), "первая\r\nвторая\r\n"_a);
  EXPECT_EQ(memo->Lines()->Count(), 2);
  memo->Lines()->Insert(1, "middle");
  EXPECT_EQ(memo->Lines()->Strings(1), "middle");
  Show(memo);
  EXPECT_EQ(memo->Lines()->Count(), 3);
  memo->SetSelStart(static_cast<int>(memo->Text().size()));
  uitest::SendKey(Qt::Key_X, Qt::NoModifier, "x");
  uitest::SendKey(Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(form->ModalResult(), mrNone) << "Enter makes a line in a memo";
  // "x" is typed at the end of the text, and Enter, with WantReturns on, adds a line break after
  // it.
  EXPECT_EQ(memo->Text(), "первая\r\nmiddle\r\nвторая\r\nx\r\n"_a);
  memo->SetWantReturns(false);
  // With WantReturns off, Enter goes past the memo to the default button.
  uitest::SendKey(Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(form->ModalResult(), mrOk) << "else it reaches the default button";
}

TEST_F(Widgets, CustomClipboardFormatsRoundTripThroughTheDesktop) {
  unsigned vcl = RegisterClipboardFormat("VCLDBIF");
  unsigned rtf = RegisterClipboardFormat("Rich Text Format");
  // The length of 15 is given explicitly because the bytes contain NULs that a C-string
  // constructor would stop at.
  std::string bytes("\x00\x05\xff\xfe\x00VCLDBIF\r\n\x01", 15);
  {
    TClipboard writer;
    writer.Open();
    writer.SetAsText("Текст ячейки"_a);
    writer.SetAsBytes(vcl, bytes);
    writer.SetAsBytes(rtf, "{\\rtf1\\ansi x}");
    writer.Close();
  }
  // The writer has closed. Processing lets the desktop clipboard take the data before it is read
  // back.
  uitest::Process();
  TClipboard reader;
  EXPECT_TRUE(reader.HasFormat(vcl));
  EXPECT_EQ(reader.GetAsBytes(vcl), bytes) << "every byte, zeros included";
  EXPECT_EQ(reader.GetAsBytes(rtf), "{\\rtf1\\ansi x}");
  EXPECT_EQ(reader.AsText(), "Текст ячейки"_a);
  // Clear removes every format, the custom ones included.
  reader.Clear();
  EXPECT_FALSE(reader.HasFormat(vcl));
}

TEST_F(Widgets, MemoPositionsCountLineBreaksAsTwoCharacters) {
  auto* memo = Add<TMemo>(form, 10, 10, 200, 100);
  memo->SetText("ab\r\ncd\r\nef");
  Show(memo);
  // "ab\r\ncd\r\nef" with CRLF counted as two characters: position 4 is "c", and 4 characters run
  // through the second line break.
  memo->SetSelStart(4);
  memo->SetSelLength(4);
  EXPECT_EQ(memo->SelStart(), 4);
  EXPECT_EQ(memo->SelText(), "cd\r\n") << "positions as the program counts them";
  memo->SetSelText("X");
  EXPECT_EQ(memo->Text(), "ab\r\nXef");
  // 4 + the one inserted character = 5.
  EXPECT_EQ(memo->SelStart(), 5) << "the caret after the insert";
  memo->SetSelStart(2);
  memo->SetSelLength(2);
  // Positions 2 and 3 are exactly the first line break.
  EXPECT_EQ(memo->SelText(), "\r\n");
}

TEST_F(Widgets, ComboDropDownToolBarRowsAndOwnerDrawnStatusPanels) {
  auto* combo = Add<TComboBox>(form, 10, 10, 150, 21);
  combo->SetStyle(csDropDownList);
  combo->Items()->Add("one");
  std::vector<std::string> events;
  combo->OnDropDown = [&](TObject*) { events.push_back("down"); };
  combo->OnCloseUp = [&](TObject*) { events.push_back("up"); };
  Show();
  combo->SetDroppedDown(true);
  uitest::Process();
  EXPECT_TRUE(combo->DroppedDown());
  combo->SetDroppedDown(false);
  uitest::Process();
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));

  auto* bar = new TToolBar(form);
  bar->SetParent(form);
  bar->SetAlign(alNone);
  bar->SetBounds(0, 100, 60, 50);
  // Two 23-pixel buttons fit in 60 (46). The third would end at 69, so it wraps.
  bar->SetButtonWidth(23);
  bar->SetButtonHeight(22);
  TToolButton* b[3];
  for (auto*& button : b) {
    button = new TToolButton(form);
    button->SetParent(bar);
  }
  EXPECT_EQ(b[1]->Left(), 23);
  EXPECT_EQ(b[2]->BoundsRect(), Bounds(0, 22, 23, 22)) << "a button that does not fit starts a new row";
  bar->SetWrapable(false);
  // With wrapping off, every button stays on row 0.
  EXPECT_EQ(b[2]->Top(), 0);
  b[0]->SetWrap(true);
  // b1 now starts row 2 after b0.
  EXPECT_EQ(b[1]->BoundsRect(), Bounds(0, 22, 23, 22)) << "Wrap ends the row after the button";
  b[1]->SetVisible(false);
  // b1 is hidden, so b2 takes its place at the start of the second row.
  EXPECT_EQ(b[2]->Left(), 0) << "a hidden button leaves no gap";

  auto* sb = new TStatusBar(form);
  sb->SetParent(form);
  sb->Panels()->Add()->SetWidth(100);
  TStatusPanel* drawn = sb->Panels()->Add();
  drawn->SetStyle(psOwnerDraw);
  std::vector<TRect> rects;
  sb->OnDrawPanel = [&](TStatusBar*, TStatusPanel* p, const TRect& r) {
    EXPECT_EQ(p, drawn);
    rects.push_back(r);
  };
  sb->Repaint();
  uitest::Process();
  ASSERT_FALSE(rects.empty());
  // The first panel is 100 wide, so the owner-drawn one begins at 100, and its drawing rect starts
  // one pixel inside at 101.
  EXPECT_EQ(rects.back().Left, 101) << "inside the panel's frame";
  sb->SetSimplePanel(true);
  rects.clear();
  sb->Repaint();
  uitest::Process();
  // In simple mode, OnDrawPanel is never called for the panels.
  EXPECT_TRUE(rects.empty()) << "one simple panel instead of the panels";
}

// Windows are made again when a style changes (their own or a parent's): what the person typed
// into edits, memos and editable combo boxes, the selection and the modified flag stay.
TEST_F(Widgets, TypedTextSurvivesWindowsMadeAgain) {
  auto* panel = Add<TPanel>(form, 0, 0, 400, 300);
  auto* edit = Add<TEdit>(panel, 10, 10, 150, 21);
  auto* memo = Add<TMemo>(panel, 10, 40, 200, 80);
  auto* combo = Add<TComboBox>(panel, 10, 130, 150, 21);
  combo->Items()->Add("Январь"_a);
  edit->SetText("ab");
  memo->SetText("line\r\n");
  Show(edit);
  edit->SetSelStart(2);
  uitest::SendKey(Qt::Key_C, Qt::NoModifier, "c");
  uitest::SendKey(Qt::Key_D, Qt::NoModifier, "d");
  memo->SetFocus();
  uitest::Process();
  memo->SetSelStart(static_cast<int>(memo->Text().size()));
  uitest::SendKey(Qt::Key_X, Qt::NoModifier, "x");
  combo->SetFocus();
  uitest::Process();
  uitest::SendKey(Qt::Key_F, Qt::NoModifier, "f");
  ASSERT_EQ(edit->Text(), "abcd");
  ASSERT_EQ(memo->Text(), "line\r\nx");
  ASSERT_EQ(combo->Text(), "f");
  edit->SetSelStart(1);
  edit->SetSelLength(2);
  ASSERT_EQ(edit->SelStart(), 1);
  ASSERT_EQ(edit->SelLength(), 2);
  HWND before = edit->Handle();
  // Recreating the panel recreates the windows of its children too.
  panel->RecreateWnd();
  uitest::Process();
  EXPECT_NE(edit->Handle(), before) << "a new window";
  EXPECT_EQ(edit->Text(), "abcd");
  EXPECT_TRUE(edit->Modified());
  EXPECT_EQ(edit->SelStart(), 1);
  EXPECT_EQ(edit->SelLength(), 2);
  EXPECT_EQ(memo->Text(), "line\r\nx");
  EXPECT_TRUE(memo->Modified());
  // "line\r\nx" is 7 characters, so the caret sits at the end.
  EXPECT_EQ(memo->SelStart(), 7) << "the caret after the typed character";
  EXPECT_EQ(combo->Text(), "f");
  // A text the program sets is not a change the person made.
  edit->SetText("new");
  // Programmatic text set before recreation keeps Modified false afterwards.
  edit->RecreateWnd();
  EXPECT_EQ(edit->Text(), "new");
  EXPECT_FALSE(edit->Modified());
}
