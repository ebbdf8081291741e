// The list of a register window: a read-only grid over the register table, with the column
// model the windows set up (field, width, multi-line title split at "|", a title that sorts on
// click with its sort marker, a sum footer) and the running totals of its footer row.
//
// This is the plain grid the windows show until the data-aware grid of the control library takes
// its place; it offers, under the same names, only what the windows use of that grid: Columns,
// Title.SortMarker / TitleButton / Caption, Footer.ValueType, FooterRowCount, FooterColor,
// FooterFont, SumList (Active, RecalcAll), RowLines, SelectedIndex, FooterText, EditorIsShowing,
// OnTitleBtnClick and OnDrawColumnCell.
//
// The grid reads the rows it shows through a data link with one buffer per visible row: it never
// moves the data set's cursor to paint. Keys and the mouse move the data set (MoveBy, First,
// Last); the data set's scrolling is the grid's vertical scrolling.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "framework/base/Format.h"
#include "framework/data/DB.h"
#include "framework/ui/Grids.h"

enum TSortMarkerEh { smNoneEh, smDownEh, smUpEh };
enum TFooterValueType { fvtNon, fvtSum };

class TRegGrid;
class TRegGridColumn;

class TRegColumnTitle {
 public:
  const AnsiString& Caption() const { return FCaption; }
  void SetCaption(const AnsiString& value) { FCaption = value; }
  bool TitleButton() const { return FTitleButton; }
  void SetTitleButton(bool value) { FTitleButton = value; }
  TSortMarkerEh SortMarker() const { return FSortMarker; }
  void SetSortMarker(TSortMarkerEh value);

 private:
  friend class TRegGridColumn;
  TRegGridColumn* FColumn = nullptr;
  AnsiString FCaption;
  bool FTitleButton = false;
  TSortMarkerEh FSortMarker = smNoneEh;
};

class TRegColumnFooter {
 public:
  TFooterValueType ValueType() const { return FValueType; }
  void SetValueType(TFooterValueType value) { FValueType = value; }

 private:
  TFooterValueType FValueType = fvtNon;
};

class TRegGridColumn {
 public:
  explicit TRegGridColumn(TRegGrid* grid);
  TRegGrid* Grid() const { return FGrid; }
  const AnsiString& FieldName() const { return FFieldName; }
  void SetFieldName(const AnsiString& value);
  // The field of that name in the grid's data set, or nullptr.
  TField* Field() const;
  int Width() const { return FWidth; }
  void SetWidth(int value);
  TRegColumnTitle* Title() { return &FTitle; }
  TRegColumnFooter* Footer() { return &FFooter; }
  int Index() const;

 private:
  friend class TRegColumnTitle;
  friend class TRegGrid;
  friend class TRegSumList;
  TRegGrid* FGrid;
  AnsiString FFieldName;
  int FWidth = 64;
  TRegColumnTitle FTitle;
  TRegColumnFooter FFooter;
};

class TRegGridColumns {
 public:
  explicit TRegGridColumns(TRegGrid* grid) : FGrid(grid) {}
  int Count() const { return static_cast<int>(FItems.size()); }
  TRegGridColumn* Items(int index) const { return FItems[static_cast<std::size_t>(index)].get(); }
  TRegGridColumn* Add();
  void Clear();

 private:
  TRegGrid* FGrid;
  std::vector<std::unique_ptr<TRegGridColumn>> FItems;
};

// The running totals of the sum footers: the sum of each such column over the rows that pass the
// table's filter. Recomputed by RecalcAll, and after every change of the data set's rows the next
// time a total is asked for (while the data set browses).
class TRegSumList {
 public:
  explicit TRegSumList(TRegGrid* grid) : FGrid(grid) {}
  bool Active() const { return FActive; }
  // Switching on recomputes every total; off forgets them.
  void SetActive(bool value);
  void RecalcAll();
  // The total of a column (0 while inactive).
  Currency SumOf(const TRegGridColumn* column);
  // Counts recomputations (a test can see that a refresh brought fresh totals).
  int RecalcCount() const { return FRecalcCount; }

 private:
  friend class TRegGrid;
  void Invalidate() { FDirty = true; }
  void EnsureFresh();
  TRegGrid* FGrid;
  bool FActive = false;
  bool FDirty = true;
  bool FRecalculating = false;
  int FRecalcCount = 0;
  std::vector<Currency> FSums;
};

using TTitleBtnClickEvent = std::function<void(TObject* Sender, int ACol, TRegGridColumn* Column)>;
using TDrawColumnCellEvent =
    std::function<void(TObject* Sender, const TRect& Rect, int DataCol, TRegGridColumn* Column, TGridDrawState State)>;

class TRegGrid : public TCustomGrid {
 public:
  explicit TRegGrid(TComponent* AOwner);
  ~TRegGrid() override;

  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* value);
  TDataSet* DataSet() const;
  TRegGridColumns* Columns() { return &FColumns; }
  int FooterRowCount() const { return FFooterRowCount; }
  void SetFooterRowCount(int value);
  TColor FooterColor() const { return FFooterColor; }
  void SetFooterColor(TColor value);
  TFont* FooterFont() const { return FFooterFont.get(); }
  TRegSumList* SumList() { return &FSumList; }
  // Text lines a data row shows (0 and 1 both show one).
  int RowLines() const { return FRowLines; }
  void SetRowLines(int value);
  // The current column.
  int SelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(int value);
  // Whether column resizing is allowed (Shift+Left/Right of the windows).
  bool ColumnResize() const { return true; }
  // This grid edits nothing in place.
  bool EditorIsShowing() const { return false; }
  // The text of a footer cell: the column's total in its field's display format.
  AnsiString FooterText(TRegGridColumn* column, int footerRow);
  // The text a data row shows in a column (row 0 = the first row in view); empty past the rows.
  AnsiString CellText(int row, int column);
  // Rows in view and the row of the current record.
  int VisibleDataRows() const;
  int CurrentRow() const;
  // Lays the grid out anew after its columns changed.
  void LayoutChanged();
  // The column whose title starts at client point x in the title row (-1 for none).
  int TitleColumnAt(int x, int y) const;

  TTitleBtnClickEvent OnTitleBtnClick;
  TDrawColumnCellEvent OnDrawColumnCell;

 protected:
  void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
  void Resize() override;
  void ColWidthsChanged() override;

 private:
  class TLink;
  friend class TLink;
  friend class TRegSumList;
  friend class TRegGridColumn;
  friend class TRegColumnTitle;
  void DataChanged();
  void UpdateRowCount();
  void SyncCurrentCell();
  int TitleLevels() const;
  int LineHeight();
  void Scroll(int distance);

  std::unique_ptr<TLink> FLink;
  TRegGridColumns FColumns;
  TRegSumList FSumList;
  std::unique_ptr<TFont> FFooterFont;
  TColor FFooterColor = clWindow;
  int FFooterRowCount = 0;
  int FRowLines = 0;
  int FSelectedIndex = 0;
  bool FLayingOut = false;
};
