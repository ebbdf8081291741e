/*
 * Converts numbers to and from text. Doubles and Currency values (raw Int64 counts of
 * ten-thousandths) are first turned into an exact decimal form, Decimal, which holds a sign,
 * significant digits and an exponent. That form is rounded by working on its digit string and is
 * then laid out either as general, exponent, fixed, number or currency text, or through a
 * FormatFloat-style pattern of up to three sections. Parsing reads text into the same decimal form
 * before it becomes a double or Currency, while integers are parsed directly with range checks.
 * FormatArgs expands %-specifiers over a TVarRec array using these formatters. Every entry point
 * without a TFormatSettings argument reads the shared instance from FormatSettings().
 */
#include "framework/base/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/Text.h"

// ---- Format settings ------------------------------------------------------------------------------

TFormatSettings::TFormatSettings() {
  // Only the currency string and the month and day names are set here; the separators and currency
  // layouts that the formatters below read are not assigned in this constructor.
  CurrencyString = "р."_a;
  const AnsiString longMonths[12] = {"Январь"_a,   "Февраль"_a, "Март"_a,   "Апрель"_a,
                                     "Май"_a,      "Июнь"_a,    "Июль"_a,   "Август"_a,
                                     "Сентябрь"_a, "Октябрь"_a, "Ноябрь"_a, "Декабрь"_a};
  const AnsiString shortMonths[12] = {"янв"_a, "фев"_a, "мар"_a, "апр"_a, "май"_a, "июн"_a,
                                      "июл"_a, "авг"_a, "сен"_a, "окт"_a, "ноя"_a, "дек"_a};
  const AnsiString longDays[7] = {"воскресенье"_a, "понедельник"_a, "вторник"_a, "среда"_a,
                                  "четверг"_a,     "пятница"_a,     "суббота"_a};
  const AnsiString shortDays[7] = {"Вс"_a, "Пн"_a, "Вт"_a, "Ср"_a, "Чт"_a, "Пт"_a, "Сб"_a};
  // The names are copied in array order, months to indexes 0..11 and days to 0..6.
  for (int i = 0; i < 12; ++i) {
    LongMonthNames[i] = longMonths[i];
    ShortMonthNames[i] = shortMonths[i];
  }
  for (int i = 0; i < 7; ++i) {
    LongDayNames[i] = longDays[i];
    ShortDayNames[i] = shortDays[i];
  }
}

// A function-local static is built on the first call and returned by reference, so a change made
// through it reaches every later call here that uses the default settings, parsing included.
TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}

namespace {

// ---- Decimal form -------------------------------------------------------------------------------
// A number as sign, significant digits and exponent: value = 0.digits × 10^exponent. Digits carry
// no leading or trailing zeros; zero has no digits.
struct Decimal {
  bool negative = false;
  // The characters '0'..'9', most significant first.
  std::string digits;
  // Where the point sits relative to the first digit: 12.3 is "123" with exponent 2 and 0.0012 is
  // "12" with exponent -2.
  int exponent = 0;
  bool IsZero() const { return digits.empty(); }
};

// Each removed leading zero moves the point one place left, so "00123" with exponent 3 (1.23)
// becomes "123" with exponent 1, which is still 1.23. Trailing zeros do not change the value and
// are simply dropped.
void Normalize(Decimal& d) {
  std::size_t lead = 0;
  while (lead < d.digits.size() && d.digits[lead] == '0') ++lead;
  d.digits.erase(0, lead);
  d.exponent -= static_cast<int>(lead);
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  // A zero keeps its sign flag but always gets exponent 0.
  if (d.digits.empty()) d.exponent = 0;
}

// The double's decimal form to 15 significant digits (correctly rounded from its binary value).
Decimal DecimalOf(double v) {
  // Every caller here passes a finite value. Scientific notation with precision 14 yields one
  // digit before the point and 14 after it, which makes 15 significant digits. For 1234.5 the text
  // is "1.23450000000000e+03", which becomes digits "12345" with exponent 4.
  Decimal d;
  d.negative = std::signbit(v);
  // A zero has no digits; only its sign is kept.
  if (v == 0) return d;
  char buf[48];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));  // "d.ddddddddddddddde±xx"
  std::size_t e = text.find('e');
  d.digits.reserve(15);
  d.digits += text[0];
  d.digits.append(text.substr(2, e - 2));
  int exp10 = 0;
  // The leading '+' is skipped because from_chars does not accept one for integers.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exp10);
  // d.ddd × 10^x equals 0.dddd × 10^(x+1).
  d.exponent = exp10 + 1;
  Normalize(d);
  return d;
}

// The raw count is the value times 10^4, so the point lies four digits from the right: raw 12345
// gives "12345" with exponent 1, which is 1.2345.
Decimal DecimalOf(Currency c) {
  Decimal d;
  Int64 raw = c.Raw();
  d.negative = raw < 0;
  // The magnitude is taken in unsigned arithmetic so that the most negative Int64 does not
  // overflow when negated.
  std::uint64_t magnitude = raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
  d.digits = std::to_string(magnitude);
  d.exponent = static_cast<int>(d.digits.size()) - 4;
  Normalize(d);
  return d;
}

// Keeps the first `keep` significant digits, rounding the rest off: halves away from zero, or to
// even when asked. keep <= 0 may leave zero (or a carry into a new leading digit).
void RoundDigits(Decimal& d, int keep, bool halfEven = false) {
  // Nothing is done for zero or when no more digits exist than are to be kept.
  if (d.IsZero() || keep >= static_cast<int>(d.digits.size())) return;
  // A negative keep puts the rounding point above the first digit, so the value is below half a
  // unit and becomes zero; its sign flag is left as it was.
  if (keep < 0) {
    d.digits.clear();
    d.exponent = 0;
    return;
  }
  auto n = static_cast<std::size_t>(keep);
  char next = d.digits[n];
  // Under half-even a 5 rounds up when any digit follows it, because normalized digits end in a
  // nonzero digit and so anything after the 5 makes it more than half. A lone 5 rounds up only
  // when the kept last digit is odd. With nothing kept the preceding digit counts as even. For
  // example 2.5 rounds to 2 and 3.5 to 4.
  bool up =
      next > '5' ||
      (next == '5' && (!halfEven || n + 1 < d.digits.size() || (n > 0 && ((d.digits[n - 1] - '0') & 1))));
  d.digits.resize(n);
  if (up) {
    std::size_t i = n;
    while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
    if (i == 0) {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exponent;
    } else {
      ++d.digits[i - 1];
    }
  }
  Normalize(d);
}

