// What the operator is told when the system refuses a file operation: one Russian sentence that
// names the file and says what happened to it (it is missing, another program holds it, the disk
// has no room for it, the operator has no rights to it). Never the system's code number and never
// its English text: those mean nothing to the people at the counter.
#pragma once

#include "framework/base/FileSystem.h"

// The sentence for a refusal of file `fileName` with the platform-style code `code`:
//   missing file                "Файл '<file>' не найден."
//   missing folder              "Не найдена папка файла '<file>'."
//   held by another program     "Файл '<file>' открыт другой программой или другим пользователем."
//                                (and HolderNote(false))
//   read-only disk or share     "Файл '<file>' нельзя изменить: диск или сетевая папка, где он
//                                лежит, доступна только для чтения."
//   no room                     "Недостаточно места на диске для записи файла '<file>'."
//   no rights                   "Недостаточно прав на файл "<file>""  (the table engine's own words)
//   no rights, because of the file's folder (FolderCause):
//     no new files there        "Недостаточно прав на папку "<folder>": она не позволяет создавать
//                                в ней новые файлы."
//     another's file, sticky    "Недостаточно прав на папку "<folder>": она не позволяет заменять в
//                                ней файлы других пользователей."
//   anything else               "Ошибка при работе с файлом '<file>': <what happened>." (a working
//                                file removed before it took its name is such a case: the file
//                                is not missing)
// A working file written beside its target (framework/base/Leftovers.h:
// "<target>.~<process>-<n>@<computer>", or "<stem>.~<process>-<n>@<computer><ext>") is named as
// its target: that is the file the operator asked for.
AnsiString FileRefusal(const AnsiString& fileName, DWORD code);
// The same for the last error of this thread.
AnsiString FileRefusal(const AnsiString& fileName);
// The words of FileRefusal's sentence that tell the code ("Недостаточно места на диске", ...),
// which every sentence for that code holds.
AnsiString RefusalWords(DWORD code);

// Where the last refusal of this thread's file service met another computer's claim beside the
// file (a network folder reached through a client in user space): a sentence that names that
// computer and says when the file (or, with `lock`, the record) is let go by itself if that
// computer is switched off or cut off; empty otherwise. FileRefusal adds it to the sentence for a
// file another holds.
AnsiString HolderNote(bool lock);

// Why an operation that puts a new file in the place of `fileName` (a pack, a conversion, a month
// made anew) did not: this computer stood still (suspended, or cut off from the network) longer
// than the still time while it held the file alone, another workstation took the file over and
// may have changed it, and the file is left as the others made it. One sentence, ending with what
// to do; FileRefusal gives it for ERROR_CLAIM_LOST.
AnsiString ClaimLostWords(const AnsiString& fileName);

// The file a working file stands for (see above); any other name as it is.
AnsiString OperatorFileName(const AnsiString& fileName);

// Whether a refusal for lack of rights concerning `fileName` (the file a working file stands for)
// comes from its folder rather than the file: the file is missing or this process may read and
// write it, and the folder lets this process make no new file in it (fcNoNewFiles), or it is a
// shared folder with the sticky bit where only owners rename, replace or remove their files, and
// the file is another user's (fcOthersFiles).
enum TFolderCause { fcNone, fcNoNewFiles, fcOthersFiles };
TFolderCause FolderCause(const AnsiString& fileName);

// Raises EOSError with FileRefusal's sentence and the code in ErrorCode.
[[noreturn]] void RaiseFileRefusal(const AnsiString& fileName, DWORD code);
[[noreturn]] void RaiseFileRefusal(const AnsiString& fileName);
