// TFrmT1: the register window of kind 1, the monthly register of recipients of the child-care
// allowance up to one and a half years ("SOBESYYMMN.dbf", table version 3). One row is one
// payment to one recipient for one child over a period. Its rules (uRegRules.h, TRegRulesT1)
// check the child, the certificate and the period and compare the amount paid with the computed
// one. It exports a register number as a dBase copy, prints it with "template/dorvik.frf", and
// appends the rows of another allowance file.
#pragma once

#include "registers/uCustFrame.h"

class TRegRulesT1;

// The register number being printed (1 or 2).
extern int PrintRegNum;

class TFrmT1 : public TCustFrame {
 public:
  explicit TFrmT1(TComponent* AOwner);
  static int FrameType() { return 1; }
  int GetFrameType() const override { return FrameType(); }
  TRegRulesT1* RulesT1() const;

  // The card's own controls.
  TDBLookupComboboxEh* eKATPOL;  // LKATPOL, "Категория": a list to choose from
  TDBEditEh* eCHLNAME;
  TDBEditEh* eCHFNAME;
  TDBEditEh* eCHMNAME;
  TDBEditEh* eBDATE;
  TDBEditEh* eCHNUM;
  TDBComboBoxEh* eCHTDOC;
  TDBEditEh* eCHNDOC;
  TDBEditEh* eCHSDOC;
  TDBEditEh* eDBEG;
  TDBEditEh* eDEND;
  TDBNumberEditEh* eRCOEF;
  TDBNumberEditEh* eSUM;
  TDBNumberEditEh* eRSUM;

  // The current row's stored fields but RNUM copied into a new row, except the period and the
  // amounts.
  void InsertCopy() override;
  // Asks the control options first (fmDlgCtrl must close with OK).
  void LogicalControl() override;
  // The rows of register RegNum, in the order shown, into a new dBase file FileName; 0 when
  // FileName is the register's own file. "Нет записей для выгрузки." for an empty table.
  int ExportRegister(AnsiString& FileName, int RegNum) override;
  // The check-all walk with the control options of fmDlgCtrl.
  int CheckAllRecords() override;
  void PrintRegister1() override;
  void PrintRegister2() override;
  // Appends every live row of another allowance file (no checks, no defaults) and says how many;
  // the file is opened for reading only. A file whose header says it is in the Windows page
  // (1251) is read in that page, one marked as the DOS page (866) in that; for a file that names
  // no page, or one the program does not know, the operator is shown its first text beyond ASCII
  // read both ways and says which is right. Nothing is added from the register's own file, from
  // a maternity register, or from a file with a value its column cannot take whole or a
  // character that would come in as another or as «?» (each refused naming the file; the last
  // two also the row and the column). Rows the register holds already, and rows the file holds
  // twice, come in again only when the operator says so (registers/uAddOnce.h); the rows come in
  // all or none, also after a kill. Live rows after those the file's header counts are not
  // added, and the message says how many there are.
  void AddFromFile(const AnsiString& FileName) override;
  void frRptGetValue(const AnsiString& ParName, Variant& ParValue) override;
  // Prints register PrintRegNum through the composite report; the view is restored afterwards.
  void PrintRegister();

 protected:
  AnsiString PeriodHint() const override;
  void CreateColumns() override;
  void AddCardAfterNames() override;
  void AddCardItems() override;
  AnsiString ExportFilter() const override;
  // Unfiltered, re-sorted, back on record RecNo.
  void RestoreView(int RecNo) override;
};
