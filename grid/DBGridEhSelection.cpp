/*
 * Tracks the grid's one active selection kind and the holders behind it: a column list kept in
 * Index order with anchor and shift-extension state, a rectangle spanned by two corner cells (a
 * data column plus a record bookmark), and the grid's record bookmark list. Selecting through the
 * column or rectangle holder first clears any other kind through TDBGridEhSelection::Clear, then
 * sets the kind with SetSelectionType, repaints the cells that changed and raises
 * SelectionChanged. DataCellSelected and SelectionToGridRect dispatch on the current kind to the
 * matching holder. The grid methods at the end decide which kinds may be selected and whether the
 * standard edit actions are enabled and what they run.
 */
#include "grid/DBGridEhSelection.h"

#include <algorithm>

#include "framework/ui/Clipbrd.h"
#include "framework/ui/StdActns.h"
#include "grid/DBGridEh.h"
#include "grid/DBGridEhImpExp.h"

// ---- TDBGridEhSelectionCols -----------------------------------------------------------------------

TDBGridEhSelectionCols::TDBGridEhSelectionCols(TCustomDBGridEh* Grid) : FGrid(Grid) {}

// Keeps the list sorted by Index with a linear scan: for selected Indexes 1, 4, 7, adding Index 5
// inserts it at position 2 and returns 2. A column whose Index equals an existing one goes after
// it. The return value is the list position.
int TDBGridEhSelectionCols::Add(TColumnEh* Column) {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Index() > Column->Index()) {
      Insert(i, Column);
      return i;
    }
  return TColumnsEhList::Add(Column);
}

void TDBGridEhSelectionCols::Clear() {
  // The columns are repainted before the list is emptied, because the list is what names them;
  // DataToRawColumn maps each data column Index to its grid column.
  for (int i = 0; i < Count(); ++i) FGrid->InvalidateCol(FGrid->DataToRawColumn(Items(i)->Index()));
  TColumnsEhList::Clear();
  FAnchor = nullptr;
  FShiftCol = nullptr;
  FShiftSelectedCols.Clear();
  // The change event is raised even when the list was already empty.
  FGrid->Selection()->SelectionChanged();
}

void TDBGridEhSelectionCols::UpdateKind() {
  // An emptied column list gives up the kind, so an empty column selection never stays gstColumns.
  FGrid->Selection()->SetSelectionType(Count() > 0 ? gstColumns : gstNon);
}

void TDBGridEhSelectionCols::SetState(TColumnEh* Column, bool Selected) {
  const int i = IndexOf(Column);
  // Nothing happens when the column already has the requested state: no repaint and no event. Each
  // real change repaints only that column and raises SelectionChanged, so an operation touching
  // several columns raises one event per column.
  if (Selected == (i >= 0)) return;
  if (Selected)
    Add(Column);
  else
    Delete(i);
  FGrid->InvalidateCol(FGrid->DataToRawColumn(Column->Index()));
  FGrid->Selection()->SelectionChanged();
}

void TDBGridEhSelectionCols::InvertColumn(TColumnEh* Column) {
  TDBGridEhSelection* sel = FGrid->Selection();
  // A rows, rectangle or all selection is cleared first; a column selection or none is kept.
  if (sel->SelectionType() != gstColumns && sel->SelectionType() != gstNon) sel->Clear();
  SetState(Column, IndexOf(Column) < 0);
  // The toggled column becomes both the anchor and the shift end for a later SelectShift, and the
  // record of the last extension is reset so that it starts afresh.
  FAnchor = Column;
  FShiftCol = Column;
  UpdateKind();
  FShiftSelectedCols.Clear();
}

void TDBGridEhSelectionCols::Select(TColumnEh* Column, bool AddSel) {
  TDBGridEhSelection* sel = FGrid->Selection();
  if (sel->SelectionType() != gstColumns && sel->SelectionType() != gstNon) sel->Clear();
  // Walks backwards because SetState deletes by position; Column itself is skipped so it is not
  // removed and added again, which would repaint it and raise two extra events.
  if (!AddSel)
    for (int i = Count() - 1; i >= 0; --i)
      if (Items(i) != Column) SetState(Items(i), false);
  SetState(Column, true);
  FAnchor = Column;
  FShiftCol = Column;
  UpdateKind();
  FShiftSelectedCols.Clear();
}

