// Painting windows: Paint through the canvas into the window, graphic children painted by their
// parent, the non-client border, invalidation, drawing outside painting, inherited colours and
// fonts, and window scroll bars.
#include <string>
#include <vector>

#include <QScrollBar>

#include "framework/ui/Gdi.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

class TPainted : public TCustomControl {
 public:
  explicit TPainted(TComponent* owner) : TCustomControl(owner) { SetColor(clWhite); }
  int Paints = 0;
  bool Border = false;
  TColor Mark = clRed;

 protected:
  void CreateParams(TCreateParams& p) override {
    TCustomControl::CreateParams(p);
    if (Border) p.ExStyle |= WS_EX_CLIENTEDGE;
  }
  void Paint() override {
    ++Paints;
    Canvas()->Brush()->SetColor(Mark);
    Canvas()->FillRect(Rect(5, 5, 15, 15));
  }
};

class TDot : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(clBlue);
    Canvas()->FillRect(Rect(0, 0, Width(), Height()));
    Canvas()->Pen()->SetColor(clYellow);
    Canvas()->MoveTo(0, 0);
    Canvas()->LineTo(100, 0);  // clipped to the control
  }
};

class Paint : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    form = MakeForm(300, 200);
    form->SetColor(clSilver);
    p = new TPainted(form);
    p->SetBounds(10, 10, 60, 40);
    p->SetParent(form);
    // Processing after Show lets the first paint run before any test reads pixels or paint counts.
    form->Show();
    uitest::Process();
  }
  // What the window shows, as a bitmap of the window's size.
  TBitmap* Snapshot(TWinControl* c) {
    // Every call reuses the single shot bitmap, so a canvas from an earlier call is overwritten by
    // the next one; each test reads its pixels before taking the next snapshot.
    shot.SetSize(c->Width(), c->Height());
    c->PaintTo(shot.Canvas(), 0, 0);
    return &shot;
  }
  TForm* form = nullptr;
  TPainted* p = nullptr;
  TBitmap shot;
};

TEST_F(Paint, ControlPaintsThroughItsCanvasOnItsBackground) {
  TCanvas* s = Snapshot(p)->Canvas();
  EXPECT_EQ(s->Pixels(5, 5), clRed);
  EXPECT_EQ(s->Pixels(14, 14), clRed);
  // FillRect leaves out the right and bottom edges, so Paint's rectangle covers pixels 5 to 14 and
  // pixel 15 keeps the erased background.
  EXPECT_EQ(s->Pixels(15, 15), clWhite);  // erased with the control's colour
  EXPECT_EQ(s->Pixels(59, 39), clWhite);
  // The form around it keeps its own colour.
  TCanvas* f = Snapshot(form)->Canvas();
  EXPECT_EQ(f->Pixels(2, 2), clSilver);
  // The control sits at (10,10) on the form, so its own point (5,5) lands at form point (15,15).
  EXPECT_EQ(f->Pixels(15, 15), clRed);
  EXPECT_GE(p->Paints, 1);
}

TEST_F(Paint, BorderedControlPaintsItsClientAreaInsideTheEdge) {
  // Border is read only in CreateParams, so it takes effect once RecreateWnd builds the window
  // again.
  p->Border = true;
  p->RecreateWnd();
  uitest::Process();
  // The client edge takes 2 pixels on each side, so 60 - 4 = 56.
  EXPECT_EQ(p->ClientWidth(), 56);
  TCanvas* s = Snapshot(p)->Canvas();
  EXPECT_EQ(s->Pixels(0, 0), ColorToRGB(clBtnShadow));
  EXPECT_EQ(s->Pixels(59, 39), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(s->Pixels(6, 6), clWhite);
  // Client (5,5) is shifted by the 2-pixel edge to window (7,7).
  EXPECT_EQ(s->Pixels(7, 7), clRed);  // client (5,5)
  TPoint origin = p->ClientToScreen({0, 0});
  TPoint window{0, 0};
  ClientToScreen(form->Handle(), window);
  // The control's left of 10 plus the 2-pixel edge gives 12.
  EXPECT_EQ(origin.X - window.X, 12);
}

TEST_F(Paint, GraphicChildrenArePaintedByTheParentAtTheirPlace) {
  auto* dot = new TDot(form);
  dot->SetBounds(30, 20, 6, 4);
  dot->SetParent(p);
  uitest::Process();
  TCanvas* s = Snapshot(p)->Canvas();
  // The dot spans x 30 to 35 and y 20 to 23; row 20 holds the yellow line and rows 21 to 23 stay
  // blue.
  EXPECT_EQ(s->Pixels(30, 21), clBlue);
  EXPECT_EQ(s->Pixels(35, 23), clBlue);
  EXPECT_EQ(s->Pixels(30, 20), clYellow);
  EXPECT_EQ(s->Pixels(36, 20), clWhite);  // the line stops at the child's edge
  dot->SetVisible(false);
  uitest::Process();
  EXPECT_EQ(Snapshot(p)->Canvas()->Pixels(30, 21), clWhite);
}

TEST_F(Paint, InvalidateCoalescesAndUpdatePaintsAtOnce) {
  uitest::Process();
  int before = p->Paints;
  p->Invalidate();
  p->Invalidate();
  uitest::Process();
  // Both invalidations are merged into a single paint while the events are processed.
  EXPECT_EQ(p->Paints, before + 1);
  p->Mark = clGreen;
  p->Repaint();  // paints now, without waiting for the event loop
  EXPECT_EQ(p->Paints, before + 2);
  EXPECT_EQ(Snapshot(p)->Canvas()->Pixels(5, 5), clGreen);
}

TEST_F(Paint, DrawingOutsidePaintReachesTheWindowAndStaysUntilRepainted) {
  p->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int x, int) {
    p->Canvas()->Pen()->SetColor(clBlack);
    p->Canvas()->MoveTo(x, 0);
    p->Canvas()->LineTo(x, p->Height());
  };
  int paints = p->Paints;
  uitest::Click(p, {40, 5});
  uitest::Process();
  // The line drawn in the handler goes straight to the window, and it stays there until Invalidate
  // runs Paint, which does not draw it.
  EXPECT_EQ(p->Paints, paints);  // the window showed the line without a paint
  TCanvas* s = Snapshot(p)->Canvas();
  EXPECT_EQ(s->Pixels(40, 20), clBlack);
  EXPECT_EQ(s->Pixels(5, 5), clRed);
  p->Invalidate();
  uitest::Process();
  EXPECT_EQ(Snapshot(p)->Canvas()->Pixels(40, 20), clWhite);
}

