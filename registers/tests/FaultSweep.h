// Sweeps of one operation over every file call it makes: each call in turn fails (as a full disk
// or refused rights do), or the process is killed just before it, or (for writes) the power goes
// half way through it. The tests look at what each point left on disk and what the operator was
// told. Used by the settings save, the recent files and the export.
#pragma once

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "framework/base/FileRefusal.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "framework/base/tests/SweepPlan.h"

namespace sweep {

enum class THow { Failure, Kill, PowerCut };

struct TPoint {
  TFileOp Op = foWrite;
  int Call = 0;  // the call of that kind on a path holding Part that it strikes, from 0
  THow How = THow::Failure;
  AnsiString Part;  // empty: any path

  std::string Name() const {
    static const char* const kOps[] = {"open",       "create",   "read",       "write", "seek",
                                       "set size",   "flush",    "lock",       "copy",  "rename",
                                       "delete",     "make dir", "remove dir", "close", "link",
                                       "attributes", "info",     "unlock",     "list"};
    const char* op = Op < int(std::size(kOps)) ? kOps[Op] : "call";
    const char* how = How == THow::Failure ? "fails" : How == THow::Kill ? "killed before" : "power cut in";
    return std::string(how) + " " + op + " #" + std::to_string(Call) +
           (Part.empty() ? "" : " of " + AnsiToUtf8(Part));
  }
};

// What a point came to.
struct TOutcome {
  bool Acknowledged = false;  // the operation returned: the operator was told it was done
  bool Failed = false;        // it raised an Exception: Message is what the operator read
  bool Killed = false;        // the process died at the point
  AnsiString Message;
};

// The real file system that notes the path of every call the fault double counts (a rename or a
// copy under both its paths), so that calls can be counted per file as the faults match them.
class TCallLog : public TFaultyFileSystem {
 public:
  // How many calls of `op` named a path holding `part`, from the call numbered `from` on.
  int Calls(TFileOp op, const AnsiString& part, std::size_t from = 0) const {
    int n = 0;
    for (std::size_t i = from; i < FCalls.size(); ++i) {
      const auto& [o, a, b] = FCalls[i];
      if (o == op && (a.find(part) != AnsiString::npos || (!b.empty() && b.find(part) != AnsiString::npos)))
        ++n;
    }
    return n;
  }
  // The number of calls so far.
  std::size_t Mark() const { return FCalls.size(); }
  // The calls in their order: the operation and its path (a rename's source and target).
  struct TCall {
    TFileOp Op;
    AnsiString Path, Path2;
  };
  std::vector<TCall> Log() const {
    std::vector<TCall> out;
    for (const auto& [op, a, b] : FCalls) out.push_back({op, a, b});
    return out;
  }
  // Where the first call of `op` on a path holding `part` (either path of a rename) lies from
  // `from` on; -1 when there is none.
  int Find(TFileOp op, const AnsiString& part, std::size_t from = 0) const {
    for (std::size_t i = from; i < FCalls.size(); ++i) {
      const auto& [o, a, b] = FCalls[i];
      if (o == op && (a.find(part) != AnsiString::npos || b.find(part) != AnsiString::npos)) return int(i);
    }
    return -1;
  }

