// Numbers as the program computes and shows them: rounding, exact money, integer and float text
// in both directions, and Format with its placeholders. Everything reads the program-wide format
// settings, never the C or C++ locale.
//
// Float text rule: a double is first taken to its decimal form with 15 significant digits, and
// that decimal form is rounded half away from zero at the position the format asks for, so
// FormatFloat("0.00", 1.005) is "1.01" and Format("%.2f", 2.675) is "2.68".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "framework/base/System.h"

// ---- Program-wide format settings ----------------------------------------------------------------
struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = '\xA0';  // non-breaking space of code page 1251
  char DateSeparator = '.';
  char TimeSeparator = ':';
  char ListSeparator = ';';
  AnsiString ShortDateFormat = "dd.mm.yyyy";
  AnsiString LongDateFormat = "d mmmm yyyy";
  AnsiString ShortTimeFormat = "h:nn";
  AnsiString LongTimeFormat = "hh:nn:ss";
  AnsiString TimeAMString = "";
  AnsiString TimePMString = "";
  AnsiString CurrencyString;  // "р." in 1251
  Byte CurrencyFormat = 3;    // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  Byte NegCurrFormat = 8;     // the class library's 16 negative currency layouts; 8 is "-1 $"
  Byte CurrencyDecimals = 2;
  AnsiString ShortMonthNames[12];  // 1251
  AnsiString LongMonthNames[12];
  AnsiString ShortDayNames[7];  // Sunday first
  AnsiString LongDayNames[7];
  // A two-digit year typed into a date is put in the hundred years that start this many years
  // before the current year (0: the current century).
  Word TwoDigitYearCenturyWindow = 50;
  TFormatSettings();
};
// The one program-wide instance; start-up code writes its fields (DecimalSeparator = '.', ...).
TFormatSettings& FormatSettings();

// ---- Rounding -----------------------------------------------------------------------------------
double Int(double x);   // integer part, toward zero
double Frac(double x);  // x - Int(x)
Int64 Trunc(double x);  // toward zero; ERangeError (message "Invalid floating point operation")
                        // outside the 64-bit range or for NaN
Int64 Round(double x);  // halves to even: Round(2.5) == 2, Round(3.5) == 4
// Rounds to 10^digits (digits -2 gives hundredths) with halves away from zero, on the value's
// 15-digit decimal form: SimpleRoundTo(1.005, -2) == 1.01.
double SimpleRoundTo(double value, int digits = -2);
double RoundTo(double value, int digits);  // as SimpleRoundTo but halves to even

// a * b / c in 64 bits, rounded half away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);

// ---- Money --------------------------------------------------------------------------------------
// An exact count of ten-thousandths in 64 bits.
class Currency {
 public:
  constexpr Currency() = default;
  static constexpr Currency FromRaw(Int64 tenThousandths) {
    Currency c;
    c.FValue = tenThousandths;
    return c;
  }
  // Rounds the double to four decimals (halves away from zero, on its 15-digit decimal form);
  // ERangeError when out of range.
  static Currency FromDouble(double value);
  static constexpr Currency FromInt(Int64 units) { return FromRaw(units * 10000); }
  constexpr Int64 Raw() const { return FValue; }
  double ToDouble() const { return static_cast<double>(FValue) / 10000.0; }
  // Rounded to 0.01 (halves away from zero).
  Currency RoundedToCents() const;

  constexpr Currency operator+(Currency o) const { return FromRaw(FValue + o.FValue); }
  constexpr Currency operator-(Currency o) const { return FromRaw(FValue - o.FValue); }
  constexpr Currency operator-() const { return FromRaw(-FValue); }
  Currency operator*(Currency o) const;  // exact product rounded to four decimals
  Currency operator/(Currency o) const;  // EZeroDivide on zero
  Currency& operator+=(Currency o) {
    FValue += o.FValue;
    return *this;
  }
  Currency& operator-=(Currency o) {
    FValue -= o.FValue;
    return *this;
  }
  constexpr auto operator<=>(const Currency&) const = default;

 private:
  Int64 FValue = 0;
};

// ---- Integers and text ------------------------------------------------------------------------
AnsiString IntToStr(Int64 value);
AnsiString IntToHex(Int64 value, int digits);
// Decimal, or hexadecimal with "$" or "0x"; surrounding blanks allowed. EConvertError with
// "'%s' не является целым числом".
int StrToInt(std::string_view s);
Int64 StrToInt64(std::string_view s);
int StrToIntDef(std::string_view s, int defaultValue);
Int64 StrToInt64Def(std::string_view s, Int64 defaultValue);
bool TryStrToInt(std::string_view s, int& value);
bool TryStrToInt64(std::string_view s, Int64& value);