// Rounds to `decimals` places after the point (negative: to tens, hundreds...).
void RoundDecimals(Decimal& d, int decimals, bool halfEven = false) {
  // The digits that sit before the `decimals`-th place after the point number exponent + decimals.
  // For 12.345 (exponent 2) that keeps 3 digits at 1 decimal (12.3) and 1 digit at -1 decimals
  // (10).
  if (!d.IsZero()) RoundDigits(d, d.exponent + decimals, halfEven);
}

double ToDouble(const Decimal& d) {
  if (d.IsZero()) return d.negative ? -0.0 : 0.0;
  // from_chars rounds the text "0.<digits>e<exponent>" correctly to the nearest double.
  std::string text = "0." + d.digits + "e" + std::to_string(d.exponent);
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return d.negative ? -v : v;
}

// The integer digits ("" below one) and `count` digits after the point, zero-padded.
std::string IntegerDigits(const Decimal& d) {
  // When digits run out, the remaining integer places are filled with zeros: "12" with exponent 4
  // gives "1200".
  if (d.exponent <= 0) return std::string();
  std::string r = d.digits.substr(0, static_cast<std::size_t>(d.exponent));
  r.resize(static_cast<std::size_t>(d.exponent), '0');
  return r;
}

// A negative index means a place between the point and the first digit: 0.0012 ("12", exponent -2)
// with count 4 gives "0012".
std::string FractionDigits(const Decimal& d, int count) {
  std::string r;
  for (int j = 0; j < count; ++j) {
    int idx = d.exponent + j;
    r += idx >= 0 && idx < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(idx)] : '0';
  }
  return r;
}

// All digits after the point (no trailing zeros).
std::string AllFractionDigits(const Decimal& d) {
  // An exponent of at least the digit count means a whole number. A negative exponent adds leading
  // zeros: "5" with exponent -2 gives "005", which is 0.005.
  if (d.exponent >= static_cast<int>(d.digits.size())) return std::string();
  if (d.exponent >= 0) return d.digits.substr(static_cast<std::size_t>(d.exponent));
  return std::string(static_cast<std::size_t>(-d.exponent), '0') + d.digits;
}

// A separator goes before each digit whose count of remaining digits is a multiple of three, so
// "1234567" becomes "1,234,567". A zero separator turns grouping off.
std::string Grouped(const std::string& digits, char separator) {
  if (separator == 0 || digits.size() <= 3) return digits;
  std::string r;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) r += separator;
    r += digits[i];
  }
  return r;
}

// A '-' is written for a negative exponent and a '+' only when alwaysSign is set, and the
// magnitude is zero-padded: (-5, false, 2) gives "-05" and (3, true, 1) gives "+3".
std::string ExponentText(int exp10, bool alwaysSign, int minDigits) {
  std::string r;
  if (exp10 < 0) {
    r += '-';
  } else if (alwaysSign) {
    r += '+';
  }
  std::string n = std::to_string(std::abs(exp10));
  if (static_cast<int>(n.size()) < minDigits)
    n.insert(0, static_cast<std::size_t>(minDigits) - n.size(), '0');
  return r + n;
}

// This is only called for values that are not finite, so anything that is not NaN is an infinity,
// and its sign comes from comparing it with zero.
AnsiString SpecialText(double v) {
  if (std::isnan(v)) return "NAN";
  return v < 0 ? "-INF" : "INF";
}

// `number` carries no sign. CurrencyFormat picks one of four layouts for amounts that are not
// negative and NegCurrFormat one of sixteen for negative ones; any value out of range falls to the
// last case of its switch.
AnsiString CurrencyLayout(const AnsiString& number, bool negative, const TFormatSettings& fs) {
  const AnsiString& s = fs.CurrencyString;
  if (!negative) {
    switch (fs.CurrencyFormat) {
      case 0:
        return s + number;
      case 1:
        return number + s;
      case 2:
        return s + " " + number;
      default:
        return number + " " + s;
    }
  }
  switch (fs.NegCurrFormat) {
    case 0:
      return "(" + s + number + ")";
    case 1:
      return "-" + s + number;
    case 2:
      return s + "-" + number;
    case 3:
      return s + number + "-";
    case 4:
      return "(" + number + s + ")";
    case 5:
      return "-" + number + s;
    case 6:
      return number + "-" + s;
    case 7:
      return number + s + "-";
    case 8:
      return "-" + number + " " + s;
    case 9:
      return "-" + s + " " + number;
    case 10:
      return number + " " + s + "-";
    case 11:
      return s + " " + number + "-";
    case 12:
      return s + " -" + number;
    case 13:
      return number + "- " + s;
    case 14:
      return "(" + s + " " + number + ")";
    default:
      return "(" + number + " " + s + ")";
  }
}

// The general form: fixed when the integer digits fit in `precision` and the value is at least
// 0.0001, else "d.dddE±x" with at least `expDigits` exponent digits and the sign only when negative.
AnsiString GeneralText(Decimal d, int precision, int expDigits, const TFormatSettings& fs) {
  // Rounding comes first because the choice between fixed and exponent form depends on the rounded
  // exponent: 9.99995 at precision 5 becomes 10, which gains an integer digit.
  RoundDigits(d, precision);
  // Zero, including -0.0, prints as "0" with no sign.
  if (d.IsZero()) return "0";
  const char sep = fs.DecimalSeparator;
  AnsiString r = d.negative ? "-" : "";
  // An exponent above the precision means there are more integer digits than can be shown, and an
  // exponent below -3 means the value is under 0.0001. For example 123456 at precision 5 rounds to
  // "12346" with exponent 6 and prints as "1.2346E5", and 0.00001 prints as "1E-5".
  if (d.exponent > precision || d.exponent < -3) {
    r += d.digits[0];
    if (d.digits.size() > 1) r += sep + d.digits.substr(1);
    return r + "E" + ExponentText(d.exponent - 1, false, expDigits);
  }
  std::string whole = IntegerDigits(d);
  r += whole.empty() ? "0" : whole;
  std::string frac = AllFractionDigits(d);
  if (!frac.empty()) r += sep + frac;
  return r;
}

