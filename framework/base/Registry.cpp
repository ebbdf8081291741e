/*
 * Emulates the registry on a text file in the REGEDIT4 format. Each TRegistry call loads the whole
 * data from the current store, works on that copy, and saves it back when it changes something.
 * Between calls only the root and the open key's path are kept. Keys form a flat list of full
 * paths that begin with the root's name, and the tree is derived by prefix tests (IsBelow). Names
 * and paths are compared without regard to case. The store is the one set with SetRegistryStore
 * (TMemoryRegistryStore installs itself while it lives), else a file store in the user's
 * configuration folder.
 */
#include "framework/base/Registry.h"

#include <cstdlib>

#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "framework/base/Text.h"

namespace {

TRegistryStore* gStore = nullptr;

TRegistryFileStore& FileStore() {
  // The file store is built on first use, named by DefaultRegistryFileName at that moment.
  static TRegistryFileStore store(DefaultRegistryFileName());
  return store;
}

AnsiString RootName(HKEY key) {
  switch (key) {
    case HKEY_CLASSES_ROOT:
      return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER:
      return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE:
      return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS:
      return "HKEY_USERS";
    case HKEY_CURRENT_CONFIG:
      return "HKEY_CURRENT_CONFIG";
    default:
      // Any other handle is named by its value as 8 hex digits.
      return "HKEY_" + IntToHex(key, 8);
  }
}

// A path with its separators made single and without separators at either end.
AnsiString NormalizePath(std::string_view path) {
  AnsiString out;
  std::size_t i = 0;
  // For example, "\Software\\App\" becomes "Software\App".
  while (i < path.size()) {
    while (i < path.size() && path[i] == '\\') ++i;
    std::size_t start = i;
    while (i < path.size() && path[i] != '\\') ++i;
    if (i > start) {
      if (!out.empty()) out += '\\';
      out.append(path.substr(start, i - start));
    }
  }
  return out;
}

// Both sides are upper-cased, so the comparison ignores case.
bool SamePath(std::string_view a, std::string_view b) { return AnsiUpperCase(a) == AnsiUpperCase(b); }

// True when path lies strictly below parent.
bool IsBelow(std::string_view path, std::string_view parent) {
  // A separator must follow the parent and at least one character must follow it, so "A\BC" is not
  // below "A\B".
  return path.size() > parent.size() + 1 && path[parent.size()] == '\\' &&
         SamePath(path.substr(0, parent.size()), parent);
}

// The result points into the vector, so adding a key to data invalidates it.
TRegistryKey* FindKey(TRegistryData& data, std::string_view path) {
  for (TRegistryKey& k : data)
    if (SamePath(k.Path, path)) return &k;
  return nullptr;
}

// The spelling the store keeps for a key (or for the part of a longer key that names it).
AnsiString StoredSpelling(const TRegistryData& data, const AnsiString& path) {
  for (const TRegistryKey& k : data) {
    if (SamePath(k.Path, path)) return k.Path;
    // A key that exists only as part of a longer path takes its spelling from the first stored
    // path below it.
    if (IsBelow(k.Path, path)) return k.Path.substr(0, path.size());
  }
  return path;
}

// A key exists when it is stored itself or any stored key lies below it, so parents are implied.
bool KeyIn(const TRegistryData& data, std::string_view path) {
  for (const TRegistryKey& k : data)
    if (SamePath(k.Path, path) || IsBelow(k.Path, path)) return true;
  return false;
}

std::string IntBytes(int value) {
  auto u = static_cast<std::uint32_t>(value);
  std::string s(4, '\0');
  // The least significant byte comes first: 0x01020304 is stored as the bytes 04 03 02 01.
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
  return s;
}

int BytesInt(const std::string& s) {
  std::uint32_t u = 0;
  // Missing high bytes count as zero.
  for (int i = 0; i < 4 && i < static_cast<int>(s.size()); ++i)
    u |= std::uint32_t(static_cast<unsigned char>(s[i])) << (8 * i);
  return static_cast<int>(u);
}

// ---- File text ------------------------------------------------------------------------------------

std::string Quote(std::string_view ansi) {
  std::string out = "\"";
  // Quotes, backslashes, newlines and carriage returns are escaped, so every value stays on one
  // line of the file.
  for (char c : AnsiToUtf8(ansi)) {
    switch (c) {
      case '"':
      case '\\':
        out += '\\';
        out += c;
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

// Reads a quoted text at s[i] (which is '"'); advances i past the closing quote.
bool Unquote(std::string_view s, std::size_t& i, AnsiString& out) {
  if (i >= s.size() || s[i] != '"') return false;
  std::string utf8;
  for (++i; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      ++i;
      out = Utf8ToAnsi(utf8);
      return true;
    }
    // An unknown escape yields the character itself. A trailing backslash is kept as it stands.
    if (c == '\\' && i + 1 < s.size()) {
      char e = s[++i];
      utf8 += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
    } else {
      utf8 += c;
    }
  }
  // Without a closing quote the text is rejected.
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseValue(std::string_view text, TRegistryValue& v) {
  std::size_t i = 0;
  if (!text.empty() && text[0] == '"') {
    v.Type = rdString;
    AnsiString s;
    if (!Unquote(text, i, s)) return false;
    v.Data = s;
    return true;
  }
  if (text.substr(0, 6) == "dword:") {
    std::uint32_t u = 0;
    std::string_view digits = text.substr(6);
    // At most 8 hex digits fit in 32 bits: "dword:ffffffff" reads as -1.
    if (digits.empty() || digits.size() > 8) return false;
    for (char c : digits) {
      int d = HexDigit(c);
      if (d < 0) return false;
      u = u * 16 + d;
    }
    v.Type = rdInteger;
    v.Data = IntBytes(static_cast<int>(u));
    return true;
  }
  if (text.substr(0, 4) == "hex:") {
    v.Type = rdBinary;
    v.Data.clear();
    std::string_view rest = text.substr(4);
    std::size_t k = 0;
    while (k < rest.size()) {
      // Commas and spaces between byte pairs are skipped, and a lone trailing digit fails the
      // whole value.
      if (rest[k] == ',' || rest[k] == ' ') {
        ++k;
        continue;
      }
      if (k + 1 >= rest.size()) return false;
      int hi = HexDigit(rest[k]), lo = HexDigit(rest[k + 1]);
      if (hi < 0 || lo < 0) return false;
      v.Data += static_cast<char>(hi * 16 + lo);
      k += 2;
    }
    return true;
  }
  // Any other value form is rejected, and the caller drops its line.
  return false;
}

}  // namespace

std::string RegistryToText(const TRegistryData& data) {
  // Keys are written in their stored order, each after an empty line.
  std::string out = "REGEDIT4\n";
  for (const TRegistryKey& k : data) {
    out += "\n[" + AnsiToUtf8(k.Path) + "]\n";
    for (const TRegistryValue& v : k.Values) {
      // The default value, which has an empty name, is written as @.
      out += v.Name.empty() ? std::string("@") : Quote(v.Name);
      out += '=';
      switch (v.Type) {
        case rdInteger:
          // For example, 255 is written as dword:000000ff.
          out += "dword:" + LowerCase(IntToHex(static_cast<std::uint32_t>(BytesInt(v.Data)), 8));
          break;
        case rdBinary: {
          out += "hex:";
          for (std::size_t i = 0; i < v.Data.size(); ++i) {
            if (i) out += ',';
            out += LowerCase(IntToHex(static_cast<unsigned char>(v.Data[i]), 2));
          }
          break;
        }
        default:
          // String and expand-string values are both written as quoted text, so they read back as
          // rdString.
          out += Quote(v.Data);
          break;
      }
      out += '\n';
    }
  }
  return out;
}

TRegistryData RegistryFromText(std::string_view text) {
  TRegistryData data;
  TRegistryKey* current = nullptr;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    std::string_view line = text.substr(pos, eol == std::string_view::npos ? text.size() - pos : eol - pos);
    pos = eol == std::string_view::npos ? text.size() : eol + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      AnsiString path = NormalizePath(Utf8ToAnsi(line.substr(1, line.size() - 2)));
      current = nullptr;
      // Sections starting with '-' are skipped, and with current null their values are skipped
      // too.
      if (path.empty() || path[0] == '-') continue;
      // A repeated section adds to the key found first.
      current = FindKey(data, path);
      if (!current) {
        data.push_back({path, {}});
        current = &data.back();
      }
      continue;
    }
    // Values before any section, or in a skipped section, are ignored.
    if (!current) continue;
    TRegistryValue v;
    std::size_t i = 0;
    if (line.front() == '@') {
      i = 1;
    } else if (!Unquote(line, i, v.Name)) {
      continue;
    }
    if (i >= line.size() || line[i] != '=') continue;
    // A malformed value line is dropped without an error.
    if (!ParseValue(line.substr(i + 1), v)) continue;
    bool seen = false;
    // The first occurrence of a value name wins; later duplicates are dropped.
    for (const TRegistryValue& old : current->Values) seen = seen || SamePath(old.Name, v.Name);
    if (!seen) current->Values.push_back(std::move(v));
  }
  return data;
}

// ---- Stores -------------------------------------------------------------------------------------------

TRegistryData TRegistryFileStore::Load() {
  AnsiString bytes;
  // A missing or unreadable file gives an empty registry.
  if (!ReadFileContents(FFileName, bytes)) return {};
  return RegistryFromText(bytes);
}

void TRegistryFileStore::Save(const TRegistryData& data) {
  AnsiString dir = ExtractFileDir(FFileName);
  // The folder is created before the file is written, and a failure to create it throws.
  if (!dir.empty() && !DirectoryExists(dir) && !ForceDirectories(dir))
    throw ERegistryException("Cannot create the settings folder '" + dir + "'");
  if (!ReplaceFileContents(FFileName, RegistryToText(data)))
    throw ERegistryException("Cannot write the settings file '" + FFileName +
                             "': " + SysErrorMessage(GetLastError()));
}

TMemoryRegistryStore::TMemoryRegistryStore() : FPrevious(SetRegistryStore(this)) {}
TMemoryRegistryStore::~TMemoryRegistryStore() { SetRegistryStore(FPrevious); }

AnsiString DefaultRegistryFileName() {
  AnsiString base;
  // XDG_CONFIG_HOME is used only when it is absolute, then HOME plus "/.config", then the temp
  // folder. With HOME=/home/u and program "app", the result is "/home/u/.config/app/registry.reg".
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    base = Utf8ToAnsi(xdg);
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = Utf8ToAnsi(home) + "/.config";
  } else {
    base = GetTempDir();
  }
  AnsiString program = ExtractFileName(ParamStr(0));
  if (program.empty()) program = "benefit-registers";
  return IncludeTrailingPathDelimiter(base) + program + "/registry.reg";
}

