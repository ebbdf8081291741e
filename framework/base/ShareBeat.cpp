// The beat: every few seconds (BeatMs) it rewrites the owner line of each lock folder and mark this
// process holds, so that the other computers see it at work, looks whether each lock is still its
// own (a lock another took over is not beaten for: it is lost, and the handle holding it writes
// nothing more), and asks again what a share would not let go of before (ShareParts.h).
#include <unistd.h>

#include <cstdlib>

#include "framework/base/ShareParts.h"

namespace coordination::parts {

TBeat& TBeat::Instance() {
  // Never destroyed: a fork's child that ends through exit() must not destroy a condition variable
  // its parent's beat thread was waiting on when it forked. The process that started the beat
  // stops it at exit (StopAtExit).
  static TBeat* beat = new TBeat;
  GuardForks();
  return *beat;
}

void TBeat::Start() {
  std::lock_guard lock(FMutex);
  if (FOf == getpid()) return;
  FOf = getpid();
  FStop = false;
  FThread = new std::thread([this] { Run(); });
  std::atexit(StopAtExit);
}

void TBeat::RemoveLater(const std::string& path, bool folder) {
  {
    std::lock_guard lock(FMutex);
    FLater.push_back({path, folder, 0});
  }
  Start();
}

// At the exit of the process that started the beat: the beat ends before the statics it uses.
void TBeat::StopAtExit() {
  TBeat& b = Instance();
  std::thread* thread = nullptr;
  {
    std::lock_guard lock(b.FMutex);
    if (!b.FThread || b.FOf != getpid()) return;
    b.FStop = true;
    thread = b.FThread;
    b.FThread = nullptr;
  }
  b.FWake.notify_all();
  thread->join();
  delete thread;
}

void TBeat::Run() {
  THeldClaims& held = THeldClaims::Instance();
  std::unique_lock lock(FMutex);
  for (unsigned long beat = 1; !FStop; ++beat) {
    FWake.wait_for(lock, std::chrono::milliseconds(BeatMs()));
    if (FStop) break;
    std::vector<TLater> later;
    later.swap(FLater);
    lock.unlock();
    std::vector<THeldClaims::TToBeat> locks;
    std::vector<std::string> entries;
    held.ToBeat(locks, entries);
    // The owner file is rewritten, never made: in a folder someone else made anew this process's
    // owner does not come back.
    for (const auto& [dir, token, waitsUntil] : locks) {
      const long long asked = BootMs();
      const TOwn own = OwnOf(dir, token);
      if (own == TOwn::Unknown) continue;
      if (own == TOwn::Yes &&
          WriteOwner(dir + "/" + token, beat, false, false, THeldClaims::SecondsUntil(waitsUntil)) != 1)
        continue;
      held.Mark(dir, token, own == TOwn::Yes, asked);
    }
    for (const auto& e : entries) WriteOwner(e, beat, true);
    std::vector<TLater> again;
    for (auto& l : later) {
      const bool gone = l.Folder ? RemoveFolder(l.Path, nullptr) : RemoveFile(l.Path, nullptr);
      if (gone && !l.Folder) {
        const std::string folder = SysFolderOf(l.Path);
        if (folder.size() > 6 && folder.compare(folder.size() - 6, 6, ".~open") == 0)
          RemoveMarksFolder(folder, {l.Path.substr(l.Path.rfind('/') + 1)});
        else
          rmdir(folder.c_str());  // a lock folder whose owner file went only now
      }
      // Given up after a few minutes' worth of beats: another's next claim removes what a gone
      // maker left.
      if (!gone && ++l.Tries < 60) again.push_back(l);
    }
    lock.lock();
    FLater.insert(FLater.end(), again.begin(), again.end());
  }
}

}  // namespace coordination::parts
