// The data-aware grid: TCustomDBGridEh on the framework's base grid, and TDBGridEh that the
// windows place. This is the grid unit as other folders include it.
//
// Grid coordinates. Column 0 is the record indicator while dgIndicator is on (IndicatorOffset 1);
// the FrozenCols columns after it stay in place. Rows from the top: the title row (dgTitles), the
// filter row (STFilter visible), one row per buffered record, then, only with footers, one gap
// row and FooterRowCount footer rows. TitleOffset counts the rows above the data.
//   grid column = data column + IndicatorOffset      data row = grid row - TitleOffset
//
// Layout lock. BeginLayout/EndLayout nest; the outermost EndLayout runs InternalLayout once.
// Column changes inside the lock are batched through the column collection's update.
//
//   BeginLayout ... BeginLayout ... EndLayout ... EndLayout --> InternalLayout
//   AcquireLayoutLock: BeginLayout only when nothing (no update, no layout) holds the grid
//   EndUpdateLayout:   lowers the lock without a layout
//   DeferLayout:       posts CM_DEFERLAYOUTEH (a layout later) and lowers the lock
#pragma once

#include <memory>

#include "framework/ui/Grids.h"
#include "grid/DBGridEhCollection.h"
#include "grid/DBGridEhColumns.h"
#include "grid/DBGridEhControlParts.h"
#include "grid/DBGridEhDataLink.h"
#include "grid/DBGridEhSettings.h"
#include "grid/DBGridEhShares.h"
#include "grid/DBGridEhStyle.h"
#include "grid/DBGridEhTitle.h"
#include "grid/DBGridEhTitleTree.h"

// ---- Events of the grid ---------------------------------------------------------------------------
using TDBGridEhClickEvent = std::function<void(TColumnEh* Column)>;
using TDrawDataCellEvent =
    std::function<void(TObject* Sender, const TRect& Rect, TField* Field, TGridDrawState State)>;
using TDrawFooterCellEvent = std::function<void(TObject* Sender, int DataCol, int Row, TColumnEh* Column,
                                                TRect Rect, TGridDrawState State)>;
using TGetBtnEhParamsEvent = std::function<void(TObject* Sender, TColumnEh* Column, TFont* AFont, TColor& Background,
                                                TSortMarkerEh& SortMarker, bool IsDown)>;
using TGetFooterParamsEvent =
    std::function<void(TObject* Sender, int DataCol, int Row, TColumnEh* Column, TFont* AFont, TColor& Background,
                       TAlignment& Alignment, TGridDrawState State, AnsiString& Text)>;
using TGridMoveRecordsEventEh = std::function<void(TObject* Sender, TStrings* BookmarkList, int ToRecNo,
                                                   int TreeLevel, bool CheckOnly)>;

class TCustomDBGridEh : public TCustomGrid, public IGridCoreEh, public IGridControlEh {
 public:
  explicit TCustomDBGridEh(TComponent* AOwner);
  ~TCustomDBGridEh() override;

