/*
 * Provides the speed buttons used on tool bars and the glyph handling behind them. A TButtonGlyph
 * cuts its source bitmap into up to four state images. It derives disabled and grey images when
 * the bitmap has none for those states, and stores each image in a TGlyphList that it gets by size
 * from a shared TGlyphCache. Invalidate releases a glyph's images, and a list is dropped once it
 * holds none. TfrSpeedButton tracks its state from mouse messages and its group, places glyph and
 * caption with frCalcButtonLayout, and paints through its glyph. Module globals hold the cache, a
 * checkered brush pattern and a shared paint bitmap: each is created on first use and deleted when
 * the last glyph or button goes. Tool-bar buttons and separators take their alignment from the
 * panel they are placed on.
 */
#include "reports/FR_Ctrls.h"

#include <algorithm>

#include "framework/ui/ExtCtrls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"
#include "framework/ui/WinConsts.h"

// ---- Glyph lists ------------------------------------------------------------------------------------

TGlyphList::TGlyphList(int AWidth, int AHeight) : TImageList(nullptr) { SetSize(AWidth, AHeight); }

int TGlyphList::AddMasked(TBitmap* Image, TColor MaskColor) {
  // Fills the lowest freed slot first by replacing its image in place, so indexes held by other
  // glyphs never shift; with slots [used, free, used] the new image gets index 1.
  for (std::size_t i = 0; i < FUsed.size(); ++i)
    if (!FUsed[i]) {
      ReplaceMasked(static_cast<int>(i), Image, MaskColor);
      FUsed[i] = true;
      ++FCount;
      return static_cast<int>(i);
    }
  const int index = TImageList::AddMasked(Image, MaskColor);
  // A failed add returns -1 and leaves FCount unchanged.
  if (index < 0) return -1;
  if (static_cast<std::size_t>(index) >= FUsed.size()) FUsed.resize(static_cast<std::size_t>(index) + 1, false);
  FUsed[static_cast<std::size_t>(index)] = true;
  ++FCount;
  return index;
}

void TGlyphList::Delete(int Index) {
  // Out-of-range or already freed indexes are ignored, so deleting twice lowers FCount only once.
  if (Index < 0 || static_cast<std::size_t>(Index) >= FUsed.size() || !FUsed[static_cast<std::size_t>(Index)])
    return;
  // The slot is only marked free; its image stays until AddMasked reuses it.
  FUsed[static_cast<std::size_t>(Index)] = false;
  --FCount;
}

TGlyphList* TGlyphCache::GetList(int AWidth, int AHeight) {
  // Searches newest first for a list of exactly this size, and otherwise creates one that the
  // cache owns.
  for (auto it = FLists.rbegin(); it != FLists.rend(); ++it)
    if ((*it)->Width() == AWidth && (*it)->Height() == AHeight) return it->get();
  FLists.push_back(std::make_unique<TGlyphList>(AWidth, AHeight));
  return FLists.back().get();
}

void TGlyphCache::ReturnList(TGlyphList* List) {
  // A list is destroyed only once no live images remain in it; one still in use by other glyphs of
  // that size stays. Null is ignored.
  if (!List || List->Count() != 0) return;
  for (auto it = FLists.begin(); it != FLists.end(); ++it)
    if (it->get() == List) {
      FLists.erase(it);
      return;
    }
}

namespace {

// Created by the first glyph (or by ImageIndex if missing) and deleted by the last glyph's
// destructor, provided it holds no lists by then.
TGlyphCache* gGlyphCache = nullptr;
int gGlyphCount = 0;

// Shared by every speed button: the latched pattern and the drawing surface of small buttons.
TBitmap* gPattern = nullptr;
TBitmap* gButtonBitmap = nullptr;
int gButtonCount = 0;

TBitmap* Pattern() {
  // Built once as an 8 x 8 checkerboard of white and the button face; latched buttons use it as
  // their brush.
  if (!gPattern) {
    gPattern = new TBitmap(8, 8);
    const TColor face = ColorToRGB(clBtnFace);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) gPattern->Canvas()->SetPixel(x, y, (x % 2) == (y % 2) ? clWhite : face);
  }
  return gPattern;
}

