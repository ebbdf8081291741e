// Keeping computers apart on a folder whose file system keeps byte-range locks on one computer.
//
// Local disks and the kernel's own SMB and NFS clients carry byte-range locks to every computer
// that reaches the file. A file system in user space (FUSE: smbnetfs, sshfs, the desktop's gvfs)
// keeps them inside this computer's kernel. On such a folder the file service (FileSystem.cpp)
// takes its locks and share claims as usual, and also makes them here, beside the file, where
// every computer sees them. The only step every share carries to its server as "make it unless
// it is there" is making a folder (an exclusive create of a file is not: through smbnetfs two
// workstations both "created" one file), so every claim that must exclude is a folder.
//
// ## Names beside the file F
//
// | name | kind | what it stands for |
// |---|---|---|
// | `F.~lock<offset>-<length>/` | folder | an exclusive byte-range lock of that range |
// | `F.~alone/` | folder | an open that keeps everyone else out (a pack, a conversion) |
// | `F.~open/` | folder | holds one mark per shared open of F |
// | `F.~open/<identity>-<process>-<n>` | file | the mark of one shared open |
// | `F.~lock…/<token>`, `F.~alone/<token>` | file | the owner of a lock folder (one only) |
// | `F.~lock<o>-<l>.~gone<process>-<n>/`, `F.~alone.~gone…/` | folder | a lock folder moved aside to be removed |
//
// ## Owner files and marks
//
// One line of text: `<identity> <process> <beat> W<seconds>\n`. The identity names the computer,
// its boot and its process-number space (`<computer>_<boot id>_<pid namespace>`, HostIdentity):
// cloned office computers share a name, containers of one computer share its boot but not their
// process numbers. The beat is a count of 20 digits, rewritten in place every few seconds (kBeat,
// 5 s) while the owner holds the folder or the open; W and five digits say how many seconds yet the
// holder waits before it uses a lock it took over (0 otherwise), so that a colleague meeting it is
// told. The line's length never changes, so a reader never finds the file empty; a reader takes
// the identity and the process and passes over what follows.
// A lock folder's owner file is named after the token of that making of the folder:
// `<identity>-<process>-<n>`, n counting the folders this process made. A mark is named the same
// way after its open.
//
// ## Making and taking over
//
// A lock is taken by making its folder and then, inside it, the owner file named after a new
// token (created exclusively). A folder that is there already belongs to someone else, unless
// its maker is gone:
//   - its owner names a process of this computer that no longer runs (a crash): gone at once;
//   - its owner is of another computer, or of this process but none of its own tokens: gone once
//     this process has watched the owner file's text (or the folder's emptiness) stand still for
//     the still time (kStillFor, a minute; an empty folder: one beat) — a computer switched off,
//     suspended or cut off from the network. No clocks are compared: each computer watches with
//     its own.
// A gone maker's folder is renamed aside (`.~gone`, a name of the taker's own, so that of two
// takers only one removes it), emptied and removed, and made anew. Moved-aside folders that a
// share would not let go of are removed by the next open of F or by the beat.
//
// ## Fencing: a lock lost is lost
//
// A lock is a lease: its holder may stand still longer than the still time (a laptop that sleeps,
// a computer cut off) and find, when it wakes, that another took its lock over, wrote, and
// perhaps let go again, or that a third made the folder anew. So the holder writes under a lock
// only while its own token is there, alone: every write first knows it. The beat looks each time
// it beats (then rewrites the owner file, never creating it: a folder someone else made anew does
// not get this process's owner back); a write whose lock the beat has not seen as its own for a
// quarter of the still time, on the clock that runs on while the computer sleeps, looks itself
// before it writes. Another computer needs a whole still time of silence before it takes a lock
// over, and its silence may end at that very moment (a computer waking): a holder that looked
// just before its folder was moved aside believes the lock its own for that quarter of the still
// time. So a taker that took a folder over from a maker only seen still makes its own folder
// and then waits that quarter (and a moment) before it uses the lock; a lock taken over from a
// process of this computer that no longer runs is used at once. A lock found lost is neither
// written under, nor beaten for, nor removed when its holder lets it go.
//
// ## Opens
//
// A shared open makes its mark first and then looks for `F.~alone`; an open that keeps everyone
// out makes `F.~alone` first and then looks for marks: of two claims that meet, one always sees
// the other. `F.~alone` is a lease as a lock folder is: a shared open that finds it still for the
// still time takes it over as a lock is taken over (and goes on only a quarter of the still time
// later), and its holder (a pack, a conversion, a month made anew) looks at its token just before
// each step that puts a new file in the place of F or removes F (StillOwn): a claim found lost puts
// nothing in place, and F stays as the others made it.
//
// ## Waiting
//
// Every wait of the protocol is the caller's own (framework/base/Waits.h): a quarter of the still
// time after a taking over, a share's client that does not answer for a few seconds (every call on
// the share is asked again for waits::kShareHiccup). The program shows such a wait once it has
// lasted a second and keeps its windows painted meanwhile. The parts the protocol is made of are
// listed in ShareParts.h; the file service reaches it through the lock style of a handle, chosen
// when the file is opened (LockStyles.h). A mark is removed when its open closes; a share that refuses the removal for a moment
// (another workstation reading the mark) is asked again, and the beat asks again later. The last
// mark takes `F.~open` with it.
#pragma once

