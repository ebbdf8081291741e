// A real network share for tests: a Samba server (smbd) of the test's own on 127.0.0.1 (its own
// configuration, state folders and port), mounted through the user-space SMB client smbnetfs
// (FUSE, with direct I/O, as a desktop without a kernel SMB client mounts it) once per
// workstation. The server and the clients are started and stopped by their process ids. Where
// /dev/fuse, smbd, smbnetfs or fusermount3 is missing, Skipped() says why, in plain words, and
// nothing is started.
//
//   share_test::TSambaShare share(2);
//   BR_SHARE_UP_OR_SKIP(share);
//   share.Folder(0)  // the share's root as the first workstation sees it, with a final '/'
//   share.Served()   // the same folder on the server's disk
//
// Given a speed in bytes per second, the workstations reach the server through a link of that
// speed (ShapedLink.h) instead of the loopback's own.
#pragma once

#include <sys/stat.h>
#include <sys/vfs.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/base/tests/ShapedLink.h"
#include "framework/base/tests/ShareServer.h"

namespace share_test {

class TSambaShare : public TShare {
 public:
  explicit TSambaShare(int workstations, double linkBytesPerSecond = 0) {
    if (!Executable("/usr/sbin/smbd") || !Executable("/usr/bin/smbnetfs") || !Executable("/usr/bin/fusermount3")) {
      FSkipped = "samba, smbnetfs or fuse3 is not installed (tools/packages.txt lists them)";
      return;
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
      FSkipped = "/dev/fuse is missing here: no FUSE file system can be mounted";
      return;
    }
    const std::string root = Root();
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
      FBroken = "smbd did not start (see " + root + "smbd.out)";
      return;
    }
    int clientPort = FPort;
    if (linkBytesPerSecond > 0) {
      FLink = std::make_unique<TShapedLink>(FPort, linkBytesPerSecond);
      clientPort = FLink->Port();
      if (clientPort < 0) {
        FBroken = "the link of a given speed to smbd could not be set up";
        return;
      }
    }
    FClientPort = clientPort;
    for (int i = 0; i < workstations; ++i) {
      const std::string home = root + "ws" + std::to_string(i) + "/";
      const std::string mount = root + "mnt" + std::to_string(i);
      mkdir(home.c_str(), 0755);
      mkdir((home + ".smb").c_str(), 0755);
      mkdir(mount.c_str(), 0755);
      WriteText(home + ".smb/smb.conf", "[global]\n  client min protocol = SMB2\n  workgroup = WORKGROUP\n");
      WriteText(home + ".smb/smbnetfs.conf",
                "auth \"guest\" \"\"\nsmb_query_browsers \"false\"\nsmb_timeout \"2000\"\n");
      FMounts.push_back(mount);
      FClients.push_back(SpawnClient(i));
      if (!WaitFor([&] { return Mounted(i); })) {
        FBroken = "smbnetfs did not mount the share (see " + home + "smbnetfs.out)";
        return;
      }
      FFolders.push_back(Utf8ToAnsi(ShareFolder(i) + "/"));
    }
  }

  ~TSambaShare() override {
    StopClients();
    if (FServer > 0) child_process::Kill(FServer, SIGTERM, kDeadline);
    FLink.reset();
  }

  void StopServer() override {
    if (FServer > 0) child_process::Kill(FServer, SIGTERM, kDeadline);
    FServer = -1;
  }
  // Kills the server at once (SIGKILL), as a server that crashes or loses its power.
  void KillServer() {
    if (FServer > 0) child_process::Kill(FServer, SIGKILL, kDeadline);
    FServer = -1;
  }
  bool StartServer() override {
    const std::string root = Root();
    FServer = child_process::Spawn(
        {"/usr/sbin/smbd", "--foreground", "--debug-stdout", "-s", root + "smb.conf"}, root + "smbd.out");
    return FServer > 0 && WaitFor([&] { return Accepts(FPort); }) && MountsAnswer();
  }

 protected:
  pid_t SpawnClient(int i) override {
    const std::string home = Root() + "ws" + std::to_string(i) + "/";
    std::vector<std::string> env{"HOME=" + home, "PATH=/usr/bin:/bin"};
    return child_process::Spawn(
        {"/usr/bin/smbnetfs", FMounts[std::size_t(i)], "-f", "-o", "config=" + home + ".smb/smbnetfs.conf,direct_io"},
        home + "smbnetfs.out", &env);
  }
  bool Mounted(int i) const override {
    struct statfs fs {};
    struct stat st {};
    const std::string folder = ShareFolder(i);
    return statfs(FMounts[std::size_t(i)].c_str(), &fs) == 0 && long(fs.f_type) == kFuseMagic &&
           stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

 private:
  std::string ShareFolder(int i) const {
    return FMounts[std::size_t(i)] + "/127.0.0.1:" + std::to_string(FClientPort) + "/reg";
  }

  int FPort = -1;
  int FClientPort = -1;
  std::unique_ptr<TShapedLink> FLink;
  pid_t FServer = -1;
};

}  // namespace share_test
