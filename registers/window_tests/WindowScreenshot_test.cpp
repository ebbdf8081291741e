// A look at a real X server: the allowance register window over a register file, its list (the
// titles of three levels, the bold footer of sums on its green, the status bar) and then its card,
// grabbed from the screen and checked by pixels. CTest runs it under Xvfb
// (registers_window_screenshot_xvfb) and keeps the pictures in the build folder
// (register-window-list.png, register-window-card.png); elsewhere it is skipped.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "framework/ui/UiInput.h"
#include "registers/window_tests/WindowFixture.h"
#include "framework/ui/WorkWindow.h"
#include "reports/FR_progr.h"
#include <thread>

using namespace win_test;

namespace {

class WindowScreenshotTest : public WindowTest {
 protected:
  // The window's client area as the screen shows it now, saved under `name` in the pictures'
  // folder.
  std::unique_ptr<TBitmap> Grab(TCustFrame* w, const char* name) {
    uitest::Pump(400);
    const TPoint at = w->ClientToScreen({0, 0});
    const char* dir = std::getenv("BR_UI_SCREENSHOT_DIR");
    auto shot = std::make_unique<TBitmap>();
    EXPECT_TRUE(GrabScreen(Bounds(at.X, at.Y, w->ClientWidth(), w->ClientHeight()), *shot,
                           (dir ? Utf8ToAnsi(dir) : AnsiString(BR_BINARY_DIR)) + "/" + name));
    return shot;
  }
  static TColor At(TBitmap& shot, TPoint p) { return ColorToRGB(shot.Canvas()->Pixels(p.X, p.Y)); }
  // Pixels of ink (dark text) in a rectangle of the window.
  static int Ink(TBitmap& shot, const TRect& r) {
    int n = 0;
    for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, shot.Height()); ++y)
      for (int x = std::max(r.Left, 0); x < std::min(r.Right, shot.Width()); ++x) {
        const TColor c = At(shot, {x, y});
        n += GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) < 90;
      }
    return n;
  }
  // The ink a text leaves in a font (drawn black on white).
  static int InkOf(const AnsiString& text, TFont* font) {
    TBitmap b(200, 40);
    b.Canvas()->Brush()->SetColor(clWhite);
    b.Canvas()->FillRect(Rect(0, 0, 200, 40));
    b.Canvas()->Font()->Assign(font);
    b.Canvas()->Font()->SetColor(clBlack);
    b.Canvas()->TextOut(4, 4, text);
    int n = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 200; ++x) {
        const TColor c = b.Canvas()->Pixels(x, y);
        n += GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) < 90;
      }
    return n;
  }
  // Where a control lies in the window.
  static TRect InWindow(TCustFrame* w, TControl* c) {
    const TPoint p = w->ScreenToClient(c->ClientToScreen({0, 0}));
    return Rect(p.X, p.Y, p.X + c->Width(), p.Y + c->Height());
  }
};

