/*
 * Checks the conversion and formatting functions from Format.h: whole and decimal rounding,
 * MulDiv, the fixed-point Currency type, integers and floats to and from text, FormatFloat
 * patterns and sections, and Format placeholders. Expected strings assume the program-wide
 * defaults the tests show: '.' as decimal separator, kNbsp between thousands, and the currency
 * string after the amount with a space. Tests that change FormatSettings do so after creating a
 * SettingsGuard, and later tests expect the '.' default again, so those changes must not outlive
 * the test.
 */
#include "framework/base/Format.h"
#include "framework/base/tests/SettingsGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The thousand separator that the default settings put into grouped numbers.
const AnsiString kNbsp = "\xA0";

}  // namespace

// Round sends halves to the even neighbour (2.5 to 2, 3.5 to 4) and Trunc drops the fraction
// toward zero; NaN, infinities and values beyond Int64, such as 1e19, raise ERangeError.
TEST(Rounding, RoundHalvesToEvenAndTruncTowardZero) {
  EXPECT_EQ(Round(2.5), 2);
  EXPECT_EQ(Round(3.5), 4);
  EXPECT_EQ(Round(-2.5), -2);
  EXPECT_EQ(Round(-3.5), -4);
  EXPECT_EQ(Round(0.5), 0);
  EXPECT_EQ(Round(2.5000001), 3);
  EXPECT_EQ(Round(-0.4), 0);
  EXPECT_EQ(Round(4503599627370497.0), 4503599627370497);  // above 2^52 every double is whole
  EXPECT_EQ(Trunc(-2.9), -2);
  EXPECT_EQ(Trunc(2.9), 2);
  EXPECT_DOUBLE_EQ(Int(-2.75), -2.0);
  EXPECT_DOUBLE_EQ(Frac(-2.75), -0.75);
  EXPECT_THROW(Trunc(1e19), ERangeError);
  EXPECT_THROW(Round(std::nan("")), ERangeError);
  EXPECT_THROW(Trunc(-std::numeric_limits<double>::infinity()), ERangeError);
}

TEST(Rounding, DecimalRoundingWorksOnTheFifteenDigitForm) {
  EXPECT_DOUBLE_EQ(SimpleRoundTo(1.005), 1.01);  // binary 1.00499999999999989...
  EXPECT_DOUBLE_EQ(SimpleRoundTo(2.675, -2), 2.68);
  EXPECT_DOUBLE_EQ(SimpleRoundTo(-2.675, -2), -2.68);
  EXPECT_DOUBLE_EQ(SimpleRoundTo(1234.5, 2), 1200);
  EXPECT_DOUBLE_EQ(SimpleRoundTo(1250, 2), 1300);
  EXPECT_DOUBLE_EQ(SimpleRoundTo(0.004, -2), 0);
  EXPECT_DOUBLE_EQ(SimpleRoundTo(9.995, -2), 10);
  EXPECT_DOUBLE_EQ(RoundTo(1.125, -2), 1.12);
  EXPECT_DOUBLE_EQ(RoundTo(1.135, -2), 1.14);
  EXPECT_DOUBLE_EQ(RoundTo(2.5, 0), 2);
  EXPECT_DOUBLE_EQ(RoundTo(1.12501, -2), 1.13);
}

// The result is a*b/c rounded half away from zero, with -1 for a zero divisor or a result outside
// int: 5*1/2 is 2.5, giving 3, and -2.5 gives -3.
TEST(Rounding, MulDivRoundsHalfAwayAndNeverDividesByZero) {
  EXPECT_EQ(MulDiv(7, 3, 0), -1);
  EXPECT_EQ(MulDiv(5, 1, 2), 3);
  EXPECT_EQ(MulDiv(-5, 1, 2), -3);
  EXPECT_EQ(MulDiv(5, -1, -2), 3);
  EXPECT_EQ(MulDiv(7, 3, 4), 5);                      // 5.25
  EXPECT_EQ(MulDiv(100000, 100000, 100000), 100000);  // the product needs 64 bits
  EXPECT_EQ(MulDiv(2147483647, 2, 1), -1);            // result out of range
}

