// A look at a real X server: a card of the edit controls bound to an allowance-shaped table, shown
// with a combo box's list open, then with a calendar dropped down under the date edit, then with
// the number edit's calculator, and with a focused edit reading from right to left. Each picture
// is grabbed from the screen, saved beside the build, and checked by pixels: the button faces at
// the edits' right edges, the required marker, each drop-down beside its owner, the check boxes'
// states, the right-to-left text at the right edge. CTest runs it under Xvfb
// (controls_card_screenshot_xvfb); elsewhere it is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "controls/DBCtrlsEh.h"
#include "controls/tests/ControlsFixture.h"
#include "framework/base/DateTime.h"
#include "framework/base/Text.h"
#include "framework/ui/Forms.h"
#include "framework/ui/UiInput.h"
#include "framework/ui/WinApi.h"

using ctrltest::AddField;

namespace {

bool Dark(TColor c) { return GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100; }

class CardScreenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("BR_UI_SCREENSHOT")) GTEST_SKIP() << "runs under Xvfb as controls_card_screenshot_xvfb";
    Application->Initialize();
    Owner = std::make_unique<TComponent>(nullptr);
    Table = new TmemDs(Owner.get());
    AddField<TStringField>(Table, "LNAME", 40);
    AddField<TDateField>(Table, "DEND")->SetRequired(true);
    AddField<TDateField>(Table, "BDATE")->SetEditMask("!99/99/9999;1; ");
    AddField<TSmallintField>(Table, "CHTDOC");
    AddField<TFloatField>(Table, "SUM")->SetDisplayFormat("0.00");
    Source = new TDataSource(Owner.get());
    Source->SetDataSet(Table);
    Table->Open();
    Table->Append();
    Table->FieldByName("BDATE")->SetAsDateTime(EncodeDate(2024, 3, 15));
    Table->FieldByName("CHTDOC")->SetAsInteger(1);
    Table->FieldByName("SUM")->SetAsFloat(1234.5);

    Card = std::make_unique<TForm>(nullptr);
    Card->SetCaption("Карточка"_a);
    Card->SetBounds(40, 40, 520, 300);
    Images = new TImageList(Card.get());
    Images->SetSize(16, 16);
    TBitmap icon(16, 16);
    icon.Canvas()->Brush()->SetColor(clGreen);
    icon.Canvas()->FillRect(Rect(0, 0, 16, 16));
    Images->Add(&icon, nullptr);

    LName = Edit<TDBEditEh>("DEND", 20);
    LName->SetFlat(true);
    LName->SetHighlightRequired(true);
    LName->OnGetImageIndex = [](TObject*, int& index) { index = 0; };
    LName->SetImages(Images);
    TEditButtonEh* ellipsis = LName->EditButtons()->Add();
    ellipsis->SetStyle(ebsEllipsisEh);
    BDate = Edit<TDBEditEh>("BDATE", 55);
    Kind = Edit<TDBComboBoxEh>("CHTDOC", 125);
    Kind->Items()->Add("Российское свидетельство о рождении"_a);
    Kind->Items()->Add("Иностранное свидетельство о рождении"_a);
    Kind->KeyItems()->Add("1");
    Kind->KeyItems()->Add("2");
    Sum = Edit<TDBNumberEditEh>("SUM", 90);
    Sum->EditButton()->SetVisible(true);
    Sum->EditButton()->SetStyle(ebsUpDownEh);
    Checked = new TDBCheckBoxEh(Card.get());
    Checked->SetParent(Card.get());
    Checked->SetBounds(120, 200, 150, 17);
    Checked->SetCaption("Выплачено"_a);
    Checked->SetState(cbChecked);
    Grayed = new TDBCheckBoxEh(Card.get());
    Grayed->SetParent(Card.get());
    Grayed->SetBounds(120, 225, 150, 17);
    Grayed->SetCaption("Проверено"_a);
    Grayed->SetAllowGrayed(true);
    Grayed->SetState(cbGrayed);

    Card->Show();
    ASSERT_TRUE(WaitUntil([&] { return WindowExposed(Card->Handle()); }, 5000));
    WaitUntil([] { return false; }, 300);
    Dir = std::getenv("BR_UI_SCREENSHOT_DIR") ? std::getenv("BR_UI_SCREENSHOT_DIR") : BR_BINARY_DIR;
  }
  void TearDown() override {
    Card.reset();
    Owner.reset();
    Application->ProcessMessages();
  }
  template <typename E>
  E* Edit(const char* field, int top) {
    auto* e = new E(Card.get());
    e->SetParent(Card.get());
    e->SetBounds(120, top, 260, 21);
    e->SetDataSource(Source);
    e->SetDataField(field);
    return e;
  }
  // The whole screen as it is now, saved under name in the build folder.
  void Grab(const char* name) {
    WaitUntil([] { return false; }, 400);
    ASSERT_TRUE(GrabScreen(Rect(0, 0, 1024, 768), Shot, Dir + "/" + name));
  }
  TColor At(TPoint screen) { return Shot.Canvas()->Pixels(screen.X, screen.Y); }
  // Where a control placed inside another lies on the screen.
  TRect ScreenRectOf(TControl* c) {
    const TPoint p = c->Parent()->ClientToScreen(Point(c->Left(), c->Top()));
    return Bounds(p.X, p.Y, c->Width(), c->Height());
  }
  // The pixels of a button control on the screen against the painter's own picture of it.
  int DifferencesFromPainter(TCustomDBEditEh* edit, int index, TButtonFaceStyleEh face) {
    TEditButtonControlEh* b = edit->ButtonControl(index);
    TBitmap expected(b->Width(), b->Height());
    PaintButtonEh(expected.Canvas()->Handle(), Rect(0, 0, b->Width(), b->Height()), edit->Color(),
                  cbUnchecked, b->Enabled(), b->Active(), b->Flat(), 0, face);
    const TRect r = ScreenRectOf(b);
    int differing = 0;
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x)
        differing += At(Point(r.Left + x, r.Top + y)) != expected.Canvas()->Pixels(x, y);
    return differing;
  }
  int DarkIn(const TRect& r) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += Dark(At(Point(x, y)));
    return n;
  }

  std::unique_ptr<TComponent> Owner;
  TmemDs* Table = nullptr;
  TDataSource* Source = nullptr;
  std::unique_ptr<TForm> Card;
  TImageList* Images = nullptr;
  TDBEditEh* LName = nullptr;
  TDBEditEh* BDate = nullptr;
  TDBComboBoxEh* Kind = nullptr;
  TDBNumberEditEh* Sum = nullptr;
  TDBCheckBoxEh* Checked = nullptr;
  TDBCheckBoxEh* Grayed = nullptr;
  TBitmap Shot;
  std::string Dir;
};

}  // namespace

