#include "framework/base/LockStyles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>

#include "framework/base/FileSystem.h"
#include "framework/base/ShareCoordination.h"

namespace {

bool Fail(DWORD code) {
  SetLastError(code);
  return false;
}
bool FailErrno() { return Fail(ErrorFromErrno(errno)); }

struct flock RangeOf(short type, Int64 offset, Int64 length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;  // required by open-file-description locks
  return fl;
}

// The kernel's byte-range locks: open-file-description locks, so that two handles on one file
// inside one process exclude each other as two processes do. They are advisory: a reader that
// takes no lock is never blocked.
class TKernelLocks : public TLockStyle {
 public:
  bool OnShare() const override { return false; }

  bool Claim(int fd, const std::string&, bool writable, bool exclusive, bool) const override {
    if (SetLock(fd, writable, kShareLockOffset, 1, exclusive, false)) return true;
    if (GetLastError() == ERROR_LOCK_VIOLATION) SetLastError(ERROR_SHARING_VIOLATION);
    return false;
  }
  bool Lock(int fd, const std::string&, bool writable, Int64 offset, Int64 length, bool exclusive,
            bool wait) const override {
    return SetLock(fd, writable, offset, length, exclusive, wait);
  }
  bool Unlock(int fd, const std::string&, bool, Int64 offset, Int64 length) const override {
    struct flock fl = RangeOf(F_UNLCK, offset, length);
    if (fcntl(fd, F_OFD_SETLK, &fl) != 0) return FailErrno();
    return true;
  }
  int HeldByOthers(int fd, const std::string& sys, bool) const override {
    if (fd >= 0) {
      const int others = OthersLock(fd, kShareLockOffset, 1);
      if (others < 0) FailErrno();
      return others;
    }
    // A path: asked through an open of this question's own (none when the file cannot be opened,
    // is no regular file, or the question cannot be asked: 0).
    const int probe = open(sys.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (probe < 0) return 0;
    struct stat st {};
    const bool regular = fstat(probe, &st) == 0 && S_ISREG(st.st_mode);
    const int others = regular ? OthersLock(probe, kShareLockOffset, 1) : 0;
    close(probe);
    return others > 0 ? 1 : 0;
  }
  bool MayWrite(int) const override { return true; }
  bool StillOwn(int) const override { return true; }
  void Release(int) const override {}
  int Keep(int) const override { return 0; }

 protected:
  // Whether an open other than this descriptor's holds a lock in the range that conflicts with an
  // exclusive one. -1 when the question cannot be asked.
  static int OthersLock(int fd, Int64 offset, Int64 length) {
    struct flock fl = RangeOf(F_WRLCK, offset, length);
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return -1;
    return fl.l_type == F_UNLCK ? 0 : 1;
  }

  // A descriptor that cannot write cannot hold an exclusive lock; for it an exclusive request
  // becomes a shared lock taken only when no other open holds any lock there (files nobody may
  // write to need no more).
  static bool SetLock(int fd, bool writable, Int64 offset, Int64 length, bool exclusive, bool wait) {
    short type = exclusive && writable ? F_WRLCK : F_RDLCK;
    if (exclusive && !writable) {
      const int others = OthersLock(fd, offset, length);
      if (others < 0) return FailErrno();
      if (others > 0) return Fail(ERROR_LOCK_VIOLATION);
    }
    struct flock fl = RangeOf(type, offset, length);
    int rc;
    do {
      rc = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return true;
    if (errno == EAGAIN || errno == EACCES || errno == EDEADLK) return Fail(ERROR_LOCK_VIOLATION);
    return FailErrno();
  }
};

// The share's leases: the kernel's locks for this computer's opens, and for the other computers
// the claims and exclusive locks made where they see them (ShareCoordination.h).
class TShareLeases : public TKernelLocks {
 public:
  bool OnShare() const override { return true; }

  bool Claim(int fd, const std::string& sys, bool writable, bool exclusive, bool kernelOnly) const override {
    if (!TKernelLocks::Claim(fd, sys, writable, exclusive, true)) return false;
    return kernelOnly || coordination::ClaimOpen(fd, sys, exclusive);
  }
  bool Lock(int fd, const std::string& sys, bool writable, Int64 offset, Int64 length, bool exclusive,
            bool wait) const override {
    if (!SetLock(fd, writable, offset, length, exclusive, wait)) return false;
    if (!exclusive) return true;
    // The other computers learn of the lock through its lock folder.
    if (coordination::LockRange(fd, sys, offset, length, wait)) return true;
    const DWORD error = GetLastError();
    struct flock fl = RangeOf(F_UNLCK, offset, length);
    fcntl(fd, F_OFD_SETLK, &fl);
    return Fail(error);
  }
  bool Unlock(int fd, const std::string& sys, bool writable, Int64 offset, Int64 length) const override {
    // What was written under the lock has reached the server (the file service confirmed it)
    // before the others learn it is free.
    coordination::UnlockRange(fd, sys, offset, length);
    return TKernelLocks::Unlock(fd, sys, writable, offset, length);
  }
  int HeldByOthers(int fd, const std::string& sys, bool ignoreKept) const override {
    const int kernel = TKernelLocks::HeldByOthers(fd, sys, ignoreKept);
    if (kernel != 0) return kernel;
    // A path that names no regular file is held by nobody.
    if (fd < 0) {
      struct stat st {};
      if (stat(sys.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    }
    return coordination::HeldByOthers(fd, sys, ignoreKept) ? 1 : 0;
  }
  bool MayWrite(int fd) const override { return coordination::StillHolds(fd); }
  bool StillOwn(int fd) const override { return coordination::StillOwn(fd); }
  void Release(int fd) const override { coordination::Release(fd); }
  int Keep(int fd) const override { return coordination::Keep(fd); }
};

}  // namespace

namespace {

std::mutex gSharesMutex;
std::set<std::string>& SharedFolders() {
  static std::set<std::string> folders;
  return folders;
}

}  // namespace

const TLockStyle& TLockStyle::Of(const std::string& sys) {
  static const TKernelLocks kernel;
  static const TShareLeases leases;
  if (coordination::AcrossPathOf(sys).empty()) return kernel;
  std::lock_guard lock(gSharesMutex);
  SharedFolders().insert(SysFolderOf(sys));
  return leases;
}

bool TLockStyle::WasOnShare(const std::string& sys) {
  std::lock_guard lock(gSharesMutex);
  return SharedFolders().count(SysFolderOf(sys)) > 0;
}
