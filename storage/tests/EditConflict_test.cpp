// An edit posted over a record another copy changed after this one read it: no lock is held while
// a record is in edit, so the post finds the other copy's change under its record lock, writes
// nothing and says what changed (EDBFEditConflict); the caller then keeps the other copy's values
// (TakeStoredValues, or Cancel), writes its own changes over them field by field
// (MergeStoredValues), or goes back to the edit, whose next post is asked again while the file
// still differs. Two tables on one file, two processes, and two workstations on a share.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "framework/base/tests/AnyShare.h"
#include "framework/base/tests/ChildProcess.h"
#include "storage/tests/PeerWitness.h"
#include "storage/tests/TableFixture.h"

using namespace storage_test;

namespace {

// Runs `body` in a child process (a second copy of the program, a second workstation) and waits
// for it: how it ended (exit code 0 when `body` answered true, 1 when false, 2 when it raised).
child_process::TEnd InSecondCopy(const std::function<bool()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    int status = 1;
    try {
      status = body() ? 0 : 1;
    } catch (const Exception& e) {
      std::fprintf(stderr, "second copy: %s\n", AnsiToUtf8(e.Message()).c_str());
      status = 2;
    } catch (...) {
      status = 2;
    }
    _exit(status);
  }
  return child_process::Wait(pid);
}

// A register of three rows: X x 10, Y y 20, Z z 30.
AnsiString ThreeRows(const TTempDirectory& dir) {
  const AnsiString path = NewRegister(dir);
  TRegister r(path);
  r.T->Open();
  r.Add("X", "x", 10);
  r.Add("Y", "y", 20);
  r.Add("Z", "z", 30);
  return path;
}

// Another table's post of `change` to the row `lname` of the register at `path`.
void PostIn(TRegister& r, const char* lname, const std::function<void(TRegister&)>& change) {
  ASSERT_TRUE(r.T->Locate("LNAME", Variant(AnsiString(lname)), {}));
  r.T->Edit();
  change(r);
  r.T->Post();
}

// The post of table `t`, which must be refused as overtaken; what it said.
EDBFEditConflict RefusedPost(TmDbfTable* t) {
  try {
    t->Post();
  } catch (const EDBFEditConflict& e) {
    return e;
  }
  ADD_FAILURE() << "the post was not refused";
  return EDBFEditConflict("", -1, {});
}

// "caption: began / stored / edited" of every field a conflict lists.
std::vector<std::string> Listed(const EDBFEditConflict& e) {
  std::vector<std::string> out;
  for (const TChangedField& c : e.Changes())
    out.push_back(AnsiToUtf8(c.Caption + ": " + c.Began + " / " + c.Stored + " / " + c.Edited));
  return out;
}

// "LNAME FNAME SUMMA" of the row `lname` as a fresh table reads the file.
std::string Stored(const AnsiString& path, const char* lname) {
  TRegister r(path);
  r.T->Open();
  if (!r.T->Locate("LNAME", Variant(AnsiString(lname)), {})) return "<no row " + std::string(lname) + ">";
  return r.F("LNAME")->AsString() + " " + r.F("FNAME")->AsString() + " " + r.F("SUMMA")->AsString();
}

}  // namespace

// ---- Two tables on one file -----------------------------------------------------------------------

