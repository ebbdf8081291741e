// Drawing: geometry and insets, fills and frames, band alignment, pictures, lines, sub-reports
// and whole prepared pages drawn off screen.
#include "framework/base/Text.h"
#include "framework/ui/ExtCtrls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/Resources.h"
#include "reports/tests/FrTestSupport.h"

namespace {

using namespace frtest;

// A 200 x 150 bitmap canvas in print mode, plus Box, which finds where a colour was painted.
class Drawing : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Each test starts in print mode, so tests that switch to designing do not affect the ones
    // after them.
    frDocMode = dmPrinting;
    bmp.SetSize(200, 150);
    canvas = bmp.Canvas();
  }
  // The bounding box of pixels of a colour.
  TRect Box(TColor color) {
    // The box starts inverted so that the first matching pixel sets it. Right and Bottom are
    // exclusive (x + 1). If no pixel matches, an empty TRect is returned.
    TRect r{10000, 10000, -1, -1};
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x)
        if (canvas->Pixels(x, y) == color) {
          r.Left = std::min(r.Left, x);
          r.Top = std::min(r.Top, y);
          r.Right = std::max(r.Right, x + 1);
          r.Bottom = std::max(r.Bottom, y + 1);
        }
    return r.Right < 0 ? TRect{} : r;
  }
  TBitmap bmp;
  TCanvas* canvas = nullptr;
};

TEST_F(Drawing, GeometryScalesAndInsetsTheFrame) {
  TfrMemoView v;
  v.SetBounds(10, 10, 100, 20);
  v.FrameTyp = frftLeft | frftTop | frftRight | frftBottom;
  v.BeginGeometry();
  // A 1-pixel frame adds one pixel on the right and bottom: 10 + 100 + 1 = 111, and 10 + 20 + 1 =
  // 31.
  EXPECT_EQ(v.InnerRect, (TRect{10, 10, 111, 31})) << "a 1-pixel frame: insets 0 and 0";
  v.EndGeometry();
  v.FrameWidth = 3;
  v.BeginGeometry();
  // A 3-pixel frame moves the inner edges in by 1 at the left and top (11) and by 2 at the right
  // and bottom (111 - 2 = 109, 31 - 2 = 29).
  EXPECT_EQ(v.InnerRect, (TRect{11, 11, 109, 29})) << "a 3-pixel frame: insets 1 and 2";
  EXPECT_EQ(v.GapX, 2 + 2);
  EXPECT_EQ(v.GapY, 1 + 1) << "half of the vertical outer inset";
  v.EndGeometry();
  // EndGeometry restores the gap and frame width that BeginGeometry changed, so every Begin must
  // be paired with an End.
  EXPECT_EQ(v.GapX, 2);
  EXPECT_EQ(v.FrameWidth, 3);

  v.FrameWidth = 1;
  v.HScale = v.VScale = 2;
  v.HOffset = 5;
  v.BeginGeometry();
  // Scale 2 with a horizontal offset of 5: left is 10 * 2 + 5 = 25 and width is 200. Top is 10 * 2
  // = 20, with no vertical offset.
  EXPECT_EQ(v.Left, 25);
  EXPECT_EQ(v.Width, 200);
  EXPECT_EQ(v.Top, 20);
  EXPECT_EQ(v.Height, 40);
  v.EndGeometry();
  // The template's own geometry comes back once the scaled drawing ends.
  EXPECT_EQ(v.Left, 10);
  EXPECT_EQ(v.Width, 100);

  // A template being designed draws at scale 1.
  frDocMode = dmDesigning;
  // While designing, the scale of 2 and the offset are ignored.
  v.BeginGeometry();
  EXPECT_EQ(v.Left, 10);
  EXPECT_EQ(v.HScale, 1);
  v.EndGeometry();
}

