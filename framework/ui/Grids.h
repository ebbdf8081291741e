// Grids: a control that shows a matrix of cells it paints itself, with fixed (title) rows and
// columns, scrolling, sizing and moving of columns and rows by the mouse, a current cell and a
// selection, and an in-place editor for the current cell.
//
// TCustomGrid holds no cell contents: a descendant paints each cell in DrawCell and answers the
// editor's questions (GetEditText, SetEditText, ...). The matrix and its pixel geometry live in
// a TGridGeometry (GridGeometry.h) that the control keeps in step with its client size; the
// control turns window events into calls on it and into the grid's hooks:
//   - painting: Paint walks the visible cells and calls DrawCell for each (the cell under a
//     shown editor is left to the editor);
//   - mouse: a press on a title border starts sizing (release: ColWidthsChanged /
//     RowHeightsChanged through SetColWidths / SetRowHeights), a press on a title starts moving
//     (release: ColumnMoved / RowMoved), a press on a cell makes it current (and drags a range
//     with goRangeSelect); while the mouse is outside the cells the timer scrolls
//     (TimedScroll);
//   - keys: arrows, pages, Home/End, Tab (goTabs) move the current cell; F2, Enter or a typed
//     character open the editor (goEditing);
//   - scroll bars: the window's bars (ScrollBars) follow LeftCol/TopRow, their maximum
//     including the page.
// TInplaceEdit is the editor: a masked edit owned by the grid, placed over CellRect of the
// current cell, that hands its text to SetEditText as it changes and the keys that leave the
// cell (arrows at the caret's edges, Tab, Enter, Escape) to the grid.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "framework/ui/Controls.h"
#include "framework/ui/GridGeometry.h"
#include "framework/ui/Mask.h"
#include "framework/ui/StdCtrls.h"

class TCustomGrid;

// ---- In-place editor ------------------------------------------------------------------------------
class TInplaceEdit : public TCustomMaskEdit {
 public:
  explicit TInplaceEdit(TComponent* AOwner);
  ~TInplaceEdit() override;

  TCustomGrid* Grid() const { return FGrid; }
  // Places the editor over r (client coordinates of the grid), shows it and, when the grid has
  // the focus, focuses it.
  void Move(const TRect& r);
  // Moves the editor without showing or focusing it.
  void UpdateLoc(const TRect& r);
  // Hides the editor; the focus, when the editor had it, goes back to the grid.
  void HideEdit();
  // Caret at the end, nothing selected.
  void Deselect();
  // Multi-line: the text wraps over lines inside the cell (the window is made again).
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool value);
  // True while the editor takes its contents from the grid (its changes are not reported).
  bool Updating() const { return FUpdating > 0; }

 protected:
  friend class TCustomGrid;
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void DblClick() override;
  void Change() override;
  bool EditCanModify() override;
  // Reads the current cell: mask, limit and text from the grid (GetEditMask, GetEditLimit,
  // GetEditText); the text is not handed back to the grid.
  virtual void UpdateContents();
  // The editor's bounds changed: the text rectangle is set inside them.
  virtual void BoundsChanged();
  // Hands a key to the grid's key handling (as if the grid had it).
  void SendToGridKeyDown(Word& Key, TShiftState Shift);

 private:
  void SetGrid(TCustomGrid* grid) { FGrid = grid; }
  TCustomGrid* FGrid = nullptr;
  int FUpdating = 0;
  bool FWordWrap = false;
};

// ---- The grid -----------------------------------------------------------------------------------------
using TMovedEvent = std::function<void(TObject* Sender, int FromIndex, int ToIndex)>;

class TCustomGrid : public TCustomControl {
 public:
  explicit TCustomGrid(TComponent* AOwner);
  ~TCustomGrid() override;

