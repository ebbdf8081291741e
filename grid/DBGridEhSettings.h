// The small objects that group a grid's settings (column defaults, the two scroll bars, a
// column's drop-down box), the interceptors through which stored column layouts are read and
// written, the data service that hands sorting, filtering and record moving to a data set's
// feature handler, and the grid unit's shared resources with their start-up and shut-down.
//
// Property tables. Where a setting is reached by its name (stored layouts), the class answers a
// table of its published properties: each a name with a reader and a writer of Variant values
// (a property that is only written has no reader).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "controls/PropFilerEh.h"
#include "controls/SpecRowEh.h"
#include "framework/ui/Graphics.h"
#include "framework/ui/ImgList.h"
#include "framework/ui/StdCtrls.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEhColumns.h"
#include "grid/DBGridEhShares.h"

// ---- Property tables ----------------------------------------------------------------------------
struct TPropertyEh {
  AnsiString Name;
  std::function<Variant()> Read;               // empty for a property that is only written
  std::function<void(const Variant&)> Write;  // empty for a property that is only read
};
class TPropertyTableEh {
 public:
  void Add(const AnsiString& Name, std::function<Variant()> Read, std::function<void(const Variant&)> Write);
  int Count() const { return static_cast<int>(FItems.size()); }
  const TPropertyEh& Items(int Index) const { return FItems.at(Index); }
  // The property of that name (case ignored), nullptr when the table has none.
  const TPropertyEh* Find(std::string_view Name) const;
  // EPropertyError "Property %s does not exist" (or "... is write-only" / "... is read-only").
  Variant Get(std::string_view Name) const;
  void Set(std::string_view Name, const Variant& Value) const;

 private:
  std::vector<TPropertyEh> FItems;
};
BR_DECLARE_EXCEPTION(EPropertyError, Exception)

// ---- Column defaults -----------------------------------------------------------------------------
class TColumnTitleDefValuesEh : public TPersistent {
 public:
  explicit TColumnTitleDefValuesEh(TCustomDBGridEh* Grid) : FGrid(Grid) {}
  // The source's effective Alignment and Color only where this object has them assigned, then
  // EndEllipsis, TitleButton, ToolTips and Orientation.
  void Assign(TPersistent* Source) override;
  TCustomDBGridEh* Grid() const { return FGrid; }
  // taCenter under the grid's UseMultiTitle, else taLeftJustify, until assigned.
  TAlignment Alignment() const;
  void SetAlignment(TAlignment Value);
  // The grid's FixedColor until assigned.
  TColor Color() const;
  void SetColor(TColor Value);
  bool EndEllipsis() const { return FEndEllipsis; }
  void SetEndEllipsis(bool Value);
  TTextOrientationEh Orientation() const { return FOrientation; }
  void SetOrientation(TTextOrientationEh Value);
  bool TitleButton() const { return FTitleButton; }
  void SetTitleButton(bool Value) { FTitleButton = Value; }
  bool ToolTips() const { return FToolTips; }
  void SetToolTips(bool Value) { FToolTips = Value; }
  bool IsAlignmentStored() const { return FAlignmentAssigned && FAlignment != DefaultAlignment(); }
  bool IsColorStored() const { return FColorAssigned && FColor != DefaultColor(); }
  TAlignment DefaultAlignment() const;
  TColor DefaultColor() const;

 private:
  TCustomDBGridEh* FGrid;
  TAlignment FAlignment = taLeftJustify;
  TColor FColor = clBtnFace;
  bool FAlignmentAssigned = false;
  bool FColorAssigned = false;
  bool FEndEllipsis = false;
  TTextOrientationEh FOrientation = tohHorizontal;
  bool FTitleButton = false;
  bool FToolTips = false;
};

class TColumnFooterDefValuesEh : public TPersistent {
 public:
  void Assign(TPersistent* Source) override;
  bool ToolTips() const { return FToolTips; }
  void SetToolTips(bool Value) { FToolTips = Value; }

 private:
  bool FToolTips = false;
};

class TColumnDefValuesEh : public TPersistent {
 public:
  explicit TColumnDefValuesEh(TCustomDBGridEh* Grid);
  ~TColumnDefValuesEh() override;
  // Title, AlwaysShowEditButton, EndEllipsis, AutoDropDown, DblClickNextVal, ToolTips,
  // DropDownSizing and DropDownShowTitles (not Footer, Layout, HighlightRequired).
  void Assign(TPersistent* Source) override;
  TCustomDBGridEh* Grid() const { return FGrid; }

