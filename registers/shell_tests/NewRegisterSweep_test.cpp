// Creating a register for a month that has none («Создать» in the new-register dialog) with a
// failure at every file call it makes: once, at every later call of that kind too, or a write
// refused outright. Made, the register shows empty on its pages, and dbfread and dbfdump read its
// file so; not made, the program says so and no part of a register stands under its name, so
// that the next «Создать» makes it without asking whether to open an existing one.
#include "framework/base/FileRefusal.h"
#include "framework/base/tests/ErrorText.h"
#include "registers/shell_tests/RegisterSweep.h"

using namespace shell_test;

namespace {

class NewRegisterSweep : public RegisterSweep {
 protected:
  void Sweep(const char* file);
};

void NewRegisterSweep::Sweep(const char* file) {
  const TPages pages = PagesOf(file);
  const AnsiString name = DbFile(file);
  const auto reset = [&] {
    fmMain->CloseFilesOf(name);
    DeleteFile(name);
  };
  // What the operator is told: the error the action ends with, or the last box it showed.
  const auto create = [&] { return NewRegisterTold(pages.Maternity ? 1 : 0); };
  const auto asked = [&] {
    for (const auto& call : Boxes.Calls())
      if (call.Text.find("уже существует"_a) != AnsiString::npos) return true;
    return false;
  };
  const auto shownEmpty = [&](const std::string& where) {
    for (int page = pages.First; page <= pages.Last; ++page) {
      TCustFrame* frame = fmMain->PageFrame(page);
      ASSERT_NE(frame, nullptr) << where << ", page " << page;
      EXPECT_TRUE(frame->IsOpen()) << where << ", page " << page;
      EXPECT_EQ(frame->FileName(), name) << where << ", page " << page;
      EXPECT_EQ(frame->dbMain->RecordCount(), 0) << where << ", page " << page;
    }
  };
  // The register as it is made without a fault, for the runs to compare with.
  reset();
  ASSERT_EQ(AnsiToUtf8(create()), "");
  const std::string whole = app_test::ReadAll(name);
  const auto check = [&](const AnsiString& said, int, const std::string& where) {
    EXPECT_FALSE(asked()) << "no register was there to ask about";
    if (said.empty() && !FileExists(name)) return;  // the dialog went away: nothing made
    if (said.empty()) {
      ++Made;
      shownEmpty(where);
      EXPECT_EQ(app_test::ReadAll(name).size(), whole.size());
      Witness.Expect(name, {}, where);
      return;
    }
    EXPECT_NE(said.find("не создан"_a), AnsiString::npos) << AnsiToUtf8(said);
    EXPECT_FALSE(FileExists(name)) << "told it was not made, yet a file stands under its name; told: "
                                   << AnsiToUtf8(said);
    // The next «Создать» makes it, without a question.
    EXPECT_EQ(create(), "");
    EXPECT_FALSE(asked());
    shownEmpty(where + ", made next");
    Witness.Expect(name, {}, where + ", made next");
  };
  // The register is created (created, its header written and flushed, renamed into place) and
  // opened on its pages.
  RegisterSweep::Sweep("create " + std::string(file), reset, create, check,
                       std::string(file).rfind("MBENF", 0) == 0 ? 131 : 49);
}

}  // namespace

TEST_F(NewRegisterSweep, AnAllowanceRegisterIsMadeWholeOrNotAtAll) { Sweep("SOBES08030.dbf"); }

// Made on page 2 and opened on pages 3 and 4: a failure on any of them leaves no file.
TEST_F(NewRegisterSweep, AMaternityRegisterIsMadeWholeOrNotAtAll) { Sweep("MBENF08030.dbf"); }
