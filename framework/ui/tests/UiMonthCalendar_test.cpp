// The month calendar: where its parts lie, which days a month's page shows, its Russian names
// and Monday-first week as painted, what it answers about its size and points, and how the mouse
// and the keys move the chosen day within its limits.
#include <limits>

#include "framework/base/DateTime.h"
#include "framework/base/Text.h"
#include "framework/ui/ComCtrls.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/UiInput.h"
#include "framework/ui/tests/UiTestSupport.h"

namespace {

TPoint Centre(const TRect& r) { return Point((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }

class MonthCalendar : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetClock([] { return EncodeDate(2024, 1, 20) + 0.5; });
    form = MakeForm(400, 300);
  }
  void TearDown() override {
    UiTest::TearDown();
    SetClock(nullptr);
  }
  TMonthCalendar* AddCalendar(TDateTime date) {
    auto* cal = new TMonthCalendar(form);
    cal->SetParent(form);
    cal->SetDate(date);
    TRect minimum;
    cal->Perform(MCM_GETMINREQRECT, 0, PtrToLParam(&minimum));
    cal->SetBounds(10, 10, minimum.Width(), minimum.Height());
    return cal;
  }
  // The pixels of r in shot against text drawn alone on the same ground in the same font.
  static int Differences(TBitmap& shot, const TRect& r, TFont* font, TColor ink, TColor ground,
                         std::string_view text, unsigned format) {
    TBitmap ref(r.Width(), r.Height());
    TCanvas* c = ref.Canvas();
    c->Brush()->SetColor(ground);
    c->FillRect(Rect(0, 0, r.Width(), r.Height()));
    c->SetFont(font);
    c->Font()->SetColor(ink);
    c->Brush()->SetStyle(bsClear);
    TRect box = Rect(0, 0, r.Width(), r.Height());
    DrawText(c->Handle(), text, box, format | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    int differing = 0;
    for (int y = 0; y < r.Height(); ++y)
      for (int x = 0; x < r.Width(); ++x)
        differing += shot.Canvas()->Pixels(r.Left + x, r.Top + y) != c->Pixels(x, y);
    return differing;
  }
  TForm* form = nullptr;
};

}  // namespace

TEST(MonthCalendarLayout, PartsStackDownwardsAndPointsFindThem) {
  TMonthCalendarLayout::TMeasures m;
  m.TextHeight = 13;
  m.CellTextWidth = 14;
  m.WidestTitleWidth = 100;
  m.MonthWidth = 30;
  m.SpaceWidth = 4;
  m.YearWidth = 28;
  m.TodayWidth = 110;
  const TMonthCalendarLayout l = TMonthCalendarLayout::Make(m, 0, 0);
  EXPECT_EQ(l.CellWidth, 24);
  EXPECT_EQ(l.CellHeight, 16);
  // Title, weekday names, the line, six rows of days, the today line, from top to bottom.
  EXPECT_LT(l.Title.Bottom, l.DayNames.Top);
  EXPECT_LT(l.DayNames.Bottom, l.Days.Top);
  EXPECT_EQ(l.Days.Height(), 6 * l.CellHeight);
  EXPECT_EQ(l.Days.Width(), 7 * l.CellWidth);
  EXPECT_LT(l.Days.Bottom, l.Today.Top);
  EXPECT_EQ(l.MinSize.cy, l.Today.Bottom + 2);
  EXPECT_GE(l.MinSize.cx, l.Days.Width() + 8);
  EXPECT_GE(l.MinSize.cx, m.WidestTitleWidth + l.PrevButton.Width() + l.NextButton.Width());
  // The buttons at the title's ends, the month and year centred between them.
  EXPECT_EQ(l.PrevButton.Top - l.Title.Top, l.Title.Bottom - l.PrevButton.Bottom);
  EXPECT_EQ(l.PrevButton.Left - l.Title.Left, l.Title.Right - l.NextButton.Right);
  EXPECT_NEAR(l.TitleMonth.Left - l.Title.Left, l.Title.Right - l.TitleYear.Right, 1);
  EXPECT_EQ(l.TitleYear.Left - l.TitleMonth.Right, m.SpaceWidth);

  // A wider client centres the days; the least size stays.
  const TMonthCalendarLayout wide = TMonthCalendarLayout::Make(m, l.MinSize.cx + 40, l.MinSize.cy + 30);
  EXPECT_EQ(wide.Days.Left, l.Days.Left + 20);
  EXPECT_EQ(wide.MinSize, l.MinSize);
  int cell = -1;
  EXPECT_EQ(wide.HitTest(Centre(wide.PrevButton), cell), MCHT_TITLEBTNPREV);
  EXPECT_EQ(wide.HitTest(Centre(wide.NextButton), cell), MCHT_TITLEBTNNEXT);
  EXPECT_EQ(wide.HitTest(Centre(wide.TitleMonth), cell), MCHT_TITLEMONTH);
  EXPECT_EQ(wide.HitTest(Centre(wide.TitleYear), cell), MCHT_TITLEYEAR);
  EXPECT_EQ(wide.HitTest(Point(wide.TitleMonth.Left - 3, wide.Title.Top + 3), cell), MCHT_TITLEBK);
  EXPECT_EQ(wide.HitTest(Centre(wide.DayNames), cell), MCHT_CALENDARDAY);
  EXPECT_EQ(wide.HitTest(Centre(wide.Today), cell), MCHT_TODAYLINK);
  EXPECT_EQ(wide.HitTest(Point(wide.Days.Left - 1, wide.Days.Top), cell), MCHT_CALENDARBK);
  EXPECT_EQ(cell, -1);
  EXPECT_EQ(wide.HitTest(Centre(wide.Cell(2, 3)), cell), MCHT_CALENDARDATE);
  EXPECT_EQ(cell, 17);
  EXPECT_EQ(wide.HitTest(Point(wide.Days.Right - 1, wide.Days.Bottom - 1), cell), MCHT_CALENDARDATE);
  EXPECT_EQ(cell, 41);
  EXPECT_EQ(wide.HitTest(Point(wide.ClientWidth, 5), cell), MCHT_NOWHERE);
  EXPECT_EQ(wide.HitTest(Point(5, -1), cell), MCHT_NOWHERE);
}

TEST(MonthCalendarPage, TheFirstRowHoldsTheFirstDayOrTheWholeWeekBefore) {
  // March 2024 begins on a Friday: Monday 26 February opens the page.
  EXPECT_EQ(TMonthCalendar::FirstShownDay(2024, 3, 1), EncodeDate(2024, 2, 26));
  EXPECT_EQ(TMonthCalendar::FirstShownDay(2024, 3, 0), EncodeDate(2024, 2, 25));  // Sunday first
  // January 2024 begins on a Monday: the week before fills the first row.
  EXPECT_EQ(TMonthCalendar::FirstShownDay(2024, 1, 1), EncodeDate(2023, 12, 25));
  EXPECT_EQ(TMonthCalendar::FirstShownDay(2024, 1, 0), EncodeDate(2023, 12, 31));
  // February 2015: 28 days from a Sunday; with Sunday first a whole week before and two after.
  EXPECT_EQ(TMonthCalendar::FirstShownDay(2015, 2, 0), EncodeDate(2015, 1, 25));
  EXPECT_EQ(TMonthCalendar::FirstShownDay(1, 1, 1), EncodeDate(1, 1, 1) - 7);
}

TEST_F(MonthCalendar, ShowsRussianNamesFromMondayAndTodayAtTheFoot) {
  auto* cal = AddCalendar(EncodeDate(2024, 3, 15));
  cal->SetTabStop(false);  // no focus frame round the chosen day
  form->Show();
  uitest::Process();
  TBitmap shot(cal->Width(), cal->Height());
  cal->PaintTo(shot.Canvas(), 0, 0);
  const TMonthCalendarLayout l = cal->Layout();
  TFont bold;
  bold.Assign(cal->Font());
  bold.SetStyle(bold.Style() << fsBold);
  EXPECT_EQ(Differences(shot, l.TitleMonth, &bold, clCaptionText, clActiveCaption, "Март"_a, DT_LEFT), 0);
  EXPECT_EQ(Differences(shot, l.TitleYear, &bold, clCaptionText, clActiveCaption, "2024", DT_LEFT), 0);
  const char* names[] = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
  for (int col = 0; col < 7; ++col) {
    const TRect r = Bounds(l.DayNames.Left + col * l.CellWidth, l.DayNames.Top, l.CellWidth, l.CellHeight);
    EXPECT_EQ(Differences(shot, r, cal->Font(), clActiveCaption, clWindow, Utf8ToAnsi(names[col]), DT_CENTER),
              0)
        << names[col];
  }
  // 26 February, grey, opens the page; the 15th on the highlight.
  EXPECT_EQ(Differences(shot, l.Cell(0, 0), cal->Font(), clGrayText, clWindow, "26", DT_CENTER), 0);
  EXPECT_EQ(Differences(shot, l.Cell(2, 4), cal->Font(), clHighlightText, clHighlight, "15", DT_CENTER), 0);
  EXPECT_EQ(Differences(shot, l.Cell(0, 4), cal->Font(), clWindowText, clWindow, "1", DT_CENTER), 0);
  // Today's line in bold after its red mark.
  const TRect today = Rect(l.Today.Left + l.CellWidth + 4, l.Today.Top, l.Today.Right, l.Today.Bottom);
  EXPECT_EQ(Differences(shot, today, &bold, clWindowText, clWindow, "Сегодня: 20.01.2024"_a, DT_LEFT), 0);
  EXPECT_EQ(ColorToRGB(shot.Canvas()->Pixels(l.Today.Left + 2, l.Today.Top + 4)), ColorToRGB(clRed));

  // Sunday first: the first column is Sunday's.
  cal->SetFirstDayOfWeek(0);
  uitest::Process();
  cal->PaintTo(shot.Canvas(), 0, 0);
  EXPECT_EQ(Differences(shot, Bounds(l.DayNames.Left, l.DayNames.Top, l.CellWidth, l.CellHeight), cal->Font(),
                        clActiveCaption, clWindow, "Вс"_a, DT_CENTER),
            0);
  EXPECT_EQ(Differences(shot, l.Cell(0, 0), cal->Font(), clGrayText, clWindow, "25", DT_CENTER), 0);
}

TEST_F(MonthCalendar, AnswersItsSizeHitTestsAndKeysInAPopup) {
  auto* cal = AddCalendar(EncodeDate(2024, 1, 10));
  form->Show();
  uitest::Process();
  TRect minimum;
  EXPECT_EQ(cal->Perform(MCM_GETMINREQRECT, 0, PtrToLParam(&minimum)), 1);
  EXPECT_EQ(minimum, Rect(0, 0, cal->Layout().MinSize.cx, cal->Layout().MinSize.cy));
  EXPECT_GT(minimum.Width(), 100);
  EXPECT_GT(minimum.Height(), 100);

  const TMonthCalendarLayout l = cal->Layout();
  TMCHitTestInfo info;
  info.pt = Centre(l.Cell(3, 0));  // 25 December 2023 opens January 2024's page
  EXPECT_EQ(cal->Perform(MCM_HITTEST, 0, PtrToLParam(&info)), MCHT_CALENDARDATE);
  EXPECT_EQ(info.st.wYear, 2024);
  EXPECT_EQ(info.st.wMonth, 1);
  EXPECT_EQ(info.st.wDay, 15);
  EXPECT_EQ(info.st.wDayOfWeek, 1);  // a Monday
  info.pt = Centre(l.Cell(0, 6));    // December's last day leads January 2024's first row
  EXPECT_EQ(cal->Perform(MCM_HITTEST, 0, PtrToLParam(&info)), MCHT_CALENDARDATEPREV);
  EXPECT_EQ(info.st.wDay, 31);
  EXPECT_EQ(info.st.wMonth, 12);
  EXPECT_EQ(info.st.wYear, 2023);
  info.pt = Centre(l.Cell(5, 4));  // February's second day in the last row
  EXPECT_EQ(cal->Perform(MCM_HITTEST, 0, PtrToLParam(&info)), MCHT_CALENDARDATENEXT);
  EXPECT_EQ(info.st.wDay, 2);
  EXPECT_EQ(info.st.wMonth, 2);
  info.pt = Centre(l.PrevButton);
  EXPECT_EQ(cal->Perform(MCM_HITTEST, 0, PtrToLParam(&info)), MCHT_TITLEBTNPREV);
  EXPECT_EQ(info.st.wYear, 0);
  info.pt = TPoint{-5, -5};
  EXPECT_EQ(cal->Perform(MCM_HITTEST, 0, PtrToLParam(&info)), MCHT_NOWHERE);

  // In a popup that never takes the focus, keys come from the edit that opened it.
  class TPopupCalendar : public TMonthCalendar {
   public:
    using TMonthCalendar::TMonthCalendar;

   protected:
    void CreateParams(TCreateParams& p) override {
      TMonthCalendar::CreateParams(p);
      p.Style = (p.Style & ~WS_CHILD) | WS_POPUP;
    }
  };
  auto* popup = new TPopupCalendar(form);
  popup->SetParent(form);
  popup->SetTabStop(false);
  popup->SetDate(EncodeDate(2024, 1, 10));
  popup->SetBounds(50, 50, 260, 180);
  popup->Show();
  uitest::Process();
  ASSERT_TRUE(popup->HandleAllocated());
  ASSERT_TRUE(popup->WindowHandle()->Popup);
  int changes = 0;
  popup->OnChange = [&](TObject*) { ++changes; };
  popup->Perform(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(popup->Date(), EncodeDate(2024, 1, 11));
  popup->Perform(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(popup->Date(), EncodeDate(2024, 1, 18));
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(popup->Focused());
  // A click on a day does not take the focus from the edit either.
  MouseClick(popup, Centre(popup->Layout().Cell(4, 2)));
  EXPECT_EQ(popup->Date(), EncodeDate(2024, 1, 24));
  EXPECT_FALSE(popup->Focused());
}

TEST_F(MonthCalendar, KeysMoveTheDayAsTheWindowSystemsCalendarDoes) {
  auto* cal = AddCalendar(EncodeDate(2024, 1, 31));
  form->Show();
  uitest::Process();
  cal->SetFocus();
  uitest::Process();
  ASSERT_TRUE(cal->Focused());
  int confirmed = 0;
  cal->OnDblClick = [&](TObject*) { ++confirmed; };
  KeyClick(VK_NEXT);
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 2, 29)) << "a month on, the day kept within February";
  KeyClick(VK_NEXT, {ssCtrl});
  EXPECT_EQ(cal->Date(), EncodeDate(2025, 2, 28));
  KeyClick(VK_PRIOR, {ssCtrl});
  KeyClick(VK_PRIOR);
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 1, 28));
  KeyClick(VK_HOME);
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 1, 1));
  KeyClick(VK_LEFT);
  EXPECT_EQ(cal->Date(), EncodeDate(2023, 12, 31));
  KeyClick(VK_END);
  EXPECT_EQ(cal->Date(), EncodeDate(2023, 12, 31));
  KeyClick(VK_UP);
  EXPECT_EQ(cal->Date(), EncodeDate(2023, 12, 24));
  EXPECT_EQ(confirmed, 0);
  KeyClick(VK_RETURN);
  EXPECT_EQ(confirmed, 1);
  EXPECT_TRUE(cal->Focused());
  // The days end with the last of 9999 and begin with the first of year 1.
  cal->SetDate(EncodeDate(9999, 12, 31));
  KeyClick(VK_RIGHT);
  KeyClick(VK_NEXT);
  KeyClick(VK_NEXT, {ssCtrl});
  EXPECT_EQ(cal->Date(), EncodeDate(9999, 12, 31));
  cal->SetDate(EncodeDate(1, 1, 3));
  KeyClick(VK_UP);
  KeyClick(VK_PRIOR);
  EXPECT_EQ(cal->Date(), EncodeDate(1, 1, 1));
  cal->SetDate(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(cal->Date(), EncodeDate(1, 1, 1));
  uitest::Process();  // and paints
}

