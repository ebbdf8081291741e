/*
 * Lays out and draws button glyphs, and implements a bitmap push button and a self-painted speed
 * button. A glyph is a horizontal strip of up to four equal images that are chosen by state: up,
 * disabled, down and exclusive. TBitBtn turns its first images into an icon on its push button, or
 * falls back to a style icon for its kind. TSpeedButton paints itself, placing glyph and caption
 * with CalcButtonLayout and DrawButtonGlyph. Speed buttons on one parent that share a nonzero
 * GroupIndex act as a radio group, and pressing one down releases the others.
 */
#include "framework/ui/Buttons.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>

#include "framework/ui/Forms.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/UiSetQt.h"

using namespace uiset;

namespace {

// One image of a glyph strip, with its transparent colour as transparency.
QImage GlyphImage(TBitmap* glyph, int numGlyphs, int index) {
  if (!glyph || glyph->Empty()) return QImage();
  // Each image is Width / n wide; an index past the strip falls back to the first image.
  int n = std::max(1, numGlyphs);
  int w = glyph->Width() / n;
  if (index >= n) index = 0;
  QImage strip = qtui::BitmapImage(glyph).convertToFormat(QImage::Format_ARGB32);
  QImage img = strip.copy(index * w, 0, w, glyph->Height());
  // The bottom-left pixel of the whole strip gives the transparent colour, compared with alpha
  // forced opaque.
  QRgb key = strip.pixel(0, strip.height() - 1) | 0xFF000000u;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) | 0xFF000000u) == key) img.setPixel(x, y, 0);
  return img;
}

// A disabled look of an image: its shape embossed in the highlight and shadow colours.
QImage Embossed(const QImage& img) {
  // One pixel wider and taller, to hold the highlight offset by (1, 1).
  QImage out(img.size() + QSize(1, 1), QImage::Format_ARGB32);
  out.fill(0);
  QRgb light = qtui::ToQColor(clBtnHighlight).rgb(), shadow = qtui::ToQColor(clBtnShadow).rgb();
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(img.pixel(x, y)) > 0) out.setPixel(x + 1, y + 1, light);
  // The shadow is drawn second at the original position, so where both fall the shadow wins and
  // the highlight shows only along the lower-right edge.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(img.pixel(x, y)) > 0) out.setPixel(x, y, shadow);
  return out;
}

// A button's SetGlyph: copies the strip (nullptr empties it); a strip of square images also
// tells how many images it holds (up to four).
void AssignGlyph(TBitmap& glyph, int& numGlyphs, TBitmap* value) {
  if (value)
    glyph.Assign(value);
  else
    glyph.SetSize(0, 0);
  // The count is inferred only when the width is a multiple of the height: e.g. 64x16 gives 4,
  // 80x16 gives 5 clamped to 4, and 40x16 leaves numGlyphs unchanged.
  if (value && !value->Empty() && value->Width() % value->Height() == 0)
    numGlyphs = std::clamp(value->Width() / value->Height(), 1, 4);
}

}  // namespace

void DrawButtonGlyph(TCanvas* canvas, TBitmap* glyph, int numGlyphs, TButtonState state, int x, int y) {
  if (!glyph || glyph->Empty()) return;
  // The strip order: 0 up, 1 disabled, 2 down, 3 exclusive.
  int index = state == bsDisabled ? 1 : state == bsDown ? 2 : state == bsExclusive ? 3 : 0;
  QImage img;
  // When the strip lacks the state's image, disabled gets an embossed first image and the other
  // states the plain first image.
  if (index < numGlyphs)
    img = GlyphImage(glyph, numGlyphs, index);
  else if (state == bsDisabled)
    img = Embossed(GlyphImage(glyph, numGlyphs, 0));
  else
    img = GlyphImage(glyph, numGlyphs, 0);
  TBitmap image(img.width(), img.height());
  QImage& target = qtui::BitmapImage(&image);
  // Pixels that stay transparent get a colour the image does not use, drawn as transparent.
  QRgb hole = qRgb(255, 0, 255);
  for (int yy = 0; yy < img.height(); ++yy)
    for (int xx = 0; xx < img.width(); ++xx) {
      QRgb p = img.pixel(xx, yy);
      // Pixels with any alpha are copied fully opaque; those with zero alpha become the hole
      // colour.
      target.setPixel(xx, yy, qAlpha(p) ? (p | 0xFF000000u) : hole);
    }
  // The fixed transparent colour matches hole, so those pixels are not drawn.
  image.SetTransparentColor(clFuchsia);
  image.SetTransparentMode(tmFixed);
  image.SetTransparent(true);
  canvas->Draw(x, y, &image);
}

