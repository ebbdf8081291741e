// Display formats of memo values: the packed format number a view carries, the inline format a
// bracket item may give after " #", and the formatting of a value by them.
//
// Format number (32 bits):
//
//   bits 24..27  category   0 text, 1 number, 2 date, 3 time, 4 boolean
//   bits 16..23  kind       0..3 a fixed choice of the category, 4 custom (the pattern text)
//   bits  8..15  decimals   number of decimal places (numbers)
//   bits  0..7   separator  the decimal separator character (numbers)
//
// Fixed kinds:            0                  1                 2                 3
//   number               "##0." + "#" x d   fixed, d places   "#,##0." + "#"xd  grouped, d places
//   date                 "mm.dd.yy"         "mm.dd.yyyy"      "d mmm yyyy"      the long date format
//   time                 "hh:nn:ss"         "h:nn:ss"         "hh:nn"           "h:nn"
//   boolean              "0;1"              "No;Yes"          "_;x"             "False;True"
//
// The separator is applied to the one value formatted; the program-wide settings are not touched.
#pragma once

#include <string_view>

#include "framework/base/System.h"
#include "framework/base/Variant.h"

enum : int { fcText = 0, fcNumber = 1, fcDate = 2, fcTime = 3, fcBoolean = 4 };

constexpr int frMakeFormat(int category, int kind, int decimals, int separator) {
  return (category & 0x0F) << 24 | (kind & 0xFF) << 16 | (decimals & 0xFF) << 8 | (separator & 0xFF);
}
constexpr int frFormatCategory(int format) { return (format >> 24) & 0x0F; }
constexpr int frFormatKind(int format) { return (format >> 16) & 0xFF; }
constexpr int frFormatDecimals(int format) { return (format >> 8) & 0xFF; }
constexpr char frFormatSeparator(int format) { return static_cast<char>(format & 0xFF); }

// The text of a value by a format number and its pattern. Empty and Null values, and strings
// that are blank, give "". A value the format cannot take (no number, no date) gives its plain
// text.
AnsiString frFormatValue(const Variant& Value, int Format, const AnsiString& Pattern);

// Splits a bracket item into its expression and its inline format. The item's " #" (found
// outside quotes) starts the format; Format and Pattern come in as the view's and go out as the
// item's (unchanged for a format whose first character means nothing). Returns the expression.
AnsiString frSplitInlineFormat(std::string_view Item, int& Format, AnsiString& Pattern);
