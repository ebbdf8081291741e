// The rules of the register windows, without a window: the field handlers that normalise typed
// values, the new-record defaults, the record checks run before every post and during the
// logical control, the report of a failed check, and the walk over all records.
//
// One rules object serves one register window and its table (dbMain):
//   TRegRulesT1  the allowance register (kind 1, table version 3)
//   TRegRulesP   one of the three maternity registers (kinds 2 to 4, table version 4)
// It makes the layout's fields on the table (uRegLayout.h) and binds their text handlers; the
// window binds the table's BeforePost, OnNewRecord and OnCalcFields to the handlers here (or
// lets BindTableEvents do it). The rules object must outlive every use of the table's fields
// and events.
//
// Posting and logging. DbMainBeforePost runs in one of two ways, told apart by the table's
// state:
//   posting (dsEdit, dsInsert): the first failed check shows its message in an error box and
//     aborts the post silently (EAbort); the row stays in edit;
//   logging (any other state: CheckAllRecords walks the rows in dsBrowse): every failed check
//     appends a line to the data module's error list mtErrLog and the checks go on.
// A check marked "stop" ends the row's checks in both ways. While Pasting is set no check runs.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <string_view>

#include "framework/base/Format.h"
#include "registers/uRegLayout.h"

class TDM;
class TmDbfTable;

// ---- Helpers of the checks ---------------------------------------------------------------------------
// The register's month: characters 8-9 of the file name without directory, as a number ("07" is
// 7); its year: 2000 plus characters 6-7. EConvertError when they are not digits.
int RegMonthOf(std::string_view fileName);
int RegYearOf(std::string_view fileName);
// Text is exactly N characters, each "0" to "9".
bool IsDigits(std::string_view Text, int N);
// A birth-certificate series: a "-" (the first one) at position P >= 2 with exactly two
// characters after it; every character before it one of "I", "V", "X"; the two after it
// upper-case Cyrillic letters (1251 codes 192 to 223, so not "Ё"). «XII-АБ» is one.
bool IsCertSeries(std::string_view S);
// The sick-leave sheet of a maternity row of kind 2: with the series BSDOC trimmed empty, the
// number BNDOC must be 12 characters long; with a series of two characters each of code 65 to
// 223 (1251), 7 characters long; any other series fails.
bool CheckSickLeaveDoc(std::string_view BSDOC, std::string_view BNDOC);
// The title of a maternity kind (2 to 4) in the error list.
AnsiString RegTitle(int Kind);

// ---- TRegRules: what every register kind shares ----------------------------------------------------------
class TRegRules {
 public:
  virtual ~TRegRules();
  TRegRules(const TRegRules&) = delete;
  TRegRules& operator=(const TRegRules&) = delete;

  // The register kind: 1 to 4.
  virtual int FrameType() const = 0;
  TmDbfTable* Table() const { return FTable; }
  TDM& DataModule() const { return FDM; }
  const TRegFields& BaseFields() const { return *FBase; }

  // The register file the window shows; its name gives the register's month and year.
  const AnsiString& FileName() const { return FFileName; }
  void SetFileName(const AnsiString& value) { FFileName = value; }
  int RegMonth() const { return RegMonthOf(FFileName); }
  int RegYear() const { return RegYearOf(FFileName); }

  // Whether a blank value of `field` is no value the register takes from a file or a document:
  // the payment's amount (SUM), which every kind's checks ask for ("Не указана сумма выплат.";
  // the allowance card computes an empty one on posting, which an add, copying rows without the
  // checks, does not). A blank part above the norms (RSUM) is none, as the card leaves it; the
  // coefficient is no amount, and the logical control lists a missing one.
  bool AmountRequired(const TField* field) const;

  // While set, DbMainBeforePost checks nothing (an add from a file is under way).
  bool Pasting() const { return FPasting; }
  // The record is merged after an edit conflict and is to be checked again: what was answered on
  // this post holds for it.
  void RecheckMerged() {
    FRecheckingMerged = true;
    PrepareMergedRecord();
  }
  void SetPasting(bool value) { FPasting = value; }

  // Told true when a long walk starts and false when it ends (the window shows the hourglass).
  std::function<void(bool busy)> OnBusy;

  // Binds BeforePost, OnNewRecord and OnCalcFields of the table to the handlers below (and, for
  // a maternity register, OnFilterRecord to its kind filter). A post, once DbMainBeforePost lets
  // it through, asks about words of the record that mix Latin and Cyrillic letters
  // (AskMixedWordsOnPost), unless Pasting is set.
  virtual void BindTableEvents();

