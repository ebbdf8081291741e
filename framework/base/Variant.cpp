/*
 * Implements a tagged value that holds one of these: an integer of several widths, a float, a
 * date, money in ten-thousandths, a boolean, text, an error code, Null, Empty, or a shared
 * one-dimensional array of such values. Variant members handle construction and conversion.
 * VariantImpl reads the private fields to run arithmetic, bitwise and logical operations, and
 * comparisons. Operands are first lowered into a Num (integer, money, double or date), combined or
 * compared there, and turned back into a Variant whose kind follows from the operand kinds. Array
 * storage is shared between copies and copied on the first write through DetachArray.
 */
#include "framework/base/Variant.h"

#include <cmath>
#include <limits>

#include "framework/base/Text.h"

// Storage shared by every copy of an array value: element with index i sits at items[i - low], and
// the high bound is derived from the size rather than stored.
struct Variant::ArrayData {
  int low = 0;
  std::vector<Variant> items;
};

namespace {

// The one tag every array value carries here: the array flag combined with varVariant, so IsArray
// tests the flag bit and TypeName reports any such value as an array.
constexpr TVarType kArrayType = static_cast<TVarType>(varArray | varVariant);
constexpr Int64 kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr Int64 kInt32Max = std::numeric_limits<std::int32_t>::max();
// 2^63 as a double: the first value above the 64-bit range.
constexpr double kTwo63 = 9223372036854775808.0;

// Names a type tag for error messages; any tag with the array flag is reported as an array before
// the switch looks at it, and an unlisted tag falls back to Unknown.
const char* TypeName(TVarType t) {
  if (t & varArray) return "Array Variant";
  switch (t) {
    case varEmpty:
      return "Empty";
    case varNull:
      return "Null";
    case varSmallint:
      return "Smallint";
    case varInteger:
      return "Integer";
    case varSingle:
      return "Single";
    case varDouble:
      return "Double";
    case varCurrency:
      return "Currency";
    case varDate:
      return "Date";
    case varOleStr:
      return "OleStr";
    case varDispatch:
      return "Dispatch";
    case varError:
      return "Error";
    case varBoolean:
      return "Boolean";
    case varVariant:
      return "Variant";
    case varUnknown:
      return "Unknown";
    case varShortInt:
      return "ShortInt";
    case varByte:
      return "Byte";
    case varWord:
      return "Word";
    case varLongWord:
      return "LongWord";
    case varInt64:
      return "Int64";
    case varString:
      return "String";
    default:
      return "Unknown";
  }
}

// For a value that cannot be read as the target kind at all, as opposed to OverflowError, which is
// for a value that reads but does not fit the target's range.
[[noreturn]] void CastError(TVarType from, TVarType to) {
  throw EVariantError(AnsiString("Could not convert variant of type (") + TypeName(from) + ") into type (" +
                      TypeName(to) + ")");
}

[[noreturn]] void OverflowError(TVarType from, TVarType to) {
  throw EVariantError(AnsiString("Overflow while converting variant of type (") + TypeName(from) +
                      ") into type (" + TypeName(to) + ")");
}

[[noreturn]] void InvalidOperation() { throw EVariantError("Invalid variant operation"); }
[[noreturn]] void ZeroDivide() { throw EZeroDivide("Division by zero"); }
[[noreturn]] void NotAnArray() { throw EVariantError("Variant is not an array"); }

// Every integer kind keeps its value in FInt as a 64-bit number, so several switches below send
// all of them to their default branch and use this test to accept them at once.
bool IsIntegerType(TVarType t) {
  switch (t) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return true;
    default:
      return false;
  }
}

// A date counts as a float here because its value lives in FDouble; this test decides which
// payload member CopyPayload copies.
bool IsFloatType(TVarType t) { return t == varSingle || t == varDouble || t == varDate; }

// The range of each integer kind.
bool IntegerFits(TVarType t, Int64 v) {
  // Kinds not listed, varInt64 and every non-integer, accept any 64-bit value, so callers check
  // the kind separately. Example: 300 fails for varByte and passes for varSmallint.
  switch (t) {
    case varSmallint:
      return v >= -32768 && v <= 32767;
    case varShortInt:
      return v >= -128 && v <= 127;
    case varByte:
      return v >= 0 && v <= 255;
    case varWord:
      return v >= 0 && v <= 65535;
    case varLongWord:
      return v >= 0 && v <= 4294967295LL;
    case varInteger:
      return v >= kInt32Min && v <= kInt32Max;
    default:
      return true;
  }
}

// Rounds a double to a 64-bit integer (halves to even); false when it lies outside the range.
bool DoubleToInt64(double d, Int64& out) {
  // The upper bound is exclusive because 2^63 is one past the largest Int64, while -2^63 is itself
  // representable; 1e19 fails and -9.2e18 passes.
  if (!(d >= -kTwo63 && d < kTwo63)) return false;  // NaN fails too
  out = Round(d);
  return true;
}

// Money (ten-thousandths) to whole units, halves to even.
Int64 RawCurrencyToInt64(Int64 raw) {
  // Division truncates toward zero, so r has the sign of raw. A remainder past half moves q away
  // from zero, and exactly half moves it only when q is odd. Example: 25000 gives q 2, r 5000, and
  // stays 2; 35000 becomes 4; -35000 gives q -3, r -5000, and becomes -4.
  Int64 q = raw / 10000, r = raw % 10000;
  if (r > 5000 || (r == 5000 && (q & 1))) ++q;
  if (r < -5000 || (r == -5000 && (q & 1))) --q;
  return q;
}

