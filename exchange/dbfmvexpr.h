// Evaluator of compiled dBase-style expressions over the current record of a data set: field
// values, named variables, constants, arithmetic, comparison and logical operators and a library
// of 41 built-in functions.
//
// Compiled code is a chain of TDbfMvValue nodes linked by Next, in prefix order:
//   constant                  the value itself (integer, float, text, 16/8-bit integers)
//   dmtVariable (index)       a variable of the variable table
//   dmtField (index)          a field of the data set, read by its type
//   dmtFunction (index)       a call of the function table's entry; then its arguments from
//                             the last to the first, separated by dmtComma nodes, and a dmtDot
//                             node closing the call
//   dmtNeg, dmtNot            followed by the operand
//   binary operator           followed by its right operand, then its left operand
// For example Copy('abc', 1, 2) is: dmtFunction, 2, dmtComma, 1, dmtComma, 'abc', dmtDot.
//
// Operators take their result type from the left operand: "+" with a text on the left
// concatenates, with an integer on the left and a text on the right reads the text as a number.
// "/" and "%" by zero give 0. Both operands are always evaluated (no short cut).
//
// Errors raise Exception with the texts of DbfMvExprMessage (the code is the index).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/base/Classes.h"
#include "framework/base/System.h"

class TDataSet;

// Node and value types.
enum : int {
  dmtNone = 0,
  dmtNot = 33,    // "!"
  dmtMod = 37,    // "%"
  dmtMul = 42,    // "*"
  dmtAdd = 43,    // "+"
  dmtComma = 44,  // "," before an argument
  dmtSub = 45,    // "-"
  dmtDot = 46,    // "." closing a call
  dmtDiv = 47,    // "/"
  dmtLT = 60,     // "<"
  dmtGT = 62,     // ">"
  dmtVariable = 260,
  dmtFunction = 261,
  dmtField = 262,
  dmtInteger = 263,  // 32-bit signed
  dmtFloat = 264,    // double; dates are day numbers with the time as fraction
  dmtString = 265,
  dmtNeg = 266,  // unary minus
  dmtLE = 267,
  dmtGE = 268,
  dmtEQ = 269,
  dmtNE = 270,
  dmtOr = 271,
  dmtAnd = 272,
  dmtShort = 273,  // 16-bit signed
  dmtWord = 274,   // 16-bit unsigned
  dmtByte = 275,   // 8-bit unsigned
};

// A typed value, or a node of compiled code. Copying copies the payload (texts duplicated).
struct TDbfMvValue {
  TDbfMvValue* Next = nullptr;
  int Type = dmtNone;
  union {
    std::int32_t AsInteger = 0;  // dmtInteger and the indexes of variables, functions, fields
    double AsFloat;
    std::int16_t AsShort;
    std::uint16_t AsWord;
    std::uint8_t AsByte;
  };
  AnsiString Text;  // dmtString

  TDbfMvValue() = default;
  TDbfMvValue(const TDbfMvValue& o) { *this = o; }
  TDbfMvValue& operator=(const TDbfMvValue& o);

  void Clear();
  void SetInteger(std::int32_t v);
  void SetFloat(double v);
  void SetString(AnsiString v);
  void SetNode(int type, std::int32_t index = 0);  // an operator, separator or indexed node
};

// The message of an error code 0..12.
AnsiString DbfMvExprMessage(int Code);

class TDbfMvExpr : public TObject {
 public:
  // Evaluates the arguments through Expr.EvalArg(Pos, ...) exactly as many times as it has
  // arguments (last argument first) and sets Result.
  using THandler = std::function<void(TDbfMvExpr& Expr, TDbfMvValue*& Pos, TDbfMvValue& Result)>;
  using TGetter = std::function<void(TDbfMvValue& Value)>;

  explicit TDbfMvExpr(TDataSet* DataSet = nullptr);
  ~TDbfMvExpr() override;

  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* Value) { FDataSet = Value; }

  // Ignored when Handler is empty; the name is kept in upper case. A name (without regard to
  // case) that is already registered with the same argument count raises message 12.
  void RegisterFunction(const AnsiString& Name, int ArgCount, THandler Handler, int Data = 0);
  // Empties the variable and function tables and registers the 41 built-ins.
  void Reset();
  // Frees every compiled chain.
  void ClearCode();

  // Adds a variable whose value the getter gives; returns its index.
  int AddVariable(const AnsiString& Name, TGetter Getter);
  int FindVariable(const AnsiString& Name) const;                // without regard to case; -1 when none
  int FindFieldIndex(const AnsiString& Name) const;              // -1 when none or without a data set
  int FindFunction(const AnsiString& Name, int ArgCount) const;  // -1 when none
  int FunctionCount() const { return static_cast<int>(FFunctions.size()); }
  const AnsiString& FunctionName(int Index) const { return FFunctions.at(Index).Name; }
  int FunctionArgCount(int Index) const { return FFunctions.at(Index).ArgCount; }

  // Takes ownership of a chain (linked by Next) and returns its index.
  int AddCode(TDbfMvValue* Code);
  int CodeCount() const { return static_cast<int>(FCode.size()); }
  // Evaluates the chain with that index (or the chain given) into Result.
  void Evaluate(int Index, TDbfMvValue& Result);
  void Evaluate(const TDbfMvValue* Code, TDbfMvValue& Result);

  // Evaluates the node at Pos into Result and moves Pos past everything used. Operands and
  // arguments nest at most 256 deep: deeper code raises message 2 ("Syntax error.").
  void Eval(TDbfMvValue*& Pos, TDbfMvValue& Result);
  // Eval, skipping one separator node.
  void EvalArg(TDbfMvValue*& Pos, TDbfMvValue& Result);

  // Conversions; a value of a type they cannot convert raises message 6.
  static std::int32_t ToInteger(const TDbfMvValue& V);
  static double ToFloat(const TDbfMvValue& V);
  static AnsiString ToString(const TDbfMvValue& V);

  [[noreturn]] static void Error(int Code, const AnsiString& Name = AnsiString());

 private:
  struct TFunction {
    AnsiString Name;
    int ArgCount = 0;
    int Data = 0;
    THandler Handler;
  };
  struct TVariable {
    AnsiString Name;
    TGetter Getter;
  };

  void ReadField(int Index, TDbfMvValue& Result) const;
  void ReadByName(const AnsiString& Name, TDbfMvValue& Result);
  void RegisterBuiltins();
  static void FreeChain(TDbfMvValue* Code);

  TDataSet* FDataSet;
  std::vector<TDbfMvValue*> FCode;
  std::vector<TVariable> FVariables;
  std::vector<TFunction> FFunctions;
  int FDepth = 0;  // nodes being evaluated inside one another
};
