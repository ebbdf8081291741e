/*
 * Checks the date arithmetic, the replaceable clock, and the formatting and parsing of dates and
 * times against fixed expectations. The fixture pins the clock to 01.05.2025 10:30, so Now, Date,
 * Time and the two-digit year window give fixed answers. It also copies the global format settings
 * before each test and puts them back after, so a test may change separators and formats freely. D
 * and DT turn values into text, so checks compare strings rather than doubles.
 */
#include "framework/base/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/base/Format.h"

namespace {

// Fixes the clock and restores the settings a test changes.
class DateTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copy is taken before any test body runs; without the restore in TearDown, a changed
    // DateSeparator or ShortDateFormat would carry into the next test.
    FSaved = FormatSettings();
    // The year 2025 is also the base of the two-digit year window: 2025 - 50 = 1975.
    SetClock([] { return EncodeDate(2025, 5, 1) + EncodeTime(10, 30, 0, 0); });
  }
  void TearDown() override {
    SetClock(nullptr);
    FormatSettings() = FSaved;
  }
  static AnsiString D(TDateTime v) { return FormatDateTime("dd.mm.yyyy", v); }
  static AnsiString DT(TDateTime v) { return FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", v); }

 private:
  TFormatSettings FSaved;
};

}  // namespace

TEST_F(DateTimeTest, CalendarAndDayNumbers) {
  // Time stamp days count 01.01.0001 as day 1, so the zero of TDateTime, 30.12.1899, is day
  // 693594. That is the offset the decoding loop below subtracts as DateDelta.
  EXPECT_EQ(DateTimeToTimeStamp(EncodeDate(1899, 12, 30)).Date, 693594);
  EXPECT_EQ(DateTimeToTimeStamp(EncodeDate(1, 1, 1)).Date, 1);
  // 31.12.1899 is day 693595, and 693595 + 1721425 = 2415020.
  EXPECT_EQ(DateTimeToTimeStamp(EncodeDate(1899, 12, 31)).Date + 1721425, 2415020);  // Julian day
  EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_DOUBLE_EQ(EncodeDate(2000, 1, 1), 36526);
  EXPECT_DOUBLE_EQ(EncodeDate(9999, 12, 31), 2958465);
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2012));
  EXPECT_EQ(DaysInAMonth(2012, 2), 29);
  EXPECT_EQ(DaysInAMonth(2100, 2), 28);
  // A month out of range gives 0 rather than an exception.
  EXPECT_EQ(DaysInAMonth(2012, 13), 0);
  EXPECT_EQ(DaysInMonth(EncodeDate(2011, 2, 10)), 28);
  TDateTime d;
  // The Try form reports an impossible date by returning false: 29 February of a common year, year
  // 0 and month 0 here.
  EXPECT_FALSE(TryEncodeDate(2011, 2, 29, d));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, d));
  EXPECT_FALSE(TryEncodeDate(2011, 0, 1, d));
  // The plain encoders raise EConvertError for what the Try form refuses.
  EXPECT_THROW(EncodeDate(2012, 2, 30), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(1, 0, 0, 1000), EConvertError);
  // Sunday counts as 1, so Monday is 2 and the Wednesday 29.02.2012 is 4.
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 6, 2)), 1);  // a Sunday
  EXPECT_EQ(DayOfWeek(EncodeDate(2012, 2, 29)), 4);
  EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);  // a Monday

  // Every day of some whole 400-year cycle decodes back to itself.
  Word y, m, dd;
  // The years 1600 to 2000 hold both century rules: 1600 and 2000 are leap years, 1700, 1800 and
  // 1900 are not.
  for (int n = DateTimeToTimeStamp(EncodeDate(1600, 1, 1)).Date;
       n <= DateTimeToTimeStamp(EncodeDate(2000, 12, 31)).Date; ++n) {
    TDateTime v = n - DateDelta;
    DecodeDate(v, y, m, dd);
    ASSERT_DOUBLE_EQ(EncodeDate(y, m, dd), v) << n;
  }
  // The sum is 0 only if year, month and day are all 0.
  DecodeDate(EncodeDate(9999, 12, 31) + 1, y, m, dd);
  EXPECT_EQ(y + m + dd, 0);  // beyond the calendar: zeros
  DecodeDate(std::nan(""), y, m, dd);
  EXPECT_EQ(y, 0);
  // Past the calendar, day and year print as zeros and both month names print as nothing, so only
  // the three blanks between them remain.
  EXPECT_EQ(FormatDateTime("dd mmm mmmm yyyy", EncodeDate(9999, 12, 31) + 400), "00   0000");
}

