// An SFTP server that hangs while the workstation it serves holds the register's header lock and
// has just sent the header of its post: the workstation's client gives up on it (its mount bounds
// how long it waits: ServerAliveInterval × ServerAliveCountMax), the workstation's post is refused
// and taken back, and the others go on posting through Samba, taking the lock over once the hung
// workstation's beat stood still where it never let it go. When the server goes on, it writes the
// header it held, with the count of long before. Nothing acknowledged is lost: the records that
// header hid are counted again by the next open, and dbfread reads every acknowledged record once
// on the server's disk.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The real file service, except that the write of a register's header (32 bytes at its start)
// that comes after `before` others waits, once, for the test: it tells the test through `told` and
// goes on once the test answers through `go`.
class TWaitsAtTheHeader : public TPosixFileSystem {
 public:
  TWaitsAtTheHeader(int before, int told, int go) : FBefore(before), FTold(told), FGo(go) {}
  int Write(THandle handle, const void* buffer, int count) override {
    if (count == 32 && lseek(handle, 0, SEEK_CUR) == 0 && FBefore-- == 0) {
      char byte = 'h';
      if (write(FTold, &byte, 1) != 1 || !child_process::ReadWithin(FGo, byte)) _exit(4);
    }
    return TPosixFileSystem::Write(handle, buffer, count);
  }

 private:
  int FBefore, FTold, FGo;
};

// LNAMEs written one a line into `file`.
std::vector<std::string> Lines(const AnsiString& file) {
  std::vector<std::string> lines;
  std::ifstream in(AnsiToUtf8(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(ShareHang, AnSftpServerHungPastTheStillTimeWhileItsWorkstationHeldTheHeaderLosesNothing) {
  share_test::TMixedShare share;
  BR_SHARE_UP_OR_SKIP(share);
  // A still time long enough for the hung workstation's client to give up first, as an office's
  // mounts are set up (a minute against some fifteen seconds); a quick beat.
  const auto stillFor = std::chrono::seconds(12);
  TFileSystem::SetLockBeat(std::chrono::milliseconds(250), stillFor);
  struct TRestore {
    ~TRestore() { TFileSystem::SetLockBeat(std::chrono::seconds(5), std::chrono::seconds(60)); }
  } restore;
  {
    TRegister r(share.Folder(0) + kName);
    r.T->CreateTable();
    r.T->Open();
    r.Add("FIRST");
  }
  TTempDirectory local;
  int told[2], go[2];
  ASSERT_EQ(pipe(told), 0);
  ASSERT_EQ(pipe(go), 0);
  std::fflush(nullptr);
  // The workstation through sshfs: posts, its third post's header held by its hung server.
  const pid_t sshfs = fork();
  if (sshfs == 0) {
    TWaitsAtTheHeader service(2, told[1], go[0]);
    SetFileSystem(&service);
    std::ofstream acknowledged(AnsiToUtf8(local.File("sshfs")));
    try {
      TRegister r(share.Folder(2) + kName);
      r.T->Open();
      for (int n = 0; n < 6; ++n) {
        const std::string lname = "S" + std::to_string(n);
        try {
          r.Add(lname);
          acknowledged << lname << "\n" << std::flush;
        } catch (const Exception& e) {
          if (r.T->State() != dsBrowse) r.T->Cancel();
          std::fprintf(stderr, "sshfs workstation refused: %s\n", AnsiToUtf8(e.Message()).c_str());
        }
      }
      r.T->Close();
    } catch (const Exception& e) {
      std::fprintf(stderr, "sshfs workstation: %s\n", AnsiToUtf8(e.Message()).c_str());
    }
    _exit(0);
  }
  ASSERT_GT(sshfs, 0);
  char byte = 0;
  ASSERT_TRUE(child_process::ReadWithin(told[0], byte)) << "the sshfs workstation never came to its header";
  // Its server hangs, with the workstation holding the header lock; the header is sent into it.
  const std::vector<pid_t> hung = share.Ssh().HangSessions(true);
  ASSERT_FALSE(hung.empty());
  ASSERT_EQ(write(go[1], "g", 1), 1);

  // The Samba workstation posts all the while the server hangs, well past the still time.
  std::vector<std::string> samba;
  {
    TRegister r(share.Folder(0) + kName);
    r.T->Open();
    const auto end = std::chrono::steady_clock::now() + stillFor + std::chrono::seconds(8);
    for (int n = 0; std::chrono::steady_clock::now() < end; ++n) {
      const std::string lname = "B" + std::to_string(n);
      try {
        r.Add(lname);
        samba.push_back(lname);
      } catch (const Exception&) {
        if (r.T->State() != dsBrowse) r.T->Cancel();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.T->Close();
  }
  EXPECT_FALSE(samba.empty()) << "the Samba workstation could not post while the other's server hung";
  // The server goes on: what it held is written now.
  share.Ssh().HangSessions(false, hung);
  EXPECT_EQ(child_process::Wait(sshfs), child_process::EndedWith(0));
  std::this_thread::sleep_for(std::chrono::seconds(2));

  // The next workstation to open the register finds every acknowledged record.
  {
    TRegister r(share.Folder(1) + kName);
    r.T->Open();
    r.T->Close();
  }
  std::map<std::string, int> seen;
  std::istringstream lines(peer_witness::LiveByDbfread(share.Served() + kName, "LNAME"));
  for (std::string line; std::getline(lines, line);) ++seen[line];
  std::vector<std::string> acknowledged = samba;
  acknowledged.push_back("FIRST");
  for (const std::string& s : Lines(local.File("sshfs"))) acknowledged.push_back(s);
  int lost = 0, doubled = 0;
  for (const std::string& a : acknowledged) {
    lost += seen[a] == 0;
    doubled += seen[a] > 1;
  }
  EXPECT_EQ(lost, 0) << "acknowledged records lost, of " << acknowledged.size();
  EXPECT_EQ(doubled, 0) << "acknowledged records doubled";
  for (int fd : {told[0], told[1], go[0], go[1]}) close(fd);
}
