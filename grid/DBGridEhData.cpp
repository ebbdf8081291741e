// The grid's side of its data link: the link becoming active, the data set scrolling, the
// current record moving, a record or field changing, the editor's text written back into the
// field; the editor's questions (whether it shows, its text, mask and limit, the keys it takes);
// leaving the grid; and the value of the previous record copied into the current cell.
#include <algorithm>
#include <cstdlib>

#include "framework/base/Format.h"
#include "framework/base/MaskUtils.h"
#include "framework/base/Text.h"
#include "framework/ui/WinApi.h"
#include "grid/DBGridEh.h"
#include "grid/DBGridEhInplaceEdit.h"

// ---- The link -----------------------------------------------------------------------------------------
void TCustomDBGridEh::LinkActive(bool Value) {
  // Direct access is updated before VirtualRecordsMode is asked below, and once more after the
  // layout.
  UpdateDirectAccess();
  if (!Value) HideEditor();
  // The bookmarks go with the link's switch, and so does any other selection.
  FSelection->LinkActive(Value);
  if (FSumList) {
    TDataSource* source = DataSource();
    // A disabled source, or none, detaches the sum list from any data set.
    FSumList->SetDataSet(source && source->Enabled() ? source->DataSet() : nullptr);
  }
  if (VirtualRecordsMode()) UpdateRowCount();
  LayoutChanged();
  // On activation with dgAlwaysShowEditor the editor is shown, unless the filter row is being
  // edited.
  if (Value && AlwaysShowEditor() && !FFilterEditMode) ShowEditor();
  UpdateVertScrollBar();
  UpdateDirectAccess();
  // The columns' cached state is reset last, after the new layout.
  FColumns->ResetCachedState();
}

void TCustomDBGridEh::Scroll(int Distance) {
  // Nothing happens without a window; in virtual records mode only the current row and a repaint
  // follow, with no window scrolling.
  if (!HandleAllocated()) return;
  if (VirtualRecordsMode()) {
    UpdateActive();
    Invalidate();
    return;
  }
  // The current row's box across the whole client width, taken before and after UpdateActive so
  // both the old and the new current row are repainted.
  auto rowRect = [this] {
    TRect r = BoxRect0(Row());
    r.Right = ClientWidth();
    return r;
  };
  TRect oldRect = rowRect();
  // Rows are added when the active record would land at or past the end of the data rows.
  if (FDataLink->ActiveRecord() >= RowCount() - FTitleOffset) UpdateRowCount();
  const bool wasShowing = FVertScrollBar->IsScrollBarShowing();
  UpdateVertScrollBar();
  // When the vertical scroll bar appears or disappears the client width changes, so with auto-fit
  // widths a layout is posted, except at design time.
  if (wasShowing != FVertScrollBar->IsScrollBarShowing() && FAutoFitColWidths &&
      !ComponentState().Contains(csDesigning))
    PostDeferredLayout();
  UpdateActive();
  TRect newRect = rowRect();
  ::ValidateRect(Handle(), &oldRect);
  ::InvalidateRect(Handle(), &oldRect, false);
  ::InvalidateRect(Handle(), &newRect, false);
  // With distance 0 only the rows above are repainted. Otherwise, when the move exceeds the
  // visible data rows, the whole grid is repainted instead of scrolled.
  if (Distance != 0) {
    HideEditor();
    if (VisibleDataRowCount() < std::abs(Distance)) {
      Invalidate();
      if (AlwaysShowEditor()) ShowEditor();
    } else {
      // One row step in pixels: a row of 18 with a grid line of 1 and Distance 2 scrolls the area
      // up by 38.
      const int h = DefaultRowHeight() + (FOptions.Contains(dgRowLines) ? GridLineWidth() : 0);
      if (FOptions.Contains(dgIndicator) && FIndicatorRow >= 0) InvalidateCell(0, FIndicatorRow);
      TRect top = CellRect(0, FTitleOffset);
      TRect scroll = Rect(0, top.Top, ClientWidth(), ClientHeight());
      if (FFooterRowCount > 0) {
        // The footers stay: only the data rows move.
        const TRect last = CellRect(0, RowCount() - FFooterRowCount - 2);
        if (!IsRectEmpty(last)) scroll.Bottom = last.Bottom + GridLineWidth();
      }
      if (!IsRectEmpty(top)) ScrollWindowEx(Handle(), 0, -h * Distance, &scroll, &scroll, nullptr, nullptr, SW_INVALIDATE);
      if (FOptions.Contains(dgIndicator)) InvalidateCell(0, Row());
      if (AlwaysShowEditor()) ShowEditor();
      // With any column hiding duplicates, the first data row is repainted as well.
      if (AnyHideDuplicates()) InvalidateRow(FTitleOffset);
    }
  }
  // The footer rows are repainted on every scroll.
  if (FFooterRowCount > 0)
    for (int r = RowCount() - FFooterRowCount; r < RowCount(); ++r) InvalidateRow(r);
  // The window is updated at once only when FUpdateLock is zero.
  if (FUpdateLock == 0) Update();
}

