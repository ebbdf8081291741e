// The number edit's rules without a window: formats, reading a typed text, grouping, clamping and
// rounding, stepping and the characters it takes.
#include <gtest/gtest.h>

#include <cmath>

#include "controls/NumberTextEh.h"
#include "framework/base/Text.h"

namespace {

// Russian-style separators while it lives: a space between thousands, a comma before decimals.
class TCommaSettings {
 public:
  TCommaSettings() : FSaved(FormatSettings()) {
    FormatSettings().DecimalSeparator = ',';
    FormatSettings().ThousandSeparator = ' ';
  }
  ~TCommaSettings() { FormatSettings() = FSaved; }

 private:
  TFormatSettings FSaved;
};

TNumberRulesEh RulesOf(double min, double max, unsigned places = 2, double increment = 1.0) {
  TNumberRulesEh r;
  r.MinValue = min;
  r.MaxValue = max;
  r.DecimalPlaces = places;
  r.Increment = increment;
  return r;
}

}  // namespace

TEST(NumberText, TheEditFormatKeepsOnlyTheDigitsOfTheFirstSection) {
  EXPECT_EQ(EditFormatEh("#,##0.00;(#,##0.00)", false), "#,##0.00");
  EXPECT_EQ(EditFormatEh("0.00\"р.\""_a, false), "0.00");
  EXPECT_EQ(EditFormatEh("'Итого: '#,##0.0"_a, false), "#,##0.0");
  EXPECT_EQ(EditFormatEh("0.00E+00", false), "0.00");
  EXPECT_EQ(EditFormatEh("0.0E+000000", false), "0.0");  // a fifth exponent zero ends the reading
  EXPECT_EQ(EditFormatEh("", false), "");
  EXPECT_EQ(EditFormatEh("", true), ",#." + AnsiString(FormatSettings().CurrencyDecimals, '0'));
  EXPECT_EQ(EditFormatEh("0.000", true), "0.000");  // an explicit format wins over currency
}

TEST(NumberText, TheDisplayTextFollowsTheFormatOrCurrency) {
  EXPECT_EQ(FormatDisplayText(1234.5, "0.00", false), "1234.50");
  EXPECT_EQ(FormatDisplayText(1234.5, "", false), "1234.5");
  EXPECT_EQ(FormatDisplayText(2.0 / 3, "", true),
            CurrToStrF(Currency::FromDouble(0.6667), ffCurrency, FormatSettings().CurrencyDecimals));
}

TEST(NumberText, NormalisingReadsEitherMarkAsTheDecimalSeparator) {
  EXPECT_EQ(NormalizeNumberText("  1,5 "), "1.5");
  EXPECT_EQ(NormalizeNumberText("1\xA0"
                                "234.5"),
            "1234.5");  // the program's thousand separator
  TCommaSettings comma;
  EXPECT_EQ(NormalizeNumberText("1 234.5"), "1234,5");
  EXPECT_EQ(NormalizeNumberText("7,25"), "7,25");
}

