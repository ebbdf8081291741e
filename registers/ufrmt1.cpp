/*
 * Builds the allowance register window on top of TCustFrame. The constructor hands TRegRulesT1
 * rules, bound to dbMain and the data module, to InitFrame, and the overridden hooks supply the
 * grid columns, the card editors, the export filter and the print template. Logical control runs
 * through fmDlgCtrl: LogicalControl needs OK before the base walk, and CheckAllRecords pushes the
 * dialog's mode and tolerance into the rules each time. Printing sets the global PrintRegNum
 * before PrintRegister loads "template/dorvik.frf" into the composite report.
 */
#include "registers/ufrmt1.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "exchange/UImp.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "registers/CommVCL.h"
#include "registers/uAddFromFile.h"
#include "registers/uDM.h"
#include "registers/uRegAmount.h"
#include "registers/udlgctrl.h"
#include "registers/uRegLayout.h"
#include "registers/uRegReport.h"
#include "registers/uRegRules.h"
#include "storage/mtdbf.h"

// Starts at 1. PrintRegister1 and PrintRegister2 overwrite it before PrintRegister reads it.
int PrintRegNum = 1;

TFrmT1::TFrmT1(TComponent* AOwner) : TCustFrame(AOwner) {
  SetName("FrmT1");
  // The rules dereference DM, so construction stops here rather than building rules on a null
  // module.
  if (!DM) throw Exception("The data module must exist before a register window");
  auto rules = std::make_unique<TRegRulesT1>(this, dbMain, *DM);
  // FormCreate: the conversion of older files shows its progress on status panel 1.
  BindTableConversion(kAllowanceVersion);
  // InitFrame takes ownership of the rules that the unique_ptr held until now.
  InitFrame(std::move(rules));
  SetUpFooter();
  grdMain->SumList()->SetActive(true);
}

TRegRulesT1* TFrmT1::RulesT1() const { return static_cast<TRegRulesT1*>(Rules()); }

void TFrmT1::CreateColumns() {
  AddColumn("RNUM", "Номер реестра"_a, 53, true);
  AddColumn("FIO", "Получатель пособия|ФИО"_a, 281, true);
  AddColumn("LKATPOL", "Получатель пособия|Категория"_a, 70, true);
  AddColumn("ADDRESS", "Получатель пособия|Адрес"_a, 337, true);
  AddColumn("LTDOC", "Удостоверение личности|Тип"_a, 295, true);
  AddColumn("SDOC", "Удостоверение личности|Серия"_a, 92, true);
  AddColumn("NDOC", "Удостоверение личности|Номер"_a, 97, true);
  AddColumn("CFIO", "Ребенок|ФИО"_a, 324, true);
  AddColumn("CHNUM", "Ребенок|по числ. рожд."_a, 52, true);
  AddColumn("BDATE", "Ребенок|Дата рождения"_a, 72, true);
  AddColumn("CHTDOC", "Свидетельство о рождении|Тип"_a, 26, true);
  AddColumn("CHNDOC", "Свидетельство о рождении|Серия"_a, 90, true);
  AddColumn("CHSDOC", "Свидетельство о рождении|Номер"_a, 96, true);
  AddColumn("DBEG", "Выплаты|Период|с"_a, 72, true);
  AddColumn("DEND", "Выплаты|Период|по"_a, 69, true);
  AddColumn("RCOEF", "Выплаты|Р. Коэфф."_a, 43, true);
  AddColumn("SUM", "Выплаты|Сумма|всего"_a, 88, true, true);
  AddColumn("RSUM", "Выплаты|Сумма| в т.ч. сверх уст. норм"_a, 83, true, true);
}

void TFrmT1::AddCardAfterNames() {
  eKATPOL = new TDBLookupComboboxEh(this);
  eKATPOL->SetName("eKATPOL");
  CardControl("Категория"_a, eKATPOL, 120);
  BindCardControl(eKATPOL, "LKATPOL");
}

