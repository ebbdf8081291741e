// The allowance register's rules: the child, the certificate, the period and the amounts.
#include <bit>
#include <optional>

#include "framework/base/Text.h"
#include "registers/CommVCL.h"
#include "registers/uDM.h"
#include "registers/uRegAmount.h"
#include "registers/uRegRules.h"
#include "storage/mtdbf.h"
#include "storage/smTable.h"

namespace {

constexpr std::string_view kNoCategory = "Не указана категория получателя."_sv;
constexpr std::string_view kNoChildLastName = "Не указана фамилия ребенка."_sv;
constexpr std::string_view kNoChildFirstName = "Не указано имя ребенка."_sv;
constexpr std::string_view kNoBirthDate = "Не указана дата рождения ребенка."_sv;
constexpr std::string_view kBornTooEarly = "Ребенок рожден ранее 01-07-2005."_sv;
constexpr std::string_view kNoChildNumber = "Не указан параметр 'Ребенок по числу рожденных ранее.'"_sv;
constexpr std::string_view kBadCertKind = "Не верно указан тип свидетельства о рождении."_sv;
constexpr std::string_view kNoCertSeries = "Не указана серия свидетельства о рождении."_sv;
constexpr std::string_view kBadCertSeries = "Не верно указана серия свидетельства о рождении."_sv;
constexpr std::string_view kNoCertNumber = "Не указан номер свидетельства о рождении."_sv;
constexpr std::string_view kBadCertNumber = "Не верно указан номер свидетельства о рождении."_sv;
constexpr std::string_view kBadPeriodStart = "Дата начала выплаты раньше 01.01.2007 или не указана."_sv;
constexpr std::string_view kBadPeriodEnd = "Дата окончания выплаты меньше даты начала или неуказана."_sv;
constexpr std::string_view kBornAfterStart = "Ребенок рожден позже даты начала выплат."_sv;
constexpr std::string_view kEndTooLate = "Срок окончания выплаты д.б. не позже "_sv;
constexpr std::string_view kBadCoefficient = "Районный коэффициент д.б. от 1 до 2."_sv;
// The first letter of the three amount messages is the Latin "C".
constexpr std::string_view kPartAboveSum =
    "C" "умма \"в т.ч.\" %f за период [%s-%s] больше суммы выплаты: %f"_sv;
constexpr std::string_view kNoSum = "Не указана сумма выплат."_sv;
constexpr std::string_view kNegativeSum = "Сумма выплат %f за период [%s-%s] меньше нуля."_sv;
constexpr std::string_view kNegativePart = "Сумма \"в т.ч.\" %f за период [%s-%s] меньше нуля."_sv;
constexpr std::string_view kPartMismatch = "C" "умма \"в т.ч.\" %f за период [%s-%s] не равна расчетной: %f"_sv;
constexpr std::string_view kSumMismatch = "C" "умма выплат %f за период [%s-%s] не равна расчетной: %f"_sv;
constexpr std::string_view kSaveAnyway = "Сохранить изменения?"_sv;
constexpr std::string_view kCertNote = "Св.№:"_sv;

TDateTime D(int y, int m, int d) { return EncodeDate(Word(y), Word(m), Word(d)); }

}  // namespace

TRegRulesT1::TRegRulesT1(TComponent* owner, TmDbfTable* table, TDM& dm)
    : TRegRules(table, dm), F(CreateT1Fields(owner, table, dm)) {
  BindBaseHandlers(F);
  for (TField* name : {static_cast<TField*>(F.CHLNAME), static_cast<TField*>(F.CHFNAME),
                       static_cast<TField*>(F.CHMNAME)}) {
    name->OnSetText = [this](TField* f, const AnsiString& t) { DbMainLNAMESetText(f, t); };
    name->OnGetText = [this](TField* f, AnsiString& t, bool d) { DbMainLNAMEGetText(f, t, d); };
  }
  for (TField* date : {F.BDATE, F.DBEG, F.DEND})
    date->OnSetText = [this](TField* f, const AnsiString& t) { DbMainDCERTIFSetText(f, t); };
  F.CHNDOC->OnSetText = [this](TField* f, const AnsiString& t) { dbMainCHNDOCSetText(f, t); };
}

// The mode and tolerance are read by DbMainBeforePost: the mode counts only while logging (posting
// passes 0), while the tolerance goes to CheckAmount in both cases.
void TRegRulesT1::SetControl(int mode, Currency tolerance) {
  FControlMode = mode;
  FControlTol = tolerance;
}

