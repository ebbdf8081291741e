// The grid's keys: record and column moves, the record steps (Up, Down, Tab, pages), inserting,
// appending and deleting records, the clipboard keys, the incremental search's keys and the find
// dialog; characters (Enter, the search, check-box cells); and MoveCol, the one way a column
// becomes current.
#include <algorithm>

#include "framework/base/Services.h"
#include "framework/ui/Clipbrd.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEh.h"
#include "grid/DBGridEhImpExp.h"

namespace {
bool Has(TShiftState s, TShiftStateItem i) { return s.Contains(i); }
}  // namespace

// ---- Position ---------------------------------------------------------------------------------------------
void TCustomDBGridEh::SaveBookmark() {
  FSavedBookmark.clear();
  FSavedOffset = 0;
  if (!FDataLink->Active()) return;
  TDataSet* ds = FDataLink->DataSet();
  if (VirtualRecordsMode()) {
    FSavedBookmark = ds->Bookmark();
    return;
  }
  // The record in the middle of the buffer is noted, with its distance from the current one.
  const int count = FDataLink->RecordCount();
  // Worked example: with 10 buffered records and the active one at 7, offset is 7 - 5 + 1 = 3, so
  // the step back lands on buffer row 4. With 9 records and the active one at 7, offset is 7 - 4 +
  // 0 = 3, which also lands on row 4, the middle. A negative offset steps forward instead.
  const int offset = FDataLink->ActiveRecord() - count / 2 + (count + 1) % 2;
  // MoveBy returns the distance actually moved. Near the start of the data set that distance can
  // be shorter than asked, and the saved offset uses the real value.
  const int moved = ds->MoveBy(-offset);
  FSavedBookmark = ds->Bookmark();
  // Moving by -moved returns to the record that was current, and FSavedOffset keeps that same
  // distance for RestoreBookmark. In the example, moved is -3, so the move here is 3 and
  // FSavedOffset is 3.
  ds->MoveBy(-moved);
  FSavedOffset = -moved;
}

// This undoes SaveBookmark. It goes to the noted middle record, then steps by the saved offset
// back to the record that was current. It does nothing when no bookmark was saved or the noted
// record is no longer valid.
void TCustomDBGridEh::RestoreBookmark() {
  if (!FDataLink->Active() || FSavedBookmark.empty()) return;
  TDataSet* ds = FDataLink->DataSet();
  if (!ds->BookmarkValid(FSavedBookmark)) return;
  ds->GotoBookmark(FSavedBookmark);
  if (FSavedOffset != 0) ds->MoveBy(FSavedOffset);
}

void TCustomDBGridEh::MakeColVisible(int ACol) {
  // An out-of-range column is ignored. FocusCell is called on the current row.
  if (ACol >= 0 && ACol < ColCount()) FocusCell(ACol, Row(), true);
}

void TCustomDBGridEh::SelectDataColumn(int DataCol) { MakeColVisible(DataToRawColumn(DataCol)); }

// The grid takes the focus, unless it is being designed, already has the focus, or its filter edit
// holds it. The result reports whether either the grid or the filter edit ends up focused.
bool TCustomDBGridEh::AcquireFocus() {
  if (!ComponentState().Contains(csDesigning) && CanFocus() && !IsGridFocused() &&
      !(FFilterEdit && FFilterEdit->HandleAllocated() && FFilterEdit->Focused()))
    SetFocus();
  return IsGridFocused() || (FFilterEdit && FFilterEdit->HandleAllocated() && FFilterEdit->Focused());
}

void TCustomDBGridEh::ClearSelection() {
  // Without dghClearSelection, neither the marked records nor the cell selection are cleared.
  if (FOptions.Contains(dgMultiSelect) && FOptionsEh.Contains(dghClearSelection)) FBookmarks->Clear();
  if (FSelection && FSelection->SelectionType() != gstNon && FOptionsEh.Contains(dghClearSelection)) {
    FSelection->Clear();
    Invalidate();
    // The editor is repainted as well as the grid.
    InvalidateEditor();
  }
}

