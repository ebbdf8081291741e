// TfrPage: one page of a report template: its paper, margins, orientation, page columns and
// views; a dialog page also describes the window that shows its controls. TfrPages: the template
// pages of a report.
//
// Paper sizes are in tenths of a millimetre, margins and edges in page units. A margin of 0 means
// the printer's printable edge. The page record layout is in reports/FORMAT.md.
#pragma once

#include <memory>
#include <vector>

#include "framework/ui/Forms.h"
#include "framework/ui/Printers.h"
#include "reports/FR_Prntr.h"
#include "reports/FR_ViewBase.h"

class TfrReport;
class TfrBand;

enum TfrPageType { ptReport, ptDialog };

// The number of band types (0 "Report title" .. 22 "None").
constexpr int frBandTypeCount = 23;

// One band action a page formed as a sub-report records instead of printing: 0 print the band,
// 1 its data set goes First and its line counter restarts, 2 its data set goes Next and the
// counters count one more record.
struct TfrBandAction {
  TfrBand* Band = nullptr;
  int Kind = 0;
};

class TfrPage : public TfrObject {
 public:
  // Sets the defaults and the paper (SetPaper).
  TfrPage(int ASize, int AWidth, int AHeight, int ABin, TPrinterOrientation AOrientation);
  ~TfrPage() override;

  // ---- Template fields ----
  TfrPageType Type = ptReport;
  AnsiString Name;
  bool Visible = true;
  int Size = 9;               // paper code
  int Width = 0, Height = 0;  // paper, tenths of a millimetre
  int LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
  TPrinterOrientation Orientation = poPortrait;
  int Bin = frDefaultBin;       // low word FFFF: the printer's default bin
  Word PrintToPrevPage = 0;     // continue on the sheet where the previous page ended
  Word StretchToPrintable = 1;  // 0: the edges are the paper's and margins are ignored
  int Columns = 1;
  int ColumnGap = 0;
  TFormBorderStyle BorderStyle = bsDialog;  // bsDialog or bsSizeable
  AnsiString Caption = "Form";
  TColor Color = clBtnFace;
  int FormLeft = 220, FormTop = 120, FormWidth = 380, FormHeight = 300;
  TPosition Position = poScreenCenter;  // poDesigned or poScreenCenter
  TStringList Script;                   // OnBeforePrint of a report page, OnActivate of a dialog page

  // The page's views, owned.
  int ObjectCount() const { return static_cast<int>(FObjects.size()); }
  TfrView* Objects(int index) const { return FObjects.at(static_cast<std::size_t>(index)); }
  // Appends a view and takes it.
  void Add(TfrView* View);
  // Removes a view without freeing it (nullptr when it is not on the page).
  TfrView* Extract(TfrView* View);
  void Delete(int index);
  void Clear();
  // The first view of that name (case ignored); nullptr when absent.
  TfrView* FindView(std::string_view AName) const;

  // The printer's metrics for the paper (filled by SetPaper).
  TfrPageMetrics PageMetrics;
  // Asks the engine's printer for the paper and takes back what it gives: size code, width,
  // height and orientation, the metrics, and the bin (FFFF when the given bin's low word is FFFF).
  void SetPaper(int ASize, int AWidth, int AHeight, int ABin, TPrinterOrientation AOrientation);

  // Edges in page units: the margins, or the printable area where a margin is 0; the paper's
  // edges when StretchToPrintable is off. While the page is prepared the bottom edge leaves
  // room for the page footer.
  int LeftEdge() const;
  int TopEdge() const;
  int RightEdge() const;
  int BottomEdge() const;
  int ColumnWidth() const;