// The pixel box of one row over all columns.
TRect TCustomDBGridEh::BoxRect0(int ARow) {
  // Without a handle, or for a row out of range, an empty rectangle comes back.
  if (!HandleAllocated() || ARow < 0 || ARow >= RowCount()) return TRect{};
  return Geo().BoxRect({0, ARow, ColCount() - 1, ARow});
}

void TCustomDBGridEh::UpdateActive() {
  // A record move ends incremental search unless the search itself is moving the record.
  if (FInIncSearch && !FSearchMoving) StopIncSearch();
  if (VirtualRecordsMode()) {
    // In virtual records mode the row comes from the direct access record index; the editor is
    // hidden first unless it is always shown.
    const int newRow = FDirectAccessDataSet->CurrentRecordIndex() + FTitleOffset;
    if (newRow != Row() && newRow < RowCount()) {
      if (!AlwaysShowEditor()) HideEditor();
      MoveColRow(Col(), newRow, false, true);
      InvalidateEditor();
    }
    return;
  }
  if (!FDataLink->Active() || !HandleAllocated() || ComponentState().Contains(csLoading)) return;
  const int newRow = FDataLink->ActiveRecord() + FTitleOffset;
  // The row follows the active record only within the non-fixed rows below RowCount.
  if (newRow != Row() && newRow >= FixedRows() && newRow < RowCount()) {
    if (!AlwaysShowEditor()) HideEditor();
    MoveColRow(Col(), newRow, false, false);
    InvalidateEditor();
  }
  TField* field = SelectedField();
  // Even without a move, the editor reloads when the selected field's text differs from the
  // pending edit text.
  if (field && field->Text() != FEditText) InvalidateEditor();
}

void TCustomDBGridEh::RecordChanged(TField* Field) {
  if (!HandleAllocated()) return;
  // A change to one field repaints only the cells of columns bound to it in the current row; a
  // null field repaints everything.
  if (Field) {
    for (int i = 0; i < FColumns->Count(); ++i)
      if (FColumns->Items(i)->BoundTo(Field)) InvalidateCell(DataToRawColumn(i), Row());
  } else {
    Invalidate();
  }
  TField* selected = SelectedField();
  // The editor's text is then rebuilt as GetEditText would: display text for a key pick list,
  // line-break-adjusted text for a memo drawn as text, the field's text otherwise. A difference
  // reloads the editor and drops its selection.
  if (!Field || Field == selected) {
    if (!selected) return;
    TColumnEh* column = CurrentColumn();
    AnsiString text;
    if (column && column->GetColumnType() == cckKeyPickList)
      text = column->DisplayText();
    else if (FDrawMemoText && selected->DataType() == ftMemo)
      text = AdjustLineBreaks(selected->AsString());
    else
      text = selected->Text();
    if (text != FEditText) {
      InvalidateEditor();
      if (InplaceEditor()) InplaceEditor()->Deselect();
    }
  }
}

