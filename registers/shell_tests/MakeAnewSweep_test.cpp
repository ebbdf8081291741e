// Making the register on screen anew ("Нет" to «…уже существует…») with a failure at every file
// call it makes: once, at every later call of that kind too, or a write refused outright. Nothing
// the operator had is lost: the old contents are in the register or in its ".$$$" copy, and that
// copy holds them or what an earlier making anew left there, never a part of either. Made anew,
// the register shows empty on its page and dbfread and dbfdump read it so; not made, the program
// says so, names the copy when the register itself could not be brought back, and the page shows
// the register as its file holds it.
#include "framework/base/FileRefusal.h"
#include "framework/base/tests/ErrorText.h"
#include "registers/shell_tests/RegisterSweep.h"

using namespace shell_test;
using app_test::ReadAll;
using app_test::WriteAll;

namespace {

class MakeAnewSweep : public RegisterSweep {
 protected:
  void Sweep(const char* file);
};

// The register `file` (2 rows of each of its kinds) on its pages, made anew once per fault.
void MakeAnewSweep::Sweep(const char* file) {
  const TPages pages = PagesOf(file);
  const AnsiString name = MakeRegister(file, 2);
  const AnsiString backup = ChangeFileExt(name, ".$$$");
  const std::string old = ReadAll(name), earlier = "an earlier copy";
  const auto reset = [&] {
    fmMain->acClose->Execute();
    WriteAll(name, old);
    WriteAll(backup, earlier);
    fmMain->OpenRegisterFile(name);
  };
  // What the operator is told making it anew: "Нет" to the question whether to open it.
  const auto makeAnew = [&] { return NewRegisterTold(pages.Maternity ? 1 : 0, {IDNO}); };
  const auto check = [&](const AnsiString& said, int mode, const std::string& where) {
    const std::string now = ReadAll(name), kept = ReadAll(backup);
    EXPECT_TRUE(now == old || kept == old) << "the old contents are lost; told: " << AnsiToUtf8(said);
    EXPECT_TRUE(kept == old || kept == earlier) << "the copy holds " << kept.size() << " bytes";
    if (said.empty() && now == old) return;  // the dialog went away unanswered: nothing asked
    if (said.empty()) {
      ++Made;
      EXPECT_TRUE(kept == old) << "made anew without the old contents beside it";
      for (int page = pages.First; page <= pages.Last; ++page) {
        TCustFrame* frame = fmMain->PageFrame(page);
        ASSERT_NE(frame, nullptr) << page;
        EXPECT_TRUE(frame->IsOpen()) << page;
        EXPECT_EQ(frame->dbMain->RecordCount(), 0) << page;
      }
      Witness.Expect(name, {}, where);
      return;
    }
    EXPECT_EQ(said.find(RefusalWords(ERROR_SHARING_VIOLATION)), AnsiString::npos)
        << "no one else holds it: " << AnsiToUtf8(said);
    if (now != old) {
      EXPECT_NE(said.find(backup), AnsiString::npos) << "the copy is not named: " << AnsiToUtf8(said);
    }
    // After a single failure the pages open it again; with every later call failing they may
    // not.
    for (int page = pages.First; page <= pages.Last; ++page) {
      TCustFrame* frame = fmMain->PageFrame(page);
      if (mode != 1) {
        ASSERT_NE(frame, nullptr) << page;
        EXPECT_TRUE(frame->IsOpen()) << page;
      }
      if (!frame || !frame->IsOpen()) continue;
      EXPECT_EQ(frame->FileName(), name) << page;
      EXPECT_EQ(frame->dbMain->RecordCount(), now == old ? 2 : 0) << page;
    }
  };
  // Made anew, the register is closed on its pages, its contents copied to the ".$$$" copy (the
  // register opened and read, the copy created, written, flushed and renamed into place), and
  // the empty register created (created, its header written and flushed, renamed into place).
  RegisterSweep::Sweep("make " + std::string(file) + " anew", reset, makeAnew, check,
                       std::string(file).rfind("MBENF", 0) == 0 ? 168 : 86);
}

}  // namespace

TEST_F(MakeAnewSweep, AnAllowanceRegisterWithAFailureAtAnyCallLosesNothing) { Sweep("SOBES08030.dbf"); }

// Made anew on page 2 and opened on pages 3 and 4: a failure on any of them brings the register
// back on all three.
TEST_F(MakeAnewSweep, AMaternityRegisterWithAFailureAtAnyCallLosesNothing) { Sweep("MBENF08030.dbf"); }
