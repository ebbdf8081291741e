// Messages sent by code to the controls that stand on the platform's widgets (keys, characters,
// the edit and list messages, the caret), painting over a native edit, single-line
// alignment, and a click outside the program closing what is dropped down.
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>

#include "framework/ui/Gdi.h"
#include "framework/ui/StdCtrls.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

class NativeMessages : public uitest::FormTest {
 protected:
  void Show() {
    form->Show();
    uitest::Process();
  }
  // The window as it paints now.
  static QImage Shot(TWinControl* c) { return uitest::WidgetOf(c)->grab().toImage(); }
  // Columns holding dark (text) pixels in the middle rows, first and last; -1 when none.
  static std::pair<int, int> DarkColumns(const QImage& img) {
    int first = -1, last = -1;
    for (int x = 3; x < img.width() - 3; ++x)
      for (int y = img.height() / 4; y < img.height() * 3 / 4; ++y)
        if (qGray(img.pixel(x, y)) < 100) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return {first, last};
  }
};

TEST_F(NativeMessages, KeysAndCharactersSentToAnEditActAsTyped) {
  auto* edit = Add<TEdit>(10, 10, 150, 21);
  Show();
  edit->SetText("hello");
  edit->SetSelStart(0);
  edit->Perform(WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(edit->SelStart(), 5);
  edit->Perform(WM_KEYDOWN, VK_LEFT, 0);
  edit->Perform(WM_CHAR, 'X', 0);
  EXPECT_EQ(edit->Text(), "hellXo");
  // Backspace deletes through its character only, as the keyboard's does.
  edit->Perform(WM_KEYDOWN, VK_BACK, 0);
  EXPECT_EQ(edit->Text(), "hellXo");
  edit->Perform(WM_CHAR, 8, 0);
  EXPECT_EQ(edit->Text(), "hello");
  edit->Perform(WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>("ж"_a[0])), 0);
  EXPECT_EQ(edit->Text(), "hellжo"_a);
  // The control's own key handling comes first and may consume the key.
  edit->OnKeyDown = [](TObject*, Word& key, TShiftState) {
    if (key == VK_HOME) key = 0;
  };
  int before = edit->SelStart();
  edit->Perform(WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(edit->SelStart(), before);

  // A list-style combo box steps through its items.
  auto* combo = Add<TComboBox>(10, 40, 150, 21);
  combo->SetStyle(csDropDownList);
  for (const char* s : {"one", "two", "three"}) combo->Items()->Add(s);
  combo->SetItemIndex(0);
  combo->Perform(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Text(), "two");
}

TEST_F(NativeMessages, BackspaceConsumedAsACharacterLeavesTheText) {
  auto* edit = Add<TEdit>(10, 10, 150, 21);
  Show();
  edit->SetText("abc");
  edit->SetFocus();
  uitest::Process();
  edit->SetSelStart(3);
  edit->OnKeyPress = [](TObject*, char& key) {
    if (key == 8) key = 0;
  };
  uitest::SendKey(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
  EXPECT_EQ(edit->Text(), "abc");
  edit->OnKeyPress = nullptr;
  uitest::SendKey(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
  EXPECT_EQ(edit->Text(), "ab");
}

TEST_F(NativeMessages, EditMessagesCountLinesReplaceAndKeepMargins) {
  auto* memo = Add<TMemo>(10, 10, 300, 120);
  memo->SetWordWrap(false);
  Show();
  memo->SetText("first\r\nsecond\r\nthird");
  EXPECT_EQ(memo->Perform(EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(memo->Perform(EM_LINEFROMCHAR, 0, 0), 0);
  EXPECT_EQ(memo->Perform(EM_LINEFROMCHAR, 7, 0), 1);   // "second" starts after "first" and CR LF
  EXPECT_EQ(memo->Perform(EM_LINEFROMCHAR, 16, 0), 2);  // "third"
  memo->SetSelStart(10);
  EXPECT_EQ(memo->Perform(EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 1);
  memo->SetSelLength(3);  // "ond"
  memo->Perform(EM_REPLACESEL, 1, PtrToLParam("OND"));
  EXPECT_EQ(memo->Lines()->Strings(1), "secOND");
  EXPECT_TRUE(memo->Modified());
  EXPECT_EQ(memo->Perform(EM_SCROLLCARET, 0, 0), 1);
  // Wrapped lines count as the window shows them.
  memo->SetWordWrap(true);
  memo->SetText("a long line of words that cannot fit in a narrow memo window at all");
  memo->SetWidth(80);
  uitest::Process();
  int wrapped = static_cast<int>(memo->Perform(EM_GETLINECOUNT, 0, 0));
  EXPECT_GT(wrapped, 2);
  EXPECT_EQ(memo->Perform(EM_LINEFROMCHAR, memo->Text().size(), 0), wrapped - 1);
  memo->SetText("");
  EXPECT_EQ(memo->Perform(EM_GETLINECOUNT, 0, 0), 1);

  auto* edit = Add<TEdit>(10, 150, 150, 21);
  edit->SetText("one line");
  EXPECT_EQ(edit->Perform(EM_GETLINECOUNT, 0, 0), 1);
  EXPECT_EQ(edit->Perform(EM_LINEFROMCHAR, 5, 0), 0);
  edit->Perform(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MakeLParam(4, 18));
  LRESULT margins = edit->Perform(EM_GETMARGINS, 0, 0);
  EXPECT_EQ(LoWord(margins), 4);
  EXPECT_EQ(HiWord(margins), 18);
  edit->Perform(EM_SETMARGINS, EC_RIGHTMARGIN, MakeLParam(0, 2));
  EXPECT_EQ(edit->Perform(EM_GETMARGINS, 0, 0), MakeLParam(4, 2));
  edit->SetSelStart(3);
  edit->Perform(EM_REPLACESEL, 0, PtrToLParam("-"));
  EXPECT_EQ(edit->Text(), "one- line");
}

TEST_F(NativeMessages, ListBoxSelectStringFindsTheNextPrefix) {
  auto* list = Add<TListBox>(10, 10, 150, 100);
  for (const AnsiString& s :
       {AnsiString("alpha"), AnsiString("bar"), AnsiString("baz"), AnsiString("Basil"), "ёлка"_a})
    list->Items()->Add(s);
  Show();
  EXPECT_EQ(list->Perform(LB_SELECTSTRING, static_cast<WPARAM>(-1), PtrToLParam("ba")), 1);
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(list->Items()->Strings(list->ItemIndex()), "bar");
  EXPECT_EQ(list->Perform(LB_SELECTSTRING, 1, PtrToLParam("ba")), 2);
  EXPECT_EQ(list->Perform(LB_SELECTSTRING, 2, PtrToLParam("BA")), 3);  // case ignored
  EXPECT_EQ(list->Perform(LB_SELECTSTRING, 3, PtrToLParam("ba")), 1);  // round past the end
  EXPECT_EQ(list->Perform(LB_SELECTSTRING, 65535, PtrToLParam("Ё"_a.c_str())), 4);
  EXPECT_EQ(list->Perform(LB_SELECTSTRING, static_cast<WPARAM>(-1), PtrToLParam("zz")), LB_ERR);
  EXPECT_EQ(list->ItemIndex(), 4);  // a failed search keeps the selection
  list->SetMultiSelect(true);
  EXPECT_EQ(list->Perform(LB_SELECTSTRING, static_cast<WPARAM>(-1), PtrToLParam("ba")), LB_ERR);
}

TEST_F(NativeMessages, CaretHidesAndShowsInPairs) {
  auto* edit = Add<TEdit>(10, 10, 150, 21);
  auto* memo = Add<TMemo>(10, 40, 150, 60);
  auto* button = Add<TButton>(10, 110, 75, 25);
  Show();
  auto* line = static_cast<QLineEdit*>(uitest::WidgetOf(edit));
  EXPECT_GT(line->style()->pixelMetric(QStyle::PM_TextCursorWidth), 0);
  EXPECT_TRUE(HideCaret(edit->Handle()));
  EXPECT_TRUE(HideCaret(edit->Handle()));
  EXPECT_EQ(line->style()->pixelMetric(QStyle::PM_TextCursorWidth), 0);
  EXPECT_TRUE(ShowCaret(edit->Handle()));
  EXPECT_EQ(line->style()->pixelMetric(QStyle::PM_TextCursorWidth), 0) << "still hidden once";
  EXPECT_TRUE(ShowCaret(edit->Handle()));
  EXPECT_GT(line->style()->pixelMetric(QStyle::PM_TextCursorWidth), 0);
  EXPECT_FALSE(ShowCaret(edit->Handle())) << "nothing left to show";
  EXPECT_TRUE(HideCaret(memo->Handle()));
  EXPECT_TRUE(ShowCaret(memo->Handle()));
  EXPECT_FALSE(HideCaret(button->Handle()));
}

class TDropDownHolder : public TCustomControl {
 public:
  explicit TDropDownHolder(TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }
  bool Dropped = true;
  TControl* CancelledBy = reinterpret_cast<TControl*>(1);

 protected:
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_CANCELMODE) {
      CancelledBy = LParamToPtr<TControl>(m.LParam);
      Dropped = false;
    }
    TCustomControl::Dispatch(m);
  }
};

TEST_F(NativeMessages, LosingTheActivationClosesDropDowns) {
  auto* holder = Add<TDropDownHolder>(10, 10, 100, 30);
  Show();
  holder->SetFocus();
  uitest::Process();
  SetCaptureControl(holder);
  qtui::ApplicationDeactivated();  // what a click on another program's window leads to
  EXPECT_FALSE(holder->Dropped);
  EXPECT_EQ(holder->CancelledBy, nullptr);
  EXPECT_EQ(GetCaptureControl(), nullptr);

  auto* combo = Add<TComboBox>(10, 60, 150, 21);
  combo->Items()->Add("one");
  combo->SetFocus();
  uitest::Process();
  combo->SetDroppedDown(true);
  uitest::Process();
  ASSERT_TRUE(combo->DroppedDown());
  qtui::ApplicationDeactivated();
  uitest::Process();
  EXPECT_FALSE(combo->DroppedDown());
}

TEST_F(NativeMessages, SingleLineEditsAlignTheirText) {
  auto* left = Add<TEdit>(10, 10, 200, 21);
  auto* right = Add<TEdit>(10, 40, 200, 21);
  auto* centre = Add<TEdit>(10, 70, 200, 21);
  for (TEdit* e : {left, right, centre}) e->SetText("12345");
  right->SetAlignment(taRightJustify);
  Show();
  centre->SetAlignment(taCenter);  // after the window exists
  uitest::Process();
  auto [l0, l1] = DarkColumns(Shot(left));
  auto [r0, r1] = DarkColumns(Shot(right));
  auto [c0, c1] = DarkColumns(Shot(centre));
  ASSERT_GE(l0, 0);
  EXPECT_LT(l0, 10);
  EXPECT_GT(r1, 185);
  EXPECT_GT(r0, 100);
  EXPECT_NEAR((c0 + c1) / 2, 100, 6);
  EXPECT_EQ(right->Perform(EM_GETLINECOUNT, 0, 0), 1);
}

// An edit that paints over its window: unfocused it draws its own text at the right edge (the
// window keeps its text left-aligned), focused it lets the window paint and marks a corner.
class TPaintOverEdit : public TEdit {
 public:
  explicit TPaintOverEdit(TComponent* owner) : TEdit(owner) {}

 protected:
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_PAINT) {
      SetControlState(ControlState() + TControlState{csCustomPaint});
      TEdit::Dispatch(m);
      SetControlState(ControlState() - TControlState{csCustomPaint});
      return;
    }
    TEdit::Dispatch(m);
  }
  void PaintWindow(HDC dc) override {
    TCanvas canvas;
    canvas.SetHandle(dc);
    if (Focused()) {
      TEdit::PaintWindow(dc);
      canvas.Brush()->SetColor(clRed);
      canvas.FillRect(Rect(0, 0, 4, 4));
    } else {
      canvas.Brush()->SetColor(clWindow);
      canvas.FillRect(ClientRect());
      canvas.Font()->Assign(Font());
      canvas.Font()->SetColor(clBlack);
      AnsiString text = Text();
      canvas.TextOut(ClientWidth() - canvas.TextWidth(text) - 3, 3, text);
    }
    canvas.SetHandle(nullptr);
  }
};

// A memo that marks a corner of its text area over what the window paints.
class TMarkedMemo : public TMemo {
 public:
  explicit TMarkedMemo(TComponent* owner) : TMemo(owner) {
    SetControlState(ControlState() + TControlState{csCustomPaint});
  }

 protected:
  void PaintWindow(HDC dc) override {
    TMemo::PaintWindow(dc);
    TCanvas canvas;
    canvas.SetHandle(dc);
    canvas.Brush()->SetColor(clRed);
    canvas.FillRect(Rect(5, 5, 12, 12));
    canvas.SetHandle(nullptr);
  }
};

TEST_F(NativeMessages, AControlPaintsOverItsEditWindow) {
  auto* memo = Add<TMarkedMemo>(220, 10, 150, 80);
  memo->SetText("first line\r\nsecond line");
  auto* edit = Add<TPaintOverEdit>(10, 10, 200, 21);
  edit->SetAutoSelect(false);
  auto* other = Add<TEdit>(10, 40, 200, 21);
  edit->SetText("12345");
  Show();
  other->SetFocus();
  uitest::Process();
  QImage unfocused = Shot(edit);
  auto [u0, u1] = DarkColumns(unfocused);
  EXPECT_GT(u0, 120) << "the text drawn by the control sits at the right";
  EXPECT_GT(u1, 185);
  edit->SetFocus();
  uitest::Process();
  QImage focused = Shot(edit);
  auto [f0, f1] = DarkColumns(focused);
  EXPECT_LT(f0, 15) << "the window's own text, left-aligned";
  EXPECT_LT(f1, 100);
  EXPECT_EQ(focused.pixel(1, 1), qRgb(255, 0, 0)) << "the marker lies over the window's painting";

  // A text editor paints its text in an inner area; the control's drawing still lands where its
  // client coordinates say, over the text.
  QImage marked = Shot(memo);
  EXPECT_EQ(marked.pixel(8, 8), qRgb(255, 0, 0));
  EXPECT_GE(DarkColumns(marked).first, 0) << "and the window's own text is there";
}

}  // namespace
