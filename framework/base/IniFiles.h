// TIniFile: a settings file that behaves as the old platform's private-profile files did.
//
// The file holds code page 1251 bytes: "[Section]" lines, each followed by "Key=Value" lines.
// Section and key names are matched without regard to case (1251 letters included) and with
// blanks around them ignored; values lose blanks around them and one pair of matching quotes
// ("..." or '...') when read. Lines starting with ';' and lines without '=' are no keys. When a
// section or key appears twice, the first one counts.
//
// Every call reads the file afresh, so changes made by another program are seen. Every
// change rewrites the file at once, leaving every other line byte for byte as it was: a changed
// key keeps its place (and the spelling of its name in the file), a new key goes after the last
// line of its section, a new section to the end. The new text goes to a file beside the old
// one that replaces it only when complete (through the file-system service), and the folder is
// flushed after it, so that the new name survives a power cut. A failed write leaves the file as
// it was and raises EIniFileException with the operator's words for what happened to the file
// (framework/base/FileRefusal.h) and "Изменения не сохранены.". A missing file reads as empty;
// one that cannot be read reads as empty too, but is never rewritten.
#pragma once

#include "framework/base/Classes.h"
#include "framework/base/System.h"

#include <utility>
#include <vector>

BR_DECLARE_EXCEPTION(EIniFileException, Exception)

class TIniFile : public TObject {
 public:
  explicit TIniFile(const AnsiString& fileName) : FFileName(fileName) {}
  // An ini file whose text is `text` (not owned), held in memory: every call reads it from
  // there and every change writes it back there; nothing touches the disk. Several changes that
  // must reach the file together are made so and written once (registers/IniUpdate.h).
  TIniFile(const AnsiString& fileName, AnsiString& text) : FFileName(fileName), FText(&text) {}
  const AnsiString& FileName() const { return FFileName; }

  AnsiString ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& Default) const;
  // Section and key names must be non-empty single lines; a section name holds no ']', a key
  // name no '=' and does not start with '[' or ';'; a value holds no line break. Anything else
  // raises EIniFileException naming the bad name or value, and the file is not touched.
  void WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value);
  // Decimal, or hexadecimal after "0x" or "$"; Default when absent or not a number.
  int ReadInteger(const AnsiString& section, const AnsiString& ident, int Default) const;
  void WriteInteger(const AnsiString& section, const AnsiString& ident, int value);
  // A number other than 0 is true ("1" and "0" are written).
  bool ReadBool(const AnsiString& section, const AnsiString& ident, bool Default) const;
  void WriteBool(const AnsiString& section, const AnsiString& ident, bool value);
  // Sets many keys of one section with one read and one rewrite of the file, in time linear in
  // the file's size and the number of keys: each key changes as WriteString would change it
  // (an existing key in its place, new keys after the section's last line in the given order,
  // a missing section at the end). When a key appears twice in `values` the last value counts.
  // Every name and value is checked first; a bad one raises and leaves the file untouched.
  void WriteSectionValues(const AnsiString& section,
                          const std::vector<std::pair<AnsiString, AnsiString>>& values);

  // The key names of a section, in file order.
  void ReadSection(const AnsiString& section, TStrings& strings) const;
  // The section names, in file order (each once).
  void ReadSections(TStrings& strings) const;
  // "Key=Value" for every key of a section, in file order, with the values as ReadString gives them.
  void ReadSectionValues(const AnsiString& section, TStrings& strings) const;
  // Removes every section of that name with all its lines.
  void EraseSection(const AnsiString& section);
  void DeleteKey(const AnsiString& section, const AnsiString& ident);
  // True when the file has the section's header.
  bool SectionExists(const AnsiString& section) const;
  bool ValueExists(const AnsiString& section, const AnsiString& ident) const;
  // Nothing to do: every change is on disk when the call that made it returns.
  void UpdateFile() {}

 private:
  // The text: the held one, or the file's (false when it exists but cannot be read).
  bool ReadText(AnsiString& data) const;
  // The text to read from; empty when it cannot be read.
  AnsiString CurrentText() const;
  // The text to change; raises when the file exists but cannot be read.
  AnsiString TextForChange() const;
  void WriteText(const AnsiString& data);

  AnsiString FFileName;
  AnsiString* FText = nullptr;
};