// Raw holds the amount times 10000, so 0.1 + 0.2 is 1000 + 2000 = 3000. 1e16 needs a raw of 1e20,
// beyond Int64, hence ERangeError. Products and quotients are rescaled and rounded half away:
// 1.5*1.5 is 15000*15000/10000 = 22500, and 1/3 is 3333.33..., giving 3333. RoundedToCents rounds
// raw to a multiple of 100: 12345 gives 12300, 12350 gives 12400.
TEST(Money, CurrencyIsExact) {
  Currency a = Currency::FromDouble(0.1), b = Currency::FromDouble(0.2);
  EXPECT_EQ((a + b).Raw(), 3000);
  EXPECT_EQ(Currency::FromDouble(1.00005).Raw(), 10001);  // half away from zero on the decimal form
  EXPECT_EQ(Currency::FromDouble(-1.00005).Raw(), -10001);
  EXPECT_EQ(Currency::FromDouble(922337203685477.0).Raw(), 9223372036854770000);
  EXPECT_THROW(Currency::FromDouble(1e16), ERangeError);
  EXPECT_THROW(Currency::FromDouble(std::nan("")), ERangeError);
  EXPECT_EQ(Currency::FromRaw(12345).RoundedToCents().Raw(), 12300);
  EXPECT_EQ(Currency::FromRaw(12350).RoundedToCents().Raw(), 12400);
  EXPECT_EQ(Currency::FromRaw(-12350).RoundedToCents().Raw(), -12400);
  EXPECT_EQ((Currency::FromRaw(15000) * Currency::FromRaw(15000)).Raw(), 22500);  // 1.5 * 1.5
  EXPECT_EQ((Currency::FromRaw(1) * Currency::FromRaw(5000)).Raw(), 1);           // 0.00005 rounds up
  EXPECT_EQ((Currency::FromInt(1) / Currency::FromInt(3)).Raw(), 3333);
  EXPECT_EQ((Currency::FromInt(2) / Currency::FromInt(3)).Raw(), 6667);
  EXPECT_THROW(Currency::FromInt(1) / Currency(), EZeroDivide);
  EXPECT_THROW(Currency::FromInt(1000000000) * Currency::FromInt(1000000000), EOverflow);
  EXPECT_LT(Currency::FromInt(-1), Currency::FromRaw(1));
}

// Parsing trims outer spaces, accepts '$' and '0x' hex with a sign before '$', and refuses an
// empty text, a lone sign or prefix, inner spaces, trailing letters and out-of-range values; the
// Def variants then return the default. IntToHex of -1 shows all 16 hex digits of the 64-bit
// value.
TEST(Integers, TextBothWays) {
  EXPECT_EQ(IntToStr(-9223372036854775807LL - 1), "-9223372036854775808");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(-1, 4), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(StrToInt(" 42 "), 42);
  EXPECT_EQ(StrToInt("-2147483648"), -2147483647 - 1);
  EXPECT_EQ(StrToInt("$FF"), 255);
  EXPECT_EQ(StrToInt("0x1f"), 31);
  EXPECT_EQ(StrToInt("-$10"), -16);
  EXPECT_EQ(StrToInt64("9223372036854775807"), 9223372036854775807LL);
  EXPECT_EQ(StrToIntDef("2147483648", -7), -7);  // out of range
  EXPECT_EQ(StrToIntDef("12a", -7), -7);
  EXPECT_EQ(StrToIntDef("", -7), -7);
  EXPECT_EQ(StrToIntDef("-", -7), -7);
  EXPECT_EQ(StrToIntDef("$", -7), -7);
  EXPECT_EQ(StrToIntDef("1 2", -7), -7);
  EXPECT_EQ(StrToInt64Def("99999999999999999999", 5), 5);
  int v = 3;
  // On failure v keeps its earlier value.
  EXPECT_FALSE(TryStrToInt("x", v));
  EXPECT_EQ(v, 3);
  try {
    StrToInt("abc");
    FAIL();
  } catch (const EConvertError& e) {
    // The message quotes the rejected text.
    EXPECT_EQ(AnsiString(e.what()), "'abc' не является целым числом"_a);
  }
}

