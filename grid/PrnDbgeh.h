// What printing a grid shares: the macros of page headers and footers and their values, the size
// of a printed check box, and the start-up and shut-down of the three grid printing units.
#pragma once

#include "framework/base/System.h"

// "&[Page]", "&[ShortDate]", "&[Date]", "&[LongDate]", "&[Time]", "&[Pages]" (page number, short
// date, date, long date, time, page count).
constexpr int PageMacroCountEh = 6;
extern const char* const PageMacrosEh[PageMacroCountEh];
// The macros' values, empty at start; nullptr outside start-up and shut-down.
AnsiString* PageMacroValuesEh();

// One image of the system's check-box bitmap (four across, three down); 0 before start-up.
int PrintCheckBoxWidthEh();
int PrintCheckBoxHeightEh();

// The printer object, the two preview cursors ("MAGNIFIEREH" first), the check-box size. The
// cursors cannot be missing (the program draws them); should the cursor table be full, printing
// goes without them rather than stopping the program.
void PrintSupportEhStartUp();
void PrintSupportEhShutDown();
