// The file system as the program sees it: a replaceable service (open, read, write, lock, copy,
// rename, delete) with a real implementation over Linux calls and a test double that fails a
// chosen operation; the platform-style error codes; byte-range locks; the file-name helpers; the
// program's base directory; and a temporary directory for tests.
//
// Paths inside the program are code page 1251 AnsiStrings with '/' as the separator. They are
// converted to UTF-8 only at the system call.
//
// Sharing. Linux has no share modes, so they are emulated with open-file-description locks
// (F_OFD_SETLK) on a sentinel byte far beyond any data (kShareLockOffset):
//   - every open holds a shared lock on the sentinel;
//   - an exclusive open (fmShareExclusive, and fmShareCompat, which meant exclusive on the old
//     platform too) holds an exclusive lock there, so it fails while any other open, in this
//     process or another, holds the file, and any later open fails while it holds it;
//   - fmShareDenyWrite and fmShareDenyRead behave as fmShareDenyNone: the program only uses
//     them for momentary reads, where refusing a concurrent writer buys nothing;
//   - "does anyone else hold this file" (FileHeldByOthers) asks whether an exclusive lock on the
//     sentinel would conflict with another open;
//   - an open whose file was replaced at its path between the open and the claim (a pack put
//     its new file there) opens the path again, so that no open ever holds a file that has
//     lost its name.
// Byte-range locks (LockFile and kin) are open-file-description locks as well, so two handles on
// one file inside one process exclude each other as two processes do. They are advisory: a
// reader that takes no lock is never blocked.
//
// Error reporting follows the old platform: a call that fails returns false (or
// INVALID_HANDLE_VALUE, or -1) and sets a per-thread last error (GetLastError) to one of the
// ERROR_* codes below; SysErrorMessage gives its text.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "framework/base/DateTime.h"
#include "framework/base/System.h"
#include "framework/base/SystemErrors.h"

using THandle = int;
constexpr THandle INVALID_HANDLE_VALUE = -1;

// ---- Open modes ---------------------------------------------------------------------------------
enum : Word {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,  // exclusive, as it was on the old platform
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,  // emulated as deny-none (see above)
  fmShareDenyRead = 0x0030,   // emulated as deny-none
  fmShareDenyNone = 0x0040,
  // Creates the file, or truncates an existing one. Without share bits the new file is held
  // exclusively; fmCreate | fmShareDenyNone creates it shared.
  fmCreate = 0xFF00,
};

// Where the share-mode sentinel byte lies. Byte-range lock requests must stay below it.
constexpr Int64 kShareLockOffset = Int64(1) << 62;

// ---- The service ----------------------------------------------------------------------------------
// What the service reports about a path.
struct TFileInfo {
  bool Exists = false;
  bool IsDirectory = false;
  Int64 Size = 0;
  std::time_t ModifiedSeconds = 0;  // last write, seconds since the epoch (UTC)
  long ModifiedNanoseconds = 0;
  unsigned Mode = 0;  // permission bits
  unsigned Owner = 0;  // user and group ids
  unsigned Group = 0;
  // The file's identity on its disk: two names, or a name and an open handle, whose pairs are
  // equal are the same file (0 and 0 when the system does not tell).
  std::uint64_t Device = 0;
  std::uint64_t Node = 0;
};

// Every disk access of the program goes through the current TFileSystem (FileSystem()). The
// default is TPosixFileSystem; tests install a TFaultyFileSystem to prove that nothing is lost
// when an operation fails. Each operation sets the last error when it fails.
class TFileSystem {
 public:
  virtual ~TFileSystem() = default;

