// Shared tables: two tables on one file, and two processes, appending, editing and locking;
// and what failing writes leave behind.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "framework/base/tests/ChildProcess.h"
#include "storage/tests/TableFixture.h"

using namespace storage_test;

// Both tables share the file, and neither is exclusive. Only a is sorted, by LNAME ascending, so
// a's view groups the A rows before the B rows while b's view follows the order of appends in the
// file.
TEST(TmDbfTableShared, TwoTablesAppendAlternatelyAndSeeEachOther) {
  TTempDirectory dir;
  const AnsiString path = NewRegister(dir);
  TRegister a(path), b(path);
  a.T->Open();
  b.T->Open();
  a.T->SortByField(a.F("LNAME"), false);
  for (int i = 0; i < 6; ++i) {
    if (i % 2)
      b.Add("B" + std::to_string(i));
    else
      a.Add("A" + std::to_string(i));
  }
  // An own append takes in the other's rows appended before it, in the table's order.
  EXPECT_EQ(a.Names(), (std::vector<std::string>{"A0", "A2", "A4", "B1", "B3"}));
  // B5 is missing above because b appended it after a's last own append; only this refresh takes
  // it in.
  a.T->Refresh();
  b.T->Refresh();
  EXPECT_EQ(a.Names(), (std::vector<std::string>{"A0", "A2", "A4", "B1", "B3", "B5"}));
  EXPECT_EQ(b.Names(), (std::vector<std::string>{"A0", "B1", "A2", "B3", "A4", "B5"}));
  const std::string bytes = Bytes(path);
  EXPECT_EQ(CountOf(bytes), 6u);
  // The header is 32 bytes plus five 32-byte descriptors plus the 0x0D terminator (193). Each
  // record is the flag byte plus 20+12+10+1+8 (52). One 0x1A byte closes the file: 193 + 312 + 1 =
  // 506.
  EXPECT_EQ(bytes.size(), 193u + 6 * 52 + 1);
  EXPECT_EQ(bytes.back(), '\x1A');

  // Moving over a record another table deleted meanwhile skips it; a refresh drops it.
  b.T->First();
  // b has no sort yet, so its first row is A0, the first appended.
  b.T->Delete();  // A0
  // a's view still lists A0, but moving onto it skips the deleted record and lands on A2.
  a.T->First();
  EXPECT_EQ(a.F("LNAME")->AsString(), "A2");
  a.T->Next();
  EXPECT_EQ(a.F("LNAME")->AsString(), "A4");
  a.T->Refresh();
  EXPECT_EQ(a.Names(), (std::vector<std::string>{"A2", "A4", "B1", "B3", "B5"}));
  EXPECT_EQ(a.F("LNAME")->AsString(), "A4");

  // Edits in turn: the last writer's record wins.
  a.T->First();
  a.T->Edit();
  a.F("FNAME")->SetAsString("first");
  a.T->Post();
  // Sorting b ascending puts A2 first in both views, so both edits hit the same record.
  b.T->SortByField(b.F("LNAME"), false);
  b.T->First();
  b.T->Edit();
  b.F("FNAME")->SetAsString("second");
  b.T->Post();
  a.T->Refresh();
  EXPECT_EQ(a.F("FNAME")->AsString(), "second");
}

