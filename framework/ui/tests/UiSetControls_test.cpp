// Standard controls on a form: edits, buttons, check boxes, actions and their short cuts.
#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QMimeData>

#include "framework/ui/ActnList.h"
#include "framework/ui/Clipbrd.h"
#include "framework/base/Format.h"
#include "framework/ui/Mask.h"
#include "framework/ui/StdCtrls.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

// Each test gets a 400×300 form plus its own in-memory clipboard and beep recorder, so clipboard
// keys and beeps can be checked without touching the system's.
class Controls : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    form = MakeForm(400, 300);
  }
  template <typename T>
  T* Add(int x, int y, int w = 0, int h = 0) {
    auto* c = new T(form);
    c->SetParent(form);
    // A width or height of 0 keeps the control's own default size for that side.
    c->SetBounds(x, y, w ? w : c->Width(), h ? h : c->Height());
    return c;
  }
  void ShowAndFocus(TWinControl* c) {
    form->Show();
    uitest::Process();
    c->SetFocus();
    uitest::Process();
  }
  void Type(const char* utf8) {
    // Each character goes as the text of an unknown key, so what is tested is text input and not
    // key codes.
    for (QChar ch : QString::fromUtf8(utf8)) uitest::SendKey(Qt::Key_unknown, Qt::NoModifier, QString(ch));
  }
  TForm* form = nullptr;
  TMemoryClipboard clip;
  TScriptedBeep Beeps;
};

}  // namespace

TEST_F(Controls, EditTypingRespectsLimitCaseAndReadOnly) {
  auto* e = Add<TEdit>(10, 10, 150);
  int changes = 0;
  e->OnChange = [&](TObject*) { ++changes; };
  // Text set by the program fires OnChange but leaves Modified false.
  e->SetText("старое"_a);
  EXPECT_EQ(changes, 1) << "the program's change is a change too";
  EXPECT_FALSE(e->Modified());
  ShowAndFocus(e);
  EXPECT_EQ(e->SelLength(), 6) << "entering by keyboard or code selects all";
  Type("Ёж");
  EXPECT_EQ(e->Text(), "Ёж"_a);
  EXPECT_TRUE(e->Modified());
  // 1 from SetText plus one for each typed character. The first character replaces the whole
  // selection made on entry.
  EXPECT_EQ(changes, 3);

  e->SetMaxLength(3);
  Type("xyz");
  // With MaxLength 3 and two characters already present, only "x" fits.
  EXPECT_EQ(e->Text(), "Ёжx"_a) << "typing stops at MaxLength";
  e->SetMaxLength(2);
  EXPECT_EQ(e->Text(), "Ёжx"_a) << "a lower limit does not cut the text";

  e->SetMaxLength(0);
  // Changing CharCase converts the text already there, not only what is typed after it.
  e->SetCharCase(ecUpperCase);
  EXPECT_EQ(e->Text(), "ЁЖX"_a);
  Type("я");
  EXPECT_EQ(e->Text(), "ЁЖXЯ"_a);
  // Read-only refuses both typing and Backspace.
  e->SetReadOnly(true);
  Type("q");
  uitest::SendKey(Qt::Key_Backspace);
  EXPECT_EQ(e->Text(), "ЁЖXЯ"_a);

  e->SetReadOnly(false);
  e->SetSelStart(1);
  e->SetSelLength(2);
  EXPECT_EQ(e->SelText(), "ЖX"_a);
  e->SetSelText("-");
  EXPECT_EQ(e->Text(), "Ё-Я"_a);
  e->SetSelStart(3);
  // From start 3 with length -2, the selection covers 1 to 3 and is reported as start 1, length 2.
  e->SetSelLength(-2);
  EXPECT_EQ(e->SelStart(), 1) << "a backwards selection";
  EXPECT_EQ(e->SelLength(), 2);
  e->SetMargins(4, 20);
  EXPECT_EQ(e->RightMargin(), 20);
}

TEST_F(Controls, TextSetByTheProgramShowsItsBeginning) {
  auto* e = Add<TEdit>(10, 10, 60);
  form->Show();
  uitest::Process();
  const AnsiString name = "Константинопольская Александра Владиславовна"_a;
  e->SetText(name);
  EXPECT_EQ(e->SelStart(), 0) << "the caret stands at the start, so a narrow edit shows the surname";
  EXPECT_EQ(e->SelLength(), 0);
  ShowAndFocus(e);
  // The edit is focused now, and setting a different text still puts the caret at 0.
  e->SetText("Иванова"_a);
  EXPECT_EQ(e->SelStart(), 0) << "a focused edit too";
  e->SetSelStart(3);
  e->SetText("Иванова"_a);
  EXPECT_EQ(e->SelStart(), 3) << "the same text again leaves the caret where it is";
}