// The image of `index` of a strip of `count` images of the bitmap.
std::unique_ptr<TBitmap> SourceImage(TBitmap* strip, int index, int width, int height) {
  // Copies the slice starting at index * width from the strip's top; index 2 with width 16 copies
  // x 32 to 48.
  auto image = std::make_unique<TBitmap>(width, height);
  image->Canvas()->CopyRect(Rect(0, 0, width, height), strip->Canvas(),
                            Rect(index * width, 0, index * width + width, height));
  return image;
}

}  // namespace

TGlyphCache* frGlyphCache() { return gGlyphCache; }

TColor frGreyPixel(TColor Pixel, TColor Transparent, TColor Face) {
  // Transparent and face pixels pass unchanged. The weights 77, 150 and 29 add up to 256, so white
  // stays 255, and pure red (255, 0, 0) becomes 77 * 255 / 256 = 76 on each channel.
  if (Pixel == Transparent || Pixel == Face) return Pixel;
  const int l = (77 * GetRValue(Pixel) + 150 * GetGValue(Pixel) + 29 * GetBValue(Pixel)) / 256;
  return RGB(l, l, l);
}

int frGlyphCountOf(int Width, int Height) {
  // The images are assumed square: 64 x 16 gives 4, while 80 x 16 (5 images) or 40 x 16 (not an
  // exact multiple) give 1.
  if (Height <= 0 || Width <= 0 || Width % Height != 0) return 1;
  const int n = Width / Height;
  return n > 4 ? 1 : n;
}

TfrButtonLayoutResult frCalcButtonLayout(const TRect& Client, TPoint Offset, TSize Glyph, TSize Text,
                                         TButtonLayout Layout, int Margin, int Spacing) {
  // Centres glyph and text across the layout axis, then places them along it; -1 for Margin or
  // Spacing means computed. Horizontal, width 60, glyph 16, text 20, both -1: Margin = (60 - 16 -
  // 20) / 3 = 8, Spacing 8, glyph at 8, text at 8 + 16 + 8 = 32.
  const int cw = Client.Width(), ch = Client.Height();
  const bool horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
  TPoint glyph{0, 0}, text{0, 0};
  if (horizontal) {
    glyph.Y = (ch - Glyph.cy + 1) / 2;
    text.Y = (ch - Text.cy + 1) / 2;
  } else {
    glyph.X = (cw - Glyph.cx + 1) / 2;
    text.X = (cw - Text.cx + 1) / 2;
  }
  const int client = horizontal ? cw : ch;
  const int g = horizontal ? Glyph.cx : Glyph.cy;
  const int t = horizontal ? Text.cx : Text.cy;
  // With no text or no glyph there is nothing to separate; the widths are tested even for vertical
  // layouts.
  if (Text.cx == 0 || Glyph.cx == 0) Spacing = 0;
  if (Margin == -1) {
    if (Spacing == -1) {
      Margin = (client - g - t) / 3;
      Spacing = Margin;
    } else {
      Margin = (client - (g + Spacing + t) + 1) / 2;
    }
  } else if (Spacing == -1) {
    Spacing = (client - Margin - g - t) / 2;
  }
  int gp, tp;
  if (Layout == blGlyphLeft || Layout == blGlyphTop) {
    gp = Margin;
    tp = gp + g + Spacing;
  } else {
    // Right and bottom layouts count from the far end: with the numbers above, blGlyphRight puts
    // the glyph at 60 - 8 - 16 = 36 and the text at 36 - 8 - 20 = 8.
    gp = client - Margin - g;
    tp = gp - Spacing - t;
  }
  if (horizontal) {
    glyph.X = gp;
    text.X = tp;
  } else {
    glyph.Y = gp;
    text.Y = tp;
  }
  TfrButtonLayoutResult r;
  // Adds the client origin and Offset, which the button sets to 1,1 to shift pressed content.
  r.GlyphPos = TPoint{glyph.X + Client.Left + Offset.X, glyph.Y + Client.Top + Offset.Y};
  const int tx = text.X + Client.Left + Offset.X, ty = text.Y + Client.Top + Offset.Y;
  r.TextBounds = Rect(tx, ty, tx + Text.cx, ty + Text.cy);
  return r;
}

