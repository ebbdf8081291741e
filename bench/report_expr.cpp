// Evaluates a typical memo expression of a register report 1,000,000 times: a condition on a
// sum field, a part of a name field, rounding and text joining, with the field values answered
// by the value callback as the report's lookup answers them.
#include <benchmark/benchmark.h>

#include "framework/base/Text.h"
#include "reports/FR_Pars.h"

namespace {

const char* const kExpression =
    "IF([frDBDataSet1.\"SUMMA\"] > 0, COPY([frDBDataSet1.\"LNAME\"], 1, 20) + ' ' + "
    "STR(ROUND([frDBDataSet1.\"SUMMA\"] * 100) / 100), 'none')";

void Bind(TfrParser& p) {
  p.OnGetValue = [](const AnsiString& name, Variant& v) {
    if (name == "frDBDataSet1.\"SUMMA\"")
      v = 1234.567;
    else if (name == "frDBDataSet1.\"LNAME\"")
      v = AnsiString("Ivanova Maria Petrovna");
  };
}

// As a memo evaluates its bracket: conversion to postfix and evaluation every time.
void BM_MemoExpressionCalc(benchmark::State& state) {
  TfrParser p;
  Bind(p);
  for (auto _ : state) benchmark::DoNotOptimize(p.Calc(kExpression));
}
BENCHMARK(BM_MemoExpressionCalc)->Iterations(1000000);

// As a compiled script line evaluates it: the postfix string made once.
void BM_MemoExpressionPostfix(benchmark::State& state) {
  TfrParser p;
  Bind(p);
  const AnsiString rpn = p.GetRPN(kExpression);
  for (auto _ : state) benchmark::DoNotOptimize(p.CalcOPZ(rpn));
}
BENCHMARK(BM_MemoExpressionPostfix)->Iterations(1000000);

}  // namespace