  bool AlwaysShowEditButton() const { return FAlwaysShowEditButton; }
  void SetAlwaysShowEditButton(bool Value);
  bool AutoDropDown() const { return FAutoDropDown; }
  void SetAutoDropDown(bool Value) { FAutoDropDown = Value; }
  bool DblClickNextVal() const { return FDblClickNextVal; }
  void SetDblClickNextVal(bool Value) { FDblClickNextVal = Value; }
  bool DropDownShowTitles() const { return FDropDownShowTitles; }
  void SetDropDownShowTitles(bool Value) { FDropDownShowTitles = Value; }
  bool DropDownSizing() const { return FDropDownSizing; }
  void SetDropDownSizing(bool Value) { FDropDownSizing = Value; }
  bool EndEllipsis() const { return FEndEllipsis; }
  void SetEndEllipsis(bool Value);
  TColumnFooterDefValuesEh* Footer() const { return FFooter.get(); }
  void SetFooter(TColumnFooterDefValuesEh* Value) { FFooter->Assign(Value); }
  bool HighlightRequired() const { return FHighlightRequired; }
  void SetHighlightRequired(bool Value);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout Value);
  TColumnTitleDefValuesEh* Title() const { return FTitle.get(); }
  void SetTitle(TColumnTitleDefValuesEh* Value) { FTitle->Assign(Value); }
  bool ToolTips() const { return FToolTips; }
  void SetToolTips(bool Value) { FToolTips = Value; }

 private:
  void Repaint();
  TCustomDBGridEh* FGrid;
  bool FAlwaysShowEditButton = false;
  bool FAutoDropDown = false;
  bool FDblClickNextVal = false;
  bool FDropDownShowTitles = false;
  bool FDropDownSizing = false;
  bool FEndEllipsis = false;
  std::unique_ptr<TColumnFooterDefValuesEh> FFooter;
  bool FHighlightRequired = false;
  TTextLayout FLayout = tlTop;
  std::unique_ptr<TColumnTitleDefValuesEh> FTitle;
  bool FToolTips = false;
};

class TDBGridEhColumnDefValuesEh : public TColumnDefValuesEh {
 public:
  using TColumnDefValuesEh::TColumnDefValuesEh;
};

// ---- Scroll bars ---------------------------------------------------------------------------------

class TDBGridEhScrollBar : public TPersistent {
 public:
  TDBGridEhScrollBar(TCustomDBGridEh* AGrid, TScrollBarKind AKind);
  // Gives an attached bar its own handling back.
  ~TDBGridEhScrollBar() override;
  // Visible, Tracking, ExtScrollBar.
  void Assign(TPersistent* Source) override;
  TCustomDBGridEh* Grid() const { return FGrid; }
  TScrollBarKind Kind() const { return FKind; }
  // A scroll bar control of the form that stands for the grid's own bar: its scroll
  // notifications reach the grid as WM_HSCROLL or WM_VSCROLL before its own handling. A bar
  // that another grid holds raises "Possible <Name> already attached to the other control." and
  // the old bar stays.
  TScrollBar* ExtScrollBar() const { return FExtScrollBar; }
  void SetExtScrollBar(TScrollBar* Value);
  // The data follows the thumb while it is dragged (default off).
  bool Tracking() const { return FTracking; }
  void SetTracking(bool Value) { FTracking = Value; }
  // True unless VisibleMode is sbNeverShowEh; True sets sbAutoShowEh, False sbNeverShowEh.
  bool Visible() const { return FVisibleMode != sbNeverShowEh; }
  void SetVisible(bool Value) { SetVisibleMode(Value ? sbAutoShowEh : sbNeverShowEh); }
  TScrollBarVisibleModeEh VisibleMode() const { return FVisibleMode; }
  virtual void SetVisibleMode(TScrollBarVisibleModeEh Value);
  // The external bar's Visible, else Visible and the window's scroll-bar style of this kind.
  bool IsScrollBarShowing();
  // Scroll information of the external bar, else of the grid window's bar of this kind.
  bool GetScrollInfo(TScrollInfo& ScrollInfo);
  // The grid forgets a bar being destroyed.
  void BarFreed(TComponent* AComponent);

 private:
  void Detach();
  TCustomDBGridEh* FGrid;
  TScrollBar* FExtScrollBar = nullptr;
  TScrollBarKind FKind;
  bool FTracking = false;
  TScrollBarVisibleModeEh FVisibleMode = sbAutoShowEh;
  TScrollEvent FSavedOnScroll;
};

class TVertDBGridEhScrollBar : public TDBGridEhScrollBar {
 public:
  TVertDBGridEhScrollBar(TCustomDBGridEh* AGrid, TScrollBarKind AKind) : TDBGridEhScrollBar(AGrid, AKind) {}
};

