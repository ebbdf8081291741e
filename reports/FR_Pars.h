// The report expression parser: an expression text is converted once into a postfix string and
// the postfix string is evaluated on a stack of variants. The parser knows no names of its own;
// plain names, bracketed sub-expressions and function calls are answered by callbacks.
//
// Also here: TfrVariables (a list of named values) and TfrFunctionSplitter (finds the calls of
// chosen functions inside an expression, for the aggregate collection).
//
// Postfix string: each operand is followed by one blank, each operator is one byte. Operands are
// number texts, quoted texts, names, bracketed texts ("[" inner "]", or name "[" index "]") and
// whole call texts (copied as written, no blank after the closing parenthesis). Operator bytes
// and their binding (0 binds tightest):
//
//   byte                  operator               kind     binding
//   1  2  3               >=  <=  <>             binary   3
//   '<' '=' '>'           as written             binary   3
//   '+' '-'               as written             binary   2
//   9  10                 unary minus, plus      prefix   2
//   '*' '/' 4 5 13        * / OR AND MOD         binary   1
//   12                    NOT                    prefix   1
//   6  7  11  14          INT FRAC STR ROUND     prefix   0
//
// A prefix operator never moves the stacked operators to the output, so "2*-3" and
// "a AND NOT b" work. Comparisons bind more loosely than OR and AND: comparisons joined by AND
// or OR are written in parentheses.
//
// Truth is a number: any value other than 0 is true.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "framework/base/Classes.h"
#include "framework/base/System.h"
#include "framework/base/Variant.h"

// The parser's own error (raised by the report's value lookup for an unknown name, and by the
// parser for a call with more arguments than it passes on, or a postfix string it cannot read).
BR_DECLARE_EXCEPTION(EParserError, Exception)

// Answers a plain name (given in upper case) or the text of a bracketed sub-expression (given as
// written).
using TGetPValueEvent = std::function<void(const AnsiString& Name, Variant& Value)>;
// Answers a call with its first three argument texts (string variants, absent ones empty).
using TFunctionEvent = std::function<void(const AnsiString& Name, const Variant& p1, const Variant& p2,
                                          const Variant& p3, Variant& Val)>;
// The same with nine argument texts.
using TFunction9Event =
    std::function<void(const AnsiString& Name, const std::array<Variant, 9>& Params, Variant& Val)>;

// The most arguments a call can pass to the function callbacks.
constexpr int frMaxFunctionArgs = 9;
// The deepest nesting of parentheses and brackets an expression may have, and of evaluations
// inside evaluations (function arguments, bracketed texts and names that the callbacks evaluate
// in their turn): deeper input raises EParserError instead of exhausting the stack.
constexpr int frMaxNesting = 256;

class TfrParser {
 public:
  TfrParser() = default;
  TfrParser(const TfrParser&) = delete;
  TfrParser& operator=(const TfrParser&) = delete;

  // Expression text in, postfix string out. ";" outside quotes ends the expression. Nesting
  // deeper than frMaxNesting raises EParserError "Expression nested too deeply at position N"
  // (N counted from 1).
  AnsiString GetRPN(std::string_view s) const;
  // Postfix string in, value out; an empty postfix string gives the integer 0. Errors of the
  // conversions (EConvertError), of the variant arithmetic and of the callbacks propagate; an
  // evaluation nested more than frMaxNesting deep raises EParserError.
  Variant CalcOPZ(std::string_view s);
  // CalcOPZ(GetRPN(s)).
  Variant Calc(std::string_view s);

  TGetPValueEvent OnGetValue;
  TFunctionEvent OnFunction;
  TFunction9Event OnFunction9;  // asked only when OnFunction is not bound

 private:
  Variant CallFunction(const AnsiString& name, const std::vector<std::string_view>& args);
  static constexpr std::size_t kRPNCacheLimit = 4096;
  std::map<AnsiString, AnsiString, std::less<>> FRPNCache;  // expression text -> postfix string
  int FDepth = 0;                                           // evaluations under way
};

