// The canvas on bitmaps: pixel-exact shapes, raster modes, clipping, text and its flags, blits,
// system colours, image lists and images from bytes.
#include <string>

#include "framework/ui/Gdi.h"
#include "framework/ui/ImgList.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

class Canvas : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::EnsureUi();
    bmp.SetSize(60, 40);
    c = bmp.Canvas();
  }
  // The bounding box of pixels that differ from `background`.
  TRect Painted(TColor background = clWhite) {
    TRect r{1000, 1000, -1, -1};
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x)
        if (c->Pixels(x, y) != background) {
          r.Left = std::min(r.Left, x);
          r.Top = std::min(r.Top, y);
          r.Right = std::max(r.Right, x + 1);
          r.Bottom = std::max(r.Bottom, y + 1);
        }
    return r.Right < 0 ? TRect{} : r;
  }
  int CountColor(TColor color) {
    int n = 0;
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x) n += c->Pixels(x, y) == color;
    return n;
  }
  TBitmap bmp;
  TCanvas* c = nullptr;
};

TEST_F(Canvas, ShapesCoverThePixelsTheWindowSystemWouldCover) {
  EXPECT_EQ(c->Pixels(0, 0), clWhite);  // a new bitmap is white
  c->Brush()->SetColor(clRed);
  c->FillRect(Rect(2, 3, 12, 8));  // right and bottom edges excluded
  EXPECT_EQ(Painted(), Rect(2, 3, 12, 8));
  EXPECT_EQ(CountColor(clRed), 50);

  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 60, 40));
  c->Pen()->SetColor(clBlue);
  c->Brush()->SetColor(clLime);
  c->Rectangle(10, 10, 20, 16);  // outline in the pen, inside in the brush
  EXPECT_EQ(Painted(), Rect(10, 10, 20, 16));
  EXPECT_EQ(c->Pixels(10, 10), clBlue);
  EXPECT_EQ(c->Pixels(19, 15), clBlue);
  EXPECT_EQ(c->Pixels(11, 11), clLime);
  EXPECT_EQ(CountColor(clBlue), 2 * 10 + 2 * 4);

  // LineTo leaves out its end point; PenPos moves there.
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 60, 40));
  c->Pen()->SetColor(clBlack);
  c->MoveTo(5, 5);
  c->LineTo(15, 5);
  c->LineTo(15, 9);
  EXPECT_EQ(c->PenPos(), (TPoint{15, 9}));
  EXPECT_EQ(CountColor(clBlack), 10 + 4);
  EXPECT_EQ(c->Pixels(15, 9), clWhite);
  c->MoveTo(0, 20);
  c->LineTo(10, 30);  // a diagonal: one pixel per step, end excluded
  EXPECT_EQ(c->Pixels(0, 20), clBlack);
  EXPECT_EQ(c->Pixels(9, 29), clBlack);
  EXPECT_EQ(c->Pixels(10, 30), clWhite);

  // A dotted pen leaves gaps.
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 60, 40));
  c->Pen()->SetStyle(psDot);
  c->MoveTo(0, 1);
  c->LineTo(24, 1);
  EXPECT_EQ(CountColor(clBlack), 12);
}

TEST_F(Canvas, XorDrawingAndFocusRectanglesUndoThemselves) {
  c->Brush()->SetColor(clYellow);
  c->FillRect(Rect(0, 0, 60, 40));
  c->Pen()->SetMode(pmXor);
  c->Pen()->SetColor(clWhite);
  c->MoveTo(0, 10);
  c->LineTo(60, 10);
  EXPECT_EQ(c->Pixels(30, 10), RGB(0, 0, 255));  // yellow xor white
  c->MoveTo(0, 10);
  c->LineTo(60, 10);
  EXPECT_EQ(CountColor(clYellow), 60 * 40);

  c->DrawFocusRect(Rect(5, 5, 25, 15));
  int changed = 60 * 40 - CountColor(clYellow);
  EXPECT_GT(changed, 20);  // every other pixel of the frame
  EXPECT_LT(changed, 56);  // not all of them
  EXPECT_NE(c->Pixels(5, 5), c->Pixels(6, 5));
  c->DrawFocusRect(Rect(5, 5, 25, 15));
  EXPECT_EQ(CountColor(clYellow), 60 * 40);
}

