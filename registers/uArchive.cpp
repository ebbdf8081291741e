#include "registers/uArchive.h"

#include <cstdlib>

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

[[noreturn]] void ArchiveFailed(const AnsiString& archive) {
  throw Exception(Format("Ошибка создания архива '%s'."_a, archive));
}

// A name beside `archive` with the same extension (the archivers add theirs to a name without
// it), carrying its writer.
AnsiString TemporaryBeside(const AnsiString& archive) { return NameBesideKeepingExt(archive); }

// The temporary file put in the archive's place once it is known to open.
void ReplaceWith(const AnsiString& temp, const AnsiString& archive) {
  const THandle h = FileOpen(temp, fmOpenRead | fmShareDenyNone);
  if (h == INVALID_HANDLE_VALUE) {
    DeleteFile(temp);
    ArchiveFailed(archive);
  }
  FileClose(h);
  if (FileExists(archive) && !DeleteFile(archive)) {
    DeleteFile(temp);
    ArchiveFailed(archive);
  }
  if (!RenameFile(temp, archive)) {
    DeleteFile(temp);
    ArchiveFailed(archive);
  }
}

}  // namespace

void MakeArchive(const AnsiString& Source, AnsiString Archive, TActFile& Act) {
  if (!FileExists(Source)) throw Exception(Format("Не могу найти файл '%s.'"_a, Source));
  const AnsiString dir = ProgramDir();

  Archive = ChangeFileExt(Archive, ".rar");
  // What interrupted exports left beside the export file and the archive goes first.
  RemoveLeftovers(Source);
  RemoveLeftovers(Archive);
  AnsiString temp = TemporaryBeside(Archive);
  const AnsiString rar = FindArchiver("rar");
  int code = RunAndWait(rar.empty() ? AnsiString("rar") : rar, {"a", "-ep", temp, Source}, dir);
  if (code == 0) {
    ReplaceWith(temp, Archive);
  } else {
    // A failed archiver may have left part of an archive behind.
    DeleteFile(temp);
    Archive = ChangeFileExt(Archive, ".zip");
    const AnsiString zip = FindArchiver("7za");
    if (!zip.empty()) {
      temp = TemporaryBeside(Archive);
      code = RunAndWait(zip, {"a", "-tzip", temp, Source}, dir);
      if (code != 0) {
        DeleteFile(temp);
        throw Exception(Format("%d:Ошибка запуска архиватора."_a, code));
      }
      ReplaceWith(temp, Archive);
    } else {
      Archive = ChangeFileExt(Archive, ExtractFileExt(Source));
      temp = TemporaryBeside(Archive);
      if (!CopyFile(Source, temp, false)) {
        DeleteFile(temp);
        ArchiveFailed(Archive);
      }
      ReplaceWith(temp, Archive);
    }
  }

  const THandle h = FileOpen(Archive, fmOpenRead | fmShareDenyNone);
  if (h == INVALID_HANDLE_VALUE) ArchiveFailed(Archive);
  Act.Name = ExtractFileName(Archive);
  Act.Size = static_cast<int>(FileSeek(h, 0, 2));
  const int date = FileGetDate(h);
  Act.Date = date == -1 ? TDateTime(0) : FileDateToDateTime(date);
  FileClose(h);
  Act.MD5 = MD5DigestToStr(MD5File(Archive));
}
