// Workstations posting to one register on a share, as an office does all day, with no fault made
// anywhere: no server stopped, no client killed, a disk far from full. No post is refused, whatever
// a share's client answers for a moment (smbnetfs answers every call through one mount with an
// input-output error for a few seconds now and then while another workstation changes the folder),
// and every post a workstation was told was saved is in the register once, as dbfread reads it on
// the server's disk.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "framework/base/tests/AnyShare.h"
#include "framework/base/tests/ChildProcess.h"
#include "storage/tests/PeerWitness.h"
#include "storage/tests/TableFixture.h"

using namespace storage_test;

namespace {

const AnsiString kName = "SOBES08011.dbf";

// Under AddressSanitizer every call is many times slower, and the workstations post less often and
// for less time: what is tested is the same.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSlowBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSlowBuild = true;
#else
constexpr bool kSlowBuild = false;
#endif
#else
constexpr bool kSlowBuild = false;
#endif

// How long the workstations post: BR_SHARE_STEADY_SECONDS where it is set, else `otherwise` (a
// quarter of it in a slow build).
std::chrono::seconds PostingFor(int otherwise) {
  const char* set = std::getenv("BR_SHARE_STEADY_SECONDS");
  return std::chrono::seconds(set && *set ? std::atoi(set) : kSlowBuild ? otherwise / 4 : otherwise);
}
// How often each posts.
std::chrono::milliseconds Every() { return std::chrono::milliseconds(kSlowBuild ? 40 : 10); }

// Each of `folders` is a workstation (a child process) posting a record every `every` until `span`
// has passed; none may be refused. The records each was told were saved are checked on the
// server's disk at `served`.
void PostSteadily(const std::vector<AnsiString>& folders, const AnsiString& served, std::chrono::milliseconds every,
                  std::chrono::seconds span) {
  TRegister(folders[0] + kName).T->CreateTable();
  TTempDirectory local;
  std::vector<pid_t> workstations;
  for (std::size_t ws = 0; ws < folders.size(); ++ws) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      int code = 0;
      std::ofstream acknowledged(AnsiToUtf8(local.File("ack" + std::to_string(ws))));
      std::ofstream refusals(AnsiToUtf8(local.File("refused" + std::to_string(ws))));
      try {
        TRegister r(folders[ws] + kName);
        r.T->Open();
        const auto end = std::chrono::steady_clock::now() + span;
        for (int n = 0; std::chrono::steady_clock::now() < end; ++n) {
          const std::string lname = std::string(1, char('A' + ws)) + std::to_string(n);
          try {
            r.Add(lname);
            acknowledged << lname << "\n" << std::flush;
          } catch (const Exception& e) {
            if (r.T->State() != dsBrowse) r.T->Cancel();
            refusals << AnsiToUtf8(e.Message()) << "\n" << std::flush;
          }
          std::this_thread::sleep_for(every);
        }
        r.T->Close();
      } catch (const Exception& e) {
        refusals << "the register: " << AnsiToUtf8(e.Message()) << "\n" << std::flush;
        code = 2;
      }
      _exit(code);
    }
    workstations.push_back(pid);
  }
  for (pid_t pid : workstations) EXPECT_EQ(child_process::Wait(pid), child_process::EndedWith(0));

  std::map<std::string, int> acknowledged;
  for (std::size_t ws = 0; ws < folders.size(); ++ws) {
    std::ifstream ack(AnsiToUtf8(local.File("ack" + std::to_string(ws))));
    int count = 0;
    for (std::string line; std::getline(ack, line); ++count) acknowledged[line] = 0;
    EXPECT_GT(count, 0) << "workstation " << ws << " posted nothing";
    std::ifstream refused(AnsiToUtf8(local.File("refused" + std::to_string(ws))));
    int refusals = 0;
    for (std::string line; std::getline(refused, line); ++refusals)
      if (refusals < 5) ADD_FAILURE() << "workstation " << ws << " was refused: " << line;
    EXPECT_EQ(refusals, 0) << "posts of workstation " << ws << " refused with no fault made";
  }
  std::istringstream lines(peer_witness::LiveByDbfread(served + kName, "LNAME"));
  int records = 0;
  for (std::string line; std::getline(lines, line); ++records)
    if (auto it = acknowledged.find(line); it != acknowledged.end()) ++it->second;
  int lost = 0, doubled = 0;
  for (const auto& [lname, seen] : acknowledged) {
    lost += seen == 0;
    doubled += seen > 1;
  }
  EXPECT_EQ(lost, 0) << "acknowledged records lost";
  EXPECT_EQ(doubled, 0) << "acknowledged records doubled";
}

}  // namespace

TEST(ShareSteady, TwoWorkstationsThroughTwoSmbnetfsMountsPostingEveryTenMillisecondsAreNeverRefused) {
  share_test::TSambaShare share(2);
  BR_SHARE_UP_OR_SKIP(share);
  PostSteadily({share.Folder(0), share.Folder(1)}, share.Served(), Every(), PostingFor(30));
}

TEST(ShareSteady, ThreeWorkstationsThroughSmbnetfsAndSshfsPostingAMinuteAreNeverRefused) {
  share_test::TMixedShare share;
  BR_SHARE_UP_OR_SKIP(share);
  PostSteadily({share.Folder(0), share.Folder(1), share.Folder(2)}, share.Served(), Every(), PostingFor(60));
}
