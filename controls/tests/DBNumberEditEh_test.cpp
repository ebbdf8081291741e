// The number edit offscreen over an in-memory table, and its calculator: what it shows, typing,
// grouping, stepping, the bounds, and values taken from the calculator.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "controls/DBNumberEditEh.h"
#include "controls/tests/ControlsFixture.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/UiInput.h"
#include "framework/ui/WinApi.h"

namespace {

using ctrltest::Press;

void Type(const char* s) {
  for (; *s; ++s) {
    const char c = *s;
    const Word key = c >= '0' && c <= '9' ? static_cast<Word>(c)
                     : c == '-'           ? static_cast<Word>(VK_SUBTRACT)
                                          : Word{'A'};
    Press(key, std::string(1, c).c_str());
  }
}

class DBNumberEdit : public ctrltest::TFormTest {
 protected:
  DBNumberEdit() : TFormTest(true) {}
  TDBNumberEditEh* NewEdit(const char* field) {
    auto* e = new TDBNumberEditEh(Form);
    e->SetParent(Form);
    e->SetBounds(10, 10, 150, 21);
    Bind(e, field);
    Application->ProcessMessages();
    return e;
  }
};

}  // namespace

TEST_F(DBNumberEdit, ShowsTheDisplayFormatUnfocusedAndTheEditFormatFocused) {
  auto* n = static_cast<TFloatField*>(Table->F("N"));
  n->SetDisplayFormat("#,##0.00;(#,##0.00)");
  Table->Add("");
  Table->M->Edit();
  n->SetAsFloat(-1234.5);
  TDBNumberEditEh* e = NewEdit("N");
  EXPECT_EQ(e->Alignment(), taRightJustify);
  EXPECT_EQ(e->Text(),
            "(1\xA0"
            "234.50)");
  EXPECT_EQ(e->EditFormat(), "#,##0.00");
  Focus(e);
  EXPECT_EQ(e->Text(),
            "-1\xA0"
            "234.50");
  Focus(Other);
  EXPECT_EQ(e->Text(),
            "(1\xA0"
            "234.50)");
  // A literal after the digits stays out of the edit format.
  e->SetDisplayFormat("0.00\"р.\""_a);
  EXPECT_EQ(e->Text(), "-1234.50р."_a);
  EXPECT_EQ(e->EditFormat(), "0.00");
}

namespace {
// The first and last columns inside the frame holding a pixel other than the background.
std::pair<int, int> InkColumns(TWinControl* c) {
  TBitmap bmp;
  bmp.SetSize(c->Width(), c->Height());
  c->PaintTo(bmp.Canvas(), 0, 0);
  // Left of the edit's buttons.
  int right = bmp.Width() - 3;
  if (TCustomDBEditEh* e = dynamic_cast<TCustomDBEditEh*>(c); e && e->ButtonControl(0)->Visible())
    right = e->ButtonControl(0)->Left() - 1;
  int first = -1, last = -1;
  for (int x = 3; x < right; ++x)
    for (int y = 3; y < bmp.Height() - 3; ++y)
      if (bmp.Canvas()->Pixels(x, y) != clWhite) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}
}  // namespace

TEST_F(DBNumberEdit, TheWindowFollowsTheFieldsAlignmentUnlessItsOwnIsSet) {
  auto* n = static_cast<TFloatField*>(Table->F("N"));
  Table->Add("");
  Table->M->Edit();
  n->SetAsFloat(12.5);
  // The window is made right-aligned, before the edit knows its field.
  n->SetAlignment(taLeftJustify);
  TDBNumberEditEh* e = NewEdit("N");
  e->SetColor(clWhite);
  Application->ProcessMessages();
  EXPECT_EQ(e->Alignment(), taLeftJustify);
  auto [first, last] = InkColumns(e);
  ASSERT_GE(first, 0);
  EXPECT_LT(last, e->ClientWidth() / 2) << "unfocused, at the left";
  Focus(e);
  Application->ProcessMessages();
  std::tie(first, last) = InkColumns(e);
  ASSERT_GE(first, 0);
  EXPECT_LT(last, e->ClientWidth() / 2) << "focused, at the left";
  Focus(Other);
  // An alignment set on the edit stays whatever the field says.
  e->SetAlignment(taRightJustify);
  n->SetAlignment(taCenter);
  Application->ProcessMessages();
  EXPECT_EQ(e->Alignment(), taRightJustify);
  std::tie(first, last) = InkColumns(e);
  EXPECT_GT(first, e->ClientWidth() / 2);
  Table->M->Cancel();
}

