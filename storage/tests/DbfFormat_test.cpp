// Damaged and foreign table headers: every reader check ends in an EDBFError naming the file.
#include <gtest/gtest.h>

#include "framework/base/Text.h"
#include "storage/DbfFormat.h"

using namespace dbf;

namespace {

struct Built {
  THeader header;
  std::string rest;
};

Built Make(std::initializer_list<TColumn> columns, std::uint32_t count = 0, std::string extra = "") {
  Built b;
  int offset = 1;
  for (TColumn c : columns) {
    c.Offset = offset;
    offset += c.Length;
    Byte d[kDescriptorSize];
    WriteDescriptor(d, c);
    b.rest.append(reinterpret_cast<char*>(d), kDescriptorSize);
  }
  b.rest += char(kTerminator);
  b.rest += extra;
  b.header.Bytes[0] = kFormatByte;
  b.header.SetHeaderLength(kHeaderSize + int(b.rest.size()));
  b.header.SetRecordLength(offset);
  b.header.SetRecordCount(count);
  return b;
}

TColumn C(const char* name, char type, int len, int dec = 0) {
  TColumn c;
  c.Name = name;
  c.Type = type;
  c.Length = len;
  c.Decimals = dec;
  return c;
}

std::string ErrorOf(const Built& b, std::int64_t fileSize) {
  try {
    ParseLayout(b.header, b.rest, fileSize, "t.dbf");
  } catch (const EDBFError& e) {
    return AnsiToUtf8(e.Message());  // readable where a test fails
  }
  return "";
}

}  // namespace

TEST(DbfLayout, ReadsColumnsAndOffsets) {
  Built b = Make({C("LNAME", 'C', 40), C("SUMMA", 'N', 12, 2), C("D", 'D', 8)}, 2);
  const std::int64_t size = b.header.HeaderLength() + 2 * 61;
  TLayout l = ParseLayout(b.header, b.rest, size, "t.dbf");
  ASSERT_EQ(l.Columns.size(), 3u);
  EXPECT_EQ(l.Columns[0].Name, "LNAME");
  EXPECT_EQ(l.Columns[1].Offset, 41);
  EXPECT_EQ(l.Columns[2].Offset, 53);
  EXPECT_EQ(l.RecordSize, 61);
  EXPECT_EQ(l.DataStart, 32 + 96 + 1);
  EXPECT_EQ(l.ExtraStart, 0);  // no extra block: the terminator is not among the counted slots

  // A long extra block puts the terminator inside a counted slot, which tells where it starts.
  Built e = Make({C("A", 'C', 1)}, 0, std::string(40, 'x'));
  EXPECT_EQ(ParseLayout(e.header, e.rest, -1, "t.dbf").ExtraStart, 32 + 32 + 1);
  // A name of ten characters keeps all ten; byte 10 is always zero.
  Built n = Make({C("ABCDEFGHIJ", 'C', 1)});
  EXPECT_EQ(ParseLayout(n.header, n.rest, -1, "t.dbf").Columns[0].Name, "ABCDEFGHIJ");
  EXPECT_EQ(n.rest[10], '\0');
  // Padded records (a larger header record length) are read with the header's length.
  Built p = Make({C("A", 'C', 3)});
  p.header.SetRecordLength(10);
  EXPECT_EQ(ParseLayout(p.header, p.rest, -1, "t.dbf").RecordSize, 10);
}

