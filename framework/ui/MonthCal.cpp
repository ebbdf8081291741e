// The month calendar: one month's page painted by the control itself, in the look of the window
// system's calendar, its names from the program's format settings.
#include <algorithm>
#include <cmath>

#include "framework/base/Format.h"
#include "framework/base/Text.h"
#include "framework/ui/ComCtrls.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/WinApi.h"

// ---- Layout
// ------------------------------------------------------------------------------------------------

namespace {

constexpr int kEdge = 2;         // around the title band and under the today line
constexpr int kGridInset = 4;    // the least room left and right of the day rows
constexpr int kButtonInset = 3;  // the title's buttons inside the band

}  // namespace

// Builds the whole page from text measures alone: each band is stacked under the one before it,
// and the width grows to the least one that fits the grid, the widest title between its buttons,
// and the today line. For example, CellTextWidth 14 gives cells 24 wide and a grid of 168, so at
// least 176. The client height is only kept for HitTest.
TMonthCalendarLayout TMonthCalendarLayout::Make(const TMeasures& m, int clientWidth, int clientHeight) {
  TMonthCalendarLayout l;
  // The floors of 1 keep CellWidth and CellHeight above zero, so the divisions in HitTest always
  // have a divisor.
  l.CellWidth = std::max(m.CellTextWidth, 1) + 10;
  l.CellHeight = std::max(m.TextHeight, 1) + 3;
  const int titleHeight = std::max(m.TextHeight, 1) + 10;
  // The buttons are square and fill the band less their inset on both sides. For example,
  // TextHeight 13 gives a title 23 high and buttons of 17.
  const int button = titleHeight - 2 * kButtonInset;
  const int todayMark = l.CellWidth;
  const int gridWidth = 7 * l.CellWidth;
  // The title candidate puts, on each side, the inset, a button and 8 pixels of gap around the
  // widest title. For example, a title of 100 with buttons of 17 needs 100 + 2*(3+17+8) + 2*2 =
  // 160.
  const int minWidth =
      std::max({gridWidth + 2 * kGridInset, m.WidestTitleWidth + 2 * (kButtonInset + button + 8) + 2 * kEdge,
                todayMark + 4 + m.TodayWidth + 2 * kGridInset});
  const int width = std::max(clientWidth, minWidth);

  l.Title = Rect(kEdge, kEdge, width - kEdge, kEdge + titleHeight);
  l.PrevButton = Bounds(l.Title.Left + kButtonInset, l.Title.Top + kButtonInset, button, button);
  l.NextButton = Bounds(l.Title.Right - kButtonInset - button, l.Title.Top + kButtonInset, button, button);
  const int textWidth = m.MonthWidth + m.SpaceWidth + m.YearWidth;
  // The title is centred on the shown month's own width, not the widest one, so the month and year
  // sit together in the middle whatever the month.
  const int textLeft = l.Title.Left + (l.Title.Width() - textWidth) / 2;
  l.TitleMonth = Rect(textLeft, l.Title.Top, textLeft + m.MonthWidth, l.Title.Bottom);
  l.TitleYear = Rect(l.TitleMonth.Right + m.SpaceWidth, l.Title.Top,
                     l.TitleMonth.Right + m.SpaceWidth + m.YearWidth, l.Title.Bottom);

  const int gridLeft = std::max(kGridInset, (width - gridWidth) / 2);
  l.DayNames = Bounds(gridLeft, l.Title.Bottom + 2, gridWidth, l.CellHeight);
  l.Days = Bounds(gridLeft, l.DayNames.Bottom + 2, gridWidth, 6 * l.CellHeight);
  l.Today = Bounds(gridLeft, l.Days.Bottom + 2, todayMark + 4 + m.TodayWidth, l.CellHeight + 2);
  l.MinSize = TSize{minWidth, l.Today.Bottom + kEdge};
  // The client size is kept so HitTest turns away points outside the real client area, even when
  // the layout is wider than the control.
  l.ClientWidth = clientWidth;
  l.ClientHeight = clientHeight;
  return l;
}

TRect TMonthCalendarLayout::Cell(int row, int col) const {
  return Bounds(Days.Left + col * CellWidth, Days.Top + row * CellHeight, CellWidth, CellHeight);
}

