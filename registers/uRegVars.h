// The variables the report engine asks the register windows for (their OnGetValue handler):
// the register prints, the error list of the logical control and the act of transfer.
//
// The answers come from a context the window fills: nothing here reads a window.
#pragma once

#include <functional>

#include "framework/base/DateTime.h"
#include "framework/base/Format.h"
#include "framework/base/Variant.h"

class TDataSet;
class TDM;

// The last archive an export made (name without directory, size, last-write time, MD5 as 32
// upper-case hexadecimal digits); empty until the first export.
struct TActFile {
  AnsiString Name;
  int Size = 0;
  TDateTime Date = 0;
  AnsiString MD5;
};

// What the variables are answered from.
struct TRegVarContext {
  int RegNumFilter = 1;             // the register number last chosen for export or filter
  const TDM* Settings = nullptr;    // configuration values (none: every one empty)
  AnsiString FileName;              // the register's file
  const TDataSet* Table = nullptr;  // the register's table as filtered now (none: 0 rows)
  const TActFile* ActFile = nullptr;
  int ErrCount = 0;     // the last CheckAllRecords
  int CheckedCount = 0;  // the records it checked
  int ExportCount = 0;  // rows written by the last export
  AnsiString ActMD5;    // never filled: aMD5 gives the empty text
  AnsiString ActNumber;  // the act number typed in the export parameters
  AnsiString ActDate;    // the act date typed there, as text
};

// The base handler. Names are compared without regard to case, in this order, the first match
// deciding: CRNUM; a name whose first character is the lower-case "c" (the configuration value
// keyed by characters 2 to 41); YEAR_NUM, MONTH_NAME, TR, aFNAME (ActFile's name, else the
// register's file name without directory), aFSIZE, aFIDATE, aFMD5, aFERRCNT, aFCHKCNT (the
// records the last CheckAllRecords checked), aDDOC (the act date as a date: its conversion error
// when it is none), aNDOC, aFCNT, aMD5. Any other name leaves ParValue as it is.
void frRptGetValue(const TRegVarContext& Context, const AnsiString& ParName, Variant& ParValue);

// The allowance register's handler: the base's, then a name "K<N>_<M>" (upper-case "K") is
// KTableValue; any other "K" name is 0, except a field of the register's table or of the data
// set being printed, which is left to the report engine.
void frRptGetValueT1(const TRegVarContext& Context, const AnsiString& ParName, Variant& ParValue);

// KTable[N][M] (N 1 to 10, M 1 to 2) of a name "K<N>_<M>" as a float; 0 for N or M outside
// those ranges, read from no table. A part that is not a number raises EConvertError.
double KTableValue(const AnsiString& Name);

// The table of amounts the "K" variables read. No operation fills it, so they give 0.
extern Currency KTable[10][2];
