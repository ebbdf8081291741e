// The data-aware edit offscreen over an in-memory table: what it shows focused and unfocused,
// typing, Escape, writing on exit and from code, the mask, MaxLength from the field, the
// required marker and in-place mode.
#include <gtest/gtest.h>

#include "controls/DBEditEh.h"
#include "controls/tests/ControlsFixture.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/Forms.h"
#include "framework/ui/UiInput.h"
#include "framework/ui/WinApi.h"

using ctrltest::AddField;

namespace {

// Type turns each character into one key click. Digits click their own key code. A lowercase
// letter clicks the uppercase key code with no Shift, so "new" types as "new". Any other character
// clicks 'A' and passes the character as the text that key produces.
void Type(const AnsiString& s) {
  for (char c : s) {
    if (c >= '0' && c <= '9')
      KeyClick(static_cast<Word>(c));
    else if (c >= 'a' && c <= 'z')
      KeyClick(static_cast<Word>(c - 'a' + 'A'));
    else
      KeyClick('A', {}, std::string(1, c));
  }
}

// The fixture places a second edit at top 150 as Other. Focus is moved there so that the edit
// under test loses focus and writes its field. Boxes scripts message boxes, so an error shown on
// exit can be read back through Calls().
class DBEdit : public ctrltest::TFormTest {
 protected:
  void PlaceControls() override { Other = NewEdit(150); }
  // With no field name the new edit stays unbound; every edit is 200 wide.
  TDBEditEh* NewEdit(int top, const char* field = nullptr) { return AddEdit(top, 200, field); }
  TScriptedMessageBoxes Boxes;
};

}  // namespace

TEST_F(DBEdit, DisplayTextUnfocusedEditTextFocused) {
  auto* n = static_cast<TFloatField*>(Table->F("N"));
  n->SetDisplayFormat("0.00");
  n->SetEditFormat("0.##");
  // Append then Post leaves the table browsing on a stored record with N set to 1234.5.
  Table->M->Append();
  n->SetAsFloat(1234.5);
  Table->M->Post();
  TDBEditEh* e = NewEdit(10, "N");
  // Unfocused, the display format "0.00" gives 1234.50; focused, the edit format "0.##" drops the
  // trailing zero and gives 1234.5.
  EXPECT_EQ(e->Text(), "1234.50");
  EXPECT_EQ(e->Alignment(), taRightJustify);  // the field's
  Focus(e);
  EXPECT_TRUE(e->EditFocused());
  EXPECT_EQ(e->Text(), "1234.5");
  Focus(Other);
  EXPECT_EQ(e->Text(), "1234.50");
  // Entering and leaving without typing never puts the table into editing.
  EXPECT_EQ(Table->M->State(), dsBrowse);
}

TEST_F(DBEdit, TypingEditsTheDataSetAndLeavingWritesTheField) {
  Table->Add("old");
  TDBEditEh* e = NewEdit(10, "A");
  std::vector<AnsiString> seenOnExit;
  // Records the field's value each time OnExit fires, which shows whether the write happens before
  // or after the event.
  e->OnExit = [&](TObject*) { seenOnExit.push_back(Table->F("A")->AsString()); };
  Focus(e);
  e->SelectAll();
  Type("new");
  // The first key puts the data set into editing, but the field keeps "old" until the edit is
  // left.
  EXPECT_EQ(Table->M->State(), dsEdit);
  EXPECT_EQ(e->Text(), "new");
  EXPECT_EQ(Table->F("A")->AsString(), "old");
  Focus(Other);
  EXPECT_EQ(Table->F("A")->AsString(), "new");
  EXPECT_EQ(seenOnExit, (std::vector<AnsiString>{"old"}));  // OnExit runs before the write
  // Leaving writes the field but does not post it, so the record is posted here before the column
  // is read.
  Table->M->Post();
  EXPECT_EQ(Table->Column("A"), (std::vector<std::string>{"new"}));
}

