// One open table file: reading the header and records, writing records, appending under the
// header lock, record locks with one retry, and the whole-file operations (create, save-copy,
// pack). Everything goes through the replaceable file-system service, so tests can fail any
// write and check that nothing was lost.
//
// Locks are taken only when the file was opened shared; an exclusive open needs none and every
// lock request succeeds.
//
// Reading records. The file is mapped read-only (shared with every other open of it), so that
// walking a register in any order costs no system call per record and always shows what the
// file holds now: this table's writes, other tables' and other running copies' writes alike.
// Only records within the file's size as last seen are read; a record past it makes the size be
// looked at again. When the file cannot be mapped (a share mounted with direct I/O refuses it),
// records are read in blocks of kReadBlock bytes, a few kept, so that a walk over the register
// costs one read per block, not one per record: reading through a share is as fast as copying
// the file. A kept block never stands for the file longer than the mapping would: the blocks are
// dropped whenever the size is looked at again, the header read, a lock taken or anything
// written, so what another copy wrote before this one took its lock or refreshed is read anew;
// and they serve one walk only: once no record was read for kBlockPause (the operator looks at
// the rows), the next record read reads its block again, as the mapping would show it. An
// operation that walks the register several times may hold them for all its walks (one reading).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "framework/base/FileSystem.h"
#include "storage/DbfFormat.h"

namespace dbf {

// The pause before the one retry of a refused record lock.
constexpr unsigned kLockRetryPause = 200;
// How long an append waits for the header (another copy's append, or a block of its add, holds
// it a moment), asking again every pause.
constexpr std::chrono::milliseconds kHeaderWait{5000};
constexpr unsigned kHeaderRetryPause = 20;
// The byte an add's block locks together with the header (AppendBlock): an append refused the
// header looks whether it is locked, to tell the operator that a colleague is adding records.
constexpr std::int64_t kAddingLockOffset = kShareLockOffset - 1;
// The byte an add from a file holds for its whole course, from before it compares the file with
// the register until its rows are live or given back (TAddClaim, storage/AddJournal.h): of two
// adds into one register the second waits for the first.
constexpr std::int64_t kAddClaimOffset = kShareLockOffset - 2;

// The bytes one read fetches when the file cannot be mapped, and how many such blocks a file
// keeps (the least recently used goes first): a register of 100,000 records is 48 MB, so a walk in
// any order (a list sorted by name) reads each block once.
constexpr int kReadBlock = 1 << 20;
constexpr int kKeptBlocks = 64;
constexpr std::chrono::milliseconds kBlockPause{500};

class TDbfFile {
 public:
  TDbfFile() = default;
  ~TDbfFile();
  TDbfFile(const TDbfFile&) = delete;
  TDbfFile& operator=(const TDbfFile&) = delete;

  // Opens `path` for reading only, or for reading and writing; shared with everyone unless
  // `exclusive`. A failure raises EOSError with the operator's words for it
  // (framework/base/FileRefusal.h; access denied: "Недостаточно прав на файл "<path>"").
  void Open(const AnsiString& path, bool readOnly, bool exclusive);
  // The same without raising: false with the last error set (ERROR_SHARING_VIOLATION when
  // another open holds the file and this or that one is exclusive).
  bool TryOpen(const AnsiString& path, bool readOnly, bool exclusive);
  // Opens the file at its path again in the same mode and lets the old handle go: a share
  // client that lost its server answers every later call on a handle opened before with an
  // input-output error, after the server is back too. False, with the old handle kept (or, for
  // an exclusive open, none), when the file cannot be opened.
  bool Reopen();
  // Before an operation that writes: a handle a call found lost (the share's client died and was
  // mounted again, or made a new connection to its server) is replaced by a new open of the file,
  // as a read does at once (see below). Nothing happens while a lock is held.
  void ReviveIfLost();
  void Close();
  // Closes the file as Close does, but keeps what its open claims where other computers see it
  // until FileSystem().ReleaseKeptClaims(the key returned): see TFileSystem::CloseKeepingClaims.
  int CloseKeepingClaims();
  // Hands the open handle to the caller, who closes it, and forgets the file (as Close does).
  THandle Release();
  bool IsOpen() const { return FHandle != INVALID_HANDLE_VALUE; }
  THandle Handle() const { return FHandle; }
  const AnsiString& Path() const { return FPath; }
  bool Exclusive() const { return FExclusive; }
  bool ReadOnly() const { return FReadOnly; }

