#include "registers/IniUpdate.h"

#include "framework/base/FileRefusal.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Leftovers.h"

namespace {

// What happened to the file, in the operator's words (a full disk adds what the program's
// leftovers beside the file hold), and that nothing was saved.
[[noreturn]] void WriteFailed(const AnsiString& fileName) {
  const DWORD error = GetLastError();
  AnsiString text = FileRefusal(fileName, error);
  if (error == ERROR_DISK_FULL)
    if (const AnsiString note = LeftoversNote(fileName); !note.empty()) text += "\n" + note;
  throw EIniFileException(text + "\nИзменения не сохранены."_a);
}

// The text without the blank lines at its end (empty, or of spaces and tabs alone); the last line
// that says something keeps its line end. A save written over the file in place pads the file
// with such lines while it works (RewriteFileInPlace), and one killed meanwhile leaves them after
// the text: dropped here, no later save keeps them, and a key added to the last section goes
// right after its last line rather than after the padding.
AnsiString WithoutTrailingBlankLines(const AnsiString& text) {
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  if (last == AnsiString::npos) return AnsiString();
  std::size_t end = text.find_first_of("\r\n", last + 1);
  if (end == AnsiString::npos) return text;  // the last line has no line end: nothing after it
  end += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
  return text.substr(0, end);
}

}  // namespace

void UpdateIniFile(const AnsiString& fileName, const std::function<void(TIniFile& ini)>& change) {
  // Another copy of the program saving its settings or recent files at the same moment waits
  // for this save to end, so that neither save writes back a text without the other's changes.
  const TFolderLock lock(ExtractFileDir(fileName));
  RemoveLeftovers(fileName);  // what interrupted saves left
  AnsiString text;
  if (!ReadFileContents(fileName, text)) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) WriteFailed(fileName);
    text.clear();
  }
  text = WithoutTrailingBlankLines(text);
  const AnsiString before = text;
  TIniFile ini(fileName, text);
  change(ini);
  if (text == before) return;
  if (ReplaceFileContents(fileName, text)) return;  // the folder flushed too
  // An installation whose folder lets no new file be made (only the administrator may) but whose
  // ini file is open to all keeps its settings: the file is written over in place, while the
  // lock keeps the other copies' loads and saves out.
  const DWORD error = GetLastError();
  if (error == ERROR_ACCESS_DENIED && FolderCause(fileName) != fcNone && FileExists(fileName)) {
    if (RewriteFileInPlace(fileName, text)) return;
  } else {
    SetLastError(error);
  }
  WriteFailed(fileName);
}

bool ReadIniText(const AnsiString& fileName, AnsiString& text) {
  const TFolderLock lock(ExtractFileDir(fileName));
  if (ReadFileContents(fileName, text)) return true;
  const DWORD error = GetLastError();
  text.clear();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || !FileExists(fileName)) return true;
  SetLastError(error);
  return false;
}