// ---- TButtonGlyph ---------------------------------------------------------------------------------------

TButtonGlyph::TButtonGlyph() : FOriginal(std::make_unique<TBitmap>()) {
  if (!gGlyphCache) gGlyphCache = new TGlyphCache;
  ++gGlyphCount;
}

TButtonGlyph::~TButtonGlyph() {
  // Releasing this glyph's images first lets the cache be empty when the last glyph goes; a cache
  // that still holds lists is kept.
  Invalidate();
  if (--gGlyphCount == 0 && gGlyphCache && gGlyphCache->Empty()) {
    delete gGlyphCache;
    gGlyphCache = nullptr;
  }
}

void TButtonGlyph::Invalidate() {
  // Frees every cached state image and marks it -1, hands the list back to the cache and forgets
  // it; the next ImageIndex rebuilds what it needs.
  for (int& index : FIndexes) {
    if (index >= 0 && FGlyphList) FGlyphList->Delete(index);
    index = -1;
  }
  if (FGlyphList && gGlyphCache) gGlyphCache->ReturnList(FGlyphList);
  FGlyphList = nullptr;
}

void TButtonGlyph::SetGlyph(TBitmap* Value) {
  Invalidate();
  if (Value)
    FOriginal->Assign(Value);
  else
    FOriginal = std::make_unique<TBitmap>();
  // The image count and transparent colour are re-derived from the new bitmap; an empty one counts
  // as a single image.
  if (!FOriginal->Empty()) {
    FTransparentColor = FOriginal->TransparentColor();
    FNumGlyphs = frGlyphCountOf(FOriginal->Width(), FOriginal->Height());
  } else {
    FNumGlyphs = 1;
  }
  if (OnChange) OnChange();
}

void TButtonGlyph::SetNumGlyphs(int Value) {
  // Zero or negative counts are ignored and larger ones are clamped to 4.
  if (Value <= 0) return;
  Value = std::min(Value, 4);
  if (Value == FNumGlyphs) return;
  Invalidate();
  FNumGlyphs = Value;
  if (OnChange) OnChange();
}

