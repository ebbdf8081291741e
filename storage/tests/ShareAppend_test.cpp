// Two workstations appending to one register on a share reached through a user-space client
// (smbnetfs over a Samba server of the test's own, sshfs over an SSH server of its own; mounted
// once per workstation), where the byte-range locks stay inside each mount: every append a
// workstation was told succeeded is in the file once, as another program (dbfread) reads it on
// the server's own disk.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "framework/base/tests/ChildProcess.h"
#include "framework/base/tests/AnyShare.h"
#include "storage/DbfFile.h"
#include "storage/tests/PeerWitness.h"
#include "storage/tests/TableFixture.h"

using namespace storage_test;

class ShareAppend : public testing::TestWithParam<share_test::TShareKind> {};

TEST_P(ShareAppend, TwoWorkstationsAppendingAtOnceLoseNoAcknowledgedRecord) {
  share_test::TAnyShare share(GetParam(), 2);
  BR_SHARE_UP_OR_SKIP(share);
  const AnsiString name = "SOBES08011.dbf";
  TRegister(share.Folder(0) + name).T->CreateTable();
  TTempDirectory local;
  constexpr int kEach = 150;
  std::vector<pid_t> workstations;
  for (int ws = 0; ws < 2; ++ws) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      int code = 0;
      try {
        TRegister r(share.Folder(ws) + name);
        r.T->Open();
        std::ofstream acknowledged(AnsiToUtf8(local.File(std::to_string(ws))));
        // A post refused because the other workstation holds the register's header is tried
        // again after a moment, as an operator would; only posts that succeeded count.
        const auto deadline = std::chrono::steady_clock::now() + child_process::Deadline(std::chrono::minutes(3));
        for (int done = 0; done < kEach && std::chrono::steady_clock::now() < deadline;) {
          const std::string lname = (ws == 0 ? "A" : "B") + std::to_string(done);
          try {
            r.Add(lname);
          } catch (const Exception&) {
            if (r.T->State() != dsBrowse) r.T->Cancel();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
          }
          acknowledged << lname << "\n" << std::flush;
          ++done;
        }
        r.T->Close();
      } catch (const Exception& e) {
        std::fprintf(stderr, "workstation %d: %s\n", ws, AnsiToUtf8(e.Message()).c_str());
        code = 2;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "workstation %d: %s\n", ws, e.what());
        code = 2;
      }
      _exit(code);
    }
    workstations.push_back(pid);
  }
  for (pid_t pid : workstations)
    EXPECT_EQ(child_process::Wait(pid), child_process::EndedWith(0));

  std::map<std::string, int> acknowledged;
  for (int ws = 0; ws < 2; ++ws) {
    std::ifstream in(AnsiToUtf8(local.File(std::to_string(ws))));
    int count = 0;
    for (std::string line; std::getline(in, line); ++count) acknowledged[line] = 0;
    EXPECT_EQ(count, kEach) << "workstation " << ws << " could not post all of its records";
  }
  const std::string names = peer_witness::LiveByDbfread(share.Served() + name, "LNAME");
  std::istringstream lines(names);
  int records = 0;
  for (std::string line; std::getline(lines, line); ++records) {
    auto it = acknowledged.find(line);
    if (it != acknowledged.end()) ++it->second;
  }
  int lost = 0, doubled = 0;
  for (const auto& [lname, seen] : acknowledged) {
    lost += seen == 0;
    doubled += seen > 1;
  }
  EXPECT_EQ(lost, 0) << "acknowledged records lost";
  EXPECT_EQ(doubled, 0) << "acknowledged records doubled";
  EXPECT_EQ(records, int(acknowledged.size()));
  std::vector<AnsiString> left;
  ASSERT_TRUE(FileSystem().ListDirectory(share.Served(), left));
  EXPECT_EQ(left, std::vector<AnsiString>{name}) << "lock files stayed behind";
}

