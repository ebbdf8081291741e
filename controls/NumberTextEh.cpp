/*
 * Implements the number edit's text rules as stateless functions over strings and TNumberRulesEh.
 * Each function reads the separators from FormatSettings at call time. Typed or pasted text first
 * goes through NormalizeNumberText, is then checked by TextToNumber, and is turned into a value by
 * ClampAndRound. ReformatText and InsertGroupSeparators produce the grouped text shown while the
 * edit has focus. The paste and key checks build the would-be text from the selection with
 * SelectionWithin before judging it.
 */
#include "controls/NumberTextEh.h"

#include <algorithm>
#include <cmath>

AnsiString FormatDisplayText(double V, std::string_view DisplayFormat, bool Currency) {
  if (!DisplayFormat.empty()) return FormatFloat(DisplayFormat, V);
  if (Currency) return CurrToStrF(Currency::FromDouble(V), ffCurrency, FormatSettings().CurrencyDecimals);
  return FloatToStr(V);
}

AnsiString EditFormatEh(std::string_view DisplayFormat, bool Currency) {
  if (DisplayFormat.empty()) {
    if (!Currency) return {};
    return ",#." + AnsiString(FormatSettings().CurrencyDecimals, '0');
  }
  // Without a ';', find returns npos and substr takes the whole format. For "#,##0.00;(#,##0.00)"
  // only "#,##0.00" is read.
  const std::string_view section = DisplayFormat.substr(0, DisplayFormat.find(';'));
  AnsiString out;
  const std::size_t n = section.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = section[i];
    // A quoted literal is skipped whole. An unclosed quote ends the reading and keeps what was
    // gathered before it.
    if (c == '"' || c == '\'') {
      const std::size_t close = section.find(c, i + 1);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (c == '#' || c == ',' || c == '.' || c == '0') {
      out += c;
    } else if ((c == 'E' || c == 'e') && i + 1 < n && section[i + 1] == '+') {
      // Steps past 'E' and '+' without copying them. The final --i lets the for loop's ++i land on
      // the first character after the zeros.
      i += 2;
      int zeros = 0;
      while (i < n && section[i] == '0') {
        if (++zeros > 4) return out;
        ++i;
      }
      --i;
    }
  }
  return out;
}

AnsiString NormalizeNumberText(std::string_view S) {
  const char dec = FormatSettings().DecimalSeparator, thousand = FormatSettings().ThousandSeparator;
  const std::size_t first = S.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // A non-blank character exists here, so find_last_not_of cannot be npos: "  12 " becomes "12".
  S = S.substr(first, S.find_last_not_of(' ') - first + 1);
  AnsiString out;
  out.reserve(S.size());
  for (char c : S) {
    // With decimal ',' and thousand '.', "1.234,5" becomes "1234,5". When both separators are the
    // same character it is kept and read as the decimal separator.
    if (c == thousand && dec != thousand) continue;
    // Lets '.' or ',' stand for the decimal separator when the locale uses neither. For example,
    // with decimal ',' and thousand ' ', "3.5" becomes "3,5".
    if (c == '.' && dec != '.' && thousand != '.') c = dec;
    if (c == ',' && dec != ',' && thousand != ',') c = dec;
    out += c;
  }
  return out;
}

bool TextToNumber(std::string_view S, double& V) {
  const char dec = FormatSettings().DecimalSeparator;
  // Any other character, such as a thousand separator, an inner blank or a letter other than E/e,
  // fails at once before conversion is tried.
  for (char c : S)
    if (!(c == dec || c == '+' || c == '-' || (c >= '0' && c <= '9') || c == 'E' || c == 'e')) return false;
  if (S == "+" || S == "-") {
    V = 0;
    return true;
  }
  return TryStrToFloat(S.substr(0, 63), V);
}

AnsiString InsertGroupSeparators(std::string_view S, bool Group) {
  std::string_view sign;
  if (!S.empty() && (S[0] == '+' || S[0] == '-')) {
    sign = S.substr(0, 1);
    S.remove_prefix(1);
  }
  // The integer part ends at the first decimal separator or exponent letter. Everything from there
  // on is appended unchanged.
  const std::size_t end = S.find_first_of(std::string{FormatSettings().DecimalSeparator, 'E', 'e'});
  const std::string_view integer = S.substr(0, end);
  const std::string_view rest = end == std::string_view::npos ? std::string_view{} : S.substr(end);
  AnsiString out(sign);
  for (std::size_t i = 0; i < integer.size(); ++i) {
    // A separator goes before position i when the digits left from i are a multiple of three. With
    // ',' as the thousand separator, "1234567" gives "1,234,567".
    if (Group && i > 0 && (integer.size() - i) % 3 == 0) out += FormatSettings().ThousandSeparator;
    out += integer[i];
  }
  out += rest;
  return out;
}

AnsiString ReformatText(std::string_view S, bool Group, int& Caret) {
  AnsiString text = S == "" || S == "-" ? AnsiString(S) : NormalizeNumberText(S);
  text = InsertGroupSeparators(text, Group);
  // For example, "12345" with Caret 5, grouped to "12,345", moves the caret by +1 to 6, the end. A
  // caret pushed negative by a shrinking text becomes 0.
  Caret = std::clamp(Caret + static_cast<int>(text.size()) - static_cast<int>(S.size()), 0,
                     static_cast<int>(text.size()));
  return text;
}

