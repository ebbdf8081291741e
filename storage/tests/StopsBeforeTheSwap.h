// A workstation that stands still (a laptop's lid closed) at the worst moment of a pack or a
// conversion: the real file service, except that the first step putting a new file in the place
// of a file held alone stops this process (SIGSTOP), once it has told the test through the pipe
// `told`. The test lets it go on (SIGCONT) when it likes.
#pragma once

#include <signal.h>
#include <unistd.h>

#include "framework/base/FileSystem.h"

namespace storage_test {

class TStopsBeforeTheSwap : public TPosixFileSystem {
 public:
  explicit TStopsBeforeTheSwap(int told) : FTold(told) {}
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
  bool FStopped = false;
};

}  // namespace storage_test
