#include "framework/base/ShareCoordination.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <vector>

#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "framework/base/Leftovers.h"
#include "framework/base/Text.h"
#include "framework/base/Waits.h"

namespace coordination {

namespace {

std::atomic<long long> gBeatEvery{5000};
std::atomic<long long> gStillFor{60000};

bool Fail(DWORD code) {
  SetLastError(code);
  return false;
}
bool FailErrno(int err) { return Fail(ErrorFromErrno(err)); }

// The failure of a write of an owner file or mark at `path`: a share's client that cannot say
// why the server refused it (SFTP has no "disk full") answers with an input-output error, which is
// a full disk where the folder has no room left.
bool FailWriting(const std::string& path, int err) {
  struct statvfs v {};
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  const bool known = (err == EIO || err == EACCES || err == EPERM) && statvfs(folder.c_str(), &v) == 0;
  // A share that lets nothing be written (the server's folder mounted read-only) is said as such,
  // whatever the client makes of the server's refusal.
  if (known && (v.f_flag & ST_RDONLY)) return Fail(ERROR_WRITE_PROTECT);
  // A file system that tells no sizes at all (smbnetfs) does not know whether there is room.
  if (known && err == EIO && v.f_blocks > 0 && std::uint64_t(v.f_bavail) * v.f_frsize < 64 * 1024)
    return Fail(ERROR_DISK_FULL);
  return FailErrno(err);
}

// Milliseconds on the clock that runs on while the computer sleeps: a lock's holder judges on it
// how long ago it last saw its token.
long long BootMs() { return waits::BootMs(); }

// How long a lock seen as its holder's own stays so without a new look.
long long SureFor() { return gStillFor.load() / 4; }

// The folder of a system path ("." for a bare name).
std::string SysDirOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string LockDirName(const std::string& sys, Int64 offset, Int64 length) {
  return sys + ".~lock" + std::to_string(offset) + "-" + std::to_string(length);
}
std::string OpensFolder(const std::string& sys) { return sys + ".~open"; }
std::string AloneDir(const std::string& sys) { return sys + ".~alone"; }

// Who this process runs on, as far as telling whether a process of it still runs goes.
const std::string& LocalIdentity() {
  static const std::string identity = [] {
    std::string boot;
    if (FILE* f = std::fopen("/proc/sys/kernel/random/boot_id", "r")) {
      char line[64] = {};
      if (std::fgets(line, sizeof line, f)) boot = line;
      std::fclose(f);
    }
    boot.erase(std::remove_if(boot.begin(), boot.end(), [](char c) { return !std::isxdigit(Byte(c)); }), boot.end());
    struct stat ns {};
    const std::string space = stat("/proc/self/ns/pid", &ns) == 0 ? std::to_string(ns.st_ino) : std::string("0");
    return AnsiToUtf8(ComputerName()) + "_" + boot + "_" + space;
  }();
  return identity;
}

// The computer's name an identity carries ("<computer>_<boot>_<space>").
std::string ComputerOf(const std::string& identity) {
  const std::size_t space = identity.rfind('_');
  if (space == std::string::npos || space == 0) return identity;
  const std::size_t boot = identity.rfind('_', space - 1);
  return boot == std::string::npos ? identity.substr(0, space) : identity.substr(0, boot);
}

// A new name of this process's own: "<identity>-<process>-<n>".
std::string NewToken() {
  static std::atomic<unsigned long> made{0};
  return LocalIdentity() + "-" + std::to_string(getpid()) + "-" + std::to_string(++made);
}

// An owner line: this computer, this process, the beat and the seconds the holder still waits
// before it uses what it holds (a lock taken over from a still computer: WaitOutTakenOver; 0
// otherwise), of a fixed length.
std::string OwnerLine(unsigned long beat, int waitsYet = 0) {
  char count[48];
  std::snprintf(count, sizeof count, "%020lu W%05d", beat, std::clamp(waitsYet, 0, 99999));
  return LocalIdentity() + " " + std::to_string(getpid()) + " " + count + "\n";
}

// The computer and the process an owner line names, and the seconds its holder said it still
// waits (0 where the line says nothing of it).
void ParseOwner(const std::string& owner, std::string& identity, long& pid, int* waitsYet = nullptr) {
  std::istringstream words(owner);
  pid = 0;
  words >> identity >> pid;
  std::string beat, wait;
  words >> beat >> wait;
  if (waitsYet) *waitsYet = wait.size() > 1 && wait[0] == 'W' ? std::atoi(wait.c_str() + 1) : 0;
}

// Every call on the share is asked again while the share's client does not answer for a moment
// (waits::kShareHiccup: smbnetfs answers every call through one mount with an input-output error
// for a few seconds now and then while another workstation changes the folder).
template <typename F>
int Asking(F call) {
  return waits::OnShare(call);
}

// Reads a small file; "" when there is none (yet) or it cannot be read.
std::string ReadSmall(const std::string& path) {
  char text[300] = {};
  const int fd = Asking([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) return {};
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  return n > 0 ? std::string(text, std::size_t(n)) : std::string();
}

// Writes an owner file or mark: created (`create`) or rewritten in place, never cut (its length
// does not change, so a reader never finds it empty). 1 written, 0 there is no such file (only
// without `create`), -1 another failure (errno set).
int WriteOwner(const std::string& path, unsigned long beat, bool create, bool exclusive = false, int waitsYet = 0) {
  const std::string text = OwnerLine(beat, waitsYet);
  const int flags = O_WRONLY | O_CLOEXEC | (create ? O_CREAT : 0) | (exclusive ? O_EXCL : 0);
  const int fd = Asking([&] { return open(path.c_str(), flags, 0666); });
  if (fd < 0) return errno == ENOENT && !create ? 0 : -1;
  const bool written = pwrite(fd, text.data(), text.size(), 0) == ssize_t(text.size());
  const int err = errno;
  const bool closed = close(fd) == 0;
  errno = written ? errno : err;
  return written && closed ? 1 : -1;
}

// sshfs keeps a file removed while something has it open under a name ".fuse_hidden…" until it
// is closed, and does not always remove it itself once it is closed.
bool HiddenByFuse(const char* name) { return std::strncmp(name, ".fuse_hidden", 12) == 0; }

// The names in a folder but "." and ".." (and, unless `hidden`, those sshfs hides): false with
// errno when it cannot be read.
bool ListFolder(const std::string& dir, std::vector<std::string>& names, bool hidden = false) {
  names.clear();
  DIR* d = nullptr;
  Asking([&] {
    d = opendir(dir.c_str());
    return d ? 0 : -1;
  });
  if (!d) return false;
  errno = 0;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (!hidden && HiddenByFuse(e->d_name)) continue;
    names.emplace_back(e->d_name);
  }
  const int err = errno;
  closedir(d);
  errno = err;
  return err == 0;
}

// Whether the folder at `dir` is there (smbnetfs answers some calls on a folder that is there
// with an input-output error).
bool FolderThere(const std::string& dir) {
  struct stat st {};
  return Asking([&] { return stat(dir.c_str(), &st); }) == 0 && S_ISDIR(st.st_mode);
}

// Makes the folder `dir`, asked again while the share does not answer for a moment; a folder
// there already is EEXIST also where smbnetfs answers the making of one that is there with an
// input-output error.
int MakeFolder(const std::string& dir) {
  return Asking([&] {
    if (mkdir(dir.c_str(), 0777) == 0) return 0;
    if (errno == EIO) {
      struct stat st {};
      if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) errno = EEXIST;
      else errno = EIO;
    }
    return -1;
  });
}

// Removes a folder and every file in it (the owner files of a lock folder moved aside, hidden
// files). A share that removes no open file refuses while another workstation reads one of them:
// the removal is asked again for a while. Whether it is gone.
bool RemoveFolder(const std::string& dir, int attempts = 400) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    std::vector<std::string> names;
    if (!ListFolder(dir, names, true) && errno == ENOENT) return true;
    for (const auto& n : names) unlink((dir + "/" + n).c_str());
    if (rmdir(dir.c_str()) == 0 || errno == ENOENT) return true;
    if (errno == EROFS) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Removes a file; a share that refuses for a moment is asked again. Whether it is gone.
bool RemoveFile(const std::string& path, int attempts = 400) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    if (errno == EROFS) return false;  // not for a moment: the share lets nothing go now
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// What a lock folder holds as far as its owner goes.
struct TOwnerLook {
  bool Read = false;         // the folder could be listed
  bool Gone = false;         // the folder is not there
  std::vector<std::string> Names;  // owner files (normally one)
  std::string Text;          // the first owner file's line
  // What a watcher compares: the owner files' names and the first one's line.
  std::string Key() const {
    std::string k;
    for (const auto& n : Names) k += n + "/";
    return k + Text;
  }
};

TOwnerLook LookAtOwner(const std::string& dir) {
  TOwnerLook look;
  if (!ListFolder(dir, look.Names)) {
    look.Gone = errno == ENOENT;
    return look;
  }
  look.Read = true;
  std::sort(look.Names.begin(), look.Names.end());
  if (!look.Names.empty()) look.Text = ReadSmall(dir + "/" + look.Names.front());
  return look;
}

enum class TOwn { Yes, No, Unknown };

// Whether `dir` holds the owner file `token` and no other.
TOwn OwnOf(const std::string& dir, const std::string& token) {
  std::vector<std::string> names;
  if (!ListFolder(dir, names)) return errno == ENOENT ? TOwn::No : TOwn::Unknown;
  return names.size() == 1 && names.front() == token ? TOwn::Yes : TOwn::No;
}

thread_local THolder gHolder;

// A lock folder this process holds for a handle.
struct THeld {
  std::string Dir;
  std::string Token;
  long long SeenOwn = 0;  // BootMs() before the last look that found the token alone
  bool Lost = false;      // found taken over: left alone from now on
  long long WaitsUntil = 0;  // BootMs() until which its holder waits before using it (its owner line says so)
};

// The lock folders and marks this process holds, by handle, and the beat that keeps them alive.
class TClaims {
 public:
  // The one instance, never destroyed: a fork's child that ends through exit() must not destroy
  // a condition variable its parent's beat thread was waiting on when it forked. The process
  // that started the beat stops it at exit (StopBeat).
  static TClaims& Instance() {
    static TClaims* claims = [] {
      auto* made = new TClaims;
      // A fork copies the mutex as it is: it is held across the fork, so that the child's copy
      // is free and consistent; the child has no beat thread.
      pthread_atfork([] { Instance().FMutex.lock(); }, [] { Instance().FMutex.unlock(); },
                     [] {
                       TClaims& c = Instance();
                       c.FMutex.unlock();
                       c.FBeat = nullptr;
                     });
      return made;
    }();
    return *claims;
  }

