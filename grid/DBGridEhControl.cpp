// The grid control's own operations in their first form: the layout pass, the data-link
// reactions, the position and record steps, the cell painting entries and the search. They keep
// the grid usable (columns, widths, titles, the field map, the current record) while the full
// layout, painting, keyboard and mouse handling, footers and selection are built on them.
#include <algorithm>

#include "framework/base/Services.h"
#include "framework/ui/Gdi.h"
#include "grid/DBGridEh.h"

namespace {
// Width in pixels given to raw column 0 whenever FIndicatorOffset is non-zero.
constexpr int IndicatorWidth = 11;
}

// ---- Layout -------------------------------------------------------------------------------------------
void TCustomDBGridEh::InternalLayout() {
  if (FLayoutLock == 0) {
    // Called outside the lock: run under it, so that column changes made here do not lay out again.
    BeginLayout();
    // EndUpdateLayout runs on both the normal and the throwing path, so each BeginLayout here is
    // matched once even when the nested pass fails.
    try {
      InternalLayout();
    } catch (...) {
      EndUpdateLayout();
      throw;
    }
    EndUpdateLayout();
    return;
  }
  // While the component is still loading the pass stops here, leaving columns and the field map as
  // they are.
  if (ComponentState().Contains(csLoading)) return;
  // Default columns followed by the user's: the default ones go.
  bool seenDefault = false;
  // The scan stops at the first stored column that comes after a non-stored one, and then every
  // non-stored column in the whole list is deleted, going backwards so deletions do not shift
  // indexes still to visit. For example, [default, default, user] loses both defaults when i
  // reaches 2, while [user, default] deletes nothing.
  for (int i = 0; i < FColumns->Count(); ++i) {
    if (!FColumns->Items(i)->Stored()) {
      seenDefault = true;
    } else if (seenDefault) {
      for (int j = FColumns->Count() - 1; j >= 0; --j)
        if (!FColumns->Items(j)->Stored()) delete FColumns->Items(j);
      break;
    }
  }
  // The title offset is computed here and again once the visible columns are rebuilt; the row
  // arithmetic below uses the later value.
  CalcTitleOffset();
  // The mapping is always cleared and rebuilt only for an active link.
  FDataLink->ClearMapping();
  if (FDataLink->Active()) DefineFieldMap();
  // Customized columns are kept as they are; only their cached state is reset.
  if (FColumns->IsCustomized()) {
    FColumns->ResetCachedState();
  } else {
    // Columns made from the fields follow the field map: a column keeps its place while its
    // field stays mapped.
    if (!FDataLink->Active() && FDataLink->DefaultFields()) {
      // With the link inactive and default fields in use, every column is dropped.
      FColumns->Clear();
    } else {
      // Each column whose field is null or not among the link's mapped fields is deleted, scanning
      // from the end so deleting does not skip an item.
      for (int i = FColumns->Count() - 1; i >= 0; --i) {
        TColumnEh* column = FColumns->Items(i);
        TField* field = column->Field();
        bool mapped = false;
        for (int j = 0; j < FDataLink->FieldCount() && !mapped; ++j) mapped = FDataLink->Fields(j) == field;
        if (!field || !mapped) delete column;
      }
    }
    // One pass per mapped field; with no mapped fields, one pass with a null field only when no
    // columns remain, so the grid keeps one unbound column, and none otherwise.
    const int passes = FDataLink->FieldCount() > 0 ? FDataLink->FieldCount() : FColumns->Count() == 0 ? 1 : 0;
    for (int j = 0; j < passes; ++j) {
      TField* field = FDataLink->Fields(j);
      TColumnEh* found = nullptr;
      // The search starts at j because earlier positions already hold the columns placed for
      // earlier fields, so no column is matched twice. A missing one is appended as non-stored and
      // then moved to index j, so column order follows the field map.
      for (int i = j; i < FColumns->Count() && !found; ++i)
        if (FColumns->Items(i)->BoundTo(field)) found = FColumns->Items(i);
      if (!found) {
        found = FColumns->Add();
        found->SetStored(false);
        if (field) found->SetField(field);
      }
      if (found->Index() != j) found->SetIndex(j);
    }
  }
  // Rebuilt from scratch, in column order, holding only the visible columns.
  FVisibleColumns->Clear();
  for (int i = 0; i < FColumns->Count(); ++i)
    if (FColumns->Items(i)->Visible()) FVisibleColumns->Add(FColumns->Items(i));
  CalcTitleOffset();

  const bool lines = FOptions.Contains(dgColLines);
  // One grid column per column (at least one, so an empty grid still has a cell) plus the
  // indicator; fixed columns are the indicator and frozen ones but always at least one fewer than
  // all. With 3 columns, indicator 1 and FFrozenCols 5: cols = 4 and fixed = min(6, 3) = 3.
  const int cols = std::max(1, FColumns->Count()) + FIndicatorOffset;
  const int fixed = std::min(FIndicatorOffset + FFrozenCols, cols - 1);
  // Fixed columns drop to 0 first when they would not fit under the new count, so SetColCount
  // never meets a fixed count at or above it.
  if (FixedCols() >= cols) SetFixedCols(0);
  SetColCount(cols);
  SetFixedCols(fixed);
  if (FIndicatorOffset) SetColWidths(0, IndicatorWidth);
  for (int i = 0; i < FColumns->Count(); ++i) {
    TColumnEh* column = FColumns->Items(i);
    // A hidden column gets width -1 when column lines are drawn and 0 otherwise; a visible one
    // takes its own width.
    SetColWidths(i + FIndicatorOffset, column->Visible() ? column->Width() : lines ? -1 : 0);
  }

  if (FDataLink->Active() && !VirtualRecordsMode()) {
    // As many records as rows fit under the titles.
    const int rowHeight = std::max(1, DefaultRowHeight());
    // As many records as whole rows fit, less the title rows: ClientHeight 400, row height 20,
    // FTitleOffset 1 gives 20 - 1 = 19, never fewer than 1. The max on the row height keeps the
    // division away from zero.
    FDataLink->SetBufferCount(std::max(1, ClientHeight() / rowHeight - FTitleOffset));
  }
  int records = FDataLink->Active() ? std::max(1, FDataLink->RecordCount()) : 1;
  if (VirtualRecordsMode()) records = std::max(1, FDirectAccessDataSet->RecordCount());
  // Titles, then records (at least one), then, when there are footers, one extra row plus the
  // footer rows: FTitleOffset 1, 19 records and 2 footers give 1 + 19 + 3 = 23.
  const int rows = FTitleOffset + records + (FFooterRowCount > 0 ? FFooterRowCount + 1 : 0);
  // As for columns, fixed rows fall to 0 before the row count could reach them; the count stays
  // above the title rows and the fixed rows stay at least one below it.
  if (FixedRows() >= rows) SetFixedRows(0);
  SetRowCount(std::max(rows, FTitleOffset + 1));
  SetFixedRows(std::min(FTitleOffset, RowCount() - 1));
  if (FDataLink->Active() && !VirtualRecordsMode()) {
    // The current grid row follows the link's active record, shifted by the title rows, when that
    // row exists.
    if (FDataLink->ActiveRecord() + FTitleOffset < RowCount()) SetRow(FDataLink->ActiveRecord() + FTitleOffset);
  }
  if (FUseMultiTitle) {
    // With multi-line titles the head tree and its node heights are rebuilt only after the column
    // set is final.
    BuildHeadTree();
    CalcTitleNodeHeights(FHeadTree.get());
  }
  // A selected index left out of range, for instance by the deletions above, goes back to the
  // first column.
  if (FColumns->Count() > 0 && (SelectedIndex() < 0 || SelectedIndex() >= FColumns->Count()))
    SetSelectedIndex(0);
  Invalidate();
}