TEST_F(Drawing, FramesOfEveryStyle) {
  TfrMemoView v;
  v.Canvas = canvas;
  v.SetBounds(20, 20, 100, 40);
  v.FrameTyp = frftTop;
  v.FrameColor = clRed;
  v.FillColor = clBlue;
  v.FrameStyle = frsDouble;
  v.BeginGeometry();
  v.PaintFrame();
  v.EndGeometry();
  // Three lines a pixel apart: frame colour, fill colour, frame colour.
  EXPECT_EQ(canvas->Pixels(50, 19), clRed);
  EXPECT_EQ(canvas->Pixels(50, 20), clBlue);
  EXPECT_EQ(canvas->Pixels(50, 21), clRed);
  EXPECT_EQ(canvas->Pixels(50, 22), clWhite);
  // The red lines span columns 20 to 119 and rows 19 to 21, one row above the view's top edge.
  EXPECT_EQ(Box(clRed), (TRect{20, 19, 120, 22}));

  // Without a fill the middle line is left out.
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect(TRect{0, 0, 200, 150});
  v.FillColor = clNone;
  v.BeginGeometry();
  v.PaintFrame();
  v.EndGeometry();
  EXPECT_EQ(canvas->Pixels(50, 20), clWhite);

  // A dotted frame 3 pixels wide: three 1-pixel dotted lines side by side.
  canvas->FillRect(TRect{0, 0, 200, 150});
  v.FrameStyle = frsDot;
  v.FrameWidth = 3;
  v.FrameTyp = frftLeft;
  v.BeginGeometry();
  v.PaintFrame();
  v.EndGeometry();
  const TRect dots = Box(clRed);
  // The 3-pixel left frame covers columns 19 to 21, so it reaches one pixel outside the view.
  EXPECT_EQ(dots.Left, 19);
  EXPECT_EQ(dots.Right, 22);
  int red = 0, white = 0;
  // Finding both colours along column 20 shows that the line is broken into dots.
  for (int y = 25; y < 55; ++y) (canvas->Pixels(20, y) == clRed ? red : white)++;
  EXPECT_GT(red, 0);
  EXPECT_GT(white, 0);

  // In preview a view without fill and frame sides draws nothing.
  canvas->FillRect(TRect{0, 0, 200, 150});
  // The fill is still clNone from the earlier case, so with no frame sides neither call paints. An
  // all-white canvas shows that no pixel changed.
  v.FrameTyp = 0;
  v.BeginGeometry();
  v.PaintFill();
  v.PaintFrame();
  v.EndGeometry();
  EXPECT_EQ(Box(clWhite), (TRect{0, 0, 200, 150}));
}

TEST_F(Drawing, HitRegionsCoverTheFrame) {
  TfrMemoView v;
  v.SetBounds(10, 10, 20, 20);
  v.FrameTyp = frftLeft | frftRight;
  v.FrameWidth = 4;
  // The region belongs to the caller and is released with DeleteObject. Without the flag, the box
  // widens the bounds 10..30 by half the 4-pixel frame at the left (8) and to 33 at the right.
  // With the flag, each side grows by a further 10.
  HRGN r = v.GetHitRegion(false);
  TRect box;
  GetRgnBox(r, box);
  DeleteObject(r);
  EXPECT_EQ(box, (TRect{8, 10, 33, 31}));
  r = v.GetHitRegion(true);
  GetRgnBox(r, box);
  DeleteObject(r);
  EXPECT_EQ(box, (TRect{-2, 0, 43, 41}));
}

TEST_F(Drawing, BandAlignmentPlacesViewsInTheirRow) {
  TfrPage page(9, 0, 0, frDefaultBin, poPortrait);  // edges 18 and 740
  CurPage = &page;
  auto add = [&](int left, int width, Byte align, int top = 100) {
    auto* m = new TfrMemoView;
    m->SetBounds(left, top, width, 20);
    m->BandAlign = align;
    page.Add(m);
    return m;
  };
  TfrMemoView* a = add(50, 100, baLeft);
  TfrMemoView* d = add(60, 50, baLeft);
  TfrMemoView* b = add(200, 10, baRest);
  TfrMemoView* c = add(600, 80, baRight);
  TfrMemoView* other = add(300, 10, baLeft, 200);  // another row
  // The views are aligned in a mixed order, but the result depends on their positions. baLeft
  // views stack in order of their left edge (a at 50, then d at 60), c goes to 740 - 80 = 660, and
  // b fills from d's right edge, 168. The view on row 200 ignores the row-100 views.
  for (TfrMemoView* v : {c, a, d, b, other}) v->AlignInBand(canvas);
  EXPECT_EQ(c->Left, 660);
  EXPECT_EQ(a->Left, 18);
  EXPECT_EQ(d->Left, 118) << "baLeft views stack from the left edge";
  EXPECT_EQ(b->Left, 168);
  EXPECT_EQ(b->Width, 660 - 168 - 1) << "baRest fills the gap less one pixel";
  EXPECT_EQ(other->Left, 18);
  EXPECT_EQ(CurView, other);

  TfrMemoView* centre = add(0, 100, baCenter, 300);
  centre->AlignInBand(canvas);
  // Centred in the 722-pixel row: 18 + 311 = 329.
  EXPECT_EQ(centre->Left, 18 + (722 - 100) / 2);
  TfrMemoView* wide = add(0, 5, baWidth, 400);
  wide->AlignInBand(canvas);
  EXPECT_EQ(wide->Left, 18);
  // baWidth spans the whole row less one pixel: 722 - 1 = 721.
  EXPECT_EQ(wide->Width, 721);

  // Designing: bottom and top against the band view under the view.
  frDocMode = dmDesigning;
  // The band covers 500 to 560. A baBottom view of height 20 moves to 560 - 20 = 540, and a baTop
  // view moves to 500.
  auto* band = new TfrBandView;
  band->SetBounds(0, 500, 0, 60);
  page.Add(band);
  TfrMemoView* bottom = add(0, 10, baBottom, 510);
  bottom->AlignInBand(canvas);
  EXPECT_EQ(bottom->Top, 540);
  TfrMemoView* top = add(0, 10, baTop, 530);
  top->AlignInBand(canvas);
  EXPECT_EQ(top->Top, 500);
  // The page is local to the test, so CurPage must not keep pointing at it.
  CurPage = nullptr;
}

