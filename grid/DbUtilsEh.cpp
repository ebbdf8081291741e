/*
 * Turns the text of a filter cell into a TSTFilterExpressionEh, and turns values back into such
 * text. TFilterLexer walks the trimmed text with a single position, Pos, that every reader
 * advances. Next yields one operator or one value, and ReadOperand uses OperatorAt as a look-ahead
 * that puts Pos back afterwards. ReadComparison builds one comparison from one or two lexemes.
 * ParseSTFilterExpression reads a comparison, an optional AND or OR and a second comparison, then
 * converts the operands by the expression's value kind; every syntax error goes through Fail,
 * which throws with the whole text appended.
 */
#include "grid/DbUtilsEh.h"

#include <vector>

#include "framework/base/DateTime.h"
#include "framework/base/Format.h"
#include "framework/base/Text.h"

namespace {

// Keyword codes of the lexer.
enum TKeywordEh {
  kwNone = 0,
  kwEqual = 1,
  kwNotEqual = 2,
  kwGreater = 3,
  kwLess = 4,
  kwGreaterOrEqual = 5,
  kwLessOrEqual = 6,
  kwLike = 7,
  kwIn = 8,
  kwAnd = 9,
  kwOr = 10,
  kwNot = 12,
  kwOpenBracket = 14,
  kwNull = 17
};

TFilterOperatorEh OperatorOfKeyword(int Code) {
  // The cast carries the codes kwEqual to kwLike over unchanged, so TFilterOperatorEh must number
  // its first seven operators the same way.
  if (Code >= kwEqual && Code <= kwLike) return static_cast<TFilterOperatorEh>(Code);
  switch (Code) {
    case kwIn:
      return fopIn;
    case kwAnd:
      return fopAnd;
    case kwOr:
      return fopOr;
    case kwNull:
      return fopNull;
    default:
      return fopNone;
  }
}

// Ends a word in ReadKeyword, so that "ANDREW" is one word and no AND, while in "a=b" the word "a"
// stops at the equals sign.
bool IsWordDelimiter(char c) {
  switch (c) {
    case ' ':
    case '!':
    case '"':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '+':
    case ',':
    case '-':
    case '.':
    case '<':
    case '=':
    case '>':
    case '|':
    case '~':
      return true;
    default:
      return static_cast<unsigned char>(c) < 32;
  }
}

// The library's own spellings of the keywords (in this program the English ones; the LIKE
// spelling is empty and skipped).
struct TKeywordSpelling {
  std::string_view Word;
  int Code;
};
// Both sides are upper-cased before comparing, so the mixed-case spellings of the second row match
// the same words as the first row; entries with an empty spelling are passed over.
constexpr TKeywordSpelling KeywordSpellings[] = {
    {"NOT", kwNot}, {"AND", kwAnd}, {"OR", kwOr}, {"LIKE", kwLike}, {"IN", kwIn}, {"NULL", kwNull},
    {"Not", kwNot}, {"AND", kwAnd}, {"OR", kwOr}, {"", kwLike},     {"In", kwIn}, {"Null", kwNull}};

class TFilterLexer {
 public:
  explicit TFilterLexer(std::string_view Text) : FText(Text) {}

  // Public because ReadComparison steps it past the closing parenthesis of an IN list.
  std::size_t Pos = 0;

  void SkipBlanks() {
    while (Pos < FText.size() && FText[Pos] == ' ') ++Pos;
  }
  bool AtEnd() const { return Pos >= FText.size(); }
  char Cur() const { return Pos < FText.size() ? FText[Pos] : '\0'; }

  [[noreturn]] void Fail(std::string_view Message) const {
    throw Exception(AnsiString(Message) + AnsiString(FText));
  }