TEST_F(CardScreenshot, TheCardWithAComboBoxListOpen) {
  Kind->SetFocus();
  Application->ProcessMessages();
  KeyClick(VK_DOWN, {ssAlt});
  ASSERT_TRUE(Kind->ListVisible());
  Grab("controls-card.png");

  // The buttons at the edits' right edges, as the painter paints them.
  const TRect lname = ScreenRectOf(LName);
  TEditButtonControlEh* ellipsis = LName->ButtonControl(1);
  EXPECT_EQ(ScreenRectOf(ellipsis).Right, lname.Right - LName->FrameWidth());
  EXPECT_EQ(DifferencesFromPainter(LName, 1, bfsEllipsisEh), 0);
  EXPECT_EQ(DifferencesFromPainter(Sum, 0, bfsUpDownEh), 0);
  EXPECT_EQ(ScreenRectOf(Sum->ButtonControl(0)).Right, ScreenRectOf(Sum).Right - Sum->FrameWidth());
  // The image left of the text.
  EXPECT_EQ(At(Point(lname.Left + LName->FrameWidth() + 10, lname.Top + 10)), clGreen);

  // The red dotted marker of the empty required field along the edit's bottom.
  ASSERT_TRUE(LName->RequiredStateDrawn());
  int red = 0, other = 0;
  const int y = lname.Top + LName->ClientHeight() - 1;
  for (int x = lname.Left + LName->ImageWidth() + 4; x < lname.Right - LName->ButtonsWidth() - 6; ++x) {
    if (At(Point(x, y)) == clRed)
      ++red;
    else
      ++other;
  }
  EXPECT_GT(red, 40);
  EXPECT_GT(other, 40);  // dotted, not a solid line

  // The number edit shows 1234.50 at its right, before its button.
  EXPECT_EQ(Sum->Text(), "1234.50");
  const TRect sum = ScreenRectOf(Sum);
  int inkLeft = 10000, inkRight = -1;
  for (int yy = sum.Top + 3; yy < sum.Bottom - 3; ++yy)
    for (int x = sum.Left + 3; x < sum.Right - Sum->ButtonsWidth() - 3; ++x)
      if (Dark(At(Point(x, yy)))) {
        inkLeft = std::min(inkLeft, x);
        inkRight = std::max(inkRight, x);
      }
  TBitmap measure(1, 1);
  measure.Canvas()->SetFont(Sum->Font());
  EXPECT_NEAR(inkRight - inkLeft + 1, measure.Canvas()->TextWidth("1234.50"), 3);
  EXPECT_GT(inkLeft, sum.Left + sum.Width() / 2);  // right-aligned

  // The list right under the combo box, as wide, the chosen row highlighted.
  TPopupListboxEh* list = Kind->PopupListbox();
  const TRect kind = ScreenRectOf(Kind);
  EXPECT_EQ(list->Left(), kind.Left);
  EXPECT_EQ(list->Top(), kind.Bottom);
  EXPECT_EQ(list->Width(), kind.Width());
  const TPoint row0 = list->ClientToScreen(Point(list->ClientWidth() - 20, list->ItemHeight() / 2));
  EXPECT_EQ(At(row0), ColorToRGB(clHighlight));
  // The chosen row's text in the highlight text colour (white), none of it dark.
  const TRect chosen =
      Bounds(list->ClientOrigin().X, list->ClientOrigin().Y, list->ClientWidth() / 2, list->ItemHeight());
  int lightInk = 0;
  for (int yy = chosen.Top; yy < chosen.Bottom; ++yy)
    for (int x = chosen.Left; x < chosen.Right; ++x) {
      const TColor c = At(Point(x, yy));
      lightInk += GetRValue(c) > 180 && GetGValue(c) > 180 && GetBValue(c) > 180;
    }
  EXPECT_GT(lightInk, 30);
  EXPECT_EQ(DarkIn(chosen), 0);
  const TPoint row1 =
      list->ClientToScreen(Point(list->ClientWidth() - 20, list->ItemHeight() + list->ItemHeight() / 2));
  EXPECT_EQ(At(row1), ColorToRGB(clWindow));
  EXPECT_GT(DarkIn(Bounds(list->ClientOrigin().X, list->ClientOrigin().Y + list->ItemHeight(),
                          list->ClientWidth(), list->ItemHeight())),
            30);  // the second row's text

  // The check boxes: a check mark in the first, the grayed mark (shadow, no black) in the second.
  const TRect checkedBox = AdjustCheckBoxRectEh(ScreenRectOf(Checked), taLeftJustify, tlCenter);
  const TRect grayedBox = AdjustCheckBoxRectEh(ScreenRectOf(Grayed), taLeftJustify, tlCenter);
  int checkInk = 0, grayInk = 0, grayBlack = 0;
  for (int yy = 3; yy < checkedBox.Height() - 3; ++yy)
    for (int x = 3; x < checkedBox.Width() - 3; ++x) {
      checkInk += At(Point(checkedBox.Left + x, checkedBox.Top + yy)) == ColorToRGB(clWindowText);
      grayInk += At(Point(grayedBox.Left + x, grayedBox.Top + yy)) == ColorToRGB(clBtnShadow);
      grayBlack += At(Point(grayedBox.Left + x, grayedBox.Top + yy)) == ColorToRGB(clWindowText);
    }
  EXPECT_GT(checkInk, 5);
  EXPECT_GT(grayInk, 5);
  EXPECT_EQ(grayBlack, 0);
  KeyClick(VK_ESCAPE);
}

