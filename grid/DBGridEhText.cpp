#include "grid/DBGridEhText.h"

#include <algorithm>

#include "framework/ui/Gdi.h"

namespace {

TBitmap* gDrawBitmap = nullptr;
int gDrawBitmapUsers = 0;

// DrawText flags by alignment: tabs expanded, '&' shown as it is.
unsigned AlignFlags(TAlignment a) {
  switch (a) {
    case taRightJustify:
      return DT_EXPANDTABS | DT_NOPREFIX | DT_RIGHT;
    case taCenter:
      return DT_EXPANDTABS | DT_NOPREFIX | DT_CENTER;
    default:
      return DT_EXPANDTABS | DT_NOPREFIX;
  }
}

// Selects the canvas's font and brush into its context before the context is used directly.
void Realize(TCanvas* c) { c->TextRect(Rect(0, 0, 0, 0), 0, 0, ""); }

unsigned RTLFlags(bool rightToLeft) { return rightToLeft ? DT_RTLREADING : 0u; }

// Whether the device shows the canvas's brush colour exactly: a device of few colours gets the
// text through the shared bitmap so that the text's background matches the cell's.
bool ExactBrushColor(TCanvas* c) {
  const TColor rgb = ColorToRGB(c->Brush()->Color());
  const TColor nearest = GetNearestColor(c->Handle(), rgb);
  return nearest == CLR_INVALID || nearest == rgb;
}

// Grows the shared bitmap to hold a cell and gives it the canvas's font and brush.
TCanvas* PrepareSharedBitmap(TCanvas* from, int width, int height) {
  if (!gDrawBitmap) return nullptr;
  if (gDrawBitmap->Width() < width || gDrawBitmap->Height() < height)
    gDrawBitmap->SetSize(std::max(width, gDrawBitmap->Width()), std::max(height, gDrawBitmap->Height()));
  TCanvas* b = gDrawBitmap->Canvas();
  b->Font()->Assign(from->Font());
  b->Brush()->Assign(from->Brush());
  return b;
}

}  // namespace

void AcquireDrawBitmap() {
  if (gDrawBitmapUsers++ == 0) gDrawBitmap = new TBitmap();
}

void ReleaseDrawBitmap() {
  if (gDrawBitmapUsers == 0) return;
  if (--gDrawBitmapUsers == 0) {
    delete gDrawBitmap;
    gDrawBitmap = nullptr;
  }
}

TBitmap* SharedDrawBitmap() { return gDrawBitmap; }
int SharedDrawBitmapUsers() { return gDrawBitmapUsers; }

void EllipsisText(const AnsiString& S, TCanvas* Canvas, int MaxWidth, AnsiString& Result) {
  Result = S;
  const int length = static_cast<int>(S.size());
  int cut = 1;
  while (Canvas->TextWidth(Result) > MaxWidth && cut < length) {
    ++cut;
    const int keep = length - cut > 0 ? length - cut : 0;
    Result = S.substr(0, keep) + "...";
  }
}

int DrawTextEhEx(TCanvas* Canvas, const TDrawTextEhParams& P) {
  unsigned flags = AlignFlags(P.Alignment) | RTLFlags(P.RightToLeft);
  if (P.WordWrap) flags |= DT_WORDBREAK;
  if (P.EndEllipsis) flags |= DT_END_ELLIPSIS;
  TDrawTextParams params;
  params.iLeftMargin = P.LeftMargin;
  params.iRightMargin = P.RightMargin;
  TRect r = P.Rect;
  InflateRect(r, -P.DX, -P.DY);
  Realize(Canvas);
  HDC dc = Canvas->Handle();
  if (P.Layout == tlCenter || P.Layout == tlBottom) {
    TRect measure = r;
    TDrawTextParams mp = params;
    const int h = DrawTextEx(dc, P.Text, measure, flags | DT_CALCRECT, &mp);
    if (P.Layout == tlCenter)
      r.Top = r.Top + r.Height() / 2 - h / 2;
    else
      r.Top = r.Bottom - h;
  }
  if (P.DX > 0) ++r.Bottom;
  return DrawTextEx(dc, P.Text, r, flags, &params);
}