// The meaning of `digits` depends on the format. For general and exponent form it is the minimum
// number of exponent digits, clamped to 0..4. For the fixed kinds it is the number of decimals,
// clamped to 0..18.
AnsiString DecimalToText(Decimal d, TFloatFormat format, int precision, int digits,
                         const TFormatSettings& fs = FormatSettings()) {
  switch (format) {
    case ffGeneral:
      return GeneralText(d, precision, std::clamp(digits, 0, 4), fs);
    case ffExponent: {
      // The mantissa is padded with zeros to exactly `precision` digits, and zero prints unsigned
      // with exponent 0. For 1234.5 with precision 3 and digits 2 the result is "1.23E+03".
      RoundDigits(d, precision);
      std::string mant = d.digits;
      mant.resize(static_cast<std::size_t>(precision), '0');
      AnsiString r = d.negative && !d.IsZero() ? "-" : "";
      r += mant[0];
      if (precision > 1) r += fs.DecimalSeparator + mant.substr(1);
      return r + "E" + ExponentText(d.IsZero() ? 0 : d.exponent - 1, true, std::clamp(digits, 0, 4));
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      digits = std::clamp(digits, 0, 18);
      // Integer digits beyond the precision cannot be shown in fixed form, so such a value falls
      // back to general form, which then takes the exponent branch.
      if (d.exponent > precision) return GeneralText(d, precision, 0, fs);
      // At most `precision` significant digits are kept, so any decimals past them print as zeros:
      // 1/3 with 18 decimals keeps 15 threes followed by "000".
      RoundDigits(d, std::min(precision, d.exponent + digits));
      std::string whole = IntegerDigits(d);
      if (whole.empty()) whole = "0";
      if (format != ffFixed) whole = Grouped(whole, fs.ThousandSeparator);
      AnsiString number = whole;
      if (digits > 0) number += fs.DecimalSeparator + FractionDigits(d, digits);
      // The sign is dropped when rounding leaves zero: -0.004 with 2 decimals prints "0.00".
      bool negative = d.negative && !d.IsZero();
      if (format == ffCurrency) return CurrencyLayout(number, negative, fs);
      return negative ? "-" + number : number;
    }
  }
  // A format outside the listed ones yields an empty string.
  return AnsiString();
}

// ---- FormatFloat patterns -------------------------------------------------------------------------

bool IsQuote(char c) { return c == '\'' || c == '"'; }

