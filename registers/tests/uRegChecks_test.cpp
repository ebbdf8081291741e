// The record checks of the three lists: one faulty row per check, its message byte for byte,
// once posted (the box and the row left in insert) and once logged by the walk over all rows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "registers/tests/RegFixture.h"

namespace {

using namespace reg_test;

// A row that fails: what to change in a valid row, and the lines the walk logs for it, in
// order (UTF-8). Posting shows the first one; `Asks` when it is an amount question.
template <typename Fields>
struct TCase {
  // Each case is found by this name: in the trace of a failing post, and in the walk tests that
  // match it as text to adjust a row's Prim or pick out "no surname". Names must stay unique and
  // spelt exactly as those tests spell them.
  const char* Name;
  // Applied after the list's fill, so it breaks one thing in an otherwise valid row that is still
  // in insert.
  std::function<void(const Fields&)> Mutate;
  // Posting compares only element 0, so every case needs at least one line. The walk expects all
  // of them for the row, in this order.
  std::vector<std::string> Logged;
  // When set, the refusal is a yes/no question: the box text gains kSaveQuestion, the flags are 36
  // rather than 16, and the test answers IDNO so the post still aborts.
  bool Asks = false;
};

// Appended to the first message only for `Asks` cases. The leading CR LF puts the question on its
// own line under the message.
const std::string kSaveQuestion = "\r\nСохранить изменения?";

// Shared by both lists, so any Fields type used here needs LNAME, FNAME, ADDRESS, TDOC, SDOC and
// NDOC. Blank text counts as missing: a single space for the first name, two for the address.
template <typename Fields>
std::vector<TCase<Fields>> RecipientCases() {
  return {
      {"no surname", [](const Fields& f) { f.LNAME->SetText(""); }, {"Не указана фамилия получателя."}},
      {"no first name", [](const Fields& f) { f.FNAME->SetText(" "); }, {"Не указано имя получателя."}},
      {"no address", [](const Fields& f) { f.ADDRESS->SetAsString("  "); }, {"Не указан адрес получателя."}},
      {"no document kind", [](const Fields& f) { f.TDOC->Clear(); }, {"Не указан тип удостоверения личности."}},
      {"unknown document kind", [](const Fields& f) { f.TDOC->SetAsInteger(20); },
       {"Не верный код удостоверения личности."}},
      {"document without series",
       [](const Fields& f) {
         // Kind 1 requires a series, so an empty one is refused.
         f.TDOC->SetAsInteger(1);
         f.SDOC->SetAsString("");
       },
       {"Не указана серия удостоверения личности."}},
      {"document without number",
       [](const Fields& f) {
         // Kind 5 needs no series (the passport test posts it without one), but an empty number is
         // still refused.
         f.TDOC->SetAsInteger(5);
         f.NDOC->SetAsString("");
       },
       {"Не указана номер удостоверения личности."}},
      {"passport series of three digits", [](const Fields& f) { f.SDOC->SetText("45 0"); },
       {"Не верно указана серия паспорта РФ."}},
      {"passport number with a leading blank", [](const Fields& f) { f.NDOC->SetAsString(" 123456"); },
       {"Не верно указан номер паспорта РФ."}},
  };
}

// The recipient cases come first and this list's own cases follow, so a case's index plus one is
// its row number in the walk.
std::vector<TCase<TT1Fields>> AllowanceCases() {
  using F = TT1Fields;
  auto cases = RecipientCases<F>();
  std::vector<TCase<F>> own = {
      {"no category", [](const F& f) { f.KATPOL->SetAsInteger(0); }, {"Не указана категория получателя."}},
      {"no child surname", [](const F& f) { f.CHLNAME->SetText(""); }, {"Не указана фамилия ребенка."}},
      {"no child name", [](const F& f) { f.CHFNAME->SetText(""); }, {"Не указано имя ребенка."}},
      {"no birth date", [](const F& f) { f.BDATE->SetText("  .  .    "); },
       {"Не указана дата рождения ребенка.", "Ребенок рожден ранее 01-07-2005.",
        "Срок окончания выплаты д.б. не позже 30.06.1901"}},
      {"born too early",
       [](const F& f) {
         // Birth on 30.06.2005 is a day before the 01-07-2005 limit, and a December 2006 period is
         // also before 01.01.2007, so three lines are logged. The end limit is birth plus 18
         // months: 30.06.2005 gives 30.12.2006. The empty date of "no birth date" reads as the
         // zero date 30.12.1899, which gives 30.06.1901.
         f.BDATE->SetText("30.06.2005");
         f.DBEG->SetText("01.12.2006");
         f.DEND->SetText("31.12.2006");
         // 1500 for the whole of December keeps the amount check quiet, so only the date lines are
         // logged.
         f.SUM->SetText("1500");
       },
       {"Ребенок рожден ранее 01-07-2005.", "Дата начала выплаты раньше 01.01.2007 или не указана.",
        "Срок окончания выплаты д.б. не позже 30.12.2006"}},
      {"no child number", [](const F& f) { f.CHNUM->SetAsInteger(0); },
       {"Не указан параметр 'Ребенок по числу рожденных ранее.'",
        "Cумма выплат 3255.00 за период [01.01.2008-29.02.2008] не равна расчетной: 0.00"}},
      {"certificate of a third kind", [](const F& f) { f.CHTDOC->SetAsInteger(3); },
       {"Не верно указан тип свидетельства о рождении."}},
      {"no certificate series", [](const F& f) { f.CHNDOC->SetText(""); },
       {"Не указана серия свидетельства о рождении.", "Не верно указана серия свидетельства о рождении."}},
      {"series with Ё", [](const F& f) { f.CHNDOC->SetAsString("XII-ЁЖ"_a); },
       {"Не верно указана серия свидетельства о рождении."}},
      {"no certificate number", [](const F& f) { f.CHSDOC->SetAsString(""); },
       {"Не указан номер свидетельства о рождении.", "Не верно указан номер свидетельства о рождении."}},
      {"certificate number of five digits", [](const F& f) { f.CHSDOC->SetAsString("12345"); },
       {"Не верно указан номер свидетельства о рождении."}},
      {"period before 2007",
       [](const F& f) {
         // Birth and period both fall in December 2006, so only the start-date rule fails.
         f.BDATE->SetText("01.12.2006");
         f.DBEG->SetText("20.12.2006");
         f.DEND->SetText("31.12.2006");
         // 580.65 is 1500 × 12/31 rounded to cents: the 12 days from 20 to 31 December. That keeps
         // the amount check quiet.
         f.SUM->SetText("580.65");
       },
       {"Дата начала выплаты раньше 01.01.2007 или не указана."}},
      {"period ending before it starts", [](const F& f) { f.DEND->SetText("31.12.2007"); },
       {"Дата окончания выплаты меньше даты начала или неуказана.",
        "Cумма выплат 3255.00 за период [01.01.2008-31.12.2007] не равна расчетной: 1627.50"}},
      {"born after the period starts", [](const F& f) { f.BDATE->SetText("10.01.2008"); },
       {"Ребенок рожден позже даты начала выплат."}},
      {"period beyond 18 months", [](const F& f) { f.BDATE->SetText("15.06.2006"); },
       {"Срок окончания выплаты д.б. не позже 15.12.2007"}},
      {"coefficient above 2",
       [](const F& f) {
         // 8137.50 is 3255 × 2.5, so the sum matches the computed amount at the new coefficient
         // and only the coefficient line is logged.
         f.RCOEF->SetText("2.5");
         f.SUM->SetText("8137.50");
       },
       {"Районный коэффициент д.б. от 1 до 2."}},
      // A stop check: the amount mismatch that follows it is not reported.
      {"part above the sum",
       [](const F& f) {
         f.SUM->SetText("3000");
         f.RSUM->SetText("4000");
       },
       {"Cумма \"в т.ч.\" 4000.00 за период [01.01.2008-29.02.2008] больше суммы выплаты: 3000.00"}},
      {"part not the computed amount",
       [](const F& f) {
         // The sum is set to 6510 so that only the part is off: 3300 against its computed 3255.
         f.SUM->SetText("6510");
         f.RSUM->SetText("3300");
       },
       {"Cумма \"в т.ч.\" 3300.00 за период [01.01.2008-29.02.2008] не равна расчетной: 3255.00"},
       true},
      {"sum not the computed amount", [](const F& f) { f.SUM->SetText("3300"); },
       {"Cумма выплат 3300.00 за период [01.01.2008-29.02.2008] не равна расчетной: 3255.00"}, true},
      // A negative amount: refused, and the amount checks after it (the part above the sum, the
      // computed amount) are not reported for the row.
      {"negative sum", [](const F& f) { f.SUM->SetText("-5"); },
       {"Сумма выплат -5.00 за период [01.01.2008-29.02.2008] меньше нуля."}},
      {"negative part", [](const F& f) { f.RSUM->SetText("-0,01"); },
       {"Сумма \"в т.ч.\" -0.01 за период [01.01.2008-29.02.2008] меньше нуля."}},
      {"negative sum and part",
       [](const F& f) {
         // With both amounts negative, both lines are reported, but the part is not compared with
         // the sum.
         f.SUM->SetText("-3255");
         f.RSUM->SetText("-3255");
       },
       {"Сумма выплат -3255.00 за период [01.01.2008-29.02.2008] меньше нуля.",
        "Сумма \"в т.ч.\" -3255.00 за период [01.01.2008-29.02.2008] меньше нуля."}},
  };
  // The own cases go at the end, which keeps the row numbers that the walk tests derive from this
  // order.
  cases.insert(cases.end(), own.begin(), own.end());
  return cases;
}

std::vector<TCase<TMatFields>> MaternityCases() {
  using F = TMatFields;
  auto cases = RecipientCases<F>();
  std::vector<TCase<F>> own = {
      {"sick-leave series of a digit and a letter", [](const F& f) { f.BSDOC->SetAsString("1А"_a); },
       {"Ошибка в серии или в номере листка нетрудоспособности."}},
      {"paid before 2008", [](const F& f) { f.DATE->SetText("31.12.2007"); },
       {"Дата выплаты раньше 01.01.2008 или не указана."}},
      {"paid after the register's month", [](const F& f) { f.DATE->SetText("01.04.2008"); },
       {"Дата выплаты позже отчетного периода."}},
      {"no days", [](const F& f) { f.DAY->SetAsInteger(0); }, {"Не указано количество дней"}},
      // A stop check: the missing sum is not reported.
      {"part above a missing sum",
       [](const F& f) {
         // An empty SUM reads as 0.00 in the message. This list's lines carry no period, which
         // leaves the double blank before "больше".
         f.SUM->SetText("");
         f.RSUM->SetText("5");
       },
       {"Cумма \"в т.ч.\" 5.00  больше суммы выплаты: 0.00"}},
      {"no sum", [](const F& f) { f.SUM->SetText("0"); }, {"Не указана сумма выплат."}},
      {"negative sum", [](const F& f) { f.SUM->SetText("-5"); }, {"Сумма выплат -5.00 меньше нуля."}},
      // Below a negative sum the part is not compared with it.
      {"negative sum and part",
       [](const F& f) {
         // -10 is below -5, yet no "above the sum" line appears.
         f.SUM->SetText("-5");
         f.RSUM->SetText("-10");
       },
       {"Сумма выплат -5.00 меньше нуля.", "Сумма \"в т.ч.\" -10.00 меньше нуля."}},
      {"negative part", [](const F& f) { f.RSUM->SetText("-0.5"); }, {"Сумма \"в т.ч.\" -0.50 меньше нуля."}},
  };
  // As in AllowanceCases, the recipient cases come first.
  cases.insert(cases.end(), own.begin(), own.end());
  return cases;
}

// Adds the two drivers that every list's tests share.
struct TChecksTest : TRegFixture {
  // Posts each faulty row: the box shows the first message and the row stays in insert.
  template <typename Rules, typename Fields>
  void ExpectPostingRefuses(Rules& r, const std::vector<TCase<Fields>>& cases,
                            const std::function<void(const Fields&)>& fill) {
    TmDbfTable* t = r.Table();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Name);
      // Emptied per case so that Calls() holds only the boxes from this post.
      Boxes.Clear();
      t->Append();
      // The fill must come first: Mutate breaks a row that the fill made valid.
      fill(r.Fields());
      c.Mutate(r.Fields());
      // The answer has to be queued before Post, which asks while it runs.
      if (c.Asks) Boxes.Answer(IDNO);
      EXPECT_THROW(t->Post(), EAbort);
      // One box per refused post: only the first message of Logged is shown.
      ASSERT_EQ(Boxes.Calls().size(), 1u);
      const std::string expected = c.Logged[0] + (c.Asks ? kSaveQuestion : "");
      EXPECT_EQ(AnsiToUtf8(Boxes.Calls()[0].Text), expected);
      EXPECT_EQ(Boxes.Calls()[0].Flags, c.Asks ? 36u : 16u);
      // The refused row stays in insert, so the user can correct it. Cancel then drops it before
      // the next Append.
      EXPECT_EQ(t->State(), dsInsert);
      t->Cancel();
    }
    // Every case was refused, so no row may reach the file. Callers delete their valid row first.
    EXPECT_EQ(t->RecordCount(), 0);
  }

  // Stores the faulty rows unchecked, one per case, then walks them: the lines name each
  // row's number in order.
  template <typename Rules, typename Fields>
  std::vector<TErrLine> ExpectedAndLogged(Rules& r, const std::vector<TCase<Fields>>& cases,
                                          const std::function<void(const Fields&)>& fill,
                                          const AnsiString& prim, std::vector<TErrLine>& expected) {
    TmDbfTable* t = r.Table();
    // With pasting on, Post stores each row without checks (see PastingChecksNothing), so every
    // faulty row lands in the file.
    r.SetPasting(true);
    int line = 0;
    for (const auto& c : cases) {
      t->Append();
      fill(r.Fields());
      c.Mutate(r.Fields());
      t->Post();
      // Rows are numbered from 1 in append order, the same numbers the walk writes.
      ++line;
      // Each message becomes one expected line for the row, converted to ANSI, with the given
      // Prim.
      for (const std::string& m : c.Logged) expected.push_back({line, Utf8ToAnsi(m), prim});
    }
    // Pasting is switched off again so that the caller's walk runs the checks.
    r.SetPasting(false);
    return expected;
  }
};

