// What a file server and the network do to the registers on a share reached through a user-space
// client (smbnetfs over a Samba server of the test's own, sshfs over an SSH server of its own): a
// share that fills up, a workstation's client of the share that dies and is mounted again, a
// server restarted while workstations append. Every record a workstation was told was posted is in
// the file once, as another program (dbfread) reads it on the server's own disk, and the header
// never counts a record the file does not hold.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <algorithm>
#include <atomic>
#include <thread>

#include "framework/base/FileRefusal.h"
#include "framework/base/tests/AnyShare.h"
#include "framework/base/tests/ChildProcess.h"
#include "storage/tests/PeerWitness.h"
#include "storage/tests/TableFixture.h"

using namespace storage_test;

namespace {

// The LNAME of every record dbfread reads as live in the register on the server's disk, with
// how often each is there.
std::map<std::string, int> OnServer(const AnsiString& path) {
  std::map<std::string, int> seen;
  std::istringstream lines(peer_witness::LiveByDbfread(path, "LNAME"));
  for (std::string line; std::getline(lines, line);) ++seen[line];
  return seen;
}

// Whether the header of the register at `path` counts only records the file holds whole.
::testing::AssertionResult HeaderAgreesWithTheFile(const AnsiString& path) {
  const std::string bytes = Bytes(path);
  if (bytes.size() < 32) return ::testing::AssertionFailure() << "no header";
  const auto* b = reinterpret_cast<const Byte*>(bytes.data());
  const std::uint32_t count = dbf::GetU32(b + 4);
  const int headerLength = b[8] | (b[9] << 8), recordSize = b[10] | (b[11] << 8);
  const std::int64_t needed = headerLength + std::int64_t(count) * recordSize;
  if (needed > std::int64_t(bytes.size()))
    return ::testing::AssertionFailure() << "the header counts " << count << " records of " << recordSize
                                         << " bytes, the file holds " << bytes.size() << " bytes";
  return ::testing::AssertionSuccess();
}

// A small disk of its own inside the share's folder on the server (a tmpfs of `bytes`), taken away
// again when the object goes. Only root may mount one.
class TSmallDisk {
 public:
  TSmallDisk(const AnsiString& folder, std::size_t bytes) : FPath(AnsiToUtf8(folder)) {
    mkdir(FPath.c_str(), 0777);
    FMounted = mount("tmpfs", FPath.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes) + ",mode=0777").c_str()) == 0;
  }
  ~TSmallDisk() {
    if (FMounted) umount2(FPath.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return FMounted; }

 private:
  std::string FPath;
  bool FMounted = false;
};

}  // namespace