// A number as arithmetic and comparison see it.
struct Num {
  // Int holds a plain integer in i and Cur holds ten-thousandths in i, while Dbl and Date use d.
  // Date is kept apart from Dbl so that Combine can decide whether a result is still a date.
  enum Kind { Int, Cur, Dbl, Date } kind = Int;
  bool wide = false;  // a 64-bit integer operand: an integer result stays 64-bit
  Int64 i = 0;        // Int: the value; Cur: ten-thousandths
  double d = 0;       // Dbl, Date
  // Money is scaled down here, so a raw 12345 reads as 1.2345.
  double AsDouble() const {
    return kind == Int ? static_cast<double>(i) : kind == Cur ? static_cast<double>(i) / 10000.0 : d;
  }
  // The long double form serves the exact comparison of integers against floats in CompareNum.
  long double AsLongDouble() const {
    return kind == Int   ? static_cast<long double>(i)
           : kind == Cur ? static_cast<long double>(i) / 10000.0L
                         : static_cast<long double>(d);
  }
};

// Numeric text: an integer when it reads as one, else a float in the program's format.
bool TextToNum(const AnsiString& s, Num& n) {
  // The integer reading is tried first, so text such as "42" becomes an Int with full 64-bit
  // precision, and only text that fails it, such as "4.5", is read as a double.
  Int64 i;
  if (TryStrToInt64(s, i)) {
    n = Num{};
    n.i = i;
    return true;
  }
  double d;
  if (TryStrToFloat(s, d)) {
    n = Num{};
    n.kind = Num::Dbl;
    n.d = d;
    return true;
  }
  return false;
}

// "True"/"False" in any case, else a number (not 0 is true).
bool TextToBool(const AnsiString& s, bool& b) {
  // The text is trimmed before both the word test and the number reading, so " true " and " 0 "
  // both read. Text that is neither a word nor a number fails.
  AnsiString t = Trim(s);
  if (SameText(t, "True")) {
    b = true;
    return true;
  }
  if (SameText(t, "False")) {
    b = false;
    return true;
  }
  Num n;
  if (!TextToNum(t, n)) return false;
  // For a number, any nonzero value is true, whether it was read as an integer or as a double:
  // "0.5" is true and "0.0" is false.
  b = n.kind == Num::Int ? n.i != 0 : n.d != 0;
  return true;
}

// kUnordered marks pairs that cannot be ordered: NaN, mismatched kinds, or differing arrays.
// Ordered turns it into an exception, and equality turns it into false. The values -1 and 1 let a
// result be reversed by negation.
enum Rel { kLess = -1, kEqual = 0, kGreater = 1, kUnordered = 2 };

template <typename T>
Rel Order(T a, T b) {
  return a < b ? kLess : b < a ? kGreater : kEqual;
}

// Picks the most exact common form. Same-kind integers or money compare directly. Mixed integer
// and money compare in ten-thousandths in 128 bits, so scaling cannot overflow. Money against a
// float compares in double. Integers against floats or dates compare in long double.
Rel CompareNum(const Num& x, const Num& y) {
  if (x.kind == Num::Int && y.kind == Num::Int) return Order(x.i, y.i);
  if (x.kind == Num::Cur && y.kind == Num::Cur) return Order(x.i, y.i);
  if ((x.kind == Num::Int || x.kind == Num::Cur) && (y.kind == Num::Int || y.kind == Num::Cur)) {
    // Example: the integer 2 against money 1.5 (raw 15000) compares 20000 with 15000 and gives
    // kGreater.
    __int128 a = x.kind == Num::Int ? static_cast<__int128>(x.i) * 10000 : x.i;
    __int128 b = y.kind == Num::Int ? static_cast<__int128>(y.i) * 10000 : y.i;
    return Order(a, b);
  }
  if (x.kind == Num::Cur || y.kind == Num::Cur) {
    // Money against a float: at the float's precision, so that 0.3 money equals the double 0.3.
    double a = x.AsDouble(), b = y.AsDouble();
    if (std::isnan(a) || std::isnan(b)) return kUnordered;
    return Order(a, b);
  }
  // Integers against floats: exactly (a long double holds every 64-bit integer).
  long double a = x.AsLongDouble(), b = y.AsLongDouble();
  if (std::isnan(a) || std::isnan(b)) return kUnordered;
  return Order(a, b);
}

// Only an infinite result becomes EOverflow; a NaN passes through as a Double.
Variant CheckedDouble(double r) {
  if (std::isinf(r)) throw EOverflow("Floating point overflow");
  return Variant(r);
}

}  // namespace

// Reaches the representation for the operations defined outside the class.
struct VariantImpl {
  // The tag of from decides whether FDouble (float kinds and dates) or FInt (every other kind) is
  // copied, so the caller must give to the same tag.
  static void CopyPayload(Variant& to, const Variant& from) {
    if (IsFloatType(from.FType))
      to.FDouble = from.FDouble;
    else
      to.FInt = from.FInt;
  }
  // A result stays Integer when it fits 32 bits and no operand was Int64; otherwise it becomes
  // Int64. Example: 2000000000 + 2000000000 from two Integers gives the Int64 4000000000.
  static Variant MakeInt(Int64 v, bool wide) {
    if (!wide && v >= kInt32Min && v <= kInt32Max) return Variant(static_cast<int>(v));
    return Variant(static_cast<long long>(v));
  }
  // Builds a float-payload value with any tag, which is how Single and Date results keep their
  // kind; the double constructor alone always gives Double.
  static Variant MakeDouble(double v, TVarType type) {
    Variant r;
    r.FType = type;
    r.FDouble = v;
    return r;
  }
  static Variant MakeCurrencyRaw(Int64 raw) { return Variant(Currency::FromRaw(raw)); }

