// Small classes: radio groups, paint boxes, owner-drawn combo boxes, data modules made by the
// application, the file dialog's create prompt, clipboard text as the platform holds it, the
// speed button's pressed state and accelerators.
#include <QAbstractItemView>
#include <QComboBox>
#include <QRadioButton>
#include <cstdio>

#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "framework/base/Text.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/Dialogs.h"
#include "framework/ui/ExtCtrls.h"
#include "framework/ui/StdCtrls.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

// Adds nothing to PaintedFormTest: each test here gets its white 400 x 300 form and Shot(), which
// shows the form and paints it into a bitmap.
class SmallClasses : public uitest::PaintedFormTest {};

TEST_F(SmallClasses, RadioGroupKeepsOneButtonPerItemAndReportsTheChoice) {
  auto* group = new TRadioGroup(form);
  group->SetParent(form);
  group->SetBounds(10, 10, 210, 100);
  group->SetCaption("Режим"_a);
  int clicks = 0;
  group->OnClick = [&](TObject*) { ++clicks; };
  for (std::string_view s : {"- обычный"_sv, "- превышение"_sv, "- эмпирический"_sv})
    group->Items()->Add(AnsiString(s));
  // No item is selected until one is set, so a freshly filled group reports -1.
  EXPECT_EQ(group->ItemIndex(), -1);
  // Buttons(i) returns one button per item, so with three items indexes 0 to 2 give a button and
  // index 3 gives nullptr.
  ASSERT_NE(group->Buttons(2), nullptr);
  EXPECT_EQ(group->Buttons(1)->Caption(), "- превышение"_a);
  EXPECT_EQ(group->Buttons(3), nullptr);
  // One column: the buttons stack under the caption, each as wide as the box allows.
  EXPECT_EQ(group->Buttons(0)->Left(), 8);
  // These expected values come from the group's one-column layout in a 210-pixel-wide box.
  EXPECT_EQ(group->Buttons(0)->Width(), 200);
  EXPECT_LT(group->Buttons(0)->Top(), group->Buttons(1)->Top());
  // Each button's top is below 5, which keeps the first button clear of the caption.
  EXPECT_GT(group->Buttons(0)->Top(), 5);

  group->SetItemIndex(0);  // set by the program, reported as a click too
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(group->Buttons(0)->Checked());
  form->Show();
  uitest::Process();
  // The click goes to the Qt radio button itself, so it takes the path a real click takes rather
  // than SetItemIndex.
  static_cast<QRadioButton*>(uitest::WidgetOf(group->Buttons(2)))->click();  // as the user's click
  EXPECT_EQ(group->ItemIndex(), 2);
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(group->Buttons(0)->Checked());
  // Index 7 is past the three items, so the group keeps the last valid index, 2.
  group->SetItemIndex(7);
  EXPECT_EQ(group->ItemIndex(), 2) << "clamped to the last item";

  group->SetColumns(2);
  // With two columns, each column is 100 pixels of the 200 available. The three items split two
  // then one, so button 2 starts the second column level with button 0.
  EXPECT_EQ(group->Buttons(2)->Left(), 8 + 100) << "the third button opens the second column";
  EXPECT_EQ(group->Buttons(2)->Top(), group->Buttons(0)->Top());
  // Deleting the checked last item moves ItemIndex to the new last item, 1, and removes its
  // button.
  group->Items()->Delete(2);
  EXPECT_EQ(group->ItemIndex(), 1);
  EXPECT_EQ(group->Buttons(2), nullptr);
  // Disabling the group also disables each of its buttons.
  group->SetEnabled(false);
  EXPECT_FALSE(group->Buttons(0)->Enabled());
}

// The box has no drawing of its own here. Everything comes from OnPaint, which runs when Shot()
// paints the form.
TEST_F(SmallClasses, PaintBoxPaintsThroughOnPaint) {
  auto* box = new TPaintBox(form);
  box->SetParent(form);
  box->SetBounds(20, 30, 50, 40);
  box->SetColor(clYellow);
  box->OnPaint = [box](TObject*) {
    box->Canvas()->FillRect(box->ClientRect());  // the box's colour comes with the canvas
    box->Canvas()->Brush()->SetColor(clRed);
    box->Canvas()->FillRect(Rect(10, 10, 20, 20));
  };
  auto shot = Shot();
  // Form point (22,32) is box point (2,2), filled yellow. Point (35,45) is box point (15,15),
  // inside the red square. Point (75,45) lies right of the box's edge at x 70, so it shows the
  // form's white.
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(22, 32)), clYellow);
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(35, 45)), clRed);
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(75, 45)), clWhite);
}

