/*
 * Computes a period's amount in whole ten-thousandths. Each month is worth the monthly rate times
 * the coefficient, rounded half to even. The first and last months are prorated by days. The sum
 * is rounded to hundredths, halves away from zero. CheckAmount compares an entered amount with one
 * or two such period amounts, under a tolerance chosen by the mode.
 */
#include "registers/uRegAmount.h"

#include <algorithm>

#include "registers/CommVCL.h"

namespace {

using Wide = __int128;

// a / b to the nearest integer, halves to even (b > 0).
Int64 DivideHalfEven(Wide a, Wide b) {
  // Division truncates toward zero and the remainder takes a's sign. q moves one step away from
  // zero when the remainder is over half of b, or exactly half with q odd. Example: -15 / 10 gives
  // q -1 and r 5, an exact half with q odd, so the result is -2.
  Wide q = a / b;
  Wide r = a % b;
  const bool negative = r < 0;
  if (negative) r = -r;
  const Wide twice = 2 * r;
  if (twice > b || (twice == b && (q & 1) != 0)) q += negative ? -1 : 1;
  return static_cast<Int64>(q);
}

// a to a multiple of m, halves away from zero (m > 0).
Int64 RoundAwayToMultiple(Int64 a, Int64 m) {
  // Example with m 100: 150 gives 200, -150 gives -200, and 149 gives 100.
  const Int64 half = m / 2;
  return (a >= 0 ? (a + half) / m : (a - half) / m) * m;
}

constexpr Int64 kUnit = 10000;  // ten-thousandths in one rouble

}  // namespace

Currency CalcPeriodAmount(TDateTime DBEG, TDateTime DEND, Currency RCOEF, int CHNUM, bool Indexed,
                          const TMonthlyAmount& Monthly) {
  const int N = MonthsBetween(DBEG, DEND);
  Word yB, mB, dB, yE, mE, dE;
  DecodeDate(DBEG, yB, mB, dB);
  DecodeDate(DEND, yE, mE, dE);
  const Int64 DimB = DaysInAMonth(yB, mB);
  const Int64 DimE = DaysInAMonth(yE, mE);
  if (DimB == 0 || DimE == 0) return Currency();  // a date outside the calendar's years
  const Int64 wholeDays = Trunc(DEND - DBEG);
  TDateTime D = DBEG;
  Int64 total = 0;  // ten-thousandths
  for (int I = 1; I <= N; ++I) {
    // The product of two raw values is in hundred-millionths and is held in 128 bits so it cannot
    // overflow. Dividing by kUnit brings it back to ten-thousandths.
    const Int64 M = DivideHalfEven(Wide(Monthly(CHNUM, Indexed, D).Raw()) * RCOEF.Raw(), kUnit);
    if (I == 1 && dB != 1) {
      // The min stops at DEND when the period ends inside its first month. Example: the 10th to
      // the 15th of a 31-day month pays 6/31 of M; from the 10th into a later month it pays 22/31.
      total = DivideHalfEven(Wide(std::min(DimB - dB, wholeDays) + 1) * M, DimB);
    } else if (I == N && dE != DimE) {
      total = DivideHalfEven(Wide(total) * DimE + Wide(M) * dE, DimE);
      break;
    } else {
      total += M;
    }
    D = IncMonth(D, 1);
  }
  return Currency::FromRaw(RoundAwayToMultiple(total, 100));
}

bool WithinTolerance(Currency A, Currency B, Currency Tol) {
  const Currency d = A - B;
  return (d < Currency() ? -d : d) <= Tol;
}

Currency AmountTolerance(int Mode, Currency ControlTol) {
  return Mode == 0 ? Currency::FromRaw(200) : ControlTol;
}

bool CheckAmount(Currency& Calc, int Mode, Currency Amount, Currency RSUM, Currency ControlTol,
                 const std::function<Currency(bool Indexed)>& Period) {
  const Currency Tol = AmountTolerance(Mode, ControlTol);
  const Int64 factor = WithinTolerance(RSUM, Amount, Tol) || RSUM <= Currency() ? 1 : 2;
  const Currency Calc1 = Currency::FromRaw(Period(true).Raw() * factor);
  // Calc holds Calc1 even when it passes, and Period(false) is computed only in mode 3.
  Calc = Calc1;
  if (WithinTolerance(Calc1, Amount, Tol)) return true;
  if (Mode == 2) return Calc1 > Amount;
  if (Mode != 3) return false;

  const Currency Calc2 = Currency::FromRaw(Period(false).Raw() * factor);
  Calc = Calc2;
  if (WithinTolerance(Calc2, Amount, Tol)) return true;
  const Currency Diff = Calc1 - Calc2;
  if (WithinTolerance(Diff, Amount, Tol)) return true;
  if (Calc2 < Amount || Calc1 < Amount)
    Calc = Calc1;
  else if (Amount <= Diff + Tol + Currency::FromInt(20))
    Calc = Diff;
  else
    Calc = Calc2;
  return false;
}

AnsiString IndexYearHint(int RegYear, TDateTime LastRow) {
  if (LastRow == TDateTime() || RegYear <= 0) return AnsiString();
  Word year = 0, month = 0, day = 0;
  DecodeDate(LastRow, year, month, day);
  if (year >= RegYear) return AnsiString();
  return Format("В таблице индексации нет строк за %d год: суммы считаются по строке от %s."_a, RegYear,
                DateToStr(LastRow));
}
