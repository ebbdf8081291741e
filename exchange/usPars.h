// The expressions that stand in the holes of the export templates: exactly one function call or
// one variable name, the call's arguments being string literals, numbers, variables or nested
// calls. Every value is text.
//
// Use: compile every expression of a template first (each gets a handle 0, 1, 2, ...), then
// evaluate them by handle as often as needed, once per record. Variables are answered by the
// owner through OnGetVariable. Built-in functions (names without regard to case):
//   FORMATDATE(pattern, date)   the date text ("dd.mm.yyyy") written by the pattern; "" on error
//   STRTOXML(text)              the text with & < > " ' written as XML references
//   CHKL(a, operator, b)        ".T." or ".F.": a and b compared as numbers by >= <= == = <> > <
//   TODAY()                     today as "DD.MM.YYYY"
//   FORMATFLOAT(pattern, x)     the number x written by the pattern; text that is no number is 0
//
// Every error raises ESyntaxError with a message that gives the zero-based offset of the
// offending token in the expression text. Parentheses nest at most 256 deep ("Слишком глубокая
// вложенность скобок в позиции N" at the first one too many).
#pragma once

#include <functional>
#include <vector>

#include "framework/base/Classes.h"
#include "framework/base/System.h"

BR_DECLARE_EXCEPTION(ESyntaxError, Exception)

// Asked for the value of a variable; Value arrives empty (or as the owner has prepared it) and
// the handler may replace it.
using TsGetVariableEvent = std::function<void(TObject* Sender, const AnsiString& Name, AnsiString& Value)>;

// S with "&", "<", ">", the double quote and the apostrophe replaced by "&amp;", "&lt;", "&gt;",
// "&quot;", "&apos;" in one pass (an existing "&amp;" becomes "&amp;amp;").
AnsiString StrToXml(std::string_view S);

class TsParser : public TObject {
 public:
  // Token kinds.
  enum : Byte {
    tkString = 0,    // string literal; Text is its content without the apostrophes
    tkOpen = 1,      // "("
    tkClose = 2,     // ")"
    tkFunction = 3,  // an identifier directly followed by "("
    tkVariable = 4,  // any other identifier
    tkNumber = 5,    // digits, optionally "." and more digits
    tkComma = 6,     // ","
    tkEnd = 7,       // end of the expression
  };
  struct TToken {
    Byte Kind = tkEnd;
    int Position = 0;  // offset of the token's first character in the expression text
    AnsiString Text;
  };

  // Sets the program's decimal separator to "." for the rest of the run: the numbers that
  // FORMATFLOAT writes and that CHKL and FORMATFLOAT read use it.
  TsParser();
  ~TsParser() override;

  // Tokenizes Expr into a new token list and returns its handle; an empty or blank expression
  // creates no list and gives -1. On an error no list is added.
  int Compile(const AnsiString& Expr);
  // Result := the value of the expression with that handle; "" for any other handle (-1 too).
  void Evaluate(int Handle, AnsiString& Result);
  // Drops every compiled expression; handles start again from 0.
  void Clear();
  int Count() const { return static_cast<int>(FLists.size()); }

  // One leading apostrophe removed when present, then one trailing apostrophe of what remains.
  static AnsiString Unquote(const AnsiString& S);

  TsGetVariableEvent OnGetVariable;

 private:
  using TTokenList = std::vector<TToken>;

  AnsiString EvalFunction();
  AnsiString EvalVariable(const AnsiString& Name);
  const TToken& Current() const { return (*FCurrent)[FIndex]; }
  [[noreturn]] static void Fail(const AnsiString& Message, int Position);

  std::vector<TTokenList> FLists;        // one per compiled expression, indexed by handle
  std::size_t FIndex = 0;                // current token while evaluating
  const TTokenList* FCurrent = nullptr;  // the list being evaluated
};
