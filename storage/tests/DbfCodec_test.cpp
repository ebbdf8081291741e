// Every column encoding in both directions, on raw byte buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "storage/DbfCodec.h"

using namespace dbf;

namespace {

// Builds a column named "F" of the given type, width and decimals.
TColumn Col(char type, int length, int decimals = 0) {
  TColumn c;
  c.Name = "F";
  c.Type = type;
  c.Length = length;
  c.Decimals = decimals;
  return c;
}

template <typename T>
std::string Encode(const TColumn& c, TNative kind, T value, int size = 0) {
  // 0x55 prefill shows any byte the encoder leaves unwritten. "FLD" is the field name that error
  // messages are checked for.
  std::string out(std::size_t(c.Length), '\x55');
  EncodeColumn(c, kind, size, &value, reinterpret_cast<Byte*>(out.data()), "FLD");
  return out;
}

std::string EncodeText(const TColumn& c, const char* s, int size) {
  std::string out(std::size_t(c.Length), '\x55');
  EncodeColumn(c, TNative::String, size, s, reinterpret_cast<Byte*>(out.data()), "FLD");
  return out;
}

std::string Cleared(const TColumn& c, TNative kind) {
  std::string out(std::size_t(c.Length), '\x55');
  // A null value pointer asks the encoder to clear the column.
  EncodeColumn(c, kind, 10, nullptr, reinterpret_cast<Byte*>(out.data()), "FLD");
  return out;
}

template <typename T>
bool Decode(const TColumn& c, TNative kind, const std::string& bytes, T& value, int size = 0) {
  // Returns whether the bytes held a value. The tests below expect false for empty dates, bad
  // logicals and columns too short for their value.
  return DecodeColumn(c, kind, size, reinterpret_cast<const Byte*>(bytes.data()), &value);
}

std::int32_t Day(int y, int m, int d) {
  std::int32_t r = 0;
  // Converts a calendar date to a day number, and fails the test if DayOfDate rejects it.
  EXPECT_TRUE(DayOfDate(y, m, d, r));
  return r;
}

// Raw bytes of a value in machine order. Binary columns must match them byte for byte.
std::string Bin(const void* p, std::size_t n) { return std::string(static_cast<const char*>(p), n); }

}  // namespace

TEST(DbfCodec, TextColumns) {
  const TColumn c = Col('C', 6);
  EXPECT_EQ(EncodeText(c, "ab", 6), "ab    ");
  EXPECT_EQ(EncodeText(c, "abcdefgh", 10), "abcdef");  // longer text is cut
  char buf[8];
  ASSERT_TRUE(DecodeColumn(c, TNative::String, 6, reinterpret_cast<const Byte*>("ab \x14  "), buf));
  EXPECT_STREQ(buf, "ab");  // trailing bytes up to 0x20 go
  ASSERT_TRUE(DecodeColumn(c, TNative::String, 6, reinterpret_cast<const Byte*>("      "), buf));
  EXPECT_STREQ(buf, "");  // blank is the empty text, not null
  // A field shorter than the column (a forced string over a wide column) keeps its size.
  char small[4];
  // Size 3 limits the copy to three characters plus the terminator, which fits small[4].
  ASSERT_TRUE(DecodeColumn(c, TNative::String, 3, reinterpret_cast<const Byte*>("abcdef"), small));
  EXPECT_STREQ(small, "abc");
}

