/*
 * A read-only grid that shows a data set's rows through a data link holding one record buffer per
 * visible row, with a column model, multi-level titles, footer totals and keyboard and mouse
 * navigation. The link relays data-set events: opening, closing or changing the rows marks the
 * totals stale, and every event repaints or re-lays out the grid. LayoutChanged sets the column
 * count and widths, and UpdateRowCount derives the row count from the client height and sizes the
 * link's buffers to match. DrawCell paints each cell by briefly switching the link's active
 * record. TRegSumList recomputes totals lazily by walking the data set. FLayingOut stops resize
 * callbacks from re-entering the layout.
 */
#include "registers/uRegGrid.h"

#include <algorithm>

#include "framework/base/Text.h"
#include "framework/ui/WinApi.h"
#include "framework/ui/WinConsts.h"

namespace {

// Width in pixels of grid column 0, the row indicator, which sits left of every data column.
constexpr int kIndicatorWidth = 11;
// Gap above each title line and below the last one.
constexpr int kTitleMargin = 2;

// The parts of a title caption, one per level ("Выплаты|Сумма|всего" has three).
std::vector<AnsiString> TitleParts(const AnsiString& caption) {
  // Splits at every bar and trims each piece, so "A | B" gives "A" and "B", an empty caption gives
  // one empty part, and "a||b" gives three parts.
  std::vector<AnsiString> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = caption.find('|', start);
    // At the last piece the length is npos, which takes the rest of the caption.
    parts.push_back(Trim(caption.substr(start, bar == AnsiString::npos ? AnsiString::npos : bar - start)));
    if (bar == AnsiString::npos) break;
    start = bar + 1;
  }
  return parts;
}

}  // namespace

// ---- The data link ------------------------------------------------------------------------------------

class TRegGrid::TLink : public TDataLink {
 public:
  explicit TLink(TRegGrid* grid) : FGrid(grid) {}

 protected:
  void ActiveChanged() override {
    // Opening or closing the data set leaves the old totals meaningless.
    FGrid->FSumList.Invalidate();
    FGrid->DataChanged();
  }
  void DataSetChanged() override {
    // While EnsureFresh walks the rows it has already cleared FDirty, so this guard keeps the walk
    // from marking its own result stale.
    if (!FGrid->FSumList.FRecalculating) FGrid->FSumList.Invalidate();
    FGrid->DataChanged();
  }
  void DataSetScrolled(int) override { FGrid->DataChanged(); }
  // A field change only repaints; it does not mark the totals stale.
  void RecordChanged(TField*) override { FGrid->Invalidate(); }
  void LayoutChanged() override { FGrid->LayoutChanged(); }

 private:
  TRegGrid* FGrid;
};

// ---- Columns ------------------------------------------------------------------------------------------

void TRegColumnTitle::SetSortMarker(TSortMarkerEh value) {
  // Setting the same marker again does not repaint.
  if (FSortMarker == value) return;
  FSortMarker = value;
  // A title has a column only once TRegGridColumn's constructor links it; until then the marker is
  // only stored.
  if (FColumn) FColumn->FGrid->Invalidate();
}

TRegGridColumn::TRegGridColumn(TRegGrid* grid) : FGrid(grid) { FTitle.FColumn = this; }

// Field() resolves the name on each call, so a layout pass is all a rename needs.
void TRegGridColumn::SetFieldName(const AnsiString& value) {
  FFieldName = value;
  FGrid->LayoutChanged();
}

TField* TRegGridColumn::Field() const {
  TDataSet* ds = FGrid->DataSet();
  // Looked up by name each time, so no field pointer goes stale when the data source changes. The
  // result is null with no data set, an empty name or no such field.
  return ds && !FFieldName.empty() ? ds->FindField(FFieldName) : nullptr;
}

void TRegGridColumn::SetWidth(int value) {
  // Negative widths become 0.
  FWidth = std::max(0, value);
  FGrid->LayoutChanged();
}

