// Templates and prepared reports as text, for review and for tests that compare files: every
// stored field of the header, the pages, the views and the dictionary, one item a line. Text is
// code page 1251 as the files hold it; frfdump converts it for the terminal.
#pragma once

#include "reports/FR_Class.h"

// A template as a report holds it after reading (Version is the file's version byte, shown as
// read).
AnsiString frDumpTemplate(TfrReport& Report, int Version);
// Prepared pages, each page's objects made from its stream.
AnsiString frDumpPrepared(TfrEMFPages& Pages);
// A file by its kind: ".frp" files (or Prepared) as prepared reports, others as templates. A
// file the engine refuses gives the engine's message as a line "error: ...".
AnsiString frDumpFile(const AnsiString& FileName, bool Prepared);
