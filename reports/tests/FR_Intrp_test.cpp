#include "reports/FR_Intrp.h"

#include <gtest/gtest.h>

#include <map>

#include "framework/base/Text.h"

namespace {

// An interpreter that keeps script variables (as the report's interpreter does) and records the
// calls it is asked for.
class TestInterpretator : public TfrInterpretator {
 public:
  std::map<AnsiString, Variant> vars;  // upper-case names
  std::vector<AnsiString> assigned;    // names as the script wrote them
  std::vector<AnsiString> calls;       // NAME(p1|p2|p3)

  void GetValue(const AnsiString& name, Variant& v) override {
    if (name == "MISSING") throw EParserError("Undefined symbol \"MISSING\"");
    auto it = vars.find(AnsiUpperCase(name));
    if (it != vars.end()) v = it->second;
  }
  void SetValue(const AnsiString& name, const Variant& v) override {
    vars[AnsiUpperCase(name)] = v;
    assigned.push_back(name);
  }
  void DoFunction(const AnsiString& name, const Variant& p1, const Variant& p2, const Variant& p3,
                  Variant& val) override {
    calls.push_back(name + "(" + VarToStr(p1) + "|" + VarToStr(p2) + "|" + VarToStr(p3) + ")");
    val = 0;
  }
};

struct ScriptFixture : ::testing::Test {
  TestInterpretator in;
  TStringList code, errors;

