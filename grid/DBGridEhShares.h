// What the grid's two halves call of each other.
//
// The grid is written in two halves that meet here:
//   - the core: the data link and its field map, the columns with their titles, the layout
//     lock, the column-index mapping, the style object, the editor hooks and the record steps;
//   - the control: layout, painting, keyboard and mouse, footers and running totals, the
//     selection, the filter row, the incremental search and the scroll bars.
// IGridCoreEh lists what the control calls of the core, IGridControlEh what the core calls of
// the control; TCustomDBGridEh (DBGridEh.h) implements both, so a call made through either
// interface reaches the grid. The vocabulary both halves share (options, kinds, the filter
// operators, the deferred-layout message) is declared here too.
//
// Where the two halves named one thing twice, one name was kept:
//   InternalLayout                 the full layout pass (not RunLayout)
//   AcquireLayoutLock              takes the layout lock when nothing holds it (not TryBeginLayout);
//                                  EndUpdateLayout lowers it without a new layout
//   FooterValueText(Row, Column)   the text of a footer cell (row first)
//   IsCell3D                       whether a cell gets the raised look (not IsCellFramed3D)
//   THeadTreeNode::Parent          the parent of a title node (not Host)
//   SaveBookmark/RestoreBookmark   keep the current record and its row in the window (the
//                                  record in the middle of the buffer is noted with its offset)
//   EnterFilterRow                 the Up key into the filter row
//   IsActiveRecordRow              whether a row shows the current record (not IsCurrentRow)
//   WriteCellText                  the grid's cell-text entry (not WriteGridCellText)
//   ChangeGridOrientation          the mirrored canvas mapping (not MirrorCanvas)
//   DrawFilterCell                 the background of title cells other than the top ones
//   CreateScrollBarSettings        the scroll-bar settings factory (not CreateScrollBar)
//   VirtualRecordsMode             the direct-access mode: the flag set, the data set offering
//                                  the direct-access interface and no footer rows; the data
//                                  link then scrolls by record number
//   PointInRectEh/RectContainsPointEh  one routine (edges included)
//   the filter operators           sixteen codes with sixteen texts in each notation
#pragma once

#include <string_view>
#include <vector>

#include "controls/DropDownsEh.h"
#include "framework/base/Set.h"
#include "framework/base/Types.h"
#include "framework/base/Variant.h"
#include "framework/data/DB.h"
#include "framework/ui/Controls.h"
#include "framework/ui/GridGeometry.h"
#include "framework/ui/StdCtrls.h"
#include "framework/ui/WinConsts.h"

class TCustomDBGridEh;
class TColumnEh;
class TColumnTitleEh;
class TDBGridColumnsEh;
class TGridDataLinkEh;
class TBookmarkListEh;
class TColumnsEhList;
class THeadTreeNode;
class TDBGridEhStyle;
class TColCellParamsEh;
class TDBGridEhScrollBar;
class TDBGridEhColumnDefValuesEh;
class TInplaceEdit;
// The control's half: footers, running totals, selection and filter row.
class TColumnFooterEh;
class TColumnFootersEh;
class TDBGridEhSumList;
class TDBGridEhSelection;
class TSTDBGridEhFilter;
class TSTColumnFilterEh;

// ---- Options --------------------------------------------------------------------------------------
enum TDBGridOption {
  dgEditing,
  dgAlwaysShowEditor,
  dgTitles,
  dgIndicator,
  dgColumnResize,
  dgColLines,
  dgRowLines,
  dgTabs,
  dgRowSelect,
  dgAlwaysShowSelection,
  dgConfirmDelete,
  dgCancelOnExit,
  dgMultiSelect
};
using TDBGridOptions = Set<TDBGridOption>;

enum TDBGridEhOption {
  dghFixed3D,
  dghFrozen3D,
  dghFooter3D,
  dghData3D,
  dghResizeWholeRightPart,
  dghHighlightFocus,
  dghClearSelection,
  dghFitRowHeightToText,
  dghAutoSortMarking,
  dghMultiSortMarking,
  dghEnterAsTab,
  dghTraceColSizing,
  dghIncSearch,
  dghPreferIncSearch,
  dghRowHighlight,
  dghDblClickOptimizeColWidth,
  dghDialogFind,
  dghOptimizeWidthByData,
  dghAutoEditF2Only,
  dgSelectedFrozenCols,
  dghRecordMoving
};
using TDBGridEhOptions = Set<TDBGridEhOption>;

enum TDBGridEhAllowedOperation { alopInsertEh, alopUpdateEh, alopDeleteEh, alopAppendEh };
using TDBGridEhAllowedOperations = Set<TDBGridEhAllowedOperation>;