TEST(EditConflict, AnEditOvertakenByAnotherPostIsRefusedSayingWhatChangedAndWritesNothing) {
  TTempDirectory dir;
  const AnsiString path = ThreeRows(dir);
  TRegister a(path), b(path);
  a.T->Open();
  b.T->Open();
  a.F("SUMMA")->SetDisplayLabel("Сумма"_a);

  // Alone on the record, an edit posts as it always did.
  ASSERT_TRUE(a.T->Locate("LNAME", Variant(AnsiString("Y")), {}));
  a.T->Edit();
  a.F("FNAME")->SetAsString("y1");
  a.T->Post();
  EXPECT_EQ(Stored(path, "Y"), "Y y1 20");

  // The edit begins; the other table changes the amount and posts; this table posts its name.
  a.T->Edit();
  a.F("FNAME")->SetAsString("mine");
  PostIn(b, "Y", [](TRegister& r) { r.F("SUMMA")->SetAsFloat(25); });
  const std::string before = Bytes(path);
  const EDBFEditConflict refused = RefusedPost(a.T);
  EXPECT_EQ(Listed(refused), std::vector<std::string>{"Сумма: 20 / 25 / 20"});
  EXPECT_EQ(refused.RecNo(), 1);
  EXPECT_NE(refused.Message().find("Запись изменена другим пользователем"_a), AnsiString::npos);
  EXPECT_EQ(Bytes(path), before) << "the refused post wrote";
  EXPECT_EQ(Stored(path, "Y"), "Y y1 25") << "the other table's change is kept";
  EXPECT_EQ(a.T->State(), dsEdit) << "the edit is there to decide on";
  EXPECT_EQ(a.F("FNAME")->AsString(), "mine");
  EXPECT_TRUE(a.T->HasStoredRecord());

  // The same change of a name both made is listed with both values.
  a.T->Cancel();
  a.T->Edit();
  a.F("FNAME")->SetAsString("mine");
  PostIn(b, "Y", [](TRegister& r) { r.F("FNAME")->SetAsString("theirs"); });
  EXPECT_EQ(Listed(RefusedPost(a.T)), std::vector<std::string>{"FNAME: y1 / theirs / mine"});
  EXPECT_EQ(Stored(path, "Y"), "Y theirs 25");
}

TEST(EditConflict, KeepingTheOtherCopysValuesWritesNothingAndShowsThem) {
  TTempDirectory dir;
  const AnsiString path = ThreeRows(dir);
  TRegister a(path), b(path);
  a.T->Open();
  b.T->Open();
  // Sorted by surname: the kept surname takes the row to its place in the list.
  a.T->SortByField(a.F("LNAME"), false);
  ASSERT_TRUE(a.T->Locate("LNAME", Variant(AnsiString("X")), {}));
  a.T->Edit();
  a.F("FNAME")->SetAsString("mine");
  PostIn(b, "X", [](TRegister& r) {
    r.F("LNAME")->SetAsString("ZZ");
    r.F("SUMMA")->SetAsFloat(11);
  });
  const std::string theirs = Bytes(path);
  RefusedPost(a.T);

  a.T->TakeStoredValues();
  EXPECT_EQ(a.F("FNAME")->AsString(), "x") << "the edit shows the stored values";
  EXPECT_EQ(a.F("FIO")->AsString(), "ZZ x") << "calculated fields follow";
  a.T->Post();
  EXPECT_EQ(a.T->State(), dsBrowse);
  EXPECT_EQ(Bytes(path), theirs) << "keeping the other copy's values wrote";
  EXPECT_EQ(a.F("LNAME")->AsString(), "ZZ");
  EXPECT_DOUBLE_EQ(a.F("SUMMA")->AsFloat(), 11);
  EXPECT_EQ(a.Names(), (std::vector<std::string>{"Y", "Z", "ZZ"}));

  // Cancel keeps them as well: the record reads as the file holds it.
  ASSERT_TRUE(a.T->Locate("LNAME", Variant(AnsiString("Y")), {}));
  a.T->Edit();
  a.F("SUMMA")->SetAsFloat(99);
  PostIn(b, "Y", [](TRegister& r) { r.F("FNAME")->SetAsString("other"); });
  const std::string again = Bytes(path);
  RefusedPost(a.T);
  a.T->Cancel();
  EXPECT_EQ(a.F("FNAME")->AsString(), "other");
  EXPECT_DOUBLE_EQ(a.F("SUMMA")->AsFloat(), 20);
  EXPECT_EQ(Bytes(path), again);
  EXPECT_FALSE(a.T->HasStoredRecord());
}

