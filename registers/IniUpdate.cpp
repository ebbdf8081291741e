#include "registers/IniUpdate.h"

#include "framework/base/FileSystem.h"
#include "framework/base/Leftovers.h"

namespace {

[[noreturn]] void WriteFailed(const AnsiString& fileName, const AnsiString& reason) {
  throw EIniFileException("Unable to write to " + fileName + " (" + reason + ")");
}

// The last error's text; a full disk adds what the program's leftovers beside the file hold.
AnsiString LastErrorText(const AnsiString& fileName) {
  const DWORD error = GetLastError();
  AnsiString text = SysErrorMessage(error);
  if (error == ERROR_DISK_FULL)
    if (const AnsiString note = LeftoversNote(fileName); !note.empty()) text += ". " + note;
  return text;
}

}  // namespace

void UpdateIniFile(const AnsiString& fileName, const std::function<void(TIniFile& ini)>& change) {
  RemoveLeftovers(fileName);  // what interrupted saves left
  AnsiString text;
  if (FileExists(fileName) && !ReadFileContents(fileName, text))
    WriteFailed(fileName, SysErrorMessage(GetLastError()));
  const AnsiString work = NameBeside(fileName);
  if (!ReplaceFileContents(work, text)) WriteFailed(fileName, LastErrorText(fileName));
  try {
    TIniFile ini(work);
    change(ini);
    if (!ReadFileContents(work, text) || !ReplaceFileContents(fileName, text))
      WriteFailed(fileName, LastErrorText(fileName));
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
