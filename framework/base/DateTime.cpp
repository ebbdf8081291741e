/*
 * Converts between calendar dates, times of day and TDateTime values, whose whole part counts days
 * offset by DateDelta and whose fraction is the part of a day. It also formats and parses these
 * values as text under FormatSettings(). Encoding goes through DayNumber, which counts 01.01.0001
 * as day 1, and decoding goes through DateTimeToTimeStamp, which splits a value into a day number
 * and milliseconds so that CivilDate can recover year, month and day. Now() reads a replaceable
 * clock held in one static slot and falls back to the system's local time; the parser uses it to
 * get the current year. FormatDateTime decodes a value once into DateParts and lets
 * AppendFormatted walk the pattern, while FormatDateFast keeps a per-thread compiled form of a
 * simple numeric date pattern. The parsers read numbers between the settings' separators and
 * advance the caller's position only when a whole date or time is accepted.
 */
#include "framework/base/DateTime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "framework/base/Format.h"
#include "framework/base/Text.h"

namespace {

// 400 years of 365 days plus 97 leap days; the next two are a century with 24 leap days and four
// years with one.
constexpr int kDaysPer400Years = 146097;
constexpr int kDaysPer100Years = 36524;
constexpr int kDaysPer4Years = 1461;
// DayNumber(9999, 12, 31): 9998 * 365 + 2499 - 99 + 24 days before the year, plus 365.
constexpr int kMaxDay = 3652059;  // 31.12.9999
// Integer form used to compare the rounded milliseconds in DateTimeToTimeStamp.
constexpr int kMSecsPerDay = 86400000;

// Row 1 is used for leap years and row 0 otherwise, chosen by IsLeapYear.
constexpr Word kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Day number of a valid date, 01.01.0001 being day 1.
int DayNumber(int year, int month, int day) {
  // Days in the whole years before `year` under Gregorian leap rules. For 01.03.2000: y = 1999, n
  // = 729635 + 499 - 19 + 4 = 730119, plus 31 + 29 for January and February, plus 1, giving day
  // 730180.
  int y = year - 1;
  int n = y * 365 + y / 4 - y / 100 + y / 400;
  const Word* days = kMonthDays[IsLeapYear(static_cast<Word>(year)) ? 1 : 0];
  for (int m = 1; m < month; ++m) n += days[m - 1];
  return n + day;
}

// The date of a day number in 1..kMaxDay.
void CivilDate(int dayNumber, Word& year, Word& month, Word& day) {
  // Works on a zero-based count. It peels off whole 400-, 100- and 4-year cycles and then single
  // years, which leaves t as the zero-based day of the year; month lengths are then subtracted
  // from it.
  int t = dayNumber - 1;
  int y = 1 + 400 * (t / kDaysPer400Years);
  t %= kDaysPer400Years;
  int c = t / kDaysPer100Years;
  // t = 146096, which is 31.12 of a year divisible by 400, would give c = 4. Clamping keeps that
  // day in the fourth century, whose last year holds the extra day.
  if (c == 4) c = 3;  // the last day of a 400-year cycle
  y += 100 * c;
  t -= c * kDaysPer100Years;
  y += 4 * (t / kDaysPer4Years);
  t %= kDaysPer4Years;
  int r = t / 365;
  // The same clamp for t = 1460, which is 31.12 of the leap year closing a four-year group.
  if (r == 4) r = 3;  // the last day of a leap year
  y += r;
  t -= r * 365;
  const Word* days = kMonthDays[IsLeapYear(static_cast<Word>(y)) ? 1 : 0];
  int m = 0;
  while (t >= days[m]) t -= days[m++];
  year = static_cast<Word>(y);
  month = static_cast<Word>(m + 1);
  day = static_cast<Word>(t + 1);
}

// Built on first call, so it is ready whenever SetClock or Now first reaches it; both share this
// one slot.
TClock& ClockSlot() {
  static TClock clock;
  return clock;
}

TDateTime SystemNow() {
  timespec ts{};
  // Wall-clock seconds and nanoseconds. localtime_r turns the seconds into local calendar fields
  // without using localtime's shared buffer.
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  localtime_r(&ts.tv_sec, &local);
  TDateTime date = EncodeDate(static_cast<Word>(local.tm_year + 1900), static_cast<Word>(local.tm_mon + 1),
                              static_cast<Word>(local.tm_mday));
  // tm_sec can be 60, and EncodeTime rejects anything above 59.
  Word sec = static_cast<Word>(local.tm_sec > 59 ? 59 : local.tm_sec);  // a leap second
  return date + EncodeTime(static_cast<Word>(local.tm_hour), static_cast<Word>(local.tm_min), sec,
                           static_cast<Word>(ts.tv_nsec / 1000000));
}

// Goes through Now(), so a clock installed with SetClock also fixes the year the parser assumes.
int CurrentYear() {
  Word y, m, d;
  DecodeDate(Now(), y, m, d);
  return y;
}

}  // namespace