void WriteCellTextEh(TCanvas* ACanvas, TRect ARect, bool FillRect, int DX, int DY, const AnsiString& Text,
                     TAlignment Alignment, TTextLayout Layout, bool MultyL, bool EndEllipsis, int LeftMarg,
                     int RightMarg, bool RightToLeft) {
  TDrawTextEhParams p;
  p.Alignment = Alignment;
  p.Layout = Layout;
  p.WordWrap = MultyL;
  p.EndEllipsis = EndEllipsis;
  p.LeftMargin = LeftMarg;
  p.RightMargin = RightMarg;
  p.RightToLeft = RightToLeft;
  p.Text = Text;
  p.DX = DX;
  p.DY = DY;

  if (!ExactBrushColor(ACanvas) && gDrawBitmap) {
    // Through the shared bitmap: the cell is filled there, the text drawn and the whole copied.
    const int w = ARect.Width(), h = ARect.Height();
    if (w <= 0 || h <= 0) return;
    TCanvas* b = PrepareSharedBitmap(ACanvas, w, h);
    const TRect local = Rect(0, 0, w, h);
    b->FillRect(local);
    p.Rect = local;
    DrawTextEhEx(b, p);
    ACanvas->CopyRect(ARect, b, local);
    return;
  }

  TBrush* brush = ACanvas->Brush();
  const TBrushStyle savedStyle = brush->Style();
  if (MultyL) {
    if (FillRect)
      ACanvas->FillRect(ARect);
    else
      brush->SetStyle(bsClear);
    p.Rect = ARect;
    DrawTextEhEx(ACanvas, p);
    if (!FillRect) brush->SetStyle(savedStyle);
    return;
  }

  AnsiString text = Text;
  if (EndEllipsis) EllipsisText(Text, ACanvas, ARect.Width() - DX - 2, text);
  const TSize extent = ACanvas->TextExtent(text);
  int x = ARect.Left + DX;
  if (Alignment == taRightJustify)
    x = ARect.Right - extent.cx - 3;
  else if (Alignment == taCenter)
    x = ARect.Width() > 0 ? ARect.Left + ARect.Width() / 2 - extent.cx / 2 : 0;
  // Decision: top-aligned text (and text too high to be placed) starts DY below the cell's top,
  // the same inset as from its left edge, rather than on the top edge itself, where the titles'
  // single-line captions would touch the cell's upper line.
  int y = ARect.Top + DY;
  if (extent.cy < ARect.Height() - DY) {
    if (Layout == tlCenter)
      y = (ARect.Top + ARect.Bottom - extent.cy) / 2 - DY;
    else if (Layout == tlBottom)
      y = ARect.Bottom - extent.cy - DY;
  }
  if (!FillRect) brush->SetStyle(bsClear);
  ACanvas->TextRect(ARect, x, y, text);
  if (!FillRect) brush->SetStyle(savedStyle);
}

std::unique_ptr<TFont> CreateVerticalFont(TFont* Font) {
  auto f = std::make_unique<TFont>();
  f->Assign(Font);
  if (f->Name() == "Default") f->SetName(FontFaceName("MS Sans Serif"));
  f->SetOrientation(900);
  return f;
}

int WriteCellTextVertEh(TCanvas* ACanvas, TRect ARect, bool FillRect, int DX, int DY, const AnsiString& Text,
                        TAlignment Alignment, TTextLayout Layout, bool CalcTextExtent) {
  // The run's length along the turned axis is the text's width; its thickness the text's height.
  const TSize extent = ACanvas->TextExtent(Text);
  if (CalcTextExtent) return extent.cx;
  std::unique_ptr<TFont> vertical = CreateVerticalFont(ACanvas->Font());
  TFont saved;
  saved.Assign(ACanvas->Font());
  TCanvas* target = ACanvas;
  TRect cell = ARect;
  const bool viaBitmap = !ExactBrushColor(ACanvas) && gDrawBitmap;
  if (viaBitmap) {
    target = PrepareSharedBitmap(ACanvas, ARect.Width(), ARect.Height());
    cell = Rect(0, 0, ARect.Width(), ARect.Height());
  }
  if (FillRect || viaBitmap) target->FillRect(cell);
  target->Font()->Assign(vertical.get());
  // Along the turned axis the alignment runs from the bottom (left) to the top (right); across
  // it the layout runs from the left (top) to the right (bottom).
  int y = cell.Bottom - DY;
  if (Alignment == taRightJustify)
    y = cell.Top + DY + extent.cx;
  else if (Alignment == taCenter)
    y = (cell.Top + cell.Bottom + extent.cx) / 2;
  if (y > cell.Bottom - DY) y = cell.Bottom - DY;
  int x = cell.Left + DX;
  if (Layout == tlCenter)
    x = (cell.Left + cell.Right - extent.cy) / 2;
  else if (Layout == tlBottom)
    x = cell.Right - extent.cy - DX;
  TBrush* brush = target->Brush();
  const TBrushStyle savedStyle = brush->Style();
  brush->SetStyle(bsClear);
  HDC dc = target->Handle();
  const int state = SaveDC(dc);
  IntersectClipRect(dc, cell.Left, cell.Top, cell.Right, cell.Bottom);
  target->TextOut(x, y, Text);
  RestoreDC(dc, state);
  brush->SetStyle(savedStyle);
  target->Font()->Assign(&saved);
  if (viaBitmap) ACanvas->CopyRect(ARect, target, cell);
  return extent.cx;
}

void DrawImageEh(TCustomImageList* Images, TGraphic* Graphic, TCanvas* Canvas, TRect Rect, TAlignment Alignment,
                 int DX, int Index) {
  int w = 0, h = 0;
  if (Images) {
    w = Images->Width();
    h = Images->Height();
  } else if (Graphic) {
    w = Graphic->Width();
    h = Graphic->Height();
  } else {
    return;
  }
  int x = Rect.Left + DX;
  if (Alignment == taRightJustify)
    x = Rect.Right - w + DX;
  else if (Alignment == taCenter)
    x = (Rect.Left + Rect.Right - w) / 2 + DX;
  const int y = (Rect.Top + Rect.Bottom - h) / 2;
  auto draw = [&] {
    if (Images)
      Images->Draw(Canvas, x, y, Index, true);
    else
      Canvas->Draw(x, y, Graphic);
  };
  const bool inside = x >= Rect.Left && y >= Rect.Top && x + w <= Rect.Right && y + h <= Rect.Bottom;
  if (inside) {
    draw();
    return;
  }
  HDC dc = Canvas->Handle();
  HRGN old = CreateRectRgn(0, 0, 0, 0);
  const bool hadClip = GetClipRgn(dc, old) == 1;
  HRGN cell = CreateRectRgnIndirect(Rect);
  ExtSelectClipRgn(dc, cell, RGN_AND);
  DeleteObject(cell);
  draw();
  SelectClipRgn(dc, hadClip ? old : nullptr);
  DeleteObject(old);
}