void TDBGridEhSelectionCols::SelectShift(TColumnEh* Column) {
  // Without an anchor, or when the anchor belongs to another columns collection than the grid's
  // current one, a shift click acts as an additive select.
  if (!FAnchor || FAnchor->Collection() != FGrid->Columns()) {
    Select(Column, true);
    return;
  }
  TDBGridColumnsEh* cols = FGrid->Columns();
  const int a = FAnchor->Index();
  const int l = FShiftCol ? FShiftCol->Index() : a;
  const int c = Column->Index();
  // a is the anchor, l the end of the previous extension, c the new end. A selected anchor makes
  // the extension add columns; an unselected one makes it remove them.
  const bool adding = IndexOf(FAnchor) >= 0;
  // Gives back what this extension did to the columns from `from` towards `to` (`to` excluded).
  auto undo = [&](int from, int to) {
    // Only columns recorded in FShiftSelectedCols are restored (deselected when adding, reselected
    // when removing), so columns selected before the extension keep their state.
    const int step = to < from ? -1 : 1;
    for (int i = from; i != to; i += step) {
      TColumnEh* col = cols->Items(i);
      const int t = FShiftSelectedCols.IndexOf(col);
      if (t < 0) continue;
      FShiftSelectedCols.Delete(t);
      SetState(col, !adding);
    }
  };
  // Selects (or, with the anchor unselected, deselects) the columns from `from` to `to`.
  auto apply = [&](int from, int to) {
    const int step = to < from ? -1 : 1;
    // Both ends are included. When adding, hidden columns and ones already selected are skipped;
    // when removing, the anchor itself is never deselected. Every column changed is recorded for a
    // later undo.
    for (int i = from;; i += step) {
      TColumnEh* col = cols->Items(i);
      if (adding) {
        if (IndexOf(col) < 0 && col->Visible()) {
          SetState(col, true);
          FShiftSelectedCols.Add(col);
        }
      } else if (col != FAnchor && IndexOf(col) >= 0) {
        SetState(col, false);
        FShiftSelectedCols.Add(col);
      }
      if (i == to) break;
    }
  };
  // The new end is on the other side of the anchor: with a=5, l=8, c=2 the product is (2-5)*(8-5)
  // = -9, so columns 8, 7, 6 are undone and 5 down to 2 applied. When l equals a (the first
  // extension) the product is 0 and this branch is not taken.
  if ((c - a) * (l - a) < 0) {
    undo(l, a);
    apply(a, c);
  } else if (std::abs(c - a) < std::abs(l - a)) {
    undo(l, c);
  } else if (c != l) {
    apply(l, c);
  }
  FShiftCol = Column;
  UpdateKind();
}

void TDBGridEhSelectionCols::Refresh() {
  TDBGridColumnsEh* cols = FGrid->Columns();
  // Backwards because entries are deleted by position; a column no longer among the grid's columns
  // is dropped along with the anchor, shift end and shift record that point at it.
  for (int i = Count() - 1; i >= 0; --i) {
    TColumnEh* col = Items(i);
    bool present = false;
    for (int j = 0; j < cols->Count() && !present; ++j) present = cols->Items(j) == col;
    if (!present) {
      Delete(i);
      if (FAnchor == col) FAnchor = nullptr;
      if (FShiftCol == col) FShiftCol = nullptr;
      const int t = FShiftSelectedCols.IndexOf(col);
      if (t >= 0) FShiftSelectedCols.Delete(t);
    }
  }
  std::vector<TColumnEh*> sorted;
  for (int i = 0; i < Count(); ++i) sorted.push_back(Items(i));
  // The Index values may have changed since the columns were added, so the survivors are
  // re-sorted; stable_sort keeps the list order of equal Indexes, and SetItem rewrites the slots
  // in place without changing the count.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](TColumnEh* x, TColumnEh* y) { return x->Index() < y->Index(); });
  for (int i = 0; i < Count(); ++i) SetItem(i, sorted[static_cast<std::size_t>(i)]);
}