  THandle Open(const AnsiString& path, Word mode) override {
    Note(foOpen, path);
    return Keep(TFaultyFileSystem::Open(path, mode), path);
  }
  THandle Create(const AnsiString& path, Word share) override {
    Note(foCreate, path);
    return Keep(TFaultyFileSystem::Create(path, share), path);
  }
  int Read(THandle h, void* buffer, int count) override {
    Note(foRead, Of(h));
    return TFaultyFileSystem::Read(h, buffer, count);
  }
  int Write(THandle h, const void* buffer, int count) override {
    Note(foWrite, Of(h));
    return TFaultyFileSystem::Write(h, buffer, count);
  }
  Int64 Seek(THandle h, Int64 offset, int origin) override {
    Note(foSeek, Of(h));
    return TFaultyFileSystem::Seek(h, offset, origin);
  }
  bool SetSize(THandle h, Int64 size) override {
    Note(foSetSize, Of(h));
    return TFaultyFileSystem::SetSize(h, size);
  }
  bool Flush(THandle h) override {
    Note(foFlush, Of(h));
    return TFaultyFileSystem::Flush(h);
  }
  void Close(THandle h) override {
    Note(foClose, Of(h));
    FPaths.erase(h);
    TFaultyFileSystem::Close(h);
  }
  bool Lock(THandle h, Int64 offset, Int64 length, bool exclusive, bool wait) override {
    Note(foLock, Of(h));
    return TFaultyFileSystem::Lock(h, offset, length, exclusive, wait);
  }
  bool Rename(const AnsiString& from, const AnsiString& to, bool replace) override {
    Note(foRename, from, to);
    return TFaultyFileSystem::Rename(from, to, replace);
  }
  bool Link(const AnsiString& existing, const AnsiString& newName) override {
    Note(foLink, existing, newName);
    return TFaultyFileSystem::Link(existing, newName);
  }
  bool ListDirectory(const AnsiString& directory, std::vector<AnsiString>& names) override {
    Note(foList, directory);
    return TFaultyFileSystem::ListDirectory(directory, names);
  }
  bool HandleInfo(THandle h, TFileInfo& info) override {
    Note(foInfo, Of(h));
    return TFaultyFileSystem::HandleInfo(h, info);
  }
  bool PathInfo(const AnsiString& path, TFileInfo& info) override {
    Note(foInfo, path);
    return TFaultyFileSystem::PathInfo(path, info);
  }
  bool HeldByOthers(THandle h) override {
    Note(foInfo, Of(h));
    return TFaultyFileSystem::HeldByOthers(h);
  }
  bool SetModified(THandle h, std::time_t seconds, long nanoseconds) override {
    Note(foAttributes, Of(h));
    return TFaultyFileSystem::SetModified(h, seconds, nanoseconds);
  }
  bool SetPermissions(THandle h, unsigned mode) override {
    Note(foAttributes, Of(h));
    return TFaultyFileSystem::SetPermissions(h, mode);
  }
  bool SetOwner(THandle h, unsigned owner, unsigned group) override {
    Note(foAttributes, Of(h));
    return TFaultyFileSystem::SetOwner(h, owner, group);
  }
  bool Unlock(THandle h, Int64 offset, Int64 length) override {
    Note(foUnlock, Of(h));
    return TFaultyFileSystem::Unlock(h, offset, length);
  }
  bool Delete(const AnsiString& path) override {
    Note(foDelete, path);
    return TFaultyFileSystem::Delete(path);
  }
  bool MakeDir(const AnsiString& path) override {
    Note(foMakeDir, path);
    return TFaultyFileSystem::MakeDir(path);
  }
  bool RemoveDir(const AnsiString& path) override {
    Note(foRemoveDir, path);
    return TFaultyFileSystem::RemoveDir(path);
  }
  bool Copy(const AnsiString& from, const AnsiString& to, bool failIfExists) override {
    Note(foCopy, from, to);
    return TFaultyFileSystem::Copy(from, to, failIfExists);
  }
  bool FlushDirectory(const AnsiString& directory) override {
    Note(foFlush, directory);
    return TFaultyFileSystem::FlushDirectory(directory);
  }

 protected:
  // The renaming steps of ReplaceHeld and SwapHeld, struck one by one.
  bool RenameStep(const AnsiString& from, const AnsiString& to) override {
    Note(foRename, from, to);
    return TFaultyFileSystem::RenameStep(from, to);
  }

