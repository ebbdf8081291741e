#include "storage/DbfCodec.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "framework/base/Format.h"
#include "framework/base/Text.h"

namespace dbf {

namespace {

constexpr double kMSecsPerDay = 86400000.0;

// The column's text with bytes <= ' ' removed at both ends.
std::string_view Trimmed(const Byte* src, int length) {
  int b = 0, e = length;
  // The blanks a right-aligned number starts with are passed eight at a time.
  static constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  for (std::uint64_t word; b + 8 <= e && (std::memcpy(&word, src + b, 8), word == kBlanks);) b += 8;
  while (b < e && src[b] <= ' ') ++b;
  while (e > b && src[e - 1] <= ' ') --e;
  return std::string_view(reinterpret_cast<const char*>(src) + b, std::size_t(e - b));
}

bool ParseInt(std::string_view t, std::int64_t& v) {
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return ec == std::errc() && p == t.data() + t.size();
}

// The plain fixed-point text of every number column ("-123.45", up to 15 digits) read without
// the general parser: the digits as an integer divided by a power of ten, both exact, give the
// correctly rounded double the general parser gives. False for anything else.
bool ParseFixedFast(std::string_view t, double& v) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  std::size_t i = 0;
  const bool negative = !t.empty() && t[0] == '-';
  if (negative) i = 1;
  std::int64_t mantissa = 0;
  int digits = 0, fraction = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      if (digits == 15) return false;
      if (mantissa || c != '0') ++digits;
      mantissa = mantissa * 10 + (c - '0');
      if (point) ++fraction;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (i == std::size_t(negative) + std::size_t(point) || fraction > 22) return false;  // no digit
  const double m = double(mantissa) / kPow10[fraction];
  v = negative ? -m : m;
  return true;
}

bool ParseFloat(std::string_view t, double& v) {
  if (ParseFixedFast(t, v)) return true;
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  return ec == std::errc() && p == t.data() + t.size() && std::isfinite(v);
}

// The length of a column's text without its trailing bytes up to ' '. The blanks that fill
// most of a wide column are passed sixteen at a time.
int TextLength(const Byte* src, int n) {
#ifdef __SSE2__
  const __m128i blank = _mm_set1_epi8(0x20);
  while (n >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n - 16));
    // Bytes up to ' ' (unsigned) are those the maximum with ' ' leaves at ' '.
    const unsigned low = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, blank), blank)));
    const unsigned text = ~low & 0xFFFFu;
    if (text) return n - 16 + (31 - __builtin_clz(text)) + 1;
    n -= 16;
  }
#endif
  while (n > 0 && src[n - 1] <= ' ') --n;
  return n;
}

// A decimal part of a date text: not a number counts as 0.
int DatePart(std::string_view t, std::size_t from, std::size_t len) {
  if (from >= t.size()) return 0;
  std::int64_t v = 0;
  return ParseInt(t.substr(from, len), v) ? int(v) : 0;
}

