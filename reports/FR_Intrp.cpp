#include "reports/FR_Intrp.h"

#include <initializer_list>
#include <map>
#include <string_view>
#include <vector>

#include "framework/base/Format.h"
#include "framework/base/Text.h"

namespace {

const char* const kNeedSemicolonOrEnd = "Need \";\" or \"end\" here";
const char* const kNeedThen = "Need \"then\" here";
const char* const kNeedSemicolonOrUntil = "Need \";\" or \"until\" here";
const char* const kNeedDo = "Need \"do\" here";
const char* const kNeedTo = "Need \"to\" here";
const char* const kGotoNumber = "\"goto\" label must be a number";
const char* const kNeedAssign = "Need \":=\" here";
const char* const kNeedRParen = "Need \")\" here";
const char* const kNeedRBracket = "Need \"]\" here";
const char* const kNeedCommaOrRParen = "Need \",\" or \")\" here";
const char* const kExpressionExpected = "Expression expected";
const char* const kUnterminatedText = "Unterminated string";
const char* const kScriptTooLong = "Script is too long";
const char* const kTooDeep = "Nesting is too deep here";

constexpr char kCondJump = 1, kJump = 2, kCall = 3;
constexpr int kMaxTarget = 0xFFFF;
// The deepest nesting of statements and of operands the compiler follows (the expression
// parser allows the same): deeper scripts are an error, not a stack overflow.
constexpr int kMaxNesting = frMaxNesting;
// The most characters of a token the compiler reads at once.
constexpr int kTokenView = 32;

inline unsigned char U(char c) { return static_cast<unsigned char>(c); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return IsCharAlpha(c); }
bool IsNameChar(char c) { return IsCharAlphaNumeric(c) || c == '.' || c == '_'; }
bool StartsWith(const AnsiString& s, std::string_view p) { return s.compare(0, p.size(), p) == 0; }

AnsiString TargetBytes(int target) {
  AnsiString t(2, '\0');
  t[0] = static_cast<char>(target & 0xFF);
  t[1] = static_cast<char>((target >> 8) & 0xFF);
  return t;
}

int TargetOf(const AnsiString& line) {
  if (line.size() < 3) return -1;
  return U(line[1]) | (U(line[2]) << 8);
}

// One compilation: the source joined into one buffer, a position in it, and the code lines made
// so far. Comments are cut out of the buffer as the token reader meets them; their positions are
// kept so that an error position can be mapped back onto the source as written.
class TScriptCompiler {
 public:
  TScriptCompiler(const TStrings& source, const TfrParser& parser) : FParser(parser) {
    for (int k = 0; k < source.Count(); ++k) {
      AnsiString line = source.Get(k);
      for (char& c : line)
        if (c == '\t') c = ' ';
      FBuf += line;
      FBuf += '\r';
    }
    FSource = FBuf;
  }

  void Compile(TStrings& code, TStrings& errors) {
    // A script of blanks and comments only has no statement: it compiles to nothing.
    const int save = FCur;
    const bool blank = GetToken() == " ";
    FCur = save;
    if (!blank) Statement();
    if (!FError) ResolveGotos();
    if (!FError) ConvertToPostfix();
    if (FError) {
      errors.Add(FErrorText);
      return;
    }
    for (const AnsiString& line : FCode) code.Add(line);
  }

 private:
  // ---- Tokens ----------------------------------------------------------------------------------
  int Len() const { return static_cast<int>(FBuf.size()); }
  char At(int p) const { return p < Len() ? FBuf[p] : '\0'; }

  void SkipBlanks() {
    while (FCur < Len() && U(FBuf[FCur]) < 33) ++FCur;
  }

  // The next token in upper case ("" read as one blank); FTokStart is where it begins. Only its
  // first kTokenView characters are read: no construct looks further (keywords are shorter,
  // and every other token is read again from FTokStart by the construct that takes it), so a
  // long run without blanks, such as "1+1+...+1", is not read again at each of its operators.
  // A comment further in the token is cut when the reading gets there.
  AnsiString GetToken() {
    for (;;) {
      SkipBlanks();
      FTokStart = FCur;
      int p = FCur;
      bool quoted = false, cut = false;
      while (p < Len() && U(FBuf[p]) >= 33 && p - FTokStart < kTokenView) {
        char c = FBuf[p];
        if (c == '\'') {
          quoted = !quoted;
        } else if (!quoted && (c == '{' || (c == '/' && At(p + 1) == '/'))) {
          CutComment(p);
          cut = true;
          break;
        }
        ++p;
      }
      if (cut) continue;  // read the token again without the comment
      FCur = p;
      if (p == FTokStart) return " ";
      return AnsiUpperCase(std::string_view(FBuf).substr(FTokStart, p - FTokStart));
    }
  }