 private:
  void Note(TFileOp op, const AnsiString& a, const AnsiString& b = AnsiString()) {
    FCalls.emplace_back(op, a, b);
  }
  THandle Keep(THandle h, const AnsiString& path) {
    if (h != INVALID_HANDLE_VALUE) FPaths[h] = path;
    return h;
  }
  AnsiString Of(THandle h) const {
    const auto i = FPaths.find(h);
    return i == FPaths.end() ? AnsiString() : i->second;
  }
  std::vector<std::tuple<TFileOp, AnsiString, AnsiString>> FCalls;
  std::map<THandle, AnsiString> FPaths;
};

// Every point of the operation, from the calls it makes when nothing fails: failures, kills and
// power cuts, or only the failures or only the kills and power cuts; on every path, or only on the
// paths holding one of `parts`. Closes are killed before but never failed (a close cannot fail).
// In the sanitizer build, the points at a spread of the calls of each kind (sweep_plan).
// With `log` (installed as the file system) the calls are counted there, so that files opened
// through it before (a register on screen) are known by their paths.
enum class TPoints { All, Failures, Kills };
inline std::vector<TPoint> PointsOf(const std::function<void()>& operation, TPoints which = TPoints::All,
                                    const std::vector<AnsiString>& parts = {AnsiString()},
                                    TCallLog* log = nullptr) {
  TCallLog own;
  TCallLog& counting = log ? *log : own;
  const std::size_t from = counting.Mark();
  {
    std::unique_ptr<TScopedFileSystem> scope;
    if (!log) scope = std::make_unique<TScopedFileSystem>(own);
    operation();
  }
  std::vector<TPoint> points;
  for (const AnsiString& part : parts)
    for (int k = 0; k < kFileOpCount; ++k) {
      const auto op = static_cast<TFileOp>(k);
      const int calls = counting.Calls(op, part, from);
      for (int n = 0; n < calls; ++n) {
        if (!sweep_plan::Visits(n, calls)) continue;
        if (op != foClose && which != TPoints::Kills) points.push_back({op, n, THow::Failure, part});
        if (which == TPoints::Failures) continue;
        points.push_back({op, n, THow::Kill, part});
        if (op == foWrite) points.push_back({op, n, THow::PowerCut, part});
      }
    }
  return points;
}

// Whether SWEEP_POINT names one point (its Name()) to look at alone; and whether a point is one to
// run: all of them, unless SWEEP_POINT names one.
inline bool Selecting() {
  const char* only = std::getenv("SWEEP_POINT");
  return only && *only;
}
inline bool Selected(const TPoint& point) {
  return !Selecting() || point.Name() == std::getenv("SWEEP_POINT");
}

// Runs the operation with the point's fault: in this process for a failure (through `shared`,
// the installed file system, when given), in a child process for a kill or a power cut (which
// must end the child at the point).
inline TOutcome Run(const TPoint& point, const std::function<void()>& operation,
                    TFaultyFileSystem* shared = nullptr) {
  TFaultyFileSystem::TFault fault;
  fault.Op = point.Op;
  fault.PathPart = point.Part;
  fault.Skip = point.Call;
  fault.Times = 1;
  fault.Crash = point.How != THow::Failure;
  fault.PartialWrite = point.How == THow::PowerCut;
  TOutcome outcome;
  if (point.How == THow::Failure) {
    TFaultyFileSystem own;
    TFaultyFileSystem& faulty = shared ? *shared : own;
    std::unique_ptr<TScopedFileSystem> scope;
    if (!shared) scope = std::make_unique<TScopedFileSystem>(own);
    faulty.AddFault(fault);
    try {
      operation();
      outcome.Acknowledged = true;
    } catch (const Exception& e) {
      outcome.Failed = true;
      outcome.Message = e.Message();
    }
    faulty.ClearFaults();
    if (std::getenv("SWEEP_LOG"))
      std::printf("[ point ] %s: %s\n", point.Name().c_str(),
                  outcome.Failed ? AnsiToUtf8(outcome.Message).c_str() : "done");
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
// left (no English text, no "Code") but in the words the program's own Russian texts hold ("xml",
// "dBase"), and it names at least one of them.
inline bool SpeaksRussianNaming(const AnsiString& message, const std::vector<AnsiString>& files) {
  AnsiString rest = message;
  bool named = false;
  for (const AnsiString& f : files)
    for (std::size_t at; (at = rest.find(f)) != AnsiString::npos;) {
      rest.erase(at, f.size());
      named = true;
    }
  for (const char* word : {" xml ", " dBase "})
    for (std::size_t at; (at = rest.find(word)) != AnsiString::npos;) rest.erase(at, std::strlen(word));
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
  return name != target && OperatorFileName("/" + name) == "/" + target;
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
