// A scenario ends when its script ends, whatever the program still shows: a handler that goes on
// showing messages after the script has closed what it found (as after a wait that ran out)
// does not hold the scenario, and with it the shard, until CTest stops it.
#include <string>

#include "framework/base/Services.h"
#include "framework/ui/Timer.h"
#include "registers/operator_tests/OperatorFixture.h"

namespace op_test {
namespace {

class ScriptEndScenario : public OperatorTest {};

// A handler shows one message after another, more of them than the script closes as it ends
// (twenty): every one is closed, the handler returns, and the scenario goes on after its script.
TEST_F(ScriptEndScenario, MessagesAHandlerShowsAfterTheScriptHasEndedAreClosed) {
  constexpr int kMessages = 25;
  int shown = 0;
  TTimer timer(nullptr);
  timer.SetEnabled(false);
  timer.SetInterval(10);
  timer.OnTimer = [&](TObject*) {
    timer.SetEnabled(false);
    for (int i = 1; i <= kMessages; ++i) {
      ++shown;
      ShowMessage(A(("Сообщение " + std::to_string(i)).c_str()));
    }
  };
  Operate([&] {
    UiDo([&] { timer.SetEnabled(true); });
    EXPECT_EQ(U(WaitForMessage()), "Сообщение 1");
  });
  EXPECT_EQ(shown, kMessages);
  EXPECT_FALSE(ModalShown());
}

}  // namespace
}  // namespace op_test