bool IsExponentAt(std::string_view s, std::size_t i) {
  // 'E' or 'e' counts as an exponent marker only when a sign follows it; otherwise it is a literal
  // character.
  return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

// Quoted text is jumped over so that a ';' inside quotes does not split a section, and an unclosed
// quote runs to the end. After two splits, the rest of the text, including any further ';',
// becomes the third section.
std::vector<std::string_view> SplitSections(std::string_view format) {
  std::vector<std::string_view> sections;
  std::size_t start = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (IsQuote(format[i])) {
      std::size_t close = format.find(format[i], i + 1);
      i = close == std::string_view::npos ? format.size() - 1 : close;
    } else if (format[i] == ';' && sections.size() < 2) {
      sections.push_back(format.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(format.substr(start));
  return sections;
}

struct SectionLayout {
  int intPlaces = 0;   // digit placeholders before the point
  int minInt = 0;      // of them, from the first '0' on
  int fracPlaces = 0;  // digit placeholders after the point
  int minFrac = 0;     // of them, up to the last '0'
  // Set by a ',' anywhere in the integer or fraction part.
  bool thousands = false;
  // Once this is set, Analyse counts only the '0' placeholders that follow, as expDigits.
  bool scientific = false;
  // The number of '0' characters after the exponent marker; '#' does not count.
  int expDigits = 0;
};

// Quoted text is passed over, so any placeholder inside quotes is literal. For "#,##0.0#" this
// gives intPlaces 4, minInt 1, fracPlaces 2, minFrac 1 and thousands set.
SectionLayout Analyse(std::string_view s) {
  SectionLayout l;
  bool point = false;
  int firstZero = -1;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (IsQuote(c)) {
      std::size_t close = s.find(c, i + 1);
      i = close == std::string_view::npos ? s.size() - 1 : close;
    } else if (l.scientific) {
      if (c == '0') ++l.expDigits;
    } else if (c == '0' || c == '#') {
      if (!point) {
        // This records the index of the first '0' among the integer placeholders. That placeholder
        // and every one after it up to the point must print a digit.
        if (c == '0' && firstZero < 0) firstZero = l.intPlaces;
        ++l.intPlaces;
      } else {
        ++l.fracPlaces;
        // minFrac records where the last '0' sits, so a '#' before it is also mandatory.
        if (c == '0') l.minFrac = l.fracPlaces;
      }
    } else if (c == '.') {
      point = true;
    } else if (c == ',') {
      l.thousands = true;
    } else if (IsExponentAt(s, i)) {
      l.scientific = true;
      // This steps over the exponent's sign character.
      ++i;
    }
  }
  if (firstZero >= 0) l.minInt = l.intPlaces - firstZero;
  return l;
}

// Formats the magnitude of d with one section; `isZero` tells whether it rounded to zero.
AnsiString FormatSection(std::string_view s, Decimal d, bool& isZero, const TFormatSettings& fs) {
  SectionLayout l = Analyse(s);
  std::string whole, frac;
  int exp10 = 0;
  if (l.scientific) {
    // Rounding uses all placeholders, but never fewer than one significant digit.
    RoundDigits(d, std::max(1, l.intPlaces + l.fracPlaces));
    if (!d.IsZero()) {
      // The exponent is chosen so that the whole part fills exactly intPlaces digits. In
      // "0.00E+00" the value 1234.5 rounds to "123" with exponent 4, which gives exp10 3, whole
      // "1" and frac "23", printed as "1.23E+03".
      exp10 = d.exponent - l.intPlaces;
      whole = d.digits.substr(0, static_cast<std::size_t>(l.intPlaces));
      whole.resize(static_cast<std::size_t>(l.intPlaces), '0');
      Decimal rest = d;
      // FractionDigits is reused by moving the point to just after the whole digits.
      rest.exponent = l.intPlaces;
      frac = FractionDigits(rest, l.fracPlaces);
    } else {
      frac = std::string(static_cast<std::size_t>(l.fracPlaces), '0');
    }
  } else {
    // Fixed form rounds at the number of fraction placeholders, halves away from zero.
    RoundDecimals(d, l.fracPlaces);
    whole = IntegerDigits(d);
    frac = FractionDigits(d, l.fracPlaces);
  }
  // This is reported after rounding so that FormatPattern can tell that a nonzero value rounded
  // away.
  isZero = d.IsZero();
  while (static_cast<int>(frac.size()) > l.minFrac && frac.back() == '0') frac.pop_back();
  // The whole part is padded to the mandatory width, so 0.5 in "0.00" shows "0.50" rather than
  // ".50".
  if (static_cast<int>(whole.size()) < l.minInt)
    whole.insert(0, static_cast<std::size_t>(l.minInt) - whole.size(), '0');

  AnsiString out;
  const int n = static_cast<int>(whole.size());
  // A separator is written after each digit whose place is a nonzero multiple of three, which puts
  // it in front of the next lower group: 1234567 in "#,##0" prints "1,234,567". Scientific
  // sections and a zero ThousandSeparator write no separator.
  auto putDigit = [&](int place) {  // place: 0 for units, 1 for tens...
    out += whole[static_cast<std::size_t>(n - 1 - place)];
    if (l.thousands && !l.scientific && place > 0 && place % 3 == 0 && fs.ThousandSeparator != 0)
      out += fs.ThousandSeparator;
  };
  int k = 0, j = 0;
  bool point = false, wholeDone = false, exponentDone = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (IsQuote(c)) {
      std::size_t close = s.find(c, i + 1);
      std::size_t end = close == std::string_view::npos ? s.size() : close;
      out.append(s.substr(i + 1, end - i - 1));
      i = end;
    } else if ((c == '0' || c == '#') && exponentDone) {
      // Placeholders after the exponent only widen it (Analyse counted them): they write nothing.
    } else if ((c == '0' || c == '#') && !point) {
      // The k-th integer placeholder maps to a place counted from the units, so with four
      // placeholders the first one is place 3.
      int place = l.intPlaces - 1 - k;
      if (k == 0) {
        // Integer digits beyond the placeholders all print at the first one: 12345 in "#0" writes
        // "123" there, then "4" and "5".
        for (int q = n - 1; q > place; --q) putDigit(q);  // digits beyond the placeholders
      }
      // A placeholder with no digit for its place prints nothing, because whole is padded only to
      // minInt.
      if (place >= 0 && place < n) putDigit(place);
      ++k;
      wholeDone = k == l.intPlaces;
    } else if (c == '0' || c == '#') {
      // A fraction placeholder prints a digit only while frac has one left after the trimming
      // above.
      if (j < static_cast<int>(frac.size())) out += frac[static_cast<std::size_t>(j)];
      ++j;
    } else if (c == '.' && !point) {
      point = true;
      // With no integer placeholders, as in ".00", the integer digits are written just before the
      // point: 12.5 gives "12.50".
      if (!wholeDone && l.intPlaces == 0) {
        for (int q = n - 1; q >= 0; --q) putDigit(q);
      }
      // The separator appears only when a fraction digit follows it, so 3 in "0.##" prints "3".
      if (!frac.empty()) out += fs.DecimalSeparator;
    } else if (c == ',') {
      // grouping flag only
    } else if (IsExponentAt(s, i)) {
      out += c;
      // A '+' in the pattern forces a sign on the exponent, while a '-' shows one only for
      // negatives. The exponent has at least one digit.
      out += ExponentText(exp10, s[i + 1] == '+', std::max(1, l.expDigits));
      exponentDone = true;
      ++i;
      while (i + 1 < s.size() && (s[i + 1] == '0' || s[i + 1] == '#')) ++i;
    } else {
      // Any other character, including a second '.', is copied as it stands.
      out += c;
    }
  }
  return out;
}

AnsiString FormatPattern(std::string_view format, const Decimal& value, bool fromDouble,
                         const TFormatSettings& fs = FormatSettings()) {
  // An empty pattern gives the 15-digit general text.
  if (format.empty()) return GeneralText(value, 15, 0, fs);
  std::vector<std::string_view> sections = SplitSections(format);
  // A section exists only when it is present and not empty; "0;;" has no negative or zero section.
  auto has = [&](std::size_t i) { return sections.size() > i && !sections[i].empty(); };
  Decimal magnitude = value;
  magnitude.negative = false;
  // A double with more than 18 integer digits is shown in general form unless the first section is
  // scientific. Currency values are never this large.
  if (fromDouble && !value.IsZero() && value.exponent > 18 && !Analyse(sections[0]).scientific)
    return GeneralText(value, 15, 0, fs);  // too large for fixed notation
  bool zero = false;
  // Zero uses the third section and a negative value the second, each falling back to the first
  // when it is missing. Every section is given the magnitude only.
  std::size_t pick = value.IsZero() ? (has(2) ? 2 : 0) : value.negative ? (has(1) ? 1 : 0) : 0;
  AnsiString text = FormatSection(sections[pick], magnitude, zero, fs);
  // When the chosen section rounds a nonzero value to zero, the zero section is used instead:
  // -0.001 with "0.00;(0.00);'nil'" prints "nil", not "(0.00)".
  if (zero && !value.IsZero()) {
    // Rounded to zero: shown as zero, without a sign.
    Decimal none;
    std::size_t zeroPick = has(2) ? 2 : 0;
    return FormatSection(sections[zeroPick], none, zero, fs);
  }
  // Only the first section gets an automatic '-'; the second is expected to show the sign through
  // its own characters.
  if (value.negative && !value.IsZero() && pick == 0) return "-" + text;
  return text;
}

// ---- Parsing ----------------------------------------------------------------------------------------

std::string_view Stripped(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  // Bytes up to and including space are trimmed; the unsigned cast keeps bytes of 0x80 and above.
  return s;
}

// Reads "[sign] digits [sep digits] [E [sign] digits]" into an exact decimal.
bool ParseDecimal(std::string_view s, Decimal& d) {
  // Mantissa digits are kept exactly, however many there are. pointPos counts those that come
  // before the separator.
  s = Stripped(s);
  d = Decimal();
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) d.negative = s[i++] == '-';
  // The separator comes from the shared settings; no settings argument reaches this function.
  const char sep = FormatSettings().DecimalSeparator;
  bool anyDigit = false, point = false;
  int pointPos = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      anyDigit = true;
      d.digits += c;
      if (!point) ++pointPos;
    } else if (c == sep && !point) {
      point = true;
    } else {
      // Scanning stops at the first other character; anything left that is not an exponent fails
      // the check further down.
      break;
    }
  }
  // At least one mantissa digit is required, so "," alone or "e5" is rejected.
  if (!anyDigit) return false;
  long exp10 = 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    bool negExp = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negExp = s[i++] == '-';
    bool expDigit = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      expDigit = true;
      // Once the exponent reaches 100000 further digits stop growing it, which keeps the long in
      // range.
      if (exp10 < 100000) exp10 = exp10 * 10 + (s[i] - '0');
    }
    if (!expDigit) return false;
    if (negExp) exp10 = -exp10;
  }
  if (i != s.size()) return false;
  // For "-12,5e2" with ',' as separator the digits are "125", pointPos is 2 and the exponent
  // becomes 4, which is -1250.
  d.exponent = pointPos + static_cast<int>(exp10);
  Normalize(d);
  return true;
}