// Fifteen significant digits: 1/3 shows fifteen threes, 2/3 rounds its last digit to 7, and 0.1 +
// 0.2 becomes 0.3. Fixed notation holds up to 1e14 and down to 0.0001; beyond that an exponent is
// used, with no plus sign and no leading zeros.
TEST(FloatText, FloatToStrUsesFifteenDigitsAndExponentWhenNeeded) {
  EXPECT_EQ(FloatToStr(0), "0");
  EXPECT_EQ(FloatToStr(-1234.5), "-1234.5");
  EXPECT_EQ(FloatToStr(0.1 + 0.2), "0.3");
  EXPECT_EQ(FloatToStr(1.0 / 3), "0.333333333333333");
  EXPECT_EQ(FloatToStr(2.0 / 3), "0.666666666666667");
  EXPECT_EQ(FloatToStr(1e20), "1E20");
  EXPECT_EQ(FloatToStr(1e15), "1E15");
  EXPECT_EQ(FloatToStr(1e14), "100000000000000");
  EXPECT_EQ(FloatToStr(123456789012345678.0), "1.23456789012346E17");
  EXPECT_EQ(FloatToStr(0.0001), "0.0001");
  EXPECT_EQ(FloatToStr(0.00001), "1E-5");
  EXPECT_EQ(FloatToStr(-1.5e-7), "-1.5E-7");
  EXPECT_EQ(FloatToStr(9.9999999999999999e22), "1E23");
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::infinity()), "INF");
  EXPECT_EQ(FloatToStr(std::nan("")), "NAN");
  SettingsGuard guard;
  FormatSettings().DecimalSeparator = ',';
  EXPECT_EQ(FloatToStr(2.5), "2,5");
  EXPECT_EQ(FloatToStr(2.5e-9), "2,5E-9");
}