TEST_F(DateTimeTest, TimeStampsAndNegativeDates) {
  TDateTime t = EncodeDate(2012, 2, 29) + EncodeTime(13, 5, 7, 89);
  TTimeStamp s = DateTimeToTimeStamp(t);
  // Time is milliseconds since midnight: 46800000 + 300000 + 7089 = 47107089.
  EXPECT_EQ(s.Time, 13 * 3600000 + 5 * 60000 + 7089);
  EXPECT_DOUBLE_EQ(TimeStampToDateTime(s), t);
  TTimeStamp back = MSecsToTimeStamp(TimeStampToMSecs(s));
  EXPECT_EQ(back.Date, s.Date);
  EXPECT_EQ(back.Time, s.Time);
  // 1.5 is noon on 31.12.1899, that is day 693595 plus half a day, counted in milliseconds.
  EXPECT_DOUBLE_EQ(TimeStampToMSecs(DateTimeToTimeStamp(1.5)), (693595 + 0.5) * MSecsPerDay);

  // Before 30.12.1899 the whole part counts days back and the fraction is still the time.
  EXPECT_EQ(DT(-1.25), "29.12.1899 06:00:00.000");
  // Read as 29.12.1899 06:00, -1.25 survives the trip through a time stamp unchanged.
  EXPECT_DOUBLE_EQ(TimeStampToDateTime(DateTimeToTimeStamp(-1.25)), -1.25);
  // A time a hair below midnight rounds to the next day, not to 24:00.
  EXPECT_EQ(DT(EncodeDate(2000, 1, 1) - 1e-10), "01.01.2000 00:00:00.000");
  // NaN and a value far beyond the calendar have no time stamp and raise instead.
  EXPECT_THROW(DateTimeToTimeStamp(std::nan("")), EConvertError);
  EXPECT_THROW(DateTimeToTimeStamp(1e300), EConvertError);

  Word h, n, sec, ms;
  DecodeTime(EncodeTime(23, 59, 59, 999), h, n, sec, ms);
  // Packing the four fields into one number checks them together: 23·10^7 + 59·10^5 + 59·1000 +
  // 999.
  EXPECT_EQ(h * 10000000 + n * 100000 + sec * 1000 + ms, 235959999);
}

TEST_F(DateTimeTest, IncMonthKeepsDayWhereItExistsAndTheTime) {
  // 31 January plus one month has no 31st, so it clamps to the last day of February, which is the
  // 29th in 2012.
  EXPECT_EQ(D(IncMonth(EncodeDate(2012, 1, 31))), "29.02.2012");
  // Thirteen months back from 31.03.2012 lands in February 2011, which ends on the 28th.
  EXPECT_EQ(D(IncMonth(EncodeDate(2012, 3, 31), -13)), "28.02.2011");
  EXPECT_EQ(D(IncMonth(EncodeDate(2011, 12, 15), 1)), "15.01.2012");
  EXPECT_EQ(D(IncMonth(EncodeDate(2011, 1, 15), -1)), "15.12.2010");
  EXPECT_EQ(DT(IncMonth(EncodeDate(2011, 5, 31) + EncodeTime(12, 0, 0, 0), 1)), "30.06.2011 12:00:00.000");
  // The negative value keeps its 06:00 time, and its date moves from 29.12.1899 to 29.01.1900.
  EXPECT_EQ(DT(IncMonth(-1.25, 1)), "29.01.1900 06:00:00.000");
  // A month past December 9999 is outside the calendar and raises.
  EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EConvertError);
}

TEST_F(DateTimeTest, ClockIsReplaceable) {
  EXPECT_EQ(DT(Now()), "01.05.2025 10:30:00.000");
  EXPECT_DOUBLE_EQ(Date(), EncodeDate(2025, 5, 1));
  EXPECT_DOUBLE_EQ(Time(), EncodeTime(10, 30, 0, 0));
  // Going back to the system clock inside the test is harmless, because TearDown does the same
  // again.
  SetClock(nullptr);
  TDateTime real = Now();
  // The real time is unknown, so only broad bounds are checked.
  EXPECT_GT(real, EncodeDate(2024, 1, 1));  // the system clock again
  EXPECT_LT(real, EncodeDate(2200, 1, 1));
}