  // A "{...}" comment is cut out of the line, so "1{c}2" reads as 12; a "//" comment is cut up
  // to the line end, which stays.
  void CutComment(int p) {
    int end;
    if (FBuf[p] == '{') {
      std::size_t close = FBuf.find('}', p);
      end = close == AnsiString::npos ? Len() : static_cast<int>(close) + 1;
      FBuf.erase(p, end - p);
      FComments.push_back({p, end - p});
    } else {
      std::size_t cr = FBuf.find('\r', p);
      end = cr == AnsiString::npos ? Len() : static_cast<int>(cr);
      FBuf.erase(p, end - p);
      FComments.push_back({p, end - p});
    }
  }

  // ---- Errors ----------------------------------------------------------------------------------
  void Error(const char* message) { ErrorAt(FTokStart, message); }

  void ErrorAt(int pos, std::string_view message) {
    if (FError) return;
    FError = true;
    for (auto it = FComments.rbegin(); it != FComments.rend(); ++it)
      if (it->start <= pos) pos += it->length;
    const int n = static_cast<int>(FSource.size());
    if (pos >= n) pos = n - 1;  // past the end: the end of the last line
    if (pos < 0) pos = 0;
    int line = 1, lineStart = 0;
    for (int k = 0; k < pos; ++k)
      if (FSource[k] == '\r') ++line, lineStart = k + 1;
    FErrorText = "Line " + IntToStr(line) + "/" + IntToStr(pos - lineStart + 1) + ": " + AnsiString(message);
  }

  // ---- Code ------------------------------------------------------------------------------------
  int Emit(AnsiString line) {
    if (static_cast<int>(FCode.size()) >= kMaxTarget) {
      Error(kScriptTooLong);
      return 0;
    }
    FCode.push_back(std::move(line));
    FCodePos.push_back(FStatementPos);
    return static_cast<int>(FCode.size()) - 1;
  }
  int Next() const { return static_cast<int>(FCode.size()); }
  void SetTarget(int line, int target) {
    if (line < 0 || line >= Next()) return;
    AnsiString t = TargetBytes(target);
    FCode[line][1] = t[0];
    FCode[line][2] = t[1];
  }

  // Counts one level of nesting for as long as it lasts; past kMaxNesting it is an error at the
  // token where it happens.
  class TNesting {
   public:
    explicit TNesting(TScriptCompiler& c) : FC(c) {
      if (++FC.FDepth > kMaxNesting) {
        FC.SkipBlanks();
        FC.ErrorAt(FC.FCur, kTooDeep);
      }
    }
    ~TNesting() { --FC.FDepth; }
    TNesting(const TNesting&) = delete;
    TNesting& operator=(const TNesting&) = delete;

   private:
    TScriptCompiler& FC;
  };

  // ---- Statements ------------------------------------------------------------------------------
  // An empty statement stands only before END, END; and UNTIL, where the token is left for the
  // enclosing construct: "while 1 do" with nothing after it, or "begin ; end", is an error.
  void Statement() {
    if (FError) return;
    TNesting nesting(*this);
    if (FError) return;
    const int save = FCur;
    AnsiString t = GetToken();
    FStatementPos = FTokStart;
    if (t == "BEGIN") {
      Block();
    } else if (t == "IF") {
      If();
    } else if (t == "REPEAT") {
      Repeat();
    } else if (t == "WHILE") {
      While();
    } else if (t == "FOR") {
      For();
    } else if (t == "GOTO") {
      Goto();
    } else if (t == "END" || t == "END;" || t == "UNTIL") {
      FCur = save;  // an empty statement; the token belongs to the enclosing construct
    } else if (int d = LabelDigits(FTokStart); d > 0) {
      FLabels.emplace(FBuf.substr(FTokStart, d + 1), Next());  // the first label of a name counts
      FCur = FTokStart + d + 1;
      Statement();
    } else {
      FCur = FTokStart;
      Simple();
    }
  }

  // Digits directly followed by ":" (not ":=") at p: the number of digits, else 0.
  int LabelDigits(int p) const {
    int d = 0;
    while (IsDigit(At(p + d))) ++d;
    if (d == 0 || At(p + d) != ':' || At(p + d + 1) == '=') return 0;
    return d;
  }