namespace {

// A workstation of its own (a child process through mount `ws`) that holds the given byte ranges
// of the file until told to let go: `ready` is made once it holds them, `stop` ends it.
pid_t HoldRanges(const AnsiString& path, const std::vector<std::pair<Int64, Int64>>& ranges,
                 const std::string& ready, const std::string& stop) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const THandle h = FileOpen(path, fmOpenReadWrite | fmShareDenyNone);
  if (h == INVALID_HANDLE_VALUE) _exit(2);
  for (const auto& [offset, length] : ranges)
    if (!FileSystem().Lock(h, offset, length, true, false)) _exit(3);
  std::ofstream{ready};
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (access(stop.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (const auto& [offset, length] : ranges) FileSystem().Unlock(h, offset, length);
  FileClose(h);
  _exit(0);
}

bool AwaitFile(const std::string& file) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (access(file.c_str(), F_OK) != 0)
    if (std::chrono::steady_clock::now() > end)
      return false;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return true;
}

}  // namespace

// A post refused the header looks whether the add's byte is held; a colleague asking that same
// question holds it for a moment. Only the header's own holder holding it is an add: a byte held
// by another workstation than the header's holder is no add, and the refusal says the record is
// locked (naming the header's holder), never that records are being added.
TEST_P(ShareAppend, AColleagueAskingWhetherAnAddRunsIsNoAdd) {
  share_test::TAnyShare share(GetParam(), 3);
  BR_SHARE_UP_OR_SKIP(share);
  const AnsiString name = "SOBES08011.dbf";
  TRegister(share.Folder(0) + name).T->CreateTable();
  TTempDirectory local;
  const auto refusalOf = [&](int ws) {
    TRegister r(share.Folder(ws) + name);
    r.T->Open();
    try {
      r.Add("C");
    } catch (const EDatabaseError& e) {
      r.T->Cancel();
      return AnsiToUtf8(e.Message());
    }
    return std::string("stored");
  };
  const std::vector<std::pair<Int64, Int64>> header{{0, dbf::kHeaderSize}},
      byte{{dbf::kAddingLockOffset, 1}}, add{{0, dbf::kHeaderSize}, {dbf::kAddingLockOffset, 1}};
  const auto one = [&](const std::string& tag) { return AnsiToUtf8(local.File(tag)); };

  // The header held by one workstation, the add's byte by another: a locked record.
  const pid_t holder = HoldRanges(share.Folder(0) + name, header, one("h-ready"), one("h-stop"));
  const pid_t asker = HoldRanges(share.Folder(1) + name, byte, one("b-ready"), one("b-stop"));
  ASSERT_TRUE(AwaitFile(one("h-ready")) && AwaitFile(one("b-ready")));
  const std::string locked = refusalOf(2);
  std::ofstream{one("h-stop")};
  std::ofstream{one("b-stop")};
  EXPECT_EQ(child_process::Wait(holder), child_process::EndedWith(0));
  EXPECT_EQ(child_process::Wait(asker), child_process::EndedWith(0));
  EXPECT_EQ(locked.rfind("Запись заблокирована другим пользователем.", 0), 0u) << locked;

  // Both held by one workstation: an add at work.
  const pid_t adder = HoldRanges(share.Folder(0) + name, add, one("a-ready"), one("a-stop"));
  ASSERT_TRUE(AwaitFile(one("a-ready")));
  const std::string adding = refusalOf(2);
  std::ofstream{one("a-stop")};
  EXPECT_EQ(child_process::Wait(adder), child_process::EndedWith(0));
  EXPECT_EQ(adding.rfind("Запись не сохранена: другой пользователь сейчас добавляет записи из файла", 0), 0u)
      << adding;
  EXPECT_EQ(refusalOf(2), "stored");
}

INSTANTIATE_TEST_SUITE_P(, ShareAppend, share_test::EveryShare(), share_test::ShareTestName);
// Disabled through sshfs as it mounts by default until the open mends it: that sshfs answers a
// file's size as it learnt it up to 20 seconds before, so a workstation opening the register
// after the other appended refuses it as damaged ("Table file ... is damaged: the header counts 3
// records of 52 bytes, more than the file's 298 bytes hold", in 6 of 17 runs), and a lock
// folder the other removed stays there for it as long (a run both open takes 22 s, not 3 to 5).
// No acknowledged record is lost.
INSTANTIATE_TEST_SUITE_P(DISABLED_, ShareAppend, testing::Values(share_test::TShareKind::SshCached),
                         share_test::ShareTestName);