TEST_F(MonthCalendar, TheMouseChoosesDaysTurnsMonthsAndKeepsWithinLimits) {
  auto* cal = AddCalendar(EncodeDate(2024, 3, 15));
  form->Show();
  uitest::Process();
  int clicks = 0, changes = 0, confirmed = 0;
  cal->OnClick = [&](TObject*) { ++clicks; };
  cal->OnChange = [&](TObject*) { ++changes; };
  cal->OnDblClick = [&](TObject*) { ++confirmed; };
  TMonthCalendarLayout l = cal->Layout();
  MouseClick(cal, Centre(l.Cell(1, 2)));  // Wednesday 6 March
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 3, 6));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(cal->Focused());
  // A day of the next month shown with this one turns the page there.
  MouseClick(cal, Centre(l.Cell(5, 0)));
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 4, 1));
  // The title's buttons turn a month each, the day kept; they report no chosen day.
  MouseClick(cal, Centre(l.PrevButton));
  MouseClick(cal, Centre(l.PrevButton));
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 2, 1));
  MouseClick(cal, Centre(l.NextButton));
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 3, 1));
  EXPECT_EQ(clicks, 2);
  // The weekday names and the title's text choose nothing.
  MouseClick(cal, Centre(l.DayNames));
  MouseClick(cal, Centre(l.TitleMonth));
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 3, 1));
  EXPECT_EQ(clicks, 2);
  // The today line chooses today.
  MouseClick(cal, Centre(cal->Layout().Today));
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 1, 20));
  EXPECT_EQ(clicks, 3);
  // A double click confirms the day.
  l = cal->Layout();
  MouseDoubleClick(cal, Centre(l.Cell(2, 3)));
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 1, 11));
  EXPECT_EQ(confirmed, 1);

  // Days beyond the limits cannot be chosen; the limits pull the day in.
  cal->SetMinDate(EncodeDate(2024, 1, 8));
  cal->SetMaxDate(EncodeDate(2024, 1, 25));
  const int before = changes;
  MouseClick(cal, Centre(l.Cell(1, 0)));  // 1 January
  MouseClick(cal, Centre(l.Cell(4, 4)));  // 26 January
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 1, 11));
  EXPECT_EQ(changes, before);
  MouseClick(cal, Centre(l.NextButton));
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 1, 25));
  KeyClick(VK_HOME);
  EXPECT_EQ(cal->Date(), EncodeDate(2024, 1, 8));
}