void TCustomDBGridEh::UpdateScrollAndFooter() {
  // Without a window handle nothing is repainted.
  if (HandleAllocated()) Invalidate();
}

// ---- Data-link reactions ---------------------------------------------------------------------------
void TCustomDBGridEh::LinkActive(bool Value) {
  if (!Value) HideEditor();
  // The bookmarks go with the link's switch, and so does any other selection.
  FSelection->LinkActive(Value);
  // The sum list follows the current data source's data set, or none when the grid has no source.
  FSumList->SetDataSet(DataSource() ? DataSource()->DataSet() : nullptr);
  UpdateDirectAccess();
  LayoutChanged();
}

void TCustomDBGridEh::Scroll(int /*Distance*/) {
  // The scroll distance is not used: the grid row is simply set to the active record plus the
  // title offset when it exists.
  if (FDataLink->Active() && FDataLink->ActiveRecord() + FTitleOffset < RowCount())
    SetRow(FDataLink->ActiveRecord() + FTitleOffset);
  Invalidate();
}

void TCustomDBGridEh::RecordChanged(TField* /*Field*/) {
  Invalidate();
  // A showing editor is refreshed as well, so it reloads its cell.
  if (EditorIsShowing()) InvalidateEditor();
}

void TCustomDBGridEh::UpdateData() {
  TColumnEh* column = CurrentColumn();
  if (!column || !column->Field()) return;
  // Lookup and key pick list columns hand over FEditKeyValue with false; every other kind hands
  // over Null with true. Without a current column or field nothing is written.
  const TColumnCellKindEh kind = column->GetColumnType();
  if (kind == cckLookupField || kind == cckKeyPickList)
    column->UpdateDataValues(FEditText, FEditKeyValue, false);
  else
    column->UpdateDataValues(FEditText, Variant::MakeNull(), true);
}

