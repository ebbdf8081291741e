#include "reports/FR_Pars.h"

#include <gtest/gtest.h>

#include <map>

#include "framework/base/DateTime.h"
#include "framework/base/Format.h"

namespace {

// A parser whose names come from a map and whose calls are recorded with their argument texts.
struct ParserFixture : ::testing::Test {
  TfrParser p;
  std::map<AnsiString, Variant> names;
  std::vector<AnsiString> asked;
  struct Call {
    AnsiString name, p1, p2, p3;
  };
  std::vector<Call> calls;

  void SetUp() override {
    p.OnGetValue = [this](const AnsiString& name, Variant& v) {
      asked.push_back(name);
      auto it = names.find(name);
      if (it == names.end()) throw EParserError("Undefined symbol \"" + name + "\"");
      v = it->second;
    };
    p.OnFunction = [this](const AnsiString& name, const Variant& a, const Variant& b, const Variant& c,
                          Variant& v) {
      calls.push_back({name, VarToStr(a), VarToStr(b), VarToStr(c)});
      if (name == "TWICE") v = p.Calc(VarToStr(a)) * Variant(2);
      if (name == "GETARRAY") v = Variant(VarToStr(a) + "#" + VarToStr(p.Calc(VarToStr(b))));
    };
  }
  double D(std::string_view s) { return p.Calc(s).ToDouble(); }
};

TEST_F(ParserFixture, PostfixFormKeepsOperandsInOrderAndOperatorsByBinding) {
  EXPECT_EQ(p.GetRPN("a+b*2"), "a b 2 *+");
  EXPECT_EQ(p.GetRPN("(a+b)*2"), "a b +2 *");
  EXPECT_EQ(p.GetRPN("x >= 1"), AnsiString("x 1 \x01", 5));
  EXPECT_EQ(p.GetRPN("a <> b"), "a b \x03");
  // A prefix operator after another operator waits for its operand.
  EXPECT_EQ(p.GetRPN("2*-3"), "2 3 \x09*");
  EXPECT_EQ(p.GetRPN("a AND NOT b"), "a b \x0c\x05");
  // A call is copied whole, arguments as written, with no blank after it.
  EXPECT_EQ(p.GetRPN("COPY(x, 1, 2)+1"), "COPY(x, 1, 2)1 +");
  EXPECT_EQ(p.GetRPN("[Sum of a] + arr[i + 1]"), "[Sum of a] arr[i + 1] +");
  EXPECT_EQ(p.GetRPN("ds.\"Last name\"+1"), "ds.\"Last name\" 1 +");
}

TEST_F(ParserFixture, ArithmeticFollowsBindingAndGroupsFromTheLeft) {
  EXPECT_EQ(D("2+3*4"), 14);
  EXPECT_EQ(D("10-4-3"), 3);
  EXPECT_EQ(D("(2+3)*4"), 20);
  EXPECT_EQ(D("-2*3"), -6);
  EXPECT_EQ(D("2*-3"), -6);
  EXPECT_EQ(D("2 * -3 + 1"), -5);
  EXPECT_EQ(D("8/2/2"), 2);
  EXPECT_EQ(D("+5 - -5"), 10);
  EXPECT_EQ(D("7 MOD 3"), 1);
  EXPECT_EQ(D("7 mod 3 * 2"), 2);  // MOD and "*" share a binding: (7 mod 3) * 2
  EXPECT_EQ(D("1/0"), 0);
  EXPECT_EQ(D("5/(2-2)"), 0);
  EXPECT_THROW(p.Calc("7 MOD 0"), Exception);
  // More pending operands than a small fixed stack would hold.
  EXPECT_EQ(D("1+(2+(3+(4+(5+(6+(7+(8+(9+(10+11))))))))))"), 66);
  EXPECT_EQ(D(""), 0);
  EXPECT_EQ(D("1+2;xyz"), 3);
  EXPECT_EQ(D("1+2 ; 'never read"), 3);
  EXPECT_THROW(p.Calc("*3"), EParserError);
}

TEST_F(ParserFixture, ComparisonsAndLogicGiveOneOrZero) {
  EXPECT_EQ(D("2 > 1"), 1);
  EXPECT_EQ(D("2 < 1"), 0);
  EXPECT_EQ(D("2 >= 2"), 1);
  EXPECT_EQ(D("3 <= 2"), 0);
  EXPECT_EQ(D("3 <> 2"), 1);
  EXPECT_EQ(D("2 = 2"), 1);
  EXPECT_EQ(D("(2 > 1) AND (3 > 2)"), 1);
  EXPECT_EQ(D("(2 > 1) AND (3 < 2)"), 0);
  EXPECT_EQ(D("(2 < 1) OR (3 > 2)"), 1);
  // Comparisons bind more loosely than AND: 2 > (1 AND 3) > 2.
  EXPECT_EQ(D("2 > 1 AND 3 > 2"), 0);
  EXPECT_EQ(D("NOT 0"), 1);
  EXPECT_EQ(D("NOT 5"), 0);
  EXPECT_EQ(D("1 AND NOT 0"), 1);
  EXPECT_EQ(D("not not 7"), 1);
  EXPECT_EQ(D("'abc' = 'abc'"), 1);
  EXPECT_TRUE(p.Calc("TRUE").ToBool());
  EXPECT_FALSE(p.Calc("false").ToBool());
}

TEST_F(ParserFixture, IntFracRoundAndStr) {
  EXPECT_EQ(D("INT(2.9999999999999)"), 3);
  EXPECT_EQ(D("INT(-2.5)"), -2);
  EXPECT_EQ(D("INT 7.9"), 7);
  EXPECT_EQ(D("INT INT 7.9"), 7);
  EXPECT_EQ(D("FRAC(-2.5)"), -0.5);
  EXPECT_EQ(D("FRAC(2.00000000000001)"), 0);
  EXPECT_EQ(D("ROUND(2.5)"), 2);
  EXPECT_EQ(D("ROUND(3.5)"), 4);
  EXPECT_EQ(D("ROUND(-2.5)"), -2);
  EXPECT_EQ(p.Calc("ROUND(5000000000.4)").ToInt64(), 5000000000LL);  // beyond 32 bits
  names["N"] = Null();
  EXPECT_EQ(p.Calc("STR n").ToString(), "");
  EXPECT_EQ(p.Calc("STR(12) + 'a'").ToString(), "12a");
}

TEST_F(ParserFixture, NumbersTakeCommaOrPointWhateverTheSeparator) {
  char saved = FormatSettings().DecimalSeparator;
  for (char sep : {'.', ','}) {
    FormatSettings().DecimalSeparator = sep;
    EXPECT_EQ(D("1,5"), 1.5);
    EXPECT_EQ(D("1.5"), 1.5);
    EXPECT_EQ(D(".5 + ,25"), 0.75);
  }
  FormatSettings().DecimalSeparator = saved;
  EXPECT_THROW(p.Calc("1.2.3"), EConvertError);
}

TEST_F(ParserFixture, QuotedTextsAndQuoteRuns) {
  EXPECT_EQ(p.Calc("'it''s'").ToString(), "it's");
  EXPECT_EQ(p.Calc("'a''''b'").ToString(), "a'b");  // a run of quotes becomes one quote
  EXPECT_EQ(p.Calc("'ab' + 'cd'").ToString(), "abcd");
  EXPECT_EQ(p.Calc("'a+b (c) [d]; e'").ToString(), "a+b (c) [d]; e");
  EXPECT_EQ(p.Calc("''").ToString(), "");
  EXPECT_EQ(p.Calc("'Итог: ' + 'да'"_a).ToString(), "Итог: да"_a);
}

TEST_F(ParserFixture, NamesAreAnsweredByTheCallback) {
  names["TOTAL"] = 5;
  names["Sum of a"] = 7;
  names["ДАТА"_a] = 1;
  EXPECT_EQ(D("total * 2"), 10);
  EXPECT_EQ(D("[Sum of a] + 1"), 8);
  EXPECT_EQ(D("дата"_a), 1);  // names are upper-cased in code page 1251
  EXPECT_EQ(asked, (std::vector<AnsiString>{"TOTAL", "Sum of a", "ДАТА"_a}));
  // A bracket inside quotes does not close the group.
  names["a ']' b"] = 3;
  EXPECT_EQ(D("[a ']' b]"), 3);
  // An unknown name raises the parser's error from the lookup, and it reaches the caller.
  try {
    p.Calc("1 + missing");
    FAIL();
  } catch (const EParserError& e) {
    EXPECT_EQ(e.Message(), "Undefined symbol \"MISSING\"");
  }
  TfrParser bare;
  EXPECT_TRUE(bare.Calc("nobody").IsEmpty());
}

TEST_F(ParserFixture, FunctionsReceiveUnevaluatedArgumentTexts) {
  names["X"] = 4;
  EXPECT_EQ(D("twice(x + 1) + 1"), 11);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "TWICE");
  EXPECT_EQ(calls[0].p1, "x + 1");
  calls.clear();
  p.Calc("f('a,b', g(1, 2),  c )");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].p1, "'a,b'");
  EXPECT_EQ(calls[0].p2, " g(1, 2)");
  EXPECT_EQ(calls[0].p3, "  c ");
  // An array element is read through GETARRAY.
  calls.clear();
  EXPECT_EQ(p.Calc("arr[x - 2]").ToString(), "arr#2");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "GETARRAY");
  EXPECT_EQ(calls[0].p2, " x - 2");
  // More arguments than the callbacks take is an error, not a dropped argument.
  EXPECT_THROW(p.Calc("f(1,2,3,4,5,6,7,8,9,10)"), EParserError);
  EXPECT_THROW(p.Calc("f(1, (2)"), Exception);
}

