// What this process holds on the share: its lock folders, by handle, with the fencing that keeps
// a lost lock from being written under, and the marks of its opens (ShareParts.h).
#include <unistd.h>

#include <algorithm>

#include "framework/base/ShareParts.h"

namespace coordination::parts {

THeldClaims& THeldClaims::Instance() {
  // Never destroyed: a fork's child that ends through exit() must not destroy what its parent's
  // beat thread was using when it forked.
  static THeldClaims* claims = new THeldClaims;
  GuardForks();
  return *claims;
}

bool THeldClaims::Holds(int fd, const std::string& dir) {
  std::lock_guard lock(FMutex);
  const auto it = FHeld.find(fd);
  if (it == FHeld.end()) return false;
  for (const auto& h : it->second)
    if (h.Dir == dir) return true;
  return false;
}

bool THeldClaims::HoldsToken(const std::string& token) {
  std::lock_guard lock(FMutex);
  for (const auto& [fd, held] : FHeld)
    for (const auto& h : held)
      if (h.Token == token) return true;
  return false;
}

void THeldClaims::Add(int fd, const std::string& dir, const std::string& token, long long seenOwn) {
  {
    std::lock_guard lock(FMutex);
    FHeld[fd].push_back({dir, token, seenOwn, false, 0});
  }
  TWatcher::Instance().Forget(dir);
  TBeat::Instance().Start();
}

void THeldClaims::AddEntry(int fd, const std::string& entry) {
  {
    std::lock_guard lock(FMutex);
    FEntries[fd] = entry;
  }
  TBeat::Instance().Start();
}

std::string THeldClaims::EntryOf(int fd) {
  std::lock_guard lock(FMutex);
  auto it = FEntries.find(fd);
  return it == FEntries.end() ? std::string() : it->second;
}

void THeldClaims::DropEntry(int fd) {
  std::string entry;
  {
    std::lock_guard lock(FMutex);
    auto it = FEntries.find(fd);
    if (it == FEntries.end()) return;
    entry = it->second;
    FEntries.erase(it);
  }
  RemoveMark(entry);
}

bool THeldClaims::StillHolds(int fd) { return LookAt(fd, false, ERROR_CLAIM_LOST); }

bool THeldClaims::StillOwnNow(int fd) { return LookAt(fd, true, ERROR_CLAIM_LOST); }

// Whether every lock `fd` holds is still its own: each one not seen so for SureFor (or, `all`,
// every one) looked at now. False with `lost` when one was taken over, or with the cause when the
// share cannot tell now.
bool THeldClaims::LookAt(int fd, bool all, DWORD lost) {
  std::vector<std::pair<std::string, std::string>> unsure;
  {
    std::lock_guard lock(FMutex);
    auto it = FHeld.find(fd);
    if (it == FHeld.end()) return true;
    const long long now = BootMs();
    for (const auto& h : it->second) {
      if (h.Lost) return Fail(lost);
      if (all || now - h.SeenOwn > SureFor()) unsure.emplace_back(h.Dir, h.Token);
    }
  }
  for (const auto& [dir, token] : unsure) {
    const long long asked = BootMs();
    const TOwn own = OwnOf(dir, token);
    if (own == TOwn::Unknown) return FailErrno(errno);
    Mark(dir, token, own == TOwn::Yes, asked);
    if (own == TOwn::No) return Fail(lost);
  }
  return true;
}

void THeldClaims::Mark(const std::string& dir, const std::string& token, bool own, long long asked) {
  std::lock_guard lock(FMutex);
  for (auto& [fd, held] : FHeld)
    for (auto& h : held)
      if (h.Dir == dir && h.Token == token) {
        if (own)
          h.SeenOwn = std::max(h.SeenOwn, asked);
        else
          h.Lost = true;
      }
}

void THeldClaims::SetWaitsUntil(int fd, const std::string& dir, long long until) {
  std::string token;
  {
    std::lock_guard lock(FMutex);
    auto it = FHeld.find(fd);
    if (it == FHeld.end()) return;
    for (auto& h : it->second)
      if (h.Dir == dir) {
        h.WaitsUntil = until;
        token = h.Token;
      }
  }
  if (!token.empty()) WriteOwner(dir + "/" + token, 0, false, false, SecondsUntil(until));
}

int THeldClaims::SecondsUntil(long long until) {
  return until > 0 ? int(std::max(0LL, (until - BootMs() + 999) / 1000)) : 0;
}

int THeldClaims::Keep(int fd) {
  std::lock_guard lock(FMutex);
  auto held = FHeld.find(fd);
  auto entry = FEntries.find(fd);
  if (held == FHeld.end() && entry == FEntries.end()) return 0;
  const int key = --FLastKept;
  if (held != FHeld.end()) {
    FHeld[key] = std::move(held->second);
    FHeld.erase(held);
  }
  if (entry != FEntries.end()) {
    FEntries[key] = std::move(entry->second);
    FEntries.erase(entry);
  }
  return key;
}

bool THeldClaims::Kept(const std::string& path) {
  std::lock_guard lock(FMutex);
  for (const auto& [key, held] : FHeld)
    if (key <= kFirstKept)
      for (const auto& h : held)
        if (h.Dir == path) return true;
  for (const auto& [key, entry] : FEntries)
    if (key <= kFirstKept && entry == path) return true;
  return false;
}

void THeldClaims::Drop(int fd, const std::string& dir) {
  if (dir.empty()) DropEntry(fd);
  std::vector<THeld> gone;
  {
    std::lock_guard lock(FMutex);
    auto it = FHeld.find(fd);
    if (it == FHeld.end()) return;
    auto& held = it->second;
    for (auto h = held.begin(); h != held.end();) {
      if (dir.empty() || h->Dir == dir) {
        gone.push_back(*h);
        h = held.erase(h);
        if (!dir.empty()) break;
      } else {
        ++h;
      }
    }
    if (held.empty()) FHeld.erase(it);
  }
  for (const auto& h : gone) RemoveOwnLock(h);
}

void THeldClaims::ToBeat(std::vector<TToBeat>& locks, std::vector<std::string>& entries) {
  std::lock_guard lock(FMutex);
  for (const auto& [fd, held] : FHeld)
    for (const auto& h : held)
      if (!h.Lost) locks.push_back({h.Dir, h.Token, h.WaitsUntil});
  for (const auto& [fd, entry] : FEntries) entries.push_back(entry);
}

// Its owner file, then the folder; what a share will not let go of now is asked again by the
// beat. A lock found lost is left alone: it is another's now.
void THeldClaims::RemoveOwnLock(const THeld& h) {
  if (h.Lost) return;
  if (BootMs() - h.SeenOwn > SureFor() && OwnOf(h.Dir, h.Token) == TOwn::No) return;
  if (!RemoveFile(h.Dir + "/" + h.Token)) {
    TBeat::Instance().RemoveLater(h.Dir + "/" + h.Token, false);
    return;
  }
  for (waits::TAgain again(waits::kShareLetGo);;) {
    if (rmdir(h.Dir.c_str()) == 0 || errno == ENOENT || errno == EROFS) return;
    if (errno == ENOTEMPTY || errno == EEXIST) {
      // Another owner file: the folder was made anew by someone else; hidden files of sshfs are
      // removed.
      std::vector<std::string> names;
      if (ListFolder(h.Dir, names) && !names.empty()) return;
      std::vector<std::string> hidden;
      ListFolder(h.Dir, hidden, true);
      for (const auto& n : hidden) unlink((h.Dir + "/" + n).c_str());
    }
    // An empty lock folder left now is taken over by the next that asks for it after a beat.
    if (!again.Next()) return;
  }
}

void THeldClaims::RemoveMark(const std::string& entry) {
  if (!RemoveFile(entry)) TBeat::Instance().RemoveLater(entry, false);
  RemoveMarksFolder(SysFolderOf(entry), {entry.substr(entry.rfind('/') + 1)});
}

}  // namespace coordination::parts