TEST_F(SmallClasses, OwnerDrawnComboDrawsItsFaceAndListItems) {
  auto* combo = new TComboBox(form);
  combo->SetParent(form);
  combo->SetBounds(10, 10, 150, 24);
  // The variable owner-draw style is what makes OnMeasureItem size each list item separately.
  combo->SetStyle(csOwnerDrawVariable);
  combo->SetItemHeight(18);
  for (const char* s : {"red", "green", "blue"}) combo->Items()->Add(s);
  combo->SetItemIndex(1);
  std::vector<std::pair<int, TOwnerDrawState>> drawn;
  // Each call is recorded with its index and state, so the test can tell drawing of the face apart
  // from drawing of the list.
  combo->OnDrawItem = [&](TWinControl* c, int index, TRect r, TOwnerDrawState state) {
    drawn.emplace_back(index, state);
    auto* cb = static_cast<TComboBox*>(c);
    cb->Canvas()->Brush()->SetColor(index == 0 ? clRed : index == 1 ? clLime : clBlue);
    cb->Canvas()->FillRect(r);
  };
  // Heights start at ItemHeight, 18. Item 0 stays 18, item 1 becomes 28 and item 2 becomes 38.
  combo->OnMeasureItem = [](TWinControl*, int index, int& height) { height += index * 10; };
  form->Show();
  uitest::Process();
  // Grabbing the widget paints it, which is what triggers OnDrawItem for the face.
  QImage face = uitest::WidgetOf(combo)->grab().toImage();
  ASSERT_FALSE(drawn.empty());
  // The face's last drawing is the chosen item, 1, flagged odComboBoxEdit.
  EXPECT_EQ(drawn.back().first, 1);
  EXPECT_TRUE(drawn.back().second.Contains(odComboBoxEdit));
  // Green at a point inside the face shows that the program's lime fill, not Qt's own item
  // drawing, is what appears.
  EXPECT_EQ(face.pixel(10, 12), qRgb(0, 255, 0)) << "the chosen item, drawn by the program";

  drawn.clear();
  combo->SetDroppedDown(true);
  uitest::Process();
  auto* view = static_cast<QComboBox*>(uitest::WidgetOf(combo))->view();
  // Grabbing the viewport forces the open list to paint, so its items pass through OnDrawItem.
  view->viewport()->grab();
  bool sawList = false;
  // Item 2 drawn without odComboBoxEdit can only have been drawn for the list, since the face
  // shows item 1.
  for (auto& [index, state] : drawn) sawList |= index == 2 && !state.Contains(odComboBoxEdit);
  EXPECT_TRUE(sawList) << "the list's items are the program's drawing too";
  EXPECT_EQ(view->visualRect(view->model()->index(0, 0)).height(), 18);
  EXPECT_EQ(view->visualRect(view->model()->index(2, 0)).height(), 38) << "OnMeasureItem sizes each item";
  combo->SetDroppedDown(false);
}

// A data module that records whether its OnCreate ran. The handler is set in the constructor,
// before CreateForm can fire it.
class TSettings : public TDataModule {
 public:
  explicit TSettings(TComponent* owner) : TDataModule(owner) {
    OnCreate = [this](TObject*) { Created = true; };
  }
  bool Created = false;
};

TEST_F(SmallClasses, ApplicationCreatesDataModulesLikeForms) {
  TCustomForm* mainForm = Application->MainForm();
  TSettings* dm = nullptr;
  // CreateForm creates the module through dm's type and stores the new object back into dm.
  Application->CreateForm(dm);
  ASSERT_NE(dm, nullptr);
  EXPECT_TRUE(dm->Created);
  EXPECT_EQ(dm->Owner(), static_cast<TComponent*>(Application));
  EXPECT_EQ(Application->MainForm(), mainForm) << "a module never becomes the main form";
  // The module is owned by Application, so the test deletes it here rather than leave it for later
  // tests.
  delete dm;
}