TEST_F(DBEdit, EscapeRestoresTheFieldThenGoesToTheForm) {
  Table->Add("kept");
  TDBEditEh* e = NewEdit(10, "A");
  Focus(e);
  e->SelectAll();
  Type("x");
  EXPECT_TRUE(e->Modified());
  // While modified, the edit claims Escape: CM_WANTSPECIALKEY answers 1, so the first Escape
  // undoes the typing instead of reaching the form.
  EXPECT_EQ(e->Perform(CM_WANTSPECIALKEY, VK_ESCAPE, 0), 1);
  KeyClick(VK_ESCAPE);
  EXPECT_EQ(e->Text(), "kept");
  EXPECT_FALSE(e->Modified());
  // Once the text is restored the edit answers 0, so a second Escape would go on to the form.
  EXPECT_EQ(e->Perform(CM_WANTSPECIALKEY, VK_ESCAPE, 0), 0);
  Table->M->Cancel();
}

TEST_F(DBEdit, LineBreaksAndTabsAreKeptOut) {
  Table->Add("");
  TDBEditEh* e = NewEdit(10, "A");
  Focus(e);
  Type("a");
  // A newline typed with Ctrl+J and a plain Enter are both dropped, so the text is "ab".
  KeyClick('J', {ssCtrl}, "\n");
  KeyClick(VK_RETURN);
  Type("b");
  EXPECT_EQ(e->Text(), "ab");
  // 137 is the default dialog code. Turning on WantReturns and WantTabs adds exactly the tab and
  // all-keys flags to it.
  EXPECT_EQ(e->Perform(WM_GETDLGCODE, 0, 0), 137);
  e->SetWantReturns(true);
  e->SetWantTabs(true);
  EXPECT_EQ(e->Perform(WM_GETDLGCODE, 0, 0), 137 | DLGC_WANTTAB | DLGC_WANTALLKEYS);
  Table->M->Cancel();
}

TEST_F(DBEdit, EnterBreaksTheLineOnlyWhenTheEditWantsReturns) {
  // A wrapping edit without WantReturns keeps one line; with it, in a wrapping and a single-line
  // edit alike, Enter is a line break. The form has no default button.
  Table->Add("");
  TDBEditEh* wrap = NewEdit(10, "A");
  wrap->SetWordWrap(true);
  wrap->SetHeight(40);
  Focus(wrap);
  Type("a");
  KeyClick(VK_RETURN);
  Type("b");
  EXPECT_EQ(wrap->Text(), "ab");
  wrap->SetWantReturns(true);
  // Focus is taken again after WantReturns changes. SetText from code writes at once, so the empty
  // text starts the second round.
  Focus(wrap);
  wrap->SetText("");
  Type("a");
  KeyClick(VK_RETURN);
  Type("b");
  // With WantReturns on, the break goes in as CR LF between the letters.
  EXPECT_EQ(wrap->Text(), "a\r\nb");
  Table->M->Cancel();

  // The first record was cancelled, so the single-line edit gets a record of its own.
  Table->Add("");
  TDBEditEh* single = NewEdit(60, "A");
  single->SetWantReturns(true);
  Focus(single);
  Type("a");
  KeyClick(VK_RETURN);
  Type("b");
  EXPECT_EQ(single->Text(), "a\r\nb");
  Focus(Other);
  // The CR LF survives the write on exit into the field.
  EXPECT_EQ(Table->F("A")->AsString(), "a\r\nb");
  Table->M->Cancel();
}