  // The header; EDBFError when the file is shorter than one.
  THeader ReadHeader();
  // Header and descriptors, checked against the file's size (ParseLayout).
  TLayout ReadLayout();
  std::int64_t Size();

  // Reads record n into `buffer` (layout.RecordSize bytes); false when the file ends first. A
  // read the system refuses (the file's size included) raises EReadError with its cause.
  bool ReadRecord(const TLayout& layout, std::uint32_t n, Byte* buffer);
  // Record n's bytes (valid until the next call on this file), or nullptr when the file ends
  // first; a refused read raises as ReadRecord does.
  const Byte* CachedRecord(const TLayout& layout, std::uint32_t n);
  // Reads `count` records from n on with one call; returns how many whole records came back (a
  // read the system refuses raises EReadError with its cause).
  std::uint32_t ReadRecords(const TLayout& layout, std::uint32_t n, std::uint32_t count, Byte* buffer);
  // Forgets the file's size as last seen (a refresh: other copies may have appended).
  void DropCache();
  // One reading for an operation that walks the register several times (an export: the rows
  // copied, then every row checked for the act): from BeginOneReading to its EndOneReading the
  // kept blocks serve every walk, so such an operation reads the file through a share once. A
  // header or size look-up and the pause between walks drop none of them then; a refresh, a
  // lock and a write still do. Calls nest.
  void BeginOneReading() { ++FOneReading; }
  void EndOneReading() {
    if (FOneReading > 0) --FOneReading;
  }
  // True when another program cut the file short under the mapping: the bytes read since then
  // are zeros standing in for what is gone.
  bool MapDamaged() const;
  // Every write below first makes sure the file's name still names the file opened: another
  // program may have put a file of its own under the name (a backup renamed over it) or deleted
  // it, and what is written through the handle would then go into a file no one sees again. The
  // write is refused with EWriteError naming the file, and nothing is written.
  // Writes record n; a failed write puts the record's old bytes back and raises EWriteError
  // naming the file and the cause.
  void WriteRecord(const TLayout& layout, std::uint32_t n, const Byte* buffer);
  void WriteHeader(const THeader& header);
  // Writes `count` bytes at `offset` with one write (a block of records); a failed write raises
  // EWriteError naming the file and the cause.
  void WriteAt(std::int64_t offset, const void* buffer, int count);
  // Writes the flag byte of record n alone (Confirm tells whether the server has it).
  void WriteFlag(const TLayout& layout, std::uint32_t n, char flag);
  // Raises EWriteError naming the file when a write made through this file has not reached the
  // server (see TFileSystem::ConfirmWrites). WriteRecord, WriteHeader and Append confirm their
  // writes themselves: a record rewritten or appended counts as done only once its bytes are on
  // the server.
  void Confirm();

