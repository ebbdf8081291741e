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
//   - of another computer (the register lies on a shared disk), or named before names carried
//     their writer (",new", ".new" and ".~<n>" files of older versions), nothing can be asked:
//     such a file counts as left behind once nobody has written to it for a day.
#pragma once

#include <string_view>
#include <vector>

#include "framework/base/FileSystem.h"

// The same as NameBeside, with the mark before the extension: "a/b.rar" -> "a/b.~<p>-<n>@<c>.rar".
AnsiString NameBesideKeepingExt(const AnsiString& target);

// This computer's name as names of temporary files carry it (letters, digits, '-' and '_').
AnsiString ComputerName();

// What a file name tells of a temporary file's writer.
struct TTempWriter {
  bool Temporary = false;  // the name is one of a temporary file (or of an older version's)
  unsigned Process = 0;    // 0: the name does not say
  AnsiString Computer;     // empty: the name does not say
};
TTempWriter WriterOf(std::string_view name);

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

// Removes the leftovers beside `target`: the temporary files in its directory whose names begin
// with its name without extension and whose writers are gone (see above). `target` may itself
// be a temporary file's name: its target is meant. Failures are not reported: what could not be
// removed is in Kept.
TLeftovers RemoveLeftovers(const AnsiString& target);

// After a write refused for lack of room: removes the leftovers beside `target` and, when some
// stay, a sentence naming them and what they hold (empty otherwise).
AnsiString LeftoversNote(const AnsiString& target);