TEST_F(DBNumberEdit, AFixedPointFieldGivesItsCurrencyFlagAndBounds) {
  ctrltest::TMemDsTable money("mtMoney");
  auto* m = ctrltest::AddField<TBCDField>(money.M, "M");
  auto* f = ctrltest::AddField<TFloatField>(money.M, "F");
  m->SetCurrency(true);
  m->SetMinValue(Currency::FromDouble(-10));
  m->SetMaxValue(Currency::FromDouble(5000));
  f->SetCurrency(true);
  money.M->Open();
  money.M->Append();
  m->SetAsFloat(1234.5);
  f->SetAsFloat(1234.5);
  money.M->Post();
  auto bound = [&](const char* field) {
    auto* e = new TDBNumberEditEh(Form);
    e->SetParent(Form);
    e->SetBounds(10, 40, 150, 21);
    e->SetDataSource(money.Source);
    e->SetDataField(field);
    Application->ProcessMessages();
    return e;
  };
  TDBNumberEditEh* e = bound("M");
  EXPECT_TRUE(e->Currency());
  EXPECT_EQ(e->MinValue(), -10);
  EXPECT_EQ(e->MaxValue(), 5000);
  // Shown in the money format, as a currency float field is.
  EXPECT_EQ(e->Text(), bound("F")->Text());
  EXPECT_NE(e->Text(), "1234.5");
}

TEST_F(DBNumberEdit, TypingIsHeldToANumberWithinTheDecimalPlaces) {
  Table->Add("");
  TDBNumberEditEh* e = NewEdit("N");
  e->SetMinValue(0);
  e->SetMaxValue(100);
  Focus(e);
  TScriptedBeep beeps;
  EXPECT_EQ(e->SelLength(), 1);  // the table's 0, all selected
  Type("-");
  EXPECT_EQ(e->Text(), "0");  // no minus where only positive numbers go
  Type("12,345");
  EXPECT_EQ(e->Text(), "12.34");  // the comma is the decimal point; a third decimal is refused
  EXPECT_EQ(beeps.Count(), 0);
  EXPECT_EQ(e->Value().ToDouble(), 12.34);
  Focus(Other);
  EXPECT_EQ(Table->F("N")->AsFloat(), 12.34);
  EXPECT_EQ(e->Text(), "12.34");
}

TEST_F(DBNumberEdit, DigitsAreGroupedWhileTypingAndTheCaretStaysAtTheEnd) {
  TFormatSettings saved = FormatSettings();
  FormatSettings().ThousandSeparator = ' ';
  FormatSettings().DecimalSeparator = ',';
  Table->Add("");
  TDBNumberEditEh* e = NewEdit("N");
  e->SetDisplayFormat("#,##0.00");
  Focus(e);
  Type("1234567");
  EXPECT_EQ(e->Text(), "1 234 567");
  EXPECT_EQ(e->SelStart(), 9);
  EXPECT_EQ(e->Value().ToDouble(), 1234567);
  // Backspace after a separator only steps over it.
  e->SetSelStart(6);
  Press(VK_BACK);
  EXPECT_EQ(e->Text(), "1 234 567");
  EXPECT_EQ(e->SelStart(), 5);
  FormatSettings() = saved;
}