void TCustomDBGridEh::SelectFieldColumn(TField* Field) {
  // The first column bound to the field becomes selected; no match leaves the selection as it was.
  for (int i = 0; i < FColumns->Count(); ++i)
    if (FColumns->Items(i)->Field() == Field) {
      SetSelectedIndex(i);
      return;
    }
}

void TCustomDBGridEh::ShowCellEditor() { ShowEditor(); }

bool TCustomDBGridEh::EditorIsShowing() const { return InplaceEditor() && InplaceEditor()->Visible(); }

bool TCustomDBGridEh::IsGridFocused() {
  // The grid counts as focused when either it or its in-place editor has focus.
  return Focused() || (InplaceEditor() && InplaceEditor()->Focused());
}

// ---- Position -----------------------------------------------------------------------------------------
void TCustomDBGridEh::SaveBookmark() {
  // The saved state is cleared first, so an inactive link leaves an empty bookmark, which
  // RestoreBookmark treats as nothing to restore.
  FSavedBookmark.clear();
  FSavedOffset = 0;
  if (!FDataLink->Active()) return;
  TDataSet* ds = FDataLink->DataSet();
  if (VirtualRecordsMode()) {
    // In virtual records mode only the current record's bookmark is kept, with offset 0.
    FSavedBookmark = ds->Bookmark();
    return;
  }
  // The record in the middle of the buffer is noted, with its distance from the current one.
  const int count = FDataLink->RecordCount();
  // Distance from the active record to the middle of the buffer: count 5 with ActiveRecord 4 gives
  // 4 - 2 + 0 = 2; count 4 with ActiveRecord 3 gives 3 - 2 + 1 = 2. The data set steps there, the
  // bookmark is taken, and the step MoveBy reports is undone, so FSavedOffset leads from the noted
  // record back to the current one.
  const int offset = FDataLink->ActiveRecord() - count / 2 + (count + 1) % 2;
  const int moved = ds->MoveBy(-offset);
  FSavedBookmark = ds->Bookmark();
  ds->MoveBy(-moved);
  FSavedOffset = -moved;
}

void TCustomDBGridEh::RestoreBookmark() {
  // Nothing happens without a saved bookmark or with one the data set no longer accepts as valid.
  if (!FDataLink->Active() || FSavedBookmark.empty()) return;
  TDataSet* ds = FDataLink->DataSet();
  if (!ds->BookmarkValid(FSavedBookmark)) return;
  ds->GotoBookmark(FSavedBookmark);
  // The saved offset leads from the noted record back to the record that was current when saving.
  if (FSavedOffset != 0) ds->MoveBy(FSavedOffset);
}