// A share that fills up while a workstation appends through sshfs, which answers a write at once
// and tells later that the server refused it: the append that met the full disk is refused and
// said, every acknowledged record is in the file once, the header never counts more records than
// the file holds (so every workstation can still open the register), and once room is made the
// same workstation appends again.
TEST(ShareFaults, AFullShareThroughSshfsLosesNoAcknowledgedRecordAndLeavesTheRegisterWhole) {
  share_test::TSshShare share(2);
  BR_SHARE_UP_OR_SKIP(share);
  TSmallDisk disk(share.Served() + "full", 64 * 1024);
  if (!disk.Mounted()) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can mount the small disk this test fills";
    FAIL() << "the small disk could not be mounted inside the share";
  }
  const AnsiString name = "full/ev_full.dbf";
  TRegister(share.Folder(0) + name).T->CreateTable();
  // All but a few hundred records' room is taken by another file.
  {
    std::ofstream filler(AnsiToUtf8(share.Served() + "full/filler"), std::ios::binary);
    filler << std::string(64 * 1024 - 24 * 1024, 'x');
  }
  std::vector<std::string> acknowledged;
  int refused = 0;
  AnsiString refusal;
  {
    TRegister r(share.Folder(0) + name);
    r.T->Open();
    for (int i = 0; i < 2000 && refused < 5; ++i) {
      const std::string lname = "R" + std::to_string(i);
      try {
        r.Add(lname);
        acknowledged.push_back(lname);
      } catch (const Exception& e) {
        if (r.T->State() != dsBrowse) r.T->Cancel();
        refusal = e.Message();
        ++refused;
      }
    }
    EXPECT_GT(refused, 0) << "the share never filled up";
    EXPECT_NE(refusal.find(RefusalWords(ERROR_DISK_FULL)), AnsiString::npos) << AnsiToUtf8(refusal);
    r.T->Close();
  }
  EXPECT_TRUE(HeaderAgreesWithTheFile(share.Served() + name));
  std::map<std::string, int> seen = OnServer(share.Served() + name);
  int lost = 0, doubled = 0;
  for (const std::string& a : acknowledged) {
    lost += seen[a] == 0;
    doubled += seen[a] > 1;
  }
  EXPECT_EQ(lost, 0) << "acknowledged records lost of " << acknowledged.size();
  EXPECT_EQ(doubled, 0);
  // Another workstation opens the register and sees every acknowledged record.
  {
    TRegister other(share.Folder(1) + name);
    ASSERT_NO_THROW(other.T->Open());
    EXPECT_EQ(other.Names().size(), acknowledged.size());
  }
  // Room again: the same workstation posts.
  DeleteFile(share.Served() + "full/filler");
  TRegister again(share.Folder(0) + name);
  again.T->Open();
  ASSERT_NO_THROW(again.Add("AFTER"));
  again.T->Close();
  seen = OnServer(share.Served() + name);
  EXPECT_EQ(seen["AFTER"], 1);
  EXPECT_TRUE(HeaderAgreesWithTheFile(share.Served() + name));
}

class ShareClientRestart : public testing::TestWithParam<share_test::TShareKind> {};

// A workstation's client of the share dies (a crashed FUSE process, a laptop's network gone) and
// is mounted again while the program has a register open for writing and a table open for reading
// (as the indexation table is): the next read, post, rewrite and delete work without restarting
// the program, and what was posted is in the file once.
TEST_P(ShareClientRestart, TheNextActionAfterTheClientIsMountedAgainReachesTheFile) {
  share_test::TAnyShare share(GetParam(), 1);
  BR_SHARE_UP_OR_SKIP(share);
  const AnsiString name = "SOBES08011.dbf", lookup = "index.dbf";
  TRegister(share.Folder(0) + name).T->CreateTable();
  {
    TRegister t(share.Folder(0) + lookup);
    t.T->CreateTable();
    t.T->Open();
    t.Add("LOOKUP");
  }
  TRegister r(share.Folder(0) + name);
  r.T->Open();
  r.Add("BEFORE");
  TRegister reader(share.Folder(0) + lookup);
  reader.T->SetReadOnly(true);
  reader.T->Open();

  share.Share().KillClient(0);
  ASSERT_TRUE(share.Share().StartClient(0)) << "the client did not come back";

  EXPECT_NO_THROW(r.Add("AFTER")) << "the first post after the client came back was refused";
  EXPECT_NO_THROW(reader.T->Refresh());
  EXPECT_EQ(reader.Names(), std::vector<std::string>{"LOOKUP"});
  r.T->First();
  ASSERT_NO_THROW({
    r.T->Edit();
    r.F("FNAME")->SetAsString("EDITED");
    r.T->Post();
  });
  EXPECT_NO_THROW(r.T->Refresh());
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"BEFORE", "AFTER"}));
  r.T->Close();
  reader.T->Close();
  std::map<std::string, int> seen = OnServer(share.Served() + name);
  EXPECT_EQ(seen["BEFORE"], 1);
  EXPECT_EQ(seen["AFTER"], 1);
}