// ---- Record steps -------------------------------------------------------------------------------------
void TCustomDBGridEh::MoveBy(bool Select, int Distance, bool Shift, bool ToEnd) {
  if (!FDataLink->Active()) return;
  TDataSet* ds = FDataLink->DataSet();
  // A plain step, without Shift or multi-selection, can first mark the record it leaves when
  // Select is set. The row-select mode never marks it here. ToEnd jumps to the last or first
  // record instead of moving by Distance.
  if (!Shift || !FOptions.Contains(dgMultiSelect)) {
    if (Select && FOptions.Contains(dgMultiSelect) && !FOptions.Contains(dgRowSelect))
      FBookmarks->SetCurrentRowSelected(true);
    if (ToEnd)
      Distance > 0 ? ds->Last() : ds->First();
    else
      FDataLink->MoveBy(Distance);
    return;
  }
  // Shift with multi-selection: the records passed are marked like the anchor, or unmarked when
  // moving back over them.
  if (FSelectionAnchor.empty()) FSelectionAnchor = ds->Bookmark();
  // This notes whether the anchor's side is marked: true when starting on the anchor itself or on
  // a marked record. Each record stepped onto gets that same mark.
  const bool anchorSelected = FBookmarks->CurrentRowSelected() || FSelectionAnchor == ds->Bookmark();
  // Controls are off while stepping record by record, so the grid does not repaint at each step.
  // The catch turns them back on before rethrowing.
  ds->DisableControls();
  try {
    const int step = Distance >= 0 ? 1 : -1;
    // With ToEnd, the count exceeds the record count, so the loop runs until MoveBy returns 0 at
    // either end of the data set.
    int left = ToEnd ? ds->RecordCount() + 1 : std::abs(Distance);
    FBookmarks->SetCurrentRowSelected(true);
    while (left-- > 0) {
      const TBookmarkStr before = ds->Bookmark();
      if (ds->MoveBy(step) == 0) break;
      // A product of Compare and step that is at most zero means the new record lies on the
      // anchor's side of the one just left. Example: anchor at record 5, current at 2, step +1.
      // The move reaches 3, and Compare(3, 5) is negative, so record 2 is unmarked. Record 3 then
      // takes the anchor's mark.
      const bool towardsAnchor = FBookmarks->Compare(ds->Bookmark(), FSelectionAnchor) * step <= 0;
      if (towardsAnchor && before != FSelectionAnchor) {
        const TBookmarkStr now = ds->Bookmark();
        ds->GotoBookmark(before);
        FBookmarks->SetCurrentRowSelected(false);
        ds->GotoBookmark(now);
      }
      FBookmarks->SetCurrentRowSelected(anchorSelected);
    }
  } catch (...) {
    ds->EnableControls();
    throw;
  }
  ds->EnableControls();
  // Repainting and OnSelectionChanged happen once, after the whole run of steps.
  SelectionChanged();
}

void TCustomDBGridEh::NextRow(bool Select) {
  if (!FDataLink->Active()) return;
  TDataSet* ds = FDataLink->DataSet();
  // An inserted record nobody has typed into is cancelled instead of being left. At Eof, Down does
  // nothing more.
  if (ds->State() == dsInsert && !ds->Modified() && !FDataLink->IsModified()) {
    if (ds->Eof()) return;
    ds->Cancel();
  } else {
    MoveBy(Select, 1, Select, false);
  }
  // Stepping down past the last record appends a new one. This needs a modifiable data set, an
  // editable grid and alopAppendEh.
  if (ds->Eof() && ds->CanModify() && !FReadOnly && FOptions.Contains(dgEditing) &&
      FAllowedOperations.Contains(alopAppendEh))
    ds->Append();
}

void TCustomDBGridEh::PriorRow(bool Select) {
  if (!FDataLink->Active()) return;
  TDataSet* ds = FDataLink->DataSet();
  // Up from an untouched record appended at the end cancels it rather than moving.
  if (ds->State() == dsInsert && !ds->Modified() && ds->Eof() && !FDataLink->IsModified())
    ds->Cancel();
  else
    MoveBy(Select, -1, Select, false);
}