TEST_F(TChecksTest, AllowanceRowsArePostedOnlyWhenEveryCheckPasses) {
  auto r = OpenNew<TRegRulesT1>("SOBES08030.dbf", 1);
  TmDbfTable* t = r->Table();
  t->Append();
  FillAllowance(r->Fields());
  t->Post();
  EXPECT_TRUE(Boxes.Calls().empty());
  // The valid fill leaves the series stored as "4506".
  EXPECT_EQ(r->Fields().SDOC->AsString(), "4506");
  // Removed so that ExpectPostingRefuses can end by expecting an empty file.
  t->Delete();
  ExpectPostingRefuses<TRegRulesT1, TT1Fields>(*r, AllowanceCases(),
                                               [](const TT1Fields& f) { FillAllowance(f); });
}

TEST_F(TChecksTest, AllowanceWalkLogsEveryFaultWithTheCertificate) {
  auto r = OpenNew<TRegRulesT1>("SOBES08030.dbf", 1);
  const auto cases = AllowanceCases();
  std::vector<TErrLine> expected;
  ExpectedAndLogged<TRegRulesT1, TT1Fields>(*r, cases, [](const TT1Fields& f) { FillAllowance(f); },
                                            "Св.№:I-АБ123456"_a, expected);
  // The rows whose certificate is changed carry the changed one.
  for (TErrLine& l : expected) {
    // Line counts from 1 while cases count from 0, and the rows were appended in case order.
    const std::string name = cases[std::size_t(l.Line - 1)].Name;
    // Prim is "Св.№:" followed by the series and then the number, so emptying either one drops it
    // from the joined text.
    if (name == "no certificate series") l.Prim = "Св.№:123456"_a;
    if (name == "series with Ё") l.Prim = "Св.№:XII-ЁЖ123456"_a;
    if (name == "no certificate number") l.Prim = "Св.№:I-АБ"_a;
    if (name == "certificate number of five digits") l.Prim = "Св.№:I-АБ12345"_a;
  }
  // Every row is faulty and holds one case, so the count is the number of cases.
  EXPECT_EQ(r->CheckAllRecords(), int(cases.size()));
  EXPECT_EQ(ErrLog(), expected);
  EXPECT_TRUE(Boxes.Calls().empty());
}