// The buttons and the month and year lie inside Title, so they are tested before it, and the first
// match wins. PtInRect leaves out right and bottom edges, so a point in Days always yields a cell
// from 0 to 41. Cell is -1 unless the date grid is hit.
UINT TMonthCalendarLayout::HitTest(TPoint p, int& cell) const {
  cell = -1;
  if (p.X < 0 || p.Y < 0 || p.X >= ClientWidth || p.Y >= ClientHeight) return MCHT_NOWHERE;
  if (PtInRect(PrevButton, p)) return MCHT_TITLEBTNPREV;
  if (PtInRect(NextButton, p)) return MCHT_TITLEBTNNEXT;
  if (PtInRect(TitleMonth, p)) return MCHT_TITLEMONTH;
  if (PtInRect(TitleYear, p)) return MCHT_TITLEYEAR;
  if (PtInRect(Title, p)) return MCHT_TITLEBK;
  if (PtInRect(DayNames, p)) return MCHT_CALENDARDAY;
  if (PtInRect(Days, p)) {
    // Row times 7 plus column. For example, with cells of 24 by 16, a point 50 right and 35 down
    // from Days' corner is row 2, column 2, which is cell 16.
    cell = (p.Y - Days.Top) / CellHeight * 7 + (p.X - Days.Left) / CellWidth;
    return MCHT_CALENDARDATE;
  }
  if (PtInRect(Today, p)) return MCHT_TODAYLINK;
  return MCHT_CALENDARBK;
}

// ---- TMonthCalendar ------------------------------------------------------------------------------------

TMonthCalendar::TMonthCalendar(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = {csCaptureMouse, csDoubleClicks, csOpaque, csClickEvents};
  // The calendar starts on today.
  FDate = ::Date();
  SetColor(clWindow);
  SetParentColor(false);
  SetBounds(0, 0, 191, 154);
  SetTabStop(true);
}

TMonthCalendar::~TMonthCalendar() { DestroyHandle(); }

// Gives the first day of the 42-cell grid. Weekday counts from 0 for Sunday, as DayOfWeek gives 1
// for it. When the month starts on the first day of the week, a whole week of the month before is
// shown, so the grid never starts on the 1st. For example, a month starting on a Wednesday (3)
// with Monday first (1) gives (3-1+7)%7 = 2 days before.
TDateTime TMonthCalendar::FirstShownDay(Word year, Word month, int firstDayOfWeek) {
  const TDateTime first = EncodeDate(year, month, 1);
  const int weekday = DayOfWeek(first) - 1;  // 0 Sunday .. 6 Saturday
  int before = (weekday - firstDayOfWeek + 7) % 7;
  if (before == 0) before = 7;
  return first - before;
}

// A limit of 0 stands for no limit.
bool TMonthCalendar::WithinLimits(TDateTime value) const {
  return (FMinDate == 0 || value >= FMinDate) && (FMaxDate == 0 || value <= FMaxDate);
}

// Drops the time of day and ignores values that are not finite. The limits are applied after the
// year range, so they win. OnChange fires only when the day really changes.
void TMonthCalendar::SetDate(TDateTime value) {
  // The calendar's days run from the first of year 1 to the last of 9999.
  static const TDateTime first = EncodeDate(1, 1, 1), last = EncodeDate(9999, 12, 31);
  if (!std::isfinite(value)) return;
  value = std::clamp(std::floor(value), first, last);
  if (FMinDate != 0 && value < FMinDate) value = FMinDate;
  if (FMaxDate != 0 && value > FMaxDate) value = FMaxDate;
  if (value == FDate) return;
  FDate = value;
  Invalidate();
  if (OnChange) OnChange(this);
}

void TMonthCalendar::SetMinDate(TDateTime value) {
  FMinDate = std::floor(value);
  if (FMinDate != 0 && FDate < FMinDate) FDate = FMinDate;
  Invalidate();
}

void TMonthCalendar::SetMaxDate(TDateTime value) {
  FMaxDate = std::floor(value);
  if (FMaxDate != 0 && FDate > FMaxDate) FDate = FMaxDate;
  Invalidate();
}

void TMonthCalendar::SetFirstDayOfWeek(int value) {
  // Clamped to 0..6, with 0 as Sunday, the same count FirstShownDay uses.
  FFirstDayOfWeek = std::clamp(value, 0, 6);
  Invalidate();
}

// Cell runs from 0 to 41 across the grid of the month that holds FDate.
TDateTime TMonthCalendar::CellDate(int cell) const {
  Word y, m, d;
  DecodeDate(FDate, y, m, d);
  return FirstShownDay(y, m, FFirstDayOfWeek) + cell;
}

