/*
 * Parses and evaluates report expressions. GetRPN turns infix text into a postfix string:
 * operators become single control bytes, and operands (numbers, quoted texts, bracketed texts,
 * names and whole function calls) stay as text ended by blanks. CalcOPZ walks that string with a
 * value stack, asking OnGetValue for names and bracketed items and CallFunction for calls, whose
 * argument texts go back through Calc, which keeps the postfix form of each source text it has
 * seen. TfrVariables is a name-to-value list compared without regard to case and optionally kept
 * sorted. TfrFunctionSplitter walks an expression, following variables it names, and lists the
 * calls of chosen functions.
 */
#include "reports/FR_Pars.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstring>

#include "framework/base/DateTime.h"
#include "framework/base/Format.h"
#include "framework/base/Text.h"

namespace {

// Operator bytes of the postfix string.
constexpr char opGE = 1, opLE = 2, opNE = 3, opOr = 4, opAnd = 5, opInt = 6, opFrac = 7, opNeg = 9,
               opPlus = 10, opStr = 11, opNot = 12, opMod = 13, opRound = 14;

// Compares bytes as unsigned, so characters above 127 are not taken for blanks or control
// characters.
inline unsigned char U(char c) { return static_cast<unsigned char>(c); }

// Blanks, control characters, operators, parentheses, '[' and ';' end a word; '.', ',' and ']' do
// not, so "1.5" and "a.b" stay one word.
bool IsWordDelimiter(char c) {
  if (U(c) <= ' ') return true;
  switch (c) {
    case '(':
    case ')':
    case '*':
    case '+':
    case '-':
    case '/':
    case '<':
    case '=':
    case '>':
    case '[':
    case ';':
      return true;
    default:
      return false;
  }
}

// A lower number binds tighter, and an operator pops stacked ones while its number is at least
// theirs, so "2+3*4" gives "2 3 4 * +". AND and OR bind like '*' and '/', tighter than
// comparisons, and '(' (5) is never popped by an operator.
int Binding(char op) {
  switch (op) {
    case opGE:
    case opLE:
    case opNE:
    case '<':
    case '=':
    case '>':
      return 3;
    case '+':
    case '-':
    case opNeg:
    case opPlus:
      return 2;
    case '*':
    case '/':
    case opOr:
    case opAnd:
    case opMod:
    case opNot:
      return 1;
    case opInt:
    case opFrac:
    case opStr:
    case opRound:
      return 0;
    case '(':
      return 5;
    default:
      return 4;
  }
}

// Prefix operators are pushed without popping, and later infix operators pop them first: "INT
// 2.5+1" gives "2.5 INT 1 +", that is 3.
bool IsPrefix(char op) {
  return op == opNeg || op == opPlus || op == opNot || op == opInt || op == opFrac || op == opStr ||
         op == opRound;
}

// Keywords are matched without regard to case; words of another length or text give 0.
char KeywordByte(std::string_view w) {
  if (w.size() < 2 || w.size() > 5) return 0;
  char up[6] = {};
  for (std::size_t k = 0; k < w.size(); ++k) up[k] = static_cast<char>(std::toupper(U(w[k])));
  std::string_view u(up, w.size());
  if (u == "INT") return opInt;
  if (u == "FRAC") return opFrac;
  if (u == "ROUND") return opRound;
  if (u == "OR") return opOr;
  if (u == "AND") return opAnd;
  if (u == "NOT") return opNot;
  if (u == "STR") return opStr;
  if (u == "MOD") return opMod;
  return 0;
}

bool IsNumberStart(char c) { return (c >= '0' && c <= '9') || c == ',' || c == '.'; }

// A number text of the expression: "," and "." both stand for the decimal point.
double ReadNumber(std::string_view w) {
  // Texts of 64 characters or more are refused, and the whole text must parse: "1,5" gives 1.5,
  // while "1.2.3" throws EConvertError.
  char buf[64];
  if (w.size() < sizeof buf) {
    for (std::size_t k = 0; k < w.size(); ++k) buf[k] = w[k] == ',' ? '.' : w[k];
    double d = 0;
    auto [end, ec] = std::from_chars(buf, buf + w.size(), d);
    if (ec == std::errc() && end == buf + w.size()) return d;
  }
  throw EConvertError(Format("'%s' не является числом"_a, w));
}

// The quoted text of a postfix string without its outer quotes; every run of single quotes
// inside becomes one quote.
AnsiString Unquote(std::string_view q) {
  // The first character is taken as the opening quote and a closing quote is dropped if present:
  // "'It''s'" gives "It's".
  std::string_view inner = q.substr(1);
  if (!inner.empty() && inner.back() == '\'') inner.remove_suffix(1);
  AnsiString r;
  r.reserve(inner.size());
  for (char c : inner)
    if (c != '\'' || r.empty() || r.back() != '\'') r += c;
  return r;
}

// INT and FRAC first snap a value lying within 1e-10 of an integer onto it.
double Snapped(double d) {
  // E.g. 2.99999999999 snaps to 3, so INT gives 3 rather than 2.
  double r = std::nearbyint(d);
  return std::fabs(d - r) < 1e-10 ? r : d;
}

const Variant& Top(std::vector<Variant>& st, int need) {
  // Throws when fewer than need values are on the stack.
  if (static_cast<int>(st.size()) < need) throw EParserError("Missing operand");
  return st.back();
}

}  // namespace

