// The allowance amounts: the period's amount from the indexation table, its rounding, the
// comparison modes, and what posting does with a missing or a differing amount.
#include "registers/uRegAmount.h"

#include <gtest/gtest.h>

#include "registers/tests/RegFixture.h"

namespace {

using namespace reg_test;

// A fixed monthly amount whatever the date.
TMonthlyAmount Fixed(const char* amount) {
  return [m = Money(amount)](int, bool, TDateTime) { return m; };
}

struct TAmountTest : TRegFixture {};

TEST_F(TAmountTest, PeriodAmountsFromTheIndexationTable) {
  auto r = OpenNew<TRegRulesT1>("SOBES08030.dbf", 1);
  const Currency one = Money("1");
  // 17 days of 31, January and February whole and 20 days of March's 31, 3 days of 29.
  EXPECT_EQ(r->CalcPeriodAmount(D(2008, 1, 15), D(2008, 1, 31), one, 1, false), Money("822.58"));
  EXPECT_EQ(r->CalcPeriodAmount(D(2008, 1, 1), D(2008, 3, 20), one, 1, false), Money("3967.74"));
  EXPECT_EQ(r->CalcPeriodAmount(D(2008, 2, 10), D(2008, 2, 12), one, 1, false), Money("155.17"));
  // A second child, indexed: (1500 + 127.50) x 2.
  EXPECT_EQ(r->CalcPeriodAmount(D(2008, 2, 1), D(2008, 2, 29), one, 2, true), Money("3255.00"));
  // Across the change of the table's row: December 2007 at 1500, January 2008 at 1627.50, x 1.15.
  EXPECT_EQ(r->CalcPeriodAmount(D(2007, 12, 1), D(2008, 1, 31), Money("1.15"), 1, true), Money("3596.63"));
  // No child number, no amount.
  EXPECT_EQ(r->CalcPeriodAmount(D(2008, 2, 1), D(2008, 2, 29), one, 0, true), Currency());
}

TEST_F(TAmountTest, EachStepIsRoundedOnceToTheTenThousandthAndTheTotalToCents) {
  // 1500.07 / 31 x 8 = 387.1148...: rounding 1500.07 / 31 first would give 387.1152 and 387.12.
  EXPECT_EQ(CalcPeriodAmount(D(2008, 3, 1), D(2008, 3, 8), Money("1"), 1, false, Fixed("1500.07")),
            Money("387.11"));
  // 15 x 1000.01 / 30 = 500.005: the total's half cent goes up.
  EXPECT_EQ(CalcPeriodAmount(D(2008, 4, 16), D(2008, 4, 30), Money("1"), 1, false, Fixed("1000.01")),
            Money("500.01"));
  // A month's amount times the coefficient: 1627.50 x 1.15 = 1871.625 kept whole until the end.
  EXPECT_EQ(CalcPeriodAmount(D(2008, 1, 1), D(2008, 2, 29), Money("1.15"), 1, false, Fixed("1627.50")),
            Money("3743.25"));
  // A period ending before it starts within one year has no months.
  EXPECT_EQ(CalcPeriodAmount(D(2008, 5, 1), D(2008, 3, 31), Money("1"), 1, false, Fixed("1000")), Currency());
}

TEST(AmountCheck, ToleranceAndModes) {
  Currency calc;
  const auto period = [](const char* indexed, const char* plain) {
    return [i = Money(indexed), p = Money(plain)](bool Indexed) { return Indexed ? i : p; };
  };
  const auto p = period("822.58", "800.00");
  const Currency none;
  // Mode 0: 0.02 whatever the control tolerance, both ways.
  EXPECT_TRUE(CheckAmount(calc, 0, Money("822.60"), none, Money("5"), p));
  EXPECT_TRUE(CheckAmount(calc, 0, Money("822.56"), none, Money("5"), p));
  EXPECT_FALSE(CheckAmount(calc, 0, Money("822.61"), none, Money("5"), p));
  EXPECT_EQ(calc, Money("822.58"));
  // Mode 1: the control tolerance.
  EXPECT_TRUE(CheckAmount(calc, 1, Money("822.63"), none, Money("0.05"), p));
  EXPECT_FALSE(CheckAmount(calc, 1, Money("822.64"), none, Money("0.05"), p));
  // Mode 2: any amount below the computed one.
  EXPECT_TRUE(CheckAmount(calc, 2, Money("0.01"), none, Money("0.02"), p));
  EXPECT_TRUE(CheckAmount(calc, 2, Money("822.60"), none, Money("0.02"), p));
  EXPECT_FALSE(CheckAmount(calc, 2, Money("822.61"), none, Money("0.02"), p));
  EXPECT_EQ(calc, Money("822.58"));
  // Twice the amount when the row has an above-norm part differing from the amount checked.
  EXPECT_TRUE(CheckAmount(calc, 0, Money("1645.16"), Money("100"), Money("0.02"), p));
  EXPECT_FALSE(CheckAmount(calc, 0, Money("822.58"), Money("100"), Money("0.02"), p));
  EXPECT_EQ(calc, Money("1645.16"));
  EXPECT_TRUE(CheckAmount(calc, 0, Money("822.58"), Money("822.58"), Money("0.02"), p));
}

TEST(AmountCheck, EmpiricalModeAcceptsThreeAmountsAndNamesOneOfThree) {
  Currency calc;
  const auto p = [](bool indexed) { return indexed ? Money("3255.00") : Money("3000.00"); };
  const Currency none, tol = Money("0.02");
  EXPECT_TRUE(CheckAmount(calc, 3, Money("3255.01"), none, tol, p));  // indexed
  EXPECT_TRUE(CheckAmount(calc, 3, Money("2999.98"), none, tol, p));  // not indexed
  EXPECT_TRUE(CheckAmount(calc, 3, Money("255.02"), none, tol, p));   // the index part alone
  // Above the plain amount: the indexed one is named.
  EXPECT_FALSE(CheckAmount(calc, 3, Money("3100"), none, tol, p));
  EXPECT_EQ(calc, Money("3255.00"));
  // Near the index part (within 20.02 above it): the index part.
  EXPECT_FALSE(CheckAmount(calc, 3, Money("275.02"), none, tol, p));
  EXPECT_EQ(calc, Money("255.00"));
  // Further off: the plain amount.
  EXPECT_FALSE(CheckAmount(calc, 3, Money("275.03"), none, tol, p));
  EXPECT_EQ(calc, Money("3000.00"));
  EXPECT_FALSE(CheckAmount(calc, 3, Money("100"), none, tol, p));
  EXPECT_EQ(calc, Money("255.00"));
}

TEST_F(TAmountTest, PostingFillsAMissingSumAndAsksAboutADifferentOne) {
  auto r = OpenNew<TRegRulesT1>("SOBES08030.dbf", 1);
  const TT1Fields& f = r->Fields();
  TmDbfTable* t = r->Table();
  // No amount: the computed one is stored, nothing asked.
  t->Append();
  FillAllowance(f);
  f.SUM->SetText("");
  t->Post();
  EXPECT_TRUE(Boxes.Calls().empty());
  EXPECT_EQ(f.SUM->AsCurrency(), Money("3255.00"));

  // A different amount: No keeps the row in edit, Yes stores it as typed.
  t->Edit();
  f.SUM->SetText("3300");
  Boxes.Answer(IDNO);
  EXPECT_THROW(t->Post(), EAbort);
  EXPECT_EQ(t->State(), dsEdit);
  ASSERT_EQ(Boxes.Calls().size(), 1u);
  EXPECT_EQ(Boxes.Calls()[0].Text,
            "C"
            "умма выплат 3300.00 за период [01.01.2008-29.02.2008] не равна расчетной: 3255.00\r\n"
            "Сохранить изменения?"_a);
  Boxes.Answer(IDYES);
  t->Post();
  EXPECT_EQ(t->State(), dsBrowse);
  EXPECT_EQ(f.SUM->AsCurrency(), Money("3300"));
  t->Refresh();
  EXPECT_EQ(f.SUM->AsCurrency(), Money("3300"));

  // Both amounts differ: a question for each; a No on the second stops the post.
  Boxes.Clear();
  t->Edit();
  f.SUM->SetText("6600");
  f.RSUM->SetText("3300");
  Boxes.Answer(IDYES);
  Boxes.Answer(IDNO);
  EXPECT_THROW(t->Post(), EAbort);
  ASSERT_EQ(Boxes.Calls().size(), 2u);
  EXPECT_EQ(Boxes.Calls()[0].Text,
            "C"
            "умма \"в т.ч.\" 3300.00 за период [01.01.2008-29.02.2008] не равна расчетной: 3255.00\r\n"
            "Сохранить изменения?"_a);
  EXPECT_EQ(Boxes.Calls()[1].Text,
            "C"
            "умма выплат 6600.00 за период [01.01.2008-29.02.2008] не равна расчетной: 6510.00\r\n"
            "Сохранить изменения?"_a);
  t->Cancel();
}

TEST_F(TAmountTest, NegativeSumIsRefusedAndAnEmptyConfiguredCoefficientIsAskedFor) {
  auto r = OpenNew<TRegRulesT1>("SOBES08030.dbf", 1);
  const TT1Fields& f = r->Fields();
  TmDbfTable* t = r->Table();
  // A negative amount is refused before any comparison with the computed one.
  t->Append();
  FillAllowance(f);
  f.SUM->SetText("-100");
  EXPECT_THROW(t->Post(), EAbort);
  EXPECT_EQ(BoxTexts(),
            (std::vector<AnsiString>{"Сумма выплат -100.00 за период [01.01.2008-29.02.2008] меньше нуля."_a}));
  EXPECT_EQ(t->State(), dsInsert);
  t->Cancel();
  EXPECT_EQ(t->RecordCount(), 0);
  Boxes.Clear();
  // With no coefficient configured a new row has none, and posting it asks for one.
  Dm().SetCfgValue("RCOEF", "");
  t->Append();
  FillAllowance(f);
  EXPECT_THROW(t->Post(), EAbort);
  EXPECT_EQ(BoxTexts(), (std::vector<AnsiString>{"Районный коэффициент д.б. от 1 до 2."_a}));
  t->Cancel();
}

TEST_F(TAmountTest, PaymentEndsAtEighteenMonthsOrTheRegistersMonth) {
  auto r = OpenNew<TRegRulesT1>("SOBES08100.dbf", 1);
  EXPECT_EQ(r->PaymentEndLimit(D(2007, 3, 15)), D(2008, 9, 15));
  EXPECT_EQ(r->PaymentEndLimit(D(2007, 8, 31)), D(2008, 10, 31));
  const TT1Fields& f = r->Fields();
  TmDbfTable* t = r->Table();
  t->Append();
  FillAllowance(f);
  f.BDATE->SetText("15.03.2007");
  f.DBEG->SetText("01.09.2008");
  f.DEND->SetText("30.09.2008");
  f.SUM->SetText("");
  EXPECT_THROW(t->Post(), EAbort);
  ASSERT_EQ(Boxes.Calls().size(), 1u);
  EXPECT_EQ(Boxes.Calls()[0].Text, "Срок окончания выплаты д.б. не позже 15.09.2008"_a);
  f.DEND->SetText("15.09.2008");
  t->Post();
  EXPECT_EQ(f.SUM->AsCurrency(), Money("813.75"));  // 15 days of 30 at 1627.50
}

}  // namespace