TEST_F(ParserFixture, NineArgumentCallbackWhenThreeIsUnbound) {
  std::array<Variant, 9> got;
  p.OnFunction = nullptr;
  p.OnFunction9 = [&](const AnsiString& name, const std::array<Variant, 9>& a, Variant& v) {
    got = a;
    v = name;
  };
  EXPECT_EQ(p.Calc("g(1,2,3,4,5,6,7,8,9)").ToString(), "G");
  EXPECT_EQ(VarToStr(got[8]), "9");
  p.Calc("g(1)");
  EXPECT_EQ(VarToStr(got[1]), "");
}

TEST_F(ParserFixture, BuiltInFunctions) {
  EXPECT_EQ(p.Calc("COPY('abcdef', 2, 3)").ToString(), "bcd");
  EXPECT_EQ(p.Calc("copy('abc', 2, 10)").ToString(), "bc");
  EXPECT_EQ(p.Calc("COPY('abc', 5, 1)").ToString(), "");
  // IF evaluates only the chosen branch.
  EXPECT_EQ(p.Calc("IF(1 > 2, 'yes' + nothere, 'no')").ToString(), "no");
  EXPECT_EQ(p.Calc("IF(2 > 1, 'yes', nothere)").ToString(), "yes");
  EXPECT_TRUE(std::find(asked.begin(), asked.end(), "NOTHERE") == asked.end());
  // The condition may be a boolean (true is 1) or a number, truncated.
  EXPECT_EQ(p.Calc("IF(TRUE, 1, 2)").ToInt(), 1);
  EXPECT_EQ(p.Calc("IF(FALSE, 1, 2)").ToInt(), 2);
  EXPECT_EQ(p.Calc("IF(0.5, 1, 2)").ToInt(), 2);
  EXPECT_EQ(p.Calc("IF('3', 1, 2)").ToInt(), 1);
  EXPECT_EQ(p.Calc("STRTODATE('05.03.2012')").ToDate(), EncodeDate(2012, 3, 5));
  EXPECT_THROW(p.Calc("STRTODATE('31.02.2012')"), EConvertError);
  EXPECT_THROW(p.Calc("COPY('abc', 'x', 1)"), EConvertError);
}