  // Appends a record under the header lock: re-reads the header (other copies may have
  // appended), writes the record flagged deleted and the end byte after the last counted
  // record, then the header with the count + 1, then the record's own flag. Returns the new
  // record's number. A failed write puts back the record's deleted flag, the old header, the
  // file's old length and the bytes the record covered, and raises EWriteError: no half record
  // is left, and a record the header still counts is a deleted one; a crash leaves the record
  // shown by every reader or by none, and the records after it shown by all of them. The record
  // is confirmed on the server (Confirm) before the header counts it, and the append is
  // acknowledged only once the header and the flag are there too. A header lock still refused
  // after kHeaderWait raises EDatabaseError "Запись заблокирована другим пользователем.".
  // `header` receives the header as written. An append refused when the server went away after
  // it had the record (so that neither the record nor its taking back was confirmed) is looked
  // for by the next append of the file: when the record is there, live, as it was to be, that
  // append takes its place (rewriting it with its own bytes) rather than add a second record.
  std::uint32_t Append(const TLayout& layout, const Byte* record, THeader& header);
  // Appends `count` records (count × layout.RecordSize bytes at `records`, a block of a few hundred
  // kilobytes at most) under one hold of the header lock, for an add that makes them live later
  // all at once (MakeRecordsLive): they are written flagged deleted whatever their flags, and stay
  // so. As Append: the header re-read, the
  // records and the end byte written (with one write), confirmed on the server before the header
  // counts them, then the header with the count + `count`, confirmed; a failure puts back the old
  // header, the file's old length and the bytes the records covered, and raises EWriteError (when
  // the header cannot be put back, the records stay counted and deleted); a crash leaves the
  // records counted or not, deleted either way. Returns the first record's number; the others
  // follow it. While it holds the header it also locks the byte kAddingLockOffset (where it has it
  // at once or after a moment: only a colleague's question holds it otherwise), so that a
  // colleague's append refused meanwhile says that records are being added (AddingMessage).
  // `keepWaiting`, when given, is asked every kHeaderRetryPause while another copy holds the
  // header, and the block waits as long as it answers true (it may raise: the add is stopped);
  // without it the block waits kHeaderWait. A header lock refused then raises as Append's does.
  std::uint32_t AppendBlock(const TLayout& layout, const Byte* records, std::uint32_t count, THeader& header,
                            const std::function<bool()>& keepWaiting = {});
  // Writes `flag` into the flag byte of each of the `count` records from n on, with a few large
  // writes (the records are read and written back a run of kReadBlock bytes at a time), and
  // confirms them on the server. Only for records no other copy writes meanwhile: an add's own
  // records while they are deleted. A failure raises EWriteError naming the file; the flags may then
  // be set in part.
  void WriteFlags(const TLayout& layout, std::uint32_t n, std::uint32_t count, char flag);
  // Gives back the room of an add's records that stay deleted (a stopped or failed add: `own`, the
  // numbers AppendBlock gave them, none of them live and no journal naming them). Under the header
  // lock, those of them that end the file (no other record was appended after them) are cut off:
  // the header's count goes back before them, written and read back, then the end byte goes
  // after the last record left and the file is cut there, confirmed and its size looked at. Each
  // step leaves a file every reader takes for whole (a kill after the header leaves uncounted
  // deleted bytes past the end byte, as a crashed append does, which the next append covers).
  // Returns how many of `own` still take room in the file: those a colleague appended after
  // (counted, deleted: a pack removes them), and all of them where a step failed. Raises nothing.
  std::uint32_t GiveBack(const TLayout& layout, std::vector<std::uint32_t> own);

  // Exclusive lock of record n's bytes, released by UnlockRecord; false when another holder
  // keeps it after the retry (ERROR_LOCK_VIOLATION), or with the cause.
  bool LockRecord(const TLayout& layout, std::uint32_t n);
  void UnlockRecord(const TLayout& layout, std::uint32_t n);
  // The header's lock, waited for kHeaderWait while another holds it (or as long as
  // `keepWaiting` answers true, asked every kHeaderRetryPause).
  bool LockHeader(const std::function<bool()>& keepWaiting = {});
  void UnlockHeader();
  // After a refused lock: raises EDatabaseError with LockedMessage() when another holds it, else
  // the cause, naming the file (a share turned read-only, a lost connection).
  [[noreturn]] void RaiseLockRefusal();
  // The same for a refused header lock: where another copy's add holds it (its block holds the
  // byte kAddingLockOffset), EDatabaseError with AddingMessage.
  [[noreturn]] void RaiseHeaderRefusal();
  // Whether another copy's add holds the header now (see AppendBlock).
  bool AddUnderWay();