  // The next lexeme: an operator, or fopValue with Value, or fopNone (end of text, or a word
  // that reads as an empty value).
  TFilterOperatorEh Next(bool AllowList, Variant& Value) {
    SkipBlanks();
    if (AtEnd()) return fopNone;
    // A quote always starts a value, so a quoted 'AND' is never read as a keyword.
    if (Cur() == '\'') {
      Value = ReadOperandList(AllowList);
      return fopValue;
    }
    int code = kwNone;
    const std::size_t start = Pos;
    // A word that is no keyword, such as "Smith", is read again from its start as a value.
    if (!ReadKeyword(code)) {
      Pos = start;
      Value = ReadOperandList(AllowList);
      // Null means nothing could be read, for instance at a ")" with no value before it.
      return Value.IsNull() ? fopNone : fopValue;
    }
    SkipBlanks();
    // NOT takes the following lexeme: NOT LIKE, NOT IN and NOT NULL become the negated operators;
    // anything else yields fopNone, which the callers report as an error.
    if (code == kwNot) {
      Variant ignored;
      switch (Next(false, ignored)) {
        case fopLike:
          return fopNotLike;
        case fopIn:
          return fopNotIn;
        case fopNull:
          return fopNotNull;
        default:
          return fopNone;
      }
    }
    // Only blanks may stand between IN and its parenthesis; the "(" is consumed here and
    // ReadComparison consumes the ")".
    if (code == kwIn) {
      if (Cur() != '(') Fail(SSTFilterOpenBracketExpectedEh);
      ++Pos;
      return fopIn;
    }
    // Symbols and words end here alike, so "~" and "LIKE" both give fopLike, while "(" gives
    // fopNone.
    return OperatorOfKeyword(code);
  }

 private:
  // Reads a symbol or a keyword word at Pos; false (Pos unspecified) when there is none.
  bool ReadKeyword(int& Code) {
    const char c = Cur();
    const char n = Pos + 1 < FText.size() ? FText[Pos + 1] : '\0';
    int width = 1;
    switch (c) {
      case '=':
        Code = kwEqual;
        break;
      case '<':
        // The next character n decides the width: "<=" and "<>" take two characters, a lone "<"
        // one.
        Code = n == '=' ? kwLessOrEqual : n == '>' ? kwNotEqual : kwLess;
        if (n == '=' || n == '>') width = 2;
        break;
      case '>':
        Code = n == '=' ? kwGreaterOrEqual : kwGreater;
        if (n == '=') width = 2;
        break;
      case '!':
        Code = n == '=' ? kwNotEqual : kwNot;
        if (n == '=') width = 2;
        break;
      case '&':
        Code = kwAnd;
        break;
      case '|':
        Code = kwOr;
        break;
      case '~':
        Code = kwLike;
        break;
      case '(':
        Code = kwOpenBracket;
        break;
      default:
        width = 0;
    }
    // A symbol needs no delimiter after it, so "=5" reads "=" and leaves "5" for the value.
    if (width) {
      Pos += width;
      return true;
    }
    std::size_t end = Pos;
    while (end < FText.size() && !IsWordDelimiter(FText[end])) ++end;
    if (end == Pos) return false;
    // Only whole words between delimiters are compared, so "NULLS" is not NULL, while "In("
    // matches IN.
    const AnsiString word = AnsiUpperCase(FText.substr(Pos, end - Pos));
    for (const TKeywordSpelling& k : KeywordSpellings) {
      if (k.Word.empty()) continue;
      if (word == AnsiUpperCase(k.Word)) {
        Code = k.Code;
        Pos = end;
        return true;
      }
    }
    return false;
  }

  // Whether an operator (from = to OR) starts at position P, after blanks. Reads nothing.
  bool OperatorAt(std::size_t P) {
    // Pos is saved and restored around the look-ahead, so the caller's position is unchanged
    // whatever ReadKeyword moved.
    const std::size_t saved = Pos;
    Pos = P;
    SkipBlanks();
    int code = kwNone;
    bool result = false;
    if (!AtEnd() && Cur() != '\'' && ReadKeyword(code)) {
      TFilterOperatorEh op = OperatorOfKeyword(code);
      if (code == kwNot) {
        SkipBlanks();
        int next = kwNone;
        if (!AtEnd() && ReadKeyword(next)) {
          const TFilterOperatorEh n = OperatorOfKeyword(next);
          op = n == fopLike ? fopNotLike : n == fopIn ? fopNotIn : n == fopNull ? fopNotNull : fopNone;
        } else {
          op = fopNone;
        }
      }
      // The range fopEqual..fopOr of the operator type decides; an opening parenthesis maps to
      // fopNone and so does not end a value.
      result = op >= fopEqual && op <= fopOr;
    }
    Pos = saved;
    return result;
  }

