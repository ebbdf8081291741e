// Sweeps of an action of the main window on a register's file: the action run once without a
// fault to count its file calls, then again with each of them failing in turn (once, at every
// later call of that kind too, or a write refused outright), the files put back before each
// run. What a run left is judged by the sweep's own check; the files it keeps for the peers
// (Witness) dbfread and dbfdump read at the end, in one go.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "framework/base/tests/SweepPlan.h"
#include "registers/shell_tests/ShellFixture.h"
#include "storage/tests/PeerWitness.h"

namespace shell_test {

using sweep_plan::FileCallsOf;

// Each of the calls counted in `calls` failing in turn (a close never: it cannot fail; in the
// sanitizer build a spread of the calls of each kind), three ways (`mode`): 0, the call fails
// once; 1, it and every later call of its kind; 2, a write refused outright rather than cut
// short. `run` gets the fault and a text naming it (traced in failures too); a fatal failure in
// it ends the sweep. Answers how many faults it ran.
inline int ForEachFailure(const std::vector<int>& calls,
                          const std::function<void(const TFaultyFileSystem::TFault& fault, int mode,
                                                   const std::string& where)>& run) {
  int runs = 0;
  for (int k = 0; k < kFileOpCount; ++k)
    for (int n = 0; n < calls[std::size_t(k)]; ++n)
      for (int mode = 0; mode < 3 && sweep_plan::Visits(n, calls[std::size_t(k)]); ++mode) {
        const TFileOp op = TFileOp(k);
        if (!sweep_plan::Strikes(op, mode)) continue;
        const std::string where = sweep_plan::PointName(op, n, mode);
        SCOPED_TRACE(where);
        ++runs;
        run(sweep_plan::PointFault(op, n, mode), mode, where);
        if (::testing::Test::HasFatalFailure()) return runs;
      }
  return runs;
}

// The sweep's files lie in memory (sweep_plan::TFilesInMemory), made before the program's folder.
class RegisterSweep : private sweep_plan::TFilesInMemory, public ShellTest {
 protected:
  // The pages a register shows on, by its file name: a maternity register ("MBENF...") on pages 2
  // to 4, an allowance register on page 1.
  struct TPages {
    bool Maternity = false;
    int First = 1, Last = 1;
  };
  static TPages PagesOf(const char* file) {
    const bool maternity = file[0] == 'M';
    return {maternity, maternity ? 2 : 1, maternity ? 4 : 1};
  }

  // The sweep named `what` of `action`, which answers what the operator was told ("" when it
  // ended well, as it must without a fault). `reset` puts the files back before each run;
  // `check` judges what a run with a fault left, given what the operator was told, the fault's
  // mode and its name. At the end the peers read the files the checks kept, and the sweep must
  // have run the `known` points it strikes (see sweep_plan::ExpectRan).
  void Sweep(const std::string& what, const std::function<void()>& reset,
             const std::function<AnsiString()>& action,
             const std::function<void(const AnsiString& said, int mode, const std::string& where)>& check,
             int known) {
    std::vector<int> calls;
    reset();
    ASSERT_NO_FATAL_FAILURE(calls = FileCallsOf([&] { ASSERT_EQ(AnsiToUtf8(action()), ""); }));
    const int runs = ForEachFailure(
        calls, [&](const TFaultyFileSystem::TFault& fault, int mode, const std::string& where) {
          reset();
          AnsiString said;
          {
            TFaultyFileSystem faulty;
            TScopedFileSystem scope(faulty);
            faulty.AddFault(fault);
            said = action();
          }
          check(said, mode, where);
        });
    const std::size_t files = Witness.Pending();
    const int disagreed = Witness.Check();
    std::printf("[ %s ] %d runs with a fault, %d made; dbfread and dbfdump disagreed on %d of %zu files\n",
                what.c_str(), runs, Made, disagreed, files);
    sweep_plan::ExpectRan(runs, known, what);
  }

  TTempDirectory Peers{"peers"};
  peer_witness::TPeerWitness Witness{Peers.Path(), {"LNAME"}};
  int Made = 0;  // runs that made the register, counted by the checks
};

}  // namespace shell_test
