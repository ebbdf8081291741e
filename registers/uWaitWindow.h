// The window that shows a wait of the file service the operator would otherwise take for a hung
// program: a lock another workstation holds, a network folder that does not answer for a few
// seconds, a still computer's lock that is being let run out. Once such a wait has lasted
// kWaitWindowDelay, a small window over the active one says what the program waits for and for
// how long it has waited; while it shows, the program's windows are painted and take no input
// (as under a progress window). It goes when the wait ends.
#pragma once

#include <chrono>

#include "framework/base/Waits.h"

constexpr std::chrono::milliseconds kWaitWindowDelay{1000};

// Makes the waits of this thread (the user-interface thread) show in the window; returns what was
// installed before, for UninstallWaitWindow.
waits::TWaitHook InstallWaitWindow();
void UninstallWaitWindow(waits::TWaitHook previous);
// The text the window shows for a wait (its caption's line and the time line), for tests.
AnsiString WaitWindowText();