// Truth of a value: false when it equals 0 (a value never assigned counts as 0; Null is never
// equal to 0; a boolean is 1 or 0).
bool frIsZero(const Variant& v);

// ---- Readers shared with the memo view, the splitter and the interpreter -----------------------
// Positions are 0-based indexes into the text; each reader advances the position it is given.

// Reads the bracket group that starts at the "[" at `Start` ("[" and "]" count only outside
// quoted text). Start is set to the opening bracket, Finish is left at the matching closing
// bracket (at the last character when the group is not closed, at Start when the character at
// Start is no "["). Returns the text between them. A text shorter than Start gives "" and
// Finish = Start.
AnsiString GetBracketedText(std::string_view s, int& Start, int& Finish);

// Word reader: skips characters up to blank, then takes characters up to a delimiter (control
// characters, blank, "(", ")", "*", "+", "-", "/", "<", "=", ">", "[", ";"). A double quote opens
// or closes a stretch in which delimiters do not end the word.
AnsiString frScanWord(std::string_view s, int& pos);
// Text reader: at a single quote, reads to the closing quote (a doubled quote inside is taken as
// it is); the result keeps both outer quotes. Runs to the end of the text when not closed.
AnsiString frScanQuoted(std::string_view s, int& pos);
// Argument reader: at the "(" after a function name, reads the arguments as written (blanks
// included), split at "," outside single quotes and nested parentheses, into `args` (views into
// s; may be null when only the end is wanted); pos ends after the closing ")". A text that ends
// before the closing ")" raises Exception with an empty message.
void frScanArguments(std::string_view s, int& pos, std::vector<std::string_view>* args);

// ---- TfrVariables ------------------------------------------------------------------------------
// Named values; names compare without regard to case and are unique.
class TfrVariables {
 public:
  TfrVariables() = default;
  TfrVariables(const TfrVariables&) = delete;
  TfrVariables& operator=(const TfrVariables&) = delete;
  ~TfrVariables() { Clear(); }

  // Null when the name is absent.
  Variant Value(std::string_view name) const;
  // Adds the name when absent, else overwrites its value.
  void SetValue(std::string_view name, const Variant& value);
  AnsiString Name(int index) const;  // "" out of range
  void SetName(int index, const AnsiString& name);
  // Integer 0 out of range; writing out of range does nothing.
  Variant ValueByIndex(int index) const;
  void SetValueByIndex(int index, const Variant& value);
  int Count() const { return static_cast<int>(FItems.size()); }
  int IndexOf(std::string_view name) const;  // -1 when absent
  void Delete(int index);
  void Clear();
  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);  // switching it on sorts the list; a sorted list stays sorted

 private:
  struct Item {
    AnsiString name;
    std::unique_ptr<Variant> value;
  };
  int InsertPoint(std::string_view name) const;
  std::vector<Item> FItems;
  bool FSorted = false;
};

// ---- TfrFunctionSplitter -----------------------------------------------------------------------
// Collects, into SplitTo, the call texts of the functions named in MatchFuncs found in an
// expression, following bracketed names and plain names that are entries of Variables into the
// entries' expression texts. The three lists are the caller's. A variable is not followed again
// inside its own expression (variables that name each other), and one Split follows variables
// at most a few thousand times, so that variables naming others many times cannot make it run
// for ever.
class TfrFunctionSplitter {
 public:
  TfrFunctionSplitter(TStrings* AMatchFuncs, TStrings* ASplitTo, TfrVariables* AVariables);
  virtual ~TfrFunctionSplitter() = default;
  void Split(std::string_view s);

 protected:
  TStrings* FMatchFuncs;
  TStrings* FSplitTo;
  TfrVariables* FVariables;

 private:
  void DoSplit(std::string_view s, int depth);
  void SplitVariable(int index, int depth);
  std::vector<int> FPath;  // the variables being followed, outermost first
  int FSteps = 0;          // variables followed by the current Split
};