// A linear search, so the index tracks the column's place in the list; -1 for a column the grid's
// list does not hold.
int TRegGridColumn::Index() const {
  for (int i = 0; i < FGrid->FColumns.Count(); ++i)
    if (FGrid->FColumns.Items(i) == this) return i;
  return -1;
}

TRegGridColumn* TRegGridColumns::Add() {
  // The list owns the column; Clear destroys it, so pointers returned here become invalid after
  // Clear.
  FItems.push_back(std::make_unique<TRegGridColumn>(FGrid));
  FGrid->LayoutChanged();
  return FItems.back().get();
}

void TRegGridColumns::Clear() {
  FItems.clear();
  FGrid->LayoutChanged();
}

// ---- Totals -------------------------------------------------------------------------------------------

void TRegSumList::SetActive(bool value) {
  // Switching off keeps FSums but marks them dirty, and SumOf then returns 0 because FActive is
  // false.
  FActive = value;
  FDirty = true;
  if (FActive) RecalcAll();
  FGrid->Invalidate();
}

void TRegSumList::RecalcAll() {
  // Forces a fresh walk even when nothing marked the totals stale. While inactive, EnsureFresh
  // does nothing and FDirty stays set.
  FDirty = true;
  EnsureFresh();
  FGrid->Invalidate();
}

void TRegSumList::EnsureFresh() {
  if (!FActive || !FDirty || FRecalculating) return;
  TDataSet* ds = FGrid->DataSet();
  const int n = FGrid->FColumns.Count();
  // Zeros sized to the current column count come first, so a closed data set gives all-zero totals
  // that count as fresh.
  FSums.assign(static_cast<std::size_t>(n), Currency());
  if (!ds || !ds->Active()) {
    FDirty = false;
    return;
  }
  // Rows can be walked only while the data set browses; an edit is totalled once it is posted.
  if (ds->State() != dsBrowse) return;
  // Pairs of column index and field, only for sum footers whose field exists.
  std::vector<std::pair<std::size_t, TField*>> fields;
  for (int i = 0; i < n; ++i) {
    TRegGridColumn* c = FGrid->FColumns.Items(i);
    if (c->Footer()->ValueType() == fvtSum)
      if (TField* f = c->Field()) fields.emplace_back(static_cast<std::size_t>(i), f);
  }
  // Counted as a recomputation even when no column sums.
  FDirty = false;
  ++FRecalcCount;
  if (fields.empty()) return;
  FRecalculating = true;
  // Stops attached controls from repainting on each row the walk visits.
  ds->DisableControls();
  try {
    // Restores the position after the walk. With an empty or invalid bookmark, the cursor stays
    // where the walk ended.
    const TBookmark mark = ds->GetBookmark();
    for (ds->First(); !ds->Eof(); ds->Next())
      for (const auto& [i, f] : fields) FSums[i] = FSums[i] + f->AsCurrency();
    if (!mark.empty() && ds->BookmarkValid(mark)) ds->GotoBookmark(mark);
  } catch (...) {
    // Re-enables controls and clears the flag before rethrowing, so a failed walk does not leave
    // the data set with its controls disabled.
    ds->EnableControls();
    FRecalculating = false;
    throw;
  }
  ds->EnableControls();
  FRecalculating = false;
}

Currency TRegSumList::SumOf(const TRegGridColumn* column) {
  EnsureFresh();
  // A null column or one the grid does not hold gets index -1 and total 0.
  const int i = column ? column->Index() : -1;
  // The size check also yields 0 for a column added after the last walk, since adding a column
  // does not mark the totals stale.
  if (!FActive || i < 0 || static_cast<std::size_t>(i) >= FSums.size()) return Currency();
  return FSums[static_cast<std::size_t>(i)];
}

// ---- The grid -----------------------------------------------------------------------------------------

