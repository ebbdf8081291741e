// A register on a file system that maps no file (a share mounted with direct I/O): walks read the
// file in large blocks, not record by record, and read what the file holds; a kept block never
// hides what another copy wrote before this one took a lock, read the header or refreshed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "storage/DbfCodec.h"
#include "storage/tests/ColumnLayout.h"
#include "storage/tests/TableFixture.h"

using namespace storage_test;

namespace {

// A register of n live records whose LNAME is "N<i * 7919 % n>", written in one piece (52-byte
// records: records lie across the blocks' bounds); their names by record number.
std::vector<std::string> WriteRecords(const AnsiString& path, int n) {
  std::string bytes;
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) {
    char record[64];
    const std::string name = "N" + std::to_string(i * 7919 % n);
    std::snprintf(record, sizeof record, " %-20s%-12s%10s%1d%8s", name.c_str(), "F", "1.00", 1, "20240101");
    bytes.append(record, 52);
    names.push_back(name);
  }
  dbftest::AppendRecords(path, std::move(bytes), n);
  return names;
}

// A register of n records (WriteRecords) on a file system that maps nothing, open in two copies.
struct TTwoCopies {
  TTempDirectory Dir;
  AnsiString Path = NewRegister(Dir);
  std::vector<std::string> Names;
  TFaultyFileSystem Fs;
  std::optional<TScopedFileSystem> Scope;
  std::optional<TRegister> Mine, Other;
  explicit TTwoCopies(int n) : Names(WriteRecords(Path, n)) {
    Fs.RefuseMapping = true;
    Scope.emplace(Fs);
    Mine.emplace(Path);
    Other.emplace(Path);
    Mine->T->Open();
    Other->T->Open();
  }
};

}  // namespace

TEST(DbfBlockReads, WalksWithoutAMappingReadTheFileInBlocks) {
  TTempDirectory dir;
  const AnsiString path = NewRegister(dir);
  const int n = 60000;  // about three megabytes
  const std::vector<std::string> names = WriteRecords(path, n);
  TFaultyFileSystem fs;
  fs.RefuseMapping = true;
  TScopedFileSystem scope(fs);
  TRegister r(path);
  r.T->Open();
  EXPECT_EQ(r.Names(), names);
  // Sorted, the walk jumps between blocks.
  r.T->SortByField(r.F("LNAME"), false);
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(r.Names(), sorted);
  // Opening, the sort and three walks over 60,000 records: a few reads per megabyte, where
  // record by record they were 240,000.
  EXPECT_LT(fs.Calls(foRead), 100);
  r.T->Refresh();
  EXPECT_EQ(r.T->RecordCount(), n);
}

TEST(DbfBlockReads, AKeptBlockNeverHidesWhatAnotherCopyWroteBeforeALockOrARefresh) {
  TTwoCopies copies(30000);
  const AnsiString& path = copies.Path;
  TRegister &mine = *copies.Mine, &other = *copies.Other;
  mine.Names();  // every block read and kept
  // The other copy renames record 20,000 and appends one.
  other.T->SetRecNo(20001);
  other.T->Edit();
  other.F("LNAME")->SetAsString("RENAMED");
  other.T->Post();
  other.Add("APPENDED");

  // The record lock of an edit reads the record as the other copy left it (the file's level:
  // a record locked is read anew).
  dbf::TDbfFile file;
  file.Open(path, true, false);
  const dbf::TLayout layout = file.ReadLayout();
  std::vector<Byte> record(std::size_t(layout.RecordSize));
  ASSERT_TRUE(file.ReadRecord(layout, 19999, record.data()));
  {
    dbf::TDbfFile writer;
    writer.Open(path, false, false);
    std::vector<Byte> changed = record;
    std::copy_n("CHANGED", 7, changed.begin() + 1);
    writer.WriteRecord(layout, 19999, changed.data());
  }
  ASSERT_TRUE(file.LockRecord(layout, 19999));
  ASSERT_TRUE(file.ReadRecord(layout, 19999, record.data()));
  file.UnlockRecord(layout, 19999);
  EXPECT_EQ(std::string(record.begin() + 1, record.begin() + 8), "CHANGED");

  // A refresh reads the other copy's record and its append.
  mine.T->Refresh();
  EXPECT_EQ(mine.T->RecordCount(), 30001);
  mine.T->SetRecNo(20001);
  EXPECT_EQ(mine.F("LNAME")->AsString(), "RENAMED");
  mine.T->Last();
  EXPECT_EQ(mine.F("LNAME")->AsString(), "APPENDED");
  mine.T->SetRecNo(20000);
  EXPECT_EQ(mine.F("LNAME")->AsString(), "CHANGED");
  // Reading the header (as an append does) reads the blocks anew too.
  ASSERT_TRUE(file.ReadRecord(layout, 19999, record.data()));
  {
    dbf::TDbfFile writer;
    writer.Open(path, false, false);
    std::copy_n("AGAIN", 5, record.begin() + 1);
    writer.WriteRecord(layout, 19999, record.data());
  }
  file.ReadHeader();
  ASSERT_TRUE(file.ReadRecord(layout, 19999, record.data()));
  EXPECT_EQ(std::string(record.begin() + 1, record.begin() + 6), "AGAIN");
}

// An export walks the register several times (the rows copied, then every row checked for the
// act) with a header read and an outside program's seconds between the walks: one reading serves
// them all, so the register is fetched through the share once; once it ends, the next walk reads
// the file as it is now.
TEST(DbfBlockReads, OneReadingServesEveryWalkOfAnOperationAndTheNextWalkReadsTheFileAnew) {
  const int n = 60000;
  TTwoCopies copies(n);
  const std::vector<std::string>& names = copies.Names;
  TFaultyFileSystem& fs = copies.Fs;
  TRegister &mine = *copies.Mine, &other = *copies.Other;
  int readsOfTheOperation = 0;
  {
    TOneReading reading(mine.T);
    mine.T->Refresh();
    // Another copy renames a record meanwhile, as a workstation may while the archiver runs.
    other.T->SetRecNo(10001);
    other.T->Edit();
    other.F("LNAME")->SetAsString("RENAMED");
    other.T->Post();
    const int before = fs.Calls(foRead);
    EXPECT_EQ(mine.T->SaveToTable(copies.Dir.File("copy.dbf")), n);  // reads the header first
    std::this_thread::sleep_for(dbf::kBlockPause + std::chrono::milliseconds(100));  // longer than the pause between walks
    EXPECT_EQ(mine.Names(), names);  // the reading's rows: what the copy holds
    readsOfTheOperation = fs.Calls(foRead) - before;
  }
  EXPECT_LT(readsOfTheOperation, 3);  // the header and the descriptors of the copy, no block
  std::this_thread::sleep_for(dbf::kBlockPause + std::chrono::milliseconds(100));
  mine.T->SetRecNo(10001);
  EXPECT_EQ(mine.F("LNAME")->AsString(), "RENAMED");
  EXPECT_GT(fs.Calls(foRead), 0);

  // Readings nest, and a refresh within one reads the file anew.
  {
    TOneReading outer(mine.T);
    {
      TOneReading inner(mine.T);
    }
    other.T->SetRecNo(10001);
    other.T->Edit();
    other.F("LNAME")->SetAsString("AGAIN");
    other.T->Post();
    mine.T->Refresh();
    mine.T->SetRecNo(10001);
    EXPECT_EQ(mine.F("LNAME")->AsString(), "AGAIN");
  }
}
