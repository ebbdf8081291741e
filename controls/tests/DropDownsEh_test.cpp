// Drop-down windows: where they go, the grip's corner, the list's rows and incremental search
// (with a clock the test turns), and the calendar offscreen.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "controls/DropDownsEh.h"
#include "framework/base/DateTime.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "framework/ui/Forms.h"
#include "framework/ui/UiInput.h"
#include "framework/ui/WinApi.h"

namespace {

const TRect kWork = Rect(0, 0, 1000, 700);

// An owner that records how its drop-down asked to close.
class TRecordingOwner : public TComponent, public IDropDownOwnerEh {
 public:
  using TComponent::TComponent;
  void CloseUp(bool Accept) override { Closes.push_back(Accept); }
  std::vector<bool> Closes;
};

class DropDowns : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->Initialize();
    SetDropDownWorkAreaEh([](const TRect&) { return kWork; });
  }
  void TearDown() override {
    SetDropDownWorkAreaEh(nullptr);
    SetTickSource(nullptr);
    Application->ProcessMessages();
  }
};

}  // namespace

TEST_F(DropDowns, BelowWhenItFitsElseAboveElseOnTheLargerSide) {
  // Room below.
  TDropDownBoundsEh b = CalcDropDownBoundsEh(Rect(100, 100, 250, 121), {150, 200}, daLeft, kWork);
  EXPECT_EQ(b.Pos, Point(100, 121));
  EXPECT_EQ(b.Height, 200);
  EXPECT_EQ(b.Sides, (std::vector<int>{3, 1}));
  // Near the bottom with room above: above, and the grip goes to a top corner.
  b = CalcDropDownBoundsEh(Rect(100, 600, 250, 621), {150, 200}, daLeft, kWork);
  EXPECT_EQ(b.Pos, Point(100, 400));
  EXPECT_EQ(b.Sides, (std::vector<int>{2, 1}));
  int corner = 2;
  for (int side : b.Sides) corner = TSizeGripEh::PositionForSide(corner, side);
  EXPECT_EQ(corner, 1);
  // Taller than both spaces: shortened to the larger one (below, 379 against 300).
  b = CalcDropDownBoundsEh(Rect(100, 300, 250, 321), {150, 500}, daLeft, kWork);
  EXPECT_EQ(b.Pos, Point(100, 321));
  EXPECT_EQ(b.Height, 379);
  b = CalcDropDownBoundsEh(Rect(100, 380, 250, 401), {150, 500}, daLeft, kWork);
  EXPECT_EQ(b.Pos, Point(100, 0));
  EXPECT_EQ(b.Height, 380);
}

TEST_F(DropDowns, SidewaysTheWindowStaysInsideTheWorkArea) {
  // Right-aligned past the left edge: moved right, the grip to the right.
  TDropDownBoundsEh b = CalcDropDownBoundsEh(Rect(10, 100, 60, 121), {200, 100}, daRight, kWork);
  EXPECT_EQ(b.Pos.X, 0);
  EXPECT_EQ(b.Sides.back(), 1);
  // Right-aligned with room: its right edge on the owner's, the grip to the left.
  b = CalcDropDownBoundsEh(Rect(500, 100, 550, 121), {200, 100}, daRight, kWork);
  EXPECT_EQ(b.Pos.X, 350);
  EXPECT_EQ(b.Sides.back(), 0);
  b = CalcDropDownBoundsEh(Rect(500, 100, 550, 121), {150, 100}, daCenter, kWork);
  EXPECT_EQ(b.Pos.X, 450);
  // Past the right edge: moved left; wider than the work area: as wide as it.
  b = CalcDropDownBoundsEh(Rect(900, 100, 950, 121), {200, 100}, daLeft, kWork);
  EXPECT_EQ(b.Pos.X, 800);
  EXPECT_EQ(b.Sides.back(), 0);
  b = CalcDropDownBoundsEh(Rect(100, 100, 150, 121), {1500, 100}, daLeft, kWork);
  EXPECT_EQ(b.Width, 1000);
  EXPECT_EQ(b.Pos.X, 0);
}

