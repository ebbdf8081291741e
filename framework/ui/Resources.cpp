// The drawings behind the named bitmaps and cursors (see Resources.h).
#include "framework/ui/Resources.h"

#include <map>
#include <vector>

#include "framework/base/Text.h"
#include "framework/ui/WinApi.h"

namespace {

constexpr TColor kTeal = 0x808000;
constexpr TColor kMagenta = 0xFF00FF;
// The cursors' transparent colour must appear in no drawing, or those pixels would vanish too.
constexpr TColor kCursorBack = 0x00FF00;  // transparent in the cursors; used by no drawing

// Sets the bitmap's size and covers all of it with back. This also leaves the brush solid, which
// later Dot calls rely on.
void Fill(TBitmap& b, int w, int h, TColor back) {
  b.SetSize(w, h);
  TCanvas* c = b.Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(back);
  c->FillRect(Rect(0, 0, w, h));
}

// Changes the canvas's pen and brush and does not restore them, so later drawing on the same
// canvas inherits edge, width 1 and fill.
void Shape(TCanvas* c, const std::vector<TPoint>& points, TColor fill, TColor edge) {
  c->Pen()->SetColor(edge);
  c->Pen()->SetWidth(1);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(fill);
  c->Polygon(points);
}

// A 5 x 5 disc with its top-left corner at (x, y). It sets the colours only, so it draws solid
// because Fill or Shape set the brush style before it.
void Dot(TCanvas* c, int x, int y, TColor color) {
  c->Pen()->SetColor(color);
  c->Brush()->SetColor(color);
  c->Ellipse(x, y, x + 5, y + 5);
}

// The record indicator's marks: 10 x 10, black on white.
void IndicatorArrow(TBitmap& b) {
  Fill(b, 10, 10, clWhite);
  Shape(b.Canvas(), {{3, 1}, {7, 5}, {3, 9}}, clBlack, clBlack);
}

void IndicatorArrowOnTeal(TBitmap& b) {
  Fill(b, 10, 10, kTeal);
  Shape(b.Canvas(), {{2, 0}, {7, 5}, {2, 10}}, clWhite, clBlack);
}

void IndicatorEdit(TBitmap& b) {
  // An I-beam: the text being typed.
  Fill(b, 10, 10, clWhite);
  TCanvas* c = b.Canvas();
  c->Pen()->SetColor(clBlack);
  c->MoveTo(3, 1);
  c->LineTo(8, 1);
  c->MoveTo(3, 8);
  c->LineTo(8, 8);
  c->MoveTo(5, 1);
  c->LineTo(5, 9);
}

void IndicatorInsert(TBitmap& b) {
  // An asterisk: a new record.
  Fill(b, 10, 10, clWhite);
  TCanvas* c = b.Canvas();
  c->Pen()->SetColor(clBlack);
  c->MoveTo(5, 1);
  c->LineTo(5, 10);
  c->MoveTo(1, 5);
  c->LineTo(10, 5);
  c->MoveTo(2, 2);
  c->LineTo(9, 9);
  c->MoveTo(8, 2);
  c->LineTo(1, 9);
}

void IndicatorMultiDot(TBitmap& b) {
  Fill(b, 10, 10, clWhite);
  Dot(b.Canvas(), 3, 3, clBlack);
}

void IndicatorMultiArrow(TBitmap& b) {
  Fill(b, 10, 10, clWhite);
  TCanvas* c = b.Canvas();
  Shape(c, {{5, 1}, {9, 5}, {5, 9}}, clBlack, clBlack);
  Dot(c, 0, 3, clBlack);
}

// Sort markers: 9 x 8, grey on magenta.
void SortDown(TBitmap& b) {
  Fill(b, 9, 8, kMagenta);
  Shape(b.Canvas(), {{0, 1}, {8, 1}, {4, 6}}, clGray, clGray);
}

void SortUp(TBitmap& b) {
  Fill(b, 9, 8, kMagenta);
  Shape(b.Canvas(), {{4, 1}, {8, 6}, {0, 6}}, clGray, clGray);
}

// Cursors: 32 x 32, black shapes with a white edge on the transparent colour.
void CursorBase(TBitmap& b) {
  Fill(b, 32, 32, kCursorBack);
  b.SetTransparent(true);
  b.SetTransparentColor(kCursorBack);
}

void DownCursor(TBitmap& b, TPoint& hot) {
  CursorBase(b);
  // The hot spot (15, 24) is the arrow's bottom tip.
  Shape(b.Canvas(), {{12, 0}, {19, 0}, {19, 12}, {26, 12}, {15, 24}, {4, 12}, {12, 12}}, clBlack, clWhite);
  hot = TPoint{15, 24};
}

void RightCursor(TBitmap& b, TPoint& hot) {
  CursorBase(b);
  // The hot spot (24, 15) is the arrow's rightmost point, its tip.
  Shape(b.Canvas(), {{0, 12}, {12, 12}, {12, 4}, {24, 15}, {12, 26}, {12, 19}, {0, 19}}, clBlack, clWhite);
  hot = TPoint{24, 15};
}

void LeftCursor(TBitmap& b, TPoint& hot) {
  CursorBase(b);
  // Mirrors RightCursor, with the hot spot (0, 15) at the leftmost tip.
  Shape(b.Canvas(), {{24, 12}, {12, 12}, {12, 4}, {0, 15}, {12, 26}, {12, 19}, {24, 19}}, clBlack, clWhite);
  hot = TPoint{0, 15};
}

void MagnifierCursor(TBitmap& b, TPoint& hot) {
  CursorBase(b);
  TCanvas* c = b.Canvas();
  // The handle first, then the lens over its end.
  Shape(c, {{14, 16}, {17, 13}, {27, 23}, {24, 26}}, clBlack, clWhite);
  c->Pen()->SetColor(clBlack);
  c->Pen()->SetWidth(2);
  c->Brush()->SetColor(clWhite);
  // The lens is drawn after the handle, so it covers the handle's end. Its box from 1 to 19 places
  // the centre near (9, 9), which is the hot spot.
  c->Ellipse(1, 1, 19, 19);
  // Puts the width back to 1 so that later drawing on this canvas is not drawn with the wider pen.
  c->Pen()->SetWidth(1);
  hot = TPoint{9, 9};
}

void HandCursor(TBitmap& b, TPoint& hot) {
  CursorBase(b);
  TCanvas* c = b.Canvas();
  // Four fingers and a thumb over a palm.
  for (int i = 0; i < 4; ++i)
    Shape(c, {{8 + 4 * i, 4}, {11 + 4 * i, 4}, {11 + 4 * i, 16}, {8 + 4 * i, 16}}, clWhite, clBlack);
  Shape(c, {{2, 13}, {5, 11}, {9, 16}, {8, 18}}, clWhite, clBlack);
  // The palm starts at y 14, over the bottoms of the fingers (y 4 to 16), so each finger shows
  // only above it.
  Shape(c, {{7, 14}, {24, 14}, {24, 22}, {20, 28}, {11, 28}, {7, 21}}, clWhite, clBlack);
  hot = TPoint{15, 15};
}

struct TRegistry {
  std::map<AnsiString, TResourceBitmapPainter> Bitmaps;
  std::map<AnsiString, TResourceCursorPainter> Cursors;
  // The built-in names are written in uppercase, which matches the AnsiUpperCase keys that
  // registration and lookup use.
  TRegistry() {
    Bitmaps["DBGARROWEH"] = IndicatorArrow;
    Bitmaps["DBGARROWEHW"] = IndicatorArrowOnTeal;
    Bitmaps["DBEDITEH"] = IndicatorEdit;
    Bitmaps["DBINSERTEH"] = IndicatorInsert;
    Bitmaps["DBMULTIDOTEH"] = IndicatorMultiDot;
    Bitmaps["DBMULTIARROWEH"] = IndicatorMultiArrow;
    Bitmaps["DBSMDOWNEH"] = SortDown;
    Bitmaps["DBSMUPEH"] = SortUp;
    Cursors["DOWNCUREH"] = DownCursor;
    Cursors["RIGHTCUREH"] = RightCursor;
    Cursors["LEFTCUREH"] = LeftCursor;
    Cursors["MAGNIFIEREH"] = MagnifierCursor;
    Cursors["HANDEH"] = HandCursor;
  }
};

TRegistry& Registry() {
  // Kept for the whole run, like the other process-wide tables of the window layer.
  static auto& registry = *new TRegistry;
  return registry;
}

}  // namespace