void TCustomDBGridEh::MakeColVisible(int ACol) {
  // Raw columns out of range are ignored; a valid one is focused in the current row.
  if (ACol >= 0 && ACol < ColCount()) FocusCell(ACol, Row(), true);
}

void TCustomDBGridEh::SelectDataColumn(int DataCol) { MakeColVisible(DataToRawColumn(DataCol)); }

bool TCustomDBGridEh::AcquireFocus() {
  // Focus is never taken at design time; the result reports real focus afterwards, so it can be
  // false even after SetFocus.
  if (!ComponentState().Contains(csDesigning) && CanFocus()) SetFocus();
  return IsGridFocused();
}

void TCustomDBGridEh::ClearSelection() {
  // Both the multi-select bookmarks and the selection object are cleared only with
  // dghClearSelection; a repaint follows only when a selection existed.
  if (FOptions.Contains(dgMultiSelect) && FOptionsEh.Contains(dghClearSelection)) FBookmarks->Clear();
  if (FSelection && FSelection->SelectionType() != gstNon && FOptionsEh.Contains(dghClearSelection)) {
    FSelection->Clear();
    Invalidate();
  }
}

void TCustomDBGridEh::MoveBy(bool /*Select*/, int Distance, bool /*Shift*/, bool ToEnd) {
  if (!FDataLink->Active()) return;
  TDataSet* ds = FDataLink->DataSet();
  // ToEnd jumps to the last record for a positive distance and to the first otherwise, zero
  // included; the select and shift arguments play no part.
  if (ToEnd)
    Distance > 0 ? ds->Last() : ds->First();
  else
    FDataLink->MoveBy(Distance);
}

void TCustomDBGridEh::NextRow(bool Select) {
  if (!FDataLink->Active()) return;
  TDataSet* ds = FDataLink->DataSet();
  // An insert left untouched in the data set and the link is cancelled instead of moving on,
  // except at Eof, where nothing happens. Past the end a new record is appended only when the data
  // set can be modified, the grid is not read-only, editing is on and appending is allowed.
  if (ds->State() == dsInsert && !ds->Modified() && !FDataLink->IsModified()) {
    if (ds->Eof()) return;
    ds->Cancel();
  } else {
    MoveBy(Select, 1, false, false);
  }
  if (ds->Eof() && ds->CanModify() && !FReadOnly && FOptions.Contains(dgEditing) &&
      FAllowedOperations.Contains(alopAppendEh))
    ds->Append();
}

void TCustomDBGridEh::PriorRow(bool Select) {
  if (!FDataLink->Active()) return;
  TDataSet* ds = FDataLink->DataSet();
  // An untouched insert is cancelled only at Eof; otherwise the link moves one record back.
  if (ds->State() == dsInsert && !ds->Modified() && ds->Eof() && !FDataLink->IsModified())
    ds->Cancel();
  else
    MoveBy(Select, -1, false, false);
}

void TCustomDBGridEh::NextColumn(bool Forward) {
  ClearSelection();
  // The walk covers data columns only and wraps: past the last it moves to the next row's first
  // column, before the first to the prior row's last. It stops on the first selectable column with
  // a tab stop, on coming back to the start column, or after one full round, so it ends even when
  // no column qualifies.
  const int first = FIndicatorOffset;
  const int last = ColCount() - 1;
  const int start = Col();
  int col = start;
  for (int steps = 0; steps <= last - first + 1; ++steps) {
    col += Forward ? 1 : -1;
    if (col > last) {
      NextRow(false);
      col = first;
    } else if (col < first) {
      PriorRow(false);
      col = last;
    }
    if (col == start) return;
    if (IsSelectableColumn(col) && TabStops(col)) {
      SetCol(col);
      return;
    }
  }
}