int TButtonGlyph::ImageIndex(int State) {
  // State images are built on first request and cached in FIndexes. Out-of-range states use the up
  // image, and so does down when the strip has fewer than three images.
  if (State < 0 || State >= frStateCount) State = bsUp;
  if (State == bsDown && FNumGlyphs < 3) State = bsUp;
  if (FIndexes[State] >= 0) return FIndexes[State];
  const int w = FOriginal->Width(), h = FOriginal->Height();
  if (w == 0 || h == 0) return -1;
  const int iw = w / FNumGlyphs;
  // A strip narrower than FNumGlyphs pixels gives zero-width images, so nothing is built.
  if (iw == 0) return -1;
  if (!FGlyphList) FGlyphList = (gGlyphCache ? gGlyphCache : (gGlyphCache = new TGlyphCache))->GetList(iw, h);
  // A state takes its own slice when the strip has one, otherwise the first; the grey image is
  // always made from the first.
  const int source = State < FNumGlyphs && State != bsGrey ? State : 0;
  std::unique_ptr<TBitmap> image = SourceImage(FOriginal.get(), source, iw, h);
  const TColor face = ColorToRGB(clBtnFace);
  const TColor hilite = ColorToRGB(clBtnHighlight);
  const TColor shadow = ColorToRGB(clBtnShadow);
  TCanvas* c = image->Canvas();
  int index = -1;
  switch (State) {
    case bsDisabled:
      // A drawn disabled image only has white, grey and transparent pixels switched to the current
      // system colours.
      if (FNumGlyphs > 1) {
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < iw; ++x) {
            const TColor p = c->Pixels(x, y);
            if (p == clWhite)
              c->SetPixel(x, y, hilite);
            else if (p == clGray)
              c->SetPixel(x, y, shadow);
            else if (p == FTransparentColor)
              c->SetPixel(x, y, face);
          }
        index = FGlyphList->AddMasked(image.get(), clDefault);
      } else {
        // Embossed: the glyph's ink in the highlight colour one pixel down and right, then in
        // the shadow colour in place, on the button face.
        TBitmap emboss(iw, h);
        TCanvas* e = emboss.Canvas();
        e->Brush()->SetColor(face);
        e->FillRect(Rect(0, 0, iw, h));
        // Ink is every pixel that is neither transparent nor white.
        auto ink = [&](int x, int y) {
          const TColor p = c->Pixels(x, y);
          return p != FTransparentColor && p != clWhite;
        };
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < iw; ++x)
            if (ink(x, y) && x + 1 < iw && y + 1 < h) e->SetPixel(x + 1, y + 1, hilite);
        // The shadow pass runs after the highlight pass so it overwrites where the two meet; a
        // highlight that would fall outside the image is skipped.
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < iw; ++x)
            if (ink(x, y)) e->SetPixel(x, y, shadow);
        index = FGlyphList->AddMasked(&emboss, clDefault);
      }
      break;
    case bsGrey:
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < iw; ++x) {
          const TColor p = c->Pixels(x, y);
          // Transparent pixels become the face colour, which is then used as the mask, so
          // face-coloured pixels of the glyph show through as well.
          c->SetPixel(x, y, p == FTransparentColor ? face : frGreyPixel(p, FTransparentColor, face));
        }
      index = FGlyphList->AddMasked(image.get(), face);
      break;
    default:
      index = FGlyphList->AddMasked(image.get(), FTransparentColor);
      break;
  }
  FIndexes[State] = index;
  return index;
}

void TButtonGlyph::DrawGlyph(TCanvas* Canvas, TPoint Pos, int State, bool Transparent) {
  (void)Transparent;  // the images are masked: their transparent parts always show what is under them
  const int index = ImageIndex(State);
  if (index < 0 || !FGlyphList) return;
  FGlyphList->Draw(Canvas, Pos.X, Pos.Y, index);
}

void TButtonGlyph::DrawCaption(TCanvas* Canvas, const AnsiString& Caption, const TRect& Bounds, int State) {
  if (Caption.empty()) return;
  Canvas->Brush()->SetStyle(bsClear);
  const unsigned flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  // The disabled caption is drawn twice, white one pixel down and right and then grey in place;
  // this leaves the canvas font colour changed.
  if (State == bsDisabled) {
    TRect r = Bounds;
    OffsetRect(r, 1, 1);
    Canvas->Font()->SetColor(clWhite);
    DrawText(Canvas->Handle(), Caption, r, flags);
    r = Bounds;
    Canvas->Font()->SetColor(clGray);
    DrawText(Canvas->Handle(), Caption, r, flags);
  } else {
    TRect r = Bounds;
    DrawText(Canvas->Handle(), Caption, r, flags);
  }
}

TRect TButtonGlyph::Draw(TCanvas* Canvas, const TRect& Client, TPoint Offset, const AnsiString& Caption,
                         TButtonLayout Layout, int Margin, int Spacing, int State, bool Transparent) {
  TSize glyph{0, 0};
  // The glyph size is one slice of the strip, and the caption is measured as one line within the
  // client width.
  if (!FOriginal->Empty() && FOriginal->Height() > 0) glyph = TSize{FOriginal->Width() / FNumGlyphs, FOriginal->Height()};
  TSize text{0, 0};
  if (!Caption.empty()) {
    TRect r = Rect(0, 0, Client.Width(), 0);
    DrawText(Canvas->Handle(), Caption, r, DT_CALCRECT | DT_SINGLELINE);
    text = TSize{r.Width(), r.Height()};
  }
  const TfrButtonLayoutResult place = frCalcButtonLayout(Client, Offset, glyph, text, Layout, Margin, Spacing);
  if (glyph.cx > 0) DrawGlyph(Canvas, place.GlyphPos, State, Transparent);
  DrawCaption(Canvas, Caption, place.TextBounds, State);
  return place.TextBounds;
}