namespace {

// Used both for measuring and for painting, so the space measured is the space the text takes.
AnsiString TodayText() { return "Сегодня: "_a + DateToStr(::Date()); }

// The same day months later (earlier when negative), kept within the shorter month; the date
// itself when that leaves the years 1..9999.
TDateTime MonthsLater(TDateTime date, int months) {
  Word y, m, d;
  DecodeDate(date, y, m, d);
  const int index = y * 12 + (m - 1) + months;
  const int year = index / 12, month = index % 12 + 1;
  if (index < 0 || year < 1 || year > 9999) return date;
  return EncodeDate(static_cast<Word>(year), static_cast<Word>(month),
                    std::min<Word>(d, DaysInAMonth(static_cast<Word>(year), static_cast<Word>(month))));
}

int TextWidthOf(HDC dc, std::string_view text) {
  TSize size;
  GetTextExtentPoint32(dc, text, size);
  return size.cx;
}

}  // namespace

// Measures on a screen context with the control's font. The cell width covers "00" and every short
// day name. The title parts and today text are measured in bold, as Paint draws them.
// WidestTitleWidth uses the widest month name with a four-digit year, so the least width does not
// change from month to month.
TMonthCalendarLayout::TMeasures TMonthCalendar::Measure() {
  TMonthCalendarLayout::TMeasures m;
  const TFormatSettings& fs = FormatSettings();
  HDC dc = GetDC(nullptr);
  SelectObject(dc, Font()->Handle());
  TTextMetric tm;
  GetTextMetrics(dc, tm);
  m.TextHeight = tm.tmHeight;
  m.CellTextWidth = TextWidthOf(dc, "00");
  for (const AnsiString& name : fs.ShortDayNames)
    m.CellTextWidth = std::max(m.CellTextWidth, TextWidthOf(dc, name));
  TFont bold;
  bold.Assign(Font());
  bold.SetStyle(bold.Style() << fsBold);
  SelectObject(dc, bold.Handle());
  Word y, mo, d;
  DecodeDate(FDate, y, mo, d);
  int widestMonth = 0;
  for (const AnsiString& name : fs.LongMonthNames) widestMonth = std::max(widestMonth, TextWidthOf(dc, name));
  m.SpaceWidth = TextWidthOf(dc, " ");
  m.WidestTitleWidth = widestMonth + m.SpaceWidth + TextWidthOf(dc, "0000");
  m.MonthWidth = TextWidthOf(dc, fs.LongMonthNames[mo - 1]);
  m.YearWidth = TextWidthOf(dc, IntToStr(y));
  m.TodayWidth = TextWidthOf(dc, TodayText());
  ReleaseDC(nullptr, dc);
  return m;
}

// Made again on each call, so paint, mouse and messages follow the current font and date without a
// cache.
TMonthCalendarLayout TMonthCalendar::Layout() {
  return TMonthCalendarLayout::Make(Measure(), ClientWidth(), ClientHeight());
}

