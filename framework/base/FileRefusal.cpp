#include "framework/base/FileRefusal.h"

#include "framework/base/Format.h"
#include "framework/base/Leftovers.h"

namespace {

// What happened, for the codes that are no refusal an operator can put right.
AnsiString WhatHappened(DWORD code) {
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
    default:
      return "системная ошибка ввода-вывода"_a;
  }
}

}  // namespace

AnsiString OperatorFileName(const AnsiString& fileName) { return TemporaryTarget(fileName); }

AnsiString FileRefusal(const AnsiString& file, DWORD code) {
  const AnsiString fileName = OperatorFileName(file);
  const AnsiString words = RefusalWords(code);
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return Format("Файл '%s' %s."_a, fileName, words);
    case ERROR_PATH_NOT_FOUND:
      return Format("%s '%s'."_a, words, fileName);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return Format("Файл '%s' %s."_a, fileName, words);
    case ERROR_DISK_FULL:
      return Format("%s для записи файла '%s'."_a, words, fileName);
    case ERROR_ACCESS_DENIED:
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
    default:
      return WhatHappened(code);
  }
}

AnsiString FileRefusal(const AnsiString& fileName) { return FileRefusal(fileName, GetLastError()); }

void RaiseFileRefusal(const AnsiString& fileName, DWORD code) {
  throw EOSError(FileRefusal(fileName, code), code);
}

void RaiseFileRefusal(const AnsiString& fileName) { RaiseFileRefusal(fileName, GetLastError()); }