void TCustomDBGridEh::InvalidateEditor() {
  // The editor reloads its cell; a drop-down it has open stays open over it.
  auto* editor = dynamic_cast<TDBGridInplaceEdit*>(InplaceEditor());
  // TKeep's destructor clears the keep flag on every way out, including when the base call throws;
  // the flag is set only while the editor's list is open.
  struct TKeep {
    TDBGridInplaceEdit* Editor;
    ~TKeep() {
      if (Editor) Editor->SetKeepListOnRefresh(false);
    }
  } keep{editor && editor->ListVisible() ? editor : nullptr};
  if (keep.Editor) keep.Editor->SetKeepListOnRefresh(true);
  TCustomGrid::InvalidateEditor();
  // During filter row editing the filter editor is refreshed too.
  if (FFilterEditMode) UpdateFilterEdit(false);
}

void TCustomDBGridEh::UpdateData() {
  TField* field = SelectedField();
  TColumnEh* column = CurrentColumn();
  if (!column) return;
  // Without a field the pending text goes as both text and value.
  if (!field) {
    column->UpdateDataValues(FEditText, Variant(FEditText), true);
    return;
  }
  const TColumnCellKindEh kind = column->GetColumnType();
  // Pick list entries match case-insensitively; the index of the first match, or -1.
  auto inPickList = [&](const AnsiString& text) {
    TStrings* list = column->PickList();
    for (int i = 0; i < list->Count(); ++i)
      if (AnsiCompareText(list->Strings(i), text) == 0) return i;
    return -1;
  };
  if (kind == cckPickList) {
    // For a plain pick list the not-in-list handler is only told; its recheck answer is ignored
    // and the text is written anyway.
    if (column->OnNotInList && inPickList(FEditText) < 0) {
      bool recheck = false;
      column->OnNotInList(column, FEditText, recheck);
    }
    column->UpdateDataValues(FEditText, Variant(FEditText), true);
    return;
  }
  // The handler is asked only when no key was chosen, the text is not empty and the lookup data
  // set holds no such result value; after a recheck that now finds it, the key comes from the
  // lookup data set's key fields.
  if (kind == cckLookupField && !field->KeyFields().empty()) {
    if (FEditKeyValue.IsNull() && !FEditText.empty() && column->OnNotInList) {
      TDataSet* lookup = column->LookupDataSet();
      const AnsiString result = field->LookupResultField();
      if (lookup && !lookup->Locate(result, Variant(FEditText), {loCaseInsensitive})) {
        bool recheck = false;
        column->OnNotInList(column, FEditText, recheck);
        if (recheck && lookup->Locate(result, Variant(FEditText), {loCaseInsensitive}))
          FEditKeyValue = lookup->FieldValues(field->LookupKeyFields());
      }
    }
    std::vector<TField*> keys;
    field->DataSet()->GetFieldList(keys, field->KeyFields());
    // Key values are written only when all key fields can be modified, with the data set put into
    // edit first; the lookup field's text is set in both cases.
    if (FieldsCanModify(keys)) {
      field->DataSet()->Edit();
      column->UpdateDataValues(FEditText, FEditKeyValue, false);
    }
    if (FDrawMemoText && field->DataType() == ftMemo)
      field->SetAsString(FEditText);
    else
      field->SetText(FEditText);
    return;
  }
  // Every other kind writes the text as both text and value.
  if (kind != cckKeyPickList) {
    column->UpdateDataValues(FEditText, Variant(FEditText), true);
    return;
  }
  // A key pick list writes the key of the chosen text. A text whose place has no key, or one
  // the list does not hold, writes nothing (the stored key stays); an empty text stores Null.
  // A text that the not-in-list handler declines (or still leaves out of the list) stores Null.
  int i = column->PickList()->IndexOf(FEditText);
  // A pick list match counts only when the key list has an entry at that index: with 3 picks and 2
  // keys, index 2 is not found, the handler is not called (the index is not negative) and nothing
  // is written.
  bool found = i >= 0 && i < column->KeyList()->Count();
  bool declined = false;
  if (i < 0 && column->OnNotInList && !FEditText.empty()) {
    bool recheck = false;
    column->OnNotInList(column, FEditText, recheck);
    if (recheck) i = column->PickList()->IndexOf(FEditText);
    found = recheck && i >= 0 && i < column->KeyList()->Count();
    declined = !found;
  }
  if (found) {
    FEditKeyValue = Variant(column->KeyList()->Strings(i));
  } else if (FEditText.empty() || declined) {
    FEditKeyValue = Variant::MakeNull();
  } else {
    return;
  }
  column->UpdateDataValues(FEditText, FEditKeyValue, false);
}

