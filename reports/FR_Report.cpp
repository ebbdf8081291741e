// TfrReport: construction, owned objects, the services views and pages call, prepared-report
// files.
#include "reports/FR_Report.h"

#include "framework/base/FileRefusal.h"
#include "framework/base/FileSystem.h"
#include "framework/base/Format.h"
#include "framework/base/Services.h"
#include "framework/base/Text.h"
#include "framework/data/DB.h"
#include "reports/FR_DBRel.h"
#include "reports/FR_Engine.h"
#include "reports/FR_Globals.h"
#include "reports/FR_Locale.h"
#include "reports/FR_Prntr.h"
#include "reports/FR_Utils.h"
#include "reports/FR_Views.h"

namespace {

// The report the engine's parser answers through.
TfrReport* gParserReport = nullptr;

}  // namespace

// Each of the template pages, the prepared pages and the dictionary is made here and owned through
// unique_ptr, so the accessors can dereference them. frPrinter() and frGlobals() are called only
// for their side effect of creating the engine's printer and globals on first use.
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

// Teardown runs in this order: owned components first, then the free-notification links, then the
// owned page sets. Last come the global pointers that may name this report, so nothing keeps a
// pointer into a freed report.
TfrReport::~TfrReport() {
  Destroying();
  // A preview window the report owns goes first: it may still hold the report's pages.
  DestroyComponents();
  if (FDataset) FDataset->RemoveFreeNotification(this);
  if (FPreview) FPreview->RemoveFreeNotification(this);
  FEMFPages.reset();
  FPages.reset();
  if (CurReport == this) CurReport = nullptr;
  if (MasterReport == this) MasterReport = nullptr;
  // The parser's callbacks capture this report's this, so they are cleared only when this report
  // is the one bound.
  if (gParserReport == this) {
    TfrParser& p = frParser();
    p.OnGetValue = nullptr;
    p.OnFunction = nullptr;
    gParserReport = nullptr;
  }
}

// This keeps at most one free-notification link. The old one is dropped before the new one is
// made, and an unchanged value returns early, so no second link is registered.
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

// Only removals matter here: a freed dataset or preview clears the matching pointer, so the report
// never keeps a dangling one.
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
    // IndexOf gives -1 for a name the list lacks, and then the current printer stays selected.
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

// There is one parser for the whole engine. The last report bound answers for it, so Calc rebinds
// on each call. gParserReport records the binding for the destructor.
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
  // A missing file is no error; a disk that cannot say whether the file is there is one.
  TFileInfo info;
  // When PathInfo fails, GetLastError tells a missing file or path, which returns false with
  // nothing changed, from any other refusal, which raises.
  if (!FileSystem().PathInfo(AFileName, info)) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return false;
    throw EFOpenError(FileRefusal(AFileName, code));
  }
  // A directory counts as no template: false, nothing read.
  if (info.IsDirectory) return false;
  TFileStream stream(AFileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream, AName.empty() ? ExtractFileName(AFileName) : AName);
  // FileName takes the new name even when LoadStatus ends as lsFailed; only the return value tells
  // the failure.
  FileName = AFileName;
  return LoadStatus != lsFailed;
}

bool TfrReport::LoadPreparedReport(const AnsiString& AFileName) {
  // The operator chose the file: what went wrong is said in the operator's words, naming it. What
  // the disk did to the file (missing, no rights, held) is the file refusal's sentence; a file
  // read whole that the reader refuses (another kind of file, or one damaged) is said to be no
  // prepared report, whatever the reader found wrong in it.
  static const AnsiString kCaption = "Ошибка"_a;
  TMemoryStream bytes;
  try {
    TFileStream stream(AFileName, fmOpenRead | fmShareDenyWrite);
    // The file is read whole into memory first, so this catch sees only disk errors, shown in the
    // exception's own words. Content errors come from the second try.
    frInMemory(stream, bytes);
  } catch (const std::exception& e) {
    ShowMessageBox(e.what(), kCaption, MB_ICONERROR);
    return false;
  }
  // The pages are loaded into a fresh set, so FEMFPages is replaced only after both checks pass.
  // On any failure the old prepared pages stay.
  auto pages = std::make_unique<TfrEMFPages>(this);
  try {
    pages->LoadFromStream(bytes);
  } catch (const std::exception&) {
    ShowMessageBox(Format("Файл '%s' не является подготовленным отчётом или повреждён."_a, AFileName),
                   kCaption, MB_ICONERROR);
    return false;
  }
  // A file that parses but holds zero pages is refused like a bad one.
  if (pages->Count() == 0) {
    ShowMessageBox(Format("В файле '%s' нет ни одной страницы отчёта."_a, AFileName), kCaption, MB_ICONERROR);
    return false;
  }
  FEMFPages = std::move(pages);
  CanRebuild = false;
  return true;
}

void TfrReport::SavePreparedReport(const AnsiString& AFileName) {
  TFileStream stream(AFileName, fmCreate);
  FEMFPages->SaveToStream(stream);
}

