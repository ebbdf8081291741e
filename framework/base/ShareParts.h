// The parts the share coordination (ShareCoordination.h, whose protocol this follows) is made of,
// for its own files only:
//   ShareFolder.cpp  the names beside a file, owner lines, and every call on the share's folder,
//                    asked again as waits::kShareHiccup says;
//   ShareHeld.cpp    what this process holds: its lock folders (leases, with fencing) and the
//                    marks of its opens, by handle;
//   ShareWatch.cpp   what this process watches of others' folders and marks, to tell a gone maker;
//   ShareBeat.cpp    the beat that keeps what this process holds alive, and the removals a share
//                    refused for a moment, asked again;
//   ShareCoordination.cpp  the protocol: making and taking over, opens, and the interface.
#pragma once

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "framework/base/Host.h"
#include "framework/base/ShareCoordination.h"
#include "framework/base/SystemErrors.h"
#include "framework/base/Waits.h"

namespace coordination::parts {

// ---- Times ----------------------------------------------------------------------------------------
// The beat and the still time, in milliseconds (SetBeat).
long long BeatMs();
long long StillMs();
// How long a lock seen as its holder's own stays so without a new look: a quarter of the still time.
long long SureFor();
// Milliseconds on the clock that runs on while the computer sleeps: a lock's holder judges on it
// how long ago it last saw its token.
long long BootMs();
// When a folder taken over at `takenAt` (BootMs) from a maker only seen still may be used.
long long UsableAfter(long long takenAt);

// ---- Failures -------------------------------------------------------------------------------------
bool Fail(DWORD code);
bool FailErrno(int err);
// The failure of a write (an owner file, a mark, a folder) at `path` refused with `err`
// (WriteRefusal: a full disk, a share that does not answer, both).
bool FailWriting(const std::string& path, int err);

// ---- Names beside the file F ----------------------------------------------------------------------
std::string LockDirName(const std::string& sys, Int64 offset, Int64 length);
std::string OpensFolder(const std::string& sys);
std::string AloneDir(const std::string& sys);

// ---- Owner lines ----------------------------------------------------------------------------------
// Who this process runs on (HostIdentity), and the computer's name an identity carries.
const std::string& LocalIdentity();
std::string ComputerOf(const std::string& identity);
// A new name of this process's own: "<identity>-<process>-<n>".
std::string NewToken();
// An owner line: this computer, this process, the beat and the seconds the holder still waits
// before it uses what it holds (0 when it does not), of a fixed length.
std::string OwnerLine(unsigned long beat, int waitsYet = 0);
// The computer and the process an owner line names, and the seconds its holder said it still
// waits (0 where the line says nothing of it).
void ParseOwner(const std::string& owner, std::string& identity, long& pid, int* waitsYet = nullptr);

// ---- Calls on the share's folder ------------------------------------------------------------------
// Every call is asked again while the share's client does not answer for a moment
// (waits::kShareHiccup).
template <typename F>
int Asking(F call) {
  return waits::OnShare(call);
}
// Reads a small file; "" when there is none (yet) or it cannot be read.
std::string ReadSmall(const std::string& path);
// Writes an owner file or mark: created (`create`) or rewritten in place, never cut (its length
// does not change, so a reader never finds it empty). 1 written, 0 there is no such file (only
// without `create`), -1 another failure (errno set).
int WriteOwner(const std::string& path, unsigned long beat, bool create, bool exclusive = false, int waitsYet = 0);
// sshfs keeps a file removed while something has it open under a name ".fuse_hidden…".
bool HiddenByFuse(const char* name);
// The names in a folder but "." and ".." (and, unless `hidden`, those sshfs hides): false with
// errno when it cannot be read.
bool ListFolder(const std::string& dir, std::vector<std::string>& names, bool hidden = false);
// Whether the folder at `dir` is there.
bool FolderThere(const std::string& dir);
// Makes the folder `dir`: 0, or -1 with errno (EEXIST also where smbnetfs answers the making of a
// folder that is there with an input-output error).
int MakeFolder(const std::string& dir);
// Removes a folder and every file in it, or a file; a share that refuses for a moment (another
// workstation reads a file in it) is asked again as `budget` says (none: once). Whether it is gone.
bool RemoveFolder(const std::string& dir, const waits::TBudget* budget = &waits::kShareLetGo);
bool RemoveFile(const std::string& path, const waits::TBudget* budget = &waits::kShareLetGo);
// Removes the folder of a file's open marks when no mark is left in it but those named in
// `removed` (just removed: a Samba server lists a removed file until every handle on it has gone)
// or hidden ones.
void RemoveMarksFolder(const std::string& folder, const std::vector<std::string>& removed);

// The identity (and process) an owner file's or mark's name carries ("<identity>-<process>-<n>"),
// for one whose line is not there yet (its maker stopped between making it and writing it).
std::string IdentityOfToken(const std::string& name, long* pid = nullptr);

// ---- A lock folder's owner ------------------------------------------------------------------------
struct TOwnerLook {
  bool Read = false;               // the folder could be listed
  bool Gone = false;               // the folder is not there
  std::vector<std::string> Names;  // owner files (normally one)
  std::string Text;                // the first owner file's line
  std::string Stamp;               // an empty folder's identity and last change, as the share tells them
  // What a watcher compares: the owner files' names and the first one's line.
  std::string Key() const;
};
TOwnerLook LookAtOwner(const std::string& dir);

enum class TOwn { Yes, No, Unknown };
// Whether `dir` holds the owner file `token` and no other.
TOwn OwnOf(const std::string& dir, const std::string& token);

// ---- The parts' one lock order ---------------------------------------------------------------------
// A fork copies the parts' mutexes as they are: each is held across a fork (in this order: the
// beat's, the held claims', the watcher's), so that the child's copies are free and consistent.
void GuardForks();

// ---- What this process holds (ShareHeld.cpp) --------------------------------------------------------
// A lock folder this process holds for a handle.
struct THeld {
  std::string Dir;
  std::string Token;
  long long SeenOwn = 0;     // BootMs() before the last look that found the token alone
  bool Lost = false;         // found taken over: left alone from now on
  long long WaitsUntil = 0;  // BootMs() until which it is held but not used (its owner line says so)
};

// The lock folders and marks this process holds, by handle (a key below kFirstKept: what a handle
// let go of kept, see Keep).
class THeldClaims {
 public:
  static THeldClaims& Instance();
  std::mutex& Mutex() { return FMutex; }