TEST_F(Canvas, ClipRegionsIntersectExcludeAndRestore) {
  HDC dc = c->Handle();
  int saved = SaveDC(dc);
  IntersectClipRect(dc, 10, 10, 30, 30);
  ExcludeClipRect(dc, 15, 15, 20, 20);
  EXPECT_EQ(c->ClipRect(), Rect(10, 10, 30, 30));
  c->Brush()->SetColor(clRed);
  c->FillRect(Rect(0, 0, 60, 40));
  EXPECT_EQ(Painted(), Rect(10, 10, 30, 30));
  EXPECT_EQ(c->Pixels(17, 17), clWhite);
  EXPECT_FALSE(RectVisible(dc, Rect(40, 0, 50, 5)));
  HRGN rgn = CreateRectRgn(0, 0, 1, 1);
  EXPECT_EQ(GetClipRgn(dc, rgn), 1);
  RestoreDC(dc, saved);
  EXPECT_EQ(GetClipRgn(dc, rgn), 0);
  DeleteObject(rgn);
  c->Brush()->SetColor(clBlue);
  c->FillRect(Rect(40, 0, 50, 5));
  EXPECT_EQ(c->Pixels(45, 2), clBlue);

  // The origin moves drawing; clip regions stay where the device has them.
  SetWindowOrgEx(dc, -5, -5, nullptr);
  HRGN clip = CreateRectRgn(0, 0, 10, 10);
  SelectClipRgn(dc, clip);
  DeleteObject(clip);
  c->Brush()->SetColor(clGreen);
  c->FillRect(Rect(0, 0, 20, 20));  // device (5,5)..(25,25), clipped to (0,0)..(10,10)
  SelectClipRgn(dc, nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  EXPECT_EQ(c->Pixels(4, 4), clWhite);
  EXPECT_EQ(c->Pixels(5, 5), clGreen);
  EXPECT_EQ(c->Pixels(9, 9), clGreen);
  EXPECT_NE(c->Pixels(10, 10), clGreen);
}

TEST_F(Canvas, TextOutPaintsItsBackgroundUnlessTheBrushIsClear) {
  bmp.SetSize(200, 40);
  c->Font()->SetName("DejaVu Sans");
  c->Font()->SetHeight(-14);
  TSize size = c->TextExtent("Привет"_a);
  EXPECT_GT(size.cx, 30);
  EXPECT_GE(size.cy, 14);
  EXPECT_EQ(c->TextWidth("ab"), c->TextWidth("a") + c->TextWidth("b"));
  c->Brush()->SetColor(clAqua);
  c->Font()->SetColor(clNavy);
  c->TextOut(4, 4, "Привет"_a);
  EXPECT_EQ(c->PenPos(), (TPoint{4 + size.cx, 4}));
  TRect r = Painted();
  EXPECT_EQ(r, Bounds(4, 4, size.cx, size.cy));  // the text's cell, background included
  EXPECT_GT(CountColor(clAqua), size.cx * size.cy / 3);

  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 200, 40));
  c->Brush()->SetStyle(bsClear);
  c->TextOut(4, 4, "Привет"_a);
  EXPECT_EQ(CountColor(clAqua), 0);
  TRect glyphs = Painted();
  EXPECT_GE(glyphs.Left, 4);
  EXPECT_LE(glyphs.Right, 4 + size.cx + 1);
  EXPECT_GT(glyphs.Width(), size.cx / 2);

  // TextRect clips to its rectangle.
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 200, 40));
  c->Brush()->SetColor(clYellow);
  c->TextRect(Rect(10, 5, 30, 25), 10, 5, "Широкий текст"_a);
  EXPECT_EQ(Painted(), Rect(10, 5, 30, 25));
}

TEST_F(Canvas, TheDeviceContextCarriesTheCanvasFontAndBrush) {
  // Drawing straight through Handle() after changing the font or brush uses the new ones, as
  // the canvas's own drawing does: an owner-drawn row sets white text on a dark brush and draws.
  bmp.SetSize(200, 40);
  c->Font()->SetName("DejaVu Sans");
  c->Font()->SetHeight(-14);
  c->TextOut(0, 0, "x");  // the font and its colour are in the device context now
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 200, 40));
  c->Font()->SetColor(clRed);
  c->Brush()->SetColor(clNavy);
  TRect r = Rect(0, 0, 200, 40);
  DrawText(c->Handle(), "Привет"_a, r, DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_GT(CountColor(clRed), 20);
  EXPECT_GT(CountColor(clNavy), 20);  // the text's background in the brush colour
  EXPECT_EQ(CountColor(clBlack), 0);
}