TEST(EditConflict, WritingMineOverKeepsTheOtherCopysChangesToFieldsThisEditLeftAlone) {
  TTempDirectory dir;
  const AnsiString path = ThreeRows(dir);
  TRegister a(path), b(path);
  a.T->Open();
  b.T->Open();
  ASSERT_TRUE(a.T->Locate("LNAME", Variant(AnsiString("Z")), {}));
  a.T->Edit();
  a.F("FNAME")->SetAsString("mine");
  a.F("SUMMA")->SetAsFloat(31);
  // The other copy changed the amount too, and the surname, which this edit left alone.
  PostIn(b, "Z", [](TRegister& r) {
    r.F("LNAME")->SetAsString("Zed");
    r.F("SUMMA")->SetAsFloat(35);
  });
  RefusedPost(a.T);

  a.T->MergeStoredValues();
  EXPECT_EQ(a.T->State(), dsEdit);
  EXPECT_EQ(a.F("LNAME")->AsString(), "Zed") << "the card shows what will be written";
  EXPECT_EQ(a.F("FIO")->AsString(), "Zed mine");
  a.T->Post();
  EXPECT_EQ(Stored(path, "Zed"), "Zed mine 31") << "this edit's fields over the other's, the rest kept";
  EXPECT_EQ(peer_witness::LiveByDbfread(path, "LNAME"), "X\nY\nZed\n");

  // Without a refused post there is nothing to merge or to take.
  a.T->Edit();
  EXPECT_THROW(a.T->MergeStoredValues(), EDatabaseError);
  EXPECT_THROW(a.T->TakeStoredValues(), EDatabaseError);
  a.T->Cancel();
}

TEST(EditConflict, BackToTheEditWritesNothingAndItsNextPostIsAskedAgainWhileTheFileDiffers) {
  TTempDirectory dir;
  const AnsiString path = ThreeRows(dir);
  TRegister a(path), b(path);
  a.T->Open();
  b.T->Open();
  ASSERT_TRUE(a.T->Locate("LNAME", Variant(AnsiString("Y")), {}));
  a.T->Edit();
  a.F("FNAME")->SetAsString("mine");
  PostIn(b, "Y", [](TRegister& r) { r.F("SUMMA")->SetAsFloat(21); });
  const std::string theirs = Bytes(path);
  RefusedPost(a.T);
  // Back to the edit: more typed, saved again, asked again; nothing written either time.
  a.F("FNAME")->SetAsString("mine2");
  EXPECT_EQ(Listed(RefusedPost(a.T)), std::vector<std::string>{"SUMMA: 20 / 21 / 20"});
  EXPECT_EQ(Bytes(path), theirs);

  // Merged, and overtaken once more before the merged edit is posted: asked again, with the
  // newest values, and the merge then writes over those.
  a.T->MergeStoredValues();
  PostIn(b, "Y", [](TRegister& r) { r.F("SUMMA")->SetAsFloat(22); });
  EXPECT_EQ(Listed(RefusedPost(a.T)), std::vector<std::string>{"SUMMA: 21 / 22 / 21"});
  a.T->MergeStoredValues();
  a.T->Post();
  EXPECT_EQ(Stored(path, "Y"), "Y mine2 22");

  // The other copy puts the record back as this edit found it: the file no longer differs, and
  // the post goes through without a word.
  a.T->Edit();
  a.F("FNAME")->SetAsString("mine3");
  PostIn(b, "Y", [](TRegister& r) { r.F("SUMMA")->SetAsFloat(23); });
  RefusedPost(a.T);
  PostIn(b, "Y", [](TRegister& r) { r.F("SUMMA")->SetAsFloat(22); });
  a.T->Post();
  EXPECT_EQ(Stored(path, "Y"), "Y mine3 22");
}

