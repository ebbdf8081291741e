// TfrBand: the run-time band a template page builds from each band view while a report is
// prepared (FR_PageRun.cpp makes them, FR_PageLoop.cpp decides when each prints). A band knows
// its views, its height and how they stretch, its data source, its child band, its header,
// footer and group partners, its running totals and how it splits across a page end.
//
// Aggregate entries (Totals) are keyed by items separated by the character 1: the name of the
// band that shows the total, one character whose code is the kind (11 SUM, 12 MIN, 13 MAX,
// 14 AVG, 15 COUNT), the expression text and the option ("1": records of an invisible band
// count too). Inside a cross-tab an entry has one more item in front: "0" for the template
// entry, the column number for the entry of that column.
//
// Totals: MIN and MAX start from the first value counted; MIN, MAX and AVG over no counted
// record are Null (printed empty); AVG divides by the records counted for that entry.
//
// Files: FR_Band.cpp (printing, placing, measuring, band columns), FR_BandSplit.cpp (splitting
// across pages, sub-reports), FR_BandTotals.cpp (aggregates), FR_BandCross.cpp (cross-tabs).
#pragma once

#include <vector>

#include "framework/base/System.h"
#include "framework/base/Types.h"
#include "framework/base/Variant.h"
#include "reports/FR_Pars.h"

class TfrPage;
class TfrBandView;
class TfrDataset;
class TfrView;
class TDataSet;
class TStream;

// Aggregate kinds: the kind character of an entry.
enum : int { frAggSum = 11, frAggMin = 12, frAggMax = 13, frAggAvg = 14, frAggCount = 15 };

// The kind character of an aggregate entry key and its items.
struct TfrAggregateKey {
  AnsiString Prefix;  // "" outside a cross-tab
  AnsiString BandName;
  int Kind = 0;
  AnsiString Expression;
  AnsiString Option;
};

class TfrBand {
 public:
  TfrBand(int ABandType, TfrPage* APage);
  virtual ~TfrBand();
  TfrBand(const TfrBand&) = delete;
  TfrBand& operator=(const TfrBand&) = delete;

  int BandType;
  TfrPage* Page;
  TfrBandView* BandView = nullptr;
  AnsiString Name;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  Word Flags = 0;
  bool Visible = true;
  TfrDataset* Source = nullptr;  // the data set the band walks
  AnsiString Condition;          // a group header's condition (as its view gives it)

  // ---- Flags taken at set-up ----
  bool Stretched = false;
  bool PrintIfSubsetEmpty = false;
  bool PrintChildIfInvisible = false;
  bool FormNewPage = false;
  bool Breaked = false;

  // ---- Geometry of the record being printed ----
  int MaxHeight = 0;        // the height the last split or stretch used
  int MeasuredHeight = -1;  // -1 until measured

  // The views, in page order with the sub-report views last (the views belong to the page).
  std::vector<TfrView*> Objects;
  TStringList Memo;
  TStringList Script;  // compiled code lines

  // ---- Chains ----
  TfrBand* NextOfType = nullptr;  // owned: freeing a band frees the rest of its chain
  TfrBand* PrevOfType = nullptr;
  TfrBand* ChainEnd = nullptr;    // on the first band of a chain: the last
  TfrBand* InnerGroup = nullptr;  // group headers of one data band, outer to inner
  TfrBand* OuterGroup = nullptr;
  TfrBand* OutermostGroup = nullptr;  // on a data band
  TfrBand* InnermostGroup = nullptr;
  TfrBand* Header = nullptr;     // on a data band
  TfrBand* Footer = nullptr;     // on a data band; a group header's group footer
  TfrBand* DataOwner = nullptr;  // on a header or footer: its data band
  TfrBand* GroupData = nullptr;  // on a group header: the data band whose group list holds it
  TfrBand* ChildBand = nullptr;
  TfrBand* ChildOf = nullptr;  // the band whose ChildBand this one is

  // ---- Data ----
  bool OwnsSource = false;
  TfrDataset* CrossSource = nullptr;
  bool OwnsCrossSource = false;
  Variant GroupValue;  // Unassigned until the group header first prints

  // ---- Counters ----
  int LineNo = 1;
  int LineThroughNo = 1;
  int ColumnNo = 1;  // band column (1-based)
  int SavedXOffset = 0;
  int PendingNewPages = 0;
  int PendingNewColumns = 0;
  bool SkipScript = false;
  bool KeepScriptY = false;  // the script assigned CURY while a break was pending
  int ScriptY = 0;           // what it assigned
  bool KeepValues = false;   // do not reset the aggregates after printing
  int CrossColumnsSeen = 0;  // on the cross data band: the most columns a row had

