// Controls that paint themselves (labels, speed buttons, images, shapes, bevels), button
// glyphs, and scroll bars.
#include <QScrollBar>

#include "framework/ui/Buttons.h"
#include "framework/ui/ExtCtrls.h"
#include "framework/ui/StdCtrls.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

// Px reads a pixel through ColorToRGB, so it compares directly with plain colours and with
// ColorToRGB of system colours.
class Painted : public uitest::PaintedFormTest {
 protected:
  static TColor Px(TBitmap& b, int x, int y) { return ColorToRGB(b.Canvas()->Pixels(x, y)); }
};

}  // namespace

TEST_F(Painted, LabelSizesToItsTextAndItsAcceleratorFocusesItsControl) {
  auto* label = new TLabel(form);
  label->SetParent(form);
  label->SetCaption("&Год:"_a);
  int w1 = label->Width(), h1 = label->Height();
  EXPECT_GT(w1, 10);
  EXPECT_GT(h1, 8);
  label->SetCaption("&Год выпуска:"_a);
  EXPECT_GT(label->Width(), w1) << "a longer caption widens it";
  label->SetWordWrap(true);
  label->SetWidth(40);
  EXPECT_EQ(label->Width(), 40) << "a wrapping label keeps its width";
  EXPECT_GT(label->Height(), h1) << "and grows downwards";

  auto* edit = new TEdit(form);
  edit->SetParent(form);
  edit->SetTop(100);
  auto* other = new TEdit(form);
  other->SetParent(form);
  other->SetTop(150);
  label->SetFocusControl(edit);
  form->Show();
  other->SetFocus();
  uitest::Process();
  // Alt with the letter after '&' in the caption, sent while other has the focus, must move the
  // focus to the label's FocusControl.
  uitest::SendKey(0x0413, Qt::AltModifier, QString::fromUtf8("г"));
  EXPECT_TRUE(edit->Focused()) << "Alt with the marked letter goes to the label's control";
  // Deleting the control clears the label's link to it.
  delete edit;
  EXPECT_EQ(label->FocusControl(), nullptr);
}

TEST_F(Painted, SpeedButtonsOfAGroupStayDownOneAtATime) {
  TSpeedButton* b[3];
  for (int i = 0; i < 3; ++i) {
    b[i] = new TSpeedButton(form);
    b[i]->SetParent(form);
    // The buttons start at x 10, 40 and 70 and are 25 wide, so a click at x 20 hits b[0] and one
    // at x 50 hits b[1].
    b[i]->SetBounds(10 + 30 * i, 10, 25, 25);
    b[i]->SetGroupIndex(1);
  }
  int clicks = 0;
  b[0]->OnClick = [&](TObject*) { ++clicks; };
  form->Show();
  uitest::Process();
  uitest::Click(form, {20, 20});
  EXPECT_TRUE(b[0]->Down());
  EXPECT_EQ(clicks, 1);
  uitest::Click(form, {50, 20});
  EXPECT_TRUE(b[1]->Down());
  EXPECT_FALSE(b[0]->Down());
  uitest::Click(form, {50, 20});
  EXPECT_TRUE(b[1]->Down()) << "without AllowAllUp the last one stays down";
  b[1]->SetAllowAllUp(true);
  uitest::Click(form, {50, 20});
  EXPECT_FALSE(b[1]->Down());
  // A press dragged off the button is no click.
  uitest::MouseEventAt(form, QEvent::MouseButtonPress, Qt::LeftButton, {20, 20}, Qt::LeftButton);
  uitest::MouseEventAt(form, QEvent::MouseMove, Qt::NoButton, {200, 200}, Qt::LeftButton);
  uitest::MouseEventAt(form, QEvent::MouseButtonRelease, Qt::LeftButton, {200, 200}, Qt::NoButton);
  EXPECT_EQ(clicks, 1);
  auto* lone = new TSpeedButton(form);
  lone->SetDown(true);
  EXPECT_FALSE(lone->Down()) << "outside a group a speed button does not stay down";
}

