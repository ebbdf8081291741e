// F1 opens the manual beside the program with the desktop's opener (xdg-open on the PATH); where
// the desktop cannot open it, the operator is told which file.
#include <sys/stat.h>

#include <cstdlib>

#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "registers/operator_tests/OperatorFixture.h"

namespace op_test {
namespace {

class HelpScenario : public OperatorTest {
 protected:
  // An opener on the PATH that notes what it is asked to open and answers `code`.
  void Opener(int code) {
    ForceDirectories(Bin.Path());
    const AnsiString script = Bin.File("xdg-open");
    app_test::WriteAll(script, "#!/bin/sh\necho \"$1\" >> '" + U(Bin.File("opened")) + "'\nexit " +
                                   std::to_string(code) + "\n");
    chmod(script.c_str(), 0755);
  }
  void SetUp() override {
    OperatorTest::SetUp();
    const char* path = std::getenv("PATH");
    FSavedPath = path ? path : "";
    setenv("PATH", (U(Bin.Path()) + ":" + FSavedPath).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", FSavedPath.c_str(), 1);
    OperatorTest::TearDown();
  }
  TTempDirectory Bin{"opener"};

 private:
  std::string FSavedPath;
};

TEST_F(HelpScenario, F1OpensTheManualOrSaysWhichFileCouldNotBeOpened) {
  const AnsiString manual = Dir.Path("dorvik.pdf");
  app_test::WriteAll(manual, "%PDF-1.4\n");
  Opener(3);  // the desktop has no program for it
  Operate([&] {
    Key("F1");
    EXPECT_EQ(U(WaitForMessage()), U(Format("Не удалось открыть файл '%s'."_a, manual)));
    Shot("refused");
    Key("Return");
    WaitUntil([&] { return NoModalWindow(); }, "the message to close");
  });
  Opener(0);
  Operate([&] {
    Key("F1");
    EXPECT_TRUE(NoModalWindow()) << "a message though the manual opened";
  });
  EXPECT_EQ(app_test::ReadAll(Bin.File("opened")), U(manual) + "\n" + U(manual) + "\n");
}

}  // namespace
}  // namespace op_test
