// Adds that come in whole: records appended held back show nowhere until they are made live,
// then all at once, with what another table appended meanwhile; a kill at any file call leaves
// the add whole or absent after the next open, and so does a failure or a kill at any call of an
// add of several blocks; the next open finishes what a whole journal of a gone writer names and
// only drops the others.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "framework/base/Leftovers.h"
#include "framework/base/tests/SweepPlan.h"
#include "storage/AddJournal.h"
#include "storage/tests/PeerWitness.h"
#include "storage/tests/TableFixture.h"

using namespace storage_test;

namespace {

std::vector<std::string> Names(const AnsiString& path) {
  TRegister r(path);
  r.T->Open();
  return r.Names();
}

std::vector<std::string> Seq(std::initializer_list<const char*> names) {
  return {names.begin(), names.end()};
}

class AddJournalTest : private sweep_plan::TFilesInMemory, public ::testing::Test {
 protected:
  AddJournalTest() {
    TRegister r(Path);
    r.T->CreateTable();
    r.T->Open();
    r.Add("A");
  }
  // The journals beside the register.
  std::vector<AnsiString> Journals() {
    std::vector<AnsiString> names, out;
    FileSystem().ListDirectory(Dir.Path(), names);
    for (const AnsiString& n : names)
      if (IsWorkingFileOf(n, "R.dbf.add")) out.push_back(n);
    return out;
  }
  // Appends `names` held back, and writes them to the file (still deleted) at once rather than
  // with the add's next block.
  static void AddHeld(TRegister& r, std::initializer_list<const char*> names) {
    r.T->HoldAppends();
    for (const char* n : names) r.Add(n);
    r.T->WriteHeldAppends();
  }

  TTempDirectory Dir;
  AnsiString Path = Dir.File("R.dbf");
};

TEST_F(AddJournalTest, HeldRecordsShowNowhereUntilMadeLiveThenAllWithWhatOthersAppended) {
  TRegister writer(Path), other(Path);
  writer.T->Open();
  other.T->Open();
  AddHeld(writer, {"B", "C", "D"});
  EXPECT_EQ(writer.T->HeldAppendCount(), 3);
  other.Add("X");  // another copy appends between them
  other.T->Refresh();
  EXPECT_EQ(other.Names(), Seq({"A", "X"}));
  EXPECT_EQ(Names(Path), Seq({"A", "X"}));
  writer.T->MakeHeldAppendsLive();
  EXPECT_FALSE(writer.T->HoldingAppends());
  EXPECT_EQ(writer.Names(), Seq({"A", "B", "C", "D", "X"}));
  other.T->Refresh();
  EXPECT_EQ(other.Names(), Seq({"A", "B", "C", "D", "X"}));
  EXPECT_TRUE(Journals().empty());
  // Appends after the add are live at once again.
  writer.Add("E");
  EXPECT_EQ(Names(Path), Seq({"A", "B", "C", "D", "X", "E"}));

  // Dropped: the records stay deleted, and a pack takes them away.
  AddHeld(writer, {"F", "G"});
  writer.T->DropHeldAppends();
  writer.Add("H");
  EXPECT_EQ(Names(Path), Seq({"A", "B", "C", "D", "X", "E", "H"}));
  writer.T->Close();
  other.T->Close();
  TRegister packer(Path);
  packer.T->PackTable();
  EXPECT_EQ(CountOf(Bytes(Path)), 7u);
}

// What a writer gone before removing its journal leaves, as the next open finds it.
TEST_F(AddJournalTest, TheNextOpenFinishesAWholeJournalOfAGoneWriterAndOnlyDropsOtherJournals) {
  TFileInfo id;
  ASSERT_TRUE(FileSystem().PathInfo(Path, id));
  const auto journal = [&](const char* writer, const std::string& text) {
    const AnsiString name = Path + ".add.~" + writer + "@" + ComputerName();
    ASSERT_TRUE(ReplaceFileContents(name, text));
    return;
  };
  const std::string head = "add " + std::to_string(id.Device) + " " + std::to_string(id.Node) + " ";
  {
    TRegister r(Path);
    r.T->Open();
    AddHeld(r, {"B", "C"});  // records 1 and 2
  }
  // Cut short by a kill: the add is none.
  journal("999991-1", head + "2\n1\n2\n");
  EXPECT_EQ(Names(Path), Seq({"A"}));
  EXPECT_TRUE(Journals().empty());
  // Of another file (the register packed since): it goes, nothing changes.
  journal("999991-2", "add 1 2 2\n1\n2\nend\n");
  EXPECT_EQ(Names(Path), Seq({"A"}));
  EXPECT_TRUE(Journals().empty());
  // Held by an open: its writer is at work, and it stays; so do the records.
  journal("999991-3", head + "2\n1\n2\nend\n");
  const AnsiString held = Path + ".add.~999991-3@" + ComputerName();
  const THandle h = FileOpen(held, fmOpenRead | fmShareDenyNone);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Names(Path), Seq({"A"}));
  EXPECT_EQ(Journals().size(), 1u);
  // Let go: the next open finishes it, the record past the count passed over.
  FileClose(h);
  DeleteFile(held);
  journal("999991-4", head + "3\n1\n2\n7\nend\n");
  EXPECT_EQ(Names(Path), Seq({"A", "B", "C"}));
  EXPECT_TRUE(Journals().empty());
}