// ---- Calendar ---------------------------------------------------------------------------------------

bool IsLeapYear(Word year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Returns 0 for a month outside 1..12 instead of indexing past the table.
Word DaysInAMonth(Word year, Word month) {
  if (month < 1 || month > 12) return 0;
  return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

Word DaysInMonth(TDateTime date) {
  Word y, m, d;
  DecodeDate(date, y, m, d);
  return DaysInAMonth(y, m);
}

// The range checks come first because DayNumber assumes a valid date. Subtracting DateDelta means
// the day number DateDelta encodes as 0.
bool TryEncodeDate(Word year, Word month, Word day, TDateTime& date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
    return false;
  date = DayNumber(year, month, day) - DateDelta;
  return true;
}

bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& time) {
  if (hour > 23 || min > 59 || sec > 59 || msec > 999) return false;
  // Milliseconds since midnight divided by the length of a day: 12:00:00.000 gives 43200000 /
  // 86400000 = 0.5.
  time = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(Word year, Word month, Word day) {
  TDateTime d;
  if (!TryEncodeDate(year, month, day, d)) throw EConvertError("Invalid argument to date encode");
  return d;
}

TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec) {
  TDateTime t;
  if (!TryEncodeTime(hour, min, sec, msec, t)) throw EConvertError("Invalid argument to time encode");
  return t;
}

void DecodeDate(TDateTime date, Word& year, Word& month, Word& day) {
  year = month = day = 0;
  // Zeros mean the value has no date in 01.01.0001..31.12.9999. This test also returns before
  // DateTimeToTimeStamp could throw for non-finite or huge values.
  if (!std::isfinite(date) || std::fabs(date) > kMaxDay) return;
  int n = DateTimeToTimeStamp(date).Date;
  // Even with |date| <= kMaxDay, adding DateDelta can move the day number outside 1..kMaxDay.
  if (n >= 1 && n <= kMaxDay) CivilDate(n, year, month, day);
}

void DecodeTime(TDateTime time, Word& hour, Word& min, Word& sec, Word& msec) {
  // The time is taken from the absolute fraction, so ms lies in 0..86399999. For example, 0.75
  // gives 64800000, which is 18:00:00.000.
  int ms = DateTimeToTimeStamp(time).Time;
  hour = static_cast<Word>(ms / 3600000);
  min = static_cast<Word>(ms / 60000 % 60);
  sec = static_cast<Word>(ms / 1000 % 60);
  msec = static_cast<Word>(ms % 1000);
}

int DayOfWeek(TDateTime date) {
  int n = DateTimeToTimeStamp(date).Date;
  // Day 1 gives 1 % 7 + 1 = 2, so Monday is 2 and Sunday is 1, matching DateParts. Adding 7 keeps
  // negative day numbers in 1..7.
  return (n % 7 + 7) % 7 + 1;  // day 1 (01.01.0001) was a Monday
}

TDateTime IncMonth(TDateTime date, int months) {
  // The stamp keeps the time of day; only its Date is replaced below.
  TTimeStamp stamp = DateTimeToTimeStamp(date);
  Word y, m, d;
  DecodeDate(date, y, m, d);
  if (y == 0) throw EConvertError("Invalid argument to date encode");
  // Months are counted from year 0. 31.01.2023 plus one month gives total 24277, which is year
  // 2023, month 2, and the day is cut from 31 to 28.
  long long total = static_cast<long long>(y) * 12 + (m - 1) + months;
  // Rejects results before year 1 or after year 9999.
  if (total < 12 || total >= 10000LL * 12) throw EConvertError("Invalid argument to date encode");
  auto ny = static_cast<Word>(total / 12);
  auto nm = static_cast<Word>(total % 12 + 1);
  Word nd = d > DaysInAMonth(ny, nm) ? DaysInAMonth(ny, nm) : d;
  // stamp.Date already holds a day number with DateDelta added, so DayNumber's result goes
  // straight in.
  stamp.Date = DayNumber(ny, nm, nd);
  return TimeStampToDateTime(stamp);
}

// ---- Time stamps --------------------------------------------------------------------------------

TTimeStamp DateTimeToTimeStamp(TDateTime value) {
  if (!std::isfinite(value) || std::fabs(value) > 2.0e9) throw EConvertError("Неверное значение даты и времени"_a);
  double days = std::trunc(value);
  // The fraction is taken as an absolute value: a negative value keeps its day part negative and
  // its time positive. For example, -1.25 gives days = -1 and ms = 21600000.
  auto ms = static_cast<long long>(std::llround(std::fabs(value - days) * MSecsPerDay));
  // For example, 0.99999999999 rounds to a whole day of milliseconds; that becomes 0 ms on the
  // next day, or on the day one further from zero for negative values.
  if (ms >= kMSecsPerDay) {  // rounds up to the next midnight
    ms -= kMSecsPerDay;
    days += value < 0 ? -1 : 1;
  }
  TTimeStamp stamp;
  // TryEncodeDate subtracted DateDelta from the day number, and this adds it back.
  stamp.Date = DateDelta + static_cast<int>(days);
  stamp.Time = static_cast<int>(ms);
  return stamp;
}

TDateTime TimeStampToDateTime(const TTimeStamp& stamp) {
  double days = static_cast<double>(stamp.Date) - DateDelta;
  double time = stamp.Time / MSecsPerDay;
  // Mirrors the sign rule above: on negative days the time moves the value away from zero.
  return days >= 0 ? days + time : days - time;
}

double TimeStampToMSecs(const TTimeStamp& stamp) {
  // Counts milliseconds from day number 0: Date 2 and Time 500 give twice MSecsPerDay plus 500.
  return static_cast<double>(stamp.Date) * MSecsPerDay + stamp.Time;
}

TTimeStamp MSecsToTimeStamp(double msecs) {
  TTimeStamp stamp;
  // Inverse of TimeStampToMSecs. trunc rounds toward zero, so a negative input gives a negative
  // Time.
  double days = std::trunc(msecs / MSecsPerDay);
  stamp.Date = static_cast<int>(days);
  stamp.Time = static_cast<int>(std::llround(msecs - days * MSecsPerDay));
  return stamp;
}

// ---- Clock ------------------------------------------------------------------------------------

void SetClock(TClock clock) { ClockSlot() = std::move(clock); }

// When the stored clock tests true, it replaces the system time for Now, Date, Time and the
// parser's current year.
TDateTime Now() { return ClockSlot() ? ClockSlot()() : SystemNow(); }

// trunc rounds toward zero, which fits the rule that a negative value's fraction is its time.
TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
  TDateTime now = Now();
  return now - std::trunc(now);
}