// An Empty value counts as zero, Null does not, a boolean is zero when false, and anything else is
// compared with 0.
bool frIsZero(const Variant& v) {
  if (v.IsEmpty()) return true;
  if (v.IsNull()) return false;
  if (v.VarType() == varBoolean) return !v.ToBool();
  return v == Variant(0);
}

// ---- Readers -----------------------------------------------------------------------------------

AnsiString frScanWord(std::string_view s, int& pos) {
  // Skips leading blanks and stops at the first delimiter outside double quotes, so "a b" in
  // double quotes stays one word, quotes included; pos ends on the delimiter.
  const int n = static_cast<int>(s.size());
  while (pos < n && U(s[pos]) <= ' ') ++pos;
  const int start = pos;
  bool quoted = false;
  while (pos < n) {
    char c = s[pos];
    if (c == '"')
      quoted = !quoted;
    else if (!quoted && IsWordDelimiter(c))
      break;
    ++pos;
  }
  return AnsiString(s.substr(start, pos - start));
}

// pos must be on the opening quote; doubled quotes are skipped, and the text returned keeps both
// outer quotes. Without a closing quote it runs to the end.
AnsiString frScanQuoted(std::string_view s, int& pos) {
  const int n = static_cast<int>(s.size());
  const int start = pos;
  ++pos;  // the opening quote
  while (pos < n) {
    if (s[pos] == '\'') {
      if (pos + 1 < n && s[pos + 1] == '\'') {
        pos += 2;
        continue;
      }
      ++pos;
      break;
    }
    ++pos;
  }
  return AnsiString(s.substr(start, pos - start));
}

// pos starts on '(' and ends past its matching ')'. Only top-level commas outside single quotes
// split: "F(a,(b,c))" gives "a" and "(b,c)". args may be null just to skip the call; no matching
// ')' throws.
void frScanArguments(std::string_view s, int& pos, std::vector<std::string_view>* args) {
  const int n = static_cast<int>(s.size());
  int depth = 1;
  bool quoted = false;
  int argStart = ++pos;  // after the "("
  for (; pos < n; ++pos) {
    const char c = s[pos];
    if (c == '\'') {
      quoted = !quoted;
    } else if (!quoted) {
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (--depth == 0) {
          if (args) args->push_back(s.substr(argStart, pos - argStart));
          ++pos;
          return;
        }
      } else if (c == ',' && depth == 1) {
        if (args) args->push_back(s.substr(argStart, pos - argStart));
        argStart = pos + 1;
      }
    }
  }
  throw Exception("");
}