bool ParseInteger(std::string_view s, Int64& value, bool is32) {
  s = Stripped(s);
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  bool hex = false;
  // A '$' or a "0x" prefix after the optional sign selects hexadecimal.
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // A sign or prefix with nothing after it fails, as does empty text.
  if (i == s.size()) return false;
  std::uint64_t u = 0;
  // Decimal text is limited to a magnitude of 2^31-1 (2^63-1 for 64 bits), or 2^31 (2^63) when
  // negative. Hexadecimal may use the full unsigned width.
  const std::uint64_t limit = hex ? (is32 ? 0xFFFFFFFFull : ~0ull)
                                  : (is32 ? 0x80000000ull : 0x8000000000000000ull) - (negative ? 0 : 1);
  for (; i < s.size(); ++i) {
    char c = s[i];
    int v = c >= '0' && c <= '9'          ? c - '0'
            : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
            : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
    if (v < 0) return false;
    unsigned base = hex ? 16 : 10;
    // u*base+v ≤ limit holds exactly when u ≤ (limit−v)/base, which is tested before multiplying
    // so that nothing can overflow.
    if (u > (limit - static_cast<unsigned>(v)) / base) return false;
    u = u * base + static_cast<unsigned>(v);
  }
  // In 32-bit mode hexadecimal reads as a 32-bit pattern: "$FFFFFFFF" sign-extends to -1.
  if (hex && is32) u = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(u)));
  Int64 r = static_cast<Int64>(u);  // two's complement wrap for hexadecimal
  // Negating in unsigned arithmetic lets "-9223372036854775808" come out as the most negative
  // Int64.
  value = negative ? static_cast<Int64>(0 - static_cast<std::uint64_t>(r)) : r;
  return true;
}

[[noreturn]] void InvalidInteger(std::string_view s) {
  throw EConvertError("'" + ShortValue(s) + "' не является целым числом"_a);
}

[[noreturn]] void InvalidFloat(std::string_view s) {
  throw EConvertError("'" + ShortValue(s) + "' не является числом"_a);
}

[[noreturn]] void InvalidOp() { throw ERangeError("Invalid floating point operation"); }

}  // namespace

// ---- Rounding -----------------------------------------------------------------------------------

double Int(double x) { return std::trunc(x); }
// Infinities give 0 rather than the NaN that inf − inf would give; a NaN input passes through as
// NaN.
double Frac(double x) { return std::isinf(x) ? 0.0 : x - std::trunc(x); }

Int64 Trunc(double x) {
  // The valid range is [-2^63, 2^63), and 2^63 is exactly representable as a double. NaN or any
  // value outside the range raises ERangeError.
  if (std::isnan(x) || x >= 9223372036854775808.0 || x < -9223372036854775808.0) InvalidOp();
  return static_cast<Int64>(x);
}

// Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2 because its
// floor -3 is odd. The result is then range-checked by Trunc.
Int64 Round(double x) {
  if (std::isnan(x)) InvalidOp();
  double f = std::floor(x);
  double diff = x - f;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(f, 2.0) != 0)) f += 1;
  return Trunc(f);
}

// `digits` is a power of ten, so -2 means hundredths. Rounding works on the 15-digit decimal form,
// halves away from zero, so 1.005 rounds to 1.01 even though its binary value lies slightly below
// 1.005.
double SimpleRoundTo(double value, int digits) {
  if (!std::isfinite(value)) return value;
  Decimal d = DecimalOf(value);
  RoundDecimals(d, -digits);
  return ToDouble(d);
}

// Like SimpleRoundTo, except that halves go to even: 1.125 with -2 gives 1.12 and 2.5 with 0 gives
// 2.
double RoundTo(double value, int digits) {
  if (!std::isfinite(value)) return value;
  Decimal d = DecimalOf(value);
  RoundDecimals(d, -digits, true);
  return ToDouble(d);
}

// The product is formed in 64 bits and the quotient rounded half away from zero: (5, 3, 2) gives 8
// and (-5, 3, 2) gives -8. A zero divisor or a result outside int gives -1.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  Int64 p = static_cast<Int64>(a) * b;
  Int64 q = p / c, r = p % c;
  if (2 * (r < 0 ? -r : r) >= (c < 0 ? -static_cast<Int64>(c) : c)) q += ((p < 0) != (c < 0)) ? -1 : 1;
  if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min()) return -1;
  return static_cast<int>(q);
}

// ---- Money --------------------------------------------------------------------------------------

namespace {

constexpr Int64 kCurrencyMax = std::numeric_limits<Int64>::max();

// n / d rounded half away from zero, in 128 bits; EOverflow when the result leaves 64 bits.
Int64 DivideRounded(__int128 n, __int128 d) {
  // 128-bit operands let the product of two raw Currency values be divided without overflowing.
  __int128 q = n / d, r = n % d;
  __int128 ar = r < 0 ? -r : r, ad = d < 0 ? -d : d;
  if (2 * ar >= ad) q += ((n < 0) != (d < 0)) ? -1 : 1;
  if (q > kCurrencyMax || q < std::numeric_limits<Int64>::min()) throw EOverflow("Floating point overflow");
  return static_cast<Int64>(q);
}

bool DecimalToCurrency(Decimal d, Currency& out) {
  // Rounding to four decimals, halves away from zero, comes first; after it a nonzero value has a
  // digit at or above the fourth decimal place, so `places` is at least one.
  RoundDecimals(d, 4);
  if (d.IsZero()) {
    out = Currency();
    return true;
  }
  int places = d.exponent + 4;  // digits of the raw count
  // An Int64 has at most 19 decimal digits.
  if (places > 19) return false;
  std::string raw = d.digits;
  raw.resize(static_cast<std::size_t>(places), '0');
  unsigned __int128 u = 0;
  for (char c : raw) u = u * 10 + static_cast<unsigned>(c - '0');
  // A negative amount may reach one step further, down to the most negative Int64. For example
  // 12.34567 rounds to 12.3457, which gives the raw count 123457.
  unsigned __int128 limit = static_cast<unsigned __int128>(kCurrencyMax) + (d.negative ? 1 : 0);
  if (u > limit) return false;
  out = Currency::FromRaw(d.negative ? static_cast<Int64>(-static_cast<__int128>(u)) : static_cast<Int64>(u));
  return true;
}

}  // namespace

