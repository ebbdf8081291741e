// The walk over all rows: what it counts, what it leaves the table showing, and the maternity
// kinds with their titles.
#include <gtest/gtest.h>

#include "registers/tests/RegFixture.h"
#include "registers/uRegAmount.h"

namespace {

using namespace reg_test;

struct TCheckAllTest : TRegFixture {
  // Appends a maternity row of a kind through rules of another window (no checks).
  void AddMaternity(TRegRulesP& r, int kind, const char* last, const std::function<void(const TMatFields&)>& change = {},
                    int regNum = 1) {
    r.SetPasting(true);
    r.Table()->Append();
    FillMaternity(r.Fields(), kind, last);
    r.Fields().RTYPE->SetAsInteger(kind);
    r.Fields().RNUM->SetAsInteger(regNum);
    if (change) change(r.Fields());
    r.Table()->Post();
    r.SetPasting(false);
  }
};

TEST_F(TCheckAllTest, AllowanceCountsFaultyRowsAndKeepsTheView) {
  auto r = OpenNew<TRegRulesT1>("SOBES08030.dbf", 1);
  TmDbfTable* t = r->Table();
  const TT1Fields& f = r->Fields();
  // Rows: Борисова (2 faults, register 2), Антонова (fine), Викторова (1 fault), Галина (fine).
  r->SetPasting(true);
  const auto add = [&](const char* last, int regNum, const std::function<void()>& change) {
    t->Append();
    FillAllowance(f, last);
    f.RNUM->SetAsInteger(regNum);
    if (change) change();
    t->Post();
  };
  add("Борисова", 2, [&] {
    f.ADDRESS->SetAsString("");
    f.SUM->SetText("3300");
  });
  add("Антонова", 1, nullptr);
  add("Викторова", 1, [&] { f.KATPOL->SetAsInteger(0); });
  add("Галина", 1, nullptr);
  r->SetPasting(false);

  // Sorted by FIO and filtered to register 1: Антонова, Викторова, Галина; on Галина.
  t->OnFilterRecord = [&](TDataSet*, bool& accept) { accept = f.RNUM->AsInteger() == 1; };
  t->SetFiltered(true);
  t->SortByField(f.FIO, false);
  t->SetRecNo(3);
  t->DisableControls();
  std::vector<bool> busy;
  r->OnBusy = [&](bool b) { busy.push_back(b); };

  r->SetControl(1, Money("0.02"));
  EXPECT_EQ(r->CheckAllRecords(), 1);
  EXPECT_EQ(ErrLog(), (std::vector<TErrLine>{{2, "Не указана категория получателя."_a, "Св.№:I-АБ123456"_a}}));
  EXPECT_EQ(r->CheckedCount(), 3);  // the rows of register 1
  EXPECT_EQ(t->RecNo(), 3);
  EXPECT_EQ(f.LNAME->AsString(), "Галина"_a);
  EXPECT_EQ(t->RecordCount(), 3);
  EXPECT_EQ(t->DisableCount(), 1);
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  t->EnableControls();

  // Unfiltered, the list is emptied first and every faulty row counts once.
  t->SetFiltered(false);
  EXPECT_EQ(r->CheckAllRecords(), 2);
  EXPECT_EQ(r->CheckedCount(), 4);
  const auto log = ErrLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].Line, 1);
  EXPECT_EQ(log[0].Text, "Не указан адрес получателя."_a);
  EXPECT_EQ(log[1].Line, 1);
  EXPECT_EQ(log[2].Line, 3);
  EXPECT_EQ(t->DisableCount(), 0);

  // The control options decide: in mode 2 a payment below the computed amount passes; above it
  // does not.
  t->First();
  t->Edit();
  f.ADDRESS->SetAsString("Тверь"_a);
  f.SUM->SetText("3000");
  r->SetPasting(true);
  t->Post();
  r->SetPasting(false);
  r->SetControl(2, Money("0.02"));
  EXPECT_EQ(r->CheckAllRecords(), 1);
  r->SetControl(1, Money("0.02"));
  EXPECT_EQ(r->CheckAllRecords(), 2);
  EXPECT_TRUE(Boxes.Calls().empty());
}