// An empty set takes the place of the one handed out, keeping FEMFPages non-null for EMFPages()
// and for the other methods that dereference it.
std::unique_ptr<TfrEMFPages> TfrReport::TakeEMFPages() {
  std::unique_ptr<TfrEMFPages> pages = std::move(FEMFPages);
  FEMFPages = std::make_unique<TfrEMFPages>(this);
  return pages;
}

void TfrReport::SetEMFPages(std::unique_ptr<TfrEMFPages> Pages) {
  // A null argument also yields an empty set rather than a null pointer.
  FEMFPages = Pages ? std::move(Pages) : std::make_unique<TfrEMFPages>(this);
}

// ---- The form description's property --------------------------------------------------------------

void TfrReport::WriteReportForm(TStream& Stream) {
  // The version Int32 is written even without StoreInDFM, because ReadReportForm always reads it
  // first.
  frWriteInt(Stream, frCurrentVersion);
  if (!StoreInDFM) return;
  TMemoryStream bytes;
  SaveToStream(bytes);
  frWriteInt(Stream, static_cast<int>(bytes.Size()));
  bytes.SetPosition(0);
  Stream.CopyFrom(bytes, bytes.Size());
}

void TfrReport::ReadReportForm(TStream& Stream) {
  frReadInt(Stream);  // the version the template was written with
  // Template bytes kept from an earlier read are dropped first, so Loaded never loads a stale
  // template.
  FReportForm.reset();
  // Whether a size and bytes follow is judged by StoreInDFM as it stands at read time.
  if (!StoreInDFM) return;
  const int size = frReadInt(Stream);
  // The size is checked against the bytes left in the stream before copying. For example, a size
  // of 100 with 60 bytes left raises EReadError and keeps nothing.
  if (size < 0 || size > Stream.Size() - Stream.Position())
    throw EReadError(Format("The report's template of %d bytes does not fit its property", size));
  auto bytes = std::make_unique<TMemoryStream>();
  if (size > 0) bytes->CopyFrom(Stream, size);
  bytes->SetPosition(0);
  FReportForm = std::move(bytes);
}

void TfrReport::Loaded() {
  TComponent::Loaded();
  if (!FReportForm) return;
  // The kept bytes are moved out before loading, so a second Loaded finds nothing and the buffer
  // is freed when this method ends.
  std::unique_ptr<TMemoryStream> bytes = std::move(FReportForm);
  LoadFromStream(*bytes);
}

// ---- Export filters ------------------------------------------------------------------------------

namespace {
std::vector<TfrExportFilterInfo>& ExportFilters() {
  // A function-local static exists at the first call, whenever registration happens.
  static std::vector<TfrExportFilterInfo> filters;
  return filters;
}
}  // namespace

void frRegisterExportFilter(TfrExportFilter* Filter, const AnsiString& Description, const AnsiString& Mask,
                            bool Default) {
  // Any earlier entry for the same filter is removed first, so a filter is listed once.
  // Registering it again moves it to the end with the new description, mask and default flag.
  frUnRegisterExportFilter(Filter);
  ExportFilters().push_back({Filter, Description, Mask, Default});
}

void frUnRegisterExportFilter(TfrExportFilter* Filter) {
  auto& filters = ExportFilters();
  for (auto it = filters.begin(); it != filters.end();)
    it = it->Filter == Filter ? filters.erase(it) : it + 1;
}

const std::vector<TfrExportFilterInfo>& frExportFilters() { return ExportFilters(); }

// ---- TfrCompositeReport ------------------------------------------------------------------------

TfrCompositeReport::TfrCompositeReport(TComponent* AOwner) : TfrReport(AOwner) {}

TfrCompositeReport::~TfrCompositeReport() {
  Destroying();
  // Clearing the list drops each listed report's free-notification link back to the composite
  // before the composite is gone.
  Reports.Clear();
}

void TfrCompositeReport::TReportList::Clear() {
  for (TfrReport* r : FItems) r->RemoveFreeNotification(FOwner);
  FItems.clear();
}

void TfrCompositeReport::TReportList::Add(TfrReport* Report) {
  // Null and the composite itself are ignored. A report added twice is listed twice; Remove later
  // erases every copy.
  if (!Report || Report == FOwner) return;
  FItems.push_back(Report);
  Report->FreeNotification(FOwner);
}

// Only addresses are compared, and the entries are erased without dropping any notification link.
void TfrCompositeReport::TReportList::Remove(const TComponent* Report) {
  for (auto it = FItems.begin(); it != FItems.end();)
    it = static_cast<const TComponent*>(*it) == Report ? FItems.erase(it) : it + 1;
}

void TfrCompositeReport::Notification(TComponent* AComponent, TOperation Operation) {
  // The base call first clears Dataset or Preview when either is the component being removed.
  TfrReport::Notification(AComponent, Operation);
  // A report being freed is a component only by now: it is known by its address.
  if (Operation == opRemove) Reports.Remove(AComponent);
}

// Two passes run when the composite's own TwoPass is set or any listed report's is. For example,
// listed reports with TwoPass 0 and 1 give true.
bool TfrCompositeReport::NeedsTwoPasses() const {
  if (TwoPass) return true;
  for (TfrReport* r : Reports.FItems)
    if (r->TwoPass) return true;
  return false;
}
