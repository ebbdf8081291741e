// A real network share for tests reached over SSH: an OpenSSH server (sshd) of the test's own on
// 127.0.0.1 (its own configuration, host key, authorized key and port, for the user the test runs
// as), mounted through the user-space SFTP client sshfs (FUSE, with direct I/O) once per
// workstation. The server and the clients are started and stopped by their process ids. Where
// /dev/fuse, sshd, ssh-keygen, sshfs or fusermount3 is missing, Skipped() says why, in plain words,
// and nothing is started.
//
//   share_test::TSshShare share(2);
//   BR_SHARE_UP_OR_SKIP(share);
//   share.Folder(0)  // the share's root as the first workstation sees it, with a final '/'
//   share.Served()   // the same folder on the server's disk
//
// sshfs keeps what it learnt of names and attributes (sizes among them) for 20 seconds unless it
// is told not to (dir_cache=no): a workstation then sees another's appends only that late. The
// mounts here keep nothing, as a workstation sharing registers must be set up, unless the test
// asks for sshfs as it mounts by default (`cached`); `reconnect` lets a mount outlive a stop of
// the server, as a mounted SMB share does. The mounts give up on a server that stops answering
// after kAliveInterval × kAliveCount seconds (ServerAliveInterval, ServerAliveCountMax), well
// under the still time of the tests that stop a server while a workstation holds a lock, as an
// office's mounts give up well under the program's minute: a client holds no write longer.
#pragma once

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/base/tests/ShareServer.h"

namespace share_test {

class TSshShare : public TShare {
 public:
  static constexpr int kAliveInterval = 1;
  static constexpr int kAliveCount = 3;

