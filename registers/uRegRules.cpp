// The rules every register kind shares: field handlers, defaults, recipient checks, the error
// report, and the helpers of the kinds' checks.
#include "registers/uRegRules.h"

#include <algorithm>
#include <utility>

#include "framework/base/Text.h"
#include "framework/data/DB.h"
#include "registers/CommVCL.h"
#include "registers/uDM.h"
#include "registers/uLookAlikeAsk.h"
#include "storage/mtdbf.h"
#include "storage/smTable.h"

namespace {

constexpr std::string_view kNoLastName = "Не указана фамилия получателя."_sv;
constexpr std::string_view kNoFirstName = "Не указано имя получателя."_sv;
constexpr std::string_view kNoAddress = "Не указан адрес получателя."_sv;
constexpr std::string_view kNoDocType = "Не указан тип удостоверения личности."_sv;
constexpr std::string_view kBadDocType = "Не верный код удостоверения личности."_sv;
constexpr std::string_view kNoDocSeries = "Не указана серия удостоверения личности."_sv;
constexpr std::string_view kNoDocNumber = "Не указана номер удостоверения личности."_sv;
constexpr std::string_view kBadPassportSeries = "Не верно указана серия паспорта РФ."_sv;
constexpr std::string_view kBadPassportNumber = "Не верно указан номер паспорта РФ."_sv;

// The passport of the Russian Federation in mtUL.
constexpr int kRussianPassport = 14;

// Document kinds that carry a series.
bool SeriesRequired(int tdoc) {
  return (tdoc >= 1 && tdoc <= 4) || (tdoc >= 6 && tdoc <= 8) || (tdoc >= 14 && tdoc <= 17);
}

// Reads the two characters at 1-based position `at` of the name part of fileName as a number.
int NamePairOf(std::string_view fileName, int at) {
  const AnsiString name = ExtractFileName(fileName);
  return StrToInt(Copy(name, at, 2));
}

// A typed number: "," and "." both stand for the decimal point. False when the text is not one.
bool ParseTypedNumber(const AnsiString& text, double& value) {
  AnsiString t = Trim(text);
  const char separator = FormatSettings().DecimalSeparator;
  std::replace(t.begin(), t.end(), ',', separator);
  std::replace(t.begin(), t.end(), '.', separator);
  return TryStrToFloat(t, value);
}

}  // namespace

// ---- Helpers -------------------------------------------------------------------------------------------

int RegMonthOf(std::string_view fileName) { return NamePairOf(fileName, 8); }

int RegYearOf(std::string_view fileName) { return 2000 + NamePairOf(fileName, 6); }