void TCustomDBGridEh::SetEditText(int /*ACol*/, int /*ARow*/, const AnsiString& Value) {
  // The base grid hands the editor's text back whenever the editor closes or commits; only a
  // text that differs from the pending one is a change to write. Marking an unchanged text
  // would make the next move post a record that is not being edited.
  if (Value == FEditText) return;
  // Under an edit mask the same text reads back in the mask's form (an empty date as
  // "  .  .    "): compared as the mask shows both, it is no change either.
  if (TInplaceEdit* editor = InplaceEditor(); editor && editor->IsMasked()) {
    const AnsiString& mask = editor->EditMask();
    if (FormatMaskText(mask, Value) == FormatMaskText(mask, FEditText)) return;
  }
  FEditText = Value;
  // The link is marked modified only on a real change.
  if (FDataLink->Active()) FDataLink->Modified();
}

bool TCustomDBGridEh::AnyHideDuplicates() {
  // True as soon as one column hides duplicates.
  for (int i = 0; i < FColumns->Count(); ++i)
    if (FColumns->Items(i)->HideDuplicates()) return true;
  return false;
}

bool TCustomDBGridEh::AlwaysShowEditor() { return FOptions.Contains(dgAlwaysShowEditor); }

void TCustomDBGridEh::SelectFieldColumn(TField* Field) {
  // The data set asks for a field: the first column showing it becomes current.
  for (int i = 0; i < FColumns->Count(); ++i)
    if (FColumns->Items(i)->Field() == Field) {
      MoveCol(DataToRawColumn(i), 0, false);
      return;
    }
}

void TCustomDBGridEh::SetSelectedField(TField* Value) {
  if (!Value) return;
  int found = -1;
  // Unlike SelectFieldColumn, the last column showing the field wins; a null field or no match
  // leaves the column as it was.
  for (int i = 0; i < FColumns->Count(); ++i)
    if (FColumns->Items(i)->Field() == Value) found = i;
  if (found >= 0) MoveCol(DataToRawColumn(found), 0, false);
}

void TCustomDBGridEh::ShowCellEditor() {
  // The filter editor is closed before the cell editor is shown.
  if (FFilterEditMode) HideFilterEdit();
  ShowEditor();
}

bool TCustomDBGridEh::EditorIsShowing() const { return InplaceEditor() && InplaceEditor()->Visible(); }

bool TCustomDBGridEh::IsGridFocused() {
  // Focus is compared with the grid's and the editor's window handles; a handle not yet created
  // never matches.
  HWND focus = GetFocus();
  if (!focus) return false;
  if (HandleAllocated() && focus == WindowHandle()) return true;
  return InplaceEditor() && InplaceEditor()->HandleAllocated() && focus == InplaceEditor()->WindowHandle();
}

// ---- The editor's questions ----------------------------------------------------------------------------
bool TCustomDBGridEh::ColumnCanModify(int I) {
  // The index must be in range, the column modifiable and editing switched on.
  return I >= 0 && I < FColumns->Count() && FColumns->Items(I)->CanModify(false) && FOptions.Contains(dgEditing);
}

bool TCustomDBGridEh::FieldCanModify(TField* Field) {
  if (!Field) return false;
  // A lookup field can be modified only through its key fields: it needs some, and every one of
  // them must be modifiable.
  if (Field->FieldKind() == fkLookup) {
    if (Field->KeyFields().empty()) return false;
    std::vector<TField*> keys;
    Field->DataSet()->GetFieldList(keys, Field->KeyFields());
    return FieldsCanModify(keys);
  }
  return Field->CanModify();
}

