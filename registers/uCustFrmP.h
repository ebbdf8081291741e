// TCustFrmP: the common base of the three maternity register windows. The three kinds share one
// monthly file ("MBENFYYMMN.dbf", table version 4); each row carries its kind in RTYPE and each
// window shows only the rows of its own kind:
//   TfrmT2 (ufrmt2.h)  kind 2  benefit for pregnancy and childbirth
//   TFrmT3 (ufrmt3.h)  kind 3  benefit for registering in early pregnancy
//   TFrmT4 (ufrmt4.h)  kind 4  benefit at the birth of a child
// The three windows open the same file, each with its own table object, without exclusive
// access; a row posted in one shows in another at its next refresh. After an import all three
// are refreshed (with their footers), after a pack all three are reopened, and after a logical
// control all three are sorted by FIO again.
//
// The base exports a register number as an XML document through the text template
// "template/<program name>.xml", imports XML documents, and prints with "template/MBENF.frf".
#pragma once

#include "exchange/UImp.h"
#include "registers/uCustFrame.h"

class TRegRulesP;

// The register number of the export or print (1 or 2); one for the three windows.
extern int MatRegNum;

class TCustFrmP : public TCustFrame {
 public:
  TCustFrmP(TComponent* AOwner, int Kind);
  TRegRulesP* RulesP() const;
  bool Exporting() const;

  // The card's own controls (those of other kinds are nullptr).
  TDBEditEh* eBSDOC;
  TDBEditEh* eBNDOC;
  TDBEditEh* eBDDOC;
  TDBEditEh* eDATE;
  TDBNumberEditEh* eRCOEF;
  TDBNumberEditEh* eSUM;
  TDBNumberEditEh* eRSUM = nullptr;  // kind 2
  TDBEditEh* eDAY = nullptr;       // kind 2
  TDBEditEh* eRDAY = nullptr;      // kind 2
  TDBEditEh* eQUANTITY = nullptr;  // kind 4

  // All fields of the current row copied into a new row of this kind, except the amounts.
  void InsertCopy() override;
  // The kind's filter and sort back, on record RecNo, refreshed, the controls enabled.
  void EndExport(int RecNo) override;
  // The rows of register RegNum of all three kinds as an XML document; FileName takes the
  // extension ".xml". "Нет записей для выгрузки." when no row has that number.
  int ExportRegister(AnsiString& FileName, int RegNum) override;
  // The three kinds checked; the number of records with errors. Outside an export the three
  // windows are sorted by FIO afterwards.
  int CheckAllRecords() override;
  void PrintRegister1() override;
  void PrintRegister2() override;
  // Adds the records of a maternity-benefit XML document (no checks), all or none, and
  // refreshes the three windows; "Добавлено записей: %d", then the attributes it skipped for
  // want of a column, named. The series is stored as the card stores it. Records the register
  // holds already, and records the document holds twice, are added again only when the operator
  // says so (registers/uAddOnce.h). A failed import adds nothing, refreshes the windows too, then
  // raises.
  void AddFromFile(const AnsiString& FileName) override;
  // The three tables closed, the file packed, the three opened again.
  void PackTable() override;

  // Runs the XML template over the table, sorted by RTYPE, into FileName.
  void ExportXml(const AnsiString& FileName);
  // The template's own variables: FROM and TO (the sender's and the receiver's names of the
  // settings) and NUM (MatRegNum); other names are left as they are.
  void TXTMovGetVar(TObject* Sender, const AnsiString& Name, AnsiString& Value);
  // Prints register MatRegNum (rows of all three kinds); the view is restored afterwards.
  void PrintRegister();

  // The open windows of kinds 2 to 4 (found through the frame registry), in kind order.
  static std::vector<TCustFrame*> MaternityFrames();
  // Each of them: its table refreshed and its footers recalculated.
  static void RefreshMaternityFrames();
  // Opens or closes the three tables.
  static void SetMaternityActive(bool Active);
  // Each of them sorted by FIO and on its first row.
  static void ResortMaternityFrames();

  // The XML template of the export: "template/" and the program's name with ".xml".
  static AnsiString XmlTemplateName();

 protected:
  void CreateColumns() override;
  // The kind's columns after the common ones.
  virtual void AddKindColumns() = 0;
  void AddCardItems() override;
  AnsiString ExportFilter() const override;
  // The kind's filter and the marked order back, on record RecNo, refreshed.
  void RestoreView(int RecNo) override;
  void dbMainAfterOpen(TDataSet* DataSet);
  void dbMainBeforeClose(TDataSet* DataSet);
  void SetKindFilter();
  // Called by each kind's constructor: the rules made here bound, columns and card made (the
  // kind's own columns and card items need the kind's object).
  void FinishInit();
  int FKind;

 private:
  std::unique_ptr<TRegRules> FPendingRules;
};