  // One value: quoted, or up to a blank before an operator, a parenthesis, a list comma or the
  // end. An empty unquoted value is Null.
  Variant ReadOperand(bool AllowList) {
    if (Cur() == '\'') {
      ++Pos;
      AnsiString value;
      for (;;) {
        // A text that ends inside quotes, such as "'abc", fails here.
        if (AtEnd()) Fail(SSTFilterQuoteAbsentEh);
        if (FText[Pos] == '\'') {
          // Decision: a doubled quote inside a quoted value stands for one quote. The filter row
          // writes a value's quotes doubled, and this is how its text reads back; a value can
          // therefore hold a quote, which a value ending at the next quote could not.
          if (Pos + 1 < FText.size() && FText[Pos + 1] == '\'') {
            value += '\'';
            Pos += 2;
            continue;
          }
          ++Pos;
          break;
        }
        value += FText[Pos++];
      }
      return Variant(value);
    }
    const std::size_t start = Pos;
    while (!AtEnd()) {
      const char c = Cur();
      if (c == '(' || c == ')' || (c == ',' && AllowList)) break;
      // A blank ends the value only before an operator: "John Smith" stays one value, while "a OR
      // b" gives the value "a".
      if (c == ' ' && OperatorAt(Pos)) break;
      ++Pos;
    }
    // The Null lets Next report fopNone and makes ReadOperandList stop.
    if (Pos == start) return Null();
    return Variant(AnsiString(FText.substr(start, Pos - start)));
  }

  Variant ReadOperandList(bool AllowList) {
    Variant first = ReadOperand(AllowList);
    // A single value stays a plain Variant; only a comma after a first value, with lists allowed,
    // makes an array.
    if (!AllowList || first.IsNull() || Cur() != ',') return first;
    std::vector<Variant> values{first};
    while (Cur() == ',') {
      ++Pos;
      Variant v = ReadOperand(AllowList);
      // An empty item ends the list, so "a,b," gives an array of the two values a and b.
      if (v.IsNull()) break;
      values.push_back(v);
    }
    return Variant::ArrayOf(values);
  }

  std::string_view FText;
};

// Reads one comparison into Operator/Operand; false when the rest of the text is empty.
bool ReadComparison(TFilterLexer& Lexer, const TSTFilterExpressionEh& Expression, bool AllowList,
                    TFilterOperatorEh& Operator, Variant& Operand) {
  Lexer.SkipBlanks();
  if (Lexer.AtEnd()) return false;
  Variant value;
  const TFilterOperatorEh l1 = Lexer.Next(AllowList, value);
  if (l1 == fopValue) {
    // For example, "abc" on a string column becomes LIKE abc, "5" on a number column becomes = 5,
    // and "1,2" with lists allowed becomes In of both.
    Operator = value.IsArray() ? fopIn : Expression.ExpressionType == fvkStringEh ? fopLike : fopEqual;
    Operand = value;
    return true;
  }
  // fopNone here covers an empty read, a NOT without LIKE, IN or NULL, and a lone parenthesis.
  if (l1 == fopNone) Lexer.Fail(SSTFilterErrorInExpressionEh);
  const bool list = l1 == fopIn || l1 == fopNotIn;
  const TFilterOperatorEh l2 = Lexer.Next(list && AllowList, value);
  if (l2 == fopValue) {
    Operator = l1;
    Operand = value;
  } else if (l2 == fopNull) {
    // Null may follow only the equality operators: "= Null" becomes fopNull and "<> Null" becomes
    // fopNotNull, both with a Null operand after conversion.
    if (l1 == fopEqual)
      Operator = fopNull;
    else if (l1 == fopNotEqual)
      Operator = fopNotNull;
    else
      Lexer.Fail(SSTFilterUnexpectedBeforeNullEh);
  } else {
    Lexer.Fail(SSTFilterUnexpectedAfterOperatorEh);
  }
  // Covers NOT IN too, since Next reached IN through NOT and consumed the "(" there.
  if (list) {
    Lexer.SkipBlanks();
    if (Lexer.Cur() != ')') Lexer.Fail(SSTFilterCloseBracketExpectedEh);
    ++Lexer.Pos;
  }
  return true;
}

// Arrays are converted item by item, recursively; a text that is no number or no date makes
// StrToFloat or StrToDateTime throw.
Variant ConvertOperand(const Variant& Operand, TFilterValueKindEh Kind) {
  if (Operand.IsArray()) {
    std::vector<Variant> items;
    for (int i = Operand.LowBound(); i <= Operand.HighBound(); ++i)
      items.push_back(ConvertOperand(Operand[i], Kind));
    return Variant::ArrayOf(items);
  }
  switch (Kind) {
    case fvkNumberEh:
      return Variant(StrToFloat(VarToStr(Operand)));
    case fvkDateTimeEh:
      return Variant::FromDate(StrToDateTime(VarToStr(Operand)));
    default:
      return Operand;
  }
}

}  // namespace

