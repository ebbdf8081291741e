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

// The record length a table file's header states.
std::size_t RecordSizeOf(const std::string& file) {
  return std::size_t(dbf::GetU16(reinterpret_cast<const Byte*>(file.data()) + 10));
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

// The file service of a disk that fills: the `Block`th write of more than a record (an add's
// block) and every one after it are refused as a full disk is, half of it written.
class TFillsUp : public TPosixFileSystem {
 public:
  int Block = 3;
  int Write(THandle handle, const void* buffer, int count) override {
    if (count > 100 && ++FBlocks >= Block) {
      TPosixFileSystem::Write(handle, buffer, count / 2);
      SetLastError(ERROR_DISK_FULL);
      return -1;
    }
    return TPosixFileSystem::Write(handle, buffer, count);
  }

 private:
  int FBlocks = 0;
};

// An add that does not come in gives its room back: stopped after two blocks, failed on a full
// disk at its third, or failed where its journal cannot be made, the file is as it was before,
// byte for byte, and takes the next record where it took it before. Where another copy appended
// after the add's first block, that block stays, deleted (told as the records left), and only what
// came after the other copy's record goes; a copy that read the file's count before the end went
// takes in the records appended in its place.
TEST_F(AddJournalTest, AnAddThatDoesNotComeInGivesItsRoomBackWhereNothingWasAppendedAfterIt) {
  const std::string original = Bytes(Path);
  const auto rows = [](TRegister& r, const char* prefix, int count) {
    for (int i = 0; i < count; ++i) r.Add(prefix + std::to_string(i));
  };
  {
    // Stopped: two blocks in the file, some records not yet written.
    TRegister r(Path);
    r.T->Open();
    r.T->HoldAppends();
    rows(r, "B", 2 * kHeldBlockRecords + 7);
    EXPECT_EQ(CountOf(Bytes(Path)), 1u + 2 * kHeldBlockRecords);
    EXPECT_EQ(r.T->GiveBackHeldAppends(), 0);
    EXPECT_EQ(Bytes(Path), original) << "the stopped add's room was not given back";
    r.Add("C");
    EXPECT_EQ(r.Names(), Seq({"A", "C"}));
  }
  ASSERT_TRUE(ReplaceFileContents(Path, original));
  {
    // A full disk at the third block.
    TFillsUp full;
    TScopedFileSystem scope(full);
    TRegister r(Path);
    r.T->Open();
    r.T->HoldAppends();
    AnsiString refusal;
    try {
      rows(r, "B", 3 * kHeldBlockRecords);
    } catch (const EWriteError& e) {
      refusal = e.Message();
      r.T->Cancel();
    }
    EXPECT_EQ(refusal.rfind("Недостаточно места на диске"_a, 0), 0u) << AnsiToUtf8(refusal);
    EXPECT_EQ(CountOf(Bytes(Path)), 1u + 2 * kHeldBlockRecords);
    EXPECT_EQ(r.T->GiveBackHeldAppends(), 0);
    EXPECT_EQ(Bytes(Path), original) << "the failed add's room was not given back";
  }
  {
    // The journal cannot be made: the records stay deleted, and go.
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    TRegister r(Path);
    r.T->Open();
    r.T->HoldAppends();
    rows(r, "B", kHeldBlockRecords + 1);
    TFaultyFileSystem::TFault fault;
    fault.Op = foCreate;
    fault.PathPart = ".add";
    fault.Error = ERROR_DISK_FULL;
    faulty.AddFault(fault);
    EXPECT_THROW(r.T->MakeHeldAppendsLive(), EWriteError);
    EXPECT_EQ(r.T->GiveBackHeldAppends(), 0);
    EXPECT_EQ(Bytes(Path), original);
    EXPECT_TRUE(Journals().empty());
  }
  {
    // Another copy appends after the first block; a third reads the count with the second block.
    TRegister r(Path), other(Path), third(Path);
    r.T->Open();
    other.T->Open();
    third.T->Open();
    r.T->HoldAppends();
    rows(r, "B", 3);
    r.T->WriteHeldAppends();
    other.Add("X");
    rows(r, "D", kHeldBlockRecords);
    third.T->Refresh();
    EXPECT_EQ(third.Names(), Seq({"A", "X"}));
    EXPECT_EQ(r.T->GiveBackHeldAppends(), 3) << "the records left before the other copy's";
    EXPECT_EQ(CountOf(Bytes(Path)), 5u);
    EXPECT_EQ(Bytes(Path).size(), original.size() + 4 * std::size_t(r.T->FileLayout().RecordSize));
    // Appended where the block was: every copy shows them without reading the register anew.
    other.Add("Y");
    third.Add("Z");
    EXPECT_EQ(third.Names(), Seq({"A", "X", "Y", "Z"}));
    r.Add("E");
    EXPECT_EQ(r.Names(), Seq({"A", "X", "Y", "Z", "E"}));
  }
  EXPECT_EQ(Names(Path), Seq({"A", "X", "Y", "Z", "E"}));
}

// An add taken back after a failure while its flags were set, whose journal the share will not
// remove: the journal is no longer whole, and the next open does not bring in the add its writer
// reported as not added.
TEST_F(AddJournalTest, AnAddTakenBackWhoseJournalCannotBeRemovedIsNotBroughtInByTheNextOpen) {
  {
    TFaultyFileSystem faulty;
    TScopedFileSystem scope(faulty);
    TRegister r(Path);
    r.T->Open();
    AddHeld(r, {"B", "C"});
    TFaultyFileSystem::TFault flags;  // the journal written, the first write of the flags refused
    flags.Op = foWrite;
    flags.Skip = 1;
    flags.Times = 1;
    faulty.AddFault(flags);
    TFaultyFileSystem::TFault removal;
    removal.Op = foDelete;
    removal.PathPart = ".add";
    faulty.AddFault(removal);
    bool pending = false, failed = false;
    try {
      r.T->MakeHeldAppendsLive();
    } catch (const dbf::EAddPending&) {
      pending = true;
    } catch (const EWriteError&) {
      failed = true;
    }
    EXPECT_TRUE(failed && !pending) << "the add was not reported as not added";
    EXPECT_EQ(Journals().size(), 1u);
  }
  EXPECT_EQ(Names(Path), Seq({"A"})) << "the next open brought in an add reported as not added";
  EXPECT_TRUE(Journals().empty());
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
// post was acknowledged; an add that was acknowledged whole; an add that failed, its room given
// back, takes no more room than the records it says it left; and dbfread, dbfdump and OGR show the
// same.
TEST_F(AddJournalTest, AFailureOrAKillAtAnyCallOfABlockAddLeavesItWholeOrAbsent) {
  constexpr int kRows = 2 * kHeldBlockRecords + 1;
  const AnsiString original = Bytes(Path);
  std::vector<std::string> whole = {"A"};
  for (int i = 0; i < kRows; ++i) {
    whole.push_back("B" + std::to_string(i));
    if (i == kHeldBlockRecords - 1) whole.push_back("X");
  }
  // Whether the other copy's post was acknowledged, and the add; whether a failed add gave its
  // room back, and how many of its records it said it left.
  bool otherDone = false, addDone = false, pending = false, gaveBack = false;
  int left = 0;
  const auto add = [&] {
    otherDone = addDone = pending = gaveBack = false;
    left = 0;
    TRegister r(Path), other(Path);
    r.T->Open();
    other.T->Open();
    r.T->HoldAppends();
    for (int i = 0; i < kRows; ++i) {
      try {
        r.Add("B" + std::to_string(i));
      } catch (const Exception&) {
        left = r.T->GiveBackHeldAppends();
        gaveBack = true;
        throw;
      }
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
    } catch (const Exception&) {
      // Not come in: its room given back, what is left counted.
      left = r.T->GiveBackHeldAppends();
      gaveBack = true;
      throw;
    }
    addDone = true;
  };
  const std::vector<int> calls = sweep_plan::FileCallsOf(add);
  ASSERT_EQ(Names(Path), whole);
  TTempDirectory peers("peers");
  peer_witness::TPeerWitness witness(peers.Path(), {"LNAME"});
  int points = 0, all = 0, none = 0, givenBack = 0, fullyGivenBack = 0;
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
          // An add given back takes no more room than the records it said it left: what the
          // register held and the other copy's record besides.
          if (gaveBack && isNone) {
            const std::size_t longest =
                original.size() + std::size_t((otherDone ? 1 : 0) + left) * RecordSizeOf(original);
            EXPECT_LE(Bytes(Path).size(), longest) << left << " records said left";
            ++givenBack;
            fullyGivenBack += left == 0;
          }
        }
        all += isWhole;
        none += isNone;
        EXPECT_TRUE(Journals().empty());
        witness.Expect(Path, shown, where);
      }
  const int disagreed = witness.Check();
  std::printf("[ block add ] %d points: %d left the add whole, %d none of it (%d given back, %d of them "
              "whole); the readers disagreed on %d\n",
              points, all, none, givenBack, fullyGivenBack, disagreed);
  EXPECT_GT(all, 0);
  EXPECT_GT(none, 0);
  EXPECT_GT(fullyGivenBack, 0);
  // Three blocks (each: a lock of the header and of the add's byte, the header and the size read,
  // the bytes after the records read, the records written, the header written, confirmed, the
  // locks let go), the other copy's append, the journal and the flags set in two runs.
  sweep_plan::ExpectRan(points, 393, "a block add");
}

