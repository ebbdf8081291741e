// What the edit controls and the grid ask of the window layer besides the standard controls:
// scrolling with the uncovered region, logical-to-device points, outline text metrics, the
// restored place of a maximized form, and the probe for a waiting key press.
#include "framework/base/Services.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {
// Fixture that adds nothing to uitest::UiTest; the tests use its MakeForm to get their forms.
class Support : public uitest::UiTest {};
}  // namespace

TEST_F(Support, ScrollingTellsWhatItUncovered) {
  TForm* form = MakeForm(300, 200);
  auto* c = new TCustomControl(form);
  c->SetBounds(0, 0, 100, 80);
  c->SetParent(form);
  form->Show();
  uitest::Process();
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  TRect bounds;
  // Scrolling the 100x80 control up by 10 leaves its bottom 10 rows uncovered, so the update
  // rectangle is (0,70)-(100,80). One rectangle is a SIMPLEREGION, and the region holds y=75 but
  // not y=65.
  EXPECT_EQ(ScrollWindowEx(c->Handle(), 0, -10, nullptr, nullptr, rgn, &bounds, SW_INVALIDATE), SIMPLEREGION);
  EXPECT_EQ(bounds, Rect(0, 70, 100, 80));
  EXPECT_TRUE(PtInRegion(rgn, 50, 75));
  EXPECT_FALSE(PtInRegion(rgn, 50, 65));
  // A zero shift uncovers nothing, so the result is NULLREGION even when a region is passed.
  EXPECT_EQ(ScrollWindowEx(c->Handle(), 0, 0, nullptr, nullptr, rgn, &bounds, 0), NULLREGION);
  // A diagonal shift of (5,5) uncovers an L-shaped strip along the top and left edges, which takes
  // two rectangles and so is COMPLEXREGION. The region and rectangle outputs may both be null.
  EXPECT_EQ(ScrollWindowEx(c->Handle(), 5, 5, nullptr, nullptr, nullptr, nullptr, 0), COMPLEXREGION);
  DeleteObject(rgn);
  // No window gives RGN_ERROR instead of a region kind.
  EXPECT_EQ(ScrollWindowEx(nullptr, 1, 1, nullptr, nullptr, nullptr, nullptr, 0), RGN_ERROR);
}

TEST_F(Support, LogicalPointsAndOutlineMetrics) {
  HDC dc = GetDC(nullptr);
  // A logical point maps to (x - window origin + viewport origin): (10,20) becomes
  // (0,0)+(1,2)=(1,2), and (15,30) becomes (5,10)+(1,2)=(6,12).
  SetWindowOrgEx(dc, 10, 20, nullptr);
  SetViewportOrgEx(dc, 1, 2, nullptr);
  TPoint pts[2] = {{10, 20}, {15, 30}};
  EXPECT_TRUE(LPtoDP(dc, pts, 2));
  EXPECT_EQ(pts[0], Point(1, 2));
  EXPECT_EQ(pts[1], Point(6, 12));
  // With a null buffer the call returns the size the caller must supply.
  EXPECT_EQ(GetOutlineTextMetrics(dc, 0, nullptr), sizeof(TOutlineTextMetric));
  TOutlineTextMetric otm;
  EXPECT_EQ(GetOutlineTextMetrics(dc, sizeof(otm), &otm), sizeof(otm));
  TTextMetric tm;
  GetTextMetrics(dc, tm);
  EXPECT_EQ(otm.otmTextMetrics.tmHeight, tm.tmHeight);
  EXPECT_EQ(otm.otmAscent + otm.otmDescent, tm.tmHeight);
  EXPECT_GT(otm.otmsXHeight, 0u);
  ReleaseDC(nullptr, dc);
  // A null device context gives 0 bytes.
  EXPECT_EQ(GetOutlineTextMetrics(nullptr, sizeof(otm), &otm), 0u);
}

TEST_F(Support, AMaximizedFormKeepsItsRestoredPlace) {
  TForm* form = MakeForm(300, 200);
  form->Show();
  uitest::Process();
  TWindowPlacement wp;
  ASSERT_TRUE(GetWindowPlacement(form->Handle(), wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  // The restored place is in (left, top, width, height) form, and the form MakeForm(300, 200) made
  // stands at (100,100).
  EXPECT_EQ(wp.rcNormalPosition, Bounds(100, 100, 300, 200));
  form->SetWindowState(wsMaximized);
  // Maximizing is asynchronous, so the test waits up to 500 ms for the width to leave 300. The
  // wait's result is not checked; the showCmd check below catches a failure.
  uitest::WaitFor([&] { return form->Width() != 300; }, 500);
  ASSERT_TRUE(GetWindowPlacement(form->Handle(), wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  EXPECT_EQ(wp.rcNormalPosition, Bounds(100, 100, 300, 200));
  // Changing the restored place while maximized keeps the window maximized. The new place only
  // takes effect on restoring, which the width of 200 below waits for.
  wp.rcNormalPosition = Bounds(40, 50, 200, 100);
  ASSERT_TRUE(SetWindowPlacement(form->Handle(), wp));
  ASSERT_TRUE(GetWindowPlacement(form->Handle(), wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  EXPECT_EQ(wp.rcNormalPosition, Bounds(40, 50, 200, 100));
  form->SetWindowState(wsNormal);
  uitest::WaitFor([&] { return form->Width() == 200; }, 500);
  EXPECT_EQ(form->BoundsRect(), Bounds(40, 50, 200, 100));
}

TEST_F(Support, AKeyPressWaitsWhenOneIsPosted) {
  TForm* form = MakeForm();
  form->Show();
  uitest::Process();
  EXPECT_FALSE(KeyPressWaiting());
  PostMessage(form->Handle(), WM_KEYDOWN, 'A', 0);
  EXPECT_TRUE(KeyPressWaiting());
  TKeyPressProbe old = SetKeyPressProbe([] { return false; });  // a script takes precedence
  EXPECT_FALSE(KeyPressWaiting());
  SetKeyPressProbe(std::move(old));
  uitest::Process();
  EXPECT_FALSE(KeyPressWaiting());
}