// ---- Floats and text --------------------------------------------------------------------------
enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// FormatFloat patterns: up to three sections "positive;negative;zero"; "0" digit, "#" optional
// digit, "." decimal point (shown as DecimalSeparator), "," thousands (ThousandSeparator),
// "E+"/"E-"/"e+"/"e-" exponent, quoted literal text ('...' or "..."), other characters as they are.
AnsiString FormatFloat(std::string_view format, double value);
// The same with the separators and names of `settings` instead of the program-wide ones.
AnsiString FormatFloat(std::string_view format, double value, const TFormatSettings& settings);
AnsiString FormatCurr(std::string_view format, Currency value);
// 15 significant digits, no exponent when it fits, DecimalSeparator.
AnsiString FloatToStr(double value);
AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                       const TFormatSettings& settings);
// FloatToStrF without the short cut it takes for the common general text (a fixed-point
// number of up to 15 digits); for tests that hold the two to the same text.
AnsiString FloatToStrFGeneralPath(double value, TFloatFormat format, int precision, int digits);
AnsiString CurrToStr(Currency value);
AnsiString CurrToStrF(Currency value, TFloatFormat format, int digits);
// Accepts DecimalSeparator (and an exponent); surrounding blanks allowed. EConvertError with
// "'%s' не является числом".
double StrToFloat(std::string_view s);
double StrToFloatDef(std::string_view s, double defaultValue);
bool TryStrToFloat(std::string_view s, double& value);
Currency StrToCurr(std::string_view s);
bool TryStrToCurr(std::string_view s, Currency& value);

// ---- Format ------------------------------------------------------------------------------------
// One argument of Format: integers, floats, text, a character, a pointer, money.
class TVarRec {
 public:
  enum Kind { vtInteger, vtInt64, vtExtended, vtString, vtChar, vtPointer, vtCurrency, vtBoolean };
  TVarRec(int v) : FKind(vtInteger), FInt(v) {}
  TVarRec(unsigned v) : FKind(vtInt64), FInt(v) {}
  TVarRec(long v) : FKind(vtInt64), FInt(v) {}
  TVarRec(long long v) : FKind(vtInt64), FInt(v) {}
  TVarRec(unsigned long v) : FKind(vtInt64), FInt(static_cast<Int64>(v)) {}
  TVarRec(unsigned long long v) : FKind(vtInt64), FInt(static_cast<Int64>(v)) {}
  TVarRec(short v) : FKind(vtInteger), FInt(v) {}
  TVarRec(unsigned short v) : FKind(vtInteger), FInt(v) {}
  TVarRec(double v) : FKind(vtExtended), FFloat(v) {}
  TVarRec(float v) : FKind(vtExtended), FFloat(v) {}
  TVarRec(bool v) : FKind(vtBoolean), FInt(v) {}
  TVarRec(char v) : FKind(vtChar), FText(1, v) {}
  TVarRec(const char* v) : FKind(vtString), FText(v ? v : "") {}
  TVarRec(std::string_view v) : FKind(vtString), FText(v) {}
  TVarRec(const AnsiString& v) : FKind(vtString), FText(v) {}
  TVarRec(const void* v) : FKind(vtPointer), FPtr(v) {}
  TVarRec(Currency v) : FKind(vtCurrency), FCurr(v) {}
  Kind VType() const { return FKind; }
  Int64 AsInt() const { return FInt; }
  double AsFloat() const { return FFloat; }
  const AnsiString& AsText() const { return FText; }
  const void* AsPointer() const { return FPtr; }
  Currency AsCurrency() const { return FCurr; }

 private:
  Kind FKind;
  Int64 FInt = 0;
  double FFloat = 0;
  AnsiString FText;
  const void* FPtr = nullptr;
  Currency FCurr;
};

// Placeholders "%" [index ":"] ["-"] [width] ["." precision] type, with "*" for width or precision
// taken from the arguments; types d u e f g n m p s x and "%%". %f, %n and %m without precision
// show two decimals (CurrencyDecimals for %m). A placeholder that does not match its argument,
// or too few arguments, raises EConvertError "Format '%s' invalid or incompatible with argument".
AnsiString FormatList(std::string_view format, std::initializer_list<TVarRec> args);
AnsiString FormatArgs(std::string_view format, const TVarRec* args, std::size_t count);
template <typename... A>
AnsiString Format(std::string_view format, const A&... args) {
  return FormatList(format, {TVarRec(args)...});
}