  // ---- Field handlers ------------------------------------------------------------------------------
  // Name rule (LNAME, FNAME, MNAME and the child's names): trimmed and lower-cased, its first
  // character upper-cased, cut at 40; after the first "-", the rest trimmed and its first
  // character upper-cased too («иванова - петрова» gives «Иванова-Петрова»).
  void DbMainLNAMESetText(TField* Sender, const AnsiString& Text);
  // The stored text, unchanged.
  void DbMainLNAMEGetText(TField* Sender, AnsiString& Text, bool DisplayText);
  // SDOC: the text without its blanks (StoredSeries).
  void DbMainSDOCSetText(TField* Sender, const AnsiString& Text);
  // The identity document's series as the register stores it, whichever way it enters (the card,
  // a paste, a file, a document): without its blanks («28 04» is «2804»).
  static AnsiString StoredSeries(std::string_view Text);
  // Number rule (SUM, RSUM, RCOEF): "," and "." are both the decimal point; blank text clears
  // the field; text that is not a number raises the field's conversion error and stores nothing.
  void dbMainRCOEFSetText(TField* Sender, const AnsiString& Text);
  // Date rule: the blank mask text "  .  .    " stores no date; other text goes through the
  // field's own conversion (a date that does not exist raises its conversion error).
  void DbMainDCERTIFSetText(TField* Sender, const AnsiString& Text);

  // ---- Table events ---------------------------------------------------------------------------------
  // FIO := LNAME + " " + FNAME + " " + MNAME.
  virtual void dbMainCalcFields(TDataSet* DataSet);
  // Defaults: every 32-bit integer field 0, TDOC 14, RCOEF 1.00 then the configured "RCOEF"
  // (empty, or not a number: RCOEF empty), RNUM 1.
  virtual void DbMainNewRecord(TDataSet* DataSet);
  // The recipient checks (see the header comment for posting and logging).
  virtual void DbMainBeforePost(TDataSet* DataSet);

  // A record merged after a post refused as overtaken (the stored record's values with those the
  // operator changed, table in edit, its old values the stored record's), before the checks run
  // on it: a value the checks filled in on the refused post, which the stored record holds as the
  // same checks fill it in for that record, is left for them to fill in again for the merged one.
  // The base has none.
  virtual void PrepareMergedRecord() {}
  // What writing over such a record does besides keeping the fields the operator did not change,
  // as the question says it (empty: nothing).
  virtual AnsiString MergeNote() const { return AnsiString(); }

  // A failed check: posting, the error box and the silent abort; logging, one line in mtErrLog
  // with LINE the table's record number, ERRTXT the message, PRIM empty.
  virtual void ReportError(bool Logging, const AnsiString& Msg);
  // Every row checked in logging mode; the answer is the number of rows with at least one error
  // line. The base checks nothing and answers 0.
  virtual int CheckAllRecords() { return 0; }
  // The records the last CheckAllRecords checked (the protocol says how many).
  int CheckedCount() const { return FCheckedCount; }

  // True when the table is neither in dsEdit nor in dsInsert.
  bool IsLogging() const;

 protected:
  TRegRules(TmDbfTable* table, TDM& dm);
  // Binds the text handlers of the common fields; the kinds call it once their fields exist.
  void BindBaseHandlers(TRegFields& fields);
  // The records a walk checked, counted by the kinds' CheckAllRecords.
  int FCheckedCount = 0;
  // Appends one line to mtErrLog.
  void AddErrorLine(int Line, const AnsiString& Msg, const AnsiString& Prim);
  // Calls OnBusy(true) now and OnBusy(false) when it goes.
  class TBusyScope {
   public:
    explicit TBusyScope(const TRegRules& rules);
    ~TBusyScope();

   private:
    const TRegRules& FRules;
  };

 private:
  TmDbfTable* FTable;
  TDM& FDM;
  TRegFields* FBase = nullptr;
  AnsiString FFileName;
  bool FPasting = false;
  // The merged record of an edit conflict is checked again (the post's BeforePost runs once more),
  // and what the operator answered about mixed words on this post.
  bool FRecheckingMerged = false;
  bool FMixedReplaced = false;
};

// ---- TRegRulesT1: the allowance register ---------------------------------------------------------------
class TRegRulesT1 : public TRegRules {
 public:
  // Makes the version-3 fields on `table` (closed), owned by `owner`.
  TRegRulesT1(TComponent* owner, TmDbfTable* table, TDM& dm);
  int FrameType() const override { return 1; }
  const TT1Fields& Fields() const { return F; }

  // The control options of the logical control (mode 1 to 3 and the tolerance); posting always
  // uses mode 0 and 0.02. At start mode 1 and 0.02, as the control dialog starts.
  int ControlMode() const { return FControlMode; }
  Currency ControlTolerance() const { return FControlTol; }
  void SetControl(int mode, Currency tolerance);