TEST_F(DBNumberEdit, SteppingFromEmptyGivesTheIncrementAndStaysWithinTheBounds) {
  TDBNumberEditEh* e = NewEdit(nullptr);
  EXPECT_EQ(e->Text(), "");
  e->SetIncrement(0.5);
  Focus(e);
  Press(VK_DOWN);
  EXPECT_EQ(e->Value().ToDouble(), 0.5);  // Down on an empty edit too
  Press(VK_DOWN);
  Press(VK_DOWN);
  EXPECT_EQ(e->Value().ToDouble(), -0.5);
  e->SetMinValue(0);
  e->SetMaxValue(100);
  Press(VK_DOWN);
  EXPECT_EQ(e->Value().ToDouble(), 0);
  Press(VK_UP);
  EXPECT_EQ(e->Value().ToDouble(), 0.5);
  Focus(Other);
  EXPECT_EQ(e->Text(), "0.5");
  // The up-down button steps too: the upper half up, the lower half down.
  e->EditButton()->SetStyle(ebsUpDownEh);
  e->EditButton()->SetVisible(true);
  Application->ProcessMessages();
  TControl* b = e->ButtonControl(0);
  ASSERT_GT(b->Width(), 0);
  MouseClick(e, {b->Left() + 3, b->Top() + 2});
  EXPECT_EQ(e->Value().ToDouble(), 1);
  MouseClick(e, {b->Left() + 3, b->Top() + b->Height() - 2});
  EXPECT_EQ(e->Value().ToDouble(), 0.5);
}

TEST_F(DBNumberEdit, BoundsSetTheWrongWayRoundKeepOnlyTheLowerOne) {
  TDBNumberEditEh* e = NewEdit(nullptr);
  e->SetMinValue(5);
  e->SetMaxValue(0);
  e->SetFocus();
  Application->ProcessMessages();
  Type("3");
  EXPECT_EQ(e->Value().ToDouble(), 5);
  e->SelectAll();
  Type("1000000");
  EXPECT_EQ(e->Value().ToDouble(), 1000000);
}

TEST_F(DBNumberEdit, WhatDeletingLeavesAndTwentyDigitsRaiseNothing) {
  Table->Add("");
  TDBNumberEditEh* e = NewEdit("N");
  Focus(e);
  Type("-0.5");
  EXPECT_EQ(e->Value().ToDouble(), -0.5);
  // "-0.5" less the 0 and the 5 is "-.", no number: the value stays, nothing is raised.
  e->SetSelStart(1);
  EXPECT_NO_THROW(Press(VK_DELETE));
  e->SetSelStart(2);
  EXPECT_NO_THROW(Press(VK_DELETE));
  EXPECT_EQ(e->Text(), "-.");
  EXPECT_EQ(e->Value().ToDouble(), -0.5);
  e->SelectAll();
  Type("12345678901234567890");
  EXPECT_EQ(e->Value().ToDouble(), 12345678901234567890.0);
}

TEST_F(DBNumberEdit, ValueFromCodeIsKeptAsGiven) {
  TDBNumberEditEh* e = NewEdit(nullptr);
  e->SetDisplayFormat("0.00");
  e->SetMinValue(1.0);
  e->SetMaxValue(2.0);
  e->SetValue(Variant(0.0));
  EXPECT_EQ(e->Value().ToDouble(), 0);
  EXPECT_EQ(e->Text(), "0.00");
  e->SetValue(Null());
  EXPECT_TRUE(VarIsNull(e->Value()));
  EXPECT_EQ(e->Text(), "");
  EXPECT_TRUE(e->IsMinValueStored());
  EXPECT_FALSE(e->IsValueStored());
}

TEST_F(DBNumberEdit, ACurrencyEditWithoutAFormatGroupsWithTheCurrencyDecimals) {
  TDBNumberEditEh* e = NewEdit(nullptr);
  e->SetCurrency(true);
  EXPECT_EQ(e->EditFormat(), ",#.00");
  e->SetValue(Variant(1234.5));
  EXPECT_EQ(e->Text(), CurrToStrF(Currency::FromDouble(1234.5), ffCurrency, 2));
  Focus(e);
  EXPECT_EQ(e->Text(),
            "1\xA0"
            "234.50");
}

