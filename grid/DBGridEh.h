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

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>
#include <memory>

#include "framework/ui/Gdi.h"
#include "framework/ui/Grids.h"
#include "grid/DBGridEhCollection.h"
#include "grid/DBGridEhColumns.h"
#include "grid/DBGridEhControlParts.h"
#include "grid/DBGridEhDataLink.h"
#include "grid/DBGridEhFilterEdit.h"
#include "grid/DBGridEhSettings.h"
#include "grid/DBGridEhShares.h"
#include "grid/DBGridEhStyle.h"
#include "grid/DBGridEhTitle.h"
#include "grid/DBGridEhText.h"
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

// What the grid's mouse is doing on its own (beside the base grid's sizing and moving).
enum TDBGridMouseStateEh {
  dgsNormalEh = 0,
  dgsRowSelectingEh = 1,   // selecting records over the indicator
  dgsColSelectingEh = 2,   // selecting columns over their titles
  dgsRectSelectingEh = 3,  // selecting a block of cells
  dgsColSizingEh = 6,      // sizing a frozen column by its title border
  dgsRecordMovingEh = 7    // moving records by their indicator
};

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
  // Keeps "Columns" in a component stream: written when the columns are customized (and differ
  // from the ancestor's when there is one); read by clearing the collection and reading the
  // stream's items, which are checked whole first, so a damaged stream leaves the columns as
  // they were.
  void DefineProperties(TFiler* Filer) override;
  // The visible columns in display order, and the sort-marked ones in marking order.
  TColumnsEhList* VisibleColumns() const { return FVisibleColumns.get(); }
  TColumnsEhList* SortMarkedColumns() const { return FSortMarkedColumns.get(); }
  // Builds the sort-marked list again from the columns' Title.SortIndex (index i at i - 1).
  void RebuildSortMarkedColumns();
  TBookmarkListEh* SelectedRows() const { return FBookmarks.get(); }
  TDBGridEhSumList* SumList() const { return FSumList; }
  // Assigns into the grid's own sum list: the grid keeps its object, its data set and its hooks.
  void SetSumList(TDBGridEhSumList* Value);
  TDBGridEhSelection* Selection() const { return FSelection.get(); }
  TSTDBGridEhFilter* STFilter() const { return FSTFilter.get(); }
  // Assigns into the grid's own filter settings (the grid keeps its object).
  void SetSTFilter(TSTDBGridEhFilter* Value) { FSTFilter->Assign(Value); }
  // Adds every field of the grid's data set to Fields; nothing without a data source or set.
  void GetDatasetFields(std::vector<TField*>& Fields);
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
  void SetMinAutoFitWidth(int Value);
  bool DrawMemoText() const { return FDrawMemoText; }
  void SetDrawMemoText(bool Value);
  bool Flat() const { return FFlat; }
  // Stores, sets the inner border width (2 flat, 4 otherwise), re-creates the window and lays
  // the grid out again.
  void SetFlat(bool Value);
  // The width of the border kept inside the grid's edge: 2 in a flat grid, 4 otherwise.
  int InnerBorderWidth() const { return FInnerBorderWidth; }
  void SetInnerBorderWidth(int Value) { FInnerBorderWidth = std::max(0, Value); }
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
  void SetRowSizingAllowed(bool Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool SortLocal() const { return FSortLocal; }
  void SetSortLocal(bool Value) { FSortLocal = Value; }
  // The grid's Color until assigned.
  TColor EvenRowColor() const { return FEvenRowColorAssigned ? FEvenRowColor : Color(); }
  void SetEvenRowColor(TColor Value);
  TColor OddRowColor() const { return FOddRowColorAssigned ? FOddRowColor : Color(); }
  void SetOddRowColor(TColor Value);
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

  // ---- Row check boxes ------------------------------------------------------------------------
  // Each record shows a check box at the left of the first visible column: checked when the
  // record is among SelectedRows. A left press on the box (the last RowCheckPressWidth pixels of
  // the RowCheckBoxWidth reserved in the cell and in the editor) adds the record to the selected
  // rows or takes it out. The cell's text and the editor's text start RowCheckBoxWidth + 1 pixels
  // further right.
  //
  //   | <------ RowCheckBoxWidth ------> | 1 | text ...
  //              | <- RowCheckPressWidth -> |
  static constexpr int RowCheckPressWidth = 18;
  bool ShowRowCheckBoxes() const { return FShowRowCheckBoxes; }
  void SetShowRowCheckBoxes(bool Value);
  int RowCheckBoxWidth() const { return FRowCheckBoxWidth; }
  // Never below 0; a change repaints the grid and re-fits its editor.
  void SetRowCheckBoxWidth(int Value);
  // The column carries the row check boxes (the first visible column while they show).
  bool IsRowCheckColumn(const TColumnEh* Column) const;
  // The part of a cell's (or the editor's) rectangle a row's check box takes, and whether a
  // point at X lies on the box's press area there.
  TRect RowCheckRect(const TRect& ARect) const;
  bool RowCheckHit(const TRect& ARect, int X) const;
  // Draws the check box of the current record (checked when it is among the selected rows) in
  // the area RowCheckRect gave.
  void DrawRowCheckBox(TCanvas* ACanvas, const TRect& ARect, TColor Background);
  // The current record goes into the selected rows or out of them; the row and the editor repaint.
  void ToggleRowCheck();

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
  // The records the data rows show: the link's buffered ones, or every record in direct access.
  int RowRecordCount() const;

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
  // The current record is the data set's first.
  bool OnFirstRecord();
  void CellClick(TColumnEh* Column) override;
  void MakeColVisible(int ACol) override;
  void SelectDataColumn(int DataCol) override;

  // ---- Multi-line titles ------------------------------------------------------------------------
  // Builds the title tree from the columns (a leaf per column).
  void BuildHeadTree();
  // The height of the title area, measuring with the grid's canvas (a screen context without a
  // window).
  int CalcTitleNodeHeights(THeadTreeNode* ANode);

  // ---- Data link --------------------------------------------------------------------------------
  // The current record's row becomes the current row.
  void UpdateActive();
  // The editor reads its cell again, keeping a drop-down it has open (the filter editor is
  // placed again too).
  void InvalidateEditor() override;

  // ---- Layout -----------------------------------------------------------------------------------
  // The row pass of the layout: the title, filter, data, gap and footer rows.
  void UpdateRowCount();
  // Column widths and tab stops into the base grid.
  void SetColumnAttributes();
  void UpdateVertScrollBar();
  void UpdateHorzScrollBar();
  // Scales fonts and widths by M / D (the columns' widths without accumulated error).
  virtual void ChangeScale(int M, int D);
  // True while the layout pass runs (painting waits).
  bool InLayout() const { return FInLayout; }
  // A data row is taller than one text line (cells may wrap).
  bool AllowWordWrap() const { return FAllowWordWrap; }
  int FullTitleHeight() const { return FFullTitleHeight; }
  int TitleInterline() const { return FTitleInterline; }

  // ---- Painting -----------------------------------------------------------------------------------
  // Each 8-bit part of the colour raised by part / Divisor (at most 255).
  static TColor LightenColor(TColor AColor, double Divisor);
  // The focus frame around the current row (dgRowSelect, focused, drawn by the grid).
  virtual bool ShowRowFocusFrame();
  // The flat grid's own one-pixel sunken border.
  virtual void PaintFlatBorder();
  // The form's active control is the grid (or, without a form, the focus is inside it).
  bool IsGridActiveControl();
  // Title and cell highlight: the style object answers, else the grid's own rule.
  virtual bool GetTitleHighlight(TFont* AFont, TColor& Background, bool Highlighted, int AreaHorz, int AreaVert);
  virtual bool IsCellHighlighted(int DataCol, int DataRow, TFont* AFont, TColor& Background,
                                 TGridDrawState& AState);
  // The grid or its editor has the keyboard focus.
  bool GridOrEditorFocused();
  // The merged title cells above a leaf, drawn once per paint.
  void DrawTitleNode(THeadTreeNode* Node, int ACol, TRect LeafRect, TGridDrawState AState);
  // The title cell is selected (its column, its record or the whole grid).
  virtual bool IsCellSelected(int ACol, int ARow);

  // ---- Editing --------------------------------------------------------------------------------------
  // The column at data index I can be modified and dgEditing is on.
  bool ColumnCanModify(int I);
  static bool FieldCanModify(TField* Field);
  // The previous record's value of the current column into the current cell (Ctrl+').
  void CopyPreviousValue();
  // Makes the raw grid column current, stepping over hidden columns by Direction, extending a
  // rectangle selection with Select.
  void MoveCol(int RawCol, int Direction, bool Select);
  void SetSelectedField(TField* Value);
  bool AnyHideDuplicates();
  bool AlwaysShowEditor();
  // Posts the editor's text to the field when the link asks for it (the grid's data step).
  void DataLinkUpdateData();

  // ---- Title buttons -----------------------------------------------------------------------------
  void TitleClick(TColumnEh* Column);
  void TitleBtnClick(int ACol, TColumnEh* Column);
  void CheckTitleButton(int ACol, bool& Enabled);
  void UpdateTitlePressed(int X, int Y);
  void CancelTitleTracking();
  int PressedTitleCol() const { return FPressedCol; }
  bool TitlePressed() const { return FTitlePressedLook; }
  TDBGridMouseStateEh GridMouseState() const { return FGridMouseState; }

  // ---- Incremental search and auto-scroll --------------------------------------------------------
  const AnsiString& IncSearchText() const { return FIncSearchText; }
  int IncSearchTimeOut() const { return FIncSearchTimeOut; }
  // The interval timer 2 (the search's end) and timer 1 (auto-scroll) run with; -1 stopped.
  int SearchTimerInterval() const { return FSearchTimerOn ? FIncSearchTimeOut : -1; }
  int ScrollTimerInterval() const { return FScrollTimerOn ? FScrollTimerInterval : -1; }
  // One auto-scroll step for the mouse point saved at the last move.
  virtual void TimerScroll();
  // The data area: its cells, and its pixels.
  TGridRect DataBox();
  TRect DataBoxRect();

  // ---- Filter row ---------------------------------------------------------------------------------
  bool IsFilterCellShown(int DataCol);
  AnsiString GetColumnFilterText(int DataCol);
  void ShowFilterEdit(int DataCol);
  void HideFilterEdit();
  virtual void StoreFilterText(int DataCol);
  virtual void PrepareFilterEdit(int DataCol);
  void UpdateFilterEdit(bool Focusing);
  void ApplyFilter();
  virtual void ApplyFilterDefault();
  void ClearFilters();
  virtual bool IsFilterEditActive();
  bool FilterEditMode() const { return FFilterEditMode; }
  int FilterCol() const { return FFilterCol; }
  TInplaceFilterEditEh* FilterEdit() const { return FFilterEdit; }
  // The editor's drop-down list is being filled / was closed with an item (by its index).
  void FilterEditDropDown();
  void FilterEditCloseUp(bool Accept);
  void FilterEditKeyDown(Word& Key, TShiftState Shift);
  void FilterEditKeyPress(char& Key);
  // The filter editor's change, exit or close-up: applies the filter when the style's apply set
  // holds the event (cells with a list only).
  void FilterEditApplyOnEvent(TFilterApplyEventEh Event);
  // A column filter's expression was set: the filter editor open on that column reloads.
  void FilterExpressionChanged(int DataCol);
  // The filter editor's text differs from the text of its cell (the user typed a change).
  bool FilterCellEdited(int DataCol);
  void FilterEditTextChanged();

  // ---- Direct access ------------------------------------------------------------------------------
  // Takes the data set's direct-access interface (when the mode is wanted and offered).
  void UpdateDirectAccess();
  // The current record's tree indent: its level × 18 in tree mode, else 0.
  int TreeIndent();
  virtual void DrawTreeArea(TCanvas* ACanvas, TRect ARect);
  // A press in the tree area of the first visible column: true when it hit; unless QueryOnly the
  // node under the press toggles when the press is on its own button.
  virtual bool TreeMouseDown(int X, int Y, bool QueryOnly);
  // A left press on a record's check box (see ShowRowCheckBoxes): the record becomes current
  // and its check toggles; false for a press elsewhere.
  bool RowCheckMouseDown(int X, int Y);
  // The top row kept within the rows (direct-access mode).
  void SetTopRowClamped(int ARow);

  // ---- Record moving --------------------------------------------------------------------------------
  virtual bool StartRecordMove(int X, int Y, bool QueryOnly);
  virtual void EndRecordMove(int X, int Y, bool Accept);
  virtual bool MoveRecords(int Target, int Position, bool CheckOnly);
  virtual bool DoMoveRecords(TStrings* BookmarkList, int Target, bool CheckOnly, int Position);
  virtual bool DefaultMoveRecords(TStrings* BookmarkList, int Target, bool CheckOnly, int Position);
  virtual void TrackRecordMove(int X, int Y);
  int MoveTargetRow() const { return FMoveTargetRow; }
  int MoveSourceRow() const { return FMoveSourceRow; }

  // ---- Measuring (a descendant may measure differently) ----------------------------------------
  // The metrics of a font as the layout uses them (height, external and internal leading).
  virtual void LayoutFontMetrics(TFont* AFont, TTextMetric& Metrics);
  // The height of a text in a font ("Wg" for the titles).
  virtual int LayoutTextHeight(TFont* AFont, const AnsiString& Text);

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

  // The base grid's operations the grid's users reach.
  using TCustomGrid::ShowEditor;
  using TCustomGrid::HideEditor;
  using TCustomGrid::CalcDrawInfo;

 protected:
  using TCustomGrid::SetEditText;
  // Factories of the owned parts.
  virtual TDBGridColumnsEh* CreateColumns();
  virtual TDBGridEhColumnDefValuesEh* CreateColumnDefValues();
  virtual TInplaceFilterEditEh* NewFilterEdit();
  // The cell editor: a TDBGridInplaceEdit (DBGridEhInplaceEdit.h).
  TInplaceEdit* CreateEditor() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Dispatch(TMessage& Message) override;
  void WndProc(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;
  void Loaded() override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  // Title offset and indicator offset from the options and the filter row.
  void CalcTitleOffset();
  // The sort markers changed: OnSortMarkingChanged, or sorting through the data service.
  virtual void SortMarkingChanged();
  bool IsSelectableColumn(int ACol) override;

  // Base grid hooks.
  void Paint() override;
  void ColumnMoved(int FromIndex, int ToIndex) override;
  void ColWidthsChanged() override;
  void RowHeightsChanged() override;
  void TopLeftChanged() override;
  void CalcSizingState(int X, int Y, TGridSizingHit& Hit, const TGridDrawInfo& DrawInfo) override;
  void TimedScroll(TGridScrollDirections Direction) override;
  bool CanEditShow() override;
  bool CanEditAcceptKey(char Key) override;
  bool CanEditModify() override;
  int GetEditLimit() override;
  AnsiString GetEditMask(int ACol, int ARow) override;
  AnsiString GetEditText(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const AnsiString& Value) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoExit() override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  void ColEnter();
  void ColExit();
  void DrawColumnCell(const TRect& Rect, int DataCol, TColumnEh* Column, TGridDrawState State);
  void DrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State);
  // The timers: 1 auto-scroll, 2 the search's end.
  void StartScrollTimer(int Interval);
  void StopScrollTimer();
  void StartSearchTimer(int TimeOut);
  void StopSearchTimer();

  std::unique_ptr<TGridDataLinkEh> FDataLink;
  std::unique_ptr<TDBGridColumnsEh> FColumns;

 private:
  friend class TColumnEh;
  friend class TColumnTitleEh;
  friend class TDBGridColumnsEh;
  friend class TInplaceFilterEditEh;
  friend class TDBGridInplaceEdit;
  friend class TDBGridEhSelection;
  friend class TDBGridEhSelectionCols;
  friend class TDBGridEhSelectionRect;
  void TitleFontChanged(TObject* Sender);
  void FooterFontChanged(TObject* Sender);
  void TitleImagesChanged(TObject* Sender);

  // Layout steps.
  void WindowCreated();
  void CalcDefaultRowHeight();
  void CalcTitleHeights();
  void AutoFitColumns();
  // Paint steps.
  void PaintGridLines(bool DrawHorz, bool DrawVert, int FirstCol, int FirstRow, TRect Bounds, TColor LineColor,
                      TColor BackColor, bool HorzStop, bool VertStop, const TGridDrawInfo& Info);
  void PaintAxisLines(const TGridAxisDrawInfo& Axis, int FirstCell, int AxisIndex, bool UseLineColor,
                      bool IncludeStop, TRect Bounds, TColor LineColor, TColor BackColor,
                      const TGridAxisDrawInfo& LastAxis);
  void PaintCellArea(const TGridDrawInfo& Info, int FirstCol, int FirstRow, int StartX, int StartY, int StopX,
                     int StopY, TColor Color, TGridDrawState IncludeState, const TRect& Clip);
  void PaintOverlays(const TGridDrawInfo& Info);
  // The pixel box of one grid row over all columns.
  TRect BoxRect0(int ARow);
  // Cell steps.
  void DrawIndicatorCell(int ARow, int DataRow, TCellAreaRowKindEh RowKind, TRect ARect, TGridDrawState AState);
  void DrawTitleCell(int ACol, int ARow, int DataCol, TRect ARect, TGridDrawState AState, int Inset);
  void DrawDataRowCell(int ACol, int ARow, int DataCol, int DataRow, TRect ARect, TGridDrawState AState,
                       int Inset);
  void DrawFooterCell(int ACol, int ARow, int DataCol, int FooterRow, TRect ARect, TGridDrawState AState,
                      int Inset);
  void DrawCheckBoxCell(TRect ARect, TCheckBoxState State);
  void DrawEditButtons(TColumnEh* Column, TRect ButtonsRect);
  AnsiString CellTextFor(TColumnEh* Column, int ARow, int DataCol, TGridDrawState AState, TFont* Font,
                         TColor& Background, TAlignment& Alignment, int& ImageIndex,
                         TCheckBoxState& CheckboxState);
  // Mouse steps.
  void OwnSizingHitTest(int X, int Y, TDBGridMouseStateEh& State, int& Index, int& Pos, int& Ofs);
  int ColumnLeftOffset(int Index);
  void ApplyTracedWidth(int Index, int Width);
  void ExtendSelectionToRow(int ARow);
  // Keys.
  bool IncSearchTakesKey();
  void StepCheckValue(bool Back);
  void SelectAllOrClear();
  // Data.
  void DeleteRecords();
  void AppendOrInsert();
  // Hints.
  void CMHintShow(TMessage& Message);
  void CMHintShowPause(TMessage& Message);
  bool CellHintInfo(int ACol, int ARow, TPoint MousePos, AnsiString& Text, TRect& CellRect, TFont* Font,
                    TAlignment& Alignment, bool& WordWrap);
  void WMVScroll(TMessage& Message);
  void WMHScroll(TMessage& Message);
  void WMSetCursor(TMessage& Message);
  void WMTimer(TMessage& Message);
  void WMSize(TMessage& Message);
  void WMChar(TMessage& Message);
  // A press on a shown filter cell: the cell's editor opens (a left press places its caret).
  // False for a press elsewhere, which the grid handles as any other.
  bool FilterRowPress(TMessage& Message);
  void WMNCPaint(TMessage& Message);
  void CancelGridMode();
  // Direct access.
  void UpdateRowCountDirect();
  void UpdateVertScrollBarDirect();
  void ScrollVertDirect(int Code);
  void FetchForVisibleRows();
  // Filter row: what its drop-down keeps per column (its size, and the values read from a
  // direct-access data set).
  struct TFilterDropDownEh {
    int DropDownWidth = 0;
    int DropDownRows = 0;
    std::vector<AnsiString> Values;
    bool ValuesRead = false;
    bool Edited = false;  // the editor's text differs from the cell's
  };
  TFilterDropDownEh& FilterDropDown(TColumnEh* Column);
  bool ColumnFilterHasList(int DataCol);
  void FilterStep(int Direction, bool ToEnd);
  // Record moving.
  void DrawMoveLine(int XFrom, int XTo);
  int CalcMoveTarget(int TargetRow, int X, int& Level);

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
  TChangeLink FTitleImagesLink;  // repaints when the title images change
  int FTitleImagesHook = 0;
  TDBGridEhStyle* FStyle = nullptr;
  TInplaceFilterEditEh* FFilterEdit = nullptr;  // owned as a child control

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
  int FInnerBorderWidth = 4;
  bool FShowRowCheckBoxes = false;
  int FRowCheckBoxWidth = RowCheckPressWidth;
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
  bool FInDataLayoutChange = false;
  bool FDataEventsSuppressed = false;
  bool FDeferredLayoutPending = false;
  int FFrozenExtent = 0;
  int FFooterExtent = 0;
  // SaveBookmark: the noted record and its distance from the current one.
  TBookmarkStr FSavedBookmark;
  int FSavedOffset = 0;
  // SetActiveRecordForRow / RestoreActiveRecord.
  int FSavedActiveRecord = -1;
  bool FActiveRecordSaved = false;

  // Layout.
  bool FInLayout = false;
  bool FAllowWordWrap = false;
  int FTitleInterline = 4;
  int FFullTitleHeight = 0;
  int FLastVertScrollMode = -1;  // the VisibleMode last applied (-1: none yet)
  bool FInScrollUpdate = false;
  bool FChangingOwnFonts = false;  // the grid copies its font into the title and footer fonts

  // Mouse.
  TPoint FMouseDownPos;
  TDBGridMouseStateEh FGridMouseState = dgsNormalEh;
  bool FPressTracked = false;
  int FPressedCol = -1;
  bool FTitlePressedLook = false;
  bool FRightTitlePress = false;
  bool FIndicatorSelecting = false;
  bool FDataSelecting = false;
  bool FSelectionDragPending = false;
  bool FSelectionDragArmed = false;
  bool FDragSelectMode = false;
  TGridCoord FCheckDownCell{-1, -1};
  bool FSortWithCtrl = false;
  bool FSortMarkingPending = false;
  int FSizingIndex = -1;
  int FSizingPos = 0;
  int FSizingOfs = 0;
  bool FTracedPlatformSizing = false;
  TShiftState FTimerShift;
  TPoint FTimerMousePos;
  TBookmarkStr FSelectionAnchor;

  // Keys.
  bool FKeepSelection = false;
  bool FInColExit = false;
  AnsiString FTypedChars;

  // Incremental search and timers.
  bool FInIncSearch = false;
  AnsiString FIncSearchText;
  int FIncSearchTimeOut = -1;
  bool FSearchTimerOn = false;
  bool FSearchMoving = false;
  bool FScrollTimerOn = false;
  int FScrollTimerInterval = -1;
  bool FThumbTracked = false;

  // Filter row.
  std::map<TColumnEh*, TFilterDropDownEh> FFilterDropDowns;
  int FFilterCol = -1;
  bool FFilterEditMode = false;
  bool FInApplyOnEvent = false;
  bool FStoringFilterText = false;
  bool FApplyKeepsEditor = false;

  // Record moving.
  int FMoveSourceRow = -1;
  int FMoveTargetRow = -1;
  int FMoveSourcePos = -1;
  int FMoveTargetPos = -1;
  int FMoveLevel = -1;
  int FMoveLineY = -1;
  int FMoveLineX = 0;
  TBookmarkStr FMoveBookmark;
};

class TDBGridEh : public TCustomDBGridEh {
 public:
  using TCustomDBGridEh::TCustomDBGridEh;
};
