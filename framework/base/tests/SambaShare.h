// A real network share for tests: a Samba server (smbd) of the test's own on 127.0.0.1 (its own
// configuration, state folders and port), mounted through the user-space SMB client smbnetfs
// (FUSE, with direct I/O, as a desktop without a kernel SMB client mounts it) once per
// workstation. The server and the clients are started and stopped by their process ids. Where
// /dev/fuse, smbd, smbnetfs or fusermount3 is missing, Skipped() says why, in plain words, and
// nothing is started.
//
//   share_test::TSambaShare share(2);
//   if (!share.Skipped().empty()) GTEST_SKIP() << share.Skipped();
//   share.Folder(0)  // the share's root as the first workstation sees it, with a final '/'
//   share.Served()   // the same folder on the server's disk
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/base/tests/ChildProcess.h"

namespace share_test {

constexpr long kFuseMagic = 0x65735546;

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

class TSambaShare {
 public:
  // How long the server and a client may take to come up or go: only a hung one takes longer.
  static constexpr std::chrono::seconds kDeadline{60};

  explicit TSambaShare(int workstations) {
    if (!Executable("/usr/sbin/smbd") || !Executable("/usr/bin/smbnetfs") || !Executable("/usr/bin/fusermount3")) {
      FSkipped = "samba, smbnetfs or fuse3 is not installed (tools/packages.txt lists them)";
      return;
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
      FSkipped = "/dev/fuse is missing here: no FUSE file system can be mounted";
      return;
    }
    const std::string root = AnsiToUtf8(FDir.Path());
    for (const char* d : {"run", "lock", "state", "cache", "private", "ncalrpc", "share"})
      mkdir((root + d).c_str(), 0755);
    chmod((root + "share").c_str(), 0777);
    FPort = FreePort();
    WriteText(root + "smb.conf",
              "[global]\n"
              "  workgroup = WORKGROUP\n"
              "  server role = standalone server\n"
              "  map to guest = Bad User\n"
              "  smb ports = " + std::to_string(FPort) + "\n"
              "  interfaces = 127.0.0.1\n"
              "  bind interfaces only = yes\n"
              "  pid directory = " + root + "run\n"
              "  lock directory = " + root + "lock\n"
              "  state directory = " + root + "state\n"
              "  cache directory = " + root + "cache\n"
              "  private dir = " + root + "private\n"
              "  ncalrpc dir = " + root + "ncalrpc\n"
              "  log file = " + root + "smbd.log\n"
              "  load printers = no\n"
              "  printcap name = /dev/null\n"
              "  disable spoolss = yes\n"
              "  server min protocol = SMB2\n"
              "[reg]\n"
              "  path = " + root + "share\n"
              "  read only = no\n"
              "  guest ok = yes\n"
              "  force user = root\n");
    if (!StartServer()) {
      FSkipped = "smbd did not start (see " + root + "smbd.out)";
      return;
    }
    for (int i = 0; i < workstations; ++i) {
      const std::string home = root + "ws" + std::to_string(i) + "/";
      const std::string mount = root + "mnt" + std::to_string(i);
      mkdir(home.c_str(), 0755);
      mkdir((home + ".smb").c_str(), 0755);
      mkdir(mount.c_str(), 0755);
      WriteText(home + ".smb/smb.conf", "[global]\n  client min protocol = SMB2\n  workgroup = WORKGROUP\n");
      WriteText(home + ".smb/smbnetfs.conf",
                "auth \"guest\" \"\"\nsmb_query_browsers \"false\"\nsmb_timeout \"2000\"\n");
      std::vector<std::string> env{"HOME=" + home, "PATH=/usr/bin:/bin"};
      const pid_t client = child_process::Spawn(
          {"/usr/bin/smbnetfs", mount, "-f", "-o", "config=" + home + ".smb/smbnetfs.conf,direct_io"},
          home + "smbnetfs.out", &env);
      FClients.push_back(client);
      FMounts.push_back(mount);
      const std::string folder = mount + "/127.0.0.1:" + std::to_string(FPort) + "/reg";
      if (!WaitFor([&] {
            struct statfs fs {};
            struct stat st {};
            return statfs(mount.c_str(), &fs) == 0 && long(fs.f_type) == kFuseMagic &&
                   stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
          })) {
        FSkipped = "smbnetfs did not mount the share (see " + home + "smbnetfs.out)";
        return;
      }
      FFolders.push_back(Utf8ToAnsi(folder + "/"));
    }
  }

  ~TSambaShare() {
    for (std::size_t i = 0; i < FClients.size(); ++i) {
      const pid_t unmount = child_process::Spawn({"/usr/bin/fusermount3", "-u", "-z", FMounts[i]}, "/dev/null");
      child_process::Wait(unmount, kDeadline);
      child_process::Kill(FClients[i], SIGTERM, kDeadline);
    }
    if (FServer > 0) child_process::Kill(FServer, SIGTERM, kDeadline);
  }
  TSambaShare(const TSambaShare&) = delete;
  TSambaShare& operator=(const TSambaShare&) = delete;

  // Stops the server, as a file server that goes down; the clients stay mounted and their calls
  // fail until it is back.
  void StopServer() {
    if (FServer > 0) child_process::Kill(FServer, SIGTERM, kDeadline);
    FServer = -1;
  }
  // Starts the server (again), on the same port and folders; true once it accepts connections.
  bool StartServer() {
    const std::string root = AnsiToUtf8(FDir.Path());
    FServer = child_process::Spawn(
        {"/usr/sbin/smbd", "--foreground", "--debug-stdout", "-s", root + "smb.conf"}, root + "smbd.out");
    return FServer > 0 && WaitFor([&] { return Accepts(FPort); });
  }

  // Empty when the share is up; else why the test is skipped.
  const std::string& Skipped() const { return FSkipped; }
  // The share's folder as workstation `i` sees it, with a final '/'.
  const AnsiString& Folder(int i) const { return FFolders[std::size_t(i)]; }
  // The share's folder on the server's own disk, with a final '/'.
  AnsiString Served() const { return FDir.Path() + "share/"; }

 private:
  template <typename F>
  static bool WaitFor(F ready) {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!ready()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  TTempDirectory FDir{"share"};
  std::string FSkipped;
  int FPort = -1;
  pid_t FServer = -1;
  std::vector<pid_t> FClients;
  std::vector<std::string> FMounts;
  std::vector<AnsiString> FFolders;
};

}  // namespace share_test