// ---- Drop-down box of a column ------------------------------------------------------------------
// What the owner of a drop-down box gives through it: its lookup grid's column defaults,
// columns and options (the box holds none of them).
class IDropDownBoxOwnerEh {
 public:
  virtual ~IDropDownBoxOwnerEh() = default;
  virtual TDBGridEhColumnDefValuesEh* LookupGridColumnDefValues() = 0;
  virtual TDBGridColumnsEh* LookupGridColumns() = 0;
  virtual TDBLookupGridEhOptions LookupGridOptions() = 0;
  virtual void SetLookupGridOptions(TDBLookupGridEhOptions Value) = 0;
  virtual void SetLookupGridListSource(TDataSource* Value) = 0;
};

class TColumnDropDownBoxEh : public TPersistent {
 public:
  // Owner: the column or control that keeps the box (and, when it offers
  // IDropDownBoxOwnerEh, the lookup grid).
  explicit TColumnDropDownBoxEh(TPersistent* Owner);
  ~TColumnDropDownBoxEh() override;
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() const override { return FOwner; }

  TDropDownAlign Align() const { return FAlign; }
  void SetAlign(TDropDownAlign Value) { FAlign = Value; }
  bool AutoDrop() const { return FAutoDrop; }
  void SetAutoDrop(bool Value) { FAutoDrop = Value; }
  bool AutoFitColWidths() const { return FAutoFitColWidths; }
  void SetAutoFitColWidths(bool Value) { FAutoFitColWidths = Value; }
  TDataSource* ListSource() const { return FListSource; }
  void SetListSource(TDataSource* Value);
  int Rows() const { return FRows; }
  void SetRows(int Value) { FRows = Value; }
  bool ShowTitles() const { return FShowTitles; }
  void SetShowTitles(bool Value) { FShowTitles = Value; }
  bool Sizable() const { return FSizable; }
  void SetSizable(bool Value) { FSizable = Value; }
  TSpecRowEh* SpecRow() const { return FSpecRow.get(); }
  void SetSpecRow(TSpecRowEh* Value) { FSpecRow->Assign(Value); }
  bool UseMultiTitle() const { return FUseMultiTitle; }
  void SetUseMultiTitle(bool Value) { FUseMultiTitle = Value; }
  int Width() const { return FWidth; }
  void SetWidth(int Value) { FWidth = Value; }
  // The lookup grid's, through the owner; none (and writes ignored) without such an owner.
  TDBGridEhColumnDefValuesEh* ColumnDefValues() const;
  TDBGridColumnsEh* Columns() const;
  TDBLookupGridEhOptions Options() const;
  void SetOptions(TDBLookupGridEhOptions Value);

  // The drop-down lookup list's events, kept here for the column.
  TCheckTitleEhBtnEvent OnCheckButton;
  TDrawColumnEhCellEvent OnDrawColumnCell;
  TGetCellEhParamsEvent OnGetCellParams;
  TNotifyEvent OnSortMarkingChanged;
  TTitleEhClickEvent OnTitleBtnClick;

 private:
  IDropDownBoxOwnerEh* LookupOwner() const;
  TDropDownAlign FAlign = daLeft;
  bool FAutoDrop = false;
  bool FAutoFitColWidths = true;
  TDataSource* FListSource = nullptr;
  TPersistent* FOwner;
  int FRows = 7;
  bool FShowTitles = false;
  bool FSizable = false;
  std::unique_ptr<TSpecRowEh> FSpecRow;
  bool FUseMultiTitle = false;
  int FWidth = 0;
};

// ---- Interceptors ----------------------------------------------------------------------------------
// A column's stored Width: under the grid's AutoFitColWidths it becomes the width restored when
// fitting is turned off, and the shown width stays; otherwise it sets Width.
class TColumnEhPropertyInterceptor : public TStoragePropertyInterceptor {
 public:
  using TStoragePropertyInterceptor::TStoragePropertyInterceptor;
  void SetWidth(int Value);
  TPropertyTableEh Properties();
};

// The order of a grid's columns: every FieldName in double quotes, joined by commas. Writing
// moves, inside one update, the first column of each name (compared case-sensitively) to that
// name's position; names matching no column are skipped.
class TColumnsEhPropertyInterceptor : public TStoragePropertyInterceptor {
 public:
  using TStoragePropertyInterceptor::TStoragePropertyInterceptor;
  AnsiString ColumnsIndex() const;
  void SetColumnsIndex(const AnsiString& Value);
  TPropertyTableEh Properties();

 private:
  AnsiString FColumnsIndex;
};

