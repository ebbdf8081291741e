// dBase files as other programs write them, made byte by byte (not through the table engine),
// and what Python's dbfread reads of them: the witness of what such a file holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"

namespace foreign_dbf {

struct TColumn {
  std::string Name;
  char Type = 'C';
  int Length = 1;
  int Decimals = 0;
};

// How the writer shapes the header.
struct TShape {
  // What follows the descriptors: the terminator, and what some writers put after it.
  std::string AfterDescriptors = std::string("\x0D\x00", 2);
  // A header length one descriptor short of the descriptors written (a damaged header).
  bool OneDescriptorShort = false;
  unsigned char CodePage = 0xC9;  // Windows Cyrillic
};

// The file's bytes: a dBase III header dated 15.01.2008, the columns, and the rows, every value
// given in UTF-8 and written in code page 1251 as it stands (numbers right-aligned, the rest
// left-aligned, cut to the column), each record live, the end byte after the last.
inline std::string Bytes(const std::vector<TColumn>& columns, const std::vector<std::vector<std::string>>& rows,
                         const TShape& shape = {}) {
  auto u16 = [](std::string& s, std::size_t at, unsigned v) {
    s[at] = char(v & 0xFF);
    s[at + 1] = char((v >> 8) & 0xFF);
  };
  int recordLength = 1;
  for (const TColumn& c : columns) recordLength += c.Length;
  std::string header(32, '\0');
  header[0] = 0x03;
  header[1] = char(108);
  header[2] = 1;
  header[3] = 15;
  const std::size_t count = rows.size();
  for (int i = 0; i < 4; ++i) header[std::size_t(4 + i)] = char((count >> (8 * i)) & 0xFF);
  std::size_t headerLength = 32 + 32 * columns.size() + shape.AfterDescriptors.size();
  if (shape.OneDescriptorShort) headerLength -= 32;
  u16(header, 8, unsigned(headerLength));
  u16(header, 10, unsigned(recordLength));
  header[29] = char(shape.CodePage);
  std::string out = header;
  for (const TColumn& c : columns) {
    std::string d(32, '\0');
    d.replace(0, std::min<std::size_t>(c.Name.size(), 10), c.Name.substr(0, 10));
    d[11] = c.Type;
    d[16] = char(c.Length);
    d[17] = char(c.Decimals);
    out += d;
  }
  out += shape.AfterDescriptors;
  for (const auto& row : rows) {
    out += ' ';
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const TColumn& c = columns[i];
      std::string v = i < row.size() ? std::string(Utf8ToAnsi(row[i])) : std::string();
      v.resize(std::min<std::size_t>(v.size(), std::size_t(c.Length)));
      const std::string pad(std::size_t(c.Length) - v.size(), ' ');
      out += c.Type == 'N' || c.Type == 'F' ? pad + v : v + pad;
    }
  }
  out += '\x1A';
  return out;
}

inline void Write(const AnsiString& path, const std::string& bytes) { ASSERT_TRUE(ReplaceFileContents(path, bytes)); }

// What dbfread reads of the file, every value as its bytes stand (raw), decoded from page 1251
// and trimmed: "fields: A,B,C", then one line per record, the values joined by '|'. A file
// dbfread cannot read gives "error: <what it said>".
inline std::vector<std::string> DbfreadRaw(const AnsiString& path) {
  const std::string script =
      "import sys\n"
      "from dbfread import DBF\n"
      "try:\n"
      "    t = DBF(sys.argv[1], raw=True)\n"
      "    print('fields: ' + ','.join(t.field_names))\n"
      "    for r in t:\n"
      "        print('|'.join(v.decode('cp1251').strip() for v in r.values()))\n"
      "except Exception as e:\n"
      "    print('error: %s' % e)\n";
  const std::string command = "/usr/bin/python3 -c \"" + [&] {
    std::string escaped;
    for (char ch : script) {
      if (ch == '"' || ch == '\\' || ch == '$' || ch == '`') escaped += '\\';
      escaped += ch;
    }
    return escaped;
  }() + "\" '" + AnsiToUtf8(path) + "' 2>&1";
  std::vector<std::string> lines;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return {"error: python did not start"};
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  pclose(p);
  for (std::size_t b = 0, e; b < out.size(); b = e + 1) {
    e = out.find('\n', b);
    if (e == std::string::npos) e = out.size();
    lines.push_back(out.substr(b, e - b));
  }
  return lines;
}

}  // namespace foreign_dbf
