/*
 * Evaluates expressions already stored as chains of TDbfMvValue nodes linked by Next, in prefix
 * order: an operator node comes before its right operand and then its left operand, and a function
 * node before its arguments, the last one first. Eval walks a chain with a cursor that each step
 * moves forward, so every call consumes exactly the nodes of one expression. Names resolve to
 * variable getters, to dataset fields by index, or to handlers registered by name and argument
 * count. FCode owns the chains until ClearCode frees them. FDepth counts the nesting of the Eval
 * calls under way. Every error raises Exception with a text from kMessages.
 */
#include "exchange/dbfmvexpr.h"

#include <charconv>
#include <climits>
#include <cmath>

#include "exchange/usPars.h"
#include "framework/data/DB.h"
#include "framework/base/DateTime.h"
#include "framework/base/Format.h"
#include "framework/base/Text.h"

namespace {

// Indexed by error code; Error passes the entries holding "%s" through Format with the offending
// name.
constexpr const char* kMessages[] = {
    "No error.",
    "Invalid symbol '%s'.",
    "Syntax error.",
    "Undeclared identifier '%s'. ",
    "Unterminated string constant.",
    "Expected constant.",
    "Invalid operand type.",
    "Invalid field type.",
    "Invalid arguments for '%s'.",
    "Expression expected but '%s' found.",
    "Call undefined proc.",
    "Unbound variable.",
    "Identifier '%s' allready exists.",
};

// The values are positions in kMessages, so errExists selects the entry at index 12.
enum { errSyntax = 2, errExpected = 5, errOperand = 6, errField = 7, errProc = 10, errVariable = 11, errExists = 12 };

// The narrow field types count as integers; ToInteger widens them to 32 bits.
bool IsIntegerType(int t) { return t == dmtInteger || t == dmtShort || t == dmtWord || t == dmtByte; }

// The double's decimal form to 15 significant digits, so that 0.29 * 100 counts as 29.
double Decimal15(double x) {
  // Infinity and NaN come back unchanged, without the text round trip.
  if (!std::isfinite(x)) return x;
  char buf[64];
  // 0.29 * 100 is 28.999999999999996 in binary; written to 15 significant digits it becomes "29",
  // which parses back to exactly 29.
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
  // Starting from x means that a failed parse leaves the value unchanged.
  double y = x;
  std::from_chars(buf, r.ptr, y);
  return y;
}

// Half away from zero on the decimal form.
double RoundHalfAway(double x) { return std::round(Decimal15(x)); }

// Saturates instead of overflowing: NaN gives 0, 3e9 gives INT32_MAX, and values in range are
// truncated toward zero.
std::int32_t ClampToInt(double x) {
  if (std::isnan(x)) return 0;
  if (x >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (x <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<std::int32_t>(x);
}

// Keeps the low 32 bits as two's complement, so 2147483648 becomes -2147483648.
std::int32_t WrapInt(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

double Pow10(int n) { return std::pow(10.0, n); }

// x truncated (or rounded half away from zero) to n decimals; a negative n works on tens,
// hundreds and so on.
double ScaleRound(double x, int n, bool round) {
  // The clamp keeps Pow10 finite. Example: ROUND(2.675, 2) gives 267.49999999999997, whose decimal
  // form is 267.5; that rounds to 268, and dividing by 100 gives 2.68.
  n = std::clamp(n, -308, 308);
  auto op = [round](double v) { return round ? std::round(Decimal15(v)) : std::trunc(Decimal15(v)); };
  if (n >= 0) {
    const double p = Pow10(n);
    const double y = x * p;
    // When x * 10^n overflows, x is too large for its decimals to matter, so it is returned as it
    // is.
    if (!std::isfinite(y)) return x;
    return op(y) / p;
  }
  // For a negative n the scaling divides instead: x = 1234 with n = -2 gives 12.34, which
  // truncates to 12 and multiplies back to 1200.
  const double p = Pow10(-n);
  return op(x / p) * p;
}

// Byte-wise and case-sensitive comparison, reduced to -1, 0 or 1.
int CompareBytes(const AnsiString& a, const AnsiString& b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

template <typename T>
int Sign3(T a, T b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

// Compares a with b the way a's type decides (Min, Max).
int CompareByFirst(const TDbfMvValue& a, const TDbfMvValue& b) {
  // A string on the left compares texts. Otherwise a float on either side, or a string on the
  // right, compares as floats, so 2 against "10" gives -1. Everything else compares as integers.
  if (a.Type == dmtString) return CompareBytes(a.Text, TDbfMvExpr::ToString(b));
  if (a.Type == dmtFloat || b.Type == dmtFloat || b.Type == dmtString)
    return Sign3(TDbfMvExpr::ToFloat(a), TDbfMvExpr::ToFloat(b));
  return Sign3(TDbfMvExpr::ToInteger(a), TDbfMvExpr::ToInteger(b));
}

// The widest text StrExpand makes. The width comes from data: capped so that a wild value cannot
// exhaust memory (the same reason FloatToStr caps its width).
constexpr std::int32_t kMaxExpandWidth = 65535;

// s without the spaces at its start (left) and at its end (right).
AnsiString TrimSpaces(const AnsiString& s, bool left, bool right) {
  std::size_t b = 0, e = s.size();
  if (left)
    while (b < e && s[b] == ' ') ++b;
  if (right)
    while (e > b && s[e - 1] == ' ') --e;
  return s.substr(b, e - b);
}

// Example: ("abc", 5) gives "abc  " and ("abc", -5) gives "  abc". ("abcdef", 3) keeps "abc", and
// ("abcdef", -3) keeps "def".
AnsiString StrExpand(const AnsiString& s, std::int32_t n) {
  n = std::clamp(n, -kMaxExpandWidth, kMaxExpandWidth);
  if (n >= 0) {
    AnsiString r = s.substr(0, std::min<std::size_t>(s.size(), static_cast<std::size_t>(n)));
    r.resize(static_cast<std::size_t>(n), ' ');
    return r;
  }
  // After the clamp, -n is at most 65535; widening to 64 bits before negating keeps the sign
  // change exact.
  const std::size_t w = static_cast<std::size_t>(-static_cast<std::int64_t>(n));
  if (s.size() >= w) return s.substr(s.size() - w);
  return AnsiString(w - s.size(), ' ') + s;
}

}  // namespace

// ---- TDbfMvValue ---------------------------------------------------------------------------------

TDbfMvValue& TDbfMvValue::operator=(const TDbfMvValue& o) {
  // Next is copied along with the value, so callers that hand out a copy as a result set Next to
  // nullptr afterwards.
  if (this == &o) return *this;
  Next = o.Next;
  Type = o.Type;
  // AsFloat is zeroed first, and then only the member that Type selects is copied. Strings, node
  // kinds and integers all fall to the AsInteger branch.
  AsFloat = 0;
  switch (Type) {
    case dmtFloat:
      AsFloat = o.AsFloat;
      break;
    case dmtShort:
      AsShort = o.AsShort;
      break;
    case dmtWord:
      AsWord = o.AsWord;
      break;
    case dmtByte:
      AsByte = o.AsByte;
      break;
    default:
      AsInteger = o.AsInteger;
  }
  Text = o.Text;
  return *this;
}

// Each Set* method calls this first, so text left over from an earlier string value never survives
// a change of type.
void TDbfMvValue::Clear() {
  Type = dmtNone;
  AsFloat = 0;
  Text.clear();
}

void TDbfMvValue::SetInteger(std::int32_t v) {
  Clear();
  Type = dmtInteger;
  AsInteger = v;
}

void TDbfMvValue::SetFloat(double v) {
  Clear();
  Type = dmtFloat;
  AsFloat = v;
}

void TDbfMvValue::SetString(AnsiString v) {
  Clear();
  Type = dmtString;
  Text = std::move(v);
}

// Used for nodes whose AsInteger is an index, such as the variable, field and function nodes that
// Eval looks up.
void TDbfMvValue::SetNode(int type, std::int32_t index) {
  Clear();
  Type = type;
  AsInteger = index;
}

AnsiString DbfMvExprMessage(int Code) {
  // An unknown code gives an empty text instead of an error.
  if (Code < 0 || Code >= static_cast<int>(std::size(kMessages))) return AnsiString();
  return kMessages[Code];
}

// ---- TDbfMvExpr ----------------------------------------------------------------------------------

TDbfMvExpr::TDbfMvExpr(TDataSet* ADataSet) : FDataSet(ADataSet) { Reset(); }

// The code chains are freed explicitly because FCode holds raw pointers.
TDbfMvExpr::~TDbfMvExpr() {
  ClearCode();
  FVariables.clear();
  FFunctions.clear();
}

void TDbfMvExpr::Error(int Code, const AnsiString& Name) {
  const AnsiString text = DbfMvExprMessage(Code);
  // The message is formatted only when it holds "%s". Name goes through ShortValue before it is
  // inserted.
  throw Exception(text.find("%s") != AnsiString::npos ? Format(text, ShortValue(Name)) : text);
}

// A null handler is silently ignored.
void TDbfMvExpr::RegisterFunction(const AnsiString& Name, int ArgCount, THandler Handler, int Data) {
  if (!Handler) return;
  const AnsiString upper = UpperCase(Name);
  // The same name with a different argument count is allowed, as with TRUNC/1 and TRUNC/2. A
  // repeat of both name and count raises errExists.
  if (FindFunction(upper, ArgCount) >= 0) Error(errExists, upper);
  FFunctions.push_back(TFunction{upper, ArgCount, Data, std::move(Handler)});
}

// Variables and registered functions are dropped and the built-ins registered again. Stored code
// chains are kept.
void TDbfMvExpr::Reset() {
  FVariables.clear();
  FFunctions.clear();
  RegisterBuiltins();
}

// Each chain owns its nodes; deleting follows Next until nullptr.
void TDbfMvExpr::FreeChain(TDbfMvValue* Code) {
  while (Code) {
    TDbfMvValue* next = Code->Next;
    delete Code;
    Code = next;
  }
}

void TDbfMvExpr::ClearCode() {
  for (TDbfMvValue* code : FCode) FreeChain(code);
  FCode.clear();
}

// Takes ownership of the chain. The returned index is what Evaluate(int) expects.
int TDbfMvExpr::AddCode(TDbfMvValue* Code) {
  FCode.push_back(Code);
  return static_cast<int>(FCode.size()) - 1;
}

// No duplicate check: FindVariable returns the first match, so an earlier variable of the same
// name hides later ones.
int TDbfMvExpr::AddVariable(const AnsiString& Name, TGetter Getter) {
  FVariables.push_back(TVariable{Name, std::move(Getter)});
  return static_cast<int>(FVariables.size()) - 1;
}

int TDbfMvExpr::FindVariable(const AnsiString& Name) const {
  for (std::size_t i = 0; i < FVariables.size(); ++i)
    if (SameText(FVariables[i].Name, Name)) return static_cast<int>(i);
  return -1;
}

// Without a dataset every name counts as no field.
int TDbfMvExpr::FindFieldIndex(const AnsiString& Name) const {
  if (!FDataSet) return -1;
  TField* field = FDataSet->FindField(Name);
  return field ? field->Index() : -1;
}

int TDbfMvExpr::FindFunction(const AnsiString& Name, int ArgCount) const {
  for (std::size_t i = 0; i < FFunctions.size(); ++i)
    if (FFunctions[i].ArgCount == ArgCount && SameText(FFunctions[i].Name, Name)) return static_cast<int>(i);
  return -1;
}

void TDbfMvExpr::Evaluate(int Index, TDbfMvValue& Result) {
  // An index out of range gives an empty (dmtNone) result, not an error.
  Result.Clear();
  if (Index < 0 || Index >= CodeCount()) return;
  Evaluate(FCode[Index], Result);
}

void TDbfMvExpr::Evaluate(const TDbfMvValue* Code, TDbfMvValue& Result) {
  // Eval moves a cursor through the chain but only copies from the nodes. Only the first
  // expression of the chain is evaluated.
  TDbfMvValue* pos = const_cast<TDbfMvValue*>(Code);
  Eval(pos, Result);
  // The result is a copy of a node, so Next would otherwise still point into the chain.
  Result.Next = nullptr;
}

// ---- Conversions ---------------------------------------------------------------------------------

std::int32_t TDbfMvExpr::ToInteger(const TDbfMvValue& V) {
  switch (V.Type) {
    case dmtNone:
      return 0;
    case dmtInteger:
      return V.AsInteger;
    case dmtShort:
      return V.AsShort;
    case dmtWord:
      return V.AsWord;
    case dmtByte:
      return V.AsByte;
    case dmtFloat:
      // Rounded half away from zero on the decimal form, then clamped: 2.5 gives 3, -2.5 gives -3,
      // and a string that is not a number gives 0.
      return ClampToInt(RoundHalfAway(V.AsFloat));
    case dmtString:
      return ClampToInt(RoundHalfAway(StrToFloatDef(V.Text, 0)));
  }
  // Separators and node kinds have no numeric value.
  Error(errOperand);
}

double TDbfMvExpr::ToFloat(const TDbfMvValue& V) {
  switch (V.Type) {
    case dmtNone:
      return 0;
    case dmtFloat:
      return V.AsFloat;
    case dmtString:
      // Text that is not a number reads as 0.
      return StrToFloatDef(V.Text, 0);
  }
  if (IsIntegerType(V.Type)) return ToInteger(V);
  Error(errOperand);
}

AnsiString TDbfMvExpr::ToString(const TDbfMvValue& V) {
  switch (V.Type) {
    case dmtNone:
      return AnsiString();
    case dmtString:
      return V.Text;
    case dmtFloat:
      return FloatToStr(V.AsFloat);
  }
  if (IsIntegerType(V.Type)) return IntToStr(ToInteger(V));
  Error(errOperand);
}

// ---- Evaluation ----------------------------------------------------------------------------------

void TDbfMvExpr::ReadField(int Index, TDbfMvValue& Result) const {
  // A bad index, or having no dataset, counts as an unbound variable rather than a field-type
  // error.
  if (!FDataSet || Index < 0 || Index >= FDataSet->FieldCount()) Error(errVariable);
  TField* field = FDataSet->Fields(Index);
  switch (field->DataType()) {
    case ftString:
    case ftBytes:
    case ftFixedChar:
    case ftWideString:
      Result.SetString(field->AsString());
      break;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      Result.SetInteger(field->AsInteger());
      break;
    // Booleans become 1 or 0. Dates, currency and large integers become floats.
    case ftBoolean:
      Result.SetInteger(field->AsBoolean() ? 1 : 0);
      break;
    case ftFloat:
    case ftCurrency:
    case ftLargeint:
    case ftDate:
    case ftDateTime:
    case ftTimeStamp:
      Result.SetFloat(field->AsFloat());
      break;
    default:
      Error(errField);
  }
}

// Variables take precedence over fields. An unknown name gives an empty string instead of an
// error.
void TDbfMvExpr::ReadByName(const AnsiString& Name, TDbfMvValue& Result) {
  const int v = FindVariable(Name);
  if (v >= 0) {
    Result.Clear();
    FVariables[v].Getter(Result);
    return;
  }
  const int f = FindFieldIndex(Name);
  if (f >= 0)
    ReadField(f, Result);
  else
    Result.SetString(AnsiString());
}

void TDbfMvExpr::EvalArg(TDbfMvValue*& Pos, TDbfMvValue& Result) {
  Eval(Pos, Result);
  // A comma separator evaluates to itself (the default case in Eval), so one leading comma is
  // skipped and the following expression becomes the argument.
  if (Result.Type == dmtComma) Eval(Pos, Result);
}

// The deepest nesting of operands and arguments a chain may have: deeper code is refused
// instead of exhausting the stack.
constexpr int kMaxNesting = 256;

void TDbfMvExpr::Eval(TDbfMvValue*& Pos, TDbfMvValue& Result) {
  // Running off the end of the chain yields dmtNone, which the operators turn into errExpected.
  if (!Pos) {
    Result.Clear();
    return;
  }
  // The guard object raises errSyntax at kMaxNesting levels. Its destructor restores FDepth even
  // when an exception unwinds through it.
  struct TDepth {
    int& Depth;
    explicit TDepth(int& d) : Depth(d) {
      if (Depth >= kMaxNesting) Error(errSyntax);
      ++Depth;
    }
    ~TDepth() { --Depth; }
  } depth(FDepth);
  TDbfMvValue* node = Pos;
  if (node->Type == dmtNone) Error(errExpected);
  // Starting from a copy of the node is what lets constants and separators return themselves.
  Result = *node;
  Result.Next = nullptr;
  // The cursor moves past the node before any operand is read, so the operands are the nodes that
  // follow.
  Pos = node->Next;

  switch (node->Type) {
    case dmtVariable: {
      const int index = node->AsInteger;
      if (index < 0 || index >= static_cast<int>(FVariables.size())) Error(errVariable);
      Result.Clear();
      FVariables[index].Getter(Result);
      return;
    }
    case dmtField:
      ReadField(node->AsInteger, Result);
      return;
    case dmtFunction: {
      const int index = node->AsInteger;
      if (index < 0 || index >= static_cast<int>(FFunctions.size())) Error(errProc);
      Result.Clear();
      // The handler consumes its own arguments from Pos.
      FFunctions[index].Handler(*this, Pos, Result);
      // A dot node closing the argument list is skipped so that the enclosing expression resumes
      // after it.
      if (Pos && Pos->Type == dmtDot) Pos = Pos->Next;
      return;
    }
    case dmtNeg: {
      TDbfMvValue a;
      Eval(Pos, a);
      if (a.Type == dmtNone) Error(errExpected);
      // Strings negate as floats. Integers negate in 64 bits and wrap, so -INT32_MIN stays
      // INT32_MIN.
      if (a.Type == dmtFloat)
        Result.SetFloat(-a.AsFloat);
      else if (a.Type == dmtString)
        Result.SetFloat(-StrToFloatDef(a.Text, 0));
      else if (IsIntegerType(a.Type))
        Result.SetInteger(WrapInt(-static_cast<std::int64_t>(ToInteger(a))));
      else
        Error(errOperand);
      return;
    }
    case dmtNot: {
      TDbfMvValue a;
      Eval(Pos, a);
      // Truth goes through ToInteger, so NOT 0.4 gives 1 because 0.4 rounds to 0.
      Result.SetInteger(ToInteger(a) == 0 ? 1 : 0);
      return;
    }
    case dmtMod:
    case dmtMul:
    case dmtAdd:
    case dmtSub:
    case dmtDiv:
    case dmtLT:
    case dmtGT:
    case dmtLE:
    case dmtGE:
    case dmtEQ:
    case dmtNE:
    case dmtOr:
    case dmtAnd:
      break;
    default:
      return;  // constants and separators stand as they are
  }

  // The right operand comes first in the chain. Both operands are always evaluated, so AND and OR
  // do not short-circuit.
  TDbfMvValue right, left;
  Eval(Pos, right);
  Eval(Pos, left);
  if (left.Type == dmtNone || right.Type == dmtNone) Error(errExpected);
  const int op = node->Type;
  switch (op) {
    case dmtAdd:
    case dmtSub: {
      const bool add = op == dmtAdd;
      // The left operand's type decides. 1 + "2.5" gives the float 3.5, "1" + 2 gives the string
      // "12", and "5" - 2 gives the float 3.
      if (left.Type == dmtFloat) {
        const double r = ToFloat(right);
        Result.SetFloat(add ? left.AsFloat + r : left.AsFloat - r);
      } else if (left.Type == dmtString) {
        if (add)
          Result.SetString(left.Text + ToString(right));
        else
          Result.SetFloat(StrToFloatDef(left.Text, 0) - ToFloat(right));
      } else if (IsIntegerType(left.Type)) {
        const std::int32_t l = ToInteger(left);
        if (right.Type == dmtFloat || right.Type == dmtString) {
          const double r = ToFloat(right);
          Result.SetFloat(add ? l + r : l - r);
        } else {
          // The sum is formed in 64 bits and then wrapped, so INT32_MAX + 1 gives INT32_MIN.
          const std::int64_t r = ToInteger(right);
          Result.SetInteger(WrapInt(add ? l + r : l - r));
        }
      } else {
        Error(errOperand);
      }
      return;
    }
    case dmtMul:
      // Always a float: 2 * 3 gives 6.0.
      Result.SetFloat(ToFloat(left) * ToFloat(right));
      return;
    case dmtDiv: {
      const double d = ToFloat(right);
      const double l = ToFloat(left);
      // Division by zero gives 0 instead of infinity or NaN.
      Result.SetFloat(d == 0 ? 0.0 : l / d);
      return;
    }
    case dmtMod: {
      const std::int32_t d = ToInteger(right);
      const std::int32_t l = ToInteger(left);
      // Both sides are rounded to integers first, so 7.6 mod 2 is 8 mod 2, which is 0. The
      // remainder by -1 is 0 anyway, and INT32_MIN % -1 would overflow.
      Result.SetInteger(d == 0 || d == -1 ? 0 : l % d);
      return;
    }
    case dmtOr: {
      const bool r = ToInteger(right) != 0;
      const bool l = ToInteger(left) != 0;
      Result.SetInteger(l || r ? 1 : 0);
      return;
    }
    case dmtAnd: {
      const bool r = ToInteger(right) != 0;
      const bool l = ToInteger(left) != 0;
      Result.SetInteger(l && r ? 1 : 0);
      return;
    }
    default:
      break;
  }

  int c;
  // The left operand's type decides how both sides compare: 1 < 1.4 compares 1 with ToInteger(1.4)
  // = 1, so it gives 0. Strings compare case-sensitively by bytes.
  if (IsIntegerType(left.Type))
    c = Sign3<std::int32_t>(ToInteger(left), ToInteger(right));
  else if (left.Type == dmtFloat)
    c = Sign3(left.AsFloat, ToFloat(right));
  else if (left.Type == dmtString)
    c = CompareBytes(left.Text, ToString(right));
  else
    Error(errOperand);
  bool holds = false;
  switch (op) {
    case dmtLT:
      holds = c < 0;
      break;
    case dmtGT:
      holds = c > 0;
      break;
    case dmtLE:
      holds = c <= 0;
      break;
    case dmtGE:
      holds = c >= 0;
      break;
    case dmtEQ:
      holds = c == 0;
      break;
    case dmtNE:
      holds = c != 0;
      break;
  }
  Result.SetInteger(holds ? 1 : 0);
}

// ---- Built-in functions --------------------------------------------------------------------------

void TDbfMvExpr::RegisterBuiltins() {
  using V = TDbfMvValue;
  // Arguments arrive last first: a handler of f(a, b) reads b, then a.
  auto arg = [](TDbfMvExpr& e, V*& p) {
    V v;
    e.EvalArg(p, v);
    return v;
  };
  auto reg = [this](const char* name, int count, THandler h) { RegisterFunction(name, count, std::move(h)); };

  reg("IIF", 3, [arg](TDbfMvExpr& e, V*& p, V& r) {
    // All three arguments are evaluated, so both branches run whatever the condition.
    V b = arg(e, p), a = arg(e, p), cond = arg(e, p);
    r = ToInteger(cond) != 0 ? a : b;
    r.Next = nullptr;
  });
  // Dates are floats, as TDateTime values.
  reg("TODAY", 0, [](TDbfMvExpr&, V*&, V& r) { r.SetFloat(Date()); });
  auto datePart = [arg](int part) {
    return [arg, part](TDbfMvExpr& e, V*& p, V& r) {
      Word y, m, d;
      DecodeDate(ToFloat(arg(e, p)), y, m, d);
      r.SetInteger(part == 0 ? y : part == 1 ? m : d);
    };
  };
  reg("YEAR", 1, datePart(0));
  reg("MONTH", 1, datePart(1));
  reg("DAY", 1, datePart(2));
  reg("DATE", 3, [arg](TDbfMvExpr& e, V*& p, V& r) {
    // Read last argument first: year comes from the last written argument and day from the first.
    const std::int32_t year = ToInteger(arg(e, p)), month = ToInteger(arg(e, p)), day = ToInteger(arg(e, p));
    TDateTime date = 0;
    // Parts outside 0..65535, and impossible dates, give date 0 instead of an error. The range
    // check keeps any part from being cut to 16 bits.
    const auto inWord = [](std::int32_t v) { return v >= 0 && v <= 0xFFFF; };
    if (!inWord(year) || !inWord(month) || !inWord(day) || !TryEncodeDate(year, month, day, date)) date = 0;
    r.SetFloat(date);
  });
  reg("TIME", 0, [](TDbfMvExpr&, V*&, V& r) { r.SetFloat(Time()); });
  reg("MIN", 2, [arg](TDbfMvExpr& e, V*& p, V& r) {
    V b = arg(e, p), a = arg(e, p);
    // a is the first written argument, and its type decides the comparison. On a tie MIN gives the
    // second argument and MAX the first.
    r = CompareByFirst(a, b) < 0 ? a : b;
    r.Next = nullptr;
  });
  reg("MAX", 2, [arg](TDbfMvExpr& e, V*& p, V& r) {
    V b = arg(e, p), a = arg(e, p);
    r = CompareByFirst(a, b) < 0 ? b : a;
    r.Next = nullptr;
  });
  reg("TRUNC", 1,
      [arg](TDbfMvExpr& e, V*& p, V& r) { r.SetInteger(ClampToInt(std::trunc(ToFloat(arg(e, p))))); });
  reg("TRUNC", 2, [arg](TDbfMvExpr& e, V*& p, V& r) {
    // The digit count is the last written argument, so the call is TRUNC(x, n). ROUND/2 reads its
    // arguments the same way.
    const std::int32_t n = ToInteger(arg(e, p));
    r.SetFloat(ScaleRound(ToFloat(arg(e, p)), n, false));
  });
  reg("ROUND", 1,
      [arg](TDbfMvExpr& e, V*& p, V& r) { r.SetInteger(ClampToInt(RoundHalfAway(ToFloat(arg(e, p))))); });
  reg("ROUND", 2, [arg](TDbfMvExpr& e, V*& p, V& r) {
    const std::int32_t n = ToInteger(arg(e, p));
    r.SetFloat(ScaleRound(ToFloat(arg(e, p)), n, true));
  });
  reg("LOVER", 1, [arg](TDbfMvExpr& e, V*& p, V& r) { r.SetString(AnsiLowerCase(ToString(arg(e, p)))); });
  reg("UPPER", 1, [arg](TDbfMvExpr& e, V*& p, V& r) { r.SetString(AnsiUpperCase(ToString(arg(e, p)))); });
  reg("CAPITAL", 1, [arg](TDbfMvExpr& e, V*& p, V& r) {
    AnsiString s = AnsiLowerCase(ToString(arg(e, p)));
    // The first byte is uppercased and the rest lowercased.
    if (!s.empty()) s[0] = AnsiUpperChar(s[0]);
    r.SetString(std::move(s));
  });
  // Only spaces go: tabs and line ends belong to the text.
  reg("TRIM", 1, [arg](TDbfMvExpr& e, V*& p, V& r) { r.SetString(TrimSpaces(ToString(arg(e, p)), true, true)); });
  reg("LTRIM", 1, [arg](TDbfMvExpr& e, V*& p, V& r) { r.SetString(TrimSpaces(ToString(arg(e, p)), true, false)); });
  reg("RTRIM", 1, [arg](TDbfMvExpr& e, V*& p, V& r) { r.SetString(TrimSpaces(ToString(arg(e, p)), false, true)); });
  reg("LEN", 1, [arg](TDbfMvExpr& e, V*& p, V& r) {
    // The length is counted in bytes.
    r.SetInteger(static_cast<std::int32_t>(ToString(arg(e, p)).size()));
  });
  reg("POS", 2, [arg](TDbfMvExpr& e, V*& p, V& r) {
    // The call is POS(s, sub). The result is zero-based, -1 when sub is absent, and 0 for an empty
    // sub.
    const AnsiString sub = ToString(arg(e, p)), s = ToString(arg(e, p));
    const std::size_t at = s.find(sub);
    r.SetInteger(at == AnsiString::npos ? -1 : static_cast<std::int32_t>(at));
  });
  reg("COPY", 3, [arg](TDbfMvExpr& e, V*& p, V& r) {
    // The call is COPY(s, start, count). start is zero-based and clamped to 0..length; a negative
    // or oversized count takes the rest of the text.
    const std::int32_t count = ToInteger(arg(e, p)), start = ToInteger(arg(e, p));
    const AnsiString s = ToString(arg(e, p));
    const std::size_t from = static_cast<std::size_t>(std::clamp<std::int64_t>(start, 0, s.size()));
    const std::size_t rest = s.size() - from;
    const std::size_t take = count < 0 || static_cast<std::size_t>(count) > rest ? rest : count;
    r.SetString(s.substr(from, take));
  });
  reg("FORMATDATE", 2, [arg](TDbfMvExpr& e, V*& p, V& r) {
    // The call is FORMATDATE(format, date); FORMATFLOAT reads its arguments the same way, as
    // (format, x).
    const double date = ToFloat(arg(e, p));
    r.SetString(FormatDateTime(ToString(arg(e, p)), date));
  });
  reg("FORMATFLOAT", 2, [arg](TDbfMvExpr& e, V*& p, V& r) {
    const double x = ToFloat(arg(e, p));
    r.SetString(FormatFloat(ToString(arg(e, p)), x));
  });
  reg("FLOATTOSTR", 3, [arg](TDbfMvExpr& e, V*& p, V& r) {
    // Width and decimals come from data: capped so that a wild value cannot exhaust memory.
    const std::int32_t decimals = std::clamp(ToInteger(arg(e, p)), 0, 18);
    const std::int32_t width = std::clamp(ToInteger(arg(e, p)), -255, 255);
    const double x = ToFloat(arg(e, p));
    r.SetString(Format(Format("%%%d.%df", width, decimals), x));
  });
  // Rounds half away from zero, unlike TRUNC.
  reg("INT", 1, [arg](TDbfMvExpr& e, V*& p, V& r) { r.SetInteger(ToInteger(arg(e, p))); });
  reg("ABS", 1, [arg](TDbfMvExpr& e, V*& p, V& r) {
    const V a = arg(e, p);
    // Integers take their absolute value in 64 bits and then wrap, so ABS(INT32_MIN) stays
    // INT32_MIN. Any other type, strings included, gives a float.
    if (IsIntegerType(a.Type)) {
      const std::int64_t v = ToInteger(a);
      r.SetInteger(WrapInt(v < 0 ? -v : v));
    } else {
      r.SetFloat(std::fabs(ToFloat(a)));
    }
  });
  reg("CHAR", 1, [arg](TDbfMvExpr& e, V*& p, V& r) { r.SetString(ToString(arg(e, p))); });
  // Behaves the same as STREXPAND.
  reg("CHAR", 2, [arg](TDbfMvExpr& e, V*& p, V& r) {
    const std::int32_t n = ToInteger(arg(e, p));
    r.SetString(StrExpand(ToString(arg(e, p)), n));
  });
  reg("SIGN", 1, [arg](TDbfMvExpr& e, V*& p, V& r) {
    const double x = ToFloat(arg(e, p));
    // NaN gives 0.
    r.SetInteger(x < 0 ? -1 : x > 0 ? 1 : 0);
  });
  reg("FLOAT", 1, [arg](TDbfMvExpr& e, V*& p, V& r) { r.SetFloat(ToFloat(arg(e, p))); });
  reg("OEMTOANSI", 1, [arg](TDbfMvExpr& e, V*& p, V& r) { r.SetString(OemToChar(ToString(arg(e, p)))); });
  reg("ANSITOOEM", 1, [arg](TDbfMvExpr& e, V*& p, V& r) { r.SetString(CharToOem(ToString(arg(e, p)))); });
  reg("STRREPLACE", 3, [arg](TDbfMvExpr& e, V*& p, V& r) {
    // The call is STRREPLACE(s, from, to). Each byte of s found in from is replaced by the byte at
    // the same position in to, or dropped when to is shorter, so ("a-b", "-", "") gives "ab".
    const AnsiString to = ToString(arg(e, p)), from = ToString(arg(e, p)), s = ToString(arg(e, p));
    AnsiString out;
    out.reserve(s.size());
    for (char c : s) {
      const std::size_t at = from.find(c);
      if (at == AnsiString::npos)
        out += c;
      else if (at < to.size())
        out += to[at];
    }
    r.SetString(std::move(out));
  });
  reg("STREXPAND", 2, [arg](TDbfMvExpr& e, V*& p, V& r) {
    const std::int32_t n = ToInteger(arg(e, p));
    r.SetString(StrExpand(ToString(arg(e, p)), n));
  });
  reg("STRTOXML", 1, [arg](TDbfMvExpr& e, V*& p, V& r) { r.SetString(StrToXml(ToString(arg(e, p)))); });
  reg("FIELDEXISTS", 1, [arg](TDbfMvExpr& e, V*& p, V& r) {
    const AnsiString name = ToString(arg(e, p));
    // Variables count too, not only dataset fields.
    r.SetInteger(e.FindVariable(name) >= 0 || e.FindFieldIndex(name) >= 0 ? 1 : 0);
  });
  reg("VALUEBYNAME", 1, [arg](TDbfMvExpr& e, V*& p, V& r) { e.ReadByName(ToString(arg(e, p)), r); });
  auto narrow = [arg](int type) {
    return [arg, type](TDbfMvExpr& e, V*& p, V& r) {
      const std::int32_t v = ToInteger(arg(e, p));
      // The value is cut to the narrow width: BYTE(300) gives 44 and SHORT(40000) gives -25536.
      r.Clear();
      r.Type = type;
      if (type == dmtShort)
        r.AsShort = static_cast<std::int16_t>(v);
      else if (type == dmtWord)
        r.AsWord = static_cast<std::uint16_t>(v);
      else
        r.AsByte = static_cast<std::uint8_t>(v);
    };
  };
  reg("SHORT", 1, narrow(dmtShort));
  reg("WORD", 1, narrow(dmtWord));
  reg("BYTE", 1, narrow(dmtByte));
}