  // A value as a number; false for text that is not a number, errors and arrays. Null must be
  // handled by the caller.
  static bool ToNum(const Variant& v, Num& n) {
    // Empty reads as integer 0 and a boolean as 0 or 1, while text goes through TextToNum. Int64
    // values are marked wide so that arithmetic keeps their results 64-bit. Null, errors, arrays
    // and other non-numeric kinds reach the default branch and fail.
    n = Num{};
    switch (v.FType) {
      case varEmpty:
        return true;
      case varBoolean:
        n.i = v.FInt ? 1 : 0;
        return true;
      case varCurrency:
        n.kind = Num::Cur;
        n.i = v.FInt;
        return true;
      case varSingle:
      case varDouble:
        n.kind = Num::Dbl;
        n.d = v.FDouble;
        return true;
      case varDate:
        n.kind = Num::Date;
        n.d = v.FDouble;
        return true;
      case varString:
        return TextToNum(v.FText, n);
      default:
        if (!IsIntegerType(v.FType)) return false;
        n.i = v.FInt;
        n.wide = v.FType == varInt64;
        return true;
    }
  }

  // Reads any scalar as a 64-bit integer; target only names the kind in error messages, and the
  // caller checks any narrower range. Money rounds halves to even, floats and dates go through
  // DoubleToInt64, and text is tried as an integer before a float.
  static Int64 ToInt64As(const Variant& v, TVarType target) {
    switch (v.FType) {
      case varEmpty:
        return 0;
      case varBoolean:
        return v.FInt ? 1 : 0;
      case varCurrency:
        return RawCurrencyToInt64(v.FInt);
      case varSingle:
      case varDouble:
      case varDate: {
        Int64 r;
        if (!DoubleToInt64(v.FDouble, r)) OverflowError(v.FType, target);
        return r;
      }
      case varString: {
        Num n;
        if (!TextToNum(v.FText, n)) CastError(varString, target);
        if (n.kind == Num::Int) return n.i;
        Int64 r;
        if (!DoubleToInt64(n.d, r)) OverflowError(varString, target);
        return r;
      }
      default:
        if (!IsIntegerType(v.FType)) CastError(v.FType, target);
        return v.FInt;
    }
  }

  // Arrays raise first, then Null wins over everything else. For '+', text joins text and Empty
  // beside text acts as empty text, so "5" + "3" is "53", while "5" + 3 goes the numeric way and
  // gives 8.
  static Variant Arith(char op, const Variant& a, const Variant& b) {
    if (a.IsArray() || b.IsArray()) InvalidOperation();
    if (a.IsNull() || b.IsNull()) return Null();
    if (op == '+') {
      if (a.FType == varString && (b.FType == varString || b.FType == varEmpty))
        return Variant(a.FText + b.FText);
      if (b.FType == varString && a.FType == varEmpty) return b;
    }
    // Two Empties give integer 0 for every operator that reaches here, '-' and '*' included.
    if (a.FType == varEmpty && b.FType == varEmpty) return Variant(0);
    // Text that is no number, errors and other non-numeric kinds raise a cast error naming Double.
    Num x, y;
    if (!ToNum(a, x)) CastError(a.FType, varDouble);
    if (!ToNum(b, y)) CastError(b.FType, varDouble);
    return Combine(op, x, y);
  }

  // The result kind follows the operands: any date gives a float computation, otherwise any double
  // gives a checked double, otherwise any money gives exact 128-bit money, and only two integers
  // use checked 64-bit integer arithmetic. Only '+', '-' and '*' reach here.
  static Variant Combine(char op, const Num& x, const Num& y) {
    if (x.kind == Num::Date || y.kind == Num::Date) {
      double a = x.AsDouble(), b = y.AsDouble();
      double r = op == '+' ? a + b : op == '-' ? a - b : a * b;
      // A date moved by a number stays a date; the distance between two dates is a number.
      bool date = op == '+' || (op == '-' && !(x.kind == Num::Date && y.kind == Num::Date));
      if (std::isinf(r)) throw EOverflow("Floating point overflow");
      return date ? Variant::FromDate(r) : Variant(r);
    }
    if (x.kind == Num::Dbl || y.kind == Num::Dbl) {
      double a = x.AsDouble(), b = y.AsDouble();
      return CheckedDouble(op == '+' ? a + b : op == '-' ? a - b : a * b);
    }
    if (x.kind == Num::Cur || y.kind == Num::Cur) {
      // Exact money arithmetic in 128 bits; a result beyond the money range becomes a double.
      __int128 a = x.kind == Num::Cur ? static_cast<__int128>(x.i) : static_cast<__int128>(x.i) * 10000;
      __int128 b = y.kind == Num::Cur ? static_cast<__int128>(y.i) : static_cast<__int128>(y.i) * 10000;
      __int128 r;
      if (op == '+') {
        r = a + b;
      } else if (op == '-') {
        r = a - b;
      } else if (x.kind == Num::Int || y.kind == Num::Int) {
        // Money times an integer needs no rescaling because the integer is used unscaled: money
        // 1.5 (15000) times 3 gives 45000, that is 4.5.
        r = x.kind == Num::Int ? static_cast<__int128>(x.i) * b : a * static_cast<__int128>(y.i);
      } else {
        __int128 p = a * b;  // ten-thousandths squared: fits, both factors are below 2^63
        __int128 q = p / 10000, rem = p % 10000;
        // The product carries the ten-thousandth scale twice, and dividing by 10000 restores it
        // once. A remainder of half or more rounds away from zero. Example: 1.5 times 1.5 is 15000
        // * 15000 = 225000000, which gives 22500, that is 2.25.
        if (rem >= 5000) ++q;
        if (rem <= -5000) --q;
        r = q;
      }
      // A result within Int64 stays money; one beyond it becomes a Double in whole units, which
      // can still overflow to EOverflow.
      if (r >= std::numeric_limits<Int64>::min() && r <= std::numeric_limits<Int64>::max())
        return MakeCurrencyRaw(static_cast<Int64>(r));
      return CheckedDouble(static_cast<double>(r) / 10000.0);
    }
    Int64 r;
    // The checked arithmetic builtins report wrap-around. On overflow the value is recomputed in
    // long double and returned as a Double instead of wrapping.
    bool overflow = op == '+'   ? __builtin_add_overflow(x.i, y.i, &r)
                    : op == '-' ? __builtin_sub_overflow(x.i, y.i, &r)
                                : __builtin_mul_overflow(x.i, y.i, &r);
    if (overflow) {
      long double a = x.i, b = y.i;
      return Variant(static_cast<double>(op == '+' ? a + b : op == '-' ? a - b : a * b));
    }
    return MakeInt(r, x.wide || y.wide);
  }

