#include "storage/DbfFormat.h"

#include <algorithm>

#include "framework/base/Format.h"

namespace dbf {

namespace {

// The operator's words for a damaged table file: which file, and what is wrong with it.
[[noreturn]] void Bad(const AnsiString& fileName, const AnsiString& what) {
  throw EDBFError(Format("Файл таблицы '%s' повреждён: %s"_a, fileName, what));
}

// What to do about a file shorter than its header says: it may be cut short, or being written.
AnsiString CutShortAdvice() {
  return "Возможно, файл обрезан или его сейчас записывает другая программа: повторите действие позже или "
         "восстановите файл из резервной копии."_a;
}

}  // namespace

void THeader::SetDate(int year, int month, int day) {
  if (year < 1900 || year - 1900 > 255 || month < 1 || month > 12 || day < 1 || day > 31)
    throw ERangeError(Format("Дату %d.%d.%d нельзя записать в заголовок таблицы."_a, day, month, year));
  Bytes[kOffYear] = Byte(year - 1900);
  Bytes[kOffMonth] = Byte(month);
  Bytes[kOffDay] = Byte(day);
}

TLayout ParseLayout(const THeader& header, std::string_view rest, std::int64_t fileSize,
                    const AnsiString& fileName) {
  TLayout layout;
  layout.Header = header;
  const int headerLength = header.HeaderLength();
  if (headerLength < kHeaderSize + 1)
    Bad(fileName,
        Format("длина заголовка в нём (%d байт) меньше самого короткого заголовка таблицы."_a, headerLength));
  if (fileSize >= 0 && headerLength > fileSize)
    Bad(fileName, Format("его заголовок указывает длину %d байт, а во всём файле %d байт. "_a, headerLength,
                         Int64(fileSize)) +
                      CutShortAdvice());

  const int slots = (headerLength - kHeaderSize) / kDescriptorSize;
  int offset = kFlagSize;
  bool terminated = false;
  int slot = 0;
  for (; slot < slots; ++slot) {
    const std::size_t at = std::size_t(slot) * kDescriptorSize;
    if (at >= rest.size()) break;  // short read: the descriptors end here
    const auto* d = reinterpret_cast<const Byte*>(rest.data()) + at;
    if (d[0] == kTerminator) {
      terminated = true;
      break;
    }
    if (d[0] == 0) break;
    if (at + kDescriptorSize > rest.size()) break;  // a partial descriptor is a short read
    TColumn c;
    const auto* nameEnd = std::find(d, d + 11, Byte(0));
    c.Name.assign(reinterpret_cast<const char*>(d), nameEnd - d);
    c.Type = char(d[kDescType]);
    c.Length = d[kDescLength];
    c.Decimals = d[kDescDecimals];
    if (c.Length == 0) Bad(fileName, Format("у столбца %d нулевая длина."_a, slot + 1));
    c.Offset = offset;
    offset += c.Length;
    layout.Columns.push_back(std::move(c));
  }
  if (layout.Columns.empty()) Bad(fileName, "в заголовке не описано ни одного столбца."_a);
  // The descriptors end with the terminator, inside the header: a header length that stops
  // short of it (one descriptor too few, say) would have the records read from inside the
  // descriptors, every column shifted. Bytes after the terminator are the header's own (other
  // writers leave a zero byte or a block there).
  const int end = kHeaderSize + slot * kDescriptorSize;
  if (!terminated && (end >= headerLength || std::size_t(end - kHeaderSize) >= rest.size() ||
                      Byte(rest[std::size_t(end - kHeaderSize)]) != kTerminator))
    Bad(fileName, Format("описания столбцов не кончаются там, где указывает длина заголовка (%d байт)."_a,
                         headerLength));
  if (terminated) {
    const int start = kHeaderSize + slot * kDescriptorSize + 1;
    if (start < headerLength) layout.ExtraStart = start;
  }

  layout.DataStart = headerLength;
  layout.RecordSize = offset;
  // A file whose header counts longer records (padding that other writers add) is read with
  // the header's length, as other readers do; a shorter one cannot hold the columns.
  const int stated = header.RecordLength();
  if (stated != 0 && stated < offset)
    Bad(fileName,
        Format("длина записи в заголовке (%d байт) меньше суммы длин столбцов (%d байт)."_a, stated, offset));
  if (stated > offset) layout.RecordSize = stated;

  if (fileSize >= 0) {
    const std::int64_t need =
        std::int64_t(headerLength) + std::int64_t(header.RecordCount()) * layout.RecordSize;
    if (need > fileSize)
      Bad(fileName, Format("в заголовке указано записей: %d по %d байт, а в файле размером %d байт их "
                           "помещается меньше. "_a,
                           Int64(header.RecordCount()), layout.RecordSize, Int64(fileSize)) +
                        CutShortAdvice());
  }
  return layout;
}

void WriteDescriptor(Byte* desc, const TColumn& column) {
  std::memset(desc, 0, kDescriptorSize);
  const std::size_t n = std::min<std::size_t>(column.Name.size(), kMaxNameLength);
  std::memcpy(desc, column.Name.data(), n);
  desc[kDescType] = Byte(column.Type);
  PutU32(desc + kDescDisplacement, std::uint32_t(column.Offset));
  desc[kDescLength] = Byte(column.Length);
  desc[kDescDecimals] = Byte(column.Decimals);
}

Byte BlankByteOf(char type) {
  switch (type) {
    case 'C':
    case 'N':
    case 'F':
    case 'D':
    case 'L':
      return ' ';
    default:
      return 0;
  }
}

void InitRecord(const std::vector<TColumn>& columns, Byte* record, int recordSize) {
  std::memset(record, ' ', std::size_t(recordSize));
  for (const TColumn& c : columns) std::memset(record + c.Offset, BlankByteOf(c.Type), std::size_t(c.Length));
}

}  // namespace dbf