void TRegRulesT1::dbMainCHNDOCSetText(TField* Sender, const AnsiString& Text) {
  // The certificate series is stored as NormalizeCertSeries gives it back, so the series check in
  // DbMainBeforePost sees that form.
  Sender->SetAsString(NormalizeCertSeries(Text));
}

void TRegRulesT1::dbMainCalcFields(TDataSet* DataSet) {
  TRegRules::dbMainCalcFields(DataSet);
  // Joins last, first and middle name with single spaces, so an empty middle name leaves a
  // trailing space.
  F.CFIO->SetAsString(F.CHLNAME->AsString() + " " + F.CHFNAME->AsString() + " " + F.CHMNAME->AsString());
}

void TRegRulesT1::DbMainNewRecord(TDataSet* DataSet) {
  TRegRules::DbMainNewRecord(DataSet);
  // A new row starts with child number 1, certificate kind 1 and category 1, so it already passes
  // those three checks.
  F.CHNUM->SetAsInteger(1);
  F.CHTDOC->SetAsInteger(1);
  F.KATPOL->SetAsInteger(1);
}

Currency TRegRulesT1::CalcPeriodAmount(TDateTime DBEG, TDateTime DEND, Currency RCOEF, int CHNUM,
                                       bool Indexed) {
  TDM& dm = DataModule();
  // Outside CheckAllRecords there is no memo and each amount lookup goes to the data module;
  // during it, lookups for the same count class, indexed flag and date are shared by all rows.
  if (!FAmountMemo)
    return ::CalcPeriodAmount(DBEG, DEND, RCOEF, CHNUM, Indexed,
                              [&dm](int count, bool indexed, TDateTime onDate) {
                                return dm.IndexedAmount(count, indexed, onDate);
                              });
  TAmountMemo& memo = *FAmountMemo;
  return ::CalcPeriodAmount(DBEG, DEND, RCOEF, CHNUM, Indexed,
                            [&dm, &memo](int count, bool indexed, TDateTime onDate) {
                              // Counts of 2 and above share slot 2, giving the memo slots 0, 1 and
                              // 2; a negative count is never cached.
                              const int k = count > 1 ? 2 : count;
                              if (k < 0) return dm.IndexedAmount(count, indexed, onDate);
                              // The key is the date's bit pattern, so only an identical date hits
                              // an entry; try_emplace adds an empty entry only when the key is
                              // missing, and `added` then has it computed once.
                              auto [it, added] = memo[k][indexed].try_emplace(std::bit_cast<std::uint64_t>(onDate));
                              if (added) it->second = dm.IndexedAmount(count, indexed, onDate);
                              return it->second;
                            });
}

TDateTime TRegRulesT1::PaymentEndLimit(TDateTime BDATE) const {
  // The earlier of 18 months after birth and the last day of the register's month: born 15.03.2006
  // gives 15.09.2007, and a register for May 2007 brings it down to 31.05.2007.
  return std::min(IncMonth(BDATE, 18), EndOfMonthDate(TMonthNo(RegMonth()), TYearNo(RegYear())));
}

void TRegRulesT1::AmountMismatch(bool Logging, const AnsiString& Msg) {
  // While logging, a mismatch is only listed; when posting, the operator is asked, and answering
  // No throws EAbort so the post is cancelled with no further message.
  if (Logging) {
    ReportError(true, Msg);
    return;
  }
  // The computed amount may stand on an older year's row: the question says so.
  const AnsiString hint = IndexYearHint(RegYear(), DataModule().IndexLastDate());
  const AnsiString question = hint.empty() ? Msg : Msg + "\r\n" + hint;
  if (!AskYesNo(question + "\r\n" + AnsiString(kSaveAnyway))) throw EAbort();
}

void TRegRulesT1::ReportError(bool Logging, const AnsiString& Msg) {
  if (!Logging) ErrorAbort(Msg);
  // The note is kCertNote followed by the series and then the number, with nothing between them.
  AddErrorLine(Table()->RecNo(), Msg, AnsiString(kCertNote) + F.CHNDOC->AsString() + F.CHSDOC->AsString());
}