TRegGrid::TRegGrid(TComponent* AOwner)
    : TCustomGrid(AOwner),
      FLink(std::make_unique<TLink>(this)),
      FColumns(this),
      FSumList(this),
      FFooterFont(std::make_unique<TFont>()) {
  FLink->VisualControl = true;
  SetOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing});
  SetScrollBars(ssHorizontal);
  SetDefaultRowHeight(17);
  // Starts as one fixed indicator column, one fixed title row and one cell of each; LayoutChanged
  // resizes these to the columns and the client height.
  SetColCount(2);
  SetRowCount(2);
  SetFixedCols(1);
  SetFixedRows(1);
  SetColor(clWindow);
  SetTabStop(true);
  // Copies the grid font once, so later changes to Font do not reach the footer.
  FFooterFont->Assign(Font());
}

TRegGrid::~TRegGrid() {
  // Detached while the columns still exist, because the link's notifications reach into the
  // columns and totals.
  FLink->SetDataSource(nullptr);
  FColumns.Clear();
}

TDataSource* TRegGrid::DataSource() const { return FLink->DataSource(); }

void TRegGrid::SetDataSource(TDataSource* value) {
  FLink->SetDataSource(value);
  // Fields are found by name in the new data set, so the widths and rows are laid out again.
  LayoutChanged();
}

TDataSet* TRegGrid::DataSet() const { return FLink->DataSet(); }

void TRegGrid::SetFooterRowCount(int value) {
  // Negative counts become 0.
  FFooterRowCount = std::max(0, value);
  LayoutChanged();
}

void TRegGrid::SetFooterColor(TColor value) {
  FFooterColor = value;
  Invalidate();
}

void TRegGrid::SetRowLines(int value) {
  // Negative values are ignored; 0 and 1 both give one text line (see UpdateRowCount).
  if (value < 0) return;
  FRowLines = value;
  LayoutChanged();
}

void TRegGrid::SetSelectedIndex(int value) {
  // Out-of-range values are ignored, so Left at the first column and Right at the last do nothing,
  // and a grid with no columns accepts none.
  if (value < 0 || value >= FColumns.Count()) return;
  FSelectedIndex = value;
  SyncCurrentCell();
  Invalidate();
}

int TRegGrid::LineHeight() {
  // Measures with the grid font on the canvas, at least 13 pixels.
  Canvas()->Font()->Assign(Font());
  return std::max(13, Canvas()->TextHeight("Ag"));
}

// The deepest caption sets the title row's line count, at least 1.
int TRegGrid::TitleLevels() const {
  std::size_t levels = 1;
  for (int i = 0; i < FColumns.Count(); ++i)
    levels = std::max(levels, TitleParts(FColumns.Items(i)->Title()->Caption()).size());
  return static_cast<int>(levels);
}

// Rows between the title row and the footers, never less than 1.
int TRegGrid::VisibleDataRows() const { return std::max(1, RowCount() - 1 - FFooterRowCount); }

int TRegGrid::CurrentRow() const { return FLink->Active() ? FLink->ActiveRecord() : -1; }

void TRegGrid::LayoutChanged() {
  // Setting counts and widths calls back into Resize and ColWidthsChanged; without this guard
  // those would rerun UpdateRowCount or copy half-set widths back into the columns.
  if (FLayingOut) return;
  FLayingOut = true;
  try {
    // At least 2 grid columns, so one non-fixed column exists beside the fixed indicator; 3
    // columns give 4 grid columns.
    SetColCount(std::max(2, FColumns.Count() + 1));
    SetColWidths(0, kIndicatorWidth);
    for (int i = 0; i < FColumns.Count(); ++i) SetColWidths(i + 1, FColumns.Items(i)->Width());
    UpdateRowCount();
  } catch (...) {
    FLayingOut = false;
    throw;
  }
  FLayingOut = false;
  Invalidate();
}

