/*
 * Manages a grid's column collection, a plain list of column pointers, a bookmark-based row
 * selection list and a hint window. When a column changes, Update redraws its grid column. It then
 * either copies the column width into the grid or, under auto-fit, rescales stored widths, and it
 * keeps the selected column on a visible one. The bookmark list passes every selection change on
 * to the grid and its selection object. SelectedRowsRect scans the buffered records and restores
 * the active record afterwards.
 */
#include "grid/DBGridEhCollection.h"

#include "framework/base/Format.h"
#include "grid/DBGridEh.h"

// ---- TDBGridColumnsEh ----------------------------------------------------------------------------
TDBGridColumnsEh::TDBGridColumnsEh(TCustomDBGridEh* Grid, TCollectionItemClass ColumnClass)
    : TCollection(std::move(ColumnClass)), FGrid(Grid) {
  SetOwner(Grid);
}

TColumnEh* TDBGridColumnsEh::AddDefaultColumn() {
  // The column is marked before the grid lays itself out with it.
  if (FGrid) FGrid->BeginLayout();
  TColumnEh* column = Add();
  column->SetStored(false);
  if (FGrid) FGrid->EndLayout();
  return column;
}

// Only the first column is checked: the grid counts as customized when that column is stored,
// which a column made by AddDefaultColumn is not.
bool TDBGridColumnsEh::IsCustomized() const { return Count() > 0 && Items(0)->Stored(); }

void TDBGridColumnsEh::ResetCachedState() {
  for (int i = 0; i < Count(); ++i) Items(i)->ResetCachedState();
}

void TDBGridColumnsEh::Update(TCollectionItem* Item) {
  TCustomDBGridEh* grid = FGrid;
  // No layout work is done while the grid is loading or being destroyed.
  if (!grid || grid->ComponentState().Contains(csLoading) || grid->ComponentState().Contains(csDestroying)) return;
  // A null item means the whole collection changed, so the grid only relays out, at the else
  // branch.
  if (auto* column = static_cast<TColumnEh*>(Item)) {
    const int raw = grid->DataToRawColumn(column->Index());
    if (raw < grid->ColCount()) {
      grid->InvalidateCol(raw);
      if (!grid->AutoFitColWidths() || grid->ComponentState().Contains(csDesigning)) {
        if (grid->ColWidths(raw) == column->Width()) {
          if (grid->UseMultiTitle()) grid->LayoutChanged();
        } else {
          // A hidden column gets width -1 when column lines are on, otherwise 0.
          grid->SetColWidths(raw, column->Visible() ? column->Width()
                                                    : grid->Options().Contains(dgColLines) ? -1 : 0);
        }
      } else if (grid->ColWidths(raw) > 0) {
        // A hidden column has no width to scale by (0 without column lines): it keeps its base.
        const int oldStored = column->StoredWidth();
        // The stored width is scaled by the ratio of new to old width. For example, stored 100,
        // new width 150 and grid width 120 give 125.
        column->SetStoredWidth(MulDiv(oldStored, column->Width(), grid->ColWidths(raw)));
        // This runs only when a following grid column and a following collection item both exist.
        if (raw < grid->ColCount() - 1 && column->Index() + 1 < Count()) {
          TColumnEh* next = Items(column->Index() + 1);
          // The neighbour absorbs the difference, so the pair's stored total stays the same unless
          // clamped. For example, 80 + 100 - 125 = 55.
          const int w = next->StoredWidth() + oldStored - column->StoredWidth();
          next->SetStoredWidth(w < 0 ? 0 : w);
        }
        grid->LayoutChanged();
      }
    }
  } else {
    grid->LayoutChanged();
  }
  if (Count() > 0) {
    const int current = grid->SelectedIndex();
    // An out-of-range or hidden selection moves to the first visible column; if no column is
    // visible, it is left as is.
    if (current < 0 || current >= Count() || !Items(current)->Visible()) {
      for (int i = 0; i < Count(); ++i)
        if (Items(i)->Visible()) {
          grid->SetSelectedIndex(i);
          break;
        }
    }
  }
  // Scroll bars and footer are refreshed only while no layout lock is held.
  if (grid->LayoutLock() == 0) grid->UpdateScrollAndFooter();
}

// ---- TColumnsEhList --------------------------------------------------------------------------------
TColumnEh* TColumnsEhList::Items(int Index) const {
  // This bounds check is also what Exchange and Delete rely on before touching the vector.
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", Index));
  return FItems[Index];
}

void TColumnsEhList::SetItem(int Index, TColumnEh* Column) {
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", Index));
  FItems[Index] = Column;
}

int TColumnsEhList::Add(TColumnEh* Column) {
  FItems.push_back(Column);
  return Count() - 1;
}

