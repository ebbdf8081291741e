// The platform-style error codes of the program's calls to the system, the per-thread last error
// they set, and their texts; below the file service and the share coordination alike. A call that
// fails returns false (or INVALID_HANDLE_VALUE, or -1) and sets the last error (GetLastError) to
// one of the ERROR_* codes; SysErrorMessage gives its English text, FileRefusal
// (framework/base/FileRefusal.h) the operator's Russian sentence.
#pragma once

#include <cstdint>
#include <string>

#include "framework/base/System.h"

using DWORD = std::uint32_t;

// ---- Errors ---------------------------------------------------------------------------------------
enum : DWORD {
  ERROR_SUCCESS = 0,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_TOO_MANY_OPEN_FILES = 4,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_NOT_SAME_DEVICE = 17,
  // The disk or the network folder lets nothing be written (mounted read-only).
  ERROR_WRITE_PROTECT = 19,
  ERROR_WRITE_FAULT = 29,
  ERROR_READ_FAULT = 30,
  ERROR_GEN_FAILURE = 31,
  ERROR_SHARING_VIOLATION = 32,
  ERROR_LOCK_VIOLATION = 33,
  ERROR_HANDLE_EOF = 38,
  ERROR_NOT_SUPPORTED = 50,
  // The connection to the network folder a handle was opened through is gone (its client
  // stopped); a new open of the same path may reach it again.
  ERROR_NETNAME_DELETED = 64,
  ERROR_FILE_EXISTS = 80,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_DISK_FULL = 112,
  ERROR_INVALID_NAME = 123,
  ERROR_DIR_NOT_EMPTY = 145,
  ERROR_NOT_LOCKED = 158,
  ERROR_ALREADY_EXISTS = 183,
  ERROR_FILENAME_EXCED_RANGE = 206,
  // A working file that another program removed or replaced before it took its name.
  ERROR_FILE_INVALID = 1006,
  // What this process held alone or locked on a folder whose locks are leases (a network folder
  // reached through a client in user space) was taken over by another computer while this one
  // stood still (suspended, or cut off from the network) longer than the still time: the other
  // may have changed the file since, so nothing is written, replaced or removed under it.
  ERROR_CLAIM_LOST = 1800,
  // A write refused by a network folder's client that cannot say why (an input-output error) where
  // the program could not tell a full disk from a folder that stopped answering.
  ERROR_FULL_OR_SILENT = 1801,
};

// The platform-style code of a write to the file at the system path `sysPath` that the system
// refused with `err`: a disk or share that lets nothing be written is ERROR_WRITE_PROTECT; an
// input-output error of a share's client (which cannot say why the server refused: SFTP has no
// "disk full") is a full disk where the file system's sizes say so, or where the file's folder
// answers and a small write beside the file is refused too, the share not answering where the
// folder does not answer, and ERROR_FULL_OR_SILENT where the two cannot be told apart. A file
// system that tells no sizes at all (smbnetfs) does not know whether there is room.
DWORD WriteRefusal(const std::string& sysPath, int err);

// The folder of a system path ("." for a bare name, "/" for one in the root).
std::string SysFolderOf(const std::string& sysPath);

DWORD GetLastError();
void SetLastError(DWORD code);
// The platform-style code of a Linux errno value.
DWORD ErrorFromErrno(int err);
// The English text of an error code, without a final point ("Access is denied").
AnsiString SysErrorMessage(DWORD code);
// Raises EOSError "System Error.  Code: <n>.\r\n<text>" for the last error.
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(DWORD code);

