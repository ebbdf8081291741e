#include "framework/base/ShareCoordination.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "framework/base/Format.h"
#include "framework/base/ShareParts.h"
#include "framework/base/Text.h"
#include "framework/base/Waits.h"

// The protocol written at the top of ShareCoordination.h: making a lock folder or an open's claim,
// taking over a gone maker's, and the interface the file service calls. What this process holds,
// what it watches of others, the beat and the calls on the share's folder are parts of their own
// (ShareParts.h).
namespace coordination {

namespace {

using namespace parts;

// What takers and makers that are gone left beside the file, removed by the next open of it:
// folders moved aside by a taking over that a share would not let go of at the time, and lock
// folders of processes of this computer that no longer run (killed while they held a lock).
// Only names the coordination gives count.
void SweepLeftBehind(const std::string& sys) {
  const std::string folder = SysFolderOf(sys);
  const std::string base = sys.substr(sys.rfind('/') + 1);
  std::vector<std::string> names;
  if (!ListFolder(folder, names)) return;
  for (const auto& n : names) {
    if (n.compare(0, base.size(), base) != 0) continue;
    const std::string rest = n.substr(base.size());
    const bool lockish = rest.compare(0, 6, ".~lock") == 0 || rest.compare(0, 7, ".~alone") == 0;
    if (!lockish) continue;
    const std::string dir = folder + "/" + n;
    if (rest.find(".~gone") != std::string::npos) {
      RemoveFolder(dir, &waits::kAsideMoment);
      continue;
    }
    const TOwnerLook look = LookAtOwner(dir);
    std::string identity;
    long pid = 0;
    ParseOwner(look.Text, identity, pid);
    if (!look.Read || look.Names.size() != 1 || identity != LocalIdentity() || pid <= 0 ||
        ProcessRuns(unsigned(pid)))
      continue;
    static std::atomic<unsigned> swept{0};
    const std::string aside = dir + ".~gone" + std::to_string(getpid()) + "-s" + std::to_string(++swept);
    if (rename(dir.c_str(), aside.c_str()) == 0) RemoveFolder(aside, &waits::kAsideMoment);
  }
}

// Moves the lock folder `dir` of a gone maker aside (under a name of this process's own, so that of
// two copies taking it over at once only one removes it) and removes it. Returns the moment it went
// (BootMs) when its maker was only seen still (a computer that may wake at this very moment), 0 when
// the maker is known to have ended or another took the folder first.
long long TakeOver(const std::string& dir, bool ended) {
  static std::atomic<unsigned> taken{0};
  const std::string aside = dir + ".~gone" + std::to_string(getpid()) + "-" + std::to_string(++taken);
  if (rename(dir.c_str(), aside.c_str()) != 0) return 0;
  const long long takenAt = ended ? 0 : BootMs();
  if (!RemoveFolder(aside, &waits::kAsideMoment)) TBeat::Instance().RemoveLater(aside, true);
  return takenAt;
}

// A folder taken over from a maker only seen still: that maker may have looked at its token just
// before the folder went and then writes (or puts a new file in place of F) without looking again
// for up to SureFor. What the folder stood for is used only once that time (and a moment) has passed
// since the taking over. The wait is the caller's own: told to the operator, with the program's
// windows painted meanwhile.
void WaitOutTakenOver(long long takenAt, const THolder& from, bool alone) {
  const long long until = UsableAfter(takenAt);
  waits::TWait wait{AnsiString()};
  for (long long now = BootMs(); now < until; now = BootMs()) {
    const int left = int((until - now + 999) / 1000);
    const AnsiString who = from.Computer.empty() ? AnsiString("?") : from.Computer;
    wait.SetWhat(alone ? Format("Реестр держал компьютер «%s», который перестал отвечать. Программа ждёт, пока "
                                "его блокировка истечёт окончательно: ещё %d с."_a,
                                who, left)
                       : Format("Запись держал компьютер «%s», который перестал отвечать. Программа ждёт, пока "
                                "его блокировка истечёт окончательно: ещё %d с."_a,
                                who, left));
    wait.Pause(std::chrono::milliseconds(std::min(until - now, 250LL)));
  }
}

// Makes the lock folder `dir` for `fd`; false with ERROR_LOCK_VIOLATION while another holds it.
// Whether the folder `folder` is there again within a while (a share's client finding the share
// again), the wait shown.
bool FolderComesBack(const std::string& folder) {
  for (waits::TAgain again(waits::kNameComing, waits::ShareGoneWords());; ) {
    if (FolderThere(folder)) return true;
    if (!again.Next()) return false;
  }
}

// Whether a folder can be made beside the lock folder `dir` (made and removed again, under a name
// a taking over gives: one a kill leaves behind goes with the next open's sweep).
bool CanMakeBeside(const std::string& dir) {
  static std::atomic<unsigned> probes{0};
  const std::string probe = dir + ".~gone" + std::to_string(getpid()) + "-p" + std::to_string(++probes);
  // The probe's name is new: "there already" is a refused making said so (sshfs answers a mkdir the
  // server refused as "exists" where it may look at the path).
  if (MakeFolder(probe) != 0) return errno != EACCES && errno != EPERM && errno != EROFS && errno != EEXIST;
  if (!RemoveFolder(probe)) TBeat::Instance().RemoveLater(probe, true);
  return true;
}

bool MakeLockDir(int fd, const std::string& dir, bool alone) {
  auto& claims = THeldClaims::Instance();
  auto& watcher = TWatcher::Instance();
  // When this call took the folder over from a maker only seen still: the lock, made and beaten,
  // is used only once that maker's last look has run out (WaitOutTakenOver).
  long long takenAt = 0;
  THolder takenFrom;
  // A folder said to be there that is gone when looked at, and a folder made here that another
  // moved aside before its owner file came: other workstations making and letting go of the lock
  // at that moment, asked again for a while. Only a folder said to be there that is never there
  // is a share refusing the making (sshfs answers a refused mkdir as "exists" where it may look at
  // the path).
  waits::TAgain racing(waits::kShareLetGo);
  bool gone = false;
  for (int takeovers = 0; takeovers < 3;) {
    const long long start = BootMs();
    if (MakeFolder(dir) == 0) {
      const std::string token = NewToken();
      if (WriteOwner(dir + "/" + token, 0, true, true) == 1) {
        claims.Add(fd, dir, token, start);
        if (takenAt > 0) {
          // Held, not yet used: a colleague meeting the lock meanwhile is told so, and for how long.
          claims.SetWaitsUntil(fd, dir, UsableAfter(takenAt));
          WaitOutTakenOver(takenAt, takenFrom, alone);
          claims.SetWaitsUntil(fd, dir, 0);
        }
        return true;
      }
      const int err = errno ? errno : EIO;
      unlink((dir + "/" + token).c_str());
      rmdir(dir.c_str());
      // Moved aside by another while this computer stood still between the folder and its owner
      // file (taken over as a maker gone): another holds the lock now.
      if (err == ENOENT && BootMs() - start > StillMs()) return Fail(ERROR_CLAIM_LOST);
      if (err == ENOENT && racing.Next()) continue;  // moved aside meanwhile: made again
      // A folder this call made that is never there for its owner file: the share's client does
      // not keep what it was told a moment before (it is making a new connection), not the register
      // that is missing.
      if (err == ENOENT) return Fail(ERROR_NETNAME_DELETED);
      return FailWriting(dir + "/" + token, err);
    }
    // A folder there already (MakeFolder tells one the share answered with an input-output error
    // for).
    const int made = errno;
    if (made != EEXIST) {
      // The share does not answer: what was watched of the holder until now does not count (its
      // writes may be held in its client of the share until the server is back).
      watcher.ForgetUnder(dir);
      // The register's folder is not there: the share's client went away or is finding the share
      // again (it was there a moment ago, the register being open); it is waited for a while, and
      // when it does not come the connection to the share is what was lost, not the register.
      if (made == ENOENT || made == ENOTCONN) {
        if (FolderComesBack(SysFolderOf(dir))) continue;
        return Fail(ERROR_NETNAME_DELETED);
      }
      return FailWriting(dir, made);
    }
    const TOwnerLook look = LookAtOwner(dir);
    if (look.Gone) {
      gone = true;
      if (racing.Next()) continue;  // let go of meanwhile: made again
      break;
    }
    gone = false;
    THolder holder;
    bool ended = false;
    const bool stale = watcher.StaleLock(dir, look, holder, ended);
    LastHolderHere() = holder;
    if (!stale) return Fail(ERROR_LOCK_VIOLATION);
    // A gone maker's: taken over.
    if (const long long at = TakeOver(dir, ended); at > 0) {
      takenAt = at;
      takenFrom = holder;
    }
    watcher.Forget(dir);
    ++takeovers;
  }
  if (gone) {
    // Where a file can be made beside it, a folder said to be there that is gone whenever it is
    // looked at is a lock folder another workstation let go of that the share's server keeps a
    // while longer (a workstation that stopped answering has it open): held, and said as held by
    // the one last seen holding it. Where nothing can be made, the share refuses the making.
    if (!CanMakeBeside(dir)) return FailWriting(dir, EACCES);
    THolder recalled;
    if (watcher.LastSeenIn(dir, recalled)) LastHolderHere() = recalled;
    return Fail(ERROR_LOCK_VIOLATION);
  }
  return Fail(ERROR_LOCK_VIOLATION);
}

// Whether a live open other than `fd`'s own mark is among the file's marks. Marks of gone
// makers are removed.
bool OthersMarked(int fd, const std::string& sys, bool ignoreKept) {
  auto& claims = THeldClaims::Instance();
  auto& watcher = TWatcher::Instance();
  THolder& lastHolder = LastHolderHere();
  const std::string own = claims.EntryOf(fd);
  const std::string folder = OpensFolder(sys);
  std::vector<std::string> names;
  if (!ListFolder(folder, names)) {
    if (errno == ENOENT) return false;
    watcher.ForgetUnder(folder);
    return true;  // the marks cannot be read now: an open may be among them
  }
  bool others = false, ownThere = false;
  std::vector<std::string> gone;
  for (const auto& n : names) {
    const std::string m = folder + "/" + n;
    THolder holder;
    if (m == own || (ignoreKept && claims.Kept(m))) {
      ownThere = true;
    } else if (!watcher.StaleMark(m, holder)) {
      others = true;
      if (!lastHolder.Known || holder.SecondsLeft > lastHolder.SecondsLeft) lastHolder = holder;
    } else {
      RemoveFile(m, &waits::kAsideMoment);
      watcher.Forget(m);
      gone.push_back(n);
    }
  }
  if (!others && !ownThere) RemoveMarksFolder(folder, gone);  // only gone makers' marks
  return others;
}

// Whether someone else holds the file alone. A gone maker's claim (a pack or a conversion whose
// computer stood still for the still time, or a process of this computer that ended) is taken
// over, so that its maker, should it wake, finds its claim lost and puts nothing in place of the
// file (ReplaceHeld, SwapHeld: StillOwn); the file is used only once that maker's last look has run
// out.
bool OtherAlone(int fd, const std::string& sys, bool ignoreKept) {
  auto& claims = THeldClaims::Instance();
  auto& watcher = TWatcher::Instance();
  const std::string alone = AloneDir(sys);
  if (fd >= 0 && claims.Holds(fd, alone)) return false;
  if (ignoreKept && claims.Kept(alone)) return false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const TOwnerLook look = LookAtOwner(alone);
    if (look.Gone) return false;
    if (!look.Read) return FolderThere(alone);  // there, but it cannot be read now: held
    THolder holder;
    bool ended = false;
    if (!watcher.StaleLock(alone, look, holder, ended)) {
      LastHolderHere() = holder;
      return true;
    }
    const long long takenAt = TakeOver(alone, ended);
    watcher.Forget(alone);
    if (takenAt > 0) WaitOutTakenOver(takenAt, holder, true);
  }
  return FolderThere(alone);
}

}  // namespace