void TCustomDBGridEh::NextColumn(bool Forward) {
  ClearSelection();
  const int first = FIndicatorOffset;
  const int last = ColCount() - 1;
  const int start = Col();
  int col = start;
  // The loop is bounded by the data column count plus one. If no column qualifies, the loop ends
  // without moving.
  for (int steps = 0; steps <= last - first + 1; ++steps) {
    col += Forward ? 1 : -1;
    // Running past the last column goes to the next row's first data column. Running before the
    // first goes to the prior row's last column.
    if (col > last) {
      NextRow(false);
      col = first;
    } else if (col < first) {
      PriorRow(false);
      col = last;
    }
    // Coming back to the starting column stops the search there.
    if (col == start) return;
    // Only a selectable column with a tab stop and a nonzero width becomes current.
    if (IsSelectableColumn(col) && TabStops(col) && ColWidths(col) > 0) {
      MoveCol(col, 0, false);
      return;
    }
  }
}

bool TCustomDBGridEh::ConfirmDelete() {
  if (!FOptions.Contains(dgConfirmDelete)) return true;
  const AnsiString text = FBookmarks->Count() < 2 ? "Delete record?" : "Delete all selected records?";
  // Only Cancel refuses. With fewer than two marked records, the single-record question is asked.
  return MessageDlg(text, mtConfirmation, mbOKCancel) != mrCancel;
}

bool TCustomDBGridEh::OnFirstRecord() {
  if (!FDataLink->Active()) return false;
  TDataSet* ds = FDataLink->DataSet();
  // The link's Bof holds only after a move ran into the start; a record reached by stepping up
  // is the first one all the same.
  if (FDataLink->Bof() || ds->IsEmpty()) return true;
  // While the record is being edited or inserted, the answer is always no, since stepping would
  // leave the record.
  if (ds->State() != dsBrowse) return false;
  const int number = ds->RecNo();
  // A positive RecNo answers directly. For example, 1 means first and 4 means not first.
  if (number > 0) return number == 1;
  // A data set that does not number its records: one step back tells.
  ds->DisableControls();
  int moved = 0;
  try {
    // When the step back moves 0 records, none lies before this one. Any actual move is undone
    // right away.
    moved = ds->MoveBy(-1);
    if (moved != 0) ds->MoveBy(-moved);
  } catch (...) {
    ds->EnableControls();
    throw;
  }
  ds->EnableControls();
  return moved == 0;
}

bool TCustomDBGridEh::EnterFilterRow(TShiftState Shift) {
  if (!FSTFilter || !FSTFilter->Visible() || !FDataLink->Active()) return false;
  // Without Ctrl, the filter row is entered only from the first record.
  if (!OnFirstRecord() && !Shift.Contains(ssCtrl)) return false;
  int target = SelectedIndex();
  // In row-select mode there is no current column, so the target is chosen differently. The last
  // filter column is used if it is still at or right of the left visible column. Otherwise the
  // target is the first shown filter cell from there on.
  if (FOptions.Contains(dgRowSelect)) {
    target = -1;
    if (FFilterCol >= 0 && DataToRawColumn(FFilterCol) >= LeftCol()) target = FFilterCol;
    for (int c = RawToDataColumn(LeftCol()); target < 0 && c < FColumns->Count(); ++c)
      if (IsFilterCellShown(c)) target = c;
  }
  if (target >= 0) ShowFilterEdit(target);
  // The result is true whenever the filter row applies, even if no target column was found, so the
  // caller treats the key as taken.
  return true;
}

void TCustomDBGridEh::CellClick(TColumnEh* Column) {
  if (OnCellClick) OnCellClick(Column);
}

void TCustomDBGridEh::EditButtonClick() {
  if (OnEditButtonClick) OnEditButtonClick(this);
}

void TCustomDBGridEh::SelectionChanged() {
  const TDBGridEhSelectionType kind = SelectionType();
  // A selection of every cell repaints the whole grid. A rectangle or column selection does so as
  // well. The current row and the indicator column are always repainted.
  if (kind == gstAll) Invalidate();
  InvalidateRow(Row());
  if (FOptions.Contains(dgIndicator)) InvalidateCol(0);
  if (kind != gstNon && kind != gstAll) Invalidate();
  if (OnSelectionChanged) OnSelectionChanged(this);
}

