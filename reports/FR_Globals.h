// The report engine's globals, made once when the engine is first used and kept until the program
// ends (or frDoneGlobals): the expression parser, the script interpreter, the script's global
// variables, the constant table, and the text tables read from the engine's message table.
#pragma once

#include <memory>

#include "framework/base/Classes.h"
#include "framework/base/System.h"
#include "reports/FR_Intrp.h"
#include "reports/FR_Pars.h"

class TfrLocale;

class TfrGlobals {
 public:
  TfrGlobals();
  ~TfrGlobals();
  TfrGlobals(const TfrGlobals&) = delete;
  TfrGlobals& operator=(const TfrGlobals&) = delete;

  // The parser of memo expressions and conditions (its callbacks are the running report's).
  TfrParser Parser;
  // The interpreter of view and page scripts (the report's: TInterpretator). Making the globals
  // also installs the standard function library, first of all libraries.
  std::unique_ptr<TfrInterpretator> Interpretator;
  // Script variables and the elements SETARRAY stores.
  TfrVariables Variables;
  // Named constants of expressions and scripts (mrOk, clRed, fsBold, ...).
  TfrVariables Consts;
  // A scratch list shared by the readers.
  TStringList SMemo;

  // ---- Text tables ----
  int DefaultCharset = 0;
  AnsiString BandNames[23];
  AnsiString BoolFormats[4];
  AnsiString DateFormats[4];
  AnsiString TimeFormats[4];
  // The built-in names of the older dictionary layout, by number.
  static constexpr const char* OldBuiltInNames[9] = {
      "PAGE#", "", "DATE", "TIME", "LINE#", "LINETHROUGH#", "COLUMN#", "CURRENT#", "TOTALPAGES"};

 private:
  void FillConsts();
  void LoadTexts();
};

// The globals, made on first use.
TfrGlobals& frGlobals();
// Frees the globals (the next use makes them again).
void frDoneGlobals();

// Shorthands.
inline TfrParser& frParser() { return frGlobals().Parser; }
inline TfrInterpretator& frInterpretator() { return *frGlobals().Interpretator; }
inline TfrVariables& frVariables() { return frGlobals().Variables; }
inline TfrVariables& frConsts() { return frGlobals().Consts; }