template <typename T>
T Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
void Store(void* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// The native value as a 64-bit integer / a double (for the numeric forms).
std::int64_t NativeInt(TNative kind, const void* v) {
  switch (kind) {
    case TNative::Smallint:
      return Load<std::int16_t>(v);
    case TNative::Word:
      return Load<std::uint16_t>(v);
    case TNative::Integer:
      return Load<std::int32_t>(v);
    case TNative::Largeint:
      return Load<std::int64_t>(v);
    case TNative::Boolean:
      return Load<std::uint16_t>(v) != 0;
    default: {
      double d = Load<double>(v);
      return std::isfinite(d) && std::fabs(d) < 9.2e18 ? std::int64_t(std::llround(d)) : 0;
    }
  }
}
double NativeFloat(TNative kind, const void* v) {
  switch (kind) {
    case TNative::Float:
    case TNative::Currency:
      return Load<double>(v);
    default:
      return double(NativeInt(kind, v));
  }
}
bool IsIntegerKind(TNative k) {
  return k == TNative::Smallint || k == TNative::Word || k == TNative::Integer || k == TNative::Largeint;
}
bool IsFloatKind(TNative k) { return k == TNative::Float || k == TNative::Currency; }

// Stores a number read from a column into an integer or float form; false when the number
// does not fit the form (a smallint column holding 70000 reads as no value rather than garbage).
bool PutNumber(TNative kind, void* dst, std::int64_t i, double d, bool isFloat) {
  switch (kind) {
    case TNative::Smallint: {
      std::int64_t v = isFloat ? std::int64_t(std::trunc(d)) : i;
      if (v < INT16_MIN || v > INT16_MAX) return false;
      Store(dst, std::int16_t(v));
      return true;
    }
    case TNative::Word: {
      std::int64_t v = isFloat ? std::int64_t(std::trunc(d)) : i;
      if (v < 0 || v > UINT16_MAX) return false;
      Store(dst, std::uint16_t(v));
      return true;
    }
    case TNative::Integer: {
      std::int64_t v = isFloat ? std::int64_t(std::trunc(d)) : i;
      if (v < INT32_MIN || v > INT32_MAX) return false;
      Store(dst, std::int32_t(v));
      return true;
    }
    case TNative::Largeint:
      if (isFloat && !(std::fabs(d) < 9.2e18)) return false;
      Store(dst, isFloat ? std::int64_t(std::trunc(d)) : i);
      return true;
    case TNative::Float:
    case TNative::Currency:
      Store(dst, isFloat ? d : double(i));
      return true;
    default:
      return false;
  }
}

// Bytes the value of a binary column takes (0 for text columns). A shorter column, which only a
// damaged header describes, is neither read nor written: its neighbours keep their bytes.
int BinaryWidth(char type) {
  switch (type) {
    case 'I':
      return 4;
    case 'B':
    case 'Y':
    case 'T':
      return 8;
    default:
      return 0;
  }
}

[[noreturn]] void DoesNotFit(const TColumn& col, const AnsiString& fieldName, const std::string& text) {
  throw EDBFError(Format("Значение %s поля %s не помещается в столбец таблицы шириной %d знаков."_a,
                         ShortValue(text), fieldName, int(col.Length)));
}

// Right-aligns `text` in the column (blanks on the left); refuses text longer than the column.
void PutRight(const TColumn& col, const std::string& text, Byte* dst, const AnsiString& fieldName) {
  if (int(text.size()) > col.Length) DoesNotFit(col, fieldName, text);
  std::memset(dst, ' ', std::size_t(col.Length));
  std::memcpy(dst + col.Length - text.size(), text.data(), text.size());
}

// Milliseconds of a native date or date-time form, split into day number and time of day.
bool NativeStamp(TNative kind, const void* v, std::int32_t& day, std::int32_t& time) {
  if (kind == TNative::Date) {
    day = Load<std::int32_t>(v);
    time = 0;
    return true;
  }
  if (kind == TNative::DateTime) {
    double ms = Load<double>(v);
    if (!std::isfinite(ms) || ms < 0 || ms > 1e16) return false;
    double d = std::floor(ms / kMSecsPerDay);
    day = std::int32_t(d);
    time = std::int32_t(ms - d * kMSecsPerDay);
    return true;
  }
  return false;
}

bool PutStamp(TNative kind, void* dst, std::int32_t day, std::int32_t time) {
  if (day <= 0 || time < 0 || time >= std::int32_t(kMSecsPerDay)) return false;
  if (kind == TNative::Date) {
    Store(dst, day);
    return true;
  }
  if (kind == TNative::DateTime) {
    Store(dst, double(day) * kMSecsPerDay + time);
    return true;
  }
  return false;
}

}  // namespace

int NativeSize(TNative kind, int fieldSize) {
  switch (kind) {
    case TNative::String:
      return fieldSize + 1;
    case TNative::Bytes:
      return fieldSize;
    case TNative::Smallint:
    case TNative::Word:
    case TNative::Boolean:
      return 2;
    case TNative::Integer:
    case TNative::Date:
    case TNative::Time:
      return 4;
    case TNative::Largeint:
    case TNative::Float:
    case TNative::Currency:
    case TNative::DateTime:
      return 8;
    case TNative::None:
      return 0;
  }
  return 0;
}