  bool Holds(int fd, const std::string& dir);
  // Whether this process holds a lock folder whose owner file is `token` (through any mount of
  // the folder: tokens are this process's own, whatever the path).
  bool HoldsToken(const std::string& token);
  void Add(int fd, const std::string& dir, const std::string& token, long long seenOwn);

  // The mark of `fd`'s open.
  void AddEntry(int fd, const std::string& entry);
  std::string EntryOf(int fd);
  void DropEntry(int fd);

  // Fencing: whether every lock `fd` holds is still its own, as last seen where that was less than
  // SureFor ago, else looked at now; and the same, every one looked at now. False with
  // ERROR_CLAIM_LOST when one was taken over, or with the cause when the share cannot tell now.
  bool StillHolds(int fd);
  bool StillOwnNow(int fd);
  // What a look found: the token was there alone (seen own, asked at `asked`), or it was not (lost).
  void Mark(const std::string& dir, const std::string& token, bool own, long long asked);
  // Says (in the lock's owner line, from now and at every beat) that the holder of `dir` waits
  // until `until` (BootMs) before it uses the lock; 0: it waits no more.
  void SetWaitsUntil(int fd, const std::string& dir, long long until);
  static int SecondsUntil(long long until);

  // Moves what `fd` holds to a key of its own; 0 when it held nothing.
  int Keep(int fd);
  // Whether what was kept holds `path` (a lock folder or a mark).
  bool Kept(const std::string& path);
  // Lets go of one lock of `fd`, or of all of them and its open's mark when `dir` is empty.
  void Drop(int fd, const std::string& dir);

  // What the beat beats: the locks not lost, and the marks.
  struct TToBeat {
    std::string Dir, Token;
    long long WaitsUntil;
  };
  void ToBeat(std::vector<TToBeat>& locks, std::vector<std::string>& entries);

 private:
  THeldClaims() = default;
  bool LookAt(int fd, bool all, DWORD lost);
  // Removes a lock folder this process held, unless it was taken over meanwhile.
  void RemoveOwnLock(const THeld& h);
  void RemoveMark(const std::string& entry);

  static constexpr int kFirstKept = -2;
  std::mutex FMutex;
  std::unordered_map<int, std::vector<THeld>> FHeld;
  std::unordered_map<int, std::string> FEntries;
  int FLastKept = kFirstKept + 1;
};

// ---- What this process watches of others (ShareWatch.cpp) -------------------------------------------
class TWatcher {
 public:
  static TWatcher& Instance();
  std::mutex& Mutex() { return FMutex; }

  // Whether the lock folder `dir` (whose owner `look` was just read) was left by a maker that is
  // gone; `holder` is told whose it is. `ended` tells that the maker is known to write no more (a
  // process of this computer that no longer runs), not only seen still.
  bool StaleLock(const std::string& dir, const TOwnerLook& look, THolder& holder, bool& ended);
  // The same for a mark (its own owner file).
  bool StaleMark(const std::string& mark, THolder& holder);
  void Forget(const std::string& path);
  // The holder this thread last saw in the lock folder `dir` (false: none).
  bool LastSeenIn(const std::string& dir, THolder& holder);
  // Forgets what was watched at `path` and below it: a gone maker is one seen still for the still
  // time while the share answered.
  void ForgetUnder(const std::string& path);

 private:
  TWatcher() = default;
  bool Watch(const std::string& path, const std::string& key, long long stillFor, THolder& holder);
  struct TWatch {
    std::string Key;
    long long Since = 0;  // waits::SteadyMs() when the watcher first saw Key
  };
  std::mutex FMutex;
  std::unordered_map<std::string, TWatch> FWatched;
};

// Whom the last claim or lock of this thread that was refused met.
THolder& LastHolderHere();

// ---- The beat (ShareBeat.cpp) -----------------------------------------------------------------------
class TBeat {
 public:
  static TBeat& Instance();
  std::mutex& Mutex() { return FMutex; }
  // Starts the beat in this process (a fork's child has no beat thread of its parent).
  void Start();
  // What a share would not let go of now: asked again at each beat for a few minutes.
  void RemoveLater(const std::string& path, bool folder);
  // A fork's child: no beat thread.
  void ForgetThreadInChild() { FThread = nullptr; }

 private:
  TBeat() = default;
  static void StopAtExit();
  void Run();
  struct TLater {
    std::string Path;
    bool Folder = false;
    int Tries = 0;
  };
  std::mutex FMutex;
  std::condition_variable FWake;
  std::vector<TLater> FLater;
  std::thread* FThread = nullptr;
  int FOf = 0;  // the process the thread beats for
  bool FStop = false;
};

}  // namespace coordination::parts
