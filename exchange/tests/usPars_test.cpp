/*
 * Tests for TsParser, the expression parser that compiles a text into a token list and evaluates
 * it to a string. The fixture answers variable lookups from the map `vars`. `Eval` compiles and
 * evaluates in one step, and `ErrorOf` turns the `ESyntaxError` raised on the way into its
 * message. The tests cover handles, the built-in functions, CHKL's numeric comparison, error
 * positions, the nesting limit and the static `Unquote`.
 */
#include "exchange/usPars.h"

#include <gtest/gtest.h>

#include <map>

#include "framework/base/DateTime.h"
#include "framework/base/Format.h"

namespace {

class TsParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Unknown names leave value untouched, and the parser starts it empty, so an unknown variable
    // gives "".
    parser.OnGetVariable = [this](TObject*, const AnsiString& name, AnsiString& value) {
      auto it = vars.find(name);
      if (it != vars.end()) value = it->second;
    };
  }
  // Resets the clock that a test may set with `SetClock`, so a fixed time does not carry into
  // later tests.
  void TearDown() override { SetClock(nullptr); }

  AnsiString Eval(const AnsiString& expr) {
    // The "stale" start shows that `Evaluate` clears the result before writing it.
    AnsiString result = "stale";
    parser.Evaluate(parser.Compile(expr), result);
    return result;
  }
  // The message of the ESyntaxError that compiling and evaluating expr raises.
  AnsiString ErrorOf(const AnsiString& expr) {
    try {
      Eval(expr);
    } catch (const ESyntaxError& e) {
      return e.Message();
    }
    return "no error";
  }

  TsParser parser;
  std::map<AnsiString, AnsiString> vars;
};

TEST_F(TsParserTest, VariablesLiteralsAndHandles) {
  vars["X"] = "1234.5";
  EXPECT_EQ(Eval("X"), "1234.5");
  EXPECT_EQ(Eval("  Unknown  "), "");

  // Blank expressions give no list and an empty value; bad handles give "" too.
  EXPECT_EQ(parser.Compile("   "), -1);
  const int a = parser.Compile("X");
  const int b = parser.Compile("STRTOXML('<')");
  // Handles are list indices, so consecutive compilations give consecutive handles.
  EXPECT_EQ(a + 1, b);
  AnsiString r = "x";
  parser.Evaluate(-1, r);
  EXPECT_EQ(r, "");
  // A handle at or past `Count()` gives "", like -1 does.
  parser.Evaluate(b + 5, r);
  EXPECT_EQ(r, "");
  // Evaluating in any order, then compiling more, keeps every handle apart.
  parser.Evaluate(b, r);
  EXPECT_EQ(r, "&lt;");
  parser.Evaluate(a, r);
  const int c = parser.Compile("STRTOXML('>')");
  EXPECT_EQ(c, b + 1);
  parser.Evaluate(b, r);
  EXPECT_EQ(r, "&lt;");
  parser.Evaluate(c, r);
  EXPECT_EQ(r, "&gt;");
  parser.Clear();
  EXPECT_EQ(parser.Count(), 0);
  // After `Clear` the numbering starts again from 0.
  EXPECT_EQ(parser.Compile("X"), 0);

  // Without a handler a variable is empty.
  TsParser bare;
  AnsiString v = "x";
  bare.Evaluate(bare.Compile("X"), v);
  EXPECT_EQ(v, "");
}

TEST_F(TsParserTest, Functions) {
  vars["X"] = "1234.5";
  vars["D"] = "05.03.2007";
  vars["E"] = "";
  vars["T"] = "A & \"B\" <'c'>";
  EXPECT_EQ(Eval("FORMATFLOAT('0.00', X)"), "1234.50");
  // A text that is not a number reads as 0, so the result is "0.00".
  EXPECT_EQ(Eval("FORMATFLOAT('0.00', 'abc')"), "0.00");
  EXPECT_EQ(Eval("FORMATDATE('dd.mm.yyyy', D)"), "05.03.2007");
  EXPECT_EQ(Eval("formatdate('yyyy-mm-dd', D)"), "2007-03-05");
  EXPECT_EQ(Eval("FORMATDATE('dd.mm.yyyy', E)"), "");
  // February 31 does not convert to a date, and the failure is turned into "".
  EXPECT_EQ(Eval("FORMATDATE('yyyy-mm-dd', '31.02.2007')"), "");
  // A literal gives its content, so literal dates and XML texts work.
  EXPECT_EQ(Eval("FORMATDATE('yyyy-mm-dd', '05.03.2007')"), "2007-03-05");
  EXPECT_EQ(Eval("STRTOXML('a<b')"), "a&lt;b");
  EXPECT_EQ(Eval("STRTOXML(T)"), "A &amp; &quot;B&quot; &lt;&apos;c&apos;&gt;");
  // Each "&" is escaped again, so escaping twice is not the same as escaping once.
  EXPECT_EQ(StrToXml("&amp;"), "&amp;amp;");
  // Nested calls and a trailing comma.
  EXPECT_EQ(Eval("STRTOXML(FORMATFLOAT('0.0', X),)"), "1234.5");

  // 18:00 on 31 January 2008; TODAY writes only the date part.
  SetClock([] { return EncodeDate(2008, 1, 31) + 0.75; });
  EXPECT_EQ(Eval("TODAY()"), "31.01.2008");
}

