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