void CalcButtonLayout(const TRect& client, TSize glyphSize, TSize textSize, TButtonLayout layout, int margin,
                      int spacing, TPoint& glyphPos, TRect& textRect) {
  bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  bool hasGlyph = glyphSize.cx > 0 && glyphSize.cy > 0;
  bool hasText = textSize.cx > 0;
  // Spacing counts only when both a glyph and a text are present.
  if (!hasGlyph || !hasText) spacing = 0;
  int total = horizontal ? glyphSize.cx + spacing + textSize.cx : glyphSize.cy + spacing + textSize.cy;
  int extent = horizontal ? client.Width() : client.Height();
  // A negative margin centres glyph and text together along the layout axis; e.g. width 100, glyph
  // 16, spacing 4 and text 40 give total 60 and start 20.
  int start = margin < 0 ? (extent - total) / 2 : margin;
  // Centred positions on both axes; the switch then overrides the layout axis.
  int cx = client.Left + (client.Width() - glyphSize.cx) / 2;
  int cy = client.Top + (client.Height() - glyphSize.cy) / 2;
  int tx = client.Left + (client.Width() - textSize.cx) / 2;
  int ty = client.Top + (client.Height() - textSize.cy) / 2;
  switch (layout) {
    case blGlyphLeft:
      glyphPos = {client.Left + start, cy};
      tx = glyphPos.X + glyphSize.cx + spacing;
      break;
    case blGlyphRight:
      // Right and bottom layouts measure start from the far edge and put the text before the
      // glyph.
      glyphPos = {client.Right - start - glyphSize.cx, cy};
      tx = glyphPos.X - spacing - textSize.cx;
      break;
    case blGlyphTop:
      glyphPos = {cx, client.Top + start};
      ty = glyphPos.Y + glyphSize.cy + spacing;
      break;
    case blGlyphBottom:
      glyphPos = {cx, client.Bottom - start - glyphSize.cy};
      ty = glyphPos.Y - spacing - textSize.cy;
      break;
  }
  textRect = Bounds(tx, ty, textSize.cx, textSize.cy);
}

// ---- TBitBtn
// -------------------------------------------------------------------------------------------------

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), FGlyph(std::make_unique<TBitmap>()) {
  // Any change to the glyph bitmap refreshes the icon.
  FGlyph->OnChange = [this](TObject*) { UpdateLook(); };
}

TBitBtn::~TBitBtn() {
  DestroyHandle();
  // Cleared so that the lambda capturing this cannot run once destruction goes on.
  FGlyph->OnChange = nullptr;
}

void TBitBtn::SetGlyph(TBitmap* value) {
  AssignGlyph(*FGlyph, FNumGlyphs, value);
  UpdateLook();
}

void TBitBtn::SetNumGlyphs(int value) {
  // Clamped to 1 to 4, the number of states a strip can hold.
  FNumGlyphs = std::clamp(value, 1, 4);
  UpdateLook();
}

void TBitBtn::SetLayout(TButtonLayout value) {
  FLayout = value;
  UpdateLook();
}

