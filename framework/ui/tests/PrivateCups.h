// A CUPS scheduler of the test's own: cupsd started from a configuration folder made for it,
// listening on a free port of 127.0.0.1, with one queue "Office" (printing to /dev/null) whose
// printer description lists two trays, "Upper Tray" (Tray1) and "Lower Tray" (Tray2). The
// scheduler is stopped and its folder removed when the object goes.
//
//   PrivateCups cups;
//   if (!cups.Running()) GTEST_SKIP() << cups.Why();
//   SetPrintServer(cups.Server());
//
// It needs cupsd and lpadmin (Debian's cups-daemon and cups-client) and root, as cupsd runs its
// helpers as the user "lp"; without them Why() says what is missing. Header-only and free of the
// user-interface layer.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

class PrivateCups {
 public:
  PrivateCups() { Start(); }
  ~PrivateCups() { Stop(); }
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  bool Running() const { return FPid > 0; }
  const std::string& Why() const { return FWhy; }
  // "127.0.0.1:port"
  std::string Server() const { return "127.0.0.1:" + std::to_string(FPort); }
  const std::string& Folder() const { return FDir; }

 private:
  static constexpr const char* kCupsd = "/usr/sbin/cupsd";
  static constexpr const char* kLpadmin = "/usr/sbin/lpadmin";

  static int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
    close(s);
    return port;
  }
  bool Accepts() const {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(FPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
  }
  static void Write(const std::string& file, const std::string& text) { std::ofstream(file) << text; }

  void Start() {
    if (access(kCupsd, X_OK) != 0 || access(kLpadmin, X_OK) != 0) {
      FWhy = "no CUPS scheduler here (cupsd and lpadmin of cups-daemon and cups-client)";
      return;
    }
    if (geteuid() != 0) {
      FWhy = "the CUPS scheduler needs root to start";
      return;
    }
    char tmpl[] = "/tmp/private-cups-XXXXXX";
    if (!mkdtemp(tmpl)) {
      FWhy = "no folder for the scheduler";
      return;
    }
    FDir = tmpl;
    for (const char* sub : {"", "/conf", "/conf/ppd", "/spool", "/cache", "/state", "/tmp", "/log"}) {
      const std::string d = FDir + sub;
      mkdir(d.c_str(), 0777);
      chmod(d.c_str(), 0777);  // the scheduler's helpers run as "lp"
    }
    FPort = FreePort();
    Write(FDir + "/conf/cupsd.conf", "Listen 127.0.0.1:" + std::to_string(FPort) +
                                         "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                         "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n"
                                         "  </Limit>\n</Policy>\n");
    Write(FDir + "/conf/cups-files.conf", "ServerRoot " + FDir + "/conf\nRequestRoot " + FDir + "/spool\nCacheDir " +
                                              FDir + "/cache\nStateDir " + FDir + "/state\nTempDir " + FDir +
                                              "/tmp\nErrorLog " + FDir + "/log/error_log\nAccessLog " + FDir +
                                              "/log/access_log\nPageLog " + FDir +
                                              "/log/page_log\nFileDevice Yes\nUser lp\nGroup lp\nSystemGroup root\n"
                                              "Sandboxing Relaxed\n");
    Write(FDir + "/two-trays.ppd",
          "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
          "*LanguageEncoding: ISOLatin1\n*PCFileName: \"TWOTRAYS.PPD\"\n*Manufacturer: \"Test\"\n"
          "*Product: \"(Two Trays)\"\n*ModelName: \"Two Trays\"\n*ShortNickName: \"Two Trays\"\n"
          "*NickName: \"Two Trays\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
          "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
          "*TTRasterizer: Type42\n*cupsFilter2: \"application/pdf application/vnd.cups-pdf 0 -\"\n"
          "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n*DefaultPageSize: A4\n"
          "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
          "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n*DefaultPageRegion: A4\n"
          "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
          "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"18 18 577 824\"\n*DefaultPaperDimension: A4\n"
          "*PaperDimension A4/A4: \"595 842\"\n*OpenUI *InputSlot/Paper Source: PickOne\n"
          "*OrderDependency: 20 AnySetup *InputSlot\n*DefaultInputSlot: Tray1\n"
          "*InputSlot Tray1/Upper Tray: \"<</MediaPosition 0>>setpagedevice\"\n"
          "*InputSlot Tray2/Lower Tray: \"<</MediaPosition 1>>setpagedevice\"\n*CloseUI: *InputSlot\n"
          "*DefaultFont: Courier\n*Font Courier: Standard \"(002.004S)\" Standard ROM\n");
    const std::string log = FDir + "/log/cupsd.out";
    const pid_t pid = fork();
    if (pid == 0) {
      freopen(log.c_str(), "w", stdout);
      freopen(log.c_str(), "a", stderr);
      const std::string conf = FDir + "/conf/cupsd.conf", files = FDir + "/conf/cups-files.conf";
      execl(kCupsd, kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid < 0) {
      FWhy = "the scheduler could not be started";
      return;
    }
    FPid = pid;
    // Up to five seconds for the scheduler to listen.
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
      int status = 0;
      if (waitpid(FPid, &status, WNOHANG) == FPid) {
        FPid = -1;
        break;
      }
      up = Accepts();
      if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!up) {
      FWhy = "the scheduler did not start (see " + log + ")";
      Stop();
      return;
    }
    const std::string add = std::string(kLpadmin) + " -h " + Server() + " -p Office -E -v file:///dev/null -P " +
                            FDir + "/two-trays.ppd >>" + log + " 2>&1";
    if (std::system(add.c_str()) != 0) {
      FWhy = "lpadmin could not add the queue (see " + log + ")";
      Stop();
    }
  }
  void Stop() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      int status = 0;
      waitpid(FPid, &status, 0);
      FPid = -1;
    }
    // A scheduler that failed keeps its folder, so that its log can be read.
    if (!FDir.empty() && FWhy.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(FDir, ec);
    }
  }

  std::string FDir;
  std::string FWhy;
  int FPort = 0;
  pid_t FPid = -1;
};