// ---- MoveCol -------------------------------------------------------------------------------------------------
void TCustomDBGridEh::MoveCol(int RawCol, int Direction, bool Select) {
  // Selecting from the keyboard builds a rectangle from the current cell to the new column (a
  // drag of the mouse keeps the anchor of its press and extends the rectangle itself).
  const bool rectangle = Select && !FOptions.Contains(dgRowSelect) && CanSelectType(gstRectangle) &&
                         FGridMouseState != dgsRectSelectingEh && FDataLink->Active() &&
                         !FDataLink->DataSet()->IsEmpty();
  // The rectangle is anchored at the current cell only when no rectangle exists yet and the
  // current column is a data column.
  if (rectangle && SelectionType() != gstRectangle && Col() >= FIndicatorOffset)
    FSelection->Rect()->Select(RawToDataColumn(Col()), FDataLink->DataSet()->Bookmark(), false);
  // The editor's text is written to the field before the column changes.
  FDataLink->UpdateRecord();
  RawCol = std::clamp(RawCol, FIndicatorOffset, ColCount() - 1);
  if (Direction != 0) {
    // When a Direction is given, zero-width columns are skipped in that direction. If no visible
    // column remains before the edge, nothing moves.
    while (ColWidths(RawCol) <= 0) {
      RawCol += Direction;
      if (RawCol < FIndicatorOffset || RawCol >= ColCount()) return;
    }
  }
  if (RawCol != Col()) {
    // FInColExit blocks a nested ColExit if the handler itself moves the column. If the handler
    // already reached RawCol, nothing more is done. The flag is reset on an exception too.
    if (!FInColExit) {
      FInColExit = true;
      try {
        ColExit();
      } catch (...) {
        FInColExit = false;
        throw;
      }
      FInColExit = false;
      if (RawCol == Col()) return;
    }
    if (!AlwaysShowEditor()) HideEditor();
    if (!FOptions.Contains(dgRowSelect)) {
      // A frozen column becomes current where it stands; any other is scrolled into view.
      const bool frozen = RawCol >= FIndicatorOffset && RawCol < FixedCols();
      // In row-select mode the current column stays as it is.
      MoveColRow(RawCol, Row(), !Select, !frozen);
    }
    TColumnEh* column = CurrentColumn();
    // Check-box and image columns never get the editor, since their values change by key or click.
    // The filter edit mode also keeps the editor closed.
    if (column && column->GetColumnType() != cckCheckBox && column->GetColumnType() != cckImages &&
        AlwaysShowEditor() && !FFilterEditMode)
      ShowEditor();
    ColEnter();
  }
  if (rectangle) {
    // The second Select call extends the rectangle from its anchor to the new current cell.
    FSelection->Rect()->Select(RawToDataColumn(Col()), FDataLink->DataSet()->Bookmark(), true);
    SelectionChanged();
  }
  // Any column move ends the incremental search.
  if (FInIncSearch) StopIncSearch();
}

// ---- Keys ------------------------------------------------------------------------------------------------------
void TCustomDBGridEh::DeleteRecords() {
  TDataSet* ds = FDataLink->DataSet();
  if (FReadOnly || ds->IsEmpty() || !ds->CanModify() || !FAllowedOperations.Contains(alopDeleteEh)) return;
  if (!ConfirmDelete()) return;
  // With no marked records, only the current record is deleted. Otherwise every marked record is
  // deleted through the bookmark list.
  if (FBookmarks->Count() == 0) {
    ds->Delete();
    return;
  }
  FBookmarks->Delete();
}

void TCustomDBGridEh::AppendOrInsert() {
  TDataSet* ds = FDataLink->DataSet();
  if (!ds->CanModify() || FReadOnly || !FOptions.Contains(dgEditing)) return;
  ClearSelection();
  // Insert is preferred. Append is used only when inserting is not allowed.
  if (FAllowedOperations.Contains(alopInsertEh))
    ds->Insert();
  else if (FAllowedOperations.Contains(alopAppendEh))
    ds->Append();
}

