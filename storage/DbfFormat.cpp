#include "storage/DbfFormat.h"

#include <algorithm>

namespace dbf {

namespace {

[[noreturn]] void Bad(const AnsiString& fileName, const std::string& what) {
  throw EDBFError("Table file " + fileName + " is damaged: " + what);
}

}  // namespace

void THeader::SetDate(int year, int month, int day) {
  if (year < 1900 || year - 1900 > 255 || month < 1 || month > 12 || day < 1 || day > 31)
    throw ERangeError("Range check error");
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
    Bad(fileName, "header length " + std::to_string(headerLength) + " is shorter than a header");
  if (fileSize >= 0 && headerLength > fileSize)
    Bad(fileName, "header length " + std::to_string(headerLength) + " exceeds the file size " +
                      std::to_string(fileSize));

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
    if (c.Length == 0) Bad(fileName, "column " + std::to_string(slot + 1) + " has length 0");
    c.Offset = offset;
    offset += c.Length;
    layout.Columns.push_back(std::move(c));
  }
  if (layout.Columns.empty()) Bad(fileName, "no column descriptors");
  // The descriptors end with the terminator, inside the header: a header length that stops
  // short of it (one descriptor too few, say) would have the records read from inside the
  // descriptors, every column shifted. Bytes after the terminator are the header's own (other
  // writers leave a zero byte or a block there).
  const int end = kHeaderSize + slot * kDescriptorSize;
  if (!terminated && (end >= headerLength || std::size_t(end - kHeaderSize) >= rest.size() ||
                      Byte(rest[std::size_t(end - kHeaderSize)]) != kTerminator))
    Bad(fileName, "the column descriptors do not end with the terminator before the header length " +
                      std::to_string(headerLength));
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
    Bad(fileName, "record length " + std::to_string(stated) + " is shorter than its columns (" +
                      std::to_string(offset) + ")");
  if (stated > offset) layout.RecordSize = stated;

  if (fileSize >= 0) {
    const std::int64_t need =
        std::int64_t(headerLength) + std::int64_t(header.RecordCount()) * layout.RecordSize;
    if (need > fileSize)
      Bad(fileName, "the header counts " + std::to_string(header.RecordCount()) + " records of " +
                        std::to_string(layout.RecordSize) + " bytes, more than the file's " +
                        std::to_string(fileSize) + " bytes hold");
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
