/*
 * Draws every tool glyph into one strip bitmap, with one 16-pixel-wide cell per image index, and
 * hands the strip to the image list with kClear as the mask colour. The strip is first filled with
 * kClear, so indexes with no case in DrawGlyph stay wholly transparent. TCell adds its cell's
 * offset to every x coordinate, so each glyph is drawn in its own 0..16 coordinates. Pen and brush
 * settings live on the one shared canvas between calls, so each glyph sets what it needs before it
 * draws.
 */
#include "registers/ToolGlyphs.h"

#include <vector>

#include "framework/ui/Graphics.h"
#include "framework/ui/ImgList.h"

namespace {

constexpr int kSize = 16;
// The colour of the transparent parts while drawing.
constexpr TColor kClear = clFuchsia;

// Draws in one 16 x 16 cell of the strip: coordinates are the cell's own.
class TCell {
 public:
  // X is the cell's left edge in the strip: index 3 gives 48.
  TCell(TCanvas* canvas, int index) : C(canvas), X(index * kSize) {}

  void Pen(TColor color, int width = 1) {
    C->Pen()->SetColor(color);
    C->Pen()->SetWidth(width);
    C->Pen()->SetStyle(psSolid);
  }
  void Fill(TColor color) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(color);
  }
  void NoFill() { C->Brush()->SetStyle(bsClear); }
  void Rect(int l, int t, int r, int b) { C->Rectangle(X + l, t, X + r, b); }
  void Solid(int l, int t, int r, int b, TColor color) {
    Fill(color);
    // FillRect uses only the brush, with no pen outline. It leaves the brush set to `color`, which
    // later shapes will then fill with.
    C->FillRect(::Rect(X + l, t, X + r, b));
  }
  void Ellipse(int l, int t, int r, int b) { C->Ellipse(X + l, t, X + r, b); }
  void Line(int x1, int y1, int x2, int y2) {
    C->MoveTo(X + x1, y1);
    C->LineTo(X + x2, y2);
  }
  // The points are taken by value, so shifting them leaves the caller's list untouched.
  void Poly(std::vector<TPoint> points) {
    for (TPoint& p : points) p.X += X;
    C->Polygon(points);
  }
  void Lines(std::vector<TPoint> points) {
    for (TPoint& p : points) p.X += X;
    C->Polyline(points);
  }

  // A sheet of paper with a folded corner, from (l, t) to (r, b).
  void Sheet(int l, int t, int r, int b) {
    Pen(clGray);
    Fill(clWhite);
    // The outline cuts the top-right corner: Sheet(2, 1, 14, 15) runs its diagonal from (10, 1) to
    // (13, 4).
    Poly({{l, t}, {r - 4, t}, {r - 1, t + 3}, {r - 1, b - 1}, {l, b - 1}});
    // These lines draw the fold's inner edges, meeting at the corner of the cut.
    Lines({{r - 4, t}, {r - 4, t + 3}, {r - 1, t + 3}});
  }
  // A plus sign centred at (x, y), arms `arm` pixels long.
  void Plus(int x, int y, int arm, TColor color) {
    // The bar is 2 pixels thick: Plus(8, 8, 6, ...) covers x 7..9 and y 2..14, and the second bar
    // covers x 2..14 and y 7..9.
    Solid(x - 1, y - arm, x + 1, y + arm, color);
    Solid(x - arm, y - 1, x + arm, y + 1, color);
  }
  void Cross(int l, int t, int r, int b, TColor color) {
    Pen(color, 2);
    Line(l, t, r, b);
    Line(r, t, l, b);
  }

 private:
  TCanvas* C;
  int X;
};