double ClampAndRound(double V, const TNumberRulesEh& Rules) {
  const double lo = Rules.MinValue, hi = Rules.MaxValue;
  if (lo < hi) {
    V = std::clamp(V, lo, hi);
  } else if (lo > hi) {
    if (hi == 0 && V < lo)
      V = lo;
    else if (lo == 0 && V > hi)
      V = hi;
  }
  const unsigned d = Rules.DecimalPlaces;
  if (d >= 38 || !std::isfinite(V)) return V;
  double scale = 1.0;
  for (unsigned i = 0; i < d; ++i) scale *= 10.0;
  // Beyond 2^52 / 10^d the value has no fraction at d places; scaling it into a 64-bit integer
  // could overflow and turn it into garbage.
  if (std::fabs(V) >= 4503599627370496.0 / scale) return V;
  // With d = 2, 1.2367 scales to 123.67, Round gives 124, and dividing by 100 yields 1.24.
  return static_cast<double>(Round(V * scale)) / scale;
}

bool UpdateValueFromText(std::string_view Text, const TNumberRulesEh& Rules, Variant& Value) {
  // Normalising first strips outer blanks and grouping, so with ',' grouping a displayed
  // "1,234.50" reads as 1234.5.
  const AnsiString s = NormalizeNumberText(Text);
  if (s.empty()) {
    Value = Null();
    return true;
  }
  // Tested after normalising, so " - " also counts as 0.
  if (s == "+" || s == "-") {
    Value = Variant(0);
    return true;
  }
  double v = 0;
  if (!TextToNumber(s, v)) return false;
  Value = Variant(ClampAndRound(v, Rules));
  return true;
}

bool IncrementValue(Variant& Value, bool Up, const TNumberRulesEh& Rules) {
  if (Rules.Increment == 0) return false;
  double v;
  if (VarIsNull(Value) || VarIsEmpty(Value))
    v = Rules.Increment;
  else
    v = Value.ToDouble() + (Up ? Rules.Increment : -Rules.Increment);
  Value = Variant(ClampAndRound(v, Rules));
  return true;
}

namespace {

// The selection (SelStart, SelLength; a negative length selects backwards) within a text of
// Size characters, as a start and a length.
void SelectionWithin(int Size, int SelStart, int SelLength, int& Start, int& Length) {
  // Example: with Size 5, SelStart 4 and SelLength -3, Start becomes 1 and Length 3. A length
  // reaching past the end is cut to Size - Start.
  Start = std::clamp(SelStart, 0, Size);
  Length = SelLength;
  if (Length < 0) {
    Start = std::clamp(Start + Length, 0, Size);
    Length = -Length;
  }
  Length = std::clamp(Length, 0, Size - Start);
}

// Without a CR or LF, the whole text is returned.
std::string_view FirstLine(std::string_view S) { return S.substr(0, S.find_first_of("\r\n")); }

}  // namespace

AnsiString PastedTextAsGiven(std::string_view Text, int SelStart, int SelLength, std::string_view Pasted) {
  int start = 0, length = 0;
  SelectionWithin(static_cast<int>(Text.size()), SelStart, SelLength, start, length);
  AnsiString out(Text.substr(0, start));
  out += FirstLine(Pasted);
  out += Text.substr(start + length);
  return out;
}

bool PasteIntoNumberText(std::string_view Text, int SelStart, int SelLength, std::string_view Pasted,
                         AnsiString& Result, int& Caret, bool Fraction) {
  const char dec = FormatSettings().DecimalSeparator, thousand = FormatSettings().ThousandSeparator;
  AnsiString pasted;
  // Unlike NormalizeNumberText, this loop turns every '.' and ',' that is not the thousand
  // separator into the decimal separator, and drops inner blanks too.
  for (char c : FirstLine(Pasted)) {
    if (c == ' ' || c == '\xA0' || (c == thousand && thousand != dec)) continue;
    pasted += c == ',' || c == '.' ? dec : c;
  }
  int start = 0, length = 0;
  SelectionWithin(static_cast<int>(Text.size()), SelStart, SelLength, start, length);
  // head normalises only the text before the selection plus the paste, so Caret lands after the
  // pasted part even when normalising shortens the text, for instance by trimming leading blanks.
  const AnsiString head = NormalizeNumberText(AnsiString(Text.substr(0, start)) + pasted);
  Result = NormalizeNumberText(AnsiString(Text.substr(0, start)) + pasted + AnsiString(Text.substr(start + length)));
  Caret = std::min(static_cast<int>(head.size()), static_cast<int>(Result.size()));
  if (Result.empty()) return true;
  double v = 0;
  if (Result == "+" || Result == "-" || !TextToNumber(Result, v)) return false;
  // Without Fraction, "12.5" and "1E3" are refused even though they convert.
  return Fraction || Result.find_first_of(std::string{dec, 'E', 'e'}) == AnsiString::npos;
}

bool IsValidNumberChar(std::string_view Text, int SelStart, int SelLength, char Key,
                       const TNumberRulesEh& Rules) {
  int start = 0, length = 0;
  SelectionWithin(static_cast<int>(Text.size()), SelStart, SelLength, start, length);
  AnsiString typed(Text.substr(0, start));
  typed += Key;
  typed += Text.substr(start + length);
  const AnsiString s = NormalizeNumberText(typed);
  if (s.empty()) return true;
  // Counts the digits between the decimal separator and any exponent. With DecimalPlaces 2,
  // "1.234" is refused and "1.23E4" is taken.
  const std::size_t dec = s.find(FormatSettings().DecimalSeparator);
  if (dec != AnsiString::npos) {
    std::size_t end = s.find_first_of("Ee", dec);
    if (end == AnsiString::npos) end = s.size();
    if (end - dec - 1 > Rules.DecimalPlaces) return false;
  }
  double v = 0;
  if (!TextToNumber(s, v)) return false;
  if (Rules.MinValue >= 0 && Rules.MaxValue > 0 && s[0] == '-') return false;
  return true;
}