TEST_F(DBNumberEdit, APastedTextThatIsNoNumberIsRefusedWithTheConversionMessage) {
  TDBNumberEditEh* e = NewEdit(nullptr);
  Focus(e);
  Type("42");
  Clipboard()->SetAsText("abc");
  AnsiString message;
  try {
    e->Perform(WM_PASTE, 0, 0);
  } catch (const EConvertError& x) {
    message = x.what();
  }
  EXPECT_EQ(message, "'42abc' не является числом"_a);
  EXPECT_EQ(e->Text(), "42");
  EXPECT_EQ(e->Value().ToDouble(), 42);
  Clipboard()->SetAsText("7");
  e->SelectAll();
  e->Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(e->Value().ToDouble(), 7);
}

TEST_F(DBNumberEdit, APasteByTheKeysIsReadAsANumberAndShownAsTheValueItGives) {
  Table->Add("");
  TDBNumberEditEh* e = NewEdit("N");
  Focus(e);
  // Blanks between thousands and a decimal comma, as documents write amounts.
  Clipboard()->SetAsText("1 234,56");
  e->SelectAll();
  Press('V', "\x16", {ssCtrl});
  EXPECT_EQ(e->Text(), "1234.56");
  EXPECT_EQ(e->Value().ToDouble(), 1234.56);
  // More places than the edit keeps: the box shows the value kept (half to even).
  Clipboard()->SetAsText("7\xA0" "000.125");
  e->SelectAll();
  Press(VK_INSERT, "", {ssShift});
  EXPECT_EQ(e->Text(), "7000.12");
  Focus(Other);
  EXPECT_EQ(Table->F("N")->AsFloat(), 7000.12);
}

// ---- The calculator -----------------------------------------------------------------------------------

TEST_F(DBNumberEdit, TheCalculatorDropsDownAndTheEditKeepsTheFocus) {
  Table->Add("");
  TDBNumberEditEh* e = NewEdit("N");
  Focus(e);
  Press(VK_DOWN, "", {ssAlt});
  ASSERT_TRUE(e->CalculatorDroppedDown());
  TPopupCalculatorEh* calc = e->PopupCalculator();
  EXPECT_TRUE(IsWindowVisible(calc->Handle()));
  EXPECT_TRUE(e->Focused());
  EXPECT_EQ(calc->Top(), e->ClientOrigin().Y + e->Height());
  EXPECT_EQ(calc->Left(), e->ClientOrigin().X);
  EXPECT_EQ(calc->Engine().Display(), "0");
  // Typed keys go to the calculator; Enter with an operation pending computes first.
  Type("2+3");
  EXPECT_EQ(calc->TextBox()->Caption(), "3");
  EXPECT_EQ(calc->spEqual()->Caption(), "=");
  Press(VK_RETURN, "\r");
  EXPECT_TRUE(e->CalculatorDroppedDown());
  EXPECT_EQ(calc->TextBox()->Caption(), "5");
  EXPECT_EQ(calc->spEqual()->Caption(), "Ok");
  Press(VK_RETURN, "\r");
  EXPECT_FALSE(e->CalculatorDroppedDown());
  EXPECT_FALSE(IsWindowVisible(calc->Handle()));
  EXPECT_EQ(e->Value().ToDouble(), 5);
  Focus(Other);
  EXPECT_EQ(Table->F("N")->AsFloat(), 5);
}

TEST_F(DBNumberEdit, EscapeClosesTheCalculatorWithoutTakingItsValue) {
  TDBNumberEditEh* e = NewEdit(nullptr);
  e->SetValue(Variant(4.0));
  Focus(e);
  Press(VK_DOWN, "", {ssAlt});
  EXPECT_EQ(e->Perform(CM_WANTSPECIALKEY, VK_ESCAPE, 0), 1);
  Type("9");
  Press(VK_ESCAPE, "\x1b");
  EXPECT_FALSE(e->CalculatorDroppedDown());
  EXPECT_EQ(e->Value().ToDouble(), 4);
}