Currency Currency::FromDouble(double value) {
  Currency c;
  // Non-finite values and amounts outside the Currency range raise ERangeError.
  if (!std::isfinite(value) || !DecimalToCurrency(DecimalOf(value), c)) InvalidOp();
  return c;
}

// Dividing the raw count by 100 rounds to hundredths, halves away from zero: raw 12350 (1.2350)
// becomes 12400 (1.24).
Currency Currency::RoundedToCents() const { return FromRaw(DivideRounded(FValue, 100) * 100); }

Currency Currency::operator*(Currency o) const {
  // The product of two raw counts carries a scale of 10^8; dividing it by 10000 brings it back to
  // 10^4 with rounding.
  return FromRaw(DivideRounded(static_cast<__int128>(FValue) * o.FValue, 10000));
}

Currency Currency::operator/(Currency o) const {
  // The dividend is scaled by 10000 first so that the quotient keeps four decimals: 1 / 3 gives
  // raw 3333, which is 0.3333.
  if (o.FValue == 0) throw EZeroDivide("Floating point division by zero");
  return FromRaw(DivideRounded(static_cast<__int128>(FValue) * 10000, o.FValue));
}

// ---- Integers and text ------------------------------------------------------------------------

AnsiString IntToStr(Int64 value) { return std::to_string(value); }

AnsiString IntToHex(Int64 value, int digits) {
  static const char kHex[] = "0123456789ABCDEF";
  // A negative value prints as its 64-bit two's complement, which is 16 digits.
  auto u = static_cast<std::uint64_t>(value);
  AnsiString r;
  do {
    r.insert(r.begin(), kHex[u & 15]);
    u >>= 4;
  } while (u != 0);
  // `digits` sets a minimum width, capped at 32. The text is never cut short.
  digits = std::min(digits, 32);
  if (static_cast<int>(r.size()) < digits) r.insert(0, static_cast<std::size_t>(digits) - r.size(), '0');
  return r;
}

bool TryStrToInt(std::string_view s, int& value) {
  Int64 v;
  if (!ParseInteger(s, v, true)) return false;
  // The 32-bit limits in ParseInteger keep v within int range, so this cast does not change the
  // value.
  value = static_cast<int>(v);
  return true;
}

bool TryStrToInt64(std::string_view s, Int64& value) { return ParseInteger(s, value, false); }

int StrToInt(std::string_view s) {
  int v;
  // Failure raises EConvertError quoting the input.
  if (!TryStrToInt(s, v)) InvalidInteger(s);
  return v;
}

Int64 StrToInt64(std::string_view s) {
  Int64 v;
  if (!TryStrToInt64(s, v)) InvalidInteger(s);
  return v;
}

// Any text that does not parse gives the default, including text out of range.
int StrToIntDef(std::string_view s, int defaultValue) {
  int v;
  return TryStrToInt(s, v) ? v : defaultValue;
}

Int64 StrToInt64Def(std::string_view s, Int64 defaultValue) {
  Int64 v;
  return TryStrToInt64(s, v) ? v : defaultValue;
}

// ---- Floats and text --------------------------------------------------------------------------

AnsiString FormatFloat(std::string_view format, double value) {
  // Infinities and NaN skip the pattern and print as "INF", "-INF" or "NAN".
  if (!std::isfinite(value)) return SpecialText(value);
  return FormatPattern(format, DecimalOf(value), true);
}

AnsiString FormatFloat(std::string_view format, double value, const TFormatSettings& settings) {
  if (!std::isfinite(value)) return SpecialText(value);
  return FormatPattern(format, DecimalOf(value), true, settings);
}

AnsiString FormatCurr(std::string_view format, Currency value) {
  // fromDouble is false, so the fallback for very large values never applies to Currency.
  return FormatPattern(format, DecimalOf(value), false);
}

AnsiString FloatToStr(double value) { return FloatToStrF(value, ffGeneral, 15, 0); }