  bool Holds(int fd, const std::string& dir) {
    std::lock_guard lock(FMutex);
    const auto it = FHeld.find(fd);
    if (it == FHeld.end()) return false;
    for (const auto& h : it->second)
      if (h.Dir == dir) return true;
    return false;
  }
  // Whether this process holds a lock folder whose owner file is `token` (through any mount of
  // the folder: tokens are this process's own, whatever the path).
  bool HoldsToken(const std::string& token) {
    std::lock_guard lock(FMutex);
    for (const auto& [fd, held] : FHeld)
      for (const auto& h : held)
        if (h.Token == token) return true;
    return false;
  }

  void Add(int fd, const std::string& dir, const std::string& token, long long seenOwn) {
    std::lock_guard lock(FMutex);
    FHeld[fd].push_back({dir, token, seenOwn, false, 0});
    FWatched.erase(dir);
    StartBeat();
  }

  void AddEntry(int fd, const std::string& entry) {
    std::lock_guard lock(FMutex);
    FEntries[fd] = entry;
    StartBeat();
  }
  std::string EntryOf(int fd) {
    std::lock_guard lock(FMutex);
    auto it = FEntries.find(fd);
    return it == FEntries.end() ? std::string() : it->second;
  }
  void DropEntry(int fd) {
    std::string entry;
    {
      std::lock_guard lock(FMutex);
      auto it = FEntries.find(fd);
      if (it == FEntries.end()) return;
      entry = it->second;
      FEntries.erase(it);
    }
    RemoveMark(entry);
  }