TEST(DbfLayoutDamage, EachCheckFails) {
  Built good = Make({C("A", 'C', 5)}, 3);
  const std::int64_t size = good.header.HeaderLength() + 3 * 6;
  EXPECT_EQ(ErrorOf(good, size), "");

  Built shortHeader = good;
  shortHeader.header.SetHeaderLength(20);
  EXPECT_NE(ErrorOf(shortHeader, size)
                .find("длина заголовка в нём (20 байт) меньше самого короткого заголовка таблицы"),
            std::string::npos);

  Built beyond = good;
  beyond.header.SetHeaderLength(60000);
  EXPECT_NE(ErrorOf(beyond, size).find("его заголовок указывает длину 60000 байт, а во всём файле"),
            std::string::npos);

  Built zeroLength = Make({C("A", 'C', 5), C("B", 'N', 0)}, 0);
  EXPECT_NE(ErrorOf(zeroLength, -1).find("у столбца 2 нулевая длина"), std::string::npos);

  Built noColumns = good;
  noColumns.rest[0] = char(kTerminator);
  EXPECT_NE(ErrorOf(noColumns, size).find("в заголовке не описано ни одного столбца"), std::string::npos);

  // The header ahead of the records (a file cut short, or being appended to by a program that
  // writes the header first): the operator reads which file, what is wrong and what to do.
  EXPECT_EQ(
      ErrorOf(good, size - 1),
      "Файл таблицы 't.dbf' повреждён: в заголовке указано записей: 3 по 6 байт, а в файле размером " +
          std::to_string(size - 1) +
          " байт их помещается меньше. Возможно, файл обрезан или его сейчас записывает другая программа: "
          "повторите действие позже или восстановите файл из резервной копии.");

  Built huge = good;
  huge.header.SetRecordCount(0xFFFFFFFFu);
  EXPECT_NE(ErrorOf(huge, size).find("t.dbf"), std::string::npos);

  Built narrow = good;
  narrow.header.SetRecordLength(3);
  EXPECT_NE(
      ErrorOf(narrow, size).find("длина записи в заголовке (3 байт) меньше суммы длин столбцов (6 байт)"),
      std::string::npos);

  // Descriptors that do not end with the terminator inside the header: a short read inside
  // them, a header length one descriptor short (the records would be read from inside the last
  // descriptor, every column shifted), a zero byte where the terminator belongs.
  const std::string noTerminator = "описания столбцов не кончаются там, где указывает длина заголовка";
  Built cut = Make({C("A", 'C', 5), C("B", 'C', 5)}, 0);
  cut.rest.resize(40);
  EXPECT_NE(ErrorOf(cut, -1).find(noTerminator), std::string::npos);
  Built oneShort = Make({C("A", 'C', 5), C("B", 'C', 5)}, 0);
  oneShort.header.SetHeaderLength(oneShort.header.HeaderLength() - kDescriptorSize);
  oneShort.rest.resize(std::size_t(oneShort.header.HeaderLength() - kHeaderSize));
  EXPECT_NE(ErrorOf(oneShort, -1).find(noTerminator), std::string::npos);
  Built zero = Make({C("A", 'C', 5)}, 0);
  zero.rest[kDescriptorSize] = 0;
  EXPECT_NE(ErrorOf(zero, -1).find(noTerminator), std::string::npos);
  // Bytes after the terminator are the header's: a zero byte, a block.
  for (const std::string& after : {std::string(1, '\0'), std::string(263, '\0'), std::string(31, 'x')})
    EXPECT_EQ(ErrorOf(Make({C("A", 'C', 5), C("B", 'C', 5)}, 0, after), -1), "") << after.size();
}

TEST(DbfLayout, BlankRecords) {
  std::vector<TColumn> cols = {C("A", 'C', 2), C("B", 'N', 3), C("C", 'I', 4),
                               C("D", 'D', 8), C("E", 'L', 1), C("F", 'Y', 8)};
  int off = 1;
  for (auto& c : cols) {
    c.Offset = off;
    off += c.Length;
  }
  std::string rec(std::size_t(off), '\x77');
  InitRecord(cols, reinterpret_cast<Byte*>(rec.data()), off);
  EXPECT_EQ(rec, std::string(6, ' ') + std::string(4, '\0') + std::string(9, ' ') + std::string(8, '\0'));
  THeader h;
  EXPECT_THROW(h.SetDate(1899, 1, 1), ERangeError);
  h.SetDate(2024, 5, 17);
  EXPECT_EQ(h.Bytes[1], 124);
}
