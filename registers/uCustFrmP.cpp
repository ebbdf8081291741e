#include "registers/uCustFrmP.h"

#include "exchange/UImp.h"
#include "exchange/txtmv.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Text.h"
#include "registers/CommVCL.h"
#include "registers/uAddFromFile.h"
#include "registers/uDM.h"
#include "registers/uLookAlikeAsk.h"
#include "registers/uLstFrame.h"
#include "registers/uReadProgress.h"
#include "registers/uRegLayout.h"
#include "registers/uRegReport.h"
#include "registers/uRegRules.h"
#include "storage/mtdbf.h"

int MatRegNum = 1;

TCustFrmP::TCustFrmP(TComponent* AOwner, int Kind) : TCustFrame(AOwner), FKind(Kind) {
  if (!DM) throw Exception("The data module must exist before a register window");
  FPendingRules = std::make_unique<TRegRulesP>(this, dbMain, *DM, Kind);
  // FormCreate: the conversion of older files shows its progress on status panel 1.
  BindTableConversion(kMaternityVersion);
}

void TCustFrmP::FinishInit() {
  InitFrame(std::move(FPendingRules));
  dbMain->AfterOpen = [this](TDataSet* ds) { dbMainAfterOpen(ds); };
  dbMain->BeforeClose = [this](TDataSet* ds) { dbMainBeforeClose(ds); };
  SetUpFooter();
  grdMain->OnSumListRecalcAll = [](TObject*) {};
}

TRegRulesP* TCustFrmP::RulesP() const { return static_cast<TRegRulesP*>(Rules()); }

bool TCustFrmP::Exporting() const { return RulesP()->Exporting(); }

// ---- Layout -----------------------------------------------------------------------------------------------

void TCustFrmP::CreateColumns() {
  AddColumn("RNUM", "Номер реестра"_a, 53, true);
  AddColumn("FIO", "Получатель пособия|ФИО"_a, 281, true);
  AddColumn("ADDRESS", "Получатель пособия|Адрес"_a, 337, true);
  AddColumn("LTDOC", "Удостоверение личности|Тип"_a, 295, true);
  AddColumn("SDOC", "Удостоверение личности|Серия"_a, 92, true);
  AddColumn("NDOC", "Удостоверение личности|Номер"_a, 97, true);
  AddColumn("BDDOC", "Основание|Дата"_a, 72, true);
  AddColumn("BSDOC", "Основание|Серия"_a, 60, true);
  AddColumn("BNDOC", "Основание|Номер"_a, 96, true);
  AddKindColumns();
}

void TCustFrmP::AddCardItems() {
  CardSection("Документ основание"_a);
  eBSDOC = CardEdit("Серия"_a, "BSDOC", 80);
  // A sick-leave sheet's series is typed in capitals.
  if (FKind == 2) eBSDOC->SetCharCase(ecUpperCase);
  eBNDOC = CardEdit("Номер"_a, "BNDOC", 120);
  eBDDOC = CardEdit("Дата выдачи"_a, "BDDOC", 80);
  CardSection("Выплаты"_a);
  eDATE = CardEdit("Дата"_a, "DATE", 80);
  eRCOEF = CardCoefEdit("Коэффициент"_a);
  eSUM = CardAmountEdit("Сумма"_a, "SUM", 100);
  if (FKind == 2) {
    eRSUM = CardAmountEdit("в т.ч."_a, "RSUM", 100);
    eRSUM->SetHint("в т.ч. сверх установленных норм (руб., коп.)"_a);
    eRSUM->SetShowHint(true);
    eDAY = CardEdit("Кол-во дней"_a, "DAY", 50);
    eRDAY = CardEdit("Кол-во дней"_a, "RDAY", 50);
  }
  if (FKind == 4) eQUANTITY = CardEdit("Количество выплат"_a, "QUANTITY", 50);
}

AnsiString TCustFrmP::ExportFilter() const { return "Файлы материнских пособий (архив)|MBENF*.rar; MBENF*.zip"_a; }

// ---- The table's events --------------------------------------------------------------------------------

void TCustFrmP::SetKindFilter() {
  TRegRulesP* rules = RulesP();
  dbMain->OnFilterRecord = [rules](TDataSet* ds, bool& accept) { rules->MatFilterByRType(ds, accept); };
}

void TCustFrmP::dbMainAfterOpen(TDataSet*) {
  SetKindFilter();
  grdMain->SumList()->SetActive(false);
  dbMain->First();
  dbMain->SetFiltered(true);
  dbMain->Refresh();
  // The filter is laid over the row the table stood on: the window starts on its own first row.
  dbMain->First();
  grdMain->SumList()->SetActive(true);
}