// A wrapping edit (the card's address) on a record not yet edited: the first key puts the record
// into editing and the field is read into the edit again; the key still goes where the selection
// or the caret was, whether it types, deletes or pastes.
TEST_F(DBEdit, AWrappingEditOfARecordNotYetEditedTakesTheFirstKeyWhereTheSelectionOrCaretIs) {
  TMemoryClipboard clip;
  TDBEditEh* e = NewEdit(10, "A");
  e->SetWordWrap(true);
  e->SetHeight(40);
  // start adds a record and moves focus away and back, so the edit is entered again on a browsing
  // record. The ASSERT checks that nothing has started editing yet.
  const auto start = [&](const AnsiString& text) {
    Table->Add(text);
    Focus(Other);
    Focus(e);
    ASSERT_EQ(Table->M->State(), dsBrowse);
  };

  start("ul. Old, 1");
  KeyClick('A', {ssCtrl});
  Type("new 2");
  EXPECT_EQ(e->Text(), "new 2") << "Ctrl+A, then typing replaces the text";
  Focus(Other);
  EXPECT_EQ(Table->F("A")->AsString(), "new 2");
  Table->M->Post();

  start("ul. Old, 1");
  KeyClick(VK_END, {ssCtrl});
  Type(", 5");
  EXPECT_EQ(e->Text(), "ul. Old, 1, 5") << "Ctrl+End, then typing completes it";
  Table->M->Cancel();

  start("ul. Old, 1");
  // Start 4, length 5 covers "Old, " in "ul. Old, 1", so Delete leaves "ul. 1".
  e->SetSelStart(4);
  e->SetSelLength(5);
  KeyClick(VK_DELETE);
  EXPECT_EQ(e->Text(), "ul. 1") << "Delete takes the selection only";
  Table->M->Cancel();

  start("ul. Old, 1");
  Clipboard()->SetAsText("New");
  // Start 4, length 3 covers "Old", which the paste replaces with "New".
  e->SetSelStart(4);
  e->SetSelLength(3);
  KeyClick('V', {ssCtrl});
  EXPECT_EQ(e->Text(), "ul. New, 1") << "Ctrl+V replaces the selection";
  Table->M->Cancel();
}

TEST_F(DBEdit, CharactersTheFieldRefusesAreDroppedWithABeep) {
  Table->Add("");
  TDBEditEh* e = NewEdit(10, "N");
  Focus(e);
  // The beep counter starts after focusing, so it counts only what the typing causes.
  TScriptedBeep beeps;
  // The number field refuses "x" with one beep, and the digits on either side join as "12".
  Type("1x2");
  EXPECT_EQ(e->Text(), "12");
  EXPECT_EQ(beeps.Count(), 1);
  Table->M->Cancel();
}

// Every key that pastes goes through the edit's paste (the offscreen platform binds no more than
// these; F18 is X's): cut at the width of a text
// field, filtered as typing is in a number field shown in a plain edit; what another program
// copied with a character the program's page lacks is refused, naming it, and the Unicode minus
// reads as a minus.
TEST_F(DBEdit, EveryPasteKeyIsTheEditsPasteCutAndFilteredAsTyping) {
  TMemoryClipboard clip;
  Table->Add("");
  // Three edits on K, A and N. Per the expectations, K leaves out the comma of "2,5" and A cuts at
  // 20 characters.
  TDBEditEh* k = NewEdit(10, "K");
  TDBEditEh* a = NewEdit(40, "A");
  TDBEditEh* n = NewEdit(70, "N");
  struct TPasteKey {
    Word Key;
    TShiftState Shift;
    const char* Name;
  };
  // All four bindings go through the same two checks; Name is printed with any failure.
  const TPasteKey keys[] = {{'V', {ssCtrl}, "Ctrl+V"},
                            {VK_INSERT, {ssShift}, "Shift+Insert"},
                            {VK_INSERT, {ssCtrl, ssShift}, "Ctrl+Shift+Insert"},
                            {VK_PASTE, {}, "Paste"}};
  for (const TPasteKey& key : keys) {
    Focus(k);
    // Ctrl+A then Delete empties the edit before each paste, so results never build up across
    // rounds.
    KeyClick('A', {ssCtrl});
    KeyClick(VK_DELETE);
    Clipboard()->SetAsText("2,5");
    KeyClick(key.Key, key.Shift);
    EXPECT_EQ(k->Text(), "25") << key.Name << ": the comma a key would not type is left out";
    Focus(a);
    KeyClick('A', {ssCtrl});
    KeyClick(VK_DELETE);
    Clipboard()->SetAsText(AnsiString(30, 'x'));
    KeyClick(key.Key, key.Shift);
    EXPECT_EQ(a->Text(), AnsiString(20, 'x')) << key.Name << ": cut at the field's width";
  }
  Focus(a);
  KeyClick('A', {ssCtrl});
  Type("ab");
  // clip.Write puts raw text/plain bytes on the clipboard, the way another program's copy arrives.
  clip.Write({{"text/plain", "M\xC3\xBCller"}});
  KeyClick(VK_INSERT, {ssCtrl, ssShift});
  // Nothing is dropped character by character: the text stays "ab", and exactly one message box
  // names the character.
  EXPECT_EQ(a->Text(), "ab") << "the text with a character 1251 lacks is refused whole";
  ASSERT_EQ(Boxes.Calls().size(), 1u);
  EXPECT_EQ(Boxes.Calls()[0].Text,
            "Символ U+00FC ('u' с диакритическим знаком) недопустим: в кодировке программы (Windows-1251) его нет."_a);
  Focus(n);
  KeyClick('A', {ssCtrl});
  // Pasted into the number edit, this reads as -5 and shows no second box.
  clip.Write({{"text/plain", "\xE2\x88\x92" "5"}});
  KeyClick('V', {ssCtrl});
  EXPECT_EQ(n->Text(), "-5");
  EXPECT_EQ(Boxes.Calls().size(), 1u);
  Table->M->Cancel();
}

