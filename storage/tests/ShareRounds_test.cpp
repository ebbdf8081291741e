// An office of three workstations posting to one register on a file server, through what a file
// server and an office's computers do to it: two reach the share through smbnetfs (a Samba server
// of the test's own) and one through sshfs (an SSH server of the test's own serving the same
// folder). Each workstation is a process that appends records as fast as it can, retrying a post
// that was refused as an operator would, and writes down every post it was told succeeded. Round
// after round one of them is killed (and started again), one is stopped longer than the still time
// (a computer suspended) and continued, the Samba server is killed and started again, or one
// workstation's client of the share is killed and mounted again. At the end every acknowledged
// record is in the file exactly once, as dbfread reads it on the server's own disk, and the header
// counts only what the file holds.
//
// BR_SHARE_ROUNDS sets how many rounds of each kind run (2 by default; the office trials run 60).
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "framework/base/tests/AnyShare.h"
#include "framework/base/tests/ChildProcess.h"
#include "storage/tests/PeerWitness.h"
#include "storage/tests/TableFixture.h"

using namespace storage_test;

namespace {

const AnsiString kName = "SOBES08011.dbf";
// The still time is cut short for the test, but stays longer than a client of the share holds a
// write it could not send (smbnetfs gives up after its time-out, two seconds here; a minute of
// stillness in an office is far longer than that): a write sent before a server restart and held
// by the holder's client must not land after another workstation took the lock over.
constexpr auto kBeat = std::chrono::milliseconds(100);
constexpr auto kStillFor = std::chrono::milliseconds(4000);

int Rounds() {
  const char* text = std::getenv("BR_SHARE_ROUNDS");
  const int rounds = text ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : 2;
}

// Milliseconds on the steady clock, which every process of the test shares.
long long SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One workstation: appends "<tag>-<n>" until the file `stop` appears, and writes each name it was
// told was posted to `log` with the time it was told, flushed at once (a kill must not lose what it
// was told).
[[noreturn]] void Workstation(const AnsiString& folder, const std::string& tag, const std::string& log,
                              const std::string& stop) {
  TFileSystem::SetLockBeat(kBeat, kStillFor);
  std::ofstream acknowledged(log, std::ios::app);
  std::unique_ptr<TRegister> r;
  int failures = 0;
  for (int n = 0; access(stop.c_str(), F_OK) != 0;) {
    try {
      if (!r) {
        r = std::make_unique<TRegister>(folder + kName);
        r->T->Open();
      }
      const std::string lname = tag + "-" + std::to_string(n);
      r->Add(lname);
      acknowledged << lname << " " << SteadyMs() << "\n" << std::flush;
      ++n;
      failures = 0;
    } catch (...) {
      try {
        if (r && r->T->Active() && r->T->State() != dsBrowse) r->T->Cancel();
      } catch (...) {
        r.reset();
      }
      // A workstation whose posts keep failing is closed and opened again, as an operator
      // restarting the program would.
      if (++failures % 20 == 0) r.reset();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (r && r->T->Active()) r->T->Close();
  _exit(0);
}

}  // namespace

TEST(ShareRounds, ThreeWorkstationsThroughKillsSuspensionsAndRestartsKeepEveryAcknowledgedRecordOnce) {
  share_test::TMixedShare share;
  BR_SHARE_UP_OR_SKIP(share);
  TFileSystem::SetLockBeat(kBeat, kStillFor);
  struct TRestore {
    ~TRestore() { TFileSystem::SetLockBeat(std::chrono::seconds(5), std::chrono::seconds(60)); }
  } restore;
  TRegister(share.Folder(0) + kName).T->CreateTable();
  TTempDirectory local;
  const std::string stop = AnsiToUtf8(local.File("stop"));
  auto logOf = [&](int ws) { return AnsiToUtf8(local.File("ws" + std::to_string(ws))); };
  int generation = 0;
  auto start = [&](int ws) {
    const std::string tag = "W" + std::to_string(ws) + "g" + std::to_string(++generation);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) Workstation(share.Folder(ws), tag, logOf(ws), stop);
    return pid;
  };
  pid_t pids[share_test::TMixedShare::kWorkstations];
  for (int ws = 0; ws < share_test::TMixedShare::kWorkstations; ++ws) pids[ws] = start(ws);

  // What happened when: a lost or doubled record is reported with the events before it.
  std::vector<std::pair<long long, std::string>> events;
  std::mt19937 random(12345);
  const int rounds = Rounds();
  const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(700)); };
  for (int round = 0; round < rounds; ++round) {
    for (int kind = 0; kind < 4; ++kind) {
      const int ws = int(random() % share_test::TMixedShare::kWorkstations);
      pause();
      events.emplace_back(SteadyMs(), "kind " + std::to_string(kind) + " at workstation " + std::to_string(ws));
      switch (kind) {
        case 0:  // a workstation killed, and started again
          child_process::Kill(pids[ws], SIGKILL);
          pids[ws] = start(ws);
          break;
        case 1:  // a computer suspended longer than the still time
          kill(pids[ws], SIGSTOP);
          std::this_thread::sleep_for(kStillFor + std::chrono::milliseconds(800));
          kill(pids[ws], SIGCONT);
          break;
        case 2:  // the file server restarted
          share.Samba().KillServer();
          ASSERT_TRUE(share.Samba().StartServer()) << "smbd did not come back";
          break;
        case 3:  // a workstation's client of the share restarted
          share.KillClient(ws);
          ASSERT_TRUE(share.StartClient(ws)) << "the client of workstation " << ws << " did not come back";
          break;
      }
    }
  }
  pause();
  std::ofstream(stop) << "stop\n";
  for (pid_t pid : pids) EXPECT_EQ(child_process::Wait(pid), child_process::EndedWith(0));

  std::map<std::string, int> acknowledged;
  std::map<std::string, long long> toldAt;
  for (int ws = 0; ws < share_test::TMixedShare::kWorkstations; ++ws) {
    std::ifstream in(logOf(ws));
    for (std::string lname; in >> lname >> toldAt[lname];) acknowledged[lname] = 0;
  }
  // The event last before a record's acknowledgement, for the failure's text.
  auto lastEvent = [&](const std::string& lname) {
    std::string before = "none";
    for (const auto& [at, what] : events)
      if (at <= toldAt[lname]) before = what + ", " + std::to_string(toldAt[lname] - at) + " ms before";
    return lname + " (after " + before + ")";
  };
  std::istringstream lines(peer_witness::LiveByDbfread(share.Served() + kName, "LNAME"));
  int records = 0, doubled = 0;
  for (std::string line; std::getline(lines, line); ++records) {
    auto it = acknowledged.find(line);
    if (it != acknowledged.end() && ++it->second == 2) ++doubled;
  }
  int lost = 0;
  std::string faults;
  for (const auto& [lname, seen] : acknowledged) {
    lost += seen == 0;
    if (seen != 1 && faults.size() < 2000) faults += "\n  " + std::to_string(seen) + "x " + lastEvent(lname);
  }
  if (!faults.empty()) ADD_FAILURE() << "records in the file other than once:" << faults;
  EXPECT_GT(acknowledged.size(), 0u);
  EXPECT_EQ(lost, 0) << "acknowledged records lost of " << acknowledged.size();
  EXPECT_EQ(doubled, 0) << "acknowledged records in the file twice";
  // Records not acknowledged may be in the file (a post the kill ended after it was written); none
  // is there twice.
  const std::string bytes = Bytes(share.Served() + kName);
  ASSERT_GE(bytes.size(), 32u);
  const auto* b = reinterpret_cast<const Byte*>(bytes.data());
  EXPECT_LE((b[8] | (b[9] << 8)) + std::int64_t(dbf::GetU32(b + 4)) * (b[10] | (b[11] << 8)),
            std::int64_t(bytes.size()))
      << "the header counts records the file does not hold";
  // Nothing the workstations made beside the register stays once a workstation has opened it
  // again: a killed workstation's mark and lock folders, folders a taking over moved aside.
  std::vector<AnsiString> left;
  const auto until = std::chrono::steady_clock::now() + child_process::Deadline(std::chrono::minutes(1));
  for (;;) {
    FileClose(FileOpen(share.Folder(0) + kName, fmOpenRead | fmShareExclusive));
    ASSERT_TRUE(FileSystem().ListDirectory(share.Served(), left));
    std::sort(left.begin(), left.end());
    if (left == std::vector<AnsiString>{kName} || std::chrono::steady_clock::now() > until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(left, std::vector<AnsiString>{kName}) << "left beside the register";
  std::printf("[ rounds ] %d rounds of each kind: %zu acknowledged, %d records in the file\n", rounds,
              acknowledged.size(), records);
}