  bool StillHolds(int fd) {
    std::vector<std::pair<std::string, std::string>> unsure;
    {
      std::lock_guard lock(FMutex);
      auto it = FHeld.find(fd);
      if (it == FHeld.end()) return true;
      const long long now = BootMs();
      for (const auto& h : it->second) {
        if (h.Lost) return Fail(ERROR_LOCK_VIOLATION);
        if (now - h.SeenOwn > SureFor()) unsure.emplace_back(h.Dir, h.Token);
      }
    }
    for (const auto& [dir, token] : unsure) {
      const long long asked = BootMs();
      const TOwn own = OwnOf(dir, token);
      if (own == TOwn::Unknown) return FailErrno(errno);
      Mark(dir, token, own == TOwn::Yes, asked);
      if (own == TOwn::No) return Fail(ERROR_LOCK_VIOLATION);
    }
    return true;
  }

  // Says (in the lock's owner line, from now and at every beat) that the holder of `dir` waits
  // until `until` (BootMs) before it uses the lock; 0: it waits no more.
  void SetWaitsUntil(int fd, const std::string& dir, long long until) {
    std::string token;
    {
      std::lock_guard lock(FMutex);
      auto it = FHeld.find(fd);
      if (it == FHeld.end()) return;
      for (auto& h : it->second)
        if (h.Dir == dir) {
          h.WaitsUntil = until;
          token = h.Token;
        }
    }
    if (!token.empty()) WriteOwner(dir + "/" + token, 0, false, false, SecondsUntil(until));
  }
  static int SecondsUntil(long long until) { return until > 0 ? int(std::max(0LL, (until - BootMs() + 999) / 1000)) : 0; }

