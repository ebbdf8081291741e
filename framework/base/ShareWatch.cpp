// What this process watches of other processes' lock folders and marks on the share, to tell a
// maker that is gone from one at work, and whom a refusal met (ShareParts.h). No clocks are
// compared: each computer watches with its own.
#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "framework/base/ShareParts.h"
#include "framework/base/Text.h"

namespace coordination::parts {

namespace {

thread_local THolder gHolder;

void Describe(const std::string& identity, long pid, THolder& holder) {
  holder.Known = true;
  holder.Identity = identity;
  holder.Process = identity.empty() ? 0 : pid;
  holder.ThisComputer = !identity.empty() && identity == LocalIdentity();
  holder.Computer = Utf8ToAnsi(ComputerOf(identity));
  holder.SecondsLeft = -1;
}

// The holders last seen in lock folders by this thread, for a look that finds no owner in one
// (caught between its making and its owner file, or whose owner could not be read that moment).
std::vector<std::pair<std::string, THolder>>& KnownHolders() {
  thread_local std::vector<std::pair<std::string, THolder>> known;
  return known;
}

void RememberHolder(const std::string& dir, const THolder& holder) {
  auto& known = KnownHolders();
  for (auto& [d, h] : known)
    if (d == dir) {
      h = holder;
      return;
    }
  if (known.size() >= 16) known.erase(known.begin());
  known.emplace_back(dir, holder);
}

void RecallHolder(const std::string& dir, THolder& holder) {
  for (const auto& [d, h] : KnownHolders())
    if (d == dir) {
      holder.Computer = h.Computer;
      holder.ThisComputer = h.ThisComputer;
      holder.Identity = h.Identity;
      holder.Process = h.Process;
      return;
    }
}

// Whether a process of this computer named by an owner line no longer runs.
bool EndedHere(const std::string& identity, long pid) {
  return !identity.empty() && identity == LocalIdentity() && pid > 0 && !ProcessRuns(unsigned(pid));
}

}  // namespace

THolder& LastHolderHere() { return gHolder; }

TWatcher& TWatcher::Instance() {
  static TWatcher* watcher = new TWatcher;
  GuardForks();
  return *watcher;
}

bool TWatcher::StaleLock(const std::string& dir, const TOwnerLook& look, THolder& holder, bool& ended) {
  ended = false;
  std::string identity;
  long pid = 0;
  int waitsYet = 0;
  ParseOwner(look.Text, identity, pid, &waitsYet);
  // An owner file whose line is not there yet is its maker's all the same: its name says whose.
  if (identity.empty() && !look.Names.empty()) identity = IdentityOfToken(look.Names.front(), &pid);
  Describe(identity, pid, holder);
  holder.WaitsYet = waitsYet;
  if (identity.empty())
    RecallHolder(dir, holder);
  else
    RememberHolder(dir, holder);
  if (!identity.empty() && identity == LocalIdentity()) {
    // This computer's: a process that no longer runs, or this process without the token (a folder
    // its own letting go could not remove), is gone.
    ended = true;
    if (EndedHere(identity, pid)) return true;
    if (pid == long(getpid()) && !look.Names.empty() && !THeldClaims::Instance().HoldsToken(look.Names.front()))
      return true;
    ended = false;
  }
  // An empty folder: its maker is between making it and its owner file, or its holder between
  // removing the owner file and the folder; either takes a moment, not a beat (nor two seconds, a
  // busy share's few round trips).
  const long long stillFor = look.Names.empty() ? std::max(BeatMs(), 2000LL) : StillMs();
  // A lock folder taken over from another computer is used only a quarter of the still time (and a
  // moment) later: that is when the lock is free, as far as the one asking is concerned.
  const bool stale = Watch(dir, look.Key(), stillFor, holder);
  if (!holder.ThisComputer && holder.SecondsLeft >= 0)
    holder.SecondsLeft += int((UsableAfter(0) + 999) / 1000);
  return stale;
}

bool TWatcher::StaleMark(const std::string& mark, THolder& holder) {
  const std::string text = ReadSmall(mark);
  std::string identity;
  long pid = 0;
  ParseOwner(text, identity, pid);
  if (identity.empty()) identity = IdentityOfToken(mark.substr(mark.rfind('/') + 1), &pid);
  Describe(identity, pid, holder);
  if (EndedHere(identity, pid)) return true;
  return Watch(mark, text, StillMs(), holder);
}

bool TWatcher::LastSeenIn(const std::string& dir, THolder& holder) {
  for (const auto& [d, h] : KnownHolders())
    if (d == dir) {
      holder = h;
      return true;
    }
  return false;
}

void TWatcher::Forget(const std::string& path) {
  std::lock_guard lock(FMutex);
  FWatched.erase(path);
}

void TWatcher::ForgetUnder(const std::string& path) {
  std::lock_guard lock(FMutex);
  for (auto it = FWatched.begin(); it != FWatched.end();)
    it = it->first.compare(0, path.size(), path) == 0 ? FWatched.erase(it) : std::next(it);
}

// Whether what the watcher sees at `path` (`key`) has stood still for `stillFor` as this process
// watched it; tells `holder` how long it may still take, and how long it has stood still.
bool TWatcher::Watch(const std::string& path, const std::string& key, long long stillFor, THolder& holder) {
  std::lock_guard lock(FMutex);
  const long long now = waits::SteadyMs();
  auto [seen, fresh] = FWatched.try_emplace(path, TWatch{key, now});
  if (fresh || seen->second.Key != key) seen->second = TWatch{key, now};
  const long long still = now - seen->second.Since;
  holder.StillMs = still;
  if (!holder.ThisComputer) holder.SecondsLeft = int(std::max(0LL, (stillFor - still + 999) / 1000));
  return still >= stillFor;
}

}  // namespace coordination::parts
