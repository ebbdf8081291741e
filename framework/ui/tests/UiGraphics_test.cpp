// Graphics objects: fonts (size and height by density, interned handles), fills (hatches,
// pattern bitmaps), regions, filled shapes, more DrawText cases, bitmap copies and image-list
// editing.
#include <string>

#include "framework/ui/Gdi.h"
#include "framework/ui/ImgList.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

class Graphics : public ::testing::Test {
 protected:
  void SetUp() override { uitest::EnsureUi(); }
  static int Count(TCanvas* c, int w, int h, TColor color) {
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) n += c->Pixels(x, y) == color;
    return n;
  }
};

TEST_F(Graphics, FontSizeAndHeightFollowTheDensity) {
  TFont f;
  EXPECT_EQ(f.Name(), "MS Sans Serif");
  EXPECT_EQ(f.Height(), -11);
  EXPECT_EQ(f.Size(), 8);
  f.SetSize(10);
  EXPECT_EQ(f.Height(), -13);  // 10 pt at 96 dpi, rounded
  int changes = 0;
  f.OnChange = [&](TObject*) { ++changes; };
  f.SetSize(10);
  EXPECT_EQ(changes, 0);
  f.SetStyle({fsBold, fsItalic});
  EXPECT_EQ(changes, 1);
  // A printer's font of the same size in points has more pixels.
  TFont printer;
  printer.SetPixelsPerInch(600);
  printer.Assign(&f);
  EXPECT_EQ(printer.Size(), 10);
  EXPECT_EQ(printer.Height(), -83);
  EXPECT_TRUE(printer.Style().Contains(fsItalic));
  // Equal descriptions share one font object, so contexts never hold a freed one.
  TFont g;
  g.Assign(&f);
  EXPECT_TRUE(g.SameAs(f));
  EXPECT_EQ(g.Handle(), f.Handle());
  g.SetColor(clRed);
  EXPECT_FALSE(g.SameAs(f));
  EXPECT_EQ(g.Handle(), f.Handle());  // colour is not part of the font object
  g.SetHeight(-20);
  EXPECT_NE(g.Handle(), f.Handle());
}

TEST_F(Graphics, TextMetricsDescribeTheSelectedFont) {
  TBitmap b(10, 10);
  TCanvas* c = b.Canvas();
  c->Font()->SetName("DejaVu Sans");
  c->Font()->SetHeight(-20);
  c->Font()->SetStyle({fsBold});
  c->TextExtent("");
  TTextMetric tm;
  ASSERT_TRUE(GetTextMetrics(c->Handle(), tm));
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_GE(tm.tmHeight, 20);
  EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 20);
  EXPECT_EQ(tm.tmWeight, 700);
  EXPECT_GT(tm.tmAveCharWidth, 0);
  EXPECT_EQ(c->TextHeight("Ж"_a), tm.tmHeight);
}

TEST_F(Graphics, HatchAndPatternBrushesFillWithTheirPattern) {
  TBitmap b(16, 16);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 16, 16));
  c->Brush()->SetColor(clBlack);
  c->Brush()->SetStyle(bsHorizontal);
  c->FillRect(Rect(0, 0, 16, 16));
  int black = Count(c, 16, 16, clBlack);
  EXPECT_EQ(black % 16, 0);  // whole rows
  EXPECT_GT(black, 0);
  EXPECT_LT(black, 16 * 16);
  // In opaque background mode a hatch fills its gaps with the background colour.
  HDC dc = c->Handle();
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, clYellow);
  HBRUSH hatch = CreateHatchBrush(0, clBlack);
  FillRect(dc, Rect(0, 0, 16, 16), hatch);
  DeleteObject(hatch);
  EXPECT_EQ(Count(c, 16, 16, clYellow) + Count(c, 16, 16, clBlack), 256);

  // A pattern bitmap tiles from the origin.
  TBitmap pattern(2, 2);
  pattern.Canvas()->SetPixel(0, 0, clRed);
  pattern.Canvas()->SetPixel(1, 1, clRed);
  pattern.Canvas()->SetPixel(1, 0, clBlue);
  pattern.Canvas()->SetPixel(0, 1, clBlue);
  c->Brush()->SetBitmap(&pattern);
  c->FillRect(Rect(3, 3, 9, 9));
  EXPECT_EQ(c->Pixels(4, 4), clRed);
  EXPECT_EQ(c->Pixels(5, 4), clBlue);
  EXPECT_EQ(c->Pixels(3, 4), clBlue);
  EXPECT_EQ(Count(c, 16, 16, clRed), 18);
}