TEST_F(TsParserTest, ChklComparesAsNumbers) {
  vars["X"] = "10";
  vars["Y"] = "abc";
  vars["Z"] = "2.50";
  EXPECT_EQ(Eval("CHKL(X, '>', 0)"), ".T.");
  EXPECT_EQ(Eval("CHKL(Y, '>', 0)"), ".F.");
  EXPECT_EQ(Eval("CHKL(Y, '=', 0)"), ".T.");
  EXPECT_EQ(Eval("CHKL(X, '>=', 10)"), ".T.");
  EXPECT_EQ(Eval("CHKL(X, '<=', 9)"), ".F.");
  EXPECT_EQ(Eval("CHKL(X, '==', '10')"), ".T.");
  EXPECT_EQ(Eval("CHKL(X, '<>', 10)"), ".F.");
  EXPECT_EQ(Eval("CHKL(Z, '<', 2.6)"), ".T.");
  EXPECT_EQ(Eval("CHKL(Z, '=', 2.5)"), ".T.");
  // 'gt' contains none of the operators, so the result stays false.
  EXPECT_EQ(Eval("CHKL(X, 'gt', 0)"), ".F.");
}

TEST_F(TsParserTest, ErrorsNameTheirPosition) {
  // A literal alone is neither a variable nor a function call, so the token at 0 is not the end.
  EXPECT_EQ(ErrorOf("'abc'"), "Недопустимая лексема в позиции 0"_a);
  EXPECT_EQ(ErrorOf("12"), "Недопустимая лексема в позиции 0"_a);
  // A space before "(" makes F a variable, so "(" at position 2 is the extra token.
  EXPECT_EQ(ErrorOf("F (x)"), "Недопустимая лексема в позиции 2"_a);
  // The end token has empty text and sits at the length of the text, here 10.
  EXPECT_EQ(ErrorOf("STRTOXML(X"), "Недопустимый символ в функции  в позиции 10"_a);
  EXPECT_EQ(ErrorOf("STRTOXML(X Y)"), "Недопустимый символ в функции Y в позиции 11"_a);
  EXPECT_EQ(ErrorOf("STRTOXML("), "Недопустимый параметр в функции  в позиции 9"_a);
  EXPECT_EQ(ErrorOf("STRTOXML((X))"), "Недопустимый параметр в функции  в позиции 9"_a);
  EXPECT_EQ(ErrorOf("CHKL(,1,2)"), "Пропущен параметр функции  в позиции 5"_a);
  EXPECT_EQ(ErrorOf("FOO(1)"), "Неизвестная функция :FOO"_a);
  EXPECT_EQ(ErrorOf("TODAY(1)"), "Неверное число параметров в функции TODAY ожидалось 0:"_a);
  EXPECT_EQ(ErrorOf("chkl(1)"), "Неверное число параметров в функции chkl ожидалось 3:"_a);
  EXPECT_EQ(ErrorOf("'abc"), "Пропущена закрывающая кавычка в позиции 4"_a);
  // The tab at position 11 is below 32 and stops the scan of the literal.
  EXPECT_EQ(ErrorOf("STRTOXML('a\tb')"), "Пропущена закрывающая кавычка в позиции 11"_a);
  EXPECT_EQ(ErrorOf("a#"), "Некорректный символ в позиции 1"_a);
  EXPECT_EQ(ErrorOf("X.5"), "Некорректный символ в позиции 1"_a);
  // Nesting is bounded: a deep text is refused at compilation (it once overflowed the stack).
  AnsiString deep;
  for (int i = 0; i < 100000; ++i) deep += "STRTOXML(";
  deep += "X" + AnsiString(100000, ')');
  // Each "STRTOXML(" takes 9 characters, so the 257th "(" is at 256 × 9 + 8 = 2312.
  EXPECT_EQ(ErrorOf(deep), "Слишком глубокая вложенность скобок в позиции 2312"_a);  // the 257th "("
  AnsiString ok;
  for (int i = 0; i < 256; ++i) ok += "STRTOXML(";
  vars["X"] = "<";
  // With "<", the innermost call gives "&lt;", the next "&amp;lt;", and each further level adds
  // another "amp;".
  EXPECT_EQ(Eval(ok + "X" + AnsiString(256, ')')).substr(0, 9), "&amp;amp;");

  // A failed compilation adds no list.
  const int before = parser.Count();
  // X is a function here, and the unclosed literal fails before any list is stored.
  EXPECT_THROW(parser.Compile("X('a"), ESyntaxError);
  EXPECT_EQ(parser.Count(), before);
  EXPECT_EQ(parser.Compile("X"), before);
}

TEST(TsParserStatic, UnquoteAndSeparator) {
  // One leading and one trailing apostrophe are stripped independently, so "'" becomes "" after
  // the first strip.
  EXPECT_EQ(TsParser::Unquote("'x"), "x");
  EXPECT_EQ(TsParser::Unquote("'x'"), "x");
  EXPECT_EQ(TsParser::Unquote("'"), "");
  EXPECT_EQ(TsParser::Unquote("x''"), "x'");
  // Constructing a parser sets the shared decimal separator back to ".".
  FormatSettings().DecimalSeparator = ',';
  TsParser p;
  EXPECT_EQ(FormatSettings().DecimalSeparator, '.');
}

}  // namespace