bool TCustomDBGridEh::ConfirmDelete() {
  // Without dgConfirmDelete a delete is always confirmed. The plural text is used from two
  // bookmarks up, and any answer but Cancel counts as yes.
  if (!FOptions.Contains(dgConfirmDelete)) return true;
  const AnsiString text = FBookmarks->Count() < 2 ? "Delete record?" : "Delete all selected records?";
  return MessageDlg(text, mtConfirmation, mbOKCancel) != mrCancel;
}

bool TCustomDBGridEh::EnterFilterRow(TShiftState Shift) {
  if (!FSTFilter || !FSTFilter->Visible() || !FDataLink->Active()) return false;
  // The filter row is entered only when it is visible, the link is active, and the first record is
  // current or Ctrl is held.
  if (!FDataLink->Bof() && !Shift.Contains(ssCtrl)) return false;
  return true;
}

void TCustomDBGridEh::CellClick(TColumnEh* Column) {
  if (OnCellClick) OnCellClick(Column);
}

void TCustomDBGridEh::EditButtonClick() {
  if (OnEditButtonClick) OnEditButtonClick(this);
}

void TCustomDBGridEh::SelectionChanged() {
  Invalidate();
  if (OnSelectionChanged) OnSelectionChanged(this);
}

void TCustomDBGridEh::OptimizeColsWidth(TColumnEh* /*Column*/) {}

// ---- Cells --------------------------------------------------------------------------------------------
void TCustomDBGridEh::GetCellParams(TColumnEh* Column, TFont* AFont, TColor& Background, TGridDrawState State) {
  if (OnGetCellParams) OnGetCellParams(this, Column, AFont, Background, State);
}

void TCustomDBGridEh::GetFooterParams(int DataCol, int Row, TColumnEh* Column, TFont* AFont, TColor& Background,
                                      TAlignment& Alignment, TGridDrawState State, AnsiString& Text) {
  if (OnGetFooterParams) OnGetFooterParams(this, DataCol, Row, Column, AFont, Background, Alignment, State, Text);
}

void TCustomDBGridEh::Paint3DFrame(TCanvas* ACanvas, TRect ARect, bool Down, bool Flat) {
  TPen* pen = ACanvas->Pen();
  // The top and left edges are drawn in one colour, the right and bottom in the other: raised uses
  // highlight then shadow, Down swaps them and Flat uses shadow for both. Edges end at Right - 1
  // and Bottom - 1, inside the rectangle.
  pen->SetColor(Flat ? clBtnShadow : Down ? clBtnShadow : clBtnHighlight);
  ACanvas->MoveTo(ARect.Left, ARect.Bottom - 1);
  ACanvas->LineTo(ARect.Left, ARect.Top);
  ACanvas->LineTo(ARect.Right - 1, ARect.Top);
  pen->SetColor(Flat ? clBtnShadow : Down ? clBtnHighlight : clBtnShadow);
  ACanvas->LineTo(ARect.Right - 1, ARect.Bottom - 1);
  ACanvas->LineTo(ARect.Left, ARect.Bottom - 1);
}

void TCustomDBGridEh::GetTitleTextMargins(int ACol, int /*ARow*/, int& LeftMargin, int& RightMargin,
                                          int& ImageWidth) {
  // Two pixels of margin on each side; an image width is added only when title images exist, the
  // raw column maps to a real data column and its title has an image index of 0 or more.
  LeftMargin = 2;
  RightMargin = 2;
  ImageWidth = 0;
  const int dataCol = RawToDataColumn(ACol);
  if (FTitleImages && dataCol >= 0 && dataCol < FColumns->Count() &&
      FColumns->Items(dataCol)->Title()->ImageIndex() >= 0)
    ImageWidth = FTitleImages->Width();
}

void TCustomDBGridEh::DrawFilterCell(int /*ACol*/, int /*ARow*/, TRect ARect, TGridDrawState /*AState*/) {
  // The filter cell is only filled with the fixed colour.
  Canvas()->Brush()->SetColor(FixedColor());
  Canvas()->FillRect(ARect);
}

void TCustomDBGridEh::ChangeGridOrientation(bool /*RightToLeftOrientation*/) {}