TEST_F(DBEdit, TextFromCodeWritesAtOnceAndAFailureShowsTheFieldAgain) {
  Table->Add("a");
  TDBEditEh* e = NewEdit(10, "A");
  // Without focus or typing, SetText puts the table into editing and writes the field immediately.
  e->SetText("b");
  EXPECT_EQ(Table->M->State(), dsEdit);
  EXPECT_EQ(Table->F("A")->AsString(), "b");
  Table->M->Post();

  // OnValidate rejects "bad", so the next SetText throws, and both the edit and the field keep
  // "b".
  Table->F("A")->OnValidate = [](TField* f) {
    if (f->AsString() == "bad") throw EDatabaseError("refused");
  };
  EXPECT_THROW(e->SetText("bad"), EDatabaseError);
  EXPECT_EQ(e->Text(), "b");
  EXPECT_EQ(Table->F("A")->AsString(), "b");
  Table->M->Cancel();

  // "abc" fails conversion in the number field and surfaces as EDatabaseError.
  TDBEditEh* n = NewEdit(40, "N");
  EXPECT_THROW(n->SetText("abc"), EDatabaseError);
  EXPECT_EQ(n->Text(), "0");  // the field's value again
  Table->M->Cancel();
}

TEST_F(DBEdit, CaseAndFocusRequestsLeaveTheDataSetAlone) {
  Table->Add("abc");
  TDBEditEh* e = NewEdit(10, "A");
  // Upper case changes only what the edit shows; the table stays browsing.
  e->SetCharCase(ecUpperCase);
  EXPECT_EQ(e->Text(), "ABC");
  EXPECT_EQ(Table->M->State(), dsBrowse);
  // FocusControl on the field moves focus to the bound edit once queued messages are processed.
  Table->F("A")->FocusControl();
  Application->ProcessMessages();
  EXPECT_TRUE(e->Focused());
}

TEST_F(DBEdit, TextOnAnEditWithAFieldNameButNoSourceIsRefused) {
  TDBEditEh* e = NewEdit(10);
  e->SetName("eLNAME");
  // The edit has a field name but no data source. SetText raises EDatabaseError whose message
  // begins with the edit's name, so Pos returns 1.
  e->SetDataField("A");
  try {
    e->SetText("x");
    FAIL() << "accepted";
  } catch (const EDatabaseError& err) {
    EXPECT_EQ(Pos("eLNAME", err.Message()), 1) << err.Message();
  }
  // The refused text is not kept, SetValue is refused the same way, and no required marker is
  // drawn.
  EXPECT_EQ(e->Text(), "");
  EXPECT_THROW(e->SetValue(Variant(5)), EDatabaseError);
  EXPECT_FALSE(e->RequiredStateDrawn());
}

TEST_F(DBEdit, AFailedWriteOnExitKeepsTheFocusWithTheTextSelected) {
  Table->Add("a");
  Table->F("A")->OnValidate = [](TField* f) {
    if (f->AsString() == "bad") throw EDatabaseError("refused");
  };
  TDBEditEh* e = NewEdit(10, "A");
  Focus(e);
  e->SelectAll();
  Type("bad");
  KeyClick(VK_TAB);  // the error is shown, the focus stays
  Application->ProcessMessages();
  EXPECT_TRUE(e->Focused());
  // Focus stays and all three characters of "bad" are selected.
  EXPECT_EQ(e->SelLength(), 3);
  ASSERT_EQ(Boxes.Calls().size(), 1u);
  // The box shows the exception's message with a full stop added.
  EXPECT_EQ(Boxes.Calls()[0].Text, "refused.");
  Table->M->Cancel();
}

