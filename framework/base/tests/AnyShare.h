// One test through every kind of real share the tests can start: a Samba server mounted through
// smbnetfs, and an SSH server mounted through sshfs. Each is a user-space client (FUSE) whose
// byte-range locks stay on one computer.
//
//   class Share : public testing::TestWithParam<share_test::TShareKind> {};
//   TEST_P(Share, Something) {
//     share_test::TAnyShare share(GetParam(), 2);
//     if (!share.Skipped().empty()) GTEST_SKIP() << share.Skipped();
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
  const AnsiString& Folder(int i) const { return FShare->Folder(i); }
  AnsiString Served() const { return FShare->Served(); }
  void StopServer() { FShare->StopServer(); }
  bool StartServer() { return FShare->StartServer(); }
  TShare& Share() { return *FShare; }

 private:
  std::unique_ptr<TShare> FShare;
};

}  // namespace share_test