TEST_F(SmallClasses, CreatePromptAsksBeforeANewFileIsChosenForOpening) {
  // The tick count keeps each run's folder name apart from earlier runs.
  AnsiString dir = IncludeTrailingPathDelimiter(GetTempDir()) + "br-create-prompt-" +
                   IntToStr(static_cast<int>(GetTickCount()));
  ForceDirectories(dir);
  AnsiString existing = dir + "/old.txt", fresh = dir + "/new.txt";
  {
    // An empty file is enough to make "old.txt" exist.
    FILE* f = std::fopen(existing.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  TOpenDialog dlg(form);
  dlg.SetOptions({ofCreatePrompt});
  TScriptedFileDialogs script;
  // The scripted dialogs return these picks in order: the new file first, then the existing one.
  script.Choose({fresh});
  script.Choose({existing});
  // Answering No to the prompt sends the dialog back for a second pick. The existing file is then
  // taken without a prompt.
  Boxes.Answer(mrNo);  // "create it?" - no: the user picks again
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.FileName(), existing);
  // Exactly one prompt is expected, because only the file that does not exist was asked about.
  ASSERT_EQ(Boxes.Calls().size(), 1u);
  EXPECT_EQ(Boxes.Calls()[0].Type, mtConfirmation);
  // The prompt's text names the file it asks about.
  EXPECT_NE(Boxes.Calls()[0].Text.find(fresh), AnsiString::npos);
  script.Choose({fresh});
  Boxes.Answer(mrYes);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.FileName(), fresh);
  // Without the option, or for an existing file, nothing is asked.
  dlg.SetOptions({});
  script.Choose({fresh});
  ASSERT_TRUE(dlg.Execute());
  // The count stays at 2, one prompt from each earlier Execute, so none was added without the
  // option.
  EXPECT_EQ(Boxes.Calls().size(), 2u);
  // The new file was never created, so only the existing file and the folder are removed.
  DeleteFile(existing);
  RemoveDir(dir);
}

TEST_F(SmallClasses, ClipboardTextComesWithCrLfAndItsTerminatingZero) {
  TMemoryClipboard memory;
  // The platform data is UTF-8 with bare line feeds. AsText gives the program's code-page text
  // with CR LF line ends.
  memory.Write({{"text/plain", AnsiToUtf8("Иванов\tИван\nПетров\tПётр"_a)}});
  EXPECT_EQ(Clipboard()->AsText(), "Иванов\tИван\r\nПетров\tПётр"_a);
  std::string bytes = Clipboard()->GetAsBytes(CF_TEXT);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), '\0');
  // CF_TEXT is exactly AsText followed by one zero byte.
  EXPECT_EQ(bytes.substr(0, bytes.size() - 1), Clipboard()->AsText());
  std::string oem = Clipboard()->GetAsBytes(CF_OEMTEXT);
  EXPECT_EQ(oem, CharToOem(Clipboard()->AsText()) + '\0');
  std::string wide = Clipboard()->GetAsBytes(CF_UNICODETEXT);
  // CF_UNICODETEXT uses two bytes per character plus a two-byte zero. A 4-character text would
  // give 10 bytes.
  ASSERT_GE(wide.size(), 4u);
  EXPECT_EQ(wide.substr(wide.size() - 2), std::string(2, '\0'));
  EXPECT_EQ(wide.size(), 2 * (Clipboard()->AsText().size() + 1));
  // Text given with its zero (as clipboard memory holds it) ends there.
  std::string withZero("line\r\n\0garbage", 14);
  // The explicit length of 14 keeps the embedded zero and the bytes after it. AsText stops at that
  // zero.
  Clipboard()->SetAsBytes(CF_TEXT, withZero);
  EXPECT_EQ(Clipboard()->AsText(), "line\r\n");
  // OEM bytes are converted back, so the text reads the same as it was before conversion.
  Clipboard()->SetAsBytes(CF_OEMTEXT, CharToOem("Ёлка"_a));
  EXPECT_EQ(Clipboard()->AsText(), "Ёлка"_a);
}