void TCustFrmP::dbMainBeforeClose(TDataSet*) { grdMain->SumList()->SetActive(false); }

// ---- The three windows --------------------------------------------------------------------------------

std::vector<TCustFrame*> TCustFrmP::MaternityFrames() {
  std::vector<TCustFrame*> frames;
  for (int kind = 2; kind <= 4; ++kind)
    if (TFrameClass c = FindFrameClass(kind))
      if (auto* frame = dynamic_cast<TCustFrame*>(FindFormOfClass(c))) frames.push_back(frame);
  return frames;
}

void TCustFrmP::RefreshMaternityFrames() {
  for (TCustFrame* frame : MaternityFrames()) {
    if (!frame->dbMain->Active()) continue;
    frame->dbMain->Refresh();
    frame->grdMain->SumList()->RecalcAll();
  }
}

void TCustFrmP::SetMaternityActive(bool Active) {
  for (TCustFrame* frame : MaternityFrames()) {
    if (Active)
      frame->dbMain->Open();
    else
      frame->dbMain->Close();
  }
}

void TCustFrmP::ResortMaternityFrames() {
  for (TCustFrame* frame : MaternityFrames()) {
    if (!frame->dbMain->Active()) continue;
    frame->SortByFIO();
    frame->dbMain->First();
  }
}

// ---- Operations ----------------------------------------------------------------------------------------

void TCustFrmP::InsertCopy() { InsertCopyExcept({"SUM", "RSUM"}); }

void TCustFrmP::RestoreView(int RecNo) {
  SetKindFilter();
  dbMain->SetFiltered(true);
  // Setting the filter drops the order: the marked column's sort is put back before the record.
  ReapplySort();
  GotoRecNo(RecNo);
  RefreshData();
}

void TCustFrmP::EndExport(int RecNo) {
  // A view that cannot be restored (the register cannot be read just now) still ends the export
  // and leaves the controls working.
  try {
    RestoreViewOrOwe(RecNo);
  } catch (...) {
    RulesP()->SetExporting(false);
    dbMain->EnableControls();
    throw;
  }
  RulesP()->SetExporting(false);
  dbMain->EnableControls();
}

int TCustFrmP::ExportRegister(AnsiString& FileName, int RegNum) {
  RulesP()->SetExporting(true);
  MatRegNum = RegNum;
  RulesP()->SetMatRegNum(RegNum);
  FileName = ChangeFileExt(FileName, ".xml");
  dbMain->DisableControls();
  SetRegFilter(RegNum);
  if (dbMain->RecordCount() == 0) throw Exception("Нет записей для выгрузки."_a);
  ExportXml(FileName);
  return dbMain->RecordCount();
}

AnsiString TCustFrmP::XmlTemplateName() {
  return ProgramDir() + "template/" + ChangeFileExt(ExtractFileName(ParamStr(0)), ".xml");
}

void TCustFrmP::ExportXml(const AnsiString& FileName) {
  const AnsiString Template = XmlTemplateName();
  TTXTMov mov;
  mov.OnGetVariable = [this](TObject* s, const AnsiString& n, AnsiString& v) { TXTMovGetVar(s, n, v); };
  dbMain->SortByField(RulesP()->Fields().RTYPE, false);
  dbMain->First();
  mov.ExecuteFile(Template, dbMain, FileName);
}

void TCustFrmP::TXTMovGetVar(TObject*, const AnsiString& Name, AnsiString& Value) {
  if (SameText(Name, "FROM"))
    Value = DM ? DM->GetCfgValue("NAME") : AnsiString();
  else if (SameText(Name, "TO"))
    Value = DM ? DM->GetCfgValue("FNAME") : AnsiString();
  else if (SameText(Name, "NUM"))
    Value = IntToStr(MatRegNum);
}

int TCustFrmP::CheckAllRecords() {
  RulesP()->SetMatRegNum(MatRegNum);
  const int rows = TCustFrame::CheckAllRecords();
  if (!Exporting()) ResortMaternityFrames();
  return rows;
}

void TCustFrmP::PrintRegister1() {
  MatRegNum = 1;
  PrintRegister();
}

void TCustFrmP::PrintRegister2() {
  MatRegNum = 2;
  PrintRegister();
}

void TCustFrmP::PrintRegister() {
  const AnsiString Template = ProgramDir() + "template/MBENF.frf";
  CheckTemplate(Template);
  ShowRegisterRows(MatRegNum, frRpt, [&] { frRpt->LoadFromFile(Template); });
}