  // ---- Preparation (FR_PageRun.cpp: set-up, aggregates, dialog pages; FR_PageLoop.cpp: the
  // band loop) ----
  // The band of a type (the head of its chain); nullptr outside a preparation.
  TfrBand* Bands(int BandType) const;
  int CurrentY = 0;       // CURY
  int PageBottom = 0;     // PAGEHEIGHT
  int XOffset = 0;        // left of the page column being filled
  int ColumnNo = 0;       // page column, 0-based
  int ColumnTopY = 0;     // top of the page columns (where the column header printed)
  int CrossColumnNo = 1;  // COLUMN#
  int RecordNo = 1;       // CURRENT#
  int PageNumber = 0;     // the page's number in the template, from 1
  TfrBand* LastPrintedBand = nullptr;
  bool RecordMode = false;  // formed as a sub-report: band actions are recorded
  std::vector<TfrBandAction> Actions;
  int ReplayPos = 0;
  TfrBand* PendingBand = nullptr;  // a band whose sub-reports go on on the next page
  bool ServesSubReport = false;    // a sub-report view of the report points to this page
  bool Closing = false;            // the last column footer and the report summary print
  bool Initialised = false;
  // Where the current page or column starts after its headers: a band standing there is not
  // moved to a new page or column (it would not fit there either).
  int FreshY = -1;
  bool AtFreshTop() const { return CurrentY == FreshY; }
  // The window of a dialog page while the preparation runs.
  std::unique_ptr<TForm> DialogForm;

  // Builds the bands (report page) or shows the dialog (dialog page).
  void BeginPreparation();
  // Registers the aggregate calls of the footers of each data band in its Totals.
  void CollectAggregates();
  // Gives every view whose text is one bracketed reference ("[Table.\"FIELD\"]", or a dictionary
  // variable bound to a field) that data set and field, so that a BLOB field loads into it.
  void BindDataReferences();
  // Forms the page into prepared pages.
  void BuildPage();
  // Frees the bands (report page) or the dialog window.
  void EndPreparation();
  // Prints a band, or records the action on a sub-report page.
  void OutputBand(TfrBand* Band);
  void StartNewPage();
  void StartNewColumn(TfrBand* Band);
  // Prints the first band (types 0 to 22, along each chain) whose view has that name.
  void PrintBandNamed(std::string_view AName);
  // Replays the recorded actions from ReplayPos: true when it stopped early.
  bool ReplayActions();
  void ClearActions();
  // Prints the page footers of the sheets from CurPreparedPage to the last.
  void FinishPageFooters();

  // ---- Properties by name ----
  void SetProperty(const AnsiString& AName, const Variant& Value) override;
  Variant GetProperty(const AnsiString& AName) override;
  void BuildPropertyList() override;

  // ---- Record ----
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream);

 private:
  void SetUpBands();
  void PrepareDialog();
  // Takes the controls off the dialog window and frees it (the controls belong to their views).
  void ReleaseDialog();
  void DoLoop(int Level);
  void QueueBand(TfrBand* Band);
  void PrintQueue();
  // Prints a band of a page or column start; a band printed at the fresh top moves it down.
  void PrintHeaderBand(TfrBand* Band);
  void CollectFor(int BandType);
  std::vector<TfrView*> FObjects;
  std::unique_ptr<TfrBand> FBands[frBandTypeCount];
  std::vector<TfrBand*> FQueue;  // bands held back until a record under them prints
  int FDepth = 0;                // the deepest data level of the page
  bool FFooterOnSheet = false;   // the sheet this formation continues has its page footer
};

class TfrPages {
 public:
  explicit TfrPages(TfrReport* AParent) : FParent(AParent) {}
  ~TfrPages();
  TfrPages(const TfrPages&) = delete;
  TfrPages& operator=(const TfrPages&) = delete;

  int Count() const { return static_cast<int>(FPages.size()); }
  TfrPage* Pages(int index) const { return FPages.at(static_cast<std::size_t>(index)).get(); }
  TfrPage* operator[](int index) const { return Pages(index); }
  // Appends a page of the engine's default paper (A4 portrait) named "Page" + n.
  TfrPage* Add();
  // Frees the page at the index; an index out of range does nothing.
  void Delete(int index);
  void Clear();
  int IndexOf(const TfrPage* Page) const;
  TfrReport* Parent() const { return FParent; }
  // "Page" + the smallest n from 1 to 10000 that no page uses; "Page" when all are taken.
  AnsiString DefaultPageName() const;

  // The template file's header and records (reports/FORMAT.md); errors propagate.
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream);

 private:
  TfrReport* FParent;
  std::vector<std::unique_ptr<TfrPage>> FPages;
};
