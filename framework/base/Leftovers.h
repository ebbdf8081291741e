// Temporary files and what interrupted writers leave of them.
//
// Every file the program writes beside its target before putting it in its place carries its
// writer in its name: "<target>.~<process>-<n>@<computer>" (NameBeside), or, where the
// extension must stay last because an outside program adds its own,
// "<stem>.~<process>-<n>@<computer><ext>" (NameBesideKeepingExt). A writer that ends without
// removing its file (a kill, a power cut) leaves it behind. The next open, pack, conversion,
// export or settings save that concerns the same target removes such leftovers of writers that
// are gone, and never a file another running copy may still be writing:
//   - a file any open holds is someone's file at work, and stays;
//   - a process of this computer is gone when it no longer runs;
//   - of another computer (the register lies on a shared disk), nothing can be asked: such a
//     file counts as left behind once nobody has written to it for a day.
// Only names the program gives its working files for that very target count, whole: the target's
// name with one or more marks as above, and the exact names older versions gave them before names
// carried their writer ("<target>,new", "<target>.~<process>-<n>"; their writers cannot be asked
// either). A file that merely resembles them ("<stem>.new", "<stem>.~1.dbf", an operator's dated
// copy "<stem>.~20080101.dbf") is the operator's, and stays whatever its age.
#pragma once

#include <string_view>
#include <vector>

#include "framework/base/FileSystem.h"
#include "framework/base/Host.h"

// The same as NameBeside, with the mark before the extension: "a/b.rar" -> "a/b.~<p>-<n>@<c>.rar".
AnsiString NameBesideKeepingExt(const AnsiString& target);


// What a file name tells of a temporary file's writer: its last mark of the program's own.
struct TTempWriter {
  bool Temporary = false;  // the name carries the program's mark
  unsigned Process = 0;    // 0: the name does not say
  AnsiString Computer;     // empty: the name does not say
};
TTempWriter WriterOf(std::string_view name);

// The file a working file stands for: `path` without the program's marks in its name
// ("a/b.dbf.~1-2@c" and "a/b.~1-2@c.dbf" -> "a/b.dbf"); any other path as it is.
AnsiString TemporaryTarget(const AnsiString& path);

// Whether `name` is one of the names the program gives the working files of `target`, or an
// older version gave them (see above). Folders are not compared.
bool IsWorkingFileOf(std::string_view name, std::string_view target);

// Whether a file or folder name (its folder is not looked at) is one the program gives its own
// working files and the folders with which copies of it on several computers keep out of each
// other's way, none of which is ever the operator's to open or choose:
//   "<file>.~open"                     the marks of the file's opens
//   "<file>.~alone"                    an open that keeps everyone else out
//   "<file>.~lock<offset>-<length>"    a lock on a range of the file
//   "<name>.~gone<process>-<n>"        a lock folder being taken over from a gone holder
//   a name carrying a writer's mark    working files (NameBeside, NameBesideKeepingExt), such
//                                      as the add journals "<table>.add.~<process>-<n>@<computer>"
// The file dialogs leave such names out of their lists.
bool IsProgramsOwnName(std::string_view name);

// How long a file of a writer that cannot be asked must lie untouched to count as left behind.
constexpr long kLeftoverAge = 24 * 60 * 60;  // seconds

struct TLeftover {
  AnsiString Path;
  Int64 Size = 0;
};
struct TLeftovers {
  std::vector<TLeftover> Removed;
  // Temporary files of this target that stay: of writers that are gone but that could not be
  // removed, and of writers that cannot be asked (another computer's, fresh ones). A file
  // a running copy of this computer is writing is not among them.
  std::vector<TLeftover> Kept;
};

// Removes the leftovers beside `target`: the working files of `target` in its directory (see
// IsWorkingFileOf) whose writers are gone (see above); nothing else in the directory changes.
// `target` may itself be a temporary file's name: its target is meant. Failures are not reported: what could not be
// removed is in Kept.
TLeftovers RemoveLeftovers(const AnsiString& target);

// Removes a working file this process wrote and gave up (its write failed, or the archiver that
// wrote it did): true when it is gone. A file the system does not let go now (a network folder
// that stopped answering) is remembered: the next RemoveLeftovers of its target removes it,
// although its writer, this process, still runs.
bool RemoveGivenUpFile(const AnsiString& path);

// After a write refused for lack of room: removes the leftovers beside `target` and, when some
// stay, a sentence naming them and what they hold (empty otherwise).
AnsiString LeftoversNote(const AnsiString& target);
