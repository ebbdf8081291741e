// The computer the program runs on, as the files it shares with other computers name it: its name
// (in working files' names and in the owners of the share's lock folders), and the identity that
// tells whether a process named in such a file is one of this computer's that still runs. Below
// the file service and the share coordination alike.
#pragma once

#include <string>

#include "framework/base/System.h"

// This computer's name as names of temporary files carry it (letters, digits, '-' and '_').
AnsiString ComputerName();

// The computer, its boot and its process-number space: "<computer>_<boot id>_<pid namespace>"
// (UTF-8). Cloned office computers share a name, containers of one computer share its boot but not
// their process numbers: only a process of the same identity is one this computer can ask about.
const std::string& HostIdentity();
// The computer's name an identity carries.
std::string ComputerOfIdentity(const std::string& identity);

// Whether the process `process` of this computer (and process-number space) still runs; this
// process does.
bool ProcessRuns(unsigned process);
