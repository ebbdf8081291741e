// The allowance amounts: what a payment period is worth and whether the amount entered for it
// is acceptable. Everything is exact money (Currency, ten-thousandths in 64 bits), never a
// double:
//   - each intermediate "round" is to the ten-thousandth with halves to even, applied once to
//     the exact value of the whole expression (a month's part M / DimE x day included);
//   - the period's total is rounded to hundredths with halves away from zero.
#pragma once

#include <functional>

#include "framework/base/DateTime.h"
#include "framework/base/Format.h"

// The monthly amount in force on a date for a child of number Count (the data module's
// IndexedAmount).
using TMonthlyAmount = std::function<Currency(int Count, bool Indexed, TDateTime OnDate)>;

// The amount of the period DBEG..DEND (both paid):
//   N := calendar months from DBEG's month to DEND's (MonthsBetween); D := DBEG; Total := 0;
//   for I = 1..N: M := round(Monthly(CHNUM, Indexed, D) x RCOEF);
//     I = 1 and DBEG not the 1st: Total := round((min(DimB - day(DBEG), DEND - DBEG) + 1) x M / DimB)
//     else I = N and DEND not its month's last day: Total := round(Total + M / DimE x day(DEND)), stop
//     else Total := Total + M;
//     D := D one month on;
//   the result: Total to hundredths.
// DimB and DimE are the days of DBEG's and DEND's months.
Currency CalcPeriodAmount(TDateTime DBEG, TDateTime DEND, Currency RCOEF, int CHNUM, bool Indexed,
                          const TMonthlyAmount& Monthly);

// What the operator is told when the indexation table has no row for the register's year (its
// last row, dated LastRow, is then in force for the whole year): empty when the table reaches
// the year, or has no rows at all.
AnsiString IndexYearHint(int RegYear, TDateTime LastRow);

// |A - B| <= Tol.
bool WithinTolerance(Currency A, Currency B, Currency Tol);

// The tolerance CheckAmount uses: 0.02 in mode 0 (posting), else the control tolerance.
Currency AmountTolerance(int Mode, Currency ControlTol);

// Whether Amount (SUM or RSUM of the row) is acceptable against the computed amount.
// Period(Indexed) gives the row's CalcPeriodAmount. Factor := 1 when RSUM is within the
// tolerance of Amount or RSUM <= 0, else 2; Calc1 := Factor x Period(true).
//   mode 0, 1: Calc1 within the tolerance of Amount;
//   mode 2: that, or Calc1 above Amount (only a payment above the computed amount is refused);
//   mode 3: Calc1, or Calc2 := Factor x Period(false), or Calc1 - Calc2 within the tolerance.
// Calc receives the amount the refusal message shows: Calc1 (modes 0 to 2); in mode 3 Calc1
// when Calc2 or Calc1 is below Amount, else Calc1 - Calc2 when Amount <= Calc1 - Calc2 + Tol +
// 20.00, else Calc2. Other modes are taken as mode 1.
bool CheckAmount(Currency& Calc, int Mode, Currency Amount, Currency RSUM, Currency ControlTol,
                 const std::function<Currency(bool Indexed)>& Period);