TEST_F(Controls, EditClipboardKeysGoThroughTheProgramsClipboard) {
  auto* e = Add<TEdit>(10, 10, 150);
  e->SetText("abc def");
  ShowAndFocus(e);
  e->SetSelStart(0);
  e->SetSelLength(3);
  uitest::SendKey(Qt::Key_C, Qt::ControlModifier, "\x03");
  EXPECT_EQ(Clipboard()->AsText(), "abc");
  uitest::SendKey(Qt::Key_X, Qt::ControlModifier, "\x18");
  EXPECT_EQ(e->Text(), " def");
  // Pasted at caret 4, the end of " def". Only "X", the part before CR LF, goes in.
  Clipboard()->SetAsText("X\r\nsecond line");
  e->SetSelStart(4);
  uitest::SendKey(Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(e->Text(), " defX") << "a single-line edit pastes the first line";
}

namespace {

// An edit that counts the pastes its own handling of the paste message sees.
class TPasteCountingEdit : public TEdit {
 public:
  using TEdit::TEdit;
  // Counted in Dispatch before the base class handles the message, so a paste is counted even when
  // the base refuses it.
  int Pastes = 0;

 protected:
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == WM_PASTE) ++Pastes;
    TEdit::Dispatch(Message);
  }
};

// Text dragged onto a widget and dropped at (5, 5), as another program's drag leaves it.
void DropText(QWidget* target, const QString& text) {
  QMimeData mime;
  mime.setText(text);
  // The drag-enter comes first so that the widget sees a drag that has entered before the drop.
  // The final Process lets queued work run before the caller checks.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  uitest::Process();
}

}  // namespace

TEST_F(Controls, EveryWayOfPastingIsTheEditsPasteAndStopsAtMaxLength) {
  auto* e = Add<TPasteCountingEdit>(10, 10, 150);
  e->SetMaxLength(5);
  ShowAndFocus(e);
  Clipboard()->SetAsText("123456789");
  uitest::SendKey(Qt::Key_V, Qt::ControlModifier, "\x16");
  EXPECT_EQ(e->Text(), "12345");
  EXPECT_EQ(e->Pastes, 1) << "Ctrl+V sends the paste message";
  e->SetText("");
  // Eight letters dropped into an edit limited to five.
  DropText(uitest::WidgetOf(e), QString::fromUtf8("абвгдежз"));
  EXPECT_EQ(e->Text(), "абвгд"_a) << "a drop is cut at the width in code page 1251";
  EXPECT_EQ(e->Pastes, 2) << "a drop is a paste";
  // A memo's text editor: a line break counts two (CR LF).
  auto* m = Add<TMemo>(10, 50, 150, 60);
  m->SetMaxLength(10);
  ShowAndFocus(m);
  // A memo takes drops on its scroll area's viewport. "first\nsecond" is cut to 10 counting CR LF
  // as two: 5 + 2 + 3 gives "first\r\nsec".
  DropText(static_cast<QAbstractScrollArea*>(uitest::WidgetOf(m))->viewport(), "first\nsecond");
  EXPECT_EQ(m->Text(), "first\r\nsec");
}

