// The grids that hold something: the draw grid (its cells drawn and edited through events) and
// the string grid (a text and an object per cell).
#include <algorithm>

#include "framework/base/Format.h"
#include "framework/ui/Grids.h"

// ---- TCustomDrawGrid
// ---------------------------------------------------------------------------------------

void TCustomDrawGrid::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) {
  // Drawing is left entirely to OnDrawCell; with no handler, nothing is drawn here.
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

// A cell may be selected unless OnSelectCell clears the flag it receives, so with no handler every
// cell is selectable.
bool TCustomDrawGrid::SelectCell(int ACol, int ARow) {
  bool can = true;
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, can);
  return can;
}

void TCustomDrawGrid::ColumnMoved(int FromIndex, int ToIndex) {
  if (OnColumnMoved) OnColumnMoved(this, FromIndex, ToIndex);
}

void TCustomDrawGrid::RowMoved(int FromIndex, int ToIndex) {
  if (OnRowMoved) OnRowMoved(this, FromIndex, ToIndex);
}

// The mask, like the edit text below, starts empty and is whatever the handler writes into it;
// with no handler the editor gets an empty string.
AnsiString TCustomDrawGrid::GetEditMask(int ACol, int ARow) {
  AnsiString v;
  if (OnGetEditMask) OnGetEditMask(this, ACol, ARow, v);
  return v;
}

AnsiString TCustomDrawGrid::GetEditText(int ACol, int ARow) {
  AnsiString v;
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, v);
  return v;
}

void TCustomDrawGrid::SetEditText(int ACol, int ARow, const AnsiString& Value) {
  if (OnSetEditText) OnSetEditText(this, ACol, ARow, Value);
}

void TCustomDrawGrid::TopLeftChanged() { TCustomGrid::TopLeftChanged(); }

// ---- TStringGrid
// ------------------------------------------------------------------------------------------------

int TStringGridStrings::Count() const { return FIsRow ? FGrid->ColCount() : FGrid->RowCount(); }

// A row list (FIsRow) runs across the columns, so item i is cell (i, FIndex); a column list runs
// down the rows, so item i is cell (FIndex, i). Error is called for any index outside
// 0..Count()-1.
AnsiString TStringGridStrings::Get(int index) const {
  if (index < 0 || index >= Count()) Error("List index out of bounds (%d)", index);
  return FIsRow ? FGrid->Cells(index, FIndex) : FGrid->Cells(FIndex, index);
}

void TStringGridStrings::Put(int index, const AnsiString& s) {
  if (index < 0 || index >= Count()) Error("List index out of bounds (%d)", index);
  if (FIsRow)
    FGrid->SetCells(index, FIndex, s);
  else
    FGrid->SetCells(FIndex, index, s);
}

TObject* TStringGridStrings::GetObject(int index) const {
  if (index < 0 || index >= Count()) Error("List index out of bounds (%d)", index);
  return FIsRow ? FGrid->Objects(index, FIndex) : FGrid->Objects(FIndex, index);
}

void TStringGridStrings::PutObject(int index, TObject* object) {
  if (index < 0 || index >= Count()) Error("List index out of bounds (%d)", index);
  if (FIsRow)
    FGrid->SetObjects(index, FIndex, object);
  else
    FGrid->SetObjects(FIndex, index, object);
}

void TStringGridStrings::Insert(int index, const AnsiString& s) { Put(index, s); }

// The slot is emptied rather than later items shifted. Put with empty text and PutObject with null
// leave the cell with neither, and at that point the grid drops its entry.
void TStringGridStrings::Delete(int index) {
  Put(index, {});
  PutObject(index, nullptr);
}

// Count() follows the grid's current size, so clearing the row list of a 5-column grid empties
// cells (0..4, FIndex).
void TStringGridStrings::Clear() {
  for (int i = 0; i < Count(); ++i) Delete(i);
}

TStringGrid::TStringGrid(TComponent* AOwner) : TDrawGrid(AOwner) {}

TStringGrid::~TStringGrid() = default;

// FCells is keyed by (row, column) and keeps only cells that have text or an object. A missing
// entry reads as empty text here and as a null object in Objects.
AnsiString TStringGrid::Cells(int ACol, int ARow) const {
  auto it = FCells.find({ARow, ACol});
  return it == FCells.end() ? AnsiString() : it->second.Text;
}

// Out-of-range indices throw EInvalidGridOperation. Empty text creates no entry, an unchanged
// value returns before any repaint, and an entry left with empty text and no object is erased so
// that blank cells take no room in the map.
void TStringGrid::SetCells(int ACol, int ARow, const AnsiString& value) {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount())
    throw EInvalidGridOperation(Format("Grid index out of range (%d, %d)", ACol, ARow));
  auto key = std::make_pair(ARow, ACol);
  auto it = FCells.find(key);
  if (it == FCells.end()) {
    if (value.empty()) return;
    it = FCells.emplace(key, TCell{}).first;
  }
  if (it->second.Text == value) return;
  it->second.Text = value;
  if (value.empty() && !it->second.Object) FCells.erase(it);
  InvalidateCell(ACol, ARow);
  // The editor shows the cell's text: a change by the program reaches it.
  if (FEditorMode && ACol == Col() && ARow == Row() && FInplaceEdit && !FInplaceEdit->Updating()) {
    // The editor is invalidated only when its shown text differs from the new value, and never
    // while FInplaceEdit reports Updating.
    AnsiString shown = FInplaceEdit->Text();
    if (shown != value) InvalidateEditor();
  }
}

TObject* TStringGrid::Objects(int ACol, int ARow) const {
  auto it = FCells.find({ARow, ACol});
  return it == FCells.end() ? nullptr : it->second.Object;
}