void TRegRulesT1::DbMainBeforePost(TDataSet* DataSet) {
  // Only a post made from the card clears the flag, so a logging pass does not undo what that post
  // recorded for PrepareMergedRecord and MergeNote.
  if (!IsLogging()) FAmountFilled = false;
  TRegRules::DbMainBeforePost(DataSet);
  if (Pasting()) return;
  const bool Logging = IsLogging();
  const int Mode = Logging ? FControlMode : 0;
  // Each failed check goes through ReportError; while logging it returns and the checks go on, so
  // one row can add several error lines.
  const auto fail = [&](std::string_view msg) { ReportError(Logging, AnsiString(msg)); };

  if (F.KATPOL->AsInteger() == 0) fail(kNoCategory);
  if (Trim(F.CHLNAME->AsString()).empty()) fail(kNoChildLastName);
  if (Trim(F.CHFNAME->AsString()).empty()) fail(kNoChildFirstName);
  const TDateTime BDATE = F.BDATE->AsDateTime();
  // A date below 1 counts as not given; such a date also fails the next check, so logging lists
  // both lines.
  if (BDATE < 1) fail(kNoBirthDate);
  if (BDATE < D(2005, 7, 1)) fail(kBornTooEarly);
  const int CHNUM = F.CHNUM->AsInteger();
  if (CHNUM < 1) fail(kNoChildNumber);
  const int CHTDOC = F.CHTDOC->AsInteger();
  // Only kinds 1 and 2 are accepted, and only kind 1 gets the series format and six-digit number
  // checks; for kind 2 the series and number just must not be empty.
  if (CHTDOC != 1 && CHTDOC != 2) fail(kBadCertKind);
  const AnsiString series = Trim(F.CHNDOC->AsString());
  if (series.empty()) fail(kNoCertSeries);
  if (CHTDOC == 1 && !IsCertSeries(series)) fail(kBadCertSeries);
  const AnsiString number = Trim(F.CHSDOC->AsString());
  if (number.empty()) fail(kNoCertNumber);
  if (CHTDOC == 1 && !IsDigits(number, 6)) fail(kBadCertNumber);
  const TDateTime DBEG = F.DBEG->AsDateTime();
  const TDateTime DEND = F.DEND->AsDateTime();
  // An empty start date is before 01.01.2007 and fails here, which is why the message also covers
  // a missing date.
  if (DBEG < D(2007, 1, 1)) fail(kBadPeriodStart);
  if (DEND < DBEG) fail(kBadPeriodEnd);
  if (BDATE > DBEG) fail(kBornAfterStart);
  const TDateTime limit = PaymentEndLimit(BDATE);
  if (DEND > limit) fail(AnsiString(kEndTooLate) + DateToStr(limit));
  const double rcoef = F.RCOEF->AsFloat();
  // Both bounds are inclusive: 1.0 and 2.0 pass.
  if (rcoef < 1.0 || rcoef > 2.0) fail(kBadCoefficient);

  const Currency SUM = F.SUM->AsCurrency();
  const Currency RSUM = F.RSUM->AsCurrency();
  const Currency zero;
  // The messages show the dates as the fields' display text, as the operator sees them.
  const AnsiString dbegText = F.DBEG->Text();
  const AnsiString dendText = F.DEND->Text();
  // A negative amount pays nothing: it is refused (posting) or listed (logging), and no amount
  // check after it means anything for the row.
  const bool negativeSum = SUM < zero;
  const bool negativePart = RSUM < zero;
  if (negativeSum) fail(Format(kNegativeSum, SUM, dbegText, dendText));
  if (negativePart) fail(Format(kNegativePart, RSUM, dbegText, dendText));
  if (negativeSum || negativePart) return;
  // A part above the whole amount also ends the checks: SUM 100 with RSUM 150 is reported and
  // nothing is compared with the computation.
  if (SUM >= zero && RSUM > SUM) {
    fail(Format(kPartAboveSum, RSUM, dbegText, dendText, SUM));
    return;
  }
  // The coefficient is read again as Currency for the calculation; the range check above used its
  // float value.
  const Currency RCOEF = F.RCOEF->AsCurrency();
  // The period's amounts, each computed at most once for the row.
  std::optional<Currency> indexed, plain;
  const auto period = [&](bool Indexed) {
    std::optional<Currency>& slot = Indexed ? indexed : plain;
    if (!slot) slot = CalcPeriodAmount(DBEG, DEND, RCOEF, CHNUM, Indexed);
    return *slot;
  };
  // A zero amount is listed as missing while logging; when posting, it is filled with the indexed
  // period amount and nothing is compared, and FAmountFilled records that the amount was computed.
  if (SUM == zero) {
    if (Logging) {
      fail(kNoSum);
    } else {
      F.SUM->SetAsCurrency(period(true));
      FAmountFilled = true;
    }
    return;
  }
  if (SUM > zero) {
    Currency Calc;
    // The part is compared only when it is not zero, and is passed as both the checked value and
    // the part; the whole amount is then compared with RSUM as its part. Calc receives the
    // computed figure for the message, and a No at the first question aborts before the second
    // one.
    if (RSUM != zero && !CheckAmount(Calc, Mode, RSUM, RSUM, FControlTol, period))
      AmountMismatch(Logging, Format(kPartMismatch, RSUM, dbegText, dendText, Calc));
    if (!CheckAmount(Calc, Mode, SUM, RSUM, FControlTol, period))
      AmountMismatch(Logging, Format(kSumMismatch, SUM, dbegText, dendText, Calc));
  }
}