TEST_F(Drawing, PicturesKeepTheirAspectAndCentre) {
  TfrPictureView p;
  p.SetBounds(0, 0, 100, 100);
  TBitmap graphic(200, 100);
  graphic.Canvas()->Brush()->SetColor(clGreen);
  graphic.Canvas()->FillRect(TRect{0, 0, 200, 100});
  p.Picture.SetGraphic(&graphic);
  p.BeginGeometry();
  // With the default flags, the 200 x 100 graphic fits the 101-pixel inner width and keeps its 2:1
  // aspect, giving a height of 50. Centring adds (100 - 50) / 2 = 25 at the top.
  EXPECT_EQ(p.PictureRect(), (TRect{0, 0, 101, 50}));
  p.Flags |= flPictCenter;
  EXPECT_EQ(p.PictureRect(), (TRect{0, 25, 101, 75}));
  p.Flags = flPictCenter;  // not stretched: natural size, centred
  // At natural size it is centred in 101 pixels: (101 - 200) / 2 gives -49, and -49 + 200 = 151.
  EXPECT_EQ(p.PictureRect(), (TRect{-49, 0, 151, 100}));
  p.Flags = 0;
  EXPECT_EQ(p.PictureRect(), (TRect{0, 0, 200, 100}));
  p.Flags = flStretched;
  EXPECT_EQ(p.PictureRect(), p.InnerRect);
  p.EndGeometry();

  p.Flags = flStretched | flPictRatio | flPictCenter;
  p.SetBounds(10, 10, 100, 100);
  p.Draw(canvas);
  // Drawing at 10,10 shifts the centred rectangle 0,25,101,75 by 10 in each direction.
  EXPECT_EQ(Box(clGreen), (TRect{10, 35, 111, 85}));
}

TEST_F(Drawing, LinesSubReportsAndBandsDrawAsTheirKind) {
  TfrLineView line;
  line.SetBounds(10, 10, 100, 100);
  line.FrameColor = clRed;
  line.Draw(canvas);
  // A 100 x 100 line becomes vertical, with width 0 and a left frame. The 101 x 100 line below is
  // wider than it is tall, so it becomes horizontal.
  EXPECT_EQ(line.Width, 0);
  EXPECT_EQ(line.FrameTyp, frftLeft);
  EXPECT_EQ(Box(clRed), (TRect{10, 10, 11, 110}));
  TfrLineView flat;
  flat.SetBounds(10, 120, 101, 100);
  flat.Draw(canvas);
  EXPECT_EQ(flat.Height, 0);
  EXPECT_EQ(flat.FrameTyp, frftTop);

  canvas->Brush()->SetColor(clYellow);
  canvas->FillRect(TRect{0, 0, 200, 150});
  TfrSubReportView sub;
  sub.Name = "SubReport1";
  sub.SetBounds(20, 20, 120, 40);
  sub.Draw(canvas);
  // The sub-report draws a black border at its corners, 20,20 and 140,60, and stays white inside.
  EXPECT_EQ(canvas->Pixels(20, 20), clBlack);
  EXPECT_EQ(canvas->Pixels(140, 60), clBlack);
  EXPECT_EQ(canvas->Pixels(130, 55), clWhite);
  const TRect text = Box(clBlack);
  EXPECT_EQ(text, (TRect{20, 20, 141, 61}));

  // Band views show only while designing.
  TfrBandView band;
  band.SetBounds(0, 0, 100, 30);
  canvas->FillRect(TRect{0, 0, 200, 150});
  band.Draw(canvas);
  // In print mode the band view leaves the yellow canvas untouched.
  EXPECT_EQ(Box(clYellow), (TRect{0, 0, 200, 150}));
}