// Arguments are value, format, precision and digits. ffExponent keeps precision significant digits
// and pads the exponent to digits (1234.5 at 4 gives 1.235E+03). ffFixed first rounds to precision
// significant digits, so 123.456 at 4 becomes 123.5 and is then padded to 123.50; a value needing
// more digits than precision falls back to exponent form, as 1e20 shows.
TEST(FloatText, FloatToStrFFormats) {
  EXPECT_EQ(FloatToStrF(1234.5, ffExponent, 4, 2), "1.235E+03");
  EXPECT_EQ(FloatToStrF(-0.00012, ffExponent, 3, 0), "-1.20E-4");
  EXPECT_EQ(FloatToStrF(0, ffExponent, 3, 2), "0.00E+00");
  EXPECT_EQ(FloatToStrF(1234.5678, ffFixed, 15, 2), "1234.57");
  EXPECT_EQ(FloatToStrF(123.456, ffFixed, 4, 2), "123.50");  // four significant digits
  EXPECT_EQ(FloatToStrF(0.125, ffFixed, 15, 2), "0.13");
  EXPECT_EQ(FloatToStrF(-0.001, ffFixed, 15, 2), "0.00");  // no sign on a zero result
  EXPECT_EQ(FloatToStrF(1e20, ffFixed, 15, 2), "1E20");
  EXPECT_EQ(FloatToStrF(1234567.5, ffNumber, 15, 2), "1" + kNbsp + "234" + kNbsp + "567.50");
  // 999.995 rounds up to 1000.00, which then gains a separator.
  EXPECT_EQ(FloatToStrF(999.995, ffNumber, 15, 2), "1" + kNbsp + "000.00");
  EXPECT_EQ(FloatToStrF(1234.5, ffCurrency, 15, 2), "1" + kNbsp + "234.50 " + "р."_a);
  EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2), "-1" + kNbsp + "234.50 " + "р."_a);
  EXPECT_EQ(FloatToStrF(1.5, ffGeneral, 2, 0), "1.5");
  // The integer part needs three digits, more than precision 2, so ffGeneral switches to exponent
  // form.
  EXPECT_EQ(FloatToStrF(123.0, ffGeneral, 2, 0), "1.2E2");
  EXPECT_EQ(FloatToStrF(1e-7, ffGeneral, 15, 2), "1E-07");

  SettingsGuard guard;
  TFormatSettings& fs = FormatSettings();
  fs.CurrencyString = "$";
  // CurrencyFormat 0 to 3 place the symbol before or after the amount, without and then with a
  // space.
  const char* positive[] = {"$1.50", "1.50$", "$ 1.50", "1.50 $"};
  for (Byte f = 0; f < 4; ++f) {
    fs.CurrencyFormat = f;
    EXPECT_EQ(FloatToStrF(1.5, ffCurrency, 15, 2), positive[f]) << int(f);
  }
  // Indexed by NegCurrFormat, covering all sixteen placements of sign, parentheses, symbol and
  // space.
  const char* negative[] = {"($1.50)", "-$1.50",  "$-1.50",   "$1.50-",  "(1.50$)", "-1.50$",
                            "1.50-$",  "1.50$-",  "-1.50 $",  "-$ 1.50", "1.50 $-", "$ 1.50-",
                            "$ -1.50", "1.50- $", "($ 1.50)", "(1.50 $)"};
  for (Byte f = 0; f < 16; ++f) {
    fs.NegCurrFormat = f;
    EXPECT_EQ(FloatToStrF(-1.5, ffCurrency, 15, 2), negative[f]) << int(f);
  }
}

// '0' always shows a digit, '#' only a significant one, and ',' anywhere in the integer part turns
// on grouping by three. Halves round away from zero on the decimal form, so 1.005 gives 1.01.
TEST(FloatText, FormatFloatPatterns) {
  EXPECT_EQ(FormatFloat("0.00", 1.005), "1.01");
  EXPECT_EQ(FormatFloat("0.00", -1.005), "-1.01");
  EXPECT_EQ(FormatFloat("0.00", 2.675), "2.68");
  EXPECT_EQ(FormatFloat("0", 0.5), "1");
  EXPECT_EQ(FormatFloat("0", -0.5), "-1");
  EXPECT_EQ(FormatFloat("0", 1.5), "2");
  EXPECT_EQ(FormatFloat("0", 2.5), "3");  // away from zero, unlike Round
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891), "1" + kNbsp + "234" + kNbsp + "567.89");
  EXPECT_EQ(FormatFloat("#,##0", 999999.5), "1" + kNbsp + "000" + kNbsp + "000");
  EXPECT_EQ(FormatFloat("#,##0", -12), "-12");
  EXPECT_EQ(FormatFloat("000", 5), "005");
  EXPECT_EQ(FormatFloat("0", 12345), "12345");  // digits beyond the placeholders still show
  EXPECT_EQ(FormatFloat("#.##", 0.5), ".5");
  EXPECT_EQ(FormatFloat("0.##", 2), "2");  // no decimal point without decimals
  EXPECT_EQ(FormatFloat("##0.", 1.5), "2");
  EXPECT_EQ(FormatFloat("0.0#", 1.5), "1.5");
  EXPECT_EQ(FormatFloat("0.0#", 1.456), "1.46");
  EXPECT_EQ(FormatFloat("#", 0), "");
  EXPECT_EQ(FormatFloat(".00", 12.5), "12.50");
  EXPECT_EQ(FormatFloat("", 12.5), "12.5");
  EXPECT_EQ(FormatFloat("0.00E+00", 1234.5), "1.23E+03");
  EXPECT_EQ(FormatFloat("0.00E+00", -0.000123), "-1.23E-04");
  EXPECT_EQ(FormatFloat("0.###E-0", 0.00012345), "1.235E-4");
  EXPECT_EQ(FormatFloat("0.0E-0", 12), "1.2E1");
  // Placeholders after the exponent, apart from it, widen the exponent and write nothing (they
  // once made the digits read past their end).
  EXPECT_EQ(FormatFloat("0E+0 0000000000000000", 1), "1E+00000000000000000 ");
  // The same holds for FormatCurr: raw 10000 is 1, and the exponent comes out with two digits.
  EXPECT_EQ(FormatCurr("0E+0 #0", Currency::FromRaw(10000)), "1E+00 ");
  EXPECT_EQ(FormatFloat("0", 1e25), "1E25");  // too large for fixed notation
  // Text in double or single quotes is copied as it stands.
  EXPECT_EQ(FormatFloat("\"Итого: \"0.00' руб.'"_a, 12.3), "Итого: 12.30 руб."_a);
  EXPECT_EQ(FormatFloat("'0;#'0", 7), "0;#7");  // placeholders and ';' inside quotes are text
  EXPECT_EQ(FormatFloat("0.00 %", 12.5), "12.50 %");
}

