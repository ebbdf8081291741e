// Work done as another operator: an ordinary user of the machine without rights of its own (the
// user and group nobody), where a test runs as root, which ignores a file's and a folder's rights.
#pragma once

#include <grp.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "framework/base/System.h"
#include "framework/base/tests/ChildProcess.h"

namespace another_operator {

// Runs `steps` in a child process that has become that operator; what each step raised, in the
// program's text ("" for a step that raised nothing, "?" for one that raised no text). A child that cannot take the ids, or does
// not end within a minute, fails the test.
inline std::vector<std::string> Run(const std::vector<std::function<void()>>& steps) {
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    const gid_t groups[] = {65534};
    if (setgroups(1, groups) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    std::string messages;
    for (const auto& step : steps) {
      try {
        step();
      } catch (const Exception& e) {
        messages += e.Message().empty() ? AnsiString("?") : e.Message();
      }
      messages += '\x01';
    }
    const bool sent = write(out[1], messages.data(), messages.size()) == ssize_t(messages.size());
    _exit(sent ? 0 : 4);
  }
  close(out[1]);
  std::string all;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) all.append(buffer, std::size_t(n));
  close(out[0]);
  const child_process::TEnd end = child_process::Wait(pid);
  EXPECT_TRUE(end.Ok()) << "the child that was to become another user " << end;
  std::vector<std::string> messages;
  for (std::size_t b = 0, e; (e = all.find('\x01', b)) != std::string::npos; b = e + 1)
    messages.push_back(all.substr(b, e - b));
  return messages;
}

// One piece of work as that operator: what it raised, or "" when it raised nothing.
inline std::string Run(const std::function<void()>& work) {
  const std::vector<std::string> messages = Run(std::vector<std::function<void()>>{work});
  return messages.empty() ? std::string() : messages.front();
}

}  // namespace another_operator