void TCustomDBGridEh::StepCheckValue(bool Back) {
  TColumnEh* column = CurrentColumn();
  if (!column) return;
  TField* field = column->Field();
  if (!field || !column->CanModify(true)) return;
  // The column steps to its next value, or the previous one when Back is set.
  column->SetNextFieldValue(Back ? -1 : 1);
}

void TCustomDBGridEh::KeyDown(Word& Key, TShiftState Shift) {
  // With Ctrl held, or without dghClearSelection, the selection is kept through this key.
  FKeepSelection = Has(Shift, ssCtrl) || !FOptionsEh.Contains(dghClearSelection);
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
  // OnKeyDown can take the key by setting it to 0.
  if (Key == 0) return;
  if (Key == VK_UP && FSTFilter && FSTFilter->Visible() && FDataLink->Active() &&
      (OnFirstRecord() || Has(Shift, ssCtrl)) && !Has(Shift, ssShift)) {
    // Up on the first record (or Ctrl+Up, but never with Shift) moves into the filter row and
    // takes the key.
    if (EnterFilterRow(Shift)) {
      Key = 0;
      return;
    }
  }
  if (!FDataLink->Active() || !CanGridAcceptKey(Key, Shift)) return;
  TDataSet* ds = FDataLink->DataSet();
  const TShortCut sc = ShortCut(Key, Shift);
  const TDBGridEhShortCuts& cuts = DBGridEhShortCuts();
  const bool ctrl = Has(Shift, ssCtrl), shift = Has(Shift, ssShift);
  const bool multi = FOptions.Contains(dgMultiSelect);

  // Shortcuts are tested before the navigation keys, so a shortcut bound to an arrow or page key
  // wins.
  if (sc == cuts.PreviousRecordValue) {
    CopyPreviousValue();
    Key = 0;
    return;
  }
  if (sc == cuts.IncSearch && FOptionsEh.Contains(dghIncSearch)) {
    // When the search shortcut and the find-dialog shortcut are the same key, pressing it during a
    // search ends the search and opens the dialog.
    if (FInIncSearch && FOptionsEh.Contains(dghDialogFind) && cuts.FindDialog == sc) {
      StopIncSearch();
      if (ExecuteDBGridEhFindDialogProc()) ExecuteDBGridEhFindDialogProc()(this, "", nullptr, false);
    } else {
      DoIncSearch("", -1, 0);
    }
    Key = 0;
    return;
  }
  if (sc == cuts.FindDialog && FOptionsEh.Contains(dghDialogFind)) {
    if (ExecuteDBGridEhFindDialogProc()) ExecuteDBGridEhFindDialogProc()(this, "", nullptr, false);
    Key = 0;
    return;
  }
  if (FInIncSearch) {
    // Enter, Escape and F2 only end the search. They do not reach the record or editor handling
    // below.
    if ((Key == VK_RETURN || Key == VK_ESCAPE || Key == VK_F2) && !shift && !ctrl) {
      StopIncSearch();
      Key = 0;
      return;
    }
    if (Key == VK_BACK && !shift) {
      // Backspace shortens the search text, repaints the row and restarts the search timeout.
      if (!FIncSearchText.empty()) FIncSearchText.pop_back();
      InvalidateRow(Row());
      StartSearchTimer(FIncSearchTimeOut);
      Key = 0;
      return;
    }
    if (sc == cuts.SearchNext) {
      DoIncSearch("", FIncSearchTimeOut, 1);
      Key = 0;
      return;
    }
    if (sc == cuts.SearchPrior) {
      DoIncSearch("", FIncSearchTimeOut, 2);
      Key = 0;
      return;
    }
  }

  if (!ctrl) {
    switch (Key) {
      case VK_UP:
        PriorRow(shift && multi);
        break;
      case VK_DOWN:
        NextRow(shift && multi);
        break;
      case VK_TAB:
        // Alt+Tab, or Tab without dgTabs, returns with Key still set, so the key goes on to
        // default handling.
        if (Has(Shift, ssAlt) || !FOptions.Contains(dgTabs)) return;
        NextColumn(!shift);
        break;
      case VK_RETURN:
        if (!FOptionsEh.Contains(dghEnterAsTab)) return;
        NextColumn(!shift);
        break;
      case VK_ESCAPE:
        // If the editor's text is changed, Escape restores the field's value and selects all of
        // the text, staying in the editor. Otherwise an edited or inserted record is reset. Either
        // way, the selection is cleared and any mouse mode is cancelled.
        if (FDataLink->IsModified() && EditorIsShowing()) {
          FDataLink->Reset();
          InplaceEditor()->SelectAll();
        } else if (ds->State() == dsEdit || ds->State() == dsInsert) {
          FDataLink->Reset();
        }
        ClearSelection();
        if (!AlwaysShowEditor()) HideEditor();
        if (GridState() != gsNormal || FGridMouseState != dgsNormalEh) Perform(WM_CANCELMODE);
        break;
      case VK_NEXT:
      case VK_PRIOR: {
        // A page is the number of visible data rows. For example, with 20 rows, PageDown moves 20
        // records.
        const int page = VisibleDataRowCount();
        const int distance = Key == VK_NEXT ? page : -page;
        if (shift && multi) {
          MoveBy(true, distance, true, false);
        } else {
          ClearSelection();
          if (Key == VK_NEXT && FDirectAccessDataSet) {
            // Example: with 100 records and the current index 90, 9 lie below. 9 is fewer than a
            // page of 20, so 20 more are fetched before moving.
            const int below = FDirectAccessDataSet->RecordCount() - FDirectAccessDataSet->CurrentRecordIndex() - 1;
            if (below < page) FDirectAccessDataSet->FetchRecords(page);
          }
          FDataLink->MoveBy(distance);
        }
        break;
      }
      case VK_HOME:
      case VK_END: {
        const bool end = Key == VK_END;
        // With one column, or in row-select mode, Home and End go to the first or last record.
        // Otherwise they go to the first or last column, and Direction makes hidden edge columns
        // be skipped inward.
        if (FColumns->Count() == 1 || FOptions.Contains(dgRowSelect)) {
          if (shift && multi)
            MoveBy(true, end ? 1 : -1, true, true);
          else {
            ClearSelection();
            end ? ds->Last() : ds->First();
          }
        } else {
          MoveCol(end ? ColCount() - 1 : FIndicatorOffset, end ? -1 : 1, shift && multi);
        }
        break;
      }
      case VK_LEFT:
      case VK_RIGHT: {
        const int dir = Key == VK_RIGHT ? 1 : -1;
        if (!FOptions.Contains(dgRowSelect)) {
          if (!(shift && multi)) ClearSelection();
          MoveCol(Col() + dir, dir, shift && multi);
        } else if (dir < 0) {
          // In row-select mode, Left and Right scroll by one column instead of moving. Left never
          // scrolls into the fixed columns. Right scrolls only while the last column is not fully
          // visible.
          if (LeftCol() > FixedCols()) SetLeftCol(LeftCol() - 1);
        } else {
          TGridDrawInfo info;
          CalcDrawInfo(info);
          if (info.Horz.LastFullVisibleCell < ColCount() - 1) SetLeftCol(LeftCol() + 1);
        }
        break;
      }
      case VK_INSERT:
        if (shift) {
          // Shift+Insert pastes into the search while searching, or else pastes into the grid.
          // Insert alone adds a record.
          if (FInIncSearch)
            DoIncSearch(Clipboard()->AsText(), FIncSearchTimeOut, 0);
          else if (FEditActions.Contains(geaPasteEh) && CanPaste())
            DBGridEhPasteFromClipboard(this, false);
          break;
        }
        AppendOrInsert();
        break;
      case VK_DELETE:
        // Delete without Shift is handled at afterKey.
        if (!shift) goto afterKey;
        if (FEditActions.Contains(geaCutEh) && CanCut()) DBGridEhCutToClipboard(this, false);
        break;
      case VK_MULTIPLY:
      case VK_ADD:
      case VK_SUBTRACT:
        if (FDirectAccessDataSet && FDirectAccessDataSet->TreeMode() &&
            FDirectAccessDataSet->NodeHasChildren()) {
          const int index = FDirectAccessDataSet->CurrentRecordIndex();
          const bool expanded = FDirectAccessDataSet->NodeExpanded();
          // * toggles the node, + expands it and - collapses it. Nothing is done when the node is
          // already in the wanted state.
          const bool want = Key == VK_ADD ? true : Key == VK_SUBTRACT ? false : !expanded;
          if (want != expanded) {
            const int go = FDirectAccessDataSet->SetNodeExpanded(index, want);
            // A positive result of SetNodeExpanded is taken as the record number to go to.
            if (go > 0) ds->SetRecNo(go);
            UpdateRowCount();
            Invalidate();
          }
        }
        break;
      case VK_F2:
        ShowCellEditor();
        // F2 opens the editor with its text unselected.
        if (EditorIsShowing()) InplaceEditor()->Deselect();
        break;
      default:
        goto afterKey;
    }
    // Each key handled in the switch is marked as taken. Keys that returned early above keep their
    // value.
    Key = 0;
  } else {
    // Ctrl with the vertical navigation keys, without Shift, clears the selection first.
    if (!shift && (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN || Key == VK_HOME ||
                   Key == VK_END))
      ClearSelection();
    switch (Key) {
      case VK_UP:
      case VK_PRIOR:
        if (shift && multi)
          MoveBy(true, -FDataLink->ActiveRecord(), true, false);
        else
          FDataLink->MoveBy(-FDataLink->ActiveRecord());
        break;
      case VK_DOWN:
      case VK_NEXT: {
        // This is the distance to the last buffered record. For example, with 20 buffered and the
        // active one at 5, d is 14.
        const int d = FDataLink->BufferCount() - FDataLink->ActiveRecord() - 1;
        if (shift && multi)
          MoveBy(true, d, true, false);
        else
          FDataLink->MoveBy(d);
        break;
      }
      case VK_HOME:
      case VK_END:
        if (shift && multi)
          MoveBy(true, Key == VK_END ? 1 : -1, true, true);
        else
          Key == VK_END ? ds->Last() : ds->First();
        break;
      case VK_LEFT:
        MoveCol(FIndicatorOffset, 1, false);
        break;
      case VK_RIGHT:
        MoveCol(ColCount() - 1, -1, false);
        break;
      case VK_DELETE:
        // The selection's contents with geaDeleteEh; else records.
        if (FEditActions.Contains(geaDeleteEh) && SelectionType() != gstNon) {
          if (CanDelete()) DBGridEhDeleteSelection(this, false);
        } else {
          DeleteRecords();
        }
        break;
      case VK_INSERT:
      case 'C':
        if (FEditActions.Contains(geaCopyEh) && CanCopy()) DBGridEhCopyToClipboard(this, false);
        break;
      case 'V':
        if (FInIncSearch)
          DoIncSearch(Clipboard()->AsText(), FIncSearchTimeOut, 0);
        else if (FEditActions.Contains(geaPasteEh) && CanPaste())
          DBGridEhPasteFromClipboard(this, false);
        break;
      case 'X':
        if (FEditActions.Contains(geaCutEh) && CanCut()) DBGridEhCutToClipboard(this, false);
        break;
      case 'A':
        if (FEditActions.Contains(geaSelectAllEh) && CanSelectAll()) FSelection->SelectAll();
        break;
      default:
        goto afterKey;
    }
    Key = 0;
  }
// Keys left untaken by the switches arrive here, as does Delete without Shift.
afterKey:
  // Delete in a check-box or image cell clears the field.
  if (Key == VK_DELETE && !ctrl && !FOptions.Contains(dgRowSelect)) {
    TColumnEh* column = CurrentColumn();
    if (column && (column->GetColumnType() == cckCheckBox || column->GetColumnType() == cckImages) &&
        column->Field() && column->CanModify(true)) {
      // The field is set to null, with an empty display text.
      column->UpdateDataValues("", Variant::MakeNull(), false);
      Key = 0;
    }
  }
}