  // Opens an existing file with an fmOpen* access and fmShare* sharing; INVALID_HANDLE_VALUE
  // on failure (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ...).
  virtual THandle Open(const AnsiString& path, Word mode) = 0;
  // Creates the file (truncating an existing one) for reading and writing, with the given
  // fmShare* bits (0 = exclusive). A file held by another open is refused with
  // ERROR_SHARING_VIOLATION when the new open is exclusive, and left untouched.
  virtual THandle Create(const AnsiString& path, Word share) = 0;
  // Read and Write return the byte count transferred, or -1 on failure. Write writes all of
  // `count` unless it fails; a failed write may have written part of the buffer.
  virtual int Read(THandle handle, void* buffer, int count) = 0;
  virtual int Write(THandle handle, const void* buffer, int count) = 0;
  // Origin 0 = from the beginning, 1 = from the current position, 2 = from the end. Returns the
  // new position, or -1.
  virtual Int64 Seek(THandle handle, Int64 offset, int origin) = 0;
  // Cuts or extends the file to `size` bytes (the position is left where it was).
  virtual bool SetSize(THandle handle, Int64 size) = 0;
  // Makes the written bytes durable.
  virtual bool Flush(THandle handle) = 0;
  // Waits until what was written through the handle has reached the file's server, and reports a
  // write the server refused meanwhile (a full disk, a lost connection): a network file system
  // (its kernel client, or one in user space that writes asynchronously, as sshfs does) answers a
  // write at once and tells its failure only later. Where writes are answered by the disk itself
  // it does nothing. Cheaper than Flush: nothing is forced onto the server's disk.
  virtual bool ConfirmWrites(THandle handle) {
    (void)handle;
    return true;
  }
  // Releases the handle, its share claim and every byte-range lock it holds.
  virtual void Close(THandle handle) = 0;
  // Closes `handle` as Close does, but what it claims where the other computers see it (on a
  // folder whose locks stay on this computer: its lock folders and its open's mark beside the
  // file) stays until ReleaseKeptClaims(the key returned; 0: nothing was kept). A register let go
  // only so that its new file can take its name (a share that renames no open file) stays
  // refused to every other workstation meanwhile; RenameOpen does not count what is kept.
  virtual int CloseKeepingClaims(THandle handle) = 0;
  virtual void ReleaseKeptClaims(int kept) = 0;
  // Whether what was kept (`kept` from CloseKeepingClaims) is still this process's own, looked at
  // now: where claims are leases (ShareCoordination.h), another computer may have taken them over
  // while this one stood still. False with ERROR_CLAIM_LOST then (or with the cause when the share
  // cannot tell now); true where nothing was kept.
  virtual bool KeptClaimsStillOwn(int kept) {
    (void)kept;
    return true;
  }
  virtual bool HandleInfo(THandle handle, TFileInfo& info) = 0;
  // Sets the file's last-write time, and its permission bits.
  virtual bool SetModified(THandle handle, std::time_t seconds, long nanoseconds) = 0;
  virtual bool SetPermissions(THandle handle, unsigned mode) = 0;
  // Gives the file an owner and a group; a process may give only what the system allows it
  // (false with ERROR_ACCESS_DENIED otherwise).
  virtual bool SetOwner(THandle handle, unsigned owner, unsigned group) {
    (void)handle, (void)owner, (void)group;
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }

  // Byte-range locks, never waiting unless `wait`; a conflict is ERROR_LOCK_VIOLATION.
  virtual bool Lock(THandle handle, Int64 offset, Int64 length, bool exclusive, bool wait) = 0;
  virtual bool Unlock(THandle handle, Int64 offset, Int64 length) = 0;
  // True when an open other than `handle` (in this process or another) holds the file.
  virtual bool HeldByOthers(THandle handle) = 0;

