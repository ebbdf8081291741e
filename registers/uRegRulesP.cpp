// The maternity registers' rules: the document of the payment, the payment date, the kind filter
// and the walk over the three kinds.
#include "framework/base/Text.h"
#include "registers/CommVCL.h"
#include "registers/uDM.h"
#include "registers/uRegRules.h"
#include "storage/mtdbf.h"
#include "storage/smTable.h"

namespace {

constexpr std::string_view kBadSickLeave = "Ошибка в серии или в номере листка нетрудоспособности."_sv;
constexpr std::string_view kPaymentTooEarly = "Дата выплаты раньше 01.01.2008 или не указана."_sv;
constexpr std::string_view kPaymentTooLate = "Дата выплаты позже отчетного периода."_sv;
constexpr std::string_view kNoDays = "Не указано количество дней"_sv;
// Latin "C" first, two blanks before "больше".
constexpr std::string_view kPartAboveSum = "C" "умма \"в т.ч.\" %f  больше суммы выплаты: %f"_sv;
constexpr std::string_view kNoSum = "Не указана сумма выплат."_sv;
constexpr std::string_view kNegativeSum = "Сумма выплат %f меньше нуля."_sv;
constexpr std::string_view kNegativePart = "Сумма \"в т.ч.\" %f меньше нуля."_sv;

// The kind of a sick-leave sheet payment.
constexpr int kChildbirthKind = 2;

}  // namespace

TRegRulesP::TRegRulesP(TComponent* owner, TmDbfTable* table, TDM& dm, int kind)
    : TRegRules(table, dm), F(CreateMatFields(owner, table, dm)), FKind(kind) {
  BindBaseHandlers(F);
  for (TField* date : {F.BDDOC, F.DATE})
    date->OnSetText = [this](TField* f, const AnsiString& t) { DbMainDCERTIFSetText(f, t); };
}

void TRegRulesP::BindTableEvents() {
  TRegRules::BindTableEvents();
  Table()->OnFilterRecord = [this](TDataSet* ds, bool& accept) { MatFilterByRType(ds, accept); };
}

void TRegRulesP::MatFilterByRType(TDataSet* /*DataSet*/, bool& Accept) {
  Accept = F.RTYPE->AsInteger() == FKind;
}

void TRegRulesP::MatCheckFilter(TDataSet* /*DataSet*/, bool& Accept) {
  Accept = F.RTYPE->AsInteger() == FMatRTypeFilter && (!FExporting || F.RNUM->AsInteger() == FMatRegNum);
}

void TRegRulesP::SetMatCheckFilter(int Kind) {
  FMatRTypeFilter = Kind;
  Table()->OnFilterRecord = [this](TDataSet* ds, bool& accept) { MatCheckFilter(ds, accept); };
  Table()->SetFiltered(true);
}

void TRegRulesP::DbMainNewRecord(TDataSet* DataSet) {
  TRegRules::DbMainNewRecord(DataSet);
  F.RTYPE->SetAsInteger(FKind);
}

bool TRegRulesP::CheckSickLeaveDoc() const { return ::CheckSickLeaveDoc(F.BSDOC->AsString(), F.BNDOC->AsString()); }

void TRegRulesP::DbMainBeforePost(TDataSet* DataSet) {
  TRegRules::DbMainBeforePost(DataSet);
  if (Pasting()) return;
  const bool Logging = IsLogging();
  const auto fail = [&](std::string_view msg) { ReportError(Logging, AnsiString(msg)); };
  const int RTYPE = F.RTYPE->AsInteger();
  if (RTYPE == kChildbirthKind && !CheckSickLeaveDoc()) fail(kBadSickLeave);
  const TDateTime paid = F.DATE->AsDateTime();
  if (paid < EncodeDate(2008, 1, 1)) fail(kPaymentTooEarly);
  if (paid > EndOfMonthDate(TMonthNo(RegMonth()), TYearNo(RegYear()))) fail(kPaymentTooLate);
  if (RTYPE == kChildbirthKind && F.DAY->AsInteger() < 1) fail(kNoDays);
  const Currency SUM = F.SUM->AsCurrency();
  const Currency RSUM = F.RSUM->AsCurrency();
  // A negative amount pays nothing: refused or listed, and the amount checks after it stop.
  const bool negativeSum = SUM < Currency();
  const bool negativePart = RSUM < Currency();
  if (negativeSum) fail(Format(kNegativeSum, SUM));
  if (negativePart) fail(Format(kNegativePart, RSUM));
  if (negativeSum || negativePart) return;
  if (SUM >= Currency() && RSUM > SUM) {
    fail(Format(kPartAboveSum, RSUM, SUM));
    return;
  }
  if (SUM == Currency()) fail(kNoSum);
}

int TRegRulesP::CheckAllRecords() {
  TmDbfTable* table = Table();
  TmemDs* log = DataModule().mtErrLog;
  ReopenDataSet(log);
  TBusyScope busy(*this);
  table->DisableControls();
  // The walk leaves the table on the kind filter unless an export restores the view itself.
  const auto restoreView = [&] {
    if (!FExporting) table->OnFilterRecord = [this](TDataSet* ds, bool& accept) { MatFilterByRType(ds, accept); };
  };
  // The act handed over with the register counts the records with errors, as the allowance
  // register's does, not the kinds that have some.
  int rows = 0;
  FCheckedCount = 0;
  try {
    for (int kind = 2; kind <= 4; ++kind) {
      AddErrorLine(0, RegTitle(kind), AnsiString());
      const int before = log->RecordCount();
      table->SortByField(nullptr, false);
      SetMatCheckFilter(kind);
      table->SortByField(F.FIO, false);
      for (table->First(); !table->Eof(); table->Next()) {
        ++FCheckedCount;
        const int lines = log->RecordCount();
        DbMainBeforePost(table);
        if (log->RecordCount() > lines) ++rows;
      }
      if (log->RecordCount() == before) {
        log->Last();
        log->Delete();
      }
    }
  } catch (...) {
    table->EnableControls();
    restoreView();
    throw;
  }
  table->EnableControls();
  restoreView();
  if (!FExporting) table->Refresh();
  return rows;
}