TEST_F(DateTimeTest, FormatDateTimeCodes) {
  TDateTime t = EncodeDate(2012, 2, 9) + EncodeTime(13, 5, 7, 89);
  // Single letters print without leading zeros; z gives 89, not 089.
  EXPECT_EQ(FormatDateTime("d.m.yy h:n:s.z", t), "9.2.12 13:5:7.89");
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", t), "09.02.2012 13:05:07.089");
  // Codes are read regardless of case.
  EXPECT_EQ(FormatDateTime("DD.MM.YYYY", t), "09.02.2012");
  EXPECT_EQ(FormatDateTime("hh:mm", t), "13:05");  // m after an hour is minutes
  // "/" writes the current date separator, here a point.
  EXPECT_EQ(FormatDateTime("mm/dd", t), "02.09");  // "/" is the date separator
  EXPECT_EQ(FormatDateTime("ddd dddd mmm mmmm", t), "Чт четверг фев Февраль"_a);
  // dddddd is the long date; the quoted text is copied as it stands.
  EXPECT_EQ(FormatDateTime("dddddd 'г.'"_a, t), "9 Февраль 2012 г."_a);
  // ddddd is the short date, t the short time and tt the long time; "d" in double quotes stays a
  // letter.
  EXPECT_EQ(FormatDateTime("ddddd \"d\" t tt", t), "09.02.2012 d 13:05 13:05:07");
  EXPECT_EQ(FormatDateTime("h:nn AM/PM|h:nn am/pm|h a/p", t), "1:05 PM|1:05 pm|1 p");
  // Hour 0 in twelve-hour form is 12 AM.
  EXPECT_EQ(FormatDateTime("h:nn AM/PM", EncodeTime(0, 5, 0, 0)), "12:05 AM");
  EXPECT_EQ(FormatDateTime("c", t), "09.02.2012 13:05:07");
  // An empty format acts like "c" but leaves the time out when it is exactly midnight.
  EXPECT_EQ(FormatDateTime("", EncodeDate(2012, 2, 9)), "09.02.2012");  // no time at midnight
  EXPECT_EQ(DateToStr(t), "09.02.2012");
  EXPECT_EQ(TimeToStr(t), "13:05:07");
  EXPECT_EQ(DateTimeToStr(t), "09.02.2012 13:05:07");
  AnsiString s;
  DateTimeToString(s, "yyyy", t);
  EXPECT_EQ(s, "2012");

  FormatSettings().DateSeparator = '/';
  // Here "c" inside the short date format would expand into itself.
  FormatSettings().ShortDateFormat = "c";  // a format that names itself must not loop forever
  EXPECT_NO_THROW(DateToStr(t));
  FormatSettings().ShortDateFormat = "yyyy/mm/dd";
  EXPECT_EQ(DateToStr(t), "2012/02/09");
  FormatSettings().ShortDateFormat = "ddddd|c";  // expanded once, codes inside write nothing
  EXPECT_EQ(DateToStr(t), "|");
}

// Long runs of one pattern character cost time in proportion to their length (a run of blanks
// was once counted again at each of its characters: a quarter of a million took seconds).
TEST_F(DateTimeTest, FormatDateTimeLongRuns) {
  TDateTime t = EncodeDate(2012, 2, 9) + EncodeTime(13, 5, 7, 89);
  // A run of 2^20 blanks must come back unchanged.
  const AnsiString blanks(1 << 20, ' ');
  EXPECT_EQ(FormatDateTime(blanks, t), blanks);
  // Runs of six "d" (the long date), then four (the day's name).
  const AnsiString days = FormatDateTime(AnsiString(1 << 20, 'd'), t);
  // 2^20 = 174762 · 6 + 4, so the run gives 174762 long dates of 14 characters each, then one
  // 7-character day name.
  EXPECT_EQ(days.size(), ((1 << 20) / 6) * 14 + 7);
  EXPECT_EQ(days.substr(0, 28), "9 Февраль 20129 Февраль 2012"_a);
  EXPECT_EQ(days.substr(days.size() - 7), "четверг"_a);
  // 2^19 pairs of t, each giving the 8-character long time 13:05:07.
  EXPECT_EQ(FormatDateTime(AnsiString(1 << 20, 't'), t).size(), (1 << 19) * 8u);
}