  // Information about a path; false with ERROR_FILE_NOT_FOUND when nothing is there.
  virtual bool PathInfo(const AnsiString& path, TFileInfo& info) = 0;
  // Renames a file or directory. Without `replace` an existing target is refused with
  // ERROR_ALREADY_EXISTS; with it the target is replaced in one step.
  // Renaming, replacing or deleting a file that an open holds is refused with
  // ERROR_SHARING_VIOLATION (as the old platform did): the holder would otherwise go on
  // reading and writing a copy that no longer has the name, and its writes would be lost.
  virtual bool Rename(const AnsiString& from, const AnsiString& to, bool replace) = 0;
  // Puts the working file `from`, which the caller's open `source` holds, in the place of `to`
  // (replacing it) in one step. The working file stays held until it has its name: another
  // copy's leftovers cleaner, which leaves alone every file an open holds, cannot remove it in
  // between. Refused with ERROR_SHARING_VIOLATION when an open other than `source` holds either
  // file, and with ERROR_FILE_INVALID when `source` no longer holds the file at `from` (another
  // program removed or replaced it). `source` stays open, on the file now named `to`; only where
  // the file system refuses to rename an open file (an SMB share keeps that rule of Windows) is
  // it closed first, and set to INVALID_HANDLE_VALUE.
  virtual bool RenameOpen(THandle& source, const AnsiString& from, const AnsiString& to) = 0;
  // Puts the file `from` in the place of `to` in one step while `holder`, an exclusive open of
  // `to`, keeps every other open off it: so no other copy of the program can open the old file
  // and write to it between its last read and its replacement. `source`, when not
  // INVALID_HANDLE_VALUE, is the caller's open of `from`, which stays held as in RenameOpen.
  // Refused with ERROR_SHARING_VIOLATION when another open holds either file, with
  // ERROR_FILE_NOT_FOUND when the held file is no longer the one at `to`, and with
  // ERROR_FILE_INVALID when `source` no longer holds the file at `from`, and with ERROR_CLAIM_LOST
  // when the holder's claim is a lease another computer took over while this one stood still
  // (ShareCoordination.h: looked at last, just before the file is put in place). The holder stays
  // open on the old file. The folder is flushed once the new file has the name (FlushFolderOf), here
  // and in SwapHeld.
  virtual bool ReplaceHeld(THandle holder, THandle source, const AnsiString& from, const AnsiString& to) = 0;
  // The same, keeping the replaced file under `oldName` (whose file goes): the held file gets
  // that second name first, and nothing is copied; where the file system has no second names,
  // the held file is copied to `oldName` (through a new file beside it, put in place whole).
  // Only then does `from` take the name `to`, in one step: `to` names the old file or the new
  // one at every moment, also when a crash or a failure ends the swap part way, and after a
  // failure it is the old one. When `oldName` is already a second name of the held file (a swap
  // a crash ended there), the swap goes on from that step.
  virtual bool SwapHeld(THandle holder, THandle source, const AnsiString& from, const AnsiString& to,
                        const AnsiString& oldName) = 0;
  virtual bool Delete(const AnsiString& path) = 0;
  virtual bool MakeDir(const AnsiString& path) = 0;    // one level
  virtual bool RemoveDir(const AnsiString& path) = 0;  // an empty directory
  // Gives the file `existing` the second name `newName` (a hard link); an existing `newName` is
  // refused with ERROR_ALREADY_EXISTS, a file system without second names (FAT, many network
  // shares) with ERROR_NOT_SUPPORTED.
  virtual bool Link(const AnsiString& existing, const AnsiString& newName) = 0;
  // The names in a directory, without "." and "..", in no particular order.
  virtual bool ListDirectory(const AnsiString& directory, std::vector<AnsiString>& names) = 0;
  // Maps the first `bytes` bytes of the open file for reading, shared (the view follows the
  // file's changes; pages past its end are not backed). nullptr, with the last error, where the
  // file system maps nothing (a FUSE file system with direct I/O): the caller then reads. A view
  // is released with munmap.
  virtual const void* MapFile(THandle handle, Int64 bytes);
  // Whether the byte-range locks and share claims this service takes on the files of `folder`
  // reach every computer that reaches the folder. They do on local disks and through the
  // kernel's own SMB and NFS clients, which carry them to the server. A file system in user
  // space (FUSE: the SMB and SSH clients smbnetfs, sshfs and the desktop's gvfs) keeps them on
  // this computer. True where the system does not tell.
  virtual bool LocksReachOtherComputers(const AnsiString& folder);
  // Where they do not, the service carries its exclusive locks and its share claims to the other
  // computers as lock folders and open marks beside the file, which every share makes once and
  // which hold a beat their maker counts up every `beat`; another computer's that has stood still
  // for `stillFor` as this process watched it (a crashed or cut-off computer) is taken over.
  // By default 5 s and 60 s.
  static void SetLockBeat(std::chrono::milliseconds beat, std::chrono::milliseconds stillFor);
  // Copies a file. The default is built on the operations above: the bytes go to a new file
  // beside the target, which replaces the target only when the copy is complete and its size
  // checked, made durable, and then the folder flushed; on any failure the target is left as it
  // was and the new file removed. The copy gets the source's permissions and last-write time.
  virtual bool Copy(const AnsiString& from, const AnsiString& to, bool failIfExists);
  // Makes a directory's entries durable: a file that a rename put in place keeps its new name
  // through a power cut only once the directory has reached the disk. The default asks the system
  // itself; false (with the last error set) where the file system cannot (some network shares),
  // which leaves the file no worse off than without the call.
  virtual bool FlushDirectory(const AnsiString& directory);
  // Flushes the directory of `path` after a rename put a file there, keeping the last error.
  // Every operation that puts a file in place (Copy, ReplaceHeld, SwapHeld, ReplaceFileContents,
  // the table engine's pack, copy and conversion) ends with it. Its failure is not theirs: the
  // file has its name and every reader sees it, and a folder that cannot be flushed is as durable
  // as the file system makes it; so the operator is told of the step that failed only.
  void FlushFolderOf(const AnsiString& path);