  // Div and Mod: both operands as integers.
  static Variant IntOp(char op, const Variant& a, const Variant& b) {
    if (a.IsArray() || b.IsArray()) InvalidOperation();
    if (a.IsNull() || b.IsNull()) return Null();
    // Both operands become 64-bit integers, with money and floats rounded, so 7.6 div 2 is
    // computed as 8 div 2 = 4.
    Int64 x = ToInt64As(a, varInt64), y = ToInt64As(b, varInt64);
    if (y == 0) ZeroDivide();
    bool wide = a.FType == varInt64 || b.FType == varInt64;
    // The one quotient that does not fit Int64, the minimum div -1, comes back as the Double 2^63,
    // and the matching remainder is 0.
    if (x == std::numeric_limits<Int64>::min() && y == -1)
      return op == 'd' ? Variant(-static_cast<double>(x)) : MakeInt(0, wide);
    // Division truncates toward zero and the remainder takes the dividend's sign: -7 div 2 is -3
    // and -7 mod 2 is -1.
    return MakeInt(op == 'd' ? x / y : x % y, wide);
  }

  // Bitwise or logical and/or/xor: logical when either side is a boolean (or "True"/"False").
  static Variant Logic(char op, const Variant& a, const Variant& b) {
    if (a.IsArray() || b.IsArray()) InvalidOperation();
    if (a.IsNull() || b.IsNull()) return Null();
    auto boolText = [](const Variant& v) {
      return v.FType == varString && (SameText(Trim(v.FText), "True") || SameText(Trim(v.FText), "False"));
    };
    // Text counts as boolean only when it is True or False after trimming. Numeric text such as
    // "1" stays on the integer path, so "1" and 3 gives 1 bitwise, while True and 2 gives true.
    if (a.FType == varBoolean || b.FType == varBoolean || boolText(a) || boolText(b)) {
      bool x = a.ToBool(), y = b.ToBool();
      return Variant(op == '&' ? (x && y) : op == '|' ? (x || y) : (x != y));
    }
    Int64 x = ToInt64As(a, varInt64), y = ToInt64As(b, varInt64);
    Int64 r = op == '&' ? (x & y) : op == '|' ? (x | y) : (x ^ y);
    return MakeInt(r, a.FType == varInt64 || b.FType == varInt64);
  }

  // Arrays compare only as equal or unordered. Storage shared by both values is equal at once;
  // otherwise the bounds and every element must be equal. An array against a scalar is unordered,
  // so ordering arrays raises.
  static Rel CompareArrays(const Variant& a, const Variant& b) {
    if (!a.IsArray() || !b.IsArray()) return kUnordered;
    if (a.FArray == b.FArray) return kEqual;
    if (a.FArray->low != b.FArray->low || a.FArray->items.size() != b.FArray->items.size()) return kUnordered;
    for (std::size_t i = 0; i < a.FArray->items.size(); ++i)
      if (Compare(a.FArray->items[i], b.FArray->items[i]) != kEqual) return kUnordered;
    return kEqual;
  }

  // Total comparison without exceptions: kUnordered for kinds that cannot be compared.
  static Rel Compare(const Variant& a, const Variant& b) {
    if (a.IsArray() || b.IsArray()) return CompareArrays(a, b);
    // Null first, then Empty, then every other value.
    for (TVarType special : {varNull, varEmpty}) {
      bool sa = a.FType == special, sb = b.FType == special;
      if (sa || sb) return sa && sb ? kEqual : sa ? kLess : kGreater;
    }
    // Error values only compare their codes for equality; any other pairing with an error is
    // unordered.
    if (a.FType == varError || b.FType == varError)
      return a.FType == b.FType && a.FInt == b.FInt ? kEqual : kUnordered;
    bool sa = a.FType == varString, sb = b.FType == varString;
    if (sa && sb) {
      // Two texts use the locale order in which case counts, so "a" sorts before "B", yet "a" and
      // "A" are not equal.
      int c = AnsiCompareStr(a.FText, b.FText);
      return c < 0 ? kLess : c > 0 ? kGreater : kEqual;
    }
    if (a.FType == varBoolean && b.FType == varBoolean) return Order(a.FInt != 0, b.FInt != 0);
    // Text against another kind reads the text as that kind. When the text was the right operand,
    // the answer is reversed by negating the Rel, which works because kLess and kGreater are -1
    // and 1.
    if (sa || sb) {
      const Variant& text = sa ? a : b;
      const Variant& other = sa ? b : a;
      Rel r = CompareTextWith(text.FText, other);
      if (r == kUnordered || sa) return r;
      return static_cast<Rel>(-r);
    }
    Num x, y;
    // The remaining pairs go through Num, so a boolean against a number compares as 0 or 1. Kinds
    // ToNum rejects, such as Dispatch, are unordered.
    if (!ToNum(a, x) || !ToNum(b, y)) return kUnordered;
    return CompareNum(x, y);
  }