TEST_F(TCheckAllTest, WalkComputesTheAmountsPostingComputes) {
  // Periods across the change of the indexation row, children numbered 0 to 3, a coefficient:
  // the walk looks each month's amount up once, and must name the amounts a single row gets.
  auto r = OpenNew<TRegRulesT1>("SOBES08030.dbf", 1);
  TmDbfTable* t = r->Table();
  const TT1Fields& f = r->Fields();
  struct TRow {
    TDateTime From, To;
    int Child;
  };
  const std::vector<TRow> rows = {{D(2007, 12, 5), D(2008, 2, 10), 1}, {D(2007, 12, 5), D(2008, 2, 10), 2},
                                  {D(2007, 11, 30), D(2008, 1, 1), 3}, {D(2008, 1, 1), D(2008, 3, 31), 1},
                                  {D(2007, 12, 5), D(2008, 2, 10), 0}, {D(2007, 12, 5), D(2008, 2, 10), 1}};
  r->SetPasting(true);
  for (const TRow& row : rows) {
    t->Append();
    FillAllowance(f);
    f.BDATE->SetAsDateTime(D(2007, 11, 1));
    f.DBEG->SetAsDateTime(row.From);
    f.DEND->SetAsDateTime(row.To);
    f.CHNUM->SetAsInteger(row.Child);
    f.RCOEF->SetText("1.3");
    f.SUM->SetText("1");
    t->Post();
  }
  r->SetPasting(false);
  std::vector<TErrLine> expected;
  int line = 0;
  for (const TRow& row : rows) {
    ++line;
    if (row.Child == 0) expected.push_back({line, "Не указан параметр 'Ребенок по числу рожденных ранее.'"_a, ""});
    Currency calc;
    CheckAmount(calc, 3, Money("1"), Currency(), Money("0.02"), [&](bool indexed) {
      return r->CalcPeriodAmount(row.From, row.To, Money("1.3"), row.Child, indexed);
    });
    expected.push_back({line,
                        Format("C" "умма выплат 1.00 за период [%s-%s] не равна расчетной: %f"_a,
                               DateToStr(row.From), DateToStr(row.To), calc),
                        ""});
  }
  r->SetControl(3, Money("0.02"));
  EXPECT_EQ(r->CheckAllRecords(), int(rows.size()));
  std::vector<TErrLine> logged = ErrLog();
  for (TErrLine& l : logged) l.Prim = "";
  EXPECT_EQ(logged, expected);
  // The second row's amount differs from the first's, and the third spans the new year.
  EXPECT_NE(expected[1].Text, expected[0].Text);
  EXPECT_EQ(r->CalcPeriodAmount(D(2007, 11, 30), D(2008, 1, 1), Money("1.3"), 3, true), Money("4166.50"));
}

TEST_F(TCheckAllTest, EmptyAllowanceRegister) {
  auto r = OpenNew<TRegRulesT1>("SOBES08030.dbf", 1);
  EXPECT_EQ(r->CheckAllRecords(), 0);
  EXPECT_EQ(r->CheckedCount(), 0);
  EXPECT_TRUE(ErrLog().empty());
  EXPECT_EQ(r->Table()->DisableCount(), 0);
}

