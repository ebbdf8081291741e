#include "framework/base/IniFiles.h"

#include <unordered_map>
#include <vector>

#include "framework/base/FileRefusal.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Leftovers.h"
#include "framework/base/Text.h"

namespace {

enum TLineKind { lkOther, lkSection, lkKey };

// One line of the file: its bytes without the line end, and the line end as it was.
struct TIniLine {
  AnsiString Text;
  AnsiString Eol;
};

struct TParsedLine {
  TLineKind Kind = lkOther;
  AnsiString Name;   // section or key name, trimmed
  AnsiString Value;  // key value, trimmed and unquoted
};

TParsedLine Parse(const AnsiString& text) {
  TParsedLine p;
  AnsiString t = Trim(text);
  if (t.empty() || t[0] == ';') return p;
  if (t[0] == '[') {
    std::size_t close = t.find(']');
    p.Kind = lkSection;
    p.Name = Trim(std::string_view(t).substr(1, close == AnsiString::npos ? AnsiString::npos : close - 1));
    return p;
  }
  std::size_t eq = t.find('=');
  if (eq == AnsiString::npos || eq == 0) return p;
  p.Kind = lkKey;
  p.Name = Trim(std::string_view(t).substr(0, eq));
  p.Value = Trim(std::string_view(t).substr(eq + 1));
  if (p.Value.size() >= 2 && (p.Value[0] == '"' || p.Value[0] == '\'') && p.Value.back() == p.Value[0])
    p.Value = p.Value.substr(1, p.Value.size() - 2);
  return p;
}

bool SameName(const AnsiString& a, const AnsiString& b) { return AnsiUpperCase(a) == AnsiUpperCase(Trim(b)); }

class TIniDocument {
 public:
  explicit TIniDocument(const AnsiString& data) {
    // A line ends at CR LF, at LF, or at a CR alone (as old editors wrote them): a CR alone
    // that did not end its line would glue the next line written after it onto this one.
    std::size_t start = 0;
    while (start < data.size()) {
      std::size_t textEnd = data.find_first_of("\r\n", start);
      if (textEnd == AnsiString::npos) textEnd = data.size();
      std::size_t next = textEnd;
      if (next < data.size()) next += data[next] == '\r' && next + 1 < data.size() && data[next + 1] == '\n' ? 2 : 1;
      TIniLine line{data.substr(start, textEnd - start), data.substr(textEnd, next - textEnd)};
      if (FLines.empty() && !line.Eol.empty()) FEol = line.Eol;
      FLines.push_back(std::move(line));
      start = next;
    }
  }

  AnsiString Text() const {
    AnsiString s;
    for (const auto& line : FLines) s += line.Text + line.Eol;
    return s;
  }

  int Count() const { return static_cast<int>(FLines.size()); }
  TParsedLine At(int i) const { return Parse(FLines[static_cast<std::size_t>(i)].Text); }

  // The line index of the first header of `section`, -1 when absent.
  int FindSection(const AnsiString& section, int from = 0) const {
    for (int i = from; i < Count(); ++i) {
      TParsedLine p = At(i);
      if (p.Kind == lkSection && SameName(p.Name, section)) return i;
    }
    return -1;
  }

  // The index after the last line of the section whose header is at `header`.
  int SectionEnd(int header) const {
    int i = header + 1;
    while (i < Count() && At(i).Kind != lkSection) ++i;
    return i;
  }

  int FindKey(int header, const AnsiString& ident) const {
    if (header < 0) return -1;
    for (int i = header + 1, end = SectionEnd(header); i < end; ++i) {
      TParsedLine p = At(i);
      if (p.Kind == lkKey && SameName(p.Name, ident)) return i;
    }
    return -1;
  }

  // Sets the key's line, or adds one after the section's last non-blank line (adding the
  // section at the end when it is missing).
  void Set(const AnsiString& section, const AnsiString& ident, const AnsiString& value) {
    int header = FindSection(section);
    int key = FindKey(header, ident);
    if (key >= 0) {
      FLines[static_cast<std::size_t>(key)].Text = At(key).Name + "=" + value;
      return;
    }
    if (header < 0) {
      Terminate(Count() - 1);
      FLines.push_back({"[" + section + "]", FEol});
      FLines.push_back({ident + "=" + value, FEol});
      return;
    }
    int after = SectionEnd(header);
    while (after - 1 > header && Trim(FLines[static_cast<std::size_t>(after - 1)].Text).empty()) --after;
    Terminate(after - 1);
    FLines.insert(FLines.begin() + after, {ident + "=" + value, FEol});
  }

