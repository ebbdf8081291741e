// The standard function library of report expressions and scripts, the report's script
// interpreter and the finder of aggregate calls.
//
// TfrStdFunctionLibrary serves, in this order (numbers 0 to 20): AVG, COUNT, DAYOF,
// FORMATDATETIME, FORMATFLOAT, FORMATTEXT, INPUT, LENGTH, LOWERCASE, MAX, MAXNUM, MESSAGEBOX, MIN,
// MINNUM, MONTHOF, NAMECASE, POS, SUM, TRIM, UPPERCASE, YEAROF. Arguments arrive as expression
// texts; each function evaluates the ones it uses.
//
// Aggregates (SUM, AVG, MIN, MAX over P1 of data band P2 with option P3; COUNT of data band P1
// with option P2) work in two phases. While a page collects aggregates, a call registers an
// entry in the Totals of the data band being collected (when it names that band, or names none
// and the current band's kind goes with it) and makes that band the current band's
// AggregateBand. While bands print, a call reads the entry of the current band from its
// AggregateBand; a band without one gives "0".
//
// TInterpretator runs page and view scripts for the report: names are looked up by the report,
// calls go to the report's functions, and an assignment sets, in this order, a script variable,
// a dictionary variable, MODALRESULT, CURY or PROGRESS, a property of a view ("Memo1.Visible",
// or the current view's "Visible"), or else makes a new script variable.
#pragma once

#include <functional>

#include "reports/FR_FuncLib.h"
#include "reports/FR_Intrp.h"
#include "reports/FR_Pars.h"

class TfrStdFunctionLibrary : public TfrFunctionLibrary {
 public:
  TfrStdFunctionLibrary();
  void DoFunction(int FNo, const Variant& p1, const Variant& p2, const Variant& p3, Variant& Val) override;
};

// The class name the standard library is installed under.
inline constexpr const char* frStdFunctionLibraryName = "TfrStdFunctionLibrary";
// Installs the standard library (once; the engine's globals do it first of all libraries).
void frInstallStdFunctionLibrary();

class TInterpretator : public TfrInterpretator {
 public:
  void GetValue(const AnsiString& Name, Variant& Value) override;
  void SetValue(const AnsiString& Name, const Variant& Value) override;
  void DoFunction(const AnsiString& Name, const Variant& p1, const Variant& p2, const Variant& p3,
                  Variant& Val) override;
};

// Finds the aggregate calls (AVG, COUNT, MAX, MIN, SUM) of memo texts and compiled scripts,
// following the current report's dictionary variables.
class TAggregateFunctionsSplitter : public TfrFunctionSplitter {
 public:
  explicit TAggregateFunctionsSplitter(TStrings* ASplitTo);
  // The bracketed expressions of memo lines (text outside brackets is printed, never evaluated).
  void SplitMemo(const TStrings& Memo);
  // The expressions of compiled script lines.
  void SplitScript(const TStrings& Script);

 private:
  TStringList FNames;
};

// The box INPUT shows: a caption, a prompt and a default text in, the text typed out (the
// default when cancelled). The engine asks the framework's input box; tests may put in their own.
using TfrInputBoxFunc =
    std::function<AnsiString(const AnsiString& Caption, const AnsiString& Prompt, const AnsiString& Default)>;
// Sets the box INPUT uses (empty: the framework's); returns the previous one.
TfrInputBoxFunc frSetInputBox(TfrInputBoxFunc Box);