// A button that releases its pressed look when the mouse reaches its right half, as a spin
// button's halves do.
class THalfButton : public TSpeedButton {
 public:
  using TSpeedButton::TSpeedButton;
  // Holds the pressed state as it was right after the base MouseDown ran.
  TButtonState Seen = bsUp;

 protected:
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
    TSpeedButton::MouseDown(b, s, x, y);
    Seen = FState;
  }
  // While dragging, a pointer past half the width (x > 20 on a 40-wide button) drops the pressed
  // look and repaints the button.
  void MouseMove(TShiftState s, int x, int y) override {
    TSpeedButton::MouseMove(s, x, y);
    if (FDragging && x > Width() / 2 && FState == bsDown) {
      FState = bsUp;
      Invalidate();
    }
  }
};

TEST_F(SmallClasses, SpeedButtonPressedStateIsOpenToDerivedButtons) {
  auto* b = new THalfButton(form);
  b->SetParent(form);
  b->SetBounds(10, 10, 40, 20);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  form->Show();
  uitest::Process();
  // Form point (15,15) is button point (5,5), in its left half.
  uitest::MouseEventAt(form, QEvent::MouseButtonPress, Qt::LeftButton, {15, 15}, Qt::LeftButton);
  EXPECT_EQ(b->Seen, bsDown);
  // Form x 40 is button x 30, past the half at 20, so the button's look goes back to up.
  uitest::MouseEventAt(form, QEvent::MouseMove, Qt::NoButton, {40, 15}, Qt::LeftButton);
  uitest::MouseEventAt(form, QEvent::MouseButtonRelease, Qt::LeftButton, {40, 15}, Qt::NoButton);
  EXPECT_EQ(clicks, 1) << "released over the button: a click, whatever the look";

  // The marker '&' picks the next letter, and the Latin 'g' does not match the Cyrillic letter
  // after it.
  EXPECT_TRUE(IsAccel('g', "&Год"_a) == false);
  EXPECT_TRUE(IsAccel(static_cast<unsigned char>("г"_a[0]), "&Год"_a));
  // Matching ignores case.
  EXPECT_TRUE(IsAccel('S', "&save"));
  // "&&" stands for a literal ampersand and marks nothing.
  EXPECT_FALSE(IsAccel('&', "A&&B"));
  // A later single '&' still marks its letter after a "&&".
  EXPECT_TRUE(IsAccel('b', "A&&B &bold"));
}

// The message that refuses a character the program lacks names the letter under the marks of a
// Latin or Cyrillic letter as the platform's own decomposition does wherever that gives a letter
// the program holds (the card and the paste said so through the platform before; a document says
// it without it).
TEST(UnheldChar, TheLetterUnderTheMarksIsThePlatformsWhereThatIsAProgramLetter) {
  int compared = 0;
  // Covers the Unicode blocks of accented Latin letters and of Cyrillic.
  const auto letterBlock = [](char32_t cp) {
    return (cp >= 0xC0 && cp <= 0x24F) || (cp >= 0x400 && cp <= 0x4FF) || (cp >= 0x1E00 && cp <= 0x1EFF);
  };
  for (char32_t cp = 0xA0; cp < 0x2000; ++cp) {
    if (!letterBlock(cp)) continue;
    // Skips characters the code page already holds, and those with no canonical decomposition.
    if (cp1251::FromCodePoint(cp) >= 0 || QChar::decompositionTag(cp) != QChar::Canonical) continue;
    const QString parts = QChar::decomposition(cp);
    if (parts.isEmpty()) continue;
    // The first part of the decomposition is the base letter, mapped to its code-page byte, or to
    // a negative value when the code page lacks it.
    const int letter = cp1251::FromCodePoint(parts[0].unicode());
    // A test of letter <= 32 also rejects the negative value for a character the code page lacks.
    if (letter <= 32 || !IsCharAlpha(char(letter))) continue;
    EXPECT_EQ(int(static_cast<unsigned char>(BaseLetterOf(cp))), letter) << std::hex << unsigned(cp);
    ++compared;
  }
  // More than 400 comparisons show that the loop really checked a broad set of characters.
  EXPECT_GT(compared, 400);
}

}  // namespace