TEST(EditConflict, WhatTheChecksFilledInIsNoChangeOfTheEdits) {
  // The table's checks fill in an empty amount on posting (100 a register number); the other copy
  // posts without them.
  TTempDirectory dir;
  const AnsiString path = ThreeRows(dir);
  TRegister a(path), b(path);
  a.T->Open();
  b.T->Open();
  a.Add("W", "w", 0);
  a.T->BeforePost = [&a](TDataSet*) {
    if (a.F("SUMMA")->AsFloat() == 0) a.F("SUMMA")->SetAsFloat(100 * a.F("RNUM")->AsInteger());
  };
  b.T->Refresh();
  ASSERT_TRUE(a.T->Locate("LNAME", Variant(AnsiString("W")), {}));
  ASSERT_EQ(Stored(path, "W"), "W w 0");

  // The edit changes the name; the other copy the register number. The refused post lists the
  // number alone, with the edit's empty amount nowhere; back to the edit, the amount is empty.
  a.T->Edit();
  a.F("FNAME")->SetAsString("mine");
  PostIn(b, "W", [](TRegister& r) { r.F("RNUM")->SetAsInteger(2); });
  EXPECT_EQ(Listed(RefusedPost(a.T)), std::vector<std::string>{"RNUM: 1 / 2 / 1"});
  EXPECT_DOUBLE_EQ(a.F("SUMMA")->AsFloat(), 100) << "the checks filled in the amount";
  a.T->RestoreEditedValues();
  EXPECT_DOUBLE_EQ(a.F("SUMMA")->AsFloat(), 0);
  EXPECT_EQ(a.F("FNAME")->AsString(), "mine");
  // Posted again and merged: the amount is the stored one, which the checks fill in for the
  // merged record (as the question's «Нет» runs them).
  RefusedPost(a.T);
  a.T->MergeStoredValues();
  EXPECT_DOUBLE_EQ(a.F("SUMMA")->AsFloat(), 0) << "the filled-in amount was taken for the edit's change";
  a.T->BeforePost(a.T);
  a.T->Post();
  EXPECT_EQ(Stored(path, "W"), "W mine 200");

  // The edit empties the amount, to have it filled in anew; the other copy changes the number:
  // the amount is filled in for the merged record's number, not for the edit's.
  a.T->Edit();
  a.F("SUMMA")->Clear();
  PostIn(b, "W", [](TRegister& r) { r.F("RNUM")->SetAsInteger(3); });
  EXPECT_EQ(Listed(RefusedPost(a.T)), std::vector<std::string>{"RNUM: 2 / 3 / 2"});
  a.T->MergeStoredValues();
  a.T->BeforePost(a.T);
  a.T->Post();
  EXPECT_EQ(Stored(path, "W"), "W mine 300");
}

TEST(EditConflict, AListReadBeforeAnotherCopysPostIsCheckedWhenItsEditIsPosted) {
  // The row this table shows was read before the other copy's post; the edit begun on it
  // afterwards would write the old values back.
  TTempDirectory dir;
  const AnsiString path = ThreeRows(dir);
  TRegister a(path), b(path);
  a.T->Open();
  b.T->Open();
  ASSERT_TRUE(a.T->Locate("LNAME", Variant(AnsiString("X")), {}));
  PostIn(b, "X", [](TRegister& r) { r.F("SUMMA")->SetAsFloat(12); });
  a.T->Edit();
  a.F("FNAME")->SetAsString("mine");
  EXPECT_EQ(Listed(RefusedPost(a.T)), std::vector<std::string>{"SUMMA: 10 / 12 / 10"});
  a.T->Cancel();
  // Read again, the edit begins from the file's values and posts.
  a.T->Refresh();
  ASSERT_TRUE(a.T->Locate("LNAME", Variant(AnsiString("X")), {}));
  a.T->Edit();
  a.F("FNAME")->SetAsString("mine");
  a.T->Post();
  EXPECT_EQ(Stored(path, "X"), "X mine 12");
}

// ---- Two processes --------------------------------------------------------------------------------