  // CHNDOC: NormalizeCertSeries of the text.
  void dbMainCHNDOCSetText(TField* Sender, const AnsiString& Text);

  void dbMainCalcFields(TDataSet* DataSet) override;
  // The base's defaults, then CHNUM 1, CHTDOC 1, KATPOL 1.
  void DbMainNewRecord(TDataSet* DataSet) override;
  // The recipient checks, then the allowance checks (a negative amount refused among them).
  // Posting with no amount (SUM 0) fills in the period's amount.
  void DbMainBeforePost(TDataSet* DataSet) override;
  // The amount filled in on the refused post (the card's «Сумма» left empty): when the stored
  // record's amount is the period's amount the checks compute for the stored record (its own
  // save filled it in, or it was typed alike), the merged record's amount is emptied, and the
  // checks compute it for the merged record's period, coefficient and child. An amount another
  // user typed otherwise is kept (and the checks ask about it).
  void PrepareMergedRecord() override;
  // Said after the refused post filled in the amount: the card's empty «Сумма» is computed for
  // the record written, unless the other user gave an amount of their own.
  AnsiString MergeNote() const override;
  // As the base's; the error-list line gets PRIM "Св.№:" + CHNDOC + CHSDOC.
  void ReportError(bool Logging, const AnsiString& Msg) override;
  // Empties mtErrLog and checks every row in the table's current order and filter; the record
  // number is restored. Answers the number of rows with at least one error line.
  int CheckAllRecords() override;

  // The period's amount from the data module's indexation table.
  Currency CalcPeriodAmount(TDateTime DBEG, TDateTime DEND, Currency RCOEF, int CHNUM, bool Indexed);
  // The earlier of BDATE + 18 months and the last day of the register's month.
  TDateTime PaymentEndLimit(TDateTime BDATE) const;
  // Posting: asks Msg + "Сохранить изменения?"; No aborts the post silently, Yes lets it go on.
  // Logging: ReportError.
  void AmountMismatch(bool Logging, const AnsiString& Msg);

 private:
  TT1Fields F;
  // The last posting filled in the amount (SUM was 0).
  bool FAmountFilled = false;
  int FControlMode = 1;
  Currency FControlTol = Currency::FromRaw(200);
  // While CheckAllRecords walks: the monthly amounts already looked up, by multiplier (the child
  // number as the amount counts it: 0, 1, or 2 for any number above 1), indexing and date. The
  // indexation table does not change during a walk, and most rows ask for the same few months.
  using TAmountMemo = std::unordered_map<std::uint64_t, Currency>[3][2];
  TAmountMemo* FAmountMemo = nullptr;
};

// ---- TRegRulesP: one maternity register ----------------------------------------------------------------
class TRegRulesP : public TRegRules {
 public:
  // Makes the version-4 fields on `table` (closed), owned by `owner`, for kind 2, 3 or 4.
  TRegRulesP(TComponent* owner, TmDbfTable* table, TDM& dm, int kind);
  int FrameType() const override { return FKind; }
  const TMatFields& Fields() const { return F; }

  // Set while an export runs: the check filter then tests the register number too, and
  // CheckAllRecords leaves the view to the export.
  bool Exporting() const { return FExporting; }
  void SetExporting(bool value) { FExporting = value; }
  // The register number of the export or print.
  int MatRegNum() const { return FMatRegNum; }
  void SetMatRegNum(int value) { FMatRegNum = value; }
  int MatRTypeFilter() const { return FMatRTypeFilter; }

  // Filters (OnFilterRecord): the window's own kind; the kind being checked (and, while
  // exporting, the register number exported).
  void MatFilterByRType(TDataSet* DataSet, bool& Accept);
  void MatCheckFilter(TDataSet* DataSet, bool& Accept);
  // MatRTypeFilter := Kind, OnFilterRecord := MatCheckFilter, Filtered := True.
  void SetMatCheckFilter(int Kind);

  void BindTableEvents() override;
  // The base's defaults, then RTYPE := the kind.
  void DbMainNewRecord(TDataSet* DataSet) override;
  // The recipient checks, then the maternity checks (a negative amount refused among them).
  void DbMainBeforePost(TDataSet* DataSet) override;
  // For kinds 2, 3, 4 in turn: a title line (LINE 0), the rows of the kind (of the exported
  // register number while exporting) sorted by FIO, each checked; a title without lines is
  // removed. Answers the number of rows with at least one error line. Unless exporting, the table ends on the
  // window's kind filter, refreshed (the window re-sorts the three maternity windows).
  int CheckAllRecords() override;
  // CheckSickLeaveDoc of the current row.
  bool CheckSickLeaveDoc() const;

 private:
  TMatFields F;
  int FKind;
  bool FExporting = false;
  int FMatRegNum = 1;
  int FMatRTypeFilter = 0;
};