// Kinds of selection, in this order; gstNon is "nothing selected".
enum TDBGridEhSelectionType { gstRecordBookmarks, gstRectangle, gstColumns, gstAll, gstNon };
using TDBGridEhAllowedSelections = Set<TDBGridEhSelectionType>;

enum TDBGridEhEditAction { geaCutEh, geaCopyEh, geaPasteEh, geaDeleteEh, geaSelectAllEh };
using TDBGridEhEditActions = Set<TDBGridEhEditAction>;

// ---- Kinds of values, cells and settings ------------------------------------------------------
enum TFooterValueType { fvtNon, fvtSum, fvtAvg, fvtCount, fvtFieldValue, fvtStaticText };
enum TSortMarkerEh { smNoneEh, smDownEh, smUpEh };
enum TTextOrientationEh { tohHorizontal, tohVertical };
enum TColumnButtonStyleEh { cbsAuto, cbsEllipsis, cbsNone, cbsUpDown, cbsDropDown };
enum TColumnCellKindEh { cckPlain, cckCheckBox, cckLookupField, cckPickList, cckImages, cckKeyPickList };
enum TScrollBarVisibleModeEh { sbAlwaysShowEh, sbNeverShowEh, sbAutoShowEh };
// TDropDownAlign (daLeft, daRight, daCenter) is the drop-downs' own (controls/DropDownsEh.h).
enum TDBLookupGridEhOption {
  dlgColumnResizeEh,
  dlgColLinesEh,
  dlgRowLinesEh,
  dlgAutoSortMarkingEh,
  dlgMultiSortMarkingEh
};
using TDBLookupGridEhOptions = Set<TDBLookupGridEhOption>;

// Where a grid cell lies: its column is the indicator or a data column; its row a title row,
// the filter row, a data row, the gap row under the data or a footer row.
enum TCellAreaColKindEh { cakIndicatorEh, cakDataColEh };
enum TCellAreaRowKindEh { carTitleEh, carFilterEh, carDataEh, carGapEh, carFooterEh };
struct TCellAreaEh {
  TCellAreaColKindEh ColKind = cakIndicatorEh;
  TCellAreaRowKindEh RowKind = carTitleEh;
};

// ---- Filter expressions --------------------------------------------------------------------------
enum TFilterOperatorEh {
  fopNone,
  fopEqual,
  fopNotEqual,
  fopGreater,
  fopLess,
  fopGreaterOrEqual,
  fopLessOrEqual,
  fopLike,
  fopNotLike,
  fopIn,
  fopNotIn,
  fopNull,
  fopNotNull,
  fopAnd,
  fopOr,
  fopValue
};
constexpr int FilterOperatorCountEh = fopValue + 1;
// Each operator spelled in the grid's own notation and in SQL. fopNotNull is "Null" in the
// grid's notation, as fopNull is: the filter row writes those two as "=Null" and "<>Null".
inline constexpr std::string_view STFilterOperatorsStrsEh[FilterOperatorCountEh] = {
    "", "=", "<>", ">", "<", ">=", "<=", "~", "!~", "In", "!In", "Null", "Null", "AND", "OR", ""};
inline constexpr std::string_view STFilterOperatorsSQLStrsEh[FilterOperatorCountEh] = {
    "",   "=",  "<>",     ">",  "<",       ">=",      "<=",          "LIKE",
    "NOT LIKE", "IN", "NOT IN", "IS NULL", "IS NOT NULL", "AND", "OR", ""};
inline constexpr std::string_view STFilterMarkerEh = "/*FILTER*/";

enum TFilterValueKindEh { fvkNoneEh, fvkStringEh, fvkNumberEh, fvkDateTimeEh, fvkBooleanEh };

// One or two comparisons of a column's field with typed values.
struct TSTFilterExpressionEh {
  TFilterValueKindEh ExpressionType = fvkNoneEh;
  TFilterOperatorEh Operator1 = fopNone;
  Variant Operand1 = Variant::MakeNull();
  TFilterOperatorEh Relation = fopNone;  // fopAnd, fopOr or fopNone
  TFilterOperatorEh Operator2 = fopNone;
  Variant Operand2 = Variant::MakeNull();
};

// ---- Messages and shared routines -----------------------------------------------------------
// Posted by the grid to itself to run a layout later; at most one waits in the queue.
constexpr UINT CM_DEFERLAYOUTEH = WM_USER + 100;

// The width of a flat edit button is the edit controls' FlatButtonWidth() (controls/ToolCtrlsEh.h).