namespace {

// This copy (the test's process) edits row Y's first name on the register at `path`; the other
// copy (a child process, its table opened at `otherPath`: the same file, or the same register
// through another workstation's mount) changes Y's amount to 27 meanwhile and posts. This copy's
// post is refused; `decide` then goes on, and the register holds what `expected` says.
void OvertakenInTwoCopies(const AnsiString& path, const AnsiString& otherPath,
                          const std::function<void(TRegister&)>& decide, const char* expected) {
  TRegister a(path);
  a.T->Open();
  ASSERT_TRUE(a.T->Locate("LNAME", Variant(AnsiString("Y")), {}));
  a.T->Edit();
  a.F("FNAME")->SetAsString("mine");
  ASSERT_EQ(InSecondCopy([&] {
              TRegister b(otherPath);
              b.T->Open();
              PostIn(b, "Y", [](TRegister& r) { r.F("SUMMA")->SetAsFloat(27); });
              return !::testing::Test::HasFailure();
            }),
            child_process::EndedWith(0));
  const std::string theirs = Bytes(path);
  EXPECT_EQ(Listed(RefusedPost(a.T)), std::vector<std::string>{"SUMMA: 20 / 27 / 20"});
  EXPECT_EQ(Bytes(path), theirs) << "the refused post wrote";
  decide(a);
  a.T->Close();
  EXPECT_EQ(Stored(otherPath, "Y"), expected) << "as the other copy reads it";
}

void KeepTheirs(TRegister& a) {
  a.T->TakeStoredValues();
  a.T->Post();
  EXPECT_EQ(a.F("FNAME")->AsString(), "y");
  EXPECT_DOUBLE_EQ(a.F("SUMMA")->AsFloat(), 27);
}
void WriteMine(TRegister& a) {
  a.T->MergeStoredValues();
  a.T->Post();
}
void BackToTheEdit(TRegister& a) {
  EXPECT_EQ(a.T->State(), dsEdit);
  RefusedPost(a.T);
  a.T->Cancel();
}

}  // namespace

TEST(EditConflictTwoCopies, KeepingTheOtherCopysValues) {
  TTempDirectory dir;
  const AnsiString path = ThreeRows(dir);
  OvertakenInTwoCopies(path, path, KeepTheirs, "Y y 27");
  EXPECT_EQ(peer_witness::LiveByDbfread(path, "FNAME"), "x\ny\nz\n");
}

TEST(EditConflictTwoCopies, WritingMineOverThem) {
  TTempDirectory dir;
  const AnsiString path = ThreeRows(dir);
  OvertakenInTwoCopies(path, path, WriteMine, "Y mine 27");
  EXPECT_EQ(peer_witness::LiveByDbfread(path, "FNAME"), "x\nmine\nz\n");
}

TEST(EditConflictTwoCopies, BackToTheEdit) {
  TTempDirectory dir;
  const AnsiString path = ThreeRows(dir);
  OvertakenInTwoCopies(path, path, BackToTheEdit, "Y y 27");
}

TEST(EditConflictTwoCopies, ARecordTheOtherCopyDeletedIsSaidSo) {
  TTempDirectory dir;
  const AnsiString path = ThreeRows(dir);
  TRegister a(path);
  a.T->Open();
  ASSERT_TRUE(a.T->Locate("LNAME", Variant(AnsiString("Y")), {}));
  a.T->Edit();
  a.F("FNAME")->SetAsString("mine");
  // Changed, then deleted: the deletion is what the post says.
  ASSERT_EQ(InSecondCopy([&] {
              TRegister b(path);
              b.T->Open();
              PostIn(b, "Y", [](TRegister& r) { r.F("SUMMA")->SetAsFloat(27); });
              b.T->Delete();
              return !::testing::Test::HasFailure();
            }),
            child_process::EndedWith(0));
  const std::string deleted = Bytes(path);
  try {
    a.T->Post();
    FAIL() << "the post brought the deleted record back";
  } catch (const EDBFEditConflict&) {
    FAIL() << "a deleted record was taken for a changed one";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Запись удалена другим пользователем."_a);
  }
  EXPECT_EQ(Bytes(path), deleted);
  EXPECT_EQ(peer_witness::LiveByDbfread(path, "LNAME"), "X\nZ\n");
}

// ---- Two workstations on a share ------------------------------------------------------------------

class EditConflictOnShare : public testing::TestWithParam<share_test::TShareKind> {};

