// TRegistry: the per-user settings store that stands in for the system registry.
//
// Keys form a tree of paths ("Software\ZuvoZazuzi\Form\TfrPreviewForm") under a root key; a key
// holds named values of a type (string, integer, binary). Names of keys and values are matched
// without regard to case and kept as first written.
//
// Where the values live is a replaceable service (TRegistryStore). The real one is a file in the
// registry-file syntax (a "[root\path]" line per key, then "name"=value lines: "text",
// dword:0000002a, hex:01,ff) in UTF-8, under the user's configuration directory
// ($XDG_CONFIG_HOME, else ~/.config) in a folder named after the program: see
// DefaultRegistryFileName. Every call reads the store afresh and every change is written at
// once, so two TRegistry objects (or two running programs) see each other's changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/Classes.h"
#include "framework/base/System.h"

BR_DECLARE_EXCEPTION(ERegistryException, Exception)

using HKEY = std::uint32_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

// What a store holds: keys by full path ("HKEY_CURRENT_USER\Software\X"), in the order they were
// made, each with its values in the order they were written.
struct TRegistryValue {
  AnsiString Name;
  TRegDataType Type = rdString;
  std::string Data;  // strings: the 1251 text; integers: 4 bytes little-endian; binary: the bytes
};
struct TRegistryKey {
  AnsiString Path;
  std::vector<TRegistryValue> Values;
};
using TRegistryData = std::vector<TRegistryKey>;

class TRegistryStore {
 public:
  virtual ~TRegistryStore() = default;
  virtual TRegistryData Load() = 0;
  // Raises ERegistryException when the data cannot be kept.
  virtual void Save(const TRegistryData& data) = 0;
};

// The store in a file (created with its folder on the first change). A file that cannot be
// read reads as empty; lines that are not understood are skipped.
class TRegistryFileStore : public TRegistryStore {
 public:
  explicit TRegistryFileStore(AnsiString fileName) : FFileName(std::move(fileName)) {}
  const AnsiString& FileName() const { return FFileName; }
  TRegistryData Load() override;
  void Save(const TRegistryData& data) override;

 private:
  AnsiString FFileName;
};

// A store in memory, for tests; installs itself while it lives.
class TMemoryRegistryStore : public TRegistryStore {
 public:
  TMemoryRegistryStore();
  ~TMemoryRegistryStore() override;
  TRegistryData Load() override { return FData; }
  void Save(const TRegistryData& data) override { FData = data; }
  TRegistryData& Data() { return FData; }

 private:
  TRegistryData FData;
  TRegistryStore* FPrevious;
};

// <config dir>/<program file name>/registry.reg.
AnsiString DefaultRegistryFileName();
// The store in use (the file store on DefaultRegistryFileName unless replaced). The caller keeps
// what it sets; nullptr restores the file store. Returns the previous one.
TRegistryStore* GetRegistryStore();
TRegistryStore* SetRegistryStore(TRegistryStore* store);
// The file text of data, and data read from such a text (both UTF-8).
std::string RegistryToText(const TRegistryData& data);
TRegistryData RegistryFromText(std::string_view text);

class TRegistry : public TObject {
 public:
  TRegistry() = default;
  ~TRegistry() override { CloseKey(); }

  HKEY RootKey() const { return FRootKey; }
  // Closes the open key.
  void SetRootKey(HKEY value);
  // The open key's path below the root ("" when none is open).
  const AnsiString& CurrentPath() const { return FCurrentPath; }
  bool HasCurrentKey() const { return FOpen; }

  // Opens a key: a path starting with '\' from the root, else below the open key. False when
  // it does not exist and canCreate is false.
  bool OpenKey(const AnsiString& key, bool canCreate);
  bool OpenKeyReadOnly(const AnsiString& key);
  void CloseKey();
  bool CreateKey(const AnsiString& key);
  // Removes the key with its values and every key below it; false when it does not exist.
  bool DeleteKey(const AnsiString& key);
  bool KeyExists(const AnsiString& key) const;
  // The names of the keys directly below the open key, and of its values.
  void GetKeyNames(TStrings& strings) const;
  void GetValueNames(TStrings& strings) const;

  bool ValueExists(const AnsiString& name) const;
  TRegDataType GetDataType(const AnsiString& name) const;  // rdUnknown when absent
  bool DeleteValue(const AnsiString& name);

  // Readers raise ERegistryException "Invalid data type for '<name>'" when the value is absent
  // or of another type; ReadString of an absent value gives "". Writers raise
  // ERegistryException "Failed to set data for '<name>'" when no key is open (or it was opened
  // read-only) or the store cannot keep the value.
  AnsiString ReadString(const AnsiString& name) const;
  void WriteString(const AnsiString& name, const AnsiString& value);
  int ReadInteger(const AnsiString& name) const;
  void WriteInteger(const AnsiString& name, int value);
  // Integers: 0 is false, anything else true.
  bool ReadBool(const AnsiString& name) const;
  void WriteBool(const AnsiString& name, bool value);
  std::string ReadBinaryData(const AnsiString& name) const;
  void WriteBinaryData(const AnsiString& name, const std::string& value);

 private:
  AnsiString FullPath(const AnsiString& key) const;
  AnsiString KeyPath() const;
  const TRegistryValue* FindValue(const TRegistryData& data, const AnsiString& name) const;
  void PutValue(const AnsiString& name, TRegDataType type, std::string bytes);

  HKEY FRootKey = HKEY_CURRENT_USER;
  AnsiString FCurrentPath;
  bool FOpen = false;
  bool FReadOnly = false;
};