TRegistryStore* GetRegistryStore() { return gStore ? gStore : &FileStore(); }

TRegistryStore* SetRegistryStore(TRegistryStore* store) {
  TRegistryStore* previous = gStore;
  gStore = store;
  return previous;
}

// ---- TRegistry ------------------------------------------------------------------------------------------

void TRegistry::SetRootKey(HKEY value) {
  // Changing the root closes the open key, because its path belongs to the old root.
  CloseKey();
  FRootKey = value;
}

AnsiString TRegistry::FullPath(const AnsiString& key) const {
  AnsiString relative = NormalizePath(key);
  // A leading '\' makes the key relative to the root, an empty key means the open key, and
  // anything else is appended. With "Software\App" open, "Sub" becomes
  // "HKEY_CURRENT_USER\Software\App\Sub".
  AnsiString below = !key.empty() && key[0] == '\\' ? relative
                     : FCurrentPath.empty()         ? relative
                     : relative.empty()             ? FCurrentPath
                                                    : FCurrentPath + "\\" + relative;
  return below.empty() ? RootName(FRootKey) : RootName(FRootKey) + "\\" + below;
}

// The leading '\' makes FullPath take FCurrentPath from the root instead of appending it to
// itself.
AnsiString TRegistry::KeyPath() const { return FullPath("\\" + FCurrentPath); }