// A kill at any file call of an add made live through the journal, with another copy's record
// appended in the middle of it: after the next open the add is all there or not at all, and the
// other copy's record is there either way.
TEST_F(AddJournalTest, AKillAtAnyFileCallLeavesTheAddWholeOrAbsent) {
  const AnsiString original = Bytes(Path);
  const auto add = [&] {
    TRegister r(Path), other(Path);
    r.T->Open();
    other.T->Open();
    AddHeld(r, {"B", "C"});
    other.Add("X");
    r.Add("D");
    r.T->MakeHeldAppendsLive();
  };
  const std::vector<int> calls = sweep_plan::FileCallsOf(add);
  ASSERT_EQ(Names(Path), Seq({"A", "B", "C", "X", "D"}));
  int runs = 0, whole = 0, none = 0;
  for (int k = 0; k < kFileOpCount; ++k)
    for (int n = 0; n < calls[std::size_t(k)]; ++n) {
      if (!sweep_plan::Visits(n, calls[std::size_t(k)])) continue;
      const TFileOp op = TFileOp(k);
      SCOPED_TRACE(sweep_plan::PointName(op, n, 3));
      ASSERT_TRUE(ReplaceFileContents(Path, original));
      ++runs;
      const int code = RunInFaultyChild([&](TFaultyFileSystem& faulty) {
        faulty.AddFault(sweep_plan::PointFault(op, n, 3));
        add();
      });
      ASSERT_EQ(code, TFaultyFileSystem::kCrashExitCode);
      const std::vector<std::string> shown = Names(Path);
      const bool all = shown == Seq({"A", "B", "C", "X", "D"});
      const bool nothing = shown == Seq({"A"}) || shown == Seq({"A", "X"});
      EXPECT_TRUE(all || nothing) << shown.size() << " rows";
      whole += all;
      none += nothing;
      EXPECT_TRUE(Journals().empty());
    }
  std::printf("[ add journal ] %d kills: %d left the add whole, %d left none of it\n", runs, whole, none);
  EXPECT_GT(whole, 0);
  EXPECT_GT(none, 0);
  sweep_plan::ExpectRan(runs, 20, "held add");
}