  void Block() {
    for (;;) {
      Statement();
      if (FError) return;
      AnsiString t = GetToken();
      if (t[0] == ';') {
        FCur = FTokStart + 1;
        continue;
      }
      if (t == "END" || t == "END;") {
        FCur = FTokStart + 3;
        return;
      }
      Error(kNeedSemicolonOrEnd);
      return;
    }
  }

  void If() {
    AnsiString cond = Expression();
    if (FError) return;
    if (GetToken() != "THEN") return Error(kNeedThen);
    int cj = Emit("\x01  " + cond);
    Statement();
    if (FError) return;
    const int save = FCur;
    if (GetToken() == "ELSE") {
      int j = Emit("\x02  ");
      SetTarget(cj, Next());
      Statement();
      if (FError) return;
      SetTarget(j, Next());
    } else {
      FCur = save;
      SetTarget(cj, Next());
    }
  }

  void Repeat() {
    const int first = Next();
    for (;;) {
      Statement();
      if (FError) return;
      AnsiString t = GetToken();
      if (t[0] == ';') {
        FCur = FTokStart + 1;
        continue;
      }
      if (t == "UNTIL") break;
      return Error(kNeedSemicolonOrUntil);
    }
    AnsiString cond = Expression();
    if (FError) return;
    Emit(kCondJump + TargetBytes(first) + cond);
  }

  void While() {
    AnsiString cond = Expression();
    if (FError) return;
    if (GetToken() != "DO") return Error(kNeedDo);
    int cj = Emit("\x01  " + cond);
    Statement();
    if (FError) return;
    Emit(kJump + TargetBytes(cj));
    SetTarget(cj, Next());
  }

  void For() {
    SkipBlanks();
    AnsiString name = ReadName();
    AnsiString t = GetToken();
    if (!StartsWith(t, ":=")) return Error(kNeedAssign);
    if (name.empty()) return Error(kExpressionExpected);
    FCur = FTokStart + 2;
    AnsiString from = Expression();
    if (FError) return;
    Emit(name + " " + from);
    if (GetToken() != "TO") return Error(kNeedTo);
    AnsiString to = Expression();
    if (FError) return;
    if (GetToken() != "DO") return Error(kNeedDo);
    int cj = Emit("\x01  " + name + "<=" + to);
    Statement();
    if (FError) return;
    Emit(name + " " + name + "+1");
    Emit(kJump + TargetBytes(cj));
    SetTarget(cj, Next());
  }

  void Goto() {
    GetToken();
    int d = 0;
    while (IsDigit(At(FTokStart + d))) ++d;
    if (d == 0) return Error(kGotoNumber);
    AnsiString digits = FBuf.substr(FTokStart, d);
    FGotos.push_back({Next(), digits, FTokStart});
    Emit(kJump + digits);
    FCur = FTokStart + d;
  }

  // An assignment, a call of a name without arguments, or an expression statement.
  void Simple() {
    SkipBlanks();
    const int start = FCur;
    if (!IsLetter(At(FCur))) {
      AnsiString e = Expression();
      if (!FError) Emit(kCall + e);
      return;
    }
    AnsiString name = ReadName();
    if (At(FCur) == '(') {  // a call
      FCur = start;
      AnsiString e = Expression();
      if (!FError) Emit(kCall + e);
      return;
    }
    AnsiString index;
    bool element = false;
    if (At(FCur) == '[') {
      ++FCur;
      index = Expression();
      if (FError) return;
      if (GetToken()[0] != ']') return Error(kNeedRBracket);
      FCur = FTokStart + 1;
      element = true;
    }
    const int save = FCur;
    AnsiString t = GetToken();
    if (StartsWith(t, ":=")) {
      FCur = FTokStart + 2;
      AnsiString e = Expression();
      if (FError) return;
      if (element)
        Emit(kCall + ("SETARRAY(" + name + ", " + index + ", " + e + ")"));
      else
        Emit(name + " " + e);
      return;
    }
    // A name alone is a call only before ";", END, ELSE, a zero byte or the end of the script.
    if (!element && (t[0] == ';' || t == "END" || t == "END;" || t == "ELSE" || t == " ")) {
      FCur = save;
      Emit(kCall + name + "(0)");
      return;
    }
    Error(kNeedAssign);
  }

  // ---- Expressions: checked for syntax and copied as written -------------------------------------
  AnsiString Expression() {
    SkipBlanks();
    const int start = FCur;
    Expr();
    if (FError) return AnsiString();
    return Trim(std::string_view(FBuf).substr(start, FCur - start));
  }