TEST_F(DBEdit, DateMaskTypingAndTheEmptyText) {
  // Per the expected text, the mask's '/' shows as '.' and a blank fills each empty digit place.
  Table->F("D")->SetEditMask("!99/99/9999;1; ");
  Table->Add("x");
  TDBEditEh* e = NewEdit(10, "D");
  EXPECT_EQ(e->EditText(), "  .  .    ");
  Focus(e);
  // The caret goes to the start so that the eight digits fill the mask in order.
  e->SetSelStart(0);
  Type("01012024");
  EXPECT_EQ(e->Text(), "01.01.2024");
  Focus(Other);
  EXPECT_EQ(Table->F("D")->AsString(), "01.01.2024");
  // The text written on exit also reads back as the date.
  EXPECT_EQ(Table->F("D")->AsDateTime(), EncodeDate(2024, 1, 1));
  Table->M->Post();
}

TEST_F(DBEdit, MaxLengthFollowsTheStringField) {
  // The table is closed so that field C, of size 40, can be added, then reopened.
  Table->M->Close();
  AddField<TStringField>(Table->M, "C", 40);
  Table->M->Open();
  Table->Add("a");
  TDBEditEh* e = NewEdit(10, "A");
  // MaxLength takes 20 from A and 40 from C. Once the program sets it, rebinding no longer changes
  // it.
  EXPECT_EQ(e->MaxLength(), 20);
  e->SetDataField("C");
  EXPECT_EQ(e->MaxLength(), 40);
  e->SetMaxLength(5);  // set by the program: kept
  e->SetDataField("A");
  EXPECT_EQ(e->MaxLength(), 5);
  // An unknown field name is refused.
  EXPECT_THROW(e->SetDataField("NONE"), EDatabaseError);
}

TEST_F(DBEdit, UnboundEditKeepsItsTextAsValue) {
  TDBEditEh* e = NewEdit(10);
  // Unbound, the data link's value starts Null and the text is not stored. After SetText the value
  // is the text as a string, and the text counts as stored.
  EXPECT_TRUE(VarIsNull(e->DataLink()->Value()));
  EXPECT_FALSE(e->IsTextStored());
  e->SetText("free");
  EXPECT_EQ(e->DataLink()->Value().ToString(), "free");
  EXPECT_TRUE(e->Value().IsString());
  EXPECT_TRUE(e->IsTextStored());
  Focus(e);
  EXPECT_EQ(e->SelLength(), 4);  // entering selects all
  // The caret moves to the end after the selection made on entry, so "!" is appended.
  e->SetSelStart(4);
  Type("!");
  Focus(Other);
  EXPECT_EQ(e->DataLink()->Value().ToString(), "free!");
  // A mask set on an unbound edit counts as stored.
  e->SetEditMask("!99/99/9999;1; ");
  EXPECT_TRUE(e->IsEditMaskStored());
}

TEST_F(DBEdit, RequiredMarkerForAnEmptyRequiredFieldWhileInserting) {
  Table->F("D")->SetRequired(true);
  TDBEditEh* e = NewEdit(10, "D");
  e->SetHighlightRequired(true);
  EXPECT_FALSE(e->RequiredStateDrawn());  // browsing
  // Appending leaves D empty on a record being inserted, so the marker shows. Filling D takes it
  // away.
  Table->M->Append();
  EXPECT_TRUE(e->RequiredStateDrawn());
  Table->F("D")->SetAsDateTime(EncodeDate(2024, 5, 1));
  EXPECT_FALSE(e->RequiredStateDrawn());
  bool asked = false;
  // The event can overrule the decision. Here it forces the marker on a filled field, and asked
  // shows it was consulted.
  e->OnCheckDrawRequiredState = [&](TObject*, bool& draw) {
    asked = true;
    draw = true;
  };
  EXPECT_TRUE(e->RequiredStateDrawn());
  EXPECT_TRUE(asked);
  Table->M->Cancel();
}