TEST_F(TChecksTest, MaternityRowsArePostedOnlyWhenEveryCheckPasses) {
  auto r = OpenNew<TRegRulesP>("MBENF08030.dbf", 2, 2);
  TmDbfTable* t = r->Table();
  t->Append();
  FillMaternity(r->Fields(), 2);
  t->Post();
  EXPECT_TRUE(Boxes.Calls().empty());
  // Removed so that the final record count is 0.
  t->Delete();
  ExpectPostingRefuses<TRegRulesP, TMatFields>(*r, MaternityCases(),
                                               [](const TMatFields& f) { FillMaternity(f, 2); });
}

TEST_F(TChecksTest, MaternityWalkLogsEveryFaultUnderItsKind) {
  auto r = OpenNew<TRegRulesP>("MBENF08030.dbf", 2, 2);
  const auto cases = MaternityCases();
  std::vector<TErrLine> expected{{0, "Реестр \"по беременности и родам\""_a, ""}};
  // The walk sorts the kind by FIO: the surnames keep the cases' order.
  int i = 0;
  r->SetPasting(true);
  for (const auto& c : cases) {
    r->Table()->Append();
    // The surnames share a prefix and end in 'A', 'B', … in case order, so sorting by FIO keeps
    // the cases' order. i advances for every case, "no surname" included.
    const std::string last = "Фамилия" + std::string(1, char('A' + i++));
    FillMaternity(r->Fields(), 2, last.c_str());
    c.Mutate(r->Fields());
    if (std::string(c.Name) == "no surname") r->Fields().LNAME->SetText("");
    r->Table()->Post();
  }
  r->SetPasting(false);
  // The row without a surname sorts first.
  std::vector<std::size_t> order{0};
  for (std::size_t k = 0; k < cases.size(); ++k)
    if (std::string(cases[k].Name) != "no surname") order.push_back(k);
  int line = 0;
  int faulty = 0;
  for (std::size_t k : order) {
    ++line;
    // Rows take their numbers in sorted order, and this list's lines carry no Prim.
    for (const std::string& m : cases[k].Logged) expected.push_back({line, Utf8ToAnsi(m), ""});
    // Every maternity case logs at least one line, so here faulty equals the number of cases.
    if (!cases[k].Logged.empty()) ++faulty;
  }
  // The answer is the number of records with errors, not of kinds.
  EXPECT_EQ(r->CheckAllRecords(), faulty);
  EXPECT_EQ(ErrLog(), expected);
}