TGridRect TDBGridEhSelectionCols::SelectionToGridRect() {
  // Four -1 means no rectangle.
  if (Count() == 0) return {-1, -1, -1, -1};
  int lo = Items(0)->Index(), hi = lo;
  for (int i = 1; i < Count(); ++i) {
    lo = std::min(lo, Items(i)->Index());
    hi = std::max(hi, Items(i)->Index());
  }
  // The bounding box from the lowest to the highest selected column, gaps included, over every
  // grid row from 0 to RowCount - 1.
  return {FGrid->DataToRawColumn(lo), 0, FGrid->DataToRawColumn(hi), FGrid->RowCount() - 1};
}

// ---- TDBGridEhSelectionRect -----------------------------------------------------------------------

TDBGridEhSelectionRect::TDBGridEhSelectionRect(TCustomDBGridEh* Grid) : FGrid(Grid) {}

TDataSet* TDBGridEhSelectionRect::CheckDataSet(const char* Message) const {
  TDataSource* source = FGrid->DataSource();
  TDataSet* ds = source ? source->DataSet() : nullptr;
  // Throws EInvalidGridOperation with the caller's message when the grid has no data source, no
  // data set, or an inactive link.
  if (!ds || !FGrid->DataLink()->Active()) throw EInvalidGridOperation(Message);
  return ds;
}

void TDBGridEhSelectionRect::Clear() {
  // Both corners return to their defaults (column -1, empty bookmark). The kind is not touched
  // here; TDBGridEhSelection::Clear sets it before calling this.
  FAnchor = {};
  FShiftCell = {};
  FGrid->Invalidate();
  FGrid->Selection()->SelectionChanged();
}

void TDBGridEhSelectionRect::Select(int DataCol, const TBookmarkStr& Bookmark, bool Extend) {
  TDBGridEhSelection* sel = FGrid->Selection();
  // A rows, columns or all selection is cleared first.
  if (sel->SelectionType() != gstRectangle && sel->SelectionType() != gstNon) sel->Clear();
  const bool hadRect = sel->SelectionType() == gstRectangle;
  // The old rectangle is needed only to repaint what changed; after clearing another kind there is
  // none.
  const TGridRect before = hadRect ? SelectionToGridRect() : TGridRect{-1, -1, -1, -1};
  // The anchor moves when there is none yet or when not extending; the shift corner always follows
  // the cell.
  if (FAnchor.Col < 0 || !Extend) FAnchor = {DataCol, Bookmark};
  FShiftCell = {DataCol, Bookmark};
  TDataSet* ds = FGrid->DataLink()->DataSet();
  // Same column and an equal bookmark make one cell. Without a data set the cell never counts as
  // one, so the kind becomes gstRectangle.
  const bool oneCell =
      FAnchor.Col == FShiftCell.Col && ds && ds->CompareBookmarks(FAnchor.Row, FShiftCell.Row) == 0;
  sel->SetSelectionType(oneCell ? gstNon : gstRectangle);
  // Painting is skipped while the grid has no window handle; the kind and the corners change
  // either way.
  if (FGrid->HandleAllocated()) {
    // The cells that changed state: the strips where the old and the new rectangle differ when
    // they overlap, else both whole.
    const TGridRect after = oneCell ? TGridRect{-1, -1, -1, -1} : SelectionToGridRect();
    auto invalidate = [&](int l, int t, int r, int b) {
      if (l <= r && t <= b) FGrid->InvalidateRect({l, t, r, b});
    };
    // Left of -1 means no rectangle; otherwise the two rectangles overlap when their column and
    // row ranges both intersect.
    const bool overlap = before.Left >= 0 && after.Left >= 0 && before.Left <= after.Right &&
                         after.Left <= before.Right && before.Top <= after.Bottom &&
                         after.Top <= before.Bottom;
    // The four strips of the union box that lie outside the intersection. Example: before
    // {2,3,4,6} and after {2,3,5,6} give left strip 2..1 (empty), right strip column 5 rows 3..6,
    // top strip rows 3..2 (empty) and bottom strip rows 7..6 (empty), so only column 5 is
    // repainted.
    if (overlap) {
      const int top = std::min(before.Top, after.Top), bottom = std::max(before.Bottom, after.Bottom);
      const int left = std::min(before.Left, after.Left), right = std::max(before.Right, after.Right);
      invalidate(left, top, std::max(before.Left, after.Left) - 1, bottom);
      invalidate(std::min(before.Right, after.Right) + 1, top, right, bottom);
      invalidate(left, top, right, std::max(before.Top, after.Top) - 1);
      invalidate(left, std::min(before.Bottom, after.Bottom) + 1, right, bottom);
    } else {
      if (before.Left >= 0) FGrid->InvalidateRect(before);
      if (after.Left >= 0) FGrid->InvalidateRect(after);
    }
    // Update paints the invalidated cells at once rather than waiting for the next paint message.
    FGrid->Update();
  }
  // Raised even when the selection collapsed to one cell.
  sel->SelectionChanged();
}

