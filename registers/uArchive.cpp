#include "registers/uArchive.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "framework/base/FileRefusal.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Leftovers.h"
#include "framework/base/Processes.h"
#include "framework/base/Text.h"
#include "registers/md5.h"

int RunAndWait(const AnsiString& Program, const std::vector<AnsiString>& Args, const AnsiString& Directory) {
  int exitCode = 0;
  if (!ExecuteProcess(Program, Args, Directory, exitCode)) {
    const int error = static_cast<int>(GetLastError());
    return error != 0 ? error : 1;
  }
  return exitCode;
}

AnsiString FindArchiver(const AnsiString& Name) {
  const AnsiString own = ProgramDir() + Name;
  if (FileExists(own)) return own;
  const char* path = std::getenv("PATH");
  if (!path) return AnsiString();
  const AnsiString list(path);
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t colon = list.find(':', start);
    if (colon == AnsiString::npos) colon = list.size();
    const AnsiString dir = list.substr(start, colon - start);
    if (!dir.empty() && FileExists(IncludeTrailingPathDelimiter(dir) + Name))
      return IncludeTrailingPathDelimiter(dir) + Name;
    start = colon + 1;
  }
  return AnsiString();
}

AnsiString ProposedArchiveName(const AnsiString& RegisterFile, int RegNum) {
  AnsiString name = ChangeFileExt(ExtractFileName(RegisterFile), ".rar");
  if (name.size() >= 10) name[9] = static_cast<char>('0' + RegNum);
  return name;
}

namespace {

// "Ошибка создания архива" alone: the archiver said it made the archive, but there is none.
[[noreturn]] void ArchiveFailed(const AnsiString& archive) {
  throw Exception(Format("Ошибка создания архива '%s'."_a, archive));
}

// The same with what the system did to the archive's file (a full disk adds what the program's
// leftovers beside it hold).
[[noreturn]] void ArchiveRefused(const AnsiString& archive, DWORD code) {
  AnsiString text = Format("Ошибка создания архива '%s'."_a, archive) + "\n" + FileRefusal(archive, code);
  if (code == ERROR_DISK_FULL)
    if (const AnsiString note = LeftoversNote(archive); !note.empty()) text += "\n" + note;
  throw Exception(text);
}

// The name the archiver writes to: beside `archive`, carrying its writer (two running copies
// exporting into one folder never share it), with the archive's extension last (the archivers
// add theirs to a name without it).
AnsiString TemporaryBeside(const AnsiString& archive) { return NameBesideKeepingExt(archive); }

// The archiver's file, once it is known to open, made durable and put in the archive's place in
// one step (a rename over the old archive, never a delete before it: a crash between the two
// would leave neither), then the folder made durable too. On failure the file is removed and
// the old archive stays.
void ReplaceWith(const AnsiString& temp, const AnsiString& archive) {
  TFileSystem& fs = FileSystem();
  THandle h = fs.Open(temp, fmOpenReadWrite | fmShareDenyNone);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    RemoveGivenUpFile(temp);
    if (code == ERROR_FILE_NOT_FOUND) ArchiveFailed(archive);
    ArchiveRefused(archive, code);
  }
  // The file stays held until it has the archive's name: another copy's leftovers cleaner
  // leaves alone a file an open holds.
  const bool flushed = fs.Flush(h);
  const DWORD code = GetLastError();
  const bool renamed = flushed && fs.RenameOpen(h, temp, archive);
  const DWORD error = flushed ? GetLastError() : code;
  if (h != INVALID_HANDLE_VALUE) fs.Close(h);
  if (!renamed) {
    RemoveGivenUpFile(temp);
    ArchiveRefused(archive, error);
  }
  fs.FlushDirectory(ExtractFileDir(archive));
}

// The archive's last-write time as the act shows it: local time, to the two seconds of a packed
// file date. False (with the last error) when the system does not tell it.
bool ArchiveDate(THandle h, TDateTime& date) {
  TFileInfo info;
  if (!FileSystem().HandleInfo(h, info)) return false;
  date = 0;
  std::tm t{};
  const std::time_t seconds = info.ModifiedSeconds;
  if (!localtime_r(&seconds, &t) || t.tm_year + 1900 < 1980 || t.tm_year + 1900 > 2107) return true;
  const int packed =
      DateTimeToFileDate(EncodeDate(Word(t.tm_year + 1900), Word(t.tm_mon + 1), Word(t.tm_mday)) +
                         EncodeTime(Word(t.tm_hour), Word(t.tm_min), Word(std::min(t.tm_sec, 59)), 0));
  if (packed != 0) date = FileDateToDateTime(packed);
  return true;
}

}  // namespace

void MakeArchive(const AnsiString& Source, AnsiString Archive, TActFile& Act) {
  if (!FileExists(Source)) throw Exception(Format("Не могу найти файл '%s.'"_a, Source));
  const AnsiString dir = ProgramDir();

  Archive = ChangeFileExt(Archive, ".rar");
  // What interrupted exports left beside the export file and the archive goes first: the
  // archive is made under one of three names, whichever archiver there is.
  RemoveLeftovers(Source);
  for (const char* ext : {".rar", ".zip"}) RemoveLeftovers(ChangeFileExt(Archive, ext));
  RemoveLeftovers(ChangeFileExt(Archive, ExtractFileExt(Source)));
  AnsiString temp = TemporaryBeside(Archive);
  const AnsiString rar = FindArchiver("rar");
  int code = RunAndWait(rar.empty() ? AnsiString("rar") : rar, {"a", "-ep", temp, Source}, dir);
  if (code == 0) {
    ReplaceWith(temp, Archive);
  } else {
    // A failed archiver may have left part of an archive behind.
    RemoveGivenUpFile(temp);
    Archive = ChangeFileExt(Archive, ".zip");
    const AnsiString zip = FindArchiver("7za");
    if (!zip.empty()) {
      temp = TemporaryBeside(Archive);
      code = RunAndWait(zip, {"a", "-tzip", temp, Source}, dir);
      if (code != 0) {
        RemoveGivenUpFile(temp);
        throw Exception(Format("%d:Ошибка запуска архиватора."_a, code));
      }
      ReplaceWith(temp, Archive);
    } else {
      // The copy is written beside the archive's name and put there in one step, and the folder
      // flushed after.
      Archive = ChangeFileExt(Archive, ExtractFileExt(Source));
      if (!CopyFile(Source, Archive, false)) ArchiveRefused(Archive, GetLastError());
    }
  }

  // The act's record of the archive: a size or a sum the file would not give is an error, never
  // a figure printed on the act.
  const THandle h = FileOpen(Archive, fmOpenRead | fmShareDenyNone);
  if (h == INVALID_HANDLE_VALUE) ArchiveRefused(Archive, GetLastError());
  const Int64 size = FileSeek(h, 0, 2);
  TDateTime date = 0;
  if (size < 0 || !ArchiveDate(h, date)) {
    const DWORD code = GetLastError();
    FileClose(h);
    ArchiveRefused(Archive, code);
  }
  FileClose(h);
  const AnsiString md5 = MD5DigestToStr(MD5File(Archive));
  Act.Name = ExtractFileName(Archive);
  Act.Size = static_cast<int>(size);
  Act.Date = date;
  Act.MD5 = md5;
}