TEST_F(TChecksTest, PassportSeriesLosesItsBlanksWhenPostedAndOtherDocumentsNeedNone) {
  auto r = OpenNew<TRegRulesP>("MBENF08030.dbf", 3, 3);
  const TMatFields& f = r->Fields();
  TmDbfTable* t = r->Table();
  t->Append();
  FillMaternity(f, 3);
  f.SDOC->SetAsString("45 06");  // as stored by another program, blanks and all
  t->Post();
  // The blanks are removed when posting, not only by the text handler, which SetAsString bypasses.
  EXPECT_EQ(f.SDOC->AsString(), "4506");
  // Rereads the stored row, showing that the file holds "4506" and not just the edit buffer.
  t->Refresh();
  EXPECT_EQ(f.SDOC->AsString(), "4506");
  // A kind of document outside the series list posts without one.
  t->Append();
  FillMaternity(f, 3);
  f.TDOC->SetAsInteger(5);
  f.SDOC->SetAsString("");
  // For kind 5 the number's form is not checked either: "x" is accepted.
  f.NDOC->SetAsString("x");
  t->Post();
  // Only the blanks go: "4506" with the number "12345" is still refused.
  t->Append();
  FillMaternity(f, 3);
  // Five digits is not a passport number, so the series "4506" alone does not make the row pass.
  f.NDOC->SetAsString("12345");
  EXPECT_THROW(t->Post(), EAbort);
  EXPECT_EQ(BoxTexts(), (std::vector<AnsiString>{"Не верно указан номер паспорта РФ."_a}));
  t->Cancel();
  // Only the two posted rows remain; the refused one was cancelled.
  EXPECT_EQ(t->RecordCount(), 2);
}

