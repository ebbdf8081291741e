// Helpers shared by the exchange tests: documents in memory and in files.
#pragma once

#include "framework/base/FileSystem.h"
#include "framework/base/Streams.h"
#include "framework/base/System.h"

// A stream over the bytes of s, for TXmlReader::Open(stream, true).
inline TStream* MemoryStreamOf(const AnsiString& s) { return new TStringStream(s); }

inline void WriteBytes(const AnsiString& path, const AnsiString& data) {
  if (!ReplaceFileContents(path, data)) throw Exception("cannot write " + path);
}

inline AnsiString ReadBytes(const AnsiString& path) {
  AnsiString data;
  if (!ReadFileContents(path, data)) throw Exception("cannot read " + path);
  return data;
}