  // Whether every lock folder `fd` (or a key of what was kept) holds is still its own, looked at now.
  bool StillOwnNow(int fd) {
    std::vector<std::pair<std::string, std::string>> held;
    {
      std::lock_guard lock(FMutex);
      auto it = FHeld.find(fd);
      if (it == FHeld.end()) return true;
      for (const auto& h : it->second) {
        if (h.Lost) return Fail(ERROR_CLAIM_LOST);
        held.emplace_back(h.Dir, h.Token);
      }
    }
    for (const auto& [dir, token] : held) {
      const long long asked = BootMs();
      const TOwn own = OwnOf(dir, token);
      if (own == TOwn::Unknown) return FailErrno(errno);
      Mark(dir, token, own == TOwn::Yes, asked);
      if (own == TOwn::No) return Fail(ERROR_CLAIM_LOST);
    }
    return true;
  }

  int Keep(int fd) {
    std::lock_guard lock(FMutex);
    auto held = FHeld.find(fd);
    auto entry = FEntries.find(fd);
    if (held == FHeld.end() && entry == FEntries.end()) return 0;
    const int key = --FLastKept;
    if (held != FHeld.end()) {
      FHeld[key] = std::move(held->second);
      FHeld.erase(held);
    }
    if (entry != FEntries.end()) {
      FEntries[key] = std::move(entry->second);
      FEntries.erase(entry);
    }
    return key;
  }
  bool Kept(const std::string& path) {
    std::lock_guard lock(FMutex);
    for (const auto& [key, held] : FHeld)
      if (key <= kFirstKept)
        for (const auto& h : held)
          if (h.Dir == path) return true;
    for (const auto& [key, entry] : FEntries)
      if (key <= kFirstKept && entry == path) return true;
    return false;
  }

  // Lets go of one lock of `fd`, or of all of them and its open's mark when `dir` is empty.
  void Drop(int fd, const std::string& dir) {
    if (dir.empty()) DropEntry(fd);
    std::vector<THeld> gone;
    {
      std::lock_guard lock(FMutex);
      auto it = FHeld.find(fd);
      if (it == FHeld.end()) return;
      auto& held = it->second;
      for (auto h = held.begin(); h != held.end();) {
        if (dir.empty() || h->Dir == dir) {
          gone.push_back(*h);
          h = held.erase(h);
          if (!dir.empty()) break;
        } else {
          ++h;
        }
      }
      if (held.empty()) FHeld.erase(it);
    }
    for (const auto& h : gone) RemoveOwnLock(h);
  }

  // Whether the lock folder `dir` (whose owner `look` was just read) was left by a maker that is
  // gone; `holder` is told whose it is.
  // `ended` tells that the maker is known to write no more (a process of this computer that no
  // longer runs), not only seen still.
  bool StaleLock(const std::string& dir, const TOwnerLook& look, THolder& holder, bool& ended) {
    ended = false;
    std::string identity;
    long pid = 0;
    int waitsYet = 0;
    ParseOwner(look.Text, identity, pid, &waitsYet);
    Describe(identity, holder);
    holder.WaitsYet = waitsYet;
    // A folder caught between its making and its owner file (or whose owner could not be read
    // this moment) is said as the holder last seen in it.
    if (identity.empty()) RecallHolder(dir, holder);
    else RememberHolder(dir, holder);
    if (!identity.empty() && identity == LocalIdentity()) {
      // This computer's: a process that no longer runs, or this process without the token
      // (a folder its own letting go could not remove), is gone.
      ended = true;
      if (pid > 0 && pid != long(getpid()) && kill(pid_t(pid), 0) != 0 && errno == ESRCH) return true;
      if (pid == long(getpid()) && !look.Names.empty() && !HoldsToken(look.Names.front())) return true;
      ended = false;
    }
    // An empty folder: its maker is between making it and its owner file, or its holder between
    // removing the owner file and the folder; either takes a moment, not a beat.
    const long long stillFor = look.Names.empty() ? gBeatEvery.load() : gStillFor.load();
    // A lock folder taken over from another computer is used only a quarter of the still time (and
    // a moment) later: that is when the lock is free, as far as the one asking is concerned.
    const bool stale = Watch(dir, look.Key(), stillFor, holder);
    if (!holder.ThisComputer && holder.SecondsLeft >= 0)
      holder.SecondsLeft += int((SureFor() + std::min(gBeatEvery.load(), 1000LL) + 999) / 1000);
    return stale;
  }