// Whether (X, Y) lies in R, its edges included (Left <= X <= Right, Top <= Y <= Bottom).
bool PointInRectEh(int X, int Y, const TRect& R);
inline bool RectContainsPointEh(const TPoint& P, const TRect& R) { return PointInRectEh(P.X, P.Y, R); }

// The record access a data set offers the grid for its direct-access mode: the grid shows one
// row per record and scrolls by record number. No data set of this program offers it.
class IDirectAccessDataSetEh {
 public:
  virtual ~IDirectAccessDataSetEh() = default;
  virtual int RecordCount() = 0;
  // The current record, 0-based.
  virtual int CurrentRecordIndex() = 0;
  // Makes a record (0-based) current for reading, remembering the current one, and back.
  virtual void SetActiveRecordIndex(int Index) = 0;
  virtual void RestoreActiveRecord() = 0;
  // Loads at least Count more records after those already loaded.
  virtual void FetchRecords(int Count) = 0;
  // A distinct-value list of a field for the filter row's drop-down; nullptr when none.
  virtual TDataSet* DistinctValuesDataSet(TField* /*Field*/) { return nullptr; }

  // Tree mode: the records form a hierarchy, shown as tree lines in the first visible column.
  virtual bool TreeMode() { return false; }
  // Of the current record: its level (0 at the top), whether the node at Level on its path (its
  // own level or an ancestor's, 1 .. level) has a following sibling, whether it has children and
  // whether they show.
  virtual int NodeLevel() { return 0; }
  virtual bool NodeHasNextSibling(int /*Level*/) { return false; }
  virtual bool NodeHasChildren() { return false; }
  virtual bool NodeExpanded() { return false; }
  // Expands or collapses a record's node; the record number (1-based) to go to, 0 for none.
  virtual int SetNodeExpanded(int /*RecordIndex*/, bool /*Expanded*/) { return 0; }
  // Moves records (0-based indexes) before the record at ToIndex, at Level in tree mode; with
  // CheckOnly only says whether it could.
  virtual bool MoveRecords(const std::vector<int>& /*Records*/, int /*ToIndex*/, int /*Level*/,
                           bool /*CheckOnly*/) {
    return false;
  }
};

// ---- What the control calls of the core --------------------------------------------------------
class IGridCoreEh {
 public:
  virtual ~IGridCoreEh() = default;

  // Data link and layout lock.
  virtual TGridDataLinkEh* DataLink() const = 0;
  // Fills the data link's field map from the columns (customized) or the visible fields.
  virtual void DefineFieldMap() = 0;
  // Takes the layout lock when neither an update nor a layout holds the grid: true when taken.
  virtual bool AcquireLayoutLock() = 0;
  // Raises the layout lock (the outermost also begins an update of the columns).
  virtual void BeginLayout() = 0;
  // Lowers it; the last one runs InternalLayout first.
  virtual void EndLayout() = 0;
  // Lowers it without a new layout.
  virtual void EndUpdateLayout() = 0;
  virtual int LayoutLock() const = 0;
  // Posts CM_DEFERLAYOUTEH unless one waits already (and only with a window).
  virtual void PostDeferredLayout() = 0;
  // The width and height of a cell's own buttons, set when the window is made.
  virtual int EditButtonWidth() const = 0;
  virtual int EditButtonHeight() const = 0;