TEST_F(Canvas, DrawTextMeasuresWrapsAlignsAndShortens) {
  bmp.SetSize(300, 200);
  c->Font()->SetName("DejaVu Sans");
  c->Font()->SetHeight(-12);
  HDC dc = c->Handle();
  c->TextExtent("");  // the canvas selects its font
  TTextMetric tm;
  GetTextMetrics(dc, tm);
  int lh = tm.tmHeight;
  ASSERT_GT(lh, 10);
  int w = c->TextWidth("word");

  TRect r = Rect(0, 0, 1000, 0);
  EXPECT_EQ(DrawText(dc, "word word", r, DT_CALCRECT | DT_SINGLELINE), lh);
  EXPECT_EQ(r.Width(), c->TextWidth("word word"));
  // Word break: lines at the blanks within the width; the rectangle grows down.
  r = Rect(0, 0, w + w / 2, 0);
  EXPECT_EQ(DrawText(dc, "word word word", r, DT_CALCRECT | DT_WORDBREAK), 3 * lh);
  EXPECT_EQ(r.Width(), w);
  // Line breaks of the text count; with DT_SINGLELINE they do not.
  r = Rect(0, 0, 1000, 0);
  EXPECT_EQ(DrawText(dc, "a\r\nb\nc", r, DT_CALCRECT), 3 * lh);
  EXPECT_EQ(DrawText(dc, "a\r\nb\nc", r, DT_CALCRECT | DT_SINGLELINE), lh);
  // "&" marks an accelerator and takes no room; DT_NOPREFIX keeps it.
  r = Rect(0, 0, 1000, 0);
  DrawText(dc, "&word", r, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(r.Width(), w);
  DrawText(dc, "&word", r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(r.Width(), c->TextWidth("&word"));
  // Tabs expand to stops of eight average characters.
  r = Rect(0, 0, 1000, 0);
  DrawText(dc, "a\tb", r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
  EXPECT_EQ(r.Width(), 8 * tm.tmAveCharWidth + c->TextWidth("b"));

  // Drawing: right-aligned and vertically centred text sits at the right place.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, clBlack);
  r = Rect(0, 0, 200, 60);
  int bottom = DrawText(dc, "word", r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  EXPECT_EQ(bottom, (60 - lh) / 2 + lh);
  TRect ink = Painted();
  EXPECT_GE(ink.Left, 200 - w);
  EXPECT_LE(ink.Right, 200);
  EXPECT_GE(ink.Top, (60 - lh) / 2);
  EXPECT_LE(ink.Bottom, (60 - lh) / 2 + lh);

  // End ellipsis: a text too long for the rectangle stays inside it.
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 300, 200));
  r = Rect(10, 100, 60, 130);
  DrawText(dc, "a rather long line of text", r, DT_END_ELLIPSIS | DT_SINGLELINE | DT_NOCLIP);
  ink = Painted();
  EXPECT_GE(ink.Left, 10);
  EXPECT_LE(ink.Right, 60);
}

TEST_F(Canvas, RotatedTextRunsUpwards) {
  bmp.SetSize(60, 120);
  c->Font()->SetName("DejaVu Sans");
  c->Font()->SetHeight(-14);
  c->Font()->SetOrientation(900);
  c->Brush()->SetStyle(bsClear);
  c->TextOut(10, 110, "Вертикаль"_a);
  TRect ink = Painted();
  EXPECT_GT(ink.Height(), ink.Width() * 2);
  EXPECT_LE(ink.Bottom, 111);
}

TEST_F(Canvas, CopyRectAndDrawMoveImagesWithRasterOperations) {
  TBitmap src(10, 10);
  src.Canvas()->Brush()->SetColor(clRed);
  src.Canvas()->FillRect(Rect(0, 0, 5, 10));
  src.Canvas()->Brush()->SetColor(clBlue);
  src.Canvas()->FillRect(Rect(5, 0, 10, 10));
  c->CopyRect(Rect(20, 20, 40, 30), src.Canvas(), Rect(0, 0, 10, 10));  // stretched 2:1
  EXPECT_EQ(c->Pixels(20, 20), clRed);
  EXPECT_EQ(c->Pixels(29, 29), clRed);
  EXPECT_EQ(c->Pixels(30, 20), clBlue);
  EXPECT_EQ(c->Pixels(40, 20), clWhite);

  // A transparent bitmap leaves its transparent colour out.
  src.SetTransparent(true);
  src.SetTransparentColor(clRed);
  c->Brush()->SetColor(clLime);
  c->FillRect(Rect(0, 0, 60, 40));
  c->Draw(0, 0, &src);
  EXPECT_EQ(c->Pixels(2, 2), clLime);
  EXPECT_EQ(c->Pixels(7, 2), clBlue);

  // AND with a copy mode.
  src.SetTransparent(false);
  c->SetCopyMode(SRCAND);
  c->Brush()->SetColor(RGB(255, 0, 255));
  c->FillRect(Rect(0, 0, 60, 40));
  c->Draw(0, 0, &src);
  EXPECT_EQ(c->Pixels(2, 2), RGB(255, 0, 0));
  EXPECT_EQ(c->Pixels(7, 2), RGB(0, 0, 255));
}

TEST_F(Canvas, EdgesAndFrameControlsUseTheSystemColours) {
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(212, 208, 200));
  EXPECT_EQ(ColorToRGB(clHighlight), RGB(10, 36, 106));
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  EXPECT_EQ(ColorToRGB(clRed), clRed);
  HDC dc = c->Handle();
  TRect r = Rect(0, 0, 20, 20);
  DrawEdge(dc, r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  EXPECT_EQ(r, Rect(2, 2, 18, 18));
  EXPECT_EQ(c->Pixels(0, 0), ColorToRGB(clBtnShadow));
  EXPECT_EQ(c->Pixels(19, 19), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(c->Pixels(1, 1), ColorToRGB(cl3DDkShadow));
  EXPECT_EQ(c->Pixels(18, 18), ColorToRGB(cl3DLight));

  TRect box = Rect(30, 10, 43, 23);
  DrawFrameControl(dc, box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  int black = 0;
  for (int y = 12; y < 21; ++y)
    for (int x = 32; x < 41; ++x) black += c->Pixels(x, y) == clBlack;
  EXPECT_EQ(black, 21);  // the seven-column tick, three pixels thick

  TBitmap boxes;
  ASSERT_TRUE(LoadSystemBitmap(OBM_CHECKBOXES, boxes));
  EXPECT_EQ(boxes.Width() / 4, 13);
  EXPECT_EQ(boxes.Height() / 3, 13);
}

TEST_F(Canvas, ImageListsDrawByIndexWithTransparency) {
  TImageList list(nullptr);
  list.SetSize(8, 8);
  TBitmap strip(24, 8);
  strip.Canvas()->Brush()->SetColor(clFuchsia);  // the mask colour
  strip.Canvas()->FillRect(Rect(0, 0, 24, 8));
  strip.Canvas()->Brush()->SetColor(clRed);
  strip.Canvas()->FillRect(Rect(2, 2, 6, 6));
  strip.Canvas()->Brush()->SetColor(clBlue);
  strip.Canvas()->FillRect(Rect(10, 2, 14, 6));
  strip.Canvas()->Brush()->SetColor(clGreen);
  strip.Canvas()->FillRect(Rect(16, 0, 24, 8));
  EXPECT_EQ(list.AddMasked(&strip, clFuchsia), 0);
  EXPECT_EQ(list.Count(), 3);
  list.Draw(c, 10, 10, 1);
  EXPECT_EQ(c->Pixels(13, 13), clBlue);
  EXPECT_EQ(c->Pixels(10, 10), clWhite);  // transparent
  list.Draw(c, 30, 10, 5);                // no such image: nothing
  EXPECT_EQ(Painted(), Rect(12, 12, 16, 16));
  list.Draw(c, 40, 20, 2, false);  // disabled: embossed grey, not green
  EXPECT_EQ(CountColor(clGreen), 0);
  EXPECT_GT(CountColor(ColorToRGB(clBtnShadow)), 0);
  TBitmap one;
  ASSERT_TRUE(list.GetBitmap(0, &one));
  EXPECT_EQ(one.Width(), 8);
  EXPECT_EQ(one.Canvas()->Pixels(3, 3), clRed);
  EXPECT_EQ(one.Canvas()->Pixels(0, 0), ColorToRGB(clWindow));
}

TEST_F(Canvas, BitmapsRoundTripThroughBytesAndRejectGarbage) {
  c->Brush()->SetColor(RGB(1, 2, 3));
  c->FillRect(Rect(0, 0, 10, 10));
  std::string bytes = bmp.SaveToBytes();
  ASSERT_GT(bytes.size(), 54u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  TPicture pic;
  pic.LoadFromBytes(bytes.data(), bytes.size());
  EXPECT_EQ(pic.Width(), 60);
  EXPECT_EQ(pic.Bitmap()->Canvas()->Pixels(5, 5), RGB(1, 2, 3));
  EXPECT_THROW(pic.LoadFromBytes("not an image", 12), EInvalidGraphic);
  EXPECT_THROW(pic.LoadFromFile("/nonexistent/картинка.bmp"_a), EFOpenError);
  EXPECT_EQ(pic.Width(), 60);  // a failed load keeps the picture
  // Enlarging keeps the content and whitens the new part.
  bmp.SetSize(80, 50);
  EXPECT_EQ(c->Pixels(5, 5), RGB(1, 2, 3));
  EXPECT_EQ(c->Pixels(70, 45), clWhite);
}

}  // namespace
