// Drawing steps shared by all views: the scaled geometry and the inner rectangle, the fill, the
// frame in its six styles, the region a click hits, and placement by band alignment.
#include <cmath>

#include "framework/base/Format.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinConsts.h"
#include "reports/FR_Band.h"
#include "reports/FR_Engine.h"
#include "reports/FR_FrameLines.h"
#include "reports/FR_Page.h"
#include "reports/FR_Views.h"

namespace {

int R(double v) { return static_cast<int>(Round(v)); }

bool Designing() { return frDocMode == dmDesigning; }

}  // namespace

void TfrView::BeginGeometry() {
  SavedGeometryFields() = GeometryFields();
  if (Designing()) {
    HScale = VScale = 1;
    HOffset = VOffset = 0;
  }
  Left = R(SavedLeft * HScale) + HOffset;
  Top = R(SavedTop * VScale) + VOffset;
  Width = R(SavedWidth * HScale);
  Height = R(SavedHeight * VScale);
  const double w = SavedFrameWidth;
  const int hlo = R((w * HScale - 1) / 2), hhi = R(w * HScale / 2);
  const int vlo = R((w * VScale - 1) / 2), vhi = R(w * VScale / 2);
  FrameWidth = static_cast<float>(w * HScale);
  GapX = R(SavedGapX * HScale) + hhi;
  GapY = R(SavedGapY * VScale) + vhi / 2;
  int right = R((SavedLeft + SavedWidth) * HScale + HOffset);
  int bottom = R((SavedTop + SavedHeight) * VScale + VOffset);
  if (FrameTyp & frftRight) right -= hhi;
  if (FrameTyp & frftBottom) bottom -= vhi;
  InnerRect = TRect{Left + ((FrameTyp & frftLeft) ? hlo : 0), Top + ((FrameTyp & frftTop) ? vlo : 0),
                    right + 1, bottom + 1};
}

void TfrView::EndGeometry() { GeometryFields() = SavedGeometryFields(); }

void TfrView::PaintFill() {
  if (frDrawingDisabled || !Canvas) return;
  if (!Designing() && FillColor == clNone) return;
  SetBkMode(Canvas->Handle(), OPAQUE);
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(FillColor == clNone ? clWhite : FillColor);
  if (Designing())
    Canvas->FillRect(InnerRect);
  else
    Canvas->FillRect(TRect{Left, Top, R((SavedLeft + SavedWidth) * HScale + HOffset),
                           R((SavedTop + SavedHeight) * VScale + VOffset)});
}

void TfrView::PaintFrame() {
  if (frDrawingDisabled || !Canvas) return;
  if (!Designing() && (FrameTyp & 0x0F) == 0) return;
  TCanvas* c = Canvas;
  c->Brush()->SetStyle(bsSolid);
  c->Pen()->SetStyle(psSolid);
  if (Designing() && Width >= 1 && Height >= 1) {
    // Corner marks.
    c->Pen()->SetColor(clBlack);
    c->Pen()->SetWidth(1);
    const int L = Left, T = Top, Rt = Left + Width, B = Top + Height;
    const int strokes[8][4] = {{L, T + 3, L, T},   {L, T, L + 4, T},   {L, B - 3, L, B},
                               {L, B, L + 4, B},   {Rt - 3, T, Rt, T}, {Rt, T, Rt, T + 4},
                               {Rt - 3, B, Rt, B}, {Rt, B, Rt, B - 4}};
    for (const auto& s : strokes) {
      c->MoveTo(s[0], s[1]);
      c->LineTo(s[2], s[3]);
    }
  }
  const int penWidth = R(FrameWidth);
  c->Pen()->SetColor(FrameColor);
  c->Pen()->SetWidth(penWidth);
  if (FrameStyle != frsDouble && FrameStyle <= frsDashDotDot)
    c->Pen()->SetStyle(static_cast<TPenStyle>(FrameStyle));
  const int RR = R((SavedLeft + SavedWidth) * HScale + HOffset);
  const int BB = R((SavedTop + SavedHeight) * VScale + VOffset);

  auto line = [&](int x1, int y1, int x2, int y2) {
    const bool vertical = x1 == x2;
    auto stroke = [&](int d) {
      c->MoveTo(vertical ? x1 + d : x1, vertical ? y1 : y1 + d);
      c->LineTo(vertical ? x2 + d : x2, vertical ? y2 : y2 + d);
    };
    if (FrameStyle >= frsDash && FrameStyle <= frsDashDotDot) {
      // Wide dashed lines are drawn as 1-pixel lines side by side.
      c->Brush()->SetColor(FillColor);
      const int w = penWidth;
      c->Pen()->SetWidth(1);
      for (int d = -(w / 2); d <= w - 1 - w / 2; ++d) stroke(d);
      c->Pen()->SetWidth(w);
    } else if (FrameStyle == frsDouble) {
      const int d = penWidth;
      stroke(-d);
      if (FillColor != clNone) {
        // The middle line shows the fill; without a fill it is left out.
        c->Pen()->SetColor(FillColor);
        stroke(0);
        c->Pen()->SetColor(FrameColor);
      }
      stroke(d);
    } else {
      stroke(0);
    }
  };
  if (frFrameLines && FrameStyle == frsSolid && penWidth > 1) {
    // Gathered for the page: drawn with the others once the page's views are drawn.
    if (FrameTyp & frftRight) frFrameLines->Add(RR, Top, RR, BB, penWidth);
    if (FrameTyp & frftLeft) frFrameLines->Add(Left, Top, Left, BB, penWidth);
    if (FrameTyp & frftBottom) frFrameLines->Add(Left, BB, RR, BB, penWidth);
    if (FrameTyp & frftTop) frFrameLines->Add(Left, Top, RR, Top, penWidth);
    return;
  }
  if ((FrameTyp & 0x0F) == 0x0F && FrameStyle == frsSolid && penWidth > 1) {
    // Four equal solid edges: one path round the frame. Its round joins cover the corners as the
    // round ends of four separate lines do, in a quarter of the drawing (a printer's output).
    c->Polyline({{Left, Top}, {RR, Top}, {RR, BB}, {Left, BB}, {Left, Top}});
    return;
  }
  if (FrameTyp & frftRight) line(RR, Top, RR, BB);
  if (FrameTyp & frftLeft) line(Left, Top, Left, BB);
  if (FrameTyp & frftBottom) line(Left, BB, RR, BB);
  if (FrameTyp & frftTop) line(Left, Top, RR, Top);
}