// Only the first occurrence is removed. The result is its former index, or -1 when the column is
// absent.
int TColumnsEhList::Remove(TColumnEh* Column) {
  const int i = IndexOf(Column);
  if (i >= 0) FItems.erase(FItems.begin() + i);
  return i;
}

int TColumnsEhList::IndexOf(const TColumnEh* Column) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[i] == Column) return i;
  return -1;
}

void TColumnsEhList::Exchange(int I, int J) {
  Items(I);
  Items(J);
  std::swap(FItems[I], FItems[J]);
}

void TColumnsEhList::Insert(int Index, TColumnEh* Column) {
  // Index may equal Count, which appends.
  if (Index < 0 || Index > Count()) throw EListError(Format("List index out of bounds (%d)", Index));
  FItems.insert(FItems.begin() + Index, Column);
}

void TColumnsEhList::Delete(int Index) {
  Items(Index);
  FItems.erase(FItems.begin() + Index);
}

void TColumnsEhList::SetCount(int Value) {
  // A negative count is ignored, and growing pads the list with null pointers.
  if (Value >= 0) FItems.resize(Value, nullptr);
}

// ---- TBookmarkListEh -------------------------------------------------------------------------------
TBookmarkListEh::TBookmarkListEh(TCustomDBGridEh* Grid) : FGrid(Grid) {}

TBookmarkListEh::~TBookmarkListEh() = default;

TDataSet* TBookmarkListEh::GetDataSet() {
  TDataSource* source = FGrid->DataSource();
  return source ? source->DataSet() : nullptr;
}

void TBookmarkListEh::Invalidate() { FGrid->Invalidate(); }

void TBookmarkListEh::SetCurrentRowSelected(bool Value) {
  TBMListEh::SetCurrentRowSelected(Value);
  FGrid->InvalidateRow(FGrid->Row());
  if (TDBGridEhSelection* selection = FGrid->Selection()) {
    // Selecting a row while another selection type is active clears that selection and switches it
    // to record bookmarks.
    if (selection->SelectionType() != gstRecordBookmarks && Count() > 0) {
      selection->Clear();
      selection->SetSelectionType(gstRecordBookmarks);
    }
    selection->Refresh();
  }
  FGrid->SelectionChanged();
}

void TBookmarkListEh::SelectionChanged() {
  if (TDBGridEhSelection* selection = FGrid->Selection()) selection->Refresh();
}

void TBookmarkListEh::Clear() {
  TBMListEh::Clear();
  FGrid->SelectionChanged();
}

TGridRect TBookmarkListEh::SelectedRowsRect() {
  TGridRect none{-1, -1, -1, -1};
  TGridDataLinkEh* link = FGrid->DataLink();
  if (!link->Active() || Count() == 0) return none;
  TDataSet* ds = link->DataSet();
  int first = -1, last = -1;
  int rows = 0;
  // In virtual mode only the rows from the top row to the end of the visible area are scanned;
  // otherwise every buffered record is scanned.
  if (FGrid->VirtualRecordsMode())
    rows = std::min(FGrid->VisibleRowCount(), FGrid->DataRowCount() - (FGrid->TopRow() - FGrid->TitleOffset()));
  else
    rows = link->RecordCount();
  // The active record is restored on both the normal and the exception path, so the scan leaves
  // the dataset's current row unmoved.
  const int saved = link->ActiveRecord();
  try {
    for (int i = 0; i < rows; ++i) {
      // Outside virtual mode, record i maps to grid row i plus the title offset. For example, with
      // offset 1, record 0 is grid row 1.
      const int gridRow = FGrid->VirtualRecordsMode() ? FGrid->TopRow() + i : i + FGrid->TitleOffset();
      if (FGrid->VirtualRecordsMode())
        FGrid->SetActiveRecordForRow(gridRow);
      else
        link->SetActiveRecord(i);
      int index = 0;
      if (Find(ds->Bookmark(), index)) {
        if (first < 0) first = gridRow;
        last = gridRow;
      }
      if (FGrid->VirtualRecordsMode()) FGrid->RestoreActiveRecord();
    }
  } catch (...) {
    link->SetActiveRecord(saved);
    throw;
  }
  link->SetActiveRecord(saved);
  if (first < 0) return none;
  // The rectangle spans all columns from the first to the last selected row, including any
  // unselected rows between them.
  return GridRectEh(0, first, FGrid->ColCount() - 1, last);
}

// ---- TToolTipsWindow -------------------------------------------------------------------------------
TRect DBGridEh::TToolTipsWindow::CalcHintRect(int MaxWidth, const AnsiString& Hint, void* Data) {
  // Data, when given, is read as a font to copy; the text colour is forced to the window text
  // colour either way.
  if (Data) Canvas()->Font()->Assign(static_cast<TFont*>(Data));
  Canvas()->Font()->SetColor(clWindowText);
  return THintWindow::CalcHintRect(MaxWidth, Hint, Data);
}
