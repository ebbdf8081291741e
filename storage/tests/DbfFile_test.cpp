// The file layer below the table: record locks and their retry, and what pack and save-copy
// take from a file.
#include <gtest/gtest.h>

#include <chrono>

#include "framework/base/FileSystem.h"
#include "storage/DbfFile.h"

using namespace dbf;

namespace {

std::vector<TColumn> Columns() {
  std::vector<TColumn> cols(2);
  cols[0].Name = "NAME";
  cols[0].Type = 'C';
  cols[0].Length = 6;
  cols[0].Offset = 1;
  cols[1].Name = "NUM";
  cols[1].Type = 'N';
  cols[1].Length = 4;
  cols[1].Offset = 7;
  return cols;
}

std::string Record(const std::string& name, int num, char flag = ' ') {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%c%-6s%4d", flag, name.c_str(), num);
  return std::string(buf, 11);
}

std::string Contents(const AnsiString& path) {
  AnsiString data;
  EXPECT_TRUE(ReadFileContents(path, data)) << path;
  return data;
}

void AppendTo(TDbfFile& f, const TLayout& l, const std::string& rec) {
  THeader h;
  f.Append(l, reinterpret_cast<const Byte*>(rec.data()), h);
}

// A table file with the given records (appended, so it ends with the end byte).
AnsiString MakeTable(const TTempDirectory& dir, const char* name, std::initializer_list<std::string> records,
                     Byte codePage = 0x65) {
  const AnsiString path = dir.File(name);
  CreateTableFile(path, Columns(), 3, codePage, "", 2024, 1, 15);
  TDbfFile f;
  f.Open(path, false, true);
  const TLayout l = f.ReadLayout();
  for (const std::string& r : records) AppendTo(f, l, r);
  return path;
}

}  // namespace

TEST(DbfFileShared, RecordLockRetriesOnceThenRefuses) {
  TTempDirectory dir;
  const AnsiString path = MakeTable(dir, "t.dbf", {Record("X", 1), Record("Y", 2)});
  TDbfFile a, b;
  a.Open(path, false, false);
  b.Open(path, false, false);
  const TLayout l = a.ReadLayout();
  ASSERT_TRUE(a.LockRecord(l, 1));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(b.LockRecord(l, 1));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_TRUE(b.LockRecord(l, 0));  // other records stay free
  b.UnlockRecord(l, 0);
  try {
    TRecordLock held(b, l, 1);
    FAIL() << "the lock was granted";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), LockedMessage());
  }
  a.UnlockRecord(l, 1);
  { TRecordLock held(b, l, 1); }
  EXPECT_TRUE(a.LockRecord(l, 1));  // nothing left behind
  // The header lock blocks an append of the other open.
  ASSERT_TRUE(b.LockHeader());
  EXPECT_THROW(AppendTo(a, l, Record("Z", 3)), EDatabaseError);
  b.UnlockHeader();
  AppendTo(a, l, Record("Z", 3));
  // An exclusive open takes no locks at all.
  a.Close();
  b.Close();
  TDbfFile x;
  x.Open(path, false, true);
  EXPECT_TRUE(x.LockRecord(l, 0));
  EXPECT_TRUE(x.LockHeader());
}

TEST(DbfFilePack, CopiesOnlyCountedRecords) {
  TTempDirectory dir;
  const AnsiString path = MakeTable(dir, "t.dbf", {Record("A", 1)});
  // Bytes of an append that never reached the header: not a record.
  TDbfFile f;
  f.Open(path, false, true);
  const TLayout l = f.ReadLayout();
  f.WriteRecord(l, 1, reinterpret_cast<const Byte*>(Record("GHOST", 9).data()));
  f.Close();
  PackFile(path, 0x65, "", false);
  EXPECT_EQ(Contents(path).substr(97), Record("A", 1) + "\x1A");
}

TEST(DbfFileSaveCopy, WritesTheGivenRecordsInOrder) {
  TTempDirectory dir;
  const AnsiString path = MakeTable(dir, "t.dbf", {Record("A", 1), Record("B", 2), Record("C", 3)});
  TDbfFile f;
  f.Open(path, false, false);
  const TLayout l = f.ReadLayout();
  // Another open deletes B after our order was built: the copy leaves it out and counts right.
  {
    TDbfFile other;
    other.Open(path, false, false);
    other.WriteRecord(l, 1, reinterpret_cast<const Byte*>(Record("B", 2, '*').data()));
  }
  const AnsiString copy = dir.File("copy.dbf");
  EXPECT_EQ(SaveCopy(f, l, {2, 1, 0}, copy, 2025, 6, 30), 2);
  const std::string b = Contents(copy);
  const std::string src = Contents(path);
  EXPECT_EQ(b.substr(32, 65), src.substr(32, 65));
  EXPECT_EQ(Byte(b[1]), 125);
  EXPECT_EQ(GetU32(reinterpret_cast<const Byte*>(b.data()) + 4), 2u);
  EXPECT_EQ(b.substr(97), Record("C", 3) + Record("A", 1));  // no end byte
  EXPECT_THROW(SaveCopy(f, l, {0}, path, 2025, 6, 30), EDBFError);
  EXPECT_THROW(SaveCopy(f, l, {0}, dir.Path() + "./t.dbf", 2025, 6, 30), EDBFError);
  EXPECT_EQ(Contents(path), src);
}