 protected:
  // Gives the copy now named `path` the last-write time of `source` (once it has its name: no
  // cleaner then takes it for an old leftover), through `handle` or, where RenameOpen let it
  // go, a new open; closes it. A copy that cannot be stamped keeps its time.
  void StampModified(THandle& handle, const AnsiString& path, const TFileInfo& source);
};

// The real service over Linux calls.
class TPosixFileSystem : public TFileSystem {
 public:
  THandle Open(const AnsiString& path, Word mode) override;
  THandle Create(const AnsiString& path, Word share) override;
  int Read(THandle handle, void* buffer, int count) override;
  int Write(THandle handle, const void* buffer, int count) override;
  Int64 Seek(THandle handle, Int64 offset, int origin) override;
  bool SetSize(THandle handle, Int64 size) override;
  bool Flush(THandle handle) override;
  bool ConfirmWrites(THandle handle) override;
  void Close(THandle handle) override;
  int CloseKeepingClaims(THandle handle) override;
  void ReleaseKeptClaims(int kept) override;
  bool KeptClaimsStillOwn(int kept) override;
  bool HandleInfo(THandle handle, TFileInfo& info) override;
  bool SetModified(THandle handle, std::time_t seconds, long nanoseconds) override;
  bool SetPermissions(THandle handle, unsigned mode) override;
  bool SetOwner(THandle handle, unsigned owner, unsigned group) override;
  bool Lock(THandle handle, Int64 offset, Int64 length, bool exclusive, bool wait) override;
  bool Unlock(THandle handle, Int64 offset, Int64 length) override;
  bool HeldByOthers(THandle handle) override;
  bool PathInfo(const AnsiString& path, TFileInfo& info) override;
  bool Rename(const AnsiString& from, const AnsiString& to, bool replace) override;
  bool RenameOpen(THandle& source, const AnsiString& from, const AnsiString& to) override;
  bool ReplaceHeld(THandle holder, THandle source, const AnsiString& from, const AnsiString& to) override;
  bool SwapHeld(THandle holder, THandle source, const AnsiString& from, const AnsiString& to,
                const AnsiString& oldName) override;
  bool Delete(const AnsiString& path) override;
  bool MakeDir(const AnsiString& path) override;
  bool RemoveDir(const AnsiString& path) override;
  bool Link(const AnsiString& existing, const AnsiString& newName) override;
  bool ListDirectory(const AnsiString& directory, std::vector<AnsiString>& names) override;

