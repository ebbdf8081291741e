// The small routines of ToolCtrlsEh: sizes, images, dotted and tree lines, value comparison and
// double clicks. The button painter is in ButtonPainterEh.cpp.
#include "controls/ToolCtrlsEh.h"

#include <cstdlib>
#include <optional>

#include "framework/base/Format.h"
#include "framework/ui/WinApi.h"

// ---- Sizes -------------------------------------------------------------------------------------------

namespace {
// Lazy values: the optional tells an unset width from any set one, and gCheckBoxSizeRead stops a
// second read of the system bitmap.
std::optional<int> gFlatButtonWidth;
int gCheckBoxWidth = 0, gCheckBoxHeight = 0;
bool gCheckBoxSizeRead = false;
}  // namespace

int FlatButtonWidth() {
  // The first call measures the screen font; SetFlatButtonWidth replaces the value for good.
  if (!gFlatButtonWidth) gFlatButtonWidth = DefaultFlatButtonWidthEh();
  return *gFlatButtonWidth;
}

void SetFlatButtonWidth(int Value) { gFlatButtonWidth = Value; }

void InitCheckBoxSizeEh() {
  TBitmap bitmap;
  if (LoadSystemBitmap(OBM_CHECKBOXES, bitmap)) {
    // The system check box bitmap holds 4 columns by 3 rows of boxes, so one box is a quarter of
    // its width and a third of its height.
    gCheckBoxWidth = bitmap.Width() / 4;
    gCheckBoxHeight = bitmap.Height() / 3;
  }
  // The sizes are marked read even when loading fails, which leaves both at 0 with no further
  // attempt.
  gCheckBoxSizeRead = true;
}

int DefaultCheckBoxWidth() {
  if (!gCheckBoxSizeRead) InitCheckBoxSizeEh();
  return gCheckBoxWidth;
}

int DefaultCheckBoxHeight() {
  if (!gCheckBoxSizeRead) InitCheckBoxSizeEh();
  return gCheckBoxHeight;
}

int DefaultFlatButtonWidthEh(int TextHeight, int ScrollBarWidth) {
  // Two thirds of the text height, made odd and capped by the scroll bar width: a height of 16
  // gives 10.67, rounded to 11, and 15 gives 10, raised to 11; with a 9-pixel scroll bar the
  // result is 9.
  int t = static_cast<int>(Round(TextHeight / 3.0 * 2));
  if (t % 2 == 0) ++t;
  return std::min(t, ScrollBarWidth);
}

int DefaultFlatButtonWidthEh() {
  // The screen DC has no font selected, so this measures the DC's default font.
  HDC dc = GetDC(nullptr);
  TTextMetric tm;
  GetTextMetrics(dc, tm);
  ReleaseDC(nullptr, dc);
  return DefaultFlatButtonWidthEh(tm.tmHeight, GetSystemMetrics(SM_CXVSCROLL));
}

int WidenButtonWidthEh(int Width, bool Wide) {
  // Half again as wide: 12 becomes 18.
  return Wide ? static_cast<int>(Round(Width * 3.0 / 2)) : Width;
}

// ---- Images and lines --------------------------------------------------------------------------------

TColor ImageListColorEh(TColor Color) {
  // clNone and clDefault map to the image list's own markers; all other colours, system ones
  // included, become RGB.
  if (Color == clNone) return CLR_NONE;
  if (Color == clDefault) return CLR_DEFAULT;
  return ColorToRGB(Color);
}

