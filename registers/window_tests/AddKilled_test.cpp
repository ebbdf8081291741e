// «Добавить из файла» of a large file in a process killed (SIGKILL) at a random moment while a
// second copy appends rows of its own to the same register: after the next open the register
// holds all the file's rows or none of them, and every row of the second copy.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "framework/base/tests/ChildProcess.h"
#include "framework/base/tests/ErrorText.h"
#include "registers/window_tests/WindowFixture.h"

using namespace win_test;

namespace {

constexpr int kFileRows = 1500;
constexpr int kOtherRows = 150;
constexpr int kRounds = 20;

class AddKilledTest : public WindowTest {
 protected:
  // Counts the live rows of the register by the first letter of LNAME: 'Д' the file's, 'П' the
  // second copy's, others the register's own.
  void Count(const AnsiString& path, int& file, int& other, int& own) {
    file = other = own = 0;
    TComponent owner(nullptr);
    auto* t = new TmDbfTable(&owner);
    t->SetTableName(path);
    t->SetExclusive(false);
    t->Open();
    for (t->First(); !t->Eof(); t->Next()) {
      const AnsiString name = t->FieldByName("LNAME")->AsString();
      if (name.rfind("Д"_a, 0) == 0)
        ++file;
      else if (name.rfind("П"_a, 0) == 0)
        ++other;
      else
        ++own;
    }
  }

  // A child process that appends kOtherRows rows, one by one, to the register, as another copy
  // of the program posting rows; exits 0 once all are in.
  pid_t StartAppender(const AnsiString& path, const std::string& log) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    int code = 0;
    try {
      TComponent owner(nullptr);
      auto* t = new TmDbfTable(&owner);
      t->SetTableName(path);
      t->SetExclusive(false);
      t->Open();
      for (int i = 0; i < kOtherRows;) {
        try {
          t->Append();
          t->FieldByName("LNAME")->SetAsString("П"_a + IntToStr(i));
          t->Post();
          ++i;
        } catch (const EDatabaseError&) {
          t->Cancel();  // the header held a while by the add: again
        }
        Sleep(2);  // spread over the add's time
      }
    } catch (const Exception& e) {
      FILE* out = std::fopen(log.c_str(), "w");
      if (out) std::fprintf(out, "%s\n", AnsiToUtf8(e.Message()).c_str()), std::fclose(out);
      code = 2;
    }
    _exit(code);
  }

  // A child process that adds the file through the allowance window; it writes one byte to
  // `ready` just before the add begins.
  pid_t StartAdd(const AnsiString& reg, const AnsiString& source, int ready) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    int code = 0;
    try {
      TComponent owner(nullptr);
      auto* w = new TFrmT1(&owner);
      w->OpenRegister(reg);
      if (write(ready, "+", 1) != 1) _exit(3);
      w->AddFromFile(source);
    } catch (...) {
      code = 1;
    }
    _exit(code);
  }
};

TEST_F(AddKilledTest, AKilledAddLeavesAllOrNoneOfTheFileAndLosesNothingOfAnotherCopy) {
  std::vector<TAllowanceRow> rows;
  std::vector<std::string> names;
  names.reserve(kFileRows);
  for (int i = 0; i < kFileRows; ++i) names.push_back("Д" + std::to_string(i));  // as the fixture takes them
  for (const std::string& n : names) rows.emplace_back(n.c_str(), 1);
  const AnsiString source = MakeAllowance("SOBES08090.dbf", rows);
  const AnsiString reg = MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1}, {"Антонова", 2}});
  const std::string original = app_test::ReadAll(reg);
  const std::string log = AnsiToUtf8(Program.Path("appender.log"));

  // One add to its end, to know how long an add takes here.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const auto began = std::chrono::steady_clock::now();
  pid_t adder = StartAdd(reg, source, ready[1]);
  ASSERT_GT(adder, 0);
  ASSERT_EQ(child_process::Wait(adder), child_process::EndedWith(0));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  int file = 0, other = 0, own = 0;
  Count(reg, file, other, own);
  ASSERT_EQ(file, kFileRows);

  std::mt19937 random(20081001);
  std::uniform_int_distribution<long> moment(0, std::max<long>(1, long(took.count())));
  int whole = 0, none = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    app_test::WriteAll(reg, original);
    const pid_t appender = StartAppender(reg, log);
    ASSERT_GT(appender, 0);
    adder = StartAdd(reg, source, ready[1]);
    ASSERT_GT(adder, 0);
    pollfd p{ready[0], POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 120000), 1) << "the add did not begin";
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    const long after = moment(random);
    std::this_thread::sleep_for(std::chrono::milliseconds(after));
    const child_process::TEnd ended = child_process::Kill(adder, SIGKILL);
    EXPECT_TRUE(ended.KilledBy(SIGKILL) || ended.Ok()) << ended;
    ASSERT_EQ(child_process::Wait(appender), child_process::EndedWith(0))
        << "the second copy";
    Count(reg, file, other, own);
    EXPECT_TRUE(file == 0 || file == kFileRows) << file << " of the file's " << kFileRows
                                                << " rows, killed after " << after << " ms";
    EXPECT_EQ(other, kOtherRows) << "rows of the second copy";
    EXPECT_EQ(own, 2);
    whole += file == kFileRows;
    none += file == 0;
  }
  close(ready[0]);
  close(ready[1]);
  std::printf("[ killed add ] an add of %d rows takes %lld ms; of %d kills, %d left all of it, %d none\n",
              kFileRows, static_cast<long long>(took.count()), kRounds, whole, none);
}

}  // namespace
