// The system ends the program (SIGTERM: a desktop's log-out, a shutdown) while a register on a
// network folder is open in it: the program ends as a close does, and leaves nothing beside the
// register for the other workstations to wait for (no mark of its open, no lock folder). The
// program is a copy of this test program running the whole program on the share's register.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "framework/base/tests/AnyShare.h"
#include "framework/base/tests/ChildProcess.h"
#include "registers/shell_tests/ShellFixture.h"

using namespace shell_test;

namespace {

// The names in a folder, sorted.
std::vector<AnsiString> Names(const AnsiString& folder) {
  std::vector<AnsiString> names;
  FileSystem().ListDirectory(folder, names);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// The copy: the whole program with the register BR_TERM_REGISTER open, until the system ends it;
// it writes BR_TERM_READY once the register is open. Skipped where it is not run as a copy.
TEST_F(ShellTest, TermCopyHoldsARegisterUntilTheSystemEndsIt) {
  const char* path = std::getenv("BR_TERM_REGISTER");
  const char* ready = std::getenv("BR_TERM_READY");
  if (!path || !ready) GTEST_SKIP() << "run as a copy by the termination test";
  fmMain->OpenRegisterFile(Utf8ToAnsi(path));
  ASSERT_NE(fmMain->CurrentFrame(), nullptr);
  ASSERT_TRUE(fmMain->CurrentFrame()->IsOpen());
  std::ofstream(ready) << "open\n";
  Application->Run();
}

class Termination : public ::testing::TestWithParam<share_test::TShareKind> {};

TEST_P(Termination, TheSystemEndingTheProgramLeavesNothingBesideTheRegisterOnAShare) {
  share_test::TAnyShare share(GetParam(), 1);
  BR_SHARE_UP_OR_SKIP(share);
  TTempDirectory local;
  const AnsiString name = "SOBES08031.dbf";
  {
    app_test::TProgramDirScope dir;
    app_test::WriteIndexTable(dir.Path("DB/index.dbf"), app_test::DeliveredRows());
    ASSERT_EQ(StartProgram(), kProgramStarted);
    reg_test::MakeRegisterFile(share.Folder(0) + name, *DM, 2);
    EndProgram();
  }
  const std::string ready = AnsiToUtf8(local.File("ready"));
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back("BR_TERM_REGISTER=" + AnsiToUtf8(share.Folder(0) + name));
  env.push_back("BR_TERM_READY=" + ready);
  const pid_t copy = child_process::Spawn(
      {self, "--gtest_filter=ShellTest.TermCopyHoldsARegisterUntilTheSystemEndsIt"}, AnsiToUtf8(local.File("copy.log")),
      &env);
  ASSERT_GT(copy, 0);
  ASSERT_TRUE(share_test::WaitFor([&] { return access(ready.c_str(), F_OK) == 0; }))
      << "the copy did not open the register";
  const std::vector<AnsiString> held = Names(share.Served());
  EXPECT_NE(std::find(held.begin(), held.end(), name + ".~open"), held.end()) << "the open left no mark to take away";

  EXPECT_EQ(child_process::Kill(copy, SIGTERM), child_process::EndedWith(0)) << "the program did not end as a close";
  // What it held is gone, without anyone else's open taking it away (a Samba server lists a removed
  // file a moment longer).
  std::vector<AnsiString> left;
  share_test::WaitFor([&] {
    left = Names(share.Served());
    return left == std::vector<AnsiString>{name};
  });
  EXPECT_EQ(left, std::vector<AnsiString>{name}) << "the ended program left its mark or locks beside the register";
}

INSTANTIATE_TEST_SUITE_P(, Termination, share_test::EveryShare(), share_test::ShareTestName);