namespace {

// The general text of 15 significant digits when it is fixed-point, made from the shortest
// digits that read back as the value: when those are at most 15, they are exactly the value's
// 15-digit decimal form (the doubles lie closer together than 15-digit decimals), so the text
// is the general path's. False for every other value.
bool FastGeneralText(double value, AnsiString& out) {
  // Zero, including -0.0, prints as "0".
  if (value == 0) {
    out = "0";
    return true;
  }
  // Amounts and coefficients: the value is an integer of up to 15 digits divided by 10^k
  // (k up to 4); that decimal is then the one 15-digit decimal that reads back as the value.
  {
    static constexpr double kScale[] = {1, 10, 100, 1000, 10000};
    const double a = std::fabs(value);
    // Bounding the range this way keeps every result in fixed form and the scaled integer below
    // 10^15.
    if (a >= 1e-3 && a < 1e14) {
      for (int k = 0; k <= 4; ++k) {
        // For each k the value is scaled by 10^k. When the nearest integer divided back by 10^k
        // gives exactly the value, the value is that integer over 10^k. 12.5 fails at k=0 (13) and
        // succeeds at k=1 (125).
        const double scaled = a * kScale[k];
        if (scaled >= 1e15) break;
        // The nearest integer, or one next to it: the check below decides.
        auto m = std::uint64_t(scaled + 0.5);
        if (double(m) / kScale[k] != a) continue;
        char digits[24];
        int n = 0;
        // The digits are collected with the least significant first.
        do {
          digits[n++] = char('0' + m % 10);
          m /= 10;
        } while (m > 0);
        int frac = k;  // trailing zeros of the fraction go
        int skip = 0;
        // Zeros at the low end of m lie in the fraction; each one dropped shortens the fraction by
        // one place.
        while (frac > 0 && digits[skip] == '0') {
          ++skip;
          --frac;
        }
        const char sep = FormatSettings().DecimalSeparator;
        char text[40];
        char* at = text;
        if (std::signbit(value)) *at++ = '-';
        // When there are no integer digits, zeros are placed between the point and the digits:
        // 0.0125 (m=125, k=4) gives "0.0125".
        if (n - skip <= frac) {  // below one: "0.0dd"
          *at++ = '0';
          *at++ = sep;
          for (int i = n - skip; i < frac; ++i) *at++ = '0';
          for (int i = n - 1; i >= skip; --i) *at++ = digits[i];
        } else {
          for (int i = n - 1; i >= skip; --i) {
            *at++ = digits[i];
            // The separator follows the last integer digit; for 12.5 this writes "1", "2", the
            // separator, then "5".
            if (i - skip == frac && frac > 0) *at++ = sep;
          }
        }
        out.assign(text, std::size_t(at - text));
        return true;
      }
    }
  }
  char buf[40];
  // Without a precision, to_chars writes the shortest digits that read back as the same double.
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  // "d[.ddd]e±xx"
  const char* e = static_cast<const char*>(std::memchr(buf, 'e', std::size_t(res.ptr - buf)));
  if (!e) return false;
  char digits[20];
  int count = 0;
  for (const char* p = buf; p < e; ++p)
    if (*p != '.') {
      // More than 17 digits is not expected from the shortest form; the value is declined before
      // the buffer fills.
      if (count == 17) return false;
      digits[count++] = *p;
    }
  while (count > 1 && digits[count - 1] == '0') --count;
  // More than 15 significant digits goes to the decimal path instead.
  if (count > 15) return false;
  int exp10 = 0;
  const char* x = e + 1;
  const bool minus = *x == '-';
  if (*x == '-' || *x == '+') ++x;
  for (; x < res.ptr; ++x) exp10 = exp10 * 10 + (*x - '0');
  const int exponent = (minus ? -exp10 : exp10) + 1;  // value = 0.digits x 10^exponent
  // These are the same bounds as GeneralText's fixed form at precision 15: more than 15 integer
  // digits, or a value below 0.0001, takes the exponent branch there.
  if (exponent > 15 || exponent < -3) return false;
  const char sep = FormatSettings().DecimalSeparator;
  char text[48];
  char* at = text;
  if (std::signbit(value)) *at++ = '-';
  // A value below one gets "0", the separator, -exponent zeros and then the digits: 1.5e-3 has
  // exponent -2 and prints "0.0015".
  if (exponent <= 0) {
    *at++ = '0';
    *at++ = sep;
    for (int i = 0; i < -exponent; ++i) *at++ = '0';
    for (int i = 0; i < count; ++i) *at++ = digits[i];
  } else {
    // Missing integer places are filled with zeros: 1e5 has digits "1" with exponent 6 and prints
    // "100000".
    for (int i = 0; i < exponent; ++i) *at++ = i < count ? digits[i] : '0';
    if (count > exponent) {
      *at++ = sep;
      for (int i = exponent; i < count; ++i) *at++ = digits[i];
    }
  }
  out.assign(text, std::size_t(at - text));
  return true;
}

}  // namespace

AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  if (!std::isfinite(value)) return SpecialText(value);
  // The fast path is tried only when the clamped precision would be 15; any value it declines goes
  // through the decimal form. It reads the separator from the shared settings.
  if (format == ffGeneral && precision >= 15) {
    AnsiString text;
    if (FastGeneralText(value, text)) return text;
  }
  return DecimalToText(DecimalOf(value), format, std::clamp(precision, 1, 15), digits);
}

// The same as FloatToStrF, except that the text always comes from the decimal form without the
// fast path.
AnsiString FloatToStrFGeneralPath(double value, TFloatFormat format, int precision, int digits) {
  if (!std::isfinite(value)) return SpecialText(value);
  return DecimalToText(DecimalOf(value), format, std::clamp(precision, 1, 15), digits);
}

AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                       const TFormatSettings& settings) {
  // This overload never uses the fast path, which reads the shared settings' separator rather than
  // the one in `settings`.
  if (!std::isfinite(value)) return SpecialText(value);
  return DecimalToText(DecimalOf(value), format, std::clamp(precision, 1, 15), digits, settings);
}

AnsiString CurrToStr(Currency value) { return CurrToStrF(value, ffGeneral, 0); }

AnsiString CurrToStrF(Currency value, TFloatFormat format, int digits) {
  // A precision of 19 covers every digit of a raw Int64, so no amount is rounded by significance.
  // General form also never switches to an exponent here: the largest amount has 15 integer
  // digits, and 0.0001 has exponent -3.
  return DecimalToText(DecimalOf(value), format, 19, digits);
}

bool TryStrToFloat(std::string_view s, double& value) {
  Decimal d;
  if (!ParseDecimal(s, d)) return false;
  if (d.IsZero()) {
    value = d.negative ? -0.0 : 0.0;
    return true;
  }
  // The full digit string is converted in a single step, so the double is the correctly rounded
  // value of all the digits that were read.
  std::string text = "0." + d.digits + "e" + std::to_string(d.exponent);
  double v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars reports out-of-range for both overflow and underflow and leaves v unchanged, so the
  // decimal exponent decides which case applies, and an underflow is set to zero explicitly.
  if (res.ec == std::errc::result_out_of_range) {
    if (d.exponent > 0) return false;  // overflow
    v = 0;                             // underflow to zero
  } else if (res.ec != std::errc()) {
    return false;
  }
  value = d.negative ? -v : v;
  return true;
}

double StrToFloat(std::string_view s) {
  double v;
  if (!TryStrToFloat(s, v)) InvalidFloat(s);
  return v;
}

double StrToFloatDef(std::string_view s, double defaultValue) {
  double v;
  return TryStrToFloat(s, v) ? v : defaultValue;
}

bool TryStrToCurr(std::string_view s, Currency& value) {
  Decimal d;
  // The exact decimal is rounded to four places, halves away from zero; an amount outside the
  // Currency range fails.
  return ParseDecimal(s, d) && DecimalToCurrency(d, value);
}

Currency StrToCurr(std::string_view s) {
  Currency c;
  if (!TryStrToCurr(s, c)) InvalidFloat(s);
  return c;
}

// ---- Format ------------------------------------------------------------------------------------

AnsiString FormatList(std::string_view format, std::initializer_list<TVarRec> args) {
  return FormatArgs(format, args.begin(), args.size());
}

