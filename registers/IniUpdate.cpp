#include "registers/IniUpdate.h"

#include "framework/base/FileSystem.h"

namespace {

[[noreturn]] void WriteFailed(const AnsiString& fileName, const AnsiString& reason) {
  throw EIniFileException("Unable to write to " + fileName + " (" + reason + ")");
}

}  // namespace

void UpdateIniFile(const AnsiString& fileName, const std::function<void(TIniFile& ini)>& change) {
  AnsiString text;
  if (FileExists(fileName) && !ReadFileContents(fileName, text))
    WriteFailed(fileName, SysErrorMessage(GetLastError()));
  const AnsiString work = fileName + ".new";
  if (!ReplaceFileContents(work, text)) WriteFailed(fileName, SysErrorMessage(GetLastError()));
  try {
    TIniFile ini(work);
    change(ini);
    if (!ReadFileContents(work, text) || !ReplaceFileContents(fileName, text))
      WriteFailed(fileName, SysErrorMessage(GetLastError()));
  } catch (const EIniFileException& e) {
    DeleteFile(work);
    if (e.Message().rfind("Unable to write to " + fileName + " (", 0) == 0) throw;
    WriteFailed(fileName, e.Message());
  } catch (...) {
    DeleteFile(work);
    throw;
  }
  DeleteFile(work);
}