  // Text against a value of another kind: the text is read as that kind.
  static Rel CompareTextWith(const AnsiString& text, const Variant& other) {
    // Against a boolean, the text must read as True, False or a number. Against a date it is tried
    // as a date-time first and then as a number, so "1.5" compares as the date value 1.5. Against
    // anything else it must read as a number.
    if (other.FType == varBoolean) {
      bool t;
      if (!TextToBool(text, t)) return kUnordered;
      return Order(t, other.FInt != 0);
    }
    Num x, y;
    if (other.FType == varDate) {
      TDateTime d;
      if (TryStrToDateTime(text, d)) {
        x.kind = Num::Date;
        x.d = d;
      } else if (!TextToNum(text, x)) {
        return kUnordered;
      }
    } else if (!TextToNum(text, x)) {
      return kUnordered;
    }
    if (!ToNum(other, y)) return kUnordered;
    return CompareNum(x, y);
  }

  [[noreturn]] static void CompareError(const Variant& a, const Variant& b) {
    // Text against a non-array value is reported as text that cannot be converted to the kind it
    // was read as (Date, Boolean or Double), matching CompareTextWith. Arrays, NaN and every other
    // unordered pair raise Invalid variant operation.
    bool sa = a.FType == varString, sb = b.FType == varString;
    if (sa != sb && !a.IsArray() && !b.IsArray()) {
      const Variant& other = sa ? b : a;
      CastError(varString, other.FType == varDate      ? varDate
                           : other.FType == varBoolean ? varBoolean
                                                       : varDouble);
    }
    InvalidOperation();
  }

  // The throwing form behind <, >, <= and >=.
  static Rel Ordered(const Variant& a, const Variant& b) {
    Rel r = Compare(a, b);
    if (r == kUnordered) CompareError(a, b);
    return r;
  }
};

// ---- Construction ----------------------------------------------------------------------------------

Variant::Variant(int v) : FType(varInteger) { FInt = v; }
// unsigned maps to LongWord, which holds 0..4294967295 in FInt.
Variant::Variant(unsigned v) : FType(varLongWord) { FInt = v; }
Variant::Variant(long v) : FType(varInt64) { FInt = v; }
Variant::Variant(long long v) : FType(varInt64) { FInt = v; }
Variant::Variant(unsigned long v) : Variant(static_cast<unsigned long long>(v)) {}
// Values above Int64's maximum cannot stay integers and become the nearest Double.
Variant::Variant(unsigned long long v) {
  if (v <= static_cast<unsigned long long>(std::numeric_limits<Int64>::max())) {
    FType = varInt64;
    FInt = static_cast<Int64>(v);
  } else {
    FType = varDouble;
    FDouble = static_cast<double>(v);
  }
}
Variant::Variant(short v) : FType(varSmallint) { FInt = v; }
Variant::Variant(double v) : FType(varDouble) { FDouble = v; }
Variant::Variant(bool v) : FType(varBoolean) { FInt = v ? 1 : 0; }
// A null pointer gives empty text rather than failing.
Variant::Variant(const char* v) : FType(varString), FText(v ? v : "") {}
Variant::Variant(std::string_view v) : FType(varString), FText(v) {}
Variant::Variant(const AnsiString& v) : FType(varString), FText(v) {}
Variant::Variant(AnsiString&& v) : FType(varString), FText(std::move(v)) {}
Variant::Variant(Currency v) : FType(varCurrency) { FInt = v.Raw(); }

// Array storage is shared, not copied; DetachArray copies it on the first write through either
// value.
Variant::Variant(const Variant& other) : FType(other.FType), FText(other.FText), FArray(other.FArray) {
  VariantImpl::CopyPayload(*this, other);
}

Variant::Variant(Variant&& other) noexcept
    : FType(other.FType), FText(std::move(other.FText)), FArray(std::move(other.FArray)) {
  // CopyPayload reads other's tag, which is still intact here. Afterwards other is left Empty with
  // no text or array.
  VariantImpl::CopyPayload(*this, other);
  other.FType = varEmpty;
  other.FInt = 0;
  other.FText.clear();
}

Variant& Variant::operator=(const Variant& other) {
  if (this != &other) {
    FType = other.FType;
    // The payload is copied right after the tag so that it follows other's tag; self-assignment is
    // skipped.
    VariantImpl::CopyPayload(*this, other);
    FText = other.FText;
    FArray = other.FArray;
  }
  return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    // Through a temporary: `other` may be an element of this value's own array, which the
    // assignment below frees.
    Variant taken(std::move(other));
    FType = taken.FType;
    VariantImpl::CopyPayload(*this, taken);
    FText = std::move(taken.FText);
    FArray = std::move(taken.FArray);
  }
  return *this;
}

Variant::~Variant() = default;

Variant Variant::MakeNull() {
  Variant v;
  v.FType = varNull;
  return v;
}

// A date is the double payload with only the tag set to varDate.
Variant Variant::FromDate(TDateTime v) { return VariantImpl::MakeDouble(v, varDate); }

