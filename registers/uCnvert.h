// The conversion of a register file written by an earlier version of the program: the table
// engine notices at open that the file's structure version differs from the window's, begins a
// new file of the window's layout beside it, and hands the old rows to the window's
// OnUserConvert handler (ConvertTable), which copies them over with CopyTableRows; the engine
// puts the new file in place when it is whole.
//
// Progress is shown on the window's status panel by repainting that panel only: no pending
// input is handled while the file is half converted, so no action can run on it.
#pragma once

#include <functional>

#include "framework/base/Format.h"

class TmDbfTable;

// Told the rows to copy and the rows copied so far after each row; setting Stop ends the copy
// (the row in hand is not stored).
using TConvertProgress = std::function<void(int Total, int Done, bool& Stop)>;

// Copies every row of Source into Dest, field by field by name through the fields' text (only
// stored fields of Source; fields Dest lacks are skipped). A file older than version 3 had no
// register number: Dest's RNUM then gets the register digit of Source's file name (its 10th
// character when the name has at least 13 characters, 1 when that is not 1 or 2). Returns the
// number of rows stored.
int CopyTableRows(int OldVersion, TmDbfTable* Source, TmDbfTable* Dest, const TConvertProgress& Progress);

// The progress text of status panel 1.
AnsiString ConvertProgressText(int Version, int Done, int Total);

// Where a conversion shows its progress: the table version the window converts to (3 or 4) and
// the status panel it writes (set the text, repaint the panel; handle no input).
struct TConvertView {
  int Version = 0;
  std::function<void(const AnsiString& text)> ShowStatus;
};

// The progress callback both windows pass: the text of ConvertProgressText on the view. Never
// sets Stop.
void ShowConvertProgress(const TConvertView& View, int Total, int Done, bool& Stop);

// The OnUserConvert handler of the register windows: copies the old rows only when OldVersion is
// below the window's version, then clears the status panel and moves Sender to its first row.
void ConvertTable(const TConvertView& View, TmDbfTable* Sender, TmDbfTable* OldTable, int OldVersion);