TEST_F(DateTimeTest, StrToDateParsesWithTheSettings) {
  EXPECT_EQ(D(StrToDate("01.02.2003")), "01.02.2003");
  // Blanks around numbers and separators are skipped.
  EXPECT_EQ(D(StrToDate(" 1 . 2 . 2003 ")), "01.02.2003");
  EXPECT_EQ(D(StrToDate("29.02.2012")), "29.02.2012");
  // With only day and month given, the year comes from the fixed clock.
  EXPECT_EQ(D(StrToDate("5.6")), "05.06.2025");  // the current year
  // Two-digit years: the window starts 50 years before the clock's year.
  EXPECT_EQ(D(StrToDate("01.02.03")), "01.02.2003");
  // 74 falls in 1975–2074, so it becomes 2074; 75 becomes 1975.
  EXPECT_EQ(D(StrToDate("01.02.74")), "01.02.2074");
  EXPECT_EQ(D(StrToDate("01.02.75")), "01.02.1975");
  EXPECT_EQ(D(StrToDate("01.02.0075")), "01.02.0075");  // four digits are taken as written
  SetClock([] { return EncodeDate(2060, 1, 1); });
  // With the clock at 2060 the window is 2010–2109.
  EXPECT_EQ(D(StrToDate("01.02.09")), "01.02.2109");
  EXPECT_EQ(D(StrToDate("01.02.10")), "01.02.2010");
  FormatSettings().TwoDigitYearCenturyWindow = 0;
  // With a window of zero, 99 becomes 2099 here.
  EXPECT_EQ(D(StrToDate("01.02.99")), "01.02.2099");

  // The 42 shows that a failed parse leaves the output untouched.
  TDateTime v = 42;
  for (const char* bad : {"31.02.2012", "29.02.2011", "32.01.2012", "01.13.2012", "00.01.2012", "1", "",
                          "1.2.3.4", "01/02/2003", "01.02.2003x", "a.b.c", "01.02.00000", "01..2003"}) {
    EXPECT_FALSE(TryStrToDate(bad, v)) << bad;
    EXPECT_EQ(v, 42);
  }
  // The Def form returns its default where parsing fails.
  EXPECT_DOUBLE_EQ(StrToDateDef("x", -1), -1);
  try {
    StrToDate("31.02.2012");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(AnsiString(e.what()), "'31.02.2012' не является датой"_a);
  }

  FormatSettings().DateSeparator = '/';
  FormatSettings().ShortDateFormat = "mm/dd/yyyy";
  // The order of day, month and year follows the short date format, and the separator follows
  // DateSeparator.
  EXPECT_EQ(D(StrToDate("02/01/2003")), "01.02.2003");
  FormatSettings().ShortDateFormat = "yyyy/mm/dd";
  EXPECT_EQ(D(StrToDate("2003/02/01")), "01.02.2003");
}

TEST_F(DateTimeTest, StrToTimeAndStrToDateTime) {
  // A time alone has the date part zero, that is 30.12.1899.
  EXPECT_EQ(DT(StrToTime("10:20")), "30.12.1899 10:20:00.000");
  EXPECT_EQ(DT(StrToTime("23:59:59.999")), "30.12.1899 23:59:59.999");
  EXPECT_EQ(DT(StrToTime("1:02 PM")), "30.12.1899 13:02:00.000");
  EXPECT_EQ(DT(StrToTime("12:00 am")), "30.12.1899 00:00:00.000");
  // A bare hour is accepted with am/pm, while "10" alone below is refused.
  EXPECT_EQ(DT(StrToTime("7 pm")), "30.12.1899 19:00:00.000");
  EXPECT_EQ(DT(StrToDateTime("01.02.2003 10:20:30")), "01.02.2003 10:20:30.000");
  EXPECT_EQ(DT(StrToDateTime("01.02.2003")), "01.02.2003 00:00:00.000");
  EXPECT_EQ(DT(StrToDateTime(" 10:20 ")), "30.12.1899 10:20:00.000");
  // A date before 30.12.1899 with a time comes back as written.
  EXPECT_EQ(DT(StrToDateTime("28.12.1899 06:00")), "28.12.1899 06:00:00.000");
  TDateTime v = 42;
  for (const char* bad : {"24:00", "10:60", "10:20:60", "13:00 PM", "10", "10:", "", "01.02.2003 25:00",
                          "01.02.2003 10", "31.02.2012 10:00", "10:20 x"}) {
    EXPECT_FALSE(TryStrToDateTime(bad, v)) << bad;
    EXPECT_EQ(v, 42);
  }
  EXPECT_THROW(StrToTime("25:00"), EConvertError);
  try {
    StrToDateTime("x");
    FAIL();
  } catch (const EConvertError& e) {
    // The message differs from the one StrToDate raises.
    EXPECT_EQ(AnsiString(e.what()), "'x' не является датой и временем"_a);
  }
}