  // Writes the code-page byte alone, under the header lock.
  void WriteCodePage(Byte codePage);
  // True when another open (this process or another) holds the file.
  bool HeldByOthers();

 private:
  // `headerStyle`: waited for as the header is (see LockHeader), else asked once more after
  // kLockRetryPause.
  bool LockRange(std::int64_t offset, std::int64_t length, bool headerStyle,
                 const std::function<bool()>& keepWaiting = {});
  bool TakeLock(std::int64_t offset, std::int64_t length, bool headerStyle,
                const std::function<bool()>& keepWaiting);
  void UnlockRange(std::int64_t offset, std::int64_t length);
  // One attempt of an append, the one protocol of Append and AppendBlock: `count` records from
  // `records`, written flagged deleted, with the end byte after them; confirmed; the header's new
  // count, and for a `post` (one record) the record's own flag after it; confirmed. A block
  // (not a `post`) waits for the header as `keepWaiting` says and holds the add's mark beside it.
  // A failure puts the end back (PutEndBack; for a post, the record's deleted flag first, and where
  // neither its flag nor its taking back was confirmed, the record is looked for by the next
  // append: FUnsure). `wrote` is set once it has begun to write.
  std::uint32_t AppendOnce(const TLayout& layout, const Byte* records, std::uint32_t count, bool post,
                           THeader& header, const std::function<bool()>& keepWaiting, bool& wrote);
  // Makes one attempt of an append (`once(wrote)`), and where it failed on a handle found lost
  // before it wrote anything, opens the file anew and makes it once more.
  template <typename F>
  std::uint32_t AppendingAnew(F once);
  // The header and the file's size as an append begins (a lost handle marked for reopening).
  void ReadEnd(THeader& header, std::int64_t& size);
  // The bytes from `at` that records of `length` bytes and their end byte will cover, to put
  // back should the append fail.
  std::string CoveredBytes(std::int64_t at, std::int64_t size, std::int64_t length);
  // After a failed append: the old header (where the append touched it), then, only once the
  // file says the header is back, the old length and the bytes under the records; nothing raised.
  void PutEndBack(const THeader& old, bool headerTouched, std::int64_t size, std::int64_t at,
                  const std::string& covered);
  // Reads up to `count` bytes at `offset`; the count read, or -1 with the last error.
  int ReadBytes(std::int64_t offset, void* buffer, int count);
  // Makes `call` (a read or a look at the file: -1 or less on failure, with the last error), and
  // when it failed as a lost handle fails, replaces the handle by a new open of the file (Revive)
  // and makes it again: reading a register needs no restart of the program after its share's
  // client came back. Where the handle cannot be replaced now it is marked for the next operation.
  template <typename F>
  int Reviving(F call);
  // Opens the file anew in place of a lost handle; false while a lock is held (what the lock
  // protects is read anew only after it was let go) or when the file cannot be opened.
  bool Revive();
  void ReadAt(std::int64_t offset, void* buffer, int count, const char* what);
  // Raises EWriteError when the name no longer names the file opened (see the writes above).
  void CheckStillNamed();

  bool Map(std::int64_t need);
  void Unmap();
  // Without a mapping: the kept block that holds `offset` (read when missing or when it ends
  // before `end`); nullptr when the file ends before `end`.
  const Byte* BlockBytes(std::int64_t offset, std::int64_t end);
  void DropBlocks();

  THandle FHandle = INVALID_HANDLE_VALUE;
  AnsiString FPath;
  // The opened file's identity (TFileInfo::Device and Node; both 0 when unknown).
  std::uint64_t FDevice = 0;
  std::uint64_t FNode = 0;
  bool FExclusive = false;
  bool FReadOnly = false;

