// The report script interpreter: compiles the script lines of pages and views once into a list
// of code lines, checking their syntax, and runs the code lines as often as the report asks.
//
// The language (keywords in any case; "{...}" and "//" to the end of the line are comments):
//
//   script    = statement                      (text after it is not compiled)
//   statement = BEGIN statement { ";" statement } END
//             | IF expr THEN statement [ ELSE statement ]
//             | REPEAT statement { ";" statement } UNTIL expr
//             | WHILE expr DO statement
//             | FOR name ":=" expr TO expr DO statement      (counts up by 1; the bound is
//                                                            evaluated before every round)
//             | GOTO digits
//             | digits ":" statement                          (label)
//             | name [ "[" expr "]" ] ":=" expr               (name[i] := v is SETARRAY(name, i, v))
//             | name                                          (a call NAME(0), before ";",
//                                                            END, ELSE or the end only)
//             | expr                                          (a call such as SHOWBAND(Band1))
//             | (nothing)                                     (only before END and UNTIL)
//
// "{...}" comments are cut out of the line ("1{c}2" is 12). Statements and operands nest at
// most frMaxNesting deep; a deeper script is a syntax error.
//
// Code lines (the first byte tells the kind; jump targets are 0-based code line indexes stored as
// two bytes, low byte first, in characters 2 and 3; expressions are postfix strings):
//
//   1 target condition   evaluate the condition; when it equals 0 jump to the target
//   2 target             jump to the target
//   3 call               evaluate the call for its effect; EXIT(0) ends the run
//   name blank expr      assignment: SetValue(name, value of expr)
//
// A script with a syntax error yields one error line "Line L/C: message" (L and C count from 1
// in the source as written, comments included) and no code lines, so it is never run.
#pragma once

#include <memory>

#include "framework/base/Classes.h"
#include "framework/base/System.h"
#include "framework/base/Variant.h"
#include "reports/FR_Pars.h"

class TfrInterpretator {
 public:
  TfrInterpretator();
  TfrInterpretator(const TfrInterpretator&) = delete;
  TfrInterpretator& operator=(const TfrInterpretator&) = delete;
  virtual ~TfrInterpretator();

  // The value of a script name (plain names arrive in upper case); the base class leaves it.
  virtual void GetValue(const AnsiString& Name, Variant& Value);
  // An assignment to a script name (the name as written); the base class ignores it.
  virtual void SetValue(const AnsiString& Name, const Variant& Value);
  // A function or procedure call with its first three argument texts; the base class leaves Val.
  virtual void DoFunction(const AnsiString& Name, const Variant& p1, const Variant& p2, const Variant& p3,
                          Variant& Val);
  // Compiles MemoFrom into MemoTo; MemoErr receives the error line (both lists are cleared first).
  virtual void PrepareScript(const TStrings& MemoFrom, TStrings& MemoTo, TStrings& MemoErr);
  // Runs code lines made by PrepareScript. Errors of the evaluation and of the callbacks
  // propagate; the run stops at that line.
  virtual void DoScript(const TStrings& Memo);

  // Adds to SplitTo the calls of the functions in MatchFuncs found in the expressions of the
  // code lines (see TfrFunctionSplitter).
  void CollectFunctionCalls(const TStrings& Memo, TStrings* MatchFuncs, TStrings* SplitTo,
                            TfrVariables* Variables);

  TfrParser& Parser() { return *FParser; }

 private:
  std::unique_ptr<TfrParser> FParser;
};
