// TDlgParam: the export parameters dialog. It asks which register number of the file to export
// and holds the number and date of the act of transfer that the act prints. Created once at
// start-up and kept: the act's number and date typed last stay; the register choice is reset to
// "Реестр №1" at every export.
#pragma once

#include "framework/ui/Forms.h"
#include "framework/ui/Mask.h"
#include "framework/ui/StdCtrls.h"

class TDlgParam : public TForm {
 public:
  explicit TDlgParam(TComponent* AOwner);
  ~TDlgParam() override;

  TGroupBox* GroupBox1;  // "Номер реестра для выгрузки"
  TComboBox* eRNUM;      // "Реестр №1", "Реестр №2"
  TGroupBox* GroupBox2;  // "Реквизиты акта"
  TEdit* eNDOC;          // "№": the act's number
  TMaskEdit* eDDOC;      // "от": the act's date, dd.mm.yyyy
  TButton* OKBtn;        // "Экспорт"
  TButton* CancelBtn;    // "Отмена"

  // The register combo reset to its first item, the dialog shown modally; true on OK.
  bool Execute();
  // The register number chosen: the item's index plus 1.
  int RegNum();
  AnsiString ActNumber() const;
  AnsiString ActDate() const;

  // Converts the act date; a text that is no date shows "Не верная дата '%s'" and keeps the
  // dialog open, else the dialog closes with OK.
  void OKBtnClick(TObject* Sender);
  void CancelBtnClick(TObject* Sender);
};

extern TDlgParam* DlgParam;