  // The holder last seen in a lock folder by this thread, for a look that found no owner in it.
  static void RememberHolder(const std::string& dir, const THolder& holder) {
    auto& known = KnownHolders();
    for (auto& [d, h] : known)
      if (d == dir) {
        h = holder;
        return;
      }
    if (known.size() >= 16) known.erase(known.begin());
    known.emplace_back(dir, holder);
  }
  static void RecallHolder(const std::string& dir, THolder& holder) {
    for (const auto& [d, h] : KnownHolders())
      if (d == dir) {
        holder.Computer = h.Computer;
        holder.ThisComputer = h.ThisComputer;
        return;
      }
  }
  static std::vector<std::pair<std::string, THolder>>& KnownHolders() {
    thread_local std::vector<std::pair<std::string, THolder>> known;
    return known;
  }

  // The same for a mark (its own owner file).
  bool StaleMark(const std::string& mark, THolder& holder) {
    const std::string text = ReadSmall(mark);
    std::string identity;
    long pid = 0;
    ParseOwner(text, identity, pid);
    Describe(identity, holder);
    if (!identity.empty() && identity == LocalIdentity() && pid > 0 && pid != long(getpid()) &&
        kill(pid_t(pid), 0) != 0 && errno == ESRCH)
      return true;
    return Watch(mark, text, gStillFor.load(), holder);
  }

  void Forget(const std::string& path) {
    std::lock_guard lock(FMutex);
    FWatched.erase(path);
  }
  // Forgets what was watched at `path` and below it: a gone maker is one seen still for the still
  // time while the share answered.
  void ForgetUnder(const std::string& path) {
    std::lock_guard lock(FMutex);
    for (auto it = FWatched.begin(); it != FWatched.end();)
      it = it->first.compare(0, path.size(), path) == 0 ? FWatched.erase(it) : std::next(it);
  }

  // What could not be removed at once (a share refusing while another workstation reads it): the
  // beat asks again.
  void RemoveLater(const std::string& path, bool folder) {
    std::lock_guard lock(FMutex);
    FLater.push_back({path, folder, 0});
    StartBeat();
  }

 private:
  struct TWatch {
    std::string Key;
    long long Since = 0;  // waits::SteadyMs() when the watcher first saw Key
  };
  struct TLater {
    std::string Path;
    bool Folder = false;
    int Tries = 0;
  };

  // Whether what the watcher sees at `path` (`key`) has stood still for `stillFor` as this
  // process watched it; tells `holder` how long it may still take.
  bool Watch(const std::string& path, const std::string& key, long long stillFor, THolder& holder) {
    std::lock_guard lock(FMutex);
    const long long now = waits::SteadyMs();
    auto [seen, fresh] = FWatched.try_emplace(path, TWatch{key, now});
    if (fresh || seen->second.Key != key) seen->second = TWatch{key, now};
    const long long still = now - seen->second.Since;
    holder.StillMs = still;
    if (!holder.ThisComputer) holder.SecondsLeft = int(std::max(0LL, (stillFor - still + 999) / 1000));
    return still >= stillFor;
  }

  static void Describe(const std::string& identity, THolder& holder) {
    holder.Known = true;
    holder.ThisComputer = !identity.empty() && identity == LocalIdentity();
    holder.Computer = Utf8ToAnsi(ComputerOf(identity));
    holder.SecondsLeft = -1;
  }

  void Mark(const std::string& dir, const std::string& token, bool own, long long asked) {
    std::lock_guard lock(FMutex);
    for (auto& [fd, held] : FHeld)
      for (auto& h : held)
        if (h.Dir == dir && h.Token == token) {
          if (own)
            h.SeenOwn = std::max(h.SeenOwn, asked);
          else
            h.Lost = true;
        }
  }

