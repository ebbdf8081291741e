// The version conversion through a share: the new file is a working file no one else opens, so its
// rows go to it in large blocks and its header once at the end, not a post's worth of file calls
// per row (through a share's client in user space each call is round trips to the server); and a
// handler that reads, edits or deletes the rows it posted meanwhile finds them as it left them.
#include <cstdio>

#include "storage/WorkingAppends.h"
#include "storage/tests/ColumnLayout.h"
#include "storage/tests/TableFixture.h"

using namespace storage_test;

namespace {

// A version-2 register of n live records whose LNAME is "R<i>", written in one piece (52-byte
// records); its bytes.
std::string WriteOld(const AnsiString& path, int n) {
  {
    TRegister r(path);
    r.T->SetVers(2);
    r.T->CreateTable();
  }
  std::string bytes;
  for (int i = 0; i < n; ++i) {
    char record[64];
    std::snprintf(record, sizeof record, " %-20s%-12s%10s%1d%8s", ("R" + std::to_string(i)).c_str(), "F",
                  (std::to_string(i % 1000) + ".50").c_str(), 1 + i % 2, "20240101");
    bytes.append(record, 52);
  }
  dbftest::AppendRecords(path, std::move(bytes), n);
  return Bytes(path);
}

// The register at `path` as a version-3 file written row by row through posts, the way the
// conversion wrote it before: the same rows, in the same order.
std::string PostedRowByRow(const AnsiString& path, int n) {
  TRegister r(path);
  r.T->CreateTable();
  r.T->Open();
  for (int i = 0; i < n; ++i) {
    r.T->Append();
    r.F("LNAME")->SetAsString("R" + std::to_string(i));
    r.F("FNAME")->SetAsString("F");
    r.F("SUMMA")->SetAsString(std::to_string(i % 1000) + ".50");
    r.F("RNUM")->SetAsInteger(1 + i % 2);
    r.F("DATEB")->SetAsDateTime(EncodeDate(2024, 1, 1));
    r.T->Post();
  }
  r.T->Close();
  return Bytes(path);
}

// 12,000 rows of 52 bytes: the new file's rows are written in three blocks.
constexpr int kRows = 12000;

// The conversion of a register on a file system that maps no file (a share mounted with direct
// I/O, as smbnetfs and sshfs are) makes a few calls of each kind, however many rows it copies:
// of writes, the new file's empty table, a block per quarter of a megabyte of rows, the header
// counting them. Row by row it made three writes, three reads, six seeks, two confirmations and two
// looks at the file for every row. The file it puts in place is the one the posts made, byte for
// byte.
TEST(ConvertThroughAShare, TheNewFileIsWrittenInBlocksNotAPostPerRow) {
  TTempDirectory dir;
  const AnsiString path = dir.File("SOBES24011.dbf");
  const std::string original = WriteOld(path, kRows);
  TFaultyFileSystem share;
  share.RefuseMapping = true;
  {
    TScopedFileSystem scope(share);
    TRegister r(path);
    r.T->OnUserConvert = ConvertByText;
    r.T->Open();
    EXPECT_EQ(r.T->FileVers(), 3);
    EXPECT_EQ(r.T->RecordCount(), kRows);
  }
  EXPECT_EQ(Bytes(path + "_old"), original);
  const int blocks = kRows * 52 / dbf::kWorkingBlockBytes + 1;
  EXPECT_LE(share.Calls(foWrite), 1 + blocks + 1) << "the empty table, the blocks, the header";
  for (TFileOp op : {foRead, foSeek, foFlush, foInfo, foLock, foUnlock, foOpen})
    EXPECT_LE(share.Calls(op), 40) << "calls of kind " << int(op);
  const std::string converted = Bytes(path);
  EXPECT_EQ(converted, PostedRowByRow(dir.File("posted.dbf"), kRows));
}

// A handler that goes back to rows it posted (those still kept for their block and those already
// written), edits one and deletes another before it goes on, finds each as it posted it; the
// edit and the deletion are in the converted register, with every other row.
TEST(ConvertThroughAShare, RowsTheHandlerPostedReadEditAndDeleteAsItLeftThem) {
  TTempDirectory dir;
  const AnsiString path = dir.File("SOBES24011.dbf");
  WriteOld(path, kRows);
  TFaultyFileSystem share;
  share.RefuseMapping = true;
  TScopedFileSystem scope(share);
  TRegister r(path);
  std::vector<std::string> seen;
  r.T->OnUserConvert = [&](TmDbfTable* self, TmDbfTable* old, Byte version) {
    int copied = 0;
    for (old->First(); !old->Eof(); old->Next()) {
      self->Append();
      self->FieldByName("LNAME")->SetText(old->FieldByName("LNAME")->Text());
      self->FieldByName("SUMMA")->SetText(old->FieldByName("SUMMA")->Text());
      self->Post();
      ++copied;
      // The row just posted is the current one, read back as posted.
      seen.push_back(self->FieldByName("LNAME")->AsString());
      if (copied == 7000) {
        // Row 2 lies in the first block, written; row 6999 is still kept for the second.
        self->SetRecNo(3);
        EXPECT_EQ(self->FieldByName("LNAME")->AsString(), "R2");
        self->Edit();
        self->FieldByName("LNAME")->SetAsString("EDITED");
        self->Post();
        self->SetRecNo(7000);
        EXPECT_EQ(self->FieldByName("LNAME")->AsString(), "R6999");
        self->Delete();
      }
    }
    (void)version;
  };
  r.T->Open();
  ASSERT_EQ(seen.size(), std::size_t(kRows));
  EXPECT_EQ(seen[7000], "R7000");
  std::vector<std::string> expected;
  for (int i = 0; i < kRows; ++i)
    if (i != 6999) expected.push_back(i == 2 ? "EDITED" : "R" + std::to_string(i));
  EXPECT_EQ(r.Names(), expected);
  r.T->Close();
  // As another open reads the file.
  TRegister again(path);
  again.T->Open();
  EXPECT_EQ(again.Names(), expected);
  EXPECT_EQ(again.T->FileVers(), 3);
}

// A handler that holds some rows back (an add that comes in whole) has them after the rows it
// posted before and before those it posts after, none written over.
TEST(ConvertThroughAShare, RowsHeldBackComeBetweenThoseBeforeAndAfter) {
  TTempDirectory dir;
  const AnsiString path = dir.File("SOBES24011.dbf");
  WriteOld(path, kRows);
  TFaultyFileSystem share;
  share.RefuseMapping = true;
  TScopedFileSystem scope(share);
  TRegister r(path);
  r.T->OnUserConvert = [&](TmDbfTable* self, TmDbfTable* old, Byte) {
    int copied = 0;
    for (old->First(); !old->Eof(); old->Next()) {
      if (copied == 7000) self->HoldAppends();
      if (copied == 10000) self->MakeHeldAppendsLive();
      self->Append();
      self->FieldByName("LNAME")->SetText(old->FieldByName("LNAME")->Text());
      self->Post();
      ++copied;
    }
  };
  r.T->Open();
  std::vector<std::string> expected;
  for (int i = 0; i < kRows; ++i) expected.push_back("R" + std::to_string(i));
  r.T->Close();
  TRegister again(path);
  again.T->Open();
  EXPECT_EQ(again.Names(), expected);
}

}  // namespace