TEST(DbfCodec, IntegerText) {
  const TColumn n6 = Col('N', 6);
  EXPECT_EQ(Encode(n6, TNative::Integer, std::int32_t(123)), "   123");
  EXPECT_EQ(Encode(n6, TNative::Smallint, std::int16_t(-42)), "   -42");
  // 9007199254740993 is 2^53 + 1, which no double holds, so Largeint must be written without a
  // round trip through double.
  EXPECT_EQ(Encode(Col('N', 20), TNative::Largeint, std::int64_t(-9007199254740993LL)),
            "   -9007199254740993");
  // A number that does not fit is refused, never cut (1234567 in N4 is not 1234).
  try {
    // 1234567 needs 7 characters in a 4-wide column, so it must raise an error naming FLD.
    Encode(Col('N', 4), TNative::Integer, std::int32_t(1234567));
    FAIL() << "no error";
  } catch (const EDBFError& e) {
    EXPECT_NE(std::string(e.Message()).find("FLD"), std::string::npos);
  }
  std::int32_t v = -1;
  ASSERT_TRUE(Decode(n6, TNative::Integer, "   123", v));
  EXPECT_EQ(v, 123);
  ASSERT_TRUE(Decode(n6, TNative::Integer, "      ", v));
  EXPECT_EQ(v, 0);  // blank is 0, not null
  ASSERT_TRUE(Decode(n6, TNative::Integer, " 1x3  ", v));
  EXPECT_EQ(v, 0);
  ASSERT_TRUE(Decode(n6, TNative::Integer, std::string(6, '\0'), v));
  EXPECT_EQ(v, 0);  // zero bytes of older files read as 0
  std::int64_t big = 0;
  // 19 digits exceed double precision, so the value must decode exactly as an integer.
  ASSERT_TRUE(Decode(Col('N', 20), TNative::Largeint, " 1234567890123456789", big));
  EXPECT_EQ(big, 1234567890123456789LL);
}

TEST(DbfCodec, FloatText) {
  const TColumn c = Col('N', 8, 2);
  EXPECT_EQ(Encode(c, TNative::Float, 1.5), "    1.50");
  EXPECT_EQ(Encode(c, TNative::Float, 2.675), "    2.68");   // on the 15-digit decimal form
  // -0.001 rounds to -0.00, which must be written without its sign.
  EXPECT_EQ(Encode(c, TNative::Float, -0.001), "    0.00");  // no negative zero
  EXPECT_EQ(Encode(c, TNative::Float, -1234.56), "-1234.56");
  EXPECT_EQ(Encode(Col('N', 20, 5), TNative::Float, 0.1), "             0.10000");
  EXPECT_THROW(Encode(c, TNative::Float, 123456.78), EDBFError);  // 9 characters in 8
  // 99999.999 rounds to 100000.00, which is 9 characters in 8.
  EXPECT_THROW(Encode(c, TNative::Float, 99999.999), EDBFError);  // rounds up to 100000.00
  EXPECT_EQ(Encode(c, TNative::Currency, 12.3), "   12.30");
  double d = -1;
  ASSERT_TRUE(Decode(c, TNative::Float, "    1.50", d));
  EXPECT_DOUBLE_EQ(d, 1.5);
  ASSERT_TRUE(Decode(c, TNative::Float, "  1,50  ", d));
  // "1,50" is not a number with '.', so it reads as 0, like any other non-number.
  EXPECT_DOUBLE_EQ(d, 0.0);  // the decimal separator is always '.'
  ASSERT_TRUE(Decode(c, TNative::Float, "        ", d));
  EXPECT_DOUBLE_EQ(d, 0.0);
  // An integer field over a column with decimals writes the decimals.
  EXPECT_EQ(Encode(c, TNative::Integer, std::int32_t(7)), "    7.00");
}

TEST(DbfCodec, BinaryNumbers) {
  std::int32_t i = 0;
  const std::int32_t stored = -77;
  EXPECT_EQ(Encode(Col('I', 4), TNative::Integer, stored), Bin(&stored, 4));
  ASSERT_TRUE(Decode(Col('I', 4), TNative::Integer, Bin(&stored, 4), i));
  EXPECT_EQ(i, -77);
  EXPECT_THROW(Encode(Col('I', 4), TNative::Largeint, std::int64_t(1) << 40), ERangeError);

  const double b = 3.25;
  EXPECT_EQ(Encode(Col('B', 8), TNative::Float, b), Bin(&b, 8));
  double d = 0;
  ASSERT_TRUE(Decode(Col('B', 8), TNative::Float, Bin(&b, 8), d));
  EXPECT_DOUBLE_EQ(d, 3.25);

  const std::int64_t money = 123400;  // 12.34 as ten-thousandths
  // 12.34 * 10000 = 123400, stored as a 64-bit integer.
  EXPECT_EQ(Encode(Col('Y', 8), TNative::Currency, 12.34), Bin(&money, 8));
  ASSERT_TRUE(Decode(Col('Y', 8), TNative::Currency, Bin(&money, 8), d));
  EXPECT_DOUBLE_EQ(d, 12.34);
}

