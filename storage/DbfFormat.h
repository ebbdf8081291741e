// The dBase table file layout shared by the reader and the writer of TmDbfTable: the header,
// the column descriptors, the record flags, and the checks a file must pass before any of its
// numbers is trusted. storage/FORMAT.md describes the same layout in prose.
//
// Everything here works on byte buffers; nothing opens a file.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/System.h"

// The table engine's own errors (bad files, bad bookmarks, values that do not fit a column).
BR_DECLARE_EXCEPTION(EDBFError, Exception)
// The register is held by another copy of the program (packing or converting it) longer than
// an open waits, or it must be converted while another open holds it.
BR_DECLARE_EXCEPTION(EDBFBusy, EDBFError)
// The system refused a file of the table (missing, held by another program, no room, no
// rights): the message says which and what happened, in the operator's words.
BR_DECLARE_EXCEPTION(EDBFRefused, EDBFError)
// A version conversion failed; the register was left as it was. Raised with its cause nested
// (std::rethrow_if_nested).
BR_DECLARE_EXCEPTION(EDBFNotConverted, EDBFError)

namespace dbf {

constexpr int kHeaderSize = 32;
constexpr int kDescriptorSize = 32;
constexpr int kMaxHeaderLength = 65535;
constexpr int kMaxNameLength = 10;

constexpr Byte kFormatByte = 3;     // written by CreateTable; not examined on reading
constexpr Byte kTerminator = 0x0D;  // after the last descriptor
constexpr Byte kEndOfFile = 0x1A;   // after the last record (append, pack)
constexpr char kLiveFlag = ' ';     // byte 0 of a live record
constexpr char kDeletedFlag = '*';  // byte 0 of a deleted record
constexpr int kFlagSize = 1;        // bytes before the first column

// Header offsets.
constexpr int kOffFormat = 0;
constexpr int kOffYear = 1;  // year - 1900
constexpr int kOffMonth = 2;
constexpr int kOffDay = 3;
constexpr int kOffRecordCount = 4;    // uint32
constexpr int kOffHeaderLength = 8;   // uint16
constexpr int kOffRecordLength = 10;  // uint16
constexpr int kOffVersion = 14;       // the table's structure version
constexpr int kOffCodePage = 29;      // the code-page byte

// Descriptor offsets.
constexpr int kDescName = 0;  // 11 bytes, zero padded
constexpr int kDescType = 11;
constexpr int kDescDisplacement = 12;  // uint32, written, never read
constexpr int kDescLength = 16;
constexpr int kDescDecimals = 17;

inline std::uint32_t GetU32(const Byte* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
inline std::uint16_t GetU16(const Byte* p) { return std::uint16_t(p[0] | p[1] << 8); }
inline void PutU32(Byte* p, std::uint32_t v) {
  p[0] = Byte(v);
  p[1] = Byte(v >> 8);
  p[2] = Byte(v >> 16);
  p[3] = Byte(v >> 24);
}
inline void PutU16(Byte* p, std::uint16_t v) {
  p[0] = Byte(v);
  p[1] = Byte(v >> 8);
}

// The 32-byte header as it lies in the file.
struct THeader {
  Byte Bytes[kHeaderSize]{};

  std::uint32_t RecordCount() const { return GetU32(Bytes + kOffRecordCount); }
  void SetRecordCount(std::uint32_t n) { PutU32(Bytes + kOffRecordCount, n); }
  int HeaderLength() const { return GetU16(Bytes + kOffHeaderLength); }
  void SetHeaderLength(int n) { PutU16(Bytes + kOffHeaderLength, std::uint16_t(n)); }
  int RecordLength() const { return GetU16(Bytes + kOffRecordLength); }
  void SetRecordLength(int n) { PutU16(Bytes + kOffRecordLength, std::uint16_t(n)); }
  Byte Version() const { return Bytes[kOffVersion]; }
  Byte CodePage() const { return Bytes[kOffCodePage]; }
  // Year, month and day of writing (ERangeError for a year outside 1900..2155).
  void SetDate(int year, int month, int day);
};

// One column as the table uses it.
struct TColumn {
  AnsiString Name;  // as stored (OEM unless the table is ANSI), without the zero padding
  char Type = 'C';
  int Length = 0;  // 1..255
  int Decimals = 0;
  int Offset = 0;  // within the record; the flag byte is at 0
};

// What a file's header and descriptors say, after checking.
struct TLayout {
  THeader Header;
  std::vector<TColumn> Columns;
  int DataStart = 0;   // header length: where record 0 starts
  int RecordSize = 0;  // bytes per record, flag included
  int ExtraStart = 0;  // start of the extra block after the terminator; 0 when none was found
};

// Reads the descriptors from the header bytes after the first 32 (`rest`, as many bytes as the
// file gave, at most header length - 32) and checks the whole: header length, descriptor
// count and lengths, record size, and (when fileSize >= 0) that the counted records lie inside
// the file. Raises EDBFError naming `fileName` and what is wrong.
TLayout ParseLayout(const THeader& header, std::string_view rest, std::int64_t fileSize,
                    const AnsiString& fileName);

// A descriptor for a column (name already in the file's code page, cut to 10 bytes).
void WriteDescriptor(Byte* desc, const TColumn& column);

// The column's bytes of a record that nobody has given a value: blanks for text, numbers,
// dates and logicals (what peers read as empty), zero bytes for binary columns.
Byte BlankByteOf(char type);
// Fills the columns of a new record with their blank bytes and the flag with ' '.
void InitRecord(const std::vector<TColumn>& columns, Byte* record, int recordSize);

}  // namespace dbf