void DrawImageClippedEh(HDC DC, const TRect& Rect, TCustomImageList* Images, int ImageIndex, bool Selected) {
  if (!Images) return;
  // The image is centred in Rect, so a 16-pixel image in a rectangle 10 pixels wide starting at 0
  // starts at -3.
  const int x = (Rect.Left + Rect.Right - Images->Width()) / 2;
  const int y = (Rect.Top + Rect.Bottom - Images->Height()) / 2;
  const TRect image = Bounds(x, y, Images->Width(), Images->Height());
  TRect inside;
  IntersectRect(inside, image, Rect);
  // The clip region is changed only when the image sticks out of Rect, and SaveDC and RestoreDC
  // give the caller back its own region.
  const bool clip = !(inside == image);
  int saved = 0;
  if (clip) {
    saved = SaveDC(DC);
    IntersectClipRect(DC, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
  }
  unsigned style = Images->ImageType() == itMask ? ILD_MASK : ILD_NORMAL;
  // A selected image is blended with the highlight colour.
  if (Selected) style |= ILD_SELECTED;
  Images->DrawEx(DC, x, y, ImageIndex, ImageListColorEh(Images->BkColor()),
                 Selected ? ColorToRGB(clHighlight) : ImageListColorEh(Images->BlendColor()), style);
  if (clip) RestoreDC(DC, saved);
}

void DrawDottedLineEh(TCanvas* Canvas, TPoint Start, int Length, bool Shift, bool Horizontal) {
  // Moving Start by one where needed leaves X + Y odd exactly when Shift is true, so the dots of
  // separate lines fall on the same checkerboard.
  const bool parityDiffers = ((Start.X ^ Start.Y) & 1) != 0;
  if (Shift != parityDiffers) {
    if (Horizontal)
      ++Start.X;
    else
      ++Start.Y;
    --Length;
  }
  if (Length <= 0) return;
  const int step = 2 * std::max(1, Canvas->Pen()->Width());
  // With a 1-pixel pen (step 2), a length of 7 or of 8 gives 4 dots, at offsets 0, 2, 4 and 6.
  const int count = Length / step + (Length % 2 != 0 ? 1 : 0);
  std::vector<TPoint> points;
  std::vector<DWORD> counts;
  for (int i = 0; i < count; ++i) {
    const TPoint p = Horizontal ? Point(Start.X + i * step, Start.Y) : Point(Start.X, Start.Y + i * step);
    points.push_back(p);
    // Each dot is a two-point segment, which draws only its first pixel.
    points.push_back(Horizontal ? Point(p.X + 1, p.Y) : Point(p.X, p.Y + 1));
    counts.push_back(2);
  }
  if (!counts.empty())
    PolyPolyline(Canvas->Handle(), points.data(), counts.data(), static_cast<int>(counts.size()));
}

void DrawFrameLinesEh(TCanvas* Canvas, const TRect& Rect, int Kind, double A, double B, bool Shift) {
  const int cx = (Rect.Left + Rect.Right) / 2, cy = (Rect.Top + Rect.Bottom) / 2;
  TPen* pen = Canvas->Pen();
  pen->SetStyle(psSolid);
  auto dottedV = [&](int x, int y1, int y2) {
    if (y2 > y1) DrawDottedLineEh(Canvas, Point(x, y1), y2 - y1, Shift, false);
  };
  auto dottedH = [&](int x1, int x2, int y) {
    if (x2 > x1) DrawDottedLineEh(Canvas, Point(x1, y), x2 - x1, false, true);
  };
  // Kinds 6 to 9 draw lines without a box: 6 a full vertical with a branch to the right, 7 the top
  // half with the branch, 8 the bottom half with the branch, and 9 a full vertical only.
  if (Kind >= 6) {
    pen->SetColor(clBtnShadow);
    if (Kind == 6 || Kind == 9) dottedV(cx, Rect.Top, Rect.Bottom);
    if (Kind >= 6 && Kind <= 8) dottedH(cx, Rect.Right, cy);
    if (Kind == 8) dottedV(cx, cy, Rect.Bottom);
    if (Kind == 7) dottedV(cx, Rect.Top, cy);
    return;
  }
  const int ax = static_cast<int>(Round(4 * A)), by = static_cast<int>(Round(4 * B));
  // Kinds 0 to 5 draw a box 8A+1 by 8B+1 around the centre (9 by 9 when A and B are 1) holding a
  // minus sign, which becomes a plus from Kind 3 on.
  const TRect box = ::Rect(cx - ax, cy - by, cx + ax + 1, cy + by + 1);
  Canvas->Brush()->SetColor(clWindow);
  Canvas->Brush()->SetStyle(bsSolid);
  pen->SetColor(clBtnShadow);
  Canvas->Rectangle(box);
  pen->SetColor(clWindowText);
  const int insetX = static_cast<int>(Round(2 * A)), insetY = static_cast<int>(Round(2 * B));
  Canvas->MoveTo(box.Left + insetX, cy);
  Canvas->LineTo(box.Right - insetX, cy);
  if (Kind >= 3) {
    Canvas->MoveTo(cx, box.Top + insetY);
    Canvas->LineTo(cx, box.Bottom - insetY);
  }
  pen->SetColor(clBtnShadow);
  // The right-hand dots start just past the box; horizontal dots never take Shift, while vertical
  // ones do.
  dottedH(box.Right - 1 + static_cast<int>(Round(A)), Rect.Right, cy);
  const int k = Kind % 3;  // 0: both ways, 1: up only, 2: down only
  if (k != 2) dottedV(cx, Rect.Top, box.Top);
  if (k != 1) dottedV(cx, box.Bottom - 1 + static_cast<int>(Round(B)), Rect.Bottom);
}

// ---- Values and clicks -------------------------------------------------------------------------------

bool VarEqualsEh(const Variant& V1, const Variant& V2) {
  const bool a1 = VarIsArray(V1), a2 = VarIsArray(V2);
  // Arrays with the same bounds are compared element by element.
  if (a1 && a2 && VarArrayDimCount(V1) == VarArrayDimCount(V2) &&
      VarArrayLowBound(V1) == VarArrayLowBound(V2) && VarArrayHighBound(V1) == VarArrayHighBound(V2)) {
    for (int i = VarArrayLowBound(V1); i <= VarArrayHighBound(V1); ++i)
      if (!(V1[i] == V2[i])) return false;
    return true;
  }
  if (a1 != a2) return false;
  // Unassigned equals only Unassigned.
  if (VarIsEmpty(V1) != VarIsEmpty(V2)) return false;
  // Arrays of different shapes end here too: the variant equality tells them unequal.
  return V1 == V2;
}

bool IsDoubleClickEh(TPoint P1, TPoint P2, long ElapsedMs) {
  // True within the system's double-click time and rectangle, bounds included; a negative interval
  // never counts.
  return ElapsedMs >= 0 && ElapsedMs <= static_cast<long>(GetDoubleClickTime()) &&
         std::abs(P2.X - P1.X) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
         std::abs(P2.Y - P1.Y) <= GetSystemMetrics(SM_CYDOUBLECLK);
}
