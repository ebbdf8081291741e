// Changing several keys of the program's ini file as one step.
#pragma once

#include <functional>

#include "framework/base/IniFiles.h"

// Makes the changes `change` applies to the ini file take effect all together or not at all:
// they are made on the file's text in memory, which then replaces the file in one step (a new
// file beside it under a name of this process alone, put in its place once whole and on disk,
// and the folder flushed), so the time grows with the size of the file, not with the number of
// changes. Two running copies changing the file at the same moment change it one after the
// other, each on the text the other left (up to a few seconds' wait). When any change or the
// replacement fails, the file stays as it was and EIniFileException names the file and what
// happened to it (or its folder, when the folder is the cause). A missing file starts empty; a
// file the change leaves as it was is not rewritten. What interrupted saves left beside the file
// goes first; blank lines at the end of the file (what a save killed while it wrote the file in
// place leaves) are dropped from the text that is written. Where the folder lets no new file be
// made but the file itself may be written, the file is written over in place
// (RewriteFileInPlace), under the same lock.
void UpdateIniFile(const AnsiString& fileName, const std::function<void(TIniFile& ini)>& change);

// Reads the ini file's text for a load of the settings or the recent files, under the lock the
// saves take: a load never holds the file while another copy's save puts its new text in place
// (which that save would be refused for), nor reads a text written in place half-way. A missing
// file (or anything but a file under its name) reads as empty. False, with the last error, when
// the file cannot be read.
bool ReadIniText(const AnsiString& fileName, AnsiString& text);