TEST_F(MonthCalendar, KeepsItsDateWithinLimits) {
  auto* cal = new TMonthCalendar(form);
  cal->SetParent(form);
  int changes = 0;
  cal->OnChange = [&](TObject*) { ++changes; };
  cal->SetDate(EncodeDate(2008, 3, 15) + 0.75);
  EXPECT_EQ(cal->Date(), EncodeDate(2008, 3, 15)) << "the day without its time";
  EXPECT_EQ(changes, 1);
  cal->SetMinDate(EncodeDate(2008, 4, 1));
  EXPECT_EQ(cal->Date(), EncodeDate(2008, 4, 1));
  cal->SetMaxDate(EncodeDate(2008, 4, 30));
  cal->SetDate(EncodeDate(2009, 1, 1));
  EXPECT_EQ(cal->Date(), EncodeDate(2008, 4, 30));
  form->Show();
  uitest::Process();
  cal->SetDate(EncodeDate(2008, 4, 10));
  // The page shows April 2008: the user's choice of the 12th (a Saturday) is reported.
  TMCHitTestInfo info;
  info.pt = Centre(cal->Layout().Cell(1, 5));
  EXPECT_EQ(cal->Perform(MCM_HITTEST, 0, PtrToLParam(&info)), MCHT_CALENDARDATE);
  EXPECT_EQ(info.st.wDay, 12);
  MouseClick(cal, info.pt);
  EXPECT_EQ(cal->Date(), EncodeDate(2008, 4, 12));
}