// If s[Start] is not '[', the loop stops at once and the result is empty with Finish equal to
// Start. Brackets in quotes do not count: "[a[b]]c" from 0 gives Finish 5 and "a[b]". Without a
// closing bracket Finish becomes the last index.
AnsiString GetBracketedText(std::string_view s, int& Start, int& Finish) {
  const int n = static_cast<int>(s.size());
  if (Start < 0 || Start >= n) {
    Finish = Start;
    return AnsiString();
  }
  int depth = 0;
  bool single = false, dbl = false;
  int i = Start;
  for (; i < n; ++i) {
    char c = s[i];
    if (c == '"' && !single) {
      dbl = !dbl;
    } else if (c == '\'' && !dbl) {
      single = !single;
    } else if (!single && !dbl) {
      if (c == '[') {
        if (depth == 0) Start = i;
        ++depth;
      } else if (c == ']' && depth > 0) {
        --depth;
      }
    }
    if (depth == 0) break;
  }
  if (i >= n) i = n - 1;
  Finish = i;
  if (Finish - Start - 1 <= 0) return AnsiString();
  return AnsiString(s.substr(Start + 1, Finish - Start - 1));
}

namespace {

// The text inside the brackets that open at i; i moves past the closing bracket.
AnsiString TakeBracketed(std::string_view s, int& i) {
  int start = i, fin = i;
  AnsiString inner = GetBracketedText(s, start, fin);
  i = fin + 1;
  return inner;
}

}  // namespace

// ---- Conversion to postfix ---------------------------------------------------------------------

namespace {

// Refuses a text whose parentheses and brackets (outside quoted text) nest deeper than
// frMaxNesting: each level of calls and bracketed texts is an evaluation inside an evaluation.
void CheckNesting(std::string_view s) {
  // Counts '(' and '[' outside single quotes; closers with nothing open are ignored.
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\'') {
      quoted = !quoted;
    } else if (quoted) {
      continue;
    } else if (c == '(' || c == '[') {
      if (++depth > frMaxNesting)
        throw EParserError(Format("Expression nested too deeply at position %d", static_cast<int>(i) + 1));
    } else if ((c == ')' || c == ']') && depth > 0) {
      --depth;
    }
  }
}

// Counts one evaluation inside another for as long as it lasts.
class TDepthGuard {
 public:
  // The limit is checked before counting, so a refused level is never counted (the destructor of a
  // throwing constructor does not run).
  explicit TDepthGuard(int& depth) : FDepth(depth) {
    if (FDepth >= frMaxNesting) throw EParserError("Expression nested too deeply");
    ++FDepth;
  }
  ~TDepthGuard() { --FDepth; }
  TDepthGuard(const TDepthGuard&) = delete;
  TDepthGuard& operator=(const TDepthGuard&) = delete;

 private:
  int& FDepth;
};

}  // namespace