TEST_F(WindowScreenshotTest, TheAllowanceListWithItsTitlesFooterAndStatusThenItsCard) {
  if (!std::getenv("BR_UI_SCREENSHOT")) GTEST_SKIP() << "runs under Xvfb as registers_window_screenshot_xvfb";
  TFrmT1* w = OpenAllowance(MakeAllowance(
      "SOBES08100.dbf", {{"Сидорова", 1}, {"Антонова", 2}, {"Петрова", 1}, {"Борисова", 1}, {"Васильева", 2}}));
  w->SetBounds(20, 20, 960, 600);
  TDBGridEh* g = w->grdMain;
  TColumnEh* sum = w->ColumnOfField("SUM");
  TColumnEh* rsum = w->ColumnOfField("RSUM");
  // The amounts' columns brought into view.
  g->SetSelectedIndex(rsum->Index());
  g->SetSelectedIndex(sum->Index());
  ASSERT_TRUE(uitest::WaitFor([&] { return WindowExposed(w->Handle()); }, 5000));
  const std::unique_ptr<TBitmap> shotList = Grab(w, "register-window-list.png");
  TBitmap& list = *shotList;
  ASSERT_EQ(list.Width(), w->ClientWidth());

  const TRect grid = InWindow(w, g);
  auto cell = [&](TColumnEh* c, int row) {
    TRect r = g->CellRect(c->Index() + g->IndicatorOffset(), row);
    OffsetRect(r, grid.Left, grid.Top);
    return r;
  };
  const TRect sumTitle = cell(sum, 0);
  const TRect rsumTitle = cell(rsum, 0);
  ASSERT_GT(sumTitle.Width(), 0) << "the SUM column in view";
  ASSERT_GT(rsumTitle.Width(), 0);

  // Three title levels over SUM: "Выплаты", "Сумма" (over SUM and RSUM), "всего". Each band of
  // the title holds ink of its own caption.
  THeadTreeNode* leaf = g->LeafFieldArr()[static_cast<std::size_t>(sum->Index())];
  ASSERT_NE(leaf, nullptr);
  ASSERT_NE(leaf->Parent, nullptr);
  ASSERT_NE(leaf->Parent->Parent, nullptr);
  EXPECT_EQ(leaf->Text, "всего"_a);
  EXPECT_EQ(leaf->Parent->Text, "Сумма"_a);
  EXPECT_EQ(leaf->Parent->Parent->Text, "Выплаты"_a);
  const int leafTop = sumTitle.Bottom - leaf->Height;
  const int middleTop = leafTop - leaf->Parent->Height;
  EXPECT_GT(middleTop, sumTitle.Top + 5) << "room for the top level";
  EXPECT_GT(Ink(list, Rect(sumTitle.Left, leafTop, sumTitle.Right, sumTitle.Bottom)), 15) << "всего";
  EXPECT_GT(Ink(list, Rect(sumTitle.Left, middleTop, rsumTitle.Right, leafTop)), 15) << "Сумма";
  EXPECT_GT(Ink(list, Rect(grid.Left, sumTitle.Top, rsumTitle.Right, middleTop)), 15) << "Выплаты";
  // All five rows show; below them the list is blank.
  const int rowH = g->DefaultRowHeight();
  for (int row = 1; row <= 5; ++row)
    EXPECT_GT(Ink(list, cell(sum, row)), 10) << "row " << row;
  EXPECT_EQ(Ink(list, Rect(sumTitle.Left, cell(sum, 5).Bottom + 2, sumTitle.Right, cell(sum, 5).Bottom + rowH)), 0);

  // The footer: one row on clMoneyGreen at the bottom of the list, the sums in bold.
  ASSERT_EQ(FooterText(w, "SUM"), "16275.00");
  int footerTop = -1, footerBottom = -1;
  for (int y = grid.Bottom - 1; y > grid.Top && footerTop < 0; --y) {
    const bool green = At(list, {sumTitle.Left + 3, y}) == clMoneyGreen;
    if (green && footerBottom < 0) footerBottom = y + 1;
    if (!green && footerBottom >= 0) footerTop = y + 1;
  }
  ASSERT_GT(footerBottom, 0) << "no green footer under the SUM column";
  EXPECT_GE(footerBottom - footerTop, rowH - 4);
  EXPECT_GT(footerTop, cell(sum, 5).Bottom + rowH) << "the footer stays at the bottom";
  EXPECT_EQ(At(list, {cell(w->ColumnOfField("RCOEF"), 1).Left + 3, footerTop + 2}), clMoneyGreen)
      << "a footer without a sum is green too";
  const int footerInk = Ink(list, Rect(sumTitle.Left, footerTop, sumTitle.Right, footerBottom));
  const int bold = InkOf("16275.00", g->FooterFont());
  TFont plain;
  plain.Assign(g->FooterFont());
  plain.SetStyle({});
  const int regular = InkOf("16275.00", &plain);
  ASSERT_GT(bold, regular);
  EXPECT_LT(std::abs(footerInk - bold), std::abs(footerInk - regular)) << footerInk << " " << bold << " " << regular;
  EXPECT_GT(Ink(list, Rect(rsumTitle.Left, footerTop, rsumTitle.Right, footerBottom)), 10) << "RSUM's sum";

  // The status bar under the list: the position and the period, both inked.
  const TRect status = InWindow(w, w->SB);
  EXPECT_EQ(w->SB->Panels()->Items(0)->Text(), "1:5");
  EXPECT_EQ(w->SB->Panels()->Items(1)->Text(), "SOBES08100.dbf: Октябрь, 2008"_a);
  EXPECT_GE(status.Top, grid.Bottom);
  EXPECT_GT(Ink(list, Rect(status.Left, status.Top, status.Left + 80, status.Bottom)), 15);
  EXPECT_GT(Ink(list, Rect(status.Left + 82, status.Top, status.Right, status.Bottom)), 100);

  // The card of the first row: the surname selected in its edit, which has the focus, the first
  // name in its white edit, the register number's combo, the bold section captions, every
  // control inside the window.
  w->ToggleCard();
  ASSERT_TRUE(w->CardShown());
  const std::unique_ptr<TBitmap> shotCard = Grab(w, "register-window-card.png");
  TBitmap& card = *shotCard;
  const TRect surname = InWindow(w, w->eFNAME);
  EXPECT_EQ(w->eFNAME->Text(), "Сидорова"_a);
  EXPECT_EQ(Screen->ActiveControl(), w->eFNAME);
  int selected = 0;
  for (int y = surname.Top; y < surname.Bottom; ++y)
    for (int x = surname.Left; x < surname.Right; ++x) {
      const TColor c = At(card, {x, y});
      selected += GetBValue(c) > GetRValue(c) + 60;
    }
  EXPECT_GT(selected, 100) << "the surname's text selected";
  const TRect name = InWindow(w, w->eNAME);
  EXPECT_EQ(At(card, {name.Right - 6, name.Top + name.Height() / 2}), clWhite);
  EXPECT_GT(Ink(card, name), 30);
  EXPECT_EQ(w->eRNUM->Text(), "Реестр №1"_a);
  EXPECT_GT(Ink(card, InWindow(w, w->eRNUM)), 30);
  EXPECT_EQ(w->eRCOEF->Text(), "1.00");
  EXPECT_GT(Ink(card, InWindow(w, w->eRCOEF)), 10);
  EXPECT_GT(Ink(card, InWindow(w, w->eCHNDOC)), 10) << "the certificate's series";
  const TSize need = ComputeMinSize(w->tsCard);
  EXPECT_LE(need.cx, w->tsCard->ClientWidth());
  EXPECT_LE(need.cy, w->tsCard->ClientHeight());
  // Left of the surname, its label; above it the caption "Получатель пособия", in bold.
  const int label = Ink(card, Rect(0, surname.Top, surname.Left - 2, surname.Bottom));
  EXPECT_GT(label, 15);
  TLabel* caption = nullptr;
  for (int i = 0; i < w->tsCard->ControlCount(); ++i)
    if (auto* l = dynamic_cast<TLabel*>(w->tsCard->Controls(i)); l && l->Caption() == "Получатель пособия"_a)
      caption = l;
  ASSERT_NE(caption, nullptr);
  const int captionInk = Ink(card, InWindow(w, caption));
  TFont regularCaption;
  regularCaption.Assign(caption->Font());
  regularCaption.SetStyle({});
  EXPECT_LT(std::abs(captionInk - InkOf(caption->Caption(), caption->Font())),
            std::abs(captionInk - InkOf(caption->Caption(), &regularCaption)));
}

}  // namespace