TBookmarkStr TDBGridEhSelectionRect::TopRow() {
  TDataSet* ds = CheckDataSet("Error in TDBGridEhSelectionRect.GetTopRow");
  // Orders the two corners by CompareBookmarks; an equal pair returns the anchor's bookmark.
  return ds->CompareBookmarks(FAnchor.Row, FShiftCell.Row) <= 0 ? FAnchor.Row : FShiftCell.Row;
}

TBookmarkStr TDBGridEhSelectionRect::BottomRow() {
  TDataSet* ds = CheckDataSet("Error in TDBGridEhSelectionRect.GetBottomRow");
  return ds->CompareBookmarks(FAnchor.Row, FShiftCell.Row) <= 0 ? FShiftCell.Row : FAnchor.Row;
}

int TDBGridEhSelectionRect::LeftCol() {
  // The column corners need no data set, but the same check runs so all four bounds fail alike
  // without one.
  CheckDataSet("Error in TDBGridEhSelectionRect.GetLeftCol");
  return std::min(FAnchor.Col, FShiftCell.Col);
}

int TDBGridEhSelectionRect::RightCol() {
  CheckDataSet("Error in TDBGridEhSelectionRect.GetRightCol");
  return std::max(FAnchor.Col, FShiftCell.Col);
}

bool TDBGridEhSelectionRect::CellSelected(int DataCol, const TBookmarkStr& Bookmark) {
  TDataSet* ds = CheckDataSet("Error in function TDBGridEhSelectionRect.CellSelected");
  // The cheap column test runs before any bookmark comparison.
  if (DataCol < std::min(FAnchor.Col, FShiftCell.Col) || DataCol > std::max(FAnchor.Col, FShiftCell.Col))
    return false;
  const TBookmarkStr top = TopRow(), bottom = BottomRow();
  return ds->CompareBookmarks(Bookmark, top) >= 0 && ds->CompareBookmarks(Bookmark, bottom) <= 0;
}

int TDBGridEhSelectionRect::BoxRecordRow(const TBookmarkStr& Bookmark) {
  TGridDataLinkEh* link = FGrid->DataLink();
  TDataSet* ds = link->DataSet();
  // Moves the link's active record over each buffer row to read its bookmark, returns the first
  // match and restores the active record afterwards.
  const int saved = link->ActiveRecord();
  int found = -1;
  for (int i = 0; i < link->RecordCount() && found < 0; ++i) {
    link->SetActiveRecord(i);
    if (ds->CompareBookmarks(ds->Bookmark(), Bookmark) == 0) found = i;
  }
  link->SetActiveRecord(saved);
  return found;
}

