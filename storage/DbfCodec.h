// Column encodings of the dBase table: turning a column's bytes into a field's value in the
// data-set model's native form and back. Pure functions over byte buffers.
//
// Native forms (what a field and its data set pass between them):
//   String   Size + 1 bytes, zero-terminated (the column's own code page; the data set's
//            Translate converts it)
//   Bytes    Size bytes as they are
//   Smallint int16, Word uint16, Integer int32, Largeint int64
//   Float, Currency  8-byte double
//   Boolean  2 bytes, 0 or 1
//   Date     int32 day number, 01.01.0001 is day 1
//   Time     int32 milliseconds since midnight
//   DateTime double, milliseconds since the start of day 1 (day * 86400000 + time)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/base/System.h"
#include "storage/DbfFormat.h"

namespace dbf {

enum class TNative {
  None,
  String,
  Bytes,
  Smallint,
  Word,
  Integer,
  Largeint,
  Float,
  Currency,
  Boolean,
  Date,
  Time,
  DateTime
};

// Bytes the native form takes; for String and Bytes the field's size decides.
int NativeSize(TNative kind, int fieldSize);

// Decodes the column at `src` into `dst` (NativeSize bytes; for String, fieldSize + 1).
// Returns false when the column holds no value (an empty date, an unknown logical, a column
// type that has no reading into this form); then dst is left untouched.
bool DecodeColumn(const TColumn& col, TNative kind, int fieldSize, const Byte* src, void* dst);

// The characters the column's value is read from, for the forms read from text: for String,
// the text DecodeColumn gives (without its zero byte); for the integer and float forms of an
// "N"/"F" column and the date form of a "D" column, the column's text without the bytes up to
// ' ' at both ends. False for any other form or column. `text` points into `src`.
bool ColumnChars(const TColumn& col, TNative kind, int fieldSize, const Byte* src, std::string_view& text);

// Whether the column at `src` holds nothing or a value of the form as DecodeColumn reads it: false
// for an "N"/"F" column whose text is no number ("1226,78", "1 200.00", words) or one the form
// cannot hold, and for a "D" column whose text is no date ("2008ZZ99"); DecodeColumn reads those
// as 0 or as no date. True for every other column.
bool ColumnReads(const TColumn& col, TNative kind, const Byte* src);

// Encodes `value` (nullptr to clear) into the column at `dst`. A cleared column holds its blank
// bytes (BlankByteOf). A number the column cannot hold raises EDBFError naming `fieldName`.
void EncodeColumn(const TColumn& col, TNative kind, int fieldSize, const void* value, Byte* dst,
                  const AnsiString& fieldName);

// ---- Helpers, also used by the cursor and the tests ------------------------------------------
// Day number (01.01.0001 is 1) of a valid date; false for a date that does not exist.
bool DayOfDate(int year, int month, int day, std::int32_t& result);
void DateOfDay(std::int32_t dayNumber, int& year, int& month, int& day);
// `value` with `decimals` digits after a '.', rounded half away from zero on the value's
// 15-digit decimal form (so 2.675 gives "2.68"); never a negative zero.
std::string FixedText(double value, int decimals);

constexpr std::int32_t kJulianOffset = 1721425;  // Julian day number = day number + this
constexpr std::int32_t kDay18991230 = 693594;    // the day number of date-time 0
constexpr std::int32_t kJulian18991231 = 2415020;

}  // namespace dbf