bool TRegistry::OpenKey(const AnsiString& key, bool canCreate) {
  AnsiString path = FullPath(key);
  AnsiString root = RootName(FRootKey);
  TRegistryData data = GetRegistryStore()->Load();
  // The root itself always opens, even in an empty store.
  if (!SamePath(path, root) && !KeyIn(data, path)) {
    if (!canCreate) return false;
    data.push_back({path, {}});
    GetRegistryStore()->Save(data);
  }
  // The open key keeps the spelling already stored, not the spelling the caller typed.
  path = StoredSpelling(data, path);
  // The root prefix is stripped: "HKEY_CURRENT_USER\Software" leaves "Software".
  FCurrentPath = path.size() > root.size() ? path.substr(root.size() + 1) : AnsiString();
  FOpen = true;
  // OpenKeyReadOnly sets read-only only after this clears it.
  FReadOnly = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const AnsiString& key) {
  if (!OpenKey(key, false)) return false;
  FReadOnly = true;
  return true;
}

void TRegistry::CloseKey() {
  FCurrentPath.clear();
  FOpen = false;
  FReadOnly = false;
}

bool TRegistry::CreateKey(const AnsiString& key) {
  AnsiString path = FullPath(key);
  TRegistryData data = GetRegistryStore()->Load();
  // CreateKey does not open the key. An existing key, implied ones included, is left alone and
  // still gives true.
  if (KeyIn(data, path)) return true;
  data.push_back({path, {}});
  GetRegistryStore()->Save(data);
  return true;
}