TEST(DbfCodec, BinaryColumnsShorterThanTheirValueAreNeitherReadNorWritten) {
  // A damaged header can give a binary column fewer bytes than its value takes; the bytes after
  // the column belong to the next column (or to no column at all) and must stay as they are.
  struct Case {
    TColumn Column;
    TNative Kind;
  };
  const std::int32_t day = Day(2010, 3, 4);
  const double stamp = double(day) * 86400000.0;
  // Each column is shorter than its value: 2 < 4, 4 < 8, 7 < 8 and 6 < 8.
  for (const Case& k : {Case{Col('I', 2), TNative::Integer}, Case{Col('B', 4), TNative::Float},
                        Case{Col('Y', 7), TNative::Currency}, Case{Col('T', 6), TNative::DateTime}}) {
    SCOPED_TRACE(std::string(1, k.Column.Type));
    // Eight spare bytes past the column catch any write that runs over it.
    const std::string untouched(std::size_t(k.Column.Length) + 8, '\x55');
    std::string record = untouched;
    const double number = 7;
    const std::int32_t whole = 7;
    const void* value = k.Kind == TNative::Integer    ? static_cast<const void*>(&whole)
                        : k.Kind == TNative::DateTime ? static_cast<const void*>(&stamp)
                                                      : static_cast<const void*>(&number);
    EncodeColumn(k.Column, k.Kind, 0, value, reinterpret_cast<Byte*>(record.data()), "FLD");
    EXPECT_EQ(record, untouched);
    double read = 0;
    EXPECT_FALSE(DecodeColumn(k.Column, k.Kind, 0, reinterpret_cast<const Byte*>(record.data()), &read));
  }
}

TEST(DbfCodec, Logical) {
  const TColumn c = Col('L', 1);
  std::uint16_t v = 7;
  EXPECT_EQ(Encode(c, TNative::Boolean, std::uint16_t(1)), "T");
  EXPECT_EQ(Encode(c, TNative::Boolean, std::uint16_t(0)), "F");
  for (const char* t : {"T", "Y", "S"}) {
    ASSERT_TRUE(Decode(c, TNative::Boolean, t, v)) << t;
    EXPECT_EQ(v, 1);
  }
  for (const char* t : {"F", "N"}) {
    ASSERT_TRUE(Decode(c, TNative::Boolean, t, v)) << t;
    EXPECT_EQ(v, 0);
  }
  // Blank, lowercase t and '?' give no value, so Decode returns false.
  for (const char* t : {" ", "t", "?"}) EXPECT_FALSE(Decode(c, TNative::Boolean, t, v)) << t;
}

TEST(DbfCodec, DateText) {
  const TColumn c = Col('D', 8);
  EXPECT_EQ(Encode(c, TNative::Date, Day(2012, 2, 29)), "20120229");
  // Day 1899-12-30 and day 0 are both written as the empty date, so they cannot be told apart once
  // stored.
  EXPECT_EQ(Encode(c, TNative::Date, Day(1899, 12, 30)), "        ");  // the empty date: blanks
  EXPECT_EQ(Encode(c, TNative::Date, std::int32_t(0)), "        ");
  // The hour added to the stamp is dropped, because a D column stores only the date.
  EXPECT_EQ(Encode(c, TNative::DateTime, double(Day(2001, 5, 6)) * 86400000.0 + 3600000.0), "20010506");
  std::int32_t day = 0;
  ASSERT_TRUE(Decode(c, TNative::Date, "20120229", day));
  EXPECT_EQ(day, Day(2012, 2, 29));
  EXPECT_EQ(Day(1899, 12, 30), kDay18991230);
  EXPECT_EQ(Day(1, 1, 1), 1);
  // Blank, zero, impossible (Feb 31), control and non-digit texts all read as no date.
  for (const char* t : {"        ", "00000000", "20120231", "\x14\x14\x14\x14\x14\x14\x14\x14", "2012ab01"})
    EXPECT_FALSE(Decode(c, TNative::Date, std::string(t, 8), day)) << t;
  EXPECT_FALSE(Decode(c, TNative::Date, std::string(8, '\0'), day));
  double ms = 0;
  ASSERT_TRUE(Decode(c, TNative::DateTime, "19991231", ms));
  // A DateTime is the day number times 86400000 milliseconds.
  EXPECT_DOUBLE_EQ(ms, double(Day(1999, 12, 31)) * 86400000.0);
}

