// The filter-expression parser: the typed texts of the filter row and their errors.
#include "grid/DbUtilsEh.h"

#include <gtest/gtest.h>

#include "framework/base/DateTime.h"
#include "framework/base/Format.h"

namespace {

// Sets ExpressionType before parsing because the kind decides how operands convert (texts stay
// strings, numbers become doubles, dates become dates); the parser's result, which the tests show
// is true only when a second comparison follows AND or OR, goes to second when asked for, and
// exceptions pass through.
TSTFilterExpressionEh Parse(TFilterValueKindEh kind, std::string_view text, bool* second = nullptr) {
  TSTFilterExpressionEh e;
  e.ExpressionType = kind;
  const bool r = ParseSTFilterExpression(text, e);
  if (second) *second = r;
  return e;
}

// Gives the message of the Exception the parse throws, or an empty string when it succeeds.
std::string ErrorOf(TFilterValueKindEh kind, std::string_view text) {
  try {
    Parse(kind, text);
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

TEST(DbUtilsEh, BareValuesAreLikeForTextsAndEqualForNumbers) {
  bool second = true;
  // A bare text with no operator becomes a Like comparison, and the parser reports no second
  // comparison.
  auto e = Parse(fvkStringEh, "abc", &second);
  EXPECT_FALSE(second);
  EXPECT_EQ(e.Operator1, fopLike);
  EXPECT_EQ(VarToStr(e.Operand1), "abc");
  EXPECT_EQ(e.Relation, fopNone);
  e = Parse(fvkNumberEh, "5");
  EXPECT_EQ(e.Operator1, fopEqual);
  EXPECT_EQ(e.Operand1.VarType(), varDouble);
  EXPECT_EQ(e.Operand1.ToDouble(), 5.0);
  // A text with blanks that no operator follows stays one value.
  e = Parse(fvkStringEh, "  Иванов Пётр  "_a);
  EXPECT_EQ(VarToStr(e.Operand1), "Иванов Пётр"_a);
  // An empty text is no expression.
  e = Parse(fvkStringEh, "   ", &second);
  EXPECT_FALSE(second);
  EXPECT_EQ(e.Operator1, fopNone);
}

TEST(DbUtilsEh, TwoComparisonsJoinedByAndOrOr) {
  bool second = false;
  // Both halves are read: a first operator and operand, the joining relation, then a second
  // operator and operand.
  auto e = Parse(fvkNumberEh, ">=1 AND <=10", &second);
  EXPECT_TRUE(second);
  EXPECT_EQ(e.Operator1, fopGreaterOrEqual);
  EXPECT_EQ(e.Operand1.ToDouble(), 1.0);
  EXPECT_EQ(e.Relation, fopAnd);
  EXPECT_EQ(e.Operator2, fopLessOrEqual);
  EXPECT_EQ(e.Operand2.ToDouble(), 10.0);
  // The bar joins as OR and the tilde reads as Like, so "a | ~b" is a Like b in the second half.
  e = Parse(fvkStringEh, "a | ~b", &second);
  EXPECT_TRUE(second);
  EXPECT_EQ(e.Relation, fopOr);
  EXPECT_EQ(e.Operator2, fopLike);
  EXPECT_EQ(VarToStr(e.Operand2), "b");
  EXPECT_EQ(ErrorOf(fvkNumberEh, "5 (1)"), "Incorrect expression: 5 (1)");
  EXPECT_EQ(ErrorOf(fvkStringEh, "=a =b"), "Unexpected AND or OR: =a =b");
  // A value after a closed In list is taken as a second comparison lacking its AND or OR.
  EXPECT_EQ(ErrorOf(fvkNumberEh, "In (1) 5"), "Unexpected AND or OR: In (1) 5");
}

TEST(DbUtilsEh, ListsOfValues) {
  auto e = Parse(fvkNumberEh, "In (1, 2, 3)");
  ASSERT_EQ(e.Operator1, fopIn);
  ASSERT_TRUE(e.Operand1.IsArray());
  // The bounds differ by 2, so the array holds three values, and LowBound + 2 is the third of
  // them, 3.
  ASSERT_EQ(e.Operand1.HighBound() - e.Operand1.LowBound(), 2);
  EXPECT_EQ(e.Operand1[e.Operand1.LowBound() + 2].ToDouble(), 3.0);
  // For texts the blanks after a comma stay part of the value.
  e = Parse(fvkStringEh, "!In ('a', b)");
  ASSERT_EQ(e.Operator1, fopNotIn);
  // The second item is " b", with its leading blank kept, while the quoted 'a' loses its quotes.
  EXPECT_EQ(VarToStr(e.Operand1[e.Operand1.LowBound() + 1]), " b");
  e = Parse(fvkStringEh, "NOT IN (x)");
  EXPECT_EQ(e.Operator1, fopNotIn);
  EXPECT_FALSE(e.Operand1.IsArray());
  // A bare list means In.
  e = Parse(fvkNumberEh, "1,2");
  EXPECT_EQ(e.Operator1, fopIn);
  EXPECT_EQ(ErrorOf(fvkNumberEh, "In 1, 2"), "'(' expected: In 1, 2");
  EXPECT_EQ(ErrorOf(fvkNumberEh, "In (1, 2"), "')' expected: In (1, 2");
  // With a decimal comma the comma is no separator for numbers.
  TFormatSettings saved = FormatSettings();
  // FormatSettings is a shared setting, so it is put back from the saved copy right after the
  // parse and later tests see the old separator.
  FormatSettings().DecimalSeparator = ',';
  e = Parse(fvkNumberEh, "1,5");
  FormatSettings() = saved;
  EXPECT_EQ(e.Operator1, fopEqual);
  EXPECT_EQ(e.Operand1.ToDouble(), 1.5);
}

TEST(DbUtilsEh, NullTestsAndNegations) {
  EXPECT_EQ(Parse(fvkStringEh, "=Null").Operator1, fopNull);
  EXPECT_EQ(Parse(fvkStringEh, "<>null").Operator1, fopNotNull);
  EXPECT_EQ(Parse(fvkStringEh, "!=NULL").Operator1, fopNotNull);
  EXPECT_TRUE(Parse(fvkStringEh, "=Null").Operand1.IsNull());
  // Null needs = or <> before it; alone, or after a comparison such as >, it is an error.
  EXPECT_EQ(ErrorOf(fvkStringEh, "Null"), "Unexpected expression after operator: Null");
  EXPECT_EQ(ErrorOf(fvkStringEh, ">Null"), "Unexpected expression before Null: >Null");
  for (const char* text : {"!~x", "NOT LIKE x", "not like x"}) {
    auto e = Parse(fvkStringEh, text);
    EXPECT_EQ(e.Operator1, fopNotLike) << text;
    EXPECT_EQ(VarToStr(e.Operand1), "x") << text;
  }
  EXPECT_EQ(ErrorOf(fvkStringEh, "NOT x"), "Error in expression: NOT x");
}

TEST(DbUtilsEh, QuotedValuesAndTheirQuotes) {
  auto e = Parse(fvkStringEh, "= 'a b'");
  EXPECT_EQ(e.Operator1, fopEqual);
  EXPECT_EQ(VarToStr(e.Operand1), "a b");
  EXPECT_EQ(ErrorOf(fvkStringEh, "'a b"), "Quote is absent: 'a b");
  // A quote inside a value is written twice and read as one.
  e = Parse(fvkStringEh, "='O''Brien'");
  EXPECT_EQ(VarToStr(e.Operand1), "O'Brien");
  // Quoting doubles the inner quote, and the next parse turns the result back into the same value.
  EXPECT_EQ(STFilterValueToText(Variant("O'Brien")), "'O''Brien'");
  e = Parse(fvkStringEh, AnsiString("= ") + STFilterValueToText(Variant("O'Brien")));
  EXPECT_EQ(VarToStr(e.Operand1), "O'Brien");
}

TEST(DbUtilsEh, OperandsConvertByKind) {
  // The date is read day first: 01.02.2003 is 1 February 2003.
  auto e = Parse(fvkDateTimeEh, "=01.02.2003");
  EXPECT_EQ(e.Operand1.VarType(), varDate);
  EXPECT_EQ(e.Operand1.ToDate(), EncodeDate(2003, 2, 1));
  // An operand that is no number fails conversion with EConvertError, not with a parse message.
  EXPECT_THROW(Parse(fvkNumberEh, ">abc"), EConvertError);
  // Booleans stay texts.
  e = Parse(fvkBooleanEh, "True");
  EXPECT_EQ(e.Operator1, fopEqual);
  EXPECT_TRUE(e.Operand1.IsString());
  // A field type picks the kind used to parse its filter text; a blob has none.
  EXPECT_EQ(STFilterValueKindOfFieldType(ftFloat), fvkNumberEh);
  EXPECT_EQ(STFilterValueKindOfFieldType(ftMemo), fvkStringEh);
  EXPECT_EQ(STFilterValueKindOfFieldType(ftTimeStamp), fvkDateTimeEh);
  EXPECT_EQ(STFilterValueKindOfFieldType(ftBlob), fvkNoneEh);
}

}  // namespace