  // Takes the next token's leading operator, the first of `ops` it starts with (FCur after it);
  // false, with FCur unchanged, when it starts with none.
  bool TakeOperator(std::initializer_list<std::string_view> ops) {
    const int save = FCur;
    AnsiString t = GetToken();
    for (std::string_view op : ops)
      if (StartsWith(t, op)) {
        FCur = FTokStart + static_cast<int>(op.size());
        return true;
      }
    FCur = save;
    return false;
  }

  void Expr() {
    SimpleExpr();
    if (!FError && TakeOperator({">=", "<=", "<>", ">", "<", "="})) SimpleExpr();
  }

  // term { ("+" | "-" | OR) term }
  void SimpleExpr() {
    do Term();
    while (!FError && TakeOperator({"+", "-", "OR"}));
  }

  // factor { ("*" | "/" | AND | MOD) factor }
  void Term() {
    do Factor();
    while (!FError && TakeOperator({"*", "/", "AND", "MOD"}));
  }

  void Factor() {
    if (FError) return;
    TNesting nesting(*this);
    if (FError) return;
    AnsiString t = GetToken();
    const char c = At(FTokStart);
    if (c == '(') {
      FCur = FTokStart + 1;
      Expr();
      if (FError) return;
      if (GetToken()[0] != ')') return Error(kNeedRParen);
      FCur = FTokStart + 1;
    } else if (c == '[') {
      int start = FTokStart, finish = FTokStart;
      GetBracketedText(FBuf, start, finish);
      if (At(finish) != ']' || finish == start) return Error(kNeedRBracket);
      FCur = finish + 1;
    } else if (c == '+' || c == '-') {
      FCur = FTokStart + 1;
      Expr();
    } else if (t == "NOT") {
      FCur = FTokStart + 3;
      Expr();
    } else if (IsLetter(c)) {
      FCur = FTokStart;
      ReadName();
      if (At(FCur) == '[') {
        ++FCur;
        Expr();
        if (FError) return;
        if (GetToken()[0] != ']') return Error(kNeedRBracket);
        FCur = FTokStart + 1;
      } else if (At(FCur) == '(') {
        ++FCur;
        Arguments();
      }
    } else if (c == '\'') {
      int p = FTokStart + 1;
      for (;;) {
        if (p >= Len()) return Error(kUnterminatedText);
        if (FBuf[p] == '\'') {
          if (At(p + 1) == '\'') {
            p += 2;
            continue;
          }
          break;
        }
        ++p;
      }
      FCur = p + 1;
    } else if (IsDigit(c)) {
      int p = FTokStart;
      while (IsDigit(At(p))) ++p;
      if (At(p) == '.' && IsDigit(At(p + 1))) {
        ++p;
        while (IsDigit(At(p))) ++p;
      }
      FCur = p;
    } else {
      Error(kExpressionExpected);
    }
  }

  // After the "(" of a call: ")" or expressions separated by "," and closed by ")".
  void Arguments() {
    const int save = FCur;
    if (GetToken()[0] == ')') {
      FCur = FTokStart + 1;
      return;
    }
    FCur = save;
    for (;;) {
      Expr();
      if (FError) return;
      AnsiString t = GetToken();
      if (t[0] == ',') {
        FCur = FTokStart + 1;
        continue;
      }
      if (t[0] == ')') {
        FCur = FTokStart + 1;
        return;
      }
      return Error(kNeedCommaOrRParen);
    }
  }

  // A letter, then letters, digits, "." and "_"; "" when no letter stands at the position.
  AnsiString ReadName() {
    const int start = FCur;
    if (!IsLetter(At(FCur))) return AnsiString();
    while (FCur < Len() && IsNameChar(FBuf[FCur])) ++FCur;
    return FBuf.substr(start, FCur - start);
  }

  // ---- After the statement ---------------------------------------------------------------------
  void ResolveGotos() {
    for (const GotoRef& g : FGotos) {
      auto it = FLabels.find(g.digits + ":");
      if (it == FLabels.end()) return ErrorAt(g.pos, "Undefined label \"" + g.digits + "\"");
      FCode[g.line] = kJump + TargetBytes(it->second);
    }
  }