void TCustomDBGridEh::KeyUp(Word& Key, TShiftState Shift) {
  // A pending sort-marking change is applied when Ctrl is released.
  if (FSortMarkingPending && Key == VK_CONTROL) {
    FSortMarkingPending = false;
    SortMarkingChanged();
  }
  TCustomGrid::KeyUp(Key, Shift);
}

// Whether a typed character goes to the incremental search instead of the editor.
bool TCustomDBGridEh::IncSearchTakesKey() {
  // The search takes the key while it runs. With dghIncSearch, it also takes the key when the cell
  // cannot be edited. With dghPreferIncSearch, it takes the key when no editor is showing and the
  // editor is not always shown.
  if (FInIncSearch) return true;
  TColumnEh* column = CurrentColumn();
  const bool editable = FOptions.Contains(dgEditing) && column && column->CanModify(false);
  if (FOptionsEh.Contains(dghIncSearch) && !editable) return true;
  return FOptionsEh.Contains(dghPreferIncSearch) && !AlwaysShowEditor() && !EditorIsShowing();
}

void TCustomDBGridEh::KeyPress(char& Key) {
  // With dghEnterAsTab, Enter is turned into Tab before anything else sees it.
  if (FOptionsEh.Contains(dghEnterAsTab) && Key == '\r') Key = '\t';
  if (!AlwaysShowEditor() && Key == '\r') FDataLink->UpdateRecord();
  const bool printable = static_cast<unsigned char>(Key) >= 32;
  if (printable && FDataLink->Active() && IncSearchTakesKey()) {
    const TDataSetState st = FDataLink->DataSet()->State();
    // A character typed while the data set is editing, inserting or setting a key goes to the
    // grid's usual handling, not the search.
    if (st != dsEdit && st != dsInsert && st != dsSetKey) {
      // The search takes the character; the editor does not open with it.
      TWinControl::KeyPress(Key);
      if (Key == 0) return;
      // A running search keeps the grid's timeout. A new search starts with the global default.
      DoIncSearch(AnsiString(1, Key), FInIncSearch ? FIncSearchTimeOut : DBGridEhIncSearchTimeOut(), 0);
      Key = 0;
      return;
    }
  }
  TCustomGrid::KeyPress(Key);
}

