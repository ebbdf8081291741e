// How the locks and share claims of an open file reach every other open of it, decided once, when
// the file is opened, by where it lies:
//   - the kernel's byte-range locks (open-file-description locks): on local disks, and through the
//     kernel's own SMB and NFS clients, which carry them to the server (TKernelLocks);
//   - the share's leases: on a folder reached through a client in user space (FUSE: smbnetfs,
//     sshfs, the desktop's gvfs), whose byte-range locks stay on this computer: the kernel's locks
//     for the opens of this computer, and the lock folders and marks beside the file, which every
//     computer sees, for the others (ShareCoordination.h). A client in user space also answers a
//     call now and then with an input-output error for a few seconds: calls on such a file are
//     asked again (waits::kShareHiccup).
// The file service (FileSystem.cpp) calls the style of the handle, never a check of its own of
// where the file lies.
//
// Share modes. Linux has no share modes: every open holds a shared lock on a sentinel byte far
// beyond any data (kShareLockOffset, FileSystem.h); an exclusive open holds an exclusive lock there.
#pragma once

#include <string>

#include "framework/base/SystemErrors.h"

class TLockStyle {
 public:
  virtual ~TLockStyle() = default;

  // The style of the file at the system path `sys`, decided by its folder's file system.
  static const TLockStyle& Of(const std::string& sys);

  // Whether the file lies on a share reached through a client in user space: calls on it are
  // asked again while the client does not answer for a moment, and sizes are asked of the server.
  virtual bool OnShare() const = 0;
  // Claims the open `fd` of the file at `sys` (`writable`: the descriptor may write; `exclusive`:
  // it keeps every other open out); false with ERROR_SHARING_VIOLATION while another open holds the
  // file in a way the claim cannot share. `kernelOnly`: only the kernel's claim (the first step of
  // an open, before it knows it holds the file still named `sys`).
  virtual bool Claim(int fd, const std::string& sys, bool writable, bool exclusive, bool kernelOnly) const = 0;
  // A lock of a range (never below the sentinel); a conflict is ERROR_LOCK_VIOLATION.
  virtual bool Lock(int fd, const std::string& sys, bool writable, Int64 offset, Int64 length, bool exclusive,
                    bool wait) const = 0;
  virtual bool Unlock(int fd, const std::string& sys, bool writable, Int64 offset, Int64 length) const = 0;
  // Whether an open other than `fd` (-1: none of this process's) holds the file: 1, 0, or -1 when
  // it cannot be asked (last error set). `ignoreKept`: what this process keeps of an open it let go
  // of does not count.
  virtual int HeldByOthers(int fd, const std::string& sys, bool ignoreKept = false) const = 0;
  // Before a write (or a cut) through `fd`: whether every lock it holds is still its own (a lease
  // lost while this computer stood still writes nothing); false with ERROR_LOCK_VIOLATION.
  virtual bool MayWrite(int fd) const = 0;
  // Before a step that puts a new file in the place of the file `fd` holds alone, or removes it:
  // the same, looked at now; false with ERROR_CLAIM_LOST.
  virtual bool StillOwn(int fd) const = 0;
  // Lets go of what `fd` claims and locks beyond the kernel's (a close).
  virtual void Release(int fd) const = 0;
  // Keeps what `fd` claims after its close, under a key (0: nothing kept).
  virtual int Keep(int fd) const = 0;

 protected:
  TLockStyle() = default;
};