void TRegRulesT1::PrepareMergedRecord() {
  // This applies only after a card post that filled in the amount, never while logging; if any old
  // value is null, the record is left as it is.
  if (!FAmountFilled || IsLogging()) return;
  const auto old = [](const TField* f) { return f->OldValue(); };
  const Variant sum = old(F.SUM), dbeg = old(F.DBEG), dend = old(F.DEND), rcoef = old(F.RCOEF),
                chnum = old(F.CHNUM);
  if (VarIsNull(sum) || VarIsNull(dbeg) || VarIsNull(dend) || VarIsNull(rcoef) || VarIsNull(chnum)) return;
  const Currency stored = Currency::FromDouble(sum.ToDouble());
  // Only the stored amount the merged record holds (not one the operator typed), and not none:
  // an empty one is filled in anyway.
  if (stored == Currency() || F.SUM->AsCurrency() != stored) return;
  const Currency computed = CalcPeriodAmount(
      dbeg.ToDate(), dend.ToDate(), Currency::FromDouble(rcoef.ToDouble()), int(chnum.ToDouble()), true);
  if (computed == stored) F.SUM->Clear();
}

AnsiString TRegRulesT1::MergeNote() const {
  // The note is empty unless the last post filled in the amount; hadAmount (an old value that is
  // present and non-zero) picks the ending.
  if (!FAmountFilled) return AnsiString();
  // Where the card emptied an amount the record had, the emptying is the operator's change and
  // is written over a colleague's amount too: the amount is computed whatever the colleague gave.
  const Variant started = F.SUM->OldValue();
  const bool hadAmount = !VarIsNull(started) && started.ToDouble() != 0;
  return "Сумма, не указанная в карточке, будет рассчитана заново по периоду записываемой записи"_a +
         (hadAmount ? "."_a : ", если другой пользователь не указал свою."_a);
}

// Runs DbMainBeforePost over every row from the first and returns the number of rows that added at
// least one error line: rows adding 2, 0 and 1 lines give 2. FCheckedCount counts the rows
// visited.
int TRegRulesT1::CheckAllRecords() {
  TmDbfTable* table = Table();
  TmemDs* log = DataModule().mtErrLog;
  table->DisableControls();
  const int recNo = table->RecNo();
  int rows = 0;
  FCheckedCount = 0;
  TAmountMemo memo;
  // The memo lives in this frame, so the pointer is reset on both exits before the memo is
  // destroyed.
  FAmountMemo = &memo;
  try {
    table->First();
    ReopenDataSet(log);
    TBusyScope busy(*this);
    int lines = 0;
    for (; !table->Eof(); table->Next()) {
      ++FCheckedCount;
      DbMainBeforePost(table);
      const int now = log->RecordCount();
      // A row counts when the log's record count has grown past the count after the previous row.
      if (now > lines) {
        ++rows;
        lines = now;
      }
    }
  } catch (...) {
    FAmountMemo = nullptr;
    // The cursor returns to its row only if that number is still within the table; controls are
    // enabled again and the exception is rethrown.
    if (recNo >= 1 && recNo <= table->RecordCount()) table->SetRecNo(recNo);
    table->EnableControls();
    throw;
  }
  FAmountMemo = nullptr;
  if (recNo >= 1 && recNo <= table->RecordCount()) table->SetRecNo(recNo);
  table->EnableControls();
  return rows;
}