void TRegGrid::UpdateRowCount() {
  const int line = LineHeight();
  // With a 15-pixel line, RowLines 2 gives 34 pixels; 0 or 1 gives 19.
  const int rowHeight = (FRowLines > 1 ? FRowLines : 1) * line + 4;
  // Two title levels with a 15-pixel line give 2*17+2 = 36 pixels.
  const int titleHeight = TitleLevels() * (line + kTitleMargin) + kTitleMargin;
  const int footerHeight = line + 6;
  // The horizontal scroll bar, when the columns are wider than the grid, takes its height.
  int width = kIndicatorWidth;
  // Each column adds one pixel for its grid line.
  for (int i = 0; i < FColumns.Count(); ++i) width += FColumns.Items(i)->Width() + 1;
  const int bar = width > ClientWidth() ? GetSystemMetrics(SM_CYHSCROLL) : 0;
  const int room = ClientHeight() - bar - titleHeight - FFooterRowCount * footerHeight;
  // Example: client height 300, no scroll bar, title 19, one 21-pixel footer: room is 260, so with
  // 19-pixel rows 13 data rows fit and RowCount becomes 15.
  const int dataRows = std::max(1, room / rowHeight);
  SetRowCount(1 + dataRows + FFooterRowCount);
  SetDefaultRowHeight(rowHeight);
  SetRowHeights(0, titleHeight);
  for (int f = 0; f < FFooterRowCount; ++f) SetRowHeights(1 + dataRows + f, footerHeight);
  // One link buffer per grid data row, so grid row r+1 shows buffer r.
  FLink->SetBufferCount(dataRows);
  SyncCurrentCell();
}

void TRegGrid::SyncCurrentCell() {
  const int row = FLink->Active() ? std::max(0, FLink->ActiveRecord()) : 0;
  // The selected column is clamped to the existing columns and shifted past the indicator; the
  // current cell moves only if it exists and is not a footer row.
  const int col = std::clamp(FSelectedIndex, 0, std::max(0, FColumns.Count() - 1)) + 1;
  if (col < ColCount() && row + 1 < RowCount() - FFooterRowCount) MoveColRow(col, row + 1, true, false);
}

void TRegGrid::DataChanged() {
  SyncCurrentCell();
  Invalidate();
}

void TRegGrid::Resize() {
  TCustomGrid::Resize();
  // Within LayoutChanged, UpdateRowCount runs there instead.
  if (!FLayingOut) UpdateRowCount();
}

void TRegGrid::ColWidthsChanged() {
  TCustomGrid::ColWidthsChanged();
  // During layout the widths come from the columns, so they are not copied back.
  if (FLayingOut) return;
  for (int i = 0; i < FColumns.Count() && i + 1 < ColCount(); ++i) {
    TRegGridColumn* c = FColumns.Items(i);
    // A drag on a border is stored directly in FWidth, bypassing SetWidth and its relayout.
    c->FWidth = ColWidths(i + 1);
  }
}

// Reads row's buffer by briefly making it the link's active record and restores the old one on
// both paths; the data set's cursor does not move.
AnsiString TRegGrid::CellText(int row, int column) {
  if (!FLink->Active() || row < 0 || row >= FLink->RecordCount() || column < 0 || column >= FColumns.Count())
    return AnsiString();
  TField* f = FColumns.Items(column)->Field();
  if (!f) return AnsiString();
  const int old = FLink->ActiveRecord();
  FLink->SetActiveRecord(row);
  AnsiString text;
  try {
    text = f->DisplayText();
  } catch (...) {
    FLink->SetActiveRecord(old);
    throw;
  }
  FLink->SetActiveRecord(old);
  return text;
}

AnsiString TRegGrid::FooterText(TRegGridColumn* column, int footerRow) {
  // Empty for out-of-range footer rows, non-sum columns and inactive totals.
  if (!column || footerRow < 0 || footerRow >= FFooterRowCount) return AnsiString();
  if (column->Footer()->ValueType() != fvtSum || !FSumList.Active()) return AnsiString();
  const Currency sum = FSumList.SumOf(column);
  TField* f = column->Field();
  // The field's display format takes precedence. An integer field shows the total truncated, so
  // 12.0 gives "12". Otherwise CurrToStr is used.
  if (f && !f->DisplayFormat().empty()) return FormatCurr(f->DisplayFormat(), sum);
  if (dynamic_cast<TIntegerField*>(f)) return IntToStr(static_cast<int>(sum.ToDouble()));
  return CurrToStr(sum);
}