// The progress window of a long reading, shown over the register window as the reading shows it
// (no button) and painted by the work's own calls for messages: drawn, not left black.
TEST_F(WindowScreenshotTest, TheReadingProgressOverTheRegisterWindowIsDrawn) {
  if (!std::getenv("BR_UI_SCREENSHOT")) GTEST_SKIP() << "runs under Xvfb as registers_window_screenshot_xvfb";
  TFrmT1* w = OpenAllowance(MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1}, {"Антонова", 2}}));
  w->SetBounds(20, 20, 960, 600);
  ASSERT_TRUE(uitest::WaitFor([&] { return WindowExposed(w->Handle()); }, 5000));
  uitest::Pump(300);
  TfrProgressForm form(nullptr);
  form.SetCaption("Открытие реестра"_a);
  form.Label1->SetCaption("SOBES08100.dbf"_a);
  form.Label2->SetCaption("Прочитано записей: 1024 из 3000"_a);
  form.Button1->SetVisible(false);
  TCustomForm* before = ShowOverWork(&form);
  ASSERT_TRUE(uitest::WaitFor([&] { return WindowExposed(form.Handle()); }, 5000));
  for (int i = 0; i < 5; ++i) {  // the work's own calls, now and then
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const TPoint at = form.ClientToScreen({0, 0});
  TBitmap shot;
  const char* dir = std::getenv("BR_UI_SCREENSHOT_DIR");
  ASSERT_TRUE(GrabScreen(Bounds(at.X, at.Y, form.ClientWidth(), form.ClientHeight()), shot,
                         (dir ? Utf8ToAnsi(dir) : AnsiString(BR_BINARY_DIR)) + "/register-read-progress.png"));
  int black = 0;
  for (int y = 0; y < shot.Height(); ++y)
    for (int x = 0; x < shot.Width(); ++x) black += ColorToRGB(shot.Canvas()->Pixels(x, y)) == 0;
  EXPECT_LT(black, shot.Width() * shot.Height() / 4) << "the window's body is not drawn";
  const TRect line2 = Rect(form.Label2->Left(), form.Label2->Top(), form.Label2->Left() + form.Label2->Width(),
                           form.Label2->Top() + form.Label2->Height());
  EXPECT_GT(Ink(shot, line2), InkOf("Прочитано записей: 1024 из 3000"_a, form.Label2->Font()) / 2);
  EndShowOverWork(&form, before);
}
