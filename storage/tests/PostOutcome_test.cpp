// What a post tells its caller is what the file holds: a post that fails left no record, and a
// post that succeeds left exactly one, whichever read or look at the file fails on the way (the
// reading of the rows around the new record after it was written included: telling the operator
// that post failed would have it made a second time).
#include "storage/tests/TableFixture.h"

using namespace storage_test;

namespace {

int Count(const AnsiString& path, const std::string& lname) {
  TRegister r(path);
  r.T->SetReadOnly(true);
  r.T->Open();
  int n = 0;
  for (const std::string& name : r.Names()) n += name == lname;
  return n;
}

}  // namespace

TEST(PostOutcome, APostThatFailsLeftNoRecordAndOneThatSucceedsLeftOne) {
  for (TFileOp op : {foRead, foInfo, foSeek}) {
    for (int skip = 0; skip < 40; ++skip) {
      SCOPED_TRACE(std::to_string(int(op)) + " after " + std::to_string(skip));
      TTempDirectory dir;
      const AnsiString path = dir.File("SOBES08011.dbf");
      TRegister(path).T->CreateTable();
      {
        TRegister r(path);
        r.T->Open();
        for (int i = 0; i < 30; ++i) r.Add("R" + std::to_string(i));
      }
      bool posted = false;
      {
        TFaultyFileSystem faulty;
        faulty.RefuseMapping = true;  // every record read is a read of the file
        TScopedFileSystem scope(faulty);
        TRegister r(path);
        r.T->Open();
        r.T->Last();
        faulty.FailOn(op, "", skip);
        try {
          r.Add("NEW");
          posted = true;
        } catch (const Exception&) {
          faulty.ClearFaults();
          if (r.T->State() != dsBrowse) r.T->Cancel();
        }
        faulty.ClearFaults();
      }
      EXPECT_EQ(Count(path, "NEW"), posted ? 1 : 0) << (posted ? "told posted" : "told refused");
    }
  }
}

// A post whose outcome the server left unknown: its record, header and flag were written, and then
// neither the last confirmation nor the taking back of the flag reached the server (it went away
// just then), so the post was refused while its record may stand in the file, live. The operator
// saves the card again: the file holds the record once, the one the first post left or the new
// post's values in its place, never two.
TEST(PostOutcome, APostMadeAgainAfterOneWhoseOutcomeWasUnknownLeavesTheRecordOnce) {
  TTempDirectory dir;
  const AnsiString path = dir.File("SOBES08011.dbf");
  TRegister(path).T->CreateTable();
  {
    TRegister r(path);
    r.T->Open();
    r.Add("R0");
  }
  TFaultyFileSystem faulty;
  TScopedFileSystem scope(faulty);
  TRegister r(path);
  r.T->Open();
  // The append's writes: the record, the header, the flag; its confirmations: after the record,
  // and the last one, which fails; then every write of the taking back fails too.
  faulty.AddFault({foFlush, "", 1, 1, ERROR_NETNAME_DELETED, false, false});
  faulty.AddFault({foWrite, "", 3, -1, ERROR_NETNAME_DELETED, false, false});
  bool refused = false;
  r.T->Append();
  r.F("LNAME")->SetAsString("NEW");
  try {
    r.T->Post();
  } catch (const Exception&) {
    refused = true;
  }
  ASSERT_TRUE(refused) << "the post whose last confirmation failed was told stored";
  faulty.ClearFaults();
  ASSERT_EQ(Count(path, "NEW"), 1) << "the test's faults left no live record behind";
  // Saved again, as the card still holds it.
  ASSERT_EQ(r.T->State(), dsInsert);
  r.F("FNAME")->SetAsString("AGAIN");
  r.T->Post();
  r.T->Close();
  EXPECT_EQ(Count(path, "NEW"), 1) << "the post made again added a second record";
  EXPECT_EQ(Count(path, "R0"), 1);
}
