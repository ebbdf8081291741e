// A card saved into a register on a file server while a computer that stopped answering (switched
// off, suspended, cut off from the network) still has the register's header locked there, met as
// an operator meets it: the register lies on a share of a Samba server of the test's own, mounted
// through smbnetfs (FUSE, with direct I/O, as a desktop without a kernel SMB client mounts it),
// where the program keeps workstations apart with lock folders beside the file. The still
// computer's lock of the header is such a folder with its owner file, which nothing rewrites.
//
// A copy of the first record is made a new card by keys and saved by Ctrl+S through the X server.
// The save waits for the header while the lock stands still for the still time, takes it over,
// and waits a quarter of the still time more before it writes (the still computer may have looked
// at its lock just before it went). All that while the wait window says what the program waits
// for, naming the still computer, and the program's windows are painted: a window laid over the
// main window and taken away again leaves it painted anew before the wait is over. Then the save
// is done without a word: the record is in the file as dbfread reads it on the server's disk, the
// wait window is gone, and no lock is left beside the register.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "framework/base/FileSystem.h"
#include "framework/base/tests/SambaShare.h"
#include "registers/operator_tests/OperatorFixture.h"
#include "registers/uCustFrame.h"
#include "registers/uMain.h"
#include "registers/uWaitWindow.h"
#include "registers/ufrmt1.h"

namespace op_test {
namespace {

// The register on the share and the still computer's lock of its header (offset 0, 32 bytes).
constexpr const char* kRegister = "SOBES08030.dbf";
constexpr const char* kHeaderLock = "SOBES08030.dbf.~lock0-32";
// The still computer: its identity ("<computer>_<boot>_<process-number space>"), the process
// that held the lock, and the owner line it left, its beat never to change again.
constexpr const char* kStillIdentity = "WS-SLEPT_0123456789abcdef0123456789abcdef_4026531836";
constexpr const char* kStillOwner =
    "WS-SLEPT_0123456789abcdef0123456789abcdef_4026531836 4242 00000000000000000007 W00000\n";

// The beat and the still time of the program under test. A post waits for the header five
// seconds at most (dbf::kHeaderWait): the still time is shorter, so that the one save meets the
// lock, watches it stand still and takes it over. The lock is then used a quarter of the still
// time and a beat (a second at most) later: two seconds of a wait told as the still computer's,
// on top of the four told as a lock held.
constexpr std::chrono::milliseconds kBeat{1000};
constexpr std::chrono::milliseconds kStillFor{4000};
struct TQuickBeat {
  TQuickBeat() { TFileSystem::SetLockBeat(kBeat, kStillFor); }
  ~TQuickBeat() { TFileSystem::SetLockBeat(std::chrono::seconds(5), std::chrono::seconds(60)); }
};

// What the wait window says while the save waits for the lock to stand still its time, and once it
// has taken the lock over.
const char* const kHeldWords = "Запись заблокирована другим пользователем. Запись держит компьютер «WS-SLEPT»";
const char* const kTakenOverWords =
    "Запись держал компьютер «WS-SLEPT», который перестал отвечать. Программа ждёт, пока его "
    "блокировка истечёт окончательно: ещё ";

// The cover laid over the main window: a colour the program paints nowhere.
constexpr unsigned long kCoverColour = 0xff00ff;

// The wait window as the screen shows it, and what its lines say (on the user-interface thread).
struct TWaitShown {
  bool Shown = false;
  std::string Text;  // its lines: what is awaited, and for how long it has been
  TRect Bounds{};
};
TWaitShown WaitWindowShown() {
  TWaitShown seen;
  for (const TShownWindow& w : ShownWindows())
    if (w.Caption == A("Ожидание")) {
      seen.Shown = true;
      seen.Bounds = w.Bounds;
    }
  if (seen.Shown) seen.Text = U(WaitWindowText());
  return seen;
}

// The text of a message box of the program showing now; empty when none shows (on the
// user-interface thread).
std::string MessageShown() {
  for (const TShownWindow& w : ShownWindows())
    if (w.Modal && w.Caption.find(kProgramTitle) != AnsiString::npos) return U(w.Text);
  return {};
}

bool Says(const std::string& text, const char* words) { return text.find(words) != std::string::npos; }

// The records the header of the register on the server's disk counts.
long CountedRecords(const AnsiString& served) {
  const std::string header = app_test::ReadAll(served).substr(0, 8);
  if (header.size() < 8) return -1;
  return long(Byte(header[4])) | long(Byte(header[5])) << 8 | long(Byte(header[6])) << 16 |
         long(Byte(header[7])) << 24;
}

// The lock folders beside the register on the server's disk, moved-aside ones included.
std::vector<std::string> LocksBeside(const AnsiString& served) {
  std::vector<std::string> found;
  if (DIR* d = opendir(U(served).c_str())) {
    while (const dirent* e = readdir(d))
      if (std::string(e->d_name).rfind(std::string(kRegister) + ".~lock", 0) == 0) found.emplace_back(e->d_name);
    closedir(d);
  }
  return found;
}

// Whether the header's lock folder is there with an owner other than the still computer: the save
// has taken the lock over (moved the still computer's folder aside and made its own).
bool TakenOver(const AnsiString& served) {
  bool other = false;
  if (DIR* d = opendir((U(served) + kHeaderLock).c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      other |= name != "." && name != ".." && name.rfind(kStillIdentity, 0) != 0;
    }
    closedir(d);
  }
  return other;
}

class StillComputerScenario : public OperatorTest {
 protected:
  // The share outlives the program: the program ends (TearDown) with its register's folder still
  // there.
  share_test::TSambaShare Share{1};

