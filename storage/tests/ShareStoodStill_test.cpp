// A pack, a conversion or a month's register made anew over its file, whose workstation stood
// still (a laptop's lid closed) past the still time once its new file existed, while another
// workstation took the register over and posted to it: woken, it puts nothing in the place of the
// register, says that the pack (the conversion, the making anew) did not happen, and leaves no
// working file beside the register; every record the other workstation was told was posted is in
// the register once, as dbfread reads it on the server's disk. The stopped workstation is a child
// process that stops itself (SIGSTOP) at the first step that would put its new file in place.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "framework/base/FileRefusal.h"
#include "framework/base/tests/AnyShare.h"
#include "framework/base/tests/ChildProcess.h"
#include "storage/tests/PeerWitness.h"
#include "storage/tests/StopsBeforeTheSwap.h"
#include "storage/tests/TableFixture.h"

using namespace storage_test;

namespace {

const AnsiString kName = "SOBES24011.dbf";

// A beat every 100 ms and a claim still for 1.5 s taken over, for a test's scope.
struct TQuickBeat {
  TQuickBeat() { TFileSystem::SetLockBeat(std::chrono::milliseconds(100), std::chrono::milliseconds(1500)); }
  ~TQuickBeat() { TFileSystem::SetLockBeat(std::chrono::seconds(5), std::chrono::seconds(60)); }
};

enum class TSwapping { Pack, Conversion, MadeAnew };

// The register's live LNAMEs as dbfread reads them on the server, with how often each is there.
std::map<std::string, int> OnServer(const AnsiString& path) {
  std::map<std::string, int> seen;
  std::istringstream lines(peer_witness::LiveByDbfread(path, "LNAME"));
  for (std::string line; std::getline(lines, line);) ++seen[line];
  return seen;
}

// `othersKeepItOpen`: the other workstation still has the register open when the still one wakes
// (its operator goes on working), so that the register is held by another open as well as taken
// over: the refusal says all the same that this computer stood still.
void StoodStillWhileAnotherPosted(share_test::TAnyShare& share, TSwapping operation, bool othersKeepItOpen = false) {
  const AnsiString here = share.Folder(0) + kName, there = share.Folder(1) + kName;
  // Forty records, every other one deleted, so that a pack has something to drop; a conversion's
  // register is of the version before.
  const auto fill = [](TRegister& r) {
    for (int i = 0; i < 40; ++i) r.Add("OLD" + std::to_string(i), "F", i);
    for (r.T->First(); !r.T->Eof();) {
      if (r.F("LNAME")->AsString().back() % 2 == 1) {
        r.T->Delete();
      } else {
        r.T->Next();
      }
    }
  };
  if (operation != TSwapping::Conversion) {
    TRegister r(here);
    r.T->CreateTable();
    r.T->Open();
    fill(r);
    r.T->Close();
  } else {
    MakeVersion2(here, fill);
  }
  const int version = operation == TSwapping::Conversion ? 2 : 3;
  // Where a register made anew keeps its old contents.
  const AnsiString backup = ChangeFileExt(here, ".$$$");

  int told[2];
  ASSERT_EQ(pipe(told), 0);
  std::fflush(nullptr);
  const pid_t stopped = fork();
  if (stopped == 0) {
    TStopsBeforeTheSwap service(told[1], here);
    SetFileSystem(&service);
    // A month made anew holds the register alone from before its copy, as the main window does.
    dbf::TRemaking anew;
    try {
      TRegister r(here);
      if (operation == TSwapping::Pack) {
        r.T->PackTable();
      } else if (operation == TSwapping::MadeAnew) {
        if (!anew.Hold(here)) RaiseFileRefusal(here);
        anew.KeepCopy(backup);
        r.T->CreateTable("", &anew);
      } else {
        r.T->OnUserConvert = ConvertByText;
        r.T->Open();
      }
    } catch (const Exception& e) {
      // Refused, saying what happened: this computer stood still and the register is the others'.
      const AnsiString what = operation == TSwapping::Pack       ? "Упаковка не выполнена"_a
                              : operation == TSwapping::MadeAnew ? "не создана заново"_a
                                                                 : "не преобразована"_a;
      const bool said = e.Message().find(ClaimLostWords(here)) != AnsiString::npos &&
                        e.Message().find(what) != AnsiString::npos &&
                        (operation != TSwapping::MadeAnew || (anew.ClaimLost() && !anew.Replaced()));
      if (!said) std::fprintf(stderr, "refused: %s\n", AnsiToUtf8(e.Message()).c_str());
      _exit(said ? 0 : 2);
    }
    _exit(3);  // its file was put in place
  }
  ASSERT_GT(stopped, 0);
  char byte = 0;
  ASSERT_TRUE(child_process::ReadWithin(told[0], byte)) << "the operation never came to put its file in place";
  int status = 0;
  ASSERT_EQ(waitpid(stopped, &status, WUNTRACED), stopped);
  ASSERT_TRUE(WIFSTOPPED(status));

  // The other workstation opens the register once the still claim is taken over, and posts.
  std::vector<std::string> posted;
  {
    TRegister r(there);
    r.T->SetVers(version);
    const auto start = std::chrono::steady_clock::now();
    bool open = false;
    AnsiString refusal;
    while (!open && std::chrono::steady_clock::now() - start < child_process::Deadline(std::chrono::minutes(1))) {
      try {
        r.T->Open();
        open = true;
      } catch (const Exception& e) {
        refusal = e.Message();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    ASSERT_TRUE(open) << "the still workstation's claim was never taken over: " << AnsiToUtf8(refusal);
    for (int i = 0; i < 9; ++i) {
      const std::string lname = "NEW" + std::to_string(i);
      r.Add(lname);
      posted.push_back(lname);
    }
    if (!othersKeepItOpen) r.T->Close();
    kill(stopped, SIGCONT);
    EXPECT_EQ(child_process::Wait(stopped), child_process::EndedWith(0))
        << "the woken workstation put its file in place over the other's posts, or did not say why not";
    if (othersKeepItOpen) r.T->Close();
  }
  close(told[0]);
  close(told[1]);

  std::map<std::string, int> seen = OnServer(share.Served() + kName);
  for (const std::string& p : posted) EXPECT_EQ(seen[p], 1) << p << " was acknowledged";
  for (int i = 0; i < 40; i += 2) EXPECT_EQ(seen["OLD" + std::to_string(i)], 1) << "OLD" << i;
  if (operation == TSwapping::MadeAnew) {
    // The copy made before this computer stood still holds the old records, and only those; it
    // stays for the operator, the one file beside the register.
    std::map<std::string, int> kept = OnServer(share.Served() + ChangeFileExt(kName, ".$$$"));
    for (int i = 0; i < 40; i += 2) EXPECT_EQ(kept["OLD" + std::to_string(i)], 1) << "OLD" << i << " in the copy";
    EXPECT_EQ(kept.size(), 20u);
    EXPECT_TRUE(DeleteFile(backup));
  }
  EXPECT_EQ(share_test::LeftOnceSettled(share.Share(), here, kName), std::vector<AnsiString>{kName})
      << "the woken workstation left files or folders beside the register";
}

}  // namespace

class ShareStoodStill : public testing::TestWithParam<share_test::TShareKind> {};

TEST_P(ShareStoodStill, APackWhoseWorkstationStoodStillPutsNothingInPlaceOfAnotherWorkstationsPosts) {
  share_test::TAnyShare share(GetParam(), 2);
  BR_SHARE_UP_OR_SKIP(share);
  TQuickBeat quick;
  StoodStillWhileAnotherPosted(share, TSwapping::Pack);
}

TEST_P(ShareStoodStill, AConversionWhoseWorkstationStoodStillPutsNothingInPlaceOfAnotherWorkstationsPosts) {
  share_test::TAnyShare share(GetParam(), 2);
  BR_SHARE_UP_OR_SKIP(share);
  TQuickBeat quick;
  StoodStillWhileAnotherPosted(share, TSwapping::Conversion);
}

TEST_P(ShareStoodStill, APackWhoseWorkstationStoodStillSaysSoWhileAnotherWorkstationHasTheRegisterOpen) {
  share_test::TAnyShare share(GetParam(), 2);
  BR_SHARE_UP_OR_SKIP(share);
  TQuickBeat quick;
  StoodStillWhileAnotherPosted(share, TSwapping::Pack, true);
}

TEST_P(ShareStoodStill, AConversionWhoseWorkstationStoodStillSaysSoWhileAnotherWorkstationHasTheRegisterOpen) {
  share_test::TAnyShare share(GetParam(), 2);
  BR_SHARE_UP_OR_SKIP(share);
  TQuickBeat quick;
  StoodStillWhileAnotherPosted(share, TSwapping::Conversion, true);
}

TEST_P(ShareStoodStill, AMonthMadeAnewWhoseWorkstationStoodStillPutsNothingInPlaceOfAnotherWorkstationsPosts) {
  share_test::TAnyShare share(GetParam(), 2);
  BR_SHARE_UP_OR_SKIP(share);
  TQuickBeat quick;
  StoodStillWhileAnotherPosted(share, TSwapping::MadeAnew);
}

TEST_P(ShareStoodStill, AMonthMadeAnewWhoseWorkstationStoodStillSaysSoWhileAnotherWorkstationHasTheRegisterOpen) {
  share_test::TAnyShare share(GetParam(), 2);
  BR_SHARE_UP_OR_SKIP(share);
  TQuickBeat quick;
  StoodStillWhileAnotherPosted(share, TSwapping::MadeAnew, true);
}

INSTANTIATE_TEST_SUITE_P(, ShareStoodStill, share_test::EveryShare(), share_test::ShareTestName);
