// TfrReport: the one component through which the program uses the report engine. It owns a
// template (its pages and its data dictionary), reads and writes it as a ".frf" file, keeps the
// prepared pages, and answers every name an expression or a script asks for.
//
// The value lookup (GetVariableValue), first answer wins:
//   1. OnGetValue (an answer is any value it assigns, an empty text too);
//   2. the dictionary (a variable bound to a field reads the field);
//   3. the built-in names VALUE, PAGE#, DATE, TIME, LINE#, LINETHROUGH#, COLUMN#, CURRENT#,
//      TOTALPAGES, CALCWIDTH;
//   4. the script's global variables;
//   5. CURY, PAGEHEIGHT, FREESPACE, FINALPASS, PAGEWIDTH, "object.property", the constant table;
//   then a name without a point that is a field of the data set serving the band being printed;
//   6. the name evaluated as an expression.
// A name asked for again while it is being looked up (a cycle through any number of names)
// raises "Undefined symbol" naming it, unless errors are suppressed (frNoFormatting), when the
// value stays empty.
#pragma once

#include <functional>
#include <memory>
#include <set>

#include "framework/base/Classes.h"
#include "framework/base/Streams.h"
#include "framework/base/Variant.h"
#include "framework/ui/Controls.h"
#include "reports/FR_DSet.h"
#include "reports/FR_Dict.h"
#include "reports/FR_EMFPages.h"
#include "reports/FR_Page.h"

class TfrView;
class TfrExportFilter;

enum TfrReportType { rtSimple, rtMultiple };
enum TfrPreviewZoom { pzDefault, pzPageWidth, pzOnePage, pzTwoPages };
enum TfrPreviewButton { pbZoom, pbLoad, pbSave, pbPrint, pbFind, pbHelp, pbExit, pbPageSetup };
using TfrPreviewButtons = Set<TfrPreviewButton>;

// How the last template load ended.
enum TfrLoadStatus { lsNone, lsLoaded, lsFailed };

// Events.
using TBeginDocEvent = std::function<void()>;
using TEndDocEvent = std::function<void()>;
using TBeginPageEvent = std::function<void(int pgNo)>;
using TEndPageEvent = std::function<void(int pgNo)>;
using TBandEvent = std::function<void(TfrBand* Band)>;
using TDetailEvent = std::function<void(const AnsiString& ParName, Variant& ParValue)>;
using TEnterRectEvent = std::function<void(TStrings* Memo, TfrView* View)>;
using TFunctionCallEvent = std::function<void(const AnsiString& Name, const Variant& p1, const Variant& p2,
                                              const Variant& p3, Variant& Val)>;
using TProgressEvent = std::function<void(int n)>;
using TBeginColumnEvent = std::function<void(TfrBand* Band)>;
using TPrintColumnEvent = std::function<void(int ColNo, int& Width)>;
using TManualBuildEvent = std::function<void(TfrPage* Page)>;
using TObjectClickEvent = std::function<void(TfrView* View)>;
using TMouseOverObjectEvent = std::function<void(TfrView* View, TCursor& Cursor)>;
using TPrintReportEvent = std::function<void()>;
using TCustomizeObjectEvent = std::function<void(TControl* Control)>;

class TfrReport : public TComponent {
 public:
  explicit TfrReport(TComponent* AOwner);
  ~TfrReport() override;

  // ---- Published properties ----
  TfrDataset* Dataset() const { return FDataset; }
  void SetDataset(TfrDataset* value);
  int DefaultCopies = 1;
  bool DefaultCollate = true;
  bool GrayedButtons = false;
  TfrPreviewZoom InitialZoom = pzDefault;
  bool MDIPreview = false;
  bool ModalPreview = true;
  bool ModifyPrepared = true;
  TComponent* Preview() const { return FPreview; }
  void SetPreview(TComponent* value);
  TfrPreviewButtons PreviewButtons{pbZoom, pbLoad, pbSave, pbPrint, pbFind, pbHelp, pbExit};
  bool PrintIfEmpty = true;
  TfrReportType ReportType = rtSimple;
  bool ShowPrintDialog = true;
  bool ShowProgress = true;
  bool StoreInDFM = false;
  AnsiString Title;

  // ---- Events ----
  TBeginDocEvent OnBeginDoc;
  TEndDocEvent OnEndDoc;
  TBeginPageEvent OnBeginPage;
  TEndPageEvent OnEndPage;
  TBandEvent OnBeginBand;
  TBandEvent OnEndBand;
  TDetailEvent OnGetValue;
  TEnterRectEvent OnBeforePrint;
  TFunctionCallEvent OnUserFunction;
  TProgressEvent OnProgress;
  TBeginColumnEvent OnBeginColumn;
  TPrintColumnEvent OnPrintColumn;
  TManualBuildEvent OnManualBuild;
  TObjectClickEvent OnObjectClick;
  TMouseOverObjectEvent OnMouseOverObject;
  TPrintReportEvent OnPrintReport;
  TCustomizeObjectEvent OnCustomizeObject;

  // ---- Owned objects ----
  TfrPages& Pages() { return *FPages; }
  TfrEMFPages& EMFPages() { return *FEMFPages; }
  TfrDataDictionary& Dictionary() { return *FDictionary; }

  // ---- State ----
  AnsiString FileName;     // "Untitled" until a file is loaded
  AnsiString ReportName;   // the name given to a load or a preparation
  AnsiString PrinterName;  // the printer the template names
  Word UseDefaultPrinter = 0;
  Word TwoPass = 0;
  bool FinalPass = false;
  bool Terminated = false;
  bool CanRebuild = false;
  TfrExportFilter* ExportTarget = nullptr;
  // How the last LoadFromStream ended: lsFailed after a box was shown (an unsupported or damaged
  // file, missing add-in classes).
  TfrLoadStatus LoadStatus = lsNone;