  void ConvertToPostfix() {
    for (std::size_t k = 0; k < FCode.size(); ++k) {
      AnsiString& line = FCode[k];
      try {
        switch (line[0]) {
          case kCondJump:
            line = line.substr(0, 3) + FParser.GetRPN(std::string_view(line).substr(3));
            break;
          case kJump:
            break;
          case kCall:
            line = kCall + FParser.GetRPN(std::string_view(line).substr(1));
            break;
          default: {
            std::size_t blank = line.find(' ');
            if (blank == AnsiString::npos) break;
            line = line.substr(0, blank + 1) + FParser.GetRPN(std::string_view(line).substr(blank + 1));
            break;
          }
        }
      } catch (const Exception&) {
        return ErrorAt(FCodePos[k], kExpressionExpected);
      }
    }
  }

  struct Comment {
    int start;
    int length;
  };
  struct GotoRef {
    int line;
    AnsiString digits;
    int pos;
  };

  const TfrParser& FParser;
  AnsiString FBuf;     // the joined source, comments cut out as they are met
  AnsiString FSource;  // the joined source as written
  int FCur = 0;
  int FTokStart = 0;
  int FDepth = 0;
  int FStatementPos = 0;
  std::vector<Comment> FComments;
  bool FError = false;
  AnsiString FErrorText;
  std::vector<AnsiString> FCode;
  std::vector<int> FCodePos;  // source position of the statement that made each code line
  std::map<AnsiString, int> FLabels;
  std::vector<GotoRef> FGotos;
};

}  // namespace

TfrInterpretator::TfrInterpretator() : FParser(std::make_unique<TfrParser>()) {
  FParser->OnGetValue = [this](const AnsiString& name, Variant& value) { GetValue(name, value); };
  FParser->OnFunction = [this](const AnsiString& name, const Variant& p1, const Variant& p2,
                               const Variant& p3, Variant& val) { DoFunction(name, p1, p2, p3, val); };
}

TfrInterpretator::~TfrInterpretator() = default;

void TfrInterpretator::GetValue(const AnsiString&, Variant&) {}
void TfrInterpretator::SetValue(const AnsiString&, const Variant&) {}
void TfrInterpretator::DoFunction(const AnsiString&, const Variant&, const Variant&, const Variant&,
                                  Variant&) {}

void TfrInterpretator::PrepareScript(const TStrings& MemoFrom, TStrings& MemoTo, TStrings& MemoErr) {
  MemoTo.Clear();
  MemoErr.Clear();
  TScriptCompiler compiler(MemoFrom, *FParser);
  compiler.Compile(MemoTo, MemoErr);
}

void TfrInterpretator::DoScript(const TStrings& Memo) {
  const int n = Memo.Count();
  int i = 0;
  while (i >= 0 && i < n) {
    const AnsiString line = Memo.Get(i);
    if (line.empty()) {
      ++i;
      continue;
    }
    switch (line[0]) {
      case kCondJump: {
        if (line.size() < 3) return;
        Variant v = FParser->CalcOPZ(std::string_view(line).substr(3));
        i = frIsZero(v) ? TargetOf(line) : i + 1;
        break;
      }
      case kJump:
        i = TargetOf(line);
        break;
      case kCall: {
        std::string_view call = std::string_view(line).substr(1);
        if (call.size() == 7 && SameText(call, "EXIT(0)")) return;
        FParser->CalcOPZ(call);
        ++i;
        break;
      }
      default: {
        std::size_t p = 0;
        while (p < line.size() && U(line[p]) <= ' ') ++p;
        std::size_t blank = line.find(' ', p);
        if (blank == AnsiString::npos) blank = line.size();
        AnsiString name = line.substr(p, blank - p);
        Variant v = FParser->CalcOPZ(blank < line.size() ? std::string_view(line).substr(blank + 1) : "");
        SetValue(name, v);
        ++i;
        break;
      }
    }
  }
}

void TfrInterpretator::CollectFunctionCalls(const TStrings& Memo, TStrings* MatchFuncs, TStrings* SplitTo,
                                            TfrVariables* Variables) {
  TfrFunctionSplitter splitter(MatchFuncs, SplitTo, Variables);
  for (int k = 0; k < Memo.Count(); ++k) {
    const AnsiString line = Memo.Get(k);
    if (line.empty()) continue;
    switch (line[0]) {
      case kCondJump:
        if (line.size() > 3) splitter.Split(std::string_view(line).substr(3));
        break;
      case kJump:
        break;
      case kCall:
        splitter.Split(std::string_view(line).substr(1));
        break;
      default: {
        std::size_t blank = line.find(' ');
        if (blank != AnsiString::npos) splitter.Split(std::string_view(line).substr(blank + 1));
        break;
      }
    }
  }
}
