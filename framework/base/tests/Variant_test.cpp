/*
 * Tests the Variant value type. It covers how Empty differs from Null, conversions and their error
 * messages, equality and ordering across kinds, and arithmetic with its promotions between kinds.
 * It also covers arrays with bounds and copy-on-write sharing. ErrorOf turns a thrown Exception
 * into its message, so tests can compare the exact text; elsewhere EXPECT_THROW checks only the
 * exception class.
 */
#include "framework/base/Variant.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Runs f and returns the Message of any Exception it throws, or "no error". Exceptions of other
// types are not caught and fail the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "no error";
}

}  // namespace

TEST(Variants, EmptyAndNullAreDifferentValues) {
  // A default-built Variant is Empty, and Null() makes the separate Null value. Neither equals the
  // other, zero or the empty string.
  Variant empty, null = Null();
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_TRUE(VarIsClear(Unassigned()));
  EXPECT_TRUE(VarIsNull(null));
  EXPECT_FALSE(empty == null);
  EXPECT_TRUE(empty == Variant());
  EXPECT_TRUE(null == Null());
  EXPECT_FALSE(empty == Variant(0));
  EXPECT_FALSE(empty == Variant(""));
  EXPECT_FALSE(null == Variant(0));
  // Empty converts to zero values; Null only to text through VarToStr.
  EXPECT_EQ(empty.ToInt(), 0);
  EXPECT_EQ(empty.ToString(), "");
  EXPECT_FALSE(empty.ToBool());
  // VarToStr turns Null into "", while ToString on Null throws. VarToStrDef uses its default only
  // for Null, so Empty still gives "".
  EXPECT_EQ(VarToStr(null), "");
  EXPECT_EQ(VarToStrDef(null, "-"), "-");
  EXPECT_EQ(VarToStrDef(empty, "-"), "");
  // The messages name the source and target kinds in parentheses.
  EXPECT_EQ(ErrorOf([&] { null.ToString(); }), "Could not convert variant of type (Null) into type (String)");
  EXPECT_EQ(ErrorOf([&] { null.ToInt(); }), "Could not convert variant of type (Null) into type (Integer)");
  EXPECT_THROW(null.ToDouble(), EVariantError);
  EXPECT_THROW(VarAsType(null, varInteger), EVariantError);
  // Moving leaves Empty behind.
  Variant text("abc");
  Variant moved = std::move(text);
  EXPECT_TRUE(text.IsEmpty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(moved.ToString(), "abc");
}

TEST(Variants, ConversionsFollowTheProgramsFormatsAndNameTheirErrors) {
  EXPECT_EQ(Variant(42).ToString(), "42");
  EXPECT_EQ(Variant(1.5).ToString(), "1.5");
  // The sum is not exactly 0.3 in binary, yet ToString prints "0.3", so the formatting hides the
  // last bits of the double.
  EXPECT_EQ(Variant(0.1 + 0.2).ToString(), "0.3");
  EXPECT_EQ(Variant(true).ToString(), "True");
  // A Currency raw value counts ten-thousandths: 12345 prints as 1.2345.
  EXPECT_EQ(Variant(Currency::FromRaw(12345)).ToString(), "1.2345");
  // Dates print as day, month and year with dots; 29 February 2012 is valid because 2012 is a leap
  // year.
  EXPECT_EQ(Variant::FromDate(EncodeDate(2012, 2, 29)).ToString(), "29.02.2012");
  EXPECT_EQ(VarAsType(Variant(0.1), varSingle).ToString(), "0.1");

  EXPECT_DOUBLE_EQ(Variant(" 2.5 ").ToDouble(), 2.5);
  EXPECT_EQ(Variant("17").ToInt(), 17);
  EXPECT_EQ(Variant("2.5").ToInt(), 2);  // halves to even
  // 3.5 goes to 4 and -2.5 to -2. Currency raw 25000 (2.5) and 35000 (3.5) round the same way, to
  // 2 and 4.
  EXPECT_EQ(Variant(3.5).ToInt(), 4);
  EXPECT_EQ(Variant(-2.5).ToInt64(), -2);
  EXPECT_EQ(Variant(Currency::FromRaw(25000)).ToInt(), 2);
  EXPECT_EQ(Variant(Currency::FromRaw(35000)).ToInt(), 4);
  EXPECT_EQ(Variant(true).ToInt(), 1);
  EXPECT_TRUE(Variant("true").ToBool());
  EXPECT_FALSE(Variant("FALSE").ToBool());
  // Text other than true or false, in any case, converts as a number, and any non-zero number is
  // true.
  EXPECT_TRUE(Variant("2").ToBool());
  EXPECT_EQ(Variant("0.1").ToCurrency().Raw(), 1000);  // exact, not through a double
  EXPECT_DOUBLE_EQ(Variant("29.02.2012").ToDate(), EncodeDate(2012, 2, 29));

  EXPECT_EQ(ErrorOf([] { Variant("abc").ToDouble(); }),
            "Could not convert variant of type (String) into type (Double)");
  EXPECT_EQ(ErrorOf([] { Variant("abc").ToBool(); }),
            "Could not convert variant of type (String) into type (Boolean)");
  // 31 February does not exist, so the text fails as a date.
  EXPECT_EQ(ErrorOf([] { Variant("31.02.2012").ToDate(); }),
            "Could not convert variant of type (String) into type (Date)");
  // A value outside the target's range gives an overflow message, not the conversion message.
  EXPECT_EQ(ErrorOf([] { Variant(3e9).ToInt(); }),
            "Overflow while converting variant of type (Double) into type (Integer)");
  EXPECT_THROW(Variant(1e300).ToInt64(), EVariantError);
  EXPECT_THROW(Variant(1e300).ToCurrency(), EVariantError);
  EXPECT_THROW(Variant(static_cast<long long>(1) << 62).ToCurrency(), EVariantError);
  // Error values and arrays have no text form.
  EXPECT_THROW(Variant::FromError(5).ToString(), EVariantError);
  EXPECT_THROW(VarArrayOf({1}).ToString(), EVariantError);

  // Changing the kind, with the range of the target kind checked.
  Variant small = VarAsType(Variant("123"), varSmallint);
  EXPECT_EQ(small.VarType(), varSmallint);
  EXPECT_EQ(small.ToInt(), 123);
  EXPECT_THROW(VarAsType(Variant(40000), varSmallint), EVariantError);
  EXPECT_THROW(VarAsType(Variant(-1), varByte), EVariantError);
  EXPECT_THROW(Variant::FromType(varWord, 70000), EVariantError);
  EXPECT_EQ(VarAsType(Variant(2.5), varString).VarType(), varString);
  EXPECT_EQ(VarAsType(Variant(1), varBoolean).VarType(), varBoolean);
  EXPECT_EQ(VarAsType(Variant(1), varDate).VarType(), varDate);
  // Currency counts as numeric here; dates and booleans do not.
  EXPECT_TRUE(Variant(short(1)).IsOrdinal());
  EXPECT_TRUE(Variant(Currency()).IsNumeric());
  EXPECT_FALSE(Variant::FromDate(1).IsNumeric());
  EXPECT_FALSE(Variant(true).IsNumeric());
}

TEST(Variants, EqualityNeverThrowsAndOrderingOnlyForComparableKinds) {
  // == never throws. Text that does not parse as a number is simply unequal to a number, and text
  // that does is compared by value, "1.0" against 1 included.
  EXPECT_FALSE(Variant("abc") == Variant(1));
  EXPECT_TRUE(Variant("1") == Variant(1));
  EXPECT_TRUE(Variant("1.0") == Variant(1));
  EXPECT_TRUE(Variant(1) == Variant(1.0));
  EXPECT_TRUE(Variant(true) == Variant(1));
  // Only the texts true and false, in any case, count as booleans here; "yes" does not.
  EXPECT_TRUE(Variant("True") == Variant(true));
  EXPECT_FALSE(Variant("yes") == Variant(true));
  EXPECT_TRUE(Variant("01.02.2012") == Variant::FromDate(EncodeDate(2012, 2, 1)));
  EXPECT_TRUE(Variant(Currency::FromRaw(15000)) == Variant(1.5));
  // An error value equals only another error value with the same code.
  EXPECT_FALSE(Variant::FromError(1) == Variant(1));
  EXPECT_TRUE(Variant::FromError(1) == Variant::FromError(1));
  EXPECT_FALSE(VarArrayOf({1, 2}) == Variant(1));
  EXPECT_FALSE(Variant(1) == VarArrayOf({1}));
  EXPECT_TRUE(VarArrayOf({1, "a"}) == VarArrayOf({1.0, "a"}));
  EXPECT_FALSE(VarArrayOf({1, "a"}) == VarArrayOf({1, "b"}));
  // Arrays compare element by element, numbers by value, and their bounds must match: 0..0 against
  // 1..1 is unequal.
  EXPECT_FALSE(VarArrayOf({1}) == VarArrayCreate(1, 1));  // different bounds
  EXPECT_TRUE(VarEquals(Variant("abc"), Variant("abc")));
  EXPECT_FALSE(Variant("abc") == Variant("ABC"));  // text compares with case
  // 64-bit integers compare exactly, not through a double.
  EXPECT_FALSE(Variant(9007199254740993LL) == Variant(9007199254740992.0));
  EXPECT_TRUE(Variant(9007199254740993LL) > Variant(9007199254740992.0));

  // VarCompareValue gives vrNotEqual for values it cannot order. Null sorts below anything, and
  // Empty sorts above Null but below any number, even -5.
  EXPECT_EQ(VarCompareValue(Variant("abc"), Variant(1)), vrNotEqual);
  EXPECT_EQ(VarCompareValue(Null(), Variant(-5)), vrLessThan);
  EXPECT_EQ(VarCompareValue(Variant(), Null()), vrGreaterThan);
  EXPECT_EQ(VarCompareValue(Variant(), Variant(-5)), vrLessThan);
  // Text against a number compares as numbers, so 10 > 9. Text against text compares by the
  // collation, so "10" < "9" and lower case comes before upper.
  EXPECT_EQ(VarCompareValue(Variant("10"), Variant(9)), vrGreaterThan);  // as numbers
  EXPECT_EQ(VarCompareValue(Variant("10"), Variant("9")), vrLessThan);   // as text
  EXPECT_EQ(VarCompareValue(Variant("ёж"_a), Variant("Ёж"_a)), vrLessThan);
  EXPECT_EQ(VarCompareValue(Variant(Currency::FromRaw(15000)), Variant(1)), vrGreaterThan);
  EXPECT_EQ(VarCompareValue(VarArrayOf({1}), VarArrayOf({2})), vrNotEqual);
  EXPECT_EQ(VarCompareValue(Variant(false), Variant(true)), vrLessThan);

  // The relational operators follow the same order, but unlike == they throw when text cannot
  // become a number, and on arrays.
  EXPECT_TRUE(Null() < Variant(0));
  EXPECT_TRUE(Variant(2) >= Variant("1.5"));
  EXPECT_TRUE(Variant::FromDate(EncodeDate(2012, 1, 1)) < Variant("02.01.2012"));
  EXPECT_EQ(ErrorOf([] { (void)(Variant("abc") < Variant(1)); }),
            "Could not convert variant of type (String) into type (Double)");
  EXPECT_THROW((void)(VarArrayOf({1}) < VarArrayOf({2})), EVariantError);
}

TEST(Variants, ArithmeticAsReportExpressionsNeedIt) {
  // + joins two texts. With a number on one side the text is parsed, and the result kind follows
  // the numbers: "2" + 3 stays varInteger, while 1 + "2.5" becomes varDouble.
  Variant r = Variant("ab") + Variant("cd");
  EXPECT_EQ(r.ToString(), "abcd");
  r = Variant("2") + Variant(3);
  EXPECT_EQ(r.VarType(), varInteger);
  EXPECT_EQ(r.ToInt(), 5);
  r = Variant(1) + Variant("2.5");
  EXPECT_EQ(r.VarType(), varDouble);
  EXPECT_DOUBLE_EQ(r.ToDouble(), 3.5);
  EXPECT_DOUBLE_EQ((Variant("7") - Variant("2")).ToDouble(), 5);
  EXPECT_THROW(Variant("x") + Variant(1), EVariantError);
  // Null spreads through arithmetic and logic. Empty acts as 0 beside a number and as "" beside
  // text.
  EXPECT_TRUE((Null() + Variant(1)).IsNull());
  EXPECT_TRUE((Variant("a") * Null()).IsNull());
  EXPECT_TRUE(VarMod(Null(), Variant(2)).IsNull());
  EXPECT_EQ((Variant() + Variant(5)).ToInt(), 5);
  EXPECT_EQ((Variant() + Variant("s")).ToString(), "s");
  EXPECT_EQ((Variant() + Variant()).ToInt(), 0);
  EXPECT_EQ((Variant(true) + Variant(true)).ToInt(), 2);  // true counts as 1

  // Integers stay integers while they fit.
  r = Variant(INT_MAX) + Variant(1);
  EXPECT_EQ(r.VarType(), varInt64);
  EXPECT_EQ(r.ToInt64(), 2147483648LL);
  r = Variant(LLONG_MAX) + Variant(1);
  EXPECT_EQ(r.VarType(), varDouble);
  EXPECT_DOUBLE_EQ(r.ToDouble(), 9223372036854775808.0);
  r = Variant(LLONG_MIN) * Variant(-1);
  EXPECT_EQ(r.VarType(), varDouble);
  // Negating INT_MIN, which has no positive int, gives varInt64 2147483648.
  EXPECT_EQ((-Variant(INT_MIN)).ToInt64(), 2147483648LL);
  EXPECT_EQ((Variant(2LL) * Variant(3)).VarType(), varInt64);

  // / always gives varDouble, so 7 / 2 = 3.5. A zero divisor throws EZeroDivide, even when it
  // comes as the text "0.0".
  r = Variant(7) / Variant(2);
  EXPECT_EQ(r.VarType(), varDouble);
  EXPECT_DOUBLE_EQ(r.ToDouble(), 3.5);
  EXPECT_THROW(Variant(1) / Variant(0), EZeroDivide);
  EXPECT_THROW(Variant(1) / Variant("0.0"), EZeroDivide);
  // VarIntDiv truncates toward zero (-7 div 2 = -3), and VarMod takes the dividend's sign (-7 mod
  // 3 = -1). Non-integer operands are rounded first.
  EXPECT_EQ(VarIntDiv(Variant(7), Variant(2)).ToInt(), 3);
  EXPECT_EQ(VarIntDiv(Variant(-7), Variant(2)).ToInt(), -3);
  EXPECT_EQ(VarMod(Variant(7), Variant(3)).ToInt(), 1);
  EXPECT_EQ(VarMod(Variant(-7), Variant(3)).ToInt(), -1);
  EXPECT_EQ(VarMod(Variant(7.6), Variant("3")).ToInt(), 2);  // 8 mod 3
  EXPECT_THROW(VarMod(Variant(7), Variant(0)), EZeroDivide);
  EXPECT_THROW(VarIntDiv(Variant(7), Variant(0.4)), EZeroDivide);  // 0.4 rounds to 0
  // LLONG_MIN mod -1 gives 0, the one pair for which the built-in % on long long is undefined.
  EXPECT_EQ(VarMod(Variant(LLONG_MIN), Variant(-1)).ToInt(), 0);
  // A double result that overflows throws EOverflow rather than giving infinity.
  EXPECT_THROW(Variant(1e308) * Variant(10), EOverflow);

  // Money stays exact; dates move by days.
  r = Variant(Currency::FromRaw(1000)) + Variant(Currency::FromRaw(2000));
  EXPECT_EQ(r.VarType(), varCurrency);
  EXPECT_TRUE(r == Variant("0.3"));
  r = Variant(Currency::FromRaw(10001)) * Variant(Currency::FromRaw(15000));
  EXPECT_EQ(r.ToCurrency().Raw(), 15002);  // 1.50015 rounded to four places
  // Currency × integer stays Currency (1.5 × 3 = raw 45000), but Currency × double becomes
  // varDouble.
  EXPECT_EQ((Variant(Currency::FromRaw(15000)) * Variant(3)).ToCurrency().Raw(), 45000);
  EXPECT_EQ((Variant(Currency::FromRaw(15000)) * Variant(0.5)).VarType(), varDouble);
  TDateTime d = EncodeDate(2012, 2, 28);
  // Adding a number to a date moves it by days and keeps varDate: 28 February 2012 + 1 is the 29th
  // in a leap year. Subtracting two dates gives a plain varDouble count of days, 31 in January
  // plus 27 = 58.
  r = Variant::FromDate(d) + Variant(1);
  EXPECT_EQ(r.VarType(), varDate);
  EXPECT_EQ(r.ToString(), "29.02.2012");
  r = Variant::FromDate(d) - Variant::FromDate(EncodeDate(2012, 1, 1));
  EXPECT_EQ(r.VarType(), varDouble);
  EXPECT_DOUBLE_EQ(r.ToDouble(), 58);

  // Logic on booleans, bits on integers.
  EXPECT_EQ(VarAnd(Variant(true), Variant(false)).VarType(), varBoolean);
  EXPECT_TRUE(VarOr(Variant(true), Variant(0)).ToBool());
  EXPECT_FALSE(VarAnd(Variant("True"), Variant(0)).ToBool());
  EXPECT_EQ(VarAnd(Variant(6), Variant(3)).ToInt(), 2);
  EXPECT_EQ(VarOr(Variant(4), Variant(1)).ToInt(), 5);
  EXPECT_EQ(VarXor(Variant(true), Variant(true)).ToBool(), false);
  EXPECT_TRUE(VarAnd(Null(), Variant(true)).IsNull());
  EXPECT_EQ((!Variant(true)).ToBool(), false);
  // ! is bitwise on integers, so not 0 is -1, and logical on booleans and boolean text.
  EXPECT_EQ((!Variant(0)).ToInt(), -1);
  EXPECT_EQ((!Variant("false")).VarType(), varBoolean);
  EXPECT_DOUBLE_EQ((-Variant("2.5")).ToDouble(), -2.5);
  EXPECT_THROW(-VarArrayOf({1}), EVariantError);
}

TEST(Variants, ArraysHaveBoundsAndCopyOnWrite) {
  // VarArrayOf gives a one-dimensional array of Variants, with bounds 0 to count - 1.
  Variant a = VarArrayOf({1, "x", Null()});
  EXPECT_TRUE(VarIsArray(a));
  EXPECT_EQ(a.VarType(), varArray | varVariant);
  EXPECT_EQ(VarArrayDimCount(a), 1);
  EXPECT_EQ(VarArrayLowBound(a), 0);
  EXPECT_EQ(VarArrayHighBound(a), 2);
  // Copies share the array until one is written, so writing b[0] leaves a untouched.
  Variant b = a;
  b[0] = 5;
  EXPECT_EQ(a[0].ToInt(), 1);
  EXPECT_EQ(b[0].ToInt(), 5);
  const Variant& constB = b;
  EXPECT_TRUE(constB[2].IsNull());
  Variant c = b;
  EXPECT_TRUE(c == b);
  c[1] = "y";
  EXPECT_EQ(b[1].ToString(), "x");

  // Arrays inside arrays are copied on write too.
  Variant outer = VarArrayOf({a, 2});
  // A write through two levels copies both the outer and the inner array, so neither outer nor the
  // original a sees the 9.
  Variant copy = outer;
  copy[0][0] = 9;
  EXPECT_EQ(outer[0][0].ToInt(), 1);
  EXPECT_EQ(a[0].ToInt(), 1);

  // A value replaced by one of its own elements.
  Variant nested = VarArrayOf({VarArrayOf({7}), 8});
  Variant nestedCopy = nested;
  // The value is assigned one of its own elements. The element must survive the release of the
  // array that holds it, by move and by copy, and both paths must end equal.
  nested = std::move(nested[0]);
  EXPECT_EQ(nested[0].ToInt(), 7);
  nestedCopy = nestedCopy[0];
  EXPECT_TRUE(nestedCopy == nested);

  // VarArrayCreate bounds are inclusive and its elements start Empty; index 0 lies below the low
  // bound 1.
  Variant bounded = VarArrayCreate(1, 3);
  EXPECT_EQ(bounded.LowBound(), 1);
  EXPECT_TRUE(bounded[3].IsEmpty());
  EXPECT_EQ(ErrorOf([&] { bounded[0]; }), "Variant array index out of bounds");
  // Out-of-bounds writes throw ERangeError as reads do. Asking for the bounds of a second
  // dimension that does not exist throws EVariantError.
  EXPECT_THROW(bounded[4] = 1, ERangeError);
  EXPECT_THROW(VarArrayLowBound(bounded, 2), EVariantError);
  // A high bound one below the low bound makes an empty array with no valid index; any lower high
  // bound is refused.
  Variant none = VarArrayCreate(0, -1);
  EXPECT_EQ(none.HighBound(), -1);
  EXPECT_THROW(none[0], ERangeError);
  EXPECT_THROW(VarArrayCreate(5, 2), EVariantError);
  // Bounds and indexing on a non-array throw, while VarArrayDimCount simply returns 0.
  EXPECT_EQ(ErrorOf([] { Variant(1).LowBound(); }), "Variant is not an array");
  EXPECT_THROW(Variant(1)[0], EVariantError);
  EXPECT_EQ(VarArrayDimCount(Variant(1)), 0);
}
