// Dates and times: TDateTime is a double of days since 30.12.1899 with the time of day as its
// fraction; a time stamp counts days with 01.01.0001 as day 1 and milliseconds since midnight,
// so 30.12.1899 is day 693594 (DateDelta) and a Julian day number is day + 1721425.
// "Now" and "Date" read a replaceable clock so that tests fix the time.
#pragma once

#include <functional>
#include <string_view>

#include "framework/base/System.h"

using TDateTime = double;

struct TTimeStamp {
  int Time = 0;  // milliseconds since midnight
  int Date = 0;  // day number, 01.01.0001 is 1
};

constexpr int DateDelta = 693594;
constexpr double MSecsPerDay = 86400000.0;

bool IsLeapYear(Word year);
Word DaysInAMonth(Word year, Word month);  // 0 for a month outside 1..12
Word DaysInMonth(TDateTime date);          // days in the month of the date

// EConvertError "Invalid argument to date encode" / "... time encode" on a bad argument.
TDateTime EncodeDate(Word year, Word month, Word day);
TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec);
bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date);
bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time);
// Outside 01.01.0001..31.12.9999 the date decodes to zeros.
void DecodeDate(TDateTime date, Word& year, Word& month, Word& day);
void DecodeTime(TDateTime time, Word& hour, Word& min, Word& sec, Word& msec);
int DayOfWeek(TDateTime date);  // 1 = Sunday ... 7 = Saturday
// Moves by whole months, keeping the day where the month has it, else the month's last day.
TDateTime IncMonth(TDateTime date, int months = 1);

// EConvertError "Неверное значение даты и времени" for NaN, infinity or a value whose day number does
// not fit in an int.
TTimeStamp DateTimeToTimeStamp(TDateTime value);
TDateTime TimeStampToDateTime(const TTimeStamp& stamp);
double TimeStampToMSecs(const TTimeStamp& stamp);
TTimeStamp MSecsToTimeStamp(double msecs);

// The clock: Now() and Date() read it. The default reads the system's local time.
using TClock = std::function<TDateTime()>;
void SetClock(TClock clock);  // an empty clock restores the system's
TDateTime Now();
TDateTime Date();  // today, without the time
TDateTime Time();  // the time of day only

// Format codes: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz am/pm ampm c
// ddddd (short date) dddddd (long date) t tt "/" (DateSeparator) ":" (TimeSeparator) and quoted
// literal text. Month and day names come from the format settings.
// The codes are case-insensitive; "m" right after an hour code means minutes ("hh:mm"); an
// empty format means "c".
AnsiString FormatDateTime(std::string_view format, TDateTime value);
void DateTimeToString(AnsiString& result, std::string_view format, TDateTime value);
AnsiString DateToStr(TDateTime value);      // ShortDateFormat
// What FormatDateTime(format, date) gives for a date without time of day (dayNumber: the time
// stamp's day, 01.01.0001 is day 1), made without the general formatter when the format holds
// only day, month and year numbers ("d", "dd", "m", "mm", "yy", "yyyy"), "/" and plain
// separators; false, with `out` untouched, for any other format or day.
bool FormatDateFast(std::string_view format, int dayNumber, AnsiString& out);
// The same for the date year (1..9999), month, day, which the caller has checked exists.
bool FormatDateFast(std::string_view format, int year, int month, int day, AnsiString& out);
AnsiString TimeToStr(TDateTime value);      // LongTimeFormat
AnsiString DateTimeToStr(TDateTime value);  // date, and the time when it is not midnight

// Parses with the settings' DateSeparator and the day/month/year order of ShortDateFormat;
// a two-digit year is taken within the century window around the current year. A date that
// does not exist ("31.02.2012") fails. EConvertError "'%s' не является датой" (time:
// "'%s' не является временем", date and time: "'%s' не является датой и временем").
TDateTime StrToDate(std::string_view s);
TDateTime StrToTime(std::string_view s);
TDateTime StrToDateTime(std::string_view s);
bool TryStrToDate(std::string_view s, TDateTime& value);
bool TryStrToTime(std::string_view s, TDateTime& value);
bool TryStrToDateTime(std::string_view s, TDateTime& value);
TDateTime StrToDateDef(std::string_view s, TDateTime defaultValue);
