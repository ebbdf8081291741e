/*
 * Formats values by a packed format number and reads the inline formats of bracket items.
 * frFormatValue unpacks the category and kind with the FR_Format.h accessors. Numbers go through
 * NumberText; dates and times go through FormatDateTime with a fixed format from frGlobals() or
 * the pattern; booleans go through BooleanText. frSplitInlineFormat finds the " #" mark with
 * FindFormatMark and turns the text after it into a format number and pattern.
 */
#include "reports/FR_Format.h"

#include "framework/base/DateTime.h"
#include "framework/base/Format.h"
#include "framework/base/Text.h"
#include "reports/FR_Globals.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The position of " #" outside single and double quotes; npos when there is none.
std::size_t FindFormatMark(std::string_view s) {
  // A quote of one kind inside quotes of the other kind is plain text, so in 'a"b' the double
  // quote opens nothing. A mark inside either kind of quotes is passed over.
  bool single = false, dbl = false;
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    char c = s[i];
    if (c == '"' && !single)
      dbl = !dbl;
    else if (c == '\'' && !dbl)
      single = !single;
    else if (!single && !dbl && c == ' ' && s[i + 1] == '#')
      return i;
  }
  return std::string_view::npos;
}

AnsiString NumberText(double v, int kind, int decimals, const TFormatSettings& fs,
                      const AnsiString& pattern) {
  switch (kind) {
    case 0:
      // Example: decimals 2 gives the pattern "##0.##", whose decimal places are optional.
      return FormatFloat("##0." + AnsiString(static_cast<std::size_t>(decimals), '#'), v, fs);
    case 1:
      return FloatToStrF(v, ffFixed, 15, decimals, fs);
    case 2:
      return FormatFloat("#,##0." + AnsiString(static_cast<std::size_t>(decimals), '#'), v, fs);
    case 3:
      return FloatToStrF(v, ffNumber, 15, decimals, fs);
    case 4:
      return FormatFloat(pattern, v, fs);
    default:
      return AnsiString();
  }
}

AnsiString BooleanText(const Variant& v, const AnsiString& pair) {
  // Zero picks the text before ';' and any other number the text after it. With no ';' the whole
  // text is the zero text and a nonzero value gives "". Example: "No;Yes" with 1 gives "Yes".
  auto semi = pair.find(';');
  AnsiString no = semi == AnsiString::npos ? pair : pair.substr(0, semi);
  AnsiString yes = semi == AnsiString::npos ? AnsiString() : pair.substr(semi + 1);
  return v.ToInt() != 0 ? yes : no;
}

}  // namespace

AnsiString frFormatValue(const Variant& Value, int Format, const AnsiString& Pattern) {
  if (Value.IsEmpty() || Value.IsNull()) return AnsiString();
  if (Value.IsString() && Trim(Value.ToString()).empty()) return AnsiString();
  const int category = frFormatCategory(Format);
  const int kind = frFormatKind(Format);
  try {
    switch (category) {
      case fcNumber: {
        TFormatSettings fs = FormatSettings();
        // A separator byte of 0 keeps the program's separator. The change is made on this local
        // copy of the settings.
        if (char sep = frFormatSeparator(Format)) fs.DecimalSeparator = sep;
        return NumberText(Value.ToDouble(), kind, frFormatDecimals(Format), fs, Pattern);
      }
      case fcDate:
        if (kind == 4) return FormatDateTime(Pattern, Value.ToDate());
        if (kind == 3) return FormatDateTime(FormatSettings().LongDateFormat, Value.ToDate());
        if (kind < 3) return FormatDateTime(frGlobals().DateFormats[kind], Value.ToDate());
        return AnsiString();
      case fcTime:
        if (kind == 4) return FormatDateTime(Pattern, Value.ToDate());
        if (kind < 4) return FormatDateTime(frGlobals().TimeFormats[kind], Value.ToDate());
        return AnsiString();
      case fcBoolean:
        if (kind == 4) return BooleanText(Value, Pattern);
        if (kind < 4) return BooleanText(Value, frGlobals().BoolFormats[kind]);
        return AnsiString();
      // Category 0 (text) and any category above 4 print the value's plain text.
      default:
        return VarToStr(Value);
    }
  } catch (const Exception&) {
    // A value the format cannot take (no number, no date) prints as it is.
    return VarToStr(Value);
  }
}

AnsiString frSplitInlineFormat(std::string_view Item, int& Format, AnsiString& Pattern) {
  const std::size_t mark = FindFormatMark(Item);
  if (mark == std::string_view::npos) return AnsiString(Item);
  AnsiString f(Item.substr(mark + 2));
  AnsiString expr(Item.substr(0, mark));
  if (f.empty()) return expr;
  const char c = f[0];
  // A leading digit is read as a number format with "N" put in front, so "#10,2" reads the same as
  // "#N10,2".
  if (IsDigit(c) || c == 'N' || c == 'n') {
    if (IsDigit(c)) f.insert(0, 1, 'N');
    const bool digitAfter = f.size() > 1 && IsDigit(f[1]);
    int kind = digitAfter ? 1 : 0;
    int decimals = 0;
    char separator = FormatSettings().DecimalSeparator;
    // Scans back from the end for the last ',', '-' or '.'. That character becomes the separator
    // and is replaced with '.', the decimal point the pattern is written with.
    for (std::size_t i = f.size() - 1; i >= 1; --i) {
      if (f[i] == ',' || f[i] == '-' || f[i] == '.') {
        separator = f[i];
        f[i] = '.';
        if (digitAfter) {
          // The decimals are the number the digits after the separator spell, so "#10,2" has 2
          // and "#N0,00" has 0 (decided: one reading serves every inline number format; the
          // delivered templates write their two decimals as "#N##0,00").
          AnsiString digits;
          for (std::size_t k = i + 1; k < f.size() && IsDigit(f[k]); ++k) digits += f[k];
          decimals = digits.empty() ? 0 : std::min(StrToIntDef(digits.substr(0, 4), 0), 255);
        }
        break;
      }
    }
    // Without a digit after N, the rest of the text is a custom pattern. Example: "#N##0-00" gives
    // separator '-', pattern "##0.00", kind 4 and decimals 0.
    if (!digitAfter && f.size() > 1) {
      Pattern = f.substr(1);
      kind = 4;
    }
    Format = frMakeFormat(fcNumber, kind, decimals, static_cast<unsigned char>(separator));
  } else if (c == 'D' || c == 'd' || c == 'T' || c == 't') {
    Format = frMakeFormat(fcDate, 4, 0, 0);
    Pattern = f.substr(1);
  } else if (c == 'B' || c == 'b') {
    Format = frMakeFormat(fcBoolean, 4, 0, 0);
    Pattern = f.substr(1);
  }
  return expr;
}