  const Byte* FMap = nullptr;   // the file, read-only, from offset 0
  std::int64_t FMapBytes = 0;   // the mapping's length (may pass the file's end)
  int FGuard = -1;              // the mapping's slot with the bus-error handler
  bool FMapFailed = false;      // records are read in blocks
  std::int64_t FKnownSize = 0;  // the file has at least this many bytes
  std::vector<Byte> FSingle;    // a record read without the mapping, across two blocks
  struct TBlock {
    std::int64_t Start = -1;      // a multiple of kReadBlock; -1: free
    std::vector<Byte> Bytes;      // what the read gave (less than a block at the file's end)
    std::uint64_t Used = 0;       // when it was last read from (FUseClock)
  };
  std::vector<TBlock> FBlocks;  // the blocks kept without a mapping
  std::uint64_t FUseClock = 0;
  std::chrono::steady_clock::time_point FLastBlockRead;  // when a kept block was last read from
  int FOneReading = 0;  // BeginOneReading calls not yet ended
  std::set<std::pair<std::int64_t, std::int64_t>> FLocked;  // the ranges this shared open has locked
  // The last append refused without knowing whether its record reached the file (kept through
  // Close and Reopen: the post is made again on the same file).
  struct TUnsureAppend {
    bool Valid = false;
    AnsiString Path;
    std::uint32_t N = 0;
    std::vector<Byte> Bytes;  // the record as it would stand in the file, live
  };
  TUnsureAppend FUnsure;
  bool FSuspect = false;  // a call failed as on a lost handle, which could not be replaced then
};

// Holds a record lock for a scope; raises the lock message when it cannot be had.
class TRecordLock {
 public:
  TRecordLock(TDbfFile& file, const TLayout& layout, std::uint32_t n);
  ~TRecordLock();
  TRecordLock(const TRecordLock&) = delete;
  TRecordLock& operator=(const TRecordLock&) = delete;

 private:
  TDbfFile& FFile;
  const TLayout& FLayout;
  std::uint32_t FRecNo;
};

// The message of a refused lock ("Запись заблокирована другим пользователем."), with whose lock it
// is where another computer holds it (HolderNote).
AnsiString LockedMessage();
// The message of an append refused because another copy's add holds the header of the table file
// `path`: that a colleague is adding records to it and the record is to be saved again in a few
// seconds, with the computer adding where another computer does.
AnsiString AddingMessage(const AnsiString& path);

// Gives the open file `handle`, a new file at `path` that is to take the place of `target`
// (described by `old`), the target's permission bits and, where the process may give them, its
// owner and group (at least its group, when the process is a member of it): a register several
// operators share stays writable for all of them. Raises EDBFError naming both files when the
// permission bits cannot be set.
void TakeAttributesOf(THandle handle, const AnsiString& path, const TFileInfo& old, const AnsiString& target);

// Writes a new, empty table file: header (format byte 3, the given date, version and code
// page), the descriptors of `columns` (names already in the file's code page), the terminator
// and `extra`. The file is written beside `path` and takes its name only when complete and on
// disk, replacing an existing file there (whose permissions, owner and group it takes): a failure
// or a crash leaves an existing file as it was and never a part of a table under the name.
// ERangeError when the header would be longer than 65535 bytes.
void CreateTableFile(const AnsiString& path, const std::vector<TColumn>& columns, Byte version, Byte codePage,
                     const AnsiString& extra, int year, int month, int day);
// The same written straight to `path`: for a working file no one else opens, which the caller
// removes should anything fail.
void CreateWorkingTableFile(const AnsiString& path, const std::vector<TColumn>& columns, Byte version,
                            Byte codePage, const AnsiString& extra, int year, int month, int day);

// A register made anew over its old file (a month's register made again, empty), held alone from
// before its old contents are copied aside until the new file has its name: no other copy of the
// program, of this computer or of another workstation, opens it meanwhile, so that no record
// posted to it goes into neither the copy nor the new file. Where the share's claims are leases
// (framework/base/ShareCoordination.h) the claim is looked at just before the new file is put in
// place: one that another workstation took over while this computer stood still puts nothing
// there. The register is let go once the new file has its name, when Remake fails, by Release or
// when the object goes.
class TRemaking {
 public:
  // Opens the register `path` alone, as a pack does; false with the last error set
  // (ERROR_SHARING_VIOLATION while another open holds it).
  bool Hold(const AnsiString& path);
  // Copies the held register, read through the hold, to `backup`: written beside it and put in its
  // place whole (an earlier file there stays until then), with the register's permission bits,
  // owner and group where they can be had, and its last-write time. Raises the refusal in the
  // operator's words, naming the file it concerns (the register read, the copy written).
  void KeepCopy(const AnsiString& backup);
  // Writes the new, empty table file (as CreateTableFile does) and puts it in the place of the held
  // register `path` through the hold; lets the register go either way. Raises EDBFRefused, the
  // register as it was, when another open holds it; when the claim was taken over (ClaimLost), the
  // register stays as the others made it, its new file removed, and the message says why
  // (ClaimLostWords).
  void Remake(const AnsiString& path, const std::vector<TColumn>& columns, Byte version, Byte codePage,
              const AnsiString& extra, int year, int month, int day);
  void Release() { FHeld.Close(); }
  bool Holding() const { return FHeld.IsOpen(); }
  // Whether the new file has the register's name (Remake got so far).
  bool Replaced() const { return FReplaced; }
  // Whether Remake found the claim on the register taken over by another workstation.
  bool ClaimLost() const { return FClaimLost; }