  // A picture of the screen as Shot leaves it, taken at once: the program is busy, and a picture
  // taken once it rests would come too late.
  void ShotWhileBusy(const std::string& step) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name() + "-" + step + ".png";
    UiDo([&] { SaveScreenToPng(Utf8ToAnsi(BR_BINARY_DIR "/operator/" + name)); });
  }
};

TEST_F(StillComputerScenario, ACardsSaveWaitsOutAStillComputersLockWithTheWaitShownAndTheWindowsPainted) {
  BR_SHARE_UP_OR_SKIP(Share);
  TQuickBeat quick;
  reg_test::MakeRegisterFile(Share.Served() + kRegister, *DM, 2);
  // The still computer's lock, written on the server's disk as its client of the share left it.
  const std::string lock = U(Share.Served()) + kHeaderLock;
  ASSERT_EQ(mkdir(lock.c_str(), 0777), 0);
  app_test::WriteAll(Utf8ToAnsi(lock + "/" + kStillIdentity + "-4242-1"), kStillOwner);
  auto* w = OpenRegister<TFrmT1>(Share.Folder(0) + kRegister);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->dbMain->RecordCount(), 2);

  std::string held, stillWaiting, said;
  bool painted = false;
  Operate([&] {
    // The first recipient copied onto a new card (F5), a surname and the period of the payments
    // typed.
    ASSERT_NO_FATAL_FAILURE(ClickFirstRow(w));
    Key("F5");
    WaitUntil([&] { return w->IsEditing() && w->eFNAME->Showing(); }, "a copy of the first record on the card");
    Fill(w->eFNAME, "Новикова", "the surname");
    Fill(w->eDBEG, "01.01.2008", "the period's start");
    Fill(w->eDEND, "29.02.2008", "the period's end");
    const TRect bar = Ui<TRect>([] {
      const TPoint at = fmMain->ToolBar1->ClientToScreen({0, 0});
      return TRect{at.X, at.Y, at.X + fmMain->ToolBar1->ClientWidth(), at.Y + fmMain->ToolBar1->ClientHeight()};
    });
    ASSERT_GT(bar.Right - bar.Left, 100);
    ASSERT_GT(bar.Bottom - bar.Top, 10);

    // Ctrl+S: the program is busy with the save from this key on. While the save waits for the
    // header, the script asks the program what it shows without waiting for it to come to rest;
    // that the save has taken the lock over it sees on the server's disk, not from the program.
    WaitForKeyboard();
    X().Key("ctrl+s");
    TRect waitBounds{};
    bool takenOver = false;
    AwaitElsewhere(
        [&] {
          if ((takenOver = TakenOver(Share.Served()))) return true;
          if (CountedRecords(Share.Served() + kRegister) > 2) return true;  // the save is written
          // Once the window has named the holder, the program is asked nothing more: a program
          // that does not take in events while it waits answers no question before the wait ends.
          if (!held.empty()) return false;
          const TWaitShown seen = Ui<TWaitShown>(WaitWindowShown);
          if (seen.Shown && Says(seen.Text, kHeldWords)) {
            held = seen.Text;
            waitBounds = seen.Bounds;
          }
          return false;
        },
        "the save to take the still computer's lock over");
    ASSERT_TRUE(takenOver) << "the save ended before its taking over of the lock was seen";
    ASSERT_TRUE(bar.Bottom <= waitBounds.Top || waitBounds.Bottom <= bar.Top || bar.Right <= waitBounds.Left ||
                waitBounds.Right <= bar.Left)
        << "the wait window lies over the main window's tool bar";

    // Another program's window passes over the main window's tool bar while the save waits: what
    // it uncovers shows the tool bar again once the program has painted it.
    const std::vector<unsigned long> before = X().ScreenPixels(bar.Left, bar.Top, bar.Right - bar.Left,
                                                               bar.Bottom - bar.Top);
    X().Cover(bar.Left, bar.Top, bar.Right - bar.Left, bar.Bottom - bar.Top, kCoverColour);
    const std::vector<unsigned long> covered = X().ScreenPixels(bar.Left, bar.Top, bar.Right - bar.Left,
                                                                bar.Bottom - bar.Top);
    X().Uncover();
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(std::count(covered.begin(), covered.end(), kCoverColour), std::ptrdiff_t(covered.size()))
        << "the cover did not show over the tool bar";
    AwaitElsewhere(
        [&] {
          painted = X().ScreenPixels(bar.Left, bar.Top, bar.Right - bar.Left, bar.Bottom - bar.Top) == before;
          return painted || CountedRecords(Share.Served() + kRegister) > 2;  // or the save is written
        },
        "the main window to paint its tool bar anew once uncovered");
    // Painted while the save still waited: the wait window says so, naming the still computer.
    const TWaitShown now = Ui<TWaitShown>(WaitWindowShown);
    if (now.Shown) stillWaiting = now.Text;
    ShotWhileBusy("waiting");

    // The save goes on by itself and ends without a word.
    AwaitElsewhere([&] { return Ui<bool>([&] { return !w->IsEditing() || !MessageShown().empty(); }); },
                   "the save to end");
    said = Ui<std::string>(MessageShown);
    if (!said.empty()) Key("Return");
    WaitUntil([&] { return !WaitWindowShown().Shown && MessageShown().empty(); }, "the wait window to go");
    Shot("saved");
    // Neither the still computer's lock, taken over, nor the program's own is left beside the file.
    AwaitElsewhere([&] { return LocksBeside(Share.Served()).empty(); }, "the locks beside the register to go");
  });
  EXPECT_FALSE(held.empty()) << "the wait window never named the computer holding the lock while it waited for it";
  EXPECT_TRUE(painted) << "the main window's tool bar, uncovered, was not painted anew before the save was written";
  EXPECT_TRUE(Says(stillWaiting, kTakenOverWords))
      << "the main window was painted anew, or the wait window said that the save waits out the still "
         "computer's lock, only once the wait was over (the wait window then said: \""
      << stillWaiting << "\")";
  EXPECT_EQ(said, "") << "the save was refused";
  EXPECT_EQ(PeerRead(Share.Served() + kRegister, "r['LNAME']"),
            (std::vector<std::string>{"Фамилия1", "Фамилия2", "Новикова"}));
}

}  // namespace
}  // namespace op_test
