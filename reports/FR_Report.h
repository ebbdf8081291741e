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
class TfrProgressForm;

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

  // The print job's arguments, kept by PrintPreparedReport.
  AnsiString PrintPageList;
  int PrintCopies = 1;
  bool PrintCollate = true;
  int PrintWhichPages = 0;  // 0 all, 1 odd, 2 even

  // ---- Files ----
  // When the file exists: reads it (LoadFromStream with the name, by default the file's name
  // without its directory) and sets FileName. False when the file is missing (nothing changes,
  // nothing is shown) or its load failed. A file the disk refuses (its look-up, open or a read
  // fails) is no damaged template: it raises EStreamError in the operator's words naming the file
  // (FileRefusal), and the template and FileName stay as they were.
  bool LoadFromFile(const AnsiString& AFileName, const AnsiString& AName = AnsiString());
  // Reads a template. Errors of its content are shown in boxes captioned "Error" and never
  // raised; LoadStatus tells how it ended. An empty stream changes nothing. A file's stream is
  // read whole first; a read the disk refuses raises EReadError and changes nothing.
  void LoadFromStream(TStream& Stream, const AnsiString& AName = AnsiString());
  // Writes the template (version 24).
  void SaveToStream(TStream& Stream);
  // Prepared pages from and to a ".frp" file. Loading reads into fresh pages: only a file that was
  // read whole and holds pages replaces the prepared pages (CanRebuild becomes false); a file that
  // cannot be opened or read, or holds no pages, shows why in a box captioned "Error", keeps the
  // pages as they were and gives false.
  bool LoadPreparedReport(const AnsiString& AFileName);
  void SavePreparedReport(const AnsiString& AFileName);
  // The template as the form description's binary property "ReportForm": the Int32 24 and, when
  // StoreInDFM, an Int32 size and the template's bytes. Reading keeps the template bytes until
  // Loaded reads them into the report.
  void WriteReportForm(TStream& Stream);
  void ReadReportForm(TStream& Stream);
  void Loaded() override;

  // ---- Showing, printing and exporting (FR_ReportShow.cpp) ----
  // PrepareReport, then ShowPreparedReport when pages were prepared.
  void ShowReport(const AnsiString& AName = AnsiString());
  // Shows the prepared pages: in the embedded Preview panel when one is set, else in a preview
  // window owned by the report (modal when ModalPreview; an MDI child in normal state when MDIPreview).
  // The preview takes the pages over (the report keeps an empty set until they come back).
  // Nothing happens without prepared pages.
  void ShowPreparedReport();
  // Prints the prepared pages (behind the progress window when ShowProgress and no OnProgress).
  // PageList: "" all, else numbers and ranges ("1,3,5-7", "4-"); WhichPages 0 all, 1 odd, 2
  // even.
  void PrintPreparedReport(const AnsiString& PageList, int Copies, bool Collate, int WhichPages);
  // The print job on the program's printer (see FR_ReportShow.cpp). No prepared pages, or none
  // selected: no job at all. A page on other paper than the one before it starts a new sheet of
  // that paper in the same job. Terminated aborts the job.
  virtual void DoPrintReport(const AnsiString& PageList, int Copies, int WhichPages, bool Collate);
  // Hands every prepared page's objects to the export target, writing AFileName.
  void ExportTo(TfrExportFilter* Filter, const AnsiString& AFileName);
  // The prepared pages leave the report, which keeps an empty set; SetEMFPages gives a set back
  // (the report's current set is freed).
  std::unique_ptr<TfrEMFPages> TakeEMFPages();
  void SetEMFPages(std::unique_ptr<TfrEMFPages> Pages);

  // ---- Preparation (FR_Prepare.cpp) ----
  // Forms the template into prepared pages (one pass, or two when TwoPass is set) and loads the
  // template back afterwards, so that nothing a script changed in it stays. Script variables
  // start empty. False when it leaves no pages: a calculation error (shown in a box captioned
  // "Error"), a first pass that was stopped, a cancelled dialog page, or nothing to print.
  bool PrepareReport(const AnsiString& AName = AnsiString());
  // One pass over the template pages (into EMFPages).
  virtual void DoPrepareReport();
  // A progress step: OnProgress when assigned; otherwise the progress window's label shows the
  // step (with " from " TOTALPAGES in the final pass of two and in an export) and window
  // messages are processed.
  void InternalOnProgress(int Percent);
  // The progress window while one runs for this report.
  TfrProgressForm* ProgressForm() const { return FProgress; }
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
  // Whether the preparation runs two passes (TwoPass; a composite also when a listed report asks).
  virtual bool NeedsTwoPasses() const { return TwoPass != 0; }
  // Runs Work behind the progress window when ShowProgress and no OnProgress (caption
  // "Preparing report" and Title, first label Label); else directly. False when the window was
  // cancelled.
  bool RunWithProgress(const AnsiString& Label, const std::function<void()>& Work);
  // The names the report answers itself, true when Name was one: GetBuiltInValue the values of the
  // printing (VALUE, PAGE#, DATE, TIME, LINE#, LINETHROUGH#, COLUMN#, CURRENT#, TOTALPAGES,
  // CALCWIDTH), asked after the dictionary's variables and before the global ones;
  // GetSystemValue the page's measures (CURY, PAGEHEIGHT, FREESPACE, PAGEWIDTH), FINALPASS, an
  // object's property ("Memo1.Left") and the constants, asked after the global variables and
  // before a bare field name.
  virtual bool GetBuiltInValue(const AnsiString& Name, Variant& Value);
  virtual bool GetSystemValue(const AnsiString& Name, Variant& Value);
  // The report's own procedures (STOPREPORT, NEWPAGE, NEWCOLUMN, SHOWBAND, INC, DEC, SETARRAY,
  // GETARRAY); true when the name was one. INC and DEC count a variable never set from 0.
  // Array elements are the script variables "Arr_" + array + "_" + index.
  virtual bool DoReportProcedure(const AnsiString& Name, const Variant& p1, const Variant& p2,
                                 const Variant& p3, Variant& Val);

 private:
  friend class TfrCompositeReport;
  void ReadTemplate(TStream& Stream);
  void RunPasses(bool TwoPasses);
  // Draws one prepared page on the printer's canvas.
  void PrintPage(int Index);
  std::unique_ptr<TfrPages> FPages;
  std::unique_ptr<TfrEMFPages> FEMFPages;
  std::unique_ptr<TfrDataDictionary> FDictionary;
  TfrDataset* FDataset = nullptr;
  TComponent* FPreview = nullptr;
  // Names being looked up now (a name met again is a cycle).
  std::vector<AnsiString> FLookupStack;
  // The template bytes ReadReportForm kept for Loaded.
  std::unique_ptr<TMemoryStream> FReportForm;
  TfrProgressForm* FProgress = nullptr;
  AnsiString FProgressLabel;
  bool FExporting = false;
};