void TBitBtn::SetKind(TBitBtnKind value) {
  FKind = value;
  struct TKindInfo {
    const char* Caption;
    TModalResult Result;
    bool IsDefault, IsCancel;
  };
  // Indexed by TBitBtnKind, so the order must follow the enum; bkCustom returns before the lookup.
  static const TKindInfo kinds[] = {
      {"", mrNone, false, false},          {"OK", mrOk, true, false},       {"Cancel", mrCancel, false, true},
      {"&Help", mrNone, false, false},     {"&Yes", mrYes, true, false},    {"&No", mrNo, false, true},
      {"&Close", mrNone, false, false},    {"Abort", mrAbort, false, true}, {"&Retry", mrRetry, false, false},
      {"&Ignore", mrIgnore, false, false}, {"&All", mrAll, false, false}};
  if (value == bkCustom) {
    UpdateLook();
    return;
  }
  const TKindInfo& k = kinds[value];
  SetCaption(k.Caption);
  SetModalResult(k.Result);
  // A kind change only sets Default and Cancel, never clears them.
  if (k.IsDefault) SetDefault(true);
  if (k.IsCancel) SetCancel(true);
  UpdateLook();
}

void TBitBtn::Click() {
  // A Close button closes its parent form instead of clicking; with no parent form it clicks as
  // usual.
  if (FKind == bkClose) {
    if (TCustomForm* form = GetParentForm(this)) {
      form->Close();
      return;
    }
  }
  TButton::Click();
}

void TBitBtn::UpdateLook() {
  TButton::UpdateLook();
  auto* b = WidgetOf<QPushButton>(this);
  if (!b) return;
  QIcon icon;
  if (!FGlyph->Empty()) {
    icon.addPixmap(QPixmap::fromImage(GlyphImage(FGlyph.get(), FNumGlyphs, 0)), QIcon::Normal);
    // The disabled image is added only when the strip has one.
    if (FNumGlyphs > 1)
      icon.addPixmap(QPixmap::fromImage(GlyphImage(FGlyph.get(), FNumGlyphs, 1)), QIcon::Disabled);
  } else if (FKind != bkCustom) {
    // Indexed by FKind, in the same order as the kinds table.
    static const QStyle::StandardPixmap pixmaps[] = {
        QStyle::SP_CustomBase,         QStyle::SP_DialogOkButton,      QStyle::SP_DialogCancelButton,
        QStyle::SP_DialogHelpButton,   QStyle::SP_DialogYesButton,     QStyle::SP_DialogNoButton,
        QStyle::SP_DialogCloseButton,  QStyle::SP_DialogAbortButton,   QStyle::SP_DialogRetryButton,
        QStyle::SP_DialogIgnoreButton, QStyle::SP_DialogYesToAllButton};
    icon = QApplication::style()->standardIcon(pixmaps[FKind]);
  }
  b->setIcon(icon);
  if (!icon.isNull() && !FGlyph->Empty())
    b->setIconSize(QSize(FGlyph->Width() / FNumGlyphs, FGlyph->Height()));
  // The icon sits on the leading side, so right-to-left puts it right of the text; top and bottom
  // layouts get left-to-right.
  b->setLayoutDirection(FLayout == blGlyphRight ? Qt::RightToLeft : Qt::LeftToRight);
}

// ---- TSpeedButton
// -----------------------------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* AOwner)
    : TGraphicControl(AOwner), FGlyph(std::make_unique<TBitmap>()) {
  FControlStyle = {csCaptureMouse, csDoubleClicks};
  SetBounds(0, 0, 23, 22);
  FGlyph->OnChange = [this](TObject*) { Invalidate(); };
}

TSpeedButton::~TSpeedButton() { FGlyph->OnChange = nullptr; }

void TSpeedButton::SetGlyph(TBitmap* value) {
  AssignGlyph(*FGlyph, FNumGlyphs, value);
  Invalidate();
}

void TSpeedButton::SetNumGlyphs(int value) {
  FNumGlyphs = std::clamp(value, 1, 4);
  Invalidate();
}

void TSpeedButton::SetGroupIndex(int value) {
  FGroupIndex = value;
  UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool value) {
  FAllowAllUp = value;
  UpdateExclusive();
}

void TSpeedButton::SetFlat(bool value) {
  FFlat = value;
  Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout value) {
  FLayout = value;
  Invalidate();
}

void TSpeedButton::SetMargin(int value) {
  FMargin = value;
  Invalidate();
}

void TSpeedButton::SetSpacing(int value) {
  FSpacing = value;
  Invalidate();
}

