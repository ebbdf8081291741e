// Filter expressions of the grid's filter row: the text a user types into a column's filter cell
// becomes one or two comparisons of the column's field with typed values, joined by AND or OR.
//
// The grammar the parser accepts (blanks between the parts are free):
//
//   expression := comparison [ relation comparison ]
//   relation   := "AND" | "OR" | "&" | "|"
//   comparison := values                       a bare value: ~ for texts, = for the others;
//                                              several (a list) mean In
//               | operator values              = <> != > < >= <= ~ !~ LIKE, NOT LIKE, ...
//               | ( "In" | "!In" | "NOT IN" ) "(" values ")"
//               | ( "=" | "<>" | "!=" ) "Null"
//   values     := value { "," value }          (lists only where allowed, see below)
//   value      := "'" text "'"                 a quote inside is written twice: 'O''Brien'
//               | text                         up to a blank followed by an operator, a
//                                              parenthesis, a comma (in a list) or the end
//
// Keywords are read without regard to case. A comma separates list values except for a number
// column while the decimal separator is a comma. The operands are then converted by the column's
// kind: numbers by StrToFloat, dates by StrToDateTime; other kinds stay texts.
//
// The operators, their two spellings, the value kinds and the expression record are the grid's
// shared vocabulary (DBGridEhShares.h); the data-set features registry is in
// DBGridEhSettings.h.
#pragma once

#include <string_view>

#include "framework/base/System.h"
#include "framework/base/Variant.h"
#include "framework/data/DB.h"
#include "grid/DBGridEhSettings.h"
#include "grid/DBGridEhShares.h"

// The parser's messages; each is followed by the whole trimmed text.
inline constexpr std::string_view SSTFilterOpenBracketExpectedEh = "'(' expected: ";
inline constexpr std::string_view SSTFilterCloseBracketExpectedEh = "')' expected: ";
inline constexpr std::string_view SSTFilterErrorInExpressionEh = "Error in expression: ";
inline constexpr std::string_view SSTFilterUnexpectedBeforeNullEh = "Unexpected expression before Null: ";
inline constexpr std::string_view SSTFilterUnexpectedAfterOperatorEh =
    "Unexpected expression after operator: ";
inline constexpr std::string_view SSTFilterIncorrectExpressionEh = "Incorrect expression: ";
inline constexpr std::string_view SSTFilterUnexpectedRelationEh = "Unexpected AND or OR: ";
inline constexpr std::string_view SSTFilterQuoteAbsentEh = "Quote is absent: ";

// Both operators none, both operands Null, no relation; the value kind stays.
void InitSTFilterExpression(TSTFilterExpressionEh& Expression);

// Parses Text into Expression (whose ExpressionType the caller sets first). True when the text
// held a second comparison after AND or OR; false for an empty text or one comparison. A syntax
// error raises Exception with one of the messages above; a value that is no number (number
// kind) or no date (date kind) raises the conversion's EConvertError. On an error Expression is
// left as the parser had made it so far; callers that keep an old expression parse into a copy.
bool ParseSTFilterExpression(std::string_view Text, TSTFilterExpressionEh& Expression);

// The value kind of a field type: texts, numbers, dates and times, Booleans; none otherwise.
TFilterValueKindEh STFilterValueKindOfFieldType(TFieldType DataType);

// A value as the filter row writes it: a double as plain float text, a date in the short date
// format, anything else between single quotes with every quote inside doubled (so that the
// parser reads it back).
AnsiString STFilterValueToText(const Variant& Value);