 protected:
  // One renaming step of RenameOpen, ReplaceHeld and SwapHeld once their checks passed: `from` takes the
  // name `to`, replacing what had it, in one step.
  virtual bool RenameStep(const AnsiString& from, const AnsiString& to);
  // SwapHeld without second names: the bytes of the held file (read through `holder`) go to a
  // new file beside `to`, which replaces `to` when whole and on disk, with the held file's
  // permissions, owner and group where it may have them.
  bool CopyHeld(THandle holder, const AnsiString& to);
};

// The operations a TFaultyFileSystem can fail.
enum TFileOp {
  foOpen,
  foCreate,
  foRead,
  foWrite,
  foSeek,
  foSetSize,
  foFlush,
  foLock,
  foCopy,
  foRename,
  foDelete,
  foMakeDir,
  foRemoveDir,
  foClose,       // cannot fail; counted, and a crash can be set there
  foLink,        // a second name (Link, and the first step of SwapHeld)
  foAttributes,  // permissions, owner and group, last-write time (chmod, chown, utimes)
  foInfo,        // HandleInfo, PathInfo and HeldByOthers
  foUnlock,
  foList,  // ListDirectory
};
constexpr int kFileOpCount = foList + 1;

// The test double: the real file system, except that chosen calls fail. A fault names the
// operation, optionally a part of the path it applies to (for handle operations, the path the
// handle was opened with; for Rename, Link and Copy, either path), how many matching calls pass
// before it strikes, and how many calls it fails (-1: every later one). A failing Write writes
// the first half of its buffer before it reports the failure, as a full disk does; without
// PartialWrite it is refused outright and writes nothing. A crash fault ends the process at the
// call instead (with exit code kCrashExitCode, without running any destructor): with
// PartialWrite a struck Write puts the first half of its buffer on disk first, as a power cut
// may; without it the process ends before the call, as a kill does. Every call of the service
// can be struck, Close included (a crash only), so that a kill can come before any of them.
// ReplaceHeld and SwapHeld are struck at each of their steps (the second name, each rename, and
// where there are no second names, the copy's calls). Tests run such an operation in a child
// process.
class TFaultyFileSystem : public TPosixFileSystem {
 public:
  struct TFault {
    TFileOp Op = foWrite;
    AnsiString PathPart;  // empty: any path
    int Skip = 0;         // matching calls that succeed first
    int Times = -1;       // calls failed once it strikes; -1 for all
    DWORD Error = 0;      // 0: ERROR_DISK_FULL for writes, ERROR_ACCESS_DENIED otherwise
    bool PartialWrite = true;
    bool Crash = false;
  };
  static constexpr int kCrashExitCode = 86;

  void AddFault(const TFault& fault);
  // Maps no file, as a FUSE file system with direct I/O: the records are read in blocks.
  bool RefuseMapping = false;
  // Fails every call of `op` on a path containing `pathPart` after `skip` successful ones.
  void FailOn(TFileOp op, std::string_view pathPart = {}, int skip = 0);
  void ClearFaults();
  // How many calls of `op` were made, and how many calls were failed in all.
  int Calls(TFileOp op) const;
  int Failures() const { return FFailures; }

