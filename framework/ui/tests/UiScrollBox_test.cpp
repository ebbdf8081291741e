// Scrolling containers: ranges that follow the children, scroll bars that appear when the
// content is larger than the client area, positions that move the children, and the messages of
// the window's scroll bars.
#include "framework/ui/ExtCtrls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

class ScrollBox : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    form = MakeForm(400, 300);
    box = new TScrollBox(form);
    box->SetParent(form);
    box->SetBounds(10, 10, 200, 150);
  }
  TForm* form = nullptr;
  TScrollBox* box = nullptr;
};

TEST_F(ScrollBox, AFarChildBringsBothBarsAndScrollingMovesIt) {
  auto* far = new TPanel(form);
  far->SetParent(box);
  far->SetBounds(1000, 1000, 50, 30);
  form->Show();
  uitest::Process();
  EXPECT_EQ(box->HorzScrollBar()->Range(), 1050);
  EXPECT_EQ(box->VertScrollBar()->Range(), 1030);
  EXPECT_TRUE(box->HorzScrollBar()->IsScrollBarVisible());
  EXPECT_TRUE(box->VertScrollBar()->IsScrollBarVisible());
  // Two-pixel sunken border, and the bars take their width from the client area.
  EXPECT_EQ(box->ClientWidth(), 200 - 4 - GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(box->ClientHeight(), 150 - 4 - GetSystemMetrics(SM_CYHSCROLL));

  box->ScrollBy(-100, -50);
  EXPECT_EQ(far->Left(), 900);
  EXPECT_EQ(far->Top(), 950);
  box->ScrollBy(100, 50);
  EXPECT_EQ(far->Left(), 1000);

  box->VertScrollBar()->SetPosition(400);
  EXPECT_EQ(far->Top(), 600);
  EXPECT_EQ(box->VertScrollBar()->Position(), 400);
  // Positions stop where the far edge meets the client area's.
  box->HorzScrollBar()->SetPosition(100000);
  EXPECT_EQ(box->HorzScrollBar()->Position(), 1050 - box->ClientWidth());
  EXPECT_EQ(far->Left() + far->Width(), box->ClientWidth());
  EXPECT_EQ(GetScrollPos(box->Handle(), SB_HORZ), box->HorzScrollBar()->Position());
  box->HorzScrollBar()->SetPosition(-5);
  EXPECT_EQ(far->Left(), 1000);

  // The window's bars scroll by an increment, a page, or to the ends.
  box->VertScrollBar()->SetPosition(0);
  box->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(box->VertScrollBar()->Position(), 8);
  box->Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(box->VertScrollBar()->Position(), 8 + box->ClientHeight());
  box->Perform(WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(far->Top() + far->Height(), box->ClientHeight());
  box->Perform(WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(far->Top(), 1000);

  // A child brought into view, with the bars' margins around it.
  box->VertScrollBar()->SetMargin(6);
  box->HorzScrollBar()->SetPosition(0);
  box->ScrollInView(far);
  EXPECT_EQ(far->Top() + far->Height() + 6, box->ClientHeight());
  EXPECT_EQ(far->Left() + far->Width(), box->ClientWidth());

  // Without the far child nothing needs scrolling: the bars go and the rest returns to its place.
  delete far;
  uitest::Process();
  EXPECT_FALSE(box->HorzScrollBar()->IsScrollBarVisible());
  EXPECT_FALSE(box->VertScrollBar()->IsScrollBarVisible());
  EXPECT_EQ(box->HorzScrollBar()->Position(), 0);
  EXPECT_EQ(box->VertScrollBar()->Position(), 0);
}

TEST_F(ScrollBox, AlignedChildrenCoverTheRangeAndFocusScrollsIntoView) {
  auto* top = new TPanel(form);
  top->SetParent(box);
  top->SetAlign(alTop);
  top->SetHeight(40);
  auto* low = new TEdit(form);
  low->SetParent(box);
  low->SetBounds(10, 400, 80, 21);
  auto* first = new TEdit(form);
  first->SetParent(box);
  first->SetBounds(10, 50, 80, 21);
  form->Show();
  uitest::Process();
  ASSERT_TRUE(box->VertScrollBar()->IsScrollBarVisible());
  EXPECT_FALSE(box->HorzScrollBar()->IsScrollBarVisible());
  EXPECT_EQ(top->Width(), box->ClientWidth());
  // The aligned panel scrolls with the rest.
  box->VertScrollBar()->SetPosition(30);
  EXPECT_EQ(top->Top(), -30);
  EXPECT_EQ(first->Top(), 20);
  box->VertScrollBar()->SetPosition(0);
  // Moving the focus to a control out of sight scrolls it in.
  low->SetFocus();
  uitest::Process();
  EXPECT_GT(box->VertScrollBar()->Position(), 0);
  EXPECT_LE(low->Top() + low->Height(), box->ClientHeight());
  EXPECT_GE(low->Top(), 0);

  // A range set by hand stays, without AutoScroll.
  box->VertScrollBar()->SetRange(2000);
  EXPECT_FALSE(box->AutoScroll());
  low->SetTop(50);
  EXPECT_EQ(box->VertScrollBar()->Range(), 2000);
  box->SetAutoScroll(true);
  EXPECT_LT(box->VertScrollBar()->Range(), 2000);
}

}  // namespace