void TFrmT1::AddCardItems() {
  CardSection("Ребенок"_a);
  eCHLNAME = CardEdit("Фамилия"_a, "CHLNAME", 220);
  eCHFNAME = CardEdit("Имя"_a, "CHFNAME", 220);
  eCHMNAME = CardEdit("Отчество"_a, "CHMNAME", 220);
  eBDATE = CardEdit("Дата рождения"_a, "BDATE", 80);
  eCHNUM = CardEdit("По числу рожденных ранее"_a, "CHNUM", 40, 2);
  CardSection("Свидетельство о рождении"_a);
  eCHTDOC = new TDBComboBoxEh(this);
  eCHTDOC->SetName("eCHTDOC");
  eCHTDOC->Items()->Add("Российское свидетельство о рождении"_a);
  eCHTDOC->Items()->Add("Иностранное свидетельство о рождении"_a);
  // The field stores the key at the same index as the shown item: "1" for a Russian certificate,
  // "2" for a foreign one.
  eCHTDOC->KeyItems()->Add("1");
  eCHTDOC->KeyItems()->Add("2");
  eCHTDOC->DropDownBox()->SetAutoDrop(true);
  CardControl("Тип"_a, eCHTDOC, 220);
  BindCardControl(eCHTDOC, "CHTDOC");
  eCHNDOC = CardEdit("Серия"_a, "CHNDOC", 100);
  eCHSDOC = CardEdit("Номер"_a, "CHSDOC", 100);
  CardSection("Выплаты"_a);
  eDBEG = CardEdit("Начало"_a, "DBEG", 80);
  eDEND = CardEdit("Окончание"_a, "DEND", 80);
  eRCOEF = CardCoefEdit("Районный коэфф."_a);
  eSUM = CardAmountEdit("Сумма"_a, "SUM", 100);
  eRSUM = CardAmountEdit("в т.ч."_a, "RSUM", 100);
  eRSUM->SetHint("в т.ч. сверх установленных норм (руб., коп.)"_a);
  eRSUM->SetShowHint(true);
}

AnsiString TFrmT1::ExportFilter() const {
  return "Файлы реестров до 1.5 лет (архив)|SOBES*.rar;SOBES*.zip;SOBES*.dbf"_a;
}

void TFrmT1::InsertCopy() { InsertCopyExcept({"RNUM", "DBEG", "DEND", "RSUM", "SUM"}); }

void TFrmT1::LogicalControl() {
  // If there is no dialog, or it closes with anything but OK, the control is skipped entirely.
  if (!fmDlgCtrl || fmDlgCtrl->ShowModal() != mrOk) return;
  TCustFrame::LogicalControl();
}

int TFrmT1::CheckAllRecords() {
  // Without the dialog, the rules keep whatever options they were last given.
  if (fmDlgCtrl) RulesT1()->SetControl(fmDlgCtrl->ControlMode(), fmDlgCtrl->Tolerance());
  return TCustFrame::CheckAllRecords();
}

void TFrmT1::RestoreView(int RecNo) {
  // The filter is dropped and the sort reapplied before seeking, so RecNo is looked up among all
  // rows.
  dbMain->SetFiltered(false);
  ReapplySort();
  GotoRecNo(RecNo);
}

int TFrmT1::ExportRegister(AnsiString& FileName, int RegNum) {
  // Paths are compared expanded and case-insensitively, so "reg.dbf" and "./REG.DBF" in the same
  // folder match, and nothing is filtered or saved.
  if (SameText(ExpandFileName(FileName), ExpandFileName(dbMain->TableName()))) return 0;
  // This checks the whole table before filtering. A register number with no rows passes the check.
  if (dbMain->RecordCount() == 0) throw Exception("Нет записей для выгрузки."_a);
  SetRegFilter(RegNum);
  // The sort is reapplied after filtering so the saved rows follow the order shown.
  ReapplySort();
  return dbMain->SaveToTable(FileName);
}

void TFrmT1::PrintRegister1() {
  // PrintRegister reads the global, so it has to be set first.
  PrintRegNum = 1;
  PrintRegister();
}

void TFrmT1::PrintRegister2() {
  PrintRegNum = 2;
  PrintRegister();
}

void TFrmT1::PrintRegister() {
  const AnsiString Template = ProgramDir() + "template/dorvik.frf";
  CheckTemplate(Template);
  // Clearing first leaves the freshly loaded template as the composite report's only report.
  frCRpt->Reports.Clear();
  frRpt->LoadFromFile(Template);
  frCRpt->Reports.Add(frRpt);
  ShowRegisterRows(PrintRegNum, frCRpt);
}

void TFrmT1::AddFromFile(const AnsiString& FileName) {
  // Busy is switched off on both the failing and the succeeding path. The exception is rethrown
  // unchanged, and the message box appears only after success.
  SetBusy(true);
  AnsiString said;
  try {
    said = AddRegisterFile(dbMain, *Rules(), FileName);
  } catch (...) {
    SetBusy(false);
    throw;
  }
  SetBusy(false);
  InfoBox(said);
}

void TFrmT1::frRptGetValue(const AnsiString& ParName, Variant& ParValue) {
  frRptGetValueT1(VarContext(), ParName, ParValue);
}

// Without the data module there is no hint.
AnsiString TFrmT1::PeriodHint() const { return DM ? IndexYearHint(RegYear(), DM->IndexLastDate()) : AnsiString(); }