// Numbers and plain operands are followed by a blank, operators are single bytes with none; e.g.
// "a<>-1" gives "a 1 " followed by the opNeg and opNE bytes.
AnsiString TfrParser::GetRPN(std::string_view s) const {
  CheckNesting(s);
  const int n = static_cast<int>(s.size());
  AnsiString out;
  out.reserve(s.size() + 8);
  AnsiString stack;  // operators; the last character is the top
  // operand records whether the last item was an operand; a '-' or '+' at the start, after an
  // operator or after '(' is unary and becomes opNeg or opPlus.
  bool operand = false;

  auto pushOperator = [&](char op) {
    if (!operand) {
      if (op == '-') op = opNeg;
      if (op == '+') op = opPlus;
    }
    if (!IsPrefix(op)) {
      while (!stack.empty() && Binding(op) >= Binding(stack.back())) {
        out += stack.back();
        stack.pop_back();
      }
    }
    stack += op;
    operand = false;
  };

  int i = 0;
  while (i < n) {
    const char c = s[i];
    if (U(c) <= ' ') {
      ++i;
      continue;
    }
    // ';' ends the expression; the text after it is ignored.
    if (c == ';') break;
    if (c == '(') {
      stack += '(';
      operand = false;
      ++i;
      continue;
    }
    // ')' pops back to its '('; an unmatched ')' is ignored.
    if (c == ')') {
      while (!stack.empty() && stack.back() != '(') {
        out += stack.back();
        stack.pop_back();
      }
      if (!stack.empty()) stack.pop_back();
      ++i;
      continue;
    }
    char op = 0;
    switch (c) {
      case '*':
      case '+':
      case '-':
      case '/':
      case '=':
        op = c;
        break;
      case '<':
        op = '<';
        // Two-character operators become one byte; the extra ++i here and the one at 781 step past
        // both characters.
        if (i + 1 < n && s[i + 1] == '>')
          op = opNE, ++i;
        else if (i + 1 < n && s[i + 1] == '=')
          op = opLE, ++i;
        break;
      case '>':
        op = '>';
        if (i + 1 < n && s[i + 1] == '=') op = opGE, ++i;
        break;
      default:
        break;
    }
    if (op) {
      ++i;
      pushOperator(op);
      continue;
    }

    // An operand.
    operand = true;
    const int start = i;
    bool plainWord = false;
    AnsiString w;
    if (c == '%') {  // "%" takes the next character into the operand as it is
      w.assign(s.substr(i, 2));
      i = std::min(i + 2, n);
    }
    if (i < n && s[i] == '\'') {
      w += frScanQuoted(s, i);
    } else if (i < n && s[i] == '[') {
      // A bracketed text keeps its brackets so CalcOPZ reads it as one item.
      w += '[' + TakeBracketed(s, i) + ']';
    } else if (i < n) {
      w += frScanWord(s, i);
      // Only words not begun with '%' and not followed by brackets can be keywords or calls.
      plainWord = c != '%';
      if (i < n && s[i] == '[') {
        w += '[' + TakeBracketed(s, i) + ']';
        plainWord = false;
      }
    }
    if (i == start) ++i;  // a character no reader takes
    if (w.empty()) continue;

    // A number is copied as written; CalcOPZ reads it.
    if (IsNumberStart(w[0])) {
      out += w;
      out += ' ';
      continue;
    }
    if (plainWord) {
      if (char kw = KeywordByte(w)) {
        pushOperator(kw);
        continue;
      }
      // A call is copied unparsed up to its closing ')'; its arguments are parsed only when
      // CalcOPZ calls the function.
      if (i < n && s[i] == '(') {
        int p = i;
        frScanArguments(s, p, nullptr);
        out.append(s.substr(start, p - start));
        i = p;
        continue;
      }
    }
    out += w;
    out += ' ';
  }
  // Leftover operators are flushed, unmatched '(' dropped.
  while (!stack.empty()) {
    if (stack.back() != '(') out += stack.back();
    stack.pop_back();
  }
  return out;
}

// ---- Evaluation --------------------------------------------------------------------------------