// The same, the post made the moment the client is mounted again, before it found the share's
// files again, and again and again: each first post goes through, or is told that the connection
// to the network folder was lost and to try again; never that the register is missing or was
// replaced, and what a post was told was saved is in the file once.
TEST_P(ShareClientRestart, TheFirstPostTheMomentTheClientIsMountedAgainGoesThroughOrSaysTheConnectionWasLost) {
  share_test::TAnyShare share(GetParam(), 2);
  BR_SHARE_UP_OR_SKIP(share);
  const AnsiString name = "SOBES08011.dbf";
  TRegister(share.Folder(0) + name).T->CreateTable();
  TRegister r(share.Folder(0) + name);
  r.T->Open();
  r.Add("BEFORE");
  std::vector<std::string> saved{"BEFORE"};
  // A colleague posts all the while through the other workstation's client.
  std::fflush(nullptr);
  const pid_t colleague = fork();
  if (colleague == 0) {
    TRegister c(share.Folder(1) + name);
    c.T->Open();
    for (int n = 0;; ++n) {
      try {
        c.Add("C" + std::to_string(n));
      } catch (const Exception&) {
        if (c.T->State() != dsBrowse) c.T->Cancel();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  struct TEnd {
    pid_t pid;
    ~TEnd() { child_process::Kill(pid); }
  } end{colleague};
  for (int round = 0; round < 12; ++round) {
    r.T->Refresh();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // A card begun before the client died: a new one, or an edit of the first record.
    const std::string lname = "AFTER" + std::to_string(round);
    const int kind = round % 3;
    if (kind == 1) {
      r.T->Append();
      r.F("LNAME")->SetAsString(lname);
    } else if (kind == 2) {
      r.T->First();
      r.T->Edit();
      r.F("FNAME")->SetAsString("E" + std::to_string(round));
    }
    share.Share().KillClient(0);
    // Every other round the window reads the register while the client is down (the list is
    // painted, refreshed), and is refused.
    if (round % 2 == 1) {
      try {
        r.T->Refresh();
      } catch (const Exception&) {
      }
    }
    ASSERT_TRUE(share.Share().MountClientAgain(0)) << "the client did not come back";
    try {
      if (kind == 0) {
        r.Add(lname);
        saved.push_back(lname);
      } else {
        r.T->Post();
        if (kind == 1) saved.push_back(lname);
      }
    } catch (const Exception& e) {
      if (r.T->State() != dsBrowse) r.T->Cancel();
      const AnsiString said = e.Message();
      EXPECT_NE(said.find(RefusalWords(ERROR_NETNAME_DELETED)), AnsiString::npos)
          << "round " << round << ": " << AnsiToUtf8(said);
    }
  }
  r.T->Close();
  std::map<std::string, int> seen = OnServer(share.Served() + name);
  for (const std::string& s : saved) EXPECT_EQ(seen[s], 1) << s;
}

INSTANTIATE_TEST_SUITE_P(, ShareClientRestart, share_test::EveryShare(), share_test::ShareTestName);

class ShareGoneComputer : public testing::TestWithParam<share_test::TShareKind> {};

// Another computer that went down with a register open and its header locked (a crash, a cut
// cable) left its mark and its lock folder on the share. Until its beat has stood still for the
// still time, a pack and a post are refused in words that name that computer and say that the
// wait ends by itself, with the time; after it neither is refused. A post waits a few seconds for
// the header before it is refused.
TEST_P(ShareGoneComputer, ItsMarkAndLockAreNamedAndStopNothingLongerThanTheStillTime) {
  share_test::TAnyShare share(GetParam(), 1);
  BR_SHARE_UP_OR_SKIP(share);
  const auto stillFor = std::chrono::seconds(8);
  TFileSystem::SetLockBeat(std::chrono::milliseconds(200), stillFor);
  struct TRestore {
    ~TRestore() { TFileSystem::SetLockBeat(std::chrono::seconds(5), std::chrono::seconds(60)); }
  } restore;
  const AnsiString name = "SOBES08011.dbf";
  TRegister(share.Folder(0) + name).T->CreateTable();
  const std::string served = AnsiToUtf8(share.Served() + name);
  ASSERT_EQ(mkdir((served + ".~open").c_str(), 0777), 0);
  ASSERT_EQ(mkdir((served + ".~lock0-32").c_str(), 0777), 0);
  const std::string owner = "WS-GONE_0123456789abcdef0123456789abcdef_4026531836 4242 00000000000000000007\n";
  share_test::WriteText(served + ".~open/WS-GONE_x-4242-1", owner);
  share_test::WriteText(served + ".~lock0-32/WS-GONE_x-4242-9", owner);

  TRegister r(share.Folder(0) + name);
  const auto start = std::chrono::steady_clock::now();
  std::string packRefusal;
  try {
    r.T->PackTable("", false);
  } catch (const Exception& e) {
    packRefusal = AnsiToUtf8(e.Message());
  }
  EXPECT_NE(packRefusal.find("WS-GONE"), std::string::npos) << packRefusal;
  EXPECT_NE(packRefusal.find("освободится сам"), std::string::npos) << packRefusal;
  r.T->Open();
  std::string postRefusal;
  try {
    r.Add("FIRST");
  } catch (const Exception& e) {
    postRefusal = AnsiToUtf8(e.Message());
    r.T->Cancel();
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, dbf::kHeaderWait) << "the post did not wait for the header";
  EXPECT_NE(postRefusal.find("Запись заблокирована другим пользователем."), std::string::npos) << postRefusal;
  EXPECT_NE(postRefusal.find("WS-GONE"), std::string::npos) << postRefusal;
  EXPECT_NE(postRefusal.find("снимется сама"), std::string::npos) << postRefusal;
  // Once the still time has passed since the first look, neither stops anything.
  while (std::chrono::steady_clock::now() - start < stillFor) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_NO_THROW(r.Add("SECOND"));
  r.T->Close();
  EXPECT_NO_THROW(r.T->PackTable("", false));
  EXPECT_EQ(OnServer(share.Served() + name)["SECOND"], 1);
}

INSTANTIATE_TEST_SUITE_P(, ShareGoneComputer, share_test::EveryShare(), share_test::ShareTestName);

// Packs made by one workstation through smbnetfs while another opens and reads the register
// through sshfs: the opening workstation finds the register there and whole every time (it may
// wait for the pack to end, or be told that the register is being packed), never "not found" and
// never "damaged".
TEST(ShareMixed, OpensThroughSshfsBesidePacksThroughSmbnetfsFindTheRegisterWhole) {
  share_test::TMixedShare share;
  BR_SHARE_UP_OR_SKIP(share);
  const AnsiString name = "SOBES08011.dbf";
  {
    TRegister r(share.Folder(0) + name);
    r.T->CreateTable();
    r.T->Open();
    for (int i = 0; i < 300; ++i) r.Add("R" + std::to_string(i));
    r.T->Close();
  }
  std::atomic<bool> stop{false};
  std::vector<std::string> wrong;
  int opens = 0, busy = 0;
  std::thread opener([&] {
    while (!stop) {
      TRegister r(share.Folder(2) + name);
      r.T->SetReadOnly(true);
      try {
        r.T->Open();
        const std::size_t rows = r.Names().size();
        if (rows != 300) wrong.push_back("rows " + std::to_string(rows));
        r.T->Close();
        ++opens;
      } catch (const EDBFBusy&) {
        ++busy;
      } catch (const Exception& e) {
        wrong.push_back(AnsiToUtf8(e.Message()));
      }
    }
  });
  int packs = 0;
  for (int i = 0; i < 24; ++i) {
    TRegister r(share.Folder(0) + name);
    try {
      r.T->PackTable("", false);
      ++packs;
    } catch (const Exception& e) {
      // refused while the other has it open: asked again
      if (e.Message().find("открыт"_a) == AnsiString::npos) ADD_FAILURE() << "pack: " << AnsiToUtf8(e.Message());
    }
  }
  stop = true;
  opener.join();
  EXPECT_GT(packs, 0);
  EXPECT_GT(opens, 0);
  for (const auto& w : wrong) ADD_FAILURE() << w;
  // Every pack left the register whole under its name, whether it was done or refused.
  EXPECT_EQ(OnServer(share.Served() + name).size(), 300u);
  std::printf("[ mixed ] %d packs, %d opens, %d told busy\n", packs, opens, busy);
}

class ShareReadOnly : public testing::TestWithParam<share_test::TShareKind> {};

// The file server's folder turns read-only (an administrator, a disk remounted after an error)
// while a workstation has a register open: its post is refused in words that say the share lets
// nothing be written (or, where the share's protocol cannot tell, that it refuses the write), not
// that another user holds the record; nothing is written.
TEST_P(ShareReadOnly, APostOnAShareTurnedReadOnlySaysSo) {
  share_test::TAnyShare share(GetParam(), 1);
  BR_SHARE_UP_OR_SKIP(share);
  const AnsiString name = "SOBES08011.dbf";
  TRegister(share.Folder(0) + name).T->CreateTable();
  TRegister r(share.Folder(0) + name);
  r.T->Open();
  r.Add("BEFORE");
  const std::string served = AnsiToUtf8(ExcludeTrailingPathDelimiter(share.Served()));
  if (mount(served.c_str(), served.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    if (errno == EPERM || errno == EACCES) GTEST_SKIP() << "this process may not mount";
    FAIL() << "the share's folder could not be bound: " << std::strerror(errno);
  }
  struct TUnmount {
    std::string At;
    ~TUnmount() { umount2(At.c_str(), MNT_DETACH); }
  } unmount{served};
  ASSERT_EQ(mount(nullptr, served.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  std::string refusal;
  try {
    r.Add("AFTER");
  } catch (const Exception& e) {
    refusal = AnsiToUtf8(e.Message());
    r.T->Cancel();
  }
  // SFTP tells a client only that the server refused (sshfs cannot tell a read-only folder from
  // one it may not write to); SMB says the medium is write-protected.
  if (GetParam() == share_test::TShareKind::Samba)
    EXPECT_NE(refusal.find("только для чтения"), std::string::npos) << refusal;
  else
    EXPECT_TRUE(refusal.find("только для чтения") != std::string::npos ||
                refusal.find("Недостаточно прав") != std::string::npos)
        << refusal;
  EXPECT_EQ(refusal.find("заблокирована"), std::string::npos) << refusal;
  r.T->Close();
  EXPECT_EQ(OnServer(share.Served() + name), (std::map<std::string, int>{{"BEFORE", 1}}));
}

INSTANTIATE_TEST_SUITE_P(, ShareReadOnly, share_test::EveryShare(), share_test::ShareTestName);

// A workstation closes a register while another workstation is reading the mark of its open (it
// looks whether anyone has the file open, as every pack and conversion does): a Samba server
// refuses to remove a file another client has open. The close's mark goes all the same once the
// reader lets go, and a pack right after finds nobody holding the register.
TEST(ShareLeftovers, AMarkAnotherWorkstationWasReadingWhenItsOpenClosedGoesAndAPackIsNotRefused) {
  share_test::TSambaShare share(2);
  BR_SHARE_UP_OR_SKIP(share);
  const AnsiString name = "SOBES08011.dbf";
  TRegister(share.Folder(0) + name).T->CreateTable();
  auto r = std::make_unique<TRegister>(share.Folder(0) + name);
  r->T->Open();
  r->Add("ONE");
  // The other workstation opens the mark for reading and holds it a moment.
  std::vector<AnsiString> marks;
  ASSERT_TRUE(FileSystem().ListDirectory(share.Folder(1) + name + ".~open", marks));
  ASSERT_EQ(marks.size(), 1u);
  const std::string mark = AnsiToUtf8(share.Folder(1) + name + ".~open/" + marks.front());
  const int reading = open(mark.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reading, 0) << std::strerror(errno);
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    close(reading);
  });
  r->T->Close();
  r.reset();
  reader.join();
  std::vector<AnsiString> left;
  ASSERT_TRUE(FileSystem().ListDirectory(share.Served(), left));
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, std::vector<AnsiString>{name}) << "the closed open's mark stayed";
  TRegister packer(share.Folder(1) + name);
  EXPECT_NO_THROW(packer.T->PackTable("", false));
}
