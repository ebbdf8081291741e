// The file layer: shared appends, record locks, pack and save-copy, and what a failing write
// leaves behind.
#include <gtest/gtest.h>

#include <chrono>

#include "framework/FileSystem.h"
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

TEST(DbfFile, CreateWritesHeaderAndDescriptorsOnly) {
  TTempDirectory dir;
  const AnsiString path = MakeTable(dir, "t.dbf", {});
  const std::string b = Contents(path);
  ASSERT_EQ(b.size(), 32u + 64u + 1u);  // no records, no end byte
  EXPECT_EQ(Byte(b[0]), 3);
  EXPECT_EQ(Byte(b[1]), 124);
  EXPECT_EQ(Byte(b[2]), 1);
  EXPECT_EQ(Byte(b[3]), 15);
  EXPECT_EQ(GetU32(reinterpret_cast<const Byte*>(b.data()) + 4), 0u);
  EXPECT_EQ(GetU16(reinterpret_cast<const Byte*>(b.data()) + 8), 97);
  EXPECT_EQ(GetU16(reinterpret_cast<const Byte*>(b.data()) + 10), 11);
  EXPECT_EQ(Byte(b[14]), 3);
  EXPECT_EQ(Byte(b[29]), 0x65);
  EXPECT_EQ(b.substr(32, 11), std::string("NAME\0\0\0\0\0\0\0", 11));
  EXPECT_EQ(b[43], 'C');
  EXPECT_EQ(GetU32(reinterpret_cast<const Byte*>(b.data()) + 44), 1u);
  EXPECT_EQ(Byte(b[48]), 6);
  EXPECT_EQ(GetU32(reinterpret_cast<const Byte*>(b.data()) + 64 + 12), 7u);
  EXPECT_EQ(Byte(b[96]), 0x0D);
  EXPECT_THROW(
      CreateTableFile(dir.File("big.dbf"), std::vector<TColumn>(2100, Columns()[0]), 0, 0, "", 2024, 1, 1),
      ERangeError);
  EXPECT_FALSE(FileExists(dir.File("big.dbf")));
}

TEST(DbfFileShared, TwoOpensAppendAlternately) {
  TTempDirectory dir;
  const AnsiString path = MakeTable(dir, "t.dbf", {});
  TDbfFile a, b;
  a.Open(path, false, false);
  b.Open(path, false, false);
  const TLayout la = a.ReadLayout(), lb = b.ReadLayout();
  for (int i = 0; i < 20; ++i) AppendTo(i % 2 ? b : a, i % 2 ? lb : la, Record(i % 2 ? "B" : "A", i));
  const std::string bytes = Contents(path);
  ASSERT_EQ(bytes.size(), 97u + 20u * 11u + 1u);
  EXPECT_EQ(GetU32(reinterpret_cast<const Byte*>(bytes.data()) + 4), 20u);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(bytes.substr(97 + 11 * std::size_t(i), 11), Record(i % 2 ? "B" : "A", i));
  EXPECT_EQ(bytes.back(), '\x1A');
}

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

TEST(DbfFilePack, DropsDeletedRecords) {
  TTempDirectory dir;
  const AnsiString path = MakeTable(dir, "t.dbf", {Record("A", 1), Record("B", 2, '*'), Record("C", 3)}, 0);
  PackFile(path, 0x65, "", false);
  const std::string b = Contents(path);
  EXPECT_EQ(GetU32(reinterpret_cast<const Byte*>(b.data()) + 4), 2u);
  EXPECT_EQ(Byte(b[29]), 0x65);
  EXPECT_EQ(b.substr(97), Record("A", 1) + Record("C", 3) + "\x1A");
  EXPECT_FALSE(FileExists(path + ",new"));

  const AnsiString all = MakeTable(dir, "all.dbf", {Record("A", 1, '*'), Record("B", 2, '*')});
  PackFile(all, 0x65, "", false);
  const std::string e = Contents(all);
  EXPECT_EQ(GetU32(reinterpret_cast<const Byte*>(e.data()) + 4), 0u);
  EXPECT_EQ(e.size(), 98u);
  EXPECT_EQ(e.back(), '\x1A');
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

TEST(DbfFilePackFaults, RefusedWhileHeldOrWriteFails) {
  TTempDirectory dir;
  const AnsiString path = MakeTable(dir, "t.dbf", {Record("A", 1), Record("B", 2, '*')});
  const std::string before = Contents(path);
  {
    TDbfFile other;
    other.Open(path, false, false);
    EXPECT_THROW(PackFile(path, 0x65, "", false), EDBFError);
  }
  EXPECT_EQ(Contents(path), before);

  TFaultyFileSystem faulty;
  TScopedFileSystem scope(faulty);
  faulty.FailOn(foWrite, ",new");
  EXPECT_ANY_THROW(PackFile(path, 0x65, "", false));
  faulty.ClearFaults();
  faulty.FailOn(foRename);
  EXPECT_ANY_THROW(PackFile(path, 0x65, "", false));
  faulty.ClearFaults();
  EXPECT_EQ(Contents(path), before);
  EXPECT_FALSE(FileExists(path + ",new"));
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

  // A failing write leaves an existing copy as it was.
  TFaultyFileSystem faulty;
  TScopedFileSystem scope(faulty);
  faulty.FailOn(foWrite, "copy.dbf");
  EXPECT_ANY_THROW(SaveCopy(f, l, {0}, copy, 2025, 7, 1));
  EXPECT_EQ(Contents(copy), b);
  EXPECT_FALSE(FileExists(copy + ",new"));
}

TEST(DbfFileDamage, ShortFiles) {
  TTempDirectory dir;
  const AnsiString path = MakeTable(dir, "t.dbf", {Record("A", 1), Record("B", 2)});
  std::string b = Contents(path);
  for (std::size_t cut : {std::size_t(0), std::size_t(10), std::size_t(50), b.size() - 5}) {
    ASSERT_TRUE(ReplaceFileContents(path, b.substr(0, cut)));
    TDbfFile f;
    f.Open(path, true, false);
    EXPECT_THROW(f.ReadLayout(), EDBFError) << cut;
  }
}