  // ---- Matrix (see TGridGeometry) --------------------------------------------------------------
  int ColCount() const { return FGeometry.ColCount(); }
  void SetColCount(int value);
  int RowCount() const { return FGeometry.RowCount(); }
  void SetRowCount(int value);
  int FixedCols() const { return FGeometry.FixedCols(); }
  // EInvalidGridOperation when value reaches ColCount.
  void SetFixedCols(int value);
  int FixedRows() const { return FGeometry.FixedRows(); }
  void SetFixedRows(int value);
  int DefaultColWidth() const { return FGeometry.DefaultColWidth(); }
  // Every column takes the new width (ColWidthsChanged).
  void SetDefaultColWidth(int value);
  int DefaultRowHeight() const { return FGeometry.DefaultRowHeight(); }
  // Every row takes the new height (RowHeightsChanged).
  void SetDefaultRowHeight(int value);
  // -1 hides a column with its line, 0 leaves its line. A change calls ColWidthsChanged.
  int ColWidths(int index) const { return FGeometry.ColWidths(index); }
  void SetColWidths(int index, int value);
  int RowHeights(int index) const { return FGeometry.RowHeights(index); }
  void SetRowHeights(int index, int value);
  // Columns Tab stops at (all by default).
  bool TabStops(int index) const { return FGeometry.TabStops(index); }
  void SetTabStops(int index, bool value) { FGeometry.SetTabStops(index, value); }
  int GridLineWidth() const { return FGeometry.GridLineWidth(); }
  void SetGridLineWidth(int value);
  TGridOptions Options() const { return FGeometry.Options(); }
  void SetOptions(TGridOptions value);
  // The window's scroll bars (default both).
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  TColor FixedColor() const { return FFixedColor; }
  void SetFixedColor(TColor value);
  // The grid's own drawing around DrawCell: cell backgrounds, raised fixed cells, the focus
  // frame (default on).
  bool DefaultDrawing() const { return FDefaultDrawing; }
  void SetDefaultDrawing(bool value);

  // ---- Position ----------------------------------------------------------------------------------
  int Col() const { return FGeometry.Current().X; }
  void SetCol(int value);
  int Row() const { return FGeometry.Current().Y; }
  void SetRow(int value);
  int LeftCol() const { return FGeometry.LeftCol(); }
  void SetLeftCol(int value);
  int TopRow() const { return FGeometry.TopRow(); }
  void SetTopRow(int value);
  int VisibleColCount() const { return Geo().VisibleColCount(); }
  int VisibleRowCount() const { return Geo().VisibleRowCount(); }
  TGridRect Selection() const { return FGeometry.Selection(); }
  void SetSelection(const TGridRect& value);

  // ---- Geometry ----------------------------------------------------------------------------------
  // Client rectangle of a cell (lines excluded; empty when scrolled out of view).
  TRect CellRect(int ACol, int ARow) const { return Geo().CellRect(ACol, ARow); }
  // The screen point in the middle of the current cell (of the grid when the cell is out of
  // view): where a pop-up menu asked for from the keyboard opens.
  TPoint CurrentCellScreenPoint() const;
  // The cell under a client point, (-1, -1) for none.
  TGridCoord MouseCoord(int X, int Y) const { return Geo().MouseCoord(X, Y); }
  void MouseToCell(int X, int Y, int& ACol, int& ARow) const;
  // The largest LeftCol and TopRow that still fill the last page.
  TGridCoord MaxTopLeft() const { return Geo().MaxTopLeft(); }
  const TGridGeometry& Geometry() const { return Geo(); }
  TGridState GridState() const { return FGeometry.State(); }

  // ---- Editor ------------------------------------------------------------------------------------
  bool EditorMode() const { return FEditorMode; }
  void SetEditorMode(bool value);
  TInplaceEdit* InplaceEditor() const { return FInplaceEdit; }

  TNotifyEvent OnTopLeftChanged;

 protected:
  friend class TInplaceEdit;