  THandle Open(const AnsiString& path, Word mode) override;
  THandle Create(const AnsiString& path, Word share) override;
  int Read(THandle handle, void* buffer, int count) override;
  int Write(THandle handle, const void* buffer, int count) override;
  Int64 Seek(THandle handle, Int64 offset, int origin) override;
  bool SetSize(THandle handle, Int64 size) override;
  bool Flush(THandle handle) override;
  // Counted and failed as a flush (foFlush): a write a network file system refused late.
  bool ConfirmWrites(THandle handle) override;
  void Close(THandle handle) override;
  bool Lock(THandle handle, Int64 offset, Int64 length, bool exclusive, bool wait) override;
  bool Rename(const AnsiString& from, const AnsiString& to, bool replace) override;
  bool RenameOpen(THandle& source, const AnsiString& from, const AnsiString& to) override;
  bool ReplaceHeld(THandle holder, THandle source, const AnsiString& from, const AnsiString& to) override;
  bool SwapHeld(THandle holder, THandle source, const AnsiString& from, const AnsiString& to,
                const AnsiString& oldName) override;
  bool Delete(const AnsiString& path) override;
  bool MakeDir(const AnsiString& path) override;
  bool RemoveDir(const AnsiString& path) override;
  bool Copy(const AnsiString& from, const AnsiString& to, bool failIfExists) override;
  bool HandleInfo(THandle handle, TFileInfo& info) override;
  bool SetModified(THandle handle, std::time_t seconds, long nanoseconds) override;
  bool SetPermissions(THandle handle, unsigned mode) override;
  bool SetOwner(THandle handle, unsigned owner, unsigned group) override;
  bool Unlock(THandle handle, Int64 offset, Int64 length) override;
  bool HeldByOthers(THandle handle) override;
  bool PathInfo(const AnsiString& path, TFileInfo& info) override;
  bool Link(const AnsiString& existing, const AnsiString& newName) override;
  bool ListDirectory(const AnsiString& directory, std::vector<AnsiString>& names) override;
  // Counted and failed as a flush (foFlush) of the directory's path.
  bool FlushDirectory(const AnsiString& directory) override;
  const void* MapFile(THandle handle, Int64 bytes) override;

 protected:
  bool RenameStep(const AnsiString& from, const AnsiString& to) override;

 private:
  // The index of the fault that fails this call (with the last error set), or -1.
  int Strikes(TFileOp op, std::string_view path, std::string_view path2 = {});
  const AnsiString& PathOf(THandle handle) const;
  std::vector<TFault> FFaults;
  std::vector<int> FSeen;  // per fault: matching calls so far
  std::vector<std::pair<THandle, AnsiString>> FPaths;
  int FCalls[kFileOpCount] = {};
  int FFailures = 0;
};