  // ---- Aggregates ----
  TfrVariables Totals;
  int TotalCount = 0;
  TfrBand* AggregateBand = nullptr;

  // ---- Sub-reports ----
  int FirstSubReport = -1;
  int SubReportBottom = 0;
  bool Finished = true;
  std::vector<bool> SubReportDone;

  // Stores the data source (or a group header's condition); a number names a band of that many
  // records, owned by the band. A master data band without one on a simple report walks the
  // report's Dataset.
  void BindDataSource(const AnsiString& Text);
  // Exit of the data sets, and frees those the band made.
  void ReleaseDataSources();

  // Prints the band: true when it did not finish on this page (a sub-report goes on, a break is
  // pending, or it was moved whole to the next column).
  bool Print();
  // The height the band needs now, with the bands printed together with it.
  int TotalHeight();
  // The height the current record needs (cross-tab aware); kept in MeasuredHeight.
  int MeasureHeight();
  // Whether a band of that height starting at Top runs past the page (column footer included);
  // unless TestOnly it then starts a new column. Never for a column footer, nor at the top of a
  // fresh page or column.
  bool NeedsBreak(int ATop, int AHeight, bool TestOnly);

  void ResetAggregates();
  void Accumulate();
  void SetAggregate(const AnsiString& Key, const Variant& Value);
  Variant GetAggregate(const AnsiString& Key);

  // Has a view (or is the "None" band holding views).
  bool Present() const;
  bool IsDataBand() const;
  // Holds views of cross bands (a cross-tab is drawn across it).
  bool HasCrossViews() const;
  // The band whose line counters LINE# and LINETHROUGH# read: this one when it has a data source
  // of its own, otherwise the top of its chain of master bands.
  TfrBand* LineBand();

  // Replays the sub-reports of this band until they are done, starting new pages as needed (on
  // a page that is itself a sub-report the band is left pending with its page instead). Resume:
  // they go on where the page now stands.
  void ContinueSubReports(bool Resume);

 private:
  friend class TfrPage;
  void Place();
  int OwnHeight();
  void AccumulateEntries(bool CrossColumn);
  // The parsed key of the entry at the index of Totals (nullptr when it is none).
  const TfrAggregateKey* EntryKey(int Index);
  void PrintViews();
  void PrintView(TfrView* View);
  // Writes a view into the prepared page, moved by DX and DY for the moment.
  void DrawView(TfrView* View, int DX, int DY);
  void RunViewScript(TfrView* View);
  void CallHooks(TfrView* View);
  void SplitAcrossPages();
  void StartSubReports();
  void StretchViews(int H);
  void SaveViewHeights();
  void RestoreViewHeights();
  int MeasureViews(bool CrossMode);
  bool OwnView(const TfrView* View) const;
  // Cross-tabs (FR_BandCross.cpp).
  void PrintCrossRow();
  void PrintCrossCell(TfrBand* Cross, int X);
  void FitCrossColumn(int W, int& X);
  int MeasureCross();
  TfrDataset* CrossWalkSource() const;
  // Runs a band's script (a cross band's before its cells).
  static void RunBandScript(TfrBand* Band);
  int FCrossStartPage = 0;  // the prepared page a cross-tab row began on

  std::vector<int> FSavedHeights;
  bool FSubReportsMoved = false;
  bool FMeasured = false;       // MeasuredHeight holds the current record's height
  bool FMeasuredAhead = false;  // measured by the band this one is printed with
  int FRowTop = 0;              // the row of band columns being filled
  int FRowHeight = 0;
  std::vector<TfrAggregateKey> FKeys;  // parsed keys of Totals, by index
  std::vector<bool> FKeyValid;
  std::vector<int> FCounts;  // records counted per entry
};

// The stream of the prepared page being written (positioned at its end); nullptr when there is
// none.
TStream* frPreparedStream();

// The data set that serves the band being printed, for bare field names: the data band of the
// current band's kind (a child band takes the kind of the band it follows) and its table when
// it walks one; nullptr when none.
TDataSet* frGetBandDataSet();

AnsiString frMakeAggregateKey(const TfrAggregateKey& Key);
// False when the text is no entry key.
bool frSplitAggregateKey(const AnsiString& Text, TfrAggregateKey& Key);