  // Compiles a script given as one text ("\n" separates its lines).
  void Compile(std::string_view text) {
    TStringList src;
    std::size_t start = 0;
    for (;;) {
      std::size_t nl = text.find('\n', start);
      src.Add(AnsiString(text.substr(start, nl == std::string_view::npos ? nl : nl - start)));
      if (nl == std::string_view::npos) break;
      start = nl + 1;
    }
    in.PrepareScript(src, code, errors);
  }
  void Run(std::string_view text) {
    Compile(text);
    ASSERT_EQ(errors.Count(), 0) << errors[0];
    in.DoScript(code);
  }
  AnsiString Error(std::string_view text) {
    Compile(text);
    EXPECT_EQ(code.Count(), 0);
    return errors.Count() == 1 ? errors[0] : AnsiString("(no single error)");
  }
  double Var(const char* name) { return in.vars[name].ToDouble(); }
  static int Target(const AnsiString& line) {
    return static_cast<unsigned char>(line[1]) | static_cast<unsigned char>(line[2]) << 8;
  }
};

TEST_F(ScriptFixture, BlockOfAssignments) {
  Run("begin a := 1; b := a + 1 end");
  ASSERT_EQ(code.Count(), 2);
  EXPECT_EQ(code[0], "a 1 ");
  EXPECT_EQ(code[1], "b a 1 +");
  EXPECT_EQ(Var("A"), 1);
  EXPECT_EQ(Var("B"), 2);
  // The name keeps the case it was written in; keywords are read in any case.
  Run("BEGIN Total:=1; total := Total*5 EnD;");
  EXPECT_EQ(in.assigned.back(), "total");
  EXPECT_EQ(Var("TOTAL"), 5);
}

TEST_F(ScriptFixture, ConditionsJumpWhenZero) {
  Compile("if x > 1 then y := 1 else y := 2");
  ASSERT_EQ(code.Count(), 4);
  EXPECT_EQ(code[0][0], '\x01');
  EXPECT_EQ(Target(code[0]), 3);
  EXPECT_EQ(code[0].substr(3), "x 1 >");
  EXPECT_EQ(code[1], "y 1 ");
  EXPECT_EQ(code[2][0], '\x02');
  EXPECT_EQ(Target(code[2]), 4);
  EXPECT_EQ(code[3], "y 2 ");
  in.vars["X"] = 0;
  in.DoScript(code);
  EXPECT_EQ(in.assigned, std::vector<AnsiString>{"y"});
  EXPECT_EQ(Var("Y"), 2);
  in.vars["X"] = 5;
  in.DoScript(code);
  EXPECT_EQ(Var("Y"), 1);
  // Without ELSE the condition jumps past the statement.
  Compile("if x = 5 then begin z := 1; w := 1 end");
  ASSERT_EQ(code.Count(), 3);
  EXPECT_EQ(Target(code[0]), 3);
  // Nested IF with ELSE binding to the inner one.
  in.vars["X"] = 2;
  Run("if x > 0 then if x > 5 then r := 'big' else r := 'small'");
  EXPECT_EQ(in.vars["R"].ToString(), "small");
}

TEST_F(ScriptFixture, Loops) {
  in.vars["S"] = 0;
  Run("for i := 1 to 3 do s := s + i");
  ASSERT_EQ(code.Count(), 5);
  EXPECT_EQ(code[0], "i 1 ");
  EXPECT_EQ(code[1].substr(3), AnsiString("i 3 \x02", 5));
  EXPECT_EQ(Target(code[1]), 5);
  EXPECT_EQ(code[3], "i i 1 +");
  EXPECT_EQ(Target(code[4]), 1);
  EXPECT_EQ(Var("S"), 6);
  EXPECT_EQ(Var("I"), 4);
  // The bound is evaluated again before every round.
  in.vars["N"] = 3;
  in.vars["C"] = 0;
  Run("for k := 1 to n do begin c := c + 1; if k = 1 then n := 5 end");
  EXPECT_EQ(Var("C"), 5);

  in.vars["I"] = 0;
  Run("repeat i := i + 1 until i >= 5");
  ASSERT_EQ(code.Count(), 2);
  EXPECT_EQ(Target(code[1]), 0);
  EXPECT_EQ(Var("I"), 5);
  Run("repeat i := i + 1; j := i until i >= 0");  // the body runs at least once
  EXPECT_EQ(Var("I"), 6);

  in.vars["I"] = 0;
  Run("while i < 3 do i := i + 1");
  EXPECT_EQ(Var("I"), 3);
  in.assigned.clear();
  Run("while 1 = 0 do i := 9");
  EXPECT_TRUE(in.assigned.empty());
}

TEST_F(ScriptFixture, LabelsAndJumps) {
  Run("begin goto 10; a := 1; 10: b := 2 end");
  EXPECT_EQ(in.vars.count("A"), 0u);
  EXPECT_EQ(Var("B"), 2);
  ASSERT_EQ(code.Count(), 3);
  EXPECT_EQ(code[0], AnsiString("\x02\x02\x00", 3));
  // A jump backwards makes a loop.
  Run("begin i := 0; 5: i := i + 1; if i < 3 then goto 5 end");
  EXPECT_EQ(Var("I"), 3);
  // Labels have no fixed limit.
  AnsiString many = "begin goto 150";
  for (int k = 1; k <= 150; ++k) many += "; " + IntToStr(k) + ": n := " + IntToStr(k);
  in.assigned.clear();
  Run(many + " end");
  EXPECT_EQ(Var("N"), 150);
  EXPECT_EQ(in.assigned.size(), 1u);
  // An unknown label is found at compile time.
  EXPECT_EQ(Error("begin a := 1; goto 20 end"), "Line 1/20: Undefined label \"20\"");
}

TEST_F(ScriptFixture, CallsAndExit) {
  Run("begin newpage; exit; a := 1 end");
  EXPECT_EQ(in.calls, std::vector<AnsiString>{"NEWPAGE(0||)"});
  EXPECT_EQ(in.vars.count("A"), 0u);
  in.calls.clear();
  Run("begin ShowBand(Band1); inc(a) end");
  EXPECT_EQ(in.calls, (std::vector<AnsiString>{"SHOWBAND(Band1||)", "INC(a||)"}));
  in.calls.clear();
  Compile("arr[2] := 5");
  ASSERT_EQ(code.Count(), 1);
  EXPECT_EQ(code[0], "\x03SETARRAY(arr, 2, 5)");
  in.DoScript(code);
  EXPECT_EQ(in.calls, std::vector<AnsiString>{"SETARRAY(arr| 2| 5)"});
  // An error while running stops the run at that line and reaches the caller.
  Compile("begin a := 1; b := missing; c := 1 end");
  EXPECT_THROW(in.DoScript(code), EParserError);
  EXPECT_EQ(in.vars.count("A"), 1u);
  EXPECT_EQ(in.vars.count("C"), 0u);
}

TEST_F(ScriptFixture, ErrorLinesGiveLineAndColumnOfTheSourceAsWritten) {
  EXPECT_EQ(Error("begin a := 1 b := 2 end"), "Line 1/14: Need \";\" or \"end\" here");
  EXPECT_EQ(Error("if x > 1 y := 1"), "Line 1/10: Need \"then\" here");
  // Comments cut out before the error still count in the column.
  EXPECT_EQ(Error("begin a := 1 {note} b := 2 end"), "Line 1/21: Need \";\" or \"end\" here");
  EXPECT_EQ(Error("begin {x}{yy} a := 1 b := 2 end"), "Line 1/22: Need \";\" or \"end\" here");
  EXPECT_EQ(Error("begin\n  a := 1 // first\n  b := 2\nend"), "Line 3/3: Need \";\" or \"end\" here");
  EXPECT_EQ(Error("begin {a\nmulti-line\ncomment} a := 1\n   b := 2\nend"),
            "Line 4/4: Need \";\" or \"end\" here");
  EXPECT_EQ(Error("\tbegin a := 1 b := 2 end"), "Line 1/15: Need \";\" or \"end\" here");
  EXPECT_EQ(Error("begin a := 1"), "Line 1/13: Need \";\" or \"end\" here");
  EXPECT_EQ(Error("repeat a := 1 b := 2 until a"), "Line 1/15: Need \";\" or \"until\" here");
  EXPECT_EQ(Error("while x y := 1"), "Line 1/9: Need \"do\" here");
  EXPECT_EQ(Error("for i := 1 do x := 1"), "Line 1/12: Need \"to\" here");
  EXPECT_EQ(Error("for i := 1 to 3 x := 1"), "Line 1/17: Need \"do\" here");
  EXPECT_EQ(Error("goto x"), "Line 1/6: \"goto\" label must be a number");
  EXPECT_EQ(Error("a b"), "Line 1/3: Need \":=\" here");
  EXPECT_EQ(Error("x := (1 + 2"), "Line 1/12: Need \")\" here");
  EXPECT_EQ(Error("x := f(1 2)"), "Line 1/10: Need \",\" or \")\" here");
  EXPECT_EQ(Error("x := a[1"), "Line 1/9: Need \"]\" here");
  EXPECT_EQ(Error("x := [abc"), "Line 1/6: Need \"]\" here");
  // What the compiler cannot read is an error too, and nothing of the script is kept.
  EXPECT_EQ(Error("begin a := 1; b := ) end"), "Line 1/20: Expression expected");
  EXPECT_EQ(Error("x := 'abc"), "Line 1/6: Unterminated string");
}

TEST_F(ScriptFixture, CommentsAndQuotedTexts) {
  Run("begin {set a} a := 1; // then b\n b := a + 1 { done } end");
  EXPECT_EQ(Var("B"), 2);
  Run("begin s := 'a {b} c // d'; t:='{x}' end");
  EXPECT_EQ(in.vars["S"].ToString(), "a {b} c // d");
  EXPECT_EQ(in.vars["T"].ToString(), "{x}");
  Run("q := 'it''s'");
  EXPECT_EQ(in.vars["Q"].ToString(), "it's");
  // Empty scripts and scripts of comments only compile to nothing.
  Compile("");
  EXPECT_EQ(code.Count() + errors.Count(), 0);
  Compile("  // nothing\n{ at all }");
  EXPECT_EQ(code.Count() + errors.Count(), 0);
  Run("begin a := 1; b := 2; end");  // an empty statement before END
  EXPECT_EQ(Var("B"), 2);
  EXPECT_EQ(Error("begin a := 1;; b := 2; end"), "Line 1/14: Expression expected");
  // A comment in braces is cut out of the line: what stands around it is joined.
  Run("a := 1{c}2");
  EXPECT_EQ(Var("A"), 12);
  EXPECT_EQ(Error("begin a := 1{c}2 b := 2 end"), "Line 1/18: Need \";\" or \"end\" here");
  Compile("begin{c}end");  // one name: a call of BEGINEND
  ASSERT_EQ(code.Count(), 1);
  EXPECT_EQ(code[0], "\x03" "beginend(0)");
}

// A statement is never empty but before END and UNTIL: a loop or a condition with nothing after
// it is an error (it once compiled, and "while 1 do" then hung the report).
TEST_F(ScriptFixture, NothingAfterDoOrThenIsAnError) {
  EXPECT_EQ(Error("while 1 do"), "Line 1/11: Expression expected");
  EXPECT_EQ(Error("if a > 1 then"), "Line 1/14: Expression expected");
  EXPECT_EQ(Error("for i := 1 to 3 do"), "Line 1/19: Expression expected");
  EXPECT_EQ(Error("begin ; end"), "Line 1/7: Expression expected");
  EXPECT_EQ(Error("begin\n  while a do\n;end"), "Line 3/1: Expression expected");
  EXPECT_EQ(Error("if a then else b := 1"), "Line 1/16: Need \":=\" here");
  // Before END and UNTIL the empty statement stands.
  Run("begin end");
  EXPECT_EQ(code.Count(), 0);
  Run("begin a := 1; end");
  EXPECT_EQ(Var("A"), 1);
  in.vars["I"] = 0;
  Run("repeat i := i + 1; until i >= 2");
  EXPECT_EQ(Var("I"), 2);
  Run("begin 10: end");
  EXPECT_EQ(code.Count(), 0);
  Run("begin if a then end");
  EXPECT_EQ(code.Count(), 1);
}

// A name alone is a call only before ";", END, ELSE or the end of the script.
TEST_F(ScriptFixture, BareNameCalls) {
  Run("begin newpage; if 1 then newpage else newcolumn; newpage end");
  EXPECT_EQ(in.calls, (std::vector<AnsiString>{"NEWPAGE(0||)", "NEWPAGE(0||)", "NEWPAGE(0||)"}));
  Run("newcolumn");
  EXPECT_EQ(in.calls.back(), "NEWCOLUMN(0||)");
  EXPECT_EQ(Error("repeat newpage until a"), "Line 1/16: Need \":=\" here");
  EXPECT_EQ(Error("begin newpage newpage end"), "Line 1/15: Need \":=\" here");
}

// Nesting is bounded: a deep script is a compile error at the place where it gets too deep,
// never a stack overflow; long flat expressions compile whatever their length.
TEST_F(ScriptFixture, DeepNestingIsAnErrorLongExpressionsAreNot) {
  AnsiString deep = "x := " + AnsiString(100000, '(') + "1" + AnsiString(100000, ')');
  EXPECT_EQ(Error(deep), "Line 1/261: Nesting is too deep here");  // at the 256th "("
  AnsiString ifs;
  for (int i = 0; i < 1000; ++i) ifs += "if 1 then ";
  EXPECT_EQ(Error(ifs + "a := 1"), "Line 1/2554: Nesting is too deep here");
  AnsiString minus = "x := " + AnsiString(5000, '-') + "1";
  EXPECT_EQ(Error(minus), "Line 1/261: Nesting is too deep here");
  AnsiString brackets = "x := " + AnsiString(1000, '[') + "a" + AnsiString(1000, ']');
  EXPECT_EQ(Error(brackets), "Line 1/1: Expression expected");
  AnsiString sum = "x := 1";
  for (int i = 0; i < 100000; ++i) sum += " + 1";
  Run(sum);
  EXPECT_EQ(Var("X"), 100001);
  // Without blanks the expression is one long token: it is read once, not again at each
  // operator (that took seconds for a few ten thousand terms).
  sum = "x := 1";
  for (int i = 0; i < 100000; ++i) sum += "+1";
  Run(sum + "{ a comment at the end }");
  EXPECT_EQ(Var("X"), 100001);
  EXPECT_EQ(Error("begin x := " + sum.substr(5) + "{c}1 y := 2 end"), "Line 1/200018: Need \";\" or \"end\" here");
  AnsiString nested = "x := ";
  for (int i = 0; i < 200; ++i) nested += "(1 + ";
  nested += "1" + AnsiString(200, ')');
  Run(nested);
  EXPECT_EQ(Var("X"), 201);
}

TEST_F(ScriptFixture, CollectFunctionCallsLooksIntoEveryExpression) {
  Compile("begin a := SUM(x) + 1; if COUNT(DataBand1) > 0 then Show(MAX(y)); while AVG(z) do goto 1; 1: end");
  ASSERT_EQ(errors.Count(), 0);
  TStringList match, found;
  for (const char* f : {"SUM", "COUNT", "MAX", "AVG"}) match.Add(f);
  in.CollectFunctionCalls(code, &match, &found, nullptr);
  ASSERT_EQ(found.Count(), 4);
  EXPECT_EQ(found[0], "SUM(x)");
  EXPECT_EQ(found[1], "COUNT(DataBand1)");
  EXPECT_EQ(found[2], "MAX(y)");
  EXPECT_EQ(found[3], "AVG(z)");
}

}  // namespace