TGridRect TDBGridEhSelectionRect::SelectionToGridRect() {
  const TGridRect none{-1, -1, -1, -1};
  TGridDataLinkEh* link = FGrid->DataLink();
  // No active link or no anchor gives four -1 without touching the data set, so CheckDataSet in
  // TopRow and BottomRow cannot throw here.
  if (!link->Active() || FAnchor.Col < 0) return none;
  TDataSet* ds = link->DataSet();
  const TBookmarkStr top = TopRow(), bottom = BottomRow();
  // The first buffer row not before the top and the last not after the bottom.
  const int saved = link->ActiveRecord();
  int first = -1, last = -1;
  // Scans every buffer row through the active record and restores it afterwards. When no buffered
  // record falls inside, four -1 is returned; rows are shifted by TitleOffset into grid rows.
  for (int i = 0; i < link->RecordCount(); ++i) {
    link->SetActiveRecord(i);
    const TBookmarkStr bm = ds->Bookmark();
    if (ds->CompareBookmarks(bm, top) >= 0 && ds->CompareBookmarks(bm, bottom) <= 0) {
      if (first < 0) first = i;
      last = i;
    }
  }
  link->SetActiveRecord(saved);
  if (first < 0) return none;
  return {FGrid->DataToRawColumn(LeftCol()), first + FGrid->TitleOffset(), FGrid->DataToRawColumn(RightCol()),
          last + FGrid->TitleOffset()};
}

// ---- TDBGridEhSelection ------------------------------------------------------------------------------

TDBGridEhSelection::TDBGridEhSelection(TCustomDBGridEh* Grid)
    : FGrid(Grid),
      FColumns(std::make_unique<TDBGridEhSelectionCols>(Grid)),
      FRect(std::make_unique<TDBGridEhSelectionRect>(Grid)) {}

TDBGridEhSelection::~TDBGridEhSelection() = default;

TBookmarkListEh* TDBGridEhSelection::Rows() const { return FGrid->SelectedRows(); }

void TDBGridEhSelection::SetSelectionType(TDBGridEhSelectionType Value) {
  // An unchanged kind causes no repaint.
  if (Value == FSelectionType) return;
  FSelectionType = Value;
  FGrid->Invalidate();
}

void TDBGridEhSelection::Clear() {
  const TDBGridEhSelectionType old = FSelectionType;
  // The kind is set to gstNon before the holder's Clear runs, so the repaint and the change
  // handler it triggers already see no selection.
  FSelectionType = gstNon;
  switch (old) {
    case gstRecordBookmarks:
      // The bookmark list raises no change event from here; the all kind holds nothing, so it
      // repaints and signals by itself.
      if (Rows()) Rows()->Clear();
      break;
    case gstRectangle:
      FRect->Clear();
      break;
    case gstColumns:
      FColumns->Clear();
      break;
    case gstAll:
      FGrid->Invalidate();
      SelectionChanged();
      break;
    case gstNon:
      break;
  }
  // The editor is shown again whatever kind was cleared, gstNon included.
  if (FGrid->Options().Contains(dgAlwaysShowEditor) && FGrid->CanEditShow()) FGrid->ShowEditor();
}

void TDBGridEhSelection::SelectAll() {
  if (FSelectionType == gstAll) return;
  // Clearing another kind raises its own change event before the one raised below.
  if (FSelectionType != gstNon) Clear();
  FSelectionType = gstAll;
  FGrid->Invalidate();
  SelectionChanged();
}

void TDBGridEhSelection::UpdateState() {
  // Only the records and columns kinds are checked; the kind drops to gstNon with a repaint but
  // without a change event.
  if ((FSelectionType == gstRecordBookmarks && (!Rows() || Rows()->Count() == 0)) ||
      (FSelectionType == gstColumns && FColumns->Count() == 0)) {
    FSelectionType = gstNon;
    FGrid->Invalidate();
  }
}

void TDBGridEhSelection::Refresh() {
  FColumns->Refresh();
  UpdateState();
}

void TDBGridEhSelection::LinkActive(bool Value) {
  // The bookmark list is told first, then any kind is cleared.
  if (Rows()) Rows()->SetLinkActive(Value);
  Clear();
}

void TDBGridEhSelection::SelectionChanged() {
  if (FGrid->OnSelectionChanged) FGrid->OnSelectionChanged(FGrid);
}