// A specifier reads "%[index:][-][width][.precision]type", where width and precision may be '*'
// taken from the arguments. Types are d, u, x, e, f, g, n, m, s and p in either case, and "%%"
// writes '%'.
AnsiString FormatArgs(std::string_view format, const TVarRec* args, std::size_t count) {
  auto invalid = [&]() -> EConvertError {
    return EConvertError("Format '" + AnsiString(format) + "' invalid or incompatible with argument");
  };
  const TFormatSettings& fs = FormatSettings();
  // Widths and precisions, whether read from the text or taken from arguments, are held to ±2^20.
  constexpr int kMaxWidth = 1 << 20;
  AnsiString out;
  std::size_t next = 0;
  auto take = [&]() -> const TVarRec& {
    // Running out of arguments raises EConvertError.
    if (next >= count) throw invalid();
    return args[next++];
  };
  // A number, or "*" taken from the arguments; nullopt when there is neither.
  auto readNumber = [&](std::size_t& i) -> std::optional<int> {
    if (i < format.size() && format[i] == '*') {
      ++i;
      const TVarRec& a = take();
      if (a.VType() != TVarRec::vtInteger && a.VType() != TVarRec::vtInt64) throw invalid();
      return static_cast<int>(std::clamp<Int64>(a.AsInt(), -kMaxWidth, kMaxWidth));
    }
    if (i >= format.size() || format[i] < '0' || format[i] > '9') return std::nullopt;
    int n = 0;
    for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i)
      n = std::min(n * 10 + (format[i] - '0'), kMaxWidth);
    return n;
  };
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    ++i;
    if (i >= format.size()) throw invalid();
    if (format[i] == '%') {
      out += '%';
      continue;
    }
    std::optional<int> number = readNumber(i);
    // A number followed by ':' is an argument index; the arguments after it continue from there,
    // so "%1:s %s" uses arguments 1 and 2.
    if (number && i < format.size() && format[i] == ':') {
      if (*number < 0) throw invalid();
      next = static_cast<std::size_t>(*number);
      ++i;
      number.reset();
    }
    bool left = false;
    // A '-' is accepted only before the width, so "%-5d" is left-justified.
    if (!number && i < format.size() && format[i] == '-') {
      left = true;
      ++i;
    }
    if (!number) number = readNumber(i);
    int width = number.value_or(0);
    if (width < 0) {  // a negative width from the arguments justifies left
      left = true;
      width = -width;
    }
    int precision = -1;
    if (i < format.size() && format[i] == '.') {
      ++i;
      // A '.' with nothing after it means precision 0, and a negative '*' precision also becomes
      // 0.
      precision = std::max(0, readNumber(i).value_or(0));
    }
    if (i >= format.size()) throw invalid();
    // Setting bit 0x20 lowercases an ASCII letter, so 'D' behaves as 'd'.
    char type = static_cast<char>(format[i] | 0x20);
    const TVarRec& a = take();
    const bool isInt = a.VType() == TVarRec::vtInteger || a.VType() == TVarRec::vtInt64;
    const bool isFloat = a.VType() == TVarRec::vtExtended || a.VType() == TVarRec::vtCurrency;
    auto floatText = [&](TFloatFormat ff, int prec, int digits) -> AnsiString {
      // For 'e' and 'g' a Currency goes straight to DecimalToText so that the requested precision
      // limits its digits; the fixed kinds use CurrToStrF with precision 19.
      if (a.VType() == TVarRec::vtCurrency) {
        if (ff == ffGeneral || ff == ffExponent)
          return DecimalToText(DecimalOf(a.AsCurrency()), ff, prec, digits);
        return CurrToStrF(a.AsCurrency(), ff, digits);
      }
      return FloatToStrF(a.AsFloat(), ff, prec, digits);
    };
    AnsiString text;
    switch (type) {
      case 'd':
      case 'u':
      case 'x': {
        if (!isInt) throw invalid();
        Int64 v = a.AsInt();
        bool negative = false;
        // The magnitude is formed in unsigned arithmetic, so the most negative Int64 prints
        // correctly. Precision zero-pads the digits before the sign is added: "%.5d" with -42
        // gives "-00042".
        if (type == 'd') {
          negative = v < 0;
          text = std::to_string(negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v));
        } else {
          // For 'u' and 'x', a vtInteger is read as a 32-bit unsigned number, so -1 prints as
          // 4294967295 or "FFFFFFFF"; a vtInt64 uses all 64 bits.
          std::uint64_t u =
              a.VType() == TVarRec::vtInteger ? static_cast<std::uint32_t>(v) : static_cast<std::uint64_t>(v);
          text = type == 'u' ? std::to_string(u) : IntToHex(static_cast<Int64>(u), 0);
        }
        if (precision > static_cast<int>(text.size()))
          text.insert(0, static_cast<std::size_t>(std::min(precision, 64)) - text.size(), '0');
        if (negative) text.insert(text.begin(), '-');
        break;
      }
      case 'e':
        if (!isFloat) throw invalid();
        // 'e' always shows at least three exponent digits and a sign, with 15 significant digits
        // by default.
        text = floatText(ffExponent, precision < 0 ? 15 : std::clamp(precision, 1, 15), 3);
        break;
      case 'f':
        if (!isFloat) throw invalid();
        // 'f' and 'n' default to 2 decimals, and 'n' adds thousand separators.
        text = floatText(ffFixed, 15, precision < 0 ? 2 : precision);
        break;
      case 'g':
        if (!isFloat) throw invalid();
        text = floatText(ffGeneral, precision < 0 ? 15 : std::clamp(precision, 1, 15), 0);
        break;
      case 'n':
        if (!isFloat) throw invalid();
        text = floatText(ffNumber, 15, precision < 0 ? 2 : precision);
        break;
      case 'm':
        if (!isFloat) throw invalid();
        // 'm' defaults to the settings' CurrencyDecimals and is laid out by CurrencyLayout.
        text = floatText(ffCurrency, 15, precision < 0 ? fs.CurrencyDecimals : precision);
        break;
      case 's':
        if (a.VType() != TVarRec::vtString && a.VType() != TVarRec::vtChar) throw invalid();
        text = a.AsText();
        // For 's' the precision is a maximum length that cuts the text.
        if (precision >= 0 && static_cast<std::size_t>(precision) < text.size())
          text.resize(static_cast<std::size_t>(precision));
        break;
      case 'p': {
        if (a.VType() != TVarRec::vtPointer) throw invalid();
        // A pointer prints in hexadecimal, zero-padded to two digits per byte of a pointer.
        text =
            IntToHex(static_cast<Int64>(reinterpret_cast<std::uintptr_t>(a.AsPointer())), 2 * sizeof(void*));
        break;
      }
      default:
        throw invalid();
    }
    // Width pads with spaces on the left, or on the right when justifying left, and never cuts the
    // text.
    if (static_cast<int>(text.size()) < width) {
      std::size_t pad = static_cast<std::size_t>(width) - text.size();
      if (left) {
        text.append(pad, ' ');
      } else {
        text.insert(0, pad, ' ');
      }
    }
    out += text;
  }
  return out;
}
