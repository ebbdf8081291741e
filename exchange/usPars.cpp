/*
 * Compiles expression texts into token lists kept in `FLists`, where the handle is the list's
 * index, and later evaluates a list to a string. `Evaluate` walks one list through `FCurrent` and
 * `FIndex`. The list must be a single variable or a single function call, and each argument is a
 * literal, a variable or a nested call evaluated recursively. Variables come from `OnGetVariable`,
 * and functions are looked up in `kBuiltins` only at evaluation time. Parenthesis depth is limited
 * at compilation, which bounds the recursion of `EvalFunction`.
 */
#include "exchange/usPars.h"

#include "framework/base/DateTime.h"
#include "framework/base/Format.h"
#include "framework/base/Text.h"

namespace {

// Only tab, LF, CR and space count as blanks; any other control character is rejected as a bad
// character.
bool IsBlank(char c) { return c == 9 || c == 10 || c == 13 || c == 32; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }

AnsiString AtPosition(int Position) { return " в позиции "_a + IntToStr(Position); }

// The deepest nesting of parentheses an expression may have: each level is a call evaluated
// inside another, and a deeper text is refused at compilation instead of exhausting the stack.
constexpr int kMaxNesting = 256;

// The built-in functions in the order they are looked up.
enum TBuiltin { bfFormatDate, bfStrToXml, bfChkl, bfToday, bfFormatFloat };
struct TBuiltinInfo {
  const char* Name;
  int ArgCount;
};
// Must stay in the order of `TBuiltin`, because the found index is cast to it.
constexpr TBuiltinInfo kBuiltins[] = {
    {"FORMATDATE", 2}, {"STRTOXML", 1}, {"CHKL", 3}, {"TODAY", 0}, {"FORMATFLOAT", 2},
};

AnsiString FormatDate(const AnsiString& Pattern, const AnsiString& DateText) {
  try {
    // `Unquote` strips an apostrophe at either end of a pattern that still carries one, such as a
    // variable's value.
    return FormatDateTime(TsParser::Unquote(Pattern), StrToDate(DateText));
  } catch (const Exception&) {
    // A date that does not convert, or a pattern that does not format, writes nothing.
    return AnsiString();
  }
}

// The operator is recognised by containment, so that texts such as "'>='" still work.
AnsiString Chkl(const AnsiString& A, const AnsiString& Op, const AnsiString& B) {
  // Text that is not numeric compares as 0.
  const double a = StrToFloatDef(A, 0);
  const double b = StrToFloatDef(B, 0);
  bool holds = false;
  auto has = [&Op](const char* s) { return Op.find(s) != AnsiString::npos; };
  // Longer operators are tested first: ">=" contains ">" and "<>" contains "<", so the order
  // decides which branch a text takes.
  if (has(">="))
    holds = a >= b;
  else if (has("<="))
    holds = a <= b;
  else if (has("=="))
    holds = a == b;
  else if (has("="))
    holds = a == b;
  else if (has("<>"))
    holds = a != b;
  else if (has(">"))
    holds = a > b;
  else if (has("<"))
    holds = a < b;
  return holds ? ".T." : ".F.";
}

}  // namespace

