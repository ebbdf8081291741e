/*
 * Runs outside programs through a replaceable process service, and reports the executable's
 * version with an override for tests. ExecuteProcess goes to whatever GetProcessService returns:
 * the installed service, else the POSIX one, which spawns the program and waits, polling and
 * calling the hook set with SetWhileWaiting. TScriptedProcesses installs itself when built and
 * puts back the service it replaced when destroyed, so nested doubles restore correctly only when
 * they end in the reverse order of their start.
 */
#include "framework/base/Processes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"

// Passing environ gives the child this process's environment.
extern char** environ;

namespace {

TPosixProcessService gPosixProcesses;
TProcessService* gProcesses = nullptr;

std::optional<TExecutableVersion> gVersionOverride;

TWhileWaiting& WhileWaiting() {
  // A function-local static exists on first use, whatever the order of static initialisation.
  static TWhileWaiting hook;
  return hook;
}

}  // namespace

TWhileWaiting SetWhileWaiting(TWhileWaiting hook) {
  // The moved-from hook is overwritten at once.
  TWhileWaiting previous = std::move(WhileWaiting());
  WhileWaiting() = std::move(hook);
  return previous;
}

// ---- Processes ------------------------------------------------------------------------------------------

bool TPosixProcessService::Execute(const AnsiString& program, const std::vector<AnsiString>& args,
                                   const AnsiString& directory, int& exitCode) {
  // argv[0] is the program as given. Every argument is converted from ANSI to UTF-8.
  std::vector<std::string> argv{AnsiToUtf8(program)};
  for (const AnsiString& a : args) argv.push_back(AnsiToUtf8(a));
  std::vector<char*> ptrs;
  // ptrs points into the strings of argv, so argv must outlive the spawn call.
  for (std::string& a : argv) ptrs.push_back(a.data());
  ptrs.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads from /dev/null and writes its output and errors to /dev/null.
  for (int fd : {0, 1, 2})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  std::string dir = AnsiToUtf8(directory);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

  pid_t pid = 0;
  // posix_spawnp searches the PATH for a bare name, and posix_spawn uses a path containing '/' as
  // it stands.
  int rc = program.find('/') == AnsiString::npos
               ? posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, ptrs.data(), environ)
               : posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, ptrs.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The spawn functions return the error number instead of setting errno.
  if (rc != 0) {
    SetLastError(ErrorFromErrno(rc));
    return false;
  }
  int status = 0;
  // With a hook, the program is looked at now and then and the hook called in between.
  const TWhileWaiting hook = WhileWaiting();
  for (;;) {
    // Without a hook the wait blocks. With one, WNOHANG returns 0 while the program still runs.
    const pid_t ended = waitpid(pid, &status, hook ? WNOHANG : 0);
    if (ended == pid) break;
    if (ended < 0) {
      // A wait interrupted by a signal is simply asked again.
      if (errno == EINTR) continue;
      SetLastError(ErrorFromErrno(errno));
      return false;
    }
    // Anything the hook throws is dropped, and the wait goes on.
    try {
      hook();
    } catch (...) {
    }
    usleep(kWhileWaitingEveryMs * 1000);
  }
  // A program killed by signal 9 gives 128 + 9 = 137. Any other outcome gives -1.
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  return true;
}

// The POSIX service is used whenever no other has been set.
TProcessService* GetProcessService() { return gProcesses ? gProcesses : &gPosixProcesses; }

TProcessService* SetProcessService(TProcessService* service) {
  TProcessService* previous = gProcesses;
  gProcesses = service;
  return previous;
}

bool ExecuteProcess(const AnsiString& program, const std::vector<AnsiString>& args,
                    const AnsiString& directory, int& exitCode) {
  return GetProcessService()->Execute(program, args, directory, exitCode);
}

TScriptedProcesses::TScriptedProcesses() : FPrevious(SetProcessService(this)) {}
TScriptedProcesses::~TScriptedProcesses() { SetProcessService(FPrevious); }

bool TScriptedProcesses::Execute(const AnsiString& program, const std::vector<AnsiString>& args,
                                 const AnsiString& directory, int& exitCode) {
  // The call is recorded before OnRun decides, so runs that fail to start also appear in Calls().
  FCalls.push_back({program, args, directory});
  // exitCode is set to 0 in advance, so OnRun only has to set it for another code.
  exitCode = 0;
  return OnRun ? OnRun(FCalls.back(), exitCode) : true;
}

// ---- Version ----------------------------------------------------------------------------------------------

TExecutableVersion GetExecutableVersion() {
  // A version set by SetExecutableVersion wins over the build's.
  if (gVersionOverride) return *gVersionOverride;
  TExecutableVersion v;
#ifdef BR_VERSION_MAJOR
  // Without the build's version macros, the version stays empty with HasVersion false.
  v.HasVersion = true;
  v.Major = BR_VERSION_MAJOR;
  v.Minor = BR_VERSION_MINOR;
  v.Release = BR_VERSION_RELEASE;
  v.Build = BR_VERSION_BUILD;
  v.InternalName = BR_INTERNAL_NAME;
#endif
  return v;
}

void SetExecutableVersion(const TExecutableVersion* version) {
  if (version)
    gVersionOverride = *version;
  else
    gVersionOverride.reset();
}
