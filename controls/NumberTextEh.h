// The rules of the number edit (TDBNumberEditEh) that need no window: its display text, the
// format it edits in, reading a typed text, digit grouping, clamping and rounding, stepping,
// and which typed characters it takes. Separators are the program-wide FormatSettings'.
#pragma once

#include <string_view>

#include "framework/base/Format.h"
#include "framework/base/Variant.h"

// What a number edit keeps a value within.
struct TNumberRulesEh {
  double MinValue = 0;
  double MaxValue = 0;
  unsigned DecimalPlaces = 2;
  double Increment = 1.0;
};

// The text an unfocused edit shows: by DisplayFormat when there is one, else as currency
// (rounded to ten-thousandths first), else FloatToStr.
AnsiString FormatDisplayText(double V, std::string_view DisplayFormat, bool Currency);
// The format a focused edit shows its value in: the first section of DisplayFormat with only
// its '#', ',', '.' and '0' outside quotes (an exponent "E+" drops up to four zeros after it; a
// fifth zero ends the reading); without DisplayFormat, for currency ",#." and a "0" for each
// currency decimal; otherwise "".
AnsiString EditFormatEh(std::string_view DisplayFormat, bool Currency);
// The text with its outer blanks trimmed, thousand separators removed (when they differ from
// the decimal separator), and '.' and ',' read as the decimal separator where neither separator
// is that character.
AnsiString NormalizeNumberText(std::string_view S);
// Whether S is a number: only the decimal separator, signs, digits and 'E'/'e' are allowed; "+"
// and "-" alone are 0; otherwise the first 63 characters must convert.
bool TextToNumber(std::string_view S, double& V);
// The integer part (after a sign, up to the decimal separator or the exponent) with the
// thousand separator after every third digit from the right when Group.
AnsiString InsertGroupSeparators(std::string_view S, bool Group);
// The text as a focused edit shows it while typing: normalised (unless "" or "-") and grouped
// when Group. Caret moves by the change in length, kept within the text.
AnsiString ReformatText(std::string_view S, bool Group, int& Caret);
// Clamps V to MinValue..MaxValue (when MinValue > MaxValue: a zero MaxValue leaves only the
// lower bound, a zero MinValue only the upper one, two non-zero bounds none; equal bounds none)
// and rounds it half to even at DecimalPlaces (not at 38 or more). A value too large to have a
// fraction at DecimalPlaces (|V| >= 2^52 / 10^d) is left as it is.
double ClampAndRound(double V, const TNumberRulesEh& Rules);
// The value of a typed text: "" is Null, "+" or "-" alone 0, a number clamped and rounded.
// False, and Value unchanged, for a text that is no number (a half-deleted "-." say).
bool UpdateValueFromText(std::string_view Text, const TNumberRulesEh& Rules, Variant& Value);
// One step up or down: Null becomes Increment either way; the result is clamped and rounded.
// False (Value unchanged) when Increment is 0.
bool IncrementValue(Variant& Value, bool Up, const TNumberRulesEh& Rules);
// A paste over the selection (SelStart, SelLength) of Text, as a number edit takes it: the pasted
// text up to its first line break, with blanks, non-breaking blanks and thousand separators
// dropped and ',' and '.' read as the decimal separator, put in place of the selection; the whole
// then normalised. Result is that text and Caret the place just after the pasted part. False when
// the result is neither empty nor a number ("+" or "-" alone is none), or, without Fraction,
// when it has a decimal separator or an exponent.
bool PasteIntoNumberText(std::string_view Text, int SelStart, int SelLength, std::string_view Pasted,
                         AnsiString& Result, int& Caret, bool Fraction = true);
// The text a refused paste is named by: Text with the selection replaced by the pasted text's
// first line, as it came.
AnsiString PastedTextAsGiven(std::string_view Text, int SelStart, int SelLength, std::string_view Pasted);
// Whether typing Key over the selection (SelStart, SelLength) of Text keeps it a number within
// DecimalPlaces; a leading '-' is refused when MinValue >= 0 and MaxValue > 0.
bool IsValidNumberChar(std::string_view Text, int SelStart, int SelLength, char Key,
                       const TNumberRulesEh& Rules);