TEST_F(DropDowns, AnOwnerWithNoRoomOnEitherSideStillGetsOneRow) {
  // The owner reaches below the work area and starts at its top: no room below, none above.
  TDropDownBoundsEh b = CalcDropDownBoundsEh(Rect(100, 0, 250, 720), {150, 116}, daLeft, kWork, 20);
  EXPECT_EQ(b.Height, 20);
  EXPECT_EQ(b.Pos.Y, -20);
  // The list itself never goes below one row, whatever height it is given.
  auto owner = std::make_unique<TRecordingOwner>(nullptr);
  auto* list = new TPopupListboxEh(owner.get());
  list->SetItemHeight(16);
  list->SetHeight(0);
  EXPECT_EQ(list->RowCount(), 1);
  EXPECT_EQ(list->Height(), 16 + list->BorderHeight());
  list->SetHeight(16 * 5 + list->BorderHeight() + 7);
  EXPECT_EQ(list->RowCount(), 5);
  EXPECT_EQ(list->Height(), 16 * 5 + list->BorderHeight());
  list->SetRowCount(0);
  EXPECT_EQ(list->RowCount(), 1);
  // Placed beside its owner with that floor.
  list->SetRowCount(7);
  const TPoint p = CalcDropDownBoundsEh(Rect(100, 0, 250, 720), list, daLeft, 16 + list->BorderHeight());
  EXPECT_EQ(list->RowCount(), 1);
  EXPECT_EQ(p.Y, -(16 + list->BorderHeight()));
}

TEST_F(DropDowns, TheGripMovesToTheFreeCorner) {
  EXPECT_EQ(TSizeGripEh::PositionForSide(2, 2), 1);
  EXPECT_EQ(TSizeGripEh::PositionForSide(0, 3), 3);
  EXPECT_EQ(TSizeGripEh::PositionForSide(1, 1), 1);
  EXPECT_EQ(TSizeGripEh::PositionForSide(1, 0), 0);
  EXPECT_EQ(TSizeGripEh::PositionForSide(2, 0), 3);
  EXPECT_EQ(TSizeGripEh::PositionForSide(3, 1), 2);
  EXPECT_EQ(TSizeGripEh::PositionForSide(3, 2), 0);
  EXPECT_EQ(TSizeGripEh::PositionForSide(1, 3), 2);
  EXPECT_EQ(TSizeGripEh::TrianglePoints(2, 16, 16), (std::vector<TPoint>{{0, 16}, {16, 16}, {16, 0}}));
  // A list told its side moves its grip there.
  auto owner = std::make_unique<TRecordingOwner>(nullptr);
  auto* list = new TPopupListboxEh(owner.get());
  list->SetItemHeight(16);
  list->SetBounds(0, 0, 150, 100);
  list->Perform(WM_SIZEGRIPSIDEEH, 2, 0);
  EXPECT_EQ(list->SizeGrip()->Position(), 1);
  list->SizeGrip()->UpdatePosition();
  EXPECT_EQ(list->SizeGrip()->Left(), list->ClientWidth() - list->SizeGrip()->Width());
  EXPECT_EQ(list->SizeGrip()->Top(), 0);
}