TEST_F(DBNumberEdit, ACalculatorResultIsHeldToTheEditsRange) {
  TDBNumberEditEh* e = NewEdit(nullptr);
  e->SetDisplayFormat("0.00");
  e->SetMinValue(1.0);
  e->SetMaxValue(2.0);
  Focus(e);
  Press(VK_DOWN, "", {ssAlt});
  Type("5");
  Press(VK_RETURN, "\r");
  EXPECT_EQ(e->Value().ToDouble(), 2.0);
  Focus(Other);
  EXPECT_EQ(e->Text(), "2.00");
  // And rounded to its places: 1 / 3 gives 0.33, then clamped to the minimum.
  e->SetMinValue(0);
  e->SetMaxValue(0);
  Focus(e);
  Press(VK_DOWN, "", {ssAlt});
  Type("1/3");
  Press(VK_RETURN, "\r");
  Press(VK_RETURN, "\r");
  EXPECT_EQ(e->Value().ToDouble(), 0.33);
}

TEST_F(DBNumberEdit, TheCalculatorsButtonsWorkWithTheMouse) {
  TDBNumberEditEh* e = NewEdit(nullptr);
  Focus(e);
  Press(VK_DOWN, "", {ssAlt});
  TPopupCalculatorEh* calc = e->PopupCalculator();
  auto click = [&](int tag) {
    TControl* b = calc->Button(tag);
    MouseClick(calc, {b->Left() + b->Width() / 2, b->Top() + b->Height() / 2});
    Application->ProcessMessages();
  };
  click(1);   // 7
  click(10);  // *
  click(19);  // 0 ... 7 * 0
  click(20);  // +/-
  EXPECT_EQ(calc->TextBox()->Caption(), "0");
  click(6);  // C covers Cancel
  click(2);  // 8
  EXPECT_TRUE(e->CalculatorDroppedDown());
  EXPECT_TRUE(e->Focused());
  click(23);  // Ok
  EXPECT_FALSE(e->CalculatorDroppedDown());
  EXPECT_EQ(e->Value().ToDouble(), 8);
}

TEST(Calculator, TheButtonsOfTheLayout) {
  Application->Initialize();
  auto calc = std::make_unique<TCalculatorEh>(nullptr);
  // 184 x 127 for a 13-pixel text, as large as this platform draws the calculator's font.
  const int th = calc->LayoutTextHeight();
  EXPECT_EQ(calc->Width(), MulDiv(184, th, 13));
  EXPECT_EQ(calc->Height(), MulDiv(127, th, 13));
  // C lies over Cancel: a click there is C's.
  const TControl* at = calc->ControlAtPos(Point(160, 60), false);
  EXPECT_EQ(at, calc->Button(6));
  auto popup = std::make_unique<TPopupCalculatorEh>(nullptr);
  EXPECT_FALSE(popup->CanFocus());
  EXPECT_TRUE(popup->Flat());
  EXPECT_TRUE(popup->Button(4)->Flat());
  EXPECT_EQ(popup->Width(), MulDiv(184, th, 13) + 4);  // the two-pixel border on each side
  Variant v;
  popup->SetPopupValue(Variant(2.5));
  popup->GetPopupValue(v);
  EXPECT_EQ(v.ToDouble(), 2.5);
  popup->CalcKey('/');
  popup->CalcKey('0');
  popup->CalcKey('=');
  popup->GetPopupValue(v);
  EXPECT_EQ(VarType(v), varError);
}

namespace {
// The text height of "0" in a font as this platform draws it.
int ZeroHeight(TFont* font) {
  TBitmap measure(1, 1);
  measure.Canvas()->Font()->Assign(font);
  return measure.Canvas()->TextHeight("0");
}
// How wide the display is drawn: from the first to the last pixel of the window colour across
// the middle of the panel (the digits between them).
int PaintedDisplayWidth(TCalculatorEh* calc) {
  TBitmap shot(calc->Width(), calc->Height());
  calc->PaintTo(shot.Canvas(), 0, 0);
  const int y = calc->Panel1()->Top() + calc->Panel1()->Height() / 2;
  int first = -1, last = -1;
  for (int x = 0; x < shot.Width(); ++x)
    if (shot.Canvas()->Pixels(x, y) == ColorToRGB(clWindow)) {
      if (first < 0) first = x;
      last = x;
    }
  return first < 0 ? 0 : last - first + 1;
}
}  // namespace

