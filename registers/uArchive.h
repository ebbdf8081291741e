// The archive of an export: the staging file (a dBase copy or an XML document) packed by an
// outside archiver into the file the operator chose, and the act's record of it (name, size,
// date, MD5).
//
// The archivers are outside programs run without a shell, each argument as given, in the
// program's directory, and awaited without a time limit:
//   rar a -ep <archive.rar> <source>     "rar" of the program's directory, else of the PATH;
//   7za a -tzip <archive.zip> <source>   when rar fails: "7za" of the program's directory, else of
//                                        the PATH;
//   with neither, the source copied under the chosen name with the source's own extension.
// The archive is always new: it is written under a name of this process beside the chosen file,
// with the same extension (both archivers add to an existing archive, which would keep its old
// entries), and replaces that file only when the archiver ended with 0 and the file opens. It is
// made durable first and then renamed over the old archive in one step, and the folder is made
// durable after the rename, so that a power cut leaves the old archive or the new one, whole.
// The plain copy is put in place the same way. Every failure removes the working archive; one
// the system does not let go then (a network folder that stopped answering) is removed by the
// next export of the same archive.
#pragma once

#include <vector>

#include "framework/base/Format.h"
#include "registers/uRegVars.h"

// Runs a program and waits for it: its exit code, or the system's error code when it could not
// be started.
int RunAndWait(const AnsiString& Program, const std::vector<AnsiString>& Args, const AnsiString& Directory);

// The program of that name in the program's directory, else the first on the PATH; empty when
// there is none.
AnsiString FindArchiver(const AnsiString& Name);

// Packs Source into Archive (its extension becomes ".rar", ".zip" or Source's, by the archiver
// that made it) and fills Act. Errors: "Не могу найти файл '%s.'" (no source), "%d:Ошибка запуска
// архиватора." (7za ended with that code), "Ошибка создания архива '%s'." (no archive made),
// followed on a second line by what the system did to the archive's file when it refused it (no
// room, no rights, held by another program).
void MakeArchive(const AnsiString& Source, AnsiString Archive, TActFile& Act);

// The name the save dialog proposes for exporting register RegNum of a register file: the file
// name without directory, extension ".rar", its 10th character the register's digit
// («SOBES08010.dbf», register 2: «SOBES08012.rar»).
AnsiString ProposedArchiveName(const AnsiString& RegisterFile, int RegNum);