  // `served`, when given, is a folder another server of the test serves too (TMixedShare): this
  // one serves it as well, instead of a folder of its own.
  explicit TSshShare(int workstations, bool cached = false, const std::string& served = std::string())
      : FCached(cached), FServedPath(served) {
    if (!Executable("/usr/sbin/sshd") || !Executable("/usr/bin/ssh-keygen") || !Executable("/usr/bin/ssh") ||
        !Executable("/usr/bin/sshfs") || !Executable("/usr/bin/fusermount3")) {
      FSkipped =
          "openssh-server, openssh-client, sshfs or fuse3 is not installed (tools/packages.txt lists them)";
      return;
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
      FSkipped = "/dev/fuse is missing here: no FUSE file system can be mounted";
      return;
    }
    const passwd* user = getpwuid(geteuid());
    if (!user || !user->pw_name) {
      FSkipped = "the user this test runs as has no name to log in over SSH with";
      return;
    }
    const std::string root = Root();
    mkdir((root + "share").c_str(), 0755);
    if (FServedPath.empty()) FServedPath = root + "share";
    FUser = user->pw_name;
    for (const char* key : {"host_key", "client_key"}) {
      const pid_t keygen = child_process::Spawn(
          {"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "share test", "-f", root + key},
          root + key + ".out");
      if (!child_process::Wait(keygen, kDeadline).Ok()) {
        FBroken = "ssh-keygen made no key (see " + root + key + ".out)";
        return;
      }
    }
    std::ifstream clientKey(root + "client_key.pub");
    std::stringstream authorized;
    authorized << clientKey.rdbuf();
    WriteText(root + "authorized_keys", authorized.str());
    // sshd started by root separates its privileges in a folder of the system, which the
    // system's own service makes when it starts.
    if (geteuid() == 0) mkdir("/run/sshd", 0755);
    FPort = FreePort();
    WriteText(root + "sshd_config",
              "ListenAddress 127.0.0.1:" + std::to_string(FPort) + "\n"
              "HostKey " + root + "host_key\n"
              "AuthorizedKeysFile " + root + "authorized_keys\n"
              "PidFile none\n"
              "StrictModes no\n"
              "UsePAM no\n"
              "PubkeyAuthentication yes\n"
              "PasswordAuthentication no\n"
              "KbdInteractiveAuthentication no\n"
              "PermitRootLogin prohibit-password\n"
              "AllowUsers " + FUser + "\n"
              "UseDNS no\n"
              "PrintMotd no\n"
              "X11Forwarding no\n"
              "MaxStartups 100\n"
              "Subsystem sftp internal-sftp\n");
    if (!StartServer()) {
      FBroken = "sshd did not start (see " + root + "sshd.out)";
      return;
    }
    for (int i = 0; i < workstations; ++i) {
      const std::string home = root + "ws" + std::to_string(i) + "/";
      const std::string mount = root + "mnt" + std::to_string(i);
      mkdir(home.c_str(), 0755);
      mkdir(mount.c_str(), 0755);
      FMounts.push_back(mount);
      FClients.push_back(SpawnClient(i));
      if (!WaitFor([&] { return Mounted(i); })) {
        FBroken = "sshfs did not mount the share (see " + home + "sshfs.out)";
        return;
      }
      FFolders.push_back(Utf8ToAnsi(mount + "/"));
    }
  }

  ~TSshShare() override {
    StopClients();
    StopServer();
  }

  // Stops the listening server and the sessions it serves the workstations by (each a process of
  // its own that outlives the listener).
  void StopServer() override {
    if (FServer <= 0) return;
    std::vector<pid_t> sessions;
    ChildrenOf(FServer, sessions);
    child_process::Kill(FServer, SIGTERM, kDeadline);
    FServer = -1;
    for (pid_t p : sessions) kill(p, SIGTERM);
    for (pid_t p : sessions) WaitFor([&] { return Gone(p); });
  }

  AnsiString Served() const override { return IncludeTrailingPathDelimiter(Utf8ToAnsi(FServedPath)); }

  // Stops (SIGSTOP) or lets go on (SIGCONT) the sessions the server serves the workstations by, as
  // an SFTP server that hangs: what a workstation sent meanwhile waits in the server's hands and is
  // carried out when it goes on. The listener stays, so that a client that gave up on its session
  // makes a new one. Returns the sessions signalled.
  std::vector<pid_t> HangSessions(bool hang, std::vector<pid_t> sessions = {}) {
    if (hang) ChildrenOf(FServer, sessions);
    for (pid_t p : sessions) kill(p, hang ? SIGSTOP : SIGCONT);
    return sessions;
  }

  bool StartServer() override {
    const std::string root = Root();
    FServer =
        child_process::Spawn({"/usr/sbin/sshd", "-D", "-e", "-f", root + "sshd_config"}, root + "sshd.out");
    return FServer > 0 && WaitFor([&] { return Accepts(FPort); }) && MountsAnswer();
  }

 protected:
  pid_t SpawnClient(int i) override {
    const std::string root = Root();
    const std::string home = root + "ws" + std::to_string(i) + "/";
    std::vector<std::string> env{"HOME=" + home, "PATH=/usr/bin:/bin"};
    return child_process::Spawn(
        {"/usr/bin/sshfs", FUser + "@127.0.0.1:" + FServedPath, FMounts[std::size_t(i)], "-f", "-F", "/dev/null", "-o",
         "port=" + std::to_string(FPort) + ",IdentityFile=" + root + "client_key" +
             ",IdentitiesOnly=yes,BatchMode=yes,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null"
             ",LogLevel=ERROR,direct_io,reconnect,ServerAliveInterval=" + std::to_string(kAliveInterval) +
             ",ServerAliveCountMax=" + std::to_string(kAliveCount) +
             (FCached ? "" : ",dir_cache=no")},
        home + "sshfs.out", &env);
  }
  bool Mounted(int i) const override {
    struct statfs fs {};
    struct stat st {};
    const std::string& mount = FMounts[std::size_t(i)];
    return statfs(mount.c_str(), &fs) == 0 && long(fs.f_type) == kFuseMagic && stat(mount.c_str(), &st) == 0 &&
           S_ISDIR(st.st_mode);
  }

 private:
  // Adds the descendants of `pid` to `found`.
  static void ChildrenOf(pid_t pid, std::vector<pid_t>& found) {
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (pid_t child; children >> child;) {
      found.push_back(child);
      ChildrenOf(child, found);
    }
  }

  // Whether the process `pid` has ended (is gone, or is a zombie nobody reaped yet).
  static bool Gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const auto close = line.rfind(')');
    return close == std::string::npos || line.compare(close + 1, 3, " Z ") == 0;
  }

  bool FCached = false;
  std::string FServedPath;
  std::string FUser;
  int FPort = -1;
  pid_t FServer = -1;
};

}  // namespace share_test
