/*
 * Works out names for this computer: a cached name kept to letters, digits, '-' and '_', and a
 * cached identity joining that name, the kernel's boot id and the pid namespace's inode with
 * underscores. ComputerOfIdentity recovers the name from such an identity, and ProcessRuns probes
 * a process number with signal 0.
 */
#include "framework/base/Host.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

#include "framework/base/Text.h"

AnsiString ComputerName() {
  static const AnsiString name = [] {
    char host[256] = {};
    // Passing one byte less than the buffer keeps its zeroed last byte as terminator; a failed
    // call or empty name gives "host".
    AnsiString s = gethostname(host, sizeof host - 1) == 0 && host[0] ? AnsiString(host) : AnsiString("host");
    for (char& c : s)
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_'))
        c = '_';
    return s;
  }();
  return name;
}

const std::string& HostIdentity() {
  static const std::string identity = [] {
    std::string boot;
    if (FILE* f = std::fopen("/proc/sys/kernel/random/boot_id", "r")) {
      char line[64] = {};
      if (std::fgets(line, sizeof line, f)) boot = line;
      std::fclose(f);
    }
    // Only hex digits stay, dropping the id's dashes and trailing newline.
    boot.erase(std::remove_if(boot.begin(), boot.end(), [](char c) { return !std::isxdigit(Byte(c)); }), boot.end());
    struct stat ns {};
    const std::string space = stat("/proc/self/ns/pid", &ns) == 0 ? std::to_string(ns.st_ino) : std::string("0");
    return AnsiToUtf8(ComputerName()) + "_" + boot + "_" + space;
  }();
  return identity;
}

std::string ComputerOfIdentity(const std::string& identity) {
  const std::size_t space = identity.rfind('_');
  if (space == std::string::npos || space == 0) return identity;
  // The name itself may hold '_', so cut at the second underscore from the right:
  // "pc_a_1f2e_4026531836" gives "pc_a".
  const std::size_t boot = identity.rfind('_', space - 1);
  return boot == std::string::npos ? identity.substr(0, space) : identity.substr(0, boot);
}

bool ProcessRuns(unsigned process) {
  if (process == unsigned(getpid())) return true;
  // Any error but ESRCH, such as EPERM, means the process exists, so it counts as running.
  return kill(pid_t(process), 0) == 0 || errno != ESRCH;
}