void TSpeedButton::SetDown(bool value) {
  // A button with GroupIndex 0 can never stay down.
  if (FGroupIndex == 0) value = false;
  if (value == FDown) return;
  // Without AllowAllUp a down button cannot be raised directly; only another group member going
  // down releases it, through UpdateExclusive.
  if (FDown && !value && !FAllowAllUp) return;
  FDown = value;
  FState = value ? bsExclusive : bsUp;
  if (value) UpdateExclusive();
  Invalidate();
}

void TSpeedButton::UpdateExclusive() {
  if (FGroupIndex == 0 || !Parent()) return;
  TWinControl* parent = Parent();
  for (int i = 0; i < parent->ControlCount(); ++i) {
    auto* other = dynamic_cast<TSpeedButton*>(parent->Controls(i));
    if (!other || other == this || other->FGroupIndex != FGroupIndex) continue;
    // AllowAllUp is shared across the group: setting it on one button copies it to the others.
    other->FAllowAllUp = FAllowAllUp;
    // Other buttons are raised through their fields, bypassing the AllowAllUp check in SetDown.
    if (FDown && other->FDown) {
      other->FDown = false;
      other->FState = bsUp;
      other->Invalidate();
    }
  }
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

void TSpeedButton::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  if (!Enabled()) {
    // Paint derives the disabled state from Enabled and, once re-enabled, restores up or
    // exclusive.
    FState = bsDisabled;
    FDragging = false;
  } else if (FState == bsDisabled) {
    FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
  }
  bool down = FState == bsDown || FState == bsExclusive;
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(r);
  // A flat button draws an edge only when it is down or hovered while enabled.
  if (!FFlat || down || (FMouseInControl && Enabled())) {
    TRect e = r;
    DrawEdge(c->Handle(), e,
             down ? (FFlat ? BDR_SUNKENOUTER : EDGE_SUNKEN) : (FFlat ? BDR_RAISEDINNER : EDGE_RAISED),
             BF_RECT);
  }
  TRect inner = r;
  InflateRect(inner, -2, -2);
  // The content shifts by one pixel while down.
  if (down) OffsetRect(inner, 1, 1);
  TSize glyphSize{FGlyph->Empty() ? 0 : FGlyph->Width() / FNumGlyphs, FGlyph->Empty() ? 0 : FGlyph->Height()};
  c->SetFont(Font());
  AnsiString text = Caption();
  TSize textSize = text.empty() ? TSize{} : c->TextExtent(text);
  TPoint glyphPos;
  TRect textRect;
  CalcButtonLayout(inner, glyphSize, textSize, FLayout, FMargin, FSpacing, glyphPos, textRect);
  DrawButtonGlyph(c, FGlyph.get(), FNumGlyphs, FState, glyphPos.X, glyphPos.Y);
  if (!text.empty()) {
    c->Brush()->SetStyle(bsClear);
    if (!Enabled()) c->Font()->SetColor(clGrayText);
    DrawText(c->Handle(), text, textRect, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  }
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled()) return;
  if (!FDown) {
    FState = bsDown;
    Invalidate();
  }
  FDragging = true;
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!FDragging) return;
  bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
  // While dragging, a down group button stays exclusive; others show down only while the pointer
  // is inside.
  TButtonState state = FDown ? bsExclusive : inside ? bsDown : bsUp;
  if (state != FState) {
    FState = state;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!FDragging) return;
  FDragging = false;
  bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
  // Plain buttons spring back; group buttons toggle Down only when released inside, and released
  // outside they restore their look.
  if (FGroupIndex == 0) {
    FState = bsUp;
    Invalidate();
  } else if (inside) {
    SetDown(!FDown);
  } else {
    FState = FDown ? bsExclusive : bsUp;
    Invalidate();
  }
  // Click fires only on a release inside.
  if (inside) Click();
}

void TSpeedButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_MOUSEENTER:
      FMouseInControl = true;
      // Only flat buttons change their look on hover.
      if (FFlat) Invalidate();
      break;
    case CM_MOUSELEAVE:
      FMouseInControl = false;
      if (FFlat) Invalidate();
      break;
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
      Invalidate();
      break;
  }
  TGraphicControl::Dispatch(Message);
}