int TRegGrid::TitleColumnAt(int x, int y) const {
  const TGridCoord cell = MouseCoord(x, y);
  // -1 outside the title row and over the indicator; otherwise the grid column minus one.
  if (cell.Y != 0 || cell.X < 1) return -1;
  return cell.X - 1;
}

void TRegGrid::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) {
  TCanvas* c = Canvas();
  c->Font()->Assign(Font());
  // Rows: 0 is the title, 1 to dataRows hold data, later rows are footers. With 13 data rows, grid
  // row 14 is footer 0.
  const int dataRows = VisibleDataRows();
  TRegGridColumn* column = ACol >= 1 && ACol - 1 < FColumns.Count() ? FColumns.Items(ACol - 1) : nullptr;
  if (ARow == 0) {
    // Title: one line per level of the caption, then the sort marker at the right.
    c->Brush()->SetColor(FixedColor());
    c->FillRect(ARect);
    if (!column) return;
    const int line = c->TextHeight("Ag");
    int y = ARect.Top + kTitleMargin;
    // Each line over the filled cell, without filling it again.
    c->Brush()->SetStyle(bsClear);
    for (const AnsiString& part : TitleParts(column->Title()->Caption())) {
      c->TextRect(ARect, ARect.Left + 2, y, part);
      y += line + kTitleMargin;
    }
    // The marker sits in the bottom-right corner: "^" for up, "v" for down.
    if (column->Title()->SortMarker() != smNoneEh)
      c->TextRect(ARect, ARect.Right - 10, ARect.Bottom - line - kTitleMargin,
                  column->Title()->SortMarker() == smUpEh ? "^" : "v");
    // Restores the solid brush for the cells painted after this one.
    c->Brush()->SetStyle(bsSolid);
    return;
  }
  if (ARow > dataRows) {
    // Footer rows.
    c->Brush()->SetColor(FFooterColor);
    c->FillRect(ARect);
    c->Font()->Assign(FFooterFont.get());
    if (column) {
      const AnsiString text = FooterText(column, ARow - dataRows - 1);
      // Right-aligned, 2 pixels from the right edge.
      c->TextRect(ARect, ARect.Right - 2 - c->TextWidth(text), ARect.Top + 2, text);
    }
    return;
  }
  const int row = ARow - 1;
  // Rows past the loaded records are never current.
  const bool current = FLink->Active() && row == FLink->ActiveRecord() && row < FLink->RecordCount();
  if (ACol == 0) {
    c->Brush()->SetColor(FixedColor());
    c->FillRect(ARect);
    if (current) c->TextRect(ARect, ARect.Left + 2, ARect.Top + 1, ">");
    return;
  }
  // The highlight shows only while the grid has focus; otherwise the current row uses the button
  // face color.
  const bool selected = current && ACol - 1 == FSelectedIndex && Focused();
  c->Brush()->SetColor(selected ? clHighlight : (current ? clBtnFace : Color()));
  c->Font()->SetColor(selected ? clHighlightText : clWindowText);
  c->FillRect(ARect);
  // Rows past RecordCount get only the background.
  if (column && FLink->Active() && row < FLink->RecordCount()) {
    const int old = FLink->ActiveRecord();
    FLink->SetActiveRecord(row);
    try {
      if (TField* f = column->Field()) {
        const AnsiString text = f->DisplayText();
        const bool right = f->Alignment() == taRightJustify;
        c->TextRect(ARect, right ? ARect.Right - 2 - c->TextWidth(text) : ARect.Left + 2, ARect.Top + 2, text);
      }
      // Runs while the painted row is the link's active record, so the handler reads that row's
      // fields; the old record is restored even if it throws.
      if (OnDrawColumnCell) OnDrawColumnCell(this, ARect, ACol - 1, column, AState);
    } catch (...) {
      FLink->SetActiveRecord(old);
      throw;
    }
    FLink->SetActiveRecord(old);
  }
}