void TCustomDBGridEh::WMChar(TMessage& Message) {
  const char ch = static_cast<char>(Message.WParam & 0xFF);
  // FTypedChars holds the typed character only while this message is handled. The guard empties it
  // on every exit, including an exception.
  FTypedChars = AnsiString(1, ch);
  struct TClear {
    AnsiString& S;
    ~TClear() { S.clear(); }
  } clear{FTypedChars};
  // In filter edit mode, printable characters and Backspace are reposted to the filter edit, which
  // then handles them.
  if (FFilterEditMode && FFilterEdit && (ch == '\b' || static_cast<unsigned char>(ch) >= 32)) {
    UpdateFilterEdit(false);
    PostMessage(FFilterEdit->Handle(), WM_CHAR, Message.WParam, Message.LParam);
    return;
  }
  TColumnEh* column = CurrentColumn();
  if (ch == ' ' && column && !FOptions.Contains(dgRowSelect) &&
      (column->GetColumnType() == cckCheckBox || column->GetColumnType() == cckImages)) {
    char key = ch;
    if (OnKeyPress) OnKeyPress(this, key);
    // Space in a check-box or image cell steps the value, or steps it back when Shift is down.
    // OnKeyPress can change or clear the key first.
    if (key == ' ') StepCheckValue(GetKeyState(VK_SHIFT) < 0);
    return;
  }
  // In tree mode, *, + and - are not dispatched, since KeyDown handles them. OnKeyPress still sees
  // them.
  if (FDirectAccessDataSet && FDirectAccessDataSet->TreeMode() && (ch == '*' || ch == '+' || ch == '-')) {
    char key = ch;
    if (OnKeyPress) OnKeyPress(this, key);
    return;
  }
  TCustomGrid::Dispatch(Message);
}