  // ---- Hooks -------------------------------------------------------------------------------------
  // Paints one cell on Canvas; rect is the cell without its lines.
  virtual void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) = 0;
  // Whether a cell may become current (default true).
  virtual bool SelectCell(int ACol, int ARow);
  // Whether a column may hold the current cell at all (default true).
  virtual bool IsSelectableColumn(int ACol);
  virtual void ColumnMoved(int FromIndex, int ToIndex);
  virtual void RowMoved(int FromIndex, int ToIndex);
  virtual void ColWidthsChanged();
  virtual void RowHeightsChanged();
  virtual void TopLeftChanged();
  // The counts changed (old values given).
  virtual void SizeChanged(int OldColCount, int OldRowCount);
  // The draw information for the client size; the paint loop and hit tests use it.
  virtual void CalcDrawInfo(TGridDrawInfo& DrawInfo);
  virtual void CalcSizingState(int X, int Y, TGridSizingHit& Hit, const TGridDrawInfo& DrawInfo);
  // A mouse-held scroll step while selecting or moving outside the cells.
  virtual void TimedScroll(TGridScrollDirections Direction);
  // Asked before a moving drag starts and before it is applied (default true); may change
  // the indexes.
  virtual bool BeginColumnDrag(int& Origin, int& Destination, TPoint MousePt);
  virtual bool EndColumnDrag(int& Origin, int& Destination, TPoint MousePt);
  virtual bool BeginRowDrag(int& Origin, int& Destination, TPoint MousePt);
  virtual bool EndRowDrag(int& Origin, int& Destination, TPoint MousePt);
  // Whether the grid's key handling takes a key (default true).
  virtual bool CanGridAcceptKey(Word Key, TShiftState Shift);
  // Editor questions.
  virtual TInplaceEdit* CreateEditor();
  virtual bool CanEditShow();
  virtual bool CanEditAcceptKey(char Key);
  virtual bool CanEditModify();
  virtual int GetEditLimit();
  virtual AnsiString GetEditMask(int ACol, int ARow);
  virtual AnsiString GetEditText(int ACol, int ARow);
  virtual void SetEditText(int ACol, int ARow, const AnsiString& Value);
  // The grid draws its cells from left to right whatever its reading order.
  bool UseRightToLeftAlignment() const override { return false; }

  // ---- Services ----------------------------------------------------------------------------------
  void Paint() override;
  void InvalidateCell(int ACol, int ARow);
  void InvalidateRow(int ARow);
  void InvalidateCol(int ACol);
  void InvalidateRect(const TGridRect& ARect);
  void InvalidateGrid() { Invalidate(); }
  // Forgets the editor's cell and reads it again (UpdateContents) when it shows. Virtual: a
  // descendant's editor may keep more than its text over a reload (an open drop-down).
  virtual void InvalidateEditor();
  void ShowEditor();
  void HideEditor();
  // Opens the editor with a typed character replacing its text.
  void ShowEditorChar(char Ch);
  // Places the editor at the current cell when the editor mode is on.
  void UpdateEdit();
  // Hands the editor's text to SetEditText.
  void UpdateText();
  // Makes (ACol, ARow) current: with MoveAnchor the selection collapses, with Show the cell is
  // scrolled into view. SelectCell may refuse.
  void MoveColRow(int ACol, int ARow, bool MoveAnchor, bool Show);
  void FocusCell(int ACol, int ARow, bool MoveAnchor);
  // Moves a column (row) and calls ColumnMoved (RowMoved).
  void MoveColumn(int FromIndex, int ToIndex);
  void MoveRow(int FromIndex, int ToIndex);
  // Scrolls so that the top-left is (ALeft, ATop).
  void MoveTopLeft(int ALeft, int ATop);
  void ScrollData(int DX, int DY);
  void UpdateScrollRange();
  void UpdateScrollPos();
  // Ends any mouse tracking without applying it.
  void CancelMode();
  // Draws the line of a sizing and the drop mark of a move over the cells; a Paint that
  // replaces the grid's own calls it last.
  void DrawTrackingMarks(const TGridDrawInfo& info);
  // The grid or its editor has the keyboard focus.
  bool IsActiveControl() const;
  // The geometry with the current client size.
  const TGridGeometry& Geo() const;

  // ---- Control overrides -------------------------------------------------------------------------
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoExit() override;
  void Resize() override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;

  mutable TGridGeometry FGeometry;
  TInplaceEdit* FInplaceEdit = nullptr;
  bool FEditorMode = false;

 private:
  void WMHScroll(TMessage& Message);
  void WMVScroll(TMessage& Message);
  void ModifyScrollBar(int bar, int code, int pos);
  void WMTimer(TMessage& Message);
  void TopLeftMoved(TGridCoord old);
  void ChangeCount(int cols, int rows);
  void InvalidateSizingLine(int pos);
  void PaintLines(const TGridDrawInfo& info);
  void PaintCells(const TGridDrawInfo& info, int col0, int row0, int x0, int y0, int x1, int y1, TColor color,
                  TGridDrawState state, const TRect& clip);
  void ExtendToPoint(int X, int Y);
  bool TabStep(bool forward, TGridCoord& cell);
  int StepColumn(int col, int direction) const;

  TScrollStyle FScrollBars = ssBoth;
  TBorderStyle FBorderStyle = bsSingle;
  TColor FFixedColor = clBtnFace;
  bool FDefaultDrawing = true;
  TGridCoord FEditCell{-1, -1};  // the cell the editor last read
  AnsiString FEditOriginal;      // the editor's text when it was opened there
  TPoint FMousePos;              // last mouse point while tracking
  TPoint FPressPos;              // where the tracking press happened
  bool FTimerOn = false;
  bool FUpdatingScroll = false;
  bool FSelectingDrag = false;
};