bool TCustomDBGridEh::CanEditShow() {
  bool result = false;
  // While the layout lock is held the editor is never allowed. Otherwise it needs a current column
  // that is not images or a check box, no rectangle selection that clearing would remove, an
  // active link, allowed updates, a column that is writable or can still show an editor, and no
  // incremental search.
  if (FLayoutLock == 0) {
    TColumnEh* column = CurrentColumn();
    result = TCustomGrid::CanEditShow() && column && column->GetColumnType() != cckImages &&
             column->GetColumnType() != cckCheckBox &&
             !(SelectionType() != gstNon && FOptionsEh.Contains(dghClearSelection) &&
               FAllowedSelections.Contains(gstRectangle)) &&
             FDataLink->Active() && AllowedUpdate() && (!column->ReadOnly() || column->CanShowEditor()) &&
             !FInIncSearch;
  }
  // A refusal also hides an editor already showing.
  if (!result && EditorIsShowing()) InplaceEditor()->HideEdit();
  return result;
}

bool TCustomDBGridEh::CanEditModify() {
  TColumnEh* column = CurrentColumn();
  if (!column || column->GetColumnType() == cckCheckBox || FInIncSearch) return false;
  // A showing, writable editor puts the link into edit before the checks below, so edit state can
  // begin even when false is returned.
  if (EditorIsShowing() && !InplaceEditor()->ReadOnly()) FDataLink->Edit();
  if (!FOptions.Contains(dgEditing) || !column->CanModify(false)) return false;
  return column->CanModify(true);
}

bool TCustomDBGridEh::CanEditAcceptKey(char Key) {
  TField* field = SelectedField();
  if (FDataLink->Active() && field) {
    if (EditorIsShowing() && InplaceEditor()->ReadOnly()) return false;
    TColumnEh* column = CurrentColumn();
    // Columns with a key list take any key, since the text maps to a key; otherwise the field
    // decides. Without an active link or a field, only a read-only editor refuses.
    if (column && column->HasKeyList()) return true;
    return field->IsValidChar(Key);
  }
  return !(EditorIsShowing() && InplaceEditor()->ReadOnly());
}

int TCustomDBGridEh::GetEditLimit() {
  TColumnEh* column = CurrentColumn();
  if (!column || column->HasKeyList()) return 0;
  TField* field = column->Field();
  // The limit is the field size for string fields; key list columns and other fields get 0.
  return field && field->DataType() == ftString ? field->Size() : 0;
}

AnsiString TCustomDBGridEh::GetEditMask(int ACol, int /*ARow*/) {
  if (!FDataLink->Active()) return {};
  const int i = RawToDataColumn(ACol);
  if (i < 0 || i >= FColumns->Count()) return {};
  TColumnEh* column = FColumns->Items(i);
  // A column's own mask wins over the field's; key list columns get none otherwise.
  if (!column->EditMask().empty()) return column->EditMask();
  if (column->HasKeyList()) return {};
  TField* field = column->Field();
  return field ? field->EditMask() : AnsiString();
}

AnsiString TCustomDBGridEh::GetEditText(int ACol, int /*ARow*/) {
  const int i = RawToDataColumn(ACol);
  TColumnEh* column = i >= 0 && i < FColumns->Count() ? FColumns->Items(i) : nullptr;
  TField* field = column ? column->Field() : nullptr;
  // Without an active link or a field the pending text is cleared and empty text returned.
  if (!FDataLink->Active() || !field) {
    FEditText.clear();
    return {};
  }
  AnsiString text;
  if (column->HasKeyList()) {
    // The field's text is looked up among the keys and the pick entry at the same index shown; a
    // missing key, or one beyond the pick list, gives empty text.
    const int k = column->KeyList()->IndexOf(field->Text());
    if (k >= 0 && k < column->PickList()->Count()) text = column->PickList()->Strings(k);
  } else if (FDrawMemoText && field->DataType() == ftMemo) {
    text = AdjustLineBreaks(field->AsString());
  } else {
    text = field->Text();
  }
  // The key is reset to Null every time the editor's text is fetched; only lookup fields with key
  // fields get one.
  FEditKeyValue = Variant::MakeNull();
  // A lookup cell that shows the special row (its key, or a key the list lacks when the row
  // stands for those) starts with the special row's value as its key.
  if (field->FieldKind() == fkLookup && !field->KeyFields().empty())
    FEditKeyValue = column->IsLookupSpecRowCell() ? column->DropDownSpecRow()->Value()
                                                  : field->DataSet()->FieldValues(field->KeyFields());
  // The column may change the text the editor starts with.
  TColCellParamsEh params;
  params.SetText(text);
  params.SetFont(Canvas()->Font());
  params.SetCol(ACol);
  params.SetRow(Row());
  column->GetCellParams(true, &params);
  // The pending text becomes what the column's parameters leave, so SetEditText compares later
  // texts against it.
  FEditText = params.Text();
  return FEditText;
}