namespace {
// THolder answers the modify question with CanModify and logs every key-down in Keys. It consumes
// F2 by setting the key to zero.
class THolder : public TCustomControl, public IInplaceEditHolderEh {
 public:
  using TCustomControl::TCustomControl;
  bool CanModify = true;
  std::vector<Word> Keys;
  bool InplaceEditCanModify(TWinControl*) override { return CanModify; }
  void GetMouseDownInfo(TPoint& Pos, long& Time) override {
    // It reports no mouse-down position and a zero time.
    Pos = {};
    Time = 0;
  }
  void InplaceEditWndProc(TWinControl*, TMessage&) override {}
  void InplaceEditKeyDown(TWinControl*, Word& Key, TShiftState) override {
    Keys.push_back(Key);
    if (Key == VK_F2) Key = 0;
  }
  void InplaceEditKeyPress(TWinControl*, char&) override {}
  void InplaceEditKeyUp(TWinControl*, Word&, TShiftState) override {}
};
}  // namespace

TEST_F(DBEdit, InPlaceHolders) {
  TDBEditEh* e = NewEdit(10);
  // A plain component lacks the holder interface, so SetInplaceEditHolder throws and in-place mode
  // stays off.
  TComponent plain(nullptr);
  try {
    e->SetInplaceEditHolder(&plain);
    FAIL() << "accepted";
  } catch (const Exception& err) {
    EXPECT_EQ(err.Message(), "InplaceEditHolder have to support IInplaceEditHolderEh interface");
  }
  EXPECT_FALSE(e->InplaceMode());

  auto* holder = new THolder(Form);
  holder->SetParent(Form);
  holder->SetBounds(0, 200, 300, 80);
  e->SetParent(holder);
  // Parented to the holder and set as its in-place edit. Bounds that are not empty make it
  // visible.
  e->SetInplaceEditHolder(holder);
  e->SetInplaceBounds(Bounds(5, 5, 100, 20));
  EXPECT_TRUE(e->Visible());
  Focus(e);
  // Both keys reach the holder first. F2 is swallowed there, and 'A' types a lowercase "a".
  KeyClick(VK_F2);
  KeyClick('A');
  EXPECT_EQ(holder->Keys, (std::vector<Word>{VK_F2, 'A'}));
  EXPECT_EQ(e->Text(), "a");
  // With CanModify false, the holder's refusal outweighs the edit's own ReadOnly being false, so
  // "b" is ignored.
  holder->CanModify = false;
  e->SetReadOnly(false);  // the window state is worked out again
  Type("b");
  EXPECT_EQ(e->Text(), "a");
  // Empty bounds hide the edit.
  e->SetInplaceBounds(TRect{});
  EXPECT_FALSE(e->Visible());
}

namespace {
// The edit as it shows on the screen: its window's painting with the edit's own over it.
std::unique_ptr<TBitmap> Shot(TWinControl* c) {
  // The bitmap covers the whole control, frame included, and PaintTo draws at its origin.
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetSize(c->Width(), c->Height());
  c->PaintTo(bmp->Canvas(), 0, 0);
  return bmp;
}

// The columns inside the frame that hold a pixel other than the background.
std::pair<int, int> InkColumns(TBitmap* bmp, TColor background, int rows) {
  // Scans columns 3 to width−4 and rows 3 to rows−3, inside the frame. A column counts as inked at
  // its first pixel that differs from the background. Both results stay -1 when nothing is found.
  int first = -1, last = -1;
  for (int x = 3; x < bmp->Width() - 3; ++x)
    for (int y = 3; y < rows - 2; ++y)
      if (bmp->Canvas()->Pixels(x, y) != background) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}
}  // namespace