  // Removes a lock folder this process held, unless it was taken over meanwhile: its owner file,
  // then the folder. What a share will not let go of now is asked again by the beat.
  void RemoveOwnLock(const THeld& h) {
    if (h.Lost) return;
    if (BootMs() - h.SeenOwn > SureFor() && OwnOf(h.Dir, h.Token) == TOwn::No) return;
    if (!RemoveFile(h.Dir + "/" + h.Token)) {
      RemoveLater(h.Dir + "/" + h.Token, false);
      return;
    }
    for (int attempt = 0; attempt < 400; ++attempt) {
      if (rmdir(h.Dir.c_str()) == 0 || errno == ENOENT || errno == EROFS) return;
      if (errno == ENOTEMPTY || errno == EEXIST) {
        // Another owner file: the folder was made anew by someone else; hidden files of sshfs
        // are removed.
        std::vector<std::string> names;
        if (ListFolder(h.Dir, names) && !names.empty()) return;
        std::vector<std::string> hidden;
        ListFolder(h.Dir, hidden, true);
        for (const auto& n : hidden) unlink((h.Dir + "/" + n).c_str());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // An empty lock folder left now is taken over by the next that asks for it after a beat.
  }

  void RemoveMark(const std::string& entry) {
    if (!RemoveFile(entry)) RemoveLater(entry, false);
    RemoveMarksFolder(SysDirOf(entry), {entry.substr(entry.rfind('/') + 1)});
  }

 public:
  // Removes the folder of a file's open marks when no mark is left in it but those named in
  // `removed` (just removed: a Samba server lists a removed file until every handle on it has
  // gone, a moment) or hidden ones. A folder left is removed by the next claim that finds only
  // gone makers' marks in it.
  static void RemoveMarksFolder(const std::string& folder, const std::vector<std::string>& removed) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (rmdir(folder.c_str()) == 0 || errno == ENOENT || errno == EROFS) return;
      const int refused = errno;
      if (refused == ENOTEMPTY || refused == EEXIST) {
        std::vector<std::string> names;
        if (!ListFolder(folder, names)) return;
        for (const auto& n : names)
          if (std::find(removed.begin(), removed.end(), n) == removed.end()) return;  // a live mark
        if (attempt >= 20) {
          std::vector<std::string> hidden;
          ListFolder(folder, hidden, true);
          for (const auto& n : hidden)
            if (HiddenByFuse(n.c_str())) unlink((folder + "/" + n).c_str());
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  // A fork's child has no beat thread of its parent: it starts its own. Called under FMutex.
  void StartBeat() {
    if (FBeatOf == getpid()) return;
    FBeatOf = getpid();
    FStop = false;
    FBeat = new std::thread([this] { Beat(); });
    std::atexit(StopBeat);
  }

  TClaims() = default;
  ~TClaims() = default;

  // At the exit of the process that started the beat: the beat ends before the statics it uses.
  static void StopBeat() {
    TClaims& c = Instance();
    std::thread* beat = nullptr;
    {
      std::lock_guard lock(c.FMutex);
      if (!c.FBeat || c.FBeatOf != getpid()) return;
      c.FStop = true;
      beat = c.FBeat;
      c.FBeat = nullptr;
    }
    c.FWake.notify_all();
    beat->join();
    delete beat;
  }

  void Beat() {
    std::unique_lock lock(FMutex);
    for (unsigned long beat = 1; !FStop; ++beat) {
      FWake.wait_for(lock, std::chrono::milliseconds(gBeatEvery.load()));
      if (FStop) break;
      struct TBeaten {
        std::string Dir, Token;
        long long WaitsUntil;
      };
      std::vector<TBeaten> locks;
      std::vector<std::string> entries;
      for (const auto& [fd, held] : FHeld)
        for (const auto& h : held)
          if (!h.Lost) locks.push_back({h.Dir, h.Token, h.WaitsUntil});
      for (const auto& [fd, entry] : FEntries) entries.push_back(entry);
      std::vector<TLater> later;
      later.swap(FLater);
      lock.unlock();
      // A lock another took over is not beaten for: it is lost, and the handle holding it writes
      // nothing more. The owner file is rewritten, never made: in a folder someone else made
      // anew this process's owner does not come back.
      for (const auto& [dir, token, waitsUntil] : locks) {
        const long long asked = BootMs();
        const TOwn own = OwnOf(dir, token);
        if (own == TOwn::Unknown) continue;
        if (own == TOwn::Yes && WriteOwner(dir + "/" + token, beat, false, false, SecondsUntil(waitsUntil)) != 1)
          continue;
        Mark(dir, token, own == TOwn::Yes, asked);
      }
      for (const auto& e : entries) WriteOwner(e, beat, true);
      for (auto& l : later) {
        const bool gone = l.Folder ? RemoveFolder(l.Path, 1) : RemoveFile(l.Path, 1);
        if (gone && !l.Folder) {
          const std::string folder = SysDirOf(l.Path);
          if (folder.size() > 6 && folder.compare(folder.size() - 6, 6, ".~open") == 0)
            RemoveMarksFolder(folder, {l.Path.substr(l.Path.rfind('/') + 1)});
          else
            rmdir(folder.c_str());  // a lock folder whose owner file went only now
        }
        // Given up after a few minutes' worth of beats: another's next claim removes what a
        // gone maker left.
        if (!gone && ++l.Tries < 60) {
          std::lock_guard relock(FMutex);
          FLater.push_back(l);
        }
      }
      lock.lock();
    }
  }

  std::mutex FMutex;
  std::condition_variable FWake;
  std::unordered_map<int, std::vector<THeld>> FHeld;
  std::unordered_map<int, std::string> FEntries;
  std::unordered_map<std::string, TWatch> FWatched;
  std::vector<TLater> FLater;
  static constexpr int kFirstKept = -2;
  int FLastKept = kFirstKept + 1;
  std::thread* FBeat = nullptr;
  pid_t FBeatOf = 0;
  bool FStop = false;
};

// What takers and makers that are gone left beside the file, removed by the next open of it:
// folders moved aside by a taking over that a share would not let go of at the time, and lock
// folders of processes of this computer that no longer run (killed while they held a lock).
// Only names the coordination gives count.
void SweepLeftBehind(const std::string& sys) {
  const std::string folder = SysDirOf(sys);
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
      RemoveFolder(dir, 20);
      continue;
    }
    const TOwnerLook look = LookAtOwner(dir);
    std::string identity;
    long pid = 0;
    ParseOwner(look.Text, identity, pid);
    if (!look.Read || look.Names.size() != 1 || identity != LocalIdentity() || pid <= 0 || pid == long(getpid()) ||
        kill(pid_t(pid), 0) == 0 || errno != ESRCH)
      continue;
    static std::atomic<unsigned> swept{0};
    const std::string aside = dir + ".~gone" + std::to_string(getpid()) + "-s" + std::to_string(++swept);
    if (rename(dir.c_str(), aside.c_str()) == 0) RemoveFolder(aside, 20);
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
  if (!RemoveFolder(aside, 40)) TClaims::Instance().RemoveLater(aside, true);
  return takenAt;
}

// A folder taken over from a maker only seen still: that maker may have looked at its token just
// before the folder went and then writes (or puts a new file in place of F) without looking again
// for up to SureFor. What the folder stood for is used only once that time (and a moment) has passed
// since the taking over. The wait is the caller's own: told to the operator, with the program's
// windows painted meanwhile.
long long UsableAfter(long long takenAt) { return takenAt + SureFor() + std::min(gBeatEvery.load(), 1000LL); }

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
bool MakeLockDir(int fd, const std::string& dir, bool alone) {
  auto& claims = TClaims::Instance();
  bool gone = false;
  // When this call took the folder over from a maker only seen still: the lock, made and beaten,
  // is used only once that maker's last look has run out (WaitOutTakenOver).
  long long takenAt = 0;
  THolder takenFrom;
  for (int attempt = 0; attempt < 3; ++attempt) {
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
      return FailWriting(dir + "/" + token, err);
    }
    // A folder there already (MakeFolder tells one the share answered with an input-output error
    // for).
    const int made = errno;
    if (made != EEXIST) {
      // The share does not answer: what was watched of the holder until now does not count (its
      // writes may be held in its client of the share until the server is back).
      claims.ForgetUnder(dir);
      return FailWriting(dir, made);
    }
    const TOwnerLook look = LookAtOwner(dir);
    if (look.Gone) {
      gone = true;
      continue;  // let go of meanwhile: made again
    }
    gone = false;
    THolder holder;
    bool ended = false;
    const bool stale = claims.StaleLock(dir, look, holder, ended);
    gHolder = holder;
    if (!stale) return Fail(ERROR_LOCK_VIOLATION);
    // A gone maker's: taken over.
    if (const long long at = TakeOver(dir, ended); at > 0) {
      takenAt = at;
      takenFrom = holder;
    }
    claims.Forget(dir);
  }
  // A folder said to be there that is not, again and again: no one holds the lock; the share
  // refuses to make it (sshfs answers a refused mkdir as "exists" where it may look at the path).
  if (gone) return FailWriting(dir, EACCES);
  return Fail(ERROR_LOCK_VIOLATION);
}

// Whether a live open other than `fd`'s own mark is among the file's marks. Marks of gone
// makers are removed.
bool OthersMarked(int fd, const std::string& sys, bool ignoreKept) {
  auto& claims = TClaims::Instance();
  const std::string own = claims.EntryOf(fd);
  const std::string folder = OpensFolder(sys);
  std::vector<std::string> names;
  if (!ListFolder(folder, names)) {
    if (errno == ENOENT) return false;
    claims.ForgetUnder(folder);
    return true;  // the marks cannot be read now: an open may be among them
  }
  bool others = false, ownThere = false;
  std::vector<std::string> gone;
  for (const auto& n : names) {
    const std::string m = folder + "/" + n;
    THolder holder;
    if (m == own || (ignoreKept && claims.Kept(m))) {
      ownThere = true;
    } else if (!claims.StaleMark(m, holder)) {
      others = true;
      if (!gHolder.Known || holder.SecondsLeft > gHolder.SecondsLeft) gHolder = holder;
    } else {
      RemoveFile(m, 40);
      claims.Forget(m);
      gone.push_back(n);
    }
  }
  if (!others && !ownThere) TClaims::RemoveMarksFolder(folder, gone);  // only gone makers' marks
  return others;
}

// Whether someone else holds the file alone. A gone maker's claim (a pack or a conversion whose
// computer stood still for the still time, or a process of this computer that ended) is taken
// over, so that its maker, should it wake, finds its claim lost and puts nothing in place of the
// file (ReplaceHeld, SwapHeld: StillOwn); the file is used only once that maker's last look has run
// out.
bool OtherAlone(int fd, const std::string& sys, bool ignoreKept) {
  auto& claims = TClaims::Instance();
  const std::string alone = AloneDir(sys);
  if (fd >= 0 && claims.Holds(fd, alone)) return false;
  if (ignoreKept && claims.Kept(alone)) return false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const TOwnerLook look = LookAtOwner(alone);
    if (look.Gone) return false;
    if (!look.Read) return FolderThere(alone);  // there, but it cannot be read now: held
    THolder holder;
    bool ended = false;
    if (!claims.StaleLock(alone, look, holder, ended)) {
      gHolder = holder;
      return true;
    }
    const long long takenAt = TakeOver(alone, ended);
    claims.Forget(alone);
    if (takenAt > 0) WaitOutTakenOver(takenAt, holder, true);
  }
  return FolderThere(alone);
}

}  // namespace

std::chrono::milliseconds BeatEvery() { return std::chrono::milliseconds(gBeatEvery.load()); }

void SetBeat(std::chrono::milliseconds beat, std::chrono::milliseconds stillFor) {
  gBeatEvery = beat.count();
  gStillFor = stillFor.count();
}

int OnUserSpaceFileSystem(const std::string& folder) {
  constexpr long kFuseMagic = 0x65735546;
  struct statfs fs {};
  if (statfs(folder.c_str(), &fs) != 0) return -1;
  return long(fs.f_type) == kFuseMagic ? 1 : 0;
}

std::string AcrossPathOf(const std::string& sys) {
  return OnUserSpaceFileSystem(SysDirOf(sys)) == 1 ? sys : std::string();
}

bool NameComing(const std::string& sys) {
  if (FolderThere(AloneDir(sys))) return true;
  // The share's own listing has the name although a look at it here found none: this computer
  // keeps what it learnt of the name for a moment (the kernel's cache of a user-space file
  // system's names), from before another computer put a new file in its place.
  std::vector<std::string> names;
  const std::size_t slash = sys.rfind('/');
  return ListFolder(SysDirOf(sys), names) &&
         std::find(names.begin(), names.end(), sys.substr(slash == std::string::npos ? 0 : slash + 1)) != names.end();
}

bool ClaimOpen(int fd, const std::string& sys, bool exclusive) {
  gHolder = THolder();
  auto& claims = TClaims::Instance();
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
  gHolder = THolder();
  return OthersMarked(fd, sys, ignoreKept) || OtherAlone(fd, sys, ignoreKept);
}

bool LockRange(int fd, const std::string& sys, Int64 offset, Int64 length, bool wait) {
  gHolder = THolder();
  const std::string dir = LockDirName(sys, offset, length);
  // A range this open holds already is held again, as its byte-range lock is.
  if (TClaims::Instance().Holds(fd, dir)) return true;
  for (;;) {
    if (MakeLockDir(fd, dir, false)) return true;
    if (!wait || GetLastError() != ERROR_LOCK_VIOLATION) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void UnlockRange(int fd, const std::string& sys, Int64 offset, Int64 length) {
  TClaims::Instance().Drop(fd, LockDirName(sys, offset, length));
}

bool StillHolds(int fd) { return TClaims::Instance().StillHolds(fd); }

bool StillOwn(int fd) { return TClaims::Instance().StillOwnNow(fd); }

void Release(int fd) { TClaims::Instance().Drop(fd, std::string()); }

int Keep(int fd) { return TClaims::Instance().Keep(fd); }

void ReleaseKept(int key) {
  if (key != 0) TClaims::Instance().Drop(key, std::string());
}

THolder LastHolder() { return gHolder; }

void ForgetHolder() { gHolder = THolder(); }

}  // namespace coordination
