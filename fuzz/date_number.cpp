// Dates and numbers as text: a value text (second part) read as a date, a time, a date and time,
// an integer, a float and a currency amount; a pattern (first part) applied by FormatFloat,
// FormatCurr and FormatDateTime to those values and to a few fixed ones. The third part, when
// present, is the short date format the reading uses.
#include "fuzz/FuzzSupport.h"

#include <cmath>
#include <limits>

#include "framework/base/DateTime.h"
#include "framework/base/Format.h"

namespace {

// Restores the program-wide settings after each input.
struct TSettingsGuard {
  TFormatSettings saved = FormatSettings();
  ~TSettingsGuard() { FormatSettings() = saved; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::Parts(fuzz::Text(data, size), 3);
  const std::string_view pattern = fuzz::Part(parts, 0), value = fuzz::Part(parts, 1);
  TSettingsGuard guard;
  if (parts.size() > 2) FormatSettings().ShortDateFormat = AnsiString(parts[2].substr(0, 64));

  std::vector<double> numbers = {0, 1, -1.5, 0.005, 1234567.891, 1e300, -1e-300, 5e-324,
                                 std::numeric_limits<double>::infinity(), std::nan("")};
  std::vector<TDateTime> dates = {0, 39457.75, -700000.5, 2958465.99999};
  TDateTime d = 0;
  if (TryStrToDate(value, d)) dates.push_back(d);
  if (TryStrToTime(value, d)) dates.push_back(d);
  if (TryStrToDateTime(value, d)) dates.push_back(d);
  double f = 0;
  if (TryStrToFloat(value, f)) numbers.push_back(f);
  Int64 i64 = 0;
  if (TryStrToInt64(value, i64)) numbers.push_back(static_cast<double>(i64));
  int i32 = 0;
  (void)TryStrToInt(value, i32);
  Currency c;
  std::vector<Currency> amounts = {Currency::FromRaw(0), Currency::FromRaw(-123456789),
                                   Currency::FromRaw(std::numeric_limits<Int64>::max())};
  if (TryStrToCurr(value, c)) amounts.push_back(c);
  (void)StrToFloatDef(value, 0);
  (void)StrToDateDef(value, 0);

  try {
    for (double x : numbers) {
      (void)FormatFloat(pattern, x);
      (void)FloatToStr(x);
      (void)FloatToStrF(x, ffFixed, 15, static_cast<int>(pattern.size() % 20));
    }
    for (Currency a : amounts) (void)FormatCurr(pattern, a);
  } catch (const Exception&) {
  }
  for (TDateTime t : dates) {
    try {
      (void)FormatDateTime(pattern, t);
    } catch (const Exception&) {
    }
  }
  return 0;
}
