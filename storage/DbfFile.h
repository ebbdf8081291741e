// One open table file: reading the header and records, writing records, appending under the
// header lock, record locks with one retry, and the whole-file operations (create, save-copy,
// pack). Everything goes through the replaceable file-system service, so tests can fail any
// write and check that nothing was lost.
//
// Locks are taken only when the file was opened shared; an exclusive open needs none and every
// lock request succeeds.
//
// Record cache. Records are read in blocks of about 64 KB, which stay in memory (one region
// as large as the file's record area, of which only what was read takes memory), so that walking a table in any order reads each block once instead of
// making two system calls per record. What the cache shows is kept true to the file:
//   - this file's own writes go into the cache as they go to the file;
//   - a write by another TDbfFile of this process on the same file drops the cache at once;
//   - a shared file whose size or last-write time changed (another running copy wrote) drops
//     the cache; this is looked at before and after every own write, and while reading at most
//     every kCacheCheckPause milliseconds;
//   - DropCache (a refresh re-reads the file) drops it.
// An exclusive file has no other writer, so its cache is only ever changed by its own writes.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "framework/base/FileSystem.h"
#include "storage/DbfFormat.h"

namespace dbf {

// The pause before the one retry of a refused lock.
constexpr unsigned kLockRetryPause = 200;
// How stale a shared file's cache may grow before the file's size and time are looked at again.
constexpr unsigned kCacheCheckPause = 50;

class TDbfFile {
 public:
  TDbfFile() = default;
  ~TDbfFile();
  TDbfFile(const TDbfFile&) = delete;
  TDbfFile& operator=(const TDbfFile&) = delete;

  // Opens `path` for reading only, or for reading and writing; shared with everyone unless
  // `exclusive`. Access denied raises Exception "Недостаточно прав на файл "<path>"", any other
  // failure the system error (EOSError).
  void Open(const AnsiString& path, bool readOnly, bool exclusive);
  // The same without raising: false with the last error set (ERROR_SHARING_VIOLATION when
  // another open holds the file and this or that one is exclusive).
  bool TryOpen(const AnsiString& path, bool readOnly, bool exclusive);
  void Close();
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

  // Reads record n into `buffer` (layout.RecordSize bytes), from the cache; false when the
  // file ends first.
  bool ReadRecord(const TLayout& layout, std::uint32_t n, Byte* buffer);
  // Record n's bytes in the cache (valid until the next call on this file), or nullptr when
  // the file ends first.
  const Byte* CachedRecord(const TLayout& layout, std::uint32_t n);
  // Reads `count` records from n on past the cache; returns how many whole records came back.
  std::uint32_t ReadRecords(const TLayout& layout, std::uint32_t n, std::uint32_t count, Byte* buffer);
  // Forgets every cached record; the next reads go to the file.
  void DropCache();
  // Writes record n; a failed write raises EWriteError naming the file.
  void WriteRecord(const TLayout& layout, std::uint32_t n, const Byte* buffer);
  void WriteHeader(const THeader& header);
  // Writes the flag byte of record n alone.
  void WriteFlag(const TLayout& layout, std::uint32_t n, char flag);

  // Appends a record under the header lock: re-reads the header (other copies may have
  // appended), writes the record and the end byte after the last counted record, and the
  // header with the count + 1. Returns the new record's number. A header lock that is still
  // refused after the retry raises EDatabaseError "Запись заблокирована другим пользователем.".
  // `header` receives the header as written.
  std::uint32_t Append(const TLayout& layout, const Byte* record, THeader& header);

  // Exclusive lock of record n's bytes, released by UnlockRecord; false when another holder
  // keeps it after the retry.
  bool LockRecord(const TLayout& layout, std::uint32_t n);
  void UnlockRecord(const TLayout& layout, std::uint32_t n);
  bool LockHeader();
  void UnlockHeader();

  // Writes the code-page byte alone, under the header lock.
  void WriteCodePage(Byte codePage);
  // True when another open (this process or another) holds the file.
  bool HeldByOthers();

 private:
  bool LockRange(std::int64_t offset, std::int64_t length, bool headerStyle);
  void ReadAt(std::int64_t offset, void* buffer, int count, const char* what);
  void WriteAt(std::int64_t offset, const void* buffer, int count);

  // ---- The record cache ----
  struct TStamp {
    std::int64_t Size = -1;
    std::time_t Seconds = 0;
    long Nanoseconds = 0;
    bool operator==(const TStamp&) const = default;
  };
  TStamp CurrentStamp();
  // Drops the cache when another writer changed the file since it was filled; `now` forces the
  // look at a shared file's stamp whatever the pause.
  void CheckCache(bool now);
  // Copies a write of this file into the cached bytes it covers.
  void WriteThrough(std::int64_t offset, const void* buffer, int count);
  void NoteOwnWrite();
  bool LoadBlock(std::size_t block, std::int64_t need);
  // Makes room for `blocks` blocks (the cached bytes stay); false when memory is short.
  bool Reserve(std::size_t blocks);
  void FreeCache();

  THandle FHandle = INVALID_HANDLE_VALUE;
  AnsiString FPath;
  bool FExclusive = false;
  bool FReadOnly = false;

  std::int64_t FCacheStart = -1;  // file offset of block 0 (the records' start); -1: no cache
  int FBlockBytes = 0;            // whole records per block times the record size
  Byte* FCache = nullptr;         // room for FBlockValid.size() blocks, back to back
  std::size_t FCacheBytes = 0;    // the room's size
  std::vector<int> FBlockValid;   // bytes of each block read or written, from its start
  std::shared_ptr<std::atomic<std::uint64_t>> FWrites;  // writes of this process to the file
  std::uint64_t FWritesSeen = 0;  // the count the cache agrees with
  TStamp FStamp;                  // the shared file's size and time the cache agrees with
  std::int64_t FNextCheck = 0;    // when a shared file's stamp is looked at next (ms)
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

// The message of a refused lock.
AnsiString LockedMessage();

// Writes a new, empty table file: header (format byte 3, the given date, version and code
// page), the descriptors of `columns` (names already in the file's code page), the terminator
// and `extra`. An existing file is overwritten. ERangeError when the header would be longer
// than 65535 bytes.
void CreateTableFile(const AnsiString& path, const std::vector<TColumn>& columns, Byte version, Byte codePage,
                     const AnsiString& extra, int year, int month, int day);

// Writes the records `recNos` (in that order, live ones only) of `source` into a new file
// `newName` with the source's header (given date, count of the records copied), descriptors
// and extra block; no end byte. The new file is written beside its target and put in place
// only when complete and checked, so a failure leaves an existing `newName` as it was.
// Refuses the source's own file. Returns the number of records written.
int SaveCopy(TDbfFile& source, const TLayout& layout, const std::vector<std::int32_t>& recNos,
             const AnsiString& newName, int year, int month, int day);

// Removes the deleted records of the file at `path`: the live ones among those the header
// counts go to a new file beside it (header with `codePage`, the extra block kept, replaced by
// `newExtra` or dropped), followed by the end byte; the new file replaces the table only when
// complete and checked. Raises EDBFError when another open holds the file.
void PackFile(const AnsiString& path, Byte codePage, const AnsiString& newExtra, bool dropExtra);

}  // namespace dbf