// ---- TfrSpeedButton ---------------------------------------------------------------------------------

TfrSpeedButton::TfrSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  // Buttons start 22 x 22, repaint when their glyph changes, and are counted so the last one can
  // free the shared bitmaps.
  SetBounds(0, 0, 22, 22);
  SetControlStyle({csCaptureMouse, csDoubleClicks});
  SetParentFont(true);
  FGlyph.OnChange = [this] { Invalidate(); };
  ++gButtonCount;
}

TfrSpeedButton::~TfrSpeedButton() {
  // The pattern and paint bitmap are rebuilt on demand if another button appears later.
  if (--gButtonCount == 0) {
    delete gPattern;
    gPattern = nullptr;
    delete gButtonBitmap;
    gButtonBitmap = nullptr;
  }
}

void TfrSpeedButton::SetAllowAllUp(bool Value) {
  if (FAllowAllUp == Value) return;
  FAllowAllUp = Value;
  UpdateExclusive();
}

void TfrSpeedButton::SetGroupIndex(int Value) {
  if (FGroupIndex == Value) return;
  FGroupIndex = Value;
  UpdateExclusive();
}

void TfrSpeedButton::SetDown(bool Value) {
  // A button outside any group cannot stay down, and a down button can be raised only when
  // AllowAllUp is set; pressing one releases its group mates through UpdateExclusive.
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  if (FDown && !FAllowAllUp) return;
  FDown = Value;
  if (Value) {
    if (FState == bsUp) Invalidate();
    FState = bsExclusive;
  } else {
    FState = bsUp;
    Invalidate();
  }
  if (Value) UpdateExclusive();
}

void TfrSpeedButton::UpdateExclusive() {
  // Walks siblings on the same parent with the same group index, raises any that are down while
  // this one is, and copies AllowAllUp to each so the group shares one setting.
  if (FGroupIndex == 0 || !Parent()) return;
  TWinControl* parent = Parent();
  for (int i = 0; i < parent->ControlCount(); ++i) {
    auto* other = dynamic_cast<TfrSpeedButton*>(parent->Controls(i));
    if (!other || other == this || other->FGroupIndex != FGroupIndex) continue;
    if (FDown && other->FDown) {
      other->FDown = false;
      other->FState = bsUp;
      other->Invalidate();
    }
    other->FAllowAllUp = FAllowAllUp;
  }
}

void TfrSpeedButton::SetFlat(bool Value) {
  if (FFlat == Value) return;
  FFlat = Value;
  Invalidate();
}

void TfrSpeedButton::SetGrayedInactive(bool Value) {
  if (FGrayedInactive == Value) return;
  FGrayedInactive = Value;
  Invalidate();
}

void TfrSpeedButton::SetLayout(TButtonLayout Value) {
  if (FLayout == Value) return;
  FLayout = Value;
  Invalidate();
}

void TfrSpeedButton::SetMargin(int Value) {
  // -1 means a computed margin; values below it are ignored.
  if (Value < -1 || Value == FMargin) return;
  FMargin = Value;
  Invalidate();
}

void TfrSpeedButton::SetSpacing(int Value) {
  if (Value == FSpacing) return;
  FSpacing = Value;
  Invalidate();
}

void TfrSpeedButton::Click() { TGraphicControl::Click(); }

void TfrSpeedButton::Paint() {
  // FState is replaced only for painting (disabled, or grey for an inactive flat button) and
  // restored afterwards; FPaintedState records what was drawn.
  const int saved = FState;
  if (!Enabled()) {
    FState = bsDisabled;
    FDragging = false;
  } else if (FState == bsDisabled) {
    FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
  }
  if (FFlat && Enabled() && FGrayedInactive && !FMouseInControl) FState = bsGrey;
  FPaintedState = FState;
  const TRect client = ClientRect();
  TCanvas* target = Canvas();
  // Buttons up to 100 x 100 are painted into the shared 100 x 100 bitmap and copied, while larger
  // ones paint straight onto their canvas.
  if (Width() <= 100 && Height() <= 100) {
    if (!gButtonBitmap) gButtonBitmap = new TBitmap(100, 100);
    TCanvas* c = gButtonBitmap->Canvas();
    c->Font()->Assign(Font());
    PaintOn(c, client);
    target->CopyRect(client, c, client);
  } else {
    target->Font()->Assign(Font());
    PaintOn(target, client);
  }
  FState = saved;
}