Variant TfrParser::CalcOPZ(std::string_view s) {
  // The guard counts nesting across the Calc calls made by functions and array elements.
  TDepthGuard depth(FDepth);
  const int n = static_cast<int>(s.size());
  std::vector<Variant> st;
  st.reserve(8);
  int i = 0;
  while (i < n) {
    const char c = s[i];
    switch (c) {
      case ' ':
        ++i;
        continue;
      case '+':
      case opOr:
      case '-':
      case '*':
      case opAnd:
      case '/':
      case opMod:
      case '<':
      case '=':
      case '>':
      case opGE:
      case opLE:
      case opNE: {
        // The right value is popped and the left one replaced. With 1/0 values OR adds and AND
        // multiplies; comparisons give 1 or 0.
        Top(st, 2);
        Variant r = std::move(st.back());
        st.pop_back();
        Variant& l = st.back();
        switch (c) {
          case '+':
          case opOr:
            l = l + r;
            break;
          case '-':
            l = l - r;
            break;
          case '*':
          case opAnd:
            l = l * r;
            break;
          case '/':
            // A divisor that frIsZero calls zero, an Empty one included, gives 0, e.g. 5/0 gives
            // 0.
            l = frIsZero(r) ? Variant(0) : l / r;
            break;
          case opMod:
            l = VarMod(l, r);
            break;
          case '<':
            l = Variant(l < r ? 1 : 0);
            break;
          case '=':
            l = Variant(l == r ? 1 : 0);
            break;
          case '>':
            l = Variant(l > r ? 1 : 0);
            break;
          case opGE:
            l = Variant(l >= r ? 1 : 0);
            break;
          case opLE:
            l = Variant(l <= r ? 1 : 0);
            break;
          default:
            l = Variant(l != r ? 1 : 0);
            break;
        }
        ++i;
        continue;
      }
      case opNeg:
      case opPlus:
      case opNot:
      case opInt:
      case opFrac:
      case opStr:
      case opRound: {
        Top(st, 1);
        Variant& v = st.back();
        switch (c) {
          case opNeg:
            v = -v;
            break;
          case opNot:
            v = Variant(frIsZero(v) ? 1 : 0);
            break;
          case opInt: {
            // INT and FRAC truncate toward zero: INT(-2.5) is -2, FRAC(-2.5) is -0.5.
            double d = Snapped(v.ToDouble());
            v = Variant(std::trunc(d));
            break;
          }
          case opFrac: {
            double d = Snapped(v.ToDouble());
            v = Variant(d - std::trunc(d));
            break;
          }
          case opStr:
            v = Variant(VarToStr(v));
            break;
          case opRound:
            v = Variant(static_cast<long long>(Round(v.ToDouble())));
            break;
          default:
            break;
        }
        ++i;
        continue;
      }
      // The bracketed text goes to OnGetValue without its brackets and with its case kept; with no
      // handler an empty Variant is pushed.
      case '[': {
        AnsiString inner = TakeBracketed(s, i);
        Variant v;
        if (OnGetValue) OnGetValue(inner, v);
        st.push_back(std::move(v));
        continue;
      }
      case '\'': {
        AnsiString q = frScanQuoted(s, i);
        // A quoted text is pushed without its quotes.
        st.emplace_back(Unquote(q));
        continue;
      }
      default:
        break;
    }

    // A word: a number, TRUE or FALSE, an array element, a call or a name.
    AnsiString w;
    // A '%' item takes two characters plus any word that follows them.
    if (c == '%') {
      w.assign(s.substr(i, 2));
      i = std::min(i + 2, n);
      if (i < n && !IsWordDelimiter(s[i])) w += frScanWord(s, i);
    } else {
      w = frScanWord(s, i);
    }
    // A delimiter that begins no item stops the evaluation.
    if (w.empty()) throw EParserError("Invalid expression");
    if (IsNumberStart(w[0])) {
      st.emplace_back(ReadNumber(w));
      continue;
    }
    // TRUE and FALSE are matched without regard to case.
    if (w.size() == 4 && SameText(w, "TRUE")) {
      st.emplace_back(true);
      continue;
    }
    if (w.size() == 5 && SameText(w, "FALSE")) {
      st.emplace_back(false);
      continue;
    }
    // "A[2]" becomes Calc("GETARRAY(A, 2)"), so array elements are served like a call.
    if (i < n && s[i] == '[') {
      AnsiString inner = TakeBracketed(s, i);
      st.push_back(Calc("GETARRAY(" + w + ", " + inner + ")"));
      continue;
    }
    if (i < n && s[i] == '(') {
      std::vector<std::string_view> args;
      frScanArguments(s, i, &args);
      // Function names, and names at 997, are upper-cased before they are passed on.
      st.push_back(CallFunction(AnsiUpperCase(w), args));
      continue;
    }
    Variant v;
    if (OnGetValue) OnGetValue(AnsiUpperCase(w), v);
    st.push_back(std::move(v));
  }
  // An empty expression gives 0; when several values remain, the first one pushed is returned.
  if (st.empty()) return Variant(0);
  return std::move(st.front());
}

Variant TfrParser::CallFunction(const AnsiString& name, const std::vector<std::string_view>& args) {
  if (static_cast<int>(args.size()) > frMaxFunctionArgs)
    throw EParserError(Format("Too many arguments for %s: at most %d are allowed", name, frMaxFunctionArgs));
  // Missing arguments read as empty texts.
  auto arg = [&](std::size_t k) -> std::string_view {
    return k < args.size() ? args[k] : std::string_view();
  };
  if (name == "COPY") {
    AnsiString text = VarToStr(Calc(arg(0)));
    int start = StrToInt(VarToStr(Calc(arg(1))));
    int count = StrToInt(VarToStr(Calc(arg(2))));
    return Variant(Copy(text, start, count));
  }
  if (name == "IF") {
    // A Null condition (an empty date, say) takes the else branch, as 0 does: a conversion
    // error there would stop every register that has an empty date.
    Variant cond = Calc(arg(0));
    double d = 0;
    // The condition becomes a number (booleans 1 or 0, strings through StrToFloat), then
    // truncated, so 0.5 takes the else branch; only the chosen branch is evaluated.
    if (cond.VarType() == varBoolean)
      d = cond.ToBool() ? 1 : 0;
    else if (cond.IsEmpty() || cond.IsNull())
      d = 0;
    else if (cond.IsString())
      d = StrToFloat(cond.ToString());
    else
      d = cond.ToDouble();
    return Calc(std::trunc(d) != 0 ? arg(1) : arg(2));
  }
  if (name == "STRTODATE") return Variant::FromDate(StrToDate(VarToStr(Calc(arg(0)))));
  if (name == "STRTOTIME") return Variant::FromDate(StrToTime(VarToStr(Calc(arg(0)))));

  Variant val;
  // Other names go to OnFunction with the first three argument texts, or to OnFunction9 with nine,
  // all unevaluated; with neither handler the result is an empty Variant.
  if (OnFunction) {
    OnFunction(name, Variant(arg(0)), Variant(arg(1)), Variant(arg(2)), val);
  } else if (OnFunction9) {
    std::array<Variant, 9> p;
    for (std::size_t k = 0; k < p.size(); ++k) p[k] = Variant(arg(k));
    OnFunction9(name, p, val);
  }
  return val;
}