// Runs work in a child process (fork) whose file system is a TFaultyFileSystem that work is
// given to add its faults to; for tests of what a crash leaves on disk. The child's exit code: 0
// when work returned, 1 when it raised, TFaultyFileSystem::kCrashExitCode when a crash fault
// ended it; -1 when the child could not start or did not exit, or was still running at the
// deadline (it is then killed).
constexpr std::chrono::milliseconds kFaultyChildDeadline{300'000};
int RunInFaultyChild(const std::function<void(TFaultyFileSystem&)>& work,
                     std::chrono::milliseconds deadline = kFaultyChildDeadline);

// The current service (never null).
TFileSystem& FileSystem();
// Installs a service (not owned; nullptr restores the real one) and returns the previous one.
TFileSystem* SetFileSystem(TFileSystem* service);

// Installs a service for the life of the object.
class TScopedFileSystem {
 public:
  explicit TScopedFileSystem(TFileSystem& service) : FPrevious(SetFileSystem(&service)) {}
  ~TScopedFileSystem() { SetFileSystem(FPrevious); }
  TScopedFileSystem(const TScopedFileSystem&) = delete;
  TScopedFileSystem& operator=(const TScopedFileSystem&) = delete;

 private:
  TFileSystem* FPrevious;
};

// ---- Handle-level calls (the current service) --------------------------------------------------
// FileOpen/FileCreate return INVALID_HANDLE_VALUE on failure; FileRead/FileWrite the count or -1.
THandle FileOpen(const AnsiString& fileName, Word mode);
THandle FileCreate(const AnsiString& fileName, Word share = fmShareExclusive);
int FileRead(THandle handle, void* buffer, int count);
int FileWrite(THandle handle, const void* buffer, int count);
Int64 FileSeek(THandle handle, Int64 offset, int origin);
void FileClose(THandle handle);
// The last-write time of an open file as a packed local date and time (see FileAge); -1 on error.
int FileGetDate(THandle handle);

// Byte-range locks. LockFile takes an exclusive lock and never waits; both answer whether the
// call succeeded (a conflict is ERROR_LOCK_VIOLATION). A range must have a positive length and
// end below kShareLockOffset (else ERROR_INVALID_PARAMETER).
bool LockFile(THandle handle, Int64 offset, Int64 length);
bool UnlockFile(THandle handle, Int64 offset, Int64 length);
enum : DWORD { LOCKFILE_FAIL_IMMEDIATELY = 0x1, LOCKFILE_EXCLUSIVE_LOCK = 0x2 };
// A shared lock unless LOCKFILE_EXCLUSIVE_LOCK; waits for a conflicting lock to go unless
// LOCKFILE_FAIL_IMMEDIATELY.
bool LockFileEx(THandle handle, DWORD flags, Int64 offset, Int64 length);
bool UnlockFileEx(THandle handle, Int64 offset, Int64 length);
// True when an open other than `handle` holds the same file (asked before packing or
// upgrading a table that must be alone).
bool FileHeldByOthers(THandle handle);

// Suspends the calling thread.
void Sleep(unsigned milliseconds);

// ---- Path-level helpers (the current service) -------------------------------------------------
bool FileExists(const AnsiString& fileName);  // a file, not a directory
bool DirectoryExists(const AnsiString& directory);
// Creates one directory level; false when it cannot (the parent must exist).
bool CreateDir(const AnsiString& directory);
// Creates every missing level; true when the directory exists afterwards. An empty name
// raises EInOutError "Unable to create directory".
bool ForceDirectories(const AnsiString& directory);
bool RemoveDir(const AnsiString& directory);
bool DeleteFile(const AnsiString& fileName);
// Fails when the target exists (ERROR_ALREADY_EXISTS).
bool RenameFile(const AnsiString& oldName, const AnsiString& newName);
// Copies `from` to `to`; with failIfExists an existing target is refused. A failed copy leaves
// the target as it was (see TFileSystem::Copy). The stand-in of CopyFileA.
bool CopyFile(const AnsiString& from, const AnsiString& to, bool failIfExists);
// Size in bytes, or -1 when there is no such file.
Int64 FileSizeByName(const AnsiString& fileName);
// The last-write time as the old platform's packed local date and time (bits 0-4 seconds/2,
// 5-10 minutes, 11-15 hours, 16-20 day, 21-24 month, 25-31 year - 1980); -1 when the file is
// missing.
int FileAge(const AnsiString& fileName);
// The last-write time as a local TDateTime (to the second); false when the file is missing.
bool FileAge(const AnsiString& fileName, TDateTime& dateTime);
TDateTime FileDateToDateTime(int fileDate);
int DateTimeToFileDate(TDateTime dateTime);

// A name for a new file beside `target` (target + ".~<process>-<n>@<computer>"), unique among
// every running copy: a file is written there in full and then takes the target's place in one
// step. The name carries its writer, so that what a crash leaves there can be told from a file
// another copy is writing (Leftovers.h).
AnsiString NameBeside(const AnsiString& target);

// Writes `data` as the whole new content of `fileName`: into a new file beside it, made
// durable, then put in its place in one step, and the folder flushed after. The new file keeps
// the old one's permission bits and, where the process may give them, its owner and group (at
// least the group, when the process is a member of it). When the old file cannot be looked at
// (other than for being missing) or its permission bits cannot be given, nothing is written.
// On failure the old file stays as it was, the new one is removed, and the answer is false with
// the cause as the last error.
bool ReplaceFileContents(const AnsiString& fileName, std::string_view data);
// Writes `data`, a text of lines, over the existing file's own bytes, for a file whose folder
// lets no new file be made beside it (which ReplaceFileContents needs). The file first grows by
// blank lines to the new length, so that a disk without room for it is found before any old byte
// changes (the file is then cut back to its old length); then the new text is written whole,
// followed by blank lines over the rest of the old one, and only then is the file cut to the new
// length and made durable. A kill between these steps leaves the old text or the new one, with
// blank lines after it, never a piece of the old text after the new one; only a kill inside the
// one write of the text itself can leave it part old, part new. Callers keep other copies'
// readers and writers out meanwhile (TFolderLock). False, with the last error, when the file
// cannot be opened for writing or a read or write fails; a write refused on the way puts the old
// text back (it is read first) and cuts the file to its old length.
bool RewriteFileInPlace(const AnsiString& fileName, std::string_view data);
// Reads a whole file; false (with the last error set) when it cannot be opened or read.
bool ReadFileContents(const AnsiString& fileName, AnsiString& data);

// Keeps apart the changes that several running copies make to the files of one folder: while
// one copy holds the folder's lock, another that asks for it waits, at most `waitMs`, then goes
// on without it (a copy that hangs holding it stops no one for long). For reading a file,
// changing it and writing it back when another copy may be doing the same: without the lock
// the later write back loses the other's change. Advisory: only those that take it are kept
// apart; on a folder whose system has no such lock (some network shares) nothing is locked.
class TFolderLock {
 public:
  explicit TFolderLock(const AnsiString& folder, int waitMs = 5000);
  ~TFolderLock();
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;
  bool Held() const { return FHeld; }

 private:
  int FFd = -1;
  bool FHeld = false;
};

// ---- File names -------------------------------------------------------------------------------------
constexpr char PathDelim = '/';
constexpr char DriveDelim = '\0';  // none on this platform
// Everything up to and including the last '/' ("" when none).
AnsiString ExtractFilePath(std::string_view fileName);
// The same without the final '/' (except for the root "/").
AnsiString ExtractFileDir(std::string_view fileName);
AnsiString ExtractFileName(std::string_view fileName);
// The extension with its point (".dbf"), "" when the name part has no point.
AnsiString ExtractFileExt(std::string_view fileName);
// Replaces the extension of the name part (or appends `extension` when there is none).
AnsiString ChangeFileExt(std::string_view fileName, std::string_view extension);
AnsiString IncludeTrailingPathDelimiter(std::string_view path);
AnsiString ExcludeTrailingPathDelimiter(std::string_view path);
// An absolute path: relative names are taken from the current directory; "." and ".." steps
// and repeated separators are resolved textually (links are not followed).
AnsiString ExpandFileName(std::string_view fileName);
AnsiString GetCurrentDir();

// ---- The program's location -------------------------------------------------------------------------
// The program's base directory with a final '/': the executable's directory, unless a test set
// another with SetProgramDir. "DB/", "template/", "tmp/", "OUT" and the ini file lie in it.
AnsiString ProgramDir();
// An empty directory name restores the executable's directory.
void SetProgramDir(const AnsiString& directory);
// ParamStr(0) is the executable's full name, placed in ProgramDir(); ParamStr(i) the i-th
// argument given to SetCommandLine ("" when out of range).
AnsiString ParamStr(int index);
int ParamCount();
void SetCommandLine(int argc, const char* const* argv);

// ---- Temporary files ---------------------------------------------------------------------------
// The system's directory for temporary files, with a final '/'.
AnsiString GetTempDir();

// A new, empty directory under GetTempDir(), removed with everything in it when the object goes.
class TTempDirectory {
 public:
  explicit TTempDirectory(std::string_view prefix = "br");
  ~TTempDirectory();
  TTempDirectory(const TTempDirectory&) = delete;
  TTempDirectory& operator=(const TTempDirectory&) = delete;
  // The directory with a final '/'.
  const AnsiString& Path() const { return FPath; }
  // Path() + name.
  AnsiString File(std::string_view name) const { return FPath + AnsiString(name); }

 private:
  AnsiString FPath;
};