// An add of three blocks (two whole ones and the last record) with another copy's record appended
// between the first two blocks, failed at every file call it makes (once, from there on, a write
// refused outright) and killed before every call or in the middle of every write: afterwards the
// register shows the whole add or none of it, never a part; the other copy's record whenever its
// post was acknowledged; an add that was acknowledged whole; and dbfread, dbfdump and OGR show the
// same.
TEST_F(AddJournalTest, AFailureOrAKillAtAnyCallOfABlockAddLeavesItWholeOrAbsent) {
  constexpr int kRows = 2 * kHeldBlockRecords + 1;
  const AnsiString original = Bytes(Path);
  std::vector<std::string> whole = {"A"};
  for (int i = 0; i < kRows; ++i) {
    whole.push_back("B" + std::to_string(i));
    if (i == kHeldBlockRecords - 1) whole.push_back("X");
  }
  // Whether the other copy's post was acknowledged, and the add.
  bool otherDone = false, addDone = false, pending = false;
  const auto add = [&] {
    otherDone = addDone = pending = false;
    TRegister r(Path), other(Path);
    r.T->Open();
    other.T->Open();
    r.T->HoldAppends();
    for (int i = 0; i < kRows; ++i) {
      r.Add("B" + std::to_string(i));
      if (i == kHeldBlockRecords - 1) {
        other.Add("X");
        otherDone = true;
        // Written down past the file service (whose calls the sweep counts), for a killed child.
        std::ofstream(AnsiToUtf8(Dir.File("X acknowledged")));
      }
    }
    try {
      r.T->MakeHeldAppendsLive();
    } catch (const dbf::EAddPending&) {
      pending = true;
      throw;
    }
    addDone = true;
  };
  const std::vector<int> calls = sweep_plan::FileCallsOf(add);
  ASSERT_EQ(Names(Path), whole);
  TTempDirectory peers("peers");
  peer_witness::TPeerWitness witness(peers.Path(), {"LNAME"});
  int points = 0, all = 0, none = 0;
  for (int k = 0; k < kFileOpCount; ++k)
    for (int n = 0; n < calls[std::size_t(k)]; ++n)
      for (int mode = 0; mode < 5; ++mode) {
        // 0-2 as sweep_plan's points (failed once, from there on, a write refused outright); 3
        // killed before the call; 4 killed in the middle of a write, half of it on the disk.
        const TFileOp op = TFileOp(k);
        if (!sweep_plan::Visits(n, calls[std::size_t(k)])) continue;
        if (mode < 4 ? !sweep_plan::Strikes(op, mode) : op != foWrite) continue;
        const std::string where = sweep_plan::PointName(op, n, mode);
        SCOPED_TRACE(where);
        ASSERT_TRUE(ReplaceFileContents(Path, original));
        std::remove(AnsiToUtf8(Dir.File("X acknowledged")).c_str());
        ++points;
        TFaultyFileSystem::TFault fault = sweep_plan::PointFault(op, n, mode < 4 ? mode : 3);
        if (mode == 4) fault.PartialWrite = true;
        if (mode >= 3) {
          ASSERT_EQ(RunInFaultyChild([&](TFaultyFileSystem& faulty) {
                      faulty.AddFault(fault);
                      add();
                    }),
                    TFaultyFileSystem::kCrashExitCode);
        } else {
          TFaultyFileSystem faulty;
          TScopedFileSystem scope(faulty);
          faulty.AddFault(fault);
          try {
            add();
          } catch (const Exception&) {
          }
        }
        const std::vector<std::string> shown = Names(Path);
        const bool isWhole = shown == whole;
        const bool isNone =
            shown == std::vector<std::string>{"A"} || shown == std::vector<std::string>{"A", "X"};
        EXPECT_TRUE(isWhole || isNone) << shown.size() << " rows";
        if (FileExists(Dir.File("X acknowledged"))) {
          EXPECT_NE(std::find(shown.begin(), shown.end(), "X"), shown.end())
              << "the other copy's record lost";
        }
        if (mode < 3) {
          EXPECT_EQ(otherDone, FileExists(Dir.File("X acknowledged")));
          if (addDone || pending) {
            EXPECT_TRUE(isWhole);
          }
        }
        all += isWhole;
        none += isNone;
        EXPECT_TRUE(Journals().empty());
        witness.Expect(Path, shown, where);
      }
  const int disagreed = witness.Check();
  std::printf("[ block add ] %d points: %d left the add whole, %d none of it; the readers disagreed on %d\n",
              points, all, none, disagreed);
  EXPECT_GT(all, 0);
  EXPECT_GT(none, 0);
  // Three blocks (each: a lock of the header and of the add's byte, the header and the size read,
  // the bytes after the records read, the records written, the header written, confirmed, the
  // locks let go), the other copy's append, the journal and the flags set in two runs.
  sweep_plan::ExpectRan(points, 393, "a block add");
}

}  // namespace