void TCustomDBGridEh::WriteCellText(TCanvas* ACanvas, TRect ARect, bool FillRect, int DX, int DY,
                                    const AnsiString& Text, TAlignment Alignment, TTextLayout /*Layout*/,
                                    bool MultyL, bool EndEllipsis, int LeftMarg, int RightMarg, bool /*RightToLeft*/) {
  if (FillRect) ACanvas->FillRect(ARect);
  // The text box is inset by DX plus the margin at left and right and by DY at the top; the bottom
  // is kept. DT_NOPREFIX keeps '&' as a plain character, and left alignment needs no flag.
  TRect r{ARect.Left + DX + LeftMarg, ARect.Top + DY, ARect.Right - DX - RightMarg, ARect.Bottom};
  unsigned flags = DT_NOPREFIX;
  if (MultyL) flags |= DT_WORDBREAK;
  if (EndEllipsis) flags |= DT_END_ELLIPSIS;
  if (Alignment == taRightJustify) flags |= DT_RIGHT;
  if (Alignment == taCenter) flags |= DT_CENTER;
  DrawText(ACanvas->Handle(), Text, r, flags);
}

TSize TCustomDBGridEh::VerticalTextSize(TCanvas* ACanvas, const AnsiString& Text) {
  const TSize s = ACanvas->TextExtent(Text);
  // Width and height are swapped, since text drawn vertically takes its height as width.
  return TSize{s.cy, s.cx};
}

void TCustomDBGridEh::DrawEditButton(TColumnEh* /*Column*/, TCanvas* ACanvas, TRect ARect, bool /*Active*/,
                                     bool Flat, bool Pressed) {
  ACanvas->Brush()->SetColor(clBtnFace);
  ACanvas->FillRect(ARect);
  // The button is drawn sunken while pressed and raised otherwise, both flat when Flat is set.
  Paint3DFrame(ACanvas, ARect, Pressed, Flat);
}

void TCustomDBGridEh::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) {
  TCanvas* canvas = Canvas();
  int dataCol = 0, dataRow = 0;
  const TCellAreaEh area = GetCellType(ACol, ARow, dataCol, dataRow);
  // Titles show the caption in the title font; data cells show text only for an active link and a
  // row inside the buffered records; the filter row goes to DrawFilterCell. Every other cell is
  // filled with the fixed or normal colour and gets empty text.
  const bool column = area.ColKind == cakDataColEh && dataCol >= 0 && dataCol < FColumns->Count();
  AnsiString text;
  TColor background = AState.Contains(gdFixed) ? FixedColor() : Color();
  if (column && area.RowKind == carTitleEh) {
    text = FColumns->Items(dataCol)->Title()->Caption();
    canvas->Font()->Assign(FColumns->Items(dataCol)->Title()->Font());
  } else if (column && area.RowKind == carDataEh && FDataLink->Active() && dataRow < FDataLink->RecordCount()) {
    TColumnEh* c = FColumns->Items(dataCol);
    // The link's active record is switched to the painted row to read its text and colours, and
    // switched back before drawing.
    SetActiveRecordForRow(ARow);
    text = c->DisplayText();
    background = c->Color();
    canvas->Font()->Assign(c->Font());
    RestoreActiveRecord();
  } else if (area.RowKind == carFilterEh) {
    DrawFilterCell(ACol, ARow, ARect, AState);
    return;
  }
  canvas->Brush()->SetColor(background);
  WriteCellText(canvas, ARect, true, 2, 2, text, taLeftJustify, tlTop, false, false, 0, 0, false);
}

// ---- Incremental search ------------------------------------------------------------------------------
void TCustomDBGridEh::DoIncSearch(const AnsiString& /*Text*/, int /*TimeOut*/, int /*Mode*/) {
  // Only the flag is set: text, timeout and mode are not used. While it is set CanEditShow and
  // CanEditModify refuse the editor, and UpdateActive clears it when the record moves outside a
  // search move.
  if (FDataLink->Active()) FInIncSearch = true;
}

void TCustomDBGridEh::StopIncSearch() { FInIncSearch = false; }