TEST_F(DBEdit, UnfocusedRightAlignedTextIsPaintedAtTheRightAndTheMarkerAtTheBottom) {
  auto* n = static_cast<TFloatField*>(Table->F("N"));
  n->SetDisplayFormat("0.00");
  Table->M->Append();
  n->SetAsFloat(1234.5);
  Table->M->Post();
  TDBEditEh* e = NewEdit(10, "N");
  e->SetColor(clWhite);
  Application->ProcessMessages();
  auto bmp = Shot(e);
  // Passing ClientHeight−1 as rows keeps the scan above the bottom row, where the required marker
  // is drawn later.
  auto [first, last] = InkColumns(bmp.get(), clWhite, e->ClientHeight() - 1);
  ASSERT_GE(first, 0) << "no text painted";
  // Right-aligned and unfocused, the ink starts past the middle and ends within 12 pixels of the
  // right.
  EXPECT_GT(first, e->ClientWidth() / 2);
  EXPECT_GT(last, e->ClientWidth() - 12);
  EXPECT_NE(bmp->Canvas()->Pixels(e->ClientWidth() / 2, 0), clWhite);  // the window's frame

  e->SetAlignment(taCenter);
  bmp = Shot(e);
  std::tie(first, last) = InkColumns(bmp.get(), clWhite, e->ClientHeight() - 1);
  // Centred, the ink's midpoint lies within 6 pixels of the middle.
  EXPECT_NEAR((first + last) / 2, e->ClientWidth() / 2, 6);

  // Focused, the window shows the edit text at its left.
  e->SetAlignment(taRightJustify);
  Focus(e);
  e->SetSelStart(0);
  bmp = Shot(e);
  std::tie(first, last) = InkColumns(bmp.get(), clWhite, e->ClientHeight() - 1);
  ASSERT_GE(first, 0);
  // Focused, the ink starts within 12 pixels of the left and ends before the middle.
  EXPECT_LT(first, 12);
  EXPECT_LT(last, e->ClientWidth() / 2);
  Focus(Other);

  // An empty required field while inserting: a red dotted line on the bottom row.
  Table->F("D")->SetRequired(true);
  e->SetDataField("D");
  e->SetHighlightRequired(true);
  Table->M->Append();
  bmp = Shot(e);
  const int y = e->ClientHeight() - 1;
  int red = 0;
  for (int x = 0; x < e->ClientWidth(); ++x) red += bmp->Canvas()->Pixels(x, y) == clRed;
  // Over a quarter of the bottom row is red, while its leftmost pixel is not.
  EXPECT_GT(red, e->ClientWidth() / 4);
  EXPECT_NE(bmp->Canvas()->Pixels(0, y), clRed);
  // Over the window's own painting too (a left-aligned edit).
  TDBEditEh* plain = NewEdit(40, "D");
  plain->SetHighlightRequired(true);
  Application->ProcessMessages();
  auto plainShot = Shot(plain);
  int plainRed = 0;
  for (int x = 0; x < plain->ClientWidth(); ++x)
    plainRed += plainShot->Canvas()->Pixels(x, plain->ClientHeight() - 1) == clRed;
  EXPECT_GT(plainRed, plain->ClientWidth() / 4);
  // Filling D clears the marker, leaving no red pixel on the row.
  Table->F("D")->SetAsDateTime(EncodeDate(2024, 5, 1));
  bmp = Shot(e);
  red = 0;
  for (int x = 0; x < e->ClientWidth(); ++x) red += bmp->Canvas()->Pixels(x, y) == clRed;
  EXPECT_EQ(red, 0);
  Table->M->Cancel();
}

TEST_F(DBEdit, TheImageTakesTheLeftOfTheTextAreaAndMayRaiseTheHeight) {
  TImageList images(nullptr);
  // The images are 16 wide and 40 high, taller than the text, so setting them grows the edit.
  images.SetWidth(16);
  images.SetHeight(40);
  TDBEditEh* e = NewEdit(10);
  const int plain = e->Height();
  e->SetImages(&images);
  EXPECT_TRUE(e->EditImage()->Visible());
  // ImageWidth is the image width plus 4: 16 gives 20 and 30 gives 34. The height becomes the
  // image height plus 8.
  EXPECT_EQ(e->ImageWidth(), 20);
  EXPECT_EQ(e->Height(), 40 + 8);  // the images are taller than the text
  e->EditImage()->SetWidth(30);
  EXPECT_EQ(e->ImageWidth(), 34);
  // With UseImageHeight off the plain height returns, and Flat takes a further 2 pixels off.
  e->EditImage()->SetUseImageHeight(false);
  EXPECT_EQ(e->Height(), plain);
  e->SetFlat(true);
  EXPECT_EQ(e->Height(), plain - 2);
}
