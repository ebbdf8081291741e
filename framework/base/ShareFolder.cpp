// The names beside a file, owner lines, and the calls on the share's folder the coordination
// makes (ShareParts.h).
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "framework/base/FileSystem.h"
#include "framework/base/Host.h"
#include "framework/base/Text.h"
#include "framework/base/ShareParts.h"

namespace coordination::parts {

namespace {
// The beat in milliseconds; atomic, as is the still time below, so SetBeat can change both while
// other threads read them.
std::atomic<long long> gBeatEvery{5000};
std::atomic<long long> gStillFor{60000};
}  // namespace

}  // namespace coordination::parts

namespace coordination {

void SetBeat(std::chrono::milliseconds beat, std::chrono::milliseconds stillFor) {
  parts::gBeatEvery = beat.count();
  parts::gStillFor = stillFor.count();
}

std::chrono::milliseconds BeatEvery() { return std::chrono::milliseconds(parts::gBeatEvery.load()); }

}  // namespace coordination

namespace coordination::parts {

long long BeatMs() { return gBeatEvery.load(); }
long long StillMs() { return gStillFor.load(); }
// With the default still time of 60000 ms this gives 15000 ms.
long long SureFor() { return gStillFor.load() / 4; }
long long BootMs() { return waits::BootMs(); }
// The beat counts for at most one second here, so with the defaults the result is takenAt + 15000
// + min(5000, 1000) = takenAt + 16000.
long long UsableAfter(long long takenAt) { return takenAt + SureFor() + std::min(gBeatEvery.load(), 1000LL); }

// It returns false so that callers can write `return Fail(code)` and leave the cause in the last
// error.
bool Fail(DWORD code) {
  SetLastError(code);
  return false;
}
bool FailErrno(int err) { return Fail(ErrorFromErrno(err)); }
bool FailWriting(const std::string& path, int err) { return Fail(WriteRefusal(path, err)); }


// For example, sys "/m/a.dat" with offset 0 and length 100 gives "/m/a.dat.~lock0-100".
std::string LockDirName(const std::string& sys, Int64 offset, Int64 length) {
  return sys + ".~lock" + std::to_string(offset) + "-" + std::to_string(length);
}
std::string OpensFolder(const std::string& sys) { return sys + ".~open"; }
std::string AloneDir(const std::string& sys) { return sys + ".~alone"; }

const std::string& LocalIdentity() { return HostIdentity(); }
std::string ComputerOf(const std::string& identity) { return ComputerOfIdentity(identity); }

// The counter is pre-incremented, so the first token is "<identity>-<pid>-1". IdentityOfToken
// splits on the last two dashes, so an identity that itself holds dashes still parses.
std::string NewToken() {
  static std::atomic<unsigned long> made{0};
  return LocalIdentity() + "-" + std::to_string(getpid()) + "-" + std::to_string(++made);
}

std::string OwnerLine(unsigned long beat, int waitsYet) {
  char count[48];
  // The beat is zero-padded to 20 digits and the wait is clamped to 0..99999 and padded to 5. So
  // for one identity and pid every line has the same length, which lets WriteOwner rewrite in
  // place without truncating. Beat 42 with wait 7 gives "00000000000000000042 W00007".
  std::snprintf(count, sizeof count, "%020lu W%05d", beat, std::clamp(waitsYet, 0, 99999));
  return LocalIdentity() + " " + std::to_string(getpid()) + " " + count + "\n";
}

void ParseOwner(const std::string& owner, std::string& identity, long& pid, int* waitsYet) {
  std::istringstream words(owner);
  pid = 0;
  words >> identity >> pid;
  std::string beat, wait;
  words >> beat >> wait;
  // The wait is read only from a word that starts with 'W' and has more after it: "W00007" gives
  // 7, a missing or bare word gives 0. pid stays 0 when the line has no second word.
  if (waitsYet) *waitsYet = wait.size() > 1 && wait[0] == 'W' ? std::atoi(wait.c_str() + 1) : 0;
}

// A single read of at most 299 bytes: a longer file comes back cut short.
std::string ReadSmall(const std::string& path) {
  char text[300] = {};
  const int fd = Asking([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) return {};
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  return n > 0 ? std::string(text, std::size_t(n)) : std::string();
}

int WriteOwner(const std::string& path, unsigned long beat, bool create, bool exclusive, int waitsYet) {
  const std::string text = OwnerLine(beat, waitsYet);
  // There is no O_TRUNC: pwrite at offset 0 lays the new line over the old one of equal length.
  const int flags = O_WRONLY | O_CLOEXEC | (create ? O_CREAT : 0) | (exclusive ? O_EXCL : 0);
  int fd = Asking([&] { return open(path.c_str(), flags, 0666); });
  // An owner file is named after a token of this process's own: one there already when it is made
  // exclusively is this process's, made by an asking the share answered with an input-output error
  // after it had done it.
  if (fd < 0 && exclusive && errno == EEXIST) fd = Asking([&] { return open(path.c_str(), O_WRONLY | O_CLOEXEC); });
  // A missing file counts as 0 only when it was not to be created; every other failure is -1.
  if (fd < 0) return errno == ENOENT && !create ? 0 : -1;
  const bool written = Asking([&] { return int(pwrite(fd, text.data(), text.size(), 0)); }) == int(text.size());
  // The write's errno is kept across close. A failed write reports its own cause; after a good
  // write, a failing close's errno stands.
  const int err = errno;
  const bool closed = close(fd) == 0;
  errno = written ? errno : err;
  return written && closed ? 1 : -1;
}

// 12 is the length of ".fuse_hidden".
bool HiddenByFuse(const char* name) { return std::strncmp(name, ".fuse_hidden", 12) == 0; }

bool ListFolder(const std::string& dir, std::vector<std::string>& names, bool hidden) {
  names.clear();
  DIR* d = nullptr;
  // The lambda turns opendir's pointer into 0 or -1, which is the result Asking judges.
  Asking([&] {
    d = opendir(dir.c_str());
    return d ? 0 : -1;
  });
  if (!d) return false;
  // readdir returns null both at the end and on error, and only errno set during the loop tells
  // them apart.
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

bool FolderThere(const std::string& dir) {
  struct stat st {};
  return Asking([&] { return stat(dir.c_str(), &st); }) == 0 && S_ISDIR(st.st_mode);
}

int MakeFolder(const std::string& dir) {
  return Asking([&] {
    if (mkdir(dir.c_str(), 0777) == 0) return 0;
    if (errno == EIO) {
      struct stat st {};
      // When stat fails too, its own errno is replaced by EIO, so the caller sees the mkdir
      // failure.
      errno = stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? EEXIST : EIO;
    }
    return -1;
  });
}

bool RemoveFolder(const std::string& dir, const waits::TBudget* budget) {
  // Without a budget, TAgain still gets kShareLetGo, but the `!budget` test ends the loop after
  // one attempt.
  waits::TAgain again(budget ? *budget : waits::kShareLetGo);
  for (;;) {
    std::vector<std::string> names;
    // Hidden sshfs files are listed as well, so they are unlinked too. Unlink failures are
    // ignored; only rmdir decides the result.
    if (!ListFolder(dir, names, true) && errno == ENOENT) return true;
    for (const auto& n : names) unlink((dir + "/" + n).c_str());
    if (rmdir(dir.c_str()) == 0 || errno == ENOENT) return true;
    if (errno == EROFS || !budget || !again.Next()) return false;
  }
}

bool RemoveFile(const std::string& path, const waits::TBudget* budget) {
  waits::TAgain again(budget ? *budget : waits::kShareLetGo);
  for (;;) {
    if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    // EROFS is not for a moment: the share lets nothing go now.
    if (errno == EROFS || !budget || !again.Next()) return false;
  }
}

void RemoveMarksFolder(const std::string& folder, const std::vector<std::string>& removed) {
  waits::TAgain again(waits::kMarksLetGo);
  for (;;) {
    // EROFS ends the attempt at once; other refusals are retried until kMarksLetGo runs out.
    if (rmdir(folder.c_str()) == 0 || errno == ENOENT || errno == EROFS) return;
    const int refused = errno;
    if (refused == ENOTEMPTY || refused == EEXIST) {
      std::vector<std::string> names;
      // Any name not in `removed` is a live mark, and the folder is left in place.
      if (!ListFolder(folder, names)) return;
      for (const auto& n : names)
        if (std::find(removed.begin(), removed.end(), n) == removed.end()) return;  // a live mark
      // Files sshfs hides stay after a while only where nothing has them open any more.
      if (again.Elapsed() >= waits::kMarksLetGo.Total.count() / 5) {
        std::vector<std::string> hidden;
        ListFolder(folder, hidden, true);
        for (const auto& n : hidden)
          if (HiddenByFuse(n.c_str())) unlink((folder + "/" + n).c_str());
      }
    }
    if (!again.Next()) return;
  }
}

// For example, Names {"h-1-1"} and Text "L" give "h-1-1/L". Stamp is added only when the folder
// has no names.
std::string TOwnerLook::Key() const {
  std::string k;
  for (const auto& n : Names) k += n + "/";
  return k + Text + (Names.empty() ? Stamp : std::string());
}

TOwnerLook LookAtOwner(const std::string& dir) {
  TOwnerLook look;
  if (!ListFolder(dir, look.Names)) {
    look.Gone = errno == ENOENT;
    return look;
  }
  look.Read = true;
  // Sorting makes the front name, and so the Text read, the same on every look at an unchanged
  // folder.
  std::sort(look.Names.begin(), look.Names.end());
  if (!look.Names.empty()) {
    look.Text = ReadSmall(dir + "/" + look.Names.front());
  } else {
    // An empty folder is told from the one of the same name made before it by when it changed:
    // a watcher must not count a new maker's moment before its owner file as the old one's stillness.
    struct stat st {};
    // The stamp is the inode, then ctime seconds.nanoseconds, then mtime nanoseconds. A folder
    // that could not be stat'ed keeps an empty stamp.
    if (stat(dir.c_str(), &st) == 0)
      look.Stamp = std::to_string(st.st_ino) + ":" + std::to_string(st.st_ctim.tv_sec) + "." +
                   std::to_string(st.st_ctim.tv_nsec) + ":" + std::to_string(st.st_mtim.tv_nsec);
  }
  return look;
}

// For example, "host-a-12-3" gives pid 12 and identity "host-a". A name with fewer than two
// dashes, or one at its start, gives "".
std::string IdentityOfToken(const std::string& name, long* pid) {
  const std::size_t last = name.rfind('-');
  if (last == std::string::npos || last == 0) return std::string();
  const std::size_t middle = name.rfind('-', last - 1);
  if (middle == std::string::npos || middle == 0) return std::string();
  if (pid) *pid = std::atol(name.c_str() + middle + 1);
  return name.substr(0, middle);
}

TOwn OwnOf(const std::string& dir, const std::string& token) {
  std::vector<std::string> names;
  // Listing failures other than ENOENT give Unknown; Yes needs the token to be the only visible
  // name.
  if (!ListFolder(dir, names)) return errno == ENOENT ? TOwn::No : TOwn::Unknown;
  return names.size() == 1 && names.front() == token ? TOwn::Yes : TOwn::No;
}

void GuardForks() {
  // Function-local static initialisation registers the handlers once, even when many threads call
  // this.
  static const bool guarded = [] {
    pthread_atfork(
        [] {
          // Prepare takes the three mutexes in the fixed order (beat, held claims, watcher), so no
          // thread holds one of them mid-change at the fork.
          TBeat::Instance().Mutex().lock();
          THeldClaims::Instance().Mutex().lock();
          TWatcher::Instance().Mutex().lock();
        },
        [] {
          // The parent releases them in reverse order.
          TWatcher::Instance().Mutex().unlock();
          THeldClaims::Instance().Mutex().unlock();
          TBeat::Instance().Mutex().unlock();
        },
        [] {
          TWatcher::Instance().Mutex().unlock();
          THeldClaims::Instance().Mutex().unlock();
          TBeat::Instance().Mutex().unlock();
          // Threads do not survive a fork, so the child forgets its parent's beat thread and
          // TBeat::Start can begin a new one.
          TBeat::Instance().ForgetThreadInChild();
        });
    return true;
  }();
  (void)guarded;
}

}  // namespace coordination::parts