 private:
  TDbfFile FHeld;
  bool FReplaced = false;
  bool FClaimLost = false;
};

// Writes the records `recNos` (in that order, live ones only) of `source` into a new file
// `newName` with the source's header (given date, count of the records copied), descriptors
// and extra block; no end byte. The new file is written beside its target and put in place
// only when complete and checked, so a failure leaves an existing `newName` as it was.
// Refuses the source's own file. Returns the number of records written. `progress` is told the
// records read and the records to read every kSaveCopyStep records.
constexpr int kSaveCopyStep = 1024;
int SaveCopy(TDbfFile& source, const TLayout& layout, const std::vector<std::int32_t>& recNos,
             const AnsiString& newName, int year, int month, int day,
             const std::function<void(int done, int total)>& progress = {});

// Removes the deleted records of the file at `path`: the live ones among those the header
// counts go to a new file beside it (header with `codePage`, the extra block kept, replaced by
// `newExtra` or dropped), followed by the end byte; the new file replaces the table only when
// complete and checked. Raises EDBFError when another open holds the file.
void PackFile(const AnsiString& path, Byte codePage, const AnsiString& newExtra, bool dropExtra);

// An older version of the program swapped a converted register in with two renames and no
// second name: a crash between them left the register's name empty, the register under
// "<path>_old" and the new file beside it. When that is what lies at `path` (and no one holds
// "_old", as a swap under way would), "_old" takes the register's name back, as it was before the
// conversion, which the next open makes again, and a message box tells the operator so. Returns
// whether it did. Opening the table does this; so may a caller that looks for the file first.
bool RestoreInterruptedSwap(const AnsiString& path);

// The last step of a conversion where the file system replaces no open file (an SMB server
// keeps that rule of Windows) and so refused it for the register `held` holds alone (with
// ERROR_SHARING_VIOLATION, the last error when this is called): while the register is still
// held, its bytes go to `oldName` (through a new file beside it, put in place whole); then the
// register is let go and the converted file `source` holds takes its name, in one step. The
// register's name holds the register or the converted file at every moment, a crash included.
// Where another open holds the register (an open of this computer, or another workstation's,
// which the share refuses the rename for), raises EDBFRefused as a file another user holds, and
// the register and "_old" are left without the copy; another failure raises its cause.
// `held` is closed either way; `source` is given up once the converted file has its name.
void SwapLettingGo(TDbfFile& held, TDbfFile& source, const AnsiString& oldName);

}  // namespace dbf
