// One test through every kind of real share the tests can start: a Samba server mounted through
// smbnetfs, and an SSH server mounted through sshfs. Each is a user-space client (FUSE) whose
// byte-range locks stay on one computer.
//
//   class Share : public testing::TestWithParam<share_test::TShareKind> {};
//   TEST_P(Share, Something) {
//     share_test::TAnyShare share(GetParam(), 2);
//     BR_SHARE_UP_OR_SKIP(share);
//     ...
//   }
//   INSTANTIATE_TEST_SUITE_P(, Share, share_test::EveryShare(), share_test::ShareTestName);
//
// The tests are then named "Share.Something/Samba" and "Share.Something/Ssh".
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "framework/base/tests/SambaShare.h"
#include "framework/base/tests/SshShare.h"

namespace share_test {

// SshCached: sshfs with its own caches of names and attributes left on, as it mounts by default.
enum class TShareKind { Samba, Ssh, SshCached };

inline const char* ShareName(TShareKind kind) {
  return kind == TShareKind::Samba ? "Samba" : kind == TShareKind::Ssh ? "Ssh" : "SshCached";
}
// The suffix of a test run through the share `info.param`.
inline std::string ShareTestName(const testing::TestParamInfo<TShareKind>& info) {
  return ShareName(info.param);
}
inline void PrintTo(TShareKind kind, std::ostream* out) { *out << ShareName(kind); }

// The shares every test on a share runs through.
inline auto EveryShare() { return testing::Values(TShareKind::Samba, TShareKind::Ssh); }

// A share of the kind asked for, up (or skipped) as its constructor leaves it.
class TAnyShare {
 public:
  TAnyShare(TShareKind kind, int workstations)
      : FShare(kind == TShareKind::Samba
                   ? std::unique_ptr<TShare>(new TSambaShare(workstations))
                   : std::unique_ptr<TShare>(new TSshShare(workstations, kind == TShareKind::SshCached))) {}

  const std::string& Skipped() const { return FShare->Skipped(); }
  const std::string& Broken() const { return FShare->Broken(); }
  const AnsiString& Folder(int i) const { return FShare->Folder(i); }
  AnsiString Served() const { return FShare->Served(); }
  void StopServer() { FShare->StopServer(); }
  bool StartServer() { return FShare->StartServer(); }
  TShare& Share() { return *FShare; }

 private:
  std::unique_ptr<TShare> FShare;
};

// Three workstations on one share as an office has them: two reach it through smbnetfs (a Samba
// server) and one through sshfs (an SSH server of the test's that serves the same folder), each
// a computer of its own as far as the share goes.
//
//   share_test::TMixedShare share;
//   BR_SHARE_UP_OR_SKIP(share);
//   share.Folder(0), share.Folder(1)  // through smbnetfs
//   share.Folder(2)                   // through sshfs
class TMixedShare {
 public:
  TMixedShare() : FSamba(2), FSsh(1, false, AnsiToUtf8(FSamba.Served())) {}

  std::string Skipped() const { return FSamba.Skipped().empty() ? FSsh.Skipped() : FSamba.Skipped(); }
  std::string Broken() const { return FSamba.Broken().empty() ? FSsh.Broken() : FSamba.Broken(); }
  static constexpr int kWorkstations = 3;
  const AnsiString& Folder(int i) const { return i < 2 ? FSamba.Folder(i) : FSsh.Folder(0); }
  AnsiString Served() const { return FSamba.Served(); }
  TSambaShare& Samba() { return FSamba; }
  TSshShare& Ssh() { return FSsh; }
  // Workstation i's client of the share.
  void KillClient(int i) { i < 2 ? FSamba.KillClient(i) : FSsh.KillClient(0); }
  bool StartClient(int i) { return i < 2 ? FSamba.StartClient(i) : FSsh.StartClient(0); }

 private:
  TSambaShare FSamba;
  TSshShare FSsh;
};

}  // namespace share_test
