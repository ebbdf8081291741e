// A register in a folder that is not the operator's to change: a pack, a copy or a conversion
// refused by the folder names the folder and says what it does not let the operator do, not the
// register, which has every right the operator needs. Run as another user (root ignores a
// folder's rights).
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "framework/base/FileRefusal.h"
#include "framework/base/tests/AnotherOperator.h"
#include "storage/tests/TableFixture.h"

using namespace storage_test;

namespace {

std::string AsAnotherOperator(const std::function<void()>& work) { return another_operator::Run(work); }

void Chmod(const AnsiString& path, mode_t mode) { ASSERT_EQ(chmod(AnsiToUtf8(path).c_str(), mode), 0) << path; }

TEST(FolderRights, APackACopyOrAConversionRefusedByTheFolderNamesTheFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: another user's rights are shown";
  TTempDirectory dir;
  const AnsiString path = dir.File("SOBES08011.dbf");
  {
    TRegister r(path);
    r.T->CreateTable();
    r.T->Open();
    r.Add("A");
    r.T->Delete();
    r.Add("B");
  }
  Chmod(path, 0666);  // open to every operator
  const AnsiString folder = "\"" + ExtractFileDir(path) + "\"";
  const AnsiString noNewFiles = ": она не позволяет создавать в ней новые файлы."_a;
  const AnsiString othersFiles = ": она не позволяет заменять в ней файлы других пользователей."_a;

  // A folder only its owner may change: the register itself is written, nothing is made beside it.
  Chmod(dir.Path(), 0755);
  const std::string added = AsAnotherOperator([&] {
    TRegister r(path);
    r.T->Open();
    r.Add("C");
  });
  EXPECT_EQ(added, "") << "the register itself is the operator's to write";
  const std::string withC = Bytes(path);
  for (const auto& [what, work] : std::vector<std::pair<const char*, std::function<void()>>>{
           {"pack", [&] { TRegister(path).T->PackTable(); }},
           {"copy", [&] {
              TRegister r(path);
              r.T->Open();
              r.T->SaveToTable(dir.File("SOBES08012.dbf"));
            }}}) {
    SCOPED_TRACE(what);
    const AnsiString message = AsAnotherOperator(work);
    EXPECT_EQ(message.rfind("Недостаточно прав на папку "_a + folder + noNewFiles, 0), 0u) << AnsiToUtf8(message);
    EXPECT_EQ(message.find("прав на файл"_a), AnsiString::npos) << AnsiToUtf8(message);
    EXPECT_EQ(Bytes(path), withC);
  }

  // A conversion to the new version, refused by the folder, leaves the register as it was.
  const AnsiString old = dir.File("SOBES08012.dbf");
  Chmod(dir.Path(), 0777);
  MakeVersion2(old, [](TRegister& r) { r.Add("OLD"); });
  Chmod(old, 0666);
  const std::string oldBytes = Bytes(old);
  Chmod(dir.Path(), 0755);
  const AnsiString refused = AsAnotherOperator([&] {
    TRegister r(old);
    r.T->OnUserConvert = ConvertByText;
    r.T->Open();
  });
  EXPECT_NE(refused.find("Недостаточно прав на папку "_a + folder + noNewFiles), AnsiString::npos)
      << AnsiToUtf8(refused);
  EXPECT_EQ(refused.find("прав на файл"_a), AnsiString::npos) << AnsiToUtf8(refused);
  EXPECT_EQ(Bytes(old), oldBytes);
  DeleteFile(old);

  // A folder every operator shares, with the sticky bit: only its owner may replace the register.
  Chmod(dir.Path(), 01777);
  const AnsiString message = AsAnotherOperator([&] { TRegister(path).T->PackTable(); });
  EXPECT_NE(message.find("Недостаточно прав на папку "_a + folder + othersFiles), AnsiString::npos)
      << AnsiToUtf8(message);
  EXPECT_EQ(message.find("прав на файл"_a), AnsiString::npos) << AnsiToUtf8(message);
  EXPECT_EQ(Bytes(path), withC);
  // The owner packs it.
  TRegister(path).T->PackTable();
  EXPECT_LT(Bytes(path).size(), withC.size());
}

}  // namespace