// ---- Data service ---------------------------------------------------------------------------------
// Sorting, filtering and moving records of a kind of data set, registered by its class name.
class TDatasetFeaturesEh : public TObject {
 public:
  virtual void ApplySorting(TCustomDBGridEh* /*Grid*/, TDataSet* /*DataSet*/, bool /*IsReopen*/) {}
  virtual void ApplyFilter(TCustomDBGridEh* /*Grid*/, TDataSet* /*DataSet*/, bool /*IsReopen*/) {}
  virtual bool MoveRecords(TCustomDBGridEh* /*Grid*/, TDataSet* /*DataSet*/, TStrings* /*BookmarkList*/,
                           int /*ToRecNo*/, int /*TreeLevel*/, bool /*CheckOnly*/) {
    return false;
  }
};
// Registers features for data sets of a class (and its descendants); nullptr removes them. The
// registry owns what stays registered: the grid unit's last shut-down frees it. Removing an
// entry hands its object back to the caller.
void RegisterDatasetFeaturesEh(const AnsiString& DataSetClassName, TDatasetFeaturesEh* Features);
// The features registered for the data set's class or nearest ancestor; nullptr when none.
TDatasetFeaturesEh* GetDatasetFeaturesForDataSet(TDataSet* DataSet);

using TDataServiceEventEh = std::function<void(TObject* Sender, TCustomDBGridEh* Grid)>;

class TDBGridEhDataService : public TObject {
 public:
  TDataServiceEventEh OnApplySorting;
  TDataServiceEventEh OnApplyFilter;
  virtual bool ApplyMoveRecords(TCustomDBGridEh* Grid, TStrings* BookmarkList, int ToRecNo, int TreeLevel,
                                bool CheckOnly);
  virtual bool DefaultMoveRecords(TCustomDBGridEh* Grid, TStrings* BookmarkList, int ToRecNo, int TreeLevel,
                                  bool CheckOnly);
  virtual void ApplyFilter(TCustomDBGridEh* Grid);
  virtual void ApplySorting(TCustomDBGridEh* Grid);
  virtual void DefaultFilter(TCustomDBGridEh* Grid);
  virtual void DefaultSorting(TCustomDBGridEh* Grid);
};

// ---- Shared resources ------------------------------------------------------------------------------
// The grid unit's resources, made by DBGridEhStartUp and freed by DBGridEhShutDown. The calls are
// counted: the first start-up makes them, the matching last shut-down frees them; the style they
// hold outlives every grid (grids made before start-up or after shut-down go without a style).
void DBGridEhStartUp();
void DBGridEhShutDown();
bool DBGridEhStarted();

// Images: 0 current, 1 editing, 2 inserting, 3 selected, 4 current and selected, 5 current (light),
// 6 current in an incremental search.
TCustomImageList* DBGridEhIndicators();
// 0 down, 1 up.
TCustomImageList* DBGridEhSortMarkerImages();
// "Arial", height 1 - the height of the sort-marker bitmap.
TFont* SortIndexFont();
TDBGridEhDataService* DBGridEhDataService();
// Shared by the cells of every grid.
TColCellParamsEh* DBGridEhColCellParams();
// The clipboard formats "VCLDBIF", "Csv" and "Rich Text Format".
unsigned CF_VCLDBIF();
unsigned CF_CSV();
unsigned CF_RICH_TEXT_FORMAT();

// Cursors (numbers in the screen's table): down for a column selection, right for a row
// selection, left for right-to-left rows.
constexpr TCursor crDownCursorEh = 0x4D01;
constexpr TCursor crRightCursorEh = 0x4D02;
constexpr TCursor crLeftCursorEh = 0x4D03;

// The grid's key short cuts.
struct TDBGridEhShortCuts {
  TShortCut IncSearch = 0;          // Ctrl+F: starts the incremental search
  TShortCut SearchNext = 0;         // Ctrl+Enter
  TShortCut SearchPrior = 0;        // Ctrl+Shift+Enter
  TShortCut PreviousRecordValue = 0;  // Ctrl+' (key 222): the previous record's value into the cell
  TShortCut FindDialog = 0;         // Ctrl+F: the find dialog (with dghDialogFind)
};
const TDBGridEhShortCuts& DBGridEhShortCuts();
// Milliseconds a search started by typing waits for the next key.
int DBGridEhIncSearchTimeOut();
// The incremental search's highlight: background (yellow) and text (black).
TColor DBGridEhIncSearchBackColor();
TColor DBGridEhIncSearchFontColor();
// Off-screen painting switched off (never set by this program).
bool DBGridEhNoDoubleBuffer();

// Called by the find dialog's unit when it starts: the grid opens its find dialog through it.
using TExecuteDBGridEhFindDialogProc =
    std::function<void(TCustomDBGridEh* Grid, const AnsiString& Text, TColumnsEhList* Columns, bool Modal)>;
void SetExecuteDBGridEhFindDialogProc(TExecuteDBGridEhFindDialogProc Proc);
const TExecuteDBGridEhFindDialogProc& ExecuteDBGridEhFindDialogProc();