Variant TfrParser::Calc(std::string_view s) {
  // Memo items and function arguments are evaluated again and again with the same texts; their
  // postfix strings are kept (a few thousand at most, then the store starts afresh).
  auto it = FRPNCache.find(s);
  if (it == FRPNCache.end()) {
    // At the limit the whole store is dropped before the new entry goes in.
    if (FRPNCache.size() >= kRPNCacheLimit) FRPNCache.clear();
    it = FRPNCache.emplace(AnsiString(s), GetRPN(s)).first;
  }
  const AnsiString rpn = it->second;  // a copy: evaluating may call Calc again
  return CalcOPZ(rpn);
}

// ---- TfrVariables ------------------------------------------------------------------------------

int TfrVariables::IndexOf(std::string_view name) const {
  // Names compare without regard to case: sorted lists use a binary search through InsertPoint,
  // unsorted ones a linear scan.
  if (FSorted) {
    int k = InsertPoint(name);
    if (k < Count() && AnsiCompareText(FItems[k].name, name) == 0) return k;
    return -1;
  }
  for (int k = 0; k < Count(); ++k)
    if (AnsiCompareText(FItems[k].name, name) == 0) return k;
  return -1;
}

int TfrVariables::InsertPoint(std::string_view name) const {
  auto it = std::lower_bound(FItems.begin(), FItems.end(), name, [](const Item& item, std::string_view key) {
    return AnsiCompareText(item.name, key) < 0;
  });
  return static_cast<int>(it - FItems.begin());
}

Variant TfrVariables::Value(std::string_view name) const {
  int k = IndexOf(name);
  // A name not found gives Null.
  return k < 0 ? Null() : *FItems[k].value;
}

// A name already present gets its value replaced; a new one goes to its sorted place, or to the
// end when the list is not sorted.
void TfrVariables::SetValue(std::string_view name, const Variant& value) {
  int k = IndexOf(name);
  if (k >= 0) {
    *FItems[k].value = value;
    return;
  }
  Item item{AnsiString(name), std::make_unique<Variant>(value)};
  if (FSorted)
    FItems.insert(FItems.begin() + InsertPoint(name), std::move(item));
  else
    FItems.push_back(std::move(item));
}

AnsiString TfrVariables::Name(int index) const {
  return index >= 0 && index < Count() ? FItems[index].name : AnsiString();
}

// Renaming in a sorted list sorts it again by turning sorting off and on.
void TfrVariables::SetName(int index, const AnsiString& name) {
  if (index < 0 || index >= Count()) return;
  FItems[index].name = name;
  if (FSorted) {
    FSorted = false;
    SetSorted(true);
  }
}

Variant TfrVariables::ValueByIndex(int index) const {
  // An index out of range gives 0, not Null as an unknown name does.
  return index >= 0 && index < Count() ? *FItems[index].value : Variant(0);
}

void TfrVariables::SetValueByIndex(int index, const Variant& value) {
  if (index >= 0 && index < Count()) *FItems[index].value = value;
}

void TfrVariables::Delete(int index) {
  if (index >= 0 && index < Count()) FItems.erase(FItems.begin() + index);
}

