// A CUPS scheduler of the test's own: cupsd started from a fresh folder of its own in the temp
// folder (TMPDIR, else /tmp), listening on a free port of 127.0.0.1, with one queue "Office"
// (printing to /dev/null) whose printer description lists two trays, "Upper Tray" (Tray1) and
// "Lower Tray" (Tray2). The scheduler is stopped and its folder removed when the object goes.
//
//   PrivateCups cups;
//   if (!cups.Running()) GTEST_SKIP() << cups.Why();
//   SetPrintServer(cups.Server());
//
// It needs cupsd and lpadmin (Debian's cups-daemon and cups-client); without them Why() says
// what is missing. Run as root, cupsd runs its helpers as the user "lp" (it will not run them as
// root); run as anyone else, it runs as that user and its helpers too. The scheduler keeps every
// job's options and documents in its spool folder; Jobs() reads them back. Its queues can be
// added, removed and set to reject jobs while a test runs, and the scheduler stopped, as an
// administrator does. Header-only and free of the user-interface layer.
#pragma once

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/tests/ChildProcess.h"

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

  // The queue administration an operator's print system goes through while the program runs
  // (lpadmin and cupsreject against this scheduler); each false when the tool failed.
  // A queue like "Office" (printing to /dev/null, two trays) under another name.
  bool AddQueue(const std::string& name) const {
    return Admin(std::string(kLpadmin) + " -h " + Server() + " -p " + name + " -E -v file:///dev/null -P " + FDir +
                 "/two-trays.ppd");
  }
  bool RemoveQueue(const std::string& name) const {
    return Admin(std::string(kLpadmin) + " -h " + Server() + " -x " + name);
  }
  // The queue answers every new job with server-error-not-accepting-jobs.
  bool RejectJobs(const std::string& name) const {
    return Admin(std::string(kCupsreject) + " -h " + Server() + " " + name);
  }
  // The queue takes jobs of no user but one there is not (client-error-not-authorized to any
  // other), though it says it accepts jobs.
  bool DenyEveryone(const std::string& name) const {
    return Admin(std::string(kLpadmin) + " -h " + Server() + " -p " + name + " -u allow:br-no-such-user");
  }
  // The scheduler ends (as when the print service stops); its jobs are no longer read.
  void Halt() {
    if (FPid > 0) child_process::Kill(FPid, SIGTERM, std::chrono::seconds(5));
    FPid = -1;
  }

  // A job as the scheduler keeps it: its number, its options (job attributes by name; several
  // values joined by ",") and the files of its documents, in order.
  struct Job {
    int Id = 0;
    std::map<std::string, std::string> Options;
    std::vector<std::string> Documents;
    std::string Option(const std::string& name) const {
      auto found = Options.find(name);
      return found == Options.end() ? std::string() : found->second;
    }
  };
  // The jobs the scheduler holds, in the order they came. Waits (a minute at most, see
  // child_process::Deadline) until at least `count` of them are written down with their documents.
  std::vector<Job> Jobs(std::size_t count = 0) const {
    std::vector<Job> jobs;
    const auto end = std::chrono::steady_clock::now() + child_process::Deadline(std::chrono::minutes(1));
    for (;;) {
      jobs = ReadJobs();
      if (jobs.size() >= count || std::chrono::steady_clock::now() > end) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return jobs;
  }

 private:
  static constexpr const char* kCupsd = "/usr/sbin/cupsd";
  static constexpr const char* kLpadmin = "/usr/sbin/lpadmin";
  static constexpr const char* kCupsreject = "/usr/sbin/cupsreject";

  bool Admin(const std::string& command) const {
    return FPid > 0 && std::system((command + " >>" + FDir + "/log/cupsd.out 2>&1").c_str()) == 0;
  }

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

  // A job's control file is an IPP message: a version, an operation and a request number, then
  // attributes (a group tag, or a value tag with a name and a value; an empty name adds a value
  // to the attribute before) up to the end tag. Integers, enums and booleans are turned into
  // text. False when the file is cut short.
  static bool ReadControl(const std::string& bytes, std::map<std::string, std::string>& out) {
    std::size_t at = 8;
    std::string name;
    auto u16 = [&](std::size_t p) {
      return static_cast<std::size_t>(static_cast<unsigned char>(bytes[p]) << 8 |
                                      static_cast<unsigned char>(bytes[p + 1]));
    };
    while (at < bytes.size()) {
      const int tag = static_cast<unsigned char>(bytes[at++]);
      if (tag == 0x03) return true;
      if (tag < 0x10) continue;
      if (at + 2 > bytes.size()) return false;
      const std::size_t nameLength = u16(at);
      at += 2;
      if (at + nameLength + 2 > bytes.size()) return false;
      if (nameLength) name = bytes.substr(at, nameLength);
      at += nameLength;
      const std::size_t valueLength = u16(at);
      at += 2;
      if (at + valueLength > bytes.size()) return false;
      std::string value = bytes.substr(at, valueLength);
      at += valueLength;
      if ((tag == 0x21 || tag == 0x23) && valueLength == 4) {
        int32_t v = 0;
        for (char c : value)
          v = static_cast<int32_t>(static_cast<uint32_t>(v) << 8 | static_cast<unsigned char>(c));
        value = std::to_string(v);
      } else if (tag == 0x22 && valueLength == 1) {
        value = value[0] ? "true" : "false";
      }
      std::string& kept = out[name];
      kept = nameLength || kept.empty() ? value : kept + "," + value;
    }
    return false;
  }
  // A number written with at least `width` digits, leading zeros before it.
  static std::string Digits(int number, std::size_t width) {
    const std::string digits = std::to_string(number);
    return std::string(digits.size() < width ? width - digits.size() : 0, '0') + digits;
  }
  std::vector<Job> ReadJobs() const {
    std::vector<Job> jobs;
    const std::string spool = FDir + "/spool/";
    for (int id = 1;; ++id) {
      std::ifstream in(spool + "c" + Digits(id, 5), std::ios::binary);
      if (!in) break;
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      Job job;
      job.Id = id;
      if (!ReadControl(bytes, job.Options)) break;
      // The scheduler names the format of a job's documents once it has them.
      for (int d = 1;; ++d) {
        const std::string document = spool + "d" + Digits(id, 5) + "-" + Digits(d, 3);
        if (access(document.c_str(), R_OK) != 0) break;
        job.Documents.push_back(document);
      }
      if (job.Documents.empty() || job.Option("document-format").empty()) break;
      jobs.push_back(std::move(job));
    }
    return jobs;
  }

  void Start() {
    if (access(kCupsd, X_OK) != 0 || access(kLpadmin, X_OK) != 0) {
      FWhy = "no CUPS scheduler here (cupsd and lpadmin of cups-daemon and cups-client)";
      return;
    }
    // cupsd runs its helpers as "User": "lp" when it runs as root, else the user it runs as.
    std::string user = "lp", group = "lp", systemGroup = "root";
    if (geteuid() != 0) {
      const passwd* pw = getpwuid(geteuid());
      const struct group* gr = getgrgid(getegid());
      if (!pw || !gr) {
        FWhy = "the user running the tests has no name for the CUPS scheduler";
        return;
      }
      user = pw->pw_name;
      group = systemGroup = gr->gr_name;
    }
    std::error_code ec;
    std::string tmpl = (std::filesystem::temp_directory_path(ec) / "private-cups-XXXXXX").string();
    if (ec || !mkdtemp(tmpl.data())) {
      FWhy = "no folder for the scheduler in the temp folder";
      return;
    }
    FDir = tmpl;
    for (const char* sub : {"", "/conf", "/conf/ppd", "/spool", "/cache", "/state", "/tmp", "/log"}) {
      const std::string d = FDir + sub;
      mkdir(d.c_str(), 0777);
      chmod(d.c_str(), 0777);  // the scheduler's helpers may run as "lp"
    }
    FPort = FreePort();
    Write(FDir + "/conf/cupsd.conf",
          "Listen 127.0.0.1:" + std::to_string(FPort) +
              "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
              "PreserveJobFiles Yes\nDirtyCleanInterval 0\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n"
              "  </Limit>\n</Policy>\n");
    Write(FDir + "/conf/cups-files.conf",
          "ServerRoot " + FDir + "/conf\nRequestRoot " + FDir + "/spool\nCacheDir " + FDir +
              "/cache\nStateDir " + FDir + "/state\nTempDir " + FDir + "/tmp\nErrorLog " + FDir +
              "/log/error_log\nAccessLog " + FDir + "/log/access_log\nPageLog " + FDir +
              "/log/page_log\nFileDevice Yes\nUser " + user + "\nGroup " + group + "\nSystemGroup " +
              systemGroup + "\nSandboxing Relaxed\n");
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
    // A minute at most (see child_process::Deadline) for the scheduler to listen.
    bool up = false;
    const auto end = std::chrono::steady_clock::now() + child_process::Deadline(std::chrono::minutes(1));
    while (!up && std::chrono::steady_clock::now() <= end) {
      int status = 0;
      if (waitpid(FPid, &status, WNOHANG) == FPid) {
        FWhy =
            "the scheduler " + child_process::FromStatus(status).Text() + " at its start (see " + log + ")";
        FPid = -1;
        return;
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
      // Asked to end; killed if it has not within five seconds.
      child_process::Kill(FPid, SIGTERM, std::chrono::seconds(5));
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
