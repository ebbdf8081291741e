// How a child process of a test ended. A test waits for its child with a deadline and reads the
// child's status only once waitpid has returned that child: a child still running at the deadline
// is killed, reaped and reported as hung, never as a child that ended well; a status waitpid did
// not fill in is never read.
//
//   EXPECT_EQ(child_process::Wait(pid), child_process::EndedWith(0));
//
// The deadline is one only a hung child meets: the slowest machine that still works (a sanitizer
// build beside other jobs that load the machine far past its cores) ends its child well within it,
// and the time matters only when the child fails.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace child_process {

// BR_WAIT_SCALE where it is set (a slower machine, a debugger), else 1: what every deadline of the
// tests is multiplied by.
inline double WaitScale() {
  const char* scale = std::getenv("BR_WAIT_SCALE");
  const double value = scale ? std::atof(scale) : 0.0;
  return value > 0 ? value : 1.0;
}
// A test's deadline for what another process does: `base`, what the slowest machine that still
// works needs, times WaitScale().
inline std::chrono::milliseconds Deadline(std::chrono::milliseconds base = std::chrono::minutes(5)) {
  return std::chrono::milliseconds(static_cast<long long>(double(base.count()) * WaitScale()));
}

struct TEnd {
  enum TKind {
    Exited,     // it ended by itself: Code is its exit code
    Signalled,  // a signal ended it: Code is the signal
    Hung,       // still running at the deadline: killed and reaped
    Lost,       // no child to wait for (not started, or waitpid failed): Code is errno
  };
  TKind Kind = Lost;
  int Code = -1;

  // It exited by itself with code 0.
  bool Ok() const { return Kind == Exited && Code == 0; }
  bool ExitedWith(int code) const { return Kind == Exited && Code == code; }
  bool KilledBy(int signal) const { return Kind == Signalled && Code == signal; }
  // The exit code, or -1 when it did not exit by itself.
  int ExitCode() const { return Kind == Exited ? Code : -1; }

  bool operator==(const TEnd&) const = default;

  std::string Text() const {
    switch (Kind) {
      case Exited:
        return "exited with code " + std::to_string(Code);
      case Signalled:
        return "was ended by signal " + std::to_string(Code) + " (" + strsignal(Code) + ")";
      case Hung:
        return "was still running at the deadline and was killed";
      case Lost:
        break;
    }
    return "could not be waited for (" + std::string(std::strerror(Code)) + ")";
  }
};

inline std::ostream& operator<<(std::ostream& out, const TEnd& end) { return out << end.Text(); }

// A child that exited by itself with `code`: EXPECT_EQ(child_process::Wait(pid), EndedWith(0)).
inline TEnd EndedWith(int code) { return {TEnd::Exited, code}; }

// The end a wait status (of waitpid, pclose or system) tells.
inline TEnd FromStatus(int status) {
  if (status == -1) return {TEnd::Lost, ECHILD};
  if (WIFEXITED(status)) return {TEnd::Exited, WEXITSTATUS(status)};
  if (WIFSIGNALED(status)) return {TEnd::Signalled, WTERMSIG(status)};
  return {TEnd::Lost, EINVAL};
}

namespace detail {

// Reaps `pid` without waiting: true, with `end` set, once waitpid has returned the child itself.
inline bool Reaped(pid_t pid, TEnd& end) {
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      end = FromStatus(status);
      return true;
    }
    if (r == 0) return false;
    if (errno == EINTR) continue;
    end = {TEnd::Lost, errno};
    return true;
  }
}

// A descriptor that becomes readable when `pid` ends, where the system has them; -1 otherwise.
inline int EndSignal(pid_t pid) {
#ifdef SYS_pidfd_open
  return int(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

}  // namespace detail

// Starts the program args[0] with the arguments after it and the environment `env` ("NAME=value";
// none given: this process's), its output and its errors written into the file `log`. The
// child's process id, or -1 when it could not start.
inline pid_t Spawn(std::vector<std::string> args, const std::string& log,
                   std::vector<std::string>* env = nullptr) {
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (env) {
    for (auto& e : *env) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

// Waits for the child `pid` at most `deadline`. A child still running then is killed (SIGKILL),
// reaped, and reported Hung.
inline TEnd Wait(pid_t pid, std::chrono::milliseconds deadline = Deadline()) {
  if (pid <= 0) return {TEnd::Lost, ESRCH};
  const auto end = std::chrono::steady_clock::now() + deadline;
  const int fd = detail::EndSignal(pid);
  int nap = 1;
  TEnd result;
  while (!detail::Reaped(pid, result)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      kill(pid, SIGKILL);
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      result = {TEnd::Hung, SIGKILL};
      break;
    }
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      (void)poll(&p, 1, int(left < 1000 ? left : 1000));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(left < nap ? left : nap));
      nap = nap < 20 ? nap * 2 : 20;
    }
  }
  if (fd >= 0) close(fd);
  return result;
}

// Sends `signal` to the child `pid` and reaps it (killed with SIGKILL when it outlives `grace`
// after a gentler signal, and then reported Hung). A child that had ended before reports its
// own end, so that a caller can tell that the signal did not end it.
inline TEnd Kill(pid_t pid, int signal = SIGKILL,
                 std::chrono::milliseconds grace = std::chrono::seconds(10)) {
  if (pid <= 0) return {TEnd::Lost, ESRCH};
  TEnd before;
  if (detail::Reaped(pid, before)) return before;
  kill(pid, signal);
  return Wait(pid, grace);
}

// Reads one byte from the pipe `fd` that another process writes, waiting at most `deadline`;
// false when nothing came by then (a hung writer) or the pipe was closed.
inline bool ReadWithin(int fd, char& byte, std::chrono::milliseconds deadline = Deadline()) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, int(left < 1000 ? left : 1000));
    if (ready < 0 && errno != EINTR) return false;
    if (ready > 0) return read(fd, &byte, 1) == 1;
  }
}

}  // namespace child_process
