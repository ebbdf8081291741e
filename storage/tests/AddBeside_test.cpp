// A large add beside colleagues who post to the same register: the add writes its records in
// blocks, each with one hold of the header lock and a few large writes; a colleague's post that
// meets a block waits for it, and one refused all the same is told that records are being added;
// the add waits its turn for as long as its caller says, and stops when told; and a colleague
// appending every few milliseconds in another process has every post stored beside an add of
// 20,000 records, which comes in whole, as dbfread reads the file too. On a share, a post that
// meets another computer's add is told so, naming that computer.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "framework/base/Waits.h"
#include "framework/base/tests/AnyShare.h"
#include "framework/base/tests/ChildProcess.h"
#include "storage/AddJournal.h"
#include "storage/tests/PeerWitness.h"
#include "storage/tests/TableFixture.h"

using namespace storage_test;

namespace {

using Clock = std::chrono::steady_clock;

// The file service, which runs `OnBlock` once, in the middle of the first write of more than
// `Bytes` bytes (an add's block: the add holds the header then).
class TBlockWatch : public TPosixFileSystem {
 public:
  int Bytes = 1000;
  std::function<void()> OnBlock;
  int Write(THandle handle, const void* buffer, int count) override {
    if (count > Bytes && OnBlock) {
      auto run = std::move(OnBlock);
      OnBlock = nullptr;
      run();
    }
    return TPosixFileSystem::Write(handle, buffer, count);
  }
};

std::vector<std::string> Seq(const std::string& prefix, int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i < to; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

class AddBeside : public ::testing::Test {
 protected:
  TTempDirectory Dir;
  AnsiString Path = NewRegister(Dir);
};

TEST_F(AddBeside, AnAddWritesItsRecordsInBlocksEachUnderOneHoldOfTheHeaderWithFewWrites) {
  constexpr int kRows = 2 * kHeldBlockRecords + 200;
  TRegister r(Path), other(Path);
  r.T->Open();
  other.T->Open();
  TFaultyFileSystem counting;
  {
    TScopedFileSystem scope(counting);
    r.T->HoldAppends();
    for (int i = 0; i < kRows; ++i) {
      r.Add("B" + std::to_string(i));
      // The first block is in the file now, deleted: no reader shows it.
      if (i == kHeldBlockRecords) {
        EXPECT_EQ(CountOf(Bytes(Path)), std::uint32_t(kHeldBlockRecords));
        other.T->Refresh();
        EXPECT_EQ(other.T->RecordCount(), 0);
      }
    }
    EXPECT_EQ(r.T->HeldAppendCount(), kRows);
    r.T->MakeHeldAppendsLive();
  }
  // Three blocks, each: the header and the add's byte locked and let go, the records written with
  // one write and the header with another; the journal written; the flags set in one run.
  EXPECT_LE(counting.Calls(foWrite), 3 * 2 + 1 + 1) << "writes";
  EXPECT_LE(counting.Calls(foLock), 3 * 2) << "locks";
  EXPECT_EQ(r.Names(), Seq("B", 0, kRows));
  other.T->Refresh();
  EXPECT_EQ(other.T->RecordCount(), kRows);
  const std::string live = peer_witness::LiveByDbfread(Path, "LNAME");
  EXPECT_EQ(std::count(live.begin(), live.end(), '\n'), kRows) << live.substr(0, 200);
}

// A colleague's post while the add's block holds the header: it waits the header's time, then is
// told plainly that records are being added, and stored when posted again. A post refused by a
// colleague's single append is told that the record is locked, as before.
TEST_F(AddBeside, APostRefusedWhileABlockHoldsTheHeaderIsToldThatAColleagueIsAddingRecords) {
  TRegister adder(Path), colleague(Path);
  adder.T->Open();
  colleague.T->Open();
  AnsiString refusal;
  Clock::duration waited{};
  TBlockWatch watch;
  watch.OnBlock = [&] {
    const auto start = Clock::now();
    try {
      colleague.Add("C");
    } catch (const EDatabaseError& e) {
      refusal = e.Message();
      colleague.T->Cancel();
    }
    waited = Clock::now() - start;
  };
  {
    TScopedFileSystem scope(watch);
    adder.T->HoldAppends();
    for (int i = 0; i < kHeldBlockRecords; ++i) adder.Add("B" + std::to_string(i));
    adder.T->MakeHeldAppendsLive();
  }
  EXPECT_GE(waited, dbf::kHeaderWait) << "the post did not wait for the block";
  EXPECT_EQ(refusal, dbf::AddingMessage(Path));
  EXPECT_EQ(
      AnsiToUtf8(refusal).rfind("Запись не сохранена: другой пользователь сейчас добавляет записи из файла в "
                                "таблицу '",
                                0),
      0u)
      << AnsiToUtf8(refusal);
  EXPECT_TRUE(SpeaksRussianNaming(refusal, Path)) << AnsiToUtf8(refusal);
  colleague.Add("C");
  {
    TRegister reader(Path);
    reader.T->Open();
    const std::vector<std::string> names = reader.Names();
    EXPECT_EQ(names.size(), std::size_t(kHeldBlockRecords + 1));
    EXPECT_EQ(names.back(), "C");
  }

  // The header held by a single append (no add's byte): the record is locked, as ever.
  refusal.clear();
  watch.Bytes = 0;
  watch.OnBlock = [&] {
    try {
      colleague.Add("D");
    } catch (const EDatabaseError& e) {
      refusal = e.Message();
      colleague.T->Cancel();
    }
  };
  {
    TScopedFileSystem scope(watch);
    adder.Add("E");
  }
  EXPECT_EQ(refusal, "Запись заблокирована другим пользователем."_a);
}

// A colleague that keeps the header longer than an append waits for it: the add's block waits as
// long as its caller's question says, and the add comes in whole; a question that raises (the
// operator stopped the add) leaves none of the add, and the table appends live records again.
TEST_F(AddBeside, AnAddWaitsItsTurnForAsLongAsItIsToldAndStopsWhenToldSo) {
  TRegister r(Path);
  r.T->Open();
  const THandle colleague = FileOpen(Path, fmOpenReadWrite | fmShareDenyNone);
  ASSERT_NE(colleague, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(FileSystem().Lock(colleague, 0, dbf::kHeaderSize, true, false));
  int asked = 0;
  const auto start = Clock::now();
  r.T->OnAppendWait = [&](TmDbfTable*) {
    ++asked;
    if (Clock::now() - start > dbf::kHeaderWait + std::chrono::seconds(1))
      FileSystem().Unlock(colleague, 0, dbf::kHeaderSize);
    return true;
  };
  r.T->HoldAppends();
  for (int i = 0; i < kHeldBlockRecords + 10; ++i) r.Add("B" + std::to_string(i));
  r.T->MakeHeldAppendsLive();
  EXPECT_GT(Clock::now() - start, dbf::kHeaderWait);
  EXPECT_GT(asked, 100);
  EXPECT_EQ(r.Names(), Seq("B", 0, kHeldBlockRecords + 10));

  // Stopped while it waits: the post raises, and nothing of the add is shown.
  ASSERT_TRUE(FileSystem().Lock(colleague, 0, dbf::kHeaderSize, true, false));
  r.T->OnAppendWait = [&](TmDbfTable*) -> bool { throw EAbort("stopped"); };
  r.T->HoldAppends();
  bool stopped = false;
  try {
    for (int i = 0; i < kHeldBlockRecords; ++i) r.Add("S" + std::to_string(i));
  } catch (const EAbort&) {
    stopped = true;
    r.T->Cancel();
  }
  EXPECT_TRUE(stopped);
  r.T->DropHeldAppends();
  FileSystem().Unlock(colleague, 0, dbf::kHeaderSize);
  FileClose(colleague);
  r.Add("Z");
  std::vector<std::string> expected = Seq("B", 0, kHeldBlockRecords + 10);
  expected.push_back("Z");
  TRegister reader(Path);
  reader.T->Open();
  EXPECT_EQ(reader.Names(), expected);
}

// Two running copies: one adds 20,000 records while the other appends one record every few
// milliseconds until the add is done. Every single append is stored (none is refused), the add
// comes in whole, and dbfread reads all of them.
TEST_F(AddBeside, AColleagueAppendingEveryFewMillisecondsBesideAnAddOf20000RecordsHasEveryPostStored) {
  constexpr int kRows = 20000;
  TTempDirectory logs("logs");
  const std::string log = AnsiToUtf8(logs.File("adder.log"));
  std::fflush(nullptr);
  const pid_t adder = fork();
  ASSERT_GE(adder, 0);
  if (adder == 0) {
    int code = 0;
    try {
      TRegister r(Path);
      r.T->Open();
      r.T->HoldAppends();
      for (int i = 0; i < kRows; ++i) r.Add("B" + std::to_string(i));
      r.T->MakeHeldAppendsLive();
    } catch (const Exception& e) {
      std::ofstream(log) << AnsiToUtf8(e.Message()) << "\n";
      code = 2;
    }
    _exit(code);
  }
  TRegister colleague(Path);
  colleague.T->Open();
  int stored = 0, refused = 0;
  std::string refusals;
  const auto start = Clock::now();
  int status = 0;
  while (waitpid(adder, &status, WNOHANG) == 0) {
    try {
      colleague.Add("C" + std::to_string(stored));
      ++stored;
    } catch (const Exception& e) {
      ++refused;
      if (refusals.empty()) refusals = AnsiToUtf8(e.Message());
      colleague.T->Cancel();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the add failed: see " << log;
  EXPECT_EQ(refused, 0) << refusals;
  EXPECT_GT(stored, 0);
  TRegister reader(Path);
  reader.T->Open();
  const std::vector<std::string> names = reader.Names();
  std::vector<std::string> added, posted;
  for (const std::string& n : names) (n[0] == 'B' ? added : posted).push_back(n);
  EXPECT_EQ(added, Seq("B", 0, kRows));
  EXPECT_EQ(posted, Seq("C", 0, stored));
  const std::string live = peer_witness::LiveByDbfread(Path, "LNAME");
  EXPECT_EQ(std::count(live.begin(), live.end(), '\n'), kRows + stored) << live.substr(0, 200);
  std::printf("[ add beside ] %d posts of the colleague stored beside the add of %d records in %.1f s\n",
              stored, kRows, std::chrono::duration<double>(Clock::now() - start).count());
}

// A colleague's post that meets the header another copy holds a few seconds (a slow block of an
// add through a share) waits for it and is stored; one that meets it held longer than the wait
// (kHeaderWait) is refused, in the words the program says it in, and leaves no record.
TEST_F(AddBeside, APostWaitsSecondsForTheHeaderAnotherCopyHoldsAndIsRefusedPastTheWait) {
  TRegister r(Path);
  r.T->Open();
  const THandle other = FileOpen(Path, fmOpenReadWrite | fmShareDenyNone);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  const auto holdFor = [&](std::chrono::milliseconds hold) {
    EXPECT_TRUE(FileSystem().Lock(other, 0, dbf::kHeaderSize, true, false));
    return std::thread([&, hold] {
      std::this_thread::sleep_for(hold);
      FileSystem().Unlock(other, 0, dbf::kHeaderSize);
    });
  };
  std::thread letGo = holdFor(std::chrono::milliseconds(2500));
  auto start = Clock::now();
  std::string refusal;
  try {
    r.Add("WAITED");
  } catch (const Exception& e) {
    refusal = AnsiToUtf8(e.Message());
    r.T->Cancel();
  }
  const auto waited = Clock::now() - start;
  letGo.join();
  EXPECT_EQ(refusal, "") << "a post refused after waiting "
                         << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
  EXPECT_GE(waited, std::chrono::milliseconds(2400));

  letGo = holdFor(dbf::kHeaderWait + std::chrono::seconds(2));
  start = Clock::now();
  try {
    r.Add("REFUSED");
  } catch (const Exception& e) {
    refusal = AnsiToUtf8(e.Message());
    r.T->Cancel();
  }
  const auto refusedAfter = Clock::now() - start;
  letGo.join();
  FileClose(other);
  EXPECT_EQ(refusal, "Запись заблокирована другим пользователем.");
  EXPECT_GE(refusedAfter, dbf::kHeaderWait);
  TRegister reader(Path);
  reader.T->Open();
  EXPECT_EQ(reader.Names(), std::vector<std::string>{"WAITED"});
}

// An add's claim on the register (dbf::TAddClaim): a second claim waits while the first is held,
// asked on at every try and told no computer on a local disk, and has it once the first goes; a
// wait the operator stops holds nothing; a claim dies with the process that held it. A colleague's
// post is not held up by an add's claim.
TEST_F(AddBeside, ASecondAddsClaimWaitsForTheFirstAndAStoppedWaitHoldsNothing) {
  int asked = 0;
  AnsiString told = "?";
  auto first = std::make_unique<dbf::TAddClaim>(Path, nullptr);
  EXPECT_FALSE(first->Waited());
  {
    TRegister colleague(Path);
    colleague.T->Open();
    const auto start = Clock::now();
    colleague.Add("C");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1)) << "a post waited for an add's claim";
  }
  std::thread letGo([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    first.reset();
  });
  const auto start = Clock::now();
  dbf::TAddClaim second(Path, [&](const AnsiString& computer) {
    ++asked;
    told = computer;
  });
  letGo.join();
  EXPECT_TRUE(second.Waited());
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(700));
  EXPECT_GE(asked, 4);
  EXPECT_EQ(told, "");

  // Stopped while it waits: raised through, holding nothing.
  bool stopped = false;
  try {
    dbf::TAddClaim third(Path, [](const AnsiString&) { throw EAbort("stopped"); });
  } catch (const EAbort&) {
    stopped = true;
  }
  EXPECT_TRUE(stopped);
  second.Release();
  EXPECT_NO_THROW(dbf::TAddClaim(Path, [](const AnsiString&) {
    ADD_FAILURE() << "the stopped wait held the claim";
    throw EAbort("held");
  }));

  // Held by a process that is killed: the next claim has it.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    dbf::TAddClaim claim(Path, nullptr);
    if (write(ready[1], "+", 1) != 1) _exit(3);
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  close(ready[1]);
  bool waitedForTheKilled = false;
  dbf::TAddClaim after(Path, [&](const AnsiString&) {
    if (!waitedForTheKilled) kill(holder, SIGKILL);
    waitedForTheKilled = true;
  });
  waitpid(holder, nullptr, 0);
  EXPECT_TRUE(waitedForTheKilled);
}

// On a share reached through a user-space client, another computer's add holds the register's
// header and the add's byte (their lock folders beside the register, made on the server as that
// computer's add makes them). A post waits the header's time, then is told that records are being
// added and by which computer; once that add is done, the post is stored.
class AddBesideShare : public testing::TestWithParam<share_test::TShareKind> {};

// Another computer's add at work as a post meets it: its block holds the register's header and the
// add's byte, and its beat goes on. The post waits, and is told that records are being added and
// by which computer. The same folders left standing still (that computer's program was killed, or
// it stopped answering) are not called an add: the post is told which computer holds the record
// and when the lock lets go by itself.
void MeetAnotherComputersAdd(share_test::TAnyShare& share, bool beating) {
  const AnsiString name = "SOBES08011.dbf";
  TRegister(share.Folder(0) + name).T->CreateTable();
  const std::string served = AnsiToUtf8(share.Served() + name);
  const std::string header = served + ".~lock0-32",
                    adding = served + ".~lock" + std::to_string(dbf::kAddingLockOffset) + "-1";
  const auto owner = [](int beat) {
    char count[32];
    std::snprintf(count, sizeof count, "%020d", beat);
    return std::string("WS-ADDING_0123456789abcdef0123456789abcdef_4026531836 4242 ") + count + "\n";
  };
  ASSERT_EQ(mkdir((served + ".~open").c_str(), 0777), 0);
  share_test::WriteText(served + ".~open/WS-ADDING_x-4242-1", owner(7));
  for (const std::string& folder : {header, adding}) {
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    share_test::WriteText(folder + "/WS-ADDING_x-4242-" + (folder == header ? "8" : "9"), owner(7));
  }
  std::atomic<bool> stop{false};
  std::thread beat([&] {
    for (int n = 8; beating && !stop; ++n) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      share_test::WriteText(header + "/WS-ADDING_x-4242-8", owner(n));
      share_test::WriteText(adding + "/WS-ADDING_x-4242-9", owner(n));
    }
  });
  TRegister r(share.Folder(0) + name);
  r.T->Open();
  // What the wait says of itself as it goes (the wait window's words).
  std::string told;
  const waits::TWaitHook before = waits::SetWaitHook([&](const waits::TWaitState& state) {
    if (!state.Ended) told = AnsiToUtf8(state.What);
  });
  const auto start = Clock::now();
  std::string refusal;
  try {
    r.Add("FIRST");
  } catch (const Exception& e) {
    refusal = AnsiToUtf8(e.Message());
    r.T->Cancel();
  }
  const auto waited = Clock::now() - start;
  waits::SetWaitHook(before);
  stop = true;
  beat.join();
  EXPECT_GE(waited, dbf::kHeaderWait) << "the post did not wait for the header";
  // The countdown holds: the wait lasted no longer than its last words said (a still holder's
  // next beat is waited for beyond the header's five seconds, and the words say so).
  std::smatch most;
  ASSERT_TRUE(std::regex_search(told, most, std::regex("не дольше ([0-9]+) с"))) << told;
  EXPECT_LE(waited, std::chrono::seconds(std::stoi(most[1])) + std::chrono::milliseconds(500)) << told;
  if (beating) {
    EXPECT_EQ(refusal.rfind(
                  "Запись не сохранена: другой пользователь сейчас добавляет записи из файла в таблицу '", 0),
              0u)
        << refusal;
    EXPECT_NE(refusal.find("Записи добавляет компьютер «WS-ADDING»."), std::string::npos) << refusal;
  } else {
    EXPECT_EQ(refusal.find("добавляет записи"), std::string::npos) << "a still lock called an add: " << refusal;
    EXPECT_EQ(refusal.rfind("Запись заблокирована другим пользователем. Запись держит компьютер «WS-ADDING»; если он "
                            "выключен или потерял связь с сетью, блокировка снимется сама не позже чем через ",
                            0),
              0u)
        << refusal;
  }
  // That add done: its folders go, and the post is stored.
  for (const std::string& folder : {header, adding}) std::filesystem::remove_all(folder);
  EXPECT_NO_THROW(r.Add("FIRST"));
  r.T->Close();
  TRegister reader(share.Folder(0) + name);
  reader.T->Open();
  EXPECT_EQ(reader.Names(), std::vector<std::string>{"FIRST"});
}

TEST_P(AddBesideShare, APostMeetingAnotherComputersAddIsToldThatItAddsRecordsAndWhichComputer) {
  share_test::TAnyShare share(GetParam(), 1);
  BR_SHARE_UP_OR_SKIP(share);
  MeetAnotherComputersAdd(share, true);
}

TEST_P(AddBesideShare, ALockAKilledOrSilentAddLeftIsNamedAndTimedButNotCalledAnAdd) {
  share_test::TAnyShare share(GetParam(), 1);
  BR_SHARE_UP_OR_SKIP(share);
  MeetAnotherComputersAdd(share, false);
}

// On such a share another computer's add holds the register's claim (its lock folder beside the
// register): an add's claim waits, told which computer adds, until that folder goes.
TEST_P(AddBesideShare, AnAddsClaimWaitsForAnotherComputersAddAndNamesThatComputer) {
  share_test::TAnyShare share(GetParam(), 1);
  BR_SHARE_UP_OR_SKIP(share);
  const AnsiString name = "SOBES08012.dbf";
  TRegister(share.Folder(0) + name).T->CreateTable();
  const std::string served = AnsiToUtf8(share.Served() + name);
  const std::string claimed = served + ".~lock" + std::to_string(dbf::kAddClaimOffset) + "-1";
  ASSERT_EQ(mkdir(claimed.c_str(), 0777), 0);
  share_test::WriteText(claimed + "/WS-ADDING_x-4242-9",
                        "WS-ADDING_0123456789abcdef0123456789abcdef_4026531836 4242 00000000000000000007\n");
  std::vector<AnsiString> told;
  dbf::TAddClaim claim(share.Folder(0) + name, [&](const AnsiString& computer) {
    told.push_back(computer);
    if (told.size() == 5) std::filesystem::remove_all(claimed);
  });
  EXPECT_TRUE(claim.Waited());
  ASSERT_GE(told.size(), 5u);
  EXPECT_EQ(told.front(), "WS-ADDING");
}

INSTANTIATE_TEST_SUITE_P(, AddBesideShare, share_test::EveryShare(), share_test::ShareTestName);

}  // namespace
