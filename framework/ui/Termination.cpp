#include "framework/ui/Termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "framework/ui/QtBackend.h"

namespace {

int gPipe[2] = {-1, -1};
std::function<void()> gHandler;
QSocketNotifier* gNotifier = nullptr;

// Only what is safe in a signal handler: a byte into the pipe the user-interface thread watches.
void OnSignal(int) {
  const int saved = errno;
  const char byte = 't';
  (void)!write(gPipe[1], &byte, 1);
  errno = saved;
}

// The pipe and its notifier are made once; the signals are routed to the pipe at each install (a
// handler cleared gave them back to the system).
void Install() {
  if (!gNotifier) {
    if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    qtui::EnsureApplication();
    gNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read);
    QObject::connect(gNotifier, &QSocketNotifier::activated, [] {
      char bytes[16];
      while (read(gPipe[0], bytes, sizeof bytes) > 0) {
      }
      if (gHandler) gHandler();
    });
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

}  // namespace

void SetTerminationHandler(std::function<void()> handler) {
  gHandler = std::move(handler);
  if (gHandler) {
    Install();
  } else if (gNotifier) {
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
  }
}
