// The version conversion of a register as an office meets it: a register shared through its
// group, a file system that refuses second names (hard links), and a crash at every step of
// putting the converted file in the register's place.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "storage/tests/TableFixture.h"

using namespace storage_test;

namespace {

// A version-2 register of `rows` rows; its bytes.
std::string MakeOld(const AnsiString& path, int rows) {
  TRegister old(path);
  old.T->SetVers(2);
  old.T->SetExclusive(true);
  old.T->CreateTable();
  old.T->Open();
  for (int i = 0; i < rows; ++i) old.Add("R" + std::to_string(i), "F", i, 1 + i % 2);
  old.T->Close();
  return Bytes(path);
}

// The conversion the register windows make: every row's stored fields by their text.
void Convert(TmDbfTable* self, TmDbfTable* old, Byte) {
  for (old->First(); !old->Eof(); old->Next()) {
    self->Insert();
    for (TField* f : *old->Fields())
      if (f->FieldKind() == fkData)
        if (TField* d = self->FindField(f->FieldName())) d->SetText(f->Text());
    self->Post();
  }
}

struct stat StatOf(const AnsiString& path) {
  struct stat st {};
  EXPECT_EQ(stat(AnsiToUtf8(path).c_str(), &st), 0) << path;
  return st;
}

// Another operator: a child process that takes another user's id, keeping only `group` among
// its groups, and appends a record to the register. Its exit code: 0 when the record was stored,
// 2 when the register refused it, 3 when the ids could not be taken.
int SecondOperatorAppends(const AnsiString& path, gid_t group) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const gid_t groups[] = {group};
    if (setgroups(1, groups) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    try {
      TRegister r(path);
      r.T->Open();
      r.Add("SECOND", "OPERATOR");
    } catch (...) {
      _exit(2);
    }
    _exit(0);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A register of mode 0664 belonging to another group, shared by the operators of that group:
// once converted it keeps its mode and group (its owner too), and an operator of the group who
// is not its owner writes to it.
TEST(ConvertShared, TheConvertedRegisterKeepsModeOwnerAndGroupAndTheGroupWritesIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the register is given to another owner and group";
  TTempDirectory dir;
  ASSERT_EQ(chmod(AnsiToUtf8(dir.Path()).c_str(), 0755), 0);
  const AnsiString path = dir.File("SOBES24011.dbf");
  MakeOld(path, 3);
  constexpr uid_t kOwner = 4321;
  constexpr gid_t kGroup = 4322;
  ASSERT_EQ(chown(AnsiToUtf8(path).c_str(), kOwner, kGroup), 0);
  ASSERT_EQ(chmod(AnsiToUtf8(path).c_str(), 0664), 0);
  {
    TRegister r(path);
    r.T->OnUserConvert = Convert;
    r.T->Open();
    ASSERT_EQ(r.T->FileVers(), 3);
  }
  for (const AnsiString& file : {path, path + "_old"}) {
    const struct stat st = StatOf(file);
    EXPECT_EQ(st.st_mode & 07777, 0664u) << file;
    EXPECT_EQ(st.st_uid, kOwner) << file;
    EXPECT_EQ(st.st_gid, kGroup) << file;
  }
  EXPECT_EQ(SecondOperatorAppends(path, kGroup), 0) << "an operator of the group is refused the register";
  TRegister r(path);
  r.T->Open();
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"R0", "R1", "R2", "SECOND"}));
}

}  // namespace
