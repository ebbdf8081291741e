#include "framework/base/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "framework/base/Leftovers.h"
#include "framework/base/LockStyles.h"
#include "framework/base/ShareCoordination.h"
#include "framework/base/Text.h"
#include "framework/base/Waits.h"

namespace {

bool Fail(DWORD code) {
  SetLastError(code);
  return false;
}

bool FailErrno() { return Fail(ErrorFromErrno(errno)); }

// A rename over an existing file that the system refuses as "exists": a share that replaces no
// file another client holds open (SMB through smbnetfs says so); the file is in use.
bool ReplaceFailed() {
  if (errno == EEXIST) return Fail(ERROR_SHARING_VIOLATION);
  return FailErrno();
}

// What the real service remembers about a handle: the access the caller asked for (the
// descriptor itself is opened for reading and writing whenever the file allows it, so that
// exclusive locks work on read-only streams too) and whether the descriptor can write.
struct HandleState {
  bool CanRead = true;
  bool CanWrite = true;
  bool DescriptorWritable = true;
  // How the handle's locks and share claims reach the other opens of the file, chosen at its open
  // (LockStyles.h), and the file's system path they are made for.
  const TLockStyle* Style = nullptr;
  std::string Path;
  // Whether the file system answers writes before its server has them (see ConfirmWrites).
  bool LateErrors = false;
};

std::mutex gHandlesMutex;
std::unordered_map<int, HandleState>& Handles() {
  static std::unordered_map<int, HandleState> handles;
  return handles;
}

bool StateOf(THandle h, HandleState& state) {
  std::lock_guard lock(gHandlesMutex);
  auto it = Handles().find(h);
  if (it == Handles().end()) return Fail(ERROR_INVALID_HANDLE);
  state = it->second;
  return true;
}

// A path for the system call; false for names that cannot be one (an embedded zero byte).
bool SysPath(const AnsiString& path, std::string& out) {
  if (path.find('\0') != AnsiString::npos) return Fail(ERROR_INVALID_NAME);
  out = AnsiToUtf8(path);
  return true;
}

bool IsExclusiveShare(Word share) { return share == fmShareCompat || share == fmShareExclusive; }

// Makes `look` (a call on the file at `sys` that fails with errno ENOENT where there is no such
// file) again while a file found missing on a share may be there in a moment
// (coordination::NameComing); its last result.
//
// A file of a folder that was on such a share earlier in this process, and that is now missing or
// shown by the local disk under the mount point, lies on a share whose client went away or is
// finding it again (a client mounted again finds the share a moment later): it is waited for too,
// and when it does not come the connection to the share is what was lost (ENOTCONN), not the file.
template <typename F>
int WhileReplaced(const std::string& sys, F look) {
  int rc = look();
  if (rc >= 0 || errno != ENOENT) return rc;
  const bool onShare = TLockStyle::Of(sys).OnShare();
  struct stat folder {};
  // The folder is looked at only for a file of a folder that was on a share.
  const bool clientGone = TLockStyle::WasOnShare(sys) && (!onShare || stat(SysFolderOf(sys).c_str(), &folder) != 0);
  // The looks at the folder set errno of their own: the file's is what the caller is told.
  errno = ENOENT;
  if (!onShare && !clientGone) return rc;
  for (waits::TAgain again(waits::kNameComing, clientGone ? waits::ShareGoneWords() : AnsiString());
       rc < 0 && errno == ENOENT;) {
    const int error = errno;
    if ((!clientGone && !coordination::NameComing(sys)) || !again.Next()) {
      errno = error;
      break;
    }
    rc = look();
  }
  if (rc < 0 && errno == ENOENT && clientGone) {
    const bool back = TLockStyle::Of(sys).OnShare() && stat(SysFolderOf(sys).c_str(), &folder) == 0;
    errno = back ? ENOENT : ENOTCONN;
  }
  return rc;
}

// Whether the file system of the open file answers a write before the server that keeps the file
// has it: network file systems, through the kernel's clients or in user space.
bool WritesAnsweredLate(int fd) {
  struct statfs fs {};
  if (fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x65735546:  // FUSE (sshfs, smbnetfs, gvfs)
    case 0x6969:      // NFS
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2/3
    case 0x517B:      // SMB
    case 0x01021997:  // 9P
    case 0x00C36400:  // Ceph
    case 0x5346414F:  // AFS
      return true;
    default:
      return false;
  }
}

// Whether the disk that holds the open file has no room left: a share's client that cannot say
// why the server refused a write (SFTP has no "disk full") answers with an input-output error. A
// file system that tells no sizes at all (smbnetfs: no blocks in all) does not know.
bool NoRoomFor(int fd) {
  struct statvfs v {};
  return fstatvfs(fd, &v) == 0 && v.f_blocks > 0 && std::uint64_t(v.f_bavail) * v.f_frsize < 64 * 1024;
}

// The system path of an open file ("" when the system does not tell).
std::string PathOfDescriptor(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  std::error_code ec;
  const auto target = std::filesystem::read_symlink(link, ec);
  return ec ? std::string() : target.string();
}

// The error of a write the system refused with `err`.
bool WriteFailed(int fd, int err) {
  struct statvfs v {};
  if ((err == EIO || err == EACCES || err == EPERM) && fstatvfs(fd, &v) == 0 && (v.f_flag & ST_RDONLY))
    return Fail(ERROR_WRITE_PROTECT);  // the file's disk or share lets nothing be written now
  if (err == EIO && NoRoomFor(fd)) return Fail(ERROR_DISK_FULL);
  if (err == EIO) return Fail(WriteRefusal(PathOfDescriptor(fd), err));
  return Fail(ErrorFromErrno(err));
}

// A share reached through a client in user space answers every call through one mount with an
// input-output error for a few seconds now and then while another workstation changes a lock, a
// mark or the file beside it: on such a handle the call is asked again for a while
// (waits::kShareHiccup) before its failure counts. Reads and writes made again are the same bytes
// at the same place (the position moves only when a call succeeds).
template <typename F>
auto Again(bool onShare, F call) {
  return onShare ? waits::OnShare(call) : call();
}

// Whether any open holds the file at `path` (false when it cannot be told: no such file,
// a directory, no permission to look).
bool PathHeld(const std::string& sysPath, bool ignoreKept = false) {
  return TLockStyle::Of(sysPath).HeldByOthers(-1, sysPath, ignoreKept) > 0;
}

// Whether the descriptor's file is still the one at the path: another program may have put a
// new file in its place between the open and the share claim.
bool StillAtPath(int fd, const std::string& sysPath) {
  struct stat held {}, named {};
  return fstat(fd, &held) == 0 && stat(sysPath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// How often an open tries again when the file at its path was replaced under it.
constexpr int kReplacedRetries = 100;

void Register(int fd, const HandleState& state) {
  std::lock_guard lock(gHandlesMutex);
  Handles()[fd] = state;
}

// Opens the descriptor behind a handle: for reading and writing when the file allows it, else
// with the access asked for. Directories are refused as the old platform refused them.
int OpenDescriptor(const std::string& sysPath, int access, int extraFlags, bool& writable) {
  int fd = open(sysPath.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | extraFlags, 0666);
  writable = true;
  if (fd < 0 && access == fmOpenRead && extraFlags == 0 &&
      (errno == EACCES || errno == EROFS || errno == EPERM || errno == ETXTBSY || errno == EISDIR)) {
    fd = open(sysPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    writable = false;
  }
  if (fd < 0) {
    FailErrno();
    if (errno == EISDIR) SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    Fail(ERROR_ACCESS_DENIED);
    return -1;
  }
  return fd;
}

std::unique_ptr<TPosixFileSystem>& RealService() {
  static std::unique_ptr<TPosixFileSystem> real = std::make_unique<TPosixFileSystem>();
  return real;
}
TFileSystem* gService = nullptr;

AnsiString gProgramDir;
std::vector<AnsiString> gArguments;

AnsiString ExecutablePath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return AnsiString();
  return Utf8ToAnsi(p.string());
}


bool InsideRange(Int64 offset, Int64 length) {
  return offset >= 0 && length > 0 && length <= kShareLockOffset && offset <= kShareLockOffset - length;
}

// What HandleInfo and PathInfo tell of an existing file.
void InfoOf(const struct stat& st, TFileInfo& info) {
  info.Exists = true;
  info.IsDirectory = S_ISDIR(st.st_mode);
  info.Size = st.st_size;
  info.ModifiedSeconds = st.st_mtim.tv_sec;
  info.ModifiedNanoseconds = st.st_mtim.tv_nsec;
  info.Mode = st.st_mode & 07777;
  info.Owner = st.st_uid;
  info.Group = st.st_gid;
  info.Device = std::uint64_t(st.st_dev);
  info.Node = std::uint64_t(st.st_ino);
}

}  // namespace

// ---- The real service -----------------------------------------------------------------------------
THandle TPosixFileSystem::Open(const AnsiString& path, Word mode) {
  coordination::ForgetHolder();
  int access = mode & 0x3;
  Word share = mode & 0xF0;
  if (access == 3 || share > fmShareDenyNone || (mode & ~0xF3)) return Fail(ERROR_INVALID_PARAMETER), -1;
  std::string sys;
  if (!SysPath(path, sys)) return INVALID_HANDLE_VALUE;
  const bool exclusive = IsExclusiveShare(share);
  bool writable = false;
  int fd = -1;
  const TLockStyle* chosen = nullptr;
  // The kernel's claim first, on the file still named `sys` (another program may put a new file
  // in its place between the open and the claim); then the claim where the other computers see it,
  // whose making may wait (another computer's claim taken over is used only a while later) while
  // another computer puts a new file in place: the open then holds the new file.
  for (int attempt = 0;; ++attempt) {
    fd = WhileReplaced(sys, [&] {
      const int opened = OpenDescriptor(sys, access, 0, writable);
      if (opened < 0 && GetLastError() == ERROR_FILE_NOT_FOUND) errno = ENOENT;
      return opened;
    });
    if (fd < 0) {
      if (errno == ENOTCONN) SetLastError(ERROR_NETNAME_DELETED);  // the share's client, not the file
      return INVALID_HANDLE_VALUE;
    }
    // Decided once the file is open: a share's client that was finding the share again has it now.
    const TLockStyle& style = TLockStyle::Of(sys);
    chosen = &style;
    if (!style.Claim(fd, sys, writable, exclusive, true)) {
      const DWORD error = GetLastError();
      close(fd);
      return Fail(error), INVALID_HANDLE_VALUE;
    }
    if (attempt < kReplacedRetries && !StillAtPath(fd, sys)) {
      close(fd);
      continue;
    }
    if (!style.Claim(fd, sys, writable, exclusive, false)) {
      const DWORD error = GetLastError();
      close(fd);
      return Fail(error), INVALID_HANDLE_VALUE;
    }
    if (attempt >= kReplacedRetries || StillAtPath(fd, sys)) break;
    style.Release(fd);
    close(fd);
  }
  Register(fd, {access != fmOpenWrite, access != fmOpenRead, writable, chosen, sys, WritesAnsweredLate(fd)});
  return fd;
}

THandle TPosixFileSystem::Create(const AnsiString& path, Word share) {
  coordination::ForgetHolder();
  share &= 0xF0;
  if (share > fmShareDenyNone) return Fail(ERROR_INVALID_PARAMETER), -1;
  std::string sys;
  if (!SysPath(path, sys)) return INVALID_HANDLE_VALUE;
  const TLockStyle& style = TLockStyle::Of(sys);
  bool writable = false;
  // Whether this call made the file: a file it made and cannot hand over is removed again, so
  // that a failure leaves no empty file behind.
  bool made = true, claimed = false;
  int fd = -1;
  for (int attempt = 0;; ++attempt) {
    made = true;
    fd = OpenDescriptor(sys, fmOpenReadWrite, O_CREAT | O_EXCL, writable);
    if (fd < 0 && (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)) {
      made = false;
      fd = OpenDescriptor(sys, fmOpenReadWrite, O_CREAT, writable);
    }
    if (fd < 0) return INVALID_HANDLE_VALUE;
    // The claim comes before the truncation, so that a file someone else holds is left whole.
    claimed = style.Claim(fd, sys, writable, IsExclusiveShare(share), true);
    if (!claimed || attempt == kReplacedRetries || StillAtPath(fd, sys)) break;
    close(fd);
  }
  if (claimed) claimed = style.Claim(fd, sys, writable, IsExclusiveShare(share), false);
  if (!claimed || (ftruncate(fd, 0) != 0 && !FailErrno())) {
    DWORD error = GetLastError();
    style.Release(fd);
    if (made) unlink(sys.c_str());
    close(fd);
    return Fail(error), INVALID_HANDLE_VALUE;
  }
  Register(fd, {true, true, writable, &style, sys, WritesAnsweredLate(fd)});
  return fd;
}

int TPosixFileSystem::Read(THandle handle, void* buffer, int count) {
  HandleState state;
  if (!StateOf(handle, state)) return -1;
  if (!state.CanRead) return Fail(ERROR_ACCESS_DENIED), -1;
  if (count < 0) return Fail(ERROR_INVALID_PARAMETER), -1;
  auto* p = static_cast<char*>(buffer);
  int done = 0;
  const bool onShare = state.Style->OnShare();
  while (done < count) {
    ssize_t n = Again(onShare, [&] { return read(handle, p + done, static_cast<size_t>(count - done)); });
    if (n < 0) {
      if (errno == EINTR) continue;
      return FailErrno(), -1;
    }
    if (n == 0) break;
    done += static_cast<int>(n);
  }
  return done;
}

int TPosixFileSystem::Write(THandle handle, const void* buffer, int count) {
  HandleState state;
  if (!StateOf(handle, state)) return -1;
  if (!state.CanWrite) return Fail(ERROR_ACCESS_DENIED), -1;
  if (count < 0) return Fail(ERROR_INVALID_PARAMETER), -1;
  // A handle whose lock another computer took over (this one stood still longer than the still
  // time) writes nothing: the other may be writing the same bytes.
  if (!state.Style->MayWrite(handle)) return -1;
  auto* p = static_cast<const char*>(buffer);
  int done = 0;
  const bool onShare = state.Style->OnShare();
  while (done < count) {
    // A momentary error of a share's client is asked again, unless the disk is full.
    ssize_t n = onShare ? waits::AskAgain(
                              waits::kShareHiccup, [&] { return write(handle, p + done, static_cast<size_t>(count - done)); },
                              [&](int err) { return waits::Momentary(err) && !NoRoomFor(handle); },
                              waits::ShareSilentWords())
                        : write(handle, p + done, static_cast<size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return WriteFailed(handle, errno), -1;
    }
    if (n == 0) return Fail(ERROR_DISK_FULL), -1;
    done += static_cast<int>(n);
  }
  return done;
}

Int64 TPosixFileSystem::Seek(THandle handle, Int64 offset, int origin) {
  HandleState state;
  if (!StateOf(handle, state)) return -1;
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
  if (whence < 0) return Fail(ERROR_INVALID_PARAMETER), -1;
  off_t r = lseek(handle, static_cast<off_t>(offset), whence);
  if (r < 0) return FailErrno(), -1;
  return r;
}

bool TPosixFileSystem::SetSize(THandle handle, Int64 size) {
  HandleState state;
  if (!StateOf(handle, state)) return false;
  if (!state.CanWrite) return Fail(ERROR_ACCESS_DENIED);
  if (size < 0) return Fail(ERROR_INVALID_PARAMETER);
  // Cutting the file is a write: not under a lock another computer took over (it would cut the
  // records the other appended meanwhile).
  if (!state.Style->MayWrite(handle)) return false;
  if (ftruncate(handle, static_cast<off_t>(size)) != 0) return FailErrno();
  return true;
}

bool TPosixFileSystem::Flush(THandle handle) {
  HandleState state;
  if (!StateOf(handle, state)) return false;
  if (state.CanWrite && fsync(handle) != 0) return FailErrno();
  return true;
}

bool TPosixFileSystem::ConfirmWrites(THandle handle) {
  HandleState state;
  if (!StateOf(handle, state)) return false;
  if (!state.LateErrors || !state.CanWrite) return true;
  // Closing a second descriptor of the file makes the file system send what it still holds and
  // wait for the server's answer (NFS and SMB clients write back, FUSE file systems are asked to
  // flush), and the close tells a write the server refused.
  const int second = dup(handle);
  if (second < 0) return FailErrno();
  if (close(second) != 0 && errno != EINTR) return WriteFailed(handle, errno);
  return true;
}

int TPosixFileSystem::CloseKeepingClaims(THandle handle) {
  HandleState state;
  const int kept = StateOf(handle, state) ? state.Style->Keep(handle) : 0;
  Close(handle);
  return kept;
}

void TPosixFileSystem::ReleaseKeptClaims(int kept) {
  coordination::ReleaseKept(kept);
}

bool TPosixFileSystem::KeptClaimsStillOwn(int kept) { return kept == 0 || coordination::StillOwn(kept); }

void TPosixFileSystem::Close(THandle handle) {
  const TLockStyle* style = nullptr;
  {
    std::lock_guard lock(gHandlesMutex);
    auto it = Handles().find(handle);
    if (it == Handles().end()) return;
    style = it->second.Style;
    Handles().erase(it);
  }
  // What the handle claims and locks beyond the kernel's goes with it.
  style->Release(handle);
  close(handle);
}

bool TPosixFileSystem::HandleInfo(THandle handle, TFileInfo& info) {
  HandleState state;
  if (!StateOf(handle, state)) return false;
  struct stat st {};
  if (state.Style->OnShare()) {
    // A share reached through FUSE keeps a file's size as it last learnt it for a while: another
    // workstation's appends since are asked for at the server.
    struct statx sx {};
    if (Again(true, [&] { return statx(handle, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &sx); }) ==
        0) {
      st.st_mode = sx.stx_mode;
      st.st_size = off_t(sx.stx_size);
      st.st_mtim.tv_sec = sx.stx_mtime.tv_sec;
      st.st_mtim.tv_nsec = sx.stx_mtime.tv_nsec;
      st.st_uid = sx.stx_uid;
      st.st_gid = sx.stx_gid;
      st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
      st.st_ino = sx.stx_ino;
      InfoOf(st, info);
      return true;
    }
  }
  if (fstat(handle, &st) != 0) return FailErrno();
  InfoOf(st, info);
  return true;
}

bool TPosixFileSystem::SetModified(THandle handle, std::time_t seconds, long nanoseconds) {
  HandleState state;
  if (!StateOf(handle, state)) return false;
  struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
  if (futimens(handle, times) != 0) return FailErrno();
  return true;
}

bool TPosixFileSystem::SetPermissions(THandle handle, unsigned mode) {
  HandleState state;
  if (!StateOf(handle, state)) return false;
  if (fchmod(handle, static_cast<mode_t>(mode & 07777)) != 0) return FailErrno();
  return true;
}

bool TPosixFileSystem::SetOwner(THandle handle, unsigned owner, unsigned group) {
  HandleState state;
  if (!StateOf(handle, state)) return false;
  if (fchown(handle, static_cast<uid_t>(owner), static_cast<gid_t>(group)) != 0) return FailErrno();
  return true;
}

bool TPosixFileSystem::Lock(THandle handle, Int64 offset, Int64 length, bool exclusive, bool wait) {
  coordination::ForgetHolder();
  HandleState state;
  if (!StateOf(handle, state)) return false;
  if (!InsideRange(offset, length)) return Fail(ERROR_INVALID_PARAMETER);
  return state.Style->Lock(handle, state.Path, state.DescriptorWritable, offset, length, exclusive, wait);
}

bool TPosixFileSystem::Unlock(THandle handle, Int64 offset, Int64 length) {
  HandleState state;
  if (!StateOf(handle, state)) return false;
  if (!InsideRange(offset, length)) return Fail(ERROR_INVALID_PARAMETER);
  // What was written under the lock reaches the server before the others learn it is free.
  if (state.Style->OnShare() && state.DescriptorWritable) ConfirmWrites(handle);
  return state.Style->Unlock(handle, state.Path, state.DescriptorWritable, offset, length);
}

bool TPosixFileSystem::HeldByOthers(THandle handle) {
  coordination::ForgetHolder();
  HandleState state;
  if (!StateOf(handle, state)) return false;
  return state.Style->HeldByOthers(handle, state.Path) > 0;
}

bool TPosixFileSystem::PathInfo(const AnsiString& path, TFileInfo& info) {
  info = TFileInfo();
  std::string sys;
  if (!SysPath(path, sys)) return false;
  struct stat st {};
  // A file another computer is putting in place has no name for a moment on some shares.
  if (WhileReplaced(sys, [&] { return stat(sys.c_str(), &st); }) != 0) return FailErrno();
  InfoOf(st, info);
  return true;
}

bool TPosixFileSystem::Rename(const AnsiString& from, const AnsiString& to, bool replace) {
  std::string a, b;
  if (!SysPath(from, a) || !SysPath(to, b)) return false;
  if (PathHeld(a) || PathHeld(b)) return Fail(ERROR_SHARING_VIOLATION);
  if (replace) {
    if (std::rename(a.c_str(), b.c_str()) != 0) return ReplaceFailed();
    return true;
  }
  if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return FailErrno();
  // A file system without the no-replace flag: the same with a check before.
  struct stat st {};
  if (lstat(b.c_str(), &st) == 0) return Fail(ERROR_ALREADY_EXISTS);
  if (std::rename(a.c_str(), b.c_str()) != 0) return FailErrno();
  return true;
}

// Whether the file at `from` may be renamed: no open holds it but `source` (the caller's own,
// when given), which must still hold the file at that name.
static bool SourceFree(THandle source, const std::string& from) {
  if (source == INVALID_HANDLE_VALUE) return !PathHeld(from) || Fail(ERROR_SHARING_VIOLATION);
  HandleState state;
  if (!StateOf(source, state)) return false;
  const int others = state.Style->HeldByOthers(source, state.Path);
  if (others < 0) return false;
  if (others > 0) return Fail(ERROR_SHARING_VIOLATION);
  if (!StillAtPath(source, from)) return Fail(ERROR_FILE_INVALID);
  return true;
}

// After a renaming step failed: a source removed or replaced meanwhile is said as such, not as
// a missing file.
static bool RenameFailed(THandle source, const std::string& from) {
  const DWORD error = GetLastError();
  if (source != INVALID_HANDLE_VALUE && !StillAtPath(source, from)) return Fail(ERROR_FILE_INVALID);
  return Fail(error);
}

bool TPosixFileSystem::RenameOpen(THandle& source, const AnsiString& from, const AnsiString& to) {
  std::string a, b;
  if (!SysPath(from, a) || !SysPath(to, b)) return false;
  if (!SourceFree(source, a)) return false;
  // What this process keeps of a register it let go of for this rename is its own.
  if (PathHeld(b, true)) return Fail(ERROR_SHARING_VIOLATION);
  if (RenameStep(from, to)) return true;
  if (GetLastError() != ERROR_SHARING_VIOLATION) return RenameFailed(source, a);
  // No open of this computer but `source` holds either file, yet the rename was refused for a
  // file in use: a share that renames no open file. The file is let go for the rename.
  if (!StillAtPath(source, a)) return Fail(ERROR_FILE_INVALID);
  Close(source);
  source = INVALID_HANDLE_VALUE;
  // A user-space client of the share is told of a close only after the close has returned, and
  // lets the server's handle go a moment later: until then the server still refuses the rename
  // as of a file in use. It is asked again for a while; a file another really holds stays refused.
  for (waits::TAgain again(waits::kShareLetGo); !RenameStep(from, to);)
    if (GetLastError() != ERROR_SHARING_VIOLATION || !again.Next()) return false;
  return true;
}

bool TPosixFileSystem::ReplaceHeld(THandle holder, THandle source, const AnsiString& from, const AnsiString& to) {
  HandleState state;
  if (!StateOf(holder, state)) return false;
  std::string a, b;
  if (!SysPath(from, a) || !SysPath(to, b)) return false;
  if (!SourceFree(source, a)) return false;
  const int others = state.Style->HeldByOthers(holder, state.Path);
  if (others < 0) return false;
  if (others > 0) return Fail(ERROR_SHARING_VIOLATION);
  if (!StillAtPath(holder, b)) return Fail(ERROR_FILE_NOT_FOUND);
  // Where the holder's claim is a lease, it is looked at last: a claim another computer took over
  // while this one stood still puts nothing in place of the file the other may have written.
  if (!state.Style->StillOwn(holder)) return false;
  if (!RenameStep(from, to)) return RenameFailed(source, a);
  FlushFolderOf(to);
  return true;
}

bool TPosixFileSystem::RenameStep(const AnsiString& from, const AnsiString& to) {
  std::string a, b;
  if (!SysPath(from, a) || !SysPath(to, b)) return false;
  if (std::rename(a.c_str(), b.c_str()) != 0) return ReplaceFailed();
  return true;
}

bool TPosixFileSystem::SwapHeld(THandle holder, THandle source, const AnsiString& from, const AnsiString& to,
                                const AnsiString& oldName) {
  HandleState state;
  if (!StateOf(holder, state)) return false;
  std::string a, b, c;
  if (!SysPath(from, a) || !SysPath(to, b) || !SysPath(oldName, c)) return false;
  if (!SourceFree(source, a)) return false;
  const int others = state.Style->HeldByOthers(holder, state.Path);
  if (others < 0) return false;
  if (others > 0) return Fail(ERROR_SHARING_VIOLATION);
  if (!StillAtPath(holder, b)) return Fail(ERROR_FILE_NOT_FOUND);
  if (!state.Style->StillOwn(holder)) return false;
  // `oldName` already a second name of the held file: a swap that a crash ended after its first
  // step. It goes on from there.
  const bool made = !StillAtPath(holder, c);
  if (made) {
    // The file `oldName` held before goes first: a second name cannot replace it. (A name of
    // its own beside it, renamed over it, would be a name of the held file that every open of
    // it keeps from being removed, should a crash leave it there.)
    struct stat st {};
    if (lstat(c.c_str(), &st) == 0 && !Delete(oldName)) return false;
    if (!Link(to, oldName)) {
      // Without second names the held file is copied to `oldName`: `to` keeps its name until
      // the new file takes it, in one step.
      if (GetLastError() != ERROR_NOT_SUPPORTED || !CopyHeld(holder, oldName)) return false;
    }
  }
  // The copy to `oldName` may have taken a while: the claim is looked at again just before the
  // step that puts the new file in place.
  bool renamed = state.Style->StillOwn(holder);
  if (renamed) renamed = RenameStep(from, to);
  if (renamed) {
    FlushFolderOf(to);
    return true;
  }
  // `to` is the held file as it was; the name `oldName` this swap gave it goes again.
  const DWORD error = GetLastError();
  if (made) unlink(c.c_str());  // a second name of the held file, which Delete would refuse
  SetLastError(error);
  return RenameFailed(source, a);
}

bool TPosixFileSystem::CopyHeld(THandle holder, const AnsiString& to) {
  TFileInfo source;
  if (!HandleInfo(holder, source)) return false;
  const AnsiString temp = NameBeside(to);
  THandle out = Create(temp, fmShareExclusive);
  if (out == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  std::vector<char> buffer(1 << 16);
  for (Int64 at = 0; ok && at < source.Size;) {
    const int want = int(std::min<Int64>(Int64(buffer.size()), source.Size - at));
    int n = Seek(holder, at, 0) == at ? Read(holder, buffer.data(), want) : -1;
    if (n == 0) {  // the held file ended early
      Fail(ERROR_HANDLE_EOF);
      n = -1;
    }
    ok = n > 0 && Write(out, buffer.data(), n) == n;
    at += n;
  }
  TFileInfo written;
  if (ok) ok = Flush(out) && HandleInfo(out, written);
  if (ok && written.Size != source.Size) ok = Fail(ERROR_WRITE_FAULT);
  // The copy keeps what it can of the file's attributes, as Copy does; its last-write time only
  // once it has its name, so that no cleaner takes a fresh working file for an old leftover.
  if (ok) {
    if ((written.Owner != source.Owner || written.Group != source.Group) &&
        !SetOwner(out, source.Owner, source.Group))
      SetOwner(out, written.Owner, source.Group);
    SetPermissions(out, source.Mode);
  }
  // The copy stays held until it has its name.
  DWORD error = GetLastError();
  if (ok && RenameOpen(out, temp, to)) {
    StampModified(out, to, source);
    return true;
  }
  if (ok) error = GetLastError();
  if (out != INVALID_HANDLE_VALUE) Close(out);
  Delete(temp);
  return Fail(error);
}

bool TPosixFileSystem::Delete(const AnsiString& path) {
  std::string sys;
  if (!SysPath(path, sys)) return false;
  if (PathHeld(sys)) return Fail(ERROR_SHARING_VIOLATION);
  if (unlink(sys.c_str()) != 0) return FailErrno();
  return true;
}

bool TPosixFileSystem::MakeDir(const AnsiString& path) {
  std::string sys;
  if (!SysPath(path, sys)) return false;
  if (mkdir(sys.c_str(), 0777) != 0) return FailErrno();
  return true;
}

bool TPosixFileSystem::RemoveDir(const AnsiString& path) {
  std::string sys;
  if (!SysPath(path, sys)) return false;
  if (rmdir(sys.c_str()) != 0) return FailErrno();
  return true;
}

bool TPosixFileSystem::Link(const AnsiString& existing, const AnsiString& newName) {
  std::string a, b;
  if (!SysPath(existing, a) || !SysPath(newName, b)) return false;
  if (link(a.c_str(), b.c_str()) == 0) return true;
  if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP || errno == EMLINK || errno == ENOSYS)
    return Fail(ERROR_NOT_SUPPORTED);
  return FailErrno();
}

bool TPosixFileSystem::ListDirectory(const AnsiString& directory, std::vector<AnsiString>& names) {
  names.clear();
  std::string sys;
  if (!SysPath(directory, sys)) return false;
  DIR* d = opendir(sys.empty() ? "." : sys.c_str());
  if (!d) return FailErrno();
  errno = 0;
  while (const dirent* e = readdir(d)) {
    const std::string_view name(e->d_name);
    if (name != "." && name != "..") names.push_back(Utf8ToAnsi(std::string(name)));
  }
  const int error = errno;
  closedir(d);
  if (error != 0) return Fail(ErrorFromErrno(error));
  return true;
}

void TFileSystem::StampModified(THandle& handle, const AnsiString& path, const TFileInfo& source) {
  const DWORD error = GetLastError();
  if (handle == INVALID_HANDLE_VALUE) handle = Open(path, fmOpenReadWrite | fmShareDenyNone);
  if (handle != INVALID_HANDLE_VALUE) {
    SetModified(handle, source.ModifiedSeconds, source.ModifiedNanoseconds);
    Close(handle);
    handle = INVALID_HANDLE_VALUE;
  }
  SetLastError(error);
}

bool TFileSystem::Copy(const AnsiString& from, const AnsiString& to, bool failIfExists) {
  TFileInfo source, target;
  if (!PathInfo(from, source)) return false;
  if (source.IsDirectory) return Fail(ERROR_ACCESS_DENIED);
  if (PathInfo(to, target)) {
    if (failIfExists) return Fail(ERROR_FILE_EXISTS);
    if (target.IsDirectory) return Fail(ERROR_ACCESS_DENIED);
  }
  THandle in = Open(from, fmOpenRead | fmShareDenyNone);
  if (in == INVALID_HANDLE_VALUE) return false;
  AnsiString temp = NameBeside(to);
  THandle out = Create(temp, fmShareExclusive);
  if (out == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    Close(in);
    return Fail(error);
  }
  bool ok = true;
  Int64 copied = 0;
  std::vector<char> buffer(64 * 1024);
  while (ok) {
    int n = Read(in, buffer.data(), static_cast<int>(buffer.size()));
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (Write(out, buffer.data(), n) != n) ok = false;
    copied += n;
  }
  TFileInfo written;
  if (ok) ok = Flush(out) && HandleInfo(out, written);
  if (ok && written.Size != copied) ok = Fail(ERROR_WRITE_FAULT);
  // Attributes are a courtesy: a file system that refuses them still gets the bytes. The
  // last-write time comes once the copy has its name, and the copy stays held until then: a
  // leftovers cleaner of another copy of the program leaves alone a file an open holds, and a
  // fresh one of another computer.
  if (ok) SetPermissions(out, source.Mode);
  DWORD error = GetLastError();
  Close(in);
  if (ok && RenameOpen(out, temp, to)) {
    StampModified(out, to, source);
    FlushFolderOf(to);
    return true;
  }
  if (ok) error = GetLastError();
  if (out != INVALID_HANDLE_VALUE) Close(out);
  Delete(temp);
  return Fail(error);
}

const void* TFileSystem::MapFile(THandle handle, Int64 bytes) {
  if (bytes <= 0) return Fail(ERROR_INVALID_PARAMETER), nullptr;
  void* p = mmap(nullptr, std::size_t(bytes), PROT_READ, MAP_SHARED, handle, 0);
  if (p == MAP_FAILED) return FailErrno(), nullptr;
  return p;
}

void TFileSystem::SetLockBeat(std::chrono::milliseconds beat, std::chrono::milliseconds stillFor) {
  coordination::SetBeat(beat, stillFor);
}

bool TFileSystem::LocksReachOtherComputers(const AnsiString& folder) {
  // A folder not made yet lies on the file system of the nearest folder above it that is there.
  AnsiString path = ExcludeTrailingPathDelimiter(folder.empty() ? AnsiString(".") : folder);
  for (;;) {
    std::string sys;
    if (!SysPath(path, sys)) return true;
    const int fuse = coordination::OnUserSpaceFileSystem(sys);
    if (fuse >= 0) return fuse == 0;
    const AnsiString parent = ExtractFileDir(path);
    if (errno != ENOENT || parent.empty() || parent == path) return true;
    path = parent;
  }
}

void TFileSystem::FlushFolderOf(const AnsiString& path) {
  const DWORD error = GetLastError();
  FlushDirectory(ExtractFileDir(path));
  SetLastError(error);
}

bool TFileSystem::FlushDirectory(const AnsiString& directory) {
  std::string sys;
  if (!SysPath(directory.empty() ? AnsiString(".") : directory, sys)) return false;
  const int fd = open(sys.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FailErrno();
  const bool ok = fsync(fd) == 0 || FailErrno();
  close(fd);
  return ok;
}

// ---- The fault double -----------------------------------------------------------------------------
void TFaultyFileSystem::AddFault(const TFault& fault) {
  FFaults.push_back(fault);
  FSeen.push_back(0);
}

void TFaultyFileSystem::FailOn(TFileOp op, std::string_view pathPart, int skip) {
  TFault f;
  f.Op = op;
  f.PathPart = AnsiString(pathPart);
  f.Skip = skip;
  AddFault(f);
}

void TFaultyFileSystem::ClearFaults() {
  FFaults.clear();
  FSeen.clear();
}

int TFaultyFileSystem::Calls(TFileOp op) const { return FCalls[op]; }

int TFaultyFileSystem::Strikes(TFileOp op, std::string_view path, std::string_view path2) {
  ++FCalls[op];
  for (std::size_t i = 0; i < FFaults.size(); ++i) {
    const TFault& f = FFaults[i];
    if (f.Op != op) continue;
    if (!f.PathPart.empty() && path.find(f.PathPart) == std::string_view::npos &&
        path2.find(f.PathPart) == std::string_view::npos)
      continue;
    int seen = FSeen[i]++;
    if (seen < f.Skip) continue;
    if (f.Times >= 0 && seen >= f.Skip + f.Times) continue;
    ++FFailures;
    SetLastError(f.Error ? f.Error : op == foWrite ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED);
    if (f.Crash && op != foWrite) _exit(kCrashExitCode);
    return static_cast<int>(i);
  }
  return -1;
}

const AnsiString& TFaultyFileSystem::PathOf(THandle handle) const {
  static const AnsiString none;
  for (const auto& [h, path] : FPaths)
    if (h == handle) return path;
  return none;
}

THandle TFaultyFileSystem::Open(const AnsiString& path, Word mode) {
  if (Strikes(foOpen, path) >= 0) return INVALID_HANDLE_VALUE;
  THandle h = TPosixFileSystem::Open(path, mode);
  if (h != INVALID_HANDLE_VALUE) FPaths.emplace_back(h, path);
  return h;
}

THandle TFaultyFileSystem::Create(const AnsiString& path, Word share) {
  if (Strikes(foCreate, path) >= 0) return INVALID_HANDLE_VALUE;
  THandle h = TPosixFileSystem::Create(path, share);
  if (h != INVALID_HANDLE_VALUE) FPaths.emplace_back(h, path);
  return h;
}

int TFaultyFileSystem::Read(THandle handle, void* buffer, int count) {
  if (Strikes(foRead, PathOf(handle)) >= 0) return -1;
  return TPosixFileSystem::Read(handle, buffer, count);
}

int TFaultyFileSystem::Write(THandle handle, const void* buffer, int count) {
  int fault = Strikes(foWrite, PathOf(handle));
  if (fault < 0) return TPosixFileSystem::Write(handle, buffer, count);
  DWORD error = GetLastError();
  if (FFaults[static_cast<std::size_t>(fault)].PartialWrite && count > 1)
    TPosixFileSystem::Write(handle, buffer, count / 2);
  if (FFaults[static_cast<std::size_t>(fault)].Crash) _exit(kCrashExitCode);
  SetLastError(error);
  return -1;
}

Int64 TFaultyFileSystem::Seek(THandle handle, Int64 offset, int origin) {
  if (Strikes(foSeek, PathOf(handle)) >= 0) return -1;
  return TPosixFileSystem::Seek(handle, offset, origin);
}

bool TFaultyFileSystem::SetSize(THandle handle, Int64 size) {
  if (Strikes(foSetSize, PathOf(handle)) >= 0) return false;
  return TPosixFileSystem::SetSize(handle, size);
}

bool TFaultyFileSystem::Flush(THandle handle) {
  if (Strikes(foFlush, PathOf(handle)) >= 0) return false;
  return TPosixFileSystem::Flush(handle);
}

bool TFaultyFileSystem::ConfirmWrites(THandle handle) {
  if (Strikes(foFlush, PathOf(handle)) >= 0) return false;
  return TPosixFileSystem::ConfirmWrites(handle);
}

void TFaultyFileSystem::Close(THandle handle) {
  Strikes(foClose, PathOf(handle));
  for (auto it = FPaths.begin(); it != FPaths.end(); ++it)
    if (it->first == handle) {
      FPaths.erase(it);
      break;
    }
  TPosixFileSystem::Close(handle);
}

bool TFaultyFileSystem::Lock(THandle handle, Int64 offset, Int64 length, bool exclusive, bool wait) {
  if (Strikes(foLock, PathOf(handle)) >= 0) return false;
  return TPosixFileSystem::Lock(handle, offset, length, exclusive, wait);
}

bool TFaultyFileSystem::Rename(const AnsiString& from, const AnsiString& to, bool replace) {
  if (Strikes(foRename, from, to) >= 0) return false;
  return TPosixFileSystem::Rename(from, to, replace);
}

// RenameOpen, ReplaceHeld and SwapHeld are struck at their steps (RenameStep, Link and the calls
// of a copy).
bool TFaultyFileSystem::RenameOpen(THandle& source, const AnsiString& from, const AnsiString& to) {
  return TPosixFileSystem::RenameOpen(source, from, to);
}

bool TFaultyFileSystem::ReplaceHeld(THandle holder, THandle source, const AnsiString& from, const AnsiString& to) {
  return TPosixFileSystem::ReplaceHeld(holder, source, from, to);
}

bool TFaultyFileSystem::SwapHeld(THandle holder, THandle source, const AnsiString& from, const AnsiString& to,
                                 const AnsiString& oldName) {
  return TPosixFileSystem::SwapHeld(holder, source, from, to, oldName);
}

bool TFaultyFileSystem::RenameStep(const AnsiString& from, const AnsiString& to) {
  if (Strikes(foRename, from, to) >= 0) return false;
  return TPosixFileSystem::RenameStep(from, to);
}

bool TFaultyFileSystem::Link(const AnsiString& existing, const AnsiString& newName) {
  if (Strikes(foLink, existing, newName) >= 0) return false;
  return TPosixFileSystem::Link(existing, newName);
}

bool TFaultyFileSystem::ListDirectory(const AnsiString& directory, std::vector<AnsiString>& names) {
  if (Strikes(foList, directory) >= 0) return false;
  return TPosixFileSystem::ListDirectory(directory, names);
}

bool TFaultyFileSystem::HandleInfo(THandle handle, TFileInfo& info) {
  if (Strikes(foInfo, PathOf(handle)) >= 0) return false;
  return TPosixFileSystem::HandleInfo(handle, info);
}

bool TFaultyFileSystem::PathInfo(const AnsiString& path, TFileInfo& info) {
  if (Strikes(foInfo, path) >= 0) {
    info = TFileInfo();
    return false;
  }
  return TPosixFileSystem::PathInfo(path, info);
}

bool TFaultyFileSystem::HeldByOthers(THandle handle) {
  if (Strikes(foInfo, PathOf(handle)) >= 0) return false;
  return TPosixFileSystem::HeldByOthers(handle);
}

bool TFaultyFileSystem::SetModified(THandle handle, std::time_t seconds, long nanoseconds) {
  if (Strikes(foAttributes, PathOf(handle)) >= 0) return false;
  return TPosixFileSystem::SetModified(handle, seconds, nanoseconds);
}

bool TFaultyFileSystem::SetPermissions(THandle handle, unsigned mode) {
  if (Strikes(foAttributes, PathOf(handle)) >= 0) return false;
  return TPosixFileSystem::SetPermissions(handle, mode);
}

bool TFaultyFileSystem::SetOwner(THandle handle, unsigned owner, unsigned group) {
  if (Strikes(foAttributes, PathOf(handle)) >= 0) return false;
  return TPosixFileSystem::SetOwner(handle, owner, group);
}

bool TFaultyFileSystem::Unlock(THandle handle, Int64 offset, Int64 length) {
  if (Strikes(foUnlock, PathOf(handle)) >= 0) return false;
  return TPosixFileSystem::Unlock(handle, offset, length);
}

bool TFaultyFileSystem::Delete(const AnsiString& path) {
  if (Strikes(foDelete, path) >= 0) return false;
  return TPosixFileSystem::Delete(path);
}

bool TFaultyFileSystem::MakeDir(const AnsiString& path) {
  if (Strikes(foMakeDir, path) >= 0) return false;
  return TPosixFileSystem::MakeDir(path);
}

bool TFaultyFileSystem::RemoveDir(const AnsiString& path) {
  if (Strikes(foRemoveDir, path) >= 0) return false;
  return TPosixFileSystem::RemoveDir(path);
}

bool TFaultyFileSystem::Copy(const AnsiString& from, const AnsiString& to, bool failIfExists) {
  if (Strikes(foCopy, from, to) >= 0) return false;
  return TFileSystem::Copy(from, to, failIfExists);
}

const void* TFaultyFileSystem::MapFile(THandle handle, Int64 bytes) {
  if (RefuseMapping) return Fail(ERROR_NOT_SUPPORTED), nullptr;
  return TPosixFileSystem::MapFile(handle, bytes);
}

bool TFaultyFileSystem::FlushDirectory(const AnsiString& directory) {
  if (Strikes(foFlush, directory) >= 0) return false;
  return TFileSystem::FlushDirectory(directory);
}

// ---- The current service --------------------------------------------------------------------------
TFileSystem& FileSystem() { return gService ? *gService : *RealService(); }

TFileSystem* SetFileSystem(TFileSystem* service) {
  TFileSystem* previous = gService;
  gService = service;
  return previous;
}

// ---- Handle-level calls ---------------------------------------------------------------------------
THandle FileOpen(const AnsiString& fileName, Word mode) { return FileSystem().Open(fileName, mode); }
THandle FileCreate(const AnsiString& fileName, Word share) { return FileSystem().Create(fileName, share); }
int FileRead(THandle handle, void* buffer, int count) { return FileSystem().Read(handle, buffer, count); }
int FileWrite(THandle handle, const void* buffer, int count) {
  return FileSystem().Write(handle, buffer, count);
}
Int64 FileSeek(THandle handle, Int64 offset, int origin) { return FileSystem().Seek(handle, offset, origin); }
void FileClose(THandle handle) { FileSystem().Close(handle); }

static int PackLocal(std::time_t seconds) {
  std::tm t{};
  if (!localtime_r(&seconds, &t) || t.tm_year < 80 || t.tm_year > 207) return -1;
  return ((t.tm_year - 80) << 25) | ((t.tm_mon + 1) << 21) | (t.tm_mday << 16) | (t.tm_hour << 11) |
         (t.tm_min << 5) | (t.tm_sec / 2);
}

int FileGetDate(THandle handle) {
  TFileInfo info;
  if (!FileSystem().HandleInfo(handle, info)) return -1;
  return PackLocal(info.ModifiedSeconds);
}

bool LockFile(THandle handle, Int64 offset, Int64 length) {
  return FileSystem().Lock(handle, offset, length, true, false);
}

bool UnlockFile(THandle handle, Int64 offset, Int64 length) {
  return FileSystem().Unlock(handle, offset, length);
}

bool LockFileEx(THandle handle, DWORD flags, Int64 offset, Int64 length) {
  return FileSystem().Lock(handle, offset, length, (flags & LOCKFILE_EXCLUSIVE_LOCK) != 0,
                           (flags & LOCKFILE_FAIL_IMMEDIATELY) == 0);
}

bool UnlockFileEx(THandle handle, Int64 offset, Int64 length) {
  return FileSystem().Unlock(handle, offset, length);
}

bool FileHeldByOthers(THandle handle) { return FileSystem().HeldByOthers(handle); }

void Sleep(unsigned milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// ---- Path-level helpers ---------------------------------------------------------------------------
bool FileExists(const AnsiString& fileName) {
  TFileInfo info;
  return FileSystem().PathInfo(fileName, info) && !info.IsDirectory;
}

bool DirectoryExists(const AnsiString& directory) {
  TFileInfo info;
  return FileSystem().PathInfo(directory, info) && info.IsDirectory;
}

bool CreateDir(const AnsiString& directory) { return FileSystem().MakeDir(directory); }

bool ForceDirectories(const AnsiString& directory) {
  AnsiString dir = ExcludeTrailingPathDelimiter(directory);
  if (dir.empty()) throw EInOutError("Unable to create directory");
  if (DirectoryExists(dir)) return true;
  AnsiString parent = ExtractFileDir(dir);
  if (!parent.empty() && parent != dir && !ForceDirectories(parent)) return false;
  return CreateDir(dir) || DirectoryExists(dir);
}

bool RemoveDir(const AnsiString& directory) { return FileSystem().RemoveDir(directory); }
bool DeleteFile(const AnsiString& fileName) { return FileSystem().Delete(fileName); }
bool RenameFile(const AnsiString& oldName, const AnsiString& newName) {
  return FileSystem().Rename(oldName, newName, false);
}
bool CopyFile(const AnsiString& from, const AnsiString& to, bool failIfExists) {
  return FileSystem().Copy(from, to, failIfExists);
}

Int64 FileSizeByName(const AnsiString& fileName) {
  TFileInfo info;
  if (!FileSystem().PathInfo(fileName, info) || info.IsDirectory) return -1;
  return info.Size;
}

int FileAge(const AnsiString& fileName) {
  TFileInfo info;
  if (!FileSystem().PathInfo(fileName, info) || info.IsDirectory) return -1;
  return PackLocal(info.ModifiedSeconds);
}

// Calendar arithmetic for file times, on the standard calendar types: a TDateTime counts days
// from 30.12.1899.
static constexpr std::chrono::sys_days kDateTimeEpoch =
    std::chrono::sys_days(std::chrono::year(1899) / std::chrono::December / 30);

static bool LocalDateTime(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                          unsigned second, TDateTime& value) {
  std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
  if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) return false;
  auto days = (std::chrono::sys_days(ymd) - kDateTimeEpoch).count();
  value = static_cast<double>(days) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  return true;
}

bool FileAge(const AnsiString& fileName, TDateTime& dateTime) {
  TFileInfo info;
  if (!FileSystem().PathInfo(fileName, info) || info.IsDirectory) return false;
  std::tm t{};
  std::time_t seconds = info.ModifiedSeconds;
  if (!localtime_r(&seconds, &t)) return false;
  // A leap second (tm_sec 60) counts as the last second of its minute.
  return LocalDateTime(t.tm_year + 1900, static_cast<unsigned>(t.tm_mon + 1),
                       static_cast<unsigned>(t.tm_mday), static_cast<unsigned>(t.tm_hour),
                       static_cast<unsigned>(t.tm_min), static_cast<unsigned>(std::min(t.tm_sec, 59)),
                       dateTime);
}

TDateTime FileDateToDateTime(int fileDate) {
  auto d = static_cast<unsigned>(fileDate);
  TDateTime value = 0;
  if (!LocalDateTime(static_cast<int>(d >> 25) + 1980, (d >> 21) & 0xF, (d >> 16) & 0x1F, (d >> 11) & 0x1F,
                     (d >> 5) & 0x3F, (d & 0x1F) * 2, value))
    throw EConvertError("Invalid file date " + std::to_string(fileDate));
  return value;
}

int DateTimeToFileDate(TDateTime dateTime) {
  // Rounded to the nearest second first, so that 12:00:00 stored as 0.49999.. stays 12:00:00.
  auto totalSeconds = static_cast<Int64>(std::floor(dateTime * 86400.0 + 0.5));
  Int64 dayNumber = totalSeconds >= 0 ? totalSeconds / 86400 : -((-totalSeconds + 86399) / 86400);
  Int64 secondOfDay = totalSeconds - dayNumber * 86400;
  std::chrono::year_month_day ymd{kDateTimeEpoch + std::chrono::days(dayNumber)};
  int year = static_cast<int>(ymd.year());
  if (year < 1980 || year > 2107) return 0;
  auto month = static_cast<unsigned>(ymd.month());
  auto day = static_cast<unsigned>(ymd.day());
  auto hour = static_cast<unsigned>(secondOfDay / 3600);
  auto minute = static_cast<unsigned>(secondOfDay / 60 % 60);
  auto second = static_cast<unsigned>(secondOfDay % 60);
  return static_cast<int>((static_cast<unsigned>(year - 1980) << 25) | (month << 21) | (day << 16) |
                          (hour << 11) | (minute << 5) | (second / 2));
}

bool ReplaceFileContents(const AnsiString& fileName, std::string_view data) {
  TFileSystem& fs = FileSystem();
  TFileInfo old;
  const bool existed = fs.PathInfo(fileName, old);
  // A file the system will not describe (no rights to its folder, a share that does not answer)
  // is not taken for a missing one: its replacement would lose its permissions, owner and group.
  if (!existed && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  if (existed && old.IsDirectory) return Fail(ERROR_ACCESS_DENIED);
  AnsiString temp = NameBeside(fileName);
  THandle out = fs.Create(temp, fmShareExclusive);
  if (out == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < data.size()) {
    int chunk = static_cast<int>(std::min<std::size_t>(data.size() - done, 1 << 20));
    ok = fs.Write(out, data.data() + done, chunk) == chunk;
    done += static_cast<std::size_t>(chunk);
  }
  TFileInfo written;
  if (ok) ok = fs.HandleInfo(out, written);
  if (ok && written.Size != static_cast<Int64>(data.size())) ok = Fail(ERROR_WRITE_FAULT);
  // The new file is the old one's in every way that decides who may read and write it: a file a
  // group shares stays the group's (its owner too, where the system lets this process give it).
  // Permission bits that cannot be given keep the old file.
  if (ok && existed) {
    if ((written.Owner != old.Owner || written.Group != old.Group) && !fs.SetOwner(out, old.Owner, old.Group))
      fs.SetOwner(out, written.Owner, old.Group);  // at least the group, when a member of it
    ok = fs.SetPermissions(out, old.Mode);
  }
  if (ok) ok = fs.Flush(out);
  // The new file stays held until it has its name (see RenameOpen).
  DWORD error = GetLastError();
  if (ok && fs.RenameOpen(out, temp, fileName)) {
    if (out != INVALID_HANDLE_VALUE) fs.Close(out);
    fs.FlushFolderOf(fileName);
    return true;
  }
  if (ok) error = GetLastError();
  if (out != INVALID_HANDLE_VALUE) fs.Close(out);
  fs.Delete(temp);
  return Fail(error);
}

// Bytes that a reader of text lines takes for blank lines: a line end, then spaces. The program's
// own readers of such files drop them at the end of a text (registers/IniUpdate.cpp).
static std::string BlankLines(std::size_t n) {
  if (n == 0) return {};
  if (n == 1) return "\n";
  return "\r\n" + std::string(n - 2, ' ');
}

bool RewriteFileInPlace(const AnsiString& fileName, std::string_view data) {
  TFileSystem& fs = FileSystem();
  const THandle h = fs.Open(fileName, fmOpenReadWrite | fmShareDenyNone);
  if (h == INVALID_HANDLE_VALUE) return false;
  const auto writeAt = [&](Int64 at, std::string_view bytes) {
    if (bytes.empty()) return true;
    if (fs.Seek(h, at, 0) != at) return false;
    for (std::size_t done = 0; done < bytes.size();) {
      const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
      if (fs.Write(h, bytes.data() + done, chunk) != chunk) return false;
      done += static_cast<std::size_t>(chunk);
    }
    return true;
  };
  // The old text is kept in memory, so that a write that fails half-way puts it back: a refused
  // save leaves the file as it was, never a piece of the new text over the old one.
  TFileInfo info;
  bool ok = fs.HandleInfo(h, info);
  const Int64 oldSize = ok ? info.Size : 0;
  const Int64 newSize = Int64(data.size());
  std::string old;
  bool oldRead = false;
  if (ok) {
    old.resize(std::size_t(oldSize));
    ok = fs.Seek(h, 0, 0) == 0;
    for (std::size_t done = 0; ok && done < old.size();) {
      const int chunk = static_cast<int>(std::min<std::size_t>(old.size() - done, 1 << 20));
      const int got = fs.Read(h, old.data() + done, chunk);
      if (got <= 0) {
        if (got == 0) SetLastError(ERROR_HANDLE_EOF);
        ok = false;
      }
      done += static_cast<std::size_t>(std::max(got, 0));
    }
    oldRead = ok;
  }
  bool changed = false;  // old bytes were written over
  // The room first, as blank lines after the old text: a disk without room is found before any
  // old byte changes (the file is then cut back), and a kill here leaves the old text whole.
  if (ok && newSize > oldSize && !writeAt(oldSize, BlankLines(std::size_t(newSize - oldSize)))) ok = false;
  // Then the new text whole, followed by blank lines over what is left of the old one, and only
  // then the cut: a kill before the cut leaves the new text and blank lines, never the tail of
  // the old text after the new one.
  if (ok) {
    std::string whole(data);
    if (oldSize > newSize) whole += BlankLines(std::size_t(oldSize - newSize));
    changed = true;
    ok = writeAt(0, whole) && fs.SetSize(h, newSize) && fs.Flush(h);
  }
  const DWORD error = GetLastError();
  if (!ok && oldRead) {
    // Refused on the way: the old text back over whatever was written, cut to its length.
    if (!changed || writeAt(0, old)) fs.SetSize(h, oldSize);
    fs.Flush(h);
  }
  fs.Close(h);
  return ok || Fail(error);
}

TFolderLock::TFolderLock(const AnsiString& folder, int waitMs) {
  std::string sys;
  if (!SysPath(folder.empty() ? AnsiString(".") : folder, sys)) return;
  FFd = open(sys.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (FFd < 0) return;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    if (flock(FFd, LOCK_EX | LOCK_NB) == 0) {
      FHeld = true;
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return;  // no such lock here
    if (std::chrono::steady_clock::now() >= end) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TFolderLock::~TFolderLock() {
  if (FFd >= 0) close(FFd);  // lets the lock go
}

bool ReadFileContents(const AnsiString& fileName, AnsiString& data) {
  TFileSystem& fs = FileSystem();
  THandle in = fs.Open(fileName, fmOpenRead | fmShareDenyNone);
  if (in == INVALID_HANDLE_VALUE) return false;
  data.clear();
  char buffer[64 * 1024];
  bool ok = true;
  for (;;) {
    int n = fs.Read(in, buffer, sizeof buffer);
    if (n < 0) ok = false;
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  DWORD error = GetLastError();
  fs.Close(in);
  return ok || Fail(error);
}

// ---- File names -------------------------------------------------------------------------------------
static std::size_t NameStart(std::string_view fileName) {
  std::size_t slash = fileName.rfind(PathDelim);
  return slash == std::string_view::npos ? 0 : slash + 1;
}

AnsiString ExtractFilePath(std::string_view fileName) {
  return AnsiString(fileName.substr(0, NameStart(fileName)));
}

AnsiString ExtractFileDir(std::string_view fileName) {
  std::size_t start = NameStart(fileName);
  if (start == 0) return AnsiString();
  if (start == 1) return "/";
  return AnsiString(fileName.substr(0, start - 1));
}

AnsiString ExtractFileName(std::string_view fileName) {
  return AnsiString(fileName.substr(NameStart(fileName)));
}

static std::size_t ExtStart(std::string_view fileName) {
  std::size_t start = NameStart(fileName);
  std::size_t dot = fileName.rfind('.');
  return dot == std::string_view::npos || dot < start ? fileName.size() : dot;
}

AnsiString ExtractFileExt(std::string_view fileName) {
  return AnsiString(fileName.substr(ExtStart(fileName)));
}

AnsiString ChangeFileExt(std::string_view fileName, std::string_view extension) {
  return AnsiString(fileName.substr(0, ExtStart(fileName))) + AnsiString(extension);
}

AnsiString IncludeTrailingPathDelimiter(std::string_view path) {
  AnsiString s(path);
  if (s.empty() || s.back() != PathDelim) s += PathDelim;
  return s;
}

AnsiString ExcludeTrailingPathDelimiter(std::string_view path) {
  AnsiString s(path);
  if (s.size() > 1 && s.back() == PathDelim) s.pop_back();
  return s;
}

AnsiString GetCurrentDir() {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  return ec ? AnsiString("/") : Utf8ToAnsi(p.string());
}

AnsiString ExpandFileName(std::string_view fileName) {
  AnsiString full = !fileName.empty() && fileName[0] == PathDelim
                        ? AnsiString(fileName)
                        : IncludeTrailingPathDelimiter(GetCurrentDir()) + AnsiString(fileName);
  bool trailing = full.size() > 1 && full.back() == PathDelim;
  std::vector<std::string_view> parts;
  std::string_view rest(full);
  while (!rest.empty()) {
    std::size_t slash = rest.find(PathDelim);
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  AnsiString out;
  for (auto part : parts) out += PathDelim + AnsiString(part);
  if (out.empty()) return "/";
  if (trailing) out += PathDelim;
  return out;
}

// ---- The program's location -------------------------------------------------------------------------
AnsiString ProgramDir() {
  if (!gProgramDir.empty()) return gProgramDir;
  static const AnsiString executableDir = ExtractFilePath(ExecutablePath());
  return executableDir;
}

void SetProgramDir(const AnsiString& directory) {
  gProgramDir = directory.empty() ? AnsiString() : IncludeTrailingPathDelimiter(directory);
}

AnsiString ParamStr(int index) {
  if (index == 0) return ProgramDir() + ExtractFileName(ExecutablePath());
  if (index < 0 || index >= static_cast<int>(gArguments.size())) return AnsiString();
  return gArguments[static_cast<std::size_t>(index)];
}

int ParamCount() { return gArguments.empty() ? 0 : static_cast<int>(gArguments.size()) - 1; }

void SetCommandLine(int argc, const char* const* argv) {
  gArguments.clear();
  for (int i = 0; i < argc; ++i) gArguments.push_back(Utf8ToAnsi(argv[i] ? argv[i] : ""));
}

// ---- Temporary files ---------------------------------------------------------------------------
AnsiString GetTempDir() {
  const char* env = std::getenv("TMPDIR");
  AnsiString dir = env && *env ? Utf8ToAnsi(env) : AnsiString("/tmp");
  return IncludeTrailingPathDelimiter(dir);
}

TTempDirectory::TTempDirectory(std::string_view prefix) {
  std::string pattern = AnsiToUtf8(GetTempDir() + AnsiString(prefix) + "-XXXXXX");
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data()))
    throw EInOutError("Unable to create a temporary directory in " + GetTempDir() + ": " +
                      SysErrorMessage(ErrorFromErrno(errno)));
  FPath = Utf8ToAnsi(buffer.data()) + "/";
}

TTempDirectory::~TTempDirectory() {
  // Straight to the system: cleaning up must work whatever service a test left installed.
  std::error_code ec;
  std::filesystem::remove_all(AnsiToUtf8(FPath), ec);
}

int RunInFaultyChild(const std::function<void(TFaultyFileSystem&)>& work, std::chrono::milliseconds deadline) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    TFaultyFileSystem faulty;
    SetFileSystem(&faulty);
    try {
      work(faulty);
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  // A child that hangs is killed at the deadline and counts as one that did not exit, so that a
  // test waiting on it fails instead of waiting for ever. The wait is polled: a blocking wait
  // could not be cut short.
  const auto end = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  int pause = 1;
  for (;;) {
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) break;
    if (got < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    pause = std::min(pause * 2, 20);
  }
  if (!WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