TEST_F(Graphics, StyledPensFillTheirGapsWithTheBackgroundInOpaqueMode) {
  TBitmap b(40, 3);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clBlack);
  c->FillRect(Rect(0, 0, 40, 3));
  auto row = [c](int y, TColor colour) {
    int n = 0;
    for (int x = 0; x < 40; ++x) n += c->Pixels(x, y) == colour;
    return n;
  };
  // A solid brush makes the background opaque in its colour: a dashed and a dotted line show it
  // between their dashes.
  c->Brush()->SetColor(clYellow);
  c->Pen()->SetColor(clRed);
  const TPenStyle styles[] = {psDash, psDot};
  for (int y = 0; y < 2; ++y) {
    c->Pen()->SetStyle(styles[y]);
    c->MoveTo(0, y);
    c->LineTo(40, y);
    EXPECT_GT(row(y, clRed), 0) << y;
    EXPECT_GT(row(y, clYellow), 0) << y;
    EXPECT_EQ(row(y, clRed) + row(y, clYellow), 40) << y;
  }
  // A clear brush makes it transparent: the gaps keep the black.
  c->Brush()->SetStyle(bsClear);
  c->Pen()->SetStyle(psDash);
  c->MoveTo(0, 2);
  c->LineTo(40, 2);
  EXPECT_GT(row(2, clRed), 0);
  EXPECT_GT(row(2, clBlack), 0);
  EXPECT_EQ(row(2, clRed) + row(2, clBlack), 40);
}

TEST_F(Graphics, FilledShapesAndRegions) {
  TBitmap b(40, 40);
  TCanvas* c = b.Canvas();
  c->Pen()->SetStyle(psClear);
  c->Brush()->SetColor(clRed);
  c->Polygon({{0, 0}, {20, 0}, {0, 20}});
  EXPECT_EQ(c->Pixels(2, 2), clRed);
  EXPECT_EQ(c->Pixels(18, 18), clWhite);
  c->Ellipse(20, 20, 40, 40);
  EXPECT_EQ(c->Pixels(30, 30), clRed);
  EXPECT_EQ(c->Pixels(21, 21), clWhite);

  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN bb = CreateRectRgn(5, 5, 15, 15);
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(r, a, bb, RGN_OR), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(r, 12, 12));
  EXPECT_EQ(CombineRgn(r, a, bb, RGN_AND), SIMPLEREGION);
  TRect box;
  GetRgnBox(r, box);
  EXPECT_EQ(box, Rect(5, 5, 10, 10));
  EXPECT_EQ(CombineRgn(r, a, a, RGN_DIFF), NULLREGION);
  TPoint tri[3] = {{0, 0}, {10, 0}, {0, 10}};
  HRGN poly = CreatePolygonRgn(tri, 3, WINDING);
  EXPECT_TRUE(PtInRegion(poly, 2, 2));
  EXPECT_FALSE(PtInRegion(poly, 8, 8));
  OffsetRgn(poly, 100, 0);
  EXPECT_TRUE(PtInRegion(poly, 102, 2));
  for (HRGN h : {a, bb, r, poly}) DeleteObject(h);
}

