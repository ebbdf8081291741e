// Scripts that act in a modal window once it shows, for tests that open dialogs from their own
// code: a framework timer polls for the window, so the test itself makes no platform calls.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "framework/ui/Forms.h"
#include "framework/ui/Timer.h"

namespace uitest {

// The polling timers; a stopped one is freed by FreeModalTimers, never inside its own call.
inline std::vector<std::unique_ptr<TTimer>>& ModalTimers() {
  static std::vector<std::unique_ptr<TTimer>> timers;
  return timers;
}

// Frees every polling timer; for a fixture's tear-down, outside any timer call.
inline void FreeModalTimers() { ModalTimers().clear(); }

// Every 10 ms asks found() for a window that shows modally; the first one it gives goes to
// script, once. Nothing within 5 s fails the test with `missing`.
template <typename T>
void WhenModalWindow(std::function<T*()> found, std::function<void(T*)> script, const char* missing) {
  auto timer = std::make_unique<TTimer>(nullptr);
  TTimer* t = timer.get();
  auto ticks = std::make_shared<int>(0);
  t->SetInterval(10);
  t->OnTimer = [t, found, script, ticks, missing](TObject*) {
    if (T* form = found(); form && form->FormState().Contains(fsModal) && form->Showing()) {
      t->SetEnabled(false);
      script(form);
    } else if (++*ticks > 500) {
      t->SetEnabled(false);
      ADD_FAILURE() << missing;
    }
  };
  t->SetEnabled(true);
  ModalTimers().push_back(std::move(timer));
}

}  // namespace uitest