// The layout is designed for a 13-pixel text: the calculator stands at the height its font has
// here when it is made, and follows every change of its font with no call from outside,
// keeping the buttons' places relative to each other; back at the design font it is the
// designed 184 x 127 again, whatever changes came between.
TEST(Calculator, TheLayoutFollowsItsFontsTextHeight) {
  Application->Initialize();
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 300);
  auto* calc = new TCalculatorEh(&form);
  calc->SetParent(&form);
  form.Show();
  Application->ProcessMessages();
  auto popup = std::make_unique<TPopupCalculatorEh>(nullptr);
  const int here = ZeroHeight(calc->Font());
  const auto at = [](int v, int th) { return MulDiv(v, th, TCalculatorEh::kDesignTextHeight); };
  EXPECT_EQ(calc->LayoutTextHeight(), here);
  const int displayHere = PaintedDisplayWidth(calc);
  EXPECT_GE(displayHere, at(171, here) - 8);
  EXPECT_LE(displayHere, at(171, here));
  EXPECT_EQ(calc->ClientWidth(), at(184, here));
  EXPECT_EQ(calc->ClientHeight(), at(127, here));
  EXPECT_EQ(calc->Button(1)->BoundsRect(), Rect(at(6, here), at(29, here), at(6, here) + at(27, here),
                                                 at(29, here) + at(22, here)));

  // A font whose "0" is (about) half as high again as the design's.
  const int designHeight = calc->Font()->Height();
  int height = designHeight;
  TFont probe;
  probe.Assign(calc->Font());
  for (; height > -60; --height) {
    probe.SetHeight(height);
    if (ZeroHeight(&probe) * 2 >= TCalculatorEh::kDesignTextHeight * 3) break;
  }
  const int th = ZeroHeight(&probe);
  ASSERT_GE(th * 2, TCalculatorEh::kDesignTextHeight * 3);
  calc->Font()->SetHeight(height);
  EXPECT_EQ(calc->LayoutTextHeight(), th);
  EXPECT_EQ(calc->ClientWidth(), at(184, th));
  EXPECT_EQ(calc->ClientHeight(), at(127, th));
  popup->Font()->SetHeight(height);
  EXPECT_EQ(popup->Width(), at(184, th) + 4) << "the drop-down's frame around the client";
  EXPECT_EQ(calc->Panel1()->BoundsRect(), Rect(at(6, th), at(4, th), at(6, th) + at(171, th), at(4, th) + at(19, th)));
  EXPECT_EQ(calc->spEqual()->BoundsRect(),
            Rect(at(122, th), at(101, th), at(122, th) + at(56, th), at(101, th) + at(22, th)));
  EXPECT_EQ(calc->Button(6)->Height(), at(46, th)) << "C stays two rows high";
  EXPECT_EQ(calc->Button(1)->Font()->Height(), height) << "the captions take the font";
  EXPECT_GE(PaintedDisplayWidth(calc), at(171, th) - 8) << "the display drawn as wide";
  EXPECT_EQ(calc->Button(1)->Font()->Color(), clBlue);
  EXPECT_EQ(calc->Button(4)->Font()->Color(), clRed);

  // A smaller font, then the design's again: the designed layout, not one that drifted.
  calc->Font()->SetHeight(-8);
  EXPECT_LT(calc->ClientWidth(), at(184, here));
  calc->Font()->SetHeight(designHeight);
  EXPECT_EQ(calc->ClientWidth(), at(184, here));
  EXPECT_EQ(calc->ClientHeight(), at(127, here));
  EXPECT_EQ(calc->Button(18)->BoundsRect(), Rect(at(151, here), at(77, here), at(151, here) + at(27, here),
                                                  at(77, here) + at(22, here)));
}