  // ---- Files ----
  // When the file exists: reads it (LoadFromStream with the name, by default the file's name
  // without its directory) and sets FileName. False when the file is missing (nothing changes,
  // nothing is shown) or its load failed.
  bool LoadFromFile(const AnsiString& AFileName, const AnsiString& AName = AnsiString());
  // Reads a template. Errors are shown in boxes captioned "Error" and never raised; LoadStatus
  // tells how it ended. An empty stream changes nothing.
  void LoadFromStream(TStream& Stream, const AnsiString& AName = AnsiString());
  // Writes the template (version 24).
  void SaveToStream(TStream& Stream);
  // Prepared pages from and to a ".frp" file. A file that cannot be read shows its error in a box
  // and gives false.
  bool LoadPreparedReport(const AnsiString& AFileName);
  void SavePreparedReport(const AnsiString& AFileName);

  // ---- Preparation (FR_Prepare.cpp) ----
  // Forms the template into prepared pages (one pass, or two when TwoPass is set) and loads the
  // template back afterwards, so that nothing a script changed in it stays. Script variables
  // start empty. False when it leaves no pages: a calculation error (shown in a box captioned
  // "Error"), a first pass that was stopped, a cancelled dialog page, or nothing to print.
  bool PrepareReport(const AnsiString& AName = AnsiString());
  // One pass over the template pages (into EMFPages).
  virtual void DoPrepareReport();
  // A progress step: OnProgress when assigned.
  void InternalOnProgress(int Percent);
  // The cross-tab support: a row begins (OnBeginColumn); a column's values (OnPrintColumn).
  void DoBeginColumn(TfrBand* Band);
  void DoPrintColumn(int ColNo, int& Width);

  // ---- Values ----
  void GetVariableValue(const AnsiString& Name, Variant& Value);
  void DoUserFunction(const AnsiString& Name, const Variant& p1, const Variant& p2, const Variant& p3,
                      Variant& Val);
  // The text of one bracket item (its inline format applied); Result is left alone while
  // frNoFormatting is raised.
  void InternalGetValue(const AnsiString& Item, AnsiString& Result);
  static void FormatValue(const Variant& Value, int Format, const AnsiString& Pattern, AnsiString& Result);
  // Evaluates an expression with the engine's parser answering through this report.
  Variant Calc(const AnsiString& Expression);
  // Points the engine's parser at this report's lookup and functions.
  void BindParser();

  // ---- Services for views and pages ----
  // Unless UseDefaultPrinter: selects the printer of that name when the printer list holds it.
  // Always keeps the name as PrinterName.
  void SetPrinterTo(const AnsiString& PrnName);
  // The enter-object hook: a BLOB-bound view first loads its field, then OnBeforePrint.
  void DoBeforePrint(TStrings* Memo, TfrView* View);
  void ExportObject(TfrView* View);
  void ExportText(const TRect& Rect, int X, int Y, const AnsiString& Text, int FrameTyp, TfrView* View);
  // The first view of that name, pages in order; nullptr when absent.
  TfrView* FindObject(std::string_view AName) const;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Step 3 and step 5 names of the value lookup; true when answered.
  virtual bool GetBuiltInValue(const AnsiString& Name, Variant& Value);
  virtual bool GetSystemValue(const AnsiString& Name, Variant& Value);
  // The report's own procedures (STOPREPORT, NEWPAGE, NEWCOLUMN, SHOWBAND, INC, DEC, SETARRAY,
  // GETARRAY); true when the name was one. INC and DEC count a variable never set from 0.
  // Array elements are the script variables "Arr_" + array + "_" + index.
  virtual bool DoReportProcedure(const AnsiString& Name, const Variant& p1, const Variant& p2,
                                 const Variant& p3, Variant& Val);

 private:
  void ReadTemplate(TStream& Stream);
  void RunPasses(bool TwoPasses);
  std::unique_ptr<TfrPages> FPages;
  std::unique_ptr<TfrEMFPages> FEMFPages;
  std::unique_ptr<TfrDataDictionary> FDictionary;
  TfrDataset* FDataset = nullptr;
  TComponent* FPreview = nullptr;
  // Names being looked up now (a name met again is a cycle).
  std::vector<AnsiString> FLookupStack;
};

// The export target a report hands its prepared objects to.
class TfrExportFilter : public TObject {
 public:
  AnsiString FileName;
  TStream* Stream = nullptr;
  virtual void OnBeginExport(const AnsiString& AFileName, bool& Continue) { (void)AFileName, (void)Continue; }
  virtual int ShowModal() { return 1; }
  virtual void OnBeginDoc() {}
  virtual void OnEndDoc() {}
  virtual void OnBeginPage() {}
  virtual void OnEndPage() {}
  // A view of the page, with its position.
  virtual void OnData(int X, int Y, TfrView* View) { (void)X, (void)Y, (void)View; }
  // A line of text of a memo, with the memo's inner rectangle, its position and the frame sides.
  virtual void OnText(const TRect& Rect, int X, int Y, const AnsiString& Text, int FrameTyp, TfrView* View) {
    (void)Rect, (void)X, (void)Y, (void)Text, (void)FrameTyp, (void)View;
  }
  virtual void OnEndExport(const AnsiString& AFileName) { (void)AFileName; }
};