bool IsDigits(std::string_view Text, int N) {
  return static_cast<int>(Text.size()) == N &&
         std::all_of(Text.begin(), Text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsCertSeries(std::string_view S) {
  const std::size_t hyphen = S.find('-');
  if (hyphen == std::string_view::npos || hyphen < 1 || S.size() != hyphen + 3) return false;
  for (std::size_t i = 0; i < hyphen; ++i)
    if (S[i] != 'I' && S[i] != 'V' && S[i] != 'X') return false;
  for (std::size_t i = hyphen + 1; i < S.size(); ++i) {
    const auto code = static_cast<unsigned char>(S[i]);
    if (code < 192 || code > 223) return false;
  }
  return true;
}

bool CheckSickLeaveDoc(std::string_view BSDOC, std::string_view BNDOC) {
  const AnsiString S = Trim(BSDOC);
  if (S.empty()) return BNDOC.size() == 12;
  if (S.size() == 2 && std::all_of(S.begin(), S.end(), [](char c) {
        const auto code = static_cast<unsigned char>(c);
        return code >= 65 && code <= 223;
      }))
    return BNDOC.size() == 7;
  return false;
}

AnsiString RegTitle(int Kind) {
  switch (Kind) {
    case 2:
      return "Реестр \"по беременности и родам\""_a;
    case 3:
      return "Реестр \"в ранние сроки \""_a;
    case 4:
      return "Реестр \"при рождении\""_a;
    default:
      return AnsiString();
  }
}

// ---- TRegRules -----------------------------------------------------------------------------------------

TRegRules::TRegRules(TmDbfTable* table, TDM& dm) : FTable(table), FDM(dm) {}

TRegRules::~TRegRules() = default;

TRegRules::TBusyScope::TBusyScope(const TRegRules& rules) : FRules(rules) {
  if (FRules.OnBusy) FRules.OnBusy(true);
}

TRegRules::TBusyScope::~TBusyScope() {
  if (FRules.OnBusy) FRules.OnBusy(false);
}

void TRegRules::BindBaseHandlers(TRegFields& fields) {
  FBase = &fields;
  for (TField* name : {static_cast<TField*>(fields.LNAME), static_cast<TField*>(fields.FNAME),
                       static_cast<TField*>(fields.MNAME)}) {
    name->OnSetText = [this](TField* f, const AnsiString& t) { DbMainLNAMESetText(f, t); };
    name->OnGetText = [this](TField* f, AnsiString& t, bool d) { DbMainLNAMEGetText(f, t, d); };
  }
  fields.SDOC->OnSetText = [this](TField* f, const AnsiString& t) { DbMainSDOCSetText(f, t); };
  for (TField* number : {fields.SUM, fields.RSUM, fields.RCOEF})
    number->OnSetText = [this](TField* f, const AnsiString& t) { dbMainRCOEFSetText(f, t); };
}

void TRegRules::BindTableEvents() {
  FTable->BeforePost = [this](TDataSet* ds) {
    const bool recheck = std::exchange(FRecheckingMerged, false);
    DbMainBeforePost(ds);
    // A record the checks let through is asked about its words that mix Latin and Cyrillic
    // letters (uLookAlikeAsk.h); an add from a file asks about its own once. A merged record
    // checked again after an edit conflict (built from the edit as typed) gets the answer this
    // post was given, without the question again.
    if (FPasting || IsLogging()) return;
    if (recheck)
      AskMixedWordsOnPost(ds, FMixedReplaced);
    else
      FMixedReplaced = AskMixedWordsOnPost(ds);
  };
  FTable->OnNewRecord = [this](TDataSet* ds) { DbMainNewRecord(ds); };
  FTable->OnCalcFields = [this](TDataSet* ds) { dbMainCalcFields(ds); };
}

bool TRegRules::AmountRequired(const TField* field) const { return FBase && field && field == FBase->SUM; }

bool TRegRules::IsLogging() const {
  const TDataSetState s = FTable->State();
  return s != dsEdit && s != dsInsert;
}

// ---- Field handlers ------------------------------------------------------------------------------------

void TRegRules::DbMainLNAMESetText(TField* Sender, const AnsiString& Text) {
  const AnsiString S = AnsiLowerCase(Trim(Text));
  if (S.empty()) {
    Sender->SetAsString(AnsiString());
    return;
  }
  Sender->SetAsString(AnsiUpperChar(S[0]) + Copy(S, 2, 39));
  // Only the first hyphen counts; the blanks round it go.
  const int P = Pos("-", S);
  if (P == 0) return;
  const AnsiString R = Trim(Copy(S, P + 1, 40));
  if (R.empty()) return;
  Sender->SetAsString(Trim(Copy(Sender->AsString(), 1, P - 1)) + "-" + AnsiUpperChar(R[0]) + Copy(R, 2, 39));
}

void TRegRules::DbMainLNAMEGetText(TField* Sender, AnsiString& Text, bool /*DisplayText*/) {
  Text = Sender->AsString();
}

void TRegRules::DbMainSDOCSetText(TField* Sender, const AnsiString& Text) {
  Sender->SetAsString(StoredSeries(Text));
}

AnsiString TRegRules::StoredSeries(std::string_view Text) { return RemoveSpaces(Text); }

void TRegRules::dbMainRCOEFSetText(TField* Sender, const AnsiString& Text) {
  if (Trim(Text).empty()) {
    Sender->Clear();
    return;
  }
  double value = 0;
  if (!ParseTypedNumber(Text, value))
    DatabaseErrorFmt(dbtext::SInvalidFloatValue, {Text, Sender->DisplayName()});
  Sender->SetAsFloat(value);
}

void TRegRules::DbMainDCERTIFSetText(TField* Sender, const AnsiString& Text) {
  if (Text == kBlankDateText)
    Sender->SetAsFloat(0);
  else
    Sender->SetAsString(Text);
}

// ---- Table events --------------------------------------------------------------------------------------

void TRegRules::dbMainCalcFields(TDataSet* /*DataSet*/) {
  const TRegFields& f = *FBase;
  f.FIO->SetAsString(f.LNAME->AsString() + " " + f.FNAME->AsString() + " " + f.MNAME->AsString());
}

void TRegRules::DbMainNewRecord(TDataSet* /*DataSet*/) {
  for (TField* field : *FTable->Fields())
    if (field->FieldKind() == fkData && field->DataType() == ftInteger) field->SetAsInteger(0);
  const TRegFields& f = *FBase;
  f.TDOC->SetAsInteger(kRussianPassport);
  f.RCOEF->SetAsFloat(1.00);
  // The configured coefficient replaces it; an empty setting, or one that is not a number,
  // leaves the coefficient empty, and check 16 asks for it.
  double configured = 0;
  if (ParseTypedNumber(FDM.GetCfgValue("RCOEF"), configured))
    f.RCOEF->SetAsFloat(configured);
  else
    f.RCOEF->Clear();
  f.RNUM->SetAsInteger(1);
}

void TRegRules::DbMainBeforePost(TDataSet* /*DataSet*/) {
  if (FPasting) return;
  const bool Logging = IsLogging();
  const TRegFields& f = *FBase;
  if (Trim(f.LNAME->AsString()).empty()) ReportError(Logging, AnsiString(kNoLastName));
  if (Trim(f.FNAME->AsString()).empty()) ReportError(Logging, AnsiString(kNoFirstName));
  if (Trim(f.ADDRESS->AsString()).empty()) ReportError(Logging, AnsiString(kNoAddress));
  const int tdoc = f.TDOC->AsInteger();
  if (tdoc == 0)
    ReportError(Logging, AnsiString(kNoDocType));
  else if (tdoc < 1 || tdoc > 19)
    ReportError(Logging, AnsiString(kBadDocType));
  if (SeriesRequired(tdoc) && Trim(f.SDOC->AsString()).empty()) ReportError(Logging, AnsiString(kNoDocSeries));
  if (Trim(f.NDOC->AsString()).empty()) ReportError(Logging, AnsiString(kNoDocNumber));
  if (!Logging) f.SDOC->SetAsString(StoredSeries(f.SDOC->AsString()));
  if (tdoc == kRussianPassport) {
    if (!IsDigits(Trim(f.SDOC->AsString()), 4)) ReportError(Logging, AnsiString(kBadPassportSeries));
    // The number is tested as stored, blanks included.
    if (!IsDigits(f.NDOC->AsString(), 6)) ReportError(Logging, AnsiString(kBadPassportNumber));
  }
}

void TRegRules::ReportError(bool Logging, const AnsiString& Msg) {
  if (!Logging) ErrorAbort(Msg);
  AddErrorLine(FTable->RecNo(), Msg, AnsiString());
}

void TRegRules::AddErrorLine(int Line, const AnsiString& Msg, const AnsiString& Prim) {
  TmemDs* log = FDM.mtErrLog;
  log->Append();
  log->FieldByName("LINE")->SetAsInteger(Line);
  log->FieldByName("ERRTXT")->SetAsString(Msg);
  log->FieldByName("PRIM")->SetAsString(Prim);
  log->Post();
}