int OnUserSpaceFileSystem(const std::string& folder) {
  constexpr long kFuseMagic = 0x65735546;
  struct statfs fs {};
  if (statfs(folder.c_str(), &fs) != 0) return -1;
  return long(fs.f_type) == kFuseMagic ? 1 : 0;
}

std::string AcrossPathOf(const std::string& sys) {
  return OnUserSpaceFileSystem(SysFolderOf(sys)) == 1 ? sys : std::string();
}

bool NameComing(const std::string& sys) {
  if (FolderThere(AloneDir(sys))) return true;
  // The share's own listing has the name although a look at it here found none: this computer
  // keeps what it learnt of the name for a moment (the kernel's cache of a user-space file
  // system's names), from before another computer put a new file in its place.
  std::vector<std::string> names;
  const std::size_t slash = sys.rfind('/');
  return ListFolder(SysFolderOf(sys), names) &&
         std::find(names.begin(), names.end(), sys.substr(slash == std::string::npos ? 0 : slash + 1)) != names.end();
}

bool ClaimOpen(int fd, const std::string& sys, bool exclusive) {
  LastHolderHere() = THolder();
  auto& claims = THeldClaims::Instance();
  SweepLeftBehind(sys);
  if (exclusive) {
    if (!MakeLockDir(fd, AloneDir(sys), true)) {
      if (GetLastError() == ERROR_LOCK_VIOLATION) SetLastError(ERROR_SHARING_VIOLATION);
      return false;
    }
    if (!OthersMarked(fd, sys, false)) return true;
    claims.Drop(fd, AloneDir(sys));
    return Fail(ERROR_SHARING_VIOLATION);
  }
  static std::atomic<unsigned long> marks{0};
  const std::string folder = OpensFolder(sys);
  const std::string entry =
      folder + "/" + LocalIdentity() + "-" + std::to_string(getpid()) + "-" + std::to_string(++marks);
  // The folder can go with another computer's last open between its making and the mark's.
  bool marked = false;
  for (int attempt = 0; attempt < 5 && !marked; ++attempt) {
    if (MakeFolder(folder) != 0 && errno != EEXIST)
      return FailWriting(folder, errno);
    marked = WriteOwner(entry, 0, true) == 1;
  }
  if (!marked) return FailWriting(entry, errno);
  claims.AddEntry(fd, entry);
  if (!OtherAlone(fd, sys, false)) return true;
  claims.DropEntry(fd);
  return Fail(ERROR_SHARING_VIOLATION);
}

