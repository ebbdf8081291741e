// A workstation that stands still (a laptop's lid closed) at the worst moment of a pack, a
// conversion or a register made anew: the real file service, except that the first step putting a
// new file in the place of a file held alone, or in the place of `target` (when given) by a plain
// rename, stops this process (SIGSTOP), once it has told the test through the pipe `told`. The
// test lets it go on (SIGCONT) when it likes.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <utility>

#include "framework/base/FileSystem.h"

namespace storage_test {

class TStopsBeforeTheSwap : public TPosixFileSystem {
 public:
  explicit TStopsBeforeTheSwap(int told, AnsiString target = AnsiString())
      : FTold(told), FTarget(std::move(target)) {}
  bool RenameOpen(THandle& source, const AnsiString& from, const AnsiString& to) override {
    if (!FTarget.empty() && to == FTarget) Stop();
    return TPosixFileSystem::RenameOpen(source, from, to);
  }
  bool ReplaceHeld(THandle holder, THandle source, const AnsiString& from, const AnsiString& to) override {
    Stop();
    return TPosixFileSystem::ReplaceHeld(holder, source, from, to);
  }
  bool SwapHeld(THandle holder, THandle source, const AnsiString& from, const AnsiString& to,
                const AnsiString& oldName) override {
    Stop();
    return TPosixFileSystem::SwapHeld(holder, source, from, to, oldName);
  }
  // Whether it has stopped (and gone on) already.
  bool Stopped() const { return FStopped; }

 private:
  void Stop() {
    if (FStopped) return;
    FStopped = true;
    const char byte = 's';
    if (write(FTold, &byte, 1) != 1) _exit(4);
    raise(SIGSTOP);
  }
  int FTold;
  AnsiString FTarget;
  bool FStopped = false;
};

}  // namespace storage_test