// The sections are for positive, negative and zero values. A value that rounds to zero under the
// first section's decimals takes the zero section, so -0.001 with two decimals gives "Zero".
TEST(FloatText, FormatFloatSections) {
  const char* f = "#,##0.00;(#,##0.00);Zero";
  EXPECT_EQ(FormatFloat(f, 1234.5), "1" + kNbsp + "234.50");
  EXPECT_EQ(FormatFloat(f, -1234.5), "(1" + kNbsp + "234.50)");  // the section shows no minus
  EXPECT_EQ(FormatFloat(f, 0), "Zero");
  EXPECT_EQ(FormatFloat(f, -0.001), "Zero");          // rounds to zero: the zero section
  EXPECT_EQ(FormatFloat("0.00;;Zero", -2), "-2.00");  // empty negative section: first, with sign
  EXPECT_EQ(FormatFloat("0.00", -0.001), "0.00");     // rounds to zero: no sign
  // -0.05 rounds away to -0.1 under one decimal, so it stays in the negative section.
  EXPECT_EQ(FormatFloat("0.0;-0.0", -0.05), "-0.1");
  EXPECT_EQ(FormatFloat("0.00;minus 0.00", -3), "minus 3.00");
  SettingsGuard guard;
  FormatSettings().DecimalSeparator = ',';
  FormatSettings().ThousandSeparator = '.';
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1.234,50");
  // A zero separator turns grouping off.
  FormatSettings().ThousandSeparator = 0;  // no separator at all
  EXPECT_EQ(FormatFloat("#,##0", 1234), "1234");
}

// These overloads take the settings as an argument and use them in place of the program-wide ones.
TEST(FloatText, ExplicitSettingsLeaveTheProgramWideOnesAlone) {
  TFormatSettings comma = FormatSettings();
  comma.DecimalSeparator = ',';
  comma.ThousandSeparator = ' ';
  EXPECT_EQ(FormatFloat("#,##0.00 'р.'"_a, 1234.5, comma), "1 234,50 р."_a);
  EXPECT_EQ(FloatToStrF(1234.5, ffNumber, 15, 2, comma), "1 234,50");
  EXPECT_EQ(FloatToStrF(0.25, ffGeneral, 15, 0, comma), "0,25");
  EXPECT_EQ(FormatSettings().DecimalSeparator, '.');
  // 2.25 is exact in binary, so this checks half-away rounding with the default '.'.
  EXPECT_EQ(FormatFloat("0.0", 2.25), "2.3");
}