// Follows the same sparse rule as SetCells: a null object creates no entry, and with empty text it
// removes one. No repaint follows, since DrawCell draws only the text.
void TStringGrid::SetObjects(int ACol, int ARow, TObject* value) {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount())
    throw EInvalidGridOperation(Format("Grid index out of range (%d, %d)", ACol, ARow));
  auto key = std::make_pair(ARow, ACol);
  auto it = FCells.find(key);
  if (it == FCells.end()) {
    if (!value) return;
    it = FCells.emplace(key, TCell{}).first;
  }
  it->second.Object = value;
  if (!value && it->second.Text.empty()) FCells.erase(it);
}

// Each column's list is made on first request and cached in FColLists, so repeated calls return
// the same pointer, which the grid owns. The list reads and writes through the grid and keeps no
// copy of the cells.
TStrings* TStringGrid::Cols(int index) {
  if (index < 0 || index >= ColCount())
    throw EInvalidGridOperation(Format("Grid index out of range (%d)", index));
  auto& list = FColLists[index];
  if (!list) list = std::make_unique<TStringGridStrings>(this, false, index);
  return list.get();
}

TStrings* TStringGrid::Rows(int index) {
  if (index < 0 || index >= RowCount())
    throw EInvalidGridOperation(Format("Grid index out of range (%d)", index));
  auto& list = FRowLists[index];
  if (!list) list = std::make_unique<TStringGridStrings>(this, true, index);
  return list.get();
}

// With DefaultDrawing, the text is drawn 2 px in from the cell's top-left under a clear brush, so
// the cell background is not refilled, and the brush is then set back to solid. The base then
// calls OnDrawCell, which can paint over the default text.
void TStringGrid::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) {
  if (DefaultDrawing()) {
    TCanvas* c = Canvas();
    c->Brush()->SetStyle(bsClear);
    c->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, Cells(ACol, ARow));
    c->Brush()->SetStyle(bsSolid);
  }
  TDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

// The editor starts from the cell's text, and OnGetEditText may replace it.
AnsiString TStringGrid::GetEditText(int ACol, int ARow) {
  AnsiString v = Cells(ACol, ARow);
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, v);
  return v;
}

// The edited text goes straight into FCells, keeping the rule that an entry with empty text and no
// object is dropped, before the base fires OnSetEditText.
void TStringGrid::SetEditText(int ACol, int ARow, const AnsiString& Value) {
  auto key = std::make_pair(ARow, ACol);
  auto it = FCells.find(key);
  if (it == FCells.end() && !Value.empty()) it = FCells.emplace(key, TCell{}).first;
  if (it != FCells.end()) {
    it->second.Text = Value;
    if (Value.empty() && !it->second.Object) FCells.erase(it);
  }
  TDrawGrid::SetEditText(ACol, ARow, Value);
}

void TStringGrid::ColumnMoved(int FromIndex, int ToIndex) {
  // Renumber the cells of the columns between the two places.
  std::map<std::pair<int, int>, TCell> moved;
  // A std::map key cannot change in place, so every cell is moved into a new map under its new
  // column. Moving 1 to 3 makes column 1 into 3 and shifts columns 2 and 3 left to 1 and 2; moving
  // 3 to 1 makes 3 into 1 and shifts 1 and 2 right to 2 and 3. The renumbering is one-to-one, so
  // no emplace collides.
  for (auto& [key, cell] : FCells) {
    int c = key.second;
    if (c == FromIndex)
      c = ToIndex;
    else if (FromIndex < ToIndex && c > FromIndex && c <= ToIndex)
      --c;
    else if (FromIndex > ToIndex && c >= ToIndex && c < FromIndex)
      ++c;
    moved.emplace(std::make_pair(key.first, c), std::move(cell));
  }
  FCells = std::move(moved);
  // The cells are renumbered before the base fires OnColumnMoved, so a handler already reads them
  // at their new places.
  TDrawGrid::ColumnMoved(FromIndex, ToIndex);
}

void TStringGrid::RowMoved(int FromIndex, int ToIndex) {
  // Rows are renumbered the same way as columns: moving row 0 to 2 makes it row 2, and rows 1 and
  // 2 become 0 and 1.
  std::map<std::pair<int, int>, TCell> moved;
  for (auto& [key, cell] : FCells) {
    int r = key.first;
    if (r == FromIndex)
      r = ToIndex;
    else if (FromIndex < ToIndex && r > FromIndex && r <= ToIndex)
      --r;
    else if (FromIndex > ToIndex && r >= ToIndex && r < FromIndex)
      ++r;
    moved.emplace(std::make_pair(r, key.second), std::move(cell));
  }
  FCells = std::move(moved);
  TDrawGrid::RowMoved(FromIndex, ToIndex);
}

void TStringGrid::SizeChanged(int OldColCount, int OldRowCount) {
  // Cells that fell outside the matrix are forgotten, so that growing again shows them empty.
  if (ColCount() < OldColCount || RowCount() < OldRowCount) {
    // Entries are erased in place, and erase returns the next iterator, so no entry is skipped.
    for (auto it = FCells.begin(); it != FCells.end();) {
      if (it->first.first >= RowCount() || it->first.second >= ColCount())
        it = FCells.erase(it);
      else
        ++it;
    }
    // Cached column and row lists for indices past the new size are destroyed as well.
    for (auto it = FColLists.begin(); it != FColLists.end();)
      it = it->first >= ColCount() ? FColLists.erase(it) : std::next(it);
    for (auto it = FRowLists.begin(); it != FRowLists.end();)
      it = it->first >= RowCount() ? FRowLists.erase(it) : std::next(it);
  }
  TDrawGrid::SizeChanged(OldColCount, OldRowCount);
}
