// Tests' view of an error: the message of the Exception an action raises.
#pragma once

#include <functional>

#include "framework/base/System.h"

// The message of the Exception `action` raises, "(no error)" when it raises none.
inline AnsiString ErrorText(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}