TEST_P(EditConflictOnShare, EveryWayOnFromAnEditAnotherWorkstationOvertook) {
  share_test::TAnyShare share(GetParam(), 2);
  BR_SHARE_UP_OR_SKIP(share);
  const struct {
    const char* Name;
    void (*Decide)(TRegister&);
    const char* Expected;
    const char* FirstNames;
  } ways[] = {{"SOBES08011.dbf", KeepTheirs, "Y y 27", "x\ny\nz\n"},
              {"SOBES08012.dbf", WriteMine, "Y mine 27", "x\nmine\nz\n"},
              {"SOBES08013.dbf", BackToTheEdit, "Y y 27", "x\ny\nz\n"}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.Name);
    {
      TRegister r(share.Folder(0) + way.Name);
      r.T->CreateTable();
      r.T->Open();
      r.Add("X", "x", 10);
      r.Add("Y", "y", 20);
      r.Add("Z", "z", 30);
    }
    OvertakenInTwoCopies(share.Folder(0) + way.Name, share.Folder(1) + way.Name, way.Decide, way.Expected);
    EXPECT_EQ(peer_witness::LiveByDbfread(share.Served() + way.Name, "FNAME"), way.FirstNames)
        << "on the server's disk";
  }
}

TEST_P(EditConflictOnShare, ACardLeftInEditPastTheStillTimeIsCheckedAtItsPost) {
  // A workstation that stood still with a record in edit (a computer suspended) longer than the
  // others wait for a silent computer holds no lock meanwhile: the other workstation saves its
  // change of the record, and the woken edit's post is refused as overtaken, then written over
  // it field by field.
  share_test::TAnyShare share(GetParam(), 2);
  BR_SHARE_UP_OR_SKIP(share);
  constexpr auto kBeat = std::chrono::milliseconds(100);
  constexpr auto kStillFor = std::chrono::milliseconds(3000);
  TFileSystem::SetLockBeat(kBeat, kStillFor);
  struct TRestore {
    ~TRestore() { TFileSystem::SetLockBeat(std::chrono::seconds(5), std::chrono::seconds(60)); }
  } restore;
  const AnsiString name = "SOBES08014.dbf";
  {
    TRegister r(share.Folder(0) + name);
    r.T->CreateTable();
    r.T->Open();
    r.Add("X", "x", 10);
    r.Add("Y", "y", 20);
    r.Add("Z", "z", 30);
  }
  std::fflush(nullptr);
  const pid_t sleeper = fork();
  if (sleeper == 0) {
    int code = 1;
    try {
      TRegister a(share.Folder(0) + name);
      a.T->Open();
      a.T->Locate("LNAME", Variant(AnsiString("Y")), {});
      a.T->Edit();
      a.F("FNAME")->SetAsString("mine");
      raise(SIGSTOP);  // the computer sleeps with the card open
      try {
        a.T->Post();
        code = 3;  // written over the other workstation's change without a word
      } catch (const EDBFEditConflict&) {
        a.T->MergeStoredValues();
        a.T->Post();
        code = 0;
      }
      a.T->Close();
    } catch (const Exception& e) {
      std::fprintf(stderr, "the sleeping workstation: %s\n", AnsiToUtf8(e.Message()).c_str());
      code = 2;
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(sleeper, &status, WUNTRACED), sleeper);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the workstation did not begin its edit";
  std::this_thread::sleep_for(kStillFor + std::chrono::milliseconds(800));
  {
    TRegister b(share.Folder(1) + name);
    b.T->Open();
    PostIn(b, "Y", [](TRegister& r) { r.F("SUMMA")->SetAsFloat(27); });
  }
  kill(sleeper, SIGCONT);
  EXPECT_EQ(child_process::Wait(sleeper), child_process::EndedWith(0));
  EXPECT_EQ(Stored(share.Folder(1) + name, "Y"), "Y mine 27");
  EXPECT_EQ(peer_witness::LiveByDbfread(share.Served() + name, "FNAME"), "x\nmine\nz\n");
}

INSTANTIATE_TEST_SUITE_P(, EditConflictOnShare, share_test::EveryShare(), share_test::ShareTestName);