Variant Variant::FromError(int code) {
  Variant v;
  v.FType = varError;
  v.FInt = code;
  return v;
}

// Integer kinds get a range check, so 70000 as varWord raises overflow. Booleans become true for
// any nonzero value, error codes are stored as given, and every other tag is rejected.
Variant Variant::FromType(TVarType type, Int64 v) {
  Variant r;
  if (IsIntegerType(type)) {
    if (!IntegerFits(type, v)) OverflowError(varInt64, type);
    r.FType = type;
    r.FInt = v;
  } else if (type == varBoolean) {
    r.FType = varBoolean;
    r.FInt = v != 0;
  } else if (type == varError) {
    r.FType = varError;
    r.FInt = v;
  } else {
    throw EVariantError("Invalid variant type");
  }
  return r;
}

Variant Variant::CreateArray(int low, int high) {
  // high may be low - 1 for an empty array. The size is computed in 64 bits, so bounds near the
  // int limits cannot wrap. Example: low 1 and high 3 give three default-constructed elements
  // indexed 1..3.
  if (high < low - 1) throw EVariantError("Invalid variant array bounds");
  Variant v;
  v.FType = kArrayType;
  v.FArray = std::make_shared<ArrayData>();
  v.FArray->low = low;
  v.FArray->items.resize(static_cast<std::size_t>(static_cast<Int64>(high) - low + 1));
  return v;
}

Variant Variant::ArrayOf(std::initializer_list<Variant> values) {
  return ArrayOf(std::vector<Variant>(values));
}

// The values are copied in order, and the low bound stays at ArrayData's default 0, so n values
// span 0..n-1.
Variant Variant::ArrayOf(const std::vector<Variant>& values) {
  Variant v;
  v.FType = kArrayType;
  v.FArray = std::make_shared<ArrayData>();
  v.FArray->items = values;
  return v;
}

// ---- Kinds -------------------------------------------------------------------------------------------

TVarType Variant::VarType() const { return FType; }
bool Variant::IsEmpty() const { return FType == varEmpty; }
bool Variant::IsNull() const { return FType == varNull; }
bool Variant::IsArray() const { return (FType & varArray) != 0; }
// Dates and booleans do not count as numeric here, although arithmetic accepts both.
bool Variant::IsNumeric() const {
  return IsIntegerType(FType) || FType == varSingle || FType == varDouble || FType == varCurrency;
}
bool Variant::IsOrdinal() const { return IsIntegerType(FType) || FType == varBoolean; }
bool Variant::IsString() const { return FType == varString || FType == varOleStr; }

// ---- Conversions -------------------------------------------------------------------------------------

AnsiString Variant::ToString() const {
  // Single prints with seven significant digits and Double through the default float form. Null,
  // errors and arrays raise a cast error to String, which VarToStr avoids for Null.
  switch (FType) {
    case varEmpty:
      return AnsiString();
    case varSingle:
      return FloatToStrF(FDouble, ffGeneral, 7, 0);
    case varDouble:
      return FloatToStr(FDouble);
    case varCurrency:
      return CurrToStr(Currency::FromRaw(FInt));
    case varDate:
      return DateTimeToStr(FDouble);
    case varBoolean:
      return FInt ? "True" : "False";
    case varString:
    case varOleStr:
      return FText;
    default:
      if (IsIntegerType(FType)) return IntToStr(FInt);
      CastError(FType, varString);
  }
}

// Reads through the 64-bit path before checking the 32-bit range, so 3000000000 raises overflow
// while 2147483647 passes.
int Variant::ToInt() const {
  if (FType == varNull) CastError(varNull, varInteger);
  Int64 v = VariantImpl::ToInt64As(*this, varInteger);
  if (v < kInt32Min || v > kInt32Max) OverflowError(FType, varInteger);
  return static_cast<int>(v);
}

Int64 Variant::ToInt64() const {
  if (FType == varNull) CastError(varNull, varInt64);
  return VariantImpl::ToInt64As(*this, varInt64);
}

double Variant::ToDouble() const {
  // Money divides its raw value by 10000. Text must pass TryStrToFloat, and Null, errors and
  // arrays raise a cast error to Double.
  switch (FType) {
    case varEmpty:
      return 0;
    case varBoolean:
      return FInt ? 1 : 0;
    case varCurrency:
      return static_cast<double>(FInt) / 10000.0;
    case varSingle:
    case varDouble:
    case varDate:
      return FDouble;
    case varString: {
      double d;
      if (!TryStrToFloat(FText, d)) CastError(varString, varDouble);
      return d;
    }
    default:
      if (IsIntegerType(FType)) return static_cast<double>(FInt);
      CastError(FType, varDouble);
  }
}

// Money tests its raw value, so any nonzero amount, however small, is true. Text follows
// TextToBool, and Null, errors and arrays raise.
bool Variant::ToBool() const {
  switch (FType) {
    case varEmpty:
      return false;
    case varBoolean:
    case varCurrency:
      return FInt != 0;
    case varSingle:
    case varDouble:
    case varDate:
      return FDouble != 0;
    case varString: {
      bool b;
      if (!TextToBool(FText, b)) CastError(varString, varBoolean);
      return b;
    }
    default:
      if (IsIntegerType(FType)) return FInt != 0;
      CastError(FType, varBoolean);
  }
}