// Escapes the five XML special characters and copies every other character, control characters
// included, unchanged.
AnsiString StrToXml(std::string_view S) {
  AnsiString out;
  out.reserve(S.size());
  for (char c : S) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Changes the process-wide format settings, so "2.5" is read with "." by everything that uses
// them.
TsParser::TsParser() { FormatSettings().DecimalSeparator = '.'; }

TsParser::~TsParser() { Clear(); }

void TsParser::Clear() {
  FLists.clear();
  // `FCurrent` points into `FLists` and would dangle once the lists are gone.
  FCurrent = nullptr;
  FIndex = 0;
}

AnsiString TsParser::Unquote(const AnsiString& S) {
  AnsiString r = S;
  if (!r.empty() && r.front() == '\'') r.erase(0, 1);
  if (!r.empty() && r.back() == '\'') r.pop_back();
  return r;
}

void TsParser::Fail(const AnsiString& Message, int Position) {
  throw ESyntaxError(Message + AtPosition(Position));
}

int TsParser::Compile(const AnsiString& Expr) {
  // A blank text gives -1, which `Evaluate` turns into "".
  if (Trim(Expr).empty()) return -1;
  TTokenList list;
  const int n = static_cast<int>(Expr.size());
  int i = 0;
  int depth = 0;
  for (;;) {
    while (i < n && IsBlank(Expr[i])) ++i;
    if (i >= n) break;
    TToken t;
    t.Position = i;
    const char c = Expr[i];
    if (c == '\'') {
      t.Kind = tkString;
      int j = i + 1;
      while (j < n && Expr[j] != '\'' && static_cast<unsigned char>(Expr[j]) >= 32) ++j;
      if (j >= n || Expr[j] != '\'') Fail("Пропущена закрывающая кавычка"_a, j);
      // The literal's value is its content: the apostrophes are not part of the text.
      t.Text = Expr.substr(i + 1, j - i - 1);
      i = j + 1;
    } else if (c == '(' || c == ')' || c == ',') {
      t.Kind = c == '(' ? tkOpen : c == ')' ? tkClose : tkComma;
      // Only "(" counts toward the limit, and an unmatched ")" never takes the depth below 0.
      if (c == '(' && ++depth > kMaxNesting) Fail("Слишком глубокая вложенность скобок"_a, i);
      if (c == ')' && depth > 0) --depth;
      ++i;
    } else if (IsDigit(c)) {
      t.Kind = tkNumber;
      int j = i;
      while (j < n && IsDigit(Expr[j])) ++j;
      // A fraction is read only when a digit follows the ".": in "2." the number is "2" and the
      // "." then fails.
      if (j + 1 < n && Expr[j] == '.' && IsDigit(Expr[j + 1])) {
        ++j;
        while (j < n && IsDigit(Expr[j])) ++j;
      }
      t.Text = Expr.substr(i, j - i);
      i = j;
    } else if (IsIdentStart(c)) {
      int j = i;
      while (j < n && IsIdentChar(Expr[j])) ++j;
      t.Text = Expr.substr(i, j - i);
      // A name is a function only when "(" follows it immediately.
      t.Kind = j < n && Expr[j] == '(' ? tkFunction : tkVariable;
      i = j;
    } else {
      Fail("Некорректный символ"_a, i);
    }
    list.push_back(std::move(t));
  }
  TToken end;
  end.Kind = tkEnd;
  end.Position = n;
  list.push_back(end);
  // Reached only when the whole text has been read, so a failed compilation stores nothing.
  FLists.push_back(std::move(list));
  return static_cast<int>(FLists.size()) - 1;
}

void TsParser::Evaluate(int Handle, AnsiString& Result) {
  Result.clear();
  if (Handle < 0 || Handle >= Count()) return;
  FCurrent = &FLists[Handle];
  FIndex = 0;
  AnsiString value;
  // A literal or number in first place is consumed by neither branch and fails below at position
  // 0.
  if (Current().Kind == tkFunction) {
    value = EvalFunction();
    ++FIndex;
  } else if (Current().Kind == tkVariable) {
    value = EvalVariable(Current().Text);
    ++FIndex;
  }
  if (Current().Kind != tkEnd) Fail("Недопустимая лексема"_a, Current().Position);
  Result = std::move(value);
}

AnsiString TsParser::EvalVariable(const AnsiString& Name) {
  AnsiString value;
  if (OnGetVariable) OnGetVariable(this, Name, value);
  return value;
}

// On entry the current token is the function's name (always followed by "("); on return it is
// the call's ")".
AnsiString TsParser::EvalFunction() {
  const AnsiString name = Current().Text;
  // Skips the name and the "(" that the lexer guaranteed follows it.
  FIndex += 2;
  std::vector<AnsiString> args;
  while (Current().Kind != tkClose) {
    const TToken& t = Current();
    // A comma token has empty text, so the message names no function.
    if (t.Kind == tkComma && args.empty())
      throw ESyntaxError("Пропущен параметр функции "_a + t.Text + AtPosition(t.Position));
    switch (t.Kind) {
      case tkString:
      case tkNumber:
        args.push_back(t.Text);
        break;
      case tkVariable:
        args.push_back(EvalVariable(t.Text));
        break;
      case tkFunction:
        // The nested call returns on its own ")", which the increment below steps over.
        args.push_back(EvalFunction());
        break;
      default:
        // Reached for "(", a comma after a comma, or the end of the text, for example in
        // "STRTOXML(" at position 9.
        throw ESyntaxError("Недопустимый параметр в функции "_a + t.Text + AtPosition(t.Position));
    }
    ++FIndex;
    const TToken& after = Current();
    if (after.Kind != tkClose && after.Kind != tkComma)
      throw ESyntaxError("Недопустимый символ в функции "_a + after.Text + AtPosition(after.Position));
    if (after.Kind == tkComma) ++FIndex;
  }

  // Names match regardless of case, while messages show the name as written. Arguments, and their
  // lookups, are evaluated before an unknown name is reported.
  int index = -1;
  for (int k = 0; k < static_cast<int>(std::size(kBuiltins)); ++k)
    if (CompareText(name, kBuiltins[k].Name) == 0) {
      index = k;
      break;
    }
  if (index < 0) throw ESyntaxError("Неизвестная функция :"_a + name);
  if (static_cast<int>(args.size()) != kBuiltins[index].ArgCount)
    throw ESyntaxError(
        Format("Неверное число параметров в функции %s ожидалось %d:"_sv, name, kBuiltins[index].ArgCount));

  switch (static_cast<TBuiltin>(index)) {
    case bfFormatDate:
      return FormatDate(args[0], args[1]);
    case bfStrToXml:
      return StrToXml(args[0]);
    case bfChkl:
      return Chkl(args[0], args[1], args[2]);
    case bfToday:
      // Ignores the time of day.
      return FormatDateTime("DD.MM.YYYY", Date());
    case bfFormatFloat:
      return FormatFloat(Unquote(args[0]), StrToFloatDef(args[1], 0));
  }
  return AnsiString();
}
