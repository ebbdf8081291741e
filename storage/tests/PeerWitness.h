// Other dBase readers as witnesses of what a register holds: Debian's dbfread (strict decoding,
// run by Debian's own Python) walks the records up to the end byte, shapelib's dbfdump and GDAL's
// OGR go by the header's count. A sweep keeps a copy of each file it wants judged together with
// the live records the program shows in it; Check() has the readers read every copy (each Python
// reader once for all of them: starting Python is the costly part) and expects each to read it
// and to show the same live records.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"

namespace peer_witness {

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kDbfDump = "/usr/bin/dbfdump";
constexpr const char* kOgr = "/usr/lib/python3/dist-packages/osgeo/ogr.py";

inline bool Available() { return FileExists(kPython) && FileExists(kDbfDump) && FileExists(kOgr); }

inline std::string Run(const std::string& command, int& status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    status = -1;
    return out;
  }
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  status = pclose(p);
  return out;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t b = 0, e; b < text.size(); b = e + 1) {
    e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    lines.push_back(text.substr(b, e - b));
  }
  return lines;
}

// The value of `key` in one JSON line of peer_read.py, a string's \uXXXX escapes taken to UTF-8
// (a number or null as it stands); "<missing>" when the line has no such key.
inline std::string JsonValue(const std::string& line, const std::string& key) {
  const std::string tag = "\"" + key + "\": ";
  auto at = line.find(tag);
  if (at == std::string::npos) return "<missing>";
  at += tag.size();
  if (line[at] != '"') return line.substr(at, line.find_first_of(",}", at) - at);
  std::string utf8;
  for (std::size_t i = at + 1; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\' && line[i + 1] == 'u') {
      const unsigned cp = unsigned(std::stoul(line.substr(i + 2, 4), nullptr, 16));
      if (cp < 0x80) {
        utf8 += char(cp);
      } else if (cp < 0x800) {
        utf8 += char(0xC0 | (cp >> 6));
        utf8 += char(0x80 | (cp & 0x3F));
      } else {
        utf8 += char(0xE0 | (cp >> 12));
        utf8 += char(0x80 | ((cp >> 6) & 0x3F));
        utf8 += char(0x80 | (cp & 0x3F));
      }
      i += 5;
    } else if (line[i] == '\\') {
      utf8 += line[++i];
    } else {
      utf8 += line[i];
    }
  }
  return utf8;
}

// The same, a string in code page 1251.
inline std::string JsonText(const std::string& line, const std::string& key) {
  return Utf8ToAnsi(JsonValue(line, key));
}

inline std::string Quoted(const AnsiString& path) { return "'" + AnsiToUtf8(path) + "'"; }

// The values of `column` of the records dbfread reads as live in the file, each on a line of its
// own (UTF-8; its error instead when it cannot read the file).
inline std::string LiveByDbfread(const AnsiString& path, const char* column) {
  int status = 0;
  return Run(std::string("PYTHONIOENCODING=utf-8 ") + kPython +
                 " -c \"import dbfread,sys\nfor r in dbfread.DBF(sys.argv[1]): print(r[sys.argv[2]])\" " +
                 Quoted(path) + " " + column + " 2>&1",
             status);
}

class TPeerWitness {
 public:
  // `columns` name the text columns a live record is shown by, joined with a blank ("LNAME
  // FNAME" -> "IVANOVA MARIA"); the copies are kept in `dir`.
  TPeerWitness(const AnsiString& dir, std::vector<std::string> columns)
      : FDir(dir), FColumns(std::move(columns)) {
    ForceDirectories(FDir);
  }

  // Keeps a copy of the file at `path`, which the program shows with the live records `live`.
  void Expect(const AnsiString& path, const std::vector<std::string>& live, const std::string& where) {
    if (!Available()) return;
    const AnsiString copy = IncludeTrailingPathDelimiter(FDir) + "c" + std::to_string(FCases.size()) + ".dbf";
    AnsiString bytes;
    ASSERT_TRUE(ReadFileContents(path, bytes)) << where;
    ASSERT_TRUE(ReplaceFileContents(copy, bytes)) << where;
    FCases.push_back({copy, live, where});
  }

