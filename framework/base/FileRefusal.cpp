/*
 * Turns a failed file operation's platform-style code into one Russian sentence for the operator,
 * or raises that sentence as EOSError. FileRefusal picks a sentence per code and fills in the
 * operator's file name from OperatorFileName and the code's phrase from RefusalWords. Codes
 * without a phrase of their own fall through to WhatHappened, inside a general sentence. For
 * ERROR_ACCESS_DENIED, FolderCause checks with stat and faccessat, under the effective ids,
 * whether the folder's rights are to blame rather than the file's. For a sharing or lock
 * violation, HolderNote adds what coordination::LastHolder knows of the computer holding the file.
 */
#include "framework/base/FileRefusal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "framework/base/Format.h"
#include "framework/base/Leftovers.h"
#include "framework/base/ShareCoordination.h"
#include "framework/base/Text.h"

namespace {

// What happened, for the codes that are no refusal an operator can put right.
AnsiString WhatHappened(DWORD code) {
  // Reached only through RefusalWords' default, so the codes RefusalWords names itself never get
  // here; an unknown code gets the general I/O phrase.
  switch (code) {
    case ERROR_TOO_MANY_OPEN_FILES:
      return "открыто слишком много файлов"_a;
    case ERROR_NOT_ENOUGH_MEMORY:
      return "недостаточно памяти"_a;
    case ERROR_NOT_SAME_DEVICE:
      return "файл нельзя перенести на другой диск"_a;
    case ERROR_WRITE_FAULT:
      return "записанное не совпало с тем, что должно быть в файле"_a;
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
      return "диск или сетевая папка не отвечает"_a;
    case ERROR_HANDLE_EOF:
      return "файл короче, чем должен быть"_a;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return "файл с таким именем уже есть"_a;
    case ERROR_INVALID_NAME:
      return "недопустимое имя файла"_a;
    case ERROR_FILENAME_EXCED_RANGE:
      return "слишком длинное имя файла"_a;
    case ERROR_DIR_NOT_EMPTY:
      return "папка не пуста"_a;
    case ERROR_FILE_INVALID:
      return "рабочий файл операции удалён другой программой, прежде чем занял место этого файла; повторите операцию"_a;
    case ERROR_NETNAME_DELETED:
      return "связь с сетевой папкой потеряна; проверьте подключение к сети и повторите действие"_a;
    default:
      return "системная ошибка ввода-вывода"_a;
  }
}

// The folder of a file as the operator knows it.
AnsiString FolderOf(const AnsiString& fileName) {
  const AnsiString folder = ExtractFileDir(fileName);
  // A bare name such as "a.dbf" has an empty folder, so the operator is shown the current
  // directory instead.
  return folder.empty() ? GetCurrentDir() : folder;
}

}  // namespace

TFolderCause FolderCause(const AnsiString& fileName) {
  const AnsiString folder = ExtractFileDir(fileName);
  // A bare name's folder is looked up as ".", the directory the open resolved the name against.
  const std::string file = AnsiToUtf8(fileName), dir = AnsiToUtf8(folder.empty() ? AnsiString(".") : folder);
  struct stat fileInfo {}, dirInfo {};
  const bool exists = stat(file.c_str(), &fileInfo) == 0;
  // A file this process may not read and write is a cause of its own.
  if (exists && (S_ISDIR(fileInfo.st_mode) || faccessat(AT_FDCWD, file.c_str(), R_OK | W_OK, AT_EACCESS) != 0))
    return fcNone;
  // A folder that cannot be looked at, or is no directory, gives no folder cause, and the plain
  // "no rights to the file" sentence stands.
  if (stat(dir.c_str(), &dirInfo) != 0 || !S_ISDIR(dirInfo.st_mode)) return fcNone;
  // Making an entry in a folder takes both write and search rights; AT_EACCESS checks them for the
  // effective ids, the same ids geteuid gives below.
  if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return fcNoNewFiles;
  // In a shared folder with the sticky bit only a file's owner (or the folder's) may rename,
  // replace or remove it, whatever the file's own rights.
  const uid_t self = geteuid();
  // Root is exempt from the sticky rule, and a missing file is never another's. Example: process
  // uid 1000, file uid 1001, folder uid 0, sticky bit set: fcOthersFiles.
  if (exists && (dirInfo.st_mode & S_ISVTX) && self != 0 && fileInfo.st_uid != self && dirInfo.st_uid != self)
    return fcOthersFiles;
  return fcNone;
}

AnsiString OperatorFileName(const AnsiString& fileName) { return TemporaryTarget(fileName); }