TEST_F(Painted, GlyphsLeaveTheirTransparentColourOutAndLayoutPlacesThem) {
  TBitmap strip(32, 16);
  strip.Canvas()->Brush()->SetColor(clOlive);  // bottom-left pixel: the transparent colour
  strip.Canvas()->FillRect(Rect(0, 0, 32, 16));
  strip.Canvas()->Brush()->SetColor(clRed);
  strip.Canvas()->FillRect(Rect(4, 4, 12, 12));
  strip.Canvas()->Brush()->SetColor(clBlue);
  strip.Canvas()->FillRect(Rect(20, 4, 28, 12));
  TBitmap target(20, 20);
  target.Canvas()->Brush()->SetColor(clWhite);
  target.Canvas()->FillRect(Rect(0, 0, 20, 20));
  // With two glyphs the strip is two 16x16 images. bsUp draws the first at (2,2), so its red
  // square at 4..12 lands on 6..14 and (8,8) is red. Pixel (3,3) comes from the olive background
  // at (1,1) and stays white.
  DrawButtonGlyph(target.Canvas(), &strip, 2, bsUp, 2, 2);
  EXPECT_EQ(ColorToRGB(target.Canvas()->Pixels(8, 8)), clRed);
  EXPECT_EQ(ColorToRGB(target.Canvas()->Pixels(3, 3)), clWhite) << "the transparent part";
  // With two glyphs, bsDisabled draws the second image, whose blue square at 20..28 lands in the
  // same place.
  DrawButtonGlyph(target.Canvas(), &strip, 2, bsDisabled, 2, 2);
  EXPECT_EQ(ColorToRGB(target.Canvas()->Pixels(8, 8)), clBlue) << "the strip's disabled image";
  // With NumGlyphs 1 the whole 32x16 strip is one image, so there is no separate disabled image.
  DrawButtonGlyph(target.Canvas(), &strip, 1, bsDisabled, 2, 2);
  TColor embossed = ColorToRGB(target.Canvas()->Pixels(8, 8));
  EXPECT_NE(embossed, clRed) << "without one the image is drawn grey";

  TPoint glyph;
  TRect text;
  // Centred layout (margin -1) with spacing 4: the glyph, gap and text span 16 + 4 + 40 = 60. The
  // glyph starts at (100 - 60) / 2 = 20 and the text at 20 + 16 + 4 = 40; vertically (30 - 16) / 2
  // = 7.
  CalcButtonLayout(Rect(0, 0, 100, 30), {16, 16}, {40, 13}, blGlyphLeft, -1, 4, glyph, text);
  EXPECT_EQ(glyph, (TPoint{20, 7})) << "glyph and text centred together";
  EXPECT_EQ(text.Left, 40);
  // With the glyph on top and margin 5, x is (100 - 16) / 2 = 42 and y is 5. The text starts at 5
  // + 16 + 2 = 23.
  CalcButtonLayout(Rect(0, 0, 100, 60), {16, 16}, {40, 13}, blGlyphTop, 5, 2, glyph, text);
  EXPECT_EQ(glyph, (TPoint{42, 5}));
  EXPECT_EQ(text.Top, 23);

  auto* bit = new TBitBtn(form);
  bit->SetParent(form);
  bit->SetGlyph(&strip);
  EXPECT_EQ(bit->NumGlyphs(), 2) << "a strip twice as wide as high holds two images";
  // The kind also sets ModalResult and Default.
  bit->SetKind(bkYes);
  EXPECT_EQ(bit->ModalResult(), mrYes);
  EXPECT_TRUE(bit->Default());
}