// Nesting is bounded: deep input is an error of the parser, never a stack overflow.
TEST_F(ParserFixture, DeepNestingIsAnErrorNotACrash) {
  AnsiString deep;
  for (int i = 0; i < 7000; ++i) deep += "IF(1,";
  deep += "1";
  deep += AnsiString(7000, ')');
  try {
    p.Calc(deep);
    ADD_FAILURE() << "no error";
  } catch (const EParserError& e) {
    EXPECT_EQ(e.Message(), "Expression nested too deeply at position 1283");  // the 257th "("
  }
  // Depth reached through a callback: a name whose value is an expression naming itself.
  p.OnGetValue = [this](const AnsiString& name, Variant& v) { v = p.Calc(name); };
  EXPECT_THROW(p.Calc("SELF"), EParserError);
  // Deep but within bounds, and brackets in quoted text do not count.
  AnsiString ok;
  for (int i = 0; i < 200; ++i) ok += "IF(1,";
  ok += "'((((['";
  ok += AnsiString(200, ')');
  EXPECT_EQ(p.Calc(ok).ToString(), "(((([");
}

TEST(BracketedText, FindsTheMatchingBracketOutsideQuotes) {
  int s = 2, f = 0;
  EXPECT_EQ(GetBracketedText("x [a [b] c] y", s, f), "a [b] c");
  EXPECT_EQ(s, 2);
  EXPECT_EQ(f, 10);
  s = 0;
  EXPECT_EQ(GetBracketedText("[ 'a]b' ]", s, f), " 'a]b' ");
  s = 0;
  EXPECT_EQ(GetBracketedText("[\"x]\" + 'it''s']", s, f), "\"x]\" + 'it''s'");
  s = 0;  // not closed: up to the last character
  EXPECT_EQ(GetBracketedText("[abc", s, f), "ab");
  EXPECT_EQ(f, 3);
  s = 1;  // no bracket at Start
  EXPECT_EQ(GetBracketedText("a b", s, f), "");
  EXPECT_EQ(f, 1);
  s = 9;
  EXPECT_EQ(GetBracketedText("[a]", s, f), "");
}