  // Cells and painting.
  virtual void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) = 0;
  // The themed look of fixed cells: never, this program paints no visual themes.
  virtual bool ThemedFixedLook() = 0;
  virtual void WriteCellText(TCanvas* ACanvas, TRect ARect, bool FillRect, int DX, int DY, const AnsiString& Text,
                             TAlignment Alignment, TTextLayout Layout, bool MultyL, bool EndEllipsis,
                             int LeftMarg, int RightMarg, bool RightToLeft) = 0;
  // The size of a text drawn at 90 degrees.
  virtual TSize VerticalTextSize(TCanvas* ACanvas, const AnsiString& Text) = 0;
  virtual void DrawEditButton(TColumnEh* Column, TCanvas* ACanvas, TRect ARect, bool Active, bool Flat,
                              bool Pressed) = 0;
  // Right-to-left reading and alignment of a column: never here.
  virtual bool ColumnUseRightToLeftReading(TColumnEh* Column) = 0;
  virtual bool ColumnUseRightToLeftAlignment(TColumnEh* Column) = 0;

  // Focus, selection and record steps.
  virtual bool AcquireFocus() = 0;
  virtual void ClearSelection() = 0;
  // Moves by Distance records (or to the end), extending the selection with Select/Shift.
  virtual void MoveBy(bool Select, int Distance, bool Shift, bool ToEnd) = 0;
  virtual void NextRow(bool Select) = 0;
  virtual void PriorRow(bool Select) = 0;
  virtual void NextColumn(bool Forward) = 0;
  // "Delete record?" or "Delete all selected records?" under dgConfirmDelete; false on Cancel.
  virtual bool ConfirmDelete() = 0;
  // The Up key into the filter row: true when it took the key.
  virtual bool EnterFilterRow(TShiftState Shift) = 0;
  virtual void CellClick(TColumnEh* Column) = 0;
  virtual TField* SelectedField() const = 0;
  virtual int SelectedIndex() const = 0;
  virtual int RawToDataColumn(int ACol) const = 0;
  virtual int DataToRawColumn(int ACol) const = 0;
  virtual void InvalidateCell(int ACol, int ARow) = 0;
  virtual void InvalidateRow(int ARow) = 0;
  // Scrolls the grid column into view and makes it current; SelectDataColumn takes a data index.
  virtual void MakeColVisible(int ACol) = 0;
  virtual void SelectDataColumn(int DataCol) = 0;
  virtual TGridCoord MaxTopLeft() const = 0;

  // Values and services.
  virtual TDBGridEhStyle* Style() const = 0;
  virtual void SetStyle(TDBGridEhStyle* Value) = 0;
  virtual TColCellParamsEh* ColCellParams() const = 0;
};

// ---- What the core calls of the control -----------------------------------------------------
class IGridControlEh {
 public:
  virtual ~IGridControlEh() = default;

  // Layout.
  virtual void InternalLayout() = 0;
  virtual TDBGridEhScrollBar* CreateScrollBarSettings(TScrollBarKind Kind) = 0;
  virtual void UpdateScrollAndFooter() = 0;
  virtual int RowLines() const = 0;
  virtual void SetRowLines(int Value) = 0;

  // Data-link reactions.
  virtual void LinkActive(bool Value) = 0;
  virtual void Scroll(int Distance) = 0;
  virtual void RecordChanged(TField* Field) = 0;
  virtual void UpdateData() = 0;
  // The first column showing Field becomes current (FocusControl of the data link).
  virtual void SelectFieldColumn(TField* Field) = 0;
  virtual void ShowCellEditor() = 0;
  // Direct access to every record: scrolling by record number, no footer rows.
  virtual bool VirtualRecordsMode() const = 0;

  // The current cell's pending editor value: the key and text of a lookup or key-list cell.
  virtual Variant EditKeyValue() const = 0;
  virtual void SetEditKeyValue(const Variant& Value) = 0;
  virtual AnsiString EditText() const = 0;
  virtual void SetEditText(const AnsiString& Value) = 0;
  virtual bool AllowedUpdate() = 0;
  virtual bool EditorIsShowing() const = 0;
  virtual TInplaceEdit* InplaceEditor() const = 0;
  virtual bool IsGridFocused() = 0;

  // Position.
  virtual void SetSelectedIndex(int Value) = 0;
  virtual void SaveBookmark() = 0;
  virtual void RestoreBookmark() = 0;
  virtual void SetActiveRecordForRow(int Row) = 0;
  virtual void RestoreActiveRecord() = 0;
  virtual bool IsActiveRecordRow(int Row) = 0;

  // Cells.
  virtual AnsiString FooterValueText(int Row, int DataCol) = 0;
  virtual void GetCellParams(TColumnEh* Column, TFont* AFont, TColor& Background, TGridDrawState State) = 0;
  virtual void GetFooterParams(int DataCol, int Row, TColumnEh* Column, TFont* AFont, TColor& Background,
                               TAlignment& Alignment, TGridDrawState State, AnsiString& Text) = 0;
  virtual bool IsCell3D(int ACol, int ARow, TGridDrawState AState) = 0;
  virtual void Paint3DFrame(TCanvas* ACanvas, TRect ARect, bool Down, bool Flat) = 0;
  virtual void GetTitleTextMargins(int ACol, int ARow, int& LeftMargin, int& RightMargin, int& ImageWidth) = 0;
  virtual void DrawFilterCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) = 0;
  virtual void ChangeGridOrientation(bool RightToLeftOrientation) = 0;
  virtual void OptimizeColsWidth(TColumnEh* Column) = 0;
  virtual void SelectionChanged() = 0;
  virtual void EditButtonClick() = 0;

  // Incremental search.
  virtual void DoIncSearch(const AnsiString& Text, int TimeOut, int Mode) = 0;
  virtual void StopIncSearch() = 0;
  virtual bool InIncSearch() const = 0;
};
