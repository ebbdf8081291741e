// TfrReport: construction, owned objects, the services views and pages call, prepared-report
// files.
#include "reports/FR_Report.h"

#include "framework/base/FileSystem.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "framework/data/DB.h"
#include "reports/FR_DBRel.h"
#include "reports/FR_Engine.h"
#include "reports/FR_Globals.h"
#include "reports/FR_Locale.h"
#include "reports/FR_Prntr.h"
#include "reports/FR_Views.h"

namespace {

// The report the engine's parser answers through.
TfrReport* gParserReport = nullptr;

}  // namespace

TfrReport::TfrReport(TComponent* AOwner)
    : TComponent(AOwner),
      FPages(std::make_unique<TfrPages>(this)),
      FEMFPages(std::make_unique<TfrEMFPages>(this)),
      FDictionary(std::make_unique<TfrDataDictionary>(this)) {
  // The engine's printer and globals exist from the first report on.
  frPrinter();
  frGlobals();
  FileName = frLoadStr(frRes_Untitled);
}

TfrReport::~TfrReport() {
  Destroying();
  if (FDataset) FDataset->RemoveFreeNotification(this);
  if (FPreview) FPreview->RemoveFreeNotification(this);
  FEMFPages.reset();
  FPages.reset();
  if (CurReport == this) CurReport = nullptr;
  if (MasterReport == this) MasterReport = nullptr;
  if (gParserReport == this) {
    TfrParser& p = frParser();
    p.OnGetValue = nullptr;
    p.OnFunction = nullptr;
    gParserReport = nullptr;
  }
}

void TfrReport::SetDataset(TfrDataset* value) {
  if (FDataset == value) return;
  if (FDataset) FDataset->RemoveFreeNotification(this);
  FDataset = value;
  if (FDataset) FDataset->FreeNotification(this);
}

void TfrReport::SetPreview(TComponent* value) {
  if (FPreview == value) return;
  if (FPreview) FPreview->RemoveFreeNotification(this);
  FPreview = value;
  if (FPreview) FPreview->FreeNotification(this);
}

void TfrReport::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FDataset) FDataset = nullptr;
  if (AComponent == FPreview) FPreview = nullptr;
}

void TfrReport::SetPrinterTo(const AnsiString& PrnName) {
  if (!UseDefaultPrinter) {
    TfrPrinter& p = frPrinter();
    const int index = p.PrinterNames.IndexOf(PrnName);
    if (index >= 0) p.SelectPrinter(index);
  }
  PrinterName = PrnName;
}

void TfrReport::DoBeforePrint(TStrings* Memo, TfrView* View) {
  if (View && View->DataSet && !View->DataField.empty())
    if (TField* f = View->DataSet->FindField(View->DataField); f && IsBlobField(f))
      View->LoadFromBlobField(f);
  if (OnBeforePrint) OnBeforePrint(Memo, View);
}

void TfrReport::ExportObject(TfrView* View) {
  if (ExportTarget && View) ExportTarget->OnData(View->Left, View->Top, View);
}

void TfrReport::ExportText(const TRect& Rect, int X, int Y, const AnsiString& Text, int FrameTyp,
                           TfrView* View) {
  if (ExportTarget) ExportTarget->OnText(Rect, X, Y, Text, FrameTyp, View);
}

TfrView* TfrReport::FindObject(std::string_view AName) const {
  for (int i = 0; i < FPages->Count(); ++i)
    if (TfrView* v = FPages->Pages(i)->FindView(AName)) return v;
  return nullptr;
}

void TfrReport::BindParser() {
  gParserReport = this;
  TfrParser& p = frParser();
  p.OnGetValue = [this](const AnsiString& name, Variant& value) { GetVariableValue(name, value); };
  p.OnFunction = [this](const AnsiString& name, const Variant& p1, const Variant& p2, const Variant& p3,
                        Variant& val) { DoUserFunction(name, p1, p2, p3, val); };
}

Variant TfrReport::Calc(const AnsiString& Expression) {
  BindParser();
  return frParser().Calc(Expression);
}

bool TfrReport::LoadFromFile(const AnsiString& AFileName, const AnsiString& AName) {
  if (!FileExists(AFileName)) return false;
  TFileStream stream(AFileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream, AName.empty() ? ExtractFileName(AFileName) : AName);
  FileName = AFileName;
  return LoadStatus != lsFailed;
}

bool TfrReport::LoadPreparedReport(const AnsiString& AFileName) {
  try {
    TFileStream stream(AFileName, fmOpenRead | fmShareDenyWrite);
    FEMFPages->LoadFromStream(stream);
  } catch (const Exception& e) {
    FEMFPages->Clear();
    ShowMessageBox(e.Message(), "Error", MB_ICONERROR);
    return false;
  }
  CanRebuild = false;
  return true;
}

void TfrReport::SavePreparedReport(const AnsiString& AFileName) {
  TFileStream stream(AFileName, fmCreate);
  FEMFPages->SaveToStream(stream);
}