AnsiString FileRefusal(const AnsiString& file, DWORD code) {
  // A working file is named as its target, so every sentence below speaks of the file the operator
  // asked for.
  const AnsiString fileName = OperatorFileName(file);
  const AnsiString words = RefusalWords(code);
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return Format("Файл '%s' %s."_a, fileName, words);
    case ERROR_PATH_NOT_FOUND:
      return Format("%s '%s'."_a, words, fileName);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      // HolderNote is either empty or starts with a space, so it is appended straight after the
      // period.
      return Format("Файл '%s' %s."_a, fileName, words) + HolderNote(false);
    case ERROR_WRITE_PROTECT:
      return Format("Файл '%s' нельзя изменить: %s."_a, fileName, words);
    case ERROR_DISK_FULL:
      return Format("%s для записи файла '%s'."_a, words, fileName);
    case ERROR_CLAIM_LOST:
      return "Действие не выполнено: "_a + ClaimLostWords(fileName);
    case ERROR_ACCESS_DENIED:
      // FolderCause gets the target's name, so it checks the target and its folder rather than the
      // working file.
      switch (FolderCause(fileName)) {
        case fcNoNewFiles:
          return Format("Недостаточно прав на папку \"%s\": она не позволяет создавать в ней новые файлы."_a,
                        FolderOf(fileName));
        case fcOthersFiles:
          return Format(
              "Недостаточно прав на папку \"%s\": она не позволяет заменять в ней файлы других пользователей."_a,
              FolderOf(fileName));
        case fcNone:
          break;
      }
      // No closing period here, unlike the other sentences.
      return Format("%s \"%s\""_a, words, fileName);
    default:
      return Format("Ошибка при работе с файлом '%s': %s."_a, fileName, words);
  }
}

AnsiString RefusalWords(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return "не найден"_a;
    case ERROR_PATH_NOT_FOUND:
      return "Не найдена папка файла"_a;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "открыт другой программой или другим пользователем"_a;
    case ERROR_DISK_FULL:
      return "Недостаточно места на диске"_a;
    case ERROR_ACCESS_DENIED:
      return "Недостаточно прав на файл"_a;
    case ERROR_WRITE_PROTECT:
      return "диск или сетевая папка, где он лежит, доступна только для чтения"_a;
    case ERROR_CLAIM_LOST:
      return "пока этот компьютер не отвечал"_a;
    default:
      return WhatHappened(code);
  }
}

// GetLastError is read as the call is made, so nothing may run between the failed call and this
// one.
AnsiString FileRefusal(const AnsiString& fileName) { return FileRefusal(fileName, GetLastError()); }

AnsiString ClaimLostWords(const AnsiString& fileName) {
  return Format("пока этот компьютер не отвечал (был в спящем режиме или без связи с сетью), файл '%s' открыли "
                "на другом компьютере, и в нём могли появиться новые записи. Файл оставлен таким, каким его "
                "сделали другие пользователи; повторите действие."_a,
                OperatorFileName(fileName));
}

AnsiString HolderNote(bool lock) {
  const coordination::THolder holder = coordination::LastHolder();
  // Without a known holder and its computer's name, the note is empty and the refusal sentence
  // stands alone.
  if (!holder.Known || holder.Computer.empty()) return AnsiString();
  // This computer's: a refusal of the file says so already ("в другом окне или другой программой");
  // a record's lock is let go as soon as that window or program is done with it, or ends.
  if (holder.ThisComputer)
    return lock ? Format(" Запись держит другое окно или другая программа на этом компьютере («%s»); блокировка "
                         "снимется, как только там закончат запись или закроют программу."_a,
                         holder.Computer)
                : AnsiString();
  // The note begins with a space to follow the refusal's period. A positive WaitsYet is told as an
  // upper bound one higher: WaitsYet 4 gives "не дольше 5 с".
  AnsiString note = Format(lock ? " Запись держит компьютер «%s»"_a : " Файл держит компьютер «%s»"_a, holder.Computer);
  // A holder that took the lock over from a computer that stopped answering waits a while before
  // it uses it, and lets it go only after its own post.
  if (holder.WaitsYet > 0)
    return note + Format(": программа на нём ждёт, пока окончательно истечёт блокировка компьютера, который "
                         "перестал отвечать, ещё не дольше %d с; повторите действие после этого."_a,
                         holder.WaitsYet + 1);
  // A negative SecondsLeft means there is no time to tell, so the note just ends.
  if (holder.SecondsLeft < 0) return note + ".";
  // At least 1 s is told, so a holder whose time is nearly out never shows "0 с".
  return note + Format(lock ? "; если он выключен или потерял связь с сетью, блокировка снимется сама не позже "
                              "чем через %d с."_a
                            : "; если он выключен или потерял связь с сетью, файл освободится сам не позже чем "
                              "через %d с."_a,
                       std::max(1, holder.SecondsLeft));
}

void RaiseFileRefusal(const AnsiString& fileName, DWORD code) {
  // The code goes with the sentence, so callers can still tell the refusals apart.
  throw EOSError(FileRefusal(fileName, code), code);
}

void RaiseFileRefusal(const AnsiString& fileName) { RaiseFileRefusal(fileName, GetLastError()); }
