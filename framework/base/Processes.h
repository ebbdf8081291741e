// Services of the operating system that need no windows: running an outside program and waiting
// for it, and the executable's version. Each is replaceable, with a test double.
#pragma once

#include <functional>
#include <vector>

#include "framework/base/System.h"

// ---- Processes ------------------------------------------------------------------------------------
// Runs `program` with `args` (each one argument as given, no shell and no quoting) in `directory`
// (empty: the current one), hidden: its input is empty and its output discarded, no terminal.
// Waits for it to end, without a time limit. A program name without '/' is searched on the
// PATH. True with the exit code when it ran (a program ended by a signal gives 128 + the
// signal's number); false, with the last error (GetLastError of framework/FileSystem.h) set to
// ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND, ..., when it could not start.
class TProcessService {
 public:
  virtual ~TProcessService() = default;
  virtual bool Execute(const AnsiString& program, const std::vector<AnsiString>& args,
                       const AnsiString& directory, int& exitCode) = 0;
};

// The real service over the operating system.
class TPosixProcessService : public TProcessService {
 public:
  bool Execute(const AnsiString& program, const std::vector<AnsiString>& args, const AnsiString& directory,
               int& exitCode) override;
};

TProcessService* GetProcessService();
TProcessService* SetProcessService(TProcessService* service);

// Called every kWhileWaitingEveryMs milliseconds, on the waiting thread, while the real service waits for a
// program to end: an operation whose outside program runs long (an archiver packing a large
// register) keeps its progress window painted meanwhile. What it raises is dropped: the program
// is waited for all the same. Returns the one set before (empty: the wait is a plain one).
using TWhileWaiting = std::function<void()>;
TWhileWaiting SetWhileWaiting(TWhileWaiting hook);
constexpr int kWhileWaitingEveryMs = 50;

bool ExecuteProcess(const AnsiString& program, const std::vector<AnsiString>& args,
                    const AnsiString& directory, int& exitCode);

// Records every run; OnRun decides the outcome (default: the program ran and gave 0). Installs
// itself while it lives.
class TScriptedProcesses : public TProcessService {
 public:
  struct TCall {
    AnsiString Program;
    std::vector<AnsiString> Args;
    AnsiString Directory;
  };
  TScriptedProcesses();
  ~TScriptedProcesses() override;
  // Returns false (with the last error set) for a program that cannot start.
  std::function<bool(const TCall& call, int& exitCode)> OnRun;
  const std::vector<TCall>& Calls() const { return FCalls; }
  bool Execute(const AnsiString& program, const std::vector<AnsiString>& args, const AnsiString& directory,
               int& exitCode) override;

 private:
  std::vector<TCall> FCalls;
  TProcessService* FPrevious;
};

// ---- Version of the executable -------------------------------------------------------------------------
// The product version (four numbers) and the internal name the program was built with; a build
// may carry none (HasVersion false, everything empty).
struct TExecutableVersion {
  bool HasVersion = false;
  Word Major = 0, Minor = 0, Release = 0, Build = 0;
  AnsiString InternalName;
};
// The build's version unless a test replaced it.
TExecutableVersion GetExecutableVersion();
// Replaces the version reported (nullptr restores the build's).
void SetExecutableVersion(const TExecutableVersion* version);
