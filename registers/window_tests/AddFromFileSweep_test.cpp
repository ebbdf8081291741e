// Adding the rows of another register to an open allowance register ("Добавить из файла") with
// a failure at every file call it makes (once, every call of that kind from there on, or a write
// refused outright) and a kill before every call. Afterwards the register opens as it is; the
// add is all there (an add that said so, or one a kill ended once it was sure to come in
// whole) or not at all (a failure, which says so, or a kill before that), never a first part;
// and the program, dbfread and dbfdump show the same rows, also after the next row is added.
#include <fcntl.h>
#include <unistd.h>

#include "framework/base/tests/SweepPlan.h"
#include "registers/window_tests/WindowFixture.h"
#include "storage/tests/PeerWitness.h"

using namespace win_test;

namespace {

const std::vector<std::string> kBase = {"Сидорова"_a, "Антонова"_a};
const std::vector<std::string> kAdded = {"Гусева"_a, "Дмитриева"_a, "Егорова"_a};

class AddFromFileSweep : private sweep_plan::TFilesInMemory, public WindowTest {
 protected:
  void SetUp() override {
    Source = MakeAllowance("SOBES08090.dbf", {{"Гусева", 2}, {"Дмитриева", 1}, {"Егорова", 1}});
    Target = MakeAllowance("SOBES08100.dbf", {{"Сидорова", 1}, {"Антонова", 2}});
    Original = app_test::ReadAll(Target);
  }

  // The register's rows (LNAME) in file order, read by a table of its own.
  std::vector<std::string> Shown() const {
    TComponent owner(nullptr);
    auto* t = new TmDbfTable(&owner);
    t->SetTableName(Target);
    t->SetExclusive(false);
    t->Open();
    std::vector<std::string> names;
    for (t->First(); !t->Eof(); t->Next()) names.push_back(t->FieldByName("LNAME")->AsString());
    return names;
  }

  // Adds the source's rows through a window opened on the register; every post that returned
  // calls `stored`.
  void Add(const std::function<void()>& stored) {
    TComponent owner(nullptr);
    auto* w = new TFrmT1(&owner);
    w->OpenRegister(Target);
    w->dbMain->AfterPost = [&](TDataSet*) { stored(); };
    w->AddFromFile(Source);
  }

  AnsiString Source, Target;
  std::string Original;
};

TEST_F(AddFromFileSweep, AFailureOrAKillAtAnyCallLeavesWhatWasStoredAndAllReadersAgree) {
  TTempDirectory peers{"peers"};
  peer_witness::TPeerWitness witness(peers.Path(), {"LNAME"});
  const AnsiString log = Program.Path("stored");
  const std::vector<int> calls = sweep_plan::FileCallsOf([&] { Add([] {}); });
  std::vector<std::string> all = kBase;
  all.insert(all.end(), kAdded.begin(), kAdded.end());
  ASSERT_EQ(Shown(), all);
  int runs = 0;
  for (int k = 0; k < kFileOpCount; ++k)
    for (int n = 0; n < calls[std::size_t(k)]; ++n)
      for (int mode = 0; mode < 4 && sweep_plan::Visits(n, calls[std::size_t(k)]); ++mode) {
        const TFileOp op = TFileOp(k);
        if (!sweep_plan::Strikes(op, mode)) continue;
        const std::string where = sweep_plan::PointName(op, n, mode);
        SCOPED_TRACE(where);
        ++runs;
        app_test::WriteAll(Target, Original);
        DeleteFile(log);
        const TFaultyFileSystem::TFault fault = sweep_plan::PointFault(op, n, mode);
        int stored = 0;
        bool said = false;  // the add said all of it is in, or will be at the next open
        if (!fault.Crash) {
          TFaultyFileSystem faulty;
          TScopedFileSystem scope(faulty);
          faulty.AddFault(fault);
          try {
            Add([&] { ++stored; });
            said = true;
          } catch (const Exception& e) {
            // What was begun and could not be taken back comes in whole at the next open.
            said = e.Message().find("будут добавлены все при следующем открытии"_a) != AnsiString::npos;
          }
        } else {
          const std::string path = AnsiToUtf8(log);
          ASSERT_EQ(RunInFaultyChild([&](TFaultyFileSystem& faulty) {
                      faulty.AddFault(fault);
                      Add([&] {
                        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
                        if (fd < 0 || write(fd, "+", 1) != 1) _exit(3);
                        close(fd);
                      });
                    }),
                    TFaultyFileSystem::kCrashExitCode);
          stored = FileExists(log) ? int(FileSizeByName(log)) : 0;
        }
        std::vector<std::string> shown;
        try {
          shown = Shown();
        } catch (const Exception& e) {
          ADD_FAILURE() << "the register does not open: " << e.Message();
          continue;
        }
        auto added = [&](int count) {
          std::vector<std::string> rows = kBase;
          rows.insert(rows.end(), kAdded.begin(), kAdded.begin() + std::min<int>(count, int(kAdded.size())));
          return rows;
        };
        if (fault.Crash)
          EXPECT_TRUE(shown == added(0) || shown == added(int(kAdded.size())))
              << shown.size() << " rows, " << stored << " posted before the kill";
        else
          EXPECT_EQ(shown, added(said ? int(kAdded.size()) : 0)) << stored << " posted before the failure";
        witness.Expect(Target, shown, where);
        // The next row added shows with them.
        {
          TComponent owner(nullptr);
          auto* t = new TmDbfTable(&owner);
          t->SetTableName(Target);
          t->SetExclusive(false);
          t->Open();
          t->Append();
          t->FieldByName("LNAME")->SetAsString("Жукова"_a);
          t->Post();
        }
        shown.push_back("Жукова"_a);
        EXPECT_EQ(Shown(), shown);
        witness.Expect(Target, shown, where + ", after the next row");
      }
  const std::size_t files = witness.Pending();
  const int disagreed = witness.Check();
  std::printf("[ add from file ] %d runs with a fault; dbfread and dbfdump disagreed on %d of %zu files\n",
              runs, disagreed, files);
  // The window opens the register and the source, reads the source's three rows, and appends
  // them: each written with the header's new count, under a lock taken and given back; with the
  // reads of the headers and the ways each call is struck, 227 points.
  sweep_plan::ExpectRan(runs, 227, "add from file");
}

}  // namespace