Currency Variant::ToCurrency() const {
  // The money range in whole units.
  constexpr double kLimit = 922337203685477.5807;
  // Floats beyond the money range raise overflow, and so does NaN, because the negated test fails
  // for it. Integers are checked against the Int64 limits divided by 10000, so scaling by 10000
  // cannot wrap.
  switch (FType) {
    case varEmpty:
      return Currency();
    case varBoolean:
      return Currency::FromInt(FInt ? 1 : 0);
    case varCurrency:
      return Currency::FromRaw(FInt);
    case varSingle:
    case varDouble:
    case varDate:
      if (!(std::fabs(FDouble) < kLimit)) OverflowError(FType, varCurrency);
      return Currency::FromDouble(FDouble);
    case varString: {
      Currency c;
      if (!TryStrToCurr(FText, c)) CastError(varString, varCurrency);
      return c;
    }
    default:
      if (!IsIntegerType(FType)) CastError(FType, varCurrency);
      if (FInt > std::numeric_limits<Int64>::max() / 10000 ||
          FInt < std::numeric_limits<Int64>::min() / 10000)
        OverflowError(FType, varCurrency);
      return Currency::FromInt(FInt);
  }
}

TDateTime Variant::ToDate() const {
  switch (FType) {
    case varString: {
      TDateTime d;
      if (!TryStrToDateTime(FText, d)) CastError(varString, varDate);
      return d;
    }
    case varNull:
    case varError:
      CastError(FType, varDate);
    default:
      if (IsArray()) CastError(FType, varDate);
      return ToDouble();
  }
}

// ---- Arrays ------------------------------------------------------------------------------------------

int Variant::LowBound() const {
  if (!IsArray()) NotAnArray();
  return FArray->low;
}

int Variant::HighBound() const {
  if (!IsArray()) NotAnArray();
  // For an empty array this gives low - 1.
  return FArray->low + static_cast<int>(FArray->items.size()) - 1;
}

// Arrays here always have exactly one dimension.
int Variant::DimCount() const { return IsArray() ? 1 : 0; }

const Variant& Variant::operator[](int index) const {
  if (!IsArray()) NotAnArray();
  // The index is shifted by low in 64 bits; an index outside low..high raises ERangeError.
  Int64 i = static_cast<Int64>(index) - FArray->low;
  if (i < 0 || i >= static_cast<Int64>(FArray->items.size()))
    throw ERangeError("Variant array index out of bounds");
  return FArray->items[static_cast<std::size_t>(i)];
}

Variant& Variant::operator[](int index) {
  // The const lookup runs first, so a bad index raises before any copying. Detaching afterwards
  // means a write through the returned reference leaves other copies untouched. The reference
  // stays valid until the array is resized.
  static_cast<const Variant&>(*this)[index];  // checks the index
  DetachArray();
  return FArray->items[static_cast<std::size_t>(static_cast<Int64>(index) - FArray->low)];
}

// Only the high bound changes: growing appends default elements and shrinking drops them from the
// end. Detaching first means other copies keep their size.
void Variant::RedimArray(int highBound) {
  if (!IsArray()) NotAnArray();
  if (static_cast<Int64>(highBound) < static_cast<Int64>(FArray->low) - 1)
    throw EVariantError("Invalid variant array bounds");
  DetachArray();
  FArray->items.resize(static_cast<std::size_t>(static_cast<Int64>(highBound) - FArray->low + 1));
}

void Variant::DetachArray() {
  // The elements are copied only when another value shares them; a sole owner keeps its storage.
  if (FArray && FArray.use_count() > 1) FArray = std::make_shared<ArrayData>(*FArray);
}

// ---- Arithmetic ----------------------------------------------------------------------------------------

Variant operator+(const Variant& a, const Variant& b) { return VariantImpl::Arith('+', a, b); }
Variant operator-(const Variant& a, const Variant& b) { return VariantImpl::Arith('-', a, b); }
Variant operator*(const Variant& a, const Variant& b) { return VariantImpl::Arith('*', a, b); }

// Always divides as doubles, even for two integers, so 7 / 2 is 3.5. Only a zero divisor raises. A
// money divisor is first read in whole units.
Variant operator/(const Variant& a, const Variant& b) {
  if (a.IsArray() || b.IsArray()) InvalidOperation();
  if (a.IsNull() || b.IsNull()) return Null();
  Num x, y;
  if (!VariantImpl::ToNum(a, x)) CastError(a.FType, varDouble);
  if (!VariantImpl::ToNum(b, y)) CastError(b.FType, varDouble);
  double d = y.AsDouble();
  if (d == 0) ZeroDivide();
  return CheckedDouble(x.AsDouble() / d);
}

Variant VarIntDiv(const Variant& a, const Variant& b) { return VariantImpl::IntOp('d', a, b); }
Variant VarMod(const Variant& a, const Variant& b) { return VariantImpl::IntOp('m', a, b); }

Variant operator-(const Variant& a) {
  // Null and Empty negate to themselves, and floats and dates keep their kind. Money stays money
  // except at its minimum, whose negation does not fit and becomes a Double.
  switch (a.FType) {
    case varNull:
    case varEmpty:
      return a;
    case varSingle:
    case varDouble:
    case varDate:
      return VariantImpl::MakeDouble(-a.FDouble, a.FType);
    case varCurrency:
      if (a.FInt == std::numeric_limits<Int64>::min())
        return Variant(-(static_cast<double>(a.FInt) / 10000.0));
      return Variant(Currency::FromRaw(-a.FInt));
    default: {
      if (a.IsArray()) InvalidOperation();
      Num n;
      if (!VariantImpl::ToNum(a, n)) CastError(a.FType, varDouble);
      // Text read as a float negates as a Double. Integers, integer text and booleans keep Integer
      // or Int64 width, so True negates to -1.
      if (n.kind == Num::Dbl) return Variant(-n.d);
      if (n.i == std::numeric_limits<Int64>::min()) return Variant(-static_cast<double>(n.i));
      return VariantImpl::MakeInt(-n.i, n.wide);
    }
  }
}