// Several reports prepared one after another into one set of prepared pages (the composite's).
// The reports are not owned; one that is freed leaves the list.
class TfrCompositeReport : public TfrReport {
 public:
  explicit TfrCompositeReport(TComponent* AOwner);
  ~TfrCompositeReport() override;

  class TReportList {
   public:
    explicit TReportList(TfrCompositeReport* AOwner) : FOwner(AOwner) {}
    void Clear();
    void Add(TfrReport* Report);
    void Remove(const TComponent* Report);
    int Count() const { return static_cast<int>(FItems.size()); }
    TfrReport* operator[](int Index) const { return FItems.at(static_cast<std::size_t>(Index)); }

   private:
    friend class TfrCompositeReport;
    TfrCompositeReport* FOwner;
    std::vector<TfrReport*> FItems;
  };
  TReportList Reports{this};

  void DoPrepareReport() override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  bool NeedsTwoPasses() const override;
};

// The export target a report hands its prepared objects to (ExportTo): it is told the file name
// before anything happens (and may refuse), shows its set-up dialog (1 is OK), gets the file's
// stream, then the document's and each page's beginning and end with every object of the page
// in between, and the file name again when the file is closed.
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

// The export targets the preview's save dialog offers after the prepared-report type, in the
// order registered. The system registers none.
struct TfrExportFilterInfo {
  TfrExportFilter* Filter = nullptr;
  AnsiString Description;  // "Text file (*.txt)"
  AnsiString Mask;         // "*.txt"
  bool Default = false;    // proposed first by the save dialog
};
void frRegisterExportFilter(TfrExportFilter* Filter, const AnsiString& Description, const AnsiString& Mask,
                            bool Default = false);
void frUnRegisterExportFilter(TfrExportFilter* Filter);
const std::vector<TfrExportFilterInfo>& frExportFilters();