bool TRegistry::DeleteKey(const AnsiString& key) {
  AnsiString path = FullPath(key);
  TRegistryData data = GetRegistryStore()->Load();
  if (!KeyIn(data, path)) return false;
  // This removes the key and every key below it.
  std::erase_if(data, [&](const TRegistryKey& k) { return SamePath(k.Path, path) || IsBelow(k.Path, path); });
  GetRegistryStore()->Save(data);
  // The open key is closed when it was deleted itself or lay below the deleted key.
  if (FOpen && (SamePath(KeyPath(), path) || IsBelow(KeyPath(), path))) CloseKey();
  return true;
}

bool TRegistry::KeyExists(const AnsiString& key) const {
  return KeyIn(GetRegistryStore()->Load(), FullPath(key));
}

void TRegistry::GetKeyNames(TStrings& strings) const {
  strings.Clear();
  // A closed key lists nothing.
  if (!FOpen) return;
  AnsiString parent = KeyPath();
  for (const TRegistryKey& k : GetRegistryStore()->Load()) {
    if (!IsBelow(k.Path, parent)) continue;
    AnsiString rest = k.Path.substr(parent.size() + 1);
    // Only the first segment below the parent is listed, so deeper keys add their child's name
    // once.
    AnsiString name = rest.substr(0, rest.find('\\'));
    bool seen = false;
    for (int i = 0; i < strings.Count() && !seen; ++i) seen = SamePath(strings[i], name);
    if (!seen) strings.Add(name);
  }
}

void TRegistry::GetValueNames(TStrings& strings) const {
  strings.Clear();
  if (!FOpen) return;
  TRegistryData data = GetRegistryStore()->Load();
  // Only the key's own values are listed, and an implied key has none.
  if (TRegistryKey* k = FindKey(data, KeyPath()))
    for (const TRegistryValue& v : k->Values) strings.Add(v.Name);
}

const TRegistryValue* TRegistry::FindValue(const TRegistryData& data, const AnsiString& name) const {
  if (!FOpen) return nullptr;
  AnsiString path = KeyPath();
  for (const TRegistryKey& k : data)
    if (SamePath(k.Path, path))
      for (const TRegistryValue& v : k.Values)
        if (SamePath(v.Name, name)) return &v;
  return nullptr;
}

