#include "registers/IniUpdate.h"

#include "framework/base/FileRefusal.h"
#include "framework/base/FileSystem.h"

namespace {

[[noreturn]] void WriteFailed(const AnsiString& fileName) {
  throw EIniFileException(FileRefusal(fileName) + "\nИзменения не сохранены."_a);
}

}  // namespace

void UpdateIniFile(const AnsiString& fileName, const std::function<void(TIniFile& ini)>& change) {
  AnsiString text;
  if (!ReadFileContents(fileName, text)) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) WriteFailed(fileName);
    text.clear();
  }
  const AnsiString before = text;
  TIniFile ini(fileName, text);
  change(ini);
  if (text == before) return;
  if (!ReplaceFileContents(fileName, text)) WriteFailed(fileName);
  FileSystem().FlushDirectory(ExtractFileDir(fileName));
}