TEST_F(CardScreenshot, TheCardWithACalendarUnderTheDateEdit) {
  auto* calendar = new TPopupMonthCalendarEh(BDate);
  calendar->SetParent(BDate);
  calendar->SetDate(EncodeDate(2024, 3, 15));
  calendar->HandleNeeded();
  ShowDropDownEh(calendar, DropDownWindowEh(BDate, calendar, daLeft, calendar->Height()));
  ASSERT_TRUE(WaitUntil([&] { return WindowExposed(calendar->Handle()); }, 5000));
  Grab("controls-card-calendar.png");
  const TRect date = ScreenRectOf(BDate);
  EXPECT_EQ(calendar->Left(), date.Left);
  EXPECT_EQ(calendar->Top(), date.Bottom);
  EXPECT_EQ(BDate->Text(), "15.03.2024");
  // The calendar covers the card there: its days in dark ink on a light ground.
  const TRect cal = calendar->BoundsRect();
  EXPECT_GT(DarkIn(cal), 200);
  EXPECT_NE(At(Point(cal.Left + cal.Width() / 2, cal.Bottom - 10)), ColorToRGB(clBtnFace));
  // Its raised two-pixel border shows round the month.
  const int midY = (cal.Top + cal.Bottom) / 2, midX = (cal.Left + cal.Right) / 2;
  EXPECT_EQ(At(Point(cal.Left + 1, midY)), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(At(Point(midX, cal.Top + 1)), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(At(Point(cal.Right - 1, midY)), ColorToRGB(cl3DDkShadow));
  EXPECT_EQ(At(Point(cal.Right - 2, midY)), ColorToRGB(clBtnShadow));
  EXPECT_EQ(At(Point(midX, cal.Bottom - 1)), ColorToRGB(cl3DDkShadow));
  // The title band inside it in the caption colour.
  EXPECT_EQ(At(Point(midX, cal.Top + 2 + calendar->Layout().Title.Top)), ColorToRGB(clActiveCaption));
}

TEST_F(CardScreenshot, TheCardWithTheCalculatorUnderTheNumberEdit) {
  Sum->SetFocus();
  Application->ProcessMessages();
  Sum->EditButton()->SetStyle(ebsDropDownEh);
  Application->ProcessMessages();
  KeyClick(VK_DOWN, {ssAlt});
  ASSERT_TRUE(Sum->CalculatorDroppedDown());
  TPopupCalculatorEh* calc = Sum->PopupCalculator();
  ASSERT_TRUE(WaitUntil([&] { return WindowExposed(calc->Handle()); }, 5000));
  Grab("controls-card-calculator.png");
  const TRect sum = ScreenRectOf(Sum);
  EXPECT_EQ(calc->Left(), sum.Left);
  EXPECT_EQ(calc->Top(), sum.Bottom);
  EXPECT_EQ(calc->TextBox()->Caption(), "1234.5");
  // The display on its window colour with the number's ink at its right; the buttons' captions
  // in blue and red.
  const TRect display =
      Bounds(calc->ClientOrigin().X + calc->Panel1()->Left(), calc->ClientOrigin().Y + calc->Panel1()->Top(),
             calc->Panel1()->Width(), calc->Panel1()->Height());
  EXPECT_EQ(At(Point(display.Left + 8, display.Top + display.Height() / 2)), ColorToRGB(clWindow));
  EXPECT_GT(
      DarkIn(Bounds(display.Right - display.Width() / 2, display.Top, display.Width() / 2, display.Height())),
      10);
  auto inkOf = [&](int tag, TColor color) {
    TControl* b = calc->Button(tag);
    const TPoint p = calc->ClientToScreen(Point(b->Left(), b->Top()));
    int n = 0;
    for (int yy = 2; yy < b->Height() - 2; ++yy)
      for (int x = 2; x < b->Width() - 2; ++x) {
        const TColor c = At(Point(p.X + x, p.Y + yy));
        n += color == clBlue ? GetBValue(c) > 150 && GetRValue(c) < 100
                             : GetRValue(c) > 150 && GetBValue(c) < 100;
      }
    return n;
  };
  EXPECT_GT(inkOf(1, clBlue), 5);  // "7"
  EXPECT_GT(inkOf(22, clRed), 5);  // "+"
  EXPECT_GT(inkOf(23, clRed), 5);  // "Ok"
  EXPECT_TRUE(Sum->Focused());
  KeyClick(VK_ESCAPE);
  EXPECT_FALSE(Sum->CalculatorDroppedDown());
}

TEST_F(CardScreenshot, ARightToLeftEditShowsItsTextAgainstTheRightEdge) {
  Table->FieldByName("LNAME")->SetAsString("Иванова."_a);
  auto* ltr = Edit<TDBEditEh>("LNAME", 150);
  auto* rtl = Edit<TDBEditEh>("LNAME", 174);
  rtl->SetBiDiMode(bdRightToLeft);
  Application->ProcessMessages();
  rtl->SetFocus();
  Application->ProcessMessages();
  ASSERT_TRUE(rtl->Focused());
  // The caret to the end of the text, so that no selection colours it, and hidden, so that its
  // blinking does not count as ink.
  KeyClick(VK_END);
  HideCaret(rtl->Handle());
  Application->ProcessMessages();
  Grab("controls-card-rtl.png");
  auto ink = [&](TControl* c) {
    const TRect r = ScreenRectOf(c);
    std::pair<int, int> columns{10000, -1};
    for (int y = r.Top + 3; y < r.Bottom - 3; ++y)
      for (int x = r.Left + 3; x < r.Right - 3; ++x)
        if (Dark(At(Point(x, y)))) {
          columns.first = std::min(columns.first, x - r.Left);
          columns.second = std::max(columns.second, x - r.Left);
        }
    return columns;
  };
  TBitmap measure(1, 1);
  measure.Canvas()->SetFont(rtl->Font());
  const int textWidth = measure.Canvas()->TextWidth("Иванова."_a);
  // Left to right the text starts at the left margin; right to left it ends at the right one.
  const auto l = ink(ltr), r = ink(rtl);
  EXPECT_LT(l.first, 8);
  EXPECT_GT(r.second, rtl->Width() - 10);
  EXPECT_NEAR(r.second - r.first + 1, textWidth, 4) << "the whole text, and nothing else, at the right";
  EXPECT_NEAR(l.second - l.first + 1, textWidth, 4);
  // Read from right to left, the closing stop comes first, at the left of the word: the leftmost
  // ink is a dot, where left to right it is the stem of the capital.
  auto rowsAt = [&](TControl* c, int x) {
    const TRect rr = ScreenRectOf(c);
    int rows = 0;
    for (int y = rr.Top + 3; y < rr.Bottom - 3; ++y) rows += Dark(At(Point(rr.Left + x, y)));
    return rows;
  };
  EXPECT_LE(rowsAt(rtl, r.first), 3);
  EXPECT_GT(rowsAt(ltr, l.first), 5);
  ShowCaret(rtl->Handle());
}