TEST_F(Paint, ColoursAndFontsComeFromTheParentUntilSetOwn) {
  auto* child = new TPainted(form);
  child->SetParentColor(true);
  child->SetParent(p);
  EXPECT_EQ(child->Color(), clWhite);
  p->SetColor(clYellow);
  EXPECT_EQ(child->Color(), clYellow);
  // Setting an own colour clears ParentColor, so the parent's later change to lime does not reach
  // the child.
  child->SetColor(clAqua);
  EXPECT_FALSE(child->ParentColor());
  p->SetColor(clLime);
  EXPECT_EQ(child->Color(), clAqua);

  form->Font()->SetName("DejaVu Serif");
  form->Font()->SetSize(12);
  EXPECT_EQ(p->Font()->Name(), "DejaVu Serif");
  EXPECT_EQ(child->Font()->Size(), 12);
  // A negative height gives the character height in pixels for the 12-point size.
  EXPECT_EQ(child->Font()->Height(), -16);
  // Changing the style clears the child's ParentFont while p keeps following the form, so only p
  // takes the new size of 9.
  child->Font()->SetStyle({fsBold});
  EXPECT_FALSE(child->ParentFont());
  form->Font()->SetSize(9);
  EXPECT_EQ(p->Font()->Size(), 9);
  EXPECT_EQ(child->Font()->Size(), 12);
  EXPECT_TRUE(p->ParentFont());
}

TEST_F(Paint, WindowScrollBarsTakeClientRoomAndReportUse) {
  std::vector<std::string> log;
  auto old = p->WindowProc;
  // The wrapper logs the vertical scroll code and the new client width, then passes each message
  // to the previous procedure.
  p->WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_VSCROLL) log.push_back("vscroll " + std::to_string(LoWord(m.WParam)));
    if (m.Msg == WM_SIZE) log.push_back("size " + std::to_string(LoWord(m.LParam)));
    old(m);
  };
  TScrollInfo si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = 99;
  si.nPage = 10;
  si.nPos = 5;
  SetScrollInfo(p->Handle(), SB_VERT, si, true);
  // The range 0 to 99 exceeds the page of 10, so the bar is shown and takes its width from the
  // client area, reported by one WM_SIZE.
  EXPECT_EQ(p->ClientWidth(), 60 - GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(log, (std::vector<std::string>{"size 44"}));
  EXPECT_EQ(GetScrollPos(p->Handle(), SB_VERT), 5);
  // The user clicks the arrow: the control hears of it; the bar moves only when told.
  QScrollBar* bar = p->Handle()->Scroll[SB_VERT].Bar;
  ASSERT_NE(bar, nullptr);
  log.clear();
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  // A single arrow step sends SB_LINEDOWN (1) and then SB_ENDSCROLL (8), and the position does not
  // change on its own.
  EXPECT_EQ(log, (std::vector<std::string>{"vscroll 1", "vscroll 8"}));
  EXPECT_EQ(GetScrollPos(p->Handle(), SB_VERT), 5);
  // The largest position is 99 - 10 + 1 = 90.
  SetScrollPos(p->Handle(), SB_VERT, 200, true);  // clamped to max - page + 1
  EXPECT_EQ(GetScrollPos(p->Handle(), SB_VERT), 90);
  // A range that needs no scrolling hides the bar again.
  si.fMask = SIF_RANGE | SIF_PAGE;
  si.nMax = 5;
  // A range of 0 to 5 fits inside the page of 10, so the bar is hidden and the full width returns.
  SetScrollInfo(p->Handle(), SB_VERT, si, true);
  EXPECT_EQ(p->ClientWidth(), 60);
}

}  // namespace
