// Test and benchmark tables written at the byte level: columns laid out one after another behind
// the record's deletion flag, and records appended to a new table file in one write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/FileSystem.h"
#include "storage/DbfFormat.h"

namespace dbftest {

struct TColDef {
  const char* Name;
  char Type;
  int Length, Decimals;
};

inline std::vector<dbf::TColumn> Layout(const std::vector<TColDef>& defs) {
  std::vector<dbf::TColumn> out;
  int off = 1;
  for (const TColDef& d : defs) {
    dbf::TColumn c;
    c.Name = d.Name;
    c.Type = d.Type;
    c.Length = d.Length;
    c.Decimals = d.Decimals;
    c.Offset = off;
    off += d.Length;
    out.push_back(c);
  }
  return out;
}

// Appends the bytes of n records and the end-of-file mark to a table file just created, and sets
// its record count.
inline void AppendRecords(const AnsiString& path, std::string bytes, int n) {
  bytes += '\x1A';
  THandle h = FileOpen(path, fmOpenReadWrite | fmShareExclusive);
  FileSeek(h, 0, 2);
  FileWrite(h, bytes.data(), int(bytes.size()));
  dbf::THeader header;
  FileSeek(h, 0, 0);
  FileRead(h, header.Bytes, 32);
  header.SetRecordCount(std::uint32_t(n));
  FileSeek(h, 0, 0);
  FileWrite(h, header.Bytes, 32);
  FileClose(h);
}

}  // namespace dbftest