HRGN TfrView::GetHitRegion(bool Widened) {
  const double w = FrameWidth;
  int before = R(w / 2), after = R((w - 1) / 2);
  if (FrameStyle == frsDouble) {
    before = R(1.5 * w);
    after = R((w - 1) / 2 + w);
  }
  TRect r{Left - ((FrameTyp & frftLeft) ? before : 0), Top - ((FrameTyp & frftTop) ? before : 0),
          Left + Width + 1 + ((FrameTyp & frftRight) ? after : 0),
          Top + Height + 1 + ((FrameTyp & frftBottom) ? after : 0)};
  if (Widened) r = TRect{r.Left - 10, r.Top - 10, r.Right + 10, r.Bottom + 10};
  return CreateRectRgnIndirect(r);
}

void TfrView::AlignInBand(TCanvas* ACanvas) {
  Canvas = ACanvas;
  CurView = this;
  if (!CurPage || BandAlign == baNone) return;
  TfrPage* page = CurPage;
  const int lb = page->LeftEdge(), rb = page->RightEdge();
  // The other views of the row (bands aside): the same Top, counting the band offset of the views
  // of the band that is printing this one (only this view has been moved into place).
  const int bandTop = (!Designing() && ParentBand) ? ParentBand->Top : 0;
  auto rowTop = [&](TfrView* v) {
    return (ParentBand && v->ParentBand == ParentBand) ? v->Top + bandTop : v->Top;
  };
  TfrView* leftN = nullptr;
  TfrView* rightN = nullptr;
  for (int i = 0; i < page->ObjectCount(); ++i) {
    TfrView* v = page->Objects(i);
    if (v == this || v->IsBand() || rowTop(v) != Top) continue;
    if (v->BandAlign == baLeft && v->Left < Left && (!leftN || v->Left > leftN->Left)) leftN = v;
    if (v->BandAlign == baRight && v->Left > Left && (!rightN || v->Left < rightN->Left)) rightN = v;
  }
  // The band view under the view's top-left corner (design mode).
  auto designBand = [&]() -> TfrView* {
    TfrView* found = nullptr;
    for (int i = 0; i < page->ObjectCount(); ++i) {
      auto* b = dynamic_cast<TfrBandView*>(page->Objects(i));
      if (!b) continue;
      const bool inside = b->IsCrossBand() ? Left >= b->Left && Left <= b->Left + b->Width
                                           : Top >= b->Top && Top <= b->Top + b->Height;
      if (inside) found = b;
    }
    return found;
  };
  switch (BandAlign) {
    case baLeft:
      Left = leftN ? leftN->Left + leftN->Width : lb;
      break;
    case baRight:
      Left = rightN ? rightN->Left - Width - 1 : rb - Width;
      break;
    case baCenter:
      Left = lb + ((rb - lb) - Width) / 2;
      break;
    case baWidth:
      if (Designing()) {
        TfrView* b = designBand();
        if (b && static_cast<TfrBandView*>(b)->IsCrossBand()) {
          Left = b->Left;
          Width = b->Width;
        } else {
          Left = lb;
          Width = rb - lb;
        }
      } else if (!CurBand) {
        Left = lb;
        Width = rb - lb - 1;
      }
      break;
    case baBottom:
      if (Designing())
        if (TfrView* b = designBand()) Top = b->Top + b->Height - Height;
      break;
    case baTop:
      if (Designing())
        if (TfrView* b = designBand()) Top = b->Top;
      break;
    case baRest:
      Left = leftN ? leftN->Left + leftN->Width : lb;
      Width = rightN ? rightN->Left - Left - 1 : rb - Left;
      break;
    default:
      break;
  }
}
