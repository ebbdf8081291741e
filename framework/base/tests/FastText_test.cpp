// The short cuts the field texts take (dates in the short date format, floats in the general
// format) give byte for byte what the general formatters give, and leave them every value or
// format they cannot make.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "framework/base/DateTime.h"
#include "framework/base/Format.h"
#include "framework/base/tests/SettingsGuard.h"

namespace {

// Midnight of time stamp day `day`, counted from 01.01.0001 as day 1, which is how the fast path
// takes its day.
TDateTime DateOfDay(int day) { return TimeStampToDateTime(TTimeStamp{0, day}); }

}  // namespace

TEST(FastText, DatesMatchFormatDateTime) {
  SettingsGuard guard;
  const char* formats[] = {"dd.mm.yyyy", "dd/mm/yyyy", "d/m/yy", "yyyy-mm-dd", "m/d/yyy", "DD.MM.YYYY"};
  // These days sit at edges: 28 February and 1 March of year 1, the turn of years 1 and 100, 30
  // and 31.12.1899, 01.01.2000, and 31.12.9999 as 3652059.
  std::vector<int> days = {1, 2, 59, 60, 365, 366, 36524, 36525, 693594, 693595, 730120, 738000, 3652059};
  // A stride of 997 samples the whole calendar between the edges.
  for (int d = 1; d < 3652059; d += 997) days.push_back(d);
  for (char separator : {'.', '-'}) {
    FormatSettings().DateSeparator = separator;
    for (const char* format : formats)
      for (int day : days) {
        AnsiString fast;
        // Every numeric format here, "yyy" and upper case included, must be taken by the fast
        // path.
        ASSERT_TRUE(FormatDateFast(format, day, fast)) << format;
        EXPECT_EQ(fast, FormatDateTime(format, DateOfDay(day))) << format << " day " << day;
      }
  }
  // Names, times, quotes, the default "c" and days outside the calendar stay with the general
  // formatter.
  AnsiString out = "untouched";
  for (const char* format : {"", "c", "dd mmm yyyy", "dddd", "dd.mm.yyyy hh:nn", "'d'dd", "ddddd"})
    EXPECT_FALSE(FormatDateFast(format, 738000, out)) << format;
  // Day 0 and the day after 31.12.9999 lie outside the calendar and are refused.
  EXPECT_FALSE(FormatDateFast("dd.mm.yyyy", 0, out));
  EXPECT_FALSE(FormatDateFast("dd.mm.yyyy", 3652060, out));
  // Each refusal above must leave the output string as it was.
  EXPECT_EQ(out, "untouched");
}

TEST(FastText, GeneralFloatTextMatchesTheGeneralPath) {
  SettingsGuard guard;
  // These values include binary fractions that round near a digit boundary, the switch between 15
  // and 16 digits around 1e15, negative zero and the smallest subnormal.
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                -1.0,
                                0.5,
                                0.1 + 0.2,
                                1.005,
                                2.675,
                                123.45,
                                -0.05,
                                0.001,
                                0.0001,
                                0.00001,
                                1e-5,
                                1e14,
                                99999999999999.9,
                                1e15,
                                1e16,
                                123456789012345.0,
                                1234567890123456.0,
                                1.0 / 3,
                                2.0 / 3,
                                1e300,
                                -1e-300,
                                5e-324,
                                10123.45,
                                0.07,
                                1e-3,
                                9.999999999999999};
  // A fixed seed makes every run draw the same values.
  std::mt19937_64 rng(11);
  for (int i = 0; i < 20000; ++i) {
    values.push_back(double(std::int64_t(rng() % 100000000000)) / 100.0);   // amounts
    // These coefficients fall in [-1, 1) in steps of 0.0001.
    values.push_back(double(std::int64_t(rng() % 20000)) / 10000.0 - 1.0);  // coefficients
    std::uint64_t bits = rng();
    double any;
    std::memcpy(&any, &bits, sizeof any);
    // Random bit patterns cover every exponent; NaN and infinities are skipped.
    if (std::isfinite(any)) values.push_back(any);
    // An integer mantissa is scaled by a power of two from 2^-60 to 2^59.
    values.push_back(std::ldexp(double(rng() % 1000000007), int(rng() % 120) - 60));
  }
  // Both separators are tried, because the fast path must take the separator from the settings.
  for (char separator : {'.', ','}) {
    FormatSettings().DecimalSeparator = separator;
    for (double v : values)
      ASSERT_EQ(FloatToStrF(v, ffGeneral, 15, 0), FloatToStrFGeneralPath(v, ffGeneral, 15, 0)) << v;
  }
  FormatSettings().DecimalSeparator = '.';
  EXPECT_EQ(FloatToStr(123.45), "123.45");
  EXPECT_EQ(FloatToStr(0.07), "0.07");
  EXPECT_EQ(FloatToStr(100.0), "100");
}
