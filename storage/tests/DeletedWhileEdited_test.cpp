// A record one running copy deletes while another copy edits it: the edit's post finds the
// deletion under its record lock and is refused, so the record stays deleted; the file is read
// back by the engine and by dbfread. Two processes, as two copies of the program are.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "framework/base/tests/ChildProcess.h"
#include "storage/tests/PeerWitness.h"
#include "storage/tests/TableFixture.h"

using namespace storage_test;

namespace {

// Runs `body` in a child process (a second copy) and waits for it; how it ended (exit code 0
// when `body` answered true, 1 when false, 2 when it raised).
template <typename F>
child_process::TEnd InSecondCopy(F body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    int status = 1;
    try {
      status = body() ? 0 : 1;
    } catch (...) {
      status = 2;
    }
    _exit(status);
  }
  return child_process::Wait(pid);
}

}  // namespace

TEST(DeletedWhileEdited, ThePostIsRefusedAndTheRecordStaysDeleted) {
  TTempDirectory dir;
  const AnsiString path = NewRegister(dir);
  TRegister a(path);
  a.T->Open();
  a.Add("X", "x", 10);
  a.Add("Y", "y", 20);
  a.Add("Z", "z", 30);

  // This copy edits Y.
  a.T->First();
  a.T->Next();
  a.T->Edit();
  a.F("FNAME")->SetAsString("changed");
  a.F("SUMMA")->SetAsFloat(99);

  // The other copy deletes Y meanwhile.
  ASSERT_EQ(InSecondCopy([&] {
              TRegister b(path);
              b.T->Open();
              b.T->First();
              b.T->Next();
              if (b.F("LNAME")->AsString() != "Y") return false;
              b.T->Delete();
              return true;
            }),
            child_process::EndedWith(0));
  const std::string deleted = Bytes(path);

  try {
    a.T->Post();
    FAIL() << "the post brought the deleted record back";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Запись удалена другим пользователем."_a);
  }
  EXPECT_EQ(a.T->State(), dsEdit) << "the operator's edit is still there to see";
  EXPECT_EQ(Bytes(path), deleted) << "nothing written";

  // Given up and refreshed, the row is gone; the others are as they were.
  a.T->Cancel();
  a.T->Refresh();
  EXPECT_EQ(a.Names(), (std::vector<std::string>{"X", "Z"}));
  EXPECT_EQ(peer_witness::LiveByDbfread(path, "LNAME"), "X\nZ\n");

  // Nothing of the refused post is still locked, and a live record keeps its rule: this copy
  // edits Z, the other copy edits and posts Z meanwhile, and this copy's post is refused as
  // overtaken rather than undoing the other's change; written over it field by field, this copy's
  // amount joins the other copy's first name.
  a.T->Last();
  a.T->Edit();
  a.F("SUMMA")->SetAsFloat(31);
  ASSERT_EQ(InSecondCopy([&] {
              TRegister b(path);
              b.T->Open();
              b.T->Last();
              b.T->Edit();
              b.F("FNAME")->SetAsString("other");
              b.T->Post();
              return true;
            }),
            child_process::EndedWith(0));
  EXPECT_THROW(a.T->Post(), EDBFEditConflict);
  a.T->MergeStoredValues();
  a.T->Post();
  a.T->Refresh();
  a.T->Last();
  EXPECT_EQ(a.F("FNAME")->AsString(), "other") << "the other copy's change was undone";
  EXPECT_DOUBLE_EQ(a.F("SUMMA")->AsFloat(), 31);
}