TEST(NumberText, WhatCountsAsANumber) {
  double v = 99;
  EXPECT_TRUE(TextToNumber("-", v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(TextToNumber("+", v));
  EXPECT_TRUE(TextToNumber("1.", v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(TextToNumber(".5", v));
  EXPECT_TRUE(TextToNumber("1e5", v));
  EXPECT_EQ(v, 100000);
  EXPECT_FALSE(TextToNumber("-.", v));
  EXPECT_FALSE(TextToNumber("1e", v));
  EXPECT_FALSE(TextToNumber("12a", v));
  EXPECT_FALSE(TextToNumber("1 000", v));
}

TEST(NumberText, GroupingTheIntegerPart) {
  TCommaSettings comma;
  EXPECT_EQ(InsertGroupSeparators("1234567", true), "1 234 567");
  EXPECT_EQ(InsertGroupSeparators("-1234,567", true), "-1 234,567");
  EXPECT_EQ(InsertGroupSeparators("123", true), "123");
  EXPECT_EQ(InsertGroupSeparators("1234e12345", true), "1 234e12345");
  EXPECT_EQ(InsertGroupSeparators("1234567", false), "1234567");
  int caret = 5;
  EXPECT_EQ(ReformatText("1 2345", true, caret), "12 345");
  EXPECT_EQ(caret, 5);
  caret = 1;
  EXPECT_EQ(ReformatText("-", true, caret), "-");
  EXPECT_EQ(caret, 1);
}

TEST(NumberText, ClampingByTheBoundsAsTheyAreSet) {
  EXPECT_EQ(ClampAndRound(-3, RulesOf(0, 100)), 0);
  EXPECT_EQ(ClampAndRound(300, RulesOf(0, 100)), 100);
  // A lower bound with a zero upper one: only the lower bound.
  EXPECT_EQ(ClampAndRound(3, RulesOf(5, 0)), 5);
  EXPECT_EQ(ClampAndRound(1e6, RulesOf(5, 0)), 1e6);
  // An upper bound below a zero lower one: only the upper bound.
  EXPECT_EQ(ClampAndRound(-1, RulesOf(0, -5)), -5);
  EXPECT_EQ(ClampAndRound(-100, RulesOf(0, -5)), -100);
  EXPECT_EQ(ClampAndRound(7, RulesOf(10, 5)), 7);  // both set the wrong way round: none
  EXPECT_EQ(ClampAndRound(-7, RulesOf(0, 0)), -7);
}

TEST(NumberText, RoundingHalfToEvenOnTheScaledValue) {
  EXPECT_EQ(ClampAndRound(1.005, RulesOf(0, 0)), 1.0);  // 100.49999... scaled
  EXPECT_EQ(ClampAndRound(0.125, RulesOf(0, 0)), 0.12);
  EXPECT_EQ(ClampAndRound(0.375, RulesOf(0, 0)), 0.38);
  EXPECT_EQ(ClampAndRound(2.5, RulesOf(0, 0, 0)), 2);
  EXPECT_EQ(ClampAndRound(3.5, RulesOf(0, 0, 0)), 4);
  EXPECT_EQ(ClampAndRound(1.0 / 3, RulesOf(0, 0, 38)), 1.0 / 3);
  // Twenty typed digits: far beyond any fraction, kept as they are (a 64-bit rounding would
  // have turned them into garbage).
  const double big = 12345678901234567890.0;
  EXPECT_EQ(ClampAndRound(big, RulesOf(0, 0)), big);
  EXPECT_EQ(ClampAndRound(-big, RulesOf(0, 0, 0)), -big);
  EXPECT_EQ(ClampAndRound(4503599627370495.0 / 100 + 0.004, RulesOf(0, 0)),
            std::round((4503599627370495.0 / 100 + 0.004) * 100) / 100);
}

TEST(NumberText, TheValueOfATypedText) {
  Variant v = Variant(7.0);
  EXPECT_TRUE(UpdateValueFromText("", RulesOf(0, 0), v));
  EXPECT_TRUE(VarIsNull(v));
  EXPECT_TRUE(UpdateValueFromText("-", RulesOf(0, 0), v));
  EXPECT_EQ(v.ToDouble(), 0);
  EXPECT_TRUE(UpdateValueFromText("5", RulesOf(1, 2), v));
  EXPECT_EQ(v.ToDouble(), 2);
  EXPECT_TRUE(UpdateValueFromText("1.239", RulesOf(0, 0), v));
  EXPECT_EQ(v.ToDouble(), 1.24);
  // Not a number (what deleting leaves of "-0.5"): no error, the value stays.
  EXPECT_FALSE(UpdateValueFromText("-.", RulesOf(0, 0), v));
  EXPECT_EQ(v.ToDouble(), 1.24);
  EXPECT_TRUE(UpdateValueFromText("12345678901234567890", RulesOf(0, 0), v));
  EXPECT_EQ(v.ToDouble(), 12345678901234567890.0);
}

TEST(NumberText, SteppingFromNothingGivesTheIncrementEitherWay) {
  Variant v = Null();
  EXPECT_TRUE(IncrementValue(v, true, RulesOf(0, 0, 2, 0.5)));
  EXPECT_EQ(v.ToDouble(), 0.5);
  v = Null();
  EXPECT_TRUE(IncrementValue(v, false, RulesOf(0, 0, 2, 0.5)));
  EXPECT_EQ(v.ToDouble(), 0.5);
  EXPECT_TRUE(IncrementValue(v, false, RulesOf(0, 0, 2, 0.5)));
  EXPECT_EQ(v.ToDouble(), 0);
  EXPECT_TRUE(IncrementValue(v, false, RulesOf(0, 100)));
  EXPECT_EQ(v.ToDouble(), 0);  // not below the minimum
  EXPECT_FALSE(IncrementValue(v, true, RulesOf(0, 100, 2, 0)));
}

TEST(NumberText, TheCharactersANumberTakes) {
  const TNumberRulesEh two = RulesOf(0, 0);
  EXPECT_TRUE(IsValidNumberChar("1.2", 3, 0, '3', two));
  EXPECT_FALSE(IsValidNumberChar("1.23", 4, 0, '4', two));  // a third decimal
  EXPECT_TRUE(IsValidNumberChar("1.23", 3, 1, '9', two));   // over the selected one
  EXPECT_TRUE(IsValidNumberChar("1.23", 0, 0, '5', two));
  EXPECT_FALSE(IsValidNumberChar("12", 2, 0, 'x', two));
  EXPECT_FALSE(IsValidNumberChar("1.2", 3, 0, '.', two));
  EXPECT_TRUE(IsValidNumberChar("", 0, 0, '-', two));
  // No minus where only positive numbers go.
  EXPECT_FALSE(IsValidNumberChar("", 0, 0, '-', RulesOf(0, 100)));
  EXPECT_FALSE(IsValidNumberChar("5", 0, 0, '-', RulesOf(0, 100)));
  EXPECT_TRUE(IsValidNumberChar("", 0, 0, '-', RulesOf(-5, 100)));
  EXPECT_TRUE(IsValidNumberChar("", 0, 0, '-', RulesOf(5, 0)));
  EXPECT_TRUE(IsValidNumberChar("1", 1, 0, '5', RulesOf(0, 0, 0)));
  EXPECT_TRUE(IsValidNumberChar("1", 1, 0, '.', RulesOf(0, 0, 0)));
  EXPECT_FALSE(IsValidNumberChar("1.", 2, 0, '5', RulesOf(0, 0, 0)));
}

TEST(NumberText, APasteDropsBlanksAndThousandsAndTakesEitherDecimalMark) {
  AnsiString text;
  int caret = -1;
  // Blanks, non-breaking blanks, either mark; only the first line.
  EXPECT_TRUE(PasteIntoNumberText("", 0, 0, "1 234,56", text, caret));
  EXPECT_EQ(text, "1234.56");
  EXPECT_EQ(caret, 7);
  EXPECT_TRUE(PasteIntoNumberText("", 0, 0, " 1\xA0" "234.5\r\n7", text, caret));
  EXPECT_EQ(text, "1234.5");
  // Over the selection, the caret just after what was pasted.
  EXPECT_TRUE(PasteIntoNumberText("1000", 1, 2, "2,5", text, caret));
  EXPECT_EQ(text, "12.50");
  EXPECT_EQ(caret, 4);
  EXPECT_TRUE(PasteIntoNumberText("125", 3, -1, "4", text, caret));  // selected backwards
  EXPECT_EQ(text, "124");
  EXPECT_EQ(caret, 3);
  // What is no number: letters, two decimal marks, a sign alone.
  EXPECT_FALSE(PasteIntoNumberText("", 0, 0, "12 руб."_a, text, caret));
  EXPECT_FALSE(PasteIntoNumberText("", 0, 0, "1,234.56", text, caret));
  EXPECT_FALSE(PasteIntoNumberText("1.5", 3, 0, "2.5", text, caret));
  EXPECT_FALSE(PasteIntoNumberText("", 0, 0, "-", text, caret));
  // Whole numbers only: a thousand grouped by a blank goes, a decimal mark does not.
  EXPECT_TRUE(PasteIntoNumberText("", 0, 0, "1 000", text, caret, false));
  EXPECT_EQ(text, "1000");
  EXPECT_FALSE(PasteIntoNumberText("", 0, 0, "12,5", text, caret, false));
  EXPECT_FALSE(PasteIntoNumberText("", 0, 0, "1e3", text, caret, false));
  // Blanks alone leave the text as the selection's removal leaves it.
  EXPECT_TRUE(PasteIntoNumberText("42", 0, 2, "  ", text, caret));
  EXPECT_EQ(text, "");
  // A refused paste is named by the text it would have made, as given.
  EXPECT_EQ(PastedTextAsGiven("1.5", 3, 0, "2 руб.\r\nx"_a), "1.52 руб."_a);
  {
    TCommaSettings comma;
    EXPECT_TRUE(PasteIntoNumberText("", 0, 0, "1 234.56", text, caret));
    EXPECT_EQ(text, "1234,56");
  }
}
