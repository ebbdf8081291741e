// Settings files: every section and key of the file read, then changes written: a new key, a
// changed key, a deleted key and an erased section. A change never alters what any other key
// reads.
#include "fuzz/FuzzSupport.h"

#include <map>

#include "framework/base/FileSystem.h"
#include "framework/base/IniFiles.h"
#include "framework/base/Text.h"

namespace {

using TValues = std::map<AnsiString, std::map<AnsiString, AnsiString>>;  // upper-case names

// Every key the file reads, section by section (the first of duplicate names counts).
TValues ReadAll(const TIniFile& ini) {
  TValues all;
  TStringList sections, keys;
  ini.ReadSections(sections);
  for (int i = 0; i < sections.Count(); ++i) {
    auto& section = all[AnsiUpperCase(sections[i])];
    ini.ReadSection(sections[i], keys);
    for (int k = 0; k < keys.Count(); ++k) {
      const AnsiString key = AnsiUpperCase(keys[k]);
      if (!section.count(key)) section[key] = ini.ReadString(sections[i], keys[k], "\x01");
    }
  }
  return all;
}

bool ValidName(const AnsiString& s, bool section) {
  const AnsiString t = Trim(s);
  if (t.empty() || s.find_first_of("\r\n") != AnsiString::npos) return false;
  if (section) return s.find(']') == AnsiString::npos;
  return s.find('=') == AnsiString::npos && t[0] != '[' && t[0] != ';';
}

// Writes key = value and checks that this key reads the value and every other key as before.
void WriteAndCheck(TIniFile& ini, const AnsiString& section, const AnsiString& key, const AnsiString& value) {
  if (!ValidName(section, true) || !ValidName(key, false)) return;
  TValues expected = ReadAll(ini);
  ini.WriteString(section, key, value);
  expected[AnsiUpperCase(Trim(section))][AnsiUpperCase(Trim(key))] = value;
  FUZZ_CHECK(ini.ReadString(section, key, "\x01") == value);
  FUZZ_CHECK(ReadAll(ini) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const AnsiString path = fuzz::Dir().File("settings.ini");
  if (!ReplaceFileContents(path, AnsiString(fuzz::Text(data, size)))) fuzz::Broken("cannot write the file");
  TIniFile ini(path);
  try {
    (void)ReadAll(ini);
    TStringList sections, keys, values;
    ini.ReadSections(sections);
    const AnsiString first = sections.Count() > 0 ? sections[0] : AnsiString("a");
    ini.ReadSectionValues(first, values);
    ini.ReadSection(first, keys);
    (void)ini.ReadInteger(first, keys.Count() > 0 ? keys[0] : AnsiString("k"), 7);
    (void)ini.ReadBool(first, keys.Count() > 0 ? keys[0] : AnsiString("k"), true);
    WriteAndCheck(ini, first, "fuzz_new", "2");
    if (keys.Count() > 0) WriteAndCheck(ini, first, keys[keys.Count() - 1], "changed");
    WriteAndCheck(ini, "fuzz section", "k", "v");
    if (keys.Count() > 0) {
      ini.DeleteKey(first, keys[0]);
      (void)ReadAll(ini);
    }
    if (sections.Count() > 1) {
      ini.EraseSection(sections[1]);
      FUZZ_CHECK(!ini.SectionExists(sections[1]));
    }
  } catch (const Exception&) {
  }
  return 0;
}