void TfrSpeedButton::PaintOn(TCanvas* c, const TRect& client) {
  TRect r = client;
  TPoint offset{0, 0};
  const bool latched = FDown && FGroupIndex != 0;
  if (FFlat) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(r);
    if (FState == bsDown) offset = TPoint{1, 1};
  } else {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(r);
    TRect edge = r;
    const bool sunken = FState == bsDown || FState == bsExclusive;
    Frame3D(c, edge, sunken ? clBtnShadow : clBtnHighlight, sunken ? clBtnShadow : cl3DDkShadow, 1);
    if (sunken) offset = TPoint{1, 1};
  }
  // The checkered fill marks a latched button; a flat button shows it only while the mouse is
  // elsewhere.
  bool patterned;
  if (FFlat)
    patterned = Enabled() && !FMouseInControl && (FState == bsExclusive || (latched && FState == bsGrey));
  else
    patterned = FState == bsExclusive;
  if (patterned) {
    c->Brush()->SetBitmap(Pattern());
    TRect inner = r;
    InflateRect(inner, -1, -1);
    c->FillRect(inner);
    c->Brush()->SetBitmap(nullptr);
  }
  FGlyph.Draw(c, client, offset, Caption(), FLayout, FMargin, FSpacing, FState, patterned);
  // A flat button draws a frame only while hovered or latched, sunken when pressed or latched.
  if (FFlat && Enabled() && (FMouseInControl || latched)) {
    TRect frame = r;
    const bool sunken = FState == bsDown || latched;
    Frame3D(c, frame, sunken ? clBtnShadow : clBtnHighlight, sunken ? clBtnHighlight : clBtnShadow, 1);
  }
}

void TfrSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled()) return;
  // A button already down keeps its state, but dragging starts either way.
  if (!FDown) {
    FState = bsDown;
    Invalidate();
  }
  FDragging = true;
}

void TfrSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!FDragging) return;
  const bool inside = X >= 0 && X < ClientWidth() && Y >= 0 && Y <= ClientHeight();
  // While dragging, the button shows pressed inside its area and up outside; a down button stays
  // exclusive throughout.
  const int state = inside ? (FDown ? bsExclusive : bsDown) : (FDown ? bsExclusive : bsUp);
  if (state != FState) {
    FState = state;
    Invalidate();
  }
}

void TfrSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!FDragging) return;
  FDragging = false;
  const bool inside = X >= 0 && X < ClientWidth() && Y >= 0 && Y <= ClientHeight();
  // An ungrouped button returns to up; a grouped one toggles when released inside and otherwise
  // reverts. Click fires only on release inside.
  if (FGroupIndex == 0) {
    FState = bsUp;
    FMouseInControl = false;
  } else if (inside) {
    SetDown(!FDown);
    if (FDown) FState = bsExclusive;
  } else {
    FState = FDown ? bsExclusive : bsUp;
  }
  UpdateTracking();
  Invalidate();
  if (inside) Click();
}

void TfrSpeedButton::UpdateTracking() {
  // Recomputes FMouseInControl from the screen cursor position, for enabled flat buttons that have
  // a parent.
  if (!FFlat || !Enabled() || !Parent()) return;
  TPoint p;
  if (!GetCursorPos(p)) return;
  const TPoint local = ScreenToClient(p);
  FMouseInControl = local.X >= 0 && local.Y >= 0 && local.X < Width() && local.Y < Height();
}