// ---- Dates ------------------------------------------------------------------------------------
// Days from civil (proleptic Gregorian), counted so that 01.01.0001 is day 1.
bool DayOfDate(int y, int m, int d, std::int32_t& result) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0)) return false;
  const int yy = m <= 2 ? y - 1 : y;
  const int era = yy / 400;
  const int yoe = yy - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  result = era * 146097 + doe - 305;  // 0000-03-01 is day -305 + ... so that 0001-01-01 is 1
  return true;
}

void DateOfDay(std::int32_t dayNumber, int& y, int& m, int& d) {
  const int z = dayNumber + 305;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = z - era * 146097;
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

// ---- Numbers as text ---------------------------------------------------------------------------
std::string FixedText(double value, int decimals) {
  if (!std::isfinite(value)) return "NAN";
  const bool negative = std::signbit(value);
  // 15 significant digits in scientific form: d.dddddddddddddde±x
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
  std::string sci(buf, r.ptr);
  const auto e = sci.find('e');
  const int exponent = std::stoi(sci.substr(e + 1));
  std::string digits = sci.substr(0, 1) + sci.substr(2, e - 2);  // 15 digits
  // digits[i] has weight 10^(exponent - i). Keep the digits down to 10^-decimals.
  const int keep = exponent + 1 + decimals;  // how many of the digits lie at or above 10^-decimals
  std::string intDigits;                     // the rounded value * 10^decimals, as digits
  if (keep <= 0) {
    intDigits = (keep == 0 && digits[0] >= '5') ? "1" : "0";
  } else {
    if (keep < int(digits.size())) {
      const bool up = digits[std::size_t(keep)] >= '5';
      digits.resize(std::size_t(keep));
      if (up) {
        int i = keep - 1;
        while (i >= 0 && digits[std::size_t(i)] == '9') digits[std::size_t(i--)] = '0';
        if (i < 0)
          digits.insert(digits.begin(), '1');
        else
          ++digits[std::size_t(i)];
      }
    } else {
      digits.append(std::size_t(keep) - digits.size(), '0');
    }
    intDigits = digits;
  }
  if (int(intDigits.size()) <= decimals)
    intDigits.insert(0, std::size_t(decimals) + 1 - intDigits.size(), '0');
  std::string out = intDigits.substr(0, intDigits.size() - std::size_t(decimals));
  if (decimals > 0) out += "." + intDigits.substr(intDigits.size() - std::size_t(decimals));
  const bool zero = out.find_first_not_of("0.") == std::string::npos;
  return negative && !zero ? "-" + out : out;
}

// ---- Decoding -----------------------------------------------------------------------------------
bool DecodeColumn(const TColumn& col, TNative kind, int fieldSize, const Byte* src, void* dst) {
  if (kind == TNative::None) return false;
  if (kind == TNative::String) {
    // Trailing bytes up to ' ' go; never null (a blank column is the empty text).
    int n = TextLength(src, col.Length);
    n = std::min(n, fieldSize);
    auto* out = static_cast<char*>(dst);
    std::memcpy(out, src, std::size_t(n));
    out[n] = 0;
    // The value ends at its first zero byte, as every reader of the native form assumes.
    return true;
  }
  if (kind == TNative::Bytes) {
    const int n = std::min(col.Length, fieldSize);
    std::memcpy(dst, src, std::size_t(n));
    if (fieldSize > n) std::memset(static_cast<Byte*>(dst) + n, 0, std::size_t(fieldSize - n));
    return true;
  }
  if (col.Length < BinaryWidth(col.Type)) return false;

  switch (col.Type) {
    case 'N':
    case 'F': {
      if (!IsIntegerKind(kind) && !IsFloatKind(kind)) return false;
      const std::string_view t = Trimmed(src, col.Length);
      if (IsIntegerKind(kind)) {
        std::int64_t v = 0;
        if (!ParseInt(t, v)) v = 0;  // blank or not a number reads as 0
        return PutNumber(kind, dst, v, 0, false);
      }
      double v = 0;
      if (!ParseFloat(t, v)) v = 0;
      return PutNumber(kind, dst, 0, v, true);
    }
    case 'I':
      return PutNumber(kind, dst, Load<std::int32_t>(src), 0, false);
    case 'B':
      return PutNumber(kind, dst, 0, Load<double>(src), true);
    case 'Y':
      return PutNumber(kind, dst, 0, double(Load<std::int64_t>(src)) / 10000.0, true);
    case 'L': {
      if (kind != TNative::Boolean) return false;
      const char c = char(src[0]);
      if (c == 'T' || c == 'Y' || c == 'S') {
        Store(dst, std::uint16_t(1));
        return true;
      }
      if (c == 'F' || c == 'N') {
        Store(dst, std::uint16_t(0));
        return true;
      }
      return false;
    }
    case 'D': {
      const std::string_view t = Trimmed(src, col.Length);
      if (t.empty() || t == "00000000") return false;
      std::int32_t day;
      int y, m, d;
      auto digit = [&](int i) { return unsigned(t[std::size_t(i)] - '0') < 10u; };
      if (t.size() == 8 && digit(0) && digit(1) && digit(2) && digit(3) && digit(4) && digit(5) && digit(6) &&
          digit(7)) {
        auto at = [&](int i) { return t[std::size_t(i)] - '0'; };
        y = at(0) * 1000 + at(1) * 100 + at(2) * 10 + at(3);
        m = at(4) * 10 + at(5);
        d = at(6) * 10 + at(7);
      } else {
        y = DatePart(t, 0, 4);
        m = DatePart(t, 4, 2);
        d = DatePart(t, 6, 2);
      }
      if (!DayOfDate(y, m, d, day)) return false;
      return PutStamp(kind, dst, day, 0);
    }
    case 'T': {
      std::int32_t day = Load<std::int32_t>(src);
      std::int32_t time = Load<std::int32_t>(src + 4);
      if (kind == TNative::Date) {
        if (day == 0 && time == 0) return false;
        if (day > kJulian18991231) day -= kJulianOffset;
        return PutStamp(kind, dst, day, 0);
      }
      // A time word outside the day (a damaged record) is no value; checked before the
      // stored time (one less than the real one) is moved back, which could overflow.
      if (time < 0 || time >= std::int32_t(kMSecsPerDay)) return false;
      if (time > 0) time += 1;
      if (day > kJulian18991231) day -= kJulianOffset;
      return PutStamp(kind, dst, day, time);
    }
    default:
      return false;
  }
}

bool ColumnChars(const TColumn& col, TNative kind, int fieldSize, const Byte* src, std::string_view& text) {
  if (kind == TNative::String) {
    const int n = std::max(0, std::min(TextLength(src, col.Length), fieldSize));
    const auto* chars = reinterpret_cast<const char*>(src);
    const void* zero = std::memchr(chars, 0, std::size_t(n));  // the value ends at its first zero byte
    text = std::string_view(chars, zero ? std::size_t(static_cast<const char*>(zero) - chars) : std::size_t(n));
    return true;
  }
  if (((col.Type == 'N' || col.Type == 'F') && (IsIntegerKind(kind) || IsFloatKind(kind))) ||
      (col.Type == 'D' && kind == TNative::Date)) {
    text = Trimmed(src, col.Length);
    return true;
  }
  return false;
}

bool ColumnReads(const TColumn& col, TNative kind, const Byte* src) {
  if ((col.Type == 'N' || col.Type == 'F') && (IsIntegerKind(kind) || IsFloatKind(kind))) {
    const std::string_view t = Trimmed(src, col.Length);
    if (t.empty()) return true;
    std::int64_t i = 0;
    double d = 0;
    std::int64_t room[1];
    if (IsIntegerKind(kind)) return ParseInt(t, i) && PutNumber(kind, room, i, 0, false);
    return ParseFloat(t, d);
  }
  if (col.Type == 'D' && (kind == TNative::Date || kind == TNative::DateTime)) {
    const std::string_view t = Trimmed(src, col.Length);
    if (t.empty() || t == "00000000") return true;
    std::int32_t day = 0;
    return t.size() == 8 && t.find_first_not_of("0123456789") == std::string_view::npos &&
           DayOfDate(DatePart(t, 0, 4), DatePart(t, 4, 2), DatePart(t, 6, 2), day);
  }
  return true;
}

// ---- Encoding -----------------------------------------------------------------------------------
void EncodeColumn(const TColumn& col, TNative kind, int fieldSize, const void* value, Byte* dst,
                  const AnsiString& fieldName) {
  if (kind == TNative::None) return;
  if (!value) {
    std::memset(dst, BlankByteOf(col.Type), std::size_t(col.Length));
    return;
  }
  if (kind == TNative::String) {
    // Blanks, then the characters up to the first zero byte, cut to the column.
    std::memset(dst, ' ', std::size_t(col.Length));
    const auto* s = static_cast<const char*>(value);
    const std::size_t n = ::strnlen(s, std::size_t(std::min(col.Length, fieldSize + 1)));
    std::memcpy(dst, s, std::min<std::size_t>(n, std::size_t(col.Length)));
    return;
  }
  if (kind == TNative::Bytes) {
    const int n = std::min(col.Length, fieldSize);
    std::memcpy(dst, value, std::size_t(n));
    if (col.Length > n) std::memset(dst + n, BlankByteOf(col.Type), std::size_t(col.Length - n));
    return;
  }
  if (col.Length < BinaryWidth(col.Type)) return;

  switch (col.Type) {
    case 'N':
    case 'F': {
      if (IsFloatKind(kind) || col.Decimals > 0) {
        if (!IsFloatKind(kind) && !IsIntegerKind(kind)) break;
        const double v = NativeFloat(kind, value);
        if (!std::isfinite(v)) DoesNotFit(col, fieldName, "NAN");
        PutRight(col, FixedText(v, col.Decimals), dst, fieldName);
      } else if (IsIntegerKind(kind)) {
        PutRight(col, std::to_string(NativeInt(kind, value)), dst, fieldName);
      }
      return;
    }
    case 'I': {
      if (!IsFloatKind(kind) && !IsIntegerKind(kind)) break;
      const std::int64_t v =
          IsFloatKind(kind) ? std::int64_t(std::trunc(NativeFloat(kind, value))) : NativeInt(kind, value);
      if (v < INT32_MIN || v > INT32_MAX)
        throw ERangeError(
            Format("Значение %d поля %s не помещается в целочисленный столбец таблицы."_a, v, fieldName));
      Store(dst, std::int32_t(v));
      return;
    }
    case 'B':
      if (!IsFloatKind(kind) && !IsIntegerKind(kind)) break;
      Store(dst, NativeFloat(kind, value));
      return;
    case 'Y': {
      if (!IsFloatKind(kind) && !IsIntegerKind(kind)) break;
      const double v = std::round(NativeFloat(kind, value) * 10000.0);
      if (!(std::fabs(v) < 9.2e18)) DoesNotFit(col, fieldName, FixedText(NativeFloat(kind, value), 4));
      Store(dst, std::int64_t(v));
      return;
    }
    case 'L':
      dst[0] = NativeInt(kind, value) != 0 ? 'T' : 'F';
      return;
    case 'D': {
      std::int32_t day = 0, time = 0;
      if (!NativeStamp(kind, value, day, time)) break;
      int y, m, d;
      if (day <= 0 || day == kDay18991230 || day > 3652059) {  // no date, or beyond 31.12.9999
        std::memset(dst, ' ', std::size_t(col.Length));
        return;
      }
      DateOfDay(day, y, m, d);
      char text[16];
      std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, d);
      std::memset(dst, ' ', std::size_t(col.Length));
      std::memcpy(dst, text, std::min<std::size_t>(8, std::size_t(col.Length)));
      return;
    }
    case 'T': {
      std::int32_t day = 0, time = 0;
      if (!NativeStamp(kind, value, day, time)) break;
      if (kind == TNative::Date) time = 0;
      if (day > 0) day += kJulianOffset;
      if (time > 0 && kind != TNative::Date) time -= 1;
      Store(dst, day);
      Store(dst + 4, time);
      return;
    }
    default:
      break;
  }
  // A column type that has no writing from this form: the column is left as it was.
}

}  // namespace dbf
