// A network link of a given speed between a share's clients and its server, for measuring what
// the program costs where the network, not the computer, is what limits: a TCP forwarder on
// 127.0.0.1 that passes every connection made to Port() on to the server's port, each direction
// at most `bytesPerSecond` for all connections together (one cable). Stopped, with every
// connection, when destroyed.
//
//   share_test::TShapedLink link(serverPort, 117e6);  // about a gigabit Ethernet
//   ... the client connects to link.Port() ...
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/base/tests/ShareServer.h"

namespace share_test {

class TShapedLink {
 public:
  TShapedLink(int targetPort, double bytesPerSecond) : FTarget(targetPort), FRate(bytesPerSecond) {
    FListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    setsockopt(FListener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a = Loopback(0);
    socklen_t length = sizeof a;
    if (FListener < 0 || bind(FListener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(FListener, 16) != 0 || getsockname(FListener, reinterpret_cast<sockaddr*>(&a), &length) != 0)
      return;
    FPort = ntohs(a.sin_port);
    FAccepting = std::thread([this] { Accept(); });
  }

  ~TShapedLink() {
    FStop = true;
    if (FAccepting.joinable()) FAccepting.join();
    {
      std::lock_guard<std::mutex> hold(FMutex);
      for (int fd : FSockets) shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : FPumps) t.join();
    for (int fd : FSockets) close(fd);
    if (FListener >= 0) close(FListener);
  }

  TShapedLink(const TShapedLink&) = delete;
  TShapedLink& operator=(const TShapedLink&) = delete;

  // The port clients connect to; -1 when the link could not be set up.
  int Port() const { return FPort; }

 private:
  using Clock = std::chrono::steady_clock;

  static sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(std::uint16_t(port));
    return a;
  }

  void Accept() {
    while (!FStop) {
      pollfd p{FListener, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int client = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const sockaddr_in a = Loopback(FTarget);
      if (server < 0 || connect(server, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        close(client);
        if (server >= 0) close(server);
        continue;
      }
      std::lock_guard<std::mutex> hold(FMutex);
      FSockets.push_back(client);
      FSockets.push_back(server);
      FPumps.emplace_back([this, client, server] { Pump(client, server, FUp); });
      FPumps.emplace_back([this, client, server] { Pump(server, client, FDown); });
    }
  }

  // One direction of the cable: when it is free again.
  struct TDirection {
    std::mutex Mutex;
    Clock::time_point Free = Clock::now();
  };

  // Passes what `from` sends on to `to`, each piece no sooner than the cable has carried the
  // pieces before it.
  void Pump(int from, int to, TDirection& direction) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
      const ssize_t got = read(from, buffer.data(), buffer.size());
      if (got <= 0) break;
      Clock::time_point due;
      {
        std::lock_guard<std::mutex> hold(direction.Mutex);
        direction.Free = std::max(direction.Free, Clock::now()) +
                         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(got) / FRate));
        due = direction.Free;
      }
      std::this_thread::sleep_until(due);
      ssize_t sent = 0;
      while (sent < got) {
        const ssize_t n = write(to, buffer.data() + sent, std::size_t(got - sent));
        if (n <= 0) break;
        sent += n;
      }
      if (sent < got) break;
    }
    shutdown(to, SHUT_WR);
  }

  int FTarget;
  double FRate;
  int FListener = -1;
  int FPort = -1;
  std::atomic<bool> FStop{false};
  std::thread FAccepting;
  std::mutex FMutex;
  std::vector<int> FSockets;
  std::vector<std::thread> FPumps;
  TDirection FUp, FDown;
};

}  // namespace share_test