TEST_F(Drawing, RightToLeftMemosReadTheirLinesFromTheRight) {
  // Each call clears the canvas and returns every pixel, so two drawings can be compared in full.
  auto drawn = [&](const char* text, bool rtl) {
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(TRect{0, 0, 200, 150});
    TfrMemoView m;
    m.SetBounds(10, 10, 150, 40);
    m.Font.SetSize(12);
    m.Memo.Add(text);
    if (rtl) m.Flags |= flRTLReading;
    m.Draw(canvas);
    std::vector<TColor> pixels;
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 200; ++x) pixels.push_back(canvas->Pixels(x, y));
    return pixels;
  };
  const auto rtl = drawn("abc!", true);
  EXPECT_EQ(rtl, drawn("!abc", false)) << "the \"!\" stands left of \"abc\"";
  EXPECT_NE(rtl, drawn("abc!", false));
}

TEST_F(Drawing, AnEmptyPictureShowsItsMarkWhileDesigning) {
  TBitmap mark;
  auto drawn = [&](TfrDocMode mode) {
    frDocMode = mode;
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(TRect{0, 0, 200, 150});
    TfrPictureView p;
    p.SetBounds(30, 40, 100, 60);
    p.Draw(canvas);
  };
  drawn(dmDesigning);
  // The FR_EMPTY resource mark is drawn with its top left at 31,42, inside the view at 30,40.
  ASSERT_TRUE(LoadResourceBitmap("FR_EMPTY", mark));
  ASSERT_GT(mark.Width(), 0);
  for (int y = 0; y < mark.Height(); ++y)
    for (int x = 0; x < mark.Width(); ++x)
      ASSERT_EQ(canvas->Pixels(31 + x, 42 + y), mark.Canvas()->Pixels(x, y)) << x << "," << y;
  drawn(dmPrinting);
  // In print mode, a pixel inside the area where the mark would be stays white.
  EXPECT_EQ(canvas->Pixels(31 + mark.Width() / 2, 42 + mark.Height() - 4), clWhite) << "printed: nothing";
}

TEST_F(Drawing, MemosPlaceTheirTextByAlignment) {
  TfrMemoView m;
  m.SetBounds(10, 10, 150, 100);
  m.Font.SetSize(10);
  m.Memo.Add("Text");
  m.Draw(canvas);
  const TRect top = Box(clBlack);
  ASSERT_GT(top.Right, 0);
  // Default alignment is left and top: the text begins at least 2 pixels inside the view and stays
  // in its upper part.
  EXPECT_GE(top.Left, 12);
  EXPECT_LT(top.Bottom, 40);
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect(TRect{0, 0, 200, 150});
  m.Alignment = frtaRight | frtaDown;
  m.Draw(canvas);
  const TRect bottomRight = Box(clBlack);
  EXPECT_GT(bottomRight.Top, 70);
  EXPECT_LE(bottomRight.Right, 160);
  EXPECT_GT(bottomRight.Left, top.Left + 50);
}