TEST_F(Graphics, DrawTextMarginsPrefixesAndLongWords) {
  TBitmap b(200, 80);
  TCanvas* c = b.Canvas();
  c->Font()->SetName("DejaVu Sans");
  c->Font()->SetHeight(-12);
  c->TextExtent("");
  HDC dc = c->Handle();
  int w = c->TextWidth("abc");
  TDrawTextParams params;
  params.iLeftMargin = 5;
  params.iRightMargin = 7;
  TRect r = Rect(10, 0, 1000, 0);
  DrawTextEx(dc, "abc", r, DT_CALCRECT | DT_SINGLELINE, &params);
  EXPECT_EQ(r.Width(), w + 12);
  // A word longer than the line breaks only with DT_EDITCONTROL.
  r = Rect(0, 0, w, 0);
  int lh = DrawText(dc, "abcabcabc", r, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_GT(r.Width(), w);
  TRect r2 = Rect(0, 0, w, 0);
  EXPECT_EQ(DrawText(dc, "abcabcabc", r2, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL), 3 * lh);
  // The accelerator's character is underlined in the text colour, the marker itself not drawn.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, clBlack);
  TRect t = Rect(0, 40, 200, 80);
  DrawText(dc, "&abc", t, DT_SINGLELINE | DT_BOTTOM);
  TTextMetric tm;
  GetTextMetrics(dc, tm);
  int row = 80 - tm.tmHeight + tm.tmAscent + 1;
  int marked = 0;
  for (int x = 0; x < 200; ++x) marked += c->Pixels(x, row) == clBlack;
  EXPECT_GE(marked, c->TextWidth("a") - 1);
  EXPECT_LE(marked, c->TextWidth("a") + 1);
}

TEST_F(Graphics, BitmapCopiesAreIndependentAndPicturesHoldCopies) {
  TBitmap a(8, 8);
  a.Canvas()->Brush()->SetColor(clRed);
  a.Canvas()->FillRect(Rect(0, 0, 8, 8));
  TBitmap copy;
  copy.Assign(&a);
  a.Canvas()->Brush()->SetColor(clBlue);
  a.Canvas()->FillRect(Rect(0, 0, 8, 8));
  EXPECT_EQ(copy.Canvas()->Pixels(3, 3), clRed);
  TPicture pic;
  pic.SetGraphic(&copy);
  copy.SetSize(1, 1);
  EXPECT_EQ(pic.Width(), 8);
  int changes = 0;
  pic.OnChange = [&](TObject*) { ++changes; };
  pic.Bitmap()->SetSize(4, 4);
  EXPECT_EQ(changes, 1);
  // The automatic transparent colour is the bottom-left pixel's.
  a.Canvas()->SetPixel(0, 7, clLime);
  EXPECT_EQ(a.TransparentColor(), clLime);
  a.SetTransparentColor(clBlue);
  EXPECT_EQ(a.TransparentMode(), tmFixed);
  EXPECT_EQ(a.TransparentColor(), clBlue);
}

TEST_F(Graphics, ImageListEditingKeepsIndexesInOrder) {
  TImageList list(nullptr);
  list.SetSize(4, 4);
  auto solid = [](TColor color) {
    auto* b = new TBitmap(4, 4);
    b->Canvas()->Brush()->SetColor(color);
    b->Canvas()->FillRect(Rect(0, 0, 4, 4));
    return std::unique_ptr<TBitmap>(b);
  };
  auto red = solid(clRed), green = solid(clGreen), blue = solid(clBlue);
  list.Add(red.get(), nullptr);
  list.Add(green.get(), nullptr);
  list.Insert(1, blue.get(), nullptr);  // red, blue, green
  list.Move(0, 2);                      // blue, green, red
  TBitmap out;
  list.GetBitmap(2, &out);
  EXPECT_EQ(out.Canvas()->Pixels(1, 1), clRed);
  list.Delete(0);
  list.GetBitmap(0, &out);
  EXPECT_EQ(out.Canvas()->Pixels(1, 1), clGreen);
  EXPECT_THROW(list.Delete(5), EInvalidOperation);
  // A mask bitmap: its white pixels are transparent.
  TBitmap mask(4, 4);
  mask.Canvas()->Brush()->SetColor(clBlack);
  mask.Canvas()->FillRect(Rect(0, 0, 2, 4));
  list.Replace(0, red.get(), &mask);
  TBitmap target(4, 4);
  list.Draw(target.Canvas(), 0, 0, 0);
  EXPECT_EQ(target.Canvas()->Pixels(0, 0), clRed);
  EXPECT_EQ(target.Canvas()->Pixels(3, 0), clWhite);
  // Selected drawing blends with the highlight colour.
  list.DrawEx(target.Canvas()->Handle(), 0, 0, 1, CLR_NONE, CLR_DEFAULT, ILD_SELECTED);
  TColor blended = target.Canvas()->Pixels(0, 0);
  EXPECT_NE(blended, clRed);
  EXPECT_GT(GetBValue(blended), 0);
  list.SetSize(8, 8);
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