bool TDBGridEhSelection::IsBookmarkSelected(const TBookmarkStr& Bookmark) {
  return Rows() && Rows()->IndexOf(Bookmark) >= 0;
}

bool TDBGridEhSelection::DataCellSelected(int DataCol, const TBookmarkStr& Bookmark) {
  switch (FSelectionType) {
    case gstRecordBookmarks:
      return IsBookmarkSelected(Bookmark);
    case gstRectangle:
      // A negative column is rejected before CellSelected, which throws without an active data
      // set.
      return DataCol >= 0 && FRect->CellSelected(DataCol, Bookmark);
    case gstColumns:
      // The data column must name one of the grid's columns; that column is then looked up in the
      // selected list.
      if (DataCol < 0 || DataCol >= FGrid->Columns()->Count()) return false;
      return FColumns->IndexOf(FGrid->Columns()->Items(DataCol)) >= 0;
    case gstAll:
      // Every cell counts, whatever the column or bookmark.
      return true;
    case gstNon:
      return false;
  }
  return false;
}

bool TDBGridEhSelection::DataCellSelected(int DataCol) {
  if (FSelectionType == gstNon) return false;
  TDataSet* ds = FGrid->DataLink()->DataSet();
  // With no active data set the empty bookmark is passed; a columns or all selection still answers
  // from the column alone.
  return DataCellSelected(DataCol, ds && FGrid->DataLink()->Active() ? ds->Bookmark() : TBookmarkStr());
}

TGridRect TDBGridEhSelection::SelectionToGridRect() {
  switch (FSelectionType) {
    case gstRecordBookmarks:
      // A records selection without a bookmark list gives four -1.
      return Rows() ? Rows()->SelectedRowsRect() : TGridRect{-1, -1, -1, -1};
    case gstRectangle:
      return FRect->SelectionToGridRect();
    case gstColumns:
      return FColumns->SelectionToGridRect();
    case gstAll:
      // Every cell (the last column and row, not one past them).
      return {0, 0, FGrid->ColCount() - 1, FGrid->RowCount() - 1};
    case gstNon:
      break;
  }
  return {-1, -1, -1, -1};
}

// ---- The grid's selection kinds and edit actions --------------------------------------------------------

void TCustomDBGridEh::SetAllowedSelections(TDBGridEhAllowedSelections Value) {
  if (Value == FAllowedSelections) return;
  FAllowedSelections = Value;
  // Narrowing the allowed kinds drops the current selection when its kind is no longer allowed.
  if (FSelection->SelectionType() != gstNon && !Value.Contains(FSelection->SelectionType()))
    FSelection->Clear();
}

bool TCustomDBGridEh::CanSelectType(TDBGridEhSelectionType Kind) const {
  // Nothing may always be selected; every other kind needs dgMultiSelect and must be allowed, and
  // rectangles and columns are also refused under dgRowSelect, which leaves rows and all.
  if (Kind == gstNon) return true;
  if (!FOptions.Contains(dgMultiSelect) || !FAllowedSelections.Contains(Kind)) return false;
  return !((Kind == gstRectangle || Kind == gstColumns) && FOptions.Contains(dgRowSelect));
}

bool TCustomDBGridEh::CanCopy() { return FDataLink->Active() && FSelection->SelectionType() != gstNon; }

bool TCustomDBGridEh::CanPaste() {
  if (!FDataLink->Active() || FReadOnly) return false;
  TDataSet* ds = FDataLink->DataSet();
  if (!ds->CanModify()) return false;
  // Before start-up CF_VCLDBIF returns 0, so the format is registered by name on the spot;
  // registering a name already known returns the same identifier.
  const unsigned vcldbif = CF_VCLDBIF() ? CF_VCLDBIF() : RegisterClipboardFormat("VCLDBIF");
  // Either the grid's own format or plain text on the clipboard will do.
  if (!Clipboard()->HasFormat(vcldbif) && !Clipboard()->HasFormat(CF_TEXT)) return false;
  // A record being inserted takes a paste without update permission.
  return ds->State() == dsInsert || FAllowedOperations.Contains(alopUpdateEh);
}

