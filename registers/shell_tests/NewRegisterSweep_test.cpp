// Creating a register for a month that has none («Создать» in the new-register dialog) with a
// failure at every file call it makes: once, at every later call of that kind too, or a write
// refused outright. Made, the register shows empty on its pages, and dbfread and dbfdump read its
// file so; not made, the program says so and no part of a register stands under its name, so
// that the next «Создать» makes it without asking whether to open an existing one.
#include "framework/base/FileRefusal.h"
#include "framework/base/tests/ErrorText.h"
#include "registers/shell_tests/ShellFixture.h"
#include "storage/tests/PeerWitness.h"

using namespace shell_test;

namespace {

class NewRegisterSweep : public ShellTest {
 protected:
  void Sweep(const char* file);
};

void NewRegisterSweep::Sweep(const char* file) {
  const bool maternity = file[0] == 'M';
  const int firstPage = maternity ? 2 : 1, lastPage = maternity ? 4 : 1;
  const AnsiString name = DbFile(file);
  const auto reset = [&] {
    fmMain->CloseFilesOf(name);
    DeleteFile(name);
  };
  // What the operator is told: the error the action ends with, or the last box it showed.
  const auto create = [&] { return NewRegisterTold(maternity ? 1 : 0); };
  const auto asked = [&] {
    for (const auto& call : Boxes.Calls())
      if (call.Text.find("уже существует"_a) != AnsiString::npos) return true;
    return false;
  };
  const auto shownEmpty = [&](const std::string& where) {
    for (int page = firstPage; page <= lastPage; ++page) {
      TCustFrame* frame = fmMain->PageFrame(page);
      ASSERT_NE(frame, nullptr) << where << ", page " << page;
      EXPECT_TRUE(frame->IsOpen()) << where << ", page " << page;
      EXPECT_EQ(frame->FileName(), name) << where << ", page " << page;
      EXPECT_EQ(frame->dbMain->RecordCount(), 0) << where << ", page " << page;
    }
  };
  std::vector<int> calls;
  reset();
  ASSERT_NO_FATAL_FAILURE(calls = FileCallsOf([&] { ASSERT_EQ(create(), ""); }));
  const std::string whole = app_test::ReadAll(name);
  TTempDirectory peers{"peers"};
  peer_witness::TPeerWitness witness(peers.Path(), {"LNAME"});
  int runs = 0, made = 0;
  ForEachFailure(calls, [&](const TFaultyFileSystem::TFault& fault, int, const std::string& where) {
    reset();
    ++runs;
    AnsiString said;
    {
      TFaultyFileSystem faulty;
      TScopedFileSystem scope(faulty);
      faulty.AddFault(fault);
      said = create();
    }
    EXPECT_FALSE(asked()) << "no register was there to ask about";
    if (said.empty() && !FileExists(name)) return;  // the dialog went away: nothing made
    if (said.empty()) {
      ++made;
      shownEmpty(where);
      EXPECT_EQ(app_test::ReadAll(name).size(), whole.size());
      witness.Expect(name, {}, where);
      return;
    }
    EXPECT_NE(said.find("не создан"_a), AnsiString::npos) << AnsiToUtf8(said);
    EXPECT_FALSE(FileExists(name)) << "told it was not made, yet a file stands under its name; told: "
                                   << AnsiToUtf8(said);
    // The next «Создать» makes it, without a question.
    EXPECT_EQ(create(), "");
    EXPECT_FALSE(asked());
    shownEmpty(where + ", made next");
    witness.Expect(name, {}, where + ", made next");
  });
  const std::size_t files = witness.Pending();
  const int disagreed = witness.Check();
  std::printf(
      "[ create %s ] %d runs with a fault, %d made; dbfread and dbfdump disagreed on %d of %zu files\n", file,
      runs, made, disagreed, files);
}

}  // namespace

TEST_F(NewRegisterSweep, AnAllowanceRegisterIsMadeWholeOrNotAtAll) { Sweep("SOBES08030.dbf"); }

// Made on page 2 and opened on pages 3 and 4: a failure on any of them leaves no file.
TEST_F(NewRegisterSweep, AMaternityRegisterIsMadeWholeOrNotAtAll) { Sweep("MBENF08030.dbf"); }