  // Sets every key of `values` in the section in one pass over the file's lines.
  void SetAll(const AnsiString& section, const std::vector<std::pair<AnsiString, AnsiString>>& values) {
    // The first line of each key name in the section's first header, as Set would find it.
    std::unordered_map<AnsiString, int> keys;
    const int header = FindSection(section);
    int end = header;
    if (header >= 0) {
      end = SectionEnd(header);
      for (int i = header + 1; i < end; ++i) {
        TParsedLine p = At(i);
        if (p.Kind == lkKey) keys.try_emplace(AnsiUpperCase(p.Name), i);
      }
    }
    // New keys in their first order, each with its last value.
    std::vector<TIniLine> added;
    std::unordered_map<AnsiString, std::size_t> addedAt;
    for (const auto& [rawIdent, value] : values) {
      const AnsiString ident = Trim(rawIdent);
      const AnsiString upper = AnsiUpperCase(ident);
      if (auto k = keys.find(upper); k != keys.end()) {
        FLines[static_cast<std::size_t>(k->second)].Text = At(k->second).Name + "=" + value;
      } else if (auto a = addedAt.find(upper); a != addedAt.end()) {
        AnsiString& text = added[a->second].Text;  // the spelling the key was added with stays
        text.erase(text.find('=') + 1);
        text += value;
      } else {
        addedAt.emplace(upper, added.size());
        added.push_back({ident + "=" + value, FEol});
      }
    }
    if (added.empty()) return;
    if (header < 0) {
      Terminate(Count() - 1);
      FLines.push_back({"[" + section + "]", FEol});
      FLines.insert(FLines.end(), added.begin(), added.end());
      return;
    }
    int after = end;
    while (after - 1 > header && Trim(FLines[static_cast<std::size_t>(after - 1)].Text).empty()) --after;
    Terminate(after - 1);
    FLines.insert(FLines.begin() + after, added.begin(), added.end());
  }

  void Remove(int from, int to) { FLines.erase(FLines.begin() + from, FLines.begin() + to); }

 private:
  // Gives line i a line end when it is the unterminated last line.
  void Terminate(int i) {
    if (i >= 0 && FLines[static_cast<std::size_t>(i)].Eol.empty())
      FLines[static_cast<std::size_t>(i)].Eol = FEol;
  }
  std::vector<TIniLine> FLines;
  AnsiString FEol = "\r\n";
};

// The operator's words for a change that could not be made: what happened to the file (a full
// disk adds what the program's leftovers beside it hold), then that nothing changed.
AnsiString NotSaved(const AnsiString& fileName) {
  const DWORD error = GetLastError();
  AnsiString text = FileRefusal(fileName, error);
  if (error == ERROR_DISK_FULL)
    if (const AnsiString note = LeftoversNote(fileName); !note.empty()) text += "\n" + note;
  return text + "\nИзменения не сохранены."_a;
}

bool HasLineBreak(const AnsiString& s) { return s.find_first_of("\r\n") != AnsiString::npos; }

void CheckSection(const AnsiString& section) {
  AnsiString t = Trim(section);
  if (t.empty() || HasLineBreak(section) || section.find(']') != AnsiString::npos)
    throw EIniFileException("Invalid ini section name \"" + section + "\"");
}

void CheckIdent(const AnsiString& ident) {
  AnsiString t = Trim(ident);
  if (t.empty() || HasLineBreak(ident) || ident.find('=') != AnsiString::npos || t[0] == '[' || t[0] == ';')
    throw EIniFileException("Invalid ini key name \"" + ident + "\"");
}

}  // namespace

bool TIniFile::ReadText(AnsiString& data) const {
  if (FText) {
    data = *FText;
    return true;
  }
  if (ReadFileContents(FFileName, data)) return true;
  data.clear();
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

AnsiString TIniFile::CurrentText() const {
  AnsiString data;
  ReadText(data);
  return data;
}

AnsiString TIniFile::TextForChange() const {
  AnsiString data;
  if (!ReadText(data)) throw EIniFileException(NotSaved(FFileName));
  return data;
}

void TIniFile::WriteText(const AnsiString& data) {
  if (FText) {
    *FText = data;
    return;
  }
  if (!ReplaceFileContents(FFileName, data)) throw EIniFileException(NotSaved(FFileName));
}

// Fills strings (cleared first) with the keys of a section as they stand in the file, in file
// order: names only, or "name=value" lines.
static void ListSectionKeys(const TIniDocument& doc, const AnsiString& section, TStrings& strings,
                            bool withValues) {
  strings.BeginUpdate();
  strings.Clear();
  int header = doc.FindSection(Trim(section));
  if (header >= 0)
    for (int i = header + 1, end = doc.SectionEnd(header); i < end; ++i) {
      TParsedLine p = doc.At(i);
      if (p.Kind == lkKey) strings.Add(withValues ? p.Name + "=" + p.Value : p.Name);
    }
  strings.EndUpdate();
}

AnsiString TIniFile::ReadString(const AnsiString& section, const AnsiString& ident,
                                const AnsiString& Default) const {
  TIniDocument doc(CurrentText());
  int key = doc.FindKey(doc.FindSection(Trim(section)), Trim(ident));
  return key >= 0 ? doc.At(key).Value : Default;
}

void TIniFile::WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value) {
  CheckSection(section);
  CheckIdent(ident);
  if (HasLineBreak(value)) throw EIniFileException("Invalid ini value for \"" + ident + "\": a line break");
  TIniDocument doc(TextForChange());
  AnsiString before = doc.Text();
  doc.Set(Trim(section), Trim(ident), value);
  if (doc.Text() != before) WriteText(doc.Text());
}