  // Every reader reads every copy kept so far; returns how many copies a reader disagreed on
  // (each with a failure naming its point).
  int Check() {
    if (FCases.empty()) return 0;
    int disagreed = 0;
    const std::vector<std::vector<std::string>> dbfread = ReadWithPython("", "dbfread");
    const std::vector<std::vector<std::string>> ogr = ReadWithPython("--ogr", "OGR");
    for (std::size_t i = 0; i < FCases.size(); ++i) {
      const TCase& c = FCases[i];
      std::string error = FErrors[i];
      const std::vector<std::string> dbfdump = ReadWithDbfdump(c.Copy, error);
      const bool agree = error.empty() && dbfread[i] == c.Live && dbfdump == c.Live && ogr[i] == c.Live;
      EXPECT_TRUE(agree) << c.Where << ": the program shows " << Join(c.Live) << ", dbfread " << Join(dbfread[i])
                         << ", dbfdump " << Join(dbfdump) << ", OGR " << Join(ogr[i])
                         << (error.empty() ? "" : "; " + error);
      disagreed += agree ? 0 : 1;
      DeleteFile(c.Copy);
    }
    FCases.clear();
    FErrors.clear();
    return disagreed;
  }

  std::size_t Pending() const { return FCases.size(); }

 private:
  struct TCase {
    AnsiString Copy;
    std::vector<std::string> Live;
    std::string Where;
  };

  template <typename F>
  std::string Shown(const std::string& line, F value) const {
    std::string shown;
    for (const std::string& column : FColumns) {
      if (!shown.empty()) shown += " ";
      shown += value(line, column);
    }
    return shown;
  }

  // The live records peer_read.py shows in each copy, read by dbfread or (with "--ogr") by OGR;
  // what stopped a reader is added to that copy's error.
  std::vector<std::vector<std::string>> ReadWithPython(const std::string& option, const std::string& reader) {
    FErrors.resize(FCases.size());
    std::string command = std::string(kPython) + " " + BR_SOURCE_DIR + "/storage/tests/peer_read.py " + option;
    for (const TCase& c : FCases) command += " " + Quoted(c.Copy);
    int status = 0;
    const std::vector<std::string> lines = Lines(Run(command + " 2>&1", status));
    std::vector<std::vector<std::string>> live(FCases.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < FCases.size(); ++i) {
      if (at < lines.size() && lines[at].find("\"file\": ") != std::string::npos) {
        if (lines[at].find("\"error\": ") != std::string::npos) FErrors[i] += " " + reader + ": " + lines[at];
        for (++at; at < lines.size() && lines[at].find("\"file\": ") == std::string::npos; ++at)
          if (!lines[at].empty()) live[i].push_back(Shown(lines[at], &JsonText));
      } else {
        FErrors[i] += " " + reader + ": no output";
      }
    }
    return live;
  }

  // The records dbfdump shows live: "Record: n", then "NAME: raw bytes" lines (code page 866),
  // then "(DELETED)" for a deleted one.
  std::vector<std::string> ReadWithDbfdump(const AnsiString& path, std::string& error) const {
    int status = 0;
    const std::vector<std::string> lines =
        Lines(Run(std::string(kDbfDump) + " -m -r " + Quoted(path) + " 2>&1", status));
    if (status != 0) error += " dbfdump exit " + std::to_string(status);
    std::vector<std::pair<std::vector<std::pair<std::string, std::string>>, bool>> records;
    for (const std::string& line : lines) {
      if (line.rfind("Record:", 0) == 0) {
        records.push_back({{}, false});
      } else if (line == "(DELETED)" && !records.empty()) {
        records.back().second = true;
      } else if (auto c = line.find(": "); c != std::string::npos && !records.empty()) {
        records.back().first.emplace_back(line.substr(0, c), Trim(OemToChar(line.substr(c + 2))));
      }
    }
    std::vector<std::string> live;
    for (const auto& record : records) {
      if (record.second) continue;  // deleted
      const auto& fields = record.first;
      live.push_back(Shown(std::string(), [&fields](const std::string&, const std::string& column) {
        for (const auto& [name, text] : fields)
          if (name == column) return text;
        return std::string("<missing>");
      }));
    }
    return live;
  }

  static std::string Join(const std::vector<std::string>& v) {
    std::string s = "[";
    for (const std::string& x : v) s += (s.size() > 1 ? ", " : "") + x;
    return s + "]";
  }

  AnsiString FDir;
  std::vector<std::string> FColumns;
  std::vector<TCase> FCases;
  std::vector<std::string> FErrors;
};

}  // namespace peer_witness