TEST_F(TCheckAllTest, MaternityCountsKindsWithTitlesOnlyForThem) {
  // The three windows' tables on one file; the walk runs from the kind-3 window.
  auto w2 = OpenNew<TRegRulesP>("MBENF08030.dbf", 2, 2);
  auto w3 = Open<TRegRulesP>(Program.Path("MBENF08030.dbf"), 3);
  auto w4 = Open<TRegRulesP>(Program.Path("MBENF08030.dbf"), 4);
  // Kind 2: one fault (Яковлева: series of three letters), one fine row.
  AddMaternity(*w2, 2, "Яковлева", [](const TMatFields& f) { f.BSDOC->SetAsString("АБВ"_a); });
  AddMaternity(*w2, 2, "Авдеева");
  // Kind 3: fine, a day count of 0 included, paid on the last day of the month.
  AddMaternity(*w2, 3, "Белова", [](const TMatFields& f) {
    f.DAY->SetAsInteger(0);
    f.DATE->SetText("31.03.2008");
  });
  // Kind 4: paid the day after the month, and without an amount.
  AddMaternity(*w2, 4, "Волкова", [](const TMatFields& f) {
    f.DATE->SetText("01.04.2008");
    f.SUM->SetText("");
  });
  w3->Table()->SetFiltered(true);
  w3->Table()->Refresh();
  ASSERT_EQ(w3->Table()->RecordCount(), 1);

  w3->Table()->DisableControls();
  EXPECT_EQ(w3->CheckAllRecords(), 2);
  EXPECT_EQ(w3->CheckedCount(), 4);  // the rows of all three kinds, whichever window walks
  EXPECT_EQ(ErrLog(), (std::vector<TErrLine>{
                          {0, "Реестр \"по беременности и родам\""_a, ""},
                          {2, "Ошибка в серии или в номере листка нетрудоспособности."_a, ""},
                          {0, "Реестр \"при рождении\""_a, ""},
                          {1, "Дата выплаты позже отчетного периода."_a, ""},
                          {1, "Не указана сумма выплат."_a, ""},
                      }));
  // The window is back on its own kind, its controls as they were.
  EXPECT_EQ(w3->Table()->DisableCount(), 1);
  w3->Table()->EnableControls();
  EXPECT_EQ(w3->Table()->RecordCount(), 1);
  EXPECT_EQ(w3->Fields().LNAME->AsString(), "Белова"_a);
  EXPECT_EQ(RegTitle(3), "Реестр \"в ранние сроки \""_a);
}

TEST_F(TCheckAllTest, MaternityExportWalksOneRegisterNumberAndLeavesTheView) {
  auto w4 = OpenNew<TRegRulesP>("MBENF08030.dbf", 4, 4);
  AddMaternity(*w4, 4, "Волкова", [](const TMatFields& f) { f.SUM->SetText(""); }, 2);
  AddMaternity(*w4, 4, "Зайцева", [](const TMatFields& f) { f.SUM->SetText(""); }, 1);
  AddMaternity(*w4, 2, "Орлова", [](const TMatFields& f) { f.DAY->SetAsInteger(0); }, 2);
  w4->SetExporting(true);
  w4->SetMatRegNum(2);
  EXPECT_EQ(w4->CheckAllRecords(), 2);
  EXPECT_EQ(w4->CheckedCount(), 2);  // register 2 only
  EXPECT_EQ(ErrLog(), (std::vector<TErrLine>{
                          {0, "Реестр \"по беременности и родам\""_a, ""},
                          {1, "Не указано количество дней"_a, ""},
                          {0, "Реестр \"при рождении\""_a, ""},
                          {1, "Не указана сумма выплат."_a, ""},
                      }));
  // Still on the check filter of the last kind: the export restores the view itself.
  EXPECT_EQ(w4->Table()->RecordCount(), 1);
  EXPECT_EQ(w4->Fields().LNAME->AsString(), "Волкова"_a);
  EXPECT_EQ(w4->MatRTypeFilter(), 4);
  EXPECT_EQ(w4->Table()->DisableCount(), 0);

  w4->SetExporting(false);
  EXPECT_EQ(w4->CheckAllRecords(), 3);  // records with errors, two of them of one kind
  EXPECT_EQ(w4->CheckedCount(), 3);
  EXPECT_EQ(ErrLog().size(), 5u);
  EXPECT_EQ(w4->Table()->RecordCount(), 2);  // the kind-4 rows of both registers
}

}  // namespace