// ExpressionType is left alone, so the caller's value kind survives the reset.
void InitSTFilterExpression(TSTFilterExpressionEh& Expression) {
  Expression.Operator1 = fopNone;
  Expression.Operand1 = Null();
  Expression.Relation = fopNone;
  Expression.Operator2 = fopNone;
  Expression.Operand2 = Null();
}

bool ParseSTFilterExpression(std::string_view Text, TSTFilterExpressionEh& Expression) {
  // On a number column with a decimal comma, "1,5" must stay a single number, so lists are
  // switched off and the comma stays inside the value.
  const bool allowList =
      !(Expression.ExpressionType == fvkNumberEh && FormatSettings().DecimalSeparator == ',');
  // The reset comes first, so an empty text never keeps the operators of an earlier parse.
  InitSTFilterExpression(Expression);
  const AnsiString text = Trim(Text);
  if (text.empty()) return false;
  TFilterLexer lexer(text);
  ReadComparison(lexer, Expression, allowList, Expression.Operator1, Expression.Operand1);

  lexer.SkipBlanks();
  bool second = false;
  if (!lexer.AtEnd()) {
    Variant value;
    // Lists are off, since AND, OR, & or | are the only lexemes accepted here.
    const TFilterOperatorEh relation = lexer.Next(false, value);
    if (relation == fopNone) lexer.Fail(SSTFilterIncorrectExpressionEh);
    // Any other lexeme, a value included, is rejected with the relation message.
    if (relation != fopAnd && relation != fopOr) lexer.Fail(SSTFilterUnexpectedRelationEh);
    Expression.Relation = relation;
    ReadComparison(lexer, Expression, allowList, Expression.Operator2, Expression.Operand2);
    lexer.SkipBlanks();
    // Text left after the second comparison fails, so at most two comparisons are accepted.
    if (!lexer.AtEnd()) lexer.Fail(SSTFilterIncorrectExpressionEh);
    second = true;
  }

  // Only operators from = to NOT IN carry an operand; for Null, NotNull and none the operand
  // becomes Null.
  auto convert = [&](TFilterOperatorEh op, Variant& operand) {
    if (op >= fopEqual && op <= fopNotIn)
      operand = ConvertOperand(operand, Expression.ExpressionType);
    else
      operand = Null();
  };
  convert(Expression.Operator1, Expression.Operand1);
  convert(Expression.Operator2, Expression.Operand2);
  return second;
}

TFilterValueKindEh STFilterValueKindOfFieldType(TFieldType DataType) {
  switch (DataType) {
    case ftString:
    case ftBytes:
    case ftMemo:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString:
    case ftGuid:
      return fvkStringEh;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
    case ftFMTBcd:
      return fvkNumberEh;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
      return fvkDateTimeEh;
    case ftBoolean:
      return fvkBooleanEh;
    default:
      return fvkNoneEh;
  }
}

AnsiString STFilterValueToText(const Variant& Value) {
  switch (Value.VarType()) {
    case varDouble:
    case varSingle:
      return FloatToStr(Value.ToDouble());
    case varDate:
      return DateToStr(Value.ToDate());
    default:
      // QuotedStr doubles each inner quote, which ReadOperand reads back as a single quote.
      return QuotedStr(VarToStr(Value));
  }
}