void TRegGrid::Scroll(int distance) {
  // MoveBy moves the data set's cursor; the link's notifications then repaint.
  if (FLink->Active() && distance != 0) FLink->MoveBy(distance);
}

void TRegGrid::KeyDown(Word& Key, TShiftState Shift) {
  // The window's key handler first; what it leaves moves through the rows and columns.
  TCustomControl::KeyDown(Key, Shift);
  // A key the base handler cleared to 0 is not handled again here.
  if (Key == 0 || !FLink->Active()) return;
  TDataSet* ds = DataSet();
  const bool ctrl = Shift.Contains(ssCtrl);
  switch (Key) {
    case VK_UP:
      Scroll(-1);
      break;
    case VK_DOWN:
      Scroll(1);
      break;
    case VK_PRIOR:
      // A page is the number of visible data rows.
      Scroll(-VisibleDataRows());
      break;
    case VK_NEXT:
      Scroll(VisibleDataRows());
      break;
    case VK_HOME:
      if (ctrl)
        ds->First();
      else
        SetSelectedIndex(0);
      break;
    case VK_END:
      if (ctrl)
        ds->Last();
      else
        SetSelectedIndex(FColumns.Count() - 1);
      break;
    case VK_LEFT:
      SetSelectedIndex(FSelectedIndex - 1);
      break;
    case VK_RIGHT:
      SetSelectedIndex(FSelectedIndex + 1);
      break;
    default:
      // Unhandled keys keep their code; handled ones are cleared below.
      return;
  }
  Key = 0;
}

void TRegGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  const TGridCoord cell = MouseCoord(X, Y);
  // A click in a data row selects its column and moves the cursor by the row difference: active
  // record 2 and grid row 5 (buffer row 4) give MoveBy(2). A click below the last record only
  // selects the column.
  if (Button == mbLeft && cell.Y > 0 && cell.Y <= VisibleDataRows() && cell.X >= 1) {
    if (CanFocus() && !Focused()) SetFocus();
    FSelectedIndex = cell.X - 1;
    if (FLink->Active() && cell.Y - 1 < FLink->RecordCount()) Scroll(cell.Y - 1 - FLink->ActiveRecord());
    Invalidate();
    TCustomControl::MouseDown(Button, Shift, X, Y);
    return;
  }
  if (Button == mbLeft && cell.Y == 0 && cell.X >= 1 && cell.X - 1 < FColumns.Count()) {
    TRegGridColumn* column = FColumns.Items(cell.X - 1);
    // A press on the title's right border resizes the column; elsewhere a sorting title sorts.
    const TRect r = CellRect(cell.X, 0);
    // The rightmost 3 pixels stay with the base grid for column sizing, and so do titles that are
    // not buttons.
    if (X < r.Right - 3 && column->Title()->TitleButton()) {
      if (CanFocus() && !Focused()) SetFocus();
      // Calls the control-level handler rather than TCustomGrid's, then raises the event with the
      // column index.
      TCustomControl::MouseDown(Button, Shift, X, Y);
      if (OnTitleBtnClick) OnTitleBtnClick(this, cell.X - 1, column);
      return;
    }
  }
  // The indicator, footers, border drags and other buttons go to the base grid.
  TCustomGrid::MouseDown(Button, Shift, X, Y);
}

bool TRegGrid::DoMouseWheelDown(TShiftState, TPoint) {
  // One row per wheel notch; returning true reports the wheel event handled.
  Scroll(1);
  return true;
}

bool TRegGrid::DoMouseWheelUp(TShiftState, TPoint) {
  Scroll(-1);
  return true;
}