TEST_F(Painted, ImageShapesAndBevelsDrawWhereTheyShould) {
  auto* image = new TImage(form);
  image->SetParent(form);
  image->SetBounds(0, 0, 100, 50);
  TBitmap pic(20, 10);
  pic.Canvas()->Brush()->SetColor(clGreen);
  pic.Canvas()->FillRect(Rect(0, 0, 20, 10));
  image->Picture()->SetGraphic(&pic);
  // Unscaled, the 20x10 picture sits at the top-left. Centred, it moves to ((100 - 20) / 2, (50 -
  // 10) / 2) = (40, 20).
  EXPECT_EQ(image->DestRect(), Bounds(0, 0, 20, 10));
  image->SetCenter(true);
  EXPECT_EQ(image->DestRect(), Bounds(40, 20, 20, 10));
  image->SetStretch(true);
  image->SetProportional(true);
  EXPECT_EQ(image->DestRect(), Bounds(0, 0, 100, 50)) << "20x10 fills 100x50 keeping its shape";
  // In 100x100 the scale is min(100/20, 100/10) = 5. That gives 100x50, centred at top (100 - 50)
  // / 2 = 25.
  image->SetBounds(0, 0, 100, 100);
  EXPECT_EQ(image->DestRect(), Bounds(0, 25, 100, 50));

  auto* shape = new TShape(form);
  shape->SetParent(form);
  shape->SetBounds(200, 0, 60, 60);
  shape->SetShape(stCircle);
  shape->Brush()->SetColor(clRed);
  auto* bevel = new TBevel(form);
  bevel->SetParent(form);
  bevel->SetBounds(200, 100, 100, 20);
  bevel->SetShape(bsTopLine);
  auto shot = Shot();
  // (50,50) falls inside the picture's rows 25 to 74, and (50,10) lies above them.
  EXPECT_EQ(Px(*shot, 50, 50), clGreen) << "the stretched picture";
  EXPECT_EQ(Px(*shot, 50, 10), clWhite) << "above it the form shows";
  EXPECT_EQ(Px(*shot, 230, 30), clRed) << "the circle's inside";
  EXPECT_EQ(Px(*shot, 201, 1), clWhite) << "its corner stays outside";
  // A top-line bevel draws a shadow line on its top row and a highlight line right under it.
  EXPECT_EQ(Px(*shot, 250, 100), ColorToRGB(clBtnShadow)) << "the bevel's line";
  EXPECT_EQ(Px(*shot, 250, 101), ColorToRGB(clBtnHighlight));
}

TEST_F(Painted, ScrollBarClampsAndReportsMovesAndTheUserMayRedirectThem) {
  auto* sb = new TScrollBar(form);
  sb->SetParent(form);
  int changes = 0;
  sb->OnChange = [&](TObject*) { ++changes; };
  // Setting the position to 50 through SetParams reports one change.
  sb->SetParams(50, 0, 100);
  EXPECT_EQ(changes, 1);
  sb->SetPosition(50);
  EXPECT_EQ(changes, 1) << "no move, no change";
  sb->SetPageSize(20);
  EXPECT_EQ(sb->Position(), 50);
  // With PageSize 20 the highest position is Max - PageSize + 1 = 100 - 20 + 1 = 81, so 95 is
  // clamped.
  sb->SetPosition(95);
  EXPECT_EQ(sb->Position(), 81) << "the page's last line reaches Max";
  // SetParams rejects Min above Max, and SetPageSize rejects a page larger than the range.
  EXPECT_THROW(sb->SetParams(0, 10, 5), EInvalidOperation);
  EXPECT_THROW(sb->SetPageSize(500), EInvalidOperation);
  sb->SetPageSize(0);
  sb->SetLargeChange(10);
  sb->SetPosition(0);
  std::vector<TScrollCode> codes;
  sb->OnScroll = [&](TObject*, TScrollCode code, int& pos) {
    codes.push_back(code);
    if (code == scPageDown) pos = 42;  // the program may send the bar elsewhere
  };
  form->Show();
  uitest::Process();
  auto* bar = static_cast<QScrollBar*>(uitest::WidgetOf(sb));
  // The Qt single step maps to scLineDown and moves by one. The page step maps to scPageDown,
  // whose handler rewrites pos to 42.
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(sb->Position(), 1);
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(sb->Position(), 42);
  EXPECT_EQ(bar->value(), 42) << "the widget shows where the program put it";
  EXPECT_EQ(codes, (std::vector<TScrollCode>{scLineDown, scPageDown}));
}
