// What the tests' real network shares have in common: a server of the test's own on 127.0.0.1,
// in a folder of the test's own, on a port nobody listens on, mounted through a user-space
// client (FUSE) once per workstation. TShare is what a test asks of any of them (SambaShare.h,
// SshShare.h; AnyShare.h runs one test through each).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/base/tests/ChildProcess.h"

// Where a test begins with a share: skips it where the share cannot be had on this machine (a
// package or /dev/fuse missing), fails it where the share's programs are there but it did not come
// up (a server that does not start hides every fault the test looks for).
#define BR_SHARE_UP_OR_SKIP(share)                                           \
  do {                                                                       \
    if (!(share).Broken().empty()) FAIL() << (share).Broken();               \
    if (!(share).Skipped().empty()) GTEST_SKIP() << (share).Skipped();       \
  } while (0)

namespace share_test {

constexpr long kFuseMagic = 0x65735546;

// How long a server or a client may take to come up or go: only a hung one takes longer.
constexpr std::chrono::seconds kDeadline{60};

inline bool Executable(const char* path) { return access(path, X_OK) == 0; }

// A port no one listens on now, on 127.0.0.1.
inline int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  int port = -1;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

inline bool Accepts(int port) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(std::uint16_t(port));
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

inline void WriteText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return;
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

// Waits until `ready()` (checked every 20 ms) or the deadline; whether it became ready.
template <typename F>
bool WaitFor(F ready) {
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A share as a test sees it.
class TShare {
 public:
  virtual ~TShare() = default;
  TShare(const TShare&) = delete;
  TShare& operator=(const TShare&) = delete;

  // Empty when the share is up or its programs are there but it did not come up (Broken); else
  // why the test is skipped (a program or /dev/fuse is missing here).
  const std::string& Skipped() const { return FSkipped; }
  // Why the share did not come up although its programs are installed: the test fails.
  const std::string& Broken() const { return FBroken; }
  // The share's folder as workstation `i` sees it, with a final '/'.
  const AnsiString& Folder(int i) const { return FFolders[std::size_t(i)]; }
  // The share's folder on the server's own disk, with a final '/'.
  virtual AnsiString Served() const { return FDir.Path() + "share/"; }

  // Stops the server, as a file server that goes down; the clients stay mounted and their calls
  // fail until it is back.
  virtual void StopServer() = 0;
  // Starts the server (again), on the same port and folders; true once it accepts connections.
  virtual bool StartServer() = 0;

  // Kills workstation i's client of the share (SIGKILL: a crashed client, a laptop's network
  // gone), leaving its mount point dead; every call through it fails until StartClient.
  void KillClient(int i) {
    child_process::Kill(FClients[std::size_t(i)], SIGKILL, kDeadline);
    FClients[std::size_t(i)] = -1;
  }
  // Mounts workstation i's client again at the same place (the dead mount is taken away first);
  // true once the share's files show through it again.
  bool StartClient(int i) { return MountClientAgain(i) && WaitFor([&] { return Mounted(i); }) && MountsAnswer(); }
  // The same, true as soon as the mount point is the client's again, before the client has found
  // the share and its files (as an operator's desktop mounts a share again while the program waits
  // on the screen).
  bool MountClientAgain(int i) {
    const std::string& mount = FMounts[std::size_t(i)];
    const pid_t unmount = child_process::Spawn({"/usr/bin/fusermount3", "-u", "-z", mount}, "/dev/null");
    child_process::Wait(unmount, kDeadline);
    FClients[std::size_t(i)] = SpawnClient(i);
    return FClients[std::size_t(i)] > 0 && WaitFor([&] {
             struct statfs fs {};
             return statfs(mount.c_str(), &fs) == 0 && long(fs.f_type) == kFuseMagic;
           });
  }

 protected:
  TShare() = default;

  // Starts workstation i's client (mounting FMounts[i]); its process id, or -1.
  virtual pid_t SpawnClient(int i) = 0;
  // Whether workstation i's mount shows the share's folder.
  virtual bool Mounted(int i) const = 0;

  // Unmounts every client and stops it.
  void StopClients() {
    for (std::size_t i = 0; i < FClients.size(); ++i) {
      const pid_t unmount = child_process::Spawn({"/usr/bin/fusermount3", "-u", "-z", FMounts[i]}, "/dev/null");
      child_process::Wait(unmount, kDeadline);
      if (FClients[i] > 0) child_process::Kill(FClients[i], SIGTERM, kDeadline);
    }
  }

  // Whether every workstation's mount answers again and shows each file of the served folder (a
  // client refuses calls, or finds no file, for a moment after it lost its server).
  bool MountsAnswer() const {
    return WaitFor([&] {
      std::vector<AnsiString> served;
      if (!FileSystem().ListDirectory(Served(), served)) return false;
      for (const AnsiString& folder : FFolders)
        for (const AnsiString& name : served) {
          TFileInfo info;
          if (!FileSystem().PathInfo(Served() + name, info) || info.IsDirectory) continue;
          if (!FileSystem().PathInfo(folder + name, info)) return false;
        }
      return true;
    });
  }

  // The test's own folder: the server's files, the served folder "share/", the mount points.
  std::string Root() const { return AnsiToUtf8(FDir.Path()); }

  TTempDirectory FDir{"share"};
  std::string FSkipped;
  std::string FBroken;
  std::vector<AnsiString> FFolders;
  std::vector<pid_t> FClients;
  std::vector<std::string> FMounts;
};

// The names in the share's served folder once the marks and lock folders the program removes
// are gone: a Samba server lists a removed mark until the client that had it open lets it go (a
// while after), and the next open and close of `path` on its own, as a later claim does, takes
// the folder away then. Waits at most the long deadline.
inline std::vector<AnsiString> LeftOnceSettled(const TShare& share, const AnsiString& path, const AnsiString& name) {
  std::vector<AnsiString> left;
  WaitFor([&] {
    FileClose(FileOpen(path, fmOpenRead | fmShareExclusive));
    left.clear();
    FileSystem().ListDirectory(share.Served(), left);
    std::sort(left.begin(), left.end());
    return left == std::vector<AnsiString>{name};
  });
  return left;
}

}  // namespace share_test