// A register of a year the indexation table does not reach has its amounts computed on the
// table's last row: the question about a different amount says so, and so does the window's
// status bar; a year the table reaches says nothing of it.
TEST_F(TAmountTest, AYearBeyondTheIndexationTableIsSaidWhereTheAmountIsComputed) {
  EXPECT_EQ(IndexYearHint(2009, EncodeDate(2008, 1, 1)),
            "В таблице индексации нет строк за 2009 год: суммы считаются по строке от 01.01.2008."_a);
  EXPECT_EQ(IndexYearHint(2008, EncodeDate(2008, 1, 1)), AnsiString());
  EXPECT_EQ(IndexYearHint(2007, EncodeDate(2008, 1, 1)), AnsiString());
  EXPECT_EQ(IndexYearHint(2009, TDateTime()), AnsiString()) << "no table, nothing to say of it";
  EXPECT_EQ(Dm().IndexLastDate(), EncodeDate(2008, 1, 1));

  auto r = OpenNew<TRegRulesT1>("SOBES09030.dbf", 1);
  const TT1Fields& f = r->Fields();
  TmDbfTable* t = r->Table();
  t->Append();
  FillAllowance(f);
  f.SUM->SetText("3300");
  Boxes.Answer(IDNO);
  EXPECT_THROW(t->Post(), EAbort);
  ASSERT_EQ(Boxes.Calls().size(), 1u);
  EXPECT_EQ(Boxes.Calls()[0].Text,
            "C"
            "умма выплат 3300.00 за период [01.01.2008-29.02.2008] не равна расчетной: 3255.00\r\n"
            "В таблице индексации нет строк за 2009 год: суммы считаются по строке от 01.01.2008.\r\n"
            "Сохранить изменения?"_a);
  t->Cancel();
}