// ---- Formatting ---------------------------------------------------------------------------------

namespace {

// ASCII only; every other byte, including the bytes of multi-byte UTF-8 characters, passes
// unchanged.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

// `word` must be given in upper case, since only the text is folded. i must not exceed s.size().
bool StartsNoCase(std::string_view s, std::size_t i, std::string_view word) {
  if (s.size() - i < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (Upper(s[i + k]) != word[k]) return false;
  return true;
}

// The number of characters from i on equal to s[i] (without regard to case), at most `cap`.
// Callers that do not consume the whole run pass a cap, so that a long run of one character
// is not counted again at each of its positions.
std::size_t RunLength(std::string_view s, std::size_t i, std::size_t cap = std::string_view::npos) {
  // For example, "ddddddd" with cap 6 gives 6, which leaves the seventh 'd' to start a run of its
  // own.
  std::size_t n = 1;
  while (n < cap && i + n < s.size() && Upper(s[i + n]) == Upper(s[i])) ++n;
  return n;
}

// True when the format holds an am/pm code outside quotes: hours then run from 1 to 12.
bool HasAmPm(std::string_view f) {
  for (std::size_t i = 0; i < f.size(); ++i) {
    // Quoted text is skipped, so an "am/pm" inside quotes does not count. An unclosed quote ends
    // the search with no am/pm found.
    if (f[i] == '\'' || f[i] == '"') {
      std::size_t close = f.find(f[i], i + 1);
      if (close == std::string_view::npos) return false;
      i = close;
    } else if (StartsNoCase(f, i, "AM/PM") || StartsNoCase(f, i, "A/P") || StartsNoCase(f, i, "AMPM")) {
      return true;
    }
  }
  return false;
}

std::string Padded(int v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  return s;
}

struct DateParts {
  Word year, month, day, hour, min, sec, msec;
  int dayOfWeek;  // 1 = Sunday
  bool hasTime;
};

void AppendFormatted(AnsiString& out, std::string_view f, const DateParts& p, int depth) {
  const TFormatSettings& fs = FormatSettings();
  // A settings format is expanded once; a code inside it that names a settings format again
  // ("c" inside ShortDateFormat) writes nothing, so the output stays linear in the pattern.
  if (depth > 1) return;
  // Computed for each pattern being walked, so an expanded settings format decides its own 12-hour
  // mode.
  const bool twelve = HasAmPm(f);
  // Set after an hour code so that a following m or mm writes minutes. Codes that write other
  // fields clear it, while literals, separators, quotes and am/pm codes leave it set, so "hh:mm"
  // gives minutes.
  bool afterHour = false;
  for (std::size_t i = 0; i < f.size();) {
    char c = f[i];
    char u = Upper(c);
    std::size_t n = 1;
    switch (u) {
      case '\'':
      case '"': {
        std::size_t close = f.find(c, i + 1);
        // An unclosed quote makes the rest of the pattern literal text.
        std::size_t end = close == std::string_view::npos ? f.size() : close;
        out.append(f.substr(i + 1, end - i - 1));
        i = end == f.size() ? end : end + 1;
        continue;
      }
      case 'C':
        AppendFormatted(out, fs.ShortDateFormat, p, depth + 1);
        // The time is added only for a nonzero time and only at the top level. A 'c' met at depth
        // 1 writes nothing, because its nested call returns at once.
        if (p.hasTime && depth == 0) {
          out += ' ';
          AppendFormatted(out, fs.LongTimeFormat, p, depth + 1);
        }
        i += 1;
        afterHour = false;
        continue;
      case 'D':
        // Capped at 6: d, dd, ddd (short day name), dddd (long day name), ddddd (ShortDateFormat),
        // dddddd (LongDateFormat). A longer run starts a new code.
        n = RunLength(f, i, 6);
        if (n == 1)
          out += std::to_string(p.day);
        else if (n == 2)
          out += Padded(p.day, 2);
        else if (n == 3)
          out += fs.ShortDayNames[p.dayOfWeek - 1];
        else if (n == 4)
          out += fs.LongDayNames[p.dayOfWeek - 1];
        else if (n == 5)
          AppendFormatted(out, fs.ShortDateFormat, p, depth + 1);
        else
          AppendFormatted(out, fs.LongDateFormat, p, depth + 1);
        afterHour = false;
        break;
      case 'Y':
        n = RunLength(f, i);
        // y or yy writes the last two digits and longer runs write four: 2024 gives "24" or
        // "2024".
        out += n <= 2 ? Padded(p.year % 100, 2) : Padded(p.year, 4);
        afterHour = false;
        break;
      case 'M':
        n = RunLength(f, i);
        // Only a run of one or two letters becomes minutes; mmm after an hour still writes a month
        // name.
        if (afterHour && n <= 2) {
          out += n == 1 ? std::to_string(p.min) : Padded(p.min, 2);
        } else if (n == 1) {
          out += std::to_string(p.month);
        } else if (n == 2) {
          out += Padded(p.month, 2);
        } else if (n == 3) {
          // month is 0 for a value DecodeDate could not place, and the name is then left out.
          if (p.month >= 1) out += fs.ShortMonthNames[p.month - 1];
        } else {
          if (p.month >= 1) out += fs.LongMonthNames[p.month - 1];
        }
        afterHour = false;
        break;
      case 'H': {
        n = RunLength(f, i);
        int h = p.hour;
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        if (twelve) h = h % 12 == 0 ? 12 : h % 12;
        out += n == 1 ? std::to_string(h) : Padded(h, 2);
        afterHour = true;
        i += n;
        continue;
      }
      case 'N':
        n = RunLength(f, i);
        out += n == 1 ? std::to_string(p.min) : Padded(p.min, 2);
        afterHour = false;
        break;
      case 'S':
        n = RunLength(f, i);
        out += n == 1 ? std::to_string(p.sec) : Padded(p.sec, 2);
        afterHour = false;
        break;
      case 'Z':
        n = RunLength(f, i);
        // zz and longer pad to three digits, so 7 ms gives "007".
        out += n == 1 ? std::to_string(p.msec) : Padded(p.msec, 3);
        afterHour = false;
        break;
      case 'T':
        // t writes ShortTimeFormat and tt writes LongTimeFormat; the cap keeps "ttt" from reading
        // as one code.
        n = RunLength(f, i, 2);
        AppendFormatted(out, n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, p, depth + 1);
        afterHour = false;
        break;
      case 'A': {
        const bool pm = p.hour >= 12;
        if (StartsNoCase(f, i, "AM/PM")) {
          // The two letters are copied from the pattern, so their case follows it: "am/pm" writes
          // "pm" after noon.
          std::string_view word = f.substr(i + (pm ? 3 : 0), 2);
          out.append(word);
          n = 5;
        } else if (StartsNoCase(f, i, "A/P")) {
          // Index 0 or 2 picks the A or the P exactly as written in the pattern.
          out += f[i + (pm ? 2 : 0)];
          n = 3;
        } else if (StartsNoCase(f, i, "AMPM")) {
          out += pm ? fs.TimePMString : fs.TimeAMString;
          n = 4;
        } else {
          // An 'a' that does not start an am/pm code is written as it stands.
          out += c;
          n = 1;
        }
        break;
      }
      case '/':
        // Outside quotes, '/' and ':' always stand for the settings' separators, never for
        // themselves.
        out += fs.DateSeparator;
        n = 1;
        break;
      case ':':
        out += fs.TimeSeparator;
        n = 1;
        break;
      default:
        out += c;
        n = 1;
        break;
    }
    i += n;
  }
}

}  // namespace

namespace {

// A format FormatDateFast can make: up to eight steps, each a number (day, month, year) of a
// width or one literal character.
struct TDateSteps {
  char Format[24];  // the format compiled (FormatLength bytes); longer ones are not made fast
  std::size_t FormatLength = 0;
  // Kept so that a change of DateSeparator forces a recompile even when the format text is
  // unchanged.
  char Separator = 0;  // the DateSeparator "/" stood for when compiled
  bool Compiled = false;
  bool Fast = false;
  // Width is the digit count to pad to (1 means no padding, or 2, or 4). A literal step uses width
  // 1.
  struct TStep {
    char Kind;  // 'D', 'M', 'Y' or 0 for the literal
    char Width;
    char Literal;
  };
  TStep Steps[8];
  int Count = 0;
};

void CompileDateSteps(TDateSteps& s, std::string_view f, char separator) {
  s.Compiled = true;
  s.Fast = false;
  s.Count = 0;
  s.Separator = separator;
  // The text is stored even when it is too long to compile, so FormatDateFast's cache test has
  // something to compare.
  s.FormatLength = std::min(f.size(), sizeof s.Format);
  std::memcpy(s.Format, f.data(), s.FormatLength);
  // An empty format, or one longer than the buffer, stays not Fast, so the caller falls back to
  // the general formatter.
  if (f.empty() || f.size() > sizeof s.Format) return;  // "c", or no date format this short
  for (std::size_t i = 0; i < f.size();) {
    // A format needing more than eight steps is not made fast.
    if (s.Count == 8) return;
    const char u = Upper(f[i]);
    const std::size_t n = RunLength(f, i);
    if (u == 'D' || u == 'M') {
      // ddd and longer runs name days or months, which only the general formatter writes.
      if (n > 2) return;
      s.Steps[s.Count++] = {u, char(n), 0};
      i += n;
    } else if (u == 'Y') {
      if (n > 4) return;
      // The same widths as AppendFormatted: y or yy gives two digits, yyy or yyyy gives four.
      s.Steps[s.Count++] = {'Y', char(n <= 2 ? 2 : 4), 0};
      i += n;
    } else if (f[i] == '/') {
      // '/' is resolved to the separator here, which is why Separator is part of the cache key.
      s.Steps[s.Count++] = {0, 1, separator};
      ++i;
    } else if (f[i] == '.' || f[i] == '-' || f[i] == ' ' || f[i] == ',') {
      s.Steps[s.Count++] = {0, 1, f[i]};
      ++i;
    } else {
      return;  // names, times, quotes and the rest need the general formatter
    }
  }
  s.Fast = true;
}

// Appends v with at least `width` digits (leading zeros).
void AppendNumber(char*& at, int v, int width) {
  // Fast paths for the common widths; width 1, and values too large for the width, take the
  // general loop.
  if (width == 2 && v < 100) {
    *at++ = char('0' + v / 10);
    *at++ = char('0' + v % 10);
    return;
  }
  if (width == 4 && v < 10000) {
    *at++ = char('0' + v / 1000);
    *at++ = char('0' + v / 100 % 10);
    *at++ = char('0' + v / 10 % 10);
    *at++ = char('0' + v % 10);
    return;
  }
  // Digits are collected least significant first, padded with zeros up to the width, then written
  // in reverse: v = 7 with width 3 gives "007".
  char digits[12];
  int n = 0;
  do {
    digits[n++] = char('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (n < width) digits[n++] = '0';
  while (n > 0) *at++ = digits[--n];
}

}  // namespace

bool FormatDateFast(std::string_view format, int year, int month, int day, AnsiString& out) {
  // One compiled format per thread, so no lock is needed; calls that alternate between two formats
  // recompile each time.
  thread_local TDateSteps steps;
  const char separator = FormatSettings().DateSeparator;
  // Recompiles when the format text or the settings' DateSeparator differs from the one compiled.
  if (!steps.Compiled || steps.Separator != separator || steps.FormatLength != format.size() ||
      std::memcmp(steps.Format, format.data(), format.size()) != 0)
    CompileDateSteps(steps, format, separator);
  // Returns false and leaves out unchanged when the format needs the general formatter.
  if (!steps.Fast) return false;
  char text[64];
  char* at = text;
  for (int i = 0; i < steps.Count; ++i) {
    const TDateSteps::TStep& st = steps.Steps[i];
    switch (st.Kind) {
      case 'D':
        AppendNumber(at, day, st.Width);
        break;
      case 'M':
        AppendNumber(at, month, st.Width);
        break;
      case 'Y':
        // Two-digit years use year % 100, as AppendFormatted does.
        AppendNumber(at, st.Width == 2 ? year % 100 : year, st.Width);
        break;
      default:
        *at++ = st.Literal;
        break;
    }
  }
  out.assign(text, std::size_t(at - text));
  return true;
}

bool FormatDateFast(std::string_view format, int dayNumber, AnsiString& out) {
  // The same range as kMaxDay.
  if (dayNumber < 1 || dayNumber > 3652059) return false;  // 01.01.0001 to 31.12.9999
  // Civil date of the day number (proleptic Gregorian; day 1 is 01.01.0001).
  const int z = dayNumber + 305;
  // The shift makes z = 0 fall on 1 March of year 0, with day 1 (01.01.0001) 306 days later. Years
  // then begin in March and end with the leap day, so plain divisions give the 400-year era, the
  // year within the era and the day of that year. Trace for day 1: z = 306, doe = 306, yoe = 0,
  // doy = 306, mp = 10, which yields day 1, month 1 and year 1.
  const int era = z / 146097;
  const int doe = z - era * 146097;
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp counts months from March (0) to February (11); each five-month stretch covers 153 days.
  const int mp = (5 * doy + 2) / 153;
  const int day = doy - (153 * mp + 2) / 5 + 1;
  const int month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so their calendar year is one higher.
  const int year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return FormatDateFast(format, year, month, day, out);
}

AnsiString FormatDateTime(std::string_view format, TDateTime value) {
  // Zero-initialised, so a failed DecodeDate leaves month 0 for the month-name guards.
  DateParts p{};
  DecodeDate(value, p.year, p.month, p.day);
  DecodeTime(value, p.hour, p.min, p.sec, p.msec);
  p.dayOfWeek = DayOfWeek(value);
  // Decides whether the c code also writes the time.
  p.hasTime = DateTimeToTimeStamp(value).Time != 0;
  AnsiString out;
  // An empty pattern behaves as "c".
  AppendFormatted(out, format.empty() ? std::string_view("c") : format, p, 0);
  return out;
}

void DateTimeToString(AnsiString& result, std::string_view format, TDateTime value) {
  result = FormatDateTime(format, value);
}

// ddddd expands to ShortDateFormat and tt to LongTimeFormat. c gives the short date, plus the long
// time when the time is not zero.
AnsiString DateToStr(TDateTime value) { return FormatDateTime("ddddd", value); }
AnsiString TimeToStr(TDateTime value) { return FormatDateTime("tt", value); }
AnsiString DateTimeToStr(TDateTime value) { return FormatDateTime("c", value); }

// ---- Parsing ------------------------------------------------------------------------------------

namespace {

enum class DateOrder { DMY, MDY, YMD };

// The order of day, month and year in the short date format: the first code letter decides.
DateOrder OrderOf(std::string_view format) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = Upper(format[i]);
    // Quoted text is skipped, so letters inside quotes do not decide the order.
    if (c == '\'' || c == '"') {
      std::size_t close = format.find(format[i], i + 1);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (c == 'D') {
      return DateOrder::DMY;
    } else if (c == 'M') {
      return DateOrder::MDY;
    } else if (c == 'Y') {
      return DateOrder::YMD;
    }
  }
  // With no code letter found, day-month-year is assumed.
  return DateOrder::DMY;
}

void SkipBlanks(std::string_view s, std::size_t& i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
}

// Reads up to `maxDigits` decimal digits at s[i]; `digits` receives how many there were.
bool ScanNumber(std::string_view s, std::size_t& i, int& value, int& digits, int maxDigits = 4) {
  // Blanks before a number are allowed, so blanks around the separators are accepted as well.
  SkipBlanks(s, i);
  value = 0;
  digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    // A longer run of digits fails instead of overflowing: "20245" is rejected as a year.
    if (++digits > maxDigits) return false;
    value = value * 10 + (s[i++] - '0');
  }
  return digits > 0;
}

bool ScanChar(std::string_view s, std::size_t& i, char c) {
  SkipBlanks(s, i);
  if (i < s.size() && s[i] == c) {
    ++i;
    return true;
  }
  return false;
}

bool ScanDate(std::string_view s, std::size_t& i, TDateTime& date) {
  const TFormatSettings& fs = FormatSettings();
  int v[3], len[3], count = 0;
  std::size_t at = i;
  // Works on a copy of the position; i moves only once the whole date is valid.
  if (!ScanNumber(s, at, v[0], len[0])) return false;
  count = 1;
  while (count < 3) {
    std::size_t save = at;
    if (!ScanChar(s, at, fs.DateSeparator)) break;
    if (!ScanNumber(s, at, v[count], len[count])) {
      // A separator with no number after it is left unread; the caller's end check then rejects a
      // trailing separator.
      at = save;
      break;
    }
    ++count;
  }
  // A single number is not a date.
  if (count < 2) return false;
  int year, month, day, yearDigits = 4;
  switch (OrderOf(fs.ShortDateFormat)) {
    case DateOrder::MDY:
      month = v[0], day = v[1];
      if (count == 3) year = v[2], yearDigits = len[2];
      break;
    case DateOrder::YMD:
      // With only two numbers in a YMD locale, they are read as month and day.
      if (count == 3) {
        year = v[0], yearDigits = len[0], month = v[1], day = v[2];
      } else {
        month = v[0], day = v[1];
      }
      break;
    default:
      day = v[0], month = v[1];
      if (count == 3) year = v[2], yearDigits = len[2];
      break;
  }
  if (count == 2) {
    // Day and month alone take the current year from Now().
    year = CurrentYear();
  } else if (yearDigits <= 2) {
    int current = CurrentYear();
    // Example: current year 2024 with window 50 gives pivot 1974. "05" becomes 1905, which is
    // below the pivot, so it becomes 2005; "80" becomes 1980. With no window the current century
    // is used, giving 2000 + yy.
    int window = fs.TwoDigitYearCenturyWindow;
    if (window > 0) {
      int pivot = current - window;
      year += pivot / 100 * 100;
      if (year < pivot) year += 100;
    } else {
      year += current / 100 * 100;
    }
  }
  // TryEncodeDate then checks the upper bounds, including the day against the month's length.
  if (year < 1 || year > 9999 || month < 1 || day < 1) return false;
  if (!TryEncodeDate(static_cast<Word>(year), static_cast<Word>(month), static_cast<Word>(day), date))
    return false;
  i = at;
  return true;
}

// "h:n[:s[<decimal separator>z]]" with an optional AM/PM (or the settings' strings) after it;
// a lone hour is accepted with AM/PM.
bool ScanTime(std::string_view s, std::size_t& i, TDateTime& time) {
  const TFormatSettings& fs = FormatSettings();
  std::size_t at = i;
  int h = 0, n = 0, sec = 0, ms = 0, digits;
  // Hours, minutes and seconds take at most two digits each, and milliseconds at most three.
  if (!ScanNumber(s, at, h, digits, 2)) return false;
  bool minutes = false;
  if (ScanChar(s, at, fs.TimeSeparator)) {
    if (!ScanNumber(s, at, n, digits, 2)) return false;
    minutes = true;
    std::size_t save = at;
    if (ScanChar(s, at, fs.TimeSeparator)) {
      if (!ScanNumber(s, at, sec, digits, 2)) return false;
      save = at;
      if (ScanChar(s, at, fs.DecimalSeparator)) {
        // A decimal separator with no digits, or with more than three, is left unread, so the end
        // check then fails.
        if (!ScanNumber(s, at, ms, digits, 3)) at = save;
      }
    } else {
      at = save;
    }
  }
  SkipBlanks(s, at);
  int half = -1;  // 0 am, 1 pm
  // The fixed "AM" and "PM" are matched in any case; the settings' strings only match exactly as
  // stored.
  if (StartsNoCase(s, at, "AM")) {
    at += 2, half = 0;
  } else if (StartsNoCase(s, at, "PM")) {
    at += 2, half = 1;
  } else if (!fs.TimeAMString.empty() && s.substr(at, fs.TimeAMString.size()) == fs.TimeAMString) {
    at += fs.TimeAMString.size(), half = 0;
  } else if (!fs.TimePMString.empty() && s.substr(at, fs.TimePMString.size()) == fs.TimePMString) {
    at += fs.TimePMString.size(), half = 1;
  }
  // A bare number such as "7" is not a time, but "7 PM" is.
  if (!minutes && half < 0) return false;
  if (half >= 0) {
    if (h < 1 || h > 12) return false;
    // 12 AM gives 0, 12 PM gives 12 and 7 PM gives 19.
    h = h % 12 + (half == 1 ? 12 : 0);
  }
  if (!TryEncodeTime(static_cast<Word>(h), static_cast<Word>(n), static_cast<Word>(sec),
                     static_cast<Word>(ms), time))
    return false;
  i = at;
  return true;
}

bool AtEnd(std::string_view s, std::size_t i) {
  // i is a copy, so the caller's position does not move.
  SkipBlanks(s, i);
  return i == s.size();
}

// what: the kind of value in the instrumental case ("датой").
[[noreturn]] void Invalid(const AnsiString& what, std::string_view s) {
  throw EConvertError("'" + ShortValue(s) + "' не является "_a + what);
}

}  // namespace

bool TryStrToDate(std::string_view s, TDateTime& value) {
  std::size_t i = 0;
  TDateTime d;
  // The whole string must be read, apart from trailing blanks.
  if (!ScanDate(s, i, d) || !AtEnd(s, i)) return false;
  value = d;
  return true;
}

bool TryStrToTime(std::string_view s, TDateTime& value) {
  std::size_t i = 0;
  TDateTime t;
  if (!ScanTime(s, i, t) || !AtEnd(s, i)) return false;
  value = t;
  return true;
}

bool TryStrToDateTime(std::string_view s, TDateTime& value) {
  std::size_t i = 0;
  TDateTime d = 0, t = 0;
  if (ScanDate(s, i, d)) {
    // After a date, the rest must be blanks or one complete time followed by blanks.
    if (!AtEnd(s, i) && (!ScanTime(s, i, t) || !AtEnd(s, i))) return false;
    // The time is added away from zero, as TimeStampToDateTime does for negative days.
    value = d < 0 ? d - t : d + t;
    return true;
  }
  // A string that does not start with a date is read again from its start as a time alone, giving
  // a value with no day part.
  i = 0;
  if (!ScanTime(s, i, t) || !AtEnd(s, i)) return false;
  value = t;
  return true;
}

TDateTime StrToDate(std::string_view s) {
  TDateTime v;
  // Invalid throws EConvertError quoting the text through ShortValue.
  if (!TryStrToDate(s, v)) Invalid("датой"_a, s);
  return v;
}

TDateTime StrToTime(std::string_view s) {
  TDateTime v;
  if (!TryStrToTime(s, v)) Invalid("временем"_a, s);
  return v;
}

TDateTime StrToDateTime(std::string_view s) {
  TDateTime v;
  if (!TryStrToDateTime(s, v)) Invalid("датой и временем"_a, s);
  return v;
}

TDateTime StrToDateDef(std::string_view s, TDateTime defaultValue) {
  TDateTime v;
  // A failed parse leaves v unset, and defaultValue is returned instead.
  return TryStrToDate(s, v) ? v : defaultValue;
}