TEST_F(Controls, AnEditKeepsItsSelectionHiddenWhileTheFocusIsElsewhere) {
  auto* e = Add<TEdit>(10, 10, 150);
  auto* other = Add<TEdit>(10, 50, 150);
  e->SetText("Иванов Пётр"_a);
  e->SetAutoSelect(false);
  ShowAndFocus(e);
  // Counts only pixels exactly equal to clHighlight; the tests read more than 20 as a visible
  // selection.
  auto highlighted = [](TWinControl* c) {
    const QImage img = uitest::WidgetOf(c)->grab().toImage();
    const QRgb highlight = qtui::ToQColor(clHighlight).rgb();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == highlight;
    return n;
  };
  // Selected backwards from the sixth character: the caret at the third.
  e->SetSelStart(6);
  // The anchor stays at 6 and the caret moves to 3, selecting indexes 3 to 5, "нов".
  for (int i = 0; i < 3; ++i) uitest::SendKey(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(e->SelText(), "нов"_a);
  EXPECT_GT(highlighted(e), 20) << "in the highlight colour while focused";

  other->SetFocus();
  uitest::Process();
  ASSERT_FALSE(e->Focused());
  EXPECT_EQ(e->SelStart(), 3);
  EXPECT_EQ(e->SelLength(), 3);
  EXPECT_EQ(e->SelText(), "нов"_a);
  EXPECT_EQ(highlighted(e), 0) << "hidden while the focus is elsewhere";

  // Back again: shown, and Shift+Left goes on from the same anchor.
  e->SetFocus();
  uitest::Process();
  EXPECT_EQ(e->SelStart(), 3);
  EXPECT_EQ(e->SelLength(), 3);
  EXPECT_GT(highlighted(e), 20);
  // A fourth Shift+Left from the kept anchor extends the selection to start at 2.
  uitest::SendKey(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(e->SelText(), "анов"_a);

  // HideSelection off: shown while elsewhere too.
  e->SetHideSelection(false);
  other->SetFocus();
  uitest::Process();
  EXPECT_EQ(e->SelText(), "анов"_a);
  EXPECT_GT(highlighted(e), 20);
  // Selecting by code while elsewhere keeps it for the return; AutoSelect selects everything.
  e->SetHideSelection(true);
  // Index 7 with length 4 is "Пётр", the last four of eleven characters. The selection is kept but
  // not painted while the focus is elsewhere.
  e->SetSelStart(7);
  e->SetSelLength(4);
  uitest::Process();
  EXPECT_EQ(highlighted(e), 0);
  EXPECT_EQ(e->SelText(), "Пётр"_a);
  // With AutoSelect, coming back by SetFocus selects all 11 characters and replaces the kept
  // selection.
  e->SetAutoSelect(true);
  e->SetFocus();
  uitest::Process();
  EXPECT_EQ(e->SelLength(), 11);
}

TEST_F(Controls, EnabledActionWinsCtrlCOverAFocusedEditAndDisabledLeavesIt) {
  auto* e = Add<TEdit>(10, 10, 150);
  auto* list = new TActionList(form);
  auto* acCancel = new TAction(form);
  acCancel->SetName("acCancel");
  acCancel->SetShortCut(ShortCut('C', {ssCtrl}));
  acCancel->SetActionList(list);
  bool editing = true;
  int cancels = 0;
  acCancel->OnExecute = [&](TObject*) { ++cancels; };
  acCancel->OnUpdate = [&](TObject*) { acCancel->SetEnabled(editing); };
  auto* acCard = new TAction(form);
  // Ctrl+Enter is added only as a secondary short cut; the primary one stays empty.
  acCard->SecondaryShortCuts()->Add("Ctrl+Enter");
  acCard->SetActionList(list);
  int cards = 0;
  acCard->OnExecute = [&](TObject*) { ++cards; };

  e->SetText("copy me");
  ShowAndFocus(e);
  e->SelectAll();
  Clipboard()->SetAsText("before");
  // The clipboard was preset to "before" so that a copy by the edit would show up.
  uitest::SendKey(Qt::Key_C, Qt::ControlModifier, "\x03");
  EXPECT_EQ(cancels, 1) << "the action ran";
  EXPECT_EQ(Clipboard()->AsText(), "before") << "and the edit did not copy";

  editing = false;
  uitest::SendKey(Qt::Key_C, Qt::ControlModifier, "\x03");
  EXPECT_EQ(cancels, 1) << "a disabled action leaves the key";
  EXPECT_EQ(Clipboard()->AsText(), "copy me") << "to the edit";

  // The action takes Ctrl+Enter, and the edit's text is left without a line break.
  uitest::SendKey(Qt::Key_Return, Qt::ControlModifier, "\r");
  EXPECT_EQ(cards, 1) << "secondary short cuts count";
  EXPECT_EQ(e->Text(), "copy me");
}

TEST_F(Controls, MaskEditShowsBlankDateAndGivesTheTypedOne) {
  // With '.' as the date separator, the mask's '/' literals show as '.'.
  FormatSettings().DateSeparator = '.';
  auto* m = Add<TMaskEdit>(10, 10, 100);
  int changes = 0;
  m->OnChange = [&](TObject*) { ++changes; };
  // The third field makes blanks spaces. Text equal to EditText shows that the second field, 1,
  // keeps the literals in Text.
  m->SetEditMask("!99/99/9999;1; ");
  EXPECT_EQ(m->EditText(), "  .  .    ");
  EXPECT_EQ(m->Text(), "  .  .    ");
  ShowAndFocus(m);
  m->SetSelStart(0);
  Type("01022008");
  EXPECT_EQ(m->EditText(), "01.02.2008");
  EXPECT_EQ(m->Text(), "01.02.2008");
  EXPECT_TRUE(m->Modified());
  // With caret 0, each digit fills the next blank, and the separators are stepped over.
  EXPECT_EQ(changes, 1 + 8) << "setting the mask, then one change per digit";
  Type("7");
  EXPECT_EQ(m->Text(), "01.02.2008") << "nothing past the end";
  EXPECT_GE(Beeps.Count(), 1);

  // Caret 3 stands just after the first separator. Backspace passes over it and blanks index 1,
  // and the caret moves to 1.
  m->SetSelStart(3);
  uitest::SendKey(Qt::Key_Backspace, Qt::NoModifier, "\b");
  EXPECT_EQ(m->EditText(), "0 .02.2008") << "backspace over the separator blanks the digit";
  EXPECT_EQ(m->SelStart(), 1);
  // Caret 2 is on the separator, so Delete blanks index 3, the "0" of "02".
  m->SetSelStart(2);
  uitest::SendKey(Qt::Key_Delete);
  EXPECT_EQ(m->EditText(), "0 . 2.2008") << "delete on the separator blanks the digit after it";
  Type("x");
  EXPECT_EQ(m->EditText(), "0 . 2.2008") << "a letter is refused";

  m->SetText("15.06.2007");
  EXPECT_EQ(m->EditText(), "15.06.2007");
  EXPECT_FALSE(m->Modified());
  m->SetEditMask("");
  // Emptying EditMask leaves the text as it was, separators included.
  EXPECT_EQ(m->Text(), "15.06.2007") << "dropping the mask keeps the text";
}

// A click or a double click among the blanks of an empty date starts the typing at its first
// position; in a date already typed the click puts the caret where it fell.
TEST_F(Controls, AClickIntoAnEmptyMaskEditStartsAtItsFirstPosition) {
  FormatSettings().DateSeparator = '.';
  auto* m = Add<TMaskEdit>(10, 10, 100);
  auto* other = Add<TEdit>(10, 50, 100);
  m->SetEditMask("!99/99/9999;1; ");
  ShowAndFocus(other);
  // A click mid-field in an empty date still puts the caret at 0 instead of where the click fell.
  uitest::Click(m, {m->ClientWidth() / 2, m->ClientHeight() / 2});
  ASSERT_TRUE(m->Focused());
  EXPECT_EQ(m->SelStart(), 0);
  Type("15122026");
  EXPECT_EQ(m->EditText(), "15.12.2026");
  uitest::Click(other, {5, 5});
  // Clicking near the right edge of a filled date puts the caret at 10, the end.
  uitest::Click(m, {m->ClientWidth() - 3, m->ClientHeight() / 2});
  EXPECT_EQ(m->SelStart(), 10);
  // Emptied, a double click selects no blanks either.
  m->SetText("");
  uitest::DoubleClick(m, {m->ClientWidth() / 3, m->ClientHeight() / 2});
  EXPECT_EQ(m->SelStart(), 0);
  EXPECT_EQ(m->SelLength(), 0);
}

TEST_F(Controls, MaskEditKeepsFocusOnARequiredBlankAndEscapeRestores) {
  FormatSettings().DateSeparator = '.';
  auto* m = Add<TMaskEdit>(10, 10, 100);
  auto* other = Add<TEdit>(10, 50, 100);
  // '0' marks required digits, and '_' is the blank.
  m->SetEditMask("00/00/0000;1;_");
  m->SetText("01.01.2008");
  ShowAndFocus(m);
  m->SetSelStart(0);
  Type("12");
  m->SetSelStart(3);
  uitest::SendKey(Qt::Key_Delete);
  // "12" overwrites "01" from index 0; Delete at 3 then blanks the required day digit.
  EXPECT_EQ(m->EditText(), "12._1.2008");
  // Leaving by code throws EDBEditError to the caller.
  EXPECT_THROW(other->SetFocus(), EDBEditError);
  EXPECT_TRUE(m->Focused()) << "the focus stays on a broken date";
  // Leaving by Tab raises the same check, but the error reaches the user as a recorded box instead
  // of the test.
  uitest::SendKey(Qt::Key_Tab, Qt::NoModifier, "\t");
  EXPECT_TRUE(m->Focused()) << "also when the user leaves";
  ASSERT_FALSE(Boxes.Calls().empty()) << "the user sees the error";
  EXPECT_NE(Boxes.Calls().back().Text.find("Invalid input value"), AnsiString::npos);
  EXPECT_EQ(m->SelStart(), 3) << "the caret is on the blank";

  // Escape brings back the text set before editing began and clears Modified.
  uitest::SendKey(Qt::Key_Escape, Qt::NoModifier, "\x1b");
  EXPECT_EQ(m->EditText(), "01.01.2008") << "escape puts back the text the edit had";
  EXPECT_FALSE(m->Modified());
  other->SetFocus();
  uitest::Process();
  EXPECT_TRUE(other->Focused());
}

namespace {

// A masked edit that may refuse changes, as a data-aware edit does when its data set cannot
// edit.
class TGuardedMaskEdit : public TMaskEdit {
 public:
  using TMaskEdit::TMaskEdit;
  // CanModify decides every EditCanModify answer, and Asked counts how often it was asked.
  bool CanModify = true;
  int Asked = 0;

 protected:
  bool EditCanModify() override {
    ++Asked;
    return CanModify;
  }
};

}  // namespace

// In the paste, digits fill the blanks in order, the separators are skipped and "x" is dropped.
TEST_F(Controls, MaskEditPastesCutsAndAsksBeforeChanging) {
  FormatSettings().DateSeparator = '.';
  auto* m = Add<TGuardedMaskEdit>(10, 10, 100);
  m->SetEditMask("!99/99/9999;1;_");
  ShowAndFocus(m);
  m->SetSelStart(0);
  Clipboard()->SetAsText("0102x2008\r\nrest");
  uitest::SendKey(Qt::Key_V, Qt::ControlModifier, "\x16");
  EXPECT_EQ(m->EditText(), "01.02.2008") << "pasted as typed: literals skipped, bad characters dropped";
  m->SetSelStart(3);
  m->SetSelLength(2);
  // Selection 3..5 is "02"; cutting it copies those digits and blanks them with '_'.
  uitest::SendKey(Qt::Key_X, Qt::ControlModifier, "\x18");
  EXPECT_EQ(Clipboard()->AsText(), "02");
  EXPECT_EQ(m->EditText(), "01.__.2008") << "cutting blanks, the separators stay";

  m->CanModify = false;
  int asked = m->Asked;
  Type("5");
  uitest::SendKey(Qt::Key_Backspace, Qt::NoModifier, "\b");
  uitest::SendKey(Qt::Key_Delete);
  EXPECT_EQ(m->EditText(), "01.__.2008") << "a refused edit changes nothing";
  // One question each for "5", Backspace and Delete.
  EXPECT_EQ(m->Asked, asked + 3);
  Type("x");
  EXPECT_EQ(m->Asked, asked + 3) << "a key that changes nothing asks nothing";

  // Without literals in the text.
  m->CanModify = true;
  // With ";0", Text leaves out the literals while EditText still shows "-".
  m->SetEditMask("000-00;0;_");
  m->SetText("12345");
  EXPECT_EQ(m->EditText(), "123-45");
  EXPECT_EQ(m->Text(), "12345");
  // ReadOnly refuses typing here as well.
  m->SetReadOnly(true);
  m->SetSelStart(0);
  Type("9");
  EXPECT_EQ(m->Text(), "12345");
}

// Escape in an unchanged masked edit is not used by the edit, so it reaches the form's cancel
// button and sets the form's ModalResult.
TEST_F(Controls, EscapeInAnUnchangedMaskEditReachesTheCancelButton) {
  auto* m = Add<TMaskEdit>(10, 10, 100);
  m->SetEditMask("000;1;_");
  auto* cancel = Add<TButton>(10, 50);
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  ShowAndFocus(m);
  uitest::SendKey(Qt::Key_Escape, Qt::NoModifier, "\x1b");
  EXPECT_EQ(form->ModalResult(), mrCancel);
}

TEST_F(Controls, PasswordsAreNotCopiedAndCheckBoxesRunTheirAction) {
  auto* e = Add<TEdit>(10, 10, 150);
  e->SetPasswordChar('*');
  e->SetText("secret");
  ShowAndFocus(e);
  e->SelectAll();
  Clipboard()->SetAsText("before");
  uitest::SendKey(Qt::Key_C, Qt::ControlModifier, "\x03");
  // Both copy and cut leave the clipboard holding the preset "before".
  uitest::SendKey(Qt::Key_X, Qt::ControlModifier, "\x18");
  EXPECT_EQ(Clipboard()->AsText(), "before") << "a password never reaches the clipboard";

  auto* list = new TActionList(form);
  auto* acCoef = new TAction(form);
  acCoef->SetActionList(list);
  acCoef->SetCaption("Коэффициент"_a);
  TComponent* by = nullptr;
  // ActionComponent records which control ran the action.
  acCoef->OnExecute = [&](TObject*) { by = acCoef->ActionComponent(); };
  auto* cb = Add<TCheckBox>(10, 50, 150, 17);
  cb->SetAction(acCoef);
  EXPECT_EQ(cb->Caption(), "Коэффициент"_a);
  cb->SetFocus();
  uitest::Process();
  uitest::SendKey(Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_EQ(by, cb) << "the check box ran its action";
  EXPECT_TRUE(cb->Checked());
  // Disabling the action disables the check box linked to it.
  acCoef->SetEnabled(false);
  EXPECT_FALSE(cb->Enabled());
}

namespace {

// An edit whose window is multi-line and wraps, as an edit with word wrap asks for.
class TWrapEdit : public TEdit {
 public:
  using TEdit::TEdit;

 protected:
  void CreateParams(TCreateParams& Params) override {
    TEdit::CreateParams(Params);
    // After the base parameters are set, multi-line is added and horizontal auto-scroll removed,
    // so lines wrap.
    Params.Style = (Params.Style | ES_MULTILINE) & ~ES_AUTOHSCROLL;
  }
};

}  // namespace

TEST_F(Controls, TheTextRectangleAndWrappingEdits) {
  auto* e = Add<TEdit>(10, 10, 150);
  // The text rectangle runs from x=3 to 130 and from y=1 to two pixels above the bottom.
  TRect want = Rect(3, 1, 130, e->Height() - 2);
  e->Perform(EM_SETRECTNP, 0, PtrToLParam(&want));
  TRect got;
  e->Perform(EM_GETRECT, 0, PtrToLParam(&got));
  EXPECT_EQ(got, want);
  EXPECT_EQ(e->LeftMargin(), 3);
  // The right margin is derived from the rectangle: client width minus its right edge, 130.
  EXPECT_EQ(e->RightMargin(), e->ClientWidth() - 130);
  // The high word, 18, is the right margin. Only EC_RIGHTMARGIN is given, so the left margin keeps
  // its 3.
  e->Perform(EM_SETMARGINS, EC_RIGHTMARGIN, MakeLParam(0, 18));
  EXPECT_EQ(e->RightMargin(), 18);
  EXPECT_EQ(e->LeftMargin(), 3);

  auto* w = Add<TWrapEdit>(10, 50, 150, 60);
  w->SetText("строка\r\nещё"_a);
  ShowAndFocus(w);
  EXPECT_EQ(w->Text(), "строка\r\nещё"_a) << "a wrapping edit keeps its lines";
  // The caret is put at the end of the text, after "ещё".
  w->SetSelStart(static_cast<int>(w->Text().size()));
  Type("!");
  EXPECT_EQ(w->Text(), "строка\r\nещё!"_a);

  // A low wrapping edit whose text area starts well right of its left edge (room for a box or
  // an image there) shows its line within its height, right of that room.
  auto* low = Add<TWrapEdit>(10, 130, 160, 18);
  low->SetBorderStyle(bsNone);
  low->SetText("Текст"_a);
  form->Show();
  uitest::Process();
  // The text area starts at x=21 and y=2 and ends two pixels short of the client's right edge.
  TRect area = Rect(21, 2, low->ClientWidth() - 2, low->ClientHeight());
  low->Perform(EM_SETRECTNP, 0, PtrToLParam(&area));
  uitest::Process();
  TBitmap shot;
  shot.SetSize(low->Width(), low->Height());
  // Paints the control into an off-screen bitmap of its own size so that its pixels can be read
  // back.
  low->PaintTo(shot.Canvas(), 0, 0);
  auto dark = [&](int fromX, int toX) {
    int n = 0;
    for (int y = 0; y < low->Height(); ++y)
      for (int x = fromX; x < toX; ++x) {
        const TColor c = ColorToRGB(shot.Canvas()->Pixels(x, y));
        // Counts a pixel as dark when each of red, green and blue is below 100.
        n += GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100;
      }
    return n;
  };
  EXPECT_GT(dark(21, low->Width()), 15) << "the text shows";
  EXPECT_EQ(dark(0, 21), 0) << "nothing of it left of its area";
}