void TCustomDBGridEh::DoExit() {
  try {
    // With dgCancelOnExit an untouched insert is cancelled; otherwise the pending record is
    // updated.
    if (FDataLink->Active()) {
      TDataSet* ds = FDataLink->DataSet();
      if (FOptions.Contains(dgCancelOnExit) && ds->State() == dsInsert && !ds->Modified() &&
          !FDataLink->IsModified())
        ds->Cancel();
      else
        FDataLink->UpdateRecord();
    }
  } catch (...) {
    // When that fails, focus goes back to the grid and the error is passed on; the base DoExit
    // does not run then.
    SetFocus();
    throw;
  }
  TCustomGrid::DoExit();
  // An always-shown editor is hidden once the grid is left.
  if (AlwaysShowEditor()) HideEditor();
}

void TCustomDBGridEh::ColEnter() {
  if (OnColEnter) OnColEnter(this);
}

void TCustomDBGridEh::ColExit() {
  if (OnColExit) OnColExit(this);
}

void TCustomDBGridEh::DrawColumnCell(const TRect& Rect, int DataCol, TColumnEh* Column, TGridDrawState State) {
  if (OnDrawColumnCell) {
    // The handler gets a copy of the rectangle, so changes to it stay with the handler.
    TRect r = Rect;
    OnDrawColumnCell(this, r, DataCol, Column, State);
  }
}

void TCustomDBGridEh::DrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State) {
  if (OnDrawDataCell) OnDrawDataCell(this, Rect, Field, State);
}

// ---- Editing aids -----------------------------------------------------------------------------------
void TCustomDBGridEh::CopyPreviousValue() {
  // An earlier buffered record is needed: at active record 0 the buffer holds none.
  if (!FDataLink->Active() || FDataLink->ActiveRecord() <= 0) return;
  TColumnEh* column = CurrentColumn();
  TField* field = column ? column->Field() : nullptr;
  // Only whether the column can be modified counts: the grid's editing option is for typing.
  if (!field || !column->CanModify(true)) return;
  // Lookup fields with key fields copy their key values, other fields their value.
  const bool lookup = field->FieldKind() == fkLookup && !field->KeyFields().empty();
  const int current = FDataLink->ActiveRecord();
  // The active record is switched to the previous one only to read, and switched back before
  // writing, so the value lands in the current record.
  FDataLink->SetActiveRecord(current - 1);
  const Variant value = lookup ? field->DataSet()->FieldValues(field->KeyFields()) : field->Value();
  FDataLink->SetActiveRecord(current);
  ClearSelection();
  if (lookup)
    field->DataSet()->SetFieldValues(field->KeyFields(), value);
  else
    field->SetValue(value);
  ShowCellEditor();
  // The editor is shown with its whole text selected when it appears.
  if (EditorIsShowing()) InplaceEditor()->SelectAll();
}