TEST_F(Drawing, AWholePreparedPageOfEveryKindDrawsOffScreen) {
  TfrReport report(nullptr);
  CurReport = &report;
  TfrPage* page = report.Pages().Add();
  report.EMFPages().Add(page);
  TfrEMFPage& rec = report.EMFPages()[0];
  auto write = [&](TfrView* v) {
    v->WriteToPreparedPage(*rec.Stream);
    delete v;
  };
  for (int align : std::initializer_list<int>{frtaLeft, frtaRight, frtaCenter, frtaJustify, frtaVertical,
                                              frtaCenter | frtaMiddle, frtaVertical | frtaDown}) {
    auto* m = new TfrMemoView;
    // Shifting each memo by align * 10 gives every alignment its own place.
    m->SetBounds(20 + align * 10, 20, 200, 60);
    m->Memo.Add("Строка текста, которая переносится на несколько строк"_a);
    m->Alignment = align;
    m->FrameTyp = 15;
    m->Flags |= flUnderlines | flAutoWidth;
    write(m);
  }
  auto* pic = new TfrPictureView;
  pic->SetBounds(300, 300, 50, 50);
  TBitmap g(4, 4);
  pic->Picture.SetGraphic(&g);
  write(pic);
  auto* line = new TfrLineView;
  line->SetBounds(20, 400, 600, 0);
  write(line);
  auto* sub = new TfrSubReportView;
  sub->SetBounds(20, 500, 100, 40);
  write(sub);

  // The page is drawn at half its width: 379 / 758.
  TBitmap sheet(379, 536);  // half the page
  rec.Visible = true;
  report.EMFPages().Draw(0, sheet.Canvas(), TRect{0, 0, 379, 536});
  ASSERT_NE(rec.Page, nullptr);
  // Ten objects: seven memos, one picture, one line and one sub-report.
  EXPECT_EQ(rec.Page->ObjectCount(), 10);
  EXPECT_DOUBLE_EQ(rec.Page->Objects(0)->HScale, 379.0 / 758);
  // Drawing a record that is no longer visible frees the page objects built for it.
  rec.Visible = false;
  report.EMFPages().Draw(0, sheet.Canvas(), TRect{0, 0, 379, 536});
  EXPECT_EQ(rec.Page, nullptr) << "drawing a released record frees its objects";
}

// A dialog control of a test add-in class: a red panel.
class TfrPanelControl : public TfrControl {
 public:
  TfrPanelControl() {
    FPanel = std::make_unique<TPanel>(nullptr);
    FPanel->SetColor(clRed);
    FPanel->SetBevelOuter(bvNone);
    // Control points at the panel without owning it. The panel is owned by FPanel and is freed
    // with this object.
    Control = FPanel.get();
  }

 private:
  std::unique_ptr<TPanel> FPanel;
};

TEST_F(Drawing, DialogControlsOfAddInClassesPaintAndStream) {
  TForm form(nullptr);  // the dialog window; it outlives the controls placed on it
  // The factory lets loading rebuild the class from its name. It is unregistered once loading is
  // done.
  frRegisterObject("TfrPanelControl", [] { return new TfrPanelControl; });
  TfrReport report(nullptr);
  CurReport = &report;
  TfrPage* dialog = report.Pages().Add();
  dialog->Type = ptDialog;
  auto* c = new TfrPanelControl;
  c->Name = "Panel1";
  c->SetBounds(10, 20, 40, 30);
  dialog->Add(c);
  const AnsiString bytes = Saved(report);
  TfrReport back(nullptr);
  Load(back, bytes);
  frRegisterObject("TfrPanelControl", nullptr);
  ASSERT_EQ(back.LoadStatus, lsLoaded);
  auto* loaded = dynamic_cast<TfrPanelControl*>(back.FindObject("Panel1"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->TypeCode, gtAddIn);
  EXPECT_EQ(loaded->ClassName(), "TfrPanelControl");
  // Saving the loaded report gives the same bytes, so the add-in control survives the round trip.
  EXPECT_EQ(Saved(back), bytes);
  EXPECT_EQ(loaded->FindProperty("FrameTyp"), nullptr) << "controls list only geometry and visibility";

  loaded->Draw(canvas);
  // Before it is placed on a window, the control draws only the button-face background.
  EXPECT_EQ(canvas->Pixels(30, 35), ColorToRGB(clBtnFace)) << "not placed on a window: the background only";
  // Placing the control on the form copies the view's bounds to the panel.
  loaded->PlaceControl(&form);
  EXPECT_EQ(loaded->Control->Left(), 10);
  EXPECT_EQ(loaded->Control->Width(), 40);
  loaded->Draw(canvas);
  EXPECT_EQ(canvas->Pixels(30, 35), clRed);
  // A pixel left of the control stays white, so the panel is drawn only within its bounds.
  EXPECT_EQ(canvas->Pixels(5, 35), clWhite);
  loaded->SetProperty("Visible", false);
  // Setting Visible through the property passes the value on to the panel.
  EXPECT_FALSE(loaded->Control->Visible());
}

}  // namespace