namespace {

// A record that gives no amount the register must have (SUM missing or blank) is no payment: the
// whole document is refused before anything is added, naming the record (an add runs no checks,
// and it would come in with no amount, read as 0.00).
void RefuseRecordsWithoutAmount(const std::vector<TImpXml::TRecord>& records, const TRegRules& rules) {
  for (const TImpXml::TRecord& record : records) {
    const AnsiString* amount = nullptr;
    TField* field = nullptr;
    for (const auto& [f, text] : record.Values)
      if (rules.AmountRequired(f)) field = f, amount = &text;  // the last one given counts
    if (amount && !Trim(*amount).empty()) continue;
    const AnsiString where =
        Format("Ошибка в XML-документе: строка %d, элемент <%s>"_a, record.Line, ShortValue(record.Element));
    throw Exception(
        (amount ? Format("%s, атрибут %s=\"%s\": сумма не указана."_a, where, field->FieldName(), *amount)
                : where + ": сумма не указана (нет атрибута SUM)."_a) +
        " Записи из документа не добавлены."_a);
  }
}

}  // namespace

void TCustFrmP::AddFromFile(const AnsiString& FileName) {
  RulesP()->SetPasting(true);
  int count = 0;
  AnsiString leftOut;
  std::vector<AnsiString> skipped;
  try {
    // A large document takes a while: a window shows how far the add has come, and stops it.
    TAddFromFile add(dbMain, FileName);
    TImpXml imp(FileName);
    std::vector<TImpXml::TRecord> records = imp.ReadRecords(dbMain);
    skipped = imp.SkippedAttributes();
    RefuseRecordsWithoutAmount(records, *RulesP());
    // The series is stored as the card stores it, whatever the document writes («28 04»): the
    // logical control and the act then judge it as they judge a typed one.
    TField* series = RulesP()->Fields().SDOC;
    for (TImpXml::TRecord& record : records)
      for (auto& [field, text] : record.Values)
        if (field == series) text = TRegRules::StoredSeries(text);
    // The records the register holds already, and those the document holds twice, are asked
    // about (another add into the register waited for first). The kind is a value the document
    // gives as well: its element's, unless an RTYPE attribute says otherwise.
    TField* kind = dbMain->FieldByName("RTYPE");
    int checked = 0;
    for (const TImpXml::TRecord& record : records) {
      TGivenValues values{{kind, IntToStr(record.Kind)}};
      values.insert(values.end(), record.Values.begin(), record.Values.end());
      add.Check(values);
      add.Progress().Step("Проверено записей файла: %d из %d"_a, ++checked, int(records.size()));
    }
    add.Ask(int(records.size()));
    // The records that stay move up in their order (a record moved onto itself would lose its
    // values), their look-alike letters replaced where the operator said so.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (!add.ComesIn(i)) continue;
      if (kept != i) records[kept] = std::move(records[i]);
      add.Replace(records[kept].Values);
      ++kept;
    }
    records.resize(kept);
    add.Write([&] { imp.PostRecords(dbMain, records, count); });
    leftOut = add.LeftOutNote();
  } catch (const EAddStopped& e) {
    RulesP()->SetPasting(false);
    RefreshMaternityFrames();
    InfoBox(AddStoppedMessage(e.LeftDeleted));
    return;
  } catch (...) {
    RulesP()->SetPasting(false);
    RefreshMaternityFrames();
    throw;
  }
  RulesP()->SetPasting(false);
  RefreshMaternityFrames();
  AnsiString text = Format("Добавлено записей: %d"_a, count);
  if (!leftOut.empty()) text += "\r\n" + leftOut;
  // What the document holds that the register has no column for is not lost without a word.
  if (!skipped.empty()) {
    AnsiString names;
    for (const AnsiString& name : skipped) names += (names.empty() ? "" : ", ") + name;
    text += "\r\n" + "Не добавлены значения атрибутов, для которых в реестре нет полей: "_a + names;
  }
  InfoBox(text);
}

void TCustFrmP::PackTable() {
  if (!dbMain->Active()) return;
  SetMaternityActive(false);
  // This window's table closes with the others even when it is not one of the registry's.
  dbMain->Close();
  try {
    dbMain->PackTable();
  } catch (...) {
    SetMaternityActive(true);
    if (!dbMain->Active()) dbMain->Open();
    throw;
  }
  SetMaternityActive(true);
  if (!dbMain->Active()) dbMain->Open();
}