void RegisterResourceBitmap(const AnsiString& name, TResourceBitmapPainter painter) {
  // Names are uppercased, so lookups ignore case. Registering a name that already exists replaces
  // its painter, including a built-in one.
  Registry().Bitmaps[AnsiUpperCase(name)] = std::move(painter);
}

void RegisterResourceCursor(const AnsiString& name, TResourceCursorPainter painter) {
  Registry().Cursors[AnsiUpperCase(name)] = std::move(painter);
}

// The painter runs afresh on each call and draws into a new bitmap, which is then assigned to the
// caller's bitmap. On false, the caller's bitmap is left untouched.
bool LoadResourceBitmap(const AnsiString& name, TBitmap& bitmap) {
  auto& bitmaps = Registry().Bitmaps;
  auto it = bitmaps.find(AnsiUpperCase(name));
  // An unknown name and a registered but empty painter both give false.
  if (it == bitmaps.end() || !it->second) return false;
  TBitmap drawn;
  it->second(drawn);
  bitmap.Assign(&drawn);
  return true;
}

HCURSOR LoadResourceCursor(const AnsiString& name) {
  auto& cursors = Registry().Cursors;
  auto it = cursors.find(AnsiUpperCase(name));
  if (it == cursors.end() || !it->second) return nullptr;
  TBitmap drawn;
  // A painter that leaves hot unset gives a hot spot at the top-left corner.
  TPoint hot{0, 0};
  it->second(drawn, hot);
  // The drawn bitmap and its hot spot go to CreateBitmapCursor, and its result is returned.
  return CreateBitmapCursor(&drawn, hot.X, hot.Y);
}