// The brush style is switched to bsClear before each text so the text has no background. It goes
// back to bsSolid before each fill or FrameRect, which paint with the brush colour.
void TMonthCalendar::Paint() {
  const TFormatSettings& fs = FormatSettings();
  const TMonthCalendarLayout l = Layout();
  TCanvas* c = Canvas();
  c->SetFont(Font());
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
  Word year, month, day;
  DecodeDate(FDate, year, month, day);

  // The title: month and year in bold on the caption colour between the two buttons.
  c->Brush()->SetColor(clActiveCaption);
  c->FillRect(l.Title);
  TRect button = l.PrevButton;
  DrawFrameControl(c->Handle(), button, DFC_SCROLL,
                   DFCS_SCROLLLEFT | (FPressedButton < 0 ? static_cast<unsigned>(DFCS_PUSHED) : 0u));
  button = l.NextButton;
  DrawFrameControl(c->Handle(), button, DFC_SCROLL,
                   DFCS_SCROLLRIGHT | (FPressedButton > 0 ? static_cast<unsigned>(DFCS_PUSHED) : 0u));
  c->Font()->SetStyle(Font()->Style() << fsBold);
  c->Font()->SetColor(clCaptionText);
  c->Brush()->SetStyle(bsClear);
  TRect r = l.TitleMonth;
  DrawText(c->Handle(), fs.LongMonthNames[month - 1], r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  r = l.TitleYear;
  DrawText(c->Handle(), IntToStr(year), r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);

  // The weekday names in the caption colour over a line.
  c->SetFont(Font());
  c->Font()->SetColor(clActiveCaption);
  for (int col = 0; col < 7; ++col) {
    r = Bounds(l.DayNames.Left + col * l.CellWidth, l.DayNames.Top, l.CellWidth, l.CellHeight);
    // With Monday first (1), column 6 gives (1+6)%7 = 0, so Sunday comes last.
    DrawText(c->Handle(), fs.ShortDayNames[(FFirstDayOfWeek + col) % 7], r,
             DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  }
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clWindowText);
  // A line one pixel high along the day names' bottom edge, inside the 2-pixel gap above the days.
  c->FillRect(Rect(l.DayNames.Left, l.DayNames.Bottom, l.DayNames.Right, l.DayNames.Bottom + 1));

  // The days: the neighbouring months' and those beyond the limits in grey, the chosen one on the
  // highlight, today framed in red.
  const TDateTime first = FirstShownDay(year, month, FFirstDayOfWeek);
  const TDateTime today = ::Date();
  for (int cell = 0; cell < 42; ++cell) {
    const TDateTime date = first + cell;
    Word y, m, d;
    DecodeDate(date, y, m, d);
    r = l.Cell(cell / 7, cell % 7);
    // Plain equality is enough because FDate is kept a whole day by SetDate and the limit setters,
    // and first + cell is whole too.
    const bool chosen = date == FDate;
    if (chosen) {
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(clHighlight);
      c->FillRect(r);
      c->Font()->SetColor(clHighlightText);
    } else {
      // Days of the neighbouring months and days outside the limits are grey. The chosen day keeps
      // the highlight text colour.
      c->Font()->SetColor(m != month || !WithinLimits(date) ? clGrayText : Font()->Color());
    }
    c->Brush()->SetStyle(bsClear);
    TRect text = r;
    DrawText(c->Handle(), IntToStr(d), text, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    if (date == today) {
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(clRed);
      c->FrameRect(r);
    }
    // Inset by one so the focus rectangle sits inside today's red frame.
    if (chosen && Focused()) {
      TRect focus = r;
      InflateRect(focus, -1, -1);
      c->DrawFocusRect(focus);
    }
  }

  // The today line: a red frame like today's, then the date in bold.
  const TRect mark = Bounds(l.Today.Left + 2, l.Today.Top + 2, l.CellWidth - 4, l.Today.Height() - 4);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clRed);
  c->FrameRect(mark);
  c->Font()->SetStyle(Font()->Style() << fsBold);
  c->Font()->SetColor(Font()->Color());
  c->Brush()->SetStyle(bsClear);
  // The text starts at mark.Right + 6, which is Today.Left + CellWidth + 4, the same gap the
  // layout measured (todayMark + 4).
  r = Rect(mark.Right + 6, l.Today.Top, ClientWidth(), l.Today.Bottom);
  DrawText(c->Handle(), TodayText(), r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  c->Brush()->SetStyle(bsSolid);
}

// The base call runs first: a Key it clears to 0 falls to default and leaves the date alone. Moves
// go through SetDate, which clamps them to the limits and years. Key is cleared once a key is
// used.
void TMonthCalendar::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  Word y, m, d;
  DecodeDate(FDate, y, m, d);
  TDateTime target = FDate;
  switch (Key) {
    case VK_LEFT:
      target = FDate - 1;
      break;
    case VK_RIGHT:
      target = FDate + 1;
      break;
    case VK_UP:
      target = FDate - 7;
      break;
    case VK_DOWN:
      target = FDate + 7;
      break;
    case VK_PRIOR:
      target = MonthsLater(FDate, Shift.Contains(ssCtrl) ? -12 : -1);
      break;
    case VK_NEXT:
      target = MonthsLater(FDate, Shift.Contains(ssCtrl) ? 12 : 1);
      break;
    case VK_HOME:
      target = EncodeDate(y, m, 1);
      break;
    case VK_END:
      target = EncodeDate(y, m, DaysInAMonth(y, m));
      break;
    case VK_RETURN:
      Key = 0;
      if (OnDblClick) OnDblClick(this);
      return;
    default:
      return;
  }
  Key = 0;
  SetDate(target);
}

void TMonthCalendar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    // Takes focus first, so the focus rectangle shows on the day chosen.
    if (TabStop() && CanFocus() && !Focused()) SetFocus();
    const TMonthCalendarLayout l = Layout();
    int cell = -1;
    const UINT hit = l.HitTest(Point(X, Y), cell);
    // Cleared on each left press, so dragging and OnClick only follow a press that chose a day or
    // today.
    FPressedOnDay = false;
    if (hit == MCHT_TITLEBTNPREV || hit == MCHT_TITLEBTNNEXT) {
      // The month moves at once on the press. The pushed look stays until MouseUp.
      FPressedButton = hit == MCHT_TITLEBTNPREV ? -1 : 1;
      Invalidate();
      SetDate(MonthsLater(FDate, FPressedButton));
    } else if (hit == MCHT_CALENDARDATE && WithinLimits(CellDate(cell))) {
      SetDate(CellDate(cell));
      FPressedOnDay = true;
      if (Shift.Contains(ssDouble) && OnDblClick) OnDblClick(this);
    } else if (hit == MCHT_TODAYLINK && WithinLimits(::Date())) {
      SetDate(::Date());
      FPressedOnDay = true;
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TMonthCalendar::MouseMove(TShiftState Shift, int X, int Y) {
  // Dragging over the days of the shown month moves the choice along.
  if (FPressedOnDay && Shift.Contains(ssLeft)) {
    int cell = -1;
    if (Layout().HitTest(Point(X, Y), cell) == MCHT_CALENDARDATE) {
      const TDateTime date = CellDate(cell);
      Word y, m, d, cy, cm, cd;
      DecodeDate(date, y, m, d);
      DecodeDate(FDate, cy, cm, cd);
      // Only days of the shown month follow the drag. A day of a neighbouring month would turn the
      // page, and the cells under the mouse would then stand for other dates.
      if (m == cm && y == cy && WithinLimits(date)) SetDate(date);
    }
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TMonthCalendar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    if (FPressedButton != 0) {
      FPressedButton = 0;
      Invalidate();
    }
    // The flag is read and cleared before the base call and the handlers run. OnClick fires only
    // when the press chose a day.
    const bool chose = FPressedOnDay;
    FPressedOnDay = false;
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (chose && OnClick) OnClick(this);
    return;
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

// MCM_GETMINREQRECT answers with the layout's least size and Result 1, and with nothing when
// lParam holds no rectangle.
void TMonthCalendar::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case MCM_GETMINREQRECT:
      if (auto* r = LParamToPtr<TRect>(Message.LParam)) {
        const TSize size = Layout().MinSize;
        *r = Rect(0, 0, size.cx, size.cy);
        Message.Result = 1;
      }
      return;
    case MCM_HITTEST: {
      auto* info = LParamToPtr<TMCHitTestInfo>(Message.LParam);
      if (!info) return;
      int cell = -1;
      info->uHit = Layout().HitTest(info->pt, cell);
      // The date is zeroed for hits that are not on the day grid.
      info->st = TSystemTime{};
      if (cell >= 0) {
        const TDateTime date = CellDate(cell);
        Word y, m, d, cy, cm, cd;
        DecodeDate(FDate, cy, cm, cd);
        DecodeDate(date, y, m, d);
        // Months are compared as year*12+month. For example, a December 2023 cell shown under
        // January 2024 gives 24288 against 24289 and is marked MCHT_PREV.
        if (y * 12 + m < cy * 12 + cm) info->uHit |= MCHT_PREV;
        if (y * 12 + m > cy * 12 + cm) info->uHit |= MCHT_NEXT;
        info->st.wYear = y;
        info->st.wMonth = m;
        info->st.wDay = d;
        // DayOfWeek gives 1 for Sunday, so wDayOfWeek counts from 0 for Sunday.
        info->st.wDayOfWeek = static_cast<Word>(DayOfWeek(date) - 1);
      }
      Message.Result = static_cast<LRESULT>(info->uHit);
      return;
    }
    case WM_GETDLGCODE:
      // Asks the dialog to leave the arrow keys to the calendar, for KeyDown's moves.
      Message.Result = DLGC_WANTARROWS;
      return;
    case CM_FONTCHANGED:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(Message);
      // A new font changes the layout, and focus changes show or hide the focus rectangle, so the
      // page is painted again after the base handling.
      Invalidate();
      return;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
      // A cancelled press ends the drag and the pending OnClick. The message still goes on to the
      // base class.
      FPressedOnDay = false;
      FPressedButton = 0;
      break;
  }
  TCustomControl::Dispatch(Message);
}