TEST(TmDbfTableShared, PostOfALockedRecordFailsAndLeavesNothing) {
  TTempDirectory dir;
  const AnsiString path = NewRegister(dir);
  TRegister a(path), b(path);
  a.T->Open();
  a.Add("X");
  a.Add("Y");
  b.T->Open();
  const std::string before = Bytes(path);

  // Another open holds record 1 (Y).
  dbf::TDbfFile holder;
  // This is a raw file handle outside any table. Its locks are what b has to contend with below.
  holder.Open(path, false, false);
  const dbf::TLayout layout = holder.ReadLayout();
  ASSERT_TRUE(holder.LockRecord(layout, 1));

  b.T->Last();
  b.T->Edit();
  b.F("FNAME")->SetAsString("changed");
  // Post keeps trying for some time before it fails. The check only bounds that time from below,
  // at 200 ms.
  const auto start = std::chrono::steady_clock::now();
  try {
    b.T->Post();
    FAIL() << "posted";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Запись заблокирована другим пользователем."_a);
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  // The failed post leaves b in edit with the typed value, so the caller can retry.
  EXPECT_EQ(b.T->State(), dsEdit);
  EXPECT_EQ(b.F("FNAME")->AsString(), "changed");
  EXPECT_EQ(Bytes(path), before);
  EXPECT_THROW(b.T->Delete(), EDatabaseError);  // a delete needs the same lock (Delete posts first)
  EXPECT_EQ(Bytes(path), before);

  // The header lock stops appends the same way.
  b.T->Cancel();
  ASSERT_TRUE(holder.LockHeader());
  b.T->Append();
  b.F("LNAME")->SetAsString("Z");
  EXPECT_THROW(b.T->Post(), EDatabaseError);
  // The row stays in insert, and once both locks are released the same Post at the end of this
  // block succeeds.
  EXPECT_EQ(b.T->State(), dsInsert);
  EXPECT_EQ(Bytes(path), before);
  holder.UnlockHeader();
  holder.UnlockRecord(layout, 1);
  b.T->Post();

  // Nothing of b's failed attempts is still locked.
  EXPECT_TRUE(holder.LockRecord(layout, 1));
  EXPECT_TRUE(holder.LockHeader());
}

TEST(TmDbfTableShared, FailedWriteReleasesTheLock) {
  TTempDirectory dir;
  const AnsiString path = NewRegister(dir);
  TFaultyFileSystem faulty;
  TScopedFileSystem scope(faulty);
  TRegister a(path);
  a.T->Open();
  a.Add("X");
  const std::string before = Bytes(path);
  // From here, writes matched by "SOBES" fail, so both the edit and the append below raise.
  faulty.FailOn(foWrite, "SOBES");
  a.T->Edit();
  a.F("FNAME")->SetAsString("lost?");
  EXPECT_ANY_THROW(a.T->Post());
  EXPECT_EQ(a.T->State(), dsEdit);
  a.T->Cancel();
  a.T->Append();
  a.F("LNAME")->SetAsString("Y");
  EXPECT_ANY_THROW(a.T->Post());
  EXPECT_EQ(a.T->State(), dsInsert);
  faulty.ClearFaults();
  {
    // A separate handle can lock record 0 and the header, so neither failed post left a lock
    // behind. The handle closes at the end of the block, before a posts again.
    dbf::TDbfFile other;
    other.Open(path, false, false);
    const dbf::TLayout l = other.ReadLayout();
    EXPECT_TRUE(other.LockRecord(l, 0));
    EXPECT_TRUE(other.LockHeader());
  }
  // a is still in insert, so the same Post succeeds now: X unchanged plus the new Y.
  a.T->Post();
  EXPECT_NE(Bytes(path), before);
  EXPECT_EQ(a.T->RecordCount(), 2);
}

TEST(TmDbfTableShared, TwoProcessesAppendAlternately) {
  TTempDirectory dir;
  const AnsiString path = NewRegister(dir);
  // The two pipes keep the processes in lockstep. The parent appends P_i and signals the child,
  // then the child appends C_i and answers, so the file alternates P0 C0 P1 C1 and so on.
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  const int rounds = 10;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // _exit ends the child without running the exit handlers and test teardown it inherited from the
  // parent. Its status says how it ended.
  if (pid == 0) {
    close(toChild[1]);
    close(toParent[0]);
    int status = 0;
    try {
      TRegister c(path);
      c.T->Open();
      char go;
      for (int i = 0; i < rounds; ++i) {
        if (read(toChild[0], &go, 1) != 1) _exit(2);
        c.Add("C" + std::to_string(i));
        if (write(toParent[1], "x", 1) != 1) _exit(2);
      }
      c.T->Refresh();
      // The child's refresh must see 20 records: its own 10 and the parent's 10.
      status = c.T->RecordCount() == 2 * rounds ? 0 : 3;
    } catch (...) {
      status = 4;
    }
    _exit(status);
  }
  close(toChild[0]);
  close(toParent[1]);
  {
    TRegister p(path);
    p.T->Open();
    char done;
    for (int i = 0; i < rounds; ++i) {
      p.Add("P" + std::to_string(i));
      ASSERT_EQ(write(toChild[1], "x", 1), 1);
      ASSERT_EQ(read(toParent[0], &done, 1), 1);
    }
    p.T->Refresh();
    std::vector<std::string> expected;
    for (int i = 0; i < rounds; ++i) {
      expected.push_back("P" + std::to_string(i));
      expected.push_back("C" + std::to_string(i));
    }
    // p has no sort, so this is file order, which the lockstep fixes.
    EXPECT_EQ(p.Names(), expected);
  }
  EXPECT_EQ(child_process::Wait(pid), child_process::EndedWith(0))
      << "2: a pipe broke; 3: the child counted other records; 4: it raised";
  close(toChild[1]);
  close(toParent[0]);
}

TEST(TmDbfTableShared, PackAndCopyLoseNothing) {
  TTempDirectory dir;
  const AnsiString path = NewRegister(dir);
  TRegister a(path);
  a.T->Open();
  a.Add("X");
  a.Add("Y");
  a.T->First();
  a.T->Delete();
  {
    TRegister other(path);
    EXPECT_THROW(other.T->PackTable(), EDBFError);  // a holds the file
    // A missing file is refused with its path in the message, as is an empty table name below.
    other.T->SetTableName(dir.File("missing.dbf"));
    try {
      other.T->PackTable();
      FAIL();
    } catch (const EDBFError& e) {
      EXPECT_EQ(e.Message(), "Файл '"_a + dir.File("missing.dbf") + "' не найден."_a);
    }
    other.T->SetTableName("");
    EXPECT_THROW(other.T->PackTable(), EDBFError);
  }
  const AnsiString copy = dir.File("copy.dbf");
  // Only Y is copied, because the deleted X is left out.
  ASSERT_EQ(a.T->SaveToTable(copy), 1);
  const std::string copyBytes = Bytes(copy);
  // a must be closed before packing, since the file held by a refused PackTable above.
  a.T->Close();
  const std::string before = Bytes(path);
  TFaultyFileSystem faulty;
  TScopedFileSystem scope(faulty);
  // With writes matched by ".~" failing, pack and save both raise. The unchanged bytes show the
  // register and the earlier copy are left as they were.
  faulty.FailOn(foWrite, ".~");
  EXPECT_ANY_THROW(a.T->PackTable());
  EXPECT_EQ(Bytes(path), before);
  a.T->Open();
  EXPECT_ANY_THROW(a.T->SaveToTable(copy));
  EXPECT_EQ(Bytes(copy), copyBytes);
  a.T->Close();
  faulty.ClearFaults();
  a.T->PackTable();
  EXPECT_EQ(CountOf(Bytes(path)), 1u);
}