// Cutting needs both copying and deleting to be possible.
bool TCustomDBGridEh::CanCut() { return CanCopy() && CanDelete(); }

bool TCustomDBGridEh::CanSelectAll() {
  return FDataLink->Active() && !FDataLink->DataSet()->IsEmpty() && FAllowedSelections.Contains(gstAll);
}

bool TCustomDBGridEh::CanDelete() {
  if (!FDataLink->Active() || FReadOnly) return false;
  TDataSet* ds = FDataLink->DataSet();
  // An empty data set or one that cannot be modified allows no delete.
  if (ds->IsEmpty() || !ds->CanModify()) return false;
  switch (FSelection->SelectionType()) {
    case gstRecordBookmarks:
    case gstAll:
      // Record and all selections need delete permission; rectangle and column selections need
      // update permission instead.
      return FAllowedOperations.Contains(alopDeleteEh);
    case gstRectangle:
    case gstColumns:
      return FAllowedOperations.Contains(alopUpdateEh);
    case gstNon:
      break;
  }
  return false;
}

namespace {
// Which edit action an action is, and the flag that allows it; false for other actions.
bool EditActionOf(TBasicAction* Action, TDBGridEhEditAction& Kind) {
  // The casts are tried in this order and the first matching class decides the kind.
  if (dynamic_cast<TEditCopy*>(Action))
    Kind = geaCopyEh;
  else if (dynamic_cast<TEditPaste*>(Action))
    Kind = geaPasteEh;
  else if (dynamic_cast<TEditCut*>(Action))
    Kind = geaCutEh;
  else if (dynamic_cast<TEditSelectAll*>(Action))
    Kind = geaSelectAllEh;
  else if (dynamic_cast<TEditDelete*>(Action))
    Kind = geaDeleteEh;
  else
    return false;
  return true;
}
}  // namespace

// Each standard edit action runs only its own branch: a Select All never deletes, whatever
// other edit actions the grid allows.
bool TCustomDBGridEh::ExecuteAction(TBasicAction* Action) {
  TDBGridEhEditAction kind;
  // Actions that are not edit actions, edit actions not enabled in FEditActions, or any while the
  // grid lacks focus go to the base grid.
  if (!EditActionOf(Action, kind) || !FEditActions.Contains(kind) || !IsGridFocused())
    return TCustomGrid::ExecuteAction(Action);
  // An enabled edit action is taken as handled (true) even when its Can check fails and nothing
  // runs.
  switch (kind) {
    case geaCopyEh:
      if (CanCopy()) DBGridEhCopyToClipboard(this, false);
      break;
    case geaPasteEh:
      if (CanPaste()) DBGridEhPasteFromClipboard(this, false);
      break;
    case geaCutEh:
      if (CanCut()) DBGridEhCutToClipboard(this, false);
      break;
    case geaSelectAllEh:
      if (CanSelectAll()) FSelection->SelectAll();
      break;
    case geaDeleteEh:
      if (CanDelete()) DBGridEhDeleteSelection(this, false);
      break;
  }
  return true;
}

bool TCustomDBGridEh::UpdateAction(TBasicAction* Action) {
  TDBGridEhEditAction kind;
  // Unlike ExecuteAction, focus is not checked, so an enabled edit action's state tracks the
  // grid's abilities whether or not it is focused.
  if (!EditActionOf(Action, kind) || !FEditActions.Contains(kind)) return TCustomGrid::UpdateAction(Action);
  auto* action = static_cast<TCustomAction*>(Action);
  switch (kind) {
    case geaCopyEh:
      action->SetEnabled(CanCopy());
      break;
    case geaPasteEh:
      action->SetEnabled(CanPaste());
      break;
    case geaCutEh:
      action->SetEnabled(CanCut());
      break;
    case geaSelectAllEh:
      action->SetEnabled(CanSelectAll());
      break;
    case geaDeleteEh:
      action->SetEnabled(CanDelete());
      break;
  }
  return true;
}