void DrawGlyph(TCell& g, int index) {
  switch (index) {
    case tiPrint:
      g.Pen(clBlack);
      g.Fill(clWhite);
      g.Rect(4, 1, 12, 7);  // paper waiting
      g.Fill(clSilver);
      g.Rect(1, 6, 15, 12);  // body
      g.Fill(clWhite);
      g.Rect(4, 10, 12, 15);  // paper printed
      g.Pen(clGray);
      g.Line(5, 12, 11, 12);
      g.Solid(12, 7, 14, 9, clLime);
      break;
    case tiInsert:
      g.Plus(8, 8, 6, clGreen);
      break;
    case tiDelete:
      g.Solid(2, 7, 14, 9, clRed);
      break;
    case tiPost:
      g.Pen(clGreen, 2);
      g.Lines({{2, 8}, {6, 12}, {13, 3}});
      break;
    case tiCancel:
      g.Cross(3, 3, 12, 12, clRed);
      break;
    case tiCard:
      g.Pen(clNavy);
      g.Fill(clWhite);
      g.Rect(1, 2, 15, 14);
      g.Solid(3, 4, 7, 9, clSilver);  // the photograph
      g.Pen(clGray);
      g.Line(8, 5, 13, 5);
      g.Line(8, 7, 13, 7);
      g.Line(8, 9, 13, 9);
      g.Line(3, 11, 13, 11);
      break;
    case tiInsertCopy:
      g.Sheet(5, 0, 15, 11);
      g.Sheet(1, 4, 11, 15);
      g.Plus(11, 11, 4, clGreen);
      break;
    case tiRefresh:
      g.Pen(clGreen, 2);
      g.NoFill();
      g.Ellipse(2, 2, 14, 14);
      // Because the area is painted in the mask colour, this part of the ring becomes see-through
      // in the list.
      g.Solid(9, 1, 15, 8, kClear);  // the gap the arrow points into
      g.Pen(clGreen);
      g.Fill(clGreen);
      g.Poly({{9, 2}, {14, 2}, {14, 7}});
      break;
    case tiOpen:
      g.Pen(clOlive);
      g.Fill(clOlive);
      g.Poly({{1, 3}, {6, 3}, {7, 4}, {13, 4}, {13, 13}, {1, 13}});
      g.Pen(clBlack);
      g.Fill(clYellow);
      g.Poly({{4, 7}, {15, 7}, {12, 13}, {1, 13}});
      break;
    case tiAddFromFile:
      g.Sheet(5, 1, 15, 15);
      g.Pen(clGreen);
      g.Fill(clGreen);
      g.Solid(1, 7, 7, 9, clGreen);
      g.Poly({{6, 4}, {10, 8}, {6, 12}});
      break;
    case tiConfig: {
      g.Pen(clGray);
      g.Fill(clSilver);
      g.Solid(7, 1, 9, 15, clGray);  // teeth
      g.Solid(1, 7, 15, 9, clGray);
      // A 2-pixel pen draws the diagonal teeth, which the silver ellipse then covers except at
      // their ends.
      g.Pen(clGray, 2);
      g.Line(3, 3, 12, 12);
      g.Line(12, 3, 3, 12);
      g.Pen(clGray);
      // The Solid calls above left the brush gray, so silver is set again before the ellipse.
      g.Fill(clSilver);
      g.Ellipse(3, 3, 13, 13);
      // The hole is filled with the mask colour, so the gear's centre shows through.
      g.Fill(kClear);
      g.Ellipse(6, 6, 10, 10);
      break;
    }
    case tiExport:
      g.Pen(clBlack);
      g.Fill(clNavy);
      g.Rect(1, 1, 15, 15);
      g.Fill(clWhite);
      g.Rect(4, 1, 12, 7);  // label
      g.Fill(clSilver);
      g.Rect(5, 10, 11, 15);  // shutter
      g.Solid(6, 11, 8, 14, clNavy);
      break;
    case tiLogCtrl:
      g.Pen(clBlack, 2);
      g.Line(9, 9, 14, 14);  // handle
      g.Pen(clBlack);
      g.Fill(clAqua);
      g.Ellipse(1, 1, 11, 11);
      g.Pen(clWhite);
      g.Line(4, 4, 6, 3);
      break;
    case tiNewRegister:
      g.Sheet(2, 1, 14, 15);
      break;
    case tiClose:
      g.Sheet(1, 1, 13, 15);
      g.Cross(8, 8, 14, 14, clRed);
      break;
    default:
      break;  // no action shows it: left transparent
  }
}

}  // namespace

void FillToolImages(TCustomImageList* list) {
  list->Clear();
  list->SetSize(kSize, kSize);
  // The strip is 16 × 86 = 1376 pixels wide, with one cell for every image number.
  TBitmap strip(kSize * kToolImageCount, kSize);
  TCanvas* canvas = strip.Canvas();
  canvas->Brush()->SetColor(kClear);
  // The fill must come before any drawing: every pixel no glyph touches keeps kClear and is masked
  // out.
  canvas->FillRect(Rect(0, 0, strip.Width(), strip.Height()));
  for (int i = 0; i < kToolImageCount; ++i) {
    TCell cell(canvas, i);
    DrawGlyph(cell, i);
  }
  // The strip is added after SetSize, so the list cuts it into 16 × 16 images in cell order, and
  // each image number matches its index.
  list->AddMasked(&strip, kClear);
}