void TfrSpeedButton::Dispatch(TMessage& Message) {
  // Enabled and system-colour changes drop the cached glyph images, since disabled and grey images
  // depend on them; a matching accelerator clicks and marks the message handled, and a double
  // click on a down button calls DblClick without reaching the base.
  switch (Message.Msg) {
    case CM_MOUSEENTER:
      if (FFlat && Enabled() && !FMouseInControl) {
        FMouseInControl = true;
        if (OnMouseEnter) OnMouseEnter(this);
        Invalidate();
      }
      break;
    case CM_MOUSELEAVE:
      if (FMouseInControl) {
        FMouseInControl = false;
        if (OnMouseLeave) OnMouseLeave(this);
        Invalidate();
      }
      break;
    case CM_ENABLEDCHANGED:
      FGlyph.Invalidate();
      UpdateTracking();
      Invalidate();
      break;
    case CM_SYSCOLORCHANGE:
      FGlyph.Invalidate();
      Invalidate();
      break;
    case CM_TEXTCHANGED:
      Invalidate();
      break;
    case CM_DIALOGCHAR:
      if (Enabled() && Visible() && IsAccel(static_cast<Word>(Message.WParam), Caption())) {
        Click();
        Message.Result = 1;
        return;
      }
      break;
    case WM_LBUTTONDBLCLK:
      if (FDown) {
        DblClick();
        return;
      }
      break;
  }
  TGraphicControl::Dispatch(Message);
}

// ---- Tool-bar buttons and separators ----------------------------------------------------------

TAlign frToolBarAlign(TWinControl* Panel) {
  // Buttons stack vertically when the panel or its parent is docked left or right, otherwise they
  // line up left to right; a null panel gives alLeft.
  if (Panel && Panel->Parent() && (Panel->Parent()->Align() == alLeft || Panel->Parent()->Align() == alRight))
    return alTop;
  if (Panel && (Panel->Align() == alLeft || Panel->Align() == alRight)) return alTop;
  return alLeft;
}

TfrTBButton::TfrTBButton(TComponent* AOwner) : TfrSpeedButton(AOwner) {
  SetFlat(true);
  SetAlign(alLeft);
}

void TfrTBButton::SetParent(TWinControl* AParent) {
  TfrSpeedButton::SetParent(AParent);
  // Realigns only when placed on a panel and not while being destroyed.
  if (AParent && !ComponentState().Contains(csDestroying) && dynamic_cast<TCustomPanel*>(AParent))
    SetAlign(frToolBarAlign(AParent));
}

TfrTBSeparator::TfrTBSeparator(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 8, 8);
  SetAlign(alLeft);
}

void TfrTBSeparator::SetDrawBevel(bool Value) {
  if (FDrawBevel == Value) return;
  FDrawBevel = Value;
  Invalidate();
}

void TfrTBSeparator::SetParent(TWinControl* AParent) {
  TGraphicControl::SetParent(AParent);
  if (AParent && !ComponentState().Contains(csDestroying) && dynamic_cast<TCustomPanel*>(AParent))
    SetAlign(frToolBarAlign(AParent));
}

// Fills with the face colour; with a bevel it draws a shadow line and a highlight line beside it
// through the middle, horizontal for top or bottom alignment and vertical otherwise.
void TfrTBSeparator::Paint() {
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(ClientRect());
  if (!FDrawBevel) return;
  const int w = Width(), h = Height();
  c->Pen()->SetWidth(1);
  c->Pen()->SetStyle(psSolid);
  if (Align() == alTop || Align() == alBottom) {
    c->Pen()->SetColor(clBtnShadow);
    c->MoveTo(2, h / 2 - 1);
    c->LineTo(w - 2, h / 2 - 1);
    c->Pen()->SetColor(clBtnHighlight);
    c->MoveTo(2, h / 2);
    c->LineTo(w - 2, h / 2);
  } else {
    c->Pen()->SetColor(clBtnShadow);
    c->MoveTo(w / 2 - 1, 2);
    c->LineTo(w / 2 - 1, h - 2);
    c->Pen()->SetColor(clBtnHighlight);
    c->MoveTo(w / 2, 2);
    c->LineTo(w / 2, h - 2);
  }
}
