// The program's start-up and its end, in this order:
//   1. the program-wide date and number formats (ForceProgramFormats), whatever the computer's
//      regional settings say;
//   2. the register-window classes of kinds 1 to 4 registered with the frame registry;
//   3. the application object, and its title "Реестры пособий";
//   4. the report engine's finder of top-level components ("Form1.dbMain" in a template);
//   5. the application-wide objects: the data module (DM, which may refuse to start: clock
//      check), the main window (fmMain), the new-register dialog (NewDlg) and the estimate
//      window (fmInspect);
//   6. the message loop, until the main window has closed.
#pragma once

#include "framework/base/System.h"

// StartProgram's answer when the program has started.
constexpr int kProgramStarted = -1;

// Registers the register-window class of each register kind (1 to 4), in that order.
void RegisterRegisterWindows();
// Installs the report engine's finder: a top-level component is found by its name (case
// ignored) among the application's forms and data module.
void InstallComponentFinder();
// Steps 1 to 5: kProgramStarted, or the exit code when the program refused to start (nothing
// is then left made but the application object).
int StartProgram();
// Frees the application-wide objects StartProgram made, last made first (tests use it; the
// program's end frees them with the application).
void EndProgram();
// The whole run: the exit code of the program.
int RunProgram(int argc, const char* const* argv);