bool HeldByOthers(int fd, const std::string& sys, bool ignoreKept) {
  LastHolderHere() = THolder();
  return OthersMarked(fd, sys, ignoreKept) || OtherAlone(fd, sys, ignoreKept);
}

bool LockRange(int fd, const std::string& sys, Int64 offset, Int64 length, bool wait) {
  LastHolderHere() = THolder();
  const std::string dir = LockDirName(sys, offset, length);
  // A range this open holds already is held again, as its byte-range lock is.
  if (THeldClaims::Instance().Holds(fd, dir)) return true;
  for (;;) {
    if (MakeLockDir(fd, dir, false)) return true;
    if (!wait || GetLastError() != ERROR_LOCK_VIOLATION) return false;
    waits::Pause(std::chrono::milliseconds(5));
  }
}

void UnlockRange(int fd, const std::string& sys, Int64 offset, Int64 length) {
  THeldClaims::Instance().Drop(fd, LockDirName(sys, offset, length));
}

bool StillHolds(int fd) { return THeldClaims::Instance().StillHolds(fd); }

bool StillOwn(int fd) { return THeldClaims::Instance().StillOwnNow(fd); }

void Release(int fd) { THeldClaims::Instance().Drop(fd, std::string()); }

int Keep(int fd) { return THeldClaims::Instance().Keep(fd); }

void ReleaseKept(int key) {
  if (key != 0) THeldClaims::Instance().Drop(key, std::string());
}

THolder LastHolder() { return LastHolderHere(); }

void ForgetHolder() { LastHolderHere() = THolder(); }

}  // namespace coordination