TEST_F(DropDowns, TheGripResizesTheListWithinTheWorkArea) {
  auto owner = std::make_unique<TRecordingOwner>(nullptr);
  auto* list = new TPopupListboxEh(owner.get());
  for (int i = 0; i < 20; ++i) list->Items()->Add("row " + std::to_string(i));
  list->SetItemHeight(16);
  list->SetBounds(800, 300, 150, 16 * 5 + list->BorderHeight());
  SetWindowPos(list->Handle(), HWND_TOP, 800, 300, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  TSizeGripEh* grip = list->SizeGrip();
  grip->SetVisible(true);
  int resized = 0;
  grip->OnParentResized = [&](TObject*) { ++resized; };
  const TPoint at{grip->Width() / 2, grip->Height() / 2};
  MouseInput(grip, miDown, mbLeft, at, {ssLeft});
  MouseInput(grip, miMove, mbLeft, {at.X + 30, at.Y + 33}, {ssLeft});
  EXPECT_EQ(list->Width(), 180);
  EXPECT_EQ(list->RowCount(), 7);  // 5 rows and 33 pixels: whole rows only
  EXPECT_EQ(resized, 1);
  // Not past the work area's right edge.
  MouseInput(grip, miMove, mbLeft, {at.X + 400, at.Y + 33}, {ssLeft});
  EXPECT_EQ(list->Left() + list->Width(), 1000);
  MouseInput(grip, miUp, mbLeft, {at.X + 400, at.Y + 33});
  EXPECT_EQ(grip->Left(), list->ClientWidth() - grip->Width());
  EXPECT_EQ(grip->Top(), list->ClientHeight() - grip->Height());
  EXPECT_TRUE(list->SizeGripResized());
}

TEST_F(DropDowns, TypedLettersSearchTheListUntilAPauseOfTwoSeconds) {
  DWORD now = 10000;
  SetTickSource([&] { return now; });
  auto owner = std::make_unique<TRecordingOwner>(nullptr);
  auto* list = new TPopupListboxEh(owner.get());
  for (const char* s : {"Абрамов", "Бобров", "Борисов", "Васильев"}) list->Items()->Add(Utf8ToAnsi(s));
  auto type = [&](const char* utf8) {
    list->Perform(WM_CHAR, static_cast<unsigned char>(Utf8ToAnsi(utf8)[0]), 0);
  };
  type("Б");
  EXPECT_EQ(list->ItemIndex(), 1);
  now += 1500;
  type("о");
  type("р");
  EXPECT_EQ(list->SearchText(), "Бор"_a);
  EXPECT_EQ(list->ItemIndex(), 2);
  now += 2100;
  type("в");  // a new search: "в", not "Борв"
  EXPECT_EQ(list->SearchText(), "в"_a);
  EXPECT_EQ(list->ItemIndex(), 3);
  list->Perform(WM_CHAR, 27, 0);
  EXPECT_EQ(list->SearchText(), "");
  for (int i = 0; i < 40; ++i) list->Perform(WM_CHAR, 'x', 0);
  EXPECT_EQ(list->SearchText().size(), 32u);
  EXPECT_FALSE(list->CanFocus());
}

TEST_F(DropDowns, TheCalendarTakesADayButNotItsNavigation) {
  auto owner = std::make_unique<TRecordingOwner>(nullptr);
  auto* cal = new TPopupMonthCalendarEh(owner.get());
  cal->SetDate(EncodeDate(2024, 3, 15));
  cal->HandleNeeded();
  const TSize size = cal->RequiredSize();
  EXPECT_EQ(cal->Width(), size.cx);
  EXPECT_EQ(cal->Height(), size.cy);
  SetWindowPos(cal->Handle(), HWND_TOP, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  Application->ProcessMessages();
  // Find a day of the month and the button of the previous month.
  TPoint day{-1, -1}, previous{-1, -1};
  TDateTime dayDate = 0;
  for (int y = 0; y < cal->ClientHeight(); y += 2)
    for (int x = 0; x < cal->ClientWidth(); x += 2) {
      TMCHitTestInfo info;
      info.pt = Point(x, y);
      const UINT hit = static_cast<UINT>(cal->Perform(MCM_HITTEST, 0, PtrToLParam(&info)));
      if (hit == MCHT_CALENDARDATE && day.X < 0 && info.st.wDay == 20) {
        day = info.pt;
        dayDate = EncodeDate(info.st.wYear, info.st.wMonth, info.st.wDay);
      }
      if (hit == MCHT_TITLEBTNPREV && previous.X < 0) previous = info.pt;
    }
  ASSERT_GE(day.X, 0);
  ASSERT_GE(previous.X, 0);
  NativeMouseClick(cal, previous);
  Application->ProcessMessages();
  EXPECT_TRUE(owner->Closes.empty());
  // The month moved back; find the 20th again.
  day = {-1, -1};
  for (int y = 0; y < cal->ClientHeight() && day.X < 0; y += 2)
    for (int x = 0; x < cal->ClientWidth(); x += 2) {
      TMCHitTestInfo info;
      info.pt = Point(x, y);
      if (static_cast<UINT>(cal->Perform(MCM_HITTEST, 0, PtrToLParam(&info))) == MCHT_CALENDARDATE &&
          info.st.wDay == 20) {
        day = info.pt;
        dayDate = EncodeDate(info.st.wYear, info.st.wMonth, info.st.wDay);
        break;
      }
    }
  ASSERT_GE(day.X, 0);
  EXPECT_EQ(dayDate, EncodeDate(2024, 2, 20));
  NativeMouseClick(cal, day);
  Application->ProcessMessages();
  EXPECT_EQ(owner->Closes, (std::vector<bool>{true}));
  EXPECT_EQ(cal->Date(), dayDate);
  // Enter accepts, Escape does not; both are claimed from the form.
  EXPECT_EQ(cal->Perform(CM_WANTSPECIALKEY, VK_ESCAPE, 0), 1);
  cal->Perform(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(owner->Closes, (std::vector<bool>{true, false, true}));
  // The wheel moves a day; the focus leaving closes it.
  const TDateTime date = cal->Date();
  cal->Perform(CM_MOUSEWHEEL, MakeWParam(0, -120), 0);
  EXPECT_EQ(cal->Date(), date + 1);
  cal->Perform(WM_POPUPCLOSEUPEH, 0, 0);
  EXPECT_EQ(owner->Closes.back(), false);
}