// CurrToStr writes raw/10000 exactly with up to four decimals, dropping trailing zeros, so
// FromInt(12) gives "12". CurrToStrF rounds half away: raw 123456789 is 12345.6789, shown as
// 12345.68; raw -5 is -0.0005, shown as 0.00 without a sign; raw 50 is 0.005, shown as 0.01.
TEST(FloatText, CurrencyFormattingIsExact) {
  Currency big = Currency::FromRaw(9223372036854775807LL);
  EXPECT_EQ(CurrToStr(big), "922337203685477.5807");  // 19 digits, beyond a double
  EXPECT_EQ(CurrToStr(Currency::FromRaw(-15)), "-0.0015");
  EXPECT_EQ(CurrToStr(Currency::FromInt(12)), "12");
  EXPECT_EQ(CurrToStrF(Currency::FromRaw(123456789), ffCurrency, 2), "12" + kNbsp + "345.68 " + "р."_a);
  EXPECT_EQ(CurrToStrF(Currency::FromRaw(-5), ffFixed, 2), "0.00");
  EXPECT_EQ(CurrToStrF(Currency::FromRaw(50), ffFixed, 2), "0.01");
  // Raw -12345 is -1.2345; the second section shows it as 1.23 in parentheses.
  EXPECT_EQ(FormatCurr("0.00;(0.00)", Currency::FromRaw(-12345)), "(1.23)");
  EXPECT_EQ(FormatCurr("#,##0.0000", big),
            "922" + kNbsp + "337" + kNbsp + "203" + kNbsp + "685" + kNbsp + "477.5807");
}

// Outer spaces are trimmed and a leading or trailing point is accepted; 1E-400 reads as 0, while
// 1e999 is refused.
TEST(FloatText, StrToFloatAndStrToCurr) {
  EXPECT_DOUBLE_EQ(StrToFloat(" 1.5e3 "), 1500);
  EXPECT_DOUBLE_EQ(StrToFloat("-.5"), -0.5);
  EXPECT_DOUBLE_EQ(StrToFloat("+2."), 2);
  EXPECT_DOUBLE_EQ(StrToFloat("1E-400"), 0);
  EXPECT_DOUBLE_EQ(StrToFloat("0.1"), 0.1);  // correctly rounded
  EXPECT_DOUBLE_EQ(StrToFloat("00012.50"), 12.5);
  for (const char* bad :
       {"", " ", ".", "-", "1,5", "1e", "1e+", "1.2.3", "1 2", "abc", "1e999", "0x10", "INF"}) {
    // Each failed try must leave v at 7.
    double v = 7;
    EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
    EXPECT_EQ(v, 7);
  }
  EXPECT_DOUBLE_EQ(StrToFloatDef("n/a", -1), -1);
  try {
    StrToFloat("1,5");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(AnsiString(e.what()), "'1,5' не является числом"_a);
  }
  // The text is rounded at the fourth decimal, half away: 12.34565 becomes 12.3457, raw 123457.
  EXPECT_EQ(StrToCurr("12.34565").Raw(), 123457);  // exact, half away from zero
  EXPECT_EQ(StrToCurr("-0.00005").Raw(), -1);
  EXPECT_EQ(StrToCurr("922337203685477.5807").Raw(), 9223372036854775807LL);
  Currency c;
  // One raw unit beyond the Int64 maximum.
  EXPECT_FALSE(TryStrToCurr("922337203685477.5808", c));
  EXPECT_THROW(StrToCurr("x"), EConvertError);

  SettingsGuard guard;
  FormatSettings().DecimalSeparator = ',';
  EXPECT_DOUBLE_EQ(StrToFloat("1,5"), 1.5);
  double v = 0;
  EXPECT_FALSE(TryStrToFloat("1.5", v));  // the point is not the separator now
}