// Booleans and True/False text flip logically. Any other value is read as a 64-bit integer and has
// its bits inverted, so !5 is -6 and !Empty is -1.
Variant Variant::operator!() const {
  if (IsArray()) InvalidOperation();
  if (FType == varNull) return *this;
  if (FType == varBoolean) return Variant(FInt == 0);
  if (FType == varString) {
    bool b;
    AnsiString t = Trim(FText);
    if ((SameText(t, "True") || SameText(t, "False")) && TextToBool(t, b)) return Variant(!b);
  }
  return VariantImpl::MakeInt(~VariantImpl::ToInt64As(*this, varInt64), FType == varInt64);
}

Variant VarAnd(const Variant& a, const Variant& b) { return VariantImpl::Logic('&', a, b); }
Variant VarOr(const Variant& a, const Variant& b) { return VariantImpl::Logic('|', a, b); }
Variant VarXor(const Variant& a, const Variant& b) { return VariantImpl::Logic('^', a, b); }

// ---- Comparison ----------------------------------------------------------------------------------------

bool operator==(const Variant& a, const Variant& b) {
  try {
    return VariantImpl::Compare(a, b) == kEqual;
  } catch (...) {
    // Equality answers every pair: a failure to compare means the values differ.
    return false;
  }
}

// Unlike ==, these raise through Ordered: comparing "abc" with 1 throws, while == answers false.
bool operator<(const Variant& a, const Variant& b) { return VariantImpl::Ordered(a, b) == kLess; }
bool operator>(const Variant& a, const Variant& b) { return VariantImpl::Ordered(a, b) == kGreater; }
bool operator<=(const Variant& a, const Variant& b) { return VariantImpl::Ordered(a, b) != kGreater; }
bool operator>=(const Variant& a, const Variant& b) { return VariantImpl::Ordered(a, b) != kLess; }

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
  Rel r;
  try {
    // Null sorts below Empty, and Empty below everything else, so Null against 0 gives vrLessThan.
    r = VariantImpl::Compare(a, b);
  } catch (...) {
    r = kUnordered;  // never throws: an incomparable pair is "not equal"
  }
  switch (r) {
    case kLess:
      return vrLessThan;
    case kEqual:
      return vrEqual;
    case kGreater:
      return vrGreaterThan;
    default:
      return vrNotEqual;
  }
}

bool VarEquals(const Variant& a, const Variant& b) { return a == b; }

// ---- Free functions ------------------------------------------------------------------------------------

Variant Null() { return Variant::MakeNull(); }
Variant Unassigned() { return Variant(); }

bool VarIsNull(const Variant& v) { return v.IsNull(); }
bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }
bool VarIsClear(const Variant& v) { return v.IsEmpty(); }
bool VarIsArray(const Variant& v) { return v.IsArray(); }
bool VarIsNumeric(const Variant& v) { return v.IsNumeric(); }
bool VarIsStr(const Variant& v) { return v.IsString(); }
TVarType VarType(const Variant& v) { return v.VarType(); }

// Null gives empty text instead of the cast error ToString raises for it.
AnsiString VarToStr(const Variant& v) { return v.IsNull() ? AnsiString() : v.ToString(); }

AnsiString VarToStrDef(const Variant& v, const AnsiString& def) { return v.IsNull() ? def : v.ToString(); }

Variant VarAsType(const Variant& v, TVarType type) {
  // Converting to the same tag returns v unchanged, and arrays never convert. Single checks the
  // float range before narrowing but lets infinities and NaN through. Integer kinds read through
  // 64 bits and then check the target's range, so 300 to Byte raises overflow.
  TVarType from = v.VarType();
  if (type == from) return v;
  if (v.IsArray() || (type & varArray)) CastError(from, type);
  switch (type) {
    case varEmpty:
      return Variant();
    case varNull:
      return Null();
    case varSingle: {
      double d = v.ToDouble();
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
        OverflowError(from, varSingle);
      return VariantImpl::MakeDouble(static_cast<float>(d), varSingle);
    }
    case varDouble:
      return Variant(v.ToDouble());
    case varCurrency:
      return Variant(v.ToCurrency());
    case varDate:
      return Variant::FromDate(v.ToDate());
    case varBoolean:
      return Variant(v.ToBool());
    case varString:
    case varOleStr:
      return Variant(v.ToString());
    default:
      if (IsIntegerType(type)) {
        if (from == varNull) CastError(varNull, type);
        Int64 x = VariantImpl::ToInt64As(v, type);
        if (!IntegerFits(type, x)) OverflowError(from, type);
        return Variant::FromType(type, x);
      }
      throw EVariantError("Invalid variant type conversion");
  }
}

Variant VarArrayOf(std::initializer_list<Variant> values) { return Variant::ArrayOf(values); }
Variant VarArrayCreate(int low, int high) { return Variant::CreateArray(low, high); }

int VarArrayLowBound(const Variant& v, int dim) {
  // Only dimension 1 exists. A non-array skips this check and reaches LowBound, which raises
  // Variant is not an array.
  if (v.IsArray() && dim != 1) throw EVariantError("Variant array dimension out of range");
  return v.LowBound();
}

int VarArrayHighBound(const Variant& v, int dim) {
  if (v.IsArray() && dim != 1) throw EVariantError("Variant array dimension out of range");
  return v.HighBound();
}

int VarArrayDimCount(const Variant& v) { return v.DimCount(); }

void VarArrayRedim(Variant& v, int highBound) { v.RedimArray(highBound); }