TEST_F(TChecksTest, PastingChecksNothing) {
  auto r = OpenNew<TRegRulesT1>("SOBES08030.dbf", 1);
  r->SetPasting(true);
  r->Table()->Append();
  // Even an empty row posts with no box while pasting.
  r->Table()->Post();
  EXPECT_TRUE(Boxes.Calls().empty());
  EXPECT_EQ(r->Table()->RecordCount(), 1);
}

TEST_F(TChecksTest, SickLeaveSheetAndCertificateSeries) {
  // A blank series, empty or all spaces, needs a 12-digit number. 11 digits are refused.
  EXPECT_TRUE(CheckSickLeaveDoc("", "123456789012"));
  EXPECT_TRUE(CheckSickLeaveDoc("  ", "123456789012"));
  EXPECT_FALSE(CheckSickLeaveDoc("", "12345678901"));
  // A two-letter series needs a 7-digit number. 8 digits are refused.
  EXPECT_TRUE(CheckSickLeaveDoc("АБ"_a, "1234567"));
  EXPECT_FALSE(CheckSickLeaveDoc("АБ"_a, "12345678"));
  EXPECT_TRUE(CheckSickLeaveDoc("ab", "1234567"));  // lower-case Latin lies within the codes
  // The series must be two letters: a digit, a third letter or lower-case Cyrillic fails.
  EXPECT_FALSE(CheckSickLeaveDoc("1А"_a, "1234567"));
  EXPECT_FALSE(CheckSickLeaveDoc("АБВ"_a, "1234567"));
  EXPECT_FALSE(CheckSickLeaveDoc("ая"_a, "1234567"));

  // Accepted form: Roman numerals, a hyphen, then two upper-case Cyrillic letters. Latin letters,
  // lower case, Ё, a missing numeral or a third letter are refused.
  EXPECT_TRUE(IsCertSeries("XII-АБ"_a));
  EXPECT_TRUE(IsCertSeries("I-ЯЯ"_a));
  EXPECT_FALSE(IsCertSeries("-АБ"_a));
  EXPECT_FALSE(IsCertSeries("XII-АБВ"_a));
  EXPECT_FALSE(IsCertSeries("XIL-АБ"_a));
  EXPECT_FALSE(IsCertSeries("II-AB"));
  EXPECT_FALSE(IsCertSeries("II-Аб"_a));
  EXPECT_FALSE(IsCertSeries("I-А-"_a));  // the first hyphen counts
  EXPECT_FALSE(IsCertSeries("I-ЁЖ"_a));

  // Exactly n characters, all digits. A blank or a letter fails, and so does a shorter string.
  EXPECT_TRUE(IsDigits("012345", 6));
  EXPECT_FALSE(IsDigits("01234", 6));
  EXPECT_FALSE(IsDigits("01234a", 6));
  EXPECT_FALSE(IsDigits(" 12345", 6));
}

}  // namespace
