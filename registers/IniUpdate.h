// Changing several keys of the program's ini file as one step.
#pragma once

#include <functional>

#include "framework/base/IniFiles.h"

// Makes the changes `change` applies to the ini file take effect all together or not at all:
// they are made on a working copy beside the file, whose text then replaces the file in one
// step. When any change or the replacement fails, the file stays as it was, the working copy is
// removed and EIniFileException "Unable to write to <file name> (...)" is raised. A missing
// file starts empty. What interrupted saves left beside the file goes first.
void UpdateIniFile(const AnsiString& fileName, const std::function<void(TIniFile& ini)>& change);
