/*
 * Turns the errno values of failed system calls into platform-style ERROR_* codes, keeps the last
 * such code per thread, and turns codes into English text or EOSError exceptions. WriteRefusal
 * refines a refused write into write protection, a full disk, a share that does not answer or an
 * undecided case. It asks statvfs first, then stat on the file's folder, and last tries a probe
 * write beside the file. Any errno it does not single out goes through ErrorFromErrno.
 * RaiseLastOSError reads the calling thread's last error, so SetLastError must have run on that
 * same thread.
 */
#include "framework/base/SystemErrors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "framework/base/Leftovers.h"
#include "framework/base/Text.h"

namespace {
// Being thread_local, each thread reads back only the code it set itself, and a new thread starts
// at ERROR_SUCCESS.
thread_local DWORD gLastError = ERROR_SUCCESS;
}  // namespace

// ---- Errors ---------------------------------------------------------------------------------------
std::string SysFolderOf(const std::string& sysPath) {
  // Example: "/mnt/a/f.txt" gives "/mnt/a", "/f.txt" gives "/", "f.txt" gives ".", and a trailing
  // slash as in "a/" gives "a".
  const std::size_t slash = sysPath.rfind('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : sysPath.substr(0, slash);
}

DWORD WriteRefusal(const std::string& sysPath, int err) {
  const std::string folder = SysFolderOf(sysPath);
  struct statvfs v {};
  // When statvfs fails, `sized` is false and both size checks below are skipped rather than read
  // from the zeroed struct.
  const bool sized = statvfs(folder.c_str(), &v) == 0;
  // A read-only mount outranks the errno, so EACCES or EPERM on such a folder reports write
  // protection instead of access denied.
  if ((err == EIO || err == EACCES || err == EPERM) && sized && (v.f_flag & ST_RDONLY)) return ERROR_WRITE_PROTECT;
  // Only EIO is ambiguous here; every other errno maps directly.
  if (err != EIO) return ErrorFromErrno(err);
  // f_blocks > 0 leaves out file systems that report no sizes. Example: f_bavail 10 and f_frsize
  // 4096 give 40960 bytes, under 65536, so the disk is full. The product is taken in 64 bits so it
  // cannot overflow.
  if (sized && v.f_blocks > 0 && std::uint64_t(v.f_bavail) * v.f_frsize < 64 * 1024) return ERROR_DISK_FULL;
  // The sizes say nothing (none told, or those of another disk than the folder's: sshfs tells the
  // share's root): the folder is asked, and a small write beside the file is tried.
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return ERROR_GEN_FAILURE;  // the folder does not answer
  // An empty path has folder ".", so the probe is named after "./probe". The path passes through
  // the program's code page because NameBeside takes and returns that form.
  const std::string probe = AnsiToUtf8(NameBeside(Utf8ToAnsi(sysPath.empty() ? folder + "/probe" : sysPath)));
  // O_EXCL makes the open fail instead of reusing an existing file, so the unlink below only ever
  // removes a file this call created.
  const int p = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // When even the create fails, only ENOSPC or EDQUOT proves a full disk; any other errno leaves
  // the case undecided.
  if (p < 0) return errno == ENOSPC || errno == EDQUOT ? ERROR_DISK_FULL : ERROR_FULL_OR_SILENT;
  const std::string block(64 * 1024, '\0');
  // A short write counts as refused, with its errno kept for the verdict below.
  bool written = write(p, block.data(), block.size()) == ssize_t(block.size());
  int refused = written ? 0 : errno;
  // close can report a write error that was deferred, so a failing close after a full write also
  // counts as a refusal.
  if (close(p) != 0 && written) {
    written = false;
    refused = errno;
  }
  // The probe is removed before any result is returned.
  unlink(probe.c_str());
  if (written) return ERROR_GEN_FAILURE;  // room now: the share stopped answering for longer than it is waited for
  // The folder answers, and refuses a small write: a full disk, whatever the client calls it.
  return refused == ENOSPC || refused == EDQUOT || refused == EIO || refused == EFBIG ? ERROR_DISK_FULL
                                                                                       : ERROR_FULL_OR_SILENT;
}

DWORD GetLastError() { return gLastError; }
void SetLastError(DWORD code) { gLastError = code; }

// Codes without a platform counterpart keep the errno in the low bits above this mark.
static constexpr DWORD kErrnoMark = 0x20000000;

// Several distinct network errnos collapse into ERROR_NETNAME_DELETED, and ETIMEDOUT and EIO both
// become ERROR_GEN_FAILURE.
DWORD ErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case ENOTCONN:
    case ESTALE:
    case ECONNABORTED:
    case ECONNRESET:
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTDOWN:
    case EHOSTUNREACH:
      return ERROR_NETNAME_DELETED;
    case ETIMEDOUT:
      return ERROR_GEN_FAILURE;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EAGAIN:
      return ERROR_LOCK_VIOLATION;
    case EBUSY:  // a share that keeps Windows' rules: the file is in use
      return ERROR_SHARING_VIOLATION;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case EIO:
      return ERROR_GEN_FAILURE;
    default:
      // An errno n with no counterpart becomes kErrnoMark | n, which SysErrorMessage recognises by
      // the mark bit.
      return kErrnoMark | static_cast<DWORD>(err);
  }
}