void TIniFile::WriteSectionValues(const AnsiString& section,
                                  const std::vector<std::pair<AnsiString, AnsiString>>& values) {
  CheckSection(section);
  for (const auto& [ident, value] : values) {
    CheckIdent(ident);
    if (HasLineBreak(value)) throw EIniFileException("Invalid ini value for \"" + ident + "\": a line break");
  }
  TIniDocument doc(TextForChange());
  AnsiString before = doc.Text();
  doc.SetAll(Trim(section), values);
  if (doc.Text() != before) WriteText(doc.Text());
}

int TIniFile::ReadInteger(const AnsiString& section, const AnsiString& ident, int Default) const {
  AnsiString s = ReadString(section, ident, "");
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int base = 10;
  if (s.compare(i, 2, "0x") == 0 || s.compare(i, 2, "0X") == 0) {
    base = 16;
    i += 2;
  } else if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  }
  if (i >= s.size()) return Default;
  Int64 value = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : 99;
    if (digit >= base) return Default;
    value = value * base + digit;
    // Hexadecimal may spell a negative 32-bit number ("$FFFFFFFF" is -1), decimal may not overflow.
    if (value > (base == 16 ? Int64(0xFFFFFFFF) : Int64(0x80000000))) return Default;
  }
  if (base == 16) value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return Default;
  return static_cast<int>(value);
}

void TIniFile::WriteInteger(const AnsiString& section, const AnsiString& ident, int value) {
  WriteString(section, ident, std::to_string(value));
}

bool TIniFile::ReadBool(const AnsiString& section, const AnsiString& ident, bool Default) const {
  return ReadInteger(section, ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const AnsiString& section, const AnsiString& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::ReadSection(const AnsiString& section, TStrings& strings) const {
  ListSectionKeys(TIniDocument(CurrentText()), section, strings, false);
}

void TIniFile::ReadSections(TStrings& strings) const {
  TIniDocument doc(CurrentText());
  strings.BeginUpdate();
  strings.Clear();
  std::vector<AnsiString> seen;
  for (int i = 0; i < doc.Count(); ++i) {
    TParsedLine p = doc.At(i);
    if (p.Kind != lkSection) continue;
    AnsiString upper = AnsiUpperCase(p.Name);
    bool known = false;
    for (const auto& s : seen) known = known || s == upper;
    if (known) continue;
    seen.push_back(upper);
    strings.Add(p.Name);
  }
  strings.EndUpdate();
}

void TIniFile::ReadSectionValues(const AnsiString& section, TStrings& strings) const {
  ListSectionKeys(TIniDocument(CurrentText()), section, strings, true);
}

void TIniFile::EraseSection(const AnsiString& section) {
  TIniDocument doc(TextForChange());
  bool changed = false;
  for (int header = doc.FindSection(Trim(section)); header >= 0;
       header = doc.FindSection(Trim(section), header)) {
    doc.Remove(header, doc.SectionEnd(header));
    changed = true;
  }
  if (changed) WriteText(doc.Text());
}

void TIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
  TIniDocument doc(TextForChange());
  int key = doc.FindKey(doc.FindSection(Trim(section)), Trim(ident));
  if (key < 0) return;
  doc.Remove(key, key + 1);
  WriteText(doc.Text());
}

bool TIniFile::SectionExists(const AnsiString& section) const {
  TIniDocument doc(CurrentText());
  return doc.FindSection(Trim(section)) >= 0;
}

bool TIniFile::ValueExists(const AnsiString& section, const AnsiString& ident) const {
  TIniDocument doc(CurrentText());
  return doc.FindKey(doc.FindSection(Trim(section)), Trim(ident)) >= 0;
}
