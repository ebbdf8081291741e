// Adds of several records that come in whole or not at all, also when the program is killed or
// the machine stops part way, while other running copies append to the same table.
//
// The records of such an add are appended in blocks (DbfFile.h, AppendBlock: each block under
// one hold of the header lock, each record whole), flagged deleted: every reader, this program's
// other windows and copies included, passes over them, and records other copies append meanwhile
// take their places between the blocks. When all are written, MakeRecordsLive writes a journal
// beside the table naming the table and the records' numbers, makes it durable, sets the records'
// flags live, makes the table durable and removes the journal. A kill before the journal is whole leaves
// the records deleted: none of the add is shown, and a pack drops them. A kill after it leaves
// the journal, and the next open of the table (FinishInterruptedAdds) sets the flags the kill
// did not reach: all of the add is shown.
//
// The journal is "<table>.add.~<process>-<n>@<computer>" (NameBeside of "<table>.add"). Its
// writer holds it open until it is removed; an open of the table passes over a journal some
// open holds (its writer is at work and finishes it itself), so only journals of writers that
// are gone are finished and removed.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "storage/DbfFile.h"

namespace dbf {

// The name journals of `table` are working files of.
AnsiString AddJournalTarget(const AnsiString& table);

// A failure while the flags were set that could not be taken back: the journal stays, and the
// next open of the table brings the whole add in.
class EAddPending : public EWriteError {
 public:
  using EWriteError::EWriteError;
};

// Makes the deleted records `recNos` of the open, writable `file` live, all or none: through a
// journal as above. A failure before the journal is whole, or while the flags are set (then
// they are set back to deleted and the journal removed), raises the failure (EWriteError naming
// the file and its cause for the system's refusals), and the records stay deleted; when a flag
// cannot be set back, EAddPending with the failure's message. A journal that cannot be removed
// once every flag is set is left for the next open, which finds nothing to do and removes it.
void MakeRecordsLive(TDbfFile& file, const std::vector<std::uint32_t>& recNos);

// Finishes the adds of writers that are gone, from their journals beside the open, writable
// `file`: a whole journal of this very file has its records (those the header counts) set
// live; journals that are not whole, or that name another file (the table was replaced since,
// by a pack), only go. Returns the number of records set live. A journal that cannot be read
// or removed stays for the next open; failures to write a flag raise EWriteError.
int FinishInterruptedAdds(TDbfFile& file);

// An add's claim on its register, so that two adds into one register, from two workstations, two
// copies or two windows, never both compare the file with the register before the other's rows are
// live (both would add the same rows, neither asking). It is the exclusive lock of the byte
// kAddClaimOffset of the table file, taken through an open of the file of its own (a lock goes
// with its open: a handle of the table made anew on the way keeps none) and held until the claim
// goes. On a share reached through a user-space client the file service makes the lock where the
// other computers see it, and takes over that of a computer gone (a killed add blocks no one for
// ever); on a local disk and through the kernel's share clients the system lets go of a killed
// process's lock.
class TAddClaim {
 public:
  // How often a claim held by another is asked for again.
  static constexpr unsigned kPause = 100;
  // Claims the table file `path`. While another add holds the claim, `waiting` is called before
  // every new try, with the name of the computer that holds it where the share tells it and it is
  // another computer (else empty); it may raise (the operator stopped the add), and nothing is
  // held then. A file that cannot be opened for writing here because an open holds it alone (the
  // caller's own exclusive open: no one else adds meanwhile) is not claimed. Any other refusal
  // raises it, naming the file: the add cannot be kept apart from another.
  TAddClaim(const AnsiString& path, const std::function<void(const AnsiString& computer)>& waiting);
  ~TAddClaim();
  TAddClaim(const TAddClaim&) = delete;
  TAddClaim& operator=(const TAddClaim&) = delete;
  // Whether the claim had to wait for another add.
  bool Waited() const { return FWaited; }
  // Lets the claim go now (the destructor does nothing more).
  void Release();

 private:
  THandle FHandle = INVALID_HANDLE_VALUE;
  bool FHeld = false;
  bool FWaited = false;
};

}  // namespace dbf
