// Sweeps of one operation over every file call it makes: each call in turn fails (as a full disk
// or refused rights do), or the process is killed just before it, or (for writes) the power goes
// half way through it. The tests look at what each point left on disk and what the operator was
// told. Used by the settings save, the recent files and the export.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/FileRefusal.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"

namespace sweep {

enum class THow { Failure, Kill, PowerCut };

struct TPoint {
  TFileOp Op = foWrite;
  int Call = 0;  // the call of that kind it strikes, from 0
  THow How = THow::Failure;

  std::string Name() const {
    static const char* const kOps[] = {"open",     "create",   "read",       "write", "seek",
                                       "set size", "flush",    "lock",       "copy",  "rename",
                                       "delete",   "make dir", "remove dir", "close"};
    const char* op = Op < int(std::size(kOps)) ? kOps[Op] : "call";
    const char* how = How == THow::Failure ? "fails" : How == THow::Kill ? "killed before" : "power cut in";
    return std::string(how) + " " + op + " #" + std::to_string(Call);
  }
};

// What a point came to.
struct TOutcome {
  bool Acknowledged = false;  // the operation returned: the operator was told it was done
  bool Failed = false;        // it raised an Exception: Message is what the operator read
  bool Killed = false;        // the process died at the point
  AnsiString Message;
};

// Every point of the operation, from the calls it makes when nothing fails. Closes are killed
// before but never failed (a close cannot fail).
inline std::vector<TPoint> PointsOf(const std::function<void()>& operation) {
  TFaultyFileSystem counting;
  {
    TScopedFileSystem scope(counting);
    operation();
  }
  std::vector<TPoint> points;
  for (int k = 0; k <= foClose; ++k) {
    const auto op = static_cast<TFileOp>(k);
    for (int n = 0; n < counting.Calls(op); ++n) {
      if (op != foClose) points.push_back({op, n, THow::Failure});
      points.push_back({op, n, THow::Kill});
      if (op == foWrite) points.push_back({op, n, THow::PowerCut});
    }
  }
  return points;
}

// Runs the operation with the point's fault: in this process for a failure, in a child process
// for a kill or a power cut (which must end the child at the point).
inline TOutcome Run(const TPoint& point, const std::function<void()>& operation) {
  TFaultyFileSystem::TFault fault;
  fault.Op = point.Op;
  fault.Skip = point.Call;
  fault.Times = 1;
  fault.Crash = point.How != THow::Failure;
  fault.PartialWrite = point.How == THow::PowerCut;
  TOutcome outcome;
  if (point.How == THow::Failure) {
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    faulty.AddFault(fault);
    try {
      operation();
      outcome.Acknowledged = true;
    } catch (const Exception& e) {
      outcome.Failed = true;
      outcome.Message = e.Message();
    }
    return outcome;
  }
  const int code = RunInFaultyChild([&](TFaultyFileSystem& faulty) {
    faulty.AddFault(fault);
    operation();
  });
  EXPECT_EQ(code, TFaultyFileSystem::kCrashExitCode) << "the child must die at the point";
  outcome.Killed = true;
  return outcome;
}

// Whether a message is in the operator's words: with the named files taken out, no Latin letter is
// left (no English text, no "Code"), and it names at least one of them.
inline bool SpeaksRussianNaming(const AnsiString& message, const std::vector<AnsiString>& files) {
  AnsiString rest = message;
  bool named = false;
  for (const AnsiString& f : files)
    for (std::size_t at; (at = rest.find(f)) != AnsiString::npos;) {
      rest.erase(at, f.size());
      named = true;
    }
  for (char c : rest)
    if (std::isalpha(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) return false;
  return named;
}

// The names in a directory other than `kept`.
inline std::vector<std::string> OtherFiles(const AnsiString& dir, const std::vector<std::string>& kept) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(AnsiToUtf8(dir))) {
    const std::string name = e.path().filename().string();
    bool keep = false;
    for (const auto& k : kept) keep = keep || k == name;
    if (!keep) names.push_back(name);
  }
  return names;
}

// Whether `name` is a working file some process wrote beside `target` (NameBeside's pattern,
// possibly followed by the target's extension): what a killed save leaves, for the leftovers'
// removal to find by its process.
inline bool IsWorkingFileOf(const std::string& name, const std::string& target) {
  const AnsiString full = "/" + name;
  return name.rfind(target + ".~", 0) == 0 && OperatorFileName(full) == "/" + target;
}

// Runs a command; its output (standard error too) and exit status.
inline std::string Shell(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    status = -1;
    return out;
  }
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int rc = pclose(pipe);
  status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

}  // namespace sweep