// ---- A grid whose cells the program draws ----------------------------------------------------
using TDrawCellEvent =
    std::function<void(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)>;
using TSelectCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
using TGetEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, AnsiString& Value)>;
using TSetEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, const AnsiString& Value)>;

class TCustomDrawGrid : public TCustomGrid {
 public:
  using TCustomGrid::CellRect;
  using TCustomGrid::MouseToCell;
  using TCustomGrid::TCustomGrid;

  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TMovedEvent OnColumnMoved;
  TMovedEvent OnRowMoved;
  TGetEditEvent OnGetEditMask;
  TGetEditEvent OnGetEditText;
  TSetEditEvent OnSetEditText;

 protected:
  void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) override;
  bool SelectCell(int ACol, int ARow) override;
  void ColumnMoved(int FromIndex, int ToIndex) override;
  void RowMoved(int FromIndex, int ToIndex) override;
  AnsiString GetEditMask(int ACol, int ARow) override;
  AnsiString GetEditText(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const AnsiString& Value) override;
  void TopLeftChanged() override;
};

class TDrawGrid : public TCustomDrawGrid {
 public:
  using TCustomDrawGrid::TCustomDrawGrid;
  using TCustomGrid::EditorMode;
  using TCustomGrid::InvalidateCell;
  using TCustomGrid::InvalidateCol;
  using TCustomGrid::InvalidateRow;
  using TCustomGrid::MoveColumn;
  using TCustomGrid::MoveRow;
};

// ---- A grid of texts ----------------------------------------------------------------------------------
class TStringGrid;

// The texts (and objects) of one row or column of a string grid, as a list.
class TStringGridStrings : public TStrings {
 public:
  TStringGridStrings(TStringGrid* grid, bool isRow, int index) : FGrid(grid), FIsRow(isRow), FIndex(index) {}
  int Count() const override;
  AnsiString Get(int index) const override;
  void Put(int index, const AnsiString& s) override;
  TObject* GetObject(int index) const override;
  void PutObject(int index, TObject* object) override;
  // A line's place is fixed by the grid: inserting and deleting only set and clear texts.
  void Insert(int index, const AnsiString& s) override;
  void Delete(int index) override;
  void Clear() override;

 private:
  TStringGrid* FGrid;
  bool FIsRow;
  int FIndex;
};

class TStringGrid : public TDrawGrid {
 public:
  explicit TStringGrid(TComponent* AOwner);
  ~TStringGrid() override;

  AnsiString Cells(int ACol, int ARow) const;
  void SetCells(int ACol, int ARow, const AnsiString& value);
  // Not owned.
  TObject* Objects(int ACol, int ARow) const;
  void SetObjects(int ACol, int ARow, TObject* value);
  TStrings* Cols(int index);
  TStrings* Rows(int index);

 protected:
  void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) override;
  AnsiString GetEditText(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const AnsiString& Value) override;
  void ColumnMoved(int FromIndex, int ToIndex) override;
  void RowMoved(int FromIndex, int ToIndex) override;
  void SizeChanged(int OldColCount, int OldRowCount) override;

 private:
  struct TCell {
    AnsiString Text;
    TObject* Object = nullptr;
  };
  // (row, column) -> contents; only cells that hold something.
  std::map<std::pair<int, int>, TCell> FCells;
  std::map<int, std::unique_ptr<TStringGridStrings>> FRowLists, FColLists;
};