bool TRegistry::ValueExists(const AnsiString& name) const {
  TRegistryData data = GetRegistryStore()->Load();
  return FindValue(data, name) != nullptr;
}

TRegDataType TRegistry::GetDataType(const AnsiString& name) const {
  TRegistryData data = GetRegistryStore()->Load();
  const TRegistryValue* v = FindValue(data, name);
  return v ? v->Type : rdUnknown;
}

bool TRegistry::DeleteValue(const AnsiString& name) {
  // Closed or read-only, nothing changes and the call gives false.
  if (!FOpen || FReadOnly) return false;
  TRegistryData data = GetRegistryStore()->Load();
  TRegistryKey* k = FindKey(data, KeyPath());
  if (!k) return false;
  auto n = std::erase_if(k->Values, [&](const TRegistryValue& v) { return SamePath(v.Name, name); });
  if (n == 0) return false;
  GetRegistryStore()->Save(data);
  return true;
}

void TRegistry::PutValue(const AnsiString& name, TRegDataType type, std::string bytes) {
  AnsiString failure = "Failed to set data for '" + name + "'";
  if (!FOpen || FReadOnly) throw ERegistryException(failure);
  TRegistryData data = GetRegistryStore()->Load();
  AnsiString path = KeyPath();
  TRegistryKey* k = FindKey(data, path);
  // An open key that is only implied, or that was removed from the store since, is created on the
  // first write.
  if (!k) {
    data.push_back({path, {}});
    k = &data.back();
  }
  TRegistryValue* target = nullptr;
  for (TRegistryValue& v : k->Values)
    if (SamePath(v.Name, name)) target = &v;
  if (!target) {
    // A new value keeps the name as the caller spelled it.
    k->Values.push_back({name, type, {}});
    target = &k->Values.back();
  }
  target->Type = type;
  target->Data = std::move(bytes);
  try {
    GetRegistryStore()->Save(data);
  } catch (const ERegistryException& e) {
    // The store's message is wrapped with the value's name.
    throw ERegistryException(failure + ": " + e.Message());
  }
}

AnsiString TRegistry::ReadString(const AnsiString& name) const {
  TRegistryData data = GetRegistryStore()->Load();
  const TRegistryValue* v = FindValue(data, name);
  // A missing string reads as empty, while ReadInteger and ReadBinaryData throw for a missing
  // value.
  if (!v) return AnsiString();
  if (v->Type != rdString && v->Type != rdExpandString)
    throw ERegistryException("Invalid data type for '" + name + "'");
  return v->Data;
}

void TRegistry::WriteString(const AnsiString& name, const AnsiString& value) {
  PutValue(name, rdString, value);
}

int TRegistry::ReadInteger(const AnsiString& name) const {
  TRegistryData data = GetRegistryStore()->Load();
  const TRegistryValue* v = FindValue(data, name);
  if (!v || v->Type != rdInteger) throw ERegistryException("Invalid data type for '" + name + "'");
  return BytesInt(v->Data);
}

void TRegistry::WriteInteger(const AnsiString& name, int value) {
  PutValue(name, rdInteger, IntBytes(value));
}

// Any nonzero integer reads as true.
bool TRegistry::ReadBool(const AnsiString& name) const { return ReadInteger(name) != 0; }

void TRegistry::WriteBool(const AnsiString& name, bool value) { WriteInteger(name, value ? 1 : 0); }

std::string TRegistry::ReadBinaryData(const AnsiString& name) const {
  TRegistryData data = GetRegistryStore()->Load();
  const TRegistryValue* v = FindValue(data, name);
  if (!v || v->Type != rdBinary) throw ERegistryException("Invalid data type for '" + name + "'");
  return v->Data;
}

void TRegistry::WriteBinaryData(const AnsiString& name, const std::string& value) {
  PutValue(name, rdBinary, value);
}