  // ---- Data ---------------------------------------------------------------------------------------
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* Value);
  TGridDataLinkEh* DataLink() const override { return FDataLink.get(); }
  TDBGridColumnsEh* Columns() const { return FColumns.get(); }
  void SetColumns(TDBGridColumnsEh* Value) { FColumns->Assign(Value); }
  // The visible columns in display order, and the sort-marked ones in marking order.
  TColumnsEhList* VisibleColumns() const { return FVisibleColumns.get(); }
  TColumnsEhList* SortMarkedColumns() const { return FSortMarkedColumns.get(); }
  // Builds the sort-marked list again from the columns' Title.SortIndex (index i at i - 1).
  void RebuildSortMarkedColumns();
  TBookmarkListEh* SelectedRows() const { return FBookmarks.get(); }
  TDBGridEhSumList* SumList() const { return FSumList; }
  TDBGridEhSelection* Selection() const { return FSelection.get(); }
  TSTDBGridEhFilter* STFilter() const { return FSTFilter.get(); }
  // Clears every column's filter cell and repaints.
  void ClearFilter();
  TDBGridEhColumnDefValuesEh* ColumnDefValues() const { return FColumnDefValues.get(); }
  void SetColumnDefValues(TDBGridEhColumnDefValuesEh* Value);
  TDBGridEhScrollBar* HorzScrollBar() const { return FHorzScrollBar.get(); }
  void SetHorzScrollBar(TDBGridEhScrollBar* Value) { FHorzScrollBar->Assign(Value); }
  TDBGridEhScrollBar* VertScrollBar() const { return FVertScrollBar.get(); }
  void SetVertScrollBar(TDBGridEhScrollBar* Value) { FVertScrollBar->Assign(Value); }
  THeadTreeNode* HeadTree() const { return FHeadTree.get(); }
  // The leaf node of each column's title (index = column index), after a layout.
  const std::vector<THeadTreeNode*>& LeafFieldArr() const { return FLeafFieldArr; }

  // ---- Options and look ---------------------------------------------------------------------------
  TDBGridOptions Options() const { return FOptions; }
  void SetOptions(TDBGridOptions Value);
  TDBGridEhOptions OptionsEh() const { return FOptionsEh; }
  // Removing dghMultiSortMarking clears the markers of all sort-marked columns but the first.
  void SetOptionsEh(TDBGridEhOptions Value);
  TDBGridEhAllowedOperations AllowedOperations() const { return FAllowedOperations; }
  void SetAllowedOperations(TDBGridEhAllowedOperations Value) { FAllowedOperations = Value; }
  TDBGridEhAllowedSelections AllowedSelections() const { return FAllowedSelections; }
  // A current kind the new set lacks is cleared at once.
  void SetAllowedSelections(TDBGridEhAllowedSelections Value);
  // gstNon always; another kind only under dgMultiSelect when allowed, and a rectangle or
  // columns not under dgRowSelect.
  bool CanSelectType(TDBGridEhSelectionType Kind) const;
  TDBGridEhEditActions EditActions() const { return FEditActions; }
  void SetEditActions(TDBGridEhEditActions Value) { FEditActions = Value; }
  // What the edit actions may do now (see DBGridEhSelection.h).
  bool CanCopy();
  bool CanPaste();
  bool CanCut();
  bool CanSelectAll();
  bool CanDelete();
  // The standard edit actions run on the focused grid, each only by its own EditActions flag.
  bool ExecuteAction(TBasicAction* Action) override;
  bool UpdateAction(TBasicAction* Action) override;
  bool AutoFitColWidths() const { return FAutoFitColWidths; }
  virtual void SetAutoFitColWidths(bool Value);
  int MinAutoFitWidth() const { return FMinAutoFitWidth; }
  void SetMinAutoFitWidth(int Value) { FMinAutoFitWidth = Value; }
  bool DrawMemoText() const { return FDrawMemoText; }
  void SetDrawMemoText(bool Value);
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  int FooterRowCount() const { return FFooterRowCount; }
  void SetFooterRowCount(int Value);
  TColor FooterColor() const { return FFooterColor; }
  void SetFooterColor(TColor Value);
  TFont* FooterFont() const { return FFooterFont.get(); }
  void SetFooterFont(TFont* Value) { FFooterFont->Assign(Value); }
  TFont* TitleFont() const { return FTitleFont.get(); }
  void SetTitleFont(TFont* Value) { FTitleFont->Assign(Value); }
  TCustomImageList* TitleImages() const { return FTitleImages; }
  void SetTitleImages(TCustomImageList* Value);
  int FrozenCols() const { return FFrozenCols; }
  void SetFrozenCols(int Value);
  int RowHeight() const { return FRowHeight; }
  void SetRowHeight(int Value);
  int RowLines() const override { return FRowLines; }
  void SetRowLines(int Value) override;
  int TitleHeight() const { return FTitleHeight; }
  void SetTitleHeight(int Value);
  int TitleLines() const { return FTitleLines; }
  void SetTitleLines(int Value);
  int VTitleMargin() const { return FVTitleMargin; }
  void SetVTitleMargin(int Value);
  bool UseMultiTitle() const { return FUseMultiTitle; }
  void SetUseMultiTitle(bool Value);
  bool RowSizingAllowed() const { return FRowSizingAllowed; }
  void SetRowSizingAllowed(bool Value) { FRowSizingAllowed = Value; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool SortLocal() const { return FSortLocal; }
  void SetSortLocal(bool Value) { FSortLocal = Value; }
  // The grid's Color until assigned.
  TColor EvenRowColor() const { return FEvenRowColorAssigned ? FEvenRowColor : Color(); }
  void SetEvenRowColor(TColor Value);
  TColor OddRowColor() const { return FOddRowColorAssigned ? FOddRowColor : Color(); }
  void SetOddRowColor(TColor Value);
  TBiDiMode BiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode Value) { FBiDiMode = Value; }
  TImeMode ImeMode() const { return FImeMode; }
  void SetImeMode(TImeMode Value) { FImeMode = Value; }
  const TImeName& ImeName() const { return FImeName; }
  void SetImeName(const TImeName& Value) { FImeName = Value; }
  // Field display widths follow the columns' widths (for default columns).
  bool KeepFieldWidths() const { return FKeepFieldWidths; }
  void SetKeepFieldWidths(bool Value) { FKeepFieldWidths = Value; }
  // The direct-access mode is wanted (it holds when the data set offers the interface and no
  // footer rows show).
  bool DirectAccess() const { return FDirectAccess; }
  void SetDirectAccess(bool Value);
  IDirectAccessDataSetEh* DirectAccessDataSet() const { return FDirectAccessDataSet; }

  // ---- Offsets and geometry ------------------------------------------------------------------
  int IndicatorOffset() const { return FIndicatorOffset; }
  // Rows above the data, as the last layout counted them.
  int TitleOffset() const { return FTitleOffset; }
  virtual int TitleRowCount() const { return FOptions.Contains(dgTitles) ? 1 : 0; }
  virtual int FilterRowCount() const;
  bool IsFilterRow(int ARow) const { return ARow == FTitleOffset - 1; }
  // The rows and columns of data: left IndicatorOffset, top TitleOffset, right the last column,
  // bottom the last data row.
  TGridRect DataRect() const;
  // The area of a cell: the data column and row (footer rows count from 1) come back.
  // "Algorithm error in TCustomDBGridEh.GetCellType" for a row of no area.
  TCellAreaEh GetCellType(int ACol, int ARow, int& ADataCol, int& ADataRow) const;
  bool IsCell3D(int ACol, int ARow, TGridDrawState AState) override;
  // The draw information with frozen columns and footer rows.
  void CalcDrawInfo(TGridDrawInfo& DrawInfo) override;
  void CalcDrawInfoXY(TGridDrawInfo& DrawInfo, int UseWidth, int UseHeight);
  // Pixel width of the frozen columns and height of the visible footer rows of the last
  // draw information.
  int FrozenExtent() const { return FFrozenExtent; }
  int FooterExtent() const { return FFooterExtent; }
  // Rows that hold records: RowCount less the titles, less FooterRowCount + 1 with footers.
  int DataRowCount() const;

  // ---- Current position -----------------------------------------------------------------------
  int SelectedIndex() const override;
  void SetSelectedIndex(int Value) override;
  TField* SelectedField() const override;
  TColumnEh* CurrentColumn() const;
  int RawToDataColumn(int ACol) const override { return ACol - FIndicatorOffset; }
  int DataToRawColumn(int ACol) const override { return ACol + FIndicatorOffset; }
  void InvalidateIndicator();
  // The grid column repainted from row 0 to the last visible row + 1.
  void InvalidateCol(int ACol);
  void InvalidateCell(int ACol, int ARow) override;
  void InvalidateRow(int ARow) override;
  TGridCoord MaxTopLeft() const override { return TCustomGrid::MaxTopLeft(); }
  TInplaceEdit* InplaceEditor() const override { return TCustomGrid::InplaceEditor(); }
  // The record number of a buffer row (the row + 1 in direct-access mode).
  int RecordNumberOfRow(int BufferRow);
  // A selection of another kind than gstNon exists.
  TDBGridEhSelectionType SelectionType() const;
  bool IsDataCellSelected(int DataCol);

  // ---- Layout lock ------------------------------------------------------------------------------
  void BeginUpdate() { ++FUpdateLock; }
  void EndUpdate();
  int UpdateLock() const { return FUpdateLock; }
  int LayoutLock() const override { return FLayoutLock; }
  void BeginLayout() override;
  void EndLayout() override;
  void EndUpdateLayout() override;
  bool AcquireLayoutLock() override;
  // Lays the grid out at once unless a lock is held.
  void LayoutChanged();
  void DeferLayout();
  void PostDeferredLayout() override;
  bool InDataLayoutChange() const { return FInDataLayoutChange; }
  void SetInDataLayoutChange(bool Value) { FInDataLayoutChange = Value; }
  bool DataEventsSuppressed() const { return FDataEventsSuppressed; }
  void SetDataEventsSuppressed(bool Value) { FDataEventsSuppressed = Value; }
  void DefineFieldMap() override;
  int EditButtonWidth() const override { return FEditButtonWidth; }
  int EditButtonHeight() const override { return FEditButtonHeight; }

  // ---- Style --------------------------------------------------------------------------------------
  TDBGridEhStyle* Style() const override { return FStyle; }
  // Leaves the old style and registers with the new one; nullptr takes the process-wide style.
  void SetStyle(TDBGridEhStyle* Value) override;
  // The style is going away: the grid forgets it and repaints.
  void StyleDestroyed(TDBGridEhStyle* Style);
  TColCellParamsEh* ColCellParams() const override { return FColCellParams.get(); }
  // True when the data link is active, updates are allowed (or the data set inserts) and the data
  // set has records or inserting or appending is allowed.
  bool AllowedUpdate() override;

  // ---- The control's half (see DBGridEhShares.h) ------------------------------------------------
  void InternalLayout() override;
  TDBGridEhScrollBar* CreateScrollBarSettings(TScrollBarKind Kind) override;
  void UpdateScrollAndFooter() override;
  void LinkActive(bool Value) override;
  void Scroll(int Distance) override;
  void RecordChanged(TField* Field) override;
  void UpdateData() override;
  void SelectFieldColumn(TField* Field) override;
  void ShowCellEditor() override;
  bool VirtualRecordsMode() const override;
  Variant EditKeyValue() const override { return FEditKeyValue; }
  void SetEditKeyValue(const Variant& Value) override { FEditKeyValue = Value; }
  AnsiString EditText() const override { return FEditText; }
  void SetEditText(const AnsiString& Value) override { FEditText = Value; }
  bool EditorIsShowing() const override;
  bool IsGridFocused() override;
  void SaveBookmark() override;
  void RestoreBookmark() override;
  void SetActiveRecordForRow(int Row) override;
  void RestoreActiveRecord() override;
  bool IsActiveRecordRow(int Row) override;
  // The text of footer row Row (0 the first) of the column with data index DataCol: nothing,
  // a static text, a total from the sum list, or a field's value on the current record.
  AnsiString FooterValueText(int Row, int DataCol) override;
  // Repaints the footer rows.
  void InvalidateFooter();
  // The data rows that fit: the visible rows less the footer rows and the row above them.
  int VisibleDataRowCount() const;
  void GetCellParams(TColumnEh* Column, TFont* AFont, TColor& Background, TGridDrawState State) override;
  void GetFooterParams(int DataCol, int Row, TColumnEh* Column, TFont* AFont, TColor& Background,
                       TAlignment& Alignment, TGridDrawState State, AnsiString& Text) override;
  void Paint3DFrame(TCanvas* ACanvas, TRect ARect, bool Down, bool Flat) override;
  void GetTitleTextMargins(int ACol, int ARow, int& LeftMargin, int& RightMargin, int& ImageWidth) override;
  void DrawFilterCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) override;
  void ChangeGridOrientation(bool RightToLeftOrientation) override;
  void OptimizeColsWidth(TColumnEh* Column) override;
  void SelectionChanged() override;
  void EditButtonClick() override;
  void DoIncSearch(const AnsiString& Text, int TimeOut, int Mode) override;
  void StopIncSearch() override;
  bool InIncSearch() const override { return FInIncSearch; }

  // ---- The core's operations the control calls (see DBGridEhShares.h) ---------------------------
  void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) override;
  bool ThemedFixedLook() override { return false; }
  void WriteCellText(TCanvas* ACanvas, TRect ARect, bool FillRect, int DX, int DY, const AnsiString& Text,
                     TAlignment Alignment, TTextLayout Layout, bool MultyL, bool EndEllipsis, int LeftMarg,
                     int RightMarg, bool RightToLeft) override;
  TSize VerticalTextSize(TCanvas* ACanvas, const AnsiString& Text) override;
  void DrawEditButton(TColumnEh* Column, TCanvas* ACanvas, TRect ARect, bool Active, bool Flat,
                      bool Pressed) override;
  bool ColumnUseRightToLeftReading(TColumnEh*) override { return false; }
  bool ColumnUseRightToLeftAlignment(TColumnEh*) override { return false; }
  bool AcquireFocus() override;
  void ClearSelection() override;
  void MoveBy(bool Select, int Distance, bool Shift, bool ToEnd) override;
  void NextRow(bool Select) override;
  void PriorRow(bool Select) override;
  void NextColumn(bool Forward) override;
  bool ConfirmDelete() override;
  bool EnterFilterRow(TShiftState Shift) override;
  void CellClick(TColumnEh* Column) override;
  void MakeColVisible(int ACol) override;
  void SelectDataColumn(int DataCol) override;

  // ---- Multi-line titles ------------------------------------------------------------------------
  // Builds the title tree from the columns (a leaf per column).
  void BuildHeadTree();
  // The height of the title area, measuring with the grid's canvas (a screen context without a
  // window).
  int CalcTitleNodeHeights(THeadTreeNode* ANode);

  // ---- Direct access ------------------------------------------------------------------------------
  // Takes the data set's direct-access interface (when the mode is wanted and offered).
  void UpdateDirectAccess();

  // ---- Events ---------------------------------------------------------------------------------------
  TNotifyEvent OnApplyFilter;
  TDBGridEhClickEvent OnCellClick;
  TCheckTitleEhBtnEvent OnCheckButton;
  TNotifyEvent OnColEnter;
  TNotifyEvent OnColExit;
  TMovedEvent OnColumnMoved;
  TNotifyEvent OnColumnSetVisible;
  TNotifyEvent OnColWidthsChanged;
  TDrawColumnEhCellEvent OnDrawColumnCell;
  TDrawDataCellEvent OnDrawDataCell;
  TDrawFooterCellEvent OnDrawFooterCell;
  TNotifyEvent OnEditButtonClick;
  TGetBtnEhParamsEvent OnGetBtnParams;
  TGetCellEhParamsEvent OnGetCellParams;
  TGetFooterParamsEvent OnGetFooterParams;
  TGridMoveRecordsEventEh OnMoveRecords;
  TNotifyEvent OnSelectionChanged;
  TNotifyEvent OnSortMarkingChanged;
  TNotifyEvent OnSumListAfterRecalcAll;
  TNotifyEvent OnSumListRecalcAll;
  TTitleEhClickEvent OnTitleBtnClick;
  TDBGridEhClickEvent OnTitleClick;

 protected:
  using TCustomGrid::SetEditText;
  // Factories of the owned parts.
  virtual TDBGridColumnsEh* CreateColumns();
  virtual TDBGridEhColumnDefValuesEh* CreateColumnDefValues();
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Dispatch(TMessage& Message) override;
  void Loaded() override;
  // Title offset and indicator offset from the options and the filter row.
  void CalcTitleOffset();
  // The sort markers changed: OnSortMarkingChanged, or sorting through the data service.
  virtual void SortMarkingChanged();
  bool IsSelectableColumn(int ACol) override;

  std::unique_ptr<TGridDataLinkEh> FDataLink;
  std::unique_ptr<TDBGridColumnsEh> FColumns;

 private:
  friend class TColumnEh;
  friend class TColumnTitleEh;
  friend class TDBGridColumnsEh;
  friend class TDBGridEhSelection;
  friend class TDBGridEhSelectionCols;
  friend class TDBGridEhSelectionRect;
  void TitleFontChanged(TObject* Sender);
  void FooterFontChanged(TObject* Sender);
  void TitleImagesChanged(TObject* Sender);

  // Owned parts.
  std::unique_ptr<TDBGridEhColumnDefValuesEh> FColumnDefValues;
  std::unique_ptr<TColumnsEhList> FVisibleColumns;
  std::unique_ptr<TColumnsEhList> FSortMarkedColumns;
  std::unique_ptr<TFont> FTitleFont;
  std::unique_ptr<TFont> FFooterFont;
  std::unique_ptr<TBookmarkListEh> FBookmarks;
  std::unique_ptr<THeadTreeNode> FHeadTree;
  std::vector<THeadTreeNode*> FLeafFieldArr;
  TDBGridEhSumList* FSumList = nullptr;  // owned as a component
  std::unique_ptr<TDBGridEhScrollBar> FHorzScrollBar;
  std::unique_ptr<TDBGridEhScrollBar> FVertScrollBar;
  std::unique_ptr<TDBGridEhSelection> FSelection;
  std::unique_ptr<TColCellParamsEh> FColCellParams;
  std::unique_ptr<TSTDBGridEhFilter> FSTFilter;
  TCustomImageList* FTitleImages = nullptr;
  int FTitleImagesHook = 0;
  TDBGridEhStyle* FStyle = nullptr;

  // Settings.
  TDBGridOptions FOptions;
  TDBGridEhOptions FOptionsEh;
  TDBGridEhAllowedOperations FAllowedOperations;
  TDBGridEhAllowedSelections FAllowedSelections;
  TDBGridEhEditActions FEditActions;
  bool FAutoFitColWidths = false;
  int FMinAutoFitWidth = 0;
  bool FDrawMemoText = false;
  bool FFlat = false;
  int FFooterRowCount = 0;
  TColor FFooterColor = clWindow;
  int FFrozenCols = 0;
  int FRowHeight = 0;
  int FRowLines = 0;
  int FTitleHeight = 0;
  int FTitleLines = 0;
  int FVTitleMargin = 10;
  bool FUseMultiTitle = false;
  bool FRowSizingAllowed = false;
  bool FReadOnly = false;
  bool FSortLocal = false;
  TColor FEvenRowColor = clWindow;
  TColor FOddRowColor = clWindow;
  bool FEvenRowColorAssigned = false;
  bool FOddRowColorAssigned = false;
  TBiDiMode FBiDiMode = bdLeftToRight;
  TImeMode FImeMode = imDontCare;
  TImeName FImeName;
  bool FKeepFieldWidths = true;
  bool FDirectAccess = false;
  IDirectAccessDataSetEh* FDirectAccessDataSet = nullptr;

  // State.
  int FUpdateLock = 0;
  int FLayoutLock = 0;
  int FIndicatorOffset = 1;
  int FTitleOffset = 1;
  int FEditButtonWidth = 0;
  int FEditButtonHeight = 0;
  int FIndicatorRow = -1;
  AnsiString FEditText;
  Variant FEditKeyValue;
  int FPressedCol = -1;
  bool FInDataLayoutChange = false;
  bool FDataEventsSuppressed = false;
  bool FInIncSearch = false;
  bool FDeferredLayoutPending = false;
  int FFrozenExtent = 0;
  int FFooterExtent = 0;
  // SaveBookmark: the noted record and its distance from the current one.
  TBookmarkStr FSavedBookmark;
  int FSavedOffset = 0;
  // SetActiveRecordForRow / RestoreActiveRecord.
  int FSavedActiveRecord = -1;
  bool FActiveRecordSaved = false;
};

class TDBGridEh : public TCustomDBGridEh {
 public:
  using TCustomDBGridEh::TCustomDBGridEh;
};
