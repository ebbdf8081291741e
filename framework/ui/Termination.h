// Ending the program when the system asks it to: SIGTERM (a desktop's log-out, a computer shutting
// down, `kill`) and SIGHUP (the terminal it was started from gone). The request reaches the
// user-interface thread between two of its messages (also inside a wait that keeps the windows
// painted), never inside a call of the program's own, and the handler ends the program there as
// closing it would, without questions: what the program holds (its files, and on a network
// folder the marks and locks other workstations see) is let go as its windows close.
#pragma once

#include <functional>

// Sets what ends the program when the system asks (empty: the platform's default, which ends the
// process where it stands). Installs the signal handling the first time; call it once the
// application object exists.
void SetTerminationHandler(std::function<void()> handler);
