/*
 * Checks the DBF expression evaluator by feeding it hand-built node chains in prefix order, with
 * no parser involved. Small helpers build constants, operator nodes and function calls as vectors,
 * and the fixture links a vector into a Next-chained list. It then registers the list with AddCode
 * and evaluates the number it returns. Each test checks the result's type tag before its value.
 * The tests cover operator typing, error messages, registration and lookup, numeric and date
 * functions, string functions and reading data-set fields.
 */
#include "exchange/dbfmvexpr.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/base/DateTime.h"
#include "framework/base/Text.h"
#include "framework/data/tests/TestDataSet.h"

namespace {

// Compiled code written by hand: a sequence of nodes in prefix order.
using Seq = std::vector<TDbfMvValue>;

// Each constant helper wraps one node in a one-element sequence, so constants combine with Op,
// Call and Cat like any other piece of code.
Seq I(std::int32_t v) {
  TDbfMvValue n;
  n.SetInteger(v);
  return {n};
}
Seq F(double v) {
  TDbfMvValue n;
  n.SetFloat(v);
  return {n};
}
Seq S(const AnsiString& v) {
  TDbfMvValue n;
  n.SetString(v);
  return {n};
}
// The index selects which function, variable or field the node refers to; plain operators leave it
// at 0.
Seq Node(int type, std::int32_t index = 0) {
  TDbfMvValue n;
  n.SetNode(type, index);
  return {n};
}
// Parts are appended whole and in the given order, so nested sequences stay contiguous.
Seq Cat(std::initializer_list<Seq> parts) {
  Seq out;
  for (const Seq& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// A two-operand operator: the operator, its right operand, then its left operand.
Seq Op(int op, const Seq& left, const Seq& right) { return Cat({Node(op), right, left}); }

// Each test gets a fresh expr. TearDown clears the clock hook because DatesAndConditions installs
// a fixed clock that would otherwise outlive the test.
class DbfMvExprTest : public ::testing::Test {
 protected:
  void TearDown() override { SetClock(nullptr); }

  // A call of the registered function: the arguments from the last to the first.
  Seq Call(const char* name, std::initializer_list<Seq> args) {
    // The lookup matches both name and argument count. A miss fails the expectation, and the node
    // still carries the negative index.
    const int index = expr.FindFunction(name, static_cast<int>(args.size()));
    EXPECT_GE(index, 0) << name;
    Seq out = Node(dmtFunction, index);
    bool first = true;
    // Call("MIN", {I(2), F(3.5)}) becomes Function, F(3.5), Comma, I(2), Dot.
    for (auto it = std::rbegin(args); it != std::rend(args); ++it) {
      if (!first) out.push_back(Node(dmtComma)[0]);
      out.insert(out.end(), it->begin(), it->end());
      first = false;
    }
    out.push_back(Node(dmtDot)[0]);
    return out;
  }

  // Building from the back makes head the first node of the sequence; an empty sequence hands
  // AddCode a null head.
  TDbfMvValue Run(const Seq& code) {
    TDbfMvValue* head = nullptr;
    for (auto it = code.rbegin(); it != code.rend(); ++it) {
      auto* n = new TDbfMvValue(*it);
      n->Next = head;
      head = n;
    }
    TDbfMvValue r;
    expr.Evaluate(expr.AddCode(head), r);
    return r;
  }
  // Checking the type tag first makes a wrong-typed result fail the test rather than quietly
  // reading another member.
  AnsiString Str(const Seq& code) {
    const TDbfMvValue r = Run(code);
    EXPECT_EQ(r.Type, dmtString);
    return r.Text;
  }
  std::int32_t Int(const Seq& code) {
    const TDbfMvValue r = Run(code);
    EXPECT_EQ(r.Type, dmtInteger);
    return r.AsInteger;
  }
  double Flt(const Seq& code) {
    const TDbfMvValue r = Run(code);
    EXPECT_EQ(r.Type, dmtFloat);
    return r.AsFloat;
  }
  // The "no error" text makes an expected message comparison fail visibly when nothing is thrown.
  AnsiString ErrorOf(const Seq& code) {
    try {
      Run(code);
    } catch (const Exception& e) {
      return e.Message();
    }
    return "no error";
  }

  TDbfMvExpr expr;
};

TEST_F(DbfMvExprTest, OperatorsTakeTheLeftOperandsType) {
  // Division by zero yields 0, and modulo takes the sign of the left operand: -7 mod 3 is -1 and 7
  // mod -3 is 1. INT32_MIN mod -1 gives 0 without trapping.
  EXPECT_EQ(Flt(Op(dmtDiv, I(10), I(0))), 0);
  EXPECT_EQ(Int(Op(dmtMod, I(10), I(0))), 0);
  EXPECT_EQ(Int(Op(dmtMod, I(-7), I(3))), -1);
  EXPECT_EQ(Int(Op(dmtMod, I(7), I(-3))), 1);
  EXPECT_EQ(Int(Op(dmtMod, I(INT32_MIN), I(-1))), 0);
  // A text left operand turns addition into concatenation of the right operand's text. Text
  // meeting a number otherwise is read as a number and yields a float: 1 + "2" is 3.0.
  EXPECT_EQ(Str(Op(dmtAdd, S("a"), I(1))), "a1");
  EXPECT_EQ(Str(Op(dmtAdd, S("a"), F(1.5))), "a1.5");
  EXPECT_EQ(Flt(Op(dmtAdd, I(1), S("2"))), 3);
  EXPECT_EQ(Flt(Op(dmtSub, S("5"), I(2))), 3);
  EXPECT_EQ(Flt(Op(dmtAdd, I(1), F(0.5))), 1.5);
  EXPECT_EQ(Int(Op(dmtAdd, I(1), I(2))), 3);
  EXPECT_EQ(Int(Op(dmtSub, Node(dmtShort, 0), I(2))), -2);
  EXPECT_EQ(Flt(Op(dmtMul, S("2.5"), I(4))), 10);
  EXPECT_EQ(Flt(Op(dmtDiv, I(7), I(2))), 3.5);

  // Comparisons: integers as integers (the right side rounded), floats as floats, text by bytes.
  EXPECT_EQ(Int(Op(dmtEQ, I(2), F(2.4))), 1);
  // With a float on the left, 2.4 and 2 compare as floats and differ. With an integer on the left
  // (the line above), 2.4 is rounded to 2 first.
  EXPECT_EQ(Int(Op(dmtEQ, F(2.4), I(2))), 0);
  // By bytes, "B" sorts before "a", and "10" is less than "9" because '1' precedes '9'.
  EXPECT_EQ(Int(Op(dmtLT, S("B"), S("a"))), 1);
  EXPECT_EQ(Int(Op(dmtGE, S("10"), I(9))), 0);
  EXPECT_EQ(Int(Op(dmtNE, I(1), S("1"))), 0);
  EXPECT_EQ(Int(Op(dmtLE, F(1.5), F(1.5))), 1);
  EXPECT_EQ(Int(Op(dmtGT, I(3), I(2))), 1);
  EXPECT_EQ(Int(Op(dmtAnd, I(2), S("1"))), 1);
  EXPECT_EQ(Int(Op(dmtAnd, I(2), I(0))), 0);
  // Or(0.2, 0) is false and Or(0.7, 0) is true, which fits a float truth value being rounded to an
  // integer.
  EXPECT_EQ(Int(Op(dmtOr, F(0.2), I(0))), 0);
  EXPECT_EQ(Int(Op(dmtOr, F(0.7), I(0))), 1);
  EXPECT_EQ(Int(Cat({Node(dmtNot), I(0)})), 1);
  EXPECT_EQ(Int(Cat({Node(dmtNot), S("3")})), 0);
  EXPECT_EQ(Flt(Cat({Node(dmtNeg), S("5")})), -5);
  EXPECT_EQ(Int(Cat({Node(dmtNeg), I(5)})), -5);
  EXPECT_EQ(Flt(Cat({Node(dmtNeg), F(1.25)})), -1.25);

  // Both operands are always evaluated.
  int asked = 0;
  const int v = expr.AddVariable("V", [&asked](TDbfMvValue& r) {
    ++asked;
    r.SetInteger(1);
  });
  // The left operand is already true, yet the counter shows the variable was still read once.
  EXPECT_EQ(Int(Op(dmtOr, I(1), Node(dmtVariable, v))), 1);
  EXPECT_EQ(asked, 1);
}

TEST_F(DbfMvExprTest, BadCodeFailsWithItsMessage) {
  // A missing operand, whether a None node or the end of the chain, reports "Expected constant.".
  // A Comma or Dot in operand position reports "Invalid operand type.".
  EXPECT_EQ(ErrorOf(Op(dmtAdd, I(1), Node(dmtNone))), "Expected constant.");
  EXPECT_EQ(ErrorOf(Cat({Node(dmtAdd), I(1)})), "Expected constant.");
  EXPECT_EQ(ErrorOf(Cat({Node(dmtNeg)})), "Expected constant.");
  EXPECT_EQ(ErrorOf(Op(dmtAdd, Node(dmtDot), I(1))), "Invalid operand type.");
  EXPECT_EQ(ErrorOf(Op(dmtMul, I(1), Node(dmtComma))), "Invalid operand type.");
  EXPECT_EQ(ErrorOf(Node(dmtVariable, 3)), "Unbound variable.");
  // Index 41 is one past the 41 built-in functions.
  EXPECT_EQ(ErrorOf(Node(dmtFunction, 41)), "Call undefined proc.");
  // Without a data set there is no field to read.
  EXPECT_EQ(ErrorOf(Node(dmtField, 0)), "Unbound variable.");
  // Nesting is bounded: deep code is refused (it once overflowed the stack).
  Seq deep;
  // 100000 nested negations are refused. The 255 below are accepted and, being an odd count, give
  // -1.
  for (int i = 0; i < 100000; ++i) deep.push_back(Node(dmtNeg)[0]);
  deep.push_back(I(1)[0]);
  EXPECT_EQ(ErrorOf(deep), "Syntax error.");
  Seq ok;
  for (int i = 0; i < 255; ++i) ok.push_back(Node(dmtNeg)[0]);
  ok.push_back(I(1)[0]);
  EXPECT_EQ(Run(ok).AsInteger, -1);
  // An empty chain gives no value.
  EXPECT_EQ(Run({}).Type, dmtNone);
  TDbfMvValue r;
  // 99 was never returned by AddCode, so nothing runs and r keeps no value.
  expr.Evaluate(99, r);
  EXPECT_EQ(r.Type, dmtNone);
  EXPECT_EQ(DbfMvExprMessage(3), "Undeclared identifier '%s'. ");
  EXPECT_EQ(DbfMvExprMessage(0), "No error.");
}

TEST_F(DbfMvExprTest, RegistrationAndLookups) {
  // Lookup ignores case and requires the argument count. The lowercasing function is registered as
  // LOVER, so "LOWER" is not found.
  EXPECT_EQ(expr.FunctionCount(), 41);
  EXPECT_GE(expr.FindFunction("lover", 1), 0);
  EXPECT_GE(expr.FindFunction("FLOAT", 1), 0);
  EXPECT_LT(expr.FindFunction("LOWER", 1), 0);
  EXPECT_LT(expr.FindFunction("TRUNC", 3), 0);
  auto h = [](TDbfMvExpr&, TDbfMvValue*&, TDbfMvValue& r) { r.SetInteger(7); };
  try {
    // A name already registered with the same count is refused, and the message quotes the
    // upper-cased name exactly as shown.
    expr.RegisterFunction("trunc", 1, h);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Identifier 'TRUNC' allready exists.");
  }
  expr.RegisterFunction("trunc", 3, h);
  expr.RegisterFunction("Nothing", 0, nullptr);
  // The count rises by one across the two registrations. The new entry at 41 is the three-argument
  // TRUNC, so the null-handler call adds no entry.
  EXPECT_EQ(expr.FunctionCount(), 42);
  EXPECT_EQ(expr.FunctionName(41), "TRUNC");
  EXPECT_EQ(Int(Call("TRUNC", {F(1), F(2), F(3)})), 7);

  // Variable names ignore case. FIELDEXISTS and VALUEBYNAME also see variables, while
  // FindFieldIndex sees only data-set fields; an unknown name yields empty text.
  expr.AddVariable("Sum", [](TDbfMvValue& r) { r.SetFloat(12.5); });
  EXPECT_EQ(expr.FindVariable("SUM"), 0);
  EXPECT_EQ(expr.FindVariable("X"), -1);
  EXPECT_EQ(expr.FindFieldIndex("SUM"), -1);
  EXPECT_EQ(Int(Call("FIELDEXISTS", {S("sum")})), 1);
  EXPECT_EQ(Int(Call("FIELDEXISTS", {S("X")})), 0);
  EXPECT_EQ(Flt(Call("VALUEBYNAME", {S("SUM")})), 12.5);
  EXPECT_EQ(Str(Call("VALUEBYNAME", {S("X")})), "");

  // Reset drops user functions and variables, restoring the 41 built-ins.
  expr.Reset();
  EXPECT_EQ(expr.FunctionCount(), 41);
  EXPECT_EQ(expr.FindVariable("SUM"), -1);
}

TEST_F(DbfMvExprTest, RoundingAndNumbers) {
  // One-argument ROUND rounds halves away from zero to an integer and saturates at INT32_MAX. With
  // a place count, 1.005 still rounds up to 1.01, and negative places round to tens or hundreds:
  // 1250 at -2 gives 1300.
  EXPECT_EQ(Int(Call("ROUND", {F(2.5)})), 3);
  EXPECT_EQ(Int(Call("ROUND", {F(-2.5)})), -3);
  EXPECT_EQ(Int(Call("ROUND", {F(3.5)})), 4);
  EXPECT_EQ(Int(Call("ROUND", {F(1e12)})), INT32_MAX);
  EXPECT_DOUBLE_EQ(Flt(Call("ROUND", {F(1.005), I(2)})), 1.01);
  EXPECT_DOUBLE_EQ(Flt(Call("ROUND", {F(-2.675), I(2)})), -2.68);
  EXPECT_DOUBLE_EQ(Flt(Call("ROUND", {F(1249.9), I(-2)})), 1200);
  EXPECT_DOUBLE_EQ(Flt(Call("ROUND", {F(1250), I(-2)})), 1300);
  EXPECT_DOUBLE_EQ(Flt(Call("ROUND", {F(-15), I(-1)})), -20);
  // TRUNC cuts toward zero, so -1299 at -2 gives -1200. It leaves exact values such as 0.29
  // intact, and 400 places leaves 1e-20 unchanged.
  EXPECT_EQ(Int(Call("TRUNC", {F(-2.7)})), -2);
  EXPECT_DOUBLE_EQ(Flt(Call("TRUNC", {F(2.789), I(2)})), 2.78);
  EXPECT_DOUBLE_EQ(Flt(Call("TRUNC", {F(0.29), I(2)})), 0.29);
  EXPECT_DOUBLE_EQ(Flt(Call("TRUNC", {F(-1299), I(-2)})), -1200);
  EXPECT_DOUBLE_EQ(Flt(Call("TRUNC", {F(1e-20), I(400)})), 1e-20);
  // INT rounds rather than truncates: 2.5 gives 3 and "-2.5" gives -3.
  EXPECT_EQ(Int(Call("INT", {F(2.5)})), 3);
  EXPECT_EQ(Int(Call("INT", {S("-2.5")})), -3);
  EXPECT_EQ(Int(Call("ABS", {I(-3)})), 3);
  EXPECT_EQ(Flt(Call("ABS", {F(-2.5)})), 2.5);
  EXPECT_EQ(Flt(Call("ABS", {S("-4")})), 4);
  EXPECT_EQ(Int(Call("SIGN", {F(-0.1)})), -1);
  EXPECT_EQ(Int(Call("SIGN", {S("")})), 0);
  EXPECT_EQ(Flt(Call("FLOAT", {S("2.5")})), 2.5);

  // The narrow types wrap: 70000 - 65536 = 4464, -1 becomes 65535 and 300 - 256 = 44. Adding 1 to
  // BYTE(255) gives integer 256, not a wrapped byte.
  const TDbfMvValue s = Run(Call("SHORT", {I(70000)}));
  EXPECT_EQ(s.Type, dmtShort);
  EXPECT_EQ(s.AsShort, 4464);
  const TDbfMvValue w = Run(Call("WORD", {I(-1)}));
  EXPECT_EQ(w.Type, dmtWord);
  EXPECT_EQ(w.AsWord, 65535);
  const TDbfMvValue b = Run(Call("BYTE", {I(300)}));
  EXPECT_EQ(b.Type, dmtByte);
  EXPECT_EQ(b.AsByte, 44);
  EXPECT_EQ(Int(Op(dmtAdd, Call("BYTE", {I(255)}), I(1))), 256);

  // Min and Max keep each value's own type; the first argument decides how they compare.
  EXPECT_EQ(Int(Call("MIN", {I(2), F(3.5)})), 2);
  EXPECT_EQ(Flt(Call("MIN", {I(4), F(3.5)})), 3.5);
  EXPECT_EQ(Int(Call("MIN", {F(2.5), I(1)})), 1);
  EXPECT_EQ(Str(Call("MIN", {S("10"), I(9)})), "10");
  EXPECT_EQ(Str(Call("MAX", {S("b"), S("a")})), "b");
  EXPECT_EQ(Flt(Call("MIN", {I(3), F(3.0)})), 3.0);  // a tie gives the second
  EXPECT_EQ(Int(Call("MAX", {I(3), F(3.0)})), 3);    // and Max the first

  // Arguments are value, width and decimals. A positive width pads on the left and a negative one
  // on the right. The huge width is capped at 255 characters, and 40 decimals come out as 18.
  EXPECT_EQ(Str(Call("FLOATTOSTR", {F(3.14159), I(8), I(2)})), "    3.14");
  EXPECT_EQ(Str(Call("FLOATTOSTR", {F(2.5), I(-6), I(1)})), "2.5   ");
  const AnsiString wide = Str(Call("FLOATTOSTR", {F(1.5), I(100000000), I(40)}));
  EXPECT_EQ(wide.size(), 255u);
  EXPECT_EQ(Trim(wide), "1.500000000000000000");
  // FORMATFLOAT takes the format first, then the value.
  EXPECT_EQ(Str(Call("FORMATFLOAT", {S("0.00"), I(2)})), "2.00");
  EXPECT_EQ(Str(Call("CHAR", {F(2.5)})), "2.5");
}

TEST_F(DbfMvExprTest, DatesAndConditions) {
  // The fixed clock is noon on 2008-02-29: TODAY returns the whole-day part and TIME the 0.5
  // fraction.
  SetClock([] { return EncodeDate(2008, 2, 29) + 0.5; });
  EXPECT_EQ(Flt(Call("TODAY", {})), EncodeDate(2008, 2, 29));
  EXPECT_DOUBLE_EQ(Flt(Call("TIME", {})), 0.5);
  // DATE takes day, month, year. An impossible date such as 31 February, or a negative year,
  // yields 0.
  const Seq date = Call("DATE", {I(5), I(3), I(2007)});
  EXPECT_EQ(Flt(date), EncodeDate(2007, 3, 5));
  EXPECT_EQ(Int(Call("YEAR", {date})), 2007);
  EXPECT_EQ(Int(Call("MONTH", {date})), 3);
  EXPECT_EQ(Int(Call("DAY", {date})), 5);
  EXPECT_EQ(Flt(Call("DATE", {I(31), I(2), I(2007)})), 0);
  EXPECT_EQ(Flt(Call("DATE", {I(1), I(1), I(-5)})), 0);
  EXPECT_EQ(Str(Call("FORMATDATE", {S("yyyy-mm-dd"), date})), "2007-03-05");

  // Iif gives the chosen branch but evaluates both.
  EXPECT_EQ(Str(Call("IIF", {I(1), S("x"), Op(dmtDiv, I(1), I(0))})), "x");
  // A false text condition picks the third argument, and 1/0 gives 0.0, so evaluating the unchosen
  // branch never fails here.
  EXPECT_EQ(Flt(Call("IIF", {S("0"), S("x"), Op(dmtDiv, I(1), I(0))})), 0);
  int asked = 0;
  const int v = expr.AddVariable("V", [&asked](TDbfMvValue& r) {
    ++asked;
    r.SetString("v");
  });
  EXPECT_EQ(Str(Call("IIF", {I(1), S("x"), Node(dmtVariable, v)})), "x");
  EXPECT_EQ(asked, 1);
}

TEST_F(DbfMvExprTest, Strings) {
  // The _a literals are ANSI text. Case mapping covers Cyrillic letters including Ё.
  EXPECT_EQ(Str(Call("LOVER", {S("ПРИВЕТ Ab Ё"_a)})), "привет ab ё"_a);
  EXPECT_EQ(Str(Call("UPPER", {S("привет ab ё"_a)})), "ПРИВЕТ AB Ё"_a);
  // CAPITAL upper-cases the first character and lower-cases the rest; empty text stays empty.
  EXPECT_EQ(Str(Call("CAPITAL", {S("иВАНОВ"_a)})), "Иванов"_a);
  EXPECT_EQ(Str(Call("CAPITAL", {S("")})), "");
  EXPECT_EQ(Str(Call("TRIM", {S("  a b  ")})), "a b");
  EXPECT_EQ(Str(Call("LTRIM", {S("  a b  ")})), "a b  ");
  EXPECT_EQ(Str(Call("RTRIM", {S("  a b  ")})), "  a b");
  // Spaces only: tabs and line ends stay.
  EXPECT_EQ(Str(Call("TRIM", {S(" \ta\r\n ")})), "\ta\r\n");
  EXPECT_EQ(Str(Call("LTRIM", {S("\t a ")})), "\t a ");
  EXPECT_EQ(Str(Call("RTRIM", {S(" a \t")})), " a \t");
  EXPECT_EQ(Str(Call("TRIM", {S("   ")})), "");
  // LEN of an integer counts the characters of its text. POS is zero-based and gives -1 when the
  // substring is absent.
  EXPECT_EQ(Int(Call("LEN", {S("abc")})), 3);
  EXPECT_EQ(Int(Call("LEN", {I(1234)})), 4);
  EXPECT_EQ(Int(Call("POS", {S("abcdef"), S("cd")})), 2);
  EXPECT_EQ(Int(Call("POS", {S("abcdef"), S("x")})), -1);
  // COPY's start is zero-based. A negative start is clipped to 0 and a start past the end gives
  // empty text. A negative count takes the rest, and an oversized count is clipped.
  EXPECT_EQ(Str(Call("COPY", {S("abcdef"), I(2), I(3)})), "cde");
  EXPECT_EQ(Str(Call("COPY", {S("abcdef"), I(-5), I(2)})), "ab");
  EXPECT_EQ(Str(Call("COPY", {S("abcdef"), I(10), I(1)})), "");
  EXPECT_EQ(Str(Call("COPY", {S("abcdef"), I(2), I(-1)})), "cdef");
  EXPECT_EQ(Str(Call("COPY", {S("abcdef"), I(4), I(100)})), "ef");
  // A positive width pads on the right or cuts the tail. A negative width keeps the right end,
  // padding on the left.
  EXPECT_EQ(Str(Call("STREXPAND", {S("abc"), I(5)})), "abc  ");
  EXPECT_EQ(Str(Call("STREXPAND", {S("abcdef"), I(3)})), "abc");
  EXPECT_EQ(Str(Call("STREXPAND", {S("abcdef"), I(-4)})), "cdef");
  EXPECT_EQ(Str(Call("STREXPAND", {S("ab"), I(-4)})), "  ab");
  // A wild width from data is capped instead of exhausting memory.
  EXPECT_EQ(Str(Call("STREXPAND", {S("ab"), I(2000000000)})).size(), 65535u);
  // With two arguments, CHAR pads like STREXPAND, and both cap the width at 65535 whatever its
  // sign.
  EXPECT_EQ(Str(Call("CHAR", {S("ab"), I(-2000000000)})).size(), 65535u);
  EXPECT_EQ(Str(Call("CHAR", {S("ab"), I(4)})), "ab  ");
  EXPECT_EQ(Str(Call("CHAR", {I(12)})), "12");
  // The result shows '-' replaced by the '_' at the same place, and '.', which has no counterpart,
  // dropped. An empty character set leaves the text unchanged.
  EXPECT_EQ(Str(Call("STRREPLACE", {S("a-b.c"), S("-."), S("_")})), "a_bc");
  EXPECT_EQ(Str(Call("STRREPLACE", {S("abc"), S(""), S("x")})), "abc");
  // All five XML-special characters are escaped.
  EXPECT_EQ(Str(Call("STRTOXML", {S("<a href=\"x\">&'")})), "&lt;a href=&quot;x&quot;&gt;&amp;&apos;");
  EXPECT_EQ(Str(Call("ANSITOOEM", {S("Ая"_a)})), "\x80\xEF");
  EXPECT_EQ(Str(Call("OEMTOANSI", {S("\x80\xEF")})), "Ая"_a);
}

// String fields read as text and Smallint and Boolean fields as integers, so 5 + true gives 6.
// Float and Date fields read as floats. A Time field is refused, and index 6 lies past the six
// fields.
TEST_F(DbfMvExprTest, FieldsAreReadByTheirType) {
  TTestDataSet ds;
  ds.AddField("S", ftString, 10).AddField("N", ftSmallint).AddField("B", ftBoolean).AddField("F", ftFloat);
  ds.AddField("D", ftDate).AddField("T", ftTime);
  ds.AddRecord({"abc", 5, true, 2.5, Variant::FromDate(EncodeDate(2007, 3, 5)), Variant::FromDate(0.5)});
  ds.Open();
  expr.SetDataSet(&ds);
  EXPECT_EQ(expr.FindFieldIndex("f"), 3);
  EXPECT_EQ(Str(Node(dmtField, 0)), "abc");
  EXPECT_EQ(Int(Op(dmtAdd, Node(dmtField, 1), Node(dmtField, 2))), 6);
  EXPECT_EQ(Flt(Node(dmtField, 3)), 2.5);
  EXPECT_EQ(Flt(Node(dmtField, 4)), EncodeDate(2007, 3, 5));
  EXPECT_EQ(ErrorOf(Node(dmtField, 5)), "Invalid field type.");
  EXPECT_EQ(ErrorOf(Node(dmtField, 6)), "Unbound variable.");
  EXPECT_EQ(Int(Call("FIELDEXISTS", {S("n")})), 1);
  EXPECT_EQ(Int(Call("VALUEBYNAME", {S("N")})), 5);
  // A variable of the same name comes first.
  expr.AddVariable("N", [](TDbfMvValue& r) { r.SetString("var"); });
  EXPECT_EQ(Str(Call("VALUEBYNAME", {S("N")})), "var");
}

}  // namespace