TEST(DbfCodec, DateTimeBinary) {
  const TColumn c = Col('T', 8);
  const std::int32_t day = Day(2010, 3, 4);
  // 12:34:56 is 45296 seconds, that is 45296000 ms into the day.
  const double stamp = double(day) * 86400000.0 + 45296000.0;  // 12:34:56
  const std::string bytes = Encode(c, TNative::DateTime, stamp);
  std::int32_t words[2];
  std::memcpy(words, bytes.data(), 8);
  EXPECT_EQ(words[0], day + kJulianOffset);
  // The time word holds the milliseconds minus 1, here 45295999.
  EXPECT_EQ(words[1], 45296000 - 1);
  double back = 0;
  ASSERT_TRUE(Decode(c, TNative::DateTime, bytes, back));
  EXPECT_DOUBLE_EQ(back, stamp);
  std::int32_t date = 0;
  ASSERT_TRUE(Decode(c, TNative::Date, bytes, date));
  EXPECT_EQ(date, day);
  // Writing a bare Date leaves the time word as four zero bytes.
  EXPECT_EQ(Encode(c, TNative::Date, day).substr(4), std::string(4, '\0'));
  EXPECT_FALSE(Decode(c, TNative::Date, std::string(8, '\0'), date));
  EXPECT_FALSE(Decode(c, TNative::DateTime, std::string(8, '\0'), back));
  // A damaged time word is no value (the largest one once overflowed while it was read).
  for (std::int32_t time : {INT32_MAX, INT32_MIN, -1, 86400000}) {
    std::memcpy(words + 1, &time, 4);
    const std::string damaged(reinterpret_cast<const char*>(words), 8);
    EXPECT_FALSE(Decode(c, TNative::DateTime, damaged, back)) << time;
  }
}

TEST(DbfCodec, ClearingWritesBlanks) {
  EXPECT_EQ(Cleared(Col('C', 3), TNative::String), "   ");
  EXPECT_EQ(Cleared(Col('N', 4, 1), TNative::Float), "    ");
  EXPECT_EQ(Cleared(Col('D', 8), TNative::Date), "        ");
  EXPECT_EQ(Cleared(Col('L', 1), TNative::Boolean), " ");
  // Binary columns (I, Y) clear to zero bytes. Text-stored columns (C, N, D, L) clear to blanks.
  EXPECT_EQ(Cleared(Col('I', 4), TNative::Integer), std::string(4, '\0'));
  EXPECT_EQ(Cleared(Col('Y', 8), TNative::Currency), std::string(8, '\0'));
}

TEST(DbfCodec, FixedTextRounding) {
  // 1.005 is stored just below 1.005, yet rounds up to 1.01. 9.995 carries to 10.00, and -2.5
  // rounds away from zero to -3.
  EXPECT_EQ(FixedText(1.005, 2), "1.01");
  EXPECT_EQ(FixedText(0.5, 0), "1");
  EXPECT_EQ(FixedText(0.049, 1), "0.0");
  EXPECT_EQ(FixedText(0.05, 1), "0.1");
  EXPECT_EQ(FixedText(123456789012.345, 2), "123456789012.35");
  EXPECT_EQ(FixedText(1e-9, 5), "0.00000");
  EXPECT_EQ(FixedText(9.995, 2), "10.00");
  EXPECT_EQ(FixedText(-2.5, 0), "-3");
}

TEST(DbfCodec, DayNumbersRoundTrip) {
  // Each day number must survive DateOfDay followed by DayOfDate unchanged.
  for (std::int32_t d : {1, 59, 60, 693594, 730119, 734562, 3652059}) {
    int y, m, dd;
    DateOfDay(d, y, m, dd);
    std::int32_t back = 0;
    ASSERT_TRUE(DayOfDate(y, m, dd, back));
    EXPECT_EQ(back, d);
  }
}