TEST(Variables, NamedValuesIgnoreCase) {
  TfrVariables v;
  EXPECT_TRUE(v.Value("a").IsNull());
  v.SetValue("Beta", 2);
  v.SetValue("alpha", 1);
  v.SetValue("BETA", 3);  // overwrites
  EXPECT_EQ(v.Count(), 2);
  EXPECT_EQ(v.Value("beta").ToInt(), 3);
  EXPECT_EQ(v.IndexOf("ALPHA"), 1);
  EXPECT_EQ(v.IndexOf("gamma"), -1);
  EXPECT_EQ(v.ValueByIndex(7).ToInt(), 0);
  v.SetValueByIndex(7, 9);  // ignored
  v.SetSorted(true);
  EXPECT_EQ(v.Name(0), "alpha");
  v.SetValue("aa", 0);
  EXPECT_EQ(v.Name(0), "aa");
  EXPECT_EQ(v.IndexOf("BETA"), 2);
  v.Delete(0);
  EXPECT_EQ(v.Name(0), "alpha");
  v.Clear();
  EXPECT_EQ(v.Count(), 0);
}

TEST(FunctionSplitter, CollectsCallsOfTheListedFunctions) {
  TStringList match, found;
  match.Add("SUM");
  match.Add("COUNT");
  TfrVariables vars;
  vars.SetValue("Total", "SUM(Price)");
  vars.SetValue("Loop", "Loop + 1");  // a variable naming itself is followed no deeper than a limit
  TfrFunctionSplitter sp(&match, &found, &vars);
  sp.Split("SUM([Price]) + COUNT(x)");
  ASSERT_EQ(found.Count(), 2);
  EXPECT_EQ(found[0], "SUM([Price])");
  EXPECT_EQ(found[1], "COUNT(x)");
  found.Clear();
  sp.Split("1 + [Total] * 2 - MAX(sum(y), 'COUNT(q)')");
  ASSERT_EQ(found.Count(), 2);
  EXPECT_EQ(found[0], "SUM(Price)");
  EXPECT_EQ(found[1], "sum(y)");
  found.Clear();
  sp.Split("Total + Loop");
  ASSERT_EQ(found.Count(), 1);
  found.Clear();
  sp.Split("'SUM(x)'");
  EXPECT_EQ(found.Count(), 0);

  // Variables that name themselves and each other many times: followed once along each path,
  // and the work stays bounded (such a report once made the collection run for ever).
  vars.SetValue("Self", "Self + Self + Self + SUM(a)");
  found.Clear();
  sp.Split("Self");
  EXPECT_EQ(found.Count(), 1);
  for (int i = 0; i < 40; ++i)
    vars.SetValue("V" + IntToStr(i), "V" + IntToStr(i + 1) + " + [V" + IntToStr(i + 1) + "] + COUNT(b)");
  found.Clear();
  sp.Split("V0");
  EXPECT_GT(found.Count(), 40);
  EXPECT_LE(found.Count(), 4096);
  // Calls written out are all found, however many.
  AnsiString many = "SUM(a)";
  for (int i = 0; i < 10000; ++i) many += " + SUM(a)";
  found.Clear();
  sp.Split(many);
  EXPECT_EQ(found.Count(), 10001);
}

}  // namespace