void TfrVariables::Clear() {
  while (Count() > 0) Delete(0);
}

// Turning sorting on sorts once; turning it off keeps the current order.
void TfrVariables::SetSorted(bool value) {
  if (value && !FSorted)
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const Item& a, const Item& b) { return AnsiCompareText(a.name, b.name) < 0; });
  FSorted = value;
}

// ---- TfrFunctionSplitter -----------------------------------------------------------------------

namespace {
// Deeper than this, nested calls and bracketed texts are not looked into.
constexpr int kMaxSplitDepth = 64;
// The most variables one Split follows (each mention counts): variables that name others many
// times would otherwise make the work grow exponentially with their number.
constexpr int kMaxSplitSteps = 4096;
}  // namespace

// Any pointer may be null: without FMatchFuncs or FSplitTo nothing is collected, without
// FVariables no variable is followed.
TfrFunctionSplitter::TfrFunctionSplitter(TStrings* AMatchFuncs, TStrings* ASplitTo, TfrVariables* AVariables)
    : FMatchFuncs(AMatchFuncs), FSplitTo(ASplitTo), FVariables(AVariables) {}

// Each top-level call starts with an empty path and step count.
void TfrFunctionSplitter::Split(std::string_view s) {
  FPath.clear();
  FSteps = 0;
  DoSplit(s, 0);
}

void TfrFunctionSplitter::SplitVariable(int index, int depth) {
  // FPath holds the variables now being expanded, so A naming B naming A stops at the second A.
  if (std::find(FPath.begin(), FPath.end(), index) != FPath.end()) return;  // names itself
  if (++FSteps > kMaxSplitSteps) return;
  FPath.push_back(index);
  // The variable's value is split as expression text, one level deeper.
  DoSplit(VarToStr(FVariables->ValueByIndex(index)), depth + 1);
  FPath.pop_back();
}

void TfrFunctionSplitter::DoSplit(std::string_view text, int depth) {
  if (depth > kMaxSplitDepth) return;
  const AnsiString s = Trim(text);
  // A text that begins with a quote is a literal and is skipped whole.
  if (s.empty() || s[0] == '\'') return;
  const int n = static_cast<int>(s.size());
  int i = 0;
  while (i < n) {
    // Blanks before an item are skipped, so calls inside a bracketed text that follows a blank
    // (" [") are collected too. Kept so on purpose: templates write "SUM(x) + [Total]" with
    // blanks, and their aggregates must all be found.
    while (i < n && U(s[i]) <= ' ') ++i;
    if (i >= n) break;
    int j = i;
    // A bracketed text that names a variable is followed as that variable; otherwise its inside is
    // split.
    if (s[j] == '[') {
      AnsiString inner = TakeBracketed(s, i);
      int k = FVariables ? FVariables->IndexOf(inner) : -1;
      if (k >= 0)
        SplitVariable(k, depth);
      else
        DoSplit(inner, depth + 1);
      continue;
    }
    if (s[j] == '\'') {  // a literal inside the expression holds no calls
      frScanQuoted(s, j);
      i = j;
      continue;
    }
    // A word followed by '(' is a call: its arguments are split first, so with SUM and AVG both
    // listed, "SUM(AVG(x))" adds "AVG(x)" before "SUM(AVG(x))".
    AnsiString w = frScanWord(s, j);
    if (j < n && s[j] == '(') {
      std::vector<std::string_view> args;
      frScanArguments(s, j, &args);
      for (std::string_view a : args) DoSplit(a, depth + 1);
      if (!w.empty() && FMatchFuncs && FSplitTo && FMatchFuncs->IndexOf(w) >= 0)
        FSplitTo->Add(Trim(std::string_view(s).substr(i, j - i)));
    } else {
      int k = !w.empty() && FVariables ? FVariables->IndexOf(w) : -1;
      if (k >= 0) {
        SplitVariable(k, depth);
      } else if (j < n && s[j] != 0 && std::strchr("\r *+-/<=>", s[j]) != nullptr) {
        ++j;
      } else if (w.empty()) {
        // Nothing could be read, e.g. at a stray ')', so the rest of the text is left unscanned.
        break;
      }
    }
    i = j;
  }
}
