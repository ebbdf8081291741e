// Two processes on one register: one packs it over and over, the other opens it, appends a
// record, changes one or deletes one, and closes it again, noting every change the table acknowledged. After
// the last pack every acknowledged change is in the file: a pack never puts its new file in
// place over a change another copy made meanwhile.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>

#include "framework/base/tests/ChildProcess.h"
#include "framework/base/tests/SweepPlan.h"
#include "storage/tests/TableFixture.h"

using namespace storage_test;

namespace {

using Clock = std::chrono::steady_clock;

// How long the two run: BR_RACE_SECONDS, else 10 seconds (4 in the sanitizer build: there the
// race runs for the memory errors it may bring out, and the rare interleavings are the optimised
// build's to find).
double RaceSeconds() {
  const char* s = std::getenv("BR_RACE_SECONDS");
  return s && *s ? std::atof(s) : sweep_plan::kSpread ? 4.0 : 10.0;
}

// Runs in the child: changes the register until the time is up and writes what was acknowledged
// to `log`, one line per change: "A <name>" for an append, "E <name> <fname>" for a change,
// "D <name>" for a delete.
int Changer(const AnsiString& path, const std::string& log, double seconds) {
  std::ofstream out(log);
  std::mt19937 random(12345);
  std::vector<std::string> names;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  int serial = 0;
  while (Clock::now() < end) {
    try {
      TRegister r(path);
      r.T->Open();
      const unsigned choice = random() % 6;
      if (!names.empty() && choice == 0) {
        const std::size_t i = random() % names.size();
        if (!r.T->Locate("LNAME", Variant(AnsiString(names[i])), {})) continue;  // lost: the end shows it
        r.T->Delete();
        out << "D " << names[i] << "\n";
        names.erase(names.begin() + std::ptrdiff_t(i));
      } else if (names.empty() || choice > 2) {
        const std::string name = "N" + std::to_string(serial++);
        r.Add(name, "F0");
        names.push_back(name);
        out << "A " << name << "\n";
      } else {
        // A record another pack may have moved: it is found by its name.
        const std::string name = names[random() % names.size()];
        const std::string fname = "F" + std::to_string(serial++);
        if (!r.T->Locate("LNAME", Variant(AnsiString(name)), {})) continue;  // lost: the end shows it
        r.T->Edit();
        r.F("FNAME")->SetAsString(fname);
        r.T->Post();
        out << "E " << name << " " << fname << "\n";
      }
      out.flush();
    } catch (const Exception&) {
      // The pack holds the register: the change was not acknowledged; try again.
    }
  }
  return 0;
}

TEST(PackRace, EveryAcknowledgedChangeOutlivesThePacks) {
  TTempDirectory dir;
  const AnsiString path = NewRegister(dir);
  {
    TRegister r(path);
    r.T->Open();
    for (int i = 0; i < 50; ++i) r.Add("D" + std::to_string(i));  // deleted at once: packs have work
    for (r.T->First(); !r.T->Eof();) r.T->Delete();
  }
  const std::string log = AnsiToUtf8(dir.File("acknowledged.txt"));
  const double seconds = RaceSeconds();
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(Changer(path, log, seconds));

  int packs = 0, refused = 0;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    TRegister r(path);
    try {
      r.T->PackTable();
      ++packs;
    } catch (const EDBFError&) {
      ++refused;  // the other process holds the register
      Sleep(1);
    }
  }
  // The changer stops when its time is up, as this process does.
  ASSERT_EQ(child_process::Wait(pid, std::chrono::milliseconds(int(seconds * 1000)) + child_process::Deadline(std::chrono::minutes(1))),
            child_process::EndedWith(0))
      << "the changer";
  TRegister last(path);
  last.T->PackTable();

  std::map<std::string, std::string> expected;  // name -> last acknowledged FNAME
  std::ifstream in(log);
  int changes = 0;
  for (std::string kind, name; in >> kind >> name; ++changes) {
    if (kind == "A") {
      expected[name] = "F0";
    } else if (kind == "D") {
      expected.erase(name);
    } else {
      std::string fname;
      in >> fname;
      expected[name] = fname;
    }
  }
  last.T->Open();
  std::map<std::string, std::string> found;
  int records = 0;
  for (last.T->First(); !last.T->Eof(); last.T->Next(), ++records)
    found[last.F("LNAME")->AsString()] = last.F("FNAME")->AsString();
  EXPECT_EQ(records, int(found.size())) << "a record twice";
  int lost = 0;
  for (const auto& [name, fname] : expected)
    if (found.count(name) == 0 || found[name] != fname) ++lost;
  EXPECT_EQ(lost, 0) << "of " << changes << " acknowledged changes";
  EXPECT_EQ(found.size(), expected.size());
  std::printf("[ race ] %d packs (%d refused), %d acknowledged changes, %d lost\n", packs, refused, changes, lost);
  EXPECT_GT(packs, 0);
  EXPECT_GT(changes, 0);
}

}  // namespace