#include <chrono>
#include <string>

#include "framework/base/System.h"

namespace coordination {

// The beat and the still time (5 s and a minute by default; tests shorten them).
void SetBeat(std::chrono::milliseconds beat, std::chrono::milliseconds stillFor);
std::chrono::milliseconds BeatEvery();

// Whether the folder at the system path lies on a file system in user space (FUSE); -1 when it
// cannot be told (errno set).
int OnUserSpaceFileSystem(const std::string& folder);
// The file's own system path when its folder needs the coordination, else empty.
std::string AcrossPathOf(const std::string& sys);

// Whether a file `sys` found missing may be there in a moment: another computer holds it alone
// (a pack or a conversion puts a new file in its place, and some share clients do that by removing
// the old name first: smbnetfs does), or the share's own listing has the name that a look here did
// not find (this computer keeps what it learnt of a name for a moment).
bool NameComing(const std::string& sys);

// Claims the open `fd` of the file `sys` where the other computers see it; false with
// ERROR_SHARING_VIOLATION while another computer's open holds it in a way the claim cannot share.
bool ClaimOpen(int fd, const std::string& sys, bool exclusive);
// Whether an open of another computer (or of this one, through its marks) holds the file; with
// `ignoreKept`, what this process keeps for a handle it let go of (Keep) is not counted. `fd` may
// be -1 (no open of this process).
bool HeldByOthers(int fd, const std::string& sys, bool ignoreKept = false);

// Takes the exclusive lock of a range for `fd` (its byte-range lock is the caller's); waits while
// another holds it when `wait`. False with ERROR_LOCK_VIOLATION while another holds it, or the
// cause.
bool LockRange(int fd, const std::string& sys, Int64 offset, Int64 length, bool wait);
// Lets the lock go (leaving it in place when it was lost to another).
void UnlockRange(int fd, const std::string& sys, Int64 offset, Int64 length);
// Whether every lock `fd` holds is still its own (before a write): false with
// ERROR_CLAIM_LOST when one was taken over, or with the cause when the share cannot tell now.
bool StillHolds(int fd);
// Whether every lock `fd` (or the key of what was kept: Keep) holds, its open held alone included,
// is still its own, looked at now rather than as the beat last saw it: just before a step that puts
// a new file in the place of the file or removes it (a pack's, a conversion's), which no later
// look can take back. False with ERROR_CLAIM_LOST when one was taken over, or with the cause when
// the share cannot tell now.
bool StillOwn(int fd);
// Lets go of everything `fd` holds: its locks and its open's mark (a close).
void Release(int fd);
// Moves what `fd` holds to a key of its own, kept after the handle is closed, until ReleaseKept;
// 0 when it held nothing.
int Keep(int fd);
void ReleaseKept(int key);

// Whom the last claim or lock of this thread that was refused met.
struct THolder {
  bool Known = false;        // the refusal was another's lock folder, `F.~alone` or mark
  AnsiString Computer;       // the holder's computer name
  // The holder's computer, boot and process-number space (HostIdentity) and its process: two
  // refusals met the same holder when both agree (empty and 0 where not known).
  std::string Identity;
  long Process = 0;
  bool ThisComputer = false; // a process of this computer
  // Another computer's: the seconds at most before this process may use what it holds if its
  // beat stays still (it is switched off or cut off), as this process has watched it so far: the
  // still time left, and for a lock or an open held alone the quarter of the still time a lock
  // taken over waits before it is used.
  int SecondsLeft = -1;
  // The holder took the lock over from a computer that stopped answering and waits this many
  // seconds yet before it uses it (0: it does not wait), as its owner line says.
  int WaitsYet = 0;
  // How long what the holder shows of itself (its owner line with its beat, the folder's owner
  // file, made anew by each post or block that takes the lock) has stood still as this process
  // watched it, in milliseconds: a holder at work changes it.
  long long StillMs = 0;
};
THolder LastHolder();
// Forgets it (each open, lock and question of the file service begins so).
void ForgetHolder();

}  // namespace coordination