AnsiString SysErrorMessage(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS:
      return "The operation completed successfully";
    case ERROR_FILE_NOT_FOUND:
      return "The system cannot find the file specified";
    case ERROR_PATH_NOT_FOUND:
      return "The system cannot find the path specified";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "The system cannot open the file";
    case ERROR_ACCESS_DENIED:
      return "Access is denied";
    case ERROR_INVALID_HANDLE:
      return "The handle is invalid";
    case ERROR_NOT_ENOUGH_MEMORY:
      return "Not enough storage is available to process this command";
    case ERROR_NOT_SAME_DEVICE:
      return "The system cannot move the file to a different disk drive";
    case ERROR_WRITE_PROTECT:
      return "The media is write protected";
    case ERROR_NETNAME_DELETED:
      return "The specified network name is no longer available";
    case ERROR_WRITE_FAULT:
      return "The system cannot write to the specified device";
    case ERROR_READ_FAULT:
      return "The system cannot read from the specified device";
    case ERROR_GEN_FAILURE:
      return "A device attached to the system is not functioning";
    case ERROR_SHARING_VIOLATION:
      return "The process cannot access the file because it is being used by another process";
    case ERROR_LOCK_VIOLATION:
      return "The process cannot access the file because another process has locked a portion of the file";
    case ERROR_HANDLE_EOF:
      return "Reached the end of the file";
    case ERROR_NOT_SUPPORTED:
      return "The request is not supported";
    case ERROR_FILE_EXISTS:
      return "The file exists";
    case ERROR_INVALID_PARAMETER:
      return "The parameter is incorrect";
    case ERROR_DISK_FULL:
      return "There is not enough space on the disk";
    case ERROR_INVALID_NAME:
      return "The filename, directory name, or volume label syntax is incorrect";
    case ERROR_DIR_NOT_EMPTY:
      return "The directory is not empty";
    case ERROR_NOT_LOCKED:
      return "The segment is already unlocked";
    case ERROR_ALREADY_EXISTS:
      return "Cannot create a file when that file already exists";
    case ERROR_FILENAME_EXCED_RANGE:
      return "The filename or extension is too long";
    case ERROR_FILE_INVALID:
      return "The volume for a file has been externally altered so that the opened file is no longer valid";
    case ERROR_CLAIM_LOST:
      return "The file's lock was taken over by another computer while this one did not answer";
    case ERROR_FULL_OR_SILENT:
      return "The disk is full or the network folder does not answer";
  }
  // Only codes that miss every named case get here; clearing the mark bit recovers the errno for
  // strerror.
  if (code & kErrnoMark) return Utf8ToAnsi(std::strerror(static_cast<int>(code & ~kErrnoMark)));
  return "Unknown error " + std::to_string(code);
}

void RaiseLastOSError() { RaiseLastOSError(GetLastError()); }

void RaiseLastOSError(DWORD code) {
  // With no error recorded, the exception carries only the fixed text and no code.
  if (code == ERROR_SUCCESS) throw EOSError("A call to an OS function failed");
  // Example: code 5 gives "System Error.  Code: 5.\r\nAccess is denied".
  throw EOSError("System Error.  Code: " + std::to_string(code) + ".\r\n" + SysErrorMessage(code), code);
}