void TCustomDBGridEh::OptimizeColsWidth(TColumnEh* Column) {
  if (!Column) return;
  std::vector<TColumnEh*> columns;
  // Columns to size: all for a full selection, the selected ones plus the clicked one for a column
  // selection, else only the clicked one.
  if (SelectionType() == gstAll) {
    for (int i = 0; i < FColumns->Count(); ++i) columns.push_back(FColumns->Items(i));
  } else if (SelectionType() == gstColumns) {
    // The selected columns, and the clicked one when it is not among them.
    TDBGridEhSelectionCols* selected = FSelection->Columns();
    for (int i = 0; i < selected->Count(); ++i) columns.push_back(selected->Items(i));
    if (selected->IndexOf(Column) < 0) columns.push_back(Column);
  } else {
    columns.push_back(Column);
  }
  TCanvas* c = Canvas();
  std::vector<int> widths;
  for (TColumnEh* column : columns) {
    int width = 0;
    // The title.
    if (FTitleImages && column->Title()->ImageIndex() >= 0) {
      // A title with an image takes the image width plus 4 instead of its caption.
      width = 4 + FTitleImages->Width();
    } else {
      c->Font()->Assign(column->Title()->Font());
      AnsiString caption = column->Title()->Caption();
      const int index = column->Index();
      // With multi-line titles the column's leaf text replaces the caption when one exists at that
      // index.
      if (FUseMultiTitle && index < static_cast<int>(FLeafFieldArr.size()) && FLeafFieldArr[index])
        caption = FLeafFieldArr[index]->Text;
      if (column->Title()->Orientation() == tohVertical) {
        // A vertical caption is as wide as its text is high.
        width = c->TextHeight(caption);
      } else if (FUseMultiTitle || FTitleHeight != 0 || FTitleLines != 0) {
        // The widest word decides a wrapped caption.
        int widest = 0;
        // Words are counted from 1 until ExtractWord gives an empty one.
        for (int n = 1;; ++n) {
          const AnsiString word = ExtractWord(n, caption, " ");
          if (word.empty()) break;
          widest = std::max(widest, c->TextWidth(word));
        }
        width = widest;
      } else {
        width = c->TextWidth(caption);
      }
      const int marker = column->Title()->SortMarkingWidth();
      // A sort marker wider than 2 adds its width plus 2; otherwise 4 pixels are added.
      width += marker > 2 ? marker + 2 : 4;
    }
    // The footers: each text as drawn, after the footer parameters, in the footer's own font.
    for (int r = 0; r < FFooterRowCount; ++r) {
      TColumnFooterEh* footer = column->UsedFooter(r);
      c->Font()->Assign(footer ? footer->Font() : FFooterFont.get());
      AnsiString text = FooterValueText(r, column->Index());
      TColor back = FFooterColor;
      TAlignment alignment = footer ? footer->Alignment() : taLeftJustify;
      // The footer parameters may change font, alignment and text before measuring, as when
      // drawing.
      GetFooterParams(column->Index(), r, column, c->Font(), back, alignment, TGridDrawState{}, text);
      width = std::max(width, c->TextWidth(text) + 5);
    }
    // The data.
    if (FOptionsEh.Contains(dghOptimizeWidthByData) && FDataLink->Active()) {
      TDataSet* ds = FDataLink->DataSet();
      const TBookmarkStr saved = ds->Bookmark();
      ds->DisableControls();
      try {
        c->Font()->Assign(column->Font());
        // Room for the edit buttons, an image, the tree indent of the first visible column and a
        // row check box is added to each data text.
        int extra = column->AlwaysShowEditButton() ? column->EditButtonsWidth() + 4 : 0;
        if (column->ImageList() && column->ShowImageAndText()) extra += column->ImageList()->Width() + 4;
        if (FVisibleColumns->Count() > 0 && FVisibleColumns->Items(0) == column) extra += TreeIndent();
        if (IsRowCheckColumn(column)) extra += FRowCheckBoxWidth + 1;
        // Every record is visited with controls disabled; the bookmark is restored and controls
        // re-enabled on both the normal and the throwing path.
        for (ds->First(); !ds->Eof(); ds->Next()) {
          TColCellParamsEh params;
          column->FillColCellParams(&params);
          column->GetCellParams(false, &params);
          width = std::max(width, c->TextWidth(params.Text()) + extra + 4);
        }
      } catch (...) {
        if (ds->BookmarkValid(saved)) ds->GotoBookmark(saved);
        ds->EnableControls();
        throw;
      }
      if (ds->BookmarkValid(saved)) ds->GotoBookmark(saved);
      ds->EnableControls();
    }
    widths.push_back(width);
  }
  // All widths are set under one layout lock, so the layout runs once at the end, and the lock is
  // released even when a width throws.
  BeginLayout();
  try {
    for (size_t i = 0; i < columns.size(); ++i) columns[i]->SetWidth(widths[i]);
  } catch (...) {
    EndLayout();
    throw;
  }
  EndLayout();
}