// An add stopped after three records, another copy's record and a block of its own, whose room is
// given back (the block and the record not yet written go; the three records before the other
// copy's stay, deleted), after which the other copy appends again: failed at every call from the
// giving back on (once, from there on, a write refused outright) and killed before every such call
// or in the middle of every write. Afterwards the register shows none of the add, and the other
// copy's records whose posts were acknowledged; the file takes no more room than the records the
// giving back said it left and the other copy's; dbfread, dbfdump and OGR show the same.
TEST_F(AddJournalTest, AFailureOrAKillAtAnyCallOfGivingAnAddsRoomBackLeavesNoneOfItAndLosesNothing) {
  const std::string original = Bytes(Path);
  const AnsiString xDone = Dir.File("X acknowledged"), zDone = Dir.File("Z acknowledged");
  int left = -1;
  const auto stopped = [&](bool giveBack) {
    left = -1;
    TRegister r(Path), other(Path);
    r.T->Open();
    other.T->Open();
    r.T->HoldAppends();
    for (const char* n : {"B0", "B1", "B2"}) r.Add(n);
    r.T->WriteHeldAppends();
    other.Add("X");
    std::ofstream(AnsiToUtf8(xDone));
    for (int i = 0; i < kHeldBlockRecords + 1; ++i) r.Add("D" + std::to_string(i));
    if (!giveBack) return;
    left = r.T->GiveBackHeldAppends();
    other.Add("Z");
    std::ofstream(AnsiToUtf8(zDone));
  };
  const std::vector<int> before = sweep_plan::FileCallsOf([&] { stopped(false); });
  ASSERT_TRUE(ReplaceFileContents(Path, original));
  const std::vector<int> calls = sweep_plan::FileCallsOf([&] { stopped(true); });
  ASSERT_EQ(Names(Path), Seq({"A", "X", "Z"}));
  ASSERT_EQ(left, 3);
  ASSERT_EQ(Bytes(Path).size(), original.size() + 5 * RecordSizeOf(original)) << "the block was not cut off";
  TTempDirectory peers("peers");
  peer_witness::TPeerWitness witness(peers.Path(), {"LNAME"});
  int points = 0, cut = 0;
  for (int k = 0; k < kFileOpCount; ++k) {
    const TFileOp op = TFileOp(k);
    // The calls of the giving back and after it (a close of the tables at the end comes after it
    // in either run).
    const int from = op == foClose ? 0 : before[std::size_t(k)];
    for (int n = from; n < calls[std::size_t(k)]; ++n)
      for (int mode = 0; mode < 5; ++mode) {
        if (!sweep_plan::Visits(n - from, calls[std::size_t(k)] - from)) continue;
        if (mode < 4 ? !sweep_plan::Strikes(op, mode) : op != foWrite) continue;
        const std::string where = sweep_plan::PointName(op, n, mode);
        SCOPED_TRACE(where);
        ASSERT_TRUE(ReplaceFileContents(Path, original));
        std::remove(AnsiToUtf8(xDone).c_str());
        std::remove(AnsiToUtf8(zDone).c_str());
        ++points;
        TFaultyFileSystem::TFault fault = sweep_plan::PointFault(op, n, mode < 4 ? mode : 3);
        if (mode == 4) fault.PartialWrite = true;
        if (mode >= 3) {
          ASSERT_EQ(RunInFaultyChild([&](TFaultyFileSystem& faulty) {
                      faulty.AddFault(fault);
                      stopped(true);
                    }),
                    TFaultyFileSystem::kCrashExitCode);
        } else {
          TFaultyFileSystem faulty;
          TScopedFileSystem scope(faulty);
          faulty.AddFault(fault);
          try {
            stopped(true);
          } catch (const Exception&) {
          }
        }
        const bool x = FileExists(xDone), z = FileExists(zDone);
        std::vector<std::string> expected = {"A"};
        if (x) expected.push_back("X");
        if (z) expected.push_back("Z");
        const std::vector<std::string> shown = Names(Path);
        std::vector<std::string> others;  // what is shown besides the add's records
        for (const std::string& name : shown)
          if (name[0] != 'B' && name[0] != 'D') others.push_back(name);
        EXPECT_EQ(others.size(), shown.size()) << "a record of the stopped add is shown";
        // A post whose outcome its copy did not learn (the sweep ended it) may be there or not.
        const bool zMaybe = !z && others == std::vector<std::string>{"A", "X", "Z"};
        EXPECT_TRUE(others == expected || zMaybe) << others.size() << " rows";
        if (mode < 3 && left >= 0) {
          const std::size_t longest = original.size() + std::size_t(left + 2) * RecordSizeOf(original);
          EXPECT_LE(Bytes(Path).size(), longest) << left << " records said left";
          cut += left == 3;
        }
        EXPECT_TRUE(Journals().empty());
        witness.Expect(Path, shown, where);
      }
  }
  const int disagreed = witness.Check();
  std::printf("[ giving back ] %d points: %d cut the block off; the readers disagreed on %d\n", points, cut,
              disagreed);
  EXPECT_GT(points, 30);
}

}  // namespace