// %f defaults to two decimals and rounds halves away from zero on the decimal form (2.675 to 2.68,
// 0.5 to 1). A '*' takes the width or precision from the next argument. %.5d pads digits with
// zeros after the sign, %x writes capitals, and %u shows -1 as 4294967295.
TEST(FormatPlaceholders, NumbersTextAndWidths) {
  EXPECT_EQ(Format("%f", 1.5), "1.50");
  EXPECT_EQ(Format("%.2f", 2.675), "2.68");
  EXPECT_EQ(Format("%.0f", 0.5), "1");
  EXPECT_EQ(Format("%.3f", -1.0005), "-1.001");
  EXPECT_EQ(Format("%*d", 6, 123), "   123");
  EXPECT_EQ(Format("%-*d|", 4, 7), "7   |");
  EXPECT_EQ(Format("%*d|", -4, 7), "7   |");  // a negative width from the arguments justifies left
  EXPECT_EQ(Format("%*.*f", 8, 3, 3.14159), "   3.142");
  EXPECT_EQ(Format("%3d%3d%3d", 1, 22, 333), "  1 22333");
  EXPECT_EQ(Format("%2d", 12345), "12345");  // a width never cuts
  EXPECT_EQ(Format("%.5d|%x|%.4x|%u", -42, 255, 10, -1), "-00042|FF|000A|4294967295");
  EXPECT_EQ(Format("%d", 9223372036854775807LL), "9223372036854775807");
  EXPECT_EQ(Format("%5s|%-5s|%.2s", "ab", "cd", "xyz"), "   ab|cd   |xy");
  EXPECT_EQ(Format("%s=%s", AnsiString("Ё"_a), 'c'), "Ё=c"_a);
  // An index sets the argument position; a following plain %s takes the next one, so after %0:s it
  // takes "b".
  EXPECT_EQ(Format("%1:s %0:s %s", "a", "b"), "b a b");
  EXPECT_EQ(Format("%%%d.%df", 10, 2), "%10.2f");
  // %e defaults to fifteen significant digits and a three-digit signed exponent.
  EXPECT_EQ(Format("%e", 1234.5), "1.23450000000000E+003");
  EXPECT_EQ(Format("%.3e", -0.0012345), "-1.23E-003");
  EXPECT_EQ(Format("%g|%g", 0.5, 1e20), "0.5|1E20");
  // %n groups thousands with two decimals; %m uses the currency format.
  EXPECT_EQ(Format("%n", 1234567.891), "1" + kNbsp + "234" + kNbsp + "567.89");
  EXPECT_EQ(Format("%.0n", 1234.5), "1" + kNbsp + "235");
  EXPECT_EQ(Format("%m", 1234.5), "1" + kNbsp + "234.50 " + "р."_a);
  EXPECT_EQ(Format("%m", Currency::FromRaw(12345)), "1.23 "_a + "р."_a);
  EXPECT_EQ(Format("%.4f", Currency::FromRaw(9223372036854775807LL)), "922337203685477.5807");
  // A pointer shows two hex digits per byte.
  EXPECT_EQ(Format("%p", static_cast<const void*>(nullptr)), AnsiString(2 * sizeof(void*), '0'));
  EXPECT_EQ(Format("Cумма %f за период [%s-%s]"_a, 1200.0, "01.01.2007", "31.01.2007"),
            "Cумма 1200.00 за период [01.01.2007-31.01.2007]"_a);
}

// Each call has a specifier that does not fit its argument, lacks an argument, is unknown, or is a
// lone trailing '%'.
TEST(FormatPlaceholders, MismatchOrMissingArgumentsRaise) {
  for (auto call :
       {+[] { return Format("%d", 1.5); }, +[] { return Format("%f", 1); }, +[] { return Format("%s", 5); },
        +[] { return Format("%d %d", 5); }, +[] { return Format("%q", 5); }, +[] { return Format("50%"); },
        +[] { return Format("%*d", 1.5, 2); }, +[] { return Format("%d", true); }}) {
    EXPECT_THROW(call(), EConvertError);
  }
  try {
    Format("%d", "x");
    FAIL();
  } catch (const EConvertError& e) {
    // The message quotes the rejected specifier.
    EXPECT_STREQ(e.what(), "Format '%d' invalid or incompatible with argument");
  }
}
